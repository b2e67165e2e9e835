// The server side of the map-server protocol: each request's query string and body are answered
// from the framework's main map, in the framing the map-server client reads.

#include "framework/framework.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/tile.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "navigation/navigator.h"
#include "online/map_server_reply.h"
#include "routing/route.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

// What one request may ask of the server. Longer queries and bodies than any client writes are
// refused before they are read; the payload is bounded by KMaxMapServerPayload and
// KMaxMapServerObjects, which clients share.
constexpr size_t KMaxQueryLength = 8192;
constexpr size_t KMaxQueryBodyLength = size_t(16) << 20;
constexpr size_t KMaxLayerQueries = 1024;
constexpr size_t KMaxRoutePoints = 100;
// A best order may price the leg between any two of its points.
constexpr size_t KMaxBestOrderPoints = 16;
constexpr uint32_t KMaxBestOrderIterations = 1000000;
// Text searches stop at this time and answer what they found; object queries fail.
constexpr auto KQueryTime = std::chrono::seconds(10);
constexpr int KMaxServedTileZoom = 19;
constexpr double KMinServedTileScale = 100;
constexpr double KMaxServedTileScale = 1000000000;

using TQueryParameters = std::map<std::string, std::string>;

int HexValue(char aChar)
    {
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0';
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    return -1;
    }

/** Replaces each "%" and two hex digits by the byte they give; anything else stays as it is. */
std::string PercentDecoded(const std::string& aText)
    {
    std::string text;
    text.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); i++)
        {
        const int high = aText[i] == '%' && i + 2 < aText.size() ? HexValue(aText[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(aText[i + 2]) : -1;
        if (low >= 0)
            {
            text.push_back(char(high * 16 + low));
            i += 2;
            }
        else
            text.push_back(aText[i]);
        }
    return text;
    }

/**
The pairs of "key=value" separated by "&": a key without "=" has an empty value, a key given
again keeps its last value. Values are percent-decoded (clients encode the layer names they
send); keys are taken as they stand.
*/
TQueryParameters ParseQuery(const std::string& aQuery)
    {
    TQueryParameters parameters;
    size_t start = 0;
    while (start < aQuery.size())
        {
        size_t end = aQuery.find('&', start);
        if (end == std::string::npos)
            end = aQuery.size();
        const size_t equals = aQuery.find('=', start);
        if (equals < end)
            parameters[aQuery.substr(start, equals - start)] = PercentDecoded(aQuery.substr(equals + 1, end - equals - 1));
        else
            parameters[aQuery.substr(start, end - start)] = std::string();
        start = end + 1;
        }
    return parameters;
    }

/** The handling of one request: the parameters, the payload and the message of a failure. */
class TMapServerRequest
    {
    public:
    TMapServerRequest(const std::string& aQuery, std::string& aMessage):
        m_parameters(ParseQuery(aQuery)),
        m_message(aMessage),
        m_payload(aMessage)
        {
        }

    /** A value that must be there and not empty; else fails with KErrorInvalidParameter and aMissing. */
    const std::string& Required(const char* aKey, const char* aMissing) const
        {
        const auto found = m_parameters.find(aKey);
        if (found == m_parameters.end() || found->second.empty())
            Fail(KErrorInvalidParameter, aMissing);
        return found->second;
        }
    /**
    A required value read as a base-10 integer from its start (leading white space and a sign
    allowed, what follows the digits ignored); one that does not start with a number or lies
    outside the 32-bit range fails with KErrorInvalidParameter.
    */
    int32_t Integer(const char* aKey, const char* aMissing) const
        {
        const std::string& value = Required(aKey, aMissing);
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        if (end == value.c_str() || errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            Fail(KErrorInvalidParameter, std::string("parameter '") + aKey + "' is not a 32-bit integer");
        return int32_t(number);
        }
    const std::string* Find(const char* aKey) const
        {
        const auto found = m_parameters.find(aKey);
        return found == m_parameters.end() ? nullptr : &found->second;
        }

    [[noreturn]] void Fail(Result aCode, const std::string& aMessage) const
        {
        m_message = aMessage;
        throw aCode;
        }

    /** Writes each object to the payload and lets it go. */
    MapObjectCallback Writer()
        {
        return [this](std::unique_ptr<MapObject> aObject)
            {
            m_payload.WriteObject(*aObject);
            return true;
            };
        }
    MapServerReplyWriter& Payload() { return m_payload; }
    /**
    A new arena for a bulk load, which bounds the time of the load from now on. The objects stay
    in it until the reply is made, so it counts against the payload's limit.
    */
    std::shared_ptr<MapObjectArena> Arena()
        {
        auto arena = std::make_shared<MapObjectArena>();
        m_payload.SetArena(arena);
        m_payload.SetDeadline(std::chrono::steady_clock::now() + KQueryTime);
        return arena;
        }

    private:
    TQueryParameters m_parameters;
    std::string& m_message;
    MapServerReplyWriter m_payload;
    };

constexpr char KTileMissing[] = "'x', 'y', 'zoom' or 'layer' parameter missing";
constexpr char KRoadsMissing[] = "'x', 'y', 'w' or 'h' parameter missing";

void AnswerRoads(TMapServerRequest& aRequest, CMapDataBase& aDataBase)
    {
    const int64_t x = aRequest.Integer("x", KRoadsMissing);
    const int64_t y = aRequest.Integer("y", KRoadsMissing);
    const int64_t w = aRequest.Integer("w", KRoadsMissing);
    const int64_t h = aRequest.Integer("h", KRoadsMissing);
    if (w < 0 || h < 0 || x + w > std::numeric_limits<int32_t>::max() || y + h > std::numeric_limits<int32_t>::max())
        aRequest.Fail(KErrorInvalidParameter, "roads rectangle outside the 32-bit plane");
    aDataBase.LoadRoads(aRequest.Writer(), Rect(int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)), aRequest.Arena());
    }

void AnswerTile(TMapServerRequest& aRequest, CMapDataBase& aDataBase, double aScaleDenominator)
    {
    const int32_t x = aRequest.Integer("x", KTileMissing);
    const int32_t y = aRequest.Integer("y", KTileMissing);
    const int32_t zoom = aRequest.Integer("zoom", KTileMissing);
    const std::string& layer = aRequest.Required("layer", KTileMissing);
    if (zoom < 0 || zoom > KMaxServedTileZoom || x < 0 || y < 0 || x >= (1 << zoom) || y >= (1 << zoom))
        return;
    const RectFP bounds = VectorTileXYZ(x, y, zoom).Bounds();
    LayerDataParam param;
    param.layer = String(layer);
    param.clip = ClipRegion(Rect(int32_t(std::lround(bounds.min.x)), int32_t(std::lround(bounds.min.y)), int32_t(std::lround(bounds.max.x)),
                                 int32_t(std::lround(bounds.max.y))));
    param.clipOperation = 0;
    const double scale = std::isnan(aScaleDenominator) ? KMinServedTileScale : std::clamp(aScaleDenominator, KMinServedTileScale, KMaxServedTileScale);
    param.scale = int32_t(scale);
    param.purpose = KDrawingPurpose;
    std::unique_ptr<CMapDataContext> context = aDataBase.NewContext();
    if (!context->Search(param))
        return;
    while (std::unique_ptr<MapObject> object = context->Next())
        aRequest.Payload().WriteObject(*object);
    }

} // namespace

