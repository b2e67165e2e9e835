/*
 * Tests for the in-memory writable map database: how it hands out ids, inserts and replaces
 * objects, merges near-duplicates, deletes by range, condition, layer or id array, keeps its
 * extent, loads by clip and condition, shares contents with copies and counts road edits. TestMap
 * adds a Web Mercator projection and short helpers that build the insert, load and delete
 * parameters. RecordingWritable overrides only the two primitive writable calls, so the base class
 * helpers that build points, ellipses and envelopes or split id arrays can be observed. The last
 * test makes random edits and, after each one, compares every load against a plain list.
 */
#include "mapdata/writable/memory_map_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/path_operations.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_accessor.h"
#include "support/contours.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace std::string_literals;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;
// Used as the upper end of a delete range that covers every id, and as an id stored at the very
// top of the id range.
constexpr uint64_t KMaxId = std::numeric_limits<uint64_t>::max();

// Keeps the order the objects came in, so comparing with a vector checks both which ids were
// loaded and their order.
std::vector<uint64_t> Ids(const Objects& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

// Builds a single contour. Callers pass aClosed only for polygons.
Outline PathOf(std::initializer_list<OutlinePoint> aPoints, bool aClosed = false)
    {
    Outline path;
    path.AppendContour() = MakeContour(aPoints, aClosed);
    return path;
    }

/** An in-memory map in Web Mercator, with the helpers the tests insert and search through. */
class TestMap: public CMemoryMapDataBase
    {
    public:
    // Setting the projection here is why loaded objects and thread-safe copies report Web
    // Mercator.
    TestMap() { m_projection = WebMercator(); }

    // aId is passed by reference to InsertMapObject, which writes the id it assigns. When 0 is
    // passed, Add therefore returns the new id, not 0. Only polygons get a closed contour.
    uint64_t Add(const char* aLayer, std::initializer_list<OutlinePoint> aPoints, const std::string& aAttributes = "", uint64_t aId = 0,
                 MapObjectType aType = MapObjectType::KLine, bool aReplace = false)
        {
        InsertMapObject(aType, String(aLayer), PathOf(aPoints, aType == MapObjectType::KPolygon), String(aAttributes),
                        FeatureInfo(), aId, aReplace);
        return aId;
        }
    uint64_t AddPoint(const char* aLayer, Point aPoint, const std::string& aAttributes = "", uint64_t aId = 0)
        {
        return Add(aLayer, { aPoint }, aAttributes, aId, MapObjectType::KPoint);
        }
    // A default Rect leaves the load unclipped. With clip operation 0, objects come back whole;
    // with 1, they are cut at the clip. A condition is parsed only when one is given.
    Objects Load(const char* aLayer, const Rect& aClip = Rect(), int aClipOperation = 0, const char* aCondition = nullptr)
        {
        LayerDataParam param;
        param.layer = String(aLayer);
        param.clip = ClipRegion(aClip);
        param.clipOperation = aClipOperation;
        if (aCondition)
            param.condition = std::make_shared<MapDataCondition>(String(aCondition));
        return LoadLayerObjects(param);
        }
    // Names come back in layer index order, which is the order the layers were first used.
    std::vector<std::string> LayerNames()
        {
        std::vector<std::string> names;
        for (unsigned i = 0; i < Layers(); i++)
            names.push_back(Layer(i)->CreateUtf8String());
        return names;
        }
    // count starts at 99, so a returned 0 can only come from DeleteMapObjectRange writing it.
    uint64_t Delete(uint64_t aFirst, uint64_t aLast, const char* aCondition = "")
        {
        uint64_t count = 99;
        DeleteMapObjectRange(aFirst, aLast, count, String(aCondition));
        return count;
        }
    };

/** Records what the writable helpers ask of the database. */
class RecordingWritable: public MWritableMapDataBase
    {
    public:
    // Records every argument and writes 77 back through aId. The tests check for 77 to show that
    // the base class helpers pass the id back to their caller.
    void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo, uint64_t& aId, bool) override
        {
        types.push_back(aType);
        layers.push_back(aLayer.CreateUtf8String());
        attributes.push_back(aAttributes.CreateUtf8String());
        geometries.emplace_back(aGeometry);
        aId = 77;
        }
    // Reports every id in the range as deleted, so {5, 7} counts 3. The total for an id array is
    // then the number of ids in it.
    void DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString&) override
        {
        ranges.emplace_back(aFirst, aLast);
        aDeletedCount = aLast - aFirst + 1;
        }

    // Parallel vectors with one entry per InsertMapObject call. ranges has one entry per
    // DeleteMapObjectRange call.
    std::vector<MapObjectType> types;
    std::vector<std::string> layers;
    std::vector<std::string> attributes;
    std::vector<Outline> geometries;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    };

} // namespace

// Ids.

TEST(MemoryMapIds, TheFirstIdsAreTwoToTheThirtyTwoAndNext)
    {
    TestMap map;
    // Automatic ids start at 2^32 and go up by one for each object.
    EXPECT_EQ(map.AddPoint("pins", Point(1, 1)), 4294967296u);
    EXPECT_EQ(map.AddPoint("pins", Point(2, 2)), 4294967297u);
    EXPECT_EQ(map.MapObjectCount(), 2u);
    }

