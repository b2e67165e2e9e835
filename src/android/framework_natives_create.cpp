// The natives of the Java Framework that create and configure the engine, hand its map and tiles
// to Java as pixels and manage its notices; and Util's version texts.

#include <limits>
#include <memory>
#include <string>

#include "android/binding.h"
#include "android/pixel_copy.h"
#include "android/platform_log.h"
#include "core/block_cache.h"
#include "core/version.h"
#include "framework/framework.h"
#include "framework/legend.h"
#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"
#include "render/notice.h"
#include "routing/location_match_param.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

// Implements the natives of the Java Framework and Util classes. create or createWithParam stores
// the engine's address in the Java object's frameworkRef field, later natives find it through
// FrameworkOf or OnFramework and return a fixed default when it is missing, and destroy deletes
// it, so create must come first and destroy last. Map and tile pixels reach Java through
// CopyPixelsToJava, which reverses the bytes of each 4-byte group. Bitmap handles are addresses
// passed as longs and freed by destroyBitmap. Legend-bearing notices install a native copy of the
// Java-owned legend.
void CopyReversedPixels(uint8_t* aDestination, size_t aDestinationBytes, const uint8_t* aSource, size_t aSourceBytes)
    {
    // Copies only as many bytes as both buffers hold, so a short destination truncates the image
    // instead of overrunning.
    const size_t n = aSourceBytes < aDestinationBytes ? aSourceBytes : aDestinationBytes;
    // Only whole 4-byte groups are copied; with n = 10, groups at 0 and 4 are written and the last
    // 2 destination bytes stay as they were.
    for (size_t i = 0; i + 4 <= n; i += 4)
        {
        // Each group is written in reverse order: source bytes A B C D at offset i become D C B A.
        aDestination[i] = aSource[i + 3];
        aDestination[i + 1] = aSource[i + 2];
        aDestination[i + 2] = aSource[i + 1];
        aDestination[i + 3] = aSource[i];
        }
    }

void CopyPixelsToJava(JNIEnv* aEnv, jarray aArray, size_t aElementSize, const BitmapView& aBitmap)
    {
    // A null array, missing pixel data, or a zero or negative row size or height leaves the array
    // untouched.
    if (!aArray || !aBitmap.Data() || aBitmap.RowBytes() <= 0 || aBitmap.Height() <= 0)
        return;
    // aElementSize converts the element count to bytes: 4 for a jint array, 1 for a byte array.
    // For example, 100 jints give 400 bytes.
    const size_t arrayBytes = size_t(aEnv->GetArrayLength(aArray)) * aElementSize;
    // Between this call and the release, no other JNI call may be made; the copy in between is
    // plain memory work.
    void* storage = aEnv->GetPrimitiveArrayCritical(aArray, nullptr);
    if (!storage)
        {
        // A failed pin may leave a pending exception; it is cleared so the Java caller sees only
        // an untouched array.
        aEnv->ExceptionClear();
        return;
        }
    // The source size is row bytes times height, so row padding is copied too; 10 rows of 48 bytes
    // give 480 bytes, of which a 400-byte array takes the first 400.
    CopyReversedPixels(static_cast<uint8_t*>(storage), arrayBytes, aBitmap.Data(), size_t(aBitmap.RowBytes()) * size_t(aBitmap.Height()));
    // Mode 0 writes the data back to the Java array if the VM gave a copy, and releases the
    // buffer.
    aEnv->ReleasePrimitiveArrayCritical(aArray, storage, 0);
    }

} // namespace HalvorineAndroidAPI

namespace {

/** The bitmap behind a Java bitmap handle. */
Bitmap* BitmapOf(jlong aHandle)
    {
    // The handle is taken as an address without any check, so it must come from a live Bitmap.
    return reinterpret_cast<Bitmap*>(static_cast<intptr_t>(aHandle));
    }

/** The three version texts, made once, on the first call, whichever thread makes it. */
class VersionTexts
    {
    public:
    static const VersionTexts& Get()
        {
        // A function-local static is initialized once; the language makes concurrent first calls
        // wait for that initialization.
        static const VersionTexts texts;
        return texts;
        }

