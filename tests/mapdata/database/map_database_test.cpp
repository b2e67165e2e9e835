/*
 * Tests the shared behaviour of CMapDataBase and its companions through TestDataBase and a few
 * small local subclasses. The checks cover how layers are looked up and refreshed and how a
 * context stores its query. LoadObjects is checked for its order, what it skips and how it lends
 * an arena. Also covered are road loading with its access-bit rewriting for older map files, Find,
 * the extent and coordinate conversions, compatibility, state copying and the defaults for
 * unoffered operations. The last tests cover the writable interface's bulk insertion, opening
 * files through an accessor, and Write refusing or failing without altering an existing file.
 */
#include "mapdata/database/map_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/test_files.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

/** Collects what a load hands over; stops after limit objects. */
MapObjectCallback Collect(Objects& aObjects, size_t aLimit = SIZE_MAX)
    {
    // The callback's answer tells the load whether to go on: with a limit of 1 it keeps the first
    // object and then returns false.
    return [&aObjects, aLimit](std::unique_ptr<MapObject> aObject)
        {
        aObjects.push_back(std::move(aObject));
        return aObjects.size() < aLimit;
        };
    }

// Ids in the order the load handed the objects over, so tests can check ordering.
std::vector<uint64_t> Ids(const Objects& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

// The default clip is the empty Rect(); LoadObjects treats that as the whole plane, while
// FindInLayer passes it on unchanged.
LayerDataParam Query(const char* aLayer, const Rect& aClip = Rect(), MapObjectPurpose aPurpose = KDrawingPurpose)
    {
    LayerDataParam param;
    param.layer = String(aLayer);
    param.clip = ClipRegion(aClip);
    param.purpose = aPurpose;
    return param;
    }

/** Three layers: two of roads, one of water; ids 1 to 4. */
std::unique_ptr<TestDataBase> RoadsAndWater()
    {
    // Layer order matters: loads visit layers in this order, so road/major (index 0) comes before
    // road/minor (index 2).
    auto db = std::make_unique<TestDataBase>(std::vector<const char*> { "road/major", "water", "road/minor" });
    db->Add(NewObject(MapObjectType::KLine, "road/major", 1, { { 0, 0 }, { 1000, 0 } }, "A1"));
    db->Add(NewObject(MapObjectType::KLine, "road/minor", 2, { { 0, 500 }, { 1000, 500 } }, "Lane"));
    db->Add(NewObject(MapObjectType::KPolygon, "water", 3, { { 0, 0 }, { 100, 0 }, { 100, 100 } }, "Pond"));
    // Object 4 lies far from the others, at 5000 to 6000, and sets the far corner of the extent.
    db->Add(NewObject(MapObjectType::KLine, "road/major", 4, { { 5000, 5000 }, { 6000, 5000 } }, "A2"));
    return db;
    }

/** A line with a route class and the given access bits. */
std::unique_ptr<CBasicMapObject> Road(uint64_t aId, uint32_t aAccessBits)
    {
    auto road = NewObject(MapObjectType::KLine, "road", aId, { { 0, 0 }, { 100, 0 } });
    // Feature type 9 gives the route class; the access bits are ORed into the same word.
    road->SetFeatureInfo(FeatureInfo::FromWord(FeatureInfo(FeatureType(9)).Word() | aAccessBits));
    return road;
    }

class RecordingAccessor: public CMapDataAccessor
    {
    public:
    using CMapDataAccessor::NewDataBase;
    // Builds a database that keeps the stream handed in, so tests can check the name and stream
    // the accessor gives it.
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) override
        {
        class StreamDataBase: public CMapDataBase
            {
            public:
            using CMapDataBase::CMapDataBase;
            // No cursor: this database is only for inspecting name and stream.
            std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }
            };
        return std::make_unique<StreamDataBase>(std::move(aStream));
        }
    };

/** Records every insertion the default bulk insertion makes. */
class RecordingWritable: public MWritableMapDataBase
    {
    public:
    void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace) override
        {
        // The id recorded is the one passed in; writing 99 back afterwards lets the test check
        // that the caller's objects keep their own ids.
        inserted.push_back({ aType, String(aLayer), aGeometry.CBox(), String(aAttributes), aFeatureInfo.Word(), aId, aReplace });
        aId = 99;
        }
    void DeleteMapObjectRange(uint64_t, uint64_t, uint64_t&, const MString&) override { }

    struct Insertion { MapObjectType type; String layer; Rect box; String attributes; uint32_t featureInfo; uint64_t id; bool replace; };
    std::vector<Insertion> inserted;
    };

/** Its layer list stays empty until UpdateLayers() copies in the names it was given. */
class LayerListDataBase: public CMapDataBase
    {
    public:
    // m_layers starts empty; only UpdateLayers fills it.
    explicit LayerListDataBase(std::vector<RefCountedString> aLayers): m_pending(std::move(aLayers)) { }
    void UpdateLayers() override
        {
        // Each call copies the whole pending list and counts, so a test can see how often the base
        // class refreshes.
        m_layers = m_pending;
        m_updates++;
        }
    std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }
    int Updates() const { return m_updates; }

    private:
    std::vector<RefCountedString> m_pending;
    int m_updates = 0;
    };

