// The turn-expanded router's connectivity groups, against the strongly connected components that
// Boost.Graph finds over the same turn-expanded arcs; mutual accessibility; ranges.
#include "routing/algorithms/turn_expanded_router.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/strong_components.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "routing/dynamic_routing_info.h"
#include "support/result_of.h"
#include "astar_grid.h"
#include "turn_expanded_test_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;

/**
Boost's components of the passable nodes over the passable turns, each node pair with a vertex of
a route point on it joined both ways to its passable nodes; -1 for an impassable node.
*/
std::vector<int> BoostComponents(const CTurnExpandedRouter& aRouter)
    {
    const std::vector<CRoadNode>& nodes = *aRouter.nodes;
    BoostGraph graph(nodes.size() + nodes.size() / 2);
    auto passable = [&](uint32_t aNode) { return nodes[aNode].cost != Router::KImpassable; };
    for (const CTurnArc& arc: aRouter.turnArcs)
        if (arc.cost != Router::KImpassable && passable(arc.fromNode) && passable(arc.toNode))
            boost::add_edge(arc.fromNode, arc.toNode, graph);
    for (uint32_t n = 0; n < nodes.size(); n++)
        if (passable(n))
            {
            boost::add_edge(n, nodes.size() + n / 2, graph);
            boost::add_edge(nodes.size() + n / 2, n, graph);
            }
    std::vector<int> component(boost::num_vertices(graph));
    boost::strong_components(graph, component.data());
    component.resize(nodes.size());
    for (size_t n = 0; n < nodes.size(); n++)
        if (!passable(uint32_t(n)))
            component[n] = -1;
    return component;
    }

/** The groups are Boost's components, one for one, numbered from the largest. */
void ExpectGroupsAreComponents(const CTurnExpandedRouter& aRouter)
    {
    const std::vector<int> components = BoostComponents(aRouter);
    std::map<int, uint32_t> groupOf;
    std::map<uint32_t, int> componentOf;
    std::map<uint32_t, size_t> sizes;
    for (size_t n = 0; n < components.size(); n++)
        {
        const uint32_t group = aRouter.labels[n].group;
        if (components[n] < 0)
            {
            EXPECT_EQ(group, 0u) << n;
            continue;
            }
        ASSERT_NE(group, 0u) << n;
        EXPECT_EQ(groupOf.emplace(components[n], group).first->second, group) << n;
        EXPECT_EQ(componentOf.emplace(group, components[n]).first->second, components[n]) << n;
        sizes[group]++;
        }
    for (const auto& [group, size]: sizes)
        {
        if (sizes.count(group + 1))
            EXPECT_GE(size, sizes[group + 1]) << group;
        }
    }

RoutePointInternal Halfway(const Point& aA, const Point& aB)
    {
    return TePointAt(Point((aA.x + aB.x) / 2, (aA.y + aB.y) / 2));
    }

} // namespace

TEST(TurnExpandedRanges, GroupsAreStronglyConnectedComponentsOnGridsWithOneWayStreets)
    {
    for (const uint32_t seed: { 1u, 2u, 3u })
        {
        SCOPED_TRACE(seed);
        const std::unique_ptr<CMemoryMapDataBase> grid = RandomGrid(12, seed);
        CTurnExpandedRouter router(nullptr, { grid.get() }, nullptr, false, nullptr);
        router.MarkConnectivity();
        ExpectGroupsAreComponents(router);

        // Route points halfway along every tenth road: accessible both ways exactly when Boost
        // puts the nodes they match into one component.
        const std::vector<int> components = BoostComponents(router);
        std::vector<RoutePointInternal> points;
        std::vector<int> expected;
        for (size_t n = 0; n < router.nodes->size(); n += 20)
            {
            const RoutePointInternal point = Halfway((*router.nodes)[n].position, (*router.nodes)[n + 1].position);
            const CTurnExpandedRouter::TNodeMatch match = router.NearestNodes(point, true, false);
            const uint32_t node = components[match.firstNode] >= 0 ? match.firstNode : match.secondNode;
            points.push_back(point);
            expected.push_back(components[node]);
            }
        unsigned mutual = 0;
        unsigned routed = 0;
        for (size_t i = 1; i < points.size(); i++)
            {
            std::vector<uint32_t> groups;
            const std::vector<RoutePointInternal> pair { points[0], points[i] };
            const bool accessible = router.MutuallyAccessible(pair, &groups);
            EXPECT_EQ(accessible, expected[0] == expected[i] && expected[0] >= 0) << i;
            ASSERT_EQ(groups.size(), 2u);
            // And routes run both ways exactly then.
            const bool there = ResultOf([&] { router.CalculateRoute(pair[0], pair[1], false, nullptr, nullptr); }) == KErrorNone;
            const bool back = ResultOf([&] { router.CalculateRoute(pair[1], pair[0], false, nullptr, nullptr); }) == KErrorNone;
            EXPECT_EQ(accessible, there && back) << i;
            mutual += accessible;
            routed += there;
            }
        EXPECT_GT(mutual, 0u);
        EXPECT_GT(routed, 0u);
        }
    }

