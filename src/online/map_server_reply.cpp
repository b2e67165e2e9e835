#include "online/map_server_reply.h"

#include <zlib.h>

#include "core/stack_allocator.h"
#include "core/stream.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Deflate spends at least two bits on a run of 258 bytes, so no compressed byte stands for more
// than 1032 bytes of payload; the zlib header and check add a few bytes that stand for none.
constexpr uint64_t KReplyDeflateMaxRatio = 1032;

/** The length varint of a reply: at most 5 bytes, each but the last with its high bit set. */
uint64_t ReadReplyLength(const uint8_t* aReply, size_t aLength, size_t& aUsed)
    {
    uint64_t value = 0;
    for (unsigned i = 0; i < 5; i++)
        {
        if (i >= aLength)
            throw Result(KErrorCorrupt);
        const uint8_t byte = aReply[i];
        value |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            {
            aUsed = i + 1;
            return value;
            }
        }
    throw Result(KErrorCorrupt);
    }

} // namespace

void MapServerReplyWriter::Write(const uint8_t* aData, unsigned aLength)
    {
    if (aLength > m_maxBytes - Data().size())
        Fail(KErrorOverflow, "reply too large");
    MemoryOutputStream::Write(aData, aLength);
    }

void MapServerReplyWriter::WriteObject(const MapObject& aObject)
    {
    const auto arena = m_arena.lock();
    if (m_objects == m_maxObjects || (arena && arena->Blocks() > (m_maxBytes - Data().size()) >> 20))
        Fail(KErrorOverflow, "reply too large");
    if (std::chrono::steady_clock::now() > m_deadline)
        Fail(KErrorInterrupted, "query took too long");
    aObject.WriteInMapCoords(*this);
    m_objects++;
    }

void MapServerReplyWriter::Fail(Result aCode, const char* aMessage)
    {
    m_message = aMessage;
    throw aCode;
    }

std::string MapServerReply(const std::vector<uint8_t>& aPayload)
    {
    if (aPayload.size() > KMaxMapServerPayload)
        throw Result(KErrorOverflow);
    MemoryOutputStream head;
    head.WriteUint(uint64_t(aPayload.size()));
    uLongf compressedLength = compressBound(uLong(aPayload.size()));
    std::string reply(head.Data().begin(), head.Data().end());
    const size_t start = reply.size();
    reply.resize(start + compressedLength);
    if (compress(reinterpret_cast<Bytef*>(reply.data() + start), &compressedLength, aPayload.data(), uLong(aPayload.size())) != Z_OK)
        throw Result(KErrorGeneral);
    reply.resize(start + compressedLength);
    return reply;
    }

std::string MapServerErrorReply(Result aCode, const std::string& aMessage)
    {
    MemoryOutputStream out;
    out.WriteUint(uint64_t(KMapServerErrorMarker));
    out.WriteUint(uint64_t(uint32_t(aCode)));
    out.WriteUtf8StringWithLength(aMessage);
    return std::string(out.Data().begin(), out.Data().end());
    }

std::vector<uint8_t> MapServerPayload(const uint8_t* aReply, size_t aLength)
    {
    size_t used = 0;
    const uint64_t length = ReadReplyLength(aReply, aLength, used);
    if (length >= KMapServerFirstNonLength)
        throw Result(KErrorGeneral);
    if (length > KMaxMapServerPayload)
        throw Result(KErrorOverflow);
    const size_t compressed = aLength - used;
    if (length > compressed * KReplyDeflateMaxRatio)
        throw Result(KErrorGeneral);
    std::vector<uint8_t> payload(length);
    // zlib fails a stream that inflates to more than the room given; an empty payload gets a
    // byte of room, which it must leave unused.
    uLongf inflated = uLongf(length);
    uint8_t spare = 0;
    uLong read = uLong(compressed);
    const int status = uncompress2(length ? payload.data() : &spare, &inflated, aReply + used, &read);
    if (status != Z_OK || inflated != length)
        throw Result(KErrorGeneral);
    return payload;
    }

} // namespace HalvorineCore