/** Records the query it held when OnSearch() was called. */
class RecordingContext: public CMapDataContext
    {
    public:
    bool OnSearch() override
        {
        // Copied here so the test can prove Search stored the query before calling OnSearch.
        m_seenLayer = m_param.layer;
        m_searches++;
        // Search answers with whatever OnSearch returns.
        return m_answer;
        }
    std::unique_ptr<MapObject> Next() override { return nullptr; }

    bool m_answer = true;
    String m_seenLayer;
    int m_searches = 0;
    };

} // namespace

TEST(CMapDataBase, LayerIndexRefreshesAndMatchesUnitForUnit)
    {
    LayerListDataBase db({ RefCountedString("road/major"), RefCountedString("Road"), RefCountedString("road") });
    // "road" is the third name, index 2, though "road/major" starts with it: matching is of whole
    // names.
    EXPECT_EQ(db.LayerIndex(String("road")), 2);
    EXPECT_EQ(db.Updates(), 1);
    EXPECT_EQ(db.LayerIndex(String("Road")), 1);
    // Case matters: "ROAD" matches neither "Road" nor "road".
    EXPECT_EQ(db.LayerIndex(String("ROAD")), -1);
    EXPECT_EQ(db.LayerIndex(String("road/")), -1);
    EXPECT_EQ(db.LayerIndex(String("")), -1);
    // Each of the five LayerIndex calls refreshed the layer list once.
    EXPECT_EQ(db.Updates(), 5);
    EXPECT_EQ(db.Layers(), 3u);
    // Layers() refreshes too.
    EXPECT_EQ(db.Updates(), 6);
    // The base class has no projection unless one is set.
    EXPECT_EQ(db.Projection(), nullptr);
    }

TEST(CMapDataContext, SearchStoresTheQueryBeforeStartingIt)
    {
    RecordingContext context;
    LayerDataParam param;
    param.layer = String("water");
    param.clip = ClipRegion(Rect(0, 0, 10, 10));
    param.scale = 50000;
    param.purpose = KSearchPurpose;
    // Search copies the query into the context and then calls OnSearch.
    EXPECT_TRUE(context.Search(param));
    EXPECT_EQ(context.m_searches, 1);
    EXPECT_TRUE(context.m_seenLayer == String("water"));
    EXPECT_EQ(context.Param().clip.Bounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(context.Param().scale, 50000);
    EXPECT_EQ(context.Param().purpose, KSearchPurpose);

    // The context keeps its own copy, and a later query replaces it.
    param.layer = String("changed");
    EXPECT_TRUE(context.Param().layer == String("water"));
    context.m_answer = false;
    // A default query gives an empty clip and scale 0, replacing everything from the first.
    EXPECT_FALSE(context.Search(LayerDataParam()));
    EXPECT_EQ(context.m_searches, 2);
    EXPECT_TRUE(context.Param().clip.Bounds().IsEmpty());
    EXPECT_EQ(context.Param().scale, 0);
    }

TEST(CMapDataBase, LoadObjectsRunsQueriesInOrderAndMarksEachObjectWithItsQuery)
    {
    auto db = RoadsAndWater();
    Objects objects;
    // Both queries match both road layers: each layer is searched twice, in database order.
    const MultiLayerDataParam params { Query("road/"), Query("road/") };
    db->LoadObjects(Collect(objects), params, nullptr, nullptr);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 4, 2, 1, 4, 2 }));
    ASSERT_EQ(objects.size(), 6u);
    for (size_t i = 0; i < objects.size(); i++)
        {
        // High holds the index of the query that found the object: the first three come from query
        // 0.
        EXPECT_EQ(objects[i]->UserData().High(), i < 3 ? 0u : 1u);
        EXPECT_EQ(objects[i]->UserData().Low(), 0u);    // the cursor's style index stays
        }
    // Each cursor gets the database's own layer name and a clip over the whole plane.
    ASSERT_EQ(db->queries.size(), 4u);
    EXPECT_TRUE(db->queries[0].layer == String("road/major"));
    EXPECT_TRUE(db->queries[1].layer == String("road/minor"));
    // The empty clip of Query() reaches the cursor as the largest rectangle.
    EXPECT_EQ(db->queries[0].clip.Bounds(), Rect::Largest());
    EXPECT_TRUE(db->queries[0].clip.IsRectangle());
    }

