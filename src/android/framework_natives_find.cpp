// The natives of the Java Framework that find map objects, at once or on the engine's finder
// thread, and geocode points; and the natives of Address and FindParam that share their
// conversions.

#include <memory>
#include <vector>

#include "android/binding.h"
#include "android/callback_bridge.h"
#include "framework/framework.h"
#include "framework/map_object_group.h"
#include "geometry/geometry.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI::FindNatives {

using TObjects = std::vector<std::unique_ptr<MapObject>>;

/**
The array a synchronous search hands to Java, with its code in lastError: the search runs on the
calling Java Framework's engine and, when it succeeds, what it found becomes a Java array (null
for nothing). Objects that no Java object took over are freed with the vector. A search that
found objects whose array could not be made is reported as out of memory, not as found nothing.
*/
template<class V, class F, class C> jobjectArray FoundArray(JNIEnv* aEnv, jobject aThis, F&& aSearch, C&& aConvert)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return nullptr;
        }
    V found;
    Result result = Guarded([&] { return aSearch(*framework, found); });
    jobjectArray array = nullptr;
    if (result == KErrorNone && !found.empty())
        {
        array = aConvert(aEnv, found, framework);
        if (!array)
            result = KErrorNoMemory;
        }
    SetLastError(aEnv, aThis, result);
    return array;
    }

/** FoundArray for a search of map objects. */
template<class F> jobjectArray FoundObjects(JNIEnv* aEnv, jobject aThis, F&& aSearch)
    {
    return FoundArray<TObjects>(aEnv, aThis, aSearch, NewMapObjectArray);
    }

/** The search's null result with the code of the argument check that stopped it. */
jobjectArray Refused(JNIEnv* aEnv, jobject aThis, Result aResult)
    {
    SetLastError(aEnv, aThis, aResult);
    return nullptr;
    }

/** A search request from a Java FindParam over the defaults (a null object keeps them). */
FindParam FindParamOf(JNIEnv* aEnv, jobject aParam)
    {
    FindParam param;
    ReadFindParam(aEnv, aParam, param);
    return param;
    }

/** A search of the Framework by a path: 15 for a null path or one whose geometry is gone; a null request searches by the defaults. */
using TPathSearch = Result (Framework::*)(TObjects&, const Geometry&, const FindParam*) const;

jobjectArray FoundOnPath(JNIEnv* aEnv, jobject aThis, jobject aPath, jobject aParam, TPathSearch aSearch)
    {
    const Geometry* path = GeometryOf(aEnv, aPath);
    if (!path)
        return Refused(aEnv, aThis, KErrorInvalidParameter);
    const FindParam param = FindParamOf(aEnv, aParam);
    return FoundObjects(aEnv, aThis, [&](Framework& aFramework, TObjects& aFound) { return (aFramework.*aSearch)(aFound, *path, &param); });
    }

/**
Queues an asynchronous search: makes its completion for the handler and hands it to the engine's
finder; the engine's code, which says only whether the search was queued. A refused search drops
the completion, and with it the handler's global reference.
*/
template<class C, class M, class F> jint QueueSearch(JNIEnv* aEnv, jobject aThis, jobject aHandler, M&& aMakeCompletion, F&& aQueue)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    C completion;
    if (Result result = aMakeCompletion(aEnv, framework, aHandler, completion))
        return result;
    return Guarded([&] { return aQueue(*framework, std::move(completion)); });
    }

} // namespace HalvorineAndroidAPI::FindNatives

using namespace HalvorineAndroidAPI::FindNatives;

