#include "support/tech_contractor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <utility>

#include "support/te_network.h"

namespace HalvorineTest {

namespace {

/** A search step onto a node pays the arc and the node; the contractor works with the sum. */
uint64_t StepWeight(const TechHierarchy& aHierarchy, uint32_t aArc)
    {
    const TechHierarchyArc& arc = aHierarchy.arcs[aArc];
    return uint64_t(arc.cost) + aHierarchy.graph.nodes[arc.to].cost;
    }

/** An arc of the remaining graph, the cheapest of those between two nodes. */
struct TechLink
    {
    uint32_t node = 0;
    uint64_t weight = 0;
    uint32_t arc = 0;
    /** The arcs of the graph the link stands for. */
    uint32_t hops = 1;
    };

/**
A binary heap of (cost, node) pairs, the least first (by cost, then node: the order of
std::greater on the pairs). It is written out here, in this file's own namespace, because the
standard library's heap functions are templates that every test file instantiates too: the linker
keeps the first copy it meets, the tests' unoptimised and instrumented one, and the searches
below, which this file is built optimised for, spent most of their time in it.
*/
class TechMinHeap
    {
    public:
    bool Empty() const
        {
        return m_items.empty();
        }

    void Clear()
        {
        m_items.clear();
        }

    void Push(uint64_t aCost, uint32_t aNode)
        {
        m_items.push_back({ aCost, aNode });
        std::pair<uint64_t, uint32_t>* items = m_items.data();
        const std::pair<uint64_t, uint32_t> item = items[m_items.size() - 1];
        size_t hole = m_items.size() - 1;
        while (hole > 0)
            {
            const size_t parent = (hole - 1) / 2;
            if (!Less(item, items[parent]))
                break;
            items[hole] = items[parent];
            hole = parent;
            }
        items[hole] = item;
        }

    std::pair<uint64_t, uint32_t> Pop()
        {
        std::pair<uint64_t, uint32_t>* items = m_items.data();
        const std::pair<uint64_t, uint32_t> top = items[0];
        const std::pair<uint64_t, uint32_t> last = items[m_items.size() - 1];
        m_items.pop_back();
        const size_t count = m_items.size();
        size_t hole = 0;
        for (;;)
            {
            size_t child = 2 * hole + 1;
            if (child >= count)
                break;
            if (child + 1 < count && Less(items[child + 1], items[child]))
                child++;
            if (!Less(items[child], last))
                break;
            items[hole] = items[child];
            hole = child;
            }
        if (count > 0)
            items[hole] = last;
        return top;
        }

    private:
    static bool Less(const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b)
        {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
        }

    std::vector<std::pair<uint64_t, uint32_t>> m_items;
    };

// Witness searches give up after settling this many nodes, fewer while only weighing a node than
// when contracting it: a search that gives up costs a needless shortcut, never a wrong one.
constexpr unsigned KTechWeighSettleLimit = 50;
constexpr unsigned KTechContractSettleLimit = 200;

/**
Contracts the graph in rounds. Each round contracts every node that comes before all its remaining
neighbours by priority (an independent set, so the hierarchy grows evenly over the whole graph
instead of eating into it from one side), then weighs the neighbours of those nodes again; nodes
far from any contraction keep their priority.
*/
class TechContractor
    {
    public:
    explicit TechContractor(const TechGraph& aGraph);
    TechHierarchy Run();

    private:
    /** Keeps the cheaper of a link and the one already there; true when the new one went in. */
    static bool Link(std::vector<TechLink>& aLinks, const TechLink& aLink);
    static void Unlink(std::vector<TechLink>& aLinks, uint32_t aNode);
    /** Fills m_shortcuts with what contracting aNode needs: in-link, out-link pairs with no witness as cheap. */
    void Shortcuts(uint32_t aNode, unsigned aSettleLimit);
    /** Costs from aFrom in the remaining graph without aSkip, as far as aLimit, the aTargets marked nodes or aSettleLimit settled nodes. */
    void Witness(uint32_t aFrom, uint32_t aSkip, uint64_t aLimit, unsigned aTargets, unsigned aSettleLimit);
    /**
    Lower comes first: twice the shortcuts per link removed, the graph arcs they stand for per
    graph arc removed, and the node's depth in the hierarchy so far.
    */
    double Priority(uint32_t aNode);
    /** Whether aNode comes before aOther: by priority, then by a scrambled index, so ties spread over the graph. */
    bool Before(uint32_t aNode, uint32_t aOther) const;
    /** Whether aNode comes before all its remaining neighbours. */
    bool First(uint32_t aNode) const;
    void Contract(uint32_t aNode);

