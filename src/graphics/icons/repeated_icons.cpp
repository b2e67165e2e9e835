// Icons repeated along a path: one every interval along the flattened path, turned to its direction.

#include <algorithm>
#include <cmath>

#include "geometry/traverse.h"
#include "graphics/context/graphics_context.h"
#include "graphics/icons/icon.h"

namespace HalvorineCore {

namespace {

/**
Walks flattened contours and places an icon every interval, the first at the start distance; the
distance to the next icon carries over from one contour, or piece of a clipped contour, to the
next. Positions outside the bounds (the view widened by the icon's reach) are passed over without
a call. Lengths are in 64ths of a pixel.
*/
class TIconTraverser: public TFlattenTraverser
    {
    public:
    TIconTraverser(const CIcon& aIcon, const TRepeatedIconInfo& aInfo, double aInterval, double aStartDistance, bool aReversed,
                   const RectFP& aBounds) noexcept:
        TFlattenTraverser(0.0625),
        m_icon(aIcon),
        m_info(aInfo),
        m_interval(aInterval),
        m_distance(aStartDistance),
        m_reversed(aReversed),
        m_bounds(aBounds)
        {
        }

    void FlatMoveTo(const Point2<double>& aPoint) override { m_point = aPoint; }
    void FlatLineTo(const Point2<double>& aPoint) override;

    private:
    bool Inside(const Point2<double>& aPoint) const noexcept
        {
        return aPoint.x >= m_bounds.min.x && aPoint.x <= m_bounds.max.x && aPoint.y >= m_bounds.min.y && aPoint.y <= m_bounds.max.y;
        }

    const CIcon& m_icon;
    const TRepeatedIconInfo& m_info;
    /** 0 for a single icon. */
    double m_interval;
    /** From the current point to the next icon. */
    double m_distance;
    bool m_reversed;
    RectFP m_bounds;
    /** The walk's own current point, apart from the flattener's. */
    Point2<double> m_point;
    };

void TIconTraverser::FlatLineTo(const Point2<double>& aPoint)
    {
    const Point2<double> c = m_point;
    const Point2<double> p = aPoint;
    const double vx = p.x - c.x;
    const double vy = p.y - c.y;
    const double length = std::sqrt(vx * vx + vy * vy);
    const bool still = vx == 0 && vy == 0;
    const double forward = still ? 0 : std::atan2(vy, vx);
    const double backward = still ? 0 : std::atan2(-vy, -vx);

    if (length > m_distance || m_interval <= 0)
        {
        AffineTransform transform;
        transform.Rotate(m_reversed ? backward : forward);
        const Point2<double>& start = m_reversed ? p : c;
        const Point2<double>& end = m_reversed ? c : p;
        for (;;)
            {
            // Backwards the position is measured from the segment's end, which is where the walk
            // of the reversed path would have come from.
            const Point2<double> position = m_reversed ?
                Point2<double>(p.x + (length - m_distance) * std::cos(backward), p.y + (length - m_distance) * std::sin(backward)) :
                Point2<double>(c.x + m_distance * std::cos(forward), c.y + m_distance * std::sin(forward));
            if (Inside(position))
                {
                transform.tx = position.x;
                transform.ty = position.y;
                // A copy that is refused leaves the spacing of the others as it is.
                m_icon.DrawRepeated(m_info, transform, start, end, true, true);
                }
            if (m_interval <= 0)
                break;
            m_distance += m_interval;
            if (!(length > m_distance))
                break;
            }
        }
    m_distance -= length;
    m_point = p;
    }

/** A pixel coordinate in 64ths, held to the 32-bit range. */
int32_t In64ths(int32_t aPixels) noexcept
    {
    return int32_t(std::clamp<int64_t>(int64_t(aPixels) * 64, INT32_MIN, INT32_MAX));
    }

} // namespace

void CIcon::DrawRepeated(GraphicsContext& aContext, CLabelGraphicsContext* aLabelContext, const MPath& aPath, bool aReversed,
                         unsigned aFlags, double aInterval, Color aColor) const
    {
    TRepeatedIconInfo info;
    info.graphicsContext = &aContext;
    info.labelContext = aLabelContext;
    info.bounds = aContext.UntransformedBounds();
    info.color = aColor;
    // Without a label context there is nothing to test against: the copies go to the graphics
    // context, inside its bounds.
    info.labelTest = (aFlags & KLabelTest) && aLabelContext;
    info.noBoundsTest = (aFlags & KNoBoundsTest) && !(aFlags & KLabelTest);
    info.keepUntransformed = false;

    // An interval that is not positive asks for one copy. Spacing below a 64th of a pixel is held
    // there, so that the walk always moves on.
    const bool repeat = aInterval > 0;
    const double interval = repeat ? std::max(64 * aInterval, 1.0) : 0;
    double start = -64 * LeftEdge();
    if (start < 0)
        start = 0;
    else if (aReversed)
        start = -start;
    if (repeat)
        start += interval / 2;

    const double reach = MaxDistanceFromOrigin();
    const Rect& b = info.bounds;
    const RectFP bounds((b.min.x - reach) * 64, (b.min.y - reach) * 64, (b.max.x + reach) * 64, (b.max.y + reach) * 64);
    const Rect clip(In64ths(b.min.x), In64ths(b.min.y), In64ths(b.max.x), In64ths(b.max.y));

    TIconTraverser traverser(*this, info, interval, start, aReversed, bounds);
    const unsigned contours = aPath.Contours();
    if (repeat)
        {
        for (unsigned i = 0; i < contours; i++)
            aPath.ContourByIndex(i).Traverse(traverser, &clip);
        return;
        }
    if (contours == 0)
        return;
    const ContourView first = aPath.ContourByIndex(0);
    if (first.Points() < 2)
        return;
    traverser.FlatMoveTo(Point2<double>(first.Point(0).ToPoint()));
    traverser.FlatLineTo(Point2<double>(first.Point(1).ToPoint()));
    }

} // namespace HalvorineCore
