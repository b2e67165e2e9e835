// Decodes fuzzed bytes as an image, which JPEG data is by its signature. The only failures allowed
// are those of unreadable data (37, or 36 and 11 when the bytes are not JPEG) and of kinds of
// image without a pixel type (7); memory and small chunks must agree.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineFuzz;

namespace {

/**
Whether every frame header in the bytes asks for at most a quarter of a million pixels. A JPEG cut short
still decodes to its full size, so the size is bounded by the header alone; the scan looks at
every place a frame marker could stand.
*/
bool SmallFrames(const std::vector<uint8_t>& bytes)
    {
    for (size_t i = 0; i + 9 <= bytes.size(); i++)
        {
        if (bytes[i] != 0xFF || (bytes[i + 1] & 0xF0) != 0xC0 || bytes[i + 1] == 0xC4 || bytes[i + 1] == 0xC8 || bytes[i + 1] == 0xCC)
            continue;
        const uint64_t height = uint64_t(bytes[i + 5]) << 8 | bytes[i + 6];
        const uint64_t width = uint64_t(bytes[i + 7]) << 8 | bytes[i + 8];
        if (width * height > 0x40000)
            return false;
        }
    return true;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 0x40000)
        return 0;
    const unsigned chunk = 1 + (input[0] & 15);
    const std::vector<uint8_t> bytes(input + 1, input + size);
    if (!SmallFrames(bytes))
        return 0;
    DecodeAndCheck(bytes, chunk, true, { K8BitMonoBitmap, K24BitColorBitmap, K32BitColorBitmap, K8BitPaletteBitmap },
                   { 7, 11, 36, 37 });
    return 0;
    }
