#include "routing/algorithms/astar_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework_engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "routing/algorithms/astar_test_map.h"
#include "routing/route_param.h"
#include "routing/router_type.h"
#include "support/result_of.h"
#include "routing/test_router.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr uint32_t KPrivate = FeatureInfo::KMotorVehiclesRestrictedFlag;

FeatureInfo WithFlags(FeatureInfo aInfo, uint32_t aFlags)
    {
    return FeatureInfo::FromWord(aInfo.Word() | aFlags);
    }

RoutePointInternal PointAt(const Point& aPoint)
    {
    RoutePointInternal point;
    point.point = aPoint;
    return point;
    }

/** A road of a drawing: the letters it runs through, its type and its "_R" codes. */
struct TRoad
    {
    const char* letters;
    FeatureInfo info = RoadInfo(10);
    std::initializer_list<uint32_t> restrictions = { };
    };

/** The roads of a drawing in an in-memory map, and an A* router over them that names the nodes of its routes by their letters. */
class RoadMapRouter
    {
    public:
    RoadMapRouter(const char* aDrawing, std::initializer_list<TRoad> aRoads, std::initializer_list<char> aLights = { }): m_map(aDrawing)
        {
        uint64_t id = 1;
        for (const TRoad& road: aRoads)
            m_map.AddRoad(id++, road.letters, road.info, road.restrictions.size() ? RestrictionAttribute(road.restrictions) : String());
        for (const char light: aLights)
            m_map.AddTrafficLight(id++, m_map.At(light));
        router = std::make_unique<AStar::CRouter>(nullptr, m_map.DataBases(), false, nullptr);
        }

    /** The letters of the route's nodes, or the code of the failure. */
    std::string Route(char aFrom, char aTo, uint64_t* aCost = nullptr)
        {
        const uint32_t error = ResultOf([&] { router->CalculateRoute(PointAt(m_map.At(aFrom)), PointAt(m_map.At(aTo)), false, aCost, nullptr); });
        if (error)
            return std::to_string(error);
        return Letters(router->RouteNodes());
        }

    std::string Letters(const std::vector<AStar::CNode*>& aNodes) const
        {
        std::string letters;
        for (const AStar::CNode* node: aNodes)
            letters += Letter(node->position);
        return letters;
        }

    char Letter(const Point& aPosition) const
        {
        for (const char c: std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            if (m_map.At(c) == aPosition)
                return c;
        return '?';
        }

    AStarTestMap& Map() { return m_map; }

    std::unique_ptr<AStar::CRouter> router;

    private:
    AStarTestMap m_map;
    };

// A crossroads X with a ring road from its east arm round to its north arm.
constexpr const char* KCrossroads =
    "......N.....Q\n"
    ".............\n"
    "W.....X.....E\n"
    ".............\n"
    "......S......\n";

} // namespace

// Each case: the roads of a drawing, the route asked for and the nodes it passes, or the code it fails with.
TEST(AStarRouter, RoutesOverRoadMaps)
    {
    // Restriction id 5: kind 0 on the road turned from, kind 2 on the road turned into.
    constexpr uint32_t KFrom = (5 << 3) | 0;
    constexpr uint32_t KInto = (5 << 3) | 2;
    // A straight road S-L-T with a minor spur at L, and a detour S-A-B-T 20 m longer.
    const char* lights =
        "S.........L.........T\n"
        "A.........V.........B\n";
    // A private drive at each end, and a private short cut B-C in the middle.
    const char* drives =
        "S..A..B.....C..D..T\n"
        "...................\n"
        "......E.....F......\n";
    struct Case
        {
        const char* what;
        const char* drawing;
        std::initializer_list<TRoad> roads;
        std::initializer_list<char> lights;
        char from;
        char to;
        const char* route;
        };
    const Case cases[] = {
        { "two-way roads: the short way", KCrossroads, { { "WX" }, { "XE" }, { "XN" }, { "XS" }, { "NQ" }, { "QE" } }, { }, 'W', 'N', "WXN" },
        { "the turn from W-X into X-N forbidden", KCrossroads,
          { { "WX", RoadInfo(10), { KFrom } }, { "XE" }, { "XN", RoadInfo(10), { KInto } }, { "XS" }, { "NQ" }, { "QE" } }, { }, 'W', 'N', "WXEQN" },
        { "the forbidden turn does not forbid the turn back", KCrossroads,
          { { "WX", RoadInfo(10), { KFrom } }, { "XE" }, { "XN", RoadInfo(10), { KInto } }, { "XS" }, { "NQ" }, { "QE" } }, { }, 'N', 'W', "NXW" },
        { "X-N one way towards X", KCrossroads,
          { { "WX" }, { "XE" }, { "NX", RoadInfo(10, true) }, { "XS" }, { "NQ" }, { "QE" } }, { }, 'W', 'N', "WXEQN" },
        { "and with the one way", KCrossroads,
          { { "WX" }, { "XE" }, { "NX", RoadInfo(10, true) }, { "XS" }, { "NQ" }, { "QE" } }, { }, 'N', 'W', "NXW" },
        { "no light: straight through", lights, { { "SL" }, { "LT" }, { "LV", RoadInfo(12) }, { "SA" }, { "AB" }, { "BT" } }, { }, 'S', 'T', "SLT" },
        { "a light at L costs more than the detour", lights, { { "SL" }, { "LT" }, { "LV", RoadInfo(12) }, { "SA" }, { "AB" }, { "BT" } }, { 'L' },
          'S', 'T', "SABT" },
        { "public short cut", drives,
          { { "SA", WithFlags(RoadInfo(10), KPrivate) }, { "AB" }, { "BC" }, { "BE" }, { "EF" }, { "FC" }, { "CD" }, { "DT", WithFlags(RoadInfo(10), KPrivate) } },
          { }, 'S', 'T', "SABCDT" },
        { "private drives at both ends are open, a private short cut is not", drives,
          { { "SA", WithFlags(RoadInfo(10), KPrivate) }, { "AB" }, { "BC", WithFlags(RoadInfo(10), KPrivate) }, { "BE" }, { "EF" }, { "FC" }, { "CD" },
            { "DT", WithFlags(RoadInfo(10), KPrivate) } },
          { }, 'S', 'T', "SABEFCDT" },
        { "the private short cut from its own end", drives,
          { { "SA", WithFlags(RoadInfo(10), KPrivate) }, { "AB" }, { "BC", WithFlags(RoadInfo(10), KPrivate) }, { "BE" }, { "EF" }, { "FC" }, { "CD" },
            { "DT", WithFlags(RoadInfo(10), KPrivate) } },
          { }, 'B', 'T', "BEFCDT" },
        { "disconnected", KCrossroads, { { "WX" }, { "NQ" } }, { }, 'W', 'N', "61" },
    };
    for (const Case& c: cases)
        {
        RoadMapRouter map(c.drawing, c.roads, c.lights);
        EXPECT_EQ(map.Route(c.from, c.to), c.route) << c.what;
        }
    }

// A node first reached cheaply and then offered a dearer path before it is settled keeps the
// cheaper one. A is settled before B (its estimate is lower), and its long road offers B 130 m
// where the road from S gives 36 m.
TEST(AStarRouter, ADearerPathLeavesAnOpenNodeAsItWas)
    {
    RoadMapRouter map(
        ".P.Q.......\n"
        "...........\n"
        "...........\n"
        "...........\n"
        "..b........\n"
        "SA.B......T\n",
        { { "SA" }, { "SbB" }, { "APQB" }, { "BT" } });
    EXPECT_EQ(map.Route('S', 'T'), "SBT");
    }

TEST(AStarRouter, ARouteThatEndsWhereItStartsCostsNothing)
    {
    RoadMapRouter map(KCrossroads, { { "WX" }, { "XE" } });
    uint64_t cost = 12345;
    EXPECT_EQ(map.Route('X', 'X', &cost), "X");
    EXPECT_EQ(cost, 0u);
    }

