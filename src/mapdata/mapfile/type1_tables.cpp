// The tables a map file's database reads when it is opened: global information, projection,
// layers, low-resolution layers, strings and palettes.
#include "mapdata/mapfile/type1_map_database.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/proj4_text.h"
#include "geometry/projection.h"
#include "mapdata/mapfile/detail/type1_bounds.h"
#include "mapdata/mapfile/projection_names.h"

namespace HalvorineCore {

using Type1Detail::CheckRoom;

namespace {

// Point formats of the global table.
constexpr uint8_t KWholeMetres = 2;
constexpr uint8_t KThirtySecondsOfMetre = 8;
// Projection types that are known but not implemented.
constexpr uint32_t KUnimplementedProjection2 = 2;
constexpr uint32_t KUnimplementedProjection3 = 3;

/** A 16.16 value in degrees, rounded to the given number of steps a degree. */
double RoundedDegrees(int32_t aRaw, double aPrecision)
    {
    return std::floor(aRaw / 65536.0 * aPrecision + 0.5) / aPrecision;
    }

/**
Each data set in file order runs to the next one that has data (offset not 0), the last to the
table's end; offsets that go down, or beyond the table, are corrupt.
*/
void SetLengths(std::vector<TDataSet>& aDataSets, const CMapDataBase::TTableInfo& aTable)
    {
    int64_t next = aTable.end - aTable.position;
    for (size_t i = aDataSets.size(); i-- > 0;)
        {
        TDataSet& dataSet = aDataSets[i];
        if (dataSet.offset == 0)
            continue;
        if (dataSet.offset > next)
            throw Result(KErrorCorrupt);
        dataSet.length = next - dataSet.offset;
        next = dataSet.offset;
        }
    }

bool AtLeast(const DataVersion& aVersion, uint16_t aMajor, uint16_t aMinor)
    {
    return aVersion >= DataVersion(aMajor, aMinor);
    }

} // namespace

/*
Global information: a check byte (not 0); the data-set name and the copyright (map-file strings);
the making software's version (major × 100 + minor) and build (16 bits each); the extent (four
signed 32-bit values in file units); 4 unused bytes; the point format (2 whole metres, 8 32nds of
a metre); an unused byte; two check bytes (not 0); then from version 4.2 the extent in degrees ×
65536 and from 8.3 that again followed by the extent in degrees × 2^21, which is the one used.
*/
void CType1MapDataBase::ReadGlobalInfo()
    {
    const TTableInfo table = Table(MapTableType::KGlobalTable);
    if (table.position == 0)
        throw Result(KErrorCorrupt);
    InputStream& stream = *m_stream;
    stream.Seek(table.position);
    if (stream.ReadUint8() == 0)
        throw Result(KErrorUnimplemented);
    m_dataSetName = stream.ReadString();
    m_copyright = stream.ReadString();
    m_metaData.dataSetName = m_dataSetName.CreateUtf8String();
    m_metaData.copyright = m_copyright.CreateUtf8String();
    const uint16_t version = stream.ReadUint16();
    m_metaData.halvorineVersionMajor = version / 100;
    m_metaData.halvorineVersionMinor = version % 100;
    m_metaData.halvorineBuild = stream.ReadUint16();
    Rect extent;
    extent.min.x = int32_t(stream.ReadUint32());
    extent.min.y = int32_t(stream.ReadUint32());
    extent.max.x = int32_t(stream.ReadUint32());
    extent.max.y = int32_t(stream.ReadUint32());
    stream.Skip(4);
    const uint8_t pointFormat = stream.ReadUint8();
    if (pointFormat != KWholeMetres && pointFormat != KThirtySecondsOfMetre)
        throw Result(KErrorUnknownVersion);
    stream.Skip(1);
    if (stream.ReadUint8() == 0 || stream.ReadUint8() == 0)
        throw Result(KErrorUnimplemented);
    m_metaData.pointFormat = pointFormat;
    m_metaData.extentInMapCoords = extent;
    m_fullMeters = pointFormat == KWholeMetres;
    // Whole metres become 32nds, wrapping round as the objects' coordinates do.
    m_extent = m_fullMeters ? Rect(int32_t(uint32_t(extent.min.x) << 5), int32_t(uint32_t(extent.min.y) << 5),
                                   int32_t(uint32_t(extent.max.x) << 5), int32_t(uint32_t(extent.max.y) << 5))
                            : extent;

    if (!AtLeast(m_fileVersion, 4, 2))
        return;
    int32_t raw[4];
    if (AtLeast(m_fileVersion, 8, 3))
        {
        stream.Skip(16);
        for (int32_t& value: raw)
            value = int32_t(stream.ReadUint32());
        m_extentInDegrees = RectFP(std::ldexp(raw[0], -21), std::ldexp(raw[1], -21), std::ldexp(raw[2], -21), std::ldexp(raw[3], -21));
        }
    else
        {
        for (int32_t& value: raw)
            value = int32_t(stream.ReadUint32());
        // Four decimals for an extent smaller than a degree, three otherwise.
        const int64_t smaller = std::min(int64_t(raw[2]) - raw[0], int64_t(raw[3]) - raw[1]);
        const double precision = smaller < 65536 ? 1e4 : 1e3;
        m_extentInDegrees = RectFP(RoundedDegrees(raw[0], precision), RoundedDegrees(raw[1], precision),
                                   RoundedDegrees(raw[2], precision), RoundedDegrees(raw[3], precision));
        }
    m_metaData.extentInDegrees = m_extentInDegrees;
    }

/*
Projection: a 32-bit type; for types 4 to 10 eight unused 32-bit words; then the type's
parameters: none for 4 (cylindrical equidistant), 8 (British national grid) and 9 (plate carrée);
zone, southern hemisphere (not 0) and ellipsoid bytes for 5 (UTM); a central longitude in degrees
× 10^7 for 6 (Mercator) and 7 (Miller); a NUL-terminated proj4 text for 10. Types 2 and 3 are
unimplemented; any other type leaves the map without a projection.
*/
void CType1MapDataBase::ReadProjection()
    {
    const TTableInfo table = Table(MapTableType::KProjectionTable);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    stream.Seek(table.position);
    const uint32_t type = stream.ReadUint32();
    std::unique_ptr<HalvorineCore::Projection> projection;
    std::string name;
    switch (type)
        {
        case KUnimplementedProjection2:
        case KUnimplementedProjection3:
            throw Result(KErrorUnimplemented);
        case KProjectionTypeCylindricalEquidistant:
            {
            TCylindricalEquidistantParam param;
            param.Read(stream);
            projection = Projection::NewCylindricalEquidistant(param);
            break;
            }
        case KProjectionTypeUtm:
            {
            SkipProjectionParam(stream);
            TUtmEllipsoidalParam param;
            param.zone = stream.ReadUint8();
            param.northernHemisphere = stream.ReadUint8() == 0;
            param.ellipsoid = stream.ReadUint8();
            projection = Projection::NewUtmEllipsoidal(param);
            break;
            }
        case KProjectionTypeMercator:
        case KProjectionTypeMillerCylindrical:
            {
            TMercatorParam param;
            param.Read(stream);
            if (type == KProjectionTypeMercator)
                projection = Projection::NewMercator(param);
            else
                {
                TMillerCylindricalParam miller;
                miller.centralLongitude = param.centralLongitude;
                projection = Projection::NewMillerCylindrical(miller);
                }
            break;
            }
        case KProjectionTypeBritishNationalGrid:
            SkipProjectionParam(stream);
            projection = std::make_unique<HalvorineCore::Projection>(String(KBritishNationalGridProj4Text));
            break;
        case KProjectionTypePlateCarree:
            SkipProjectionParam(stream);
            projection = std::make_unique<HalvorineCore::Projection>(String(KPlateCarreeProj4Text));
            break;
        case KProjectionTypeProj4Text:
            {
            SkipProjectionParam(stream);
            const String text = stream.ReadNullTerminatedString();
            if (!IsProj4Text(text))
                throw Result(KErrorCorrupt);
            projection = std::make_unique<HalvorineCore::Projection>(text);
            const char* known = KnownProj4TextName(text);
            name = known ? std::string(known) : ProjectionNameOfProj4Text(text);
            break;
            }
        default:
            return;
        }
    if (type != KProjectionTypeProj4Text)
        name = ProjectionTypeName(type);
    m_metaData.projectionName = name;
    m_metaData.projectionParameters = projection->DestText().CreateUtf8String();
    m_projection = std::move(projection);
    }

/*
Layer table: a 16-bit layer count, then for each layer its name (a map-file string), the offset
of its full-detail data from the table's start (a file position) and a count of extra entries,
each a name, a type byte that must be 1 and a 32-bit value, all skipped.
*/
void CType1MapDataBase::ReadLayers()
    {
    const TTableInfo table = Table(MapTableType::KLayerTable);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    const unsigned width = stream.FilePositionWidth();
    stream.Seek(table.position);
    CheckRoom(stream, table.end, 1, 2);
    const uint16_t count = stream.ReadUint16();
    CheckRoom(stream, table.end, count, 1 + width + 1);
    std::vector<String> names;
    std::vector<TDataSet> dataSets;
    for (unsigned i = 0; i < count; i++)
        {
        names.push_back(stream.ReadString());
        TDataSet& dataSet = dataSets.emplace_back();
        dataSet.tablePosition = table.position;
        dataSet.tableEnd = table.end;
        dataSet.offset = int64_t(stream.ReadFilePosition());
        const uint8_t extras = stream.ReadUint8();
        for (unsigned k = 0; k < extras; k++)
            {
            stream.SkipUtf8String();
            if (stream.ReadUint8() != 1)
                throw Result(KErrorCorrupt);
            stream.Skip(4);
            }
        }
    SetLengths(dataSets, table);
    for (size_t i = 0; i < dataSets.size(); i++)
        {
        AppendLayer(names[i]);
        auto layer = std::make_shared<CType1Layer>(names[i], true);
        layer->AddDataSet(dataSets[i]);
        m_type1Layers.push_back(std::move(layer));
        m_metaData.layers.push_back(names[i].CreateUtf8String());
        }
    }

/*
Low-resolution layer table: for each layer of the layer table the threshold and content flags of
its full-detail data (32 bits each); a level count; then for each level its threshold and, for
each layer, the content flags and the offset (a file position, 0 for none) of its data at that
level. Each data set's data runs to the next one's, level by level and layer by layer.
*/
void CType1MapDataBase::ReadLowResLayers()
    {
    const TTableInfo table = Table(MapTableType::KLowResolutionLayerTable);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    const unsigned width = stream.FilePositionWidth();
    const size_t layers = m_type1Layers.size();
    stream.Seek(table.position);
    CheckRoom(stream, table.end, layers, 8);
    std::vector<TDataSet> fullDetail(layers);
    for (TDataSet& dataSet: fullDetail)
        {
        dataSet.threshold = int32_t(stream.ReadUint32());
        dataSet.contentFlags = stream.ReadUint32();
        }
    CheckRoom(stream, table.end, 1, 1);
    const uint8_t levels = stream.ReadUint8();
    CheckRoom(stream, table.end, levels, 4 + layers * (4 + width));
    std::vector<TDataSet> lowResolution;
    lowResolution.reserve(levels * layers);
    for (unsigned level = 0; level < levels; level++)
        {
        const int32_t threshold = int32_t(stream.ReadUint32());
        for (size_t i = 0; i < layers; i++)
            {
            TDataSet& dataSet = lowResolution.emplace_back();
            dataSet.threshold = threshold;
            dataSet.contentFlags = stream.ReadUint32();
            dataSet.tablePosition = table.position;
            dataSet.tableEnd = table.end;
            dataSet.offset = int64_t(stream.ReadFilePosition());
            }
        }
    SetLengths(lowResolution, table);

    // The full-detail data sets take their threshold and flags from here; a layer without one
    // has its values read and ignored.
    for (size_t i = 0; i < layers; i++)
        m_type1Layers[i]->SetFullDetail(fullDetail[i].threshold, fullDetail[i].contentFlags);
    for (unsigned level = 0; level < levels; level++)
        for (size_t i = 0; i < layers; i++)
            m_type1Layers[i]->AddDataSet(lowResolution[level * layers + i]);
    }

void CType1MapDataBase::ReadStringTable()
    {
    const TTableInfo table = Table(MapTableType::KStringTable);
    if (table.position != 0)
        m_stringTable = std::make_shared<const CType1StringTable>(table.position, table.end, *m_stream);
    }

/*
Palette table: a signed 32-bit palette count (none when not positive), then each palette: a
32-bit colour count and the colours, 32 bits each (alpha in the top byte, red in the bottom).
*/
void CType1MapDataBase::ReadPaletteTable()
    {
    const TTableInfo table = Table(MapTableType::KPaletteTable);
    if (table.position == 0)
        return;
    InputStream& stream = *m_stream;
    stream.Seek(table.position);
    auto palettes = std::make_shared<TPaletteList>();
    CheckRoom(stream, table.end, 1, 4);
    const int32_t count = int32_t(stream.ReadUint32());
    if (count > 0)
        {
        CheckRoom(stream, table.end, uint32_t(count), 4);
        palettes->reserve(size_t(count));
        for (int32_t p = 0; p < count; p++)
            {
            CheckRoom(stream, table.end, 1, 4);
            const uint32_t colours = stream.ReadUint32();
            CheckRoom(stream, table.end, colours, 4);
            auto palette = std::make_shared<Palette>();
            palette->reserve(colours);
            for (uint32_t c = 0; c < colours; c++)
                palette->push_back(Color(stream.ReadUint32()));
            palettes->push_back(std::move(palette));
            }
        }
    m_palettes = std::move(palettes);
    }

} // namespace HalvorineCore
