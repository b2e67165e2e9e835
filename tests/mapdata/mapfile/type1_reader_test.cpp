// Object records of map files: hand-made records for the cases the format's description names,
// their failures, old feature codes, conditions, clipping, arenas and loading by id.
#include "mapdata/mapfile/type1_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/object_condition.h"
#include "mapdata/mapfile/type1_map_object.h"
#include "map_file_test_support.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using namespace Fixtures;

/** A record: its size first, then the flags and the rest. */
Bytes Record(uint8_t aFlags, const Bytes& aRest)
    {
    Bytes out;
    PutBigEndian(out, 5 + aRest.size(), 4);
    out.push_back(aFlags);
    return Join(out, aRest);
    }

Bytes Int32s(std::initializer_list<int64_t> aValues)
    {
    Bytes out;
    for (int64_t value: aValues)
        PutBigEndian(out, uint32_t(value), 4);
    return out;
    }

Bytes Deflated(const Bytes& aPlain)
    {
    uLongf size = compressBound(uLong(aPlain.size()));
    Bytes out(size);
    compress(out.data(), &size, aPlain.data(), uLong(aPlain.size()));
    out.resize(size);
    return out;
    }

/** An array record over (0, 0, 200, 100): format, data, B, columns, rows, the palette index for formats 2 and 3. */
Bytes ArrayRecord(uint32_t aFormat, const Bytes& aData, uint32_t aBytesPerValue, int32_t aColumns, int32_t aRows, uint32_t aPalette = 0)
    {
    const bool palette = aFormat == 2 || aFormat == 3;
    Bytes rest = Join(Int32s({ 0, 0, 200, 100, aFormat, int64_t(aData.size() + (palette ? 4 : 0)), aBytesPerValue, aColumns, aRows }),
                      palette ? Int32s({ aPalette }) : Bytes());
    return Record(0x03, Join(rest, aData));
    }

Objects Read(const Bytes& aFile, MapObjectPurpose aPurpose = KDrawingPurpose)
    {
    auto db = OpenMapFile(aFile);
    return Search(*db, LayerQuery("layer", Rect(), 0, aPurpose));
    }

uint32_t ReadFailure(const Bytes& aFile)
    {
    return ResultOf([&] { Read(aFile); });
    }

/** A condition of tests at one level: the first that matches gives its style index. */
std::shared_ptr<MapDataCondition> Condition(const std::vector<std::pair<const char*, int>>& aTests)
    {
    MemoryOutputStream out;
    out.WriteUint(uint64_t(aTests.size()));
    for (const auto& [text, style]: aTests)
        MapObjectTest(String(text), style, 0, LiteralUnitFunction()).Write(out);
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    return std::make_shared<MapDataCondition>(in);
    }

} // namespace

// Reads one point record: a single open contour at (100, 200), feature word 0x800, no attribute
// text and a user data value of 0.
TEST(MapFileRecords, SinglePoint)
    {
    const Objects objects = Read(FileWithRecords({ KSinglePoint }));
    ASSERT_EQ(objects.size(), 1u);
    const MapObject& point = *objects[0];
    EXPECT_EQ(point.Type(), MapObjectType::KPoint);
    ASSERT_EQ(point.Contours(), 1u);
    EXPECT_EQ(FilePointsOf(point, 0), (Points { { 100, 200 } }));
    EXPECT_FALSE(point.ContourByIndex(0).Closed());
    EXPECT_EQ(point.FeatureInfo().Word(), 0x800u);
    EXPECT_EQ(point.StringAttributes().Length(), 0u);
    EXPECT_EQ(point.UserData().Value(), 0);
    // Its box is one unit wide and high: a clip that takes in (100, 200) finds it, one that
    // starts at (101, 201) does not.
    const Bytes file = FileWithRecords({ KSinglePoint });
    auto db = OpenMapFile(file);
    EXPECT_EQ(Search(*db, "layer", Rect(100, 200, 101, 201)).size(), 1u);
    // Each axis is checked on its own: a clip that starts one unit past the point on x, or on y,
    // misses it even though the other axis still covers it.
    EXPECT_EQ(Search(*db, "layer", Rect(101, 0, 200, 300)).size(), 0u);
    EXPECT_EQ(Search(*db, "layer", Rect(0, 201, 200, 300)).size(), 0u);
    }

