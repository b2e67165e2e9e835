#include "routing/route_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "routing/junction.h"
#include "routing/route.h"
#include "routing/road_map.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::RoadMap;

namespace {

constexpr FeatureType KPrimary = 4;
constexpr FeatureType KResidential = 10;
constexpr FeatureType KFootway = 19;

FeatureInfo Road(FeatureType aType, uint32_t aFlags = 0)
    {
    return FeatureInfo::FromWord(FeatureInfo(aType).Word() | aFlags);
    }

/**
What the router found at the junction where a stretch starts: the ways on, the least other road,
the other roads on the left and on the right, and whether one forks off close by. The roads in and
out are the drive's.
*/
Router::TJunctionInfo Junction(int aChoices, FeatureType aMinOther = KUnknownRouteType, int aLeft = 0, int aRight = 0, bool aNear = false)
    {
    Router::TJunctionInfo junction;
    junction.choices = aChoices;
    junction.minOtherRoadType = aMinOther;
    junction.leftAlternatives = aLeft;
    junction.rightAlternatives = aRight;
    junction.nearAlternative = aNear;
    return junction;
    }

/** Drives a route stretch by stretch through a road map, as a router hands its path to the builder. */
class Drive
    {
    public:
    explicit Drive(const RoadMap& aMap): m_map(aMap), m_route(RouteProfile(RouteProfileType::KCar), nullptr) { }

    /** Along the road through aLetters, entering it at a junction as described; 10 m/s. */
    Drive& Along(const char* aLetters, FeatureInfo aRoad, const char* aName = "", const char* aRef = "", Router::TJunctionInfo aJunction = Junction(1),
                 int aSection = 0)
        {
        Router::TJunctionInfo junction = aJunction;
        junction.inRouteInfo = m_lastRoad;
        junction.outRouteInfo = aRoad;
        const Contour path = m_map.Road(aLetters);
        const double metres = path.Length() / 32;
        RouteBuilder(m_route).AppendSegment(junction, String(), String(), path, String(aName), String(aRef), String(), aRoad, metres,
                                            metres / 10, aSection);
        m_lastRoad = aRoad;
        return *this;
        }

    Route& Result() { return m_route; }
    const RouteSegment& Segment(size_t aIndex) const { return *m_route.Segments().at(aIndex); }
    size_t Segments() const { return m_route.Segments().size(); }

    private:
    const RoadMap& m_map;
    Route m_route;
    FeatureInfo m_lastRoad;
    };

} // namespace

TEST(RouteBuilder, TheFirstStretchSetsOffWithoutATurn)
    {
    const RoadMap map(
        "B    \n"
        "|    \n"
        "A - C\n");
    struct Case { const char* road; double direction; };
    const Case cases[] = { { "AB", 0 }, { "AC", 90 }, { "BA", 180 }, { "CA", 270 } };
    for (const Case& c: cases)
        {
        Drive drive(map);
        Router::TJunctionInfo busy = Junction(3, 4, 1, 1, true);
        busy.turnOffMajorRoad = true;
        busy.time = 7;
        drive.Along(c.road, Road(KResidential), "Mill Lane", "", busy);
        ASSERT_EQ(drive.Segments(), 1u) << c.road;
        const Turn& turn = drive.Segment(0).turn;
        EXPECT_EQ(turn.turnType, 0) << c.road;
        EXPECT_FALSE(turn.isContinue) << c.road;
        EXPECT_EQ(turn.inDirection, c.direction) << c.road;
        EXPECT_EQ(turn.outDirection, c.direction) << c.road;
        EXPECT_EQ(turn.choices, 0) << c.road;
        EXPECT_EQ(turn.roundaboutState, 0) << c.road;
        EXPECT_FALSE(turn.nearAlternative || turn.turnOffMajorRoad) << c.road;
        // The turn time is the junction's, and counts in the segment's time.
        EXPECT_EQ(drive.Segment(0).turnTime, 7) << c.road;
        EXPECT_DOUBLE_EQ(drive.Segment(0).time, 7 + drive.Segment(0).distance / 10) << c.road;
        }
    }

