// Test support for the GPU label tests: the world map (as an SQLite map, under the examples'
// sheet) in a framework of one view size per suite, centred on 12° E 50° N at 1:1,000,000.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "support/world_map.h"

namespace HalvorineTest {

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
