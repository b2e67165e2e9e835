#include "android/callback_bridge.h"

#include "android/binding.h"
#include "android/platform_log.h"
#include "framework/map_object_group.h"
#include "mapdata/map_object.h"
#include "online/detail/java_env.h"
#include "online/java_vm.h"
#include "routing/route.h"

namespace HalvorineAndroidAPI {

using namespace HalvorineCore;

namespace {

/**
A global reference to a Java handler, shared by the copies of one completion. The call deletes
it; a completion dropped without being called deletes it when the last copy goes, attaching the
thread for that if need be.
*/
class CJavaHandler
    {
    public:
    CJavaHandler(JNIEnv* aEnv, jobject aHandler, jmethodID aMethod):
        m_ref(aEnv->NewGlobalRef(aHandler)),
        m_method(aMethod)
        {
        }

    ~CJavaHandler()
        {
        if (!m_ref)
            return;
        Tresk::Detail::TAttachedEnv attached(TheJavaVm);
        if (attached.Env())
            attached.Env()->DeleteGlobalRef(m_ref);
        }

    CJavaHandler(const CJavaHandler&) = delete;
    CJavaHandler& operator=(const CJavaHandler&) = delete;

    /**
    Calls the handler on this thread, attached for the call, with the arguments that aArguments
    makes in a local frame of its own; then deletes the global reference. An exception the
    handler throws is logged and cleared: it has no Java caller to go to.
    */
    template<class F> void Call(F&& aArguments)
        {
        Tresk::Detail::TAttachedEnv attached(TheJavaVm);
        JNIEnv* env = attached.Env();
        if (!env || !m_ref)
            return;
        if (env->PushLocalFrame(16) == JNI_OK)
            {
            aArguments(env, [&](auto... aValues) { env->CallVoidMethod(m_ref, m_method, aValues...); });
            if (env->ExceptionCheck())
                {
                LogDebug("a handler threw an exception");
                env->ExceptionDescribe();
                env->ExceptionClear();
                }
            env->PopLocalFrame(nullptr);
            }
        else
            env->ExceptionClear();
        env->DeleteGlobalRef(m_ref);
        m_ref = nullptr;
        }

    private:
    jobject m_ref;
    jmethodID m_method;
    };

/** The shared handler of a request, or KErrorInvalidParameter for a null handler or one without the method. */
Result NewHandler(JNIEnv* aEnv, jobject aHandler, const char* aSignature, std::shared_ptr<CJavaHandler>& aShared)
    {
    if (!aHandler)
        return KErrorInvalidParameter;
    jclass handlerClass = aEnv->GetObjectClass(aHandler);
    jmethodID method = handlerClass ? aEnv->GetMethodID(handlerClass, "handler", aSignature) : nullptr;
    if (handlerClass)
        aEnv->DeleteLocalRef(handlerClass);
    if (!method)
        {
        aEnv->ExceptionClear();
        return KErrorInvalidParameter;
        }
    aShared = std::make_shared<CJavaHandler>(aEnv, aHandler, method);
    return KErrorNone;
    }

} // namespace

Result NewMapLoadCompletion(JNIEnv* aEnv, Framework*, jobject aHandler, TMapLoadCompletion& aCompletion)
    {
    std::shared_ptr<CJavaHandler> handler;
    if (Result result = NewHandler(aEnv, aHandler, "(ILjava/lang/String;Ljava/lang/String;)V", handler))
        return result;
    aCompletion = [handler](Result aResult, const String& aFileName, const std::string& aKey)
        {
        handler->Call([&](JNIEnv* aEnv, auto aCall)
            {
            aCall(jint(aResult), NewJavaString(aEnv, aFileName), NewJavaStringFromUtf8(aEnv, aKey));
            });
        };
    return KErrorNone;
    }

Result NewRouteCompletion(JNIEnv* aEnv, Framework*, jobject aHandler, TRouteCompletion& aCompletion)
    {
    std::shared_ptr<CJavaHandler> handler;
    if (Result result = NewHandler(aEnv, aHandler, "(ILcom/halvorine/Route;)V", handler))
        return result;
    jclass routeClass = TheJavaIds.route.cls;
    jmethodID constructor = routeClass ? aEnv->GetMethodID(routeClass, "<init>", "(J)V") : nullptr;
    if (!constructor)
        {
        aEnv->ExceptionClear();
        return KErrorInvalidParameter;
        }
    aCompletion = [handler, routeClass, constructor](Result aResult, std::unique_ptr<Route> aRoute)
        {
        handler->Call([&](JNIEnv* aEnv, auto aCall)
            {
            jobject javaRoute = nullptr;
            if (aRoute)
                {
                // The Java Route owns the cell holding the shared pointer and frees it by its destroy.
                auto cell = std::make_unique<std::shared_ptr<Route>>(std::move(aRoute));
                javaRoute = aEnv->NewObject(routeClass, constructor, ToPeer(cell.get()));
                if (javaRoute)
                    cell.release();
                else
                    aEnv->ExceptionClear();
                }
            aCall(jint(aResult), javaRoute);
            });
        };
    return KErrorNone;
    }

Result NewFindCompletion(JNIEnv* aEnv, Framework* aFramework, jobject aHandler, TFindCompletion& aCompletion)
    {
    std::shared_ptr<CJavaHandler> handler;
    if (Result result = NewHandler(aEnv, aHandler, "([Lcom/halvorine/MapObject;)V", handler))
        return result;
    aCompletion = [handler, aFramework](std::unique_ptr<std::vector<std::unique_ptr<MapObject>>> aObjects)
        {
        handler->Call([&](JNIEnv* aEnv, auto aCall)
            {
            aCall(aObjects ? NewMapObjectArray(aEnv, *aObjects, aFramework) : jobjectArray(nullptr));
            });
        };
    return KErrorNone;
    }

Result NewFindGroupCompletion(JNIEnv* aEnv, Framework* aFramework, jobject aHandler, TFindGroupCompletion& aCompletion)
    {
    std::shared_ptr<CJavaHandler> handler;
    if (Result result = NewHandler(aEnv, aHandler, "([Lcom/halvorine/MapObjectGroup;)V", handler))
        return result;
    aCompletion = [handler, aFramework](std::unique_ptr<std::vector<MapObjectGroup>> aGroups)
        {
        handler->Call([&](JNIEnv* aEnv, auto aCall)
            {
            aCall(aGroups ? NewMapObjectGroupArray(aEnv, *aGroups, aFramework) : jobjectArray(nullptr));
            });
        };
    return KErrorNone;
    }

} // namespace HalvorineAndroidAPI
