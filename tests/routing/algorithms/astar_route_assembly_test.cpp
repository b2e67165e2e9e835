#include "routing/algorithms/astar_router.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "routing/algorithms/astar_test_map.h"
#include "routing/dynamic_routing_info.h"
#include "routing/openlr_road.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

// A road P-A-B-Q between two junctions, P and Q, where it meets cross roads J-P-L and K-Q-M.
constexpr const char* KBetweenJunctions =
    "J...................K\n"
    "....................\n"
    "P....A.........B....Q\n"
    "....................\n"
    "L...................M\n";

class Assembly
    {
    public:
    Assembly(): map(KBetweenJunctions)
        {
        map.AddRoad(1, "PA", RoadInfo(8));
        map.AddRoad(2, "AB", RoadInfo(10));
        map.AddRoad(3, "BQ", RoadInfo(6));
        map.AddRoad(4, "JPL", RoadInfo(4));
        map.AddRoad(5, "KQM", RoadInfo(4));
        router = std::make_unique<CRouter>(nullptr, map.DataBases(), false, nullptr);
        }

    RoutePointInternal At(char aLetter, int aNorthMetres = 0, Point aHeading = Point(0, 0)) const
        {
        RoutePointInternal point;
        const Point p = map.At(aLetter);
        point.point = Point(p.x, p.y + aNorthMetres * 32);
        point.headingVector = aHeading;
        return point;
        }

    void Leg(const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
        {
        router->CalculateRoute(aFrom, aTo, false, nullptr, nullptr);
        router->AppendRoute(route);
        }

    Contour Road(const char* aLetters) const
        {
        Contour path;
        for (const char* letter = aLetters; *letter; letter++)
            path.AppendPointEvenIfSame(OutlinePoint(map.At(*letter)));
        return path;
        }

    AStarTestMap map;
    std::unique_ptr<CRouter> router;
    Route route { RouteProfile(RouteProfileType::KCar), nullptr };
    };

std::vector<Point> PointsOf(const MContour& aContour)
    {
    std::vector<Point> points;
    for (unsigned i = 0; i < aContour.Points(); i++)
        points.push_back(aContour.Point(i).ToPoint());
    return points;
    }

} // namespace

// A leg of one arc makes one segment; the extensions run to the junctions beyond its ends. A
// second leg keeps the start extension, replaces the end one and numbers its segments on.
TEST(AStarRouteAssembly, LegsAndTheRoadsBeyondTheirEnds)
    {
    Assembly a;
    a.Leg(a.At('A'), a.At('B'));
    ASSERT_EQ(a.route.Segments().size(), 1u);
    const RouteSegment& first = *a.route.Segments()[0];
    EXPECT_EQ(first.section, 0);
    EXPECT_EQ(first.featureInfo.Type(), 10u);
    EXPECT_EQ(PointsOf(first.path), PointsOf(a.Road("AB")));
    EXPECT_EQ(first.distance, double(a.router->Network().Arcs()[1].length));
    EXPECT_GT(first.time, 0);

    EXPECT_EQ(PointsOf(a.route.StartExtension().path), PointsOf(a.Road("PA")));
    EXPECT_EQ(a.route.StartExtension().firstFeatureInfo.Type(), 8u);
    EXPECT_EQ(a.route.StartExtension().lastFeatureInfo.Type(), 8u);
    EXPECT_EQ(a.route.StartExtension().length, double(a.router->Network().Arcs()[0].length));
    EXPECT_EQ(PointsOf(a.route.EndExtension().path), PointsOf(a.Road("BQ")));
    EXPECT_EQ(a.route.EndExtension().firstFeatureInfo.Type(), 6u);

    // On to Q, a junction of three roads: nothing lies beyond it without a choice.
    a.Leg(a.At('B'), a.At('Q'));
    ASSERT_EQ(a.route.Segments().size(), 2u);
    EXPECT_EQ(a.route.Segments()[1]->section, 1);
    EXPECT_EQ(a.route.Segments()[1]->featureInfo.Type(), 6u);
    EXPECT_EQ(PointsOf(a.route.StartExtension().path), PointsOf(a.Road("PA")));
    EXPECT_EQ(a.route.EndExtension().path.Points(), 0u);
    EXPECT_EQ(a.route.EndExtension().length, 0);
    EXPECT_EQ(a.route.EndExtension().firstFeatureInfo, FeatureInfo());
    }

