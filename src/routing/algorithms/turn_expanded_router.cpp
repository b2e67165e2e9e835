#include "routing/algorithms/turn_expanded_router.h"

#include "core/result.h"

// The operations of route points, the search and route assembly, until they are built: each
// throws KErrorUnimplemented, and CTurnExpandedRouter::KCanRoute keeps the route server from
// making the router meanwhile.

namespace HalvorineCore {

void CTurnExpandedRouter::CalculateRoute(const RoutePointInternal&, const RoutePointInternal&, bool, uint64_t*, RouteCreationData*)
    {
    throw Result(KErrorUnimplemented);
    }

void CTurnExpandedRouter::AppendRoute(Route&)
    {
    throw Result(KErrorUnimplemented);
    }

void CTurnExpandedRouter::AppendRouteGeometry(Contour&, std::vector<Router::TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

std::vector<Router::TArcAndDirection> CTurnExpandedRouter::NearestArcs(const RoutePointInternal&)
    {
    throw Result(KErrorUnimplemented);
    }

void CTurnExpandedRouter::ClearRoute()
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore
