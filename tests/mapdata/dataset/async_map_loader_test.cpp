#include "mapdata/dataset/async_map_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/block_cache.h"
#include "mapdata/dataset/map_data_set.h"
#include "data_set_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

AsyncMapLoaderTask Task(const std::u16string& aName, const std::string& aKey)
    {
    return AsyncMapLoaderTask(FilePolicy::KCached, nullptr, String(aName.data(), unsigned(aName.size())), aKey, nullptr);
    }

TEST(AsyncMapLoaderTask, OrderAndEquality)
    {
    // In ascending order; names compare by UTF-16 unit as unsigned numbers, then keys by byte.
    const std::vector<AsyncMapLoaderTask> ordered = [] {
        std::vector<AsyncMapLoaderTask> tasks;
        tasks.push_back(Task(u"", ""));
        tasks.push_back(Task(u"a", ""));
        tasks.push_back(Task(u"a", "\x01"));
        tasks.push_back(Task(u"a", "\x7F"));
        tasks.push_back(Task(u"a", "\x80"));
        tasks.push_back(Task(u"a", "\x80\x01"));
        tasks.push_back(Task(u"ab", ""));
        tasks.push_back(Task(u"b", ""));
        tasks.push_back(Task(u"\u00E9", ""));
        tasks.push_back(Task(u"\U0001F600", ""));   // a surrogate pair: 0xD83D first
        tasks.push_back(Task(u"\uFF21", ""));
        return tasks;
        }();
    for (size_t i = 0; i < ordered.size(); i++)
        for (size_t j = 0; j < ordered.size(); j++)
            {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
            }
    // Policy, callback and tile take no part.
    const TileXYZ tile(1, 2, 3);
    AsyncMapLoaderTask other(FilePolicy::KMemoryMapped, [](Result, const String&, const std::string&) { }, String("a"), "", &tile);
    EXPECT_TRUE(other == ordered[1]);
    EXPECT_EQ(other.tile, tile);
    EXPECT_EQ(ordered[1].tile, TileXYZ(0, 0, -1));
    }

/** The loader of a data set, with callbacks that record what they were given. */
class AsyncMapLoaderThreads: public ::testing::Test
    {
    protected:
    AsyncMapLoaderThreads():
        record(std::make_shared<FileDataBaseAccessor::Record>()),
        dataSet(std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainMap())),
        directory(TestDirectory())
        {
        }

    std::string File(const std::string& aName) { return WriteMapText(directory + "/" + aName, "0 0 10 10"); }
    AsyncMapLoaderCallback Callback(const std::string& aTag)
        {
        return [this, aTag](Result aResult, const String& aName, const std::string& aKey)
            {
                {
                std::lock_guard lock(mutex);
                calls.push_back(aTag + ":" + std::to_string(aResult) + ":" + aName.PathFileName().CreateUtf8String() + ":" + aKey);
                }
            condition.notify_all();
            };
        }
    /** Waits for aCount callback calls; false if they do not come within a minute. */
    bool WaitForCalls(size_t aCount)
        {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, std::chrono::minutes(1), [&] { return calls.size() >= aCount; });
        }
    std::vector<std::string> Calls()
        {
        std::lock_guard lock(mutex);
        return calls;
        }

    std::shared_ptr<FileDataBaseAccessor::Record> record;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::string directory;
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::string> calls;
    };

TEST_F(AsyncMapLoaderThreads, RepeatedRequestsAreDropped)
    {
    const std::string gate = File("gate.txt");
    const std::string a = File("a.txt");
    AsyncMapLoader loader(*dataSet);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("gate"), String(gate), "", nullptr);
    record->WaitForGate();
    // The gate is being loaded, a is waiting: asking again for either costs nothing.
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("first"), String(a), "", nullptr);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("second"), String(a), "", nullptr);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("again"), String(gate), "", nullptr);
    // Another key is another request, answered by 73 since the name is loaded by then.
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("key"), String(a), "k", nullptr);
    record->Open();
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Calls(), (std::vector<std::string> { "gate:0:gate.txt:", "first:0:a.txt:", "key:73:a.txt:k" }));
    EXPECT_EQ(dataSet->MapCount(), 4u);
    }

TEST_F(AsyncMapLoaderThreads, FailuresReachTheCallback)
    {
    AsyncMapLoader loader(*dataSet);
    const TileXYZ tile(7, 8, 9);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("missing"), String(directory + "/missing.txt"), "", nullptr);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("empty"), String(), "", nullptr);
    loader.LoadMap(FilePolicy::KSimpleFile, [](Result, const String&, const std::string&) { throw std::runtime_error("callback"); },
                   String(File("throws.txt")), "", nullptr);
    loader.LoadMap(FilePolicy::KSimpleFile, Callback("tile"), String(File("tile.txt")), "", &tile);
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Calls(), (std::vector<std::string> { "missing:6:missing.txt:", "empty:15::", "tile:0:tile.txt:" }));
    // A callback that throws does not stop the loader; its map is loaded.
    EXPECT_TRUE(dataSet->MapIsLoaded(directory + "/throws.txt"));
    EXPECT_EQ(dataSet->MapDb(dataSet->LastMapHandle(), false)->Tile(), tile);
    }

TEST_F(AsyncMapLoaderThreads, DestroyingTheLoaderFinishesTheLoadInProgress)
    {
    const std::string gate = File("gate.txt");
    auto loader = std::make_unique<AsyncMapLoader>(*dataSet);
    loader->LoadMap(FilePolicy::KSimpleFile, Callback("gate"), String(gate), "", nullptr);
    record->WaitForGate();
    loader->LoadMap(FilePolicy::KSimpleFile, Callback("queued"), String(File("queued.txt")), "", nullptr);
    std::thread destroyer([&loader] { loader.reset(); });
    record->Open();
    destroyer.join();
    // The destructor returned after the thread had ended, so the load in progress has had its
    // callback. Whether the request queued behind it was taken depends on when the stop came.
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], "gate:0:gate.txt:");
    EXPECT_LE(calls.size(), 2u);
    EXPECT_TRUE(dataSet->MapIsLoaded(gate));
    }

TEST_F(AsyncMapLoaderThreads, TheDataSetStopsItsLoaderFirst)
    {
    const std::string a = File("a.txt");
        {
        auto owned = std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainMap());
        owned->LoadMapDataAsync(FilePolicy::KSimpleFile, Callback("a"), String(a), "", nullptr);
        ASSERT_TRUE(WaitForCalls(1));
        for (int i = 0; i < 20; i++)
            owned->LoadMapDataAsync(FilePolicy::KSimpleFile, Callback("more"), String(File("m" + std::to_string(i) + ".txt")), "", nullptr);
        }
    // Whatever was still queued was dropped; whatever was loaded was loaded whole.
    for (const std::string& call: Calls())
        EXPECT_NE(call.find(":0:"), std::string::npos) << call;
    }

} // namespace
