// The turn-expanded graph: route table 13 written and read back, damaged tables refused, table 18
// written from the graph as the independent test writer writes it and as the compact router
// reads it, and node costs under a profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "routing/algorithms/compact_route_graph.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/profile_internal.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "support/te_network.h"
#include "support/t13_writer.h"
#include "support/te_writer.h"
#include "turn_expanded_test_graph.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Gothenburg's network in a router, with the object ids of its table-18 file. */
std::unique_ptr<CTurnExpandedRouter> GothenburgRouter(const TableMap& aMap)
    {
    std::unique_ptr<CTurnExpandedRouter> router = aMap.Router();
    LoadTeGraph(*router, TeOsmNetwork().graph, TeOsmNetworkFile().table.objectIds);
    return router;
    }

/** The graph with its road pairs in another order, every arc target following its node. */
TeGraph ShuffledPairs(const TeGraph& aGraph, std::vector<uint64_t>& aIds, uint32_t aSeed)
    {
    std::vector<size_t> order(aGraph.roads.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(aSeed));
    std::vector<uint64_t> place(order.size());
    for (size_t s = 0; s < order.size(); s++)
        place[order[s]] = s;
    TeGraph shuffled;
    shuffled.roadTypes = aGraph.roadTypes;
    shuffled.arcs.resize(aGraph.arcs.size());
    std::vector<uint64_t> ids(aIds.size());
    for (size_t s = 0; s < order.size(); s++)
        {
        shuffled.roads.push_back(aGraph.roads[order[s]]);
        ids[s] = aIds[order[s]];
        for (size_t d = 0; d < 2; d++)
            for (TeArc arc: aGraph.arcs[2 * order[s] + d])
                {
                arc.target = 2 * place[arc.target / 2] + arc.target % 2;
                shuffled.arcs[2 * s + d].push_back(arc);
                }
        }
    aIds = ids;
    return shuffled;
    }

void ExpectSameGraph(const CTurnExpandedRouter& aRead, const CTurnExpandedRouter& aWritten)
    {
    const std::vector<CRoadNode>& read = *aRead.nodes;
    const std::vector<CRoadNode>& written = *aWritten.nodes;
    ASSERT_EQ(read.size(), written.size());
    EXPECT_EQ(aRead.labels.size(), read.size());
    EXPECT_GE(read.capacity(), read.size() + 10000);
    for (size_t i = 0; i < read.size(); i++)
        {
        const CRoadNode& a = read[i];
        const CRoadNode& b = written[i];
        ASSERT_EQ(a.outArcs.size(), b.outArcs.size()) << i;
        EXPECT_EQ(a.arcHandle, i + 1);
        EXPECT_EQ(a.position, b.position) << i;
        EXPECT_EQ(a.length, b.length) << i;
        EXPECT_EQ(a.roadTypeIndex, b.roadTypeIndex) << i;
        EXPECT_EQ(a.mapObjectId, b.mapObjectId) << i;
        EXPECT_EQ(a.firstPoint, std::trunc(b.firstPoint)) << i;
        EXPECT_EQ(a.lastPoint, std::trunc(b.lastPoint)) << i;
        EXPECT_EQ(a.dataBase, aRead.dataBases.front());
        const Point2<double> degrees = aRead.dataBases.front()->MapCoordinatesToDegrees(Point2<double>(a.position.x, a.position.y));
        EXPECT_EQ(a.longitude, float(degrees.x));
        EXPECT_EQ(a.latitude, float(degrees.y));
        for (size_t k = 0; k < a.outArcs.size(); k++)
            {
            const CTurnArc& x = aRead.turnArcs[a.outArcs[k]];
            const CTurnArc& y = aWritten.turnArcs[b.outArcs[k]];
            EXPECT_EQ(x.fromNode, i);
            EXPECT_EQ(x.toNode, y.toNode);
            EXPECT_EQ(x.flags, y.flags);
            EXPECT_EQ(x.turnFlags.bits, y.turnFlags.bits);
            EXPECT_EQ(x.cost, 0u);
            EXPECT_EQ(x.time, 0u);
            }
        }
    EXPECT_EQ(aRead.turnArcs.size(), aWritten.turnArcs.size());
    ASSERT_EQ(aRead.roadTypes->size(), aWritten.roadTypes->size());
    for (size_t i = 0; i < aRead.roadTypes->size(); i++)
        {
        EXPECT_TRUE((*aRead.roadTypes)[i] == (*aWritten.roadTypes)[i]) << i;
        EXPECT_EQ((*aRead.roadTypes)[i].reverseIndex, 0u);
        }
    EXPECT_EQ(aRead.costProfileId, 0);
    EXPECT_EQ(aRead.temporaryNodeCount, 0u);
    }

