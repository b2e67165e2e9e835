// The process's Java VM, as the Java binding records it.
#pragma once

#include <jni.h>

namespace HalvorineCore {

/**
Set by the binding when the Java Framework class initialises; null in a process without Java.
Users of the HTTP layer hand it to Tresk::Init before their first request.
*/
extern JavaVM* TheJavaVm;

} // namespace HalvorineCore
