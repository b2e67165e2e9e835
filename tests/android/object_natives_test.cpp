// The natives of the Java classes that hold routes, route segments, profiles, geometries and map
// objects, called from C++ in a VM holding the binding's classes so that their handles, arrays
// and strings are watched by the sanitizers: handles outliving what they came from, arrays
// shorter than expected or null, null elements. The Java tests (java/tests) call them from Java.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "android/route_handles.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "routing/location_match_param.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "support/java_vm.h"
#include "support/osm_route_map.h"
#include "support/projections.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {
JNIEXPORT void JNICALL Java_com_halvorine_Route_initRouteSegment(JNIEnv*, jobject, jobject, jint);
JNIEXPORT void JNICALL Java_com_halvorine_Route_destroy(JNIEnv*, jobject);
JNIEXPORT jlong JNICALL Java_com_halvorine_Route_copyWithoutRestrictedSegmentsHelper(JNIEnv*, jobject);
JNIEXPORT jlong JNICALL Java_com_halvorine_Route_getGeometryRef(JNIEnv*, jobject);
JNIEXPORT jdouble JNICALL Java_com_halvorine_RouteSegment_distance(JNIEnv*, jobject);
JNIEXPORT jstring JNICALL Java_com_halvorine_RouteSegment_name(JNIEnv*, jobject);
JNIEXPORT jobject JNICALL Java_com_halvorine_RouteSegment_point(JNIEnv*, jobject, jint, jint);
JNIEXPORT void JNICALL Java_com_halvorine_RouteSegment_destroy(JNIEnv*, jobject);
JNIEXPORT jlongArray JNICALL Java_com_halvorine_Geometry_clipArrayHelper(JNIEnv*, jobject, jint, jobjectArray);
JNIEXPORT jdoubleArray JNICALL Java_com_halvorine_Geometry_intersectionInfoArrayHelper(JNIEnv*, jobject, jobjectArray);
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_MapObject_stringAttributesArray(JNIEnv*, jobject);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_length(JNIEnv*, jclass, jdoubleArray, jdoubleArray);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_distanceFromPoint(JNIEnv*, jclass, jdoubleArray, jdoubleArray, jboolean, jdouble, jdouble,
                                                                     jobject);
}

namespace {

/** The calling thread's JNIEnv with the classes this file uses initialised; null without a VM. */
JNIEnv* ObjectsEnv()
    {
    return HalvorineTest::TestJavaEnvWithClasses({ "com/halvorine/Framework", "com/halvorine/Route", "com/halvorine/RouteProfile",
                                                   "com/halvorine/Geometry" });
    }

// Reads a Java long field by name, looking it up on the object's own class, and deletes that
// class's local reference so that repeated calls in one native frame do not pile up references.
// The tests use it to read the peer fields (segmentRef, objectRef) that the natives write.
jlong LongField(JNIEnv* aEnv, jobject aObject, const char* aField)
    {
    jclass type = aEnv->GetObjectClass(aObject);
    const jlong value = aEnv->GetLongField(aObject, aEnv->GetFieldID(type, aField, "J"));
    aEnv->DeleteLocalRef(type);
    return value;
    }

// Builds a car route between two fixed Gothenburg points over the test OSM map, or gives null when
// the map does not open or no route is found. The Framework is a local, so it is destroyed when
// this returns, and the route is then used without it.
std::unique_ptr<Route> GothenburgRoute()
    {
    Result result;
    std::unique_ptr<Framework> framework = Framework::New(result, String(HalvorineTest::OsmRouteMapFile()), String(), String(), 256, 256,
                                                          nullptr);
    if (!framework)
        return nullptr;
    // The points are in degrees, start then end, all with default matching values.
    const std::vector<Point2<double>> points = { HalvorineTest::Gothenburg::KJarntorget, HalvorineTest::Gothenburg::KAvenyn };
    return framework->CreateRoute(result, RouteProfile(RouteProfileType::KCar),
                                  RouteCoordSet(points, CoordType::KDegrees, LocationMatchParam()));
    }

} // namespace

