// Registering benchmarks so that one that fails reports its failure and the run goes on.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <benchmark/benchmark.h>

#include "core/result.h"

namespace HalvorineBench {

/**
Runs the benchmark; a Result or other exception that it throws, in its setting up or in its loop,
marks this benchmark as failed with the reason instead of ending the whole run.
*/
template<void (*F)(benchmark::State&)> void Guarded(benchmark::State& aState)
    {
    try
        {
        F(aState);
        }
    catch (const HalvorineCore::Result& aResult)
        {
        aState.SkipWithError(("failed with " + std::to_string(uint32_t(aResult)) + ": " + aResult.ToString()).c_str());
        }
    catch (const std::exception& aException)
        {
        aState.SkipWithError((std::string("failed with ") + aException.what()).c_str());
        }
    }

} // namespace HalvorineBench

/** BENCHMARK(f) with failures reported through Guarded; the name is f's, as BENCHMARK gives it. */
#define HALVORINE_BENCHMARK(f) BENCHMARK(::HalvorineBench::Guarded<f>)->Name(#f)
