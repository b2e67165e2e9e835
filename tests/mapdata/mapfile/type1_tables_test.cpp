// The tables a map file's database reads when it opens: global information, projection, layers
// with their levels of detail, strings and palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geometry/projection.h"
#include "map_file_test_support.h"
#include "mapdata/mapfile/projection_names.h"
#include "mapdata/mapfile/type1_map_object.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Builds the smallest map these tests need, a single point in one layer, with only the format
// version changed, so that each test can see how the global table is read under that version.
MapFileDescription Versioned(uint16_t aMajor, uint16_t aMinor)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(5, 5) });
    map.majorVersion = aMajor;
    map.minorVersion = aMinor;
    return map;
    }

/** The file with one byte of the global table replaced. */
Bytes PatchedGlobal(const MapFile& aFile, size_t aOffset, uint8_t aValue)
    {
    // The copy leaves the written file untouched, so one written map can be patched in several
    // ways in turn.
    Bytes bytes = aFile.bytes;
    // The offset counts from the start of table 0, the global table, so callers give positions
    // inside that table rather than in the file.
    bytes[aFile.layout.TablePosition(0) + aOffset] = aValue;
    return bytes;
    }

} // namespace

// The stored extent is in 65536ths of a degree, and from version 8.3 also in 2097152nds. For 6.0,
// 100000/65536 = 1.52588 rounds to 1.5259, and the smaller side, 60000/65536 = 0.9155, is under a
// degree. For 8.2 the smaller side is 70000/65536 = 1.068, so 1.526 and 2.594 keep three decimals.
// Version 4.1 expects an empty rectangle.
TEST(MapFileGlobalTable, ExtentInDegreesByVersion)
    {
    struct Case
        {
        uint16_t major;
        uint16_t minor;
        std::array<int32_t, 4> degrees16;
        std::array<int32_t, 4> degrees21;
        RectFP want;
        };
    const Case cases[] =
        {
        { 4, 1, { 65536, 65536, 131072, 131072 }, { }, RectFP() },
        // The smaller side is half a degree: four decimals.
        { 4, 2, { -65536, -32768, 0, 0 }, { }, RectFP(-1.0, -0.5, 0.0, 0.0) },
        { 6, 0, { 100000, 0, 160000, 60000 }, { }, RectFP(1.5259, 0.0, 2.4414, 0.9155) },
        // A side of a degree or more: three decimals.
        { 8, 2, { 100000, 0, 170000, 70000 }, { }, RectFP(1.526, 0.0, 2.594, 1.068) },
        // Version 8.3 stores both forms and reads the finer one, unrounded.
        { 8, 3, { 1, 2, 3, 4 }, { -1048576, 2097152, 6291457, 4194304 }, RectFP(-0.5, 1.0, 3.0 + std::ldexp(1.0, -21), 2.0) },
        };
    for (const Case& c: cases)
        {
        // degrees21 stays empty in every case but 8.3, so the earlier versions can only be read
        // from degrees16.
        MapFileDescription map = Versioned(c.major, c.minor);
        map.global.degrees16 = c.degrees16;
        map.global.degrees21 = c.degrees21;
        const MapFile file = WriteMapFile(map);
        auto db = OpenMapFile(file);
        // The tolerance of 1e-12 makes the rounding to three or four decimals part of what is
        // checked, not just closeness.
        const RectFP got = db->MetaData()->extentInDegrees;
        EXPECT_NEAR(got.min.x, c.want.min.x, 1e-12) << c.major << "." << c.minor;
        EXPECT_NEAR(got.min.y, c.want.min.y, 1e-12) << c.major << "." << c.minor;
        EXPECT_NEAR(got.max.x, c.want.max.x, 1e-12) << c.major << "." << c.minor;
        EXPECT_NEAR(got.max.y, c.want.max.y, 1e-12) << c.major << "." << c.minor;
        }
    }

