/*
 * Clips a closed straight-edged polygon to a rectangle with two TClosedContourClipTraverser slab
 * passes, first x and then y, the second pass taking the first pass's output. It also computes the
 * bounds of polygons and views and tests views against rectangles and points. ClipToSlab feeds one
 * pass as a MoveTo, a LineTo per point and a closing LineTo. Cover grows a single rectangle across
 * calls through a shared first flag. Intersects falls back on Contains when no point or edge meets
 * the rectangle.
 */
#include "geometry/contour_fp.h"

#include <algorithm>

#include "geometry/contour_clip.h"

namespace HalvorineCore {

namespace {

// Both point types reach ClipToSlab through these overloads, so one template serves both the
// contour's own points and the first pass's output.
Point2<double> Position(const Point2<double>& p) noexcept { return p; }
Point2<double> Position(const OutlinePointFP& p) noexcept { return Point2<double>(p.x, p.y); }

/** One slab pass over the straight closed polygon: every edge, the closing one included even when it has no length. */
template<class P> void ClipToSlab(std::vector<OutlinePointFP>& output, const P* points, size_t count, const RectFP& clip, bool xAxis)
    {
    // Empty input writes nothing, so the next pass and Clip both see an empty vector.
    if (count == 0)
        return;
    TClosedContourClipTraverser traverser(output, clip, xAxis);
    traverser.MoveTo(Position(points[0]));
    for (size_t i = 1; i < count; i++)
        traverser.LineTo(Position(points[i]));
    traverser.LineTo(Position(points[0]));
    }

void Cover(RectFP& bounds, bool& first, const Point2<double>* begin, const Point2<double>* end) noexcept
    {
    for (const Point2<double>* p = begin; p != end; p++)
        {
        // first is shared across calls, so the first point of any contour starts the rectangle and
        // later contours only widen it; with no points at all, bounds keeps the value it came in
        // with.
        if (first)
            {
            bounds = RectFP(*p, *p);
            first = false;
            continue;
            }
        bounds.min.x = std::min(bounds.min.x, p->x);
        bounds.min.y = std::min(bounds.min.y, p->y);
        bounds.max.x = std::max(bounds.max.x, p->x);
        bounds.max.y = std::max(bounds.max.y, p->y);
        }
    }

} // namespace

PolygonFP ContourFP::Clip(const RectFP& clip) const
    {
    PolygonFP result;
    // A contour of fewer than two points gives an empty polygon.
    if (size() < 2)
        return result;

    std::vector<OutlinePointFP> slabX;
    // The room beyond size() is for the crossing points the pass adds where edges leave and
    // re-enter the slab.
    slabX.reserve(size() + 8);
    ClipToSlab(slabX, data(), size(), clip, true);
    std::vector<OutlinePointFP> slabXY;
    slabXY.reserve(slabX.size() + 8);
    ClipToSlab(slabXY, slabX.data(), slabX.size(), clip, false);

    // Each pass closes the polygon with a copy of its first point; one of the two copies goes.
    size_t count = slabXY.size();
    if (count > 1 && slabXY[count - 1].x == slabXY[0].x && slabXY[count - 1].y == slabXY[0].y)
        count--;
    // Two points or fewer enclose no area, so the polygon then gets no contour.
    if (count > 2)
        {
        ContourFP& contour = result.emplace_back();
        contour.reserve(count);
        for (size_t i = 0; i < count; i++)
            contour.push_back(Position(slabXY[i]));
        }
    return result;
    }

RectFP PolygonFP::Bounds() const
    {
    RectFP bounds;
    bool first = true;
    for (const ContourFP& contour : *this)
        Cover(bounds, first, contour.data(), contour.data() + contour.size());
    return bounds;
    }

RectFP ContourViewFP::Bounds() const
    {
    RectFP bounds;
    bool first = true;
    Cover(bounds, first, m_begin, m_end);
    return bounds;
    }

bool ContourViewFP::Intersects(const RectFP& r) const
    {
    // A point on r's max edges does not count here, but an edge through that point can still count
    // below.
    for (const Point2<double>* p = m_begin; p != m_end; p++)
        if (r.min.x <= p->x && p->x < r.max.x && r.min.y <= p->y && p->y < r.max.y)
            return true;
    if (m_end - m_begin < 2)
        return false;
    if (m_closed && r.Intersects(m_end[-1], m_begin[0], nullptr, nullptr))
        return true;
    for (const Point2<double>* p = m_begin + 1; p != m_end; p++)
        if (r.Intersects(p[-1], p[0], nullptr, nullptr))
            return true;
    // A closed contour may enclose r without a point or an edge inside it.
    return m_closed && m_end - m_begin >= 3 && Contains(r.min);
    }

bool ContourViewFP::Contains(const Point2<double>& p) const
    {
    if (m_end - m_begin < 3)
        return false;
    // Example: for the square (0,0), (2,0), (2,2), (0,2) and p = (1,1), only the edges at x = 0
    // and x = 2 straddle y = 1. The edge at x = 2 lies wholly to the right and flips inside once;
    // the edge at x = 0 lies wholly to the left. So p is inside.
    bool inside = false;
    const Point2<double>* a = m_end - 1;
    for (const Point2<double>* b = m_begin; b != m_end; a = b++)
        {
        // An edge counts only when its ends lie on opposite sides of the horizontal through p; a
        // vertex exactly at p.y counts as above, so an edge through it is counted once.
        if ((a->y < p.y) == (b->y < p.y))
            continue;
        const bool aRight = a->x >= p.x;
        const bool bRight = b->x > p.x;
        // With both ends to the right, the ray from p toward +x crosses the edge; with neither end
        // to the right it cannot, and the edge is skipped.
        if (aRight && bRight)
            inside = !inside;
        else if (aRight || bRight)
            {
            // The sign of g tells on which side of the edge p lies.
            const double g = (b->y - p.y) * (a->x - p.x) - (a->y - p.y) * (b->x - p.x);
            // With one end on each side, g (the cross product of b − p and a − p) is compared with
            // the edge's direction to decide whether the crossing lies right of p.
            if ((g > 0) == (a->y < b->y))
                inside = !inside;
            }
        }
    return inside;
    }

} // namespace HalvorineCore