TEST(MapFileRecords, FlatBoxWidenedOnOneAxis)
    {
    // The box (10, 10, 10, 10) of a line becomes (10, 10, 11, 10): one unit wide, zero high, so
    // only clips that hold y = 10 strictly inside meet it.
    const Bytes file = FileWithRecords({ KFlatLine });
    auto db = OpenMapFile(file);
    // Rect(10, 9, 11, 11) still meets the line: x shares the range 10 to 11, and 9 < 10 < 11 puts
    // y = 10 strictly inside.
    EXPECT_EQ(Search(*db, "layer", Rect(0, 0, 11, 11)).size(), 1u);
    EXPECT_EQ(Search(*db, "layer", Rect(10, 9, 11, 11)).size(), 1u);
    // A clip that starts at x = 11 only touches the widened box at its right edge and finds
    // nothing.
    EXPECT_EQ(Search(*db, "layer", Rect(11, 0, 20, 20)).size(), 0u);
    EXPECT_EQ(Search(*db, "layer", Rect(0, 10, 20, 20)).size(), 0u);
    // A clip that ends at y = 10 has the line on its edge, not inside, so it misses just as the
    // clip that starts at y = 10 does.
    EXPECT_EQ(Search(*db, "layer", Rect(0, 0, 20, 10)).size(), 0u);
    }

// The polygon's points are stored as steps and are rebuilt here into two contours of three and
// four points, both closed.
TEST(MapFileRecords, DeltaCodedPolygonWithTwoContours)
    {
    const Objects objects = Read(FileWithRecords({ KDeltaPolygon }));
    ASSERT_EQ(objects.size(), 1u);
    const MapObject& polygon = *objects[0];
    EXPECT_EQ(polygon.Type(), MapObjectType::KPolygon);
    ASSERT_EQ(polygon.Contours(), 2u);
    EXPECT_EQ(FilePointsOf(polygon, 0), (Points { { 0, 0 }, { 10, 0 }, { 10, 10 } }));
    EXPECT_EQ(FilePointsOf(polygon, 1), (Points { { 20, 20 }, { 30, 20 }, { 30, 30 }, { 20, 30 } }));
    EXPECT_TRUE(polygon.ContourByIndex(0).Closed());
    EXPECT_TRUE(polygon.ContourByIndex(1).Closed());
    }

TEST(MapFileRecords, StringReferences)
    {
    struct Case { const char* name; Bytes text; std::string want; uint32_t failure; };
    // Each case gives the record's text bytes, the attribute string expected after references are
    // resolved, and the failure expected instead when the reference cannot be resolved.
    const Case cases[] =
        {
        { "two references", Hex("41 00 3d 03 01"), std::string("A\0s2\0s0", 7), KErrorNone },
        // The third unit is examined only when it is the last.
        { "one reference after an empty label", Hex("00 3d 01"), std::string("\0s0", 3), KErrorNone },
        { "two references after an empty label", Hex("00 3d 01 02"), std::string("\0=\x01\x02", 4), KErrorNone },
        { "a NUL among them", Hex("41 00 3d 01 00 02"), std::string("A\0=\x01\0\x02", 6), KErrorNone },
        { "no NUL before", Hex("41 3d 01 02"), std::string("A=\x01\x02", 4), KErrorNone },
        { "after items", Hex("41 00 6b 3d 76 00 3d 02"), std::string("A\0k=v\0s1", 8), KErrorNone },
        { "a missing string", Hex("41 00 3d 04"), "", KErrorCorrupt },
        };
    for (const Case& c: cases)
        {
        // The record is a point at (1, 1) with flag 0x10 for text, then a single length byte, so
        // each case's text must stay under 256 bytes.
        Bytes rest = Join(Int32s({ 1, 1 }), Bytes { uint8_t(c.text.size()) });
        // KStrings gives the file a string table, which the references in the text resolve
        // against.
        const Bytes file = FileWithRecords({ Record(0x10, Join(rest, c.text)) }, 8, { KStrings });
        // A failing case stops at the error code and never looks at objects; the others must read
        // exactly one object.
        if (c.failure)
            {
            EXPECT_EQ(ReadFailure(file), c.failure) << c.name;
            continue;
            }
        const Objects objects = Read(file);
        ASSERT_EQ(objects.size(), 1u) << c.name;
        EXPECT_EQ(objects[0]->StringAttributes().CreateUtf8String(), c.want) << c.name;
        }
    // Without a string table the text stays as it is.
    const Objects objects = Read(FileWithRecords({ KReferences }));
    EXPECT_EQ(objects[0]->StringAttributes().CreateUtf8String(), std::string("A\0=\x03\x01", 5));
    EXPECT_EQ(objects[0]->Label().CreateUtf8String(), "A");
    }

