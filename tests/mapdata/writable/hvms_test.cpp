// The serialised in-memory form: hand-made streams written from the format's field table by a
// small writer of this file (apart from the engine's own), round trips of every object kind, layer
// and attribute, the writer's refusals, and files that stay whole when saving fails.

#include "mapdata/writable/memory_map_database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/map_grid.h"
#include "search/find.h"
#include "support/contours.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/test_files.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;
using Objects = std::vector<std::unique_ptr<MapObject>>;

// Degrees are stored times 2^22.
constexpr double KDegreeUnit = 4194304.0;

/** Builds streams field by field, as the format's table lists them. */
class HvmsBytes
    {
    public:
    // A point in the stored units, each coordinate rounded from degrees by Degrees(); the vertex
    // type is written only when its ring has at least one nonzero type.
    struct Vertex
        {
        int64_t lon;        // degrees × 2^22
        int64_t lat;
        // When every vertex of a ring keeps type zero, Object() leaves out each vertex's type and
        // clears flag 2 for that ring.
        int type = 0;
        };
    // An empty points list writes only its count of zero, with no flags byte; the closed bit is
    // then not written at all.
    struct Ring
        {
        bool closed;
        std::vector<Vertex> points;
        };

    // Appends the bytes unchanged, for the magic and for the malformed streams the Failures test
    // builds.
    HvmsBytes& Raw(std::initializer_list<uint8_t> aBytes)
        {
        data.insert(data.end(), aBytes);
        return *this;
        }
    // Little-endian base-128: seven bits per byte, the high bit set while more follow. For example
    // 300 gives 300 & 0x7F = 0x2C, written as 0xAC, then 300 >> 7 = 2, which is the 0xAC, 2 in the
    // byte-for-byte header test.
    HvmsBytes& Varint(uint64_t aValue)
        {
        for (; aValue >= 0x80; aValue >>= 7)
            data.push_back(uint8_t(aValue & 0x7F) | 0x80);
        data.push_back(uint8_t(aValue));
        return *this;
        }
    // Maps signed to unsigned so that small magnitudes stay short: 0→0, -1→1, 1→2, -2→3. Negating
    // aValue + 1 instead of aValue keeps INT64_MIN from overflowing.
    HvmsBytes& Zigzag(int64_t aValue) { return Varint(aValue < 0 ? uint64_t(-(aValue + 1)) * 2 + 1 : uint64_t(aValue) * 2); }
    // The byte length as a varint, then the raw UTF-8 bytes with no terminator; the NULs inside
    // attribute strings built with the s suffix pass through because std::string holds them.
    HvmsBytes& Text(const std::string& aUtf8)
        {
        Varint(aUtf8.size());
        data.insert(data.end(), aUtf8.begin(), aUtf8.end());
        return *this;
        }
    HvmsBytes& Header(uint64_t aVersion, const std::string& aName, const std::string& aCopyright, const std::vector<std::string>& aLayers,
                      uint64_t aMajor = 3, uint64_t aMinor = 7)
        {
        Raw({ 'H', 'V', 'm', 'S' }).Varint(aVersion).Varint(aMajor).Varint(aMinor).Text(aName).Text(aCopyright).Varint(aLayers.size());
        for (const std::string& layer: aLayers)
            Text(layer);
        return *this;
        }
    /** Contours: point count, flags (1 closed, 2 types), then the first point absolute and the others as differences. */
    HvmsBytes& Object(uint64_t aId, const std::string& aLayer, int aType, uint64_t aFeature, const std::string& aAttributes,
                      const std::vector<Ring>& aRings)
        {
        // Writes the fields in this order: id, layer name, object type, feature word, attributes,
        // contour count. Each contour follows as its point count, its flags, then its points.
        Varint(aId).Text(aLayer).Varint(uint64_t(aType)).Varint(aFeature).Text(aAttributes).Varint(aRings.size());
        for (const Ring& ring: aRings)
            {
            // The count comes first, so an empty ring ends right after it.
            Varint(ring.points.size());
            if (ring.points.empty())
                continue;
            // The types flag is decided over the whole ring before anything of it is written,
            // because it is a single byte that comes ahead of every point.
            bool types = false;
            for (const Vertex& v: ring.points)
                types = types || v.type != 0;
            Varint((ring.closed ? 1 : 0) | (types ? 2 : 0));
            // The differences start from zero, so the first point's difference is its absolute
            // value.
            int64_t x = 0, y = 0;
            for (const Vertex& v: ring.points)
                {
                // A vertex's type comes before its coordinate pair.
                if (types)
                    Varint(uint64_t(v.type));
                // For example, Degrees(0, 0) followed by Degrees(0.5, 0.25) gives a longitude
                // difference of 2097152, which is written as the varint of 4194304.
                Zigzag(v.lon - x).Zigzag(v.lat - y);
                x = v.lon;
                y = v.lat;
                }
            }
        return *this;
        }

    // The stream so far. The Failures test copies it through HvmsBytes(goodHeader) to extend one
    // header in several ways.
    Bytes data;
    };

// Rounds to the nearest stored unit, so 0.5 degrees gives 2097152 and 0 degrees gives exactly 0.
HvmsBytes::Vertex Degrees(double aLon, double aLat, int aType = 0)
    {
    return HvmsBytes::Vertex { std::llround(aLon * KDegreeUnit), std::llround(aLat * KDegreeUnit), aType };
    }

/** Spherical Web Mercator worked out here, apart from the projection code: 32nds of a metre. */
Point Mercator(double aLon, double aLat)
    {
    // The WGS84 equatorial radius in 32nds of a metre.
    const double radius = 6378137.0 * 32;
    const double lat = aLat * std::numbers::pi / 180;
    // x = R·λ and y = R·ln tan(π/4 + φ/2), each rounded and then narrowed to 32 bits. At 180
    // degrees x is about 6.4e8, within int32.
    return Point(int32_t(std::lround(radius * aLon * std::numbers::pi / 180)),
                 int32_t(std::lround(radius * std::log(std::tan(std::numbers::pi / 4 + lat / 2)))));
    }

::testing::AssertionResult Near(const OutlinePoint& aPoint, const Point& aWant, int aTolerance = 1)
    {
    // Widens to int64 before subtracting, so that the difference of two far-apart 32-bit
    // coordinates cannot overflow. The default tolerance of one map unit absorbs rounding.
    if (std::abs(int64_t(aPoint.x) - aWant.x) <= aTolerance && std::abs(int64_t(aPoint.y) - aWant.y) <= aTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << aPoint.x << ", " << aPoint.y << ") is not (" << aWant.x << ", " << aWant.y << ")";
    }

// Sets the base class's protected members directly. The default map uses Web Mercator, while the
// explicit constructor takes any projection, including nullptr for the no-projection cases.
class TestMap: public CMemoryMapDataBase
    {
    public:
    TestMap() { m_projection = WebMercator(); }
    explicit TestMap(std::shared_ptr<HalvorineCore::Projection> aProjection) { m_projection = std::move(aProjection); }

    void SetNames(const char* aName, const char* aCopyright, HalvorineCore::DataVersion aVersion)
        {
        m_dataSetName = String(aName);
        m_copyright = String(aCopyright);
        m_dataVersion = aVersion;
        }
    // Returns the aId argument itself. With the default of zero, that return value says nothing of
    // the id the inserted object ends up with.
    uint64_t Add(const char* aLayer, MapObjectType aType, const Outline& aPath, const std::string& aAttributes = "",
                 uint32_t aFeature = 0x800, uint64_t aId = 0)
        {
        InsertMapObject(aType, String(aLayer), aPath, String(aAttributes), FeatureInfo::FromWord(aFeature), aId, false);
        return aId;
        }
    // Collects each object the search hands over, then sorts by id so that two maps can be
    // compared pairwise by index.
    Objects All()
        {
        Objects objects;
        Find(ClipRegion(Rect()), [&objects](std::unique_ptr<MapObject> aObject)
            {
            objects.push_back(std::move(aObject));
            return true;
            }, nullptr);
        std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a->Id() < b->Id(); });
        return objects;
        }
    std::vector<std::string> LayerNames()
        {
        std::vector<std::string> names;
        for (unsigned i = 0; i < Layers(); i++)
            names.push_back(Layer(i)->CreateUtf8String());
        return names;
        }
    // Serialises this map into memory through the engine's writer, honouring the layer and clip
    // choices in aParam.
    Bytes Written(const FindParam& aParam = FindParam())
        {
        MemoryOutputStream out;
        WriteHvms(out, aParam);
        return out.Data();
        }
    // Reads from a stream that knows its length, in contrast to the UnknownLengthStream reads in
    // the tests.
    void ReadBytes(const Bytes& aBytes)
        {
        MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
        Read(in, FileType::KHvmsFile);
        }
    };

// One contour holding the given points, closed or open.
Outline PathOf(std::initializer_list<OutlinePoint> aPoints, bool aClosed = false)
    {
    Outline path;
    path.AppendContour() = MakeContour(aPoints, aClosed);
    return path;
    }

/**
Everything the form carries; the points within the rounding of 2^-22 degree and of a map unit,
compared in degrees (near the poles a map unit of Web Mercator is much less than 2^-22 degree).
*/
void ExpectSame(const MapObject& aRead, const MapObject& aWritten)
    {
    // Two stored units expressed in degrees, about 4.8e-7.
    const double tolerance = 2.0 / KDegreeUnit;
    SCOPED_TRACE(aWritten.Id());
    EXPECT_EQ(aRead.Id(), aWritten.Id());
    EXPECT_EQ(*aRead.LayerName(), *aWritten.LayerName());
    EXPECT_EQ(aRead.Type(), aWritten.Type());
    EXPECT_EQ(aRead.FeatureInfo(), aWritten.FeatureInfo());
    EXPECT_EQ(aRead.StringAttributes(), aWritten.StringAttributes());
    // Asserts the counts before indexing, so a mismatch stops the check instead of reading past
    // the shorter object.
    ASSERT_EQ(aRead.Contours(), aWritten.Contours());
    for (unsigned c = 0; c < aRead.Contours(); c++)
        {
        const ContourView read = aRead.ContourByIndex(c);
        const ContourView written = aWritten.ContourByIndex(c);
        EXPECT_EQ(read.Closed(), written.Closed());
        ASSERT_EQ(read.Points(), written.Points());
        for (unsigned i = 0; i < read.Points(); i++)
            {
            const OutlinePoint r = read.Point(i);
            const OutlinePoint w = written.Point(i);
            // Compares points after each object's own inverse projection, so maps in different
            // projections can still be compared in degrees.
            const Point2<double> a = aRead.Projection()->Inverse(Point2<double>(r.x, r.y));
            const Point2<double> b = aWritten.Projection()->Inverse(Point2<double>(w.x, w.y));
            EXPECT_NEAR(a.x, b.x, tolerance) << c << "/" << i;
            EXPECT_NEAR(a.y, b.y, tolerance) << c << "/" << i;
            EXPECT_EQ(read.Point(i).type, written.Point(i).type);
            }
        }
    }

