// Thinning a contour's points by accumulated triangle area. The contour forms (MContour::Smooth,
// ConcaveHull, AppendSplitContour) are declared with MContour in geometry/path.h.
#pragma once

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
Thins points in place and returns how many are kept at the front of the array; the caller resizes
its contour to that. A point is kept once the areas of the triangles (last kept point, candidate,
next input point) summed since the last kept point reach areaLimit (open contours: sum >= limit,
both ends always kept) or exceed it (closed contours: sum > limit, and every point may go). Fewer
than 3 points are kept as they are. T is OutlinePoint or Point; types travel with their points.
*/
template<class T> unsigned SimplifyContour(T* points, unsigned count, bool closed, double areaLimit);

extern template unsigned SimplifyContour<OutlinePoint>(OutlinePoint*, unsigned, bool, double);
extern template unsigned SimplifyContour<Point>(Point*, unsigned, bool, double);

} // namespace HalvorineCore