TEST(MapFileGlobalTable, VersionsExtentsAndPointFormat)
    {
    // A software version of 906 splits into 9 and 6 by hundreds. With point format 2 the file
    // counts whole metres, so the 1000 by 500 extent becomes 32000 by 16000 in the database's
    // 32nds of a metre. The map-coordinate extent stays as stored.
    MapFileDescription map = Versioned(8, 3);
    map.global.softwareVersion = 906;
    map.global.pointFormat = 2;
    map.global.extent = MapFileBox { 0, 0, 1000, 500 };
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    EXPECT_EQ(db->MetaData()->halvorineVersionMajor, 9);
    EXPECT_EQ(db->MetaData()->halvorineVersionMinor, 6);
    EXPECT_TRUE(db->FileDataIsFullMeters());
    EXPECT_EQ(db->Extent(), Rect(0, 0, 32000, 16000));
    EXPECT_EQ(db->MetaData()->extentInMapCoords, Rect(0, 0, 1000, 500));
    EXPECT_EQ(db->MetaData()->pointFormat, 2);
    // Objects come out in 32nds of a metre, so the database's own point format stays 8.
    EXPECT_EQ(db->PointFormat(), 8);
    }

TEST(MapFileGlobalTable, Failures)
    {
    // The offsets below are relative to the global table of this 8.3 file. By the sum that
    // follows, the point format is byte 27.
    const MapFile file = WriteMapFile(Versioned(8, 3));
    // The check bytes are the first byte and those after the point format and the byte after it;
    // the point format follows the two empty strings, versions, extent and unused word.
    const size_t pointFormat = 1 + 1 + 1 + 2 + 2 + 16 + 4;
    struct Case { const char* name; size_t offset; uint8_t value; uint32_t want; };
    const Case cases[] =
        {
        { "first check byte", 0, 0, KErrorUnimplemented },
        { "second check byte", pointFormat + 2, 0, KErrorUnimplemented },
        { "third check byte", pointFormat + 3, 0, KErrorUnimplemented },
        { "point format 5", pointFormat, 5, KErrorUnknownVersion },
        { "point format 0", pointFormat, 0, KErrorUnknownVersion },
        };
    // Each case patches a fresh copy of the same file, so only one byte differs from a valid file
    // at a time.
    for (const Case& c: cases)
        EXPECT_EQ(OpenFailure(PatchedGlobal(file, c.offset, c.value)), c.want) << c.name;
    // Writing 2 where the file already holds a valid format shows that the patching itself breaks
    // nothing. Only the patched values are rejected.
    EXPECT_EQ(OpenFailure(PatchedGlobal(file, pointFormat, 2)), KErrorNone);
    MapFileDescription map = Versioned(8, 3);
    // A file without a global table at all fails as corrupt, not as an unknown version.
    map.globalTable = false;
    EXPECT_EQ(OpenFailure(WriteMapFile(map).bytes), KErrorCorrupt);
    }

