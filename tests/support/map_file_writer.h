// Test support: a writer of the engine's binary map file (magic "HVm1"). No program writes these
// files, so the reader's tests need one; it is made from the format's tables alone and includes
// no engine header, so that it cannot share the reader's readings. Standard C++ and zlib only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HalvorineTest {

/*
Describing a map
================
A MapFileDescription holds the map at the format's own level: file units (32nds of a metre, or
whole metres when the global table's point format is 2), layer indexes, string-table indexes,
palette indexes and raw 32-bit feature words. WriteMapFile turns it into the bytes of one file
and reports where everything went (MapFileLayout), above all the id of every object: the file
position of its record.

    MapFileDescription map;                      // version 8.3, 4-byte positions
    MapFileLayer& roads = map.layers.emplace_back("road/primary");
    MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line({ { 0, 0 }, { 640, 320 } }));
    road.attributes = std::string("High Street\0highway=primary", 27);
    map.textIndex.emplace().entries.push_back({ 0, 0, u"high street", { }, { MapFileObjectRef::InLayer(0, 0) } });
    const MapFile file = WriteMapFile(map);
    const uint64_t id = file.layout.Id(MapFileObjectRef::InLayer(0, 0));

Tables are written when described: the global table (0) and the layer table (1) unless switched
off, the projection (4), the string table (5), the low-resolution layer table (6, when
lowResolutionLevels is set), the palettes (7), the text index (8), the street index (19), the
route tables (10 to 18) and any raw table. They are laid out one after the other with no gap,
so that each table ends where the next begins and the last at the end of the file; the default
order is 0, 4, 1, 6, 5, 7, raw tables, route tables, 8, 19.

What the writer guarantees for a description it accepts (it throws std::invalid_argument for one
it cannot encode: a count wider than its count width, a delta beyond 16 bits, a string longer
than 2^32 - 1 bytes, 5-byte positions in a version 4 file, a magic that is not 4 bytes, an
attribute text whose references the format could not find or that would be taken for references;
and std::out_of_range for a reference to a layer, level, table, block or object not written):
- every directory position points at the first byte of the table of that number;
- every data set's tree starts with its root at the data set's offset, occupies exactly
  [table position + offset, table position + offset + length), and the data sets of table 1 and
  of table 6 follow one another in the order their lengths are derived from (table 1 in layer
  order; table 6 level by level, layer by layer), so every derived length is exact (but for
  a layer of table 1 followed by one without full-detail data: the format derives its length
  from that layer's offset 0);
- a tree the writer builds keeps every object inside the rectangle of the node that holds it, as
  the node's rectangle follows from the database's extent and the split rule of the file's
  version; the box an object stands for is the stored one widened as the format says (a single
  point gets max = min + 1 on both axes; otherwise a box with max x = min x gets max x = min x + 1,
  else one with max y = min y gets max y = min y + 1); containment is min >= node min and
  max <= node max on both axes;
- object records, strings, positions, varints and counts are encoded exactly as the format says.
Everything else is written as described, without judging it, so inconsistent files can be made
on purpose: an array whose values disagree with its header, an explicit tree whose boundaries do
not hold its objects, a check byte of 0, a text index whose children are out of order, and so on.
MapFileDamage adds the broken files a reader's tests need at the container level (a wrong magic,
width byte or table count, positions past the end, extra directory entries, tables cut short, a
truncated file); for anything finer, such as a count beyond the data inside a table, patch the
bytes at the positions the layout reports (PutBigEndianAt).

Choices the format leaves open, made here:
- Texts of the text indexes are UTF-16; they are stored as UTF-8 where a valid surrogate pair
  becomes one 4-byte sequence and any other code unit, lone surrogates included, its own 1- to
  3-byte sequence (the generalised UTF-8 that carries any 16-bit unit). Street-index keys hold
  arbitrary 16-bit groups of ids, so they need it; string-table references in attribute texts
  are encoded the same way.
- An attribute text with string-table references is written as the text, a NUL, "=" and one
  code unit r + 1 for each referenced string r.
- The text index's root marker is 0xFFFFFFFF when node values are written and 0 otherwise; a
  built trie's node value is the number of object ids at and below the node.
- Array format 1 stores zlib(d) with d[0] = v[0] and d[i] = v[i] - v[i - 1] (mod 256); format 3
  stores zlib(v) with no difference coding.
- A built tree splits a node whose objects exceed the capacity into splits + 1 equal strips
  (the last boundary is the node's maximum), puts each object into the first child whose
  rectangle holds it and leaves the others in the node; children that hold nothing are written
  with offset 0. In files before 5.1 a node with split count 2 gives its third child the
  rectangle that starts at the midpoint of the first child's span, so objects that cross the
  second boundary but lie inside that wider strip go into the third child.
- The database extent, unless given, is the union of the boxes of all objects of all data sets,
  route layers included (0, 0, 0, 0 without objects).
- Route blocks follow one another without gaps, each holding its header, its opaque data and its
  route layer's tree in that order; every next-block offset points at the following block and
  the last block's is 0. A table 18 without a layer points its layer offset at its own end.
*/

