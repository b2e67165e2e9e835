/*
 * Queues map-load requests and runs them one at a time on a worker thread that the constructor
 * starts. LoadMap adds a request under the mutex unless an equal one, with the same name and key,
 * is already queued or in the in-progress set. Run waits on the condition variable and moves the
 * front request into the in-progress set. It then releases the mutex while the data set loads the
 * file and the callback runs, and retakes it to erase the entry. The destructor sets the stop flag
 * under the mutex, wakes the thread and joins it.
 */
#include "mapdata/dataset/async_map_loader.h"

#include <algorithm>
#include <utility>

#include "core/outcome.h"
#include "mapdata/dataset/map_data_set.h"

namespace HalvorineCore {

AsyncMapLoaderTask::AsyncMapLoaderTask(FilePolicy aPolicy, AsyncMapLoaderCallback aCallback, const MString& aName, const std::string& aKey,
                                       const TileXYZ* aTile):
    policy(aPolicy),
    callback(std::move(aCallback)),
    name(aName),
    key(aKey),
    tile(aTile ? *aTile : TileXYZ())
    {
    }

AsyncMapLoaderTask::~AsyncMapLoaderTask() = default;

bool AsyncMapLoaderTask::operator==(const AsyncMapLoaderTask& aOther) const
    {
    // Lengths are compared first, so std::equal never reads past the end of the shorter name.
    return name.Length() == aOther.name.Length() && std::equal(name.Data(), name.Data() + name.Length(), aOther.name.Data()) &&
           key == aOther.key;
    }

bool AsyncMapLoaderTask::operator<(const AsyncMapLoaderTask& aOther) const
    {
    const uint16_t* a = name.Data();
    const uint16_t* b = aOther.name.Data();
    // Two one-way comparisons: when neither name is less than the other, the names are equal and
    // the key decides. For example, "ab" against "abc" is less at once.
    if (std::lexicographical_compare(a, a + name.Length(), b, b + aOther.name.Length()))
        return true;
    if (std::lexicographical_compare(b, b + aOther.name.Length(), a, a + name.Length()))
        return false;
    // std::string compares its bytes as unsigned char.
    return key < aOther.key;
    }

AsyncMapLoader::AsyncMapLoader(FrameworkMapDataSet& aDataSet):
    m_dataSet(aDataSet)
    {
    // Started in the body, after every member it reads has been initialised.
    m_thread = std::thread(&AsyncMapLoader::Run, this);
    }

AsyncMapLoader::~AsyncMapLoader()
    {
        {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that Run cannot test the predicate, miss the flag and then sleep.
        m_stop = true;
        }
    m_condition.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // Queued requests are dropped here without their callbacks being called.
    m_queue.clear();
    m_inProgress.clear();
    }

void AsyncMapLoader::LoadMap(FilePolicy aPolicy, AsyncMapLoaderCallback aCallback, const MString& aName, const std::string& aKey,
                             const TileXYZ* aTile)
    {
        {
        std::lock_guard lock(m_mutex);
        AsyncMapLoaderTask task(aPolicy, std::move(aCallback), aName, aKey, aTile);
        // The dropped request's callback is destroyed with the task and never called.
        if (m_inProgress.count(task) || std::find(m_queue.begin(), m_queue.end(), task) != m_queue.end())
            return;
        m_queue.push_back(std::move(task));
        }
    m_condition.notify_one();
    }

void AsyncMapLoader::Run()
    {
    std::unique_lock lock(m_mutex);
    for (;;)
        {
        // The predicate guards against spurious wakeups. The stop flag is tested before the queue,
        // so requests still queued at shutdown are never run.
        m_condition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        // A std::set keeps its elements in place when others are inserted, so the reference taken
        // below stays valid while the mutex is released.
        const auto [entry, inserted] = m_inProgress.insert(std::move(m_queue.front()));
        m_queue.pop_front();
        if (!inserted)
            continue;
        const AsyncMapLoaderTask& task = *entry;

        // Loading and the callback run without the mutex, so LoadMap can queue meanwhile,
        // including from a data set holding its own mutex.
        lock.unlock();
        // The data set throws for an empty name.
        const Result result = Outcome([&] { return m_dataSet.LoadMapData(task.policy, task.name, task.key, &task.tile); });
        if (task.callback)
            {
            // An exception leaving the thread would end the process.
            try
                {
                task.callback(result, task.name, task.key);
                }
            catch (...)
                {
                }
            }
        // Retaken before the erase, because LoadMap reads the in-progress set under the same
        // mutex.
        lock.lock();
        m_inProgress.erase(entry);
        }
    }

} // namespace HalvorineCore
