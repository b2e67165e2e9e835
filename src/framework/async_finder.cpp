/*
 * Runs object and address searches on a worker thread that owns a framework copy. AddTask wraps a
 * request and its callback into a CAsyncFinderTask and puts it on a queue guarded by m_mutex, then
 * wakes the worker through m_condition. Run takes tasks off the front one at a time and runs each
 * on m_copy outside the lock. The destructor sets m_stop under the same mutex and joins the
 * worker.
 */
#include "framework/async_finder.h"

#include <utility>

#include "core/logger.h"
#include "core/outcome.h"
#include "core/result.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

using TFoundObjects = std::vector<std::unique_ptr<MapObject>>;

std::unique_ptr<Framework> FinderCopy(const Framework& aFramework)
    {
    Result result = KErrorNone;
    std::unique_ptr<Framework> copy = aFramework.Copy(result, true, false);
    if (!copy)
        throw Result(result ? result : KErrorGeneral);
    return copy;
    }

} // namespace

CAsyncFinderTask::CAsyncFinderTask(std::unique_ptr<TAsyncFindParam> aParam, TCallback aCallback):
    m_run([param = std::shared_ptr<TAsyncFindParam>(std::move(aParam)), callback = std::move(aCallback)](Framework& aFramework)
        {
        // A search that fails ends the task unheard; only the callback's own failure goes on up.
        TFoundObjects found;
        const Result result = Outcome([&]
            {
            const std::shared_ptr<CMapDataBaseArray> array = aFramework.MapDataBaseArray();
            found = Find(*array, param->param, ClipRegion(param->clip), ClipRegion(param->location));
            });
        if (result)
            return;
        // The callback is called outside Outcome, so if it throws, the failure reaches Run, which
        // logs it.
        callback(std::make_unique<TFoundObjects>(std::move(found)));
        })
    {
    }

CAsyncFinderTask::CAsyncFinderTask(std::unique_ptr<TAsyncFindAddressParam> aParam, TCallback aCallback):
    m_run([param = std::shared_ptr<TAsyncFindAddressParam>(std::move(aParam)), callback = std::move(aCallback)](Framework& aFramework)
        {
        TFoundObjects found;
        // FindAddress runs outside Outcome, so anything it throws skips the callback and is logged
        // by Run.
        aFramework.FindAddress(found, param->maxObjectCount, param->address, param->fuzzy);
        callback(std::make_unique<TFoundObjects>(std::move(found)));
        })
    {
    }

CAsyncFinder::CAsyncFinder(std::unique_ptr<Framework> aCopy, std::shared_ptr<CLogger> aLogger):
    m_copy(std::move(aCopy)),
    m_logger(std::move(aLogger))
    {
    if (!m_logger)
        {
        m_logger = std::make_shared<CLogger>();
        m_logger->SetMessageCodeFormat(CLogger::TCodeFormat::KNumberAndText);
        }
    // Checked before the thread starts, so a throw leaves no joinable thread behind.
    if (!m_copy)
        throw Result(KErrorInvalidParameter);
    // Started last, when every member the worker touches exists.
    m_thread = std::thread(&CAsyncFinder::Run, this);
    }

CAsyncFinder::CAsyncFinder(const Framework& aFramework): CAsyncFinder(FinderCopy(aFramework))
    {
    }

CAsyncFinder::~CAsyncFinder()
    {
        {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the lock so that the worker cannot test the predicate, miss the
        // flag and then sleep through the notify.
        m_stop = true;
        }
    m_condition.notify_all();
    m_thread.join();
    }

void CAsyncFinder::AddTask(CAsyncFinderTask aTask, bool aOverride)
    {
        {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A task the worker has already taken is not affected; only waiting tasks are dropped.
        if (aOverride)
            m_queue.clear();
        m_queue.push_back(std::move(aTask));
        }
    m_condition.notify_one();
    }

void CAsyncFinder::AddTask(const FindParam& aParam, const Outline& aClip, const Outline& aLocation, CAsyncFinderTask::TCallback aCallback,
                           bool aOverride)
    {
    if (!aCallback)
        throw Result(KErrorInvalidParameter);
    auto param = std::make_unique<TAsyncFindParam>(TAsyncFindParam { aParam, aClip, aLocation });
    AddTask(CAsyncFinderTask(std::move(param), std::move(aCallback)), aOverride);
    }

void CAsyncFinder::AddTask(const Address& aAddress, uint32_t aMaxObjectCount, bool aFuzzy, CAsyncFinderTask::TCallback aCallback,
                           bool aOverride)
    {
    if (!aCallback)
        throw Result(KErrorInvalidParameter);
    auto param = std::make_unique<TAsyncFindAddressParam>(TAsyncFindAddressParam { aAddress, aMaxObjectCount, aFuzzy });
    AddTask(CAsyncFinderTask(std::move(param), std::move(aCallback)), aOverride);
    }

void CAsyncFinder::Run()
    {
    for (;;)
        {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // The stop flag is tested first, so tasks still queued at destruction never run.
        if (m_stop)
            return;
        CAsyncFinderTask task = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked before the task runs, so AddTask can queue work during a long search.
        lock.unlock();
        // Nobody waits for the task on this thread: its failure is written down, and the worker
        // goes on with the next.
        const Result result = Outcome([&] { task(*m_copy); });
        if (result)
            m_logger->Error(result, "an asynchronous search or its callback failed");
        }
    }

} // namespace HalvorineCore
