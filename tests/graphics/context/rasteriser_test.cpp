#include "graphics/context/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "support/allocation_watch.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KEnginePool = 65536;

/**
Collects spans into a coverage image over its clip and checks on the way everything the rasteriser
promises a raster: rows in order, spans in order and apart, inside the clip, coverage 1 to 255, and
no pixel twice. Nothing here allocates once built.
*/
class ImageRaster final: public MRaster
    {
    public:
    explicit ImageRaster(const Rect& clip):
        m_clip(clip), m_pixels(size_t(clip.Width() * clip.Height()), 0)
        {
        }

    void DrawSpan(int y, int count, const TRasterSpan* spans) override
        {
        m_calls++;
        if (count < 1 || count > 32)
            Fault("span count");
        if (y < m_lastRow)
            Fault("rows out of order");
        if (y != m_lastRow)
            m_lastEnd = INT_MIN;
        m_lastRow = y;
        if (y < m_clip.min.y || y >= m_clip.max.y)
            {
            Fault("row outside the clip");
            return;
            }
        for (int i = 0; i < count; i++)
            {
            const TRasterSpan& s = spans[i];
            if (s.length < 1 || s.coverage < 1 || s.coverage > 255)
                Fault("span length or coverage");
            if (s.x < m_lastEnd)
                Fault("spans overlap or go backwards");
            if (s.x < m_clip.min.x || int64_t(s.x) + s.length > m_clip.max.x)
                {
                Fault("span outside the clip");
                continue;
                }
            m_lastEnd = s.x + s.length;
            for (int x = s.x; x < s.x + s.length; x++)
                At(x, y) = uint8_t(s.coverage);
            }
        }

    Rect Clip() const override { return m_clip; }

    /** Ready for another fill over the same pixels. */
    void Restart()
        {
        m_lastRow = INT_MIN;
        m_lastEnd = INT_MIN;
        }

    uint8_t& At(int x, int y) { return m_pixels[size_t(y - m_clip.min.y) * size_t(m_clip.Width()) + size_t(x - m_clip.min.x)]; }
    int Get(int x, int y) const { return m_pixels[size_t(y - m_clip.min.y) * size_t(m_clip.Width()) + size_t(x - m_clip.min.x)]; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    const std::string& Faults() const { return m_faults; }
    int Calls() const { return m_calls; }

    private:
    void Fault(const char* what)
        {
        if (m_faults.empty())
            m_faults = what;
        }

    Rect m_clip;
    std::vector<uint8_t> m_pixels;
    std::string m_faults;
    int m_lastRow = INT_MIN;
    int m_lastEnd = INT_MIN;
    int m_calls = 0;
    };

/** A rasteriser over a pool of its own. */
class Rasteriser
    {
    public:
    explicit Rasteriser(size_t poolSize = KEnginePool): m_pool(poolSize), m_render(m_pool.data(), poolSize) { }
    TAntiAliasRender& operator*() { return m_render; }
    TAntiAliasRender* operator->() { return &m_render; }

    private:
    std::vector<uint8_t> m_pool;
    TAntiAliasRender m_render;
    };

ImageRaster Fill(const MPath& path, const Rect& clip, size_t poolSize = KEnginePool)
    {
    Rasteriser render(poolSize);
    ImageRaster raster(clip);
    render->Render(path, raster);
    EXPECT_EQ(raster.Faults(), "");
    return raster;
    }

Contour Polygon(std::initializer_list<Point> pixels)
    {
    Contour contour(true);
    for (const Point& p: pixels)
        contour.AppendPointEvenIfSame(OutlinePoint(p.x * 64, p.y * 64));
    return contour;
    }

Outline PathOf(std::initializer_list<Contour> contours)
    {
    Outline path;
    for (const Contour& c: contours)
        path.AppendContour() = c;
    return path;
    }

Contour Reversed(const Contour& contour)
    {
    std::vector<OutlinePoint> points = contour.PointVector();
    std::reverse(points.begin(), points.end());
    Contour reversed(contour.Closed());
    for (const OutlinePoint& p: points)
        reversed.AppendPointEvenIfSame(p);
    return reversed;
    }

Outline Translated(const MPath& path, int dx, int dy)
    {
    Outline moved;
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView view = path.ContourByIndex(c);
        Contour& contour = moved.AppendContour();
        contour.SetClosed(view.Closed());
        for (unsigned i = 0; i < view.Points(); i++)
            {
            OutlinePoint p = view.Point(i);
            p.x += dx;
            p.y += dy;
            contour.AppendPointEvenIfSame(p);
            }
        }
    return moved;
    }

