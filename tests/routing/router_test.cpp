/*
 * Tests the routing base class through a test router. They check which calls the base class leaves
 * empty or reports as unimplemented, how turn costs depend on knowing the driving side, how speed
 * limits reach the compiled profile, and how the default range search builds and reuses a range
 * router. Each test reads state the router exposes directly: its profile, the compiled profile's
 * id and the range router's areas. A change of compiled profile shows as a change of its id.
 */
#include "routing/router.h"

#include <gtest/gtest.h>

#include "routing/dynamic_routing_info.h"
#include "routing/route_param.h"
#include "routing/test_router.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using HalvorineTest::ResultOf;
using HalvorineTest::TestRouter;

TEST(CRouter, HasDefaultsForWhatARouterNeedNotDo)
    {
    TestRouter router;
    EXPECT_EQ(router.BuiltInProfileCount(), 0u);
    EXPECT_EQ(router.BuiltInProfileIndex(), 0u);
    EXPECT_EQ(router.BuiltInProfile(0), nullptr);
    // The qualified CRouter:: calls reach the base implementations directly, past any override in
    // TestRouter.
    EXPECT_TRUE(router.CRouter::NearestArcs(RoutePointInternal()).empty());
    EXPECT_EQ(router.RoadTypeArray(), nullptr);
    EXPECT_TRUE(router.CRouter::Extent().IsEmpty());
    EXPECT_FALSE(router.CRouter::ArcIntersects(nullptr, CPolygonSpeedLimit(1, Outline(Rect(0, 0, 1, 1)), 5, 0)));
    EXPECT_EQ(router.profile.name, "car");
    EXPECT_NE(router.ProfileInternal().id, 0);
    // By default, choosing a built-in profile and the matrix and mutual-access queries are all
    // reported as unimplemented.
    EXPECT_EQ(ResultOf([&] { router.SetBuiltInProfile(1); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { router.TimeAndDistanceMatrix({ }, { }, LocationMatchParam(), nullptr); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { router.MutuallyAccessible({ }, nullptr); }), KErrorUnimplemented);
    // With traffic info switched off the speed-limit calls report unimplemented; the speed-limit
    // test below keeps the default and its calls succeed.
    router.handlesTrafficInfo = false;
    EXPECT_EQ(ResultOf([&] { router.AddSpeedLimit(1, Outline(Rect(0, 0, 1, 1)), 5, 0); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { router.DeleteSpeedLimit(1); }), KErrorUnimplemented);
    }

TEST(CRouter, WithoutTheDrivingSideCrossingTrafficCostsAnOrdinaryTurn)
    {
    // Built without knowing the driving side, so a cross-traffic turn takes the same time as any
    // other turn.
    TestRouter unknown(nullptr, false);
    EXPECT_EQ(unknown.profile.crossTrafficTurnTime, unknown.profile.turnTime);
    EXPECT_EQ(unknown.ProfileInternal().crossTrafficTurnCost, 4 * 569);
    TestRouter known;
    EXPECT_EQ(known.profile.crossTrafficTurnTime, 12);
    }

TEST(CRouter, SpeedLimitsReachTheCompiledProfileWhileEnabled)
    {
    TestRouter router;
    router.arcs.resize(1);
    const TArcAndDirection key { &router.arcs[0], true };
    // Every nearest-arc lookup now yields arc 0 forward, the arc the limits below are attached to.
    router.nearestArcs = { key };
    // 255 is what the speed query gives while no limit applies.
    EXPECT_EQ(router.GetTrafficInfoSpeed(RoutePointInternal(), 0), 255);

    const int32_t before = router.ProfileInternal().id;
    // Enabling alone, with no limits yet, leaves the compiled profile unchanged.
    EXPECT_TRUE(router.EnableDynamicRoutingInfo(true));
    EXPECT_EQ(router.ProfileInternal().id, before);

    // Vehicle type 0 makes this limit apply to every vehicle, as the pedestrian query below still
    // sees 20.
    router.AddSpeedLimit(1, std::vector<TArcAndDirection> { key }, 20, 0);
    EXPECT_NE(router.ProfileInternal().id, before);
    EXPECT_EQ(router.ProfileInternal().dynamicRoutingInfo, router.dynamicRoutingInfo);
    EXPECT_EQ(router.GetTrafficInfoSpeed(RoutePointInternal(), VehicleType::KMotorVehicle), 20);
    // A later limit of 0 for motor vehicles overrides limit 1 for them only: motor vehicles get 0,
    // pedestrians keep 20.
    router.AddSpeedLimit(2, std::vector<TArcAndDirection> { key }, 0, VehicleType::KMotorVehicle);
    EXPECT_EQ(router.GetTrafficInfoSpeed(RoutePointInternal(), VehicleType::KMotorVehicle), 0);
    EXPECT_EQ(router.GetTrafficInfoSpeed(RoutePointInternal(), VehicleType::KPedestrian), 20);

    const int32_t enabled = router.ProfileInternal().id;
    // Disabling recompiles the profile without the info, and the speed query falls back to 255.
    EXPECT_TRUE(router.EnableDynamicRoutingInfo(false));
    EXPECT_EQ(router.ProfileInternal().dynamicRoutingInfo, nullptr);
    EXPECT_NE(router.ProfileInternal().id, enabled);
    EXPECT_EQ(router.GetTrafficInfoSpeed(RoutePointInternal(), 0), 255);
    // Re-enabling here returns false, yet the info is attached again while limits remain.
    EXPECT_FALSE(router.EnableDynamicRoutingInfo(true));
    EXPECT_EQ(router.ProfileInternal().dynamicRoutingInfo, router.dynamicRoutingInfo);

    // Once both limits are gone, the compiled profile drops the info even though it is still
    // enabled.
    router.DeleteSpeedLimit(1);
    router.DeleteSpeedLimit(2);
    EXPECT_EQ(router.ProfileInternal().dynamicRoutingInfo, nullptr);
    }

TEST(CRouter, TheDefaultRangeSearchesWithTheRoutersProfile)
    {
    TestRouter router;
    router.profile = RouteProfile(RouteProfileType::KWalk);
    router.SetProfileInternal();
    // 36 seconds at the profile's top speed, 2048 / 16 km/h: 1280 m, 40960 map units.
    const uint32_t limit = 36 * 569;
    const Point centre(100000, 200000);
    router.Range(centre, limit);
    ASSERT_NE(router.rangeRouter, nullptr);
    EXPECT_EQ(router.rangeRouter->profile, RouteProfile(RouteProfileType::KWalk));
    EXPECT_EQ(router.rangeRouter->ProfileInternal().vehicle.accessFlags, 0x08000000u);
    ASSERT_EQ(router.rangeRouterAreas.size(), 1u);
    // The area is a square of half-side 61440 around the centre, one and a half times the
    // 40960-unit reach.
    EXPECT_EQ(router.rangeRouterAreas[0], Rect(100000 - 61440, 200000 - 61440, 100000 + 61440, 200000 + 61440));
    const auto& ranges = static_cast<TestRouter&>(*router.rangeRouter).ranges;
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, centre);
    EXPECT_EQ(ranges[0].second, limit);

    // The range router is kept while it covers the search, and takes up a new profile.
    router.profile = RouteProfile(RouteProfileType::KCycle);
    router.SetProfileInternal();
    // 10000 units east stays inside the first area, so no area is added, but the range router
    // takes up the cycle profile.
    router.Range(Point(110000, 200000), limit);
    EXPECT_EQ(router.rangeRouterAreas.size(), 1u);
    EXPECT_EQ(router.rangeRouter->profile.name, "cycle");
    // 400000 units east lies outside the first area, so a second area is recorded.
    router.Range(Point(500000, 200000), limit);
    EXPECT_EQ(router.rangeRouterAreas.size(), 2u);
    EXPECT_EQ(router.rangeRouter->profile.name, "cycle");

    // A shortest-route profile's limit is a distance.
    TestRouter shortest;
    shortest.profile.shortest = true;
    shortest.SetProfileInternal();
    // Here 1000 is a distance; the area's half-side, 48000, is 48 times it.
    shortest.Range(Point(0, 0), 1000);
    ASSERT_EQ(shortest.rangeRouterAreas.size(), 1u);
    EXPECT_EQ(shortest.rangeRouterAreas[0], Rect(-48000, -48000, 48000, 48000));
    }
