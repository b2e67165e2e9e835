// The natives of the Java Framework that follow a route: position fixes, the turns ahead and the
// state, tolerances and follow mode, warnings of objects near the vehicle, and the nearest road.
#include <memory>
#include <vector>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "android/routing_conversions.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "navigation/navigator.h"
#include "routing/navigator_turn.h"
#include "routing/route_param.h"
#include "routing/routable_set.h"

using namespace HalvorineCore;

namespace HalvorineAndroidAPI {

namespace {

/** Sets an object field to a new FeatureInfo of the word; the field keeps its value when the object cannot be made. */
void SetFeatureInfoField(JNIEnv* aEnv, jobject aObject, jfieldID aField, FeatureInfo aInfo)
    {
    if (jobject info = NewFeatureInfo(aEnv, aInfo.Word()))
        {
        aEnv->SetObjectField(aObject, aField, info);
        // The field now holds its own reference to the new object, so the local one is freed at
        // once; GetTurn and SetNearestRoadInfo call this several times in one native call, and
        // each undeleted local would stay in the frame's local-reference table until the native
        // returns.
        aEnv->DeleteLocalRef(info);
        }
    }

/** Copies the turn into the fields of a Java Turn. */
void GetTurn(JNIEnv* aEnv, jobject aJava, const NavigatorTurn& aTurn)
    {
    // Every field id comes from the shared TheJavaIds.turn table; each line copies one
    // NavigatorTurn member into the Java field of the same name, and only the bool and the two
    // FeatureInfo members need a conversion.
    const auto& ids = TheJavaIds.turn;
    aEnv->SetIntField(aJava, ids.turnType, aTurn.turnType);
    // The bool is mapped to the JNI constants explicitly rather than cast.
    aEnv->SetBooleanField(aJava, ids.isContinue, aTurn.isContinue ? JNI_TRUE : JNI_FALSE);
    aEnv->SetIntField(aJava, ids.roundaboutState, aTurn.roundaboutState);
    aEnv->SetDoubleField(aJava, ids.turnAngle, aTurn.turnAngle);
    aEnv->SetIntField(aJava, ids.exitNumber, aTurn.exitNumber);
    aEnv->SetDoubleField(aJava, ids.distance, aTurn.distance);
    aEnv->SetDoubleField(aJava, ids.time, aTurn.time);
    SetStringField(aEnv, aJava, ids.fromName, aTurn.fromName);
    SetStringField(aEnv, aJava, ids.fromRef, aTurn.fromRef);
    // A FeatureInfo that cannot be made leaves the old value in place, so a Turn object passed in
    // again may keep the route info of the earlier turn in this field.
    SetFeatureInfoField(aEnv, aJava, ids.fromRouteInfo, aTurn.fromRouteInfo);
    SetStringField(aEnv, aJava, ids.toName, aTurn.toName);
    SetStringField(aEnv, aJava, ids.toRef, aTurn.toRef);
    SetFeatureInfoField(aEnv, aJava, ids.toRouteInfo, aTurn.toRouteInfo);
    SetStringField(aEnv, aJava, ids.destination, aTurn.destination);
    SetStringField(aEnv, aJava, ids.instructions, aTurn.instructions);
    aEnv->SetIntField(aJava, ids.index, aTurn.index);
    }

/** Copies the road into the fields of a Java NearestRoadInfo; the nearest point stays in map coordinates. */
void SetNearestRoadInfo(JNIEnv* aEnv, jobject aJava, const NearestRoadInfo& aInfo)
    {
    // findNearestRoad and displayPositionOnNearestRoad both fill their Java object through this
    // one function, and both call it only after the core reported success.
    const auto& ids = TheJavaIds.nearestRoadInfo;
    SetFeatureInfoField(aEnv, aJava, ids.featureInfo, aInfo.featureInfo);
    SetStringField(aEnv, aJava, ids.name, aInfo.name);
    SetStringField(aEnv, aJava, ids.ref, aInfo.ref);
    // The double() conversion makes the coordinate a jdouble whatever its type in NearestRoadInfo;
    // the heading vector members are passed as they are.
    aEnv->SetDoubleField(aJava, ids.nearestPointX, double(aInfo.nearestPoint.x));
    aEnv->SetDoubleField(aJava, ids.nearestPointY, double(aInfo.nearestPoint.y));
    aEnv->SetDoubleField(aJava, ids.distance, aInfo.distance);
    aEnv->SetDoubleField(aJava, ids.headingInDegrees, aInfo.headingInDegrees);
    aEnv->SetDoubleField(aJava, ids.headingVectorX, aInfo.headingVector.x);
    aEnv->SetDoubleField(aJava, ids.headingVectorY, aInfo.headingVector.y);
    // The side of the road goes to Java as a plain int, with no mapping of its values.
    aEnv->SetIntField(aJava, ids.sideOfRoad, aInfo.sideOfRoad);
    }

/**
Fills a Java Turn from one of the framework's stored turns and returns its distance. A null Turn
gives 0 with 15 in lastError: a distance cannot carry the code.
*/
jdouble StoredTurn(JNIEnv* aEnv, jobject aThis, jobject aTurn, const NavigatorTurn& (Framework::*aWhich)() const)
    {
    // The Turn is checked before the Framework is looked up, so a null Turn sets lastError even
    // when there is no core Framework; because the return value is a distance, this 0 can only be
    // told from a real zero distance by reading lastError.
    if (!aTurn)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return 0;
        }
    // Without a core Framework the result is 0 and the Java Turn is left untouched.
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        {
        // The pointer to member picks FirstTurn, SecondTurn or ContinuationTurn; the turn is
        // copied into Java and its distance returned from the same reference, so the returned
        // value and the Turn's distance field agree.
        const NavigatorTurn& turn = (aFramework.*aWhich)();
        GetTurn(aEnv, aTurn, turn);
        return turn.distance;
        });
    }

} // namespace

} // namespace HalvorineAndroidAPI