TEST(RouteBuilder, AStretchOfOnePointAddsNothing)
    {
    const RoadMap map("A - B\n");
    Drive drive(map);
    drive.Along("A", Road(KResidential));
    EXPECT_EQ(drive.Segments(), 0u);
    EXPECT_EQ(drive.Result().Distance(), 0);
    EXPECT_EQ(drive.Result().Path().Points(), 0u);
    }

TEST(RouteBuilder, ARoadWithNoOtherWayOnIsOneSegment)
    {
    // A to C along Mill Lane; at B nothing else meets it.
    const RoadMap map("A - B - - C\n");
    Drive drive(map);
    Router::TJunctionInfo slow = Junction(1);
    slow.time = 3;
    drive.Along("AB", Road(KResidential), "Mill Lane").Along("BC", Road(KResidential), "Mill Lane", "", slow);
    ASSERT_EQ(drive.Segments(), 1u);
    EXPECT_DOUBLE_EQ(drive.Segment(0).distance, 100);
    EXPECT_DOUBLE_EQ(drive.Segment(0).time, 10 + 3);
    EXPECT_EQ(drive.Segment(0).path.Points(), 3u);
    EXPECT_EQ(drive.Result().Path().Points(), 3u);
    EXPECT_DOUBLE_EQ(drive.Result().Distance(), 100);
    EXPECT_DOUBLE_EQ(drive.Result().Time(), 13);
    }

TEST(RouteBuilder, TheTurnTypeComesFromTheAngleBetweenTheRoads)
    {
    // The route comes in from the west to J and leaves at the angle, positive to the right.
    struct Case { double angle; int type; };
    const Case cases[] =
        {
        { 0, 1 }, { 14, 1 }, { -14, 1 }, { 16, 2 }, { 44, 2 }, { 46, 3 }, { 119, 3 }, { 121, 4 }, { 179, 4 },
        { -16, 8 }, { -44, 8 }, { -46, 7 }, { -119, 7 }, { -121, 6 }, { -179, 6 }
        };
    for (const Case& c: cases)
        {
        Route route(RouteProfile(RouteProfileType::KCar), nullptr);
        RouteBuilder builder(route);
        Contour in;
        in.AppendPoint(OutlinePoint(-32000, 0));
        in.AppendPoint(OutlinePoint(0, 0));
        Contour out;
        out.AppendPoint(OutlinePoint(0, 0));
        // Heading east and turning right by the angle means heading south of east.
        const double radians = -c.angle * M_PI / 180;
        out.AppendPoint(OutlinePoint(int32_t(std::lround(32000 * std::cos(radians))), int32_t(std::lround(32000 * std::sin(radians)))));
        Router::TJunctionInfo junction;
        junction.choices = 4;
        builder.AppendSegment(junction, String(), String(), in, String("A"), String(), String(), Road(KResidential), 1000, 100, 0);
        builder.AppendSegment(junction, String(), String(), out, String("B"), String(), String(), Road(KResidential), 1000, 100, 0);
        ASSERT_EQ(route.Segments().size(), 2u) << c.angle;
        const Turn& turn = route.Segments()[1]->turn;
        EXPECT_EQ(turn.turnType, c.type) << c.angle;
        EXPECT_NEAR(turn.turnAngle, c.angle, 0.01) << c.angle;
        EXPECT_NEAR(turn.inDirection, 90, 1e-6) << c.angle;
        EXPECT_FALSE(turn.isContinue) << c.angle;
        }
    }

TEST(RouteBuilder, StraightOnAtAForkKeepsAwayFromTheOtherBranch)
    {
    //            C        the route goes A-J-B, straight on;
    //          /          the other branch leaves J close by
    //  A - - J - - - B    on the left (C) or on the right (D)
    //          \.
    //            D
    const RoadMap map(
        "          C  \n"
        "             \n"
        "A - - J - - B\n"
        "             \n"
        "          D  \n");
    struct Case { int left; int right; int type; };
    const Case cases[] = { { 1, 0, 2 }, { 0, 1, 8 } };
    for (const Case& c: cases)
        {
        Drive drive(map);
        drive.Along("AJ", Road(KResidential), "High Street")
            .Along("JB", Road(KResidential), "High Street", "", Junction(2, KResidential, c.left, c.right, true));
        ASSERT_EQ(drive.Segments(), 2u);
        EXPECT_EQ(drive.Segment(1).turn.turnType, c.type) << c.left;
        // A fork with a branch this close is told, even on the same road.
        EXPECT_TRUE(drive.Segment(1).turn.nearAlternative);
        }
    }

