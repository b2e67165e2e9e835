// The compact turn-expanded router, over the turn-expanded graph of route table 18 of one
// database, read whole when the router is made.
#pragma once

#include <memory>
#include <vector>

#include "routing/algorithms/compact_route_graph.h"
#include "routing/router.h"

namespace HalvorineCore {

/**
RouterType 2, like the router of table 13. Any profile may be set. Arcs, for dynamic routing
information and traffic, are the graph's nodes (CRouteGraph::ArcHandle). The last route stays
available for assembly until the next calculation, ClearRoute notwithstanding.
*/
class CTurnExpandedCompactRouter: public Router::CRouter
    {
    public:
    /** Throws KErrorUnimplemented for whole-metre data or no table 18, and the table's reading failures (10, 11, 17). */
    CTurnExpandedCompactRouter(std::shared_ptr<CMap> aMap, CMapDataBase& aDataBase);
    ~CTurnExpandedCompactRouter() override;

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KTurnExpanded; }
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    std::vector<Router::TArcAndDirection> NearestArcs(const RoutePointInternal& aPoint) override;
    void ClearRoute() override { }
    bool CanSetProfile() override { return true; }
    bool HandlesTrafficInfo() override { return true; }
    bool DrivingSideKnown() override { return m_drivingSideKnown; }
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> RoadTypeArray() override { return m_graph->RoadTypeArray(); }
    bool ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const override;
    Outline Range(Point aCentre, uint32_t aLimit) override;

    Compact::CRouteGraph& Graph() { return *m_graph; }

    private:
    std::unique_ptr<Compact::CRouteGraph> m_graph;
    bool m_drivingSideKnown = false;
    };

} // namespace HalvorineCore
