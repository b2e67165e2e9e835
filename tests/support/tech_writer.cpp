/*
 * Writes the turn-expanded contraction-hierarchy route table into map files built by the map file
 * writer: table 15 as one file, table 17 as one file per degree square, each with a route layer of
 * its roads. Within each section and tile, records run as nodes, then arcs, then labels, and each
 * is named by its offset from the section's block start, with the square added above it for table
 * 17. Node records hold their roads' offsets, which are known only once the map file is written.
 * Run therefore alternates Place and WriteTile until the road offsets and the cut node's offset
 * stop changing. Damage options alter chosen bytes of single records or block headers.
 */
#include "support/tech_writer.h"

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

namespace HalvorineTest {

namespace {

using TechBytes = std::vector<uint8_t>;

/** Room made in a record's bytes before writing it: most records fit, so each takes one allocation. */
constexpr size_t KTechRecordReserve = 48;

// Every misuse of the writer is reported as std::invalid_argument with this prefix, distinct from
// the logic_error Run throws when the layout does not settle.
[[noreturn]] void TechFail(const std::string& aWhat)
    {
    throw std::invalid_argument("turn-expanded route table writer: " + aWhat);
    }

// Writes aValue in aWidth bytes, most significant first, and fails rather than drop high bits;
// e.g. 0x1234 in 3 bytes gives 00 12 34.
void TechPutBigEndian(TechBytes& aOut, uint64_t aValue, unsigned aWidth)
    {
    if (aWidth > 8)
        TechFail("a width of " + std::to_string(aWidth) + " bytes");
    // A width of 8 skips the check: every 64-bit value fits, and shifting by 64 bits would be
    // undefined.
    if (aWidth < 8 && (aValue >> (8 * aWidth)) != 0)
        TechFail(std::to_string(aValue) + " does not fit in " + std::to_string(aWidth) + " bytes");
    // Appended at once: byte by byte, the appends cost most of the writer's time.
    uint8_t bytes[8];
    for (unsigned i = 0; i < aWidth; i++)
        bytes[i] = uint8_t(aValue >> (8 * (aWidth - 1 - i)));
    aOut.insert(aOut.end(), bytes, bytes + aWidth);
    }

/** A varint of at least aBytes bytes: groups of 0 after the value's own lengthen it without changing it. */
void TechPutVarint(TechBytes& aOut, uint64_t aValue, unsigned aBytes = 1)
    {
    // Seven bits a byte, lowest first, with 0x80 marking that more follow: 300 gives AC 02, and 5
    // with aBytes 3 gives 85 80 00. The 16-byte buffer is flushed whenever it is full, since
    // aBytes may ask for more bytes than it holds.
    uint8_t bytes[16];
    size_t count = 0;
    for (unsigned written = 1; aValue >= 0x80 || written < aBytes; written++, aValue >>= 7)
        {
        if (count == sizeof bytes)
            {
            aOut.insert(aOut.end(), bytes, bytes + count);
            count = 0;
            }
        bytes[count++] = uint8_t(aValue | 0x80);
        }
    // The final byte carries no continuation bit; the buffer is flushed first if padding filled it
    // exactly.
    if (count == sizeof bytes)
        {
        aOut.insert(aOut.end(), bytes, bytes + count);
        count = 0;
        }
    bytes[count++] = uint8_t(aValue);
    aOut.insert(aOut.end(), bytes, bytes + count);
    }

/** The records of one profile in one file, and the identifiers they are named by. */
class TechTableWriter
    {
    public:
    // Checks the sections and damage options up front, decides whether label records are written,
    // and collects the tiles, in ascending square order, that each get a file.
    TechTableWriter(const MapFileDescription& aMap, unsigned aTable, uint32_t aGraphId, const std::vector<TechSection>& aSections,
                    const TechTableOptions& aOptions);
    std::vector<TechMapFile> Run();

