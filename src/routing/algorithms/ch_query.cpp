// The route query over a stored contraction hierarchy: two upward searches from the route points
// that meet at the best node, the found arcs unpacked shortcut by shortcut into real arcs, and
// one route segment for each of those.
#include "routing/algorithms/ch_router.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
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

// The walk back takes a predecessor's record from the reference at its start.
static_assert(std::is_standard_layout_v<CContractionHierarchyRouterForProfile::TNodeArcRecord> &&
              offsetof(CContractionHierarchyRouterForProfile::TNodeArcRecord, record) == 0);

CContractionHierarchyRouterForProfile::TNodeArc::TNodeArc(int64_t aNode, const TArc* aArc)
    {
    if (!aArc)
        return;
    const bool fromStart = aArc->startNode == aNode;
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
        records[i].node = &aNode;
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

namespace {

/** The node at an arc's other end from node aNode. */
int64_t ChOtherEnd(const CContractionHierarchyRouterForProfile::TArc& aArc, int64_t aNode)
    {
    return aArc.startNode == aNode ? aArc.endNode : aArc.startNode;
    }

} // namespace

template <class F> void CContractionHierarchyRouterForProfile::ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax)
    {
    const size_t search = aForward ? 0 : 1;
    TNode& node = TNode::Of(*aNode);
    if (!node.expanded)
        ExpandNode(node);
    if (Stalled(node, *aNode, aForward))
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
        TSearchNode* neighbour;
        if (TNode* linked = entry->neighbourNode)
            {
            // The link spares a cache look-up, and counts as one the first time the search meets the node.
            neighbour = &Meet(*linked, search, nullptr);
            if (neighbour->closed)
                continue;
            if (!neighbour->met)
                m_nodeCacheHits++;
            }
        else
            {
            TNodeRef owner;
            TNode* record = NeighbourRecord(node, i, **arc, entry->temporary, owner);
            if (!record)
                continue;
            neighbour = &Meet(*record, search, &owner);
            if (neighbour->closed)
                continue;
            }
        if (!neighbour->met)
            {
            neighbour->met = true;
            m_searchSizes[search]++;
            }
        aRelax(neighbour, entry->cost, arc);
        }
    }

CContractionHierarchyRouterForProfile::TSearchNode& CContractionHierarchyRouterForProfile::Meet(TNode& aNode, size_t aSearch, TNodeRef* aOwner)
    {
    if (aNode.query != m_query)
        {
        aNode.query = m_query;
        for (TSearchNode& state: aNode.searches)
            {
            state.predecessor = nullptr;
            state.cost = 0;
            state.closed = false;
            state.met = false;
            }
        if (aOwner && *aOwner)
            m_heldNodes.push_back(std::move(*aOwner));
        // Read when the node is settled, which is seldom long after: the node with as many of
        // its arc entries as most nodes have.
        const char* block = reinterpret_cast<const char*>(&aNode);
        for (size_t line = KCacheLine; line < KPrefetchedBytes; line += KCacheLine)
            __builtin_prefetch(block + line);
        }
    return aNode.searches[aSearch];
    }

CContractionHierarchyRouterForProfile::TNode* CContractionHierarchyRouterForProfile::NeighbourRecord(TNode& aNode, size_t aIndex, const TArc& aArc,
                                                                                                 bool aTemporary, TNodeRef& aOwner)
    {
    const int64_t neighbourId = ChOtherEnd(aArc, aNode.id);
    aOwner = Node(neighbourId, true);
    TNode* record = aOwner.get();
    // Temporary arcs and nodes are made anew for every query; a loop leads back to the node itself.
    if (!record || aTemporary || neighbourId <= KLastTemporaryNode || neighbourId == aNode.id)
        return record;
    aNode.ArcEntries()[aIndex].neighbourNode = record;
    aNode.arcRecords[aIndex].neighbourRecord = std::move(aOwner);
    return record;
    }

CContractionHierarchyRouterForProfile::TNode* CContractionHierarchyRouterForProfile::LinkLoadedNeighbour(TNode& aNode, size_t aIndex)
    {
    // A search may have met the neighbour only if its record is in memory: none is read here.
    const TArcRef& arc = aNode.arcRecords[aIndex].record;
    if (!arc)
        return nullptr;
    const int64_t neighbourId = ChOtherEnd(*arc, aNode.id);
    if (neighbourId <= KLastTemporaryNode || neighbourId == aNode.id)
        return nullptr;
    TNodeRef record = LoadedNode(neighbourId);
    TNode* neighbour = record.get();
    if (!neighbour)
        return nullptr;
    aNode.ArcEntries()[aIndex].neighbourNode = neighbour;
    aNode.arcRecords[aIndex].neighbourRecord = std::move(record);
    return neighbour;
    }

