// The test writer of the compact turn-expanded route table (18) and the Gothenburg network it
// stores: the table's bytes decoded here, field by field, give back the graph; the object ids the
// table names are those of its route layer's roads, which the map-file reader finds; and the
// network's turns join where its roads meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/bytes_reader.h"
#include "support/osm_network.h"
#include "support/te_network.h"
#include "support/te_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

struct TeDecodedNode
    {
    uint64_t position = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint64_t length = 0;
    uint64_t roadType = 0;
    uint64_t delta = 0;
    std::vector<TeArc> arcs;
    };

struct TeDecodedTable
    {
    uint32_t headerLength = 0;
    uint32_t version = 0;
    uint32_t layerOffset = 0;
    std::vector<uint8_t> headerExtra;
    std::vector<TeDecodedNode> nodes;
    std::vector<TeRoadType> roadTypes;
    /** Where each arc record, by node, and each road type record started. */
    std::vector<std::vector<uint64_t>> arcPositions;
    std::vector<uint64_t> roadTypePositions;
    /** Where the last road type ended. */
    uint64_t end = 0;
    };

TeDecodedTable TeDecode(const std::vector<uint8_t>& aBytes, uint64_t aStart)
    {
    TeDecodedTable table;
    BytesReader in(aBytes, aStart);
    table.headerLength = uint32_t(in.BigEndian(4));
    table.version = uint32_t(in.BigEndian(4));
    table.layerOffset = uint32_t(in.BigEndian(4));
    for (uint64_t i = 8; i < table.headerLength; i++)
        table.headerExtra.push_back(in.Byte());
    const uint64_t nodes = in.Varint();
    for (uint64_t n = 0; n < nodes; n++)
        {
        TeDecodedNode& node = table.nodes.emplace_back();
        node.position = in.Position();
        node.x = in.Zigzag();
        node.y = in.Zigzag();
        if (n % 2 == 0)
            {
            node.length = in.Varint();
            node.roadType = in.Varint();
            node.delta = in.Varint();
            }
        const uint64_t arcs = in.Varint();
        std::vector<uint64_t>& positions = table.arcPositions.emplace_back();
        for (uint64_t a = 0; a < arcs; a++)
            {
            positions.push_back(in.Position());
            TeArc& arc = node.arcs.emplace_back();
            arc.restriction = uint32_t(in.Varint());
            arc.target = in.Varint();
            arc.flags = in.Byte();
            }
        }
    const uint64_t types = in.Varint();
    for (uint64_t t = 0; t < types; t++)
        {
        table.roadTypePositions.push_back(in.Position());
        TeRoadType& type = table.roadTypes.emplace_back();
        type.featureInfo = uint32_t(in.Varint());
        type.reverse = uint32_t(in.Varint());
        for (float& limit: type.limits)
            limit = in.Float();
        type.flags = in.Byte();
        }
    table.end = in.Position();
    return table;
    }