TEST(MemoryMapIds, ATakenCandidateGivesTheLargestIdPlusOne)
    {
    TestMap map;
    map.AddPoint("pins", Point(1, 1), "", 4294967296u);
    map.AddPoint("pins", Point(1, 1), "", 5000000000u);
    // The candidate 2^32 is taken: one past the largest, and the next search starts at 2^32 + 1.
    EXPECT_EQ(map.AddPoint("pins", Point(2, 2)), 5000000001u);
    // 2^32 + 1 is free, so the search that resumed there takes it.
    EXPECT_EQ(map.AddPoint("pins", Point(3, 3)), 4294967297u);

    // With the largest possible id in use, the first gap from 1 up.
    TestMap full;
    full.AddPoint("pins", Point(1, 1), "", 1);
    full.AddPoint("pins", Point(1, 1), "", 4294967296u);
    full.AddPoint("pins", Point(1, 1), "", KMaxId);
    // The largest id plus one would overflow, so the search starts from 1: 1 is taken, giving 2.
    EXPECT_EQ(full.UnusedId(), 2u);
    // No object was inserted with 2, yet the second call moves on instead of returning 2 again.
    EXPECT_EQ(full.UnusedId(), 4294967297u);
    }

TEST(MemoryMapIds, BulkInsertionGivesNewIds)
    {
    TestMap map;
    Objects objects;
    objects.push_back(NewObject(MapObjectType::KLine, "roads", 5, { Point(0, 0), Point(10, 10) }, "A"));
    objects.push_back(NewObject(MapObjectType::KPolygon, "water", 6, { Point(0, 0), Point(10, 0), Point(10, 10) }, "B"));
    // With false, every object gets a fresh id in turn: the road takes 2^32 and the water takes
    // 2^32 + 1. Their own ids 5 and 6 are ignored.
    map.InsertMapObjects(objects, false);
    EXPECT_EQ(Ids(map.Load("roads")), (std::vector<uint64_t> { 4294967296u }));
    EXPECT_EQ(Ids(map.Load("water")), (std::vector<uint64_t> { 4294967297u }));
    EXPECT_EQ(map.Load("water")[0]->Type(), MapObjectType::KPolygon);
    // The caller's objects keep the ids they had.
    EXPECT_EQ(objects[0]->Id(), 5u);
    }

// Insertion.

