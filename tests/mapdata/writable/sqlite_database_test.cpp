/*
 * Tests for the SQLite map database: how new files are laid out, how objects round-trip, searches,
 * rollback of failed writes, replacing and deleting, copies that see each other's writes, refusal
 * of foreign or damaged files, whole-metre files, writing other databases to SQLite, library
 * lifetime, full disks, read-only files, concurrent reading and agreement with the in-memory map.
 * NewMap creates a map and OpenMap opens an existing file. Insert wraps InsertMapObject. Most
 * tests close the database before SqliteShell inspects the file with SQLite directly. Failures
 * surface as thrown Result codes, which ResultOf turns into numbers to compare.
 */
#include "mapdata/writable/sqlite_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/block_cache.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_statement.h"
#include "mapdata/writable/sqlite_test_support.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

// UINT64_MAX lies above SQLite's signed 64-bit integer range, so it serves both as an id that
// cannot be stored and as the upper end of a range meant to cover everything.
constexpr uint64_t KLargestId = UINT64_MAX;

std::unique_ptr<CSqliteDataBase> NewMap(const std::string& aFile, const char* aDataSetName = "Test map",
                                       std::shared_ptr<Projection> aProjection = WebMercator())
    {
    CWritableDataBaseParam param;
    param.projection = std::move(aProjection);
    param.dataSetName = String(aDataSetName);
    param.copyright = String("(c) nobody's");
    param.fileName = String(aFile);
    // A null first argument leaves the file name to param.fileName; passing both a name and a
    // parameter is covered by TheCallersNameServesAParameterWithoutOne.
    return std::make_unique<CSqliteDataBase>(nullptr, &param);
    }

std::unique_ptr<CSqliteDataBase> OpenMap(const std::string& aFile)
    {
    // A name with no parameter opens an existing file; a missing, foreign or damaged file throws a
    // Result, which the tests catch with ResultOf.
    return std::make_unique<CSqliteDataBase>(aFile.c_str(), nullptr);
    }

/** Inserts an object of NewObject's making with the given attribute text; returns its id. */
uint64_t Insert(CSqliteDataBase& aDataBase, const MapObject& aObject, uint64_t aId = 0, bool aReplace = false)
    {
    // The id is in and out: 0 lets the database pick the next free id (the first object gets 1),
    // while a nonzero id is used as given and refused if taken, unless aReplace is set.
    uint64_t id = aId;
    // Layer name, attributes and feature info are passed beside the geometry, so the helper takes
    // all of them from the object itself.
    aDataBase.InsertMapObject(aObject.Type(), *aObject.LayerName(), aObject, aObject.StringAttributes(), aObject.FeatureInfo(), id, aReplace);
    return id;
    }

std::string Count(const std::string& aFile, const char* aTable)
    {
    // The shell's output ends in a newline, so counts compare as "4\n", and several counts can be
    // joined into one string to check them together.
    return SqliteShell(aFile, std::string("SELECT count(*) FROM ") + aTable + ";");
    }

// Ids and user data are left out of this comparison because the database assigns them; tests check
// them on their own.
void ExpectSameObject(const MapObject& aActual, const MapObject& aExpected)
    {
    EXPECT_EQ(*aActual.LayerName(), *aExpected.LayerName());
    EXPECT_EQ(aActual.Type(), aExpected.Type());
    EXPECT_EQ(aActual.FeatureInfo(), aExpected.FeatureInfo());
    // The attributes are compared as String so that embedded NUL separators count; on failure the
    // actual text is printed as UTF-8.
    EXPECT_EQ(String(aActual.StringAttributes()), String(aExpected.StringAttributes())) << aActual.StringAttributes().CreateUtf8String();
    // Comparing as MPath compares only the contours and their points.
    EXPECT_TRUE(static_cast<const MPath&>(aActual) == static_cast<const MPath&>(aExpected));
    }

