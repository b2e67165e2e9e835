// The TECH router over route tables 15 and 17 written by the test writer: the table headers and
// records it accepts and refuses, where route points meet their roads, the search against
// Boost.Graph's Dijkstra over the uncontracted graph, and the route it assembles.
#include "routing/algorithms/tech_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "routing/algorithms/tech_test_tables.h"
#include "routing/road_type.h"
#include "routing/route.h"
#include "routing/route_server.h"
#include "support/result_of.h"
#include "support/sample_size.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr uint32_t KNodeCost = 1000;
// A road of 1000 m in map units (32nds of a metre), near the equator, where Mercator keeps lengths.
constexpr int32_t KRoadLength = 32000;

/**
Roads 0, 1, ... end to end along the x axis, each 1000 m, with node 2k along road k and node
2k + 1 against it, each costing KNodeCost. Arcs are added by the tests.
*/
TechGraph LineGraph(unsigned aRoads)
    {
    TechGraph graph;
    for (unsigned k = 0; k < aRoads; k++)
        {
        graph.roads.push_back({ { { int32_t(k) * KRoadLength, 0 }, { int32_t(k + 1) * KRoadLength, 0 } }, std::nullopt, 0 });
        graph.nodes.push_back({ k, false, false, 0, KNodeCost, 100, 1000 });
        graph.nodes.push_back({ k, true, false, 0, KNodeCost, 100, 1000 });
        }
    return graph;
    }

/** A hierarchy made by hand: the graph's arcs as they are, each followed upwards from the lower of its nodes by aRank. */
TechHierarchy HandHierarchy(const TechGraph& aGraph, const std::vector<uint32_t>& aRank)
    {
    TechHierarchy hierarchy;
    hierarchy.graph = aGraph;
    hierarchy.rank = aRank;
    hierarchy.outgoing.resize(aGraph.nodes.size());
    hierarchy.incoming.resize(aGraph.nodes.size());
    for (uint32_t i = 0; i < aGraph.arcs.size(); i++)
        {
        const TechArc& arc = aGraph.arcs[i];
        hierarchy.arcs.push_back({ arc.from, arc.to, arc.cost, false, 0, 0, arc.time, 0 });
        if (aRank[arc.from] < aRank[arc.to])
            hierarchy.outgoing[arc.from].push_back(i);
        else
            hierarchy.incoming[arc.to].push_back(i);
        }
    return hierarchy;
    }

TechSection HandSection(const TechGraph& aGraph, const std::vector<uint32_t>& aRank, const RouteProfile& aProfile)
    {
    return TechSection { ChProfileXml(aProfile), HandHierarchy(aGraph, aRank) };
    }

TechTableOptions NoLabels()
    {
    TechTableOptions options;
    options.hubLabels = false;
    return options;
    }

const RouteProfile KCar(RouteProfileType::KCar);

/** The line graph of two roads with the arcs along them and a U-turn at the start of road 0, contracted by hand. */
TechTables TwoRoads(const RouteProfile& aProfile = KCar)
    {
    TechGraph graph = LineGraph(2);
    graph.arcs = { { 1, 0, 3000, 300 }, { 0, 2, 0, 0 }, { 3, 1, 0, 0 } };
    return TechTables::Table15(TeOsmNetworkMap(), { HandSection(graph, { 1, 0, 3, 2 }, aProfile) }, NoLabels());
    }

} // namespace

