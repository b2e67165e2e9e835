// The compact turn-expanded router over route table 18 from the test writer: routes over
// OpenStreetMap's Gothenburg network cost what Boost.Graph's Dijkstra finds over the same
// turn-expanded graph, and the router's own answers on small graphs.
#include "routing/algorithms/turn_expanded_compact_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "routing/algorithms/compact_route_calculation.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "support/sample_size.h"
#include "compact_test_graph.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Compact;
using namespace HalvorineTest;

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint64_t>>;
constexpr uint64_t KUnreached = std::numeric_limits<uint64_t>::max();

/**
std::less of costs, as a type of this file's own: Boost's searches instantiated with it are this
file's, built optimised, where the linker would otherwise keep another test file's unoptimised
copy of the same instantiation.
*/
struct TCompactLess
    {
    bool operator()(uint64_t a, uint64_t b) const
        {
        return a < b;
        }
    };

/**
The cheapest route as Boost's Dijkstra finds it over the turn-expanded graph between the route
points the router matched: a source before the start road's two nodes and a sink after the end
road's (for a point on a junction, before every node leaving it, or after every node arriving
there too), each node priced from the compiled profile's table for its road (the part of it
beyond or before a route point on the start and end roads) and each turn by its flags, the step
onto the start road by the access leg, the junction there and a turn without flags. Restricted
roads are left out; the caller takes pairs whose end roads are not restricted and differ.

The graph is built once with an edge from the source to every node and from every node to the
sink, all out of reach; a route re-weighs the few edges at its two roads and restores them.
*/
class CompactDijkstra
    {
    public:
    CompactDijkstra(const CRouteGraph& aGraph, const Router::TProfileInternal& aProfile):
        m_graph(aGraph), m_profile(aProfile), m_n(aGraph.NodeCount()), m_boost(m_n + 2), m_in(m_n), m_out(m_n)
        {
        const bool oneWay = (aProfile.vehicle.accessFlags & VehicleType::KObeysOneWay) != 0;
        for (uint32_t from = 0; from < m_n; from++)
            for (uint32_t a = aGraph.Nodes()[from].firstArc; a < aGraph.Nodes()[from + 1].firstArc; a++)
                {
                const CRouteGraph::TTurnArc& arc = aGraph.TurnArcs()[a];
                if (oneWay && (arc.restrictionMask & aProfile.vehicle.accessFlags) != 0)
                    continue;
                const uint64_t turn = arc.turnFlags.Cost(aProfile);
                const Edge edge = Add(from, arc.target, Weight(turn, Charged(arc.target, 1)));
                m_in[arc.target].push_back({ edge, turn });
                m_out[from].push_back(edge);
                }
        for (uint32_t node = 0; node < m_n; node++)
            {
            m_fromSource.push_back(Add(m_n, node, KOutOfReach));
            m_toSink.push_back(Add(node, m_n + 1, KOutOfReach));
            }
        }

    /** The cost of the route the calculation was asked for; KUnreached when there is none. */
    uint64_t Cost(const CRouteCalculation& aCalculation)
        {
        SetStart(aCalculation);
        const CRouteGraph::TNearestNodeInfo& end = aCalculation.EndInfo();
        for (const uint32_t last: EndNodes(aCalculation))
            {
            Set(m_toSink[last], Arrival(aCalculation, last));
            if ((last >> 1) == (end.node >> 1))
                for (const auto& [edge, turn]: m_in[last])
                    Set(edge, Weight(turn, Charged(last, EndPart(end, last))));
            // The nodes that reach the end lead only to the destination.
            for (const Edge& edge: m_out[last])
                Set(edge, KOutOfReach);
            }
        std::vector<uint64_t> distance(m_n + 2);
        boost::dijkstra_shortest_paths(m_boost, m_n, boost::distance_map(distance.data()).distance_inf(KUnreached).distance_zero(uint64_t(0))
                                                             .distance_compare(TCompactLess()));
        Restore();
        return distance[m_n + 1] >= KOutOfReach ? KUnreached : distance[m_n + 1];
        }

    /**
    The same from distances to every node from the calculation's start, found once for routes
    from one start: the end road's part and the step to the destination are priced at its nodes.
    A route whose way to one end node passes the other, which the router never expands, is
    found anew with Cost.
    */
    uint64_t CostFromStart(const CRouteCalculation& aCalculation)
        {
        const CRouteGraph::TNearestNodeInfo& start = aCalculation.StartInfo();
        if (start.node != m_searchedStart || start.fraction != m_searchedFraction)
            {
            m_searchedStart = start.node;
            m_searchedFraction = start.fraction;
            SetStart(aCalculation);
            m_distance.assign(m_n + 2, 0);
            m_predecessor.assign(m_n + 2, 0);
            boost::dijkstra_shortest_paths(m_boost, m_n, boost::predecessor_map(m_predecessor.data()).distance_map(m_distance.data())
                                                             .distance_inf(KUnreached).distance_zero(uint64_t(0))
                                                             .distance_compare(TCompactLess()));
            Restore();
            }
        const CRouteGraph::TNearestNodeInfo& end = aCalculation.EndInfo();
        const std::vector<uint32_t> ends = EndNodes(aCalculation);
        uint64_t best = KUnreached;
        for (const uint32_t last: ends)
            {
            if (m_distance[last] >= KOutOfReach)
                continue;
            for (size_t v = m_predecessor[last]; v != m_n; v = m_predecessor[v])
                if (std::find(ends.begin(), ends.end(), uint32_t(v)) != ends.end())
                    return Cost(aCalculation);
            const uint64_t arrival = Arrival(aCalculation, last);
            const uint64_t part = Charged(last, EndPart(end, last));
            if (arrival < KOutOfReach && part < KOutOfReach)
                best = std::min(best, m_distance[last] - Charged(last, 1) + part + arrival);
            }
        return best;
        }

    private:
    using Edge = BoostGraph::edge_descriptor;

    /** The nodes that may reach the destination: the end road's, and those arriving at a junction the end lies on. */
    std::vector<uint32_t> EndNodes(const CRouteCalculation& aCalculation) const
        {
        const uint32_t road = aCalculation.EndInfo().node;
        std::vector<uint32_t> nodes;
        for (const uint32_t node: { road, road + 1 })
            if (node < m_n)
                nodes.push_back(node);
        for (const uint32_t node: aCalculation.JunctionArriving())
            if ((node >> 1) != (road >> 1))
                nodes.push_back(node);
        return nodes;
        }

    /** The part of an end node charged: up to the end on the end road, all of any other. */
    static double EndPart(const CRouteGraph::TNearestNodeInfo& aEnd, uint32_t aNode)
        {
        if ((aNode >> 1) != (aEnd.node >> 1))
            return 1;
        return (aNode & 1) == 0 ? aEnd.fraction : 1 - aEnd.fraction;
        }

    uint64_t Arrival(const CRouteCalculation& aCalculation, uint32_t aNode) const
        {
        return Weight(aCalculation.JunctionInfoAt(aCalculation.EndInfo(), aNode, false).TurnFlags().Cost(m_profile),
                      AccessCost(aCalculation.EndInfo()));
        }

    uint64_t AccessCost(const CRouteGraph::TNearestNodeInfo& aInfo) const
        {
        const Router::TExtendedRoadType access { FeatureInfo(FeatureType(22)) };
        return m_profile.ArcCost(nullptr, access, uint32_t(aInfo.distance), true, true);
        }

    /**
    The source's edges onto the start road, or onto every node leaving a junction the start lies
    on, and the start road's nodes charged from the start on.
    */
    void SetStart(const CRouteCalculation& aCalculation)
        {
        const CRouteGraph::TNearestNodeInfo& start = aCalculation.StartInfo();
        std::vector<uint32_t> firsts = aCalculation.JunctionLeaving();
        if (firsts.empty())
            for (const uint32_t node: { start.node, start.node + 1 })
                if (node < m_n)
                    firsts.push_back(node);
        for (const uint32_t first: firsts)
            Set(m_fromSource[first], Weight(AccessCost(start) + aCalculation.JunctionInfoAt(start, first, true).cost +
                                             Router::TTurnFlags().Cost(m_profile), Charged(first, StartPart(start, first))));
        for (const uint32_t first: { start.node, start.node + 1 })
            if (first < m_n)
                for (const auto& [edge, turn]: m_in[first])
                    Set(edge, Weight(turn, Charged(first, StartPart(start, first))));
        }

    /** The part of a node charged from the start: beyond the start on the start road, all of any other. */
    static double StartPart(const CRouteGraph::TNearestNodeInfo& aStart, uint32_t aNode)
        {
        if ((aNode >> 1) != (aStart.node >> 1))
            return 1;
        return (aNode & 1) == 0 ? 1 - aStart.fraction : aStart.fraction;
        }

    void Restore()
        {
        for (auto change = m_changed.rbegin(); change != m_changed.rend(); ++change)
            boost::put(boost::edge_weight, m_boost, change->first, change->second);
        m_changed.clear();
        }
    static constexpr uint64_t KOutOfReach = uint64_t(1) << 40;

    /** The node's road, or aPart of it, at the table's weight; KOutOfReach when the profile cannot use it. */
    uint64_t Charged(uint32_t aNode, double aPart) const
        {
        const Router::TProfileInternal::TWeightForRoadTypeIndex& weight = m_profile.roadTypeWeights[m_graph.RoadTypeIndex(aNode)];
        if (weight.weight == Router::KImpassable || weight.restricted)
            return KOutOfReach;
        return uint64_t(weight.weight) * uint32_t(m_graph.RoadOfNode(aNode).length * aPart);
        }
    static uint64_t Weight(uint64_t aTurn, uint64_t aNode)
        {
        return aTurn >= Router::KImpassable || aNode >= KOutOfReach ? KOutOfReach : aTurn + aNode;
        }
    Edge Add(uint32_t aFrom, uint32_t aTo, uint64_t aWeight)
        {
        return boost::add_edge(aFrom, aTo, aWeight, m_boost).first;
        }
    void Set(const Edge& aEdge, uint64_t aWeight)
        {
        m_changed.emplace_back(aEdge, boost::get(boost::edge_weight, m_boost, aEdge));
        boost::put(boost::edge_weight, m_boost, aEdge, aWeight);
        }

    const CRouteGraph& m_graph;
    const Router::TProfileInternal& m_profile;
    uint32_t m_n;
    BoostGraph m_boost;
    /** By node: the edges into it with their turn costs, and the edges out of it. */
    std::vector<std::vector<std::pair<Edge, uint64_t>>> m_in;
    std::vector<std::vector<Edge>> m_out;
    std::vector<Edge> m_fromSource;
    std::vector<Edge> m_toSink;
    /** Edges re-weighed for one route, with their weights before, restored in reverse order. */
    std::vector<std::pair<Edge, uint64_t>> m_changed;
    /** The last search from a start. */
    uint32_t m_searchedStart = 0xFFFFFFFF;
    double m_searchedFraction = -1;
    std::vector<uint64_t> m_distance;
    std::vector<size_t> m_predecessor;
    };