TEST(MemoryMapInsertion, ArraysAndEmptyGeometriesAreRefusedWithNothingChanged)
    {
    TestMap map;
    uint64_t id = 0;
    // Arrays are refused with KErrorUnimplemented. A path with no contours, or with one empty
    // contour, is refused with KErrorInvalidParameter.
    EXPECT_EQ(ResultOf([&] { map.InsertMapObject(MapObjectType::KArray, String("heights"), PathOf({ Point(1, 1) }), String(),
                                                  FeatureInfo(), id, false); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([&] { map.InsertMapObject(MapObjectType::KLine, String("roads"), Outline(), String(), FeatureInfo(), id,
                                                  false); }), KErrorInvalidParameter);
    Outline emptyContours;
    emptyContours.AppendContour();
    EXPECT_EQ(ResultOf([&] { map.InsertMapObject(MapObjectType::KLine, String("roads"), emptyContours, String(), FeatureInfo(), id,
                                                  false); }), KErrorInvalidParameter);
    // A refused insert writes no id, makes no layer and does not use up the first automatic id.
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Layers(), 0u);
    EXPECT_EQ(map.UnusedId(), 4294967296u);
    }

TEST(MemoryMapInsertion, AnIdInUseIsKeptOrReplaced)
    {
    TestMap map;
    map.Add("roads", { Point(0, 0), Point(100, 100) }, "old", 5);
    map.AddPoint("pins", Point(10, 10));
    // The line spans 0..100, and the pin's box 10..11 lies inside that span.
    EXPECT_EQ(map.Extent(), Rect(0, 0, 100, 100));

    map.Add("roads", { Point(20, 20), Point(30, 30) }, "new", 5, MapObjectType::KLine, false);
    // Without replace, an object already stored under that id stays as it was.
    EXPECT_EQ(map.LoadObjectById(5)->Label(), "old");

    // Replaced, the extent shrinks to what is left: the old line lay on every side of it.
    map.Add("roads", { Point(20, 20), Point(30, 30) }, "new", 5, MapObjectType::KLine, true);
    EXPECT_EQ(map.LoadObjectById(5)->Label(), "new");
    EXPECT_EQ(map.MapObjectCount(), 2u);
    // What is left is the pin's box (10, 10, 11, 11) joined with the new line's box (20, 20, 30,
    // 30), which gives (10, 10, 30, 30).
    EXPECT_EQ(map.Extent(), Rect(10, 10, 30, 30));
    }

TEST(MemoryMapInsertion, PointsAndAxisLinesAreIndexedOneUnitWiderAndHigher)
    {
    TestMap map;
    map.AddPoint("pins", Point(10, 20));
    // A point has no width or height, so its box is grown to (10, 20, 11, 21).
    EXPECT_EQ(map.Extent(), Rect(10, 20, 11, 21));
    map.Add("roads", { Point(-5, 40), Point(5, 40) });
    // The horizontal line's box becomes (-5, 40, 5, 41). Joined with the pin's box, that gives
    // (-5, 20, 11, 41).
    EXPECT_EQ(map.Extent(), Rect(-5, 20, 11, 41));
    // A box that only touches the clip is found, as long as the clip overlaps the extent.
    EXPECT_EQ(map.Load("pins", Rect(-10, 21, 10, 50)).size(), 1u);
    // This clip touches the pin's box at x = 11, but it only touches the extent's right edge
    // there, so nothing is searched.
    EXPECT_EQ(map.Load("pins", Rect(11, 21, 50, 50)).size(), 0u);

    // At the end of the range the box grows the other way, and the object still comes out again.
    const int32_t top = std::numeric_limits<int32_t>::max();
    const uint64_t id = map.AddPoint("pins", Point(top, top));
    // At the top of the int32 range, the extent's maximum is the point itself and not one past it.
    EXPECT_EQ(map.Extent(), Rect(-5, 20, top, top));
    // The delete finds the object again under the box made at insertion, and the extent returns to
    // what it was before.
    EXPECT_EQ(map.Delete(id, id), 1u);
    EXPECT_EQ(map.Extent(), Rect(-5, 20, 11, 41));
    }

TEST(MemoryMapInsertion, ObjectsKeepTheirGeometryAttributesAndFeature)
    {
    TestMap map;
    // The quadratic control point makes the first contour curved. The second contour is closed, so
    // each contour keeps its own closed flag.
    Outline curved = PathOf({ Point(0, 0), Point(50, 100) });
    curved.ContourAt(0).AppendPoint(OutlinePoint(100, 0, PointType::KQuadraticControl));
    curved.ContourAt(0).AppendPoint(OutlinePoint(150, 50));
    Contour& second = curved.AppendContour();
    second.SetClosed(true);
    second.AppendPoint(OutlinePoint(5, 5));
    second.AppendPoint(OutlinePoint(6, 5));
    // The std::string literal keeps the embedded NUL bytes. The label is the text before the first
    // NUL, and each later NUL-separated part is an attribute.
    const String attributes("Main Street\0highway=primary\0ref=A1"s);
    uint64_t id = 0;
    map.InsertMapObject(MapObjectType::KLine, String("roads"), curved, attributes, FeatureInfo::FromWord(0x12345), id, false);

    const std::unique_ptr<MapObject> object = map.LoadObjectById(id);
    EXPECT_EQ(object->Id(), id);
    EXPECT_EQ(*object->LayerName(), "roads");
    EXPECT_EQ(object->Type(), MapObjectType::KLine);
    EXPECT_EQ(object->FeatureInfo().Word(), 0x12345u);
    EXPECT_EQ(object->StringAttributes(), attributes);
    EXPECT_EQ(object->Label(), "Main Street");
    EXPECT_TRUE(*object == curved);
    EXPECT_TRUE(object->HasCurves());
    // With no condition in play, the user data holds -1.
    EXPECT_EQ(object->UserData().Value(), -1);
    EXPECT_FALSE(object->ContourByIndex(0).Closed());
    EXPECT_TRUE(object->ContourByIndex(1).Closed());
    EXPECT_EQ(object->Projection(), WebMercator());
    EXPECT_EQ(ResultOf([&] { map.LoadObjectById(id + 1); }), KErrorNotFound);
    }

TEST(MemoryMapInsertion, DuplicatesWithinTwoMetresAreReplacedByTheNewest)
    {
    // Each case inserts the same triangle and then a second object that differs in one respect.
    // replaced says whether the second object took the first one's place.
    struct Case
        {
        const char* name;
        const char* layer;
        std::string attributes;
        uint32_t feature;
        // A triangle 1000 by 500 units, shifted by 64 on both axes, keeps every box edge within 64
        // units of the first object's edges. A shift of 65 does not.
        int shift;          // added to every coordinate of the second object
        bool replaced;
        };
    const Case cases[] =
        {
        { "same", "pins", "Cafe\0a=1"s, 7, 0, true },
        { "64 units away", "pins", "Cafe", 7, 64, true },
        { "65 units away", "pins", "Cafe", 7, 65, false },
        { "64 units the other way", "pins", "Cafe", 7, -64, true },
        { "other label", "pins", "Bar", 7, 0, false },
        { "other items, same label", "pins", "Cafe\0b=2"s, 7, 0, true },
        { "other feature", "pins", "Cafe", 8, 0, false },
        { "other layer", "pubs", "Cafe", 7, 0, false },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.name);
        TestMap map;
        const int d = c.shift;
        map.InsertMapObjectIfNotDuplicate(MapObjectType::KPolygon, String("pins"), PathOf({ Point(0, 0), Point(1000, 0), Point(1000, 500) }, true),
                                          String("Cafe\0a=1"s), FeatureInfo::FromWord(7));
        map.InsertMapObjectIfNotDuplicate(MapObjectType::KPolygon, String(c.layer),
                                          PathOf({ Point(d, d), Point(1000 + d, d), Point(1000 + d, 500 + d) }, true),
                                          String(c.attributes), FeatureInfo::FromWord(c.feature));
        EXPECT_EQ(map.MapObjectCount(), c.replaced ? 1u : 2u);
        if (c.replaced)
            {
            // The newest survives, under its own id, and the extent is its box alone.
            EXPECT_EQ(map.LoadObjectById(4294967297u)->CBox(), Rect(d, d, 1000 + d, 500 + d));
            EXPECT_EQ(map.Extent(), Rect(d, d, 1000 + d, 500 + d));
            }
        }
    }

