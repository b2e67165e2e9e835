// The compact route graph over route table 18 from the test writer: what a damaged table fails
// with, the search of roads by object id, the road nearest a route point and the polygon test.
#include "routing/algorithms/compact_route_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/dynamic_routing_info.h"
#include "routing/profile_internal.h"
#include "routing/route_profile.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"
#include "compact_test_graph.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Compact;
using namespace HalvorineTest;

namespace {

/*
    C ---2--- D
    |         |
    1         3          one metre is 32 map units
    |         |
    A ---0--- B          A (0, 0), B (3200, 0), C (0, 3200), D (3200, 3200)
*/
TeGraph Square()
    {
    return CompactGraph({ { { 0, 0 }, { 3200, 0 } }, { { 0, 0 }, { 0, 3200 } }, { { 0, 3200 }, { 3200, 3200 } },
                          { { 3200, 3200 }, { 3200, 0 } } });
    }

/** The last road without its backward node: an odd node count. */
void LeaveOutLastNode(TeGraph& aGraph)
    {
    aGraph.arcs.pop_back();
    for (std::vector<TeArc>& arcs: aGraph.arcs)
        std::erase_if(arcs, [&](const TeArc& aArc) { return aArc.target >= aGraph.arcs.size(); });
    }

uint32_t ConstructionResult(const TeGraph& aGraph, const TeTableOptions& aOptions = { })
    {
    const CompactMap map(aGraph, aOptions);
    return ResultOf([&] { CRouteGraph graph(*map.dataBase, String("_route")); });
    }

} // namespace

TEST(CompactRouteGraph, HeaderLengthAndVersion)
    {
    struct Case { uint32_t length; std::vector<uint8_t> extra; uint32_t version; uint32_t want; };
    const Case cases[] =
        {
        { 8, { }, 0, KErrorNone }, { 10, { 1, 2 }, 0, KErrorNone }, { 7, { }, 0, KErrorUnknownDataFormat },
        { 8, { }, 1, KErrorUnknownDataFormat },
        };
    for (const Case& c: cases)
        {
        TeTableOptions options;
        options.headerLength = c.length;
        options.headerExtra = c.extra;
        options.version = c.version;
        EXPECT_EQ(ConstructionResult(Square(), options), c.want) << c.length << " " << c.version;
        }
    }

TEST(CompactRouteGraph, EmptyGraphHasTheTwoExtraNodesAndOneRoad)
    {
    TeGraph empty;
    empty.roadTypes = CompactRoadTypes();
    const CompactMap map(empty);
    const CRouteGraph graph(*map.dataBase, String("_route"));
    EXPECT_EQ(graph.NodeCount(), 0u);
    EXPECT_EQ(graph.Nodes().size(), 2u);
    EXPECT_EQ(graph.Roads().size(), 1u);
    EXPECT_EQ(graph.RoadTypeArray()->size(), 2u);
    }

TEST(CompactRouteGraph, ReadsTheNodesRoadsAndArcs)
    {
    const TeGraph square = Square();
    const CompactMap map(square);
    const CRouteGraph graph(*map.dataBase, String("_route"));
    ASSERT_EQ(graph.NodeCount(), 8u);
    ASSERT_EQ(graph.Roads().size(), 5u);
    for (uint32_t n = 0; n < 8; n++)
        {
        EXPECT_EQ(graph.Nodes()[n].x, square.NodePosition(n).x);
        EXPECT_EQ(graph.Nodes()[n].y, square.NodePosition(n).y);
        ASSERT_EQ(graph.Nodes()[n + 1].firstArc - graph.Nodes()[n].firstArc, square.arcs[n].size());
        for (size_t a = 0; a < square.arcs[n].size(); a++)
            EXPECT_EQ(graph.TurnArcs()[graph.Nodes()[n].firstArc + a].target, square.arcs[n][a].target);
        EXPECT_EQ(graph.RoadTypeIndex(n), n & 1);
        }
    EXPECT_EQ(graph.Nodes()[8].firstArc, graph.TurnArcs().size());
    for (size_t k = 0; k < 4; k++)
        {
        EXPECT_EQ(graph.Roads()[k].length, 100u);
        EXPECT_EQ(graph.Roads()[k].id, map.file.table.objectIds[k]);
        }
    EXPECT_EQ(graph.Roads()[4].id, 0u);
    }