// The expected text is what the projection reports and what the metadata keeps as its parameters.
// Central longitudes are in ten-millionths of a degree, so 100000000 gives lon_0=10 and -25000000
// gives -2.5. A UTM zone gains +south from utmSouth, and ellipsoid 1 selects WGS72.
TEST(MapFileProjectionTable, Types)
    {
    struct Case
        {
        uint32_t type;
        MapFileProjection table;
        const char* name;
        const char* text;
        };
    MapFileProjection base;
    base.words = { 65536, 0, 0, 65536, 0, 0, 111319, 181 };
    // Each case starts from a copy of base, so the fields that one case sets never leak into the
    // next.
    const auto with = [&](uint32_t type, auto&& set) { MapFileProjection p = base; p.type = type; set(p); return p; };
    // For type 10 the name comes from the proj4 text itself. An identifier with no name in the
    // table, such as bertin1953, still opens with an empty name.
    const Case cases[] =
        {
        { 4, with(4, [](auto&) { }), "Cylindrical Equidistant", KPlateCarreeProj4Text },
        { 5, with(5, [](auto& p) { p.utmZone = 33; p.utmSouth = 1; }), "Universal Transverse Mercator",
          "+proj=utm +zone=33 +south +ellps=WGS84 +no_defs" },
        { 5, with(5, [](auto& p) { p.utmZone = 32; p.ellipsoid = 1; }), "Universal Transverse Mercator", "+proj=utm +zone=32 +ellps=WGS72 +no_defs" },
        { 6, with(6, [](auto& p) { p.centralLongitude = 100000000; }), "Web Mercator",
          "+proj=merc +lon_0=10 +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +no_defs" },
        { 6, with(6, [](auto&) { }), "Web Mercator", KWebMercatorProj4Text },
        { 7, with(7, [](auto& p) { p.centralLongitude = -25000000; }), "Miller Cylindrical",
          "+proj=mill +lon_0=-2.5 +k=1 +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs" },
        { 8, with(8, [](auto&) { }), "Ordnance Survey of Great Britain", KBritishNationalGridProj4Text },
        { 9, with(9, [](auto&) { }), "Plate Carree", KPlateCarreeProj4Text },
        { 10, with(10, [](auto& p) { p.proj4 = KMillerCylindricalProj4Text; }), "Miller Cylindrical", KMillerCylindricalProj4Text },
        { 10, with(10, [](auto& p) { p.proj4 = KPlateCarreeProj4Text; }), "Plate Carree", KPlateCarreeProj4Text },
        { 10, with(10, [](auto& p) { p.proj4 = "+proj=robin +lon_0=0 +datum=WGS84"; }), "Robinson", "+proj=robin +lon_0=0 +datum=WGS84" },
        { 10, with(10, [](auto& p) { p.proj4 = "+ellps=WGS84 +proj=wintri\t+lon_0=0"; }), "Winkel Tripel", "+ellps=WGS84 +proj=wintri\t+lon_0=0" },
        { 10, with(10, [](auto& p) { p.proj4 = "+proj=bertin1953"; }), "", "+proj=bertin1953" },
        };
    for (const Case& c: cases)
        {
        MapFileDescription map = Versioned(8, 3);
        map.projection = c.table;
        const MapFile file = WriteMapFile(map);
        auto db = OpenMapFile(file);
        ASSERT_TRUE(db->Projection()) << c.text;
        EXPECT_EQ(db->Projection()->DestText().CreateUtf8String(), c.text);
        EXPECT_EQ(db->MetaData()->projectionName, c.name) << c.text;
        EXPECT_EQ(db->MetaData()->projectionParameters, c.text);
        // Objects carry the projection.
        EXPECT_EQ(Search(*db, "layer").front()->Projection(), db->Projection());
        }
    }

// Types 0, 1, 11 and all ones open with no projection at all, while 2 and 3 are refused. Type 10
// needs text that begins with a plus sign, and a known-looking text with an unknown projection is
// unimplemented rather than corrupt.
TEST(MapFileProjectionTable, UnknownAndUnimplementedTypes)
    {
    struct Case { uint32_t type; std::string proj4; uint32_t want; };
    const Case cases[] = { { 0, "", KErrorNone }, { 1, "", KErrorNone }, { 11, "", KErrorNone }, { 0xFFFFFFFF, "", KErrorNone },
                           { 2, "", KErrorUnimplemented }, { 3, "", KErrorUnimplemented },
                           // Not a proj4 text: PROJ would look the name up in its database.
                           { 10, "EPSG:3857", KErrorCorrupt }, { 10, "WGS 84", KErrorCorrupt }, { 10, "", KErrorCorrupt },
                           { 10, "+proj=nonsense", KErrorUnimplemented } };
    for (const Case& c: cases)
        {
        MapFileDescription map = Versioned(8, 3);
        map.projection = MapFileProjection();
        map.projection->type = c.type;
        map.projection->proj4 = c.proj4;
        const MapFile file = WriteMapFile(map);
        EXPECT_EQ(OpenFailure(file.bytes), c.want) << c.type << " " << c.proj4;
        // Only the files that open are checked further: no projection, no name, and the layer's
        // single object still found.
        if (c.want == 0)
            {
            auto db = OpenMapFile(file);
            EXPECT_FALSE(db->Projection());
            EXPECT_EQ(db->MetaData()->projectionName, "");
            EXPECT_EQ(Search(*db, "layer").size(), 1u);
            }
        }
    }

