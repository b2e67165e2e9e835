#include "geometry/horizontal_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/graphics_context.h"
#include "support/null_graphics_context.h"
#include "support/random_polygons.h"

using namespace HalvorineCore;

namespace {

using PointD = Point2<double>;

const PointD KUp(0, 1);

void Add(Outline& outline, std::initializer_list<Point> points)
    {
    Contour& c = outline.AppendContour();
    c.SetClosed(true);
    for (const Point& p : points)
        c.AppendPointEvenIfSame(OutlinePoint(p));
    }

Outline Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
    Outline outline;
    Add(outline, { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } });
    return outline;
    }

int Count(const LabelLines& result)
    {
    int n = 0;
    while (n < 3 && result.lines[n].start != result.lines[n].end)
        n++;
    return n;
    }

std::string Describe(const LabelLines& result)
    {
    std::string s;
    for (const LabelLine& l : result.lines)
        s += "(" + std::to_string(l.start.x) + "," + std::to_string(l.start.y) + ")-(" + std::to_string(l.end.x) + ","
            + std::to_string(l.end.y) + ") ";
    return s;
    }

/** A context with its own transform that only records what it is asked. */
class RecordingContext: public HalvorineTest::NullGraphicsContext
    {
    public:
    bool TransformsPoints() const override
        {
        calls.push_back("TransformsPoints");
        return transforms;
        }
    bool EnableTransform(bool on) override
        {
        calls.push_back(on ? "EnableTransform(1)" : "EnableTransform(0)");
        const bool previous = enabled;
        enabled = on;
        return previous;
        }
    void InverseTransform2D(PointD& p, int fractionalBits) const override
        {
        EXPECT_EQ(fractionalBits, 6);
        EXPECT_TRUE(enabled);
        inverseCalls++;
        p.x = (p.x - shiftX) / scaleX;
        }
    Result Transform2D(PointD& p, int fractionalBits) const override
        {
        EXPECT_EQ(fractionalBits, 6);
        EXPECT_TRUE(enabled);
        transformCalls++;
        p.x = p.x * scaleX + shiftX;
        return KErrorNone;
        }

    bool transforms = true;
    bool enabled = false;
    double scaleX = 1;
    double shiftX = 0;
    mutable std::vector<std::string> calls;
    mutable int inverseCalls = 0;
    mutable int transformCalls = 0;
    };

/** A context that keeps every hook's base behaviour. */
using PlainContext = HalvorineTest::NullGraphicsContext;

} // namespace

TEST(HorizontalPaths, NothingToFind)
    {
    const LabelLines zero;
    const Outline none;
    EXPECT_EQ(none.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, nullptr), zero);
    EXPECT_EQ(none.HorizontalPaths(nullptr, 320, 10, 10, PointD(1, 0), nullptr, nullptr), zero);

    // Contours without points give an inverted box and nothing to scan.
    Outline empty;
    empty.AppendContour();
    EXPECT_EQ(empty.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, nullptr), zero);

    const Outline box = Box(0, 0, 64000, 12800);
    const Rect away(100000, 0, 200000, 12800);
    EXPECT_EQ(box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, &away), zero);
    EXPECT_EQ(box.HorizontalPaths(nullptr, 320, 10, 10, PointD(1, 0), nullptr, &away), zero);
    // A clip that only touches the area.
    const Rect touching(64000, 0, 70000, 12800);
    EXPECT_EQ(box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, &touching), zero);
    }

TEST(HorizontalPaths, ThreeLinesAcrossAWideRectangle)
    {
    // 1000 by 200 pixels; labels reach 10 pixels to either side of their lines, so kept lines lie
    // at least 20 pixels apart. The middle row scores best; the two next to it score alike and
    // keep the order in which they were kept.
    const Outline box = Box(0, 0, 64000, 12800);
    const LabelLines result = box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, nullptr);
    LabelLines want;
    want.lines[0] = { { 0, 6400 }, { 64000, 6400 } };
    want.lines[1] = { { 0, 7680 }, { 64000, 7680 } };
    want.lines[2] = { { 0, 5120 }, { 64000, 5120 } };
    EXPECT_EQ(result, want) << Describe(result);

    // With a clip that lies around the area nothing changes; one that cuts it shortens the lines.
    const Rect around(-10, -10, 70000, 20000);
    EXPECT_EQ(box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, &around), want);
    const Rect cut(16000, -10, 48000, 20000);
    const LabelLines clipped = box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, &cut);
    ASSERT_EQ(Count(clipped), 3) << Describe(clipped);
    for (const LabelLine& l : clipped.lines)
        {
        EXPECT_EQ(l.start.x, 16000);
        EXPECT_EQ(l.end.x, 48000);
        }
    }

