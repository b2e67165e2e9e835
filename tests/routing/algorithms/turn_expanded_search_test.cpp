// The turn-expanded router's search: routes over small road maps, and routes over OpenStreetMap's
// Gothenburg network that cost what Boost.Graph's Dijkstra finds over the same turn-expanded arcs.
#include "routing/algorithms/turn_expanded_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mapdata/writable/memory_map_database.h"
#include "routing/route.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "turn_expanded_test_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr uint32_t KPrivate = FeatureInfo::KMotorVehiclesRestrictedFlag;

FeatureInfo Private()
    {
    return FeatureInfo::FromWord(RoadInfo(10).Word() | KPrivate);
    }

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
constexpr uint64_t KUnreached = std::numeric_limits<uint64_t>::max();

/**
std::less of costs, as a type of this file's own: Boost's search and its heap instantiated with it
are this file's, built optimised, where the linker would otherwise keep another test file's
unoptimised copy of the same instantiation.
*/
struct TSearchLess
    {
    bool operator()(uint64_t a, uint64_t b) const
        {
        return a < b;
        }
    };

/**
The cost of the cheapest route from the router's start node to its end node as Boost's Dijkstra
finds it over the router's nodes and arcs as they stand after a search, temporary ones included:
an arc costs its from-node's cost and its own. Restricted nodes other than the two route-point
nodes are left out, so the caller takes routes whose roads at both ends are not restricted.

The stored graph is built once, with room for the temporary nodes; a route replaces the arcs of
the nodes it split, adds those of its temporary nodes, and puts the stored ones back afterwards.
*/
class TeDijkstra
    {
    public:
    uint64_t Cost(const CTurnExpandedRouter& aRouter)
        {
        const std::vector<CRoadNode>& nodes = *aRouter.nodes;
        const size_t stored = nodes.size() - aRouter.temporaryNodeCount;
        if (!m_graph)
            Build(aRouter, stored);
        EXPECT_LE(aRouter.temporaryNodeCount, KTemporaryRoom);
        std::vector<uint32_t> changed;
        for (const auto& [copy, index]: aRouter.savedSplitNodes)
            changed.push_back(index);
        for (size_t i = stored; i < nodes.size(); i++)
            changed.push_back(uint32_t(i));
        for (const uint32_t node: changed)
            {
            boost::clear_out_edges(node, *m_graph);
            AddArcs(aRouter, nodes[node]);
            }
        std::vector<uint64_t> distance(boost::num_vertices(*m_graph));
        try
            {
            boost::dijkstra_shortest_paths(*m_graph, aRouter.startNode, boost::distance_map(distance.data())
                                                                            .distance_inf(KUnreached)
                                                                            .distance_zero(uint64_t(0))
                                                                            .distance_compare(TSearchLess())
                                                                            .visitor(TStopAt { {}, aRouter.endNode }));
            }
        catch (const TStopAt&)
            {
            }
        // The stored arcs back: each split node as it was first saved.
        for (const uint32_t node: changed)
            boost::clear_out_edges(node, *m_graph);
        for (auto saved = aRouter.savedSplitNodes.rbegin(); saved != aRouter.savedSplitNodes.rend(); ++saved)
            {
            boost::clear_out_edges(saved->second, *m_graph);
            AddArcs(aRouter, saved->first);
            }
        return distance[aRouter.endNode];
        }

    private:
    static constexpr uint32_t KTemporaryRoom = 64;

    /** Ends the search once the end node is settled: its distance is final then. */
    struct TStopAt: public boost::default_dijkstra_visitor
        {
        size_t target;
        void examine_vertex(size_t aVertex, const BoostGraph&) const
            {
            if (aVertex == target)
                throw *this;
            }
        };

    void Build(const CTurnExpandedRouter& aRouter, size_t aStored)
        {
        m_graph = std::make_unique<BoostGraph>(aStored + KTemporaryRoom);
        for (size_t i = 0; i < aStored; i++)
            AddArcs(aRouter, (*aRouter.nodes)[i]);
        // Split nodes as they were before the split.
        for (const auto& [copy, index]: aRouter.savedSplitNodes)
            boost::clear_out_edges(index, *m_graph);
        for (auto saved = aRouter.savedSplitNodes.rbegin(); saved != aRouter.savedSplitNodes.rend(); ++saved)
            {
            boost::clear_out_edges(saved->second, *m_graph);
            AddArcs(aRouter, saved->first);
            }
        }

    void AddArcs(const CTurnExpandedRouter& aRouter, const CRoadNode& aFrom)
        {
        const std::vector<CRoadNode>& nodes = *aRouter.nodes;
        for (size_t i = 0; i < aFrom.outArcs.size(); i++)
            {
            const CTurnArc& arc = aRouter.turnArcs[aFrom.outArcs[i]];
            if (arc.cost == Router::KImpassable || aFrom.cost == Router::KImpassable || !Usable(aRouter, arc.fromNode) ||
                !Usable(aRouter, arc.toNode) || arc.toNode == aRouter.startNode || arc.toNode >= nodes.size())
                continue;
            boost::add_edge(arc.fromNode, arc.toNode, uint64_t(aFrom.cost) + arc.cost, *m_graph);
            }
        }

    static bool Usable(const CTurnExpandedRouter& aRouter, uint32_t aNode)
        {
        return !(*aRouter.nodes)[aNode].restricted || aNode == aRouter.startNode || aNode == aRouter.endNode;
        }

    std::unique_ptr<BoostGraph> m_graph;
    };

