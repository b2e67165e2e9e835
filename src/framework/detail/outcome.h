// The framework's boundary: work that may throw, turned into a result code.
#pragma once

#include <utility>

#include "core/result.h"

namespace HalvorineCore::Detail {

/** Runs the work: 0, or the code of what it threw (a Result as it is, 2 for exhausted memory, else 1). */
template<class F> Result Outcome(F&& aWork)
    {
    try
        {
        std::forward<F>(aWork)();
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

} // namespace HalvorineCore::Detail
