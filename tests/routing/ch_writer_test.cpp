// The test contractor and writer of contraction-hierarchy route tables: the hierarchy answers as a
// plain shortest-path search over the original graph does (Boost.Graph's Dijkstra), its shortcuts
// unpack into real arcs, and the tables' bytes and map files are as the layout says.
#include <gtest/gtest.h>

#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "core/string.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/profile_internal.h"
#include "routing/route_profile.h"
#include "support/ch_boost_graph.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

namespace {

// Cost that marks an arc the profile cannot use, and the key of a search that is inactive or has
// an empty queue. Expand drops any sum that reaches it, so no stored node cost equals it.
constexpr uint32_t KNoCost = 0xFFFFFFFF;
// The answer for no route. It equals the largest uint64_t, which is also the unreached distance
// checked against Dijkstra's map.
constexpr uint64_t KNoRoute = std::numeric_limits<uint64_t>::max();

/** An arc travelled from a node. */
using Travel = std::pair<uint32_t, uint32_t>;

/**
The route query over the hierarchy's arc lists, step for step as the tables' reader runs it: two
upward searches that stop once their least cost reaches the best total, meeting at nodes closed
in both, and shortcuts unpacked depth first in travel order.
*/
class ChQuery
    {
    public:
    // Holds only a reference, so the hierarchy must outlive the query. Run never clears its
    // searches, so each object serves one Run; ExpandArc reads no search state and can be called
    // on any object.
    explicit ChQuery(const ChHierarchy& aHierarchy): m_hierarchy(aHierarchy) { }

    /** The cost of the best route, KNoRoute for none; aRoute receives its real arcs. */
    uint64_t Run(uint32_t aStart, uint32_t aEnd, std::vector<Travel>& aRoute);
    /** Appends the real arcs of an arc travelled from aFrom. */
    void ExpandArc(uint32_t aFrom, uint32_t aArc, std::vector<Travel>& aRoute) const;

    private:
    // A node's state in one search. The cost is tentative until closed is set. Predecessor is the
    // arc it was reached by; only a search's own start has none, and a start is closed on its
    // first expansion.
    struct SearchNode
        {
        uint32_t cost = 0;
        std::optional<uint32_t> predecessor;
        bool closed = false;
        };
    // One direction of the query. Nodes is filled only as nodes are reached. Active turns false
    // for good once the least key is not below the best total.
    struct Search
        {
        bool backward;
        std::unordered_map<uint32_t, SearchNode> nodes;
        // Priority queue ordered by cost, then node. A node's pair must always hold its current
        // cost in nodes, because decrease-key erases the old pair by value.
        std::set<std::pair<uint32_t, uint32_t>> queue;
        bool active = true;
        };

    // The arc's end opposite aNode, which must be one of its ends. For an arc 4 to 9, Other gives
    // 9 from 4 and 4 from 9.
    uint32_t Other(uint32_t aArc, uint32_t aNode) const
        {
        const ChArc& arc = m_hierarchy.graph.arcs[aArc];
        return arc.start == aNode ? arc.end : arc.start;
        }
    void Expand(Search& aSearch, uint32_t aNode);
    uint32_t NodeCostInQuery(uint32_t aNode, const Search& aOther) const;

