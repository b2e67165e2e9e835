/*
 * Tests the binary form of map objects in two channels. The degree form converts coordinates
 * through a projection into units of 2^-22 degree; the map-coordinate form keeps map units and
 * also carries user data and array-object rasters. Helpers write objects to memory streams, read
 * them back through CBasicMapObject's readers against a small test database, and compare ids,
 * layers, attributes, paths and rasters. The tests pin exact byte layouts, round-trip sample
 * objects, check projection and layer lookup rules and error codes for unsupported types and
 * channels. They also require truncated or hostile input to fail with end-of-data or corrupt codes
 * without allocating a megabyte or more.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/feature_info.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/allocation_watch.h"
#include "support/contours.h"
#include "support/projections.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace std::string_view_literals;

namespace {

using Bytes = std::vector<uint8_t>;

/** A database with a projection and a layer list that only UpdateLayers() fills. */
class TestDataBase: public CMapDataBase
    {
    public:
    // Keeps the given layers aside; the base's layer list receives a copy only when UpdateLayers()
    // runs, and the projection is stored in the base's member, so passing nullptr makes a database
    // that cannot read either channel.
    explicit TestDataBase(std::shared_ptr<HalvorineCore::Projection> aProjection, std::vector<RefCountedString> aLayers = { }):
        m_pending(std::move(aLayers))
        {
        m_projection = std::move(aProjection);
        }
    void UpdateLayers() override { m_layers = m_pending; }
    // These tests only read objects, so no data context is provided.
    std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }

    private:
    // Copied, not moved, into m_layers, so repeated UpdateLayers() calls give the same list each
    // time.
    std::vector<RefCountedString> m_pending;
    };

// Write reports failure by return code, which is checked here; the bytes written so far are
// returned either way. A null projection makes Write use the object's own one, as the projection
// test shows.
Bytes InDegrees(const MapObject& aObject, const Projection* aProjection = nullptr)
    {
    MemoryOutputStream out;
    EXPECT_EQ(aObject.Write(out, aProjection), KErrorNone);
    return out.Data();
    }

// Map-coordinate writing returns no code here; failures, if any, would surface as exceptions.
Bytes InMapCoords(const MapObject& aObject)
    {
    MemoryOutputStream out;
    aObject.WriteInMapCoords(out);
    return out.Data();
    }

/** Reads one object that must fill the bytes exactly. */
std::unique_ptr<MapObject> ReadOne(const Bytes& aBytes, CMapDataBase& aDataBase, bool aInDegrees)
    {
    // Reads in the degree channel with New and in the map-coordinate channel with
    // NewObjectInMapCoords.
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    std::unique_ptr<MapObject> object = aInDegrees ? CBasicMapObject::New(in, aDataBase) : CBasicMapObject::NewObjectInMapCoords(in, aDataBase);
    // Ending short of the last byte means the reader skipped part of the form; ending past it
    // cannot happen with a memory stream of this size.
    EXPECT_EQ(in.Position(), int64_t(aBytes.size()));
    return object;
    }

// Calls the shared reader with exactly one of the two channel flags set and returns the code
// ResultOf reports, so the code of a thrown failure can be compared against the expected KError
// values.
uint32_t ReadFailure(const Bytes& aBytes, CMapDataBase& aDataBase, bool aInDegrees)
    {
    return ResultOf([&]
        {
        MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
        CBasicMapObject::NewHelper(in, aDataBase, aInDegrees, !aInDegrees);
        });
    }

// Takes the first part by value so it can be extended in place and returned without touching the
// caller's vector.
Bytes Concat(Bytes a, const Bytes& b)
    {
    a.insert(a.end(), b.begin(), b.end());
    return a;
    }

/** UTF-16 text with its NULs. */
String Units(std::u16string_view aText) { return String(aText.data(), unsigned(aText.size())); }

// Copies the characters without the terminating zero, matching how the form stores text after its
// length.
Bytes Utf8(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// Compares everything the form carries except user data, projection and rasters, which callers
// check separately because the degree form drops user data and only array objects have rasters.
void ExpectSameObject(const MapObject& a, const MapObject& b)
    {
    EXPECT_EQ(a.Id(), b.Id());
    EXPECT_TRUE(*a.LayerName() == *b.LayerName());
    EXPECT_EQ(a.Type(), b.Type());
    EXPECT_EQ(a.FeatureInfo().Word(), b.FeatureInfo().Word());
    EXPECT_TRUE(a.StringAttributes() == b.StringAttributes());
    EXPECT_TRUE(a.Label() == b.Label());
    // Compares the two objects as paths, so contour count, closure, points and point types must
    // all survive the round trip.
    EXPECT_TRUE(static_cast<const MPath&>(a) == static_cast<const MPath&>(b));
    }

std::unique_ptr<CBasicMapObject> NewObject(MapObjectType aType, const char* aLayer = "road", uint64_t aId = 17)
    {
    // The last argument is 0 for every object made here; tests that need user data set it
    // afterwards.
    return std::make_unique<CBasicMapObject>(RefCountedString(aLayer), aType, WebMercator(), aId, 0);
    }

void Append(Contour& aContour, std::initializer_list<OutlinePoint> aPoints)
    {
    // AppendPointEvenIfSame keeps repeated points, so duplicates in the samples reach the writer
    // and the round trip must preserve them.
    for (const OutlinePoint& p: aPoints)
        aContour.AppendPointEvenIfSame(p);
    }

/**
Objects of every kind that the saved-map channel carries, with coordinates within about 100 km of
0° 0°, where a unit of 2^-22 degree is finer than a map unit, so the trip through degrees is exact.
*/
std::vector<std::unique_ptr<CBasicMapObject>> SampleObjects()
    {
    std::vector<std::unique_ptr<CBasicMapObject>> objects;

    // Attributes are a label followed by NUL-separated key=value pairs; this label mixes Latin-1
    // and CJK characters so non-ASCII UTF-16 units must survive both channels.
    auto point = NewObject(MapObjectType::KPoint, "poi/cafe", 1);
    Append(point->AppendContour(), { OutlinePoint(-250000, 125000) });
    point->SetStringAttributes(Units(u"Caf\u00E9 \u4E2D\0cuisine=coffee\0opening_hours=Mo-Fr 08:00-18:00"sv));
    point->SetFeatureInfo(FeatureInfo::FromWord(0x1234500));
    objects.push_back(std::move(point));

    // The largest 64-bit id and the all-ones feature word test the top of each varint range.
    auto line = NewObject(MapObjectType::KLine, "road/major", 0xFFFFFFFFFFFFFFFF);
    // The repeated last point and the contour reaching 3200000 units, about 100 km at 32 map units
    // per metre, test duplicates and the far edge of the exact region.
    Append(line->AppendContour(), { OutlinePoint(0, 0), OutlinePoint(3200, -3200), OutlinePoint(3200, 3200), OutlinePoint(3200, 3200) });
    Append(line->AppendContour(), { OutlinePoint(-3200000, 0), OutlinePoint(3200000, 1) });
    line->SetLabel(String("High Street"));
    line->SetFeatureInfo(FeatureInfo::FromWord(0xFFFFFFFF));
    objects.push_back(std::move(line));

    // An empty layer name and id 0 test the shortest encodings.
    auto polygon = NewObject(MapObjectType::KPolygon, "", 0);
    Contour& outer = polygon->AppendContour();
    outer.SetClosed(true);
    Append(outer, { OutlinePoint(0, 0), OutlinePoint(64000, 0), OutlinePoint(64000, 64000), OutlinePoint(0, 64000) });
    Contour& hole = polygon->AppendContour();
    hole.SetClosed(true);
    Append(hole, { OutlinePoint(1000, 1000), OutlinePoint(1000, 2000), OutlinePoint(2000, 2000) });
    objects.push_back(std::move(polygon));

    // Curves: quadratic runs (two controls in a row imply an on-curve point) and cubic pairs, one
    // closed contour starting on a control point.
    auto curved = NewObject(MapObjectType::KPolygon, "landuse/park", 99);
    Contour& c1 = curved->AppendContour();
    c1.SetClosed(true);
    // This closed contour starts on a quadratic control point, so the reader cannot assume the
    // first point is on the curve.
    Append(c1, { OutlinePoint(500, 500, KQuad), OutlinePoint(9000, 0, KOn), OutlinePoint(9000, 9000, KQuad),
                 OutlinePoint(0, 9000, KQuad), OutlinePoint(0, 4000, KOn) });
    Contour& c2 = curved->AppendContour();
    Append(c2, { OutlinePoint(-9000, -9000), OutlinePoint(-8000, -1000, KCubic), OutlinePoint(-1000, -8000, KCubic),
                 OutlinePoint(-1000, -1000) });
    curved->SetStringAttributes(Units(u"\0leisure=park"sv));
    objects.push_back(std::move(curved));

    // No geometry at all, and a line with an empty contour between two others.
    objects.push_back(NewObject(MapObjectType::KLine, "empty", 5));
    auto gaps = NewObject(MapObjectType::KLine, "road", 6);
    Append(gaps->AppendContour(), { OutlinePoint(1, 1), OutlinePoint(2, 2) });
    // An empty contour between two non-empty ones checks that a zero point count does not merge
    // its neighbours.
    gaps->AppendContour();
    Append(gaps->AppendContour(), { OutlinePoint(-1, -1) });
    objects.push_back(std::move(gaps));
    return objects;
    }

std::unique_ptr<CBasicArrayMapObject> SampleArray()
    {
    // Passes a user data value wider than 32 bits, so both halves of the user data field are
    // exercised.
    auto array = std::make_unique<CBasicArrayMapObject>(RefCountedString("terrain"), WebMercator(), 42, int64_t(0x123456789ABCDEF0));
    // A 3 by 2 bitmap of 16-bit values whose rows are padded to 8 bytes, so the padding bytes are
    // part of what must round trip.
    HalvorineCore::Bitmap heights(K16BitMonoBitmap, 3, 2, 8, nullptr);
    for (int i = 0; i < 16; i++)
        heights.Data()[i] = uint8_t(i * 17);
    array->WritableBitmap() = std::move(heights);
    array->WritableBitmapTransform() = AffineTransform(3200, 0, 0, -3200, -64000, 128000);
    array->SetStringAttributes(String("srtm"));
    return array;
    }

void ExpectSameRaster(const MapObject& a, const MapObject& b)
    {
    // Asserting on both bitmaps first stops the test before either null pointer is dereferenced.
    ASSERT_NE(a.Bitmap(), nullptr);
    ASSERT_NE(b.Bitmap(), nullptr);
    const HalvorineCore::Bitmap& x = *a.Bitmap();
    const HalvorineCore::Bitmap& y = *b.Bitmap();
    EXPECT_EQ(x.Type(), y.Type());
    EXPECT_EQ(x.Width(), y.Width());
    EXPECT_EQ(x.Height(), y.Height());
    EXPECT_EQ(x.RowBytes(), y.RowBytes());
    // Asserting equal byte counts first keeps std::equal from reading past the end of y's data.
    ASSERT_EQ(x.ByteCount(), y.ByteCount());
    // Skipped for empty bitmaps, whose Data() need not point anywhere.
    if (x.ByteCount())
        {
        EXPECT_TRUE(std::equal(x.Data(), x.Data() + x.ByteCount(), y.Data()));
        }
    ASSERT_NE(b.BitmapTransform(), nullptr);
    EXPECT_EQ(*a.BitmapTransform(), *b.BitmapTransform());
    }

} // namespace

