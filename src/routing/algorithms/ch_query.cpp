// The route query over a stored contraction hierarchy: two upward searches from the route points
// that meet at the best node, the found arcs unpacked shortcut by shortcut into real arcs, and
// one route segment for each of those.
#include "routing/algorithms/ch_router.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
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
// The list of expanded nodes is first cleared of those no longer alive at this size.
constexpr size_t KFirstExpandedNodesPruning = 1024;
// A node's record is fetched ahead this far when the search meets it: the node and a few arc entries.
constexpr size_t KCacheLine = 64;
constexpr size_t KPrefetchedBytes = 3 * KCacheLine;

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

CContractionHierarchyRouterForProfile::TNodeArc::TNodeArc(int64_t aNode, const TArc* aArc)
    {
    if (!aArc)
        return;
    const bool fromStart = aArc->startNode == aNode;
    neighbour = fromStart ? aArc->endNode : aArc->startNode;
    cost = aArc->cost;
    // A one-way arc may be travelled from its start node to its end node, or the other way when
    // its backward flag is set.
    const FeatureInfo info = aArc->featureInfo;
    const bool passable = cost != KImpassable;
    const bool along = passable && !(info.OneWay() && info.Backward());
    const bool against = passable && !(info.OneWay() && !info.Backward());
    out = fromStart ? along : against;
    in = fromStart ? against : along;
    restricted = aArc->restrictionList != nullptr;
    }

void CContractionHierarchyRouterForProfile::ExpandNode(TNode& aNode)
    {
    // Kept only once every arc has read: a record that fails to read fails every query that
    // reaches it. The entries are written in place, and stand for nothing until then.
    const std::span<const int64_t> arcs = aNode.Arcs();
    const std::span<TNodeArc> entries = aNode.ArcEntries();
    std::vector<TNodeArcRecord> records(arcs.size());
    for (size_t i = 0; i < arcs.size(); i++)
        {
        TArcRef arc = Arc(arcs[i], true);
        if (arcs[i] <= KLastTemporaryArc)
            {
            entries[i] = TNodeArc();
            entries[i].temporary = true;
            continue;
            }
        entries[i] = TNodeArc(aNode.id, arc.get());
        records[i].record = std::move(arc);
        }
    if (m_expandedNodes.size() >= 2 * m_expandedNodesPruned)
        {
        std::erase_if(m_expandedNodes, [](const std::weak_ptr<TNode>& aNode) { return aNode.expired(); });
        m_expandedNodesPruned = std::max<size_t>(m_expandedNodes.size(), KFirstExpandedNodesPruning);
        }
    m_expandedNodes.push_back(aNode.weak_from_this());
    aNode.arcRecords = std::move(records);
    aNode.expanded = true;
    }

CContractionHierarchyRouterForProfile::TNode::~TNode()
    {
    // A node released by this one may release others in turn, as far as the links lead.
    std::vector<TNodeRef> released;
    for (TNodeArcRecord& record: arcRecords)
        if (record.neighbourRecord)
            released.push_back(std::move(record.neighbourRecord));
    while (!released.empty())
        {
        TNodeRef node = std::move(released.back());
        released.pop_back();
        // Queries run one at a time (no other thread holds records), so a count of 1 means this is the last holder.
        if (node.use_count() == 1)
            for (TNodeArcRecord& record: node->arcRecords)
                if (record.neighbourRecord)
                    released.push_back(std::move(record.neighbourRecord));
        }
    }

