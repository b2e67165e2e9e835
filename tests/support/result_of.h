// The code a call throws, for tests of the failures the engine reports.
#pragma once

#include <cstdint>
#include <utility>

#include "core/result.h"

namespace HalvorineTest {

/** The code of the Result a call throws, or 0 when it returns; anything else thrown goes on. */
template<class F> uint32_t ResultOf(F&& aCall)
    {
    try
        {
        std::forward<F>(aCall)();
        }
    catch (const HalvorineCore::Result& result)
        {
        return result;
        }
    return HalvorineCore::KErrorNone;
    }

} // namespace HalvorineTest
