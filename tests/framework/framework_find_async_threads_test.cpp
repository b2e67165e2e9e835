// Searches on the finder's worker through the framework: order, overrides, the view and maps as
// they were, failures on the worker, and destruction while searches run and wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "framework/framework_find_support.h"
#include "framework/framework_test_support.h"
#include "framework/map_object_group.h"
#include "search/address.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using TObjects = std::unique_ptr<std::vector<std::unique_ptr<MapObject>>>;

/** What the callbacks heard: the labels of each answer, in the order of the answers. */
class TAnswers
    {
    public:
    Framework::TFindCallback Callback(int aRequest)
        {
        return [this, aRequest](TObjects aObjects)
            {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(aRequest);
            m_labels.push_back(SortedLabels(*aObjects));
            m_on_worker = m_on_worker && std::this_thread::get_id() != m_caller;
            m_condition.notify_all();
            };
        }
    /** Waits for the answers. */
    void Await(size_t aCount)
        {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [&] { return m_requests.size() >= aCount; });
        }
    std::vector<int> Requests() { std::lock_guard lock(m_mutex); return m_requests; }
    std::vector<std::string> Labels(size_t aIndex) { std::lock_guard lock(m_mutex); return m_labels.at(aIndex); }
    bool OnWorker() { std::lock_guard lock(m_mutex); return m_on_worker; }

    private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<int> m_requests;
    std::vector<std::vector<std::string>> m_labels;
    std::thread::id m_caller = std::this_thread::get_id();
    bool m_on_worker = true;
    };

FindParam Layers(const char* aLayers, const Geometry& aClip = Geometry())
    {
    FindParam param;
    param.layers = String(aLayers);
    param.clip = aClip;
    return param;
    }

/** Opens its gate when the framework it observes begins to be destroyed. */
class TDestructionObserver: public MFrameworkObserver
    {
    public:
    void OnFrameworkDestroyed() override { gate.Open(); }
    TaskGate gate;
    };

} // namespace

