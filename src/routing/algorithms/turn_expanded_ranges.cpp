// Ranges, connectivity groups and mutual accessibility over the turn-expanded graph, and whether
// a node's road meets a speed-limit polygon.
#include "routing/algorithms/turn_expanded_router.h"

#include "core/result.h"

namespace HalvorineCore {

bool CTurnExpandedRouter::ArcIntersects(const void*, const Router::CPolygonSpeedLimit&) const
    {
    throw Result(KErrorUnimplemented);
    }

bool CTurnExpandedRouter::NodeIntersects(const CRoadNode&, const Router::CPolygonSpeedLimit&) const
    {
    throw Result(KErrorUnimplemented);
    }

Outline CTurnExpandedRouter::Range(Point, uint32_t)
    {
    throw Result(KErrorUnimplemented);
    }

void CTurnExpandedRouter::MarkConnectivity()
    {
    throw Result(KErrorUnimplemented);
    }

bool CTurnExpandedRouter::MutuallyAccessible(const std::vector<RoutePointInternal>&, std::vector<uint32_t>*)
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore
