// The natives of the Java Framework that choose the router, calculate matrices and routes, manage
// route profiles and the route in use, and read and write route files.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "android/binding.h"
#include "android/callback_bridge.h"
#include "android/guarded_value.h"
#include "android/route_handles.h"
#include "android/routing_conversions.h"
#include "framework/framework.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/routable_set.h"

using namespace HalvorineCore;

namespace HalvorineAndroidAPI {

// All elements are read into a local vector and appended to aSet only after the loop, so a null
// element returns KErrorInvalidParameter with aSet unchanged; points already in aSet are kept and
// the new ones follow them.
Result ReadRoutePoints(JNIEnv* aEnv, jobjectArray aPoints, RouteCoordSet& aSet)
    {
    if (!aPoints)
        return KErrorInvalidParameter;
    const auto& ids = TheJavaIds;
    const jsize count = aEnv->GetArrayLength(aPoints);
    std::vector<RoutePoint> points;
    // The length of a real array is never negative, so the cast reserves exactly one slot per
    // element.
    points.reserve(size_t(count));
    for (jsize i = 0; i < count; i++)
        {
        // Each element is a new local reference, deleted at the end of the iteration so a long
        // array does not fill the local-reference table.
        jobject java = aEnv->GetObjectArrayElement(aPoints, i);
        if (!java)
            return KErrorInvalidParameter;
        // The point is default-constructed in place and filled field by field; its
        // LocationMatchParam keeps its default when the Java field is null.
        RoutePoint& point = points.emplace_back();
        point.point.x = aEnv->GetDoubleField(java, ids.routePoint.x);
        point.point.y = aEnv->GetDoubleField(java, ids.routePoint.y);
        point.heading = aEnv->GetDoubleField(java, ids.routePoint.heading);
        point.headingKnown = ToBool(aEnv->GetBooleanField(java, ids.routePoint.headingKnown));
        if (jobject match = aEnv->GetObjectField(java, ids.routePoint.locationMatchParam))
            {
            const auto& matchIds = ids.locationMatchParam;
            LocationMatchParam& param = point.locationMatchParam;
            param.locationAccuracyInMeters = aEnv->GetDoubleField(match, matchIds.locationAccuracyInMeters);
            param.headingAccuracyInDegrees = aEnv->GetDoubleField(match, matchIds.headingAccuracyInDegrees);
            param.maxRoadDistanceInMeters = aEnv->GetDoubleField(match, matchIds.maxRoadDistanceInMeters);
            // The LocationMatchParam object is a local reference of its own, freed inside the
            // branch where it exists.
            aEnv->DeleteLocalRef(match);
            }
        aEnv->DeleteLocalRef(java);
        }
    aSet.points.insert(aSet.points.end(), points.begin(), points.end());
    return KErrorNone;
    }

namespace {

/**
The address of a new route handle owning the route that aCreate makes (a handle without a route
when it makes none), with the code in lastError; 0, with 2 in lastError, when the handle cannot
be allocated.
*/
template<class F> jlong NewRouteHandleAddress(JNIEnv* aEnv, jobject aThis, F&& aCreate)
    {
    // route stays null if aCreate makes no route or the guarded call fails; either way a handle is
    // still made, holding no route.
    std::unique_ptr<Route> route;
    Result result = Guarded([&]
        {
        // The core reports through the Result it is given, and that same Result becomes the code
        // Guarded returns.
        Result core;
        route = aCreate(core);
        return core;
        });
    // With nothrow new a failed allocation never runs the constructor, so route is not moved from
    // and is freed when this function returns.
    auto* handle = new (std::nothrow) RouteHandle(std::move(route));
    if (!handle)
        result = KErrorNoMemory;
    SetLastError(aEnv, aThis, result);
    // lastError is written in every case; the address is 0 only when handle is null.
    return ToPeer(handle);
    }

/** The pairs of a Java double array as points, a trailing odd element left out; false when its elements cannot be had. */
bool RoutingPointsOf(JNIEnv* aEnv, jdoubleArray aArray, std::vector<Point2<double>>& aPoints)
    {
    // The array is read with GetPrimitiveArrayCritical, so no other JNI call may come before the
    // release, and the loop only copies numbers. For example 5 elements give 2 points, (v0,v1) and
    // (v2,v3), and v4 is left out.
    const jsize count = aEnv->GetArrayLength(aArray);
    auto* values = static_cast<const jdouble*>(aEnv->GetPrimitiveArrayCritical(aArray, nullptr));
    if (!values)
        {
        // A null pointer may come with a pending exception, which is cleared so the caller can go
        // on making JNI calls.
        aEnv->ExceptionClear();
        return false;
        }
    aPoints.reserve(size_t(count / 2));
    for (jsize i = 0; i + 1 < count; i += 2)
        aPoints.emplace_back(values[i], values[i + 1]);
    // JNI_ABORT releases without copying back, which is enough because the array was only read.
    aEnv->ReleasePrimitiveArrayCritical(aArray, const_cast<jdouble*>(values), JNI_ABORT);
    return true;
    }

/** A car profile overwritten by the Java profile: what routes are made with. */
RouteProfile RoutingProfileOf(JNIEnv* aEnv, jobject aProfile)
    {
    RouteProfile profile(RouteProfileType::KCar);
    // SetProfile writes the Java profile into the core one; the car type is only the starting
    // point it overwrites.
    SetProfile(aEnv, profile, aProfile);
    return profile;
    }

/** A new Java RouteProfile filled from the profile; null when it cannot be made. */
jobject NewJavaRouteProfile(JNIEnv* aEnv, const RouteProfile& aProfile)
    {
    jobject java = NewObjectOf(aEnv, TheJavaIds.routeProfile.cls);
    // GetProfile goes the other way from SetProfile: it writes the core profile into the Java
    // object.
    if (java)
        GetProfile(aEnv, java, aProfile);
    return java;
    }

} // namespace

} // namespace HalvorineAndroidAPI

using namespace HalvorineAndroidAPI;

extern "C" {

// Router type, matrix and accessibility.

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setPreferredRouterType(JNIEnv* aEnv, jobject aThis, jint aType)
    {
    // The int is cast straight to RouterType, so Java uses the core's numeric values for the
    // types.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetPreferredRouterType(RouterType(aType)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_preferredRouterTypeHelper(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework) { return jint(aFramework.PreferredRouterType()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_actualRouterTypeHelper(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework) { return jint(aFramework.ActualRouterType()); });
    }

/**
A null array gives 0 with 15 in lastError; an array whose elements cannot be had gives 0 and
leaves lastError as it was.
*/
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_timeAndDistanceMatrixHelper(JNIEnv* aEnv, jobject aThis, jdoubleArray aFrom,
                                                                                 jdoubleArray aTo, jint aCoordType)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // A missing core Framework and either null array are reported alike, through lastError as well
    // as the 0 address.
    if (!framework || !aFrom || !aTo)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return 0;
        }
    std::vector<Point2<double>> from;
    std::vector<Point2<double>> to;
    // If aFrom cannot be read, aTo is not read at all.
    if (!RoutingPointsOf(aEnv, aFrom, from) || !RoutingPointsOf(aEnv, aTo, to))
        return 0;
    TimeAndDistanceMatrix* matrix = nullptr;
    Result result = Guarded([&]
        {
        Result core;
        // The matrix the core returns is moved onto the heap at once; it is released into matrix
        // only on success, and otherwise freed when made goes out of scope.
        auto made = std::make_unique<TimeAndDistanceMatrix>(
            framework->TimeAndDistanceMatrix(core, from, to, CoordType(aCoordType), nullptr));
        if (core == KErrorNone)
            matrix = made.release();
        return core;
        });
    SetLastError(aEnv, aThis, result);
    // The address is 0 whenever the code is not KErrorNone, so Java never gets a matrix from a
    // failed call.
    return result == KErrorNone ? ToPeer(matrix) : 0;
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_mutuallyAccessibleHelper(JNIEnv* aEnv, jobject aThis, jdoubleArray aPoints,
                                                                                 jint aCoordType, jintArray aGroups)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    std::vector<Point2<double>> points;
    // A missing core Framework, a null points array or one that cannot be read gives JNI_FALSE
    // without setting lastError.
    if (!framework || !aPoints || !RoutingPointsOf(aEnv, aPoints, points))
        return JNI_FALSE;
    std::vector<uint32_t> groups;
    bool accessible = false;
    const Result result = Guarded([&]
        {
        Result core;
        // Groups are asked for only when Java supplied an array for them; otherwise the core gets
        // a null pointer.
        accessible = framework->MutuallyAccessible(core, points, CoordType(aCoordType), aGroups ? &groups : nullptr);
        return core;
        });
    SetLastError(aEnv, aThis, result);
    if (aGroups)
        {
        // Only as many elements as both the array and groups hold are written: an array of 5 with
        // 3 groups gets elements 0 to 2, while 3 and 4 keep their values.
        const jsize count = jsize(std::min(size_t(aEnv->GetArrayLength(aGroups)), groups.size()));
        // With nothing to write the array is not pinned at all, so no critical region is opened
        // for an empty copy.
        auto* values = count > 0 ? static_cast<jint*>(aEnv->GetPrimitiveArrayCritical(aGroups, nullptr)) : nullptr;
        if (values)
            {
            for (jsize i = 0; i < count; i++)
                values[i] = jint(groups[size_t(i)]);
            // Mode 0 copies the values back to the Java array, if pinning made a copy, and frees
            // the buffer.
            aEnv->ReleasePrimitiveArrayCritical(aGroups, values, 0);
            }
        else if (count > 0)
            aEnv->ExceptionClear();
        }
    // The answer is false also when the core failed; the code in lastError tells the two cases
    // apart.
    return accessible ? JNI_TRUE : JNI_FALSE;
    }

// Route creation.

/**
A null profile or points array gives 0 and leaves lastError as it was; a null element of the
points gives 0 with 15. Otherwise a handle, which holds no route when the core made none.
*/
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_createRouteHelper(JNIEnv* aEnv, jobject aThis, jboolean aBestOrder, jobject aProfile,
                                                                       jobjectArray aPoints, jint aCoordType, jboolean aStartFixed,
                                                                       jboolean aEndFixed, jint aIterations)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!aProfile || !aPoints)
        return 0;
    // One coordinate type is shared by all the points, read as in startNavigation.
    RouteCoordSet set(std::vector<Point2<double>>{}, CoordType(aCoordType), LocationMatchParam{});
    if (!framework || ReadRoutePoints(aEnv, aPoints, set) != KErrorNone)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return 0;
        }
    const RouteProfile profile = RoutingProfileOf(aEnv, aProfile);
    return NewRouteHandleAddress(aEnv, aThis, [&](Result& aResult)
        {
        // aBestOrder picks CreateBestRoute, which alone uses the fixed-end flags and the iteration
        // count; aIterations is cast to uint32_t, so -1 reaches it as 4294967295.
        if (ToBool(aBestOrder))
            return framework->CreateBestRoute(aResult, profile, set, ToBool(aStartFixed), ToBool(aEndFixed), uint32_t(aIterations));
        return framework->CreateRoute(aResult, profile, set);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_createRouteAsyncHelper(JNIEnv* aEnv, jobject aThis, jobject aHandler,
                                                                           jboolean aBestOrder, jobject aProfile, jobjectArray aPoints,
                                                                           jint aCoordType, jboolean aStartFixed, jboolean aEndFixed,
                                                                           jint aIterations, jboolean aOverride)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // All four objects are needed; without any of them KErrorInvalidParameter is returned and no
    // completion is made.
    if (!framework || !aHandler || !aProfile || !aPoints)
        return KErrorInvalidParameter;
    RouteCoordSet set(std::vector<Point2<double>>{}, CoordType(aCoordType), LocationMatchParam{});
    // The code from ReadRoutePoints is returned as it is; this native does not write lastError
    // itself.
    if (Result result = ReadRoutePoints(aEnv, aPoints, set))
        return result;
    const RouteProfile profile = RoutingProfileOf(aEnv, aProfile);
    TRouteCompletion completion;
    // The completion is made only after the points and profile are read, so a bad argument never
    // creates one; a failure here returns its code.
    if (Result result = NewRouteCompletion(aEnv, framework, aHandler, completion))
        return result;
    // A refused request drops the completion, which releases the handler.
    return Guarded([&]
        {
        // aOverride is forwarded to both core calls, and the completion is moved into whichever
        // one runs.
        if (ToBool(aBestOrder))
            return framework->CreateBestRouteAsync(std::move(completion), profile, set, ToBool(aStartFixed), ToBool(aEndFixed),
                                                   uint32_t(aIterations), ToBool(aOverride));
        return framework->CreateRouteAsync(std::move(completion), profile, set, ToBool(aOverride));
        });
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_createRouteFromXmlHelper(JNIEnv* aEnv, jobject aThis, jobject aProfile, jstring aText)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // Unlike readRouteFromXml, an empty text passes this check and is left to the core.
    if (!framework || !aProfile || !aText)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return 0;
        }
    const RouteProfile profile = RoutingProfileOf(aEnv, aProfile);
    return NewRouteHandleAddress(aEnv, aThis, [&](Result& aResult)
        { return framework->CreateRouteFromXml(aResult, profile, StringOf(aEnv, aText)); });
    }

