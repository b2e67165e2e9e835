// Reads fuzzed bytes as map metadata, the body of the map server's metadata reply. Both streams
// must read it alike, and whatever is accepted must be written and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::vector<uint8_t> Written(const MapMetaData& aData)
    {
    MemoryOutputStream out;
    aData.Write(out);
    return out.Data();
    }

/** Field by field; the doubles bit for bit, so that NaNs compare too. */
bool Same(const MapMetaData& a, const MapMetaData& b)
    {
    return Written(a) == Written(b) && a.layers == b.layers && a.dataSetName == b.dataSetName &&
           std::memcmp(&a.extentInDegrees, &b.extentInDegrees, sizeof(RectFP)) == 0 && a.extentInMapCoords == b.extentInMapCoords &&
           a.routeTableType == b.routeTableType && a.driveOnLeft == b.driveOnLeft && a.largeFile == b.largeFile;
    }

void Fuzz(const uint8_t* aData, size_t aSize, unsigned aChunk)
    {
    const auto readings = ReadOnBothStreams<MapMetaData>(aData, aSize, aChunk, [](InputStream& in) { return MapMetaData(in); });
    if (!readings.memory)
        return;
    Check(Same(*readings.memory, *readings.chunks));
    const std::vector<uint8_t> out = Written(*readings.memory);
    MemoryInputStream in(out.data(), int64_t(out.size()));
    const MapMetaData back(in);
    Check(in.Position() == int64_t(out.size()));
    Check(Same(*readings.memory, back));
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    return FuzzBody(input, size, [](const uint8_t* data, size_t length, unsigned chunk, bool) { Fuzz(data, length, chunk); });
    }
