#include "routing/route.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"

using namespace HalvorineCore;

namespace {

/** A segment along the points, of the distance and time. */
std::shared_ptr<RouteSegment> Segment(std::initializer_list<Point> aPoints, double aDistance, double aTime, double aTurnTime = 0)
    {
    OnCurveContour path;
    for (const Point& p: aPoints)
        path.AppendPoint(OutlinePoint(p));
    return std::make_shared<RouteSegment>(FeatureInfo(), String("road"), String(), String(), aDistance, aTime, aTurnTime, path, 0,
                                          Turn(), String());
    }

} // namespace

TEST(RouteProfile, BuiltInProfilesAreNamedByType)
    {
    struct Case { int type; const char* name; };
    const Case cases[] = { { 0, "car" }, { 1, "walk" }, { 2, "cycle" }, { 3, "hike" }, { 4, "ski" }, { 7, "car" }, { -1, "car" } };
    for (const Case& c: cases)
        EXPECT_EQ(RouteProfile(RouteProfileType(c.type)).name, c.name) << c.type;
    EXPECT_EQ(RouteProfile(RouteProfileType(7)), RouteProfile(RouteProfileType::KCar));
    RouteProfile profile(RouteProfileType::KWalk);
    profile = RouteProfile(RouteProfileType::KSki);
    EXPECT_EQ(profile.name, "ski");
    }

TEST(Route, KeepsItsTotalsAndPathAsSegmentsAreAdded)
    {
    Route route(RouteProfile(RouteProfileType::KCycle), nullptr);
    EXPECT_EQ(route.Distance(), 0);
    EXPECT_EQ(route.PointAtDistance(10).segmentIndex, -1);
    route.AppendSegment(Segment({ { 0, 0 }, { 3200, 0 } }, 100, 20, 5));
    route.AppendSegment(Segment({ { 3200, 0 }, { 3200, 6400 } }, 200, 40));
    route.AppendSegment(nullptr);
    EXPECT_EQ(route.Segments().size(), 2u);
    EXPECT_EQ(route.Distance(), 300);
    EXPECT_EQ(route.Time(), 65);
    EXPECT_EQ(route.Profile().name, "cycle");
    // The junction is not repeated.
    EXPECT_EQ(route.Path().Points(), 3u);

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
        EXPECT_EQ(info.distanceAlongRoute, std::clamp(c.distance, 0.0, 300.0));
        EXPECT_EQ(info.distanceToRoute, 0);
        }
    EXPECT_EQ(route.PointAtDistance(150).distanceAlongSegment, 50);
    EXPECT_EQ(route.PointAtDistance(150).timeAlongSegment, 10);
    EXPECT_EQ(route.PointAtDistance(std::nan("")).segmentIndex, -1);
    }
