/*
 * Tests FrameworkMapDataSet, the list of map databases behind a framework. Each fixture builds a
 * data set whose engine opens the small text map files of the support header, over a main map of
 * extent (0, 0)-(1000, 1000), and attaches a TestFramework that records every reported change.
 * Tests load, unload, enable, edit, save, read, copy and sync maps, then check the handles,
 * generation counter, combined extent and the changes the framework received. One last test covers
 * copying a FrameworkEngine on its own.
 */
#include "mapdata/dataset/map_data_set.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/block_cache.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "geometry/clip_region.h"
#include "geometry/path.h"
#include "geometry/path_operations.h"
#include "geometry/projection.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "data_set_test_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A data set over a main map of extent (0, 0)-(1000, 1000), with a framework that records its changes. */
class DataSetTest: public ::testing::Test
    {
    protected:
    // Members are initialised in declaration order, not list order: record must come before
    // dataSet because the engine records into it, and dataSet before framework because the
    // framework takes the data set and registers itself with it.
    DataSetTest():
        record(std::make_shared<FileDataBaseAccessor::Record>()),
        dataSet(std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainMap())),
        framework(dataSet),
        directory(TestDirectory())
        {
        }

    /** Writes a map file with the extent and words and loads it; returns the result. */
    Result Load(const std::string& aName, const std::string& aText = "0 0 10 10", const TileXYZ* aTile = nullptr)
        {
        // Writes the text file under the test's own directory first, so the accessor finds it; the
        // name passed to the data set is the full path, which is also the name later lookups such
        // as MapIsLoaded and Name() see.
        return dataSet->LoadMapData(FilePolicy::KSimpleFile, String(WriteMapText(Path(aName), aText)), std::string(), aTile);
        }
    std::string Path(const std::string& aName) const { return directory + "/" + aName; }
    // Lists the handles in array order by index, from 0 to MapCount() - 1, so tests can compare
    // the whole array at once.
    std::vector<uint32_t> Handles() const
        {
        std::vector<uint32_t> handles;
        for (uint32_t i = 0; i < dataSet->MapCount(); i++)
            handles.push_back(dataSet->MapHandle(i));
        return handles;
        }

    // Shared with the engine's accessor, which appends each opened file's name and thread to it.
    std::shared_ptr<FileDataBaseAccessor::Record> record;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    // A value member, destroyed before dataSet, and its destructor tells the data set the
    // framework has gone, so no change is reported to a dead object.
    TestFramework framework;
    std::string directory;
    };

// Index 0 is the main map and index 1 the in-memory map; handle 0 is a shorthand for the in-memory
// map's handle 0x10001, while index 2 is past the end and yields handle 0 and null metadata rather
// than failing.
TEST_F(DataSetTest, StartsWithTheMainAndTheInMemoryMap)
    {
    EXPECT_EQ(Handles(), (std::vector<uint32_t> { 0x10000, 0x10001 }));
    EXPECT_EQ(dataSet->Generation(), 1u);
    EXPECT_EQ(dataSet->GetState().lastHandle, 0x10001u);
    EXPECT_EQ(dataSet->LastMapHandle(), 0x10001u);
    EXPECT_EQ(dataSet->MapDb(0x10000, false).get(), dataSet->MainDb());
    EXPECT_EQ(dataSet->MapDb(0, false), dataSet->MapDb(0x10001, false));
    EXPECT_NE(dynamic_cast<CMemoryMapDataBase*>(dataSet->MapDb(0, false).get()), nullptr);
    // MapIsWritable takes an index, not a handle: only the in-memory map at index 1 is writable,
    // and an index past the end gives false.
    EXPECT_FALSE(dataSet->MapIsWritable(0));
    EXPECT_TRUE(dataSet->MapIsWritable(1));
    EXPECT_FALSE(dataSet->MapIsWritable(2));
    EXPECT_EQ(dataSet->MapHandle(2), 0u);
    EXPECT_EQ(dataSet->MapMetaData(2), nullptr);
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));
    EXPECT_EQ(dataSet->Proj4Param(), KWebMercatorProj4Text);
    EXPECT_EQ(dataSet->MapDb(0, false)->Projection(), dataSet->MainDb()->Projection());
    // The main map sees the engine's provider parameters.
    EXPECT_NE(dataSet->MainDb()->ProviderParam(), nullptr);
    EXPECT_TRUE(framework.Changes().empty());

    // ResultOf turns a thrown Result into a value: a null engine and a null main map are rejected
    // in the constructor, each with its own error.
    EXPECT_EQ(ResultOf([] { FrameworkMapDataSet(nullptr, MainMap()); }), KErrorUnimplemented);
    EXPECT_EQ(ResultOf([this] { FrameworkMapDataSet(FileTestEngine(record), nullptr); }), KErrorInvalidParameter);
    }

