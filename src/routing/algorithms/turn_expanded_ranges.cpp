// Ranges, connectivity groups and mutual accessibility over the turn-expanded graph, the plain
// cost-ordered search they run, and whether a node's road meets a speed-limit polygon.
#include "routing/algorithms/turn_expanded_router.h"

#include <algorithm>
#include <utility>

#include "core/result.h"
#include "routing/algorithms/detail/arc_box.h"
#include "routing/dynamic_routing_info.h"
#include "routing/isochrone.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KNoGroup = 0xFFFFFFFF;

/** The turns of the graph as lists by node, forwards or backwards, over the nodes a group may hold. */
class TTurnLists
    {
    public:
    TTurnLists(const std::vector<CRoadNode>& aNodes, const std::vector<CTurnArc>& aArcs, const std::vector<bool>& aPassable, bool aForward):
        m_first(aPassable.size() + 1)
        {
        const uint32_t count = uint32_t(aNodes.size());
        auto forEach = [&](auto&& aAdd)
            {
            for (uint32_t n = 0; n < count; n++)
                for (size_t i = 0; i < aNodes[n].outArcs.size(); i++)
                    {
                    const CTurnArc& arc = aArcs[aNodes[n].outArcs[i]];
                    if (arc.cost != Router::KImpassable && aPassable[arc.fromNode] && aPassable[arc.toNode])
                        aAdd(arc.fromNode, arc.toNode);
                    }
            // A route point's node, joined both ways to the two directions of its stretch.
            for (uint32_t n = 0; n < count - count % 2; n++)
                if (aPassable[n])
                    {
                    aAdd(n, count + n / 2);
                    aAdd(count + n / 2, n);
                    }
            };
        forEach([&](uint32_t aFrom, uint32_t aTo) { m_first[(aForward ? aFrom : aTo) + 1]++; });
        for (size_t n = 1; n < m_first.size(); n++)
            m_first[n] += m_first[n - 1];
        m_targets.resize(m_first.back());
        std::vector<uint32_t> next(m_first.begin(), m_first.end() - 1);
        forEach([&](uint32_t aFrom, uint32_t aTo) { m_targets[next[aForward ? aFrom : aTo]++] = aForward ? aTo : aFrom; });
        }

    const uint32_t* begin(uint32_t aNode) const { return m_targets.data() + m_first[aNode]; }
    const uint32_t* end(uint32_t aNode) const { return m_targets.data() + m_first[aNode + 1]; }

    private:
    std::vector<uint32_t> m_first;
    std::vector<uint32_t> m_targets;
    };

/**
Tarjan's strongly connected components of the nodes aMember admits, without recursion; returns
each node's component (KNoGroup for nodes left out) and the number of components.
*/
uint32_t StrongComponents(const TTurnLists& aTurns, const std::vector<bool>& aMember, std::vector<uint32_t>& aComponent)
    {
    const uint32_t count = uint32_t(aMember.size());
    std::vector<uint32_t> index(count, KNoGroup);
    std::vector<uint32_t> low(count, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, const uint32_t*>> calls;
    uint32_t next = 0;
    uint32_t components = 0;
    for (uint32_t root = 0; root < count; root++)
        {
        if (!aMember[root] || index[root] != KNoGroup)
            continue;
        auto visit = [&](uint32_t aNode)
            {
            index[aNode] = low[aNode] = next++;
            stack.push_back(aNode);
            calls.emplace_back(aNode, aTurns.begin(aNode));
            };
        visit(root);
        while (!calls.empty())
            {
            const uint32_t node = calls.back().first;
            const uint32_t*& turn = calls.back().second;
            if (turn != aTurns.end(node))
                {
                const uint32_t to = *turn++;
                if (!aMember[to])
                    continue;
                if (index[to] == KNoGroup)
                    visit(to);
                else if (aComponent[to] == KNoGroup)
                    low[node] = std::min(low[node], index[to]);
                continue;
                }
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[node]);
            if (low[node] == index[node])
                {
                uint32_t member = 0;
                do
                    {
                    member = stack.back();
                    stack.pop_back();
                    aComponent[member] = components;
                    }
                while (member != node);
                components++;
                }
            }
        }
    return components;
    }

/** The components of the unrestricted nodes that the restricted nodes next to aStart's, reached through restricted nodes alone, touch. */
std::vector<uint32_t> TouchedComponents(uint32_t aStart, const TTurnLists& aTurns, const std::vector<bool>& aRestricted,
                                        const std::vector<bool>& aCore, const std::vector<uint32_t>& aComponent,
                                        std::vector<uint32_t>& aStamp, uint32_t aStampValue)
    {
    std::vector<uint32_t> touched;
    std::vector<uint32_t> queue { aStart };
    aStamp[aStart] = aStampValue;
    while (!queue.empty())
        {
        const uint32_t node = queue.back();
        queue.pop_back();
        for (const uint32_t* to = aTurns.begin(node); to != aTurns.end(node); ++to)
            if (aCore[*to])
                touched.push_back(aComponent[*to]);
            else if (aRestricted[*to] && aStamp[*to] != aStampValue)
                {
                aStamp[*to] = aStampValue;
                queue.push_back(*to);
                }
        }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    return touched;
    }

} // namespace

