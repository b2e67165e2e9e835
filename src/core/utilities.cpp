/*
 * Computes CRC-32 from a table built once per generator, decodes Base64 with a lookup table built
 * on first use, and reads the heap counters defined here.
 */
#include "core/utilities.h"

#include <array>

uint32_t g_allocated_bytes = 0;
uint32_t g_max_allocated_bytes = 0;

namespace HalvorineCore {

CRCGenerator::CRCGenerator()
    {
    for (uint32_t i = 0; i < 256; i++)
        {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        m_table[i] = c;
        }
    }

unsigned CRCGenerator::Generate(unsigned crc, const uint8_t* data, unsigned length) const
    {
    if (length == 0)
        return crc;
    // Inverting on the way in and out lets a result be passed back as crc, because the two
    // inversions cancel between calls.
    uint32_t c = ~crc;
    for (unsigned i = 0; i < length; i++)
        c = m_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
    }

namespace {

struct Base64Table
    {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<int, 256> value;

    Base64Table()
        {
        value.fill(-1);
        for (int i = 0; i < 64; i++)
            value[uint8_t(alphabet[i])] = i;
        }
    };

} // namespace

std::vector<uint8_t> DecodeBase64(const std::string& text)
    {
    static const Base64Table table; // built once, thread-safely, on first use
    std::vector<uint8_t> result;
    result.reserve(text.size() / 4 * 3);
    // Only the bits not yet written matter: at most 6 + 7, so the accumulator keeps 16 and never overflows.
    unsigned accumulator = 0;
    // bits counts the bits held beyond the next byte. Starting at -8, four characters give 24
    // bits: bits goes to -2, then 4 (a byte out, -4), then 2 (a byte out, -6), then 0 (a byte out,
    // -8), which makes three bytes.
    int bits = -8;
    for (char c: text)
        {
        if (c == '=')
            break;
        int v = table.value[uint8_t(c)];
        if (v < 0)
            continue;
        accumulator = ((accumulator << 6) | unsigned(v)) & 0xFFFF;
        bits += 6;
        if (bits >= 0)
            {
            result.push_back(uint8_t(accumulator >> bits));
            bits -= 8;
            }
        }
    return result;
    }

int HeapSize() { return int(g_allocated_bytes); }
int HeapMaxSize() { return int(g_max_allocated_bytes); }

} // namespace HalvorineCore