TEST_F(DataSetTest, OpensTheMainMapByName)
    {
    const std::string name = WriteMapText(Path("main.txt"), "5 6 70 80 layer=water");
    // The constructor that opens the main map by name goes through the engine's accessor, so the
    // extent comes from the file's first four words.
    FrameworkMapDataSet opened(FileTestEngine(record), FilePolicy::KSimpleFile, String(name), std::string());
    EXPECT_EQ(opened.MainDb()->Name(), name);
    EXPECT_EQ(opened.MapExtent(), RectFP(5, 6, 70, 80));
    // A file that does not exist makes the constructor throw rather than build a data set without
    // a main map.
    EXPECT_EQ(ResultOf([&] { FrameworkMapDataSet(FileTestEngine(record), FilePolicy::KSimpleFile, String(Path("none.txt")), std::string()); }),
              KErrorMapNotFound);
    }

TEST_F(DataSetTest, HandlesAreGivenOutOnceEach)
    {
    ASSERT_EQ(Load("a.txt"), 0u);
    ASSERT_EQ(Load("b.txt"), 0u);
    // Loaded maps get handles counting on from 0x10001: 65538 is 0x10002 and 65539 is 0x10003.
    EXPECT_EQ(Handles(), (std::vector<uint32_t> { 0x10000, 0x10001, 65538, 65539 }));
    dataSet->UnloadMapByHandle(65539);
    ASSERT_EQ(Load("c.txt"), 0u);
    // Handles are never given out again: after 65539 is unloaded the next load gets 65540, not
    // 65539, and the survivors keep their order.
    EXPECT_EQ(Handles(), (std::vector<uint32_t> { 0x10000, 0x10001, 65538, 65540 }));
    EXPECT_EQ(dataSet->LastMapHandle(), 65540u);
    EXPECT_EQ(dataSet->MapDb(65540, false)->Name(), Path("c.txt"));
    }

TEST_F(DataSetTest, LoadingAMapTwiceGives73AndChangesNothing)
    {
    ASSERT_EQ(Load("a.txt"), 0u);
    const FrameworkMapDataSet::State before = dataSet->GetState();
    const size_t changes = framework.Changes().size();
    // A second load of the same name returns 73 and leaves the array, generation, last handle and
    // reported changes exactly as they were.
    EXPECT_EQ(Load("a.txt"), 73u);
    const FrameworkMapDataSet::State after = dataSet->GetState();
    EXPECT_EQ(after.array, before.array);
    EXPECT_EQ(after.generation, before.generation);
    EXPECT_EQ(after.lastHandle, before.lastHandle);
    EXPECT_EQ(framework.Changes().size(), changes);
    EXPECT_TRUE(dataSet->MapIsLoaded(Path("a.txt")));
    // An empty name matches no loaded map.
    EXPECT_FALSE(dataSet->MapIsLoaded(""));
    }

TEST_F(DataSetTest, LoadingFailures)
    {
    WriteMapText(Path("plate.txt"), "0 0 10 10 eqc");
    // Each case names a file and the result LoadMapData is expected to return; plate.txt exists
    // but declares the plate carrée projection, unlike the Web Mercator main map.
    const struct
        {
        std::string name;
        uint32_t result;
        } cases[] = {
        { Path("missing.txt"), 6 },
        // A web address is a file name like any other here.
        { "https://example.com/tiles/a.hvm", 6 },
        { Path("plate.txt"), 40 },
        { Path("missing.txt") + ",0,10", 6 },
        };
    for (const auto& c: cases)
        {
        EXPECT_EQ(dataSet->LoadMapData(FilePolicy::KSimpleFile, String(c.name), std::string(), nullptr), c.result) << c.name;
        // A failed load leaves the array at the two starting maps and the generation at 1.
        EXPECT_EQ(dataSet->MapCount(), 2u) << c.name;
        EXPECT_EQ(dataSet->Generation(), 1u) << c.name;
        }
    // An empty name is not a return code but a thrown KErrorInvalidParameter.
    EXPECT_EQ(ResultOf([this] { dataSet->LoadMapData(FilePolicy::KSimpleFile, String(), std::string(), nullptr); }), KErrorInvalidParameter);
    EXPECT_TRUE(framework.Changes().empty());
    // The next handle is not used up by a failure.
    EXPECT_EQ(Load("a.txt"), 0u);
    // 65538 is the first handle after 0x10001, so none of the failed loads above used one up.
    EXPECT_EQ(dataSet->LastMapHandle(), 65538u);
    }