    const ChHierarchy& m_hierarchy;
    Search m_forward { false, { }, { } };
    Search m_backward { true, { }, { } };
    };

// Closes aNode and relaxes only the arcs in its list. The rank check in ExpectHierarchy shows that
// each listed arc leads up the order, so both searches only climb.
void ChQuery::Expand(Search& aSearch, uint32_t aNode)
    {
    SearchNode& node = aSearch.nodes[aNode];
    node.closed = true;
    if (node.cost == KNoCost)
        return;
    for (uint32_t arcIndex: m_hierarchy.lists[aNode])
        {
        const ChArc& arc = m_hierarchy.graph.arcs[arcIndex];
        const uint32_t neighbour = Other(arcIndex, aNode);
        // The backward search travels from the neighbour to the expanded node.
        if (!ChArcAllows(arc, (arc.start == aNode) != aSearch.backward))
            continue;
        // Costs are per arc, not per direction; the direction test above is the only thing that
        // differs between the two searches.
        const uint32_t cost = m_hierarchy.costs[arcIndex];
        if (cost == KNoCost)
            continue;
        SearchNode& next = aSearch.nodes[neighbour];
        if (next.closed)
            continue;
        // Summed in 64 bits so that two large costs cannot wrap. Sums at or above KNoCost are
        // dropped, so the stored uint32_t costs stay below the marker.
        const uint64_t sum = uint64_t(node.cost) + cost;
        if (sum >= KNoCost)
            continue;
        if (!next.predecessor || sum < next.cost)
            {
            // Erasing a pair that is not there does nothing, so a node reached for the first time
            // takes the same path as a cheaper one.
            aSearch.queue.erase({ next.cost, neighbour });
            next.cost = uint32_t(sum);
            next.predecessor = arcIndex;
            aSearch.queue.insert({ next.cost, neighbour });
            }
        }
    }

// The other search's cost for a node, but only once that node is closed there; otherwise KNoCost,
// so meeting candidates pair a peeked key with a settled cost.
uint32_t ChQuery::NodeCostInQuery(uint32_t aNode, const Search& aOther) const
    {
    const auto found = aOther.nodes.find(aNode);
    return found == aOther.nodes.end() || !found->second.closed ? KNoCost : found->second.cost;
    }

// Alternates between the two searches, each time expanding the one whose least key is lower, and
// keeps best as the least key plus closed cost met at either peeked node. With aStart equal to
// aEnd, both keys are 0 and the backward search expands its start first. The forward start, peeked
// at cost 0, then meets the closed backward start at cost 0, so the result is 0 with an empty
// route.
uint64_t ChQuery::Run(uint32_t aStart, uint32_t aEnd, std::vector<Travel>& aRoute)
    {
    m_forward.nodes[aStart] = SearchNode();
    m_forward.queue.insert({ 0, aStart });
    m_backward.nodes[aEnd] = SearchNode();
    m_backward.queue.insert({ 0, aEnd });
    uint64_t best = KNoRoute;
    std::optional<uint32_t> meeting;
    while (!m_forward.queue.empty() || !m_backward.queue.empty())
        {
        std::optional<uint32_t> peeked[2];
        // Inactive and empty searches keep the key KNoCost and no peeked node.
        uint32_t key[2] = { KNoCost, KNoCost };
        Search* searches[2] = { &m_forward, &m_backward };
        for (int i = 0; i < 2; i++)
            {
            Search& search = *searches[i];
            if (!search.active)
                continue;
            if (!search.queue.empty())
                {
                peeked[i] = search.queue.begin()->second;
                key[i] = search.queue.begin()->first;
                }
            // Upward costs only grow, so once a search's least key is not below best, nothing it
            // adds can improve on best. For example, with best 120 and a least key of 130, the
            // search stops and is never revived. While no route is known, best is KNoRoute, so
            // even an empty search stays active.
            search.active = key[i] < best;
            }
        if (!m_forward.active && !m_backward.active)
            break;
        // Ties and an empty forward queue go to the backward search. If the chosen search has no
        // peeked node, both queues are exhausted or stopped, and the loop ends.
        int expand = key[0] < key[1] ? 0 : 1;
        if (!peeked[expand])
            break;
        // The pair is popped before Expand, since an arc of cost 0 can insert a neighbour with the
        // same key and a lower node number, which begin() would then return.
        searches[expand]->queue.erase(searches[expand]->queue.begin());
        Expand(*searches[expand], *peeked[expand]);
        // Both peeked nodes are tried, not just the expanded one. Even a tentative key plus the
        // other side's closed cost is the cost of a real route.
        for (int i = 0; i < 2; i++)
            {
            if (!peeked[i])
                continue;
            const uint32_t other = NodeCostInQuery(*peeked[i], *searches[1 - i]);
            // Only a strictly cheaper total replaces best, so the first meeting found at a given
            // cost is kept.
            if (other != KNoCost && uint64_t(key[i]) + other < best)
                {
                best = uint64_t(key[i]) + other;
                meeting = peeked[i];
                }
            }
        }
    // Without a meeting, aRoute is left as it was.
    if (!meeting)
        return KNoRoute;
    // Walks the forward predecessors from the meeting back to the start, inserting each at the
    // front, so up lists arcs in travel order, each with the node it leaves from. For start 1, arc
    // a to 5, then arc b to the meeting, the walk gives (b,5) and then (a,1), and the list becomes
    // [(a,1),(b,5)].
    std::vector<Travel> up;
    for (uint32_t node = *meeting; m_forward.nodes[node].predecessor;)
        {
        const uint32_t arc = *m_forward.nodes[node].predecessor;
        node = Other(arc, node);
        up.insert(up.begin(), { arc, node });
        }
    for (const Travel& travel: up)
        ExpandArc(travel.second, travel.first, aRoute);
    // The backward chain from the meeting already runs toward the end. Each arc is unpacked from
    // the current node before stepping across it.
    for (uint32_t node = *meeting; m_backward.nodes[node].predecessor;)
        {
        const uint32_t arc = *m_backward.nodes[node].predecessor;
        ExpandArc(node, arc, aRoute);
        node = Other(arc, node);
        }
    return best;
    }

// Appends a real arc with the node it leaves from. A shortcut is split into its two sub-arcs, and
// whichever one touches aFrom is unpacked first, recursing until only real arcs remain.
void ChQuery::ExpandArc(uint32_t aFrom, uint32_t aArc, std::vector<Travel>& aRoute) const
    {
    const ChArc& arc = m_hierarchy.graph.arcs[aArc];
    if (!arc.shortcut)
        {
        aRoute.push_back({ aArc, aFrom });
        return;
        }
    const ChArc& a = m_hierarchy.graph.arcs[arc.first];
    const ChArc& b = m_hierarchy.graph.arcs[arc.second];
    // aFrom is at the first sub-arc's start, so that arc is walked forward and the second is left
    // from the first's far end.
    if (aFrom == a.start)
        {
        ExpandArc(aFrom, arc.first, aRoute);
        ExpandArc(a.end, arc.second, aRoute);
        }
    else if (aFrom != a.end)
        {
        // aFrom is on neither end of the first sub-arc, so the second goes first. If aFrom is on
        // neither sub-arc, nothing is appended.
        if (aFrom == b.start || aFrom == b.end)
            {
            ExpandArc(aFrom, arc.second, aRoute);
            ExpandArc(aFrom == b.start ? b.end : b.start, arc.first, aRoute);
            }
        }
    else
        {
        // aFrom is at the first sub-arc's end, so that arc is walked backward and the second is
        // left from the first's start.
        ExpandArc(aFrom, arc.first, aRoute);
        ExpandArc(a.start, arc.second, aRoute);
        }
    }

/** The real arcs of a route make a path from aStart to aEnd, each travelled as it allows, costing aCost in all. */
void ExpectPath(const ChHierarchy& aHierarchy, const std::vector<Travel>& aRoute, uint32_t aStart, uint32_t aEnd, uint64_t aCost)
    {
    // Follows the route from aStart, requiring each arc to be real, to leave from where the last
    // one ended and to allow that direction. ASSERT failures return early. An empty route passes
    // only when aStart equals aEnd and aCost is 0.
    uint32_t node = aStart;
    uint64_t cost = 0;
    for (const auto& [arcIndex, from]: aRoute)
        {
        const ChArc& arc = aHierarchy.graph.arcs[arcIndex];
        ASSERT_FALSE(arc.shortcut);
        ASSERT_EQ(from, node) << "arc " << arcIndex;
        ASSERT_TRUE(ChArcAllows(arc, arc.start == from)) << "arc " << arcIndex;
        cost += aHierarchy.costs[arcIndex];
        node = arc.start == from ? arc.end : arc.start;
        }
    EXPECT_EQ(node, aEnd);
    EXPECT_EQ(cost, aCost);
    }

/**
What must hold of any hierarchy: every listed arc leads up the contraction order, every shortcut
unpacks to real arcs of its cost in each direction it allows, and for aSources random starts and
twenty random ends each the query costs what Dijkstra does over the original graph, along a path of
real arcs. Returns the number of pairs with a route.
*/
unsigned ExpectHierarchy(const ChHierarchy& aHierarchy, unsigned aSources, unsigned aSeed)
    {
    const std::vector<ChArc>& arcs = aHierarchy.graph.arcs;
    // The upward-only rule that both query searches rely on. Both ranks are indexed by node
    // number.
    for (uint32_t node = 0; node < aHierarchy.lists.size(); node++)
        for (uint32_t arc: aHierarchy.lists[node])
            {
            const uint32_t other = arcs[arc].start == node ? arcs[arc].end : arcs[arc].start;
            EXPECT_GT(aHierarchy.rank[other], aHierarchy.rank[node]) << "arc " << arc << " listed at node " << node;
            }
    // Used here only for ExpandArc, which touches no search state, so a single object serves every
    // shortcut.
    const ChQuery unpacker(aHierarchy);
    for (uint32_t i = 0; i < arcs.size(); i++)
        {
        if (!arcs[i].shortcut)
            continue;
        // Each direction a shortcut allows must unpack to a connected path of real arcs whose
        // summed cost equals the shortcut's stored cost.
        for (bool fromStart: { true, false })
            {
            if (!ChArcAllows(arcs[i], fromStart))
                continue;
            std::vector<Travel> route;
            unpacker.ExpandArc(fromStart ? arcs[i].start : arcs[i].end, i, route);
            SCOPED_TRACE("shortcut " + std::to_string(i));
            ExpectPath(aHierarchy, route, fromStart ? arcs[i].start : arcs[i].end, fromStart ? arcs[i].end : arcs[i].start,
                       aHierarchy.costs[i]);
            }
        }

    // The reference graph for Boost's Dijkstra. Its vertex numbers index distance by the
    // hierarchy's node numbers below.
    const ChBoostGraph graph = ChOriginalGraph(aHierarchy);
    // Ends on roads the profile can use; the other nodes have no route at all.
    std::vector<uint32_t> ends;
    // Each usable real arc adds both of its ends, and duplicates are kept, so nodes on many such
    // arcs are picked more often. At least one usable arc is needed for pick's range.
    for (size_t i = 0; i < arcs.size(); i++)
        if (!arcs[i].shortcut && aHierarchy.costs[i] != KNoCost)
            ends.insert(ends.end(), { arcs[i].start, arcs[i].end });
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, ends.size() - 1);
    unsigned routes = 0;
    // Runs Dijkstra once per start and checks 20 random ends against it, aSources × 20 pairs in
    // all.
    for (unsigned s = 0; s < aSources; s++)
        {
        const uint32_t start = ends[pick(random)];
        std::vector<uint64_t> distance(boost::num_vertices(graph));
        boost::dijkstra_shortest_paths(graph, start, boost::distance_map(distance.data()));
        for (unsigned t = 0; t < 20; t++)
            {
            const uint32_t end = ends[pick(random)];
            std::vector<Travel> route;
            // A fresh query for each pair, since Run leaves its searches filled.
            const uint64_t cost = ChQuery(aHierarchy).Run(start, end, route);
            const uint64_t want = distance[end] == std::numeric_limits<uint64_t>::max() ? KNoRoute : distance[end];
            EXPECT_EQ(cost, want) << start << " to " << end;
            // Only pairs where both sides found a route are counted. The callers' lower bounds on
            // this count make sure the random picks did exercise real routes.
            if (cost != KNoRoute && want != KNoRoute)
                {
                SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
                ExpectPath(aHierarchy, route, start, end, cost);
                routes++;
                }
            }
        }
    return routes;
    }

