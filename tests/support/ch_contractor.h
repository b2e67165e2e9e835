// Test support: a contractor of road graphs into contraction hierarchies priced by a compiled route
// profile, and the road graph of the OpenStreetMap network of Gothenburg. Simple and correct
// rather than fast: nodes go in order of depth and of the edges and original arcs contracting
// them adds over those it removes, each contraction giving its neighbours new priorities, with a
// bounded witness search for every pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/ch_graph.h"

#include <string>

namespace HalvorineCore {
class RouteProfile;
}

namespace HalvorineCore::Router {
class TProfileInternal;
}

namespace HalvorineCore::AStar {
class CRouter;
}

namespace HalvorineTest {

/**
The cost the reader gives a real arc: TProfileInternal::ArcCost with no arc identity, the road
type of the word seen in its permitted direction of travel, restricted roads not allowed.
*/
uint32_t ChRealArcCost(const ChArc& aArc, const HalvorineCore::Router::TProfileInternal& aProfile);

/** Whether the arc's route word lets it be travelled from its start to its end (aFromStart) or back. */
bool ChArcAllows(const ChArc& aArc, bool aFromStart);

/**
Contracts the graph for the profile. Arcs closed to the profile stay in the graph, unlisted; loops
are never listed, nor arcs that a cheaper arc between the same two nodes beats every way they may
be travelled. A shortcut for travel both ways over the same two arcs is one arc with a route
word of class 3; otherwise each direction gets a one-way shortcut (bit 11) from its start to its end.
*/
ChHierarchy ChContract(const ChGraph& aGraph, const HalvorineCore::Router::TProfileInternal& aProfile);

/**
The Gothenburg network (OsmNetworkWays, areas left out) as a graph: a node at each end of a way
and at each point two ways share, an arc for each stretch between nodes, its length along the
ground in metres (rounded, at least 1) and its way's route word, one-way flags included; positions
in Web Mercator map coordinates. Arc roads name object k of layer 0 for way k, so that a table tied
to a map can use a layer of the ways as lines (ChOsmRoadLayer). Only the first aWays lines take part.
*/
ChGraph ChOsmNetworkGraph(size_t aWays = SIZE_MAX);

/**
A grid of w x h nodes 100 m apart, each joined to its right and upper neighbours with chance 9 in
10 (a second arc beside it with chance 1 in 20), lengths of 80 to 400 m, route types from
motorway to footway (closed to cars), a share of the arcs one-way, half of those backward. Each
arc is a line of its own: object k of layer 0 for arc k.
*/
ChGraph ChGridGraph(unsigned aWidth, unsigned aHeight, unsigned aSeed, double aOneWayShare);

/**
The A* router's network as a graph: the same nodes, arcs, lengths and road words, each arc's line
from its start node, so that a hierarchy made of it prices routes as the A* router does.
*/
ChGraph ChGraphOfNetwork(HalvorineCore::AStar::CRouter& aRouter);

/** The profile as route-profile XML, as a table's section stores it. */
std::string ChProfileXml(const HalvorineCore::RouteProfile& aProfile);

/** The ways of ChOsmNetworkGraph, in its order, as lines in map coordinates on one layer. */
MapFileLayer ChOsmRoadLayer(size_t aWays = SIZE_MAX);

} // namespace HalvorineTest
