// The route search over the turn-expanded graph: A* from the start's route-point node to the
// end's, carrying whether restricted roads are still allowed, over labels that a new search
// number makes stale all at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/result.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KTeNoArc = 0xFFFFFFFF;
constexpr uint64_t KTeLargestOpenKey = 0xFFFFFFFE;
// Metres per degree of the estimate's sphere.
constexpr double KTeMetresPerDegree = 111319.49079327357;
constexpr double KTeRadiansPerDegree = 0.017453292519943295;
// The restricted states: restricted roads at the start, unrestricted roads, restricted roads at the end.
constexpr uint32_t KRestrictedAtEnd = 2;

uint32_t TeSaturatedSum(uint32_t aA, uint32_t aB)
    {
    return uint32_t(std::min<uint64_t>(uint64_t(aA) + aB, Router::KImpassable));
    }

uint32_t RestrictedStateOf(const CRoadNodeLabel& aLabel)
    {
    return (aLabel.flags & CRoadNodeLabel::KRestrictedStateMask) >> CRoadNodeLabel::KRestrictedStateShift;
    }

/**
The state after entering a node: restricted roads may be used from the start until the first
unrestricted one, and again once the route has left the unrestricted ones, but never between.
*/
uint32_t NextRestrictedState(uint32_t aArc, uint32_t aParentState, bool aRestricted)
    {
    if (aArc == KTeNoArc)
        return aRestricted ? 0 : 1;
    return aParentState + (((aParentState & 1) == 0) != aRestricted ? 1 : 0);
    }

void SetRestrictedState(CRoadNodeLabel& aLabel, uint32_t aState)
    {
    aLabel.flags = uint8_t((aLabel.flags & ~CRoadNodeLabel::KRestrictedStateMask) | (aState << CRoadNodeLabel::KRestrictedStateShift));
    }

} // namespace

void CTurnExpandedRouter::ComputeTemporaryCosts()
    {
    std::vector<CRoadNode>& graph = *nodes;
    for (size_t i = graph.size() - temporaryNodeCount; i < graph.size(); i++)
        {
        CRoadNode& node = graph[i];
        node.Precompute(profileInternal);
        // Route-point nodes stay restricted, so that a route may start or end among restricted roads.
        if (node.mapObjectId == 0)
            node.restricted = true;
        }
    for (const auto& saved: savedSplitNodes)
        graph[saved.second].Precompute(profileInternal);
    for (size_t i = turnArcs.size() - temporaryArcCount; i < turnArcs.size(); i++)
        std::tie(turnArcs[i].cost, turnArcs[i].time) = turnArcs[i].turnFlags.CostAndTime(profileInternal);
    }

void CTurnExpandedRouter::StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aSnap)
    {
    ClearRoute();
    if (costProfileId != profileInternal.id)
        ComputeGraphCosts();
    startNode = NearestNode(aStart, aSnap, true, !aSnap);
    endNode = NearestNode(aEnd, aSnap, false, !aSnap);
    // Points that meet the same road at the same place need no drive between them, but the search
    // could only leave the start's place and come back to it: the route of such points runs
    // straight from one to the other. (The splits' points may differ by the rounding of a unit.)
    const CRoadNode& startRoad = (*nodes)[turnArcs[(*nodes)[startNode].outArcs[0]].toNode];
    const CRoadNode& endRoad = (*nodes)[turnArcs[(*nodes)[endNode].outArcs[0]].toNode];
    if (startRoad.dataBase == endRoad.dataBase && startRoad.mapObjectId == endRoad.mapObjectId &&
        std::abs(int64_t(startRoad.position.x) - endRoad.position.x) <= 1 && std::abs(int64_t(startRoad.position.y) - endRoad.position.y) <= 1)
        JoinNodes(startNode, endNode);
    ComputeTemporaryCosts();

    const CRoadNode& start = (*nodes)[startNode];
    // The estimate aims at the point where the end's road is split, not at the end node itself: that
    // node may lie off the road (the route point as given, or a metre behind it), and a straight
    // line to it could then be longer than the drive, overestimating the cost left and losing the
    // cheapest route. The split's far part starts at that point.
    const CRoadNode& end = (*nodes)[turnArcs[(*nodes)[endNode].outArcs[0]].toNode];
    destinationLongitude = end.longitude;
    destinationLatitude = end.latitude;
    cosineFactor = std::cos(std::max(std::fabs(double(end.latitude)), std::fabs(double(start.latitude))) * KTeRadiansPerDegree);
    OpenNode(labels[startNode], KTeNoArc, 0, 0);
    }