/** The part of a larger image inside clip. */
std::vector<uint8_t> Crop(const ImageRaster& image, const Rect& clip)
    {
    std::vector<uint8_t> pixels;
    for (int y = clip.min.y; y < clip.max.y; y++)
        for (int x = clip.min.x; x < clip.max.x; x++)
            pixels.push_back(uint8_t(image.Get(x, y)));
    return pixels;
    }

// FreeType's grey rasteriser works by the same cover and area method, in finer units and with its
// own curve flattening: an independent oracle, per pixel within a tolerance.

class FreeTypeOracle
    {
    public:
    FreeTypeOracle() { FT_Init_FreeType(&m_library); }
    ~FreeTypeOracle() { FT_Done_FreeType(m_library); }
    FreeTypeOracle(const FreeTypeOracle&) = delete;
    FreeTypeOracle& operator=(const FreeTypeOracle&) = delete;

    FT_Library Library() const { return m_library; }

    /** The non-zero fill of the path's contours, all taken as closed, clipped to clip. */
    std::vector<uint8_t> Fill(const MPath& path, const Rect& clip) const
        {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> ends;
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            const ContourView view = path.ContourByIndex(c);
            if (view.Points() < 2)
                continue;
            for (unsigned i = 0; i < view.Points(); i++)
                {
                const OutlinePoint p = view.Point(i);
                points.push_back(FT_Vector { p.x, p.y });
                tags.push_back(p.type == PointType::KOnCurve ? FT_CURVE_TAG_ON
                               : p.type == PointType::KQuadraticControl ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_CUBIC);
                }
            ends.push_back(short(points.size() - 1));
            }
        Image image { clip, std::vector<uint8_t>(size_t(clip.Width() * clip.Height()), 0) };
        if (ends.empty())
            return image.pixels;
        FT_Outline outline {};
        outline.n_points = short(points.size());
        outline.n_contours = short(ends.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        outline.flags = FT_OUTLINE_NONE;
        FT_Raster_Params params {};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = Span;
        params.user = &image;
        params.clip_box = FT_BBox { clip.min.x, clip.min.y, clip.max.x, clip.max.y };
        EXPECT_EQ(FT_Outline_Render(m_library, &outline, &params), 0);
        return image.pixels;
        }

    private:
    struct Image
        {
        Rect clip;
        std::vector<uint8_t> pixels;
        };

    static void Span(int y, int count, const FT_Span* spans, void* user)
        {
        Image& image = *static_cast<Image*>(user);
        for (int i = 0; i < count; i++)
            for (int x = spans[i].x; x < spans[i].x + spans[i].len; x++)
                if (image.clip.Contains(Point(x, y)))
                    image.pixels[size_t(y - image.clip.min.y) * size_t(image.clip.Width()) + size_t(x - image.clip.min.x)] = spans[i].coverage;
        }

    FT_Library m_library = nullptr;
    };

/** The largest per-pixel difference, and where. */
struct Difference
    {
    int largest = 0;
    int x = 0;
    int y = 0;
    };

