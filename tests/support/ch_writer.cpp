/*
 * Serializes contraction hierarchies into route tables 11, 14 and 16 of a map file. Small encoders
 * (big-endian, varint, zigzag, strings, record ids) build node and arc records, and ChTableWriter
 * lays those records out by section and by tile. Each record's position inside its section is
 * found by sizing it with every reference at 0, and those positions then serve as the ids that the
 * written records and the route-layer lines carry. The roads an arc record stores are known only
 * once the map file is written, so the writer places and writes again until the roads it reads
 * back stop changing. It also checks each section's bytes against how the map-file writer framed
 * them.
 */
#include "support/ch_writer.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace HalvorineTest {

namespace {

[[noreturn]] void Fail(const std::string& aWhat)
    {
    // Every input error surfaces as std::invalid_argument with this prefix; inconsistencies found
    // after writing use std::logic_error instead.
    throw std::invalid_argument("route table writer: " + aWhat);
    }

bool Tiled(const ChFormat& aFormat)
    {
    // Only table 16 splits records by degree square and widens references by two bytes; tables 11
    // and 14 have one untiled table.
    return aFormat.table == 16;
    }

// Table 16 puts the degree square above 32 position bits with 4-byte positions, above 40 with 5.
unsigned PositionBits(const ChFormat& aFormat)
    {
    // The position part of an id has the full file-position width, e.g. 32 bits for a width of 4.
    return aFormat.width * 8;
    }

size_t VarintSize(uint64_t aValue)
    {
    // Counts the bytes ChPutVarint would write, seven bits per byte: 127 needs 1, 128 and 300 need
    // 2.
    size_t size = 1;
    for (; aValue >= 0x80; aValue >>= 7)
        size++;
    return size;
    }

} // namespace

void ChPutBigEndian(ChBytes& aOut, uint64_t aValue, unsigned aWidth)
    {
    // A width of 8 holds any uint64_t, and shifting by 64 would be undefined, so only narrower
    // widths are checked.
    if (aWidth < 8 && (aValue >> (8 * aWidth)) != 0)
        Fail(std::to_string(aValue) + " does not fit in " + std::to_string(aWidth) + " bytes");
    // Most significant byte first: 0x1234 at width 3 gives 00 12 34.
    for (unsigned i = aWidth; i-- > 0;)
        aOut.push_back(uint8_t(aValue >> (8 * i)));
    }

void ChPutVarint(ChBytes& aOut, uint64_t aValue)
    {
    // Low seven bits first, with the high bit marking that more follow: 300 gives AC 02.
    for (; aValue >= 0x80; aValue >>= 7)
        aOut.push_back(uint8_t(aValue | 0x80));
    aOut.push_back(uint8_t(aValue));
    }

void ChPutZigzag(ChBytes& aOut, int32_t aValue)
    {
    // Zigzag keeps small magnitudes short whatever their sign: 0 becomes 0, -1 becomes 1, 1
    // becomes 2, -2 becomes 3.
    ChPutVarint(aOut, (uint32_t(aValue) << 1) ^ uint32_t(aValue >> 31));
    }

void ChPutString(ChBytes& aOut, std::string_view aText)
    {
    // Lengths below 255 take a single byte; 255 is the escape to a 4-byte big-endian length, the 1
    // or 5 bytes that ChSectionHeaderLength counts.
    if (aText.size() < 255)
        aOut.push_back(uint8_t(aText.size()));
    else
        {
        aOut.push_back(255);
        ChPutBigEndian(aOut, aText.size(), 4);
        }
    aOut.insert(aOut.end(), aText.begin(), aText.end());
    }

uint64_t ChRecordId(const ChFormat& aFormat, uint16_t aSquare, uint64_t aPosition)
    {
    // The position must fit beneath the square so that ChIdPosition can recover it by masking.
    if ((aPosition >> PositionBits(aFormat)) != 0)
        Fail("position " + std::to_string(aPosition) + " beyond the file positions");
    // With width 4, square 3 and position 100, the id is (3 << 32) | 100; untiled ids are just the
    // position.
    return Tiled(aFormat) ? (uint64_t(aSquare) << PositionBits(aFormat)) | aPosition : aPosition;
    }

