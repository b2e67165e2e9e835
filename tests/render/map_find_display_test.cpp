// Finding the objects drawn at a place of the display, and notices drawn through the painter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/font.h"
#include "label_test_support.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "render/map_painter.h"
#include "style/draw_param.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const char KSheet[] =
    "<layer name='poi'><shape fill='red'/></layer>"
    "<layer name='road'><line width='2.5' fill='black' border='grey' borderWidth='10'/></layer>"
    "<layer name='thin'><line width='2.4' fill='black'/></layer>"
    "<layer name='area'><shape fill='green'/></layer>";

std::vector<uint64_t> Ids(const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const std::unique_ptr<MapObject>& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

std::vector<uint64_t> FindAt(LabelPaintFixture& aFixture, int aX, int aY, int aRadius, unsigned aMax = 100)
    {
    return Ids(aFixture.map->FindInDisplay(Point(aX, aY), aRadius, aMax, nullptr, nullptr));
    }

/** A context whose own transform is only a switch, so that its state can be seen. */
class SwitchedContext: public C32BitColorBitmapGraphicsContext
    {
    public:
    using C32BitColorBitmapGraphicsContext::C32BitColorBitmapGraphicsContext;
    bool EnableTransform(bool aOn) override
        {
        const bool was = on;
        on = aOn;
        return was;
        }
    bool on = false;
    };

} // namespace

TEST(FindInDisplay, TheRadiusIsHeldToOnePixelAndTo32767)
    {
    LabelPaintFixture f(Sheet(KSheet));
    // A point in the pixel (100, 100), another three pixels to its right.
    f.Add(MapObjectType::KPoint, "poi", { { 100.5, 100.5 } });
    f.Add(MapObjectType::KPoint, "poi", { { 103.5, 100.5 } });
    for (const int radius: { 0, -5, 1 })
        EXPECT_EQ(FindAt(f, 101, 101, radius), std::vector<uint64_t> { 1 }) << radius;
    EXPECT_EQ(FindAt(f, 101, 101, 3), (std::vector<uint64_t> { 1, 2 }));

    // The widest search is 32767 pixels round the point, beyond the view.
    const auto searched = [&](int aRadius)
        {
        f.db->queries.clear();
        FindAt(f, 101, 101, aRadius);
        return f.db->queries.at(0).clip.Bounds();
        };
    EXPECT_EQ(searched(100000), searched(32767));
    EXPECT_NE(searched(32767), searched(32000));

    // A view without area finds nothing, and asks nothing.
    auto empty = std::make_unique<CMap>(f.dataSet, 0, 300);
    SetStyleSheet(*empty, Sheet(KSheet));
    f.db->queries.clear();
    EXPECT_TRUE(empty->FindInDisplay(Point(10, 10), 5, 10, nullptr, nullptr).empty());
    EXPECT_TRUE(f.db->queries.empty());
    }

TEST(FindInDisplay, AViewFindsWithTheEngineOfItsDataSet)
    {
    LabelPaintFixture f(Sheet(KSheet));
    f.Add(MapObjectType::KPoint, "poi", { { 100.5, 100.5 } });
    // Another view of the same data set, as the framework and the tile server make theirs: its
    // hit test rasterises through the data set's engine.
    CMap view(f.dataSet, 400, 300);
    SetStyleSheet(view, Sheet(KSheet));
    view.SetScale(KOnePixelPerMetre);
    view.SetViewCenter(Point2<double>(10000, 90000), CoordType::KMap, Point2<double>(-0.5, -0.5), false, nullptr);
    ASSERT_EQ(view.MapTransform().Transform(), f.map->MapTransform().Transform());
    ASSERT_NE(view.Engine(), nullptr);
    EXPECT_EQ(Ids(view.FindInDisplay(Point(101, 101), 1, 10, nullptr, nullptr)), std::vector<uint64_t> { 1 });
    }