/** Random paths of one kind, in 64ths, around a clip; contours closed. */
class PathMaker
    {
    public:
    explicit PathMaker(unsigned seed): m_random(seed) { }

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    /** A point anywhere over the clip and a margin beyond it. */
    OutlinePoint Near(const Rect& clip, PointType type = PointType::KOnCurve)
        {
        const int margin = 40;
        return OutlinePoint(Uniform((clip.min.x - margin) * 64, (clip.max.x + margin) * 64),
                            Uniform((clip.min.y - margin) * 64, (clip.max.y + margin) * 64), type);
        }

    Outline Polygon(const Rect& clip, int points)
        {
        Outline path;
        Contour& c = path.AppendContour();
        c.SetClosed(true);
        for (int i = 0; i < points; i++)
            c.AppendPointEvenIfSame(Near(clip));
        return path;
        }

    Outline Star(const Rect& clip, int spikes)
        {
        Outline path;
        Contour& c = path.AppendContour();
        c.SetClosed(true);
        const double cx = Uniform(clip.min.x * 64, clip.max.x * 64);
        const double cy = Uniform(clip.min.y * 64, clip.max.y * 64);
        const double outer = Uniform(20, 150) * 64.0;
        const double inner = outer * Uniform(10, 60) / 100.0;
        const double turn = Uniform(0, 1000) / 1000.0;
        for (int i = 0; i < 2 * spikes; i++)
            {
            const double angle = (i + turn) * M_PI / spikes;
            const double r = i % 2 ? inner : outer;
            c.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(cx + r * std::cos(angle))),
                                                 int32_t(std::lround(cy + r * std::sin(angle)))));
            }
        return path;
        }

    /** On-curve points joined by runs of one or more quadratic control points, or by cubic pairs. */
    Outline Curves(const Rect& clip, int pieces, bool cubic)
        {
        Outline path;
        Contour& c = path.AppendContour();
        c.SetClosed(true);
        c.AppendPointEvenIfSame(Near(clip));
        for (int i = 0; i < pieces; i++)
            {
            if (cubic)
                {
                c.AppendPointEvenIfSame(Near(clip, PointType::KCubicControl));
                c.AppendPointEvenIfSame(Near(clip, PointType::KCubicControl));
                }
            else
                for (int n = Uniform(1, 3); n > 0; n--)
                    c.AppendPointEvenIfSame(Near(clip, PointType::KQuadraticControl));
            if (i + 1 < pieces)
                c.AppendPointEvenIfSame(Near(clip));
            }
        return path;
        }

    /** A polygon some of whose points lie anywhere in the 32-bit plane. */
    Outline Huge(const Rect& clip, int points)
        {
        Outline path;
        Contour& c = path.AppendContour();
        c.SetClosed(true);
        for (int i = 0; i < points; i++)
            {
            if (Uniform(0, 2) == 0)
                c.AppendPointEvenIfSame(OutlinePoint(Extreme(), Extreme()));
            else
                c.AppendPointEvenIfSame(Near(clip));
            }
        return path;
        }

    private:
    int32_t Extreme()
        {
        switch (Uniform(0, 3))
            {
            case 0: return INT32_MIN;
            case 1: return INT32_MAX;
            default: return std::uniform_int_distribution<int32_t>(INT32_MIN, INT32_MAX)(m_random);
            }
        }

    std::mt19937 m_random;
    };

/**
The tolerances against FreeType. It computes in 256ths of a pixel where we floor to 64ths, so edge
pixels differ by a few levels either way: up to 8, about 1.7 on average where they differ. Curves
differ further by the flattening: ours leaves a quadratic up to a quarter pixel from its chords and
a cubic's control points up to 42/64 of a pixel from its chords, both four times FreeType's.
*/
struct Tolerance
    {
    int largest;
    double mean;
    };
constexpr Tolerance KLines { 8, 2.0 };
constexpr Tolerance KQuadratics { 72, 10.0 };
constexpr Tolerance KCubics { 190, 32.0 };

/** The differences of many fills: the mean is over them all, as single small fills vary too much. */
struct Differences
    {
    explicit Differences(Tolerance aTolerance): tolerance(aTolerance) { }
    ~Differences()
        {
        if (differing)
            {
            EXPECT_LE(double(sum) / double(differing), tolerance.mean);
            }
        }

    Tolerance tolerance;
    int64_t sum = 0;
    int64_t differing = 0;
    };

void ExpectClose(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, const Rect& clip, Differences& differences,
                 const std::string& name)
    {
    Difference largest;
    int64_t& sum = differences.sum;
    int64_t& differing = differences.differing;
    for (size_t i = 0; i < ours.size(); i++)
        {
        const int difference = std::abs(int(ours[i]) - int(theirs[i]));
        sum += difference;
        differing += difference != 0;
        if (difference > largest.largest)
            largest = Difference { difference, clip.min.x + int(i % size_t(clip.Width())), clip.min.y + int(i / size_t(clip.Width())) };
        }
    EXPECT_LE(largest.largest, differences.tolerance.largest) << name << " at (" << largest.x << ", " << largest.y << ")";
    }

/**
Our fill against FreeType's (given reference, the same path within FreeType's range of coordinates),
and our fill in a small pool (many bands, halved bands, the sorted cell list instead of the grid)
against our fill in the engine's pool, exactly.
*/
void CheckAgainstOracle(const FreeTypeOracle& oracle, const MPath& path, const MPath& reference, const Rect& clip,
                        Differences& differences, const std::string& name)
    {
    const ImageRaster ours = Fill(path, clip);
    ExpectClose(ours.Pixels(), oracle.Fill(reference, clip), clip, differences, name);

    Rasteriser small(2048);
    ImageRaster banded(clip);
    try
        {
        small->Render(path, banded);
        EXPECT_EQ(banded.Faults(), "") << name;
        EXPECT_EQ(banded.Pixels(), ours.Pixels()) << name << " in a small pool";
        }
    catch (int code)
        {
        // A row that needs more than the small pool's 128 cells.
        EXPECT_EQ(code, TAntiAliasRender::KPoolOverflow) << name;
        }
    }