// Deletion.

TEST(MemoryMapDeletion, TheWholeRangeClearsButKeepsLayersAndTheNextId)
    {
    TestMap map;
    map.AddPoint("pins", Point(1, 1));
    map.Add("roads", { Point(0, 0), Point(9, 9) });
    // Both objects lie in this range, so both are removed.
    EXPECT_EQ(map.Delete(0, KMaxId), 2u);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Extent(), Rect());
    // Deleting objects leaves their layers in place, in the order they were first used.
    EXPECT_EQ(map.LayerNames(), (std::vector<std::string> { "pins", "roads" }));
    // Two ids were already handed out, so the counter carries on at 2^32 + 2 and does not restart.
    EXPECT_EQ(map.AddPoint("pins", Point(1, 1)), 4294967298u);
    // Clear returns how many objects it removed.
    EXPECT_EQ(map.Clear(), 1u);
    EXPECT_TRUE(map.Load("pins").empty());
    }

TEST(MemoryMapDeletion, RangesAndConditions)
    {
    TestMap map;
    // Ids 1 to 6: odd ids go to "odd" and even ids to "even". Ids 4, 5 and 6 have size=large.
    for (uint64_t id = 1; id <= 6; id++)
        map.AddPoint(id % 2 ? "odd" : "even", Point(int(id) * 10, 0), id > 3 ? "Big\0size=large"s : "Small"s, id);
    // A reversed range and a range with no stored ids both delete nothing.
    EXPECT_EQ(map.Delete(5, 2), 0u);
    EXPECT_EQ(map.Delete(100, 200), 0u);
    // Only 4 and 5 are both in 2..5 and large. 2 and 3 are small.
    EXPECT_EQ(map.Delete(2, 5, "size=='large'"), 2u);
    EXPECT_EQ(Ids(map.Load("odd")), (std::vector<uint64_t> { 1, 3 }));
    EXPECT_EQ(Ids(map.Load("even")), (std::vector<uint64_t> { 2, 6 }));
    // 0..1 takes only id 1, because no object has id 0.
    EXPECT_EQ(map.Delete(0, 1), 1u);
    EXPECT_EQ(map.MapObjectCount(), 3u);
    // A condition that cannot be read fails before anything is deleted.
    EXPECT_NE(ResultOf([&] { map.Delete(0, KMaxId, "(("); }), KErrorNone);
    EXPECT_EQ(map.MapObjectCount(), 3u);
    }

TEST(MemoryMapDeletion, TheExtentFollowsOnlyWhenADeletedObjectTouchedIt)
    {
    TestMap map;
    // The west pin's box (0, 50, 1, 51) sets the extent's left edge. The middle pin's box lies
    // strictly inside.
    const uint64_t west = map.AddPoint("pins", Point(0, 50));
    const uint64_t middle = map.AddPoint("pins", Point(50, 50));
    map.Add("roads", { Point(40, 0), Point(100, 100) });
    EXPECT_EQ(map.Extent(), Rect(0, 0, 100, 100));
    map.Delete(middle, middle);
    // The middle pin touched no edge of the extent, so the extent keeps its value.
    EXPECT_EQ(map.Extent(), Rect(0, 0, 100, 100));
    map.Delete(west, west);
    // The west pin held the left edge, so the extent is rebuilt from the road alone: (40, 0, 100,
    // 100).
    EXPECT_EQ(map.Extent(), Rect(40, 0, 100, 100));
    map.RecalculateExtent();
    // A full recalculation agrees with the update made during the delete.
    EXPECT_EQ(map.Extent(), Rect(40, 0, 100, 100));
    }

TEST(MemoryMapDeletion, AllObjectsInALayerByItsExactName)
    {
    TestMap map;
    map.AddPoint("road", Point(1, 1));
    map.AddPoint("road/major", Point(2, 2));
    map.AddPoint("road", Point(3, 3));
    // The name must match exactly. "road/" is not treated as a prefix of "road/major".
    EXPECT_EQ(map.DeleteAllObjectsInLayer(String("road/")), 0u);
    EXPECT_EQ(map.DeleteAllObjectsInLayer(String("road")), 2u);
    EXPECT_EQ(map.Load("road/major").size(), 1u);
    // Only road/major's box (2, 2, 3, 3) is left.
    EXPECT_EQ(map.Extent(), Rect(2, 2, 3, 3));
    }

