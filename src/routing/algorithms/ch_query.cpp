// The route query over a stored contraction hierarchy: two upward searches from the route points
// that meet at the best node, the found arcs unpacked shortcut by shortcut into real arcs, and
// one route segment for each of those.
#include "routing/algorithms/ch_router.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/result.h"
#include "mapdata/map_object.h"
#include "routing/algorithms/detail/reversed_contour.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/junction.h"
#include "routing/road_type.h"
#include "routing/route.h"
#include "routing/route_builder.h"

namespace HalvorineCore::Router {

namespace {

// No route unpacks into more arcs than this: stored data that goes beyond it loops.
constexpr size_t KMaxExpansions = size_t(1) << 24;

/** Whether all the points are one point: an approach arc of no length. */
bool ZeroLength(const Contour& aGeometry)
    {
    for (unsigned i = 1; i < aGeometry.Points(); i++)
        if (aGeometry.Point(i).x != aGeometry.Point(0).x || aGeometry.Point(i).y != aGeometry.Point(0).y)
            return false;
    return true;
    }

} // namespace

using TSearchNode = CContractionHierarchyRouterForProfile::TSearchNode;

template <class F> void CContractionHierarchyRouterForProfile::ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax)
    {
    TSearchMap& searchMap = aForward ? m_forwardNodes : m_backwardNodes;
    const TArcRef predecessor = aNode->predecessor ? Arc(aNode->predecessor, true) : nullptr;
    // The record stays alive while its arcs are walked, whatever the cache drops meanwhile.
    const TNodeRef node = aNode->node;
    if (node->arcRecords.size() != node->arcs.size())
        {
        // Kept only once every arc has read: a record that fails to read fails every query that reaches it.
        std::vector<TArcRef> records(node->arcs.size());
        for (size_t i = 0; i < node->arcs.size(); i++)
            records[i] = Arc(node->arcs[i], true);
        node->arcRecords = std::move(records);
        }
    for (size_t i = 0; i < node->arcs.size(); i++)
        {
        const int64_t arcId = node->arcs[i];
        // The arcs the route points split are travelled as their parts.
        if (arcId == m_startArcId || arcId == m_endArcId)
            continue;
        // Temporary arcs are made anew for every query.
        TArcRef temporary;
        if (arcId <= KLastTemporaryArc)
            temporary = Arc(arcId, true);
        const TArc* arc = arcId <= KLastTemporaryArc ? temporary.get() : node->arcRecords[i].get();
        if (!arc)
            continue;
        const bool fromStart = arc->startNode == node->id;
        const int64_t neighbourId = fromStart ? arc->endNode : arc->startNode;
        // The backward search travels from the neighbour to the node.
        const bool along = fromStart != !aForward;
        if (arc->featureInfo.OneWay() && along == arc->featureInfo.Backward())
            continue;
        if (arc->cost == KImpassable)
            continue;
        if (predecessor && (aForward ? arc->Restricted(*predecessor) : predecessor->Restricted(*arc)))
            continue;
        TSearchNode* neighbour;
        const auto found = searchMap.find(neighbourId);
        if (found != searchMap.end())
            {
            if (found->second->closed)
                continue;
            neighbour = found->second.get();
            }
        else
            {
            TNodeRef record = Node(neighbourId, true);
            if (!record)
                continue;
            neighbour = SearchNode(searchMap, record);
            }
        aRelax(neighbour, arc->cost, arcId);
        }
    }

TSearchNode* CContractionHierarchyRouterForProfile::SearchNode(TSearchMap& aMap, const TNodeRef& aNode)
    {
    auto searchNode = std::make_unique<TSearchNode>();
    searchNode->node = aNode;
    TSearchNode* result = searchNode.get();
    aMap[aNode->id] = std::move(searchNode);
    return result;
    }

TRouteCost CContractionHierarchyRouterForProfile::CostInOtherSearch(const TSearchNode* aNode, bool aForward) const
    {
    const TSearchMap& other = aForward ? m_backwardNodes : m_forwardNodes;
    const auto found = other.find(aNode->node->id);
    if (found == other.end() || !found->second->closed)
        return KImpassable;
    const TSearchNode& otherNode = *found->second;
    const int64_t forwardArc = aForward ? aNode->predecessor : otherNode.predecessor;
    const int64_t backwardArc = aForward ? otherNode.predecessor : aNode->predecessor;
    if (forwardArc && backwardArc)
        {
        auto& self = const_cast<CContractionHierarchyRouterForProfile&>(*this);
        const TArcRef in = self.Arc(forwardArc, true);
        const TArcRef out = self.Arc(backwardArc, true);
        if (in && out && out->Restricted(*in))
            return KImpassable;
        }
    return otherNode.cost;
    }

