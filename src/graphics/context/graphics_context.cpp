#include "graphics/context/graphics_context.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/affine_transform.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/traverse.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

namespace {

/** Nothing for no transform, the identity included; otherwise the transform for points in 64ths. */
std::optional<AffineTransform> TransformIn64ths(const AffineTransform* aTransform)
    {
    if (!aTransform || *aTransform == AffineTransform())
        return std::nullopt;
    AffineTransform t = *aTransform;
    t.tx *= 64;
    t.ty *= 64;
    return t;
    }

/** v + d, unless that leaves the 32-bit range, in which case v. */
int32_t Widened(int32_t aValue, int64_t aBy)
    {
    const int64_t w = int64_t(aValue) + aBy;
    return w < INT32_MIN || w > INT32_MAX ? aValue : int32_t(w);
    }

/** v in 64ths, unless that leaves the 32-bit range, in which case v: the edges of no clip stay so. */
int32_t EdgeIn64ths(int32_t aValue)
    {
    return aValue >= -33554431 && aValue <= 33554430 ? aValue * 64 : aValue;
    }

} // namespace

/**
Walks a path flattened into lines and strokes the dashes of the pen's pattern along it, each a
solid stroke of its own through the context's DrawStroke. While it lives the context's pen has no
dash array, so that those strokes are solid; it gives the array back when it goes.
*/
class CDashedStrokeTraverser: public TFlattenTraverser
    {
    public:
    CDashedStrokeTraverser(GraphicsContext& aContext, const AffineTransform* aTransform):
        TFlattenTraverser(1024),   // half a pixel, squared, in 64ths
        m_context(aContext),
        m_transform(aTransform),
        m_dashArray(std::move(aContext.m_pen.dashArray))
        {
        aContext.m_pen.dashArray.reset();
        }
    ~CDashedStrokeTraverser() override { m_context.m_pen.dashArray = std::move(m_dashArray); }
    CDashedStrokeTraverser(const CDashedStrokeTraverser&) = delete;
    CDashedStrokeTraverser& operator=(const CDashedStrokeTraverser&) = delete;

    void FlatMoveTo(const Point2<double>& aPoint) override
        {
        m_current = Point2<double>(aPoint.x / 64, aPoint.y / 64);
        m_newSubpath = true;
        }

    void FlatLineTo(const Point2<double>& aPoint) override
        {
        // Every subpath starts with the first dash.
        if (m_newSubpath && m_index != -1)
            {
            if (m_penDown)
                DrawDash();
            m_index = -1;
            m_left = 0;
            m_penDown = false;
            }
        m_newSubpath = false;
        const LineFP segment(m_current, Point2<double>(aPoint.x / 64, aPoint.y / 64));
        m_current = segment.end;
        const double length = std::hypot(segment.end.x - segment.start.x, segment.end.y - segment.start.y);
        double position = 0;
        while (position < length)
            {
            if (m_left < KNothingLeft)
                {
                if (m_penDown)
                    DrawDash();
                m_index = (m_index + 1) % int(m_dashArray->size());
                m_penDown = !m_penDown;
                // A length too short to move on by counts as none for a dash and as a pixel for a
                // gap, so that the walk always advances.
                const double value = (*m_dashArray)[size_t(m_index)];
                m_left = value >= KNothingLeft ? value : m_penDown ? 0 : 1;
                if (m_penDown)
                    {
                    m_dash.Clear();
                    m_dash.SetClosed(false);
                    Append(segment.PointAtLength(position));
                    }
                }
            const double end = std::min(position + m_left, length);
            m_left -= end - position;
            if (m_penDown)
                Append(segment.PointAtLength(end));
            position = end;
            }
        }

    /** Draws the dash still open at the end of the path. */
    void Finish()
        {
        if (!m_penDown)
            return;
        Append(m_current);
        DrawDash();
        m_penDown = false;
        }

    private:
    // Below this an element has ended.
    static constexpr double KNothingLeft = 0.00001;

    void Append(const Point2<double>& aPoint) { m_dash.AppendPointMerging(OutlinePoint(SaturatedRound(aPoint.x * 64), SaturatedRound(aPoint.y * 64))); }
    void DrawDash() { m_context.DrawStroke(m_dash, m_transform, false); }

    GraphicsContext& m_context;
    const AffineTransform* m_transform;
    std::shared_ptr<const DashArray> m_dashArray;
    int32_t m_index = -1;
    /** Pixels left in the current element. */
    double m_left = 0;
    /** Inside a dash. */
    bool m_penDown = false;
    OnCurveContour m_dash;
    /** In pixels. */
    Point2<double> m_current;
    bool m_newSubpath = true;
    };

