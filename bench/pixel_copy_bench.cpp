// Handing a drawn map to Java: the pixel copy of the binding, which reverses the four bytes of
// each pixel (alpha, blue, green, red become red, green, blue, alpha) as it copies a 1600 × 1000
// bitmap into the Java array's storage. The peers are memcpy, which moves the same bytes without
// reversing them (the floor), and a loop of 32-bit loads, byte swaps and stores, as a compiler's
// own byte swap makes it.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "android/pixel_copy.h"

namespace {

constexpr size_t KBytes = size_t(1600) * 1000 * 4;

const std::vector<uint8_t>& SourcePixels()
    {
    static const std::vector<uint8_t> pixels = []
        {
        std::vector<uint8_t> bytes(KBytes);
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = uint8_t(i * 131 + (i >> 12));
        return bytes;
        }();
    return pixels;
    }

void BM_PixelCopyBinding(benchmark::State& aState)
    {
    const std::vector<uint8_t>& source = SourcePixels();
    std::vector<uint8_t> destination(KBytes);
    for (auto _: aState)
        {
        HalvorineAndroidAPI::CopyReversedPixels(destination.data(), destination.size(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(KBytes));
    }
BENCHMARK(BM_PixelCopyBinding);

void BM_PixelCopyPeerByteSwap(benchmark::State& aState)
    {
    const std::vector<uint8_t>& source = SourcePixels();
    std::vector<uint8_t> destination(KBytes);
    for (auto _: aState)
        {
        for (size_t i = 0; i + 4 <= KBytes; i += 4)
            {
            uint32_t word;
            std::memcpy(&word, source.data() + i, 4);
            word = __builtin_bswap32(word);
            std::memcpy(destination.data() + i, &word, 4);
            }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(KBytes));
    }
BENCHMARK(BM_PixelCopyPeerByteSwap);

void BM_PixelCopyPeerMemcpy(benchmark::State& aState)
    {
    const std::vector<uint8_t>& source = SourcePixels();
    std::vector<uint8_t> destination(KBytes);
    for (auto _: aState)
        {
        std::memcpy(destination.data(), source.data(), KBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(KBytes));
    }
BENCHMARK(BM_PixelCopyPeerMemcpy);

} // namespace
