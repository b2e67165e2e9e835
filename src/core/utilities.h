// Small public utilities: CRC-32, Base64 decoding and the heap counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HalvorineCore {

/** The standard CRC-32 (reflected polynomial 0xEDB88320) of zlib and PNG. */
class CRCGenerator
    {
    public:
    CRCGenerator();
    /** The CRC of the bytes continuing from crc (0 to start a new one), so buffers can be chained. */
    unsigned Generate(unsigned crc, const uint8_t* data, unsigned length) const;

    private:
    uint32_t m_table[256];
    };

/**
Decodes Base64 in the standard alphabet. Characters outside the alphabet are skipped, the first
'=' ends the data and incomplete trailing bits are dropped; there is no error.
*/
std::vector<uint8_t> DecodeBase64(const std::string& text);

/** The bytes currently allocated and the most ever allocated, as counted by the host. */
int HeapSize();
int HeapMaxSize();

} // namespace HalvorineCore

/** Heap counters a host may maintain; the engine itself only reads them. */
extern "C" uint32_t g_allocated_bytes;
extern "C" uint32_t g_max_allocated_bytes;
