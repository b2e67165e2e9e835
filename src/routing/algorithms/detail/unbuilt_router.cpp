/*
 * Gives every member of CUnbuiltRouter a body that throws KErrorUnimplemented, the constructor
 * included, so no CUnbuiltRouter is ever finished and its overrides cannot run.
 */
#include "routing/algorithms/detail/unbuilt_router.h"

#include <utility>

#include "core/result.h"

namespace HalvorineCore::Router::Detail {

CUnbuiltRouter::CUnbuiltRouter(std::shared_ptr<CMap> aMap):
    CRouter(std::move(aMap))
    {
    // The CRouter base, already built from the map, is destroyed as the exception leaves the
    // constructor.
    throw Result(KErrorUnimplemented);
    }

void CUnbuiltRouter::CalculateRoute(const RoutePointInternal&, const RoutePointInternal&, bool, uint64_t*, RouteCreationData*)
    {
    throw Result(KErrorUnimplemented);
    }

void CUnbuiltRouter::AppendRoute(Route&)
    {
    throw Result(KErrorUnimplemented);
    }

void CUnbuiltRouter::AppendRouteGeometry(Contour&, std::vector<TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

void CUnbuiltRouter::ClearRoute()
    {
    throw Result(KErrorUnimplemented);
    }

bool CUnbuiltRouter::CanSetProfile()
    {
    throw Result(KErrorUnimplemented);
    }

bool CUnbuiltRouter::HandlesTrafficInfo()
    {
    throw Result(KErrorUnimplemented);
    }

bool CUnbuiltRouter::DrivingSideKnown()
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore::Router::Detail
