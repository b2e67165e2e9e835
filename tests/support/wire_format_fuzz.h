// Fuzz support for the readers of query and metadata bodies: one body read on a memory stream and
// on a stream that cannot tell its length and hands out small chunks, with the checks that the
// two readings must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/stream.h"
#include "geometry/path.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

namespace HalvorineTest {

inline void Check(bool aCondition)
    {
    if (!aCondition)
        __builtin_trap();
    }

/** The failures of a damaged body: end of data, corrupt, another format version, an overlong text. */
inline bool IsBodyFailure(uint32_t aCode)
    {
    return aCode == HalvorineCore::KErrorEndOfData || aCode == HalvorineCore::KErrorCorrupt || aCode == HalvorineCore::KErrorUnknownVersion || aCode == HalvorineCore::KErrorOverflow;
    }

template<class T> struct BothReadings
    {
    /** Empty when the reader refused the body. */
    std::optional<T> memory;
    std::optional<T> chunks;
    };

/**
Reads the body with aRead (InputStream& -> T) on both streams. Both must fail only as damaged data
may, and alike, except that a count the memory stream refuses up front (corrupt) may meet another such
failure where the length is unknown; whatever is accepted must take the same bytes on both.
*/
template<class T, class Read> BothReadings<T> ReadOnBothStreams(const uint8_t* aData, size_t aSize, unsigned aChunk, Read aRead)
    {
    BothReadings<T> readings;
    HalvorineCore::MemoryInputStream memory(aData, int64_t(aSize));
    const uint32_t memoryCode = ResultOf([&] { readings.memory.emplace(aRead(memory)); });
    UnknownLengthStream chunked(aData, aSize, aChunk);
    const uint32_t chunkCode = ResultOf([&] { readings.chunks.emplace(aRead(chunked)); });
    Check(memoryCode == HalvorineCore::KErrorNone || IsBodyFailure(memoryCode));
    Check(chunkCode == HalvorineCore::KErrorNone || IsBodyFailure(chunkCode));
    Check(memoryCode == chunkCode || (memoryCode == HalvorineCore::KErrorCorrupt && chunkCode != HalvorineCore::KErrorNone));
    if (memoryCode == HalvorineCore::KErrorNone)
        Check(memory.Position() == chunked.Position());
    return readings;
    }

/**
Runs aFuzz(data, size, chunk, second) on the body, the input after its first byte. That byte
gives the chunk size of the stream of unknown length (1 to 8, bits 0 to 2) and, in bit 3, which of
two readers to run. The body lies in an allocation of its own size, so that an overrun shows.
*/
template<class F> int FuzzBody(const uint8_t* aInput, size_t aSize, F aFuzz)
    {
    if (aSize < 1 || aSize > 65536)
        return 0;
    const std::vector<uint8_t> body(aInput + 1, aInput + aSize);
    aFuzz(body.data(), body.size(), 1u + (aInput[0] & 7), (aInput[0] & 8) != 0);
    return 0;
    }

/** Whether the path reader takes every step of the path: differences within 32 bits. */
inline bool StepsFit(const HalvorineCore::MPath& aPath)
    {
    for (unsigned c = 0; c < aPath.Contours(); c++)
        {
        const HalvorineCore::ContourView contour = aPath.ContourByIndex(c);
        for (unsigned i = 1; i < contour.Points(); i++)
            {
            const int64_t dx = int64_t(contour.Point(i).x) - contour.Point(i - 1).x;
            const int64_t dy = int64_t(contour.Point(i).y) - contour.Point(i - 1).y;
            if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
                return false;
            }
        }
    return true;
    }

} // namespace HalvorineTest
