// The natives of the Java classes Util (attribute texts, geodesy and the British national grid),
// Error and FeatureType.
#include "android/binding.h"
#include "android/guarded_value.h"
#include "core/result.h"
#include "core/string.h"
#include "geometry/national_grid.h"
#include "geometry/spherical.h"
#include "mapdata/feature_info.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace {

/**
The elements of two Java arrays of doubles as one coordinate set of the shorter length, released
without copying back when the set goes. Usable only when Valid: a null array, or one whose
elements cannot be had, leaves it invalid.
*/
class TJavaCoordSet
    {
    public:
    // A pointer is kept only for a non-null array, and the set is filled only when both pointers
    // were had; otherwise it stays default and Valid is false, though whichever array was got is
    // still released. The count is the shorter length: an x array of 5 and a y array of 3 give 3
    // points. The stride of one jdouble means the coordinates are read as plain consecutive
    // doubles.
    TJavaCoordSet(JNIEnv* aEnv, jdoubleArray aX, jdoubleArray aY): m_env(aEnv), m_xArray(aX), m_yArray(aY)
        {
        if (aX)
            m_x = aEnv->GetDoubleArrayElements(aX, nullptr);
        if (aY)
            m_y = aEnv->GetDoubleArrayElements(aY, nullptr);
        if (m_x && m_y)
            {
            m_set.x = m_x;
            m_set.y = m_y;
            m_set.stride = sizeof(jdouble);
            m_set.count = unsigned(std::min(aEnv->GetArrayLength(aX), aEnv->GetArrayLength(aY)));
            }
        }
    // JNI_ABORT frees the buffers without writing them back, so nothing done to the elements here
    // reaches the Java arrays.
    ~TJavaCoordSet()
        {
        if (m_x)
            m_env->ReleaseDoubleArrayElements(m_xArray, m_x, JNI_ABORT);
        if (m_y)
            m_env->ReleaseDoubleArrayElements(m_yArray, m_y, JNI_ABORT);
        }
    // A copy would release the same elements a second time in its own destructor.
    TJavaCoordSet(const TJavaCoordSet&) = delete;
    TJavaCoordSet& operator=(const TJavaCoordSet&) = delete;

    bool Valid() const { return m_x && m_y; }
    const CoordSet& Set() const { return m_set; }

    private:
    JNIEnv* m_env;
    jdoubleArray m_xArray;
    jdoubleArray m_yArray;
    jdouble* m_x = nullptr;
    jdouble* m_y = nullptr;
    CoordSet m_set;
    };

/** Writes x, y and type 0 into a Java PathPoint. */
void SetPathPointFields(JNIEnv* aEnv, jobject aPoint, double aX, double aY)
    {
    aEnv->SetDoubleField(aPoint, TheJavaIds.pathPoint.x, aX);
    aEnv->SetDoubleField(aPoint, TheJavaIds.pathPoint.y, aY);
    // The type field is always set to 0, whatever type the Java point had before.
    aEnv->SetIntField(aPoint, TheJavaIds.pathPoint.type, 0);
    }

} // namespace

} // namespace HalvorineAndroidAPI

