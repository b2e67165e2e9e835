// The data set over real map files, made by the test writer and opened by the engine's accessor.
#include "mapdata/dataset/map_data_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/block_cache.h"
#include "core/result.h"
#include "framework/framework_engine.h"
#include "geometry/tile.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/map_file_writer.h"
#include "data_set_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::shared_ptr<FrameworkEngine> StandardEngine()
    {
    auto engine = std::make_shared<CEngine>();
    FrameworkEngine::LoadStandardMapDataAccessors(*engine);
    // The engine gets the standard accessors before the framework engine takes it over, so data
    // sets built on it can open the files written here.
    return std::make_shared<FrameworkEngine>(std::move(engine));
    }

/**
A map file of one layer "road" holding a line along the bottom of the box and one up its left
side, in Web Mercator (projection type 6) or another type; returns the ids of the two lines.
*/
std::vector<uint64_t> WriteMap(const std::string& aPath, const MapFileBox& aBox, uint32_t aProjection = 6)
    {
    MapFileDescription map;
    map.projection = MapFileProjection();
    map.projection->type = aProjection;
    map.global.extent = aBox;
    map.global.dataSetName = aPath;
    map.layers.emplace_back("road", std::vector<MapFileObject> {
        MapFileObject::Line({ { aBox.minX, aBox.minY }, { aBox.maxX, aBox.minY } }),
        MapFileObject::Line({ { aBox.minX, aBox.minY }, { aBox.minX, aBox.maxY } }) });
    const MapFile file = WriteMapFile(map);
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    SaveMapFile(file.bytes, aPath);
    // The ids are taken from the layout of the written file, layer 0, objects 0 and 1, so tests
    // can look the two lines up with LoadMapObject.
    return { file.layout.Id(MapFileObjectRef::InLayer(0, 0)), file.layout.Id(MapFileObjectRef::InLayer(0, 1)) };
    }

MapFileBox BoxOf(const RectFP& aRect)
    {
    // Each side is rounded and pulled in by one unit, keeping the map inside its tile: a min.x of
    // 100.4 becomes 101 and a max.x of 199.6 becomes 199.
    return { Round(aRect.min.x) + 1, Round(aRect.min.y) + 1, Round(aRect.max.x) - 1, Round(aRect.max.y) - 1 };
    }

/** The objects of the layer "road" in every enabled database of an array. */
size_t Roads(const CMapDataBaseArray& aArray)
    {
    MultiLayerDataParam query(1);
    query[0].layer = String("road");
    size_t count = 0;
    for (const std::shared_ptr<CMapDataBase>& dataBase: aArray)
        if (dataBase->Enabled())
            dataBase->LoadObjects([&count](std::unique_ptr<MapObject>) { count++; return true; }, query, nullptr, nullptr);
    return count;
    }

class DataSetOnMapFiles: public ::testing::Test
    {
    protected:
    // Members are set up in declaration order: directory first, then main.hvm is written, and only
    // then does the framework open it; reordering the fields would open a file not yet written.
    DataSetOnMapFiles():
        directory(TestDirectory()),
        mainIds(WriteMap(directory + "/main.hvm", { -100000, -100000, 100000, 100000 })),
        framework(std::make_shared<FrameworkMapDataSet>(StandardEngine(), FilePolicy::KSharedCache, String(directory + "/main.hvm"),
                                                        std::string()))
        {
        }
    FrameworkMapDataSet& DataSet() { return framework.DataSet(); }

    std::string directory;
    std::vector<uint64_t> mainIds;
    TestFramework framework;
    };