TEST(TechRouter, ReadsTheHeadersItKnowsAndRefusesTheRest)
    {
    struct Case
        {
        const char* what;
        TechTableOptions options;
        Result want;
        };
    std::vector<Case> cases;
    for (unsigned version = 0; version <= 5; version++)
        {
        TechTableOptions options = NoLabels();
        options.version = version;
        cases.push_back({ "version", options, version > 4 ? Result(KErrorUnknownVersion) : Result(KErrorNone) });
        }
    TechTableOptions extra = NoLabels();
    extra.headerExtra = { 1, 2, 3, 4, 5 };
    cases.push_back({ "extra header bytes", extra, KErrorNone });
    TechTableOptions chain = NoLabels();
    chain.damage.chainEndsAfter = 0;
    cases.push_back({ "chain shorter than its count", chain, KErrorCorrupt });

    TechGraph graph = LineGraph(2);
    graph.arcs = { { 0, 2, 0, 0 } };
    const std::vector<TechSection> sections { HandSection(graph, { 0, 1, 2, 3 }, KCar), HandSection(graph, { 0, 1, 2, 3 }, KCar) };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.options.version));
        TechTables tables = TechTables::Table15(TeOsmNetworkMap(), sections, c.options);
        std::unique_ptr<CTECHRouter> router;
        EXPECT_EQ(ResultOf([&] { router = tables.Router(); }), c.want);
        if (!router)
            continue;
        EXPECT_EQ(router->BuiltInProfileCount(), 2u);
        EXPECT_EQ(router->TableVersion(), c.options.version);
        uint64_t cost = 0;
        router->CalculateRoute(TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 1.5, 0), false, &cost, nullptr);
        EXPECT_EQ(cost, KNodeCost / 2 + KNodeCost + KNodeCost / 2);
        }
    }

TEST(TechRouter, OffersTheStoredProfilesOnly)
    {
    TechGraph graph = LineGraph(1);
    RouteProfile walk(RouteProfileType::KWalk);
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { HandSection(graph, { 0, 1 }, KCar), HandSection(graph, { 0, 1 }, walk) },
                                            NoLabels());
    auto router = tables.Router();
    EXPECT_EQ(router->RouterType(), RouterType::KContractionHierarchyHubLabels);
    EXPECT_FALSE(router->CanSetProfile());
    EXPECT_EQ(router->BuiltInProfile(2), nullptr);
    EXPECT_EQ(ResultOf([&] { router->SetBuiltInProfile(2); }), KErrorNotFound);
    CTECHRouterForProfile* first = &router->ActiveRouter();
    router->SetBuiltInProfile(0);
    EXPECT_EQ(&router->ActiveRouter(), first);
    router->SetBuiltInProfile(1);
    EXPECT_EQ(router->BuiltInProfileIndex(), 1u);
    EXPECT_EQ(router->profile.name, walk.name);
    }

TEST(TechRouter, NodeFlagsKeepOnlyRestrictionAndDirection)
    {
    TechGraph graph = LineGraph(1);
    graph.nodes[0].otherFlags = 0xFC;
    graph.nodes[0].restricted = true;
    graph.nodes[1].otherFlags = 0xFC;
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { HandSection(graph, { 0, 1 }, KCar) }, NoLabels());
    auto router = tables.Router();
    EXPECT_EQ(router->ActiveRouter().Node(tables.NodeId(0), false)->flags, 0x01);
    EXPECT_EQ(router->ActiveRouter().Node(tables.NodeId(1), false)->flags, 0x02);
    }

TEST(TechRouter, DamagedRecordsAreRefused)
    {
    TechGraph graph = LineGraph(2);
    graph.arcs = { { 0, 2, 0, 0 } };
    struct Case
        {
        const char* what;
        TechDamage damage;
        };
    TechDamage longCost;
    longCost.costBytes = 6;
    TechDamage cut;
    cut.cutNode = 3;
    for (const Case& c: { Case { "six-byte cost", longCost }, Case { "record cut off", cut } })
        {
        SCOPED_TRACE(c.what);
        TechTableOptions options = NoLabels();
        options.damage = c.damage;
        TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { HandSection(graph, { 0, 1, 2, 3 }, KCar) }, options);
        auto router = tables.Router();
        EXPECT_EQ(ResultOf([&] { router->ActiveRouter().Node(tables.NodeId(0), false); }), KErrorCorrupt);
        }
    }

