// Sequential varint decoding: ReadUint over a memory stream next to a plain decoder loop over the
// same bytes.
//
// The values mix sizes as map data does: half fit one byte, a quarter two, the rest spread over
// every width up to 64 bits, so both the one-byte shortcut and the longer loops are exercised.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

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

void BM_ReadUint(benchmark::State& state)
    {
    const Varints& v = MixedVarints();
    for (auto _: state)
        {
        MemoryInputStream in(v.bytes.data(), int64_t(v.bytes.size()));
        uint64_t sum = 0;
        for (size_t i = 0; i < v.count; i++)
            sum += in.ReadUint();
        benchmark::DoNotOptimize(sum);
        }
    state.SetBytesProcessed(int64_t(state.iterations() * v.bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations() * v.count));
    }
BENCHMARK(BM_ReadUint);

// The textbook loop: no chunks, no limit checks beyond the ten-byte cap.
void BM_ReferenceVarintLoop(benchmark::State& state)
    {
    const Varints& v = MixedVarints();
    for (auto _: state)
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
        benchmark::DoNotOptimize(sum);
        }
    state.SetBytesProcessed(int64_t(state.iterations() * v.bytes.size()));
    state.SetItemsProcessed(int64_t(state.iterations() * v.count));
    }
BENCHMARK(BM_ReferenceVarintLoop);

} // namespace
