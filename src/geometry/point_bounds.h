// The bounding rectangle of points given one by one.
#pragma once

#include <algorithm>

#include "geometry/point.h"

namespace HalvorineCore {

/** The first point sets the bounds; each further point grows them to cover it. */
class TPointBounds
    {
    public:
    void Add(const Point2<double>& aPoint)
        {
        if (m_empty)
            {
            bounds = RectFP(aPoint, aPoint);
            m_empty = false;
            return;
            }
        bounds.min.x = std::min(bounds.min.x, aPoint.x);
        bounds.min.y = std::min(bounds.min.y, aPoint.y);
        bounds.max.x = std::max(bounds.max.x, aPoint.x);
        bounds.max.y = std::max(bounds.max.y, aPoint.y);
        }

    RectFP bounds;

    private:
    bool m_empty = true;
    };

} // namespace HalvorineCore