TEST_F(DataSetTest, ADescriptorDesignationIsNotLookedForAsAFile)
    {
    // Opens a real descriptor so the ":<number>" designation below refers to an open file.
    const int descriptor = open(WriteMapText(Path("a.txt"), "0 0 10 10").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const std::string designation = ":" + std::to_string(descriptor);
    // The designation is handed to the stream layer as a descriptor, not searched for as a path;
    // the descriptor is closed only after the load, as the data set no longer needs it then.
    EXPECT_EQ(dataSet->LoadMapData(FilePolicy::KSimpleFile, String(designation), std::string(), nullptr), KErrorNone);
    close(descriptor);
    // The map is recorded under its designation, not the underlying file's path.
    EXPECT_TRUE(dataSet->MapIsLoaded(designation));
    }

TEST_F(DataSetTest, LoadingRecordsTheTileAndReportsTheChange)
    {
    const TileXYZ tile(3, 4, 5);
    // The combined extent is the union of the maps: (0, 0, 1000, 1000) with (500, 500, 2000, 1500)
    // gives (0, 0, 2000, 1500), and the generation goes from 1 to 2.
    ASSERT_EQ(Load("a.txt", "500 500 2000 1500", &tile), 0u);
    EXPECT_EQ(dataSet->MapDb(65538, false)->Tile(), tile);
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 2000, 1500));
    EXPECT_EQ(dataSet->Generation(), 2u);
    ASSERT_EQ(Load("b.txt", "10 10 20 20"), 0u);
    // Without a tile argument the database holds the default TileXYZ.
    EXPECT_EQ(dataSet->MapDb(65539, false)->Tile(), TileXYZ());
    const std::vector<MapChange> changes = framework.Changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].databasesChanged);
    EXPECT_TRUE(changes[0].extentChanged);
    EXPECT_TRUE(changes[1].databasesChanged);
    // b's extent (10, 10, 20, 20) lies inside the combined extent, so its change reports databases
    // but not extent.
    EXPECT_FALSE(changes[1].extentChanged);
    }

TEST_F(DataSetTest, UnloadingByHandle)
    {
    ASSERT_EQ(Load("a.txt", "-500 0 10 10"), 0u);
    // Taking the array before unloading shows that unloading replaces the array rather than
    // editing it.
    const std::shared_ptr<CMapDataBaseArray> held = dataSet->MapDataBaseArray(nullptr);
    framework.ClearChanges();
    // The main and in-memory maps cannot be unloaded and throw one code; handle 0 and an unknown
    // handle throw another; none of these bumps the generation.
    for (const auto& [handle, result]: std::vector<std::pair<uint32_t, uint32_t>> { { 0x10000, 15 }, { 0x10001, 15 }, { 0, 6 }, { 70000, 6 } })
        EXPECT_EQ(ResultOf([&, handle = handle] { dataSet->UnloadMapByHandle(handle); }), result) << handle;
    EXPECT_EQ(dataSet->Generation(), 2u);

    dataSet->UnloadMapByHandle(65538);
    EXPECT_EQ(dataSet->MapCount(), 2u);
    EXPECT_EQ(dataSet->Generation(), 3u);
    // Removing a's extent (-500, 0, 10, 10) shrinks the union back to the main map's.
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));
    ASSERT_EQ(framework.Changes().size(), 1u);
    EXPECT_TRUE(framework.Changes()[0].databasesChanged);
    EXPECT_TRUE(framework.Changes()[0].extentChanged);
    // A reader that took the array before keeps it whole.
    ASSERT_EQ(held->size(), 3u);
    EXPECT_EQ((*held)[2]->Handle(), 65538u);
    // Once unloaded, the handle is unknown and a second unload throws.
    EXPECT_EQ(ResultOf([this] { dataSet->UnloadMapByHandle(65538); }), KErrorNotFound);
    }

TEST_F(DataSetTest, UnloadingAllButTheFirstTwo)
    {
    // With nothing beyond the first two maps, this is a no-op and the generation stays at 1.
    dataSet->UnloadAllMapsExceptFirstTwo();
    EXPECT_EQ(dataSet->Generation(), 1u);
    ASSERT_EQ(Load("a.txt"), 0u);
    ASSERT_EQ(Load("b.txt", "0 0 5000 10"), 0u);
    framework.ClearChanges();
    dataSet->UnloadAllMapsExceptFirstTwo();
    EXPECT_EQ(Handles(), (std::vector<uint32_t> { 0x10000, 0x10001 }));
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));
    ASSERT_EQ(framework.Changes().size(), 1u);
    // b widened the extent to 5000, so unloading it reports an extent change.
    EXPECT_TRUE(framework.Changes()[0].extentChanged);
    ASSERT_EQ(Load("c.txt"), 0u);
    // Unloading all does not reset the handle counter: 65538 and 65539 were used, so c gets 65540.
    EXPECT_EQ(dataSet->LastMapHandle(), 65540u);
    }

