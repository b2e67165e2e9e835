// The test writer of the turn-expanded contraction-hierarchy route tables (15, 17) and the
// contractor under it: the hierarchy's upward searches and the combined hub labels give the costs
// of a plain search over the uncontracted graph, itself checked against Boost.Graph; the tables'
// bytes decoded here, field by field, give back the hierarchy; the route layers the identifiers
// point at are those the map-file reader finds; and each damage hook breaks what it says.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/route_profile.h"
#include "support/bytes_reader.h"
#include "support/tech_contractor.h"
#include "support/tech_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using TechBoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                             boost::property<boost::edge_weight_t, uint64_t>>;

/** Boost.Graph's Dijkstra over the graph, each arc weighing its cost and its to-node's. */
std::vector<uint64_t> BoostCosts(const TechGraph& aGraph, uint32_t aFrom)
    {
    // One Boost vertex per node; each arc weighs its own cost plus its to-node's, so the start
    // node's own cost is never counted, as in TechDijkstra and UpwardQuery.
    TechBoostGraph graph(aGraph.nodes.size());
    for (const TechArc& arc: aGraph.arcs)
        boost::add_edge(arc.from, arc.to, uint64_t(arc.cost) + aGraph.nodes[arc.to].cost, graph);
    // Filled by Dijkstra; nodes it never reaches keep KTechNoRoute, the infinity given below.
    std::vector<uint64_t> cost(aGraph.nodes.size());
    boost::dijkstra_shortest_paths(graph, aFrom,
                                   boost::distance_map(cost.data()).distance_inf(KTechNoRoute).distance_compare(std::less<uint64_t>()));
    return cost;
    }

/**
The hierarchy's query: an upward search from each end, forward over the outgoing lists, backward
over the incoming ones, each step paying the arc and the node the arc leads into; the cheapest
node both reach.
*/
uint64_t UpwardQuery(const TechHierarchy& aHierarchy, uint32_t aFrom, uint32_t aTo)
    {
    // A Dijkstra search over one direction's lists only, returning the cost of every node it
    // reaches from aStart, aStart itself at 0.
    const auto search = [&](uint32_t aStart, bool aForward)
        {
        std::map<uint32_t, uint64_t> cost { { aStart, 0 } };
        using Entry = std::pair<uint64_t, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        queue.push({ 0, aStart });
        while (!queue.empty())
            {
            const auto [here, node] = queue.top();
            queue.pop();
            // A stale queue entry, superseded by a cheaper one found later, is skipped instead of
            // being expanded again.
            if (here > cost[node])
                continue;
            for (uint32_t a: (aForward ? aHierarchy.outgoing : aHierarchy.incoming)[node])
                {
                const TechHierarchyArc& arc = aHierarchy.arcs[a];
                const uint32_t next = aForward ? arc.to : arc.from;
                // Forward, arc.to is the node being entered; backward, it is the node being left,
                // so the search from aTo pays aTo's own cost and not that of the node it steps to.
                // Joined at a meeting node, the forward half pays that node and the backward half
                // does not, so each node after aFrom is paid exactly once.
                const uint64_t step = here + arc.cost + aHierarchy.graph.nodes[arc.to].cost;
                const auto found = cost.find(next);
                if (found == cost.end() || step < found->second)
                    {
                    cost[next] = step;
                    queue.push({ step, next });
                    }
                }
            }
        return cost;
        };
    const std::map<uint32_t, uint64_t> forward = search(aFrom, true);
    const std::map<uint32_t, uint64_t> backward = search(aTo, false);
    // With no node reached by both searches the result stays KTechNoRoute, the value BoostCosts
    // gives an unreached node.
    uint64_t best = KTechNoRoute;
    // Each node both searches reach is a candidate meeting point; the cheapest sum is the route's
    // cost.
    for (const auto& [node, cost]: forward)
        {
        const auto found = backward.find(node);
        if (found != backward.end())
            best = std::min(best, cost + found->second);
        }
    return best;
    }

