// Navigation through the framework over OpenStreetMap's roads of Gothenburg: starting it, its
// parameters, the speed-dependent zoom, the queries with and without a navigator, and the
// navigator's reports kept and passed on.
#include "framework/framework.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"
#include "render/map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Hears the turns and states the framework passes on, in order. */
class TurnObserver: public MFrameworkObserver
    {
    public:
    void OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                double) override
        {
        log.push_back("turn " + std::to_string(aFirst.index) + (aSecond ? " second" : "") + (aContinuation ? " continuation" : "") + " " +
                      std::to_string(int(aDistance)));
        }
    void OnState(NavigationState aState) override { log.push_back("state " + std::to_string(int(aState))); }
    void OnRoute(std::shared_ptr<Route> aRoute) override { log.push_back(aRoute && !aRoute->Segments().empty() ? "route" : "no route"); }
    void OnViewChange() override { log.push_back("view"); }
    void OnNoticeChange() override { log.push_back("notice"); }

    std::vector<std::string> log;
    };

} // namespace

using FrameworkNavigation = GothenburgFrameworkTest;

TEST_F(FrameworkNavigation, ScalesForSpeeds)
    {
    struct Case { double speed; double scale; };
    // Whole thousands, halves rounded up, held within the first and last scale.
    const Case defaults[] = { { 0, 2000 }, { 20, 2000 }, { 25, 3000 }, { 50, 5000 }, { 80, 8000 }, { 90, 9000 }, { 200, 20000 },
                              { 1e7, 1000000 }, { -100, 2000 } };
    for (const Case& c: defaults)
        EXPECT_EQ(framework->ScaleForSpeed(c.speed), c.scale) << c.speed;

    struct ScaleCase { double s1, s2, s3, s4; Result result; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ScaleCase scales[] = { { 99, 200, 300, 400, KErrorInvalidParameter }, { 1000, 500, 600, 700, KErrorInvalidParameter },
                                 { 100, 200, 300, 1e9 + 1, KErrorInvalidParameter }, { nan, 200, 300, 400, KErrorInvalidParameter },
                                 { 100, 100, 100, 100, KErrorNone }, { 500, 1000, 7000, 1e9, KErrorNone } };
    for (const ScaleCase& c: scales)
        {
        const double before = framework->ScaleForSpeed(50);
        EXPECT_EQ(framework->SetFollowScale(c.s1, c.s2, c.s3, c.s4), c.result) << c.s1 << " " << c.s4;
        if (c.result)
            EXPECT_EQ(framework->ScaleForSpeed(50), before);
        }
    // 20 km/h gives the second scale, 80 km/h the third, and slower the first.
    EXPECT_EQ(framework->ScaleForSpeed(20), 1000);
    EXPECT_EQ(framework->ScaleForSpeed(80), 7000);
    EXPECT_EQ(framework->ScaleForSpeed(0), 500);
    }

TEST_F(FrameworkNavigation, ParametersAndQueriesBeforeANavigator)
    {
    // The vehicle's place in the view, within half the view either way.
    struct OffsetCase { double x, y; Point2<double> want; };
    const OffsetCase offsets[] = { { 0.5, -0.5, { 0.5, -0.5 } }, { 0.6, 0, { 0.5, -0.5 } }, { 0, std::nan(""), { 0.5, -0.5 } },
                                   { -0.25, 0.1, { -0.25, 0.1 } } };
    for (const OffsetCase& c: offsets)
        {
        framework->SetVehiclePosOffset(c.x, c.y);
        EXPECT_EQ(framework->VehiclePosOffset(), c.want) << c.x << " " << c.y;
        }

    // Queries make no navigator and answer with nothing.
    Point2<double> position(1, 2);
    EXPECT_EQ(framework->GetNavigationPosition(position, CoordType::KDegrees), KErrorNotNavigating);
    EXPECT_EQ(position, Point2<double>());
    NavigationData data;
    data.speed = 5;
    double heading = 3;
    EXPECT_EQ(framework->GetNavigationData(data, heading), KErrorNotNavigating);
    EXPECT_EQ(data.speed, 0);
    EXPECT_EQ(heading, 0);
    EXPECT_EQ(framework->VoiceInstruction(), String());
    EXPECT_EQ(framework->DistanceToDestination(), 0);
    EXPECT_EQ(framework->EstimatedTimeToDestination(), 0);
    EXPECT_EQ(framework->CurrentRouteSegment(), nullptr);
    EXPECT_EQ(framework->NextRouteSegment(), nullptr);
    EXPECT_EQ(framework->RouteStart(), Point());
    EXPECT_EQ(framework->RouteEnd(), Point());
    EXPECT_EQ(framework->SetFollowMode(Framework::KFollowPosition), KErrorNone);
    EXPECT_EQ(framework->FollowMode(), Framework::KFollowPosition);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));

    // Navigation is on at first; switching it off makes the state "no route".
    framework->State() = NavigationState::KOnRoute;
    EXPECT_TRUE(framework->EnableNavigation(false));
    EXPECT_EQ(framework->NavigationState(), NavigationState::KNoRoute);
    EXPECT_FALSE(framework->EnableNavigation(true));
    EXPECT_TRUE(framework->NavigationEnabled());

    // The parameters go as one block into the navigator, now and when it is made.
    framework->SetNavigationMinimumFixDistance(7);
    framework->SetNavigationDistanceOffRouteTolerance(33);
    CNavigator& navigator = framework->MakeNavigator();
    EXPECT_EQ(navigator.Param().minimumFixDistance, 7);
    EXPECT_EQ(navigator.Param().routeDistanceTolerance, 33);
    framework->SetNavigationTimeOffRouteTolerance(12);
    EXPECT_EQ(navigator.Param().routeTimeTolerance, 12);
    EXPECT_EQ(navigator.Param().minimumFixDistance, 7);
    HalvorineCore::NavigatorParam param;
    param.navigationEnabled = false;
    framework->SetNavigatorParam(param);
    EXPECT_FALSE(navigator.Param().navigationEnabled);
    EXPECT_EQ(framework->NavigatorParam().minimumFixDistance, 4);

    // A navigator without a position has no place to follow: the mode is kept all the same.
    EXPECT_EQ(framework->SetFollowMode(Framework::KFollowSpeed), KErrorNotFound);
    EXPECT_EQ(framework->FollowMode(), Framework::KFollowSpeed);
    EXPECT_EQ(framework->SetFollowMode(Framework::KFollowSpeed), KErrorNone);
    EXPECT_EQ(framework->GetNavigationPosition(position, CoordType::KDegrees), KErrorNotFound);
    }