TEST_F(DataSetTest, EnablingAndDisabling)
    {
    ASSERT_EQ(Load("a.txt"), 0u);
    framework.ClearChanges();
    EXPECT_TRUE(dataSet->MapIsEnabled(65538));
    // EnableMap returns whether the flag changed; setting it to its current value changes no
    // generation and reports nothing.
    EXPECT_FALSE(dataSet->EnableMap(65538, true));
    EXPECT_EQ(dataSet->Generation(), 2u);
    EXPECT_TRUE(framework.Changes().empty());

    EXPECT_TRUE(dataSet->EnableMap(65538, false));
    EXPECT_FALSE(dataSet->MapIsEnabled(65538));
    EXPECT_EQ(dataSet->Generation(), 3u);
    ASSERT_EQ(framework.Changes().size(), 1u);
    // Toggling a map raises the generation and reports a change, but neither the database set nor
    // the extent counts as changed.
    EXPECT_FALSE(framework.Changes()[0].databasesChanged);
    EXPECT_FALSE(framework.Changes()[0].extentChanged);
    // 0 names the in-memory map.
    EXPECT_TRUE(dataSet->EnableMap(0, false));
    EXPECT_FALSE(dataSet->MapIsEnabled(0x10001));

    // Unknown handles throw in MapIsEnabled and EnableMap but give true in MapIsEmpty; MapDb
    // throws unless its second argument is true, in which case it returns null.
    EXPECT_EQ(ResultOf([this] { dataSet->MapIsEnabled(70000); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([this] { dataSet->EnableMap(70000, true); }), KErrorInvalidParameter);
    EXPECT_TRUE(dataSet->MapIsEmpty(70000));
    EXPECT_TRUE(dataSet->MapIsEmpty(0));
    EXPECT_FALSE(dataSet->MapIsEmpty(0x10000));
    EXPECT_EQ(dataSet->MapDb(70000, true), nullptr);
    EXPECT_EQ(ResultOf([this] { dataSet->MapDb(70000, false); }), KErrorInvalidParameter);
    }

TEST_F(DataSetTest, LayerNamesAreSortedByCodeUnitWithoutDuplicates)
    {
    ASSERT_EQ(Load("a.txt", "0 0 10 10 layer=road layer=Road layer=road/minor"), 0u);
    ASSERT_EQ(Load("b.txt", "0 0 10 10 layer=road layer=\xC3\xBF layer=z layer=ro"), 0u);
    // A disabled map's layers count too.
    dataSet->EnableMap(65539, false);
    std::vector<std::string> names;
    for (const String& name: dataSet->LayerNames())
        names.push_back(name.CreateUtf8String());
    // Sorting is by code unit, so upper case precedes lower case and the two-byte UTF-8 character
    // sorts after all ASCII: "Road" < "main" < "ro" < "road" < "road/minor" < "z". "road" appears
    // in both files but is listed once, and "main" comes from the main map.
    EXPECT_EQ(names, (std::vector<std::string> { "Road", "main", "ro", "road", "road/minor", "z", "\xC3\xBF" }));
    }

/** A path of contours, each given by its points and whether it is closed. */
Outline PathOf(const std::vector<std::pair<std::vector<Point>, bool>>& aContours)
    {
    // Builds an Outline contour by contour, keeping every given point in order.
    Outline path;
    for (const auto& [points, closed]: aContours)
        {
        Contour& contour = path.AppendContour();
        contour.SetClosed(closed);
        for (const Point& p: points)
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        }
    return path;
    }

TEST_F(DataSetTest, TheObjectTypeFollowsFromThePath)
    {
    const std::vector<Point> two { { 0, 0 }, { 10, 0 } };
    const std::vector<Point> three { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    const struct
        {
        const char* name;
        Outline path;
        // Expected MapObjectType as an int: 0 point, 1 line, 2 polygon, judged by comparing with
        // the results of later tests.
        int type;       // -1: fails with KErrorInvalidParameter
        } cases[] = {
        { "no contours", Outline(), -1 },
        { "one point", PathOf({ { { { 5, 5 } }, false } }), 0 },
        { "one closed point", PathOf({ { { { 5, 5 } }, true } }), 0 },
        { "two single points", PathOf({ { { { 5, 5 } }, false }, { { { 6, 6 } }, false } }), -1 },
        { "a line", PathOf({ { two, false } }), 1 },
        { "two lines", PathOf({ { two, false }, { three, false } }), 1 },
        { "a polygon", PathOf({ { three, true } }), 2 },
        { "polygon with a hole", PathOf({ { three, true }, { three, true } }), 2 },
        { "closed two points", PathOf({ { two, true } }), -1 },
        { "line then polygon", PathOf({ { two, false }, { three, true } }), -1 },
        { "polygon then line", PathOf({ { three, true }, { two, false } }), -1 },
        };
    // Each case inserts into the in-memory map (handle 0); a rejected path must throw before
    // anything is changed, so the generation is checked to stay put.
    for (const auto& c: cases)
        {
        uint64_t id = 0;
        const uint32_t generation = dataSet->Generation();
        // The object's label is the case name, which also tags failures in the output.
        const uint32_t thrown = ResultOf([&] { dataSet->InsertMapObject(0, String("shape"), c.path, String(c.name), FeatureInfo(), id, false); });
        if (c.type < 0)
            {
            EXPECT_EQ(thrown, KErrorInvalidParameter) << c.name;
            EXPECT_EQ(dataSet->Generation(), generation) << c.name;
            continue;
            }
        ASSERT_EQ(thrown, KErrorNone) << c.name;
        const std::unique_ptr<MapObject> object = dataSet->LoadMapObject(0, id);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(int(object->Type()), c.type) << c.name;
        }
    }

TEST_F(DataSetTest, ChangesGoToWritableMapsOnly)
    {
    uint64_t id = 0;
    uint64_t count = 99;
    const Outline line = PathOf({ { { { 0, 0 }, { 10, 0 } }, false } });
    // The main map is read-only and throws KErrorMapDataReadOnly; an unknown handle throws
    // KErrorInvalidParameter.
    EXPECT_EQ(ResultOf([&] { dataSet->InsertMapObject(0x10000, String("road"), line, String(), FeatureInfo(), id, false); }), KErrorMapDataReadOnly);
    EXPECT_EQ(ResultOf([&] { dataSet->InsertPointMapObject(70000, String("pin"), Point(1, 1), String(), FeatureInfo(), id, false); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { dataSet->DeleteAllMapObjects(0x10000, count); }), KErrorMapDataReadOnly);
    // The count is set to 0 even when the deletion throws, which is why it is preset to 99 before
    // each call.
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(ResultOf([&] { dataSet->DeleteMapObjectRange(70000, 1, 2, count, String()); }), KErrorInvalidParameter);
    EXPECT_EQ(count, 0u);
    // None of the refused changes bumped the generation or reported anything.
    EXPECT_EQ(dataSet->Generation(), 1u);
    EXPECT_TRUE(framework.Changes().empty());
    }

TEST_F(DataSetTest, ObjectChangesCountAndReportTheExtent)
    {
    // The in-memory database, whose own change count and state are checked alongside the data
    // set's.
    CMapDataBase& memory = *dataSet->MapDb(0, false);
    uint64_t id = 0;
    // Inside the main map's extent: the combined extent stays.
    dataSet->InsertPointMapObject(0, String("pin"), Point(100, 100), String("Pin"), FeatureInfo(), id, false);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(dataSet->Generation(), 2u);
    EXPECT_EQ(memory.ChangeCount(), 1u);
    // The combined value puts the handle in the high 32 bits and the change count in the low ones:
    // (0x10001 << 32) | 1.
    EXPECT_EQ(memory.CombinedHandleAndState(), (uint64_t(0x10001) << 32) | 1);
    // Beyond it: the combined extent grows.
    uint64_t ellipse = 0;
    dataSet->InsertEllipseMapObject(0, String("area"), Point2<double>(3000, 3000), 100, 50, 30, String(), FeatureInfo(), ellipse, false);
    // The ellipse centred at (3000, 3000) lies outside (0, 0, 1000, 1000), so the union grows past
    // x = 3000.
    EXPECT_GT(dataSet->MapExtent().max.x, 3000);
    uint64_t envelope = 0;
    dataSet->InsertEnvelopeMapObject(0, String("area"), PathOf({ { { { 0, 0 }, { 100, 0 } }, false } }), 10, String(), FeatureInfo(),
                                     envelope, false, LineCap::KButt, false);
    // One report per insertion; the first point lay inside the extent, so it changed neither
    // databases nor extent.
    ASSERT_EQ(framework.Changes().size(), 3u);
    EXPECT_FALSE(framework.Changes()[0].databasesChanged);
    EXPECT_FALSE(framework.Changes()[0].extentChanged);
    EXPECT_TRUE(framework.Changes()[1].extentChanged);
    EXPECT_EQ(dataSet->LoadMapObject(0, ellipse)->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(dataSet->LoadMapObject(0, envelope)->Type(), MapObjectType::KPolygon);

    // Deleting the far object shrinks the extent again.
    uint64_t count = 0;
    const uint64_t ids[] = { ellipse, envelope };
    // Deletes both far objects in one call; count receives how many were deleted.
    dataSet->DeleteMapObjectArray(0, ids, 2, count, String());
    EXPECT_EQ(count, 2u);
    // With only the point at (100, 100) left, the union falls back to the main map's extent.
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));
    EXPECT_TRUE(framework.Changes().back().extentChanged);
    dataSet->DeleteAllMapObjects(0, count);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(dataSet->MapIsEmpty(0));
    // Five changes: three insertions, the array deletion counted once, and the delete-all; the
    // generation is 1 + 5 = 6.
    EXPECT_EQ(memory.ChangeCount(), 5u);
    EXPECT_EQ(dataSet->Generation(), 6u);
    }

TEST_F(DataSetTest, AChangeMadeByHandIsAccountedFor)
    {
    // ChangeDynamicData is called with the data set's mutex held by the caller, as here.
    std::lock_guard lock(dataSet->Mutex());
    CMapDataBase& memory = *dataSet->MapDb(0, false);
    bool called = false;
    // The callback edits the database directly; the data set then recomputes extent and generation
    // around it.
    dataSet->ChangeDynamicData(memory, [&]
        {
        called = true;
        uint64_t id = 0;
        memory.GetWritableDataBaseInterface()->InsertMapObject(MapObjectType::KPoint, String("pin"),
                                                               PathOf({ { { { -50, 2000 } }, false } }), String(), FeatureInfo(), id, false);
        });
    EXPECT_TRUE(called);
    // A point's extent reaches one unit past it: (-50, 2000) joined with (0, 0, 1000, 1000) gives
    // (-50, 0, 1000, 2001).
    EXPECT_EQ(dataSet->MapExtent(), RectFP(-50, 0, 1000, 2001));
    EXPECT_EQ(dataSet->Generation(), 2u);
    // An empty function is still called, so it throws std::bad_function_call.
    EXPECT_THROW(dataSet->ChangeDynamicData(memory, nullptr), std::bad_function_call);
    }

TEST_F(DataSetTest, CreatingWritableMaps)
    {
    // An in-memory map needs no name; it takes the next handle and the main map's projection.
    dataSet->CreateWritableMap(WritableMapType::KMemory, String());
    EXPECT_EQ(dataSet->LastMapHandle(), 65538u);
    EXPECT_TRUE(dataSet->MapIsWritable(2));
    EXPECT_EQ(dataSet->MapDb(65538, false)->Projection(), dataSet->MainDb()->Projection());
    EXPECT_EQ(dataSet->Generation(), 2u);
    // Creating a map raises the generation but reports no change.
    EXPECT_TRUE(framework.Changes().empty());
    // No accessor of the engine makes SQLite maps.
    EXPECT_EQ(ResultOf([this] { dataSet->CreateWritableMap(WritableMapType::KSqlite, String(Path("a.sqlite"))); }), KErrorUnimplemented);
    EXPECT_EQ(dataSet->MapCount(), 3u);
    }

TEST_F(DataSetTest, SavingAndReadingMaps)
    {
    uint64_t id = 0;
    // A point far outside the main map, so its saved file carries a wider extent.
    dataSet->InsertPointMapObject(0, String("pin"), Point(5000, 6000), String("Far"), FeatureInfo(), id, false);
    const std::string file = Path("saved.hvms");
    dataSet->SaveMap(0, String(file), FileType::KHvmsFile);
    dataSet->CreateWritableMap(WritableMapType::KMemory, String());
    // id is reused here as the deleted-object count; the in-memory map is emptied so only the read
    // below widens the extent.
    dataSet->DeleteAllMapObjects(0, id);
    framework.ClearChanges();
    const uint32_t generation = dataSet->Generation();
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));

    // Reading into an existing map leaves the generation and the map's change count alone, yet it
    // reports a change with both flags set.
    dataSet->ReadMap(65538, String(file), FileType::KHvmsFile);
    EXPECT_FALSE(dataSet->MapIsEmpty(65538));
    EXPECT_EQ(dataSet->Generation(), generation);
    EXPECT_EQ(dataSet->MapDb(65538, false)->ChangeCount(), 0u);
    ASSERT_EQ(framework.Changes().size(), 1u);
    EXPECT_TRUE(framework.Changes()[0].databasesChanged);
    EXPECT_TRUE(framework.Changes()[0].extentChanged);
    // The point at (5000, 6000) reaches one unit further, giving (0, 0, 5001, 6001).
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 5001, 6001));

    // The byte form reads the same serialisation.
    std::ifstream stream(file, std::ios::binary);
    const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
    // The same file's bytes read through the byte overload into handle 0.
    dataSet->ReadMap(0, bytes);
    EXPECT_FALSE(dataSet->MapIsEmpty(0));

    // The read-only main map and an unknown handle are refused for reading as well as for saving.
    EXPECT_EQ(ResultOf([&] { dataSet->ReadMap(0x10000, bytes); }), KErrorMapDataReadOnly);
    EXPECT_EQ(ResultOf([&] { dataSet->ReadMap(70000, bytes); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { dataSet->SaveMap(70000, String(file), FileType::KHvmsFile); }), KErrorInvalidParameter);
    }