TEST(CSqliteDataBase, NewFileHoldsTheSchemaVerbatimAndTheFirstObjectGetsIdOne)
    {
    const TestFolder folder;
    const std::string file = folder / "new.hvsql";
    // An existing file at the path with other contents must be replaced, since the schema checks
    // below find the map's tables in it.
    WriteFile(file, "an old file of that name");
        {
        auto db = NewMap(file);
        auto point = NewObject(MapObjectType::KPoint, "pin", 0, { { 100, 200 } }, "Here");
        EXPECT_EQ(Insert(*db, *point), 1u);
        EXPECT_EQ(db->Name(), file);
        EXPECT_EQ(db->FileKind(), int32_t(FileType::KSqliteFile));
        // A single point's extent spans one unit each way, from 100,200 to 101,201.
        EXPECT_EQ(db->Extent(), Rect(100, 200, 101, 201));
        }
    const char* schema[] =
        {
        "CREATE TABLE halvorine_global   (   global_attrib_name TEXT PRIMARY KEY NOT NULL,   global_attrib_value TEXT   )",
        "CREATE TABLE halvorine_layer   (   layer_id INTEGER PRIMARY KEY NOT NULL,   layer_name TEXT NOT NULL   )",
        "CREATE TABLE halvorine_object   (   id INTEGER PRIMARY KEY NOT NULL,   layer_id INTEGER NOT NULL REFERENCES layer_id(halvorine_layer),"
        "   object_type INTEGER NOT NULL,   int_attrib INTEGER NOT NULL,   geometry BLOB NOT NULL   )",
        "CREATE VIRTUAL TABLE halvorine_bounds USING rtree_i32   (id,min_x,max_x,min_y,max_y)",
        "CREATE TABLE halvorine_attrib   (   id INTEGER NOT NULL REFERENCES id(halvorine_object),   attrib_name TEXT NOT NULL,"
        "   attrib_value TEXT NOT NULL,   PRIMARY KEY(id,attrib_name)   )"
        };
    // The shell shows the tables in the order they were made, the R*Tree's own among them.
    const std::string shown = SqliteShell(file, ".schema\n");
    // Each search starts where the last statement was found, so the statements must appear in this
    // order; the R*Tree statement (schema[3]) is printed without a semicolon and the others with
    // one.
    size_t position = 0;
    for (const char* statement: schema)
        {
        const size_t found = shown.find(std::string(statement) + (statement == schema[3] ? "\n" : ";\n"), position);
        EXPECT_NE(found, std::string::npos) << statement;
        position = found;
        }
    std::string made;
    for (const char* statement: schema)
        made += std::string(statement) + "\n";
    // The R*Tree's shadow tables are named halvorine_bounds_ plus a suffix and are excluded,
    // leaving exactly the five CREATE statements, one per line, in creation order.
    EXPECT_EQ(SqliteShell(file, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'halvorine_bounds_%';"), made);
    // The globals come back in insertion order, and every value is stored as text, the flags 1
    // included.
    EXPECT_EQ(SqliteShell(file, "SELECT rowid, global_attrib_name, global_attrib_value, typeof(global_attrib_value) FROM halvorine_global;"),
              "1|point_format|8|text\n2|x_axis_right|1|text\n3|y_axis_up|1|text\n4|proj4_param|" + std::string(KWebMercatorProj4Text) +
              "|text\n5|data_set_name|Test map|text\n6|copyright|(c) nobody's|text\n");
    // One row per table: layer 0 named pin, object 1 in layer 0 of type 0, its box with columns
    // id, min_x, max_x, min_y, max_y reading 100..101 by 200..201, and the label stored as the
    // attribute named $.
    EXPECT_EQ(SqliteShell(file, "SELECT * FROM halvorine_layer; SELECT id, layer_id, object_type, int_attrib FROM halvorine_object;"
                                "SELECT * FROM halvorine_bounds; SELECT * FROM halvorine_attrib;"),
              "0|pin\n1|0|0|2048\n1|100|101|200|201\n1|$|Here\n");
    }

TEST(CSqliteDataBase, ObjectsComeBackAsTheyWereStored)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    Objects stored;
    // Quotes, ampersand and angle brackets check that the text reaches the file unchanged.
    stored.push_back(NewObject(MapObjectType::KPoint, "it's a layer", 0, { { -5, 7 } }, "O'Brien's \"pub\" <&>"));
    stored.push_back(NewObject(MapObjectType::KLine, "road/major", 0, { { 0, 0 }, { 1000, 0 }, { 1000, -300 } }, "A1"));
    stored.push_back(NewObject(MapObjectType::KPolygon, "water", 0, { { 0, 0 }, { 100, 0 }, { 100, 100 } }));
    // A second contour with curves, and a text holding quotes and SQL.
    Contour& hole = static_cast<CBasicMapObject&>(*stored[2]).AppendContour();
    hole.SetClosed(true);
    for (const OutlinePoint& p: { OutlinePoint(10, 10), OutlinePoint(20, 50, PointType::KQuadraticControl), OutlinePoint(30, 10) })
        hole.AppendPoint(p);
    // The value is SQL text; it must be stored as data, and the object count of 4 below shows the
    // table survived.
    static_cast<CBasicMapObject&>(*stored[2]).SetStringAttribute(String("note"), String("'); DROP TABLE halvorine_object; --"));
    static_cast<CBasicMapObject&>(*stored[1]).SetStringAttribute(String("ref"), String("E 15"));
    stored[1]->SetFeatureInfo(FeatureInfo::FromWord(0xFFFFFFF3));
    // A layer name holding a NUL, stored with its full length.
    const char16_t nulLayer[] = u"odd\0layer";
    stored.push_back(NewObject(MapObjectType::KPoint, "", 0, { { 1, 1 } }, "nul"));
    stored.back()->SetLayerName(RefCountedString(String(nulLayer, 9)));

    std::vector<uint64_t> ids;
        {
        auto db = NewMap(file);
        for (const auto& object: stored)
            ids.push_back(Insert(*db, *object));
        }
    // Ids are handed out in insertion order, starting at 1.
    EXPECT_EQ(ids, (std::vector<uint64_t> { 1, 2, 3, 4 }));
    // The texts are stored as they are: nothing doubled, nothing cut at a NUL.
    EXPECT_EQ(SqliteShell(file, "SELECT attrib_value FROM halvorine_attrib WHERE id = 1; SELECT length(CAST(layer_name AS BLOB)) FROM halvorine_layer;"),
              "O'Brien's \"pub\" <&>\n12\n10\n5\n9\n");
    EXPECT_EQ(Count(file, "halvorine_object"), "4\n");

    auto db = OpenMap(file);
    EXPECT_EQ(db->DataSetName(), String("Test map"));
    EXPECT_EQ(db->Copyright(), String("(c) nobody's"));
    ASSERT_NE(db->Projection(), nullptr);
    EXPECT_EQ(db->Projection()->DestText(), String(KWebMercatorProj4Text));
    // Layers are numbered in order of first use, so the NUL name, used fourth, is layer 3.
    ASSERT_EQ(db->Layers(), 4u);
    EXPECT_EQ(*db->Layer(3), String(nulLayer, 9));
    // The extent joins every object's box: x from the point at -5 to the line's 1000, y from the
    // line's -300 to the polygon's 100.
    EXPECT_EQ(db->Extent(), Rect(-5, -300, 1000, 100));
    for (size_t i = 0; i < stored.size(); i++)
        {
        const std::unique_ptr<MapObject> object = db->LoadObjectById(ids[i]);
        ExpectSameObject(*object, *stored[i]);
        EXPECT_EQ(object->Id(), ids[i]);
        // Objects loaded by id carry user data -1.
        EXPECT_EQ(object->UserData().Value(), -1);
        }
    // An id with no row throws KErrorNotFound rather than returning null.
    EXPECT_EQ(ResultOf([&] { db->LoadObjectById(99); }), KErrorNotFound);
    EXPECT_EQ(AllObjects(*db).size(), 4u);
    }

TEST(CSqliteDataBase, EmptyAttributeValuesAreNotStored)
    {
    const TestFolder folder;
    auto db = NewMap(folder / "map.hvsql");
    auto object = NewObject(MapObjectType::KPoint, "poi", 0, { { 0, 0 } });
    // Sixteen characters: a NUL, "empty=", a NUL, then "full=yes", so the first attribute has an
    // empty value.
    const char16_t attributes[] = u"\0empty=\0full=yes";
    object->SetStringAttributes(String(attributes, 16));
    const uint64_t id = Insert(*db, *object);
    // Only the attribute with a value comes back, still led by its NUL separator: 9 characters.
    EXPECT_EQ(String(db->LoadObjectById(id)->StringAttributes()), String(u"\0full=yes", 9));
    }

TEST(CSqliteDataBase, SearchFindsTheBoxesOfOneLayerThatMeetTheRectangle)
    {
    const TestFolder folder;
    auto db = NewMap(folder / "map.hvsql");
    Insert(*db, *NewObject(MapObjectType::KLine, "road", 0, { { 0, 0 }, { 1000, 0 } }, "A"));
    Insert(*db, *NewObject(MapObjectType::KLine, "road", 0, { { 5000, 5000 }, { 6000, 5000 } }, "B"));
    Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 500, 0 } }, "C"));

    // Each hit adds its label and the low half of its user data, so both the set found and their
    // user data are checked in one string.
    auto labels = [&](const char* aLayer, const Rect& aClip, const MString* aCondition = nullptr)
        {
        Objects found;
        db->FindInLayer(String(aLayer), ClipRegion(aClip), found, aCondition);
        std::string text;
        for (const auto& object: found)
            text += object->Label().CreateUtf8String() + std::to_string(object->UserData().Low());
        return text;
        };
    // An empty Rect() finds both roads, so here it sets no spatial limit.
    EXPECT_EQ(labels("road", Rect()), "A0B0");
    // The clip from 900 to 1100 meets road A, which runs from 0 to 1000, and misses B at 5000.
    EXPECT_EQ(labels("road", Rect(900, -10, 1100, 10)), "A0");
    // The clip starts at 1002, past the end of A, so nothing is found.
    EXPECT_EQ(labels("road", Rect(1002, -10, 1100, 10)), "");
    EXPECT_EQ(labels("poi", Rect(0, 0, 10000, 10000)), "C0");
    // An unknown layer and an empty name find nothing rather than throwing.
    EXPECT_EQ(labels("nothing", Rect()), "");
    EXPECT_EQ(labels("", Rect()), "");
    // Patterns are not layer names to this cursor.
    EXPECT_EQ(labels("ro*", Rect()), "");
    // The condition picks the second road by its id.
    const String condition("@id = 2");
    EXPECT_EQ(labels("road", Rect(), &condition), "B0");

    // Through the base's loading, which writes the query's index into the high half.
    Objects loaded;
    LayerDataParam query;
    query.layer = String("road");
    // Two copies of the same query yield each road twice; objects of the second query, loaded[2]
    // and loaded[3], carry 1 in the high half of their user data.
    db->LoadObjects([&](std::unique_ptr<MapObject> aObject) { loaded.push_back(std::move(aObject)); return true; },
                    { query, query }, nullptr, nullptr);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[3]->UserData().High(), 1u);
    }

