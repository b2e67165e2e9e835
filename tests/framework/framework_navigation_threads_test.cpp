// Navigation through the framework with its threads at work: fixes fed on one thread, re-routes
// made on the navigator's worker, a copy of the framework drawn on a third, and the framework
// destroyed while a re-route is still being made.
#include "framework/framework.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Counts the reports it hears, on whatever thread. */
class ReportCounter: public MFrameworkObserver
    {
    public:
    void OnRoute(std::shared_ptr<Route>) override { reports++; }
    void OnState(NavigationState aState) override
        {
        reports++;
        if (aState == NavigationState::KReRouting)
            reRoutes++;
        }
    void OnTurn(const NavigatorTurn&, const NavigatorTurn*, const NavigatorTurn*, double, double) override { reports++; }

    std::atomic<int> reports = 0;
    std::atomic<int> reRoutes = 0;
    };

} // namespace

// Without the navigator stopped as the framework goes, the re-route under way would report to the
// freed framework when it is done (a use after free under ASan, a race under TSan).
TEST(FrameworkNavigationThreads, FixesReRoutesAndDrawingUntilTheFrameworkGoesWithAReRoutePending)
    {
    std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    auto counter = std::make_shared<ReportCounter>();
    framework->AddObserver(counter);
    // Off the route re-routes at once: the first fix off it asks for a new route.
    framework->SetNavigationTimeOffRouteTolerance(0);
    ASSERT_EQ(framework->StartNavigation(InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
    const std::shared_ptr<Route> route = framework->Route();
    ASSERT_NE(route, nullptr);
    Result result = KErrorNone;
    std::unique_ptr<Framework> copy = framework->Copy(result, false, false);
    ASSERT_NE(copy, nullptr) << result;

    // The drawing thread draws the copy, brought up to date with the route objects as they change,
    // at least once whenever the fixes end.
    std::atomic<bool> stopDrawing = false;
    std::atomic<int> drawings = 0;
    std::thread drawer([&]
        {
        do
            {
            copy->SyncMapData(*framework);
            Result drawn = KErrorNone;
            if (copy->MapBitmap(drawn) && !drawn)
                drawings++;
            }
        while (!stopDrawing);
        });

    // A fix that asks for a re-route is followed by the next one only once the worker has made
    // it, so that the next fix takes it over: which fix takes over which re-route, and so whether
    // a failed one leaves the state off the route, does not depend on how fast the worker is.
    // Whatever the worker made is shown before each fix, as an application shows it when told,
    // which clears the framework's note of it: a note after the fix is of the re-route it asked for.
    std::atomic<bool> reRouteMade = true;
    const auto navigate = [&](const NavigationData& aFix, bool aWaitForReRoute)
        {
        framework->DisplayNewRoute();
        // A re-route that failed is thrown out of the fix that takes it over; navigation goes on.
        framework->Navigate(aFix);
        if (!aWaitForReRoute || framework->NavigationState() != NavigationState::KReRouting)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!framework->NewRouteWaiting())
            {
            if (std::chrono::steady_clock::now() > deadline)
                {
                reRouteMade = false;
                return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };

    // The fixes: along the route, then wandering off it and back, so that re-routes are made and taken over.
    const CMapDataBase& main = *framework->DataSet().MainDb();
    std::thread fixes([&]
        {
        double time = 1000;
        for (int i = 0; i < 40 && reRouteMade; i++)
            {
            const double along = 50 + i * 20;
            const Point2<double> a = main.MapCoordinatesToDegrees(route->PointAtDistance(along - 3).nearestPoint);
            const Point2<double> b = main.MapCoordinatesToDegrees(route->PointAtDistance(along + 3).nearestPoint);
            const double course = AzimuthInDegrees(a.x, a.y, b.x, b.y);
            NavigationData fix;
            fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KCourseValid;
            fix.time = time += 2;
            // Every fourth pair of fixes 60 m to the right of the route.
            fix.position = (i / 2) % 4 == 3 ? PointAtAzimuth(a, course + 90, 60) : a;
            fix.course = course;
            navigate(fix, true);
            }
        // Off the route once more, until a fix leaves a re-route asked for and under way as the
        // framework goes: one that takes over a re-route that failed leaves the state off the
        // route, and the next one off it asks again.
        for (int k = 0; k < 3 && reRouteMade; k++)
            {
            NavigationData fix;
            fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
            fix.time = time += 2;
            fix.position = PointAtAzimuth(Gothenburg::KJarntorget, 0, 150 + 60 * k);
            navigate(fix, false);
            if (framework->NavigationState() == NavigationState::KReRouting)
                break;
            }
        });
    fixes.join();
    stopDrawing = true;
    drawer.join();
    ASSERT_TRUE(reRouteMade) << "a re-route asked for was not made within two minutes";
    EXPECT_GT(drawings, 0);
    EXPECT_GE(counter->reRoutes, 2);
    EXPECT_EQ(framework->NavigationState(), NavigationState::KReRouting);

    // The parked navigator's worker finishes the re-route after the framework has gone, and tells
    // nobody. A request queued on it behind the re-route is answered once the re-route has ended.
    CNavigator* const parked = framework->Navigator().get();
    framework.reset();
    const int heard = counter->reports;
    std::promise<void> answered;
    parked->CreateRouteAsync(RouteParam(), [&answered](Result, std::unique_ptr<Route>) { answered.set_value(); }, false);
    ASSERT_EQ(answered.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_EQ(counter->reports, heard);
    }
