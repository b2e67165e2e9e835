// The contraction-hierarchy routers over route tables 11, 14 and 16 written by the test writer:
// the stored profiles and tiles they take, route costs against Boost.Graph's Dijkstra over the
// original roads, the unpacked arcs, and the matching of route points that lie between nodes.
#include "routing/algorithms/ch_router.h"

#include <gtest/gtest.h>

#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/profile_internal.h"
#include "routing/road_type.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "support/ch_boost_graph.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "support/sample_size.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

namespace {

constexpr uint64_t KNoRoute = std::numeric_limits<uint64_t>::max();

/** The map files of a table, with the databases open over their bytes. */
class ChTables
    {
    public:
    ChTables(const MapFileDescription& aMap, unsigned aTable, const std::vector<ChSection>& aSections, uint32_t aDataId = 1):
        files(aTable == 16 ? WriteChTiles(aMap, aDataId, aSections) : std::vector<ChMapFile> { WriteChMapFile(aMap, aTable, aSections) })
        {
        for (const ChMapFile& file: files)
            dataBases.push_back(std::make_unique<CType1MapDataBase>(
                std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size()))));
        }

    std::vector<CMapDataBase*> DataBases() const
        {
        std::vector<CMapDataBase*> result;
        for (const auto& dataBase: dataBases)
            result.push_back(dataBase.get());
        return result;
        }

    /** The id of each node of section aSection, from whichever tile holds it. */
    std::vector<uint64_t> NodeIds(size_t aSection) const
        {
        std::vector<uint64_t> ids(files.front().sections[aSection].nodeIds.size(), 0);
        for (const ChMapFile& file: files)
            for (size_t i = 0; i < ids.size(); i++)
                ids[i] |= file.sections[aSection].nodeIds[i];
        return ids;
        }

    std::vector<ChMapFile> files;
    std::vector<std::unique_ptr<CType1MapDataBase>> dataBases;
    };

TProfileInternal Compiled(const RouteProfile& aProfile)
    {
    return TProfileInternal(aProfile, nullptr, nullptr);
    }

ChSection Section(const ChGraph& aGraph, const RouteProfile& aProfile, unsigned aVersion = 2)
    {
    ChSection section;
    section.profileXml = ChProfileXml(aProfile);
    section.version = aVersion;
    section.hierarchy = ChContract(aGraph, Compiled(aProfile));
    return section;
    }

/** A map of the graph's arcs as named roads, one line each, so that a table tied to a map finds them. */
MapFileDescription RoadMap(const ChGraph& aGraph, unsigned aPositionWidth = 4)
    {
    MapFileDescription map;
    map.positionWidth = aPositionWidth;
    MapFileLayer& roads = map.layers.emplace_back("road");
    for (size_t i = 0; i < aGraph.arcs.size(); i++)
        {
        MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line(aGraph.arcs[i].geometry));
        road.featureInfo = aGraph.arcs[i].featureWord;
        road.attributes = "road " + std::to_string(i);
        }
    return map;
    }

RoutePointInternal PointAt(double aX, double aY, double aHeadingX = 0, double aHeadingY = 0)
    {
    RoutePointInternal point;
    point.point = Point(int32_t(std::lround(aX)), int32_t(std::lround(aY)));
    point.headingVector = Point(int32_t(std::lround(aHeadingX)), int32_t(std::lround(aHeadingY)));
    return point;
    }

TEST(ChRouter, DegreeSquarePositionsAreSixOrSevenBytes)
    {
    const uint8_t six[] = { 0x00, 0x05, 0x00, 0x00, 0x01, 0x00 };
    MemoryInputStream narrow(six, sizeof(six));
    EXPECT_EQ(narrow.ReadFilePosWithDegreeSquare(), (uint64_t(5) << 32) | 0x100);
    const uint8_t seven[] = { 0x12, 0x34, 0x01, 0x89, 0xAB, 0xCD, 0xEF };
    MemoryInputStream wide(seven, sizeof(seven));
    wide.SetFilePositionWidth(5);
    EXPECT_EQ(wide.ReadFilePosWithDegreeSquare(), (uint64_t(0x1234) << 40) | 0x0189ABCDEF);
    }