/** Four signed 32-bit values in file units, as a record, a node or the global table stores them. */
struct MapFileBox
    {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
    bool operator==(const MapFileBox&) const = default;
    };

struct MapFilePoint
    {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const MapFilePoint&) const = default;
    };

enum class MapFileObjectType: uint8_t { KPoint = 0, KLine = 1, KPolygon = 2, KArray = 3 };

/** The array block of an array object; its extent is the object's box. */
struct MapFileArray
    {
    /** 0 raw, 1 zlib with byte differences, 2 raw with a palette, 3 zlib with a palette; any other is written raw, without palette. */
    uint32_t format = 0;
    uint32_t bytesPerValue = 1;
    int32_t columns = 0;
    int32_t rows = 0;
    /** Index into the palette table (formats 2 and 3). */
    uint32_t palette = 0;
    /** The plain values, row by row; the writer codes them for the format. */
    std::vector<uint8_t> values;
    /** When set, written in place of the coded values (a hand-made or broken zlib stream). */
    std::optional<std::vector<uint8_t>> stored;
    };

/** One object record. */
struct MapFileObject
    {
    MapFileObjectType type = MapFileObjectType::KPoint;
    /**
    Lines and polygons: their contours, as many as wanted. Points: one contour, one point unless
    several is set (then any number). Arrays: none.
    */
    std::vector<std::vector<MapFilePoint>> contours;
    /** Flag bit 5; also set by the writer for more than one contour, or a point object of more than one point. */
    bool several = false;
    /** Flag bit 2: points after the object's first one are 16-bit deltas. */
    bool deltaCoded = false;
    /** 1, 2 or 4 bytes per count; 0 chooses the narrowest that holds every count of the record. */
    unsigned countWidth = 0;
    /** Flag bit 3 and the word; none gives the reader's default. */
    std::optional<uint32_t> featureInfo;
    /** Flag bit 4 and the attribute text (UTF-8: label, then NUL-separated key=value items). */
    std::optional<std::string> attributes;
    /** String-table indexes appended to the attribute text as references (sets flag bit 4). */
    std::vector<uint32_t> stringReferences;
    /** The box stored; none stores the points' minima and maxima (the array extent must be given). */
    std::optional<MapFileBox> box;
    MapFileArray array;

    static MapFileObject Point(int32_t x, int32_t y);
    /** A point object of several points (flag bit 5, full box). */
    static MapFileObject Points(std::vector<MapFilePoint> points);
    static MapFileObject Line(std::vector<MapFilePoint> points);
    static MapFileObject Polygon(std::vector<std::vector<MapFilePoint>> contours);
    static MapFileObject Array(const MapFileBox& extent, MapFileArray array);

    /** Flag bit 5 as written. */
    bool Several() const;
    /** The four box values written; a single point writes only the minimum. */
    MapFileBox StoredBox() const;
    };

/**
A node of an explicit tree. boundaries holds one upper boundary per child, so a split node has
at least two; children holds one node per boundary, an absent one written with offset 0.
objects are indexes into the data set's objects, written in this order.
*/
struct MapFileNode
    {
    std::vector<int32_t> boundaries;
    std::vector<MapFileNode> children;
    bool absent = false;
    std::vector<size_t> objects;
    };

/** The order of a tree's nodes in the file; the root always comes first. */
enum class MapFileNodeOrder { KDepthFirst, KDepthFirstLastChildFirst, KBreadthFirst };

/** How the writer builds a data set's tree when none is given. */
struct MapFileTreeOptions
    {
    /** A node holding more objects than this is split, if its objects fit inside children. */
    unsigned capacity = 4;
    /** The split count c of a split node: it has c + 1 children. */
    unsigned splits = 1;
    unsigned maxDepth = 24;
    MapFileNodeOrder order = MapFileNodeOrder::KDepthFirst;
    };