TEST(TechRouter, EndPointRecordsPriceThePartOfTheRoadEachNodeTravels)
    {
    TechTables tables = TwoRoads();
    auto router = tables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    router->CalculateRoute(TechPoint(KRoadLength * 0.2, 0), TechPoint(KRoadLength * 1.7, 0), false, nullptr, nullptr);
    // Node A (along the road) has 80 % of road 0 ahead of the start; node B, running against it, 20 %.
    EXPECT_EQ(active.StartPoint().costA, 800u);
    EXPECT_EQ(active.StartPoint().costB, 200u);
    // To the end, node A has travelled 70 % of road 1 and node B 30 %.
    EXPECT_EQ(active.EndPoint().costA, 700u);
    EXPECT_EQ(active.EndPoint().costB, 300u);
    }

TEST(TechRouter, ANodeReachedFromTheStartKeepsItsCostAgainstDearerSteps)
    {
    // From the start at 20 % of road 0, node B (200) settles before node A (800) and offers A at
    // 200 + a U-turn of 3000 + 1000: dearer, so A keeps 800 and the route is A, then road 1.
    TechTables tables = TwoRoads();
    auto router = tables.Router();
    uint64_t cost = 0;
    router->CalculateRoute(TechPoint(KRoadLength * 0.2, 0), TechPoint(KRoadLength * 1.5, 0), false, &cost, nullptr);
    EXPECT_EQ(cost, 800u + KNodeCost + 500);
    const auto& nodes = router->ActiveRouter().RouteNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->id, tables.NodeId(0));
    EXPECT_EQ(nodes[1]->id, tables.NodeId(2));
    }

TEST(TechRouter, ConnectorsAndHeadings)
    {
    TechTables tables = TwoRoads();
    auto router = tables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    const Router::TProfileInternal& compiled = active.profileInternal;
    const auto serviceRoad = [&](uint32_t aMetres)
        {
        return compiled.ArcCost(nullptr, Router::TExtendedRoadType(FeatureInfo(FeatureType(12))), aMetres, true, true);
        };
    const uint32_t uTurn = uint32_t(compiled.uTurnCost);
    const double pi = std::acos(-1.0);
    const auto heading = [&](double aDegrees) { return std::make_pair(int32_t(std::lround(1024 * std::cos(aDegrees * pi / 180))),
                                                                      int32_t(std::lround(1024 * std::sin(aDegrees * pi / 180)))); };
    struct Case
        {
        double metresOff;
        double headingDegrees; // from road 0's direction; NaN for none
        uint32_t connector;
        uint32_t extraA;
        };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 0, none, 0, 0 },
        { 9.5, none, 0, 0 },
        { 10.5, none, serviceRoad(11), 0 },
        { 0, 135, 0, uTurn },
        { 0, -135, 0, uTurn },
        { 0, 134, 0, 0 },
        { 11.2, 180, serviceRoad(11), 0 },
    };
    // Metres on the ellipsoid of one map unit northwards at the equator: the offsets are the
    // fewest units that reach them.
    Contour north;
    north.AppendPointEvenIfSame(OutlinePoint(0, 0));
    north.AppendPointEvenIfSame(OutlinePoint(0, 32000));
    double metresPerThousand = 0;
    north.GetSphericalAreaAndLength(*tables.view->map->Db()->Projection(), nullptr, &metresPerThousand);
    const double metresPerUnit = metresPerThousand / 32000;
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.metresOff << " m off, heading " << c.headingDegrees);
        RoutePointInternal start = TechPoint(KRoadLength * 0.5, std::ceil(c.metresOff / metresPerUnit));
        if (!std::isnan(c.headingDegrees))
            std::tie(start.headingVector.x, start.headingVector.y) = heading(c.headingDegrees);
        router->CalculateRoute(start, TechPoint(KRoadLength * 1.5, 0), false, nullptr, nullptr);
        const CTECHRouterForProfile::TEndPoint& record = active.StartPoint();
        EXPECT_EQ(record.connectorCost, c.connector);
        EXPECT_EQ(record.nearestPoint.x == record.point.x && record.nearestPoint.y == record.point.y, c.connector == 0);
        EXPECT_EQ(record.costA, KNodeCost / 2 + c.connector + c.extraA);
        EXPECT_EQ(record.costB, KNodeCost / 2 + c.connector);
        }
    }