// Targets and indexes outside what the table holds, and counts beyond its bytes, are damage.
TEST(CompactRouteGraph, RefusesValuesOutsideTheTable)
    {
    struct Case { const char* what; void (*damage)(TeGraph&, TeTableOptions&); uint32_t want; };
    const Case cases[] =
        {
        { "target beyond the nodes", [](TeGraph& g, TeTableOptions&) { g.arcs[3][0].target = 8; }, KErrorCorrupt },
        { "target beyond 32 bits", [](TeGraph& g, TeTableOptions&) { g.arcs[3][0].target = uint64_t(1) << 32; }, KErrorOverflow },
        { "road type beyond the types", [](TeGraph& g, TeTableOptions&) { g.roads[2].roadType = 2; }, KErrorCorrupt },
        { "reverse type beyond the types", [](TeGraph& g, TeTableOptions&) { g.roadTypes[1].reverse = 7; }, KErrorCorrupt },
        { "lone forward node's type beyond the types", [](TeGraph& g, TeTableOptions&) { LeaveOutLastNode(g); g.roads[3].roadType = 2; },
          KErrorCorrupt },
        { "lone forward node", [](TeGraph& g, TeTableOptions&) { LeaveOutLastNode(g); }, KErrorNone },
        { "six-byte 32-bit varint", [](TeGraph&, TeTableOptions& o) { o.longVarints.push_back({ TeField::KLength, 2, 0, 6 }); },
          KErrorCorrupt },
        { "five-byte 32-bit varint", [](TeGraph&, TeTableOptions& o) { o.longVarints.push_back({ TeField::KLength, 2, 0, 5 }); },
          KErrorNone },
        };
    for (const Case& c: cases)
        {
        TeGraph graph = Square();
        TeTableOptions options;
        c.damage(graph, options);
        EXPECT_EQ(ConstructionResult(graph, options), c.want) << c.what;
        }
    }

TEST(CompactRouteGraph, NodeCountBeyondTheTableAllocatesNothing)
    {
    const CompactMap map(Square());
    std::vector<uint8_t> bytes = map.file.file.bytes;
    // Nine bytes of varint for a count of 2^56 nodes, over the count and the first records.
    const size_t count = size_t(map.file.table.position + 4 + map.file.table.headerLength);
    for (size_t i = 0; i < 8; i++)
        bytes[count + i] = 0x80;
    bytes[count + 8] = 0x01;
    CType1MapDataBase dataBase(std::make_unique<MemoryInputStream>(bytes.data(), int64_t(bytes.size())));
    const AllocationWatch watch;
    EXPECT_EQ(ResultOf([&] { CRouteGraph graph(dataBase, String("_route")); }), KErrorCorrupt);
    EXPECT_LT(watch.Largest(), bytes.size() * 8);
    }

TEST(CompactRouteGraph, FindsEveryRoadByIdWhateverTheirOrder)
    {
    // Ids stored in descending order, the last one above the all-zero end entry.
    TeTableOptions options;
    const uint64_t ids[] = { 0x7000000000000000, 0x500, 0x400, 0x3 };
    for (size_t k = 0; k < 4; k++)
        options.objectIds[k] = ids[k];
    const CompactMap map(Square(), options);
    const CRouteGraph graph(*map.dataBase, String("_route"));
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(graph.NodeIndexForMapObject(ids[k]), 2 * k) << k;
    EXPECT_EQ(graph.NodeIndexForMapObject(0), 0xFFFFFFFFu);
    EXPECT_EQ(graph.NodeIndexForMapObject(0x401), 0xFFFFFFFFu);
    }

TEST(CompactRouteGraph, NearestNodeChoosesTheUsableRoad)
    {
    // Road 0 (A-B) is a ferry: a point beside it takes road 1 (A-C) although road 0 is nearer.
    TeGraph graph = Square();
    const uint32_t ferry = FeatureInfo(FeatureType(Router::KVehicularFerry)).Word();
    graph.roadTypes.push_back(TeRoadType { ferry, 3, { }, 0 });
    graph.roadTypes.push_back(TeRoadType { ferry, 2, { }, 0 });
    graph.roads[0].roadType = 2;
    const CompactMap map(graph);
    CRouteGraph compact(*map.dataBase, String("_route"));
    const Router::TProfileInternal profile(RouteProfile(RouteProfileType::KCar), nullptr, compact.RoadTypeArray());
    const CRouteGraph::TNearestNodeInfo info = compact.NearestNode(profile, CompactPoint(600, 300), true);
    EXPECT_EQ(info.node, 2u);
    EXPECT_DOUBLE_EQ(info.nearestX, 0);
    EXPECT_DOUBLE_EQ(info.nearestY, 300);
    EXPECT_NEAR(info.distance, 600 / 32.0, 0.1);
    EXPECT_NEAR(info.fraction, 300 / 3200.0, 1e-3);
    EXPECT_EQ(info.headingDifference, 90);
    // Road 1 runs north from A: the point lies to its right.
    EXPECT_FALSE(info.leftSide);
    EXPECT_EQ(ResultOf([&] { compact.NearestNode(profile, CompactPoint(100000, 100000), false); }), KErrorNoRoadsNearEndOfRoute);
    // A point at a road's far end lies at fraction 1.
    }