void CTurnExpandedRouter::OpenNode(CRoadNodeLabel& aLabel, uint32_t aArc, uint32_t aCost, uint32_t aParentState)
    {
    const CRoadNode& node = (*nodes)[size_t(&aLabel - labels.data())];
    const double dx = (double(node.longitude) - destinationLongitude) * cosineFactor;
    const double dy = double(node.latitude) - destinationLatitude;
    // A search with no end, the plain search of ranges and matrices, goes by cost alone.
    const double estimate = endNode == KNoNode ? 0 : double(profileInternal.minWeight) * (std::sqrt(dx * dx + dy * dy) * KTeMetresPerDegree);
    if (estimate > double(KTeLargestOpenKey))
        return;
    const uint64_t key = aCost + uint64_t(estimate);
    if (key > KTeLargestOpenKey)
        return;
    aLabel.searchNumber = searchNumber;
    aLabel.arc = aArc;
    aLabel.cost = aCost;
    aLabel.key = uint32_t(key);
    aLabel.flags = uint8_t((aLabel.flags & CRoadNodeLabel::KTarget) | CRoadNodeLabel::KReached);
    SetRestrictedState(aLabel, NextRestrictedState(aArc, aParentState, node.restricted));
    heap.Push(&aLabel, aLabel.key);
    }

void CTurnExpandedRouter::PromoteNode(CRoadNodeLabel& aLabel, uint32_t aArc, uint32_t aCost, uint32_t aParentState)
    {
    const CRoadNode& node = (*nodes)[size_t(&aLabel - labels.data())];
    aLabel.arc = aArc;
    // The estimate stays what it was.
    aLabel.key = aCost + (aLabel.key - aLabel.cost);
    aLabel.cost = aCost;
    SetRestrictedState(aLabel, NextRestrictedState(aArc, aParentState, node.restricted));
    heap.Push(&aLabel, aLabel.key);
    }

bool CTurnExpandedRouter::CalculateRouteStep()
    {
    if (found)
        return false;
    steps++;
    CRoadNodeLabel* label = nullptr;
    while (!heap.empty())
        {
        const auto top = heap.Top();
        heap.Pop();
        const bool settled = top.node->searchNumber == searchNumber && (top.node->flags & CRoadNodeLabel::KSettled);
        if (!settled && top.key == top.node->key)
            {
            label = top.node;
            break;
            }
        }
    if (!label)
        return false;
    label->searchNumber = searchNumber;
    label->flags |= CRoadNodeLabel::KSettled;
    const uint32_t index = uint32_t(label - labels.data());
    if (index == endNode)
        {
        found = true;
        return false;
        }

    ExpandNode(*label);
    return true;
    }

void CTurnExpandedRouter::ExpandNode(const CRoadNodeLabel& aLabel)
    {
    const CRoadNode& node = (*nodes)[size_t(&aLabel - labels.data())];
    const uint32_t c = TeSaturatedSum(aLabel.cost, node.cost);
    const uint32_t state = RestrictedStateOf(aLabel);
    for (size_t i = 0; i < node.outArcs.size(); i++)
        {
        const uint32_t a = node.outArcs[i];
        const CTurnArc& arc = turnArcs[a];
        if (arc.cost == Router::KImpassable)
            continue;
        CRoadNodeLabel& to = labels[arc.toNode];
        const bool current = to.searchNumber == searchNumber;
        if (current && (to.flags & CRoadNodeLabel::KSettled))
            continue;
        if (state == KRestrictedAtEnd && !(*nodes)[arc.toNode].restricted)
            continue;
        const uint64_t e = uint64_t(c) + arc.cost;
        if (e > KTeLargestOpenKey)
            continue;
        if (!current)
            OpenNode(to, a, uint32_t(e), state);
        else if (e < to.cost)
            PromoteNode(to, a, uint32_t(e), state);
        }
    }

void CTurnExpandedRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                                         RouteCreationData* aData)
    {
    if (aCost)
        *aCost = 0;
    if (aData)
        *aData = RouteCreationData();
    StartRoute(aStart, aEnd, aNearestNode);
    found = false;
    while (CalculateRouteStep())
        {
        }
    routeCalculationCost = int32_t(std::min<uint32_t>(steps, 0x7FFFFFFF));
    if (!found)
        throw Result(KErrorRouteStartAndEndNotConnected);

    route.clear();
    for (uint32_t n = endNode;; n = turnArcs[labels[n].arc].fromNode)
        {
        route.push_back(n);
        if (n == startNode)
            break;
        // Every label on the way was set by this search through an arc; anything else is a damaged graph.
        if (labels[n].arc >= turnArcs.size() || route.size() > nodes->size())
            throw Result(KErrorCorrupt);
        }
    std::reverse(route.begin(), route.end());
    if (aCost)
        *aCost = labels[endNode].cost;
    }

void CTurnExpandedRouter::ClearRoute()
    {
    startNode = KNoNode;
    endNode = KNoNode;
    heap = TRouteQueue<CRoadNodeLabel>();
    route.clear();
    found = false;
    steps = 0;
    routeCalculationCost = 0;
    searchNumber++;
    UndoTemporaryChanges();
    }

} // namespace HalvorineCore