/** The objects of one layer at one level of detail. */
struct MapFileDataSet
    {
    /** False writes offset 0: no data. */
    bool present = true;
    /** Written to the low-resolution layer table. */
    uint32_t contentFlags = 0xFFFFFFFF;
    std::vector<MapFileObject> objects;
    /** An explicit tree; none builds one with treeOptions (or the description's). */
    std::optional<MapFileNode> tree;
    std::optional<MapFileTreeOptions> treeOptions;
    };

/** An extra entry of a layer: skipped by readers, its type byte must be 1. */
struct MapFileLayerExtra
    {
    std::string name;
    uint8_t type = 1;
    uint32_t value = 0;
    };

struct MapFileLayer
    {
    explicit MapFileLayer(std::string name = std::string(), std::vector<MapFileObject> objects = { }): name(std::move(name))
        {
        full.objects = std::move(objects);
        }

    std::string name;
    /** The full-detail data, in the layer table. */
    MapFileDataSet full;
    /** The full-detail data set's threshold, written to the low-resolution layer table. */
    int32_t threshold = 0;
    std::vector<MapFileLayerExtra> extras;
    /** One data set per low-resolution level (missing ones: no data at that level). */
    std::vector<MapFileDataSet> lowResolution;
    };

/** The global information table. */
struct MapFileGlobal
    {
    /** The first, tenth and eleventh items: bytes that must not be 0. */
    std::array<uint8_t, 3> checks { 1, 1, 1 };
    std::string dataSetName;
    std::string copyright;
    /** The making software's version: major * 100 + minor. */
    uint16_t softwareVersion = 0;
    uint16_t softwareBuild = 0;
    /** In file units; none: the union of all objects' boxes. */
    std::optional<MapFileBox> extent;
    uint8_t pointFormat = 8;
    /** Minimum longitude, minimum latitude, maximum longitude, maximum latitude. */
    std::array<double, 4> extentInDegrees { };
    /** Raw values in degrees * 65536 (versions 4.2 and later) and 2^-21 degrees (8.3 and later) written instead of the converted ones. */
    std::optional<std::array<int32_t, 4>> degrees16;
    std::optional<std::array<int32_t, 4>> degrees21;
    };

/** The projection table. */
struct MapFileProjection
    {
    uint32_t type = 6;
    /** The eight unused words of types 4 to 10. */
    std::array<uint32_t, 8> words { };
    /** Type 5. */
    uint8_t utmZone = 0;
    uint8_t utmSouth = 0;
    uint8_t ellipsoid = 0;
    /** Types 6 and 7: degrees * 10^7. */
    int32_t centralLongitude = 0;
    /** Type 10, written with a NUL after it. */
    std::string proj4;
    /** Written after the parameters. */
    std::vector<uint8_t> extra;
    };

/** An object named before its id is known. */
struct MapFileObjectRef
    {
    enum class Kind { KLayer, KRoute, KId };
    Kind kind = Kind::KLayer;
    /** KLayer: the layer index; KRoute: the route table number. */
    unsigned layer = 0;
    /** KLayer: the low-resolution level, -1 for full detail; KRoute: the block. */
    int level = -1;
    size_t object = 0;
    /** KId: the id itself. */
    uint64_t id = 0;

    static MapFileObjectRef InLayer(unsigned layer, size_t object, int level = -1) { return { Kind::KLayer, layer, level, object, 0 }; }
    static MapFileObjectRef InRouteTable(unsigned table, unsigned block, size_t object) { return { Kind::KRoute, table, int(block), object, 0 }; }
    static MapFileObjectRef Id(uint64_t id) { return { Kind::KId, 0, -1, 0, id }; }
    };

/** One key of a text index: layer code, attribute code, text, then the ids of the objects that end there. */
struct MapFileTextEntry
    {
    uint16_t layer = 0;
    /** 0 the label, k the k-th attribute name. */
    uint16_t attribute = 0;
    std::u16string text;
    /** When set, the id of this object, as one to four 16-bit groups (MapFileIdToString), follows the text. */
    std::optional<MapFileObjectRef> textId;
    std::vector<MapFileObjectRef> objects;
    };

/** A node of an explicit trie; the root's text is normally empty. */
struct MapFileTrieNode
    {
    std::u16string text;
    std::vector<MapFileObjectRef> objects;
    std::vector<MapFileTrieNode> children;
    /** Written when the index has node values. */
    uint32_t value = 0;
    };

