// Icons repeated along paths: where the copies go along straight and curved paths, forwards and
// reversed, at intervals or once; and bitmap, path and text icons drawn so, with and without the
// label test, into the 32-bit colour context.
#include "graphics/icons/icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/camera_view_context.h"
#include "graphics/context/pixel_canvas.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/icons/svg_test_support.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr double KPi = 3.14159265358979323846;

/** One contour through points given in pixels. */
Outline Line(std::initializer_list<Point2<double>> aPoints, bool aClosed = false)
    {
    Outline path;
    Contour& contour = path.AppendContour();
    contour.SetClosed(aClosed);
    for (const Point2<double>& p: aPoints)
        contour.AppendPoint(OutlinePoint(Round(p.x * 64), Round(p.y * 64)));
    return path;
    }

std::vector<double> Xs(const RecordingIcon& aIcon)
    {
    std::vector<double> xs;
    for (const RepeatedCall& call: aIcon.calls)
        xs.push_back(call.X());
    return xs;
    }

// A black arrow pointing along x.
const std::string KArrow = "<svg width='16' height='8'><path d='M 0 2 H 10 V 0 L 16 4 L 10 8 V 6 H 0 z' fill='#000000'/></svg>";

} // namespace

TEST(RepeatedIcons, PositionsAlongAStraightLine)
    {
    // Icons reaching 10 pixels to the left of their hot spot, along 200 pixels from (50, 50).
    struct Case { double interval; bool reversed; std::vector<double> along; };
    const Case cases[] =
        {
        { 50, false, { 35, 85, 135, 185 } },     // 10 in, then half the interval
        { 200, false, { 110 } },
        { 0, false, { 10 } },                    // one icon at the start distance
        { -5, false, { 10 } },
        { 50, true, { 15, 65, 115, 165 } },      // reversed: the start distance counts backwards
        { 0, true, { -10 } },                    // before the start of the path
        { 30, false, { 25, 55, 85, 115, 145, 175 } },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << (c.reversed ? " reversed" : ""));
        Canvas canvas(300, 100);
        const RecordingIcon icon(Rect(-10, -10, 10, 10));
        icon.DrawRepeated(canvas.gc, nullptr, Line({ { 50, 50 }, { 250, 50 } }), c.reversed, 0, c.interval, Color(KBlue));
        ASSERT_EQ(icon.calls.size(), c.along.size());
        for (size_t i = 0; i < c.along.size(); i++)
            {
            const RepeatedCall& call = icon.calls[i];
            EXPECT_NEAR(call.X(), 50 + c.along[i], 1e-9);
            EXPECT_NEAR(call.Y(), 50, 1e-9);
            // Turned along the line, or against it.
            EXPECT_NEAR(call.transform.a, c.reversed ? -1 : 1, 1e-12);
            EXPECT_NEAR(call.transform.b, 0, 1e-12);
            EXPECT_EQ(call.start, c.reversed ? Point2<double>(250 * 64, 50 * 64) : Point2<double>(50 * 64, 50 * 64));
            EXPECT_EQ(call.end, c.reversed ? Point2<double>(50 * 64, 50 * 64) : Point2<double>(250 * 64, 50 * 64));
            EXPECT_TRUE(call.test);
            EXPECT_TRUE(call.draw);
            EXPECT_EQ(call.info.graphicsContext, &canvas.gc);
            EXPECT_EQ(call.info.bounds, Rect(0, 0, 300, 100));
            EXPECT_EQ(call.info.color, Color(KBlue));
            EXPECT_FALSE(call.info.labelTest);
            EXPECT_FALSE(call.info.noBoundsTest);
            EXPECT_FALSE(call.info.keepUntransformed);
            }
        }
    }

TEST(RepeatedIcons, OneIconOnTheFirstSegmentWithoutInterval)
    {
    Canvas canvas(300, 200);
    const RecordingIcon icon(Rect(-4, -4, 4, 4));
    const Outline path = Line({ { 50, 50 }, { 50, 60 }, { 90, 60 }, { 90, 150 } });
    icon.DrawRepeated(canvas.gc, nullptr, path, false, 0, 0, Color());
    ASSERT_EQ(icon.calls.size(), 1u);
    EXPECT_NEAR(icon.calls[0].X(), 50, 1e-9);
    EXPECT_NEAR(icon.calls[0].Y(), 54, 1e-9);
    EXPECT_NEAR(icon.calls[0].transform.b, 1, 1e-12);    // turned downwards
    // Even past the end of a short first segment, and never on a path of one point.
    const RecordingIcon far(Rect(-40, -4, 4, 4));
    far.DrawRepeated(canvas.gc, nullptr, path, false, 0, 0, Color());
    ASSERT_EQ(far.calls.size(), 1u);
    EXPECT_NEAR(far.calls[0].Y(), 90, 1e-9);
    const RecordingIcon lone(Rect(-4, -4, 4, 4));
    lone.DrawRepeated(canvas.gc, nullptr, Line({ { 50, 50 } }), false, 0, 0, Color());
    lone.DrawRepeated(canvas.gc, nullptr, Outline(), false, 0, 20, Color());
    EXPECT_TRUE(lone.calls.empty());
    }

