/*
 * Checks how TProfileInternal compiles a RouteProfile into 1024 rows of integer weights, one for
 * each road type and its variants, and how ArcCost and ArcTime price arcs with them. A weight is
 * 2048 divided by a speed in km/h, a bonus adds to that speed for bonusWeight, and bonusRatio
 * gives the bonus speed over the plain one in 256ths. Speed limits, tolls, shortest modes, one-way
 * flags, vehicle dimensions and per-arc dynamic limits then change the price.
 */
#include "routing/profile_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "routing/dynamic_routing_info.h"
#include "routing/road_type.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;

namespace {

TExtendedRoadType Road(unsigned aType, uint32_t aExtraBits = 0)
    {
    // Builds the road type from a feature word, with flags or a speed limit ORed in.
    return TExtendedRoadType(FeatureInfo::FromWord(FeatureInfo(FeatureType(aType)).Word() | aExtraBits));
    }

uint32_t SpeedLimit(uint32_t aKmh)
    {
    // Puts the km/h at bit 15 of the word, where Road ORs it in as the road's speed limit.
    return aKmh << 15;
    }

// A profile with one road type set to the speed and bonus; everything else as the car's.
RouteProfile WithRoad(RouteProfile aProfile, unsigned aType, double aSpeed, double aBonus)
    {
    aProfile.speed[aType] = aSpeed;
    aProfile.bonus[aType] = aBonus;
    return aProfile;
    }

const RouteProfile KCar { RouteProfileType::KCar };
const RouteProfile KWalk { RouteProfileType::KWalk };
constexpr uint32_t KOneWay = FeatureInfo::KOneWayFlag;
constexpr uint32_t KAgainst = FeatureInfo::KBackwardFlag;

} // namespace

TEST(TProfileInternal, CompilesRowsFromSpeedsAndBonuses)
    {
    // A default-built profile has id 0, all 1024 rows and a minimum weight of 1.
    const TProfileInternal none;
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.weights.size(), 1024u);
    EXPECT_EQ(none.minWeight, 1u);
    EXPECT_EQ(none.vehicle.accessFlags, 0x24000000u);

    const TProfileInternal car(KCar, nullptr, nullptr);
    EXPECT_NE(car.id, 0);
    EXPECT_EQ(car.weights[10].weight, 51u);          // 2048 / 40
    EXPECT_EQ(car.weights[10].bonusWeight, 102u);    // 2048 / 20
    EXPECT_EQ(car.weights[0].bonusWeight, 16u);      // 2048 / 130
    // A bonus speed of 20 over a plain speed of 40 is 128/256.
    EXPECT_EQ(car.weights[10].bonusRatio, 128);
    EXPECT_EQ(car.weights[9 + 64].speed, 46);        // up1 takes 4 km/h off unclassified roads
    EXPECT_EQ(car.weights[10 + 64].speed, 40);       // and nothing off residential ones
    EXPECT_EQ(car.weights[21].weight, KImpassable);  // steps
    // The turn and traffic-light costs are 4 and 10 times 569.
    EXPECT_EQ(car.turnCost, 4 * 569);
    EXPECT_EQ(car.trafficLightCost, 10 * 569);
    // minWeight follows the smallest row weight: 16 here from type 0, and 1 once a row reaches 1,
    // as in fast below.
    EXPECT_EQ(car.minWeight, 16u);

    struct Case { double speed; double bonus; uint32_t weight; uint32_t bonusWeight; int32_t bonusRatio; };
    // Speed 0 is impassable whatever the bonus. A bonus that brings the speed to 0 or below makes
    // the bonus weight impassable, and at 20 with -25 the plain weight too. 4096 km/h gives 1 and
    // 0.5 km/h gives 2048. 50 plus 50 gives 2048/50 = 41, 2048/100 = 20 and a ratio of 512.
    const Case cases[] =
        {
        { 0, 10, KImpassable, KImpassable, 0 }, { 30, -30, 2048, KImpassable, 0 }, { 4096, 0, 1, 1, 256 },
        { 0.5, 0, 2048, 2048, 256 }, { 20, -25, KImpassable, KImpassable, 0 }, { 50, 50, 41, 20, 512 }
        };
    for (const Case& c: cases)
        {
        const TProfileInternal compiled(WithRoad(KCar, 12, c.speed, c.bonus), nullptr, nullptr);
        const TProfileInternal::TWeight& row = compiled.weights[12];
        EXPECT_EQ(row.weight, c.weight) << c.speed << " " << c.bonus;
        EXPECT_EQ(row.bonusWeight, c.bonusWeight) << c.speed << " " << c.bonus;
        EXPECT_EQ(row.bonusRatio, c.bonusRatio) << c.speed << " " << c.bonus;
        }
    const TProfileInternal fast(WithRoad(KCar, 12, 4096, 0), nullptr, nullptr);
    EXPECT_EQ(fast.minWeight, 1u);
    }

