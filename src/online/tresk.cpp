/*
 * Keeps the process's Java VM for the HTTP layer and implements the request and response handles.
 * A Request edits a shared RequestInternal until Send opens the Java URL, makes a ResponseInternal
 * over the same request state and starts a pthread worker that runs Detail::ProcessRequest on it.
 * The worker fills status, headers and body and then calls Complete. Readers poll IsComplete,
 * whose acquire load pairs with Complete's release store, before reading anything else. The
 * ResponseInternal destructor raises abort and joins the worker, so the raw pointer the worker
 * holds stays valid for the whole transfer.
 */
#include "online/tresk.h"

#include <algorithm>
#include <cstring>

#include "online/detail/java_env.h"

namespace Tresk {

namespace {

/** Written during initialisation, before the first request, and only read afterwards. */
std::atomic<JavaVM*> TheVm { nullptr };
// Set by the first Init that has a VM; PlatformInit neither reads nor changes it and stores its VM
// regardless.
std::atomic<bool> TheInitialised { false };

/** Worker threads' names are cut to what the system keeps: 15 bytes. */
constexpr char KWorkerName[] = "tresk worker thread";

// Thread entry started by Send; aResponse is the ResponseInternal, which outlives this thread
// because its destructor joins it. The name is cut to 15 bytes in a zeroed 16-byte buffer, so it
// reads "tresk worker th" and stays terminated.
void* RunTransfer(void* aResponse)
    {
    char name[16] = { };
    std::memcpy(name, KWorkerName, sizeof name - 1);
    pthread_setname_np(pthread_self(), name);
    Detail::ProcessRequest(*static_cast<ResponseInternal*>(aResponse));
    return nullptr;
    }

// Bytes that may belong to a query parameter name: anything above space except & = ? # / and
// quotes, so a name ends at '=' or at the next parameter.
bool IsNameByte(char aChar)
    {
    return aChar != '&' && aChar != '=' && aChar != '?' && aChar != '#' && aChar != '/' && aChar > ' ' && aChar != '"' && aChar != '\'';
    }

// Value bytes also allow '=', '?' and '/', so a value runs up to the next '&', '#', space, control
// byte or quote.
bool IsValueByte(char aChar)
    {
    return aChar != '&' && aChar != '#' && aChar > ' ' && aChar != '"' && aChar != '\'';
    }

} // namespace

void Init(JavaVM* aVm)
    {
    // A user that runs before the binding has the VM must not shut Java out for good.
    if (!aVm)
        return;
    // Only the caller that flips the flag from false stores its VM, so concurrent first calls
    // agree on one VM.
    bool expected = false;
    if (TheInitialised.compare_exchange_strong(expected, true))
        TheVm.store(aVm);
    }

void PlatformInit(JavaVM* aVm)
    {
    TheVm.store(aVm);
    }

JavaVM* getVM()
    {
    return TheVm.load();
    }

JNIEnv* getEnv()
    {
    JavaVM* vm = TheVm.load();
    if (!vm)
        return nullptr;
    JNIEnv* env = nullptr;
    // AttachCurrentThread on a thread that is already attached just returns its env; nothing here
    // detaches.
    return Detail::AttachThread(vm, &env) == JNI_OK ? env : nullptr;
    }

std::string LowerCase(const char* aText)
    {
    std::string text(aText ? aText : "");
    for (char& c: text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
    }

// Copies the text byte by byte; after each '?' or '&' it copies the name, and when '=' follows, it
// copies the value or writes REDACTED in its place. Example: "a?api_Key=xyz&n=1" becomes
// "a?api_Key=REDACTED&n=1", because the lower-cased name "api_key" holds "key", while "n" keeps
// its value.
std::string RedactUrl(const std::string& aText)
    {
    std::string text;
    text.reserve(aText.size());
    size_t i = 0;
    while (i < aText.size())
        {
        const char c = aText[i];
        text.push_back(c);
        i++;
        if (c != '?' && c != '&')
            continue;
        size_t end = i;
        while (end < aText.size() && IsNameByte(aText[end]))
            end++;
        const std::string name = LowerCase(aText.substr(i, end - i).c_str());
        text.append(aText, i, end - i);
        i = end;
        if (i >= aText.size() || aText[i] != '=')
            continue;
        text.push_back('=');
        i++;
        end = i;
        while (end < aText.size() && IsValueByte(aText[end]))
            end++;
        if (name.find("token") != std::string::npos || name.find("key") != std::string::npos)
            text += "REDACTED";
        else
            text.append(aText, i, end - i);
        i = end;
        }
    return text;
    }

// The default reader serves bodyBytes, which start empty, so a request given no body hands out
// nothing.
RequestInternal::RequestInternal(const char* aUrl):
    url(aUrl ? aUrl : ""),
    bodyReader([this](void* aDestination, unsigned aMaximum) { return StandardReadFunc(aDestination, aMaximum); })
    {
    }

RequestInternal::~RequestInternal()
    {
    PlatformClose();
    }

unsigned RequestInternal::StandardReadFunc(void* aDestination, unsigned aMaximum)
    {
    // A null destination asks for the length, not for bytes, and leaves readPosition where it is.
    if (!aDestination)
        return unsigned(bodyBytes.size());
    if (readPosition >= bodyBytes.size())
        return 0;
    const unsigned count = unsigned(std::min<size_t>(aMaximum, bodyBytes.size() - readPosition));
    std::memcpy(aDestination, bodyBytes.data() + readPosition, count);
    readPosition += count;
    return count;
    }

ResponseInternal::ResponseInternal(std::shared_ptr<RequestInternal> aRequest):
    request(std::move(aRequest))
    {
    // A writer set on the request replaces the default one, which is the only code here that fills
    // body; with such a writer Body stays empty.
    if (request->responseBodyWriter)
        bodyWriter = request->responseBodyWriter;
    else
        bodyWriter = [this](const void* aData, unsigned aLength) { return StandardWriteFunc(aData, aLength); };
    }

ResponseInternal::~ResponseInternal()
    {
    // The worker polls abort between chunks; the join then waits at most for the chunk in
    // progress, which the read time-out bounds.
    abort.store(true);
    if (workerStarted)
        if (const int error = pthread_join(worker, nullptr); error != 0)
            {
            const std::string line = std::string("Failed to join: ") + std::strerror(error);
            Detail::LogError(line.c_str());
            }
    }

unsigned ResponseInternal::StandardWriteFunc(const void* aData, unsigned aLength)
    {
    body.append(static_cast<const char*>(aData), aLength);
    return aLength;
    }

void ResponseInternal::Complete(int aStatus)
    {
    // Relaxed is enough for status because the release store of complete orders it, the headers
    // and the body before the flag.
    status.store(aStatus, std::memory_order_relaxed);
    complete.store(true, std::memory_order_release);
    }

Request::Request(const char* aUrl):
    m_state(std::make_shared<RequestInternal>(aUrl))
    {
    AddHeader("User-Agent", "Tresk");
    }

Request::Request(std::shared_ptr<RequestInternal> aState):
    m_state(std::move(aState))
    {
    }

void Request::AddHeader(const char* aName, const char* aValue)
    {
    m_state->headers[LowerCase(aName)] = aValue ? aValue : "";
    }

void Request::SetMethod(const char* aMethod)
    {
    m_state->method = aMethod ? aMethod : "";
    }

void Request::SetTimeout(int aMilliseconds)
    {
    m_state->timeout = aMilliseconds;
    }

void Request::SetReadTimeout(int aMilliseconds)
    {
    m_state->readTimeout = aMilliseconds;
    }

void Request::SetBody(const char* aData, int aLength)
    {
    // Null data or a non-positive length gives an empty body. The reader is put back to the one
    // over the copied bytes, so a custom reader set before is dropped.
    m_state->bodyBytes.assign(aData && aLength > 0 ? aData : "", aData && aLength > 0 ? size_t(aLength) : 0);
    RequestInternal* state = m_state.get();
    m_state->bodyReader = [state](void* aDestination, unsigned aMaximum) { return state->StandardReadFunc(aDestination, aMaximum); };
    }

void Request::SetBody(BodyReader aReader)
    {
    m_state->bodyReader = std::move(aReader);
    // With a custom reader the stored bytes are never read, so they are freed.
    m_state->bodyBytes.clear();
    }

void Request::SetResponseBodyWriter(BodyWriter aWriter)
    {
    m_state->responseBodyWriter = std::move(aWriter);
    }

Response Request::Send()
    {
    // PlatformOpen leaves opened false without a VM or for a URL java.net.URL refuses; then, or
    // when the thread cannot be made, the response is complete at once with KStatusNotSent and has
    // no worker to join.
    m_state->PlatformOpen();
    auto state = std::make_shared<ResponseInternal>(m_state);
    if (m_state->opened && pthread_create(&state->worker, nullptr, RunTransfer, state.get()) == 0)
        state->workerStarted = true;
    else
        state->Complete(KStatusNotSent);
    return Response(std::move(state));
    }

bool Response::IsComplete() const
    {
    return m_state->complete.load(std::memory_order_acquire);
    }

int Response::Status() const
    {
    return m_state->status.load(std::memory_order_relaxed);
    }

const std::string& Response::Body() const
    {
    return m_state->body;
    }

const std::string& Response::Header(const char* aName) const
    {
    static const std::string empty;
    // Keys were lower-cased when read, so the asked name is lower-cased too; a missing one gives a
    // static empty string whose reference stays valid.
    const auto found = m_state->headers.find(LowerCase(aName));
    return found == m_state->headers.end() ? empty : found->second;
    }

void Response::ListHeaders(const std::function<bool(const char* aName, const char* aValue)>& aFunction) const
    {
    if (!aFunction)
        return;
    for (const auto& [name, value]: m_state->headers)
        if (aFunction(name.c_str(), value.c_str()))
            return;
    }

Request Response::Request() const
    {
    // The returned Request shares the state that was sent rather than copying it.
    return Tresk::Request(m_state->request);
    }

} // namespace Tresk