/** The router over the Gothenburg network's table 18, built once. */
struct Gothenburg
    {
    Gothenburg(): map(TeOsmNetwork().graph), router(nullptr, *map.dataBase) { }

    CompactMap map;
    CTurnExpandedCompactRouter router;
    };

Gothenburg& GothenburgRouter()
    {
    static Gothenburg gothenburg;
    return gothenburg;
    }

/**
Routes from aStarts random points on roads to aEnds random points each cost what Dijkstra finds,
or fail with 61 where it finds nothing. Pairs whose points share a road or lie on restricted
roads, which the router opens around a route's ends, are passed over.
*/
void ExpectGothenburgAgrees(unsigned aStarts, unsigned aEnds, unsigned aSeed)
    {
    CTurnExpandedCompactRouter& router = GothenburgRouter().router;
    const CRouteGraph& graph = router.Graph();
    const TeGraph& network = TeOsmNetwork().graph;
    const Router::TProfileInternal& profile = router.ProfileInternal();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, network.roads.size() - 1);
    // Halfway along a road's first segment.
    auto pointOn = [&](size_t aRoad)
        {
        const std::vector<MapFilePoint>& points = network.roads[aRoad].points;
        return CompactPoint((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);
        };
    CompactDijkstra dijkstra(graph, profile);
    auto restricted = [&](uint32_t aNode) { return profile.roadTypeWeights[graph.RoadTypeIndex(aNode)].restricted; };
    unsigned compared = 0;
    unsigned routed = 0;
    for (unsigned s = 0; s < aStarts;)
        {
        const size_t a = pick(random);
        unsigned ends = 0;
        for (unsigned tries = 0; ends < aEnds && tries < aEnds * 4; tries++)
            {
            const size_t b = pick(random);
            uint64_t cost = KUnreached;
            const uint32_t error = ResultOf([&] { router.CalculateRoute(pointOn(a), pointOn(b), false, &cost, nullptr); });
            if (error == KErrorNoRoadsNearStartOfRoute)
                break;
            if (error == KErrorNoRoadsNearEndOfRoute)
                continue;
            const CRouteCalculation& calculation = *graph.Calculation();
            const uint32_t start = calculation.StartInfo().node;
            const uint32_t end = calculation.EndInfo().node;
            if (restricted(start))
                break;
            if (start == end || restricted(end))
                continue;
            SCOPED_TRACE("roads " + std::to_string(a) + " to " + std::to_string(b));
            const uint64_t expected = dijkstra.CostFromStart(calculation);
            ends++;
            if (expected == KUnreached)
                {
                EXPECT_EQ(error, KErrorRouteStartAndEndNotConnected);
                continue;
                }
            ASSERT_EQ(error, KErrorNone);
            EXPECT_EQ(cost, expected);
            routed++;
            }
        compared += ends;
        s += ends > 0;
        }
    EXPECT_EQ(compared, aStarts * aEnds);
    EXPECT_GT(routed, compared / 2);
    }

} // namespace

