/*
 * Routes over one database's compact route graph, which is loaded from that database's route layer
 * when the router is made. Every routing call passes straight to the graph, and the compiled
 * profile goes with it where the graph needs one. The graph keeps the last calculation, so
 * AppendRoute and AppendRouteGeometry read from it rather than from this class.
 */
#include "routing/algorithms/turn_expanded_compact_router.h"

#include <utility>

#include "mapdata/database/map_database.h"
#include "mapdata/reserved_names.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/route_param.h"

namespace HalvorineCore {

CTurnExpandedCompactRouter::CTurnExpandedCompactRouter(std::shared_ptr<CMap> aMap, CMapDataBase& aDataBase):
    CRouter(std::move(aMap)),
    m_graph(std::make_unique<Compact::CRouteGraph>(aDataBase, String(KRouteLayer))),
    m_drivingSideKnown(aDataBase.DrivingSideKnown())
    {
    // Compiles profileInternal at once, because CalculateRoute, NearestArcs and Range hand it to
    // the graph from the first call on.
    SetProfileInternal();
    }

CTurnExpandedCompactRouter::~CTurnExpandedCompactRouter() = default;

void CTurnExpandedCompactRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode,
                                                uint64_t* aCost, RouteCreationData* aData)
    {
    m_graph->CalculateRoute(profileInternal, aStart, aEnd, aNearestNode, aCost, aData);
    // The reported cost is the number of steps of the graph's calculation, converted to a 32-bit
    // signed value.
    routeCalculationCost = int32_t(m_graph->Calculation()->Steps());
    }

void CTurnExpandedCompactRouter::AppendRoute(Route& aRoute)
    {
    m_graph->AppendRoute(*this, aRoute);
    }

void CTurnExpandedCompactRouter::AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs,
                                                     const LRPoint* aLocationReference)
    {
    m_graph->AppendRouteGeometry(aContour, aArcs, aLocationReference);
    }

std::vector<Router::TArcAndDirection> CTurnExpandedCompactRouter::NearestArcs(const RoutePointInternal& aPoint)
    {
    return m_graph->NearestArcs(profileInternal, aPoint);
    }

bool CTurnExpandedCompactRouter::ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const
    {
    return m_graph->ArcIntersects(aArc, aLimit);
    }

Outline CTurnExpandedCompactRouter::Range(Point aCentre, uint32_t aLimit)
    {
    // Only the position is set; every other field of the route point keeps its default.
    RoutePointInternal point;
    point.point = aCentre;
    return m_graph->Range(profileInternal, point, aLimit);
    }

} // namespace HalvorineCore