    String description;
    String version;
    String build;

    private:
    // Private so the only instance is the one Get makes.
    VersionTexts():
        description(Description()),
        version(Version()),
        build(Build())
        {
        }
    };

/** Installs a notice with a copy of the Java legend (none for null): setLegend, setScaleBar and setTurnInstructions. */
template<class F> jint SetNoticeWithLegend(JNIEnv* aEnv, jobject aPosition, jobject aLegend, F&& aInstall)
    {
    // A missing position is a caller error, while a position or legend without a native peer is
    // reported as KErrorNoMemory.
    if (!aPosition)
        return KErrorInvalidParameter;
    const NoticePosition* position = PeerOf<NoticePosition>(aEnv, aPosition, TheJavaIds.noticePosition.ref);
    if (!position)
        return KErrorNoMemory;
    // Stays empty for a null legend, so the notice is installed without one.
    std::unique_ptr<Legend> copy;
    if (aLegend)
        {
        const Legend* legend = PeerOf<Legend>(aEnv, aLegend, TheJavaIds.legend.legendRef);
        if (!legend)
            return KErrorNoMemory;
        Result result = KErrorNone;
        // The engine receives its own copy, so the Java Legend keeps its native object and can
        // change or free it later.
        copy = Legend::Copy(result, *legend);
        // A failed copy that left no error code is reported as KErrorNoMemory.
        if (!copy)
            return result ? result : KErrorNoMemory;
        }
    // The install runs through Guarded, and its Result becomes the return code.
    return Guarded([&] { return aInstall(*position, std::move(copy)); });
    }

/** The code of Framework::New; the new Framework's address, or 0, in frameworkRef. */
jint StoreNewFramework(JNIEnv* aEnv, jobject aThis, const Framework::Param& aParam)
    {
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework;
    // Guarded's Result is what the Java caller gets; a null framework with no error code from New
    // becomes KErrorGeneral.
    result = Guarded([&]
        {
        Result made = KErrorNone;
        framework = Framework::New(made, aParam);
        return framework ? KErrorNone : (made ? made : KErrorGeneral);
        });
    // Written even on failure, when the released pointer is null, so a failed create leaves the
    // field cleared. From here the Java object owns the engine until destroy.
    aEnv->SetLongField(aThis, TheJavaIds.framework.frameworkRef, ToPeer(framework.release()));
    return result;
    }

} // namespace

extern "C" {

// File names go through StringOf and the key as UTF-8; the view size is passed on without checks.
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_create(JNIEnv* aEnv, jobject aThis, jstring aMapFileName, jstring aKey,
                                                            jstring aStyleSheetFileName, jstring aFontFileName, jint aWidth,
                                                            jint aHeight)
    {
    LogDebug("entering Framework.create");
    Framework::Param param;
    param.mapFileName = StringOf(aEnv, aMapFileName);
    param.styleSheetFileName = StringOf(aEnv, aStyleSheetFileName);
    param.fontFileName = StringOf(aEnv, aFontFileName);
    param.viewWidth = aWidth;
    param.viewHeight = aHeight;
    param.key = Utf8Of(aEnv, aKey);
    return StoreNewFramework(aEnv, aThis, param);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_createWithParam(JNIEnv* aEnv, jobject aThis, jobject aParam, jint aFilePolicy)
    {
    LogDebug("entering Framework.createWithParam");
    if (!aParam)
        {
        // Clears frameworkRef so a null parameter object leaves no engine behind, as a failed
        // create does.
        aEnv->SetLongField(aThis, TheJavaIds.framework.frameworkRef, 0);
        return KErrorInvalidParameter;
        }
    const auto& ids = TheJavaIds.frameworkParam;
    // Reads one string field, converts it with the given function, and deletes the field's local
    // reference, so repeated calls do not use up the native frame's local references.
    auto text = [&](jfieldID aField, auto aConvert)
        {
        jstring value = static_cast<jstring>(aEnv->GetObjectField(aParam, aField));
        auto converted = aConvert(aEnv, value);
        if (value)
            aEnv->DeleteLocalRef(value);
        return converted;
        };
    Framework::Param param;
    param.mapFileName = text(ids.mapFileName, StringOf);
    param.styleSheetFileName = text(ids.styleSheetFileName, StringOf);
    // The style sheet text is read as UTF-8, unlike the file names.
    param.styleSheetText = text(ids.styleSheetText, Utf8Of);
    param.fontFileName = text(ids.fontFileName, StringOf);
    param.viewWidth = aEnv->GetIntField(aParam, ids.viewWidth);
    param.viewHeight = aEnv->GetIntField(aParam, ids.viewHeight);
    param.key = text(ids.key, Utf8Of);
    // The Java integer is cast directly to FilePolicy without any range check.
    param.filePolicy = FilePolicy(aFilePolicy);
    return StoreNewFramework(aEnv, aThis, param);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // Deletes the engine owned through frameworkRef; any later native on this object depends on
    // what FrameworkOf then finds.
    delete FrameworkOf(aEnv, aThis);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_configure(JNIEnv* aEnv, jobject aThis, jstring aFileName)
    {
    // Returns KErrorInvalidParameter when there is no engine; otherwise it returns the result of
    // Configure.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.Configure(String(JText(aEnv, aFileName))); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setProviderParam(JNIEnv* aEnv, jobject aThis, jstring aKey, jstring aValue)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.SetProviderParam(Utf8Of(aEnv, aKey), Utf8Of(aEnv, aValue)); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_readFromUrl(JNIEnv* aEnv, jclass, jstring aUrl, jstring aBody)
    {
    // status starts at 0, so a status that ReadFromUrl never sets counts as a failure in the check
    // below.
    int status = 0;
    std::string body;
    Guarded([&]
        {
        body = Framework::ReadFromUrl(Utf8Of(aEnv, aUrl), Utf8Of(aEnv, aBody), status);
        return KErrorNone;
        });
    // Any status outside 200 to 299 is only logged; the body is returned either way, so the Java
    // caller cannot tell success from failure by the return value alone.
    if (status < 200 || status > 299)
        PlatformLogPrint(KLogPriorityDebug, "Halvorine", "readFromURL failed with status: %d", status);
    return NewJavaStringFromUtf8(aEnv, body);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_color(JNIEnv* aEnv, jclass, jstring aText)
    {
    const JText text(aEnv, aText);
    // An empty text returns 0 without parsing.
    if (!text.Length())
        return 0;
    // value is set only if the lambda runs to the end, so otherwise the native returns 0.
    uint32_t value = 0;
    Guarded([&]
        {
        value = Color(text).Value();
        return KErrorNone;
        });
    return jint(value);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadFont(JNIEnv* aEnv, jobject aThis, jstring aFileName)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return aFramework.LoadFont(String(JText(aEnv, aFileName))); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadIcon(JNIEnv* aEnv, jobject aThis, jstring aFileName, jstring aId, jint aHotSpotX,
                                                              jint aHotSpotY, jint aLabelX, jint aLabelY)
    {
    // Hot spot and label positions are passed as points in the units the Java caller gave.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        {
        return aFramework.LoadIcon(String(JText(aEnv, aFileName)), String(JText(aEnv, aId)), Point(aHotSpotX, aHotSpotY),
                                   Point(aLabelX, aLabelY));
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_unloadIcon(JNIEnv* aEnv, jobject aThis, jstring aId)
    {
    // Does nothing when there is no engine; the void form of OnFramework takes no default.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.UnloadIcon(String(JText(aEnv, aId))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setResolutionDpi(JNIEnv* aEnv, jobject aThis, jdouble aDpi)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetResolutionDpi(aDpi); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_resolutionDpi(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        { return aFramework.ResolutionDpi(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setNavigatorParam(JNIEnv* aEnv, jobject aThis, jobject aParam)
    {
    // A null Java object applies a default-constructed NavigatorParam rather than leaving the
    // current setting.
    NavigatorParam param;
    if (aParam)
        {
        const auto& ids = TheJavaIds.navigatorParam;
        param.minimumFixDistance = aEnv->GetIntField(aParam, ids.minimumFixDistance);
        param.routeDistanceTolerance = aEnv->GetIntField(aParam, ids.routeDistanceTolerance);
        param.routeTimeTolerance = aEnv->GetIntField(aParam, ids.routeTimeTolerance);
        // ToBool converts the jboolean before it is stored in the native struct.
        param.navigationEnabled = ToBool(aEnv->GetBooleanField(aParam, ids.navigationEnabled));
        }
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetNavigatorParam(param); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_navigatorParam(JNIEnv* aEnv, jobject aThis)
    {
    // Returns null both when there is no engine and when the Java object cannot be made.
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    // Taken by value, so the Java object is filled from a snapshot of the setting.
    const NavigatorParam param = framework->NavigatorParam();
    const auto& ids = TheJavaIds.navigatorParam;
    jobject java = NewObjectOf(aEnv, ids.cls);
    if (!java)
        return nullptr;
    aEnv->SetIntField(java, ids.minimumFixDistance, param.minimumFixDistance);
    aEnv->SetIntField(java, ids.routeDistanceTolerance, param.routeDistanceTolerance);
    aEnv->SetIntField(java, ids.routeTimeTolerance, param.routeTimeTolerance);
    aEnv->SetBooleanField(java, ids.navigationEnabled, param.navigationEnabled);
    return java;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setLocationMatchParam(JNIEnv* aEnv, jobject aThis, jobject aParam)
    {
    // As with the navigator, a null object applies a default-constructed LocationMatchParam.
    LocationMatchParam param;
    if (aParam)
        {
        const auto& ids = TheJavaIds.locationMatchParam;
        param.locationAccuracyInMeters = aEnv->GetDoubleField(aParam, ids.locationAccuracyInMeters);
        param.headingAccuracyInDegrees = aEnv->GetDoubleField(aParam, ids.headingAccuracyInDegrees);
        param.maxRoadDistanceInMeters = aEnv->GetDoubleField(aParam, ids.maxRoadDistanceInMeters);
        }
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetLocationMatchParam(param); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_locationMatchParam(JNIEnv* aEnv, jobject aThis)
    {
    // Mirrors navigatorParam: a new Java object filled from a copy of the engine's three accuracy
    // values.
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    const LocationMatchParam param = framework->LocationMatchParam();
    const auto& ids = TheJavaIds.locationMatchParam;
    jobject java = NewObjectOf(aEnv, ids.cls);
    if (!java)
        return nullptr;
    aEnv->SetDoubleField(java, ids.locationAccuracyInMeters, param.locationAccuracyInMeters);
    aEnv->SetDoubleField(java, ids.headingAccuracyInDegrees, param.headingAccuracyInDegrees);
    aEnv->SetDoubleField(java, ids.maxRoadDistanceInMeters, param.maxRoadDistanceInMeters);
    return java;
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Util_description(JNIEnv* aEnv, jclass)
    {
    // Each call makes a new Java string from the cached native text; the text itself is built only
    // once.
    return NewJavaString(aEnv, VersionTexts::Get().description);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Util_version(JNIEnv* aEnv, jclass)
    {
    return NewJavaString(aEnv, VersionTexts::Get().version);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Util_build(JNIEnv* aEnv, jclass)
    {
    return NewJavaString(aEnv, VersionTexts::Get().build);
    }

// Drawing options: each setter returns the setting before.

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_setDraw3DBuildings(JNIEnv* aEnv, jobject aThis, jboolean aDraw)
    {
    // With no engine every boolean option reads false and every numeric one reads 0, so a missing
    // engine looks like a cleared option.
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.SetDraw3DBuildings(ToBool(aDraw)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_draw3DBuildings(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.Draw3DBuildings(); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_setAnimateTransitions(JNIEnv* aEnv, jobject aThis, jboolean aAnimate)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.SetAnimateTransitions(ToBool(aAnimate)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_animateTransitions(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.AnimateTransitions(); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_setLabelFPS(JNIEnv* aEnv, jobject aThis, jdouble aFps)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        { return aFramework.SetLabelFPS(aFps); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_labelFPS(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework) { return aFramework.LabelFPS(); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_setFixedLabels(JNIEnv* aEnv, jobject aThis, jboolean aFixed)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.SetFixedLabels(ToBool(aFixed)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_fixedLabels(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.FixedLabels(); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_setLabelUpAngle(JNIEnv* aEnv, jobject aThis, jdouble aDegrees)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        { return aFramework.SetLabelUpAngle(aDegrees); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_labelUpAngle(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        { return aFramework.LabelUpAngle(); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_clipBackgroundToMapBounds(JNIEnv* aEnv, jobject aThis, jboolean aClip)
    {
    // Though named like a getter, this passes the new setting to the engine.
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.ClipBackgroundToMapBounds(ToBool(aClip)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setTileOverSizeZoomLevels(JNIEnv* aEnv, jobject aThis, jint aLevels)
    {
    // Returns the engine's result code, or KErrorInvalidParameter when there is no engine.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return jint(aFramework.SetTileOverSizeZoomLevels(aLevels)); });
    }

// Bitmaps.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getMapInternal(JNIEnv* aEnv, jobject aThis, jintArray aPixels)
    {
    // The array is checked before the engine, so a null array is an error even when there is no
    // engine.
    if (!aPixels)
        return KErrorInvalidParameter;
    Result result = KErrorNone;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    // Failure is either an error code or a null bitmap without one; the second becomes
    // KErrorGeneral.
    const BitmapView* bitmap = framework->MapBitmap(result);
    if (result || !bitmap)
        return result ? result : KErrorGeneral;
    // Copies whichever is shorter of the view and the array, so the Java caller must size the
    // array to the view to get the whole map.
    CopyPixelsToJava(aEnv, aPixels, sizeof(jint), *bitmap);
    return KErrorNone;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_getTileInternal(JNIEnv* aEnv, jobject aThis, jintArray aPixels, jint aTileSize,
                                                                     jint aZoom, jint aX, jint aY)
    {
    if (!aPixels)
        return KErrorInvalidParameter;
    Result result = KErrorNone;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    // The tile is a Bitmap held by value here and freed when this native returns, after the copy.
    const Bitmap tile = framework->TileBitmap(result, aTileSize, aZoom, aX, aY, nullptr);
    if (result)
        return result;
    // Copies as much of the tile as fits in the array, reversing each 4-byte group as
    // CopyPixelsToJava does.
    CopyPixelsToJava(aEnv, aPixels, sizeof(jint), tile);
    return KErrorNone;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_bitmapWidth(JNIEnv*, jclass, jlong aBitmap)
    {
    // A zero handle reads as size 0 instead of being dereferenced.
    return aBitmap ? BitmapOf(aBitmap)->Width() : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_bitmapHeight(JNIEnv*, jclass, jlong aBitmap)
    {
    return aBitmap ? BitmapOf(aBitmap)->Height() : 0;
    }

JNIEXPORT jbyteArray JNICALL Java_com_halvorine_Framework_bitmapData(JNIEnv* aEnv, jclass, jlong aBitmap)
    {
    if (!aBitmap)
        return nullptr;
    const Bitmap& bitmap = *BitmapOf(aBitmap);
    // The product is taken in 64 bits so large images cannot overflow; 4096 row bytes by 600000
    // rows gives 2457600000, above the jsize maximum, so null is returned.
    const int64_t bytes = int64_t(bitmap.RowBytes()) * int64_t(bitmap.Height());
    if (bytes < 0 || bytes > std::numeric_limits<jsize>::max())
        return nullptr;
    // A failed allocation leaves a pending exception, which is cleared so the Java caller just
    // gets null.
    jbyteArray array = aEnv->NewByteArray(jsize(bytes));
    if (!array)
        {
        aEnv->ExceptionClear();
        return nullptr;
        }
    // The array was sized to the bitmap's bytes, so every whole 4-byte group is copied.
    CopyPixelsToJava(aEnv, array, 1, bitmap);
    return array;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_destroyBitmap(JNIEnv*, jclass, jlong aBitmap)
    {
    // The handle must not be used after this, including by bitmapWidth, bitmapHeight or
    // bitmapData.
    delete BitmapOf(aBitmap);
    }

// Notices.

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_copyright(JNIEnv* aEnv, jobject aThis)
    {
    // A null Java string when there is no engine.
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        { return NewJavaString(aEnv, aFramework.Copyright()); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setCopyrightNoticeHelper(JNIEnv* aEnv, jobject aThis, jstring aText,
                                                                              jboolean aMapCopyright)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return;
    if (ToBool(aMapCopyright))
        framework->SetCopyrightNotice();
    else
        framework->SetCopyrightNotice(String(JText(aEnv, aText)));
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setLegend(JNIEnv* aEnv, jobject aThis, jobject aPosition, jobject aLegend)
    {
    // The engine is checked before the position, so a missing engine hides any other parameter
    // error.
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    return SetNoticeWithLegend(aEnv, aPosition, aLegend, [&](const NoticePosition& aAt, std::unique_ptr<Legend> aCopy)
        { return framework->SetLegend(aAt, std::move(aCopy)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setScaleBar(JNIEnv* aEnv, jobject aThis, jobject aPosition, jobject aLegend)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    return SetNoticeWithLegend(aEnv, aPosition, aLegend, [&](const NoticePosition& aAt, std::unique_ptr<Legend> aCopy)
        { return framework->SetScaleBar(aAt, std::move(aCopy)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setTurnInstructions(JNIEnv* aEnv, jobject aThis, jobject aPosition, jobject aLegend,
                                                                         jboolean aAbbreviate)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    // aAbbreviate goes straight to the engine; the legend copy and position handling match
    // setLegend and setScaleBar.
    return SetNoticeWithLegend(aEnv, aPosition, aLegend, [&](const NoticePosition& aAt, std::unique_ptr<Legend> aCopy)
        { return framework->SetTurnInstructions(aAt, std::move(aCopy), ToBool(aAbbreviate)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableLegend(JNIEnv* aEnv, jobject aThis, jboolean aEnable)
    {
    // Only switches the notice on or off; the notice itself is installed by setLegend.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.EnableLegend(ToBool(aEnable)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableScaleBar(JNIEnv* aEnv, jobject aThis, jboolean aEnable)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.EnableScaleBar(ToBool(aEnable)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableTurnInstructions(JNIEnv* aEnv, jobject aThis, jboolean aEnable)
    {
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        { aFramework.EnableTurnInstructions(ToBool(aEnable)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setTurnInstructionText(JNIEnv* aEnv, jobject aThis, jstring aText)
    {
    // The text is converted to a native String before the engine call.
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        { aFramework.SetTurnInstructionText(String(JText(aEnv, aText))); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_turnInstructionText(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        { return NewJavaString(aEnv, aFramework.TurnInstructionText()); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_drawNoticesAutomatically(JNIEnv* aEnv, jobject aThis, jboolean aAutomatic)
    {
    // Does nothing when there is no engine.
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        { aFramework.DrawNoticesAutomatically(ToBool(aAutomatic)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_hasNotices(JNIEnv* aEnv, jobject aThis)
    {
    // Reads false when there is no engine.
    return OnFramework(aEnv, aThis, jboolean(JNI_FALSE), [&](Framework& aFramework)
        { return aFramework.HasNotices(); });
    }

} // extern "C"