uint64_t ChIdPosition(const ChFormat& aFormat, uint64_t aId)
    {
    // Masks off the degree square of a table 16 id, leaving the position inside the tile's
    // section.
    return Tiled(aFormat) ? aId & ((uint64_t(1) << PositionBits(aFormat)) - 1) : aId;
    }

void ChPutReference(ChBytes& aOut, const ChFormat& aFormat, uint64_t aId)
    {
    // References are fixed-width, so a record's size never depends on which record it points to;
    // PlaceRecords relies on this.
    ChPutBigEndian(aOut, aId, aFormat.width + (Tiled(aFormat) ? 2 : 0));
    }

ChBytes ChTable16Header(uint32_t aFirstSection, uint32_t aDataId, uint16_t aSquare, uint8_t aExtra1, uint8_t aExtra2)
    {
    ChBytes out;
    // Twelve bytes: first-section offset, data id, square, and the two extra bytes; WriteTile
    // keeps only the last eight.
    ChPutBigEndian(out, aFirstSection, 4);
    ChPutBigEndian(out, aDataId, 4);
    ChPutBigEndian(out, aSquare, 2);
    out.push_back(aExtra1);
    out.push_back(aExtra2);
    return out;
    }

size_t ChSectionHeaderLength(unsigned aWidth, unsigned aVersion, size_t aProfileLength)
    {
    // Must match ChSectionHeader byte for byte: width 4, version 2 and a 100-byte profile give 4 +
    // 4 + 1 + 101 + 4 = 114.
    const size_t string = (aProfileLength < 255 ? 1 : 5) + aProfileLength;
    return 4 + aWidth + VarintSize(aVersion) + string + (aVersion >= 2 ? aWidth : 0);
    }

ChBytes ChSectionHeader(unsigned aWidth, uint64_t aLayerOffset, unsigned aVersion, std::string_view aProfileXml, uint64_t aNext)
    {
    ChBytes out;
    // The length written counts the header's own four length bytes.
    ChPutBigEndian(out, ChSectionHeaderLength(aWidth, aVersion, aProfileXml.size()), 4);
    ChPutBigEndian(out, aLayerOffset, aWidth);
    ChPutVarint(out, aVersion);
    ChPutString(out, aProfileXml);
    // Only version 2 and above carry the offset to the next section, which is why the constructor
    // allows an older version only in the last section.
    if (aVersion >= 2)
        ChPutBigEndian(out, aNext, aWidth);
    return out;
    }

ChBytes ChRestrictionLists(const std::vector<std::vector<uint32_t>>& aLists)
    {
    ChBytes out;
    // A count of lists, then for each list its length and its entries, all as varints.
    ChPutVarint(out, aLists.size());
    for (const std::vector<uint32_t>& list: aLists)
        {
        ChPutVarint(out, list.size());
        for (uint32_t entry: list)
            ChPutVarint(out, entry);
        }
    return out;
    }

ChBytes ChNodeBytes(const ChFormat& aFormat, const ChNodeRecord& aNode)
    {
    ChBytes out;
    ChPutZigzag(out, aNode.x);
    ChPutZigzag(out, aNode.y);
    // The arc count is a varint, but each arc reference has the fixed width that ChPutReference
    // gives.
    ChPutVarint(out, aNode.arcs.size());
    for (uint64_t arc: aNode.arcs)
        ChPutReference(out, aFormat, arc);
    return out;
    }