TEST(RouteBuilder, AContinuationNeedsTheSameRoadAndNoGreaterOneMeetingIt)
    {
    //          S
    //          |
    //  A - - - J - - - B
    const RoadMap map(
        "        S        \n"
        "        |        \n"
        "A - - - J - - - B\n");
    struct Case { const char* what; FeatureType side; FeatureInfo onward; const char* name; const char* ref; bool continues; };
    const Case cases[] =
        {
        { "a lesser side road", KResidential, Road(KPrimary), "High Street", "A1", true },
        { "a greater side road", 2, Road(KPrimary), "High Street", "A1", false },
        { "a new reference", KResidential, Road(KPrimary), "High Street", "A2", false },
        { "a toll road onward", KResidential, Road(KPrimary, FeatureInfo::KTollFlag), "High Street", "A1", false },
        { "a footway onward", KResidential, Road(KFootway), "High Street", "A1", false },
        };
    for (const Case& c: cases)
        {
        Drive drive(map);
        drive.Along("AJ", Road(KPrimary), "High Street", "A1")
            .Along("JB", c.onward, c.name, c.ref, Junction(2, c.side, 1));
        ASSERT_EQ(drive.Segments(), 2u) << c.what;
        EXPECT_EQ(drive.Segment(1).turn.isContinue, c.continues) << c.what;
        EXPECT_EQ(drive.Segment(1).turn.turnType, 1) << c.what;
        }
    }

TEST(RouteBuilder, AChangeOfReferenceOrLegStartsASegmentThatNeedsTelling)
    {
    const RoadMap map("A - B - - C\n");
    {
    Drive drive(map);
    drive.Along("AB", Road(KPrimary), "", "A1").Along("BC", Road(KPrimary), "", "A2");
    ASSERT_EQ(drive.Segments(), 2u);
    EXPECT_FALSE(drive.Segment(1).turn.isContinue);
    }
    {
    Drive drive(map);
    drive.Along("AB", Road(KPrimary), "", "A1", Junction(1), 0).Along("BC", Road(KPrimary), "", "A1", Junction(1), 1);
    ASSERT_EQ(drive.Segments(), 2u);
    EXPECT_FALSE(drive.Segment(1).turn.isContinue);
    EXPECT_EQ(drive.Result().RoutePoints().size(), 3u);
    }
    }

TEST(RouteBuilder, PassingTwoExitsOfARoundaboutAndLeavingAtTheThird)
    {
    //        M     N        One way round, anticlockwise: in from S at a (no other way on),
    //        |     |        past b (N leaves) and c (M leaves), out at d to W.
    //        c --- b
    //        |     |
    //  W --- d --- a
    //              |
    //              S
    const RoadMap map(
        "        M     N\n"
        "        |     |\n"
        "        c --- b\n"
        "        |     |\n"
        "  W --- d --- a\n"
        "              |\n"
        "              S\n");
    const FeatureInfo ring = Road(KResidential, FeatureInfo::KRoundaboutFlag);
    Drive drive(map);
    drive.Along("Sa", Road(KResidential), "Station Road")
        .Along("ab", ring, "", "", Junction(1))
        .Along("bc", ring, "", "", Junction(2, KResidential, 0, 1))
        .Along("cd", ring, "", "", Junction(2, KResidential, 0, 1))
        .Along("dW", Road(KResidential), "Mill Lane", "", Junction(1));
    ASSERT_EQ(drive.Segments(), 5u);
    struct Expected { int state; int exit; bool continues; };
    const Expected expected[] = { { 0, 0, false }, { 1, 3, false }, { 2, 3, false }, { 2, 3, false }, { 3, 0, false } };
    for (size_t i = 0; i < 5; i++)
        {
        EXPECT_EQ(drive.Segment(i).turn.roundaboutState, expected[i].state) << i;
        EXPECT_EQ(drive.Segment(i).turn.exitNumber, expected[i].exit) << i;
        EXPECT_EQ(drive.Segment(i).turn.isContinue, expected[i].continues) << i;
        }

    // For instructions the way round and out is one segment.
    unsigned index = 1;
    const RouteSegment merged = RouteSegment::MergeRouteSegments(drive.Result(), index);
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(merged.turn.roundaboutState, 1);
    EXPECT_EQ(merged.turn.exitNumber, 3);
    EXPECT_DOUBLE_EQ(merged.distance, 20 + 60 + 20 + 60);
    }

