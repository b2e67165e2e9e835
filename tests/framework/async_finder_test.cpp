/*
 * Tests that a CAsyncFinder runs queued tasks on a worker thread, one at a time and in the order
 * added, against the framework handed to it. Each test builds the finder in an inner block, so
 * leaving the block destroys it. TaskGate Open and Wait calls hold the test thread until the
 * worker reaches a given task. What the tasks record is guarded by a mutex, since the worker
 * writes it while the test thread reads it. The tests cover ordering, an overriding task dropping
 * queued ones, failures being logged and what failed searches call back.
 */
#include "framework/async_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/abbreviation.h"
#include "core/logger.h"
#include "core/result.h"
#include "framework/framework_find_support.h"
#include "framework/framework_test_support.h"
#include "geometry/path.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(CAsyncFinderThreads, RunsTasksInOrderOnItsOwnFramework)
    {
    auto copy = std::make_unique<ViewFramework>(64, 64);
    // The raw pointer is kept before the unique_ptr is moved into the finder, so each task's
    // framework can be compared with it.
    Framework* own = copy.get();
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<Framework*> frameworks;
    TaskGate done;
        {
        CAsyncFinder finder(std::move(copy));
        for (int i = 0; i < 5; i++)
            finder.AddTask(CAsyncFinderTask([&, i](Framework& aFramework)
                {
                std::lock_guard lock(mutex);
                ran.push_back(i);
                frameworks.push_back(&aFramework);
                // Task 2 throws, to show that a failing task does not stop tasks 3 and 4 from
                // running.
                if (i == 2)
                    throw Result(KErrorNotFound);
                if (i == 4)
                    done.Open();
                }), false);
        // Task 4 is the last one queued, so once it opens the gate all five have run and the
        // finder can be destroyed.
        done.Wait();
        }
    // A failed task ends there; the worker goes on.
    EXPECT_EQ(ran, (std::vector<int> { 0, 1, 2, 3, 4 }));
    for (Framework* framework: frameworks)
        EXPECT_EQ(framework, own);
    // A null framework is refused at construction with a thrown Result.
    EXPECT_THROW(CAsyncFinder(nullptr), Result);
    }

TEST(CAsyncFinderThreads, AnOverridingTaskDropsThoseWaitingAndStoppingDropsTheRest)
    {
    TaskGate running;
    TaskGate release;
    // Outlives the finder: the worker may still be inside Open when Wait returns here.
    TaskGate overriding;
    std::mutex mutex;
    std::vector<int> ran;
    // Each queued task's lambda holds a copy of this pointer, so use_count counts the tasks not
    // yet released: this one plus three queued gives 4.
    auto dropped = std::make_shared<int>(0);
        {
        CAsyncFinder finder(std::make_unique<ViewFramework>(64, 64));
        finder.AddTask(CAsyncFinderTask([&](Framework&)
            {
            running.Open();
            release.Wait();
            std::lock_guard lock(mutex);
            ran.push_back(0);
            }), false);
        // Waiting here makes sure task 0 is already running, so tasks 1 to 3 queue behind it
        // rather than start.
        running.Wait();
        // Queued behind the running task: dropped by the override, their callbacks never called
        // but released.
        for (int i = 1; i < 4; i++)
            finder.AddTask(CAsyncFinderTask([&, i, dropped](Framework&) { std::lock_guard lock(mutex); ran.push_back(i); }), false);
        EXPECT_EQ(dropped.use_count(), 4);
        finder.AddTask(CAsyncFinderTask([&](Framework&)
            {
                {
                std::lock_guard lock(mutex);
                ran.push_back(10);
                }
            overriding.Open();
            }), true);
        // Back to 1: adding a task with true released the three waiting lambdas without running
        // them.
        EXPECT_EQ(dropped.use_count(), 1);
        release.Open();
        // Opening release lets task 0 finish, and waiting on overriding ensures task 10 has run
        // before tasks 20 to 29 are added.
        overriding.Wait();
        // Queued when the finder goes: those not started by then are dropped, and released.
        for (int i = 20; i < 30; i++)
            finder.AddTask(CAsyncFinderTask([&, i, dropped](Framework&) { std::lock_guard lock(mutex); ran.push_back(i); }), false);
        }
    // Once the finder is destroyed, every remaining task has been released, whether it ran or not.
    EXPECT_EQ(dropped.use_count(), 1);
    std::lock_guard lock(mutex);
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(ran[0], 0);
    EXPECT_EQ(ran[1], 10);
    // Some of the last tasks may have run before the stop; none of those overridden.
    for (int i: ran)
        EXPECT_TRUE(i == 0 || i == 10 || i >= 20) << i;
    }