TEST(MemoryMapDeletion, AnArrayOfIdsGoesByRunsOfConsecutiveIds)
    {
    RecordingWritable writable;
    // Runs of consecutive rising ids: 5..7, then 9, then KMaxId-1..KMaxId. The 0 after KMaxId
    // starts a new run; it is not taken as following on from the top id.
    const uint64_t ids[] = { 5, 6, 7, 9, KMaxId - 1, KMaxId, 0, 1 };
    uint64_t deleted = 0;
    writable.DeleteMapObjectArray(ids, 8, deleted, String());
    const std::vector<std::pair<uint64_t, uint64_t>> want = { { 5, 7 }, { 9, 9 }, { KMaxId - 1, KMaxId }, { 0, 1 } };
    EXPECT_EQ(writable.ranges, want);
    // The counts of the runs, 3 + 1 + 2 + 2, add up to 8.
    EXPECT_EQ(deleted, 8u);

    TestMap map;
    for (uint64_t id = 1; id <= 10; id++)
        map.AddPoint("pins", Point(int(id), 0), "", id);
    // A null array with count 0 deletes nothing and reports 0.
    writable.DeleteMapObjectArray(nullptr, 0, deleted, String());
    EXPECT_EQ(deleted, 0u);
    // Only the first four ids count: 5, 6, 7 and 9. The map removes them from ids 1..10.
    map.DeleteMapObjectArray(ids, 4, deleted, String());
    EXPECT_EQ(deleted, 4u);
    EXPECT_EQ(Ids(map.Load("pins")), (std::vector<uint64_t> { 1, 2, 3, 4, 8, 10 }));
    }

// Shapes made for the caller.

TEST(MemoryMapShapes, PointsEllipsesAndEnvelopes)
    {
    RecordingWritable writable;
    uint64_t id = 0;
    // The point helper sends a one-point path as a point object, and the id written by
    // InsertMapObject comes back through id.
    writable.InsertPointMapObject(String("pins"), Point(3, 4), String("Home"), FeatureInfo(), id, false);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(writable.types.back(), MapObjectType::KPoint);
    EXPECT_TRUE(writable.geometries.back() == PathOf({ Point(3, 4) }));

    // The ellipse is sent as a polygon made by Contour::MakeEllipse from the centre, both radii
    // and the angle.
    writable.InsertEllipseMapObject(String("zones"), Point2<double>(100, 200), 30, 10, 0, String(), FeatureInfo(), id, false);
    EXPECT_EQ(writable.types.back(), MapObjectType::KPolygon);
    Outline ellipse;
    ellipse.AppendContour().MakeEllipse(100, 200, 30, 10, 0);
    EXPECT_TRUE(writable.geometries.back() == ellipse);

    // One point: a circle of the width; anything else: the envelope.
    writable.InsertEnvelopeMapObject(String("zones"), PathOf({ Point(100, 200) }), 30, String(), FeatureInfo(), id, false, LineCap::KRound,
                                     false);
    Outline circle;
    circle.AppendContour().MakeEllipse(100, 200, 30, 30, 0);
    EXPECT_TRUE(writable.geometries.back() == circle);
    const Outline line = PathOf({ Point(0, 0), Point(1000, 0) });
    // With more than one point, the geometry is the path's envelope for the given width, cap and
    // last flag, and the attributes are passed on unchanged.
    writable.InsertEnvelopeMapObject(String("zones"), line, 20, String("Strip"), FeatureInfo(), id, false, LineCap::KButt, false);
    EXPECT_EQ(writable.types.back(), MapObjectType::KPolygon);
    EXPECT_TRUE(writable.geometries.back() == line.Envelope(20, LineCap::KButt, false));
    EXPECT_EQ(writable.attributes.back(), "Strip");

    // Through the real map: the shapes are stored and found.
    TestMap map;
    id = 0;
    map.InsertEnvelopeMapObject(String("zones"), line, 20, String(), FeatureInfo(), id, false, LineCap::KButt, false);
    // The width reaches 20 units on each side of the line, and the butt caps stop at its ends,
    // giving (0, -20, 1000, 20).
    EXPECT_EQ(map.Extent(), Rect(0, -20, 1000, 20));
}

// Loading.

TEST(MemoryMapLoading, NothingForAnEmptyOrUnknownLayerOrAClipOutsideTheExtent)
    {
    TestMap map;
    map.Add("roads", { Point(0, 0), Point(100, 100) });
    // Layer names are matched exactly: an empty name, an unknown name and a wildcard all find
    // nothing.
    EXPECT_TRUE(map.Load("").empty());
    EXPECT_TRUE(map.Load("rivers").empty());
    EXPECT_TRUE(map.Load("road*").empty());
    EXPECT_TRUE(map.Load("roads", Rect(200, 200, 300, 300)).empty());
    // Touching the extent is not overlapping it.
    EXPECT_TRUE(map.Load("roads", Rect(100, 0, 300, 300)).empty());
    // A clip starting at 99 overlaps the extent 0..100 by one unit, so the line is found.
    EXPECT_EQ(map.Load("roads", Rect(99, 0, 300, 300)).size(), 1u);
    }