// The internal form of a built-in profile type, as used for pricing and contraction; both pointer
// arguments are passed as null.
TProfileInternal Compiled(RouteProfileType aType)
    {
    return TProfileInternal(RouteProfile(aType), nullptr, nullptr);
    }

TEST(ChContractor, ArcsArePricedAndWalkedInTheirPermittedDirection)
    {
    const uint32_t residential = FeatureInfo(FeatureType(10)).Word();
    const uint32_t oneWay = residential | FeatureInfo::KOneWayFlag;
    const uint32_t footway = FeatureInfo(FeatureType(19)).Word();
    // A non-route word has bit 11 in its type: it is no one-way.
    const uint32_t nonRoute = FeatureInfo().Word();
    // The expected ChArcAllows answers from the arc's start and from its end.
    struct Case { uint32_t word; bool fromStart, fromEnd; };
    const Case cases[] =
        {
        { residential, true, true }, { oneWay, true, false }, { oneWay | FeatureInfo::KBackwardFlag, false, true },
        { nonRoute, true, true },
        };
    // The same 500-long arc from node 1 to node 2 in every case, so only the feature word can
    // change the cost or the direction.
    const auto road = [](uint32_t aWord)
        {
        ChArc arc;
        arc.start = 1;
        arc.end = 2;
        arc.length = 500;
        arc.featureWord = aWord;
        return arc;
        };
    const TProfileInternal car = Compiled(RouteProfileType::KCar);
    const uint32_t cost = ChRealArcCost(road(residential), car);
    // The baseline: a two-way residential road must be usable by car.
    EXPECT_NE(cost, KNoCost);
    for (const Case& c: cases)
        {
        const ChArc arc = road(c.word);
        EXPECT_EQ(ChArcAllows(arc, true), c.fromStart) << std::hex << c.word;
        EXPECT_EQ(ChArcAllows(arc, false), c.fromEnd) << std::hex << c.word;
        // Priced in the direction it may be travelled: one-way or not, a road costs the same.
        if (c.word != nonRoute)
            EXPECT_EQ(ChRealArcCost(arc, car), cost) << std::hex << c.word;
        }
    // Pricing is per profile: the footway is unusable for car but priced for walking.
    EXPECT_EQ(ChRealArcCost(road(footway), car), KNoCost);
    EXPECT_NE(ChRealArcCost(road(footway), Compiled(RouteProfileType::KWalk)), KNoCost);
    }

