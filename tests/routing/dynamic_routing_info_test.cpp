/*
 * Tests CDynamicRoutingInfo, which holds speed limits and closures under ids, each laid over
 * either a polygon or a directed arc, and lowers a FeatureInfo's limit when one applies. The
 * helpers build a type 10 road with its own limit and square outlines. The OneArc fixture gives
 * one straight arc whose forward direction is the key passed to Apply. A true result from Apply is
 * read as the arc being closed, which SpeedAfter turns into speed 0.
 */
#include "routing/dynamic_routing_info.h"

#include <gtest/gtest.h>

#include "routing/test_router.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using HalvorineTest::TestRouter;

namespace {

// Vehicle-type masks passed to Apply as they are; KWalker falls outside KMotorVehicle, and
// KOtherOnly falls outside limits that name no vehicles.
constexpr uint32_t KCar = 0x24000000;
constexpr uint32_t KWalker = 0x08000000;
constexpr uint32_t KOtherOnly = 0x80000000;

// A type 10 road whose own limit is aKmh, so a test can see whether a dynamic limit lowers it.
FeatureInfo Limited(unsigned aKmh)
    {
    return LoweredSpeedLimit(FeatureInfo(FeatureType(10)), aKmh);
    }

// Square(500, -100, 200) spans x 500 to 700 and y -100 to 100, so it crosses the arc's middle.
Outline Square(int32_t aLeft, int32_t aTop, int32_t aSide)
    {
    return Outline(Rect(aLeft, aTop, aLeft + aSide, aTop + aSide));
    }

// A router with one arc from (0, 0) to (1000, 0), and the key of that arc.
class OneArc: public ::testing::Test
    {
    protected:
    OneArc()
        {
        router.arcs.resize(1);
        router.arcs[0].AppendPoint(OutlinePoint(0, 0));
        router.arcs[0].AppendPoint(OutlinePoint(1000, 0));
        // true picks the direction from (0, 0) to (1000, 0); the same arc with false is a separate
        // key.
        key = TArcAndDirection { &router.arcs[0], true };
        }

    // Returns 0 when Apply reports the arc closed to aVehicle, otherwise the limit left in aInfo,
    // which Apply may have lowered.
    unsigned SpeedAfter(FeatureInfo aInfo, uint32_t aVehicle = KCar)
        {
        return info.Apply(key, aVehicle, aInfo) ? 0 : aInfo.SpeedLimit();
        }

    TestRouter router;
    // Declared after router, so it is built with a pointer to a router that is already
    // constructed.
    CDynamicRoutingInfo info { &router };
    TArcAndDirection key;
    };

} // namespace

TEST(CDynamicRoutingInfo, ClampsSpeedsAndDefaultsVehicleTypes)
    {
    struct Case { double given; uint32_t stored; };
    // Speeds round to the nearest whole number and clamp to 0 to 255: 29.5 becomes 30, 29.4
    // becomes 29 and 0.4 becomes 0.
    for (const Case& c: { Case { 300, 255 }, { -5, 0 }, { 29.5, 30 }, { 29.4, 29 }, { 0.4, 0 } })
        EXPECT_EQ(LimitSpeed(c.given), c.stored) << c.given;
    // No vehicle type, or only bits below 0x4000000, defaults to 0x78000000; otherwise the low
    // bits are dropped, so 0x20000FFF keeps only 0x20000000.
    EXPECT_EQ(LimitVehicleTypes(0), 0x78000000u);
    EXPECT_EQ(LimitVehicleTypes(0x3FFFFFF), 0x78000000u);
    EXPECT_EQ(LimitVehicleTypes(0x20000FFF), 0x20000000u);
    // Type 500 comes back unchanged, so lowering applies only to some feature types.
    EXPECT_EQ(LoweredSpeedLimit(FeatureInfo(FeatureType(500)), 30), FeatureInfo(FeatureType(500)));
    }

