// The natives of the Java class MapObject: a map object that the binding handed to Java, read and
// measured, and asked of its address through the Framework it came from.
#include "android/binding.h"
#include "android/guarded_value.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "mapdata/map_object_match.h"
#include "search/address.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace {

// Reads the long field objectRef as the address of the native map object. A 0 field gives null,
// which the natives below treat as having no object.
const MapObject* ObjectOf(JNIEnv* aEnv, jobject aObject)
    {
    return reinterpret_cast<const MapObject*>(aEnv->GetLongField(aObject, TheJavaIds.mapObject.objectRef));
    }

// The Framework the object came from. It is used only for the address lookups and the geo-code
// summary.
const Framework* SourceFramework(JNIEnv* aEnv, jobject aObject)
    {
    return reinterpret_cast<const Framework*>(aEnv->GetLongField(aObject, TheJavaIds.mapObject.frameworkRef));
    }

/** Writes a point into the x and y of a Java PathPoint. */
void SetPointFields(JNIEnv* aEnv, jobject aPoint, const Point2<double>& aValue)
    {
    // Writes the fields directly, so no Java method runs and no local reference is made.
    aEnv->SetDoubleField(aPoint, TheJavaIds.pathPoint.x, aValue.x);
    aEnv->SetDoubleField(aPoint, TheJavaIds.pathPoint.y, aValue.y);
    }

/** The pairs of an attribute text after its label, in order. */
template<class F> void ForEachAttributePair(const MString& aAttributes, F aVisit)
    {
    // NextAttribute advances position past each pair and refills key and value, which are reused
    // on every step.
    unsigned position = 0;
    Text key;
    Text value;
    // Pairs with an empty key are skipped. Because both passes in stringAttributesArray go through
    // this same filter, the counted size matches the stored pairs.
    while (aAttributes.NextAttribute(position, key, value))
        if (key.Length())
            aVisit(key, value);
    }

/** Stores a new Java string at an index of a string array; false when the string cannot be made. */
bool StoreString(JNIEnv* aEnv, jobjectArray aArray, jsize aIndex, const MString& aText)
    {
    // A null Java string stops the store and reports false, which stringAttributesArray turns into
    // a null result.
    jstring text = NewJavaString(aEnv, aText);
    if (!text)
        return false;
    aEnv->SetObjectArrayElement(aArray, aIndex, text);
    // The array keeps its own reference, so the local one is released at once. Otherwise each pair
    // would hold two local references until the native call returns.
    aEnv->DeleteLocalRef(text);
    return true;
    }

/** A measure of the map object, whatever its code says; 0 without an object or on a failure. */
jdouble Measure(JNIEnv* aEnv, jobject aThis, double (MapObject::*aMeasure)(Result&) const)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    if (!object)
        return 0;
    return GuardedValue(jdouble(0), [&]
        {
        // The code is discarded. A measure that fails without throwing still returns whatever
        // value the method gave, and only a throw yields 0.
        Result ignored;
        return (object->*aMeasure)(ignored);
        });
    }

/**
Runs aWrite with the map object when it and the Java object that receives the result are there,
and returns its code; 15 for a null receiving object (or a map object let go of).
*/
template<class F> jint WriteInto(JNIEnv* aEnv, jobject aThis, jobject aTarget, F aWrite)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Both checks come before the guard, so aWrite never runs against a null receiving object.
    if (!aTarget || !object)
        return KErrorInvalidParameter;
    // The Result that aWrite returns becomes the jint code Java receives.
    return jint(Guarded([&] { return aWrite(*object); }));
    }

using TAddressGetter = Result (Framework::*)(Address&, const MapObject&) const;

/** The object's address found through its Framework, written into a Java Address whatever the code. */
jint GetObjectAddress(JNIEnv* aEnv, jobject aThis, jobject aAddress, TAddressGetter aGetter)
    {
    // A missing Framework is rejected before the map object or the receiving Address is looked at.
    const Framework* framework = SourceFramework(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    return WriteInto(aEnv, aThis, aAddress, [&](const MapObject& aObject)
        {
        Address address;
        const Result result = (framework->*aGetter)(address, aObject);
        SetAddress(aEnv, aAddress, address);
        // The getter's code is returned only after the Address has been written, so the fields and
        // the code come from the same lookup.
        return result;
        });
    }

} // namespace

} // namespace HalvorineAndroidAPI