// A hundred pairs, forty under the sanitizers, keep CI quick; the full run compares three thousand.
TEST(CompactRouter, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(SampleSize(5, 2), 20, 18);
    }

TEST(CompactRouterFull, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectGothenburgAgrees(60, 50, 1818);
    }

// Whole-metre data has no compact graph, even with table 18; a router without one makes no matrix.
TEST(CompactRouter, WholeMetreDataAndMatrices)
    {
    MapFileDescription wholeMetres = TeOsmNetworkMap();
    wholeMetres.global.pointFormat = 2;
    const TeGraph graph = CompactGraph({ { { 0, 0 }, { 100, 0 } } });
    const CompactMap whole(graph, { }, wholeMetres);
    EXPECT_EQ(ResultOf([&] { CTurnExpandedCompactRouter router(nullptr, *whole.dataBase); }), KErrorUnimplemented);

    const CompactMap map(graph);
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    EXPECT_EQ(router.RouterType(), RouterType::KTurnExpanded);
    EXPECT_EQ(ResultOf([&] { router.TimeAndDistanceMatrix({ Point(0, 0) }, { Point(100, 0) }, LocationMatchParam(), nullptr); }),
              KErrorUnimplemented);
    Route route(router.profile, nullptr);
    EXPECT_EQ(ResultOf([&] { router.AppendRoute(route); }), KErrorNoRoute);
    }

