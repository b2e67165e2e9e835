// The framing of the map server's replies, shared by the query handler that writes them and the
// client that reads them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

class MapObject;
template<size_t KBlockSize> class StackAllocatorBase;

/*
A reply is one of two frames; integers are base-128 varints, low group first:
  success   the payload's length N (at most 5 bytes), then a zlib stream that inflates to exactly
            N bytes
  error     4294967295 (the bytes FF FF FF FF 0F), the result code, then the message's byte length
            and its UTF-8 bytes, uncompressed
*/

/** The length word of an error reply; a success reply's length is always below KMapServerFirstNonLength. */
constexpr uint32_t KMapServerErrorMarker = 0xFFFFFFFF;
constexpr uint32_t KMapServerFirstNonLength = 0xFFFFFFF8;
/**
The largest payload either side handles, 256 MiB: a handler stops building a larger one, and a
client refuses a reply that declares more, before it allocates anything.
*/
constexpr size_t KMaxMapServerPayload = size_t(256) << 20;
/**
The most map objects one payload may carry: a handler stops before writing more, and a client
refuses more before it holds them (a payload of 256 MiB could otherwise carry millions of tiny
objects, each some 360 bytes once read). No drawable view needs more.
*/
constexpr size_t KMaxMapServerObjects = size_t(1) << 19;
/** The largest reply body a client accepts: the largest payload, stored rather than compressed, and its framing. */
constexpr size_t KMaxMapServerReply = KMaxMapServerPayload + (KMaxMapServerPayload >> 8) + 64;

/**
Collects a handler's payload within the limits a client accepts, failing with KErrorOverflow and
the message "reply too large" before the payload would pass aMaxBytes or hold more than
aMaxObjects objects. The arena a database fills while its objects are written, when given, counts
against the byte limit in whole 1 MiB blocks: what it holds lives until the reply is made. Past
the deadline, when one is set, writing an object fails with KErrorInterrupted and "query took too
long". The message goes to aMessage.
*/
class MapServerReplyWriter: public MemoryOutputStream
    {
    public:
    explicit MapServerReplyWriter(std::string& aMessage, size_t aMaxBytes = KMaxMapServerPayload, size_t aMaxObjects = KMaxMapServerObjects):
        m_message(aMessage),
        m_maxBytes(aMaxBytes),
        m_maxObjects(aMaxObjects)
        {
        }
    void Write(const uint8_t* aData, unsigned aLength) override;
    /** Writes the object in map coordinates and counts it. */
    void WriteObject(const MapObject& aObject);
    void SetArena(const std::shared_ptr<StackAllocatorBase<1048576>>& aArena) { m_arena = aArena; }
    void SetDeadline(std::chrono::steady_clock::time_point aDeadline) { m_deadline = aDeadline; }

    private:
    [[noreturn]] void Fail(Result aCode, const char* aMessage);

    std::string& m_message;
    const size_t m_maxBytes;
    const size_t m_maxObjects;
    size_t m_objects = 0;
    std::weak_ptr<const StackAllocatorBase<1048576>> m_arena;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    };

/** A success reply holding the payload; KErrorGeneral when zlib fails. */
std::string MapServerReply(const std::vector<uint8_t>& aPayload);
/** An error reply: the code and the message, as they are. */
std::string MapServerErrorReply(Result aCode, const std::string& aMessage);

/**
The payload of a reply. A length varint of more than 5 bytes (or cut short) fails with
KErrorCorrupt; an error reply, or any length of KMapServerFirstNonLength or more, with KErrorGeneral; a length beyond
KMaxMapServerPayload with KErrorOverflow. The zlib stream must inflate to exactly the length
declared: a damaged or cut stream, more data or less, fails with KErrorGeneral. Nothing is
allocated for a declared length that the reply's bytes could not inflate to.
*/
std::vector<uint8_t> MapServerPayload(const uint8_t* aReply, size_t aLength);
inline std::vector<uint8_t> MapServerPayload(const std::string& aReply)
    {
    return MapServerPayload(reinterpret_cast<const uint8_t*>(aReply.data()), aReply.size());
    }

} // namespace HalvorineCore
