// The natives of the Java Framework that load, save, read and unload maps, keep tiled map files
// loaded for the view, describe the loaded maps, and replace and extend the style sheets and
// switch layers.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "android/binding.h"
#include "android/callback_bridge.h"
#include "android/guarded_value.h"
#include "core/block_cache.h"
#include "framework/framework.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/dataset/tile_param.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace {

/**
The bytes of a Java byte array, copied out of its storage in one piece; false, with nothing
copied, when the storage cannot be had.
*/
bool CopyJavaBytes(JNIEnv* aEnv, jbyteArray aArray, std::string& aBytes)
    {
    const jsize length = aEnv->GetArrayLength(aArray);
    if (length == 0)
        {
        aBytes.clear();
        return true;
        }
    // Room first: nothing may fail between taking the storage and releasing it.
    aBytes.resize(size_t(length));
    void* storage = aEnv->GetPrimitiveArrayCritical(aArray, nullptr);
    if (!storage)
        {
        aEnv->ExceptionClear();
        return false;
        }
    std::memcpy(aBytes.data(), storage, size_t(length));
    aEnv->ReleasePrimitiveArrayCritical(aArray, storage, JNI_ABORT);
    return true;
    }

/**
A style sheet from a file when a file name is given, else from the UTF-8 XML text of the byte
array: setStyleSheet and appendStyleSheet. 15 when there is neither.
*/
template<class FromFile, class FromText> jint ChangeJavaStyleSheet(JNIEnv* aEnv, jobject aThis, jstring aFileName, jbyteArray aText,
                                                               FromFile&& aFromFile, FromText&& aFromText)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    if (aFileName)
        {
        const String fileName = StringOf(aEnv, aFileName);
        return Guarded([&] { return aFromFile(*framework, fileName); });
        }
    if (!aText)
        return KErrorInvalidParameter;
    std::string text;
    const Result copied = Guarded([&] { return CopyJavaBytes(aEnv, aText, text) ? KErrorNone : KErrorNoMemory; });
    if (copied)
        return copied;
    return Guarded([&] { return aFromText(*framework, text.data(), unsigned(text.size())); });
    }

/** A new Java Rect of the four values, made without a constructor; null when it cannot be made. */
jobject NewMetaDataRect(JNIEnv* aEnv, jclass aRectClass, double aMinX, double aMinY, double aMaxX, double aMaxY)
    {
    jobject rect = aRectClass ? aEnv->AllocObject(aRectClass) : nullptr;
    if (!rect)
        {
        aEnv->ExceptionClear();
        return nullptr;
        }
    WriteRect(aEnv, rect, aMinX, aMinY, aMaxX, aMaxY);
    return rect;
    }

/** Sets the object field to the new object and lets the local reference go; a null object leaves the field. */
void SetNewObjectField(JNIEnv* aEnv, jobject aObject, jfieldID aField, jobject aValue)
    {
    if (!aValue)
        return;
    aEnv->SetObjectField(aObject, aField, aValue);
    aEnv->DeleteLocalRef(aValue);
    }

/**
A new Java String array of aCount strings, element i made by aMake(i). A string that cannot be
made leaves its element null, or when aAllOrNone makes the result null. Null when the array
cannot be made.
*/
template<class F> jobjectArray NewStringArrayOf(JNIEnv* aEnv, size_t aCount, bool aAllOrNone, F&& aMake)
    {
    jclass stringClass = aEnv->FindClass("java/lang/String");
    if (!stringClass)
        {
        aEnv->ExceptionClear();
        return nullptr;
        }
    jobjectArray array = NewObjectArrayOf(aEnv, jsize(aCount), stringClass);
    aEnv->DeleteLocalRef(stringClass);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < aCount; i++)
        {
        jstring text = aMake(i);
        if (!text)
            {
            if (!aAllOrNone)
                continue;
            aEnv->DeleteLocalRef(array);
            return nullptr;
            }
        aEnv->SetObjectArrayElement(array, jsize(i), text);
        aEnv->DeleteLocalRef(text);
        }
    return array;
    }

