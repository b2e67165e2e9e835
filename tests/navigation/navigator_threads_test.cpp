// The navigator's two threads: the caller's, and its route server's worker, which makes the
// asynchronous routes and re-routes and reports them.
#include "navigation/navigator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "navigation/navigator_drive_support.h"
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

/** Has the worker wait in a callback of the caller's, at the gate, before anything queued after it. */
void HoldWorker(CNavigator& aNavigator, const RouteParam& aParam, Gate& aGate, Delivery& aDelivery)
    {
    aNavigator.CreateRouteAsync(aParam, aDelivery.Callback(&aGate), false);
    aGate.AwaitWaiting(1);
    }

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

// A re-route overtaken by a newer one before its result came is never taken over: the route
// taken over is always the one the latest request asked for.
TEST(NavigatorThreads, AnOvertakenReRouteIsNotTakenOver)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    RecordingObserver observer;
    navigator->SetObserver(&observer);
    const std::shared_ptr<CMap> map = GothenburgView();
    const RoutePointInternal start = RoutePointAt(*map, Gothenburg::KAvenyn);
    const RoutePointInternal first = RoutePointAt(*map, Gothenburg::KJarntorget);
    const RoutePointInternal second = RoutePointAt(*map, Gothenburg::KGyllenkrooksgatan);
    // The worker waits while both re-routes are queued.
    Gate gate;
    Delivery blocker;
    RouteParam param;
    param.routePoints = { start, first };
    HoldWorker(*navigator, param, gate, blocker);
    navigator->StartDeferred({ start, first });
    navigator->StartDeferred({ start, second });
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { const auto log = observer.Log(); return std::count(log.begin(), log.end(), "async") >= 1; }));
    navigator->EndReRoutingIfReRouteDone();
    ASSERT_NE(navigator->Route(), nullptr);
    EXPECT_EQ(navigator->RouteRequest().routePoints.back().point, second.point);
    const Point end = navigator->Route()->RoutePoints().back();
    EXPECT_LT(std::hypot(double(end.x - second.point.x), double(end.y - second.point.y)), 32 * 100);
    const auto log = observer.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "async"), 1);
    }

// A parked navigator routes for no one: the re-route queued is cancelled, nothing is taken over,
// and its owner hears nothing more.
TEST(NavigatorThreads, StoppingCancelsTheQueuedReRoute)
    {
    std::unique_ptr<CNavigator> navigator = GothenburgNavigator();
    RecordingObserver observer;
    navigator->SetObserver(&observer);
    const std::shared_ptr<CMap> map = GothenburgView();
    RouteParam param;
    param.routePoints = { RoutePointAt(*map, Gothenburg::KAvenyn), RoutePointAt(*map, Gothenburg::KJarntorget) };
    Gate gate;
    Delivery blocker;
    Delivery after;
    HoldWorker(*navigator, param, gate, blocker);
    navigator->StartDeferred(param.routePoints);
    navigator->Stop();
    observer.Take();
    navigator->CreateRouteAsync(param, after.Callback(), false);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return after.Done(); }));
    navigator->EndReRoutingIfReRouteDone();
    EXPECT_EQ(navigator->State(), NavigationState::KReRouting);
    EXPECT_EQ(navigator->Route(), nullptr);
    EXPECT_TRUE(observer.Log().empty());
    }

// Fixes on the caller's thread while re-routes are made on the worker, taken over as they come,
// and the navigator destroyed with one still under way.
TEST(NavigatorThreads, FixesGoOnWhileTheWorkerReRoutes)
    {
    Drive drive;
    drive.Start({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    ASSERT_NE(drive.route, nullptr);
    int reRoutes = 0;
    double time = 100;
    for (int i = 0; i < 60; i++)
        {
        // Every tenth fix strays 60 m off the route, and with no time tolerance re-routes at once.
        NavigatorParam param;
        param.routeTimeTolerance = 0;
        drive.navigator->SetParam(param);
        const bool astray = i % 10 == 9;
        try
            {
            drive.Feed(drive.Fix(time += 1, 50 + i * 10, astray ? 60 : 0));
            }
        catch (Result)
            {
            // A re-route that failed; the next fix off the route starts another.
            }
        if (drive.navigator->State() == NavigationState::KReRouting && astray)
            reRoutes++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    EXPECT_GT(reRoutes, 0);
    // A re-route of the loop that failed may come back with this fix, as in the loop.
    try
        {
        drive.Feed(drive.Fix(time + 1, 200, 80));
        }
    catch (Result)
        {
        }
    drive.navigator.reset();
    }