void CheckAgainstOracle(const FreeTypeOracle& oracle, const MPath& path, const Rect& clip, Differences& differences, const std::string& name)
    {
    CheckAgainstOracle(oracle, path, path, clip, differences, name);
    }

/**
A closed polygon cut to a rectangle (in 64ths) by Sutherland and Hodgman: the edges outside become
runs along the rectangle's sides, so every point inside keeps its winding number.
*/
Outline ClippedPolygon(const MPath& path, double left, double top, double right, double bottom)
    {
    struct P { double x; double y; };
    std::vector<P> points;
    const ContourView view = path.ContourByIndex(0);
    for (unsigned i = 0; i < view.Points(); i++)
        points.push_back(P { double(view.Point(i).x), double(view.Point(i).y) });
    auto cut = [&](auto inside, auto crossing)
        {
        std::vector<P> out;
        for (size_t i = 0; i < points.size(); i++)
            {
            const P& a = points[i];
            const P& b = points[(i + 1) % points.size()];
            if (inside(a) != inside(b))
                out.push_back(crossing(a, b));
            if (inside(b))
                out.push_back(b);
            }
        points = out;
        };
    auto atX = [](double x) { return [x](const P& a, const P& b) { return P { x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) }; }; };
    auto atY = [](double y) { return [y](const P& a, const P& b) { return P { a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y }; }; };
    cut([&](const P& p) { return p.x >= left; }, atX(left));
    cut([&](const P& p) { return p.x <= right; }, atX(right));
    cut([&](const P& p) { return p.y >= top; }, atY(top));
    cut([&](const P& p) { return p.y <= bottom; }, atY(bottom));
    Outline clipped;
    Contour& contour = clipped.AppendContour();
    contour.SetClosed(true);
    for (const P& p: points)
        contour.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(p.x)), int32_t(std::lround(p.y))));
    return clipped;
    }

} // namespace

TEST(Rasteriser, WholePixelSquareGivesFullSpans)
    {
    struct Recorder final: MRaster
        {
        void DrawSpan(int y, int count, const TRasterSpan* spans) override
            {
            for (int i = 0; i < count; i++)
                rows.push_back({ y, spans[i].x, spans[i].length, spans[i].coverage });
            }
        Rect Clip() const override { return Rect(0, 0, 100, 100); }
        std::vector<std::vector<int>> rows;
        };
    Rasteriser render;
    Recorder recorder;
    const Outline square = PathOf({ Polygon({ { 20, 30 }, { 30, 30 }, { 30, 40 }, { 20, 40 } }) });
    render->Render(square, recorder);
    std::vector<std::vector<int>> expected;
    for (int y = 30; y < 40; y++)
        expected.push_back({ y, 20, 10, 255 });
    EXPECT_EQ(recorder.rows, expected);
    }

TEST(Rasteriser, HalfPixelEdgesGiveHalfCoverage)
    {
    Outline square;
    square.AppendContour() = MakeContour({ { 32, 32 }, { 672, 32 }, { 672, 672 }, { 32, 672 } }, true);
    const ImageRaster image = Fill(square, Rect(0, 0, 12, 12));
    EXPECT_EQ(image.Get(0, 0), 64);
    EXPECT_EQ(image.Get(10, 10), 64);
    EXPECT_EQ(image.Get(0, 5), 128);
    EXPECT_EQ(image.Get(5, 0), 128);
    EXPECT_EQ(image.Get(10, 5), 128);
    EXPECT_EQ(image.Get(5, 5), 255);
    EXPECT_EQ(image.Get(11, 5), 0);
    // Either direction fills alike.
    Outline reversed;
    reversed.AppendContour() = Reversed(square.ContourAt(0));
    EXPECT_EQ(Fill(reversed, Rect(0, 0, 12, 12)).Pixels(), image.Pixels());
    }

TEST(Rasteriser, PixelWhoseCoverageRoundsToNothingStaysEmpty)
    {
    // A strip 10/64 high whose left edge runs down at 63/64 of pixel 1: that pixel holds about 0.6
    // levels of coverage and gets none; the strip's 40 starts at pixel 2.
    Outline strip;
    strip.AppendContour() = MakeContour({ { 127, 0 }, { 127, 10 }, { 1000, 10 }, { 1000, 0 } }, true);
    const ImageRaster image = Fill(strip, Rect(0, 0, 20, 2));
    EXPECT_EQ(image.Get(1, 0), 0);
    EXPECT_EQ(image.Get(2, 0), 40);
    EXPECT_EQ(image.Get(14, 0), 40);
    }