/*
One road, A (0, 0) to B (6400, 0), 200 m; a second, B to C (6400, 3200). Start and end on the
road A-B: the route is one stretch of it between the points, whichever way it runs.
*/
TEST(CompactRouter, RouteAlongOneRoadIsCutAtThePoints)
    {
    const CompactMap map(CompactGraph({ { { 0, 0 }, { 6400, 0 } }, { { 6400, 0 }, { 6400, 3200 } } }));
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    struct Case { int32_t from; int32_t to; uint32_t node; };
    const Case cases[] = { { 1600, 4800, 0 }, { 4800, 1600, 1 } };
    for (const Case& c: cases)
        {
        uint64_t cost = 0;
        router.CalculateRoute(CompactPoint(c.from, 0), CompactPoint(c.to, 0), false, &cost, nullptr);
        router.ClearRoute();
        const std::vector<uint32_t>& nodes = router.Graph().Calculation()->RouteNodes();
        ASSERT_EQ(nodes.size(), 3u) << c.from;
        EXPECT_EQ(nodes[1], c.node);
        EXPECT_NEAR(router.Graph().Calculation()->NodeLength(c.node), 100, 1);
        Contour line;
        std::vector<Router::TArcAndDirection> arcs;
        router.AppendRouteGeometry(line, &arcs, nullptr);
        ASSERT_EQ(line.Points(), 2u);
        EXPECT_EQ(line.Point(0).ToPoint(), Point(c.from, 0));
        EXPECT_EQ(line.Point(1).ToPoint(), Point(c.to, 0));
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].arc, CRouteGraph::ArcHandle(c.node));
        Route route(router.profile, nullptr);
        router.AppendRoute(route);
        ASSERT_EQ(route.Segments().size(), 1u);
        EXPECT_NEAR(route.Segments()[0]->distance, 100, 1);
        }
    // A start 20 m from the road comes to it on an access leg of its own.
    router.CalculateRoute(CompactPoint(1600, 640), CompactPoint(4800, 0), false, nullptr, nullptr);
    Route route(router.profile, nullptr);
    router.AppendRoute(route);
    ASSERT_EQ(route.Segments().size(), 2u);
    EXPECT_EQ(route.Segments()[0]->featureInfo.Type(), 22);
    EXPECT_NEAR(route.Segments()[0]->distance, 20, 0.5);
    EXPECT_EQ(route.Segments()[1]->featureInfo, FeatureInfo(FeatureType(10)));
    }

