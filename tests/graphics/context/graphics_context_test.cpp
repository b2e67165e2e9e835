/*
 * Tests the GraphicsContext base class through NullGraphicsContext and a RecordingContext subclass
 * that logs each fill as text and, on request, each solid stroke as its end points. They cover the
 * defaults of a new context and the refusal of a null engine. They also cover the identity
 * transform hooks and rounding, the change flags set by setters, and the clip and stroke clip in
 * 64ths of a pixel. The rest covers the base rectangle and texture drawing, strokes filled as pen
 * envelopes, dashing and the parsing of dash lists, and DrawShapeAndStroke's choice of what to
 * draw.
 */
#include "graphics/context/graphics_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/mono_bitmap_context.h"
#include "graphics/context/texture.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/text/engine.h"
#include "support/contours.h"
#include "support/null_graphics_context.h"

using namespace HalvorineCore;
using HalvorineTest::NullGraphicsContext;

namespace {

/** The points of every contour of a path, as text, for comparing paths. */
std::string Describe(const MPath& path)
    {
    // A closed contour is bracketed by [ ], an open one by ( ); points that are not on the curve
    // carry ~ and their type number.
    std::string s;
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView v = path.ContourByIndex(c);
        s += v.Closed() ? "[" : "(";
        for (unsigned i = 0; i < v.Points(); i++)
            {
            const OutlinePoint p = v.Point(i);
            s += (i ? " " : "") + std::to_string(p.x) + "," + std::to_string(p.y);
            if (p.type != PointType::KOnCurve)
                s += "~" + std::to_string(int(p.type));
            }
        s += v.Closed() ? "]" : ")";
        }
    return s;
    }

/** A context that records what it is asked to fill, and each solid stroke in pixels when asked to. */
class RecordingContext: public NullGraphicsContext
    {
    public:
    // Without bounds given, the context spans 100 × 100.
    explicit RecordingContext(std::shared_ptr<CEngine> engine, const Rect& bounds = Rect(0, 0, 100, 100)):
        NullGraphicsContext(std::move(engine), bounds)
        {
        }

    // Returning fillResult lets a test make every fill fail.
    Result DrawShape(const MPath& path) override
        {
        fills.push_back(Describe(path));
        paints.push_back(Paint());
        return fillResult;
        }

    // Dashed strokes reach this recorder as solid strokes, because the base removes the dash array
    // for each dash while drawing it. Any stroke not recorded goes to the base, which fills the
    // pen's envelope through DrawShape.
    Result DrawStroke(const MPath& path, const AffineTransform* transform, bool clip) override
        {
        if (recordStrokes && !Pen().dashArray)
            {
            // The dash as a line in whole pixels: its ends only, with its point count.
            const ContourView v = path.ContourByIndex(0);
            const OutlinePoint a = v.Point(0);
            const OutlinePoint b = v.Point(v.Points() - 1);
            // Coordinates are in 64ths, so they are divided by 64 and cut to five characters, as
            // in "15.00".
            strokes.push_back(std::to_string(a.x / 64.0).substr(0, 5) + "," + std::to_string(a.y / 64.0).substr(0, 5) + "-" +
                              std::to_string(b.x / 64.0).substr(0, 5) + "," + std::to_string(b.y / 64.0).substr(0, 5) + "#" +
                              std::to_string(v.Points()));
            return KErrorNone;
            }
        return GraphicsContext::DrawStroke(path, transform, clip);
        }

    bool TransformsPoints() const override { return transforms; }

    std::vector<std::string> fills;
    std::vector<HalvorineCore::Paint> paints;
    std::vector<std::string> strokes;
    bool recordStrokes = false;
    bool transforms = false;
    Result fillResult = KErrorNone;
    };

Contour Line(std::initializer_list<Point2<double>> pixels, bool closed = false)
    {
    return HalvorineTest::PixelContour(pixels, closed);
    }

