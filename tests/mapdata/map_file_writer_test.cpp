// The map file writer checked without a reader: byte layouts worked out by hand from the format's
// tables, and a walk over written files that checks positions, table contents and tree boxes.
#include "support/map_file_writer.h"

#include <gtest/gtest.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/encrypted_file.h"

using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a text of hex digit pairs into bytes, ignoring spaces so that expected layouts can be
// grouped by field; "0a 1b" gives {0x0a, 0x1b}.
Bytes Hex(const std::string& text)
    {
    Bytes bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    // Only whole pairs are read, so a last unpaired digit is dropped: "0a1" gives {0x0a}.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
    }

// Copies length bytes from position, or throws std::out_of_range when they would run past the end,
// so a misread offset fails the test instead of reading outside the vector.
Bytes Slice(const Bytes& bytes, uint64_t position, size_t length)
    {
    // The check is written as a subtraction so that a large length cannot wrap position + length;
    // with 10 bytes, position 8 and length 3, 2 < 3 throws.
    if (position > bytes.size() || bytes.size() - position < length)
        throw std::out_of_range("slice beyond the end");
    return Bytes(bytes.begin() + std::ptrdiff_t(position), bytes.begin() + std::ptrdiff_t(position + length));
    }

// For a position past the end, size - position wraps, but Slice's first check throws before that
// length is used.
Bytes Tail(const Bytes& bytes, uint64_t position)
    {
    return Slice(bytes, position, bytes.size() - position);
    }

/** Reads the file's big-endian fields from a position, throwing past the end. */
class Cursor
    {
    public:
    // The cursor keeps a reference to bytes, which must outlive it; width is the size of a file
    // position in bytes, 4 or 5 in these tests, and is what Position reads.
    Cursor(const Bytes& bytes, uint64_t position, unsigned width = 4): m_bytes(bytes), m_at(position), m_width(width) { }

    // Reads size bytes big-endian and then advances past them, so 00 00 01 2c gives 300; Slice
    // throws before m_at moves, so a failed read leaves the cursor where it was.
    uint64_t Unsigned(unsigned size)
        {
        uint64_t value = 0;
        for (uint8_t byte : Slice(m_bytes, m_at, size))
            value = value << 8 | byte;
        m_at += size;
        return value;
        }
    // Reads the four bytes as two's complement: ff ff ff f6 gives -10.
    int32_t Int32() { return int32_t(uint32_t(Unsigned(4))); }
    uint64_t Position() { return Unsigned(m_width); }
    // A one-byte length, where 255 means a four-byte length follows; ff 00 00 01 2c announces 300
    // bytes.
    std::string String()
        {
        uint64_t length = Unsigned(1);
        if (length == 255)
            length = Unsigned(4);
        const Bytes text = Slice(m_bytes, m_at, size_t(length));
        m_at += length;
        return std::string(text.begin(), text.end());
        }
    // Seven bits per byte, lowest group first, with a set top bit meaning more bytes follow: 96 01
    // gives 0x16 + (1 << 7) = 150.
    uint64_t Varint()
        {
        uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7)
            {
            const uint64_t byte = Unsigned(1);
            value |= (byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
            }
        }
    uint64_t At() const { return m_at; }
    void MoveTo(uint64_t position) { m_at = position; }

    private:
    const Bytes& m_bytes;
    uint64_t m_at;
    unsigned m_width;
    };

// Sets the versions and the position width and turns the global and layer tables off, so each test
// adds only the tables it checks; with nothing added the file is the header plus an empty
// directory.
MapFileDescription Bare(uint16_t major, uint16_t minor, unsigned width = 4)
    {
    MapFileDescription description;
    description.majorVersion = major;
    description.minorVersion = minor;
    description.positionWidth = width;
    description.globalTable = false;
    description.layerTable = false;
    return description;
    }

/** The single table of a file that has only that one. */
Bytes OnlyTable(const MapFile& file)
    {
    // The table runs to the end of the file because the last table ends it.
    EXPECT_EQ(file.layout.tables.size(), 1u);
    return Tail(file.bytes, file.layout.tables.at(0).position);
    }

/** The record of a single-object layer, the only thing in table 1 after its one-layer header and root node. */
Bytes RecordOf(const MapFileObject& object, bool strings = false)
    {
    // Version 8.3 with 4-byte positions; the string table is added only when references must
    // resolve.
    MapFileDescription description = Bare(8, 3);
    description.layerTable = true;
    description.layers.emplace_back("x");
    description.layers[0].full.objects.push_back(object);
    if (strings)
        description.strings = std::vector<std::string>({ "s0", "s1", "s2" });
    const MapFile file = WriteMapFile(description);
    // Id gives the position of the object's record in the file.
    const uint64_t id = file.layout.Id(MapFileObjectRef::InLayer(0, 0));
    // A record's first four bytes are its whole length, themselves included: 0000000d for the
    // 13-byte point.
    return Slice(file.bytes, id, size_t(Cursor(file.bytes, id).Unsigned(4)));
    }

} // namespace

TEST(MapFileWriter, HeaderAndDirectoryOfEachVersion)
    {
    struct Case { uint16_t major, minor; unsigned width; uint32_t flags; const char* bytes; };
    // Magic, versions, the width byte from 5 on, the flags from 7 on; then one directory entry
    // pointing just past the directory.
    const Case cases[] =
        {
        { 4, 1, 4, 7, "48566d31 0004 0001           0001 0000 00000010" },
        { 5, 0, 5, 7, "48566d31 0005 0000 05        0001 0000 0000000012" },
        { 6, 2, 4, 7, "48566d31 0006 0002 04        0001 0000 00000011" },
        { 7, 0, 4, 5, "48566d31 0007 0000 04 00000005 0001 0000 00000015" },
        { 8, 3, 5, 6, "48566d31 0008 0003 05 00000006 0001 0000 0000000016" },
        };
    for (const Case& c : cases)
        {
        MapFileDescription description = Bare(c.major, c.minor, c.width);
        description.globalTable = true;
        description.flags = c.flags;
        const MapFile file = WriteMapFile(description);
        const Bytes expected = Hex(c.bytes);
        EXPECT_EQ(Slice(file.bytes, 0, expected.size()), expected) << c.major << "." << c.minor;
        // Table 0 starts right after the directory, at the length of these expected bytes.
        EXPECT_EQ(file.layout.TablePosition(0), expected.size());
        EXPECT_EQ(file.layout.directoryPosition, file.layout.headerSize);
        EXPECT_EQ(file.bytes.at(expected.size()), 1) << "the global table's check byte starts the table";
        }
    // With no tables the directory holds only the count 0.
    EXPECT_EQ(WriteMapFile(Bare(5, 0)).bytes, Hex("48566d31 0005 0000 04 0000"));
    }

TEST(MapFileWriter, GlobalTableOfEachExtentForm)
    {
    MapFileDescription description = Bare(4, 1);
    description.globalTable = true;
    description.global.dataSetName = "N";
    description.global.copyright = "C";
    description.global.softwareVersion = 906;
    description.global.softwareBuild = 7;
    description.global.extent = MapFileBox { -10, -20, 30, 40 };
    description.global.pointFormat = 2;
    description.global.extentInDegrees = { -1.0, -0.5, 0.25, 0.5 };
    // The common part is 33 bytes. After it, 4.2 and later add the extent in degrees in 65536ths,
    // and 8.3 adds it again in 2097152ths: -1.0 gives -65536 (ffff0000) and -2097152 (ffe00000),
    // and 0.25 gives 16384 (00004000) and 524288 (00080000).
    const std::string common = "01 014e 0143 038a 0007 fffffff6 ffffffec 0000001e 00000028 00000000 02 00 01 01";
    const std::string in65536ths = "ffff0000 ffff8000 00004000 00008000";
    const std::string in2097152ths = "ffe00000 fff00000 00080000 00100000";
    struct Case { uint16_t major, minor; std::string bytes; };
    const Case cases[] =
        {
        { 4, 1, common },
        { 4, 2, common + in65536ths },
        { 8, 2, common + in65536ths },
        { 8, 3, common + in65536ths + in2097152ths },
        };
    for (const Case& c : cases)
        {
        description.majorVersion = c.major;
        description.minorVersion = c.minor;
        EXPECT_EQ(OnlyTable(WriteMapFile(description)), Hex(c.bytes)) << c.major << "." << c.minor;
        }
    // Raw values replace the converted ones; rounding is to nearest.
    description.global.degrees16 = std::array<int32_t, 4> { 1, 2, 3, 4 };
    description.global.extentInDegrees = { 1.0 / 4194304, -3.0 / 4194304, 0, 0 };
    // Tail skips the 33 common bytes. The raw values 1 to 4 replace the 65536ths, while the
    // 2097152ths still come from extentInDegrees: 0.5 rounds to 1 and -1.5 to -2, so halves go
    // away from zero.
    EXPECT_EQ(Tail(OnlyTable(WriteMapFile(description)), 33), Hex("00000001 00000002 00000003 00000004 00000001 fffffffe 00000000 00000000"));
    }

