// Reads fuzzed bytes as a serialised bitmap, from a memory stream and from a stream that cannot
// tell its length and hands out small chunks. Both must agree; the only failure allowed is 10.
// Whatever is read must come back equal through Write and Read. The bytes after the bitmap, read
// as a binary path, then clip it: the rectangle must lie in the bitmap and fit the result, and an
// 8-bit result may only hold zeros and the source's own pixels.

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
    return b.Type() == 0 && b.Width() == 0 && b.Height() == 0 && b.RowBytes() == 0 && !b.Data() && !b.Palette();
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
    if (clipped.ByteCount() == 0 && clipped.Type() == 0)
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

    Check(memoryCode == 0 || memoryCode == 10);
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
    Check(fromMemory.Write(out) == 0);
    Check(out.Data().size() <= size_t(memory.Position()));
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    Result againCode(99);
    Check(Same(Bitmap::Read(againCode, again), fromMemory));
    Check(againCode == 0 && again.Position() == int64_t(out.Data().size()));

    const size_t used = size_t(memory.Position());
    CheckClip(fromMemory, bytes.data() + used, bytes.size() - used);
    return 0;
    }
