// Reads fuzzed bytes as the serialised in-memory form into in-memory maps, once from memory and once
// from a stream that cannot tell its length and hands out small chunks: the two must agree, and
// the only failures allowed are those of damaged data. Every object read must be reachable through
// its layer (but for the empty one, which is never searched), its box and its id, and must leave
// the map again when deleted. What was read must survive being written and read again; a second
// reading into the now full map must leave it consistent.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/find.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Objects whose reachability by their own box is checked, each a search of the index.
constexpr size_t KBoxChecks = 64;

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

std::shared_ptr<Projection> WebMercator()
    {
    static const std::shared_ptr<Projection> projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    return projection;
    }

class FuzzMap: public CMemoryMapDataBase
    {
    public:
    FuzzMap() { m_projection = WebMercator(); }

    /**
    Every object, through the layers and the index, by id. A layer name that is also a pattern
    (with * or ?, or ending in /) loads the layers it matches once more.
    */
    std::map<uint64_t, std::unique_ptr<MapObject>> All()
        {
        std::map<uint64_t, std::unique_ptr<MapObject>> objects;
        Find(ClipRegion(Rect()), [&objects](std::unique_ptr<MapObject> aObject)
            {
            const uint64_t id = aObject->Id();
            if (!objects.count(id))
                objects[id] = std::move(aObject);
            return true;
            }, nullptr);
        return objects;
        }
    };

/** End of data, unimplemented object type, corrupt, out of range, overlong string. */
bool IsDataFailure(uint32_t code)
    {
    return code == KErrorEndOfData || code == KErrorUnimplemented || code == KErrorCorrupt || code == KErrorProjectionOverflow || code == KErrorOverflow;
    }

/**
A count beyond the data fails with KErrorCorrupt where the length is known; elsewhere at the end of data, or
with 17 for a string length beyond 32 bits.
*/
void CheckAgreement(uint32_t memoryCode, uint32_t chunkCode)
    {
    Check(memoryCode == KErrorNone || IsDataFailure(memoryCode));
    Check(chunkCode == KErrorNone || IsDataFailure(chunkCode));
    Check(memoryCode == chunkCode || (memoryCode == KErrorCorrupt && (chunkCode == KErrorEndOfData || chunkCode == KErrorOverflow)));
    }

bool SameText(const MapObject& a, const MapObject& b)
    {
    return *a.LayerName() == *b.LayerName() && a.Type() == b.Type() && a.FeatureInfo() == b.FeatureInfo() &&
           a.StringAttributes() == b.StringAttributes();
    }

bool SameObject(const MapObject& a, const MapObject& b)
    {
    return a.Id() == b.Id() && SameText(a, b) && static_cast<const MPath&>(a) == static_cast<const MPath&>(b);
    }

/**
Every object is found by its layer, by its id and by its box, and goes when deleted. Loading by
layer never looks at the empty layer name, so objects there are counted by deleting them.
*/
void CheckReachable(FuzzMap& map)
    {
    const uint32_t count = map.MapObjectCount();
    const uint32_t unnamed = map.DeleteAllObjectsInLayer(String());
    const auto objects = map.All();
    Check(objects.size() + unnamed == count);
    size_t checked = 0;
    for (const auto& entry: objects)
        {
        const uint64_t id = entry.first;
        const MapObject* object = entry.second.get();
        Check(id != 0);
        Check(SameObject(*map.LoadObjectById(id), *object));
        if (checked++ >= KBoxChecks)
            continue;
        LayerDataParam param;
        param.layer = *object->LayerName();
        param.clip = ClipRegion(object->IsEmpty() ? Rect() : object->CBox());
        const auto found = map.LoadLayerObjects(param);
        Check(std::any_of(found.begin(), found.end(), [id](const auto& aFound) { return aFound->Id() == id; }));
        }
    // Deleted one by one rather than cleared, so that each leaves the index by its own box.
    for (const auto& [id, object]: objects)
        {
        uint64_t deleted = 0;
        map.DeleteMapObjectRange(id, id, deleted, String());
        Check(deleted == 1);
        }
    Check(map.IsEmpty());
    Check(map.All().empty());
    Check(map.Extent() == Rect());
    }

void FuzzHvms(const uint8_t* data, size_t size, unsigned chunk)
    {
    FuzzMap fromMemory;
    MemoryInputStream memory(data, int64_t(size));
    const uint32_t memoryCode = ResultOf([&] { fromMemory.Read(memory, FileType::KHvmsFile); });
    FuzzMap fromChunks;
    UnknownLengthStream chunked(data, size, chunk);
    const uint32_t chunkCode = ResultOf([&] { fromChunks.Read(chunked, FileType::KHvmsFile); });
    CheckAgreement(memoryCode, chunkCode);

    // The objects before a failure are the same on both streams.
    const auto objects = fromMemory.All();
    const auto chunkObjects = fromChunks.All();
    Check(objects.size() == chunkObjects.size());
    for (const auto& [id, object]: objects)
        {
        const auto other = chunkObjects.find(id);
        Check(other != chunkObjects.end() && SameObject(*object, *other->second));
        }
    // A layer count beyond the data fails before the first name where the length is known, after
    // the last one elsewhere.
    Check(memoryCode != KErrorNone || fromMemory.Layers() == fromChunks.Layers());
    Check(fromMemory.DataSetName() == fromChunks.DataSetName());
    Check(fromMemory.Extent() == fromChunks.Extent());

    // Written and read back: every object comes back under its id, unless rounding at the ends
    // of the ranges steps over them, or moves it within reach of a duplicate.
    MemoryOutputStream out;
    const uint32_t writeCode = ResultOf([&] { fromMemory.WriteHvms(out, FindParam()); });
    Check(writeCode == KErrorNone || writeCode == KErrorProjectionOverflow);
    if (writeCode == KErrorNone)
        {
        FuzzMap back;
        MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
        const uint32_t code = ResultOf([&] { back.Read(again, FileType::KHvmsFile); });
        Check(code == KErrorNone || code == KErrorCorrupt || code == KErrorProjectionOverflow);
        if (code == KErrorNone)
            {
            Check(back.DataSetName() == fromMemory.DataSetName() && back.Copyright() == fromMemory.Copyright());
            Check(back.Layers() == fromMemory.Layers());
            for (const auto& [id, object]: back.All())
                {
                const auto original = objects.find(id);
                Check(original != objects.end() && SameText(*object, *original->second));
                Check(object->Contours() == original->second->Contours());
                }
            }
        }

    // A second reading gives new ids and replaces duplicates; the map stays whole.
    MemoryInputStream second(data, int64_t(size));
    const uint32_t secondCode = ResultOf([&] { fromMemory.Read(second, FileType::KHvmsFile); });
    Check(secondCode == memoryCode);
    CheckReachable(fromMemory);
    CheckReachable(fromChunks);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const unsigned chunk = 1 + (input[0] & 7);
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);
    FuzzHvms(bytes.data(), bytes.size(), chunk);
    return 0;
    }