TEST(TechRouter, AConnectorTheProfileForbidsMakesTheEndUnusable)
    {
    RouteProfile noServiceRoads = KCar;
    noServiceRoads.speed[12] = 0;
    TechTables tables = TwoRoads(noServiceRoads);
    auto router = tables.Router();
    // 20 m from the road: the connector is a service road, which this profile may not use; its
    // cost must not wrap round into a cheap one.
    EXPECT_EQ(ResultOf([&] { router->CalculateRoute(TechPoint(KRoadLength * 0.5, 640), TechPoint(KRoadLength * 1.5, 0), false, nullptr, nullptr); }),
              KErrorRouteStartAndEndNotConnected);
    const CTECHRouterForProfile::TEndPoint& record = router->ActiveRouter().StartPoint();
    EXPECT_EQ(record.connectorCost, Router::KImpassable);
    EXPECT_EQ(record.costA, Router::KImpassable);
    EXPECT_EQ(record.costB, Router::KImpassable);
    // On the road it routes as ever.
    uint64_t cost = 0;
    router->CalculateRoute(TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 1.5, 0), false, &cost, nullptr);
    EXPECT_EQ(cost, 2 * KNodeCost);
    }

TEST(TechRouter, BothPointsOnOneRoad)
    {
    TechTables tables = TwoRoads();
    auto router = tables.Router();
    struct Case
        {
        double from;
        double to;
        uint32_t node;
        };
    const Case cases[] = { { 0.3, 0.7, 0 }, { 0.7, 0.3, 1 }, { 0.5, 0.5, 0 } };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        uint64_t cost = 0;
        router->CalculateRoute(TechPoint(KRoadLength * c.from, 0), TechPoint(KRoadLength * c.to, 0), false, &cost, nullptr);
        EXPECT_TRUE(router->ActiveRouter().SingleNode());
        ASSERT_EQ(router->ActiveRouter().RouteNodes().size(), 1u);
        EXPECT_EQ(router->ActiveRouter().RouteNodes()[0]->id, tables.NodeId(c.node));
        EXPECT_EQ(cost, uint64_t(std::llround(KNodeCost * std::fabs(c.to - c.from))));
        }
    }