/** A grid in four tiles of two rows of degree squares, for the tiled table. */
ChGraph TiledGrid(unsigned aWidth, unsigned aHeight, unsigned aSeed, double aOneWayShare)
    {
    ChGraph graph = ChGridGraph(aWidth, aHeight, aSeed, aOneWayShare);
    const int32_t middleX = (graph.nodes.front().x + graph.nodes.back().x) / 2;
    const int32_t middleY = (graph.nodes.front().y + graph.nodes.back().y) / 2;
    for (ChNode& node: graph.nodes)
        node.tile = uint16_t(30000 + (node.x > middleX ? 1 : 0) + (node.y > middleY ? 360 : 0));
    return graph;
    }

TEST(ChRouter, TakesTheStoredProfilesOfTheDataItIsGiven)
    {
    const ChGraph graph = TiledGrid(6, 6, 5, 0.2);
    const std::vector<ChSection> two = { Section(graph, RouteProfile(RouteProfileType::KCar)),
                                         Section(graph, RouteProfile(RouteProfileType::KWalk), 0) };
    const MapFileDescription map = RoadMap(graph);

    // A table tied to a map over two databases: the first alone is read.
    const ChTables table11(map, 11, two);
    const ChTables other11(map, 11, two);
    CContractionHierarchyRouter router(nullptr, { table11.dataBases[0].get(), other11.dataBases[0].get() }, 11);
    EXPECT_EQ(router.Inputs().size(), 1u);
    EXPECT_EQ(router.RouterType(), HalvorineCore::RouterType::KContractionHierarchy);
    ASSERT_EQ(router.BuiltInProfileCount(), 2u);
    EXPECT_TRUE(*router.BuiltInProfile(1) == RouteProfile(RouteProfileType::KWalk));
    EXPECT_EQ(router.BuiltInProfile(2), nullptr);
    EXPECT_FALSE(router.CanSetProfile());
    EXPECT_EQ(router.Inputs()[0].profiles[0].restrictionLists.size(), 0u);

    // Selecting the current profile keeps its router; one out of range fails and keeps it too.
    CContractionHierarchyRouterForProfile* active = &router.ActiveRouter();
    router.SetBuiltInProfile(0);
    EXPECT_EQ(&router.ActiveRouter(), active);
    EXPECT_EQ(ResultOf([&] { router.SetBuiltInProfile(2); }), KErrorNotFound);
    EXPECT_EQ(&router.ActiveRouter(), active);
    router.SetBuiltInProfile(1);
    EXPECT_EQ(router.BuiltInProfileIndex(), 1u);
    // Without the driving side in the data, crossing traffic costs what any turn does.
    RouteProfile walk = *router.BuiltInProfile(1);
    walk.crossTrafficTurnTime = walk.turnTime;
    EXPECT_TRUE(router.profile == walk);

    // Tiles: only those of the first tile's data id, and with a data id of 0 the first tile alone.
    const ChTables tilesA(map, 16, two, 7);
    const ChTables tilesB(map, 16, two, 9);
    ASSERT_EQ(tilesA.files.size(), 4u);
    CContractionHierarchyRouter tiled(nullptr, { tilesA.dataBases[0].get(), tilesB.dataBases[1].get(), tilesA.dataBases[2].get() }, 16);
    ASSERT_EQ(tiled.Inputs().size(), 2u);
    EXPECT_EQ(tiled.DataId(), 7u);
    EXPECT_EQ(tiled.Inputs()[0].degreeSquare, tilesA.files[0].square);
    EXPECT_EQ(tiled.Inputs()[1].degreeSquare, tilesA.files[2].square);
    const ChTables tilesZero(map, 16, two, 0);
    EXPECT_EQ(CContractionHierarchyRouter(nullptr, tilesZero.DataBases(), 16).Inputs().size(), 1u);

    // A last section of version 0 or 1 ends the chain.
    const ChTables single(map, 14, { Section(graph, RouteProfile(RouteProfileType::KCar), 1) });
    EXPECT_EQ(CContractionHierarchyRouter(nullptr, single.DataBases(), 14).BuiltInProfileCount(), 1u);

    EXPECT_EQ(ResultOf([&] { CContractionHierarchyRouter(nullptr, { }, 14); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { CContractionHierarchyRouter(nullptr, single.DataBases(), 11); }), KErrorUnimplemented);
    }

/** The node index of each id. */
std::unordered_map<int64_t, uint32_t> IndexOfIds(const std::vector<uint64_t>& aIds)
    {
    std::unordered_map<int64_t, uint32_t> index;
    for (uint32_t i = 0; i < aIds.size(); i++)
        index[int64_t(aIds[i])] = i;
    return index;
    }

/** The unpacked arcs run from aStart to aEnd over real arcs, each geometry from the node it is entered at, and add up to aCost. */
void ExpectRouteArcs(const CContractionHierarchyRouterForProfile& aRouter, const std::unordered_map<int64_t, uint32_t>& aIndex,
                     uint32_t aStart, uint32_t aEnd, uint64_t aCost)
    {
    uint32_t node = aStart;
    uint64_t sum = 0;
    for (const CContractionHierarchyRouterForProfile::CRouteArc& routeArc: aRouter.RouteArcs())
        {
        const auto from = aIndex.find(routeArc.from->id);
        ASSERT_NE(from, aIndex.end());
        ASSERT_EQ(from->second, node);
        ASSERT_FALSE(routeArc.arc->Shortcut());
        sum += routeArc.arc->cost;
        const bool fromStart = routeArc.arc->startNode == routeArc.from->id;
        const auto next = aIndex.find(fromStart ? routeArc.arc->endNode : routeArc.arc->startNode);
        ASSERT_NE(next, aIndex.end());
        node = next->second;
        ASSERT_GE(routeArc.geometry.Points(), 2u);
        EXPECT_EQ(routeArc.geometry.Point(0).ToPoint(), Point(routeArc.from->x, routeArc.from->y));
        }
    EXPECT_EQ(node, aEnd);
    EXPECT_EQ(sum, aCost);
    }

/**
Routes between aPairs random pairs of nodes on usable roads cost what Boost's Dijkstra finds over
the original arcs, or fail with 61 where it finds nothing; the unpacked arcs run from start to
end over real arcs each travelled as it allows, and add up to the cost.
*/
unsigned ExpectOptimalRoutes(CContractionHierarchyRouterForProfile& aRouter, const ChHierarchy& aHierarchy,
                             const std::vector<uint64_t>& aNodeIds, unsigned aStarts, unsigned aEnds, unsigned aSeed)
    {
    const std::unordered_map<int64_t, uint32_t> index = IndexOfIds(aNodeIds);
    const ChBoostGraph graph = ChOriginalGraph(aHierarchy);
    std::vector<uint32_t> ends;
    for (size_t i = 0; i < aHierarchy.graph.arcs.size(); i++)
        if (!aHierarchy.graph.arcs[i].shortcut && aHierarchy.costs[i] != KChImpassable)
            ends.insert(ends.end(), { aHierarchy.graph.arcs[i].start, aHierarchy.graph.arcs[i].end });
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, ends.size() - 1);
    const auto pointAt = [&](uint32_t aNode) { return PointAt(aHierarchy.graph.nodes[aNode].x, aHierarchy.graph.nodes[aNode].y); };
    unsigned routes = 0;
    for (unsigned s = 0; s < aStarts; s++)
        {
        const uint32_t start = ends[pick(random)];
        std::vector<uint64_t> distance(boost::num_vertices(graph));
        boost::dijkstra_shortest_paths(graph, start, boost::distance_map(distance.data()));
        for (unsigned e = 0; e < aEnds; e++)
            {
            const uint32_t end = ends[pick(random)];
            SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
            uint64_t cost = 0;
            const uint32_t error = ResultOf([&] { aRouter.CalculateRoute(pointAt(start), pointAt(end), false, &cost, nullptr); });
            if (distance[end] == KNoRoute)
                {
                EXPECT_EQ(error, KErrorRouteStartAndEndNotConnected);
                continue;
                }
            EXPECT_EQ(error, KErrorNone);
            EXPECT_EQ(cost, distance[end]);
            EXPECT_EQ(aRouter.StartArcId(), 0);
            ExpectRouteArcs(aRouter, index, start, end, cost);
            if (error != KErrorNone)
                continue;
            routes++;
            // The query between the nodes the points were matched to finds the same arcs.
            std::vector<std::pair<int64_t, int64_t>> arcs;
            for (const CContractionHierarchyRouterForProfile::CRouteArc& routeArc: aRouter.RouteArcs())
                arcs.emplace_back(routeArc.arc->id, routeArc.from->id);
            EXPECT_EQ(aRouter.CalculateRouteBetweenNodes(aRouter.StartNodeId(), aRouter.EndNodeId()), cost);
            std::vector<std::pair<int64_t, int64_t>> again;
            for (const CContractionHierarchyRouterForProfile::TUnpackedArc* unpacked: aRouter.UnpackedArcs())
                again.emplace_back(unpacked->arc->id, unpacked->from);
            EXPECT_EQ(again, arcs);
            }
        }
    return routes;
    }

