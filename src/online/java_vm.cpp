/*
 * Defines the process's Java VM pointer, which stays null until the binding sets it.
 */
#include "online/java_vm.h"

namespace HalvorineCore {

JavaVM* TheJavaVm = nullptr;

} // namespace HalvorineCore
