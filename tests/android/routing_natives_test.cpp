// The routing, navigation and traffic natives of the Java Framework, called from C++ in a VM
// holding the binding's classes so that the sanitizers watch their conversions: route point
// arrays with null elements and null matching values, coordinate arrays of odd lengths, turns and
// nearest roads written into Java objects, handles of routes the engine did not make. The Java
// tests (RoutingAndNavigationTest) call them from Java over the same map.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "android/route_handles.h"
#include "framework/framework.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/geometry.h"
#include "routing/location_match_param.h"
#include "navigation/navigator.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/routable_set.h"
#include "support/java_vm.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;
using HalvorineTest::Gothenburg::KAvenyn;
using HalvorineTest::Gothenburg::KJarntorget;

extern "C" {
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_createRouteHelper(JNIEnv*, jobject, jboolean, jobject, jobjectArray, jint, jboolean,
                                                                       jboolean, jint);
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_createRouteFromXmlHelper(JNIEnv*, jobject, jobject, jstring);
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_timeAndDistanceMatrixHelper(JNIEnv*, jobject, jdoubleArray, jdoubleArray, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_displayRouteChoices(JNIEnv*, jobject, jobjectArray);
JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_writeRouteAsXmlString(JNIEnv*, jobject, jobject, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_useRoute(JNIEnv*, jobject, jobject);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_navigate(JNIEnv*, jobject, jint, jdouble, jdouble, jdouble, jdouble, jdouble, jdouble);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_firstTurn(JNIEnv*, jobject, jobject);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getNavigationPosition(JNIEnv*, jobject, jdoubleArray, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_findNearestRoad(JNIEnv*, jobject, jobject, jdouble, jdouble, jint, jdouble, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_addPolygonSpeedLimit(JNIEnv*, jobject, jlong, jobject, jdouble, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_deleteTrafficEvent(JNIEnv*, jobject, jlong);
}

namespace {

/** The calling thread's JNIEnv with the Framework class initialised (which caches the routing classes); null without a VM. */
JNIEnv* RoutingEnv()
    {
    return HalvorineTest::TestJavaEnvWithClasses({ "com/halvorine/Framework", "com/halvorine/Route", "com/halvorine/RouteProfile",
                                                   "com/halvorine/RoutePoint", "com/halvorine/Geometry" });
    }

/** Java RoutePoints at the places; a null place gives a null element, and matching values go only to the first point. */
jobjectArray JavaRoutePoints(JNIEnv* aEnv, const std::vector<const Point2<double>*>& aPlaces, const LocationMatchParam* aMatch)
    {
    // Each RoutePoint is made with AllocObject, so no Java constructor runs and unset fields keep
    // their zero or null defaults. Only x and y, and on the first point locationMatchParam, are
    // written.
    jclass type = aEnv->FindClass("com/halvorine/RoutePoint");
    jobjectArray array = aEnv->NewObjectArray(jsize(aPlaces.size()), type, nullptr);
    for (size_t i = 0; i < aPlaces.size(); i++)
        {
        if (!aPlaces[i])
            continue;
        jobject point = aEnv->AllocObject(type);
        aEnv->SetDoubleField(point, aEnv->GetFieldID(type, "x", "D"), aPlaces[i]->x);
        aEnv->SetDoubleField(point, aEnv->GetFieldID(type, "y", "D"), aPlaces[i]->y);
        // Only index 0 carries matching values, just as only points[0] does in the core set of
        // RoutePointsAndHandlesMatchTheCore.
        if (aMatch && i == 0)
            {
            jobject match = HalvorineTest::JavaObjectWithPeer(aEnv, "com/halvorine/LocationMatchParam");
            jclass matchType = aEnv->GetObjectClass(match);
            aEnv->SetDoubleField(match, aEnv->GetFieldID(matchType, "locationAccuracyInMeters", "D"), aMatch->locationAccuracyInMeters);
            aEnv->SetDoubleField(match, aEnv->GetFieldID(matchType, "headingAccuracyInDegrees", "D"), aMatch->headingAccuracyInDegrees);
            aEnv->SetDoubleField(match, aEnv->GetFieldID(matchType, "maxRoadDistanceInMeters", "D"), aMatch->maxRoadDistanceInMeters);
            aEnv->SetObjectField(point, aEnv->GetFieldID(type, "locationMatchParam", "Lcom/halvorine/LocationMatchParam;"), match);
            }
        aEnv->SetObjectArrayElement(array, jsize(i), point);
        }
    return array;
    }

// Reads a Java int field by name from the object's own class, deleting the class's local reference
// after the lookup.
jint IntField(JNIEnv* aEnv, jobject aObject, const char* aField)
    {
    jclass type = aEnv->GetObjectClass(aObject);
    const jint value = aEnv->GetIntField(aObject, aEnv->GetFieldID(type, aField, "I"));
    aEnv->DeleteLocalRef(type);
    return value;
    }

// Reads a Java double field by name, in the same way as IntField.
double DoubleField(JNIEnv* aEnv, jobject aObject, const char* aField)
    {
    jclass type = aEnv->GetObjectClass(aObject);
    const double value = aEnv->GetDoubleField(aObject, aEnv->GetFieldID(type, aField, "D"));
    aEnv->DeleteLocalRef(type);
    return value;
    }

// Makes a Java Route whose routeRef holds the handle, set through the cached field id. The tests
// delete each handle themselves.
jobject RouteOfHandle(JNIEnv* aEnv, jlong aHandle)
    {
    jobject route = HalvorineTest::JavaObjectWithPeer(aEnv, "com/halvorine/Route");
    aEnv->SetLongField(route, TheJavaIds.route.routeRef, aHandle);
    return route;
    }

/** A core Framework over the Gothenburg map and a Java Framework whose peer it is. */
class RoutingNatives: public testing::Test
    {
    protected:
    // A fatal failure here keeps the test body from running, so the bodies use env and framework
    // without checking them.
    void SetUp() override
        {
        env = RoutingEnv();
        ASSERT_NE(env, nullptr) << "no Java VM with the binding's classes";
        Result result;
        framework = Framework::New(result, String(HalvorineTest::OsmRouteMapFile()), String(), String(), 256, 256, nullptr);
        ASSERT_TRUE(framework) << result;
        java = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Framework");
        // The Java Framework holds only a pointer to the core Framework. The fixture's unique_ptr
        // keeps ownership, so each test gets a fresh framework that is freed after it.
        env->SetLongField(java, TheJavaIds.framework.frameworkRef, ToPeer(framework.get()));
        jclass type = env->FindClass("com/halvorine/RouteProfile");
        // A RouteProfile from the no-argument constructor, passed wherever a route native needs a
        // profile.
        profile = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
        env->DeleteLocalRef(type);
        }

    // After every test, checks that no native left a Java exception pending.
    void TearDown() override
        {
        if (env)
            EXPECT_FALSE(env->ExceptionCheck());
        }

    // Reads the Java Framework's lastError field, which the natives may set in addition to their
    // return values.
    jint LastError() { return env->GetIntField(java, TheJavaIds.framework.lastError); }

    JNIEnv* env = nullptr;
    std::unique_ptr<Framework> framework;
    jobject java = nullptr;
    jobject profile = nullptr;
    };

} // namespace

// Makes the same route through the core and through createRouteHelper and compares distance and
// time. It then checks a null element, a null profile, empty XML, GPX output and
// displayRouteChoices with a null element.
TEST_F(RoutingNatives, RoutePointsAndHandlesMatchTheCore)
    {
    LocationMatchParam match;
    match.maxRoadDistanceInMeters = 300;
    RouteCoordSet set(std::vector<Point2<double>>{ KJarntorget, KAvenyn }, CoordType::KDegrees, LocationMatchParam());
    // The core set carries the matching values only on the first point, as JavaRoutePoints does on
    // the Java side.
    set.points[0].locationMatchParam = match;
    Result result;
    const std::unique_ptr<Route> expected = framework->CreateRoute(result, RouteProfile(RouteProfileType::KCar), set);
    ASSERT_TRUE(expected);

    const jlong handle = Java_com_halvorine_Framework_createRouteHelper(env, java, false, profile,
                                                                        JavaRoutePoints(env, { &KJarntorget, &KAvenyn }, &match), 0, false,
                                                                        false, 0);
    // A nonzero result is a RouteHandle pointer owned by the caller, and it is deleted at the end.
    ASSERT_NE(handle, 0);
    EXPECT_EQ(LastError(), 0);
    jobject route = RouteOfHandle(env, handle);
    const Route* made = RoutePtr(env, route);
    ASSERT_TRUE(made);
    // Exact equality is expected, because both routes come from the same framework over the same
    // points and matching values.
    EXPECT_EQ(made->Distance(), expected->Distance());
    EXPECT_EQ(made->Time(), expected->Time());

    // A null element is refused before the engine is asked; a null profile leaves lastError.
    jobjectArray withNull = JavaRoutePoints(env, { &KJarntorget, nullptr }, nullptr);
    EXPECT_EQ(Java_com_halvorine_Framework_createRouteHelper(env, java, false, profile, withNull, 0, false, false, 0), 0);
    EXPECT_EQ(LastError(), KErrorInvalidParameter);
    // Sets lastError to 42, which no call here returns, so the next check shows that the
    // null-profile call leaves lastError unwritten.
    env->SetIntField(java, TheJavaIds.framework.lastError, 42);
    EXPECT_EQ(Java_com_halvorine_Framework_createRouteHelper(env, java, false, nullptr, JavaRoutePoints(env, { &KJarntorget }, nullptr), 0,
                                                              false, false, 0), 0);
    EXPECT_EQ(LastError(), 42);

    // Empty route XML: a handle without a route, which the other natives take as no route.
    const jlong empty = Java_com_halvorine_Framework_createRouteFromXmlHelper(env, java, profile, env->NewStringUTF(""));
    // Even empty XML gives a nonzero handle, which still has to be deleted.
    ASSERT_NE(empty, 0);
    EXPECT_EQ(LastError(), KErrorInvalidParameter);
    jobject emptyRoute = RouteOfHandle(env, empty);
    EXPECT_EQ(Java_com_halvorine_Framework_writeRouteAsXmlString(env, java, emptyRoute, 8), nullptr);
    EXPECT_EQ(Java_com_halvorine_Framework_useRoute(env, java, emptyRoute), KErrorInvalidParameter);
    // The real route's Java string must equal, as UTF-8, the GPX text the core writes for the
    // expected route.
    jstring gpx = Java_com_halvorine_Framework_writeRouteAsXmlString(env, java, route, 8);
    ASSERT_NE(gpx, nullptr);
    std::string text;
    ASSERT_EQ(framework->WriteRouteAsXmlString(*expected, text, FileType::KGpxFile), KErrorNone);
    EXPECT_EQ(Utf8Of(env, gpx), text);

    jclass routeClass = env->FindClass("com/halvorine/Route");
    // With index 1 still null the array is refused. Once all three elements are set, the same
    // route three times is accepted.
    jobjectArray choices = env->NewObjectArray(3, routeClass, nullptr);
    env->SetObjectArrayElement(choices, 0, route);
    env->SetObjectArrayElement(choices, 2, route);
    EXPECT_EQ(Java_com_halvorine_Framework_displayRouteChoices(env, java, choices), KErrorInvalidParameter);
    env->SetObjectArrayElement(choices, 1, route);
    EXPECT_EQ(Java_com_halvorine_Framework_displayRouteChoices(env, java, choices), KErrorNone);

    // Both handles came from the natives, and the Java Route objects do not free them here.
    delete reinterpret_cast<RouteHandle*>(handle);
    delete reinterpret_cast<RouteHandle*>(empty);
    }

// from has five doubles, so the trailing 99 is left over and the four values before it give two
// origins. to gives two destinations, and the 2 × 2 pairs give 8 values, two per pair.
TEST_F(RoutingNatives, MatrixArraysOfOddLength)
    {
    const double fromValues[] = { KAvenyn.x, KAvenyn.y, KJarntorget.x, KJarntorget.y, 99 };
    jdoubleArray from = env->NewDoubleArray(5);
    env->SetDoubleArrayRegion(from, 0, 5, fromValues);
    jdoubleArray to = env->NewDoubleArray(4);
    env->SetDoubleArrayRegion(to, 0, 4, fromValues);
    // The helper returns an owned TimeAndDistanceMatrix pointer, which the unique_ptr frees.
    auto matrix = std::unique_ptr<TimeAndDistanceMatrix>(
        reinterpret_cast<TimeAndDistanceMatrix*>(Java_com_halvorine_Framework_timeAndDistanceMatrixHelper(env, java, from, to, 0)));
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->origins, 2u);
    EXPECT_EQ(matrix->destinations, 2u);
    EXPECT_EQ(matrix->values.size(), 8u);

    jdoubleArray one = env->NewDoubleArray(1);
    // A single double is less than one point, so the call gives no matrix and sets lastError. A
    // null array also gives 0.
    EXPECT_EQ(Java_com_halvorine_Framework_timeAndDistanceMatrixHelper(env, java, one, to, 0), 0);
    EXPECT_EQ(LastError(), KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_timeAndDistanceMatrixHelper(env, java, nullptr, to, 0), 0);
    }

// Uses a route and navigates once from Järntorget. It then compares the first turn, the navigation
// position, the nearest road and a polygon speed limit, as written into Java objects, with the
// core's own values.
TEST_F(RoutingNatives, TurnsPositionsRoadsAndTrafficReachJavaObjects)
    {
    const jlong handle = Java_com_halvorine_Framework_createRouteHelper(env, java, false, profile,
                                                                        JavaRoutePoints(env, { &KJarntorget, &KAvenyn }, nullptr), 0, false,
                                                                        false, 0);
    jobject route = RouteOfHandle(env, handle);
    ASSERT_EQ(Java_com_halvorine_Framework_useRoute(env, java, route), KErrorNone);
    // The handle is freed before navigating, so navigation must work without it.
    delete reinterpret_cast<RouteHandle*>(handle);
    ASSERT_EQ(Java_com_halvorine_Framework_navigate(env, java, 15, 0, KJarntorget.x, KJarntorget.y, 30, 90, 0), KErrorNone);

    jobject turn = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Turn");
    // firstTurn both returns the distance and fills the Java Turn. Each field is compared with the
    // core's FirstTurn.
    const double distance = Java_com_halvorine_Framework_firstTurn(env, java, turn);
    const NavigatorTurn& first = framework->FirstTurn();
    EXPECT_EQ(distance, first.distance);
    EXPECT_EQ(DoubleField(env, turn, "distance"), first.distance);
    EXPECT_EQ(IntField(env, turn, "index"), first.index);
    EXPECT_EQ(IntField(env, turn, "turnType"), first.turnType);
    jclass turnType = env->GetObjectClass(turn);
    auto instructions = static_cast<jstring>(env->GetObjectField(turn, env->GetFieldID(turnType, "instructions", "Ljava/lang/String;")));
    ASSERT_NE(instructions, nullptr);
    EXPECT_EQ(StringOf(env, instructions), first.instructions);
    jobject toInfo = env->GetObjectField(turn, env->GetFieldID(turnType, "toRouteInfo", "Lcom/halvorine/FeatureInfo;"));
    ASSERT_NE(toInfo, nullptr);
    // FeatureInfo's int holds the core's 32-bit word, and the cast compares it as unsigned.
    EXPECT_EQ(uint32_t(IntField(env, toInfo, "value")), first.toRouteInfo.Word());
    // A null Turn gives 0 and sets lastError.
    EXPECT_EQ(Java_com_halvorine_Framework_firstTurn(env, java, nullptr), 0);
    EXPECT_EQ(LastError(), KErrorInvalidParameter);

    jdoubleArray position = env->NewDoubleArray(3);
    const jdouble marker[] = { 0, 0, -5 };
    // The -5 in the third slot is a marker: it must survive the call unchanged while x is written
    // near Järntorget.
    env->SetDoubleArrayRegion(position, 0, 3, marker);
    EXPECT_EQ(Java_com_halvorine_Framework_getNavigationPosition(env, java, position, 0), KErrorNone);
    jdouble back[3];
    env->GetDoubleArrayRegion(position, 0, 3, back);
    EXPECT_NEAR(back[0], KJarntorget.x, 1e-3);
    EXPECT_EQ(back[2], -5);
    // A one-element array has no room for a position and is refused.
    EXPECT_EQ(Java_com_halvorine_Framework_getNavigationPosition(env, java, env->NewDoubleArray(1), 0), KErrorInvalidParameter);

    jobject road = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/NearestRoadInfo");
    // The same point and 45 go to the native and to the core, and every NearestRoadInfo field must
    // match exactly.
    ASSERT_EQ(Java_com_halvorine_Framework_findNearestRoad(env, java, road, KAvenyn.x, KAvenyn.y, 0, 45, false), KErrorNone);
    NearestRoadInfo info;
    ASSERT_EQ(framework->FindNearestRoad(info, KAvenyn.x, KAvenyn.y, CoordType::KDegrees, 45, false), KErrorNone);
    EXPECT_EQ(DoubleField(env, road, "nearestPointX"), info.nearestPoint.x);
    EXPECT_EQ(DoubleField(env, road, "nearestPointY"), info.nearestPoint.y);
    EXPECT_EQ(DoubleField(env, road, "distance"), info.distance);
    EXPECT_EQ(IntField(env, road, "sideOfRoad"), info.sideOfRoad);
    // A null target object with -1 and true still gives KErrorNone.
    EXPECT_EQ(Java_com_halvorine_Framework_findNearestRoad(env, java, nullptr, KAvenyn.x, KAvenyn.y, 0, -1, true), KErrorNone);

    // A polygon of the traffic natives, its id handed back in lastObjectId, deleted by that id.
    auto square = std::make_unique<Geometry>(RectFP(KAvenyn.x - 0.001, KAvenyn.y - 0.001, KAvenyn.x + 0.001, KAvenyn.y + 0.001),
                                             CoordType::KDegrees);
    jobject polygon = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry");
    // The Geometry's peer points at square, which the unique_ptr keeps owning.
    env->SetLongField(polygon, TheJavaIds.geometry.geometryRef, ToPeer(square.get()));
    EXPECT_EQ(Java_com_halvorine_Framework_addPolygonSpeedLimit(env, java, 0, polygon, 10, 0), KErrorNone);
    const jlong id = env->GetLongField(java, TheJavaIds.framework.lastObjectId);
    EXPECT_NE(id, 0);
    EXPECT_EQ(Java_com_halvorine_Framework_deleteTrafficEvent(env, java, id), KErrorNone);
    // A Geometry whose geometryRef the test never sets is refused as an invalid parameter.
    jobject noPeer = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry");
    EXPECT_EQ(Java_com_halvorine_Framework_addPolygonSpeedLimit(env, java, 0, noPeer, 10, 0), KErrorInvalidParameter);
    }