void CTurnExpandedRouter::StartPlainSearch(uint32_t aNode)
    {
    endNode = KNoNode;
    heap = TRouteQueue<CRoadNodeLabel>();
    route.clear();
    found = false;
    steps = 0;
    searchNumber++;
    OpenNode(labels[aNode], KNoNode, 0, 0);
    }

CRoadNodeLabel* CTurnExpandedRouter::PeekMin()
    {
    while (!heap.empty())
        {
        CRoadNodeLabel* label = heap.Top().node;
        if (label->searchNumber == searchNumber && !(label->flags & CRoadNodeLabel::KSettled) && heap.Top().key == label->key)
            return label;
        heap.Pop();
        }
    return nullptr;
    }

void CTurnExpandedRouter::SettleMin(CRoadNodeLabel& aLabel)
    {
    heap.Pop();
    aLabel.flags |= CRoadNodeLabel::KSettled;
    }

void CTurnExpandedRouter::CalculateIsochrone(uint32_t aStart, uint32_t aLimit, const std::function<void(const CRoadNodeLabel*)>& aCallback)
    {
    StartPlainSearch(aStart);
    while (CRoadNodeLabel* label = PeekMin())
        {
        const CRoadNode& node = (*nodes)[size_t(label - labels.data())];
        const uint64_t through = uint64_t(label->cost) + node.cost;
        SettleMin(*label);
        // Only a node travelled to its end within the limit is reported.
        if (through >= aLimit)
            continue;
        steps++;
        ExpandNode(*label);
        aCallback(label);
        }
    }

Outline CTurnExpandedRouter::Range(Point aCentre, uint32_t aLimit)
    {
    ClearRoute();
    if (costProfileId != profileInternal.id)
        ComputeGraphCosts();
    RoutePointInternal point;
    point.point = aCentre;
    const uint32_t start = NearestNode(point, false, true, true);
    ComputeTemporaryCosts();
    Outline reached;
    CalculateIsochrone(start, aLimit, [&](const CRoadNodeLabel* aLabel)
        {
        Contour contour = NodeContour(uint32_t(aLabel - labels.data()), nullptr);
        reached.AppendContour() = std::move(contour);
        });
    return Router::IsochroneToPolygon(reached);
    }

