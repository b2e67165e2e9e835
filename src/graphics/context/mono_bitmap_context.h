// The grey drawing surface: a context over a bitmap of one byte per pixel, for masks and rasters
// rather than pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

/**
Draws into a bitmap of its own, of pixel type 8: one grey byte a pixel, row bytes equal to the
width. The paint colour counts by its luminance, (red * 77 + green * 150 + blue * 29) >> 8, its
grey level; drawing moves each byte d towards a level g by an amount a (0 to 255) as
d + ((a * (g - d) + 255) >> 8), with an arithmetic shift. Full coverage in an opaque paint sets
the level itself, since moving 255 to 0 by 255 would leave 1.

Besides drawing, the bytes can be tested against a threshold z and stamped with it, in the
manner of the label depth tests: a byte counts as occupied when it is greater than z (at least z
in TestShape).
*/
class C8BitMonoBitmapGraphicsContext: public GraphicsContext
    {
    public:
    /** A zeroed bitmap; a width or height below 1 counts as 1. Throws KErrorInvalidParameter without an engine. */
    C8BitMonoBitmapGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight);
    ~C8BitMonoBitmapGraphicsContext() override;

    /** Bitmaps of type 1 and 8 are drawn as coverage in the paint; other types throw KErrorUnimplemented. */
    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    /** Fills through the engine's rasteriser; a paint server's colours count by luminance, weighted by their alpha. */
    Result DrawShape(const MPath& aPath) override;
    /** Always throws KErrorUnimplemented: there is no texture drawing into grey bitmaps. */
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    void Clear() override;
    /** Whole pixels, not anti-aliased. */
    Result DrawRect(const Rect& aRect) override;

    /** Brings the grey level and alpha up to date with the paint. */
    void Sync();
    Result Draw1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    Result Draw8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft);

    /** Whether any byte of the rectangle, cut to the clip, is greater than aZ; false when nothing is left of it. */
    bool TestRect(const Rect& aRect, int aZ) const;
    /** Whether any pixel the path would touch, whatever its coverage, holds at least aZ. */
    bool TestShape(const MPath& aPath, int aZ) const;
    /**
    Whether the byte at the point is greater than aZ. With aClip a point outside the clip is free;
    so is a point outside the bitmap in any case.
    */
    bool TestPoint(const Point& aPoint, bool aClip, int aZ) const;
    /**
    Whether a bitmap placed with its top-left pixel at aTopLeft would cover an occupied byte: 2 when
    it does not lie wholly inside this bitmap, else 1 when a set bit (type 1), non-zero byte
    (type 8) or non-zero pixel (type 96) inside the clip lies over a byte greater than aZ, else 0.
    Other types throw KErrorUnimplemented.
    */
    int TestBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const;
    int Test1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const;
    int Test8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const;
    int Test32BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const;
    /** Writes the low byte of aZ under every set bit (type 1) or non-zero byte (type 8) inside the clip; other types throw KErrorUnimplemented. */
    void DrawBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ);
    void Draw1BitMonoBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ);
    void Draw8BitMonoBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ);

    /**
    Fills a path (64ths of a pixel) into any 8-bit bitmap, in the grey level of aColor at full
    strength (its alpha is not used), without a context or an engine: the fill has a rasteriser and
    a pool of its own, sized to the bitmap, so it may run on any thread for a bitmap no other thread
    touches. Throws KErrorInvalidParameter for a bitmap of another type.
    */
    static void DrawShape(HalvorineCore::Bitmap& aBitmap, const MPath& aPath, const HalvorineCore::Color& aColor);

    /** The grey level of a colour, taken as it is (straight or premultiplied). */
    static uint8_t Luminance(HalvorineCore::Color aColor) noexcept
        {
        return uint8_t((uint32_t(aColor.Red()) * 77 + uint32_t(aColor.Green()) * 150 + uint32_t(aColor.Blue()) * 29) >> 8);
        }
    /** A byte moved towards aLevel by aAmount (0 to 255). */
    static uint8_t Lerp(uint8_t aByte, uint8_t aLevel, uint32_t aAmount) noexcept
        {
        return uint8_t(int32_t(aByte) + ((int32_t(aAmount) * (int32_t(aLevel) - int32_t(aByte)) + 255) >> 8));
        }

    private:
    uint8_t* PixelAt(int32_t aX, int32_t aY) const;

    uint8_t m_grey = 0;
    uint8_t m_alpha = 0;
    };

} // namespace HalvorineCore
