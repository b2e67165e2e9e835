// Reading a route table that other programs wrote: every varint, count and position is checked
// against the table's end before anything is reserved or indexed, and running out of the table
// is damage like any other (KErrorCorrupt).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore::Router::Detail {

/** Reads one route table, which ends at a known position (or where its stream ends). */
class TRouteTableReader
    {
    public:
    TRouteTableReader(InputStream& aStream, int64_t aTableEnd): m_stream(aStream), m_end(aTableEnd)
        {
        if (m_end == 0)
            {
            // A database that cannot tell where its tables end: the stream's end, when known.
            const int64_t remaining = m_stream.KnownRemaining();
            m_end = remaining >= 0 ? m_stream.Position() + remaining : std::numeric_limits<int64_t>::max();
            }
        }

    /** A varint of at most 5 bytes whose value fits 32 bits. */
    uint32_t Varint()
        {
        const int64_t start = m_stream.Position();
        const uint64_t value = m_stream.ReadUint();
        if (value > 0xFFFFFFFF || m_stream.Position() - start > 5)
            throw Result(KErrorCorrupt);
        CheckInside();
        return uint32_t(value);
        }
    uint64_t Varint64()
        {
        const uint64_t value = m_stream.ReadUint();
        CheckInside();
        return value;
        }
    int32_t Zigzag()
        {
        const int32_t value = m_stream.ReadIntMax32();
        CheckInside();
        return value;
        }
    float Float()
        {
        const float value = m_stream.ReadFloat();
        CheckInside();
        return value;
        }
    uint8_t Byte()
        {
        const uint8_t value = m_stream.ReadUint8();
        CheckInside();
        return value;
        }
    uint32_t Uint32()
        {
        const uint32_t value = m_stream.ReadUint32();
        CheckInside();
        return value;
        }
    /** A count of items of at least aMinBytes each, which the rest of the table must be able to hold. */
    uint64_t Count(unsigned aMinBytes)
        {
        return CheckCount(Varint64(), aMinBytes);
        }
    uint64_t CheckCount(uint64_t aCount, unsigned aMinBytes) const
        {
        if (aCount > uint64_t(Remaining()) / aMinBytes)
            throw Result(KErrorCorrupt);
        return aCount;
        }
    /** How many of aCount items to reserve room for: all, unless the table's end is unknown. */
    size_t Reserve(uint64_t aCount) const
        {
        return m_end == std::numeric_limits<int64_t>::max() ? size_t(std::min<uint64_t>(aCount, InputStream::KMaxItemReserve))
                                                            : size_t(aCount);
        }
    bool More()
        {
        return m_stream.Position() < m_end && !m_stream.AtEnd();
        }
    /** Moves over aBytes bytes, which the table must hold. */
    void Skip(uint64_t aBytes)
        {
        if (aBytes > uint64_t(Remaining()))
            throw Result(KErrorCorrupt);
        m_stream.Skip(int64_t(aBytes));
        }
    InputStream& Stream() { return m_stream; }
    void CheckInside() const
        {
        if (m_stream.Position() > m_end)
            throw Result(KErrorCorrupt);
        }

    private:
    int64_t Remaining() const { return std::max<int64_t>(m_end - m_stream.Position(), 0); }

    InputStream& m_stream;
    int64_t m_end;
    };

/** Runs aRead; reading past the end of the data is damage to the table, other failures (I/O) pass unchanged. */
template<class F> void ReadRouteTable(F aRead)
    {
    try
        {
        aRead();
        }
    catch (const Result& result)
        {
        if (result == KErrorEndOfData)
            throw Result(KErrorCorrupt);
        throw;
        }
    }

} // namespace HalvorineCore::Router::Detail
