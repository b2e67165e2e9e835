// Asynchronous routes through the framework: made on the navigator's worker, and harmless to a
// framework destroyed while they are being made.
#include "framework/framework.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "routing/route.h"
#include "routing/router_type.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const RouteProfile KCar(RouteProfileType::KCar);

RouteCoordSet InDegrees(const std::vector<Point2<double>>& aPoints)
    {
    return RouteCoordSet(aPoints, CoordType::KDegrees, LocationMatchParam());
    }

/** What an asynchronous route brought, and on which thread; a promise kept on delivery. */
class Delivery
    {
    public:
    std::function<void(Result, std::unique_ptr<Route>)> Callback()
        {
        return [this](Result aResult, std::unique_ptr<Route> aRoute)
            {
            result = aResult;
            distance = aRoute ? aRoute->Distance() : -1;
            thread = std::this_thread::get_id();
            delivered.set_value();
            };
        }
    /** Whether the route came within a minute. */
    bool Wait() { return delivered.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready; }

    Result result = 99;
    double distance = 0;
    std::thread::id thread;
    std::promise<void> delivered;
    };

} // namespace

TEST(FrameworkRouteThreads, AsynchronousRoutesComeOnTheNavigatorsWorker)
    {
    std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    // The routing data is read on the worker.
    ASSERT_EQ(framework->LoadNavigationData(), KErrorNone);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (framework->ActualRouterType() != RouterType::KAStar && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(framework->ActualRouterType(), RouterType::KAStar);

    const RouteCoordSet points = InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    Delivery plain;
    Delivery best;
    ASSERT_EQ(framework->CreateRouteAsync(plain.Callback(), KCar, points, false), KErrorNone);
    ASSERT_EQ(framework->CreateBestRouteAsync(best.Callback(), KCar, points, true, true, 0, false), KErrorNone);
    ASSERT_TRUE(plain.Wait());
    ASSERT_TRUE(best.Wait());
    EXPECT_EQ(plain.result, KErrorNone);
    EXPECT_GT(plain.distance, 1000);
    EXPECT_EQ(best.distance, plain.distance);
    EXPECT_NE(plain.thread, std::this_thread::get_id());
    EXPECT_EQ(best.thread, plain.thread);
    // Statistics are of synchronous routes alone.
    EXPECT_EQ(framework->RouteCreationData().calculationSeconds, 0);

    // A route that cannot be queued is reported at once, and its callback never called.
    bool called = false;
    const RouteCoordSet outside(std::vector<Point2<double>> { { 3e9, 0 }, { 0, 0 } }, CoordType::KMap, LocationMatchParam());
    EXPECT_EQ(framework->CreateRouteAsync([&](Result, std::unique_ptr<Route>) { called = true; }, KCar, outside, false),
              KErrorProjectionOverflow);
    // A failure to route comes to the callback.
    Delivery failed;
    const Point2<double> noRoadForCars { 11.9860, 57.7150 };
    ASSERT_EQ(framework->CreateRouteAsync(failed.Callback(), KCar, InDegrees({ Gothenburg::KAvenyn, noRoadForCars }), false), KErrorNone);
    ASSERT_TRUE(failed.Wait());
    EXPECT_EQ(failed.result, KErrorNoRoadsNearEndOfRoute);
    EXPECT_EQ(failed.distance, -1);
    EXPECT_FALSE(called);
    }

// The framework goes while its navigator's worker is making a route and has a re-route queued
// after it, whose report would reach the framework: the parked navigator reports to nobody (with
// ASan or TSan a report to the framework would be a use after free), and what was queued behind
// the route under way is cancelled, there being no one left to route for.
TEST(FrameworkRouteThreads, ARouteMadeWhileTheFrameworkGoesReachesNothingOfIt)
    {
    std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    const RouteCoordSet points = InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });

    std::promise<void> started;
    std::promise<void> finished;
    std::promise<void> destroyed;
    std::shared_future<void> frameworkGone = destroyed.get_future().share();
    std::atomic<uint32_t> firstResult = 99;
    ASSERT_EQ(framework->CreateRouteAsync([&](Result aResult, std::unique_ptr<Route>)
        {
        firstResult = uint32_t(aResult);
        started.set_value();
        frameworkGone.wait();
        finished.set_value();
        }, KCar, points, false), KErrorNone);
    ASSERT_EQ(framework->StartNavigationDeferred(points), KErrorNone);
    Delivery last;
    ASSERT_EQ(framework->CreateRouteAsync(last.Callback(), KCar, points, false), KErrorNone);

    ASSERT_EQ(started.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    const int routesHeard = observer->route;
    framework.reset();
    destroyed.set_value();
    // The request queued last was cancelled as the framework went, and so was the re-route.
    ASSERT_TRUE(last.Wait());
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(firstResult, uint32_t(KErrorNone));
    EXPECT_EQ(last.result, KErrorCancel);
    EXPECT_EQ(observer->destroyed, 1);
    EXPECT_EQ(observer->route, routesHeard);
    }