TEST(Rasteriser, WindingSaturatesAndCancels)
    {
    const Contour a = Polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    const Contour b = Polygon({ { 5, 5 }, { 15, 5 }, { 15, 15 }, { 5, 15 } });
    const Rect clip(0, 0, 16, 16);
    const ImageRaster same = Fill(PathOf({ a, b }), clip);
    const ImageRaster opposite = Fill(PathOf({ a, Reversed(b) }), clip);
    EXPECT_EQ(same.Get(7, 7), 255);
    EXPECT_EQ(opposite.Get(7, 7), 0);
    EXPECT_EQ(opposite.Get(2, 2), 255);
    EXPECT_EQ(opposite.Get(12, 12), 255);
    // The same square twice, one way round: still just full.
    EXPECT_EQ(Fill(PathOf({ a, a }), clip).Pixels(), Fill(PathOf({ a }), clip).Pixels());
    }

TEST(Rasteriser, NothingToDraw)
    {
    struct Case { const char* name; Outline path; };
    Outline single;
    single.AppendContour() = MakeContour({ { 100, 100 } }, true);
    Outline emptyContours;
    emptyContours.AppendContour();
    emptyContours.AppendContour();
    Outline flat;
    flat.AppendContour() = MakeContour({ { 0, 64 }, { 640, 64 } }, true);
    const Case cases[] = {
        { "no contours", Outline() },
        { "empty contours", std::move(emptyContours) },
        { "a single point", std::move(single) },
        { "a flat contour", std::move(flat) },
        { "outside the clip", PathOf({ Polygon({ { 50, 0 }, { 60, 0 }, { 60, 10 }, { 50, 10 } }) }) },
        { "above the clip", PathOf({ Polygon({ { 0, -20 }, { 10, -20 }, { 10, -2 }, { 0, -2 } }) }) },
    };
    for (const Case& c: cases)
        {
        const ImageRaster image = Fill(c.path, Rect(0, 0, 20, 20));
        EXPECT_EQ(image.Calls(), 0) << c.name;
        }
    }

TEST(Rasteriser, ClippingKeepsTheCoverageOfTheWhole)
    {
    // A triangle across all four edges of a small clip draws inside it exactly what a fill over a
    // larger clip draws there; the part left of the clip still counts towards the pixels inside.
    Outline triangle;
    triangle.AppendContour() = MakeContour({ { -700, -100 }, { 2000, 300 }, { 100, 1900 } }, true);
    const Rect wide(-20, -10, 40, 40);
    const ImageRaster whole = Fill(triangle, wide);
    const Rect clips[] = { Rect(3, 2, 17, 20), Rect(-20, -10, 5, 5), Rect(10, 10, 40, 40), Rect(0, 0, 1, 30) };
    for (const Rect& clip: clips)
        EXPECT_EQ(Fill(triangle, clip).Pixels(), Crop(whole, clip)) << clip.min.x << ", " << clip.min.y;

    // A square past the right edge fills up to it; past the left edge, from it.
    const ImageRaster past = Fill(PathOf({ Polygon({ { -5, 0 }, { 50, 0 }, { 50, 4 }, { -5, 4 } }) }), Rect(0, 0, 20, 4));
    EXPECT_EQ(past.Pixels(), std::vector<uint8_t>(80, 255));
    }

TEST(Rasteriser, WholePixelMovesMoveTheImage)
    {
    // Everything the fill computes depends on coordinates modulo 64 and their columns and rows, so
    // moving path and clip by whole pixels gives the same pixels, even out at the 32-bit edges.
    Outline path;
    path.AppendContour() = MakeContour({ { 10, 20 }, { 1337, 211 }, { 900, 1500 }, { 300, 1111 }, { 5, 800 } }, true);
    const Rect clip(-2, -2, 25, 25);
    const std::vector<uint8_t> here = Fill(path, clip).Pixels();
    const int moves[][2] = { { 64 * 1000, -64 * 3 }, { INT32_MAX - 64 * 40, 0 }, { 0, INT32_MIN + 64 * 4 }, { INT32_MIN + 64 * 5, INT32_MAX - 64 * 30 } };
    for (const auto& m: moves)
        {
        const int px = m[0] / 64;
        const int py = m[1] / 64;
        const Outline moved = Translated(path, px * 64, py * 64);
        const Rect movedClip(clip.min.x + px, clip.min.y + py, clip.max.x + px, clip.max.y + py);
        EXPECT_EQ(Fill(moved, movedClip).Pixels(), here) << px << ", " << py;
        }
    }