// Look-ups by identifier are exact. A different case, a trailing space, or an identifier outside
// the table gives null.
TEST(MapFileProjectionTable, NameTable)
    {
    struct Case { const char* identifier; const char* want; };
    const Case cases[] =
        {
        { "merc", "Mercator" }, { "cea", "Equal Area Cylindrical" }, { "eqc", "Equidistant Cylindrical (Plate Carree)" },
        { "eqearth", "Equal Earth" }, { "mill", "Miller Cylindrical" }, { "tmerc", "Transverse Mercator" }, { "robin", "Robinson" },
        { "hammer", "Hammer & Eckert-Greifendorff" }, { "kav6", "Wagner I (Kavraisky VI)" }, { "wag1", "Wagner I (Kavraisky VI)" },
        { "ups_south", "Universal Polar Stereographic (South Polar Aspect)" }, { "lcc", "Lambert Conformal Conic" },
        { "utm", "Universal Transverse Mercator" }, { "wag7", "Wagner VII" }, { "wink2", "Winkel II" },
        };
    for (const Case& c: cases)
        {
        ASSERT_NE(ProjectionDescription(c.identifier), nullptr) << c.identifier;
        EXPECT_STREQ(ProjectionDescription(c.identifier), c.want);
        }
    for (const char* missing: { "", "Merc", "merc ", "bertin1953", "longlat" })
        EXPECT_EQ(ProjectionDescription(missing), nullptr) << missing;

    struct Text { const char16_t* text; const char* want; };
    // The name comes from the first +proj= value, which ends at any whitespace (space, newline,
    // tab, vertical tab). A later +proj is ignored, and a value that is not exactly a known
    // identifier gives an empty name.
    const Text texts[] =
        {
        { u"+proj", "" }, { u"+proj=", "" }, { u"+ellps=WGS84", "" }, { u"+proj=robin", "Robinson" },
        { u"+proj=robin\n+lon_0=0", "Robinson" }, { u"+proj=robin +proj=merc", "Robinson" }, { u"+proj=robinson", "" },
        { u"+init=x +proj=utm\v", "Universal Transverse Mercator" }, { u"+proj=rob\u00EDn", "" },
        };
    for (const Text& t: texts)
        EXPECT_EQ(ProjectionNameOfProj4Text(String(t.text)), t.want);
    }

// Layer 0 has no low-resolution sets, so every level, negative or huge, gets its full data with
// threshold 0 and all content flags set. Extra entries of type 1 are passed over, but one of type
// 2 makes the file corrupt.
TEST(MapFileLayerTable, WithoutLowResolutionTable)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 1) });
    map.layers.emplace_back("empty");
    // A layer marked not present has no data set at any level, no content flags, and is not
    // routable.
    map.layers.back().full.present = false;
    map.layers.emplace_back("third", std::vector<MapFileObject> { MapFileObject::Point(2, 2), MapFileObject::Point(3, 3) });
    map.layers[0].extras = { { "skipped", 1, 7 }, { "also", 1, 0xFFFFFFFF } };
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    ASSERT_EQ(db->Layers(), 3u);
    for (int32_t level: { -1, 0, 1, 100000 })
        {
        const TDataSet* dataSet = db->GetLayerData(0, level);
        ASSERT_TRUE(dataSet);
        EXPECT_EQ(dataSet->threshold, 0);
        EXPECT_EQ(dataSet->contentFlags, 0xFFFFFFFFu);
        EXPECT_EQ(db->GetLayerData(1, level), nullptr);
        }
    // The layer before one without data runs to the next layer that has data.
    for (unsigned layer: { 0u, 2u })
        {
        // The start is compared as table position plus offset, so it does not matter how the
        // reader splits the two.
        const TDataSet& dataSet = *db->GetLayerData(layer, 0);
        EXPECT_EQ(dataSet.tablePosition + dataSet.offset, int64_t(file.layout.layers[layer].full.tablePosition + file.layout.layers[layer].full.offset));
        EXPECT_EQ(dataSet.length, int64_t(file.layout.layers[layer].full.length));
        }
    EXPECT_TRUE(db->LayerMayContainRoutableObjects(0));
    EXPECT_FALSE(db->LayerMayContainRoutableObjects(1));
    EXPECT_EQ(db->LayerContentTypeFlags(0), 0xFFFFFFFFu);
    EXPECT_EQ(db->LayerContentTypeFlags(1), 0u);
    EXPECT_EQ(Search(*db, "empty").size(), 0u);
    EXPECT_EQ(Search(*db, "third").size(), 2u);
    EXPECT_EQ(db->LoadObjectById(file.layout.Id(MapFileObjectRef::InLayer(0, 0)))->LayerName(), RefCountedString("layer"));

    map.layers[0].extras[1].type = 2;
    EXPECT_EQ(OpenFailure(WriteMapFile(map).bytes), KErrorCorrupt);
    }