TEST_F(FrameworkFindOnTestMap, AsyncThreadsAnswersInOrderOnTheWorker)
    {
    TAnswers answers;
    FindParam text;
    text.text = String("Main Road");
    ASSERT_EQ(framework->FindAsync(answers.Callback(1), Layers("road"), false), KErrorNone);
    ASSERT_EQ(framework->FindAsync(answers.Callback(2), Layers("land"), false), KErrorNone);
    ASSERT_EQ(framework->FindAsync(answers.Callback(3), text, false), KErrorNone);
    Address address;
    address.street = String("Nowhere Lane");
    ASSERT_EQ(framework->FindAddressAsync(answers.Callback(4), 10, address, false, false), KErrorNone);
    answers.Await(4);
    EXPECT_EQ(answers.Requests(), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(answers.Labels(0), (std::vector<std::string> { "Main Road" }));
    EXPECT_EQ(answers.Labels(1), (std::vector<std::string> { "Square" }));
    EXPECT_EQ(answers.Labels(2), (std::vector<std::string> { "Main Road" }));
    EXPECT_EQ(answers.Labels(3), (std::vector<std::string> {}));
    EXPECT_TRUE(answers.OnWorker());
    }

TEST_F(FrameworkFindOnTestMap, AsyncThreadsOverrideDropsTheWaitingAndDisplayPixelsAreReadWhenQueued)
    {
    TAnswers answers;
    TaskGate running;
    TaskGate release;
    ASSERT_EQ(framework->FindAsync([&](TObjects) { running.Open(); release.Wait(); }, Layers("road"), false), KErrorNone);
    running.Wait();
    // The road runs from pixel 64 to 192 across the middle: none of it in the left-hand strip
    // now, but there once the view is zoomed in.
    const Geometry strip(RectFP(0, 100, 50, 156), CoordType::KDisplay);
    ASSERT_EQ(framework->FindAsync(answers.Callback(2), Layers("road"), false), KErrorNone);
    ASSERT_EQ(framework->FindAsync(answers.Callback(3), Layers("road"), false), KErrorNone);
    ASSERT_EQ(framework->FindAsync(answers.Callback(4), Layers("road", strip), true), KErrorNone);
    ASSERT_EQ(framework->Zoom(2), KErrorNone);
    ASSERT_EQ(framework->FindAsync(answers.Callback(5), Layers("road", strip), false), KErrorNone);
    std::vector<std::unique_ptr<MapObject>> now;
    ASSERT_EQ(framework->Find(now, Layers("road", strip)), KErrorNone);
    EXPECT_EQ(SortedLabels(now), (std::vector<std::string> { "Main Road" }));
    release.Open();
    answers.Await(2);
    EXPECT_EQ(answers.Requests(), (std::vector<int> { 4, 5 }));
    EXPECT_EQ(answers.Labels(0), (std::vector<std::string> {}));
    EXPECT_EQ(answers.Labels(1), (std::vector<std::string> { "Main Road" }));
    }

TEST_F(FrameworkFindOnTestMap, AsyncThreadsSearchTheMapsOfTheFirstRequest)
    {
    TAnswers answers;
    const FindParam roads = Layers("road");
    ASSERT_EQ(framework->FindAsync(answers.Callback(1), roads, false), KErrorNone);
    ASSERT_EQ(framework->LoadMap(String(WriteSideRoadMap(TemporaryDirectory("find")).c_str()), nullptr, FilePolicy {}), KErrorNone);
    std::vector<std::unique_ptr<MapObject>> now;
    ASSERT_EQ(framework->Find(now, roads), KErrorNone);
    EXPECT_EQ(SortedLabels(now), (std::vector<std::string> { "Main Road", "Side Road" }));
    ASSERT_EQ(framework->FindAsync(answers.Callback(2), roads, false), KErrorNone);
    answers.Await(2);
    EXPECT_EQ(answers.Labels(1), (std::vector<std::string> { "Main Road" }));
    }

TEST_F(FrameworkFindOnTestMap, AsyncThreadsGroupAndTheWorkerOutlivesFailingCallbacks)
    {
    EXPECT_EQ(framework->FindAsync(Framework::TFindCallback(), Layers("road"), false), KErrorInvalidParameter);
    EXPECT_EQ(framework->FindAsync(Framework::TFindGroupCallback(), Layers("road"), false), KErrorInvalidParameter);
    EXPECT_EQ(framework->FindAddressAsync(Framework::TFindCallback(), 1, Address(), false, false), KErrorInvalidParameter);

    ASSERT_EQ(framework->FindAsync([](TObjects) { throw Result(KErrorNotFound); }, Layers("road"), false), KErrorNone);
    ASSERT_EQ(framework->FindAsync([](TObjects) { throw std::bad_alloc(); }, Layers("road"), false), KErrorNone);
    std::mutex mutex;
    std::vector<std::string> names;
    TaskGate done;
    ASSERT_EQ(framework->FindAsync([&](std::unique_ptr<std::vector<MapObjectGroup>> aGroups)
        {
            {
            std::lock_guard lock(mutex);
            for (const MapObjectGroup& group: *aGroups)
                names.push_back(group.name.CreateUtf8String());
            }
        done.Open();
        }, Layers("road land"), false), KErrorNone);
    done.Wait();
    std::lock_guard lock(mutex);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Main Road", "Square" }));
    }

TEST(FrameworkFindAsyncThreads, ACopyThatCannotBeMadeIsReportedAndTriedAgain)
    {
    // The test map offers no copies for other threads.
    ViewFramework framework(64, 64);
    std::atomic<int> called = 0;
    for (int i = 0; i < 2; i++)
        {
        EXPECT_EQ(framework.FindAsync([&](TObjects) { called++; }, FindParam(), false), KErrorUnimplemented);
        EXPECT_EQ(framework.FindAddressAsync([&](TObjects) { called++; }, 1, Address(), false, false), KErrorUnimplemented);
        }
    EXPECT_EQ(called, 0);
    }

TEST(FrameworkFindAsyncThreads, DestroyedWhileSearchesRunAndWaitAndMapsLoad)
    {
    const std::string folder = TemporaryDirectory("find");
    const std::string file = WriteTestMap(folder);
    std::vector<std::string> more;
    for (int i = 0; i < 4; i++)
        more.push_back(WriteTestMap(folder, "more" + std::to_string(i) + ".hvsql"));
    for (int round = 0; round < 3; round++)
        {
        std::atomic<int> answered = 0;
        std::atomic<int> loaded = 0;
        std::atomic<int> failed = 0;
        TaskGate running;
        TaskGate release;
        auto destroying = std::make_shared<TDestructionObserver>();
        std::thread opener;
            {
            std::unique_ptr<OpenFramework> framework = NewOpenFramework(file, KLandAndRoad);
            ASSERT_NE(framework, nullptr);
            framework->AddObserver(destroying);
            ASSERT_EQ(framework->FindAsync([&](TObjects) { running.Open(); release.Wait(); answered++; }, Layers("road"), false), KErrorNone);
            running.Wait();
            ASSERT_TRUE(LoadMapsAsync(*framework, more, loaded, failed));
            // Searches queued, dropped and queued again from this thread while the loader commits
            // maps and the worker waits in a callback.
            for (int i = 0; i < 50; i++)
                {
                FindParam param = Layers(i % 2 ? "road" : "land");
                ASSERT_EQ(framework->FindAsync([&](TObjects) { answered++; }, param, i % 7 == 0), KErrorNone);
                ASSERT_EQ(framework->FindAsync([&](std::unique_ptr<std::vector<MapObjectGroup>>) { answered++; }, param, false),
                          KErrorNone);
                framework->SetLocale(i % 2 ? "de" : "en");
                }
            // The loads end before the destruction, which would otherwise wait for them for longer
            // than the callback below is held.
            while (loaded + failed < int(more.size()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(failed, 0);
            // Let go once the destruction has begun, with a head start for it to stop the worker.
            // Nothing tells when it has: a worker let go before that runs what waits, which is
            // no more than the two searches queued after the last override.
            opener = std::thread([&]
                {
                destroying->gate.Wait();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                release.Open();
                });
            }
        opener.join();
        // The running search called back before the framework went; of those overridden none.
        EXPECT_GE(answered, 1) << round;
        EXPECT_LE(answered, 3) << round;
        }
    }

TEST(FrameworkFindAsyncThreads, FrameworksOnSeveralThreadsSearchAtOnce)
    {
    const std::string file = WriteTestMap(TemporaryDirectory("find"));
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++)
        threads.emplace_back([&, t]
            {
            // Made first, so that the framework's worker is gone before it.
            TAnswers answers;
            std::unique_ptr<OpenFramework> framework = NewOpenFramework(file, KLandAndRoad);
            if (!framework)
                {
                mismatches++;
                return;
                }
            for (int i = 0; i < 20; i++)
                {
                // Overrides, grouping and changes of the locale on the caller's side as searches run.
                framework->FindAsync(answers.Callback(i), Layers(i % 2 ? "road" : "land"), (i + t) % 5 == 0);
                framework->FindAsync([](std::unique_ptr<std::vector<MapObjectGroup>>) { }, Layers("road land"), false);
                framework->SetLocale(i % 2 ? "sv" : "en");
                }
            answers.Await(1);
            const std::vector<int> requests = answers.Requests();
            for (size_t i = 0; i + 1 < requests.size(); i++)
                if (requests[i] >= requests[i + 1])
                    mismatches++;
            });
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    }