TEST(Rasteriser, TallShapesAreFilledInBandsInRowOrder)
    {
    // 1,500 rows: three bands of 512 in the engine's pool; no bands at all in a pool of 4 MB.
    Outline path;
    path.AppendContour() = MakeContour({ { 64 * 3, 0 }, { 64 * 200, 64 * 700 }, { 64 * 40, 64 * 1500 }, { 64 * 150, 64 * 900 } }, true);
    const Rect clip(0, 0, 210, 1510);
    const ImageRaster banded = Fill(path, clip);
    EXPECT_EQ(Fill(path, clip, 4 << 20).Pixels(), banded.Pixels());
    }

TEST(Rasteriser, BandsAreCutToFitInFewWalks)
    {
    // A dot in every pixel of 200 columns and 400 rows: one cell each, 80,000 in all, twenty
    // times the engine's list. Halving the box blindly takes 31 walks of the path (16 bands of 25
    // rows and 15 that overflow); the first walk, once it overflows, counts the cells of each row
    // instead, and cuts 10 bands of 40 rows, the most the grid holds.
    class CountedWalks final: public MPath
        {
        public:
        unsigned Contours() const override { return dots.Contours(); }
        ContourView ContourByIndex(unsigned index) const override
            {
            walks += index == 0;
            return dots.ContourByIndex(index);
            }
        bool MayHaveCurves() const override { return false; }

        Outline dots;
        mutable int walks = 0;
        };
    CountedWalks path;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 200; x++)
            path.dots.AppendContour() = MakeContour({ { x * 64 + 16, y * 64 + 16 }, { x * 64 + 48, y * 64 + 16 }, { x * 64 + 48, y * 64 + 48 } }, true);
    const Rect clip(0, 0, 200, 400);
    const ImageRaster raster = Fill(path, clip);
    // One walk more finds the box.
    EXPECT_EQ(path.walks, 12);
    EXPECT_EQ(raster.Get(0, 0), raster.Get(199, 399));
    EXPECT_EQ(Fill(path.dots, clip, 4 << 20).Pixels(), raster.Pixels());
    }

TEST(Rasteriser, CurvesFromAboveTheBandAreDrawnInIt)
    {
    // Every band below the top one starts its walk with the pen and both controls of the arc
    // above it, and the arc's end below it: the arc crosses the band all the same.
    Outline path;
    path.AppendContour() = MakeContour({ { 0, 0 }, { 640, 0 }, { 1280, 0, PointType::KCubicControl }, { 1280, 0, PointType::KCubicControl },
                                         { 640, 64 * 300 }, { 0, 64 * 300 } }, true);
    const Rect clip(0, 0, 24, 310);
    EXPECT_EQ(Fill(path, clip, 2048).Pixels(), Fill(path, clip, 4 << 20).Pixels());
    }

TEST(Rasteriser, QuadraticFlatnessDecidesTheSegments)
    {
    // d = 62: one straight segment; d = 64: halved once, at floor midpoints.
    Outline nearlyFlat;
    nearlyFlat.AppendContour() = MakeContour({ { 0, 0 }, { 640, 31, PointType::KQuadraticControl }, { 1280, 0 }, { 1280, 640 }, { 0, 640 } }, true);
    Outline curved;
    curved.AppendContour() = MakeContour({ { 0, 0 }, { 640, 32, PointType::KQuadraticControl }, { 1280, 0 }, { 1280, 640 }, { 0, 640 } }, true);
    Outline twoSegments;
    twoSegments.AppendContour() = MakeContour({ { 0, 0 }, { 640, 16 }, { 1280, 0 }, { 1280, 640 }, { 0, 640 } }, true);
    const Rect clip(0, 0, 20, 10);
    EXPECT_EQ(Fill(nearlyFlat, clip).Pixels(), Fill(PathOf({ Polygon({ { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 } }) }), clip).Pixels());
    EXPECT_EQ(Fill(curved, clip).Pixels(), Fill(twoSegments, clip).Pixels());
    }

TEST(Rasteriser, RowBeyondThePoolThrows)
    {
    // 4,500 teeth in pixel row 20, 9,000 pixels wide: too wide for the grid even as one row, and
    // some 18,000 cells in a list of 4,096. The square above was drawn before the fill gave up.
    Outline path;
    path.AppendContour() = Polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    Contour& teeth = path.AppendContour();
    teeth.SetClosed(true);
    for (int i = 0; i < 4500; i++)
        {
        teeth.AppendPointEvenIfSame(OutlinePoint(i * 128, 20 * 64 + 8));
        teeth.AppendPointEvenIfSame(OutlinePoint(i * 128 + 100, 20 * 64 + 56));
        }
    Rasteriser render;
    ImageRaster raster(Rect(0, 0, 9100, 30));
    try
        {
        render->Render(path, raster);
        ADD_FAILURE() << "no overflow";
        }
    catch (int code)
        {
        EXPECT_EQ(code, 0x47520003);
        }
    EXPECT_EQ(raster.Faults(), "");
    EXPECT_EQ(raster.Get(5, 5), 255);
    EXPECT_EQ(raster.Get(5, 20), 0);

    // The same teeth fit a wider pool, and the rasteriser is whole again for the next fill.
    EXPECT_EQ(Fill(path, Rect(0, 0, 9100, 30), 1 << 20).Get(5, 5), 255);
    const ImageRaster after = Fill(PathOf({ Polygon({ { 1, 1 }, { 3, 1 }, { 3, 3 }, { 1, 3 } }) }), Rect(0, 0, 4, 4));
    EXPECT_EQ(after.Get(2, 2), 255);
    }

