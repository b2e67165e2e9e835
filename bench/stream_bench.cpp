// Sequential varint decoding: ReadUint over a memory stream next to a plain decoder loop over the
// same bytes.
//
// The values mix sizes as map data does: half fit one byte, a quarter two, the rest spread over
// every width up to 64 bits, so both the one-byte shortcut and the longer loops are exercised.

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/stream.h"

using namespace HalvorineCore;

namespace {

struct Varints
    {
    std::vector<uint8_t> bytes;
    size_t count = 0;
    };

const Varints& MixedVarints()
    {
    static const Varints varints = []
        {
        constexpr size_t KTargetBytes = 4 << 20;
        std::mt19937_64 random(20240601);
        MemoryOutputStream out;
        Varints v;
        while (out.Data().size() < KTargetBytes)
            {
            uint64_t r = random();
            unsigned kind = unsigned(r & 3);
            uint64_t value = random();
            if (kind <= 1)
                value &= 0x7F;
            else if (kind == 2)
                value &= 0x3FFF;
            else
                value >>= (r >> 8) % 64;
            out.WriteUint(value);
            v.count++;
            }
        v.bytes = out.Data();
        return v;
        }();
    return varints;
    }

uint64_t SumWithReadUint(const Varints& v)
    {
    MemoryInputStream in(v.bytes.data(), int64_t(v.bytes.size()));
    uint64_t sum = 0;
    for (size_t i = 0; i < v.count; i++)
        sum += in.ReadUint();
    return sum;
    }

// The textbook loop: no chunks, no limit checks beyond the ten-byte cap.
uint64_t SumWithReferenceLoop(const Varints& v)
    {
    const uint8_t* p = v.bytes.data();
    uint64_t sum = 0;
    for (size_t i = 0; i < v.count; i++)
        {
        uint64_t value = 0;
        for (unsigned shift = 0; shift < 70; shift += 7)
            {
            uint8_t b = *p++;
            value |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
            }
        sum += value;
        }
    return sum;
    }

void BM_ReadUint(benchmark::State& state)
    {
    const Varints& v = MixedVarints();
    for (auto _: state)
        benchmark::DoNotOptimize(SumWithReadUint(v));
    state.SetBytesProcessed(int64_t(state.iterations() * v.bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations() * v.count));
    }
HALVORINE_BENCHMARK(BM_ReadUint);

void BM_ReferenceVarintLoop(benchmark::State& state)
    {
    const Varints& v = MixedVarints();
    for (auto _: state)
        benchmark::DoNotOptimize(SumWithReferenceLoop(v));
    state.SetBytesProcessed(int64_t(state.iterations() * v.bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations() * v.count));
    }
HALVORINE_BENCHMARK(BM_ReferenceVarintLoop);

// Both in each iteration, so the ratio holds on a busy machine: "readuint_to_reference_time"
// is ReadUint's time over the plain loop's.
void BM_ReadUintOverReference(benchmark::State& state)
    {
    using Clock = std::chrono::steady_clock;
    const Varints& v = MixedVarints();
    double ours = 0;
    double reference = 0;
    for (auto _: state)
        {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(SumWithReadUint(v));
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(SumWithReferenceLoop(v));
        const Clock::time_point t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        }
    state.counters["readuint_to_reference_time"] = ours / reference;
    }
HALVORINE_BENCHMARK(BM_ReadUintOverReference)->Unit(benchmark::kMillisecond);

} // namespace
