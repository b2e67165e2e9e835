// The time-and-distance matrix over the turn-expanded graph: one search per origin, the origins
// shared out among threads that each search a copy of the router.
#include "routing/algorithms/turn_expanded_router.h"

#include <algorithm>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "core/result.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

// Marks a cell with no route, in both its time and its distance. Computed values are clamped to
// one less, so a real route is never read as missing.
constexpr uint32_t KNoValue = 0xFFFFFFFF;
// 32-bit values of the result per thread beyond the first.
constexpr size_t KValuesPerMatrixThread = 10000;

// Orders points by x, then by y, so that the map treats points with equal coordinates as one key.
// For example, (1,5) sorts before (2,0), and (1,2) sorts before (1,5).
struct TPointOrder
    {
    bool operator()(const Point& aA, const Point& aB) const { return aA.x != aB.x ? aA.x < aB.x : aA.y < aB.y; }
    };

/**
Runs aWork, keeping what it throws for the thread that joins: an exception leaving a thread's
function would end the process.
*/
template<class F> void RunCaught(F&& aWork, std::exception_ptr& aFailure) noexcept
    {
    try
        {
        aWork();
        }
    catch (...)
        {
        // Each slot is written only by the thread that runs the work, and it is read only after
        // that thread has been joined.
        aFailure = std::current_exception();
        }
    }

/** The worker threads and the progress thread of one matrix, stopped and joined however the matrix ends. */
class TMatrixThreads
    {
    public:
    TMatrixThreads() = default;
    TMatrixThreads(const TMatrixThreads&) = delete;
    TMatrixThreads& operator=(const TMatrixThreads&) = delete;
    ~TMatrixThreads() { JoinAll(); }

    // Must be called at most once per object: assigning to a joinable std::thread ends the
    // process. The task's fields are set before the thread starts, so the thread sees them.
    void StartProgress(std::function<void(double, double)>* aCallback, double aTotal, std::atomic<unsigned long>& aCounter)
        {
        task.callback = aCallback;
        task.total = aTotal;
        task.counter = &aCounter;
        task.startTime = std::chrono::steady_clock::now();
        // The thread reaches the task through this, so the object must stay put until JoinAll has
        // run.
        progress = std::thread([this] { RunCaught([this] { task(); }, progressFailure); });
        }

    void StartWorker(std::function<void()> aWork)
        {
        // Room for the failure first, so that nothing throws between starting the thread and keeping it.
        failures.emplace_back();
        std::exception_ptr& failure = failures.back();
        // The lambda holds a reference to a list element, which stays valid while more elements
        // are added.
        workers.emplace_back([work = std::move(aWork), &failure] { RunCaught(work, failure); });
        }

    /** Joins the workers in the order they started, then stops and joins the progress thread. */
    void JoinAll() noexcept
        {
        // The workers are joined before the progress thread is stopped, so its last report counts
        // all their work. The joinable checks let this run twice without harm.
        for (std::thread& worker: workers)
            if (worker.joinable())
                worker.join();
        if (progress.joinable())
            {
            task.Stop();
            progress.join();
            }
        }

    /** Rethrows the first failure of a thread. */
    void RethrowFailure() const
        {
        // Failures are checked in the order the threads started, not the order they threw, and
        // worker failures come before the progress thread's.
        for (const std::exception_ptr& failure: failures)
            if (failure)
                std::rethrow_exception(failure);
        if (progressFailure)
            std::rethrow_exception(progressFailure);
        }

    ProgressReportTask task;
    std::thread progress;
    std::exception_ptr progressFailure;
    std::vector<std::thread> workers;
    // A list, so that a worker's slot stays where it is while more are added.
    std::list<std::exception_ptr> failures;
    };

} // namespace

// The flag is set under the mutex so that the wait's predicate cannot miss it between its check
// and its sleep.
void ProgressReportTask::Stop()
    {
        {
        const std::lock_guard lock(mutex);
        stop = true;
        }
    wake.notify_all();
    }

void ProgressReportTask::operator()()
    {
    // Keeps the last count reported, so the final report after a stop is not sent twice.
    unsigned long reported = 0;
    bool any = false;
    auto report = [&](unsigned long aDone)
        {
        const double done = double(aDone);
        const double fraction = total > 0 ? done / total : 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
        // The time left is extrapolated from the rate so far. With a total of 1000 cells, 250 done
        // and 5 s elapsed, it is 750 × 0.02 = 15 s.
        const double left = aDone != 0 ? (total - done) * (seconds / done) : total / 8800;
        (*callback)(fraction, left);
        reported = aDone;
        any = true;
        };
    std::unique_lock lock(mutex);
    while (!stop)
        {
        const std::chrono::steady_clock::time_point wakeTime = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        const unsigned long done = counter->load();
        // The callback runs without the mutex held, so Stop never waits on a slow callback.
        lock.unlock();
        report(done);
        lock.lock();
        // The thread ends by itself once every cell is counted, and that last report already shows
        // the whole fraction.
        if (total <= double(done))
            return;
        // The deadline is taken before the report, so reports come about once a second whatever
        // the callback costs.
        wake.wait_until(lock, wakeTime, [this] { return bool(stop); });
        }
    // Stopped between reports: the work done since the last one is still told, so that a
    // finished matrix ends with its whole fraction.
    const unsigned long done = counter->load();
    lock.unlock();
    if (!any || done != reported)
        report(done);
    }