ChBytes ChArcBytes(const ChFormat& aFormat, const ChArcRecord& aArc)
    {
    ChBytes out;
    ChPutReference(out, aFormat, aArc.start);
    ChPutReference(out, aFormat, aArc.end);
    ChPutVarint(out, aArc.length);
    ChPutVarint(out, aArc.restrictionList);
    ChPutVarint(out, aArc.featureWord);
    // Table 11 stores the road as a varint, so its size changes with the value; the other tables
    // use the fixed file width.
    if (aFormat.table == 11)
        ChPutVarint(out, aArc.road);
    else
        ChPutBigEndian(out, aArc.road, aFormat.width);
    // A road of 0 marks a shortcut; m_roads keeps real arcs away from 0, even before their roads
    // are known.
    if (aArc.road != 0)
        {
        if (aFormat.table == 11)
            {
            // Only table 11 records say where in the road's geometry the arc begins and how many
            // points it covers.
            ChPutVarint(out, aArc.firstPoint);
            ChPutVarint(out, aArc.pointCount);
            }
        out.push_back(aArc.lastByte);
        }
    else
        {
        // A shortcut names its two arcs by record id and adds its stored cost.
        ChPutReference(out, aFormat, aArc.first);
        ChPutReference(out, aFormat, aArc.second);
        ChPutVarint(out, aArc.cost);
        }
    return out;
    }

namespace {

/**
Lays out and writes the tables of every tile. A record's size depends on nothing the file's layout
decides but the road ids of table 11 (varints), so the tables are written again with the roads
the last file gave, the geometry positions and road ids, until nothing changes.
*/
class ChTableWriter
    {
    public:
    ChTableWriter(const MapFileDescription& aMap, unsigned aTable, const std::vector<ChSection>& aSections, uint32_t aDataId,
                  uint8_t aExtra1, uint8_t aExtra2);
    std::vector<ChMapFile> Run();

    private:
    // An arc belongs to the tile of its start node.
    uint16_t ArcTile(const ChSection& aSection, size_t aArc) const
        {
        return aSection.hierarchy.graph.nodes[aSection.hierarchy.graph.arcs[aArc].start].tile;
        }
    // Untiled tables have the single tile 0, and every record belongs to it.
    bool InTile(uint16_t aRecordTile, uint16_t aTile) const { return !Tiled(m_format) || aRecordTile == aTile; }
    /** Node and arc ids of every section from the current roads. */
    void PlaceRecords();
    ChArcRecord ArcRecord(size_t aSection, size_t aArc, bool aWithIds) const;
    ChBytes SectionData(size_t aSection, uint16_t aTile) const;
    MapFileDataSet RouteLayer(size_t aSection, uint16_t aTile) const;
    ChMapFile WriteTile(uint16_t aTile) const;
    /** Reads the roads back from a written tile; true when any changed. */
    bool TakeRoads(const ChMapFile& aFile);

