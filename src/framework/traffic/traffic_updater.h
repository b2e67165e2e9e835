// Keeping a framework's traffic information fresh: a DATEX II document fetched over HTTP at a
// fixed interval on a worker thread replaces it each time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"

namespace HalvorineCore {

class Framework;

/**
The document that a traffic feed's reply body holds: a body that starts with the gzip magic bytes
0x1F 0x8B is inflated, no further than aMaximum bytes; any other body is the document as it is.
Throws KErrorOverflow for a document beyond aMaximum, KErrorCorrupt for a gzip stream that is
truncated or damaged.
*/
std::string TrafficDocumentFromBody(const std::string& aBody, size_t aMaximum);

/**
Fetches a DATEX II document from one URL, inflates it when it comes gzip-compressed, and hands it
to Framework::UpdateTrafficFromDatex2, which replaces all traffic information with its events;
then waits the interval and does it again. Failures of a round (the network, a status other than
200, a body that cannot be inflated or is too large, a document that cannot be read) skip that
round silently, leaving the traffic information as it was.

The worker works on the framework itself, whose traffic calls do their own locking; the framework
must outlive the updater. Start, Stop and SetHeader are for one thread at a time. A stop takes
effect within one polling step of a transfer, however long the transfer would take.
*/
class TrafficUpdater
    {
    public:
    /** Stopped, with an interval of 3 seconds and no headers. */
    TrafficUpdater(Framework& aFramework, const std::string aUrl);
    TrafficUpdater(const TrafficUpdater&) = delete;
    TrafficUpdater& operator=(const TrafficUpdater&) = delete;
    /** Stops as Stop does. */
    ~TrafficUpdater();

    /**
    Sets the seconds between the end of one fetch and the start of the next, and starts the worker
    unless it runs (a running worker takes the new interval from its next wait on); it fetches at
    once. Throws KErrorInvalidParameter, changing nothing, for an interval of 0 or less.
    */
    void Start(int aInterval);
    /** Ends the worker and waits for it, if it runs. */
    void Stop();
    /**
    Sets a header sent with every request, or removes it for a null or empty value; a null or
    empty name does nothing. A running worker is restarted, and so fetches at once.
    */
    void SetHeader(const char* aName, const char* aValue);
    bool IsRunning() const { return m_running.load(); }
    /** The worker's body: fetch and apply, then wait the interval, until stopped. */
    void WorkerLoop();
    /**
    One fetch and apply. Returns what came of it: KErrorNone when a document went to the framework
    (whatever the framework made of it) or the body was empty; KErrorCancel when stopped during
    the transfer; KErrorInternetIo for a failed transfer or a status other than 200; KErrorOverflow
    for a body longer than m_max_body_size or a document inflated beyond m_max_document_size, whose
    transfer or inflation ends there; KErrorCorrupt for a gzip body that cannot be inflated.
    */
    Result FetchAndApplyTraffic();

    /** Milliseconds between tests of the running flag while a request is in flight. */
    static constexpr int KPollMilliseconds = 50;
    /** Whether the HTTP layer has been given the process's Java VM. */
    static std::atomic<bool> m_tresk_initialised;

    protected:
    /** The limits; both default to the largest DATEX II document read, which a longer text could not be. */
    size_t m_max_body_size;
    size_t m_max_document_size;

    private:
    Framework& m_framework;
    const std::string m_url;
    /** Names compared byte by byte; sent in ascending order. */
    std::map<std::string, std::string> m_headers;
    /** Read by the worker at each wait. */
    std::atomic<int32_t> m_interval = 3;
    std::atomic<bool> m_running = false;
    /** Taken only for the worker's timed wait, never while fetching, so that a stop never waits for a transfer. */
    std::mutex m_mutex;
    /**
    Taken while a fetched document goes to the framework: a call on another thread and the worker's
    round would otherwise clear and add traffic through each other.
    */
    std::mutex m_apply_mutex;
    std::condition_variable m_condition;
    std::thread m_thread;
    };

} // namespace HalvorineCore