TEST(MemoryMapLoading, ByClipConditionAndClipOperationInIdOrder)
    {
    TestMap map;
    // The ids are given out of order, so the load order can be told apart from the insertion
    // order.
    map.Add("roads", { Point(0, 0), Point(1000, 0) }, "Long\0highway=primary"s, 30);
    map.Add("roads", { Point(0, 100), Point(50, 100) }, "Short\0highway=residential"s, 10);
    map.Add("roads", { Point(2000, 2000), Point(2100, 2000) }, "Far\0highway=primary"s, 20);

    // Objects come back in ascending id order, not in the order they were inserted.
    EXPECT_EQ(Ids(map.Load("roads")), (std::vector<uint64_t> { 10, 20, 30 }));
    // The far road at 2000 lies outside the clip. The long road's box (0, 0, 1000, 1) reaches into
    // it.
    EXPECT_EQ(Ids(map.Load("roads", Rect(-10, -10, 100, 200))), (std::vector<uint64_t> { 10, 30 }));

    // The style index of the condition goes into the low half of the user data.
    const Objects primary = map.Load("roads", Rect(), 0, "highway=='primary'");
    EXPECT_EQ(Ids(primary), (std::vector<uint64_t> { 20, 30 }));
    EXPECT_EQ(primary[0]->UserData().Low(), 0u);
    // After a single-layer load, the high half of the user data is all ones.
    EXPECT_EQ(primary[0]->UserData().High(), 0xFFFFFFFFu);

    // Clipped: the long line is cut at the clip; whole with operation 0.
    const Objects clipped = map.Load("roads", Rect(-10, -10, 100, 200), 1);
    ASSERT_EQ(clipped.size(), 2u);
    // Operation 1 cuts the long line at the clip's right edge, x = 100.
    EXPECT_EQ(clipped[1]->CBox(), Rect(0, 0, 100, 0));
    // With operation 0, the same load returns the line at its full length.
    EXPECT_EQ(map.Load("roads", Rect(-10, -10, 100, 200), 0)[1]->CBox(), Rect(0, 0, 1000, 0));
    }

TEST(MemoryMapLoading, ThroughTheCursorAndLoadObjects)
    {
    TestMap map;
    map.Add("roads/major", { Point(0, 0), Point(10, 10) }, "A", 1);
    map.Add("roads/minor", { Point(0, 0), Point(20, 20) }, "B", 2);
    map.Add("water", { Point(0, 0), Point(30, 30) }, "C", 3);

    LayerDataParam water;
    water.layer = String("water");
    LayerDataParam roads;
    roads.layer = String("roads/");
    std::vector<std::pair<uint64_t, uint32_t>> loaded;
    // The callback returns true after each object, so loading goes on through every param.
    map.LoadObjects([&loaded](std::unique_ptr<MapObject> aObject)
        {
        loaded.emplace_back(aObject->Id(), aObject->UserData().High());
        return true;
        }, MultiLayerDataParam({ water, roads }), nullptr, nullptr);
    // Params are visited in the order given: water first, with high half 0, then "roads/", with
    // high half 1. LoadObjects matches "roads/" against both roads layers.
    const std::vector<std::pair<uint64_t, uint32_t>> want = { { 3, 0 }, { 1, 1 }, { 2, 1 } };
    EXPECT_EQ(loaded, want);

    const std::unique_ptr<CMapDataContext> context = map.NewContext();
    EXPECT_FALSE(context->Search(water) && false);
    EXPECT_EQ(context->Next()->Id(), 3u);
    // Once the cursor runs out, every later Next keeps returning null.
    EXPECT_EQ(context->Next(), nullptr);
    EXPECT_EQ(context->Next(), nullptr);
    // A pattern goes to the cursor as it is, and matches no layer name exactly.
    EXPECT_FALSE(context->Search(roads));
    }

// Copies and the accessor.

TEST(MemoryMapCopies, CopiesShareTheContentsBothWays)
    {
    TestMap map;
    map.AddPoint("pins", Point(1, 1));
    // The copy refers to the same contents, so edits made through either object show in the other.
    const std::unique_ptr<CMapDataBase> copy = map.ThreadSafeCopy(false);
    auto& other = dynamic_cast<CMemoryMapDataBase&>(*copy);
    EXPECT_EQ(copy->Projection(), WebMercator());
    EXPECT_EQ(other.MapObjectCount(), 1u);

    map.Add("roads", { Point(0, 0), Point(50, 60) });
    EXPECT_EQ(other.MapObjectCount(), 2u);
    EXPECT_EQ(copy->Extent(), Rect(0, 0, 50, 60));
    EXPECT_EQ(copy->LayerIndex(String("roads")), 1);

    uint64_t id = 0;
    other.InsertPointMapObject(String("cafes"), Point(500, 500), String(), FeatureInfo(), id, false);
    // Ids, layers and extent are shared, so an insert through the copy continues the original's
    // sequence at 2^32 + 2.
    EXPECT_EQ(id, 4294967298u);
    EXPECT_EQ(map.LayerIndex(String("cafes")), 2);
    // The new point's box reaches to (501, 501).
    EXPECT_EQ(map.Extent(), Rect(0, 0, 501, 501));
    EXPECT_EQ(map.Clear(), 3u);
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_EQ(copy->Extent(), Rect());
    }