/** Every arc a list names leads upwards, from the listing node; every shortcut's children join up and add up. */
void ExpectHierarchyConsistent(const TechHierarchy& aHierarchy)
    {
    for (uint32_t n = 0; n < aHierarchy.graph.nodes.size(); n++)
        {
        // Every outgoing arc of n leaves n and climbs to a higher rank.
        for (uint32_t a: aHierarchy.outgoing[n])
            ASSERT_TRUE(aHierarchy.arcs[a].from == n && aHierarchy.rank[aHierarchy.arcs[a].to] > aHierarchy.rank[n]);
        // Every incoming arc of n enters n and comes from a higher rank.
        for (uint32_t a: aHierarchy.incoming[n])
            ASSERT_TRUE(aHierarchy.arcs[a].to == n && aHierarchy.rank[aHierarchy.arcs[a].from] > aHierarchy.rank[n]);
        }
    for (const TechHierarchyArc& arc: aHierarchy.arcs)
        if (arc.shortcut)
            {
            // A shortcut spans its first and second child through a middle node ranked below both
            // of its ends, and its cost, time and distance are the children's plus the middle
            // node's own.
            const TechHierarchyArc& first = aHierarchy.arcs[arc.first];
            const TechHierarchyArc& second = aHierarchy.arcs[arc.second];
            const TechNode& middle = aHierarchy.graph.nodes[first.to];
            ASSERT_EQ(first.from, arc.from);
            ASSERT_EQ(second.to, arc.to);
            ASSERT_EQ(first.to, second.from);
            ASSERT_LT(aHierarchy.rank[first.to], std::min(aHierarchy.rank[arc.from], aHierarchy.rank[arc.to]));
            ASSERT_EQ(arc.cost, first.cost + middle.cost + second.cost);
            ASSERT_EQ(arc.time, first.time + middle.time + second.time);
            ASSERT_EQ(arc.distance, first.distance + middle.distance + second.distance);
            }
    }

/**
For aSources random start nodes and aTargets random end nodes each: the plain search agrees with
Boost.Graph's, and the upward searches and the combined labels give its costs.
*/
void ExpectAnswersAsDijkstra(const TechHierarchy& aHierarchy, unsigned aSources, unsigned aTargets, unsigned aSeed)
    {
    ExpectHierarchyConsistent(aHierarchy);
    const TechGraph& graph = aHierarchy.graph;
    // A fixed seed keeps the sources and targets, and so any failure, reproducible.
    std::mt19937 random(aSeed);
    unsigned routes = 0;
    for (unsigned s = 0; s < aSources; s++)
        {
        const uint32_t from = uint32_t(random() % graph.nodes.size());
        const std::vector<uint64_t> costs = TechDijkstra(graph, from);
        // Only the first three sources are cross-checked against Boost, each check being a second
        // full search.
        if (s < 3)
            {
            ASSERT_EQ(costs, BoostCosts(graph, from));
            }
        for (unsigned t = 0; t < aTargets; t++)
            {
            const uint32_t to = uint32_t(random() % graph.nodes.size());
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            ASSERT_EQ(UpwardQuery(aHierarchy, from, to), costs[to]);
            TechLabelEntry combined;
            // TechCombine reports whether the two labels share a hub, which must happen exactly
            // when the plain search reaches the target.
            const bool found = TechCombine(aHierarchy.labels[from], aHierarchy.labels[to], combined);
            ASSERT_EQ(found, costs[to] != KTechNoRoute);
            if (found)
                {
                ASSERT_EQ(combined.cost, costs[to]);
                routes++;
                }
            }
        }
    // Most pairs of a connected network have a route; the test is idle otherwise.
    EXPECT_GT(routes, aSources * aTargets / 2);
    }

TEST(TechContractor, GridsAnswerAsDijkstraDoes)
    {
    struct Case
        {
        unsigned size;
        unsigned seed;
        double oneWay;
        };
    // Three grids, 30, 12 and 5 on a side, each with its own seed and one-way share; the seed also
    // drives the random choice of sources and targets.
    for (const Case& c: { Case { 30, 1, 0.1 }, Case { 12, 2, 0.4 }, Case { 5, 3, 0.0 } })
        {
        SCOPED_TRACE(testing::Message() << c.size << " x " << c.size << ", seed " << c.seed);
        ExpectAnswersAsDijkstra(TechContract(TechGridGraph(c.size, c.seed, c.oneWay)), 20, 15, c.seed);
        }
    }

TEST(TechContractor, GothenburgAnswersAsDijkstraDoes)
    {
    // The network taken from the map data, required to have more than ten thousand nodes.
    const TechGraph& graph = TechOsmCentre(2000);
    ASSERT_GT(graph.nodes.size(), 10000u);
    ExpectAnswersAsDijkstra(TechContract(graph), 15, 20, 7);
    }

/** Short profiles: under 128 bytes the profile's varint length and the map file's string length are one byte alike. */
const std::string KCarProfile = R"(<HalvorineRouteProfile name="car" turn_time="4" cross_traffic_turn_time="9"/>)";
const std::string KWalkProfile = R"(<HalvorineRouteProfile name="walk" shortest="true"/>)";