/** A new Java MapMetaData holding the metadata; null when it cannot be made. */
jobject NewJavaMapMetaData(JNIEnv* aEnv, const MapMetaData& aData)
    {
    const auto& ids = TheJavaIds.mapMetaData;
    jobject java = NewObjectOf(aEnv, ids.cls);
    if (!java)
        return nullptr;
    aEnv->SetIntField(java, ids.fileVersionMajor, aData.fileVersionMajor);
    aEnv->SetIntField(java, ids.fileVersionMinor, aData.fileVersionMinor);
    aEnv->SetIntField(java, ids.halvorineVersionMajor, aData.halvorineVersionMajor);
    aEnv->SetIntField(java, ids.halvorineVersionMinor, aData.halvorineVersionMinor);
    aEnv->SetIntField(java, ids.halvorineBuild, jint(aData.halvorineBuild));
    SetNewObjectField(aEnv, java, ids.dataSetName, NewJavaStringFromUtf8(aEnv, aData.dataSetName));
    SetNewObjectField(aEnv, java, ids.copyright, NewJavaStringFromUtf8(aEnv, aData.copyright));
    SetNewObjectField(aEnv, java, ids.projectionName, NewJavaStringFromUtf8(aEnv, aData.projectionName));
    SetNewObjectField(aEnv, java, ids.projectionParameters, NewJavaStringFromUtf8(aEnv, aData.projectionParameters));
    // The names are decoded as UTF-8 proper: the VM's modified UTF-8 would take a name with a
    // character beyond the 16-bit range, or a stray byte, for something else, or fail on it.
    SetNewObjectField(aEnv, java, ids.layers, NewStringArrayOf(aEnv, aData.layers.size(), false, [&](size_t aIndex)
        { return NewJavaStringFromUtf8(aEnv, aData.layers[aIndex]); }));
    aEnv->SetIntField(java, ids.pointFormat, aData.pointFormat);
    jclass rectClass = aEnv->FindClass("com/halvorine/Rect");
    if (!rectClass)
        aEnv->ExceptionClear();
    const Rect& map = aData.extentInMapCoords;
    SetNewObjectField(aEnv, java, ids.extentInMapCoords, NewMetaDataRect(aEnv, rectClass, map.min.x, map.min.y, map.max.x, map.max.y));
    const RectFP& degrees = aData.extentInDegrees;
    SetNewObjectField(aEnv, java, ids.extentInDegrees,
                      NewMetaDataRect(aEnv, rectClass, degrees.min.x, degrees.min.y, degrees.max.x, degrees.max.y));
    if (rectClass)
        aEnv->DeleteLocalRef(rectClass);
    aEnv->SetIntField(java, ids.routeTableType, aData.routeTableType);
    aEnv->SetBooleanField(java, ids.routeDataHasGradients, aData.routeDataHasGradients);
    aEnv->SetBooleanField(java, ids.largeFile, aData.largeFile);
    aEnv->SetBooleanField(java, ids.drivingSideKnown, aData.drivingSideKnown);
    aEnv->SetBooleanField(java, ids.driveOnLeft, aData.driveOnLeft);
    return java;
    }

} // namespace