CircularPen DashedPen(std::initializer_list<double> pattern)
    {
    CircularPen pen;
    // These are the pen settings that the tests below use for every dashed line.
    pen.width = 2;
    pen.lineCap = 0;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    pen.dashArray = std::make_shared<DashArray>(pattern);
    return pen;
    }

} // namespace

TEST(GraphicsContext, NewContextDrawsInOpaqueBlackWithAOnePixelRoundPen)
    {
    NullGraphicsContext gc(nullptr, Rect(0, 0, 30, 20));
    EXPECT_EQ(gc.Paint().color, Color(0xFF000000));
    EXPECT_EQ(gc.Paint().server, nullptr);
    EXPECT_EQ(gc.Pen().width, 1);
    EXPECT_EQ(gc.Pen().lineCap, 1);
    EXPECT_EQ(gc.Pen().lineJoin, 0);
    EXPECT_EQ(gc.Pen().miterLimit, 2);
    EXPECT_EQ(gc.Pen().dashArray, nullptr);
    EXPECT_EQ(gc.TextureMask(), Color());
    EXPECT_EQ(gc.Clip(), Rect(0, 0, 30, 20));
    EXPECT_EQ(gc.UntransformedBounds(), Rect(0, 0, 30, 20));
    // The stroke clip is the clip in 64ths, grown by one pixel for a one-pixel pen: (0, 0, 30, 20)
    // becomes (−64, −64, 31 × 64, 21 × 64).
    EXPECT_EQ(gc.StrokeClip(), Rect(-64, -64, 31 * 64, 21 * 64));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KAllChanged);
    EXPECT_EQ(gc.Bitmap(), nullptr);
    Color glow(5);
    double width = 3;
    Point2<double> offset(1, 1);
    // The inputs are deliberately not zero, so the test shows that GetGlow overwrites them with
    // "no glow".
    gc.GetGlow(glow, width, offset);
    EXPECT_EQ(glow, Color());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(offset, Point2<double>());
    }

TEST(GraphicsContext, AContextWithoutAnEngineIsRefused)
    {
    // Each would crash at its first shape or stroke, which go through the engine.
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "32-bit colour", [] { C32BitColorBitmapGraphicsContext(nullptr, 10, 10); } },
        { "8-bit mono", [] { C8BitMonoBitmapGraphicsContext(nullptr, 10, 10); } },
        };
    for (const auto& [what, make]: cases)
        {
        uint32_t failure = 0;
        try
            {
            make();
            }
        catch (Result r)
            {
            // The constructors throw their Result, so failure holds the code they gave.
            failure = r;
            }
        EXPECT_EQ(failure, KErrorInvalidParameter) << what;
        }

    // An SVG drawn into a context of its own makes no picture without an engine.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(svg.data()), int64_t(svg.size()));
    // With no engine, parsing yields a null picture rather than throwing.
    EXPECT_EQ(CSvgXmlHandler(nullptr, 4, 4).Parse(stream, AffineTransform(), nullptr), nullptr);
    }

TEST(GraphicsContext, BaseHooksLeavePointsAlone)
    {
    NullGraphicsContext gc;
    EXPECT_FALSE(gc.TransformsPoints());
    // The base never transforms, so EnableTransform reports false whichever way it is asked.
    EXPECT_FALSE(gc.EnableTransform(true));
    EXPECT_FALSE(gc.EnableTransform(false));
    Point2<double> p(12.5, -3);
    gc.InverseTransform2D(p, 6);
    EXPECT_EQ(p, Point2<double>(12.5, -3));
    EXPECT_EQ(gc.Transform2D(p, 6), Result(KErrorNone));
    EXPECT_EQ(p, Point2<double>(12.5, -3));
    Point q(7, -9);
    EXPECT_EQ(gc.Transform(q, 0), Result(KErrorNone));
    EXPECT_EQ(q, Point(7, -9));
    }