// The form itself.

TEST(MapObjectSerialisation, PointAtTheOriginInDegrees)
    {
    CBasicMapObject point(HalvorineCore::Point(0, 0), RefCountedString("a"), WebMercator(), 0, 5);
    const Bytes expected =
        {
        0x05,               // id
        0x01, 'a',          // layer
        0x00,               // type: point
        0x80, 0x10,         // feature info 0x800
        0x00,               // no attributes
        0x01, 0x01, 0x00, 0x00, 0x00    // one contour of one point at (0, 0), open, no types
        };
    // Worked layout: id 5 is one byte, "a" is length 1 plus the character, and feature info 0x800
    // needs two varint bytes, 0x80 then 0x10, since 0x10 shifted left by 7 is 0x800.
    EXPECT_EQ(InDegrees(point), expected);
    }

TEST(MapObjectSerialisation, DegreesAreScaledBy2To22)
    {
    // One degree of longitude on the Web Mercator sphere is 111319.49 m: 3562224 map units,
    // which is 2^22 units of 2^-22 degree again.
    CBasicMapObject point(HalvorineCore::Point(3562224, 0), RefCountedString(""), WebMercator(), 0, 0);
    const Bytes bytes = InDegrees(point);
    // The x value of 2^22 appears as 0x80 0x80 0x80 0x04, which is 4 shifted left by 21, or 2^23:
    // signed values are written doubled, with negatives taking the odd values.
    EXPECT_EQ(bytes, (Bytes { 0x00, 0x00, 0x00, 0x80, 0x10, 0x00, 0x01, 0x01, 0x00, 0x80, 0x80, 0x80, 0x04, 0x00 }));
    TestDataBase db(WebMercator());
    const std::unique_ptr<MapObject> back = ReadOne(bytes, db, true);
    // Reading back through the same projection must give exactly the original map coordinate, with
    // no rounding loss.
    EXPECT_EQ(back->ContourByIndex(0).Point(0), OutlinePoint(3562224, 0));
    }