TEST(CSqliteDataBase, FailedWritesRollBackAndThrow)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    auto first = NewObject(MapObjectType::KPoint, "old", 0, { { 0, 0 } }, "first");
    const uint64_t firstId = Insert(*db, *first);
    // The extent after the one good insert, against which each failed insert is checked.
    const Rect extent = db->Extent();

    auto far = NewObject(MapObjectType::KPoint, "new", 0, { { 9000, 9000 } }, "far");
    // This database refuses array objects with KErrorUnimplemented.
    auto array = std::make_unique<CBasicMapObject>(RefCountedString("new"), MapObjectType::KArray, nullptr, 0, 0);
    array->AppendContour().AppendPoint(OutlinePoint(1, 1));
    // A line with no contour at all, refused as an invalid parameter.
    CBasicMapObject empty(RefCountedString("new"), MapObjectType::KLine, nullptr, 0, 0);

    struct Case { const char* what; uint64_t id; const MapObject* object; uint32_t want; };
    const Case cases[] =
        {
        { "an id in use", firstId, far.get(), SqliteResult(SQLITE_CONSTRAINT_PRIMARYKEY) },
        { "an id of 2^63", uint64_t(1) << 63, far.get(), SqliteResult(SQLITE_MISMATCH) },
        { "the largest id", KLargestId, far.get(), SqliteResult(SQLITE_MISMATCH) },
        { "an array", 0, array.get(), KErrorUnimplemented },
        { "an empty geometry", 0, &empty, KErrorInvalidParameter },
        };
    for (const Case& c: cases)
        {
        EXPECT_EQ(ResultOf([&] { Insert(*db, *c.object, c.id); }), c.want) << c.what;
        // Nothing of the call is left: no row, no layer, no box.
        EXPECT_EQ(db->Layers(), 1u) << c.what;
        EXPECT_EQ(db->Extent(), extent) << c.what;
        }

    // A batch is stored whole or not at all.
    Objects batch;
    batch.push_back(NewObject(MapObjectType::KPoint, "new", 77, { { 1, 2 } }, "good"));
    batch.push_back(std::move(array));
    // The first object of the batch is valid and the second an array; the call fails with the
    // array's error and the valid one is not kept either.
    EXPECT_EQ(ResultOf([&] { db->InsertMapObjects(batch, false); }), KErrorUnimplemented);
    EXPECT_EQ(db->Layers(), 1u);
    // Closing the connection before the shell counts the rows.
    db.reset();
    // One row in each table: the first object, its label, its box and its layer "old".
    EXPECT_EQ(Count(file, "halvorine_object") + Count(file, "halvorine_attrib") + Count(file, "halvorine_bounds") +
              Count(file, "halvorine_layer"), "1\n1\n1\n1\n");

    // The layer list stays in step with the file: the next new layer takes the next id.
    db = OpenMap(file);
    Insert(*db, *far);
    // The failed writes did not claim layer id 1, so a reopened database gives "new" the id 1 with
    // no gap.
    EXPECT_EQ(SqliteShell(file, "SELECT * FROM halvorine_layer;"), "0|old\n1|new\n");
    }

TEST(CSqliteDataBase, ReplacingAnObjectReplacesItsAttributesAndBox)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    auto before = NewObject(MapObjectType::KPoint, "poi", 0, { { 0, 0 } }, "before");
    before->SetStringAttribute(String("kind"), String("cafe"));
    before->SetStringAttribute(String("gone"), String("soon"));
    // An explicit id is used as given and returned unchanged.
    EXPECT_EQ(Insert(*db, *before, 40), 40u);

    auto after = NewObject(MapObjectType::KPoint, "poi", 0, { { 5000, 5000 } }, "after");
    after->SetStringAttribute(String("kind"), String("bar"));
    // Without replace the id's key refuses it.
    EXPECT_EQ(ResultOf([&] { Insert(*db, *after, 40); }), SqliteResult(SQLITE_CONSTRAINT_PRIMARYKEY));
    // With replace set, the same id takes the new object.
    EXPECT_EQ(Insert(*db, *after, 40, true), 40u);
    ExpectSameObject(*db->LoadObjectById(40), *after);
    Objects found;
    // The old position near the origin no longer finds the object, so its old box was removed.
    db->FindInLayer(String("poi"), ClipRegion(Rect(-10, -10, 10, 10)), found, nullptr);
    EXPECT_TRUE(found.empty());
    db.reset();
    // The "gone" attribute and the old box are deleted; only the new label, the new kind and the
    // box at 5000 remain.
    EXPECT_EQ(SqliteShell(file, "SELECT * FROM halvorine_attrib; SELECT * FROM halvorine_bounds;"), "40|$|after\n40|kind|bar\n40|5000|5001|5000|5001\n");
    }

