// The binding's conversions and its bitmap natives, called from C++ in a VM that holds the
// binding's classes, so that they run under the sanitizers. The Java tests (java/tests) call the
// natives from Java.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "android/binding.h"
#include "android/callback_bridge.h"
#include "android/pixel_copy.h"
#include "framework/map_object_group.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"
#include "support/java_vm.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

extern "C" {
// The natives under test, declared so that C++ can call them directly with the test's JNIEnv.
JNIEXPORT jbyteArray JNICALL Java_com_halvorine_Framework_bitmapData(JNIEnv*, jclass, jlong);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_bitmapWidth(JNIEnv*, jclass, jlong);
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_bitmapHeight(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL Java_com_halvorine_MapObject_initGlobals(JNIEnv*, jclass);
}

namespace {

/** The calling thread's JNIEnv, with the binding's classes initialised (Framework's first, as Java would). */
JNIEnv* Env()
    {
    // Null when there is no test VM or when this thread is not attached to it, which GetEnv
    // reports as not JNI_OK.
    JavaVM* vm = HalvorineTest::TestJavaVm();
    if (!vm)
        return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK)
        return nullptr;
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    // Runs once per process. Looking up a static method makes JNI initialise the Framework class,
    // and its initialiser fills the binding's identifiers. A failure is printed, and the cached
    // false then makes every later call return null.
    static const bool initialised = [jni]
        {
        jclass framework = jni->FindClass("com/halvorine/Framework");
        const bool found = framework && jni->GetStaticMethodID(framework, "color", "(Ljava/lang/String;)I");
        if (jni->ExceptionCheck())
            jni->ExceptionDescribe();
        return found;
        }();
    return initialised ? jni : nullptr;
    }

/** A new object of the class of com/halvorine by its constructor "()V". */
jobject NewJava(JNIEnv* aEnv, const char* aClass)
    {
    jclass type = aEnv->FindClass(aClass);
    jobject made = aEnv->NewObject(type, aEnv->GetMethodID(type, "<init>", "()V"));
    aEnv->DeleteLocalRef(type);
    return made;
    }

// Copies the UTF-16 that JText holds, so the result outlasts the JText and the jstring.
std::u16string JavaText(JNIEnv* aEnv, jstring aString)
    {
    const JText text(aEnv, aString);
    return std::u16string(reinterpret_cast<const char16_t*>(text.Data()), text.Length());
    }

std::u16string FieldText(JNIEnv* aEnv, jobject aObject, jfieldID aField)
    {
    return JavaText(aEnv, static_cast<jstring>(aEnv->GetObjectField(aObject, aField)));
    }

// Views an MString's UTF-16 units as a u16string, so that it can be compared with u"" literals.
std::u16string Text16(const MString& aText)
    {
    return std::u16string(reinterpret_cast<const char16_t*>(aText.Data()), aText.Length());
    }

} // namespace

TEST(Binding, DoublesRoundHalfAwayFromZero)
    {
    struct Case { double in; int32_t want; };
    // Halves round away from zero in both directions. Values beyond the int32 range, and infinity,
    // saturate at the nearer end instead of overflowing.
    const Case cases[] = {
        { 2.5, 3 }, { -2.5, -3 }, { 0.5, 1 }, { -0.5, -1 }, { 0.4999, 0 }, { 1.4999, 1 }, { -1.5001, -2 },
        { 0, 0 }, { -0.0, 0 }, { 2147483647.4, 2147483647 }, { -2147483648.4, -2147483647 - 1 },
        // Beyond the int range and not a number: held to the ends, not undefined.
        { 1e12, std::numeric_limits<int32_t>::max() }, { -1e12, std::numeric_limits<int32_t>::min() },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max() },
    };
    for (const Case& c: cases)
        EXPECT_EQ(RoundToInt(c.in), c.want) << c.in;
    // NaN has no nearer end and comes out as the int32 minimum.
    EXPECT_EQ(RoundToInt(std::nan("")), std::numeric_limits<int32_t>::min());
    }

TEST(Binding, PixelBytesAreReversedAndStopAtTheEnd)
    {
    const uint8_t source[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    uint8_t whole[12] = { };
    // Bytes are copied in groups of 4, and each group is reversed: 1 2 3 4 becomes 4 3 2 1.
    CopyReversedPixels(whole, sizeof whole, source, sizeof source);
    const uint8_t reversed[] = { 4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9 };
    EXPECT_EQ(std::memcmp(whole, reversed, sizeof whole), 0);

    // Only whole groups that fit both are copied: 7 bytes take one group, the rest stays.
    uint8_t part[7];
    std::memset(part, 0xEE, sizeof part);
    CopyReversedPixels(part, sizeof part, source, sizeof source);
    const uint8_t partWant[] = { 4, 3, 2, 1, 0xEE, 0xEE, 0xEE };
    EXPECT_EQ(std::memcmp(part, partWant, sizeof part), 0);
    uint8_t longer[16];
    std::memset(longer, 0xEE, sizeof longer);
    // The source is the limit here: 6 bytes hold one whole group, so only longer[0..3] are written
    // and longer[4] keeps its fill.
    CopyReversedPixels(longer, sizeof longer, source, 6);
    EXPECT_EQ(longer[0], 4);
    EXPECT_EQ(longer[4], 0xEE);
    }

TEST(Binding, BitmapDataComesAsRedGreenBlueAlpha)
    {
    REQUIRE_JAVA_ENV(env, Env());
    // Rows of 12 bytes for 2 pixels: the 4 bytes beyond the last pixel are copied with the row.
    auto bitmap = std::make_unique<Bitmap>(K32BitColorBitmap, 2, 2, 12, nullptr);
    for (int i = 0; i < 24; i++)
        bitmap->Data()[i] = uint8_t(i + 1);
    // ToPeer gives the jlong handle that Java would hold for the bitmap.
    const jlong handle = ToPeer(bitmap.get());
    EXPECT_EQ(Java_com_halvorine_Framework_bitmapWidth(env, nullptr, handle), 2);
    EXPECT_EQ(Java_com_halvorine_Framework_bitmapHeight(env, nullptr, handle), 2);
    jbyteArray data = Java_com_halvorine_Framework_bitmapData(env, nullptr, handle);
    ASSERT_NE(data, nullptr);
    // The array holds stride times height bytes, not width times height times 4.
    ASSERT_EQ(env->GetArrayLength(data), 24);
    jbyte bytes[24];
    env->GetByteArrayRegion(data, 0, 24, bytes);
    // Each group of 4 comes out reversed: for i = 0 the bytes 1 2 3 4 read as 4 3 2 1, so bytes[i]
    // is i + 4.
    for (int i = 0; i < 24; i += 4)
        {
        EXPECT_EQ(bytes[i], i + 4) << i;
        EXPECT_EQ(bytes[i + 1], i + 3) << i;
        EXPECT_EQ(bytes[i + 2], i + 2) << i;
        EXPECT_EQ(bytes[i + 3], i + 1) << i;
        }
    env->DeleteLocalRef(data);
    // A zero handle gives no array.
    EXPECT_EQ(Java_com_halvorine_Framework_bitmapData(env, nullptr, 0), nullptr);
    }

TEST(Binding, StringsCrossAsUtf16)
    {
    REQUIRE_JAVA_ENV(env, Env());
    // A null jstring reads as empty text and as empty UTF-8.
    EXPECT_EQ(JText(env, nullptr).Length(), 0u);
    EXPECT_EQ(Utf8Of(env, nullptr), "");
    // The text mixes code points of one and two UTF-16 units, so the Java length must equal the
    // String's length in units, not in characters.
    const String text(u"Stra\u00dfe \u6771\u4eac \U0001F5FA");
    jstring java = NewJavaString(env, text);
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(env->GetStringLength(java), jsize(text.Length()));
    EXPECT_EQ(JavaText(env, java), Text16(text));
    // Utf8Of gives standard UTF-8: the code point beyond the BMP becomes one 4-byte sequence, not
    // the two surrogate sequences of JNI's modified UTF-8.
    EXPECT_EQ(Utf8Of(env, java), "Stra\xc3\x9f" "e \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x97\xba");
    jstring empty = NewJavaString(env, String());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(env->GetStringLength(empty), 0);
    EXPECT_EQ(JText(env, empty).Length(), 0u);
    }

TEST(Binding, FindParamOverTheDefaults)
    {
    REQUIRE_JAVA_ENV(env, Env());
    FindParam defaults;
    // A null Java object leaves the FindParam exactly as constructed.
    ReadFindParam(env, nullptr, defaults);
    EXPECT_EQ(defaults.maxObjectCount, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.timeOut, 0.5);

    jobject java = NewJava(env, "com/halvorine/FindParam");
    ASSERT_NE(java, nullptr);
    const auto& ids = TheJavaIds.findParam;
    env->SetIntField(java, ids.maxObjectCount, 25);
    // Every bit is set, but only the low six survive the reading, as the 0x3F expected below
    // shows.
    env->SetIntField(java, ids.stringMatchMethod, 0xFFFF);
    env->SetObjectField(java, ids.layers, NewJavaString(env, String("city,country")));
    env->SetObjectField(java, ids.condition, NewJavaString(env, String("Name='Paris'")));
    env->SetBooleanField(java, ids.merge, JNI_TRUE);
    env->SetDoubleField(java, ids.timeOut, 2.25);
    FindParam param;
    ReadFindParam(env, java, param);
    EXPECT_EQ(param.maxObjectCount, 25u);
    EXPECT_EQ(param.stringMatchMethod.Bits(), 0x3F);
    EXPECT_EQ(Text16(param.layers), u"city,country");
    EXPECT_EQ(Text16(param.condition), u"Name='Paris'");
    // Null strings and geometries are the empty text and no region.
    EXPECT_EQ(param.text.Length(), 0u);
    EXPECT_EQ(param.attributes.Length(), 0u);
    // An unset clip reads as one empty contour, not as no contours.
    EXPECT_TRUE(param.clip.contours.size() == 1 && param.clip.contours[0].empty());
    EXPECT_TRUE(param.merge);
    EXPECT_EQ(param.timeOut, 2.25);
    }

TEST(Binding, AddressesRoundTrip)
    {
    REQUIRE_JAVA_ENV(env, Env());
    Address address;
    address.building = u"10";
    address.street = u"Downing Street";
    address.locality = u"London";
    address.country = u"United Kingdom";
    address.postCode = u"SW1A 2AA";
    jobject java = NewJava(env, "com/halvorine/Address");
    ASSERT_NE(java, nullptr);
    // SetAddress writes every member, island included, even though island was never set.
    SetAddress(env, java, address);
    // An empty member becomes an empty string, not null.
    jstring island = static_cast<jstring>(env->GetObjectField(java, TheJavaIds.address.island));
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(env->GetStringLength(island), 0);
    EXPECT_EQ(FieldText(env, java, TheJavaIds.address.postCode), u"SW1A 2AA");
    Address back;
    // ReadAddress overwrites every member. The Java object's feature is empty, so this text must
    // disappear.
    back.feature = u"stays only if Java has it";
    ReadAddress(env, java, back);
    EXPECT_EQ(back.ToStringWithLabels(), address.ToStringWithLabels());
    EXPECT_EQ(back.feature.Length(), 0u);
    }

TEST(Binding, BlendStylesRoundTripAndSkipNullElements)
    {
    REQUIRE_JAVA_ENV(env, Env());
    BlendStyleSet set;
    // A layer pattern and five colours per entry. The second entry has an empty name.
    set.push_back({ String("road/*"), Color(0xFF0000FF), Color(0x80FFFFFF), Color(0xFF000000), Color(0), Color(0x12345678) });
    set.push_back({ String(), Color(1), Color(2), Color(3), Color(4), Color(5) });
    jobjectArray java = NewBlendStyleArray(env, set);
    ASSERT_NE(java, nullptr);
    ASSERT_EQ(env->GetArrayLength(java), 2);
    // 0xFF0000FF does not fit a positive jint, so both sides are compared as jint bit patterns.
    EXPECT_EQ(env->GetIntField(env->GetObjectArrayElement(java, 0), TheJavaIds.blendStyle.mainColor), jint(0xFF0000FF));

    // A null element between the two is skipped on the way in.
    jobjectArray withGap = env->NewObjectArray(3, TheJavaIds.blendStyle.cls, nullptr);
    env->SetObjectArrayElement(withGap, 0, env->GetObjectArrayElement(java, 0));
    env->SetObjectArrayElement(withGap, 2, env->GetObjectArrayElement(java, 1));
    BlendStyleSet back;
    ReadBlendStyleSet(env, withGap, back);
    // Only the two real entries come back, in order, equal to the originals.
    EXPECT_EQ(back, set);
    BlendStyleSet none;
    // A null array reads as an empty set.
    ReadBlendStyleSet(env, nullptr, none);
    EXPECT_TRUE(none.empty());
    }

TEST(Binding, MapObjectsAreHandedOverToJava)
    {
    REQUIRE_JAVA_ENV(env, Env());
    std::vector<std::unique_ptr<MapObject>> none;
    // An empty vector gives null, not an empty array.
    EXPECT_EQ(NewMapObjectArray(env, none, nullptr), nullptr);

    std::vector<std::unique_ptr<MapObject>> objects;
    objects.push_back(std::make_unique<CBasicMapObject>(Point(10, 20), RefCountedString("city"), nullptr, 0, 7));
    objects.push_back(std::make_unique<CBasicMapObject>(Point(30, 40), RefCountedString("city"), nullptr, 0, 8));
    const MapObject* first = objects[0].get();
    // The address is only stored and compared as each element's frameworkRef.
    auto* framework = reinterpret_cast<Framework*>(uintptr_t(0x1000));
    jobjectArray java = NewMapObjectArray(env, objects, framework);
    ASSERT_NE(java, nullptr);
    ASSERT_EQ(env->GetArrayLength(java), 2);
    // Making the array takes ownership: each vector slot is released and left null.
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(objects[1], nullptr);
    for (jsize i = 0; i < 2; i++)
        {
        jobject element = env->GetObjectArrayElement(java, i);
        // PeerOf reads the native pointer out of the element's objectRef field.
        auto* object = PeerOf<MapObject>(env, element, TheJavaIds.mapObject.objectRef);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Id(), uint64_t(7 + i));
        if (i == 0)
            {
            // The element wraps the same object, not a copy.
            EXPECT_EQ(object, first);
            }
        EXPECT_EQ(PeerOf<Framework>(env, element, TheJavaIds.mapObject.frameworkRef), framework);
        // The Java object owns it; its destroy native is not at hand here.
        delete object;
        }

    // Two groups: the first named with one object, the second default with no name and no objects.
    std::vector<MapObjectGroup> groups(2);
    groups[0].name = u"Paris";
    groups[0].objects.push_back(std::make_unique<CBasicMapObject>(Point(1, 2), RefCountedString("city"), nullptr, 0, 9));
    jobjectArray javaGroups = NewMapObjectGroupArray(env, groups, framework);
    ASSERT_NE(javaGroups, nullptr);
    ASSERT_EQ(env->GetArrayLength(javaGroups), 2);
    jobject paris = env->GetObjectArrayElement(javaGroups, 0);
    EXPECT_EQ(FieldText(env, paris, TheJavaIds.mapObjectGroup.name), u"Paris");
    auto parisObjects = static_cast<jobjectArray>(env->GetObjectField(paris, TheJavaIds.mapObjectGroup.mapObjectArray));
    ASSERT_NE(parisObjects, nullptr);
    // Frees the one object that the Paris group handed to Java.
    delete PeerOf<MapObject>(env, env->GetObjectArrayElement(parisObjects, 0), TheJavaIds.mapObject.objectRef);
    // A group without objects: an empty name as an empty string, and no array.
    jobject unnamed = env->GetObjectArrayElement(javaGroups, 1);
    EXPECT_EQ(FieldText(env, unnamed, TheJavaIds.mapObjectGroup.name), u"");
    EXPECT_EQ(env->GetObjectField(unnamed, TheJavaIds.mapObjectGroup.mapObjectArray), nullptr);
    std::vector<MapObjectGroup> noGroups;
    // No groups give null, as no objects did above.
    EXPECT_EQ(NewMapObjectGroupArray(env, noGroups, framework), nullptr);
    }

TEST(Binding, InitialisingMapObjectAfterFrameworkChangesNothing)
    {
    REQUIRE_JAVA_ENV(env, Env());
    // FindParam caches its own identifiers as it initialises, which looking up a static method
    // brings about: they are among those that must stay as they are.
    jclass findParam = env->FindClass("com/halvorine/FindParam");
    ASSERT_NE(findParam, nullptr);
    ASSERT_NE(env->GetStaticMethodID(findParam, "initGlobals", "()V"), nullptr);
    // Framework's initialisation, set off by Env(), has already filled TheJavaIds. This snapshot
    // includes FindParam's identifiers, which the lookup just above initialised.
    const TJavaIds before = TheJavaIds;
    jclass mapObject = env->FindClass("com/halvorine/MapObject");
    ASSERT_NE(mapObject, nullptr);
    Java_com_halvorine_MapObject_initGlobals(env, mapObject);
    // The whole struct must match byte for byte: MapObject's initGlobals, run after Framework's,
    // must leave every identifier unchanged.
    EXPECT_EQ(std::memcmp(&before, &TheJavaIds, sizeof before), 0);
    // These checks make sure that the equality is not between two empty tables.
    EXPECT_NE(TheJavaIds.match.found, nullptr);
    EXPECT_NE(TheJavaIds.mapObject.cls, nullptr);
    EXPECT_NE(TheJavaIds.findParam.timeOut, nullptr);
    }

namespace {

/**
A Java FindHandler whose handler method adds what it is given to the list: a proxy made by
java.beans.EventHandler, which passes the call's argument to the list's "add".
*/
jobject NewRecordingFindHandler(JNIEnv* aEnv, jobject aList)
    {
    // EventHandler builds a proxy of the FindHandler interface. An empty event property name
    // passes the call's argument itself to "add", while a null one would call "add" with no
    // argument.
    jclass eventHandler = aEnv->FindClass("java/beans/EventHandler");
    jclass handlerInterface = aEnv->FindClass("com/halvorine/FindHandler");
    if (!eventHandler || !handlerInterface)
        return nullptr;
    jmethodID create = aEnv->GetStaticMethodID(eventHandler, "create",
                                               "(Ljava/lang/Class;Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
    return aEnv->CallStaticObjectMethod(eventHandler, create, handlerInterface, aList, aEnv->NewStringUTF("add"), aEnv->NewStringUTF(""));
    }

} // namespace

TEST(Binding, FindCompletionHandsTheObjectsToTheHandler)
    {
    REQUIRE_JAVA_ENV(env, Env());
    jclass listClass = env->FindClass("java/util/ArrayList");
    jobject list = env->NewObject(listClass, env->GetMethodID(listClass, "<init>", "()V"));
    jobject handler = NewRecordingFindHandler(env, list);
    ASSERT_NE(handler, nullptr);
    auto* framework = reinterpret_cast<Framework*>(uintptr_t(0x2000));
    TFindCompletion completion;
    // The completion calls the Java handler with the Java objects made from what it is given.
    ASSERT_EQ(NewFindCompletion(env, framework, handler, completion), KErrorNone);

    auto found = std::make_unique<std::vector<std::unique_ptr<MapObject>>>();
    found->push_back(std::make_unique<CBasicMapObject>(Point(5, 6), RefCountedString("city"), nullptr, 0, 42));
    // The vector is handed over, and its object moves into a Java array that the handler adds to
    // the list.
    completion(std::move(found));
    // Nothing found: the handler is told null. The completion is called once per request; a
    // second completion shows it.
    TFindCompletion empty;
    ASSERT_EQ(NewFindCompletion(env, framework, handler, empty), KErrorNone);
    // An empty result is passed on as null.
    empty(std::make_unique<std::vector<std::unique_ptr<MapObject>>>());

    jmethodID size = env->GetMethodID(listClass, "size", "()I");
    jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
    // One entry per completion called: the array, then null.
    ASSERT_EQ(env->CallIntMethod(list, size), 2);
    auto objects = static_cast<jobjectArray>(env->CallObjectMethod(list, get, 0));
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(env->GetArrayLength(objects), 1);
    jobject object = env->GetObjectArrayElement(objects, 0);
    auto* native = PeerOf<MapObject>(env, object, TheJavaIds.mapObject.objectRef);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->Id(), 42u);
    EXPECT_EQ(PeerOf<Framework>(env, object, TheJavaIds.mapObject.frameworkRef), framework);
    // The Java object owns the native object now, so the test frees it itself.
    delete native;
    EXPECT_EQ(env->CallObjectMethod(list, get, 1), nullptr);

    // A handler without the method is refused, and so is none.
    TFindCompletion refused;
    // A handler whose class lacks the method is refused. The failed lookup also leaves no Java
    // exception pending, as the last check shows.
    EXPECT_EQ(NewFindCompletion(env, framework, list, refused), KErrorInvalidParameter);
    EXPECT_EQ(NewFindCompletion(env, framework, nullptr, refused), KErrorInvalidParameter);
    EXPECT_FALSE(env->ExceptionCheck());
    }