/** A database whose every search hands out a line and then an array object, which the form cannot hold. */
class ArrayDataBase: public TestDataBase
    {
    public:
    // The first call to Next gives a line and the second an array object. From the third call on
    // it gives nullptr, because m_given then exceeds 2.
    class ArrayContext: public CMapDataContext
        {
        public:
        // Reports true only until the first call to Next.
        bool OnSearch() override { return m_given == 0; }
        std::unique_ptr<MapObject> Next() override
            {
            if (m_given++ == 0)
                return NewObject(MapObjectType::KLine, "heights", 8, { Point(0, 0), Point(100, 100) }, "Contour");
            if (m_given > 2)
                return nullptr;
            // A closed triangle held as an array object, which is the kind the writer refuses.
            auto array = NewArrayMapObject(RefCountedString("heights"), WebMercator(), 9, UserData());
            Contour& contour = array->AppendContour();
            contour.SetClosed(true);
            for (const Point& p: { Point(0, 0), Point(100, 0), Point(100, 100) })
                contour.AppendPoint(OutlinePoint(p));
            return array;
            }

        private:
        int m_given = 0;
        };

    ArrayDataBase(): TestDataBase({ "heights" })
        {
        SetExtent(Rect(0, 0, 100, 100));
        }
    std::unique_ptr<CMapDataContext> NewContext() override { return std::make_unique<ArrayContext>(); }
    };

// Counts the entries in a directory. The saving test uses it to show that nothing but the target
// is left behind.
size_t Entries(const std::string& aDirectory)
    {
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry: std::filesystem::directory_iterator(aDirectory))
        entries++;
    return entries;
    }

/** A map holding every kind of object the form carries, on layers with and without objects. */
std::unique_ptr<TestMap> EveryKind()
    {
    auto map = std::make_unique<TestMap>();
    map->SetNames("Pins and paths", "© 2024 Ünïcode", HalvorineCore::DataVersion(3, 65535));
    // A layer stays listed when its last object goes.
    const uint64_t gone = map->Add("empty layer", MapObjectType::KPoint, PathOf({ OutlinePoint(0, 0) }));
    // The object is added and then deleted by the range gone..gone, and the count receives how
    // many were removed. Only its layer is left.
    uint64_t count = 0;
    map->DeleteMapObjectRange(gone, gone, count, String());
    const Point home = Mercator(10.75, 59.91);
    map->Add("pins", MapObjectType::KPoint, PathOf({ OutlinePoint(home) }), "Home\0amenity=cafe\0name:de=Zuhause"s, 0x800);
    // A point near the corner of the map, -179.9 degrees and -84 degrees, with feature word 0.
    map->Add("pins", MapObjectType::KPoint, PathOf({ OutlinePoint(Mercator(-179.9, -84)) }), "", 0);
    // The third point lies far from the second, so its differences need long varints.
    map->Add("roads/major", MapObjectType::KLine,
             PathOf({ OutlinePoint(Mercator(0, 0)), OutlinePoint(Mercator(0.001, 0.002)), OutlinePoint(Mercator(-179.99, -84.9)) }),
             "Ringvägen\0ref=E6\0maxspeed=80"s, 0x12345);
    // Curves of both kinds, and a second closed contour (a hole).
    Outline lake = PathOf({ OutlinePoint(Mercator(5, 45)), OutlinePoint(Mercator(5.5, 45.5), PointType::KQuadraticControl),
                            OutlinePoint(Mercator(6, 45)), OutlinePoint(Mercator(6, 44.6), PointType::KCubicControl),
                            OutlinePoint(Mercator(5.5, 44.5), PointType::KCubicControl), OutlinePoint(Mercator(5, 44.7)) }, true);
    Contour& hole = lake.AppendContour();
    hole.SetClosed(true);
    for (const Point& p: { Mercator(5.4, 44.9), Mercator(5.6, 44.9), Mercator(5.5, 45.1) })
        hole.AppendPoint(OutlinePoint(p));
    map->Add("水/湖", MapObjectType::KPolygon, lake, "Lac Léman 🦆"s, 0xFFFFFFFF);
    // The only object given an explicit id. The reading-twice test expects it to have the smallest
    // id in the map.
    map->Add("roads/major", MapObjectType::KLine, PathOf({ OutlinePoint(Mercator(1, 1)), OutlinePoint(Mercator(1, 1.5)) }), "", 0x7, 77);
    return map;
    }

} // namespace