extern "C" {

// Maps.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadMapHelper(JNIEnv* aEnv, jobject aThis, jobject aHandler, jstring aFileName,
                                                                   jstring aKey, jint aFilePolicy)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return KErrorInvalidParameter;
    const String fileName = StringOf(aEnv, aFileName);
    const std::string key = Utf8Of(aEnv, aKey);
    if (!aHandler)
        return Guarded([&] { return framework->LoadMap(fileName, key.empty() ? nullptr : &key, FilePolicy(0)); });
    TMapLoadCompletion completion;
    if (Result result = NewMapLoadCompletion(aEnv, framework, aHandler, completion))
        return result;
    // A refused request drops the completion, which releases the handler.
    return framework->LoadMapAsync(std::move(completion), fileName, key, FilePolicy(aFilePolicy));
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_loadMapsAutomatically(JNIEnv* aEnv, jobject aThis, jobject aTileParam)
    {
    const TileParam* param = PeerOf<TileParam>(aEnv, aTileParam, TheJavaIds.tileParam.tileParamRef);
    if (!param)
        return KErrorInvalidParameter;
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.LoadMapsAutomatically(*param); }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_cancelAutomaticMapLoading(JNIEnv* aEnv, jobject aThis)
    {
    OnFramework(aEnv, aThis, [](Framework& aFramework) { aFramework.CancelAutomaticMapLoading(); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_createWritableMap(JNIEnv* aEnv, jobject aThis, jint aType)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.CreateWritableMap(WritableMapType(aType), String()); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_saveMap(JNIEnv* aEnv, jobject aThis, jint aHandle, jstring aFileName, jint aFileType)
    {
    const String fileName = StringOf(aEnv, aFileName);
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.SaveMap(uint32_t(aHandle), fileName, FileType(aFileType)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readMap(JNIEnv* aEnv, jobject aThis, jint aHandle, jstring aFileName, jint aFileType)
    {
    const String fileName = StringOf(aEnv, aFileName);
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.ReadMap(uint32_t(aHandle), fileName, FileType(aFileType)); }); });
    }

/** The objects the FindParam chooses (all for null) in the compact stream form; null on a failure, whose code goes to lastError. */
JNIEXPORT jbyteArray JNICALL Java_com_halvorine_Framework_saveMapHelper(JNIEnv* aEnv, jobject aThis, jint aHandle, jobject aFindParam)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        {
        SetLastError(aEnv, aThis, KErrorInvalidParameter);
        return nullptr;
        }
    std::vector<uint8_t> bytes;
    Result result = Guarded([&]
        {
        FindParam param;
        ReadFindParam(aEnv, aFindParam, param);
        return framework->SaveMap(uint32_t(aHandle), bytes, param);
        });
    jbyteArray array = nullptr;
    if (result == KErrorNone)
        {
        array = aEnv->NewByteArray(jsize(bytes.size()));
        if (array)
            aEnv->SetByteArrayRegion(array, 0, jsize(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
        else
            {
            // The bytes are lost: not a success.
            aEnv->ExceptionClear();
            result = KErrorNoMemory;
            }
        }
    SetLastError(aEnv, aThis, result);
    return array;
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_readMapHelper(JNIEnv* aEnv, jobject aThis, jint aHandle, jbyteArray aBytes)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework || !aBytes)
        return KErrorInvalidParameter;
    const jsize length = aEnv->GetArrayLength(aBytes);
    if (length == 0)
        return KErrorNone;
    return Guarded([&]
        {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        aEnv->GetByteArrayRegion(aBytes, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
        return framework->ReadMap(uint32_t(aHandle), bytes);
        });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_writeMapImage(JNIEnv* aEnv, jobject aThis, jstring aFileName, jint aFileType,
                                                                   jboolean aPalettize)
    {
    const String fileName = StringOf(aEnv, aFileName);
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.WriteMapImage(fileName, FileType(aFileType), ToBool(aPalettize)); }); });
    }

