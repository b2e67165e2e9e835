/*
 * Exercises Route and RouteSegment on small hand-built routes whose points are in map units. It
 * covers built-in profiles and the totals and path a route keeps as segments are appended. It
 * covers finding a point by distance, by time or by nearness, and the handling of restricted and
 * toll roads. It also covers geometry in map units and in degrees, merging segments for
 * instructions, and an iterator that shares ownership of its route. The helpers fix each segment's
 * leg (section), road word, names and turn, so each test sets only what it checks.
 */
#include "routing/route.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

/** A segment along the points, of the distance and time. */
std::shared_ptr<RouteSegment> Segment(std::initializer_list<Point> aPoints, double aDistance, double aTime, double aTurnTime = 0)
    {
    OnCurveContour path;
    for (const Point& p: aPoints)
        path.AppendPoint(OutlinePoint(p));
    // Segments from this helper all belong to section 0 and carry a default Turn and no
    // instructions.
    return std::make_shared<RouteSegment>(FeatureInfo(), String("road"), String(), String(), aDistance, aTime, aTurnTime, path, 0,
                                          Turn(), String());
    }

} // namespace

TEST(RouteProfile, BuiltInProfilesAreNamedByType)
    {
    struct Case { int type; const char* name; };
    // Types 7 and -1 lie outside the built-in set and fall back to the car profile, which also
    // compares equal to KCar's own profile.
    const Case cases[] = { { 0, "car" }, { 1, "walk" }, { 2, "cycle" }, { 3, "hike" }, { 4, "ski" }, { 7, "car" }, { -1, "car" } };
    for (const Case& c: cases)
        EXPECT_EQ(RouteProfile(RouteProfileType(c.type)).name, c.name) << c.type;
    EXPECT_EQ(RouteProfile(RouteProfileType(7)), RouteProfile(RouteProfileType::KCar));
    RouteProfile profile(RouteProfileType::KWalk);
    // Assigning one profile over another replaces its name as well.
    profile = RouteProfile(RouteProfileType::KSki);
    EXPECT_EQ(profile.name, "ski");
    }

TEST(Route, KeepsItsTotalsAndPathAsSegmentsAreAdded)
    {
    // No projection is given; only map-unit geometry is asked for here.
    Route route(RouteProfile(RouteProfileType::KCycle), nullptr);
    EXPECT_EQ(route.Distance(), 0);
    // An empty route has no segment to find, shown by index -1.
    EXPECT_EQ(route.PointAtDistance(10).segmentIndex, -1);
    route.AppendSegment(Segment({ { 0, 0 }, { 3200, 0 } }, 100, 20, 5));
    route.AppendSegment(Segment({ { 3200, 0 }, { 3200, 6400 } }, 200, 40));
    // A null segment is ignored, leaving the count and totals unchanged.
    route.AppendSegment(nullptr);
    EXPECT_EQ(route.Segments().size(), 2u);
    EXPECT_EQ(route.Distance(), 300);
    // Time adds each segment's turn time to its travel time: 20 + 5 + 40 = 65.
    EXPECT_EQ(route.Time(), 65);
    EXPECT_EQ(route.Profile().name, "cycle");
    // The junction is not repeated.
    EXPECT_EQ(route.Path().Points(), 3u);

    // The geometry is one open contour in map coordinates that holds the route path's three
    // points, so its last point is the far corner (3200, 6400).
    const std::unique_ptr<Geometry> geometry = route.Geometry();
    ASSERT_EQ(geometry->contours.size(), 1u);
    EXPECT_EQ(geometry->coordType, CoordType::KMap);
    EXPECT_FALSE(geometry->closed);
    EXPECT_EQ(geometry->contours[0].size(), 3u);
    EXPECT_EQ(geometry->contours[0][2].x, 3200);
    EXPECT_EQ(geometry->contours[0][2].y, 6400);
    }

