// Straight-edged polygons of double-precision points: clipping to a rectangle, bounds and hit tests.
#pragma once

#include <vector>

#include "geometry/point.h"

namespace HalvorineCore {

class PolygonFP;

/** The points of one polygon contour; it has no closed flag and Clip takes it as closed. */
class ContourFP: public std::vector<Point2<double>>
    {
    public:
    using std::vector<Point2<double>>::vector;

    void AppendPoint(const Point2<double>& point) { push_back(point); }
    /**
    The polygon clipped to the closed rectangle (Sutherland-Hodgman): one contour of more than two
    points, or none. A contour that closes on its first point keeps that repeat at the end.
    */
    PolygonFP Clip(const RectFP& clip) const;
    };

/** A polygon of several contours. */
class PolygonFP: public std::vector<ContourFP>
    {
    public:
    using std::vector<ContourFP>::vector;

    /** The smallest rectangle holding every point of every contour; (0, 0, 0, 0) when there is none. */
    RectFP Bounds() const;
    };

/** A non-owning view of a run of double-precision points, open or closed. */
class ContourViewFP
    {
    public:
    ContourViewFP() = default;
    ContourViewFP(const Point2<double>* begin, const Point2<double>* end, bool closed) noexcept:
        m_begin(begin), m_end(end), m_closed(closed) { }

    const Point2<double>* begin() const noexcept { return m_begin; }
    const Point2<double>* end() const noexcept { return m_end; }
    bool Closed() const noexcept { return m_closed; }

    /** The smallest rectangle holding every point; (0, 0, 0, 0) when there is none. */
    RectFP Bounds() const;
    /**
    Whether the contour and r have a point in common: a point inside r (half-open), an edge meeting
    r (edges included), or, for a closed contour, r's minimum corner inside the polygon.
    */
    bool Intersects(const RectFP& r) const;
    /** Whether p lies inside the polygon, taken as closed, by the even-odd rule; false below three points. */
    bool Contains(const Point2<double>& p) const;

    private:
    const Point2<double>* m_begin = nullptr;
    const Point2<double>* m_end = nullptr;
    bool m_closed = false;
    };

} // namespace HalvorineCore
