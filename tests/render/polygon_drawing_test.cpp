#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/camera_view_context.h"
#include "paint_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::shared_ptr<CMapDrawParam> Buildings(bool aOn = true)
    {
    auto param = std::make_shared<CMapDrawParam>();
    param->draw3DBuildings = aOn;
    return param;
    }

/** A polygon's fill and border, and the same drawn by Cairo, compared. */
ImageComparison AgainstCairo(const std::string& aShape, std::initializer_list<Point2<double>> aPoints, uint32_t aFill, uint32_t aBorder,
                             double aBorderWidth, std::vector<double> aDashes = { })
    {
    PaintFixture fixture(Sheet("<layer name='area'>" + aShape + "</layer>"));
    fixture.Polygon("area", aPoints);
    fixture.Draw();
    const std::vector<uint32_t> theirs = CairoPixels(64, 64, [&](cairo_t* cr)
        {
        CairoPath(cr, aPoints, true);
        CairoColor(cr, aFill);
        cairo_fill_preserve(cr);
        CairoColor(cr, aBorder);
        cairo_set_line_width(cr, aBorderWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, aDashes.empty() ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        if (!aDashes.empty())
            cairo_set_dash(cr, aDashes.data(), int(aDashes.size()), 0);
        cairo_stroke(cr);
        });
    return Compare(Pixels(*fixture.gc->Bitmap()), theirs, 64);
    }

/** The bounds of a recorded shape, in 64ths. */
Rect Bounds(const RecordingContext::Shape& aShape)
    {
    return aShape.path.CBox();
    }

} // namespace

TEST(PolygonDrawing, FillsAndBordersAgainstCairo)
    {
    // A concave pentagon, a thin triangle and a square; the differences allowed are those of the
    // two rasterisers' edge pixels and of their flattening of round joins (see the graphics tests
    // of strokes against Cairo): a few levels on average, about 20 at worst.
    const std::initializer_list<Point2<double>> shapes[] = {
        { { 6.5, 8.25 }, { 55.5, 12.75 }, { 32.25, 30.5 }, { 58.5, 56.5 }, { 9.75, 50.5 } },
        { { 4, 60 }, { 60, 40.5 }, { 30.5, 4.25 } },
        { { 10, 10 }, { 54, 10 }, { 54, 54 }, { 10, 54 } },
    };
    for (const auto& shape: shapes)
        for (const double width: { 1.0, 2.5, 6.0 })
            {
            const std::string style = "<shape fill='#3060c0' border='#802010' borderWidth='" + std::to_string(width) + "'/>";
            const ImageComparison c = AgainstCairo(style, shape, 0x3060C0FF, 0x802010FF, width);
            EXPECT_LE(c.largest, 28) << style << " at " << c.where;
            EXPECT_LE(c.mean, 1.5) << style;
            }
    // Translucent paints blend alike.
    const ImageComparison translucent = AgainstCairo("<shape fill='#3060c080' border='#80201080' borderWidth='3'/>", shapes[0],
                                                     0x3060C080, 0x80201080, 3);
    EXPECT_LE(translucent.largest, 16) << translucent.where;
    EXPECT_LE(translucent.mean, 1.0);
    }

TEST(PolygonDrawing, DashedBordersAgainstCairo)
    {
    // A dash pattern of a border is given in border widths: 3,1 of a 2-pixel border is 6 on, 2 off.
    // The contour starts on an edge, 22 pixels from a corner, so that every corner falls inside a
    // dash and the pattern ends in a gap where it began: the pattern of each contour starts
    // afresh here, where Cairo would join a dash that closes a contour to its first.
    const ImageComparison c = AgainstCairo("<shape fill='#f0e0c0' border='#204060' borderWidth='2' dashArray='3,1'/>",
                                           { { 30, 8 }, { 8, 8 }, { 8, 56 }, { 56, 56 }, { 56, 8 } }, 0xF0E0C0FF, 0x204060FF, 2, { 6, 2 });
    EXPECT_LE(c.largest, 28) << c.where;
    EXPECT_LE(c.mean, 1.5);
    }