/** Every field of the decoded table is the graph's, and every stored id is that of the road's route-layer object. */
void ExpectTable(const TeMapFile& aFile, const TeGraph& aGraph, const TeDecodedTable& aTable)
    {
    const uint64_t start = aFile.table.position;
    EXPECT_EQ(start, aFile.file.layout.TablePosition(18));
    EXPECT_EQ(aTable.layerOffset, aFile.table.layerOffset);
    // The route layer follows the road types at once, so the table was read to its last byte.
    EXPECT_EQ(aTable.end, start + aTable.layerOffset);
    ASSERT_EQ(aTable.nodes.size(), aGraph.NodeCount());
    ASSERT_EQ(aFile.table.objectIds.size(), aGraph.roads.size());
    for (size_t n = 0; n < aTable.nodes.size(); n++)
        {
        SCOPED_TRACE("node " + std::to_string(n));
        const TeDecodedNode& node = aTable.nodes[n];
        EXPECT_EQ(node.position, aFile.table.nodes[n]);
        EXPECT_EQ((MapFilePoint { node.x, node.y }), aGraph.NodePosition(n));
        if (n % 2 == 0)
            {
            const TeRoad& road = aGraph.roads[n / 2];
            EXPECT_EQ(node.length, road.length);
            EXPECT_EQ(node.roadType, road.roadType);
            EXPECT_EQ(node.delta, aFile.table.deltas[n / 2]);
            EXPECT_EQ(start + node.delta, aFile.file.layout.Id(MapFileObjectRef::InRouteTable(18, 0, n / 2)));
            EXPECT_EQ(start + node.delta, aFile.table.objectIds[n / 2]);
            }
        ASSERT_EQ(node.arcs.size(), aGraph.arcs[n].size());
        EXPECT_EQ(aTable.arcPositions[n], aFile.table.arcs[n]);
        for (size_t a = 0; a < node.arcs.size(); a++)
            {
            EXPECT_EQ(node.arcs[a].target, aGraph.arcs[n][a].target) << "arc " << a;
            EXPECT_EQ(node.arcs[a].restriction, aGraph.arcs[n][a].restriction) << "arc " << a;
            EXPECT_EQ(node.arcs[a].flags, aGraph.arcs[n][a].flags) << "arc " << a;
            }
        }
    ASSERT_EQ(aTable.roadTypes.size(), aGraph.roadTypes.size());
    for (size_t t = 0; t < aTable.roadTypes.size(); t++)
        {
        EXPECT_EQ(aTable.roadTypes[t].featureInfo, aGraph.roadTypes[t].featureInfo) << "type " << t;
        EXPECT_EQ(aTable.roadTypes[t].reverse, aGraph.roadTypes[t].reverse) << "type " << t;
        EXPECT_EQ(aTable.roadTypes[t].limits, aGraph.roadTypes[t].limits) << "type " << t;
        EXPECT_EQ(aTable.roadTypes[t].flags, aGraph.roadTypes[t].flags) << "type " << t;
        EXPECT_EQ(aTable.roadTypePositions[t], aFile.table.roadTypes[t]) << "type " << t;
        }
    for (size_t k = 1; k < aFile.table.objectIds.size(); k++)
        ASSERT_LT(aFile.table.objectIds[k - 1], aFile.table.objectIds[k]) << "road " << k;
    }

/**
Two roads meeting at (-38000, 20000), the second long enough that its length and its far point
take several varint groups; the arcs and road types use every field, the masks' high bits included.
*/
TeGraph TeTwoRoads()
    {
    TeGraph graph;
    TeRoad& first = graph.roads.emplace_back();
    first.points = { { -40000, 12000 }, { -39000, 12500 }, { -38000, 20000 } };
    first.length = 317;
    first.roadType = 1;
    first.featureInfo = 0x80000283;
    TeRoad& second = graph.roads.emplace_back();
    second.points = { { -38000, 20000 }, { 5000000, -3000000 } };
    second.length = 200000;
    second.roadType = 0;
    graph.arcs = {
        { { 2, 0, KTeJunctionTurn } },
        { },
        { { 1, KTeAgainstOneWay | KTeRestrictedTurn, 0x11 }, { 3, 0xFFFFFFFF, 0xFF } },
        { { 0, 0, 0x01 }, { 3, 0x80, 0 } } };
    graph.roadTypes = {
        { 0x80000283, 1, { 3.5f, 0, 0, 0, 4.25f, 2.5f, 12 }, 1 },
        { 0x84000A83, 0, { 0, 0, 0, 0, 0, 0, -0.0f }, 0xFF } };
    return graph;
    }

/** A map with a layer before the route table, so that the table does not start near the file's start. */
MapFileDescription TeMapBefore()
    {
    MapFileDescription map;
    map.layers.emplace_back("road", std::vector<MapFileObject> { MapFileObject::Line({ { -50000, 10000 }, { -30000, 30000 } }) });
    return map;
    }

