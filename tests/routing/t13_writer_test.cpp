// The test writer of route table 13: the table's bytes decoded here, field by field, give back the
// graph; the object ids the nodes name are those of the map's roads, which the map-file reader
// finds; and the damage the reader must refuse is written as asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/bytes_reader.h"
#include "support/t13_writer.h"
#include "support/te_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

struct T13Decoded
    {
    uint64_t version = 0;
    std::vector<T13Node> nodes;
    /** By node: the object id read. */
    std::vector<uint64_t> objectIds;
    std::vector<uint64_t> nodePositions;
    std::vector<T13RoadType> roadTypes;
    std::vector<std::string> strings;
    uint64_t end = 0;
    };

T13Decoded T13Decode(const std::vector<uint8_t>& aBytes, uint64_t aStart)
    {
    T13Decoded table;
    BytesReader in(aBytes, aStart);
    table.version = in.Varint();
    table.nodes.resize(in.Varint());
    for (T13Node& node: table.nodes)
        {
        table.nodePositions.push_back(in.Position());
        node.position.x = in.Zigzag();
        node.position.y = in.Zigzag();
        node.length = uint32_t(in.Varint());
        node.roadType = uint32_t(in.Varint());
        table.objectIds.push_back(in.Varint());
        node.firstPoint = uint32_t(in.Varint());
        node.lastPoint = uint32_t(in.Varint());
        node.arcs.resize(in.Varint());
        for (T13Arc& arc: node.arcs)
            {
            arc.restriction = uint32_t(in.Varint());
            arc.target = in.Varint();
            arc.flags = in.Byte();
            }
        }
    table.roadTypes.resize(in.Varint());
    for (T13RoadType& type: table.roadTypes)
        {
        type.featureInfo = uint32_t(in.Varint());
        for (float& limit: type.limits)
            limit = in.Float();
        type.flags = in.Byte();
        }
    table.strings.resize(in.Varint());
    for (std::string& text: table.strings)
        {
        const std::vector<uint8_t> bytes = in.Bytes(in.Varint());
        text.assign(bytes.begin(), bytes.end());
        }
    table.end = in.Position();
    return table;
    }

/** Every field decoded is the graph's; the table ends where the file's table does. */
void ExpectTable(const T13MapFile& aFile, const T13Graph& aGraph, const T13Decoded& aTable)
    {
    EXPECT_EQ(aTable.version, 0u);
    EXPECT_EQ(aTable.end, aFile.table.position + aFile.table.size);
    ASSERT_EQ(aTable.nodes.size(), aGraph.nodes.size());
    for (size_t n = 0; n < aGraph.nodes.size(); n++)
        {
        SCOPED_TRACE("node " + std::to_string(n));
        const T13Node& node = aTable.nodes[n];
        const T13Node& want = aGraph.nodes[n];
        EXPECT_EQ(aTable.nodePositions[n], aFile.table.nodes[n]);
        EXPECT_EQ(node.position, want.position);
        EXPECT_EQ(node.length, want.length);
        EXPECT_EQ(node.roadType, want.roadType);
        EXPECT_EQ(aTable.objectIds[n], aFile.file.layout.Id(want.object));
        EXPECT_EQ(aTable.objectIds[n], aFile.table.objectIds[n]);
        EXPECT_EQ(node.firstPoint, want.firstPoint);
        EXPECT_EQ(node.lastPoint, want.lastPoint);
        ASSERT_EQ(node.arcs.size(), want.arcs.size());
        for (size_t a = 0; a < want.arcs.size(); a++)
            {
            EXPECT_EQ(node.arcs[a].restriction, want.arcs[a].restriction) << "arc " << a;
            EXPECT_EQ(node.arcs[a].target, want.arcs[a].target) << "arc " << a;
            EXPECT_EQ(node.arcs[a].flags, want.arcs[a].flags) << "arc " << a;
            }
        }
    ASSERT_EQ(aTable.roadTypes.size(), aGraph.roadTypes.size());
    for (size_t t = 0; t < aGraph.roadTypes.size(); t++)
        {
        EXPECT_EQ(aTable.roadTypes[t].featureInfo, aGraph.roadTypes[t].featureInfo) << "type " << t;
        EXPECT_EQ(aTable.roadTypes[t].limits, aGraph.roadTypes[t].limits) << "type " << t;
        EXPECT_EQ(aTable.roadTypes[t].flags, aGraph.roadTypes[t].flags) << "type " << t;
        }
    EXPECT_EQ(aTable.strings, aGraph.strings);
    }