/** The router built from the Gothenburg roads, once. */
struct Gothenburg
    {
    Gothenburg(): map(OsmNetworkMemoryMap()), router(nullptr, { map.get() }, nullptr, false, nullptr) { }

    std::unique_ptr<CMemoryMapDataBase> map;
    CTurnExpandedRouter router;
    };

Gothenburg& GothenburgRouter()
    {
    static Gothenburg gothenburg;
    return gothenburg;
    }

/**
aPairs routes between points halfway along the first segment of random ways cost what Dijkstra
finds, or fail with 61 where it finds nothing. Pairs whose roads at either end are restricted
are passed over.
*/
void ExpectGothenburgAgrees(unsigned aPairs, unsigned aSeed)
    {
    CTurnExpandedRouter& router = GothenburgRouter().router;
    // Route points find their stretches by a binary search over the stored nodes' ids; the last
    // route's temporary nodes follow them until the next route clears them.
    const auto stored = router.nodes->end() - std::ptrdiff_t(router.temporaryNodeCount);
    ASSERT_TRUE(std::is_sorted(router.nodes->begin(), stored,
                               [](const CRoadNode& a, const CRoadNode& b) { return a.mapObjectId < b.mapObjectId; }));
    const std::vector<OsmWay>& ways = OsmNetworkWays();
    const std::shared_ptr<Projection> projection = GothenburgRouter().map->Projection();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, ways.size() - 1);
    auto pointOn = [&](const OsmWay& aWay)
        {
        const std::vector<Point2<double>>& ring = aWay.rings.front();
        const Point2<double> p = projection->Project(Point2<double>((ring[0].x + ring[1].x) / 2, (ring[0].y + ring[1].y) / 2));
        return TePointAt(Point(int32_t(std::lround(p.x)), int32_t(std::lround(p.y))));
        };
    auto restrictedEnd = [&](uint32_t aNode)
        {
        const CRoadNode& node = (*router.nodes)[aNode];
        return node.outArcs.empty() || (*router.nodes)[router.turnArcs[node.outArcs[0]].toNode].restricted;
        };
    TeDijkstra dijkstra;
    unsigned unmatched = 0;
    unsigned compared = 0;
    unsigned routed = 0;
    for (unsigned tries = 0; compared < aPairs && tries < aPairs * 10; tries++)
        {
        const OsmWay& a = ways[pick(random)];
        const OsmWay& b = ways[pick(random)];
        if (a.area || b.area)
            continue;
        uint64_t cost = 0;
        const uint32_t error = ResultOf([&] { router.CalculateRoute(pointOn(a), pointOn(b), false, &cost, nullptr); });
        if (error != KErrorNone && error != KErrorRouteStartAndEndNotConnected)
            {
            unmatched++;
            continue;
            }
        if (restrictedEnd(router.startNode))
            continue;
        // The end's road: where the arcs into the end node come from.
        bool endRestricted = false;
        for (const CTurnArc& arc: router.turnArcs)
            if (arc.toNode == router.endNode)
                endRestricted = endRestricted || (*router.nodes)[arc.fromNode].restricted;
        if (endRestricted)
            continue;
        SCOPED_TRACE("ways " + std::to_string(a.id) + " to " + std::to_string(b.id));
        const uint64_t expected = dijkstra.Cost(router);
        compared++;
        if (expected == KUnreached)
            {
            EXPECT_EQ(error, KErrorRouteStartAndEndNotConnected);
            continue;
            }
        ASSERT_EQ(error, KErrorNone);
        EXPECT_EQ(cost, expected);
        routed++;
        }
    EXPECT_EQ(compared, aPairs);
    EXPECT_GT(routed, compared / 2);
    // Points on paths that cars may not use find no road near enough now and then, not often.
    EXPECT_LT(unmatched, aPairs / 4);
    }