TEST(TProfileInternal, TollsShortestModesAndIds)
    {
    RouteProfile tolls = KCar;
    // A toll penalty of 1 gives factor 0 and closes toll roads; 0.5 gives 128, half of 256; -3
    // gives 256, the most.
    tolls.tollPenalty = 1;
    const TProfileInternal noTolls(tolls, nullptr, nullptr);
    EXPECT_EQ(noTolls.tollFactor, 0u);
    // Row 512 + 4 is the toll variant of type 4, which Road(4, KTollFlag) prices.
    EXPECT_EQ(noTolls.weights[512 + 4].weight, KImpassable);
    EXPECT_EQ(noTolls.ArcCost(nullptr, Road(4, FeatureInfo::KTollFlag), 100, true, true), KImpassable);
    tolls.tollPenalty = 0.5;
    const TProfileInternal halfTolls(tolls, nullptr, nullptr);
    EXPECT_EQ(halfTolls.tollFactor, 128u);
    // The toll factor scales the speed, then speed and bonus together: 2048 / (0.5 x (40 + 10)).
    EXPECT_EQ(halfTolls.weights[512 + 4].bonusWeight, 82u);
    tolls.tollPenalty = -3;
    EXPECT_EQ(TProfileInternal(tolls, nullptr, nullptr).tollFactor, 256u);

    RouteProfile shortest = KCar;
    shortest.shortest = true;
    // In shortest mode 1 the cost is the distance alone, whatever the road type or speed limit, so
    // minWeight is 1.
    const TProfileInternal byDistance(shortest, nullptr, nullptr);
    EXPECT_EQ(byDistance.shortestMode, 1);
    EXPECT_EQ(byDistance.minWeight, 1u);
    EXPECT_EQ(byDistance.ArcCost(nullptr, Road(10), 123, false, true), 123u);
    EXPECT_EQ(byDistance.ArcCost(nullptr, Road(0, SpeedLimit(10)), 123, false, true), 123u);
    shortest.shortestByTime = true;
    // Mode 2, shortest by time, drops the bonus: the bonus weight equals the plain weight.
    const TProfileInternal byTime(shortest, nullptr, nullptr);
    EXPECT_EQ(byTime.shortestMode, 2);
    EXPECT_EQ(byTime.weights[10].bonusWeight, byTime.weights[10].weight);
    RouteProfile timeAlone = KCar;
    timeAlone.shortestByTime = true;
    // shortestByTime without shortest leaves the mode at 0.
    EXPECT_EQ(TProfileInternal(timeAlone, nullptr, nullptr).shortestMode, 0);

    const TProfileInternal first(KCar, nullptr, nullptr);
    const TProfileInternal second(KCar, nullptr, nullptr);
    // Each build takes a new id, a copy keeps its source's id, and ChangeId gives a new nonzero
    // one.
    EXPECT_NE(first.id, second.id);
    const TProfileInternal copy = first;
    EXPECT_EQ(copy.id, first.id);
    TProfileInternal changed = first;
    changed.ChangeId();
    EXPECT_NE(changed.id, first.id);
    EXPECT_NE(changed.id, 0);
    }

