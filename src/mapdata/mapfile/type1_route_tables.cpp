// The parts of a map file's route tables that belong to the map: the route profiles its routing
// data was made for and the route layers, whose objects are the routing network's geometry. The
// routers read the rest of the tables themselves (RouteInfoStream).
#include "mapdata/mapfile/type1_map_database.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/detail/type1_bounds.h"
#include "mapdata/reserved_names.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

namespace {

// A contraction-hierarchy block header of this length or more holds a version and a profile.
constexpr int32_t KProfileHeaderLength = 10;
// Block versions from this one on end their header with the next block's offset.
constexpr uint64_t KChainedBlockVersion = 2;
constexpr uint64_t KMaxBlockVersion = 3;
// Turn-expanded contraction-hierarchy tables of a later version are left to newer readers.
constexpr uint64_t KMaxTechTableVersion = 4;
// Table versions from this one on have an 8-byte header with an offset and the block count.
constexpr uint64_t KTechHeaderVersion = 3;
// The compact table's first word is at least this, its second 0.
constexpr uint32_t KMinCompactHeader = 8;

/** The first of the tables that is present, or the missing table (position 0). */
CMapDataBase::TTableInfo FirstPresent(const CType1MapDataBase& aDataBase, std::initializer_list<MapTableType> aTables, MapTableType& aFound)
    {
    for (MapTableType table: aTables)
        {
        const CMapDataBase::TTableInfo info = aDataBase.TableInfo(int(table));
        if (info.position != 0)
            {
            aFound = table;
            return info;
            }
        }
    return CMapDataBase::TTableInfo();
    }

} // namespace

