/*
 * Draws onto another graphics context through a perspective camera. Points of the flat plane are
 * taken into camera space and refused when they lie nearer than the near plane at z = 1; otherwise
 * they are projected onto the display. The constructor works out, once, the part of the plane the
 * display can show, both in whole units and in 64ths of a unit. DrawShape falls back to the path
 * cut to that region when the full path cannot be projected. Drawing calls first hand pending
 * clip, paint and pen changes to the target through Sync.
 */
#include "graphics/context/camera_view_context.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/contour_fp.h"

namespace HalvorineCore {

namespace {

// The code of a point that cannot be projected ("not found").
constexpr uint32_t KNotProjected = 6;

/** The smallest rectangle of whole units holding every point times aScale, held to the 32-bit range. */
Rect Enclosing(const std::vector<Point2<double>>& aPoints, double aScale)
    {
    // An empty list gives a default Rect.
    if (aPoints.empty())
        return Rect();
    // The box starts on the first point, so no sentinel values are needed, and the loop's first
    // pass leaves it unchanged.
    RectFP box(aPoints[0], aPoints[0]);
    for (const Point2<double>& p: aPoints)
        {
        box.min = Point2<double>(std::min(box.min.x, p.x), std::min(box.min.y, p.y));
        box.max = Point2<double>(std::max(box.max.x, p.x), std::max(box.max.y, p.y));
        }
    // Rounding outward keeps every point inside: (1.2, -0.5) and (3.7, 2.0) at scale 1 give (1,
    // -1) to (4, 2); at scale 64 the minimum x 76.8 becomes 76.
    return Rect(SaturatedTruncate(std::floor(box.min.x * aScale)), SaturatedTruncate(std::floor(box.min.y * aScale)),
                SaturatedTruncate(std::ceil(box.max.x * aScale)), SaturatedTruncate(std::ceil(box.max.y * aScale)));
    }

bool In32BitRange(double aValue)
    {
    // The limits of int32_t, both inclusive.
    return aValue >= -2147483648.0 && aValue <= 2147483647.0;
    }

} // namespace

CPerspectiveGraphicsContext::CPerspectiveGraphicsContext(GraphicsContext& aTarget, const TPerspectiveTransform& aTransform):
    GraphicsContext(aTarget.Engine(), aTarget.Bounds(), nullptr),
    m_target(aTarget),
    m_transform(aTransform)
    {
    // The visible part of the flat plane: the whole plane cut at the near plane, projected, cut to
    // the target, and taken back to the plane.
    std::vector<Point3<double>> plane;
    // The corners of the plane as far as 32-bit coordinates reach, taken into camera space so that
    // the part behind the camera can be cut off.
    for (const Point2<double>& corner: { Point2<double>(INT32_MIN, INT32_MIN), Point2<double>(INT32_MIN, INT32_MAX),
                                         Point2<double>(INT32_MAX, INT32_MAX), Point2<double>(INT32_MAX, INT32_MIN) })
        {
        Point3<double> p(corner.x, corner.y, 0);
        m_transform.TransformToCamera(p);
        plane.push_back(p);
        }
    ContourFP display;
    // Cutting at the near plane before projecting keeps every vertex in front of the camera, where
    // the projection's division holds.
    for (Point3<double> p: ClipToZ(plane, 1))
        {
        m_transform.TransformFromCamera(p);
        m_transform.Transform(p);
        display.AppendPoint(Point2<double>(p.x, p.y));
        }
    std::vector<Point2<double>> visible;
    // Each vertex of the display polygon cut to the target's bounds goes back to the plane where
    // the ray through it meets the plane.
    for (const ContourFP& contour: display.Clip(RectFP(aTarget.Bounds())))
        for (Point2<double> p: contour)
            {
            m_transform.InverseTransform(p);
            visible.push_back(p);
            }
    m_untransformedBounds = Enclosing(visible, 1);
    // The same region in 64ths of a unit, the coordinates DrawShape works in with 6 fractional
    // bits; the stroke clip starts as this region.
    m_visibleClip = Enclosing(visible, 64);
    m_strokeClip = m_visibleClip;
    }

void CPerspectiveGraphicsContext::Sync()
    {
    // Nothing is sent while no parameter has changed; clearing m_changes afterwards keeps later
    // calls from resending.
    if (!m_changes)
        return;
    m_target.SetParam(GraphicsParam { m_clip, m_paint, m_pen });
    m_changes = 0;
    }

Result CPerspectiveGraphicsContext::Transform3D(Point3<double>& aPoint) const
    {
    // The camera-space copy only serves the test, so aPoint is left unchanged when it is refused.
    Point3<double> camera = aPoint;
    m_transform.TransformToCamera(camera);
    // Behind the camera, or nearer than its near plane (NaN fails too).
    if (!(camera.z >= 1))
        return KNotProjected;
    m_transform.Transform(aPoint);
    return KErrorNone;
    }

Result CPerspectiveGraphicsContext::Transform2D(Point2<double>& aPoint, int aFractionalBits) const
    {
    if (!m_transformEnabled)
        return KErrorNone;
    // Only 6 fractional bits are scaled; any other count is taken as whole units. For example,
    // (640, 128) with 6 bits is the plane point (10, 2), and its projection is multiplied by 64
    // again.
    const double unit = aFractionalBits == 6 ? 64 : 1;
    Point3<double> p(aPoint.x / unit, aPoint.y / unit, 0);
    if (const Result result = Transform3D(p))
        return result;
    const double x = p.x * unit;
    const double y = p.y * unit;
    // A projection that lands beyond 32-bit coordinates is refused like one behind the near plane.
    if (!In32BitRange(x) || !In32BitRange(y))
        return KNotProjected;
    aPoint = Point2<double>(x, y);
    return KErrorNone;
    }

void CPerspectiveGraphicsContext::InverseTransform2D(Point2<double>& aPoint, int aFractionalBits) const
    {
    if (!m_transformEnabled)
        return;
    const double unit = aFractionalBits == 6 ? 64 : 1;
    Point2<double> p(aPoint.x / unit, aPoint.y / unit);
    m_transform.InverseTransform(p);
    aPoint = Point2<double>(p.x * unit, p.y * unit);
    }

bool CPerspectiveGraphicsContext::EnableTransform(bool aOn)
    {
    // Returning the previous state lets a caller switch projection off for a call and restore it
    // afterwards.
    const bool before = m_transformEnabled;
    m_transformEnabled = aOn;
    return before;
    }

Result CPerspectiveGraphicsContext::DrawBitmapAt(const BitmapView& aBitmap, const Point& aTopLeft,
                                                 Result (GraphicsContext::*aDraw)(const BitmapView&, const Point&))
    {
    Sync();
    Point at = aTopLeft;
    // Only the top-left corner is projected; the bitmap itself is handed on at that point without
    // perspective.
    if (const Result result = Transform(at, 0))
        return result;
    return (m_target.*aDraw)(aBitmap, at);
    }

Result CPerspectiveGraphicsContext::DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    return DrawBitmapAt(aBitmap, aTopLeft, &GraphicsContext::DrawBitmap);
    }