TEST(MapObjectSerialisation, MapCoordsWithAttributesAndUserData)
    {
    auto line = NewObject(MapObjectType::KLine, "road", 300);
    Append(line->AppendContour(), { OutlinePoint(1, 2), OutlinePoint(3, -4) });
    line->SetStringAttributes(Units(u"Main\0ref=A1"sv));
    line->SetUserData(UserData(-2));
    // Id 300 takes two varint bytes, 0xAC and 0x02, since 0x2C plus 2 times 128 is 300; the
    // attribute text length 0x0B is 11, "Main", the NUL and "ref=A1".
    const Bytes expected = Concat(Concat(Concat(
        Bytes { 0xAC, 0x02, 0x04 }, Utf8("road")),
        Concat(Bytes { 0x01, 0x80, 0x10, 0x0B }, Concat(Utf8("Main"), Concat(Bytes { 0x00 }, Utf8("ref=A1"))))),
        Bytes { 0x01, 0x02, 0x00, 0x02, 0x04, 0x04, 0x0B,   // path: (1, 2), then (+2, -6)
                0x03, 0x01 });                              // user data -2: low half -2, high half -1
    EXPECT_EQ(InMapCoords(*line), expected);

    TestDataBase db(WebMercator());
    const std::unique_ptr<MapObject> back = ReadOne(expected, db, false);
    ExpectSameObject(*line, *back);
    EXPECT_EQ(back->UserData().Value(), -2);
    // The label is the text before the first NUL of the attributes, so it comes back without being
    // written separately.
    EXPECT_TRUE(back->Label() == String("Main"));
    }

// Round trips.