// A crossroads X with a ring road from its east arm round to its north arm.
constexpr const char* KCrossroads =
    "......N.....Q\n"
    ".............\n"
    "W.....X.....E\n"
    ".............\n"
    "......S......\n";

} // namespace

// Each case: the roads of a drawing, the route asked for and the letters it passes, or the code it fails with.
TEST(TurnExpandedSearch, RoutesOverRoadMaps)
    {
    // A private drive at each end, and a private short cut B-C in the middle.
    const char* drives =
        "S..A..B.....C..D..T\n"
        "...................\n"
        "......E.....F......\n";
    struct Case
        {
        const char* what;
        const char* drawing;
        std::initializer_list<TeMapRoad> roads;
        char from;
        char to;
        const char* route;
        };
    const Case cases[] = {
        { "two-way roads: the short way", KCrossroads, { { "WX" }, { "XE" }, { "XN" }, { "XS" }, { "NQ" }, { "QE" } }, 'W', 'N', "WXN" },
        { "X-N one way towards X", KCrossroads, { { "WX" }, { "XE" }, { "NX", RoadInfo(10, true) }, { "XS" }, { "NQ" }, { "QE" } }, 'W', 'N',
          "WXEQN" },
        { "and with the one way", KCrossroads, { { "WX" }, { "XE" }, { "NX", RoadInfo(10, true) }, { "XS" }, { "NQ" }, { "QE" } }, 'N', 'W',
          "NXW" },
        { "public short cut", drives, { { "SA", Private() }, { "AB" }, { "BC" }, { "BE" }, { "EF" }, { "FC" }, { "CD" }, { "DT", Private() } },
          'S', 'T', "SABCDT" },
        { "private drives at both ends are open, a private short cut is not", drives,
          { { "SA", Private() }, { "AB" }, { "BC", Private() }, { "BE" }, { "EF" }, { "FC" }, { "CD" }, { "DT", Private() } }, 'S', 'T',
          "SABEFCDT" },
        { "the private short cut from its own end", drives,
          { { "SA", Private() }, { "AB" }, { "BC", Private() }, { "BE" }, { "EF" }, { "FC" }, { "CD" }, { "DT", Private() } }, 'B', 'T',
          "BEFCDT" },
        { "only a private road between two public ones", drives, { { "AB" }, { "BC", Private() }, { "CD" } }, 'A', 'D', "61" },
        { "disconnected", KCrossroads, { { "WX" }, { "NQ" } }, 'W', 'N', "61" },
    };
    for (const Case& c: cases)
        {
        TeRoadMapRouter map(c.drawing, c.roads);
        EXPECT_EQ(map.Route(c.from, c.to), c.route) << c.what;
        }
    }