TEST_F(DataSetOnMapFiles, MapsLoadAndUnloadByName)
    {
    ASSERT_NE(dynamic_cast<CType1MapDataBase*>(DataSet().MainDb()), nullptr);
    EXPECT_EQ(DataSet().MainDb()->Name(), directory + "/main.hvm");
    EXPECT_EQ(DataSet().Proj4Param(), KWebMercatorProj4Text);
    EXPECT_EQ(DataSet().MapExtent(), RectFP(-100000, -100000, 100000, 100000));

    const std::vector<uint64_t> ids = WriteMap(directory + "/east.hvm", { 50000, 0, 400000, 20000 });
    WriteMap(directory + "/plate.hvm", { 0, 0, 1000, 1000 }, 9);
    WriteMapText(directory + "/text.txt", "not a map");
    const struct
        {
        const char* name;
        uint32_t result;
        } cases[] = {
        { "east.hvm", 0 }, { "east.hvm", 73 }, { "none.hvm", 6 }, { "plate.hvm", 40 }, { "text.txt", 11 },
        };
    for (const auto& c: cases)
        EXPECT_EQ(DataSet().LoadMapData(FilePolicy::KSharedCache, String(directory + "/" + c.name), std::string(), nullptr), c.result)
            << c.name;
    // The two starting maps plus east.hvm.
    EXPECT_EQ(DataSet().MapCount(), 3u);
    // The extent is the union of main's box and east's: x from -100000 to 400000, y from -100000
    // to 100000.
    EXPECT_EQ(DataSet().MapExtent(), RectFP(-100000, -100000, 400000, 100000));
    // Two lines from main.hvm and two from east.hvm; no other enabled map holds any.
    EXPECT_EQ(Roads(*DataSet().MapDataBaseArray(nullptr)), 4u);
    // east.hvm was the first map loaded after the starting two, so it holds handle 65538 and index
    // 2.
    EXPECT_EQ(DataSet().LoadMapObject(65538, ids[1])->Id(), ids[1]);
    EXPECT_EQ(DataSet().LoadMapObject(0x10000, mainIds[0])->Id(), mainIds[0]);
    ASSERT_NE(DataSet().MapMetaData(2), nullptr);
    EXPECT_EQ(DataSet().MapMetaData(2)->dataSetName, directory + "/east.hvm");

    DataSet().UnloadMapByHandle(65538);
    // Unloading east.hvm shrinks the extent back to main's box.
    EXPECT_EQ(DataSet().MapExtent(), RectFP(-100000, -100000, 100000, 100000));
    EXPECT_EQ(DataSet().LoadMapData(FilePolicy::KSharedCache, String(directory + "/east.hvm"), std::string(), nullptr), KErrorNone);
    // A new load takes a new handle, 65539, rather than the freed 65538.
    EXPECT_EQ(DataSet().LastMapHandle(), 65539u);
    }

TEST_F(DataSetOnMapFiles, CopiesReadTheFilesOnTheirOwn)
    {
    const std::vector<uint64_t> ids = WriteMap(directory + "/east.hvm", { 50000, 0, 400000, 20000 });
    ASSERT_EQ(DataSet().LoadMapData(FilePolicy::KSharedCache, String(directory + "/east.hvm"), std::string(), nullptr), KErrorNone);
    Result result = KErrorNone;
    std::unique_ptr<FrameworkMapDataSet> copy = DataSet().Copy(result, true, true, false);
    ASSERT_NE(copy, nullptr) << result;
    // The original goes; the copy's databases read on.
    framework.DataSet().UnloadAllMapsExceptFirstTwo();
    EXPECT_EQ(Roads(*copy->MapDataBaseArray(nullptr)), 4u);
    EXPECT_EQ(copy->LoadMapObject(65538, ids[0])->Id(), ids[0]);
    copy->Sync(DataSet());
    // After Sync the copy has dropped east.hvm too: two maps, and only main's two roads.
    EXPECT_EQ(copy->MapCount(), 2u);
    EXPECT_EQ(Roads(*copy->MapDataBaseArray(nullptr)), 2u);
    // The copy's engine opens map files too.
    EXPECT_EQ(copy->LoadMapData(FilePolicy::KSharedCache, String(directory + "/east.hvm"), std::string(), nullptr), KErrorNone);
    }

TEST_F(DataSetOnMapFiles, WritableMapsOfTheEnginesKinds)
    {
    const std::string file = directory + "/pins.sqlite";
    DataSet().CreateWritableMap(WritableMapType::KSqlite, String(file));
    // The new writable map is the first after the starting two, so it takes handle 65538 and index
    // 2.
    EXPECT_EQ(DataSet().LastMapHandle(), 65538u);
    EXPECT_TRUE(DataSet().MapIsWritable(2));
    uint64_t id = 0;
    DataSet().InsertPointMapObject(65538, String("pin"), Point(500000, 500000), String("Pin"), FeatureInfo(), id, false);
    EXPECT_EQ(DataSet().LoadMapObject(65538, id)->Label(), "Pin");
    // The point at 500000, 500000 widens the extent from main's box up to 500001 on both axes.
    EXPECT_EQ(DataSet().MapExtent(), RectFP(-100000, -100000, 500001, 500001));
    // The file opens as an SQLite map by name, after the map file accessor has refused it.
    DataSet().UnloadMapByHandle(65538);
    ASSERT_EQ(DataSet().LoadMapData(FilePolicy::KSharedCache, String(file), std::string(), nullptr), KErrorNone);
    EXPECT_TRUE(DataSet().MapIsWritable(2));
    // Reloaded, the same file holds the pin under the new handle 65539.
    EXPECT_EQ(DataSet().LoadMapObject(65539, id)->Label(), "Pin");
    }

