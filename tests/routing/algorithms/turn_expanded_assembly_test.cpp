// Routes of the turn-expanded router as route segments and as plain geometry: connectors, names,
// legs, location-reference checks and the arcs nearest a point.
#include "routing/algorithms/turn_expanded_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_network.h"
#include "routing/dynamic_routing_info.h"
#include "routing/openlr_road.h"
#include "routing/route.h"
#include "turn_expanded_test_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/*
Main Street W-X-E runs west to east through X; North Road X-N leaves it northwards.

    ......N.....
    ............
    W.....X....E
*/
constexpr const char* KJunction =
    "......N.....\n"
    "............\n"
    "W.....X....E\n";

/** The junction's roads with their names: 1 Main Street W-X, 2 Main Street X-E, 3 North Road X-N (ref 45). */
class NamedRoads
    {
    public:
    NamedRoads(): map(KJunction)
        {
        Add(1, "WX", "Main Street", nullptr);
        Add(2, "XE", "Main Street", nullptr);
        Add(3, "XN", "North Road", "45");
        router = std::make_unique<CTurnExpandedRouter>(nullptr, map.DataBases(), nullptr, false, nullptr);
        }

    Point At(char aLetter, int32_t aEast = 0, int32_t aNorth = 0) const
        {
        const Point p = map.At(aLetter);
        return Point(p.x + aEast * 32, p.y + aNorth * 32);
        }

    Route Leg(const Point& aFrom, const Point& aTo)
        {
        Route route(router->profile, nullptr);
        AddLeg(route, aFrom, aTo);
        return route;
        }

    void AddLeg(Route& aRoute, const Point& aFrom, const Point& aTo)
        {
        router->CalculateRoute(TePointAt(aFrom), TePointAt(aTo), false, nullptr, nullptr);
        router->AppendRoute(aRoute);
        }

    AStarTestMap map;
    std::unique_ptr<CTurnExpandedRouter> router;

    private:
    void Add(uint64_t aId, const char* aLetters, const char* aName, const char* aRef)
        {
        OnCurveContour contour;
        for (const char* letter = aLetters; *letter; letter++)
            contour.AppendPointEvenIfSame(map.At(*letter));
        String attributes(aName);
        if (aRef)
            attributes.SetAttribute(String("ref"), String(aRef));
        uint64_t id = aId;
        map.database->InsertMapObject(MapObjectType::KLine, String("road/test"), contour, attributes, RoadInfo(10), id, true);
        }
    };

double SegmentsDistance(const Route& aRoute)
    {
    double distance = 0;
    for (const auto& segment: aRoute.Segments())
        distance += segment->distance;
    return distance;
    }

} // namespace

// Points on the roads: no connectors, the roads' names, and a path from point to point.
TEST(TurnExpandedAssembly, SegmentsFollowTheRoads)
    {
    NamedRoads roads;
    const Point from = roads.At('W', 10);
    const Point to = roads.At('N', 0, -5);
    const Route route = roads.Leg(from, to);
    ASSERT_GE(route.Segments().size(), 2u);
    EXPECT_EQ(route.Segments().front()->name, String("Main Street"));
    EXPECT_EQ(route.Segments().back()->name, String("North Road"));
    EXPECT_EQ(route.Segments().back()->ref, String("45"));
    EXPECT_NE(route.Segments().back()->turn.turnType, 0);
    for (const auto& segment: route.Segments())
        EXPECT_EQ(segment->section, 0);
    EXPECT_EQ(route.Path().PointVector().front(), from);
    EXPECT_EQ(route.Path().PointVector().back(), to);
    // The stretches' whole metres add up to the path's length on the ground, a metre or so apart.
    const std::vector<Point>& path = route.Path().PointVector();
    EXPECT_NEAR(SegmentsDistance(route), Router::ArcDistance(*roads.map.database, path.data(), path.data() + path.size()), 1.5);
    EXPECT_EQ(route.Distance(), SegmentsDistance(route));
    }