/**
A text index (table 8) or street index (table 19). The writer builds a radix trie of the entries
(entries with the same key share a node, their objects in entry order; children in ascending
order of their first code unit); an explicit root is written instead when given. Texts are
written as given, not folded to lower case.
*/
struct MapFileTextIndex
    {
    std::vector<std::string> attributeNames;
    std::vector<MapFileTextEntry> entries;
    std::optional<MapFileTrieNode> root;
    bool nodeValues = false;
    /** The longest node text of a built trie; 0 for no limit, 1 for one code unit a node. */
    unsigned maxNodeText = 0;
    };

/** The localities and postcode areas that contain one street. */
struct MapFileStreet
    {
    MapFileObjectRef street;
    uint16_t layer = 0;
    std::vector<MapFileObjectRef> localities;
    std::vector<MapFileObjectRef> postcodes;
    };

/** A street index: attribute names "sc" and "sp", each street's id as its key. */
MapFileTextIndex MapFileStreetIndex(const std::vector<MapFileStreet>& streets);

/**
One block of a route table: the route profile and the route layer's objects, with the routing
data between them left opaque.
*/
struct MapFileRouteBlock
    {
    /** The bytes of a serialised route profile, written as a map-file string. */
    std::vector<uint8_t> profile;
    /** Tables 11, 14 and 16: the block version, 0 to 3; from 2 on the header ends with the next block's offset. */
    unsigned version = 2;
    /** Tables 11, 14 and 16: false writes the bare 8- or 9-byte header, without version and profile. */
    bool withProfile = true;
    /** Tables 15 and 17: the profile's length as a varint rather than a map-file string's. */
    bool profileVarint = false;
    /** Opaque routing data, after the block's header and before the route layer's objects. */
    std::vector<uint8_t> data;
    /** The route layer's objects; its tree's offsets count from the block's position (table 18: the table's). */
    MapFileDataSet layer;
    };

/**
A route table. Tables 10, 12 and 13 are always opaque bytes, and so is any table without blocks.
Tables 11 and 14 are a chain of blocks from the table's start; table 16 starts with the offset of
its first block. Tables 15 and 17 start with a varint version and the block count; table 17 then
has the offset to its blocks. Table 18 has one block, its route layer.
*/
struct MapFileRouteTable
    {
    explicit MapFileRouteTable(uint16_t number = 10, std::vector<uint8_t> bytes = { }): number(number), bytes(std::move(bytes)) { }

    uint16_t number;
    std::vector<uint8_t> bytes;
    std::vector<MapFileRouteBlock> blocks;
    /** Tables 15 and 17: the table version f, 0 to 4 (above 4 the rest is written as for f = 0). */
    unsigned version = 0;
    /**
    Opaque bytes just before the first block, passed over by the offset that leads there: table
    16's first-block offset, table 15's offset X (versions 3 and 4), table 17's offset Y. In table
    18 they follow the header, before the block's data.
    */
    std::vector<uint8_t> leading;
    /** Tables 15 and 17 from version 3 on: the header's last 16 bits, and bytes after them that the header's offset passes over. */
    uint16_t hubLabelFlag = 0;
    std::vector<uint8_t> headerExtra;
    /** Table 18: its first word (at least 8 for a valid table) and its second (0 for a valid table). */
    uint32_t compactSize = 12;
    uint32_t compactZero = 0;
    };

/** Any table written as opaque bytes: the obsolete numbers, a second table of one number, anything. */
struct MapFileRawTable
    {
    uint16_t number = 0;
    std::vector<uint8_t> bytes;
    };

enum class MapFileDirectoryOrder { KByNumber, KByPosition, KReversed };

/** Container-level faults, applied after the file is laid out. */
struct MapFileDamage
    {
    /** Four bytes written in place of "HVm1". */
    std::optional<std::string> magic;
    /** Written in place of the position width (files of major version 5 and later). */
    std::optional<uint8_t> positionWidthByte;
    /** Written in place of the directory's table count. */
    std::optional<uint16_t> tableCount;
    /** Directory positions written instead of the real ones, by table number. */
    std::map<uint16_t, uint64_t> positions;
    /** Directory entries added after the real ones: table number and position. */
    std::vector<std::pair<uint16_t, uint64_t>> extraEntries;
    /** Tables cut to this many bytes, by number; the tables after them move up, so each ends short of its data. */
    std::map<uint16_t, size_t> cutTables;
    /** The file is cut to this many bytes. */
    std::optional<size_t> truncateTo;
    };

