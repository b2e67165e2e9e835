// A drive on Gothenburg's roads: noisy fixes along a route, a wrong turn down a side street that
// forces a new route, and arrival, with the states and voice instructions it gives.
#include "navigation/navigator.h"

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "navigation/navigator_drive_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** What one fix brought: the states reported and the voice instruction, if any. */
std::string Events(TurnRecordingObserver& aObserver, const CNavigator& aNavigator)
    {
    std::string events;
    auto add = [&events](const std::string& aEvent) { events += (events.empty() ? "" : ", ") + aEvent; };
    for (const std::string& line: aObserver.Take())
        if (line.rfind("state", 0) == 0 || line.rfind("route", 0) == 0)
            add(line);
    const std::string voice = aNavigator.VoiceInstruction().CreateUtf8String();
    if (!voice.empty())
        add(voice);
    return events;
    }

} // namespace

TEST(NavigatorDrive, NoisyDriveWithAWrongTurnAndArrival)
    {
    Drive drive;
    drive.Start({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    ASSERT_NE(drive.route, nullptr);
    drive.observer.Take();
    // The wrong turn: straight on at the first turn of the route past 150 m, for the place 600 m ahead.
    double turnAt = 0;
    for (const auto& segment: drive.route->Segments())
        {
        if (turnAt > 150 && !segment->turn.isContinue)
            break;
        turnAt += segment->distance;
        }
    const double leaveAt = turnAt - 40;
    RouteParam detourParam = drive.navigator->RouteRequest();
    detourParam.routePoints = { RoutePointAt(*drive.map, drive.Along(leaveAt), drive.Direction(leaveAt)),
                                RoutePointAt(*drive.map, PointAtAzimuth(drive.Along(leaveAt), drive.Direction(leaveAt), 600)) };
    const std::shared_ptr<Route> detour = drive.navigator->CreateRoute(detourParam, nullptr);

    // GPS noise of up to 3 m either way on both axes, the same at every run.
    std::mt19937 random(20261215);
    auto noise = [&random] { return (double(random()) / 4294967296.0 - 0.5) * 6; };
    std::vector<std::string> events;
    int reRoutes = 0;
    double time = 10000;
    auto feed = [&](const Route& aRoute, double aDistance)
        {
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
        fix.time = time;
        const Point2<double> place = drive.map->Db()->MapCoordinatesToDegrees(aRoute.PointAtDistance(aDistance).nearestPoint);
        const double north = noise();
        fix.position = PointAtAzimuth(PointAtAzimuth(place, 0, north), 90, noise());
        drive.Feed(fix);
        const std::string e = Events(drive.observer, *drive.navigator);
        if (!e.empty())
            events.push_back(e);
        // The new route comes before the next fix, as it would at this pace on the road.
        if (drive.navigator->State() == NavigationState::KReRouting)
            ASSERT_TRUE(drive.observer.AwaitAsyncs(++reRoutes));
        time += 2;
        };
    // 12 m/s along the route, straight on where it turns, and on along the side street.
    for (double d = 0; d < leaveAt; d += 24)
        feed(*drive.route, d);
    for (double d = 0; d < detour->Distance() && drive.navigator->Route() == drive.route; d += 24)
        feed(*detour, d);
    // Back on course, along the route made from the side street, which the last fix has followed 24 m.
    const std::shared_ptr<Route> newRoute = drive.navigator->Route();
    ASSERT_NE(newRoute, drive.route);
    ASSERT_NE(newRoute, nullptr);
    for (double d = 48; d < newRoute->Distance() + 24; d += 24)
        feed(*newRoute, std::min(d, newRoute->Distance()));
    // Every fix that told something, in order.
    const std::vector<std::string> expected =
        {
        // Kungsportsavenyen is one-way here: the route sets off south-west along it.
        "state 8, Drive southwest.",
        "state 2, After 100 metres turn right on to Parkgatan.",
        "Turn right on to Parkgatan.",
        "After 100 metres turn left on to Södra Vägen.",
        "Turn left on to Södra Vägen.",
        "Turn left on to Nya Allén.",
        // Straight on instead, still within 20 m of the route: it is taken as past the turn.
        "Stay on Nya Allén for 900 metres.",
        "state 3",
        // 30 s off the route.
        "state 4, Rerouting...",
        // The new route, taken over at the next fix, starts where re-routing began.
        "route 0, route 38, state 5, state 8, Drive south on Västra Hamngatan.",
        "state 2, After 200 metres turn sharp left.",
        "Turn sharp left.",
        "After 500 metres go straight ahead on to Raoul Wallenbergs Gata.",
        "Go straight ahead on to Raoul Wallenbergs Gata.",
        "After 200 metres turn right on to Nya Allén.",
        "Turn right on to Nya Allén.",
        "Stay on Nya Allén for 500 metres.",
        "After 500 metres go straight ahead on to Norra Allégatan.",
        "Go straight ahead on to Norra Allégatan.",
        "After 400 metres turn slightly right on to Järnvågsgatan.",
        "Turn slightly right on to Järnvågsgatan.",
        "After 100 metres turn sharp left on to Masthamnsgatan.",
        "Turn sharp left on to Masthamnsgatan.",
        "Turn left on to Järnvågsgatan.",
        "Turn slightly right.",
        "After 100 metres go straight ahead on to Järntorget.",
        "Go straight ahead on to Järntorget.",
        "Turn right.",
        "state 7, You have arrived.",
        };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(drive.navigator->State(), NavigationState::KArrived);
    EXPECT_LT(drive.observer.distanceLeft, 25);
    // The turn reported with the last fix is the end of the route.
    EXPECT_EQ(drive.observer.firstTurns.back().turnType, 0);
    EXPECT_EQ(drive.observer.firstTurns.back().index, int32_t(newRoute->Segments().size()) - 1);
    }
