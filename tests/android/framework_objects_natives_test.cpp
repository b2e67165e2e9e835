// The Framework natives for map objects, the object editor and the recorded track, called from
// C++ in a VM holding the binding's classes so that what they read and hand over is watched by
// the sanitizers: null and destroyed geometries, null strings, a Java Framework without its
// engine, and the geometries they return. The Java tests (java/tests) call them from Java.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "navigation/navigator.h"
#include "support/java_vm.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {
// Declared here so the test can call the natives as plain C functions, without going through Java;
// the binding's own definitions must keep these signatures.
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertMapObject(JNIEnv*, jobject, jint, jstring, jobject, jstring, jint, jlong, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertPointMapObject(JNIEnv*, jobject, jint, jstring, jdouble, jdouble, jint, jstring, jint,
                                                                          jlong, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertEnvelopeMapObject(JNIEnv*, jobject, jint, jstring, jobject, jdouble, jint, jstring,
                                                                             jint, jlong, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertPushPin(JNIEnv*, jobject, jdouble, jdouble, jint, jstring, jstring, jint, jlong);
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_deleteMapObjects(JNIEnv*, jobject, jint, jlong, jlong, jstring);
JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_loadMapObject(JNIEnv*, jobject, jint, jlong);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readGpx(JNIEnv*, jobject, jint, jstring);
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_rangeHelper(JNIEnv*, jobject, jobject, jdouble, jdouble, jint, jdouble, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSetWritableMap(JNIEnv*, jobject, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editNewPolygonObject(JNIEnv*, jobject, jdouble, jdouble);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editMoveCurrentPoint(JNIEnv*, jobject, jdouble, jdouble);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editInsertCurrentObject(JNIEnv*, jobject, jstring, jlong, jboolean);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSetCurrentObjectStringAttribute(JNIEnv*, jobject, jstring, jstring);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_editGetCurrentObjectArea(JNIEnv*, jobject);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_editGetCurrentObjectLength(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_halvorine_Framework_startTracking(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_halvorine_Framework_endTracking(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_halvorine_Framework_deleteTrack(JNIEnv*, jobject);
JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_tracking(JNIEnv*, jobject);
JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_displayTrack(JNIEnv*, jobject, jboolean);
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_trackHelper(JNIEnv*, jobject);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_trackLengthInMeters(JNIEnv*, jobject);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_writeTrackAsXml(JNIEnv*, jobject, jstring);
JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_writeTrackAsXmlString(JNIEnv*, jobject);
}

namespace {

/** The calling thread's JNIEnv with the classes this file uses initialised; null without a VM. */
JNIEnv* FrameworkObjectsEnv()
    {
    return HalvorineTest::TestJavaEnvWithClasses({ "com/halvorine/Framework", "com/halvorine/Geometry", "com/halvorine/MapObject" });
    }

/** The engine over the Gothenburg road map, and a Java Framework whose frameworkRef is it. */
class JavaGothenburg
    {
    public:
    // Opens the engine with a 256 by 256 view. If Framework::New fails, java stays null, and each
    // test stops at ASSERT_TRUE(g.framework) before it would pass that null object to a native.
    explicit JavaGothenburg(JNIEnv* aEnv):
        env(aEnv)
        {
        Result result;
        framework = Framework::New(result, String(HalvorineTest::OsmRouteMapFile()), String(), String(), 256, 256, nullptr);
        if (framework)
            java = HalvorineTest::JavaObjectWithPeer(aEnv, "com/halvorine/Framework", "frameworkRef", ToPeer(framework.get()));
        }

    // Reads the lastObjectId field that the insert natives write on the Java Framework object; the
    // tests put a known value there first, so they can tell whether a failed call left it alone.
    jlong LastObjectId() const
        {
        return env->GetLongField(java, TheJavaIds.framework.lastObjectId);
        }

    // Reads the lastError field, which the rangeHelper tests expect to be set on failure and reset
    // to KErrorNone on success.
    jint LastError() const
        {
        return env->GetIntField(java, TheJavaIds.framework.lastError);
        }

    JNIEnv* env;
    // Owns the engine, so it is freed when the helper goes out of scope; the Java object only
    // holds its address as a peer.
    std::unique_ptr<Framework> framework;
    jobject java = nullptr;
    };

/** Takes over a geometry whose address a native returned. */
std::unique_ptr<Geometry> AdoptGeometry(jlong aAddress)
    {
    // The natives return a Geometry's address as a jlong, and the caller must free it. The
    // unique_ptr deletes it at the end of the test, so the sanitizers would report a geometry that
    // was freed twice or never. A zero address gives an empty pointer, which ASSERT_TRUE catches.
    return std::unique_ptr<Geometry>(reinterpret_cast<Geometry*>(intptr_t(aAddress)));
    }

// The memory map's handle, converted to the jint that the natives take as a map handle.
constexpr jint KJavaMemoryMap = jint(Framework::KMemoryMapHandle);

} // namespace

TEST(FrameworkObjectNatives, NullAndDestroyedArgumentsLeaveLastObjectId)
    {
    REQUIRE_JAVA_ENV(env, FrameworkObjectsEnv());
    JavaGothenburg g(env);
    ASSERT_TRUE(g.framework);
    env->SetLongField(g.java, TheJavaIds.framework.lastObjectId, 77);
    // A Java Geometry whose geometryRef is 0 is how a destroyed geometry looks. The tests expect
    // KErrorNoMemory for it, unlike a null jobject, which gives KErrorInvalidParameter.
    jobject destroyed = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", 0);
    EXPECT_EQ(Java_com_halvorine_Framework_insertMapObject(env, g.java, KJavaMemoryMap, nullptr, nullptr, nullptr, 0, 0, false),
              KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_insertMapObject(env, g.java, KJavaMemoryMap, nullptr, destroyed, nullptr, 0, 0, false),
              KErrorNoMemory);
    EXPECT_EQ(Java_com_halvorine_Framework_insertEnvelopeMapObject(env, g.java, KJavaMemoryMap, nullptr, nullptr, 10, 3, nullptr, 0, 0, false),
              KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_insertEnvelopeMapObject(env, g.java, KJavaMemoryMap, nullptr, destroyed, 10, 3, nullptr, 0, 0,
                                                                   false),
              KErrorNoMemory);
    // A null GPX file name is refused before anything is read.
    EXPECT_EQ(Java_com_halvorine_Framework_readGpx(env, g.java, KJavaMemoryMap, nullptr), KErrorInvalidParameter);
    EXPECT_EQ(g.LastObjectId(), 77);

    // Null strings are empty; an inserted object is found again under the id stored in lastObjectId.
    Geometry line;
    // Two points 0.01 degrees apart in longitude, which is enough for the engine to accept a line.
    line.coordType = CoordType::KDegrees;
    line.AppendPoint(11.95, 57.70);
    line.AppendPoint(11.96, 57.70);
    // The peer points at the stack object line, and nothing frees it through Java, so the Geometry
    // must outlive every native call that uses javaLine.
    jobject javaLine = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", ToPeer(&line));
    ASSERT_EQ(Java_com_halvorine_Framework_insertMapObject(env, g.java, KJavaMemoryMap, nullptr, javaLine, nullptr, 0, 0, false), KErrorNone);
    const jlong lineId = g.LastObjectId();
    EXPECT_NE(lineId, 77);
    // Both string arguments are null here too; they are read as empty strings, not refused.
    ASSERT_EQ(Java_com_halvorine_Framework_insertPushPin(env, g.java, 11.95, 57.70, 0, nullptr, nullptr, 0, 0), KErrorNone);
    jobject loaded = Java_com_halvorine_Framework_loadMapObject(env, g.java, KJavaMemoryMap, lineId);
    ASSERT_NE(loaded, nullptr);
    // The loaded Java MapObject hands its native object to this unique_ptr, which frees it when
    // the test ends.
    std::unique_ptr<MapObject> object(PeerOf<MapObject>(env, loaded, TheJavaIds.mapObject.objectRef));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Id(), uint64_t(lineId));
    // The loaded object also carries the owning engine as its frameworkRef peer.
    EXPECT_EQ(PeerOf<Framework>(env, loaded, TheJavaIds.mapObject.frameworkRef), g.framework.get());
    EXPECT_EQ(object->Type(), MapObjectType::KLine);
    // An id 1000 past the only inserted line matches no object, so the native returns null instead
    // of an empty object.
    EXPECT_EQ(Java_com_halvorine_Framework_loadMapObject(env, g.java, KJavaMemoryMap, lineId + 1000), nullptr);
    // The range lineId to lineId holds exactly one object. The first delete reports 1, and the
    // repeat reports 0 because the object is already gone.
    EXPECT_EQ(Java_com_halvorine_Framework_deleteMapObjects(env, g.java, KJavaMemoryMap, lineId, lineId, nullptr), 1);
    EXPECT_EQ(Java_com_halvorine_Framework_deleteMapObjects(env, g.java, KJavaMemoryMap, lineId, lineId, nullptr), 0);
    // Each native must report failures through return values or fields, never through a pending
    // Java exception.
    EXPECT_FALSE(env->ExceptionCheck());
    }

TEST(FrameworkObjectNatives, AJavaFrameworkWithoutItsEngine)
    {
    REQUIRE_JAVA_ENV(env, FrameworkObjectsEnv());
    // A Java Framework whose frameworkRef is 0, meaning it has no engine. Each native below must
    // notice this and return a neutral value rather than dereference the null peer.
    jobject none = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Framework", "frameworkRef", 0);
    Geometry line;
    jobject javaLine = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", ToPeer(&line));
    EXPECT_EQ(Java_com_halvorine_Framework_insertMapObject(env, none, KJavaMemoryMap, nullptr, javaLine, nullptr, 0, 0, false),
              KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_insertPointMapObject(env, none, KJavaMemoryMap, nullptr, 0, 0, 0, nullptr, 0, 0, false),
              KErrorInvalidParameter);
    // Even over ids 0 to -1, nothing is deleted, because there is no engine to delete from.
    EXPECT_EQ(Java_com_halvorine_Framework_deleteMapObjects(env, none, KJavaMemoryMap, 0, -1, nullptr), 0);
    EXPECT_EQ(Java_com_halvorine_Framework_loadMapObject(env, none, KJavaMemoryMap, 1), nullptr);
    EXPECT_EQ(Java_com_halvorine_Framework_editSetWritableMap(env, none, KJavaMemoryMap), KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_editGetCurrentObjectArea(env, none), 0);
    // Even without an engine, rangeHelper still returns a freshly allocated Geometry, holding one
    // empty contour, which must be adopted and freed.
    std::unique_ptr<Geometry> range = AdoptGeometry(Java_com_halvorine_Framework_rangeHelper(env, none, nullptr, 0, 0, 0, 100, false));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->contours.size(), 1u);
    EXPECT_TRUE(range->contours.front().empty());
    // The failure is recorded in lastError on the Java object itself, since there is no engine to
    // record it.
    EXPECT_EQ(env->GetIntField(none, TheJavaIds.framework.lastError), KErrorInvalidParameter);
    // These three return nothing; the test only checks that they run on a missing engine without
    // crashing or raising an exception.
    Java_com_halvorine_Framework_startTracking(env, none);
    Java_com_halvorine_Framework_endTracking(env, none);
    Java_com_halvorine_Framework_deleteTrack(env, none);
    EXPECT_FALSE(Java_com_halvorine_Framework_tracking(env, none));
    // Without an engine, displayTrack returns true whatever flag is passed.
    EXPECT_TRUE(Java_com_halvorine_Framework_displayTrack(env, none, true));
    EXPECT_EQ(Java_com_halvorine_Framework_trackHelper(env, none), 0);
    EXPECT_EQ(Java_com_halvorine_Framework_trackLengthInMeters(env, none), 0);
    EXPECT_EQ(Java_com_halvorine_Framework_writeTrackAsXml(env, none, nullptr), KErrorInvalidParameter);
    // A null or empty jstring both read as an empty String here, so the check holds either way.
    EXPECT_EQ(String(JText(env, Java_com_halvorine_Framework_writeTrackAsXmlString(env, none))), String());
    EXPECT_FALSE(env->ExceptionCheck());
    }

TEST(FrameworkObjectNatives, RangesAndEditedObjects)
    {
    REQUIRE_JAVA_ENV(env, FrameworkObjectsEnv());
    JavaGothenburg g(env);
    ASSERT_TRUE(g.framework);
    // A limit of 0 is 15, with a geometry all the same: one empty contour.
    std::unique_ptr<Geometry> none = AdoptGeometry(Java_com_halvorine_Framework_rangeHelper(env, g.java, nullptr, 11.9745, 57.7010, 0, 0, true));
    ASSERT_TRUE(none);
    // A failed range query still returns a geometry, and the failure shows only in lastError.
    EXPECT_EQ(g.LastError(), KErrorInvalidParameter);
    EXPECT_EQ(none->contours.size(), 1u);
    EXPECT_TRUE(none->contours.front().empty());
    // The same point with a limit of 500. It succeeds, and lastError goes back to KErrorNone, so
    // lastError always reflects the latest call and is not sticky.
    std::unique_ptr<Geometry> range = AdoptGeometry(Java_com_halvorine_Framework_rangeHelper(env, g.java, nullptr, 11.9745, 57.7010, 0, 500,
                                                                                             false));
    ASSERT_TRUE(range);
    EXPECT_EQ(g.LastError(), KErrorNone);
    EXPECT_GE(range->contours.front().size(), 3u);
    // A reachable range comes back as a closed polygon of at least three points.
    EXPECT_TRUE(range->closed);

    // Before editing there is nothing to measure; an edited polygon is inserted under a new id.
    EXPECT_EQ(Java_com_halvorine_Framework_editGetCurrentObjectArea(env, g.java), 0);
    // Before any edit there is no current object, so both measures are 0 rather than an error.
    EXPECT_EQ(Java_com_halvorine_Framework_editGetCurrentObjectLength(env, g.java), 0);
    ASSERT_EQ(Java_com_halvorine_Framework_editNewPolygonObject(env, g.java, 20, 20), KErrorNone);
    ASSERT_EQ(Java_com_halvorine_Framework_editMoveCurrentPoint(env, g.java, 200, 100), KErrorNone);
    // A null attribute name and a null value are both taken as empty strings and accepted.
    EXPECT_EQ(Java_com_halvorine_Framework_editSetCurrentObjectStringAttribute(env, g.java, nullptr, nullptr), KErrorNone);
    EXPECT_GT(Java_com_halvorine_Framework_editGetCurrentObjectLength(env, g.java), 0);
    // A sentinel value: a refused insert must leave lastObjectId at 5.
    env->SetLongField(g.java, TheJavaIds.framework.lastObjectId, 5);
    // A null layer name is refused, unlike the null strings passed to the other natives.
    EXPECT_EQ(Java_com_halvorine_Framework_editInsertCurrentObject(env, g.java, nullptr, 0, false), KErrorInvalidParameter);
    EXPECT_EQ(g.LastObjectId(), 5);
    ASSERT_EQ(Java_com_halvorine_Framework_editInsertCurrentObject(env, g.java, env->NewStringUTF("test/edited"), 0, false), KErrorNone);
    Result result;
    // The new id is looked up through the engine directly, so the check does not depend on
    // loadMapObject.
    std::unique_ptr<MapObject> inserted = g.framework->LoadMapObject(result, Framework::KMemoryMapHandle, uint64_t(g.LastObjectId()));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(*inserted->LayerName(), String("test/edited"));
    EXPECT_FALSE(env->ExceptionCheck());
    }

TEST(FrameworkObjectNatives, TrackHandedToJava)
    {
    REQUIRE_JAVA_ENV(env, FrameworkObjectsEnv());
    JavaGothenburg g(env);
    ASSERT_TRUE(g.framework);
    // Before any recording, trackHelper returns a single empty contour in degrees, not a null
    // pointer.
    std::unique_ptr<Geometry> empty = AdoptGeometry(Java_com_halvorine_Framework_trackHelper(env, g.java));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->contours.size(), 1u);
    EXPECT_TRUE(empty->contours.front().empty());
    EXPECT_EQ(empty->coordType, CoordType::KDegrees);
    // With no track recorded, displayTrack returns false even when asked to show it.
    EXPECT_FALSE(Java_com_halvorine_Framework_displayTrack(env, g.java, true));

    // Two segments recorded from fixes; the second recording ends with no point after it.
    auto fix = [&](double aX, double aY, double aTime)
        {
        // Each fix carries a valid time and position. ASSERT_EQ inside this lambda only returns
        // from the lambda, so a failed Navigate still lets the test go on.
        NavigationData data;
        data.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
        data.time = aTime;
        data.position = Point2<double>(aX, aY);
        ASSERT_EQ(g.framework->Navigate(data), KErrorNone);
        };
    Java_com_halvorine_Framework_startTracking(env, g.java);
    EXPECT_TRUE(Java_com_halvorine_Framework_tracking(env, g.java));
    fix(11.950, 57.700, 1);
    fix(11.955, 57.700, 2);
    fix(11.960, 57.700, 3);
    Java_com_halvorine_Framework_endTracking(env, g.java);
    Java_com_halvorine_Framework_startTracking(env, g.java);
    fix(11.970, 57.701, 10);
    fix(11.975, 57.701, 11);
    Java_com_halvorine_Framework_endTracking(env, g.java);
    Java_com_halvorine_Framework_startTracking(env, g.java);
    Java_com_halvorine_Framework_endTracking(env, g.java);

    // The Java-facing track is compared with the engine's own Track(), point by point, below.
    std::unique_ptr<Geometry> track = AdoptGeometry(Java_com_halvorine_Framework_trackHelper(env, g.java));
    ASSERT_TRUE(track);
    const TrackGeometry recorded = g.framework->Track();
    ASSERT_EQ(recorded.contours.size(), 3u);
    ASSERT_EQ(track->contours.size(), 3u);
    EXPECT_TRUE(track->contours[2].empty());
    // A track is an open polyline, so closed stays false.
    EXPECT_FALSE(track->closed);
    for (size_t c = 0; c < 2; c++)
        {
        // Only the first two contours are compared point by point; the third must be empty.
        ASSERT_EQ(track->contours[c].size(), recorded.contours[c].size());
        for (size_t i = 0; i < recorded.contours[c].size(); i++)
            EXPECT_EQ(track->contours[c][i], OutlinePointFP(recorded.contours[c][i].x, recorded.contours[c][i].y)) << c << " " << i;
        }
    // The length native must pass the engine's value through unchanged, so the doubles are
    // compared exactly.
    EXPECT_EQ(Java_com_halvorine_Framework_trackLengthInMeters(env, g.java), g.framework->TrackLengthInMeters());
    std::string gpx;
    ASSERT_EQ(g.framework->WriteTrackAsXmlString(gpx), KErrorNone);
    // The XML string, converted back to UTF-8, must match the engine's text byte for byte.
    EXPECT_EQ(JText(env, Java_com_halvorine_Framework_writeTrackAsXmlString(env, g.java)).CreateUtf8String(), gpx);
    // A null file name is refused, unlike the string version, which needs no name.
    EXPECT_EQ(Java_com_halvorine_Framework_writeTrackAsXml(env, g.java, nullptr), KErrorInvalidParameter);
    EXPECT_FALSE(Java_com_halvorine_Framework_displayTrack(env, g.java, false));
    // deleteTrack clears the recording, leaving one empty contour, as at the start.
    Java_com_halvorine_Framework_deleteTrack(env, g.java);
    EXPECT_TRUE(g.framework->Track().contours.front().empty());
    EXPECT_FALSE(env->ExceptionCheck());
    }
