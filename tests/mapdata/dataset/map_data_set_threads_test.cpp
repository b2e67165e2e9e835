// The data set under several threads at once: loading, unloading, enabling, inserting, reading,
// loading in the background and drawing on copies. Run under ThreadSanitizer as well.
#include "mapdata/dataset/map_data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/block_cache.h"
#include "core/result.h"
#include "geometry/clip_region.h"
#include "geometry/tile.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/map_object.h"
#include "data_set_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

class DataSetThreads: public ::testing::Test
    {
    protected:
    // The record is made before the framework because the engine given to the data set is built
    // from it; the tile test later reads, under record->mutex, which files the engine opened and
    // on which threads.
    DataSetThreads():
        record(std::make_shared<FileDataBaseAccessor::Record>()),
        framework(std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainMap())),
        directory(TestDirectory())
        {
        }

    /** Map files "<prefix><i>" for i below aCount, each with an extent of its own and a layer. */
    std::vector<std::string> Files(const std::string& aPrefix, int aCount)
        {
        std::vector<std::string> names;
        // Each text gives an extent and a layer: file i spans x from i*100 to i*100 + 2000 and y
        // from 0 to 50, so file 3 spans 300 to 2300. The extents overlap and none starts left of
        // 0.
        for (int i = 0; i < aCount; i++)
            names.push_back(WriteMapText(directory + "/" + aPrefix + std::to_string(i),
                                         std::to_string(i * 100) + " 0 " + std::to_string(i * 100 + 2000) + " 50 layer=" + aPrefix));
        return names;
        }
    FrameworkMapDataSet& DataSet() { return framework.DataSet(); }

    /** Draws everything enabled in a copy of the data set, catching up with it first, until told to stop. */
    static void Draw(FrameworkMapDataSet& aSource, const std::atomic<bool>& aStop, std::atomic<uint64_t>& aDrawn)
        {
        Result result = KErrorNone;
        // Each drawing thread makes one copy and from then on only brings it up to date by Sync,
        // so it reads its own copy while the source changes.
        const std::unique_ptr<FrameworkMapDataSet> copy = aSource.Copy(result, false, false, false);
        ASSERT_NE(copy, nullptr) << result;
        // Layer "pin" holds the points that the insert thread adds, and "f" is the layer of the
        // maps written by Files("f", ...).
        MultiLayerDataParam query(2);
        query[0].layer = String("pin");
        query[1].layer = String("f");
        uint32_t lastGeneration = 0;
        while (!aStop.load())
            {
            copy->Sync(aSource);
            uint32_t generation = 0;
            const std::shared_ptr<CMapDataBaseArray> array = copy->MapDataBaseArray(&generation);
            // Sync only catches the copy up, so the generation seen after it may stay the same or
            // grow, never go back.
            EXPECT_GE(generation, lastGeneration);
            lastGeneration = generation;
            for (const std::shared_ptr<CMapDataBase>& dataBase: *array)
                if (dataBase->Enabled())
                    dataBase->LoadObjects([&aDrawn](std::unique_ptr<MapObject>) { aDrawn++; return true; }, query, nullptr, nullptr);
            }
        }

    std::shared_ptr<FileDataBaseAccessor::Record> record;
    TestFramework framework;
    std::string directory;
    };

TEST_F(DataSetThreads, AFileLoadedByManyThreadsAtOnceIsLoadedOnce)
    {
    const std::vector<std::string> names = Files("f", 64);
    // One list per thread; every thread tries all 64 files in the same order, so results[t][i] is
    // thread t's attempt at file i.
    std::vector<std::vector<Result>> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); t++)
        threads.emplace_back([&, t]
            {
            for (const std::string& name: names)
                results[t].push_back(DataSet().LoadMapData(FilePolicy::KSimpleFile, String(name), std::string(), nullptr));
            });
    for (std::thread& thread: threads)
        thread.join();
    for (size_t i = 0; i < names.size(); i++)
        {
        int loaded = 0;
        for (const std::vector<Result>& result: results)
            {
            EXPECT_TRUE(result[i] == KErrorNone || result[i] == KErrorMapAlreadyLoaded) << result[i];
            loaded += result[i] == KErrorNone;
            }
        // Of the eight attempts at one file, exactly one may succeed; the others must report the
        // map as already loaded.
        EXPECT_EQ(loaded, 1) << names[i];
        }
    // Two maps are there before any load, and each of the 64 loads adds one.
    EXPECT_EQ(DataSet().MapCount(), 2 + names.size());
    // The generation starts at 1 and each successful load raises it by one: 1 + 64 = 65.
    EXPECT_EQ(DataSet().Generation(), 1 + names.size());
    // The two starting maps hold 0x10000 and 0x10001 (65536 and 65537), and each load takes the
    // next handle, so the last of 64 loads gets 65537 + 64.
    EXPECT_EQ(DataSet().LastMapHandle(), 65537 + names.size());
    }