    private:
    // Table 17 identifiers carry the 2-byte square above the W-byte offset; table 15's are the
    // offset alone.
    unsigned IdWidth() const { return m_width + (m_table == 17 ? 2 : 0); }
    // Table 15 puts everything in tile 0, so every node's square there is 0.
    uint16_t NodeSquare(const TechSection& aSection, uint32_t aNode) const
        {
        return m_table == 17 ? aSection.hierarchy.graph.roads[aSection.hierarchy.graph.nodes[aNode].road].square : 0;
        }
    bool Damaged(size_t aSection, uint32_t aNode) const { return aSection == m_options.damage.section && aNode == m_options.damage.node; }
    // The bytes before a section's first record: two W-byte fields and the profile name with its
    // length prefix. A map-file string prefix is 1 byte below 255 and 5 bytes from 255; a varint
    // prefix takes one byte per 7 bits, e.g. 2 bytes for a 200-byte name.
    size_t HeaderSize(const TechSection& aSection) const;
    TechBytes NodeRecord(size_t aSection, uint32_t aNode) const;
    TechBytes ArcRecord(size_t aSection, uint32_t aArc) const;
    static TechBytes LabelRecord(const TechLabel& aLabel);
    /** Gives every record its identifier from the current road and cut-node offsets. */
    void Place();
    /** The section's records held by the tile's file, in the order written. */
    TechBytes SectionData(size_t aSection, uint16_t aTile) const;
    MapFileDataSet RouteLayer(size_t aSection, uint16_t aTile, std::vector<std::string>& aTexts) const;
    TechMapFile WriteTile(uint16_t aTile) const;