/** The table's headers as decoded, and where the first profile record starts. */
struct TechHeader
    {
    uint64_t version = 0;
    uint64_t count = 0;
    // Counts from its own first byte, unlike table 18's header length: 4 for the length, 2 for the
    // count, 2 for the flag, then the extra, so 8 plus the extra.
    uint32_t length = 0;
    uint16_t flag = 0;
    std::vector<uint8_t> extra;
    // Also counts itself: 4 for the length, 4 for the graph id, 2 for the square, two single
    // bytes, so 12 plus its extra.
    uint32_t tileLength = 0;
    uint32_t graphId = 0;
    uint16_t square = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    std::vector<uint8_t> tileExtra;
    // Absolute offset of the first profile record, just past the headers.
    uint64_t first = 0;
    };

TechHeader DecodeHeader(const std::vector<uint8_t>& aBytes, uint64_t aPosition, unsigned aTable)
    {
    TechHeader header;
    BytesReader in(aBytes, aPosition);
    header.version = in.Varint();
    // Versions below 3 store only a varint count after the version.
    if (header.version < 3)
        header.count = in.Varint();
    else
        {
        // Taken before the length field, since the length includes that field.
        const uint64_t start = in.Position();
        header.length = uint32_t(in.BigEndian(4));
        header.count = in.BigEndian(2);
        header.flag = uint16_t(in.BigEndian(2));
        // Whatever the length covers beyond the eight bytes already read is kept as raw extra.
        header.extra = in.Bytes(start + header.length - in.Position());
        }
    // Only table 17 has a tile header, right after the table header.
    if (aTable == 17)
        {
        const uint64_t start = in.Position();
        header.tileLength = uint32_t(in.BigEndian(4));
        header.graphId = uint32_t(in.BigEndian(4));
        header.square = uint16_t(in.BigEndian(2));
        header.byte1 = in.Byte();
        header.byte2 = in.Byte();
        header.tileExtra = in.Bytes(start + header.tileLength - in.Position());
        }
    header.first = in.Position();
    return header;
    }

std::vector<TechLabelEntry> DecodeEntries(BytesReader& aIn)
    {
    // A varint count, then per entry four varints in the order hub, cost, time, distance.
    std::vector<TechLabelEntry> entries(aIn.Varint());
    for (TechLabelEntry& entry: entries)
        for (uint32_t* value: { &entry.hub, &entry.cost, &entry.time, &entry.distance })
            *value = uint32_t(aIn.Varint());
    return entries;
    }

/** The identifiers of every record, gathered from the files that hold them. */
struct TechIds
    {
    // Per profile section, one id per node and per arc, whichever file holds the record.
    std::vector<std::vector<uint64_t>> nodes;
    std::vector<std::vector<uint64_t>> arcs;
    };

TechIds GatherIds(const std::vector<TechMapFile>& aFiles, const std::vector<TechSection>& aSections)
    {
    TechIds ids;
    for (size_t s = 0; s < aSections.size(); s++)
        {
        // Zero-filled: each file's ids are 0 for records it does not hold, so OR-ing over the
        // files gathers each record's nonzero id; the tests then require that none stays 0.
        ids.nodes.emplace_back(aSections[s].hierarchy.graph.nodes.size(), 0);
        ids.arcs.emplace_back(aSections[s].hierarchy.arcs.size(), 0);
        for (const TechMapFile& file: aFiles)
            {
            for (size_t n = 0; n < ids.nodes[s].size(); n++)
                ids.nodes[s][n] |= file.sections[s].nodeIds[n];
            for (size_t a = 0; a < ids.arcs[s].size(); a++)
                ids.arcs[s][a] |= file.sections[s].arcIds[a];
            }
        }
    return ids;
    }

