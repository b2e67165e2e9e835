// Test support: pseudo-random bytes that are the same on every run for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace HalvorineTest {

inline std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
    {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
    }

} // namespace HalvorineTest
