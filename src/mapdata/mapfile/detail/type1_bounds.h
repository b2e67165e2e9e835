// Checks of the counts and offsets a map file gives against the room its tables leave.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore::Type1Detail {

/**
Whether aCount items of at least aItemBytes each fit between the stream's position and aEnd, the
end of the table (or record) being read. Nothing overflows: every value stays in 64 bits.
*/
inline bool Fits(const InputStream& aStream, int64_t aEnd, uint64_t aCount, uint64_t aItemBytes)
    {
    const int64_t position = aStream.Position();
    const uint64_t room = aEnd > position ? uint64_t(aEnd - position) : 0;
    return aCount == 0 || aItemBytes == 0 || aCount <= room / aItemBytes;
    }

/** Throws KErrorCorrupt unless the items fit (Fits). */
inline void CheckRoom(const InputStream& aStream, int64_t aEnd, uint64_t aCount, uint64_t aItemBytes)
    {
    if (!Fits(aStream, aEnd, aCount, aItemBytes))
        throw Result(KErrorCorrupt);
    }

/** Throws KErrorCorrupt unless aOffset, counted from aPosition, lies inside [aPosition, aEnd). */
inline int64_t PositionInside(int64_t aPosition, uint64_t aOffset, int64_t aEnd)
    {
    if (aEnd <= aPosition || aOffset >= uint64_t(aEnd - aPosition))
        throw Result(KErrorCorrupt);
    return aPosition + int64_t(aOffset);
    }

} // namespace HalvorineCore::Type1Detail