using namespace HalvorineAndroidAPI;

extern "C" {

// Navigation.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_startNavigation(JNIEnv* aEnv, jobject aThis, jobjectArray aPoints, jint aCoordType,
                                                                    jboolean aDeferred)
    {
    LogDebug("entering Framework.startNavigation");
    Framework* framework = FrameworkOf(aEnv, aThis);
    // The set starts with no points, the Java coordinate type and a default LocationMatchParam;
    // ReadRoutePoints then appends the points, each with its own heading and match parameters, and
    // the one coordinate type applies to all of them.
    RouteCoordSet set(std::vector<Point2<double>>{}, CoordType(aCoordType), LocationMatchParam{});
    // A missing core Framework and an unreadable points array, such as a null array or one with a
    // null element, give the same KErrorInvalidParameter, returned rather than stored in
    // lastError.
    if (!framework || ReadRoutePoints(aEnv, aPoints, set) != KErrorNone)
        return KErrorInvalidParameter;
    // aDeferred only picks which core start is called; both get the same set, and their code goes
    // to Java as Guarded returns it.
    const Result result = Guarded([&]
        { return ToBool(aDeferred) ? framework->StartNavigationDeferred(set) : framework->StartNavigation(set); });
    LogDebug("leaving Framework.startNavigation");
    return result;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_endNavigation(JNIEnv* aEnv, jobject aThis)
    {
    // EndNavigation gives no code, so the lambda returns a default Result to suit Guarded, and
    // endNavigation, being void, drops whatever Guarded returns.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { Guarded([&] { aFramework.EndNavigation(); return Result(); }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableNavigation(JNIEnv* aEnv, jobject aThis, jboolean aEnable)
    {
    // Unlike its neighbours, this call is not wrapped in Guarded; without a core Framework it does
    // nothing.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.EnableNavigation(ToBool(aEnable)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_navigationEnabled(JNIEnv* aEnv, jobject aThis)
    {
    // JNI_FALSE is also the answer when there is no core Framework, so false does not prove that
    // one exists.
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.NavigationEnabled() ? JNI_TRUE : JNI_FALSE; });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadNavigationData(JNIEnv* aEnv, jobject aThis)
    {
    // Without a core Framework the Java caller gets KErrorInvalidParameter rather than a loading
    // code.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.LoadNavigationData(); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_navigate(JNIEnv* aEnv, jobject aThis, jint aValidity, jdouble aTime, jdouble aX,
                                                             jdouble aY, jdouble aSpeed, jdouble aCourse, jdouble aHeight)
    {
    // The NavigationData is filled before the core Framework is looked up; aValidity is taken as
    // the raw bits of its validity mask, the same mask whose KPositionValid and KCourseValid bits
    // displayPositionOnNearestRoad sets, so Java must use the same bit values.
    NavigationData fix;
    fix.validity = uint32_t(aValidity);
    fix.time = aTime;
    fix.position = Point2<double>(aX, aY);
    fix.speed = aSpeed;
    fix.course = aCourse;
    fix.height = aHeight;
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.Navigate(fix); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_navigationStateHelper(JNIEnv* aEnv, jobject aThis)
    {
    // The state goes to Java as its underlying integer; without a core Framework the result is 0.
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework) { return jint(aFramework.NavigationState()); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_voiceInstruction(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        {
        String text;
        // VoiceInstruction returns text rather than a code, so the text is captured by the lambda
        // and a default Result stands for success; a failure reported by Guarded gives null, while
        // an empty instruction still becomes a Java string.
        if (Guarded([&] { text = aFramework.VoiceInstruction(); return Result(); }) != KErrorNone)
            return jstring(nullptr);
        return NewJavaString(aEnv, text);
        });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_firstTurn(JNIEnv* aEnv, jobject aThis, jobject aTurn)
    {
    // The three turn natives differ only in the Framework member they hand to StoredTurn.
    return StoredTurn(aEnv, aThis, aTurn, &Framework::FirstTurn);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_secondTurn(JNIEnv* aEnv, jobject aThis, jobject aTurn)
    {
    return StoredTurn(aEnv, aThis, aTurn, &Framework::SecondTurn);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_continuationTurn(JNIEnv* aEnv, jobject aThis, jobject aTurn)
    {
    return StoredTurn(aEnv, aThis, aTurn, &Framework::ContinuationTurn);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_distanceToDestination(JNIEnv* aEnv, jobject aThis)
    {
    // The core's value is returned unconverted; 0 also stands for a missing core Framework.
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework) { return aFramework.DistanceToDestination(); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_estimatedTimeToDestination(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework) { return aFramework.EstimatedTimeToDestination(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setNavigatorMinimumFixDistance(JNIEnv* aEnv, jobject aThis, jint aMetres)
    {
    // The Java name says Navigator while the core member says Navigation; the int is passed with
    // no range check, so a negative Java value reaches the core as it is.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetNavigationMinimumFixDistance(aMetres); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setNavigatorTimeTolerance(JNIEnv* aEnv, jobject aThis, jint aSeconds)
    {
    // The seconds become the off-route time tolerance, passed unconverted like the distance
    // tolerance below.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetNavigationTimeOffRouteTolerance(aSeconds); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setNavigatorDistanceTolerance(JNIEnv* aEnv, jobject aThis, jint aMetres)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetNavigationDistanceOffRouteTolerance(aMetres); });
    }

/** 15, with the array unchanged, for a null array or one of fewer than two elements. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getNavigationPosition(JNIEnv* aEnv, jobject aThis, jdoubleArray aPoint, jint aCoordType)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // The length check comes before the core call so the write below never goes past the array;
    // only elements 0 and 1 are ever written, and a longer array keeps its other values.
    if (!framework || !aPoint || aEnv->GetArrayLength(aPoint) < 2)
        return KErrorInvalidParameter;
    Point2<double> position;
    const Result result = Guarded([&] { return framework->GetNavigationPosition(position, CoordType(aCoordType)); });
    // The array is written whatever the code, so on failure it gets position as the core left it,
    // starting from a default-constructed Point2; callers must check the returned code before
    // trusting the values.
    const jdouble values[2] = { position.x, position.y };
    aEnv->SetDoubleArrayRegion(aPoint, 0, 2, values);
    return result;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setFollowMode(JNIEnv* aEnv, jobject aThis, jint aMode)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SetFollowMode(FollowMode(aMode)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_followMode(JNIEnv* aEnv, jobject aThis)
    {
    // Returned as its integer, the same form setFollowMode accepts; 0 without a core Framework.
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework) { return jint(aFramework.FollowMode()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setFollowScale(JNIEnv* aEnv, jobject aThis, jdouble aScale1, jdouble aScale2,
                                                                   jdouble aScale3, jdouble aScale4)
    {
    // The four scales are forwarded in the order given, with no checks here.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SetFollowScale(aScale1, aScale2, aScale3, aScale4); }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setVehiclePosOffset(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetVehiclePosOffset(aX, aY); });
    }

// Warnings of objects near the vehicle.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setNearbyObjectWarning(JNIEnv* aEnv, jobject aThis, jint aId, jstring aLayer,
                                                                           jstring aCondition, jdouble aMaxDistance, jint aMaxObjectCount)
    {
    // SetNearbyObjectWarning reports through two channels: its return value, which reaches Java,
    // and the code it writes into result, which stays local. Java gets 0 both without a core
    // Framework and as the fallback handed to GuardedValue.
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework)
        {
        return GuardedValue(jint(0), [&]
            {
            Result result;
            // Both ints are cast to uint32_t, so a negative id or count wraps: -1 reaches the core
            // as 4294967295.
            return jint(aFramework.SetNearbyObjectWarning(result, uint32_t(aId), StringOf(aEnv, aLayer), StringOf(aEnv, aCondition),
                                                          aMaxDistance, uint32_t(aMaxObjectCount)));
            });
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setVehicleTypeWarning(JNIEnv* aEnv, jobject aThis, jdouble aMaxDistance,
                                                                          jint aMaxObjectCount)
    {
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework)
        {
        return GuardedValue(jint(0), [&]
            {
            Result result;
            // As in setNearbyObjectWarning, only the returned value reaches Java; the Result
            // filled by the core stays local.
            return jint(aFramework.SetVehicleTypeWarning(result, aMaxDistance, uint32_t(aMaxObjectCount)));
            });
        });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_deleteNearbyObjectWarning(JNIEnv* aEnv, jobject aThis, jint aId)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return GuardedValue(false, [&] { return aFramework.DeleteNearbyObjectWarning(uint32_t(aId)); }) ? JNI_TRUE : JNI_FALSE; });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_clearNearbyObjectWarnings(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return GuardedValue(false, [&] { return aFramework.ClearNearbyObjectWarnings(); }) ? JNI_TRUE : JNI_FALSE; });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_copyNearbyObjects(JNIEnv* aEnv, jobject aThis)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // Null both without a core Framework and when the copy fails; an empty vector still goes on to
    // NewMapObjectArray.
    if (!framework)
        return nullptr;
    std::vector<std::unique_ptr<MapObject>> objects;
    if (Guarded([&] { objects = framework->CopyNearbyObjects(); return Result(); }) != KErrorNone)
        return nullptr;
    // NewMapObjectArray receives the vector together with the core Framework to build the Java
    // array from.
    return NewMapObjectArray(aEnv, objects, framework);
    }

// The nearest road.

/** On success, and with an object to fill, the road goes into it; a null object still moves the view when asked. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_findNearestRoad(JNIEnv* aEnv, jobject aThis, jobject aInfo, jdouble aX, jdouble aY,
                                                                    jint aCoordType, jdouble aHeading, jboolean aDisplayPosition)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    NearestRoadInfo info;
    // aDisplayPosition is only forwarded; whether the view moves is decided inside the core call,
    // independent of aInfo.
    const Result result = Guarded([&]
        { return framework->FindNearestRoad(info, aX, aY, CoordType(aCoordType), aHeading, ToBool(aDisplayPosition)); });
    // The Java object is filled only on success, so on failure it keeps whatever it held and the
    // returned code is the only failure signal.
    if (result == KErrorNone && aInfo)
        SetNearestRoadInfo(aEnv, aInfo, info);
    return result;
    }

/** A heading from 0 to 360 inclusive becomes the fix's course; any other is ignored. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_displayPositionOnNearestRoad(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY,
                                                                                 jdouble aHeading, jobject aInfo)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    NavigationData fix;
    // Only position and, when given, course are flagged in validity; the other NavigationData
    // members keep their default values.
    fix.validity = NavigationData::KPositionValid;
    fix.position = Point2<double>(aX, aY);
    // Both ends are included: 0 and 360 set the course, while -0.5 or 360.5 leave KCourseValid
    // unset, so Java can pass -1 for an unknown heading.
    if (aHeading >= 0 && aHeading <= 360)
        {
        fix.course = aHeading;
        fix.validity |= NavigationData::KCourseValid;
        }
    NearestRoadInfo info;
    // The core gets the address of info so it can report the road it matched; aInfo is filled from
    // it only on success, as in findNearestRoad.
    const Result result = Guarded([&] { return framework->DisplayPositionOnNearestRoad(fix, &info); });
    if (result == KErrorNone && aInfo)
        SetNearestRoadInfo(aEnv, aInfo, info);
    return result;
    }

} // extern "C"
