// The natives of the Java Framework that load maps and set the view.

#include "android/binding.h"
#include "android/callback_bridge.h"
#include "core/block_cache.h"
#include "framework/framework.h"
#include "framework/view_state.h"
#include "geometry/projection.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadMapHelper(JNIEnv* aEnv, jobject aThis, jobject aHandler, jstring aFileName,
                                                                   jstring aKey, jint aFilePolicy)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    const String fileName = StringOf(aEnv, aFileName);
    const std::string key = Utf8Of(aEnv, aKey);
    if (!aHandler)
        return framework->LoadMap(fileName, key.empty() ? nullptr : &key, FilePolicy(0));
    TMapLoadCompletion completion;
    if (Result result = NewMapLoadCompletion(aEnv, framework, aHandler, completion))
        return result;
    // A refused request drops the completion, which releases the handler.
    return framework->LoadMapAsync(std::move(completion), fileName, key, FilePolicy(aFilePolicy));
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewCenterLatLong(JNIEnv* aEnv, jobject aThis, jdouble aLongitude,
                                                                          jdouble aLatitude)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.SetViewCenter(aLongitude, aLatitude, CoordType::KDegrees); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setScaleDenominatorInView(JNIEnv* aEnv, jobject aThis, jdouble aScale)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.SetScaleDenominatorInView(aScale); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewState(JNIEnv* aEnv, jobject aThis, jobject aState)
    {
    ViewState state;
    ReadViewState(aEnv, aState, state);
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.SetView(state); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_viewState(JNIEnv* aEnv, jobject aThis)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    const ViewState state = framework->ViewState();
    jobject java = NewObjectOf(aEnv, TheJavaIds.viewState.cls);
    if (!java)
        return nullptr;
    WriteViewState(aEnv, java, state);
    return java;
    }

} // extern "C"