std::string Framework::HandleQuery(const std::string& aQuery, const std::string& aBody)
    {
    std::string message;
    try
        {
        if (aQuery.size() > KMaxQueryLength)
            {
            message = "query too long";
            throw Result(KErrorInvalidParameter);
            }
        if (aBody.size() > KMaxQueryBodyLength)
            {
            message = "request body too long";
            throw Result(KErrorInvalidParameter);
            }
        TMapServerRequest request(aQuery, message);
        const std::string* type = request.Find("type");
        if (!type)
            request.Fail(KErrorInvalidParameter, "no 'type' parameter");
        CMapDataBase* dataBase = MainDb();
        if (!dataBase)
            request.Fail(KErrorNotFound, "no main map");
        MemoryInputStream body(reinterpret_cast<const uint8_t*>(aBody.data()), int64_t(aBody.size()));
        if (*type == "metadata")
            {
            const std::unique_ptr<HalvorineCore::MapMetaData> metaData = dataBase->MetaData();
            (metaData ? *metaData : HalvorineCore::MapMetaData()).Write(request.Payload());
            }
        else if (*type == "objects")
            {
            MultiLayerDataParam param;
            param.Read(body);
            if (param.size() > KMaxLayerQueries)
                request.Fail(KErrorInvalidParameter, "too many layer queries");
            for (LayerDataParam& layer: param)
                layer.clipOperation = 1;
            dataBase->LoadObjects(request.Writer(), param, nullptr, request.Arena());
            }
        else if (*type == "roads")
            AnswerRoads(request, *dataBase);
        else if (*type == "tile")
            AnswerTile(request, *dataBase, ScaleDenominator());
        else if (*type == "find")
            {
            FindTextParam param;
            param.Read(body);
            dataBase->FindText(request.Writer(), param, std::chrono::steady_clock::now() + KQueryTime);
            }
        else if (*type == "streets")
            {
            FindStreetsParam param;
            param.Read(body);
            dataBase->FindStreets(request.Writer(), param, Engine()->Abbreviations());
            }
        else if (*type == "route")
            {
            RouteParam param;
            param.Read(body);
            if (param.routePoints.size() > (param.bestRoute ? KMaxBestOrderPoints : KMaxRoutePoints) ||
                param.iterations > KMaxBestOrderIterations)
                request.Fail(KErrorInvalidParameter, "too many route points or orders");
            CreateNavigator();
            std::unique_ptr<HalvorineCore::Route> route;
                {
                std::lock_guard navigatorLock(m_navigator_mutex);
                route = m_navigator->CreateRoute(param, nullptr);
                }
            if (const Result written = route->WriteAsXml(request.Payload()))
                throw written;
            }
        message = "zlib compression failure";
        return MapServerReply(request.Payload().Data());
        }
    catch (const Result& aResult)
        {
        return MapServerErrorReply(aResult, message);
        }
    catch (const std::bad_alloc&)
        {
        return MapServerErrorReply(KErrorNoMemory, message);
        }
    catch (...)
        {
        return MapServerErrorReply(KErrorGeneral, message);
        }
    }

} // namespace HalvorineCore
