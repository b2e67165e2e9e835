// The software drawing surface: a context over a bitmap of premultiplied 32-bit pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/context/label_graphics_context.h"

namespace HalvorineCore {

/**
Draws into a bitmap of its own, of pixel type 96: bytes alpha, blue, green, red with the colour
premultiplied by alpha, 4 × width bytes a row. Every operation blends source-over on premultiplied
values, each byte becoming s + ((d × (255 − sA) + 255) >> 8), or the source itself where the
destination's alpha byte is 0; every product of a byte and an alpha or a coverage is rounded as
(x × y + 255) >> 8.

Shapes are filled through the engine's rasteriser, without allocating; opaque fills write whole
pixel words without reading the destination.

As a label bitmap it also keeps the label depth marks, in the colour bytes of undrawn pixels, and
answers the label tests (CLabelGraphicsContext).
*/
class C32BitColorBitmapGraphicsContext: public CLabelGraphicsContext
    {
    public:
    /** A transparent bitmap; a width or height below 1 counts as 1. Throws KErrorInvalidParameter without an engine or for rows beyond the 32-bit range. */
    C32BitColorBitmapGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight);
    ~C32BitColorBitmapGraphicsContext() override;

    /**
    Draws a bitmap of type 1, 8, 88, 96 or 136 (others throw KErrorUnimplemented) inside the clip. Coverage bitmaps
    (1, 8) are drawn in the paint, with the glow behind 8-bit ones; colour bitmaps are weighted by
    the paint's alpha, except palette bitmaps, whose indexes beyond the palette throw KErrorCorrupt.
    */
    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawShape(const MPath& aPath) override;
    /**
    Draws an 8-bit image through aTransform, its translation (in pixels) moved by aPosition: as
    coverage of the paint colour (DrawBitmapTexture) when there is neither a paint server nor a
    palette, otherwise as indexes into the palette or the server's ramp
    (DrawBitmapTextureUsingRamp). An empty texture draws nothing; one without an image throws KErrorUnimplemented.
    */
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    void Clear() override;
    /** Whole pixels, not anti-aliased. */
    Result DrawRect(const Rect& aRect) override;
    /** The glow behind 8-bit coverage bitmaps drawn in an opaque plain colour: a colour of 0 is none. */
    void SetGlow(HalvorineCore::Color aColor, double aWidth, const Point2<double>& aOffset) override;
    void GetGlow(HalvorineCore::Color& aColor, double& aWidth, Point2<double>& aOffset) const override;
    /**
    A 32-bit bitmap as a tint of the paint: its luminance moves the paint colour toward white, so
    black gives the paint colour and white stays white, at the bitmap's alpha. Other bitmaps as
    DrawBitmap.
    */
    Result DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft) override;

    // Label depth tests and marks on this context's own bitmap.
    int TestBitmap(const BitmapView& aBitmap, const Point& aTopLeft, bool aClip) override;
    int TestTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform, bool aClip) override;
    int TestRectZ(const Rect& aRect, bool aClip, unsigned aZ) override;
    int TestShapeZ(const MPath& aPath, unsigned aZ) override;
    Result DrawRectZ(const Rect& aRect, unsigned aZ) override;
    Result DrawShapeZ(const MPath& aPath, unsigned aZ) override;

    /** Brings the paint, glow and mask values derived from the state up to date. */
    void Sync();

    // One kind of bitmap each, clipped to the clip; DrawBitmap chooses among them.
    Result Draw1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    Result Draw8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    Result Draw24BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    Result Draw32BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    Result Draw8BitPaletteBitmap(const BitmapView& aBitmap, const Point& aTopLeft);
    /** The glow of an 8-bit coverage bitmap: blurred, shifted and drawn under pixels not yet in the paint. */
    Result Draw8BitMonoGlow(const BitmapView& aBitmap, const Point& aTopLeft);

    // The two kinds of texture, which DrawTexture chooses between. Each destination pixel samples
    // the image at the inverse image of its top-left corner; enlarged images are interpolated
    // bilinearly. Pixels already of the texture mask colour keep it (a transparent mask protects
    // nothing). A transform that is not finite throws KErrorInvalidParameter, a singular one KErrorNoInverse.
    /** An 8-bit coverage image (type 8, else 7) in the paint colour. */
    Result DrawBitmapTexture(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform);
    /**
    An image of 8 bits a pixel (else 7), mono or palette, whose bytes index the image's palette or
    else the paint server's ramp (neither throws KErrorUnimplemented), taken as premultiplied and weighted by the
    paint's alpha. Index 0 draws nothing; an index beyond the palette throws KErrorCorrupt. Only ramps of a
    server are interpolated, between neighbouring entries.
    */
    Result DrawBitmapTextureUsingRamp(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform);

    private:
    /**
    Brings the derived state up to date and calls aDraw(source row, source column, pixel, x, y)
    for each pixel of the bitmap placed at aTopLeft that lies inside the clip.
    */
    template<class F> void ForEachPixel(const BitmapView& aBitmap, const Point& aTopLeft, F&& aDraw);
    uint8_t* PixelAt(int32_t aX, int32_t aY) const;
    /** The paint colour premultiplied by alpha, as a pixel word. */
    uint32_t PaintPixel() const;
    /** A straight colour premultiplied by aAlpha, as a pixel word of that alpha. */
    static uint32_t SourcePixel(uint32_t aAlpha, uint32_t aRed, uint32_t aGreen, uint32_t aBlue);
    /** A paint server's colour at a pixel, weighted by aAlpha unless that is 255. */
    uint32_t ServerPixel(int32_t aX, int32_t aY, uint32_t aAlpha) const;

    uint8_t m_premultipliedRed = 0;
    uint8_t m_premultipliedGreen = 0;
    uint8_t m_premultipliedBlue = 0;
    uint8_t m_paintAlpha = 0;
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    /** Alpha 255 with the premultiplied paint colour. */
    uint32_t m_opaquePixel = 0;
    /** The texture mask colour, premultiplied. */
    uint32_t m_maskPixel = 0;
    HalvorineCore::Color m_glowColor;
    double m_glowWidth = 1;
    Point2<double> m_glowOffset;
    uint8_t m_glowPremultipliedRed = 0;
    uint8_t m_glowPremultipliedGreen = 0;
    uint8_t m_glowPremultipliedBlue = 0;
    uint8_t m_glowRed = 0;
    uint8_t m_glowGreen = 0;
    uint8_t m_glowBlue = 0;
    uint32_t m_glowPixel = 0;
    bool m_whiteGlow = false;
    };

} // namespace HalvorineCore
