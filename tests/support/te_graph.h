// Test support: a compact turn-expanded road graph at the level of the route table that stores it
// (table 18, written by te_writer.h). Plain data; no engine header, so that the writer stays
// independent of the engine's readings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/map_file_writer.h"

namespace HalvorineTest {

/** The map layer that holds the graph's roads, and the name the graph goes by. */
inline constexpr char KTeRouteLayerName[] = "_route";
/** Restriction-mask bit of a turn onto a road against its one-way direction. */
inline constexpr uint32_t KTeAgainstOneWay = uint32_t(1) << 26;
/** Restriction-mask bit of a turn restricted to motor vehicles' access. */
inline constexpr uint32_t KTeRestrictedTurn = uint32_t(1) << 29;
/** Turn-flags bit of a turn at a junction of three or more roads. */
inline constexpr uint8_t KTeJunctionTurn = 0x10;

/**
A road: one line object of the route layer, travelled by two nodes. Road k gives node 2k, along
its points, and node 2k + 1, against them; n ^ 1 is the other direction of node n.
*/
struct TeRoad
    {
    /** The line's points in map coordinates (32nds of a projected unit); the object's only contour. */
    std::vector<MapFilePoint> points;
    /** Metres. */
    uint32_t length = 0;
    /** Index into the graph's road types: the type for travel along the points. Written as given, in range or not. */
    uint32_t roadType = 0;
    /** The line object's feature word; none leaves it out (the reader's default). */
    std::optional<uint32_t> featureInfo;
    };

/** A turn from the end of one node's travel onto another node. */
struct TeArc
    {
    /** The node turned onto; 64 bits so that a damaged table can name one no 32-bit number holds. Written as given. */
    uint64_t target = 0;
    /** Compared with a profile's flags word: KTeAgainstOneWay, KTeRestrictedTurn and so on. */
    uint32_t restriction = 0;
    /** Classifies the turn for costing: KTeJunctionTurn and so on. */
    uint8_t flags = 0;
    };

/** A road type record: a FeatureInfo word, its reverse type, the seven vehicle limits and a flags byte. */
struct TeRoadType
    {
    uint32_t featureInfo = 0;
    /** Index of the type for travel the other way. */
    uint32_t reverse = 0;
    /** Maximum weight, axle load, double and triple axle load, height, width, length; 0 for no limit. */
    std::array<float, 7> limits { };
    uint8_t flags = 0;
    };

struct TeGraph
    {
    std::vector<TeRoad> roads;
    /**
    By node: the arcs leaving it. Its size is the table's node count N: 2 * roads.size(), or one
    less to leave out the last road's backward node.
    */
    std::vector<std::vector<TeArc>> arcs;
    std::vector<TeRoadType> roadTypes;

    size_t NodeCount() const { return arcs.size(); }
    /** Where travel along a node starts: its road's first point for an even node, the last for an odd one. */
    MapFilePoint NodePosition(size_t aNode) const
        {
        const std::vector<MapFilePoint>& points = roads[aNode / 2].points;
        return aNode % 2 == 0 ? points.front() : points.back();
        }
    };

} // namespace HalvorineTest