TEST(RepeatedIcons, DistanceCarriesOverBetweenContours)
    {
    Canvas canvas(300, 100);
    const RecordingIcon icon(Rect(-10, -10, 10, 10));
    Outline path = Line({ { 10, 50 }, { 40, 50 } });
    path.AppendContour() = Line({ { 100, 50 }, { 200, 50 } }).ContourAt(0);
    icon.DrawRepeated(canvas.gc, nullptr, path, false, 0, 20, Color());
    EXPECT_EQ(Xs(icon), std::vector<double>({ 30, 110, 130, 150, 170, 190 }));
    }

TEST(RepeatedIcons, ClippedToTheViewAndSkippedOutsideItsReach)
    {
    // The part of the path outside the view is not walked: spacing starts where it enters.
    Canvas canvas(200, 100);
    const RecordingIcon clipped(Rect(-10, -10, 10, 10));
    clipped.DrawRepeated(canvas.gc, nullptr, Line({ { -100, 50 }, { 150, 50 } }), false, 0, 50, Color());
    EXPECT_EQ(Xs(clipped), std::vector<double>({ 35, 85, 135 }));

    // Reversed, an icon reaching 20 pixels left starts 15 pixels before the path; positions
    // beyond its reach of one pixel outside the view are passed over and keep their places.
    Canvas view(100, 100);
    const RecordingIcon skipped(Rect(-20, -5, 20, 5), 1);
    skipped.DrawRepeated(view.gc, nullptr, Line({ { 0, 50 }, { 100, 50 } }), true, 0, 10, Color());
    EXPECT_EQ(Xs(skipped), std::vector<double>({ 5, 15, 25, 35, 45, 55, 65, 75, 85, 95 }));
    }

TEST(RepeatedIcons, AlongACurve)
    {
    // A quarter circle of radius 80 about (100, 100) as one cubic curve, forwards and reversed.
    const double k = 0.5522847498 * 80;
    Outline arc;
    Contour& contour = arc.AppendContour();
    contour.AppendPoint(OutlinePoint(180 * 64, 100 * 64));
    contour.AppendPoint(OutlinePoint(Round(180 * 64), Round((100 + k) * 64), PointType::KCubicControl));
    contour.AppendPoint(OutlinePoint(Round((100 + k) * 64), Round(180 * 64), PointType::KCubicControl));
    contour.AppendPoint(OutlinePoint(100 * 64, 180 * 64));
    for (const bool reversed: { false, true })
        {
        SCOPED_TRACE(reversed ? "reversed" : "forwards");
        Canvas canvas(300, 300);
        const RecordingIcon icon(Rect(-2, -2, 2, 2));
        icon.DrawRepeated(canvas.gc, nullptr, arc, reversed, 0, 20, Color());
        // Along 125.7 pixels: 2 in (the reversed start lies 2 before the path) and 10 more, then every 20.
        const double first = reversed ? 8 : 12;
        ASSERT_EQ(icon.calls.size(), 6u);
        for (size_t i = 0; i < icon.calls.size(); i++)
            {
            const RepeatedCall& call = icon.calls[i];
            const double dx = call.X() - 100;
            const double dy = call.Y() - 100;
            EXPECT_NEAR(std::hypot(dx, dy), 80, 0.05) << i;
            const double angle = std::atan2(dy, dx);
            EXPECT_NEAR(angle * 80, first + 20 * double(i), 0.1) << i;
            // Turned to the tangent, or against it.
            const double tangent = angle + (reversed ? -KPi / 2 : KPi / 2);
            EXPECT_NEAR(call.transform.a, std::cos(tangent), 0.01) << i;
            EXPECT_NEAR(call.transform.b, std::sin(tangent), 0.01) << i;
            }
        }
    }

