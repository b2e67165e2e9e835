// Cutting rasters to tiles and turning bitmaps into texture byte order.

#include "render/gles/texture_bitmaps.h"

#include <algorithm>
#include <cmath>

namespace HalvorineCore {

namespace {

/** Rounded half away from zero, held within the 32-bit range. */
int32_t TextureRound(double aValue)
    {
    const double rounded = aValue < 0 ? aValue - 0.5 : aValue + 0.5;
    return int32_t(std::clamp(std::trunc(rounded), -2147483648.0, 2147483647.0));
    }

/** The fractions of the extent min ... max, of size aSize, kept when it is cut to the tile. */
void TextureCutAxis(int32_t& aMin, int32_t& aMax, double& aStart, double& aEnd)
    {
    const double size = double(aMax) - aMin;
    aStart = 0;
    aEnd = 1;
    if (aMin < -KTileLocalHalfWidth)
        {
        aStart = (-KTileLocalHalfWidth - double(aMin)) / size;
        aMin = -KTileLocalHalfWidth;
        }
    if (aMax > KTileLocalHalfWidth)
        {
        aEnd = 1 - (double(aMax) - KTileLocalHalfWidth) / size;
        aMax = KTileLocalHalfWidth;
        }
    }

} // namespace

bool CutTextureToTile(const Rect& aBox, int32_t aWidth, int32_t aHeight, TTextureCut& aCut)
    {
    // A box without width or height covers nothing, and would divide by zero below.
    if (aBox.max.x <= aBox.min.x || aBox.max.y <= aBox.min.y)
        return false;
    Rect box = aBox;
    double fx0, fx1, fy0, fy1;
    TextureCutAxis(box.min.x, box.max.x, fx0, fx1);
    TextureCutAxis(box.min.y, box.max.y, fy0, fy1);
    const Rect pixels(TextureRound(fx0 * aWidth), TextureRound(fy0 * aHeight), TextureRound(fx1 * aWidth), TextureRound(fy1 * aHeight));
    if (!(pixels.min.x < pixels.max.x && pixels.min.y < pixels.max.y))
        return false;
    aCut.box = box;
    aCut.pixels = pixels;
    return true;
    }

void MakeOpaqueColorTexture(Bitmap& aBitmap)
    {
    if (aBitmap.Type() != K32BitColorBitmap)
        return;
    const int32_t width = aBitmap.Width();
    const int32_t height = aBitmap.Height();
    // Each pixel reads only its right and lower neighbours, which are converted after it, so the
    // work can be done in place.
    for (int32_t y = 0; y < height; y++)
        {
        uint8_t* row = aBitmap.Data() + size_t(y) * size_t(aBitmap.RowBytes());
        for (int32_t x = 0; x < width; x++)
            {
            uint8_t* p = row + 4 * size_t(x);
            const uint8_t* chosen = p;
            if (p[0] == 0)
                {
                chosen = x + 1 < width ? p + 4 : p;
                if (chosen[0] == 0 && y + 1 < height)
                    chosen = p + aBitmap.RowBytes();
                if (chosen[0] == 0)
                    continue;
                }
            const uint8_t red = chosen[3];
            const uint8_t green = chosen[2];
            const uint8_t blue = chosen[1];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = 255;
            }
        }
    }

Bitmap PatternTexture(const BitmapView& aPattern, Color aColor)
    {
    Bitmap pattern = (aPattern.Type() & KPaletteBitmapFlag) ? aPattern.UnPalettize() : Bitmap(aPattern);
    // Textures are uploaded as 8-bit alpha or as four bytes a pixel: any other kind (a JPEG's
    // 24-bit pixels, say) would be read beyond its end, so it is made 32-bit first.
    if (BitsPerPixel(pattern.Type()) != 8 && pattern.Type() != K32BitColorBitmap)
        {
        Bitmap converted(K32BitColorBitmap, pattern.Width(), pattern.Height(), 0, nullptr);
        const BitmapColorFunction color = pattern.ColorFunction();
        for (int32_t y = 0; y < pattern.Height(); y++)
            for (int32_t x = 0; x < pattern.Width(); x++)
                Write32BitPixel(converted.Data() + size_t(y) * size_t(converted.RowBytes()) + 4 * size_t(x),
                                color(pattern, unsigned(x), unsigned(y)));
        pattern = std::move(converted);
        }
    if (pattern.Type() == K32BitColorBitmap)
        for (int32_t y = 0; y < pattern.Height(); y++)
            {
            uint8_t* row = pattern.Data() + size_t(y) * size_t(pattern.RowBytes());
            for (int32_t x = 0; x < pattern.Width(); x++)
                {
                uint8_t* p = row + 4 * size_t(x);
                if (p[0] != 0)
                    {
                    std::swap(p[0], p[3]);
                    std::swap(p[1], p[2]);
                    }
                }
            }
    if (aColor.Alpha() < 255 && pattern.Data())
        {
        const double alpha = aColor.Alpha();
        uint8_t* data = pattern.Data();
        const uint64_t count = pattern.ByteCount();
        for (uint64_t i = 0; i < count; i++)
            data[i] = uint8_t(std::floor(data[i] * alpha / 255 + 0.5));
        }
    return pattern;
    }

} // namespace HalvorineCore