TEST(Route, PointAtDistanceGivesThePointAndTheTimeToIt)
    {
    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    route.AppendSegment(Segment({ { 0, 0 }, { 3200, 0 } }, 100, 20, 5));
    route.AppendSegment(Segment({ { 3200, 0 }, { 3200, 3200 }, { 6400, 3200 } }, 200, 40));

    // Within a segment the time, turn time included, is spread evenly over its distance. At 50 m,
    // segment 0 gives (20 + 5) × 50 / 100 = 12.5. At 150 m it gives 25 + 40 × 50 / 200 = 35.
    // Segment 1's 200 m run over 6400 units, so 150 m lands 4800 units in, on its second line at x
    // 4800.
    struct Case { double distance; int segment; double x; double y; double time; int line; double heading; };
    const Case cases[] =
        {
        { -10, 0, 0, 0, 0, 0, 0 },
        { 50, 0, 1600, 0, 12.5, 0, 0 },
        { 100, 0, 3200, 0, 25, 0, 0 },
        { 150, 1, 3200, 1600, 35, 0, M_PI / 2 },
        { 250, 1, 4800, 3200, 55, 1, 0 },
        { 1000, 1, 6400, 3200, 65, 1, 0 }
        };
    for (const Case& c: cases)
        {
        const NearestSegmentInfo info = route.PointAtDistance(c.distance);
        EXPECT_EQ(info.segmentIndex, c.segment) << c.distance;
        EXPECT_NEAR(info.nearestPoint.x, c.x, 1e-6) << c.distance;
        EXPECT_NEAR(info.nearestPoint.y, c.y, 1e-6) << c.distance;
        EXPECT_NEAR(info.timeAlongRoute, c.time, 1e-9) << c.distance;
        EXPECT_EQ(info.lineIndex, c.line) << c.distance;
        EXPECT_NEAR(info.heading, c.heading, 1e-12) << c.distance;
        // Distances below 0 or above the route's 300 m clamp to its ends.
        EXPECT_EQ(info.distanceAlongRoute, std::clamp(c.distance, 0.0, 300.0));
        EXPECT_EQ(info.distanceToRoute, 0);
        }
    // Along-segment values leave out the earlier segment: 50 m of 200 m is a quarter of 40 s.
    EXPECT_EQ(route.PointAtDistance(150).distanceAlongSegment, 50);
    EXPECT_EQ(route.PointAtDistance(150).timeAlongSegment, 10);
    // A NaN distance finds no segment.
    EXPECT_EQ(route.PointAtDistance(std::nan("")).segmentIndex, -1);
    }

namespace {

FeatureInfo Road(FeatureType aType, uint32_t aFlags = 0)
    {
    // Ors flag bits into the word of a plain feature of the given type.
    return FeatureInfo::FromWord(FeatureInfo(aType).Word() | aFlags);
    }

/** A segment of leg aSection along the points, on a road, with a turn. */
std::shared_ptr<RouteSegment> LegSegment(std::initializer_list<Point> aPoints, double aDistance, double aTime, int aSection,
                                         FeatureInfo aRoad = Road(10), const char* aName = "", const char* aRef = "", Turn aTurn = Turn())
    {
    OnCurveContour path;
    for (const Point& p: aPoints)
        path.AppendPoint(OutlinePoint(p));
    return std::make_shared<RouteSegment>(aRoad, String(aName), String(aRef), String(), aDistance, aTime, 0, path, aSection, aTurn,
                                          String("turn here"));
    }

} // namespace

