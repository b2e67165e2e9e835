// Drawing the flat map in perspective: a context that projects what it is given through the camera
// and hands the projected drawing to a context underneath.
#pragma once

#include "geometry/path.h"
#include "geometry/path_shape_ops.h"
#include "graphics/context/camera_transform.h"
#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

/** Passes points through a context's own transform (GraphicsContext::Transform), for MPath::TransformedPath. */
class TGraphicsContextTransformer: public MPointTransformer
    {
    public:
    explicit TGraphicsContextTransformer(const GraphicsContext& aContext): m_context(aContext) { }

    DrawResult Transform(Point& aPoint, int aFractionalBits) override { return DrawResult(uint32_t(m_context.Transform(aPoint, aFractionalBits))); }

    private:
    const GraphicsContext& m_context;
    };

/**
A context for drawing the flat map view in perspective. Shapes, rectangles and bitmap positions
are in the flat view's coordinates; each point is projected through the perspective transform and
the result drawn by the target context, with this context's clip, paint and pen. Bitmaps are not
warped: they stay upright at their projected positions. Textures are not drawn.

A point behind or too near the camera, or projected beyond the 32-bit range, cannot be drawn:
Transform2D, Transform3D and DrawRect give KErrorNotFound for it, and so do the bitmap operations for their
position. DrawShape instead cuts the shape to the part of the flat plane that can be seen and
draws what is left, or nothing.

The target is referenced, not owned, and must outlive this context.
*/
class CPerspectiveGraphicsContext: public GraphicsContext
    {
    public:
    /** The transform is copied; a new transform needs a new context. */
    CPerspectiveGraphicsContext(GraphicsContext& aTarget, const TPerspectiveTransform& aTransform);

    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawShape(const MPath& aPath) override;
    /** Draws nothing and returns KErrorNone. */
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    /** Clears the target. */
    void Clear() override;
    Result DrawRect(const Rect& aRect) override;
    bool TransformsPoints() const override { return true; }
    Result Transform2D(Point2<double>& aPoint, int aFractionalBits) const override;
    Result Transform3D(Point3<double>& aPoint) const override;
    void InverseTransform2D(Point2<double>& aPoint, int aFractionalBits) const override;
    bool EnableTransform(bool aOn) override;
    /** The part of the flat plane that can be seen, in whole pixels. */
    Rect UntransformedBounds() const override { return m_untransformedBounds; }
    Result DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft) override;

    /** Hands the clip, paint and pen to the target when any of them changed. */
    void Sync();

    const TPerspectiveTransform& PerspectiveTransform() const { return m_transform; }

    private:
    /** Draws a bitmap on the target, upright, with its top-left pixel at aTopLeft projected. */
    Result DrawBitmapAt(const BitmapView& aBitmap, const Point& aTopLeft, Result (GraphicsContext::*aDraw)(const BitmapView&, const Point&));

    GraphicsContext& m_target;
    TPerspectiveTransform m_transform;
    bool m_transformEnabled = true;
    Rect m_untransformedBounds;
    /** The same part of the flat plane in 64ths, which shapes are cut to when they cannot be projected whole. */
    Rect m_visibleClip;
    Outline m_transformedShape;
    };

} // namespace HalvorineCore