/*
The direct road A-D (100 m) beats the way round by Q (two roads of 60 m), but its node, charged
for the whole road when queued, starts 100 m from the destination while the second road of the
way round starts 60 m away: an estimate taken from where a node starts would settle the dearer
way first. Shortest distance, turns free.

            Q
          /   \
    S--A ------ D--E        S (-640, 0), A (0, 0), Q (1600, 1062), D (3200, 0), E (3520, 0)
*/
TEST(CompactRouter, EstimateNeverSettlesADearerRoute)
    {
    const CompactMap map(CompactGraph({ { { -640, 0 }, { 0, 0 } }, { { 0, 0 }, { 3200, 0 } }, { { 0, 0 }, { 1600, 1062 } },
                                        { { 1600, 1062 }, { 3200, 0 } }, { { 3200, 0 }, { 3520, 0 } } }));
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    router.profile.shortest = true;
    router.profile.turnTime = 0;
    router.SetProfileInternal();
    uint64_t cost = 0;
    router.CalculateRoute(CompactPoint(-320, 0), CompactPoint(3360, 0), false, &cost, nullptr);
    const std::vector<uint32_t>& nodes = router.Graph().Calculation()->RouteNodes();
    EXPECT_EQ(std::vector<uint32_t>(nodes.begin() + 1, nodes.end() - 1), (std::vector<uint32_t> { 0, 2, 8 }));
    EXPECT_EQ(cost, 10u + 100 + 5);
    }

/*
A one-way road between X and S meets the corner X of the two-way W-X-E; S-F-E leads round. Each
road is 1000 m. The point's own road on a corner is the last of the roads that fit it equally,
X-S here: a route from the corner sets off along whichever road leads best, not round the block
along X-S when it runs from X, and a route to the corner arrives by whichever road comes the best
way, not round the block to come along X-S when it runs to X.

    W-----X-----E           W (-32000, 0), X (0, 0), E (32000, 0)
          |     |
          S-----F           S (0, -32000), F (32000, -32000)
*/
TEST(CompactRouter, PointsOnAJunctionUseEveryRoadThere)
    {
    constexpr int32_t k = 32000;
    struct Case
        {
        const char* what;
        bool fromX;
        Point from;
        Point to;
        bool nearestNode;
        double metres;
        };
    const Case cases[] = {
        { "from the corner", true, { 0, 0 }, { k, 0 }, false, 1000 },
        { "from a metre off it", true, { 20, -20 }, { k, 0 }, false, 1000 },
        { "snapped to it", true, { 640, -640 }, { k, 0 }, true, 1000 },
        { "along the one-way road", true, { 0, 0 }, { 0, -k }, false, 1000 },
        { "to the corner", false, { -k, 0 }, { 0, 0 }, false, 1000 },
        { "to a metre off it", false, { k, 0 }, { 20, -20 }, false, 1000 },
        { "along the one-way road to it", false, { 0, -k }, { 0, 0 }, false, 1000 },
        { "from the corner to itself", true, { 0, 0 }, { 0, 0 }, false, 0 },
    };
    for (const Case& c: cases)
        {
        const MapFilePoint s { 0, -k };
        TeGraph graph = CompactGraph({ { { -k, 0 }, { 0, 0 } }, { { 0, 0 }, { k, 0 } },
                                       c.fromX ? std::vector<MapFilePoint> { { 0, 0 }, s } : std::vector<MapFilePoint> { s, { 0, 0 } },
                                       { s, { k, -k } }, { { k, -k }, { k, 0 } } });
        const uint32_t oneWay = FeatureInfo(FeatureType(10)).Word() | FeatureInfo::KOneWayFlag;
        graph.roadTypes.push_back(TeRoadType { oneWay, 3, { }, 0 });
        graph.roadTypes.push_back(TeRoadType { FeatureInfo::FromWord(oneWay).ArcRouteInfo(false).Word(), 2, { }, 0 });
        graph.roads[2].roadType = 2;
        for (std::vector<TeArc>& arcs: graph.arcs)
            for (TeArc& arc: arcs)
                if (arc.target == 5)
                    arc.restriction = KTeAgainstOneWay;
        const CompactMap map(graph);
        CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
        ASSERT_EQ(ResultOf([&] { router.CalculateRoute(CompactPoint(c.from.x, c.from.y), CompactPoint(c.to.x, c.to.y), c.nearestNode, nullptr,
                                                       nullptr); }),
                  KErrorNone)
            << c.what;
        Route route(router.profile, nullptr);
        router.AppendRoute(route);
        EXPECT_NEAR(route.Distance(), c.metres, 2) << c.what;
        }
    }

