// Decodes fuzzed bytes as an image, which JPEG data is by its signature. The only failures allowed
// are those of unreadable data (37, or 36 and 11 when the bytes are not JPEG) and of kinds of
// image without a pixel type (7); memory and small chunks must agree. Any frame size is tried: a
// few bytes can ask for any size, and the reader must refuse what it cannot make.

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
    const std::vector<uint8_t> bytes(input + 1, input + size);
    DecodeAndCheck(bytes, chunk, true, { K8BitMonoBitmap, K24BitColorBitmap, K32BitColorBitmap, K8BitPaletteBitmap },
                   { 7, 11, 36, 37 });

    // Requiring the whole image refuses more, and never decodes differently.
    MemoryInputStream forPart(bytes.data(), int64_t(bytes.size())), forWhole(bytes.data(), int64_t(bytes.size()));
    uint32_t partCode = 0, wholeCode = 0;
    const Bitmap part = Decode(forPart, partCode, { 7, 11, 36, 37 });
    const Bitmap whole = Decode(forWhole, wholeCode, { 7, 11, 36, 37 }, ImageCompleteness::KRequireWhole);
    Check(wholeCode ? wholeCode == partCode || wholeCode == KErrorJpegRead : !partCode && SamePixels(part, whole));
    return 0;
    }
