#include "support/ch_contractor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <queue>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "routing/algorithms/astar_router.h"
#include "routing/profile_internal.h"
#include "routing/road_type.h"
#include "routing/route_profile.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;

namespace HalvorineTest {

uint32_t ChRealArcCost(const ChArc& aArc, const TProfileInternal& aProfile)
    {
    const FeatureInfo info = FeatureInfo::FromWord(aArc.featureWord);
    const bool forward = !(info.OneWay() && info.Backward() && aArc.start != aArc.end);
    return aProfile.ArcCost(nullptr, TExtendedRoadType(info.ArcRouteInfo(forward)), aArc.length, false, true);
    }

bool ChArcAllows(const ChArc& aArc, bool aFromStart)
    {
    const FeatureInfo info = FeatureInfo::FromWord(aArc.featureWord);
    return !info.OneWay() || info.Backward() != aFromStart;
    }

namespace {

// Route class 3 with no type bits: what a shortcut's word needs is its direction.
constexpr uint32_t KShortcutWord = FeatureInfo::KRouteClassMask;
// A witness search gives up after settling this many nodes; a missed witness only adds a shortcut.
constexpr unsigned KWitnessSettleLimit = 100;
// Priorities given to neighbours after a contraction, and the first ones, are estimates from
// searches this short; a node's priority is worked out in full before it is contracted.
constexpr unsigned KEstimateSettleLimit = 20;
// The weights of a node's priority (the least goes first), each term scaled by 1,000. Depth (one
// more than the deepest contracted neighbour's, 0 at first) spreads the order evenly over the
// graph, so that every query climbs few levels. The edges contracting the node adds over those it
// removes, and the same for the original arcs they stand for, keep the graph sparse and the
// shortcuts short; as ratios they weigh alike for nodes of any degree. On the 300 x 300 grid and
// Gothenburg these weights gave the smallest search spaces and fewest shortcuts of those tried:
// against twice the edge difference plus contracted neighbours plus depth, a tenth fewer nodes
// settled per query and a sixth fewer shortcuts.
constexpr int64_t KDepthWeight = 1000;
constexpr int64_t KEdgeRatioWeight = 2000;
constexpr int64_t KHopRatioWeight = 2000;

struct ChEdge
    {
    uint32_t to;
    uint32_t cost;
    uint32_t arc;
    };

struct ChNeededShortcut
    {
    uint32_t from;
    uint32_t to;
    uint32_t cost;
    uint32_t first;
    uint32_t second;
    bool bothWays;
    };

class ChContractor
    {
    public:
    ChContractor(const ChGraph& aGraph, const TProfileInternal& aProfile);
    ChHierarchy Run();

    private:
    /** The cheapest edge to each live neighbour other than aNode. */
    std::vector<ChEdge> Cheapest(uint32_t aNode, const std::vector<std::vector<ChEdge>>& aEdges) const;
    /** The shortcuts contracting the node needs: each pair of neighbours with no path as cheap that avoids it. */
    std::vector<ChNeededShortcut> Needed(uint32_t aNode, unsigned aSettleLimit);
    /**
    Distances from aFrom avoiding aAvoid, exact up to aLimit, read with Distance; the search ends
    early once it has settled the aTargets nodes marked in m_target with the coming generation.
    */
    void Witness(uint32_t aFrom, uint32_t aAvoid, uint64_t aLimit, unsigned aTargets, unsigned aSettleLimit);
    uint64_t Distance(uint32_t aNode) const { return m_stamp[aNode] == m_generation ? m_distance[aNode] : UINT64_MAX; }
    /** The node's priority (see the weights above); keeps the shortcuts contracting it needs. */
    int64_t Priority(uint32_t aNode, unsigned aSettleLimit = KWitnessSettleLimit);
    /** Contracts the node last given a priority, with the shortcuts that found; returns its live neighbours. */
    std::vector<uint32_t> Contract(uint32_t aNode);
    void AddEdge(uint32_t aFrom, uint32_t aTo, uint32_t aCost, uint32_t aArc);
    /** Whether arc aArc joins the two nodes of arc aOther, travelled from its start (aFromStart) or end, more cheaply. */
    bool Dominates(uint32_t aArc, uint32_t aOther, bool aFromStart) const;
    /** Drops from a node's list the arcs that another arc of the list beats every way they may be travelled. */
    void DropDominated(std::vector<uint32_t>& aList) const;