bool CContractionHierarchyRouterForProfile::Stalled(TNode& aNode, const TSearchNode& aState, bool aForward)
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
    const size_t search = aForward ? 0 : 1;
    const TSearchNode* origin = aForward ? m_startNode : m_endNode;
    const std::span<TNodeArc> entries = aNode.ArcEntries();
    for (size_t i = 0; i < entries.size(); i++)
        {
        // Only the arcs the search could come down are looked at. Temporary arcs change from
        // query to query; no arc is split while stalling is on.
        // An arc that costs as much as the node alone cannot stall it: its neighbour is not visited.
        const TNodeArc& entry = entries[i];
        if (entry.temporary || !(aForward ? entry.in : entry.out) || entry.cost >= aState.cost)
            continue;
        const TNode* neighbour = entry.neighbourNode ? entry.neighbourNode : LinkLoadedNeighbour(aNode, i);
        if (!neighbour || neighbour->query != m_query)
            continue;
        const TSearchNode& state = neighbour->searches[search];
        if ((state.predecessor || &state == origin) && uint64_t(state.cost) + entry.cost < aState.cost)
            return true;
        }
    return false;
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
    const int64_t startId = aStart->id;
    const int64_t endId = aEnd->id;
    TNode& start = *aStart;
    TNode& end = *aEnd;
    m_startNode = &Meet(start, 0, &aStart);
    m_endNode = &Meet(end, 1, &aEnd);
    m_startNode->met = m_endNode->met = true;
    m_searchSizes = { 1, 1 };
    m_restrictions = false;
    for (const TInputInfo& input: *m_inputs)
        if (m_profileIndex < input.profiles.size() && !input.profiles[m_profileIndex].restrictionLists.empty())
            m_restrictions = true;
    m_stallOnDemand = !m_restrictions && startId > KLastTemporaryNode && endId > KLastTemporaryNode && m_startArcId == 0 && m_endArcId == 0;

    const TSearchNode* meeting = nullptr;
    TDijkstra<CContractionHierarchyRouterForProfile, TSearchNode, const TArcRef*, nullptr>::CalculateRoutesBidirectionally(
        *this, m_startNode, m_endNode, meeting, m_queues[0], m_queues[1]);
    routeCalculationCost = meeting ? int32_t(m_searchSizes[0] + m_searchSizes[1]) : 0;
    if (!meeting)
        return false;
    TNode& node = const_cast<TNode&>(TNode::Of(*meeting));
    if (!node.searches[0].met || !node.searches[1].met)
        return false;
    m_forwardMeetingNode = &node.searches[0];
    m_backwardMeetingNode = &node.searches[1];
    return true;
    }

void CContractionHierarchyRouterForProfile::CreateRouteArcArray()
    {
    m_unpackedArcs.clear();
    m_ownUnpackedArcs.clear();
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
            // A stored arc's predecessor is the reference its node's record holds, and names that
            // node; a temporary arc's is one of the query's own. Either node is held by the query.
            const TArcRef* predecessor = node->predecessor;
            const TNode* previous = nullptr;
            if (predecessor >= m_temporaryArcs.data() && predecessor < m_temporaryArcs.data() + m_temporaryArcs.size())
                previous = LoadedNode(ChOtherEnd(**predecessor, TNode::Of(*node).id)).get();
            else
                previous = reinterpret_cast<const TNodeArcRecord*>(predecessor)->node;
            if (!previous || previous->query != m_query || !previous->searches[aSearch].met)
                throw Result(KErrorCorrupt);
            node = &previous->searches[aSearch];
            }
        };
    std::vector<const TArcRef*>& arcs = m_foundArcs;
    arcs.clear();
    walkBack(0, m_forwardMeetingNode, arcs);
    std::reverse(arcs.begin(), arcs.end());
    walkBack(1, m_backwardMeetingNode, arcs);

    // The found arcs are held by the records of the nodes the query holds, and so are their
    // unpackings: the route's arcs are taken from those without a reference to each.
    m_expansions = 0;
    int64_t node = TNode::Of(*m_startNode).id;
    for (const TArcRef* reference: arcs)
        {
        UnpackFoundArc(node, *reference);
        node = ChOtherEnd(**reference, node);
        }
    }

CContractionHierarchyRouterForProfile::TUnpacking::TUnpacking(std::vector<TUnpackedArc> aArcs, std::shared_ptr<size_t> aAllowance):
    arcs(std::move(aArcs)), m_allowance(std::move(aAllowance))
    {
    *m_allowance -= arcs.size();
    }