// A point 10 m or more from its road comes to it on a connector of its own, nameless, with the
// first road type's feature info; the connector to the end runs from the road to the point.
TEST(TurnExpandedAssembly, LongConnectorsAreSegments)
    {
    NamedRoads roads;
    const Point from = roads.At('W', 10, -20);
    const Point to = roads.At('E', -10, -20);
    const Route route = roads.Leg(from, to);
    ASSERT_GE(route.Segments().size(), 3u);
    const RouteSegment& first = *route.Segments().front();
    const RouteSegment& last = *route.Segments().back();
    const FeatureInfo typeZero = (*roads.router->roadTypes)[0].routeInfo;
    for (const RouteSegment* connector: { &first, &last })
        {
        EXPECT_EQ(connector->name, String());
        EXPECT_EQ(connector->ref, String());
        EXPECT_EQ(connector->featureInfo, typeZero);
        EXPECT_EQ(connector->distance, 20);
        }
    EXPECT_EQ(first.path.PointVector().front(), from);
    EXPECT_EQ(last.path.PointVector().back(), to);
    EXPECT_EQ(last.path.PointVector().front(), roads.At('E', -10));
    }

// A second leg takes the next section number, and its first turn is made against the last
// segment of the first leg: arriving from the west at X and going on north is a turn.
TEST(TurnExpandedAssembly, SecondLegContinuesTheRoute)
    {
    NamedRoads roads;
    Route route = roads.Leg(roads.At('W', 10), roads.At('X', -1));
    const size_t firstLeg = route.Segments().size();
    roads.AddLeg(route, roads.At('X', 0, 1), roads.At('N', 0, -5));
    ASSERT_GT(route.Segments().size(), firstLeg);
    EXPECT_EQ(route.Segments()[firstLeg - 1]->section, 0);
    EXPECT_EQ(route.Segments()[firstLeg]->section, 1);
    EXPECT_EQ(route.Segments().back()->section, 1);
    EXPECT_EQ(route.Segments().back()->name, String("North Road"));
    }

// The geometry alone, with the arcs of the stored nodes run along; start and end on one stretch
// give the part between them.
TEST(TurnExpandedAssembly, GeometryAndArcs)
    {
    NamedRoads roads;
    CTurnExpandedRouter& router = *roads.router;
    const Point from = roads.At('W', 10);
    const Point to = roads.At('W', 40);
    router.CalculateRoute(TePointAt(from), TePointAt(to), false, nullptr, nullptr);
    Contour line;
    router.AppendRouteGeometry(line, nullptr, nullptr);
    ASSERT_EQ(line.Points(), 2u);
    EXPECT_EQ(line.Point(0).ToPoint(), from);
    EXPECT_EQ(line.Point(1).ToPoint(), to);

    // Back the other way, with the arcs: the one stretch W-X against its geometry.
    router.CalculateRoute(TePointAt(to), TePointAt(from), false, nullptr, nullptr);
    Contour back;
    std::vector<Router::TArcAndDirection> arcs;
    router.AppendRouteGeometry(back, &arcs, nullptr);
    ASSERT_EQ(back.Points(), 2u);
    EXPECT_EQ(back.Point(0).ToPoint(), to);
    ASSERT_FALSE(arcs.empty());
    for (const Router::TArcAndDirection& arc: arcs)
        {
        const uint32_t node = uint32_t(reinterpret_cast<uintptr_t>(arc.arc)) - 1;
        ASSERT_LT(node, router.nodes->size());
        EXPECT_EQ((*router.nodes)[node].mapObjectId, 1u);
        EXPECT_EQ(node % 2, 1u);
        EXPECT_TRUE(arc.forward);
        }
    }