TEST(RepeatedIcons, FlagsAndContexts)
    {
    Canvas canvas(100, 100);
    Canvas labels(100, 100);
    const Outline path = Line({ { 10, 50 }, { 90, 50 } });
    struct Case { bool labelContext; unsigned flags; bool labelTest; bool noBoundsTest; };
    const Case cases[] =
        {
        { true, 0, false, false },
        { true, CIcon::KLabelTest, true, false },
        { true, CIcon::KNoBoundsTest, false, true },
        { true, CIcon::KLabelTest | CIcon::KNoBoundsTest, true, false },
        { true, 1 | 8 | 0x100, false, false },
        // With nothing to test against, copies go to the graphics context inside its bounds.
        { false, CIcon::KLabelTest, false, false },
        };
    for (const Case& c: cases)
        {
        const RecordingIcon icon(Rect(-1, -1, 1, 1));
        icon.DrawRepeated(canvas.gc, c.labelContext ? &labels.gc : nullptr, path, false, c.flags, 0, Color());
        ASSERT_EQ(icon.calls.size(), 1u);
        const TRepeatedIconInfo& info = icon.calls[0].info;
        EXPECT_EQ(info.labelContext, c.labelContext ? &labels.gc : nullptr) << c.flags;
        EXPECT_EQ(info.labelTest, c.labelTest) << c.flags;
        EXPECT_EQ(info.noBoundsTest, c.noBoundsTest) << c.flags;
        }
    }

TEST(RepeatedIcons, TinyIntervalsStillMoveOn)
    {
    Canvas canvas(100, 100);
    const RecordingIcon icon(Rect(0, -1, 1, 1));
    icon.DrawRepeated(canvas.gc, nullptr, Line({ { 10, 50 }, { 12, 50 } }), false, 0, 1e-300, Color());
    // One icon every 64th of a pixel at most.
    EXPECT_EQ(icon.calls.size(), 128u);
    }

TEST(RepeatedBitmapIcon, TurnedAlongTheLineIntoTheGraphicsContext)
    {
    const auto icon = SvgIcon(KArrow, Dimensions("50%", "50%"));
    // Down a vertical line: every arrow is the document turned a quarter, its middle on the line.
    Canvas canvas(60, 100);
    icon->DrawRepeated(canvas.gc, nullptr, Line({ { 30, 0 }, { 30, 100 } }), false, 0, 24, Color());
    AffineTransform quarter;
    quarter.Rotate(KPi / 2);
    const auto turned = ReadSvg(KArrow, 0, 0, quarter);
    ASSERT_TRUE(turned.bitmap);
    const int w = turned.bitmap->Width();
    const int h = turned.bitmap->Height();
    // The hot spot is half the upright rendering's size: (8, 4).
    for (const int y: { 12, 36, 60, 84 })
        {
        SCOPED_TRACE(y);
        for (int row = 0; row < h; row++)
            for (int column = 0; column < w; column++)
                ASSERT_EQ(canvas.At(30 - 8 + column, y - 4 + row), PixelAt(*turned.bitmap, column, row).Value()) << column << ", " << row;
        }
    // Nothing between them.
    EXPECT_EQ(Ink(canvas, Rect(0, 0, 60, 12 - 4)), Rect());
    // In a colour, as a mask.
    Canvas coloured(60, 100);
    icon->DrawRepeated(coloured.gc, nullptr, Line({ { 30, 0 }, { 30, 100 } }), false, 0, 24, Color(KBlue));
    for (uint32_t p: coloured.All())
        EXPECT_EQ(p & 0xFFFF, 0u);
    EXPECT_EQ(Ink(coloured), Ink(canvas));
    }