    ChHierarchy m_hierarchy;
    std::vector<std::vector<ChEdge>> m_out;
    std::vector<std::vector<ChEdge>> m_in;
    std::vector<bool> m_contracted;
    std::vector<uint32_t> m_depth;
    std::vector<uint64_t> m_distance;
    std::vector<uint32_t> m_stamp;
    std::vector<uint32_t> m_target;
    uint32_t m_generation = 0;
    std::vector<std::pair<uint64_t, uint32_t>> m_heap;
    /**
    Of the last Needed: the edges contracting the node removes, and the shortcuts it adds; the
    original arcs the removed edges stand for, and those the added shortcuts stand for.
    */
    int64_t m_removed = 0;
    int64_t m_removedHops = 0;
    int64_t m_addedHops = 0;
    /** By arc: the original arcs it stands for, 1 for a real arc. */
    std::vector<uint32_t> m_hops;
    std::vector<ChNeededShortcut> m_needed;
    };

ChContractor::ChContractor(const ChGraph& aGraph, const TProfileInternal& aProfile):
    m_out(aGraph.nodes.size()), m_in(aGraph.nodes.size()), m_contracted(aGraph.nodes.size()),
    m_depth(aGraph.nodes.size()), m_distance(aGraph.nodes.size()),
    m_stamp(aGraph.nodes.size()), m_target(aGraph.nodes.size())
    {
    m_hierarchy.graph = aGraph;
    m_hierarchy.rank.assign(aGraph.nodes.size(), 0);
    m_hierarchy.lists.resize(aGraph.nodes.size());
    m_hops.assign(aGraph.arcs.size(), 1);
    for (uint32_t i = 0; i < aGraph.arcs.size(); i++)
        {
        const ChArc& arc = aGraph.arcs[i];
        const uint32_t cost = arc.shortcut ? arc.cost : ChRealArcCost(arc, aProfile);
        m_hierarchy.costs.push_back(cost);
        if (cost == KChImpassable || arc.start == arc.end)
            continue;
        if (ChArcAllows(arc, true))
            AddEdge(arc.start, arc.end, cost, i);
        if (ChArcAllows(arc, false))
            AddEdge(arc.end, arc.start, cost, i);
        }
    }

void ChContractor::AddEdge(uint32_t aFrom, uint32_t aTo, uint32_t aCost, uint32_t aArc)
    {
    m_out[aFrom].push_back({ aTo, aCost, aArc });
    m_in[aTo].push_back({ aFrom, aCost, aArc });
    }

std::vector<ChEdge> ChContractor::Cheapest(uint32_t aNode, const std::vector<std::vector<ChEdge>>& aEdges) const
    {
    std::vector<ChEdge> cheapest;
    for (const ChEdge& edge: aEdges[aNode])
        {
        if (edge.to == aNode || m_contracted[edge.to])
            continue;
        const auto place = std::find_if(cheapest.begin(), cheapest.end(), [&](const ChEdge& e) { return e.to == edge.to; });
        if (place == cheapest.end())
            cheapest.push_back(edge);
        else if (edge.cost < place->cost)
            *place = edge;
        }
    return cheapest;
    }

void ChContractor::Witness(uint32_t aFrom, uint32_t aAvoid, uint64_t aLimit, unsigned aTargets, unsigned aSettleLimit)
    {
    m_generation++;
    std::vector<std::pair<uint64_t, uint32_t>>& heap = m_heap;
    const auto later = std::greater<std::pair<uint64_t, uint32_t>>();
    heap.clear();
    m_stamp[aFrom] = m_generation;
    m_distance[aFrom] = 0;
    heap.push_back({ 0, aFrom });
    unsigned settled = 0;
    while (!heap.empty() && settled < aSettleLimit && aTargets > 0)
        {
        std::pop_heap(heap.begin(), heap.end(), later);
        const auto [cost, node] = heap.back();
        heap.pop_back();
        if (cost > Distance(node))
            continue;
        if (cost > aLimit)
            break;
        settled++;
        if (m_target[node] == m_generation)
            aTargets--;
        for (const ChEdge& edge: m_out[node])
            {
            if (edge.to == aAvoid || m_contracted[edge.to])
                continue;
            const uint64_t next = cost + edge.cost;
            if (next < Distance(edge.to))
                {
                m_stamp[edge.to] = m_generation;
                m_distance[edge.to] = next;
                heap.push_back({ next, edge.to });
                std::push_heap(heap.begin(), heap.end(), later);
                }
            }
        }
    }

std::vector<ChNeededShortcut> ChContractor::Needed(uint32_t aNode, unsigned aSettleLimit)
    {
    const std::vector<ChEdge> ins = Cheapest(aNode, m_in);
    const std::vector<ChEdge> outs = Cheapest(aNode, m_out);
    m_removed = int64_t(ins.size() + outs.size());
    m_removedHops = 0;
    for (const auto* edges: { &ins, &outs })
        for (const ChEdge& edge: *edges)
            m_removedHops += m_hops[edge.arc];
    std::vector<ChNeededShortcut> oneWay;
    for (const ChEdge& in: ins)
        {
        const uint32_t from = in.to;
        uint64_t limit = 0;
        unsigned targets = 0;
        for (const ChEdge& out: outs)
            if (out.to != from)
                {
                targets++;
                limit = std::max(limit, uint64_t(in.cost) + out.cost);
                m_target[out.to] = m_generation + 1;
                }
        if (!targets)
            continue;
        Witness(from, aNode, limit, targets, aSettleLimit);
        for (const ChEdge& out: outs)
            {
            const uint32_t to = out.to;
            const uint64_t via = uint64_t(in.cost) + out.cost;
            if (to != from && Distance(to) > via)
                {
                if (via >= KChImpassable)
                    throw std::overflow_error("contractor: a shortcut costs more than 32 bits");
                oneWay.push_back({ from, to, uint32_t(via), in.arc, out.arc, false });
                }
            }
        }
    // Both directions over the same two arcs make one two-way shortcut.
    std::vector<ChNeededShortcut> needed;
    std::vector<bool> merged(oneWay.size());
    for (size_t i = 0; i < oneWay.size(); i++)
        {
        if (merged[i])
            continue;
        ChNeededShortcut shortcut = oneWay[i];
        for (size_t j = i + 1; j < oneWay.size(); j++)
            {
            const ChNeededShortcut& back = oneWay[j];
            if (!merged[j] && back.from == shortcut.to && back.to == shortcut.from && back.first == shortcut.second &&
                back.second == shortcut.first)
                {
                merged[j] = true;
                shortcut.bothWays = true;
                break;
                }
            }
        needed.push_back(shortcut);
        }
    m_addedHops = 0;
    for (const ChNeededShortcut& shortcut: needed)
        m_addedHops += m_hops[shortcut.first] + m_hops[shortcut.second];
    return needed;
    }

int64_t ChContractor::Priority(uint32_t aNode, unsigned aSettleLimit)
    {
    m_needed = Needed(aNode, aSettleLimit);
    // A two-way shortcut counts once, as the one record it is, while the removed edges count each
    // direction: nodes inside two-way roads, whose shortcuts merge, go first.
    const auto added = int64_t(m_needed.size());
    const int64_t edges = m_removed ? KEdgeRatioWeight * added / m_removed : 0;
    const int64_t hops = m_removedHops ? KHopRatioWeight * m_addedHops / m_removedHops : 0;
    return KDepthWeight * m_depth[aNode] + edges + hops;
    }

bool ChContractor::Dominates(uint32_t aArc, uint32_t aOther, bool aFromStart) const
    {
    // aFromStart: aOther travelled from its start. Of equal costs the first arc is kept.
    const ChArc& arc = m_hierarchy.graph.arcs[aArc];
    const ChArc& other = m_hierarchy.graph.arcs[aOther];
    const uint32_t from = aFromStart ? other.start : other.end;
    const uint32_t to = aFromStart ? other.end : other.start;
    const bool forward = arc.start == from && arc.end == to;
    if (!forward && !(arc.start == to && arc.end == from))
        return false;
    if (!ChArcAllows(arc, forward))
        return false;
    const uint32_t cost = m_hierarchy.costs[aArc];
    const uint32_t otherCost = m_hierarchy.costs[aOther];
    return cost < otherCost || (cost == otherCost && aArc < aOther);
    }

void ChContractor::DropDominated(std::vector<uint32_t>& aList) const
    {
    // An arc is dropped when, each way it may be travelled, another arc of the list joins the
    // same two nodes that way more cheaply: no shortest route takes it. Shortcuts that came later
    // than a dearer arc or parallel roads leave such arcs, and the query would relax each in vain.
    std::vector<uint32_t> kept;
    for (const uint32_t arc: aList)
        {
        bool needed = false;
        for (const bool fromStart: { true, false })
            if (ChArcAllows(m_hierarchy.graph.arcs[arc], fromStart) &&
                std::none_of(aList.begin(), aList.end(), [&](uint32_t aOther) { return aOther != arc && Dominates(aOther, arc, fromStart); }))
                needed = true;
        if (needed)
            kept.push_back(arc);
        }
    aList = std::move(kept);
    }

std::vector<uint32_t> ChContractor::Contract(uint32_t aNode)
    {
    for (const ChNeededShortcut& needed: m_needed)
        {
        ChArc arc;
        arc.start = needed.from;
        arc.end = needed.to;
        arc.shortcut = true;
        arc.first = needed.first;
        arc.second = needed.second;
        arc.cost = needed.cost;
        arc.featureWord = needed.bothWays ? KShortcutWord : KShortcutWord | FeatureInfo::KOneWayFlag;
        const ChArc& first = m_hierarchy.graph.arcs[needed.first];
        const ChArc& second = m_hierarchy.graph.arcs[needed.second];
        arc.length = first.length + second.length;
        const auto index = uint32_t(m_hierarchy.graph.arcs.size());
        m_hops.push_back(m_hops[needed.first] + m_hops[needed.second]);
        m_hierarchy.graph.arcs.push_back(arc);
        m_hierarchy.costs.push_back(needed.cost);
        AddEdge(needed.from, needed.to, needed.cost, index);
        if (needed.bothWays)
            AddEdge(needed.to, needed.from, needed.cost, index);
        }
    m_contracted[aNode] = true;
    std::vector<uint32_t> neighbours;
    for (const auto* edges: { &m_in[aNode], &m_out[aNode] })
        for (const ChEdge& edge: *edges)
            {
            const uint32_t neighbour = edge.to;
            if (!m_contracted[neighbour] && std::find(neighbours.begin(), neighbours.end(), neighbour) == neighbours.end())
                neighbours.push_back(neighbour);
            }
    // The node's edges are dead from now on: drop them from its neighbours' lists, which keeps them short.
    const auto toNode = [aNode](const ChEdge& aEdge) { return aEdge.to == aNode; };
    for (const uint32_t neighbour: neighbours)
        {
        m_depth[neighbour] = std::max(m_depth[neighbour], m_depth[aNode] + 1);
        std::erase_if(m_out[neighbour], toNode);
        std::erase_if(m_in[neighbour], toNode);
        }
    return neighbours;
    }

ChHierarchy ChContractor::Run()
    {
    using Entry = std::pair<int64_t, uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    std::vector<int64_t> priority(m_out.size());
    for (uint32_t node = 0; node < m_out.size(); node++)
        {
        priority[node] = Priority(node, KEstimateSettleLimit);
        queue.push({ priority[node], node });
        }
    uint32_t order = 0;
    while (!queue.empty())
        {
        const auto [queued, node] = queue.top();
        queue.pop();
        // An entry is stale once its node is contracted or has been given another priority since.
        if (m_contracted[node] || queued != priority[node])
            continue;
        // Contractions beyond the neighbours change witnesses too: take the node only while it is still the least.
        priority[node] = Priority(node);
        if (!queue.empty() && priority[node] > queue.top().first)
            {
            queue.push({ priority[node], node });
            continue;
            }
        for (const uint32_t neighbour: Contract(node))
            {
            priority[neighbour] = Priority(neighbour, KEstimateSettleLimit);
            queue.push({ priority[neighbour], neighbour });
            }
        m_hierarchy.rank[node] = order++;
        }
    const std::vector<ChArc>& arcs = m_hierarchy.graph.arcs;
    for (uint32_t i = 0; i < arcs.size(); i++)
        {
        if (arcs[i].start == arcs[i].end || m_hierarchy.costs[i] == KChImpassable)
            continue;
        const std::vector<uint32_t>& rank = m_hierarchy.rank;
        m_hierarchy.lists[rank[arcs[i].start] < rank[arcs[i].end] ? arcs[i].start : arcs[i].end].push_back(i);
        }
    for (std::vector<uint32_t>& list: m_hierarchy.lists)
        DropDominated(list);
    return std::move(m_hierarchy);
    }

// Web Mercator on the WGS 84 sphere radius, in 32nds of a metre.
MapFilePoint MercatorPoint(const Point2<double>& aDegrees)
    {
    constexpr double radius = 6378137.0 * 32;
    const double lambda = aDegrees.x * std::numbers::pi / 180;
    const double phi = aDegrees.y * std::numbers::pi / 180;
    return { int32_t(std::lround(radius * lambda)), int32_t(std::lround(radius * std::log(std::tan(std::numbers::pi / 4 + phi / 2)))) };
    }

// Haversine on the mean earth radius.
double GroundMetres(const Point2<double>& a, const Point2<double>& b)
    {
    constexpr double radius = 6371008.8;
    constexpr double toRadians = std::numbers::pi / 180;
    const double dPhi = (b.y - a.y) * toRadians;
    const double dLambda = (b.x - a.x) * toRadians;
    const double h = std::pow(std::sin(dPhi / 2), 2) + std::cos(a.y * toRadians) * std::cos(b.y * toRadians) * std::pow(std::sin(dLambda / 2), 2);
    return 2 * radius * std::asin(std::min(1.0, std::sqrt(h)));
    }

std::vector<const OsmWay*> OsmLines(size_t aWays)
    {
    std::vector<const OsmWay*> lines;
    for (const OsmWay& way: OsmNetworkWays())
        if (lines.size() < aWays && !way.area && !way.rings.empty() && way.rings[0].size() >= 2)
            lines.push_back(&way);
    return lines;
    }

} // namespace

ChHierarchy ChContract(const ChGraph& aGraph, const TProfileInternal& aProfile)
    {
    return ChContractor(aGraph, aProfile).Run();
    }

ChGraph ChOsmNetworkGraph(size_t aWays)
    {
    const std::vector<const OsmWay*> lines = OsmLines(aWays);
    using Key = std::pair<double, double>;
    const auto hash = [](const Key& aKey) { return std::hash<double>()(aKey.first) * 31 + std::hash<double>()(aKey.second); };
    std::unordered_map<Key, unsigned, decltype(hash)> uses(0, hash);
    for (const OsmWay* way: lines)
        for (const Point2<double>& point: way->rings[0])
            uses[{ point.x, point.y }]++;
    ChGraph graph;
    std::unordered_map<Key, uint32_t, decltype(hash)> nodes(0, hash);
    const auto node = [&](const Point2<double>& aPoint)
        {
        const auto [place, added] = nodes.emplace(Key(aPoint.x, aPoint.y), uint32_t(graph.nodes.size()));
        if (added)
            {
            const MapFilePoint position = MercatorPoint(aPoint);
            graph.nodes.push_back({ position.x, position.y, 0 });
            }
        return place->second;
        };
    for (size_t k = 0; k < lines.size(); k++)
        {
        const std::vector<Point2<double>>& points = lines[k]->rings[0];
        const uint32_t word = OsmFeatureInfo(*lines[k]).Word();
        size_t first = 0;
        double metres = 0;
        for (size_t i = 1; i < points.size(); i++)
            {
            metres += GroundMetres(points[i - 1], points[i]);
            if (i + 1 < points.size() && uses[{ points[i].x, points[i].y }] < 2)
                continue;
            ChArc arc;
            arc.start = node(points[first]);
            arc.end = node(points[i]);
            arc.length = uint32_t(std::max(1L, std::lround(metres)));
            arc.featureWord = word;
            for (size_t j = first; j <= i; j++)
                arc.geometry.push_back(MercatorPoint(points[j]));
            arc.road = MapFileObjectRef::InLayer(0, k);
            arc.firstPoint = uint32_t(first);
            graph.arcs.push_back(std::move(arc));
            first = i;
            metres = 0;
            }
        }
    return graph;
    }

MapFileLayer ChOsmRoadLayer(size_t aWays)
    {
    MapFileLayer layer("road");
    for (const OsmWay* way: OsmLines(aWays))
        {
        std::vector<MapFilePoint> points;
        for (const Point2<double>& point: way->rings[0])
            points.push_back(MercatorPoint(point));
        MapFileObject& object = layer.full.objects.emplace_back(MapFileObject::Line(std::move(points)));
        object.featureInfo = OsmFeatureInfo(*way).Word();
        }
    return layer;
    }

ChGraph ChGridGraph(unsigned aWidth, unsigned aHeight, unsigned aSeed, double aOneWayShare)
    {
    std::mt19937 random(aSeed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<uint32_t> length(80, 400);
    const FeatureType types[] = { 0, 3, 6, 8, 10, 10, 10, 12, 19 };
    std::uniform_int_distribution<size_t> type(0, std::size(types) - 1);
    ChGraph graph;
    for (unsigned j = 0; j < aHeight; j++)
        for (unsigned i = 0; i < aWidth; i++)
            graph.nodes.push_back({ int32_t(i * 3200) - 16000, int32_t(j * 3200) + 5000, 0 });
    const auto join = [&](uint32_t a, uint32_t b)
        {
        for (int copies = chance(random) < 0.05 ? 2 : 1; copies > 0; copies--)
            {
            ChArc arc;
            arc.start = a;
            arc.end = b;
            arc.length = length(random);
            arc.featureWord = FeatureInfo(types[type(random)]).Word();
            if (chance(random) < aOneWayShare)
                arc.featureWord |= FeatureInfo::KOneWayFlag | (chance(random) < 0.5 ? FeatureInfo::KBackwardFlag : 0);
            arc.geometry = { { graph.nodes[a].x, graph.nodes[a].y }, { graph.nodes[b].x, graph.nodes[b].y } };
            arc.road = MapFileObjectRef::InLayer(0, graph.arcs.size());
            graph.arcs.push_back(std::move(arc));
            }
        };
    for (unsigned j = 0; j < aHeight; j++)
        for (unsigned i = 0; i < aWidth; i++)
            {
            const uint32_t node = j * aWidth + i;
            if (i + 1 < aWidth && chance(random) < 0.9)
                join(node, node + 1);
            if (j + 1 < aHeight && chance(random) < 0.9)
                join(node, node + aWidth);
            }
    return graph;
    }

ChGraph ChGraphOfNetwork(AStar::CRouter& aRouter)
    {
    const AStar::CRouteInfo& network = aRouter.Network();
    const std::shared_ptr<std::vector<TExtendedRoadType>> types = aRouter.RoadTypeArray();
    const AStar::CNode* nodes = network.Nodes().data();
    ChGraph graph;
    for (const AStar::CNode& node: network.Nodes())
        graph.nodes.push_back({ node.position.x, node.position.y, 0 });
    for (const AStar::TArc& arc: network.Arcs())
        {
        ChArc& out = graph.arcs.emplace_back();
        out.start = uint32_t(arc.startNode - nodes);
        out.end = uint32_t(arc.endNode - nodes);
        out.length = arc.length;
        out.featureWord = types ? (*types)[network.RoadTypeIndex(arc, arc.startNode)].routeInfo.Word() : arc.roadValue;
        const Contour contour = arc.GetContour();
        for (unsigned i = 0; i < contour.Points(); i++)
            out.geometry.push_back({ contour.Point(i).x, contour.Point(i).y });
        if (!out.geometry.empty() && out.geometry.front() != MapFilePoint { arc.startNode->position.x, arc.startNode->position.y })
            out.geometry = { out.geometry.rbegin(), out.geometry.rend() };
        }
    return graph;
    }

std::string ChProfileXml(const RouteProfile& aProfile)
    {
    MemoryOutputStream out;
    if (aProfile.WriteAsXml(out) != KErrorNone)
        throw std::runtime_error("route profile not written");
    return std::string(out.Data().begin(), out.Data().end());
    }

} // namespace HalvorineTest