// Grids of growing size and one-way share under both profiles. Each must route more than 20 of its
// 200 pairs, with every answer matching Dijkstra's.
TEST(ChContractor, RandomGridsAnswerAsDijkstraDoes)
    {
    struct Case { unsigned width, height, seed; double oneWay; RouteProfileType profile; };
    const Case cases[] =
        {
        { 8, 8, 1, 0.0, RouteProfileType::KCar }, { 14, 11, 2, 0.3, RouteProfileType::KCar },
        { 20, 20, 3, 0.6, RouteProfileType::KCar }, { 16, 16, 4, 0.3, RouteProfileType::KWalk },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE("grid seed " + std::to_string(c.seed));
        const ChHierarchy hierarchy = ChContract(ChGridGraph(c.width, c.height, c.seed, c.oneWay), Compiled(c.profile));
        EXPECT_GT(ExpectHierarchy(hierarchy, 10, c.seed), 20u);
        }
    }

// The whole network under the car profile. More than 1000 shortcuts show that contraction added
// them, and more than 100 of the 200 pairs must be routed.
TEST(ChContractor, GothenburgAnswersAsDijkstraDoes)
    {
    const ChHierarchy hierarchy = ChContract(ChOsmNetworkGraph(), Compiled(RouteProfileType::KCar));
    size_t shortcuts = 0;
    for (const ChArc& arc: hierarchy.graph.arcs)
        shortcuts += arc.shortcut;
    EXPECT_GT(shortcuts, 1000u);
    EXPECT_GT(ExpectHierarchy(hierarchy, 10, 7), 100u);
    }