TEST(MapFileWriter, ProjectionTableOfEachType)
    {
    // 32 zero bytes as hex digits; every type except 0 writes them between the type and its own
    // fields.
    const std::string unused(64, '0');
    MapFileProjection utm;
    utm.type = 5;
    utm.utmZone = 32;
    utm.utmSouth = 1;
    utm.ellipsoid = 3;
    MapFileProjection mercator;
    // The type is left at its default, which the expected bytes show as 6.
    mercator.centralLongitude = 105000000;
    MapFileProjection proj4;
    proj4.type = 10;
    proj4.proj4 = "+proj=robin";
    MapFileProjection none;
    none.type = 0;
    MapFileProjection plain;
    plain.type = 8;
    struct Case { MapFileProjection projection; std::string bytes; };
    // UTM writes zone, hemisphere and ellipsoid as one byte each (32 = 0x20). Type 6 writes its
    // central longitude as four bytes (105000000 = 0x06422c40). Type 10 writes its text and a
    // terminating zero. Type 0 writes only its type, and type 8 writes nothing after the unused
    // bytes.
    const Case cases[] =
        {
        { utm, "00000005" + unused + "200103" },
        { mercator, "00000006" + unused + "06422c40" },
        { proj4, "0000000a" + unused + "2b70726f6a3d726f62696e 00" },
        { none, "00000000" },
        { plain, "00000008" + unused },
        };
    for (const Case& c : cases)
        {
        MapFileDescription description = Bare(8, 3);
        description.projection = c.projection;
        EXPECT_EQ(OnlyTable(WriteMapFile(description)), Hex(c.bytes)) << c.projection.type;
        }
    }

TEST(MapFileWriter, OneObjectLayer)
    {
    // Layer count, name, offset of the data, no extras; the root node: no split, one object; the
    // point record of 13 bytes.
    struct Case { unsigned width; const char* bytes; };
    // Worked for width 4: the layer count (2 bytes), the name's length and letter (2), the data
    // offset (4) and the extras byte (1) put the data at 9; width 5 puts it at 10.
    const Case cases[] =
        {
        { 4, "0001 0161 00000009 00   0000 00000001   0000000d 00 00000001 00000002" },
        { 5, "0001 0161 000000000a 00 0000 00000001   0000000d 00 00000001 00000002" },
        };
    for (const Case& c : cases)
        {
        MapFileDescription description = Bare(8, 3, c.width);
        description.layerTable = true;
        description.layers.emplace_back("a");
        description.layers[0].full.objects.push_back(MapFileObject::Point(1, 2));
        const MapFile file = WriteMapFile(description);
        EXPECT_EQ(OnlyTable(file), Hex(c.bytes)) << c.width;
        const MapFileDataSetLayout& set = file.layout.layers.at(0).full;
        EXPECT_EQ(set.tablePosition, file.layout.TablePosition(1));
        // 5 + width bytes come before the data set, as traced above.
        EXPECT_EQ(set.offset, 5u + c.width);
        // The root node's 2-byte split count and 4-byte object count plus the 13-byte record make
        // 19.
        EXPECT_EQ(set.length, 19u);
        // An object's id is its record's position, which is the data set's start plus those 6
        // bytes of node header.
        EXPECT_EQ(file.layout.Id(MapFileObjectRef::InLayer(0, 0)), set.tablePosition + set.offset + 6);
        // The file's extent covers the point's unit cell, from (1, 2) to (2, 3).
        EXPECT_EQ(file.layout.extent, (MapFileBox { 1, 2, 2, 3 }));
        }
    }

TEST(MapFileWriter, ObjectRecords)
    {
    MapFileObject labelled = MapFileObject::Point(1, 2);
    labelled.featureInfo = 0x1234;
    labelled.attributes = "ab";
    MapFileObject line = MapFileObject::Line({ { 0, 0 }, { 3, -4 } });
    MapFileObject wideCounts = line;
    wideCounts.countWidth = 2;
    MapFileObject fourByteCounts = line;
    fourByteCounts.countWidth = 4;
    // Two contours of 3 and 4 points: 8 bytes for the first point, 4 for each of the other six,
    // the first point of the second contour a step from the last of the first.
    MapFileObject polygon = MapFileObject::Polygon({ { { 0, 0 }, { 10, 0 }, { 10, 10 } }, { { 20, 20 }, { 30, 20 }, { 30, 30 }, { 20, 30 } } });
    polygon.deltaCoded = true;
    MapFileObject points = MapFileObject::Points({ { 1, 1 }, { 2, 3 } });
    MapFileObject flat = MapFileObject::Line({ { 5, 5 }, { 5, 5 } });
    flat.box = MapFileBox { 5, 5, 5, 5 };
    MapFileArray raw;
    raw.columns = 2;
    raw.rows = 1;
    raw.values = { 7, 9 };
    MapFileArray paletted = raw;
    paletted.format = 2;
    paletted.palette = 1;
    struct Case { const char* name; MapFileObject object; const char* bytes; };
    // Each record starts with its 4-byte length and a flag byte. The line's 01 becomes 41 with
    // 2-byte counts and 81 with 4-byte ones, and the length grows from 0x26 to 0x27 and 0x29.
    // Delta steps are 2-byte x and y differences: from (10, 10) to (20, 20) is 000a000a, and from
    // (30, 30) to (20, 30) is fff60000.
    const Case cases[] =
        {
        { "point", MapFileObject::Point(-1, 2), "0000000d 00 ffffffff 00000002" },
        { "feature and text", labelled, "00000014 18 00000001 00000002 00001234 026162" },
        { "line", line, "00000026 01 00000000 fffffffc 00000003 00000000 02 00000000 00000000 00000003 fffffffc" },
        { "2-byte counts", wideCounts, "00000027 41 00000000 fffffffc 00000003 00000000 0002 00000000 00000000 00000003 fffffffc" },
        { "4-byte counts", fourByteCounts, "00000029 81 00000000 fffffffc 00000003 00000000 00000002 00000000 00000000 00000003 fffffffc" },
        { "delta polygon", polygon, "00000038 26 00000000 00000000 0000001e 0000001e 02 03 07 00000000 00000000 "
                                    "000a0000 0000000a 000a000a 000a0000 0000000a fff60000" },
        { "several points", points, "00000026 20 00000001 00000001 00000002 00000003 02 00000001 00000001 00000002 00000003" },
        { "flat box", flat, "00000026 01 00000005 00000005 00000005 00000005 02 00000005 00000005 00000005 00000005" },
        { "raw array", MapFileObject::Array({ 0, 0, 2, 1 }, raw),
          "0000002b 03 00000000 00000000 00000002 00000001 00000000 00000002 00000001 00000002 00000001 0709" },
        { "palette array", MapFileObject::Array({ 0, 0, 2, 1 }, paletted),
          "0000002f 03 00000000 00000000 00000002 00000001 00000002 00000006 00000001 00000002 00000001 00000001 0709" },
        };
    for (const Case& c : cases)
        EXPECT_EQ(RecordOf(c.object), Hex(c.bytes)) << c.name;

    // References r become the code units r + 1 after a NUL and "=".
    MapFileObject referring = MapFileObject::Point(0, 0);
    referring.attributes = "x";
    referring.stringReferences = { 2, 0 };
    // Reference 2 becomes the unit 3 and reference 0 becomes 1, after the text x, a NUL and "=";
    // the byte 05 counts those five bytes.
    EXPECT_EQ(RecordOf(referring, true), Hex("00000013 10 00000000 00000000 05 78003d0301"));
    referring.attributes.reset();
    referring.stringReferences = { 0x7FF };
    // Without attribute text the references start the string; 0x7FF + 1 = 0x800 takes three UTF-8
    // bytes, e0 a0 80. Tail skips the 13 bytes of length, flags and position.
    EXPECT_EQ(Tail(RecordOf(referring, true), 13), Hex("05 003d e0a080"));
    }