// Hand-made streams.

TEST(HvmsReading, AVersion4StreamAsTheTableDescribesIt)
    {
    // Built from the field table rather than by WriteHvms, so the reader is tested apart from the
    // writer.
    HvmsBytes bytes;
    bytes.Header(4, "Pins", "(c) Test", { "pins", "roads" })
         .Object(10, "pins", 0, 0x800, "Home\0amenity=cafe"s, { { false, { Degrees(10, 50) } } })
         .Object(11, "roads", 1, 0x12345, "Main St", { { false, { Degrees(0, 0), Degrees(0.5, 0.25), Degrees(-1, -2) } } })
         // A layer the header does not list joins the list; a curve keeps its control point.
         .Object(12, "water", 2, 0, "", { { true, { Degrees(1, 1), Degrees(2, 2, 1), Degrees(3, 1) } } });
    // Chunk 0 reads from a stream of known length. Chunks 1 and 5 read through
    // UnknownLengthStream, so the reader cannot rely on a known total.
    for (unsigned chunk: { 0u, 1u, 5u })
        {
        SCOPED_TRACE(chunk);
        TestMap map;
        if (chunk == 0)
            map.ReadBytes(bytes.data);
        else
            {
            UnknownLengthStream in(bytes.data, chunk);
            map.Read(in, FileType::KHvmsFile);
            }
        EXPECT_EQ(map.DataSetName(), "Pins");
        EXPECT_EQ(map.Copyright(), "(c) Test");
        // The data version comes from the header's major and minor, left at their defaults, not
        // from the format version 4.
        EXPECT_EQ(map.DataVersion(), HalvorineCore::DataVersion(3, 7));
        // The header's two layers come first, then "water", which object 12 brings in.
        EXPECT_EQ(map.LayerNames(), (std::vector<std::string> { "pins", "roads", "water" }));

        const Objects objects = map.All();
        ASSERT_EQ(objects.size(), 3u);
        const MapObject& home = *objects[0];
        EXPECT_EQ(home.Id(), 10u);
        EXPECT_EQ(home.Type(), MapObjectType::KPoint);
        EXPECT_EQ(home.FeatureInfo().Word(), 0x800u);
        EXPECT_EQ(home.StringAttributes(), String("Home\0amenity=cafe"s));
        EXPECT_TRUE(Near(home.ContourByIndex(0).Point(0), Mercator(10, 50)));

        const MapObject& road = *objects[1];
        EXPECT_EQ(road.Type(), MapObjectType::KLine);
        EXPECT_EQ(road.FeatureInfo().Word(), 0x12345u);
        ASSERT_EQ(road.ContourByIndex(0).Points(), 3u);
        EXPECT_FALSE(road.ContourByIndex(0).Closed());
        // A tolerance of zero, because Degrees(0, 0) is exactly zero in both forms.
        EXPECT_TRUE(Near(road.ContourByIndex(0).Point(0), Point(0, 0), 0));
        EXPECT_TRUE(Near(road.ContourByIndex(0).Point(1), Mercator(0.5, 0.25)));
        EXPECT_TRUE(Near(road.ContourByIndex(0).Point(2), Mercator(-1, -2)));

        const MapObject& water = *objects[2];
        EXPECT_EQ(*water.LayerName(), "water");
        EXPECT_TRUE(water.ContourByIndex(0).Closed());
        EXPECT_EQ(water.ContourByIndex(0).Point(1).type, PointType::KQuadraticControl);
        // The lower corner is the smallest point, Mercator(-1, -2). The upper corner is one unit
        // past the largest, Mercator(10, 50).
        EXPECT_EQ(map.Extent(), Rect(Mercator(-1, -2), Point(Mercator(10, 50).x + 1, Mercator(10, 50).y + 1)));
        }
    }

TEST(HvmsReading, OlderVersionsConvertTheirFeatureCodesAndVersion2HasOneMoreVarint)
    {
    const std::string attributes = "Elm Road\0highway=residential"s;
    const uint64_t oldCode = 3;
    // The same object written under format versions 3 and 2. Version 2 has an extra varint,
    // 123456, between the header and the objects.
    HvmsBytes v3;
    v3.Header(3, "Old", "", { "road/minor" }).Object(5, "road/minor", 1, oldCode, attributes, { { false, { Degrees(0, 0), Degrees(1, 0) } } });
    HvmsBytes v2;
    v2.Header(2, "Old", "", { "road/minor" }).Varint(123456)
      .Object(5, "road/minor", 1, oldCode, attributes, { { false, { Degrees(0, 0), Degrees(1, 0) } } });
    // The expected conversion is built from the layer, the attributes and the old code together.
    const FeatureInfo converted(String("road/minor"), String(attributes), unsigned(oldCode));
    for (const Bytes* bytes: { &v3.data, &v2.data })
        {
        TestMap map;
        map.ReadBytes(*bytes);
        const Objects objects = map.All();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->FeatureInfo(), converted);
        EXPECT_EQ(objects[0]->Id(), 5u);
        }
    // Version 4 keeps the word as it stands.
    HvmsBytes v4;
    // Version 4 with no layers in the header; the object's layer is still added as it is read.
    v4.Header(4, "", "", { }).Object(5, "road/minor", 1, oldCode, attributes, { { false, { Degrees(0, 0), Degrees(1, 0) } } });
    TestMap map;
    map.ReadBytes(v4.data);
    EXPECT_EQ(map.LoadObjectById(5)->FeatureInfo().Word(), oldCode);
    }