TEST(HorizontalPaths, SpansShorterThanAQuarterOfTheLabelAreSkipped)
    {
    // A strip 100 units wide and 3 rows high, narrower than any of these labels.
    const Outline strip = Box(0, 0, 100, 192);
    struct Case { int labelWidth; int lines; };
    const Case cases[] = { { 0, 3 }, { 399, 3 }, { 400, 3 }, { 403, 3 }, { 404, 0 }, { 10000, 0 } };
    for (const Case& c : cases)
        {
        const LabelLines result = strip.HorizontalPaths(nullptr, c.labelWidth, 0, 0, KUp, nullptr, nullptr);
        EXPECT_EQ(Count(result), c.lines) << c.labelWidth << ": " << Describe(result);
        for (int i = 0; i < Count(result); i++)
            EXPECT_EQ(result.lines[i].end.x - result.lines[i].start.x, 100);
        }
    }

TEST(HorizontalPaths, SpansEndOnWholeUnitsOutsideTheCrossings)
    {
    // The slanted sides cross row 64 at x = 10.5 and 90.5: the line runs from floor to ceiling.
    Outline trapezium;
    Add(trapezium, { { 0, 0 }, { 101, 0 }, { 80, 128 }, { 21, 128 } });
    const Rect row(0, 64, 101, 65);
    const LabelLines result = trapezium.HorizontalPaths(nullptr, 0, 0, 0, KUp, &row, nullptr);
    EXPECT_EQ(result.lines[0], (LabelLine { { 10, 64 }, { 91, 64 } })) << Describe(result);
    EXPECT_EQ(Count(result), 1);
    }

TEST(HorizontalPaths, VerticesOnAScanLine)
    {
    struct Case
        {
        const char* name;
        std::initializer_list<Point> outline;
        int32_t row;
        std::vector<LabelLine> want;
        };
    const Case cases[] =
        {
        // The outline passes through (1200, 64): one crossing there.
        { "through", { { 0, 0 }, { 1000, 0 }, { 1200, 64 }, { 1000, 128 }, { 0, 128 } }, 64,
          { { { 0, 64 }, { 1200, 64 } } } },
        // A notch from above whose tip lies on the row: counted twice, splitting the span.
        { "minimum", { { 0, 0 }, { 1280, 0 }, { 1280, 256 }, { 704, 256 }, { 640, 64 }, { 576, 256 }, { 0, 256 } }, 64,
          { { { 0, 64 }, { 640, 64 } }, { { 640, 64 }, { 1280, 64 } } } },
        // A spike from below whose tip lies on the row: not counted at all.
        { "maximum", { { 0, 0 }, { 576, 0 }, { 640, 192 }, { 704, 0 }, { 1280, 0 }, { 1280, 256 }, { 0, 256 } }, 192,
          { { { 0, 192 }, { 1280, 192 } } } },
        };
    for (const Case& c : cases)
        {
        Outline outline;
        Add(outline, c.outline);
        const Rect row(0, c.row, 1280, c.row + 1);
        const LabelLines result = outline.HorizontalPaths(nullptr, 64, 1, 1, KUp, &row, nullptr);
        LabelLines want;
        std::copy(c.want.begin(), c.want.end(), want.lines);
        EXPECT_EQ(result, want) << c.name << ": " << Describe(result);
        }
    }

TEST(HorizontalPaths, ARingSplitsTheRowsThatCrossItsHole)
    {
    Outline ring = Box(0, 0, 6400, 6400);
    Add(ring, { { 2560, 2560 }, { 2560, 3840 }, { 3840, 3840 }, { 3840, 2560 } });
    // Only rows through the hole.
    const Rect rows(0, 2560, 6400, 3840);
    const LabelLines result = ring.HorizontalPaths(nullptr, 320, 1, 1, KUp, &rows, nullptr);
    ASSERT_EQ(Count(result), 3) << Describe(result);
    for (const LabelLine& l : result.lines)
        {
        EXPECT_TRUE((l.start.x == 0 && l.end.x == 2560) || (l.start.x == 3840 && l.end.x == 6400)) << Describe(result);
        EXPECT_GE(l.start.y, 2560);
        EXPECT_LT(l.start.y, 3840);
        }
    // Over the whole ring the best rows miss the hole and run across.
    const LabelLines whole = ring.HorizontalPaths(nullptr, 320, 1, 1, KUp, nullptr, nullptr);
    ASSERT_EQ(Count(whole), 3) << Describe(whole);
    for (const LabelLine& l : whole.lines)
        EXPECT_EQ(l.end.x - l.start.x, 6400) << Describe(whole);
    }