TEST(MapFileWriter, CompressedArrays)
    {
    // Format 1 stores byte differences, so values 1, 2, 3, 0 inflate to 1, 1, 1, 253; format 3
    // stores the values themselves.
    struct Case { uint32_t format; Bytes inflated; unsigned header; };
    const Case cases[] = { { 1, { 1, 1, 1, 253 }, 20 }, { 3, { 1, 2, 3, 0 }, 24 } };
    for (const Case& c : cases)
        {
        MapFileArray array;
        array.format = c.format;
        array.columns = 2;
        array.rows = 2;
        array.values = { 1, 2, 3, 0 };
        const Bytes record = RecordOf(MapFileObject::Array({ 0, 0, 2, 2 }, array));
        // Byte 21 follows the 4-byte length, the flag byte and the 16-byte box; the format comes
        // next, then the data size.
        Cursor cursor(record, 21);
        EXPECT_EQ(cursor.Unsigned(4), c.format);
        const uint64_t dataSize = cursor.Unsigned(4);
        // The data size counts every byte after the array header's first 20, so for format 3 it
        // includes the 4 extra header bytes before the stream.
        EXPECT_EQ(dataSize, record.size() - 21 - 20) << c.format;
        const Bytes stream = Tail(record, 21 + c.header);
        // 16 bytes leave room for the four values; uncompress sets size to the real length.
        Bytes inflated(16);
        uLongf size = uLongf(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
        inflated.resize(size);
        EXPECT_EQ(inflated, c.inflated) << c.format;
        }
    }

TEST(MapFileWriter, TablesOfStringsPalettesAndLevels)
    {
    MapFileDescription strings = Bare(8, 3);
    strings.strings = std::vector<std::string>({ "x", "yz" });
    // Count 2, then the offsets 12 and 14 from the table's start: the count and two 4-byte offsets
    // take 12 bytes, and the first string, a length byte and x, takes 2.
    EXPECT_EQ(OnlyTable(WriteMapFile(strings)), Hex("00000002 0000000c 0000000e 0178 02797a"));
    strings.positionWidth = 5;
    strings.strings = std::vector<std::string>({ std::string(300, 'a') });
    // With 5-byte offsets the first string starts at 4 + 5 = 9, and 300 characters need the 255
    // escape followed by a 4-byte length, 0x12c.
    EXPECT_EQ(Slice(OnlyTable(WriteMapFile(strings)), 0, 14), Hex("00000001 0000000009 ff0000012c"));

    MapFileDescription palettes = Bare(8, 3);
    palettes.palettes = std::vector<std::vector<uint32_t>>({ { 0xFF0000FF }, { } });
    // Each palette is its colour count followed by its colours; an empty palette is just the count
    // 0.
    EXPECT_EQ(OnlyTable(WriteMapFile(palettes)), Hex("00000002 00000001 ff0000ff 00000000"));

    // The full-detail threshold and flags of the one layer, one level: its threshold, the layer's
    // flags and offset there; then that level's (empty) root node.
    MapFileDescription levels = Bare(8, 3);
    levels.layers.emplace_back("a");
    levels.layers[0].threshold = 3;
    levels.layers[0].lowResolution.emplace_back().contentFlags = 2;
    levels.lowResolutionLevels = std::vector<int32_t>({ 10 });
    // The level's offset 0x15 = 21 is the number of bytes before its root node: 4 + 4 for the
    // layer's threshold and flags, 1 for the level count, then 4 each for the level's threshold,
    // the layer's flags and the offset itself.
    EXPECT_EQ(OnlyTable(WriteMapFile(levels)), Hex("00000003 ffffffff 01 0000000a 00000002 00000015 0000 00000000"));
    }

TEST(MapFileWriter, TinyTrie)
    {
    // Keys "\0\0ab" and "\0\0ac" share the node "\0\0a" under the empty root. The index starts
    // at 16, the root at 25, "\0\0a" at 42, "b" at 62 and "c" at 76.
    MapFileDescription description = Bare(4, 1);
    MapFileTextIndex& index = description.textIndex.emplace();
    index.attributeNames = { "name" };
    index.entries.push_back({ 0, 0, u"ab", { }, { MapFileObjectRef::Id(0x11) } });
    index.entries.push_back({ 0, 0, u"ac", { }, { MapFileObjectRef::Id(0x22) } });
    // The attribute name table is a count followed by each name as a length-prefixed string.
    const std::string names = "00000001 046e616d65";
    // Each node is its text, its ids and its children's positions. Starting from 42, the node
    // "\0\0a" takes 1 + 3 + 4 + 4 + 4 + 4 = 20 bytes, which puts "b" at 62 = 0x3e; "b" takes 2 + 4
    // + 4 + 4 = 14, which puts "c" at 76 = 0x4c.
    const std::string nodes = "03000061 00000000 00000002 0000003e 0000004c"
                              "0162 00000001 00000011 00000000"
                              "0163 00000001 00000022 00000000";
    MapFile file = WriteMapFile(description);
    // The 4.1 header and its one-entry directory take 16 bytes, so the index starts at 16, and the
    // 9 bytes of names put the root at 25.
    EXPECT_EQ(file.layout.TablePosition(8), 16u);
    // The root has no text, no ids and one child at 42 = 25 + 17; its last four zero bytes are the
    // marker that ReadTextIndex reads only at the root.
    EXPECT_EQ(OnlyTable(file), Hex(names + "00 00000000 00000001 0000002a 00000000" + nodes));

    // With node values: the marker, then each node's count of ids at and below it as a varint.
    index.nodeValues = true;
    file = WriteMapFile(description);
    // The ffffffff marker adds nothing to the root's length, since the zero marker held those 4
    // bytes, but every node gains a 1-byte varint. That moves the root's child to 43 (0x2b) and
    // the leaves to 64 (0x40) and 79 (0x4f).
    EXPECT_EQ(OnlyTable(file), Hex(names + "00 00000000 00000001 0000002b ffffffff 02"
                                           "03000061 00000000 00000002 00000040 0000004f 02"
                                           "0162 00000001 00000011 00000000 01"
                                           "0163 00000001 00000022 00000000 01"));

    // One code unit a node.
    index.nodeValues = false;
    index.maxNodeText = 1;
    index.entries.resize(1);
    file = WriteMapFile(description);
    // Limited to one unit per node, the only key left, "\0\0ab", becomes a chain of 14-byte nodes
    // after the root at 42: 56, 70 and 84 (0x38, 0x46, 0x54).
    EXPECT_EQ(OnlyTable(file), Hex(names + "00 00000000 00000001 0000002a 00000000"
                                           "0100 00000000 00000001 00000038"
                                           "0100 00000000 00000001 00000046"
                                           "0161 00000000 00000001 00000054"
                                           "0162 00000001 00000011 00000000"));
    }

TEST(MapFileWriter, IdTextsAndUtf8)
    {
    struct IdCase { uint64_t id; std::u16string text; };
    // Ids become 16-bit units, most significant first, with leading zero units dropped but at
    // least one kept: 0 gives one NUL, 2^32 gives 1, 0, 0, and 0x12345 gives 0x0001, 0x2345.
    const IdCase ids[] =
        {
        { 0, std::u16string(1, u'\0') }, { 0x12345, u"\x0001\x2345" }, { uint64_t(1) << 32, std::u16string({ 1, 0, 0 }) },
        { 0xD800, u"\xD800" }, { 0x123456789ABCDEF0, u"\x1234\x5678\x9ABC\xDEF0" },
        };
    for (const IdCase& c : ids)
        EXPECT_EQ(MapFileIdToString(c.id), c.text) << c.id;

    struct Utf8Case { std::u16string text; const char* bytes; };
    // A surrogate pair becomes one four-byte sequence (D83D DE00 is U+1F600, f0 9f 98 80), while a
    // lone surrogate, or one in the wrong order, is encoded by itself as three bytes.
    const Utf8Case texts[] =
        {
        { std::u16string(1, u'\0'), "00" }, { u"A\x00E9", "41c3a9" }, { u"\xFFFF", "efbfbf" }, { u"\xFDD0", "efb790" },
        { u"\xD83D\xDE00", "f09f9880" }, { u"\xD800", "eda080" }, { u"\xDE00\xD83D", "edb880eda0bd" },
        };
    for (const Utf8Case& c : texts)
        {
        const std::string utf8 = MapFileUtf8(c.text);
        EXPECT_EQ(Bytes(utf8.begin(), utf8.end()), Hex(c.bytes)) << c.bytes;
        }
    }

TEST(MapFileWriter, AlternatingSplitsGiveTheThirdChildAWiderStrip)
    {
    // A square root splitting along y into three strips at 30, 60 and 90: an object from 16 to 40
    // crosses 30 and 60 but lies in the third child's strip, which starts at (0 + 30) / 2 = 15.
    std::vector<MapFileObject> objects { MapFileObject::Line({ { 10, 16 }, { 20, 40 } }), MapFileObject::Line({ { 10, 5 }, { 20, 25 } }) };
    MapFileTreeOptions options;
    options.capacity = 0;
    options.splits = 2;
    options.maxDepth = 1;
    // The last argument chooses splitting by shape; with capacity 0 and maxDepth 1, an object that
    // fits one child's strip goes into it and the children split no further, as the checks below
    // show.
    const MapFileNode alternating = BuildMapFileTree(objects, { 0, 0, 90, 90 }, options, false);
    EXPECT_EQ(alternating.boundaries, (std::vector<int32_t> { 30, 60, 90 }));
    EXPECT_TRUE(alternating.objects.empty());
    EXPECT_EQ(alternating.children.at(0).objects, std::vector<size_t> { 1 });
    // The middle child receives nothing and is marked absent.
    EXPECT_TRUE(alternating.children.at(1).absent);
    EXPECT_EQ(alternating.children.at(2).objects, std::vector<size_t> { 0 });

    // By shape the square root also splits along y, but its third strip starts at 60, so the
    // object from 16 to 40 fits no child and stays in the root, and the third child is left empty.
    const MapFileNode byShape = BuildMapFileTree(objects, { 0, 0, 90, 90 }, options, true);
    EXPECT_EQ(byShape.objects, std::vector<size_t> { 0 });
    EXPECT_TRUE(byShape.children.at(2).absent);

    // By shape a wide node splits along x; alternating, the root splits along y.
    const MapFileNode wide = BuildMapFileTree(objects, { 0, 0, 101, 100 }, options, true);
    // Boundaries are the low side plus k thirds of the extent, rounded down: 101 · 2 / 3 gives 67
    // along x, and 100 · 2 / 3 gives 66 along y.
    EXPECT_EQ(wide.boundaries, (std::vector<int32_t> { 33, 67, 101 }));
    EXPECT_EQ(BuildMapFileTree(objects, { 0, 0, 101, 100 }, options, false).boundaries, (std::vector<int32_t> { 33, 66, 100 }));
    // Versions 5.1 and 6.0 split by shape while 5.0 and 4.9 alternate;
    // PositionsTablesAndTreesOfRandomMaps uses this to give WalkTree its rule.
    EXPECT_TRUE(MapFileSplitsByShape(5, 1));
    EXPECT_TRUE(MapFileSplitsByShape(6, 0));
    EXPECT_FALSE(MapFileSplitsByShape(5, 0));
    EXPECT_FALSE(MapFileSplitsByShape(4, 9));
    }

namespace {

// The box is held in 64-bit values so that a maximum plus one cannot overflow.
struct Rect
    {
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t maxX = 0;
    int64_t maxY = 0;
    };

// Prints a box in failure messages.
std::ostream& operator<<(std::ostream& out, const Rect& r)
    {
    return out << "(" << r.minX << ", " << r.minY << ", " << r.maxX << ", " << r.maxY << ")";
    }

/**
Walks a data set's tree from the bytes, checking that every node lies inside the data set's range
and every record's box inside its node's rectangle; collects node and record positions.
*/
void WalkTree(const Bytes& file, const MapFileDataSetLayout& set, const MapFileBox& extent, unsigned width, bool byShape,
              std::vector<uint64_t>& nodes, std::vector<uint64_t>& records)
    {
    // The data set spans [begin, end), and every node must start inside it.
    const uint64_t begin = set.tablePosition + set.offset;
    const uint64_t end = begin + set.length;
    // offset is relative to the table, as are the child positions in each node; a fatal ASSERT
    // here returns only from the current node's call, so the other nodes are still walked.
    std::function<void(uint64_t, Rect, bool)> walk = [&](uint64_t offset, Rect rect, bool onY)
        {
        const uint64_t at = set.tablePosition + offset;
        ASSERT_GE(at, begin);
        ASSERT_LT(at, end);
        nodes.push_back(at);
        // By shape, a node at least as tall as it is wide splits along y, so a square node chooses
        // y; otherwise the axis alternates, starting with y at the root.
        if (byShape)
            onY = rect.maxY - rect.minY >= rect.maxX - rect.minX;
        Cursor cursor(file, at, width);
        // A node starts with its 2-byte split count; a count n gives n + 1 children, each a 4-byte
        // upper boundary and a position, and 0 gives none.
        const uint64_t splits = cursor.Unsigned(2);
        std::vector<std::pair<uint64_t, Rect>> children;
        std::vector<int64_t> boundaries;
        const int64_t low = onY ? rect.minY : rect.minX;
        for (uint64_t k = 0; splits > 0 && k <= splits; k++)
            {
            const int64_t boundary = cursor.Int32();
            const uint64_t child = cursor.Position();
            // Each strip starts where the one before it ends.
            int64_t from = k == 0 ? low : boundaries.back();
            // In alternating trees with three children, the third strip starts halfway between the
            // low side and the first boundary: with 0 and 30 it starts at 15, overlapping the
            // second strip.
            if (!byShape && splits == 2 && k == 2)
                from = (low + boundaries[0]) / 2;
            boundaries.push_back(boundary);
            Rect r = rect;
            (onY ? r.minY : r.minX) = from;
            (onY ? r.maxY : r.maxX) = boundary;
            // A child position of 0 marks an absent child, which gets no walk.
            if (child)
                children.emplace_back(child, r);
            }
        // After the children comes the 4-byte count of the records this node holds.
        const uint64_t count = cursor.Unsigned(4);
        for (uint64_t i = 0; i < count; i++)
            {
            const uint64_t record = cursor.At();
            const uint64_t size = cursor.Unsigned(4);
            const uint64_t flags = cursor.Unsigned(1);
            Rect box { cursor.Int32(), cursor.Int32(), 0, 0 };
            // When neither of the two low flag bits nor 0x20 is set, the record is a single point
            // stored as one position, and its box is the unit cell at that point, as in
            // OneObjectLayer.
            if ((flags & 3) == 0 && !(flags & 0x20))
                {
                box.maxX = box.minX + 1;
                box.maxY = box.minY + 1;
                }
            else
                {
                box.maxX = cursor.Int32();
                box.maxY = cursor.Int32();
                // A box with zero width gains one unit in x; only otherwise does a box with zero
                // height gain one in y, so a box flat in both, like the flat line's, ends up one
                // unit wide and zero tall.
                if (box.maxX == box.minX)
                    box.maxX++;
                else if (box.maxY == box.minY)
                    box.maxY++;
                }
            // Every record must lie inside the rectangle of the node that holds it.
            EXPECT_TRUE(box.minX >= rect.minX && box.minY >= rect.minY && box.maxX <= rect.maxX && box.maxY <= rect.maxY)
                << "record at " << record << " with box " << box << " in node at " << at << " with rectangle " << rect;
            records.push_back(record);
            // The size field covers the whole record, so this moves to the next record.
            cursor.MoveTo(record + size);
            }
        // The node's records must end inside the data set.
        EXPECT_LE(cursor.At(), end);
        // Children are walked after this node's records, each on the other axis.
        for (const auto& [child, r] : children)
            walk(child, r, !onY);
        };
    // The root's rectangle is the file's extent, and it starts on y.
    walk(set.offset, { extent.minX, extent.minY, extent.maxX, extent.maxY }, true);
    }

// Turns the index's UTF-8 back into UTF-16 units, using the lead byte for the sequence length; a
// code point above 0xFFFF becomes a pair, and a lone surrogate's three-byte form decodes back to
// that single unit.
std::u16string DecodeUtf8(const std::string& text)
    {
    std::u16string out;
    for (size_t i = 0; i < text.size();)
        {
        const uint8_t lead = uint8_t(text[i]);
        const unsigned length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (unsigned k = 1; k < length; k++)
            c = c << 6 | (uint8_t(text.at(i + k)) & 0x3F);
        if (c >= 0x10000)
            {
            // For f0 9f 98 80, c = 0x1F600, and 0x1F600 - 0x10000 = 0xF600; its top ten bits 0x3D
            // give D83D and its low ten bits 0x200 give DE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        else
            out.push_back(char16_t(c));
        i += length;
        }
    return out;
    }

using Keys = std::map<std::u16string, std::vector<uint64_t>>;

/** Every key of a text index with its ids, read from the bytes; checks the children's order. */
Keys ReadTextIndex(const Bytes& file, uint64_t position, unsigned width, std::vector<std::string>& names)
    {
    Cursor cursor(file, position, width);
    // The index begins with its attribute names: a count, then that many strings.
    names.resize(size_t(cursor.Unsigned(4)));
    for (std::string& name : names)
        name = cursor.String();
    Keys keys;
    bool values = false;
    // Each node is its text, its ids and its children's positions; only the root has a 4-byte
    // marker after these, and 0xFFFFFFFF there means every node ends with a varint, which is read
    // here but not checked.
    std::function<void(std::u16string, bool)> node = [&](std::u16string key, bool root)
        {
        const std::u16string text = DecodeUtf8(cursor.String());
        key += text;
        std::vector<uint64_t> ids(size_t(cursor.Unsigned(4)));
        for (uint64_t& id : ids)
            id = cursor.Position();
        std::vector<uint64_t> children(size_t(cursor.Unsigned(4)));
        for (uint64_t& child : children)
            child = cursor.Position();
        if (root)
            values = cursor.Unsigned(4) == 0xFFFFFFFF;
        if (values)
            cursor.Varint();
        // Only nodes with ids produce keys, and a key is every text from the root down to that
        // node.
        if (!ids.empty())
            keys[key] = ids;
        char16_t previous = 0;
        for (size_t k = 0; k < children.size(); k++)
            {
            // Child positions are absolute in the file; the child's first unit is peeked through a
            // second cursor before the main cursor goes down into it.
            cursor.MoveTo(children[k]);
            const std::u16string first = DecodeUtf8(Cursor(file, children[k], width).String());
            ASSERT_FALSE(first.empty());
            if (k > 0)
                {
                // Children must appear in ascending order of their first unit, which makes equal
                // first units fail too.
                EXPECT_LT(previous, first[0]) << "children in ascending order of their first unit";
                }
            previous = first[0];
            node(key, false);
            }
        };
    node(std::u16string(), true);
    return keys;
    }

// Rebuilds the keys from the description: the layer and attribute as two code units, then the
// text, then, for an entry with a textId, that object's id as units; the ids of a repeated key are
// appended in entry order.
Keys ExpectedKeys(const MapFileTextIndex& index, const MapFileLayout& layout)
    {
    Keys keys;
    for (const MapFileTextEntry& entry : index.entries)
        {
        std::u16string key { char16_t(entry.layer), char16_t(entry.attribute) };
        key += entry.text;
        if (entry.textId)
            key += MapFileIdToString(layout.Id(*entry.textId));
        for (const MapFileObjectRef& ref : entry.objects)
            keys[key].push_back(layout.Id(ref));
        }
    return keys;
    }

class RandomObjects
    {
    public:
    explicit RandomObjects(unsigned seed): m_random(seed) { }

    // Uniform over low to high, both ends included.
    int32_t Between(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(m_random); }

    // Objects of every kind, in clusters of very different sizes so that trees split deeply and
    // some objects straddle boundaries.
    MapFileObject Next()
        {
        // spread is a power of two from 1 to 65536, so clusters range from a few units to about
        // 131000 across.
        const int32_t spread = int32_t(1) << Between(0, 16);
        const int32_t x = Between(-900000, 900000);
        const int32_t y = Between(-900000, 900000);
        const auto point = [&] { return MapFilePoint { x + Between(-spread, spread), y + Between(-spread, spread) }; };
        const auto contour = [&](int n) { std::vector<MapFilePoint> points; for (int i = 0; i < n; i++) points.push_back(point()); return points; };
        MapFileObject object;
        switch (Between(0, 5))
            {
            case 0: object = MapFileObject::Point(x, y); break;
            case 1: object = MapFileObject::Points(contour(Between(2, 5))); break;
            case 2: object = MapFileObject::Line(contour(Between(2, 8))); break;
            case 3: object = MapFileObject::Polygon({ contour(Between(3, 6)), contour(Between(3, 6)) }); break;
            case 4: object = MapFileObject::Line({ { x, y }, { x, y + spread } }); break;
            default:
                {
                MapFileArray array;
                array.format = uint32_t(Between(0, 3));
                array.columns = 3;
                array.rows = 2;
                array.values = { 1, 2, 3, 4, 5, 6 };
                object = MapFileObject::Array({ x, y, x + spread, y + spread }, array);
                }
            }
        // Delta coding is used only when spread is below 16384; points lie within spread of one
        // centre, so any step stays under 2 · 16384 = 32768 and fits two bytes.
        object.deltaCoded = spread < 16384 && Between(0, 1);
        if (Between(0, 2) == 0)
            object.featureInfo = uint32_t(Between(0, 1 << 30));
        // About a third of the objects get text; the length 15 keeps the embedded NUL inside it.
        if (Between(0, 2) == 0)
            object.attributes = std::string("label\0key=value", 15);
        // References go only on objects that have attribute text, pointing at indexes 1 and 0 of
        // the two-entry string table.
        if (object.attributes && Between(0, 1))
            object.stringReferences = { 1, 0 };
        return object;
        }

    std::vector<MapFileObject> Many(size_t count)
        {
        std::vector<MapFileObject> objects;
        while (objects.size() < count)
            objects.push_back(Next());
        return objects;
        }

    private:
    std::mt19937 m_random;
    };

MapFileDescription RandomMap(unsigned seed)
    {
    RandomObjects random(seed);
    MapFileDescription map;
    map.global.dataSetName = "random";
    map.global.copyright = "copyright";
    map.strings = std::vector<std::string>({ "highway=primary", "name=B" });
    map.palettes = std::vector<std::vector<uint32_t>>({ { 0xFF0000FF, 0xFF00FF00 } });
    map.lowResolutionLevels = std::vector<int32_t>({ 10, 50 });
    // Three layers of 60, 110 and 160 objects, with two, one and two low-resolution sets of 15
    // objects each.
    for (int l = 0; l < 3; l++)
        {
        MapFileLayer& layer = map.layers.emplace_back();
        layer.name = "layer/" + std::to_string(l);
        layer.full.objects = random.Many(size_t(60 + 50 * l));
        layer.lowResolution.resize(size_t(2 - l % 2));
        layer.lowResolution[0].objects = random.Many(15);
        layer.lowResolution[0].contentFlags = 2;
        layer.extras.push_back({ "extra", 1, 7 });
        }
    // Layer 1's only low-resolution set is left out of the file; its offset is 0, which the walk
    // below skips.
    map.layers[1].lowResolution[0].present = false;

    // Reserving room for all four tables keeps hierarchy, a reference into the vector, valid while
    // the later tables are added and its blocks are copied.
    map.routeTables.reserve(4);
    MapFileRouteTable& hierarchy = map.routeTables.emplace_back(11);
    for (int b = 0; b < 2; b++)
        {
        MapFileRouteBlock& block = hierarchy.blocks.emplace_back();
        block.profile = { 'p', uint8_t('0' + b) };
        block.data = Bytes(5, 0xAA);
        block.layer.objects = random.Many(30);
        }
    MapFileRouteTable& expanded = map.routeTables.emplace_back(15);
    expanded.version = 3;
    expanded.leading = { 1, 2, 3 };
    expanded.blocks = hierarchy.blocks;
    MapFileRouteTable& compact = map.routeTables.emplace_back(18);
    compact.blocks.push_back(hierarchy.blocks[0]);
    // A table given only as raw bytes, which is written as it is.
    map.routeTables.emplace_back(10, Bytes(9, 0x10));

    MapFileTextIndex& index = map.textIndex.emplace();
    index.attributeNames = { "key", "addr:street" };
    index.nodeValues = true;
    const char16_t* words[] = { u"main", u"mainz", u"maple", (u"\x00DF" u"e"), u"\xD83D\xDE00", u"main street" };
    // Entry i points at object i of layer i % 3, which is within even the smallest layer's 60
    // objects.
    for (unsigned i = 0; i < 24; i++)
        index.entries.push_back({ uint16_t(i % 3), uint16_t(i % 2), words[i % 6], { }, { MapFileObjectRef::InLayer(i % 3, i) } });
    index.entries.push_back({ 2, 0, u"route", { }, { MapFileObjectRef::InRouteTable(15, 1, 3), MapFileObjectRef::InLayer(0, 0, 0) } });

    std::vector<MapFileStreet> streets;
    for (unsigned i = 0; i < 12; i++)
        streets.push_back({ MapFileObjectRef::InLayer(2, i), 2, { MapFileObjectRef::InLayer(0, i), MapFileObjectRef::InLayer(0, i + 1) },
                            { MapFileObjectRef::InLayer(1, i) } });
    map.streetIndex = MapFileStreetIndex(streets);
    return map;
    }

} // namespace

TEST(MapFileWriter, PositionsTablesAndTreesOfRandomMaps)
    {
    struct Case
        {
        uint16_t major, minor;
        unsigned width, splits;
        MapFileNodeOrder order;
        std::vector<uint16_t> tableOrder;
        MapFileDirectoryOrder directory;
        bool square;
        };
    // The cases vary the version, position width, split count, node order, table order and
    // directory order.
    const Case cases[] =
        {
        { 4, 1, 4, 2, MapFileNodeOrder::KDepthFirst, { }, MapFileDirectoryOrder::KByNumber, false },
        { 5, 0, 5, 1, MapFileNodeOrder::KBreadthFirst, { 19, 8 }, MapFileDirectoryOrder::KByPosition, true },
        { 5, 1, 4, 3, MapFileNodeOrder::KDepthFirstLastChildFirst, { 8, 1, 19 }, MapFileDirectoryOrder::KReversed, true },
        { 8, 3, 5, 2, MapFileNodeOrder::KDepthFirst, { 19, 15, 0 }, MapFileDirectoryOrder::KByNumber, false },
        };
    unsigned seed = 0;
    for (const Case& c : cases)
        {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        // Each case gets its own seed, so the four maps differ.
        MapFileDescription map = RandomMap(++seed);
        map.majorVersion = c.major;
        map.minorVersion = c.minor;
        map.positionWidth = c.width;
        map.tree.splits = c.splits;
        map.tree.order = c.order;
        map.tableOrder = c.tableOrder;
        map.directoryOrder = c.directory;
        // Square nodes at every other level, where splitting by shape must choose y.
        if (c.square)
            map.global.extent = MapFileBox { -(1 << 20), -(1 << 20), 1 << 20, 1 << 20 };
        const MapFile file = WriteMapFile(map);
        const MapFileLayout& layout = file.layout;
        const Bytes& bytes = file.bytes;

        // The tables follow the directory without gaps, the last one ending the file, in the order asked for.
        ASSERT_EQ(layout.tables.size(), 11u);
        // This description yields eleven tables, laid out from the end of the directory onward.
        uint64_t at = layout.directoryPosition + layout.directorySize;
        for (const MapFileTableLayout& table : layout.tables)
            {
            EXPECT_EQ(table.position, at) << table.number;
            at += table.size;
            }
        EXPECT_EQ(at, bytes.size());
        // The tables named in tableOrder come first, in that order.
        for (size_t i = 0; i < c.tableOrder.size(); i++)
            EXPECT_EQ(layout.tables[i].number, c.tableOrder[i]);

        // Every directory entry points at the table of its number.
        Cursor directory(bytes, layout.directoryPosition, c.width);
        // The directory is a 2-byte count followed by entries, each a 2-byte table number and a
        // position of the file's width.
        const uint64_t count = directory.Unsigned(2);
        ASSERT_EQ(count, layout.tables.size());
        std::vector<std::pair<uint64_t, uint64_t>> entries;
        for (uint64_t i = 0; i < count; i++)
            {
            const uint64_t number = directory.Unsigned(2);
            const uint64_t position = directory.Position();
            EXPECT_LT(position, bytes.size());
            EXPECT_EQ(position, layout.TablePosition(uint16_t(number))) << number;
            entries.emplace_back(number, position);
            }
        EXPECT_EQ(directory.At(), layout.directoryPosition + layout.directorySize);
        // Checks the entries against the requested directory order: by number, by rising position,
        // or by falling position.
        const auto sorted = [&](auto less) { return std::is_sorted(entries.begin(), entries.end(), less); };
        if (c.directory == MapFileDirectoryOrder::KByNumber)
            EXPECT_TRUE(sorted([](const auto& a, const auto& b) { return a.first < b.first; }));
        else if (c.directory == MapFileDirectoryOrder::KByPosition)
            EXPECT_TRUE(sorted([](const auto& a, const auto& b) { return a.second < b.second; }));
        else
            EXPECT_TRUE(sorted([](const auto& a, const auto& b) { return a.second > b.second; }));

        // Each table starts as its kind does.
        Cursor global(bytes, layout.TablePosition(0), c.width);
        // Table 0 starts with the check byte 1, followed by the data set name.
        EXPECT_EQ(global.Unsigned(1), 1u);
        EXPECT_EQ(global.String(), "random");
        Cursor layers(bytes, layout.TablePosition(1), c.width);
        EXPECT_EQ(layers.Unsigned(2), 3u);
        EXPECT_EQ(layers.String(), "layer/0");
        // Tables 5 and 7 start with their counts: 2 strings and 1 palette.
        EXPECT_EQ(Cursor(bytes, layout.TablePosition(5), c.width).Unsigned(4), 2u);
        EXPECT_EQ(Cursor(bytes, layout.TablePosition(7), c.width).Unsigned(4), 1u);
        // Table 10 holds the raw bytes exactly as given.
        EXPECT_EQ(Slice(bytes, layout.TablePosition(10), 9), Bytes(9, 0x10));
        // Table 18 begins with its block's header length 12 and a next offset of 0, as in
        // RouteTables.
        EXPECT_EQ(Slice(bytes, layout.TablePosition(18), 8), Hex("0000000c 00000000"));
        Cursor hierarchy(bytes, layout.TablePosition(11), c.width);
        // The block header length counts its own 4 bytes, two positions, the version byte and the
        // 3-byte profile: 16 with 4-byte positions and 18 with 5-byte ones.
        EXPECT_EQ(hierarchy.Unsigned(4), 4 + 2 * c.width + 1 + 3);
        // The level table starts with 8 bytes for each of the three layers, followed by the level
        // count 2 and the first level, 10.
        Cursor levels(bytes, layout.TablePosition(6) + 3 * 8, c.width);
        EXPECT_EQ(levels.Unsigned(1), 2u);
        EXPECT_EQ(levels.Int32(), 10);

        // Every tree keeps its objects inside its nodes, and holds exactly the objects the layout names.
        std::vector<const MapFileDataSetLayout*> sets;
        for (const MapFileLayerLayout& layer : layout.layers)
            {
            sets.push_back(&layer.full);
            for (const MapFileDataSetLayout& set : layer.lowResolution)
                sets.push_back(&set);
            }
        for (const MapFileRouteTableLayout& route : layout.routeTables)
            for (const MapFileDataSetLayout& set : route.layers)
                sets.push_back(&set);
        std::vector<uint64_t> allRecords;
        size_t multiNodeTrees = 0;
        for (const MapFileDataSetLayout* set : sets)
            {
            // A data set left out of the file has offset 0 and every one of its ids is 0.
            if (!set->offset)
                {
                EXPECT_TRUE(std::all_of(set->ids.begin(), set->ids.end(), [](uint64_t id) { return id == 0; }));
                continue;
                }
            std::vector<uint64_t> nodes, records;
            // WalkTree gets the splitting rule of this version.
            WalkTree(bytes, *set, layout.extent, c.width, MapFileSplitsByShape(c.major, c.minor), nodes, records);
            std::vector<uint64_t> ids = set->ids;
            std::sort(ids.begin(), ids.end());
            std::sort(records.begin(), records.end());
            // The records found in the tree are exactly the ids the layout lists for it.
            EXPECT_EQ(records, ids);
            std::vector<uint64_t> expectedNodes = set->nodes;
            std::sort(nodes.begin(), nodes.end());
            std::sort(expectedNodes.begin(), expectedNodes.end());
            EXPECT_EQ(nodes, expectedNodes);
            EXPECT_EQ(set->nodes.front(), set->tablePosition + set->offset) << "the root comes first";
            // Trees with more than three nodes are counted, and at least five are required so that
            // deep splits are covered.
            multiNodeTrees += nodes.size() > 3;
            allRecords.insert(allRecords.end(), records.begin(), records.end());
            }
        EXPECT_GE(multiNodeTrees, 5u);
        // Sorted so that the binary_search below can find each index id.
        std::sort(allRecords.begin(), allRecords.end());

        // The data sets of the layer table and of the low-resolution table follow one another.
        for (size_t l = 0; l + 1 < layout.layers.size(); l++)
            EXPECT_EQ(layout.layers[l].full.offset + layout.layers[l].full.length, layout.layers[l + 1].full.offset);
        // The layers' full data sets follow one another, and the last one ends table 1.
        const MapFileLayerLayout& last = layout.layers.back();
        EXPECT_EQ(last.full.tablePosition + last.full.offset + last.full.length, layout.TablePosition(1) + layout.tables[size_t(
            std::find_if(layout.tables.begin(), layout.tables.end(), [](const auto& t) { return t.number == 1; }) - layout.tables.begin())].size);

        // The text and street indexes hold the keys described, every id a record.
        for (const auto& [number, index] : { std::pair(uint16_t(8), &*map.textIndex), std::pair(uint16_t(19), &*map.streetIndex) })
            {
            // Tables 8 and 19 are both read by ReadTextIndex, and every id they hold must be a
            // record found in some tree.
            std::vector<std::string> names;
            const Keys keys = ReadTextIndex(bytes, layout.TablePosition(number), c.width, names);
            EXPECT_EQ(names, index->attributeNames);
            EXPECT_EQ(keys, ExpectedKeys(*index, layout)) << number;
            for (const auto& [key, ids] : keys)
                for (uint64_t id : ids)
                    EXPECT_TRUE(std::binary_search(allRecords.begin(), allRecords.end(), id)) << id;
            }
        }
    }

TEST(MapFileWriter, RouteTables)
    {
    // One block with the given name and version, a single data byte, and a layer of one point at
    // (x, x).
    const auto block = [](char name, unsigned version, int32_t x)
        {
        MapFileRouteBlock block;
        block.profile = { 'p', uint8_t(name) };
        block.version = version;
        block.data = { 0xAA };
        block.layer.objects.push_back(MapFileObject::Point(x, x));
        return block;
        };
    // Root nodes with no split and one point record, as in OneObjectLayer.
    const std::string node1 = "0000 00000001 0000000d 00 00000001 00000001";
    const std::string node2 = "0000 00000001 0000000d 00 00000002 00000002";
    const std::string node3 = "0000 00000001 0000000d 00 00000003 00000003";
    MapFileDescription description = Bare(8, 3);
    // Three chained blocks of versions 2, 2 and 1: header length, layer offset, version, profile,
    // and, from version 2 on, the next block's offset.
    description.routeTables.reserve(6);
    // The six tables were reserved first, so the references taken here stay valid as more are
    // added.
    MapFileRouteTable& chain = description.routeTables.emplace_back(11);
    chain.blocks = { block('0', 2, 1), block('1', 2, 2), block('2', 1, 3) };
    MapFileRouteTable& bare = description.routeTables.emplace_back(14);
    bare.blocks = { block('0', 2, 1) };
    bare.blocks[0].withProfile = false;
    bare.blocks[0].data.clear();
    MapFileRouteTable& tiled = description.routeTables.emplace_back(16);
    tiled.leading = { 0xBB };
    tiled.blocks = { block('0', 0, 1) };
    MapFileRouteTable& expanded = description.routeTables.emplace_back(15);
    expanded.version = 3;
    expanded.leading = { 0xEE, 0xEE, 0xEE, 0xEE };
    expanded.blocks = { block('0', 0, 1), block('1', 0, 2) };
    MapFileRouteTable& expandedTiled = description.routeTables.emplace_back(17);
    expandedTiled.blocks = { block('0', 0, 1) };
    MapFileRouteTable& compact = description.routeTables.emplace_back(18);
    compact.blocks = { block('0', 0, 1) };
    const MapFile file = WriteMapFile(description);

    struct Case { uint16_t number; std::string bytes; std::vector<uint64_t> blocks; };
    // Worked for table 11: a version-2 block is a 16-byte header (length, layer offset 0x11 = 17,
    // version, profile, next offset 0x24 = 36), then the data byte and the 19-byte node, so blocks
    // start at 0, 36 and 72. The version-1 block has no next offset, so its header is 12 bytes and
    // its layer offset 13.
    const Case cases[] =
        {
        { 11, "00000010 00000011 02 027030 00000024 aa" + node1 +
              "00000010 00000011 02 027031 00000024 aa" + node2 +
              "0000000c 0000000d 01 027032 aa" + node3, { 0, 36, 72 } },
        { 14, "00000008 00000008" + node1, { 0 } },
        { 16, "00000005 bb 0000000c 0000000d 00 027030 aa" + node1, { 5 } },
        { 15, "03 0000000c 0002 0000 eeeeeeee 0000000c 0000001f 027030 aa" + node1 + "0000000c 00000000 027031 aa" + node2, { 13, 44 } },
        { 17, "00 01 00000004 0000000c 00000000 027030 aa" + node1, { 6 } },
        { 18, "0000000c 00000000 0000000d aa" + node1, { 0 } },
        };
    ASSERT_EQ(file.layout.routeTables.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
        {
        const Case& c = cases[i];
        const MapFileRouteTableLayout& route = file.layout.routeTables[i];
        EXPECT_EQ(route.number, c.number);
        const Bytes expected = Hex(c.bytes);
        EXPECT_EQ(Slice(file.bytes, route.position, expected.size()), expected) << c.number;
        ASSERT_EQ(route.blocks.size(), c.blocks.size());
        for (size_t b = 0; b < c.blocks.size(); b++)
            {
            // Block positions are relative to the table's position.
            EXPECT_EQ(route.blocks[b], route.position + c.blocks[b]) << c.number;
            const MapFileDataSetLayout& layer = route.layers.at(b);
            EXPECT_EQ(layer.tablePosition, route.blocks[b]);
            // An object in a block's layer has its id 6 bytes past that layer's start, just as in
            // layers.
            EXPECT_EQ(file.layout.Id(MapFileObjectRef::InRouteTable(c.number, unsigned(b), 0)), layer.tablePosition + layer.offset + 6);
            }
        }
    }

TEST(MapFileWriter, DamagedContainers)
    {
    MapFileDescription description = Bare(7, 0);
    description.globalTable = true;
    const MapFile good = WriteMapFile(description);
    // 21 bytes of version-7 header and directory (4 magic, 4 versions, 1 width, 4 flags, 2 count,
    // 6 for the entry) plus the global table's 47.
    ASSERT_EQ(good.bytes.size(), 21u + 47u);

    description.damage.magic = "HVm2";
    description.damage.positionWidthByte = 6;
    description.damage.tableCount = 9;
    description.damage.positions[0] = 1000000;
    description.damage.extraEntries.emplace_back(9, 5);
    const MapFile damaged = WriteMapFile(description);
    // The damaged header has a changed magic, width byte 6, count 9 with one real entry, table 0's
    // position replaced by 1000000, and an extra 6-byte entry; table 0 moves to 27 while its bytes
    // stay the same.
    EXPECT_EQ(Slice(damaged.bytes, 0, 27), Hex("48566d32 0007 0000 06 00000000 0009 0000 000f4240 0009 00000005"));
    EXPECT_EQ(damaged.layout.TablePosition(0), 27u);
    EXPECT_EQ(Tail(damaged.bytes, 27), Tail(good.bytes, 21));

    description.damage = { };
    description.damage.truncateTo = 30;
    EXPECT_EQ(WriteMapFile(description).bytes, Slice(good.bytes, 0, 30));

    // A table cut short: the next one starts where it ends.
    description.damage = { };
    description.strings = std::vector<std::string>({ "abc" });
    description.tableOrder = { 5, 0 };
    description.damage.cutTables[5] = 6;
    const MapFile cut = WriteMapFile(description);
    EXPECT_EQ(cut.layout.TablePosition(0), cut.layout.TablePosition(5) + 6);
    // The 6 kept bytes of table 5 are followed directly by table 0's check byte 1.
    EXPECT_EQ(Slice(cut.bytes, cut.layout.TablePosition(5), 7), Hex("00000001 0000 01"));

    // Patching a written file.
    Bytes patched = good.bytes;
    // Writes 9 as two big-endian bytes at position 4; a field that would run past the end throws.
    PutBigEndianAt(patched, 4, 9, 2);
    EXPECT_EQ(Slice(patched, 4, 2), Hex("0009"));
    EXPECT_THROW(PutBigEndianAt(patched, patched.size() - 1, 0, 2), std::out_of_range);
    }

TEST(MapFileWriter, DescriptionsItCannotEncode)
    {
    const auto layerWith = [](MapFileObject object)
        {
        MapFileDescription description;
        description.layers.emplace_back("x");
        description.layers[0].full.objects.push_back(std::move(object));
        return description;
        };
    // 300 zero points, more than a one-byte count can hold.
    std::vector<MapFilePoint> many(300);
    MapFileObject narrow = MapFileObject::Line(many);
    narrow.countWidth = 1;
    MapFileObject jump = MapFileObject::Line({ { 0, 0 }, { 40000, 0 } });
    jump.deltaCoded = true;
    MapFileObject crowded = MapFileObject::Point(0, 0);
    // References on an object in a description with no string table.
    crowded.stringReferences = { 0, 1 };
    MapFileObject lookalike = MapFileObject::Point(0, 0);
    // Text holding a NUL and "=" with one unit after them, the same shape as written references.
    lookalike.attributes = std::string("a\0=b", 4);
    MapFileDescription lookalikeWithStrings = layerWith(lookalike);
    lookalikeWithStrings.strings.emplace();
    MapFileDescription wide = layerWith(MapFileObject::Point(0, 0));
    wide.positionWidth = 6;
    MapFileDescription oldWide = wide;
    oldWide.majorVersion = 4;
    oldWide.positionWidth = 5;
    MapFileDescription shortMagic;
    shortMagic.damage.magic = "HV";
    MapFileDescription oneChild = layerWith(MapFileObject::Point(0, 0));
    // A tree given by hand with one boundary and a single child.
    oneChild.layers[0].full.tree.emplace().boundaries = { 5 };
    oneChild.layers[0].full.tree->children.resize(1);
    struct Case { const char* name; MapFileDescription description; };
    const Case cases[] =
        {
        { "count too wide", layerWith(narrow) }, { "delta too long", layerWith(jump) }, { "references not found", layerWith(crowded) },
        { "text taken for references", lookalikeWithStrings }, { "width 6", wide }, { "5-byte positions in version 4", oldWide },
        { "magic of 2 bytes", shortMagic }, { "one child", oneChild },
        };
    for (const Case& c : cases)
        EXPECT_THROW(WriteMapFile(c.description), std::invalid_argument) << c.name;
    // Without a string table the same text is only text, and so are two characters after "=" at the start.
    EXPECT_NO_THROW(WriteMapFile(layerWith(lookalike)));
    lookalikeWithStrings.layers[0].full.objects[0].attributes = std::string("\0=ab", 4);
    EXPECT_NO_THROW(WriteMapFile(lookalikeWithStrings));
    lookalikeWithStrings.layers[0].full.objects[0].attributes = std::string("\0=a", 3);
    EXPECT_THROW(WriteMapFile(lookalikeWithStrings), std::invalid_argument);

    MapFileDescription missing;
    missing.textIndex.emplace().entries.push_back({ 0, 0, u"a", { }, { MapFileObjectRef::InLayer(5, 0) } });
    // A text index entry naming layer 5 in a file with no layers fails when its id is looked up.
    EXPECT_THROW(WriteMapFile(missing), std::out_of_range);
    }

TEST(MapFileWriter, EncryptedAndSaved)
    {
    MapFileDescription description;
    description.layers.emplace_back("a");
    description.layers[0].full.objects.push_back(MapFileObject::Point(1, 2));
    const Bytes plain = WriteMapFile(description).bytes;

    const std::string key = "sixteen byte key";
    const Bytes encrypted = EncryptFile(plain, key, EncryptedHeader::KShort);
    // 32 bytes of header, then the plain file padded up to whole 16-byte blocks.
    ASSERT_EQ(encrypted.size(), 32 + (plain.size() + 15) / 16 * 16);
    // The first 16 header bytes are an eight-character tag, the plain length as four big-endian
    // bytes, and four bytes ending in 16; the expected length is written in one byte, so the file
    // must stay under 256 bytes.
    EXPECT_EQ(Slice(encrypted, 0, 16), Bytes({ 'H', 'v', 'C', 'i', 'T', 'w', 'o', 'f', 0, 0, 0, uint8_t(plain.size()), 0, 0, 0, 16 }));
    twofish_ctx context;
    twofish_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    // The second 16 header bytes are the CBC initial vector; nettle's Twofish in CBC mode with the
    // same key recovers the padded plain file.
    Bytes iv = Slice(encrypted, 16, 16);
    Bytes deciphered(encrypted.size() - 32);
    cbc_decrypt(&context, [](const void* c, size_t n, uint8_t* out, const uint8_t* in) { twofish_decrypt(static_cast<const twofish_ctx*>(c), n, out, in); },
                16, iv.data(), deciphered.size(), deciphered.data(), encrypted.data() + 32);
    // The padding is cut off using the known plain length.
    deciphered.resize(plain.size());
    EXPECT_EQ(deciphered, plain);

    // A temporary path made distinct by the run's random seed.
    const std::string path = ::testing::TempDir() + "halvorine_map_file_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    SaveMapFile(plain, path);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), plain);
    std::remove(path.c_str());
    // Saving into a directory that does not exist throws std::runtime_error.
    EXPECT_THROW(SaveMapFile(plain, "/nonexistent-directory/map"), std::runtime_error);
    }
