// The binding's start: JNI_OnLoad, the identifier cache filled by the initGlobals natives, Java
// strings, peers and errors.

#include "android/binding.h"

#include <cmath>

#include "android/platform_log.h"
#include "framework/framework.h"
#include "online/java_vm.h"
#include "online/tresk.h"

namespace HalvorineAndroidAPI {

// The process-wide cache of field ids and kept class references filled by the initGlobals natives.
// It starts zeroed, so a class slot not yet filled is null, which KeepClass tests before looking
// the class up.
TJavaIds TheJavaIds { };

namespace {

// The JNI type signature of a java.lang.String field.
constexpr char KStringSignature[] = "Ljava/lang/String;";

/** A global reference to the class of the name; null when it is not found. */
jclass GlobalClass(JNIEnv* aEnv, const char* aName)
    {
    // FindClass gives a local reference, valid only during this native call. A global one is made
    // so the class can be used later, and the local is released at once.
    jclass local = aEnv->FindClass(aName);
    if (!local)
        return nullptr;
    jclass global = static_cast<jclass>(aEnv->NewGlobalRef(local));
    aEnv->DeleteLocalRef(local);
    return global;
    }

/** A global reference to the class, kept in the slot; one made before stays. */
jclass KeepClass(JNIEnv* aEnv, jclass& aSlot, const char* aName)
    {
    // Looks the class up only while the slot is null. Repeated initGlobals calls therefore make no
    // second global reference, and a lookup that failed is tried again next time.
    if (!aSlot)
        aSlot = GlobalClass(aEnv, aName);
    return aSlot;
    }

/** Runs the filling of one class's identifiers on a local reference to it. */
template<class F> void WithClass(JNIEnv* aEnv, const char* aName, F&& aFill)
    {
    // The local reference lives only while aFill runs. The field ids it looks up stay usable after
    // it is deleted, so only classes whose reference is needed later go through KeepClass.
    jclass local = aEnv->FindClass(aName);
    if (!local)
        return;
    aFill(local);
    aEnv->DeleteLocalRef(local);
    }

void CachePerspectiveParam(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.perspectiveParam;
    ids.positionX = aEnv->GetFieldID(aClass, "positionX", "D");
    ids.positionY = aEnv->GetFieldID(aClass, "positionY", "D");
    ids.autoPosition = aEnv->GetFieldID(aClass, "autoPosition", "Z");
    ids.heightMeters = aEnv->GetFieldID(aClass, "heightMeters", "D");
    ids.azimuthDegrees = aEnv->GetFieldID(aClass, "azimuthDegrees", "D");
    ids.autoAzimuth = aEnv->GetFieldID(aClass, "autoAzimuth", "Z");
    ids.declinationDegrees = aEnv->GetFieldID(aClass, "declinationDegrees", "D");
    ids.rotationDegrees = aEnv->GetFieldID(aClass, "rotationDegrees", "D");
    ids.fieldOfViewDegrees = aEnv->GetFieldID(aClass, "fieldOfViewDegrees", "D");
    }

void CacheViewState(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.viewState;
    ids.widthInPixels = aEnv->GetFieldID(aClass, "widthInPixels", "I");
    ids.heightInPixels = aEnv->GetFieldID(aClass, "heightInPixels", "I");
    ids.viewCenterDegreesX = aEnv->GetFieldID(aClass, "viewCenterDegreesX", "D");
    ids.viewCenterDegreesY = aEnv->GetFieldID(aClass, "viewCenterDegreesY", "D");
    ids.scaleDenominator = aEnv->GetFieldID(aClass, "scaleDenominator", "D");
    ids.rotationDegrees = aEnv->GetFieldID(aClass, "rotationDegrees", "D");
    ids.perspective = aEnv->GetFieldID(aClass, "perspective", "Z");
    // An object field holding a PerspectiveParam, whose own ids CachePerspectiveParam fills.
    ids.perspectiveParam = aEnv->GetFieldID(aClass, "perspectiveParam", "Lcom/halvorine/PerspectiveParam;");
    }

void CacheNavigatorParam(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.navigatorParam;
    ids.minimumFixDistance = aEnv->GetFieldID(aClass, "minimumFixDistance", "I");
    ids.routeDistanceTolerance = aEnv->GetFieldID(aClass, "routeDistanceTolerance", "I");
    ids.routeTimeTolerance = aEnv->GetFieldID(aClass, "routeTimeTolerance", "I");
    ids.navigationEnabled = aEnv->GetFieldID(aClass, "navigationEnabled", "Z");
    }

void CacheBlendStyle(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.blendStyle;
    ids.styles = aEnv->GetFieldID(aClass, "styles", KStringSignature);
    ids.mainColor = aEnv->GetFieldID(aClass, "mainColor", "I");
    ids.borderColor = aEnv->GetFieldID(aClass, "borderColor", "I");
    ids.textColor = aEnv->GetFieldID(aClass, "textColor", "I");
    ids.textGlowColor = aEnv->GetFieldID(aClass, "textGlowColor", "I");
    ids.iconColor = aEnv->GetFieldID(aClass, "iconColor", "I");
    }

void CacheMapMetaData(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.mapMetaData;
    ids.fileVersionMajor = aEnv->GetFieldID(aClass, "fileVersionMajor", "I");
    ids.fileVersionMinor = aEnv->GetFieldID(aClass, "fileVersionMinor", "I");
    ids.halvorineVersionMajor = aEnv->GetFieldID(aClass, "halvorineVersionMajor", "I");
    ids.halvorineVersionMinor = aEnv->GetFieldID(aClass, "halvorineVersionMinor", "I");
    ids.halvorineBuild = aEnv->GetFieldID(aClass, "halvorineBuild", "I");
    ids.dataSetName = aEnv->GetFieldID(aClass, "dataSetName", KStringSignature);
    ids.copyright = aEnv->GetFieldID(aClass, "copyright", KStringSignature);
    ids.projectionName = aEnv->GetFieldID(aClass, "projectionName", KStringSignature);
    ids.projectionParameters = aEnv->GetFieldID(aClass, "projectionParameters", KStringSignature);
    // An array of strings, unlike FindParam's layers, which is a single String.
    ids.layers = aEnv->GetFieldID(aClass, "layers", "[Ljava/lang/String;");
    ids.pointFormat = aEnv->GetFieldID(aClass, "pointFormat", "I");
    ids.extentInMapCoords = aEnv->GetFieldID(aClass, "extentInMapCoords", "Lcom/halvorine/Rect;");
    ids.extentInDegrees = aEnv->GetFieldID(aClass, "extentInDegrees", "Lcom/halvorine/Rect;");
    ids.routeTableType = aEnv->GetFieldID(aClass, "routeTableType", "I");
    ids.routeDataHasGradients = aEnv->GetFieldID(aClass, "routeDataHasGradients", "Z");
    ids.largeFile = aEnv->GetFieldID(aClass, "largeFile", "Z");
    ids.drivingSideKnown = aEnv->GetFieldID(aClass, "drivingSideKnown", "Z");
    ids.driveOnLeft = aEnv->GetFieldID(aClass, "driveOnLeft", "Z");
    }

void CacheRoutePoint(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.routePoint;
    ids.x = aEnv->GetFieldID(aClass, "x", "D");
    ids.y = aEnv->GetFieldID(aClass, "y", "D");
    ids.heading = aEnv->GetFieldID(aClass, "heading", "D");
    ids.headingKnown = aEnv->GetFieldID(aClass, "headingKnown", "Z");
    ids.locationMatchParam = aEnv->GetFieldID(aClass, "locationMatchParam", "Lcom/halvorine/LocationMatchParam;");
    }

void CacheAddress(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.address;
    ids.building = aEnv->GetFieldID(aClass, "building", KStringSignature);
    ids.feature = aEnv->GetFieldID(aClass, "feature", KStringSignature);
    ids.street = aEnv->GetFieldID(aClass, "street", KStringSignature);
    ids.subLocality = aEnv->GetFieldID(aClass, "subLocality", KStringSignature);
    ids.locality = aEnv->GetFieldID(aClass, "locality", KStringSignature);
    ids.island = aEnv->GetFieldID(aClass, "island", KStringSignature);
    ids.subAdminArea = aEnv->GetFieldID(aClass, "subAdminArea", KStringSignature);
    ids.adminArea = aEnv->GetFieldID(aClass, "adminArea", KStringSignature);
    ids.country = aEnv->GetFieldID(aClass, "country", KStringSignature);
    ids.postCode = aEnv->GetFieldID(aClass, "postCode", KStringSignature);
    }

void CacheFindParam(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.findParam;
    ids.maxObjectCount = aEnv->GetFieldID(aClass, "maxObjectCount", "I");
    ids.clip = aEnv->GetFieldID(aClass, "clip", "Lcom/halvorine/Geometry;");
    ids.location = aEnv->GetFieldID(aClass, "location", "Lcom/halvorine/Geometry;");
    // Here layers is one String field.
    ids.layers = aEnv->GetFieldID(aClass, "layers", KStringSignature);
    ids.attributes = aEnv->GetFieldID(aClass, "attributes", KStringSignature);
    ids.text = aEnv->GetFieldID(aClass, "text", KStringSignature);
    ids.stringMatchMethod = aEnv->GetFieldID(aClass, "stringMatchMethod", "I");
    ids.condition = aEnv->GetFieldID(aClass, "condition", KStringSignature);
    ids.merge = aEnv->GetFieldID(aClass, "merge", "Z");
    ids.timeOut = aEnv->GetFieldID(aClass, "timeOut", "D");
    }

void CacheRect(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.rect;
    ids.minX = aEnv->GetFieldID(aClass, "minX", "D");
    ids.minY = aEnv->GetFieldID(aClass, "minY", "D");
    ids.maxX = aEnv->GetFieldID(aClass, "maxX", "D");
    ids.maxY = aEnv->GetFieldID(aClass, "maxY", "D");
    }

void CacheHeightProfilePoint(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.heightProfilePoint;
    ids.longitude = aEnv->GetFieldID(aClass, "longitude", "D");
    ids.latitude = aEnv->GetFieldID(aClass, "latitude", "D");
    ids.heightInMeters = aEnv->GetFieldID(aClass, "heightInMeters", "D");
    ids.timeInSeconds = aEnv->GetFieldID(aClass, "timeInSeconds", "D");
    ids.distanceInMeters = aEnv->GetFieldID(aClass, "distanceInMeters", "D");
    }

void CacheTurn(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.turn;
    ids.turnType = aEnv->GetFieldID(aClass, "turnType", "I");
    ids.isContinue = aEnv->GetFieldID(aClass, "isContinue", "Z");
    ids.roundaboutState = aEnv->GetFieldID(aClass, "roundaboutState", "I");
    ids.turnAngle = aEnv->GetFieldID(aClass, "turnAngle", "D");
    ids.exitNumber = aEnv->GetFieldID(aClass, "exitNumber", "I");
    ids.distance = aEnv->GetFieldID(aClass, "distance", "D");
    ids.time = aEnv->GetFieldID(aClass, "time", "D");
    ids.fromName = aEnv->GetFieldID(aClass, "fromName", KStringSignature);
    ids.fromRef = aEnv->GetFieldID(aClass, "fromRef", KStringSignature);
    ids.fromRouteInfo = aEnv->GetFieldID(aClass, "fromRouteInfo", "Lcom/halvorine/FeatureInfo;");
    ids.toName = aEnv->GetFieldID(aClass, "toName", KStringSignature);
    ids.toRef = aEnv->GetFieldID(aClass, "toRef", KStringSignature);
    ids.toRouteInfo = aEnv->GetFieldID(aClass, "toRouteInfo", "Lcom/halvorine/FeatureInfo;");
    ids.destination = aEnv->GetFieldID(aClass, "destination", KStringSignature);
    ids.instructions = aEnv->GetFieldID(aClass, "instructions", KStringSignature);
    ids.index = aEnv->GetFieldID(aClass, "index", "I");
    }

void CacheMapObject(JNIEnv* aEnv, jclass aClass)
    {
    // Long fields that PeerOf reads to find a MapObject's native peer.
    TheJavaIds.mapObject.objectRef = aEnv->GetFieldID(aClass, "objectRef", "J");
    TheJavaIds.mapObject.frameworkRef = aEnv->GetFieldID(aClass, "frameworkRef", "J");
    }

void CacheMapObjectGroup(JNIEnv* aEnv, jclass aClass)
    {
    TheJavaIds.mapObjectGroup.name = aEnv->GetFieldID(aClass, "name", KStringSignature);
    TheJavaIds.mapObjectGroup.mapObjectArray = aEnv->GetFieldID(aClass, "mapObjectArray", "[Lcom/halvorine/MapObject;");
    }

void CacheNearestRoadInfo(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.nearestRoadInfo;
    ids.featureInfo = aEnv->GetFieldID(aClass, "featureInfo", "Lcom/halvorine/FeatureInfo;");
    ids.name = aEnv->GetFieldID(aClass, "name", KStringSignature);
    ids.ref = aEnv->GetFieldID(aClass, "ref", KStringSignature);
    ids.nearestPointX = aEnv->GetFieldID(aClass, "nearestPointX", "D");
    ids.nearestPointY = aEnv->GetFieldID(aClass, "nearestPointY", "D");
    ids.distance = aEnv->GetFieldID(aClass, "distance", "D");
    ids.headingInDegrees = aEnv->GetFieldID(aClass, "headingInDegrees", "D");
    ids.headingVectorX = aEnv->GetFieldID(aClass, "headingVectorX", "D");
    ids.headingVectorY = aEnv->GetFieldID(aClass, "headingVectorY", "D");
    ids.sideOfRoad = aEnv->GetFieldID(aClass, "sideOfRoad", "I");
    }

void CacheLocationMatchParam(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.locationMatchParam;
    ids.locationAccuracyInMeters = aEnv->GetFieldID(aClass, "locationAccuracyInMeters", "D");
    ids.headingAccuracyInDegrees = aEnv->GetFieldID(aClass, "headingAccuracyInDegrees", "D");
    ids.maxRoadDistanceInMeters = aEnv->GetFieldID(aClass, "maxRoadDistanceInMeters", "D");
    }

void CacheFrameworkParam(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.frameworkParam;
    ids.mapFileName = aEnv->GetFieldID(aClass, "mapFileName", KStringSignature);
    ids.styleSheetFileName = aEnv->GetFieldID(aClass, "styleSheetFileName", KStringSignature);
    ids.styleSheetText = aEnv->GetFieldID(aClass, "styleSheetText", KStringSignature);
    ids.fontFileName = aEnv->GetFieldID(aClass, "fontFileName", KStringSignature);
    ids.viewWidth = aEnv->GetFieldID(aClass, "viewWidth", "I");
    ids.viewHeight = aEnv->GetFieldID(aClass, "viewHeight", "I");
    ids.key = aEnv->GetFieldID(aClass, "key", KStringSignature);
    }

void CachePathPoint(JNIEnv* aEnv, jclass aClass)
    {
    // Filled both from Framework.initGlobals and from the Geometry and MapObject natives, so each
    // of them sets the same three ids.
    TheJavaIds.pathPoint.x = aEnv->GetFieldID(aClass, "x", "D");
    TheJavaIds.pathPoint.y = aEnv->GetFieldID(aClass, "y", "D");
    TheJavaIds.pathPoint.type = aEnv->GetFieldID(aClass, "type", "I");
    }

// Reached only through MapObject.initGlobals, for its nested Match class.
void CacheMatch(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds.match;
    ids.found = aEnv->GetFieldID(aClass, "found", "Z");
    ids.key = aEnv->GetFieldID(aClass, "key", KStringSignature);
    ids.value = aEnv->GetFieldID(aClass, "value", KStringSignature);
    ids.start = aEnv->GetFieldID(aClass, "start", "I");
    ids.end = aEnv->GetFieldID(aClass, "end", "I");
    }

} // namespace

namespace {

/** The characters of a Java string in place; empty for a null string, or when the VM cannot give them. */
HalvorineCore::Text CharactersOf(JNIEnv* aEnv, jstring aString)
    {
    // A null Java string gives an empty text, which the JText destructor then does not release.
    if (!aString)
        return HalvorineCore::Text();
    // The characters must later go back through ReleaseStringChars with this same pointer, which
    // the JText destructor does. A null pointer means the VM could not give them; its pending
    // exception is cleared so the caller can go on with an empty text.
    const jchar* characters = aEnv->GetStringChars(aString, nullptr);
    if (!characters)
        {
        aEnv->ExceptionClear();
        return HalvorineCore::Text();
        }
    // Java strings carry a length and no terminating NUL, so the length is passed along with the
    // UTF-16 units.
    const jsize length = aEnv->GetStringLength(aString);
    // An empty text keeps no pointer, so the view could not release the characters of "": they go now.
    if (length == 0)
        {
        aEnv->ReleaseStringChars(aString, characters);
        return HalvorineCore::Text();
        }
    // The text points into the VM's characters in place rather than owning a copy, so it is valid
    // only while its JText lives.
    return HalvorineCore::Text(reinterpret_cast<const uint16_t*>(characters), unsigned(length));
    }

} // namespace

// Keeps the environment and the string so the destructor can give the characters back. A JNIEnv
// belongs to one thread, so a JText must end on the thread that made it.
JText::JText(JNIEnv* aEnv, jstring aString):
    Text(CharactersOf(aEnv, aString)),
    m_env(aEnv),
    m_string(aString)
    {
    }

JText::~JText()
    {
    // Data() is null for a null string, for characters the VM could not give, and for an empty
    // string already released in CharactersOf. Each of these skips the release.
    if (m_string && Data())
        m_env->ReleaseStringChars(m_string, reinterpret_cast<const jchar*>(Data()));
    }

void LogDebug(const char* aText)
    {
    // Written at debug priority under the library's log tag.
    PlatformLogWrite(KLogPriorityDebug, "Halvorine", aText);
    }

HalvorineCore::Framework* FrameworkOf(JNIEnv* aEnv, jobject aFramework)
    {
    // The native Framework is found through the Java object's frameworkRef long field, cached by
    // Framework.initGlobals.
    return PeerOf<HalvorineCore::Framework>(aEnv, aFramework, TheJavaIds.framework.frameworkRef);
    }

HalvorineCore::Geometry* GeometryOf(JNIEnv* aEnv, jobject aGeometry)
    {
    return PeerOf<HalvorineCore::Geometry>(aEnv, aGeometry, TheJavaIds.geometry.geometryRef);
    }

HalvorineCore::MapObject* MapObjectOf(JNIEnv* aEnv, jobject aObject)
    {
    return PeerOf<HalvorineCore::MapObject>(aEnv, aObject, TheJavaIds.mapObject.objectRef);
    }

void SetLastError(JNIEnv* aEnv, jobject aFramework, Result aResult)
    {
    // Static calls pass no Framework object, and then the result is simply not recorded.
    if (aFramework)
        aEnv->SetIntField(aFramework, TheJavaIds.framework.lastError, jint(aResult));
    }

void SetLastObjectId(JNIEnv* aEnv, jobject aFramework, uint64_t aId)
    {
    // Stored in the Framework object's lastObjectId long field, with the unsigned id reinterpreted
    // as a signed jlong.
    if (aFramework)
        aEnv->SetLongField(aFramework, TheJavaIds.framework.lastObjectId, jlong(aId));
    }

int32_t RoundToInt(double aValue)
    {
    // Half away from zero; values beyond the int range (and NaN) are held to it rather than overflow.
    const double rounded = std::trunc(aValue + (aValue < 0 ? -0.5 : 0.5));
    // 2.5 gives trunc(3.0) = 3, and -2.5 gives trunc(-3.0) = -3. A value of -3e9, or NaN (which
    // fails every comparison), lands here and gives INT32_MIN, since NaN is not above zero.
    if (!(rounded > -2147483648.0))
        return aValue > 0 ? INT32_MAX : INT32_MIN;
    // 3e9 rounds to 3000000000, past 2147483647, and gives INT32_MAX.
    if (rounded > 2147483647.0)
        return INT32_MAX;
    return int32_t(rounded);
    }

std::string Utf8Of(JNIEnv* aEnv, jstring aString)
    {
    // The temporary JText lasts to the end of the full expression, so the characters are released
    // only after the UTF-8 copy is made.
    return JText(aEnv, aString).CreateUtf8String();
    }

HalvorineCore::String StringOf(JNIEnv* aEnv, jstring aString)
    {
    // The String is built from the JText before the temporary releases the characters it views.
    return HalvorineCore::String(JText(aEnv, aString));
    }

jstring NewJavaString(JNIEnv* aEnv, const HalvorineCore::MString& aText)
    {
    static const jchar KEmpty = 0;
    // An empty text passes a pointer to a static zero with length zero, so NewString is never
    // handed the empty text's own data.
    jstring made = aEnv->NewString(aText.Length() ? reinterpret_cast<const jchar*>(aText.Data()) : &KEmpty, jsize(aText.Length()));
    // A failed NewString leaves a pending exception; it is cleared and the caller gets null.
    if (!made)
        aEnv->ExceptionClear();
    return made;
    }

jstring NewJavaStringFromUtf8(JNIEnv* aEnv, const std::string& aText)
    {
    return NewJavaString(aEnv, HalvorineCore::String(aText));
    }

void SetStringField(JNIEnv* aEnv, jobject aObject, jfieldID aField, const HalvorineCore::MString& aText)
    {
    jstring text = NewJavaString(aEnv, aText);
    // When the Java string cannot be made, the field keeps its old value.
    if (!text)
        return;
    aEnv->SetObjectField(aObject, aField, text);
    // The field now holds its own reference, so the local one is dropped to keep the local table
    // from filling in long loops.
    aEnv->DeleteLocalRef(text);
    }

} // namespace HalvorineAndroidAPI