TEST(FindInDisplay, LinesAreFoundByTheirStrokeAtTheirOwnWidth)
    {
    LabelPaintFixture f(Sheet(KSheet));
    f.Line("road", { { 10, 100 }, { 300, 100 } });
    f.Line("thin", { { 10, 200 }, { 300, 200 } });
    // A stroke of 3 pixels reaches half way into the row below the line; one of 2 only to its edge.
    EXPECT_EQ(FindAt(f, 150, 102, 1), std::vector<uint64_t> { 1 });
    EXPECT_TRUE(FindAt(f, 150, 202, 1).empty());
    EXPECT_EQ(FindAt(f, 150, 201, 1), std::vector<uint64_t> { 2 });
    // The border, 10 pixels each side, plays no part.
    EXPECT_TRUE(FindAt(f, 150, 106, 1).empty());
    }

TEST(FindInDisplay, PolygonsAreFoundByTheirAreaAndEachContourOnItsOwn)
    {
    LabelPaintFixture f(Sheet(KSheet));
    // A square with a square hole: the outer contour is a filled shape of its own.
    MapObject& square = f.Polygon("area", { { 50, 50 }, { 250, 50 }, { 250, 250 }, { 50, 250 } });
    CBasicMapObject& writable = static_cast<CBasicMapObject&>(square);
    Contour& hole = writable.AppendContour();
    hole.SetClosed(true);
    for (const Point2<double>& p: { Point2<double>(100, 100), Point2<double>(100, 200), Point2<double>(200, 200), Point2<double>(200, 100) })
        {
        const Point2<double> m = f.map->DisplayPixelsToMapCoordinates(p, nullptr);
        hole.AppendPointEvenIfSame(OutlinePoint(SaturatedRound(m.x), SaturatedRound(m.y)));
        }
    EXPECT_EQ(FindAt(f, 150, 150, 2), std::vector<uint64_t> { 1 });
    EXPECT_EQ(FindAt(f, 60, 60, 2), std::vector<uint64_t> { 1 });
    EXPECT_TRUE(FindAt(f, 300, 150, 2).empty());

    // A line of two parts is found by either.
    MapObject& twoParts = f.Line("thin", { { 10, 280 }, { 100, 280 } });
    Contour& second = static_cast<CBasicMapObject&>(twoParts).AppendContour();
    for (const Point2<double>& p: { Point2<double>(300, 280), Point2<double>(390, 280) })
        {
        const Point2<double> m = f.map->DisplayPixelsToMapCoordinates(p, nullptr);
        second.AppendPointEvenIfSame(OutlinePoint(SaturatedRound(m.x), SaturatedRound(m.y)));
        }
    EXPECT_EQ(FindAt(f, 350, 280, 2), std::vector<uint64_t> { 2 });
    EXPECT_EQ(FindAt(f, 50, 280, 2), std::vector<uint64_t> { 2 });
    EXPECT_TRUE(FindAt(f, 200, 280, 2).empty());
    }