TEST(Rasteriser, FillingAllocatesNothing)
    {
#ifndef HALVORINE_TEST_ASAN
    GTEST_SKIP() << "allocations are seen only under AddressSanitizer";
#endif
    PathMaker maker(7);
    const Rect clip(0, 0, 300, 200);
    std::vector<Outline> paths;
    paths.push_back(maker.Polygon(clip, 50));
    paths.push_back(maker.Star(clip, 200));
    paths.push_back(maker.Curves(clip, 20, false));
    paths.push_back(maker.Curves(clip, 20, true));
    paths.push_back(maker.Huge(clip, 12));
    // The engine's pool (grid and list), and a small one that cuts bands and halves them. Nothing
    // here may overflow: a thrown exception is allocated.
    Rasteriser render;
    Rasteriser small(8192);
    ImageRaster raster(clip);
    const size_t largest = LargestAllocationOf([&]
        {
        for (const Outline& path: paths)
            {
            render->Render(path, raster);
            raster.Restart();
            small->Render(path, raster);
            raster.Restart();
            }
        });
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(raster.Faults(), "");
    }

TEST(Rasteriser, MatchesFreeTypeOnPolygons)
    {
    FreeTypeOracle oracle;
    Differences lines(KLines);
    PathMaker maker(1);
    const Rect clips[] = { Rect(0, 0, 160, 120), Rect(-70, -40, 50, 61) };
    for (int i = 0; i < 300; i++)
        {
        const Rect& clip = clips[i % 2];
        const std::string name = "case " + std::to_string(i);
        switch (i % 4)
            {
            case 0: CheckAgainstOracle(oracle, maker.Polygon(clip, maker.Uniform(3, 40)), clip, lines, name + " polygon"); break;
            case 1: CheckAgainstOracle(oracle, maker.Star(clip, maker.Uniform(3, 60)), clip, lines, name + " star"); break;
            case 2:
                {
                // FreeType takes no coordinate beyond 2^24: it gets the polygon cut two pixels
                // outside the clip.
                const Outline huge = maker.Huge(clip, maker.Uniform(3, 12));
                const Outline cut = ClippedPolygon(huge, (clip.min.x - 2) * 64.0, (clip.min.y - 2) * 64.0,
                                                   (clip.max.x + 2) * 64.0, (clip.max.y + 2) * 64.0);
                CheckAgainstOracle(oracle, huge, cut, clip, lines, name + " huge");
                break;
                }
            default:
                {
                Outline two = maker.Polygon(clip, maker.Uniform(3, 20));
                const Outline other = maker.Star(clip, maker.Uniform(3, 20));
                two.AppendContour() = Reversed(other.ContourAt(0));
                CheckAgainstOracle(oracle, two, clip, lines, name + " two contours");
                }
            }
        }
    }

TEST(Rasteriser, MatchesFreeTypeOnCurves)
    {
    FreeTypeOracle oracle;
    Differences quadratics(KQuadratics);
    Differences cubics(KCubics);
    PathMaker maker(2);
    const Rect clip(-30, 0, 130, 100);
    for (int i = 0; i < 200; i++)
        {
        const bool cubic = i % 2;
        CheckAgainstOracle(oracle, maker.Curves(clip, maker.Uniform(1, 6), cubic), clip, cubic ? cubics : quadratics,
                           "case " + std::to_string(i) + (cubic ? " cubic" : " quadratic"));
        }

    // A single cubic from a point back to it: a loop, not nothing.
    Outline loop;
    loop.AppendContour() = MakeContour({ { 640, 640 }, { 6400, 0, PointType::KCubicControl }, { 6400, 6400, PointType::KCubicControl } }, true);
    CheckAgainstOracle(oracle, loop, clip, cubics, "loop");
    EXPECT_EQ(Fill(loop, clip).Get(60, 40), 255);
    }