using namespace HalvorineAndroidAPI;

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* aVm, void*)
    {
    // The VM is handed to the platform layer when the library loads, before any native method
    // runs.
    Tresk::PlatformInit(aVm);
    // The lowest JNI version this library needs.
    return JNI_VERSION_1_2;
    }

// Caches the Framework class's own fields, then those of the classes the Framework natives use.
// Classes the natives construct or use later are kept globally with KeepClass; for the rest, a
// local reference is used with WithClass only while their ids are read.
JNIEXPORT void JNICALL Java_com_halvorine_Framework_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    LogDebug("Framework.initGlobals");
    // Stores the VM globally for native code that must get an environment on other threads.
    aEnv->GetJavaVM(&HalvorineCore::TheJavaVm);
    auto& ids = TheJavaIds;
    ids.framework.frameworkRef = aEnv->GetFieldID(aClass, "frameworkRef", "J");
    ids.framework.lastObjectId = aEnv->GetFieldID(aClass, "lastObjectId", "J");
    ids.framework.lastError = aEnv->GetFieldID(aClass, "lastError", "I");
    PlatformLogPrint(KLogPriorityDebug, "Halvorine", "TheFrameworkRefId=%ld", long(reinterpret_cast<intptr_t>(ids.framework.frameworkRef)));

    WithClass(aEnv, "com/halvorine/Turn", [&](jclass c) { CacheTurn(aEnv, c); });
    WithClass(aEnv, "com/halvorine/MapObject", [&](jclass c) { CacheMapObject(aEnv, c); });
    // MapObject's ids are read through a local reference and the class is then kept globally on
    // its own; the same holds for MapObjectGroup.
    KeepClass(aEnv, ids.mapObject.cls, "com/halvorine/MapObject");
    WithClass(aEnv, "com/halvorine/MapObjectGroup", [&](jclass c) { CacheMapObjectGroup(aEnv, c); });
    KeepClass(aEnv, ids.mapObjectGroup.cls, "com/halvorine/MapObjectGroup");
    WithClass(aEnv, "com/halvorine/Address", [&](jclass c) { CacheAddress(aEnv, c); });
    // The fields are read through the kept class only when it exists. A failed lookup leaves these
    // ids as they were.
    if (KeepClass(aEnv, ids.perspectiveParam.cls, "com/halvorine/PerspectiveParam"))
        CachePerspectiveParam(aEnv, ids.perspectiveParam.cls);
    if (KeepClass(aEnv, ids.viewState.cls, "com/halvorine/ViewState"))
        CacheViewState(aEnv, ids.viewState.cls);
    if (KeepClass(aEnv, ids.navigatorParam.cls, "com/halvorine/NavigatorParam"))
        CacheNavigatorParam(aEnv, ids.navigatorParam.cls);
    if (KeepClass(aEnv, ids.blendStyle.cls, "com/halvorine/BlendStyle"))
        CacheBlendStyle(aEnv, ids.blendStyle.cls);
    if (KeepClass(aEnv, ids.mapMetaData.cls, "com/halvorine/MapMetaData"))
        CacheMapMetaData(aEnv, ids.mapMetaData.cls);
    WithClass(aEnv, "com/halvorine/RoutePoint", [&](jclass c) { CacheRoutePoint(aEnv, c); });
    WithClass(aEnv, "com/halvorine/Rect", [&](jclass c) { CacheRect(aEnv, c); });
    WithClass(aEnv, "com/halvorine/Geometry", [&](jclass c) { ids.geometry.geometryRef = aEnv->GetFieldID(c, "geometryRef", "J"); });
    WithClass(aEnv, "com/halvorine/NearestRoadInfo", [&](jclass c) { CacheNearestRoadInfo(aEnv, c); });
    if (KeepClass(aEnv, ids.locationMatchParam.cls, "com/halvorine/LocationMatchParam"))
        CacheLocationMatchParam(aEnv, ids.locationMatchParam.cls);
    if (KeepClass(aEnv, ids.route.cls, "com/halvorine/Route"))
        ids.route.routeRef = aEnv->GetFieldID(ids.route.cls, "routeRef", "J");
    WithClass(aEnv, "com/halvorine/FrameworkParam", [&](jclass c) { CacheFrameworkParam(aEnv, c); });
    if (KeepClass(aEnv, ids.point.cls, "com/halvorine/Point"))
        {
        ids.point.x = aEnv->GetFieldID(ids.point.cls, "x", "D");
        ids.point.y = aEnv->GetFieldID(ids.point.cls, "y", "D");
        }
    if (KeepClass(aEnv, ids.pathPoint.cls, "com/halvorine/PathPoint"))
        CachePathPoint(aEnv, ids.pathPoint.cls);
    WithClass(aEnv, "com/halvorine/Legend", [&](jclass c) { ids.legend.legendRef = aEnv->GetFieldID(c, "legendRef", "J"); });
    // Only the class is kept for RouteProfile; none of its fields is read here.
    KeepClass(aEnv, ids.routeProfile.cls, "com/halvorine/RouteProfile");
    WithClass(aEnv, "com/halvorine/NoticePosition", [&](jclass c) { ids.noticePosition.ref = aEnv->GetFieldID(c, "ref", "J"); });
    if (KeepClass(aEnv, ids.featureInfo.cls, "com/halvorine/FeatureInfo"))
        ids.featureInfo.value = aEnv->GetFieldID(ids.featureInfo.cls, "value", "I");
    if (KeepClass(aEnv, ids.heightProfilePoint.cls, "com/halvorine/HeightProfilePoint"))
        CacheHeightProfilePoint(aEnv, ids.heightProfilePoint.cls);
    }

