// Test support: a writer of route table 13, the turn-expanded graph whose nodes name the road
// objects of the map, so that its reader can be tested on files of known content. No program
// outside the project writes the table. Made from the table's layout alone with its own encoders
// and no engine header; the map file around the table comes from map_file_writer.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/map_file_writer.h"
#include "support/te_graph.h"

namespace HalvorineTest {

/*
The table as written here
=========================
A varint is base 128, low group first; a zigzag varint the varint of (n << 1) ^ (n >> 31);
floats are big-endian IEEE singles. From the table's position:
    version (varint), node count N (varint), N node records, road type count M (varint), M road
    type records, string count S (varint), S strings (varint byte length, bytes).
Node record: x, y (zigzag), length, road type index, map object id (64-bit varint), first point,
last point (varints), arc count K (varint), K arcs: restriction word (varint), to node (varint),
turn flags (one byte).
Road type record: FeatureInfo word (varint), seven floats, flags byte.

Choices the layout leaves open, made here:
- Nodes 2k and 2k + 1 are the two directions of stretch k; the writer takes the nodes as given,
  so a description may break that pairing on purpose.
- Object ids are those of the map's own layers (MapFileObjectRef), resolved after the map is laid
  out; the layer table comes before the route tables, so the table's length cannot move them.
- Values are written as given, in range or not, so that damaged tables can be described.
*/

/** A turn from the end of one node onto the start of another. */
struct T13Arc
    {
    /** Compared with a profile's flags word (KTeAgainstOneWay, KTeRestrictedTurn, ...). */
    uint32_t restriction = 0;
    /** 64 bits so that a damaged table can name a node no 32-bit number holds. Written as given. */
    uint64_t target = 0;
    uint8_t flags = 0;
    };

/** One direction of a stretch of road. */
struct T13Node
    {
    /** Where travel along the node starts, in map coordinates. */
    MapFilePoint position;
    /** Metres. */
    uint32_t length = 0;
    /** Index into the road types, already the type for this direction. Written as given. */
    uint32_t roadType = 0;
    /** The road's line object; its id is written. */
    MapFileObjectRef object;
    /** Point indexes of the stretch on the object's first contour, in contour order (first <= last). */
    uint32_t firstPoint = 0;
    uint32_t lastPoint = 0;
    std::vector<T13Arc> arcs;
    };

/** A road type record: as table 18's (TeRoadType) without the reverse index. */
struct T13RoadType
    {
    uint32_t featureInfo = 0;
    std::array<float, 7> limits { };
    uint8_t flags = 0;
    };

struct T13Graph
    {
    std::vector<T13Node> nodes;
    std::vector<T13RoadType> roadTypes;
    /** Read and passed over by the reader. */
    std::vector<std::string> strings;
    };

/** A varint of the table, by what it holds. */
enum class T13Field
    {
    KVersion, KNodeCount, KX, KY, KLength, KRoadType, KObjectId, KFirstPoint, KLastPoint, KArcCount, KRestriction, KTarget,
    KRoadTypeCount, KFeatureInfo, KStringCount, KStringLength
    };

/**
A varint written in more bytes than its value needs (groups of 0 after the value's own): within
the field's limit (5 bytes for a 32-bit field, 10 for a 64-bit one) a valid encoding, beyond it a
corrupt one.
*/
struct T13LongVarint
    {
    T13Field field = T13Field::KVersion;
    /** The node (KX to KTarget), road type (KFeatureInfo) or string (KStringLength). */
    size_t record = 0;
    /** KRestriction and KTarget: the arc of the node. */
    size_t arc = 0;
    unsigned bytes = 0;
    };

/** What the table holds besides the graph, valid or damaged. */
struct T13TableOptions
    {
    /** 0 is the only version readers take. */
    uint32_t version = 0;
    std::vector<T13LongVarint> longVarints;
    /** Counts written instead of the true ones (the records that follow stay as they are). */
    std::optional<uint64_t> nodeCount;
    std::optional<uint64_t> roadTypeCount;
    std::optional<uint64_t> stringCount;
    /** By node: the arc count written instead. */
    std::map<size_t, uint64_t> arcCounts;
    /** By string: the byte length written instead (the string's bytes stay as they are). */
    std::map<size_t, uint64_t> stringLengths;
    /** Bytes after the strings, still inside the table. */
    std::vector<uint8_t> trailing;
    };

/** Where the table went: absolute file positions. */
struct T13TableLayout
    {
    uint64_t position = 0;
    uint64_t size = 0;
    /** By node: its record, and each of its arcs. */
    std::vector<uint64_t> nodes;
    std::vector<std::vector<uint64_t>> arcs;
    uint64_t roadTypeCount = 0;
    std::vector<uint64_t> roadTypes;
    uint64_t stringCount = 0;
    /** By node: the object id written. */
    std::vector<uint64_t> objectIds;
    };

struct T13MapFile
    {
    MapFile file;
    T13TableLayout table;
    };

/** aMap (which must have no table 13, and hold the objects the nodes name) with table 13 holding aGraph. */
T13MapFile WriteTable13MapFile(const MapFileDescription& aMap, const T13Graph& aGraph, const T13TableOptions& aOptions = { });

/**
A compact turn-expanded graph as table 13 describes it: stretch k is road k, a whole road (first
point 0, last point its last), node 2k along it with the road's type, node 2k + 1 against it with
the type's reverse; the arcs and road types as given; the roads are objects 0, 1, ... of map
layer aLayer (T13RoadLayer).
*/
T13Graph T13GraphOfTe(const TeGraph& aGraph, unsigned aLayer);

/** The roads of the graph as a map layer of lines, road k its object k with the road's feature word. */
MapFileLayer T13RoadLayer(const TeGraph& aGraph, const std::string& aName);

} // namespace HalvorineTest
