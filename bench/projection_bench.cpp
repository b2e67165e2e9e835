// The built-in spherical Web Mercator next to the same projection computed by PROJ (the same
// text with one space more, which the engine hands to PROJ), degrees to map coordinates and back,
// over the same points. BM_WebMercatorBuiltInOverProj times both in each iteration and reports
// how many times the built-in projection's throughput is PROJ's (counter "ratio").

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/string.h"
#include "geometry/projection.h"

using namespace HalvorineCore;

namespace {

constexpr unsigned KPoints = 10000;

std::vector<Point2<double>> MakePoints()
    {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-85, 85);
    std::vector<Point2<double>> points(KPoints);
    for (Point2<double>& p: points)
        p = Point2<double>(lon(rng), lat(rng));
    return points;
    }

const Projection& BuiltIn()
    {
    static const Projection projection{ String(KWebMercatorProj4Text) };
    return projection;
    }

const Projection& ThroughProj()
    {
    static const Projection projection{ String(std::string(KWebMercatorProj4Text) + " ") };
    return projection;
    }

/** Each point projected (direction 0), unprojected (1) or both (2); returns a sum so that nothing
    is optimised away. The unprojected points are the projected ones, so both directions cover the
    same positions. */
double Run(const Projection& projection, const std::vector<Point2<double>>& points, const std::vector<Point2<double>>& mapPoints, int direction)
    {
    double sum = 0;
    if (direction == 0)
        for (const Point2<double>& p: points)
            {
            const Point2<double> m = projection.Project(p);
            sum += m.x + m.y;
            }
    else if (direction == 1)
        for (const Point2<double>& m: mapPoints)
            {
            const Point2<double> d = projection.Inverse(m);
            sum += d.x + d.y;
            }
    else
        for (const Point2<double>& p: points)
            {
            const Point2<double> d = projection.Inverse(projection.Project(p));
            sum += d.x + d.y;
            }
    return sum;
    }

std::vector<Point2<double>> MapPoints(const std::vector<Point2<double>>& points)
    {
    std::vector<Point2<double>> mapPoints;
    for (const Point2<double>& p: points)
        mapPoints.push_back(BuiltIn().Project(p));
    return mapPoints;
    }

const char* const KDirections[] = { "project", "inverse", "round trip" };

void BM_WebMercatorBuiltIn(benchmark::State& state)
    {
    const std::vector<Point2<double>> points = MakePoints();
    const std::vector<Point2<double>> mapPoints = MapPoints(points);
    for (auto _: state)
        benchmark::DoNotOptimize(Run(BuiltIn(), points, mapPoints, int(state.range(0))));
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
    state.SetLabel(KDirections[state.range(0)]);
    }
HALVORINE_BENCHMARK(BM_WebMercatorBuiltIn)->DenseRange(0, 2);

void BM_WebMercatorThroughProj(benchmark::State& state)
    {
    const std::vector<Point2<double>> points = MakePoints();
    const std::vector<Point2<double>> mapPoints = MapPoints(points);
    for (auto _: state)
        benchmark::DoNotOptimize(Run(ThroughProj(), points, mapPoints, int(state.range(0))));
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
    state.SetLabel(KDirections[state.range(0)]);
    }
HALVORINE_BENCHMARK(BM_WebMercatorThroughProj)->DenseRange(0, 2);

void BM_WebMercatorBuiltInOverProj(benchmark::State& state)
    {
    using Clock = std::chrono::steady_clock;
    const int direction = int(state.range(0));
    const std::vector<Point2<double>> points = MakePoints();
    const std::vector<Point2<double>> mapPoints = MapPoints(points);
    double builtInSeconds = 0;
    double projSeconds = 0;
    for (auto _: state)
        {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(Run(BuiltIn(), points, mapPoints, direction));
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(Run(ThroughProj(), points, mapPoints, direction));
        const Clock::time_point t2 = Clock::now();
        builtInSeconds += std::chrono::duration<double>(t1 - t0).count();
        projSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    const double total = double(state.iterations()) * KPoints;
    state.counters["builtin_points_per_s"] = total / builtInSeconds;
    state.counters["proj_points_per_s"] = total / projSeconds;
    state.counters["ratio"] = projSeconds / builtInSeconds;
    state.SetLabel(KDirections[direction]);
    }
HALVORINE_BENCHMARK(BM_WebMercatorBuiltInOverProj)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Making a projection and converting one position with it, from texts PROJ has not seen (each made
// distinct by trailing spaces, so that the cache of what PROJ builds cannot serve it) and from the
// same text again and again (the cache serves it). BM_ProjectionConstructionCachedOverUncached
// times both in each iteration and reports how many times faster the cached construction is
// (counter "ratio").

const char* const KConstructionTexts[] = { KBritishNationalGridProj4Text, "+proj=utm +zone=32 +ellps=WGS84 +no_defs" };

/** A text no projection of this process has used yet. */
String UnseenText(int text)
    {
    static int serial = 0;
    return String(std::string(KConstructionTexts[text]) + std::string(size_t(++serial), ' '));
    }

double ConstructAndProject(const String& text)
    {
    const Projection projection{ text };
    const Point2<double> m = projection.Project(Point2<double>(-1, 52));
    return m.x + m.y;
    }

void BM_ProjectionConstructionUncached(benchmark::State& state)
    {
    for (auto _: state)
        {
        state.PauseTiming();
        const String text = UnseenText(int(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConstructAndProject(text));
        }
    state.SetLabel(KConstructionTexts[state.range(0)]);
    }
HALVORINE_BENCHMARK(BM_ProjectionConstructionUncached)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ProjectionConstructionCached(benchmark::State& state)
    {
    const String text(KConstructionTexts[state.range(0)]);
    ConstructAndProject(text);
    for (auto _: state)
        benchmark::DoNotOptimize(ConstructAndProject(text));
    state.SetLabel(KConstructionTexts[state.range(0)]);
    }
HALVORINE_BENCHMARK(BM_ProjectionConstructionCached)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_ProjectionConstructionCachedOverUncached(benchmark::State& state)
    {
    using Clock = std::chrono::steady_clock;
    const String cached(KConstructionTexts[state.range(0)]);
    ConstructAndProject(cached);
    double uncachedSeconds = 0;
    double cachedSeconds = 0;
    for (auto _: state)
        {
        const String unseen = UnseenText(int(state.range(0)));
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(ConstructAndProject(unseen));
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(ConstructAndProject(cached));
        const Clock::time_point t2 = Clock::now();
        uncachedSeconds += std::chrono::duration<double>(t1 - t0).count();
        cachedSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    const double n = double(state.iterations());
    state.counters["uncached_us"] = uncachedSeconds / n * 1e6;
    state.counters["cached_us"] = cachedSeconds / n * 1e6;
    state.counters["ratio"] = uncachedSeconds / cachedSeconds;
    state.SetLabel(KConstructionTexts[state.range(0)]);
    }
HALVORINE_BENCHMARK(BM_ProjectionConstructionCachedOverUncached)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
