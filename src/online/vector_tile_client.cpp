#include "online/vector_tile_client.h"

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <zlib.h>

#include "core/result.h"
#include "core/stream.h"
#include "online/access_key.h"
#include "online/java_vm.h"
#include "online/tresk.h"

namespace HalvorineCore::Mvt {

std::atomic<bool> Client::m_initialised = false;

Client::Client(const std::string& aBase, const std::string& aKey):
    m_base(aBase),
    m_key(aKey)
    {
    if (m_base.empty())
        throw Result(KErrorInvalidParameter);
    if (m_base.back() == '/')
        m_base.pop_back();
    if (!m_key.empty() && !Tresk::KeyMayBeSentTo(m_base))
        throw Result(KErrorInvalidParameter);
    if (!m_initialised.exchange(true))
        Tresk::Init(TheJavaVm);
    }

std::string Client::TileUrl(unsigned aZoom, unsigned aX, unsigned aY) const
    {
    return fmt::format("{}/{}/{}/{}.mvt?access_token={}", m_base, aZoom, aX, aY, String(m_key).PercentEncode());
    }

TileData Client::ReadTile(unsigned aZoom, unsigned aX, unsigned aY) const
    {
    Tresk::Request request(TileUrl(aZoom, aX, aY).c_str());
    request.AddHeader("Accept", "application/vnd.mapbox-vector-tile");
    request.SetMethod("GET");
    request.SetTimeout(KConnectTimeout);
    // Written by the worker until the response is complete, read here only after.
    std::string body;
    bool tooLong = false;
    request.SetResponseBodyWriter([&body, &tooLong](const void* aData, unsigned aLength) -> unsigned
        {
        if (aLength > KMaximumTileLength - body.size())
            {
            tooLong = true;
            return 0;
            }
        body.append(static_cast<const char*>(aData), aLength);
        return aLength;
        });
    const Tresk::Response response = request.Send();
    while (!response.IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (tooLong)
        throw Result(KErrorOverflow);
    const int status = response.Status();
    if (status < 200 || status > 299)
        throw Result(KErrorInternetIo);
    if (response.Header("content-encoding") == "gzip")
        body = InflateTileBody(body);
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(body.data()), int64_t(body.size()));
    return TileData(stream);
    }

std::string InflateTileBody(const std::string& aBody, size_t aMaximumLength)
    {
    z_stream stream {};
    // Window bits 15, plus 32 to take a gzip or a zlib header, whichever comes.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        throw Result(KErrorGeneral);
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBody.data()));
    stream.avail_in = uInt(aBody.size());
    std::string inflated;
    // Twice the body to start with, then doubled as needed: a bounded number of steps, each of
    // which either moves the stream on or ends it.
    size_t capacity = std::min(std::max<size_t>(aBody.size() * 2, 4096), aMaximumLength);
    for (;;)
        {
        const size_t done = inflated.size();
        inflated.resize(capacity);
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data() + done);
        stream.avail_out = uInt(capacity - done);
        const int status = inflate(&stream, Z_NO_FLUSH);
        inflated.resize(capacity - stream.avail_out);
        if (status == Z_STREAM_END)
            return inflated;
        // A data or memory error, a dictionary asked for, or a stream that ended early (no
        // progress although room was left).
        if ((status != Z_OK && status != Z_BUF_ERROR) || stream.avail_out != 0)
            throw Result(KErrorGeneral);
        if (capacity >= aMaximumLength)
            throw Result(KErrorOverflow);
        capacity = std::min(capacity * 2, aMaximumLength);
        }
    }

} // namespace HalvorineCore::Mvt
