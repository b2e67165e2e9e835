/*
 * Routes each leg through the map database's own online routing and keeps the last leg so it can
 * be appended to a route. CalculateRoute builds route parameters from the selected built-in
 * profile and the two points, stores the database's result and turns its length or time into the
 * integer cost the local routers use; AppendRoute then adds the stored leg to a route. The
 * profiles are taken from the database at construction, and NewOnlineRouter chooses the
 * web-service router instead when the database routes through one.
 */
#include "routing/online_router.h"

#include <cmath>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "routing/mapbox_router.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/route_param.h"

namespace HalvorineCore {

OnlineRouter::OnlineRouter(CMapDataBase& aDataBase):
    CRouter(nullptr),
    database(aDataBase),
    profiles(aDataBase.RouteProfiles())
    {
    }

HalvorineCore::RouterType OnlineRouter::RouterType() const
    {
    return database.OnlineRouterType();
    }

void OnlineRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                                  RouteCreationData* aData)
    {
    // Outputs are zeroed first, so a throwing OnlineRoute leaves them empty.
    if (aCost)
        *aCost = 0;
    if (aData)
        *aData = RouteCreationData();
    RouteParam param;
    param.profileIndex = BuiltInProfileIndex();
    param.profile = profile;
    param.routePoints = { aStart, aEnd };
    param.useNearestNode = aNearestNode;
    // The old leg is dropped before the call, so a failure leaves no stale leg for AppendRoute.
    route.reset();
    route = database.OnlineRoute(param);
    if (aCost)
        {
        // The leg's cost as the local routers count it, so that a best-order search can compare legs.
        const bool byDistance = profile.shortest && !profile.shortestByTime;
        // No route costs 0.
        const double cost = !route ? 0 : byDistance ? route->Distance() : route->Time() * Router::KCostPerSecond;
        *aCost = cost > 0 && cost < 1.8e19 ? uint64_t(std::llround(cost)) : 0;
        }
    }

void OnlineRouter::AppendRoute(Route& aRoute)
    {
    // Without a calculated leg nothing is appended.
    if (route)
        RouteBuilder(aRoute).Append(*route);
    }

void OnlineRouter::AppendRouteGeometry(Contour&, std::vector<Router::TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

void OnlineRouter::ClearRoute()
    {
    route.reset();
    }

bool OnlineRouter::CanSetProfile()
    {
    const HalvorineCore::RouterType type = database.OnlineRouterType();
    return type == HalvorineCore::RouterType::KAStar || type == HalvorineCore::RouterType::KTurnExpanded;
    }

const RouteProfile* OnlineRouter::BuiltInProfile(unsigned aIndex)
    {
    // An index past the list gives null rather than throwing.
    return aIndex < profiles.size() ? &profiles[aIndex] : nullptr;
    }

void OnlineRouter::SetBuiltInProfile(unsigned aIndex)
    {
    if (aIndex >= profiles.size())
        throw Result(KErrorNotFound);
    profileIndex = aIndex;
    profile = profiles[aIndex];
    }

bool OnlineRouter::DrivingSideKnown()
    {
    return database.DrivingSideKnown();
    }

std::unique_ptr<Router::CRouter> Router::NewOnlineRouter(const std::shared_ptr<CMap>& aMap, CMapDataBase& aDataBase)
    {
    // The web-service router takes the map and the database's key; every other type gets this
    // class.
    if (aDataBase.OnlineRouterType() == HalvorineCore::RouterType::KWebService)
        return std::make_unique<MapboxRouter>(aMap, aDataBase.ApiKey());
    return std::make_unique<OnlineRouter>(aDataBase);
    }

} // namespace HalvorineCore