TEST(MapFileRecords, PurposeOneKeepsUnderscoreItemsAndSkipsPoints)
    {
    const Bytes file = FileWithRecords({ KSinglePoint, KLabelledLine });
    // With the geometry purpose the single point is dropped, and the line keeps only its
    // underscore item, losing its label and its other items.
    Objects objects = Read(file, KGeometryPurpose);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->StringAttributes().CreateUtf8String(), std::string("\0_ref=7", 7));
    EXPECT_EQ(objects[0]->Label().Length(), 0u);
    // With the drawing purpose both objects come back, and the line keeps its full text, label
    // included.
    objects = Read(file, KDrawingPurpose);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1]->StringAttributes().CreateUtf8String(), std::string("L\0_ref=7\0kind=x", 15));
    EXPECT_EQ(objects[1]->Label().CreateUtf8String(), "L");
    // A condition that reads attributes keeps them all.
    auto db = OpenMapFile(file);
    LayerDataParam query = LayerQuery("layer", Rect(), 0, KGeometryPurpose);
    // The test reads kind, an item the geometry purpose would drop, so the reader keeps the whole
    // text for the object.
    query.condition = Condition({ { "kind = 'x'", 0 } });
    objects = Search(*db, query);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->StringAttributes().CreateUtf8String(), std::string("L\0_ref=7\0kind=x", 15));
    }

TEST(MapFileRecords, PurposeTwoSkipsArraysWithoutText)
    {
    // Two one-byte values fill a 2 by 1 grid, used both by the plain array and by the labelled
    // one.
    const Bytes values = Hex("01 02");
    const Bytes plain = ArrayRecord(0, values, 1, 2, 1);
    // Flags 0x13 add text to the array flags; after the box come the text length and text bytes,
    // then format 0, data size 2, one byte a value, 2 columns and 1 row.
    Bytes labelled = Record(0x13, Join(Join(Int32s({ 0, 0, 200, 100 }), Hex("01 48")), Int32s({ 0, 2, 1, 2, 1 })));
    labelled = Join(labelled, values);
    // Record computed the size before the values were appended, so the size field is rewritten to
    // cover them.
    PutBigEndianAt(labelled, 0, labelled.size(), 4);
    const Bytes file = FileWithRecords({ plain, labelled, KSinglePoint });
    // The label purpose drops the array without text but keeps the labelled array and the point;
    // the drawing purpose keeps all three.
    EXPECT_EQ(Read(file, KLabelPurpose).size(), 2u);
    EXPECT_EQ(Read(file, KDrawingPurpose).size(), 3u);
    }

TEST(MapFileRecords, Arrays)
    {
    // Format 1: the inflated bytes 1, 1, 1, 253 are differences, so the values are 1, 2, 3, 0.
    Objects objects = Read(FileWithRecords({ ArrayRecord(1, Deflated(Hex("01 01 01 fd")), 1, 2, 2) }));
    ASSERT_EQ(objects.size(), 1u);
    // Array records come back as CType1Array, which exposes the decoded values, the bitmap and its
    // transform.
    auto* array = dynamic_cast<CType1Array*>(objects[0].get());
    ASSERT_TRUE(array);
    EXPECT_EQ(Bytes(array->Values(), array->Values() + 4), Hex("01 02 03 00"));
    ASSERT_TRUE(array->Bitmap());
    EXPECT_EQ(array->Bitmap()->Type(), K8BitMonoBitmap);
    EXPECT_EQ(array->Bitmap()->Width(), 2);
    EXPECT_EQ(array->Bitmap()->Height(), 2);
    // One byte a value and two columns give two bytes a row.
    EXPECT_EQ(array->Bitmap()->RowBytes(), 2);
    // The transform maps grid cells onto the box: 200 / 2 columns = 100 across and 100 / 2 rows =
    // 50 down.
    EXPECT_EQ(*array->BitmapTransform(), AffineTransform(100, 0, 0, 50, 0, 0));
    // The array's contour is its box outline, (0, 0) to (200, 100), as a closed ring.
    EXPECT_EQ(FilePointsOf(*array, 0), (Points { { 0, 0 }, { 0, 100 }, { 200, 100 }, { 200, 0 } }));
    EXPECT_TRUE(array->ContourByIndex(0).Closed());

    // Format 3: deflated, not differences, with a palette; two bytes a value.
    objects = Read(FileWithRecords({ ArrayRecord(3, Deflated(Hex("0001 0002 0003")), 2, 3, 1, 0) }, 8, { KPalette }));
    array = dynamic_cast<CType1Array*>(objects.at(0).get());
    EXPECT_EQ(Bytes(array->Values(), array->Values() + 6), Hex("0001 0002 0003"));
    // Two bytes a value make a 16-bit bitmap, where one byte a value made an 8-bit one.
    EXPECT_EQ(array->Bitmap()->Type(), K16BitMonoBitmap);
    ASSERT_TRUE(array->Bitmap()->Palette());
    EXPECT_EQ(array->Bitmap()->Palette()->size(), 2u);

    // Four bytes a value: read, but no bitmap.
    objects = Read(FileWithRecords({ ArrayRecord(0, Hex("01020304 05060708"), 4, 2, 1) }));
    array = dynamic_cast<CType1Array*>(objects.at(0).get());
    EXPECT_FALSE(array->Bitmap());
    EXPECT_FALSE(array->BitmapTransform());
    EXPECT_EQ(array->BytesPerValue(), 4u);
    EXPECT_EQ(Bytes(array->Values(), array->Values() + 8), Hex("01020304 05060708"));
    // Copy reports through its out parameter, so the lambda rethrows the error for ResultOf to
    // see; an array of four bytes a value cannot be copied and reports KErrorUnimplemented.
    EXPECT_EQ(ResultOf([&] { Result error = KErrorNone; array->Copy(error); if (error) throw error; }), KErrorUnimplemented);
    }