TEST(MapFileLayerTable, OffsetsThatGoDownAreCorrupt)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 1) });
    map.layers.emplace_back("second", std::vector<MapFileObject> { MapFileObject::Point(2, 2) });
    MapFile file = WriteMapFile(map);
    // The layer list: count, "layer", its offset; "second", its offset.
    const size_t first = file.layout.TablePosition(1) + 2 + 6;
    const size_t second = first + 4 + 1 + 7;
    // Swapping the two offsets makes the second smaller than the first, which is refused as
    // corrupt.
    PutBigEndianAt(file.bytes, first, file.layout.layers[1].full.offset, 4);
    PutBigEndianAt(file.bytes, second, file.layout.layers[0].full.offset, 4);
    EXPECT_EQ(OpenFailure(file.bytes), KErrorCorrupt);
    // An offset beyond the table.
    file = WriteMapFile(map);
    PutBigEndianAt(file.bytes, second, 100000, 4);
    EXPECT_EQ(OpenFailure(file.bytes), KErrorCorrupt);
    }

TEST(MapFileLowResolutionTable, LevelsOfDetail)
    {
    MapFileDescription map;
    map.global.extent = MapFileBox { 0, 0, 10000, 10000 };
    // Levels are matched against scale in steps of 6000. For road, a scale under 60000 reads the
    // full set (1 object), 60000 up to 299999 reads the first low set (2 objects), and 300000 or
    // more reads the second (3 objects).
    map.lowResolutionLevels = std::vector<int32_t> { 10, 50 };
    MapFileLayer& roads = map.layers.emplace_back("road", std::vector<MapFileObject> { MapFileObject::Point(1, 1) });
    roads.full.contentFlags = 2;
    roads.lowResolution.resize(2);
    roads.lowResolution[0].objects = { MapFileObject::Point(2, 2), MapFileObject::Point(3, 3) };
    roads.lowResolution[1].objects = { MapFileObject::Point(4, 4), MapFileObject::Point(5, 5), MapFileObject::Point(6, 6) };
    roads.lowResolution[1].contentFlags = 0;
    MapFileLayer& water = map.layers.emplace_back("water", std::vector<MapFileObject> { MapFileObject::Point(7, 7) });
    water.full.contentFlags = 3;
    water.lowResolution.resize(2);
    // The first low set of water is absent, so it is left out of the data-set chain checked below.
    water.lowResolution[0].present = false;
    water.lowResolution[1].objects = { MapFileObject::Point(8, 8), MapFileObject::Point(9, 9) };
    MapFileLayer& land = map.layers.emplace_back("land", std::vector<MapFileObject> { MapFileObject::Point(9, 9) });
    // Land has one low set only. At scale 0 it reads the full set, and at 60000 its two low
    // objects.
    land.threshold = 20;
    land.full.contentFlags = 0;
    land.lowResolution.resize(1);
    land.lowResolution[0].objects = { MapFileObject::Point(10, 10), MapFileObject::Point(11, 11) };
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);

    struct Case { const char* layer; int32_t scale; size_t want; };
    const Case cases[] =
        {
        { "road", 5 * 6000, 1 }, { "road", 10 * 6000 - 1, 1 }, { "road", 10 * 6000, 2 }, { "road", 49 * 6000 + 5999, 2 },
        { "road", 50 * 6000, 3 }, { "road", 1000000000, 3 }, { "road", -6000, 1 },
        // Bit 0 of the flags: full detail at every level.
        { "water", 0, 1 }, { "water", 50 * 6000, 1 },
        // The full-detail threshold counts only for the ones after it.
        { "land", 0, 1 }, { "land", 10 * 6000, 2 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Search(*db, c.layer, Rect(), c.scale).size(), c.want) << c.layer << " at " << c.scale;
    EXPECT_EQ(db->LayerContentTypeFlags(0), 2u);
    EXPECT_TRUE(db->LayerMayContainRoutableObjects(0));
    EXPECT_EQ(db->LayerContentTypeFlags(2), 0u);
    EXPECT_FALSE(db->LayerMayContainRoutableObjects(2));
    EXPECT_EQ(db->GetLayerData(2, 0)->threshold, 20);

    // Every data set's place and length, the empty one passed over in the chain.
    for (unsigned layer = 0; layer < 3; layer++)
        {
        // Only low sets with a nonzero offset were written, so the chain holds the full set and
        // then those, in order.
        const std::vector<TDataSet>& sets = db->Type1Layers()[layer]->DataSets();
        std::vector<const MapFileDataSetLayout*> written { &file.layout.layers[layer].full };
        for (const MapFileDataSetLayout& low: file.layout.layers[layer].lowResolution)
            if (low.offset)
                written.push_back(&low);
        ASSERT_EQ(sets.size(), written.size()) << layer;
        for (size_t i = 0; i < sets.size(); i++)
            {
            EXPECT_EQ(sets[i].tablePosition, int64_t(written[i]->tablePosition));
            EXPECT_EQ(sets[i].offset, int64_t(written[i]->offset));
            EXPECT_EQ(sets[i].length, int64_t(written[i]->length)) << layer << " " << i;
            }
        }
    }

