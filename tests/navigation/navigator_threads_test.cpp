// The navigator's two threads: the caller's, and its route server's worker, which makes the
// asynchronous routes and re-routes and reports them.
#include "navigation/navigator.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "navigation/navigator_test_support.h"
#include "routing/leg_router.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Waits up to a minute for the condition; whether it came. */
template<class F> bool WaitFor(F&& aCondition)
    {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!aCondition())
        {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    return true;
    }

/** What one asynchronous route brought, and on which thread. */
class Delivery
    {
    public:
    std::function<void(Result, std::unique_ptr<Route>)> Callback(Gate* aGate = nullptr)
        {
        return [this, aGate](Result aResult, std::unique_ptr<Route> aRoute)
            {
            if (aGate)
                aGate->Pass();
            std::lock_guard lock(mutex);
            result = aResult;
            distance = aRoute ? aRoute->Distance() : -1;
            thread = std::this_thread::get_id();
            done = true;
            };
        }
    bool Done() { std::lock_guard lock(mutex); return done; }

    std::mutex mutex;
    bool done = false;
    Result result = 99;
    double distance = 0;
    std::thread::id thread;
    };

} // namespace

TEST(NavigatorThreads, ADeferredStartRoutesOnTheWorkerAndIsTakenOverOnTheCallersThread)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    RecordingObserver observer;
    navigator->SetObserver(&observer);
    const std::shared_ptr<CMap> map = GothenburgView();
    const std::vector<RoutePointInternal> points = { RoutePointAt(*map, Gothenburg::KAvenyn), RoutePointAt(*map, Gothenburg::KJarntorget),
                                                     RoutePointAt(*map, Gothenburg::KGyllenkrooksgatan) };
    navigator->StartDeferred(points);
    ASSERT_TRUE(WaitFor([&] { return observer.Log().size() >= 3; }));
    EXPECT_EQ(observer.Log(), (std::vector<std::string> { "route 0", "state 4", "async" }));
    const std::vector<std::thread::id> threads = observer.Threads();
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], std::this_thread::get_id());
    EXPECT_NE(threads[2], std::this_thread::get_id());
    EXPECT_EQ(navigator->VoiceInstruction(), String("Rerouting..."));
    EXPECT_EQ(navigator->Route(), nullptr);
    observer.Take();

    // Taken over: an empty route, then the new one with its request, the three points unchanged.
    navigator->EndReRoutingIfReRouteDone();
    const std::shared_ptr<Route> route = navigator->Route();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(observer.Take(), (std::vector<std::string> { "route 0", "route " + std::to_string(route->Segments().size()), "state 5" }));
    EXPECT_EQ(route->Segments().back()->section, 1);
    ASSERT_EQ(navigator->RouteRequest().routePoints.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(navigator->RouteRequest().routePoints[i].point, points[i].point);
    navigator->EndReRoutingIfReRouteDone();
    EXPECT_TRUE(observer.Take().empty());

    // A re-route that fails is thrown when taken over, and leaves the state off the route.
    const Point2<double> noRoadForCars { 11.9860, 57.7150 };
    navigator->StartDeferred({ points[0], RoutePointAt(*map, noRoadForCars) });
    ASSERT_TRUE(WaitFor([&] { return observer.Log().size() >= 3; }));
    EXPECT_EQ(ResultOf([&] { navigator->EndReRoutingIfReRouteDone(); }), KErrorNoRoadsNearEndOfRoute);
    EXPECT_EQ(navigator->State(), NavigationState::KOffRoute);
    }

// Asynchronous routes come on the worker, in order; an overriding request drops the requests of
// the caller queued before it, never a re-route.
TEST(NavigatorThreads, AsynchronousRoutesComeInOrderAndOverridingSparesReRoutes)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    RecordingObserver observer;
    navigator->SetObserver(&observer);
    const std::shared_ptr<CMap> map = GothenburgView();
    RouteParam param;
    param.routePoints = { RoutePointAt(*map, Gothenburg::KAvenyn), RoutePointAt(*map, Gothenburg::KJarntorget) };
    Gate gate;
    Delivery first;
    Delivery dropped;
    Delivery last;
    navigator->CreateRouteAsync(param, first.Callback(&gate), false);
    gate.AwaitWaiting(1);
    navigator->CreateRouteAsync(param, dropped.Callback(), false);
    navigator->StartDeferred(param.routePoints);
    navigator->CreateRouteAsync(param, last.Callback(), true);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return last.Done(); }));
    EXPECT_TRUE(first.Done());
    EXPECT_FALSE(dropped.Done());
    EXPECT_EQ(first.result, KErrorNone);
    EXPECT_EQ(last.result, KErrorNone);
    EXPECT_GT(first.distance, 1000);
    EXPECT_EQ(last.distance, first.distance);
    EXPECT_NE(first.thread, std::this_thread::get_id());
    EXPECT_EQ(last.thread, first.thread);
    // The re-route ran between them.
    EXPECT_EQ(observer.Log().back(), "async");
    EXPECT_EQ(observer.Threads().back(), first.thread);
    navigator->EndReRoutingIfReRouteDone();
    ASSERT_NE(navigator->Route(), nullptr);
    EXPECT_EQ(navigator->Route()->Distance(), first.distance);
    }