// Route profiles.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setRouteProfile(JNIEnv* aEnv, jobject aThis, jobject aProfile)
    {
    // The Java profile is read before the core Framework is looked up, so it is read even when the
    // call then fails for lack of one.
    const RouteProfile profile = RoutingProfileOf(aEnv, aProfile);
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SetRouteProfile(profile); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setRouteProfileType(JNIEnv* aEnv, jobject aThis, jint aType)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SetRouteProfileType(RouteProfileType(aType)); }); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_routeProfile(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jobject(nullptr), [&](Framework& aFramework)
        {
        // The profile is copied out of the core before the Java object is made from it.
        const RouteProfile profile = aFramework.RouteProfile();
        return NewJavaRouteProfile(aEnv, profile);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_builtInRouteProfileCount(JNIEnv* aEnv, jobject aThis)
    {
    // 0 both without a core Framework and as GuardedValue's fallback, so 0 does not prove there
    // are no built-in profiles.
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework)
        { return GuardedValue(jint(0), [&] { return jint(aFramework.BuiltInRouteProfileCount()); }); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_builtInRouteProfile(JNIEnv* aEnv, jobject aThis, jint aIndex)
    {
    return OnFramework(aEnv, aThis, jobject(nullptr), [&](Framework& aFramework) -> jobject
        {
        // A null pointer, from the core or as GuardedValue's fallback, gives a null Java result;
        // the index is cast to uint32_t, so -1 reaches the core as 4294967295.
        const RouteProfile* profile = GuardedValue(static_cast<const RouteProfile*>(nullptr), [&]
            { return aFramework.BuiltInRouteProfile(uint32_t(aIndex)); });
        // The built-in profile's values go into a new Java object made by NewJavaRouteProfile.
        return profile ? NewJavaRouteProfile(aEnv, *profile) : nullptr;
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setBuiltInRouteProfile(JNIEnv* aEnv, jobject aThis, jint aIndex)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SetBuiltInRouteProfile(uint32_t(aIndex)); }); });
    }

// The route in use and route files.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_displayRoute(JNIEnv* aEnv, jobject aThis, jboolean aShow)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.DisplayRoute(ToBool(aShow)); }); });
    }