TEST_F(DataSetThreads, ChangesReadersAndDrawersTogether)
    {
    const std::vector<std::string> loaded = Files("f", 40);
    const std::vector<std::string> background = Files("g", 20);
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> drawn = 0;
    std::atomic<int> callbacks = 0;
    std::vector<std::thread> workers;

    // Drawing threads on copies, and readers of the data set itself.
    for (int i = 0; i < 2; i++)
        workers.emplace_back([&] { Draw(DataSet(), stop, drawn); });
    for (int i = 0; i < 2; i++)
        workers.emplace_back([&]
            {
            // These readers use the live data set, not a copy, so they check that each array they
            // are given is consistent in itself.
            uint32_t lastGeneration = 0;
            while (!stop.load())
                {
                uint32_t generation = 0;
                const std::shared_ptr<CMapDataBaseArray> array = DataSet().MapDataBaseArray(&generation);
                EXPECT_GE(generation, lastGeneration);
                lastGeneration = generation;
                ASSERT_GE(array->size(), 2u);
                // The two starting maps stay at the front whatever the changing threads do.
                EXPECT_EQ((*array)[0]->Handle(), 0x10000u);
                EXPECT_EQ((*array)[1]->Handle(), 0x10001u);
                // From index 2 on, loaded maps sit in handle order, each later one with a larger
                // handle.
                for (size_t j = 3; j < array->size(); j++)
                    EXPECT_GT((*array)[j]->Handle(), (*array)[j - 1]->Handle());
                for (const std::shared_ptr<CMapDataBase>& dataBase: *array)
                    (void)dataBase->Enabled();
                const FrameworkMapDataSet::State state = DataSet().GetState();
                // The state is read after the array, so its generation can only be the same or
                // newer.
                EXPECT_GE(state.generation, generation);
                EXPECT_LE(DataSet().MapExtent().min.x, 0);
                (void)DataSet().LayerNames();
                (void)DataSet().MapIsEmpty(0);
                }
            });

    // The threads that change it.
    std::vector<std::thread> changers;
    changers.emplace_back([&]
        {
        for (size_t i = 0; i < loaded.size(); i++)
            {
            EXPECT_EQ(DataSet().LoadMapData(FilePolicy::KSimpleFile, String(loaded[i]), std::string(), nullptr), KErrorNone);
            // Every third file, i = 2, 5, ..., 38, is unloaded straight after loading: 13 of the
            // 40.
            if (i % 3 == 2)
                DataSet().UnloadMapByHandle(DataSet().LastMapHandle());
            }
        });
    changers.emplace_back([&]
        {
        for (const std::string& name: background)
            DataSet().LoadMapDataAsync(FilePolicy::KSimpleFile, [&](Result aResult, const String&, const std::string&)
                {
                EXPECT_EQ(aResult, KErrorNone);
                callbacks++;
                }, String(name), std::string(), nullptr);
        });
    changers.emplace_back([&]
        {
        std::mt19937 random(7);
        for (int i = 0; i < 200; i++)
            {
            const uint32_t count = DataSet().MapCount();
            // Indexes start at 2 so the starting maps are left alone; the max with 3 keeps the
            // upper bound no lower than the lower one when only two maps are there.
            const uint32_t handle = DataSet().MapHandle(std::uniform_int_distribution<uint32_t>(2, std::max(count, 3u) - 1)(random));
            try
                {
                // i % 2 alternates disabling and enabling; the map may have been unloaded since
                // its handle was read, and that throws the Result caught below.
                DataSet().EnableMap(handle, i % 2);
                }
            catch (const Result& result)
                {
                // Unloaded since its handle was read.
                EXPECT_EQ(result, KErrorInvalidParameter);
                }
            }
        });
    changers.emplace_back([&]
        {
        for (int i = 0; i < 200; i++)
            {
            uint64_t id = 0;
            DataSet().InsertPointMapObject(0, String("pin"), Point(i * 10, -i), String(), FeatureInfo(), id, false);
            // Odd rounds delete the object just inserted through a range of one id, so 200 inserts
            // and 100 deletes make 300 changes to map 0.
            if (i % 2)
                {
                uint64_t count = 0;
                DataSet().DeleteMapObjectRange(0, id, id, count, String());
                EXPECT_EQ(count, 1u);
                }
            }
        });
    for (std::thread& changer: changers)
        changer.join();
    // A background load calls back after its map is in; the drawing threads go on until they have
    // drawn something, whenever the scheduler gave them their turn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Waits for all 20 callbacks and at least one drawn object, but only for a minute, so a stuck
    // load fails the checks below rather than hanging the test.
    while ((callbacks.load() < 20 || drawn.load() == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The readers and drawers must be stopped and joined before the fixture's data set goes.
    stop = true;
    for (std::thread& worker: workers)
        worker.join();

    EXPECT_EQ(callbacks.load(), 20);
    EXPECT_GT(drawn.load(), 0u);
    // Two starting maps, plus 40 loaded, less 13 unloaded, plus 20 loaded in the background: 49.
    ASSERT_EQ(DataSet().MapCount(), 2 + 40 - 13 + 20);
    EXPECT_EQ(DataSet().MapDb(0, false)->ChangeCount(), 300u);
    // A copy that catches up holds the same maps under the same handles, and the same extent.
    Result result = KErrorNone;
    const std::unique_ptr<FrameworkMapDataSet> copy = framework.DataSet().Copy(result, false, false, false);
    // Unloading after the copy is made gives Sync a change to catch up on, not just an equal
    // state.
    DataSet().UnloadMapByHandle(DataSet().LastMapHandle());
    copy->Sync(DataSet());
    ASSERT_EQ(copy->MapCount(), DataSet().MapCount());
    for (uint32_t i = 0; i < copy->MapCount(); i++)
        EXPECT_EQ(copy->MapHandle(i), DataSet().MapHandle(i));
    EXPECT_EQ(copy->MapExtent(), DataSet().MapExtent());
    EXPECT_EQ(copy->Generation(), DataSet().Generation());
    }

TEST_F(DataSetThreads, TilesFollowAMovingViewWhileWorkersDraw)
    {
    // 64 tiles of zoom 10, eight by eight; the view moves over them two tiles wide.
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++)
            WriteMapText(directory + "/10/" + std::to_string(500 + x) + "/" + std::to_string(300 + y), "0 0 10 10 layer=f");
    TileSet set;
    set.fileNameTemplate = directory + "/{}/{}/{}";
    // The rectangle holds both corner tiles, 500 to 507 and 300 to 307, so it covers all 64 tiles
    // written above.
    set.tileRect = Rect(500, 300, 507, 307);
    set.tileZoom = 10;
    AutoMapLoader loader(framework, { set });
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> drawn = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; i++)
        workers.emplace_back([&] { Draw(DataSet(), stop, drawn); });
    // x stops at 506 because each view also reaches tile x + 1, so the last view of a row covers
    // 506 and 507.
    for (int y = 300; y < 308; y++)
        for (int x = 500; x < 507; x++)
            {
            const RectFP west = TileBounds(3857, x, y, 10);
            const RectFP east = TileBounds(3857, x + 1, y, 10);
            // The view runs from 10 units inside the west tile's east edge to 10 units into the
            // east tile, and 10 units inside the row's top and bottom, so only tiles x and x + 1
            // of row y are in it.
            framework.SetView(RectFP(west.max.x - 10, west.min.y + 10, east.min.x + 10, west.max.y - 10),
                              OsmScaleDenominatorFromZoomLevel(12, 512, 1.0));
            ASSERT_EQ(loader.Run(), KErrorNone);
            }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;)
        {
            {
            std::lock_guard lock(record->mutex);
            // The record lists each file the engine opened; 64 names means every tile was opened
            // at some point as the view passed over it.
            if (record->names.size() >= 64 || std::chrono::steady_clock::now() > deadline)
                break;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    ASSERT_EQ(loader.Run(), KErrorNone);
    stop = true;
    for (std::thread& worker: workers)
        worker.join();

    // Two starting maps, the two tiles in the last view, and at most KMaxIdleTileMaps more kept
    // though out of view.
    EXPECT_LE(DataSet().MapCount(), 2u + 2 + FrameworkMapDataSet::KMaxIdleTileMaps);
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->names.size(), 64u);
    // No tile was opened on the test's own thread, so none of the loads ran inside Run.
    for (const std::thread::id& thread: record->threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    }

TEST_F(DataSetThreads, TheFrameworkMayGoWhileMapsLoadInTheBackground)
    {
    const std::vector<std::string> names = Files("f", 30);
    // The test holds its own shared pointer, so the data set outlives the framework that owns it.
    auto dataSet = std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainMap());
    auto owner = std::make_unique<TestFramework>(dataSet);
    for (const std::string& name: names)
        dataSet->LoadMapDataAsync(FilePolicy::KSimpleFile, nullptr, String(name), std::string(), nullptr);
    // Reports from the loader's thread stop once the framework has gone; a late one would reach
    // freed memory.
    owner.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The queued loads go on after the framework has gone and all 30 maps must still arrive; the
    // minute's limit keeps a stuck load from hanging the test.
    while (dataSet->MapCount() < 2 + names.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(dataSet->MapCount(), 2 + names.size());
    }

} // namespace
