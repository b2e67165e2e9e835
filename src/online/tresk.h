// The HTTP request layer: a request is sent once and answered by a response whose transfer runs
// on a worker thread of its own, made by the host's Java networking classes through JNI. Callers
// poll the response until it is complete.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <jni.h>
#include <pthread.h>

namespace Tresk {

/** Stores the VM on the first call with a VM; later calls, and calls with none, change nothing. */
void Init(JavaVM* aVm);
/** Stores the VM whatever was stored before. */
void PlatformInit(JavaVM* aVm);
/** The stored VM, or null. */
JavaVM* getVM();
/**
The calling thread's JNIEnv, attaching the thread when it is not attached; null without a stored
VM. A thread attached here stays attached: its caller detaches it.
*/
JNIEnv* getEnv();
/** A copy in which only "A" to "Z" become lower case. */
std::string LowerCase(const char* aText);
/**
The text with the value of every query parameter whose name holds "token" or "key" (in any case)
replaced by "REDACTED": for writing URLs and messages that may carry them to a log.
*/
std::string RedactUrl(const std::string& aText);

/** Bytes of the body moved at a time, both ways. */
constexpr unsigned KChunkSize = 10240;
/** Milliseconds a read may wait for the next bytes of a reply before the transfer fails. */
constexpr int KDefaultReadTimeout = 10000;

/** Reply statuses below 0: where a transfer failed. */
constexpr int KStatusNotSent = -1;          // no VM, a bad URL, no worker, or the connection failed
constexpr int KStatusSendFailed = -2;       // the body could not be written or no reply came
constexpr int KStatusReadFailed = -3;       // the reply body broke off

using BodyReader = std::function<unsigned(void* aDestination, unsigned aMaximum)>;
using BodyWriter = std::function<unsigned(const void* aData, unsigned aLength)>;

/** What a request asks for; fixed once it is sent. */
class RequestInternal
    {
    public:
    explicit RequestInternal(const char* aUrl);
    ~RequestInternal();
    RequestInternal(const RequestInternal&) = delete;
    RequestInternal& operator=(const RequestInternal&) = delete;

    /** With a null destination the length of the body bytes; else hands out the next of them and returns the count, 0 at the end. */
    unsigned StandardReadFunc(void* aDestination, unsigned aMaximum);
    /** Makes the Java URL object; the request stays unopened without a VM or when the URL is refused. */
    void PlatformOpen();
    void PlatformClose();

    bool opened = false;
    std::string url;
    /** Sent as given: only "PUT", "POST", "PATCH" and "DELETE" send a body. */
    std::string method = "GET";
    /** Milliseconds. */
    int timeout = 500;
    BodyReader bodyReader;
    /** When set, receives the reply body in place of the response; returning less than it was given ends the transfer. */
    BodyWriter responseBodyWriter;
    /** Names in lower case. */
    std::map<std::string, std::string> headers;
    std::string bodyBytes;
    unsigned readPosition = 0;
    /** A global reference to the java.net.URL. */
    jobject urlObject = nullptr;
    /** Milliseconds; a stalled server thus cannot hold a transfer, nor the response's destruction, for longer. */
    int readTimeout = KDefaultReadTimeout;
    };

/** The state of one transfer, written by its worker until it is complete. */
class ResponseInternal
    {
    public:
    explicit ResponseInternal(std::shared_ptr<RequestInternal> aRequest);
    /** Stops the transfer after its current chunk and joins the worker. */
    ~ResponseInternal();
    ResponseInternal(const ResponseInternal&) = delete;
    ResponseInternal& operator=(const ResponseInternal&) = delete;

    /** Appends to the body and returns aLength. */
    unsigned StandardWriteFunc(const void* aData, unsigned aLength);
    /** Sets the final status and then the completion flag, which publishes everything written before. */
    void Complete(int aStatus);

    std::shared_ptr<RequestInternal> request;
    std::atomic<int> status { 0 };
    std::atomic<bool> complete { false };
    /** Lower-cased name to the first value given for it. */
    std::map<std::string, std::string> headers;
    BodyWriter bodyWriter;
    std::string body;
    pthread_t worker { };
    bool workerStarted = false;
    std::atomic<bool> abort { false };
    };

class Response;

/** A handle on request state; copies share it. */
class Request
    {
    public:
    /** A GET of aUrl with the header "user-agent: Tresk", a connect time-out of 500 ms and a read time-out of KDefaultReadTimeout. */
    explicit Request(const char* aUrl);
    explicit Request(std::shared_ptr<RequestInternal> aState);

    /** Names are kept in lower case; a second value for a name replaces the first. */
    void AddHeader(const char* aName, const char* aValue);
    void SetMethod(const char* aMethod);
    /** The connect time-out, milliseconds. */
    void SetTimeout(int aMilliseconds);
    /** How long one read of the reply may wait, milliseconds; 0 waits for ever. */
    void SetReadTimeout(int aMilliseconds);
    /** Copies the bytes; they are handed out from the current read position. */
    void SetBody(const char* aData, int aLength);
    void SetBody(BodyReader aReader);
    void SetResponseBodyWriter(BodyWriter aWriter);
    /** Starts the transfer; the response is complete at once, with status -1, when it cannot start. Call it once. */
    Response Send();

    private:
    std::shared_ptr<RequestInternal> m_state;
    };

/** A handle on one transfer. The last handle to go stops the transfer and waits for its worker. */
class Response
    {
    public:
    explicit Response(std::shared_ptr<ResponseInternal> aState): m_state(std::move(aState)) { }

    /** True once status, headers and body are final; read none of them before. */
    bool IsComplete() const;
    /** 0 while running; then the HTTP status, or a negative KStatus code. */
    int Status() const;
    const std::string& Body() const;
    /** The value of a reply header, in any letter case; an empty string when there is none. */
    const std::string& Header(const char* aName) const;
    /** Calls aFunction for each reply header in name order until it returns true. */
    void ListHeaders(const std::function<bool(const char* aName, const char* aValue)>& aFunction) const;
    Tresk::Request Request() const;

    private:
    std::shared_ptr<ResponseInternal> m_state;
    };

} // namespace Tresk
