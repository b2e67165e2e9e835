#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/affine_transform.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon.h"
#include "render/map_painter.h"
#include "style/map_style.h"
#include "paint_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The line style of a fixture's first layer, to be changed in place before drawing. */
TLineStyle& FirstLine(PaintFixture& aFixture)
    {
    return aFixture.map->Style()->layers[0]->conditionalStyles[0]->style.line;
    }

/** Whether any pixel of the context is the colour, or the colour at any coverage, premultiplied. */
bool AnyPixel(const PaintFixture& aFixture, uint32_t aRgba, bool aAnyCoverage = false)
    {
    const Bitmap& bitmap = *aFixture.gc->Bitmap();
    for (int y = 0; y < bitmap.Height(); y++)
        for (int x = 0; x < bitmap.Width(); x++)
            {
            const uint32_t pixel = aFixture.Pixel(x, y);
            if (pixel == aRgba)
                return true;
            const uint32_t alpha = pixel & 255;
            if (aAnyCoverage && alpha && pixel == ((aRgba >> 24) * alpha / 255 << 24 | (aRgba >> 16 & 255) * alpha / 255 << 16 |
                                                    (aRgba >> 8 & 255) * alpha / 255 << 8 | alpha))
                return true;
            }
    return false;
    }

/** A line through the points in pixels, drawn by Cairo in the steps given, as ours should look. */
struct CairoStep
    {
    uint32_t color;
    double width;
    cairo_line_cap_t cap;
    std::vector<double> dashes;
    };

std::vector<uint32_t> CairoLine(std::initializer_list<Point2<double>> aPoints, const std::vector<CairoStep>& aSteps)
    {
    return CairoPixels(64, 64, [&](cairo_t* cr)
        {
        for (const CairoStep& step: aSteps)
            {
            CairoPath(cr, aPoints, false);
            CairoColor(cr, step.color);
            cairo_set_line_width(cr, step.width);
            cairo_set_line_cap(cr, step.cap);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_dash(cr, step.dashes.data(), int(step.dashes.size()), 0);
            cairo_stroke(cr);
            }
        });
    }

} // namespace

TEST(LineDrawing, BorderUnderAFillTwoPixelsNarrower)
    {
    // Width 8 with a border of 1: the border stroked 8 pixels wide, the fill 6 pixels wide over it.
    PaintFixture fixture(Sheet("<layer name='road'><line width='8' borderWidth='1' fill='white' border='#202020'/></layer>"));
    fixture.Line("road", { { 8, 32 }, { 56, 32 } });
    fixture.Draw();
    const uint32_t border = 0x202020FF;
    const uint32_t expected[] = { 0, border, KWhitePixel, KWhitePixel, KWhitePixel, KWhitePixel, KWhitePixel, KWhitePixel, border, 0 };
    for (int y = 27; y <= 36; y++)
        EXPECT_EQ(fixture.Pixel(32, y), expected[y - 27]) << y;
    // Round caps, the border's reaching a pixel farther than the fill's.
    EXPECT_EQ(fixture.Pixel(6, 32), KWhitePixel);
    EXPECT_NE(fixture.Pixel(4, 32), 0u);
    EXPECT_EQ(fixture.Pixel(3, 32), 0u);
    }