TEST(RepeatedBitmapIcon, RefusedPartlyOutsideUnlessAllowed)
    {
    const CBitmapIcon icon(SolidBitmap(8, 8, Color(KRed)), Point(4, 4), Point());
    Canvas canvas(40, 40);
    TRepeatedIconInfo info = Info(canvas.gc);
    const Point2<double> start(0, 0);
    const Point2<double> end(64, 0);
    EXPECT_EQ(icon.DrawRepeated(info, At(2, 20), start, end, true, true), uint32_t(CLabelGraphicsContext::KOutside));
    EXPECT_TRUE(Blank(canvas));
    EXPECT_EQ(icon.DrawRepeated(info, At(4, 20), start, end, true, false), KErrorNone);      // a test alone draws nothing
    EXPECT_TRUE(Blank(canvas));
    EXPECT_EQ(icon.DrawRepeated(info, At(4, 20), start, end, true, true), KErrorNone);
    EXPECT_EQ(Ink(canvas), Rect(0, 16, 8, 24));
    // Positions round to the nearest pixel.
    canvas.gc.Clear();
    EXPECT_EQ(icon.DrawRepeated(info, At(20.5, 19.49), start, end, true, true), KErrorNone);
    EXPECT_EQ(Ink(canvas), Rect(17, 15, 25, 23));
    info.noBoundsTest = true;
    canvas.gc.Clear();
    EXPECT_EQ(icon.DrawRepeated(info, At(2, 20), start, end, true, true), KErrorNone);
    EXPECT_EQ(Ink(canvas), Rect(0, 16, 6, 24));

    // Along a line at the top edge only the no-bounds test lets them show.
    Canvas edge(40, 40);
    icon.DrawRepeated(edge.gc, nullptr, Line({ { 0, 1 }, { 40, 1 } }), false, 0, 10, Color());
    EXPECT_TRUE(Blank(edge));
    icon.DrawRepeated(edge.gc, nullptr, Line({ { 0, 1 }, { 40, 1 } }), false, CIcon::KNoBoundsTest, 10, Color());
    EXPECT_EQ(Ink(edge), Rect(1, 0, 39, 5));
    }

TEST(RepeatedBitmapIcon, WithTheLabelTest)
    {
    const CBitmapIcon icon(SolidBitmap(8, 8, Color(KRed)), Point(4, 4), Point());
    Canvas canvas(100, 40);
    Canvas labels(100, 40);
    labels.gc.SetColor(Color(KBlue));
    labels.gc.DrawRect(Rect(48, 18, 52, 22));
    // At 10, 30, 50, 70 and 90 along y = 20; the one over the ink is left out.
    icon.DrawRepeated(canvas.gc, &labels.gc, Line({ { 0, 20 }, { 100, 20 } }), false, CIcon::KLabelTest, 20, Color());
    EXPECT_TRUE(Blank(canvas));
    for (const int x: { 10, 30, 70, 90 })
        EXPECT_EQ(labels.At(x, 20), KRed) << x;
    EXPECT_EQ(labels.At(50, 20), KBlue);
    EXPECT_EQ(labels.At(46, 20), 0u);
    // Drawn again, every copy meets the first ones.
    const std::vector<uint32_t> before = labels.All();
    icon.DrawRepeated(canvas.gc, &labels.gc, Line({ { 0, 20 }, { 100, 20 } }), false, CIcon::KLabelTest, 20, Color(KBlue));
    EXPECT_EQ(labels.All(), before);
    }

TEST(RepeatedBitmapIcon, LabelHandlerReceivesEachCopy)
    {
    const auto icon = SvgIcon(KArrow, Dimensions("50%", "50%"));
    Canvas canvas(60, 60);
    Canvas labels(60, 60);
    RecordingLabelHandler handler;
    labels.gc.SetLabelHandler(&handler);
    const Rect clip(1, 1, 59, 59);
    labels.gc.SetClip(clip);
    HalvorineCore::Bitmap* const own = labels.gc.Bitmap();
    const TRepeatedIconInfo info = Info(canvas.gc, &labels.gc);
    EXPECT_EQ(icon->DrawRepeated(info, At(30, 20), Point2<double>(), Point2<double>(64, 0), true, true), KErrorNone);
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    EXPECT_EQ(handler.places[0], Point(22, 16));
    const auto upright = ReadSvg(KArrow);
    ASSERT_TRUE(upright.bitmap);
    std::vector<uint32_t> got;
    std::vector<uint32_t> want;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            {
            got.push_back(PixelAt(handler.bitmaps[0], x, y).Value());
            want.push_back(PixelAt(*upright.bitmap, x, y).Value());
            // Also drawn into the label context, whose own bitmap and clip are back.
            EXPECT_EQ(labels.At(22 + x, 16 + y), want.back());
            }
    EXPECT_EQ(got, want);
    EXPECT_EQ(labels.gc.Bitmap(), own);
    EXPECT_EQ(labels.gc.Clip(), clip);
    EXPECT_TRUE(Blank(canvas));
    labels.gc.SetLabelHandler(nullptr);
    }

