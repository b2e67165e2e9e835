/*
 * Implements the map-server client over the HTTP layer. MapClient checks the URL's suffix and owns
 * a MapClientInternal, which sends every request. Read fetches a framed reply and unwraps its
 * payload, and ReadBytes makes byte-range requests. The query methods send their serialised
 * parameters as a POST body and decode the payload into map objects through ReadObjects, or into
 * metadata or a route. The HTTP layer is initialised once per process, when the first client is
 * constructed.
 */
#include "online/map_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "online/fetch.h"
#include "online/java_vm.h"
#include "online/map_server_reply.h"
#include "routing/route.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

constexpr char KMapServerSuffix[] = ".hvm1";
// Subtracting one drops the terminating NUL that sizeof counts: ".hvm1" takes 6 bytes, so the
// suffix length is 5.
constexpr size_t KMapServerSuffixLength = sizeof KMapServerSuffix - 1;
/** The connect time-out of a byte-range request, milliseconds. */
constexpr int KRangeTimeout = 10000;
constexpr auto KPollInterval = std::chrono::milliseconds(100);

// This flag makes Tresk::Init run once, even when clients are constructed on several threads at
// the same time.
std::once_flag TheMapClientInit;

bool IsSuccess(int aStatus)
    {
    return aStatus >= 200 && aStatus <= 299;
    }

template<class T> std::string Serialised(const T& aParam)
    {
    MemoryOutputStream out;
    aParam.Write(out);
    // The parameter's own Write output becomes the request body, byte for byte.
    return std::string(out.Data().begin(), out.Data().end());
    }

/** The total after the first "/" of a Content-Range header ("bytes 0-0/5000"); 0 without one. */
unsigned TotalOfContentRange(const std::string& aHeader)
    {
    const size_t slash = aHeader.find('/');
    if (slash == std::string::npos)
        return 0;
    return unsigned(std::strtoul(aHeader.c_str() + slash + 1, nullptr, 10));
    }

} // namespace

MapClientInternal::MapClientInternal(const std::string& aUrl):
    m_url(aUrl)
    {
    std::call_once(TheMapClientInit, [] { Tresk::Init(TheJavaVm); });
    }

std::string MapClientInternal::Read(const std::string& aQuery, const std::string& aBody) const
    {
    int status = 0;
    // Capping the body at KMaxMapServerReply stops an oversized reply mid-transfer instead of
    // holding it whole.
    const std::string reply = Tresk::Fetch(m_url + aQuery, aBody, status, KMaxMapServerReply);
    if (status == Tresk::KStatusTooLong)
        throw Result(KErrorOverflow);
    // This test comes after the length check, because a cut reply carries the negative
    // KStatusTooLong and must be reported as an overflow.
    if (!IsSuccess(status))
        throw Result(KErrorInternetIo);
    const std::vector<uint8_t> payload = MapServerPayload(reply);
    return std::string(payload.begin(), payload.end());
    }

unsigned MapClientInternal::ReadBytes(unsigned aPosition, uint8_t* aDestination, unsigned aLength, unsigned* aTotal) const
    {
    // No range names no bytes.
    if (aLength == 0)
        {
        if (aTotal)
            *aTotal = 0;
        return 0;
        }
    Tresk::Request request(m_url.c_str());
    request.AddHeader("Accept", "application/octet-stream");
    // The sum is taken in 64 bits: position 0xFFFFFFFF with length 2 gives 0x100000000 instead of
    // wrapping to 0.
    const uint64_t last = uint64_t(aPosition) + aLength - 1;
    request.AddHeader("Range", fmt::format("bytes={}-{}", aPosition, last).c_str());
    request.SetMethod("GET");
    request.SetTimeout(KRangeTimeout);
    // The body is kept only up to the length asked for: a server that ignores the range cannot
    // make the client hold the whole file.
    std::string body;
    request.SetResponseBodyWriter([&body, aLength](const void* aData, unsigned aCount) -> unsigned
        {
        // Room never goes below zero, because the body never grows past aLength. For example, with
        // aLength 10, a body of 6 and a block of 8, 4 bytes are kept and returning 0 ends the
        // transfer.
        const size_t room = aLength - body.size();
        if (aCount > room)
            {
            body.append(static_cast<const char*>(aData), room);
            return 0;
            }
        body.append(static_cast<const char*>(aData), aCount);
        return aCount;
        });
    const Tresk::Response response = request.Send();
    while (!response.IsComplete())
        std::this_thread::sleep_for(KPollInterval);
    const unsigned copied = unsigned(std::min<size_t>(body.size(), aLength));
    if (copied)
        std::memcpy(aDestination, body.data(), copied);
    // The bytes and the total are written before the status is checked, so they are already in
    // place when a failing status throws.
    if (aTotal)
        *aTotal = TotalOfContentRange(response.Header("Content-Range"));
    if (!IsSuccess(response.Status()))
        throw Result(KErrorInternetIo);
    return copied;
    }