TEST(GraphicsContext, TransformRoundsHalvesAwayFromZero)
    {
    class Halving: public NullGraphicsContext
        {
        public:
        Result Transform2D(Point2<double>& p, int) const override
            {
            p = Point2<double>(p.x / 2, p.y / 2);
            return KErrorEndOfData;
            }
        };
    Halving gc;
    Point p(5, -5);
    // Transform passes on whatever Transform2D returned. It rounds the halved coordinates 2.5 and
    // −2.5 to 3 and −3.
    EXPECT_EQ(gc.Transform(p, 6), Result(KErrorEndOfData));
    EXPECT_EQ(p, Point(3, -3));
    }

TEST(GraphicsContext, SettersMarkOnlyWhatChanged)
    {
    NullGraphicsContext gc(nullptr, Rect(0, 0, 50, 40));
    // The flags are cleared by hand, so each check sees only the setter just called.
    gc.m_changes = 0;

    // A clip beyond the bounds is cut to them, and is then no change.
    gc.SetClip(Rect(-10, -10, 500, 500));
    EXPECT_EQ(gc.Clip(), Rect(0, 0, 50, 40));
    EXPECT_EQ(gc.Changes(), 0u);
    gc.SetClip(Rect(10, 5, 20, 15));
    EXPECT_EQ(gc.Clip(), Rect(10, 5, 20, 15));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KClipChanged);
    // The pen is still one pixel wide, so the clip (10, 5, 20, 15) grows by 64 on each side.
    EXPECT_EQ(gc.StrokeClip(), Rect(9 * 64, 4 * 64, 21 * 64, 16 * 64));
    gc.m_changes = 0;

    gc.SetColor(Color(0xFF000000));
    EXPECT_EQ(gc.Changes(), 0u);
    gc.SetColor(Color(0x80FF0000));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;
    // The colour already has alpha 0x80, so nothing changes. The 300 below is limited to 255, and
    // the colour becomes opaque.
    gc.SetAlpha(0x80);
    EXPECT_EQ(gc.Changes(), 0u);
    gc.SetAlpha(300);
    EXPECT_EQ(gc.Paint().color, Color(0xFFFF0000));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;

    // A server paints in opaque black; removing it leaves the colour.
    gc.SetColor(Color(0x80FF0000));
    gc.m_changes = 0;
    auto server = std::make_shared<CRampGradient>();
    gc.SetPaintServer(server);
    EXPECT_EQ(gc.Paint().color, Color(0xFF000000));
    EXPECT_EQ(gc.Paint().server, server);
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;
    gc.SetPaintServer(server);
    EXPECT_EQ(gc.Changes(), 0u);
    gc.SetPaintServer(nullptr);
    EXPECT_EQ(gc.Paint().server, nullptr);
    EXPECT_EQ(gc.Paint().color, Color(0xFF000000));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;
    gc.SetPaintServer(nullptr);
    EXPECT_EQ(gc.Changes(), 0u);
    gc.SetPaint(HalvorineCore::Paint { Color(0xFF000000), server });
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;
    // SetColor drops the server, so this is a change even though the colour matches.
    gc.SetColor(Color(0xFF000000));
    EXPECT_EQ(gc.Paint().server, nullptr);
    EXPECT_EQ(gc.Changes(), GraphicsContext::KPaintChanged);
    gc.m_changes = 0;

    gc.SetTextureMask(Color(0x12345678));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KTextureMaskChanged);
    gc.m_changes = 0;

    // A pen is no change that a concrete context takes in, but moves the stroke clip: 2.5 rounds to 3.
    CircularPen pen;
    pen.width = 2.5;
    gc.SetPen(pen);
    EXPECT_EQ(gc.Changes(), 0u);
    // The width 2.5 rounds to a margin of 3 pixels: (10, 5, 20, 15) becomes (7, 2, 23, 18) in
    // pixels, times 64.
    EXPECT_EQ(gc.StrokeClip(), Rect(7 * 64, 2 * 64, 23 * 64, 18 * 64));

    GraphicsParam param { Rect(0, 0, 5, 5), HalvorineCore::Paint { Color(0xFF0000FF), nullptr }, pen };
    param.pen.width = 1;
    // SetParam replaces the clip, the paint and the pen together. As with SetPen, the pen itself
    // sets no flag.
    gc.SetParam(param);
    EXPECT_EQ(gc.Clip(), Rect(0, 0, 5, 5));
    EXPECT_EQ(gc.Paint().color, Color(0xFF0000FF));
    EXPECT_EQ(gc.Pen().width, 1);
    EXPECT_EQ(gc.StrokeClip(), Rect(-64, -64, 6 * 64, 6 * 64));
    EXPECT_EQ(gc.Changes(), GraphicsContext::KClipChanged | GraphicsContext::KPaintChanged);
    }