GraphicsContext::GraphicsContext(std::shared_ptr<CEngine> aEngine, const Rect& aBounds, std::unique_ptr<HalvorineCore::Bitmap> aBitmap):
    m_engine(std::move(aEngine)),
    m_clip(aBounds),
    m_bounds(aBounds),
    m_bitmap(std::move(aBitmap))
    {
    // Every drawing goes through the engine's rasteriser or scratch envelope: refused here, a
    // missing engine cannot crash the first drawing instead.
    if (!m_engine)
        throw Result(KErrorInvalidParameter);
    m_pen.width = 1;
    m_pen.lineCap = 1;
    m_pen.lineJoin = 0;
    m_pen.miterLimit = 2;
    SetStrokeClip();
    }

// Defined here so that the class's virtual table is emitted once, in the library.
GraphicsContext::~GraphicsContext() = default;

Result GraphicsContext::DrawTexture(const Texture&, const Point2<double>&, const AffineTransform&)
    {
    throw Result(KErrorUnimplemented);
    }

Result GraphicsContext::DrawRect(const Rect& aRect)
    {
    FixedSizeContour<4, true> box;
    box.m_points[0] = OutlinePoint(EdgeIn64ths(aRect.min.x), EdgeIn64ths(aRect.min.y));
    box.m_points[1] = OutlinePoint(EdgeIn64ths(aRect.max.x), EdgeIn64ths(aRect.min.y));
    box.m_points[2] = OutlinePoint(EdgeIn64ths(aRect.max.x), EdgeIn64ths(aRect.max.y));
    box.m_points[3] = OutlinePoint(EdgeIn64ths(aRect.min.x), EdgeIn64ths(aRect.max.y));
    return DrawShape(box);
    }

Result GraphicsContext::DrawStroke(const MPath& aPath, const AffineTransform* aTransform, bool aClip)
    {
    if (m_pen.dashArray)
        {
        DrawDashedStroke(aPath, aTransform);
        return KErrorNone;
        }
    const std::optional<AffineTransform> transform = TransformIn64ths(aTransform);
    CEnvelope& envelope = m_engine->ScratchEnvelope();
    // Filled as it is, the envelope may give flat joins as their chords; a transform would bend them.
    envelope.Create(aPath, m_pen, aClip && !transform ? &m_strokeClip : nullptr, !transform && !TransformsPoints());
    if (transform)
        envelope.Transform(*transform);
    return DrawShape(envelope);
    }

Result GraphicsContext::DrawDashedStroke(const MPath& aPath, const AffineTransform* aTransform)
    {
    if (!m_pen.dashArray || m_pen.dashArray->empty())
        return KErrorNone;
    const Rect clip = TransformIn64ths(aTransform) ? Rect::Largest() : WidenedClip(m_clip);
    CDashedStrokeTraverser traverser(*this, aTransform);
    const unsigned contours = aPath.Contours();
    for (unsigned i = 0; i < contours; i++)
        aPath.ContourByIndex(i).Traverse(traverser, &clip);
    traverser.Finish();
    return KErrorNone;
    }