Result CPerspectiveGraphicsContext::DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    return DrawBitmapAt(aBitmap, aTopLeft, &GraphicsContext::DrawBitmapMonochrome);
    }

Result CPerspectiveGraphicsContext::DrawShape(const MPath& aPath)
    {
    Sync();
    TGraphicsContextTransformer transformer(*this);
    DrawResult transformed;
    // The path is projected in 64ths of a unit, and the converted DrawResult is nonzero when any
    // point failed.
    m_transformedShape = aPath.TransformedPath(transformed, transformer, 6);
    Result result = uint32_t(transformed);
    if (!result)
        {
        result = m_target.DrawShape(m_transformedShape);
        // Any result other than KNotProjected, success included, is final.
        if (result != KNotProjected)
            return result;
        }
    // Some of the shape lies where it cannot be projected: what can be seen of it is drawn.
    const Outline visible = aPath.ClippedPath(m_visibleClip);
    m_transformedShape = visible.TransformedPath(transformed, transformer, 6);
    result = uint32_t(transformed);
    if (!result)
        result = m_target.DrawShape(m_transformedShape);
    // A retry that still meets unprojectable points draws nothing and reports success.
    return result == KNotProjected ? Result(KErrorNone) : result;
    }

Result CPerspectiveGraphicsContext::DrawTexture(const Texture&, const Point2<double>&, const AffineTransform&)
    {
    return KErrorNone;
    }

void CPerspectiveGraphicsContext::Clear()
    {
    m_target.Clear();
    }

Result CPerspectiveGraphicsContext::DrawRect(const Rect& aRect)
    {
    Sync();
    // With projection off, the rectangle goes to the target unchanged.
    if (!m_transformEnabled)
        return m_target.DrawRect(aRect);
    FixedSizeContour<4, true> box;
    const Point corners[4] = { aRect.min, Point(aRect.max.x, aRect.min.y), aRect.max, Point(aRect.min.x, aRect.max.y) };
    for (int i = 0; i < 4; i++)
        {
        Point2<double> p(double(corners[i].x) * 64, double(corners[i].y) * 64);
        // One corner that cannot be projected drops the whole rectangle.
        if (Transform2D(p, 6))
            return KNotProjected;
        box.m_points[i] = OutlinePoint(SaturatedRound(p.x), SaturatedRound(p.y));
        }
    // The projected corners form a closed quadrilateral, which in perspective is generally no
    // longer a rectangle.
    return m_target.DrawShape(box);
    }

} // namespace HalvorineCore
