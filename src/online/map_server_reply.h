// The framing of the map server's replies, shared by the query handler that writes them and the
// client that reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace HalvorineCore {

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
/** The largest reply body a client accepts: the largest payload, stored rather than compressed, and its framing. */
constexpr size_t KMaxMapServerReply = KMaxMapServerPayload + (KMaxMapServerPayload >> 8) + 64;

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
