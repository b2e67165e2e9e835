// Reverse geocoding over OpenStreetMap's road network of Gothenburg held in memory, beside a
// plain scan of every way for the nearest named road, in the same run, for the same positions.
// Ours loads the objects around each position from the map's index and assembles a whole
// address (building, road, areas, place, post code); the scan only measures the distance to
// every way. The counters give each one's answers per second and ours over the scan's time:
// below 1 ours is the faster.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "geometry/point.h"
#include "geometry/projection.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/address.h"
#include "search/reverse_geocode.h"
#include "support/osm_network.h"
#include "support/projections.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

double Now()
    {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) * 1e9 + double(time.tv_nsec);
    }

/** A named way's segments in map coordinates, for the scan. */
struct TNamedWay
    {
    const std::string* name;
    std::vector<Point2<double>> points;
    };

std::vector<TNamedWay> NamedWays()
    {
    const std::shared_ptr<Projection> projection = WebMercator();
    std::vector<TNamedWay> ways;
    for (const OsmWay& way: OsmNetworkWays())
        {
        if (way.name.empty() || way.tunnel)
            continue;
        for (const auto& ring: way.rings)
            {
            TNamedWay named { &way.name, {} };
            for (const Point2<double>& degrees: ring)
                named.points.push_back(projection->Project(degrees));
            ways.push_back(std::move(named));
            }
        }
    return ways;
    }

const std::string* NearestNamedWay(const std::vector<TNamedWay>& aWays, const Point2<double>& aPoint)
    {
    const std::string* nearest = nullptr;
    double best = 1e300;
    for (const TNamedWay& way: aWays)
        for (size_t i = 0; i + 1 < way.points.size(); i++)
            {
            const Point2<double>& a = way.points[i];
            const Point2<double>& b = way.points[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            const double t = length2 > 0 ? std::clamp(((aPoint.x - a.x) * dx + (aPoint.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
            const double ex = aPoint.x - (a.x + t * dx), ey = aPoint.y - (a.y + t * dy);
            const double distance2 = ex * ex + ey * ey;
            if (distance2 < best)
                {
                best = distance2;
                nearest = way.name;
                }
            }
    return nearest;
    }

/** Positions a little way off the middle point of every 50th way. */
std::vector<Point> Positions()
    {
    const std::shared_ptr<Projection> projection = WebMercator();
    std::vector<Point> positions;
    const std::vector<OsmWay>& ways = OsmNetworkWays();
    for (size_t i = 0; i < ways.size(); i += 50)
        {
        const auto& ring = ways[i].rings.front();
        const Point2<double> p = projection->Project(ring[ring.size() / 2]);
        positions.emplace_back(SaturatedRound(p.x) + int32_t(i % 41) * 32 - 640, SaturatedRound(p.y) - int32_t(i % 37) * 32 + 576);
        }
    return positions;
    }

void BM_ReverseGeocode(benchmark::State& state)
    {
    const std::unique_ptr<CMemoryMapDataBase> map = OsmNetworkMemoryMap();
    const std::vector<CMapDataBase*> dataBases { map.get() };
    const std::vector<TNamedWay> ways = NamedWays();
    const std::vector<Point> positions = Positions();
    const TGeocodeParam param;
    double ours = 0, scan = 0;
    size_t agreed = 0;
    for (auto _: state)
        {
        std::vector<std::string> streets;
        double start = Now();
        for (const Point& position: positions)
            streets.push_back(ReverseGeocode(dataBases, position, true, param).street.CreateUtf8String());
        ours += Now() - start;

        start = Now();
        for (size_t i = 0; i < positions.size(); i++)
            {
            const std::string* name = NearestNamedWay(ways, Point2<double>(positions[i].x, positions[i].y));
            agreed += name && *name == streets[i];
            }
        scan += Now() - start;
        }
    const double answers = double(state.iterations()) * double(positions.size());
    state.counters["ours_per_s"] = answers / ours * 1e9;
    state.counters["scan_per_s"] = answers / scan * 1e9;
    state.counters["ours_to_scan_time"] = ours / scan;
    // The share of positions whose street is the scan's nearest named way: not all, since an
    // unnamed road or a footpath may be nearer, and ours names the reference of major roads.
    state.counters["same_street"] = double(agreed) / answers;
    }
HALVORINE_BENCHMARK(BM_ReverseGeocode)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