TEST(HorizontalPaths, AtMost64CrossingsARow)
    {
    // Forty squares in a row, the eight nearest the middle given last: their crossings come after
    // the 64th and are not seen, though they would score best.
    Outline row;
    std::vector<int> order;
    for (int i = 0; i < 40; i++)
        if (i < 16 || i >= 24)
            order.push_back(i);
    for (int i = 16; i < 24; i++)
        order.push_back(i);
    for (int i : order)
        Add(row, { { i * 1280, 0 }, { i * 1280 + 640, 0 }, { i * 1280 + 640, 64 }, { i * 1280, 64 } });
    const LabelLines result = row.HorizontalPaths(nullptr, 64, 1, 1, KUp, nullptr, nullptr);
    ASSERT_EQ(Count(result), 3) << Describe(result);
    for (const LabelLine& l : result.lines)
        EXPECT_TRUE(l.start.x < 16 * 1280 || l.start.x >= 24 * 1280) << Describe(result);
    // Nearest the middle of what was seen: squares 15 and 24 alike, then 14, met before 25.
    EXPECT_EQ(std::min(result.lines[0].start.x, result.lines[1].start.x), 15 * 1280);
    EXPECT_EQ(std::max(result.lines[0].start.x, result.lines[1].start.x), 24 * 1280);
    EXPECT_EQ(result.lines[2].start.x, 14 * 1280);
    }

TEST(HorizontalPaths, UpVectorTurnsTheLines)
    {
    const Outline box = Box(0, 0, 64000, 12800);
    // Up along +x: vertical lines across the rectangle's height.
    const LabelLines sideways = box.HorizontalPaths(nullptr, 320, 10, 10, PointD(1, 0), nullptr, nullptr);
    ASSERT_EQ(Count(sideways), 3) << Describe(sideways);
    for (const LabelLine& l : sideways.lines)
        {
        EXPECT_EQ(l.start.x, l.end.x);
        EXPECT_EQ(std::min(l.start.y, l.end.y), 0);
        EXPECT_EQ(std::max(l.start.y, l.end.y), 12800);
        EXPECT_GE(l.start.x, 0);
        EXPECT_LE(l.start.x, 64000);
        }
    // Upside down: horizontal again, across the full width.
    const LabelLines down = box.HorizontalPaths(nullptr, 320, 10, 10, PointD(0, -1), nullptr, nullptr);
    ASSERT_EQ(Count(down), 3) << Describe(down);
    for (const LabelLine& l : down.lines)
        {
        EXPECT_EQ(l.start.y, l.end.y);
        EXPECT_EQ(std::min(l.start.x, l.end.x), 0);
        EXPECT_EQ(std::max(l.start.x, l.end.x), 64000);
        }
    // A zero up vector turns nothing, and a context without a transform of its own is left alone.
    PlainContext plain;
    const LabelLines upright = box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, nullptr);
    EXPECT_EQ(box.HorizontalPaths(nullptr, 320, 10, 10, PointD(0, 0), nullptr, nullptr), upright);
    EXPECT_EQ(box.HorizontalPaths(&plain, 320, 10, 10, PointD(0, 0), nullptr, nullptr), upright);
    // A clip cutting the turned search.
    const Rect cut(-10, 3200, 70000, 9600);
    const LabelLines clipped = box.HorizontalPaths(nullptr, 320, 10, 10, PointD(1, 0), nullptr, &cut);
    ASSERT_EQ(Count(clipped), 3) << Describe(clipped);
    for (const LabelLine& l : clipped.lines)
        {
        EXPECT_EQ(std::min(l.start.y, l.end.y), 3200);
        EXPECT_EQ(std::max(l.start.y, l.end.y), 9600);
        }
    }

TEST(HorizontalPaths, ContextWithoutATransformIsOnlyAsked)
    {
    RecordingContext gc;
    gc.transforms = false;
    const Outline box = Box(0, 0, 64000, 12800);
    const LabelLines result = box.HorizontalPaths(&gc, 320, 10, 10, KUp, nullptr, nullptr);
    EXPECT_EQ(result, box.HorizontalPaths(nullptr, 320, 10, 10, KUp, nullptr, nullptr));
    EXPECT_EQ(gc.calls, std::vector<std::string> { "TransformsPoints" });
    EXPECT_EQ(gc.inverseCalls + gc.transformCalls, 0);
    }

