#include "framework/traffic/traffic_updater.h"

#include <chrono>
#include <memory>

#include <zlib.h>

#include "framework/framework.h"
#include "framework/traffic/datex2.h"
#include "online/java_vm.h"
#include "online/tresk.h"

namespace HalvorineCore {

std::atomic<bool> TrafficUpdater::m_tresk_initialised = false;

namespace {

/** Bytes inflated at a time. */
constexpr size_t KTrafficInflateBuffer = 32768;

} // namespace

std::string TrafficDocumentFromBody(const std::string& aBody, size_t aMaximum)
    {
    if (aBody.size() < 2 || uint8_t(aBody[0]) != 0x1F || uint8_t(aBody[1]) != 0x8B)
        return aBody;
    z_stream stream {};
    // Window bits 15, plus 16 for the gzip wrapper alone.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw Result(KErrorNoMemory);
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBody.data()));
    stream.avail_in = uInt(aBody.size());
    std::string text;
    unsigned char buffer[KTrafficInflateBuffer];
    for (;;)
        {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - stream.avail_out;
        if (produced > aMaximum - text.size())
            throw Result(KErrorOverflow);
        text.append(reinterpret_cast<const char*>(buffer), produced);
        if (status == Z_STREAM_END)
            return text;
        if (status != Z_OK)
            throw Result(status == Z_MEM_ERROR ? KErrorNoMemory : KErrorCorrupt);
        }
    }

TrafficUpdater::TrafficUpdater(Framework& aFramework, const std::string aUrl):
    m_max_body_size(OpenLR::KMaxDatex2DocumentSize),
    m_max_document_size(OpenLR::KMaxDatex2DocumentSize),
    m_framework(aFramework),
    m_url(aUrl)
    {
    }

TrafficUpdater::~TrafficUpdater()
    {
    Stop();
    }

void TrafficUpdater::Start(int aInterval)
    {
    if (aInterval <= 0)
        throw Result(KErrorInvalidParameter);
    m_interval.store(aInterval);
    if (m_running.load())
        return;
    if (!m_tresk_initialised.exchange(true))
        Tresk::Init(TheJavaVm);
    m_running.store(true);
    m_thread = std::thread([this] { WorkerLoop(); });
    }

void TrafficUpdater::Stop()
    {
    if (!m_running.exchange(false))
        return;
    // The worker tests the flag under the mutex before it waits, so it either sees the flag clear
    // or is waiting already when notified.
    std::unique_lock lock(m_mutex);
    lock.unlock();
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    }

void TrafficUpdater::SetHeader(const char* aName, const char* aValue)
    {
    if (!aName || !*aName)
        return;
    const bool wasRunning = m_running.load();
    if (wasRunning)
        Stop();
    if (aValue && *aValue)
        m_headers[aName] = aValue;
    else
        m_headers.erase(aName);
    if (wasRunning)
        Start(m_interval.load());
    }

void TrafficUpdater::WorkerLoop()
    {
    while (m_running.load())
        {
        // The fetch runs without the mutex: a stop must not wait for a transfer.
        FetchAndApplyTraffic();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_interval.load());
        std::unique_lock lock(m_mutex);
        while (m_running.load())
            if (m_condition.wait_until(lock, deadline) == std::cv_status::timeout)
                break;
        }
    }

Result TrafficUpdater::FetchAndApplyTraffic()
    {
    try
        {
        std::string text;
            {
            Tresk::Request request(m_url.c_str());
            for (const auto& [name, value]: m_headers)
                request.AddHeader(name.c_str(), value.c_str());
            // The body is taken here rather than by the response, so that a body beyond the limit
            // ends the transfer instead of filling memory. Written by the transfer's worker until
            // the response is complete, and read here only after.
            const size_t maximum = m_max_body_size;
            auto body = std::make_shared<std::string>();
            auto tooLong = std::make_shared<bool>(false);
            request.SetResponseBodyWriter([body, tooLong, maximum](const void* aData, unsigned aLength) -> unsigned
                {
                if (aLength > maximum - body->size())
                    {
                    *tooLong = true;
                    return 0;
                    }
                body->append(static_cast<const char*>(aData), aLength);
                return aLength;
                });
            const Tresk::Response response = request.Send();
            while (!response.IsComplete() && m_running.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(KPollMilliseconds));
            if (!m_running.load())
                return KErrorCancel;
            if (*tooLong)
                return KErrorOverflow;
            if (response.Status() != 200)
                return KErrorInternetIo;
            text = std::move(*body);
            // Leaving the scope ends the transfer's worker.
            }
        text = TrafficDocumentFromBody(text, m_max_document_size);
        if (!text.empty())
            {
            std::lock_guard apply(m_apply_mutex);
            m_framework.UpdateTrafficFromDatex2(text);
            }
        return KErrorNone;
        }
    catch (...)
        {
        // Nothing ends the worker but a stop.
        return CurrentExceptionResult();
        }
    }

} // namespace HalvorineCore