CContractionHierarchyRouterForProfile::TUnpacking::~TUnpacking()
    {
    *m_allowance += arcs.size();
    }

void CContractionHierarchyRouterForProfile::UnpackFoundArc(int64_t aFrom, const TArcRef& aArc)
    {
    TArc& arc = *aArc;
    if (!arc.Shortcut())
        {
        m_unpackedArcs.push_back(&m_ownUnpackedArcs.emplace_back(TUnpackedArc { aArc, aFrom }));
        return;
        }
    // A shortcut entered at neither end stands for nothing, and one whose arcs loop back is not kept.
    const int way = aFrom == arc.startNode ? 0 : aFrom == arc.endNode ? 1 : -1;
    if (way >= 0 && arc.unpackings[size_t(way)])
        {
        for (const TUnpackedArc& unpacked: arc.unpackings[size_t(way)]->arcs)
            m_unpackedArcs.push_back(&unpacked);
        return;
        }
    // The shortcuts' links lead to their sub-arcs without a reference taken for each; where one
    // has gone, the unpacking starts again and reads what is missing.
    std::vector<TUnpackedArc> unpacked;
    const size_t expansions = m_expansions;
    if (!ExpandLinkedArc(aFrom, arc, &aArc, nullptr, 0, unpacked))
        {
        unpacked.clear();
        m_expansions = expansions;
        ExpandArc(aFrom, aArc, 0, unpacked);
        }
    // Temporary arcs are made anew for every query.
    const bool keep = way >= 0 && unpacked.size() <= *m_unpackingAllowance &&
                      std::none_of(unpacked.begin(), unpacked.end(), [](const TUnpackedArc& aArc) { return aArc.arc->Temporary(); });
    if (!keep)
        {
        for (TUnpackedArc& own: unpacked)
            m_unpackedArcs.push_back(&m_ownUnpackedArcs.emplace_back(std::move(own)));
        return;
        }
    // The record is held by its node's record, which the query holds; its unpacking is set once and never changed.
    std::shared_ptr<const TUnpacking>& kept = arc.unpackings[size_t(way)];
    kept = std::make_shared<const TUnpacking>(std::move(unpacked), m_unpackingAllowance);
    for (const TUnpackedArc& own: kept->arcs)
        m_unpackedArcs.push_back(&own);
    }

namespace {

/**
The order in which a shortcut travelled from node aFrom passes its two sub-arcs: aFirstFirst
when its first sub-arc comes first, and aMiddle the node between them. False when neither
sub-arc meets aFrom: the shortcut then stands for nothing. The route may pass the shortcut either
way, and either sub-arc may be stored either way round.
*/
bool ChShortcutOrder(int64_t aFrom, const CContractionHierarchyRouterForProfile::TArc& aFirst,
                     const CContractionHierarchyRouterForProfile::TArc& aSecond, bool& aFirstFirst, int64_t& aMiddle)
    {
    aFirstFirst = aFrom == aFirst.startNode || aFrom == aFirst.endNode;
    if (aFirstFirst)
        aMiddle = aFrom == aFirst.startNode ? aFirst.endNode : aFirst.startNode;
    else if (aFrom == aSecond.startNode || aFrom == aSecond.endNode)
        aMiddle = aFrom == aSecond.startNode ? aSecond.endNode : aSecond.startNode;
    else
        return false;
    return true;
    }

} // namespace

bool CContractionHierarchyRouterForProfile::ExpandLinkedArc(int64_t aFrom, const TArc& aArc, const TArcRef* aRecord,
                                                            const std::weak_ptr<TArc>* aLink, unsigned aDepth, std::vector<TUnpackedArc>& aArcs)
    {
    if (!aArc.Shortcut())
        {
        TArcRef record = aRecord ? *aRecord : aLink->lock();
        if (!record)
            return false;
        aArcs.push_back({ std::move(record), aFrom });
        return true;
        }
    if (aDepth == KMaxShortcutDepth || ++m_expansions > KMaxExpansions)
        throw Result(KErrorCorrupt);
    const std::array<const TArc*, 2>& subArcs = aArc.subArcs;
    if (!subArcs[0] || !subArcs[1] || aArc.subArcRecords[0].expired() || aArc.subArcRecords[1].expired())
        return false;
    // Counted as the cache look-ups they save.
    m_arcCacheHits += 2;
    bool firstFirst = true;
    int64_t middle = 0;
    if (!ChShortcutOrder(aFrom, *subArcs[0], *subArcs[1], firstFirst, middle))
        return true;
    const size_t a = firstFirst ? 0 : 1;
    return ExpandLinkedArc(aFrom, *subArcs[a], nullptr, &aArc.subArcRecords[a], aDepth + 1, aArcs) &&
           ExpandLinkedArc(middle, *subArcs[1 - a], nullptr, &aArc.subArcRecords[1 - a], aDepth + 1, aArcs);
    }