TEST(HorizontalPaths, TransformingContextSearchesItsOwnPlane)
    {
    // The context doubles x and shifts it by 1000: the area on the display is twice as wide as
    // in the plane the search runs in.
    RecordingContext gc;
    gc.scaleX = 2;
    gc.shiftX = 1000;
    const Outline display = Box(1000, 0, 1000 + 2 * 6400, 64);
    const LabelLines result = display.HorizontalPaths(&gc, 6400, 0, 0, KUp, nullptr, nullptr);
    // One row only; the empty entries go through the same mapping and come out shifted.
    LabelLines want;
    want.lines[0] = { { 1000, 0 }, { 1000 + 2 * 6400, 0 } };
    want.lines[1] = { { 1000, 0 }, { 1000, 0 } };
    want.lines[2] = { { 1000, 0 }, { 1000, 0 } };
    EXPECT_EQ(result, want) << Describe(result);
    EXPECT_EQ(gc.inverseCalls, 4);
    EXPECT_EQ(gc.transformCalls, 6);
    EXPECT_EQ(gc.calls, (std::vector<std::string> { "TransformsPoints", "EnableTransform(1)", "EnableTransform(0)" }));
    EXPECT_FALSE(gc.enabled);

    // A label too long for the untransformed width finds nothing, though the display is wide enough.
    gc.calls.clear();
    gc.enabled = true;
    const LabelLines none = display.HorizontalPaths(&gc, 4 * 6400 + 4, 0, 0, KUp, nullptr, nullptr);
    EXPECT_EQ(Count(none), 0);
    // The transform is left on, as it was found.
    EXPECT_EQ(gc.calls, (std::vector<std::string> { "TransformsPoints", "EnableTransform(1)", "EnableTransform(1)" }));
    EXPECT_TRUE(gc.enabled);
    }

namespace {

/** A random star-shaped polygon around (cx, cy), which may have several spans a row. */
Outline RandomStar(std::mt19937& random)
    {
    std::uniform_int_distribution<int> count(3, 24);
    std::uniform_real_distribution<double> radius(200, 20000);
    std::uniform_int_distribution<int> centre(-50000, 50000);
    const double cx = centre(random);
    const double cy = centre(random);
    const int n = count(random);
    Outline outline;
    Contour& c = outline.AppendContour();
    c.SetClosed(true);
    for (int i = 0; i < n; i++)
        {
        const double angle = 2 * std::acos(-1.0) * i / n;
        const double r = radius(random);
        c.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(cx + r * std::cos(angle))), int32_t(std::lround(cy + r * std::sin(angle)))));
        }
    return outline;
    }

} // namespace

TEST(HorizontalPaths, RandomAreasGiveLinesInsideThemWithSeparateLabels)
    {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> labelWidth(0, 20000);
    std::uniform_int_distribution<int> height(0, 20);
    for (int round = 0; round < 200; round++)
        {
        const Outline area = RandomStar(random);
        const int width = labelWidth(random);
        const int above = height(random);
        const int below = height(random);
        const LabelLines result = area.HorizontalPaths(nullptr, width, above, below, KUp, nullptr, nullptr);
        const Rect box = area.CBox();
        const PointD g = area.CenterOfGravity();
        const int n = Count(result);
        double previousScore = INFINITY;
        for (int i = 0; i < n; i++)
            {
            const LabelLine& l = result.lines[i];
            ASSERT_EQ(l.start.y, l.end.y) << round;
            EXPECT_EQ((int64_t(l.start.y) - box.min.y) % 64, 0) << round;
            const int64_t w = int64_t(l.end.x) - l.start.x;
            EXPECT_GE(w, width / 4) << round;
            // Strictly between the ends the line lies inside: they are the crossings rounded outwards.
            for (int64_t x : { int64_t(l.start.x) + 1, (int64_t(l.start.x) + l.end.x) / 2, int64_t(l.end.x) - 1 })
                if (x > l.start.x && x < l.end.x)
                    {
                    EXPECT_TRUE(area.Contains(double(x), double(l.start.y))) << round << " " << Describe(result);
                    }
            const double score = double(w) - 2 * std::hypot(double(l.start.x + w / 2) - g.x, double(l.start.y) - g.y);
            EXPECT_LE(score, previousScore + 1e-9) << round;
            previousScore = score;
            const Rect label(l.start.x, l.start.y - above * 64, l.end.x, l.start.y + below * 64);
            for (int j = 0; j < i; j++)
                {
                const LabelLine& o = result.lines[j];
                const Rect other(o.start.x, o.start.y - above * 64, o.end.x, o.start.y + below * 64);
                EXPECT_FALSE(label.Intersects(other)) << round << " " << Describe(result);
                }
            }
        for (int i = n; i < 3; i++)
            EXPECT_EQ(result.lines[i], LabelLine()) << round;
        // A row strictly inside the area always gives a line to a short enough label.
        if (box.Height() > 128)
            {
            const LabelLines small = area.HorizontalPaths(nullptr, 4, 0, 0, KUp, nullptr, nullptr);
            EXPECT_GE(Count(small), 1) << round;
            }
        }
    }

