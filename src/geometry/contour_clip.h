// The rectangle clippers of single contours: closed contours by two slab passes that keep curves as
// curves, open contours into the pieces that lie inside.
#pragma once

#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
A traverser that clips a closed contour to the slab low <= c <= high of one axis, both bounds
inside (one Sutherland-Hodgman pass). Lines are cut at the bounds; curves are cut to the slab and
kept as curves, their control points written with their types. Points are written to the output in
contour order; a point may be written twice in a row, which the caller's append drops.
*/
class TClosedContourClipTraverser
    {
    public:
    /** Clips to clip's x range when xAxis is true, else to its y range; the curve test uses all of clip. */
    TClosedContourClipTraverser(std::vector<OutlinePointFP>& output, const RectFP& clip, bool xAxis) noexcept;

    void MoveTo(const Point2<double>& p);
    void LineTo(const Point2<double>& p);
    void QuadraticTo(const Point2<double>& control, const Point2<double>& end);
    void CubicTo(const Point2<double>& control1, const Point2<double>& control2, const Point2<double>& end);

    // The walks of integer contours hand over Points; they are clipped as doubles.
    void MoveTo(const Point& p) { MoveTo(Point2<double>(p)); }
    void LineTo(const Point& p) { LineTo(Point2<double>(p)); }
    void QuadraticTo(const Point& control, const Point& end) { QuadraticTo(Point2<double>(control), Point2<double>(end)); }
    void CubicTo(const Point& control1, const Point& control2, const Point& end)
        {
        CubicTo(Point2<double>(control1), Point2<double>(control2), Point2<double>(end));
        }

    private:
    double Coord(const Point2<double>& p) const noexcept { return m_xAxis ? p.x : p.y; }
    bool Inside(double c) const noexcept { return m_low <= c && c <= m_high; }
    void Emit(const Point2<double>& p, PointType type = PointType::KOnCurve) { m_output->emplace_back(p.x, p.y, type); }
    /** piece holds order + 1 points, the first being the current point. */
    void Curve(const Point2<double>* piece, int order, int depth);

    std::vector<OutlinePointFP>* m_output;
    RectFP m_clip;
    bool m_xAxis;
    double m_low;
    double m_high;
    // Their coordinate on the axis is fixed at low and high; a crossing fills in the other.
    Point2<double> m_lowCrossing;
    Point2<double> m_highCrossing;
    Point2<double> m_current;
    };

/**
A traverser that cuts an open contour into the pieces inside a rectangle, each appended to the
output as an open Contour while the contour is walked: the output must not hold the contour walked. Inside means half-open here (Rect::Contains): a piece whose end reaches
the max edges is closed off there, and the next part inside starts a new piece.
*/
class TOpenContourClipTraverser
    {
    public:
    TOpenContourClipTraverser(Outline& output, const Rect& clip) noexcept: m_output(&output), m_clip(&clip) { }

    void MoveTo(const Point& p) noexcept { m_current = p; m_contour = nullptr; }
    void LineTo(const Point& p);
    void QuadraticTo(const Point& control, const Point& end);
    void CubicTo(const Point& control1, const Point& control2, const Point& end);

    private:
    /** The contour to append to, a new open one starting at start when none is open. */
    Contour& PieceStartingAt(const Point& start);
    void Quadratic(Point p0, Point p1, Point p2, int depth);
    void Cubic(const Point* points, int depth);

    Outline* m_output;
    // Points into m_output's contour array; valid because nothing else appends a contour while a piece is open.
    Contour* m_contour = nullptr;
    const Rect* m_clip;
    Point m_current;
    };

} // namespace HalvorineCore