    const MapFileDescription& m_map;
    unsigned m_table;
    unsigned m_width;
    uint32_t m_graphId;
    const std::vector<TechSection>& m_sections;
    const TechTableOptions& m_options;
    bool m_labels = false;
    // The squares that hold at least one road (only 0 for table 15), ascending; one file is
    // written per entry.
    std::vector<uint16_t> m_tiles;
    /** By section: road offsets from P as the last file gave them, and the records' identifiers and offsets. */
    std::vector<std::vector<uint64_t>> m_roadOffsets;
    std::vector<std::vector<uint64_t>> m_nodeIds;
    std::vector<std::vector<uint64_t>> m_arcIds;
    std::vector<std::vector<uint64_t>> m_labelOffsets;
    /** The damaged node's offset from P when its record goes to the end of the file. */
    uint64_t m_cutOffset = 0;
    };

TechTableWriter::TechTableWriter(const MapFileDescription& aMap, unsigned aTable, uint32_t aGraphId,
                                 const std::vector<TechSection>& aSections, const TechTableOptions& aOptions):
    m_map(aMap), m_table(aTable), m_width(aMap.positionWidth), m_graphId(aGraphId), m_sections(aSections), m_options(aOptions)
    {
    // The writer adds its own table, so a map that already has table 15 or 17 is refused.
    for (const MapFileRouteTable& table: aMap.routeTables)
        if (table.number == 15 || table.number == 17)
            TechFail("the map already has a turn-expanded contraction-hierarchy table");
    if (aSections.empty())
        TechFail("no section");
    // An explicit hubLabelFlag overrides hubLabels. Label records and node label offsets are
    // written only for version 3 or 4 with flag 1, while WriteTile stores the flag as given.
    const uint16_t flag = aOptions.hubLabelFlag.value_or(aOptions.hubLabels ? 1 : 0);
    m_labels = (aOptions.version == 3 || aOptions.version == 4) && flag == 1;
    std::set<uint16_t> tiles;
    for (const TechSection& section: aSections)
        {
        const TechHierarchy& hierarchy = section.hierarchy;
        const size_t nodes = hierarchy.graph.nodes.size();
        // Node records list these per-node arc lists, so they must cover every node.
        if (hierarchy.outgoing.size() != nodes || hierarchy.incoming.size() != nodes)
            TechFail("a hierarchy without its upward lists");
        if (m_labels && hierarchy.labels.size() != nodes)
            TechFail("hub labels asked of a hierarchy without them");
        for (const TechNode& node: hierarchy.graph.nodes)
            if (node.road >= hierarchy.graph.roads.size())
                TechFail("a node names a road that is not there");
        for (const TechRoad& road: hierarchy.graph.roads)
            {
            if (road.points.size() < 2)
                TechFail("a road of fewer than two points");
            tiles.insert(aTable == 17 ? road.square : 0);
            }
        // Road offsets start at 0 and are learnt from the first written file.
        m_roadOffsets.emplace_back(hierarchy.graph.roads.size(), 0);
        }
    const TechDamage& damage = aOptions.damage;
    // A damage target outside the sections is tolerated only when no node-bound damage is set. An
    // unloaded square rewrites the node's first outgoing identifier, so it needs table 17's square
    // bits and at least one outgoing arc.
    if (damage.section >= aSections.size() || damage.node >= aSections[damage.section].hierarchy.graph.nodes.size())
        {
        if (damage.unloadedSquare || damage.costBytes || damage.cutNode)
            TechFail("damage to a node that is not there");
        }
    else if (damage.unloadedSquare && (aTable != 17 || aSections[damage.section].hierarchy.outgoing[damage.node].empty()))
        TechFail("an unloaded square needs table 17 and a node with an outgoing arc");
    m_tiles.assign(tiles.begin(), tiles.end());
    }

size_t TechTableWriter::HeaderSize(const TechSection& aSection) const
    {
    size_t size = aSection.profile.size();
    if (m_options.profileLength == TechProfileLength::KMapFileString)
        size += size < 255 ? 1 : 5;
    else
        for (size_t length = size;; length >>= 7)
            {
            size++;
            if (length < 0x80)
                break;
            }
    return 2 * m_width + size;
    }

// Lays out the road offset (W bytes), a cost varint, a flag byte, the outgoing and then the
// incoming identifier lists each after a varint count, and, with labels, the label record's W-byte
// offset. Its size depends on no identifier's value, which Place relies on.
TechBytes TechTableWriter::NodeRecord(size_t aSection, uint32_t aNode) const
    {
    const TechHierarchy& hierarchy = m_sections[aSection].hierarchy;
    const TechNode& node = hierarchy.graph.nodes[aNode];
    const bool damaged = Damaged(aSection, aNode);
    TechBytes out;
    out.reserve(KTechRecordReserve);
    TechPutBigEndian(out, m_roadOffsets[aSection][node.road], m_width);
    // The damaged node's cost may be padded with empty groups to costBytes bytes: the same value
    // in a longer encoding.
    TechPutVarint(out, node.cost, damaged ? m_options.damage.costBytes.value_or(1) : 1);
    out.push_back(uint8_t((node.restricted ? 1 : 0) | (node.against ? 2 : 0) | (node.otherFlags << 2)));
    for (const std::vector<uint32_t>* list: { &hierarchy.outgoing[aNode], &hierarchy.incoming[aNode] })
        {
        TechPutVarint(out, list->size());
        for (size_t i = 0; i < list->size(); i++)
            {
            uint64_t id = m_arcIds[aSection][(*list)[i]];
            // Keeps the low W bytes (the offset) of the first outgoing identifier and puts the
            // damage's square above them.
            if (damaged && i == 0 && list == &hierarchy.outgoing[aNode] && m_options.damage.unloadedSquare)
                id = (id & ((uint64_t(1) << (8 * m_width)) - 1)) | (uint64_t(*m_options.damage.unloadedSquare) << (8 * m_width));
            TechPutBigEndian(out, id, IdWidth());
            }
        }
    if (m_labels)
        TechPutBigEndian(out, m_labelOffsets[aSection][aNode], m_width);
    return out;
    }

// Lays out the from and to node identifiers, a cost varint, a shortcut byte of 1 or 0, then, for
// shortcuts only, the two child arcs' identifiers; time and distance are not written.
TechBytes TechTableWriter::ArcRecord(size_t aSection, uint32_t aArc) const
    {
    const TechHierarchyArc& arc = m_sections[aSection].hierarchy.arcs[aArc];
    TechBytes out;
    out.reserve(KTechRecordReserve);
    TechPutBigEndian(out, m_nodeIds[aSection][arc.from], IdWidth());
    TechPutBigEndian(out, m_nodeIds[aSection][arc.to], IdWidth());
    TechPutVarint(out, arc.cost);
    out.push_back(arc.shortcut ? 1 : 0);
    if (arc.shortcut)
        {
        TechPutBigEndian(out, m_arcIds[aSection][arc.first], IdWidth());
        TechPutBigEndian(out, m_arcIds[aSection][arc.second], IdWidth());
        }
    return out;
    }

// Writes forward, then backward entries, each list after a varint count, with every entry's hub,
// cost, time and distance as varints.
TechBytes TechTableWriter::LabelRecord(const TechLabel& aLabel)
    {
    TechBytes out;
    out.reserve(KTechRecordReserve);
    for (const std::vector<TechLabelEntry>* entries: { &aLabel.forward, &aLabel.backward })
        {
        TechPutVarint(out, entries->size());
        for (const TechLabelEntry& entry: *entries)
            for (uint32_t value: { entry.hub, entry.cost, entry.time, entry.distance })
                TechPutVarint(out, value);
        }
    return out;
    }

// In each tile, the section starts at the header's end, holding the tile's node records in node
// order, then the arcs whose from-node lies in the tile, then labels, matching SectionData's
// order. Offsets restart for each tile and section, since identifiers count from the section's
// block start.
void TechTableWriter::Place()
    {
    m_nodeIds.assign(m_sections.size(), { });
    m_arcIds.assign(m_sections.size(), { });
    m_labelOffsets.assign(m_sections.size(), { });
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        const TechHierarchy& hierarchy = m_sections[s].hierarchy;
        const uint32_t nodes = uint32_t(hierarchy.graph.nodes.size());
        m_nodeIds[s].assign(nodes, 0);
        m_arcIds[s].assign(hierarchy.arcs.size(), 0);
        m_labelOffsets[s].assign(nodes, 0);
        // Identifiers are fixed-width and label offsets W bytes, so every record's size is known
        // before any identifier is: place with zeros first, then write.
        for (uint16_t tile: m_tiles)
            {
            uint64_t offset = HeaderSize(m_sections[s]);
            for (uint32_t n = 0; n < nodes; n++)
                if (NodeSquare(m_sections[s], n) == tile)
                    {
                    // The cut node takes the end-of-file offset learnt in the previous round and
                    // takes no room among the records.
                    const bool cut = m_options.damage.cutNode && Damaged(s, n);
                    m_nodeIds[s][n] = TechIdentifier(m_table, m_width, tile, cut ? m_cutOffset : offset);
                    if (!cut)
                        offset += NodeRecord(s, n).size();
                    }
            // An arc is stored in the tile of its from-node, even when its to-node lies in another
            // square.
            for (uint32_t a = 0; a < hierarchy.arcs.size(); a++)
                if (NodeSquare(m_sections[s], hierarchy.arcs[a].from) == tile)
                    {
                    m_arcIds[s][a] = TechIdentifier(m_table, m_width, tile, offset);
                    offset += ArcRecord(s, a).size();
                    }
            if (m_labels)
                for (uint32_t n = 0; n < nodes; n++)
                    if (NodeSquare(m_sections[s], n) == tile)
                        {
                        m_labelOffsets[s][n] = offset;
                        offset += LabelRecord(hierarchy.labels[n]).size();
                        }
            }
        }
    }

// Must emit records in exactly Place's order and skip the same cut node, or identifiers would
// point at the wrong bytes.
TechBytes TechTableWriter::SectionData(size_t aSection, uint16_t aTile) const
    {
    const TechHierarchy& hierarchy = m_sections[aSection].hierarchy;
    TechBytes data;
    const auto append = [&data](const TechBytes& aBytes) { data.insert(data.end(), aBytes.begin(), aBytes.end()); };
    for (uint32_t n = 0; n < hierarchy.graph.nodes.size(); n++)
        if (NodeSquare(m_sections[aSection], n) == aTile && !(m_options.damage.cutNode && Damaged(aSection, n)))
            append(NodeRecord(aSection, n));
    for (uint32_t a = 0; a < hierarchy.arcs.size(); a++)
        if (NodeSquare(m_sections[aSection], hierarchy.arcs[a].from) == aTile)
            append(ArcRecord(aSection, a));
    if (m_labels)
        for (uint32_t n = 0; n < hierarchy.graph.nodes.size(); n++)
            if (NodeSquare(m_sections[aSection], n) == aTile)
                append(LabelRecord(hierarchy.labels[n]));
    return data;
    }

// Adds one line object per road of the tile, in road order. aTexts gets each tile road's "A,B"
// node offsets and stays empty for roads elsewhere, which WriteTile uses to match objects back to
// roads.
MapFileDataSet TechTableWriter::RouteLayer(size_t aSection, uint16_t aTile, std::vector<std::string>& aTexts) const
    {
    const TechGraph& graph = m_sections[aSection].hierarchy.graph;
    // By road: node A, along its points, and node B, against them, as offsets.
    std::vector<std::array<uint64_t, 2>> ends(graph.roads.size(), { 0, 0 });
    // Strips table 17's square so that the attribute holds plain offsets; a road with no node on
    // one side keeps 0 there.
    const uint64_t mask = (uint64_t(1) << (8 * m_width)) - 1;
    for (uint32_t n = 0; n < graph.nodes.size(); n++)
        ends[graph.nodes[n].road][graph.nodes[n].against ? 1 : 0] = m_nodeIds[aSection][n] & mask;
    MapFileDataSet layer;
    aTexts.assign(graph.roads.size(), std::string());
    for (size_t k = 0; k < graph.roads.size(); k++)
        {
        if ((m_table == 17 ? graph.roads[k].square : 0) != aTile)
            continue;
        aTexts[k] = std::to_string(ends[k][0]) + "," + std::to_string(ends[k][1]);
        MapFileObject& object = layer.objects.emplace_back(MapFileObject::Line(graph.roads[k].points));
        object.featureInfo = graph.roads[k].featureInfo;
        // The attribute is a NUL byte followed by "_p=" and the two offsets.
        object.attributes = std::string(1, '\0') + "_p=" + aTexts[k];
        }
    // The map file writer builds the layer's tree, as map files index their layers, so that
    // matching a route point reads the roads near it and not the whole layer.
    return layer;
    }

// Writes one file, the map description plus this route table with one block per section, then
// reads back from the written layout where each block and road object landed, so that Run can
// compare offsets.
TechMapFile TechTableWriter::WriteTile(uint16_t aTile) const
    {
    MapFileDescription map = m_map;
    MapFileRouteTable& table = map.routeTables.emplace_back(uint16_t(m_table));
    table.version = m_options.version;
    table.hubLabelFlag = m_options.hubLabelFlag.value_or(m_options.hubLabels ? 1 : 0);
    if (m_options.version == 3 || m_options.version == 4)
        table.headerExtra = m_options.headerExtra;
    // Table 17's leading bytes: the graph id (4 bytes), the tile square (2), the two tile bytes
    // and any extra tile header bytes.
    if (m_table == 17)
        {
        TechPutBigEndian(table.leading, m_graphId, 4);
        TechPutBigEndian(table.leading, aTile, 2);
        table.leading.push_back(m_options.tileByte1);
        table.leading.push_back(m_options.tileByte2);
        table.leading.insert(table.leading.end(), m_options.tileHeaderExtra.begin(), m_options.tileHeaderExtra.end());
        }
    TechMapFile result;
    result.square = aTile;
    std::vector<std::vector<std::string>> texts(m_sections.size());
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        MapFileRouteBlock& block = table.blocks.emplace_back();
        block.profile.assign(m_sections[s].profile.begin(), m_sections[s].profile.end());
        block.profileVarint = m_options.profileLength == TechProfileLength::KVarint;
        block.data = SectionData(s, aTile);
        block.layer = RouteLayer(s, aTile, texts[s]);
        }
    result.file = WriteMapFile(map);
    const MapFileLayout& layout = result.file.layout;
    const auto written = std::find_if(layout.routeTables.begin(), layout.routeTables.end(),
                                      [&](const MapFileRouteTableLayout& t) { return t.number == m_table; });
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        const TechGraph& graph = m_sections[s].hierarchy.graph;
        TechSectionLayout& placed = result.sections.emplace_back();
        placed.position = written->blocks[s];
        placed.roadText = texts[s];
        placed.roadIds.assign(graph.roads.size(), 0);
        size_t object = 0;
        // Layer objects were added in road order for the roads with text, so the layout's ids are
        // taken in that same order.
        for (size_t k = 0; k < graph.roads.size(); k++)
            if (!texts[s][k].empty())
                placed.roadIds[k] = written->layers[s].ids[object++];
        // Nodes and arcs of other tiles get 0 in this file's layout.
        for (uint32_t n = 0; n < graph.nodes.size(); n++)
            {
            const bool here = NodeSquare(m_sections[s], n) == aTile;
            placed.nodeIds.push_back(here ? m_nodeIds[s][n] : 0);
            placed.labelOffsets.push_back(here ? m_labelOffsets[s][n] : 0);
            }
        for (uint32_t a = 0; a < m_sections[s].hierarchy.arcs.size(); a++)
            placed.arcIds.push_back(NodeSquare(m_sections[s], m_sections[s].hierarchy.arcs[a].from) == aTile ? m_arcIds[s][a] : 0);
        }
    const TechDamage& damage = m_options.damage;
    // Zeroes the W bytes that follow the first W bytes of that section's block.
    if (damage.chainEndsAfter && *damage.chainEndsAfter < m_sections.size())
        PutBigEndianAt(result.file.bytes, result.sections[*damage.chainEndsAfter].position + m_width, 0, m_width);
    // The truncated record is appended after everything else, so its offset is known only once the
    // file is written. This needs the route table to be last, so that the appended bytes follow
    // its blocks.
    if (damage.cutNode && NodeSquare(m_sections[damage.section], damage.node) == aTile)
        {
        if (layout.tables.back().number != m_table)
            TechFail("a cut node record needs the route table last in the file");
        TechBytes record = NodeRecord(damage.section, damage.node);
        // cutNode caps the bytes kept; a cap larger than the record keeps the whole record.
        record.resize(std::min(record.size(), *damage.cutNode));
        result.file.bytes.insert(result.file.bytes.end(), record.begin(), record.end());
        }
    return result;
    }

