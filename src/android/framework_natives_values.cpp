// The natives of the Java Framework that copy map objects into writable maps, set style-sheet
// variables, night mode, monochrome and blend styles, convert coordinates, measure geometries,
// give terrain heights and height profiles, and format texts in the locale and units.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "android/route_handles.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "geometry/point.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/map_object.h"
#include "render/map.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI::ValueNatives {

/**
A height in metres as a Java int: cut towards zero (12.9 gives 12, -3.7 gives -3). Heights beyond
the int range are held to it and one that is not a number is the unknown height, rather than
casts whose result is undefined.
*/
jint HeightToInt(double aHeight)
    {
    // A NaN must be caught first: every comparison with it is false, so it would otherwise pass
    // both range checks and reach the cast. It becomes -32768, the same value the height native
    // returns when it has no height.
    if (std::isnan(aHeight))
        return jint(-32768);
    // 2147483647.0 is exactly representable as a double, so the bound is exact. For example, 3e9
    // comes out as INT32_MAX.
    if (aHeight >= 2147483647.0)
        return INT32_MAX;
    // The lower bound works the same way: -5e9 gives INT32_MIN.
    if (aHeight <= -2147483648.0)
        return INT32_MIN;
    // Only values strictly inside the int range get here, so the cast after truncation is defined.
    return jint(std::trunc(aHeight));
    }

/** A new Java HeightProfilePoint array of the samples; an element that cannot be made stays null. */
jobjectArray NewHeightProfileArray(JNIEnv* aEnv, const std::vector<HeightProfilePoint>& aProfile)
    {
    // Holds the cached class and field ids of HeightProfilePoint, so no lookup is needed per
    // sample.
    const auto& ids = TheJavaIds.heightProfilePoint;
    // The array has one slot per sample, and each slot starts out null until it is filled below.
    jobjectArray array = NewObjectArrayOf(aEnv, jsize(aProfile.size()), ids.cls);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < aProfile.size(); i++)
        {
        // If one element cannot be made, only that slot is skipped. The later samples are still
        // written at their own indices, so index i always matches sample i.
        jobject point = NewObjectOf(aEnv, ids.cls);
        if (!point)
            continue;
        const HeightProfilePoint& sample = aProfile[i];
        aEnv->SetDoubleField(point, ids.longitude, sample.longitude);
        aEnv->SetDoubleField(point, ids.latitude, sample.latitude);
        aEnv->SetDoubleField(point, ids.heightInMeters, sample.heightInMeters);
        aEnv->SetDoubleField(point, ids.timeInSeconds, sample.timeInSeconds);
        aEnv->SetDoubleField(point, ids.distanceInMeters, sample.distanceInMeters);
        // The local reference is freed once it is stored. Without this, a long profile would use
        // one local reference per sample, and JNI limits how many a native call may hold.
        aEnv->SetObjectArrayElement(array, jsize(i), point);
        aEnv->DeleteLocalRef(point);
        }
    return array;
    }

/**
The Java form (by aConvert) of what the operation makes with the calling Java Framework's engine:
a text or a blend style set; null without an engine, or on a failure.
*/
template<class V, class F, class C> auto NewFromFramework(JNIEnv* aEnv, jobject aThis, F&& aMake, C&& aConvert)
    {
    using TJava = decltype(aConvert(aEnv, std::declval<const V&>()));
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return TJava(nullptr);
    // V is default-constructed here and only assigned inside the guard. So V must be
    // default-constructible and assignable.
    V value;
    // The lambda itself always returns KErrorNone, so any other code comes from Guarded. The value
    // is then not converted and null is returned.
    if (Guarded([&]
        {
        value = aMake(*framework);
        return KErrorNone;
        }))
        return TJava(nullptr);
    // The conversion to a Java object runs outside the guard, after the engine call has finished.
    return aConvert(aEnv, value);
    }

/** Sets a mode of the style (night mode, monochrome) and returns the mode before; false without an engine. */
jboolean SetFlag(JNIEnv* aEnv, jobject aThis, jboolean aOn, bool (Framework::*aSet)(bool))
    {
    // The member-function pointer lets night mode and monochrome share this one body. A failing
    // call gives false, the same as having no engine.
    return OnFramework(aEnv, aThis, jboolean(false), [&](Framework& aFramework)
        { return GuardedValue(false, [&] { return (aFramework.*aSet)(ToBool(aOn)); }); });
    }

} // namespace HalvorineAndroidAPI::ValueNatives