TEST(ChWriter, EncodingsAsTheLayoutGivesThem)
    {
    // A format is a table number and a position width in bytes, as ExpectRecords reads them.
    const ChFormat table11 { 11, 4 };
    const ChFormat table14 { 14, 5 };
    const ChFormat tiled4 { 16, 4 };
    const ChFormat tiled5 { 16, 5 };
    ChArcRecord real11;
    real11.start = 0x20;
    real11.end = 0x30;
    real11.length = 300;
    real11.featureWord = 0x803;
    // A road value past 32 bits, since table 11 stores roads as varints, as ExpectRecords reads
    // them.
    real11.road = uint64_t(1) << 32;
    real11.firstPoint = 2;
    real11.pointCount = 5;
    real11.lastByte = 7;
    ChArcRecord real14;
    real14.start = 0x40;
    real14.end = uint64_t(1) << 32;
    real14.length = 1;
    real14.restrictionList = 3;
    real14.featureWord = 3;
    real14.road = 0x0A0B;
    ChArcRecord shortcut;
    // Tiled ids combine a tile and a position; ChIdPosition recovers the position, as checked
    // below.
    shortcut.start = ChRecordId(tiled4, 0x0102, 0x10);
    shortcut.end = ChRecordId(tiled4, 0x0103, 0x20);
    shortcut.length = 10;
    shortcut.featureWord = 0x803;
    shortcut.first = ChRecordId(tiled4, 0x0102, 0x40);
    shortcut.second = ChRecordId(tiled4, 0x0103, 0x50);
    shortcut.cost = 1000;
    // Table 11 takes plain positions with no tile part, so the copy replaces every reference.
    ChArcRecord shortcut11 = shortcut;
    shortcut11.start = 0x10;
    shortcut11.end = 0x20;
    shortcut11.first = 0x40;
    shortcut11.second = 0x50;
    // Only the first five bytes are compared, so the check covers just the length prefix of a long
    // string.
    const ChBytes longName = [] { ChBytes out; ChPutString(out, std::string(300, 'a')); return out; }();
    const ChBytes zigzags = [] { ChBytes out; ChPutZigzag(out, INT32_MIN); ChPutZigzag(out, INT32_MAX); ChPutZigzag(out, -1); return out; }();
    const ChBytes tiledReferences = [&]
        {
        ChBytes out;
        ChPutReference(out, tiled4, ChRecordId(tiled4, 0x1234, 0x89ABCDEF));
        ChPutReference(out, tiled5, ChRecordId(tiled5, 0x1234, 0x0189ABCDEF));
        return out;
        }();
    struct Case { const char* what; ChBytes got; ChBytes want; };
    const Case cases[] =
        {
        { "node", ChNodeBytes(table14, { -3, 70, { 0x1234, 0x0100000000 } }),
          { 0x05, 0x8C, 0x01, 0x02, 0x00, 0x00, 0x00, 0x12, 0x34, 0x01, 0x00, 0x00, 0x00, 0x00 } },
        { "real arc, table 11", ChArcBytes(table11, real11),
          { 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0xAC, 0x02, 0x00, 0x83, 0x10, 0x80, 0x80, 0x80, 0x80, 0x10, 0x02, 0x05, 0x07 } },
        { "real arc, table 14", ChArcBytes(table14, real14),
          { 0, 0, 0, 0, 0x40, 0x01, 0, 0, 0, 0, 0x01, 0x03, 0x03, 0, 0, 0, 0x0A, 0x0B, 0x00 } },
        { "shortcut, table 16", ChArcBytes(tiled4, shortcut),
          { 0x01, 0x02, 0, 0, 0, 0x10, 0x01, 0x03, 0, 0, 0, 0x20, 0x0A, 0x00, 0x83, 0x10, 0, 0, 0, 0,
            0x01, 0x02, 0, 0, 0, 0x40, 0x01, 0x03, 0, 0, 0, 0x50, 0xE8, 0x07 } },
        { "shortcut, table 11", ChArcBytes(table11, shortcut11),
          { 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0x0A, 0x00, 0x83, 0x10, 0x00, 0, 0, 0, 0x40, 0, 0, 0, 0x50, 0xE8, 0x07 } },
        { "header, version 0", ChSectionHeader(4, 0x100, 0, "<p/>", 0x200),
          { 0, 0, 0, 14, 0, 0, 0x01, 0, 0x00, 4, '<', 'p', '/', '>' } },
        { "header, version 1", ChSectionHeader(4, 0x100, 1, "<p/>", 0x200),
          { 0, 0, 0, 14, 0, 0, 0x01, 0, 0x01, 4, '<', 'p', '/', '>' } },
        { "header, version 2", ChSectionHeader(4, 0x100, 2, "<p/>", 0x200),
          { 0, 0, 0, 18, 0, 0, 0x01, 0, 0x02, 4, '<', 'p', '/', '>', 0, 0, 0x02, 0 } },
        { "header, version 3, 5-byte positions", ChSectionHeader(5, 0x100, 3, "<p/>", 0),
          { 0, 0, 0, 20, 0, 0, 0, 0x01, 0, 0x03, 4, '<', 'p', '/', '>', 0, 0, 0, 0, 0 } },
        { "table 16 header", ChTable16Header(12, 0xDEADBEEF, 0x1234, 1, 2),
          { 0, 0, 0, 12, 0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x01, 0x02 } },
        { "degree-square positions", tiledReferences,
          { 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x01, 0x89, 0xAB, 0xCD, 0xEF } },
        { "restriction lists", ChRestrictionLists({ { (5 << 3) | 1, (5 << 3) | 4 }, { } }), { 0x02, 0x02, 0x29, 0x2C, 0x00 } },
        { "zigzag extremes", zigzags, { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x01 } },
        { "long string's length", ChBytes(longName.begin(), longName.begin() + 5), { 0xFF, 0, 0, 0x01, 0x2C } },
        };
    for (const Case& c: cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(ChSectionHeaderLength(4, 2, 300), 318u);
    // The largest tile and a full 40-bit position survive the round trip at width 5.
    EXPECT_EQ(ChIdPosition(tiled5, ChRecordId(tiled5, 0xFFFF, 0xFFFFFFFFFF)), 0xFFFFFFFFFFu);
    // A position that does not fit in 4 bytes is rejected when building a tiled id of width 4.
    EXPECT_THROW(ChRecordId(tiled4, 1, uint64_t(1) << 32), std::invalid_argument);
    // Table 11 likewise rejects an arc whose start reference needs more than 32 bits.
    EXPECT_THROW(ChArcBytes(table11, [] { ChArcRecord arc; arc.start = uint64_t(1) << 32; return arc; }()), std::invalid_argument);
    }

/** Reads the tables' encodings back out of a map file's bytes. */
class ChBytesReader
    {
    public:
    // Keeps a reference to the bytes and a cursor that each read advances. at() throws past the
    // end, so a short file fails the test instead of reading beyond it.
    ChBytesReader(const std::vector<uint8_t>& aBytes, uint64_t aPosition): m_bytes(aBytes), m_position(aPosition) { }
    // Most significant byte first: the two bytes 0x12 0x34 give 0x1234.
    uint64_t BigEndian(unsigned aWidth)
        {
        uint64_t value = 0;
        for (unsigned i = 0; i < aWidth; i++)
            value = (value << 8) | m_bytes.at(m_position++);
        return value;
        }
    // Seven bits per byte, lowest group first, with the high bit meaning more follows. The bytes
    // 0x96 0x01 give 0x16 + (1 << 7) = 150.
    uint64_t Varint()
        {
        uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7)
            {
            const uint8_t byte = m_bytes.at(m_position++);
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
            }
        }
    // The low bit carries the sign: 0, 1, 2 and 3 decode to 0, -1, 1 and -2. The varint is cut to
    // 32 bits first.
    int32_t Zigzag()
        {
        const auto value = uint32_t(Varint());
        return int32_t((value >> 1) ^ (0u - (value & 1)));
        }

    private:
    const std::vector<uint8_t>& m_bytes;
    uint64_t m_position;
    };