TEST(HvmsReading, AHeaderAloneAddsItsLayersAndNoObject)
    {
    // For each version, a layer appended before reading and the second "a" are both missing from
    // the expected list. Version 2 needs its extra varint even when there are no objects.
    for (uint64_t version: { 2, 3, 4 })
        {
        HvmsBytes bytes;
        bytes.Header(version, "Name", "Copyright", { "a", "b", "a" });
        if (version == 2)
            bytes.Varint(0);
        TestMap map;
        map.AppendLayer(String("never shared"));
        map.ReadBytes(bytes.data);
        EXPECT_TRUE(map.IsEmpty());
        EXPECT_EQ(map.LayerNames(), (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(map.DataSetName(), "Name");
        }
    }

TEST(HvmsReading, Failures)
    {
    HvmsBytes goodHeader;
    goodHeader.Header(4, "Name", "Copyright", { "pins" });
    const Bytes hugeLayerCount = HvmsBytes().Raw({ 'H', 'V', 'm', 'S', 4, 0, 0, 0, 0 }).Varint(0xFFFFFFFF).Raw({ 1, 'a', 1, 'b' }).data;
    struct Case
        {
        const char* name;
        Bytes bytes;
        uint32_t memory;        // on a stream of known length that fails at its end
        uint32_t chunked;       // on one of unknown length that hands out an empty chunk
        };
    // The expected codes are compared as they stand. In "name cut short" the length says 9 but a
    // single byte follows, and in "object cut short" the stream ends after the feature word. Only
    // the cuts of the name and the layer count give the two streams different codes.
    const Case cases[] =
        {
        { "empty", { }, 10, 10 },
        { "short magic", { 'H', 'V', 'm' }, 10, 10 },
        { "wrong magic", { 'H', 'V', 'm', '1', 4 }, 10, 10 },
        { "version 1", HvmsBytes().Raw({ 'H', 'V', 'm', 'S' }).Varint(1).data, 7, 7 },
        { "version 5", HvmsBytes().Raw({ 'H', 'V', 'm', 'S' }).Varint(5).data, 7, 7 },
        { "version of six bytes", HvmsBytes().Raw({ 'H', 'V', 'm', 'S', 0x84, 0x80, 0x80, 0x80, 0x80, 0 }).data, 10, 10 },
        { "no version", HvmsBytes().Raw({ 'H', 'V', 'm', 'S' }).data, 3, 3 },
        { "name cut short", HvmsBytes().Raw({ 'H', 'V', 'm', 'S', 4, 0, 0, 9, 'a' }).data, 10, 3 },
        // Four thousand million layer names cannot come from four bytes: nothing is made for them.
        { "layer count beyond the data", hugeLayerCount, 10, 3 },
        { "object type 3", HvmsBytes(goodHeader).Varint(1).Text("pins").Varint(3).data, 7, 7 },
        { "object cut short", HvmsBytes(goodHeader).Varint(1).Text("pins").Varint(1).Varint(0).data, 3, 3 },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.name);
        TestMap map;
        // Each case is read twice: first from memory, then through an UnknownLengthStream with 2
        // as its size argument.
        EXPECT_EQ(ResultOf([&] { map.ReadBytes(c.bytes); }), c.memory);
        TestMap other;
        UnknownLengthStream in(c.bytes, 2);
        EXPECT_EQ(ResultOf([&] { other.Read(in, FileType::KHvmsFile); }), c.chunked);
        }
    TestMap map;
    Bytes none;
    MemoryInputStream in(none.data(), 0);
    // This database reads only the HVMS type; the GPX and SQLite types give KErrorUnimplemented.
    EXPECT_EQ(ResultOf([&] { map.Read(in, FileType::KGpxFile); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { map.Read(in, FileType::KSqliteFile); }), KErrorUnimplemented);
    }

TEST(HvmsReading, ObjectsBeforeAFailureStayAndTheHeaderStaysWithoutAProjection)
    {
    HvmsBytes bytes;
    bytes.Header(4, "Name", "Copyright", { "pins" })
         .Object(1, "pins", 0, 0, "A", { { false, { Degrees(1, 1) } } })
         .Object(2, "pins", 0, 0, "B", { { false, { Degrees(2, 2) } } });
    // Dropping two bytes cuts object 2 inside its last varint. Its latitude difference is 2^24
    // zigzagged, which takes four bytes, so object 1 stays and object 2 is lost.
    Bytes cut = bytes.data;
    cut.resize(cut.size() - 2);
    TestMap map;
    EXPECT_EQ(ResultOf([&] { map.ReadBytes(cut); }), KErrorEndOfData);
    EXPECT_EQ(map.MapObjectCount(), 1u);
    EXPECT_EQ(map.LoadObjectById(1)->Label(), "A");

    TestMap unprojected(nullptr);
    EXPECT_EQ(ResultOf([&] { unprojected.ReadBytes(bytes.data); }), KErrorNoProjection);
    EXPECT_EQ(unprojected.DataSetName(), "Name");
    EXPECT_EQ(unprojected.Copyright(), "Copyright");
    EXPECT_EQ(unprojected.LayerNames(), (std::vector<std::string> { "pins" }));
    EXPECT_TRUE(unprojected.IsEmpty());
    }

TEST(HvmsReading, IdZeroIsReplacedAndAnObjectWithoutPointsIsIndexedAtTheOrigin)
    {
    HvmsBytes bytes;
    bytes.Header(4, "", "", { })
         .Object(0, "pins", 0, 0, "Zero", { { false, { Degrees(1, 1) } } })
         .Object(7, "pins", 1, 0, "Nothing", { })
         .Object(8, "pins", 1, 0, "Empty contours", { { false, { } }, { true, { } } });
    TestMap map;
    map.ReadBytes(bytes.data);
    // The object with id 0 is expected under 4294967296, which is 2^32.
    EXPECT_EQ(map.LoadObjectById(4294967296u)->Label(), "Zero");
    EXPECT_EQ(map.MapObjectCount(), 3u);
    // The point-less objects 7 and 8 pull the extent's lower corner to the origin.
    EXPECT_EQ(map.Extent(), Rect(0, 0, Mercator(1, 1).x + 1, Mercator(1, 1).y + 1));
    LayerDataParam param;
    param.layer = String("pins");
    param.clip = ClipRegion(Rect(-5, -5, 5, 5));
    // Only objects 7 and 8 lie within ±5 units of the origin. The pin at 1 degree, 1 degree is
    // millions of units away.
    EXPECT_EQ(map.LoadLayerObjects(param).size(), 2u);
    // Every object leaves the index with it.
    uint64_t count = 0;
    map.DeleteMapObjectRange(7, 8, count, String());
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(map.LoadLayerObjects(param).size(), 0u);
    // With 7 and 8 gone, the extent shrinks back to the pin alone.
    EXPECT_EQ(map.Extent(), Rect(Mercator(1, 1), Point(Mercator(1, 1).x + 1, Mercator(1, 1).y + 1)));
    }

// Round trips.

TEST(HvmsRoundTrip, EveryObjectKindLayerAndAttribute)
    {
    const std::unique_ptr<TestMap> written = EveryKind();
    const Bytes bytes = written->Written();
    const Objects before = written->All();
    // Chunk size 7 in addition to 1 splits the multi-byte UTF-8 names and varints at other
    // offsets.
    for (unsigned chunk: { 0u, 1u, 7u })
        {
        SCOPED_TRACE(chunk);
        TestMap read;
        if (chunk == 0)
            read.ReadBytes(bytes);
        else
            {
            UnknownLengthStream in(bytes, chunk);
            read.Read(in, FileType::KHvmsFile);
            }
        EXPECT_EQ(read.DataSetName(), "Pins and paths");
        EXPECT_EQ(read.Copyright(), String("© 2024 Ünïcode"));
        EXPECT_EQ(read.DataVersion(), HalvorineCore::DataVersion(3, 65535));
        // The list includes "empty layer", whose only object was deleted before writing.
        EXPECT_EQ(read.LayerNames(), written->LayerNames());
        const Objects after = read.All();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++)
            ExpectSame(*after[i], *before[i]);
        }
    }

TEST(HvmsRoundTrip, IntoAnotherProjection)
    {
    const std::unique_ptr<TestMap> written = EveryKind();
    const Bytes bytes = written->Written();
    // Plate carrée through a PROJ definition. ExpectSame still matches, because it compares in
    // degrees.
    TestMap read(std::make_shared<HalvorineCore::Projection>(String("+proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs")));
    read.ReadBytes(bytes);
    const Objects before = written->All();
    const Objects after = read.All();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++)
        ExpectSame(*after[i], *before[i]);
    // The pin, in plate carrée: longitude times the length of a degree of the equator.
    const auto home = std::find_if(after.begin(), after.end(), [](const auto& aObject) { return aObject->Label() == "Home"; });
    ASSERT_NE(home, after.end());
    // 10.75 × 6378137 × π / 180 × 32 is about 38,293,905 map units, allowed within 2.
    EXPECT_NEAR((*home)->ContourByIndex(0).Point(0).x, 10.75 * 6378137.0 * std::numbers::pi / 180 * 32, 2);
    }