// Each class's own initGlobals fills just its ids from the class it is called on. It can therefore
// run before or without Framework.initGlobals, and running both writes the same ids twice.
JNIEXPORT void JNICALL Java_com_halvorine_PerspectiveParam_initGlobals(JNIEnv* aEnv, jclass aClass) { CachePerspectiveParam(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_ViewState_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheViewState(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_NavigatorParam_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheNavigatorParam(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_BlendStyle_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheBlendStyle(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_MapMetaData_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheMapMetaData(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_RoutePoint_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheRoutePoint(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_Address_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheAddress(aEnv, aClass); }
// FindParam's ids are filled only here; Framework.initGlobals does not look at FindParam.
JNIEXPORT void JNICALL Java_com_halvorine_FindParam_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheFindParam(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_Rect_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheRect(aEnv, aClass); }
JNIEXPORT void JNICALL Java_com_halvorine_HeightProfilePoint_initGlobals(JNIEnv* aEnv, jclass aClass) { CacheHeightProfilePoint(aEnv, aClass); }

JNIEXPORT void JNICALL Java_com_halvorine_Geometry_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    // Geometry's id comes from its own class, and PathPoint is kept because the geometry hands out
    // path points.
    TheJavaIds.geometry.geometryRef = aEnv->GetFieldID(aClass, "geometryRef", "J");
    // The points a geometry hands out, also before any Framework exists.
    if (KeepClass(aEnv, TheJavaIds.pathPoint.cls, "com/halvorine/PathPoint"))
        CachePathPoint(aEnv, TheJavaIds.pathPoint.cls);
    }

JNIEXPORT void JNICALL Java_com_halvorine_NoticePosition_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    TheJavaIds.noticePosition.ref = aEnv->GetFieldID(aClass, "ref", "J");
    }

JNIEXPORT void JNICALL Java_com_halvorine_TileParam_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    // TileParam's id is filled only by this native.
    TheJavaIds.tileParam.tileParamRef = aEnv->GetFieldID(aClass, "tileParamRef", "J");
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    TheJavaIds.legend.legendRef = aEnv->GetFieldID(aClass, "legendRef", "J");
    }

// Fills MapObject's ids and those of every class its natives use: PathPoint, Rect, Match, Geometry
// and FeatureInfo. Unlike Framework.initGlobals, it keeps no global reference to MapObject itself.
JNIEXPORT void JNICALL Java_com_halvorine_MapObject_initGlobals(JNIEnv* aEnv, jclass aClass)
    {
    auto& ids = TheJavaIds;
    CacheMapObject(aEnv, aClass);
    if (KeepClass(aEnv, ids.pathPoint.cls, "com/halvorine/PathPoint"))
        CachePathPoint(aEnv, ids.pathPoint.cls);
    WithClass(aEnv, "com/halvorine/Rect", [&](jclass c) { CacheRect(aEnv, c); });
    // A nested Java class is found under its binary name, with $ between the outer and inner
    // names.
    WithClass(aEnv, "com/halvorine/MapObject$Match", [&](jclass c) { CacheMatch(aEnv, c); });
    WithClass(aEnv, "com/halvorine/Geometry", [&](jclass c) { ids.geometry.geometryRef = aEnv->GetFieldID(c, "geometryRef", "J"); });
    if (KeepClass(aEnv, ids.featureInfo.cls, "com/halvorine/FeatureInfo"))
        ids.featureInfo.value = aEnv->GetFieldID(ids.featureInfo.cls, "value", "I");
    }

} // extern "C"
