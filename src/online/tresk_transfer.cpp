// The transfer through the host's Java networking classes: java.net.URL and the connection it
// opens, called through JNI on the response's worker thread.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "online/detail/java_env.h"
#include "online/tresk.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace Tresk {

namespace Detail {

namespace {

/** The method of the object's own class, or null with an exception pending. */
jmethodID MethodOf(JNIEnv* aEnv, jobject aObject, const char* aName, const char* aSignature)
    {
    // GetObjectClass gives the runtime class, so methods of the concrete connection or stream
    // class are found; the class reference is freed at once because lookups run once per header
    // and would otherwise pile up in the local frame.
    jclass type = aEnv->GetObjectClass(aObject);
    if (!type)
        return nullptr;
    jmethodID method = aEnv->GetMethodID(type, aName, aSignature);
    aEnv->DeleteLocalRef(type);
    return method;
    }

// The Call helpers return null, nothing or 0 when the method is missing; the NoSuchMethodError
// that GetMethodID leaves pending is for the caller's ReportException.
template<class... A> jobject CallObject(JNIEnv* aEnv, jobject aObject, const char* aName, const char* aSignature, A... aArgs)
    {
    jmethodID method = MethodOf(aEnv, aObject, aName, aSignature);
    return method ? aEnv->CallObjectMethod(aObject, method, aArgs...) : nullptr;
    }

template<class... A> void CallVoid(JNIEnv* aEnv, jobject aObject, const char* aName, const char* aSignature, A... aArgs)
    {
    if (jmethodID method = MethodOf(aEnv, aObject, aName, aSignature))
        aEnv->CallVoidMethod(aObject, method, aArgs...);
    }

template<class... A> jint CallInt(JNIEnv* aEnv, jobject aObject, const char* aName, const char* aSignature, A... aArgs)
    {
    jmethodID method = MethodOf(aEnv, aObject, aName, aSignature);
    return method ? aEnv->CallIntMethod(aObject, method, aArgs...) : 0;
    }

/** A Java string's text, or nothing for null. */
std::string TextOf(JNIEnv* aEnv, jobject aString)
    {
    std::string text;
    if (!aString)
        return text;
    // A null result means the conversion failed, and the text stays empty.
    if (const char* chars = aEnv->GetStringUTFChars(static_cast<jstring>(aString), nullptr))
        {
        text = chars;
        aEnv->ReleaseStringUTFChars(static_cast<jstring>(aString), chars);
        }
    return text;
    }

bool SendsBody(const std::string& aMethod)
    {
    return aMethod == "PUT" || aMethod == "POST" || aMethod == "PATCH" || aMethod == "DELETE";
    }

/** The body length the reply headers promise, 0 when they promise none or the reply has no body. */
uint64_t DeclaredLength(const std::string& aMethod, jint aCode, const std::map<std::string, std::string>& aHeaders)
    {
    // Example: a 200 reply to a GET with "content-length: 1234" gives 1234; a HEAD, a 1xx, 204 or
    // 304 reply, or a value such as "12 " with a non-digit or one near the top of uint64_t, gives
    // 0, which the caller takes as no length to check.
    const auto found = aHeaders.find("content-length");
    if (found == aHeaders.end() || aMethod == "HEAD" || aCode < 200 || aCode == 204 || aCode == 304)
        return 0;
    uint64_t length = 0;
    for (char c: found->second)
        {
        if (c < '0' || c > '9' || length > UINT64_MAX / 10 - 1)
            return 0;
        length = length * 10 + uint64_t(c - '0');
        }
    return length;
    }

/** Reads the reply headers into aHeaders; false with the exception reported. */
bool ReadHeaders(JNIEnv* aEnv, jobject aConnection, std::map<std::string, std::string>& aHeaders)
    {
    jobject map = CallObject(aEnv, aConnection, "getHeaderFields", "()Ljava/util/Map;");
    if (ReportException(aEnv))
        return false;
    if (!map)
        return true;
    jobject keySet = CallObject(aEnv, map, "keySet", "()Ljava/util/Set;");
    jobject keys = keySet ? CallObject(aEnv, keySet, "toArray", "()[Ljava/lang/Object;") : nullptr;
    jmethodID get = MethodOf(aEnv, map, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    if (ReportException(aEnv))
        return false;
    // Without a key array or a get method the loop runs zero times, and the result is success with
    // no headers.
    const jsize count = keys && get ? aEnv->GetArrayLength(static_cast<jobjectArray>(keys)) : 0;
    for (jsize i = 0; i < count; i++)
        {
        jobject key = aEnv->GetObjectArrayElement(static_cast<jobjectArray>(keys), i);
        // The status line comes under a null key.
        if (!key)
            continue;
        jobject list = aEnv->CallObjectMethod(map, get, key);
        // Each header maps to a list of values, and only element 0 of it is kept.
        jobject value = list ? CallObject(aEnv, list, "get", "(I)Ljava/lang/Object;", jint(0)) : nullptr;
        if (ReportException(aEnv))
            return false;
        if (value)
            aHeaders[LowerCase(TextOf(aEnv, key).c_str())] = TextOf(aEnv, value);
        // Local references are freed each pass so that many headers do not fill the local frame
        // pushed in ProcessRequest.
        aEnv->DeleteLocalRef(key);
        if (list)
            aEnv->DeleteLocalRef(list);
        if (value)
            aEnv->DeleteLocalRef(value);
        }
    return true;
    }

/** Runs the transfer in the caller's local frame and returns the final status. */
int Transfer(JNIEnv* aEnv, ResponseInternal& aResponse)
    {
    RequestInternal& request = *aResponse.request;
    // Each transfer opens its own connection from the shared URL object; local references made in
    // this function are released by the caller's PopLocalFrame.
    jobject connection = CallObject(aEnv, request.urlObject, "openConnection", "()Ljava/net/URLConnection;");
    if (ReportException(aEnv) || !connection)
        return KStatusNotSent;
    for (const auto& [name, value]: request.headers)
        {
        jstring key = aEnv->NewStringUTF(name.c_str());
        jstring text = aEnv->NewStringUTF(value.c_str());
        // A header whose name or value cannot become a Java string is skipped rather than failing
        // the transfer.
        if (key && text)
            CallVoid(aEnv, connection, "addRequestProperty", "(Ljava/lang/String;Ljava/lang/String;)V", key, text);
        if (key)
            aEnv->DeleteLocalRef(key);
        if (text)
            aEnv->DeleteLocalRef(text);
        }

    // The method goes first: a connection that has begun to send refuses a change of method.
    const bool sendsBody = SendsBody(request.method);
    jstring method = aEnv->NewStringUTF(request.method.c_str());
    if (method)
        {
        CallVoid(aEnv, connection, "setRequestMethod", "(Ljava/lang/String;)V", method);
        aEnv->DeleteLocalRef(method);
        }
    CallVoid(aEnv, connection, "setConnectTimeout", "(I)V", jint(request.timeout));
    // A negative read time-out becomes 0, which Java takes as no limit.
    CallVoid(aEnv, connection, "setReadTimeout", "(I)V", jint(std::max(request.readTimeout, 0)));
    CallVoid(aEnv, connection, "setInstanceFollowRedirects", "(Z)V", jboolean(JNI_TRUE));
    if (sendsBody)
        CallVoid(aEnv, connection, "setDoOutput", "(Z)V", jboolean(JNI_TRUE));
    CallVoid(aEnv, connection, "connect", "()V");
    if (ReportException(aEnv))
        return KStatusNotSent;

    // One Java byte array of KChunkSize serves both the upload of the body and the download of the
    // reply, with buffer as its native copy.
    jbyteArray array = aEnv->NewByteArray(jsize(KChunkSize));
    if (ReportException(aEnv) || !array)
        return KStatusSendFailed;
    std::vector<char> buffer(KChunkSize);

    if (sendsBody)
        {
        jobject output = CallObject(aEnv, connection, "getOutputStream", "()Ljava/io/OutputStream;");
        if (ReportException(aEnv) || !output)
            return KStatusSendFailed;
        jmethodID write = MethodOf(aEnv, output, "write", "([BII)V");
        while (write && request.bodyReader && !aResponse.abort.load())
            {
            // A reader that claims more than it was given has given no more.
            const unsigned count = std::min(request.bodyReader(buffer.data(), KChunkSize), KChunkSize);
            // A reader that returns 0 ends the body; abort also stops the upload between chunks.
            if (count < 1)
                break;
            aEnv->SetByteArrayRegion(array, 0, jsize(count), reinterpret_cast<const jbyte*>(buffer.data()));
            // write(byte[], off, len) is called through the looked-up id; an exception from it
            // stops the loop and is reported below as KStatusSendFailed.
            aEnv->CallVoidMethod(output, write, array, jint(0), jint(count));
            if (aEnv->ExceptionCheck())
                break;
            }
        // close runs only when no exception is pending, because JNI calls are not allowed while
        // one is.
        if (!aEnv->ExceptionCheck())
            CallVoid(aEnv, output, "close", "()V");
        if (ReportException(aEnv))
            return KStatusSendFailed;
        }

    // Failing to read the headers or the code means no usable reply arrived, so both give
    // KStatusSendFailed.
    if (!ReadHeaders(aEnv, connection, aResponse.headers))
        return KStatusSendFailed;
    const jint code = CallInt(aEnv, connection, "getResponseCode", "()I");
    if (ReportException(aEnv))
        return KStatusSendFailed;
    // For codes 400 and above the body comes from the error stream; when that is null the body
    // stays empty and the status is the code.
    jobject stream = CallObject(aEnv, connection, code > 399 ? "getErrorStream" : "getInputStream", "()Ljava/io/InputStream;");
    if (ReportException(aEnv))
        return KStatusSendFailed;

    int status = code;
    bool cutShort = false;
    uint64_t received = 0;
    if (stream)
        {
        jmethodID read = MethodOf(aEnv, stream, "read", "([B)I");
        while (read)
            {
            // read returns -1 at the end of the stream; the count is clamped to the array size
            // before it indexes the buffer.
            const jint count = std::min(aEnv->CallIntMethod(stream, read, array), jint(KChunkSize));
            if (ReportException(aEnv))
                {
                status = KStatusReadFailed;
                break;
                }
            if (count < 0)
                break;
            aEnv->GetByteArrayRegion(array, 0, count, reinterpret_cast<jbyte*>(buffer.data()));
            received += uint64_t(count);
            // A writer that takes fewer bytes than it was given, or an abort, marks the body as
            // cut short, which skips the declared-length check and disconnects below.
            if (aResponse.bodyWriter(buffer.data(), unsigned(count)) < unsigned(count) || aResponse.abort.load())
                {
                cutShort = true;
                break;
                }
            }
        CallVoid(aEnv, stream, "close", "()V");
        // An exception from close is logged and cleared but leaves the status unchanged.
        ReportException(aEnv);
        }
    // The platform ends a body whose connection closed early as if it were whole.
    if (status >= 0 && !cutShort && received < DeclaredLength(request.method, code, aResponse.headers))
        status = KStatusReadFailed;
    // A body left unread would otherwise be drained from the connection to keep it for reuse.
    if (cutShort || status < 0)
        {
        CallVoid(aEnv, connection, "disconnect", "()V");
        ReportException(aEnv);
        }
    return status;
    }

} // namespace

// Android's jni.h declares AttachCurrentThread with JNIEnv** where the standard header uses
// void**, hence the two forms.
jint AttachThread(JavaVM* aVm, JNIEnv** aEnv)
    {
#ifdef __ANDROID__
    return aVm->AttachCurrentThread(aEnv, nullptr);
#else
    return aVm->AttachCurrentThread(reinterpret_cast<void**>(aEnv), nullptr);
#endif
    }

// GetEnv tells whether the thread is already attached; only a thread attached here is detached by
// the destructor, so a thread attached before stays attached.
TAttachedEnv::TAttachedEnv(JavaVM* aVm):
    m_vm(aVm)
    {
    if (!m_vm)
        return;
    void* env = nullptr;
    const jint got = m_vm->GetEnv(&env, JNI_VERSION_1_6);
    if (got == JNI_OK)
        m_env = static_cast<JNIEnv*>(env);
    else if (got == JNI_EDETACHED && AttachThread(m_vm, &m_env) == JNI_OK)
        m_attachedHere = true;
    else
        m_env = nullptr;
    }

TAttachedEnv::~TAttachedEnv()
    {
    if (m_attachedHere)
        m_vm->DetachCurrentThread();
    }

// Returns false without side effects when no exception is pending. The exception is fetched and
// cleared before toString is called, because most JNI calls may not run with one pending; an
// exception from toString is cleared and the generic text kept.
bool ReportException(JNIEnv* aEnv)
    {
    if (!aEnv->ExceptionCheck())
        return false;
    jthrowable thrown = aEnv->ExceptionOccurred();
    aEnv->ExceptionClear();
    std::string text = "Java exception";
    if (thrown)
        {
        jobject description = CallObject(aEnv, thrown, "toString", "()Ljava/lang/String;");
        if (aEnv->ExceptionCheck())
            aEnv->ExceptionClear();
        else if (description)
            text = TextOf(aEnv, description);
        if (description)
            aEnv->DeleteLocalRef(description);
        aEnv->DeleteLocalRef(thrown);
        }
    // Exception texts can hold the request URL with its key or token parameters, hence the
    // redaction.
    LogError(RedactUrl(text).c_str());
    return true;
    }

void LogError(const char* aText)
    {
#ifdef __ANDROID__
    __android_log_write(ANDROID_LOG_ERROR, "tresk", aText);
#else
    std::fprintf(stderr, "tresk: %s\n", aText);
#endif
    }

// Runs on the worker thread, which TAttachedEnv attaches for the transfer and detaches when this
// returns.
void ProcessRequest(ResponseInternal& aResponse)
    {
    TAttachedEnv attached(getVM());
    JNIEnv* env = attached.Env();
    // The pushed frame lets Transfer leave its local references behind; PopLocalFrame frees them
    // all, also after an early return.
    if (!env || env->PushLocalFrame(16) != JNI_OK)
        {
        if (env)
            ReportException(env);
        aResponse.Complete(KStatusNotSent);
        return;
        }
    // Stays KStatusReadFailed only when Transfer throws.
    int status = KStatusReadFailed;
    try
        {
        status = Transfer(env, aResponse);
        }
    catch (...)
        {
        // A body writer that throws (out of memory, say) ends the transfer; nothing may leave the thread.
        ReportException(env);
        }
    env->PopLocalFrame(nullptr);
    // Complete comes after the transfer has finished writing, so a caller that sees the flag reads
    // final headers and body.
    aResponse.Complete(status);
    }

} // namespace Detail

void RequestInternal::PlatformOpen()
    {
    // A second open keeps the first URL object.
    if (opened)
        return;
    Detail::TAttachedEnv attached(getVM());
    JNIEnv* env = attached.Env();
    if (!env)
        return;
    // The URL constructor throws for a malformed URL; the exception is reported, and the request
    // stays unopened.
    jclass type = env->FindClass("java/net/URL");
    jmethodID constructor = type ? env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jstring text = constructor ? env->NewStringUTF(url.c_str()) : nullptr;
    jobject object = text ? env->NewObject(type, constructor, text) : nullptr;
    if (!Detail::ReportException(env) && object)
        {
        // A global reference stays valid after this call returns, so the worker thread can use it.
        urlObject = env->NewGlobalRef(object);
        opened = urlObject != nullptr;
        }
    // Local references are deleted one by one because this runs outside any pushed frame, on a
    // thread that may stay attached.
    for (jobject local: { jobject(type), jobject(text), object })
        if (local)
            env->DeleteLocalRef(local);
    }

void RequestInternal::PlatformClose()
    {
    // Called from the destructor; attaching for just this call lets the request be destroyed on
    // any thread.
    if (!urlObject)
        return;
    Detail::TAttachedEnv attached(getVM());
    if (JNIEnv* env = attached.Env())
        env->DeleteGlobalRef(urlObject);
    urlObject = nullptr;
    opened = false;
    }

} // namespace Tresk
