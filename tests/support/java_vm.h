// Test support: one Java VM for the process, embedded as the host application would have it, for
// the tests of the HTTP layer and of the Java binding, whose VM has the binding's classes. Linking
// this also links the VM, which the library itself never does.
#pragma once

#include <jni.h>

namespace HalvorineTest {

/** Made on first use, by the calling thread, which stays attached; never destroyed. Null when it cannot be made. */
JavaVM* TestJavaVm();

} // namespace HalvorineTest