// Wraps the route in a RouteHandle owned by a Java Route and gives segment 1 to one Java
// RouteSegment. It then tries an index far out of range and a null target, and takes a copy and
// the geometry. Finally it destroys the route and checks that the segment and a segment of the
// copy still read correctly.
TEST(ObjectNatives, SegmentsAndCopiesOutliveTheirRoute)
    {
    REQUIRE_JAVA_ENV(env, ObjectsEnv());
    std::unique_ptr<Route> route = GothenburgRoute();
    ASSERT_TRUE(route);
    // Index 1 must exist. Its distance and name are read from the core now, before the route
    // passes to Java and is destroyed, so that they can be compared afterwards.
    ASSERT_GT(route->Segments().size(), 2u);
    const double distance = route->Segments()[1]->distance;
    const String name = route->Segments()[1]->name;

    // The Java Route takes the new RouteHandle as its routeRef peer. Both RouteSegments start with
    // peer 0.
    jobject javaRoute = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Route", "routeRef", ToPeer(new RouteHandle(std::move(route))));
    jobject segment = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/RouteSegment", "segmentRef", 0);
    jobject outside = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/RouteSegment", "segmentRef", 0);
    Java_com_halvorine_Route_initRouteSegment(env, javaRoute, segment, 1);
    // Index 1000 is past the last segment, and the next call has no target object at all. Neither
    // should touch anything, which is checked by outside's segmentRef staying 0.
    Java_com_halvorine_Route_initRouteSegment(env, javaRoute, outside, 1000);
    Java_com_halvorine_Route_initRouteSegment(env, javaRoute, nullptr, 0);
    EXPECT_EQ(LongField(env, outside, "segmentRef"), 0);
    // The copy comes back as a raw jlong handle. It is wrapped in a Java Route only after the
    // original has been destroyed.
    const jlong copy = Java_com_halvorine_Route_copyWithoutRestrictedSegmentsHelper(env, javaRoute);
    // getGeometryRef hands back a Geometry pointer that the caller owns, so the unique_ptr frees
    // it when the test ends.
    auto geometry = std::unique_ptr<Geometry>(reinterpret_cast<Geometry*>(Java_com_halvorine_Route_getGeometryRef(env, javaRoute)));
    ASSERT_TRUE(geometry);
    // From here the segment and the copy must not reach the destroyed route's memory, which the
    // sanitizers would report.
    Java_com_halvorine_Route_destroy(env, javaRoute);

    // The route is gone; its segment and the copy's shares of the segments are not.
    EXPECT_EQ(Java_com_halvorine_RouteSegment_distance(env, segment), distance);
    // JText turns the jstring into text so that it can be compared with the core's name for
    // segment 1.
    EXPECT_EQ(String(JText(env, Java_com_halvorine_RouteSegment_name(env, segment))), name);
    // With 1 << 30 as the second index, far beyond any segment's points, the native is expected to
    // give null rather than read past the end.
    EXPECT_EQ(Java_com_halvorine_RouteSegment_point(env, segment, 0, 1 << 30), nullptr);
    jobject copied = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Route", "routeRef", copy);
    // outside, still without a peer, now takes segment 0 of the copy. The copy is then destroyed
    // at once, and the segment must still report a positive distance.
    Java_com_halvorine_Route_initRouteSegment(env, copied, outside, 0);
    Java_com_halvorine_Route_destroy(env, copied);
    EXPECT_GT(Java_com_halvorine_RouteSegment_distance(env, outside), 0);
    // Each RouteSegment releases its own share. The final check confirms that no native left a
    // Java exception pending.
    Java_com_halvorine_RouteSegment_destroy(env, segment);
    Java_com_halvorine_RouteSegment_destroy(env, outside);
    EXPECT_FALSE(env->ExceptionCheck());
    }