TEST_F(OneArc, PolygonLimitsLowerTheLimitsOfArcsTheyMeet)
    {
    info.AddSpeedLimit(1, Square(500, -100, 200), 30, 0);
    // A 30 limit lowers 50 to 30, leaves a lower 20 alone, and sets 30 on a road with no limit of
    // its own.
    EXPECT_EQ(SpeedAfter(Limited(50)), 30u);
    EXPECT_EQ(SpeedAfter(Limited(20)), 20u);
    EXPECT_EQ(SpeedAfter(FeatureInfo(FeatureType(10))), 30u);
    info.AddSpeedLimit(2, Square(500, -100, 200), 40, 0);
    info.AddSpeedLimit(3, Square(500, -100, 200), 20, 0);
    // With several limits over the arc the lowest wins: 20 out of 30, 40 and 20.
    EXPECT_EQ(SpeedAfter(Limited(50)), 20u);
    // Limits apply to the vehicles they name; with none named, to all but 'other' vehicles.
    EXPECT_EQ(SpeedAfter(Limited(50), KOtherOnly), 50u);
    info.DeleteSpeedLimit(3);
    info.DeleteSpeedLimit(1);
    // Only id 2's limit of 40 is left.
    EXPECT_EQ(SpeedAfter(Limited(50)), 40u);
    // A polygon away from the arc changes nothing, a closure over it closes it.
    info.AddSpeedLimit(4, Square(5000, 5000, 100), 0, 0);
    EXPECT_EQ(SpeedAfter(Limited(50)), 40u);
    info.AddSpeedLimit(5, Square(0, -10, 20), 0, VehicleType::KMotorVehicle);
    // Speed 0 is a closure, and naming KMotorVehicle closes the arc to cars while walkers keep 40.
    EXPECT_EQ(SpeedAfter(Limited(50)), 0u);
    EXPECT_EQ(SpeedAfter(Limited(50), KWalker), 40u);
    }

TEST_F(OneArc, KeepsPolygonLimitsInOrderOfTheSpeedGiven)
    {
    info.AddSpeedLimit(1, Square(0, 0, 10), 30, 0);
    info.AddSpeedLimit(2, Square(0, 0, 10), 30, 0);
    info.AddSpeedLimit(3, Square(0, 0, 10), 30.4, 0);
    info.AddSpeedLimit(4, Square(0, 0, 10), 10, 0);
    std::vector<uint64_t> ids;
    for (const auto& limit: info.PolygonLimits())
        ids.push_back(limit->id);
    // Sorted by the speed as given, not as stored: 30.4 is stored as 30 yet sorts after both 30s.
    // Of the two equal 30s, the later one added, id 2, comes first.
    EXPECT_EQ(ids, (std::vector<uint64_t> { 4, 2, 1, 3 }));
    EXPECT_TRUE(info.PolygonLimits().front()->polygon.ContourAt(0).Closed());
    }

TEST_F(OneArc, ArcLimitsFollowTheirKeys)
    {
    const TArcAndDirection back { key.arc, false };
    // Id 7 holds two arc limits, one for each direction: 50 forwards and a closure backwards.
    info.AddSpeedLimit(7, { key }, 50, 0);
    info.AddSpeedLimit(7, { back }, 0, 0);
    info.AddSpeedLimit(8, { key }, 30, 0);
    // Id 7's 50 and id 8's 30 on the same key combine to the lower one.
    EXPECT_EQ(SpeedAfter(Limited(80)), 30u);
    FeatureInfo backward = Limited(80);
    EXPECT_TRUE(info.Apply(back, KCar, backward));
    // Deleting an id that names a polygon limit leaves arc limits of the same id.
    info.AddSpeedLimit(7, Square(5000, 5000, 10), 5, 0);
    // This removes only the polygon limit of id 7, so all three arc limits stay; the second delete
    // removes both of id 7's.
    info.DeleteSpeedLimit(7);
    EXPECT_EQ(info.ArcLimits().size(), 3u);
    info.DeleteSpeedLimit(7);
    EXPECT_EQ(info.ArcLimits().size(), 1u);
    // Copies id 8's limit from key onto back; deleting by key then removes only the forward copy.
    info.CopySpeedLimits(key, back);
    EXPECT_EQ(info.ArcLimits().size(), 2u);
    info.DeleteSpeedLimits(key);
    EXPECT_EQ(info.ArcLimits().size(), 1u);

    // An empty key list gives 255, the top of the stored range; otherwise the lowest over the
    // keys, here 30 from the copy on back.
    EXPECT_EQ(info.GetTrafficInfoSpeed({ }, KCar), 255);
    EXPECT_EQ(info.GetTrafficInfoSpeed({ back, key }, KCar), 30);
    info.AddSpeedLimit(9, { key }, 0, 0);
    EXPECT_EQ(info.GetTrafficInfoSpeed({ back, key }, KCar), 0);
    info.Clear();
    EXPECT_TRUE(info.Empty());
    }