TEST(Rasteriser, MatchesFreeTypeOnGlyphs)
    {
    // Real outlines of quadratic curves at text sizes, when the system has the font.
    const char* const font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << font << " is not installed";
    FreeTypeOracle oracle;
    Differences glyphs(KQuadratics);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(oracle.Library(), font, 0, &face), 0);
    const Rect clip(0, 0, 40, 40);
    for (const int size: { 9, 13, 24 })
        {
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
        for (const char* c = "Halvorine &@%§ßg8Q"; *c; c++)
            {
            ASSERT_EQ(FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            const FT_Outline& glyph = face->glyph->outline;
            // Font units have y up: turn the glyph over onto a baseline 30 pixels down, 5 in.
            Outline path;
            for (int contour = 0, first = 0; contour < glyph.n_contours; contour++)
                {
                Contour& out = path.AppendContour();
                out.SetClosed(true);
                for (int i = first; i <= glyph.contours[contour]; i++)
                    {
                    const int tag = FT_CURVE_TAG(glyph.tags[i]);
                    const PointType type = tag == FT_CURVE_TAG_ON ? PointType::KOnCurve
                                           : tag == FT_CURVE_TAG_CONIC ? PointType::KQuadraticControl : PointType::KCubicControl;
                    out.AppendPointEvenIfSame(OutlinePoint(int32_t(glyph.points[i].x + 5 * 64), int32_t(30 * 64 - glyph.points[i].y), type));
                    }
                first = glyph.contours[contour] + 1;
                }
            CheckAgainstOracle(oracle, path, clip, glyphs, std::string(1, *c) + " at " + std::to_string(size));
            }
        }
    FT_Done_Face(face);
    }

TEST(Rasteriser, FilledStrokeEnvelopesMatchCairosStrokes)
    {
    // The engine strokes by filling the stroke's envelope. Against Cairo's own stroker and
    // rasteriser the round parts differ by the cubic flattening, and Cairo's coverage comes in
    // steps of 15 sub-rows. Round joins only: the envelope cuts every other join as a miter at the
    // miter limit, which Cairo has no join for.
    struct Line { std::vector<Point> points; bool closed; };
    const Line lines[] = {
        { { { 3, 5 }, { 40, 9 }, { 12, 30 }, { 55, 37 } }, false },
        { { { 10, 10 }, { 50, 12 }, { 11, 14 } }, false },
        { { { 8, 36 }, { 30, 4 }, { 56, 30 } }, true },
        { { { 5, 20 }, { 60, 20 } }, false },
    };
    const int caps[] = { 0, 1, 2 };
    const cairo_line_cap_t cairoCaps[] = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE };
    const Rect clip(0, 0, 64, 44);
    Differences differences({ 130, 8.0 });
    CEnvelope envelope;
    for (const Line& line: lines)
        for (const double width: { 1.0, 3.0, 8.0 })
            for (int cap = 0; cap < 3; cap++)
                {
                Contour contour(line.closed);
                for (const Point& p: line.points)
                    contour.AppendPointEvenIfSame(OutlinePoint(p.x * 64 + 21, p.y * 64 + 40));
                CircularPen pen;
                pen.width = width;
                pen.lineCap = caps[cap];
                pen.lineJoin = 0;
                pen.miterLimit = 2;
                envelope.Create(contour, pen, nullptr);
                const ImageRaster ours = Fill(envelope, clip);

                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, clip.max.x, clip.max.y);
                cairo_t* cr = cairo_create(surface);
                cairo_set_line_width(cr, width);
                cairo_set_line_cap(cr, cairoCaps[cap]);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                for (size_t i = 0; i < line.points.size(); i++)
                    {
                    const double x = line.points[i].x + 21 / 64.0;
                    const double y = line.points[i].y + 40 / 64.0;
                    if (i == 0)
                        cairo_move_to(cr, x, y);
                    else
                        cairo_line_to(cr, x, y);
                    }
                if (line.closed)
                    cairo_close_path(cr);
                cairo_stroke(cr);
                cairo_surface_flush(surface);
                std::vector<uint8_t> theirs;
                const uint8_t* data = cairo_image_surface_get_data(surface);
                for (int y = 0; y < clip.max.y; y++)
                    for (int x = 0; x < clip.max.x; x++)
                        theirs.push_back(data[y * cairo_image_surface_get_stride(surface) + x]);
                cairo_destroy(cr);
                cairo_surface_destroy(surface);
                ExpectClose(ours.Pixels(), theirs, clip, differences,
                            "line " + std::to_string(&line - lines) + " width " + std::to_string(width) + " cap " + std::to_string(cap));
                }
    }
