/*
 * Writes map files that carry route table 18: a header, the graph data, and a route layer of one
 * line object per road. The data names each road's object by its id minus the table's position.
 * Since these deltas are varints, their lengths change the data size, which moves the layer and so
 * the ids. TeTableWriter::Run therefore writes the whole map, reads the ids back from its layout,
 * and lets PlaceDeltas recompute the deltas, until the deltas written match the ids found. Options
 * can lengthen chosen varints, set the header length and extra bytes, and pin stored ids; the
 * recorded layout is then made absolute for the tests.
 */
#include "support/te_writer.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace HalvorineTest {

namespace {

[[noreturn]] void TeFail(const std::string& aWhat)
    {
    // Input errors all become std::invalid_argument with a common prefix; failures to settle use
    // std::logic_error instead.
    throw std::invalid_argument("route table 18 writer: " + aWhat);
    }

/** The header as the map-file writer frames it: L, the version and E, then the extra bytes. */
constexpr uint64_t KTeFixedHeader = 12;

using TeBytes = std::vector<uint8_t>;
using TeVarintKey = std::tuple<TeField, size_t, size_t>;

/**
Writes the table's data (from the node count to the last road type) with the deltas settled for
the previous file's route layer, and reads the ids back from the file it makes, until they agree.
*/
class TeTableWriter
    {
    public:
    TeTableWriter(const MapFileDescription& aMap, const TeGraph& aGraph, const TeTableOptions& aOptions);
    TeMapFile Run();

    private:
    // Rounds up, so that a graph lacking the last backward node still counts its last road: 7
    // nodes give 4 roads, as do 8.
    size_t RoadCount() const { return (m_graph.NodeCount() + 1) / 2; }
    void PutVarint(TeBytes& aOut, uint64_t aValue, TeField aField, size_t aRecord = 0, size_t aArc = 0) const;
    /** The data from the node count on; aLayout gets positions relative to the data's start. */
    TeBytes Data(TeTableLayout& aLayout) const;
    MapFileDataSet RouteLayer() const;
    /** The bytes the object id delta of aRoad takes. */
    uint64_t DeltaSize(size_t aRoad, uint64_t aDelta) const;
    /** The deltas for the route layer's ids in a file whose table at aStart had aDataSize bytes of data before its layer. */
    void PlaceDeltas(const std::vector<uint64_t>& aIds, uint64_t aStart, uint64_t aLayerOffset, uint64_t aDataSize);