TEST(MapFileRecords, ArrayFailures)
    {
    struct Case { const char* name; Bytes record; uint32_t want; };
    // 100 raw bytes match 1 × 10 × 10, so this record is valid; only the truncated file below
    // makes it fail.
    Bytes truncatedRecord = ArrayRecord(0, Bytes(100, 7), 1, 10, 10);
    const Case cases[] =
        {
        { "format 4", ArrayRecord(4, Hex("00"), 1, 1, 1), KErrorUnimplemented },
        { "no palettes", ArrayRecord(2, Hex("00"), 1, 1, 1, 0), KErrorCorrupt },
        { "bytes per value 0", ArrayRecord(0, Bytes(), 0, 1, 1), KErrorCorrupt },
        { "negative columns", ArrayRecord(0, Bytes(), 1, -1, 1), KErrorCorrupt },
        { "negative rows", ArrayRecord(0, Bytes(), 1, 1, -2), KErrorCorrupt },
        { "raw size not B x columns x rows", ArrayRecord(0, Hex("01 02 03"), 1, 2, 2), KErrorCorrupt },
        { "product beyond 64 bits", ArrayRecord(1, Deflated(Hex("00")), 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), KErrorCorrupt },
        { "more than zlib can inflate to", ArrayRecord(1, Deflated(Hex("00")), 1, 100000, 100000), KErrorCorrupt },
        { "broken zlib", ArrayRecord(1, Hex("78 9c 00 01 02 03 04"), 1, 2, 2), KErrorCorrupt },
        { "zlib of another length", ArrayRecord(1, Deflated(Hex("01 02 03")), 1, 2, 2), KErrorCorrupt },
        { "data beyond the record", Join(Record(0x03, Int32s({ 0, 0, 200, 100, 0, 100, 1, 10, 10 })), Bytes(100, 0)), KErrorCorrupt },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ReadFailure(FileWithRecords({ c.record })), c.want) << c.name;
    // Fewer value bytes in the file than the record holds: an i/o error.
    Bytes file = FileWithRecords({ truncatedRecord });
    // Cutting 50 bytes leaves only half the 100 values in the file, so the read hits the end of
    // the file and reports an i/o error, not corruption.
    file.resize(file.size() - 50);
    EXPECT_EQ(ReadFailure(file), KErrorIo);
    // A palette index beyond the palettes.
    EXPECT_EQ(ReadFailure(FileWithRecords({ ArrayRecord(2, Hex("00"), 1, 1, 1, 1) }, 8, { KPalette })), KErrorCorrupt);
    }

TEST(MapFileRecords, RecordFailures)
    {
    struct Case { const char* name; Bytes record; uint32_t want; };
    const Case cases[] =
        {
        { "a point smaller than its box", Hex("0000000c 00 00000064 000000c8"), KErrorCorrupt },
        { "a line smaller than its box", Hex("00000014 01 00000000 00000000 00000001 00000001"), KErrorCorrupt },
        { "points beyond the record", Record(0x01, Join(Int32s({ 0, 0, 5, 5 }), Join(Hex("03"), Int32s({ 0, 0, 5, 5 })))), KErrorCorrupt },
        { "contour ends that go down", Record(0x21, Join(Int32s({ 0, 0, 5, 5 }), Join(Hex("02 02 01"), Int32s({ 0, 0, 5, 5 })))), KErrorCorrupt },
        { "contours beyond the record", Record(0xA1, Join(Int32s({ 0, 0, 5, 5 }), Int32s({ 0x7FFFFFFF, 1 }))), KErrorCorrupt },
        { "a step beyond 32 bits", Record(0x05, Join(Int32s({ 0, 0, 5, 5 }), Join(Hex("02"), Join(Int32s({ 0x7FFFFFF0, 0 }), Hex("7fff 0000"))))), KErrorCorrupt },
        { "a text longer than the record", Record(0x11, Join(Int32s({ 0, 0, 5, 5 }), Hex("ff 00001000 41 42"))), KErrorCorrupt },
        { "a feature word beyond the record", Hex("0000000f 08 00000000 00000000 0000"), KErrorCorrupt },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ReadFailure(FileWithRecords({ c.record, KSinglePoint })), c.want) << c.name;
    }

