// Test support: a contractor of turn-expanded road graphs (tech_graph.h) into contraction
// hierarchies with hub labels, a plain shortest-path search over the uncontracted graph to check
// them by, and two graphs to contract: OpenStreetMap's Gothenburg (te_network.h) and a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/tech_graph.h"
#include "support/te_graph.h"

namespace HalvorineTest {

/**
Contracts the graph in rounds, each an independent set of the nodes that come first among their
neighbours by priority (shortcuts needed per link removed, the graph arcs they stand for per graph
arc removed, and the depth of contracted nodes below), a shortcut for each pair of links where a
bounded witness search finds no other way as cheap (a search that gives up only adds a shortcut). With aLabels, every node's hub labels
too: the upward searches' results less the nodes stall-on-demand finds reached too dearly (over
an arc from a higher node), which no cheapest route peaks at, so that combining two labels
(TechCombine) gives the exact cost.
*/
TechHierarchy TechContract(const TechGraph& aGraph, bool aLabels = true);

/**
The cost of the cheapest way from node aFrom to each node in the uncontracted graph, counting
every step's arc and to-node but not aFrom itself (0 at aFrom); KTechNoRoute where none leads.
*/
std::vector<uint64_t> TechDijkstra(const TechGraph& aGraph, uint32_t aFrom);

/**
Combines node a's forward label with node b's backward label: the cheapest common hub, its cost,
time and distance summed (the first such hub in ascending order on equal cost), and true; false
when the two share no hub.
*/
bool TechCombine(const TechLabel& aFrom, const TechLabel& aTo, TechLabelEntry& aResult);

/**
A compact turn-expanded graph priced for driving: node k of the graph is node k here, travelling
its road (k / 2) along its points for even k. A node's distance is its road's length, its time
length / speed rounded (at least 1 s), its cost the time in tenths of a second (at least 1), the
speed taken from its road's type index (KTechSpeeds[index % 8], km/h) in both directions. A turn costs 0 through a junction of two roads, 3 s (30) at one of more, and 30 s (300)
back onto the same road; turns with KTeAgainstOneWay or KTeRestrictedTurn are left out. Every
road lies in degree square 0 unless given.
*/
TechGraph TechGraphOfTe(const TeGraph& aGraph);

inline constexpr uint32_t KTechSpeeds[8] = { 50, 30, 70, 90, 40, 110, 20, 60 };

/** TechGraphOfTe of the Gothenburg network (TeOsmNetwork), built once per process. */
const TechGraph& TechOsmGraph();

/**
The part of a graph whose roads start inside a box (map coordinates): those roads in their order,
the nodes that travel them in theirs (renumbered), the arcs between such nodes.
*/
TechGraph TechSubgraph(const TechGraph& aGraph, const MapFileBox& aBox);

/**
Central Gothenburg: TechSubgraph of TechOsmGraph, a box about aMetres wide and high on the
ground around the mean of the roads' starts, built once per size and process. The whole network's 90,000
nodes take minutes to contract; a few square kilometres of it some seconds.
*/
const TechGraph& TechOsmCentre(unsigned aMetres);

/**
A grid of n x n junctions 100 m apart (map units of 32nds of a metre) with a road to the right and
upper neighbour each, two nodes a road (one for the one-way share, against its points for half of
those), random speeds and turn costs, no U-turns but at dead ends. Roads of the left half of the
grid lie in degree square aLeftSquare, those of the right half in aLeftSquare + 1.
*/
TechGraph TechGridGraph(unsigned aSize, unsigned aSeed, double aOneWayShare = 0.1, uint16_t aLeftSquare = 0);

} // namespace HalvorineTest