TEST(MapFileStringTable, CachedAndReadStrings)
    {
    MapFileDescription map = OneLayerMap({ });
    std::vector<std::string> strings;
    // Every thousandth string is 300 letters long, so string positions do not grow in even steps.
    // The 70000 strings go past the 65536 kept in memory.
    for (int i = 0; i < 70000; i++)
        strings.push_back(i % 1000 == 0 ? std::string(300, char('a' + i % 26)) : "s" + std::to_string(i));
    map.strings = strings;
    map.positionWidth = 5;
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    const CType1StringTable& table = *db->StringTable();
    EXPECT_EQ(table.Count(), 70000u);
    CType1StringTable::TLastString last;
    Text text;
    InputStream& stream = *db->Stream();
    for (uint32_t index: { 0u, 1000u, 65535u, 65536u, 69000u, 69999u })
        {
        // Each look-up starts from an arbitrary position, 17, and must leave the stream there, so
        // callers reading objects are not disturbed.
        stream.Seek(17);
        ASSERT_TRUE(table.Find(stream, index, last, text)) << index;
        EXPECT_EQ(text.CreateUtf8String(), strings[index]);
        EXPECT_EQ(stream.Position(), 17) << index;
        }
    // Index 65,535 comes from memory, 65,536 from the file once: the second look-up reads nothing.
    EXPECT_EQ(last.index, 69999);
    ASSERT_TRUE(table.Find(stream, 65536, last, text));
    const Bytes none;
    // An empty stream cannot supply any bytes. The look-ups that still succeed on it must come
    // from memory or from last.
    MemoryInputStream empty(none.data(), 0);
    ASSERT_TRUE(table.Find(empty, 65536, last, text));
    EXPECT_EQ(text.CreateUtf8String(), "s65536");
    ASSERT_TRUE(table.Find(empty, 65535, last, text));
    EXPECT_EQ(text.CreateUtf8String(), "s65535");
    // An index past the count reports false instead of failing. Index 65537, in range but neither
    // cached nor last, needs the stream and fails.
    EXPECT_FALSE(table.Find(empty, 70000, last, text));
    EXPECT_NE(ResultOf([&] { table.Find(empty, 65537, last, text); }), KErrorNone);
    }