Result GraphicsContext::DrawShapeAndStroke(const MPath& aPath, const HalvorineCore::Paint& aStrokePaint, const AffineTransform* aTransform)
    {
    if (m_paint.server || m_paint.color.Alpha())
        {
        const std::optional<AffineTransform> transform = TransformIn64ths(aTransform);
        const Result result = transform ? DrawShape(aPath.TransformedPath(*transform)) : DrawShape(aPath);
        if (result)
            return result;
        }
    if (!aStrokePaint.server && !aStrokePaint.color.Alpha())
        return KErrorNone;

    // The fill's paint comes back however the stroke ends.
    struct PaintRestorer
        {
        GraphicsContext& context;
        HalvorineCore::Paint saved;
        ~PaintRestorer() { context.SetPaint(saved); }
        };
    PaintRestorer restorer { *this, m_paint };
    SetPaint(aStrokePaint);
    return DrawStroke(aPath, aTransform, false);
    }

Result GraphicsContext::Transform(Point& aPoint, int aFractionalBits) const
    {
    Point2<double> p(aPoint);
    const Result result = Transform2D(p, aFractionalBits);
    aPoint = Point(SaturatedRound(p.x), SaturatedRound(p.y));
    return result;
    }

void GraphicsContext::SetColor(HalvorineCore::Color aColor)
    {
    if (m_paint.color == aColor && !m_paint.server)
        return;
    m_paint.color = aColor;
    m_paint.server.reset();
    m_changes |= KPaintChanged;
    }

void GraphicsContext::SetPaintServer(std::shared_ptr<PaintServer> aServer)
    {
    if (!aServer)
        {
        if (m_paint.server)
            {
            m_paint.server.reset();
            m_changes |= KPaintChanged;
            }
        return;
        }
    SetPaint(HalvorineCore::Paint { HalvorineCore::Color(0xFF000000), std::move(aServer) });
    }

void GraphicsContext::SetPaint(const HalvorineCore::Paint& aPaint)
    {
    if (m_paint == aPaint)
        return;
    m_paint = aPaint;
    m_changes |= KPaintChanged;
    }

void GraphicsContext::SetAlpha(int aAlpha)
    {
    const uint32_t alpha = uint32_t(std::clamp(aAlpha, 0, 255));
    if (m_paint.color.Alpha() == alpha)
        return;
    m_paint.color = HalvorineCore::Color((m_paint.color.Value() & 0xFFFFFF) | alpha << 24);
    m_changes |= KPaintChanged;
    }

void GraphicsContext::SetTextureMask(HalvorineCore::Color aColor)
    {
    if (m_textureMask == aColor)
        return;
    m_textureMask = aColor;
    m_changes |= KTextureMaskChanged;
    }

void GraphicsContext::SetPen(const CircularPen& aPen)
    {
    m_pen = aPen;
    SetStrokeClip();
    }

void GraphicsContext::SetClip(const Rect& aClip)
    {
    Rect clip = aClip;
    if (!TransformsPoints())
        clip.Intersection(m_bounds);
    if (clip != m_clip)
        {
        m_clip = clip;
        m_changes |= KClipChanged;
        }
    SetStrokeClip();
    }

void GraphicsContext::SetStrokeClip()
    {
    m_strokeClip = WidenedClip(m_clip);
    }

void GraphicsContext::SetParam(const GraphicsParam& aParam)
    {
    SetPaint(aParam.paint);
    m_pen = aParam.pen;
    SetClip(aParam.clip);
    }

Rect GraphicsContext::WidenedClip(const Rect& aClip) const
    {
    if (aClip == Rect::Largest())
        return aClip;
    const int64_t w = SaturatedRound(m_pen.width);
    return Rect(EdgeIn64ths(Widened(aClip.min.x, -w)), EdgeIn64ths(Widened(aClip.min.y, -w)),
                EdgeIn64ths(Widened(aClip.max.x, w)), EdgeIn64ths(Widened(aClip.max.y, w)));
    }

} // namespace HalvorineCore