TEST(TProfileInternal, PricesArcsBySpeedLimitAndTimesThem)
    {
    const TProfileInternal car(KCar, nullptr, nullptr);
    // The cost is distance times the row's bonus weight: 100 × 102.
    EXPECT_EQ(car.ArcCost(nullptr, Road(10), 100, false, true), 100u * 102);
    // A limit below the row's speed raises the cost; with a bonus that doubles the speed the limit doubles too.
    EXPECT_EQ(car.ArcCost(nullptr, Road(10, SpeedLimit(10)), 100, false, true), 100u * 409);
    const TProfileInternal doubled(WithRoad(KCar, 12, 100, 100), nullptr, nullptr);
    // The limit scales by bonusRatio/256. On type 10 (ratio 128), 10 km/h becomes 5 and 2048/5
    // truncates to 409. On the doubled row, 130 becomes 260, above the row's 200 km/h, so 2048/200
    // = 10 stands. At 8192 km/h the 260 limit binds and gives 7.
    EXPECT_EQ(doubled.ArcCost(nullptr, Road(12, SpeedLimit(130)), 100, false, true), 100u * 10);
    const TProfileInternal fast(WithRoad(KCar, 12, 4096, 4096), nullptr, nullptr);
    EXPECT_EQ(fast.ArcCost(nullptr, Road(12, SpeedLimit(130)), 100, false, true), 100u * 7);
    EXPECT_EQ(car.ArcCost(nullptr, Road(21), 100, true, true), KImpassable);
    // A very long arc is held at KImpassable - 1, so a passable arc never prices as impassable.
    EXPECT_EQ(car.ArcCost(nullptr, Road(10), 0x0FFFFFFF, true, true), KImpassable - 1);

    const TProfileInternal fixed(WithRoad(KCar, 12, 36, 0), nullptr, nullptr);
    // 36 km/h is 10 m/s, so 100 m takes 10 s; an 18 km/h limit makes it 20 s, and impassable roads
    // take KImpassableTime.
    EXPECT_DOUBLE_EQ(fixed.ArcTime(nullptr, Road(12), 100, true), 10);
    EXPECT_DOUBLE_EQ(fixed.ArcTime(nullptr, Road(12, SpeedLimit(18)), 100, true), 20);
    EXPECT_DOUBLE_EQ(fixed.ArcTime(nullptr, Road(12), 0, true), 0);
    EXPECT_DOUBLE_EQ(fixed.ArcTime(nullptr, Road(21), 100, true), KImpassableTime);
    }

TEST(TProfileInternal, OneWayRoadsBindOnlyVehiclesThatObeyThem)
    {
    const TProfileInternal car(KCar, nullptr, nullptr);
    // KAgainst reverses which way a one-way road is open; the last argument is the direction of
    // travel.
    const TExtendedRoadType along = Road(10, KOneWay);
    const TExtendedRoadType against = Road(10, KOneWay | KAgainst);
    EXPECT_EQ(car.ArcCost(nullptr, along, 100, false, true), 100u * 102);
    EXPECT_EQ(car.ArcCost(nullptr, along, 100, true, false), KImpassable);
    EXPECT_EQ(car.ArcCost(nullptr, against, 100, true, true), KImpassable);
    EXPECT_EQ(car.ArcCost(nullptr, against, 100, false, false), KImpassable);
    EXPECT_EQ(car.ArcCost(nullptr, against, 100, true, false), 100u * 51);

    // Walkers go both ways along one-way streets, at their usual cost.
    const TProfileInternal walk(KWalk, nullptr, nullptr);
    const uint32_t walking = walk.weights[10].bonusWeight * 100;
    for (const TExtendedRoadType& type: { along, against })
        for (bool forward: { true, false })
            EXPECT_EQ(walk.ArcCost(nullptr, type, 100, false, forward), walking) << forward;

    // So do cars on a road type whose one-way restrictions the profile lifts.
    RouteProfile lifted = KCar;
    lifted.restrictionOverride[10] = 0x04000000;
    const TProfileInternal free(lifted, nullptr, nullptr);
    for (bool forward: { true, false })
        EXPECT_EQ(free.ArcCost(nullptr, along, 100, false, forward), 100u * 102) << forward;
    }