TEST(CMapDataBase, LoadObjectsSkipsWhatTheQueriesAndTheExtentRuleOut)
    {
    // The extent is (0, 0) to (6001, 5001); its border reaches 6001 beyond each side.
    struct Case { const char* what; LayerDataParam param; size_t searches; std::vector<uint64_t> ids; };
    // The border grows the extent by its larger side, 6001, on each side, reaching -6001 to 12002
    // in x and -6001 to 11002 in y.
    const Case cases[] =
        {
        { "a clip within the border loads what meets it", Query("road/", Rect(4000, 4000, 7000, 7000)), 2, { 4 } },
        { "a clip inside the border but off the objects", Query("*", Rect(-6000, -5999, -5000, -5000)), 3, { } },
        { "a clip outside the border", Query("*", Rect(-7000, -7000, -6002, -6002)), 0, { } },
        { "a wildcard pattern", Query("*or"), 2, { 1, 4, 2 } },
        { "a pattern without a slash names one layer", Query("road"), 0, { } },
        };
    for (const Case& c: cases)
        {
        auto db = RoadsAndWater();
        Objects objects;
        db->LoadObjects(Collect(objects), { c.param }, nullptr, nullptr);
        EXPECT_EQ(Ids(objects), c.ids) << c.what;
        EXPECT_EQ(db->queries.size(), c.searches) << c.what;
        }

    // Skipped layers, and for loads of geometry the layers whose content flags lack 0xE.
    auto db = RoadsAndWater();
    // Flags per layer in order: road/major 0x1, water 0x4, road/minor 0x1; only water's flag
    // shares a bit with 0xE.
    db->contentFlags = { 0x1, 0x4, 0x1 };
    Objects objects;
    const std::set<String> skip { String("road/minor") };
    // The geometry query over "*" keeps only water and gives 3; the second query skips road/minor
    // and gives 1 and 4.
    db->LoadObjects(Collect(objects), { Query("*", Rect(), KGeometryPurpose), Query("road/") }, &skip, nullptr);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 3, 1, 4 }));
    }

TEST(CMapDataBase, AnEmptyDataBaseLoadsNothingAndTakesNoArena)
    {
    // A database with a layer but no objects.
    TestDataBase db({ "road" });
    Objects objects;
    auto arena = std::make_shared<MapObjectArena>();
    db.LoadObjects(Collect(objects), { Query("*") }, nullptr, arena);
    // Nothing is searched, and the arena is never lent, though one was given.
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(db.queries.empty());
    EXPECT_TRUE(db.arenaEvents.empty());

    // An extent that is empty but has width still has no border.
    db.SetExtent(Rect(0, 0, 100, 0));
    // A zero-height extent has no border even with width 100, so loads still search nothing.
    EXPECT_TRUE(db.MapBorderExtent().IsEmpty());
    db.LoadObjects(Collect(objects), { Query("*") }, nullptr, arena);
    EXPECT_TRUE(db.queries.empty());
    }

TEST(CMapDataBase, TheArenaIsLentForOneLoadAndTakenBackOnEveryWayOut)
    {
    auto db = RoadsAndWater();
    auto arena = std::make_shared<MapObjectArena>();
    Objects objects;
    // Stopped by the callback at the first object.
    db->LoadObjects(Collect(objects, 1), { Query("*"), Query("*") }, nullptr, arena);
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_EQ(db->queries.size(), 1u);
    // true marks the arena being lent, false it being taken back: one pair per load.
    EXPECT_EQ(db->arenaEvents, (std::vector<bool> { true, false }));
    EXPECT_EQ(db->StackAllocator(), nullptr);
    // Only this test holds the arena afterwards; the database kept no reference.
    EXPECT_EQ(arena.use_count(), 1);

    objects.clear();
    db->LoadRoads(Collect(objects, 1), Rect(-100, -100, 10000, 10000), arena);
    // LoadRoads lends and takes back the arena as a second pair.
    EXPECT_EQ(db->arenaEvents.size(), 4u);
    EXPECT_EQ(db->StackAllocator(), nullptr);

    // A failing cursor: the failure passes on after the arena is taken back.
    db->failSearch = 9;
    EXPECT_EQ(ResultOf([&] { db->LoadObjects(Collect(objects), { Query("*") }, nullptr, arena); }), KErrorIo);
    EXPECT_EQ(ResultOf([&] { db->LoadRoads(Collect(objects), Rect::Largest(), arena); }), KErrorIo);
    // Both failing loads still took the arena back, adding two more pairs.
    EXPECT_EQ(db->arenaEvents, (std::vector<bool> { true, false, true, false, true, false, true, false }));
    EXPECT_EQ(db->StackAllocator(), nullptr);

    // Without an arena nothing is announced.
    db->failSearch = 0;
    // With a null arena no pair is recorded.
    db->LoadObjects(Collect(objects), { Query("*") }, nullptr, nullptr);
    EXPECT_EQ(db->arenaEvents.size(), 8u);
    }

