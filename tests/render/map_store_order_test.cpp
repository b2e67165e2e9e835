/*
 * Checks the order and extra geometry CMapStore gives objects as it files them. Road lines are
 * sorted by class, route type and id, and building polygons without a height come before those
 * with one. Point icons with an angle get a second contour point for their direction, which allows
 * for grid north under a transverse Mercator projection. CreateLabelIndex builds label groups.
 * Each test fills a TStoreFixture's database, builds a store and reads one list of the first
 * level. RouteWord packs a class in the low bits and a route type from bit 6 up, and Minus turns
 * the second contour point into a direction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/projection.h"
#include "graphics/icons/icon.h"
#include "map_store_test_support.h"
#include "render/map_store.h"
#include "style/map_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::shared_ptr<CIcon> Triangle()
    {
    return std::make_shared<CPathIcon>(String("M 0 0 L 10 0 L 10 10 z"), 1, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    }

Point Minus(const Point& aA, const Point& aB)
    {
    return Point(aA.x - aB.x, aA.y - aB.y);
    }

FeatureInfo RouteWord(unsigned aClass, unsigned aRouteType = 0)
    {
    return FeatureInfo::FromWord(aClass | aRouteType << 6);
    }

} // namespace

TEST(MapStoreOrder, LinesAreSortedBridgesFirstThenByTypeAndId)
    {
    TStoreFixture f;
    struct Line { uint64_t id; FeatureInfo featureInfo; };
    const Line lines[] = {
        { 10, RouteWord(3, 8) },        // an ordinary road of a minor type
        { 11, RouteWord(2, 8) },        // a tunnel
        { 12, RouteWord(1, 8) },        // a bridge
        { 13, RouteWord(3, 0) },        // a motorway: its geocode type sorts it before minor roads
        { 5, RouteWord(1, 8) },         // another bridge, of a smaller id
        { 9, RouteWord(3, 8) },
    };
    for (const Line& line: lines)
        {
        auto object = Object(MapObjectType::KLine, "road", line.id, { Point(10, 10), Point(20, 20) });
        object->SetFeatureInfo(line.featureInfo);
        f.db->Add(std::move(object));
        }
    const CMapStore store = f.Store();
    const std::vector<uint64_t> ids = Ids(store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KLine));
    // Bridges of class 1 come first, by id 5 then 12, then the class 2 tunnel. Class 3 follows by
    // route type, 0 before 8, and last by id, 9 before 10.
    const std::vector<uint64_t> want { 5, 12, 11, 13, 9, 10 };
    EXPECT_EQ(ids, want);
    }

TEST(MapStoreOrder, BuildingsWithoutHeightsComeFirst)
    {
    TStoreFixture f;
    // Null leaves _t unset, and the empty string counts as no height because the check below tests
    // for a non-empty value: three of each.
    const char* tops[] = { "10", nullptr, "20", nullptr, "", "5" };
    uint64_t id = 1;
    for (const char* top: tops)
        {
        auto building = Object(MapObjectType::KPolygon, "building", id++, { Point(10, 10), Point(20, 10), Point(20, 20) });
        if (top)
            building->SetStringAttribute(String("_t"), String(top));
        f.db->Add(std::move(building));
        }
    // The poi layer is no 3-D style: it keeps the display order.
    f.db->Add(Object(MapObjectType::KPolygon, "poi", 7, { Point(10, 10), Point(20, 10), Point(20, 20) }));
    CMapStore store = f.Store();
    std::vector<std::unique_ptr<MapObject>>& list = store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KPolygon);
    ASSERT_EQ(list.size(), 6u);
    for (size_t i = 0; i < list.size(); i++)
        {
        const bool hasTop = list[i]->StringAttributes().Attribute(String("_t")).Length() > 0;
        // The first three have no height, whatever their load order.
        EXPECT_EQ(hasTop, i >= 3) << i;
        }
    // Again after a change, as clipping does.
    std::swap(list[0], list[5]);
    // After the swap the list starts with a building that has a height. SortBuildings puts one
    // without a height back in front and one with a height at the end.
    store.SortBuildings();
    EXPECT_EQ(list[0]->StringAttributes().Attribute(String("_t")).Length(), 0u);
    EXPECT_GT(list[5]->StringAttributes().Attribute(String("_t")).Length(), 0u);
    }

TEST(MapStoreOrder, IconsWithAnAngleAreGivenTheirDirection)
    {
    TStoreFixture f;
    struct Case { const char* angle; double styleAngle; bool oriented; Point direction; };
    // Directions are 1024 long, with 0 degrees north along +y and 90 east along +x. The _angle
    // attribute wins over the style angle, as 270 with a style of 180 gives west. A style angle
    // alone orients an icon without the attribute.
    const Case cases[] = {
        { "90", 0, true, Point(1024, 0) },
        { nullptr, 0, false, Point() },
        { "0", 0, true, Point(0, 1024) },        // an attribute of 0 still points north
        { nullptr, 180, true, Point(0, -1024) },
        { "270", 180, true, Point(-1024, 0) },
        { "1000", 0, true, Point(0, 0) },        // beyond a whole turn: no direction
    };
    for (const Case& c: cases)
        {
        // A new fixture per case, since each case adds an object of id 1 and reads the first
        // point.
        TStoreFixture g;
        TObjectStyle& style = g.style->layers[KPoi]->conditionalStyles[0]->style;
        style.icon = Triangle();
        style.angle = c.styleAngle;
        auto point = Object(MapObjectType::KPoint, "poi", 1, { Point(5000, 6000) });
        // User data is set so the test can see that an oriented object has it reset to the
        // default.
        point->SetUserData(UserData(12345));
        if (c.angle)
            point->SetStringAttribute(String("_angle"), String(c.angle));
        g.db->Add(std::move(point));
        const CMapStore store = g.Store();
        const MapObject& object = *store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KPoint).at(0);
        const ContourView contour = object.ContourByIndex(0);
        // An oriented icon has two points: the position, and the position plus its direction.
        ASSERT_EQ(contour.Points(), c.oriented ? 2u : 1u) << (c.angle ? c.angle : "none");
        EXPECT_EQ(contour.Point(0).ToPoint(), Point(5000, 6000));
        if (c.oriented)
            {
            EXPECT_EQ(Minus(contour.Point(1).ToPoint(), Point(5000, 6000)), c.direction) << (c.angle ? c.angle : "none");
            EXPECT_EQ(object.UserData(), UserData());
            EXPECT_EQ(object.Id(), 1u);
            EXPECT_EQ(object.StringAttributes().Attribute(String("_angle")), String(c.angle ? c.angle : ""));
            }
        }

    // Without an icon nothing is oriented.
    auto point = Object(MapObjectType::KPoint, "poi", 1, { Point(5000, 6000) });
    point->SetStringAttribute(String("_angle"), String("45"));
    f.db->Add(std::move(point));
    EXPECT_EQ(f.Store().Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KPoint).at(0)->ContourByIndex(0).Points(), 1u);
    }

TEST(MapStoreOrder, GridNorthIsAllowedFor)
    {
    auto db = std::make_unique<TestDataBase>();
    TestDataBase* raw = db.get();
    TStoreFixture f(std::move(db));
    const auto utm = std::make_shared<Projection>(String("+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs"));
    raw->SetProjection(utm);
    TObjectStyle& style = f.style->layers[KPoi]->conditionalStyles[0]->style;
    style.icon = Triangle();
    // Far east of the zone's meridian grid north leans away from true north.
    const Point2<double> map = utm->Project(Point2<double>(11.9, 60));
    const Point p(Round(map.x), Round(map.y));
    auto point = Object(MapObjectType::KPoint, "poi", 1, { p });
    point->SetStringAttribute(String("_angle"), String("90"));
    raw->Add(std::move(point));
    // The point lies far from the origin, so both the database extent and the store's area are the
    // largest rectangle.
    raw->SetExtent(Rect::Largest());
    const CMapStore store = f.Store(KGeometryPurpose, nullptr, true, true, Rect::Largest());
    const ContourView contour = store.Levels().at(0).layerStores.at(0)->List(0, MapObjectType::KPoint).at(0)->ContourByIndex(0);
    ASSERT_EQ(contour.Points(), 2u);
    // The expected direction is the projection's own heading vector for 90 degrees at that map
    // point.
    EXPECT_EQ(Minus(contour.Point(1).ToPoint(), p), utm->HeadingVector(p.x, p.y, CoordType::KMap, 90, nullptr));
    EXPECT_NE(contour.Point(1).ToPoint().y, p.y);
    }

TEST(MapStoreOrder, LabelIndex)
    {
    TStoreFixture f;
    f.style->layers[KRoad]->conditionalStyles[0]->style.priority = 5;
    f.style->layers[KRoad]->conditionalStyles[1]->style.priority = 0;
    f.style->layers[KPoi]->conditionalStyles[0]->style.priority = -3;
    f.db->Add(Object(MapObjectType::KLine, "road", 1, { Point(10, 10), Point(20, 20) }, -1));
    f.db->Add(Object(MapObjectType::KLine, "road", 2, { Point(10, 10), Point(20, 20) }, 2));
    f.db->Add(Object(MapObjectType::KPolygon, "building", 3, { Point(10, 10), Point(20, 10), Point(20, 20) }, -1));
    f.db->Add(Object(MapObjectType::KPoint, "poi", 4, { Point(10, 10) }, 3));
    CMapStore store = f.Store();

    // The vector starts with one entry. The sizes checked below show that CreateLabelIndex does
    // not keep what was there.
    std::vector<TMapObjectGroup> groups { TMapObjectGroup() };
    store.CreateLabelIndex(groups, 0, 2, *f.style);
    struct Want { uint32_t layer; int32_t level; uint32_t style; int32_t priority; };
    // Priority first, then layer and style; one layer and style on two levels in either order.
    ASSERT_EQ(groups.size(), 6u);
    // Road style 1 appears twice because the road objects lie on two levels, each with its own
    // layer store. The building group, at priority 0 like road style 1, follows it.
    const Want wants[] = { { KPoi, 3, 0, -3 }, { KRoad, 0, 1, 0 }, { KRoad, 0, 1, 0 }, { KBuilding, -1, 0, 0 }, { KRoad, 0, 0, 5 },
                           { KRoad, 0, 0, 5 } };
    for (size_t i = 0; i < groups.size(); i++)
        {
        EXPECT_EQ(groups[i].layerStore->layerIndex, wants[i].layer) << i;
        EXPECT_EQ(groups[i].styleIndex, wants[i].style) << i;
        EXPECT_EQ(groups[i].priority, wants[i].priority) << i;
        // order packs the layer index in the high 16 bits and the style index in the low ones.
        EXPECT_EQ(groups[i].order, int32_t(wants[i].layer << 16) + int32_t(wants[i].style)) << i;
        // Road levels are not checked because the two road stores may come in either order.
        if (wants[i].layer != KRoad)
            {
            EXPECT_EQ(groups[i].layerStore->level, wants[i].level) << i;
            }
        }
    EXPECT_NE(groups[1].layerStore, groups[2].layerStore);

    // A range of layers; groups are listed whether their lists hold objects or not.
    store.CreateLabelIndex(groups, 1, 1, *f.style);
    ASSERT_EQ(groups.size(), 1u);
    // The one group for these arguments has an empty point list, yet it is still listed.
    EXPECT_TRUE(groups[0].layerStore->List(0, MapObjectType::KPoint).empty());
    store.CreateLabelIndex(groups, 2, 1, *f.style);
    EXPECT_TRUE(groups.empty());
    }