// A one-way street from N past the corner X to S, or only one of its halves, meets the two-way
// W-X-E; S-F-E leads round. A point on the corner sets off along, or arrives by, whichever road
// leads best, whatever road its matching rates best (of equals, the road listed last): once it
// had to leave along a one-way street that starts there, or arrive by one that ends there, round
// the block.
TEST(TurnExpandedSearch, PointsOnAJunctionUseEveryRoadThere)
    {
    const char* corner =
        "......N......\n"
        ".............\n"
        "W.....X.....E\n"
        ".............\n"
        "......S.....F\n";
    const FeatureInfo oneWay = RoadInfo(10, true);
    struct Case
        {
        const char* what;
        std::initializer_list<TeMapRoad> roads;
        char from;
        char to;
        const char* route;
        };
    const Case cases[] = {
        { "leaving where a one-way street starts", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "XS", oneWay } }, 'X', 'E', "XE" },
        { "the one-way street listed first", { { "XS", oneWay }, { "WX" }, { "XE" }, { "SF" }, { "FE" } }, 'X', 'E', "XE" },
        { "and along it", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "XS", oneWay } }, 'X', 'S', "XS" },
        { "arriving where a one-way street ends", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "SX", oneWay } }, 'W', 'X', "WX" },
        { "and by it", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "SX", oneWay } }, 'S', 'X', "SX" },
        { "leaving where a one-way street passes", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "NXS", oneWay } }, 'X', 'W', "XW" },
        { "arriving where a one-way street passes", { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "NXS", oneWay } }, 'E', 'X', "EX" },
    };
    for (const Case& c: cases)
        {
        TeRoadMapRouter map(corner, c.roads);
        EXPECT_EQ(map.Route(c.from, c.to), c.route) << c.what;
        // A metre off the corner is on the corner too; snapped there, the same.
        auto nearCorner = [&](char aLetter)
            {
            const Point p = map.map.At(aLetter);
            return TePointAt(aLetter == 'X' ? Point(p.x + 20, p.y + 20) : p);
            };
        EXPECT_EQ(map.Route(nearCorner(c.from), nearCorner(c.to)), c.route) << c.what << ", a metre off";
        EXPECT_EQ(map.Route(TePointAt(map.map.At(c.from)), TePointAt(map.map.At(c.to)), nullptr, true), c.route) << c.what << ", snapped";
        }
    }

// A route from a point to the same point, on a corner or along a street, is no drive at all:
// once it left the point and came back round the block.
TEST(TurnExpandedSearch, RouteFromAPointToItself)
    {
    TeRoadMapRouter map("W.....X.....E\n"
                        ".............\n"
                        "......S.....F\n",
                        { { "WX" }, { "XE" }, { "SF" }, { "FE" }, { "XS", RoadInfo(10, true) } });
    CTurnExpandedRouter& router = *map.router;
    const Point x = map.map.At('X');
    const Point s = map.map.At('S');
    for (const Point& p: { x, Point(x.x + 320, x.y), Point((x.x + s.x) / 2, (x.y + s.y) / 2) })
        {
        uint64_t cost = 0;
        ASSERT_EQ(ResultOf([&] { router.CalculateRoute(TePointAt(p), TePointAt(p), false, &cost, nullptr); }), KErrorNone) << p.x << " " << p.y;
        EXPECT_EQ(router.route.size(), 2u) << p.x << " " << p.y;
        const std::unique_ptr<Route> route = router.CreateRoute();
        EXPECT_EQ(route->Distance(), 0.0) << p.x << " " << p.y;
        EXPECT_TRUE(route->Segments().empty()) << p.x << " " << p.y;
        }
    }

