// Test support: a reader of a written file's encodings from a position, for the tests that decode
// what the route-table writers wrote. Varints may run to any length, and say how long they were.
#pragma once

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace HalvorineTest {

class BytesReader
    {
    public:
    BytesReader(const std::vector<uint8_t>& aBytes, uint64_t aPosition): m_bytes(aBytes), m_position(aPosition) { }

    uint64_t Position() const { return m_position; }
    uint8_t Byte()
        {
        if (m_position >= m_bytes.size())
            throw std::out_of_range("read past the end of the file");
        return m_bytes[m_position++];
        }
    uint64_t BigEndian(unsigned aWidth)
        {
        uint64_t value = 0;
        while (aWidth-- > 0)
            value = (value << 8) | Byte();
        return value;
        }
    uint64_t Varint(unsigned* aLength = nullptr)
        {
        uint64_t value = 0;
        unsigned length = 0;
        for (uint8_t byte = 0x80; byte & 0x80; length++)
            {
            byte = Byte();
            if (length < 10)
                value |= uint64_t(byte & 0x7F) << (7 * length);
            }
        if (aLength)
            *aLength = length;
        return value;
        }
    int32_t Zigzag()
        {
        const uint32_t value = uint32_t(Varint());
        return int32_t((value >> 1) ^ (0 - (value & 1)));
        }
    float Float() { return std::bit_cast<float>(uint32_t(BigEndian(4))); }
    void Skip(uint64_t aBytes) { m_position += aBytes; }
    std::vector<uint8_t> Bytes(uint64_t aCount)
        {
        std::vector<uint8_t> bytes;
        while (aCount-- > 0)
            bytes.push_back(Byte());
        return bytes;
        }

    private:
    const std::vector<uint8_t>& m_bytes;
    uint64_t m_position;
    };

} // namespace HalvorineTest