/*
A one-way road between X and S (node 4 only) meets the corner X of the two-way W-X-E; S-F-E leads
round. Each road is 1000 m. The point's own road on a corner is the last of the roads that fit it
equally, X-S here: a route from the corner sets off along whichever road leads best, not round the
block along X-S when it runs from X, and a route to the corner arrives by whichever road comes the
best way, not round the block to come along X-S when it runs to X.

    W-----X-----E
          |     |
          S-----F
*/
TEST(TechRouter, PointsOnAJunctionUseEveryRoadThere)
    {
    const int32_t k = KRoadLength;
    struct Case
        {
        const char* what;
        bool fromX;
        RoutePointInternal from;
        RoutePointInternal to;
        double metres;
        };
    const Case cases[] = {
        { "from the corner", true, TechPoint(0, 0), TechPoint(k, 0), 1000 },
        { "from a metre off it", true, TechPoint(20, 20), TechPoint(k, 0), 1000 },
        { "along the one-way road", true, TechPoint(0, 0), TechPoint(0, -k), 1000 },
        { "to the corner", false, TechPoint(-k, 0), TechPoint(0, 0), 1000 },
        { "to a metre off it", false, TechPoint(k, 0), TechPoint(-20, 20), 1000 },
        { "along the one-way road to it", false, TechPoint(0, -k), TechPoint(0, 0), 1000 },
    };
    for (const Case& c: cases)
        {
        TechGraph graph;
        const MapFilePoint s { 0, -k };
        const std::vector<MapFilePoint> xs = c.fromX ? std::vector<MapFilePoint> { { 0, 0 }, s } : std::vector<MapFilePoint> { s, { 0, 0 } };
        const std::vector<std::vector<MapFilePoint>> lines = { { { -k, 0 }, { 0, 0 } }, { { 0, 0 }, { k, 0 } }, xs, { s, { k, -k } },
                                                               { { k, -k }, { k, 0 } } };
        for (const std::vector<MapFilePoint>& line: lines)
            graph.roads.push_back({ line, std::nullopt, 0 });
        for (const auto& [road, against]: { std::pair { 0u, false }, { 0u, true }, { 1u, false }, { 1u, true }, { 2u, false }, { 3u, false },
                                            { 3u, true }, { 4u, false }, { 4u, true } })
            graph.nodes.push_back({ road, against, false, 0, KNodeCost, 100, 1000 });
        graph.arcs = { { 0, 2, 0, 0 }, { 3, 1, 0, 0 }, { 5, 7, 0, 0 }, { 8, 6, 0, 0 }, { 2, 8, 0, 0 }, { 7, 3, 0, 0 } };
        if (c.fromX)
            graph.arcs.insert(graph.arcs.end(), { { 0, 4, 0, 0 }, { 3, 4, 0, 0 }, { 4, 5, 0, 0 } });
        else
            graph.arcs.insert(graph.arcs.end(), { { 6, 4, 0, 0 }, { 4, 1, 0, 0 }, { 4, 2, 0, 0 } });
        TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(graph, false) }, NoLabels());
        auto router = tables.Router();
        ASSERT_EQ(ResultOf([&] { router->CalculateRoute(c.from, c.to, false, nullptr, nullptr); }), KErrorNone) << c.what;
        const std::unique_ptr<Route> route = router->CreateRoute();
        // Mercator's metres shrink a little southwards, down X-S.
        EXPECT_NEAR(route->Distance(), c.metres, 10) << c.what;
        }
    }

TEST(TechRouter, RestrictedRoadsAreOpenAroundTheRoutePointsOnly)
    {
    TechGraph graph = LineGraph(3);
    graph.nodes[2].restricted = graph.nodes[3].restricted = true;
    graph.arcs = { { 0, 2, 0, 0 }, { 2, 4, 0, 0 } };
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { HandSection(graph, { 0, 3, 1, 4, 2, 5 }, KCar) }, NoLabels());
    auto router = tables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    // Through the restricted road: never entered.
    EXPECT_EQ(ResultOf([&] { router->CalculateRoute(TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 2.5, 0), false, nullptr, nullptr); }),
              KErrorRouteStartAndEndNotConnected);
    // Into it: its nodes are authorised for the route, and restricted again once it is cleared.
    uint64_t cost = 0;
    router->CalculateRoute(TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 1.5, 0), false, &cost, nullptr);
    EXPECT_EQ(cost, 2 * KNodeCost);
    EXPECT_EQ(active.Authorised(), (std::set<int64_t> { tables.NodeId(2), tables.NodeId(3) }));
    EXPECT_EQ(active.Node(tables.NodeId(2), false)->flags & CTECHRouterForProfile::TNode::KRestricted, 0);
    router->ClearRoute();
    EXPECT_TRUE(active.Authorised().empty());
    EXPECT_NE(active.Node(tables.NodeId(2), false)->flags & CTECHRouterForProfile::TNode::KRestricted, 0);
    }