TEST_F(DataSetTest, ReadingGpxChangesNeitherTheGenerationNorTheExtent)
    {
    const std::string file = WriteMapText(Path("walk.gpx"),
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\">"
        "<wpt lat=\"51.5\" lon=\"-0.1\"><name>Start</name></wpt>"
        "<trk><name>Walk</name><trkseg><trkpt lat=\"51.5\" lon=\"-0.1\"/><trkpt lat=\"51.6\" lon=\"-0.2\"/></trkseg></trk>"
        "</gpx>");
    // GPX waypoints and tracks go into the layers gpx/wpt and gpx/trk of the in-memory map.
    dataSet->ReadGpx(0, String(file));
    std::vector<std::unique_ptr<MapObject>> objects;
    for (const char* layer: { "gpx/wpt", "gpx/trk" })
        dataSet->MapDb(0, false)->FindInLayer(String(layer), ClipRegion(Rect()), objects, nullptr);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Label(), "Start");
    EXPECT_EQ(objects[1]->Label(), "Walk");
    // Unlike ReadMap, reading GPX raises no generation, leaves the extent alone and reports
    // nothing.
    EXPECT_EQ(dataSet->Generation(), 1u);
    EXPECT_EQ(dataSet->MapExtent(), RectFP(0, 0, 1000, 1000));
    EXPECT_TRUE(framework.Changes().empty());

    EXPECT_EQ(ResultOf([&] { dataSet->ReadGpx(70000, String(file)); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { dataSet->ReadGpx(0x10000, String(file)); }), KErrorMapDataReadOnly);
    // A missing GPX file throws some error; which one is not checked.
    EXPECT_NE(ResultOf([&] { dataSet->ReadGpx(0, String(Path("none.gpx"))); }), KErrorNone);
    }