extern "C" {

JNIEXPORT jstring JNICALL Java_com_halvorine_MapObject_label(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Without an object, Java gets a string made from an empty Text rather than null.
    return NewJavaString(aEnv, object ? object->Label() : Text());
    }

JNIEXPORT jobject JNICALL Java_com_halvorine_MapObject_featureInfo(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Without an object, the Java FeatureInfo is built from a default FeatureInfo's word.
    return NewFeatureInfo(aEnv, object ? object->FeatureInfo().Word() : FeatureInfo().Word());
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_MapObject_stringAttribute(JNIEnv* aEnv, jobject aThis, jstring aKey)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    if (!object)
        return NewJavaString(aEnv, Text());
    // The key is passed as JText. What an absent key returns is decided by the attribute lookup.
    return NewJavaString(aEnv, object->StringAttributes().Attribute(JText(aEnv, aKey)));
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_MapObject_stringAttributesArray(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Without an object the text is empty, so the result is an empty array rather than null.
    const Text attributes = object ? object->StringAttributes() : Text();
    jsize pairs = 0;
    // The first pass only counts pairs so the array can be sized. Three pairs, for example, give
    // six elements, alternating key and value.
    ForEachAttributePair(attributes, [&](const Text&, const Text&) { pairs++; });
    // FindClass is called on each call. Its local reference is dropped once the array exists.
    jclass stringClass = aEnv->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    jobjectArray array = aEnv->NewObjectArray(2 * pairs, stringClass, nullptr);
    aEnv->DeleteLocalRef(stringClass);
    if (!array)
        return nullptr;
    jsize index = 0;
    bool complete = true;
    ForEachAttributePair(attributes, [&](const Text& aKey, const Text& aValue)
        {
        // After one failed store, complete stays false and short-circuiting skips every later
        // StoreString. The index still advances by 2, so the pair at index 2 fills elements 4 and
        // 5.
        complete = complete && StoreString(aEnv, array, index, aKey) && StoreString(aEnv, array, index + 1, aValue);
        index += 2;
        });
    if (!complete)
        {
        // A partly filled array is released, and Java gets null instead.
        aEnv->DeleteLocalRef(array);
        return nullptr;
        }
    return array;
    }

JNIEXPORT jlong JNICALL Java_com_halvorine_MapObject_id(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Without an object the id is 0.
    return object ? jlong(object->Id()) : 0;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_typeHelper(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // The type's numeric value is cast to jint. Without an object the result is 0.
    return object ? jint(object->Type()) : 0;
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_MapObject_layerName(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // LayerName's result is dereferenced. Without an object an empty String is used.
    return NewJavaString(aEnv, object ? *object->LayerName() : String());
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_contourCount(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    return object ? jint(object->Contours()) : 0;
    }

/** 0 for a contour index out of range. */
JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_pointCount(JNIEnv* aEnv, jobject aThis, jint aContour)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // A negative contour index is rejected before the unsigned cast, so -1 cannot wrap to a large
    // index.
    if (!object || aContour < 0 || unsigned(aContour) >= object->Contours())
        return 0;
    return jint(object->ContourByIndex(unsigned(aContour)).Points());
    }

/** Null for a contour or point index out of range. */
JNIEXPORT jobject JNICALL Java_com_halvorine_MapObject_point(JNIEnv* aEnv, jobject aThis, jint aContour, jint aIndex)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    if (!object || aContour < 0 || unsigned(aContour) >= object->Contours())
        return nullptr;
    const ContourView contour = object->ContourByIndex(unsigned(aContour));
    // The point index is checked against this contour's own point count, with the same negative
    // check.
    if (aIndex < 0 || unsigned(aIndex) >= contour.Points())
        return nullptr;
    const OutlinePoint point = contour.Point(unsigned(aIndex));
    // The point's type enum reaches Java as its int value.
    return NewPathPoint(aEnv, point.x, point.y, int(point.type));
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_MapObject_isClosed(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Only KPolygon and KArray count as closed. Every other type, and a missing object, gives
    // false.
    return object && (object->Type() == MapObjectType::KPolygon || object->Type() == MapObjectType::KArray);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_MapObject_area(JNIEnv* aEnv, jobject aThis)
    {
    return Measure(aEnv, aThis, &MapObject::Area);
    }

JNIEXPORT jdouble JNICALL Java_com_halvorine_MapObject_lengthOrPerimeter(JNIEnv* aEnv, jobject aThis)
    {
    return Measure(aEnv, aThis, &MapObject::LengthOrPerimeter);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_center(JNIEnv* aEnv, jobject aThis, jobject aPoint)
    {
    return WriteInto(aEnv, aThis, aPoint, [&](const MapObject& aObject)
        {
        SetPointFields(aEnv, aPoint, aObject.Center());
        // Center reports no code, so the result is always KErrorNone once both objects exist.
        return Result(KErrorNone);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_centerInDegrees(JNIEnv* aEnv, jobject aThis, jobject aPoint)
    {
    return WriteInto(aEnv, aThis, aPoint, [&](const MapObject& aObject)
        {
        Result result;
        // The point fields are written even when the conversion sets a failure code.
        SetPointFields(aEnv, aPoint, aObject.CenterInDegrees(result));
        return result;
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_bounds(JNIEnv* aEnv, jobject aThis, jobject aRect)
    {
    return WriteInto(aEnv, aThis, aRect, [&](const MapObject& aObject)
        {
        const Rect box = aObject.CBox();
        // The box's minimum and maximum corners are passed as four separate coordinates.
        WriteRect(aEnv, aRect, box.min.x, box.min.y, box.max.x, box.max.y);
        return Result(KErrorNone);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_boundsInDegrees(JNIEnv* aEnv, jobject aThis, jobject aRect)
    {
    return WriteInto(aEnv, aThis, aRect, [&](const MapObject& aObject)
        {
        Result result;
        const RectFP bounds = aObject.BoundsInDegrees(result);
        // The rectangle is written whatever code the conversion set.
        WriteRect(aEnv, aRect, bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y);
        return result;
        });
    }

/** 15 also for a Geometry without its native geometry. */
JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_geometryInDegrees(JNIEnv* aEnv, jobject aThis, jobject aGeometry)
    {
    // A null aGeometry is left for WriteInto to reject. A non-null Geometry without a native
    // geometry stops here, so the lambda always sees a non-null pointer.
    auto* geometry = GeometryOf(aEnv, aGeometry);
    if (aGeometry && !geometry)
        return KErrorInvalidParameter;
    return WriteInto(aEnv, aThis, aGeometry, [&](const MapObject& aObject)
        {
        Result result;
        Geometry converted = aObject.GeometryInDegrees(result);
        // The contours are moved in, replacing whatever the native geometry held before.
        geometry->contours = std::move(converted.contours);
        geometry->coordType = converted.coordType;
        geometry->closed = converted.closed;
        // Every geometry the binding hands out has at least one contour.
        if (geometry->contours.empty())
            geometry->contours.emplace_back();
        return result;
        });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_MapObject_geoCodeSummary(JNIEnv* aEnv, jobject aThis)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    const Framework* framework = SourceFramework(aEnv, aThis);
    // Both pointers are read outside the guard. Missing either gives a string made from an empty
    // summary, and GetGeoCodeSummary's code is not consulted.
    return GuardedValue(jstring(nullptr), [&]
        {
        String summary;
        if (object && framework)
            framework->GetGeoCodeSummary(summary, *object);
        return NewJavaString(aEnv, summary);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_getAddress(JNIEnv* aEnv, jobject aThis, jobject aAddress)
    {
    // Both address natives share GetObjectAddress and differ only in the Framework member called.
    return GetObjectAddress(aEnv, aThis, aAddress, &Framework::GetAddress);
    }

JNIEXPORT jint JNICALL Java_com_halvorine_MapObject_getAddressFast(JNIEnv* aEnv, jobject aThis, jobject aAddress)
    {
    return GetObjectAddress(aEnv, aThis, aAddress, &Framework::GetAddressFast);
    }

JNIEXPORT void JNICALL Java_com_halvorine_MapObject_match(JNIEnv* aEnv, jobject aThis, jobject aMatch, jstring aText, jint aMethod,
                                                           jstring aAttributes, jboolean aPhrase)
    {
    const MapObject* object = ObjectOf(aEnv, aThis);
    // Without a receiving Match or a map object, the Java Match keeps its previous fields.
    if (!aMatch || !object)
        return;
    GuardedValue(0, [&]
        {
        // The JText is kept in a named local because Match receives its address. An attributes
        // text of length 0 passes nullptr instead.
        const JText attributes(aEnv, aAttributes);
        // Only the low six bits of aMethod are kept. For example, 0x47 becomes 0x07 before the
        // uint16_t conversion.
        const MapObjectMatch match = object->Match(JText(aEnv, aText), StringMatchMethod::FromBits(uint16_t(aMethod & 0x3F)),
                                                   attributes.Length() ? &attributes : nullptr, aPhrase != 0);
        // The fields are written only after Match returns. If Match throws, none of them change.
        aEnv->SetBooleanField(aMatch, TheJavaIds.match.found, match.found);
        SetStringField(aEnv, aMatch, TheJavaIds.match.key, match.key);
        SetStringField(aEnv, aMatch, TheJavaIds.match.value, match.value);
        // start and end are narrowed to jint for Java.
        aEnv->SetIntField(aMatch, TheJavaIds.match.start, jint(match.start));
        aEnv->SetIntField(aMatch, TheJavaIds.match.end, jint(match.end));
        return 0;
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_MapObject_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // Deletes the map object at the stored address. A field holding 0 makes this a no-op.
    delete ObjectOf(aEnv, aThis);
    }

} // extern "C"