void CContractionHierarchyRouterForProfile::ExpandArc(int64_t aFrom, const TArcRef& aArc, unsigned aDepth, std::vector<TUnpackedArc>& aArcs)
    {
    if (!aArc->Shortcut())
        {
        aArcs.push_back({ aArc, aFrom });
        return;
        }
    if (aDepth == KMaxShortcutDepth || ++m_expansions > KMaxExpansions)
        throw Result(KErrorCorrupt);
    const TArcRef first = SubArc(*aArc, 0);
    const TArcRef second = SubArc(*aArc, 1);
    bool firstFirst = true;
    int64_t middle = 0;
    if (!ChShortcutOrder(aFrom, *first, *second, firstFirst, middle))
        return;
    ExpandArc(aFrom, firstFirst ? first : second, aDepth + 1, aArcs);
    ExpandArc(middle, firstFirst ? second : first, aDepth + 1, aArcs);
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
        {
        aShortcut.subArcRecords[aIndex] = arc;
        aShortcut.subArcs[aIndex] = arc.get();
        }
    return arc;
    }

void CContractionHierarchyRouterForProfile::LoadRouteArcs()
    {
    m_routeArcs.clear();
    m_routeArcs.reserve(m_unpackedArcs.size());
    for (const TUnpackedArc* arc: m_unpackedArcs)
        {
        const TUnpackedArc& unpacked = *arc;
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
    Contour lastLeg;
    const int section = builder.NextLeg(lastLeg);
    const Contour* previous = &lastLeg;
    // The approach arcs of a route point on or beside its road have no length: no stretch of their own.
    size_t first = 0;
    size_t end = m_routeArcs.size();
    if (ZeroLength(m_routeArcs.front().geometry))
        first++;
    if (end - first > 1 && ZeroLength(m_routeArcs.back().geometry))
        end--;
    // The names of the last road read, which the next arcs along the same road share.
    String name;
    String ref;
    String destination;
    uint64_t namedId = 0;
    const CMapDataBase* namedDataBase = nullptr;
    for (size_t i = first; i < end; i++)
        {
        const CRouteArc& routeArc = m_routeArcs[i];
        const TArc& arc = *routeArc.arc;
        const Contour& geometry = routeArc.geometry;
        Turn turn;
        TJunctionInfo junction;
        const MapObject* road = nullptr;
        const ContourView in = previous->ContourByIndex(0);
        const Point junctionPoint = geometry.Points() ? geometry.Point(0).ToPoint() : Point(routeArc.from->x, routeArc.from->y);
        CreateTurn(turn, junction, junctionPoint, previous->Points() ? &in : nullptr, geometry.ContourByIndex(0), &road, &m_splitPoints,
                   nullptr);
        FeatureInfo featureInfo = FeatureInfo::FromWord(FeatureInfo::KOneWayFlag);
        if (road)
            {
            if (road->Id() == 0 || road->Id() != namedId || RoadDataBase(*road) != namedDataBase)
                {
                ReadRoadLabels(*road, locale, name, ref, destination);
                namedId = road->Id();
                namedDataBase = RoadDataBase(*road);
                }
            featureInfo = road->FeatureInfo();
            }
        else
            {
            name = ref = destination = String();
            namedId = 0;
            }
        // The hierarchy was made without dynamic information, which therefore never applies to its arcs.
        const double time = profileInternal.ArcTime(nullptr, TExtendedRoadType(arc.featureInfo),
                                                    int32_t(std::min<uint32_t>(arc.length, INT32_MAX)), true);
        builder.AppendSegment(junction, turn.junctionName, turn.junctionRef, geometry, name, ref, destination, featureInfo, double(arc.length),
                              time, section);
        previous = &geometry;
        }
    }

void CContractionHierarchyRouterForProfile::AppendRouteGeometry(Contour&, std::vector<TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

void CContractionHierarchyRouterForProfile::ClearRoute()
    {
    // The nodes' search states are the last query's, and stale from now.
    m_query++;
    m_heldNodes.clear();
    m_searchSizes = { 0, 0 };
    m_unpackedArcs.clear();
    m_ownUnpackedArcs.clear();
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
