// Navigation through the framework with its threads at work: fixes fed on one thread, re-routes
// made on the navigator's worker, a copy of the framework drawn on a third, and the framework
// destroyed while a re-route is still being made.
#include "framework/framework.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"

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
    // Off the route re-routes at the second fix off it.
    framework->SetNavigationTimeOffRouteTolerance(0);
    ASSERT_EQ(framework->StartNavigation(InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
    const std::shared_ptr<Route> route = framework->Route();
    ASSERT_NE(route, nullptr);
    Result result = KErrorNone;
    std::unique_ptr<Framework> copy = framework->Copy(result, false, false);
    ASSERT_NE(copy, nullptr) << result;

    // The drawing thread draws the copy, brought up to date with the route objects as they change.
    std::atomic<bool> stopDrawing = false;
    std::atomic<int> drawings = 0;
    std::thread drawer([&]
        {
        while (!stopDrawing)
            {
            copy->SyncMapData(*framework);
            Result drawn = KErrorNone;
            if (copy->MapBitmap(drawn) && !drawn)
                drawings++;
            }
        });

    // The fixes: along the route, then wandering off it and back, so that re-routes are made and taken over.
    const CMapDataBase& main = *framework->DataSet().MainDb();
    std::thread fixes([&]
        {
        double time = 1000;
        for (int i = 0; i < 40; i++)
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
            // A re-route that failed is thrown out of the fix that takes it over; navigation goes on.
            framework->Navigate(fix);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The re-route asked for at the second fix off the route is given the time it takes
            // on a loaded machine, so that the fixes back on the route take it over.
            if ((i / 2) % 4 == 3 && i % 2 == 1)
                for (int wait = 0; wait < 3000 && !framework->NewRouteWaiting(); wait++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        // Off the route once more: a re-route is under way as the framework goes. One fix, which
        // asks for it at once: a second could take over a re-route that had already ended.
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
        fix.time = time += 2;
        fix.position = PointAtAzimuth(Gothenburg::KJarntorget, 0, 150);
        framework->Navigate(fix);
        });
    fixes.join();
    stopDrawing = true;
    drawer.join();
    EXPECT_GT(drawings, 0);
    EXPECT_GE(counter->reRoutes, 2);
    EXPECT_EQ(framework->NavigationState(), NavigationState::KReRouting);

    framework.reset();
    const int heard = counter->reports;
    // The parked navigator's worker finishes the re-route meanwhile, and tells nobody.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(counter->reports, heard);
    }