TEST(ChRouter, RoutesCostWhatDijkstraFindsInEachTable)
    {
    struct Case { unsigned table; unsigned width; RouteProfileType profile; };
    const Case cases[] =
        {
        { 11, 4, RouteProfileType::KCar }, { 14, 5, RouteProfileType::KCar }, { 16, 4, RouteProfileType::KCar },
        { 16, 5, RouteProfileType::KWalk },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE("table " + std::to_string(c.table) + ", " + std::to_string(c.width) + "-byte positions");
        const ChGraph graph = TiledGrid(16, 12, c.table + c.width, 0.3);
        const ChSection section = Section(graph, RouteProfile(c.profile));
        const ChTables tables(RoadMap(graph, c.width), c.table, { section });
        CContractionHierarchyRouter router(nullptr, tables.DataBases(), int(c.table));
        CContractionHierarchyRouterForProfile& active = router.ActiveRouter();
        EXPECT_GT(ExpectOptimalRoutes(active, section.hierarchy, tables.NodeIds(0), 6, 20, c.table), 60u);
        // The caches keep what the queries read.
        RouteCreationData data;
        const ChNode& a = graph.nodes.front();
        const ChNode& b = graph.nodes.back();
        (void)ResultOf([&] { router.CalculateRoute(PointAt(a.x, a.y), PointAt(b.x, b.y), false, nullptr, &data); });
        EXPECT_GE(data.counters[0], data.counters[1]);
        EXPECT_GE(data.counters[2], data.counters[3]);
        EXPECT_GT(data.counters[0] - data.counters[1], 0u);
        }
    }