JNIEXPORT jboolean JNICALL Java_com_halvorine_Framework_mapIsEmpty(JNIEnv* aEnv, jobject aThis, jint aHandle)
    {
    // No engine has no map, and a handle that no map has is empty.
    return OnFramework(aEnv, aThis, true, [&](Framework& aFramework)
        { return GuardedValue(true, [&] { return aFramework.MapIsEmpty(uint32_t(aHandle)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_unloadMap(JNIEnv* aEnv, jobject aThis, jint aHandle)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.UnloadMapByHandle(uint32_t(aHandle)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_enableMap(JNIEnv* aEnv, jobject aThis, jint aHandle, jboolean aEnable)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.EnableMapByHandle(uint32_t(aHandle), ToBool(aEnable)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_mapCount(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [](Framework& aFramework) { return jint(aFramework.MapCount()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_lastMapHandle(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [](Framework& aFramework) { return jint(aFramework.LastMapHandle()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_mainMapHandle(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [](Framework& aFramework) { return jint(aFramework.MainMapHandle()); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_memoryMapHandle(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jint(0), [](Framework& aFramework) { return jint(aFramework.MemoryMapHandle()); });
    }

/** The metadata of the map at a position of the data set (0 the main map); null beyond the last. */
JNIEXPORT jobject JNICALL Java_com_halvorine_Framework_mapMetaData(JNIEnv* aEnv, jobject aThis, jint aIndex)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework || aIndex < 0)
        return nullptr;
    std::unique_ptr<MapMetaData> data;
    Guarded([&]
        {
        data = framework->MapMetaData(uint32_t(aIndex));
        return KErrorNone;
        });
    return data ? NewJavaMapMetaData(aEnv, *data) : nullptr;
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_dataSetName(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        { return NewJavaString(aEnv, GuardedValue(String(), [&] { return aFramework.DataSetName(); })); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Framework_projectionAsProj4Param(JNIEnv* aEnv, jobject aThis)
    {
    return OnFramework(aEnv, aThis, jstring(nullptr), [&](Framework& aFramework)
        { return NewJavaString(aEnv, GuardedValue(String(), [&] { return aFramework.ProjectionAsProj4Param(); })); });
    }

// Style sheets and layers.

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_setStyleSheet(JNIEnv* aEnv, jobject aThis, jstring aFileName, jbyteArray aText,
                                                                   jint aIndex)
    {
    return ChangeJavaStyleSheet(aEnv, aThis, aFileName, aText,
        [aIndex](Framework& aFramework, const String& aFile) { return aFramework.SetStyleSheet(aFile, unsigned(aIndex)); },
        [aIndex](Framework& aFramework, const char* aXml, unsigned aLength)
            { return aFramework.SetStyleSheet(aXml, aLength, unsigned(aIndex)); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_appendStyleSheet(JNIEnv* aEnv, jobject aThis, jstring aFileName, jbyteArray aText)
    {
    return ChangeJavaStyleSheet(aEnv, aThis, aFileName, aText,
        [](Framework& aFramework, const String& aFile) { return aFramework.AppendStyleSheet(aFile); },
        [](Framework& aFramework, const char* aXml, unsigned aLength) { return aFramework.AppendStyleSheet(aXml, aLength); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_reloadStyleSheet(JNIEnv* aEnv, jobject aThis, jint aIndex)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.ReloadStyleSheet(unsigned(aIndex)); }); });
    }

JNIEXPORT jint JNICALL Java_com_halvorine_Framework_deleteStyleSheet(JNIEnv* aEnv, jobject aThis, jint aIndex)
    {
    return OnFramework(aEnv, aThis, jint(KErrorInvalidParameter), [&](Framework& aFramework)
        { return Guarded([&] { return aFramework.DeleteStyleSheet(unsigned(aIndex)); }); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Framework_enableLayer(JNIEnv* aEnv, jobject aThis, jstring aLayer, jboolean aEnable)
    {
    const String layer = StringOf(aEnv, aLayer);
    OnFramework(aEnv, aThis, [&](Framework& aFramework)
        { Guarded([&] { aFramework.EnableLayer(layer, ToBool(aEnable)); return KErrorNone; }); });
    }

/** The names of the layers of every loaded map; null when the array or one of its strings cannot be made. */
JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_layerNames(JNIEnv* aEnv, jobject aThis)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    const std::vector<String> names = GuardedValue(std::vector<String>(), [&] { return framework->LayerNames(); });
    return NewStringArrayOf(aEnv, names.size(), true, [&](size_t aIndex) { return NewJavaString(aEnv, names[aIndex]); });
    }

JNIEXPORT jobjectArray JNICALL Java_com_halvorine_Framework_styleSheetWarnings(JNIEnv* aEnv, jobject aThis)
    {
    Framework* framework = FrameworkOf(aEnv, aThis);
    if (!framework)
        return nullptr;
    const std::vector<StyleSheetRemark> warnings =
        GuardedValue(std::vector<StyleSheetRemark>(), [&] { return framework->StyleSheetWarnings(); });
    return NewStringArrayOf(aEnv, warnings.size(), true,
                            [&](size_t aIndex) { return NewJavaStringFromUtf8(aEnv, warnings[aIndex].WarningLine()); });
    }

} // extern "C"