TEST(FindInDisplay, IconsThatCanOverlapAreFoundByTheirPixels)
    {
    for (const bool overlap: { false, true })
        {
        LabelPaintFixture f(Sheet(std::string("<layer name='poi'><icon width='20' height='20'") + (overlap ? " canOverlap='yes'" : "") +
                                  "><svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                                  "<rect width='10' height='10' fill='red'/></svg></icon></layer>"));
        f.Add(MapObjectType::KPoint, "poi", { { 100.5, 100.5 } });
        Rect bounds;
        f.map->Style()->layers[0]->conditionalStyles[0]->style.icon->GetBounds(bounds);
        // Inside the icon, away from its hot spot: only an icon that can overlap is found by its pixels.
        const Point inside(100 + (bounds.min.x + bounds.max.x) / 2 + 4, 100 + (bounds.min.y + bounds.max.y) / 2 + 4);
        ASSERT_TRUE(std::abs(inside.x - 100) + std::abs(inside.y - 100) > 4);
        EXPECT_EQ(FindAt(f, inside.x, inside.y, 1).size(), overlap ? 1u : 0u) << overlap;
        EXPECT_EQ(FindAt(f, 101, 101, 1).size(), 1u) << overlap;
        }
    }

TEST(FindInDisplay, TheCountKeepsTheFirstFoundAndPiecesOfALineAreJoined)
    {
    LabelPaintFixture f(Sheet(KSheet));
    for (int i = 0; i < 5; i++)
        f.Add(MapObjectType::KPoint, "poi", { { 100.5 + i, 100.5 } });
    EXPECT_EQ(FindAt(f, 102, 101, 4, 2), (std::vector<uint64_t> { 1, 2 }));
    f.db->queries.clear();
    EXPECT_TRUE(FindAt(f, 102, 101, 4, 0).empty());
    // Every object was still loaded.
    EXPECT_FALSE(f.db->queries.empty());

    // Two pieces of one street meeting at the point come back as one.
    LabelPaintFixture g(Sheet(KSheet));
    LabelPaintFixture::Labelled(g.Line("road", { { 10, 100 }, { 150, 100 } }), "Long Street");
    LabelPaintFixture::Labelled(g.Line("road", { { 150, 100 }, { 300, 100 } }), "Long Street");
    const std::vector<std::unique_ptr<MapObject>> found = g.map->FindInDisplay(Point(150, 100), 3, 10, nullptr, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("_merged")), String("2"));
    }

TEST(DrawNotice, TextGoesOnTheContextAndItsTransformIsLeftAsItWas)
    {
    LabelPaintFixture f(Sheet(""));
    Font font(f.map->Engine(), FontSpec());
    for (const bool before: { false, true })
        {
        SwitchedContext gc(f.map->Engine(), 200, 100);
        gc.on = before;
        CMapPainter painter(*f.map, &gc, nullptr, true);
        painter.DrawNotice(font, String("Notice"), Color(0xFF0000FF), Point(20, 50));
        EXPECT_EQ(gc.on, before);
        // Red over a white copy a pixel up and to the left.
        unsigned red = 0;
        unsigned white = 0;
        for (uint32_t pixel: Pixels(*gc.Bitmap()))
            {
            const uint32_t r = pixel >> 24;
            const uint32_t g = pixel >> 16 & 255;
            red += r > 0xC0 && g < 0x40;
            white += r > 0xC0 && g > 0xC0;
            }
        EXPECT_GT(red, 20u);
        EXPECT_GT(white, 5u);
        }
    }

TEST(DrawNotice, WithALabelHandlerTheTextIsAPointLabel)
    {
    LabelPaintFixture f(Sheet(""));
    Font font(f.map->Engine(), FontSpec());
    C32BitColorBitmapGraphicsContext gc(f.map->Engine(), 400, 300);
    RecordingLabelHandler handler;
    f.map->LabelGc()->SetLabelHandler(&handler);
    CMapPainter painter(*f.map, &gc, nullptr, true);
    painter.DrawNotice(font, String("Notice"), Color(0xFF0000FF), Point(100, 100));
    f.map->LabelGc()->SetLabelHandler(nullptr);
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    // Right of the point, on the alphabetic baseline through it, in the colour given; nothing on the context.
    EXPECT_NEAR(handler.places[0].x, 100, 3);
    EXPECT_LT(handler.places[0].y, 93);
    EXPECT_NEAR(handler.places[0].y + handler.bitmaps[0].Height(), 100, 4);
    bool red = false;
    for (uint32_t pixel: Pixels(handler.bitmaps[0]))
        red = red || ((pixel >> 24) > 0xC0 && (pixel >> 16 & 255) < 0x40);
    EXPECT_TRUE(red);
    for (uint32_t pixel: Pixels(*gc.Bitmap()))
        ASSERT_EQ(pixel, 0u);
    }
