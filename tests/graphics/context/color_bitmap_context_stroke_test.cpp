// Strokes, caps, joins and dashes drawn through the 32-bit colour context against Cairo's own
// stroker and rasteriser on the same lines, and against the fill of their own envelopes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/envelope.h"
#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;

namespace {

constexpr int KSize = 72;

struct Polyline
    {
    std::vector<Point2<double>> points;   // pixels
    bool closed = false;
    };

struct Style
    {
    double width;
    int cap;             // ours: 0 butt, 1 round, 2 square
    int join;            // ours: 0 round, 2 miter
    double miterLimit;
    std::vector<double> dashes;
    };

/** The alpha of every pixel of a stroke drawn by the context. */
std::vector<uint8_t> Ours(const Polyline& line, const Style& style)
    {
    C32BitColorBitmapGraphicsContext gc(std::make_shared<CEngine>(), KSize, KSize);
    Outline path;
    Contour& c = path.AppendContour();
    c.SetClosed(line.closed);
    for (const Point2<double>& p: line.points)
        c.AppendPointEvenIfSame(OutlinePoint(Round(p.x * 64), Round(p.y * 64)));
    CircularPen pen;
    pen.width = style.width;
    pen.lineCap = style.cap;
    pen.lineJoin = style.join;
    pen.miterLimit = style.miterLimit;
    if (!style.dashes.empty())
        pen.dashArray = std::make_shared<DashArray>(style.dashes.begin(), style.dashes.end());
    gc.SetPen(pen);
    gc.DrawStroke(path, nullptr, true);
    std::vector<uint8_t> alpha;
    for (int i = 0; i < KSize * KSize; i++)
        alpha.push_back(gc.Bitmap()->Data()[4 * i]);
    return alpha;
    }

/** The alpha of a Cairo image surface drawn by draw. */
template<class F> std::vector<uint8_t> Cairo(F&& draw)
    {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KSize, KSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    draw(cr);
    cairo_surface_flush(surface);
    std::vector<uint8_t> alpha;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < KSize; y++)
        for (int x = 0; x < KSize; x++)
            {
            uint32_t word;
            std::memcpy(&word, data + y * stride + 4 * x, 4);
            alpha.push_back(uint8_t(word >> 24));
            }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return alpha;
    }

void CairoLine(cairo_t* cr, const Polyline& line)
    {
    for (size_t i = 0; i < line.points.size(); i++)
        {
        // Through the same 64ths as ours.
        const double x = Round(line.points[i].x * 64) / 64.0;
        const double y = Round(line.points[i].y * 64) / 64.0;
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
        }
    if (line.closed)
        cairo_close_path(cr);
    }

std::vector<uint8_t> CairoStroke(const Polyline& line, const Style& style)
    {
    return Cairo([&](cairo_t* cr)
        {
        const cairo_line_cap_t caps[] = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE };
        cairo_set_line_width(cr, style.width);
        cairo_set_line_cap(cr, caps[style.cap]);
        cairo_set_line_join(cr, style.join == 0 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, style.miterLimit);
        if (!style.dashes.empty())
            cairo_set_dash(cr, style.dashes.data(), int(style.dashes.size()), 0);
        CairoLine(cr, line);
        cairo_stroke(cr);
        });
    }

/** The largest and the mean difference over the pixels that either image touches. */
struct Comparison
    {
    int largest = 0;
    double mean = 0;
    int touched = 0;
    std::string where;
    };

Comparison Compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs)
    {
    Comparison c;
    int64_t sum = 0;
    for (int i = 0; i < KSize * KSize; i++)
        {
        if (!ours[size_t(i)] && !theirs[size_t(i)])
            continue;
        const int d = std::abs(int(ours[size_t(i)]) - int(theirs[size_t(i)]));
        c.touched++;
        sum += d;
        if (d > c.largest)
            {
            c.largest = d;
            c.where = std::to_string(i % KSize) + "," + std::to_string(i / KSize) + ": ours " + std::to_string(ours[size_t(i)]) +
                      ", Cairo's " + std::to_string(theirs[size_t(i)]);
            }
        }
    c.mean = c.touched ? double(sum) / c.touched : 0;
    return c;
    }

const Polyline KLines[] = {
    { { { 6.3, 8.7 }, { 50.1, 13.2 }, { 17.6, 40.4 }, { 64.2, 60.9 } }, false },
    { { { 10, 10.5 }, { 60, 10.5 }, { 60, 60.5 } }, false },   // a right angle
    { { { 12.2, 55.1 }, { 36.4, 8.3 }, { 61.7, 52.6 } }, true },
    { { { 5.5, 36.25 }, { 66.5, 36.25 } }, false },
};

} // namespace

