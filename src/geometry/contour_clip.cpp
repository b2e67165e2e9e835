#include "geometry/contour_clip.h"

#include <algorithm>

#include "geometry/spline.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

// A curve tangent to a clip edge at coordinate 0, at a non-dyadic parameter, stays non-monotonic
// until its coordinates underflow: some 550 halvings in doubles. Elsewhere halving ends within
// about 60 (doubles) or 35 (integers). The caps only guard the stack against input that never would.
constexpr int KMaxHalvingsFP = 1200;
constexpr int KMaxHalvingsInt = 80;

/** floor((a + b) / 2) without overflow. */
constexpr int32_t Mid(int32_t a, int32_t b) noexcept
    {
    return (a >> 1) + (b >> 1) + (a & b & 1);
    }

constexpr Point Mid(const Point& a, const Point& b) noexcept
    {
    return Point(Mid(a.x, b.x), Mid(a.y, b.y));
    }

Point2<double> MidFP(const Point2<double>& a, const Point2<double>& b) noexcept
    {
    return Point2<double>((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
    }

/**
Whether the coordinates of the order + 1 points run in one direction, equal neighbours allowed; the
curve is then monotonic on that axis. For a cubic this is stricter than each control coordinate
lying between its neighbours: that test passes a bump whose two control coordinates are equal and
beyond both ends (0, 100, 100, 0), which is not monotonic.
*/
template<class T> bool Monotonic(const T* c, int order) noexcept
    {
    bool rising = true;
    bool falling = true;
    for (int i = 0; i < order; i++)
        {
        rising = rising && c[i] <= c[i + 1];
        falling = falling && c[i] >= c[i + 1];
        }
    return rising || falling;
    }

template<class P> bool MonotonicX(const P* points, int order) noexcept
    {
    decltype(P::x) c[4];
    for (int i = 0; i <= order; i++)
        c[i] = points[i].x;
    return Monotonic(c, order);
    }

template<class P> bool MonotonicY(const P* points, int order) noexcept
    {
    decltype(P::y) c[4];
    for (int i = 0; i <= order; i++)
        c[i] = points[i].y;
    return Monotonic(c, order);
    }

PointType ControlType(int order) noexcept
    {
    return order == 2 ? PointType::KQuadraticControl : PointType::KCubicControl;
    }

} // namespace

TClosedContourClipTraverser::TClosedContourClipTraverser(std::vector<OutlinePointFP>& output, const RectFP& clip, bool xAxis) noexcept:
    m_output(&output),
    m_clip(clip),
    m_xAxis(xAxis),
    m_low(xAxis ? clip.min.x : clip.min.y),
    m_high(xAxis ? clip.max.x : clip.max.y)
    {
    if (xAxis)
        {
        m_lowCrossing.x = m_low;
        m_highCrossing.x = m_high;
        }
    else
        {
        m_lowCrossing.y = m_low;
        m_highCrossing.y = m_high;
        }
    }

void TClosedContourClipTraverser::MoveTo(const Point2<double>& p)
    {
    m_current = p;
    if (Inside(Coord(p)))
        Emit(p);
    }

void TClosedContourClipTraverser::LineTo(const Point2<double>& p)
    {
    const Point2<double> q = m_current;
    m_current = p;
    const double cq = Coord(q);
    const double cp = Coord(p);
    if ((cq < m_low && cp < m_low) || (cq > m_high && cp > m_high))
        return;
    const bool qInside = Inside(cq);
    if (qInside && Inside(cp))
        {
        Emit(p);
        return;
        }

    // One end lies outside the slab, so cq != cp.
    const double lowT = (m_low - cq) / (cp - cq);
    const double highT = (m_high - cq) / (cp - cq);
    if (m_xAxis)
        {
        m_lowCrossing.y = q.y + (p.y - q.y) * lowT;
        m_highCrossing.y = q.y + (p.y - q.y) * highT;
        }
    else
        {
        m_lowCrossing.x = q.x + (p.x - q.x) * lowT;
        m_highCrossing.x = q.x + (p.x - q.x) * highT;
        }

    if (cq < m_low && cp > m_high)
        {
        Emit(m_lowCrossing);
        Emit(m_highCrossing);
        }
    else if (cq > m_high && cp < m_low)
        {
        Emit(m_highCrossing);
        Emit(m_lowCrossing);
        }
    else
        {
        Emit(cq < m_low || cp < m_low ? m_lowCrossing : m_highCrossing);
        if (!qInside)
            Emit(p);
        }
    }

void TClosedContourClipTraverser::QuadraticTo(const Point2<double>& control, const Point2<double>& end)
    {
    Point2<double> points[3] = { m_current, control, end };
    Curve(points, 2, 0);
    }

void TClosedContourClipTraverser::CubicTo(const Point2<double>& control1, const Point2<double>& control2, const Point2<double>& end)
    {
    Point2<double> points[4] = { m_current, control1, control2, end };
    Curve(points, 3, 0);
    }

void TClosedContourClipTraverser::Curve(const Point2<double>* piece, int order, int depth)
    {
    // A copy: the cuts work in place, and the halves below share their middle point.
    Point2<double> points[4];
    std::copy(piece, piece + order + 1, points);
    const Point2<double> end = points[order];
    Point2<double> boxMin = points[0];
    Point2<double> boxMax = points[0];
    bool inside = Inside(Coord(points[0]));
    for (int i = 1; i <= order; i++)
        {
        boxMin.x = std::min(boxMin.x, points[i].x);
        boxMin.y = std::min(boxMin.y, points[i].y);
        boxMax.x = std::max(boxMax.x, points[i].x);
        boxMax.y = std::max(boxMax.y, points[i].y);
        inside = inside && Inside(Coord(points[i]));
        }
    // A curve whose box does not reach into the rectangle's interior is clipped as its chord.
    if (!(boxMin.x < m_clip.max.x && m_clip.min.x < boxMax.x && boxMin.y < m_clip.max.y && m_clip.min.y < boxMax.y) ||
        depth >= KMaxHalvingsFP)
        {
        LineTo(end);
        return;
        }

    const PointType controlType = ControlType(order);
    if (inside)
        {
        for (int i = 1; i < order; i++)
            Emit(points[i], controlType);
        Emit(end);
        m_current = end;
        return;
        }

    if (m_xAxis ? MonotonicX(points, order) : MonotonicY(points, order))
        {
        m_current = end;
        const double cs = Coord(points[0]);
        const double ce = Coord(end);
        // Each cut checks again that its value lies strictly between the piece's current ends.
        auto cut = [&](double value, bool keepStart)
            {
            if (order == 2)
                return m_xAxis ? Spline::CutMonotonicQuadraticAtX(points[0], points[1], points[2], value, keepStart)
                               : Spline::CutMonotonicQuadraticAtY(points[0], points[1], points[2], value, keepStart);
            return m_xAxis ? Spline::CutMonotonicCubicAtX(points[0], points[1], points[2], points[3], value, keepStart)
                           : Spline::CutMonotonicCubicAtY(points[0], points[1], points[2], points[3], value, keepStart);
            };
        // The cut at low may land up to the cut tolerance beyond it, and so beyond high when the slab
        // is narrower than that (a rectangle of no width or height). The cut at high then finds the
        // piece wholly past it: all that lies in the slab is the point where the curve crosses it.
        if (ce > cs)
            {
            if (cs < m_low && m_low < ce)
                cut(m_low, false);
            if (cs < m_high && m_high < ce && !cut(m_high, true))
                {
                Emit(points[0]);
                return;
                }
            }
        else
            {
            if (ce < m_low && m_low < cs)
                cut(m_low, true);
            if (ce < m_high && m_high < cs && !cut(m_high, false))
                {
                Emit(points[order]);
                return;
                }
            }
        Emit(points[0]);
        for (int i = 1; i < order; i++)
            Emit(points[i], controlType);
        Emit(points[order]);
        return;
        }

    // de Casteljau at t = 1/2: the first half in half[0..order], the second in half[order..2 * order].
    Point2<double> half[7];
    if (order == 2)
        {
        half[0] = points[0];
        half[1] = MidFP(points[0], points[1]);
        half[3] = MidFP(points[1], points[2]);
        half[2] = MidFP(half[1], half[3]);
        half[4] = points[2];
        }
    else
        {
        const Point2<double> m12 = MidFP(points[1], points[2]);
        half[0] = points[0];
        half[1] = MidFP(points[0], points[1]);
        half[5] = MidFP(points[2], points[3]);
        half[2] = MidFP(half[1], m12);
        half[4] = MidFP(m12, half[5]);
        half[3] = MidFP(half[2], half[4]);
        half[6] = points[3];
        }
    Curve(half, order, depth + 1);
    Curve(half + order, order, depth + 1);
    }

Contour& TOpenContourClipTraverser::PieceStartingAt(const Point& start)
    {
    if (!m_contour)
        {
        m_contour = &m_output->AppendContour();
        m_contour->AppendPoint(OutlinePoint(start));
        }
    return *m_contour;
    }

void TOpenContourClipTraverser::LineTo(const Point& p)
    {
    const Point q = m_current;
    m_current = p;
    Point a;
    Point b;
    bool found = m_clip->Intersects(q, p, &a, &b);
    const bool onLeft = q.x == p.x && q.x == m_clip->min.x;
    if (!found && (onLeft || (q.y == p.y && q.y == m_clip->min.y)))
        {
        // A segment lying on the left or the top edge is kept (this matters for a rectangle of
        // zero width or height): it is tried once more with that minimum lowered by 1, in doubles
        // so that the lowest coordinate cannot overflow.
        RectFP lowered(*m_clip);
        if (onLeft)
            lowered.min.x -= 1;
        else
            lowered.min.y -= 1;
        Point2<double> fa;
        Point2<double> fb;
        if (lowered.Intersects(Point2<double>(q), Point2<double>(p), &fa, &fb))
            {
            found = true;
            a = Rounded(fa);
            b = Rounded(fb);
            }
        }
    if (found)
        PieceStartingAt(a).AppendPoint(OutlinePoint(b));
    if (!m_clip->Contains(p))
        m_contour = nullptr;
    }

void TOpenContourClipTraverser::QuadraticTo(const Point& control, const Point& end)
    {
    Quadratic(m_current, control, end, 0);
    }

void TOpenContourClipTraverser::CubicTo(const Point& control1, const Point& control2, const Point& end)
    {
    const Point points[4] = { m_current, control1, control2, end };
    Cubic(points, 0);
    }

void TOpenContourClipTraverser::Quadratic(Point p0, Point p1, Point p2, int depth)
    {
    const Point points[3] = { p0, p1, p2 };
    if (!(MonotonicX(points, 2) && MonotonicY(points, 2)) && depth < KMaxHalvingsInt)
        {
        const Point m01 = Mid(p0, p1);
        const Point m12 = Mid(p1, p2);
        const Point m = Mid(m01, m12);
        Quadratic(p0, m01, m, depth + 1);
        Quadratic(m, m12, p2, depth + 1);
        return;
        }
    m_current = p2;
    if (Spline::ClipMonotonicQuadratic(p0, p1, p2, *m_clip))
        {
        Contour& piece = PieceStartingAt(p0);
        piece.AppendPoint(OutlinePoint(p1, PointType::KQuadraticControl));
        piece.AppendPoint(OutlinePoint(p2));
        }
    if (!m_clip->Contains(points[2]))
        m_contour = nullptr;
    }

void TOpenContourClipTraverser::Cubic(const Point* points, int depth)
    {
    if (!(MonotonicX(points, 3) && MonotonicY(points, 3)) && depth < KMaxHalvingsInt)
        {
        Point halves[7] = { points[0], points[1], points[2], points[3] };
        Spline::SplitCubic(halves);
        Cubic(halves, depth + 1);
        Cubic(halves + 3, depth + 1);
        return;
        }
    m_current = points[3];
    Point p[4] = { points[0], points[1], points[2], points[3] };
    if (Spline::ClipMonotonicCubic(p[0], p[1], p[2], p[3], *m_clip))
        {
        Contour& piece = PieceStartingAt(p[0]);
        piece.AppendPoint(OutlinePoint(p[1], PointType::KCubicControl));
        piece.AppendPoint(OutlinePoint(p[2], PointType::KCubicControl));
        piece.AppendPoint(OutlinePoint(p[3]));
        }
    if (!m_clip->Contains(points[3]))
        m_contour = nullptr;
    }

namespace {

template<class T> void Walk(T& traverser, const ContourView& view, bool closed)
    {
    if (const OutlinePoint* points = view.OutlinePointData())
        Traverse(traverser, points, view.Points(), closed);
    else
        Traverse(traverser, view.PointData(), view.Points(), closed);
    }

} // namespace

void MContour::AppendClippedContour(Outline& outline, const Rect& clip) const
    {
    const unsigned contours = Contours();
    if (!Closed())
        {
        TOpenContourClipTraverser traverser(outline, clip);
        for (unsigned i = 0; i < contours; i++)
            {
            const ContourView view = ContourByIndex(i);
            Walk(traverser, view, view.Closed());
            }
        return;
        }

    const RectFP clipFP(clip);
    std::vector<OutlinePointFP> slabX;
    TClosedContourClipTraverser xPass(slabX, clipFP, true);
    for (unsigned i = 0; i < contours; i++)
        {
        const ContourView view = ContourByIndex(i);
        slabX.reserve(slabX.size() + view.Points() + 8);
        Walk(xPass, view, view.Closed());
        }

    std::vector<OutlinePointFP> slabXY;
    slabXY.reserve(slabX.size() + 8);
    TClosedContourClipTraverser yPass(slabXY, clipFP, false);
    Traverse(yPass, slabX.data(), unsigned(slabX.size()), true);
    if (slabXY.size() <= 1)
        return;

    Contour& contour = outline.AppendContour();
    contour.SetClosed(true);
    contour.Reserve(unsigned(slabXY.size()));
    for (const OutlinePointFP& p : slabXY)
        contour.AppendPoint(OutlinePoint(Round(p.x), Round(p.y), p.type));
    }

Outline MContour::ClippedContour(const Rect& clip) const
    {
    Outline outline;
    AppendClippedContour(outline, clip);
    return outline;
    }

} // namespace HalvorineCore
