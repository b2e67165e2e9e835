/*
 * Builds map files that carry route table 13, so that its reader can be tested on known bytes.
 * T13TableWriter turns a T13Graph into table bytes in record order and notes each record's offset
 * from the table's first byte. Its options can lengthen chosen varints, override counts and
 * lengths, and append trailing bytes. WriteTable13MapFile writes the whole map again and again.
 * Each round feeds the object ids read back from the previous file's layout into the next table,
 * until the ids stop changing, and then it turns the noted offsets into file positions.
 * T13GraphOfTe and T13RoadLayer derive a table-13 graph, and the layer of lines its nodes name,
 * from a TeGraph.
 */
#include "support/t13_writer.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <tuple>

namespace HalvorineTest {

namespace {

using T13Bytes = std::vector<uint8_t>;
using T13Key = std::tuple<T13Field, size_t, size_t>;

// Holds only references to the graph and options, so both must outlive it; the lengthened-varint
// map is built once and read by every Table call.
class T13TableWriter
    {
    public:
    T13TableWriter(const T13Graph& aGraph, const T13TableOptions& aOptions): m_graph(aGraph), m_options(aOptions)
        {
        // Keyed by field, record and arc; a later entry with the same key replaces an earlier one,
        // and fields without an arc match PutVarint's default arc of 0.
        for (const T13LongVarint& field: aOptions.longVarints)
            m_long[{ field.field, field.record, field.arc }] = field.bytes;
        }

    /** The table's bytes, with the object ids given by node, and where its records lie from its start. */
    T13Bytes Table(const std::vector<uint64_t>& aObjectIds, T13TableLayout& aLayout) const;

    private:
    void PutVarint(T13Bytes& aOut, uint64_t aValue, T13Field aField, size_t aRecord = 0, size_t aArc = 0) const
        {
        // One byte unless the options ask for more for this exact field, record and arc.
        unsigned bytes = 1;
        const auto found = m_long.find({ aField, aRecord, aArc });
        if (found != m_long.end())
            bytes = found->second;
        // Groups of 0 after the value's own keep its value and lengthen it.
        for (unsigned written = 1; aValue >= 0x80 || written < bytes; written++, aValue >>= 7)
            aOut.push_back(uint8_t(aValue | 0x80));
        // The last group, without the continuation bit: 300 gives AC 02; asked for 3 bytes it
        // gives AC 82 00, the same value.
        aOut.push_back(uint8_t(aValue));
        }
    void PutZigzag(T13Bytes& aOut, int32_t aValue, T13Field aField, size_t aRecord) const
        {
        // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3: for -1, the shifted 0xFFFFFFFE xor the sign fill
        // 0xFFFFFFFF is 1. The arithmetic shift of a negative int32_t is defined since C++20.
        PutVarint(aOut, (uint32_t(aValue) << 1) ^ uint32_t(aValue >> 31), aField, aRecord);
        }
    // The override is written as given, even when it disagrees with the number of records that
    // follow.
    template <typename T> static uint64_t Count(const std::optional<uint64_t>& aOverride, const std::vector<T>& aRecords)
        {
        return aOverride.value_or(aRecords.size());
        }