    // Held by reference, so the map description and sections must outlive the writer.
    const MapFileDescription& m_map;
    ChFormat m_format;
    const std::vector<ChSection>& m_sections;
    uint32_t m_dataId;
    uint8_t m_extra1;
    uint8_t m_extra2;
    // Distinct degree squares in ascending order, or just 0 when untiled; Run writes one file per
    // entry.
    std::vector<uint16_t> m_tiles;
    /** By section and arc: the road as the arc record stores it; 0 for a shortcut. */
    std::vector<std::vector<uint64_t>> m_roads;
    // By section and node or arc: record ids from the last PlaceRecords, each inside the tile of
    // its record.
    std::vector<std::vector<uint64_t>> m_nodeIds;
    std::vector<std::vector<uint64_t>> m_arcIds;
    };

ChTableWriter::ChTableWriter(const MapFileDescription& aMap, unsigned aTable, const std::vector<ChSection>& aSections,
                             uint32_t aDataId, uint8_t aExtra1, uint8_t aExtra2):
    m_map(aMap), m_format { aTable, aMap.positionWidth }, m_sections(aSections), m_dataId(aDataId), m_extra1(aExtra1),
    m_extra2(aExtra2)
    {
    // Only these three table numbers hold contraction hierarchies; anything else is rejected
    // before any layout.
    if (aTable != 11 && aTable != 14 && aTable != 16)
        Fail("table " + std::to_string(aTable) + " is not a contraction hierarchy");
    if (aSections.empty())
        Fail("no section");
    std::set<uint16_t> tiles;
    for (size_t s = 0; s < aSections.size(); s++)
        {
        // Every section but the last must have version 2 or more, so that its header can point to
        // the following section.
        if (s + 1 < aSections.size() && aSections[s].version < 2)
            Fail("a section of version below 2 ends the chain");
        const ChGraph& graph = aSections[s].hierarchy.graph;
        for (const ChNode& node: graph.nodes)
            tiles.insert(Tiled(m_format) ? node.tile : 0);
        m_roads.emplace_back();
        for (const ChArc& arc: graph.arcs)
            {
            if (arc.start >= graph.nodes.size() || arc.end >= graph.nodes.size() ||
                (arc.shortcut && (arc.first >= graph.arcs.size() || arc.second >= graph.arcs.size())))
                Fail("an arc names a node or arc that is not there");
            // Until the file tells where the road is, any value of the same size holds its place.
            m_roads.back().push_back(arc.shortcut ? 0 : 1);
            }
        }
    // std::set yields the squares sorted and without duplicates, which fixes the order of the
    // files.
    m_tiles.assign(tiles.begin(), tiles.end());
    }

ChArcRecord ChTableWriter::ArcRecord(size_t aSection, size_t aArc, bool aWithIds) const
    {
    const ChHierarchy& hierarchy = m_sections[aSection].hierarchy;
    const ChArc& arc = hierarchy.graph.arcs[aArc];
    ChArcRecord record;
    // Without ids the references stay 0, which has the same fixed width, so the record still
    // measures its final size.
    if (aWithIds)
        {
        const std::vector<uint64_t>& nodes = m_nodeIds[aSection];
        const std::vector<uint64_t>& arcs = m_arcIds[aSection];
        record.start = nodes[arc.start];
        record.end = nodes[arc.end];
        if (arc.shortcut)
            {
            record.first = arcs[arc.first];
            record.second = arcs[arc.second];
            }
        }
    record.length = arc.length;
    record.restrictionList = arc.restrictionList;
    record.featureWord = arc.featureWord;
    // Comes from the previous round: the placeholder 1 or the value TakeRoads read back.
    record.road = m_roads[aSection][aArc];
    record.firstPoint = arc.firstPoint;
    // Table 11 writes this count as a varint, so the number of geometry points affects the record
    // size.
    record.pointCount = uint32_t(arc.geometry.size());
    record.lastByte = arc.lastByte;
    record.cost = arc.cost;
    return record;
    }

void ChTableWriter::PlaceRecords()
    {
    m_nodeIds.assign(m_sections.size(), { });
    m_arcIds.assign(m_sections.size(), { });
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        const ChSection& section = m_sections[s];
        const ChGraph& graph = section.hierarchy.graph;
        m_nodeIds[s].assign(graph.nodes.size(), 0);
        m_arcIds[s].assign(graph.arcs.size(), 0);
        for (uint16_t tile: m_tiles)
            {
            // Positions are counted from the start of the section and begin past its header and
            // restriction lists, so each tile's records start at the same offset.
            uint64_t position = ChSectionHeaderLength(m_format.width, section.version, section.profileXml.size()) +
                                ChRestrictionLists(section.restrictionLists).size();
            // References are fixed-width, so a record with every reference 0 has its final size.
            for (size_t n = 0; n < graph.nodes.size(); n++)
                if (InTile(graph.nodes[n].tile, tile))
                    {
                    m_nodeIds[s][n] = ChRecordId(m_format, tile, position);
                    // Only the number of arcs matters here; x and y are set next because their
                    // zigzag varints vary in size.
                    ChNodeRecord record { 0, 0, std::vector<uint64_t>(section.hierarchy.lists[n].size()) };
                    record.x = graph.nodes[n].x;
                    record.y = graph.nodes[n].y;
                    position += ChNodeBytes(m_format, record).size();
                    }
            // All nodes come before all arcs, in index order, the same order SectionData writes
            // them in.
            for (size_t a = 0; a < graph.arcs.size(); a++)
                if (InTile(ArcTile(section, a), tile))
                    {
                    m_arcIds[s][a] = ChRecordId(m_format, tile, position);
                    position += ChArcBytes(m_format, ArcRecord(s, a, false)).size();
                    }
            }
        }
    }