/**
Three roads from a junction at (-38000, 20000): one of four points, one long enough that its
length and far point take several varint groups, one short; arcs and road types use every field,
the masks' high bits included.
*/
TeGraph T13ThreeRoads()
    {
    TeGraph graph;
    graph.roads.push_back({ { { -38000, 20000 }, { -39000, 12500 }, { -39500, 12400 }, { -40000, 12000 } }, 317, 1, 0x80000283 });
    graph.roads.push_back({ { { -38000, 20000 }, { 5000000, -3000000 } }, 200000, 0, std::nullopt });
    graph.roads.push_back({ { { -38000, 20000 }, { -38000, 20100 } }, 2, 2, 0x80000A03 });
    graph.arcs = {
        { },
        { { 2, 0, KTeJunctionTurn }, { 4, KTeRestrictedTurn, KTeJunctionTurn } },
        { { 5, 0, 0x21 } },
        { { 0, 0xFFFFFFFF, 0xFF }, { 4, 0x80, 0 } },
        { },
        { { 0, KTeAgainstOneWay, 0x10 }, { 2, 0, 0x10 } } };
    graph.roadTypes = {
        { 0x80000283, 1, { 3.5f, 0, 0, 0, 4.25f, 2.5f, 12 }, 1 },
        { 0x84000A83, 0, { 0, 0, 0, 0, 0, 0, -0.0f }, 0xFF },
        { 0x80000A03, 2, { 40, 11.5f, 0, 0, 0, 0, 0 }, 0 } };
    return graph;
    }

/** A layer before the roads, so that their ids are not the first records; the roads on layer 1. */
MapFileDescription T13Map(const TeGraph& aGraph)
    {
    MapFileDescription map;
    map.layers.emplace_back("other", std::vector<MapFileObject> { MapFileObject::Line({ { -50000, 10000 }, { -30000, 30000 } }) });
    map.layers.push_back(T13RoadLayer(aGraph, "road"));
    return map;
    }

TEST(T13Writer, ThreeRoadsDecodeToTheGraph)
    {
    const TeGraph roads = T13ThreeRoads();
    T13Graph graph = T13GraphOfTe(roads, 1);
    graph.strings = { "Storgatan", "", "Övre vägen" };
    // The stretch of road 0 without its first point: point indexes as given.
    graph.nodes[0].firstPoint = graph.nodes[1].firstPoint = 1;
    const T13MapFile file = WriteTable13MapFile(T13Map(roads), graph);
    const T13Decoded table = T13Decode(file.file.bytes, file.table.position);
    ExpectTable(file, graph, table);
    // Node 2k + 1 runs against road k: it starts at the last point and takes the reverse road type.
    EXPECT_EQ(table.nodes[1].position, roads.roads[0].points.back());
    EXPECT_EQ(table.nodes[1].roadType, 0u);
    EXPECT_EQ(table.nodes[2].roadType, 0u);
    EXPECT_EQ(table.nodes[3].roadType, 1u);
    EXPECT_EQ(table.nodes[5].roadType, 2u);
    EXPECT_EQ(table.nodes[0].lastPoint, 3u);

    CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
    for (size_t n = 0; n < graph.nodes.size(); n++)
        {
        const std::unique_ptr<MapObject> road = db.LoadObjectById(table.objectIds[n]);
        ASSERT_TRUE(road) << n;
        EXPECT_EQ(road->LayerName()->CreateUtf8String(), "road");
        const ContourView contour = road->ContourByIndex(0);
        ASSERT_EQ(contour.Points(), roads.roads[n / 2].points.size());
        EXPECT_EQ(contour.Point(n % 2 == 0 ? 0 : contour.Points() - 1), OutlinePoint(table.nodes[n].position.x, table.nodes[n].position.y));
        }
    }