/** A null array or a null element gives 15 without showing anything. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_displayRouteChoices(JNIEnv* aEnv, jobject aThis, jobjectArray aRoutes)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework || !aRoutes)
        return KErrorInvalidParameter;
    return Guarded([&]() -> Result
        {
        std::vector<std::shared_ptr<Route>> routes;
        const jsize count = aEnv->GetArrayLength(aRoutes);
        for (jsize i = 0; i < count; i++)
            {
            jobject java = aEnv->GetObjectArrayElement(aRoutes, i);
            if (!java)
                return KErrorInvalidParameter;
            // The peer is read before the local reference is dropped; a Route without a handle
            // becomes a null entry, so positions in routes still match the Java array.
            const RouteHandle* handle = PeerOf<RouteHandle>(aEnv, java, TheJavaIds.route.routeRef);
            aEnv->DeleteLocalRef(java);
            routes.push_back(handle ? *handle : nullptr);
            }
        return framework->DisplayRouteChoices(routes);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readRouteFromXml(JNIEnv* aEnv, jobject aThis, jstring aText)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // An empty text is rejected here, before the core sees it.
    if (!framework || !aText || aEnv->GetStringLength(aText) == 0)
        return KErrorInvalidParameter;
    return Guarded([&] { return framework->ReadRouteFromXml(StringOf(aEnv, aText)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_useRoute(JNIEnv* aEnv, jobject aThis, jobject aRoute)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework || !aRoute)
        return KErrorInvalidParameter;
    const RouteHandle* handle = PeerOf<RouteHandle>(aEnv, aRoute, TheJavaIds.route.routeRef);
    // A Route whose peer holds no handle is passed on as a null route, not rejected.
    std::shared_ptr<Route> route = handle ? *handle : nullptr;
    return Guarded([&] { return framework->UseRoute(std::move(route)); });
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_copyRoute(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jlong(0), [&](Framework& aFramework)
        {
        return GuardedValue(jlong(0), [&]
            {
            std::shared_ptr<Route> route = aFramework.Route();
            // The new handle holds the framework's current route; without one the result is 0, as
            // it is without a core Framework or on GuardedValue's fallback.
            return route ? ToPeer(new RouteHandle(std::move(route))) : jlong(0);
            });
        });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_routeInstructions(JNIEnv* aEnv, jobject aThis, jobject aRoute)
    {
    // The route is checked before the core Framework, so a null route returns null without the
    // Framework being looked up.
    const Route* route = RoutePtr(aEnv, aRoute);
    if (!route)
        return nullptr;
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        {
        String text;
        // The instructions come back as text captured by the lambda; a failure reported by Guarded
        // gives null, an empty text an empty Java string.
        if (Guarded([&] { text = aFramework.RouteInstructions(*route); return Result(); }) != KErrorNone)
            return jstring(nullptr);
        return NewJavaString(aEnv, text);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_reverseRoute(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.ReverseRoute(); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_deleteRoute(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.DeleteRoute(); }); });
    }

/** 15 for a null route (or a Route without one) and for a null or empty file name. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_writeRouteAsXml(JNIEnv* aEnv, jobject aThis, jobject aRoute, jstring aFileName,
                                                                    jint aFileType)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    const Route* route = RoutePtr(aEnv, aRoute);
    // All four conditions give the same KErrorInvalidParameter; the file type is cast straight
    // from the Java int.
    if (!framework || !route || !aFileName || aEnv->GetStringLength(aFileName) == 0)
        return KErrorInvalidParameter;
    return Guarded([&] { return framework->WriteRouteAsXml(*route, StringOf(aEnv, aFileName), FileType(aFileType)); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_writeRouteAsXmlString(JNIEnv* aEnv, jobject aThis, jobject aRoute, jint aFileType)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    const Route* route = RoutePtr(aEnv, aRoute);
    if (!framework || !route)
        return nullptr;
    // The core writes the text into a std::string that NewJavaStringFromUtf8 reads as UTF-8,
    // unlike the String used by routeInstructions.
    std::string text;
    // Any code other than KErrorNone gives null, so Java cannot learn which failure it was.
    if (Guarded([&] { return framework->WriteRouteAsXmlString(*route, text, FileType(aFileType)); }) != KErrorNone)
        return nullptr;
    return NewJavaStringFromUtf8(aEnv, text);
    }

} // extern "C"