// The search leaves the graph as it found it, whatever it split, and a new search number makes
// every label stale at once.
TEST(TurnExpandedSearch, ClearRouteRestoresTheGraph)
    {
    TeRoadMapRouter map(KCrossroads, { { "WXE" }, { "XN" }, { "XS" }, { "NQ" }, { "QE" } });
    CTurnExpandedRouter& router = *map.router;
    const std::vector<CRoadNode> before = *router.nodes;
    const size_t arcs = router.turnArcs.size();
    const uint32_t search = router.searchNumber;
    // Two points on W-X-E: both splits land on the same stretch, the second on a half of the first.
    const Point w = map.map.At('W');
    const Point x = map.map.At('X');
    EXPECT_EQ(ResultOf([&] { router.CalculateRoute(TePointAt(Point(x.x - 320, x.y - 32)), TePointAt(Point(w.x + 320, w.y + 32)), false,
                                                   nullptr, nullptr); }),
              KErrorNone);
    EXPECT_GT(router.temporaryNodeCount, 4u);
    EXPECT_EQ(router.savedSplitNodes.size(), 4u);
    router.ClearRoute();
    EXPECT_EQ(router.searchNumber, search + 2);  // one from the search's own start
    EXPECT_EQ(router.turnArcs.size(), arcs);
    EXPECT_EQ(router.labels.size(), before.size());
    EXPECT_EQ(router.temporaryNodeCount, 0u);
    EXPECT_TRUE(router.splitRecords.empty());
    ASSERT_EQ(router.nodes->size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
        {
        const CRoadNode& a = before[i];
        const CRoadNode& b = (*router.nodes)[i];
        EXPECT_TRUE(a.position == b.position && a.length == b.length && a.firstPoint == b.firstPoint && a.lastPoint == b.lastPoint &&
                    a.outArcs.size() == b.outArcs.size())
            << "node " << i;
        }
    // An idle router changes only its search number.
    router.ClearRoute();
    EXPECT_EQ(router.searchNumber, search + 3);
    EXPECT_EQ(router.nodes->size(), before.size());
    }

// A node that cannot be travelled is labelled when reached but leads nowhere; a node whose key,
// its cost from the start plus the estimate, would reach 0xFFFFFFFF is not even labelled.
TEST(TurnExpandedSearch, ImpassableNodesAreReachedButNotLeft)
    {
    TeRoadMapRouter map(KCrossroads, { { "WX" }, { "XE" }, { "EQ" } });
    CTurnExpandedRouter& router = *map.router;
    // Costs stay cached while the profile does not change; X-E (road 2) gives nodes 2 and 3,
    // E-Q nodes 4 and 5, and neither X-E node is split by a route from W to Q.
    ASSERT_EQ(map.Route('W', 'Q'), "WXEQ");
    auto labelled = [&](uint32_t aNode)
        {
        const CRoadNodeLabel& label = router.labels[aNode];
        return label.searchNumber == router.searchNumber && (label.flags & CRoadNodeLabel::KReached) != 0;
        };
    const uint32_t stored = (*router.nodes)[2].cost;
    (*router.nodes)[2].cost = Router::KImpassable;
    EXPECT_EQ(map.Route('W', 'Q'), std::to_string(KErrorRouteStartAndEndNotConnected));
    EXPECT_TRUE(labelled(2));
    EXPECT_FALSE(labelled(4));
    // Passable, but dear enough that E-Q's key passes the limit though its cost does not.
    const uint32_t entry = router.labels[2].cost;
    (*router.nodes)[2].cost = Router::KImpassable - 1 - entry - 3;
    EXPECT_EQ(map.Route('W', 'Q'), std::to_string(KErrorRouteStartAndEndNotConnected));
    EXPECT_TRUE(labelled(2));
    EXPECT_FALSE(labelled(4));
    (*router.nodes)[2].cost = stored;
    EXPECT_EQ(map.Route('W', 'Q'), "WXEQ");
    EXPECT_TRUE(labelled(4));
    }

// A hundred pairs keep CI quick under the sanitizers; the full run compares a thousand.
TEST(TurnExpandedSearch, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(100, 208);
    }

TEST(TurnExpandedSearchFull, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(1000, 2080);
    }
