// The area to which map data is restricted: a plain rectangle, or an outline with its bounds.
#pragma once

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
A clip region, which is not itself a path. Rectangular regions are clipped by the cheap rectangle
clipper; the others go through the polygon clipper, so an outline region keeps at most about 256
points when it can.

Invariants: when IsRectangle() is true, Outline() is the closed four-point contour of Bounds(), or
empty together with Bounds() (0, 0, 0, 0) for an empty region. Otherwise Bounds() is the control
box of the path the region was made from, with a positive width and height.
*/
class ClipRegion
    {
    public:
    /** The rectangle with min and max exchanged on each axis where min > max. */
    explicit ClipRegion(const Rect& rect);
    /** The area of path: a rectangle when path is one axis-parallel rectangle, else its contours,
        thinned when they hold more than KMaxOutlinePoints points. */
    explicit ClipRegion(const MPath& path);

    const Rect& Bounds() const noexcept { return m_bounds; }
    const HalvorineCore::Outline& Outline() const noexcept { return m_outline; }
    bool IsRectangle() const noexcept { return m_isRectangle; }

    static constexpr unsigned KMaxOutlinePoints = 256;

    private:
    void SetRectangle(const Rect& rect);

    Rect m_bounds;
    HalvorineCore::Outline m_outline;
    bool m_isRectangle = true;
    };

} // namespace HalvorineCore