TEST(TechRouter, AppendsConnectorsAndOneSegmentARoad)
    {
    TechGraph graph = LineGraph(3);
    graph.arcs = { { 0, 2, 0, 0 }, { 2, 4, 0, 0 }, { 5, 3, 0, 0 }, { 3, 1, 0, 0 } };
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(graph, false) }, NoLabels());
    auto router = tables.Router();
    struct Case
        {
        const char* what;
        RoutePointInternal start;
        RoutePointInternal end;
        /** At least: the road segments may be merged, but connectors are not. */
        size_t segments;
        int32_t firstX;
        int32_t lastX;
        };
    const Case cases[] = {
        { "on the roads", TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 2.5, 0), 1, KRoadLength / 2, KRoadLength * 5 / 2 },
        { "off the roads", TechPoint(KRoadLength * 0.5, 640), TechPoint(KRoadLength * 2.5, -640), 3, KRoadLength / 2, KRoadLength * 5 / 2 },
        { "backwards", TechPoint(KRoadLength * 2.5, 0), TechPoint(KRoadLength * 0.25, 0), 1, KRoadLength * 5 / 2, KRoadLength / 4 },
        { "along one road", TechPoint(KRoadLength * 1.25, 0), TechPoint(KRoadLength * 1.75, 0), 1, KRoadLength * 5 / 4, KRoadLength * 7 / 4 },
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.what);
        router->CalculateRoute(c.start, c.end, false, nullptr, nullptr);
        Route route(router->profile, tables.view->map->Db()->Projection());
        router->AppendRoute(route);
        ASSERT_GE(route.Segments().size(), c.segments);
        const OnCurveContour& first = route.Segments().front()->path;
        const OnCurveContour& last = route.Segments().back()->path;
        EXPECT_EQ(first.Point(0).x, c.firstX);
        EXPECT_EQ(last.Point(last.Points() - 1).x, c.lastX);
        EXPECT_EQ(first.Point(0).y, c.start.point.y);
        EXPECT_EQ(last.Point(last.Points() - 1).y, c.end.point.y);
        for (const auto& segment: route.Segments())
            EXPECT_EQ(segment->section, 0);
        // A second leg continues the route as the next section.
        router->AppendRoute(route);
        EXPECT_EQ(route.Segments().back()->section, 1);
        }
    }

namespace {

/**
Routes between random points in the middle of random roads of aGraph cost what Dijkstra finds over
the uncontracted graph, from the start's nodes to the end's, with the end-point records' costs.
*/
void ExpectRoutesAsDijkstra(TechTables& aTables, const TechGraph& aGraph, unsigned aPairs, unsigned aSeed)
    {
    auto router = aTables.Router();
    const TechBoostGraph boost = TechOriginalGraph(aGraph);
    const std::unordered_map<int64_t, uint32_t> indexes = aTables.NodeIndexes();
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> road(0, aGraph.roads.size() - 1);
    std::uniform_real_distribution<double> fraction(0.1, 0.9);
    unsigned routes = 0;
    // Ten ends for each start, so that Dijkstra runs once for each of the start's nodes.
    RoutePointInternal start;
    std::unordered_map<uint32_t, std::vector<uint64_t>> costsFrom;
    for (unsigned i = 0; i < aPairs; i++)
        {
        if (i % 10 == 0)
            {
            start = TechPointOnRoad(aGraph.roads[road(random)], fraction(random));
            costsFrom.clear();
            }
        const RoutePointInternal end = TechPointOnRoad(aGraph.roads[road(random)], fraction(random));
        uint64_t cost = KTechNoRoute;
        const Result result = ResultOf([&] { router->CalculateRoute(start, end, false, &cost, nullptr); });
        const CTECHRouterForProfile& active = router->ActiveRouter();
        const CTECHRouterForProfile::TEndPoint s = active.StartPoint();
        const CTECHRouterForProfile::TEndPoint e = active.EndPoint();
        // The nodes of the point's road, and of every other road at a junction the point lies on.
        auto endNodes = [](const CTECHRouterForProfile::TEndPoint& aEnd)
            {
            std::vector<std::pair<int64_t, uint32_t>> nodes { { aEnd.nodeA, aEnd.costA }, { aEnd.nodeB, aEnd.costB } };
            nodes.insert(nodes.end(), aEnd.junctionNodes.begin(), aEnd.junctionNodes.end());
            return nodes;
            };
        uint64_t want = KTechNoRoute;
        for (const auto& [from, fromCost]: endNodes(s))
            {
            if (from == 0 || fromCost == Router::KImpassable)
                continue;
            const uint32_t index = indexes.at(from);
            if (!costsFrom.contains(index))
                costsFrom[index] = TechBoostCosts(boost, index);
            const std::vector<uint64_t>& costs = costsFrom[index];
            for (const auto& [to, toCost]: endNodes(e))
                if (to != 0 && toCost != Router::KImpassable && costs[indexes.at(to)] != KTechNoRoute)
                    want = std::min(want, fromCost + costs[indexes.at(to)] + toCost);
            }
        if (active.SingleNode())
            {
            // Along one road, which the search's cost may only beat.
            EXPECT_LE(cost, want) << "pair " << i;
            continue;
            }
        if (want == KTechNoRoute)
            {
            EXPECT_EQ(result, KErrorRouteStartAndEndNotConnected) << "pair " << i;
            continue;
            }
        ASSERT_EQ(result, KErrorNone) << "pair " << i;
        EXPECT_EQ(cost, want) << "pair " << i;
        // The route's nodes follow one another over arcs of the graph.
        const auto& nodes = active.RouteNodes();
        ASSERT_FALSE(nodes.empty());
        auto isEndNode = [&](const CTECHRouterForProfile::TEndPoint& aEnd, int64_t aId)
            {
            const auto nodes = endNodes(aEnd);
            return std::any_of(nodes.begin(), nodes.end(), [&](const auto& aNode) { return aNode.first == aId; });
            };
        EXPECT_TRUE(isEndNode(s, nodes.front()->id)) << "pair " << i;
        EXPECT_TRUE(isEndNode(e, nodes.back()->id)) << "pair " << i;
        routes++;
        }
    EXPECT_GT(routes, aPairs / 2);
    }

/** Gothenburg without hub labels: contracting with labels takes minutes under the sanitizers. */
TechTables& OsmTables()
    {
    static TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(TechOsmGraph(), false) }, NoLabels());
    return tables;
    }

} // namespace