    const T13Graph& m_graph;
    const T13TableOptions& m_options;
    std::map<T13Key, unsigned> m_long;
    };

// aObjectIds needs one entry per node. Offsets in aLayout are from the table's first byte;
// WriteTable13MapFile adds the table's position afterwards.
T13Bytes T13TableWriter::Table(const std::vector<uint64_t>& aObjectIds, T13TableLayout& aLayout) const
    {
    T13Bytes out;
    PutVarint(out, m_options.version, T13Field::KVersion);
    PutVarint(out, Count(m_options.nodeCount, m_graph.nodes), T13Field::KNodeCount);
    // Cleared so that the offsets describe only the bytes of this call.
    aLayout.nodes.clear();
    aLayout.arcs.clear();
    for (size_t n = 0; n < m_graph.nodes.size(); n++)
        {
        const T13Node& node = m_graph.nodes[n];
        aLayout.nodes.push_back(out.size());
        PutZigzag(out, node.position.x, T13Field::KX, n);
        PutZigzag(out, node.position.y, T13Field::KY, n);
        PutVarint(out, node.length, T13Field::KLength, n);
        PutVarint(out, node.roadType, T13Field::KRoadType, n);
        PutVarint(out, aObjectIds[n], T13Field::KObjectId, n);
        PutVarint(out, node.firstPoint, T13Field::KFirstPoint, n);
        PutVarint(out, node.lastPoint, T13Field::KLastPoint, n);
        const auto count = m_options.arcCounts.find(n);
        // An override changes only the count written; every arc in node.arcs is still written
        // after it.
        PutVarint(out, count != m_options.arcCounts.end() ? count->second : node.arcs.size(), T13Field::KArcCount, n);
        std::vector<uint64_t>& arcs = aLayout.arcs.emplace_back();
        for (size_t a = 0; a < node.arcs.size(); a++)
            {
            arcs.push_back(out.size());
            PutVarint(out, node.arcs[a].restriction, T13Field::KRestriction, n, a);
            PutVarint(out, node.arcs[a].target, T13Field::KTarget, n, a);
            // The turn flags are a raw byte, not a varint, so longVarints cannot lengthen them.
            out.push_back(node.arcs[a].flags);
            }
        }
    // The offset of the road type count itself, not of a record.
    aLayout.roadTypeCount = out.size();
    PutVarint(out, Count(m_options.roadTypeCount, m_graph.roadTypes), T13Field::KRoadTypeCount);
    aLayout.roadTypes.clear();
    for (size_t t = 0; t < m_graph.roadTypes.size(); t++)
        {
        const T13RoadType& type = m_graph.roadTypes[t];
        aLayout.roadTypes.push_back(out.size());
        PutVarint(out, type.featureInfo, T13Field::KFeatureInfo, t);
        // Big-endian: shift 32 writes bits 31 to 24 first, and shift 8 writes bits 7 to 0 last.
        for (float limit: type.limits)
            for (unsigned shift = 32; shift > 0; shift -= 8)
                out.push_back(uint8_t(std::bit_cast<uint32_t>(limit) >> (shift - 8)));
        out.push_back(type.flags);
        }
    aLayout.stringCount = out.size();
    PutVarint(out, Count(m_options.stringCount, m_graph.strings), T13Field::KStringCount);
    for (size_t s = 0; s < m_graph.strings.size(); s++)
        {
        const auto length = m_options.stringLengths.find(s);
        // An overridden length leaves the string's own bytes unchanged, so the length written need
        // not match them.
        PutVarint(out, length != m_options.stringLengths.end() ? length->second : m_graph.strings[s].size(), T13Field::KStringLength, s);
        out.insert(out.end(), m_graph.strings[s].begin(), m_graph.strings[s].end());
        }
    out.insert(out.end(), m_options.trailing.begin(), m_options.trailing.end());
    return out;
    }

} // namespace

T13MapFile WriteTable13MapFile(const MapFileDescription& aMap, const T13Graph& aGraph, const T13TableOptions& aOptions)
    {
    // Refused before anything is written.
    for (const MapFileRouteTable& table: aMap.routeTables)
        if (table.number == 13)
            throw std::invalid_argument("route table 13 writer: the map already has a table 13");
    const T13TableWriter writer(aGraph, aOptions);
    // The ids are known once the map is laid out; ids given outright need no first file.
    std::vector<uint64_t> ids(aGraph.nodes.size(), 0);
    // At most four rounds. Round 0 writes zero ids. Each later round writes the ids the previous
    // file placed, and the loop returns as soon as a round finds the ids it wrote. When the
    // table's length does not move the objects, round 1 settles.
    for (unsigned round = 0; round < 4; round++)
        {
        T13MapFile result;
        MapFileDescription map = aMap;
        // A fresh copy of aMap each round, with table 13 appended last; result.table gets the
        // table-relative offsets.
        map.routeTables.emplace_back(uint16_t(13), writer.Table(ids, result.table));
        result.file = WriteMapFile(map);
        const MapFileLayout& layout = result.file.layout;
        bool settled = true;
        for (size_t n = 0; n < aGraph.nodes.size(); n++)
            {
            const uint64_t id = layout.Id(aGraph.nodes[n].object);
            // settled stays true only if every node's id equals the one this round wrote; ids is
            // updated either way for the next round.
            settled &= id == ids[n];
            ids[n] = id;
            }
        if (!settled)
            continue;
        T13TableLayout& placed = result.table;
        placed.position = layout.TablePosition(13);
        placed.size = map.routeTables.back().bytes.size();
        // Offsets become file positions: a record at offset 5 of a table placed at 1000 is at
        // 1005.
        for (uint64_t& node: placed.nodes)
            node += placed.position;
        for (std::vector<uint64_t>& arcs: placed.arcs)
            for (uint64_t& arc: arcs)
                arc += placed.position;
        for (uint64_t& type: placed.roadTypes)
            type += placed.position;
        placed.roadTypeCount += placed.position;
        placed.stringCount += placed.position;
        // The ids that the returned file actually holds.
        placed.objectIds = ids;
        return result;
        }
    // Reached when four rounds never reproduce their own ids.
    throw std::logic_error("route table 13 writer: the object ids do not settle (the table lies before the layers that hold them)");
    }

// Node n comes from road n / 2; an even node runs along the road's points, an odd one against
// them.
T13Graph T13GraphOfTe(const TeGraph& aGraph, unsigned aLayer)
    {
    T13Graph graph;
    for (size_t n = 0; n < aGraph.NodeCount(); n++)
        {
        const TeRoad& road = aGraph.roads[n / 2];
        T13Node& node = graph.nodes.emplace_back();
        node.position = aGraph.NodePosition(n);
        node.length = road.length;
        // Road type 3 with reverse 4 gives node 2k type 3 and node 2k + 1 type 4; an out-of-range
        // index is kept as given instead of indexing past roadTypes.
        node.roadType = n % 2 == 0 || road.roadType >= aGraph.roadTypes.size() ? road.roadType : aGraph.roadTypes[road.roadType].reverse;
        node.object = MapFileObjectRef::InLayer(aLayer, n / 2);
        // The whole road: firstPoint stays 0, lastPoint is the last point's index.
        node.lastPoint = uint32_t(road.points.size() - 1);
        for (const TeArc& arc: aGraph.arcs[n])
            node.arcs.push_back({ arc.restriction, arc.target, arc.flags });
        }
    // The reverse index is dropped; table 13's road type record has no field for it.
    for (const TeRoadType& type: aGraph.roadTypes)
        graph.roadTypes.push_back({ type.featureInfo, type.limits, type.flags });
    return graph;
    }

// Road k becomes object k, which matches T13GraphOfTe's InLayer(aLayer, n / 2) when this layer is
// placed as layer aLayer.
MapFileLayer T13RoadLayer(const TeGraph& aGraph, const std::string& aName)
    {
    MapFileLayer layer(aName);
    for (const TeRoad& road: aGraph.roads)
        layer.full.objects.emplace_back(MapFileObject::Line(road.points)).featureInfo = road.featureInfo;
    return layer;
    }

} // namespace HalvorineTest
