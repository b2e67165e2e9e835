// A small record of older data kept readable: a map grid's value and two flags in two bytes.
#pragma once

#include <cstdint>

namespace HalvorineCore {

class InputStream;
class OutputStream;

namespace OLD {

/**
Stream form, two bytes: the value's low 8 bits; then bit 0 the first flag and bit 1 the second,
the other bits written as 0 and not looked at when read.
*/
class TMapGrid
    {
    public:
    /** Fails with KErrorEndOfData when fewer than two bytes are left. */
    void Read(InputStream& aStream);
    void Write(OutputStream& aStream) const;

    /** Only the low 8 bits are stored. */
    uint32_t value = 0;
    bool firstFlag = false;
    bool secondFlag = false;
    };

} // namespace OLD

} // namespace HalvorineCore