TEST(CSqliteDataBase, DeletingRangesOfIds)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    // Five points, ids 1 to 5.
    for (int i = 0; i < 5; i++)
        Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { i, i } }, "p"));

    // Starting at 99 shows that a call reporting 0 really set the count.
    uint64_t count = 99;
    struct Case { uint64_t first; uint64_t last; uint64_t want; };
    const Case cases[] =
        {
        { 10, 20, 0 },                      // nothing there
        { 3, 2, 0 },                        // first after last
        { uint64_t(1) << 63, KLargestId, 0 },
        { 2, 3, 2 },
        { 0, KLargestId, 3 },               // everything: the largest id is held to 2^63 - 1
        };
    for (const Case& c: cases)
        {
        // The string argument is left empty; the call with a non-empty one is refused below.
        db->DeleteMapObjectRange(c.first, c.last, count, String());
        EXPECT_EQ(count, c.want) << c.first << " " << c.last;
        }
    // A non-empty string is refused with KErrorUnimplemented, and the count is set to 0.
    EXPECT_EQ(ResultOf([&] { db->DeleteMapObjectRange(0, KLargestId, count, String("p")); }), KErrorUnimplemented);
    EXPECT_EQ(count, 0u);
    db.reset();
    // Every object row, attribute row and box is gone.
    EXPECT_EQ(Count(file, "halvorine_object") + Count(file, "halvorine_attrib") + Count(file, "halvorine_bounds"), "0\n0\n0\n");
    }

// Copies of a database see what is written through the others, also in new layers and outside
// the extent they read, and share the count of the writes that routing reads.
TEST(CSqliteDataBase, CopiesFollowTheWritesOfTheOthers)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 0, 0 } }));
    // A copy of a copy is made to show that writes reach every copy, however it was derived.
    const std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(false);
    const std::unique_ptr<CMapDataBase> copyOfCopy = copy->ThreadSafeCopy(false);
    // Counts the objects LoadRoads yields over a rectangle that covers every object in this test.
    auto roadsOf = [](CMapDataBase& aDataBase)
        {
        size_t roads = 0;
        aDataBase.LoadRoads([&roads](std::unique_ptr<MapObject>)
            {
            roads++;
            return true;
            }, Rect(-100000, -100000, 100000, 100000), nullptr);
        return roads;
        };

    std::unique_ptr<MapObject> road = NewObject(MapObjectType::KLine, "road/residential", 0, { { 5000, 5000 }, { 9000, 5000 } });
    road->SetFeatureInfo(FeatureInfo(FeatureType(10)));
    const uint64_t id = Insert(*db, *road);
    // The copy sees the new layer at index 1 without being reopened.
    EXPECT_EQ(copy->LayerIndex(String("road/residential")), 1);
    // A box without height is stored one unit wider and higher.
    EXPECT_EQ(copy->Extent(), Rect(0, 0, 9001, 5001));
    EXPECT_EQ(roadsOf(*copy), 1u);
    // The road counter is shared, so the copy of the copy counts the write made through the
    // original.
    EXPECT_EQ(copy->RoadChangeCount(), 1u);
    EXPECT_EQ(copyOfCopy->RoadChangeCount(), 1u);

    // A write through a copy, in a layer of its own: the others number their next layer after it.
    Insert(dynamic_cast<CSqliteDataBase&>(*copyOfCopy), *NewObject(MapObjectType::KPoint, "cafe", 0, { { -3000, 0 } }));
    Insert(*db, *NewObject(MapObjectType::KPoint, "bar", 0, { { 1, 1 } }));
    // The layer made through copyOfCopy took index 2, so the original's next new layer became 3.
    EXPECT_EQ(copy->LayerIndex(String("cafe")), 2);
    EXPECT_EQ(copy->LayerIndex(String("bar")), 3);
    // The original's extent grows to -3000 from a write made through a copy.
    EXPECT_EQ(db->Extent(), Rect(-3000, 0, 9001, 5001));
    // The two point writes left the road count at 1.
    EXPECT_EQ(db->RoadChangeCount(), 1u);

    uint64_t count = 0;
    // The road made a motorway, then deleted through a copy.
    road->SetFeatureInfo(FeatureInfo(FeatureType(0)));
    // Replacing the road with new feature info counts as one road change; the deletion through a
    // copy below counts as another.
    Insert(*db, *road, id, true);
    EXPECT_EQ(copy->RoadChangeCount(), 2u);
    copy->GetWritableDataBaseInterface()->DeleteMapObjectRange(id, id, count, String());
    EXPECT_EQ(count, 1u);
    // The original no longer finds the road the copy deleted.
    EXPECT_EQ(roadsOf(*db), 0u);
    EXPECT_EQ(db->RoadChangeCount(), 3u);
    // Points are no roads: deleting them does not count.
    db->DeleteMapObjectRange(0, KLargestId, count, String());
    // Three points remain: the one at the origin, the cafe and the bar.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(copyOfCopy->RoadChangeCount(), 3u);
    }

// A parameter that names no file takes the caller's; with no name at all SQLite keeps the map in a
// temporary file, which no copy can open.
TEST(CSqliteDataBase, TheCallersNameServesAParameterWithoutOne)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    // The parameter names no file, so the name passed first is used.
    auto db = std::make_unique<CSqliteDataBase>(file.c_str(), &param);
    EXPECT_EQ(db->Name(), file);
    Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 3, 4 } }));
    db.reset();
    // The object reaches the named file, as a reopen shows.
    EXPECT_EQ(AllObjects(*OpenMap(file)).size(), 1u);

    // Neither a name nor a file name in the parameter: the map lives in SQLite's temporary
    // storage.
    CSqliteDataBase temporary(nullptr, &param);
    Insert(temporary, *NewObject(MapObjectType::KPoint, "poi", 0, { { 3, 4 } }));
    EXPECT_EQ(AllObjects(temporary).size(), 1u);
    // A copy of it fails; only a nonzero result is required.
    EXPECT_NE(ResultOf([&] { temporary.ThreadSafeCopy(false); }), KErrorNone);
    }

