// Shared by the PNG and JPEG fuzz targets: decodes the bytes from memory and through small chunks
// of a stream that cannot tell its length, and checks what comes out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "graphics/paint/bitmap.h"
#include "support/unknown_length_stream.h"

namespace HalvorineFuzz {

using namespace HalvorineCore;

inline void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** The decoded bitmap, or the code thrown; any code outside the allowed ones is a fault. */
inline Bitmap Decode(InputStream& stream, uint32_t& code, std::initializer_list<uint32_t> allowed,
                     ImageCompleteness completeness = ImageCompleteness::KAcceptPartial)
    {
    code = 0;
    try
        {
        return Bitmap(stream, completeness);
        }
    catch (const Result& r)
        {
        code = r;
        }
    Check(std::find(allowed.begin(), allowed.end(), code) != allowed.end());
    return Bitmap();
    }

inline bool SamePixels(const BitmapView& a, const BitmapView& b)
    {
    return a.Type() == b.Type() && a.Width() == b.Width() && a.Height() == b.Height() && a.RowBytes() == b.RowBytes() &&
           (!a.ByteCount() || std::equal(a.Data(), a.Data() + a.ByteCount(), b.Data()));
    }

/**
Decodes the bytes both ways (the chunked way only when small is set, since a stream of unknown
length cannot be held to the size its data allows), checks the result's shape against the types
allowed, and writes what PNG can hold and reads it back.
*/
inline void DecodeAndCheck(const std::vector<uint8_t>& bytes, unsigned chunk, bool small,
                           std::initializer_list<BitmapType> types, std::initializer_list<uint32_t> allowed)
    {
    MemoryInputStream memory(bytes.data(), int64_t(bytes.size()));
    uint32_t code = 0;
    const Bitmap b = Decode(memory, code, allowed);
    if (small)
        {
        HalvorineTest::UnknownLengthStream chunked(bytes.data(), bytes.size(), chunk);
        uint32_t chunkCode = 0;
        const Bitmap c = Decode(chunked, chunkCode, allowed);
        Check(code == chunkCode);
        Check(SamePixels(b, c));
        }
    if (code)
        return;
    Check(std::find(types.begin(), types.end(), b.Type()) != types.end());
    Check(b.Width() > 0 && b.Height() > 0);
    Check(int64_t(b.Width()) * b.Height() <= KMaxImagePixels);
    Check(b.RowBytes() == b.Width() * std::max(BitsPerPixel(b.Type()) / 8, 1));
    Check(!b.Palette() || b.Palette()->size() <= 256);

    if (uint64_t(b.Width()) * uint64_t(b.Height()) > 0x10000)
        return;
    MemoryOutputStream out;
    const Result written = b.WritePng(out, false);
    if (b.Type() != K32BitColorBitmap && b.Type() != K8BitPaletteBitmap)
        {
        Check(written == 7 && out.Data().empty());
        return;
        }
    // Only a palette image without a palette is refused.
    Check(written == 0 || (written == 55 && b.Type() == K8BitPaletteBitmap && !b.Palette()));
    if (written)
        return;
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    uint32_t againCode = 0;
    const Bitmap back = Decode(again, againCode, { });
    Check(back.Type() == b.Type() && back.Width() == b.Width() && back.Height() == b.Height());
    if (b.Type() == K8BitPaletteBitmap)
        Check(std::equal(b.Data(), b.Data() + b.ByteCount(), back.Data()) && back.Palette()->size() == b.Palette()->size());
    }

} // namespace HalvorineFuzz