    TechHierarchy m_hierarchy;
    std::vector<std::vector<TechLink>> m_out;
    std::vector<std::vector<TechLink>> m_in;
    std::vector<bool> m_done;
    std::vector<double> m_priority;
    /** Nodes whose neighbourhood changed since they were last weighed. */
    std::vector<bool> m_stale;
    /** The longest chain of nodes contracted before each node and joined to it. */
    std::vector<uint32_t> m_depth;
    std::vector<uint64_t> m_witness;
    std::vector<uint32_t> m_touched;
    std::vector<bool> m_target;
    TechMinHeap m_heap;
    std::vector<std::pair<TechLink, TechLink>> m_shortcuts;
    };

TechContractor::TechContractor(const TechGraph& aGraph)
    {
    m_hierarchy.graph = aGraph;
    const size_t nodes = aGraph.nodes.size();
    m_out.resize(nodes);
    m_in.resize(nodes);
    m_done.assign(nodes, false);
    m_priority.assign(nodes, 0);
    m_stale.assign(nodes, false);
    m_depth.assign(nodes, 0);
    m_witness.assign(nodes, KTechNoRoute);
    m_target.assign(nodes, false);
    for (const TechArc& arc: aGraph.arcs)
        {
        if (arc.from >= nodes || arc.to >= nodes)
            throw std::invalid_argument("turn-expanded contractor: an arc names a node that is not there");
        const uint32_t index = uint32_t(m_hierarchy.arcs.size());
        m_hierarchy.arcs.push_back({ arc.from, arc.to, arc.cost, false, 0, 0, arc.time, 0 });
        if (arc.from == arc.to)
            continue;
        const uint64_t weight = StepWeight(m_hierarchy, index);
        Link(m_out[arc.from], { arc.to, weight, index, 1 });
        Link(m_in[arc.to], { arc.from, weight, index, 1 });
        }
    }

bool TechContractor::Link(std::vector<TechLink>& aLinks, const TechLink& aLink)
    {
    for (TechLink& link: aLinks)
        if (link.node == aLink.node)
            {
            if (aLink.weight >= link.weight)
                return false;
            link = aLink;
            return true;
            }
    aLinks.push_back(aLink);
    return true;
    }

void TechContractor::Unlink(std::vector<TechLink>& aLinks, uint32_t aNode)
    {
    std::erase_if(aLinks, [aNode](const TechLink& aLink) { return aLink.node == aNode; });
    }

void TechContractor::Witness(uint32_t aFrom, uint32_t aSkip, uint64_t aLimit, unsigned aTargets, unsigned aSettleLimit)
    {
    for (uint32_t node: m_touched)
        m_witness[node] = KTechNoRoute;
    m_touched.clear();
    TechMinHeap& heap = m_heap;
    heap.Clear();
    m_witness[aFrom] = 0;
    m_touched.push_back(aFrom);
    heap.Push(0, aFrom);
    for (unsigned settled = 0; !heap.Empty() && settled < aSettleLimit && aTargets > 0;)
        {
        const auto [cost, node] = heap.Pop();
        if (cost > m_witness[node])
            continue;
        if (cost > aLimit)
            break;
        settled++;
        if (m_target[node])
            aTargets--;
        for (const TechLink& link: m_out[node])
            {
            if (link.node == aSkip)
                continue;
            const uint64_t next = cost + link.weight;
            if (next <= aLimit && next < m_witness[link.node])
                {
                if (m_witness[link.node] == KTechNoRoute)
                    m_touched.push_back(link.node);
                m_witness[link.node] = next;
                heap.Push(next, link.node);
                }
            }
        }
    }

void TechContractor::Shortcuts(uint32_t aNode, unsigned aSettleLimit)
    {
    m_shortcuts.clear();
    for (const TechLink& in: m_in[aNode])
        {
        uint64_t limit = 0;
        unsigned targets = 0;
        for (const TechLink& out: m_out[aNode])
            if (out.node != in.node)
                {
                limit = std::max(limit, in.weight + out.weight);
                targets++;
                m_target[out.node] = true;
                }
        if (targets > 0)
            Witness(in.node, aNode, limit, targets, aSettleLimit);
        for (const TechLink& out: m_out[aNode])
            {
            m_target[out.node] = false;
            if (out.node != in.node && m_witness[out.node] > in.weight + out.weight)
                m_shortcuts.emplace_back(in, out);
            }
        }
    }

double TechContractor::Priority(uint32_t aNode)
    {
    Shortcuts(aNode, KTechWeighSettleLimit);
    uint64_t removedHops = 0;
    for (const auto* links: { &m_in[aNode], &m_out[aNode] })
        for (const TechLink& link: *links)
            removedHops += link.hops;
    uint64_t addedHops = 0;
    for (const auto& [in, out]: m_shortcuts)
        addedHops += in.hops + out.hops;
    const size_t removed = m_in[aNode].size() + m_out[aNode].size();
    return 2.0 * double(m_shortcuts.size()) / double(std::max<size_t>(removed, 1)) +
           double(addedHops) / double(std::max<uint64_t>(removedHops, 1)) + m_depth[aNode];
    }

bool TechContractor::Before(uint32_t aNode, uint32_t aOther) const
    {
    if (m_priority[aNode] != m_priority[aOther])
        return m_priority[aNode] < m_priority[aOther];
    const auto scrambled = [](uint32_t aIndex) { return aIndex * 2654435761u; };
    return scrambled(aNode) != scrambled(aOther) ? scrambled(aNode) < scrambled(aOther) : aNode < aOther;
    }

bool TechContractor::First(uint32_t aNode) const
    {
    for (const auto* links: { &m_in[aNode], &m_out[aNode] })
        for (const TechLink& link: *links)
            if (!Before(aNode, link.node))
                return false;
    return true;
    }

void TechContractor::Contract(uint32_t aNode)
    {
    Shortcuts(aNode, KTechContractSettleLimit);
    for (const auto& [in, out]: m_shortcuts)
        {
        const uint32_t index = uint32_t(m_hierarchy.arcs.size());
        const TechHierarchyArc& first = m_hierarchy.arcs[in.arc];
        const TechHierarchyArc& second = m_hierarchy.arcs[out.arc];
        const TechNode& middle = m_hierarchy.graph.nodes[aNode];
        TechHierarchyArc shortcut { in.node, out.node, 0, true, in.arc, out.arc, 0, 0 };
        const uint64_t cost = uint64_t(first.cost) + middle.cost + second.cost;
        const uint64_t time = uint64_t(first.time) + middle.time + second.time;
        const uint64_t distance = uint64_t(first.distance) + middle.distance + second.distance;
        if (cost > UINT32_MAX || time > UINT32_MAX || distance > UINT32_MAX)
            throw std::invalid_argument("turn-expanded contractor: a shortcut beyond 32 bits");
        shortcut.cost = uint32_t(cost);
        shortcut.time = uint32_t(time);
        shortcut.distance = uint32_t(distance);
        m_hierarchy.arcs.push_back(shortcut);
        const TechLink link { out.node, in.weight + out.weight, index, in.hops + out.hops };
        Link(m_out[in.node], link);
        Link(m_in[out.node], { in.node, link.weight, index, link.hops });
        }
    m_done[aNode] = true;
    for (const TechLink& in: m_in[aNode])
        {
        Unlink(m_out[in.node], aNode);
        m_depth[in.node] = std::max(m_depth[in.node], m_depth[aNode] + 1);
        }
    for (const TechLink& out: m_out[aNode])
        {
        Unlink(m_in[out.node], aNode);
        m_depth[out.node] = std::max(m_depth[out.node], m_depth[aNode] + 1);
        }
    }

TechHierarchy TechContractor::Run()
    {
    const uint32_t nodes = uint32_t(m_hierarchy.graph.nodes.size());
    std::vector<uint32_t> remaining(nodes);
    for (uint32_t n = 0; n < nodes; n++)
        {
        remaining[n] = n;
        m_priority[n] = Priority(n);
        }
    m_hierarchy.rank.assign(nodes, 0);
    std::vector<uint32_t> chosen;
    std::vector<uint32_t> neighbours;
    std::vector<bool> marked(nodes, false);
    std::vector<bool> picked(nodes, false);
    for (uint32_t next = 0; !remaining.empty();)
        {
        chosen.clear();
        for (uint32_t node: remaining)
            {
            // A node whose neighbourhood changed is weighed again only when it could be chosen:
            // its priority rarely falls, and weighing every neighbour of every node contracted
            // costs most of the time where the remaining graph is dense.
            if (!First(node))
                continue;
            if (m_stale[node])
                {
                m_stale[node] = false;
                m_priority[node] = Priority(node);
                // Its new priority may put it before a neighbour chosen already.
                if (!First(node) || std::ranges::any_of(m_in[node], [&](const TechLink& aLink) { return bool(picked[aLink.node]); }) ||
                    std::ranges::any_of(m_out[node], [&](const TechLink& aLink) { return bool(picked[aLink.node]); }))
                    continue;
                }
            picked[node] = true;
            chosen.push_back(node);
            }
        // No two chosen nodes are linked, and no shortcut made in the round joins two of them.
        neighbours.clear();
        for (uint32_t node: chosen)
            {
            for (const auto* links: { &m_in[node], &m_out[node] })
                for (const TechLink& link: *links)
                    if (!marked[link.node])
                        {
                        marked[link.node] = true;
                        neighbours.push_back(link.node);
                        }
            Contract(node);
            picked[node] = false;
            m_hierarchy.rank[node] = next++;
            }
        std::erase_if(remaining, [this](uint32_t aNode) { return bool(m_done[aNode]); });
        for (uint32_t node: neighbours)
            {
            marked[node] = false;
            m_stale[node] = !m_done[node];
            }
        }
    m_hierarchy.outgoing.assign(nodes, { });
    m_hierarchy.incoming.assign(nodes, { });
    for (uint32_t a = 0; a < m_hierarchy.arcs.size(); a++)
        {
        const TechHierarchyArc& arc = m_hierarchy.arcs[a];
        if (m_hierarchy.rank[arc.to] > m_hierarchy.rank[arc.from])
            m_hierarchy.outgoing[arc.from].push_back(a);
        else if (m_hierarchy.rank[arc.from] > m_hierarchy.rank[arc.to])
            m_hierarchy.incoming[arc.to].push_back(a);
        }
    return std::move(m_hierarchy);
    }

/**
The upward search from a node, forward over the outgoing lists or backward over the incoming
ones, with stall-on-demand: a node reached more cheaply over an arc from a higher node is not
exact, is not expanded and gets no entry. Entries in ascending hub order.
*/
class TechUpwardSearch
    {
    public:
    explicit TechUpwardSearch(const TechHierarchy& aHierarchy):
        m_hierarchy(aHierarchy), m_entries(aHierarchy.graph.nodes.size()), m_cost(aHierarchy.graph.nodes.size(), KTechNoRoute)
        {
        }