/** One file's profile records, decoded field by field, are the sections' hierarchies. */
void ExpectRecords(const TechMapFile& aFile, unsigned aTable, unsigned aWidth, bool aLabels, const std::vector<TechSection>& aSections,
                   const TechIds& aIds, uint64_t aFirst)
    {
    const std::vector<uint8_t>& bytes = aFile.file.bytes;
    // Table 17 ids are two bytes wider than positions, the degree square sitting above the
    // aWidth-byte offset.
    const unsigned idWidth = aWidth + (aTable == 17 ? 2 : 0);
    // The low aWidth bytes of an id, which give the record's offset from its section's start;
    // width 4 gives 0xFFFFFFFF, width 5 gives 0xFFFFFFFFFF.
    const uint64_t mask = (uint64_t(1) << (8 * aWidth)) - 1;
    uint64_t position = aFirst;
    for (size_t s = 0; s < aSections.size(); s++)
        {
        SCOPED_TRACE("profile " + std::to_string(s));
        const TechSectionLayout& placed = aFile.sections[s];
        const TechHierarchy& hierarchy = aSections[s].hierarchy;
        // Sections are chained: each starts where the previous one's next offset points, the first
        // at aFirst.
        ASSERT_EQ(placed.position, position);
        BytesReader header(bytes, position);
        // Section header: the offset of its route layer, the offset to the next section, then the
        // profile text prefixed by its varint length.
        const uint64_t layerOffset = header.BigEndian(aWidth);
        const uint64_t next = header.BigEndian(aWidth);
        const std::vector<uint8_t> profile = header.Bytes(header.Varint());
        EXPECT_EQ(std::string(profile.begin(), profile.end()), aSections[s].profile);
        EXPECT_EQ(layerOffset, aFile.file.layout.routeTables.back().layers[s].offset);
        // The next offset is the distance to the following section's start, and 0 on the last
        // section.
        EXPECT_EQ(next, s + 1 < aSections.size() ? aFile.sections[s + 1].position - position : 0);
        position += next;
        // In table 17 every id one record stores for another must carry a nonzero degree square in
        // its high bytes.
        const auto identifier = [&](uint64_t aId)
            {
            if (aTable == 17)
                {
                EXPECT_NE(aId >> (8 * aWidth), 0u) << "an identifier without its degree square";
                }
            return aId;
            };
        for (uint32_t n = 0; n < hierarchy.graph.nodes.size(); n++)
            {
            const uint64_t id = placed.nodeIds[n];
            const TechNode& node = hierarchy.graph.nodes[n];
            // An id of 0 means this file does not hold the node's record.
            if (id == 0)
                continue;
            SCOPED_TRACE("node " + std::to_string(n));
            EXPECT_EQ(id, aIds.nodes[s][n]);
            if (aTable == 17)
                {
                // In table 17 a node belongs to the file's square, both by its id's high bytes and
                // by its road.
                EXPECT_EQ(id >> (8 * aWidth), aFile.square);
                EXPECT_EQ(hierarchy.graph.roads[node.road].square, aFile.square);
                }
            // A node record: its road's id as an offset from the section, the cost varint, a flag
            // byte, the outgoing then the incoming arc ids each led by a varint count, then the
            // label offset when labels are written.
            BytesReader record(bytes, placed.position + (id & mask));
            EXPECT_EQ(placed.position + record.BigEndian(aWidth), placed.roadIds[node.road]);
            EXPECT_EQ(record.Varint(), node.cost);
            // Bit 0 is restricted, bit 1 against, the other flags sit above them; node 5's 0x2D
            // with against set gives 0xB6.
            EXPECT_EQ(record.Byte(), (node.restricted ? 1 : 0) | (node.against ? 2 : 0) | (node.otherFlags << 2));
            for (const std::vector<uint32_t>* list: { &hierarchy.outgoing[n], &hierarchy.incoming[n] })
                {
                ASSERT_EQ(record.Varint(), list->size());
                for (uint32_t a: *list)
                    EXPECT_EQ(identifier(record.BigEndian(idWidth)), aIds.arcs[s][a]);
                }
            if (aLabels)
                {
                // The label offset is relative to the section; the forward entries and then the
                // backward ones are found there.
                const uint64_t label = record.BigEndian(aWidth);
                EXPECT_EQ(label, placed.labelOffsets[n]);
                BytesReader entries(bytes, placed.position + label);
                EXPECT_EQ(DecodeEntries(entries), hierarchy.labels[n].forward);
                EXPECT_EQ(DecodeEntries(entries), hierarchy.labels[n].backward);
                }
            }
        for (uint32_t a = 0; a < hierarchy.arcs.size(); a++)
            {
            const uint64_t id = placed.arcIds[a];
            if (id == 0)
                continue;
            SCOPED_TRACE("arc " + std::to_string(a));
            const TechHierarchyArc& arc = hierarchy.arcs[a];
            if (aTable == 17)
                {
                // An arc is held by the file of its from-node's road's square.
                EXPECT_EQ(hierarchy.graph.roads[hierarchy.graph.nodes[arc.from].road].square, aFile.square);
                }
            // An arc record: the from and to node ids, the cost varint, a shortcut byte of 1 or 0,
            // then for a shortcut its two children's ids.
            BytesReader record(bytes, placed.position + (id & mask));
            EXPECT_EQ(identifier(record.BigEndian(idWidth)), aIds.nodes[s][arc.from]);
            EXPECT_EQ(identifier(record.BigEndian(idWidth)), aIds.nodes[s][arc.to]);
            EXPECT_EQ(record.Varint(), arc.cost);
            EXPECT_EQ(record.Byte(), arc.shortcut ? 1 : 0);
            if (arc.shortcut)
                {
                EXPECT_EQ(identifier(record.BigEndian(idWidth)), aIds.arcs[s][arc.first]);
                EXPECT_EQ(identifier(record.BigEndian(idWidth)), aIds.arcs[s][arc.second]);
                }
            }
        }
    }