TEST_F(DataSetTest, CopiesHoldCopiesOfEveryDatabase)
    {
    ASSERT_EQ(Load("a.txt", "0 0 5000 10"), 0u);
    dataSet->EnableMap(65538, false);
    Result result = 99;
    // On success Copy sets result to KErrorNone, overwriting the 99 preset.
    const std::unique_ptr<FrameworkMapDataSet> copy = dataSet->Copy(result, true, true, false);
    ASSERT_EQ(result, KErrorNone);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Generation(), dataSet->Generation());
    EXPECT_EQ(copy->MapExtent(), dataSet->MapExtent());
    EXPECT_EQ(copy->GetState().lastHandle, 65538u);
    // The copy carries over the handle counter, but its tile use stamp starts at 0.
    EXPECT_EQ(copy->GetState().tileUseStamp, 0u);
    ASSERT_EQ(copy->MapCount(), 3u);
    for (uint32_t i = 0; i < 3; i++)
        {
        EXPECT_EQ(copy->MapHandle(i), dataSet->MapHandle(i));
        // Same handles, but each database is a distinct object.
        EXPECT_NE(copy->MapDb(copy->MapHandle(i), false), dataSet->MapDb(dataSet->MapHandle(i), false));
        }
    EXPECT_EQ(copy->MainDb(), copy->MapDb(0x10000, false).get());
    // The disabled flag is copied with the database.
    EXPECT_FALSE(copy->MapIsEnabled(65538));
    // The in-memory copies share their contents.
    uint64_t id = 0;
    dataSet->InsertPointMapObject(0, String("pin"), Point(1, 1), String(), FeatureInfo(), id, false);
    // An object added to the original's in-memory map is visible in the copy, so the in-memory
    // copy shares contents rather than duplicating them.
    EXPECT_NE(copy->LoadMapObject(0, id), nullptr);
    // Changes of the copy are not reported to the original's framework.
    const size_t changes = framework.Changes().size();
    // The copy has no framework, so unloading from it reports nothing and leaves the original's
    // array intact.
    copy->UnloadMapByHandle(65538);
    EXPECT_EQ(framework.Changes().size(), changes);
    EXPECT_EQ(dataSet->MapCount(), 3u);
    }