// Allows one thread, plus one more for each 10000 values, capped by the hardware count. The result
// is never below 1. For example, 25000 values on 8 cores gives min(8, 3) = 3. A hardware count of
// 0 gives 1.
uint32_t CTurnExpandedRouter::MatrixThreadCount(size_t aValues, unsigned aHardware)
    {
    return uint32_t(std::min<size_t>(std::max(aHardware, 1u), aValues / KValuesPerMatrixThread + 1));
    }

std::vector<std::pair<uint32_t, uint32_t>> CTurnExpandedRouter::MatrixRows(uint32_t aOrigins, uint32_t aThreads)
    {
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    // The last range takes the remainder. For example, 10 origins over 3 threads gives [0,3),
    // [3,6) and [6,10). With fewer origins than threads, every range but the last is empty.
    const uint32_t each = aOrigins / aThreads;
    for (uint32_t k = 0; k < aThreads; k++)
        rows.emplace_back(k * each, k + 1 == aThreads ? aOrigins : (k + 1) * each);
    return rows;
    }

std::vector<uint32_t> CTurnExpandedRouter::TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                                 const LocationMatchParam& aMatchParam,
                                                                 std::function<void(double, double)>* aProgress)
    {
    // Advances by a whole row per origin searched. Unmatched origins never add to it, so the
    // progress thread may be ended by JoinAll rather than by reaching the total.
    std::atomic<unsigned long> counter = 0;
    std::vector<uint32_t> result;
    std::vector<uint32_t>& origins = matrixOrigins;
    std::vector<uint32_t>& destinations = matrixDestinations;
    // The node lists are members, so the previous call's nodes are dropped here. The workers read
    // them by reference.
    origins.clear();
    destinations.clear();
    std::vector<std::unique_ptr<CTurnExpandedRouter>> copies;
    // Declared after everything its threads use, so that whatever ends the call joins them first.
    TMatrixThreads threads;
    // The total is one unit per cell, so the time spent matching points is reported as well.
    if (aProgress)
        threads.StartProgress(aProgress, double(aFrom.size()) * double(aTo.size()), counter);

    ClearRoute();
    if (costProfileId != profileInternal.id)
        ComputeGraphCosts();
    // Holds two values per cell, time then distance, row-major by origin: cell (r,c) starts at 2 ×
    // (r × destinations + c).
    result.assign(2 * aFrom.size() * aTo.size(), KNoValue);

    // Every distinct point is matched once, on this router, before any copy is made.
    std::map<Point, uint32_t, TPointOrder> matched;
    // A failed match yields KNoNode and is not cached, so a repeated failing point is tried again.
    // Its row or column stays KNoValue.
    auto match = [&](const Point& aPoint)
        {
        const auto known = matched.find(aPoint);
        if (known != matched.end())
            return known->second;
        RoutePointInternal point;
        point.point = aPoint;
        point.locationMatchParam = aMatchParam;
        try
            {
            const uint32_t node = NearestNode(point, false, true, false);
            matched.emplace(aPoint, node);
            return node;
            }
        catch (const Result&)
            {
            return KNoNode;
            }
        };
    for (const Point& point: aFrom)
        origins.push_back(match(point));
    for (const Point& point: aTo)
        destinations.push_back(match(point));
    ComputeTemporaryCosts();
    // An origin and a destination on the same node get zero for both values. The search skips its
    // own start, so these zeros are kept.
    for (size_t r = 0; r < origins.size(); r++)
        for (size_t c = 0; c < destinations.size(); c++)
            if (origins[r] != KNoNode && origins[r] == destinations[c])
                {
                result[2 * (r * destinations.size() + c)] = 0;
                result[2 * (r * destinations.size() + c) + 1] = 0;
                }

    // If either list is empty, the result is empty and no search runs.
    if (!origins.empty() && !destinations.empty())
        {
        // A thread limit of 0 means the hardware count is used.
        const uint32_t count = MatrixThreadCount(result.size(), matrixThreadLimit ? matrixThreadLimit : std::thread::hardware_concurrency());
        const std::vector<std::pair<uint32_t, uint32_t>> rows = MatrixRows(uint32_t(origins.size()), count);
        // A single range runs on the calling thread with no copy, so its exceptions propagate
        // directly.
        if (count == 1)
            TimeAndDistanceMatrixHelper(result, origins, destinations, rows[0].first, rows[0].second, counter);
        else
            {
            // Each extra thread gets its own router, since a search changes the router's labels,
            // heap and search number. Range 0 runs on this router.
            for (uint32_t k = 1; k < count; k++)
                copies.push_back(Copy());
            for (uint32_t k = 0; k < count; k++)
                {
                CTurnExpandedRouter* router = k == 0 ? this : copies[k - 1].get();
                const std::pair<uint32_t, uint32_t> range = rows[k];
                // The threads write disjoint rows of the result, so no element is written by two
                // of them.
                threads.StartWorker([router, range, &result, &origins, &destinations, &counter]
                    { router->TimeAndDistanceMatrixHelper(result, origins, destinations, range.first, range.second, counter); });
                }
            threads.JoinAll();
            }
        }
    // On the one-thread and empty paths, this is what stops the progress thread. After the
    // multi-thread join it does nothing.
    threads.JoinAll();
    // A worker failure surfaces only after every thread has ended, and the partly filled result is
    // dropped.
    threads.RethrowFailure();
    return result;
    }

