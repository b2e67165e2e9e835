// The world map of the examples drawn through the map view: Natural Earth's countries, made into
// KML by tools/make_world_map.py and read into an in-memory map, under examples/world.xml. The
// picture is checked where real geography says what must be there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/exchange/exchange_test_support.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_test_support.h"
#include "paint_test_support.h"
#include "style/draw_param.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {


// The colours of examples/world.xml.
constexpr uint32_t KSea = 0xA6CBE3FF;
constexpr uint32_t KLand = 0xF2EFE6FF;
constexpr uint32_t KAntarctica = 0xFBFBFAFF;

class WorldMapDrawing: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        ASSERT_FALSE(WorldMapKml().empty());
        auto db = NewWorldMap();
        auto engine = std::make_shared<FrameworkEngine>(std::make_shared<CEngine>());
        m_dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::move(db));
        m_map = std::make_unique<CMap>(m_dataSet, 1024, 768);
        SetStyleSheet(*m_map, FileContents(SourceTree() + "/examples/world.xml"));
        m_gc = std::make_unique<C32BitColorBitmapGraphicsContext>(engine->m_engine, 1024, 768);
        }

    /** The pixel where the view shows a place given in degrees. */
    uint32_t At(double aLongitude, double aLatitude) const
        {
        const Point2<double> p = m_map->ConvertPoint(Point2<double>(aLongitude, aLatitude), CoordType::KDegrees, CoordType::KDisplay, nullptr);
        if (!(p.x >= 0 && p.x < 1024 && p.y >= 0 && p.y < 768))
            {
            ADD_FAILURE() << aLongitude << ", " << aLatitude << " is outside the view";
            return 0;
            }
        return Rgba(*m_gc->Bitmap(), int(p.x), int(p.y));
        }

    /** The map alone: the labels, which have tests of their own, would cover some of the places looked at. */
    void Draw()
        {
        auto param = std::make_shared<CMapDrawParam>();
        param->drawLabels = false;
        m_map->Draw(*m_gc, param);
        }

    std::shared_ptr<FrameworkMapDataSet> m_dataSet;
    std::unique_ptr<CMap> m_map;
    std::unique_ptr<C32BitColorBitmapGraphicsContext> m_gc;
    };

} // namespace

TEST_F(WorldMapDrawing, TheWholeWorld)
    {
    Draw();
    // Oceans, land inside large countries, Antarctica, and the view's corners beyond the map.
    EXPECT_EQ(At(-30, 20), KSea);
    EXPECT_EQ(At(-150, -30), KSea);
    EXPECT_EQ(At(80, -20), KSea);
    EXPECT_EQ(At(-50, -10), KLand);      // Brazil
    EXPECT_EQ(At(100, 60), KLand);       // Russia
    EXPECT_EQ(At(135, -25), KLand);      // Australia
    EXPECT_EQ(At(3, 28), KLand);         // Algeria
    EXPECT_EQ(At(0, -80), KAntarctica);
    EXPECT_EQ(Rgba(*m_gc->Bitmap(), 0, 0), KSea);

    // The border of Canada and the United States along the 49th parallel: a line darker than the
    // land on either side of it.
    const Point2<double> border = m_map->ConvertPoint(Point2<double>(-105, 49), CoordType::KDegrees, CoordType::KDisplay, nullptr);
    const int x = int(border.x);
    const int y = int(border.y);
    EXPECT_EQ(Rgba(*m_gc->Bitmap(), x, y - 3), KLand);
    EXPECT_EQ(Rgba(*m_gc->Bitmap(), x, y + 3), KLand);
    int darkest = 255;
    for (int dy = -1; dy <= 1; dy++)
        darkest = std::min(darkest, int(Rgba(*m_gc->Bitmap(), x, y + dy) >> 16 & 255));
    EXPECT_LT(darkest, 0xEF - 40);
    }

TEST_F(WorldMapDrawing, Europe)
    {
    m_map->SetViewCenter(Point2<double>(10, 50), CoordType::KDegrees, Point2<double>(), false, nullptr);
    m_map->SetScale(30000000);
    Draw();
    EXPECT_EQ(At(2, 47), KLand);         // France
    EXPECT_EQ(At(10, 51), KLand);        // Germany
    EXPECT_EQ(At(-5, 45.5), KSea);       // the Bay of Biscay
    EXPECT_EQ(At(5, 39.5), KSea);        // the Mediterranean
    EXPECT_EQ(At(19, 56), KSea);         // the Baltic
    EXPECT_EQ(At(-1.5, 52.5), KLand);    // England
    EXPECT_EQ(At(4, 55), KSea);          // the North Sea
    }