    const MapFileDescription& m_map;
    const TeGraph& m_graph;
    const TeTableOptions& m_options;
    std::map<TeVarintKey, unsigned> m_long;
    /** By road: the delta to write next. */
    std::vector<uint64_t> m_deltas;
    };

// Checks, before anything is written, that there is no table 18 yet, that the node count is twice
// the roads or one less, and that every road has at least two points.
TeTableWriter::TeTableWriter(const MapFileDescription& aMap, const TeGraph& aGraph, const TeTableOptions& aOptions):
    m_map(aMap), m_graph(aGraph), m_options(aOptions)
    {
    for (const MapFileRouteTable& table: aMap.routeTables)
        if (table.number == 18)
            TeFail("the map already has a table 18");
    const size_t nodes = aGraph.NodeCount();
    if (nodes != 2 * aGraph.roads.size() && nodes + 1 != 2 * aGraph.roads.size())
        TeFail(std::to_string(nodes) + " nodes for " + std::to_string(aGraph.roads.size()) + " roads");
    for (const TeRoad& road: aGraph.roads)
        if (road.points.size() < 2)
            TeFail("a road of fewer than two points");
    for (const TeLongVarint& field: aOptions.longVarints)
        m_long[{ field.field, field.record, field.arc }] = field.bytes;
    m_deltas.assign(aGraph.roads.size(), 0);
    }

void TeTableWriter::PutVarint(TeBytes& aOut, uint64_t aValue, TeField aField, size_t aRecord, size_t aArc) const
    {
    unsigned bytes = 1;
    // Skips the lookup when no varint is lengthened.
    if (!m_long.empty())
        {
        const auto found = m_long.find({ aField, aRecord, aArc });
        if (found != m_long.end())
            bytes = found->second;
        }
    // Groups of 0 after the value's own keep its value and lengthen it.
    for (unsigned written = 1; aValue >= 0x80 || written < bytes; written++, aValue >>= 7)
        aOut.push_back(uint8_t(aValue | 0x80));
    // The last group, without the continuation bit: 5 asked for 2 bytes gives 85 00.
    aOut.push_back(uint8_t(aValue));
    }

TeBytes TeTableWriter::Data(TeTableLayout& aLayout) const
    {
    TeBytes out;
    // Always 0, since the node count opens the data; it is kept for the layout.
    aLayout.nodeCount = out.size();
    PutVarint(out, m_graph.NodeCount(), TeField::KNodeCount);
    aLayout.nodes.clear();
    aLayout.arcs.clear();
    for (size_t n = 0; n < m_graph.NodeCount(); n++)
        {
        aLayout.nodes.push_back(out.size());
        const MapFilePoint position = m_graph.NodePosition(n);
        // Zigzag written inline: x = -3 gives 0xFFFFFFFA xor 0xFFFFFFFF = 5.
        PutVarint(out, (uint32_t(position.x) << 1) ^ uint32_t(position.x >> 31), TeField::KX, n);
        PutVarint(out, (uint32_t(position.y) << 1) ^ uint32_t(position.y >> 31), TeField::KY, n);
        // Length, type and object delta appear once per road, on its even node; the odd node
        // carries only its position and arcs.
        if (n % 2 == 0)
            {
            const TeRoad& road = m_graph.roads[n / 2];
            PutVarint(out, road.length, TeField::KLength, n);
            PutVarint(out, road.roadType, TeField::KRoadType, n);
            // The delta from the previous round, 0 in round 0, keyed under the even node's index
            // as DeltaSize expects.
            PutVarint(out, m_deltas[n / 2], TeField::KObjectDelta, n);
            }
        const std::vector<TeArc>& arcs = m_graph.arcs[n];
        PutVarint(out, arcs.size(), TeField::KArcCount, n);
        std::vector<uint64_t>& arcPositions = aLayout.arcs.emplace_back();
        for (size_t a = 0; a < arcs.size(); a++)
            {
            arcPositions.push_back(out.size());
            PutVarint(out, arcs[a].restriction, TeField::KRestriction, n, a);
            PutVarint(out, arcs[a].target, TeField::KTarget, n, a);
            out.push_back(arcs[a].flags);
            }
        }
    aLayout.roadTypeCount = out.size();
    PutVarint(out, m_graph.roadTypes.size(), TeField::KRoadTypeCount);
    aLayout.roadTypes.clear();
    for (size_t t = 0; t < m_graph.roadTypes.size(); t++)
        {
        const TeRoadType& type = m_graph.roadTypes[t];
        aLayout.roadTypes.push_back(out.size());
        // Unlike table 13, each type here carries its reverse index.
        PutVarint(out, type.featureInfo, TeField::KFeatureInfo, t);
        PutVarint(out, type.reverse, TeField::KReverse, t);
        for (float limit: type.limits)
            for (unsigned shift = 32; shift > 0; shift -= 8)
                out.push_back(uint8_t(std::bit_cast<uint32_t>(limit) >> (shift - 8)));
        out.push_back(type.flags);
        }
    return out;
    }

MapFileDataSet TeTableWriter::RouteLayer() const
    {
    MapFileDataSet layer;
    MapFileNode root;
    // RoadCount equals roads.size() here, by the constructor's check on the node count.
    for (size_t k = 0; k < RoadCount(); k++)
        {
        MapFileObject& object = layer.objects.emplace_back(MapFileObject::Line(m_graph.roads[k].points));
        object.featureInfo = m_graph.roads[k].featureInfo;
        root.objects.push_back(k);
        }
    // One node in road order: the records, and so the ids, ascend with the road index.
    layer.tree = std::move(root);
    return layer;
    }

uint64_t TeTableWriter::DeltaSize(size_t aRoad, uint64_t aDelta) const
    {
    // Minimal varint length, raised to any requested length: delta 200 takes 2 bytes, or 4 if
    // KObjectDelta of the road's even node 2 * aRoad is lengthened to 4.
    uint64_t size = 1;
    for (; aDelta >= 0x80; aDelta >>= 7)
        size++;
    const auto found = m_long.find({ TeField::KObjectDelta, 2 * aRoad, 0 });
    return found == m_long.end() ? size : std::max<uint64_t>(size, found->second);
    }

void TeTableWriter::PlaceDeltas(const std::vector<uint64_t>& aIds, uint64_t aStart, uint64_t aLayerOffset, uint64_t aDataSize)
    {
    // The route layer's records keep their places relative to its start; only the data before it
    // grows or shrinks with the deltas' lengths. Settle that length here, so that the next file
    // written is normally the last.
    uint64_t others = aDataSize;
    // others is the data size without the current deltas' bytes, which are the only part that can
    // change.
    for (size_t k = 0; k < m_deltas.size(); k++)
        others -= DeltaSize(k, m_deltas[k]);
    // The bytes before the data, from the table's start; the layer begins right after the data.
    const uint64_t before = aLayerOffset - aDataSize;
    uint64_t layerOffset = aLayerOffset;
    for (bool changed = true; changed;)
        {
        uint64_t dataSize = others;
        for (size_t k = 0; k < m_deltas.size(); k++)
            {
            const auto stored = m_options.objectIds.find(k);
            // A pinned id is written relative to the table as given; any other id shifts with the
            // layer, so an id found with the layer at offset 500 gains 2 if the layer is now at
            // 502.
            m_deltas[k] = stored != m_options.objectIds.end() ? stored->second - aStart : aIds[k] - aStart - aLayerOffset + layerOffset;
            dataSize += DeltaSize(k, m_deltas[k]);
            }
        // Repeats until the data size that the new deltas imply puts the layer where those deltas
        // assumed it.
        changed = before + dataSize != layerOffset;
        layerOffset = before + dataSize;
        }
    }

TeMapFile TeTableWriter::Run()
    {
    const MapFileDataSet layer = RouteLayer();
    // Up to eight whole-file rounds: round 0 writes zero deltas, and each later round writes the
    // deltas PlaceDeltas derived from the previous file.
    for (unsigned round = 0; round < 8; round++)
        {
        TeMapFile result;
        TeTableLayout& placed = result.table;
        MapFileDescription map = m_map;
        MapFileRouteTable& table = map.routeTables.emplace_back(uint16_t(18));
        table.leading = m_options.headerExtra;
        // The default header length is 8 plus the extra bytes.
        table.compactSize = m_options.headerLength.value_or(uint32_t(8 + m_options.headerExtra.size()));
        table.compactZero = m_options.version;
        MapFileRouteBlock& block = table.blocks.emplace_back();
        block.data = Data(placed);
        block.layer = layer;
        result.file = WriteMapFile(map);

        const MapFileLayout& layout = result.file.layout;
        // The constructor refused a map that already had table 18, so this finds the one just
        // added.
        const auto written = std::find_if(layout.routeTables.begin(), layout.routeTables.end(),
                                          [](const MapFileRouteTableLayout& t) { return t.number == 18; });
        placed.position = written->position;
        placed.headerLength = table.compactSize;
        placed.layerOffset = uint32_t(written->layers[0].offset);
        // The data starts after the 12-byte fixed header and the leading bytes; the offsets Data
        // recorded are relative to that point.
        const uint64_t data = placed.position + KTeFixedHeader + table.leading.size();
        placed.nodeCount += data;
        placed.roadTypeCount += data;
        for (uint64_t& node: placed.nodes)
            node += data;
        for (std::vector<uint64_t>& arcs: placed.arcs)
            for (uint64_t& arc: arcs)
                arc += data;
        for (uint64_t& type: placed.roadTypes)
            type += data;

        bool settled = true;
        for (size_t k = 0; k < RoadCount(); k++)
            {
            const uint64_t id = written->layers[0].ids[k];
            // The ids must rise with the road index, which RouteLayer's single tree node is there
            // to give; the writer stops otherwise.
            if (k > 0 && id <= placed.objectIds.back())
                throw std::logic_error("route table 18 writer: the route layer's ids do not ascend");
            placed.objectIds.push_back(id);
            const auto stored = m_options.objectIds.find(k);
            // Settled when each road's written delta equals its id, or its pinned id, minus the
            // table's position.
            settled &= (stored == m_options.objectIds.end() ? id : stored->second) - placed.position == m_deltas[k];
            }
        // The deltas this file holds, saved before PlaceDeltas changes them for the next round.
        placed.deltas = m_deltas;
        if (settled)
            return result;
        // Uses this file's ids, position and layer offset to choose the deltas for the next round.
        PlaceDeltas(placed.objectIds, placed.position, placed.layerOffset, block.data.size());
        }
    // Reached when eight rounds never agree.
    throw std::logic_error("route table 18 writer: the layout does not settle");
    }

} // namespace

TeMapFile WriteTable18MapFile(const MapFileDescription& aMap, const TeGraph& aGraph, const TeTableOptions& aOptions)
    {
    // The writer lives only for this call, so its references to the arguments do not outlive them.
    return TeTableWriter(aMap, aGraph, aOptions).Run();
    }

} // namespace HalvorineTest