TEST(TechRouter, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectRoutesAsDijkstra(OsmTables(), TechOsmGraph(), SampleSize(100, 30), 1);
    }

TEST(TechRouterFull, GothenburgRoutesCostWhatDijkstraFinds)
    {
    ExpectRoutesAsDijkstra(OsmTables(), TechOsmGraph(), 1000, 2);
    }

TEST(TechRouter, TiledGridRoutesAcrossDegreeSquares)
    {
    const TechGraph grid = TechGridGraph(20, 3, 0.1, 500);
    TechTables tables = TechTables::Table17(TeOsmNetworkMap(), 7, { TechCarSection(grid) });
    ASSERT_EQ(tables.files.size(), 2u);
    EXPECT_EQ(tables.Router()->Inputs().size(), 2u);
    ExpectRoutesAsDijkstra(tables, grid, 50, 4);
    }

TEST(TechRouterFull, Grid300RoutesCostWhatDijkstraFinds)
    {
    const TechGraph grid = TechGridGraph(300, 5);
    TechTables tables = TechTables::Table15(TeOsmNetworkMap(), { TechCarSection(grid, false) }, NoLabels());
    ExpectRoutesAsDijkstra(tables, grid, 1000, 6);
    }

TEST(TechRouter, TilesOfOneGraphOnly)
    {
    const TechGraph grid = TechGridGraph(6, 3, 0.1, 500);
    std::vector<TechMapFile> first = WriteTable17MapFiles(TeOsmNetworkMap(), 7, { TechCarSection(grid) }, TechTables::Readable({ }));
    std::vector<TechMapFile> other = WriteTable17MapFiles(TeOsmNetworkMap(), 8, { TechCarSection(grid) }, TechTables::Readable({ }));
    // A tile of another graph between two of this one's is passed over.
    TechTables mixed({ first[0], other[1], first[1] }, 17);
    auto router = mixed.Router();
    ASSERT_EQ(router->Inputs().size(), 2u);
    EXPECT_EQ(router->Inputs()[0].degreeSquare, 500u);
    EXPECT_EQ(router->Inputs()[1].degreeSquare, 501u);
    EXPECT_EQ(router->GraphId(), 7u);
    // Graph id 0 stands alone.
    TechTables alone(WriteTable17MapFiles(TeOsmNetworkMap(), 0, { TechCarSection(grid) }, TechTables::Readable({ })), 17);
    EXPECT_EQ(alone.Router()->Inputs().size(), 1u);
    // A database without the table, in a graph that spans databases.
    MapFileDescription plain = TeOsmNetworkMap();
    TechTables missing({ first[0], TechMapFile { 0, WriteMapFile(plain), { } } }, 17);
    EXPECT_EQ(ResultOf([&] { missing.Router(); }), KErrorUnimplemented);
    }

