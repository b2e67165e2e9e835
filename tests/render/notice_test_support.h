// Test support for notices: views with the built-in font, legends whose image is a plain block of
// colour that record what they were asked for, and pixel reading.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "core/stream.h"
#include "framework/framework_engine.h"
#include "framework/legend.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "support/pixels.h"
#include "support/test_database.h"

namespace HalvorineTest {

/** A view of the size over an empty test map, on an engine of its own with the built-in font. */
class NoticeView
    {
    public:
    NoticeView(int aWidth, int aHeight):
        engine(std::make_shared<HalvorineCore::FrameworkEngine>(HalvorineCore::String())),
        dataSet(std::make_shared<HalvorineCore::FrameworkMapDataSet>(engine, std::make_unique<TestDataBase>())),
        map(std::make_shared<HalvorineCore::CMap>(dataSet, aWidth, aHeight))
        {
        }

    std::shared_ptr<HalvorineCore::FrameworkEngine> engine;
    std::shared_ptr<HalvorineCore::FrameworkMapDataSet> dataSet;
    std::shared_ptr<HalvorineCore::CMap> map;
    };

/** A legend at 144 dpi whose image is a block of one colour, which records every image asked for. */
class BlockLegend: public HalvorineCore::Legend
    {
    public:
    BlockLegend(int aWidth, int aHeight, HalvorineCore::Color aColor, bool aHasScale = false):
        Legend(144),
        m_width(aWidth),
        m_height(aHeight),
        m_color(aColor)
        {
        m_hasScale = aHasScale;
        }

    /** The places the images were made for, in order. */
    std::vector<HalvorineCore::Point> positions;
    std::vector<double> widths;

    protected:
    std::unique_ptr<HalvorineCore::Bitmap> CreateBitmapInternal(double aWidth, const char*, const HalvorineCore::Point& aPosition,
                                                                unsigned) override
        {
        using namespace HalvorineCore;
        positions.push_back(aPosition);
        widths.push_back(aWidth);
        auto bitmap = std::make_unique<Bitmap>(K32BitColorBitmap, m_width, m_height, 0, nullptr);
        for (int y = 0; y < m_height; y++)
            for (int x = 0; x < m_width; x++)
                Write32BitPixel(bitmap->Data() + y * bitmap->RowBytes() + 4 * x, m_color);
        return bitmap;
        }

    private:
    int m_width;
    int m_height;
    HalvorineCore::Color m_color;
    };

/** A legend at 144 dpi whose drawing always fails with KErrorCorrupt. */
class FailingLegend: public HalvorineCore::Legend
    {
    public:
    FailingLegend(): Legend(144) { }

    protected:
    std::unique_ptr<HalvorineCore::Bitmap> CreateBitmapInternal(double, const char*, const HalvorineCore::Point&, unsigned) override
        {
        throw HalvorineCore::Result(HalvorineCore::KErrorCorrupt);
        }
    };

} // namespace HalvorineTest
