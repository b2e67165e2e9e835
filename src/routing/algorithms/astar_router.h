// The A* router: a goal-directed search over the A* road network for one leg at a time, and the
// range and time-and-distance searches over the same network through the shared Dijkstra search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/junction.h"
#include "routing/router.h"

namespace HalvorineCore {
class RouteExtension;
}

namespace HalvorineCore::AStar {

class TLegRoads;

/**
RouterType 1. Searches separate by a query generation stamped into the nodes they touch: a node
of another generation reads as unreached, so no node is ever reset. Restricted roads are open
only inside the restricted areas around the two ends of a route.
*/
class CRouter: public Router::CRouter
    {
    public:
    using TRouteCost = Router::TRouteCost;

    /**
    Reads the first database's route tables when aUseStoredTables and they are there, else builds
    the network from the roads of all databases (within aClip when given). Throws
    KErrorInvalidParameter for no database and KErrorGeneral for a null first one.
    */
    CRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, bool aUseStoredTables, const Rect* aClip);
    ~CRouter() override;

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KAStar; }
    /**
    Throws KErrorNoRoadsNearStartOfRoute or KErrorNoRoadsNearEndOfRoute when no road is near an
    end, KErrorRouteStartAndEndNotConnected when the ends are not connected.
    */
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    /**
    Throws KErrorGeneral for a node of the leg without an arc into it, and
    KErrorTrafficRouteNotMatched when aLocationReference does not fit the leg.
    */
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    /** The nearest arc forwards, then backwards; KErrorNoRoadsNearStartOfRoute when no road is near. */
    std::vector<Router::TArcAndDirection> NearestArcs(const RoutePointInternal& aPoint) override;
    void ClearRoute() override;
    bool CanSetProfile() override { return true; }
    bool HandlesTrafficInfo() override { return true; }
    bool DrivingSideKnown() override { return m_drivingSideKnown; }
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> RoadTypeArray() override;
    bool ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const override;
    /** Turn costs and turn restrictions take no part in ranges. */
    Outline Range(Point aCentre, uint32_t aLimit) override;
    /** Routes chosen by cost without turns; the times are the arcs' times. aProgress is not called. */
    std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                const LocationMatchParam& aMatchParam,
                                                std::function<void(double, double)>* aProgress) override;
    /** The area the network was built from; all zero for one read from route tables. */
    Rect Extent() override;

    /** Snaps both points and opens the start node. */
    void StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode);
    /** Settles one node; false once the end node is settled. Throws KErrorRouteStartAndEndNotConnected when the open list runs empty. */
    bool CalculateRouteStep();
    /** The cost of reaching the other end of aArc from aFrom, the turn at aFrom included. */
    TRouteCost CostFromStart(const TArc& aArc, const CNode* aFrom) const;
    /** The turn from aInArc (null, or not an arc of the node: arriving at aInAngle on aInRoadType) onto aOutArc. */
    Router::TJunctionInfo JunctionInfo(const CNode& aNode, const TArc* aInArc, const TArc& aOutArc, double aInAngle,
                                       const Router::TExtendedRoadType* aInRoadType) const;
    /** Whether the arc is usable only near the ends of a route, travelled away from aFrom; from either end when aFrom is null. */
    bool Restricted(const TArc& aArc, const CNode* aFrom) const;
    /** When every road at the node is restricted, opens the restricted area around it to this query. */
    void AuthoriseNodeRecursively(CNode* aNode);
    /** Seconds to travel aArc away from aFrom. */
    double Time(const TArc& aArc, const CNode* aFrom) const;

    // What the shared Dijkstra search asks of its router. The search runs forwards only.
    TRouteCost Cost(const CNode* aNode) const { return aNode->generation == m_generation ? aNode->cost : 0; }
    void Set(CNode* aNode, TRouteCost aCost, TArc* aArc);
    void Close(CNode* aNode);
    bool IsReached(const CNode* aNode) const { return aNode->generation == m_generation; }
    template <class F> void ForEachArc(CNode* aNode, bool aForward, F&& aVisit);
    bool IsTarget(const CNode* aNode) const { return (aNode->flags & CNode::KTarget) != 0; }
    void SetTarget(CNode* aNode, bool aOn) { SetFlag(aNode, CNode::KTarget, aOn); }
    void SetTargetReached(CNode* aNode, bool aOn) { SetFlag(aNode, CNode::KTargetReached, aOn); }

    CRouteInfo& Network() { return *m_network; }
    const CRouteInfo& Network() const { return *m_network; }
    /** The nodes of the calculated leg, start first. */
    const std::vector<CNode*>& RouteNodes() const { return m_routeNodes; }
    /** The start node lies 1 m back along the start point's heading, its access arc first on the route. */
    bool StartHeading() const { return m_startHeading; }
    uint32_t Steps() const { return m_steps; }

    private:
    bool Closed(const CNode* aNode) const { return aNode->generation == m_generation && (aNode->flags & CNode::KClosed); }
    bool Authorised(const CNode* aNode) const { return aNode->generation == m_generation && (aNode->flags & CNode::KAuthorised); }
    static void SetFlag(CNode* aNode, uint8_t aFlag, bool aOn) { aNode->flags = aOn ? aNode->flags | aFlag : aNode->flags & ~aFlag; }
    /** Stamps the node into this query; a node new to it loses the marks of an earlier one. */
    void Stamp(CNode* aNode);
    TRouteCost Heuristic(const CNode* aNode) const;
    /** The cost of the arc alone, travelled away from aFrom; KImpassable when it cannot be used. */
    TRouteCost ArcCost(const TArc& aArc, const CNode* aFrom) const;
    const Router::TExtendedRoadType& RoadType(const TArc& aArc, const CNode* aFrom) const;
    void OpenNode(CNode* aNode, TArc* aArc, TRouteCost aCost);
    void PromoteNode(CNode* aNode, TArc* aArc, TRouteCost aCost);
    /** The node a matrix point snaps to, or null when no road is near it (aNoRoad is the code that says so). */
    CNode* MatrixNode(const Point& aPoint, const LocationMatchParam& aMatchParam, bool aIsStart, uint32_t aNoRoad);
    /** Draws aArc from the node of cost aFromCost into a new contour of aOutline, as far as aLimit reaches. */
    void DrawRangeArc(Outline& aOutline, const TArc& aArc, const CNode* aFrom, TRouteCost aArcCost, TRouteCost aFromCost,
                      uint32_t aLimit) const;
    /** The road beyond aEnd, leading away from aNeighbour, up to the next junction; its roads read through aRoads. */
    RouteExtension Extension(CNode* aEnd, const CNode* aNeighbour, TLegRoads& aRoads) const;

    std::unique_ptr<CRouteInfo> m_network;
    Point m_destination;
    double m_destinationLongitude = 0;
    double m_destinationLatitude = 0;
    double m_longitudeScale = 0;
    CNode* m_startNode = nullptr;
    bool m_startHeading = false;
    CNode* m_endNode = nullptr;
    TRouteQueue<CNode> m_open;
    std::vector<CNode*> m_routeNodes;
    bool m_routeFound = false;
    TRouteCost m_bestCost = 0;
    uint32_t m_steps = 0;
    bool m_drivingSideKnown = false;
    int32_t m_generation = 0;
    /** The arcs of the junction being priced, kept to spare an allocation per turn. */
    mutable std::vector<Router::TRoadArcInfo> m_junctionArcs;
    };

template <class F> void CRouter::ForEachArc(CNode* aNode, bool, F&& aVisit)
    {
    const TRouteCost base = Cost(aNode);
    for (size_t i = 0; i < aNode->arcs.size(); i++)
        {
        TArc* arc = aNode->arcs[i];
        CNode* other = arc->OtherNode(aNode);
        if (Closed(other))
            continue;
        const TRouteCost cost = ArcCost(*arc, aNode);
        if (cost == Router::KImpassable)
            continue;
        const TRouteCost sum = base + cost;
        if (sum < base || sum == Router::KImpassable)
            continue;
        aVisit(other, cost, arc);
        }
    }

} // namespace HalvorineCore::AStar