/**
The map-file reader opens the file with the profiles, and finds each road of the file on its
profile's route layer under the id the node records name, with the nodes' offsets in "_p".
*/
void ExpectRouteLayers(const TechMapFile& aFile, unsigned aTable, unsigned aWidth, const std::vector<TechSection>& aSections,
                       const TechIds& aIds)
    {
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(aFile.file.bytes.data(), int64_t(aFile.file.bytes.size())));
    EXPECT_EQ(db.MetaData()->routeTableType, int(aTable));
    // One parsed profile per section, in section order.
    ASSERT_EQ(db.RouteProfiles().size(), aSections.size());
    const uint64_t mask = (uint64_t(1) << (8 * aWidth)) - 1;
    for (size_t s = 0; s < aSections.size(); s++)
        {
        MemoryInputStream xml(reinterpret_cast<const uint8_t*>(aSections[s].profile.data()), int64_t(aSections[s].profile.size()));
        // Each profile must equal the one parsed from that section's own XML text.
        EXPECT_TRUE(db.RouteProfiles()[s] == RouteProfile(xml)) << "profile " << s;
        const TechGraph& graph = aSections[s].hierarchy.graph;
        // For each road, the offset of its forward node's record at [0] and of its against node's
        // at [1]; 0 where no node has that direction.
        std::vector<std::array<uint64_t, 2>> ends(graph.roads.size(), { 0, 0 });
        for (uint32_t n = 0; n < graph.nodes.size(); n++)
            ends[graph.nodes[n].road][graph.nodes[n].against ? 1 : 0] = aIds.nodes[s][n] & mask;
        // Section 0's layer is "_route", later ones "_route1", "_route2" and so on.
        const std::string layer = s == 0 ? "_route" : "_route" + std::to_string(s);
        for (size_t k = 0; k < graph.roads.size(); k++)
            {
            // A road id of 0 means the road is not in this file.
            if (aFile.sections[s].roadIds[k] == 0)
                continue;
            SCOPED_TRACE("road " + std::to_string(k));
            const std::unique_ptr<MapObject> road = db.LoadObjectById(aFile.sections[s].roadIds[k]);
            ASSERT_TRUE(road);
            EXPECT_EQ(road->LayerName()->CreateUtf8String(), layer);
            ASSERT_EQ(road->Contours(), 1u);
            EXPECT_EQ(road->ContourByIndex(0).Points(), graph.roads[k].points.size());
            const std::map<String, String> attributes = road->StringAttributeMap();
            const auto found = attributes.find(String("_p"));
            ASSERT_NE(found, attributes.end());
            const std::string text = found->second.CreateUtf8String();
            EXPECT_EQ(text, aFile.sections[s].roadText[k]);
            // "_p" holds both offsets as decimal text, forward first, as in "1234,5678".
            EXPECT_EQ(text, std::to_string(ends[k][0]) + "," + std::to_string(ends[k][1]));
            }
        }
    }

/** Two profiles' hierarchies of a 6 x 6 grid over degree squares 30000 and 30001, a node restricted and one with other flag bits. */
std::vector<TechSection> GridSections(size_t aCount)
    {
    std::vector<TechSection> sections;
    for (size_t s = 0; s < aCount; s++)
        {
        // Each profile's grid is built from its own seed, s + 1, so the two hierarchies differ.
        TechGraph graph = TechGridGraph(6, unsigned(s + 1), 0.2, 30000);
        graph.nodes[3].restricted = true;
        graph.nodes[5].otherFlags = 0x2D;
        graph.nodes[5].against = true;
        // The first section gets the car profile, any later one the walk profile.
        sections.push_back({ s == 0 ? KCarProfile : KWalkProfile, TechContract(graph) });
        }
    return sections;
    }