TEST(CSqliteDataBase, FilesThatAreNotMapsAreRefused)
    {
    const TestFolder folder;
    const std::string good = folder / "good.hvsql";
    // A freshly created, empty map that the damage cases copy.
    NewMap(good).reset();

    struct Case { const char* what; std::string contents; uint32_t want; };
    const Case files[] =
        {
        { "short", "SQLite format 3", KErrorUnknownDataFormat },
        { "text", std::string(100, 'x'), KErrorUnknownDataFormat },
        };
    for (const Case& c: files)
        {
        const std::string file = folder / c.what;
        WriteFile(file, c.contents);
        EXPECT_EQ(ResultOf([&] { OpenMap(file); }), c.want) << c.what;
        }
    // A missing file throws KErrorNotFound.
    EXPECT_EQ(ResultOf([&] { OpenMap(folder / "missing"); }), KErrorNotFound);

    // Files changed by another program.
    const Case changes[] =
        {
        { "no map tables", "DROP TABLE halvorine_global;", SqliteResult(SQLITE_ERROR) },
        { "point format 5", "UPDATE halvorine_global SET global_attrib_value = '5' WHERE global_attrib_name = 'point_format';", KErrorUnimplemented },
        { "y axis down", "UPDATE halvorine_global SET global_attrib_value = 0 WHERE global_attrib_name = 'y_axis_up';", KErrorUnimplemented },
        { "no copyright", "DELETE FROM halvorine_global WHERE global_attrib_name = 'copyright';", KErrorCorrupt },
        { "a gap in the layer ids", "INSERT INTO halvorine_layer VALUES (0, 'a'), (2, 'b');", KErrorCorrupt },
        // Its views and triggers must not use what could act outside the file.
        { "globals from a virtual table",
          "ALTER TABLE halvorine_global RENAME TO g; CREATE VIRTUAL TABLE vt USING fts4(a, b);"
          "INSERT INTO vt SELECT * FROM g; CREATE VIEW halvorine_global AS SELECT a AS global_attrib_name, b AS global_attrib_value FROM vt;",
          SqliteResult(SQLITE_ERROR) },
        };
    for (const Case& c: changes)
        {
        const std::string file = folder / c.what;
        WriteFile(file, FileContents(good));
        int status = -1;
        // Empty output means the shell ran the change without printing anything.
        EXPECT_EQ(SqliteShell(file, c.contents, &status), "") << c.what;
        EXPECT_EQ(ResultOf([&] { OpenMap(file); }), c.want) << c.what;
        }
    }

TEST(CSqliteDataBase, DamagedRowsFailAsCorrupt)
    {
    const TestFolder folder;
    const std::string good = folder / "good.hvsql";
        {
        auto db = NewMap(good);
        Insert(*db, *NewObject(MapObjectType::KLine, "road", 0, { { 0, 0 }, { 10, 10 } }, "A"));
        }
    // A search asks for the layer's own id, so it never meets a row of a layer that does not exist.
    struct Case { const char* what; const char* sql; bool searched; };
    const Case cases[] =
        {
        { "layer", "UPDATE halvorine_object SET layer_id = 1;", false },
        { "negative layer", "UPDATE halvorine_object SET layer_id = -1;", false },
        { "type", "UPDATE halvorine_object SET object_type = 3;", true },
        { "geometry", "UPDATE halvorine_object SET geometry = x'0105';", true },
        { "empty geometry", "UPDATE halvorine_object SET geometry = x'';", true },
        };
    for (const Case& c: cases)
        {
        const std::string file = folder / c.what;
        WriteFile(file, FileContents(good));
        SqliteShell(file, c.sql);
        auto db = OpenMap(file);
        // Each kind of damage must be reported as KErrorCorrupt, not as a bad object or an SQLite
        // error.
        EXPECT_EQ(ResultOf([&] { db->LoadObjectById(1); }), KErrorCorrupt) << c.what;
        if (c.searched)
            {
            EXPECT_EQ(ResultOf([&] { AllObjects(*db); }), KErrorCorrupt) << c.what;
            }
        }
    }

TEST(CSqliteDataBase, ADamagedFileFailsRatherThanLookingSmaller)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
        {
        auto db = NewMap(file);
        Objects objects;
        // Three thousand lines with long labels make the file large enough that its second half
        // holds table data.
        for (int i = 0; i < 3000; i++)
            objects.push_back(NewObject(MapObjectType::KLine, "road", 0, { { i, 0 }, { i + 10, 10 } }, "some road with a long name"));
        db->InsertMapObjects(objects, false);
        }
    // Garbage over the second half of the file, past the tables' first pages.
    std::string contents = FileContents(file);
    for (size_t i = contents.size() / 2; i < contents.size(); i++)
        contents[i] = char(i * 7919);
    WriteFile(file, contents);
    // Reading fewer than 3000 objects without an error is turned into a KErrorNone result, which
    // the check below rejects just as it rejects success.
    const uint32_t failure = ResultOf([&]
        {
        auto db = OpenMap(file);
        if (AllObjects(*db).size() != 3000)
            throw Result(KErrorNone);
        });
    // Either the database reports corruption or SQLite does; SQLite codes are mapped into the
    // range whose high 16 bits equal KSqliteResultBase.
    EXPECT_TRUE(failure == KErrorCorrupt || (failure & 0xFFFF0000) == KSqliteResultBase) << std::hex << failure;
    }

TEST(CSqliteDataBase, WholeMetreFilesAreReadTimes32AndNotWritten)
    {
    const TestFolder folder;
    const std::string file = folder / "metres.hvsql";
        {
        auto db = NewMap(file);
        Insert(*db, *NewObject(MapObjectType::KLine, "road", 0, { { 1000, 1000 }, { 2000, 1000 } }, "A"));
        }
    // Point format 2 with an empty projection turns the file into one of whole metres with no
    // projection.
    SqliteShell(file, "UPDATE halvorine_global SET global_attrib_value = '2' WHERE global_attrib_name = 'point_format';"
                      "UPDATE halvorine_global SET global_attrib_value = '' WHERE global_attrib_name = 'proj4_param';");
    auto db = OpenMap(file);
    EXPECT_TRUE(db->WholeMetres());
    EXPECT_EQ(db->Projection(), nullptr);
    // The stored coordinates come back multiplied by 32: the line from 1000 to 2000 now starts at
    // 32000 and ends at 64000.
    EXPECT_EQ(db->Extent(), Rect(32000, 32000, 64032, 32032));
    // The geometry loaded by id is scaled by 32 as well.
    ExpectSameObject(*db->LoadObjectById(1), *NewObject(MapObjectType::KLine, "road", 0, { { 32000, 32000 }, { 64000, 32000 } }, "A"));
    // The query's rectangle is in 32nds: one that meets the line only in metres finds nothing.
    Objects found;
    db->FindInLayer(String("road"), ClipRegion(Rect(1000, 1000, 2000, 1001)), found, nullptr);
    EXPECT_TRUE(found.empty());
    // Around x 33000 and y 32000 the clip meets the scaled line.
    db->FindInLayer(String("road"), ClipRegion(Rect(32900, 31900, 33100, 32100)), found, nullptr);
    EXPECT_EQ(found.size(), 1u);
    // Writes to a whole-metre file are refused as unimplemented.
    EXPECT_EQ(ResultOf([&] { Insert(*db, *NewObject(MapObjectType::KPoint, "road", 0, { { 1, 1 } })); }), KErrorUnimplemented);
    // Writing the whole database to a new file still succeeds.
    EXPECT_EQ(ResultOf([&] { db->Write(String(folder / "copy.hvsql"), FileType::KSqliteFile); }), KErrorNone);
    }

