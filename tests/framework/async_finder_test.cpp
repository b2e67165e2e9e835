#include "framework/async_finder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/result.h"
#include "framework/framework_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A gate that a task waits at until the test opens it. */
class Gate
    {
    public:
    void Open()
        {
            {
            std::lock_guard lock(m_mutex);
            m_open = true;
            }
        m_condition.notify_all();
        }
    void Wait()
        {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
        }

    private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
    };

} // namespace

TEST(CAsyncFinderThreads, RunsTasksInOrderOnItsOwnFramework)
    {
    auto copy = std::make_unique<ViewFramework>(64, 64);
    Framework* own = copy.get();
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<Framework*> frameworks;
    Gate done;
        {
        CAsyncFinder finder(std::move(copy));
        for (int i = 0; i < 5; i++)
            finder.AddTask(CAsyncFinderTask([&, i](Framework& aFramework)
                {
                std::lock_guard lock(mutex);
                ran.push_back(i);
                frameworks.push_back(&aFramework);
                if (i == 2)
                    throw Result(KErrorNotFound);
                if (i == 4)
                    done.Open();
                }), false);
        done.Wait();
        }
    // A failed task ends there; the worker goes on.
    EXPECT_EQ(ran, (std::vector<int> { 0, 1, 2, 3, 4 }));
    for (Framework* framework: frameworks)
        EXPECT_EQ(framework, own);
    EXPECT_THROW(CAsyncFinder(nullptr), Result);
    }

TEST(CAsyncFinderThreads, AnOverridingTaskDropsThoseWaitingAndStoppingDropsTheRest)
    {
    Gate running;
    Gate release;
    // Outlives the finder: the worker may still be inside Open when Wait returns here.
    Gate overriding;
    std::mutex mutex;
    std::vector<int> ran;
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
        EXPECT_EQ(dropped.use_count(), 1);
        release.Open();
        overriding.Wait();
        // Queued when the finder goes: those not started by then are dropped, and released.
        for (int i = 20; i < 30; i++)
            finder.AddTask(CAsyncFinderTask([&, i, dropped](Framework&) { std::lock_guard lock(mutex); ran.push_back(i); }), false);
        }
    EXPECT_EQ(dropped.use_count(), 1);
    std::lock_guard lock(mutex);
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(ran[0], 0);
    EXPECT_EQ(ran[1], 10);
    // Some of the last tasks may have run before the stop; none of those overridden.
    for (int i: ran)
        EXPECT_TRUE(i == 0 || i == 10 || i >= 20) << i;
    }
