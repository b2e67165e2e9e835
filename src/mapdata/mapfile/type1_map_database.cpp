/*
 * Opens the engine's binary map file as a map database. The constructor checks the magic and a
 * major version of 4 to 8, reads the position width and header flags, then reads the directory and
 * the other tables in a fixed order. The directory map gives each table a position and an end
 * taken from the next table in file order, and TableInfo treats position 0 as absent. Objects are
 * loaded later through the one Type1Reader, which both constructors create last. ThreadSafeCopy
 * builds a copy with its own stream for another thread.
 */
#include "mapdata/mapfile/type1_map_database.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/detail/type1_bounds.h"
#include "mapdata/mapfile/type1_context.h"
#include "mapdata/mapfile/type1_reader.h"
#include "mapdata/mapfile/type1_text_index.h"

namespace HalvorineCore {

namespace {

constexpr char KMagic[4] = { 'H', 'V', 'm', '1' };
// Both bounds are inclusive: majors 4 through 8 open, and 3 or 9 fail with KErrorUnknownVersion.
constexpr uint16_t KMinMajorVersion = 4;
constexpr uint16_t KMaxMajorVersion = 8;
// Header flags, from major version 7.
constexpr uint32_t KDrivingSideKnownFlag = 1;
constexpr uint32_t KRouteDataHasGradientsFlag = 2;
constexpr uint32_t KDriveOnLeftFlag = 4;

/** The street index has no name among the table numbers. */
constexpr int KStreetIndexTable = 19;

/** The route table that gives the database its route-table type: the first of these present. */
constexpr MapTableType KRouteTableTypeOrder[] =
    {
    MapTableType::KRouteTableAStar, MapTableType::KRouteTableCH, MapTableType::KRouteTableTurnExpanded,
    MapTableType::KRouteTableCHStandAlone, MapTableType::KRouteTableTECH, MapTableType::KRouteTableCHTiled,
    MapTableType::KRouteTableTECHTiled, MapTableType::KRouteTableTurnExpandedCompact
    };

} // namespace

CType1MapDataAccessor::~CType1MapDataAccessor() = default;

// The database constructor throws KErrorUnknownDataFormat on a foreign magic, so no database comes
// back for another format.
std::unique_ptr<CMapDataBase> CType1MapDataAccessor::NewDataBase(std::unique_ptr<InputStream> aStream)
    {
    return std::make_unique<CType1MapDataBase>(std::move(aStream));
    }

CType1MapDataBase::CType1MapDataBase(std::unique_ptr<InputStream> aStream):
    CMapDataBase(std::move(aStream))
    {
    InputStream& stream = *m_stream;
    stream.Seek(0);
    // A negative value means the length is unknown, so the magic read is still tried. A known
    // remainder under 4 skips the read, leaving read at 0 so the check below fails as an unknown
    // format.
    const int64_t remaining = stream.KnownRemaining();
    uint8_t magic[4] = { };
    unsigned read = 0;
    if (remaining < 0 || remaining >= 4)
        stream.ReadBytes(magic, 4, read);
    if (read < 4 || std::memcmp(magic, KMagic, 4) != 0)
        throw Result(KErrorUnknownDataFormat);
    const uint16_t major = stream.ReadUint16();
    const uint16_t minor = stream.ReadUint16();
    if (major < KMinMajorVersion || major > KMaxMajorVersion)
        throw Result(KErrorUnknownVersion);
    m_metaData.fileVersionMajor = major;
    m_metaData.fileVersionMinor = minor;
    m_fileVersion = HalvorineCore::DataVersion(major, minor);
    m_fileKind = KMapFileKind;
    unsigned width = 4;
    // Before major 5, positions are 4 bytes. From 5 the header gives the width, and any width but
    // 4 or 5 is corrupt.
    if (major >= 5)
        {
        width = stream.ReadUint8();
        if (width != 4 && width != 5)
            throw Result(KErrorCorrupt);
        }
    // Files before major 7 have no flags word, so all three flags read as clear.
    const uint32_t flags = major >= 7 ? stream.ReadUint32() : 0;
    // Must come before ReadDirectory, which reads every table position with this width.
    stream.SetFilePositionWidth(width);

    // Later tables need earlier ones: the low-resolution layers the layer list, the route
    // layers the map's own layers before them. A copy made with its indexes reads them again.
    ReadDirectory();
    ReadGlobalInfo();
    ReadLayers();
    ReadLowResLayers();
    ReadTextIndexes();
    ReadProjection();
    ReadStringTable();
    ReadPaletteTable();
    ReadRouteTableCH();
    ReadRouteTableTECH();
    ReadRouteTableTurnExpandedCompact();

    m_drivingSideKnown = flags & KDrivingSideKnownFlag;
    m_routeDataHasGradients = flags & KRouteDataHasGradientsFlag;
    m_metaData.driveOnLeft = flags & KDriveOnLeftFlag;
    m_metaData.drivingSideKnown = m_drivingSideKnown;
    m_metaData.routeDataHasGradients = m_routeDataHasGradients;
    // Created after all tables are read, since the reader works through the database's members.
    m_reader = std::make_unique<Type1Reader>(*this);
    }

// Copies the directory and shares the string table, palettes and layers with aOther by pointer.
// The stream is aOther's copy, so reads here do not move aOther's position. The text indexes are
// read again only when aWithIndexes is set; otherwise TextIndex and StreetIndex stay null.
CType1MapDataBase::CType1MapDataBase(const CType1MapDataBase& aOther, bool aWithIndexes):
    CMapDataBase(aOther.m_stream->Copy()),
    m_directory(aOther.m_directory),
    m_stringTable(aOther.m_stringTable),
    m_palettes(aOther.m_palettes),
    m_type1Layers(aOther.m_type1Layers),
    m_metaData(aOther.m_metaData),
    m_fullMeters(aOther.m_fullMeters),
    m_drivingSideKnown(aOther.m_drivingSideKnown),
    m_routeDataHasGradients(aOther.m_routeDataHasGradients)
    {
    CopyHelper(aOther);
    if (aWithIndexes)
        ReadTextIndexes();
    m_reader = std::make_unique<Type1Reader>(*this);
    }

CType1MapDataBase::~CType1MapDataBase() = default;

/*
The directory: a 16-bit table count, then each table's 16-bit number and position. A number that
comes twice keeps its later position. Tables are not stored with their ends: each ends where the
next table in file order begins, the last at the end of the file.
*/
void CType1MapDataBase::ReadDirectory()
    {
    InputStream& stream = *m_stream;
    const int64_t length = stream.StreamLength();
    const unsigned width = stream.FilePositionWidth();
    const uint16_t count = stream.ReadUint16();
    // Checks the room for count entries of 2 + width bytes each before the loop reads any of them.
    Type1Detail::CheckRoom(stream, length, count, 2 + width);
    for (unsigned i = 0; i < count; i++)
        {
        const uint16_t number = stream.ReadUint16();
        const uint64_t position = stream.ReadFilePosition();
        // A table beyond the end of the file would be read from bytes that are not there.
        if (position > uint64_t(length))
            throw Result(KErrorCorrupt);
        // A repeated number overwrites the earlier entry. The end stays 0 until the pass below
        // fills it.
        m_directory[number] = TTableInfo { int64_t(position), 0 };
        }
    // The first type in KRouteTableTypeOrder that the directory holds wins. With none present,
    // routeTableType is left as it was.
    for (MapTableType table: KRouteTableTypeOrder)
        if (m_directory.count(int(table)))
            {
            m_metaData.routeTableType = uint16_t(table);
            break;
            }
    // Tables that share a position share their end too.
    std::vector<int64_t> positions;
    for (const auto& entry: m_directory)
        positions.push_back(entry.second.position);
    std::sort(positions.begin(), positions.end());
    for (auto& entry: m_directory)
        {
        // Example: positions {100, 100, 300} in a 500-byte file. Both tables at 100 get end 300,
        // and the table at 300 finds no later position and gets end 500.
        const auto next = std::upper_bound(positions.begin(), positions.end(), entry.second.position);
        entry.second.end = next == positions.end() ? length : *next;
        }
    }

/*
The text index (table 8) takes its search texts in lower case; so does the street index (table
19) of files before version 8.2, whose keys are ids and from then on taken as they are.
*/
void CType1MapDataBase::ReadTextIndexes()
    {
    const TTableInfo text = Table(MapTableType::KTextIndexTable);
    // A zero position marks the table as absent.
    if (text.position)
        {
        m_stream->Seek(text.position);
        m_textIndex = std::make_unique<CType1TextIndex>(*m_stream, 0, TextIndexSearchTermFormat::KLowerCase, text.end);
        }
    const TTableInfo street = TableInfo(KStreetIndexTable);
    if (street.position)
        {
        // Example: 7.9 and 8.1 give true, so street keys are lowercased. 8.2 gives false, so keys
        // are taken as stored.
        const bool before82 = m_metaData.fileVersionMajor < 8 || (m_metaData.fileVersionMajor == 8 && m_metaData.fileVersionMinor < 2);
        m_stream->Seek(street.position);
        m_streetIndex = std::make_unique<CType1TextIndex>(*m_stream, 0, before82 ? TextIndexSearchTermFormat::KLowerCase
                                                                                  : TextIndexSearchTermFormat::KAsGiven, street.end);
        }
    }

std::unique_ptr<CMapDataContext> CType1MapDataBase::NewContext()
    {
    return std::make_unique<CType1MapDataContext>(*this);
    }

std::unique_ptr<CMapDataBase> CType1MapDataBase::ThreadSafeCopy(bool aWithIndexes)
    {
    return std::make_unique<CType1MapDataBase>(*this, aWithIndexes);
    }

std::unique_ptr<MapMetaData> CType1MapDataBase::MetaData() const
    {
    return std::make_unique<MapMetaData>(m_metaData);
    }

CMapDataBase::TTableInfo CType1MapDataBase::TableInfo(int aTableId) const
    {
    const auto found = m_directory.find(aTableId);
    // An entry at position 0 counts as missing, and both position and end come back 0.
    if (found == m_directory.end() || found->second.position == 0)
        return TTableInfo();
    return found->second;
    }

InputStream* CType1MapDataBase::RouteInfoStream(int aTableId)
    {
    if (!IsRouteTable(aTableId))
        return nullptr;
    const TTableInfo table = TableInfo(aTableId);
    if (table.position == 0)
        return nullptr;
    // The returned stream is the database's own stream. Reading from it moves the same position
    // the reader uses, so the caller must finish with it before the next object read.
    m_stream->Seek(table.position);
    return m_stream.get();
    }

bool CType1MapDataBase::SplitsByShape() const
    {
    // Example: 4.x and 5.0 give false (alternating axes), while 5.1 and any 6.x or later give
    // true.
    return m_metaData.fileVersionMajor > 5 || (m_metaData.fileVersionMajor == 5 && m_metaData.fileVersionMinor != 0);
    }

const TDataSet* CType1MapDataBase::GetLayerData(unsigned aLayerIndex, int32_t aLevel) const
    {
    // An index past the layer list gives null rather than throwing.
    return aLayerIndex < m_type1Layers.size() ? m_type1Layers[aLayerIndex]->DataSetForLevel(aLevel) : nullptr;
    }

uint32_t CType1MapDataBase::LayerContentTypeFlags(unsigned aLayerIndex) const
    {
    // The flags come from the layer's first data set only; a layer with no data sets gives 0.
    if (aLayerIndex >= m_type1Layers.size() || m_type1Layers[aLayerIndex]->DataSets().empty())
        return 0;
    return m_type1Layers[aLayerIndex]->DataSets().front().contentFlags;
    }

bool CType1MapDataBase::LayerMayContainRoutableObjects(unsigned aLayerIndex) const
    {
    if (aLayerIndex >= m_type1Layers.size())
        return false;
    const CType1Layer& layer = *m_type1Layers[aLayerIndex];
    // Layers whose IsMapLayer is false, or that have no data sets, always give false.
    return layer.IsMapLayer() && !layer.DataSets().empty() && (layer.DataSets().front().contentFlags & KRoutableObjectsFlag);
    }

void CType1MapDataBase::AddLayer(std::shared_ptr<CType1Layer> aLayer)
    {
    // The name is appended to the base layer list before the layer is stored, so both lists keep
    // the same indexes.
    AppendLayer(*aLayer->Name());
    m_type1Layers.push_back(std::move(aLayer));
    }

Type1Reader& CType1MapDataBase::OpenReader(const LayerDataParam& aParam, std::shared_ptr<CType1Layer> aLayer, ClipRegion aClip,
                                           TMapDataClipOperation aClipOperation)
    {
    return m_reader->Open(aParam.condition, aParam.purpose, std::move(aLayer), StackAllocator(), std::move(aClip), aClipOperation);
    }

Type1Reader& CType1MapDataBase::OpenReader(unsigned aLayerIndex, const ClipRegion* aClip)
    {
    if (aLayerIndex >= m_type1Layers.size())
        throw Result(KErrorInvalidParameter);
    // An index past the layer list throws KErrorInvalidParameter. A null aClip becomes a region
    // over an empty Rect, and the clip operation is 0.
    return m_reader->Open(nullptr, KDrawingPurpose, m_type1Layers[aLayerIndex], StackAllocator(), aClip ? *aClip : ClipRegion(Rect()), 0);
    }

std::unique_ptr<MapObject> CType1MapDataBase::LoadObjectById(uint64_t aId)
    {
    // An id is the file position of a record. Each layer's level-0 data set covers [tablePosition
    // + offset, that + length). Example: tablePosition 1000, offset 24, length 500 covers ids 1024
    // to 1523.
    for (unsigned i = 0; i < m_type1Layers.size(); i++)
        {
        const TDataSet* dataSet = GetLayerData(i, 0);
        if (!dataSet || dataSet->length <= 0)
            continue;
        const uint64_t start = uint64_t(dataSet->tablePosition + dataSet->offset);
        // Written as a difference after the lower check so that start + length cannot overflow.
        if (aId < start || aId - start >= uint64_t(dataSet->length))
            continue;
        Type1Reader& reader = OpenReader(i, nullptr);
        TType1ReaderCloser closer(reader);
        // The seek comes after Open, so the stream stands at the record whatever opening the
        // reader did with it.
        m_stream->Seek(int64_t(aId));
        std::unique_ptr<MapObject> object = reader.ReadMapObject();
        // Only the first layer whose range holds the id is tried. If that read gives no object,
        // the search stops with KErrorNotFound rather than trying other layers.
        if (!object)
            throw Result(KErrorNotFound);
        return object;
        }
    throw Result(KErrorNotFound);
    }

} // namespace HalvorineCore
