// Decodes fuzzed bytes as an image, which PNG data is by its signature. The only failures allowed
// are those of unreadable data (36, or 37 and 11 when the bytes are not PNG) and of kinds of image
// without a pixel type (7); memory and small chunks must agree; a decoded image is written as PNG
// and read back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 0x40000)
        return 0;
    const unsigned chunk = 1 + (input[0] & 15);
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);
    // The header's width and height, when they stand where a PNG puts them. Every size is read
    // from memory, where the reader must refuse what the data cannot hold or it cannot make.
    bool small = true;
    if (bytes.size() >= 24)
        {
        const auto word = [&](size_t at) { return uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 | uint64_t(bytes[at + 2]) << 8 | bytes[at + 3]; };
        small = word(16) * word(20) <= 0x40000;
        }
    DecodeAndCheck(bytes, chunk, small, { K8BitMonoBitmap, K24BitColorBitmap, K32BitColorBitmap, K8BitPaletteBitmap },
                   { 7, 11, 36, 37 });
    return 0;
    }