    std::vector<TechLabelEntry> Run(uint32_t aNode, bool aForward)
        {
        for (uint32_t node: m_touched)
            m_cost[node] = KTechNoRoute;
        m_touched.clear();
        const auto& up = aForward ? m_hierarchy.outgoing : m_hierarchy.incoming;
        const auto& down = aForward ? m_hierarchy.incoming : m_hierarchy.outgoing;
        std::vector<TechLabelEntry> label;
        TechMinHeap& queue = m_queue;
        queue.Clear();
        Reach(aNode, { TechHubNumber(aNode), 0, 0, 0 }, queue);
        while (!queue.Empty())
            {
            const auto [cost, node] = queue.Pop();
            if (cost > m_cost[node])
                continue;
            if (Stalled(node, cost, down[node], aForward))
                continue;
            label.push_back(m_entries[node]);
            for (uint32_t a: up[node])
                {
                const TechHierarchyArc& arc = m_hierarchy.arcs[a];
                const uint32_t next = aForward ? arc.to : arc.from;
                // Backward, the step over the arc pays the node it leads into, the one already reached.
                const TechNode& paid = m_hierarchy.graph.nodes[aForward ? arc.to : node];
                const TechLabelEntry& here = m_entries[node];
                Reach(next,
                      { TechHubNumber(next), Add(here.cost, arc.cost, paid.cost), Add(here.time, arc.time, paid.time),
                        Add(here.distance, arc.distance, paid.distance) },
                      queue);
                }
            }
        std::sort(label.begin(), label.end(), [](const TechLabelEntry& a, const TechLabelEntry& b) { return a.hub < b.hub; });
        return label;
        }

