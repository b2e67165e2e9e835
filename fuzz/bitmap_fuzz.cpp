// Reads fuzzed bytes as a serialised bitmap, from a memory stream and from a stream that cannot
// tell its length and hands out small chunks. Both must agree; the only failure allowed is 10.
// Whatever is read must come back equal through Write and Read. The image operations then run on
// it, steered by the bytes after the bitmap, and their results are checked against the source.
// Those bytes, read as a binary path, last clip it: the rectangle must lie in the bitmap and fit
// the result, and an 8-bit result may only hold zeros and the source's own pixels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "graphics/paint/bitmap.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

bool Same(const BitmapView& a, const BitmapView& b)
    {
    if (a.Type() != b.Type() || a.Width() != b.Width() || a.Height() != b.Height() || a.RowBytes() != b.RowBytes())
        return false;
    if (a.ByteCount() && !std::equal(a.Data(), a.Data() + a.ByteCount(), b.Data()))
        return false;
    if (bool(a.Palette()) != bool(b.Palette()))
        return false;
    return !a.Palette() || *a.Palette() == *b.Palette();
    }

bool IsEmpty(const Bitmap& b)
    {
    return b.Type() == K8BitMonoBitmap && b.Width() == 0 && b.Height() == 0 && b.RowBytes() == 0 && !b.Data() && !b.Palette();
    }

void CheckClip(const Bitmap& bitmap, const uint8_t* data, size_t size)
    {
    // Bound the work: the mask costs a cell per pixel of the clipped box.
    if (uint64_t(bitmap.Width()) * uint64_t(bitmap.Height()) > 0x40000)
        return;
    Outline path;
    try
        {
        MemoryInputStream in(data, int64_t(size));
        path = Outline::Read(in);
        }
    catch (const Result&)
        {
        return;
        }
    Rect box(-1, -1, -1, -1);
    const Bitmap clipped = bitmap.Clip(path, box);
    if (IsEmpty(clipped))
        {
        Check(box == Rect() || box.IsEmpty());
        return;
        }
    Check(!box.IsEmpty());
    Check(box.min.x >= 0 && box.min.y >= 0 && box.max.x <= bitmap.Width() && box.max.y <= bitmap.Height());
    Check(clipped.Width() == box.max.x - box.min.x && clipped.Height() == box.max.y - box.min.y);
    Check(clipped.Type() == bitmap.Type() && clipped.Palette() == bitmap.Palette());
    if (bitmap.Type() != 8)
        return;
    for (int32_t y = 0; y < clipped.Height(); y++)
        for (int32_t x = 0; x < clipped.Width(); x++)
            {
            const uint8_t v = clipped.Data()[int64_t(y) * clipped.RowBytes() + x];
            Check(v == 0 || v == bitmap.Data()[int64_t(box.min.y + y) * bitmap.RowBytes() + box.min.x + x]);
            }
    }

/** The byte at i of the steering bytes, or 0 beyond them. */
uint8_t Steer(const uint8_t* data, size_t size, size_t i)
    {
    return i < size ? data[i] : 0;
    }