// The first round writes zero road offsets; each later round uses the offsets the previous round's
// files gave. A round settles when no road offset and no cut offset changed, and its files are
// returned; eight rounds without settling throw.
std::vector<TechMapFile> TechTableWriter::Run()
    {
    for (unsigned round = 0; round < 8; round++)
        {
        Place();
        std::vector<TechMapFile> files;
        bool settled = true;
        for (uint16_t tile: m_tiles)
            {
            files.push_back(WriteTile(tile));
            const TechMapFile& file = files.back();
            for (size_t s = 0; s < m_sections.size(); s++)
                {
                const TechSectionLayout& placed = file.sections[s];
                for (size_t k = 0; k < placed.roadIds.size(); k++)
                    if (placed.roadIds[k] != 0 && placed.roadIds[k] - placed.position != m_roadOffsets[s][k])
                        {
                        m_roadOffsets[s][k] = placed.roadIds[k] - placed.position;
                        settled = false;
                        }
                }
            const TechDamage& damage = m_options.damage;
            if (damage.cutNode && NodeSquare(m_sections[damage.section], damage.node) == tile)
                {
                // The offset, from the section's block start, of the truncated record at the end
                // of the file.
                const uint64_t offset = file.file.bytes.size() - std::min(NodeRecord(damage.section, damage.node).size(), *damage.cutNode) -
                                        file.sections[damage.section].position;
                settled &= offset == m_cutOffset;
                m_cutOffset = offset;
                }
            }
        if (settled)
            return files;
        }
    throw std::logic_error("turn-expanded route table writer: the layout does not settle");
    }

} // namespace

