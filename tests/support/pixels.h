// Test support: the colour of one pixel of a drawn picture, how far two pictures differ, and
// pictures kept for looking at.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/file.h"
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

/** Writes the picture as PNG where the environment's HALVORINE_TEST_IMAGES names a folder, for looking at. */
inline void KeepImage(const HalvorineCore::Bitmap& aBitmap, const char* aName)
    {
    const char* folder = std::getenv("HALVORINE_TEST_IMAGES");
    if (!folder || !aBitmap.Width())
        return;
    HalvorineCore::FileOutputStream out(std::string(folder) + "/" + aName + ".png");
    aBitmap.WritePng(out, false);
    out.Close();
    }

} // namespace HalvorineTest