TEST(GraphicsContext, ClipsOfContextsThatTransformAreNotCutToTheBounds)
    {
    RecordingContext gc(nullptr, Rect(0, 0, 50, 40));
    gc.transforms = true;
    gc.SetClip(Rect(-10, -10, 500, 500));
    EXPECT_EQ(gc.Clip(), Rect(-10, -10, 500, 500));
    // No clip at all stays no clip, in 64ths too.
    gc.SetClip(Rect::Largest());
    // Rect::Largest is not multiplied into 64ths, which could overflow it.
    EXPECT_EQ(gc.StrokeClip(), Rect::Largest());
    }

TEST(GraphicsContext, RectanglesAndTexturesOfTheBase)
    {
    RecordingContext gc(nullptr);
    EXPECT_EQ(gc.DrawRect(Rect(1, 2, 3, 5)), Result(KErrorNone));
    // The rect (1, 2, 3, 5) is filled as a closed square contour in 64ths, with 3 and 5 as the
    // right and bottom edges.
    EXPECT_EQ(gc.fills, std::vector<std::string> { "[64,128 192,128 192,320 64,320]" });
    class NoImage: public Texture
        {
        public:
        const BitmapView* Bitmap() const override { return nullptr; }
        Rect Bounds() const override { return Rect(); }
        bool IsEmpty() const override { return false; }
        };
    try
        {
        // The base cannot draw textures itself and throws KErrorUnimplemented.
        gc.DrawTexture(NoImage(), Point2<double>(), AffineTransform());
        ADD_FAILURE() << "drew a texture";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(r, Result(KErrorUnimplemented));
        }
    }

TEST(GraphicsContext, StrokesFillTheEnvelopeOfThePen)
    {
    auto engine = std::make_shared<CEngine>();
    RecordingContext gc(engine, Rect(0, 0, 40, 40));
    CircularPen pen;
    pen.width = 4;
    pen.lineCap = 2;
    pen.lineJoin = 2;
    pen.miterLimit = 3;
    gc.SetPen(pen);
    // Partly outside, so that clipping to the stroke clip shows.
    const Contour line = Line({ { 5, 5 }, { 30, 8 }, { 90, 60 } });

    // The expected outlines are built directly with CEnvelope, once without clipping and once
    // clipped to the stroke clip, for comparison with what the context fills.
    CEnvelope envelope;
    envelope.Create(line, pen, nullptr);
    const std::string unclipped = Describe(envelope);
    const Rect strokeClip = gc.StrokeClip();
    envelope.Create(line, pen, &strokeClip);
    const std::string clipped = Describe(envelope);
    ASSERT_NE(clipped, unclipped);

    gc.DrawStroke(line, nullptr, false);
    gc.DrawStroke(line, nullptr, true);
    // The identity counts as no transform, the clipping included.
    const AffineTransform identity;
    gc.DrawStroke(line, &identity, true);
    EXPECT_EQ(gc.fills, (std::vector<std::string> { unclipped, clipped, clipped }));

    // Under a transform the outline is moved, its translation taken in pixels; it is not clipped.
    gc.fills.clear();
    const AffineTransform shift(1, 0, 0, 1, 2.5, -1);
    gc.DrawStroke(line, &shift, true);
    envelope.Create(line, pen, nullptr);
    // The shift of (2.5, −1) pixels becomes (160, −64) in 64ths.
    envelope.Transform(AffineTransform(1, 0, 0, 1, 160, -64));
    EXPECT_EQ(gc.fills, std::vector<std::string> { Describe(envelope) });
    }

