// Core calls at the binding's edge whose Java result is a value rather than a code.
#pragma once

#include "android/binding.h"

namespace HalvorineAndroidAPI {

/**
The value aOperation returns, or aDefault when it throws: nothing thrown inside the engine
reaches the VM. For natives whose Java result is no result code, so that the failure itself is
not reported.
*/
template<class T, class F> T GuardedValue(T aDefault, F&& aOperation)
    {
    T value = aDefault;
    Guarded([&]
        {
        value = aOperation();
        return Result();
        });
    return value;
    }

} // namespace HalvorineAndroidAPI