MapClient::MapClient(const std::string& aUrl)
    {
    // A URL shorter than the suffix fails first, so compare's starting position never underflows.
    if (aUrl.size() < KMapServerSuffixLength || aUrl.compare(aUrl.size() - KMapServerSuffixLength, KMapServerSuffixLength, KMapServerSuffix) != 0)
        throw Result(KErrorUnknownDataFormat);
    m_internal = std::make_unique<MapClientInternal>(aUrl);
    }

MapClient::~MapClient() = default;

void MapClient::ReadObjects(const std::string& aPayload, CMapDataBase& aDataBase, const MapObjectCallback& aCallback, bool aAll,
                            size_t aMaxObjects)
    {
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(aPayload.data()), int64_t(aPayload.size()));
    // The count is checked before each object is read. With aMaxObjects 2, a third object throws
    // after two have been handed over, and an empty payload calls nothing.
    for (size_t count = 0; !in.AtEnd(); count++)
        {
        if (count == aMaxObjects)
            throw Result(KErrorOverflow);
        if (!aCallback(CBasicMapObject::NewObjectInMapCoords(in, aDataBase)) && !aAll)
            return;
        }
    }

MapMetaData MapClient::MetaData() const
    {
    const std::string payload = m_internal->Read("?type=metadata", std::string());
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(payload.data()), int64_t(payload.size()));
    return MapMetaData(in);
    }

void MapClient::LoadObjects(MapObjectCallback aCallback, CMapDataBase& aDataBase, const MultiLayerDataParam& aParam) const
    {
    // Passing false here means a callback that returns false stops the reading.
    ReadObjects(m_internal->Read("?type=objects", Serialised(aParam)), aDataBase, aCallback, false);
    }

void MapClient::FindText(MapObjectCallback aCallback, CMapDataBase& aDataBase, const FindTextParam& aParam) const
    {
    ReadObjects(m_internal->Read("?type=find", Serialised(aParam)), aDataBase, aCallback, false);
    }

void MapClient::FindStreets(MapObjectCallback aCallback, CMapDataBase& aDataBase, const FindStreetsParam& aParam) const
    {
    ReadObjects(m_internal->Read("?type=streets", Serialised(aParam)), aDataBase, aCallback, false);
    }

void MapClient::LoadRoads(MapObjectCallback aCallback, CMapDataBase& aDataBase, const Rect& aRect) const
    {
    // Widths and heights are computed in 64 bits, so a rectangle spanning the whole coordinate
    // range sends its true extent instead of a wrapped one.
    const std::string query = fmt::format("?type=roads&x={}&y={}&w={}&h={}", aRect.min.x, aRect.min.y, int64_t(aRect.max.x) - aRect.min.x,
                                          int64_t(aRect.max.y) - aRect.min.y);
    ReadObjects(m_internal->Read(query, std::string()), aDataBase, aCallback, true);
    }

std::vector<std::unique_ptr<MapObject>> MapClient::TileObjects(CMapDataBase& aDataBase, int aX, int aY, int aZoom, const char* aLayer) const
    {
    // The layer is percent-encoded, so that no name can end the value or add parameters.
    const std::string layer = aLayer ? String(aLayer).PercentEncode() : std::string();
    const std::string query = fmt::format("?type=tile&x={}&y={}&zoom={}&layer={}", aX, aY, aZoom, layer);
    std::vector<std::unique_ptr<MapObject>> objects;
    // The collecting callback always returns true and aAll is set, so every object in the tile is
    // kept.
    ReadObjects(m_internal->Read(query, std::string()), aDataBase, [&objects](std::unique_ptr<MapObject> aObject)
        {
        objects.push_back(std::move(aObject));
        return true;
        }, true);
    return objects;
    }

std::unique_ptr<Route> MapClient::Route(CMapDataBase& aDataBase, const RouteParam& aParam) const
    {
    const std::string payload = m_internal->Read("?type=route", Serialised(aParam));
    if (payload.empty())
        throw Result(KErrorInternetIo);
    // A reply beginning with "<" is read as route XML; any other reply is a decimal result code.
    if (payload[0] != '<')
        {
        const unsigned long code = std::strtoul(payload.c_str(), nullptr, 10);
        // strtoul gives 0 for text that is no number. Both 0 and values above 32 bits become
        // KErrorInternetIo, while "12" throws 12.
        throw Result(code == 0 || code > 0xFFFFFFFF ? uint32_t(KErrorInternetIo) : uint32_t(code));
        }
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(payload.data()), int64_t(payload.size()));
    return std::make_unique<HalvorineCore::Route>(in, aDataBase.Projection());
    }

unsigned MapClient::ReadBytes(unsigned aPosition, uint8_t* aDestination, unsigned aLength) const
    {
    return m_internal->ReadBytes(aPosition, aDestination, aLength, nullptr);
    }

unsigned MapClient::Length() const
    {
    uint8_t byte = 0;
    unsigned total = 0;
    // Only the Content-Range total is wanted here; the one byte read is discarded.
    m_internal->ReadBytes(0, &byte, 1, &total);
    return total;
    }

std::string ReadUrl(const char* aUrl)
    {
    // A null URL becomes empty text, which the constructor rejects with KErrorUnknownDataFormat.
    return MapClient(aUrl ? aUrl : "").ReadAll();
    }

} // namespace HalvorineCore
