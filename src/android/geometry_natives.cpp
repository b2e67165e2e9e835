// The natives of the Java classes Geometry, TimeAndDistanceMatrix and NoticePosition.
#include <algorithm>
#include <functional>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "render/notice.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace {

// Gives up ownership of the geometry and returns its address as a Java long, so the Java object's
// field becomes its only owner; Geometry_destroy deletes it later through GeometryOf, and an
// address of 0 stands for no geometry.
jlong GeometryAddress(std::unique_ptr<Geometry> aGeometry)
    {
    return jlong(reinterpret_cast<intptr_t>(aGeometry.release()));
    }

/**
The map object behind element i of a Java MapObject array, or null for a null element or an
index outside the array. The element's local reference is let go at once: the array keeps the
Java object, and with it the map object, alive during the call.
*/
std::function<const MapObject* (unsigned)> MapObjectGetter(JNIEnv* aEnv, jobjectArray aArray, jsize aLength)
    {
    // The lambda captures the environment and the array, so it may only be called during the
    // native call that made it, on that thread, while the array's local reference is still valid.
    return [aEnv, aArray, aLength](unsigned aIndex) -> const MapObject*
        {
        // The core may ask for any index, so indices at or past the length get null here rather
        // than reaching GetObjectArrayElement, which would raise a Java exception.
        if (aIndex >= unsigned(aLength))
            return nullptr;
        jobject element = aEnv->GetObjectArrayElement(aArray, jsize(aIndex));
        const MapObject* object = MapObjectOf(aEnv, element);
        // Deleting the local reference at once keeps a long array from filling the JNI local
        // reference table during one call.
        if (element)
            aEnv->DeleteLocalRef(element);
        return object;
        };
    }

// Lays out one result as six doubles: the type, the distance, the nearest point's x and y, then
// the other nearest point's x and y. The array Java helpers read uses the same order.
void StoreIntersectionInfo(const IntersectionResult& aInfo, jdouble* aDestination)
    {
    // The type is stored as a double so that the whole result fits in one double array.
    aDestination[0] = double(aInfo.type);
    aDestination[1] = aInfo.distance;
    aDestination[2] = aInfo.nearest.x;
    aDestination[3] = aInfo.nearest.y;
    aDestination[4] = aInfo.otherNearest.x;
    aDestination[5] = aInfo.otherNearest.y;
    }

/** The contour of a geometry by index, or null when there is no such contour. */
const std::vector<OutlinePointFP>* ContourOf(JNIEnv* aEnv, jobject aGeometry, jint aContour)
    {
    const Geometry* geometry = GeometryOf(aEnv, aGeometry);
    // Negative indices are rejected before the size_t cast, which would otherwise turn them into
    // huge values that pass the bound check.
    if (!geometry || aContour < 0 || size_t(aContour) >= geometry->contours.size())
        return nullptr;
    return &geometry->contours[size_t(aContour)];
    }

/** The native object of a Java TimeAndDistanceMatrix; its field is looked up by the class's initGlobals. */
jfieldID TheMatrixRefId = nullptr;

const TimeAndDistanceMatrix* MatrixOf(JNIEnv* aEnv, jobject aMatrix)
    {
    return reinterpret_cast<const TimeAndDistanceMatrix*>(aEnv->GetLongField(aMatrix, TheMatrixRefId));
    }

/** The time (aMember 0) or distance (1) of a cell; 0 for a cell outside the matrix. */
jint MatrixCell(JNIEnv* aEnv, jobject aMatrix, jint aFrom, jint aTo, unsigned aMember)
    {
    const TimeAndDistanceMatrix* matrix = MatrixOf(aEnv, aMatrix);
    // Both indices are bounded by the matrix's own counts; for example, with 3 destinations a 'to'
    // of 3 is outside and gives 0, not the first cell of the next row.
    if (!matrix || aFrom < 0 || aTo < 0 || uint32_t(aFrom) >= matrix->origins || uint32_t(aTo) >= matrix->destinations)
        return 0;
    // Cells are stored row by row, one row per origin: with 3 destinations, from 1 and to 2 is
    // cell 1 * 3 + 2 = 5.
    const size_t cell = size_t(aFrom) * matrix->destinations + size_t(aTo);
    // Each cell holds two values, time then distance, so cell 5's distance is at index 2 * 5 + 1 =
    // 11. The check below still guards a values vector that is shorter than the counts imply.
    const size_t index = 2 * cell + aMember;
    return index < matrix->values.size() ? jint(matrix->values[index]) : 0;
    }

} // namespace

} // namespace HalvorineAndroidAPI