template <class F> void CContractionHierarchyRouterForProfile::ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax)
    {
    const size_t search = aForward ? 0 : 1;
    TNode& node = *aNode->node;
    if (!node.expanded)
        ExpandNode(node);
    if (Stalled(*aNode, aForward))
        return;
    const bool split = m_startArcId != 0 || m_endArcId != 0;
    const std::span<const TNodeArc> entries = node.ArcEntries();
    const std::span<const int64_t> arcs = node.Arcs();
    TNodeArc temporary;
    for (size_t i = 0; i < entries.size(); i++)
        {
        // The arcs the route points split are travelled as their parts.
        if (split && (arcs[i] == m_startArcId || arcs[i] == m_endArcId))
            continue;
        const TNodeArc* entry = &entries[i];
        const TArcRef* arc = &node.arcRecords[i].record;
        if (entry->temporary)
            {
            // Temporary arcs are made anew for every query; ids are never negative (ReadId).
            arc = &m_temporaryArcs[size_t(arcs[i])];
            temporary = TNodeArc(node.id, arc->get());
            temporary.temporary = true;
            entry = &temporary;
            }
        // The backward search travels from the neighbour to the node.
        if (!(aForward ? entry->out : entry->in))
            continue;
        // The predecessor's record is visited only for an arc with restrictions, which few have.
        if (entry->restricted && aNode->predecessor)
            {
            const TArc& predecessor = **aNode->predecessor;
            if (aForward ? (*arc)->Restricted(predecessor) : predecessor.Restricted(**arc))
                continue;
            }
        const int64_t neighbourId = entry->neighbour;
        // The stall check has looked up the neighbours over the arcs the search could come down;
        // one without a slot then may have got one since, over another arc to it.
        TSearchSlot* slot = m_stallOnDemand && m_neighbourSlots[i] ? m_neighbourSlots[i] : m_searchSlots.Find(neighbourId);
        if (!slot)
            {
            TNodeRef owner;
            TNode* record = NeighbourRecord(node, i, *entry, owner);
            if (!record)
                continue;
            slot = &NewSlot(neighbourId, *record, std::move(owner));
            // Read when the node is settled, which is seldom long after: the node with as many of
            // its arc entries as most nodes have.
            const char* block = reinterpret_cast<const char*>(record);
            for (size_t line = 0; line < KPrefetchedBytes; line += KCacheLine)
                __builtin_prefetch(block + line);
            }
        else if (!slot->searches[search].met && neighbourId > KLastTemporaryNode)
            // The other search has the record: counted as the cache look-up it saves.
            m_nodeCacheHits++;
        TSearchNode& neighbour = slot->searches[search];
        if (neighbour.closed)
            continue;
        if (!neighbour.met)
            {
            neighbour.met = true;
            m_searchSizes[search]++;
            }
        aRelax(&neighbour, entry->cost, arc);
        }
    }

CContractionHierarchyRouterForProfile::TNode* CContractionHierarchyRouterForProfile::NeighbourRecord(TNode& aNode, size_t aIndex,
                                                                                                 const TNodeArc& aEntry, TNodeRef& aOwner)
    {
    if (aEntry.neighbourNode)
        {
        // Counted as the cache look-up it saves.
        m_nodeCacheHits++;
        return aEntry.neighbourNode;
        }
    aOwner = Node(aEntry.neighbour, true);
    TNode* record = aOwner.get();
    // Temporary arcs and nodes are made anew for every query; a loop leads back to the node itself.
    if (!record || aEntry.temporary || aEntry.neighbour <= KLastTemporaryNode || aEntry.neighbour == aNode.id)
        return record;
    aNode.ArcEntries()[aIndex].neighbourNode = record;
    aNode.arcRecords[aIndex].neighbourRecord = std::move(aOwner);
    return record;
    }