TEST(MapFileStringTable, Failures)
    {
    MapFileDescription map = OneLayerMap({ });
    map.strings = std::vector<std::string> { "a", "b", "c" };
    MapFile file = WriteMapFile(map);
    const size_t table = file.layout.TablePosition(5);
    // A string count of 0x40000000 cannot fit in this table, so opening fails.
    PutBigEndianAt(file.bytes, table, 0x40000000, 4);
    EXPECT_EQ(OpenFailure(file.bytes), KErrorCorrupt);
    // Strings beyond the ones kept in memory are read from their positions, which must lie in the table.
    std::vector<std::string> strings(65537, "x");
    map.strings = strings;
    file = WriteMapFile(map);
    // The positions follow the four-byte count at four bytes each. Entry 65536 is the first one
    // not kept in memory, so the bad position only shows when that string is read.
    PutBigEndianAt(file.bytes, file.layout.TablePosition(5) + 4 + 65536 * 4, 0x7FFFFFFF, 4);
    auto db = OpenMapFile(file);
    CType1StringTable::TLastString last;
    Text text;
    EXPECT_EQ(ResultOf([&] { db->StringTable()->Find(*db->Stream(), 65536, last, text); }), KErrorCorrupt);
    }

TEST(MapFilePaletteTable, Palettes)
    {
    MapFileDescription map = OneLayerMap({ });
    // From 0x01020304 the red value is 4, so red is the lowest byte of the stored word.
    map.palettes = std::vector<std::vector<uint32_t>> { { 0xFF0000FF, 0x80112233 }, { }, { 0x01020304 } };
    auto db = OpenMapFile(WriteMapFile(map));
    ASSERT_TRUE(db->Palettes());
    ASSERT_EQ(db->Palettes()->size(), 3u);
    EXPECT_EQ(*(*db->Palettes())[0], (Palette { Color(0xFF0000FF), Color(0x80112233) }));
    EXPECT_TRUE((*db->Palettes())[1]->empty());
    EXPECT_EQ((*db->Palettes())[2]->front().Red(), 4);

    // An empty palette list still gives a palette table, only with nothing in it. With no palettes
    // at all the database reports none.
    map.palettes = std::vector<std::vector<uint32_t>> { };
    db = OpenMapFile(WriteMapFile(map));
    ASSERT_TRUE(db->Palettes());
    EXPECT_TRUE(db->Palettes()->empty());
    map.palettes.reset();
    EXPECT_FALSE(OpenMapFile(WriteMapFile(map))->Palettes());
    }

TEST(MapFilePaletteTable, CountsBeyondTheTable)
    {
    MapFileDescription map = OneLayerMap({ });
    map.palettes = std::vector<std::vector<uint32_t>> { { 1, 2 } };
    // A palette count, or a colour count, past the table's end fails before anything is made for it.
    for (size_t field: { 0, 4 })
        for (uint32_t count: { 2u, 0x7FFFFFFFu })
            {
            MapFile file = WriteMapFile(map);
            PutBigEndianAt(file.bytes, file.layout.TablePosition(7) + field, count + (field ? 1 : 0), 4);
            uint32_t failure = 0;
            // The allocation check shows the counts are tested against the table size before any
            // memory is reserved for them.
            const size_t largest = LargestAllocationOf([&] { failure = OpenFailure(file.bytes); });
            EXPECT_EQ(failure, KErrorCorrupt) << field << " " << count;
            EXPECT_LT(largest, 100000u);
            }
    // A negative count means no palettes.
    MapFile file = WriteMapFile(map);
    // 0xFFFFFFFF, read as a signed count of -1, opens without error with an empty palette list.
    PutBigEndianAt(file.bytes, file.layout.TablePosition(7), 0xFFFFFFFF, 4);
    EXPECT_TRUE(OpenMapFile(file)->Palettes()->empty());
    }