TEST(CompactRouteGraph, SnappedPointsGoToTheNearerEnd)
    {
    struct Case { int32_t x; double fraction; };
    const Case cases[] = { { 1568, 0 }, { 1600, 1 }, { 100, 0 }, { 3100, 1 } };
    const CompactMap map(CompactGraph({ { { 0, 0 }, { 3200, 0 } }, { { 3200, 0 }, { 6400, 0 } } }));
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    // A point at a road's far end lies at fraction 1, not back at its start.
    EXPECT_DOUBLE_EQ(router.Graph().NearestNode(router.ProfileInternal(), CompactPoint(6400 + 5, 0), true).fraction, 1);
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ResultOf([&] { router.CalculateRoute(CompactPoint(c.x, 0), CompactPoint(6000, 0), true, nullptr, nullptr); }), KErrorNone);
        const CRouteCalculation& calculation = *router.Graph().Calculation();
        EXPECT_EQ(calculation.StartInfo().fraction, c.fraction) << c.x;
        EXPECT_EQ(calculation.StartInfo().distance, 0) << c.x;
        EXPECT_EQ(calculation.StartInfo().nearestX, c.fraction * 3200) << c.x;
        EXPECT_EQ(calculation.EndInfo().fraction, 1) << c.x;
        }
    }

/*
An L-shaped area over the square's corner A, its foot reaching below B: its bounding rectangle
holds both ends of road 3 (D-B), which it does not meet.

    C#--2--- D
    ##       |
    ##       3
    ##       |
    A#--0--- B
    ############
*/
TEST(CompactRouteGraph, PolygonMeetsOnlyTheRoadsItTouches)
    {
    const CompactMap map(Square());
    const CRouteGraph graph(*map.dataBase, String("_route"));
    Outline area;
    Contour& ring = area.AppendContour();
    for (const Point p: { Point(-100, -300), Point(3300, -300), Point(3300, -200), Point(1000, -200), Point(1000, 3300), Point(-100, 3300) })
        ring.AppendPoint(OutlinePoint(p));
    ring.SetClosed(true);
    const Router::CPolygonSpeedLimit limit(1, area, 10, 0);
    const bool meets[4] = { true, true, true, false };
    for (uint32_t k = 0; k < 4; k++)
        for (const uint32_t node: { 2 * k, 2 * k + 1 })
            {
            EXPECT_EQ(graph.NodeIntersects(node, limit), meets[k]) << node;
            EXPECT_EQ(graph.ArcIntersects(CRouteGraph::ArcHandle(node), limit), meets[k]) << node;
            }
    EXPECT_FALSE(graph.ArcIntersects(nullptr, limit));
    }

// A closure on road 0's nodes, named by the arcs the router gives for a point on it, sends the route around.
TEST(CompactRouteGraph, DynamicLimitsReachNodeZero)
    {
    const CompactMap map(Square());
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    const RoutePointInternal start = CompactPoint(100, 300);
    const RoutePointInternal end = CompactPoint(3100, 300);
    uint64_t open = 0;
    router.CalculateRoute(start, end, false, &open, nullptr);
    const std::vector<Router::TArcAndDirection> arcs = router.NearestArcs(CompactPoint(1600, 0));
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].arc, CRouteGraph::ArcHandle(0));
    router.AddSpeedLimit(1, arcs, 0, 0);
    router.SetProfileInternal();
    uint64_t closed = 0;
    router.CalculateRoute(start, end, false, &closed, nullptr);
    const std::vector<uint32_t>& nodes = router.Graph().Calculation()->RouteNodes();
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 0u) + std::count(nodes.begin(), nodes.end(), 1u), 0);
    EXPECT_GT(closed, open);
    }