extern "C" {

// Util

JNIEXPORT jstring JNICALL Java_com_halvorine_Util_setAttribute(JNIEnv* aEnv, jclass, jstring aText, jstring aKey, jstring aValue)
    {
    return GuardedValue(jstring(nullptr), [&]
        {
        // The attribute is set on a native copy of the text, and the result is a new Java string;
        // the string passed in is left as it was.
        String text(JText(aEnv, aText));
        text.SetAttribute(JText(aEnv, aKey), JText(aEnv, aValue));
        return NewJavaString(aEnv, text);
        });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_sphericalPolygonArea(JNIEnv* aEnv, jclass, jdoubleArray aX, jdoubleArray aY)
    {
    // The arrays are read before the guarded call, so a null or unreadable array gives an area of
    // 0.
    const TJavaCoordSet points(aEnv, aX, aY);
    if (!points.Valid())
        return 0;
    return GuardedValue(jdouble(0), [&]
        {
        return SphericalPolygonArea(points.Set());
        });
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_length(JNIEnv* aEnv, jclass, jdoubleArray aX, jdoubleArray aY)
    {
    const TJavaCoordSet points(aEnv, aX, aY);
    if (!points.Valid())
        return 0;
    const CoordSet& set = points.Set();
    // The length is the sum of the ellipsoidal distances between neighbouring points: three points
    // give segments 0 to 1 and 1 to 2. With 0 or 1 point the loop never runs and the result is 0.
    double length = 0;
    for (unsigned i = 1; i < set.count; i++)
        length += GreatCircleDistanceInMetersUsingEllipsoid(set.X(i - 1), set.Y(i - 1), set.X(i), set.Y(i));
    return length;
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_greatCircleDistanceInMeters(JNIEnv*, jclass, jdouble aX1, jdouble aY1, jdouble aX2,
                                                                                jdouble aY2)
    {
    return GreatCircleDistanceInMetersUsingEllipsoid(aX1, aY1, aX2, aY2);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_azimuthInDegrees(JNIEnv*, jclass, jdouble aX1, jdouble aY1, jdouble aX2, jdouble aY2)
    {
    return AzimuthInDegrees(aX1, aY1, aX2, aY2);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Util_pointAtAzimuth(JNIEnv* aEnv, jclass, jobject aResult, jdouble aX, jdouble aY,
                                                               jdouble aAzimuth, jdouble aDistance)
    {
    // Without a result object nothing is computed.
    if (!aResult)
        return;
    const Point2<double> point = PointAtAzimuth(Point2<double>(aX, aY), aAzimuth, aDistance);
    SetPathPointFields(aEnv, aResult, point.x, point.y);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_Util_distanceFromPoint(JNIEnv* aEnv, jclass, jdoubleArray aX, jdoubleArray aY,
                                                                     jboolean aClosed, jdouble aPx, jdouble aPy, jobject aNearest)
    {
    double distance = 0;
    double nearestX = 0;
    double nearestY = 0;
        {
        // The inner block ends the coordinate set's life, so both arrays are released before the
        // nearest point's fields are written.
        const TJavaCoordSet points(aEnv, aX, aY);
        if (!points.Valid())
            return 0;
        distance = points.Set().DistanceFromPoint(aClosed != 0, aPx, aPy, nearestX, nearestY);
        }
    // The nearest point is optional; the distance is returned either way.
    if (aNearest)
        SetPathPointFields(aEnv, aNearest, nearestX, nearestY);
    return distance;
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Util_UKGridReferenceFromDegrees(JNIEnv* aEnv, jclass, jdouble aX, jdouble aY, jint aDigits)
    {
    return GuardedValue(jstring(nullptr), [&]
        {
        const String reference = UKGridReferenceFromDegrees(Point2<double>(aX, aY), aDigits);
        // An empty reference is returned to Java as null rather than as an empty string.
        return reference.Length() ? NewJavaString(aEnv, reference) : jstring(nullptr);
        });
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_Util_pointInDegreesFromUKGridReference(JNIEnv* aEnv, jclass, jstring aReference)
    {
    return GuardedValue(jobject(nullptr), [&]
        {
        const Point2<double> point = PointInDegreesFromUKGridReference(String(JText(aEnv, aReference)));
        // The fields are written only when the object was made; otherwise null is returned.
        jobject result = NewObjectOf(aEnv, TheJavaIds.point.cls);
        if (result)
            {
            aEnv->SetDoubleField(result, TheJavaIds.point.x, point.x);
            aEnv->SetDoubleField(result, TheJavaIds.point.y, point.y);
            }
        return result;
        });
    }

// Error

/** The message of a code; made from its UTF-16 form, which is the same text for every message the engine has. */
JNIEXPORT jstring JNICALL Java_com_halvorine_Error_string(JNIEnv* aEnv, jclass, jint aCode)
    {
    return GuardedValue(jstring(nullptr), [&]
        {
        return NewJavaString(aEnv, String(ResultString(uint32_t(aCode))));
        });
    }

// FeatureType

JNIEXPORT jstring JNICALL Java_com_halvorine_FeatureType_name(JNIEnv* aEnv, jclass, jint aType)
    {
    return GuardedValue(jstring(nullptr), [&]
        {
        // Only the low 16 bits of the Java int are kept: 0x12345 is looked up as 0x2345.
        return NewJavaString(aEnv, String(FeatureTypeName(FeatureType(uint32_t(aType) & 0xFFFF))));
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_FeatureType_type(JNIEnv* aEnv, jclass, jstring aName)
    {
    return GuardedValue(jint(0x7FFF), [&]
        {
        return jint(FeatureTypeFromName(JText(aEnv, aName)));
        });
    }

} // extern "C"