TEST(LineDrawing, CapsJoinsAndDashesAgainstCairo)
    {
    const std::initializer_list<Point2<double>> zigzag = { { 6.5, 50.5 }, { 20.25, 12.5 }, { 36.5, 44.75 }, { 58.5, 9.5 } };
    struct Case
        {
        const char* line;
        int level;
        std::vector<CairoStep> cairo;
        };
    const Case cases[] =
        {
        // Borders of lines on the ground have round caps, above it butt caps; fills round caps.
        { "width='7' borderWidth='1.5' fill='#f0c040' border='#604010'", 0,
          { { 0x604010FF, 7, CAIRO_LINE_CAP_ROUND, { } }, { 0xF0C040FF, 4, CAIRO_LINE_CAP_ROUND, { } } } },
        { "width='7' borderWidth='1.5' fill='#f0c040' border='#604010'", 1,
          { { 0x604010FF, 7, CAIRO_LINE_CAP_BUTT, { } }, { 0xF0C040FF, 4, CAIRO_LINE_CAP_ROUND, { } } } },
        // Dashes are given in line widths and have butt caps; a dashed line's border is solid.
        { "width='4' fill='#204080' dashArray='3,2'", 0, { { 0x204080FF, 4, CAIRO_LINE_CAP_BUTT, { 12, 8 } } } },
        { "width='6' borderWidth='1' fill='white' border='black' dashArray='2,1'", 0,
          { { 0x000000FF, 6, CAIRO_LINE_CAP_ROUND, { } }, { 0xFFFFFFFF, 4, CAIRO_LINE_CAP_BUTT, { 12, 6 } } } },
        // Translucent paints.
        { "width='9' borderWidth='2' fill='#ffffff80' border='#00008080'", 0,
          { { 0x00008080, 9, CAIRO_LINE_CAP_ROUND, { } }, { 0xFFFFFF80, 5, CAIRO_LINE_CAP_ROUND, { } } } },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(Sheet(std::string("<layer name='road'><line ") + c.line + "/></layer>"));
        fixture.Line("road", zigzag, LevelInfo(c.level));
        fixture.Draw();
        const ImageComparison comparison = Compare(Pixels(*fixture.gc->Bitmap()), CairoLine(zigzag, c.cairo), 64);
        // The two rasterisers' edge pixels and their flattening of round caps and joins (see the
        // graphics tests of strokes against Cairo), over a border and a fill: a wrong cap, width
        // or dash would differ by whole pixels.
        EXPECT_LE(comparison.largest, 32) << c.line << " level " << c.level << " at " << comparison.where;
        EXPECT_LE(comparison.mean, 2.5) << c.line << " level " << c.level;
        }
    }

TEST(LineDrawing, ThinSolidBordersAreLeftOut)
    {
    // Set on the compiled style, which would have dropped most of them itself.
    struct Case { double width; double borderWidth; bool dashed; bool drawn; };
    const Case cases[] = {
        { 1.5, 1, false, false },
        { 1.5, 1, true, true },
        { 4, 0.4, false, false },
        { 4, 0.5, false, true },
        { 2, 0.5, false, true },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(Sheet("<layer name='road'><line width='4' fill='white'/></layer>"));
        TLineStyle& line = FirstLine(fixture);
        line.width = c.width;
        line.borderWidth = c.borderWidth;
        line.border = Paint { Color(0xFF0000FF), nullptr };
        line.fill = Paint { Color(), nullptr };
        if (c.dashed)
            line.dashArray = std::make_shared<DashArray>(DashArray { 4, 2 });
        fixture.Line("road", { { 8, 32 }, { 56, 32 } });
        fixture.Draw();
        EXPECT_EQ(AnyPixel(fixture, KRedPixel, true), c.drawn) << c.width << " " << c.borderWidth << " " << c.dashed;
        }
    }

TEST(LineDrawing, TunnelBorders)
    {
    // A dashed tunnel in a solid road has no border; in a dashed road its border is drawn, solid,
    // at the tunnel line's width.
    struct Case { const char* line; bool border; };
    const Case cases[] = {
        { "<line width='6' borderWidth='1' fill='white' border='red'/><tunnel dashArray='2,1' fade='0'/>", false },
        { "<line width='6' borderWidth='1' fill='white' border='red' dashArray='3,1'/><tunnel dashArray='2,1' fade='0'/>", true },
        { "<line width='6' borderWidth='1' fill='white' border='red'/><tunnel fade='0'/>", true },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(Sheet(std::string("<layer name='road'>") + c.line + "</layer>"));
        fixture.Line("road", { { 8, 32 }, { 56, 32 } }, RouteInfo(2));
        fixture.Draw();
        if (!c.border)
            {
            EXPECT_FALSE(AnyPixel(fixture, KRedPixel, true)) << c.line;
            continue;
            }
        for (int x = 8; x < 56; x++)
            EXPECT_EQ(fixture.Pixel(x, 29), KRedPixel) << c.line << " at " << x;
        }
    }