TEST(Route, NearestSegmentPrefersThePassNearestTheDistanceReached)
    {
    // The route goes out east along y = 0 and comes back west along y = 320 (10 m north), by a
    // detour long enough to count: each pass is 10 km of the route.
    //
    //   C <-------- B        leg 1, segment 1, 10 km .. 20 km
    //               :
    //   A --------> B'       leg 0, segment 0, 0 .. 10 km
    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    route.AppendSegment(LegSegment({ { 0, 0 }, { 3200, 0 } }, 10000, 1000, 0));
    route.AppendSegment(LegSegment({ { 3200, 320 }, { 0, 320 } }, 10000, 1000, 1));
    // Points are in map units at 32 to the metre, so 160 units off a pass is 5 m. At y 200 the
    // outward pass is 6.25 m away and the return only 3.75 m, yet with nothing travelled yet the
    // outward pass is chosen. The section argument limits the search to legs from that number on:
    // from leg 1 only the return is left, 10 m away; from leg 2 there is none.
    struct Case { Point at; int section; double previous; int segment; double along; double toRoute; };
    const Case cases[] =
        {
        // Half way between the passes: on the way out the outward pass, later the return.
        { { 1600, 160 }, 0, 0, 0, 5000, 5 },
        { { 1600, 160 }, 0, 15000, 1, 15000, 5 },
        // Nearer the return, but just set off: the outward pass still wins.
        { { 1600, 200 }, 0, 0, 0, 5000, 6.25 },
        // Only legs from 1 on.
        { { 1600, 0 }, 1, 0, 1, 15000, 10 },
        { { 1600, 0 }, 2, 0, -1, 0, 0 },
        };
    for (const Case& c: cases)
        {
        const NearestSegmentInfo info = route.NearestSegment(c.at, c.section, c.previous);
        EXPECT_EQ(info.segmentIndex, c.segment) << c.at.y << " " << c.previous;
        EXPECT_NEAR(info.distanceAlongRoute, c.along, 1e-9) << c.at.y << " " << c.previous;
        EXPECT_NEAR(info.distanceToRoute, c.toRoute, 1e-9) << c.at.y << " " << c.previous;
        // On the return the point is half way along segment 1, so the time is 1000 + 500 and the
        // heading points west, π.
        if (c.segment == 1)
            {
            EXPECT_NEAR(info.heading, M_PI, 1e-12);
            EXPECT_NEAR(info.timeAlongRoute, 1500, 1e-9);
            }
        }

    // At the junction of two segments the later one is the answer.
    Route corner(RouteProfile(RouteProfileType::KCar), nullptr);
    corner.AppendSegment(LegSegment({ { 0, 0 }, { 3200, 0 } }, 100, 10, 0));
    corner.AppendSegment(LegSegment({ { 3200, 0 }, { 3200, 3200 } }, 100, 10, 0));
    // The point ends segment 0 and starts segment 1, and with 100 m reached the later segment
    // wins, at its very start.
    const NearestSegmentInfo atJunction = corner.NearestSegment(Point(3200, 0), 0, 100);
    EXPECT_EQ(atJunction.segmentIndex, 1);
    EXPECT_EQ(atJunction.lineIndex, 0);
    EXPECT_EQ(atJunction.distanceAlongSegment, 0);
    }

TEST(Route, PointAtTimeFindsTheFirstSegmentThatLastsThatLong)
    {
    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    route.AppendSegment(LegSegment({ { 0, 0 }, { 320, 0 } }, 10, 0, 0));
    route.AppendSegment(LegSegment({ { 320, 0 }, { 3520, 0 } }, 100, 20, 0));
    struct Case { double time; int segment; double x; double distance; };
    // Segment 0 takes no time, so time 0 stays on it at the route's start. Time 5 is a quarter of
    // segment 1's 20 s, giving 10 + 25 = 35 m and x = 320 + 800 = 1120. Times outside 0 to 20
    // clamp to the route's ends.
    const Case cases[] = { { -5, 0, 0, 0 }, { 0, 0, 0, 0 }, { 5, 1, 1120, 35 }, { 20, 1, 3520, 110 }, { 99, 1, 3520, 110 } };
    for (const Case& c: cases)
        {
        const NearestSegmentInfo info = route.PointAtTime(c.time);
        EXPECT_EQ(info.segmentIndex, c.segment) << c.time;
        EXPECT_NEAR(info.nearestPoint.x, c.x, 1e-9) << c.time;
        EXPECT_NEAR(info.distanceAlongRoute, c.distance, 1e-9) << c.time;
        EXPECT_EQ(info.timeAlongRoute, std::clamp(c.time, 0.0, 20.0)) << c.time;
        }
    }

