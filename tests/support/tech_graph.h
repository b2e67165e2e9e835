// Test support: a turn-expanded road graph priced for one profile, its contraction hierarchy and
// hub labels, at the level of the route tables that store them (15 and 17, written by
// tech_writer.h). Plain data; no engine header, so that the writer stays independent of the
// engine's readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/map_file_writer.h"

namespace HalvorineTest {

/** A road: one line object of a profile's route layer, travelled by up to two nodes. */
struct TechRoad
    {
    /** The line's points in map coordinates; the object's only contour. */
    std::vector<MapFilePoint> points;
    /** The line object's feature word; none leaves it out (the reader's default). */
    std::optional<uint32_t> featureInfo;
    /** Table 17: the degree square of the file that holds the road, its nodes and their arcs. */
    uint16_t square = 0;
    };

/**
A node: one directed traversal of a whole road. Driving it costs cost (the router's units), takes
time seconds and covers distance metres; every search step onto the node pays them.
*/
struct TechNode
    {
    /** Index into the graph's roads. */
    uint32_t road = 0;
    /** Travel against the road's points (flags bit 1). */
    bool against = false;
    /** Usable only when authorised (flags bit 0). */
    bool restricted = false;
    /** Flag bits 2 to 7, written as given; readers drop them. */
    uint8_t otherFlags = 0;
    uint32_t cost = 0;
    uint32_t time = 0;
    uint32_t distance = 0;
    };

/** A passage from the end of one node onto the start of another; a step over it pays cost and time, then the node's. */
struct TechArc
    {
    uint32_t from = 0;
    uint32_t to = 0;
    uint32_t cost = 0;
    uint32_t time = 0;
    };

struct TechGraph
    {
    std::vector<TechRoad> roads;
    std::vector<TechNode> nodes;
    std::vector<TechArc> arcs;
    };

/** An arc of the hierarchy: a real arc of the graph, or a shortcut over a contracted middle node. */
struct TechHierarchyArc
    {
    uint32_t from = 0;
    uint32_t to = 0;
    /** A real arc's cost; a shortcut's: its first child's cost + the middle node's cost + its second child's cost. */
    uint32_t cost = 0;
    bool shortcut = false;
    /** Shortcuts: the arcs (hierarchy indexes) from -> middle and middle -> to. */
    uint32_t first = 0;
    uint32_t second = 0;
    /** What the arc adds besides its to-node: a real arc's time and 0 metres; a shortcut's children's and the middle node's sums. */
    uint32_t time = 0;
    uint32_t distance = 0;
    };

/**
A hub-label entry: the hub's number (TechHubNumber), and the cost, time and distance between the
labelled node and the hub. A forward entry of node a counts the steps from a to the hub: the hub's
own cost, time and distance and every arc's, not a's. A backward entry of node b counts the steps
from the hub to b: b's own and every arc's, not the hub's. So a's forward entry and b's backward
entry of one hub add up to the steps from a to b, which count b and not a, as a plain search from
a does; a node's own entry (itself as hub) is 0, 0, 0.
*/
struct TechLabelEntry
    {
    uint32_t hub = 0;
    uint32_t cost = 0;
    uint32_t time = 0;
    uint32_t distance = 0;
    bool operator==(const TechLabelEntry&) const = default;
    };

/** A node's hub labels, each in ascending hub order. */
struct TechLabel
    {
    std::vector<TechLabelEntry> forward;
    std::vector<TechLabelEntry> backward;
    };

/**
A graph contracted node by node. arcs holds the graph's arcs in their order and with their indexes,
then the shortcuts. A node's outgoing list holds the arcs from it to a node contracted later, its
incoming list the arcs to it from a node contracted later: the arcs the upward searches follow.
*/
struct TechHierarchy
    {
    TechGraph graph;
    std::vector<TechHierarchyArc> arcs;
    /** The contraction order: 0 for the first node contracted. */
    std::vector<uint32_t> rank;
    /** Arc indexes, by node, in ascending index order. */
    std::vector<std::vector<uint32_t>> outgoing;
    std::vector<std::vector<uint32_t>> incoming;
    /** By node; empty until labelled. */
    std::vector<TechLabel> labels;
    };

/** The number a node goes by as a hub: its index in the graph (unique across the tiles of table 17). */
inline uint32_t TechHubNumber(uint32_t aNode)
    {
    return aNode;
    }

/** Nothing can pass: the cost of no route. */
constexpr uint64_t KTechNoRoute = UINT64_MAX;

} // namespace HalvorineTest
