// Test support for the GPU label tests: labels of one colour, and the world map (as an SQLite map, under the examples'
// sheet) in a framework of one view size per suite, centred on 12° E 50° N at 1:1,000,000.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "render/gles/vector_tile_server.h"
#include "support/world_map.h"

namespace HalvorineTest {

/** A label bitmap of one colour, 32-bit premultiplied, with its top-left pixel at aPosition of the view. */
inline HalvorineCore::CPositionedLabel SolidLabel(int aWidth, int aHeight, HalvorineCore::Color aColor,
                                                  HalvorineCore::Point aPosition = HalvorineCore::Point(0, 0))
    {
    HalvorineCore::CPositionedLabel label;
    label.bitmap = HalvorineCore::Bitmap(HalvorineCore::K32BitColorBitmap, aWidth, aHeight, 0, nullptr);
    for (int y = 0; y < aHeight; y++)
        for (int x = 0; x < aWidth; x++)
            HalvorineCore::Write32BitPixel(label.bitmap.Data() + y * label.bitmap.RowBytes() + 4 * x, aColor);
    label.position = aPosition;
    return label;
    }

template<int KWidth, int KHeight> class TWorldFrameworkTest: public ::testing::Test
    {
    protected:
    static void SetUpTestSuite()
        {
        TheFolder = new WorldMapFolder("gles_world_suite");
        ASSERT_FALSE(TheFolder->Map().empty());
        const std::string sheet = SourceTree() + "/examples/world.xml";
        HalvorineCore::Result result = HalvorineCore::KErrorNone;
        TheFramework = HalvorineCore::Framework::New(result, HalvorineCore::String(TheFolder->Map().c_str()), HalvorineCore::String(sheet.c_str()),
                                                     HalvorineCore::String(), KWidth, KHeight, nullptr)
                           .release();
        ASSERT_NE(TheFramework, nullptr) << result;
        }
    static void TearDownTestSuite()
        {
        delete TheFramework;
        TheFramework = nullptr;
        delete TheFolder;
        TheFolder = nullptr;
        }
    void SetUp() override
        {
        ASSERT_NE(TheFramework, nullptr);
        ASSERT_EQ(TheFramework->SetViewCenter(12, 50, HalvorineCore::CoordType::KDegrees), HalvorineCore::KErrorNone);
        ASSERT_EQ(TheFramework->SetScaleDenominator(1000000), HalvorineCore::KErrorNone);
        }

    static inline WorldMapFolder* TheFolder = nullptr;
    static inline HalvorineCore::Framework* TheFramework = nullptr;
    };

} // namespace HalvorineTest