extern "C" {

// Geometry

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_construct(JNIEnv* aEnv, jobject aThis, jboolean aMapCoordinates, jobject aRect,
                                                              jobject aObject)
    {
    // A false flag means degrees. The type reaches only the rectangle and empty forms; a geometry
    // made from a map object is built by the object's constructor alone.
    const CoordType type = aMapCoordinates ? CoordType::KMap : CoordType::KDegrees;
    const jlong address = GuardedValue(jlong(0), [&]
        {
        std::unique_ptr<Geometry> geometry;
        // A non-null rectangle takes precedence, so the object is looked up only when no rectangle
        // is given.
        const MapObject* object = aRect ? nullptr : MapObjectOf(aEnv, aObject);
        if (aRect)
            {
            // The four values are passed to RectFP in the order ReadRect fills them;
            // zero-initialising them keeps the values defined if ReadRect leaves any of them
            // unset.
            double corners[4] = {};
            ReadRect(aEnv, aRect, corners);
            geometry = std::make_unique<Geometry>(RectFP(corners[0], corners[1], corners[2], corners[3]), type);
            }
        else if (object)
            geometry = std::make_unique<Geometry>(*object);
        else
            {
            geometry = std::make_unique<Geometry>();
            geometry->coordType = type;
            }
        // If any step throws, GuardedValue yields 0, and the Java object is left with no native
        // geometry, which every other native treats as absent.
        return GeometryAddress(std::move(geometry));
        });
    aEnv->SetLongField(aThis, TheJavaIds.geometry.geometryRef, address);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_constructFromGeometry(JNIEnv* aEnv, jobject aThis, jobject aOther, jint aContour)
    {
    const jlong address = GuardedValue(jlong(0), [&]
        {
        const Geometry* other = GeometryOf(aEnv, aOther);
        // A missing source or an out-of-range contour index gives an empty geometry rather than a
        // failure, so the Java object always gets an address unless allocation fails.
        if (other && aContour >= 0 && size_t(aContour) < other->contours.size())
            return GeometryAddress(std::make_unique<Geometry>(*other, unsigned(aContour)));
        return GeometryAddress(std::make_unique<Geometry>());
        });
    aEnv->SetLongField(aThis, TheJavaIds.geometry.geometryRef, address);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_destroy(JNIEnv* aEnv, jobject aThis)
    {
    delete GeometryOf(aEnv, aThis);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Geometry_coordTypeHelper(JNIEnv* aEnv, jobject aThis)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    // Without a native geometry, map coordinates are reported.
    return geometry ? jint(geometry->coordType) : jint(CoordType::KMap);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Geometry_contourCount(JNIEnv* aEnv, jobject aThis)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    return geometry ? jint(geometry->contours.size()) : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Geometry_pointCount(JNIEnv* aEnv, jobject aThis, jint aContour)
    {
    const std::vector<OutlinePointFP>* contour = ContourOf(aEnv, aThis, aContour);
    return contour ? jint(contour->size()) : 0;
    }

/** Null for a contour or point index out of range. */
JNIEXPORT jobject JNICALL Java_com_halvorine_Geometry_point(JNIEnv* aEnv, jobject aThis, jint aContour, jint aIndex)
    {
    const std::vector<OutlinePointFP>* contour = ContourOf(aEnv, aThis, aContour);
    if (!contour || aIndex < 0 || size_t(aIndex) >= contour->size())
        return nullptr;
    const OutlinePointFP& point = (*contour)[size_t(aIndex)];
    return NewPathPoint(aEnv, point.x, point.y, int(point.type));
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Geometry_isEmpty(JNIEnv* aEnv, jobject aThis)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    // Only the first contour is checked: a geometry whose first contour has no points counts as
    // empty.
    return !geometry || geometry->contours.empty() || geometry->contours.front().empty();
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Geometry_isClosed(JNIEnv* aEnv, jobject aThis)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    return geometry && geometry->closed;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_setClosed(JNIEnv* aEnv, jobject aThis, jboolean aClosed)
    {
    if (Geometry* geometry = GeometryOf(aEnv, aThis))
        geometry->closed = aClosed != 0;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_appendPoint(JNIEnv* aEnv, jobject aThis, jdouble aX, jdouble aY, jint aType)
    {
    Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!geometry)
        return;
    // A type outside the three kinds of point would be drawn and converted as nothing the engine knows.
    const PointType type = aType == 1 || aType == 2 ? PointType(aType) : PointType::KOnCurve;
    // AppendPoint is wrapped so that an exception cannot cross back into Java; a failure simply
    // leaves the point unadded.
    GuardedValue(0, [&]
        {
        geometry->AppendPoint(aX, aY, type);
        return 0;
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_beginContour(JNIEnv* aEnv, jobject aThis)
    {
    if (Geometry* geometry = GeometryOf(aEnv, aThis))
        GuardedValue(0, [&]
            {
            geometry->BeginContour();
            return 0;
            });
    }

/** Outer: anticlockwise with y up, by the shoelace sum of the points taken relative to the last one. */
JNIEXPORT jboolean JNICALL Java_com_halvorine_Geometry_contourIsOuter(JNIEnv* aEnv, jobject aThis, jint aContour)
    {
    const std::vector<OutlinePointFP>* contour = ContourOf(aEnv, aThis, aContour);
    // Fewer than three points enclose no area, so such contours are never outer.
    if (!contour || contour->size() < 3)
        return false;
    const OutlinePointFP& last = contour->back();
    // Starting at (0, 0), which is the last point relative to itself, makes the first step add the
    // closing edge from the last point to the first.
    double dx = 0;
    double dy = 0;
    double sum = 0;
    for (const OutlinePointFP& p: *contour)
        {
        const double ex = p.x - last.x;
        const double ey = p.y - last.y;
        // Each step adds the trapezoid term (y2 - y1)(x1 + x2) for one edge. For the square (0,0),
        // (1,0), (1,1), (0,1), taken relative to (0,1), the terms are 0, 0, 2 and 0, so the area
        // is 1 and the contour is outer.
        sum += (ey - dy) * (dx + ex);
        dx = ex;
        dy = ey;
        }
    return sum / 2 > 0;
    }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_reverse(JNIEnv* aEnv, jobject aThis)
    {
    Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!geometry)
        return;
    // Reversing the contour order and each contour's points reverses the whole path, and with it
    // the winding direction of every contour.
    std::reverse(geometry->contours.begin(), geometry->contours.end());
    for (std::vector<OutlinePointFP>& contour: geometry->contours)
        std::reverse(contour.begin(), contour.end());
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Geometry_convertLinesToGreatCircles(JNIEnv* aEnv, jobject aThis, jdouble aSpacing)
    {
    Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!geometry)
        return KErrorInvalidParameter;
    // An exception becomes KErrorGeneral, while a missing geometry above gives
    // KErrorInvalidParameter, so callers can tell the two cases apart.
    return GuardedValue(jint(KErrorGeneral), [&]
        {
        return jint(geometry->ConvertLinesToGreatCircles(aSpacing));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Geometry_intersectionTypeHelper(JNIEnv* aEnv, jobject aThis, jobject aObject)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    const MapObject* object = MapObjectOf(aEnv, aObject);
    if (!geometry || !object)
        return 0;
    return GuardedValue(jint(0), [&]
        {
        return jint(geometry->IntersectionType(*object));
        });
    }

JNIEXPORT jdoubleArray JNICALL Java_com_halvorine_Geometry_intersectionInfoHelper(JNIEnv* aEnv, jobject aThis, jobject aObject)
    {
    // The array is made first, and new Java arrays start zeroed, so a missing geometry or object,
    // or a failing core call, returns six zeros rather than null; null is returned only when
    // allocation fails.
    jdoubleArray result = aEnv->NewDoubleArray(6);
    if (!result)
        return nullptr;
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    const MapObject* object = MapObjectOf(aEnv, aObject);
    if (geometry && object)
        GuardedValue(0, [&]
            {
            jdouble values[6];
            StoreIntersectionInfo(geometry->IntersectionInfo(*object), values);
            aEnv->SetDoubleArrayRegion(result, 0, 6, values);
            return 0;
            });
    return result;
    }

JNIEXPORT jintArray JNICALL Java_com_halvorine_Geometry_intersectionTypeArrayHelper(JNIEnv* aEnv, jobject aThis, jobjectArray aObjects)
    {
    // A null object array counts as empty, giving an empty result array.
    const jsize count = aObjects ? aEnv->GetArrayLength(aObjects) : 0;
    jintArray result = aEnv->NewIntArray(count);
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!result || !geometry || count == 0)
        return result;
    GuardedValue(0, [&]
        {
        const std::vector<PathIntersectionType> types = geometry->IntersectionType(MapObjectGetter(aEnv, aObjects, count), unsigned(count));
        if (jint* elements = aEnv->GetIntArrayElements(result, nullptr))
            {
            // The loop is bounded by both sizes, so entries the core does not return stay 0.
            for (size_t i = 0; i < types.size() && i < size_t(count); i++)
                elements[i] = jint(types[i]);
            // Mode 0 copies the elements back into the Java array if they were a copy, and
            // releases the buffer.
            aEnv->ReleaseIntArrayElements(result, elements, 0);
            }
        return 0;
        });
    return result;
    }

JNIEXPORT jdoubleArray JNICALL Java_com_halvorine_Geometry_intersectionInfoArrayHelper(JNIEnv* aEnv, jobject aThis,
                                                                                         jobjectArray aObjects)
    {
    const jsize count = aObjects ? aEnv->GetArrayLength(aObjects) : 0;
    // Six doubles per object, in the StoreIntersectionInfo layout: object i's values start at
    // index 6 * i.
    jdoubleArray result = aEnv->NewDoubleArray(6 * count);
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!result || !geometry || count == 0)
        return result;
    GuardedValue(0, [&]
        {
        const std::vector<IntersectionResult> infos = geometry->IntersectionInfo(MapObjectGetter(aEnv, aObjects, count), unsigned(count));
        if (jdouble* elements = aEnv->GetDoubleArrayElements(result, nullptr))
            {
            for (size_t i = 0; i < infos.size() && i < size_t(count); i++)
                StoreIntersectionInfo(infos[i], elements + 6 * i);
            aEnv->ReleaseDoubleArrayElements(result, elements, 0);
            }
        return 0;
        });
    return result;
    }

/** 0 for a null object or a failure. */
JNIEXPORT jlong JNICALL Java_com_halvorine_Geometry_clipHelper(JNIEnv* aEnv, jobject aThis, jint aOperation, jobject aObject)
    {
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    const MapObject* object = MapObjectOf(aEnv, aObject);
    // The operation is range-checked before the cast, so only values 0 to 3 ever become a
    // ClipOperation.
    if (!geometry || !object || aOperation < 0 || aOperation > 3)
        return 0;
    return GuardedValue(jlong(0), [&]
        {
        return GeometryAddress(std::make_unique<Geometry>(geometry->Clip(ClipOperation(aOperation), *object)));
        });
    }

/** Zeros when the geometry is open (the core gives no results then), and for a failure. */
JNIEXPORT jlongArray JNICALL Java_com_halvorine_Geometry_clipArrayHelper(JNIEnv* aEnv, jobject aThis, jint aOperation,
                                                                         jobjectArray aObjects)
    {
    const jsize count = aObjects ? aEnv->GetArrayLength(aObjects) : 0;
    jlongArray result = aEnv->NewLongArray(count);
    const Geometry* geometry = GeometryOf(aEnv, aThis);
    if (!result || !geometry || count == 0 || aOperation < 0 || aOperation > 3)
        return result;
    GuardedValue(0, [&]
        {
        std::vector<Geometry> clipped = geometry->Clip(ClipOperation(aOperation), MapObjectGetter(aEnv, aObjects, count), unsigned(count));
        // Addresses start at 0, so objects without a clipped result keep 0 in the returned array.
        std::vector<jlong> addresses(size_t(count), 0);
        try
            {
            for (size_t i = 0; i < clipped.size() && i < addresses.size(); i++)
                addresses[i] = GeometryAddress(std::make_unique<Geometry>(std::move(clipped[i])));
            }
        catch (...)
            {
            // On a failure partway through, every geometry already handed to an address is
            // deleted; the zeros still in the vector make the remaining deletes no-ops. The
            // rethrow then lets GuardedValue return 0 before any address reaches Java, so none
            // leak and none dangle.
            for (jlong address: addresses)
                delete reinterpret_cast<Geometry*>(intptr_t(address));
            throw;
            }
        // The addresses are written only after every allocation has succeeded, so Java sees either
        // all of them or none.
        aEnv->SetLongArrayRegion(result, 0, count, addresses.data());
        return 0;
        });
    return result;
    }

// A static native taking no Geometry of its own; it returns 0 for a null object or a failure.
JNIEXPORT jlong JNICALL Java_com_halvorine_Geometry_envelopeHelper(JNIEnv* aEnv, jclass, jobject aObject, jdouble aOffset)
    {
    const MapObject* object = MapObjectOf(aEnv, aObject);
    if (!object)
        return 0;
    return GuardedValue(jlong(0), [&]
        {
        return GeometryAddress(std::make_unique<Geometry>(Geometry::Envelope(*object, aOffset)));
        });
    }

// TimeAndDistanceMatrix

JNIEXPORT void JNICALL Java_com_halvorine_TimeAndDistanceMatrix_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    // This must run before any other matrix native: until it does, the field ID is null and
    // MatrixOf cannot read the field.
    TheMatrixRefId = aEnv->GetFieldID(aClass, "matrixRef", "J");
    }

JNIEXPORT jint JNICALL Java_com_halvorine_TimeAndDistanceMatrix_fromCount(JNIEnv* aEnv, jobject aThis)
    {
    const TimeAndDistanceMatrix* matrix = MatrixOf(aEnv, aThis);
    // A matrix that is missing or already freed reports zero origins.
    return matrix ? jint(matrix->origins) : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_TimeAndDistanceMatrix_toCount(JNIEnv* aEnv, jobject aThis)
    {
    const TimeAndDistanceMatrix* matrix = MatrixOf(aEnv, aThis);
    return matrix ? jint(matrix->destinations) : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_TimeAndDistanceMatrix_time(JNIEnv* aEnv, jobject aThis, jint aFrom, jint aTo)
    {
    return MatrixCell(aEnv, aThis, aFrom, aTo, 0);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_TimeAndDistanceMatrix_distance(JNIEnv* aEnv, jobject aThis, jint aFrom, jint aTo)
    {
    return MatrixCell(aEnv, aThis, aFrom, aTo, 1);
    }

/**
Also clears the field: finalize is an ordinary method that code may call before the collector
does, and the collector's call must then find nothing left to free.
*/
JNIEXPORT void JNICALL Java_com_halvorine_TimeAndDistanceMatrix_finalize(JNIEnv* aEnv, jobject aThis)
    {
    // Deleting a null pointer does nothing, so a second call, made after the field has been
    // cleared, is harmless.
    delete MatrixOf(aEnv, aThis);
    aEnv->SetLongField(aThis, TheMatrixRefId, 0);
    }

// NoticePosition

JNIEXPORT void JNICALL Java_com_halvorine_NoticePosition_construct(JNIEnv* aEnv, jobject aThis, jint aAnchor, jdouble aWidth,
                                                                    jstring aWidthUnit, jdouble aXInset, jstring aXUnit,
                                                                    jdouble aYInset, jstring aYUnit)
    {
    // The anchor is passed through as a plain number, without any range check here.
    const auto anchor = NoticeAnchor(uint32_t(aAnchor));
    const jlong address = GuardedValue(jlong(0), [&]
        {
        // The unit texts are kept as std::string objects for the whole constructor call, so the
        // c_str pointers passed to it stay valid; any conversion failure makes the address 0.
        const std::string widthUnit = JText(aEnv, aWidthUnit).CreateUtf8String();
        const std::string xUnit = JText(aEnv, aXUnit).CreateUtf8String();
        const std::string yUnit = JText(aEnv, aYUnit).CreateUtf8String();
        auto position = std::make_unique<NoticePosition>(anchor, aWidth, widthUnit.c_str(), aXInset, xUnit.c_str(), aYInset,
                                                         yUnit.c_str());
        return jlong(reinterpret_cast<intptr_t>(position.release()));
        });
    // The Java object owns the returned address until destroy deletes it.
    aEnv->SetLongField(aThis, TheJavaIds.noticePosition.ref, address);
    }

JNIEXPORT void JNICALL Java_com_halvorine_NoticePosition_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // The field itself is left unchanged, so destroy must run only once per object.
    delete reinterpret_cast<NoticePosition*>(aEnv->GetLongField(aThis, TheJavaIds.noticePosition.ref));
    }

} // extern "C"
