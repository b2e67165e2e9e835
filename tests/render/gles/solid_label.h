// Test support for the GPU label tests: labels of one colour.
#pragma once

#include "graphics/paint/bitmap.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineTest {

/** A label bitmap of one colour, 32-bit premultiplied, with its top-left pixel at aPosition of the view. */
inline HalvorineCore::CPositionedLabel SolidLabel(int aWidth, int aHeight, HalvorineCore::Color aColor,
                                                  HalvorineCore::Point aPosition = HalvorineCore::Point(0, 0))
    {
    HalvorineCore::CPositionedLabel label;
    label.bitmap = HalvorineCore::Bitmap(HalvorineCore::K32BitColorBitmap, aWidth, aHeight, 0, nullptr);
    for (int y = 0; y < aHeight; y++)
        for (int x = 0; x < aWidth; x++)
            HalvorineCore::Write32BitPixel(label.bitmap.Data() + y * label.bitmap.RowBytes() + 4 * x, aColor);
    label.position = aPosition;
    return label;
    }

} // namespace HalvorineTest
