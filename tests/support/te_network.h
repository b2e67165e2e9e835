// Test support: OpenStreetMap's road network of Gothenburg (osm_network.h) as a compact
// turn-expanded graph, for the tests of the router that reads route table 18.
#pragma once

#include <cstdint>
#include <vector>

#include "support/map_file_writer.h"
#include "support/te_graph.h"
#include "support/te_writer.h"

namespace HalvorineTest {

/**
The ways (areas left out) split into roads at every point that two ways share, or that one way
passes twice, with points in the map coordinates of WebMercator() and lengths in geodesic metres
(rounded, at least 1). At each road end every arriving node turns onto every leaving node, but
not back onto its own road's other direction unless the road ends there alone. Travel against a
way's "oneway" (or a roundabout's direction) turns in with KTeAgainstOneWay. The turn flags are
KTeJunctionTurn where three or more road ends meet, else 0. One road type pair per route word:
the way's OsmFeatureInfo, with the one-way bits set for a one-way road, and its reverse.
*/
struct TeNetwork
    {
    TeGraph graph;
    /** By road: the OpenStreetMap way it is part of. */
    std::vector<uint64_t> ways;
    };

/** Built once per process. */
const TeNetwork& TeOsmNetwork();

/** A map file for the network: version 8.3, the Mercator projection table (central longitude 0), no layers. */
MapFileDescription TeOsmNetworkMap();

/** TeOsmNetworkMap with table 18 of TeOsmNetwork, written once per process (writing it takes seconds under the sanitizers). */
const TeMapFile& TeOsmNetworkFile();

} // namespace HalvorineTest
