// The natives of the Java Framework that put map objects into writable maps, delete and load
// them, read GPX files, compute the area reachable from a point, and drive the object editor.

#include <memory>

#include "android/binding.h"
#include "android/route_handles.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace ObjectNatives {

/**
The geometry a Java Geometry argument holds: KErrorInvalidParameter for a null object,
KErrorNoMemory for one whose peer is 0, else KErrorNone with aGeometry set.
*/
Result GeometryArgument(JNIEnv* aEnv, jobject aJavaGeometry, const Geometry*& aGeometry)
    {
    // aGeometry is cleared first so it never holds a stale pointer on either failure path; callers
    // test the returned code, not the pointer.
    aGeometry = nullptr;
    if (!aJavaGeometry)
        return KErrorInvalidParameter;
    aGeometry = GeometryOf(aEnv, aJavaGeometry);
    return aGeometry ? KErrorNone : KErrorNoMemory;
    }

/**
Runs an insertion on the core Framework of the calling Java Framework with a copy of the Java
id, which the core may change; on success the id after the call goes into lastObjectId, on
failure lastObjectId keeps its value. KErrorInvalidParameter without a core Framework.
*/
template<class F> jint InsertWithId(JNIEnv* aEnv, jobject aThis, jlong aId, F&& aInsert)
    {
    // The core Framework is looked up before the id is touched, so without one lastObjectId is
    // left as it was.
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    // The id is copied into a local the insertion can change; the cast keeps the bits, so -1 from
    // Java reaches the core as 18446744073709551615.
    uint64_t id = uint64_t(aId);
    const Result result = Guarded([&] { return aInsert(*framework, id); });
    // Only a successful insertion updates lastObjectId, so after a failure it still names the
    // object inserted before.
    if (result == KErrorNone)
        SetLastObjectId(aEnv, aThis, id);
    // The Result goes back as a jint, the value every insertion native gives Java.
    return jint(result);
    }

/** A display point of the object editor. */
inline Point2<double> EditorPoint(jdouble aX, jdouble aY)
    {
    // No projection is applied: the editor receives the coordinates exactly as Java gave them.
    return Point2<double>(aX, aY);
    }

/** Runs a core operation that returns a code; KErrorInvalidParameter without a core Framework. */
template<class F> jint CodeOnFramework(JNIEnv* aEnv, jobject aThis, F&& aOperation)
    {
    // Used by readGpx and by the editor natives that return only a code; the code Guarded returns
    // goes to Java as a jint.
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return jint(Guarded([&] { return aOperation(aFramework); })); });
    }

/** The area (aArea true) or the length of the object under edit; 0 when there is none or the core fails. */
jdouble EditedObjectMeasure(JNIEnv* aEnv, jobject aThis, bool aArea)
    {
    return OnFramework(aEnv, aThis, jdouble(0), [&](Framework& aFramework)
        {
        // One core call yields both values; the flag only picks which one Java gets, so the area
        // and length natives do the same work.
        double area = 0;
        double length = 0;
        // A failure gives 0, the same value as an object whose area or length is 0.
        if (Guarded([&] { return aFramework.EditGetCurrentObjectAreaAndLength(area, length); }) != KErrorNone)
            return 0.0;
        return aArea ? area : length;
        });
    }

} // namespace ObjectNatives

} // namespace HalvorineAndroidAPI

using namespace HalvorineAndroidAPI::ObjectNatives;