// A location reference point holds the leg to its road class and to its distance to the next
// point within a tenth or 50 m, whichever is more.
TEST(TurnExpandedAssembly, LocationReferenceChecks)
    {
    NamedRoads roads;
    CTurnExpandedRouter& router = *roads.router;
    router.CalculateRoute(TePointAt(roads.At('W')), TePointAt(roads.At('E')), false, nullptr, nullptr);
    Contour line;
    LRPoint point;
    router.AppendRouteGeometry(line, nullptr, &point);
    const OutlinePoint* points = line.PointVector().data();
    const double measured = Router::ArcDistance(*roads.map.database, points, points + line.Points());
    ASSERT_GT(measured, 30);
    struct Case
        {
        double distance;
        LRFunctionalRoadClass lowest;
        uint32_t result;
        };
    const Case cases[] = {
        { measured, KFrc7, KErrorNone },
        { measured + 49.5, KFrc7, KErrorNone },
        { measured - 49.5, KFrc7, KErrorNone },
        { measured + 50.5, KFrc7, KErrorTrafficRouteNotMatched },
        { measured * 20, KFrc7, KErrorTrafficRouteNotMatched },
        { measured, KFrc0, KErrorTrafficRouteNotMatched },
    };
    for (const Case& c: cases)
        {
        point.distanceToNextPoint = c.distance;
        point.lowestFunctionalRoadClassToNextPoint = c.lowest;
        Contour contour;
        EXPECT_EQ(ResultOf([&] { router.AppendRouteGeometry(contour, nullptr, &point); }), c.result) << c.distance << " " << int(c.lowest);
        }
    }

// The arcs nearest a point on a road: its stretch forwards, then backwards.
TEST(TurnExpandedAssembly, NearestArcs)
    {
    NamedRoads roads;
    const std::vector<Router::TArcAndDirection> arcs = roads.router->NearestArcs(TePointAt(roads.At('X', 0, 20)));
    ASSERT_EQ(arcs.size(), 2u);
    const uint32_t first = uint32_t(reinterpret_cast<uintptr_t>(arcs[0].arc)) - 1;
    const uint32_t second = uint32_t(reinterpret_cast<uintptr_t>(arcs[1].arc)) - 1;
    EXPECT_TRUE(arcs[0].forward);
    EXPECT_FALSE(arcs[1].forward);
    EXPECT_EQ(first ^ 1, second);
    EXPECT_EQ((*roads.router->nodes)[first].mapObjectId, 3u);
    EXPECT_EQ(ResultOf([&] { roads.router->NearestArcs(TePointAt(roads.At('X', 0, 500))); }), KErrorNoRoadsNearStartOfRoute);
    }

// A loop road that leaves and rejoins the network at one junction X: its two nodes start at the
// same place. Cut just before the loop's end, the node against its geometry keeps the short part
// from X, and its geometry, in its direction of travel, runs from X to the point.
TEST(TurnExpandedAssembly, LoopRoadNodesKeepTheirDirection)
    {
    TeRoadMapRouter map(
        "W.....X....A\n"
        "...........\n"
        "......C....B\n",
        { { "WX" }, { "XABCX" } });
    CTurnExpandedRouter& router = *map.router;
    const Point x = map.map.At('X');
    // Halfway from C up to X, on the loop's last segment.
    const Point p(x.x, x.y - 320);
    ASSERT_EQ(router.nodes->size(), 4u);
    ASSERT_EQ((*router.nodes)[3].position, x);
    const uint32_t whole = (*router.nodes)[3].length;
    router.ClearRoute();
    const uint32_t rest = router.SplitNode(3, p);
    const CRoadNode& first = (*router.nodes)[3];
    EXPECT_FLOAT_EQ(first.firstPoint, 3.5f);
    EXPECT_FLOAT_EQ(first.lastPoint, 4);
    EXPECT_LT(first.length, whole / 5);
    EXPECT_EQ((*router.nodes)[rest].position, p);
    Contour geometry = router.NodeContour(3, nullptr);
    ASSERT_FALSE(router.RunsAlongContour(3, geometry));
    EXPECT_EQ(geometry.Point(geometry.Points() - 1), OutlinePoint(x));
    EXPECT_EQ(geometry.Point(0), OutlinePoint(p));
    EXPECT_TRUE(router.RunsAlongContour(2, router.NodeContour(2, nullptr)));
    }
