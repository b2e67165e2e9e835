// What the HTTP layer's handles and its transfer share: the transfer itself, an attachment of the calling thread that undoes
// only what it did, the report of a pending Java exception, and the layer's log line.
#pragma once

#include <jni.h>

namespace Tresk {

class ResponseInternal;

namespace Detail {

/** The transfer of one response, on its worker thread; it ends by completing the response. */
void ProcessRequest(ResponseInternal& aResponse);

/** AttachCurrentThread, whose signature differs between the JDK's jni.h and Android's. */
jint AttachThread(JavaVM* aVm, JNIEnv** aEnv);

/** The thread's JNIEnv for a scope; a thread attached here is detached at its end, one attached before is left so. */
class TAttachedEnv
    {
    public:
    explicit TAttachedEnv(JavaVM* aVm);
    ~TAttachedEnv();
    TAttachedEnv(const TAttachedEnv&) = delete;
    TAttachedEnv& operator=(const TAttachedEnv&) = delete;

    /** Null without a VM or when the thread could not be attached. */
    JNIEnv* Env() const { return m_env; }

    private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    bool m_attachedHere = false;
    };

/**
Clears a pending exception and logs it, with any token or key in a URL it names redacted: the
JVM's own description would print the URL as it is. Returns whether there was one.
*/
bool ReportException(JNIEnv* aEnv);

/** One error line under the tag "tresk": the Android log there, standard error elsewhere. */
void LogError(const char* aText);

} // namespace Detail
} // namespace Tresk
