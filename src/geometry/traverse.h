// Walking contours segment by segment, and flattening their curves into lines.
//
// A traverser is any class with MoveTo(p), LineTo(p), QuadraticTo(control, end) and
// CubicTo(control1, control2, end). The walks below call them in contour order; a traverser keeps
// its own current point, since a segment's start is never passed.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

namespace TraverseDetail {

inline Point Position(const OutlinePoint& p) noexcept { return Point(p.x, p.y); }
inline Point2<double> Position(const OutlinePointFP& p) noexcept { return Point2<double>(p.x, p.y); }

/** The on-curve point implied between two quadratic control points: truncated toward zero for integers. */
inline OutlinePoint ImpliedPoint(const OutlinePoint& a, const OutlinePoint& b) noexcept
    {
    return OutlinePoint(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
    }

inline OutlinePointFP ImpliedPoint(const OutlinePointFP& a, const OutlinePointFP& b) noexcept
    {
    return OutlinePointFP((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
    }

/**
A traverser that can take a run of on-curve points in one call: SkipRun(points, count) returns how
many of the points from the first on it has taken, each as if it had been given to LineTo, or 0 to
have them given one by one. The rasteriser takes so the lines that lie beyond the band it fills.
*/
template<class T, class P> concept SkipsRuns = requires(T& traverser, const P* points, unsigned count)
    {
    { traverser.SkipRun(points, count) } -> std::same_as<unsigned>;
    };

} // namespace TraverseDetail

/**
Walks an array of typed points (on-curve, quadratic control, cubic control). The traverser gets
Points for OutlinePoint data and Point2<double> for OutlinePointFP data.

The walk starts at the first point, or, when that is a quadratic control point, at the last point if
it is on-curve and otherwise at the point implied between the last and the first. A malformed
sequence (a cubic control point inside a run of quadratic ones, an unpaired cubic control point at
the end, an unknown type) ends the walk where it is found. A closed contour whose walk did not come
back to the start gets a closing line. Fewer than two points give no calls at all.
*/
template<class T, class P>
    requires std::is_same_v<P, OutlinePoint> || std::is_same_v<P, OutlinePointFP>
void Traverse(T& traverser, const P* points, unsigned count, bool closed)
    {
    using TraverseDetail::Position;
    if (count < 2)
        return;
    const unsigned last = count - 1;
    P start = points[0];
    unsigned index = 1;
    if (points[0].type == PointType::KQuadraticControl)
        {
        start = points[last].type == PointType::KOnCurve ? points[last] : TraverseDetail::ImpliedPoint(points[last], points[0]);
        index = 0;
        }
    traverser.MoveTo(Position(start));

    // A segment that needs a point beyond the array ends on the start instead.
    while (index < count)
        {
        const P& point = points[index];
        switch (point.type)
            {
            case PointType::KOnCurve:
                if constexpr (TraverseDetail::SkipsRuns<T, P>)
                    if (const unsigned taken = traverser.SkipRun(points + index, count - index))
                        {
                        index += taken;
                        break;
                        }
                traverser.LineTo(Position(point));
                index++;
                break;

            case PointType::KQuadraticControl:
                if (index == last)
                    {
                    traverser.QuadraticTo(Position(point), Position(start));
                    return;
                    }
                switch (points[index + 1].type)
                    {
                    case PointType::KOnCurve:
                        traverser.QuadraticTo(Position(point), Position(points[index + 1]));
                        index += 2;
                        break;
                    case PointType::KQuadraticControl:
                        traverser.QuadraticTo(Position(point), Position(TraverseDetail::ImpliedPoint(point, points[index + 1])));
                        index++;
                        break;
                    default:
                        return;
                    }
                break;

            case PointType::KCubicControl:
                if (index == last)
                    return;
                if (index + 1 == last)
                    {
                    traverser.CubicTo(Position(point), Position(points[index + 1]), Position(start));
                    return;
                    }
                traverser.CubicTo(Position(point), Position(points[index + 1]), Position(points[index + 2]));
                index += 3;
                break;

            default:
                return;
            }
        }

    if (closed && !(points[last] == start))
        traverser.LineTo(Position(start));
    }

/** Walks plain on-curve points: MoveTo the first, LineTo each further one, and for a closed contour back to the first. */
template<class T> void Traverse(T& traverser, const Point* points, unsigned count, bool closed)
    {
    if (count < 2)
        return;
    traverser.MoveTo(points[0]);
    for (unsigned i = 1; i < count;)
        {
        if constexpr (TraverseDetail::SkipsRuns<T, Point>)
            if (const unsigned taken = traverser.SkipRun(points + i, count - i))
                {
                i += taken;
                continue;
                }
        traverser.LineTo(points[i++]);
        }
    if (closed && points[count - 1] != points[0])
        traverser.LineTo(points[0]);
    }

/**
A traverser that turns curves into lines within a tolerance and hands every point on as doubles to
FlatMoveTo and FlatLineTo. Each line of a flattened curve ends on a de Casteljau point of the curve,
the last one exactly on its end.
*/
class TFlattenTraverser
    {
    public:
    /** squaredTolerance: the largest squared distance of a control point from an accepted chord. */
    explicit TFlattenTraverser(double squaredTolerance) noexcept: m_squaredTolerance(squaredTolerance) { }
    virtual ~TFlattenTraverser() = default;

    virtual void FlatMoveTo(const Point2<double>& point) = 0;
    virtual void FlatLineTo(const Point2<double>& point) = 0;

    void MoveTo(const Point& point)
        {
        m_current = Point2<double>(point);
        FlatMoveTo(m_current);
        }

    void LineTo(const Point& point)
        {
        m_current = Point2<double>(point);
        FlatLineTo(m_current);
        }

    void QuadraticTo(const Point& control, const Point& end)
        {
        const Point2<double> points[3] = { m_current, Point2<double>(control), Point2<double>(end) };
        FlattenBezier(2, points);
        m_current = points[2];
        }

    void CubicTo(const Point& control1, const Point& control2, const Point& end)
        {
        const Point2<double> points[4] = { m_current, Point2<double>(control1), Point2<double>(control2), Point2<double>(end) };
        FlattenBezier(3, points);
        m_current = points[3];
        }

    /**
    Flattens the curve of the given order (1 to 3; other orders do nothing) through points[0] to
    points[order], calling FlatLineTo for each accepted piece but not FlatMoveTo for the start.
    */
    void FlattenBezier(int order, const Point2<double>* points);

    protected:
    double m_squaredTolerance;
    Point2<double> m_current;

    private:
    template<int KOrder> void FlattenPieces(const Point2<double>* points);

    static constexpr int KStackSize = 97;
    };

inline void TFlattenTraverser::FlattenBezier(int order, const Point2<double>* points)
    {
    if (order == 2)
        FlattenPieces<2>(points);
    else if (order == 3)
        FlattenPieces<3>(points);
    else if (order == 1)
        FlattenPieces<1>(points);
    }

template<int KOrder> void TFlattenTraverser::FlattenPieces(const Point2<double>* points)
    {
    // The piece under examination is stack[top - KOrder] (its end) to stack[top] (its start).
    // Halving puts the second half below the first, so pieces come off the top in curve order; the
    // bottom place keeps the curve's end. The places are left uninitialised: none above top is
    // ever read.
    struct Place { double x; double y; };
    Place stack[KStackSize];
    for (int i = 0; i <= KOrder; i++)
        stack[KOrder - i] = Place { points[i].x, points[i].y };
    int top = KOrder;
    // Halving grows the stack by KOrder places; a piece starting higher is taken as it is.
    constexpr int KLastHalvable = KStackSize - 1 - KOrder;

    while (top > 0)
        {
        Place* piece = stack + top - KOrder;
        bool flat = true;
        if (top <= KLastHalvable)
            {
            // A control point's squared distance from the chord segment, all scaled by the chord's
            // squared length to stay clear of roots and divisions: along is its projection on the
            // chord (from the piece's end toward its start), across its offset from it.
            const Place end = piece[0];
            const double dx = piece[KOrder].x - end.x;
            const double dy = piece[KOrder].y - end.y;
            const double chord = dx * dx + dy * dy;
            for (int i = 1; i < KOrder && flat; i++)
                {
                const double wx = piece[i].x - end.x;
                const double wy = piece[i].y - end.y;
                if (chord == 0)
                    {
                    flat = !(wx * wx + wy * wy > m_squaredTolerance);
                    continue;
                    }
                const double along = wx * dx + wy * dy;
                const double across = wy * dx - wx * dy;
                double distance = across * across;
                if (along < 0)
                    distance += along * along;
                else if (along > chord)
                    distance += (along - chord) * (along - chord);
                flat = !(distance > m_squaredTolerance * chord);
                }
            }

        if (flat)
            {
            FlatLineTo(Point2<double>(piece[0].x, piece[0].y));
            top -= KOrder;
            continue;
            }

        // De Casteljau at 1/2, written from the end upward: the second half stays at piece[0] to
        // piece[KOrder], the first half follows it up to piece[2 * KOrder].
        Place row[KOrder + 1];
        for (int i = 0; i <= KOrder; i++)
            row[i] = piece[i];
        piece[2 * KOrder] = row[KOrder];
        for (int level = 1; level <= KOrder; level++)
            {
            for (int i = 0; i <= KOrder - level; i++)
                row[i] = Place { (row[i].x + row[i + 1].x) * 0.5, (row[i].y + row[i + 1].y) * 0.5 };
            piece[level] = row[0];
            piece[2 * KOrder - level] = row[KOrder - level];
            }
        top += KOrder;
        }
    }

template<class T> void ContourView::Traverse(T& traverser, const Rect* clip) const
    {
    if (!clip || *clip == Rect::Largest() || ClipType(*clip) == 0)
        {
        if (m_hasOutlinePoints)
            HalvorineCore::Traverse(traverser, OutlinePointData(), m_count, m_closed);
        else
            HalvorineCore::Traverse(traverser, PointData(), m_count, m_closed);
        return;
        }
    if (m_count < 2)
        return;
    Outline clipped;
    AppendClippedContour(clipped, *clip);
    for (unsigned i = 0; i < clipped.Contours(); i++)
        {
        const Contour& contour = clipped.ContourAt(i);
        const std::vector<OutlinePoint>& points = contour.PointVector();
        HalvorineCore::Traverse(traverser, points.data(), unsigned(points.size()), contour.Closed());
        }
    }

} // namespace HalvorineCore
