// The contexts that label placement draws its labels into and tests them against.
#pragma once

#include <memory>

#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

class MLabelHandler;

/**
A graphics context that label placement tests shapes and bitmaps against before it places them, and
marks areas of without drawing.

A pixel of the label bitmap is drawn when its alpha byte is not 0, reserved at depth z (1 to 255)
when its alpha byte is 0 and its red byte holds z, and empty when all four bytes are 0. Depth
tests count a pixel as occupied when it is drawn or reserved at z or deeper; bitmap tests when it
is drawn or reserved at all. Reservations need no buffer of their own: they live in the colour
bytes of pixels that nothing was drawn on, and a label drawn over one replaces it.

The tests return KFree, KOccupied, or KOutside when the tested area leaves the bitmap and the
caller did not allow it to be cut to the bitmap.
*/
class CLabelGraphicsContext: public GraphicsContext
    {
    public:
    static constexpr int KFree = 0;
    static constexpr int KOccupied = 1;
    static constexpr int KOutside = 2;

    /**
    Tests the set pixels of a bitmap placed at aTopLeft (set bits of 1-bit bitmaps, non-zero bytes
    of 8-bit and palette bitmaps, non-zero words of 32-bit ones, every pixel of 24-bit ones)
    against drawn or reserved pixels. A bitmap leaving the bounds is KOutside unless aClip allows
    cutting it to them. Other bitmap types throw KErrorUnimplemented.
    */
    virtual int TestBitmap(const BitmapView& aBitmap, const Point& aTopLeft, bool aClip) = 0;
    /**
    Tests the quadrilateral that the texture's bounds cover under aTransform, its translation (in
    pixels) moved by aPosition, at depth 1: anything drawn or reserved under it collides. A corner
    outside the bitmap is KOutside unless aClip is set.
    */
    virtual int TestTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform, bool aClip) = 0;
    /**
    Tests a rectangle of whole pixels at the depth in aZ's low byte; with aClip it is first cut to
    the bounds, otherwise one leaving them is KOutside.
    */
    virtual int TestRectZ(const Rect& aRect, bool aClip, unsigned aZ) = 0;
    /**
    Tests every pixel that filling the path would touch inside the clip, whatever its coverage, at
    depth aZ, the whole value: above 255 only drawn pixels collide. KFree or KOccupied.
    */
    virtual int TestShapeZ(const MPath& aPath, unsigned aZ) = 0;
    /** Reserves the rectangle inside the clip at the depth in aZ's low byte; drawn pixels and deeper reservations stay. */
    virtual Result DrawRectZ(const Rect& aRect, unsigned aZ) = 0;
    /** Reserves every pixel that filling the path would touch inside the clip, as DrawRectZ. */
    virtual Result DrawShapeZ(const MPath& aPath, unsigned aZ) = 0;

    /** Where label drawing sends replayed glyphs instead of drawing them; null (the default) to draw them. */
    MLabelHandler* LabelHandler() const { return m_labelHandler; }
    /** Not owned; the caller keeps it alive while it is set. */
    void SetLabelHandler(MLabelHandler* aHandler) { m_labelHandler = aHandler; }

    // Replaying the engine's glyph log (render/label_graphics.cpp): a label laid out once in the
    // test context is drawn from the glyphs it logged, those from aStart up to the log's write
    // index. With a label handler they are composed into an image of their own for it instead.
    /** Draws the glyphs in the current paint. */
    void DrawLoggedText(int aStart);
    /** Draws the glyphs in the colours they were logged with; 0 stands for the current paint. */
    void DrawColoredLoggedText(int aStart);
    /**
    Draws the glyphs into the label bitmap in the current paint, so that later labels avoid them,
    and hands them to the label handler composed in one image, in their own colours when
    aColored, with room for the glow all round; nothing when no glyph has a bitmap.
    */
    void DrawLoggedTextToLabelHandler(int aStart, bool aColored);

    /**
    Exchanges the bitmap drawn into and the clip with aBitmap and aClip (the clip cut to the
    bounds), so that a label can be drawn into a bitmap of its own for the label handler; the same
    call again puts them back. The clip given must lie within the bitmap given.
    */
    void ExchangeBitmap(std::unique_ptr<HalvorineCore::Bitmap>& aBitmap, Rect& aClip)
        {
        m_bitmap.swap(aBitmap);
        const Rect clip = m_clip;
        SetClip(aClip);
        aClip = clip;
        }

    protected:
    CLabelGraphicsContext(std::shared_ptr<CEngine> aEngine, const Rect& aBounds, std::unique_ptr<HalvorineCore::Bitmap> aBitmap):
        GraphicsContext(std::move(aEngine), aBounds, std::move(aBitmap))
        {
        }

    MLabelHandler* m_labelHandler = nullptr;
    };

} // namespace HalvorineCore