TEST(StrokesAgainstCairo, CapsAndRoundJoins)
    {
    // Cairo finds coverage on 15 sub-rows a pixel where ours is the exact area, so any edge pixel
    // may differ by up to 17 levels (a half-covered row is 8/15, 136, in Cairo and 128 in ours),
    // and thin lines, all edge, differ by 4 or 5 on average. Round caps and joins add the flattening
    // of both (Cairo's polygons within a tenth of a pixel, our cubic arcs within a sixth): up to
    // about 22 levels more on their edge pixels.
    for (const Polyline& line: KLines)
        for (const double width: { 1.0, 3.0, 8.5 })
            for (int cap = 0; cap < 3; cap++)
                {
                const Style style { width, cap, 0, 2, {} };
                const Comparison c = Compare(Ours(line, style), CairoStroke(line, style));
                const std::string name = "line " + std::to_string(&line - KLines) + " width " + std::to_string(width) + " cap " + std::to_string(cap);
                EXPECT_LE(c.largest, 40) << name << " at " << c.where;
                EXPECT_LE(c.mean, 6.0) << name;
                }
    }

TEST(StrokesAgainstCairo, MiterJoinsWithinTheLimit)
    {
    // Corners whose miters stay within the limit are whole miters in both: polygons only, so the
    // differences are Cairo's sub-row steps alone.
    for (const Polyline& line: KLines)
        for (const double width: { 2.0, 6.0 })
            {
            const Style style { width, 0, 2, 10, {} };
            const Comparison c = Compare(Ours(line, style), CairoStroke(line, style));
            const std::string name = "line " + std::to_string(&line - KLines) + " width " + std::to_string(width);
            EXPECT_LE(c.largest, 24) << name << " at " << c.where;
            EXPECT_LE(c.mean, 4.0) << name;
            }
    }

TEST(StrokesAgainstCairo, MitersBeyondTheLimitAreCut)
    {
    // Past the limit Cairo bevels, while our stroker cuts the miter square to its bisector at
    // limit × half the width from the corner. Cairo fills that shape here, built by hand: the
    // two legs as rectangles and the corner as the polygon from the vertex through both outer
    // edges to the cut.
    struct Corner { Point2<double> a, v, b; double width; double limit; };
    const Corner corners[] = {
        { { 8, 60 }, { 36, 12.3 }, { 62, 58 }, 8, 1.5 },
        { { 6, 20 }, { 60, 30 }, { 8, 38 }, 6, 2 },
        { { 10, 10 }, { 50, 10 }, { 50, 60 }, 10, 1.2 },
    };
    for (const Corner& k: corners)
        {
        const Style style { k.width, 0, 2, k.limit, {} };
        const Polyline line { { k.a, k.v, k.b }, false };
        const double h = k.width / 2;
        auto unit = [](Point2<double> d) { const double l = std::hypot(d.x, d.y); return Point2<double>(d.x / l, d.y / l); };
        const Point2<double> u1 = unit(k.v - k.a);
        const Point2<double> u2 = unit(k.b - k.v);
        // The outer side is the one the path turns away from.
        const double turn = u1.x * u2.y - u1.y * u2.x;
        const double s = turn > 0 ? -1 : 1;
        const Point2<double> n1(-u1.y * s, u1.x * s);
        const Point2<double> n2(-u2.y * s, u2.x * s);
        const Point2<double> bisector = unit(n1 + n2);
        const Point2<double> p1 = k.v + n1 * h;
        const Point2<double> p2 = k.v + n2 * h;
        // Where the outer edges, carried on past the corner, reach the cut line.
        const double cut = k.limit * h;
        auto along = [&](Point2<double> p, Point2<double> d)
            {
            const double t = (cut - ((p.x - k.v.x) * bisector.x + (p.y - k.v.y) * bisector.y)) / (d.x * bisector.x + d.y * bisector.y);
            return p + d * t;
            };
        const Point2<double> c1 = along(p1, u1);
        const Point2<double> c2 = along(p2, Point2<double>(-u2.x, -u2.y));
        ASSERT_LT(std::hypot(c1.x - c2.x, c1.y - c2.y), std::hypot(p1.x - p2.x, p1.y - p2.y) * 10);

        const std::vector<uint8_t> theirs = Cairo([&](cairo_t* cr)
            {
            auto polygon = [&](std::vector<Point2<double>> points)
                {
                double area = 0;
                for (size_t i = 0; i < points.size(); i++)
                    {
                    const Point2<double>& p = points[i];
                    const Point2<double>& q = points[(i + 1) % points.size()];
                    area += p.x * q.y - q.x * p.y;
                    }
                if (area < 0)
                    std::reverse(points.begin(), points.end());
                for (size_t i = 0; i < points.size(); i++)
                    i ? cairo_line_to(cr, points[i].x, points[i].y) : cairo_move_to(cr, points[i].x, points[i].y);
                cairo_close_path(cr);
                };
            const Point2<double> o1(-u1.y * h, u1.x * h);
            const Point2<double> o2(-u2.y * h, u2.x * h);
            polygon({ k.a + o1, k.v + o1, k.v - o1, k.a - o1 });
            polygon({ k.v + o2, k.b + o2, k.b - o2, k.v - o2 });
            polygon({ k.v, p1, c1, c2, p2 });
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
            });
        const Comparison c = Compare(Ours(line, style), theirs);
        const std::string name = "corner " + std::to_string(&k - corners);
        EXPECT_LE(c.largest, 24) << name << " at " << c.where;
        EXPECT_LE(c.mean, 2.0) << name;

        // And it is not Cairo's bevel.
        EXPECT_GT(Compare(Ours(line, style), CairoStroke(line, style)).largest, 100) << name;
        }
    }