extern "C" {

// Insertion, deletion and loading.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aLayer,
                                                                     jobject aGeometry, jstring aAttributes, jint aFeatureInfo, jlong aId,
                                                                     jboolean aReplace)
    {
    const Geometry* geometry = nullptr;
    // Result converts to true for any code but KErrorNone, so a null or peerless geometry returns
    // its code here, before the core Framework is looked up and without touching lastObjectId.
    if (const Result result = GeometryArgument(aEnv, aGeometry, geometry))
        return jint(result);
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        {
        // geometry is non-null here because GeometryArgument returned KErrorNone; the map handle
        // is cast to uint32_t and the feature word rebuilt with FeatureInfo::FromWord, as in every
        // insertion below.
        return aFramework.InsertMapObject(uint32_t(aMapHandle), StringOf(aEnv, aLayer), *geometry, StringOf(aEnv, aAttributes),
                                          FeatureInfo::FromWord(uint32_t(aFeatureInfo)), aNewId, ToBool(aReplace));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertPointMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aLayer,
                                                                          jdouble aX, jdouble aY, jint aCoordType, jstring aAttributes,
                                                                          jint aFeatureInfo, jlong aId, jboolean aReplace)
    {
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        {
        // aCoordType tells the core how aX and aY are to be read; no conversion happens in this
        // native.
        return aFramework.InsertPointMapObject(uint32_t(aMapHandle), StringOf(aEnv, aLayer), aX, aY, CoordType(aCoordType),
                                               StringOf(aEnv, aAttributes), FeatureInfo::FromWord(uint32_t(aFeatureInfo)), aNewId,
                                               ToBool(aReplace));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertEllipseMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aLayer,
                                                                            jdouble aCenterX, jdouble aCenterY, jint aCenterCoordType,
                                                                            jdouble aRadiusX, jdouble aRadiusY, jint aRadiusCoordType,
                                                                            jdouble aRotationDegrees, jstring aAttributes,
                                                                            jint aFeatureInfo, jlong aId, jboolean aReplace)
    {
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        {
        // The centre and the radii carry separate coordinate types, so a centre given in one
        // system can take radii in another.
        return aFramework.InsertEllipseMapObject(uint32_t(aMapHandle), StringOf(aEnv, aLayer), aCenterX, aCenterY, CoordType(aCenterCoordType),
                                                 aRadiusX, aRadiusY, CoordType(aRadiusCoordType), aRotationDegrees,
                                                 StringOf(aEnv, aAttributes), FeatureInfo::FromWord(uint32_t(aFeatureInfo)), aNewId,
                                                 ToBool(aReplace));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertEnvelopeMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aLayer,
                                                                             jobject aGeometry, jdouble aRadius, jint aRadiusCoordType,
                                                                             jstring aAttributes, jint aFeatureInfo, jlong aId,
                                                                             jboolean aReplace)
    {
    const Geometry* geometry = nullptr;
    if (const Result result = GeometryArgument(aEnv, aGeometry, geometry))
        return jint(result);
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        {
        // The radius has its own coordinate type, independent of the geometry's.
        return aFramework.InsertEnvelopeMapObject(uint32_t(aMapHandle), StringOf(aEnv, aLayer), *geometry, aRadius,
                                                  CoordType(aRadiusCoordType), StringOf(aEnv, aAttributes),
                                                  FeatureInfo::FromWord(uint32_t(aFeatureInfo)), aNewId, ToBool(aReplace));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_insertPushPin(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY, jint aCoordType,
                                                                   jstring aAttributes, jstring aColor, jint aIconCharacter, jlong aId)
    {
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        {
        // A push pin takes no map handle or feature word; the colour stays a string and the icon
        // character an int, both forwarded unconverted.
        return aFramework.InsertPushPin(aX, aY, CoordType(aCoordType), StringOf(aEnv, aAttributes), StringOf(aEnv, aColor), aIconCharacter,
                                        aNewId);
        });
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_deleteMapObjects(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jlong aFirstId,
                                                                      jlong aLastId, jstring aCondition)
    {
    return OnFramework(aEnv, aThis, jlong(0), [&](Framework& aFramework)
        {
        // count starts at 0 and is returned only on success, so Java gets 0 alike for a failure,
        // for a missing core Framework and for nothing deleted.
        uint64_t count = 0;
        const Result result = Guarded([&]
            { return aFramework.DeleteMapObjects(uint32_t(aMapHandle), uint64_t(aFirstId), uint64_t(aLastId), count, StringOf(aEnv, aCondition)); });
        return result == KErrorNone ? jlong(count) : jlong(0);
        });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_loadMapObject(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jlong aId)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    std::unique_ptr<MapObject> object;
    // The code from Guarded is not kept: only whether an object came back matters, so a failed
    // load and a missing id both give null.
    Guarded([&]
        {
        Result result = KErrorNone;
        object = framework->LoadMapObject(result, uint32_t(aMapHandle), uint64_t(aId));
        return result;
        });
    // A Java object that cannot be made deletes the map object.
    return object ? NewMapObject(aEnv, std::move(object), framework) : nullptr;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readGpx(JNIEnv* aEnv, jobject aThis, jint aMapHandle, jstring aFileName)
    {
    // The file name is checked before the core Framework is looked up; a null name and a missing
    // Framework both give KErrorInvalidParameter.
    if (!aFileName)
        return KErrorInvalidParameter;
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.ReadGpx(uint32_t(aMapHandle), StringOf(aEnv, aFileName)); });
    }

/**
The area reachable from the point as the address of a new geometry for a Java Geometry, with the
code in lastError; the geometry has no points when the code is not 0. 0, with the code, only when
not even an empty geometry can be made.
*/
JNIEXPORT jlong JNICALL Java_com_halvorine_Framework_rangeHelper(JNIEnv* aEnv, jobject aThis, jobject aProfile, jdouble aX, jdouble aY,
                                                                  jint aCoordType, jdouble aLimit, jboolean aLimitIsTime)
    {
    // range is made first, inside the guarded lambda, so every later return, including the one for
    // a missing core Framework, still leaves an empty closed geometry in map coordinates to hand
    // back.
    std::unique_ptr<Geometry> range;
    const Result result = Guarded([&]() -> Result
        {
        range = std::make_unique<Geometry>();
        range->coordType = CoordType::KMap;
        range->closed = true;
        Framework* framework = FrameworkOf(aEnv, aThis);
        if (!framework)
            return KErrorInvalidParameter;
        // The car profile is only a base: a Java profile overwrites it through SetProfile, and
        // without one it is never passed to the core.
        RouteProfile profile(RouteProfileType::KCar);
        if (aProfile)
            SetProfile(aEnv, profile, aProfile);
        Result code = KErrorNone;
        // A null Java profile passes a null pointer instead of the car base.
        Geometry made = framework->Range(code, aProfile ? &profile : nullptr, aX, aY, CoordType(aCoordType), aLimit, ToBool(aLimitIsTime));
        if (code == KErrorNone)
            *range = std::move(made);
        return code;
        });
    // lastError is set in every case, so Java reads the code there, not from the returned address.
    SetLastError(aEnv, aThis, result);
    // release hands the geometry to the returned address, from which the Java Geometry takes it.
    return range ? ToPeer(range.release()) : 0;
    }

// The object editor.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSetWritableMap(JNIEnv* aEnv, jobject aThis, jint aMapHandle)
    {
    // Every editor native below except insertion and the two measures goes through
    // CodeOnFramework, so a missing core Framework gives KErrorInvalidParameter and other codes
    // come straight from the core.
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditSetWritableMap(uint32_t(aMapHandle)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editNewLineObject(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditNewLineObject(EditorPoint(aX, aY)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editNewPolygonObject(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditNewPolygonObject(EditorPoint(aX, aY)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editMoveCurrentPoint(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditMoveCurrentPoint(EditorPoint(aX, aY)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editAddCurrentPoint(JNIEnv* aEnv, jobject aThis)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditAddCurrentPoint(); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editDeleteCurrentPoint(JNIEnv* aEnv, jobject aThis)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditDeleteCurrentPoint(); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editDeleteCurrentObject(JNIEnv* aEnv, jobject aThis)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework) { return aFramework.EditDeleteCurrentObject(); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSelectNearestPoint(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY,
                                                                            jdouble aRadiusInMillimetres)
    {
    // The radius is forwarded as the millimetre value Java gave, with no conversion to map or
    // display units.
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.EditSelectNearestPoint(EditorPoint(aX, aY), aRadiusInMillimetres); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editInsertCurrentObject(JNIEnv* aEnv, jobject aThis, jstring aLayer, jlong aId,
                                                                             jboolean aReplace)
    {
    // Goes through InsertWithId, not CodeOnFramework, so the id the core assigns lands in
    // lastObjectId just as for the other insertions; no map handle is passed here.
    return InsertWithId(aEnv, aThis, aId, [&](Framework& aFramework, uint64_t& aNewId)
        { return aFramework.EditInsertCurrentObject(StringOf(aEnv, aLayer), aNewId, ToBool(aReplace)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSetCurrentObjectStringAttribute(JNIEnv* aEnv, jobject aThis, jstring aKey,
                                                                                         jstring aValue)
    {
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.EditSetCurrentObjectStringAttribute(StringOf(aEnv, aKey), StringOf(aEnv, aValue)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_editSetCurrentObjectFeatureAttributeHelper(JNIEnv* aEnv, jobject aThis,
                                                                                                jint aFeatureInfo)
    {
    // The feature word is rebuilt with FeatureInfo::FromWord, the same way the insertion natives
    // read it.
    return CodeOnFramework(aEnv, aThis, [&](Framework& aFramework)
        { return aFramework.EditSetCurrentObjectFeatureInfo(FeatureInfo::FromWord(uint32_t(aFeatureInfo))); });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_editGetCurrentObjectArea(JNIEnv* aEnv, jobject aThis)
    {
    // The area and length natives share EditedObjectMeasure and differ only in the flag.
    return EditedObjectMeasure(aEnv, aThis, true);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Framework_editGetCurrentObjectLength(JNIEnv* aEnv, jobject aThis)
    {
    return EditedObjectMeasure(aEnv, aThis, false);
    }

} // extern "C"
