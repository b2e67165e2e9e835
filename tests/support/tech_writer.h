// Test support: a writer of the turn-expanded contraction-hierarchy route tables 15 (one map file)
// and 17 (one map file per degree square), with or without hub labels, so that their reader can
// be tested on files of known content. No program outside the project writes them. Made from the
// tables' layout alone with its own encoders and no engine header; the map file around the table
// comes from map_file_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/map_file_writer.h"
#include "support/tech_graph.h"

namespace HalvorineTest {

/*
The tables as written here
==========================
Fixed-size integers are big-endian; a varint is base 128, low group first; W is the map file's
position width. Records are named by identifiers relative to the start P of their profile record:
in table 15 the offset from P in W bytes; in table 17 the offset in the low 8W bits with the
degree square of the file that holds the record above it, in W + 2 bytes. 0 names nothing.

The table: version (varint); before version 3 the profile count (varint); from version 3 on the
header length L1 (uint32, from its own first byte), the profile count (uint16), the hub-label flag
(uint16, 1 = hub labels) and any extra header bytes. Table 17 then: the tile header length L2
(uint32, from its own first byte), the graph id (uint32), the tile's degree square (uint16), two
bytes and any extra tile-header bytes. Then the profile records, one after the other; a record at
P holds the offset of its route layer's data and of the next record from P (W bytes each, 0 for
none), the profile's bytes (a varint length), then its node records, arc records, hub-label
records and its route layer.
Node: road (its route-layer object's offset from P, W bytes), cost (varint), flags (byte), the
outgoing arcs (varint count, identifiers), the incoming arcs (varint count, identifiers), with
hub labels the hub-label record's offset from P (W bytes).
Arc: from node, to node (identifiers), cost (varint), shortcut flag (byte: 1 or 0), for a
shortcut its first and second child arcs (identifiers).
Hub label: forward count and entries, backward count and entries (all varints; an entry is hub,
cost, time, distance).
Route layer: a line object per road of the file, its points, feature word and attribute "_p":
node A (along the points), "," and node B (against them), as decimal offsets without degree
square, 0 for a direction without a node.

Choices the layout leaves open, made here:
- Records come in node order, then arc order, then hub labels in node order; each file of table
  17 holds its roads' nodes, the arcs from those nodes (a shortcut lies with its from-node) and
  those nodes' hub labels; every file repeats every profile record, each with its own records.
- Node lists hold only the arcs the upward searches follow (TechHierarchy's outgoing and
  incoming lists), in hierarchy index order.
- A hub is named by TechHubNumber: the node's index in the graph, the same in every tile.
- Profile records of every table version use the varint length (TechProfileLength selects the
  map file's string encoding instead; below 128 bytes the two agree).
*/

enum class TechProfileLength { KVarint, KMapFileString };

/** One stored profile and its hierarchy (labelled when the table has hub labels). */
struct TechSection
    {
    /** The serialised route profile (route-profile XML). */
    std::string profile;
    TechHierarchy hierarchy;
    };

/** Damage for the reader's tests to refuse, all at once if wanted. */
struct TechDamage
    {
    /** The record whose damage the fields below describe: a section, and a node of its graph. */
    size_t section = 0;
    uint32_t node = 0;
    /** The next offset of this section's record is written 0, ending the chain before the count says. */
    std::optional<size_t> chainEndsAfter;
    /** Table 17: the node's first outgoing arc's identifier names this degree square, which no file is. */
    std::optional<uint16_t> unloadedSquare;
    /** The node's cost written as a varint of this many bytes (6 is corrupt: a varint32 has at most 5). */
    std::optional<unsigned> costBytes;
    /**
    The node's record moved to the very end of the file (after every table; the route table must
    be the last in the file) and cut to this many bytes, so that reading it runs off the end.
    */
    std::optional<size_t> cutNode;
    };

struct TechTableOptions
    {
    /** 0 to 4; above 4 the rest is written as for version 0 (readers refuse such a table). */
    unsigned version = 4;
    /** From version 3 on: the hub-label flag 1 and the node records' label positions; below 3 there are none. */
    bool hubLabels = true;
    /** Written in place of the flag (with hubLabels false, a flag other than 1 means none). */
    std::optional<uint16_t> hubLabelFlag;
    /** From version 3 on: bytes after the hub-label flag, counted in L1, which readers skip. */
    std::vector<uint8_t> headerExtra;
    /** Table 17: the tile header's two uninterpreted bytes, then extra bytes counted in L2. */
    uint8_t tileByte1 = 0;
    uint8_t tileByte2 = 0;
    std::vector<uint8_t> tileHeaderExtra;
    TechProfileLength profileLength = TechProfileLength::KVarint;
    TechDamage damage;
    };

/** Where one profile's records went in one map file; identifiers of records in other files are 0. */
struct TechSectionLayout
    {
    /** P, the profile record's absolute position. */
    uint64_t position = 0;
    /** By node and hierarchy arc: the identifier (with the degree square in table 17). */
    std::vector<uint64_t> nodeIds;
    std::vector<uint64_t> arcIds;
    /** By node: its hub-label record's offset from P (0 without labels). */
    std::vector<uint64_t> labelOffsets;
    /** By road: its route-layer object's id (absolute file position), 0 for a road of another file. */
    std::vector<uint64_t> roadIds;
    /** By road: the "_p" text written. */
    std::vector<std::string> roadText;
    };

struct TechMapFile
    {
    /** Table 17: the file's degree square. */
    uint16_t square = 0;
    MapFile file;
    std::vector<TechSectionLayout> sections;
    };

/** The identifier of a record at aOffset from P: the offset, or in table 17 the degree square above 8W bits. */
uint64_t TechIdentifier(unsigned aTable, unsigned aWidth, uint16_t aSquare, uint64_t aOffset);

/**
Table 15 added to aMap (which must have no table 15 or 17). Profile k's route layer is read as
"_route" (k = 0) or "_route" and k. Throws std::invalid_argument for what it cannot write (no
section, an offset that does not fit W bytes, hub labels asked of a hierarchy without them).
*/
TechMapFile WriteTable15MapFile(const MapFileDescription& aMap, const std::vector<TechSection>& aSections,
                                const TechTableOptions& aOptions = { });

/** Table 17: one map file per degree square of the roads, in ascending order, each aMap with the tile's table. */
std::vector<TechMapFile> WriteTable17MapFiles(const MapFileDescription& aMap, uint32_t aGraphId, const std::vector<TechSection>& aSections,
                                              const TechTableOptions& aOptions = { });

} // namespace HalvorineTest