/** Table 13 from its fields: the nodes' records as bytes after the node count, then the road types and strings. */
std::vector<uint8_t> Table13(uint64_t aVersion, uint64_t aNodeCount, const std::vector<uint8_t>& aNodes, uint64_t aTypeCount,
                             const std::vector<uint8_t>& aRest)
    {
    MemoryOutputStream out;
    out.WriteUint(aVersion);
    out.WriteUint(aNodeCount);
    out.Write(aNodes.data(), unsigned(aNodes.size()));
    out.WriteUint(aTypeCount);
    for (uint64_t i = 0; i < aTypeCount; i++)
        Router::TExtendedRoadType(FeatureInfo(FeatureType(10))).WriteSerialized(out, false);
    out.Write(aRest.data(), unsigned(aRest.size()));
    return out.Data();
    }

} // namespace

TEST(TurnExpandedGraph, Table13ReadsBackWhatWasWritten)
    {
    const TableMap empty = TableMap::Table13(KEmptyTable13);
    std::unique_ptr<CTurnExpandedRouter> written = GothenburgRouter(empty);
    // Fractional point indexes are stored whole, cut towards zero.
    (*written->nodes)[3].firstPoint = 0.75f;
    (*written->nodes)[3].lastPoint = 2.5f;
    const TableMap map = TableMap::Table13(WrittenTable(*written, 13));
    const std::unique_ptr<CTurnExpandedRouter> read = map.Router();
    ExpectSameGraph(*read, *written);
    EXPECT_EQ((*read->nodes)[3].lastPoint, 2.0f);
    EXPECT_EQ(WrittenTable(*read, 13), WrittenTable(*written, 13));
    }

// Each case: table 13's bytes, and the failure reading them gives, or the nodes it holds.
TEST(TurnExpandedGraph, Table13IsCheckedBeforeItIsUsed)
    {
    // Node 0 at (0, 0), 5 m, road type aType, id 7, points 0 to 1, one arc to node aTarget.
    auto node = [](uint8_t aType, uint8_t aTarget) { return std::vector<uint8_t> { 0, 0, 5, aType, 7, 0, 1, 1, 0, aTarget, 0x10 }; };
    std::vector<uint8_t> twoNodes = node(0, 1);
    const std::vector<uint8_t> second = node(0, 0);
    twoNodes.insert(twoNodes.end(), second.begin(), second.end());
    struct Case
        {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t result;
        size_t nodes;
        };
    const Case cases[] = {
        { "an empty graph, its strings skipped", Table13(0, 0, { }, 0, { 2, 1, 'a', 2, 'b', 'c' }), KErrorNone, 0 },
        { "two nodes turning onto each other", Table13(0, 2, twoNodes, 1, { 0 }), KErrorNone, 2 },
        { "version 1", Table13(1, 0, { }, 0, { 0 }), KErrorUnknownVersion, 0 },
        { "an arc to a node beyond the count", Table13(0, 1, node(0, 1), 1, { 0 }), KErrorCorrupt, 0 },
        { "a road type beyond the count", Table13(0, 1, node(1, 0), 1, { 0 }), KErrorCorrupt, 0 },
        { "more nodes than the table can hold", Table13(0, uint64_t(1) << 40, node(0, 0), 1, { 0 }), KErrorCorrupt, 0 },
        { "more arcs than the table can hold", Table13(0, 1, { 0, 0, 5, 0, 7, 0, 1, 0xFF, 0xFF, 0xFF, 0x0F }, 1, { 0 }), KErrorCorrupt, 0 },
        { "a string longer than the table", Table13(0, 0, { }, 0, { 1, 9, 'a' }), KErrorCorrupt, 0 },
        { "cut short in a node", Table13(0, 1, { 0, 0, 5 }, 0, { }), KErrorCorrupt, 0 },
    };
    for (const Case& c: cases)
        {
        const TableMap map = TableMap::Table13(c.bytes);
        std::unique_ptr<CTurnExpandedRouter> router;
        EXPECT_EQ(ResultOf([&] { router = map.Router(); }), c.result) << c.what;
        if (router)
            EXPECT_EQ(router->nodes->size(), c.nodes) << c.what;
        }
    }

