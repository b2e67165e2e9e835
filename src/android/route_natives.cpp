// The natives of the Java classes Route, RouteSegment and RouteProfile, and the conversion of
// route profiles between Java and the core.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "android/route_handles.h"
#include "core/file.h"
#include "core/stream.h"
#include "geometry/geometry.h"
#include "routing/route.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;

namespace HalvorineAndroidAPI {

namespace {

/** The identifiers the natives of Route and RouteSegment use, cached by Route.initGlobals. */
struct TRouteIds
    {
    // Long field of Java Route holding the address of a heap RouteHandle. RouteHandleOf reads it
    // and Route.destroy deletes it.
    jfieldID routeRef = nullptr;
    // Long field of Java RouteSegment holding the address of a heap RouteSegmentHandle.
    // initRouteSegment sets it and RouteSegment.destroy deletes it.
    jfieldID segmentRef = nullptr;
    // This and the fields below belong to the Java class NearestSegmentInfo, which
    // getPointAlongRouteHelper fills.
    jfieldID segmentIndex = nullptr;
    jfieldID lineIndex = nullptr;
    jfieldID nearestPointX = nullptr;
    jfieldID nearestPointY = nullptr;
    jfieldID distanceToRoute = nullptr;
    jfieldID distanceAlongRoute = nullptr;
    jfieldID distanceAlongSegment = nullptr;
    jfieldID timeAlongRoute = nullptr;
    jfieldID timeAlongSegment = nullptr;
    jfieldID heading = nullptr;
    };

// Only Route.initGlobals writes this. Every Route and RouteSegment native reads its ids, so that
// call must come first, or the ids are null.
TRouteIds TheRouteIds;

/** The fields of a Java RouteProfile, cached by RouteProfile.initGlobals, in the order they are converted. */
struct TRouteProfileIds
    {
    jfieldID name = nullptr;
    jfieldID vehicleType = nullptr;
    jfieldID weight = nullptr;
    jfieldID axleLoad = nullptr;
    jfieldID doubleAxleLoad = nullptr;
    jfieldID tripleAxleLoad = nullptr;
    jfieldID height = nullptr;
    jfieldID width = nullptr;
    jfieldID length = nullptr;
    jfieldID hazMat = nullptr;
    jfieldID turnTime = nullptr;
    jfieldID uTurnTime = nullptr;
    jfieldID crossTrafficTurnTime = nullptr;
    jfieldID trafficLightTime = nullptr;
    jfieldID shortest = nullptr;
    jfieldID shortestByTime = nullptr;
    jfieldID tollPenalty = nullptr;
    jfieldID gradientFlags = nullptr;
    jfieldID speed = nullptr;
    jfieldID bonus = nullptr;
    jfieldID restrictionOverride = nullptr;
    jfieldID gradientSpeed = nullptr;
    jfieldID gradientBonus = nullptr;
    };

// Only RouteProfile.initGlobals writes this. GetProfile and SetProfile read it, so that call must
// come first.
TRouteProfileIds TheRouteProfileIds;

// Reads the long field as the address of a heap handle; a field of 0 gives null. The object must
// not be null: RoutePtr checks this, Route.destroy does not.
RouteHandle* RouteHandleOf(JNIEnv* aEnv, jobject aRoute)
    {
    return reinterpret_cast<RouteHandle*>(aEnv->GetLongField(aRoute, TheRouteIds.routeRef));
    }

/** The segment a Java RouteSegment holds, or null. */
const RouteSegment* SegmentOf(JNIEnv* aEnv, jobject aSegment)
    {
    // A field of 0 gives null, and so does a handle whose share is empty, through get().
    const auto* handle = reinterpret_cast<RouteSegmentHandle*>(aEnv->GetLongField(aSegment, TheRouteIds.segmentRef));
    return handle ? handle->get() : nullptr;
    }

// The array regions of the element types of a profile's vectors.
void SetRegion(JNIEnv* aEnv, jdoubleArray aArray, jsize aCount, const double* aData)
    {
    aEnv->SetDoubleArrayRegion(aArray, 0, aCount, aData);
    }

void SetRegion(JNIEnv* aEnv, jintArray aArray, jsize aCount, const uint32_t* aData)
    {
    // jint and uint32_t have the same size, so the bits are copied unchanged. An unsigned value
    // above 2147483647 shows as negative in Java and comes back the same.
    aEnv->SetIntArrayRegion(aArray, 0, aCount, reinterpret_cast<const jint*>(aData));
    }

void GetRegion(JNIEnv* aEnv, jdoubleArray aArray, jsize aCount, double* aData)
    {
    aEnv->GetDoubleArrayRegion(aArray, 0, aCount, aData);
    }

void GetRegion(JNIEnv* aEnv, jintArray aArray, jsize aCount, uint32_t* aData)
    {
    aEnv->GetIntArrayRegion(aArray, 0, aCount, reinterpret_cast<jint*>(aData));
    }

/**
Copies a profile's vector into the Java array the field already holds, or (aToJava false) the
array into the vector: as many elements as both have, nothing for a null array.
*/
template<class JArray, class V> void CopyArray(JNIEnv* aEnv, jobject aObject, jfieldID aField, V& aVector, bool aToJava)
    {
    // Keeps the reinterpret_casts of SetRegion and GetRegion between uint32_t and jint sound.
    static_assert(sizeof(jint) == sizeof(uint32_t));
    auto array = static_cast<JArray>(aEnv->GetObjectField(aObject, aField));
    if (!array)
        return;
    // Copies the shorter of the two lengths. For example, a Java array of 5 and a vector of 8 copy
    // 5 elements and leave vector elements 5 to 7 as they were.
    const auto count = jsize(std::min(size_t(aEnv->GetArrayLength(array)), aVector.size()));
    // In GetProfile the vector is const, so the reading branch is dropped at compile time. Its
    // data() would give a const pointer that GetRegion cannot take.
    if (aToJava)
        SetRegion(aEnv, array, count, aVector.data());
    else if constexpr (!std::is_const_v<V>)
        GetRegion(aEnv, array, count, aVector.data());
    // Freed at once, so local references do not pile up over the five arrays converted per
    // profile.
    aEnv->DeleteLocalRef(array);
    }

/** A text of the segment a Java RouteSegment holds as a new Java string; empty when it holds none. */
jstring SegmentText(JNIEnv* aEnv, jobject aSegment, String RouteSegment::* aMember)
    {
    const RouteSegment* segment = SegmentOf(aEnv, aSegment);
    // A pointer to member picks the text, so the four text natives share one path. With no
    // segment, an empty String is converted.
    return NewJavaString(aEnv, segment ? segment->*aMember : String());
    }

/** A number of the segment a Java RouteSegment holds, or of its turn; 0 when it holds none. */
template<class T, class F> T SegmentValue(JNIEnv* aEnv, jobject aSegment, F aRead)
    {
    const RouteSegment* segment = SegmentOf(aEnv, aSegment);
    // The lambda's result is converted to T, for example a turn type to jint. A missing segment
    // gives T's zero: 0, 0.0 or false.
    return segment ? T(aRead(*segment)) : T(0);
    }

/** A car profile overwritten by a Java RouteProfile: what the natives that write profiles start from. */
RouteProfile ProfileFromJava(JNIEnv* aEnv, jobject aJavaProfile)
    {
    // Starting from a car profile means whatever SetProfile leaves alone keeps car values. That
    // covers elements past a shorter Java array, and the whole profile for a null Java object.
    RouteProfile profile(RouteProfileType::KCar);
    SetProfile(aEnv, profile, aJavaProfile);
    return profile;
    }

/** Reads route-profile XML from aStream into the Java profile when it is read whole. */
jint ReadProfile(JNIEnv* aEnv, jobject aJavaProfile, InputStream& aStream)
    {
    RouteProfile profile(RouteProfileType::KCar);
    // Parsing goes into a local profile first, so a failed read leaves the Java object unchanged.
    // The core result code is returned as it is.
    const Result result = profile.ReadFromXml(aStream);
    if (result == KErrorNone)
        GetProfile(aEnv, aJavaProfile, profile);
    return jint(result);
    }

} // namespace

Route* RoutePtr(JNIEnv* aEnv, jobject aRoute)
    {
    // A null Java object gives null before any field is read, since GetLongField needs an object.
    if (!aRoute)
        return nullptr;
    RouteHandle* handle = RouteHandleOf(aEnv, aRoute);
    // copyWithoutRestrictedSegmentsHelper can store a handle holding no route, so an empty share
    // also gives null.
    return handle ? handle->get() : nullptr;
    }

void GetProfile(JNIEnv* aEnv, jobject aJavaProfile, const RouteProfile& aProfile)
    {
    if (!aJavaProfile)
        return;
    const TRouteProfileIds& ids = TheRouteProfileIds;
    // Fields are written in the order of TRouteProfileIds. The name is converted to a String and
    // set through SetStringField.
    SetStringField(aEnv, aJavaProfile, ids.name, String(aProfile.name));
    const VehicleType& vehicle = aProfile.vehicleType;
    // The unsigned access flags travel as a signed jint; the bits are kept, and SetProfile casts
    // them back.
    aEnv->SetIntField(aJavaProfile, ids.vehicleType, jint(vehicle.accessFlags));
    aEnv->SetDoubleField(aJavaProfile, ids.weight, vehicle.weight);
    aEnv->SetDoubleField(aJavaProfile, ids.axleLoad, vehicle.axleLoad);
    aEnv->SetDoubleField(aJavaProfile, ids.doubleAxleLoad, vehicle.doubleAxleLoad);
    aEnv->SetDoubleField(aJavaProfile, ids.tripleAxleLoad, vehicle.tripleAxleLoad);
    aEnv->SetDoubleField(aJavaProfile, ids.height, vehicle.height);
    aEnv->SetDoubleField(aJavaProfile, ids.width, vehicle.width);
    aEnv->SetDoubleField(aJavaProfile, ids.length, vehicle.length);
    aEnv->SetBooleanField(aJavaProfile, ids.hazMat, vehicle.hazMat);
    aEnv->SetIntField(aJavaProfile, ids.turnTime, aProfile.turnTime);
    aEnv->SetIntField(aJavaProfile, ids.uTurnTime, aProfile.uTurnTime);
    aEnv->SetIntField(aJavaProfile, ids.crossTrafficTurnTime, aProfile.crossTrafficTurnTime);
    aEnv->SetIntField(aJavaProfile, ids.trafficLightTime, aProfile.trafficLightTime);
    aEnv->SetBooleanField(aJavaProfile, ids.shortest, aProfile.shortest);
    aEnv->SetBooleanField(aJavaProfile, ids.shortestByTime, aProfile.shortestByTime);
    aEnv->SetDoubleField(aJavaProfile, ids.tollPenalty, aProfile.tollPenalty);
    // The unsigned 64-bit flags go into a Java long bit for bit; SetProfile casts them back to
    // uint64_t.
    aEnv->SetLongField(aJavaProfile, ids.gradientFlags, jlong(aProfile.gradientFlags));
    // The arrays the Java object already holds are filled, not replaced, so the Java side decides
    // their lengths.
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.speed, aProfile.speed, true);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.bonus, aProfile.bonus, true);
    CopyArray<jintArray>(aEnv, aJavaProfile, ids.restrictionOverride, aProfile.restrictionOverride, true);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.gradientSpeed, aProfile.gradientSpeed, true);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.gradientBonus, aProfile.gradientBonus, true);
    }

