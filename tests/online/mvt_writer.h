// Test support: a small protocol-buffer writer for the vector tiles that tests build.
#pragma once

#include <cstdint>
#include <string>

namespace HalvorineTest {

inline std::string Varint(uint64_t aValue)
    {
    std::string bytes;
    while (aValue >= 0x80)
        {
        bytes += char(uint8_t(aValue) | 0x80);
        aValue >>= 7;
        }
    bytes += char(aValue);
    return bytes;
    }

inline std::string Tag(unsigned aField, unsigned aWireType)
    {
    return Varint(aField << 3 | aWireType);
    }

/** A length-delimited field. */
inline std::string Bytes(unsigned aField, const std::string& aPayload)
    {
    return Tag(aField, 2) + Varint(aPayload.size()) + aPayload;
    }

inline std::string VarintField(unsigned aField, uint64_t aValue)
    {
    return Tag(aField, 0) + Varint(aValue);
    }

} // namespace HalvorineTest
