/*
 * Checks the stream form of MapMetaData and DataVersion byte for byte. Sample() builds metadata
 * whose written form must equal KSample. Reading KSample back must consume every byte and restore
 * each field, and altered copies of KSample must make the reader fail with the expected result
 * code. As KSample's comments spell out, integers are varints, signed extent coordinates are
 * zigzag varints and the degree extent is big-endian doubles. The reader's limits are probed too:
 * wide varints keep their low 16 bits, values past 32 bits count as corrupt, and a huge layer
 * count must not drive a huge allocation.
 */
#include "mapdata/database/map_metadata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds MapMetaData from the bytes through the reading constructor and returns the result code
// that ResultOf reports for it; the failure cases compare that code with the expected error.
uint32_t ReadFailure(const Bytes& aBytes)
    {
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    return ResultOf([&] { MapMetaData data(in); });
    }

MapMetaData Sample()
    {
    MapMetaData data;
    data.fileVersionMajor = 8;
    data.fileVersionMinor = 2;
    data.halvorineVersionMajor = 1;
    // 300 is above 127, so it takes two varint bytes: 300 & 0x7F = 0x2C plus the continuation bit
    // gives 0xAC, then 300 >> 7 = 2.
    data.halvorineVersionMinor = 300;
    data.halvorineBuild = 5;
    data.dataSetName = "UK";
    data.projectionName = "merc";
    data.layers = { "road", "" };
    data.pointFormat = 8;
    // Zigzag maps -1 to 1, 0 to 0, 100 to 200 (0xC8 0x01) and 64 to 128 (0x80 0x01).
    data.extentInMapCoords = Rect(-1, 0, 100, 64);
    data.extentInDegrees = RectFP(-1.5, 50, 2, 60);
    data.routeDataHasGradients = true;
    data.drivingSideKnown = true;
    data.driveOnLeft = true;
    return data;
    }

// Sample() by the format's own rules, field by field.
const Bytes KSample
    {
    0x00,                                   // format version
    0x08, 0x02,                             // file version 8.2
    0x01, 0xAC, 0x02,                       // engine version 1.300
    0x05,                                   // build
    0x02, 'U', 'K', 0x00, 0x04, 'm', 'e', 'r', 'c', 0x00,
    0x02, 0x04, 'r', 'o', 'a', 'd', 0x00,   // layers
    0x08,                                   // point format
    0x01, 0x00, 0xC8, 0x01, 0x80, 0x01,     // extent -1, 0, 100, 64 as zigzag varints
    0xBF, 0xF8, 0, 0, 0, 0, 0, 0,           // -1.5
    0x40, 0x49, 0, 0, 0, 0, 0, 0,           // 50
    0x40, 0x00, 0, 0, 0, 0, 0, 0,           // 2
    0x40, 0x4E, 0, 0, 0, 0, 0, 0,           // 60
    0xFF, 0xFF, 0x03,                       // no route table
    0x0D                                    // gradients, driving side known, drive on the left
    };

} // namespace

TEST(MapMetaData, StartsEmptyWithoutARouteTable)
    {
    const MapMetaData data;
    EXPECT_EQ(data.routeTableType, 0xFFFF);
    EXPECT_EQ(data.pointFormat, 0);
    EXPECT_TRUE(data.layers.empty());
    EXPECT_FALSE(data.driveOnLeft);
    const Bytes bytes = Written(data);
    // A default object has no route table, written as the varint 0xFF 0xFF 0x03 (127 + 127·128 +
    // 3·16384 = 65535), followed by a zero flags byte.
    const Bytes tail { 0xFF, 0xFF, 0x03, 0x00 };
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), tail);
    }

TEST(MapMetaData, StreamFormFieldByField)
    {
    EXPECT_EQ(Written(Sample()), KSample);

    MemoryInputStream in(KSample.data(), int64_t(KSample.size()));
    const MapMetaData back(in);
    // The reader must consume exactly the bytes written, no more and no fewer.
    EXPECT_EQ(in.Position(), int64_t(KSample.size()));
    // The copy constructor must carry every field, so it is checked with the same expectations as
    // the object read.
    const MapMetaData copy(back);
    for (const MapMetaData* data: { &back, &copy })
        {
        EXPECT_EQ(data->fileVersionMajor, 8);
        EXPECT_EQ(data->fileVersionMinor, 2);
        EXPECT_EQ(data->halvorineVersionMajor, 1);
        EXPECT_EQ(data->halvorineVersionMinor, 300);
        EXPECT_EQ(data->halvorineBuild, 5u);
        EXPECT_EQ(data->dataSetName, "UK");
        EXPECT_EQ(data->copyright, "");
        EXPECT_EQ(data->projectionName, "merc");
        EXPECT_EQ(data->projectionParameters, "");
        EXPECT_EQ(data->layers, (std::vector<std::string> { "road", "" }));
        EXPECT_EQ(data->pointFormat, 8);
        EXPECT_EQ(data->extentInMapCoords, Rect(-1, 0, 100, 64));
        EXPECT_EQ(data->extentInDegrees, RectFP(-1.5, 50, 2, 60));
        EXPECT_EQ(data->routeTableType, KNoRouteTable);
        EXPECT_TRUE(data->routeDataHasGradients);
        EXPECT_FALSE(data->largeFile);
        EXPECT_TRUE(data->drivingSideKnown);
        EXPECT_TRUE(data->driveOnLeft);
        }

    // Each flag has its own bit.
    MapMetaData flags;
    flags.largeFile = true;
    flags.routeTableType = 11;
    const Bytes bytes = Written(flags);
    // With only largeFile set the flags byte is 0x02, and the route-table type 11 comes just
    // before it as the one-byte varint 0x0B.
    EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), (Bytes { 0x0B, 0x02 }));
    }

