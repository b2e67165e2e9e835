// The serialised in-memory form, written from any database and read into the in-memory map:
//   magic           the four bytes "HVmS"
//   version         varint: 4 when written; 2, 3 and 4 are read
//   data version    varints: major, then minor
//   data-set name   varint byte length, UTF-8
//   copyright       varint byte length, UTF-8
//   layers          varint count, then each name as varint byte length and UTF-8
//   version 2 only: one varint, not looked at
//   objects         serialised map objects in degrees without user data, to the end of the data
// Coordinates are stored as degrees times 2^22, so the form does not depend on the projection of
// the database that writes it or of the one that reads it. Versions 2 and 3 hold feature codes of
// the older form, converted on reading.

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/tokenizer.h"
#include "geometry/clip_region.h"
#include "geometry/geometry.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_data.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

constexpr uint8_t KHvmsMagic[4] = { 'H', 'V', 'm', 'S' };
constexpr uint32_t KHvmsVersion = 4;
constexpr uint32_t KOldestHvmsVersion = 2;
// Layer patterns are separated by spaces and commas.
constexpr uint16_t KLayerSeparators[] = { ' ', ',', 0 };
// A layer name takes at least its length byte.
constexpr unsigned KMinLayerNameBytes = 1;
// The most bytes handed to an output stream at once.
constexpr size_t KMaxWrite = 1 << 30;

/** A search region in map coordinates; an empty geometry gives an empty region, which searches everywhere. */
ClipRegion RegionOf(const Geometry& aGeometry, const Projection* aProjection)
    {
    if (aGeometry.coordType == CoordType::KMap)
        return ClipRegion(Outline(aGeometry));
    if (!aProjection)
        throw Result(KErrorNoProjection);
    Result error;
    const Outline outline = aGeometry.ConvertToMapUnits(error, aProjection);
    if (error)
        throw error;
    return ClipRegion(outline);
    }

} // namespace

void CMapDataBase::WriteHvms(OutputStream& aStream, const FindParam& aParam)
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();

    UpdateLayers();
    std::vector<RefCountedString> layers;
    if (aParam.layers.Length() == 0)
        layers = m_layers;
    else
        {
        const std::vector<String> patterns = TStringTokenizer(aParam.layers, KLayerSeparators).Tokenize();
        for (const RefCountedString& layer: m_layers)
            if (std::any_of(patterns.begin(), patterns.end(), [&layer](const String& aPattern) { return layer->LayerMatch(aPattern); }))
                layers.push_back(layer);
        }

    FindParam param(aParam);
    param.timeOut = 0;
    std::vector<CMapDataBase*> dataBases { this };
    const std::vector<std::unique_ptr<MapObject>> objects =
        HalvorineCore::Find(dataBases, param, RegionOf(aParam.clip, projection.get()), RegionOf(aParam.location, projection.get()));

    // The whole form is made in memory first, so that what it cannot hold (an array, an object
    // with no projection to give its degrees, degrees beyond the range) is refused with nothing
    // written.
    MemoryOutputStream body;
    body.Write(KHvmsMagic, sizeof KHvmsMagic);
    body.WriteUint(uint64_t(KHvmsVersion));
    m_dataVersion.Write(body);
    body.WriteUtf8StringWithLength(m_dataSetName);
    body.WriteUtf8StringWithLength(m_copyright);
    body.WriteUint(uint64_t(layers.size()));
    for (const RefCountedString& layer: layers)
        body.WriteUtf8StringWithLength(*layer);
    for (const std::unique_ptr<MapObject>& object: objects)
        object->WriteHelper(body, projection.get(), true, false);

    const std::vector<uint8_t>& bytes = body.Data();
    for (size_t done = 0; done < bytes.size();)
        {
        const unsigned length = unsigned(std::min<size_t>(bytes.size() - done, KMaxWrite));
        aStream.Write(bytes.data() + done, length);
        done += length;
        }
    }

void CMemoryMapDataBase::ReadHvms(InputStream& aStream)
    {
    std::lock_guard lock(m_data->mutex);
    ReadHvmsLocked(aStream);
    }

void CMemoryMapDataBase::ReadHvmsLocked(InputStream& aStream)
    {
    // Too short is as corrupt as wrong, on a stream that fails at its end as on one that does not.
    for (uint8_t expected: KHvmsMagic)
        if (aStream.AtEnd() || aStream.ReadUint8() != expected)
            throw Result(KErrorCorrupt);
    const uint32_t version = aStream.ReadUintMax32();
    if (version < KOldestHvmsVersion || version > KHvmsVersion)
        throw Result(KErrorUnimplemented);

    // Into an empty map the names and ids are taken over; into one holding objects they are not.
    const bool wasEmpty = m_data->objects.empty();
    const HalvorineCore::DataVersion dataVersion(aStream);
    String dataSetName = aStream.ReadUtf8StringWithLength();
    if (wasEmpty)
        {
        m_dataVersion = dataVersion;
        m_dataSetName = std::move(dataSetName);
        }
    String copyright = aStream.ReadUtf8StringWithLength();
    if (wasEmpty)
        m_copyright = std::move(copyright);

    const uint32_t layerCount = aStream.ReadUintMax32();
    aStream.CheckItemCount(layerCount, KMinLayerNameBytes);
    for (uint32_t i = 0; i < layerCount; i++)
        m_data->LayerRef(aStream.ReadUtf8StringWithLength());
    // The object reader looks layers up through UpdateLayers, which must find the list current
    // and so never takes the mutex held here.
    RefreshLayers();

    if (!m_projection)
        throw Result(KErrorNoProjection);
    if (version == 2)
        aStream.ReadUint();

    while (!aStream.AtEnd())
        {
        std::unique_ptr<MapObject> object = CBasicMapObject::NewHelper(aStream, *this, true, false);
        if (version != KHvmsVersion)
            object->SetFeatureInfo(FeatureInfo(*object->LayerName(), object->StringAttributes(), object->FeatureInfo().Word()));
        // 0 names no object.
        if (!wasEmpty || object->Id() == 0)
            object->SetId(m_data->UnusedId());
        // A layer missing from the list joins it, so that the object can be found by its layer.
        object->SetLayerName(m_data->LayerRef(*object->LayerName()));
        RefreshLayers();
        m_data->InsertObjectIfNotDuplicate(std::move(object));
        }
    }

} // namespace HalvorineCore
