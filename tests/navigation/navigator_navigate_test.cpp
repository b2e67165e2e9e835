// Following position fixes along a route on Gothenburg's roads: the states, the turns and the
// voice instructions they give.
#include "navigation/navigator.h"

#include <gtest/gtest.h>

#include "navigation/navigator_drive_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::string Voice(const CNavigator& aNavigator)
    {
    return aNavigator.VoiceInstruction().CreateUtf8String();
    }

} // namespace

TEST(NavigatorNavigate, ReplayedFixesMoveTheState)
    {
    Drive drive;
    drive.Start({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    ASSERT_NE(drive.route, nullptr);
    CNavigator& navigator = *drive.navigator;
    drive.observer.Take();

    // The first fix on the route departs, the next follows it.
    EXPECT_TRUE(drive.Feed(drive.Fix(1000, 100)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 8" }));
    EXPECT_EQ(Voice(navigator).substr(0, 6), "Drive ");
    EXPECT_FALSE(drive.Feed(drive.Fix(1001, 103)));
    EXPECT_EQ(drive.observer.firstTurns.size(), 1u);
    EXPECT_EQ(Voice(navigator), "");
    EXPECT_TRUE(drive.Feed(drive.Fix(1004, 140)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 2" }));
    EXPECT_EQ(drive.observer.firstTurns.size(), 2u);
    EXPECT_NEAR(drive.observer.distanceLeft, drive.route->Distance() - 140, 2);

    // Heading the wrong way: told once to turn round, and no turns meanwhile.
    EXPECT_TRUE(drive.Feed(drive.Fix(1008, 180, 0, 150)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 6" }));
    EXPECT_EQ(Voice(navigator), "Turn around where possible.");
    EXPECT_TRUE(drive.Feed(drive.Fix(1010, 190, 0, -150)));
    EXPECT_TRUE(drive.observer.Take().empty());
    EXPECT_EQ(Voice(navigator), "");
    EXPECT_EQ(drive.observer.firstTurns.size(), 2u);
    EXPECT_TRUE(drive.Feed(drive.Fix(1012, 230)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 2" }));
    EXPECT_NE(Voice(navigator), "");

    // 25 m off the route is off it; re-routing waits for the time tolerance, 30 s after the
    // last fix on the route.
    EXPECT_TRUE(drive.Feed(drive.Fix(1030, 260, 25)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 3" }));
    EXPECT_EQ(Voice(navigator), "");
    EXPECT_TRUE(drive.Feed(drive.Fix(1042, 265, 27)));
    EXPECT_TRUE(drive.observer.Take().empty());
    EXPECT_TRUE(drive.Feed(drive.Fix(1043, 270, 29)));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 4" }));
    EXPECT_EQ(Voice(navigator), "Rerouting...");
    EXPECT_EQ(navigator.State(), NavigationState::KReRouting);
    }

TEST(NavigatorNavigate, ArrivalIsLessThan25MetresShortOfTheEnd)
    {
    Drive drive;
    drive.Start({ Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan });
    ASSERT_NE(drive.route, nullptr);
    const double length = drive.route->Distance();
    drive.observer.Take();
    struct Step { double left; std::vector<std::string> reports; const char* voice; };
    const Step steps[] =
        {
        { 38, { "state 8" }, nullptr },
        { 30, { "state 2" }, nullptr },
        { 20, { "state 7" }, "You have arrived." },
        { 10, { }, "" },
        };
    double time = 500;
    for (const Step& step: steps)
        {
        EXPECT_TRUE(drive.Feed(drive.Fix(time += 2, length - step.left)));
        EXPECT_EQ(drive.observer.Take(), step.reports) << step.left;
        if (step.voice)
            EXPECT_EQ(Voice(*drive.navigator), step.voice) << step.left;
        }
    EXPECT_NEAR(drive.observer.distanceLeft, 10, 2);
    }

TEST(NavigatorNavigate, AFirstFixOffTheRouteReRoutesAtOnceFromThePosition)
    {
    Drive drive;
    drive.Start({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    drive.observer.Take();
    const NavigationData fix = drive.Fix(2000, 300, 50);
    EXPECT_TRUE(drive.Feed(fix));
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "state 3", "state 4" }));
    // Fixes go on being stored while the new route is made, and tell of no turns.
    const size_t turns = drive.observer.firstTurns.size();
    for (double time = 2001; drive.observer.Log().empty() || drive.observer.Log().back() != "async"; time += 1)
        {
        drive.Feed(drive.Fix(time, 300, 50 + (time - 2000) * 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_LT(time, 2000 + 3000);
        }
    EXPECT_EQ(drive.observer.firstTurns.size(), turns);
    drive.observer.Take();
    const NavigationData last = drive.Fix(9000, 300, 50);
    EXPECT_TRUE(drive.Feed(last));
    // Taken over, and the fix lies at the start of the new route: departure.
    const std::string newRoute = "route " + std::to_string(drive.navigator->Route()->Segments().size());
    EXPECT_EQ(drive.observer.Take(), (std::vector<std::string> { "route 0", newRoute, "state 5", "state 8" }));
    // The new route starts where the position was when re-routing began, and ends where the old one did.
    const std::vector<RoutePointInternal>& points = drive.navigator->RouteRequest().routePoints;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].point, Rounded(drive.map->Db()->DegreesToMapCoordinates(fix.position)));
    EXPECT_EQ(points[1].point, RoutePointAt(*drive.map, Gothenburg::KJarntorget).point);
    }
