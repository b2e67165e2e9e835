// The surface that everything is drawn on: its drawing state, strokes and dashes built on the fill
// that each kind of context supplies, and the hooks of contexts with a transform of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "geometry/pen.h"
#include "geometry/point.h"
#include "graphics/paint/paint_server.h"

namespace HalvorineCore {

class AffineTransform;
class Bitmap;
class BitmapView;
class CEngine;
class MPath;
class Texture;
template<class T> class Point3;

/** The whole settable state of a context in one record. */
struct GraphicsParam
    {
    Rect clip;
    HalvorineCore::Paint paint;
    CircularPen pen;
    };

/**
A drawing surface. Paths are in 64ths of a pixel; bounds, clips and bitmap positions in whole
pixels, right and bottom exclusive. Fills use the non-zero winding rule.

A context fills and strokes through its engine's rasteriser and scratch envelope, so it belongs to
the thread of its engine, one drawing at a time.

The point hooks work in fixed point: with fractionalBits 6 a coordinate is in 64ths of a pixel on
entry and on exit. A context without a transform of its own keeps the base behaviour, under which
every hook leaves points alone.
*/
class GraphicsContext
    {
    public:
    /** What changed since a concrete context last brought its derived state up to date (Changes()). */
    static constexpr uint32_t KClipChanged = 1;
    static constexpr uint32_t KPaintChanged = 2;
    static constexpr uint32_t KGlowChanged = 4;
    static constexpr uint32_t KTextureMaskChanged = 8;
    static constexpr uint32_t KAllChanged = 0xFFFFFFFF;