    private:
    static uint32_t Add(uint64_t a, uint64_t b, uint64_t c)
        {
        if (a + b + c > UINT32_MAX)
            throw std::invalid_argument("turn-expanded contractor: a label entry beyond 32 bits");
        return uint32_t(a + b + c);
        }
    void Reach(uint32_t aNode, const TechLabelEntry& aEntry, TechMinHeap& aQueue)
        {
        if (aEntry.cost >= m_cost[aNode])
            return;
        if (m_cost[aNode] == KTechNoRoute)
            m_touched.push_back(aNode);
        m_cost[aNode] = aEntry.cost;
        m_entries[aNode] = aEntry;
        aQueue.Push(aEntry.cost, aNode);
        }
    bool Stalled(uint32_t aNode, uint64_t aCost, const std::vector<uint32_t>& aDown, bool aForward) const
        {
        for (uint32_t a: aDown)
            {
            const TechHierarchyArc& arc = m_hierarchy.arcs[a];
            const uint32_t higher = aForward ? arc.from : arc.to;
            if (m_cost[higher] == KTechNoRoute)
                continue;
            const uint64_t paid = m_hierarchy.graph.nodes[aForward ? aNode : higher].cost;
            if (m_cost[higher] + arc.cost + paid < aCost)
                return true;
            }
        return false;
        }

