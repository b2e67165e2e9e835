// What every native of the Java binding shares: the cache of Java field and method identifiers
// and class references, the peer fields through which a Java object owns a native object, Java
// strings read in place, and the conversions of values between Java and the engine.
//
// Natives are the exported functions Java_com_halvorine_<Class>_<method>. They never raise a Java
// exception: a native returns a result code, or stores it in the calling Java Framework's
// lastError when its Java result is an object.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <jni.h>

#include "core/result.h"
#include "core/string.h"

namespace HalvorineCore {
class Address;
class BlendStyleSet;
class FindParam;
class Framework;
class Geometry;
class MapObject;
class MapObjectGroup;
class PerspectiveParam;
class ViewState;
} // namespace HalvorineCore

namespace HalvorineAndroidAPI {

using HalvorineCore::Result;

/**
The field and method identifiers and global class references of the classes of com/halvorine,
one member per class. Written by the initGlobals natives while the classes initialise (where two
of them fill the same entry they store the same value) and only read afterwards. A class
reference is a global reference, held until the process ends.
*/
struct TJavaIds
    {
    struct { jfieldID frameworkRef, lastObjectId, lastError; } framework;
    struct { jclass cls; jfieldID positionX, positionY, autoPosition, heightMeters, azimuthDegrees, autoAzimuth,
             declinationDegrees, rotationDegrees, fieldOfViewDegrees; } perspectiveParam;
    struct { jclass cls; jfieldID widthInPixels, heightInPixels, viewCenterDegreesX, viewCenterDegreesY, scaleDenominator,
             rotationDegrees, perspective, perspectiveParam; } viewState;
    struct { jclass cls; jfieldID minimumFixDistance, routeDistanceTolerance, routeTimeTolerance, navigationEnabled; } navigatorParam;
    struct { jclass cls; jfieldID styles, mainColor, borderColor, textColor, textGlowColor, iconColor; } blendStyle;
    struct { jclass cls; jfieldID fileVersionMajor, fileVersionMinor, halvorineVersionMajor, halvorineVersionMinor, halvorineBuild,
             dataSetName, copyright, projectionName, projectionParameters, layers, pointFormat, extentInMapCoords,
             extentInDegrees, routeTableType, routeDataHasGradients, largeFile, drivingSideKnown, driveOnLeft; } mapMetaData;
    struct { jfieldID x, y, heading, headingKnown, locationMatchParam; } routePoint;
    struct { jfieldID building, feature, street, subLocality, locality, island, subAdminArea, adminArea, country, postCode; } address;
    struct { jfieldID maxObjectCount, clip, location, layers, attributes, text, stringMatchMethod, condition, merge, timeOut; } findParam;
    struct { jfieldID minX, minY, maxX, maxY; } rect;
    struct { jfieldID geometryRef; } geometry;
    struct { jfieldID ref; } noticePosition;
    struct { jfieldID tileParamRef; } tileParam;
    struct { jclass cls; jfieldID longitude, latitude, heightInMeters, timeInSeconds, distanceInMeters; } heightProfilePoint;
    struct { jfieldID turnType, isContinue, roundaboutState, turnAngle, exitNumber, distance, time, fromName, fromRef, fromRouteInfo,
             toName, toRef, toRouteInfo, destination, instructions, index; } turn;
    struct { jclass cls; jfieldID objectRef, frameworkRef; } mapObject;
    struct { jclass cls; jfieldID name, mapObjectArray; } mapObjectGroup;
    struct { jfieldID featureInfo, name, ref, nearestPointX, nearestPointY, distance, headingInDegrees, headingVectorX,
             headingVectorY, sideOfRoad; } nearestRoadInfo;
    struct { jclass cls; jfieldID locationAccuracyInMeters, headingAccuracyInDegrees, maxRoadDistanceInMeters; } locationMatchParam;
    struct { jclass cls; jfieldID routeRef; } route;
    struct { jfieldID mapFileName, styleSheetFileName, styleSheetText, fontFileName, viewWidth, viewHeight, key; } frameworkParam;
    struct { jclass cls; jfieldID x, y; } point;
    struct { jclass cls; jfieldID x, y, type; } pathPoint;
    struct { jfieldID legendRef; } legend;
    struct { jclass cls; } routeProfile;
    struct { jclass cls; jfieldID value; } featureInfo;
    struct { jfieldID found, key, value, start, end; } match;
    };

/** The one identifier cache of the process. */
extern TJavaIds TheJavaIds;

/**
A read-only view of a Java string's UTF-16 units for the scope of one native call; a null string
gives an empty text. The characters are released when the view is destroyed.
*/
class JText: public HalvorineCore::Text
    {
    public:
    JText(JNIEnv* aEnv, jstring aString);
    ~JText() override;
    JText(const JText&) = delete;
    JText& operator=(const JText&) = delete;

