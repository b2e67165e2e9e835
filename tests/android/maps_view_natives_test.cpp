// The natives of maps, style sheets, the view and tile sets, called from C++ in a VM holding the
// binding's classes so that their copies of byte arrays, arrays of doubles and strings run under
// the sanitizers, and what they hand over is compared with what the engine itself gives. The Java
// tests (java/tests) call them from Java.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "framework/framework.h"
#include "framework/view_state.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/dataset/tile_param.h"
#include "mapdata/feature_info.h"
#include "search/find.h"
#include "support/java_vm.h"
#include "support/map_file_writer.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setStyleSheet(JNIEnv*, jobject, jstring, jbyteArray, jint);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_appendStyleSheet(JNIEnv*, jobject, jstring, jbyteArray);
JNIEXPORT jbyteArray JNICALL Java_com_halvorine_Framework_saveMapHelper(JNIEnv*, jobject, jint, jobject);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readMapHelper(JNIEnv*, jobject, jint, jbyteArray);
JNIEXPORT void JNICALL Java_com_halvorine_Framework_getViewDimensions(JNIEnv*, jobject, jdoubleArray, jint);
JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_mapMetaData(JNIEnv*, jobject, jint);
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_layerNames(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_halvorine_TileParam_construct(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_halvorine_TileParam_addTileSet(JNIEnv*, jobject, jstring, jobject, jint, jint, jint);
JNIEXPORT void JNICALL Java_com_halvorine_TileParam_destroy(JNIEnv*, jobject);
JNIEXPORT jint JNICALL Java_com_halvorine_ViewState_readFromXml(JNIEnv*, jobject, jstring);
JNIEXPORT jstring JNICALL Java_com_halvorine_ViewState_toXml(JNIEnv*, jobject);
}

namespace {

/** The calling thread's JNIEnv with the classes this file uses initialised; null without a VM. */
JNIEnv* MapsEnv()
    {
    return HalvorineTest::TestJavaEnvWithClasses({ "com/halvorine/Framework", "com/halvorine/TileParam", "com/halvorine/ViewState",
                                                   "com/halvorine/Rect", "com/halvorine/FindParam" });
    }

// Copies exactly aLength bytes and adds no terminating zero, so a native that expects one would
// read past the array under the sanitizers.
jbyteArray JavaBytes(JNIEnv* aEnv, const void* aBytes, size_t aLength)
    {
    jbyteArray array = aEnv->NewByteArray(jsize(aLength));
    aEnv->SetByteArrayRegion(array, 0, jsize(aLength), static_cast<const jbyte*>(aBytes));
    return array;
    }

// Sizes the vector from the array's length, then copies the whole array in one region read.
std::vector<uint8_t> BytesOf(JNIEnv* aEnv, jbyteArray aArray)
    {
    std::vector<uint8_t> bytes(static_cast<size_t>(aEnv->GetArrayLength(aArray)));
    aEnv->GetByteArrayRegion(aArray, 0, jsize(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
    }

// Looks up a String field by name on the object's own class and frees the local class reference
// before converting the value to UTF-8.
std::string StringField(JNIEnv* aEnv, jobject aObject, const char* aField)
    {
    jclass type = aEnv->GetObjectClass(aObject);
    auto value = static_cast<jstring>(aEnv->GetObjectField(aObject, aEnv->GetFieldID(type, aField, "Ljava/lang/String;")));
    aEnv->DeleteLocalRef(type);
    return Utf8Of(aEnv, value);
    }

/** A framework over a small map file of two layers near Gothenburg, with its metadata, written once per process. */
std::unique_ptr<Framework> SmallMapFramework()
    {
    // The static initialiser writes the map file only on the first call. Each later call opens a
    // new Framework, with a 320 by 200 view, over the same file.
    static const std::string TheFile = []
        {
        HalvorineTest::MapFileDescription map;
        map.projection = HalvorineTest::MapFileProjection();
        map.projection->type = 10;
        map.projection->proj4 = KWebMercatorProj4Text;
        map.global.dataSetName = "M\xc3\xb6lndal";
        map.global.copyright = "Test data";
        map.global.extentInDegrees = { 11.9, 57.6, 12.1, 57.8 };
        // Web Mercator in 32nds of a metre, about 11.97, 57.70 degrees.
        const int32_t x = 42630000;
        // The line runs 32000 by 16000 of these units, which is 1000 metres east and 500 metres
        // north. The point sits 500 metres east of the line's start.
        const int32_t y = 254640000;
        map.layers.emplace_back("road/primary").full.objects.push_back(HalvorineTest::MapFileObject::Line({ { x, y }, { x + 32000, y + 16000 } }));
        map.layers.emplace_back("city").full.objects.push_back(HalvorineTest::MapFileObject::Point(x + 16000, y));
        const std::string file = HalvorineTest::TemporaryDirectory("maps_natives_map") + "/small.hvm";
        HalvorineTest::SaveMapFile(HalvorineTest::WriteMapFile(map).bytes, file);
        return file;
        }();
    Result result;
    return Framework::New(result, String(TheFile), String(), String(), 320, 200, nullptr);
    }

} // namespace

TEST(MapsNatives, StyleSheetAndMapBytesAreCopiedWhole)
    {
    REQUIRE_JAVA_ENV(env, MapsEnv());
    std::unique_ptr<Framework> framework = SmallMapFramework();
    ASSERT_TRUE(framework);
    jobject java = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Framework", "frameworkRef", ToPeer(framework.get()));

    // Bytes with no zero at the end reach the engine as they are, and a file name wins over them.
    const std::string sheet = "<HalvorineStyleSheet background='#102030'><layer name='road/primary'/></HalvorineStyleSheet>";
    // Null file name, sheet bytes and index 0. The engine's text must equal the sheet exactly,
    // with nothing past its last byte.
    EXPECT_EQ(Java_com_halvorine_Framework_setStyleSheet(env, java, nullptr, JavaBytes(env, sheet.data(), sheet.size()), 0), 0);
    EXPECT_EQ(framework->StyleSheetText(0), sheet);
    const std::string other = "<HalvorineStyleSheet background='#405060'/>";
    const std::string file = HalvorineTest::TemporaryDirectory("maps_natives") + "/sheet.xml";
    std::ofstream(file) << other;
    jstring fileName = NewJavaStringFromUtf8(env, file);
    // Given both a file name and bytes, the file is used and the bytes are ignored.
    EXPECT_EQ(Java_com_halvorine_Framework_setStyleSheet(env, java, fileName, JavaBytes(env, sheet.data(), sheet.size()), 0), 0);
    EXPECT_EQ(framework->StyleSheetText(0), other);
    // Appending adds the sheet at index 1, leaving index 0 as the file's text.
    EXPECT_EQ(Java_com_halvorine_Framework_appendStyleSheet(env, java, nullptr, JavaBytes(env, sheet.data(), sheet.size())), 0);
    EXPECT_EQ(framework->StyleSheetText(1), sheet);
    // With neither a file name nor bytes there is nothing to read, so the call is refused.
    EXPECT_EQ(Java_com_halvorine_Framework_setStyleSheet(env, java, nullptr, nullptr, 0), KErrorInvalidParameter);

    // The objects of the in-memory map, as the engine writes them, and read back into a new map.
    Geometry line;
    line.coordType = CoordType::KDegrees;
    line.AppendPoint(11.95, 57.70);
    line.AppendPoint(11.97, 57.71);
    uint64_t id = 0;
    // The explicit length of 10 keeps the characters after the embedded zero, so the copy must not
    // stop at the first zero.
    ASSERT_EQ(framework->InsertMapObject(framework->MemoryMapHandle(), String("pin"), line, String(u"Avenyn\0x=\u00e5", 10), FeatureInfo(), id,
                                         false), KErrorNone);
    std::vector<uint8_t> expected;
    // The engine's own saved bytes are the reference that the native's byte array must match.
    ASSERT_EQ(framework->SaveMap(framework->MemoryMapHandle(), expected, FindParam()), KErrorNone);
    jbyteArray saved = Java_com_halvorine_Framework_saveMapHelper(env, java, jint(framework->MemoryMapHandle()), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(BytesOf(env, saved), expected);
    // A new, empty memory map as the target; LastMapHandle gives the handle that CreateWritableMap
    // just made.
    ASSERT_EQ(framework->CreateWritableMap(WritableMapType::KMemory, String()), KErrorNone);
    const uint32_t copy = framework->LastMapHandle();
    // Reading the saved bytes into the new map and saving it again must give identical bytes,
    // which proves the whole array reached the engine.
    EXPECT_EQ(Java_com_halvorine_Framework_readMapHelper(env, java, jint(copy), saved), 0);
    std::vector<uint8_t> again;
    ASSERT_EQ(framework->SaveMap(copy, again, FindParam()), KErrorNone);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(Java_com_halvorine_Framework_readMapHelper(env, java, jint(copy), nullptr), KErrorInvalidParameter);
    // A handle that no map has gives a null array rather than an empty one.
    EXPECT_EQ(Java_com_halvorine_Framework_saveMapHelper(env, java, 0x7777, nullptr), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    }

TEST(MapsNatives, ViewArraysAndMetadataAreTheEnginesValues)
    {
    REQUIRE_JAVA_ENV(env, MapsEnv());
    std::unique_ptr<Framework> framework = SmallMapFramework();
    ASSERT_TRUE(framework);
    // A rotation of 30 makes the view's bounds differ from a simple centred box, so the six values
    // below cannot match by accident.
    ASSERT_EQ(framework->SetViewCenter(11.97, 57.70, CoordType::KDegrees), KErrorNone);
    ASSERT_EQ(framework->SetRotation(30), KErrorNone);
    jobject java = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Framework", "frameworkRef", ToPeer(framework.get()));

    RectFP view;
    ASSERT_EQ(framework->GetView(view, CoordType::KDegrees), KErrorNone);
    // The native writes six values: the centre, then the minimum corner, then the maximum corner.
    // Elements 6 and 7 should keep their marks.
    const double want[8] = { (view.min.x + view.max.x) / 2, (view.min.y + view.max.y) / 2, view.min.x, view.min.y, view.max.x, view.max.y,
                             -1, -2 };
    // Arrays shorter than six must get only their first elements; an array of length 0, 1 or 4
    // must not be written past its end.
    for (jsize length: { 0, 1, 4, 6, 8 })
        {
        jdoubleArray array = env->NewDoubleArray(length);
        const double marks[8] = { -1, -2, -1, -2, -1, -2, -1, -2 };
        env->SetDoubleArrayRegion(array, 0, length, marks);
        Java_com_halvorine_Framework_getViewDimensions(env, java, array, 0);
        double got[8] = { };
        env->GetDoubleArrayRegion(array, 0, length, got);
        for (jsize i = 0; i < length; i++)
            EXPECT_EQ(got[i], i < 6 ? want[i] : marks[i]) << "length " << length << ", element " << i;
        }
    // A null array must be tolerated without a write or an exception.
    Java_com_halvorine_Framework_getViewDimensions(env, java, nullptr, 0);

    // Metadata for map index 0, the small file; the Java object's fields must equal it.
    const std::unique_ptr<MapMetaData> data = framework->MapMetaData(0);
    ASSERT_TRUE(data);
    jobject javaData = Java_com_halvorine_Framework_mapMetaData(env, java, 0);
    ASSERT_NE(javaData, nullptr);
    EXPECT_EQ(StringField(env, javaData, "dataSetName"), data->dataSetName);
    EXPECT_EQ(StringField(env, javaData, "copyright"), data->copyright);
    EXPECT_EQ(StringField(env, javaData, "projectionParameters"), data->projectionParameters);
    jclass type = env->GetObjectClass(javaData);
    EXPECT_EQ(env->GetIntField(javaData, env->GetFieldID(type, "routeTableType", "I")), data->routeTableType);
    EXPECT_EQ(env->GetIntField(javaData, env->GetFieldID(type, "fileVersionMinor", "I")), data->fileVersionMinor);
    jobject extent = env->GetObjectField(javaData, env->GetFieldID(type, "extentInMapCoords", "Lcom/halvorine/Rect;"));
    double rect[4] = { };
    // ReadRect fills the four values in the order min x, min y, max x, max y, so index 0 is min.x
    // and index 3 is max.y.
    ReadRect(env, extent, rect);
    EXPECT_EQ(rect[0], data->extentInMapCoords.min.x);
    EXPECT_EQ(rect[3], data->extentInMapCoords.max.y);
    auto layers = static_cast<jobjectArray>(env->GetObjectField(javaData, env->GetFieldID(type, "layers", "[Ljava/lang/String;")));
    ASSERT_EQ(size_t(env->GetArrayLength(layers)), data->layers.size());
    for (size_t i = 0; i < data->layers.size(); i++)
        EXPECT_EQ(Utf8Of(env, static_cast<jstring>(env->GetObjectArrayElement(layers, jsize(i)))), data->layers[i]);
    EXPECT_EQ(size_t(env->GetArrayLength(Java_com_halvorine_Framework_layerNames(env, java))), framework->LayerNames().size());
    // MapCount() is one past the last valid index, so mapMetaData returns null there.
    EXPECT_EQ(Java_com_halvorine_Framework_mapMetaData(env, java, jint(framework->MapCount())), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    }

TEST(MapsNatives, TileSetsAndViewStateText)
    {
    REQUIRE_JAVA_ENV(env, MapsEnv());
    // A Java TileParam with no peer yet; the construct native creates the native TileParam and
    // stores it.
    jobject param = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/TileParam");
    Java_com_halvorine_TileParam_construct(env, param);
    jobject rect = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/Rect");
    // Fractional tile bounds. The expected Rect(1, 2, -1, 2) shows each value rounded to the
    // nearest integer, with halves away from zero: 0.5 becomes 1, 1.5 becomes 2, -0.5 becomes -1,
    // and 2.49 becomes 2.
    WriteRect(env, rect, 0.5, 1.5, -0.5, 2.49);
    Java_com_halvorine_TileParam_addTileSet(env, param, NewJavaStringFromUtf8(env, "t/{}/{}/{}.hvm"), rect, 3, 4, 5);
    // A null template and a null rect add nothing, so exactly one tile set remains.
    Java_com_halvorine_TileParam_addTileSet(env, param, nullptr, nullptr, 0, 0, 0);
    const TileParam& sets = *PeerOf<TileParam>(env, param, TheJavaIds.tileParam.tileParamRef);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].fileNameTemplate, "t/{}/{}/{}.hvm");
    EXPECT_EQ(sets[0].tileRect, Rect(1, 2, -1, 2));
    EXPECT_EQ(sets[0].tileZoom, 3);
    EXPECT_EQ(sets[0].minDisplayZoom, 4);
    EXPECT_EQ(sets[0].maxDisplayZoom, 5);
    // destroy frees the native TileParam; the reference sets must not be used after this.
    Java_com_halvorine_TileParam_destroy(env, param);
    jobject none = HalvorineTest::JavaObjectWithPeer(env, "com/halvorine/TileParam");
    // This object was never constructed. addTileSet and destroy must both cope with the missing
    // peer without crashing.
    Java_com_halvorine_TileParam_addTileSet(env, none, nullptr, rect, 0, 0, 0);
    Java_com_halvorine_TileParam_destroy(env, none);

    // A view state read from text: all of it, or nothing.
    ViewState state;
    state.width = 640;
    state.viewCenter = Point2<double>(-0.1275, 51.5072);
    state.perspectiveParam.declination = 41;
    jclass type = env->FindClass("com/halvorine/ViewState");
    jobject java = env->NewObject(type, env->GetMethodID(type, "<init>", "()V"));
    const std::string before = Utf8Of(env, Java_com_halvorine_ViewState_toXml(env, java));
    EXPECT_EQ(before, ViewState().ToXml());
    // The first 40 characters of valid XML, cut off before the document ends.
    const std::string broken = state.ToXml().substr(0, 40);
    EXPECT_EQ(Java_com_halvorine_ViewState_readFromXml(env, java, NewJavaStringFromUtf8(env, broken)), ViewState().ReadFromXml(broken.c_str()));
    EXPECT_EQ(Utf8Of(env, Java_com_halvorine_ViewState_toXml(env, java)), before);
    // The full text reads with code 0, and writing it back gives the same XML, so every field set
    // above survives the round trip.
    EXPECT_EQ(Java_com_halvorine_ViewState_readFromXml(env, java, NewJavaStringFromUtf8(env, state.ToXml())), 0);
    EXPECT_EQ(Utf8Of(env, Java_com_halvorine_ViewState_toXml(env, java)), state.ToXml());
    EXPECT_FALSE(env->ExceptionCheck());
    }