TEST(CAsyncFinderThreads, AFailingTaskIsLoggedAndTheWorkerGoesOn)
    {
    /** Writes to a temporary file that the test reads back. */
    class TFileLogger: public CLogger
        {
        public:
        // Codes are logged as number and text, so the log can be searched for
        // ResultString(KErrorNotFound).
        explicit TFileLogger(std::FILE* aFile): CLogger(aFile) { SetMessageCodeFormat(TCodeFormat::KNumberAndText); }
        };
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TaskGate done;
        {
        CAsyncFinder finder(std::make_unique<ViewFramework>(64, 64), std::make_shared<TFileLogger>(file));
        finder.AddTask(CAsyncFinderTask([](Framework&) { throw Result(KErrorNotFound); }), false);
        finder.AddTask(CAsyncFinderTask([](Framework&) { throw std::runtime_error("callback"); }), false);
        finder.AddTask(CAsyncFinderTask([&](Framework&) { done.Open(); }), false);
        done.Wait();
        }
    std::rewind(file);
    std::string logged;
    for (int c; (c = std::fgetc(file)) != EOF;)
        logged += char(c);
    std::fclose(file);
    // One line for each failing task: the Result and the runtime_error each give one, and the
    // third task logs nothing.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
    EXPECT_NE(logged.find(ResultString(KErrorNotFound)), std::string::npos) << logged;
    }

TEST(CAsyncFinderThreads, AFailedSearchCallsNothingAndAFailedAddressSearchCallsBackEmpty)
    {
    /** A map whose text and street searches fail. */
    class TFailingDataBase: public TestDataBase
        {
        public:
        // Both overrides throw, so the finder's text search and address search fail on the worker.
        void FindText(MapObjectCallback, const FindTextParam&, std::chrono::steady_clock::time_point) override { throw Result(KErrorCorrupt); }
        void FindStreets(MapObjectCallback, const FindStreetsParam&, const AbbreviationDictionary&) override { throw Result(KErrorCorrupt); }
        };
    std::mutex mutex;
    std::vector<std::string> heard;
    TaskGate done;
        {
        CAsyncFinder finder(std::make_unique<ViewFramework>(64, 64, std::make_unique<TFailingDataBase>()));
        FindParam text;
        text.text = String("Main Road");
        finder.AddTask(text, Outline(), Outline(), [&](std::unique_ptr<std::vector<std::unique_ptr<MapObject>>>)
            {
            std::lock_guard lock(mutex);
            heard.push_back("text");
            }, false);
        Address address;
        address.street = String("Main Road");
        finder.AddTask(address, 10, false, [&](std::unique_ptr<std::vector<std::unique_ptr<MapObject>>> aObjects)
            {
                {
                std::lock_guard lock(mutex);
                // 99 marks a null vector, so "address 0" shows the callback got a non-null, empty
                // one.
                heard.push_back("address " + std::to_string(aObjects ? aObjects->size() : 99));
                }
            done.Open();
            }, false);
        // A null callback is refused at AddTask with a thrown Result.
        EXPECT_THROW(finder.AddTask(address, 10, false, nullptr, false), Result);
        done.Wait();
        }
    // The text search's callback never ran; only the address search called back, with no objects.
    EXPECT_EQ(heard, (std::vector<std::string> { "address 0" }));
    }