TEST(AStarRouter, FailsWithoutARoadNearAnEnd)
    {
    RoadMapRouter map(KCrossroads, { { "WX" }, { "XE" } });
    const Point x = map.Map().At('X');
    // The default maximum road distance is 100 m.
    const Point far(x.x, x.y + 120 * 32);
    uint64_t cost = 0;
    EXPECT_EQ(ResultOf([&] { map.router->CalculateRoute(PointAt(far), PointAt(x), false, &cost, nullptr); }), KErrorNoRoadsNearStartOfRoute);
    EXPECT_EQ(ResultOf([&] { map.router->CalculateRoute(PointAt(x), PointAt(far), false, &cost, nullptr); }), KErrorNoRoadsNearEndOfRoute);
    // The router stays usable.
    EXPECT_EQ(map.Route('W', 'E'), "WXE");
    }

// Times and distances are those of the cheapest routes without turns; a point far from the roads
// leaves its column empty, and a point on the start's own node costs nothing.
TEST(AStarRouter, TimeAndDistanceMatrix)
    {
    RoadMapRouter map(KCrossroads, { { "WX" }, { "XE" }, { "XN" }, { "NQ" }, { "QE" } });
    AStarTestMap& m = map.Map();
    const Point far(m.At('S').x, m.At('S').y - 150 * 32);
    const std::vector<Point> from { m.At('W'), m.At('X'), far };
    const std::vector<Point> to { m.At('X'), m.At('E'), far, m.At('X') };
    const std::vector<uint32_t> matrix = map.router->TimeAndDistanceMatrix(from, to, LocationMatchParam(), nullptr);
    ASSERT_EQ(matrix.size(), from.size() * to.size() * 2);
    auto pair = [&](size_t i, size_t j) { return std::make_pair(matrix[2 * (i * to.size() + j)], matrix[2 * (i * to.size() + j) + 1]); };

    const std::vector<AStar::TArc>& arcs = map.router->Network().Arcs();
    const uint32_t wx = arcs[0].length;
    const uint32_t xe = arcs[1].length;
    EXPECT_EQ(pair(0, 0).second, wx);
    EXPECT_EQ(pair(0, 1).second, wx + xe);
    EXPECT_GT(pair(0, 1).first, pair(0, 0).first);
    // Two points on one node get the same answer.
    EXPECT_EQ(pair(0, 3), pair(0, 0));
    EXPECT_EQ(pair(1, 0), std::make_pair(0u, 0u));
    EXPECT_EQ(pair(1, 3), std::make_pair(0u, 0u));
    for (size_t i = 0; i < from.size(); i++)
        EXPECT_EQ(pair(i, 2), std::make_pair(0xFFFFFFFFu, 0xFFFFFFFFu)) << i;
    for (size_t j = 0; j < to.size(); j++)
        EXPECT_EQ(pair(2, j), std::make_pair(0xFFFFFFFFu, 0xFFFFFFFFu)) << j;

    // The router is left ready for routes.
    EXPECT_EQ(map.Route('W', 'E'), "WXE");
    }