// Once with no header extra and once with four extra bytes, one of them zero, so the header length
// and everything after it shift by the extra's size.
TEST(TeWriter, TwoRoadsDecodeToTheGraph)
    {
    const TeGraph graph = TeTwoRoads();
    for (const std::vector<uint8_t>& extra: { std::vector<uint8_t>(), std::vector<uint8_t> { 0xAB, 0, 0xEF, 1 } })
        {
        SCOPED_TRACE(extra.size());
        TeTableOptions options;
        options.headerExtra = extra;
        const TeMapFile file = WriteTable18MapFile(TeMapBefore(), graph, options);
        const TeDecodedTable table = TeDecode(file.file.bytes, file.table.position);
        // The header length counts the version and the layer offset plus the extra, so it is 8
        // here, then 12.
        EXPECT_EQ(table.headerLength, 8 + extra.size());
        EXPECT_EQ(table.headerLength, file.table.headerLength);
        EXPECT_EQ(table.version, 0u);
        EXPECT_EQ(table.headerExtra, extra);
        // The node count starts after the 4-byte header length and the headerLength bytes it
        // counts; with the four extra bytes that is 16 bytes past the table's start.
        EXPECT_EQ(file.table.nodeCount, file.table.position + 4 + table.headerLength);
        ExpectTable(file, graph, table);

        // The map-file reader finds the roads under the ids the table names, on its "_route" layer.
        CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
        EXPECT_EQ(db.MetaData()->routeTableType, 18);
        for (size_t k = 0; k < graph.roads.size(); k++)
            {
            // Road k's id is the table start plus the delta stored on its forward node, node 2k.
            const std::unique_ptr<MapObject> road = db.LoadObjectById(file.table.position + table.nodes[2 * k].delta);
            ASSERT_TRUE(road) << k;
            EXPECT_TRUE(*road->LayerName() == String(KTeRouteLayerName));
            ASSERT_EQ(road->Contours(), 1u);
            const ContourView contour = road->ContourByIndex(0);
            ASSERT_EQ(contour.Points(), graph.roads[k].points.size());
            for (size_t i = 0; i < contour.Points(); i++)
                EXPECT_EQ(contour.Point(i), OutlinePoint(graph.roads[k].points[i].x, graph.roads[k].points[i].y));
            // featureInfo is optional; only roads that set one are compared, here road 0 alone.
            if (graph.roads[k].featureInfo)
                {
                EXPECT_EQ(road->FeatureInfo().Word(), *graph.roads[k].featureInfo);
                }
            }
        }
    }

TEST(TeWriter, OddNodeCountLeavesOutTheLastBackwardNode)
    {
    TeGraph graph = TeTwoRoads();
    // Dropping node 3's arc list leaves three nodes, so road 1 keeps its forward node 2 but has no
    // backward node.
    graph.arcs.pop_back();
    // Node 2's turn onto node 3 goes as well, since node 3 no longer exists.
    graph.arcs[2].pop_back();
    const TeMapFile file = WriteTable18MapFile(TeMapBefore(), graph);
    ExpectTable(file, graph, TeDecode(file.file.bytes, file.table.position));

    // Two arc lists for two roads leave road 1 with no node at all, and the writer throws.
    graph.arcs.pop_back();
    EXPECT_THROW(WriteTable18MapFile(TeMapBefore(), graph), std::invalid_argument);
    graph = TeTwoRoads();
    // A road of a single point also makes the writer throw.
    graph.roads[1].points.pop_back();
    EXPECT_THROW(WriteTable18MapFile(TeMapBefore(), graph), std::invalid_argument);
    }