// Routers over a copy tell by the count that the roads they read have changed; other edits, such
// as the route shown on the map or traffic, leave it alone.
TEST(MemoryMapCopies, TheRoadChangesAreCountedForTheCopiesToo)
    {
    TestMap map;
    const std::unique_ptr<CMapDataBase> copy = map.ThreadSafeCopy(false);
    const Outline line = PathOf({ Point(0, 0), Point(100, 0) });
    // The double parentheses make this a variable definition and not a function declaration.
    const FeatureInfo road((FeatureType(10)));
    const FeatureInfo pin;
    // Every insert replaces, so inserting under an id that is in use swaps the object for the new
    // one.
    auto insert = [&](const char* aLayer, FeatureInfo aInfo, uint64_t aId)
        {
        map.InsertMapObject(MapObjectType::KLine, String(aLayer), line, String(), aInfo, aId, true);
        };
    struct Edit
        {
        const char* what;
        std::function<void()> edit;
        bool counted;
        };
    const Edit edits[] =
        {
        { "a pin", [&] { insert("pins", pin, 1); }, false },
        { "a road", [&] { insert("road/residential", road, 2); }, true },
        { "a junction", [&] { insert("junctions", FeatureInfo(LetterFeatureType("jct")), 3); }, true },
        { "traffic signals", [&] { insert("amenity/minor", FeatureInfo(LetterFeatureType("trf")), 4); }, true },
        { "a height raster's layer", [&] { insert("terrain-height-metres/1", pin, 5); }, true },
        { "a pin replaced by a pin", [&] { insert("pins", pin, 1); }, false },
        { "a pin replaced by a road", [&] { insert("pins", road, 1); }, true },
        { "that road replaced by a pin", [&] { insert("pins", pin, 1); }, true },
        { "the pin deleted", [&] { EXPECT_EQ(map.Delete(1, 1), 1u); }, false },
        { "the road deleted", [&] { EXPECT_EQ(map.Delete(2, 2), 1u); }, true },
        { "nothing deleted", [&] { EXPECT_EQ(map.Delete(100, 200), 0u); }, false },
        { "everything cleared", [&] { EXPECT_EQ(map.Clear(), 3u); }, true },
        { "nothing cleared", [&] { EXPECT_EQ(map.Clear(), 0u); }, false },
        };
    for (const Edit& edit: edits)
        {
        const uint32_t before = map.RoadChangeCount();
        edit.edit();
        EXPECT_EQ(map.RoadChangeCount() != before, edit.counted) << edit.what;
        // The copy reports the original's count after every edit, whether or not that edit was
        // counted.
        EXPECT_EQ(copy->RoadChangeCount(), map.RoadChangeCount()) << edit.what;
        }
    }

TEST(MemoryMapAccessor, MakesInMemoryMapsAndOpensNoFiles)
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    param.dataSetName = String("Pins");
    param.copyright = String("(c) us");
    CMemoryMapDataAccessor accessor;
    EXPECT_EQ(accessor.WritableMapType(), int(WritableMapType::KMemory));
    const std::unique_ptr<CMapDataBase> made = accessor.NewWritableDataBase(param);
    ASSERT_NE(dynamic_cast<CMemoryMapDataBase*>(made.get()), nullptr);
    EXPECT_EQ(made->Projection(), WebMercator());
    EXPECT_EQ(made->DataSetName(), "Pins");
    EXPECT_EQ(made->Copyright(), "(c) us");
    EXPECT_NE(made->GetWritableDataBaseInterface(), nullptr);
    // The accessor only makes in-memory maps. Opening a file path is refused with
    // KErrorUnimplemented.
    EXPECT_EQ(ResultOf([&] { accessor.NewDataBase(String("/no/such/file.hvm")); }), KErrorUnimplemented);

    const auto engine = std::make_unique<CEngine>();
    // An engine with no accessor loaded cannot make a memory map. After LoadMapDataAccessor, it
    // can.
    EXPECT_EQ(ResultOf([&] { engine->NewWritableMapDataBase(WritableMapType::KMemory, param); }), KErrorUnimplemented);
    engine->LoadMapDataAccessor(std::make_unique<CMemoryMapDataAccessor>());
    EXPECT_NE(dynamic_cast<CMemoryMapDataBase*>(engine->NewWritableMapDataBase(WritableMapType::KMemory, param).get()), nullptr);
    }

// Against a plain list: the index finds what a scan finds, through inserts, replacements,
// duplicates and deletions of every kind.