    virtual ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    /** Draws a bitmap with its top-left pixel at aTopLeft; coverage bitmaps in the paint. */
    virtual Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) = 0;
    /** Fills a path with the paint. */
    virtual Result DrawShape(const MPath& aPath) = 0;
    /** Draws an 8-bit image through a transform whose translation (in pixels) is moved by aPosition. Throws KErrorUnimplemented here. */
    virtual Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) = 0;
    /** Empties the whole surface, whatever the clip. */
    virtual void Clear() = 0;
    /** The bitmap drawn into, if the context owns one. */
    virtual HalvorineCore::Bitmap* Bitmap() { return m_bitmap.get(); }
    /** Fills a rectangle of whole pixels. */
    virtual Result DrawRect(const Rect& aRect);

    /** Whether the points given to the context go through a transform of its own. */
    virtual bool TransformsPoints() const { return false; }
    /** Maps a point of the untransformed plane to the display, in place. Returns KErrorNone, or a non-zero
        code with the point unchanged when the result leaves the signed 32-bit range. */
    virtual Result Transform2D(Point2<double>& /*aPoint*/, int /*aFractionalBits*/) const { return KErrorNone; }
    virtual Result Transform3D(Point3<double>& /*aPoint*/) const { return KErrorNone; }
    /** Maps a display point back to the untransformed plane, in place; nothing happens while the
        transform is off or when there is none. */
    virtual void InverseTransform2D(Point2<double>& /*aPoint*/, int /*aFractionalBits*/) const { }
    /** Switches the context's own transform on or off; returns the state it had before. */
    virtual bool EnableTransform(bool /*aOn*/) { return false; }
    /** The display rectangle that the context covers before its own transform: the bounds here. */
    virtual Rect UntransformedBounds() const { return m_bounds; }

    /**
    Strokes a path with the pen, dashed when the pen has a dash array. aTransform (its translation
    in pixels; the identity counts as none) is applied to the stroke's outline. With aClip and no
    transform the path is first clipped to the clip widened by the pen.
    */
    virtual Result DrawStroke(const MPath& aPath, const AffineTransform* aTransform = nullptr, bool aClip = false);
    /** The glow drawn behind coverage bitmaps (text); nothing here. */
    virtual void SetGlow(HalvorineCore::Color /*aColor*/, double /*aWidth*/, const Point2<double>& /*aOffset*/) { }
    virtual void GetGlow(HalvorineCore::Color& aColor, double& aWidth, Point2<double>& aOffset) const
        {
        aColor = HalvorineCore::Color();
        aWidth = 0;
        aOffset = Point2<double>();
        }
    /** Draws a bitmap as a tint of the paint where the context can; DrawBitmap here. */
    virtual Result DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft) { return DrawBitmap(aBitmap, aTopLeft); }

    /**
    Strokes the path dashed with the pen's dash array, every dash a solid stroke of its own; each
    contour starts the pattern afresh. An empty dash array draws nothing.
    */
    Result DrawDashedStroke(const MPath& aPath, const AffineTransform* aTransform);
    /**
    Fills the path with the paint (unless it is transparent without a server), then strokes it in
    aStrokePaint (unless that is transparent without a server); the paint is the same afterwards.
    */
    Result DrawShapeAndStroke(const MPath& aPath, const HalvorineCore::Paint& aStrokePaint, const AffineTransform* aTransform);
    /** Passes an integer point through Transform2D, rounding halves away from zero. */
    Result Transform(Point& aPoint, int aFractionalBits) const;

    // The drawing state. Each setter compares with what is there and marks a change only when
    // something changed.
    /** A plain colour, straight (0xAABBGGRR); the server goes. */
    void SetColor(HalvorineCore::Color aColor);
    /** A server paints in opaque black; null removes a server and leaves the colour. */
    void SetPaintServer(std::shared_ptr<PaintServer> aServer);
    void SetPaint(const HalvorineCore::Paint& aPaint);
    /** Replaces the paint colour's alpha; values outside 0 to 255 are held to them. */
    void SetAlpha(int aAlpha);
    /** Pixels already of this colour are not painted over by textures. */
    void SetTextureMask(HalvorineCore::Color aColor);
    /** Copies the pen, sharing its dash array. */
    void SetPen(const CircularPen& aPen);
    /** The clip, cut to the bounds unless the context transforms points. */
    void SetClip(const Rect& aClip);
    /** Recomputes the stroke clip from the clip and the pen. */
    void SetStrokeClip();
    /** Paint, pen and clip at once. */
    void SetParam(const GraphicsParam& aParam);

    const Rect& Clip() const { return m_clip; }
    const HalvorineCore::Paint& Paint() const { return m_paint; }
    const CircularPen& Pen() const { return m_pen; }
    HalvorineCore::Color TextureMask() const { return m_textureMask; }
    const Rect& Bounds() const { return m_bounds; }
    /** The clip widened by the pen's width on every side, in 64ths; Rect::Largest() when the clip is. */
    const Rect& StrokeClip() const { return m_strokeClip; }
    const std::shared_ptr<CEngine>& Engine() const { return m_engine; }
    uint32_t Changes() const { return m_changes; }

    protected:
    /** The clip starts as the bounds; the paint as opaque black; the pen 1 pixel wide, round. 15 without an engine. */
    GraphicsContext(std::shared_ptr<CEngine> aEngine, const Rect& aBounds, std::unique_ptr<HalvorineCore::Bitmap> aBitmap);

    /** The rectangle in 64ths that strokes are clipped to: aClip widened by the pen. */
    Rect WidenedClip(const Rect& aClip) const;

    std::shared_ptr<CEngine> m_engine;
    Rect m_clip;
    HalvorineCore::Paint m_paint;
    CircularPen m_pen;
    HalvorineCore::Color m_textureMask;
    Rect m_bounds;
    /** KClipChanged and the like; a concrete context clears what it has taken in. */
    uint32_t m_changes = KAllChanged;
    std::unique_ptr<HalvorineCore::Bitmap> m_bitmap;
    Rect m_strokeClip;

    private:
    friend class CDashedStrokeTraverser;
    };

} // namespace HalvorineCore