// For example, W 3, square 5 and offset 0x1234 give 0x05001234 for table 17 and 0x1234 for table
// 15; an offset beyond W bytes fails.
uint64_t TechIdentifier(unsigned aTable, unsigned aWidth, uint16_t aSquare, uint64_t aOffset)
    {
    if ((aOffset >> (8 * aWidth)) != 0)
        TechFail("offset " + std::to_string(aOffset) + " beyond " + std::to_string(aWidth) + " bytes");
    return aTable == 17 ? (uint64_t(aSquare) << (8 * aWidth)) | aOffset : aOffset;
    }

TechMapFile WriteTable15MapFile(const MapFileDescription& aMap, const std::vector<TechSection>& aSections, const TechTableOptions& aOptions)
    {
    // Table 15 has only tile 0, so Run yields a single file.
    return TechTableWriter(aMap, 15, 0, aSections, aOptions).Run().front();
    }

std::vector<TechMapFile> WriteTable17MapFiles(const MapFileDescription& aMap, uint32_t aGraphId, const std::vector<TechSection>& aSections,
                                              const TechTableOptions& aOptions)
    {
    // One file per square that holds a road, in ascending square order.
    return TechTableWriter(aMap, 17, aGraphId, aSections, aOptions).Run();
    }

} // namespace HalvorineTest