void CContractionHierarchyRouterForProfile::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode,
                                                           uint64_t* aCost, RouteCreationData* aData)
    {
    if (aCost)
        *aCost = std::numeric_limits<uint64_t>::max();
    if (aData)
        *aData = RouteCreationData();
    if (aNearestNode)
        throw Result(KErrorUnimplemented);
    ClearRoute();
    // The end point may be matched to the start point's temporary arcs, so the start goes first.
    std::unique_ptr<TSearchNode> start = NearestNode(aStart, true);
    std::unique_ptr<TSearchNode> end = NearestNode(aEnd, false);
    m_startNode = start.get();
    m_endNode = end.get();
    m_forwardNodes[m_startNode->node->id] = std::move(start);
    m_backwardNodes[m_endNode->node->id] = std::move(end);

    const TSearchNode* meeting = nullptr;
    TDijkstra<CContractionHierarchyRouterForProfile, TSearchNode, int64_t, 0>::CalculateRoutesBidirectionally(*this, m_startNode, m_endNode,
                                                                                                            meeting);
    routeCalculationCost = meeting ? int32_t(m_forwardNodes.size() + m_backwardNodes.size()) : 0;
    if (aData)
        {
        aData->counters[0] = m_nodeCacheHits + m_nodeRecordsRead;
        aData->counters[1] = m_nodeRecordsRead;
        aData->counters[2] = m_arcCacheHits + m_arcRecordsRead;
        aData->counters[3] = m_arcRecordsRead;
        }
    if (!meeting)
        throw Result(KErrorRouteStartAndEndNotConnected);
    const auto forward = m_forwardNodes.find(meeting->node->id);
    const auto backward = m_backwardNodes.find(meeting->node->id);
    if (forward == m_forwardNodes.end() || backward == m_backwardNodes.end())
        throw Result(KErrorRouteStartAndEndNotConnected);
    m_forwardMeetingNode = forward->second.get();
    m_backwardMeetingNode = backward->second.get();
    if (aCost)
        *aCost = uint64_t(m_forwardMeetingNode->cost) + m_backwardMeetingNode->cost;
    CreateRouteArcArray();
    }

void CContractionHierarchyRouterForProfile::CreateRouteArcArray()
    {
    m_routeArcs.clear();
    if (!m_forwardMeetingNode || !m_backwardMeetingNode)
        throw Result(KErrorNotFound);
    // The arcs from the meeting node back to each search's origin; predecessors lead to nodes
    // settled earlier, so a walk longer than its search's nodes comes from damaged data.
    const auto walkBack = [this](const TSearchMap& aMap, const TSearchNode* aNode, std::vector<int64_t>& aArcs)
        {
        size_t steps = 0;
        for (const TSearchNode* node = aNode; node->predecessor;)
            {
            if (++steps > aMap.size())
                throw Result(KErrorCorrupt);
            aArcs.push_back(node->predecessor);
            const TArcRef arc = Arc(node->predecessor, false);
            const int64_t previous = arc->startNode == node->node->id ? arc->endNode : arc->startNode;
            const auto found = aMap.find(previous);
            if (found == aMap.end())
                throw Result(KErrorCorrupt);
            node = found->second.get();
            }
        };
    std::vector<int64_t> arcs;
    walkBack(m_forwardNodes, m_forwardMeetingNode, arcs);
    std::reverse(arcs.begin(), arcs.end());
    walkBack(m_backwardNodes, m_backwardMeetingNode, arcs);

    m_expansions = 0;
    int64_t node = m_startNode->node->id;
    for (const int64_t id: arcs)
        {
        const TArcRef arc = Arc(id, false);
        ExpandArc(node, arc, 0);
        node = arc->startNode == node ? arc->endNode : arc->startNode;
        }
    }