TEST(CSqliteDataBase, NamesThatLookLikeUrisAreFiles)
    {
    const TestFolder folder;
    const std::filesystem::path saved = std::filesystem::current_path();
    // The name is relative, so the map lands in the test folder.
    std::filesystem::current_path(folder.Path());
    // The name has the form of an SQLite URI with a memory mode; the checks below require an
    // ordinary file of exactly this name on disk.
    const char* name = "file:map.hvsql?mode=memory";
        {
        auto db = NewMap(name);
        Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 1, 1 } }));
        }
    EXPECT_TRUE(std::filesystem::exists(folder / name));
    EXPECT_EQ(AllObjects(*OpenMap(name)).size(), 1u);
    std::filesystem::current_path(saved);
    }

TEST(CSqliteDataBase, WritingAnyDatabaseAsAnSqliteMap)
    {
    const TestFolder folder;
    const std::string target = folder / "copy.hvsql";
    WriteFile(target, "the old contents");
    // The source lists a layer "empty" that holds no objects.
    TestDataBase source({ "road", "empty" });
    source.Add(NewObject(MapObjectType::KLine, "road", 70, { { 0, 0 }, { 1000, 0 } }, "A1"));
    source.Add(NewObject(MapObjectType::KPolygon, "road", 71, { { 0, 0 }, { 100, 0 }, { 100, 100 } }, "Square"));

    // A failing search leaves the old file as it was, and nothing beside it.
    source.failSearch = 9;
    EXPECT_EQ(ResultOf([&] { source.WriteHvsql(String(target)); }), KErrorIo);
    // The failed write leaves the old file unchanged.
    EXPECT_EQ(FileContents(target), "the old contents");
    source.failSearch = 0;

    source.Write(String(target), FileType::KSqliteFile);
    // The folder holds only the target, so no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
    auto copy = OpenMap(target);
    const Objects objects = AllObjects(*copy);
    ASSERT_EQ(objects.size(), 2u);
    // New ids, in the order the source gave the objects.
    EXPECT_EQ(objects[0]->Id(), 1u);
    EXPECT_EQ(objects[0]->Label(), String("A1"));
    EXPECT_EQ(objects[1]->Id(), 2u);
    // Only the layer that holds objects is written; "empty" is left out.
    EXPECT_EQ(copy->Layers(), 1u);
    EXPECT_EQ(copy->Projection()->DestText(), String(KWebMercatorProj4Text));

    // A source in point format 2 cannot be written as an SQLite map.
    source.SetPointFormat(2);
    EXPECT_EQ(ResultOf([&] { source.WriteHvsql(String(target)); }), KErrorUnimplemented);
    }

TEST(CSqliteDataBase, ThreadSafeCopiesAndTheEngine)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    const auto enginePointer = std::make_unique<CEngine>();
    CEngine& engine = *enginePointer;
    // Registers the standard accessors, the SQLite one among them, so the engine can make and open
    // SQLite maps.
    FrameworkEngine::LoadStandardMapDataAccessors(engine);
    CWritableDataBaseParam param;
    param.fileName = String(file);
    std::unique_ptr<CMapDataBase> db = engine.NewWritableMapDataBase(WritableMapType::KSqlite, param);
    ASSERT_NE(db->GetWritableDataBaseInterface(), nullptr);
    uint64_t id = 0;
    db->GetWritableDataBaseInterface()->InsertMapObject(MapObjectType::KPoint, String("poi"), *NewObject(MapObjectType::KPoint, "poi", 0, { { 3, 4 } }),
                                                        String("x"), FeatureInfo(), id, false);
    // The parameter gave no projection, and the database has none.
    EXPECT_EQ(db->Projection(), nullptr);

    // The copy opens the same file and sees the object and extent already written.
    std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(true);
    EXPECT_EQ(copy->Name(), file);
    EXPECT_EQ(copy->Extent(), db->Extent());
    EXPECT_EQ(AllObjects(*copy).size(), 1u);

    // The engine opens the file through its accessors; other files pass on to the next kind.
    const std::unique_ptr<CMapDataBase> opened = engine.NewDataBase(FilePolicy(0), String(file), "");
    EXPECT_EQ(opened->Layers(), 1u);
    WriteFile(folder / "other.map", std::string(64, 'x'));
    // Sixty-four bytes of text are not SQLite and no other accessor takes them; a missing file
    // gives the engine's KErrorMapNotFound rather than KErrorNotFound.
    EXPECT_EQ(ResultOf([&] { engine.NewDataBase(FilePolicy(0), String(folder / "other.map"), ""); }), KErrorUnknownDataFormat);
    EXPECT_EQ(ResultOf([&] { engine.NewDataBase(FilePolicy(0), String(folder / "none.map"), ""); }), KErrorMapNotFound);
    // With a non-empty key the SQLite file is not accepted either.
    EXPECT_EQ(ResultOf([&] { engine.NewDataBase(FilePolicy(0), String(file), "secret key"); }), KErrorUnknownDataFormat);
    CSqliteAccessor accessor;
    // Opening from a stream is unimplemented for this accessor.
    EXPECT_EQ(ResultOf([&] { accessor.NewDataBase(std::make_unique<MemoryInputStream>(nullptr, 0)); }), KErrorUnimplemented);
    EXPECT_EQ(accessor.WritableMapType(), 1);
    }

TEST(CSqliteDataBase, TheLibraryStaysUpWhileADatabaseOutlivesItsAccessor)
    {
    const TestFolder folder;
    // Other tests may already hold uses of the library, so counts are taken relative to this
    // value.
    const unsigned before = TSqliteLibraryUse::Count();
    std::unique_ptr<CMapDataBase> db;
        {
        CSqliteAccessor accessor;
        CWritableDataBaseParam param;
        param.fileName = String(folder / "map.hvsql");
        db = accessor.NewWritableDataBase(param);
        // The accessor and the database each hold one use of the library.
        EXPECT_EQ(TSqliteLibraryUse::Count(), before + 2);
        }
    // The database keeps its use after the accessor is gone, so the library stays up for it.
    EXPECT_EQ(TSqliteLibraryUse::Count(), before + 1);
    uint64_t id = 0;
    db->GetWritableDataBaseInterface()->InsertMapObject(MapObjectType::KPoint, String("poi"), *NewObject(MapObjectType::KPoint, "poi", 0, { { 3, 4 } }),
                                                        String(), FeatureInfo(), id, false);
    db.reset();
    // Closing the database gives back its use.
    EXPECT_EQ(TSqliteLibraryUse::Count(), before);
    }

