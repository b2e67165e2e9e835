// Opens arbitrary bytes as a map file and reads all of it: every layer at two levels of detail,
// on the heap or in an arena, a clip search with clipping, every object again by id, strings,
// route tables and a copy. Input: one byte of options (bit 0 an arena, bits 1-2 the purpose,
// bit 3 clip the objects, bit 4 read through small chunks), then the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;

namespace {

/** Small chunks with a known length, so that values straddle chunk boundaries. */
class ChunkedStream: public HalvorineTest::UnknownLengthStream
    {
    public:
    ChunkedStream(const uint8_t* aData, size_t aSize): UnknownLengthStream(aData, aSize, 5), m_data(aData), m_size(aSize) { }
    int64_t StreamLength() override { return int64_t(m_size); }
    std::unique_ptr<InputStream> Copy() override
        {
        auto copy = std::make_unique<ChunkedStream>(m_data, m_size);
        copy->SetFilePositionWidth(FilePositionWidth());
        return copy;
        }

    private:
    const uint8_t* m_data;
    size_t m_size;
    };

/** Touches everything an object offers, so that the sanitizers see every byte of it. */
uint64_t Touch(const MapObject& aObject)
    {
    uint64_t sum = aObject.Id() + aObject.FeatureInfo().Word() + aObject.StringAttributes().Length() + aObject.Label().Length();
    for (unsigned c = 0; c < aObject.Contours(); c++)
        {
        const ContourView contour = aObject.ContourByIndex(c);
        for (unsigned i = 0; i < contour.Points(); i++)
            sum += uint32_t(contour.Point(i).x) ^ uint32_t(contour.Point(i).y);
        }
    if (const Bitmap* bitmap = aObject.Bitmap())
        for (uint64_t i = 0; i < bitmap->ByteCount(); i++)
            sum += bitmap->Data()[i];
    return sum;
    }

void ReadEverything(CMapDataBase& aDataBase, uint8_t aOptions, std::vector<uint64_t>& aIds)
    {
    auto arena = (aOptions & 1) ? std::make_shared<MapObjectArena>() : nullptr;
    const MapObjectPurpose purpose = (aOptions >> 1) & 3;
    volatile uint64_t sink = 0;
    for (unsigned layer = 0; layer < aDataBase.Layers(); layer++)
        for (int32_t scale: { 0, 600000 })
            {
            LayerDataParam param;
            param.layer = *aDataBase.Layer(layer);
            param.scale = scale;
            param.purpose = purpose;
            aDataBase.LoadObjects([&](std::unique_ptr<MapObject> aObject)
                {
                sink = sink + Touch(*aObject);
                if (aIds.size() < 64)
                    aIds.push_back(aObject->Id());
                return true;
                }, MultiLayerDataParam { param }, nullptr, arena);
            }
    // A clip around the middle of the map, objects clipped to it.
    const Rect extent = aDataBase.Extent();
    const int32_t cx = int32_t((int64_t(extent.min.x) + extent.max.x) / 2);
    const int32_t cy = int32_t((int64_t(extent.min.y) + extent.max.y) / 2);
    const Rect clip(cx - 5000, cy - 5000, cx + 5000, cy + 5000);
    for (unsigned layer = 0; layer < aDataBase.Layers(); layer++)
        {
        LayerDataParam param;
        param.layer = *aDataBase.Layer(layer);
        param.clip = ClipRegion(clip);
        param.clipOperation = (aOptions & 8) ? 1 : 0;
        std::unique_ptr<CMapDataContext> context = aDataBase.NewContext();
        if (context->Search(param))
            while (std::unique_ptr<MapObject> object = context->Next())
                sink = sink + Touch(*object);
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1 || size > (1 << 20))
        return 0;
    const uint8_t options = data[0];
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    std::unique_ptr<InputStream> stream;
    if (options & 16)
        stream = std::make_unique<ChunkedStream>(file, fileSize);
    else
        stream = std::make_unique<MemoryInputStream>(file, int64_t(fileSize));
    std::unique_ptr<CType1MapDataBase> db;
    try
        {
        db = std::make_unique<CType1MapDataBase>(std::move(stream));
        }
    catch (const Result&)
        {
        return 0;
        }
    std::vector<uint64_t> ids;
    try
        {
        ReadEverything(*db, options, ids);
        }
    catch (const Result&)
        {
        }
    // Every object found again by id, and positions near them.
    for (uint64_t id: ids)
        for (uint64_t probe: { id, id + 1, id + 5 })
            try
                {
                if (std::unique_ptr<MapObject> object = db->LoadObjectById(probe))
                    Touch(*object);
                }
            catch (const Result&)
                {
                }
    if (const auto& strings = db->StringTable())
        for (uint32_t index: { 0u, 1u, strings->Count() / 2, 65535u, 65536u, strings->Count() - 1 })
            try
                {
                CType1StringTable::TLastString last;
                Text text;
                strings->Find(*db->Stream(), index, last, text);
                }
            catch (const Result&)
                {
                }
    for (int table = 10; table <= 18; table++)
        try
            {
            if (InputStream* route = db->RouteInfoStream(table))
                route->ReadUint32();
            }
        catch (const Result&)
            {
            }
    try
        {
        std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(true);
        db.reset();
        ReadEverything(*copy, uint8_t(options ^ 1), ids);
        }
    catch (const Result&)
        {
        }
    return 0;
    }
