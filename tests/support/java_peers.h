// Test support for calling the binding's natives from C++: the calling thread's JNIEnv with the
// classes a test uses initialised, and Java objects made without their constructors whose peer
// field the test sets itself.
#pragma once

#include <initializer_list>

#include <jni.h>

#include "support/java_vm.h"

namespace HalvorineTest {

/**
The calling thread's JNIEnv once each class (a name such as "com/halvorine/Geometry") is found,
which initialises it and so runs its initGlobals; null without a VM or when a class is missing.
*/
inline JNIEnv* JavaEnvWithClasses(std::initializer_list<const char*> aClasses)
    {
    JavaVM* vm = TestJavaVm();
    void* env = nullptr;
    if (!vm || vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK)
        return nullptr;
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    bool found = true;
    for (const char* name: aClasses)
        {
        jclass type = jni->FindClass(name);
        found = found && type;
        if (type)
            jni->DeleteLocalRef(type);
        }
    if (jni->ExceptionCheck())
        jni->ExceptionDescribe();
    return found ? jni : nullptr;
    }

/** A Java object of the class made without its constructor, its long field aField set to aPeer. */
inline jobject WithPeer(JNIEnv* aEnv, const char* aClass, const char* aField, jlong aPeer)
    {
    jclass type = aEnv->FindClass(aClass);
    jobject object = aEnv->AllocObject(type);
    aEnv->SetLongField(object, aEnv->GetFieldID(type, aField, "J"), aPeer);
    aEnv->DeleteLocalRef(type);
    return object;
    }

} // namespace HalvorineTest
