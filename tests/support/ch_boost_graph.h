// Test support: the road graph under a contraction hierarchy as Boost.Graph sees it, so that
// routes over the hierarchy can be checked against an independent shortest-path search.
#pragma once

#include <boost/graph/adjacency_list.hpp>

#include <cstddef>
#include <cstdint>

#include "support/ch_contractor.h"
#include "support/ch_graph.h"

namespace HalvorineTest {

using ChBoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                           boost::property<boost::edge_weight_t, uint64_t>>;

/** A directed edge for each direction each usable real arc allows, at the arc's cost. */
inline ChBoostGraph ChOriginalGraph(const ChHierarchy& aHierarchy)
    {
    ChBoostGraph graph(aHierarchy.graph.nodes.size());
    for (size_t i = 0; i < aHierarchy.graph.arcs.size(); i++)
        {
        const ChArc& arc = aHierarchy.graph.arcs[i];
        if (arc.shortcut || aHierarchy.costs[i] == KChImpassable)
            continue;
        if (ChArcAllows(arc, true))
            boost::add_edge(arc.start, arc.end, uint64_t(aHierarchy.costs[i]), graph);
        if (ChArcAllows(arc, false))
            boost::add_edge(arc.end, arc.start, uint64_t(aHierarchy.costs[i]), graph);
        }
    return graph;
    }

} // namespace HalvorineTest