/** Whether SQLite counts its allocations: opening a connection then moves the count. */
bool MemoryStatisticsOn()
    {
    int before = 0, after = 0, highest = 0;
    // The outstanding allocation count is tracked only while memory statistics are on; the last
    // argument 0 leaves the high-water mark as it is.
    sqlite3_status(SQLITE_STATUS_MALLOC_COUNT, &before, &highest, 0);
    sqlite3* connection = nullptr;
    // A connection allocates memory, so the count moves only if SQLite is counting.
    sqlite3_open(":memory:", &connection);
    sqlite3_status(SQLITE_STATUS_MALLOC_COUNT, &after, &highest, 0);
    sqlite3_close(connection);
    return after != before;
    }

TEST(CSqliteDataBase, TheEngineConfiguresAndStopsOnlyTheSQLiteItStarted)
    {
    // Tests that look into files with SQLite directly start it; with no map open it can stop, and
    // the engine is the first to start it again.
    ASSERT_EQ(TSqliteLibraryUse::Count(), 0u);
    // Stopping the library makes the engine the first to start it again.
    ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
    const TestFolder folder;
    // Each call makes a map through a fresh accessor, writes and reads an object, and returns
    // whether memory statistics are on while the connection is still open.
    auto useAMap = [&folder]
        {
        CSqliteAccessor accessor;
        CWritableDataBaseParam param;
        param.fileName = String(folder / "map.hvsql");
        const std::unique_ptr<CMapDataBase> db = accessor.NewWritableDataBase(param);
        uint64_t id = 0;
        db->GetWritableDataBaseInterface()->InsertMapObject(MapObjectType::KPoint, String("poi"), *NewObject(MapObjectType::KPoint, "poi", 0, { { 3, 4 } }),
                                                            String(), FeatureInfo(), id, true);
        EXPECT_EQ(db->LoadObjectById(id)->LayerName()->CreateUtf8String(), "poi");
        return MemoryStatisticsOn();
        };

    // Started by the engine: without memory statistics, and stopped again after the last map,
    // when it takes configuration again.
    EXPECT_FALSE(useAMap());
    // sqlite3_config succeeds only while the library is not initialized, so SQLITE_OK shows the
    // engine stopped it after its last map.
    EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1), SQLITE_OK);

    // Started by the host: the host's settings stay, and so does the library after the engine's
    // last map, with the host's connection working.
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    sqlite3* host = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &host), SQLITE_OK);
    // True: the engine kept the host's setting rather than applying its own.
    EXPECT_TRUE(useAMap());
    // SQLITE_MISUSE shows the library is still initialized after the engine's last map closed.
    EXPECT_EQ(sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0), SQLITE_MISUSE);
    EXPECT_EQ(sqlite3_exec(host, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(host);
    sqlite3_shutdown();
    }

} // namespace

namespace {

/** Limits the size of the files this process writes, as a full disk would; the signal is ignored, so writes fail with EFBIG. */
class FileSizeLimit
    {
    public:
    explicit FileSizeLimit(rlim_t aBytes)
        {
        // The old limit and handler are saved for the destructor to restore.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process; ignored, it
        // lets the write fail with EFBIG instead.
        m_savedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit changes; the hard limit is kept, so the destructor can raise it
        // again.
        limit.rlim_cur = aBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        }
    ~FileSizeLimit()
        {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_savedHandler);
        }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    private:
    rlimit m_saved;
    sighandler_t m_savedHandler;
    };

/** Makes a file immutable, which even root cannot write, for the object's life; Ok() is false where the file system refuses. */
class ImmutableFile
    {
    public:
    explicit ImmutableFile(const std::string& aName): m_descriptor(open(aName.c_str(), O_RDONLY))
        {
        int flags = 0;
        // The comma expression adds the immutable flag after reading the flags; m_ok is true only
        // if the open, the read and the write all succeed.
        m_ok = m_descriptor >= 0 && ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0);
        }
    ~ImmutableFile()
        {
        int flags = 0;
        // The flag is cleared only where it was set, so the test folder can be removed afterwards.
        if (m_ok && ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) == 0)
            {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags);
            }
        if (m_descriptor >= 0)
            close(m_descriptor);
        }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool Ok() const { return m_ok; }

    private:
    int m_descriptor;
    bool m_ok = false;
    };

/** A line of many points, so that each object takes a few kilobytes. */
std::unique_ptr<CBasicMapObject> LongLine(int aSeed)
    {
    // The line starts with no points; contour 0 receives the 500 points below.
    auto line = NewObject(MapObjectType::KLine, "track", 0, { }, "long");
    Contour& contour = line->ContourAt(0);
    for (int i = 0; i < 500; i++)
        contour.AppendPoint(OutlinePoint(aSeed * 1000 + i * 977 % 5000, i * 131 % 7000));
    return line;
    }

TEST(CSqliteDataBase, AFullDiskLosesNothing)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    Insert(*db, *LongLine(0));
    // The file's size after one line sets the file size limit below.
    const std::string before = FileContents(file);

    Objects many;
    for (int i = 1; i <= 300; i++)
        many.push_back(LongLine(i));
    uint32_t failure = 0;
        {
        // Only 8 KiB of growth is allowed, far less than 300 lines of 500 points each need.
        const FileSizeLimit limit(before.size() + 8192);
        failure = ResultOf([&] { db->InsertMapObjects(many, false); });
        }
    // The failure is an SQLite code, not a crash or a partial success.
    EXPECT_EQ(failure & 0xFFFF0000, KSqliteResultBase) << std::hex << failure;
    EXPECT_EQ(db->Layers(), 1u);
    // None of the batch was kept, and the database still reads its one line.
    EXPECT_EQ(AllObjects(*db).size(), 1u);
    // The connection goes on once there is room again.
    many.resize(2);
    db->InsertMapObjects(many, false);
    // The first line plus the two just written, read through a fresh connection.
    EXPECT_EQ(AllObjects(*OpenMap(file)).size(), 3u);

    // A database written whole fails the same way and leaves the file it would have replaced.
    const std::string target = folder / "copy.hvsql";
    WriteFile(target, "the old contents");
        {
        // 16 KiB is too little for the copy, so its write fails.
        const FileSizeLimit limit(16384);
        failure = ResultOf([&] { db->Write(String(target), FileType::KSqliteFile); });
        }
    EXPECT_EQ(failure & 0xFFFF0000, KSqliteResultBase) << std::hex << failure;
    EXPECT_EQ(FileContents(target), "the old contents");
    // Only the map and the untouched target remain; no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 2);
    }