using DataSetOnMapFilesThreads = DataSetOnMapFiles;

TEST_F(DataSetOnMapFilesThreads, TilesLoadWhileTheViewMovesAndWorkersDraw)
    {
    // Sixteen tiles of zoom 14 around the origin, each holding two roads; a row of them is in view at a time.
    const int first = 8190;
    // Tiles 8190 to 8193 in each direction at zoom 14; each map's box is its tile's bounds pulled
    // in by one unit.
    for (int x = first; x < first + 4; x++)
        for (int y = first; y < first + 4; y++)
            WriteMap(directory + "/14/" + std::to_string(x) + "/" + std::to_string(y), BoxOf(TileBounds(3857, x, y, 14)));
    TileSet set;
    set.fileNameTemplate = directory + "/{}/{}/{}";
    set.tileRect = Rect(first, first, first + 3, first + 3);
    set.tileZoom = 14;
    AutoMapLoader loader(framework, { set });

    std::atomic<bool> stop = false;
    std::atomic<size_t> drawn = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; i++)
        workers.emplace_back([&]
            {
            Result result = KErrorNone;
            const std::unique_ptr<FrameworkMapDataSet> copy = DataSet().Copy(result, false, false, false);
            ASSERT_NE(copy, nullptr);
            while (!stop.load())
                {
                copy->Sync(DataSet());
                // Each pass syncs the copy and adds up the roads it reads, so drawn grows only
                // once tiles or edits have reached the copy.
                drawn += Roads(*copy->MapDataBaseArray(nullptr));
                }
            });

    // The drawing thread also edits an object of its own in the in-memory map.
    CMapObjectEditor editor(framework.SharedDataSet());
    // Three rounds over the four rows make 12 view moves, and each inserts one line from the row's
    // west corner to its east corner: 12 lines in all.
    for (int round = 0; round < 3; round++)
        for (int y = first; y < first + 4; y++)
            {
            const RectFP west = TileBounds(3857, first, y, 14);
            const RectFP east = TileBounds(3857, first + 3, y, 14);
            // The view covers all four tiles of row y, 10 units in from each edge.
            framework.SetView(RectFP(west.min.x + 10, west.min.y + 10, east.max.x - 10, west.max.y - 10),
                              OsmScaleDenominatorFromZoomLevel(15, 512, 1.0));
            ASSERT_EQ(loader.Run(), KErrorNone);
            editor.NewLineObject(Rounded(west.min));
            editor.MoveCurrentPoint(Rounded(east.max));
            uint64_t id = 0;
            editor.InsertCurrentObject(String("road"), id, false);
            (void)Roads(*DataSet().MapDataBaseArray(nullptr));
            }
    // Waits until all 16 tiles are in, beside the two starting maps.
    ASSERT_TRUE(framework.WaitForMapCount(2 + 16));
    // The drawing threads go on until they have drawn roads, whenever the scheduler gave them their turn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (drawn.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (std::thread& worker: workers)
        worker.join();
    EXPECT_GT(drawn.load(), 0u);
    // Every tile is loaded once and stays: the 12 not in view are fewer than 32.
    ASSERT_EQ(loader.Run(), KErrorNone);
    const std::shared_ptr<CMapDataBaseArray> array = DataSet().MapDataBaseArray(nullptr);
    // Two starting maps and 16 tiles: no tile was dropped, and the edits went into a map that was
    // already there.
    EXPECT_EQ(array->size(), 18u);
    // Two roads in main.hvm, two in each of the 16 tiles, and the 12 lines the editor inserted.
    EXPECT_EQ(Roads(*array), 2 + 16 * 2 + 12u);
    }

} // namespace