bool CContractionHierarchyRouterForProfile::Stalled(const TSearchNode& aNode, bool aForward)
    {
    // Stall on demand: a node the search reaches upwards may be reached more cheaply from a
    // higher node the search has reached too, over one of the node's arcs travelled downwards.
    // Its cost is then not its shortest, no route through it is the best, and its arcs need no
    // relaxing. That holds only while every cost the search gives is the shortest over the
    // hierarchy: a turn restriction that refuses a relaxation, or a route point's temporary arcs
    // (which skip the arc they split and price each part as the whole), break it, and a stall
    // could then cut off the only way the searches meet (see m_stallOnDemand).
    if (!m_stallOnDemand)
        return false;
    const TNode& node = *aNode.node;
    const size_t search = aForward ? 0 : 1;
    const TSearchNode* origin = aForward ? m_startNode : m_endNode;
    const std::span<const TNodeArc> entries = node.ArcEntries();
    m_neighbourSlots.resize(entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        {
        const TNodeArc& entry = entries[i];
        // Only the arcs the search could come down are looked at; the others' neighbours are
        // looked up when the arcs are relaxed. Temporary arcs change from query to query; no arc
        // is split while stalling is on.
        m_neighbourSlots[i] = nullptr;
        if (entry.temporary || !(aForward ? entry.in : entry.out))
            continue;
        TSearchSlot* slot = m_searchSlots.Find(entry.neighbour);
        m_neighbourSlots[i] = slot;
        if (!slot)
            continue;
        const TSearchNode& neighbour = slot->searches[search];
        if ((neighbour.predecessor || &neighbour == origin) && uint64_t(neighbour.cost) + entry.cost < aNode.cost)
            return true;
        }
    return false;
    }

CContractionHierarchyRouterForProfile::TSearchSlot& CContractionHierarchyRouterForProfile::NewSlot(int64_t aId, TNode& aNode, TNodeRef aOwner)
    {
    TSearchSlot& slot = m_searchSlots.Add(aId);
    for (TSearchNode& search: slot.searches)
        search.node = &aNode;
    slot.record = std::move(aOwner);
    return slot;
    }

TRouteCost CContractionHierarchyRouterForProfile::CostInOtherSearch(const TSearchNode* aNode, bool aForward) const
    {
    // Both searches' states of a node lie side by side in its slot, the forward one first: the
    // other one is found without looking the node up again, twice for every node settled.
    const TSearchNode& otherNode = aForward ? aNode[1] : aNode[-1];
    if (!otherNode.closed)
        return KImpassable;
    if (!m_restrictions)
        return otherNode.cost;
    const TArcRef* in = aForward ? aNode->predecessor : otherNode.predecessor;
    const TArcRef* out = aForward ? otherNode.predecessor : aNode->predecessor;
    if (in && out && (*out)->Restricted(**in))
        return KImpassable;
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
    TNodeRef start = NearestNode(aStart, true);
    TNodeRef end = NearestNode(aEnd, false);
    const bool met = Search(std::move(start), std::move(end));
    if (aData)
        {
        aData->counters[0] = m_nodeCacheHits + m_nodeRecordsRead;
        aData->counters[1] = m_nodeRecordsRead;
        aData->counters[2] = m_arcCacheHits + m_arcRecordsRead;
        aData->counters[3] = m_arcRecordsRead;
        }
    if (!met)
        throw Result(KErrorRouteStartAndEndNotConnected);
    if (aCost)
        *aCost = uint64_t(m_forwardMeetingNode->cost) + m_backwardMeetingNode->cost;
    CreateRouteArcArray();
    LoadRouteArcs();
    }

uint64_t CContractionHierarchyRouterForProfile::CalculateRouteBetweenNodes(int64_t aStartNode, int64_t aEndNode)
    {
    ClearRoute();
    TNodeRef start = Node(aStartNode, false);
    TNodeRef end = Node(aEndNode, false);
    if (!start || !end || !Search(std::move(start), std::move(end)))
        throw Result(KErrorRouteStartAndEndNotConnected);
    CreateRouteArcArray();
    return uint64_t(m_forwardMeetingNode->cost) + m_backwardMeetingNode->cost;
    }

bool CContractionHierarchyRouterForProfile::Search(TNodeRef aStart, TNodeRef aEnd)
    {
    const int64_t endId = aEnd->id;
    m_startNode = &NewSlot(aStart->id, *aStart, aStart).searches[0];
    TSearchSlot* end = m_searchSlots.Find(endId);
    m_endNode = &(end ? *end : NewSlot(endId, *aEnd, aEnd)).searches[1];
    m_startNode->met = m_endNode->met = true;
    m_searchSizes = { 1, 1 };
    m_restrictions = false;
    for (const TInputInfo& input: *m_inputs)
        if (m_profileIndex < input.profiles.size() && !input.profiles[m_profileIndex].restrictionLists.empty())
            m_restrictions = true;
    m_stallOnDemand = !m_restrictions && m_startNode->node->id > KLastTemporaryNode && endId > KLastTemporaryNode && m_startArcId == 0 &&
                      m_endArcId == 0;

    const TSearchNode* meeting = nullptr;
    TDijkstra<CContractionHierarchyRouterForProfile, TSearchNode, const TArcRef*, nullptr>::CalculateRoutesBidirectionally(*this, m_startNode,
                                                                                                                  m_endNode, meeting);
    routeCalculationCost = meeting ? int32_t(m_searchSizes[0] + m_searchSizes[1]) : 0;
    if (!meeting)
        return false;
    TSearchSlot& slot = *m_searchSlots.Find(meeting->node->id);
    if (!slot.searches[0].met || !slot.searches[1].met)
        return false;
    m_forwardMeetingNode = &slot.searches[0];
    m_backwardMeetingNode = &slot.searches[1];
    return true;
    }

void CContractionHierarchyRouterForProfile::CreateRouteArcArray()
    {
    m_unpackedArcs.clear();
    if (!m_forwardMeetingNode || !m_backwardMeetingNode)
        throw Result(KErrorNotFound);
    // The arcs from the meeting node back to each search's origin; predecessors lead to nodes
    // settled earlier, so a walk longer than its search's nodes comes from damaged data.
    const auto walkBack = [this](size_t aSearch, const TSearchNode* aNode, std::vector<const TArcRef*>& aArcs)
        {
        size_t steps = 0;
        for (const TSearchNode* node = aNode; node->predecessor;)
            {
            if (++steps > m_searchSizes[aSearch])
                throw Result(KErrorCorrupt);
            aArcs.push_back(node->predecessor);
            const TArc* arc = node->predecessor->get();
            const int64_t previous = arc->startNode == node->node->id ? arc->endNode : arc->startNode;
            const TSearchSlot* slot = m_searchSlots.Find(previous);
            if (!slot || !slot->searches[aSearch].met)
                throw Result(KErrorCorrupt);
            node = &slot->searches[aSearch];
            }
        };
    std::vector<const TArcRef*> arcs;
    walkBack(0, m_forwardMeetingNode, arcs);
    std::reverse(arcs.begin(), arcs.end());
    walkBack(1, m_backwardMeetingNode, arcs);

    m_expansions = 0;
    int64_t node = m_startNode->node->id;
    for (const TArcRef* reference: arcs)
        {
        const TArcRef arc = *reference;
        ExpandArc(node, arc, 0);
        node = arc->startNode == node ? arc->endNode : arc->startNode;
        }
    }

void CContractionHierarchyRouterForProfile::ExpandArc(int64_t aFrom, const TArcRef& aArc, unsigned aDepth)
    {
    if (!aArc->Shortcut())
        {
        m_unpackedArcs.push_back({ aArc, aFrom });
        return;
        }
    if (aDepth == KMaxShortcutDepth || ++m_expansions > KMaxExpansions)
        throw Result(KErrorCorrupt);
    const TArcRef first = SubArc(*aArc, 0);
    const TArcRef second = SubArc(*aArc, 1);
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

CContractionHierarchyRouterForProfile::TArcRef CContractionHierarchyRouterForProfile::SubArc(TArc& aShortcut, size_t aIndex)
    {
    TArcRef arc = aShortcut.subArcRecords[aIndex].lock();
    if (arc)
        {
        // Counted as the cache look-up it saves.
        m_arcCacheHits++;
        return arc;
        }
    const int64_t id = aIndex == 0 ? aShortcut.firstSubArc : aShortcut.secondSubArc;
    arc = Arc(id, false);
    if (!arc)
        throw Result(KErrorCorrupt);
    // Temporary arcs are made anew for every query.
    if (id > KLastTemporaryArc)
        aShortcut.subArcRecords[aIndex] = arc;
    return arc;
    }

void CContractionHierarchyRouterForProfile::LoadRouteArcs()
    {
    m_routeArcs.clear();
    m_routeArcs.reserve(m_unpackedArcs.size());
    for (const TUnpackedArc& unpacked: m_unpackedArcs)
        {
        TNodeRef from = Node(unpacked.from, false);
        if (!from)
            throw Result(KErrorRouteStartAndEndNotConnected);
        CRouteArc& routeArc = m_routeArcs.emplace_back();
        routeArc.arc = unpacked.arc;
        routeArc.geometry = unpacked.arc->GetContour(*this);
        const Contour& geometry = routeArc.geometry;
        if (geometry.Points() &&
            (geometry.Point(0).x != from->x || geometry.Point(0).y != from->y || geometry.Point(0).type != PointType::KOnCurve))
            routeArc.geometry = ReversedContour(geometry);
        routeArc.from = std::move(from);
        }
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
    m_searchSlots.Clear();
    m_searchSizes = { 0, 0 };
    m_unpackedArcs.clear();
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