TEST(MapObjectSerialisation, EveryKindRoundTripsInDegreesAndInMapCoords)
    {
    TestDataBase db(WebMercator());
    // Covers zero, both signs, the 64-bit extremes and values on either side of the 32-bit
    // boundary, since user data is split into two halves.
    const int64_t userData[] = { 0, -1, 1, INT64_MIN, INT64_MAX, 0x80000000, -0x80000000LL, 0x123456789 };
    unsigned i = 0;
    for (const auto& object: SampleObjects())
        {
        SCOPED_TRACE(std::string(object->LayerName()->CreateUtf8String()) + " " + std::to_string(object->Id()));
        const std::unique_ptr<MapObject> fromDegrees = ReadOne(InDegrees(*object), db, true);
        ExpectSameObject(*object, *fromDegrees);
        // The degree form carries no user data, so every object read from it has user data -1.
        EXPECT_EQ(fromDegrees->UserData().Value(), -1);
        EXPECT_EQ(fromDegrees->Projection(), WebMercator());

        // Cycles through the values with a modulo, so the list may be shorter or longer than the
        // sample list.
        object->SetUserData(UserData(userData[i++ % std::size(userData)]));
        const std::unique_ptr<MapObject> fromMapCoords = ReadOne(InMapCoords(*object), db, false);
        ExpectSameObject(*object, *fromMapCoords);
        EXPECT_EQ(fromMapCoords->UserData(), object->UserData());
        // Plain objects read from the map-coordinate form must not gain a raster.
        EXPECT_EQ(fromMapCoords->Bitmap(), nullptr);
        }
    }

TEST(MapObjectSerialisation, FarFromTheEquatorDegreesKeepPointsWithinAUnit)
    {
    // At 60° a unit of 2^-22 degree of latitude spans about 1.7 map units.
    TestDataBase db(WebMercator());
    auto line = NewObject(MapObjectType::KLine);
    const Point2<double> start = WebMercator()->Project(Point2<double>(10.5, 60.25));
    Contour& c = line->AppendContour();
    // Fifty points stepping by 7 and 13 units, every third a quadratic control, so rounding errors
    // in both axes and point types are checked at many positions.
    for (int k = 0; k < 50; k++)
        c.AppendPointEvenIfSame(OutlinePoint(int32_t(start.x) + 7 * k, int32_t(start.y) + 13 * k, k % 3 == 1 ? KQuad : KOn));
    const std::unique_ptr<MapObject> back = ReadOne(InDegrees(*line), db, true);
    ASSERT_EQ(back->Contours(), 1u);
    const ContourView v = back->ContourByIndex(0);
    ASSERT_EQ(v.Points(), c.Points());
    for (unsigned k = 0; k < v.Points(); k++)
        {
        // Rounding to a unit of 2^-22 degree can move a point by at most one map unit here, so
        // exact equality is not required.
        EXPECT_LE(std::abs(v.Point(k).x - c.Point(k).x), 1) << k;
        EXPECT_LE(std::abs(v.Point(k).y - c.Point(k).y), 1) << k;
        EXPECT_EQ(v.Point(k).type, c.Point(k).type) << k;
        }
    }

TEST(MapObjectSerialisation, ArrayObjectsRoundTripInMapCoords)
    {
    TestDataBase db(WebMercator());
    auto array = SampleArray();
    Append(array->AppendContour(), { OutlinePoint(-64000, 128000), OutlinePoint(-54400, 121600) });
    const std::unique_ptr<MapObject> back = ReadOne(InMapCoords(*array), db, false);
    ExpectSameObject(*array, *back);
    ExpectSameRaster(*array, *back);
    // Only the map-coordinate channel carries array objects, so this is the only channel tested
    // for them.
    EXPECT_EQ(back->UserData().Value(), 0x123456789ABCDEF0);

    // An array object made empty carries the identity transform and the empty bitmap.
    CBasicArrayMapObject empty(RefCountedString("terrain"), WebMercator(), 1, int64_t(0));
    const std::unique_ptr<MapObject> emptyBack = ReadOne(InMapCoords(empty), db, false);
    ExpectSameObject(empty, *emptyBack);
    ExpectSameRaster(empty, *emptyBack);
    // An empty array object is read back with an 8-bit mono bitmap, whatever bitmap type the
    // writer started from.
    EXPECT_EQ(emptyBack->Bitmap()->Type(), K8BitMonoBitmap);
    EXPECT_EQ(*emptyBack->BitmapTransform(), AffineTransform());
    }