/** A road of aNodes junctions 10 m apart, each listing only the arc to the next: one chain of nodes, each above the last. */
ChSection Chain(uint32_t aNodes)
    {
    ChSection section;
    section.profileXml = ChProfileXml(RouteProfile(RouteProfileType::KCar));
    ChHierarchy& hierarchy = section.hierarchy;
    for (uint32_t i = 0; i < aNodes; i++)
        {
        hierarchy.graph.nodes.push_back({ int32_t(100000 + 320 * i), 100000, 0 });
        hierarchy.rank.push_back(i);
        hierarchy.lists.emplace_back();
        if (i == 0)
            continue;
        ChArc arc;
        arc.start = i - 1;
        arc.end = i;
        arc.length = 10;
        arc.featureWord = FeatureInfo(FeatureType(10)).Word();
        arc.geometry = { { 100000 + 320 * int32_t(i - 1), 100000 }, { 100000 + 320 * int32_t(i), 100000 } };
        hierarchy.lists[i - 1].push_back(uint32_t(hierarchy.graph.arcs.size()));
        hierarchy.graph.arcs.push_back(arc);
        hierarchy.costs.push_back(0);
        }
    return section;
    }

TEST(ChRouter, NodeRecordsThatHoldEachOtherAreFreed)
    {
    // Damaged data that lists every arc at both its ends: nodes met from either side hold each
    // other, and the router must still free them all when it goes.
    ChSection twoWay = Section(ChGridGraph(4, 4, 3, 0), RouteProfile(RouteProfileType::KCar));
    ChHierarchy& hierarchy = twoWay.hierarchy;
    for (std::vector<uint32_t>& list: hierarchy.lists)
        list.clear();
    for (uint32_t i = 0; i < hierarchy.graph.arcs.size(); i++)
        {
        hierarchy.lists[hierarchy.graph.arcs[i].start].push_back(i);
        hierarchy.lists[hierarchy.graph.arcs[i].end].push_back(i);
        }
    std::vector<std::weak_ptr<CContractionHierarchyRouterForProfile::TNode>> nodes;
        {
        const ChTables tables(MapFileDescription(), 14, { twoWay });
        const std::vector<uint64_t> ids = tables.NodeIds(0);
        CContractionHierarchyRouter router(nullptr, tables.DataBases(), 14);
        CContractionHierarchyRouterForProfile& active = router.ActiveRouter();
        for (uint64_t start: ids)
            for (uint64_t end: ids)
                EXPECT_EQ(ResultOf([&] { active.CalculateRouteBetweenNodes(int64_t(start), int64_t(end)); }), KErrorNone);
        for (uint64_t id: ids)
            nodes.push_back(active.Node(int64_t(id), false));
        }
    for (const auto& node: nodes)
        EXPECT_TRUE(node.expired());

    // A chain far longer than the node cache holds: once the query lets go of its first node,
    // which the cache has long given up, each node freed frees the next, and the chain must go
    // without a call for each node on the stack.
    const uint32_t length = 40000;
    const ChTables chain(MapFileDescription(), 14, { Chain(length) });
    const std::vector<uint64_t> ids = chain.NodeIds(0);
    CContractionHierarchyRouter router(nullptr, chain.DataBases(), 14);
    CContractionHierarchyRouterForProfile& active = router.ActiveRouter();
    ASSERT_EQ(ResultOf([&] { active.CalculateRouteBetweenNodes(int64_t(ids.front()), int64_t(ids.back())); }), KErrorNone);
    EXPECT_EQ(active.UnpackedArcs().size(), length - 1);
    active.ClearRoute();
    }