TEST(RouteBuilder, FinishedSegmentsAndWholeLegs)
    {
    const RoadMap map("A - B - C - D\n");
    Route leg(RouteProfile(RouteProfileType::KCar), nullptr);
    RouteBuilder legBuilder(leg);
    legBuilder.AppendSegment(RouteSegment(Road(KResidential), String("one"), String(), String(), 40, 4, 0, map.OnCurveRoad("AB"), 5,
                                          Turn(), String()));
    // A segment without a stretch of road is no segment.
    legBuilder.AppendSegment(RouteSegment(Road(KResidential), String("none"), String(), String(), 1, 1, 0, map.OnCurveRoad("B"), 5,
                                          Turn(), String()));
    legBuilder.AppendSegment(RouteSegment(Road(KResidential), String("two"), String(), String(), 40, 4, 1, map.OnCurveRoad("BC"), 5,
                                          Turn(), String()));
    ASSERT_EQ(leg.Segments().size(), 2u);
    EXPECT_EQ(leg.Segments()[1]->section, 5);
    EXPECT_EQ(leg.Path().Points(), 3u);
    EXPECT_DOUBLE_EQ(leg.Time(), 9);

    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    RouteBuilder builder(route);
    builder.Append(leg);
    builder.Append(leg);
    builder.Append(leg);
    ASSERT_EQ(route.Segments().size(), 6u);
    EXPECT_EQ(route.Segments()[0]->section, 0);
    EXPECT_EQ(route.Segments()[5]->section, 2);
    EXPECT_DOUBLE_EQ(route.Distance(), 240);
    EXPECT_EQ(route.RoutePoints().size(), 4u);
    // The leg's own segments are copies, untouched.
    EXPECT_EQ(leg.Segments()[0]->section, 5);

    builder.SetAllSectionsToZero();
    EXPECT_EQ(route.RoutePoints().size(), 2u);

    // A leg that starts where the last one ended: the point they share stays in the route's path
    // twice, so that each leg's path stands whole within it.
    Route back(RouteProfile(RouteProfileType::KCar), nullptr);
    RouteBuilder(back).AppendSegment(RouteSegment(Road(KResidential), String("back"), String(), String(), 40, 4, 0, map.OnCurveRoad("CB"), 0,
                                                  Turn(), String()));
    Route there(RouteProfile(RouteProfileType::KCar), nullptr);
    RouteBuilder thereBuilder(there);
    thereBuilder.Append(leg);
    thereBuilder.Append(back);
    ASSERT_EQ(there.Path().Points(), 5u);
    EXPECT_EQ(there.Path().Point(2), there.Path().Point(3));

    // No leg can follow the last number a leg can have.
    Route numbered(RouteProfile(RouteProfileType::KCar), nullptr);
    RouteBuilder(numbered).AppendSegment(RouteSegment(Road(KResidential), String(), String(), String(), 40, 4, 0, map.OnCurveRoad("AB"),
                                                      std::numeric_limits<int32_t>::max(), Turn(), String()));
    EXPECT_EQ(ResultOf([&] { RouteBuilder(numbered).Append(leg); }), KErrorOverflow);
    EXPECT_EQ(numbered.Segments().size(), 1u);
    }