TEST(GraphicsContext, DashesFollowThePatternAndRestartOnEachContour)
    {
    auto engine = std::make_shared<CEngine>();
    RecordingContext gc(engine);
    gc.recordStrokes = true;
    gc.SetPen(DashedPen({ 10, 5 }));
    Outline path;
    path.AppendContour() = Line({ { 0, 10 }, { 40, 10 } });
    path.AppendContour() = Line({ { 0, 20 }, { 20, 20 } });
    EXPECT_EQ(gc.DrawStroke(path, nullptr, false), Result(KErrorNone));
    // With 10 drawn and 5 skipped, the 40-pixel line gives dashes at 0–10, 15–25 and 30–40. The
    // second contour starts the pattern again and is cut short at its end, 20.
    EXPECT_EQ(gc.strokes, (std::vector<std::string> { "0.000,10.00-10.00,10.00#2", "15.00,10.00-25.00,10.00#2", "30.00,10.00-40.00,10.00#2",
                                                        "0.000,20.00-10.00,20.00#2", "15.00,20.00-20.00,20.00#2" }));
    // The pen has its dashes back.
    ASSERT_NE(gc.Pen().dashArray, nullptr);
    EXPECT_EQ(gc.Pen().dashArray->size(), 2u);

    // A dash goes round corners as one line.
    gc.strokes.clear();
    gc.DrawStroke(Line({ { 0, 0 }, { 8, 0 }, { 8, 30 } }), nullptr, false);
    // The first dash runs 8 along the first segment and 2 down the second, so it has three points.
    // The gaps then put the next dashes at 7–17 and 22–30 down.
    EXPECT_EQ(gc.strokes, (std::vector<std::string> { "0.000,0.000-8.000,2.000#3", "8.000,7.000-8.000,17.00#2", "8.000,22.00-8.000,30.00#2" }));
    }

TEST(GraphicsContext, DegenerateDashPatterns)
    {
    auto engine = std::make_shared<CEngine>();
    RecordingContext gc(engine);
    gc.recordStrokes = true;
    const Contour line = Line({ { 0, 0 }, { 4, 0 } });

    // A gap of 0 still moves on a pixel; a dash of 0 is a contour of one point.
    gc.SetPen(DashedPen({ 0, 0 }));
    gc.DrawStroke(line, nullptr, false);
    // Each zero-length dash is a single point, and the walk still steps one pixel per dash, giving
    // points 0 to 3 of the 4-pixel line.
    EXPECT_EQ(gc.strokes, (std::vector<std::string> { "0.000,0.000-0.000,0.000#1", "1.000,0.000-1.000,0.000#1", "2.000,0.000-2.000,0.000#1",
                                                        "3.000,0.000-3.000,0.000#1" }));

    // No elements: nothing at all.
    gc.strokes.clear();
    gc.SetPen(DashedPen({}));
    EXPECT_EQ(gc.DrawStroke(line, nullptr, false), Result(KErrorNone));
    EXPECT_TRUE(gc.strokes.empty());
    EXPECT_TRUE(gc.fills.empty());

    // Lengths too small to move the walk on count as nothing, so the walk ends.
    gc.SetPen(DashedPen({ 1e-300, 1e-300 }));
    gc.DrawStroke(line, nullptr, false);
    EXPECT_EQ(gc.strokes.size(), 4u);

    // Solid strokes of the dashes are real fills when not recorded.
    gc.recordStrokes = false;
    gc.SetPen(DashedPen({ 1, 1 }));
    gc.DrawStroke(line, nullptr, false);
    // With 1 drawn and 1 skipped, the 4-pixel line gives dashes at 0–1 and 2–3, each filled as its
    // own envelope.
    EXPECT_EQ(gc.fills.size(), 2u);
    }