struct MapFileDescription
    {
    uint16_t majorVersion = 8;
    uint16_t minorVersion = 3;
    /** 4 or 5. */
    unsigned positionWidth = 4;
    /** Written from major version 7 on: bit 0 driving side known, bit 1 route data has gradients, bit 2 drive on left. */
    uint32_t flags = 0;
    bool globalTable = true;
    MapFileGlobal global;
    std::optional<MapFileProjection> projection;
    bool layerTable = true;
    std::vector<MapFileLayer> layers;
    /** The thresholds of the low-resolution levels; set, it writes the low-resolution layer table. */
    std::optional<std::vector<int32_t>> lowResolutionLevels;
    std::optional<std::vector<std::string>> strings;
    /** Colours as 32-bit values: alpha in the top byte, red in the bottom byte. */
    std::optional<std::vector<std::vector<uint32_t>>> palettes;
    std::optional<MapFileTextIndex> textIndex;
    std::optional<MapFileTextIndex> streetIndex;
    std::vector<MapFileRouteTable> routeTables;
    std::vector<MapFileRawTable> rawTables;
    /** The tree options of data sets that give none. */
    MapFileTreeOptions tree;
    /** Table numbers in the order to lay them out; tables not named follow in the default order. */
    std::vector<uint16_t> tableOrder;
    MapFileDirectoryOrder directoryOrder = MapFileDirectoryOrder::KByNumber;
    MapFileDamage damage;
    };

/** Where one data set went. Absolute positions are file positions. */
struct MapFileDataSetLayout
    {
    /** The absolute position its offsets count from: its table's, or its route block's. */
    uint64_t tablePosition = 0;
    /** The root node, relative to tablePosition; 0 when the data set is absent. */
    uint64_t offset = 0;
    uint64_t length = 0;
    /** The id (absolute record position) of each object by index; 0 for an object no node holds. */
    std::vector<uint64_t> ids;
    /** The absolute positions of its nodes in file order. */
    std::vector<uint64_t> nodes;
    };

struct MapFileLayerLayout
    {
    MapFileDataSetLayout full;
    std::vector<MapFileDataSetLayout> lowResolution;
    };

struct MapFileRouteTableLayout
    {
    uint16_t number = 0;
    uint64_t position = 0;
    /** The absolute position of each block. */
    std::vector<uint64_t> blocks;
    std::vector<MapFileDataSetLayout> layers;
    };

struct MapFileTableLayout
    {
    uint16_t number = 0;
    uint64_t position = 0;
    uint64_t size = 0;
    };

struct MapFileLayout
    {
    unsigned headerSize = 0;
    /** The directory's position (the header's size) and its size. */
    uint64_t directoryPosition = 0;
    uint64_t directorySize = 0;
    /** Every table written, in file order. */
    std::vector<MapFileTableLayout> tables;
    /** The database extent, as written to the global table and used as the trees' root rectangle. */
    MapFileBox extent;
    std::vector<MapFileLayerLayout> layers;
    std::vector<MapFileRouteTableLayout> routeTables;

    /** The position of the first table written with this number; throws std::out_of_range when none was. */
    uint64_t TablePosition(uint16_t number) const;
    /** The id of an object; throws std::out_of_range for a reference to nothing written. */
    uint64_t Id(const MapFileObjectRef& ref) const;
    };

struct MapFile
    {
    std::vector<uint8_t> bytes;
    MapFileLayout layout;
    };

MapFile WriteMapFile(const MapFileDescription& description);
/** Writes bytes to a file, replacing it; throws std::runtime_error on failure. */
void SaveMapFile(const std::vector<uint8_t>& bytes, const std::string& path);

/**
The tree the writer builds for objects inside a root rectangle, in a file whose nodes split by
shape (versions 5.1 and later) or alternate (older versions, the root splitting along y).
*/
MapFileNode BuildMapFileTree(const std::vector<MapFileObject>& objects, const MapFileBox& root, const MapFileTreeOptions& options,
                             bool splitByShape);
/** True when a file of this version splits every node along its longer side. */
bool MapFileSplitsByShape(uint16_t majorVersion, uint16_t minorVersion);
/** An id as one to four UTF-16 units: its 16-bit groups from the most significant non-zero one down, the lowest always present. */
std::u16string MapFileIdToString(uint64_t id);
/** UTF-16 as the writer stores it: UTF-8, valid surrogate pairs as 4-byte sequences, any other unit as its own sequence. */
std::string MapFileUtf8(std::u16string_view text);
/** Overwrites width bytes at position with value, big-endian (for patching a written file). */
void PutBigEndianAt(std::vector<uint8_t>& bytes, size_t position, uint64_t value, unsigned width);

} // namespace HalvorineTest
