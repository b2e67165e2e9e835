/*
 * Turns each leg into one request to the directions service and its answer into the stored route.
 * CalculateRoute builds the URL with RequestUrl from the two route points, fetches it, checks the
 * status and hands the text to ParseRoute, which fills route. AppendRoute then adds that leg to
 * the caller's route. profileIndex is shared state: it picks the service profile named in the URL
 * and the profile the stored route is rebuilt with on each clear.
 */
#include "routing/mapbox_router.h"

#include <fmt/format.h>

#include "core/result.h"
#include "core/string.h"
#include "mapdata/database/map_database.h"
#include "online/fetch.h"
#include "render/map.h"
#include "routing/route_builder.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

std::shared_ptr<Projection> MainProjection(const std::shared_ptr<CMap>& aMap)
    {
    const CMapDataBase* main = aMap ? aMap->Db() : nullptr;
    return main ? main->Projection() : nullptr;
    }

std::string Encoded(const std::string& aText)
    {
    return String(aText).PercentEncode();
    }

} // namespace

// The base class takes aMap by move, so the initialisers below use the inherited map. profiles is
// declared before route, so profiles[0] exists when route is built from it.
MapboxRouter::MapboxRouter(std::shared_ptr<CMap> aMap, const std::string& aAccessToken):
    CRouter(std::move(aMap)),
    accessToken(aAccessToken),
    profiles { RouteProfile(RouteProfileType::KCar), RouteProfile(RouteProfileType::KCar), RouteProfile(RouteProfileType::KWalk),
               RouteProfile(RouteProfileType::KCycle) },
    route(profiles[0], MainProjection(map))
    {
    // The two car profiles differ only by these service names, which go into the request path at
    // the same index.
    const char* const names[KProfileCount] = { "mapbox/driving-traffic", "mapbox/driving", "mapbox/walking", "mapbox/cycling" };
    for (unsigned i = 0; i < KProfileCount; i++)
        profiles[i].name = names[i];
    }

HalvorineCore::RouterType MapboxRouter::RouterType() const
    {
    return HalvorineCore::RouterType::KWebService;
    }

void MapboxRouter::SetServiceAddress(const std::string& aAddress)
    {
    m_serviceAddress = aAddress.find("://") == std::string::npos ? "https://" + aAddress : aAddress;
    }

std::string MapboxRouter::RequestUrl(const RoutePointInternal& aStart, const RoutePointInternal& aEnd) const
    {
    if (!map)
        throw Result(KErrorGeneral);
    // Normalising these copies turns unset zeros into defaults, so the radius sent is 100 m for a
    // point that leaves its road distance at 0.
    LocationMatchParam startMatch = aStart.locationMatchParam;
    LocationMatchParam endMatch = aEnd.locationMatchParam;
    startMatch.Normalize();
    endMatch.Normalize();
    // The service takes longitude then latitude, so x of the degree point comes first.
    const Point2<double> from = map->MapCoordinatesToDegrees(Point2<double>(aStart.point.x, aStart.point.y));
    const Point2<double> to = map->MapCoordinatesToDegrees(Point2<double>(aEnd.point.x, aEnd.point.y));
    std::string url = fmt::format("{}/directions/v5/{}/{},{};{},{}?overview=full&annotations=distance,duration,maxspeed&steps=true",
                                  m_serviceAddress, profiles[profileIndex].name, from.x, from.y, to.x, to.y);
    // Every value is percent-encoded, so that none can add parameters of its own.
    if (!locale.empty())
        url += "&language=" + Encoded(locale);
    url += fmt::format("&radiuses={};{}", startMatch.maxRoadDistanceInMeters, endMatch.maxRoadDistanceInMeters);
    // A zero heading vector means no heading. The bearings list still has one slot per point, left
    // empty before or after the semicolon for a point without a heading.
    const bool startHeading = aStart.headingVector != Point();
    const bool endHeading = aEnd.headingVector != Point();
    if (startHeading || endHeading)
        {
        url += "&bearings=";
        if (startHeading)
            url += fmt::format("{},{}", aStart.headingInDegrees, startMatch.headingAccuracyInDegrees);
        url += ";";
        if (endHeading)
            url += fmt::format("{},{}", aEnd.headingInDegrees, endMatch.headingAccuracyInDegrees);
        }
    url += "&access_token=" + Encoded(accessToken);
    return url;
    }

void MapboxRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool, uint64_t* aCost,
                                  RouteCreationData* aData)
    {
    // The outputs are reset first, so a leg that throws leaves a zero cost and empty creation
    // data.
    if (aCost)
        *aCost = 0;
    if (aData)
        *aData = RouteCreationData();
    const std::string url = RequestUrl(aStart, aEnd);
    int status = 0;
    const std::string answer = Tresk::Fetch(url, std::string(), status, KMaximumAnswerLength, readTimeout);
    if (status == Tresk::KStatusTooLong)
        throw Result(KErrorCorrupt);
    if (status < 200 || status > 299)
        throw Result(KErrorInternetIo);
    ParseRoute(answer, aCost);
    }

void MapboxRouter::AppendRoute(Route& aRoute)
    {
    RouteBuilder(aRoute).Append(route);
    }

void MapboxRouter::AppendRouteGeometry(Contour&, std::vector<Router::TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

void MapboxRouter::ClearRoute()
    {
    route = Route(profiles[profileIndex], MainProjection(map));
    }

const RouteProfile* MapboxRouter::BuiltInProfile(unsigned aIndex)
    {
    return aIndex < KProfileCount ? &profiles[aIndex] : nullptr;
    }

void MapboxRouter::SetBuiltInProfile(unsigned aIndex)
    {
    // Choosing the current index returns before the range check and keeps the compiled profile.
    // The stored leg keeps its old profile until ClearRoute runs.
    if (aIndex == profileIndex)
        return;
    if (aIndex >= KProfileCount)
        throw Result(KErrorNotFound);
    profileIndex = aIndex;
    profile = profiles[aIndex];
    profileInternal = Router::TProfileInternal(profile, nullptr, nullptr);
    }

} // namespace HalvorineCore