TEST(GraphicsContext, DashArraysAreReadFromNumberLists)
    {
    struct Case { const char16_t* text; std::vector<double> want; bool fails; };
    const Case cases[] =
        {
        { u"", {}, false },
        { u"4 2", { 4, 2 }, false },
        { u"1,2 3", { 1, 2, 3 }, false },
        { u"1,", { 1 }, false },
        { u" 1 ,\t2.5\r\n3e1 ", { 1, 2.5, 30 }, false },
        { u",1", {}, true },
        { u"1,,2", {}, true },
        { u"1-2", {}, true },
        { u"1 x", {}, true },
        };
    for (const Case& c: cases)
        {
        if (c.fails)
            {
            try
                {
                // A failed parse throws KErrorCorrupt from the constructor, so no array exists to
                // check.
                DashArray dashes((Text(c.text)));
                ADD_FAILURE() << "read " << dashes.size() << " numbers";
                }
            catch (const Result& r)
                {
                EXPECT_EQ(r, Result(KErrorCorrupt));
                }
            continue;
            }
        const DashArray dashes((Text(c.text)));
        EXPECT_EQ(std::vector<double>(dashes), c.want);
        }
    }

TEST(GraphicsContext, ShapeAndStrokeEachOnlyWhenTheirPaintShows)
    {
    auto engine = std::make_shared<CEngine>();
    RecordingContext gc(engine);
    const Contour square = Line({ { 10, 10 }, { 20, 10 }, { 20, 20 }, { 10, 20 } }, true);
    const HalvorineCore::Paint red { Color(0xFF0000FF), nullptr };
    const HalvorineCore::Paint clear { Color(0x00FFFFFF), nullptr };

    gc.SetColor(Color(0xFF00FF00));
    // The shape is filled in the context's own paint, then stroked in the given paint, and the
    // context's paint is restored afterwards.
    EXPECT_EQ(gc.DrawShapeAndStroke(square, red, nullptr), Result(KErrorNone));
    ASSERT_EQ(gc.paints.size(), 2u);
    EXPECT_EQ(gc.paints[0].color, Color(0xFF00FF00));
    EXPECT_EQ(gc.paints[1].color, Color(0xFF0000FF));
    EXPECT_EQ(gc.Paint().color, Color(0xFF00FF00));

    gc.paints.clear();
    // A transparent stroke paint skips the stroke, leaving only the fill.
    gc.DrawShapeAndStroke(square, clear, nullptr);
    EXPECT_EQ(gc.paints.size(), 1u);

    gc.paints.clear();
    // A transparent current colour skips the fill, leaving only the stroke.
    gc.SetColor(Color(0x0000FF00));
    gc.DrawShapeAndStroke(square, red, nullptr);
    ASSERT_EQ(gc.paints.size(), 1u);
    EXPECT_EQ(gc.paints[0].color, Color(0xFF0000FF));
    EXPECT_EQ(gc.Paint().color, Color(0x0000FF00));

    // A server shows whatever the alpha; the fill goes through the transform, its translation in pixels.
    gc.fills.clear();
    gc.SetPaintServer(std::make_shared<CRampGradient>());
    const AffineTransform shift(1, 0, 0, 1, 1, 0);
    gc.DrawShapeAndStroke(square, clear, &shift);
    // The square of 10 to 20 pixels, shifted 1 pixel right, becomes 704 to 1344 across and 640 to
    // 1280 down in 64ths.
    EXPECT_EQ(gc.fills, std::vector<std::string> { "[704,640 1344,640 1344,1280 704,1280]" });

    // A failed fill is not stroked.
    gc.fills.clear();
    // The failing fill's code is returned, and the stroke is not drawn.
    gc.fillResult = 5;
    EXPECT_EQ(gc.DrawShapeAndStroke(square, red, nullptr), Result(KErrorTextTruncated));
    EXPECT_EQ(gc.fills.size(), 1u);
    }
