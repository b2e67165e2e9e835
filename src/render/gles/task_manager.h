// The queues between the drawing thread and the vector-tile server's workers: requests go in,
// the newest is taken first, and finished results wait until the drawing thread collects them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace HalvorineCore {

/**
What a task manager needs to know of its requests: TLess orders the running set, so that two
requests it finds equivalent count as one running task; Obsolete(pending, newer) says whether a
pending request no longer matters once the newer one arrives; IsStop whether a request asks the
workers to end.
*/
template<class TRequest> class TTaskTraits;

/**
Requests of work and their results, shared by the drawing thread and the workers; every member
is guarded by one mutex. Requests are taken newest first; a request that is pending or running
already is not queued again, and one made obsolete by a newer request is dropped.
*/
template<class TRequest, class Output> class TaskManager
    {
    public:
    using Traits = TTaskTraits<TRequest>;

    /**
    Queues the request after dropping the pending ones it makes obsolete; nothing when it is
    pending or running. A pending stop request is never obsolete: the drawing thread may ask for
    more while the workers are being stopped, and a worker that never saw the stop would not end.
    */
    void AddTask(const TRequest& aRequest)
        {
        {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_pending, [&aRequest](const TRequest& aPending)
            {
            return !Traits::IsStop(aPending) && Traits::Obsolete(aPending, aRequest);
            });
        if (std::find(m_pending.begin(), m_pending.end(), aRequest) != m_pending.end())
            return;
        if (m_running.count(aRequest))
            return;
        m_pending.push_back(aRequest);
        }
        m_task_available.notify_one();
        }

    /** Waits for a request and takes the newest into the running set; one found running already is dropped. */
    TRequest StartTask()
        {
        std::unique_lock lock(m_mutex);
        for (;;)
            {
            m_task_available.wait(lock, [this] { return !m_pending.empty(); });
            TRequest request = m_pending.back();
            m_pending.pop_back();
            if (m_running.insert(request).second)
                return request;
            }
        }

    /** Removes the request from the running set; whether it was there. */
    bool EndTask(const TRequest& aRequest)
        {
        bool ended = false;
        {
        std::lock_guard lock(m_mutex);
        ended = m_running.erase(aRequest) != 0;
        }
        // Whoever waits for the workers to be idle looks again.
        m_output_available.notify_all();
        return ended;
        }

    void AddOutput(std::shared_ptr<Output> aOutput)
        {
        {
        std::lock_guard lock(m_mutex);
        m_outputs.push_back(std::move(aOutput));
        }
        m_output_available.notify_all();
        }

    /** The oldest result, taken out; empty when there is none. */
    std::shared_ptr<Output> RemoveOutputWithoutWaiting()
        {
        std::lock_guard lock(m_mutex);
        if (m_outputs.empty())
            return nullptr;
        std::shared_ptr<Output> output = std::move(m_outputs.front());
        m_outputs.pop_front();
        return output;
        }

    /**
    Waits until no request is pending or running, or the time has come; whether they are idle.
    The workers publish each result before its task leaves the running set, so every result of
    the requests made before is there when this returns true.
    */
    template<class Clock, class Duration> bool WaitUntilIdle(const std::chrono::time_point<Clock, Duration>& aDeadline)
        {
        std::unique_lock lock(m_mutex);
        return m_output_available.wait_until(lock, aDeadline, [this] { return m_pending.empty() && m_running.empty(); });
        }

    /**
    Waits until the time has come or a stop request is pending, whichever is first: the pause of
    a worker that paces itself, cut short when it is to end.
    */
    template<class Clock, class Duration> void PauseUntil(const std::chrono::time_point<Clock, Duration>& aDeadline)
        {
        std::unique_lock lock(m_mutex);
        m_task_available.wait_until(lock, aDeadline, [this]
            {
            return std::any_of(m_pending.begin(), m_pending.end(), [](const TRequest& aRequest) { return Traits::IsStop(aRequest); });
            });
        }

    /** Empties the pending requests, the running set and the results. */
    void Clear()
        {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_running.clear();
        m_outputs.clear();
        }

    /** The pending requests, oldest first. */
    std::vector<TRequest> Pending() const
        {
        std::lock_guard lock(m_mutex);
        return std::vector<TRequest>(m_pending.begin(), m_pending.end());
        }

    size_t RunningCount() const
        {
        std::lock_guard lock(m_mutex);
        return m_running.size();
        }

    private:
    std::deque<TRequest> m_pending;
    std::condition_variable m_task_available;
    std::set<TRequest, typename Traits::TLess> m_running;
    std::deque<std::shared_ptr<Output>> m_outputs;
    std::condition_variable m_output_available;
    mutable std::mutex m_mutex;
    };

} // namespace HalvorineCore