TEST(Route, PrivateRoadsTollsAndRoutePoints)
    {
    // A road counts as private here only with all three restriction flags; segment 2 carries only
    // the motor vehicle flag.
    constexpr uint32_t KPrivate = FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                                  FeatureInfo::KMotorVehiclesRestrictedFlag;
    //  A --private-- B --toll-- C --(leg 1)-- D --private-- E
    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    route.AppendSegment(LegSegment({ { 0, 0 }, { 320, 0 } }, 10, 1, 0, Road(10, KPrivate)));
    route.AppendSegment(LegSegment({ { 320, 0 }, { 640, 0 } }, 10, 1, 0, Road(0, FeatureInfo::KTollFlag)));
    route.AppendSegment(LegSegment({ { 640, 0 }, { 960, 0 } }, 10, 1, 1, Road(10, FeatureInfo::KMotorVehiclesRestrictedFlag)));
    // A non-route word with the toll and access bits set in its sub-type is neither.
    route.AppendSegment(LegSegment({ { 960, 0 }, { 1280, 0 } }, 10, 1, 1, FeatureInfo::FromWord(0xFFFFF800)));
    route.AppendSegment(LegSegment({ { 1280, 0 }, { 1600, 0 } }, 10, 1, 1, Road(10, KPrivate)));
    // Only segment 1, a route type with the toll flag, counts toward the toll distance.
    EXPECT_EQ(route.TollRoadDistance(), 10);
    // Route points are the route's first point, the point where each new leg starts, and its last
    // point.
    EXPECT_EQ(route.RoutePoints(), (std::vector<Point> { { 0, 0 }, { 640, 0 }, { 1600, 0 } }));

    // The copy drops segments 0 and 4, which have all three restriction flags, and keeps segments
    // 1 to 3, whose path shares junctions for 4 points.
    const std::unique_ptr<Route> copy = route.CopyWithoutRestrictedSegments();
    ASSERT_EQ(copy->Segments().size(), 3u);
    // Kept segments are the same shared objects, not copies.
    EXPECT_EQ(copy->Segments()[0], route.Segments()[1]);
    EXPECT_EQ(copy->Distance(), 30);
    EXPECT_EQ(copy->Time(), 3);
    EXPECT_EQ(copy->Path().Points(), 4u);
    EXPECT_EQ(copy->StartExtension().path.Points(), 0u);

    Route allPrivate(RouteProfile(RouteProfileType::KCar), nullptr);
    allPrivate.AppendSegment(LegSegment({ { 0, 0 }, { 320, 0 } }, 10, 1, 0, Road(10, KPrivate)));
    // When every segment is restricted, the copy is an empty route with zero distance.
    EXPECT_TRUE(allPrivate.CopyWithoutRestrictedSegments()->Segments().empty());
    EXPECT_EQ(allPrivate.CopyWithoutRestrictedSegments()->Distance(), 0);

    route.AppendSegment(LegSegment({ }, 0, 0, 1));
    // A final segment without points leaves no end point to give, so RoutePoints throws
    // KErrorCorrupt.
    EXPECT_EQ(ResultOf([&] { route.RoutePoints(); }), KErrorCorrupt);
    }

TEST(Route, GeometryInDegrees)
    {
    const std::shared_ptr<Projection> mercator = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    Route route(RouteProfile(RouteProfileType::KCar), mercator);
    // The projected point is truncated to whole map units, so the degrees read back agree only to
    // about 1e-6.
    const Point2<double> london = mercator->Project(Point2<double>(-0.1276, 51.5072));
    route.AppendSegment(LegSegment({ { 0, 0 }, { int32_t(london.x), int32_t(london.y) } }, 10, 1, 0));
    // Starts from an error code so the test shows the call sets KErrorNone on success.
    Result error = KErrorGeneral;
    const std::unique_ptr<Geometry> geometry = route.GeometryInDegrees(error);
    EXPECT_EQ(error, KErrorNone);
    EXPECT_EQ(geometry->coordType, CoordType::KDegrees);
    ASSERT_EQ(geometry->contours.at(0).size(), 2u);
    EXPECT_NEAR(geometry->contours[0][1].x, -0.1276, 1e-6);
    EXPECT_NEAR(geometry->contours[0][1].y, 51.5072, 1e-6);
    }