TEST(RepeatedBitmapIcon, ThroughAPerspective)
    {
    Canvas target(200, 150);
    CameraParam camera;
    camera.position = Point3<double>(100, 300, 150);
    camera.declination = 40;
    camera.fieldOfView = 60;
    camera.viewRect = RectFP(0, 0, 200, 150);
    CPerspectiveGraphicsContext gc(target.gc, TPerspectiveTransform(camera));
    const CBitmapIcon icon(SolidBitmap(4, 4, Color(KRed)), Point(2, 2), Point());
    TRepeatedIconInfo info = Info(gc);
    info.noBoundsTest = true;
    const Point2<double> start(100 * 64, 200 * 64);
    const Point2<double> end(100 * 64, 100 * 64);
    EXPECT_EQ(icon.DrawRepeated(info, At(100, 150), start, end, true, true), KErrorNone);
    Point projected(100 * 64, 150 * 64);
    ASSERT_EQ(gc.Transform(projected, 6), KErrorNone);
    const Point corner(((projected.x + 32) >> 6) - 2, ((projected.y + 32) >> 6) - 2);
    EXPECT_EQ(Ink(target), Rect(corner.x, corner.y, corner.x + 4, corner.y + 4));
    EXPECT_TRUE(gc.EnableTransform(true));     // switched back on

    // A place behind the camera cannot be drawn.
    target.gc.Clear();
    EXPECT_NE(icon.DrawRepeated(info, At(100, 700), start, end, true, true), KErrorNone);
    EXPECT_TRUE(Blank(target));
    }

TEST(RepeatedPathIcon, ArrowsAlongALine)
    {
    const Paint red { Color(KRed), nullptr };
    const Paint blue { Color(KBlue), nullptr };
    const CPathIcon icon(String("M 0 -4 L 8 0 L 0 4 z"), 1, red, blue, 2, false);
    Canvas canvas(40, 100);
    icon.DrawRepeated(canvas.gc, nullptr, Line({ { 20, 0 }, { 20, 100 } }), false, 0, 30, Color());
    // Down the line the arrows point down, their tips below their hot spots at 16, 46 and 76
    // (the border reaches a pixel to the left of the outline, and half the interval follows).
    for (const int y: { 16, 46, 76 })
        {
        EXPECT_EQ(canvas.At(20, y + 2), KRed) << y;
        EXPECT_EQ(canvas.At(20, y - 1), KBlue) << y;     // the border along the arrow's base
        EXPECT_EQ(canvas.At(20, y - 3) >> 24, 0u) << y;
        }
    // The context keeps the icon's fill and border pen.
    EXPECT_EQ(canvas.gc.Paint(), red);
    EXPECT_EQ(canvas.gc.Pen().width, 2);
    EXPECT_EQ(canvas.gc.Pen().lineCap, 1);
    EXPECT_EQ(canvas.gc.Pen().miterLimit, 2);

    EXPECT_EQ(ResultOf([&] { icon.DrawRepeated(TRepeatedIconInfo(), AffineTransform(), Point2<double>(), Point2<double>(), true, true); }), KErrorGeneral);
    // Partly outside.
    TRepeatedIconInfo info = Info(canvas.gc);
    EXPECT_EQ(icon.DrawRepeated(info, At(20, 1), Point2<double>(), Point2<double>(), true, true), uint32_t(CLabelGraphicsContext::KOutside));
    info.noBoundsTest = true;
    EXPECT_EQ(icon.DrawRepeated(info, At(20, 1), Point2<double>(), Point2<double>(), true, false), KErrorNone);
    }