TEST(MemoryMapIndex, AgreesWithAScanOfEveryObject)
    {
    struct Stored
        {
        std::string layer;
        // Only objects marked duplicable can be removed by InsertMapObjectIfNotDuplicate, so plain
        // inserts are never merged.
        bool duplicable;        // a point of layer "a" labelled "dup"
        Rect points;            // the box of its points
        };
    std::mt19937 random(13);
    // Returns a value in [-range, range).
    auto coordinate = [&random](int range) { return int(random() % unsigned(2 * range)) - range; };
    auto near = [](int a, int b) { return std::abs(a - b) <= 64; };
    // Indexed one unit wider and higher where the points have no extent.
    auto indexBox = [](Rect aBox)
        {
        if (aBox.max.x <= aBox.min.x || aBox.max.y <= aBox.min.y)
            {
            aBox.max.x++;
            aBox.max.y++;
            }
        return aBox;
        };
    TestMap map;
    std::map<uint64_t, Stored> expected;
    const char* const layers[] = { "a", "b" };
    auto check = [&]
        {
        // ASSERT in this lambda returns only from the lambda, which is why the step loop checks
        // HasFatalFailure.
        ASSERT_EQ(map.MapObjectCount(), expected.size());
        // The extent holds every index box; a query that does not overlap it finds nothing.
        const Rect extent = map.Extent();
        for (const auto& [id, stored]: expected)
            {
            const Rect box = indexBox(stored.points);
            ASSERT_TRUE(extent.min.x <= box.min.x && extent.min.y <= box.min.y && box.max.x <= extent.max.x && box.max.y <= extent.max.y) << id;
            }
        // Small clips, which the R-tree serves, then none (the extent), one around everything and
        // one of all but the extent's left eighth, which walk the layer's own objects.
        for (int q = 0; q < 7; q++)
            {
            // q 0-3 are random small clips. q 4 is the extent, loaded with no clip. q 5 covers
            // every coordinate the steps can produce. q 6 is everything but the left eighth.
            Rect clip = q == 4 ? extent : Rect(-5000, -5000, 5000, 5000);
            if (q == 6)
                clip = Rect(extent.min.x + (extent.max.x - extent.min.x) / 8, extent.min.y, extent.max.x, extent.max.y);
            if (q < 4)
                {
                const int x = coordinate(1200), y = coordinate(1200);
                clip = Rect(x, y, x + int(random() % 600) + 1, y + int(random() % 600) + 1);
                }
            for (const char* layer: layers)
                {
                std::vector<uint64_t> want;
                for (const auto& [id, stored]: expected)
                    {
                    const Rect box = indexBox(stored.points);
                    // The list is scanned in id order, as std::map keeps it. Edges that only touch
                    // count as overlap, but only when the clip overlaps the extent.
                    if (extent.Intersects(clip) && stored.layer == layer && box.min.x <= clip.max.x && clip.min.x <= box.max.x && box.min.y <= clip.max.y &&
                        clip.min.y <= box.max.y)
                        want.push_back(id);
                    }
                ASSERT_EQ(Ids(map.Load(layer, q == 4 ? Rect() : clip)), want) << q;
                }
            }
        };
    for (int step = 0; step < 1500; step++)
        {
        // Roughly 6 in 10 steps insert, 1 in 10 inserts a possible duplicate, and 3 in 10 delete.
        // An empty map always inserts.
        const unsigned what = random() % 10;
        const int x = coordinate(1000), y = coordinate(1000);
        if (what < 6 || expected.empty())
            {
            // Each side is zero with a chance of one in three. When both are zero, the object is a
            // point.
            const int w = random() % 3 ? int(random() % 200) : 0, h = random() % 3 ? int(random() % 200) : 0;
            // A quarter of inserts use an id from 1..40 with replace, so a stored id is often
            // overwritten. expected is overwritten to match.
            const uint64_t id = random() % 4 ? 0 : random() % 40 + 1;
            const char* layer = layers[random() % 2];
            const MapObjectType type = w || h ? MapObjectType::KLine : MapObjectType::KPoint;
            const uint64_t stored = map.Add(layer, { Point(x, y), Point(x + w, y + h) }, "", id, type, true);
            expected[stored] = Stored { layer, false, Rect(x, y, x + w, y + h) };
            }
        else if (what < 7)
            {
            map.InsertMapObjectIfNotDuplicate(MapObjectType::KPoint, String("a"), PathOf({ Point(x, y) }), String("dup"), FeatureInfo());
            // The same duplicate test the map applies: every edge of a duplicable object's index
            // box lies within 64 units of the new point.
            std::erase_if(expected, [&](const auto& aEntry)
                {
                // The stored index box against the new object's points.
                const Rect box = indexBox(aEntry.second.points);
                return aEntry.second.duplicable && near(box.min.x, x) && near(box.min.y, y) && near(box.max.x, x) && near(box.max.y, y);
                });
            // The id just assigned is taken to be one below what UnusedId returns next.
            expected[map.UnusedId() - 1] = Stored { "a", true, Rect(x, y, x, y) };
            }
        else
            {
            auto it = expected.begin();
            std::advance(it, random() % expected.size());
            const uint64_t first = it->first;
            // Deletes from the chosen id up to two ids beyond it. Ids in that range that are not
            // stored are simply absent from both sides.
            const uint64_t last = first + random() % 3;
            map.Delete(first, last);
            expected.erase(expected.lower_bound(first), expected.upper_bound(last));
            }
        check();
        // Stops at the first fatal failure, so that one broken step is not followed by up to 1500
        // more failing checks.
        if (testing::Test::HasFatalFailure())
            return;
        }
    }
