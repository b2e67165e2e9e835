// Test support: a writer of route table 18, the compact turn-expanded graph, so that its reader can
// be tested on files of known content. No program outside the project writes the table. Made from
// the table's layout alone with its own encoders and no engine header; the map file around the
// table comes from map_file_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "support/map_file_writer.h"
#include "support/te_graph.h"

namespace HalvorineTest {

/*
The table as written here
=========================
Fixed-size integers are big-endian; a varint is base 128, low group first; a zigzag varint is the
varint of (n << 1) ^ (n >> 31). From the table's position S:
    header length L (uint32, the bytes after it), version (uint32), the route layer's offset E
    from S (uint32), any further header bytes;
    the node count N (varint), then each node record: x and y (zigzag), for an even node its
    road's length, road type index and object id delta (varints), then the arc count (varint)
    and per arc its restriction mask (varint), target node (varint) and turn flags (one byte);
    the road type count M (varint), then each road type record: FeatureInfo word (varint),
    reverse type index (varint), seven big-endian floats, the flags byte;
    at S + E the route layer: road k is its object k, a line of the road's points.
The object id delta of road k is id_k - S (mod 2^64), where id_k, the object's record position,
is known only once the file is laid out, and the deltas' own lengths move the records. A first
file tells where the records lie inside the route layer; the deltas are then settled for the
layer's place after the data they lengthen, and the file written again, until the ids it gives
are those stored (normally in the second file).

Choices the layout leaves open, made here:
- Ids ascend with the road index, as the reader's search by id needs: the route layer's tree is
  a single node holding every road in road order, so the records follow one another in that
  order (a spatial search of the route layer reads them all; the graph is its own index).
- The header is L = 8 plus the extra bytes asked for; nothing else is written there.
- The node count is the size of the graph's arc lists, so it may be odd (the last road without
  its backward node); the road count is then N / 2 rounded up, one road per even node.
- Targets and road type indexes are written as given, in range or not, so that damaged tables
  can be described; a description the encoding cannot hold (a road of fewer than two points, a
  node count not 2R or 2R - 1) throws std::invalid_argument.
*/

/** A varint of the table, by what it holds. */
enum class TeField
    {
    KNodeCount, KX, KY, KLength, KRoadType, KObjectDelta, KArcCount, KRestriction, KTarget, KRoadTypeCount, KFeatureInfo,
    KReverse
    };

/**
A varint written in more bytes than its value needs: the value's groups, then groups of 0, all
but the last with the continuation bit. Within the field's limit (5 bytes for a 32-bit field, 10
for a 64-bit one) it is a valid encoding; beyond it, a corrupt one.
*/
struct TeLongVarint
    {
    TeField field = TeField::KNodeCount;
    /** The node (KX to KTarget) or road type (KFeatureInfo, KReverse) whose field it is. */
    size_t record = 0;
    /** KRestriction and KTarget: the arc of the node. */
    size_t arc = 0;
    /** Bytes written; fewer than the value needs writes it as usual. */
    unsigned bytes = 0;
    };

/** What the table holds besides the graph, valid or damaged. */
struct TeTableOptions
    {
    /** Header bytes after the route layer's offset, which readers skip. */
    std::vector<uint8_t> headerExtra;
    /** The header length written instead of the true one (8 + headerExtra.size()). */
    std::optional<uint32_t> headerLength;
    uint32_t version = 0;
    std::vector<TeLongVarint> longVarints;
    /** By road: an object id to store instead of the route-layer object's (its delta from S wraps below S). */
    std::map<size_t, uint64_t> objectIds;
    };

/** Where the table went: positions are absolute file positions. */
struct TeTableLayout
    {
    /** S, the table's position. */
    uint64_t position = 0;
    /** The header length and route layer offset written. */
    uint32_t headerLength = 0;
    uint32_t layerOffset = 0;
    /** The position of the node count field (just after the header). */
    uint64_t nodeCount = 0;
    /** By node: the position of its record, and of each of its arc records. */
    std::vector<uint64_t> nodes;
    std::vector<std::vector<uint64_t>> arcs;
    /** The position of the road type count field, and of each road type record. */
    uint64_t roadTypeCount = 0;
    std::vector<uint64_t> roadTypes;
    /** By road: its route-layer object's id, and the delta stored for it. */
    std::vector<uint64_t> objectIds;
    std::vector<uint64_t> deltas;
    };

struct TeMapFile
    {
    MapFile file;
    TeTableLayout table;
    };

/**
aMap (which must have no table 18) with table 18 holding aGraph and its route layer. The file
and its database read the layer as "_route"; give aMap a projection for the nodes' degrees.
*/
TeMapFile WriteTable18MapFile(const MapFileDescription& aMap, const TeGraph& aGraph, const TeTableOptions& aOptions = { });

} // namespace HalvorineTest