TEST_F(FrameworkNavigation, TheNavigatorsReportsAreKeptAndPassedOn)
    {
    auto turns = std::make_shared<TurnObserver>();
    framework->AddObserver(turns);
    NavigatorTurn first;
    first.index = 3;
    first.distance = 120;
    NavigatorTurn second;
    second.index = 4;
    MNavigatorObserver& reports = framework->NavigatorObserver();
    reports.OnTurn(first, &second, &second, 500, 60);
    EXPECT_EQ(framework->FirstTurn().index, 3);
    EXPECT_EQ(framework->SecondTurn().index, 4);
    EXPECT_EQ(framework->ContinuationTurn().index, 4);
    // Null turns are kept as new turns.
    reports.OnTurn(second, nullptr, nullptr, 400, 50);
    EXPECT_EQ(framework->FirstTurn().index, 4);
    EXPECT_EQ(framework->SecondTurn().index, NavigatorTurn().index);
    EXPECT_EQ(framework->ContinuationTurn().distance, NavigatorTurn().distance);
    reports.OnState(NavigationState::KArrived);
    EXPECT_EQ(framework->NavigationState(), NavigationState::KArrived);
    EXPECT_EQ(turns->log, (std::vector<std::string> { "turn 3 second continuation 500", "turn 4 400", "state 7" }));

    // A route made on the worker is only noted, and shown by DisplayNewRoute on the framework's thread.
    turns->log.clear();
    reports.OnRouteAsync();
    EXPECT_TRUE(turns->log.empty());
    EXPECT_EQ(framework->DisplayNewRoute(), KErrorNone);
    framework->ClearTurns();
    EXPECT_EQ(framework->FirstTurn().index, -1);
    }

TEST_F(FrameworkNavigation, StartingNavigation)
    {
    auto turns = std::make_shared<TurnObserver>();
    framework->AddObserver(turns);
    framework->EnableNavigation(false);
    framework->NavigatorObserver().OnTurn(NavigatorTurn(), nullptr, nullptr, 1, 1);
    ASSERT_EQ(framework->StartNavigation(Gothenburg::KAvenyn.x, Gothenburg::KAvenyn.y, CoordType::KDegrees, Gothenburg::KJarntorget.x,
                                         Gothenburg::KJarntorget.y, CoordType::KDegrees), KErrorNone);
    EXPECT_TRUE(framework->NavigationEnabled());
    const std::shared_ptr<Route> route = framework->Route();
    ASSERT_NE(route, nullptr);
    EXPECT_GT(route->Distance(), 1000);
    // The route is made without a report (the first fix sets the state), and shown.
    EXPECT_EQ(turns->log, (std::vector<std::string> { "turn -1 1" }));
    EXPECT_EQ(framework->NavigationState(), NavigationState::KNoRoute);
    EXPECT_EQ(MemoryMapObjects(*framework, "route").size(), 2u);
    EXPECT_EQ(MemoryMapObjects(*framework, "route/start,route/end").size(), 2u);
    const Projection& projection = *framework->DataSet().MainDb()->Projection();
    EXPECT_EQ(framework->RouteStart(), Rounded(projection.Project(Gothenburg::KAvenyn)));
    EXPECT_EQ(framework->RouteEnd(), Rounded(projection.Project(Gothenburg::KJarntorget)));
    EXPECT_EQ(framework->DistanceToDestination(), route->Distance());

    // The same through a set of points; one the roads do not reach fails, the old route kept.
    ASSERT_EQ(framework->StartNavigation(InDegrees({ Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan })), KErrorNone);
    EXPECT_EQ(framework->RouteEnd(), Rounded(projection.Project(Gothenburg::KGyllenkrooksgatan)));
    const std::shared_ptr<Route> second = framework->Route();
    const Point2<double> farPoints[] = { Gothenburg::KAvenyn, { 11.5, 57.5 } };
    CoordSet far;
    far.x = &farPoints[0].x;
    far.y = &farPoints[0].y;
    far.count = 2;
    EXPECT_EQ(framework->StartNavigation(far, CoordType::KDegrees), KErrorNoRoadsNearEndOfRoute);
    EXPECT_EQ(framework->Route(), second);
    EXPECT_EQ(framework->FirstTurn().index, -1);
    }
