/*
 * Checks how CMapStore loads map objects: how it files them by level, layer, conditional style and
 * kind, which databases it asks and with what query, and how the purpose filters labels. Further
 * tests cover how it treats old building files, bad style indexes, a failing search, views and
 * unprojection. Each test adds objects to the databases of a TStoreFixture and builds a store
 * either through its Store helper or straight from the fixture's map. The Store helper's arguments
 * give the purpose, draw parameters, two flags that choose the databases, and an area.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "graphics/icons/icon.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "render/map_store.h"
#include "map_store_test_support.h"
#include "style/draw_param.h"
#include "style/map_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(MapStore, ObjectsAreFiledByLevelLayerStyleAndKind)
    {
    TStoreFixture f;
    ASSERT_EQ(f.style->layers[KRoad]->conditionalStyles.size(), 2u);
    f.db->Add(Object(MapObjectType::KLine, "road", 1, { Point(10, 10), Point(20, 20) }));
    auto major = Object(MapObjectType::KLine, "road", 2, { Point(10, 10), Point(30, 20) });
    major->SetStringAttribute(String("major"), String("yes"));
    f.db->Add(std::move(major));
    f.db->Add(Object(MapObjectType::KLine, "road", 3, { Point(10, 10), Point(20, 40) }, 12));
    f.db->Add(Object(MapObjectType::KPolygon, "building", 4, { Point(10, 10), Point(20, 10), Point(20, 20) }, 12));
    f.db->Add(Object(MapObjectType::KPoint, "poi", 5, { Point(50, 50) }, 7));
    f.db->Add(Object(MapObjectType::KLine, "poi", 6, { Point(50, 50), Point(60, 60) }, 7));
    // The river layer is not in the style, so this object is left out and six remain.
    f.db->Add(Object(MapObjectType::KLine, "river", 7, { Point(50, 50), Point(60, 60) }));

    const CMapStore store = f.Store();
    EXPECT_EQ(store.ObjectCount(), 6u);
    EXPECT_EQ(store.Style(), f.style);
    EXPECT_EQ(store.Generation(), 7u);
    // Level field 12 is level -4, which comes before 0.
    ASSERT_EQ(store.Levels().size(), 3u);
    // Levels come in ascending order: -4, 0, then 7 from the poi objects' level field.
    EXPECT_EQ(store.Levels()[0].level, -4);
    EXPECT_EQ(store.Levels()[1].level, 0);
    EXPECT_EQ(store.Levels()[2].level, 7);

    const CMapLevelStore& low = store.Levels()[0];
    ASSERT_EQ(low.layerStores.size(), 2u);
    // Within a level the layer stores follow the layer order, road before building.
    EXPECT_EQ(low.layerStores[0]->layerIndex, KRoad);
    EXPECT_EQ(low.layerStores[0]->level, -4);
    EXPECT_EQ(low.layerStores[1]->layerIndex, KBuilding);
    EXPECT_EQ(Ids(low.layerStores[0]->List(0, MapObjectType::KLine)), std::vector<uint64_t> { 3 });
    EXPECT_EQ(Ids(low.layerStores[1]->List(0, MapObjectType::KPolygon)), std::vector<uint64_t> { 4 });

    // The same layer on another level has a store of its own.
    const CMapLayerStore& road = *store.Levels()[1].layerStores.at(0);
    EXPECT_EQ(road.layerIndex, KRoad);
    EXPECT_EQ(road.styleCount, 2u);
    // objects holds 8 entries for this layer of 2 styles, whatever they contain. Object 2 has
    // major=yes and goes to style 1.
    EXPECT_EQ(road.objects.size(), 8u);
    EXPECT_EQ(Ids(road.List(0, MapObjectType::KLine)), std::vector<uint64_t> { 1 });
    EXPECT_EQ(Ids(road.List(1, MapObjectType::KLine)), std::vector<uint64_t> { 2 });

    const CMapLayerStore& poi = *store.Levels()[2].layerStores.at(0);
    EXPECT_EQ(Ids(poi.List(0, MapObjectType::KPoint)), std::vector<uint64_t> { 5 });
    // A point and a line of one layer and style go to separate lists.
    EXPECT_EQ(Ids(poi.List(0, MapObjectType::KLine)), std::vector<uint64_t> { 6 });
    // Objects stay in map coordinates.
    EXPECT_EQ(poi.List(0, MapObjectType::KPoint)[0]->ContourByIndex(0).Point(0).ToPoint(), Point(50, 50));
    }

TEST(MapStore, DatabasesOutsideTheAreaDisabledOrOfTheOtherKindAreNotAsked)
    {
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KPoint, "poi", 1, { Point(50, 50) }));
    uint64_t id = 0;
    // A second poi point goes into the in-memory map, so a store over both databases has two
    // objects.
    f.dataSet->InsertPointMapObject(FrameworkMapDataSet::KMemoryMapHandle, String("poi"), Point(60, 60), String(""), FeatureInfo(), id, false);
    const std::shared_ptr<CMapDataBase> memory = f.dataSet->MapDb(FrameworkMapDataSet::KMemoryMapHandle, false);

    CMapStore both = f.Store();
    EXPECT_EQ(both.ObjectCount(), 2u);
    // DataStates lists the combined handle and state of each database asked, sorted, so the
    // expectation is sorted too.
    std::vector<uint64_t> states { f.db->CombinedHandleAndState(), memory->CombinedHandleAndState() };
    std::sort(states.begin(), states.end());
    EXPECT_EQ(both.DataStates(), states);

    // With the flags true and false only the fixture's database is asked; with false and true only
    // the in-memory one is.
    const CMapStore readOnly = f.Store(KGeometryPurpose, nullptr, true, false);
    EXPECT_EQ(readOnly.ObjectCount(), 1u);
    EXPECT_EQ(readOnly.DataStates(), std::vector<uint64_t> { f.db->CombinedHandleAndState() });
    const CMapStore writable = f.Store(KGeometryPurpose, nullptr, false, true);
    ASSERT_EQ(writable.ObjectCount(), 1u);
    EXPECT_EQ(writable.DataStates(), std::vector<uint64_t> { memory->CombinedHandleAndState() });

    // The in-memory map's extent is the one point: a rectangle beside it leaves it out.
    const size_t queries = f.db->queries.size();
    const CMapStore beside = f.Store(KGeometryPurpose, nullptr, true, true, Rect(0, 0, 55, 55));
    EXPECT_EQ(beside.DataStates(), std::vector<uint64_t> { f.db->CombinedHandleAndState() });
    // The fixture's database is still queried for this rectangle.
    EXPECT_GT(f.db->queries.size(), queries);
    f.db->SetEnabled(false);
    const size_t before = f.db->queries.size();
    // A disabled database is skipped before any query, and only the in-memory point is loaded.
    const CMapStore disabled = f.Store();
    EXPECT_EQ(f.db->queries.size(), before);
    EXPECT_EQ(disabled.ObjectCount(), 1u);

    // Nothing in the area: no levels.
    f.db->SetEnabled(true);
    // Only the fixture database is allowed by the flags, and its objects lie outside this
    // rectangle.
    const CMapStore empty = f.Store(KGeometryPurpose, nullptr, true, false, Rect(200000, 200000, 300000, 300000));
    EXPECT_TRUE(empty.Levels().empty());
    EXPECT_EQ(empty.ObjectCount(), 0u);
    EXPECT_TRUE(empty.DataStates().empty());
    }

TEST(MapStore, QueriesCarryTheAreaPurposeAndDisabledLayers)
    {
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KPoint, "poi", 1, { Point(50, 50) }));
    f.db->Add(Object(MapObjectType::KLine, "road", 2, { Point(50, 50), Point(70, 50) }));
    auto drawParam = std::make_shared<CMapDrawParam>();
    drawParam->DisableLayer(String("road"));
    // Road is disabled in the draw parameters, so only the poi point loads and no query names the
    // road layer.
    const CMapStore store = f.Store(KGeometryPurpose, drawParam, true, true, Rect(-10, -20, 30000, 40000));
    EXPECT_EQ(store.ObjectCount(), 1u);
    ASSERT_FALSE(f.db->queries.empty());
    for (const LayerDataParam& query: f.db->queries)
        {
        // Each query clips to the requested rectangle, and for the geometry purpose its clip
        // operation is 0.
        EXPECT_EQ(query.clip.Bounds(), Rect(-10, -20, 30000, 40000));
        EXPECT_EQ(query.purpose, KGeometryPurpose);
        EXPECT_EQ(query.clipOperation, 0);
        EXPECT_FALSE(query.layer == "road");
        }
    // The arena was lent for the load and taken back.
    EXPECT_EQ(f.db->arenaEvents, (std::vector<bool> { true, false }));
    }

TEST(MapStore, LabelsOnlyKeepObjectsWithTextOrIcon)
    {
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KPoint, "poi", 1, { Point(50, 50) }));
    f.db->Add(Object(MapObjectType::KPoint, "poi", 2, { Point(50, 50) }, 0, "Cafe"));
    auto attributed = Object(MapObjectType::KPoint, "poi", 3, { Point(50, 50) });
    attributed->SetStringAttribute(String("kind"), String("x"));
    f.db->Add(std::move(attributed));
    // With no icon in the style, two of the three points are kept for labels. Giving the style an
    // icon keeps all three.
    EXPECT_EQ(f.Store(KLabelPurpose).ObjectCount(), 2u);
    f.style->layers[KPoi]->conditionalStyles[0]->style.icon =
        std::make_shared<CPathIcon>(String("M 0 0 L 1 0 L 1 1 z"), 1, Paint(), Paint(), 0, false);
    EXPECT_EQ(f.Store(KLabelPurpose).ObjectCount(), 3u);

    // From a view, labels only when the draw parameters draw no map objects.
    auto drawParam = std::make_shared<CMapDrawParam>();
    drawParam->drawMapObjects = false;
    f.style->layers[KPoi]->conditionalStyles[0]->style.icon = nullptr;
    // Built from the map with draw parameters that draw no map objects, the store loads for
    // labels, as the last query's purpose shows.
    const CMapStore labels(*f.map, drawParam, RectFP(KArea), false, false);
    EXPECT_EQ(labels.ObjectCount(), 2u);
    EXPECT_EQ(f.db->queries.back().purpose, KLabelPurpose);
    // Without draw parameters and with the last flag true, it loads for drawing, with clip
    // operation 1.
    const CMapStore drawing(*f.map, nullptr, RectFP(KArea), false, true);
    EXPECT_EQ(drawing.ObjectCount(), 3u);
    EXPECT_EQ(f.db->queries.back().purpose, KDrawingPurpose);
    EXPECT_EQ(f.db->queries.back().clipOperation, 1);
    }

TEST(MapStore, OldMapFilesHaveTheirBuildingsTurnedRound)
    {
    for (const DataVersion version: { DataVersion(7, 3), DataVersion(8, 0), DataVersion(8, 1) })
        {
        TStoreFixture f;
        f.db->SetFileVersion(CMapDataBase::KMapFileKind, version);
        f.db->Add(Object(MapObjectType::KPolygon, "building", 1, { Point(10, 10), Point(20, 10), Point(20, 20) }));
        f.db->Add(Object(MapObjectType::KPolygon, "poi", 2, { Point(10, 10), Point(20, 10), Point(20, 20) }));
        const CMapStore store = f.Store();
        // Versions 7.3 and 8.0 count as old: their building contour is reversed, so (20, 20) comes
        // first and (10, 10) last. Version 8.1 keeps the order.
        const bool old = version <= DataVersion(8, 0);
        const MapObject& building = *store.Levels()[0].layerStores[0]->List(0, MapObjectType::KPolygon).at(0);
        EXPECT_EQ(building.ContourByIndex(0).Point(0).ToPoint(), old ? Point(20, 20) : Point(10, 10)) << version.majorVersion;
        EXPECT_EQ(building.ContourByIndex(0).Point(2).ToPoint(), old ? Point(10, 10) : Point(20, 20));
        // The poi polygon of the same file is not reversed in any version.
        const MapObject& plain = *store.Levels()[0].layerStores[1]->List(0, MapObjectType::KPolygon).at(0);
        EXPECT_EQ(plain.ContourByIndex(0).Point(0).ToPoint(), Point(10, 10));
        }
    // Another kind of database keeps the order.
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KPolygon, "building", 1, { Point(10, 10), Point(20, 10), Point(20, 20) }));
    EXPECT_EQ(f.Store().Levels()[0].layerStores[0]->List(0, MapObjectType::KPolygon).at(0)->ContourByIndex(0).Point(0).ToPoint(),
              Point(10, 10));
    }

// The indexes in an object's user data come from the map data: those outside the style are dropped.
TEST(MapStore, ObjectsWithIndexesOutsideTheStyleAreDropped)
    {
    // Objects pushed to prepared carry their own layer and style indexes in their user data.
    auto prepared = std::make_unique<PreparedDataBase>();
    PreparedDataBase* db = prepared.get();
    TStoreFixture f(std::move(prepared));
    struct Case { uint32_t layer, style; MapObjectType type; bool kept; };
    // Kept: road style 1 as a line, since road has two styles, and poi style 0 as an array.
    // Dropped: road style 2, layer 3, index 0xFFFFFFFF for layer or style, and the kinds 4 and -1.
    const Case cases[] = {
        { KRoad, 1, MapObjectType::KLine, true },
        { KRoad, 2, MapObjectType::KLine, false },
        { KPoi, 0, MapObjectType::KArray, true },
        { 3, 0, MapObjectType::KPoint, false },
        { 0xFFFFFFFF, 0, MapObjectType::KPoint, false },
        { KPoi, 0xFFFFFFFF, MapObjectType::KPoint, false },
        { KPoi, 0, MapObjectType(4), false },
        { KPoi, 0, MapObjectType(-1), false },
    };
    uint64_t id = 1;
    for (const Case& c: cases)
        {
        auto object = Object(MapObjectType::KPoint, "poi", id++, { Point(50, 50) });
        object->SetType(c.type);
        UserData userData;
        // The layer index goes in the high half of the user data and the style index in the low
        // half.
        userData.SetHigh(c.layer);
        userData.SetLow(c.style);
        object->SetUserData(userData);
        db->prepared.push_back(std::move(object));
        }
    const CMapStore store = f.Store();
    EXPECT_EQ(store.ObjectCount(), 2u);
    const CMapLevelStore& level = store.Levels().at(0);
    ASSERT_EQ(level.layerStores.size(), 2u);
    // Ids 1 and 3, the first and third cases, are the kept objects, filed by the indexes they
    // carried.
    EXPECT_EQ(Ids(level.layerStores[0]->List(1, MapObjectType::KLine)), std::vector<uint64_t> { 1 });
    EXPECT_EQ(Ids(level.layerStores[1]->List(0, MapObjectType::KArray)), std::vector<uint64_t> { 3 });
    }

TEST(MapStore, AFailingDatabaseFailsTheStore)
    {
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KPoint, "poi", 1, { Point(50, 50) }));
    // The database's search is made to fail, so building the store throws the Result, here
    // KErrorIo.
    f.db->failSearch = 9;
    try
        {
        f.Store();
        // Reached only if building the store did not throw.
        ADD_FAILURE();
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorIo);
        }
    }

TEST(MapStore, ViewsProjectTheirStores)
    {
    TStoreFixture f;
    f.db->Add(Object(MapObjectType::KLine, "road", 1, { Point(1000, 2000), Point(3000, 500) }));
    f.map->SetScale(5000);
    f.map->SetRotationDegrees(20);
    // A store built from a scaled and rotated map holds display coordinates, equal to what the map
    // transform gives for the same point.
    const CMapStore store(*f.map, nullptr, RectFP(KArea), false, false);
    const MapObject& road = *store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KLine).at(0);
    Point display;
    f.map->MapTransform().Project(Point(1000, 2000), display, true);
    EXPECT_EQ(road.ContourByIndex(0).Point(0).ToPoint(), display);

    // A clip region: only its bounds count.
    Outline triangle;
    Contour& contour = triangle.AppendContour();
    for (const Point& p: { Point(0, 0), Point(5000, 0), Point(0, 5000) })
        contour.AppendPoint(OutlinePoint(p));
    contour.SetClosed(true);
    const CMapStore clipped(*f.map, nullptr, ClipRegion(triangle), false);
    EXPECT_EQ(clipped.ObjectCount(), 1u);
    // The query's clip is the triangle's bounding rectangle.
    EXPECT_EQ(f.db->queries.back().clip.Bounds(), Rect(0, 0, 5000, 5000));

    // A rectangle beyond the 32-bit range, as a view in perspective gives, is held to it.
    const CMapStore vast(*f.map, nullptr, RectFP(-1e12, -1e12, 1e12, 1e12), false, false);
    EXPECT_EQ(vast.ObjectCount(), 1u);
    // A rectangle of plus or minus 1e12 is held to Rect::Largest in the query, and the road is
    // still loaded.
    EXPECT_EQ(f.db->queries.back().clip.Bounds(), Rect::Largest());
    }

TEST(MapStore, UnProjectingGivesScaledDegrees)
    {
    TStoreFixture f;
    const Point2<double> map = WebMercator()->Project(Point2<double>(10, 20));
    f.db->Add(Object(MapObjectType::KPoint, "poi", 1, { Point(Round(map.x), Round(map.y)) }));
    // The point lies far from the origin, so the database extent and the store area are the
    // largest rectangle.
    f.db->SetExtent(Rect::Largest());
    CMapStore store = f.Store(KGeometryPurpose, nullptr, true, true, Rect::Largest());
    // UnProject turns the loaded point back into degrees scaled by 2097152, so 10 and 20 degrees
    // give about 20971520 and 41943040, within 2 for rounding.
    store.UnProject(*WebMercator());
    const Point p = store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KPoint).at(0)->ContourByIndex(0).Point(0).ToPoint();
    EXPECT_NEAR(p.x, 10 * 2097152, 2);
    EXPECT_NEAR(p.y, 20 * 2097152, 2);
    }