// A range along a straight road from its middle reaches as far as the limit buys either way; a
// limit of 0 reaches nothing. (The road runs slantwise: the polygons of a line with no height are empty.)
TEST(AStarRouter, RangesReachAsFarAsTheLimit)
    {
    AStarTestMap map;
    const Point west(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    const Point east(west.x + 1000 * 32, west.y + 500 * 32);
    map.AddRoad(1, { west, east }, RoadInfo(10));
    AStar::CRouter router(nullptr, map.DataBases(), false, nullptr);
    router.profile.shortest = true;
    router.SetProfileInternal();
    const Point middle(west.x + 500 * 32, west.y + 250 * 32);
    // In shortest mode a cost is a distance on the ground, a little over half a map metre here.
    const uint32_t half = router.Network().Arcs()[0].length / 2;

    EXPECT_EQ(router.Range(middle, 0).Contours(), 0u);
    const Rect quarter = router.Range(middle, half / 2).CBox();
    const Rect whole = router.Range(middle, half * 3).CBox();
    // The polygons are drawn on cells of 32 m widened by a cell.
    EXPECT_GT(quarter.Width(), 450 * 32);
    EXPECT_LT(quarter.Width(), 650 * 32);
    EXPECT_TRUE(quarter.Contains(middle));
    EXPECT_GT(whole.Width(), 1000 * 32);
    EXPECT_LT(whole.Width(), 1200 * 32);
    }

namespace {

/** A router without a range search of its own, which leaves ranges to the default A* range router. */
class RangeOnlyRouter: public HalvorineTest::TestRouter
    {
    public:
    using TestRouter::TestRouter;

    protected:
    std::unique_ptr<CRouter> NewRangeRouter(const Rect& aArea) override { return Router::CRouter::NewRangeRouter(aArea); }
    };

} // namespace

TEST(AStarRouter, TheDefaultRangeSearchesWithAnAStarRouterOverTheMap)
    {
    AStarTestMap roads;
    const Point west(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    roads.AddRoad(1, { west, Point(west.x + 1000 * 32, west.y + 500 * 32) }, RoadInfo(10));
    auto engine = std::make_shared<FrameworkEngine>(String());
    auto map = std::make_shared<CMap>(std::make_shared<FrameworkMapDataSet>(engine, std::move(roads.database)));
    RangeOnlyRouter router(map);
    // Ten seconds of travel from the west end.
    const Outline range = router.Range(west, 10 * Router::KCostPerSecond);
    ASSERT_NE(router.rangeRouter, nullptr);
    EXPECT_EQ(router.rangeRouter->RouterType(), RouterType::KAStar);
    EXPECT_GT(range.Contours(), 0u);
    EXPECT_TRUE(range.CBox().Contains(west));
    EXPECT_FALSE(router.rangeRouter->Extent().IsEmpty());
    }

// Arc lengths are whole metres: a chain of 1.49 m arcs costs 1 an arc while the distance estimate
// drops by nearly 1.5 along each. X is settled first by the road S-B-X (27 m) before the chain from
// Z, which costs 20 + 6, reaches it; it must be opened again for the route on to G to be the best.
TEST(AStarRouter, ASettledNodeIsOpenedAgainByACheaperPath)
    {
    AStarTestMap map;
    const Point x(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    // Map units per metre on the ground here.
    const OutlinePoint probe[2] = { OutlinePoint(x), OutlinePoint(x.x + 32000, x.y) };
    const double unit = 32000 / Router::ArcDistance(*map.database, probe, probe + 2);
    auto at = [&](double aEast, double aNorth) { return Point(x.x + int32_t(std::lround(aEast * unit)), x.y + int32_t(std::lround(aNorth * unit))); };
    const double link = 1.49;
    const Point z = at(-6 * link, 0);
    const Point s = at(-6 * link, 20);
    map.AddRoad(1, { s, z }, RoadInfo(10));
    for (int k = 0; k < 6; k++)
        map.AddRoad(uint64_t(2 + k), { at((k - 6) * link, 0), at((k - 5) * link, 0) }, RoadInfo(10));
    // S to X bent out to the north-east, 27 m long.
    double low = 0;
    double high = 20;
    Point bend;
    for (int i = 0; i < 40; i++)
        {
        const double out = (low + high) / 2;
        bend = at(-3 * link + out, 10 + out);
        const OutlinePoint road[3] = { OutlinePoint(s), OutlinePoint(bend), OutlinePoint(x) };
        (Router::ArcDistance(*map.database, road, road + 3) < 27.2 ? low : high) = out;
        }
    map.AddRoad(8, { s, bend, x }, RoadInfo(10));
    const Point g = at(200, 0);
    map.AddRoad(9, { x, g }, RoadInfo(10));

    AStar::CRouter router(nullptr, map.DataBases(), false, nullptr);
    router.profile.shortest = true;
    router.SetProfileInternal();
    uint64_t chainLength = 0;
    uint64_t bentLength = 0;
    uint64_t onwards = 0;
    for (const AStar::TArc& arc: router.Network().Arcs())
        (arc.id == 8 ? bentLength : arc.id == 9 ? onwards : chainLength) += arc.length;
    ASSERT_EQ(chainLength, 26u);
    ASSERT_EQ(bentLength, 27u);
    uint64_t cost = 0;
    router.CalculateRoute(PointAt(s), PointAt(g), false, &cost, nullptr);
    EXPECT_EQ(cost, chainLength + onwards);
    EXPECT_EQ(router.RouteNodes().size(), 9u);
    }

// A road closed by traffic information is routed round, its pieces stay closed when a route point
// splits it, and the speed on it is 0; a point with no road near has no limit.
TEST(AStarRouter, TrafficInformationClosesRoads)
    {
    RoadMapRouter map(KCrossroads, { { "WX" }, { "XE" }, { "XN" }, { "NQ" }, { "QE" } });
    AStar::CRouter& router = *map.router;
    EXPECT_EQ(map.Route('X', 'N'), "XN");
    const AStar::TArc* xn = &router.Network().Arcs()[2];
    ASSERT_EQ(xn->id, 3u);
    router.AddSpeedLimit(1, std::vector<Router::TArcAndDirection> { { xn, true }, { xn, false } }, 0, 0);
    EXPECT_EQ(map.Route('X', 'N'), "XEQN");

    const Point x = map.Map().At('X');
    const Point n = map.Map().At('N');
    const RoutePointInternal middle = PointAt(Point((x.x + n.x) / 2 + 64, (x.y + n.y) / 2));
    EXPECT_EQ(ResultOf([&] { router.CalculateRoute(middle, PointAt(n), false, nullptr, nullptr); }), KErrorRouteStartAndEndNotConnected);
    EXPECT_EQ(router.GetTrafficInfoSpeed(middle, VehicleType::KMotorVehicle), 0);
    EXPECT_EQ(router.GetTrafficInfoSpeed(PointAt(Point(x.x, x.y - 150 * 32)), VehicleType::KMotorVehicle), 255);

    router.DeleteSpeedLimit(1);
    EXPECT_EQ(map.Route('X', 'N'), "XN");
    }

// At the equator a degree of latitude is 110.6 km, not the 111.3 km of a degree of longitude: a
// distance estimate made with the one figure overshoots northwards by two thirds of a percent. The
// route north then east (S-A-G, 1998 m) would be settled before B, whose estimate overshoots by
// 7 m, though S-B-G is 5 m shorter.
TEST(AStarRouter, TheDistanceEstimateStaysShortAtTheEquator)
    {
    AStarTestMap map;
    auto at = [](int32_t aEast, int32_t aNorth) { return Point(aEast * 32, aNorth * 32); };
    map.AddRoad(1, { at(0, 0), at(50, 500), at(0, 1000) }, RoadInfo(10));
    map.AddRoad(2, { at(0, 1000), at(1000, 1000) }, RoadInfo(10));
    map.AddRoad(3, { at(0, 0), at(1000, 0) }, RoadInfo(10));
    map.AddRoad(4, { at(1000, 0), at(1000, 1000) }, RoadInfo(10));
    AStar::CRouter router(nullptr, map.DataBases(), false, nullptr);
    router.profile.shortest = true;
    router.SetProfileInternal();
    uint64_t byA = 0;
    uint64_t byB = 0;
    for (const AStar::TArc& arc: router.Network().Arcs())
        (arc.id <= 2 ? byA : byB) += arc.length;
    ASSERT_LT(byB, byA);
    uint64_t cost = 0;
    router.CalculateRoute(PointAt(at(0, 0)), PointAt(at(1000, 1000)), false, &cost, nullptr);
    EXPECT_EQ(cost, byB);
    }