// Runs one search per origin row and then walks back from each reached destination to sum the
// values. Time adds every node on the path, both ends included, plus each turn arc. Distance adds
// node lengths only.
void CTurnExpandedRouter::TimeAndDistanceMatrixHelper(std::vector<uint32_t>& aResult, const std::vector<uint32_t>& aOriginNodes,
                                                      const std::vector<uint32_t>& aDestinationNodes, uint32_t aFirstRow, uint32_t aEndRow,
                                                      std::atomic<unsigned long>& aCounter)
    {
    std::vector<CRoadNodeLabel*> targets;
    for (const uint32_t node: aDestinationNodes)
        targets.push_back(node == KNoNode ? nullptr : &labels[node]);
    const std::vector<CRoadNode>& graph = *nodes;
    const size_t columns = aDestinationNodes.size();
    for (uint32_t r = aFirstRow; r < aEndRow; r++)
        {
        const uint32_t start = aOriginNodes[r];
        if (start == KNoNode)
            continue;
        CalculateRoutesToManyNodes(start, targets);
        for (size_t c = 0; c < columns; c++)
            {
            const CRoadNodeLabel* target = targets[c];
            // Skips a cell whose destination is unmatched, is the start itself (already zero), has
            // a label left over from an earlier search, or was not reached in this one.
            if (!target || target == &labels[start] || target->searchNumber != searchNumber || !(target->flags & CRoadNodeLabel::KReached))
                continue;
            uint32_t n = aDestinationNodes[c];
            uint64_t time = graph[n].time;
            uint64_t distance = graph[n].length;
            while (n != start)
                {
                // Each label keeps the arc it was reached by, so the walk follows those arcs back
                // until it reaches the start.
                const CTurnArc& arc = turnArcs[labels[n].arc];
                n = arc.fromNode;
                time += uint64_t(arc.time) + graph[n].time;
                distance += graph[n].length;
                }
            // The sums are done in 64 bits and clamped, so a very long route still reads as a
            // route.
            aResult[2 * (r * columns + c)] = uint32_t(std::min<uint64_t>(time, KNoValue - 1));
            aResult[2 * (r * columns + c) + 1] = uint32_t(std::min<uint64_t>(distance, KNoValue - 1));
            }
        aCounter += columns;
        }
    }

// Flags each distinct target and counts it once; the start and duplicate nodes are not counted.
// The search then settles nodes in cost order until every flagged target is settled or the heap
// runs out.
void CTurnExpandedRouter::CalculateRoutesToManyNodes(uint32_t aStart, const std::vector<CRoadNodeLabel*>& aTargets)
    {
    StartPlainSearch(aStart);
    CRoadNodeLabel* const start = &labels[aStart];
    size_t count = 0;
    for (CRoadNodeLabel* target: aTargets)
        {
        if (!target || target == start || (target->flags & CRoadNodeLabel::KTarget))
            continue;
        // KReached is cleared first, so a target that the heap never settles is left unreached.
        target->flags = uint8_t((target->flags & ~CRoadNodeLabel::KReached) | CRoadNodeLabel::KTarget);
        count++;
        }
    while (CRoadNodeLabel* label = PeekMin())
        {
        if (label->flags & CRoadNodeLabel::KTarget)
            {
            label->flags = uint8_t((label->flags & ~CRoadNodeLabel::KTarget) | CRoadNodeLabel::KReached);
            count--;
            }
        SettleMin(*label);
        // The search stops right after settling the last target, without expanding it. With no
        // targets, it stops after settling the start.
        if (count == 0)
            break;
        steps++;
        ExpandNode(*label);
        }
    // Target flags are cleared so the next search starts clean. KReached is left set, and it is
    // read together with the search number.
    for (CRoadNodeLabel* target: aTargets)
        if (target)
            target->flags &= uint8_t(~CRoadNodeLabel::KTarget);
    }

} // namespace HalvorineCore
