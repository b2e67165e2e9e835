// The Framework natives that find, measure and give heights, called from C++ in a VM holding the
// binding's classes so that their arrays and the map objects they hand over are watched by the
// sanitizers: arrays of unequal lengths, odd lengths or null, objects found and handed to Java
// or freed. The Java tests (java/tests) call them from Java over real maps.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"
#include "support/java_vm.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {
// The natives under test, declared so that the fixture can call them with its own JNIEnv and Java
// Framework.
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_heights(JNIEnv*, jobject, jdoubleArray, jdoubleArray, jintArray, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_convertCoords(JNIEnv*, jobject, jdoubleArray, jint, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_convertGeometryCoords(JNIEnv*, jobject, jobject, jint);
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_geometryAreaOrLength(JNIEnv*, jobject, jobject, jboolean, jboolean, jint);
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_find(JNIEnv*, jobject, jobject);
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findGroups(JNIEnv*, jobject, jobject);
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_findInLayer(JNIEnv*, jobject, jint, jstring, jdouble, jdouble, jdouble, jdouble,
                                                                        jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getAddress(JNIEnv*, jobject, jobject, jdouble, jdouble, jint);
}

namespace {

/** The Gothenburg road map's engine, made once for the suite, behind a new Java Framework for each test. */
class FindNatives: public ::testing::Test
    {
    protected:
    static void TearDownTestSuite()
        {
        // The engine is shared by every test of the suite and freed only once the suite has
        // finished.
        TheFramework.reset();
        }

    void SetUp() override
        {
        // Fails the test when the VM cannot load these classes.
        env = HalvorineTest::TestJavaEnvWithClasses({ "com/halvorine/Framework", "com/halvorine/FindParam", "com/halvorine/Geometry",
                                                       "com/halvorine/Address" });
        ASSERT_NE(env, nullptr) << "no Java VM with the binding's classes";
        // Made by the first test, which names the map file's folder.
        Result result;
        if (!TheFramework)
            TheFramework = Framework::New(result, String(HalvorineTest::OsmRouteMapFile()), String(), String(), 256, 256, nullptr);
        ASSERT_TRUE(TheFramework) << result;
        framework = TheFramework.get();
        // A new Java Framework whose frameworkRef holds the shared engine, so the natives reach
        // the engine through the Java object.
        java = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Framework", "frameworkRef", ToPeer(framework));
        }

    // Natives that return a value rather than a code leave their code in the Java object's
    // lastError field.
    jint LastError() const
        {
        jclass type = env->GetObjectClass(java);
        const jint value = env->GetIntField(java, env->GetFieldID(type, "lastError", "I"));
        env->DeleteLocalRef(type);
        return value;
        }

    jdoubleArray Doubles(const std::vector<double>& aValues) const
        {
        jdoubleArray array = env->NewDoubleArray(jsize(aValues.size()));
        env->SetDoubleArrayRegion(array, 0, jsize(aValues.size()), aValues.data());
        return array;
        }

    std::vector<double> DoublesOf(jdoubleArray aArray) const
        {
        std::vector<double> values(static_cast<size_t>(env->GetArrayLength(aArray)));
        env->GetDoubleArrayRegion(aArray, 0, jsize(values.size()), values.data());
        return values;
        }

    /** Frees the map objects that a found array handed to Java, as their destroy would. */
    void FreeObjects(jobjectArray aArray) const
        {
        // A null array, as a group without objects has, frees nothing.
        for (jsize i = 0; aArray && i < env->GetArrayLength(aArray); i++)
            {
            jobject object = env->GetObjectArrayElement(aArray, i);
            delete PeerOf<MapObject>(env, object, TheJavaIds.mapObject.objectRef);
            // Dropping the local reference keeps long loops within JNI's local reference limit.
            env->DeleteLocalRef(object);
            }
        }

    // One engine per process, kept across the tests of the suite.
    static inline std::unique_ptr<Framework> TheFramework;
    JNIEnv* env = nullptr;
    Framework* framework = nullptr;
    jobject java = nullptr;
    };

} // namespace

TEST_F(FindNatives, HeightsWriteOnlyThePointsOfTheShortestArray)
    {
    jdoubleArray x = Doubles({ 11.97, 11.98, 11.99 });
    jdoubleArray y = Doubles({ 57.70, 57.70 });
    jintArray heights = env->NewIntArray(5);
    const std::vector<jint> before = { 1, 2, 3, 4, 5 };
    // Known values, so that untouched entries can be seen afterwards.
    env->SetIntArrayRegion(heights, 0, 5, before.data());
    // The map has no terrain: no height is known, and each point of the two says so.
    EXPECT_EQ(Java_com_halvorine_Framework_heights(env, java, x, y, heights, 0), KErrorNotFound);
    std::vector<jint> after(5);
    env->GetIntArrayRegion(heights, 0, 5, after.data());
    // -32768 marks each of the 2 points without a height; entries 2 to 4 keep their values.
    EXPECT_EQ(after, (std::vector<jint> { -32768, -32768, 3, 4, 5 }));

    // A null array is refused before anything is written.
    EXPECT_EQ(Java_com_halvorine_Framework_heights(env, java, nullptr, y, heights, 0), KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_heights(env, java, x, nullptr, heights, 0), KErrorInvalidParameter);
    EXPECT_EQ(Java_com_halvorine_Framework_heights(env, java, x, y, nullptr, 0), KErrorInvalidParameter);
    // An empty x leaves no point to measure, so nothing is written and the code is KErrorNotFound.
    EXPECT_EQ(Java_com_halvorine_Framework_heights(env, java, Doubles({}), y, heights, 0), KErrorNotFound);
    env->GetIntArrayRegion(heights, 0, 5, after.data());
    EXPECT_EQ(after, (std::vector<jint> { -32768, -32768, 3, 4, 5 }));
    }

TEST_F(FindNatives, CoordinatesConvertInWholePairs)
    {
    // 5 values make two whole pairs and one odd value. The coordinate types given are those of the
    // engine call below, degrees to map.
    jdoubleArray odd = Doubles({ 11.97, 57.70, 11.98, 57.71, 42 });
    ASSERT_EQ(Java_com_halvorine_Framework_convertCoords(env, java, odd, 0, 2), KErrorNone);
    const std::vector<double> converted = DoublesOf(odd);
    std::vector<double> expected = { 11.97, 57.70, 11.98, 57.71 };
    // The same two pairs converted by the engine directly give the expected values.
    ASSERT_EQ(framework->ConvertCoords(expected.data(), 4, CoordType::KDegrees, CoordType::KMap), KErrorNone);
    EXPECT_EQ(std::vector<double>(converted.begin(), converted.begin() + 4), expected);
    // The odd value, which is no whole pair, is left as it was.
    EXPECT_EQ(converted[4], 42);

    // With no whole pair, nothing is converted and the call still succeeds.
    for (const std::vector<double>& values: { std::vector<double> {}, std::vector<double> { 7 } })
        {
        jdoubleArray array = Doubles(values);
        EXPECT_EQ(Java_com_halvorine_Framework_convertCoords(env, java, array, 0, 2), KErrorNone);
        EXPECT_EQ(DoublesOf(array), values);
        }
    EXPECT_EQ(Java_com_halvorine_Framework_convertCoords(env, java, nullptr, 0, 2), KErrorInvalidParameter);
    }

TEST_F(FindNatives, GeometriesConvertAndMeasureWithinTheirContours)
    {
    auto geometry = std::make_unique<Geometry>();
    geometry->coordType = CoordType::KDegrees;
    geometry->closed = true;
    // A closed triangle in degrees, about 0.02 degrees on each side.
    for (const auto& [x, y]: { std::pair { 11.94, 57.68 }, { 11.96, 57.68 }, { 11.96, 57.70 } })
        geometry->AppendPoint(x, y);
    jobject java = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", ToPeer(geometry.get()));
    // The two true flags and a last argument of 0 give a positive measure.
    EXPECT_GT(Java_com_halvorine_Framework_geometryAreaOrLength(env, this->java, java, true, true, 0), 0);
    EXPECT_EQ(LastError(), KErrorNone);
    // With 1 or -1 as the last argument, the same geometry measures 0.
    EXPECT_EQ(Java_com_halvorine_Framework_geometryAreaOrLength(env, this->java, java, true, true, 1), 0);
    EXPECT_EQ(Java_com_halvorine_Framework_geometryAreaOrLength(env, this->java, java, true, true, -1), 0);

    // The geometry's own coordinates are converted, as its coordType then shows.
    EXPECT_EQ(Java_com_halvorine_Framework_convertGeometryCoords(env, this->java, java, 2), KErrorNone);
    EXPECT_EQ(geometry->coordType, CoordType::KMap);
    // A geometry without contours, or one whose peer is gone, is never read through.
    geometry->contours.clear();
    // With no contours, converting succeeds and measuring gives 0.
    EXPECT_EQ(Java_com_halvorine_Framework_convertGeometryCoords(env, this->java, java, 0), KErrorNone);
    EXPECT_EQ(Java_com_halvorine_Framework_geometryAreaOrLength(env, this->java, java, true, true, 0), 0);
    // A Java Geometry whose peer is 0.
    jobject gone = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Geometry", "geometryRef", 0);
    // A zero peer is refused, not dereferenced.
    EXPECT_EQ(Java_com_halvorine_Framework_convertGeometryCoords(env, this->java, gone, 0), KErrorInvalidParameter);
    }

TEST_F(FindNatives, FoundObjectsAreHandedOverOrFreed)
    {
    jclass paramClass = env->FindClass("com/halvorine/FindParam");
    jobject param = env->NewObject(paramClass, env->GetMethodID(paramClass, "<init>", "()V"));
    jstring text = env->NewStringUTF("Kungsportsavenyen");
    // The search text is the only field set apart from the time limit.
    env->SetObjectField(param, TheJavaIds.findParam.text, text);
    // No time limit: the two searches compared must both run to the end on a busy machine.
    env->SetDoubleField(param, TheJavaIds.findParam.timeOut, 0);

    jobjectArray found = Java_com_halvorine_Framework_find(env, java, param);
    EXPECT_EQ(LastError(), KErrorNone);
    ASSERT_NE(found, nullptr);
    std::vector<std::unique_ptr<MapObject>> expected;
    FindParam core;
    core.text = String("Kungsportsavenyen");
    core.timeOut = 0;
    // The engine's own search with the same text gives the expected count of objects.
    ASSERT_EQ(framework->Find(expected, core), KErrorNone);
    ASSERT_EQ(size_t(env->GetArrayLength(found)), expected.size());
    // The native handed these objects to Java, so the test must free them itself.
    FreeObjects(found);

    jobjectArray groups = Java_com_halvorine_Framework_findGroups(env, java, param);
    ASSERT_NE(groups, nullptr);
    // Each group's objects are handed over and freed in the same way.
    for (jsize i = 0; i < env->GetArrayLength(groups); i++)
        FreeObjects(static_cast<jobjectArray>(env->GetObjectField(env->GetObjectArrayElement(groups, i),
                                                                  TheJavaIds.mapObjectGroup.mapObjectArray)));

    // Objects found but not wanted are freed with the search's vector: at most 2 of the many roads here.
    jstring layer = env->NewStringUTF("road/*");
    jobjectArray some = Java_com_halvorine_Framework_findInLayer(env, java, 2, layer, 11.9, 57.6, 12.1, 57.8, 0);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(env->GetArrayLength(some), 2);
    FreeObjects(some);
    }

TEST_F(FindNatives, AddressesAreWrittenWhateverTheCode)
    {
    jclass addressClass = env->FindClass("com/halvorine/Address");
    jobject address = env->NewObject(addressClass, env->GetMethodID(addressClass, "<init>", "()V"));
    // The Java Address is filled for a point given in degrees.
    EXPECT_EQ(Java_com_halvorine_Framework_getAddress(env, java, address, 11.9745, 57.7010, 0), KErrorNone);
    Address expected;
    // The engine's own lookup of the same point gives the expected address.
    ASSERT_EQ(framework->GetAddress(expected, 11.9745, 57.7010, CoordType::KDegrees, true), KErrorNone);
    Address got;
    ReadAddress(env, address, got);
    EXPECT_EQ(got.street, expected.street);
    // A non-empty street shows that the comparison above is not between two empty texts.
    EXPECT_FALSE(got.street.Length() == 0);
    // A point that cannot be converted: its code, and every field emptied.
    EXPECT_NE(Java_com_halvorine_Framework_getAddress(env, java, address, 11.97, 1e300, 0), KErrorNone);
    ReadAddress(env, address, got);
    EXPECT_TRUE(got.street.Length() == 0);
    // A null Address is refused.
    EXPECT_EQ(Java_com_halvorine_Framework_getAddress(env, java, nullptr, 0, 0, 0), KErrorInvalidParameter);
    }
