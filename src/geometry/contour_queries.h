// How a contour relates to a point, a rectangle, a line or another contour: the types that the
// MContour queries of geometry/path.h return, and the traverser that collects where a line crosses
// a contour.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/** The relation of a path A (the receiver) to a path B. */
enum class PathIntersectionType: int32_t
    {
    KNotComputed = 0,       // not determined; the contour queries never return it
    KApart = 1,             // no point in common, or either path is empty
    KCrossing = 2,          // some segment of A touches or crosses some segment of B, or A is B
    KContainsOther = 3,     // A is a closed contour and B lies inside it
    KInsideOther = 4        // B is a closed contour and A lies inside it
    };

/** The winding of a contour, with the y axis pointing up: on a y-down display it appears mirrored. */
enum class PolygonOrientation: int32_t
    {
    KUnoriented = 0,
    KClockwise = 1,
    KAnticlockwise = 2
    };

/** What IntersectionInfo finds; distance is 0 unless type is KApart. */
class IntersectionResult
    {
    public:
    PathIntersectionType type = PathIntersectionType::KNotComputed;
    double distance = 0;
    /** The point of A nearest B. */
    Point2<double> nearest;
    /** The point of B nearest A. */
    Point2<double> otherNearest;
    };

/**
A traverser that records where the infinite line through two points crosses the straight segments
it is fed. Curves are fed as the straight segments through their control points. Consecutive
records never share a crossing point, so a line through a vertex is recorded once there.
*/
class TLineIntersectionTraverser
    {
    public:
    class TIntersection
        {
        public:
        Point crossing;
        /** The start of the crossed segment, which tells from which side the contour came. */
        Point segmentStart;
        };

    /** a and b must differ; a line through two equal points crosses nothing. */
    TLineIntersectionTraverser(const Point& a, const Point& b) noexcept: m_a(a), m_b(b) { }

    void MoveTo(const Point& p) noexcept;
    void LineTo(const Point& p);
    void QuadraticTo(const Point& control, const Point& end);
    void CubicTo(const Point& control1, const Point& control2, const Point& end);
    /** Feeds the segment back to the start of the current contour; nothing before the first MoveTo. */
    void Close();

    /** Orders the records by crossing x, then y; records with equal crossings keep their order. */
    void SortIntersections();
    const std::vector<TIntersection>& Intersections() const noexcept { return m_intersections; }

    private:
    Point m_a;
    Point m_b;
    Point m_start;
    Point m_previous;
    bool m_started = false;
    std::vector<TIntersection> m_intersections;
    };

} // namespace HalvorineCore