/**
Over aPairs pairs of nodes of Gothenburg's roads, drawn from aStarts starts: the hierarchy costs
what Boost's Dijkstra finds; the A* router, asked for every aAStarEvery-th pair, agrees but where
a turn restriction the hierarchy does not know makes it go round.
*/
void ExpectGothenburgAgrees(unsigned aStarts, unsigned aEnds, unsigned aAStarEvery)
    {
    const std::unique_ptr<CMemoryMapDataBase> roads = OsmNetworkMemoryMap();
    RouteProfile shortest(RouteProfileType::KCar);
    shortest.shortest = true;
    AStar::CRouter astar(nullptr, { roads.get() }, false, nullptr);
    astar.profile = shortest;
    astar.SetProfileInternal();
    const ChGraph graph = ChGraphOfNetwork(astar);
    ChSection section;
    section.profileXml = ChProfileXml(shortest);
    section.hierarchy = ChContract(graph, Compiled(shortest));
    MapFileDescription map;
    map.projection = MapFileProjection();
    const ChTables tables(map, 14, { section });
    CContractionHierarchyRouter router(nullptr, tables.DataBases(), 14);
    CContractionHierarchyRouterForProfile& ch = router.ActiveRouter();
    const std::unordered_map<int64_t, uint32_t> index = IndexOfIds(tables.NodeIds(0));
    const ChBoostGraph boostGraph = ChOriginalGraph(section.hierarchy);

    std::vector<uint32_t> usable;
    for (size_t i = 0; i < graph.arcs.size(); i++)
        if (section.hierarchy.costs[i] != KChImpassable)
            usable.insert(usable.end(), { graph.arcs[i].start, graph.arcs[i].end });
    std::mt19937 random(40);
    std::uniform_int_distribution<size_t> pick(0, usable.size() - 1);
    const auto pointAt = [&](uint32_t aNode) { return PointAt(graph.nodes[aNode].x, graph.nodes[aNode].y); };
    unsigned agreed = 0;
    unsigned turnRestricted = 0;
    unsigned compared = 0;
    unsigned pairs = 0;
    for (unsigned s = 0; s < aStarts; s++)
        {
        const uint32_t start = usable[pick(random)];
        std::vector<uint64_t> distance(boost::num_vertices(boostGraph));
        boost::dijkstra_shortest_paths(boostGraph, start, boost::distance_map(distance.data()));
        for (unsigned e = 0; e < aEnds; e++)
            {
            const uint32_t end = usable[pick(random)];
            SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
            uint64_t cost = KNoRoute;
            const uint32_t error = ResultOf([&] { ch.CalculateRoute(pointAt(start), pointAt(end), false, &cost, nullptr); });
            // A point on a node where another road passes by without one (a bridge) may be matched to that road.
            if (ch.StartArcId() || ch.EndArcId() || index.at(ch.StartNodeId()) != start || index.at(ch.EndNodeId()) != end)
                continue;
            pairs++;
            EXPECT_EQ(cost, distance[end]);
            EXPECT_EQ(error, distance[end] == KNoRoute ? KErrorRouteStartAndEndNotConnected : KErrorNone);
            if (pairs % aAStarEvery != 0 || distance[end] == KNoRoute)
                continue;
            uint64_t astarCost = KNoRoute;
            if (ResultOf([&] { astar.CalculateRoute(pointAt(start), pointAt(end), true, &astarCost, nullptr); }) == KErrorNone)
                {
                compared++;
                agreed += astarCost == cost;
                // The hierarchy knows no turn restrictions: the A* router, which forbids sharp
                // turns between one-way motorways and their links, may only pay more, and only
                // by passing where such a turn would have saved it something.
                if (astarCost != cost)
                    {
                    EXPECT_GT(astarCost, cost);
                    bool restricted = false;
                    for (const AStar::CNode* node: astar.RouteNodes())
                        for (size_t i = 0; i < node->arcs.size(); i++)
                            restricted |= node->arcs[i]->restrictionIndex != 0;
                    EXPECT_TRUE(restricted);
                    turnRestricted += restricted;
                    }
                }
            }
        }
    EXPECT_GT(pairs, aStarts * aEnds * 9 / 10);
    EXPECT_GT(compared, pairs / aAStarEvery / 2);
    EXPECT_EQ(agreed + turnRestricted, compared);
    EXPECT_LE(turnRestricted, compared / 100);
    }

TEST(ChRouter, GothenburgAgreesWithAStarAndDijkstra)
    {
    ExpectGothenburgAgrees(SampleSize(20, 4), 50, 20);
    }

TEST(ChRouterFull, GothenburgAgreesWithAStarAndDijkstra)
    {
    ExpectGothenburgAgrees(20, 50, 1);
    }

TEST(ChRouterFull, Grid300AnswersAsDijkstraDoes)
    {
    const ChGraph graph = ChGridGraph(300, 300, 300, 0.2);
    const ChSection section = Section(graph, RouteProfile(RouteProfileType::KCar));
    MapFileDescription map;
    const ChTables tables(map, 14, { section });
    CContractionHierarchyRouter router(nullptr, tables.DataBases(), 14);
    EXPECT_GT(ExpectOptimalRoutes(router.ActiveRouter(), section.hierarchy, tables.NodeIds(0), 20, 50, 300), 900u);
    }

} // namespace
