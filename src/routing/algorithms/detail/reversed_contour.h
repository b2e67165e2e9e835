// A route arc's points in the other direction of travel, for the routers that store each arc's
// geometry one way only.
#pragma once

#include "geometry/path.h"

namespace HalvorineCore {

/** The points in reverse order, the closed flag kept. */
inline Contour ReversedContour(const Contour& aContour)
    {
    Contour reversed(aContour.Closed());
    reversed.Reserve(aContour.Points());
    for (unsigned i = aContour.Points(); i-- > 0;)
        reversed.AppendPointEvenIfSame(aContour.Point(i));
    return reversed;
    }

} // namespace HalvorineCore