TEST(HvmsRoundTrip, ReadingTwiceKeepsTheFirstNamesAndReplacesEachDuplicate)
    {
    const std::unique_ptr<TestMap> written = EveryKind();
    const Bytes bytes = written->Written();
    TestMap read;
    // Names set before the first read are replaced by those in the stream.
    read.SetNames("Mine", "Ours", HalvorineCore::DataVersion(1, 1));
    read.ReadBytes(bytes);
    const Objects first = read.All();
    EXPECT_EQ(read.DataSetName(), "Pins and paths");
    read.SetNames("Mine", "Ours", HalvorineCore::DataVersion(1, 1));

    // The second read of the same bytes is expected to leave the names set just before it.
    read.ReadBytes(bytes);
    EXPECT_EQ(read.DataSetName(), "Mine");
    EXPECT_EQ(read.Copyright(), "Ours");
    EXPECT_EQ(read.DataVersion(), HalvorineCore::DataVersion(1, 1));
    // Each object replaced by its duplicate, under an id of its own: 77 was taken over the first
    // time, and is never chosen.
    EXPECT_EQ(first.front()->Id(), 77u);
    EXPECT_EQ(ResultOf([&] { read.LoadObjectById(77); }), KErrorNotFound);
    const Objects second = read.All();
    ASSERT_EQ(second.size(), first.size());
    // Ids differ after the second read, so the objects are matched by their attributes, counted as
    // a multiset.
    std::multiset<std::string> firstAttributes, secondAttributes;
    for (const auto& object: first)
        firstAttributes.insert(object->StringAttributes().CreateUtf8String());
    for (const auto& object: second)
        secondAttributes.insert(object->StringAttributes().CreateUtf8String());
    EXPECT_EQ(secondAttributes, firstAttributes);
    }

