// Flattening a long contour of quadratic and cubic curves with the adaptive flattening traverser,
// next to a plain loop that evaluates the same curves at a fixed number of steps.
//
// The contour is a wandering line of 100,000 points in 64ths of a pixel whose segments are, in
// turn, quadratic curves, cubic curves and straight lines, some 20 pixels long, flattened to a
// quarter of a pixel. The counters report the lines each produces.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "geometry/path.h"
#include "geometry/traverse.h"

using namespace HalvorineCore;

namespace {

constexpr unsigned KContourPoints = 100000;
constexpr double KQuarterPixel = 16;       // in 64ths
constexpr int KReferenceSteps = 8;

/** On-curve, quadratic control, on-curve, cubic control, cubic control, on-curve, on-curve, ... */
const std::vector<OutlinePoint>& WanderingContour()
    {
    static const std::vector<OutlinePoint> points = []
        {
        std::vector<OutlinePoint> p;
        p.reserve(KContourPoints);
        std::mt19937 random(42);
        std::uniform_int_distribution<int32_t> step(-1280, 1280);
        const PointType pattern[] = { PointType::KOnCurve, PointType::KQuadraticControl, PointType::KOnCurve,
                                      PointType::KCubicControl, PointType::KCubicControl, PointType::KOnCurve };
        int32_t x = 0;
        int32_t y = 0;
        while (p.size() < KContourPoints - 1)
            {
            x += step(random);
            y += step(random);
            p.emplace_back(x, y, pattern[p.size() % 6]);
            }
        p.emplace_back(x + 640, y, PointType::KOnCurve);
        return p;
        }();
    return points;
    }

class CountingTraverser: public TFlattenTraverser
    {
    public:
    CountingTraverser(): TFlattenTraverser(KQuarterPixel * KQuarterPixel) { }
    void FlatMoveTo(const Point2<double>& p) override { m_sum += p.x; }
    void FlatLineTo(const Point2<double>& p) override { m_sum += p.x + p.y; m_lines++; }

    double m_sum = 0;
    int64_t m_lines = 0;
    };

void BM_FlattenTraverser(benchmark::State& state)
    {
    const std::vector<OutlinePoint>& points = WanderingContour();
    int64_t lines = 0;
    for (auto _ : state)
        {
        CountingTraverser traverser;
        Traverse(traverser, points.data(), unsigned(points.size()), false);
        benchmark::DoNotOptimize(traverser.m_sum);
        lines = traverser.m_lines;
        }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(int64_t(state.iterations()) * KContourPoints);
    }
HALVORINE_BENCHMARK(BM_FlattenTraverser)->Unit(benchmark::kMillisecond);

/** The same walk by hand, each curve evaluated by de Casteljau at KReferenceSteps equal steps. */
void BM_FixedStepReference(benchmark::State& state)
    {
    const std::vector<OutlinePoint>& points = WanderingContour();
    int64_t lines = 0;
    for (auto _ : state)
        {
        double sum = 0;
        int64_t count = 0;
        Point2<double> current(points[0].x, points[0].y);
        size_t i = 1;
        while (i < points.size())
            {
            const OutlinePoint& p = points[i];
            if (p.type == PointType::KOnCurve)
                {
                current = Point2<double>(p.x, p.y);
                sum += current.x + current.y;
                count++;
                i++;
                continue;
                }
            const int order = p.type == PointType::KQuadraticControl ? 2 : 3;
            Point2<double> curve[4] = { current };
            for (int k = 1; k <= order; k++)
                curve[k] = Point2<double>(points[i + k - 1].x, points[i + k - 1].y);
            for (int s = 1; s <= KReferenceSteps; s++)
                {
                const double t = double(s) / KReferenceSteps;
                Point2<double> row[4] = { curve[0], curve[1], curve[2], curve[3] };
                for (int level = 1; level <= order; level++)
                    for (int k = 0; k <= order - level; k++)
                        row[k] = row[k] + (row[k + 1] - row[k]) * t;
                sum += row[0].x + row[0].y;
                count++;
                }
            current = curve[order];
            i += order;
            }
        benchmark::DoNotOptimize(sum);
        lines = count;
        }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(int64_t(state.iterations()) * KContourPoints);
    }
HALVORINE_BENCHMARK(BM_FixedStepReference)->Unit(benchmark::kMillisecond);

} // namespace
