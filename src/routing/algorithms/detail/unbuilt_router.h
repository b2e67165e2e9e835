// The base of the routers whose algorithms are still to come: making one fails with
// KErrorUnimplemented, so that the route server reports their route tables as unsupported
// instead of routing wrongly. Each router drops this base for Router::CRouter when it is built.
#pragma once

#include <memory>
#include <vector>

#include "routing/router.h"

namespace HalvorineCore::Router::Detail {

class CUnbuiltRouter: public CRouter
    {
    public:
    /** Throws KErrorUnimplemented. */
    explicit CUnbuiltRouter(std::shared_ptr<CMap> aMap);

    // Never reached, since no object is ever made; each throws KErrorUnimplemented.
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    void AppendRouteGeometry(Contour& aContour, std::vector<TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    void ClearRoute() override;
    bool CanSetProfile() override;
    bool HandlesTrafficInfo() override;
    bool DrivingSideKnown() override;
    };

} // namespace HalvorineCore::Router::Detail
