// Test support: one Java VM for the process, embedded as the host application would have it, for
// the tests of the HTTP layer and of the Java binding, whose VM has the binding's classes. Linking
// this also links the VM, which the library itself never does.
#pragma once

#include <initializer_list>

#include <jni.h>

namespace HalvorineTest {

/** Made on first use, by the calling thread, which stays attached; never destroyed. Null when it cannot be made. */
JavaVM* TestJavaVm();

/**
The calling thread's JNIEnv once the named classes (JNI names) are found, which initialises them
and runs their initGlobals; null without a VM or when a class is missing.
*/
JNIEnv* TestJavaEnvWithClasses(std::initializer_list<const char*> aClasses);

/** A Java object of the class (a JNI name) made without its constructor; its long field aField, when named, set to aPeer. */
jobject JavaObjectWithPeer(JNIEnv* aEnv, const char* aClass, const char* aField = nullptr, jlong aPeer = 0);

} // namespace HalvorineTest

/**
In a test: declares `JNIEnv* env` from aEnvironment (an expression such as a call of
TestJavaEnvWithClasses) and fails the test when it is null.
*/
#define REQUIRE_JAVA_ENV(env, aEnvironment) \
    JNIEnv* env = (aEnvironment); \
    ASSERT_NE(env, nullptr) << "no Java VM with the binding's classes"