/*
A group is a set of nodes between any two of which routes run both ways: a strongly connected
component. Reaching one node from another is not enough, for a route back may not exist. A route
point on a stretch joins both its directions both ways, so each node pair has a vertex for a
route point on it, and turning there counts as a way back; turning at a route point that a
route does not have is no way back, but a group cannot tell a route's own points from others.
A route may use restricted roads only at its ends, so the components are those of the
unrestricted passable nodes, and a restricted node joins the component it both reaches and is
reached from through restricted nodes alone (the largest when there are several). Restricted
nodes that touch no component that way form components of their own among themselves.
*/
void CTurnExpandedRouter::MarkConnectivity()
    {
    if (connectivityProfileId == profileInternal.id && connectivityProfileId != 0)
        return;
    ClearRoute();
    if (costProfileId != profileInternal.id)
        ComputeGraphCosts();
    const std::vector<CRoadNode>& graph = *nodes;
    const uint32_t nodeCount = uint32_t(graph.size());
    // Node pair k has a vertex of its own after the nodes, count + k: a route point on it.
    const uint32_t count = nodeCount + nodeCount / 2;
    std::vector<bool> passable(count);
    std::vector<bool> core(count);
    std::vector<bool> restricted(count);
    for (uint32_t n = 0; n < nodeCount; n++)
        {
        passable[n] = graph[n].cost != Router::KImpassable;
        core[n] = passable[n] && !graph[n].restricted;
        restricted[n] = passable[n] && graph[n].restricted;
        }
    for (uint32_t k = 0; k < nodeCount / 2; k++)
        {
        const uint32_t point = nodeCount + k;
        core[point] = core[2 * k] || core[2 * k + 1];
        restricted[point] = !core[point] && (restricted[2 * k] || restricted[2 * k + 1]);
        passable[point] = core[point] || restricted[point];
        }
    const TTurnLists forward(graph, turnArcs, passable, true);
    std::vector<uint32_t> component(count, KNoGroup);
    const uint32_t coreComponents = StrongComponents(forward, core, component);

    bool anyRestricted = false;
    for (uint32_t n = 0; n < count && !anyRestricted; n++)
        anyRestricted = restricted[n];
    if (anyRestricted)
        {
        const TTurnLists backward(graph, turnArcs, passable, false);
        std::vector<uint32_t> stamp(count, 0);
        std::vector<uint32_t> sizes(coreComponents, 0);
        for (uint32_t n = 0; n < nodeCount; n++)
            if (core[n])
                sizes[component[n]]++;
        std::vector<bool> alone(count);
        uint32_t stampValue = 0;
        for (uint32_t n = 0; n < count; n++)
            {
            if (!restricted[n])
                continue;
            const std::vector<uint32_t> out = TouchedComponents(n, forward, restricted, core, component, stamp, ++stampValue);
            const std::vector<uint32_t> in = TouchedComponents(n, backward, restricted, core, component, stamp, ++stampValue);
            std::vector<uint32_t> both;
            std::set_intersection(out.begin(), out.end(), in.begin(), in.end(), std::back_inserter(both));
            uint32_t best = KNoGroup;
            for (const uint32_t c: both)
                if (best == KNoGroup || sizes[c] > sizes[best])
                    best = c;
            component[n] = best;
            alone[n] = best == KNoGroup;
            }
        std::vector<uint32_t> enclave(count, KNoGroup);
        StrongComponents(forward, alone, enclave);
        for (uint32_t n = 0; n < count; n++)
            if (alone[n])
                component[n] = coreComponents + enclave[n];
        }

    // Group 1 is the largest, in nodes.
    uint32_t components = 0;
    for (uint32_t n = 0; n < count; n++)
        if (component[n] != KNoGroup)
            components = std::max(components, component[n] + 1);
    std::vector<std::pair<uint32_t, uint32_t>> sizes(components);
    for (uint32_t c = 0; c < components; c++)
        sizes[c].second = c;
    for (uint32_t n = 0; n < nodeCount; n++)
        if (component[n] != KNoGroup)
            sizes[component[n]].first++;
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<uint32_t> group(components);
    for (uint32_t i = 0; i < components; i++)
        group[sizes[i].second] = i + 1;
    for (uint32_t n = 0; n < nodeCount; n++)
        labels[n].group = component[n] == KNoGroup ? 0 : group[component[n]];
    connectivityProfileId = profileInternal.id;
    }

bool CTurnExpandedRouter::MutuallyAccessible(const std::vector<RoutePointInternal>& aPoints, std::vector<uint32_t>* aGroups)
    {
    std::vector<uint32_t> local;
    std::vector<uint32_t>& groups = aGroups ? *aGroups : local;
    groups.assign(aPoints.size(), 0);
    if (aPoints.empty())
        return false;
    MarkConnectivity();
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        TNodeMatch match;
        try
            {
            match = NearestNodes(aPoints[i], true, false);
            }
        catch (const Result& result)
            {
            if (result != KErrorNoRoadsNearStartOfRoute)
                throw;
            continue;
            }
        if (match.firstNode != KNoNode)
            groups[i] = labels[match.firstNode].group;
        if (groups[i] == 0 && match.secondNode != KNoNode)
            groups[i] = labels[match.secondNode].group;
        }
    return std::all_of(groups.begin(), groups.end(), [&](uint32_t aGroup) { return aGroup != 0 && aGroup == groups.front(); });
    }

bool CTurnExpandedRouter::ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const
    {
    const uintptr_t handle = reinterpret_cast<uintptr_t>(aArc);
    if (handle == 0 || handle > nodes->size())
        return false;
    return NodeIntersects((*nodes)[handle - 1], aLimit);
    }

bool CTurnExpandedRouter::NodeIntersects(const CRoadNode& aNode, const Router::CPolygonSpeedLimit& aLimit) const
    {
    Rect box(aNode.position.x, aNode.position.y, aNode.position.x, aNode.position.y);
    if (!aNode.outArcs.empty())
        {
        const Point& end = (*nodes)[turnArcs[aNode.outArcs[0]].toNode].position;
        box = Rect(std::min(box.min.x, end.x), std::min(box.min.y, end.y), std::max(box.max.x, end.x), std::max(box.max.y, end.y));
        }
    // The box of the ends says nothing of a road between them that bends out of it: only the box
    // its length can reach rules the polygon out.
    const int64_t reach = int64_t(aNode.length) * 32;
    Router::Detail::WidenArcBox(box.min.x, box.max.x, reach);
    Router::Detail::WidenArcBox(box.min.y, box.max.y, reach);
    if (!Router::Detail::ArcBoxesMeet(box, aLimit.bounds))
        return false;
    const Contour contour = NodeContour(uint32_t(&aNode - nodes->data()), nullptr);
    return aLimit.polygon.DistanceFrom(contour, nullptr, nullptr, nullptr) <= 0;
    }

} // namespace HalvorineCore
