// Test support: the colour of one pixel of a drawn picture, and how far two pictures differ.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "graphics/paint/bitmap.h"

namespace HalvorineTest {

/** The colour of a pixel of a 32-bit bitmap (premultiplied). */
inline HalvorineCore::Color PixelAt(const HalvorineCore::BitmapView& aBitmap, int aX, int aY)
    {
    return HalvorineCore::Read32BitPixel(aBitmap.Data() + int64_t(aY) * aBitmap.RowBytes() + 4 * aX);
    }

/** The largest difference of any channel of any pixel of two pictures of one size. */
inline int LargestDifference(const HalvorineCore::BitmapView& aA, const HalvorineCore::BitmapView& aB)
    {
    EXPECT_EQ(aA.Width(), aB.Width());
    EXPECT_EQ(aA.Height(), aB.Height());
    int largest = 0;
    for (int y = 0; y < std::min(aA.Height(), aB.Height()); y++)
        for (int x = 0; x < std::min(aA.Width(), aB.Width()); x++)
            {
            const HalvorineCore::Color a = PixelAt(aA, x, y);
            const HalvorineCore::Color b = PixelAt(aB, x, y);
            largest = std::max({ largest, std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()), std::abs(a.Blue() - b.Blue()),
                                 std::abs(a.Alpha() - b.Alpha()) });
            }
    return largest;
    }

} // namespace HalvorineTest