TEST(StrokesAgainstCairo, Dashes)
    {
    // Dashes go round corners with the pen's joins and end in its caps, and each contour starts
    // the pattern afresh, as in Cairo; open lines only, since Cairo joins the last dash of a
    // closed line to its first. Short dashes with round caps are nearly all curved edge, hence the
    // larger mean there.
    const std::vector<double> patterns[] = { { 10, 5 }, { 4, 2, 1, 2 }, { 7.5, 3.25 } };
    for (const Polyline& line: KLines)
        {
        if (line.closed)
            continue;
        for (const std::vector<double>& pattern: patterns)
            for (const int cap: { 0, 1 })
                {
                const Style style { 2.5, cap, 0, 2, pattern };
                const Comparison c = Compare(Ours(line, style), CairoStroke(line, style));
                const std::string name = "line " + std::to_string(&line - KLines) + " pattern " + std::to_string(&pattern - patterns) +
                                         " cap " + std::to_string(cap);
                EXPECT_LE(c.largest, 40) << name << " at " << c.where;
                EXPECT_LE(c.mean, 10.0) << name;
                }
        }
    }


TEST(Strokes, FlatJoinsGivenAsChordsDrawTheSamePixels)
    {
    // Dense wandering lines, as map outlines are at small scales, for pens from thinner than a
    // pixel to several: the stroke as the context draws it, whose flat round joins are chords,
    // against its envelope built with every join an arc and filled as it is.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> start(8, 64);
    std::uniform_real_distribution<double> turn(-2.6, 2.6);
    std::uniform_real_distribution<double> step(0.1, 4);
    for (const double width: { 0.4, 0.7, 1.0, 1.5, 3.0, 8.5 })
        for (const bool closed: { false, true })
            {
            Outline path;
            Contour& c = path.AppendContour();
            c.SetClosed(closed);
            double x = start(random);
            double y = start(random);
            double heading = 0;
            for (int i = 0; i < 400; i++)
                {
                c.AppendPointEvenIfSame(OutlinePoint(Round(x * 64), Round(y * 64)));
                heading += turn(random) / 3;
                x = std::clamp(x + step(random) * std::cos(heading), 4.0, 68.0);
                y = std::clamp(y + step(random) * std::sin(heading), 4.0, 68.0);
                }
            CircularPen pen;
            pen.width = width;
            pen.lineCap = 1;
            pen.lineJoin = 0;
            pen.miterLimit = 2;
            C32BitColorBitmapGraphicsContext stroked(std::make_shared<CEngine>(), KSize, KSize);
            stroked.SetPen(pen);
            stroked.DrawStroke(path, nullptr, false);
            C32BitColorBitmapGraphicsContext filled(std::make_shared<CEngine>(), KSize, KSize);
            CEnvelope envelope;
            envelope.Create(path, pen, nullptr, false);
            filled.DrawShape(envelope);
            const std::string name = "width " + std::to_string(width) + (closed ? " closed" : " open");
            ASSERT_EQ(stroked.Bitmap()->ByteCount(), filled.Bitmap()->ByteCount());
            EXPECT_EQ(std::memcmp(stroked.Bitmap()->Data(), filled.Bitmap()->Data(), size_t(stroked.Bitmap()->ByteCount())), 0) << name;
            }
    }