extern "C" {

// Synchronous searches.

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_find(JNIEnv* aEnv, jobject aThis, jobject aParam)
    {
    if (!aParam)
        return Refused(aEnv, aThis, KErrorInvalidParameter);
    const FindParam param = FindParamOf(aEnv, aParam);
    return FoundObjects(aEnv, aThis, [&](Framework& aFramework, TObjects& aFound) { return aFramework.Find(aFound, param); });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findGroups(JNIEnv* aEnv, jobject aThis, jobject aParam)
    {
    if (!aParam)
        return Refused(aEnv, aThis, KErrorInvalidParameter);
    const FindParam param = FindParamOf(aEnv, aParam);
    return FoundArray<std::vector<MapObjectGroup>>(aEnv, aThis,
        [&](Framework& aFramework, std::vector<MapObjectGroup>& aFound) { return aFramework.Find(aFound, param); },
        NewMapObjectGroupArray);
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findInDisplay(JNIEnv* aEnv, jobject aThis, jint aMaxObjectCount, jdouble aX,
                                                                          jdouble aY, jdouble aRadius)
    {
    if (aMaxObjectCount < 1)
        return Refused(aEnv, aThis, KErrorNone);
    return FoundObjects(aEnv, aThis, [&](Framework& aFramework, TObjects& aFound)
        { return aFramework.FindInDisplay(aFound, unsigned(aMaxObjectCount), aX, aY, aRadius); });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findInLayer(JNIEnv* aEnv, jobject aThis, jint aMaxObjectCount, jstring aLayer,
                                                                        jdouble aMinX, jdouble aMinY, jdouble aMaxX, jdouble aMaxY,
                                                                        jint aCoordType)
    {
    LogDebug("in findInLayer");
    if (aMaxObjectCount < 1)
        return Refused(aEnv, aThis, KErrorNone);
    const String layer = StringOf(aEnv, aLayer);
    return FoundObjects(aEnv, aThis, [&](Framework& aFramework, TObjects& aFound)
        {
        return aFramework.FindInLayer(aFound, unsigned(aMaxObjectCount), layer, aMinX, aMinY, aMaxX, aMaxY, CoordType(aCoordType));
        });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findAddress(JNIEnv* aEnv, jobject aThis, jint aMaxObjectCount, jobject aAddress,
                                                                        jboolean aFuzzy)
    {
    if (aMaxObjectCount < 1 || !aAddress)
        return Refused(aEnv, aThis, KErrorNone);
    Address address;
    ReadAddress(aEnv, aAddress, address);
    return FoundObjects(aEnv, aThis, [&](Framework& aFramework, TObjects& aFound)
        { return aFramework.FindAddress(aFound, unsigned(aMaxObjectCount), address, ToBool(aFuzzy)); });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findPolygonsContainingPath(JNIEnv* aEnv, jobject aThis, jobject aPath,
                                                                                       jobject aParam)
    {
    return FoundOnPath(aEnv, aThis, aPath, aParam, &Framework::FindPolygonsContainingPath);
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findPointsInPath(JNIEnv* aEnv, jobject aThis, jobject aPath, jobject aParam)
    {
    return FoundOnPath(aEnv, aThis, aPath, aParam, &Framework::FindPointsInPath);
    }

// Asynchronous searches: the handler hears on the finder's thread.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_findAsync(JNIEnv* aEnv, jobject aThis, jobject aHandler, jobject aParam,
                                                              jboolean aOverride)
    {
    if (!aHandler || !aParam)
        return KErrorInvalidParameter;
    const FindParam param = FindParamOf(aEnv, aParam);
    return QueueSearch<TFindCompletion>(aEnv, aThis, aHandler, NewFindCompletion, [&](Framework& aFramework, TFindCompletion aCompletion)
        { return aFramework.FindAsync(std::move(aCompletion), param, ToBool(aOverride)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_findAsyncGroups(JNIEnv* aEnv, jobject aThis, jobject aHandler, jobject aParam,
                                                                    jboolean aOverride)
    {
    if (!aHandler || !aParam)
        return KErrorInvalidParameter;
    const FindParam param = FindParamOf(aEnv, aParam);
    return QueueSearch<TFindGroupCompletion>(aEnv, aThis, aHandler, NewFindGroupCompletion,
        [&](Framework& aFramework, TFindGroupCompletion aCompletion)
        { return aFramework.FindAsync(std::move(aCompletion), param, ToBool(aOverride)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_findAddressAsync(JNIEnv* aEnv, jobject aThis, jobject aHandler, jint aMaxObjectCount,
                                                                     jobject aAddress, jboolean aFuzzy, jboolean aOverride)
    {
    if (!aHandler || !aAddress)
        return KErrorInvalidParameter;
    Address address;
    ReadAddress(aEnv, aAddress, address);
    return QueueSearch<TFindCompletion>(aEnv, aThis, aHandler, NewFindCompletion, [&](Framework& aFramework, TFindCompletion aCompletion)
        {
        return aFramework.FindAddressAsync(std::move(aCompletion), unsigned(aMaxObjectCount), address, ToBool(aFuzzy), ToBool(aOverride));
        });
    }

// Geocoding.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getAddress(JNIEnv* aEnv, jobject aThis, jobject aAddress, jdouble aX, jdouble aY,
                                                               jint aCoordType)
    {
    if (!aAddress)
        return KErrorInvalidParameter;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    Address address;
    const Result result = Guarded([&] { return framework->GetAddress(address, aX, aY, CoordType(aCoordType), true); });
    // Whatever the code: a failed look-up leaves the fields empty.
    SetAddress(aEnv, aAddress, address);
    return result;
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_geoCodeSummary(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY, jint aCoordType)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    String summary;
    Guarded([&] { return framework->GetGeoCodeSummary(summary, aX, aY, CoordType(aCoordType)); });
    return NewJavaString(aEnv, summary);
    }

// Address and FindParam.

JNIEXPORT jstring JNICALL Java_com_halvorine_Address_toString(JNIEnv* aEnv, jobject aThis, jboolean aFull)
    {
    Address address;
    ReadAddress(aEnv, aThis, address);
    String text;
    Guarded([&]
        {
        text = address.ToString(ToBool(aFull), nullptr);
        return KErrorNone;
        });
    return NewJavaString(aEnv, text);
    }

JNIEXPORT void JNICALL Java_com_halvorine_FindParam_init(JNIEnv* aEnv, jobject aThis, jint aFeatureType)
    {
    FindParam param;
    if (Guarded([&]
        {
        FindNearbyParam nearby;
        nearby.type = FeatureType(aFeatureType & 0xFFFF);
        param = FindParam(nearby);
        return KErrorNone;
        }))
        return;
    const auto& ids = TheJavaIds.findParam;
    aEnv->SetIntField(aThis, ids.maxObjectCount, jint(param.maxObjectCount));
    SetStringField(aEnv, aThis, ids.layers, param.layers);
    SetStringField(aEnv, aThis, ids.attributes, param.attributes);
    SetStringField(aEnv, aThis, ids.condition, param.condition);
    }

} // extern "C"
