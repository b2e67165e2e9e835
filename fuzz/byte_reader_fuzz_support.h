// Shared by the fuzz targets that decode their input field by field: the bytes taken from the
// front of the input, big-endian, zeros once it is used up, so that every input decodes to something.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HalvorineFuzz {

/** Takes bytes from the front of the input; zeros once it is used up. */
struct TBytes
    {
    const uint8_t* data;
    size_t size;

    uint8_t Next()
        {
        if (!size)
            return 0;
        size--;
        return *data++;
        }
    int32_t Next16() { return int16_t(Next() << 8 | Next()); }
    int32_t Next32() { return int32_t(uint32_t(Next()) << 24 | uint32_t(Next()) << 16 | uint32_t(Next()) << 8 | Next()); }
    };

} // namespace HalvorineFuzz