using namespace HalvorineAndroidAPI::ValueNatives;

extern "C" {

// Map objects, the style sheet and colours.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertCopyOfMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aLayer,
                                                                           jobject aObject, jdouble aRadius, jint aCoordType, jlong aId,
                                                                           jboolean aReplace)
    {
    // The object is checked before the engine is looked up. A null or unbound object gives 15
    // (KErrorInvalidParameter) without touching lastObjectId.
    const MapObject* object = MapObjectOf(aEnv, aObject);
    if (!object)
        return KErrorInvalidParameter;
    const String layer = StringOf(aEnv, aLayer);
    // The id is a local lvalue handed to the engine call. Whatever it holds afterwards is what
    // lastObjectId receives.
    uint64_t id = uint64_t(aId);
    const Result result = OnFramework(aEnv, aThis, Result(KErrorInvalidParameter), [&](Framework& aFramework)
        {
        return Guarded([&]
            {
            return aFramework.InsertCopyOfMapObject(uint32_t(aMapHandle), layer, *object, aRadius, CoordType(aCoordType), id,
                                                    ToBool(aReplace), nullptr, nullptr);
            });
        });
    // lastObjectId is set only on success. After a failure it keeps the id of the previous object.
    if (result == KErrorNone)
        SetLastObjectId(aEnv, aThis, id);
    return result;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setStyleSheetVariable(JNIEnv* aEnv, jobject aThis, jstring aName, jstring aValue)
    {
    // A null name does nothing at all. A null value is still passed on through StringOf.
    if (!aName)
        return;
    const String name = StringOf(aEnv, aName);
    const String value = StringOf(aEnv, aValue);
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        {
        Guarded([&]
            {
            aFramework.SetStyleSheetVariable(name, value);
            return KErrorNone;
            });
        });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_setNightMode(JNIEnv* aEnv, jobject aThis, jboolean aOn)
    {
    return SetFlag(aEnv, aThis, aOn, &Framework::SetNightMode);
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_nightMode(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(false), [](Framework& aFramework) { return aFramework.NightMode(); });
    }

// The colour is passed as its raw 32 bits in both directions. A result of 0 means either no engine
// or a failure, and cannot be told apart from a colour whose value is 0.
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setNightModeColor(JNIEnv* aEnv, jobject aThis, jint aColor)
    {
    return OnFramework(aEnv, aThis, jint(0), [&](Framework& aFramework)
        { return GuardedValue(jint(0), [&] { return jint(aFramework.SetNightModeColor(Color(uint32_t(aColor))).Value()); }); });
    }

// This is read without a guard, unlike the setter.
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_nightModeColor(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [](Framework& aFramework) { return jint(aFramework.NightModeColor().Value()); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_setMonochrome(JNIEnv* aEnv, jobject aThis, jboolean aOn)
    {
    return SetFlag(aEnv, aThis, aOn, &Framework::SetMonochrome);
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_monochrome(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(false), [](Framework& aFramework) { return aFramework.Monochrome(); });
    }

// The styles are read from Java before the engine is looked up. The array returned is built from
// the set that SetBlendStyle gives back, not from aStyles.
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_setBlendStyle(JNIEnv* aEnv, jobject aThis, jobjectArray aStyles)
    {
    BlendStyleSet styles;
    ReadBlendStyleSet(aEnv, aStyles, styles);
    // A null or empty array clears the set.
    return NewFromFramework<BlendStyleSet>(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetBlendStyle(&styles); },
                                           NewBlendStyleArray);
    }

// Returns null when there is no engine or the call fails.
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_blendStyleSet(JNIEnv* aEnv, jobject aThis)
    {
    return NewFromFramework<BlendStyleSet>(aEnv, aThis, [](Framework& aFramework) { return aFramework.BlendStyleSet(); }, NewBlendStyleArray);
    }

// Coordinates and geometry measures.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_convertCoords(JNIEnv* aEnv, jobject aThis, jdoubleArray aCoords, jint aFrom, jint aTo)
    {
    // A null array is rejected before any engine lookup.
    if (!aCoords)
        return KErrorInvalidParameter;
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        {
        return Guarded([&]
            {
            // Whole pairs only: an odd last value is neither read nor written.
            const jsize count = aEnv->GetArrayLength(aCoords) / 2 * 2;
            // For example, an array of 5 values gives a count of 4: two pairs are converted.
            std::vector<double> values(static_cast<size_t>(count));
            aEnv->GetDoubleArrayRegion(aCoords, 0, count, values.data());
            // Values converted before a failure stay converted, and go back with its code.
            const Result result = aFramework.ConvertCoords(values.data(), unsigned(count), CoordType(aFrom), CoordType(aTo));
            // The values are copied back even when the result is an error code, so the partial
            // conversion reaches Java.
            aEnv->SetDoubleArrayRegion(aCoords, 0, count, values.data());
            return result;
            });
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_convertGeometryCoords(JNIEnv* aEnv, jobject aThis, jobject aGeometry, jint aTo)
    {
    Geometry* geometry = GeometryOf(aEnv, aGeometry);
    if (!geometry)
        return KErrorInvalidParameter;
    // Both no-op cases return success before the engine is looked up, so they succeed even without
    // an engine.
    if (geometry->coordType == CoordType(aTo) || geometry->contours.empty())
        return KErrorNone;
    // Every contour is converted, or (on a failure) none is: a geometry keeps one coordinate type for all its points.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.ConvertCoords(*geometry, CoordType(aTo)); }); });
    }

// The measure comes back as the return value, while the outcome goes into lastError. Java must
// read lastError to tell a real 0 from a failure.
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_geometryAreaOrLength(JNIEnv* aEnv, jobject aThis, jobject aGeometry, jboolean aArea,
                                                                            jboolean aOneContour, jint aContourIndex)
    {
    const Geometry* geometry = GeometryOf(aEnv, aGeometry);
    if (!geometry)
        {
        // A null geometry counts as a success with measure 0.
        SetLastError(aEnv, aThis, KErrorNone);
        return 0;
        }
    const bool oneContour = ToBool(aOneContour);
    // A bad index returns 0 but leaves lastError unchanged. For example, with 3 contours, index 3
    // or -1 both give 0.
    if (oneContour && (aContourIndex < 0 || size_t(aContourIndex) >= geometry->contours.size()))
        return 0;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return 0;
        }
    // Both measures are computed in one call. On a failure, whichever value the call left, or 0 if
    // it set none, is still returned.
    double area = 0;
    double length = 0;
    const Result result = Guarded([&]
        {
        return oneContour ? framework->GetContourAreaAndLength(*geometry, unsigned(aContourIndex), area, length)
                          : framework->GetAreaAndLength(*geometry, area, length);
        });
    SetLastError(aEnv, aThis, result);
    // Only the chosen measure is returned; the other is thrown away.
    return ToBool(aArea) ? area : length;
    }

// Terrain heights.

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_height(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY, jint aCoordType)
    {
    // Without an engine the height is -32768, the same unknown height used elsewhere, and
    // lastError is set to 15.
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return -32768;
        }
    std::vector<double> heights;
    Result result = Guarded([&]
        {
        Result found = KErrorNone;
        // The set points straight at the two parameter copies on this native's stack. It is only
        // valid during this call.
        CoordSet point;
        point.x = &aX;
        point.y = &aY;
        point.count = 1;
        // Heights reports its outcome through found, which becomes the code Guarded returns.
        heights = framework->Heights(found, point, CoordType(aCoordType));
        return found;
        });
    SetLastError(aEnv, aThis, result);
    // Without a value, the height that stands for none.
    return heights.empty() ? -32768.0 : heights.front();
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_heights(JNIEnv* aEnv, jobject aThis, jdoubleArray aX, jdoubleArray aY, jintArray aHeights,
                                                            jint aCoordType)
    {
    // Any null array gives 15 before the engine is looked up.
    if (!aX || !aY || !aHeights)
        return KErrorInvalidParameter;
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        {
        return Guarded([&]
            {
            // For example, arrays of lengths 5, 3 and 4 give a count of 3.
            const jsize count = std::min({ aEnv->GetArrayLength(aX), aEnv->GetArrayLength(aY), aEnv->GetArrayLength(aHeights) });
            // The points are copied out rather than held in place: the search may take a while, and a
            // critical hold would stop the VM's collector meanwhile.
            std::vector<Point2<double>> points(static_cast<size_t>(count));
            // One buffer is reused, first for x and then for y.
            std::vector<double> values(static_cast<size_t>(count));
            aEnv->GetDoubleArrayRegion(aX, 0, count, values.data());
            for (jsize i = 0; i < count; i++)
                points[size_t(i)].x = values[size_t(i)];
            aEnv->GetDoubleArrayRegion(aY, 0, count, values.data());
            for (jsize i = 0; i < count; i++)
                points[size_t(i)].y = values[size_t(i)];
            // With a count of 0, x and y keep their defaults, and count 0 tells the engine there
            // is nothing to read.
            CoordSet set;
            if (count > 0)
                {
                set.x = &points[0].x;
                set.y = &points[0].y;
                }
            // The stride is the size of one Point2, so the engine steps through the interleaved x
            // and y of the points vector.
            set.stride = int32_t(sizeof(Point2<double>));
            set.count = unsigned(count);
            Result result = KErrorNone;
            const std::vector<double> heights = aFramework.Heights(result, set, CoordType(aCoordType));
            // Only the elements of the points: those beyond the shorter coordinate array stay as they were.
            std::vector<jint> written(std::min(heights.size(), size_t(count)));
            // Each height goes through HeightToInt, so NaN and out-of-range values get their fixed
            // substitutes.
            for (size_t i = 0; i < written.size(); i++)
                written[i] = HeightToInt(heights[i]);
            // Fewer heights than points leaves the tail of aHeights untouched.
            aEnv->SetIntArrayRegion(aHeights, 0, jsize(written.size()), written.data());
            return result;
            });
        });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_heightProfile(JNIEnv* aEnv, jobject aThis, jobject aRoute, jdouble aSpacing)
    {
    // Either a missing route or a missing engine gives null without setting any error.
    const Route* route = RoutePtr(aEnv, aRoute);
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!route || !framework)
        return nullptr;
    std::vector<HeightProfilePoint> profile;
    const Result result = Guarded([&]
        {
        Result made = KErrorNone;
        profile = framework->HeightProfile(made, *route, aSpacing);
        return made;
        });
    // Any failure discards the whole profile and returns null rather than an empty array.
    return result == KErrorNone ? NewHeightProfileArray(aEnv, profile) : nullptr;
    }

// Locale, units and text.

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setLocale(JNIEnv* aEnv, jobject aThis, jstring aLocale)
    {
    // The string is converted even when aLocale is null; the null case is handled at the call
    // below.
    const std::string locale = Utf8Of(aEnv, aLocale);
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        {
        Guarded([&]
            {
            // A null Java string passes nullptr to the engine rather than an empty string.
            aFramework.SetLocale(aLocale ? locale.c_str() : nullptr);
            return KErrorNone;
            });
        });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_locale(JNIEnv* aEnv, jobject aThis)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    // Null without an engine. Locale is read without a guard.
    return framework ? NewJavaStringFromUtf8(aEnv, framework->Locale()) : nullptr;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setMetricUnits(JNIEnv* aEnv, jobject aThis, jboolean aMetric)
    {
    // This is the one setter in this file called without Guarded.
    OnFramework(aEnv, aThis, [&](Framework& aFramework) { aFramework.SetMetricUnits(ToBool(aMetric)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_metricUnits(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jboolean(false), [](Framework& aFramework) { return aFramework.MetricUnits(); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_setCase(JNIEnv* aEnv, jobject aThis, jstring aText, jint aCase)
    {
    // The text is copied so that SetCase can change the copy in place, and the changed copy is
    // returned.
    String text = StringOf(aEnv, aText);
    return NewFromFramework<String>(aEnv, aThis, [&](Framework& aFramework)
        {
        aFramework.SetCase(text, LetterCase(aCase));
        return text;
        }, NewJavaString);
    }

// Null without an engine or on a failure. The text follows the locale and the units set above.
JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_distanceToString(JNIEnv* aEnv, jobject aThis, jdouble aMetres, jboolean aAbbreviate)
    {
    return NewFromFramework<String>(aEnv, aThis, [&](Framework& aFramework) { return aFramework.DistanceToString(aMetres, ToBool(aAbbreviate)); },
                                    NewJavaString);
    }

// Null without an engine or on a failure, as for distances.
JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_timeToString(JNIEnv* aEnv, jobject aThis, jdouble aSeconds)
    {
    return NewFromFramework<String>(aEnv, aThis, [&](Framework& aFramework) { return aFramework.TimeToString(aSeconds); }, NewJavaString);
    }

} // extern "C"
