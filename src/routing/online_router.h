// The router of online databases that calculate routes themselves, as a remote map server does,
// and the choice between it and the web service's router.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "routing/route_profile.h"
#include "routing/router.h"

namespace HalvorineCore {

class CMapDataBase;

/**
Passes each leg to its database's OnlineRoute. Its built-in profiles are those the database's
routing was made for, as the navigator lists them; a leg costs its time, or its length for a
shortest-distance profile, in the units of the routers' compiled profiles.
*/
class OnlineRouter: public Router::CRouter
    {
    public:
    /** The database is not owned and must outlive the router. */
    explicit OnlineRouter(CMapDataBase& aDataBase);

    HalvorineCore::RouterType RouterType() const override;
    /** Failures of the database's OnlineRoute pass unchanged. */
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    /** Throws KErrorUnimplemented. */
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    void ClearRoute() override;
    /** True for databases whose routing takes any profile (A* and turn-expanded). */
    bool CanSetProfile() override;
    unsigned BuiltInProfileCount() override { return unsigned(profiles.size()); }
    const RouteProfile* BuiltInProfile(unsigned aIndex) override;
    /** Throws KErrorNotFound when there is no such profile; else the profile becomes the router's. */
    void SetBuiltInProfile(unsigned aIndex) override;
    unsigned BuiltInProfileIndex() const override { return profileIndex; }
    bool HandlesTrafficInfo() override { return false; }
    bool DrivingSideKnown() override;

    CMapDataBase& database;
    std::vector<RouteProfile> profiles;
    uint32_t profileIndex = 0;
    /** The last calculated leg; null when there is none. */
    std::unique_ptr<Route> route;
    };

namespace Router {

/**
The router of an online database: the web service's router, with the database's key as its access
token, when the database routes through one (RouterType::KWebService); else an OnlineRouter.
*/
std::unique_ptr<CRouter> NewOnlineRouter(const std::shared_ptr<CMap>& aMap, CMapDataBase& aDataBase);

} // namespace Router

} // namespace HalvorineCore