TEST(CMapDataBase, RoadsAreSingleContourRoutableLines)
    {
    TestDataBase db({ "road", "water" });
    db.Add(Road(1, 0));
    auto twoContours = Road(2, 0);
    Contour& second = twoContours->AppendContour();
    second.AppendPoint(OutlinePoint(5, 5));
    second.AppendPoint(OutlinePoint(50, 5));
    db.Add(std::move(twoContours));
    auto onePoint = NewObject(MapObjectType::KLine, "road", 3, { { 0, 0 } });
    onePoint->SetFeatureInfo(FeatureInfo(FeatureType(9)));
    db.Add(std::move(onePoint));
    db.Add(NewObject(MapObjectType::KLine, "road", 4, { { 0, 0 }, { 10, 10 } }));      // not a route
    auto polygon = Road(5, 0);
    polygon->SetType(MapObjectType::KPolygon);
    db.Add(std::move(polygon));
    auto water = Road(6, 0);
    water->SetLayerName(RefCountedString("water"));
    db.Add(std::move(water));
    // Per-layer routable flags: road is routable, water is not.
    db.routable = { true, false };

    Objects roads;
    db.LoadRoads(Collect(roads), Rect(-10, -10, 200, 200), nullptr);
    // Only 1 qualifies: 2 has two contours, 3 has one point, 4 has no route class, 5 is a polygon
    // and 6 lies in a layer that is not routable.
    EXPECT_EQ(Ids(roads), (std::vector<uint64_t> { 1 }));
    ASSERT_EQ(db.queries.size(), 1u);
    EXPECT_TRUE(db.queries[0].layer == String("road"));
    // LoadRoads searches only the routable layer, at scale 25000, for drawing, with the clip as
    // given and no condition.
    EXPECT_EQ(db.queries[0].scale, 25000);
    EXPECT_EQ(db.queries[0].purpose, KDrawingPurpose);
    EXPECT_EQ(db.queries[0].clip.Bounds(), Rect(-10, -10, 200, 200));
    EXPECT_EQ(db.queries[0].condition, nullptr);
    }

TEST(CMapDataBase, OldMapFilesRecordRoadAccessDifferently)
    {
    const uint32_t bit27 = FeatureInfo::KPedestriansRestrictedFlag;
    const uint32_t bit28 = FeatureInfo::KCyclesRestrictedFlag;
    const uint32_t bit29 = FeatureInfo::KMotorVehiclesRestrictedFlag;
    struct Case { int32_t kind; DataVersion version; uint32_t bits; uint32_t expected; };
    // As shown by these cases, for kind 3 files before version 7.1, bit 27 is cleared unless bit
    // 29 is also set; 7.1 and other kinds keep the bits as stored.
    const Case cases[] =
        {
        { 3, { 6, 3 }, bit27 | bit28, bit28 },
        { 3, { 6, 3 }, bit27, 0 },
        { 3, { 6, 3 }, bit27 | bit28 | bit29, bit27 | bit28 | bit29 },
        { 3, { 7, 0 }, bit27 | bit28, bit28 },
        { 3, { 7, 1 }, bit27 | bit28, bit27 | bit28 },
        { -1, { 6, 3 }, bit27 | bit28, bit27 | bit28 },    // not a map file
        };
    for (const Case& c: cases)
        {
        TestDataBase db({ "road" });
        db.SetFileVersion(c.kind, c.version);
        db.Add(Road(1, c.bits));
        Objects roads;
        EXPECT_TRUE(db.LoadRoutableObjectsInLayer(Collect(roads), Rect::Largest(), String("road")));
        ASSERT_EQ(roads.size(), 1u);
        EXPECT_EQ(roads[0]->FeatureInfo().Word() & (bit27 | bit28 | bit29), c.expected)
            << c.kind << " " << c.version.majorVersion << "." << c.version.minorVersion;
        }

    // The callback's false is the answer; an unknown layer searches nothing and answers true.
    TestDataBase db({ "road" });
    db.Add(Road(1, 0));
    db.Add(Road(2, 0));
    Objects roads;
    // Stopped by the callback after one of the two roads, it answers false.
    EXPECT_FALSE(db.LoadRoutableObjectsInLayer(Collect(roads, 1), Rect::Largest(), String("road")));
    // "rail" is not a layer: nothing is searched and the answer is true.
    EXPECT_TRUE(db.LoadRoutableObjectsInLayer(Collect(roads), Rect::Largest(), String("rail")));
    EXPECT_EQ(roads.size(), 1u);
    }

TEST(CMapDataBase, FindSearchesEveryLayerUnderOneCondition)
    {
    auto db = RoadsAndWater();
    Objects objects;
    const String condition("@type = 1");
    db->Find(ClipRegion(Rect(-10, -10, 1100, 600)), Collect(objects), &condition);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2 }));
    ASSERT_EQ(db->queries.size(), 3u);
    for (const LayerDataParam& query: db->queries)
        {
        EXPECT_EQ(query.purpose, KSearchPurpose);
        EXPECT_EQ(query.scale, 0);
        EXPECT_EQ(query.clipOperation, 0);
        ASSERT_NE(query.condition, nullptr);
        // One condition object, made once, is shared by every layer's query.
        EXPECT_EQ(query.condition.get(), db->queries[0].condition.get());
        }

    // A point and radius make the square around it; an empty condition text has no tests.
    objects.clear();
    db->queries.clear();
    const String empty;
    db->Find(Point(5500, 5000), 10, Collect(objects), &empty);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 4 }));
    // The point (5500, 5000) with radius 10 gives the square (5490, 4990) to (5510, 5010).
    EXPECT_EQ(db->queries[0].clip.Bounds(), Rect(5490, 4990, 5510, 5010));
    // Find still builds a condition from empty text, one with no tests.
    EXPECT_TRUE(db->queries[0].condition->Tests().empty());
    }

