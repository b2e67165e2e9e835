// Fetching vector tiles over HTTP: the URL of a tile, the request and its reply, inflated when the
// server compressed it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "online/mvt.h"

namespace HalvorineCore::Mvt {

/**
Fetches tiles from one source for every copy of its database. The access key goes into each URL,
percent-encoded, and nowhere else: a key is refused (KErrorInvalidParameter) for a source that is
neither "https:" nor the loopback host.
*/
class Client
    {
    public:
    /** Replies, and inflated tiles, longer than this fail with KErrorOverflow rather than take the memory. */
    static constexpr size_t KMaximumTileLength = 32 * 1024 * 1024;
    /** Milliseconds allowed for connecting. */
    static constexpr int KConnectTimeout = 10000;

    /**
    KErrorInvalidParameter for an empty address, or a key that may not go to it. One trailing
    "/" of the address is dropped. Hands the process's Java VM to the HTTP layer on first use.
    */
    Client(const std::string& aBase, const std::string& aKey);

    /** base/zoom/x/y.mvt?access_token=key. */
    std::string TileUrl(unsigned aZoom, unsigned aX, unsigned aY) const;
    /**
    Fetches and decodes a tile. KErrorInternetIo for a failed transfer or a status outside 200
    to 299; KErrorOverflow for a body longer than KMaximumTileLength; a body with the content
    encoding "gzip" is inflated (gzip or zlib) as InflateTileBody does; the decoder's failures as
    they come.
    */
    TileData ReadTile(unsigned aZoom, unsigned aX, unsigned aY) const;

    const std::string& BaseUrl() const { return m_base; }
    const std::string& AccessKey() const { return m_key; }

    /** Set once the HTTP layer has been given the Java VM. */
    static std::atomic<bool> m_initialised;

    private:
    std::string m_base;
    std::string m_key;
    };

/**
Inflates a gzip or zlib stream (the header tells which). KErrorGeneral for data that is not such
a stream, ends early or holds a preset dictionary; KErrorOverflow when the result would pass
aMaximumLength.
*/
std::string InflateTileBody(const std::string& aBody, size_t aMaximumLength = Client::KMaximumTileLength);

} // namespace HalvorineCore::Mvt
