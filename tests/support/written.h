// Test support: the bytes something writes to a memory stream.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/stream.h"

namespace HalvorineTest {

/** What aWriter writes: a call taking the stream, or a value with Write(OutputStream&). */
template<class T> std::vector<uint8_t> Written(const T& aWriter)
    {
    HalvorineCore::MemoryOutputStream out;
    if constexpr (std::is_invocable_v<const T&, HalvorineCore::MemoryOutputStream&>)
        aWriter(out);
    else
        aWriter.Write(out);
    return out.Data();
    }

} // namespace HalvorineTest