TEST(MapObjectSerialisation, ObjectsFollowOneAnother)
    {
    TestDataBase db(WebMercator());
    const auto objects = SampleObjects();
    MemoryOutputStream out;
    for (const auto& object: objects)
        object->WriteInMapCoords(out);
    SampleArray()->WriteInMapCoords(out);
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    for (const auto& object: objects)
        ExpectSameObject(*object, *CBasicMapObject::NewObjectInMapCoords(in, db));
    ExpectSameRaster(*SampleArray(), *CBasicMapObject::NewObjectInMapCoords(in, db));
    // Reading all objects in order must consume the whole stream and no more.
    EXPECT_EQ(in.Position(), int64_t(out.Data().size()));
    }

// Projections, layers, types.

TEST(MapObjectSerialisation, WritingInDegreesPrefersTheObjectsOwnProjection)
    {
    // Far enough north that the two projections give different latitudes.
    const Projection plateCarree{String(KPlateCarreeProj4Text)};
    CBasicMapObject own(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 7, 0);
    Append(own.AppendContour(), { OutlinePoint(1000, 3200000), OutlinePoint(-3000, 4000) });
    CBasicMapObject bare(RefCountedString("road"), MapObjectType::KLine, nullptr, 7, 0);
    Append(bare.AppendContour(), { OutlinePoint(1000, 3200000), OutlinePoint(-3000, 4000) });

    // The object's own projection wins over the one passed in, so both calls give the same bytes.
    EXPECT_EQ(InDegrees(own, &plateCarree), InDegrees(own));
    // Without an own projection, the argument is used instead.
    EXPECT_EQ(InDegrees(bare, WebMercator().get()), InDegrees(own));
    EXPECT_NE(InDegrees(bare, &plateCarree), InDegrees(own));

    MemoryOutputStream out;
    // Write returns the code, while WriteHelper throws it, which ResultOf turns back into a code.
    EXPECT_EQ(bare.Write(out, nullptr), KErrorNoProjection);
    EXPECT_EQ(ResultOf([&] { bare.WriteHelper(out, nullptr, true, true); }), KErrorNoProjection);
    // Map coordinates need no projection.
    EXPECT_FALSE(InMapCoords(bare).empty());
    }