TEST(TurnExpandedGraph, Table18IsWhatTheIndependentWriterWrites)
    {
    const TeMapFile& file = TeOsmNetworkFile();
    const uint64_t start = file.table.position;
    std::vector<uint8_t> expected(file.file.bytes.begin() + int64_t(start), file.file.bytes.begin() + int64_t(start + file.table.layerOffset));
    // The graph's trailing varint 0, which readers of table 18 do not read.
    expected.push_back(0);

    const TableMap empty = TableMap::Table13(KEmptyTable13);
    const std::unique_ptr<CTurnExpandedRouter> router = GothenburgRouter(empty);
    EXPECT_EQ(WrittenTable(*router, 18, file.table.layerOffset, start), expected);

    // Pairs out of id order come out in it, every arc following its target's pair.
    std::vector<uint64_t> ids = file.table.objectIds;
    const TeGraph shuffled = ShuffledPairs(TeOsmNetwork().graph, ids, 5);
    LoadTeGraph(*router, shuffled, ids);
    EXPECT_EQ(WrittenTable(*router, 18, file.table.layerOffset, start), expected);

    // Through table 13, whose road types lose their reverse index: the pairs tell it again.
    const TableMap map = TableMap::Table13(WrittenTable(*router, 13));
    EXPECT_EQ(WrittenTable(*map.Router(), 18, file.table.layerOffset, start), expected);
    }

TEST(TurnExpandedGraph, Table18RenumbersArcTargetsAsTheCompactRouterReadsThem)
    {
    // Three roads of ids 30, 20 and 10: the pair of node 5 moves to position 0, so node 5 becomes
    // node 1, and node 0, moving to position 2, becomes node 4.
    TeGraph graph;
    graph.roadTypes = { TeRoadType { FeatureInfo(FeatureType(10)).Word(), 1, { }, 0 }, TeRoadType { FeatureInfo(FeatureType(10)).Word(), 0, { }, 0 } };
    for (int32_t k = 0; k < 3; k++)
        graph.roads.push_back(TeRoad { { { k * 320, 0 }, { k * 320 + 320, 0 } }, 10, 0, std::nullopt });
    graph.arcs = { { TeArc { 5, 0, 0x10 } }, { }, { TeArc { 0, 0x04000000, 0 } }, { }, { }, { TeArc { 2, 0, 0 } } };
    const TableMap empty = TableMap::Table13(KEmptyTable13);
    const std::unique_ptr<CTurnExpandedRouter> router = empty.Router();
    LoadTeGraph(*router, graph, { 30, 20, 10 });

    // The table's position in the file, which its stored ids count from, is known from a first writing.
    auto fileWith = [](std::vector<uint8_t> aTable) { return TableMap({ MapFileRouteTable(18, std::move(aTable)) }); };
    const uint64_t start = fileWith(WrittenTable(*router, 18)).file.layout.routeTables.front().position;
    std::vector<uint8_t> table = WrittenTable(*router, 18, 0, start - 1000);
    // The route layer's offset points at the table's own end: it has no layer.
    table = WrittenTable(*router, 18, uint32_t(table.size()), start - 1000);
    const TableMap map = fileWith(table);
    const Compact::CRouteGraph compact(*map.dataBase, String("_route"));
    ASSERT_EQ(compact.NodeCount(), 6u);
    const std::vector<uint64_t> wantIds { 1010, 1020, 1030 };
    for (uint32_t k = 0; k < 3; k++)
        EXPECT_EQ(compact.Roads()[k].id, wantIds[k]);
    const std::vector<Compact::CRouteGraph::TTurnArc>& arcs = compact.TurnArcs();
    auto targets = [&](uint32_t aNode)
        {
        std::vector<uint32_t> result;
        for (uint32_t a = compact.Nodes()[aNode].firstArc; a < compact.Nodes()[aNode + 1].firstArc; a++)
            result.push_back(arcs[a].target);
        return result;
        };
    EXPECT_EQ(targets(4), std::vector<uint32_t> { 1 });
    EXPECT_EQ(targets(1), std::vector<uint32_t> { 2 });
    EXPECT_EQ(targets(2), std::vector<uint32_t> { 4 });
    EXPECT_EQ(compact.Nodes()[1].x, 960);
    EXPECT_EQ(compact.RoadTypeIndex(1), 1u);
    }