/** The arc id a route-layer object carries: its feature word, or when that is 0 its "_p". */
uint64_t ObjectArcId(const MapObject& aObject)
    {
    if (aObject.FeatureInfo().Word() != 0)
        return aObject.FeatureInfo().Word();
    const std::map<String, String> attributes = aObject.StringAttributeMap();
    const auto found = attributes.find(String("_p"));
    return found == attributes.end() ? 0 : std::stoull(found->second.CreateUtf8String());
    }

// Throws out_of_range when the file has no table with that number, which fails the calling test
// with a message.
const MapFileRouteTableLayout& RouteTableLayout(const MapFileLayout& aLayout, unsigned aTable)
    {
    for (const MapFileRouteTableLayout& table: aLayout.routeTables)
        if (table.number == aTable)
            return table;
    throw std::out_of_range("no route table " + std::to_string(aTable));
    }

/**
The object with that id as the map-file reader loads it, whose first contour must hold the points
given from aFirst on: all its points when aFirst is none.
*/
std::unique_ptr<MapObject> ExpectGeometry(CType1MapDataBase& aDataBase, uint64_t aId, const std::vector<MapFilePoint>& aPoints,
                                          std::optional<uint32_t> aFirst = std::nullopt)
    {
    std::unique_ptr<MapObject> object = aDataBase.LoadObjectById(aId);
    EXPECT_TRUE(object) << aId;
    if (!object)
        return object;
    const ContourView contour = object->ContourByIndex(0);
    // With aFirst, the contour may be longer and the points are a window starting there. Without
    // it, the counts must match exactly. The loop below stops at either bound, so a mismatch never
    // indexes past the contour.
    const uint32_t first = aFirst.value_or(0);
    if (aFirst)
        EXPECT_GE(contour.Points(), first + aPoints.size()) << aId;
    else
        EXPECT_EQ(contour.Points(), aPoints.size()) << aId;
    for (unsigned i = 0; first + i < contour.Points() && i < aPoints.size(); i++)
        EXPECT_EQ(contour.Point(first + i), OutlinePoint(aPoints[i].x, aPoints[i].y)) << aId;
    return object;
    }