void SetProfile(JNIEnv* aEnv, RouteProfile& aProfile, jobject aJavaProfile)
    {
    if (!aJavaProfile)
        return;
    const TRouteProfileIds& ids = TheRouteProfileIds;
    {
    // The block limits the name's local reference. A null name still goes to Utf8Of but is not
    // deleted.
    auto name = static_cast<jstring>(aEnv->GetObjectField(aJavaProfile, ids.name));
    aProfile.name = Utf8Of(aEnv, name);
    if (name)
        aEnv->DeleteLocalRef(name);
    }
    VehicleType& vehicle = aProfile.vehicleType;
    // Casting back to uint32_t turns a negative Java int into the same bits GetProfile wrote.
    vehicle.accessFlags = uint32_t(aEnv->GetIntField(aJavaProfile, ids.vehicleType));
    vehicle.weight = aEnv->GetDoubleField(aJavaProfile, ids.weight);
    vehicle.axleLoad = aEnv->GetDoubleField(aJavaProfile, ids.axleLoad);
    vehicle.doubleAxleLoad = aEnv->GetDoubleField(aJavaProfile, ids.doubleAxleLoad);
    vehicle.tripleAxleLoad = aEnv->GetDoubleField(aJavaProfile, ids.tripleAxleLoad);
    vehicle.height = aEnv->GetDoubleField(aJavaProfile, ids.height);
    vehicle.width = aEnv->GetDoubleField(aJavaProfile, ids.width);
    vehicle.length = aEnv->GetDoubleField(aJavaProfile, ids.length);
    // Comparing with 0 makes any nonzero jboolean read as true.
    vehicle.hazMat = aEnv->GetBooleanField(aJavaProfile, ids.hazMat) != 0;
    aProfile.turnTime = aEnv->GetIntField(aJavaProfile, ids.turnTime);
    aProfile.uTurnTime = aEnv->GetIntField(aJavaProfile, ids.uTurnTime);
    aProfile.crossTrafficTurnTime = aEnv->GetIntField(aJavaProfile, ids.crossTrafficTurnTime);
    aProfile.trafficLightTime = aEnv->GetIntField(aJavaProfile, ids.trafficLightTime);
    aProfile.shortest = aEnv->GetBooleanField(aJavaProfile, ids.shortest) != 0;
    aProfile.shortestByTime = aEnv->GetBooleanField(aJavaProfile, ids.shortestByTime) != 0;
    aProfile.tollPenalty = aEnv->GetDoubleField(aJavaProfile, ids.tollPenalty);
    aProfile.gradientFlags = uint64_t(aEnv->GetLongField(aJavaProfile, ids.gradientFlags));
    // Vector elements past the end of a shorter or null Java array keep what aProfile held before.
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.speed, aProfile.speed, false);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.bonus, aProfile.bonus, false);
    CopyArray<jintArray>(aEnv, aJavaProfile, ids.restrictionOverride, aProfile.restrictionOverride, false);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.gradientSpeed, aProfile.gradientSpeed, false);
    CopyArray<jdoubleArray>(aEnv, aJavaProfile, ids.gradientBonus, aProfile.gradientBonus, false);
    }

} // namespace HalvorineAndroidAPI