// Fills a Java cycle profile with a speed array shorter than the core's, a null bonus and name,
// and a longer zeroed gradientSpeed, then copies it into a core car profile. It checks which
// values come from Java and which are kept, and that writing back only touches the short array's
// elements.
TEST(ObjectNatives, ProfilesWithShortOrMissingArrays)
    {
    REQUIRE_JAVA_ENV(env, ObjectsEnv());
    jclass type = env->FindClass("com/halvorine/RouteProfile");
    // The (I)V constructor takes the profile type as an int.
    jobject javaProfile = env->NewObject(type, env->GetMethodID(type, "<init>", "(I)V"), jint(RouteProfileType::KCycle));
    ASSERT_NE(javaProfile, nullptr);
    // Arrays of other lengths than the profile's, and none at all, where the Java class always has them.
    jdoubleArray shortSpeed = env->NewDoubleArray(3);
    const jdouble speeds[] = { 1, 2, 3 };
    env->SetDoubleArrayRegion(shortSpeed, 0, 3, speeds);
    env->SetObjectField(javaProfile, env->GetFieldID(type, "speed", "[D"), shortSpeed);
    env->SetObjectField(javaProfile, env->GetFieldID(type, "bonus", "[D"), nullptr);
    // An array of 100 zeros. After SetProfile the core array keeps its length KGradientCount and
    // holds zeros.
    env->SetObjectField(javaProfile, env->GetFieldID(type, "gradientSpeed", "[D"), env->NewDoubleArray(100));
    env->SetObjectField(javaProfile, env->GetFieldID(type, "name", "Ljava/lang/String;"), nullptr);

    // Starting from a car profile shows which fields are replaced. speed[2] = 3 comes from the
    // three-element array, while speed[3] keeps the car value. bonus stays the car's because
    // Java's is null, the null name becomes empty, and restrictionOverride and vehicleType follow
    // the Java profile's cycle type.
    RouteProfile profile(RouteProfileType::KCar);
    SetProfile(env, profile, javaProfile);
    const RouteProfile cycle(RouteProfileType::KCycle);
    const RouteProfile car(RouteProfileType::KCar);
    EXPECT_EQ(profile.name, "");
    EXPECT_EQ(profile.speed.size(), RouteProfile::KRoadTypeCount);
    EXPECT_EQ(profile.speed[2], 3);
    EXPECT_EQ(profile.speed[3], car.speed[3]);
    EXPECT_EQ(profile.bonus, car.bonus);
    EXPECT_EQ(profile.gradientSpeed.size(), RouteProfile::KGradientCount);
    EXPECT_EQ(profile.gradientSpeed[0], 0);
    EXPECT_EQ(profile.restrictionOverride, cycle.restrictionOverride);
    EXPECT_EQ(profile.vehicleType, cycle.vehicleType);

    // Writes the car profile back into the Java object. Only the three elements the short array
    // has are read back, and index 2 must now hold the car's speed.
    GetProfile(env, javaProfile, car);
    jdouble back[3];
    env->GetDoubleArrayRegion(shortSpeed, 0, 3, back);
    EXPECT_EQ(back[2], car.speed[2]);
    // Null Java profiles in either direction must do nothing and leave no Java exception.
    SetProfile(env, profile, nullptr);
    GetProfile(env, nullptr, profile);
    EXPECT_FALSE(env->ExceptionCheck());
    }