ChBytes ChTableWriter::SectionData(size_t aSection, uint16_t aTile) const
    {
    const ChSection& section = m_sections[aSection];
    const ChGraph& graph = section.hierarchy.graph;
    // Mirrors PlaceRecords exactly (lists, then nodes, then arcs, each filtered by tile), so every
    // record falls at the id it was given.
    ChBytes data = ChRestrictionLists(section.restrictionLists);
    for (size_t n = 0; n < graph.nodes.size(); n++)
        if (InTile(graph.nodes[n].tile, aTile))
            {
            ChNodeRecord record { graph.nodes[n].x, graph.nodes[n].y, { } };
            // A listed arc may lie in another tile; its id carries that tile's square in table 16.
            for (uint32_t arc: section.hierarchy.lists[n])
                record.arcs.push_back(m_arcIds[aSection][arc]);
            const ChBytes bytes = ChNodeBytes(m_format, record);
            data.insert(data.end(), bytes.begin(), bytes.end());
            }
    for (size_t a = 0; a < graph.arcs.size(); a++)
        if (InTile(ArcTile(section, a), aTile))
            {
            const ChBytes bytes = ChArcBytes(m_format, ArcRecord(aSection, a, true));
            data.insert(data.end(), bytes.begin(), bytes.end());
            }
    return data;
    }

MapFileDataSet ChTableWriter::RouteLayer(size_t aSection, uint16_t aTile) const
    {
    const ChSection& section = m_sections[aSection];
    const std::vector<ChArc>& arcs = section.hierarchy.graph.arcs;
    MapFileDataSet layer;
    for (size_t a = 0; a < arcs.size(); a++)
        {
        // One line per real arc of the tile, in arc order; TakeRoads counts objects in this same
        // order.
        if (arcs[a].shortcut || !InTile(ArcTile(section, a), aTile))
            continue;
        if (arcs[a].geometry.size() < 2)
            Fail("a real arc without two points of geometry");
        MapFileObject& object = layer.objects.emplace_back(MapFileObject::Line(arcs[a].geometry));
        // The line points back to its arc record by the record's position inside the section.
        const uint64_t id = ChIdPosition(m_format, m_arcIds[aSection][a]);
        if (section.arcIdsAsText || id > 0xFFFFFFFF)
            {
            // Feature word 0 sends the reader to the attribute; leaving the word out would give the default, not 0.
            object.featureInfo = 0;
            object.attributes = std::string(1, '\0') + "_p=" + std::to_string(id);
            }
        else
            object.featureInfo = uint32_t(id);
        }
    return layer;
    }

ChMapFile ChTableWriter::WriteTile(uint16_t aTile) const
    {
    MapFileDescription map = m_map;
    MapFileRouteTable& table = map.routeTables.emplace_back(uint16_t(m_format.table));
    if (Tiled(m_format))
        {
        const ChBytes header = ChTable16Header(12, m_dataId, aTile, m_extra1, m_extra2);
        // Leaves out the first-section field, keeping the data id, square and extra bytes.
        table.leading.assign(header.begin() + 4, header.end());
        }
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        MapFileRouteBlock& block = table.blocks.emplace_back();
        block.profile.assign(m_sections[s].profileXml.begin(), m_sections[s].profileXml.end());
        block.version = m_sections[s].version;
        block.data = SectionData(s, aTile);
        block.layer = RouteLayer(s, aTile);
        }
    ChMapFile result { aTile, WriteMapFile(map), { } };
    const MapFileLayout& layout = result.file.layout;
    const auto written = std::find_if(layout.routeTables.begin(), layout.routeTables.end(),
                                      [&](const MapFileRouteTableLayout& t) { return t.number == m_format.table; });
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        const ChSection& section = m_sections[s];
        ChSectionLayout placed;
        placed.position = written->blocks[s];
        // The offset to the next section counts from this section's start; the last section stores
        // 0.
        const uint64_t next = s + 1 < m_sections.size() ? written->blocks[s + 1] - placed.position : 0;
        // Rebuilds the header with the layer offset the map-file writer chose, to compare it with
        // the written bytes.
        placed.bytes = ChSectionHeader(m_format.width, written->layers[s].offset, section.version, section.profileXml, next);
        placed.headerLength = uint32_t(placed.bytes.size());
        const ChBytes& data = table.blocks[s].data;
        placed.bytes.insert(placed.bytes.end(), data.begin(), data.end());
        // The map-file writer frames the section; both readings of its header must agree byte for byte.
        if (!std::equal(placed.bytes.begin(), placed.bytes.end(), result.file.bytes.begin() + int64_t(placed.position)))
            throw std::logic_error("route table writer: the map file frames a section otherwise");
        // Records outside this tile get id 0 in this file's layout.
        for (size_t n = 0; n < m_nodeIds[s].size(); n++)
            placed.nodeIds.push_back(InTile(section.hierarchy.graph.nodes[n].tile, aTile) ? m_nodeIds[s][n] : 0);
        for (size_t a = 0; a < m_arcIds[s].size(); a++)
            placed.arcIds.push_back(InTile(ArcTile(section, a), aTile) ? m_arcIds[s][a] : 0);
        result.sections.push_back(std::move(placed));
        }
    return result;
    }

