// Test support for the natives of the Java binding called from C++: the test VM's environment
// with the binding's classes initialised, and Java objects made around native peers.
#pragma once

#include <initializer_list>

#include <jni.h>

#include "support/java_vm.h"

namespace HalvorineTest {

/**
The calling thread's JNIEnv of the test VM once the classes (names such as "com/halvorine/Route")
are found, which initialises them and so runs their initGlobals; null without a VM or when a
class is missing.
*/
inline JNIEnv* EnvWithClasses(std::initializer_list<const char*> aClasses)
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
        {
        jni->ExceptionDescribe();
        jni->ExceptionClear();
        }
    return found ? jni : nullptr;
    }

/** A Java object of the class made without its constructor, its long field set to the peer. */
inline jobject NewWithPeer(JNIEnv* aEnv, const char* aClass, const char* aField, jlong aPeer)
    {
    jclass type = aEnv->FindClass(aClass);
    jobject object = aEnv->AllocObject(type);
    aEnv->SetLongField(object, aEnv->GetFieldID(type, aField, "J"), aPeer);
    aEnv->DeleteLocalRef(type);
    return object;
    }

} // namespace HalvorineTest
