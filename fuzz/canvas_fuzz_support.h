// Shared by the fuzz targets that draw bitmaps from outside into the 32-bit colour context: the
// bitmap read from the fuzzed bytes, a canvas with a background to blend over, and the check that
// drawing left everything outside the clip alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/point.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineFuzz {

constexpr int KCanvasSize = 48;

/** The serialised bitmap at the stream's position, the stream left after it; null when there is none. */
inline std::shared_ptr<HalvorineCore::Bitmap> ReadBitmap(HalvorineCore::InputStream& aStream)
    {
    HalvorineCore::Result code;
    auto bitmap = std::make_shared<HalvorineCore::Bitmap>(HalvorineCore::Bitmap::Read(code, aStream));
    return code ? nullptr : bitmap;
    }

/** Gives every pixel of a KCanvasSize square context a different colour; returns the bytes. */
inline std::vector<uint8_t> PaintBackground(HalvorineCore::C32BitColorBitmapGraphicsContext& aContext)
    {
    HalvorineCore::Bitmap& pixels = *aContext.Bitmap();
    for (int y = 0; y < KCanvasSize; y++)
        for (int x = 0; x < KCanvasSize; x++)
            HalvorineCore::Write32BitPixel(pixels.Data() + y * pixels.RowBytes() + 4 * x,
                                           HalvorineCore::Color(uint32_t(x * 5) << 24 | uint32_t(y * 3)));
    return std::vector<uint8_t>(pixels.Data(), pixels.Data() + pixels.ByteCount());
    }

/** Whether every pixel outside the context's clip still holds the bytes it had. */
inline bool OutsideClipUnchanged(HalvorineCore::C32BitColorBitmapGraphicsContext& aContext, const std::vector<uint8_t>& aBefore)
    {
    const HalvorineCore::Bitmap& pixels = *aContext.Bitmap();
    const HalvorineCore::Rect inside = aContext.Clip();
    for (int y = 0; y < KCanvasSize; y++)
        for (int x = 0; x < KCanvasSize; x++)
            if (!inside.Contains(HalvorineCore::Point(x, y)))
                for (int i = 0; i < 4; i++)
                    if (pixels.Data()[y * pixels.RowBytes() + 4 * x + i] != aBefore[size_t(y * KCanvasSize * 4 + 4 * x + i)])
                        return false;
    return true;
    }

} // namespace HalvorineFuzz