    const TechHierarchy& m_hierarchy;
    std::vector<TechLabelEntry> m_entries;
    std::vector<uint64_t> m_cost;
    std::vector<uint32_t> m_touched;
    TechMinHeap m_queue;
    };

std::mt19937 TechRandom(unsigned aSeed)
    {
    return std::mt19937(aSeed);
    }

uint32_t TechTime(uint32_t aLength, uint32_t aSpeed)
    {
    return std::max<uint32_t>(1, uint32_t(std::lround(aLength * 3.6 / aSpeed)));
    }

uint32_t TechCost(uint32_t aLength, uint32_t aSpeed)
    {
    return std::max<uint32_t>(1, uint32_t(std::lround(aLength * 36.0 / aSpeed)));
    }

} // namespace

TechHierarchy TechContract(const TechGraph& aGraph, bool aLabels)
    {
    TechHierarchy hierarchy = TechContractor(aGraph).Run();
    if (aLabels)
        {
        TechUpwardSearch search(hierarchy);
        hierarchy.labels.resize(aGraph.nodes.size());
        for (uint32_t n = 0; n < aGraph.nodes.size(); n++)
            {
            hierarchy.labels[n].forward = search.Run(n, true);
            hierarchy.labels[n].backward = search.Run(n, false);
            }
        }
    return hierarchy;
    }

std::vector<uint64_t> TechDijkstra(const TechGraph& aGraph, uint32_t aFrom)
    {
    std::vector<std::vector<uint32_t>> out(aGraph.nodes.size());
    for (uint32_t a = 0; a < aGraph.arcs.size(); a++)
        out[aGraph.arcs[a].from].push_back(a);
    std::vector<uint64_t> cost(aGraph.nodes.size(), KTechNoRoute);
    TechMinHeap queue;
    cost[aFrom] = 0;
    queue.Push(0, aFrom);
    while (!queue.Empty())
        {
        const auto [here, node] = queue.Pop();
        if (here > cost[node])
            continue;
        for (uint32_t a: out[node])
            {
            const TechArc& arc = aGraph.arcs[a];
            const uint64_t next = here + arc.cost + aGraph.nodes[arc.to].cost;
            if (next < cost[arc.to])
                {
                cost[arc.to] = next;
                queue.Push(next, arc.to);
                }
            }
        }
    return cost;
    }

bool TechCombine(const TechLabel& aFrom, const TechLabel& aTo, TechLabelEntry& aResult)
    {
    bool found = false;
    uint64_t best = KTechNoRoute;
    auto a = aFrom.forward.begin();
    auto b = aTo.backward.begin();
    while (a != aFrom.forward.end() && b != aTo.backward.end())
        {
        if (a->hub < b->hub)
            a++;
        else if (b->hub < a->hub)
            b++;
        else
            {
            const uint64_t cost = uint64_t(a->cost) + b->cost;
            if (cost < best)
                {
                best = cost;
                found = true;
                aResult = { a->hub, uint32_t(cost), a->time + b->time, a->distance + b->distance };
                }
            a++;
            b++;
            }
        }
    return found;
    }

TechGraph TechGraphOfTe(const TeGraph& aGraph)
    {
    TechGraph graph;
    for (const TeRoad& road: aGraph.roads)
        graph.roads.push_back({ road.points, road.featureInfo, 0 });
    for (uint32_t n = 0; n < aGraph.NodeCount(); n++)
        {
        const TeRoad& road = aGraph.roads[n / 2];
        const uint32_t speed = KTechSpeeds[road.roadType % 8];
        graph.nodes.push_back({ n / 2, n % 2 == 1, false, 0, TechCost(road.length, speed), TechTime(road.length, speed), road.length });
        for (const TeArc& arc: aGraph.arcs[n])
            {
            if ((arc.restriction & (KTeAgainstOneWay | KTeRestrictedTurn)) != 0 || arc.target >= aGraph.NodeCount())
                continue;
            const uint32_t to = uint32_t(arc.target);
            const uint32_t time = to == (n ^ 1) ? 30 : (arc.flags & KTeJunctionTurn) != 0 ? 3 : 0;
            graph.arcs.push_back({ n, to, time * 10, time });
            }
        }
    return graph;
    }

const TechGraph& TechOsmGraph()
    {
    static const TechGraph graph = TechGraphOfTe(TeOsmNetwork().graph);
    return graph;
    }

TechGraph TechSubgraph(const TechGraph& aGraph, const MapFileBox& aBox)
    {
    TechGraph graph;
    std::vector<uint32_t> roads(aGraph.roads.size(), UINT32_MAX);
    for (size_t k = 0; k < aGraph.roads.size(); k++)
        {
        const MapFilePoint start = aGraph.roads[k].points.front();
        if (start.x >= aBox.minX && start.x <= aBox.maxX && start.y >= aBox.minY && start.y <= aBox.maxY)
            {
            roads[k] = uint32_t(graph.roads.size());
            graph.roads.push_back(aGraph.roads[k]);
            }
        }
    std::vector<uint32_t> nodes(aGraph.nodes.size(), UINT32_MAX);
    for (size_t n = 0; n < aGraph.nodes.size(); n++)
        if (roads[aGraph.nodes[n].road] != UINT32_MAX)
            {
            nodes[n] = uint32_t(graph.nodes.size());
            graph.nodes.push_back(aGraph.nodes[n]);
            graph.nodes.back().road = roads[aGraph.nodes[n].road];
            }
    for (const TechArc& arc: aGraph.arcs)
        if (nodes[arc.from] != UINT32_MAX && nodes[arc.to] != UINT32_MAX)
            graph.arcs.push_back({ nodes[arc.from], nodes[arc.to], arc.cost, arc.time });
    return graph;
    }

const TechGraph& TechOsmCentre(unsigned aMetres)
    {
    static std::map<unsigned, TechGraph> graphs;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const auto found = graphs.find(aMetres);
    if (found != graphs.end())
        return found->second;
    const TechGraph& all = TechOsmGraph();
    int64_t x = 0;
    int64_t y = 0;
    for (const TechRoad& road: all.roads)
        {
        x += road.points.front().x;
        y += road.points.front().y;
        }
    x /= int64_t(all.roads.size());
    y /= int64_t(all.roads.size());
    // Map units are 32nds of a projected metre, and at Gothenburg's latitude a projected metre is
    // about half a metre on the ground: 2 x aMetres projected metres are about aMetres.
    const int32_t half = int32_t(aMetres) * 32;
    const MapFileBox box { int32_t(x) - half, int32_t(y) - half, int32_t(x) + half, int32_t(y) + half };
    return graphs.emplace(aMetres, TechSubgraph(all, box)).first->second;
    }

TechGraph TechGridGraph(unsigned aSize, unsigned aSeed, double aOneWayShare, uint16_t aLeftSquare)
    {
    std::mt19937 random = TechRandom(aSeed);
    std::uniform_real_distribution<double> chance(0, 1);
    TechGraph graph;
    const auto junction = [aSize](unsigned i, unsigned j) { return j * aSize + i; };
    // By junction: the nodes arriving there and the nodes leaving it.
    std::vector<std::vector<uint32_t>> arriving(aSize * aSize);
    std::vector<std::vector<uint32_t>> leaving(aSize * aSize);
    std::vector<unsigned> roadsAt(aSize * aSize, 0);
    for (unsigned j = 0; j < aSize; j++)
        for (unsigned i = 0; i < aSize; i++)
            for (unsigned up = 0; up < 2; up++)
                {
                const unsigned i2 = i + (up ? 0 : 1);
                const unsigned j2 = j + (up ? 1 : 0);
                if (i2 >= aSize || j2 >= aSize)
                    continue;
                const uint32_t road = uint32_t(graph.roads.size());
                const MapFilePoint start { int32_t(i * 3200), int32_t(j * 3200) };
                const MapFilePoint end { int32_t(i2 * 3200), int32_t(j2 * 3200) };
                graph.roads.push_back({ { start, end }, std::nullopt, uint16_t(aLeftSquare + (2 * i >= aSize ? 1 : 0)) });
                const uint32_t length = 80 + uint32_t(random() % 321);
                const uint32_t speed = KTechSpeeds[random() % 8];
                const bool oneWay = chance(random) < aOneWayShare;
                const bool backward = oneWay && random() % 2 == 1;
                const unsigned a = junction(i, j);
                const unsigned b = junction(i2, j2);
                roadsAt[a]++;
                roadsAt[b]++;
                for (bool against: { false, true })
                    {
                    if (oneWay && against != backward)
                        continue;
                    const uint32_t node = uint32_t(graph.nodes.size());
                    graph.nodes.push_back({ road, against, false, 0, TechCost(length, speed), TechTime(length, speed), length });
                    leaving[against ? b : a].push_back(node);
                    arriving[against ? a : b].push_back(node);
                    }
                }
    for (unsigned k = 0; k < aSize * aSize; k++)
        for (uint32_t from: arriving[k])
            for (uint32_t to: leaving[k])
                {
                const bool uTurn = graph.nodes[from].road == graph.nodes[to].road;
                if (uTurn && roadsAt[k] > 1)
                    continue;
                const uint32_t time = uTurn ? 30 : uint32_t(random() % 8);
                graph.arcs.push_back({ from, to, time * 10 + uint32_t(random() % 10), time });
                }
    return graph;
    }

} // namespace HalvorineTest