/**
Every record of one tile's sections read back from the file: nodes with their positions and
lists, arcs with their ends, words, costs and sub-arcs, real arcs' roads and route-layer objects found
by the map-file reader, the latter carrying their arc's id.
*/
void ExpectRecords(const ChMapFile& aFile, CType1MapDataBase& aDataBase, const ChFormat& aFormat, const std::vector<ChSection>& aSections,
                   const std::vector<std::vector<uint64_t>>& aNodeIds, const std::vector<std::vector<uint64_t>>& aArcIds)
    {
    const std::vector<uint8_t>& bytes = aFile.file.bytes;
    // References in tiled table 16 carry 2 more bytes for the tile ahead of the position.
    const unsigned reference = aFormat.width + (aFormat.table == 16 ? 2 : 0);
    for (size_t s = 0; s < aSections.size(); s++)
        {
        SCOPED_TRACE("section " + std::to_string(s));
        const ChHierarchy& hierarchy = aSections[s].hierarchy;
        const uint64_t start = aFile.sections[s].position;
        ChBytesReader header(bytes, start);
        // A section opens with a 4-byte header length and a position field of the format's width,
        // which is skipped, then a varint version.
        EXPECT_EQ(header.BigEndian(4), aFile.sections[s].headerLength);
        header.BigEndian(aFormat.width);
        EXPECT_EQ(header.Varint(), aSections[s].version);
        const MapFileDataSetLayout& routeLayer = RouteTableLayout(aFile.file.layout, aFormat.table).layers.at(s);
        const std::string layerName = s == 0 ? "_route" : "_route" + std::to_string(s);
        size_t realArcs = 0;
        // Positions of this tile's real arcs, compared as multisets with what the route layer
        // returns, so a duplicate object shows up as well as a missing one.
        std::multiset<uint64_t> wantFound;
        for (size_t n = 0; n < hierarchy.graph.nodes.size(); n++)
            {
            const uint64_t id = aFile.sections[s].nodeIds[n];
            // An id of 0 means the record sits in another tile; it is checked when that tile's
            // file is read.
            if (id == 0)
                continue;
            ChBytesReader node(bytes, start + ChIdPosition(aFormat, id));
            EXPECT_EQ(node.Zigzag(), hierarchy.graph.nodes[n].x);
            EXPECT_EQ(node.Zigzag(), hierarchy.graph.nodes[n].y);
            // Asserted, because the reads that follow depend on this count.
            ASSERT_EQ(node.Varint(), hierarchy.lists[n].size());
            for (uint32_t arc: hierarchy.lists[n])
                EXPECT_EQ(node.BigEndian(reference), aArcIds[s][arc]) << "node " << n;
            }
        for (size_t a = 0; a < hierarchy.graph.arcs.size(); a++)
            {
            const uint64_t id = aFile.sections[s].arcIds[a];
            if (id == 0)
                continue;
            SCOPED_TRACE("arc " + std::to_string(a));
            const ChArc& arc = hierarchy.graph.arcs[a];
            ChBytesReader record(bytes, start + ChIdPosition(aFormat, id));
            EXPECT_EQ(record.BigEndian(reference), aNodeIds[s][arc.start]);
            EXPECT_EQ(record.BigEndian(reference), aNodeIds[s][arc.end]);
            EXPECT_EQ(record.Varint(), arc.length);
            EXPECT_EQ(record.Varint(), arc.restrictionList);
            EXPECT_EQ(record.Varint(), arc.featureWord);
            // Table 11 stores the road as a varint object id; the other tables use a fixed-width
            // position.
            const uint64_t road = aFormat.table == 11 ? record.Varint() : record.BigEndian(aFormat.width);
            if (arc.shortcut)
                {
                EXPECT_EQ(road, 0u);
                EXPECT_EQ(record.BigEndian(reference), aArcIds[s][arc.first]);
                EXPECT_EQ(record.BigEndian(reference), aArcIds[s][arc.second]);
                EXPECT_EQ(record.Varint(), hierarchy.costs[a]);
                continue;
                }
            // Route-layer objects follow the tile's real arcs in arc order, so a running count
            // indexes them.
            const uint64_t layerObject = routeLayer.ids.at(realArcs++);
            if (aFormat.table == 11)
                {
                // In table 11 the road is the map object the arc lies on, and the arc's points
                // start at firstPoint in that object's first contour.
                EXPECT_EQ(road, aFile.file.layout.Id(arc.road));
                EXPECT_EQ(record.Varint(), arc.firstPoint);
                EXPECT_EQ(record.Varint(), arc.geometry.size());
                ExpectGeometry(aDataBase, road, arc.geometry, arc.firstPoint);
                }
            else
                EXPECT_EQ(start + road, layerObject);
            const std::unique_ptr<MapObject> object = ExpectGeometry(aDataBase, layerObject, arc.geometry);
            ASSERT_TRUE(object);
            // Every route-layer object must lead back to its arc's record.
            EXPECT_EQ(ObjectArcId(*object), ChIdPosition(aFormat, id));
            EXPECT_EQ(object->LayerName()->CreateUtf8String(), layerName);
            wantFound.insert(ChIdPosition(aFormat, id));
            }
        // The query finds arcs by searching the route layer: it must give every real arc of the tile.
        std::vector<std::unique_ptr<MapObject>> objects;
        aDataBase.FindInLayer(String(layerName), ClipRegion(Rect()), objects, nullptr);
        std::multiset<uint64_t> found;
        for (const std::unique_ptr<MapObject>& object: objects)
            found.insert(ObjectArcId(*object));
        EXPECT_EQ(found, wantFound);
        }
    }