TEST(RouteSegment, MergingForInstructions)
    {
    Turn ahead;
    ahead.turnType = 1;
    ahead.isContinue = false;
    Turn exit = ahead;
    exit.turnOffMajorRoad = true;
    exit.junctionRef = String("12");
    //  High St, High St (turning ahead), A1 | A1 (new leg) | unnamed, unnamed ahead | exit 12 | Mill Lane
    Route route(RouteProfile(RouteProfileType::KCar), nullptr);
    route.AppendSegment(LegSegment({ { 0, 0 }, { 320, 0 } }, 10, 1, 0, Road(10), "High St"));
    route.AppendSegment(LegSegment({ { 320, 0 }, { 640, 0 } }, 10, 1, 0, Road(10), "High St", "", ahead));
    route.AppendSegment(LegSegment({ { 640, 0 }, { 960, 0 } }, 10, 1, 0, Road(4), "", "A1", ahead));
    route.AppendSegment(LegSegment({ { 960, 0 }, { 1280, 0 } }, 10, 1, 1, Road(4), "", "A1"));
    route.AppendSegment(LegSegment({ { 1280, 0 }, { 1600, 0 } }, 10, 1, 1, Road(4), "", "A1", ahead));
    route.AppendSegment(LegSegment({ { 1600, 0 }, { 1920, 0 } }, 10, 1, 1, Road(4), "", "A1", exit));
    route.AppendSegment(LegSegment({ { 1920, 0 }, { 2240, 0 } }, 10, 1, 1, Road(10), "Mill Lane", "", ahead));
    struct Expected { unsigned next; const char* name; const char* ref; double distance; };
    // Each call merges a run from index and moves index past it. Segments 0 and 1 share a name and
    // turn ahead, so they merge over 20 m. Segment 2 stands alone because segment 3 starts leg 1.
    // Segments 3 and 4 merge, and the exit turn at 5 keeps it separate from both its neighbours.
    const Expected expected[] = { { 2, "High St", "", 20 }, { 3, "", "A1", 10 }, { 5, "", "A1", 20 }, { 6, "", "A1", 10 }, { 7, "Mill Lane", "", 10 } };
    unsigned index = 0;
    for (const Expected& e: expected)
        {
        const RouteSegment merged = RouteSegment::MergeRouteSegments(route, index);
        EXPECT_EQ(index, e.next);
        EXPECT_EQ(merged.name.CreateUtf8String(), e.name) << e.next;
        EXPECT_EQ(merged.ref.CreateUtf8String(), e.ref) << e.next;
        EXPECT_EQ(merged.distance, e.distance) << e.next;
        // A merged run loses the instruction text; a single segment keeps its nine-character text.
        EXPECT_EQ(merged.instructions.Length(), e.distance > 10 ? 0u : 9u) << e.next;
        }
    // Past the last segment the index is invalid.
    EXPECT_EQ(ResultOf([&] { RouteSegment::MergeRouteSegments(route, index); }), KErrorInvalidParameter);

    // Merging names that differ leaves no name; the path runs on without repeating the junction.
    RouteSegment first = *route.Segments()[0];
    RouteSegment other = *route.Segments()[1];
    other.name = String("Low St");
    // Merging appends the other path after the shared junction, so 2 + 2 points give 3.
    RouteSegment::Merge(first, other);
    EXPECT_EQ(first.name.Length(), 0u);
    EXPECT_EQ(first.path.Points(), 3u);
    }

TEST(RouteIterator, WalksTheRouteItKeepsAlive)
    {
    auto route = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    route->AppendSegment(LegSegment({ { 0, 0 }, { 3200, 0 } }, 100, 10, 0));
    // The iterator holds its own reference, so resetting the caller's pointer leaves the route
    // alive.
    RouteIterator iterator(route);
    route.reset();
    // The first step stays on the route and the second one fails.
    EXPECT_TRUE(iterator.Iterator().Forward(1000));
    EXPECT_FALSE(iterator.Iterator().Forward(5000));
    EXPECT_EQ(iterator.GetRoute()->Segments().size(), 1u);
    }
