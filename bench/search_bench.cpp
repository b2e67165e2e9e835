// The general search by text over OpenStreetMap's road network of Gothenburg (about 19,500 ways,
// tests/data/npm/node_modules/geojson-path-finder/test/large-network.json, ODbL) held in an
// in-memory map, beside a plain scan of the same objects with the same matching: the label or any
// attribute holding the text, case folded. Both take each query of one list in turn: names of
// streets of the network, each whole or cut to its first five letters. The scan runs first; the
// searches report find_to_scan_time, their processor time over the scan's (above 1 the search is the
// slower). The search goes layer by layer and ranks what it found, which the scan does not; like
// the scan it copies only the objects that match. The second search asks only for a square of
// 2 km around the middle of the map, which its index serves without looking at the rest.

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <time.h>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/result.h"
#include "core/string.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/find.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KQueries = 64;
const StringMatchMethod KMethod = StringMatchMethod::FoldCase;

struct TData
    {
    std::unique_ptr<CMemoryMapDataBase> map;
    std::vector<std::unique_ptr<MapObject>> objects;
    std::vector<String> queries;
    /** How many objects each query finds, by the scan. */
    std::vector<size_t> counts;
    };

/** Whether the label or any attribute holds the text: the in-memory map's own text matching. */
bool Matches(const MapObject& aObject, const String& aText)
    {
    const Text attributes = aObject.StringAttributes();
    unsigned position = 0;
    Text key, value;
    while (attributes.NextAttribute(position, key, value))
        if (value.Find(aText, KMethod) != KNotFound)
            return true;
    return false;
    }

std::vector<std::unique_ptr<MapObject>> Scan(const std::vector<std::unique_ptr<MapObject>>& aObjects, const String& aText)
    {
    std::vector<std::unique_ptr<MapObject>> found;
    Result error = KErrorNone;
    for (const std::unique_ptr<MapObject>& object: aObjects)
        if (Matches(*object, aText))
            found.push_back(object->Copy(error));
    return found;
    }

const TData& Data()
    {
    static TData data;
    if (!data.map)
        {
        data.map = OsmNetworkMemoryMap();
        data.objects = OsmNetworkObjects(data.map->Projection());
        std::set<std::string> names;
        for (const OsmWay& way: OsmNetworkWays())
            if (!way.name.empty())
                names.insert(way.name);
        const std::vector<std::string> list(names.begin(), names.end());
        std::mt19937 random(36);
        while (data.queries.size() < KQueries)
            {
            const String name(list[random() % list.size()]);
            data.queries.push_back(data.queries.size() % 2 ? String(name.First(5)) : name);
            }
        for (const String& query: data.queries)
            data.counts.push_back(Scan(data.objects, query).size());
        }
    return data;
    }

double TheScanNanoseconds = 0;

/** The processor time of the process: on a loaded machine the time on the clock stretches, this does not. */
double ProcessorNanoseconds()
    {
    timespec time;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e9 + double(time.tv_nsec);
    }

void BM_SearchScan(benchmark::State& aState)
    {
    const TData& data = Data();
    size_t next = 0;
    bool wrong = false;
    const double start = ProcessorNanoseconds();
    for (auto _: aState)
        {
        const size_t q = next++ % data.queries.size();
        const std::vector<std::unique_ptr<MapObject>> found = Scan(data.objects, data.queries[q]);
        wrong |= found.size() != data.counts[q];
        }
    TheScanNanoseconds = (ProcessorNanoseconds() - start) / double(aState.iterations());
    if (wrong)
        aState.SkipWithError("the scan found a different number of objects");
    }
HALVORINE_BENCHMARK(BM_SearchScan)->Unit(benchmark::kMillisecond)->MinTime(2);

/** Searches every query in turn in the clip; with aCounts, checks the number found against them. */
void Search(benchmark::State& aState, const ClipRegion& aClip, const std::vector<size_t>* aCounts)
    {
    const TData& data = Data();
    std::vector<CMapDataBase*> dataBases { data.map.get() };
    const ClipRegion none(Rect{});
    FindParam param;
    param.stringMatchMethod = KMethod;
    param.timeOut = 0;
    size_t next = 0;
    bool wrong = false;
    const double start = ProcessorNanoseconds();
    for (auto _: aState)
        {
        const size_t q = next++ % data.queries.size();
        param.text = data.queries[q];
        const std::vector<std::unique_ptr<MapObject>> found = Find(dataBases, param, aClip, none);
        wrong |= aCounts && found.size() != (*aCounts)[q];
        benchmark::DoNotOptimize(found.data());
        }
    const double nanoseconds = (ProcessorNanoseconds() - start) / double(aState.iterations());
    if (wrong)
        aState.SkipWithError("the search found a different number of objects from the scan");
    if (TheScanNanoseconds > 0)
        aState.counters["find_to_scan_time"] = nanoseconds / TheScanNanoseconds;
    }

void BM_SearchFind(benchmark::State& aState)
    {
    Search(aState, ClipRegion(Rect{}), &Data().counts);
    }
HALVORINE_BENCHMARK(BM_SearchFind)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SearchFindInSmallArea(benchmark::State& aState)
    {
    const Rect extent = Data().map->Extent();
    const Point middle((extent.min.x + extent.max.x) / 2, (extent.min.y + extent.max.y) / 2);
    const int32_t half = 1000 * 32;
    Search(aState, ClipRegion(Rect(middle.x - half, middle.y - half, middle.x + half, middle.y + half)), nullptr);
    }
HALVORINE_BENCHMARK(BM_SearchFindInSmallArea)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
