// Reads fuzzed bytes as a road type of a route table, on a memory stream and on a stream of
// unknown length in small chunks. Both must fail alike and only as damaged data may; a type read
// must be written and read back alike, and its weight row must lie in the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "routing/road_type.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

namespace {

std::vector<uint8_t> Written(const TExtendedRoadType& aType, bool aWithReverseIndex)
    {
    MemoryOutputStream out;
    aType.WriteSerialized(out, aWithReverseIndex);
    return out.Data();
    }

// The body's first byte picks the data version: the old arc flags, the hazardous-materials byte, or the flags byte.
const DataVersion KVersions[] = { DataVersion(7, 9), DataVersion(8, 3), DataVersion(8, 4) };

void Fuzz(const uint8_t* aData, size_t aSize, unsigned aChunk, bool aWithReverseIndex)
    {
    if (aSize < 1)
        return;
    const DataVersion version = KVersions[aData[0] % 3];
    const auto readings = ReadOnBothStreams<TExtendedRoadType>(aData + 1, aSize - 1, aChunk, [&](InputStream& in)
        {
        return TExtendedRoadType(in, aWithReverseIndex, version);
        });
    if (!readings.memory)
        return;
    const std::vector<uint8_t> out = Written(*readings.memory, aWithReverseIndex);
    Check(out == Written(*readings.chunks, aWithReverseIndex));
    Check(readings.memory->WeightIndex() < 1024);
    MemoryInputStream in(out.data(), int64_t(out.size()));
    const TExtendedRoadType back(in, aWithReverseIndex, DataVersion(8, 4));
    Check(in.Position() == int64_t(out.size()));
    Check(Written(back, aWithReverseIndex) == out);
    Check(back.reverseIndex == readings.memory->reverseIndex);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    return FuzzBody(input, size, Fuzz);
    }
