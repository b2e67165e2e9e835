// The search over the compact turn-expanded graph: A* between two route points, or Dijkstra's
// growth within a cost limit for a range, and the route it found turned into geometry.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"
#include "routing/algorithms/compact_route_graph.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/junction.h"

namespace HalvorineCore {

class LRPoint;
class Route;
class RoutePointInternal;

namespace Router {
class CRouter;
class TProfileInternal;
}

namespace Compact {

/**
One search at a time over one graph. Real nodes are 0 to N - 1; the start pseudo-node N + 1 and
the destination pseudo-node N + 2 stand for the route points. A node's cost, once it is queued,
includes the whole of its road (or the part of it between a route point and the road's end), so
a node is settled at the far end of its road. The tables are sized once for the graph; a search
resets only the entries it touched.
*/
class CRouteCalculation
    {
    public:
    using TRouteCost = Router::TRouteCost;
    static constexpr uint32_t KNone = 0xFFFFFFFF;

    /** Per-node search state. */
    class TNodeState
        {
        public:
        /** KNone: not reached. */
        uint32_t predecessor = KNone;
        TRouteCost cost = 0;
        /** Restricted roads may be used through this node. */
        bool authorised = false;
        bool settled = false;
        bool touched = false;
        };

    CRouteCalculation(const CRouteGraph& aGraph, const Router::TProfileInternal& aProfile);

    /** Readies the calculation for a new search under aProfile. */
    void Clear(const Router::TProfileInternal& aProfile);
    /** Matches both points to the graph (59, 60) and opens the start; aNearestNode moves each to its road's nearer end. */
    void StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode);
    /** Settles one node; false once the destination is settled. Throws KErrorRouteStartAndEndNotConnected when the queue runs empty. */
    bool CalculateRouteStep();
    /** The lines reachable from aPoint within aLimit, as polygons. */
    Outline Range(const RoutePointInternal& aPoint, uint32_t aLimit);

    /** The junction between a route point's access leg and its road, joined (aStart) or left, in either direction. */
    Router::TJunctionInfo JunctionInfo(const CRouteGraph::TNearestNodeInfo& aInfo, bool aStart, bool aForward) const;
    /** JunctionInfo for joining (aStart) or leaving the road of aNode, aNode's way, at the point of aInfo. */
    Router::TJunctionInfo JunctionInfoAt(const CRouteGraph::TNearestNodeInfo& aInfo, uint32_t aNode, bool aStart) const;

    // Assembly of the route found (compact_route_assembly.cpp).
    void AppendRoute(Router::CRouter& aRouter, Route& aRoute) const;
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) const;
    /** The node's part of the route in its direction of travel; cut records added to aSplits when given. */
    Contour NodeContour(uint32_t aNode, std::vector<std::array<OutlinePoint, 3>>* aSplits) const;
    /** Whole metres charged for a node of the route. */
    uint32_t NodeLength(uint32_t aNode) const;

    /** Start pseudo-node first, destination pseudo-node last; empty unless the last search succeeded. */
    const std::vector<uint32_t>& RouteNodes() const { return m_routeNodes; }
    TRouteCost ResultCost() const { return m_resultCost; }
    uint32_t StartPseudoNode() const { return m_startNode; }
    uint32_t DestinationPseudoNode() const { return m_destinationNode; }
    const CRouteGraph::TNearestNodeInfo& StartInfo() const { return m_startInfo; }
    const CRouteGraph::TNearestNodeInfo& EndInfo() const { return m_endInfo; }
    /** For a start on a junction, the nodes that leave it, which the start joins; for an end on one, those that arrive there. Else empty. */
    const std::vector<uint32_t>& JunctionLeaving() const { return m_junctionLeaving; }
    const std::vector<uint32_t>& JunctionArriving() const { return m_junctionArriving; }
    const std::vector<TNodeState>& States() const { return m_states; }
    /** Nodes settled by the last search. */
    uint32_t Steps() const { return m_steps; }