TEST(HvmsRoundTrip, FromAnyDatabase)
    {
    // The generic TestDataBase writes through the same WriteHvms, and its ids 41 and 42 survive.
    TestDataBase source({ "road", "water" });
    source.Add(NewObject(MapObjectType::KLine, "road", 41, { Mercator(1, 1), Mercator(1.1, 1.2) }, "High Street"));
    source.Add(NewObject(MapObjectType::KPolygon, "water", 42, { Mercator(2, 2), Mercator(2.1, 2), Mercator(2.1, 2.1) }, "Pond"));
    MemoryOutputStream out;
    source.WriteHvms(out, FindParam());
    TestMap read;
    read.ReadBytes(out.Data());
    const Objects objects = read.All();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Id(), 41u);
    EXPECT_EQ(objects[1]->Label(), "Pond");
    EXPECT_TRUE(Near(objects[1]->ContourByIndex(0).Point(2), Mercator(2.1, 2.1)));
    EXPECT_EQ(read.LayerNames(), (std::vector<std::string> { "road", "water" }));
    }

// Writing.

TEST(HvmsWriting, TheHeaderByteForByte)
    {
    TestMap map;
    map.SetNames("N", "C", HalvorineCore::DataVersion(1, 300));
    map.Add("ab", MapObjectType::KPoint, PathOf({ OutlinePoint(0, 0) }), "", 5, 9);
    // The expected bytes come from the field table, with the data version 1.300 passed as the
    // header's major and minor.
    const Bytes want = HvmsBytes().Header(4, "N", "C", { "ab" }, 1, 300).Object(9, "ab", 0, 5, "", { { false, { Degrees(0, 0) } } }).data;
    // The literal header: magic, 4, major 1, minor 300 as 0xAC 2, "N", "C", one layer, "ab".
    Bytes header = HvmsBytes().Raw({ 'H', 'V', 'm', 'S', 4, 1, 0xAC, 2, 1, 'N', 1, 'C', 1, 2, 'a', 'b' }).data;
    EXPECT_EQ(map.Written(), want);
    // Checks the hand-written header against the start of the expected stream.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), want.begin()));

    TestMap empty;
    // A map with no names, no layers and no objects still writes the header, with data version
    // 0.0.
    EXPECT_EQ(empty.Written(), HvmsBytes().Header(4, "", "", { }, 0, 0).data);
    }

TEST(HvmsWriting, TheParametersChooseLayersAndObjectsApart)
    {
    const std::unique_ptr<TestMap> map = EveryKind();
    FindParam param;
    // The entry "水/" picks out "水/湖". The two pins and the lake make the three objects, and only
    // the chosen layers are listed.
    param.layers = String("pins, 水/");
    TestMap read;
    read.ReadBytes(map->Written(param));
    EXPECT_EQ(read.LayerNames(), (std::vector<std::string> { "pins", "水/湖" }));
    EXPECT_EQ(read.MapObjectCount(), 3u);

    // A clip in map coordinates: only what lies in it, the layer list whole.
    FindParam clipped;
    const Point home = Mercator(10.75, 59.91);
    // A 20-unit square around the pin in map coordinates.
    clipped.clip = Geometry(RectFP(home.x - 10, home.y - 10, home.x + 10, home.y + 10), CoordType::KMap);
    TestMap near;
    near.ReadBytes(map->Written(clipped));
    EXPECT_EQ(near.MapObjectCount(), 1u);
    // Unlike the layers parameter, a clip keeps every layer name.
    EXPECT_EQ(near.LayerNames(), map->LayerNames());
    // The same in degrees.
    FindParam inDegrees;
    // About the same area in degrees, around 10.75 east and 59.91 north.
    inDegrees.clip = Geometry(RectFP(10.7, 59.9, 10.8, 60), CoordType::KDegrees);
    TestMap nearToo;
    nearToo.ReadBytes(map->Written(inDegrees));
    EXPECT_EQ(nearToo.MapObjectCount(), 1u);
    }