namespace {

/**
The search as a plain row-by-row walk of every edge, the independent reference: the crossings of
each scan line in contour and edge order (the first 64 only), paired, and the three best spans
whose label boxes keep apart.
*/
LabelLines ReferenceSearch(const Outline& area, const Rect& box, int labelWidth, int heightAbove, int heightBelow)
    {
    struct Kept { LabelLine line; Rect box; double score = -DBL_MAX; bool filled = false; };
    Kept kept[3];
    const PointD g = area.CenterOfGravity();
    for (int64_t y = box.min.y; y < box.max.y; y += 64)
        {
        std::vector<double> xs;
        for (unsigned c = 0; c < area.Contours(); c++)
            {
            const ContourView v = area.ContourByIndex(c);
            for (unsigned i = 0; i < v.Points(); i++)
                {
                const OutlinePoint a = v.Point(i ? i - 1 : v.Points() - 1);
                const OutlinePoint b = v.Point(i);
                if (((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) && xs.size() < 64)
                    xs.push_back(a.x + (double(b.x) - a.x) * (double(y) - a.y) / (double(b.y) - a.y));
                }
            }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            {
            const int64_t x0 = int64_t(std::floor(xs[i]));
            const int64_t x1 = int64_t(std::ceil(xs[i + 1]));
            if (x1 - x0 < labelWidth / 4)
                continue;
            const double score = double(x1 - x0) - 2 * std::hypot(double(x0 + (x1 - x0) / 2) - g.x, double(y) - g.y);
            const Rect label(int32_t(x0), int32_t(y - heightAbove * 64), int32_t(x1), int32_t(y + heightBelow * 64));
            if (std::any_of(std::begin(kept), std::end(kept), [&](const Kept& k) { return k.filled && label.Intersects(k.box); }))
                continue;
            Kept* worst = std::min_element(std::begin(kept), std::end(kept), [](const Kept& a, const Kept& b) { return a.score < b.score; });
            if (score > worst->score)
                *worst = Kept { LabelLine { Point(int32_t(x0), int32_t(y)), Point(int32_t(x1), int32_t(y)) }, label, score, true };
            }
        }
    std::stable_sort(std::begin(kept), std::end(kept), [](const Kept& a, const Kept& b) { return a.score > b.score; });
    LabelLines result;
    for (int i = 0; i < 3; i++)
        result.lines[i] = kept[i].line;
    return result;
    }

} // namespace

TEST(HorizontalPaths, SameLinesAsARowByRowWalkOfEveryEdge)
    {
    // Areas of several jagged rings, some rows crossing more than 64 edges, searched over their
    // box and over boxes that start and end inside them, off the rows of their points.
    std::mt19937 random(41);
    std::uniform_int_distribution<int> rings(1, 6);
    std::uniform_int_distribution<int> points(3, 200);
    std::uniform_int_distribution<int32_t> centre(-20000, 20000);
    std::uniform_int_distribution<int32_t> shift(-3000, 3000);
    std::uniform_int_distribution<int> labelWidth(0, 8000);
    for (int round = 0; round < 100; round++)
        {
        Outline area;
        const int n = rings(random);
        for (int r = 0; r < n; r++)
            {
            Contour& c = area.AppendContour();
            c.SetClosed(true);
            for (const Point& p: HalvorineTest::RandomStarPolygon(random, unsigned(points(random)), centre(random), centre(random), 16000, 100))
                c.AppendPointEvenIfSame(OutlinePoint(p));
            }
        Rect box = area.CBox();
        if (round % 2)
            box = Rect(box.min.x, box.min.y + shift(random) + 3000, box.max.x, box.max.y + shift(random) - 3000);
        const int width = labelWidth(random);
        const LabelLines want = ReferenceSearch(area, box, width, 3, 4);
        EXPECT_EQ(area.HorizontalPaths(nullptr, width, 3, 4, KUp, &box, nullptr), want) << round << " " << Describe(want);
        }
    }