using namespace HalvorineAndroidAPI;

extern "C" {

// Route

JNIEXPORT void JNICALL Java_com_halvorine_Route_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    // The RouteSegment and NearestSegmentInfo ids are also cached here, so RouteSegment natives
    // and getPointAlongRouteHelper depend on this call too.
    TRouteIds& ids = TheRouteIds;
    ids.routeRef = aEnv->GetFieldID(aClass, "routeRef", "J");
    // FindClass returns a local reference, which is deleted once its field ids are taken. Field
    // ids stay valid while the class stays loaded.
    jclass segment = aEnv->FindClass("com/halvorine/RouteSegment");
    ids.segmentRef = aEnv->GetFieldID(segment, "segmentRef", "J");
    aEnv->DeleteLocalRef(segment);
    jclass info = aEnv->FindClass("com/halvorine/NearestSegmentInfo");
    ids.segmentIndex = aEnv->GetFieldID(info, "segmentIndex", "I");
    ids.lineIndex = aEnv->GetFieldID(info, "lineIndex", "I");
    ids.nearestPointX = aEnv->GetFieldID(info, "nearestPointX", "D");
    ids.nearestPointY = aEnv->GetFieldID(info, "nearestPointY", "D");
    ids.distanceToRoute = aEnv->GetFieldID(info, "distanceToRoute", "D");
    ids.distanceAlongRoute = aEnv->GetFieldID(info, "distanceAlongRoute", "D");
    ids.distanceAlongSegment = aEnv->GetFieldID(info, "distanceAlongSegment", "D");
    ids.timeAlongRoute = aEnv->GetFieldID(info, "timeAlongRoute", "D");
    ids.timeAlongSegment = aEnv->GetFieldID(info, "timeAlongSegment", "D");
    ids.heading = aEnv->GetFieldID(info, "heading", "D");
    aEnv->DeleteLocalRef(info);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Route_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // Deleting the heap cell releases this object's share of the route. A field of 0 deletes null,
    // which does nothing.
    delete RouteHandleOf(aEnv, aThis);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Route_distance(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    // A Java Route with no route reports 0. Time, toll distance and the counts below follow the
    // same rule.
    return route ? route->Distance() : 0;
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Route_time(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    return route ? route->Time() : 0;
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Route_tollRoadDistance(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    return route ? route->TollRoadDistance() : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Route_routeSegmentCount(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    return route ? jint(route->Segments().size()) : 0;
    }

/** An index out of range, or a route without one, leaves the segment without a handle (0). */
JNIEXPORT void JNICALL Java_com_halvorine_Route_initRouteSegment(JNIEnv* aEnv, jobject aThis, jobject aSegment, jint aIndex)
    {
    if (!aSegment)
        return;
    const Route* route = RoutePtr(aEnv, aThis);
    RouteSegmentHandle* handle = nullptr;
    // For example, with 3 segments, an index of 3 or -1 leaves the handle null, and 0 is stored.
    if (route && aIndex >= 0 && size_t(aIndex) < route->Segments().size())
        handle = new (std::nothrow) RouteSegmentHandle(route->Segments()[size_t(aIndex)]);
    aEnv->SetLongField(aSegment, TheRouteIds.segmentRef, jlong(reinterpret_cast<intptr_t>(handle)));
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_Route_getGeometryRef(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    if (!route)
        return 0;
    return GuardedValue(jlong(0), [&]
        {
        // release() gives up ownership, so the returned address belongs to the Java caller from
        // here on.
        return jlong(reinterpret_cast<intptr_t>(route->Geometry().release()));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Route_contourCount(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    return route ? jint(route->Path().Contours()) : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Route_pointCount(JNIEnv* aEnv, jobject aThis, jint aContour)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    // A contour outside 0 to Contours() - 1 has no points, so 0 is returned instead of reading it.
    if (!route || aContour < 0 || unsigned(aContour) >= route->Path().Contours())
        return 0;
    return jint(route->Path().ContourByIndex(unsigned(aContour)).Points());
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Route_point(JNIEnv* aEnv, jobject aThis, jint aContour, jint aIndex)
    {
    // Starting at zero means an out-of-range contour or index gives a path point at (0, 0) rather
    // than null. RouteSegment.point returns null instead.
    double x = 0;
    double y = 0;
    const Route* route = RoutePtr(aEnv, aThis);
    if (route && aContour >= 0 && unsigned(aContour) < route->Path().Contours())
        {
        const ContourView contour = route->Path().ContourByIndex(unsigned(aContour));
        if (aIndex >= 0 && unsigned(aIndex) < contour.Points())
            {
            const OutlinePoint point = contour.Point(unsigned(aIndex));
            x = point.x;
            y = point.y;
            }
        }
    return NewPathPoint(aEnv, x, y, 0);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Route_getPointAlongRouteHelper(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY,
                                                                           jdouble aDistance, jdouble aTime, jobject aInfo,
                                                                           jint aStartSegment, jdouble aMaxDistance)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    if (!aInfo || !route)
        return;
    NearestSegmentInfo info;
    // The first non-negative value of distance and time picks the query. For example, distance -1
    // and time 120 gives the point at time 120. Only when both are negative is the nearest segment
    // to (x, y) searched, from aStartSegment within aMaxDistance.
    if (aDistance >= 0)
        info = route->PointAtDistance(aDistance);
    else if (aTime >= 0)
        info = route->PointAtTime(aTime);
    else
        info = route->NearestSegment(HalvorineCore::Point(RoundToInt(aX), RoundToInt(aY)), aStartSegment, aMaxDistance);
    const TRouteIds& ids = TheRouteIds;
    aEnv->SetIntField(aInfo, ids.segmentIndex, info.segmentIndex);
    aEnv->SetIntField(aInfo, ids.lineIndex, info.lineIndex);
    aEnv->SetDoubleField(aInfo, ids.nearestPointX, info.nearestPoint.x);
    aEnv->SetDoubleField(aInfo, ids.nearestPointY, info.nearestPoint.y);
    aEnv->SetDoubleField(aInfo, ids.distanceToRoute, info.distanceToRoute);
    aEnv->SetDoubleField(aInfo, ids.distanceAlongRoute, info.distanceAlongRoute);
    aEnv->SetDoubleField(aInfo, ids.distanceAlongSegment, info.distanceAlongSegment);
    aEnv->SetDoubleField(aInfo, ids.timeAlongRoute, info.timeAlongRoute);
    aEnv->SetDoubleField(aInfo, ids.timeAlongSegment, info.timeAlongSegment);
    // The route gives radians anticlockwise from east; Java receives the same direction in degrees.
    aEnv->SetDoubleField(aInfo, ids.heading, info.heading * 180 / std::numbers::pi);
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_Route_copyWithoutRestrictedSegmentsHelper(JNIEnv* aEnv, jobject aThis)
    {
    const Route* route = RoutePtr(aEnv, aThis);
    return GuardedValue(jlong(0), [&]
        {
        // A handle is made even without a source route, so Java gets a non-zero address whose
        // share may be empty. RoutePtr treats such a share as no route.
        auto handle = std::make_unique<RouteHandle>();
        if (route)
            *handle = route->CopyWithoutRestrictedSegments();
        // The caller takes ownership of the heap cell; it is freed later through Route.destroy.
        return jlong(reinterpret_cast<intptr_t>(handle.release()));
        });
    }

// RouteSegment

JNIEXPORT void JNICALL Java_com_halvorine_RouteSegment_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // Frees the handle made by initRouteSegment, releasing its share of the segment. A field of 0
    // deletes null, which does nothing.
    delete reinterpret_cast<RouteSegmentHandle*>(aEnv->GetLongField(aThis, TheRouteIds.segmentRef));
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_RouteSegment_featureInfo(JNIEnv* aEnv, jobject aThis)
    {
    const RouteSegment* segment = SegmentOf(aEnv, aThis);
    // With no segment, the word of a default FeatureInfo is converted instead.
    return NewFeatureInfo(aEnv, segment ? segment->featureInfo.Word() : FeatureInfo().Word());
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_RouteSegment_name(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentText(aEnv, aThis, &RouteSegment::name);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_RouteSegment_ref(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentText(aEnv, aThis, &RouteSegment::ref);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_RouteSegment_destination(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentText(aEnv, aThis, &RouteSegment::destination);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_RouteSegment_instructions(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentText(aEnv, aThis, &RouteSegment::instructions);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_RouteSegment_distance(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jdouble>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.distance; });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_RouteSegment_time(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jdouble>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.time; });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_RouteSegment_turnTime(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jdouble>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turnTime; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_turnType(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jint>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.turnType; });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_RouteSegment_isContinue(JNIEnv* aEnv, jobject aThis)
    {
    // The bool becomes a jboolean of 1 or 0; with no segment it is 0.
    return SegmentValue<jboolean>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.isContinue; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_roundaboutState(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jint>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.roundaboutState; });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_RouteSegment_turnAngle(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jdouble>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.turnAngle; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_exitNumber(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jint>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.exitNumber; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_choices(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jint>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.turn.choices; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_section(JNIEnv* aEnv, jobject aThis)
    {
    return SegmentValue<jint>(aEnv, aThis, [](const RouteSegment& aSegment) { return aSegment.section; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteSegment_pointCount(JNIEnv* aEnv, jobject aThis, jint aContour)
    {
    const RouteSegment* segment = SegmentOf(aEnv, aThis);
    // A segment's path is one contour, so any contour other than 0 reports no points.
    return segment && aContour == 0 ? jint(segment->path.Points()) : 0;
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_RouteSegment_point(JNIEnv* aEnv, jobject aThis, jint aContour, jint aIndex)
    {
    const RouteSegment* segment = SegmentOf(aEnv, aThis);
    // With no segment, a contour other than 0 or an index out of range, null is returned.
    if (!segment || aContour != 0 || aIndex < 0 || unsigned(aIndex) >= segment->path.Points())
        return nullptr;
    const HalvorineCore::Point& point = segment->path.PointVector()[unsigned(aIndex)];
    return NewPathPoint(aEnv, point.x, point.y, 0);
    }

// RouteProfile

JNIEXPORT void JNICALL Java_com_halvorine_RouteProfile_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    TRouteProfileIds& ids = TheRouteProfileIds;
    ids.name = aEnv->GetFieldID(aClass, "name", "Ljava/lang/String;");
    ids.vehicleType = aEnv->GetFieldID(aClass, "vehicleType", "I");
    ids.weight = aEnv->GetFieldID(aClass, "weight", "D");
    ids.axleLoad = aEnv->GetFieldID(aClass, "axleLoad", "D");
    ids.doubleAxleLoad = aEnv->GetFieldID(aClass, "doubleAxleLoad", "D");
    ids.tripleAxleLoad = aEnv->GetFieldID(aClass, "tripleAxleLoad", "D");
    ids.height = aEnv->GetFieldID(aClass, "height", "D");
    ids.width = aEnv->GetFieldID(aClass, "width", "D");
    ids.length = aEnv->GetFieldID(aClass, "length", "D");
    ids.hazMat = aEnv->GetFieldID(aClass, "hazMat", "Z");
    ids.turnTime = aEnv->GetFieldID(aClass, "turnTime", "I");
    ids.uTurnTime = aEnv->GetFieldID(aClass, "uTurnTime", "I");
    ids.crossTrafficTurnTime = aEnv->GetFieldID(aClass, "crossTrafficTurnTime", "I");
    ids.trafficLightTime = aEnv->GetFieldID(aClass, "trafficLightTime", "I");
    ids.shortest = aEnv->GetFieldID(aClass, "shortest", "Z");
    ids.shortestByTime = aEnv->GetFieldID(aClass, "shortestByTime", "Z");
    ids.tollPenalty = aEnv->GetFieldID(aClass, "tollPenalty", "D");
    ids.gradientFlags = aEnv->GetFieldID(aClass, "gradientFlags", "J");
    ids.speed = aEnv->GetFieldID(aClass, "speed", "[D");
    ids.bonus = aEnv->GetFieldID(aClass, "bonus", "[D");
    ids.restrictionOverride = aEnv->GetFieldID(aClass, "restrictionOverride", "[I");
    ids.gradientSpeed = aEnv->GetFieldID(aClass, "gradientSpeed", "[D");
    ids.gradientBonus = aEnv->GetFieldID(aClass, "gradientBonus", "[D");
    }

JNIEXPORT void JNICALL Java_com_halvorine_RouteProfile_construct(JNIEnv* aEnv, jobject aThis, jint aType)
    {
    // The lambda's 0 is there only to fit GuardedValue and is discarded.
    GuardedValue(0, [&]
        {
        // A core profile of the requested type is built and its values are written into this Java
        // object's fields.
        GetProfile(aEnv, aThis, RouteProfile(RouteProfileType(aType)));
        return 0;
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_RouteProfile_constructFromRoute(JNIEnv* aEnv, jobject aThis, jlong aRouteHandle)
    {
    // The long is the address of a RouteHandle, as stored in a Java Route's routeRef. An address
    // of 0 writes nothing.
    const auto* handle = reinterpret_cast<const RouteHandle*>(intptr_t(aRouteHandle));
    if (!handle)
        return;
    // A share of its own keeps the route alive while its profile is copied.
    const RouteHandle route = *handle;
    // An empty share, from a route that failed to be created, leaves the Java profile as it was.
    if (route)
        GetProfile(aEnv, aThis, route->Profile());
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteProfile_readFromXmlFile(JNIEnv* aEnv, jobject aThis, jstring aFileName)
    {
    if (!aFileName)
        return KErrorInvalidParameter;
    return GuardedValue(jint(KErrorGeneral), [&]
        {
        Result result;
        std::unique_ptr<SimpleFileInputStream> stream = SimpleFileInputStream::New(result, Utf8Of(aEnv, aFileName),
                                                                                   65536);
        // When the file cannot be opened, the result that New set is returned as the error.
        if (!stream)
            return jint(result);
        return ReadProfile(aEnv, aThis, *stream);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteProfile_readFromXmlString(JNIEnv* aEnv, jobject aThis, jstring aXml)
    {
    if (!aXml)
        return KErrorInvalidParameter;
    return GuardedValue(jint(KErrorGeneral), [&]
        {
        // The UTF-8 bytes held by xml must outlive the memory stream that reads them, which this
        // scope guarantees.
        const std::string xml = Utf8Of(aEnv, aXml);
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
        return ReadProfile(aEnv, aThis, stream);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_RouteProfile_writeAsXmlFile(JNIEnv* aEnv, jobject aThis, jstring aFileName)
    {
    if (!aFileName)
        return KErrorInvalidParameter;
    return GuardedValue(jint(KErrorGeneral), [&]
        {
        Result result;
        std::unique_ptr<FileOutputStream> stream = FileOutputStream::New(result, Utf8Of(aEnv, aFileName));
        if (!stream)
            return jint(result);
        // The Java profile is read over a car profile and written as XML; the write's result is
        // returned.
        return jint(ProfileFromJava(aEnv, aThis).WriteAsXml(*stream));
        });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_RouteProfile_writeAsXmlString(JNIEnv* aEnv, jobject aThis)
    {
    return GuardedValue(jstring(nullptr), [&]
        {
        MemoryOutputStream stream;
        ProfileFromJava(aEnv, aThis).WriteAsXml(stream);
        // The bytes written into the memory stream are turned into a new Java string from UTF-8.
        const std::vector<uint8_t>& bytes = stream.Data();
        return NewJavaStringFromUtf8(aEnv, std::string(bytes.begin(), bytes.end()));
        });
    }

} // extern "C"