    private:
    JNIEnv* m_env;
    jstring m_string;
    };

/** A line of the binding's log: debug priority, tag "Halvorine" (android/platform_log.h). */
void LogDebug(const char* aText);

// Peers and errors.

/** The core Framework behind a Java Framework's frameworkRef (null for a null object). */
HalvorineCore::Framework* FrameworkOf(JNIEnv* aEnv, jobject aFramework);
/** The address a long field holds, as a pointer (null for a null object). */
template<class T> T* PeerOf(JNIEnv* aEnv, jobject aObject, jfieldID aField)
    {
    return aObject ? reinterpret_cast<T*>(static_cast<intptr_t>(aEnv->GetLongField(aObject, aField))) : nullptr;
    }
/** The geometry behind a Java Geometry's geometryRef; null for a null object or one whose geometry is gone. */
HalvorineCore::Geometry* GeometryOf(JNIEnv* aEnv, jobject aGeometry);
/** The map object behind a Java MapObject's objectRef; null for a null object or one whose map object is gone. */
HalvorineCore::MapObject* MapObjectOf(JNIEnv* aEnv, jobject aObject);
/** A native object's address for a Java long field. */
template<class T> jlong ToPeer(T* aObject)
    {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(aObject));
    }
/**
Runs the operation on the core Framework of the calling Java Framework and returns what it
returns; a Java Framework without one (never made, failed or closed) gives the fallback and runs
nothing, where the core would be reached through a null pointer.
*/
template<class R, class F> R OnFramework(JNIEnv* aEnv, jobject aThis, R aFallback, F&& aOperation)
    {
    HalvorineCore::Framework* framework = FrameworkOf(aEnv, aThis);
    return framework ? R(aOperation(*framework)) : aFallback;
    }
/** The same for an operation that returns nothing. */
template<class F> void OnFramework(JNIEnv* aEnv, jobject aThis, F&& aOperation)
    {
    if (HalvorineCore::Framework* framework = FrameworkOf(aEnv, aThis))
        aOperation(*framework);
    }
/** Stores the code in the calling Java Framework's lastError (nothing for a null object). */
void SetLastError(JNIEnv* aEnv, jobject aFramework, Result aResult);
/** Stores a new object's id in the calling Java Framework's lastObjectId. */
void SetLastObjectId(JNIEnv* aEnv, jobject aFramework, uint64_t aId);
/**
Runs a core operation at the binding's edge: a thrown Result gives its code, exhausted memory
KErrorNoMemory and anything else KErrorGeneral, so that nothing is thrown into the VM.
*/
template<class F> Result Guarded(F&& aOperation)
    {
    try
        {
        return aOperation();
        }
    catch (Result aResult)
        {
        return aResult;
        }
    catch (const std::bad_alloc&)
        {
        return HalvorineCore::KErrorNoMemory;
        }
    catch (...)
        {
        return HalvorineCore::KErrorGeneral;
        }
    }

// Plain values.

