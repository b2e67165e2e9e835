#include "mapdata/writable/map_grid.h"

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore::OLD {

void TMapGrid::Read(InputStream& aStream)
    {
    uint8_t bytes[2];
    for (uint8_t& byte: bytes)
        {
        // The same failure whether the stream fails at its end or hands out an empty chunk.
        if (aStream.AtEnd())
            throw Result(KErrorEndOfData);
        byte = aStream.ReadUint8();
        }
    value = bytes[0];
    firstFlag = (bytes[1] & 1) != 0;
    secondFlag = (bytes[1] & 2) != 0;
    }

void TMapGrid::Write(OutputStream& aStream) const
    {
    const uint8_t bytes[2] = { uint8_t(value), uint8_t((firstFlag ? 1 : 0) | (secondFlag ? 2 : 0)) };
    aStream.Write(bytes, sizeof bytes);
    }

} // namespace HalvorineCore::OLD