TEST(MapFileRecords, RecordsLongerThanTheirFieldsAreSkippedToTheirEnd)
    {
    Bytes padded = Join(KFlatLine, Hex("de ad be ef"));
    // The size field is rewritten to include the four padding bytes, so the reader must seek to
    // the record's end rather than stop after the last field it parses.
    PutBigEndianAt(padded, 0, padded.size(), 4);
    const Objects objects = Read(FileWithRecords({ padded, KSinglePoint, padded }));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(FilePointsOf(*objects[1], 0), (Points { { 100, 200 } }));
    // Ids advance by each record's whole size, padding included: the third id is the first plus
    // one padded record plus the point.
    EXPECT_EQ(objects[2]->Id(), objects[0]->Id() + padded.size() + KSinglePoint.size());
    }

TEST(MapFileRecords, CountWidthsAndFeatureWords)
    {
    // Counts of two and four bytes; a feature word.
    const Bytes twoBytes = Record(0x49, Join(Join(Int32s({ 0, 0, 9, 9, 0x1C9 }), Hex("0002")), Int32s({ 0, 0, 9, 9 })));
    // Flags 0xA2 use four-byte counts: one contour ending at index 3, then the three points (0,
    // 0), (9, 0) and (9, 9).
    const Bytes fourBytes = Record(0xA2, Join(Int32s({ 0, 0, 9, 9, 1, 3 }), Int32s({ 0, 0, 9, 0, 9, 9 })));
    const Objects objects = Read(FileWithRecords({ twoBytes, fourBytes }));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->FeatureInfo().Word(), 0x1C9u);
    EXPECT_EQ(FilePointsOf(*objects[0], 0), (Points { { 0, 0 }, { 9, 9 } }));
    ASSERT_EQ(objects[1]->Contours(), 1u);
    EXPECT_EQ(FilePointsOf(*objects[1], 0), (Points { { 0, 0 }, { 9, 0 }, { 9, 9 } }));
    }

TEST(MapFileRecords, WholeMetres)
    {
    // A line stored at (10, 20) comes out at (320, 640); a single point and a point object of
    // several points are scaled too.
    const Bytes line = Record(0x01, Join(Int32s({ 10, 20, 11, 21 }), Join(Hex("02"), Int32s({ 10, 20, 11, 21 }))));
    const Bytes points = Record(0x20, Join(Int32s({ 10, 20, 11, 21 }), Join(Hex("02"), Int32s({ 10, 20, 11, 21 }))));
    const Bytes point = Hex("0000000d 00 0000000a 00000014");
    // Point format 2 stores whole metres, which the reader multiplies by 32: 10 → 320, 20 → 640,
    // 11 → 352, 21 → 672.
    const Bytes file = FileWithRecords({ line, points, point }, 2);
    auto db = OpenMapFile(file);
    const Objects objects = Search(*db, "layer");
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(FilePointsOf(*objects[0], 0), (Points { { 320, 640 }, { 352, 672 } }));
    EXPECT_EQ(FilePointsOf(*objects[1], 0), (Points { { 320, 640 }, { 352, 672 } }));
    EXPECT_EQ(FilePointsOf(*objects[2], 0), (Points { { 320, 640 } }));
    // Boxes are scaled before the clip test.
    EXPECT_EQ(Search(*db, "layer", Rect(352, 672, 400, 700)).size(), 0u);
    EXPECT_EQ(Search(*db, "layer", Rect(351, 671, 400, 700)).size(), 3u);
    }

TEST(MapFileRecords, OldFeatureCodesAreConverted)
    {
    // Before version 8 the feature words of map layers are old codes; route layers are not converted.
    for (uint16_t major: { 7, 8 })
        {
        // The same layer is written under major versions 7 and 8 so the feature words can be
        // compared with and without conversion.
        MapFileDescription map = OneLayerMap({ });
        map.majorVersion = major;
        map.minorVersion = 1;
        map.layers[0].name = "road/major";
        for (uint32_t code: { 0x00000001u, 0x00000023u, 0x10000409u })
            {
            // Three roads share the same attribute text but carry different feature codes.
            MapFileObject& road = map.layers[0].full.objects.emplace_back(MapFileObject::Line({ { 0, 0 }, { 5, 5 } }));
            road.featureInfo = code;
            road.attributes = std::string("Road\0highway=primary", 20);
            }
        MapFileRouteTable& route = map.routeTables.emplace_back(11);
        route.blocks.emplace_back().layer.objects.push_back(MapFileObject::Line({ { 0, 0 }, { 5, 5 } }));
        route.blocks[0].layer.objects[0].featureInfo = 0x23;
        route.blocks[0].profile = StoredRouteProfile("car");
        const MapFile file = WriteMapFile(map);
        auto db = OpenMapFile(file);
        const Objects objects = Search(*db, "road/major");
        ASSERT_EQ(objects.size(), 3u);
        for (size_t i = 0; i < 3; i++)
            {
            const uint32_t code = *map.layers[0].full.objects[i].featureInfo;
            // For version 7 the expected word is what FeatureInfo builds from the layer name's
            // road type mask, the attributes and the old code; version 8 keeps the stored code as
            // it is.
            const uint32_t want = major == 8 ? code : FeatureInfo(RoadTypeMask(String("road/major")), objects[i]->StringAttributes(), code).Word();
            EXPECT_EQ(objects[i]->FeatureInfo().Word(), want) << major << " " << code;
            }
        // The route table's line keeps 0x23 under both versions.
        EXPECT_EQ(Search(*db, "_route").at(0)->FeatureInfo().Word(), 0x23u);
        }
    }

