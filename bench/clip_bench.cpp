// Clipping a closed contour of 100,000 points with quadratic and cubic curves to a rectangle,
// next to a plain Sutherland-Hodgman loop over the same contour flattened beforehand (each curve
// as 8 chords), which is what a clipper that cannot keep curves would have to do.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "geometry/contour_clip.h"
#include "geometry/path.h"
#include "geometry/traverse.h"

using namespace HalvorineCore;

namespace {

constexpr unsigned KPoints = 100000;
constexpr int KChordsPerCurve = 8;

/** A wavy ring about a million units across, repeating on, quadratic control, on, cubic, cubic. */
Contour MakeRing()
    {
    Contour contour(true);
    contour.Reserve(KPoints);
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < KPoints; i++)
        {
        const double angle = 2 * pi * i / KPoints;
        const double radius = 1e6 + 2e5 * std::sin(37 * angle) + (i % 5 == 1 ? 3e3 : 0);
        static constexpr PointType KTypes[5] = { PointType::KOnCurve, PointType::KQuadraticControl, PointType::KOnCurve,
                                                 PointType::KCubicControl, PointType::KCubicControl };
        contour.AppendPointEvenIfSame(OutlinePoint(Round(radius * std::cos(angle)), Round(radius * std::sin(angle)), KTypes[i % 5]));
        }
    return contour;
    }

/** Cuts the ring in many places: its left half and the waves of its right edge. */
const Rect KClip(-1100000, -600000, 1050000, 600000);

class ChordFlattener
    {
    public:
    void MoveTo(const Point& p) { m_points.emplace_back(p); }
    void LineTo(const Point& p) { m_points.emplace_back(p); }
    void QuadraticTo(const Point& control, const Point& end)
        {
        const Point2<double> s = m_points.back(), k(control), e(end);
        for (int i = 1; i <= KChordsPerCurve; i++)
            {
            const double t = double(i) / KChordsPerCurve, u = 1 - t;
            m_points.push_back(s * (u * u) + k * (2 * u * t) + e * (t * t));
            }
        }
    void CubicTo(const Point& control1, const Point& control2, const Point& end)
        {
        const Point2<double> s = m_points.back(), k1(control1), k2(control2), e(end);
        for (int i = 1; i <= KChordsPerCurve; i++)
            {
            const double t = double(i) / KChordsPerCurve, u = 1 - t;
            m_points.push_back(s * (u * u * u) + k1 * (3 * u * u * t) + k2 * (3 * u * t * t) + e * (t * t * t));
            }
        }
    std::vector<Point2<double>> m_points;
    };

/** One Sutherland-Hodgman pass: keeps the points whose coordinate on the axis is on the kept side of bound. */
void ClipToHalfPlane(const std::vector<Point2<double>>& in, std::vector<Point2<double>>& out, bool xAxis, double bound, bool keepAbove)
    {
    out.clear();
    if (in.empty())
        return;
    Point2<double> a = in.back();
    double ca = xAxis ? a.x : a.y;
    bool aInside = keepAbove ? ca >= bound : ca <= bound;
    for (const Point2<double>& b: in)
        {
        const double cb = xAxis ? b.x : b.y;
        const bool bInside = keepAbove ? cb >= bound : cb <= bound;
        if (aInside != bInside)
            out.push_back(a + (b - a) * ((bound - ca) / (cb - ca)));
        if (bInside)
            out.push_back(b);
        a = b;
        ca = cb;
        aInside = bInside;
        }
    }

void BM_AppendClippedContour(benchmark::State& state)
    {
    const Contour ring = MakeRing();
    size_t outPoints = 0;
    for (auto _: state)
        {
        Outline outline;
        ring.AppendClippedContour(outline, KClip);
        outPoints = outline.Contours() ? outline.ContourAt(0).Points() : 0;
        benchmark::DoNotOptimize(outline);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
    state.counters["out_points"] = double(outPoints);
    }
HALVORINE_BENCHMARK(BM_AppendClippedContour)->Unit(benchmark::kMillisecond);

void BM_SutherlandHodgmanOnFlattenedRing(benchmark::State& state)
    {
    const Contour ring = MakeRing();
    ChordFlattener flat;
    Traverse(flat, ring.PointVector().data(), ring.Points(), true);
    std::vector<Point2<double>> a, b;
    for (auto _: state)
        {
        ClipToHalfPlane(flat.m_points, a, true, KClip.min.x, true);
        ClipToHalfPlane(a, b, true, KClip.max.x, false);
        ClipToHalfPlane(b, a, false, KClip.min.y, true);
        ClipToHalfPlane(a, b, false, KClip.max.y, false);
        // The same output step as the clipper: a new contour of rounded points.
        Outline outline;
        Contour& contour = outline.AppendContour();
        contour.SetClosed(true);
        contour.Reserve(unsigned(b.size()));
        for (const Point2<double>& p: b)
            contour.AppendPoint(OutlinePoint(Rounded(p)));
        benchmark::DoNotOptimize(outline);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
    state.counters["flat_points"] = double(flat.m_points.size());
    }
HALVORINE_BENCHMARK(BM_SutherlandHodgmanOnFlattenedRing)->Unit(benchmark::kMillisecond);

} // namespace