// A range reaches the roads its limit buys: all of a small square for much, less for less, nothing for nothing.
TEST(CompactRouter, RangeCoversWhatTheLimitReaches)
    {
    const CompactMap map(CompactGraph({ { { 0, 0 }, { 3200, 0 } }, { { 0, 0 }, { 0, 3200 } }, { { 0, 3200 }, { 3200, 3200 } },
                                        { { 3200, 3200 }, { 3200, 0 } } }));
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    const Outline all = router.Range(Point(1600, 0), 10000000);
    ASSERT_GT(all.Contours(), 0u);
    const Rect bounds = all.CBox();
    EXPECT_LE(bounds.min.x, 0);
    EXPECT_LE(bounds.min.y, 0);
    EXPECT_GE(bounds.max.x, 3200);
    EXPECT_GE(bounds.max.y, 3200);
    // Out to the corners and some way up the sides, turns included.
    const Router::TProfileInternal& profile = router.ProfileInternal();
    const Outline part = router.Range(Point(1600, 0), 4 * uint32_t(profile.turnCost) + 70 * profile.roadTypeWeights[0].weight);
    ASSERT_GT(part.Contours(), 0u);
    EXPECT_LT(part.CBox().max.y, bounds.max.y);
    EXPECT_LE(part.CBox().min.x, 0);
    EXPECT_EQ(router.Range(Point(1600, 0), 0).Contours(), 0u);
    }

/*
A node first reached at a dear price must still be expanded at the cheapest price found before it
is settled. From the start road S-A, the short road A-B meets B-C through a turn all but barred,
the longer way round A-Q-B through an ordinary one: C-D lies within the limit over the second.

             Q
           /   \
    S-----A-----B-----C-----D       S (0, 0), A (3200, 0), Q (4000, 1600), B (4800, 0), C (6400, 0), D (8000, 0)
*/
TEST(CompactRouter, RangeExpandsANodeAtItsCheapestCost)
    {
    TeGraph graph = CompactGraph({ { { 0, 0 }, { 3200, 0 } }, { { 3200, 0 }, { 4800, 0 } }, { { 3200, 0 }, { 4000, 1600 }, { 4800, 0 } },
                                   { { 4800, 0 }, { 6400, 0 } }, { { 6400, 0 }, { 8000, 0 } } });
    for (TeArc& arc: graph.arcs[2])
        if (arc.target == 6)
            arc.flags = Router::TTurnFlags::KProhibitiveFlag;
    const CompactMap map(graph);
    CTurnExpandedCompactRouter router(nullptr, *map.dataBase);
    const Router::TProfileInternal& profile = router.ProfileInternal();
    // Start, roads and turns of the way round, to D with some to spare; far short of the barred turn.
    const uint32_t limit = 5 * uint32_t(std::max(profile.turnCost, profile.crossTrafficTurnCost)) + 300 * profile.roadTypeWeights[0].weight;
    ASSERT_LT(limit, Router::TTurnFlags::KProhibitiveCost);
    const Outline range = router.Range(Point(1600, 0), limit);
    ASSERT_GT(range.Contours(), 0u);
    EXPECT_GE(range.CBox().max.x, 8000);
    }