// Builds a polygon with three NUL-separated string attributes and a square contour, and hands it
// to a Java MapObject. It then checks the attribute strings, and runs the clip and intersection
// natives over an object array whose elements 0 and 2 are null.
TEST(ObjectNatives, ArraysOfMapObjectsWithNullElements)
    {
    REQUIRE_JAVA_ENV(env, ObjectsEnv());
    auto polygon = std::make_unique<CBasicMapObject>(RefCountedString("test"), MapObjectType::KPolygon, HalvorineTest::WebMercator(), 1, 0);
    // The length is given explicitly, 7 + 1 + 6 + 1 + 7 = 22 UTF-16 units, because the embedded
    // NULs would otherwise end the string.
    polygon->SetStringAttributes(String(u"Main St\0ref=A1\0lanes=2", 22));
    Contour& contour = polygon->AppendContour();
    // A square contour of side 32000 with one corner at the origin.
    for (const Point& p: { Point(0, 0), Point(32000, 0), Point(32000, 32000), Point(0, 32000) })
        contour.AppendPoint(OutlinePoint(p));
    // NewMapObject takes the polygon. The test frees it itself at the end through objectRef.
    jobject object = NewMapObject(env, std::move(polygon), nullptr);
    ASSERT_NE(object, nullptr);

    auto attributes = static_cast<jobjectArray>(Java_com_halvorine_MapObject_stringAttributesArray(env, object));
    ASSERT_NE(attributes, nullptr);
    // Four strings are expected back from the three entries, with A1 second.
    ASSERT_EQ(env->GetArrayLength(attributes), 4);
    EXPECT_EQ(String(JText(env, static_cast<jstring>(env->GetObjectArrayElement(attributes, 1)))), String("A1"));

    jclass mapObjectClass = env->FindClass("com/halvorine/MapObject");
    // Only index 1 is set, so the natives see null elements at 0 and 2.
    jobjectArray objects = env->NewObjectArray(3, mapObjectClass, nullptr);
    env->SetObjectArrayElement(objects, 1, object);
    auto geometry = std::make_unique<Geometry>(RectFP(-0.1, -0.1, 0.1, 0.1), CoordType::KDegrees);
    jobject javaGeometry = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", ToPeer(geometry.get()));
    // Operation 0 gives one jlong per element, each an owned Geometry pointer. All three are
    // deleted (deleting 0 does nothing) before the assertion on the middle one, so an early return
    // cannot leak them.
    jlongArray clipped = Java_com_halvorine_Geometry_clipArrayHelper(env, javaGeometry, 0, objects);
    ASSERT_EQ(env->GetArrayLength(clipped), 3);
    jlong addresses[3];
    env->GetLongArrayRegion(clipped, 0, 3, addresses);
    for (jlong address: addresses)
        delete reinterpret_cast<Geometry*>(address);
    ASSERT_NE(addresses[1], 0);
    jdoubleArray infos = Java_com_halvorine_Geometry_intersectionInfoArrayHelper(env, javaGeometry, objects);
    // Three objects give 18 doubles, six per object, with the null elements counted too.
    EXPECT_EQ(env->GetArrayLength(infos), 18);
    // An operation the engine does not have gives nothing.
    EXPECT_EQ(env->GetArrayLength(Java_com_halvorine_Geometry_clipArrayHelper(env, javaGeometry, 9, objects)), 3);

    // The Java MapObject's objectRef is the only holder of the object here, so it is deleted by
    // hand.
    delete reinterpret_cast<MapObject*>(LongField(env, object, "objectRef"));
    EXPECT_FALSE(env->ExceptionCheck());
    }

// Feeds the static Util natives coordinate arrays of unequal lengths, empty arrays and null
// arrays, with a null jclass. The sanitizers watch that no read goes past the three elements of x.
TEST(ObjectNatives, CoordinateArraysOfUnequalLengthsOrNone)
    {
    REQUIRE_JAVA_ENV(env, ObjectsEnv());
    jdoubleArray x = env->NewDoubleArray(3);
    jdoubleArray y = env->NewDoubleArray(1000);
    const jdouble xs[] = { 0, 0, 0 };
    env->SetDoubleArrayRegion(x, 0, 3, xs);
    // Every point is at the origin, so the length is 0 however many pairs are read.
    EXPECT_EQ(Java_com_halvorine_Util_length(env, nullptr, x, y), 0);
    EXPECT_EQ(Java_com_halvorine_Util_length(env, nullptr, nullptr, y), 0);
    EXPECT_EQ(Java_com_halvorine_Util_length(env, nullptr, env->NewDoubleArray(0), env->NewDoubleArray(0)), 0);
    // Every point read is (0, 0), so the distance from (1, 1) is sqrt(1² + 1²) = √2.
    EXPECT_DOUBLE_EQ(Java_com_halvorine_Util_distanceFromPoint(env, nullptr, x, y, true, 1, 1, nullptr), std::sqrt(2.0));
    // A null y array gives 0.
    EXPECT_EQ(Java_com_halvorine_Util_distanceFromPoint(env, nullptr, x, nullptr, true, 1, 1, nullptr), 0);
    EXPECT_FALSE(env->ExceptionCheck());
    }
