// A framework drawing on its own thread while its data set loads maps on the loader's thread, and
// a navigator reporting from another thread while its framework goes. Run under ThreadSanitizer too.
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/block_cache.h"
#include "framework/framework_map_support.h"
#include "graphics/paint/bitmap.h"
#include "routing/route.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const char KLand[] = R"(<HalvorineStyleSheet background="#0000ff" border="#0000ff">
  <layer name="land"><shape fill="#00ff00"/></layer>
</HalvorineStyleSheet>)";

/** The square islands, 400 km a side, of the maps loaded in the background: where their centres are. */
Point2<double> IslandCentre(int aIndex)
    {
    return Point2<double>((-3000000.0 + aIndex * 800000) * KMetre, 2500000.0 * KMetre);
    }

std::string WriteIsland(const std::string& aFolder, int aIndex)
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    CMemoryMapDataBase map(param);
    const Point2<double> centre = IslandCentre(aIndex);
    const int32_t half = 200000 * KMetre;
    Contour island(true);
    for (const Point& p: { Point(-half, -half), Point(half, -half), Point(half, half), Point(-half, half) })
        island.AppendPoint(OutlinePoint(int32_t(centre.x) + p.x, int32_t(centre.y) + p.y));
    uint64_t id = 0;
    map.InsertMapObject(MapObjectType::KPolygon, String("land"), island, String(), FeatureInfo(), id, false);
    const std::string name = aFolder + "/island" + std::to_string(aIndex) + ".hvsql";
    map.Write(String(name.c_str()), FileType::KSqliteFile);
    return name;
    }

} // namespace

TEST(FrameworkThreads, DrawsWhileMapsLoadAndEveryChangeIsDrawn)
    {
    const std::string folder = TemporaryDirectory("framework_threads");
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(WriteTestMap(folder), KLand, 256, 256);
    ASSERT_NE(framework, nullptr);
    ASSERT_EQ(framework->SetViewCenter(0, 0, CoordType::KMap), KErrorNone);
    ASSERT_EQ(framework->SetScaleDenominator(framework->ScaleDenominator() * 4), KErrorNone);
    {
    // The route's report shows it through the framework, which takes the navigator's lock.
    const auto lock = framework->NavigatorLock();
    framework->MakeNavigator().SetRoute(RouteWithASegment());
    }
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);

    constexpr int KIslands = 8;
    std::vector<std::string> islands;
    for (int i = 0; i < KIslands; i++)
        islands.push_back(WriteIsland(folder, i));
    std::atomic<int> loaded = 0;
    std::atomic<int> failed = 0;
    // The first map's callback waits for the first drawing, so that drawing and loading overlap
    // however fast the loader is; a test that ends early lets it go as the promise goes.
    std::promise<void> firstDrawing;
    const std::shared_future<void> drawnOnce = firstDrawing.get_future().share();
    for (size_t i = 0; i < islands.size(); i++)
        ASSERT_EQ(framework->LoadMapAsync([&loaded, &failed, first = i == 0, drawnOnce](Result aResult, const String&, const std::string&)
            {
            if (first)
                drawnOnce.wait();
            if (aResult)
                failed++;
            loaded++;
            }, String(islands[i].c_str()), "", FilePolicy::KCached), 0u);

    // Draw, and come and go as an observer, while the loader adds the maps and reports them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int drawings = 0;
    for (bool first = true; loaded < KIslands && std::chrono::steady_clock::now() < deadline; first = false)
        {
        Result result = KErrorNone;
        bool redrawn = false;
        const BitmapView* drawn = framework->MapBitmap(result, &redrawn);
        if (first)
            firstDrawing.set_value();
        ASSERT_NE(drawn, nullptr) << result;
        drawings += redrawn;
        auto visitor = std::make_shared<CountingObserver>();
        framework->AddObserver(visitor);
        framework->RemoveObserver(visitor);
        }
    ASSERT_EQ(loaded, KIslands);
    EXPECT_EQ(failed, 0);
    EXPECT_GE(drawings, 1);
    EXPECT_EQ(observer->map, KIslands);

    // Whatever the drawing was doing when the last map came, the next one shows every island,
    // and the navigator has gone on this thread.
    Result result = KErrorNone;
    const BitmapView* bitmap = framework->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr) << result;
    for (int i = 0; i < KIslands; i++)
        {
        const Point2<double> pixel = framework->Map().MapCoordinatesToDisplayPixels(IslandCentre(i), nullptr);
        ASSERT_GE(pixel.x, 0);
        ASSERT_LT(pixel.x, 256);
        EXPECT_EQ(Read32BitPixel(bitmap->Data() + int(pixel.y) * bitmap->RowBytes() + 4 * int(pixel.x)), Color(0xFF00FF00)) << i;
        }
    EXPECT_EQ(framework->Navigator(), nullptr);
    bool redrawn = true;
    framework->MapBitmap(result, &redrawn);
    EXPECT_FALSE(redrawn);
    }

TEST(FrameworkThreads, ANavigatorStoringReRoutesFromAnotherThreadIsParkedWithItsFramework)
    {
    const std::string folder = TemporaryDirectory("framework_threads");
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(WriteTestMap(folder));
    ASSERT_NE(framework, nullptr);
    CNavigator* navigator = &framework->MakeNavigator();

    // The thread stands in for the route server's worker, which stores re-routes as it makes
    // them (routes are taken into use and shown on the framework's own thread); after the
    // framework has gone, the navigator lives on parked and takes what the worker stores.
    std::atomic<bool> stop = false;
    std::atomic<int> reports = 0;
    std::thread worker([&]
        {
        const std::shared_ptr<Route> routes[2] = { RouteWithASegment(), RouteWithASegment() };
        while (!stop)
            navigator->SetNewRoute(KErrorNone, routes[reports++ % 2], true);
        });
    while (reports < 100)
        std::this_thread::yield();
    framework.reset();
    const int atDestruction = reports;
    while (reports < atDestruction + 100)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_TRUE(navigator->Stopped());
    }
