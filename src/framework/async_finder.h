// Searches run on a worker thread of their own, each delivering to a callback on that thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace HalvorineCore {

class Framework;

/** One queued search: run on the finder's framework. Destroying a task that never ran calls nothing. */
class CAsyncFinderTask
    {
    public:
    explicit CAsyncFinderTask(std::function<void(Framework&)> aRun): m_run(std::move(aRun)) { }

    void operator()(Framework& aFramework) { if (m_run) m_run(aFramework); }

    private:
    std::function<void(Framework&)> m_run;
    };

/**
A worker thread with a first-in, first-out queue of searches, which it runs one at a time on a
framework of its own (an independent copy of the caller's). The queue's mutex is never held while
a task runs.
*/
class CAsyncFinder
    {
    public:
    /** Takes the framework the tasks run on, used by the worker alone, and starts the worker; KErrorInvalidParameter for null. */
    explicit CAsyncFinder(std::unique_ptr<Framework> aCopy);
    CAsyncFinder(const CAsyncFinder&) = delete;
    CAsyncFinder& operator=(const CAsyncFinder&) = delete;
    /** Sets the stop flag, wakes the worker and joins it: a running task finishes, queued ones are dropped. */
    ~CAsyncFinder();

    /** Queues the task, first dropping every task still waiting when aOverride is set. */
    void AddTask(CAsyncFinderTask aTask, bool aOverride);

    private:
    void Run();

    std::unique_ptr<Framework> m_copy;
    std::deque<CAsyncFinderTask> m_queue;
    std::mutex m_mutex;
    std::thread m_thread;
    std::condition_variable m_condition;
    bool m_stop = false;
    };

} // namespace HalvorineCore