TEST(TechWriter, TablesDecodeToTheHierarchies)
    {
    struct Case
        {
        unsigned table;
        unsigned width;
        unsigned version;
        bool hubLabels;
        std::optional<uint16_t> flag;
        size_t profiles;
        std::vector<uint8_t> extra;
        };
    // Fields in order: table, width, version, hub labels, flag, profile count, extra bytes; the
    // cases cover widths 4 and 5, versions 0 to 4, and an explicit flag of 2 on a table written
    // without labels.
    const Case cases[] =
        {
        { 15, 4, 4, true, std::nullopt, 2, { } }, { 15, 5, 3, true, std::nullopt, 1, { 0xAB, 0, 7 } },
        { 15, 4, 2, true, std::nullopt, 2, { } }, { 15, 4, 4, false, 2, 1, { } }, { 15, 5, 0, false, std::nullopt, 1, { } },
        { 17, 4, 4, true, std::nullopt, 2, { 1, 2 } }, { 17, 5, 3, true, std::nullopt, 1, { } }, { 17, 4, 1, false, std::nullopt, 2, { } },
        };
    // Both sections are contracted once; each case takes the first c.profiles of them.
    const std::vector<TechSection> all = GridSections(2);
    // Table 17's files must point into each other: arcs, shortcuts among them, between the squares.
    const TechHierarchy& first = all[0].hierarchy;
    const auto square = [&](uint32_t aNode) { return first.graph.roads[first.graph.nodes[aNode].road].square; };
    ASSERT_GT(std::count_if(first.arcs.begin(), first.arcs.end(),
                            [&](const TechHierarchyArc& aArc) { return aArc.shortcut && square(aArc.from) != square(aArc.to); }), 0);
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << "table " << c.table << ", width " << c.width << ", version " << c.version);
        const std::vector<TechSection> sections(all.begin(), all.begin() + int64_t(c.profiles));
        MapFileDescription map;
        map.positionWidth = c.width;
        TechTableOptions options;
        options.version = c.version;
        options.hubLabels = c.hubLabels;
        options.hubLabelFlag = c.flag;
        // Header extra is given only where the version has a header length to count it.
        if (c.version >= 3)
            options.headerExtra = c.extra;
        // Arbitrary tile bytes, checked back verbatim from each tile header.
        options.tileByte1 = 0x5A;
        options.tileByte2 = 0xA5;
        options.tileHeaderExtra = c.extra;
        const std::vector<TechMapFile> files =
            c.table == 15 ? std::vector<TechMapFile> { WriteTable15MapFile(map, sections, options) } : WriteTable17MapFiles(map, 0xC0FFEE, sections, options);
        ASSERT_EQ(files.size(), c.table == 15 ? 1u : 2u);
        const TechIds ids = GatherIds(files, sections);
        for (size_t s = 0; s < sections.size(); s++)
            {
            // Every node and arc must have an id in some file.
            EXPECT_EQ(std::count(ids.nodes[s].begin(), ids.nodes[s].end(), 0u), 0);
            EXPECT_EQ(std::count(ids.arcs[s].begin(), ids.arcs[s].end(), 0u), 0);
            }
        // Label offsets are written only from version 3 on, and only with hub labels asked for.
        const bool labels = c.version >= 3 && c.hubLabels;
        for (const TechMapFile& file: files)
            {
            SCOPED_TRACE("square " + std::to_string(file.square));
            const TechHeader header = DecodeHeader(file.file.bytes, file.file.layout.TablePosition(uint16_t(c.table)), c.table);
            EXPECT_EQ(header.version, c.version);
            EXPECT_EQ(header.count, c.profiles);
            if (c.version >= 3)
                {
                EXPECT_EQ(header.length, 8 + c.extra.size());
                // An explicit flag is written as given; otherwise the flag is 1 with hub labels
                // and 0 without.
                EXPECT_EQ(header.flag, c.flag.value_or(c.hubLabels ? 1 : 0));
                EXPECT_EQ(header.extra, c.extra);
                }
            if (c.table == 17)
                {
                EXPECT_EQ(header.tileLength, 12 + c.extra.size());
                EXPECT_EQ(header.graphId, 0xC0FFEEu);
                EXPECT_EQ(header.square, file.square);
                EXPECT_EQ(header.byte1, 0x5A);
                EXPECT_EQ(header.byte2, 0xA5);
                EXPECT_EQ(header.tileExtra, c.extra);
                }
            ExpectRecords(file, c.table, c.width, labels, sections, ids, header.first);
            ExpectRouteLayers(file, c.table, c.width, sections, ids);
            }
        }
    }

