// Test support: a road graph and its contraction hierarchy, as the contractor (ch_contractor.h)
// makes it and the route-table writer (ch_writer.h) stores it. Plain data; no engine header, so
// that the writer stays independent of the engine's readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/map_file_writer.h"

namespace HalvorineTest {

/** A node: its position in map coordinates (32nds of a metre) and the degree square of its tile (tiled tables only). */
struct ChNode
    {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t tile = 0;
    };

/**
An arc between two nodes, travelled in either direction unless its route word says one-way (bit
11; with bit 26, only from end to start). A real arc is a stretch of road; a shortcut stands for
two arcs, first from its start node to the node contracted between them, second from there on.
*/
struct ChArc
    {
    uint32_t start = 0;
    uint32_t end = 0;
    /** Metres. */
    uint32_t length = 0;
    /** The FeatureInfo route word. */
    uint32_t featureWord = 0;
    /** The restriction list, counted from 1; 0 for none. */
    uint32_t restrictionList = 0;

    /** Real arcs: the points from start to end in map coordinates, the geometry of its route-layer object. */
    std::vector<MapFilePoint> geometry;
    /** Real arcs of the table tied to a map: the road object whose first contour holds geometry from firstPoint on. */
    MapFileObjectRef road;
    uint32_t firstPoint = 0;
    /** The byte that ends a real arc's record. */
    uint8_t lastByte = 0;

    bool shortcut = false;
    /** Shortcuts: the two arcs, by index, and the cost of the pair. */
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t cost = 0;
    };

struct ChGraph
    {
    std::vector<ChNode> nodes;
    std::vector<ChArc> arcs;
    };

/** Nothing can pass: the cost of an arc closed to the profile. */
constexpr uint32_t KChImpassable = 0xFFFFFFFF;

/**
A contracted graph for one profile. graph holds the original arcs, in their order and with their
indexes, then the shortcuts. A node's list holds the arcs the route query follows from it: those
whose other end was contracted later, and that the profile can use.
*/
struct ChHierarchy
    {
    ChGraph graph;
    /** Each arc's cost: a real arc's as the reader prices it (KChImpassable when closed), a shortcut's stored cost. */
    std::vector<uint32_t> costs;
    /** Arc indexes, by node. */
    std::vector<std::vector<uint32_t>> lists;
    /** The contraction order: 0 for the first node contracted. */
    std::vector<uint32_t> rank;
    };

} // namespace HalvorineTest