TEST(TurnExpandedGraph, Table18RefusesRoadTypesThePairsContradict)
    {
    TeGraph graph;
    const uint32_t word = FeatureInfo(FeatureType(10)).Word();
    graph.roadTypes = { TeRoadType { word, 1, { }, 0 }, TeRoadType { word, 0, { }, 0 }, TeRoadType { word, 0, { }, 0 } };
    graph.roads = { TeRoad { { { 0, 0 }, { 320, 0 } }, 10, 0, std::nullopt }, TeRoad { { { 320, 0 }, { 640, 0 } }, 10, 0, std::nullopt } };
    graph.arcs.resize(4);
    const TableMap empty = TableMap::Table13(KEmptyTable13);
    const std::unique_ptr<CTurnExpandedRouter> router = empty.Router();
    LoadTeGraph(*router, graph, { 1, 2 });
    EXPECT_EQ(ResultOf([&] { WrittenTable(*router, 18); }), KErrorNone);
    // Type 0 forwards, and backwards once type 1 and once type 2: table 18 can hold only one.
    (*router->nodes)[3].roadTypeIndex = 2;
    EXPECT_EQ(ResultOf([&] { WrittenTable(*router, 18); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { WrittenTable(*router, 13); }), KErrorNone);
    }

// A node of a road that only restricted access may use costs what it costs with that access and
// says so; a road no access opens is impassable, and restricted too.
TEST(TurnExpandedGraph, NodeCostsFollowTheProfile)
    {
    TeGraph graph;
    const FeatureInfo privateRoad = FeatureInfo::FromWord(FeatureInfo(FeatureType(10)).Word() | FeatureInfo::KMotorVehiclesRestrictedFlag);
    graph.roadTypes = { TeRoadType { FeatureInfo(FeatureType(10)).Word(), 0, { }, 0 }, TeRoadType { privateRoad.Word(), 1, { }, 0 },
                        TeRoadType { FeatureInfo(FeatureType(21)).Word(), 2, { }, 0 } };
    for (uint32_t type = 0; type < 3; type++)
        graph.roads.push_back(TeRoad { { { 0, 0 }, { 3200, 0 } }, 100, type, std::nullopt });
    graph.arcs.resize(6);
    graph.arcs[0].push_back(TeArc { 2, 0, 0x10 });
    const TableMap empty = TableMap::Table13(KEmptyTable13);
    const std::unique_ptr<CTurnExpandedRouter> router = empty.Router();
    LoadTeGraph(*router, graph, { 1, 2, 3 });
    router->SetProfileInternal();
    router->ComputeGraphCosts();
    const Router::TProfileInternal& profile = router->profileInternal;
    EXPECT_EQ(router->costProfileId, profile.id);

    const std::vector<CRoadNode>& nodes = *router->nodes;
    bool restricted = true;
    EXPECT_EQ(router->RoadNodeCost(nodes[0], restricted), profile.ArcCost(nullptr, (*router->roadTypes)[0], 100, false, true));
    EXPECT_FALSE(restricted);
    EXPECT_EQ(nodes[0].time, 9u);  // 100 m at 40 km/h
    ASSERT_TRUE(profile.roadTypeWeights[1].restricted);
    EXPECT_EQ(router->RoadNodeCost(nodes[2], restricted), profile.roadTypeWeights[1].weight * 100);
    EXPECT_NE(nodes[2].cost, Router::KImpassable);
    EXPECT_TRUE(restricted);
    EXPECT_EQ(router->RoadNodeCost(nodes[4], restricted), Router::KImpassable);
    EXPECT_TRUE(restricted);
    const CTurnArc& turn = router->turnArcs[0];
    EXPECT_EQ(router->TurnArcCostAndTime(turn), turn.turnFlags.CostAndTime(profile));
    EXPECT_EQ(router->TurnArcCost(turn), uint32_t(profile.turnCost));
    }

// Gothenburg as the independent writer writes table 13, roads as objects of a layer of the map:
// read, it is the graph described, and written again, the same bytes.
TEST(TurnExpandedGraph, Table13OfTheIndependentWriterReadsAndWritesBack)
    {
    const TeGraph& network = TeOsmNetwork().graph;
    MapFileDescription description = TeOsmNetworkMap();
    description.layers.push_back(T13RoadLayer(network, "road/te"));
    T13Graph graph = T13GraphOfTe(network, 0);
    graph.strings = { "Avenyn", "E6" };
    const T13MapFile file = WriteTable13MapFile(description, graph);
    CType1MapDataBase dataBase(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
    CTurnExpandedRouter router(nullptr, { &dataBase }, nullptr, true, nullptr);

    const std::vector<CRoadNode>& nodes = *router.nodes;
    ASSERT_EQ(nodes.size(), graph.nodes.size());
    for (size_t n = 0; n < nodes.size(); n++)
        {
        const T13Node& node = graph.nodes[n];
        EXPECT_EQ(nodes[n].position, Point(node.position.x, node.position.y)) << n;
        EXPECT_EQ(nodes[n].length, node.length) << n;
        EXPECT_EQ(nodes[n].roadTypeIndex, node.roadType) << n;
        EXPECT_EQ(nodes[n].mapObjectId, file.table.objectIds[n]) << n;
        EXPECT_EQ(nodes[n].firstPoint, float(node.firstPoint)) << n;
        EXPECT_EQ(nodes[n].lastPoint, float(node.lastPoint)) << n;
        ASSERT_EQ(nodes[n].outArcs.size(), node.arcs.size()) << n;
        for (size_t i = 0; i < node.arcs.size(); i++)
            {
            const CTurnArc& arc = router.turnArcs[nodes[n].outArcs[i]];
            EXPECT_EQ(arc.toNode, node.arcs[i].target);
            EXPECT_EQ(arc.flags, node.arcs[i].restriction);
            EXPECT_EQ(arc.turnFlags.bits, node.arcs[i].flags);
            }
        }
    ASSERT_EQ(router.roadTypes->size(), graph.roadTypes.size());
    for (size_t i = 0; i < graph.roadTypes.size(); i++)
        EXPECT_EQ((*router.roadTypes)[i].routeInfo.Word(), graph.roadTypes[i].featureInfo) << i;

    // The writer here writes no strings; without them, the bytes are the independent writer's.
    graph.strings.clear();
    const T13MapFile plain = WriteTable13MapFile(description, graph);
    const std::vector<uint8_t> expected(plain.file.bytes.begin() + int64_t(plain.table.position),
                                        plain.file.bytes.begin() + int64_t(plain.table.position + plain.table.size));
    EXPECT_EQ(WrittenTable(router, 13), expected);
    // The object read for a node is the road it was written for.
    const std::unique_ptr<MapObject> road = dataBase.LoadObjectById(nodes[6].mapObjectId);
    ASSERT_TRUE(road);
    const OutlinePoint first = road->ContourByIndex(0).Point(0);
    EXPECT_EQ(first.x, network.roads[3].points.front().x);
    EXPECT_EQ(first.y, network.roads[3].points.front().y);
    }
