// Test support: a writer of the contraction-hierarchy route tables 11 (tied to a map's roads), 14
// (stand-alone) and 16 (tiled), so that their reader can be tested on files of known content. No
// program outside the project writes them. Made from the tables' layout alone with its own
// encoders and no engine header; the map file around the tables comes from map_file_writer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/ch_graph.h"
#include "support/map_file_writer.h"

namespace HalvorineTest {

/*
The tables' layout, as written here
===================================
Integers are big-endian; a varint is base 128, low group first; a zigzag varint is the varint of
(n << 1) ^ (n >> 31); a file position is W bytes, W = 4 or 5 as the map file says. Records are
named by ids: a record's offset from the start S of its profile section, and in table 16 the
degree square of its tile above that, from bit 32 (W = 4) or bit 40 (W = 5); a reference to a
record is a file position in tables 11 and 14, a degree-square position (W + 2 bytes, the id) in
table 16.

Table 16 starts with a 12-byte header: the offset of the first section, a data id, the tile's
degree square and two bytes the query does not use. A profile section:
    header length H (uint32), route layer offset from S (W), version (varint 0 to 3),
    route-profile XML (map-file string), from version 2 the next section's offset from S (W,
    0 for none) in the header's last W bytes;
    at S + H the restriction lists (varint count, each a varint count of varint entries);
    then every node record of the tile and every arc record of the tile;
    then the route layer, one line object per real arc of the tile holding its geometry and its
    id (the position part) as feature word, or feature word 0 and attribute "_p".
Node: zigzag x, zigzag y, varint arc count, the arcs' references.
Arc: start and end references, varint length, varint restriction list, varint feature word; a
real arc then its road (table 11: the road object's id as a 64-bit varint, the first point and
the point count as varints; tables 14 and 16: its route-layer object's file position from S) and
one byte; a shortcut then a road of 0 (one byte in table 11, W in the others), the references of
its two sub-arcs and its cost as a varint.
Choices the layout leaves open, made here: node records come before arc records, each in index
order; an arc is stored in the tile of its start node; every tile repeats the restriction lists.
*/

using ChBytes = std::vector<uint8_t>;

void ChPutBigEndian(ChBytes& aOut, uint64_t aValue, unsigned aWidth);
void ChPutVarint(ChBytes& aOut, uint64_t aValue);
void ChPutZigzag(ChBytes& aOut, int32_t aValue);
/** A length byte of 0 to 254, or 255 and a 32-bit length; then the bytes. */
void ChPutString(ChBytes& aOut, std::string_view aText);

/** Which table, and the map file's position width. */
struct ChFormat
    {
    unsigned table = 14;
    unsigned width = 4;
    };

/** The id of the record at aPosition from its section's start, in tile aSquare (table 16). */
uint64_t ChRecordId(const ChFormat& aFormat, uint16_t aSquare, uint64_t aPosition);
/** The position part of an id. */
uint64_t ChIdPosition(const ChFormat& aFormat, uint64_t aId);
/** A reference to the record with this id: W bytes, or W + 2 in table 16. */
void ChPutReference(ChBytes& aOut, const ChFormat& aFormat, uint64_t aId);

ChBytes ChTable16Header(uint32_t aFirstSection, uint32_t aDataId, uint16_t aSquare, uint8_t aExtra1, uint8_t aExtra2);
size_t ChSectionHeaderLength(unsigned aWidth, unsigned aVersion, size_t aProfileLength);
/** aNext is written from version 2 on only. */
ChBytes ChSectionHeader(unsigned aWidth, uint64_t aLayerOffset, unsigned aVersion, std::string_view aProfileXml, uint64_t aNext);
ChBytes ChRestrictionLists(const std::vector<std::vector<uint32_t>>& aLists);

struct ChNodeRecord
    {
    int32_t x = 0;
    int32_t y = 0;
    std::vector<uint64_t> arcs;
    };

/** Real when road is not 0. */
struct ChArcRecord
    {
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t length = 0;
    uint32_t restrictionList = 0;
    uint32_t featureWord = 0;
    /** Table 11: the road object's id; tables 14 and 16: the geometry object's position from S. */
    uint64_t road = 0;
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    uint8_t lastByte = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    uint32_t cost = 0;
    };

ChBytes ChNodeBytes(const ChFormat& aFormat, const ChNodeRecord& aNode);
ChBytes ChArcBytes(const ChFormat& aFormat, const ChArcRecord& aArc);

/** One stored profile and its hierarchy. */
struct ChSection
    {
    /** Route-profile XML (RouteProfile::WriteAsXml). */
    std::string profileXml;
    /** 0 to 3; a section of version 0 or 1 ends the chain, so only the last may have one. */
    unsigned version = 2;
    ChHierarchy hierarchy;
    std::vector<std::vector<uint32_t>> restrictionLists;
    /** Route-layer objects give their arc ids as attribute "_p" with feature word 0, not as feature words. */
    bool arcIdsAsText = false;
    };

/** Where one section's records went in one map file; ids of records in other tiles are 0. */
struct ChSectionLayout
    {
    /** The section's start S in the file. */
    uint64_t position = 0;
    uint32_t headerLength = 0;
    /** By node and arc index: the full ids (with the degree square in table 16). */
    std::vector<uint64_t> nodeIds;
    std::vector<uint64_t> arcIds;
    /** The bytes from S to the route layer: header, restriction lists and records. */
    ChBytes bytes;
    };

struct ChMapFile
    {
    uint16_t square = 0;
    MapFile file;
    std::vector<ChSectionLayout> sections;
    };

/**
Table 11 or 14 added to aMap (which for table 11 holds the roads that real arcs name). Throws
std::invalid_argument for a description it cannot write (a reference that does not fit, a
version below 2 before the last section).
*/
ChMapFile WriteChMapFile(const MapFileDescription& aMap, unsigned aTable, const std::vector<ChSection>& aSections);

/** Table 16: one map file per degree square of the nodes, in ascending order, each aMap with the tile's table. */
std::vector<ChMapFile> WriteChTiles(const MapFileDescription& aMap, uint32_t aDataId, const std::vector<ChSection>& aSections,
                                    uint8_t aExtra1 = 1, uint8_t aExtra2 = 1);

} // namespace HalvorineTest
