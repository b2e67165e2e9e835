/*
 * Turns stored contour points into straight segments, and appends points to owning contours.
 * ViewPoint reads a view whether it holds OutlinePoints or plain Points. LineIter uses it to walk
 * segments from index 0 up to the point count. The Contour and OnCurveContour appenders round
 * doubles or convert pixels to 64ths, and some of them drop a point repeating the last one.
 */
#include "geometry/path.h"

#include "geometry/affine_transform.h"

namespace HalvorineCore {

namespace {

// The point at index from whichever storage the view holds; an OutlinePoint loses its type.
Point ViewPoint(const ContourView& view, unsigned index)
    {
    const OutlinePoint* outline = view.OutlinePointData();
    return outline ? outline[index].ToPoint() : view.PointData()[index];
    }

// Pixels to 64ths: (1.5, 0.25) becomes (96, 16).
Point Rounded64ths(const Point2<double>& p)
    {
    return Point(SaturatedRound(p.x * 64), SaturatedRound(p.y * 64));
    }

} // namespace

ContourView::LineIter::LineIter(const ContourView& view, unsigned index):
    m_view(&view),
    m_index(index)
    {
    // A nonzero index is an end marker, so no points are read.
    if (index != 0)
        return;
    unsigned count = view.Points();
    // With fewer than two points the iterator starts equal to the end marker, giving no segments.
    if (count < 2)
        {
        m_index = count;
        return;
        }
    HalvorineCore::Point first = ViewPoint(view, 0);
    HalvorineCore::Point last = ViewPoint(view, count - 1);
    // A closing segment of zero length is skipped by starting on the first open segment.
    if (view.Closed() && last != first)
        {
        m_start = last;
        m_end = first;
        }
    else
        {
        m_start = first;
        m_end = ViewPoint(view, 1);
        m_index = 1;
        }
    }

ContourView::LineIter& ContourView::LineIter::operator++()
    {
    m_index++;
    // At Points() the iterator equals the end marker, and Start and End keep the last segment.
    if (m_index < m_view->Points())
        {
        m_start = m_end;
        m_end = ViewPoint(*m_view, m_index);
        }
    return *this;
    }

void Contour::AppendPoint(const OutlinePoint& point)
    {
    // Only an on-curve point repeating an on-curve last point is dropped; repeated control points
    // stay.
    if (point.type == PointType::KOnCurve && !m_points.empty())
        {
        const OutlinePoint& last = m_points.back();
        if (last.type == PointType::KOnCurve && last.x == point.x && last.y == point.y)
            return;
        }
    m_points.push_back(point);
    }

void Contour::AppendPoint(double x, double y, PointType type)
    {
    // Unlike the OutlinePoint overload, this appends even a duplicate.
    m_points.emplace_back(SaturatedRound(x), SaturatedRound(y), type);
    }

void Contour::AppendPoint64ths(const Point2<double>& point, PointType type)
    {
    m_points.emplace_back(Rounded64ths(point), type);
    }

void Contour::AppendTransformedPoint64ths(const AffineTransform& transform, const Point2<double>& point, PointType type)
    {
    Point2<double> p = point;
    transform.Transform(p);
    m_points.emplace_back(Rounded64ths(p), type);
    }

void OnCurveContour::AppendPoint(const OutlinePoint& point)
    {
    if (!m_points.empty() && m_points.back().x == point.x && m_points.back().y == point.y)
        return;
    m_points.emplace_back(point.x, point.y);
    }

void OnCurveContour::AppendPoint(double x, double y)
    {
    m_points.emplace_back(SaturatedRound(x), SaturatedRound(y));
    }

void OnCurveContour::AppendPoint64ths(const Point2<double>& point)
    {
    m_points.push_back(Rounded64ths(point));
    }

void OnCurveContour::AppendTransformedPoint64ths(const AffineTransform& transform, const Point2<double>& point)
    {
    Point2<double> p = point;
    transform.Transform(p);
    m_points.push_back(Rounded64ths(p));
    }

void OnCurveContour::AppendPointMerging(const OutlinePoint& point)
    {
    size_t n = m_points.size();
    if (n > 0 && m_points[n - 1].x == point.x && m_points[n - 1].y == point.y)
        return;
    if (n >= 2)
        {
        HalvorineCore::Point& last = m_points[n - 1];
        const HalvorineCore::Point& before = m_points[n - 2];
        // A point continuing the vertical or horizontal line of the last two moves the last point:
        // (0,0),(0,5) plus (0,9) gives (0,0),(0,9).
        if ((point.x == last.x && last.x == before.x) || (point.y == last.y && last.y == before.y))
            {
            last = point.ToPoint();
            return;
            }
        }
    m_points.emplace_back(point.x, point.y);
    }

} // namespace HalvorineCore