bool ChTableWriter::TakeRoads(const ChMapFile& aFile)
    {
    const MapFileLayout& layout = aFile.file.layout;
    const auto written = std::find_if(layout.routeTables.begin(), layout.routeTables.end(),
                                      [&](const MapFileRouteTableLayout& t) { return t.number == m_format.table; });
    bool changed = false;
    for (size_t s = 0; s < m_sections.size(); s++)
        {
        const std::vector<ChArc>& arcs = m_sections[s].hierarchy.graph.arcs;
        size_t object = 0;
        for (size_t a = 0; a < arcs.size(); a++)
            {
            // Skips exactly the arcs RouteLayer skipped, so object counts the lines in the same
            // order.
            if (arcs[a].shortcut || !InTile(ArcTile(m_sections[s], a), aFile.square))
                continue;
            // Table 11 takes the id of the road object the arc names; other tables take the
            // route-layer line's position inside its section.
            const uint64_t road = m_format.table == 11 ? layout.Id(arcs[a].road) : written->layers[s].ids[object] - written->blocks[s];
            object++;
            changed |= road != m_roads[s][a];
            m_roads[s][a] = road;
            }
        }
    return changed;
    }

std::vector<ChMapFile> ChTableWriter::Run()
    {
    // Two rounds settle every table: the first learns where the roads went, the second writes them.
    for (unsigned round = 0; round < 4; round++)
        {
        // Ids are placed again each round, since table 11 road varints can change record sizes.
        PlaceRecords();
        std::vector<ChMapFile> files;
        bool changed = false;
        for (uint16_t tile: m_tiles)
            {
            files.push_back(WriteTile(tile));
            changed |= TakeRoads(files.back());
            }
        // Files are returned only from a round whose roads were already current, so every record
        // holds the roads that round wrote.
        if (!changed)
            return files;
        }
    // Four rounds that each change some road end the attempt rather than loop forever.
    throw std::logic_error("route table writer: the layout does not settle");
    }

} // namespace

ChMapFile WriteChMapFile(const MapFileDescription& aMap, unsigned aTable, const std::vector<ChSection>& aSections)
    {
    // Table 16 produces one file per tile, which this single-file entry point cannot return.
    if (aTable == 16)
        Fail("table 16 is written by WriteChTiles");
    // Untiled, so there is one tile and one file; the data id and extra bytes go only into table
    // 16 headers.
    return ChTableWriter(aMap, aTable, aSections, 0, 1, 1).Run().front();
    }

std::vector<ChMapFile> WriteChTiles(const MapFileDescription& aMap, uint32_t aDataId, const std::vector<ChSection>& aSections,
                                    uint8_t aExtra1, uint8_t aExtra2)
    {
    // Returns one file per distinct degree square of the nodes, in ascending order of square.
    return ChTableWriter(aMap, 16, aSections, aDataId, aExtra1, aExtra2).Run();
    }

} // namespace HalvorineTest
