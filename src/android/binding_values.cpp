// Conversions of the shared value objects between Java and the engine: rectangles, feature-info
// words, path points, perspective parameters, view states, search parameters, addresses and
// blend styles.

#include "android/binding.h"

#include "framework/camera_param.h"
#include "framework/view_state.h"
#include "geometry/geometry.h"
#include "graphics/paint/blend_style.h"
#include "search/address.h"
#include "search/find.h"

namespace HalvorineAndroidAPI {

using namespace HalvorineCore;

namespace {

/** The string field as an owning text (a null string gives an empty one). */
String StringField(JNIEnv* aEnv, jobject aObject, jfieldID aField)
    {
    // GetObjectField gives a local reference, and StringOf makes an owning copy, so the reference
    // can be dropped before returning.
    jstring value = static_cast<jstring>(aEnv->GetObjectField(aObject, aField));
    String text = StringOf(aEnv, value);
    if (value)
        aEnv->DeleteLocalRef(value);
    return text;
    }

/** The Geometry behind the Java Geometry of the field, copied over the target; nothing for a null field. */
void ReadGeometryField(JNIEnv* aEnv, jobject aObject, jfieldID aField, Geometry& aGeometry)
    {
    // A null field returns here, and there is no local reference to release.
    jobject java = aEnv->GetObjectField(aObject, aField);
    if (!java)
        return;
    // Only contours, coordType and closed are copied. If the Java Geometry's native geometry is
    // gone, the target keeps its current values.
    if (const Geometry* geometry = GeometryOf(aEnv, java))
        {
        aGeometry.contours = geometry->contours;
        aGeometry.coordType = geometry->coordType;
        aGeometry.closed = geometry->closed;
        }
    aEnv->DeleteLocalRef(java);
    }

} // namespace

jobject NewObjectOf(JNIEnv* aEnv, jclass aClass)
    {
    if (!aClass)
        return nullptr;
    // "<init>" with "()V" names the no-argument constructor. If the class has none, this gives
    // null and leaves a pending exception, which the check below clears.
    jmethodID constructor = aEnv->GetMethodID(aClass, "<init>", "()V");
    jobject made = constructor ? aEnv->NewObject(aClass, constructor) : nullptr;
    if (!made)
        aEnv->ExceptionClear();
    return made;
    }

jobjectArray NewObjectArrayOf(JNIEnv* aEnv, jsize aLength, jclass aClass)
    {
    if (!aClass)
        return nullptr;
    // Every element starts as null. Callers fill the slots one by one and may leave some null.
    jobjectArray made = aEnv->NewObjectArray(aLength, aClass, nullptr);
    if (!made)
        aEnv->ExceptionClear();
    return made;
    }

void ReadRect(JNIEnv* aEnv, jobject aRect, double aValues[4])
    {
    // For a null Rect the four array entries keep whatever the caller put there.
    if (!aRect)
        return;
    const auto& ids = TheJavaIds.rect;
    aValues[0] = aEnv->GetDoubleField(aRect, ids.minX);
    aValues[1] = aEnv->GetDoubleField(aRect, ids.minY);
    aValues[2] = aEnv->GetDoubleField(aRect, ids.maxX);
    aValues[3] = aEnv->GetDoubleField(aRect, ids.maxY);
    }

void WriteRect(JNIEnv* aEnv, jobject aRect, double aMinX, double aMinY, double aMaxX, double aMaxY)
    {
    if (!aRect)
        return;
    const auto& ids = TheJavaIds.rect;
    aEnv->SetDoubleField(aRect, ids.minX, aMinX);
    aEnv->SetDoubleField(aRect, ids.minY, aMinY);
    aEnv->SetDoubleField(aRect, ids.maxX, aMaxX);
    aEnv->SetDoubleField(aRect, ids.maxY, aMaxY);
    }

jobject NewFeatureInfo(JNIEnv* aEnv, uint32_t aValue)
    {
    jobject made = NewObjectOf(aEnv, TheJavaIds.featureInfo.cls);
    if (made)
        aEnv->SetIntField(made, TheJavaIds.featureInfo.value, jint(aValue));
    return made;
    }

jobject NewPathPoint(JNIEnv* aEnv, double aX, double aY, int32_t aType)
    {
    const auto& ids = TheJavaIds.pathPoint;
    jobject made = NewObjectOf(aEnv, ids.cls);
    if (made)
        {
        aEnv->SetDoubleField(made, ids.x, aX);
        aEnv->SetDoubleField(made, ids.y, aY);
        aEnv->SetIntField(made, ids.type, aType);
        }
    return made;
    }

void ReadPerspectiveParam(JNIEnv* aEnv, jobject aObject, PerspectiveParam& aParam)
    {
    if (!aObject)
        return;
    const auto& ids = TheJavaIds.perspectiveParam;
    aParam.position.x = aEnv->GetDoubleField(aObject, ids.positionX);
    aParam.position.y = aEnv->GetDoubleField(aObject, ids.positionY);
    // A Java boolean is read through ToBool, which tests only its low byte.
    aParam.autoPosition = ToBool(aEnv->GetBooleanField(aObject, ids.autoPosition));
    aParam.height = aEnv->GetDoubleField(aObject, ids.heightMeters);
    aParam.azimuth = aEnv->GetDoubleField(aObject, ids.azimuthDegrees);
    aParam.autoAzimuth = ToBool(aEnv->GetBooleanField(aObject, ids.autoAzimuth));
    aParam.declination = aEnv->GetDoubleField(aObject, ids.declinationDegrees);
    aParam.rotation = aEnv->GetDoubleField(aObject, ids.rotationDegrees);
    aParam.fieldOfView = aEnv->GetDoubleField(aObject, ids.fieldOfViewDegrees);
    }

void WritePerspectiveParam(JNIEnv* aEnv, jobject aObject, const PerspectiveParam& aParam)
    {
    if (!aObject)
        return;
    const auto& ids = TheJavaIds.perspectiveParam;
    aEnv->SetDoubleField(aObject, ids.positionX, aParam.position.x);
    aEnv->SetDoubleField(aObject, ids.positionY, aParam.position.y);
    // The core bool is stored as a jboolean of 1 or 0.
    aEnv->SetBooleanField(aObject, ids.autoPosition, aParam.autoPosition);
    aEnv->SetDoubleField(aObject, ids.heightMeters, aParam.height);
    aEnv->SetDoubleField(aObject, ids.azimuthDegrees, aParam.azimuth);
    aEnv->SetBooleanField(aObject, ids.autoAzimuth, aParam.autoAzimuth);
    aEnv->SetDoubleField(aObject, ids.declinationDegrees, aParam.declination);
    aEnv->SetDoubleField(aObject, ids.rotationDegrees, aParam.rotation);
    aEnv->SetDoubleField(aObject, ids.fieldOfViewDegrees, aParam.fieldOfView);
    }

void ReadViewState(JNIEnv* aEnv, jobject aObject, ViewState& aState)
    {
    if (!aObject)
        return;
    const auto& ids = TheJavaIds.viewState;
    aState.width = aEnv->GetIntField(aObject, ids.widthInPixels);
    aState.height = aEnv->GetIntField(aObject, ids.heightInPixels);
    aState.viewCenter.x = aEnv->GetDoubleField(aObject, ids.viewCenterDegreesX);
    aState.viewCenter.y = aEnv->GetDoubleField(aObject, ids.viewCenterDegreesY);
    aState.scaleDenominator = aEnv->GetDoubleField(aObject, ids.scaleDenominator);
    aState.rotation = aEnv->GetDoubleField(aObject, ids.rotationDegrees);
    aState.perspective = ToBool(aEnv->GetBooleanField(aObject, ids.perspective));
    // The nested PerspectiveParam is read only when the Java field is set. Otherwise
    // aState.perspectiveParam keeps its earlier values.
    jobject perspective = aEnv->GetObjectField(aObject, ids.perspectiveParam);
    if (perspective)
        {
        ReadPerspectiveParam(aEnv, perspective, aState.perspectiveParam);
        aEnv->DeleteLocalRef(perspective);
        }
    }

void WriteViewState(JNIEnv* aEnv, jobject aObject, const ViewState& aState)
    {
    if (!aObject)
        return;
    const auto& ids = TheJavaIds.viewState;
    aEnv->SetIntField(aObject, ids.widthInPixels, aState.width);
    aEnv->SetIntField(aObject, ids.heightInPixels, aState.height);
    aEnv->SetDoubleField(aObject, ids.viewCenterDegreesX, aState.viewCenter.x);
    aEnv->SetDoubleField(aObject, ids.viewCenterDegreesY, aState.viewCenter.y);
    aEnv->SetDoubleField(aObject, ids.scaleDenominator, aState.scaleDenominator);
    aEnv->SetDoubleField(aObject, ids.rotationDegrees, aState.rotation);
    aEnv->SetBooleanField(aObject, ids.perspective, aState.perspective);
    // The values are written into the Java object's existing PerspectiveParam. When that field is
    // null, none is created and the core's perspective values are not passed on.
    jobject perspective = aEnv->GetObjectField(aObject, ids.perspectiveParam);
    if (perspective)
        {
        WritePerspectiveParam(aEnv, perspective, aState.perspectiveParam);
        aEnv->DeleteLocalRef(perspective);
        }
    }

void ReadFindParam(JNIEnv* aEnv, jobject aObject, FindParam& aParam)
    {
    if (!aObject)
        return;
    const auto& ids = TheJavaIds.findParam;
    // The Java int is reinterpreted as unsigned, so -1 becomes 4294967295.
    aParam.maxObjectCount = uint32_t(aEnv->GetIntField(aObject, ids.maxObjectCount));
    ReadGeometryField(aEnv, aObject, ids.clip, aParam.clip);
    ReadGeometryField(aEnv, aObject, ids.location, aParam.location);
    // A non-null FindParam whose string field is null sets the member to empty text, not to the
    // core default.
    aParam.layers = StringField(aEnv, aObject, ids.layers);
    aParam.attributes = StringField(aEnv, aObject, ids.attributes);
    aParam.text = StringField(aEnv, aObject, ids.text);
    // The mask keeps the low six bits before FromBits. For example, 0x41 gives 0x01.
    aParam.stringMatchMethod = StringMatchMethod::FromBits(uint16_t(aEnv->GetIntField(aObject, ids.stringMatchMethod) & 0x3F));
    aParam.condition = StringField(aEnv, aObject, ids.condition);
    aParam.merge = ToBool(aEnv->GetBooleanField(aObject, ids.merge));
    aParam.timeOut = aEnv->GetDoubleField(aObject, ids.timeOut);
    }

namespace {

/** The ten string members of an Address and their Java fields, in order. */
template<class F> void ForEachAddressField(F&& aVisit)
    {
    // Reading and writing share this one list, so the pairing of Java field and member is the same
    // in both directions.
    const auto& ids = TheJavaIds.address;
    aVisit(ids.building, &Address::building);
    aVisit(ids.feature, &Address::feature);
    aVisit(ids.street, &Address::street);
    aVisit(ids.subLocality, &Address::subLocality);
    aVisit(ids.locality, &Address::locality);
    aVisit(ids.island, &Address::island);
    aVisit(ids.subAdminArea, &Address::subAdminArea);
    aVisit(ids.adminArea, &Address::adminArea);
    aVisit(ids.country, &Address::country);
    aVisit(ids.postCode, &Address::postCode);
    }

} // namespace

void ReadAddress(JNIEnv* aEnv, jobject aObject, Address& aAddress)
    {
    if (!aObject)
        return;
    // Each member is replaced, and a null Java string gives empty text.
    ForEachAddressField([&](jfieldID aField, String Address::* aMember) { aAddress.*aMember = StringField(aEnv, aObject, aField); });
    }

void SetAddress(JNIEnv* aEnv, jobject aObject, const Address& aAddress)
    {
    if (!aObject)
        return;
    // Each member gets its own new string. A string that cannot be made leaves only that field
    // unchanged, and the rest are still written.
    ForEachAddressField([&](jfieldID aField, String Address::* aMember) { SetStringField(aEnv, aObject, aField, aAddress.*aMember); });
    }

void ReadBlendStyleSet(JNIEnv* aEnv, jobjectArray aArray, BlendStyleSet& aSet)
    {
    if (!aArray)
        return;
    const auto& ids = TheJavaIds.blendStyle;
    // Entries are appended with push_back, so anything already in aSet stays in front of them.
    const jsize count = aEnv->GetArrayLength(aArray);
    for (jsize i = 0; i < count; i++)
        {
        jobject element = aEnv->GetObjectArrayElement(aArray, i);
        // Skipping null elements shifts the indices. For example, a Java array [a, null, b] gives
        // a set of two entries, with b at index 1.
        if (!element)
            continue;
        BlendStyle style;
        style.styles = StringField(aEnv, element, ids.styles);
        // The Java int's bits become the colour word unchanged, so -1 gives 0xFFFFFFFF.
        style.mainColor = Color(uint32_t(aEnv->GetIntField(element, ids.mainColor)));
        style.borderColor = Color(uint32_t(aEnv->GetIntField(element, ids.borderColor)));
        style.textColor = Color(uint32_t(aEnv->GetIntField(element, ids.textColor)));
        style.textGlowColor = Color(uint32_t(aEnv->GetIntField(element, ids.textGlowColor)));
        style.iconColor = Color(uint32_t(aEnv->GetIntField(element, ids.iconColor)));
        aSet.push_back(std::move(style));
        // The element's local reference is dropped on every pass, so long arrays do not fill the
        // local reference table.
        aEnv->DeleteLocalRef(element);
        }
    }

jobjectArray NewBlendStyleArray(JNIEnv* aEnv, const BlendStyleSet& aSet)
    {
    const auto& ids = TheJavaIds.blendStyle;
    // An empty set gives an empty array, not null; NewMapObjectArray gives null for an empty
    // vector.
    jobjectArray array = NewObjectArrayOf(aEnv, jsize(aSet.size()), ids.cls);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < aSet.size(); i++)
        {
        jobject element = NewObjectOf(aEnv, ids.cls);
        // An element that cannot be made leaves its slot null, and the remaining entries are still
        // converted.
        if (!element)
            continue;
        const BlendStyle& style = aSet[i];
        SetStringField(aEnv, element, ids.styles, style.styles);
        // Value() is stored as a jint that keeps its 32 bits, the reverse of the read in
        // ReadBlendStyleSet.
        aEnv->SetIntField(element, ids.mainColor, jint(style.mainColor.Value()));
        aEnv->SetIntField(element, ids.borderColor, jint(style.borderColor.Value()));
        aEnv->SetIntField(element, ids.textColor, jint(style.textColor.Value()));
        aEnv->SetIntField(element, ids.textGlowColor, jint(style.textGlowColor.Value()));
        aEnv->SetIntField(element, ids.iconColor, jint(style.iconColor.Value()));
        aEnv->SetObjectArrayElement(array, jsize(i), element);
        // The array now holds the element, so its local reference is dropped before the next pass.
        aEnv->DeleteLocalRef(element);
        }
    return array;
    }

} // namespace HalvorineAndroidAPI