TEST_F(DataSetTest, ACopyFailsWithADatabaseThatCannotCopyItself)
    {
        {
        std::lock_guard lock(dataSet->Mutex());
        // A plain TestDataBase instead of a FileDataBase, which lacks FileDataBase's
        // ThreadSafeCopy override; Copy is expected to return null and set KErrorUnimplemented.
        dataSet->LoadMapData(std::make_unique<TestDataBase>());
        }
    Result result = KErrorNone;
    EXPECT_EQ(dataSet->Copy(result, false, false, false), nullptr);
    EXPECT_EQ(result, KErrorUnimplemented);
    }

TEST_F(DataSetTest, AddingAnOpenDatabase)
    {
        {
        // This overload of LoadMapData is called with the data set's mutex held, and it does the
        // checks a file load would.
        std::lock_guard lock(dataSet->Mutex());
        EXPECT_EQ(ResultOf([this] { dataSet->LoadMapData(nullptr); }), KErrorInvalidParameter);
        auto plate = std::make_unique<FileDataBase>();
        plate->SetProjection(std::make_shared<Projection>(String(KPlateCarreeProj4Text)));
        // A plate carrée database does not match the Web Mercator main map and is refused.
        EXPECT_EQ(ResultOf([&] { dataSet->LoadMapData(std::move(plate)); }), KErrorIncompatibleMaps);
        auto fullMetres = std::make_unique<FileDataBase>();
        // A point format of 2 is refused as incompatible even with the same projection.
        fullMetres->SetPointFormat(2);
        EXPECT_EQ(ResultOf([&] { dataSet->LoadMapData(std::move(fullMetres)); }), KErrorIncompatibleMaps);
        dataSet->LoadMapData(std::make_unique<FileDataBase>());
        }
    // Only the compatible database took a handle, 65538; the refused ones used none.
    EXPECT_EQ(dataSet->GetState().lastHandle, 65538u);
    EXPECT_EQ(dataSet->MapCount(), 3u);
    // Nobody is told: the caller does that.
    EXPECT_TRUE(framework.Changes().empty());
    }

