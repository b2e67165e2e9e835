// The public boundary: work that may throw, turned into a result code.
#pragma once

#include <type_traits>
#include <utility>

#include "core/result.h"

namespace HalvorineCore {

/**
Runs the work: the code of what it threw (a Result as it is, KErrorNoMemory for exhausted memory,
else KErrorGeneral); otherwise the Result the work returned, or KErrorNone when it returns anything else.
*/
template<class F> Result Outcome(F&& aWork)
    {
    using R = std::decay_t<std::invoke_result_t<F>>;
    try
        {
        if constexpr (std::is_same_v<R, Result> || std::is_same_v<R, ResultCode>)
            return std::forward<F>(aWork)();
        else
            {
            std::forward<F>(aWork)();
            return KErrorNone;
            }
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

/**
Runs work that makes a value, for a function that reports through aResult: what the work returns,
leaving aResult as it is; or, when the work throws, a value-initialised object (null for a pointer,
0, false) with aResult set to the code of what was thrown.
*/
template<class F> auto Outcome(Result& aResult, F&& aWork) -> std::decay_t<std::invoke_result_t<F>>
    {
    try
        {
        return std::forward<F>(aWork)();
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        return {};
        }
    }

} // namespace HalvorineCore