// Each case: the roads of a drawing, two route points halfway along roads, and whether routes
// run between them both ways.
TEST(TurnExpandedRanges, MutualAccessibilityNeedsRoutesBothWays)
    {
    const char* line = "A....B....C....D\n";
    const FeatureInfo privateRoad = FeatureInfo::FromWord(RoadInfo(10).Word() | FeatureInfo::KMotorVehiclesRestrictedFlag);
    struct Case
        {
        const char* what;
        std::initializer_list<TeMapRoad> roads;
        const char* first;
        const char* second;
        bool accessible;
        };
    const Case cases[] = {
        { "two-way roads", { { "AB" }, { "BC" } }, "AB", "BC", true },
        { "a one-way road out of reach of the way back", { { "AB" }, { "BC", RoadInfo(10, true) } }, "AB", "BC", false },
        { "one-way roads round a loop", { { "AB" }, { "BC", RoadInfo(10, true) }, { "CD" }, { "DB", RoadInfo(10, true) } }, "AB", "CD", true },
        { "a one-way road away from a dead end", { { "AB" }, { "BC", RoadInfo(10, true) }, { "CD" } }, "AB", "CD", false },
        { "a private road at the end", { { "AB" }, { "BC", privateRoad } }, "AB", "BC", true },
        { "a private road between", { { "AB" }, { "BC", privateRoad }, { "CD" } }, "AB", "CD", false },
        { "private roads alone", { { "AB", privateRoad }, { "BC", privateRoad } }, "AB", "BC", true },
    };
    for (const Case& c: cases)
        {
        TeRoadMapRouter map(line, c.roads);
        const std::vector<RoutePointInternal> points { Halfway(map.map.At(c.first[0]), map.map.At(c.first[1])),
                                                       Halfway(map.map.At(c.second[0]), map.map.At(c.second[1])) };
        std::vector<uint32_t> groups { 7, 7, 7 };
        EXPECT_EQ(map.router->MutuallyAccessible(points, &groups), c.accessible) << c.what;

        ASSERT_EQ(groups.size(), 2u) << c.what;
        EXPECT_EQ(groups[0] == groups[1] && groups[0] != 0, c.accessible) << c.what;
        EXPECT_TRUE(map.router->MutuallyAccessible({ points[0] }, nullptr)) << c.what;
        }
    TeRoadMapRouter map(line, { { "AB" } });
    std::vector<uint32_t> groups { 3 };
    EXPECT_FALSE(map.router->MutuallyAccessible({ }, &groups));
    EXPECT_TRUE(groups.empty());
    // A point with no road near is accessible from nowhere.
    const std::vector<RoutePointInternal> far { TePointAt(map.map.At('A')), TePointAt(Point(0, 0)) };
    EXPECT_FALSE(map.router->MutuallyAccessible(far, &groups));
    EXPECT_NE(groups[0], 0u);
    EXPECT_EQ(groups[1], 0u);
    }

TEST(TurnExpandedRanges, GroupsFollowTheProfile)
    {
    TeRoadMapRouter map("A....B....C\n", { { "AB" }, { "BC", RoadInfo(21) } });
    map.router->MarkConnectivity();
    const int32_t first = map.router->connectivityProfileId;
    EXPECT_EQ(first, map.router->profileInternal.id);
    // Steps: impassable to a car, passable on foot.
    EXPECT_EQ(map.router->labels[2].group, 0u);
    map.router->profile = RouteProfile(RouteProfileType::KWalk);
    map.router->SetProfileInternal();
    map.router->MarkConnectivity();
    EXPECT_NE(map.router->connectivityProfileId, first);
    EXPECT_NE(map.router->labels[2].group, 0u);
    EXPECT_EQ(map.router->labels[2].group, map.router->labels[0].group);
    }

TEST(TurnExpandedRanges, RangeGrowsAlongPassableRoadsWithinTheLimit)
    {
    // A one-way road from A to C through B, and a two-way road from B to D.
    // Roads of 400 m, many cells of the polygons' grid long.
    const std::string row(39, '.');
    const std::string drawing = "A" + row + "B" + row + "C\n" + std::string(40, '\n') + row + ".D\n";
    TeRoadMapRouter map(drawing.c_str(), { { "AB", RoadInfo(10, true) }, { "BC", RoadInfo(10, true) }, { "BD" } });
    const Point start = Halfway(map.map.At('A'), map.map.At('B')).point;
    const Outline none = map.router->Range(start, 1);
    EXPECT_EQ(none.Contours(), 0u);
    const Outline range = map.router->Range(start, 1000000);
    ASSERT_GT(range.Contours(), 0u);
    const Rect box = range.CBox();
    // Forwards to C and D, never back towards A.
    EXPECT_GT(box.max.x, map.map.At('C').x - 2048);
    EXPECT_LT(box.min.y, map.map.At('D').y + 2048);
    EXPECT_GT(box.min.x, start.x - 2048);
    EXPECT_EQ(map.router->ArcIntersects(nullptr, Router::CPolygonSpeedLimit(1, range, 10, 0)), false);
    }
