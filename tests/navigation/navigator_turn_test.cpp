/*
 * Checks how a NavigatorTurn is built from the segment before a turn and the segment after it. The
 * turn's own fields and the to road come from the current segment. The from road and the default
 * distance and time come from the previous segment. A distance or time given as a non-negative
 * value takes the place of that default.
 */
#include "navigation/navigator_turn.h"

#include <gtest/gtest.h>

#include "geometry/path.h"

using namespace HalvorineCore;

namespace {

// Builds a segment with an empty path and the destination "To Town", so only its type, names,
// distance, time and turn differ between calls.
RouteSegment Segment(FeatureType aType, const char* aName, const char* aRef, double aDistance, double aTime, Turn aTurn = Turn())
    {
    OnCurveContour path;
    return RouteSegment(FeatureInfo(aType), String(aName), String(aRef), String("To Town"), aDistance, aTime, 0, path, 0, aTurn,
                        String("online text"));
    }

} // namespace

TEST(NavigatorTurn, FromRouteSegments)
    {
    Turn turn;
    turn.turnType = 3;
    turn.isContinue = false;
    turn.roundaboutState = 3;
    turn.exitNumber = 2;
    turn.inDirection = 10;
    turn.outDirection = 100;
    turn.turnOffMajorRoad = true;
    turn.junctionName = String("Cross");
    turn.junctionRef = String("J5");
    const RouteSegment previous = Segment(0, "Old Road", "M1", 1200, 60);
    const RouteSegment current = Segment(10, "New Street", "B2", 300, 40, turn);

    // Passing -1 for both distance and time asks for the defaults, which come from the previous
    // segment.
    const NavigatorTurn t(4, &previous, current, -1, -1);
    EXPECT_EQ(t.index, 4);
    // The result is 1200 and 60 from the previous segment, not 300 and 40 from the current one.
    EXPECT_EQ((std::vector<double> { t.distance, t.time }), (std::vector<double> { 1200, 60 }));
    EXPECT_EQ(t.turnType, 3);
    EXPECT_FALSE(t.isContinue);
    EXPECT_EQ((std::vector<int32_t> { t.roundaboutState, t.exitNumber }), (std::vector<int32_t> { 3, 2 }));
    EXPECT_EQ((std::vector<double> { t.inDirection, t.outDirection }), (std::vector<double> { 10, 100 }));
    EXPECT_TRUE(t.turnOffMajorRoad);
    EXPECT_EQ(t.junctionName, String("Cross"));
    EXPECT_EQ(t.junctionRef, String("J5"));
    EXPECT_EQ(t.fromName, String("Old Road"));
    EXPECT_EQ(t.fromRef, String("M1"));
    EXPECT_EQ(t.fromRouteInfo, FeatureInfo(FeatureType(0)));
    EXPECT_EQ(t.toName, String("New Street"));
    EXPECT_EQ(t.toRef, String("B2"));
    EXPECT_EQ(t.destination, String("To Town"));
    EXPECT_EQ(t.toRouteInfo, FeatureInfo(FeatureType(10)));
    // No instructions are made here, so the list stays empty.
    EXPECT_EQ(t.instructions.Length(), 0u);

    // Given distance and time win; without a previous segment the from road is unknown.
    const NavigatorTurn first(0, nullptr, current, 25, 0);
    EXPECT_EQ((std::vector<double> { first.distance, first.time }), (std::vector<double> { 25, 0 }));
    EXPECT_EQ(first.fromName.Length() + first.fromRef.Length(), 0u);
    EXPECT_EQ(first.fromRouteInfo, FeatureInfo(KUnknownRouteType));
    // Each value is chosen on its own: the distance 5 is kept, but the negative time -0.5 falls
    // back to the previous segment's 60.
    const NavigatorTurn mixed(1, &previous, current, 5, -0.5);
    EXPECT_EQ((std::vector<double> { mixed.distance, mixed.time }), (std::vector<double> { 5, 60 }));
    }
