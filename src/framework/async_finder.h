// Searches run on a worker thread of their own, each delivering to a callback on that thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "geometry/path.h"
#include "search/address.h"
#include "search/find.h"

namespace HalvorineCore {

class CLogger;
class Framework;
class MapObject;

/** A queued search for objects: the request, with its regions already in map coordinates. */
class TAsyncFindParam
    {
    public:
    FindParam param;
    Outline clip;
    Outline location;
    };

/** A queued address search. */
class TAsyncFindAddressParam
    {
    public:
    Address address;
    uint32_t maxObjectCount = 0;
    bool fuzzy = false;
    };

/** One queued search: run on the finder's framework. Destroying a task that never ran calls nothing. */
class CAsyncFinderTask
    {
    public:
    using TCallback = std::function<void(std::unique_ptr<std::vector<std::unique_ptr<MapObject>>>)>;

    explicit CAsyncFinderTask(std::function<void(Framework&)> aRun): m_run(std::move(aRun)) { }
    /** Finds the objects over the framework's databases and hands them over; a failed search calls nothing. */
    CAsyncFinderTask(std::unique_ptr<TAsyncFindParam> aParam, TCallback aCallback);
    /** Finds the address's objects and hands them over, none when the search failed. */
    CAsyncFinderTask(std::unique_ptr<TAsyncFindAddressParam> aParam, TCallback aCallback);

    /** A failure of the callback is thrown. */
    void operator()(Framework& aFramework) { if (m_run) m_run(aFramework); }

    private:
    std::function<void(Framework&)> m_run;
    };

/**
A worker thread with a first-in, first-out queue of searches, which it runs one at a time on a
framework of its own (an independent copy of the caller's, never brought up to date). The queue's
mutex is never held while a task runs. A task that throws, its callback for instance, is written
to the logger and the worker goes on with the next.
*/
class CAsyncFinder
    {
    public:
    /** Takes the framework the tasks run on, used by the worker alone, and starts the worker; KErrorInvalidParameter for null. */
    explicit CAsyncFinder(std::unique_ptr<Framework> aCopy, std::shared_ptr<CLogger> aLogger = nullptr);
    /** Runs the tasks on a copy of aFramework without fonts; the failure to make the copy is thrown. */
    explicit CAsyncFinder(const Framework& aFramework);
    CAsyncFinder(const CAsyncFinder&) = delete;
    CAsyncFinder& operator=(const CAsyncFinder&) = delete;
    /** Sets the stop flag, wakes the worker and joins it: a running task finishes, queued ones are dropped. */
    ~CAsyncFinder();

    /** Queues the task, first dropping every task still waiting when aOverride is set. */
    void AddTask(CAsyncFinderTask aTask, bool aOverride);
    /** Queues a search for objects in regions in map coordinates; KErrorInvalidParameter for an empty callback. */
    void AddTask(const FindParam& aParam, const Outline& aClip, const Outline& aLocation, CAsyncFinderTask::TCallback aCallback,
                 bool aOverride);
    /** Queues an address search; KErrorInvalidParameter for an empty callback. */
    void AddTask(const Address& aAddress, uint32_t aMaxObjectCount, bool aFuzzy, CAsyncFinderTask::TCallback aCallback, bool aOverride);

    private:
    void Run();

    std::unique_ptr<Framework> m_copy;
    std::shared_ptr<CLogger> m_logger;
    std::deque<CAsyncFinderTask> m_queue;
    std::mutex m_mutex;
    std::thread m_thread;
    std::condition_variable m_condition;
    bool m_stop = false;
    };

} // namespace HalvorineCore