TEST(MapObjectSerialisation, ChannelAndTypeFailures)
    {
    TestDataBase db(WebMercator());
    auto array = SampleArray();
    MemoryOutputStream out;
    // Array objects cannot be written in degrees, whether through Write or WriteHelper.
    EXPECT_EQ(array->Write(out, nullptr), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { array->WriteHelper(out, WebMercator().get(), true, true); }), KErrorUnimplemented);

    const Bytes arrayBytes = InMapCoords(*array);
    // The degree reader rejects an array object's type rather than reading a raster it cannot
    // handle.
    EXPECT_EQ(ReadFailure(arrayBytes, db, true), KErrorUnimplemented);

    // id 0, layer "", then the type.
    struct Case { Bytes type; uint32_t code; };
    // Type values 4, 255 and 2^35 are well-formed but unknown and give unimplemented; a varint of
    // eleven bytes is longer than any 64-bit value needs and gives corrupt.
    const Case cases[] =
        {
        { { 0x04 }, KErrorUnimplemented },
        { { 0xFF, 0x01 }, KErrorUnimplemented },
        { { 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, KErrorUnimplemented },
        { { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, KErrorCorrupt },
        };
    for (const auto& c: cases)
        {
        // The five zero bytes after the type let a reader that accepted the type continue, so only
        // the type decides the code.
        const Bytes bytes = Concat(Concat(Bytes { 0x00, 0x00 }, c.type), Bytes { 0x00, 0x00, 0x00, 0x00, 0x00 });
        EXPECT_EQ(ReadFailure(bytes, db, false), c.code);
        EXPECT_EQ(ReadFailure(bytes, db, true), c.code);
        }

    // A database without a projection can read neither channel.
    TestDataBase noProjection(nullptr);
    const auto objects = SampleObjects();
    // The missing projection is reported even in the map-coordinate channel, which needs none to
    // write.
    EXPECT_EQ(ReadFailure(InMapCoords(*objects[0]), noProjection, false), KErrorNoProjection);
    EXPECT_EQ(ReadFailure(InDegrees(*objects[0]), noProjection, true), KErrorNoProjection);
    }

TEST(MapObjectSerialisation, KnownLayersAreSharedUnknownOnesAreNotAdded)
    {
    TestDataBase db(WebMercator(), { RefCountedString("road"), RefCountedString("water") });
    auto water = NewObject(MapObjectType::KPolygon, "water");
    auto upper = NewObject(MapObjectType::KPolygon, "Water");
    // Both channels run against the same database, so the layer count check also shows the first
    // pass added nothing.
    for (bool inDegrees: { true, false })
        {
        const std::unique_ptr<MapObject> shared = ReadOne(inDegrees ? InDegrees(*water) : InMapCoords(*water), db, inDegrees);
        ASSERT_EQ(db.Layers(), 2u);
        // A known layer name is matched to the database's own string object, so the pointers are
        // equal.
        EXPECT_EQ(&*shared->LayerName(), &*db.Layer(1));

        const std::unique_ptr<MapObject> own = ReadOne(inDegrees ? InDegrees(*upper) : InMapCoords(*upper), db, inDegrees);
        EXPECT_TRUE(*own->LayerName() == String("Water"));
        // Matching is case-sensitive: "Water" gets its own string and is never added to the
        // database.
        EXPECT_NE(&*own->LayerName(), &*db.Layer(1));
        EXPECT_EQ(db.Layers(), 2u);
        EXPECT_EQ(db.LayerIndex(String("Water")), -1);
        }
    }

TEST(MapObjectSerialisation, EmptyAttributeTextIsOneZeroByte)
    {
    TestDataBase db(WebMercator());
    auto object = NewObject(MapObjectType::KPoint, "p", 2);
    Append(object->AppendContour(), { OutlinePoint(0, 0) });
    const Bytes bytes = InMapCoords(*object);
    // id, layer, type, feature info, then the attributes.
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[7], 0x01);      // the path's contour count follows at once
    const std::unique_ptr<MapObject> back = ReadOne(bytes, db, false);
    EXPECT_EQ(back->StringAttributes().Length(), 0u);
    EXPECT_EQ(back->Label().Length(), 0u);
    Text key;
    Text value;
    unsigned position = 0;
    // Empty attributes yield neither a label nor any key and value pair.
    EXPECT_FALSE(back->NextStringAttribute(position, key, value));
    }

// Damaged and hostile data.

TEST(MapObjectSerialisation, EveryTruncationFails)
    {
    TestDataBase db(WebMercator());
    const auto objects = SampleObjects();
    // One array object, the curved polygon and the point in degrees cover raster, curve and
    // degree-form truncations.
    const Bytes forms[] = { InMapCoords(*SampleArray()), InMapCoords(*objects[3]), InDegrees(*objects[0]) };
    const bool inDegrees[] = { false, false, true };
    for (size_t f = 0; f < std::size(forms); f++)
        for (size_t n = 0; n < forms[f].size(); n++)
            {
            const Bytes prefix(forms[f].begin(), forms[f].begin() + ptrdiff_t(n));
            const uint32_t code = ReadFailure(prefix, db, inDegrees[f]);
            // 10 inside the raster, whose reader calls short data corrupt, or for a count beyond the data.
            EXPECT_TRUE(code == KErrorEndOfData || code == KErrorCorrupt) << f << " " << n << " " << code;
            }
    }