    private:
    TNodeState& State(uint32_t aNode);
    void OpenNode(uint32_t aNode, uint32_t aPredecessor, TRouteCost aCost);
    void OpenArc(uint32_t aNode, const CRouteGraph::TTurnArc& aArc, uint64_t aCost);
    /** The cost of the node's road (or part of it); KImpassable when it cannot be used. */
    TRouteCost NodeCost(uint32_t aNode) const;
    /** The part of the node's road that is charged, 0 to 1 ((m < l ? 1 : m) - l). */
    double ChargedFraction(uint32_t aNode) const;
    TRouteCost Heuristic(uint32_t aNode) const;
    void AuthoriseNodeRecursively(uint32_t aNode);
    bool Restricted(uint32_t aNode) const;
    /** Pops the cheapest node not yet settled and settles it; KNone when the queue is empty. */
    uint32_t PopNode();
    /** Opens the start pseudo-node and the arcs from it onto the start road. */
    void OpenStart();
    /**
    A route point with aNearestNode, or within a metre of an end of its road, is moved there; the
    nodes that start there (aStart) or end there are kept for the search, which joins the point to
    every road at that junction, not only to its own.
    */
    void MeetJunction(CRouteGraph::TNearestNodeInfo& aInfo, Point& aPosition, bool aNearestNode, bool aStart);
    /** The cost of a route point's access leg, across from the point to its road. */
    TRouteCost AccessCost(const CRouteGraph::TNearestNodeInfo& aInfo) const;
    void AddNodeToRange(uint32_t aNode, uint64_t aEntryCost, uint64_t aNodeCost);
    bool OnStartRoad(uint32_t aNode) const { return (aNode >> 1) == (m_startInfo.node >> 1) && aNode < m_graph.NodeCount(); }
    bool OnEndRoad(uint32_t aNode) const { return m_hasEnd && (aNode >> 1) == (m_endInfo.node >> 1) && aNode < m_graph.NodeCount(); }
    /** The destination lies behind the start on the start's directed node aNode. */
    bool DestinationBehindStart(uint32_t aNode) const;
    /** The end of a node's road in its direction of travel, in degrees; false for a node without its other direction. */
    bool NodeEnd(uint32_t aNode, double& aLongitude, double& aLatitude) const;
    Point NodePosition(uint32_t aNode) const;

    const CRouteGraph& m_graph;
    const Router::TProfileInternal* m_profile;
    CRouteGraph::TNearestNodeInfo m_startInfo;
    CRouteGraph::TNearestNodeInfo m_endInfo;
    bool m_hasEnd = false;
    uint32_t m_startNode;
    uint32_t m_destinationNode;
    TRouteCost m_destinationAccessCost = 0;
    Point m_startPosition;
    Point m_endPosition;
    /** For a start on a junction, the nodes that leave it; for an end on one, those that arrive there. Else empty. */
    std::vector<uint32_t> m_junctionLeaving;
    std::vector<uint32_t> m_junctionArriving;
    /** The ends of the end road, in degrees: the estimate aims at the nearer. */
    double m_targetLongitude[2] = { };
    double m_targetLatitude[2] = { };
    /** Cost per metre of great-circle distance that every road reached by a turn costs at least; 0 turns the estimate off. */
    double m_estimateFactor = 0;
    TRouteCost m_resultCost = Router::KImpassable;
    bool m_finished = false;
    TRouteQueue<TNodeState> m_queue;
    std::vector<TNodeState> m_states;
    std::vector<uint32_t> m_touched;
    std::vector<uint32_t> m_routeNodes;
    bool m_obeyOneWay = false;
    uint32_t m_rangeLimit = 0;
    bool m_rangeMode = false;
    Outline m_rangeOutline;
    uint32_t m_steps = 0;
    };

} // namespace Compact

} // namespace HalvorineCore