TEST(MapFileRecords, Conditions)
    {
    MapFileDescription map = OneLayerMap({ });
    std::vector<MapFileObject>& objects = map.layers[0].full.objects;
    objects.push_back(MapFileObject::Line({ { 0, 0 }, { 100, 0 } }));
    objects.back().attributes = std::string("A\0kind=x", 8);
    objects.push_back(MapFileObject::Polygon({ { { 0, 0 }, { 320, 0 }, { 320, 320 }, { 0, 320 } } }));
    // A point whose feature word has feature type 9 is the only object the @feature_type test can
    // match.
    objects.push_back(MapFileObject::Point(5, 5));
    objects.back().featureInfo = FeatureInfo(FeatureType(9)).Word();
    // A projection is set so the @area test has one to measure with.
    map.projection = MapFileProjection();
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    struct Case { std::vector<std::pair<const char*, int>> tests; std::vector<std::pair<size_t, uint32_t>> want; };
    const Case cases[] =
        {
        { { { "@type = 2", 4 }, { "@type = 1", 7 } }, { { 0, 7 }, { 1, 4 } } },
        { { { "kind = 'x'", 3 } }, { { 0, 3 } } },
        { { { "@feature_type = 9", 2 } }, { { 2, 2 } } },
        // 10 m by 10 m at the equator: about 100 m².
        { { { "@area > 90", 5 } }, { { 1, 5 } } },
        { { { "@area > 110", 5 } }, { } },
        { { { "0", 1 } }, { } },
        };
    for (const Case& c: cases)
        {
        LayerDataParam query = LayerQuery("layer");
        query.condition = Condition(c.tests);
        const Objects found = Search(*db, query);
        ASSERT_EQ(found.size(), c.want.size()) << c.tests[0].first;
        for (size_t i = 0; i < found.size(); i++)
            {
            // Each found object is matched to its place in the layer through the layout's id.
            EXPECT_EQ(found[i]->Id(), file.layout.Id(MapFileObjectRef::InLayer(0, c.want[i].first))) << c.tests[0].first;
            // The style index the matching test gave comes back in the low part of the user data.
            EXPECT_EQ(found[i]->UserData().Low(), c.want[i].second) << c.tests[0].first;
            }
        }
    }

TEST(MapFileRecords, AreaConditionsSeeWholeMetresAsMapCoordinates)
    {
    // The same 10 m square stored in whole metres: the condition sees it in 32nds, as its box.
    MapFileDescription map = OneLayerMap({ MapFileObject::Polygon({ { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } }) });
    // Point format 2 makes the stored 10 become 320, the same square as in Conditions.
    map.global.pointFormat = 2;
    map.projection = MapFileProjection();
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    // The same thresholds give the same results as in Conditions, so the area is measured on the
    // scaled coordinates.
    for (const auto& [test, found]: { std::pair("@area > 90", 1u), std::pair("@area > 110", 0u) })
        {
        LayerDataParam query = LayerQuery("layer");
        query.condition = Condition({ { test, 0 } });
        EXPECT_EQ(Search(*db, query).size(), found) << test;
        }
    }

TEST(MapFileRecords, ClipOperations)
    {
    // A U-shaped line that leaves the clip and comes back: cut in two pieces, or kept whole.
    const Points u { { 10, 10 }, { 10, 200 }, { 90, 200 }, { 90, 10 } };
    MapFileDescription map = OneLayerMap({ MapFileObject::Line(u), MapFileObject::Point(50, 50) });
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    // Only operation 1 cuts the line where it leaves the clip, giving two contours; 0 and 2 return
    // its points unchanged.
    for (int operation: { 0, 1, 2 })
        {
        LayerDataParam query = LayerQuery("layer", Rect(0, 0, 100, 100));
        query.clipOperation = operation;
        const Objects objects = Search(*db, query);
        // The point at (50, 50) lies inside the clip and is returned under every operation.
        ASSERT_EQ(objects.size(), 2u) << operation;
        EXPECT_EQ(objects[0]->Contours(), operation == 1 ? 2u : 1u) << operation;
        if (operation != 1)
            {
            EXPECT_EQ(FilePointsOf(*objects[0], 0), u) << operation;
            }
        // A cut line keeps the id of its record.
        EXPECT_EQ(objects[0]->Id(), file.layout.Id(MapFileObjectRef::InLayer(0, 0)));
        }
    // With an empty clip the objects are never clipped.
    LayerDataParam query = LayerQuery("layer");
    query.clipOperation = 1;
    EXPECT_EQ(Search(*db, query).at(0)->Contours(), 1u);
    }

TEST(MapFileRecords, ObjectsInAnArena)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 2), MapFileObject::Points({ { 1, 1 }, { 2, 2 } }),
                                           MapFileObject::Line({ { 0, 0 }, { 5, 5 } }),
                                           MapFileObject::Polygon({ { { 0, 0 }, { 5, 0 }, { 5, 5 } }, { { 1, 1 }, { 2, 1 }, { 2, 2 } } }),
                                           MapFileObject::Array({ 0, 0, 10, 10 }, { 0, 1, 1, 1, 0, { 9 }, { } }) });
    map.layers[0].full.objects[2].attributes = std::string(100, 'x');
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    for (bool arena: { false, true })
        {
        // A null allocator makes the reader build objects on the heap; an arena makes it build
        // CType1StackMapObject instances.
        auto allocator = arena ? std::make_shared<MapObjectArena>() : nullptr;
        Objects objects;
        MultiLayerDataParam params { LayerQuery("layer") };
        db->LoadObjects([&](std::unique_ptr<MapObject> aObject) { objects.push_back(std::move(aObject)); return true; }, params, nullptr, allocator);
        ASSERT_EQ(objects.size(), 5u);
        // The arena is used for that one load only; the database keeps no stack allocator
        // afterwards.
        EXPECT_FALSE(db->StackAllocator());
        for (size_t i = 0; i < 4; i++)
            {
            EXPECT_EQ(dynamic_cast<CType1StackMapObject*>(objects[i].get()) != nullptr, arena) << i;
            EXPECT_EQ(dynamic_cast<CType1MapObject*>(objects[i].get()) != nullptr, !arena) << i;
            // Arena objects carry no projection pointer, while heap objects share the database's.
            EXPECT_EQ(objects[i]->Projection(), arena ? nullptr : db->Projection());
            }
        // The array at index 4 is a CType1Array whether or not an arena is given.
        EXPECT_TRUE(dynamic_cast<CType1Array*>(objects[4].get()));
        EXPECT_EQ(FilePointsOf(*objects[0], 0), (Points { { 1, 2 } }));
        EXPECT_EQ(FilePointsOf(*objects[1], 0), (Points { { 1, 1 }, { 2, 2 } }));
        EXPECT_EQ(objects[2]->StringAttributes().CreateUtf8String(), std::string(100, 'x'));
        EXPECT_EQ(FilePointsOf(*objects[3], 1), (Points { { 1, 1 }, { 2, 1 }, { 2, 2 } }));
        // Writable views change the object's own points.
        WritableContourView contour = objects[3]->WritableContour(1);
        // Setting point 0 of contour 1 changes what FilePointsOf reads back from the same object.
        contour.SetPoint(0, OutlinePoint(7, 7));
        EXPECT_EQ(FilePointsOf(*objects[3], 1).front(), (MapFilePoint { 7, 7 }));
        // Heap copies of arena objects may outlive the arena.
        Result error = KErrorNone;
        // The copy is taken before the objects and the arena are released; contour 0 was not
        // touched by the edit to contour 1.
        std::unique_ptr<MapObject> copy = objects[3]->Copy(error);
        objects.clear();
        allocator.reset();
        EXPECT_EQ(FilePointsOf(*copy, 0), (Points { { 0, 0 }, { 5, 0 }, { 5, 5 } }));
        }
    }

TEST(MapFileRecords, LoadObjectById)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 2), MapFileObject::Line({ { 0, 0 }, { 5, 5 } }) });
    // A second layer makes the loop check that each id resolves to the layer its record lies in.
    map.layers.emplace_back("second", std::vector<MapFileObject> { MapFileObject::Point(3, 4) });
    // A box that ends at the smallest x meets no clip: the reader rejects it.
    MapFileObject rejected = MapFileObject::Line({ { 0, 0 }, { 5, 5 } });
    // A maximum x of INT32_MIN lies left of any clip.
    rejected.box = MapFileBox { 0, 0, INT32_MIN, 5 };
    map.layers[1].full.objects.push_back(rejected);
    map.layers[1].full.tree = MapFileNode { { }, { }, false, { 0, 1 } };
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    for (const auto& [layer, index]: { std::pair(0u, 0u), std::pair(0u, 1u), std::pair(1u, 0u) })
        {
        const uint64_t id = file.layout.Id(MapFileObjectRef::InLayer(layer, index));
        const std::unique_ptr<MapObject> object = db->LoadObjectById(id);
        EXPECT_EQ(object->Id(), id);
        // The loaded object names the same layer the database lists at that index.
        EXPECT_EQ(*object->LayerName(), *db->Layer(layer));
        EXPECT_EQ(FilePointsOf(*object, 0), map.layers[layer].full.objects[index].contours[0]);
        }
    // Loading by id leaves the reader closed once it is done.
    EXPECT_FALSE(db->Reader().IsOpen());
    // The rejected line has a layout id, yet loading it gives KErrorNotFound.
    EXPECT_EQ(ResultOf([&] { db->LoadObjectById(file.layout.Id(MapFileObjectRef::InLayer(1, 1))); }), KErrorNotFound);
    // Ids of 0, the table position, the file size and UINT64_MAX name no object, and each gives
    // KErrorNotFound.
    for (uint64_t outside: { uint64_t(0), uint64_t(file.layout.TablePosition(0)), uint64_t(file.bytes.size()), UINT64_MAX })
        EXPECT_EQ(ResultOf([&] { db->LoadObjectById(outside); }), KErrorNotFound) << outside;
    }

TEST(MapFileRecords, HandMadeFiles)
    {
    // Each hand-made file maps to the failure expected on open and, when it opens, the number of
    // objects a read returns.
    const std::map<std::string, std::pair<uint32_t, size_t>> expected
        {
        { "major_version_9", { 16, 0 } }, { "width_byte_6", { 10, 0 } }, { "version_4_1", { 0, 0 } }, { "version_5_0", { 0, 0 } },
        { "version_7_1_flags", { 0, 0 } }, { "single_point", { 0, 1 } }, { "flat_line", { 0, 1 } }, { "delta_polygon", { 0, 1 } },
        { "string_references", { 0, 2 } }, { "arrays", { 0, 2 } }, { "whole_metres", { 0, 2 } },
        };
    const auto files = HandMadeFiles();
    // The map must name every hand-made file, so a file added without an entry fails here.
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes]: files)
        {
        const auto& [failure, objects] = expected.at(name);
        ASSERT_EQ(OpenFailure(bytes), failure) << name;
        if (failure == KErrorNone)
            {
            EXPECT_EQ(Read(bytes).size(), objects) << name;
            }
        }

    // The pairs are copied into a map so files can be looked up by name.
    const std::map<std::string, Bytes> byName(files.begin(), files.end());
    Objects objects = Read(byName.at("arrays"));
    // The first array is differences coded, decoding to 1, 2, 3, 0 as in Arrays.
    const auto& differences = dynamic_cast<const CType1Array&>(*objects.at(0));
    EXPECT_EQ(Bytes(differences.Values(), differences.Values() + 4), Hex("01 02 03 00"));
    EXPECT_TRUE(differences.Bitmap());
    const auto& wide = dynamic_cast<const CType1Array&>(*objects.at(1));
    EXPECT_FALSE(wide.Bitmap());
    EXPECT_EQ(Bytes(wide.Values(), wide.Values() + 8), Hex("01020304 05060708"));
    objects = Read(byName.at("whole_metres"));
    EXPECT_EQ(FilePointsOf(*objects.at(0), 0), (Points { { 320, 640 }, { 352, 672 } }));
    // The point comes out at 32 times (100, 200).
    EXPECT_EQ(FilePointsOf(*objects.at(1), 0), (Points { { 3200, 6400 } }));
    objects = Read(byName.at("string_references"));
    EXPECT_EQ(objects.at(0)->StringAttributes().CreateUtf8String(), std::string("A\0s2\0s0", 7));
    }

TEST(MapFileRecords, CountsBeyondTheFileAllocateNothing)
    {
    // Found by fuzzing: a record that claims 4 GB holds a count of 2^28 points; the file ends
    // long before them, and nothing is allocated for them.
    const Bytes huge = Join(Hex("fffffff0 81 00000000 00000000 00000005 00000005 10000000"), Int32s({ 0, 0, 5, 5 }));
    // An array of 0x4000 × 0x4000 one-byte values claims 0x10000000 data bytes that the file does
    // not hold.
    const Bytes array = Join(Hex("fffffff0 03"), Int32s({ 0, 0, 200, 100, 0, 0x10000000, 1, 0x4000, 0x4000 }));
    for (const auto& [record, want]: { std::pair(huge, 3u), std::pair(array, 9u) })
        {
        const Bytes file = FileWithRecords({ record });
        uint32_t failure = 0;
        // LargestAllocationOf records the biggest single allocation made while the read runs, so a
        // buffer sized from the claimed counts would show up here.
        const size_t largest = LargestAllocationOf([&] { failure = ReadFailure(file); });
        EXPECT_EQ(failure, want);
        // The bound of 100000 bytes is far below the 2^28 the counts claim.
        EXPECT_LT(largest, 100000u);
        }
    }
