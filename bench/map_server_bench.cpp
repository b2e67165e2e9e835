// One object query, the roads of one layer within 500 m of a point of Gothenburg's road network
// (OpenStreetMap, ODbL, as the tests' map file holds it), put to a remote map through the
// map-server protocol beside the same query on the local map file. The remote map is served by
// the query handler of a framework over that file, behind a loopback HTTP server in this process,
// and reached through the HTTP layer with an embedded Java VM, as a host application has one. The
// local query runs first; the remote one reports remote_to_local_time, its time over the local
// one's. The remote query also pays for the HTTP layer's polling, which sleeps 100 ms between
// looks at the transfer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench_guard.h"
#include "core/result.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "online/online_map_database.h"
#include "online/tresk.h"
#include "support/http_server.h"
#include "support/java_vm.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

double TheLocalNanoseconds = 0;

/** Removes the file when it goes, after everything made after it. */
struct TFileRemover
    {
    TFileRemover() = default;
    TFileRemover(TFileRemover&& aOther) noexcept: name(std::move(aOther.name)) { aOther.name.clear(); }
    TFileRemover& operator=(TFileRemover&&) = delete;
    std::string name;
    ~TFileRemover()
        {
        if (!name.empty())
            unlink(name.c_str());
        }
    };

struct TServed
    {
    TFileRemover file;
    std::unique_ptr<Framework> framework;
    std::unique_ptr<LoopbackHttpServer> server;
    MultiLayerDataParam query;
    };

TServed& Served()
    {
    static TServed served = []
        {
        TServed made;
        made.file.name = "/tmp/map_server_bench_" + std::to_string(getpid()) + ".hvm";
        SaveMapFile(OsmRouteMapBytes(), made.file.name);
        Result result = KErrorNone;
        made.framework = Framework::New(result, String(made.file.name.c_str()), String(), String(), 256, 256, nullptr);
        if (!made.framework)
            throw result;
        Framework* framework = made.framework.get();
        made.server = std::make_unique<LoopbackHttpServer>([framework](const HttpExchange& aExchange)
            {
            return HttpAnswer { 200, { }, framework->HandleQuery(aExchange.query, aExchange.body) };
            }, std::chrono::seconds(3600));
        const Point2<double> centre = framework->MainDb()->DegreesToMapCoordinates(Gothenburg::KAvenyn);
        const int32_t side = 500 * 32;
        LayerDataParam& layer = made.query.emplace_back();
        layer.layer = String("road/residential");
        layer.clip = ClipRegion(Rect(CheckedRound(centre.x) - side, CheckedRound(centre.y) - side, CheckedRound(centre.x) + side,
                                     CheckedRound(centre.y) + side));
        layer.clipOperation = 1;
        layer.scale = 10000;
        return made;
        }();
    return served;
    }

size_t Query(CMapDataBase& aDataBase, const MultiLayerDataParam& aQuery)
    {
    size_t count = 0;
    aDataBase.LoadObjects([&count](std::unique_ptr<MapObject>) { count++; return true; }, aQuery, nullptr, nullptr);
    return count;
    }

double NanosecondsPer(std::chrono::steady_clock::duration aDuration, int64_t aIterations)
    {
    return std::chrono::duration<double, std::nano>(aDuration).count() / double(aIterations);
    }

void BM_MapServerLocalQuery(benchmark::State& aState)
    {
    TServed& served = Served();
    const auto start = std::chrono::steady_clock::now();
    size_t count = 0;
    for (auto _: aState)
        count = Query(*served.framework->MainDb(), served.query);
    TheLocalNanoseconds = NanosecondsPer(std::chrono::steady_clock::now() - start, aState.iterations());
    aState.counters["objects"] = double(count);
    }
HALVORINE_BENCHMARK(BM_MapServerLocalQuery)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_MapServerRemoteQuery(benchmark::State& aState)
    {
    TServed& served = Served();
    JavaVM* vm = TestJavaVm();
    if (!vm)
        {
        aState.SkipWithError("no Java VM");
        return;
        }
    Tresk::Init(vm);
    OnlineType1DataBase remote(String(served.server->Url("/gothenburg.hvm1").c_str()));
    const size_t want = Query(*served.framework->MainDb(), served.query);
    bool wrong = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _: aState)
        wrong |= Query(remote, served.query) != want;
    const double nanoseconds = NanosecondsPer(std::chrono::steady_clock::now() - start, aState.iterations());
    if (wrong)
        aState.SkipWithError("the remote query found a different number of objects");
    if (TheLocalNanoseconds > 0)
        aState.counters["remote_to_local_time"] = nanoseconds / TheLocalNanoseconds;
    }
HALVORINE_BENCHMARK(BM_MapServerRemoteQuery)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace
