// The natives of the Java Framework that size, scale, rotate and move the view, fit it to
// rectangles, objects and geometries, limit it, report it and set its perspective; and those of
// PerspectiveParam and ViewState that read and write their XML forms.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "framework/camera_param.h"
#include "framework/framework.h"
#include "framework/view_state.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace {

/** A core call whose Java result is a code, on the calling Framework; 15 without one. */
template<class F> jint ViewCode(JNIEnv* aEnv, jobject aThis, F&& aOperation)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aOperation(aFramework); }); });
    }

/** A core value whose Java result is no code, on the calling Framework; the fallback without one or when the core fails. */
template<class T, class F> T ViewValue(JNIEnv* aEnv, jobject aThis, T aFallback, F&& aOperation)
    {
    return OnFramework(aEnv, aThis, aFallback, [&](Framework& aFramework)
        { return GuardedValue(aFallback, [&] { return T(aOperation(aFramework)); }); });
    }

/**
Writes centre x, centre y, minimum x, minimum y, maximum x and maximum y of the rectangle that
aGet fills into the first (at most six) elements of the array. A null array, and a failure of
the core, leave it as it was.
*/
template<class F> void FillViewArray(JNIEnv* aEnv, jobject aThis, jdoubleArray aArray, F&& aGet)
    {
    if (!aArray)
        return;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return;
    RectFP rect;
    if (Guarded([&] { return aGet(*framework, rect); }))
        return;
    const double values[6] = { (rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2, rect.min.x, rect.min.y, rect.max.x,
                               rect.max.y };
    const jsize count = std::min(aEnv->GetArrayLength(aArray), jsize(6));
    aEnv->SetDoubleArrayRegion(aArray, 0, count, values);
    }

/** A new Java object of the class ("()V") receiving the value aGet takes of the Framework; null without one or when it cannot be made. */
template<class W, class G> jobject NewJavaValueOf(JNIEnv* aEnv, jobject aThis, jclass aClass, W&& aWrite, G&& aGet)
    {
    const Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    const auto value = aGet(*framework);
    jobject java = NewObjectOf(aEnv, aClass);
    aWrite(aEnv, java, value);
    return java;
    }

/**
Reads the XML text into a value of type T made with its defaults; the Java object receives its
fields (aWrite) only when the whole text reads. The reader's code.
*/
template<class T, class W> jint ReadXmlIntoJava(JNIEnv* aEnv, jobject aThis, jstring aXml, W&& aWrite)
    {
    T value;
    const std::string xml = Utf8Of(aEnv, aXml);
    const Result result = Guarded([&] { return value.ReadFromXml(xml.c_str()); });
    if (result == KErrorNone)
        aWrite(aEnv, aThis, value);
    return result;
    }

/** The XML text of a value of type T over its defaults with the Java object's fields (aRead). */
template<class T, class R> jstring XmlOfJava(JNIEnv* aEnv, jobject aThis, R&& aRead)
    {
    T value;
    aRead(aEnv, aThis, value);
    return NewJavaStringFromUtf8(aEnv, GuardedValue(std::string(), [&] { return value.ToXml(); }));
    }

} // namespace

extern "C" {

// Size and scale.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_resizeInternal(JNIEnv* aEnv, jobject aThis, jint aWidth, jint aHeight)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.Resize(aWidth, aHeight); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setScale(JNIEnv* aEnv, jobject aThis, jdouble aScale)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetScaleDenominator(aScale); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setScaleDenominatorInView(JNIEnv* aEnv, jobject aThis, jdouble aScale)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetScaleDenominatorInView(aScale); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_scale(JNIEnv* aEnv, jobject aThis)
    {
    return ViewValue(aEnv, aThis, jint(0), [](Framework& aFramework) { return RoundToInt(aFramework.ScaleDenominator()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_scaleDenominatorInView(JNIEnv* aEnv, jobject aThis)
    {
    return ViewValue(aEnv, aThis, jint(0), [](Framework& aFramework) { return RoundToInt(aFramework.ScaleDenominatorInView()); });
    }

/** NaN, as the engine gives for a point it cannot convert, also without an engine. */
JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_distanceInMeters(JNIEnv* aEnv, jobject aThis, jdouble aX1, jdouble aY1,
                                                                         jdouble aX2, jdouble aY2, jint aType)
    {
    return ViewValue(aEnv, aThis, std::numeric_limits<double>::quiet_NaN(), [&](Framework& aFramework)
        { return aFramework.DistanceInMeters(aX1, aY1, aX2, aY2, CoordType(aType)); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_pixelsToMeters(JNIEnv* aEnv, jobject aThis, jdouble aPixels)
    {
    return ViewValue(aEnv, aThis, 0.0, [&](Framework& aFramework) { return aFramework.PixelsToMeters(aPixels); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_metersToPixels(JNIEnv* aEnv, jobject aThis, jdouble aMetres)
    {
    return ViewValue(aEnv, aThis, 0.0, [&](Framework& aFramework) { return aFramework.MetersToPixels(aMetres); });
    }

// Zoom, rotation and panning.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_zoom(JNIEnv* aEnv, jobject aThis, jdouble aFactor)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.Zoom(aFactor); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_rotate(JNIEnv* aEnv, jobject aThis, jdouble aDegrees)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.Rotate(aDegrees); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setRotation(JNIEnv* aEnv, jobject aThis, jdouble aDegrees)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetRotation(aDegrees); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setRotationAt(JNIEnv* aEnv, jobject aThis, jdouble aDegrees, jdouble aX, jdouble aY,
                                                                   jint aType)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetRotationAt(aDegrees, aX, aY, CoordType(aType)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_rotateAndZoom(JNIEnv* aEnv, jobject aThis, jdouble aDegrees, jdouble aFactor,
                                                                   jdouble aX, jdouble aY, jint aType)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.RotateAndZoom(aDegrees, aFactor, aX, aY, CoordType(aType)); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_rotation(JNIEnv* aEnv, jobject aThis)
    {
    return ViewValue(aEnv, aThis, 0.0, [](Framework& aFramework) { return aFramework.Rotation(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_pan(JNIEnv* aEnv, jobject aThis, jint aDx, jint aDy)
    {
    ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.Pan(aDx, aDy); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_panFromTo(JNIEnv* aEnv, jobject aThis, jdouble aX1, jdouble aY1, jint aType1,
                                                               jdouble aX2, jdouble aY2, jint aType2)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.Pan(aX1, aY1, CoordType(aType1), aX2, aY2, CoordType(aType2)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewCenterLatLong(JNIEnv* aEnv, jobject aThis, jdouble aLongitude,
                                                                          jdouble aLatitude)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetViewCenter(aLongitude, aLatitude, CoordType::KDegrees); });
    }

// What the view shows.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewRect(JNIEnv* aEnv, jobject aThis, jdouble aMinX, jdouble aMinY, jdouble aMaxX,
                                                                 jdouble aMaxY, jint aType, jint aMargin, jint aMinScale)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.SetView(aMinX, aMinY, aMaxX, aMaxY, CoordType(aType), aMargin, aMinScale); });
    }

/** 15 for a null object or one without a map object. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewObject(JNIEnv* aEnv, jobject aThis, jobject aObject, jint aMargin,
                                                                   jint aMinScale)
    {
    const MapObject* object = MapObjectOf(aEnv, aObject);
    if (!object)
        return KErrorInvalidParameter;
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetView(*object, aMargin, aMinScale); });
    }

/** The objects of the array; null elements, and elements without a map object, are left out. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewObjects(JNIEnv* aEnv, jobject aThis, jobjectArray aObjects, jint aMargin,
                                                                    jint aMinScale)
    {
    if (!aObjects)
        return KErrorInvalidParameter;
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    return Guarded([&]
        {
        // The array holds the Java objects, and with them their map objects, through the call.
        std::vector<const MapObject*> objects;
        const jsize length = aEnv->GetArrayLength(aObjects);
        for (jsize i = 0; i < length; i++)
            {
            jobject element = aEnv->GetObjectArrayElement(aObjects, i);
            if (!element)
                continue;
            if (const MapObject* object = MapObjectOf(aEnv, element))
                objects.push_back(object);
            aEnv->DeleteLocalRef(element);
            }
        // An empty vector's data may be null, which the core takes as no objects at all: the same.
        return framework->SetView(objects.data(), unsigned(objects.size()), aMargin, aMinScale);
        });
    }

/** 15 for a null geometry or one without a native geometry. */
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewGeometry(JNIEnv* aEnv, jobject aThis, jobject aGeometry, jint aMargin,
                                                                     jint aMinScale)
    {
    const Geometry* geometry = GeometryOf(aEnv, aGeometry);
    if (!geometry)
        return KErrorInvalidParameter;
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetView(*geometry, aMargin, aMinScale); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewToRoute(JNIEnv* aEnv, jobject aThis, jint aMargin, jint aMinScale)
    {
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetViewToRoute(aMargin, aMinScale); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewToWholeMap(JNIEnv* aEnv, jobject aThis)
    {
    return ViewCode(aEnv, aThis, [](Framework& aFramework) { return aFramework.SetViewToWholeMap(); });
    }

/**
The scale limits, and the area the view centre stays within: the geometry's, or without one the
extent of the loaded maps. 15 for a Geometry without a native geometry.
*/
JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewLimits(JNIEnv* aEnv, jobject aThis, jdouble aMinScale, jdouble aMaxScale,
                                                                   jobject aGeometry)
    {
    if (!aGeometry)
        return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetViewLimits(aMinScale, aMaxScale); });
    const Geometry* geometry = GeometryOf(aEnv, aGeometry);
    if (!geometry)
        return KErrorInvalidParameter;
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetViewLimits(aMinScale, aMaxScale, *geometry); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_getViewDimensions(JNIEnv* aEnv, jobject aThis, jdoubleArray aArray, jint aType)
    {
    FillViewArray(aEnv, aThis, aArray, [aType](Framework& aFramework, RectFP& aRect) { return aFramework.GetView(aRect, CoordType(aType)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_getMapExtent(JNIEnv* aEnv, jobject aThis, jdoubleArray aArray, jint aType)
    {
    FillViewArray(aEnv, aThis, aArray, [aType](Framework& aFramework, RectFP& aRect)
        { return aFramework.GetMapExtent(aRect, CoordType(aType)); });
    }

// Perspective and the whole view state.

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setPerspective(JNIEnv* aEnv, jobject aThis, jboolean aOn)
    {
    ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetPerspective(ToBool(aOn)); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_perspective(JNIEnv* aEnv, jobject aThis)
    {
    return ViewValue(aEnv, aThis, false, [](Framework& aFramework) { return aFramework.Perspective(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_setPerspectiveParam(JNIEnv* aEnv, jobject aThis, jobject aParam)
    {
    PerspectiveParam param;
    ReadPerspectiveParam(aEnv, aParam, param);
    ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetPerspectiveParam(param); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_perspectiveParam(JNIEnv* aEnv, jobject aThis)
    {
    return NewJavaValueOf(aEnv, aThis, TheJavaIds.perspectiveParam.cls, WritePerspectiveParam,
                          [](const Framework& aFramework) { return aFramework.PerspectiveParam(); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setViewState(JNIEnv* aEnv, jobject aThis, jobject aState)
    {
    ViewState state;
    ReadViewState(aEnv, aState, state);
    return ViewCode(aEnv, aThis, [&](Framework& aFramework) { return aFramework.SetView(state); });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_viewState(JNIEnv* aEnv, jobject aThis)
    {
    return NewJavaValueOf(aEnv, aThis, TheJavaIds.viewState.cls, WriteViewState,
                          [](const Framework& aFramework) { return aFramework.ViewState(); });
    }

// The XML forms of PerspectiveParam and ViewState: each acts on the object it is called on.

/** The object's fields are replaced only when the whole text reads. */
JNIEXPORT jint JNICALL Java_com_halvorine_PerspectiveParam_readFromXml(JNIEnv* aEnv, jobject aThis, jstring aXml)
    {
    return ReadXmlIntoJava<PerspectiveParam>(aEnv, aThis, aXml, WritePerspectiveParam);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_PerspectiveParam_toXml(JNIEnv* aEnv, jobject aThis)
    {
    return XmlOfJava<PerspectiveParam>(aEnv, aThis, ReadPerspectiveParam);
    }

/** The object's fields, and those of its perspective object, are replaced only when the whole text reads. */
JNIEXPORT jint JNICALL Java_com_halvorine_ViewState_readFromXml(JNIEnv* aEnv, jobject aThis, jstring aXml)
    {
    return ReadXmlIntoJava<ViewState>(aEnv, aThis, aXml, WriteViewState);
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_ViewState_toXml(JNIEnv* aEnv, jobject aThis)
    {
    return XmlOfJava<ViewState>(aEnv, aThis, ReadViewState);
    }

} // extern "C"