TEST(CMapDataBase, FindInLayerPassesThePatternAsItIs)
    {
    auto db = RoadsAndWater();
    Objects objects;
    const String empty;
    db->FindInLayer(String("road/major"), ClipRegion(Rect()), objects, &empty);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 4 }));
    ASSERT_EQ(db->queries.size(), 1u);
    // Unlike Find, FindInLayer passes no condition for empty text.
    EXPECT_EQ(db->queries[0].condition, nullptr);
    EXPECT_EQ(db->queries[0].purpose, KSearchPurpose);
    // The cursor gets the empty clip, not the whole plane.
    EXPECT_TRUE(db->queries[0].clip.Bounds().IsEmpty());

    objects.clear();
    db->FindInLayer(String("road/"), ClipRegion(Rect()), objects, nullptr);
    // "road/" is taken as the name of a single layer and matches none here.
    EXPECT_TRUE(objects.empty());

    const String lines("@type = 1");
    // A limit of 1 stops the search after the first object.
    db->FindInLayer(String("road/major"), ClipRegion(Rect()), Collect(objects, 1), &lines);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1 }));
    EXPECT_NE(db->queries.back().condition, nullptr);
    }

TEST(CMapDataBase, BorderExtentAndConversions)
    {
    TestDataBase db;
    db.SetExtent(Rect(0, 0, 100, 50));
    // The border grows by the larger side, 100: (0, 0, 100, 50) becomes (-100, -100, 200, 150).
    EXPECT_EQ(db.MapBorderExtent(), Rect(-100, -100, 200, 150));
    db.SetExtent(Rect(INT32_MAX - 99, 0, INT32_MAX - 49, 10));
    // Width 50 is the larger side; the far x is held at INT32_MAX instead of overflowing.
    EXPECT_EQ(db.MapBorderExtent(), Rect(INT32_MAX - 149, -50, INT32_MAX, 60));
    db.SetExtent(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // A full-range extent gives the largest rectangle.
    EXPECT_EQ(db.MapBorderExtent(), Rect::Largest());

    // With the default point format there are 32 map units a metre: 1.5 becomes 48 and -2 becomes
    // -64.
    EXPECT_EQ(db.MapMetersToMapCoordinates(Point2<double>(1.5, -2)), Point2<double>(48, -64));
    EXPECT_EQ(db.MapCoordinatesToMapMeters(Point2<double>(48, -64)), Point2<double>(1.5, -2));
    // Point format 7 supports neither direction.
    db.SetPointFormat(7);
    EXPECT_EQ(ResultOf([&] { db.MapMetersToMapCoordinates(Point2<double>(1.5, -2)); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { db.MapCoordinatesToMapMeters(Point2<double>(1.5, -2)); }), KErrorUnimplemented);

    const Point2<double> london(-0.1276, 51.5072);
    const Point2<double> map = db.DegreesToMapCoordinates(london);
    EXPECT_EQ(map, WebMercator()->Project(london));
    const Point2<double> back = db.MapCoordinatesToDegrees(map);
    EXPECT_NEAR(back.x, london.x, 1e-9);
    EXPECT_NEAR(back.y, london.y, 1e-9);
    const Point scaled = db.MapCoordinatesToScaledDegrees(map);
    // Scaled degrees are degrees times 2097152, rounded to whole units.
    EXPECT_EQ(scaled, Point(int32_t(std::lround(london.x * 2097152)), int32_t(std::lround(london.y * 2097152))));
    // Rounding to scaled degrees allows up to 2 map units of drift on the way back.
    EXPECT_NEAR(db.ScaledDegreesToMapCoordinates(scaled).x, map.x, 2);

    // Without a projection, conversions through degrees fail.
    db.SetProjection(nullptr);
    EXPECT_EQ(ResultOf([&] { db.MapCoordinatesToDegrees(map); }), KErrorNoProjection);
    EXPECT_EQ(ResultOf([&] { db.ExtentInDegrees(); }), KErrorNoProjection);
    }

TEST(CMapDataBase, ExtentPathPrefersTheMapExtentObjectAndFollowsTheExtent)
    {
    TestDataBase db({ "road" });
    db.SetExtent(Rect(0, 0, 100, 50));
    // With no map-extent object the path is the extent's rectangle.
    EXPECT_TRUE(db.ExtentPath() == Outline(Rect(0, 0, 100, 50)));

    db.Add(NewObject(MapObjectType::KPolygon, "map-extent", 1, { { 0, 0 }, { 100, 0 }, { 50, 50 } }));
    // The extent has not changed: the path stays as it was made.
    EXPECT_TRUE(db.ExtentPath() == Outline(Rect(0, 0, 100, 50)));
    // A refresh of the extent elsewhere does not hide the change from the path.
    db.SetExtent(Rect(0, 0, 100, 60));
    // Reading the extent here must not stop the path from seeing the change.
    db.Extent();
    const Outline& path = db.ExtentPath();
    ASSERT_EQ(path.Contours(), 1u);
    EXPECT_EQ(path.ContourByIndex(0).Points(), 3u);
    // The triangle's box, not the extent, shows the path came from the map-extent object.
    EXPECT_EQ(path.CBox(), Rect(0, 0, 100, 50));
    const LayerDataParam& query = db.queries.back();
    EXPECT_TRUE(query.layer == String("map-extent"));
    // The map-extent layer is read with an empty clip, for drawing.
    EXPECT_TRUE(query.clip.Bounds().IsEmpty());
    EXPECT_EQ(query.purpose, KDrawingPurpose);
    }

TEST(CMapDataBase, ExtentInDegreesIsStoredOrConverted)
    {
    TestDataBase db;
    const Point2<double> min = WebMercator()->Project(Point2<double>(-1, 50));
    const Point2<double> max = WebMercator()->Project(Point2<double>(2, 52));
    db.SetExtent(RectFP(min, max).Rounded());
    // With no stored value the map extent is converted through the projection.
    const RectFP converted = db.ExtentInDegrees();
    EXPECT_NEAR(converted.min.x, -1, 1e-6);
    EXPECT_NEAR(converted.min.y, 50, 1e-6);
    EXPECT_NEAR(converted.max.x, 2, 1e-6);
    EXPECT_NEAR(converted.max.y, 52, 1e-6);
    db.SetExtentInDegrees(RectFP(1, 2, 3, 4));
    // A stored extent in degrees is given back as it was set.
    EXPECT_EQ(db.ExtentInDegrees(), RectFP(1, 2, 3, 4));
    }

TEST(CMapDataBase, DistancesInMetres)
    {
    TestDataBase db;
    const auto map = [&](double lon, double lat) { return Rounded(db.DegreesToMapCoordinates(Point2<double>(lon, lat))); };
    const Point a = map(0, 0);
    const Point b = map(0.5, 1);
    const Point2<double> aDegrees = db.MapCoordinatesToDegrees(Point2<double>(a));
    const Point2<double> bDegrees = db.MapCoordinatesToDegrees(Point2<double>(b));
    // The map-point distance equals the ellipsoid great-circle distance between the same points in
    // degrees.
    EXPECT_DOUBLE_EQ(db.DistanceInMetersBetweenMapPoints(a, b),
                     GreatCircleDistanceInMetersUsingEllipsoid(aDegrees.x, aDegrees.y, bDegrees.x, bDegrees.y));

    // On the sphere of 6378137 m one degree of latitude is 111319.49 m.
    constexpr double KDegree = 6378137 * 3.14159265358979323846 / 180;
    const auto square = NewObject(MapObjectType::KPolygon, "land", 1, { map(-1, -1), map(1, -1), map(1, 1), map(-1, 1) });
    // A point inside the polygon is 0 metres from it.
    EXPECT_EQ(db.DistanceInMetersToMapObject(a, *square), 0);
    // Outside the square the nearest point lies on its closing edge, from (-1, 1) back to (-1, -1).
    EXPECT_NEAR(db.DistanceInMetersToMapObject(map(-2, 0), *square), KDegree, 1);
    const auto line = NewObject(MapObjectType::KLine, "road", 2, { map(-1, 1), map(1, 1) });
    // a at (0, 0) is one degree of latitude from the line at latitude 1.
    EXPECT_NEAR(db.DistanceInMetersToMapObject(a, *line), KDegree, 1);
    EXPECT_EQ(db.DistanceInMetersToMapObject(map(0, 1), *line), 0);
    const auto points = NewObject(MapObjectType::KPoint, "poi", 3, { map(0, 2), map(0, -1) });
    // Of the two points, (0, -1) is nearer, one degree away.
    EXPECT_NEAR(db.DistanceInMetersToMapObject(a, *points), KDegree, 1);

    CBasicMapObject empty(RefCountedString("poi"), MapObjectType::KPoint, nullptr, 4, 0);
    // An object with no geometry is 0 metres away for points and lines.
    EXPECT_EQ(db.DistanceInMetersToMapObject(a, empty), 0);
    empty.SetType(MapObjectType::KLine);
    EXPECT_EQ(db.DistanceInMetersToMapObject(a, empty), 0);
    empty.SetType(MapObjectType(4));
    // Type 4 is not a known type, and the distance reports corruption.
    EXPECT_EQ(ResultOf([&] { db.DistanceInMetersToMapObject(a, empty); }), KErrorCorrupt);
    }

TEST(CMapDataBase, CompatibilityNeedsTheSamePointFormatAndProjectionText)
    {
    TestDataBase a;
    TestDataBase b;
    // Two default databases share point format and projection.
    EXPECT_TRUE(a.IsCompatible(b));
    b.SetProjection(std::make_shared<Projection>(String(KWebMercatorProj4Text)));
    // A projection made from the same text counts as the same.
    EXPECT_TRUE(a.IsCompatible(b));
    b.SetProjection(std::make_shared<Projection>(String(KPlateCarreeProj4Text)));
    EXPECT_FALSE(a.IsCompatible(b));
    a.SetProjection(nullptr);
    b.SetProjection(nullptr);
    // Two databases both without a projection are compatible, but one with and one without are
    // not.
    EXPECT_TRUE(a.IsCompatible(b));
    b.SetProjection(WebMercator());
    EXPECT_FALSE(a.IsCompatible(b));
    EXPECT_FALSE(b.IsCompatible(a));
    a.SetProjection(WebMercator());
    a.SetPointFormat(7);
    // A different point format alone breaks compatibility.
    EXPECT_FALSE(a.IsCompatible(b));
    }

TEST(CMapDataBase, StateAndItsCopy)
    {
    auto db = RoadsAndWater();
    EXPECT_EQ(db->Layers(), 3u);
    EXPECT_TRUE(*db->Layer(2) == String("road/minor"));
    EXPECT_EQ(db->LayerIndex(String("water")), 1);
    EXPECT_EQ(db->LayerIndex(String("Water")), -1);
    EXPECT_EQ(db->LayerIndex(String("road/")), -1);
    // AppendLayer adds a name even when it is already there, making 4 layers.
    db->AppendLayer(String("water"));
    EXPECT_EQ(db->Layers(), 4u);

    EXPECT_EQ(db->CombinedHandleAndState(), 0u);
    db->SetHandle(0x10001);
    db->IncrementChangeCount();
    db->IncrementChangeCount();
    // The handle 0x10001 goes to the high 32 bits and the change count, 2, to the low 32 bits.
    EXPECT_EQ(db->CombinedHandleAndState(), 0x0001000100000002u);
    // Defaults: point format 8, file kind -1, enabled and not a tile.
    EXPECT_EQ(db->PointFormat(), 8);
    EXPECT_EQ(db->FileKind(), -1);
    EXPECT_TRUE(db->Enabled());
    EXPECT_FALSE(db->Tile().IsTile());

    db->SetTile(TileXYZ(3, 4, 5));
    db->SetEnabled(false);
    db->SetName("roads.hvm");
    db->SetFileVersion(3, DataVersion(8, 2));
    TestDataBase copy;
    copy.CopyHelper(*db);
    EXPECT_EQ(copy.CombinedHandleAndState(), db->CombinedHandleAndState());
    EXPECT_FALSE(copy.Enabled());
    EXPECT_EQ(copy.Name(), "roads.hvm");
    EXPECT_EQ(copy.FileVersion(), DataVersion(8, 2));
    EXPECT_EQ(copy.FileKind(), 3);
    EXPECT_EQ(copy.Layers(), 4u);
    // The copy shares the layer name objects rather than making new ones.
    EXPECT_EQ(&*copy.Layer(0), &*db->Layer(0));
    EXPECT_EQ(copy.Extent(), db->Extent());
    EXPECT_EQ(copy.Projection(), db->Projection());
    // The tile address stays with the database it belongs to.
    EXPECT_FALSE(copy.Tile().IsTile());
    // Copying a database onto itself leaves its layers intact.
    copy.CopyHelper(copy);
    EXPECT_EQ(copy.Layers(), 4u);
    }

TEST(CMapDataBase, OperationsAKindDoesNotOfferFailWith7)
    {
    TestDataBase db;
    // Each operation a database kind does not offer either fails with KErrorUnimplemented or gives
    // an empty default.
    EXPECT_EQ(ResultOf([&] { db.ThreadSafeCopy(true); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { db.LoadObjectById(1); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { db.ReverseGeocode(0, 0, "en"); }), KErrorUnimplemented);
    EXPECT_EQ(int(db.OnlineRouterType()), 0);
    EXPECT_EQ(db.GetWritableDataBaseInterface(), nullptr);
    EXPECT_EQ(db.MetaData(), nullptr);
    EXPECT_EQ(db.RouteInfoStream(10), nullptr);
    EXPECT_EQ(db.TableInfo(10).position, 0);
    EXPECT_EQ(db.TableInfo(10).end, 0);
    }

TEST(MWritableMapDataBase, BulkInsertionGivesEveryObjectANewId)
    {
    RecordingWritable writable;
    Objects objects;
    objects.push_back(NewObject(MapObjectType::KLine, "road", 17, { { 0, 0 }, { 10, 20 } }, "Lane"));
    objects.back()->SetFeatureInfo(FeatureInfo(FeatureType(9)));
    objects.push_back(NewObject(MapObjectType::KPoint, "poi", 18, { { 5, 5 } }));
    // The default bulk insertion inserts each object in turn, passing the replace flag.
    writable.InsertMapObjects(objects, true);
    ASSERT_EQ(writable.inserted.size(), 2u);
    EXPECT_EQ(writable.inserted[0].type, MapObjectType::KLine);
    EXPECT_TRUE(writable.inserted[0].layer == String("road"));
    EXPECT_EQ(writable.inserted[0].box, Rect(0, 0, 10, 20));
    EXPECT_TRUE(writable.inserted[0].attributes == String("Lane"));
    EXPECT_EQ(writable.inserted[0].featureInfo, FeatureInfo(FeatureType(9)).Word());
    // Every insertion asks for a new id by passing 0, whatever the object's own id.
    EXPECT_EQ(writable.inserted[0].id, 0u);
    EXPECT_TRUE(writable.inserted[0].replace);
    EXPECT_EQ(writable.inserted[1].id, 0u);
    // The 99 written back does not change the caller's object.
    EXPECT_EQ(objects[0]->Id(), 17u);

    MemoryInputStream in(nullptr, 0);
    // Reading is not offered by the default writable interface.
    EXPECT_EQ(ResultOf([&] { writable.Read(in, FileType::KHvmsFile); }), KErrorUnimplemented);
    }

TEST(CMapDataAccessor, OpensAFileAndNamesTheDataBaseAfterIt)
    {
    const std::string directory = TemporaryDirectory("map_database_test");
    const std::string name = directory + "/tiny.bin";
    // A three-byte file, so the stream length can be checked.
    std::ofstream(name, std::ios::binary) << "abc";
    RecordingAccessor accessor;
    const std::unique_ptr<CMapDataBase> db = accessor.NewDataBase(String(name));
    // The database is named after the path it was opened from.
    EXPECT_EQ(db->Name(), name);
    ASSERT_NE(db->Stream(), nullptr);
    EXPECT_EQ(db->Stream()->StreamLength(), 3);
    // A missing file fails with some error.
    EXPECT_EQ(ResultOf([&] { accessor.NewDataBase(String(directory + "/missing.bin")); }) != 0, true);
    EXPECT_EQ(ResultOf([&] { accessor.NewOnlineDataBase(String("http://x"), ""); }), KErrorUnimplemented);
    // -1 means no writable map type is offered.
    EXPECT_EQ(accessor.WritableMapType(), -1);
    std::filesystem::remove_all(directory);
    }

TEST(CMapDataBase, TheStreamNamesTheDataBase)
    {
    class NamedStream: public UnknownLengthStream
        {
        public:
        NamedStream(): UnknownLengthStream(nullptr, 0) { }
        // Only the name matters here; the stream has no data.
        std::string StreamName() const override { return "map.hvm"; }
        };
    RecordingAccessor accessor;
    const std::unique_ptr<CMapDataBase> db = accessor.NewDataBase(std::make_unique<NamedStream>());
    // Opened from a stream, the database takes the stream's name.
    EXPECT_EQ(db->Name(), "map.hvm");
    EXPECT_NE(db->Stream(), nullptr);
    // A null stream is refused as an invalid parameter.
    EXPECT_EQ(ResultOf([&] { accessor.NewDataBase(std::unique_ptr<InputStream>()); }), KErrorInvalidParameter);
    }

TEST(CMapDataBase, WriteRefusesWhatItCannotWriteAndNeverLeavesAPart)
    {
    const std::string directory = TemporaryDirectory("map_database_test");
    const std::string target = directory + "/saved.map";
    std::ofstream(target, std::ios::binary) << "the old contents";
    auto db = RoadsAndWater();

    // GPX is never written; nothing is made.
    EXPECT_EQ(ResultOf([&] { db->Write(String(target), FileType::KGpxFile); }), KErrorUnimplemented);
    // Neither GPX nor an unknown file type can be written.
    EXPECT_EQ(ResultOf([&] { db->Write(String(target), FileType(0)); }), KErrorUnimplemented);
    db->SetPointFormat(7);
    // A point format of 7 cannot be written to SQLite.
    EXPECT_EQ(ResultOf([&] { db->Write(String(target), FileType::KSqliteFile); }), KErrorUnimplemented);
    db->SetPointFormat(8);

    // Every kind whose writer fails leaves the old file as it was, and nothing beside it (the
    // serialised in-memory form's failures are tested with its writer).
    db->failSearch = 9;
    // The cursor fails while each of these files is written.
    for (FileType type: { FileType::KKmlFile, FileType::KSqliteFile })
        {
        EXPECT_NE(ResultOf([&] { db->Write(String(target), type); }), KErrorNone) << int(type);
        EXPECT_EQ(FileContents(target), "the old contents");
        }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry: std::filesystem::directory_iterator(directory))
        entries++;
    // Only the target remains: no partial or temporary file was left beside it.
    EXPECT_EQ(entries, 1u);
    std::filesystem::remove_all(directory);
    }