void CType1MapDataBase::ReadRouteProfile(MapTableType aTable, int64_t aSection)
    {
    const std::string bytes = m_stream->ReadUtf8StringToStdString();
    MemoryInputStream profile(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
    m_routeProfiles.emplace_back(profile);
    m_routeProfileSections.push_back({ int(aTable), aSection });
    }

/*
A contraction-hierarchy table (11, 14 or 16; table 16 starts with the 32-bit offset of its first
block) is a chain of blocks. A block at B: its header length H (signed 32-bit), the offset of its
route layer's data from B (a file position); from H = 10 on a block version (a varint, 0 to 3)
and a route profile (a map-file string); from version 2 on, the next block's offset from B (a
file position, 0 for none) at B + H - W. The chain moves forward through the table, so it ends.
*/
void CType1MapDataBase::ReadRouteTableCH()
    {
    MapTableType number = MapTableType::KNoTable;
    const TTableInfo table = FirstPresent(*this, { MapTableType::KRouteTableCH, MapTableType::KRouteTableCHStandAlone,
                                                   MapTableType::KRouteTableCHTiled }, number);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    const unsigned width = stream.FilePositionWidth();
    const int64_t length = stream.StreamLength();
    int64_t block = table.position;
    if (number == MapTableType::KRouteTableCHTiled)
        {
        stream.Seek(table.position);
        const uint32_t offset = stream.ReadUint32();
        if (offset < 4)
            throw Result(KErrorCorrupt);
        block = table.position + offset;
        }
    std::vector<TRouteBlock> blocks;
    while (block != length)
        {
        if (block >= table.end)
            throw Result(KErrorCorrupt);
        stream.Seek(block);
        const int32_t headerLength = int32_t(stream.ReadUint32());
        blocks.push_back({ block, int64_t(stream.ReadFilePosition()) });
        if (headerLength < KProfileHeaderLength)
            break;
        const uint64_t version = stream.ReadUint();
        if (version > KMaxBlockVersion)
            throw Result(KErrorUnknownDataFormat);
        ReadRouteProfile(number, block);
        if (version < KChainedBlockVersion)
            break;
        // The next block's offset ends the header, after everything read so far.
        const int64_t nextField = block + headerLength - int64_t(width);
        if (nextField < stream.Position() || nextField + int64_t(width) > table.end)
            throw Result(KErrorCorrupt);
        stream.Seek(nextField);
        const uint64_t next = stream.ReadFilePosition();
        if (next == 0)
            break;
        block = Type1Detail::PositionInside(block, next, length + 1);
        }
    AddRouteLayers(blocks, table);
    }

/*
A turn-expanded contraction-hierarchy table (15, else 17): its version f (a varint; a table of a
version above 4 is passed over); before version 3 the block count (a varint); from version 3 on
an offset X, the block count (16 bits) and 16 unused bits, reading going on at X from just after
the version; table 17 then has an offset Y, reading going on at Y from that field. A block holds
the offset of its route layer's data and the next block's offset (both from the block, file
positions) and a route profile. A next offset of 0 ends the chain, even before the count is reached.
*/
void CType1MapDataBase::ReadRouteTableTECH()
    {
    MapTableType number = MapTableType::KNoTable;
    const TTableInfo table = FirstPresent(*this, { MapTableType::KRouteTableTECH, MapTableType::KRouteTableTECHTiled }, number);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    const int64_t length = stream.StreamLength();
    stream.Seek(table.position);
    const uint64_t version = stream.ReadUint();
    if (version > KMaxTechTableVersion)
        return;
    uint64_t count;
    if (version < KTechHeaderVersion)
        count = stream.ReadUint();
    else
        {
        const int64_t afterVersion = stream.Position();
        const uint32_t offset = stream.ReadUint32();
        count = stream.ReadUint16();
        stream.ReadUint16();
        if (offset < 8)
            throw Result(KErrorCorrupt);
        stream.Seek(afterVersion + offset);
        }
    if (number == MapTableType::KRouteTableTECHTiled)
        {
        const int64_t field = stream.Position();
        const uint32_t offset = stream.ReadUint32();
        if (offset < 4)
            throw Result(KErrorCorrupt);
        stream.Seek(field + offset);
        }
    std::vector<TRouteBlock> blocks;
    int64_t block = stream.Position();
    for (uint64_t i = 0; i < count && block != length; i++)
        {
        if (block >= table.end)
            throw Result(KErrorCorrupt);
        stream.Seek(block);
        const int64_t layerOffset = int64_t(stream.ReadFilePosition());
        const uint64_t next = stream.ReadFilePosition();
        ReadRouteProfile(number, block);
        blocks.push_back({ block, layerOffset });
        if (next == 0)
            break;
        block = Type1Detail::PositionInside(block, next, length + 1);
        }
    AddRouteLayers(blocks, table);
    }

/*
The compact turn-expanded table: a 32-bit value of at least 8 and one of 0 (else the table is
passed over), then the offset E of its one route layer's data from the table's start.
*/
void CType1MapDataBase::ReadRouteTableTurnExpandedCompact()
    {
    const TTableInfo table = Table(MapTableType::KRouteTableTurnExpandedCompact);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    stream.Seek(table.position);
    if (stream.ReadUint32() < KMinCompactHeader || stream.ReadUint32() != 0)
        return;
    const int64_t offset = stream.ReadUint32();
    if (table.position + offset == stream.StreamLength())
        return;
    if (table.position + offset > table.end)
        throw Result(KErrorCorrupt);
    TDataSet dataSet;
    dataSet.tablePosition = table.position;
    dataSet.tableEnd = table.end;
    dataSet.offset = offset;
    dataSet.length = table.end - table.position - offset;
    auto layer = std::make_shared<CType1Layer>(String(KRouteLayer), false);
    layer->AddDataSet(dataSet);
    AddLayer(std::move(layer));
    }

/*
Each block's route layer has its data from the layer offset on, to the next block, or for the
last block to the table's end. (Counting the length from the block rather than from the data
would run each layer's data into the next block, and an object there would be loaded by id as
one of the layer before.)
*/
void CType1MapDataBase::AddRouteLayers(const std::vector<TRouteBlock>& aBlocks, const TTableInfo& aTable)
    {
    for (size_t i = 0; i < aBlocks.size(); i++)
        {
        const TRouteBlock& block = aBlocks[i];
        const int64_t end = i + 1 < aBlocks.size() ? aBlocks[i + 1].position : aTable.end;
        if (block.layerOffset > end - block.position)
            throw Result(KErrorCorrupt);
        TDataSet dataSet;
        dataSet.tablePosition = block.position;
        dataSet.tableEnd = aTable.end;
        dataSet.offset = block.layerOffset;
        dataSet.length = end - block.position - block.layerOffset;
        const std::string name = RouteLayerName(unsigned(i));
        auto layer = std::make_shared<CType1Layer>(String(name), false);
        layer->AddDataSet(dataSet);
        AddLayer(std::move(layer));
        }
    }

} // namespace HalvorineCore