TEST(LineDrawing, ObjectColoursAreTheirsAlone)
    {
    PaintFixture fixture(Sheet("<layer name='road'><line width='6' borderWidth='1' fill='white' border='black'/></layer>"));
    fixture.Line("road", { { 8, 12 }, { 56, 12 } });
    MapObject& coloured = fixture.Line("road", { { 8, 32 }, { 56, 32 } });
    PaintFixture::SetAttribute(coloured, "_border_color", "red");
    PaintFixture::SetAttribute(coloured, "_color", "#00ff00");
    fixture.Line("road", { { 8, 52 }, { 56, 52 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(32, 9), KBlackPixel);
    EXPECT_EQ(fixture.Pixel(32, 11), KWhitePixel);
    EXPECT_EQ(fixture.Pixel(32, 29), KRedPixel);
    EXPECT_EQ(fixture.Pixel(32, 31), 0x00FF00FFu);
    EXPECT_EQ(fixture.Pixel(32, 49), KBlackPixel);
    EXPECT_EQ(fixture.Pixel(32, 51), KWhitePixel);
    }

TEST(LineDrawing, TruncatedLinesHaveButtEnds)
    {
    PaintFixture fixture(Sheet("<layer name='road'><line width='4' borderWidth='1' fill='white' border='red' "
                               "truncationAtStart='6' truncationAtEnd='10'/></layer>"));
    fixture.Line("road", { { 8, 32 }, { 56, 32 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(13, 32), 0u);
    EXPECT_EQ(fixture.Pixel(14, 32), KWhitePixel);
    EXPECT_EQ(fixture.Pixel(14, 30), KRedPixel);
    EXPECT_EQ(fixture.Pixel(45, 32), KWhitePixel);
    EXPECT_EQ(fixture.Pixel(46, 32), 0u);
    }

namespace {

/** The pixels of one row that are red. */
std::vector<int> RedRun(const PaintFixture& aFixture, int aY, int aFrom, int aTo)
    {
    std::vector<int> xs;
    for (int x = aFrom; x < aTo; x++)
        if ((aFixture.Pixel(x, aY) >> 24) > 0xC0 && (aFixture.Pixel(x, aY) >> 8 & 255) < 0x40)
            xs.push_back(x);
    return xs;
    }

} // namespace

TEST(LineDrawing, OneWayArrowsOnlyOnOneWayRoutes)
    {
    // A red arrow six pixels long pointing along the path, once every 24 pixels, on a white line.
    const std::string sheet = Sheet("<layer name='road'><line width='6' fill='white'/>"
                                    "<oneWayArrow path='M 0 -512 L 1024 0 L 0 512 z' fill='red' gap='4096'/></layer>");
    struct Case { FeatureInfo info; bool drawn; bool backward; };
    const Case cases[] = {
        { FeatureInfo(), false, false },
        { RouteInfo(3), false, false },
        { RouteInfo(3, 0, true), true, false },
        { RouteInfo(3, 0, true, true), true, true },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(sheet);
        fixture.Line("road", { { 4, 32.5 }, { 60, 32.5 } }, c.info);
        fixture.Draw();
        const std::vector<int> middle = RedRun(fixture, 32, 0, 64);
        EXPECT_EQ(!middle.empty(), c.drawn) << c.info.Word();
        if (middle.empty())
            continue;
        // An arrow's rows away from its middle are shorter at the tip: after the base forwards,
        // before it backwards.
        const int tip = c.backward ? middle.front() : middle.back();
        const std::vector<int> upper = RedRun(fixture, 30, c.backward ? tip : tip - 7, c.backward ? tip + 7 : tip + 1);
        ASSERT_FALSE(upper.empty());
        if (c.backward)
            EXPECT_GT(upper.front(), tip);
        else
            EXPECT_LT(upper.back(), tip);
        }
    }

TEST(LineDrawing, StartAndEndSymbolsPointIntoTheLine)
    {
    // A square symbol six pixels across from the hot spot along the x axis, which points into the line.
    const std::string sheet = Sheet("<layer name='road'><line width='2' fill='black'/>"
                                    "<startSymbol path='M 0 -1536 L 3072 -1536 L 3072 1536 L 0 1536 z' fill='red' maxScale='100000'/>"
                                    "<endSymbol path='M 0 -1536 L 3072 -1536 L 3072 1536 L 0 1536 z' fill='#00ff00' maxScale='100000'/></layer>");
    PaintFixture fixture(sheet);
    fixture.Line("road", { { 8, 32 }, { 56, 32 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(8, 30), KRedPixel);
    EXPECT_EQ(fixture.Pixel(13, 34), KRedPixel);
    EXPECT_EQ(fixture.Pixel(7, 30), 0u);
    EXPECT_EQ(fixture.Pixel(14, 30), 0u);
    EXPECT_EQ(fixture.Pixel(55, 30), 0x00FF00FFu);
    EXPECT_EQ(fixture.Pixel(50, 34), 0x00FF00FFu);
    EXPECT_EQ(fixture.Pixel(56, 30), 0u);
    EXPECT_EQ(fixture.Pixel(49, 30), 0u);

    // Symbols that count as labels are left to label placement: without labels they are not drawn.
    PaintFixture labelled(sheet);
    FirstLine(labelled).symbolFlags |= TLineStyle::KSymbolIsLabel;
    labelled.Line("road", { { 8, 32 }, { 56, 32 } });
    auto noLabels = std::make_shared<CMapDrawParam>();
    noLabels->drawLabels = false;
    labelled.Draw(noLabels);
    EXPECT_FALSE(AnyPixel(labelled, KRedPixel));
    }

TEST(LineDrawing, HighlightsBesideTheLine)
    {
    // A positive distance is on the right of the line's direction on the screen: below a line
    // running left to right. Driving on the left, or a backward route, puts it on the other side.
    struct Case { double distance; FeatureInfo info; bool below; };
    const Case cases[] = {
        { 3, FeatureInfo(), true },
        { -3, FeatureInfo(), false },
        { 3, RouteInfo(3, 0, false, false, true), false },
        { 3, RouteInfo(3, 0, true, true, false), false },
        { -3, RouteInfo(3, 0, false, false, true), true },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(Sheet("<layer name='road'><line width='2' fill='black'/><highlight width='2' distance='" +
                                   std::to_string(c.distance) + "' fill='red'/></layer>"));
        fixture.Line("road", { { 8, 32.5 }, { 56, 32.5 } }, c.info);
        fixture.Draw();
        EXPECT_EQ(fixture.Pixel(32, 35), c.below ? KRedPixel : 0u) << c.distance << " " << c.info.Word();
        EXPECT_EQ(fixture.Pixel(32, 29), c.below ? 0u : KRedPixel) << c.distance << " " << c.info.Word();
        EXPECT_EQ(fixture.Pixel(32, 32), KBlackPixel);
        }
    }

TEST(LineDrawing, HighlightBordersOnEveryContour)
    {
    // Width 5 with a border of 1: a red band 5 pixels wide with a white one 3 pixels wide inside,
    // on both contours of the object.
    PaintFixture fixture(Sheet("<layer name='road'><line width='1' fill='none'/>"
                               "<highlight width='5' borderWidth='1' fill='white' border='red'/></layer>"));
    fixture.Add(MapObjectType::KLine, "road", { { { 8, 20.5 }, { 56, 20.5 } }, { { 8, 44.5 }, { 56, 44.5 } } });
    fixture.Draw();
    for (const int middle: { 20, 44 })
        {
        const uint32_t expected[] = { 0, KRedPixel, KWhitePixel, KWhitePixel, KWhitePixel, KRedPixel, 0 };
        for (int d = -3; d <= 3; d++)
            EXPECT_EQ(fixture.Pixel(32, middle + d), expected[d + 3]) << middle << " " << d;
        }
    }

TEST(LineDrawing, TunnelCentreLinesFade)
    {
    // The default fade of 128 moves the centre line's red 128/255 of the way to white, in a tunnel only.
    const std::string sheet = Sheet("<layer name='road'><line width='6' fill='black' centerLineWidth='2' centerLine='red'/></layer>");
    for (const bool tunnel: { false, true })
        {
        PaintFixture fixture(sheet);
        fixture.Line("road", { { 8, 32.5 }, { 56, 32.5 } }, tunnel ? RouteInfo(2) : RouteInfo(3));
        fixture.Draw();
        EXPECT_EQ(fixture.Pixel(32, 32), tunnel ? 0xFF8080FFu : KRedPixel) << tunnel;
        }
    }

TEST(LineDrawing, BridgeSideLinesAvoidOtherDecks)
    {
    const std::string sheet = Sheet("<layer name='road'><line width='6' fill='white'/>"
                                    "<bridge width='10' border='black' borderWidth='1' shadow='#0000ff' shadowWidth='2' shadowOffsetY='6'/></layer>");
    // One bridge: side lines 5 pixels each side of the middle, a shadow 6 pixels below.
    PaintFixture one(sheet);
    one.Line("road", { { 8, 32.5 }, { 56, 32.5 } }, RouteInfo(1));
    one.Draw();
    EXPECT_EQ(one.Pixel(32, 27), KBlackPixel);
    EXPECT_EQ(one.Pixel(32, 37), KBlackPixel);
    EXPECT_EQ(one.Pixel(32, 32), KWhitePixel);
    EXPECT_EQ(one.Pixel(32, 38), 0x0000FFFFu);

    // Two crossing bridges of one layer and level: each side line crosses the other's deck and is
    // left out whole.
    PaintFixture two(sheet);
    two.Line("road", { { 8, 32.5 }, { 56, 32.5 } }, RouteInfo(1));
    two.Line("road", { { 32.5, 8 }, { 32.5, 56 } }, RouteInfo(1));
    two.Draw();
    EXPECT_FALSE(AnyPixel(two, KBlackPixel));
    EXPECT_EQ(two.Pixel(32, 32), KWhitePixel);

    // Without a border a bridge has no graphics at all, not even its shadow.
    PaintFixture shadowOnly(Sheet("<layer name='road'><line width='6' fill='white'/>"
                                  "<bridge width='10' shadow='#0000ff' shadowWidth='2' shadowOffsetY='6'/></layer>"));
    shadowOnly.Line("road", { { 8, 32.5 }, { 56, 32.5 } }, RouteInfo(1));
    shadowOnly.Draw();
    EXPECT_FALSE(AnyPixel(shadowOnly, 0x0000FFFFu));
    EXPECT_EQ(shadowOnly.Pixel(32, 32), KWhitePixel);
    }

namespace {

/** An icon that records the transforms of the copies it is asked for and answers as told. */
class EndIcon final: public CIcon
    {
    public:
    explicit EndIcon(Result aAnswer = CLabelGraphicsContext::KFree): m_answer(aAnswer) { }

    void Draw(GraphicsContext&, const Point&, Color) const override { }
    Result Test(CLabelGraphicsContext&, const Point&, bool) const override { return CLabelGraphicsContext::KFree; }
    void GetBounds(Rect& aBounds) const override { aBounds = Rect(0, -1, 2, 1); }
    Result DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>&, const Point2<double>&,
                        bool aTest, bool aDraw) const override
        {
        EXPECT_FALSE(aInfo.labelTest);
        EXPECT_TRUE(aTest && aDraw);
        transforms.push_back(aTransform);
        return m_answer;
        }
    double LeftEdge() const override { return 0; }

    mutable std::vector<AffineTransform> transforms;

    private:
    Result m_answer;
    };

} // namespace

TEST(LineDrawing, EndSymbolsAtBothEnds)
    {
    PaintFixture fixture(Sheet(""));
    CLabelGraphicsContext& labels = *fixture.map->LabelGc();
    const OutlinePoint down[] = { OutlinePoint(640, 640), OutlinePoint(640, 1280), OutlinePoint(1280, 1280) };
    EndIcon start;
    EndIcon end(2);
    EXPECT_EQ(DrawEndSymbols(*fixture.gc, labels, ContourView(down, 3, false), &start, &end, true, 0), 2);
    // The start turned to the first segment, down the screen; the end mirrored and turned to the
    // last segment's direction, so that its x axis points back into the line.
    const auto near = [](const AffineTransform& a, const AffineTransform& b)
        {
        return std::fabs(a.a - b.a) < 1e-12 && std::fabs(a.b - b.b) < 1e-12 && std::fabs(a.c - b.c) < 1e-12 && std::fabs(a.d - b.d) < 1e-12 &&
               a.tx == b.tx && a.ty == b.ty;
        };
    ASSERT_EQ(start.transforms.size(), 1u);
    EXPECT_TRUE(near(start.transforms[0], AffineTransform(0, 1, -1, 0, 640, 640)));
    ASSERT_EQ(end.transforms.size(), 1u);
    EXPECT_TRUE(near(end.transforms[0], AffineTransform(-1, 0, 0, 1, 1280, 1280)));

    // A refused start ends it; a contour of one point draws nothing.
    EndIcon refused(1);
    EndIcon unused;
    EXPECT_EQ(DrawEndSymbols(*fixture.gc, labels, ContourView(down, 3, false), &refused, &unused, true, 0), 1);
    EXPECT_TRUE(unused.transforms.empty());
    EXPECT_EQ(DrawEndSymbols(*fixture.gc, labels, ContourView(down, 1, false), &unused, &unused, true, 0), 0);
    EXPECT_TRUE(unused.transforms.empty());
    EXPECT_EQ(DrawEndSymbols(*fixture.gc, labels, ContourView(down, 3, false), nullptr, nullptr, true, 0), 0);
    }