TEST(ChWriter, MapFilesOfEachTableOpenAndHoldTheirRecords)
    {
    struct Case { unsigned table; unsigned width; std::vector<unsigned> versions; bool arcIdsAsText; };
    const Case cases[] =
        {
        { 11, 4, { 2, 0 }, false }, { 11, 5, { 3 }, true }, { 14, 4, { 3, 1 }, false }, { 14, 5, { 2 }, true },
        { 16, 4, { 2, 3 }, false }, { 16, 5, { 0 }, true },
        };
    // A 9 × 7 grid with seed 11 and a one-way share of 0.3, shared by every case and section.
    ChGraph graph = ChGridGraph(9, 7, 11, 0.3);
    // Four tiles for table 16, in two rows of degree squares.
    for (ChNode& node: graph.nodes)
        node.tile = uint16_t(30000 + (node.x > 0 ? 1 : 0) + (node.y > 15000 ? 360 : 0));
    for (size_t i = 0; i < graph.arcs.size(); i++)
        graph.arcs[i].restrictionList = uint32_t(i % 3);
    const RouteProfileType profiles[] = { RouteProfileType::KCar, RouteProfileType::KWalk };
    for (const Case& c: cases)
        {
        SCOPED_TRACE("table " + std::to_string(c.table) + ", " + std::to_string(c.width) + "-byte positions");
        std::vector<ChSection> sections;
        // One section per listed version, the first for car and the second for walking, so a case
        // may list at most two versions.
        for (size_t s = 0; s < c.versions.size(); s++)
            {
            ChSection& section = sections.emplace_back();
            section.profileXml = ChProfileXml(RouteProfile(profiles[s]));
            section.version = c.versions[s];
            section.hierarchy = ChContract(graph, Compiled(profiles[s]));
            section.restrictionLists = { { (7 << 3) | 1 }, { (7 << 3) | 2, (9 << 3) | 4 } };
            section.arcIdsAsText = c.arcIdsAsText;
            }
        MapFileDescription map;
        map.positionWidth = c.width;
        MapFileLayer& roads = map.layers.emplace_back("road");
        // One road object per arc, in arc order.
        for (const ChArc& arc: graph.arcs)
            roads.full.objects.push_back(MapFileObject::Line(arc.geometry));
        const ChFormat format { c.table, c.width };
        const std::vector<ChMapFile> files = c.table == 16 ? WriteChTiles(map, 0xC0FFEE, sections)
                                                           : std::vector<ChMapFile> { WriteChMapFile(map, c.table, sections) };
        EXPECT_EQ(files.size(), c.table == 16 ? 4u : 1u);
        // Ids of records in every tile, from the tiles that hold them.
        std::vector<std::vector<uint64_t>> nodeIds(sections.size()), arcIds(sections.size());
        // OR-merging relies on a record having a nonzero id only in the tile that holds it. The
        // counts below require every record to land in some tile.
        for (size_t s = 0; s < sections.size(); s++)
            {
            nodeIds[s].assign(graph.nodes.size(), 0);
            arcIds[s].assign(sections[s].hierarchy.graph.arcs.size(), 0);
            for (const ChMapFile& file: files)
                {
                for (size_t n = 0; n < nodeIds[s].size(); n++)
                    nodeIds[s][n] |= file.sections[s].nodeIds[n];
                for (size_t a = 0; a < arcIds[s].size(); a++)
                    arcIds[s][a] |= file.sections[s].arcIds[a];
                }
            EXPECT_EQ(std::count(nodeIds[s].begin(), nodeIds[s].end(), 0u), 0);
            EXPECT_EQ(std::count(arcIds[s].begin(), arcIds[s].end(), 0u), 0);
            }
        for (const ChMapFile& file: files)
            {
            CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
            EXPECT_EQ(db.MetaData()->routeTableType, c.table);
            ASSERT_EQ(db.RouteProfiles().size(), sections.size());
            for (size_t s = 0; s < sections.size(); s++)
                {
                // Each stored profile must equal the one parsed again from the section's XML.
                MemoryInputStream xml(reinterpret_cast<const uint8_t*>(sections[s].profileXml.data()), int64_t(sections[s].profileXml.size()));
                EXPECT_TRUE(db.RouteProfiles()[s] == RouteProfile(xml)) << "profile " << s;
                }
            if (c.table == 16)
                {
                // Each tile's table 16 opens with a 12-byte header naming the value passed to
                // WriteChTiles and its own square.
                const uint64_t table = file.file.layout.TablePosition(16);
                const ChBytes header(file.file.bytes.begin() + int64_t(table), file.file.bytes.begin() + int64_t(table) + 12);
                EXPECT_EQ(header, ChTable16Header(12, 0xC0FFEE, file.square, 1, 1));
                }
            SCOPED_TRACE("tile " + std::to_string(file.square));
            ExpectRecords(file, db, format, sections, nodeIds, arcIds);
            }
        }
    }

} // namespace

namespace {

/** Table 11 of the first aWays ways of the Gothenburg network, on a map of those ways, read back whole. */
void ExpectGothenburgTable11(size_t aWays)
    {
    std::vector<ChSection> sections(1);
    sections[0].profileXml = ChProfileXml(RouteProfile(RouteProfileType::KCar));
    sections[0].hierarchy = ChContract(ChOsmNetworkGraph(aWays), Compiled(RouteProfileType::KCar));
    MapFileDescription map;
    map.layers.push_back(ChOsmRoadLayer(aWays));
    const ChMapFile file = WriteChMapFile(map, 11, sections);
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
    EXPECT_EQ(db.MetaData()->routeTableType, 11);
    // A single file, so the ids come straight from its one section.
    ExpectRecords(file, db, { 11, 4 }, sections, { file.sections[0].nodeIds }, { file.sections[0].arcIds });
    }

TEST(ChWriter, GothenburgAsTable11OfItsRoads)
    {
    // A prefix of 2000 ways, to keep the default run short.
    ExpectGothenburgTable11(2000);
    }

TEST(ChWriterFull, GothenburgAsTable11OfItsRoads)
    {
    // SIZE_MAX takes every way. The separate suite name lets this full run be filtered on its own.
    ExpectGothenburgTable11(SIZE_MAX);
    }

} // namespace