TEST(MapMetaData, ReaderRefusesWhatItCannotTake)
    {
    // Returns KSample with aRemoved bytes at aAt replaced by aReplacement, so each case alters one
    // field while the offsets of the fields before it stay as in KSample.
    const auto with = [](size_t aAt, std::initializer_list<uint8_t> aReplacement, size_t aRemoved)
        {
        Bytes bytes = KSample;
        bytes.erase(bytes.begin() + long(aAt), bytes.begin() + long(aAt + aRemoved));
        bytes.insert(bytes.begin() + long(aAt), aReplacement);
        return bytes;
        };
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    // Offsets in KSample: 0 is the format version, 6 the build, 17 the layer count, 25 the first
    // extent coordinate, and the last byte holds the flags. 0x80 0x80 0x80 0x80 0x20 is 0x20 << 28
    // = 2^33, past 32 bits. 0xFF 0xFF 0xFF 0xFF 0x0F is 2^32 - 1, which fits but asks for more
    // layers than bytes remain. Cutting at 40 ends inside the second double of the degree extent.
    const Case cases[] =
        {
        { "version 1", with(0, { 0x01 }, 1), KErrorUnknownVersion },
        { "a build beyond 32 bits", with(6, { 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, 1), KErrorCorrupt },
        { "a layer count beyond the data", with(17, { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }, 1), KErrorCorrupt },
        { "an extent coordinate beyond 32 bits", with(25, { 0x80, 0x80, 0x80, 0x80, 0x20 }, 1), KErrorCorrupt },
        { "flags beyond 32 bits", with(KSample.size() - 1, { 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, 1), KErrorCorrupt },
        { "cut short in the extent", Bytes(KSample.begin(), KSample.begin() + 40), KErrorEndOfData },
        { "cut short before the flags", Bytes(KSample.begin(), KSample.end() - 1), KErrorEndOfData },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ReadFailure(c.bytes), c.code) << c.what;

    // Versions keep their low 16 bits, the route-table type too.
    const Bytes wide = with(1, { 0x88, 0x80, 0x04 }, 1);
    MemoryInputStream in(wide.data(), int64_t(wide.size()));
    EXPECT_EQ(MapMetaData(in).fileVersionMajor, 8);
    const Bytes wideTable = with(KSample.size() - 4, { 0x8B, 0x80, 0x04 }, 3);
    MemoryInputStream tableIn(wideTable.data(), int64_t(wideTable.size()));
    EXPECT_EQ(MapMetaData(tableIn).routeTableType, 11);

    // A hostile layer count where the length is unknown: the list grows with the names read.
    const Bytes hostile { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 'a' };
    const size_t largest = LargestAllocationOf([&]
        {
        UnknownLengthStream chunks(hostile);
        EXPECT_EQ(ResultOf([&] { MapMetaData data(chunks); }), KErrorEndOfData);
        });
    // The bound is 1 MiB; a reader that reserved room for the declared 2^32 - 1 layers before
    // reading any name would exceed it.
    EXPECT_LT(largest, size_t(1) << 20);
    }

TEST(DataVersion, TwoVarintsOrderedMajorFirst)
    {
    MemoryOutputStream out;
    // 7 fits in one byte and 300 becomes 0xAC 0x02. The wide form 0x81 0x80 0x04 reads as 65537,
    // whose low 16 bits give major 1.
    DataVersion(7, 300).Write(out);
    EXPECT_EQ(out.Data(), (Bytes { 0x07, 0xAC, 0x02 }));
    const Bytes wide { 0x81, 0x80, 0x04, 0x02 };
    MemoryInputStream in(wide.data(), int64_t(wide.size()));
    EXPECT_EQ(DataVersion(in), DataVersion(1, 2));
    // Ordering compares the major number first, so 7.9 is below 8.0 whatever the minor.
    EXPECT_LT(DataVersion(7, 9), DataVersion(8, 0));
    EXPECT_LT(DataVersion(8, 2), DataVersion(8, 3));
    }