TEST(RepeatedPathIcon, WithTheLabelTestAndAHandler)
    {
    const Paint red { Color(KRed), nullptr };
    const CPathIcon icon(String("M 0 0 H 4 V 4 H 0 z"), 1, red, Paint { Color(), nullptr }, 0, false);
    Canvas canvas(40, 40);
    Canvas labels(40, 40);
    RecordingLabelHandler handler;
    labels.gc.SetLabelHandler(&handler);
    const TRepeatedIconInfo info = Info(canvas.gc, &labels.gc);
    const AffineTransform at = At(10, 10);
    EXPECT_EQ(icon.DrawRepeated(info, at, Point2<double>(), Point2<double>(64, 0), true, true), KErrorNone);
    // The label's bitmap covers the pixels touched, and one more row and column before them.
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    EXPECT_EQ(handler.places[0], Point(9, 9));
    const Bitmap& label = handler.bitmaps[0];
    ASSERT_EQ(label.Width(), 5);
    ASSERT_EQ(label.Height(), 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(PixelAt(label, x, y).Value(), x && y ? KRed : 0u) << x << ", " << y;
    EXPECT_EQ(Ink(labels), Rect(10, 10, 14, 14));
    EXPECT_EQ(labels.gc.Bitmap()->Width(), 40);
    EXPECT_EQ(labels.gc.Clip(), Rect(0, 0, 40, 40));
    EXPECT_TRUE(Blank(canvas));

    // The area is taken: the same copy again, or one overlapping it, is refused.
    EXPECT_EQ(icon.DrawRepeated(info, at, Point2<double>(), Point2<double>(64, 0), true, true), uint32_t(CLabelGraphicsContext::KOccupied));
    EXPECT_EQ(icon.DrawRepeated(info, At(12, 12), Point2<double>(), Point2<double>(64, 0), true, true), uint32_t(CLabelGraphicsContext::KOccupied));
    EXPECT_EQ(handler.bitmaps.size(), 1u);
    labels.gc.SetLabelHandler(nullptr);

    // A reservation without ink refuses it too.
    labels.gc.Clear();
    labels.gc.DrawRectZ(Rect(11, 11, 12, 12), 1);
    EXPECT_EQ(icon.DrawRepeated(info, at, Point2<double>(), Point2<double>(64, 0), true, true), uint32_t(CLabelGraphicsContext::KOccupied));
    }

TEST(RepeatedTextIcon, UprightAtIntervals)
    {
    const CTextIcon icon = TextIcon("x", EngineWithFont());
    Rect bounds;
    icon.GetBounds(bounds);
    ASSERT_FALSE(bounds.IsEmpty());

    // Along y = 30 from x = 20, every 50 pixels from -left edge + 25; the text's ink lies in its
    // bounds at each place, whatever the line's direction.
    for (const bool reversed: { false, true })
        {
        SCOPED_TRACE(reversed ? "reversed" : "forwards");
        Canvas canvas(260, 60);
        icon.DrawRepeated(canvas.gc, nullptr, Line({ { 20, 30 }, { 220, 30 } }), reversed, 0, 50, Color(KBlue));
        const double first = (reversed ? bounds.min.x : -bounds.min.x) + 25;
        int drawn = 0;
        for (double along = first; along < 200; along += 50, drawn++)
            {
            const int x = int(std::floor(20 + along + 0.5));
            const Rect area(x - 24, 0, x + 25, 60);
            const Rect ink = Ink(canvas, area);
            EXPECT_GE(ink.min.x, x + bounds.min.x - 1) << along;
            EXPECT_LE(ink.max.x, x + bounds.max.x + 1) << along;
            EXPECT_LE(std::abs(ink.min.x - (x + bounds.min.x)), 1) << along;
            EXPECT_LE(ink.max.y, 31) << along;
            // In the font's colour, not the one given for bitmaps.
            for (int y = ink.min.y; y < ink.max.y; y++)
                for (int x = ink.min.x; x < ink.max.x; x++)
                    EXPECT_EQ(canvas.At(x, y) & 0xFFFF00, 0u) << along;
            }
        EXPECT_EQ(drawn, 4);
        }
    }

TEST(RepeatedTextIcon, TestedAgainstLabelsAndBounds)
    {
    const CTextIcon icon = TextIcon("xx", EngineWithFont());
    Rect bounds;
    icon.GetBounds(bounds);
    Canvas canvas(100, 60);
    Canvas labels(100, 60);
    // Ink over the right half of the text at 50: the copy there is left out.
    labels.gc.DrawRect(Rect(50 + bounds.max.x - 1, 30 - 1, 50 + bounds.max.x, 30));
    const std::vector<uint32_t> untouched = labels.All();
    TRepeatedIconInfo info = Info(canvas.gc, &labels.gc);
    const Point2<double> start;
    const Point2<double> end(64, 0);
    EXPECT_EQ(icon.DrawRepeated(info, At(50, 30), start, end, true, true), uint32_t(CLabelGraphicsContext::KOccupied));
    EXPECT_TRUE(Blank(canvas));
    // Left of the ink it is free, and drawn into the graphics context.
    EXPECT_EQ(icon.DrawRepeated(info, At(20, 30), start, end, true, true), KErrorNone);
    EXPECT_FALSE(Blank(canvas));
    EXPECT_EQ(labels.All(), untouched);
    // Without the label test, partly outside the bounds.
    info.labelTest = false;
    EXPECT_EQ(icon.DrawRepeated(info, At(1, 30), start, end, true, true), uint32_t(CLabelGraphicsContext::KOutside));
    info.noBoundsTest = true;
    EXPECT_EQ(icon.DrawRepeated(info, At(1, 30), start, end, true, false), KErrorNone);
    }