TEST(TechWriter, DamagedTablesAreWrittenAsAsked)
    {
    const std::vector<TechSection> sections = GridSections(2);
    const TechHierarchy& hierarchy = sections[0].hierarchy;
    // The first node with an outgoing arc, so that the unloaded-square damage has an arc to
    // rename.
    uint32_t node = 0;
    while (hierarchy.outgoing[node].empty())
        node++;
    const MapFileDescription map;
    // The reads below take positions as four bytes, the map keeping its default width.
    const uint64_t mask = 0xFFFFFFFF;
    TechTableOptions options;
    options.damage.node = node;
    // A reader at the damaged node's record in a file, placed by the low four bytes of the node's
    // id.
    const auto record = [&](const TechMapFile& aFile) { return BytesReader(aFile.file.bytes, aFile.sections[0].position + (aFile.sections[0].nodeIds[node] & mask)); };
    // The file whose id for the damaged node is nonzero, that is, the file that holds it.
    const auto holder = [&](const std::vector<TechMapFile>& aFiles) -> const TechMapFile&
        {
        return *std::find_if(aFiles.begin(), aFiles.end(), [&](const TechMapFile& aFile) { return aFile.sections[0].nodeIds[node] != 0; });
        };

    // Above version 4 the rest is laid out as for version 0: the count a varint.
    options.version = 5;
    TechMapFile file = WriteTable15MapFile(map, sections, options);
    BytesReader header(file.file.bytes, file.file.layout.TablePosition(15));
    EXPECT_EQ(header.Varint(), 5u);
    EXPECT_EQ(header.Varint(), 2u);
    options.version = 4;

    // The first record's next offset is 0 though the count says two.
    options.damage.chainEndsAfter = 0;
    file = WriteTable15MapFile(map, sections, options);
    EXPECT_EQ(DecodeHeader(file.file.bytes, file.file.layout.TablePosition(15), 15).count, 2u);
    // Adding 4 skips section 0's layer offset to reach its next offset.
    BytesReader first(file.file.bytes, file.sections[0].position + 4);
    EXPECT_EQ(first.BigEndian(4), 0u);
    options.damage.chainEndsAfter.reset();

    // The node's first outgoing arc named in a degree square no file is.
    options.damage.unloadedSquare = 12345;
    // Table 17 files with graph id 7, one per degree square of the grid.
    std::vector<TechMapFile> files = WriteTable17MapFiles(map, 7, sections, options);
    for (const TechMapFile& tile: files)
        EXPECT_NE(tile.square, 12345);
    const TechIds ids = GatherIds(files, sections);
    BytesReader unloaded = record(holder(files));
    // Skips the road offset; the cost and the flag byte follow, then the outgoing arc count.
    unloaded.BigEndian(4);
    EXPECT_EQ(unloaded.Varint(), hierarchy.graph.nodes[node].cost);
    unloaded.Byte();
    ASSERT_EQ(unloaded.Varint(), hierarchy.outgoing[node].size());
    // A table 17 arc id is six bytes: two of square above four of offset.
    const uint64_t id = unloaded.BigEndian(6);
    EXPECT_EQ(id >> 32, 12345u);
    // Only the square is replaced; the low bytes still give the arc's true offset.
    EXPECT_EQ(id & mask, ids.arcs[0][hierarchy.outgoing[node][0]] & mask);
    options.damage.unloadedSquare.reset();

    // The node's cost in six bytes, one more than a 32-bit varint may take.
    options.damage.costBytes = 6;
    file = WriteTable15MapFile(map, sections, options);
    BytesReader cost = record(file);
    // Skips the road offset to reach the stretched cost.
    cost.BigEndian(4);
    unsigned length = 0;
    EXPECT_EQ(cost.Varint(&length), hierarchy.graph.nodes[node].cost);
    EXPECT_EQ(length, 6u);
    options.damage.costBytes.reset();

    // The node's record last in the file, cut after its road and a byte of its cost; the arcs name it there.
    options.damage.cutNode = 5;
    for (unsigned table: { 15u, 17u })
        {
        SCOPED_TRACE("table " + std::to_string(table));
        files = table == 15 ? std::vector<TechMapFile> { WriteTable15MapFile(map, sections, options) } : WriteTable17MapFiles(map, 7, sections, options);
        const TechMapFile& cut = holder(files);
        const uint64_t at = cut.sections[0].position + (cut.sections[0].nodeIds[node] & mask);
        // The record ends the file five bytes after it starts: four of road offset and one byte of
        // cost.
        EXPECT_EQ(at + 5, cut.file.bytes.size());
        // The route table is the last table in the file's layout.
        EXPECT_EQ(cut.file.layout.tables.back().number, table);
        BytesReader road(cut.file.bytes, at);
        EXPECT_EQ(cut.sections[0].position + road.BigEndian(4), cut.sections[0].roadIds[hierarchy.graph.nodes[node].road]);
        // The one byte kept is the cost varint's first, whose low seven bits are the cost's lowest
        // seven.
        EXPECT_EQ(road.Byte() & 0x7F, hierarchy.graph.nodes[node].cost & 0x7F);
        const TechIds cutIds = GatherIds(files, sections);
        // Every arc into the cut node still names the node's id as its to-node, in whichever file
        // holds the arc.
        for (uint32_t a: hierarchy.incoming[node])
            {
            const TechMapFile& arcFile = *std::find_if(files.begin(), files.end(), [&](const TechMapFile& aFile) { return aFile.sections[0].arcIds[a] != 0; });
            BytesReader arc(arcFile.file.bytes, arcFile.sections[0].position + (cutIds.arcs[0][a] & mask));
            // Skips the from-node id, four bytes wide in table 15 and six in table 17.
            arc.BigEndian(table == 15 ? 4 : 6);
            EXPECT_EQ(arc.BigEndian(table == 15 ? 4 : 6), cutIds.nodes[0][node]);
            }
        }
    }