TEST(MapObjectSerialisation, HostileCountsFailWithoutHugeAllocations)
    {
    TestDataBase db(WebMercator());
    // A count of almost 2^32, which must be rejected before anything of that size is allocated.
    const Bytes huge = { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F };    // 0xFFFFFFFE
    const Bytes header = { 0x01, 0x01, 'x', 0x01, 0x80, 0x10 };   // id 1, layer "x", a line, feature info 0x800
    // Followed by the transform as AffineTransform writes it, so the raster fields come next.
    const Bytes arrayHeader = { 0x01, 0x01, 'x', 0x03, 0x80, 0x10, 0x00, 0x00 };   // an array object, no attributes, no contours
    Bytes transform;
        {
        MemoryOutputStream out;
        AffineTransform().Write(out);
        transform = out.Data();
        }
    // Zero padding lets a reader that trusts the count run a while before the data ends, so only a
    // check of the count against the data can fail early.
    const Bytes tail(64, 0x00);
    struct Case { const char* what; Bytes bytes; };
    const Case cases[] =
        {
        { "layer name length", Concat(Concat(Bytes { 0x01 }, huge), tail) },
        { "attribute text length", Concat(Concat(header, huge), tail) },
        { "contour count", Concat(Concat(Concat(header, Bytes { 0x00 }), huge), tail) },
        { "point count", Concat(Concat(Concat(header, Bytes { 0x00, 0x01 }), huge), tail) },
        { "point count with types", Concat(Concat(Concat(header, Bytes { 0x00, 0x01 }), huge), Concat(Bytes { 0x02 }, tail)) },
        { "raster bytes", Concat(Concat(arrayHeader, transform),
                                 Concat(Bytes { 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x07 }, tail)) },
        { "raster height", Concat(Concat(arrayHeader, transform),
                                  Concat(Bytes { 0x08, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01 }, tail)) },
        { "palette entries", Concat(Concat(arrayHeader, transform), Concat(Concat(Bytes { 0x00, 0x00, 0x00, 0x00 }, huge), tail)) },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.what);
            {
            AllocationWatch watch;
            EXPECT_EQ(ReadFailure(c.bytes, db, false), KErrorCorrupt);
            // The largest single allocation must stay under 1 MiB, so the counts cannot be used to
            // reserve memory up front.
            EXPECT_LT(AllocationWatch::Largest(), size_t(1) << 20);
            }
        // A stream that cannot tell its length delivers the few bytes it has and then ends.
        for (unsigned chunk: { 1u, 7u, 4096u })
            {
            AllocationWatch watch;
            // Without a known length, the reader cannot compare a count with the remaining bytes,
            // so either code is accepted as long as the allocations stay small.
            UnknownLengthStream in(c.bytes, chunk);
            const uint32_t code = ResultOf([&] { CBasicMapObject::NewObjectInMapCoords(in, db); });
            EXPECT_TRUE(code == KErrorEndOfData || code == KErrorCorrupt) << chunk << " " << code;
            EXPECT_LT(AllocationWatch::Largest(), size_t(1) << 20) << chunk;
            }
        }
    }

TEST(MapObjectSerialisation, UnknownLengthStreamsReadWhatMemoryStreamsRead)
    {
    TestDataBase db(WebMercator());
    const auto objects = SampleObjects();
    const Bytes bytes = InMapCoords(*SampleArray());
    // Chunks of 1 and 3 bytes split every varint and raster row across reads; 64 bytes deliver
    // larger runs.
    for (unsigned chunk: { 1u, 3u, 64u })
        {
        UnknownLengthStream in(bytes, chunk);
        const std::unique_ptr<MapObject> back = CBasicMapObject::NewObjectInMapCoords(in, db);
        ExpectSameRaster(*SampleArray(), *back);
        // The reader must consume exactly the object's bytes, even when the stream cannot report
        // its length.
        EXPECT_EQ(in.Position(), int64_t(bytes.size()));

        const Bytes degrees = InDegrees(*objects[3]);
        UnknownLengthStream din(degrees, chunk);
        // The degree reader is checked on the curved polygon through the same stream kind.
        ExpectSameObject(*objects[3], *CBasicMapObject::New(din, db));
        }
    }
