#include "geometry/clip_region.h"

#include <cstdint>
#include <utility>

namespace HalvorineCore {

namespace {

// The area tolerance of the first thinning pass, in square units of the path: 900 square metres
// in map coordinates (32nds of a metre). Each further pass takes ten times the one before.
constexpr double KFirstTolerance = 921600;
constexpr unsigned KPasses = 4;

uint64_t TotalPoints(const MPath& path)
    {
    uint64_t total = 0;
    const unsigned contours = path.Contours();
    for (unsigned c = 0; c < contours; c++)
        total += path.ContourByIndex(c).Points();
    return total;
    }

/** Thins every contour in place by area; returns the points left in all. */
uint64_t SimplifyAll(Outline& outline, double tolerance)
    {
    uint64_t total = 0;
    for (unsigned c = 0; c < outline.Contours(); c++)
        {
        Contour& contour = outline.ContourAt(c);
        contour.Simplify(tolerance);
        total += contour.Points();
        }
    return total;
    }

} // namespace

ClipRegion::ClipRegion(const Rect& rect)
    {
    Rect r = rect;
    if (r.min.x > r.max.x)
        std::swap(r.min.x, r.max.x);
    if (r.min.y > r.max.y)
        std::swap(r.min.y, r.max.y);
    SetRectangle(r);
    }

ClipRegion::ClipRegion(const MPath& path)
    {
    const uint64_t points = TotalPoints(path);
    if (points == 0)
        return;
    Rect rect;
    if (path.IsGridOrientedRectangle(&rect))
        {
        SetRectangle(rect);
        return;
        }

    m_isRectangle = false;
    if (points <= KMaxOutlinePoints)
        m_outline = path;
    else
        {
        HalvorineCore::Outline copy(path);
        double tolerance = KFirstTolerance;
        for (unsigned pass = 0; pass < KPasses; pass++, tolerance *= 10)
            if (SimplifyAll(copy, tolerance) <= KMaxOutlinePoints)
                break;
        for (unsigned c = 0; c < copy.Contours(); c++)
            if (copy.ContourAt(c).Points() >= 3)
                m_outline.AppendContour() = std::move(copy.ContourAt(c));
        }

    // The bounds of what was asked for, not of the thinned outline.
    m_bounds = path.CBox();
    if (m_bounds.IsEmpty())
        {
        m_bounds = Rect();
        m_outline.Clear();
        m_isRectangle = true;
        }
    }

void ClipRegion::SetRectangle(const Rect& rect)
    {
    m_bounds = rect;
    m_outline = rect;
    m_isRectangle = true;
    }

} // namespace HalvorineCore