/**
A chain of three roads, its hub labels worked out by hand: each entry counts the arcs and the
nodes after its start, never the start itself, so a forward and a backward entry add up to what
a route costs, takes and covers beyond its first node.
*/
TEST(TechContractor, LabelsCountTheNodesAfterTheStart)
    {
    TechGraph graph;
    for (int32_t k = 0; k < 3; k++)
        graph.roads.push_back({ { { k * 3200, 0 }, { (k + 1) * 3200, 0 } }, std::nullopt, 0 });
    // Each node gives its road, flags, then cost, time and distance, such as 100, 10 and 1000 on
    // node 0.
    graph.nodes = { { 0, false, false, 0, 100, 10, 1000 }, { 1, false, false, 0, 200, 20, 2000 }, { 2, false, false, 0, 400, 40, 4000 } };
    // Arcs 0 to 1 and 1 to 2, each with a cost and a time, 3 and 1, then 5 and 2, and adding no
    // distance of their own.
    graph.arcs = { { 0, 1, 3, 1 }, { 1, 2, 5, 2 } };
    const TechHierarchy hierarchy = TechContract(graph);
    TechLabelEntry route;
    ASSERT_TRUE(TechCombine(hierarchy.labels[0], hierarchy.labels[2], route));
    // Node 0's own cost of 100 is left out: 3 + 200 + 5 + 400 = 608.
    EXPECT_EQ(route.cost, 3u + 200 + 5 + 400);
    EXPECT_EQ(route.time, 1u + 20 + 2 + 40);
    EXPECT_EQ(route.distance, 2000u + 4000);
    ASSERT_TRUE(TechCombine(hierarchy.labels[1], hierarchy.labels[2], route));
    // From 1 to 2: cost 5 + 400 = 405, time 2 + 40 = 42, distance 4000; the hub is not checked.
    EXPECT_EQ(route, (TechLabelEntry { route.hub, 405, 42, 4000 }));
    ASSERT_TRUE(TechCombine(hierarchy.labels[1], hierarchy.labels[1], route));
    // A node combined with itself meets at its own hub at no cost.
    EXPECT_EQ(route, (TechLabelEntry { TechHubNumber(1), 0, 0, 0 }));
    // The arcs run one way only, so node 2 has no route back to node 0.
    EXPECT_FALSE(TechCombine(hierarchy.labels[2], hierarchy.labels[0], route));
    for (uint32_t n = 0; n < 3; n++)
        {
        // Each label's entries are sorted by hub, forward and backward alike.
        EXPECT_TRUE(std::is_sorted(hierarchy.labels[n].forward.begin(), hierarchy.labels[n].forward.end(),
                                   [](const TechLabelEntry& a, const TechLabelEntry& b) { return a.hub < b.hub; }));
        EXPECT_TRUE(std::is_sorted(hierarchy.labels[n].backward.begin(), hierarchy.labels[n].backward.end(),
                                   [](const TechLabelEntry& a, const TechLabelEntry& b) { return a.hub < b.hub; }));
        }
    }

} // namespace