TEST(PolygonDrawing, ObjectColoursReplaceTheStyles)
    {
    PaintFixture fixture(Sheet("<layer name='area'><shape fill='blue' border='black' borderWidth='4'/></layer>"));
    MapObject& red = fixture.Polygon("area", { { 4, 4 }, { 28, 4 }, { 28, 28 }, { 4, 28 } });
    PaintFixture::SetAttribute(red, "_color", "red");
    PaintFixture::SetAttribute(red, "_border_color", "#00ff00");
    fixture.Polygon("area", { { 36, 36 }, { 60, 36 }, { 60, 60 }, { 36, 60 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(16, 16), KRedPixel);
    EXPECT_EQ(fixture.Pixel(16, 4), 0x00FF00FFu);
    // The next object has the style's paints again.
    EXPECT_EQ(fixture.Pixel(48, 48), 0x0000FFFFu);
    EXPECT_EQ(fixture.Pixel(48, 36), 0x000000FFu);
    }

TEST(PolygonDrawing, InsetBordersLieInside)
    {
    // A band 4 pixels wide inside the polygon, whichever way round its contour runs: the usual way,
    // anticlockwise on the map, and the other, which would otherwise fill the whole polygon.
    for (const bool usual: { true, false })
        {
        PaintFixture fixture(Sheet("<layer name='area'><shape fill='none' border='blue' borderWidth='4' insetBorder='yes'/></layer>"));
        if (usual)
            fixture.Polygon("area", { { 16, 16 }, { 16, 48 }, { 48, 48 }, { 48, 16 } });
        else
            fixture.Polygon("area", { { 16, 16 }, { 48, 16 }, { 48, 48 }, { 16, 48 } });
        fixture.Draw();
        for (const int x: { 16, 17, 18, 19, 44, 45, 46, 47 })
            EXPECT_EQ(fixture.Pixel(x, 32), 0x0000FFFFu) << x << (usual ? " anticlockwise" : " clockwise");
        for (const int x: { 14, 15, 20, 24, 32, 43, 48, 49 })
            EXPECT_EQ(fixture.Pixel(x, 32), 0u) << x << (usual ? " anticlockwise" : " clockwise");
        }
    }

TEST(PolygonDrawing, OffsetBordersMoveAside)
    {
    // A border 4 pixels wide whose middle lies 3 pixels off the boundary: from 1 to 5 pixels off it.
    PaintFixture fixture(Sheet("<layer name='area'><shape fill='none' border='blue' borderWidth='4' borderOffset='3'/></layer>"));
    fixture.Polygon("area", { { 16, 16 }, { 16, 48 }, { 48, 48 }, { 48, 16 } });
    fixture.Draw();
    const bool outside = fixture.Pixel(13, 32) != 0;
    for (const int x: { 15, 16, 47, 48 })
        EXPECT_EQ(fixture.Pixel(x, 32), 0u) << x;
    for (const int d: { 1, 2, 3, 4 })
        {
        EXPECT_EQ(fixture.Pixel(outside ? 16 - 1 - d : 16 + d, 32), 0x0000FFFFu) << d;
        EXPECT_EQ(fixture.Pixel(outside ? 48 + d : 48 - 1 - d, 32), 0x0000FFFFu) << d;
        EXPECT_EQ(fixture.Pixel(32, outside ? 16 - 1 - d : 16 + d), 0x0000FFFFu) << d;
        }
    EXPECT_EQ(fixture.Pixel(outside ? 16 + 2 : 16 - 3, 32), 0u);
    }

TEST(PolygonDrawing, BuildingsShowTheirFrontWallsAndRoofs)
    {
    PaintFixture fixture(Sheet("<layer name='building'><shape fill='#808080' height='yes'/></layer>"));
    ASSERT_NEAR(fixture.map->MapTransform().PixelsPerMetre(), 1, 1e-9);
    // A square of side 10 pixels, 20 metres tall, running anticlockwise on the map and so, with y
    // down, from the top-left corner down the screen first.
    MapObject& building = fixture.Polygon("building", { { 20, 30 }, { 20, 40 }, { 30, 40 }, { 30, 30 } });
    PaintFixture::SetAttribute(building, "_t", "20");
    fixture.Draw(Buildings());

    // The roof goes up by round(20 × 0.24253562503633297 × 64) = 310 64ths, straight up, and is
    // drawn last, lit from above: 147 of 255 of the way to white, 128 becoming 128 + (147 × 127 + 255) / 256.
    ASSERT_GE(fixture.gc->shapes.size(), 2u);
    const RecordingContext::Shape& roof = fixture.gc->shapes.back();
    EXPECT_EQ(Bounds(roof), Rect(20 * 64, 30 * 64 - 310, 30 * 64, 40 * 64 - 310));
    EXPECT_EQ(roof.color, Color(0xFFC9C9C9));
    // The front wall rises from the square's lower edge, which runs left to right on the screen:
    // it is lit alike. The back wall, from the upper edge, is culled, and the side walls have no area.
    int front = 0;
    for (size_t i = 0; i + 1 < fixture.gc->shapes.size(); i++)
        {
        const Rect box = Bounds(fixture.gc->shapes[i]);
        EXPECT_NE(box.max.y, 30 * 64) << "a back wall at " << i;
        if (box == Rect(20 * 64, 40 * 64 - 310, 30 * 64, 40 * 64))
            {
            front++;
            EXPECT_EQ(fixture.gc->shapes[i].color, Color(0xFFC9C9C9));
            }
        }
    EXPECT_EQ(front, 1);
    EXPECT_EQ(fixture.Pixel(25, 39), 0xC9C9C9FFu);
    EXPECT_EQ(fixture.Pixel(25, 34), 0xC9C9C9FFu);
    EXPECT_EQ(fixture.Pixel(25, 26), 0xC9C9C9FFu);
    EXPECT_EQ(fixture.Pixel(25, 24), 0u);
    }

TEST(PolygonDrawing, WallsAreShadedByTheirDirection)
    {
    // The lower side leans: from (20, 44) up to (44, 42), a = dy / L = 2 / √580 and b = dx / L =
    // 24 / √580, lit by (a × -1 + b × 1) / √3 = 0.5274, 134 of 255. The right side, running up
    // the screen, faces away.
    PaintFixture fixture(Sheet("<layer name='building'><shape fill='#808080' height='yes'/></layer>"));
    PaintFixture::SetAttribute(fixture.Polygon("building", { { 20, 20 }, { 20, 44 }, { 44, 42 }, { 40, 20 } }), "_t", "30");
    fixture.Draw(Buildings());
    Color lit = 0xFF808080;
    lit.Blend(Color(0xFFFFFFFF), 134);
    std::vector<Color> walls;
    for (size_t i = 0; i + 1 < fixture.gc->shapes.size(); i++)
        if (!Bounds(fixture.gc->shapes[i]).IsEmpty())
            walls.push_back(fixture.gc->shapes[i].color);
    EXPECT_EQ(walls, (std::vector<Color> { lit }));
    }

TEST(PolygonDrawing, FlatWhereTheresNoHeightToShow)
    {
    struct Case { const char* top; const char* bottom; bool buildings; };
    const Case cases[] = {
        { "1", "", true },      // 16 64ths up: under half a pixel
        { "10", "10", true },   // the top not above the bottom
        { "", "", true },       // no height at all
        { "20", "", false },    // buildings switched off
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(Sheet("<layer name='building'><shape fill='#808080' height='yes'/></layer>"));
            MapObject& building = fixture.Polygon("building", { { 20, 30 }, { 20, 40 }, { 30, 40 }, { 30, 30 } });
        if (*c.top)
            PaintFixture::SetAttribute(building, "_t", c.top);
        if (*c.bottom)
            PaintFixture::SetAttribute(building, "_b", c.bottom);
        fixture.Draw(Buildings(c.buildings));
        ASSERT_EQ(fixture.gc->shapes.size(), 1u) << c.top << " " << c.bottom;
        EXPECT_EQ(Bounds(fixture.gc->shapes[0]), Rect(20 * 64, 30 * 64, 30 * 64, 40 * 64));
        EXPECT_EQ(fixture.gc->shapes[0].color, Color(0xFF808080));
        }
    }

TEST(PolygonDrawing, BuildingsOfAStyleAreDrawnBackToFront)
    {
    PaintFixture fixture(Sheet("<layer name='building'><shape fill='#808080' border='black' borderWidth='1' height='yes'/></layer>"));
    // The nearer building first in the store, the farther one second: the farther one is drawn first.
    PaintFixture::SetAttribute(fixture.Polygon("building", { { 20, 40 }, { 20, 50 }, { 30, 50 }, { 30, 40 } }), "_t", "40");
    PaintFixture::SetAttribute(fixture.Polygon("building", { { 22, 28 }, { 22, 38 }, { 32, 38 }, { 32, 28 } }), "_t", "40");
    fixture.Draw(Buildings());
    // Fills and border strokes alternate; the last fill is the nearer roof.
    std::vector<Rect> fills;
    for (const RecordingContext::Shape& shape: fixture.gc->shapes)
        if (shape.color != Color(0xFF000000))
            fills.push_back(Bounds(shape));
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills.back(), Rect(20 * 64, 40 * 64 - 621, 30 * 64, 50 * 64 - 621));
    EXPECT_EQ(fills[1], Rect(22 * 64, 28 * 64 - 621, 32 * 64, 38 * 64 - 621));
    // The nearer building's front wall hides the farther roof's lower part, and its own roof the rest.
    EXPECT_EQ(fixture.Pixel(25, 37), 0xC9C9C9FFu);
    }

TEST(PolygonDrawing, BuildingsWithoutFillAreOutlined)
    {
    PaintFixture fixture(Sheet("<layer name='building'><shape fill='none' border='red' borderWidth='1' height='yes'/></layer>"));
    PaintFixture::SetAttribute(fixture.Polygon("building", { { 20, 30 }, { 20, 40 }, { 30, 40 }, { 30, 30 } }), "_t", "20");
    fixture.Draw(Buildings());
    ASSERT_FALSE(fixture.gc->shapes.empty());
    for (const RecordingContext::Shape& shape: fixture.gc->shapes)
        EXPECT_EQ(shape.color, Color(0xFF0000FF));
    // The middle of the roof stays clear; its left edge is stroked, half a pixel each side of x = 20.
    EXPECT_EQ(fixture.Pixel(25, 30), 0u);
    EXPECT_EQ(fixture.Pixel(20, 30), 0x80000080u);
    }

TEST(PolygonDrawing, BuildingsInPerspective)
    {
    // A camera above the middle of the view's lower edge, looking up the view and down at 40 degrees.
    PaintFixture fixture(Sheet("<layer name='building'><shape fill='#808080' height='yes'/></layer>"), 200, 150);
    CameraParam camera;
    camera.position = Point3<double>(100, 300, 150);
    camera.declination = 40;
    camera.fieldOfView = 60;
    camera.viewRect = RectFP(0, 0, 200, 150);
    CPerspectiveGraphicsContext perspective(*fixture.gc, TPerspectiveTransform(camera));
    PaintFixture::SetAttribute(fixture.Polygon("building", { { 90, 120 }, { 90, 140 }, { 110, 140 }, { 110, 120 } }), "_t", "30");
    fixture.gc->shapes.clear();
    fixture.map->Draw(perspective, Buildings());

    ASSERT_GE(fixture.gc->shapes.size(), 2u);
    // The roof comes last, above the base's projection; every wall drawn faces the camera.
    Point2<double> baseFront(100, 140);
    ASSERT_EQ(perspective.Transform2D(baseFront, 0), KErrorNone);
    const Rect roof = Bounds(fixture.gc->shapes.back());
    EXPECT_LT(roof.max.y, baseFront.y * 64);
    for (size_t i = 0; i + 1 < fixture.gc->shapes.size(); i++)
        EXPECT_TRUE(fixture.gc->shapes[i].path.ContourByIndex(0).Anticlockwise()) << i;
    }