TEST(T13Writer, GothenburgDecodesToTheNetwork)
    {
    const TeGraph& roads = TeOsmNetwork().graph;
    const T13Graph graph = T13GraphOfTe(roads, 0);
    MapFileDescription map = TeOsmNetworkMap();
    map.layers.push_back(T13RoadLayer(roads, "road"));
    const T13MapFile file = WriteTable13MapFile(map, graph);
    ExpectTable(file, graph, T13Decode(file.file.bytes, file.table.position));
    }

TEST(T13Writer, DamagedTablesAreWrittenAsAsked)
    {
    const TeGraph roads = T13ThreeRoads();
    T13Graph graph = T13GraphOfTe(roads, 1);
    graph.strings = { "a", "bc" };
    // An arc to a node beyond the count and one beyond 32 bits, a road type beyond the types: written as given.
    graph.nodes[1].arcs[0].target = 6;
    graph.nodes[3].arcs[1].target = uint64_t(1) << 32;
    graph.nodes[2].roadType = 3;
    T13TableOptions options;
    options.version = 1;
    options.stringCount = 1000;
    options.arcCounts[1] = uint64_t(1) << 31;
    options.stringLengths[1] = 300;
    options.trailing = { 0xEE };
    // Within the limits (5 bytes for a 32-bit field, 10 for a 64-bit one) and beyond them.
    options.longVarints = { { T13Field::KLength, 0, 0, 6 }, { T13Field::KObjectId, 1, 0, 10 }, { T13Field::KObjectId, 2, 0, 11 },
                            { T13Field::KTarget, 2, 0, 5 }, { T13Field::KFeatureInfo, 1, 0, 6 }, { T13Field::KNodeCount, 0, 0, 3 } };
    const T13MapFile file = WriteTable13MapFile(T13Map(roads), graph, options);
    const std::vector<uint8_t>& bytes = file.file.bytes;
    unsigned length = 0;
    BytesReader head(bytes, file.table.position);
    EXPECT_EQ(head.Varint(), 1u);
    EXPECT_EQ(head.Varint(&length), 6u);
    EXPECT_EQ(length, 3u);
    BytesReader node0(bytes, file.table.nodes[0]);
    node0.Zigzag();
    node0.Zigzag();
    EXPECT_EQ(node0.Varint(&length), 317u);
    EXPECT_EQ(length, 6u);
    BytesReader arc0(bytes, file.table.arcs[1][0]);
    arc0.Varint();
    EXPECT_EQ(arc0.Varint(), 6u);
    for (size_t n: { 1, 2 })
        {
        BytesReader node(bytes, file.table.nodes[n]);
        node.Zigzag();
        node.Zigzag();
        node.Varint();
        EXPECT_EQ(node.Varint(), n == 2 ? 3u : 0u);
        EXPECT_EQ(node.Varint(&length), file.table.objectIds[n]);
        EXPECT_EQ(length, n == 1 ? 10u : 11u);
        node.Varint();
        node.Varint();
        EXPECT_EQ(node.Varint(), n == 1 ? uint64_t(1) << 31 : 1u);
        }
    BytesReader arc(bytes, file.table.arcs[2][0]);
    EXPECT_EQ(arc.Varint(), 0u);
    EXPECT_EQ(arc.Varint(&length), 5u);
    EXPECT_EQ(length, 5u);
    BytesReader wide(bytes, file.table.arcs[3][1]);
    wide.Varint();
    EXPECT_EQ(wide.Varint(), uint64_t(1) << 32);
    BytesReader type(bytes, file.table.roadTypes[1]);
    EXPECT_EQ(type.Varint(&length), 0x84000A83u);
    EXPECT_EQ(length, 6u);
    BytesReader strings(bytes, file.table.stringCount);
    EXPECT_EQ(strings.Varint(), 1000u);
    EXPECT_EQ(strings.Varint(), 1u);
    EXPECT_EQ(strings.Byte(), 'a');
    EXPECT_EQ(strings.Varint(), 300u);
    EXPECT_EQ(strings.Bytes(3), (std::vector<uint8_t> { 'b', 'c', 0xEE }));
    EXPECT_EQ(strings.Position(), file.table.position + file.table.size);
    }

} // namespace