/** Runs the image operations and checks what each gives against the source. */
void CheckOperations(const Bitmap& bitmap, const uint8_t* data, size_t size)
    {
    // Bound the work, also for bitmaps of no rows or no columns: copies and blurs add borders
    // and keep the source's row bytes.
    if (uint64_t(bitmap.Width()) * uint64_t(bitmap.Height()) > 0x10000 || bitmap.Width() > 0x10000 || bitmap.Height() > 0x10000 ||
        bitmap.RowBytes() > 0x10000)
        return;
    const int32_t width = bitmap.Width();
    const int32_t height = bitmap.Height();
    const BitmapType type = bitmap.Type();

    // Colour access wraps: (x + width, y + height) reads as (x, y).
    const BitmapColorFunction colour = bitmap.ColorFunction();
    for (size_t i = 0; i + 1 < std::min<size_t>(size, 16); i += 2)
        {
        const unsigned x = data[i], y = data[i + 1];
        const Color c = colour(bitmap, x, y);
        if (width > 0 && height > 0)
            Check(colour(bitmap, x + unsigned(width), y + unsigned(height)) == c);
        }

    const int border = Steer(data, size, 0) & 3;
    const Bitmap framed = bitmap.Copy(border);
    if (border && (width || height))
        Check(framed.Width() == width + 2 * border && framed.Height() == height + 2 * border && framed.RowBytes() >= bitmap.RowBytes());

    const uint8_t sides = Steer(data, size, 1);
    Rect kept(-1, -1, -1, -1);
    const Bitmap trimmed = bitmap.Trim(kept, sides & 1, sides & 2, sides & 4, sides & 8);
    if (IsEmpty(trimmed))
        Check(kept == Rect());
    else
        {
        Check(kept.min.x >= 0 && kept.min.y >= 0 && kept.max.x <= width && kept.max.y <= height);
        Check(trimmed.Width() == kept.max.x - kept.min.x && trimmed.Height() == kept.max.y - kept.min.y);
        Check(trimmed.Type() == type && trimmed.RowBytes() >= (int64_t(trimmed.Width()) * BitsPerPixel(type) + 7) / 8);
        }

    const Rect r(int8_t(Steer(data, size, 2)), int8_t(Steer(data, size, 3)), int8_t(Steer(data, size, 4)), int8_t(Steer(data, size, 5)));
    const Bitmap cut = bitmap.Clip(r);
    if (!IsEmpty(cut))
        Check(cut.Width() <= width && cut.Height() <= height && cut.Type() == type);

    const Bitmap colours = bitmap.UnPalettize();
    if (type == K8BitPaletteBitmap && bitmap.Palette() && bitmap.Data())
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                Check(Read32BitPixel(colours.Data() + int64_t(y) * colours.RowBytes() + 4 * x) == colour(bitmap, unsigned(x), unsigned(y)));

    // Palettizing: every index names an entry, and only transparent pixels get entry 0.
    const Bitmap indexed = bitmap.Palettize();
    if (type == K24BitColorBitmap || type == K32BitColorBitmap)
        {
        Check(indexed.Type() == K8BitPaletteBitmap && indexed.Palette() && indexed.Palette()->size() <= 256);
        const Palette& palette = *indexed.Palette();
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                {
                const uint8_t index = indexed.Data()[int64_t(y) * indexed.RowBytes() + x];
                Check(index < palette.size());
                const bool transparent = type == K32BitColorBitmap && colour(bitmap, unsigned(x), unsigned(y)).Alpha() == 0;
                Check((index == 0) == transparent);
                }
        }

    const Bitmap blurred = bitmap.Blur(Steer(data, size, 6) & 1, Steer(data, size, 7) / 4.0);
    if (type == K8BitMonoBitmap && !bitmap.Palette())
        Check(blurred.Width() > width && blurred.Height() > height && blurred.Width() - width == blurred.Height() - height);

    MemoryOutputStream png;
    const Result written = bitmap.WritePng(png, Steer(data, size, 8) & 1);
    Check(written == KErrorNone || written == KErrorUnimplemented || written == KErrorPngWrite);
    if (written == KErrorNone)
        {
        MemoryInputStream in(png.Data().data(), int64_t(png.Data().size()));
        const Bitmap back(in);
        Check(back.Width() == width && back.Height() == height);
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const unsigned chunk = 1 + (input[0] & 7);
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);

    MemoryInputStream memory(bytes.data(), int64_t(bytes.size()));
    Result memoryCode(99);
    const Bitmap fromMemory = Bitmap::Read(memoryCode, memory);
    UnknownLengthStream chunked(bytes.data(), bytes.size(), chunk);
    Result chunkCode(99);
    const Bitmap fromChunks = Bitmap::Read(chunkCode, chunked);

    Check(memoryCode == KErrorNone || memoryCode == KErrorCorrupt);
    Check(memoryCode == chunkCode);
    if (memoryCode)
        {
        Check(IsEmpty(fromMemory) && IsEmpty(fromChunks));
        return 0;
        }
    Check(Same(fromMemory, fromChunks));
    Check(memory.Position() == chunked.Position());
    Check(fromMemory.RowBytes() >= (int64_t(fromMemory.Width()) * (fromMemory.Type() & 63) + 7) / 8);

    MemoryOutputStream out;
    Check(fromMemory.Write(out) == KErrorNone);
    Check(out.Data().size() <= size_t(memory.Position()));
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    Result againCode(99);
    Check(Same(Bitmap::Read(againCode, again), fromMemory));
    Check(againCode == KErrorNone && again.Position() == int64_t(out.Data().size()));

    const size_t used = size_t(memory.Position());
    CheckOperations(fromMemory, bytes.data() + used, bytes.size() - used);
    CheckClip(fromMemory, bytes.data() + used, bytes.size() - used);
    return 0;
    }
