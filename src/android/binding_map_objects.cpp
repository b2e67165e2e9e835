// Map objects handed to Java: a Java MapObject, made without running a constructor, takes over
// the map object and names the Framework it came from.

#include "android/binding.h"

#include "framework/map_object_group.h"
#include "mapdata/map_object.h"

namespace HalvorineAndroidAPI {

using namespace HalvorineCore;

namespace {

/** A Java MapObject over the map object, which it owns once this returns non-null; null leaves the object with the caller. */
jobject AllocMapObject(JNIEnv* aEnv, MapObject* aObject, Framework* aFramework)
    {
    const auto& ids = TheJavaIds.mapObject;
    // An unset class reference gives null without calling into the VM. AllocObject runs no
    // constructor, so every field of the new object is zero or null until the two stores below.
    jobject java = ids.cls ? aEnv->AllocObject(ids.cls) : nullptr;
    if (!java)
        {
        // A failed AllocObject leaves a Java exception pending, and natives must never raise one,
        // so it is cleared. Returning null leaves the map object with the caller.
        aEnv->ExceptionClear();
        return nullptr;
        }
    // From this store on, the Java object holds the only record of the map object's address and
    // owns it.
    aEnv->SetLongField(java, ids.objectRef, ToPeer(aObject));
    aEnv->SetLongField(java, ids.frameworkRef, ToPeer(aFramework));
    return java;
    }

} // namespace

jobject NewMapObject(JNIEnv* aEnv, std::unique_ptr<MapObject> aObject, Framework* aFramework)
    {
    // A null map object gives null and no Java object is made.
    if (!aObject)
        return nullptr;
    jobject java = AllocMapObject(aEnv, aObject.get(), aFramework);
    // Ownership is released only after the Java object holds the address. When AllocMapObject
    // fails, the unique_ptr still owns the map object and deletes it on return.
    if (java)
        aObject.release();
    return java;
    }

jobjectArray NewMapObjectArray(JNIEnv* aEnv, std::vector<std::unique_ptr<MapObject>>& aObjects, Framework* aFramework)
    {
    // An empty vector gives null, not an empty array.
    if (aObjects.empty())
        return nullptr;
    jobjectArray array = NewObjectArrayOf(aEnv, jsize(aObjects.size()), TheJavaIds.mapObject.cls);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < aObjects.size(); i++)
        {
        // On failure the unique_ptr stays in the vector and the element stays null, so the map
        // object stays with the caller.
        jobject java = AllocMapObject(aEnv, aObjects[i].get(), aFramework);
        if (!java)
            continue;
        aObjects[i].release();
        aEnv->SetObjectArrayElement(array, jsize(i), java);
        // Each pass makes a new local reference. Dropping it once the array holds the object keeps
        // a long list from filling the local reference table.
        aEnv->DeleteLocalRef(java);
        }
    return array;
    }

jobjectArray NewMapObjectGroupArray(JNIEnv* aEnv, std::vector<MapObjectGroup>& aGroups, Framework* aFramework)
    {
    const auto& ids = TheJavaIds.mapObjectGroup;
    if (aGroups.empty())
        return nullptr;
    jobjectArray array = NewObjectArrayOf(aEnv, jsize(aGroups.size()), ids.cls);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < aGroups.size(); i++)
        {
        // ids.cls need not be checked here: NewObjectArrayOf has already returned null for a null
        // class.
        jobject group = aEnv->AllocObject(ids.cls);
        if (!group)
            {
            aEnv->ExceptionClear();
            continue;
            }
        SetStringField(aEnv, group, ids.name, aGroups[i].name);
        // This moves the group's map objects out of aGroups[i].objects. For an empty group it
        // gives null, and the field keeps the null that AllocObject left there.
        jobjectArray objects = NewMapObjectArray(aEnv, aGroups[i].objects, aFramework);
        if (objects)
            {
            aEnv->SetObjectField(group, ids.mapObjectArray, objects);
            aEnv->DeleteLocalRef(objects);
            }
        aEnv->SetObjectArrayElement(array, jsize(i), group);
        aEnv->DeleteLocalRef(group);
        }
    return array;
    }

} // namespace HalvorineAndroidAPI
