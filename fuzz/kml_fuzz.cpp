// Reads arbitrary bytes as KML into an in-memory map, writes the map as KML and reads that again.
// Every failure must be a result, and what the writer writes must read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "mapdata/writable/memory_map_database.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

std::unique_ptr<CMemoryMapDataBase> NewMap()
    {
    static const std::shared_ptr<Projection> projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    CWritableDataBaseParam param;
    param.projection = projection;
    return std::make_unique<CMemoryMapDataBase>(param);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 262144)
        return 0;
    const std::unique_ptr<CMemoryMapDataBase> db = NewMap();
    MemoryInputStream stream(data, int64_t(size));
    try
        {
        db->Read(stream, FileType::KKmlFile);
        }
    catch (const Result&)
        {
        }

    // What was read, whole or up to a failure, is written and read again without a failure.
    MemoryOutputStream written;
    db->WriteKml(written);
    const std::unique_ptr<CMemoryMapDataBase> again = NewMap();
    MemoryInputStream writtenStream(written.Data().data(), int64_t(written.Data().size()));
    uint32_t failure = 0;
    try
        {
        again->Read(writtenStream, FileType::KKmlFile);
        }
    catch (const Result& result)
        {
        failure = result;
        }
    Check(failure == KErrorNone);
    Check(again->MapObjectCount() <= written.Data().size());
    return 0;
    }