/** A Java double for a core integer: rounded half away from zero (2.5 gives 3, -2.5 gives -3). */
int32_t RoundToInt(double aValue);
/** A Java boolean: true when its low byte is not zero. */
inline bool ToBool(jboolean aValue) { return (aValue & 0xFF) != 0; }
/** The text of a Java string as UTF-8 (a null string gives an empty one). */
std::string Utf8Of(JNIEnv* aEnv, jstring aString);
/** An owning copy of a Java string (a null string gives an empty one). */
HalvorineCore::String StringOf(JNIEnv* aEnv, jstring aString);
/** A new Java string of the UTF-16 text; null when it cannot be made. */
jstring NewJavaString(JNIEnv* aEnv, const HalvorineCore::MString& aText);
/** A new Java string of UTF-8 text, decoded first; null when it cannot be made. */
jstring NewJavaStringFromUtf8(JNIEnv* aEnv, const std::string& aText);
/** Sets a string field to a new string of the text; the field keeps its value when the string cannot be made. */
void SetStringField(JNIEnv* aEnv, jobject aObject, jfieldID aField, const HalvorineCore::MString& aText);

// Shared value objects. Readers leave the core defaults for a null object; writers do nothing for one.

/** A Java Rect's four doubles: min x, min y, max x, max y. */
void ReadRect(JNIEnv* aEnv, jobject aRect, double aValues[4]);
void WriteRect(JNIEnv* aEnv, jobject aRect, double aMinX, double aMinY, double aMaxX, double aMaxY);
/** A new object of the class by its constructor "()V"; null when there is no class or it cannot be made. */
jobject NewObjectOf(JNIEnv* aEnv, jclass aClass);
/** A new array of the class, its elements null; null when there is no class or it cannot be made. */
jobjectArray NewObjectArrayOf(JNIEnv* aEnv, jsize aLength, jclass aClass);
/** A new FeatureInfo holding the word; null when it cannot be made. */
jobject NewFeatureInfo(JNIEnv* aEnv, uint32_t aValue);
/** A new PathPoint; null when it cannot be made. */
jobject NewPathPoint(JNIEnv* aEnv, double aX, double aY, int32_t aType);
void ReadPerspectiveParam(JNIEnv* aEnv, jobject aObject, HalvorineCore::PerspectiveParam& aParam);
void WritePerspectiveParam(JNIEnv* aEnv, jobject aObject, const HalvorineCore::PerspectiveParam& aParam);
void ReadViewState(JNIEnv* aEnv, jobject aObject, HalvorineCore::ViewState& aState);
void WriteViewState(JNIEnv* aEnv, jobject aObject, const HalvorineCore::ViewState& aState);
/** The Java FindParam over the core defaults; of the string match method only the low six bits are used. */
void ReadFindParam(JNIEnv* aEnv, jobject aObject, HalvorineCore::FindParam& aParam);
void ReadAddress(JNIEnv* aEnv, jobject aObject, HalvorineCore::Address& aAddress);
/** Each member into its field as a new string; a field keeps its value when its string cannot be made. */
void SetAddress(JNIEnv* aEnv, jobject aObject, const HalvorineCore::Address& aAddress);
/** The entries of a Java BlendStyle array in order, null elements skipped (nothing for a null array). */
void ReadBlendStyleSet(JNIEnv* aEnv, jobjectArray aArray, HalvorineCore::BlendStyleSet& aSet);
/** A new Java BlendStyle array; an entry that cannot be made stays null; null when the array cannot be made. */
jobjectArray NewBlendStyleArray(JNIEnv* aEnv, const HalvorineCore::BlendStyleSet& aSet);

// Map objects handed to Java: the Java object owns the map object from then on.

/**
A Java MapObject, made without running a constructor, that takes over the map object, with the
framework it came from; null, with the map object deleted, when the Java object cannot be made.
*/
jobject NewMapObject(JNIEnv* aEnv, std::unique_ptr<HalvorineCore::MapObject> aObject, HalvorineCore::Framework* aFramework);
/**
A Java MapObject array for the objects: null for none or when the array cannot be made. Each
object handed over is released from the vector; one whose Java object cannot be made stays in it
and its element stays null.
*/
jobjectArray NewMapObjectArray(JNIEnv* aEnv, std::vector<std::unique_ptr<HalvorineCore::MapObject>>& aObjects,
                               HalvorineCore::Framework* aFramework);
/** A Java MapObjectGroup array for the groups, by the same rules; null for none. */
jobjectArray NewMapObjectGroupArray(JNIEnv* aEnv, std::vector<HalvorineCore::MapObjectGroup>& aGroups,
                                    HalvorineCore::Framework* aFramework);

} // namespace HalvorineAndroidAPI