TEST(CSqliteDataBase, AReadOnlyFileIsReadAndRefusesWrites)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    // The temporary database is destroyed at the end of this statement, closing the file before it
    // is made immutable.
    Insert(*NewMap(file), *NewObject(MapObjectType::KPoint, "poi", 0, { { 1, 1 } }));
    const ImmutableFile immutable(file);
    // Setting the flag needs privileges and file system support; without them the test is skipped.
    if (!immutable.Ok())
        GTEST_SKIP() << "the file system cannot make a file immutable";
    auto db = OpenMap(file);
    EXPECT_EQ(AllObjects(*db).size(), 1u);
    // The write fails with SQLITE_READONLY, and the new layer is not kept.
    EXPECT_EQ(ResultOf([&] { Insert(*db, *NewObject(MapObjectType::KPoint, "new", 0, { { 2, 2 } })); }), SqliteResult(SQLITE_READONLY));
    EXPECT_EQ(db->Layers(), 1u);
    uint64_t count = 0;
    // A delete fails the same way, with the count left at 0.
    EXPECT_EQ(ResultOf([&] { db->DeleteMapObjectRange(0, KLargestId, count, String()); }), SqliteResult(SQLITE_READONLY));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(AllObjects(*db).size(), 1u);
    }

TEST(CSqliteDataBaseThreads, ACopyReadsWhileTheOriginalWrites)
    {
    const TestFolder folder;
    const std::string file = folder / "map.hvsql";
    auto db = NewMap(file);
    // A copy reads the extent and the layers again after a write; the objects written here lie in
    // the extent it read first, so that each look of the reader finds them all.
    Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 0, 0 } }));
    Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { 1000, 1000 } }));
    std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(true);

    constexpr int KWrites = 100;
    // Atomic, because the reader polls it while this thread writes.
    std::atomic<bool> writing = true;
    // The reader alone writes these two; they are read only after join.
    uint32_t readFailure = 0;
    size_t seen = 0;
    std::thread reader([&]
        {
        readFailure = ResultOf([&]
            {
            while (writing)
                {
                const size_t found = AllObjects(*copy).size();
                // Each write is whole: a reader sees every object of a call or none.
                if (found < seen)
                    throw Result(KErrorGeneral);
                seen = found;
                }
            });
        });
    // One hundred single-point writes, each its own call.
    const uint32_t writeFailure = ResultOf([&]
        {
        for (int i = 1; i <= KWrites; i++)
            Insert(*db, *NewObject(MapObjectType::KPoint, "poi", 0, { { i, i } }));
        });
    writing = false;
    reader.join();
    EXPECT_EQ(writeFailure, KErrorNone);
    EXPECT_EQ(readFailure, KErrorNone);
    // Two objects from before the copy plus the hundred written.
    EXPECT_EQ(AllObjects(*copy).size(), size_t(KWrites + 2));
    }

} // namespace

namespace {

/** A layer of heights holding an array, and a layer of roads holding a line. */
class HeightsAndRoads: public CMapDataBase
    {
    public:
    // A source with two layers and a fixed extent, whose search yields one object.
    HeightsAndRoads()
        {
        m_projection = WebMercator();
        m_layers.emplace_back("height");
        m_layers.emplace_back("road");
        m_extent = Rect(0, 0, 1000, 1000);
        }

    class Context: public CMapDataContext
        {
        public:
        bool OnSearch() override
            {
            // Each search yields exactly one object; Next returns null after it.
            m_left = 1;
            return true;
            }
        std::unique_ptr<MapObject> Next() override
            {
            if (!m_left--)
                return nullptr;
            // The object depends on the layer searched: an array for "height", a labelled line for
            // "road".
            if (m_param.layer == "height")
                return NewArrayMapObject(RefCountedString("height"), WebMercator(), 5, UserData(0));
            return NewObject(MapObjectType::KLine, "road", 6, { { 0, 0 }, { 1000, 1000 } }, "A1");
            }

        private:
        int m_left = 0;
        };

    std::unique_ptr<CMapDataContext> NewContext() override { return std::make_unique<Context>(); }
    };

TEST(CSqliteDataBase, WritingADatabaseLeavesItsArraysOut)
    {
    const TestFolder folder;
    HeightsAndRoads source;
    // Arrays cannot be stored, so the height layer's array is left out and the write still
    // succeeds.
    source.WriteHvsql(String(folder / "copy.hvsql"));
    auto copy = OpenMap(folder / "copy.hvsql");
    const Objects objects = AllObjects(*copy);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Label(), String("A1"));
    // The layer list is that of the objects written.
    EXPECT_EQ(copy->Layers(), 1u);
    }

/** The SQLite map and the in-memory map, given the same objects, find the same ones. */
TEST(CSqliteDataBase, FindsWhatTheInMemoryMapFinds)
    {
    const TestFolder folder;
    auto sqlite = NewMap(folder / "map.hvsql");
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    CMemoryMapDataBase memory(param);
    // The fixed seed makes every run insert and search the same objects.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> position(-50000, 50000);
    std::uniform_int_distribution<int> size(0, 3000);
    for (int i = 0; i < 300; i++)
        {
        const Point a(position(random), position(random));
        // Objects with i%3 == 0 are points and use only a, so their b is given no height.
        const Point b(a.x + size(random), a.y + (i % 3 ? size(random) : 0));
        const MapObjectType type = MapObjectType(i % 3);
        auto object = type == MapObjectType::KPoint ? NewObject(type, "poi", 0, { a }, "p")
                                                    : NewObject(type, i % 2 ? "road" : "water", 0, { a, b, Point(a.x, b.y) }, "x");
        // Attribute n holds the index, by which results from the two maps are matched.
        object->SetStringAttribute(String("n"), String(std::to_string(i).c_str()));
        Insert(*sqlite, *object);
        uint64_t id = 0;
        // The same object goes into the in-memory map with an id it picks itself.
        memory.InsertMapObject(object->Type(), *object->LayerName(), *object, object->StringAttributes(), object->FeatureInfo(), id, false);
        }
    const auto found = [](CMapDataBase& aDataBase, const char* aLayer, const Rect& aClip)
        {
        Objects objects;
        aDataBase.FindInLayer(String(aLayer), ClipRegion(aClip), objects, nullptr);
        std::vector<std::string> names;
        for (const auto& object: objects)
            names.push_back(object->StringAttributes().Attribute(String("n")).CreateUtf8String());
        // Sorting lets the two maps return their objects in any order.
        std::sort(names.begin(), names.end());
        return names;
        };
    for (int i = 0; i < 50; i++)
        {
        const Point corner(position(random), position(random));
        // A clip 20000 units square at a random corner, so some clips meet objects and others miss
        // them.
        const Rect clip(corner.x, corner.y, corner.x + 20000, corner.y + 20000);
        for (const char* layer: { "poi", "road", "water" })
            EXPECT_EQ(found(*sqlite, layer, clip), found(memory, layer, clip)) << layer << " " << i;
        }
    }

} // namespace