void CContractionHierarchyRouterForProfile::ExpandArc(int64_t aFrom, const TArcRef& aArc, unsigned aDepth)
    {
    if (!aArc->Shortcut())
        {
        AppendRouteArc(aArc, aFrom);
        return;
        }
    if (aDepth == KMaxShortcutDepth || ++m_expansions > KMaxExpansions)
        throw Result(KErrorCorrupt);
    const TArcRef first = Arc(aArc->firstSubArc, false);
    const TArcRef second = Arc(aArc->secondSubArc, false);
    if (!first || !second)
        throw Result(KErrorCorrupt);
    // The route may pass the shortcut either way, and either sub-arc may be stored either way round.
    if (aFrom == first->startNode)
        {
        ExpandArc(aFrom, first, aDepth + 1);
        ExpandArc(first->endNode, second, aDepth + 1);
        }
    else if (aFrom != first->endNode)
        {
        if (aFrom == second->startNode)
            {
            ExpandArc(aFrom, second, aDepth + 1);
            ExpandArc(second->endNode, first, aDepth + 1);
            }
        else if (aFrom == second->endNode)
            {
            ExpandArc(aFrom, second, aDepth + 1);
            ExpandArc(second->startNode, first, aDepth + 1);
            }
        }
    else
        {
        ExpandArc(aFrom, first, aDepth + 1);
        ExpandArc(first->startNode, second, aDepth + 1);
        }
    }

void CContractionHierarchyRouterForProfile::AppendRouteArc(const TArcRef& aArc, int64_t aFrom)
    {
    TNodeRef from = Node(aFrom, false);
    if (!from)
        throw Result(KErrorRouteStartAndEndNotConnected);
    CRouteArc& routeArc = m_routeArcs.emplace_back();
    routeArc.arc = aArc;
    routeArc.geometry = aArc->GetContour(*this);
    const Contour& geometry = routeArc.geometry;
    if (geometry.Points() && (geometry.Point(0).x != from->x || geometry.Point(0).y != from->y || geometry.Point(0).type != PointType::KOnCurve))
        routeArc.geometry = ReversedContour(geometry);
    routeArc.from = std::move(from);
    }

void CContractionHierarchyRouterForProfile::AppendRoute(Route& aRoute)
    {
    if (m_routeArcs.empty() || !m_startNode)
        return;
    RouteBuilder builder(aRoute);
    Contour previous;
    const int section = builder.NextLeg(previous);
    // The approach arcs of a route point on or beside its road have no length: no stretch of their own.
    size_t first = 0;
    size_t end = m_routeArcs.size();
    if (ZeroLength(m_routeArcs.front().geometry))
        first++;
    if (end - first > 1 && ZeroLength(m_routeArcs.back().geometry))
        end--;
    for (size_t i = first; i < end; i++)
        {
        const CRouteArc& routeArc = m_routeArcs[i];
        const TArc& arc = *routeArc.arc;
        const Contour& geometry = routeArc.geometry;
        Turn turn;
        TJunctionInfo junction;
        const MapObject* road = nullptr;
        const ContourView in = previous.ContourByIndex(0);
        const Point junctionPoint = geometry.Points() ? geometry.Point(0).ToPoint() : Point(routeArc.from->x, routeArc.from->y);
        CreateTurn(turn, junction, junctionPoint, previous.Points() ? &in : nullptr, geometry.ContourByIndex(0), &road, &m_splitPoints,
                   nullptr);
        String name;
        String ref;
        String destination;
        FeatureInfo featureInfo = FeatureInfo::FromWord(FeatureInfo::KOneWayFlag);
        if (road)
            {
            name = String(road->StringAttributeForLocale(Text(), locale.c_str()));
            ref = String(road->StringAttributes().Attribute(String("ref")));
            destination = String(road->StringAttributes().Attribute(String("_d")));
            featureInfo = road->FeatureInfo();
            }
        // The hierarchy was made without dynamic information, which therefore never applies to its arcs.
        const double time = profileInternal.ArcTime(nullptr, TExtendedRoadType(arc.featureInfo),
                                                    int32_t(std::min<uint32_t>(arc.length, INT32_MAX)), true);
        builder.AppendSegment(junction, turn.junctionName, turn.junctionRef, geometry, name, ref, destination, featureInfo, double(arc.length),
                              time, section);
        previous = geometry;
        }
    }

void CContractionHierarchyRouterForProfile::AppendRouteGeometry(Contour&, std::vector<TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

void CContractionHierarchyRouterForProfile::ClearRoute()
    {
    m_forwardNodes.clear();
    m_backwardNodes.clear();
    m_routeArcs.clear();
    m_startNode = m_endNode = m_forwardMeetingNode = m_backwardMeetingNode = nullptr;
    m_startArcId = m_endArcId = 0;
    m_arcCacheHits = m_arcRecordsRead = m_nodeCacheHits = m_nodeRecordsRead = 0;
    m_temporaryArcs.fill(nullptr);
    m_temporaryNodes.fill(nullptr);
    for (Contour& contour: m_temporaryContours)
        contour = Contour();
    m_splitPoints.clear();
    m_expansions = 0;
    }

} // namespace HalvorineCore::Router