TEST(TeWriter, DamagedTablesAreWrittenAsAsked)
    {
    TeGraph graph = TeTwoRoads();
    // Targets beyond the node count and beyond 32 bits, a road type beyond the types: written as given.
    graph.arcs[0][0].target = 4;
    graph.arcs[3][1].target = uint64_t(1) << 32;
    graph.roads[1].roadType = 2;
    TeTableOptions options;
    // A header length of 7, below the 8 bytes of version and layer offset that are still written
    // after it.
    options.headerLength = 7;
    options.version = 1;
    // Road 1's object id forced to 5, below the table's start, so its delta has to wrap.
    options.objectIds[1] = 5;
    // Within the limits (5 bytes for a 32-bit field, 10 for a 64-bit one) and beyond them.
    options.longVarints = {
        { TeField::KNodeCount, 0, 0, 3 }, { TeField::KX, 1, 0, 5 }, { TeField::KLength, 0, 0, 6 }, { TeField::KRoadType, 2, 0, 5 },
        { TeField::KObjectDelta, 0, 0, 11 }, { TeField::KArcCount, 3, 0, 2 }, { TeField::KRestriction, 2, 1, 6 },
        { TeField::KTarget, 3, 1, 11 }, { TeField::KRoadTypeCount, 0, 0, 4 }, { TeField::KFeatureInfo, 1, 0, 6 },
        { TeField::KReverse, 0, 0, 5 }, { TeField::KY, 0, 0, 1 } };
    const TeMapFile file = WriteTable18MapFile(TeMapBefore(), graph, options);
    const std::vector<uint8_t>& bytes = file.file.bytes;
    const uint64_t start = file.table.position;
    BytesReader header(bytes, start);
    // The header holds the values asked for, not ones derived from the content.
    EXPECT_EQ(header.BigEndian(4), 7u);
    EXPECT_EQ(header.BigEndian(4), 1u);
    EXPECT_EQ(header.BigEndian(4), file.table.layerOffset);

    // Each field read with its length: the values as described, the lengths as asked (or the value's own).
    unsigned length = 0;
    BytesReader count(bytes, file.table.nodeCount);
    // Node count 4, padded to three bytes.
    EXPECT_EQ(count.Varint(&length), 4u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(count.Position(), file.table.nodes[0]);
    BytesReader node0(bytes, file.table.nodes[0]);
    // Node 0's x is skipped; its y was asked for in a single byte.
    node0.Zigzag();
    // y = 12000 zigzags to 24000, above 16383, so it needs three varint bytes; the too-short
    // request of one gives way to the value's own length.
    EXPECT_EQ(node0.Varint(&length), (uint32_t(12000) << 1));
    EXPECT_EQ(length, 3u);
    // Road 0's length 317 stretched to six bytes, one past the five a 32-bit field may take.
    EXPECT_EQ(node0.Varint(&length), 317u);
    EXPECT_EQ(length, 6u);
    // Skips node 0's road type to reach its object delta.
    node0.Varint();
    // The delta in eleven bytes, one past the ten a 64-bit varint may take.
    EXPECT_EQ(start + node0.Varint(&length), file.table.objectIds[0]);
    EXPECT_EQ(length, 11u);
    BytesReader node1(bytes, file.table.nodes[1]);
    // Node 1's x, -38000, zigzags to 75999 and is padded to five bytes.
    EXPECT_EQ(node1.Varint(&length), 2 * 38000u - 1);
    EXPECT_EQ(length, 5u);
    BytesReader node2(bytes, file.table.nodes[2]);
    // Skips node 2's x, y and length to reach its road type.
    node2.Zigzag();
    node2.Zigzag();
    node2.Varint();
    // Road type 2, for which no road type record exists, is written as given, in five bytes.
    EXPECT_EQ(node2.Varint(&length), 2u);
    EXPECT_EQ(length, 5u);
    // The stored id wraps below the table's start.
    EXPECT_EQ(start + node2.Varint(&length), 5u);
    // The delta is 5 minus the start modulo 2^64, a value with its top bit set, so its varint
    // needs the full ten bytes even unpadded.
    EXPECT_EQ(length, 10u);
    // Node 2's second arc: its all-ones restriction in six bytes, then its target 3.
    BytesReader arc(bytes, file.table.arcs[2][1]);
    EXPECT_EQ(arc.Varint(&length), 0xFFFFFFFFu);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(arc.Varint(), 3u);
    BytesReader node3(bytes, file.table.nodes[3]);
    node3.Zigzag();
    node3.Zigzag();
    // Node 3's arc count 2, padded to two bytes.
    EXPECT_EQ(node3.Varint(&length), 2u);
    EXPECT_EQ(length, 2u);
    // Node 3's second arc: past its restriction, the target 2^32 needs five varint bytes and is
    // padded to eleven.
    BytesReader wide(bytes, file.table.arcs[3][1]);
    wide.Varint();
    EXPECT_EQ(wide.Varint(&length), uint64_t(1) << 32);
    EXPECT_EQ(length, 11u);
    // The road type count 2 in four bytes, read from the offset the writer reports for it.
    BytesReader types(bytes, file.table.roadTypeCount);
    EXPECT_EQ(types.Varint(&length), 2u);
    EXPECT_EQ(length, 4u);
    BytesReader type0(bytes, file.table.roadTypes[0]);
    // Type 0: past its feature info, its reverse 1 in five bytes.
    type0.Varint();
    EXPECT_EQ(type0.Varint(&length), 1u);
    EXPECT_EQ(length, 5u);
    BytesReader type1(bytes, file.table.roadTypes[1]);
    // Type 1's feature info stretched to six bytes.
    EXPECT_EQ(type1.Varint(&length), 0x84000A83u);
    EXPECT_EQ(length, 6u);
    }

TEST(TeWriter, IdsSettleWhenTheDeltasGrow)
    {
    // Three hundred roads in a row: the deltas take two bytes each, which moves every record after them.
    TeGraph graph;
    // A single road type, with all limits and flags zero.
    graph.roadTypes.push_back({ 0x80000283, 0, { }, 0 });
    for (int32_t k = 0; k < 300; k++)
        {
        // Road k runs along y = 0 from x = 3200k to 3200(k+1), with length 100, type 0 and no
        // feature info.
        graph.roads.push_back({ { { k * 3200, 0 }, { (k + 1) * 3200, 0 } }, 100, 0, std::nullopt });
        // Forward node 2k turns onto the next road's forward node 2k+2; the last road's forward
        // node has no turn.
        graph.arcs.push_back(k + 1 < 300 ? std::vector<TeArc> { { uint64_t(2 * k + 2), 0, 0 } } : std::vector<TeArc> { });
        // Backward node 2k+1 turns onto the previous road's backward node 2k-1; road 0's backward
        // node has none.
        graph.arcs.push_back(k > 0 ? std::vector<TeArc> { { uint64_t(2 * k - 1), 0, 0 } } : std::vector<TeArc> { });
        }
    const TeMapFile file = WriteTable18MapFile(TeMapBefore(), graph);
    const TeDecodedTable table = TeDecode(file.file.bytes, file.table.position);
    // Node 0's delta must be past 127, so the two-byte case is really exercised.
    EXPECT_GE(table.nodes[0].delta, 128u);
    ExpectTable(file, graph, table);
    }

/** The network's turns: in range, joining where the roads meet, one-way and junction marks as the roads say. */
TEST(TeNetwork, GothenburgIsSound)
    {
    const TeNetwork& network = TeOsmNetwork();
    const TeGraph& graph = network.graph;
    ASSERT_GT(graph.roads.size(), 20000u);
    // Each road has a forward and a backward node.
    ASSERT_EQ(graph.NodeCount(), 2 * graph.roads.size());
    // One source way id per road.
    ASSERT_EQ(network.ways.size(), graph.roads.size());
    for (size_t t = 0; t < graph.roadTypes.size(); t++)
        {
        // A reverse must index a type, and reversing twice must come back: if type 3 names 5, type
        // 5 names 3.
        ASSERT_LT(graph.roadTypes[t].reverse, graph.roadTypes.size());
        EXPECT_EQ(graph.roadTypes[graph.roadTypes[t].reverse].reverse, t);
        // Every road type's feature info is that of a route feature.
        EXPECT_TRUE(FeatureInfo::FromWord(graph.roadTypes[t].featureInfo).Route());
        }
    // A position and how many road ends meet there.
    std::map<std::pair<int32_t, int32_t>, size_t> ends;
    for (const TeRoad& road: graph.roads)
        {
        // At least two points, so that front and back are distinct points of the road.
        ASSERT_GE(road.points.size(), 2u);
        EXPECT_GT(road.length, 0u);
        ASSERT_LT(road.roadType, graph.roadTypes.size());
        // Both ends are counted; a road whose ends coincide counts twice at that point.
        ends[{ road.points.front().x, road.points.front().y }]++;
        ends[{ road.points.back().x, road.points.back().y }]++;
        }
    size_t junctionTurns = 0;
    size_t againstOneWay = 0;
    size_t uTurns = 0;
    for (size_t n = 0; n < graph.NodeCount(); n++)
        {
        // Travel along node n ends where travel against it starts.
        const MapFilePoint end = graph.NodePosition(n ^ 1);
        const size_t meeting = ends[{ end.x, end.y }];
        // Every node has at least one turn.
        ASSERT_FALSE(graph.arcs[n].empty()) << n;
        std::set<uint64_t> targets;
        for (const TeArc& arc: graph.arcs[n])
            {
            ASSERT_LT(arc.target, graph.NodeCount()) << n;
            // No target appears twice in one node's turns.
            EXPECT_TRUE(targets.insert(arc.target).second) << n;
            // Each turn's target starts where node n ends.
            EXPECT_EQ(graph.NodePosition(arc.target), end) << n << " to " << arc.target;
            // An even target travels its road forward and uses the road's own type; an odd target
            // travels it backward and uses the reverse type's feature info.
            const TeRoadType& forward = graph.roadTypes[graph.roads[arc.target / 2].roadType];
            const uint32_t word = arc.target % 2 == 0 ? forward.featureInfo : graph.roadTypes[forward.reverse].featureInfo;
            // The turn is marked against-one-way exactly when that direction's feature info says
            // Backward, and carries no other restriction bits.
            EXPECT_EQ(arc.restriction, FeatureInfo::FromWord(word).Backward() ? KTeAgainstOneWay : 0) << n << " to " << arc.target;
            // The junction flag is set exactly where three or more road ends meet; where two roads
            // simply continue into each other, no flag.
            EXPECT_EQ(arc.flags, meeting >= 3 ? KTeJunctionTurn : 0) << n;
            junctionTurns += arc.flags != 0;
            againstOneWay += arc.restriction != 0;
            // A U-turn onto the same road's other direction occurs only at a dead end, where a
            // single road end lies.
            if (arc.target == (n ^ 1))
                {
                uTurns++;
                EXPECT_EQ(meeting, 1u) << n;
                }
            }
        }
    // Each kind of turn must be common enough that the checks above are really exercised.
    EXPECT_GT(junctionTurns, graph.NodeCount() / 2);
    EXPECT_GT(againstOneWay, 1000u);
    EXPECT_GT(uTurns, 100u);
    }

TEST(TeNetwork, GothenburgWritesAsTable18)
    {
    const TeNetwork& network = TeOsmNetwork();
    const TeGraph& graph = network.graph;
    const TeMapFile& file = TeOsmNetworkFile();
    ExpectTable(file, graph, TeDecode(file.file.bytes, file.table.position));
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
    EXPECT_EQ(db.MetaData()->routeTableType, 18);
    // Every 997th road, starting at road 0, is looked up by the id the table stores for it.
    for (size_t k = 0; k < graph.roads.size(); k += 997)
        {
        const std::unique_ptr<MapObject> road = db.LoadObjectById(file.table.objectIds[k]);
        ASSERT_TRUE(road) << k;
        EXPECT_EQ(road->ContourByIndex(0).Points(), graph.roads[k].points.size()) << k;
        }
    // The file's projection gives back the degrees of the way the first road starts.
    const auto way = std::find_if(OsmNetworkWays().begin(), OsmNetworkWays().end(), [&](const OsmWay& w) { return w.id == network.ways[0]; });
    ASSERT_NE(way, OsmNetworkWays().end());
    // Road 0's first point, turned from map units into degrees with the file's projection, must be
    // the way's first point within 1e-6.
    const Point2<double> degrees = db.MapCoordinatesToDegrees(Point2<double>(graph.roads[0].points[0].x, graph.roads[0].points[0].y));
    EXPECT_NEAR(degrees.x, way->rings[0][0].x, 1e-6);
    EXPECT_NEAR(degrees.y, way->rings[0][0].y, 1e-6);
    }

} // namespace