TEST_F(DataSetTest, SyncBringsACopyUpToDate)
    {
    ASSERT_EQ(Load("a.txt"), 0u);
    ASSERT_EQ(Load("b.txt"), 0u);
    Result result = KErrorNone;
    const std::unique_ptr<FrameworkMapDataSet> copy = dataSet->Copy(result, false, false, false);
    ASSERT_NE(copy, nullptr);
    const std::shared_ptr<CMapDataBase> copyMain = copy->MapDb(0x10000, false);
    const std::shared_ptr<CMapDataBase> copyMemory = copy->MapDb(0, false);
    const std::shared_ptr<CMapDataBase> copyOfB = copy->MapDb(65539, false);

    // The same generation: nothing to do, whatever the flags say.
    copy->MapDb(65539, false)->SetEnabled(false);
    copy->Sync(*dataSet);
    EXPECT_FALSE(copy->MapIsEnabled(65539));

    // Two changes to the source: a is removed and c, reaching x = 3000, is added.
    dataSet->UnloadMapByHandle(65538);
    ASSERT_EQ(Load("c.txt", "0 0 3000 10"), 0u);
    copy->Sync(*dataSet);
    const FrameworkMapDataSet::State source = dataSet->GetState();
    const FrameworkMapDataSet::State state = copy->GetState();
    EXPECT_EQ(state.generation, source.generation);
    // The copy's extent is recomputed to the union (0, 0, 3000, 1000).
    EXPECT_EQ(state.extent, RectFP(0, 0, 3000, 1000));
    EXPECT_EQ(state.lastHandle, 65540u);
    ASSERT_EQ(state.array->size(), 4u);
    // Databases still present keep the copy's own instances; only c, new in the source, is copied
    // afresh, so it differs from the source's entry.
    EXPECT_EQ((*state.array)[0], copyMain);
    EXPECT_EQ((*state.array)[1], copyMemory);
    // The copy keeps its own copy of b, with b's flag, and copies c.
    EXPECT_EQ((*state.array)[2], copyOfB);
    // Sync copies b's enabled flag from the source into the copy's existing b.
    EXPECT_TRUE(copyOfB->Enabled());
    EXPECT_EQ((*state.array)[3]->Handle(), 65540u);
    EXPECT_NE((*state.array)[3], (*source.array)[3]);
    EXPECT_EQ((*state.array)[3]->Name(), Path("c.txt"));

    // A copy's copy catches up with the copy.
    const std::unique_ptr<FrameworkMapDataSet> second = copy->Copy(result, false, false, false);
    copy->EnableMap(65539, false);
    second->Sync(*copy);
    EXPECT_FALSE(second->MapIsEnabled(65539));
    }

TEST_F(DataSetTest, NothingIsReportedAfterTheFrameworkHasGone)
    {
    // After this the data set has no framework and reports nothing, until SetFramework attaches
    // one again.
    dataSet->OnFrameworkDestroyed();
    ASSERT_EQ(Load("a.txt"), 0u);
    EXPECT_TRUE(framework.Changes().empty());
    dataSet->SetFramework(&framework);
    dataSet->UnloadMapByHandle(65538);
    EXPECT_EQ(framework.Changes().size(), 1u);
    }

TEST(FrameworkEngine, ACopyHasAnEngineOfItsOwnAndNoProviderParameters)
    {
    // A bare engine wrapped in a FrameworkEngine, whose provider parameters are given an entry
    // below.
    auto engine = std::make_shared<FrameworkEngine>(std::make_shared<CEngine>());
    (*engine->m_provider_param)["mapbox/geocoding/permanent"] = "true";
    Result result = 99;
    const std::unique_ptr<FrameworkEngine> copy = engine->Copy(result, false);
    ASSERT_NE(copy, nullptr);
    // Success leaves result untouched: it is still 99.
    EXPECT_EQ(result, 99u);
    EXPECT_NE(copy->m_engine, engine->m_engine);
    // The copy gets a new engine and an empty provider parameter map, not the original's entry.
    EXPECT_TRUE(copy->m_provider_param->empty());
    // A null engine makes the FrameworkEngine constructor throw a Result.
    EXPECT_THROW(FrameworkEngine(std::shared_ptr<CEngine>()), Result);
    }

} // namespace