// A start 4 m beside the road with a heading begins a metre back along the road: on a route of
// three nodes that metre is a stretch of its own, on a longer one it is left out.
TEST(AStarRouteAssembly, TheAccessArcOfAHeadingMakesAStretchOnlyOnAShortRoute)
    {
    const Point east(1024, 0);
    Assembly a;
    a.Leg(a.At('A', 4, east), a.At('B'));
    ASSERT_EQ(a.router->RouteNodes().size(), 3u);
    EXPECT_TRUE(a.router->StartHeading());
    const Point start = a.router->RouteNodes()[0]->position;
    EXPECT_EQ(start, Point(a.map.At('A').x - 32, a.map.At('A').y));
    EXPECT_EQ(a.route.Path().Point(0).ToPoint(), start);

    Assembly b;
    b.Leg(b.At('A', 4, east), b.At('Q'));
    ASSERT_EQ(b.router->RouteNodes().size(), 4u);
    EXPECT_EQ(b.route.Path().Point(0).ToPoint(), b.router->RouteNodes()[1]->position);
    }

TEST(AStarRouteAssembly, GeometryArcsAndTheLocationReferenceCheck)
    {
    Assembly a;
    a.router->CalculateRoute(a.At('Q'), a.At('A'), false, nullptr, nullptr);
    Contour line;
    std::vector<Router::TArcAndDirection> arcs;
    a.router->AppendRouteGeometry(line, &arcs, nullptr);
    EXPECT_EQ(PointsOf(line), PointsOf(a.Road("QBA")));
    ASSERT_EQ(arcs.size(), 2u);
    const std::vector<TArc>& network = a.router->Network().Arcs();
    EXPECT_EQ(arcs[0].arc, &network[2]);
    EXPECT_EQ(arcs[1].arc, &network[1]);
    EXPECT_FALSE(arcs[0].forward);
    EXPECT_FALSE(arcs[1].forward);

    const OutlinePoint* points = line.PointVector().data();
    const double total = Router::ArcDistance(*a.map.database, points, points + line.Points());
    // Within 50 m of the reference's distance up to 500 m, within a tenth of it beyond; and no road
    // of a lesser class than the reference allows (road types 6 and 10: classes 3 and 6).
    struct Case { double distance; int32_t lowestClass; uint32_t result; };
    const Case cases[] = {
        { total + 50, 7, KErrorNone }, { total - 50, 7, KErrorNone }, { total + 51, 7, KErrorTrafficRouteNotMatched },
        { total - 51, 7, KErrorTrafficRouteNotMatched }, { 0, 7, KErrorNone }, { total, 6, KErrorNone }, { total, 5, KErrorTrafficRouteNotMatched },
    };
    for (const Case& c: cases)
        {
        LRPoint reference;
        reference.distanceToNextPoint = c.distance;
        reference.lowestFunctionalRoadClassToNextPoint = LRFunctionalRoadClass(c.lowestClass);
        Contour ignored;
        EXPECT_EQ(ResultOf([&] { a.router->AppendRouteGeometry(ignored, nullptr, &reference); }), c.result) << c.distance << " " << c.lowestClass;
        }
    }

// A kilometre of road: at 300 m the tolerance is 50 m either way, at 1000 m a tenth.
TEST(AStarRouteAssembly, TheLocationReferenceToleranceGrowsWithTheDistance)
    {
    AStarTestMap map;
    const Point origin(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    // Map metres are about half a metre on the ground here: 2.5 km of map for 1.3 km of road.
    map.AddRoad(1, { origin, Point(origin.x + 2500 * 32, origin.y) }, RoadInfo(10));
    CRouter router(nullptr, map.DataBases(), false, nullptr);
    RoutePointInternal start;
    start.point = origin;
    struct Case { double metres; double distance; bool fits; };
    const Case cases[] = {
        { 300, 251, true }, { 300, 349, true }, { 300, 249, false }, { 300, 351, false },
        { 1000, 901, true }, { 1000, 1099, true }, { 1000, 899, false }, { 1000, 1101, false },
    };
    for (const Case& c: cases)
        {
        // The end where the road has covered the distance: found along the map line by its ground length.
        RoutePointInternal end;
        Contour leg;
        double low = 0;
        double high = 2500;
        for (int i = 0; i < 40; i++)
            {
            const double mid = (low + high) / 2;
            const OutlinePoint line[2] = { OutlinePoint(origin), OutlinePoint(origin.x + int32_t(mid * 32), origin.y) };
            (Router::ArcDistance(*map.database, line, line + 2) < c.distance ? low : high) = mid;
            }
        end.point = Point(origin.x + int32_t(low * 32), origin.y);
        router.CalculateRoute(start, end, false, nullptr, nullptr);
        LRPoint reference;
        reference.distanceToNextPoint = c.metres;
        EXPECT_EQ(ResultOf([&] { router.AppendRouteGeometry(leg, nullptr, &reference); }) == KErrorNone, c.fits) << c.metres << " " << c.distance;
        }
    }
