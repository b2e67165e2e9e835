#include "framework/async_finder.h"

#include <utility>

#include "core/result.h"
#include "framework/framework.h"

namespace HalvorineCore {

CAsyncFinder::CAsyncFinder(std::unique_ptr<Framework> aCopy):
    m_copy(std::move(aCopy))
    {
    if (!m_copy)
        throw Result(KErrorInvalidParameter);
    // Started last, when every member the worker touches exists.
    m_thread = std::thread(&CAsyncFinder::Run, this);
    }

CAsyncFinder::~CAsyncFinder()
    {
        {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        }
    m_condition.notify_all();
    m_thread.join();
    }

void CAsyncFinder::AddTask(CAsyncFinderTask aTask, bool aOverride)
    {
        {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (aOverride)
            m_queue.clear();
        m_queue.push_back(std::move(aTask));
        }
    m_condition.notify_one();
    }

void CAsyncFinder::Run()
    {
    for (;;)
        {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        CAsyncFinderTask task = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // A failed search ends there, without its callback; the worker goes on.
        try
            {
            task(*m_copy);
            }
        catch (...)
            {
            }
        }
    }

} // namespace HalvorineCore