TEST(HvmsWriting, WhatTheFormCannotHoldIsRefusedBeforeAByteIsWritten)
    {
    ArrayDataBase arrays;
    MemoryOutputStream out;
    // The line comes first, yet the output stays empty, because the array object is refused before
    // anything is written.
    EXPECT_EQ(ResultOf([&] { arrays.WriteHvms(out, FindParam()); }), KErrorUnimplemented);
    EXPECT_TRUE(out.Data().empty());

    TestDataBase unprojected({ "road" });
    unprojected.SetProjection(nullptr);
    // A line with no projection, so there is no way to express its points in degrees.
    auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, nullptr, 1, 0);
    road->AppendContour().AppendPoint(OutlinePoint(1, 1));
    road->ContourAt(0).AppendPoint(OutlinePoint(2, 2));
    unprojected.Add(std::move(road));
    EXPECT_EQ(ResultOf([&] { unprojected.WriteHvms(out, FindParam()); }), KErrorNoProjection);
    EXPECT_TRUE(out.Data().empty());
    }

TEST(HvmsWriting, SavingFailuresLeaveTheOldFile)
    {
    const std::string directory = TemporaryDirectory("hvms_test");
    const std::string target = directory + "/pins.hvms";
    // The contents that every failed save must leave in place.
    std::ofstream(target, std::ios::binary) << "the old contents";

    ArrayDataBase arrays;
    EXPECT_EQ(ResultOf([&] { arrays.Write(String(target), FileType::KHvmsFile); }), KErrorUnimplemented);
    EXPECT_EQ(FileContents(target), "the old contents");
    // One entry means no temporary file is left beside the target.
    EXPECT_EQ(Entries(directory), 1u);

    // A disk that fills up half-way: the files this process writes may hold 4 KB.
    TestMap map;
    // A thousand named pins, enough to pass the 4096-byte file-size limit set below.
    for (int i = 0; i < 1000; i++)
        map.Add("pins", MapObjectType::KPoint, PathOf({ OutlinePoint(Mercator(i * 0.01, 0)) }), "A pin with a name");
    if (true)
        {
        rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE fails with EFBIG instead of ending the
        // process.
        const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const uint32_t failure = ResultOf([&] { map.Write(String(target), FileType::KHvmsFile); });
        // Restored before any check, so that later tests are not limited.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(failure, 0x40000000u + EFBIG);
        }
    EXPECT_EQ(FileContents(target), "the old contents");
    EXPECT_EQ(Entries(directory), 1u);

    // Saved whole, it replaces the old file and reads back.
    map.Write(String(target), FileType::KHvmsFile);
    EXPECT_EQ(Entries(directory), 1u);
    // Reading back the saved file shows that it replaced the old contents whole.
    SimpleFileInputStream in(target, 65536);
    TestMap read;
    read.Read(in, FileType::KHvmsFile);
    EXPECT_EQ(read.MapObjectCount(), 1000u);
    // Removes the temporary directory and everything in it.
    std::filesystem::remove_all(directory);
    }

// The old map-grid record.

TEST(MapGridRecord, TwoBytesBothWays)
    {
    struct Case
        {
        Bytes bytes;
        uint32_t value;
        bool first;
        bool second;
        };
    // The first byte is the value. In the second byte, bit 0 sets the first flag and bit 1 the
    // second, so 0xFF sets both.
    const Case cases[] = { { { 0, 0 }, 0, false, false }, { { 255, 1 }, 255, true, false }, { { 7, 2 }, 7, false, true },
                           { { 9, 0xFF }, 9, true, true } };
    for (const Case& c: cases)
        {
        OLD::TMapGrid grid;
        MemoryInputStream in(c.bytes.data(), int64_t(c.bytes.size()));
        grid.Read(in);
        EXPECT_EQ(grid.value, c.value);
        EXPECT_EQ(grid.firstFlag, c.first);
        EXPECT_EQ(grid.secondFlag, c.second);
        MemoryOutputStream out;
        grid.Write(out);
        // Writing keeps only the two flag bits of the second byte.
        EXPECT_EQ(out.Data(), (Bytes { c.bytes[0], uint8_t(c.bytes[1] & 3) }));
        }
    OLD::TMapGrid wide;
    // Only the low byte of the value is written: 0x1234 gives 0x34.
    wide.value = 0x1234;
    MemoryOutputStream out;
    wide.Write(out);
    EXPECT_EQ(out.Data(), (Bytes { 0x34, 0 }));

    const Bytes one = { 5 };
    MemoryInputStream shortMemory(one.data(), 1);
    // A single byte is one short, giving KErrorEndOfData from both kinds of stream.
    EXPECT_EQ(ResultOf([&] { OLD::TMapGrid().Read(shortMemory); }), KErrorEndOfData);
    UnknownLengthStream shortChunks(one);
    EXPECT_EQ(ResultOf([&] { OLD::TMapGrid().Read(shortChunks); }), KErrorEndOfData);
    }