TEST(TechRouter, RecordsInADegreeSquareNotLoaded)
    {
    const TechGraph grid = TechGridGraph(6, 3, 0.1, 500);
    TechTableOptions options;
    options.damage.node = 0;
    options.damage.unloadedSquare = 999;
    TechTables tables = TechTables::Table17(TeOsmNetworkMap(), 7, { TechCarSection(grid) }, options);
    auto router = tables.Router();
    CTECHRouterForProfile& active = router->ActiveRouter();
    const int64_t outside = int64_t(uint64_t(999) << 32 | 64);
    EXPECT_EQ(active.Node(outside, true), nullptr);
    EXPECT_EQ(ResultOf([&] { active.Node(outside, false); }), KErrorRouteStartAndEndNotConnected);
    EXPECT_EQ(ResultOf([&] { active.Arc(outside, false); }), KErrorRouteStartAndEndNotConnected);
    // The search passes over the arc that leads there.
    std::mt19937 random(8);
    std::uniform_int_distribution<size_t> road(0, grid.roads.size() - 1);
    for (int i = 0; i < 20; i++)
        {
        const RoutePointInternal start = TechPointOnRoad(grid.roads[road(random)], 0.5);
        const RoutePointInternal end = TechPointOnRoad(grid.roads[road(random)], 0.5);
        const Result result = ResultOf([&] { router->CalculateRoute(start, end, false, nullptr, nullptr); });
        EXPECT_TRUE(result == KErrorNone || result == KErrorRouteStartAndEndNotConnected) << result;
        }
    }

TEST(TechRouter, TheRouteServerRoutesWithItForTable15)
    {
    TechTables tables = TwoRoads();
    RouteServer server(tables.view->map, RouterType::KDefault);
    RouteParam request;
    request.routePoints = { TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 1.5, 0) };
    const std::unique_ptr<Route> route = server.CreateRoute(request, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(server.RouterType(), RouterType::KContractionHierarchyHubLabels);
    EXPECT_NEAR(route->Distance(), 1000, 1);
    }

TEST(TechRouter, AMapWithoutProjectionCannotMeasureItsRoads)
    {
    TechGraph graph = LineGraph(2);
    graph.arcs = { { 0, 2, 0, 0 } };
    TechTables tables = TechTables::Table15(MapFileDescription(), { HandSection(graph, { 0, 1, 2, 3 }, KCar) }, NoLabels());
    ASSERT_EQ(tables.view->map->Db()->Projection(), nullptr);
    auto router = tables.Router();
    EXPECT_EQ(ResultOf([&] { router->CalculateRoute(TechPoint(KRoadLength * 0.5, 0), TechPoint(KRoadLength * 1.5, 0), false, nullptr, nullptr); }),
              KErrorNoProjection);
    EXPECT_EQ(router->TimeAndDistanceMatrix({ Point(KRoadLength / 2, 0) }, { Point(KRoadLength * 3 / 2, 0) }, LocationMatchParam(), nullptr),
              std::vector<uint32_t>(2, 0xFFFFFFFF));
    }