TEST(TProfileInternal, WeighsTheRoutersRoadTypes)
    {
    // Road types indexed by position; the profile gets one weight row for each, in the same order.
    auto types = std::make_shared<std::vector<TExtendedRoadType>>();
    types->push_back(Road(10));
    types->push_back(Road(10, KOneWay | KAgainst));
    types->push_back(Road(10, FeatureInfo::KMotorVehiclesRestrictedFlag));
    types->push_back(Road(10, SpeedLimit(10)));
    TExtendedRoadType low = Road(10, FeatureInfo::KOtherAccessRestrictedFlag);
    low.maxHeight = 3;
    types->push_back(low);
    types->push_back(Road(21));
    RouteProfile truck = KCar;
    const TProfileInternal car(truck, nullptr, types);
    ASSERT_EQ(car.roadTypeWeights.size(), types->size());
    EXPECT_EQ(car.roadTypeWeights[0].weight, 102u);
    // A motor-vehicle restriction keeps the normal weight but marks the row restricted, which
    // ArcRestrictedForIndex reports by index.
    EXPECT_FALSE(car.roadTypeWeights[0].restricted);
    EXPECT_EQ(car.roadTypeWeights[1].weight, KImpassable);
    EXPECT_EQ(car.roadTypeWeights[2].weight, 102u);
    EXPECT_TRUE(car.roadTypeWeights[2].restricted);
    // The 10 km/h limit gives 409 here, as in ArcCost.
    EXPECT_EQ(car.roadTypeWeights[3].weight, 409u);
    // A car without dimensions is no 'other' vehicle: the height limit is not its concern.
    EXPECT_EQ(car.roadTypeWeights[4].weight, 102u);
    EXPECT_EQ(car.roadTypeWeights[5].weight, KImpassable);
    EXPECT_TRUE(car.ArcRestrictedForIndex(nullptr, 2, true));
    EXPECT_FALSE(car.ArcRestrictedForIndex(nullptr, 0, true));

    // A height of 4 changes the vehicle's access flags, and the 3 m height limit then closes the
    // road.
    truck.vehicleType.height = 4;
    const TProfileInternal tall(truck, nullptr, types);
    EXPECT_EQ(tall.vehicle.accessFlags, 0xA4000000u);
    EXPECT_EQ(tall.roadTypeWeights[4].weight, KImpassable);
    truck.vehicleType.height = 2.5;
    truck.vehicleType.width = -1;
    const TProfileInternal small(truck, nullptr, types);
    // A negative width is stored as 0.
    EXPECT_EQ(small.vehicle.width, 0);
    // A truck that fits pays what any vehicle pays.
    EXPECT_EQ(small.roadTypeWeights[4].weight, 102u);
    }

TEST(TProfileInternal, AppliesDynamicLimitsArcByArc)
    {
    // An info with no limits in it is not kept: the profile holds null.
    auto info = std::make_shared<CDynamicRoutingInfo>(nullptr);
    const TProfileInternal empty(KCar, info, nullptr);
    EXPECT_EQ(empty.dynamicRoutingInfo, nullptr);

    int arcA = 0;
    int arcB = 0;
    // arcA gets a 10 km/h limit in the forward direction only; arcB gets a limit of 0 for motor
    // vehicles, which closes it to the car but not to the walker.
    info->AddSpeedLimit(1, { TArcAndDirection { &arcA, true } }, 10, 0);
    info->AddSpeedLimit(2, { TArcAndDirection { &arcB, true } }, 0, VehicleType::KMotorVehicle);
    TProfileInternal car(KCar, info, nullptr);
    ASSERT_EQ(car.dynamicRoutingInfo, info);
    EXPECT_EQ(car.ArcCost(&arcA, Road(10), 100, false, true), 100u * 409);
    EXPECT_EQ(car.ArcCost(&arcA, Road(10), 100, false, false), 100u * 102);
    EXPECT_EQ(car.ArcCost(nullptr, Road(10), 100, false, true), 100u * 102);
    EXPECT_EQ(car.ArcCost(&arcB, Road(10), 100, false, true), KImpassable);
    // 100 m at 10 km/h takes 36 s.
    EXPECT_DOUBLE_EQ(car.ArcTime(&arcA, Road(10), 100, true), 36);
    EXPECT_DOUBLE_EQ(car.ArcTime(&arcB, Road(10), 100, true), KImpassableTime);
    const TProfileInternal walk(KWalk, info, nullptr);
    EXPECT_NE(walk.ArcCost(&arcB, Road(10), 100, false, true), KImpassable);

    // Copying arcB's forward limit onto arcA backwards closes that direction; deleting it restores
    // the normal cost.
    car.CopySpeedLimits(TArcAndDirection { &arcB, true }, TArcAndDirection { &arcA, false });
    EXPECT_EQ(car.ArcCost(&arcA, Road(10), 100, false, false), KImpassable);
    car.DeleteSpeedLimits(TArcAndDirection { &arcA, false });
    EXPECT_EQ(car.ArcCost(&arcA, Road(10), 100, false, false), 100u * 102);

    const int32_t id = car.id;
    // Clearing the info changes the id; clearing it again, when it is already null, leaves the id
    // as it is.
    car.SetDynamicRoutingInfo(nullptr);
    EXPECT_NE(car.id, id);
    const int32_t cleared = car.id;
    car.SetDynamicRoutingInfo(nullptr);
    EXPECT_EQ(car.id, cleared);
    }
