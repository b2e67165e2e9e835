/*
 * Implements MPath queries over a path's points: bounds, containment in a rectangle, clip
 * classification, curve detection, counts, end point, length, point at a length, area, centroid
 * and equality, along with appending one contour to another. Each routine visits the contours by
 * index and reaches their points through WithPoints, which hands a generic lambda the contour's
 * typed point array and its count, so one body serves either storage kind. The helpers in the
 * anonymous namespace test, compare and copy points over those array types.
 */
#include "geometry/detail/contour_points.h"
#include "geometry/path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>

namespace HalvorineCore {

namespace {

using Detail::ToDouble;
using Detail::TypeOf;
using Detail::WithPoints;

Point FirstPoint(const ContourView& view)
    {
    // p[0] is read without checking n, so callers pass only a contour that has points.
    return WithPoints(view, [](auto* p, unsigned) { return Point(p[0].x, p[0].y); });
    }

Point LastPoint(const ContourView& view)
    {
    // End calls this only on a contour whose count is nonzero, so n - 1 is a valid index.
    return WithPoints(view, [](auto* p, unsigned n) { return Point(p[n - 1].x, p[n - 1].y); });
    }

constexpr bool Within(const Rect& r, int32_t x, int32_t y)
    {
    // The box is closed: points on the max edges count as inside.
    return x >= r.min.x && x <= r.max.x && y >= r.min.y && y <= r.max.y;
    }

template<class A, class B> bool SamePoints(const A* a, const B* b, unsigned n)
    {
    // The two arrays may be of different point types. Coordinates and point type must both match,
    // and n is the count of each.
    for (unsigned i = 0; i < n; i++)
        if (a[i].x != b[i].x || a[i].y != b[i].y || TypeOf(a[i]) != TypeOf(b[i]))
            return false;
    return true;
    }

// Whether p points into the array [base, base + count); std::less orders unrelated pointers.
template<class T> bool PointsInto(const T* p, const T* base, unsigned count)
    {
    std::less<const T*> less;
    // A null base means there is no array that p could point into.
    return base && !less(p, base) && less(p, base + count);
    }

template<class From> void CopyInto(OutlinePoint* to, const From* from, unsigned n)
    {
    for (unsigned i = 0; i < n; i++)
        to[i] = OutlinePoint(from[i].x, from[i].y, TypeOf(from[i]));
    }

template<class From> void CopyInto(Point* to, const From* from, unsigned n)
    {
    for (unsigned i = 0; i < n; i++)
        to[i] = Point(from[i].x, from[i].y);
    }

} // namespace

// An empty path gives a default Rect. If contours exist but none has a point, the extremes stay at
// their starting values, leaving min above max.
Rect MPath::CBox() const
    {
    unsigned contours = Contours();
    if (contours == 0)
        return Rect();
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (unsigned c = 0; c < contours; c++)
        WithPoints(ContourByIndex(c), [&](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                {
                minX = std::min(minX, p[i].x);
                maxX = std::max(maxX, p[i].x);
                minY = std::min(minY, p[i].y);
                maxY = std::max(maxY, p[i].y);
                }
            });
    return Rect(minX, minY, maxX, maxY);
    }

bool MPath::CBoxBiggerThan(int size) const
    {
    // The loop stops at the first point that makes the running extent exceed size. Points at x 0
    // and 11 with size 10 give 11 > 10, so the result is true before the rest is read.
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        bool bigger = WithPoints(ContourByIndex(c), [&](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                {
                minX = std::min(minX, p[i].x);
                maxX = std::max(maxX, p[i].x);
                minY = std::min(minY, p[i].y);
                maxY = std::max(maxY, p[i].y);
                // In 64 bits: the extent of the full 32-bit range does not fit in an int.
                if (int64_t(maxX) - minX > size || int64_t(maxY) - minY > size)
                    return true;
                }
            return false;
            });
        if (bigger)
            return true;
        }
    return false;
    }

bool MPath::IsContainedIn(const Rect& r) const
    {
    // A Rect::Largest contains every point, so no scan is needed. A path without points is also
    // contained.
    if (r == Rect::Largest())
        return true;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        bool inside = WithPoints(ContourByIndex(c), [&r](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                if (!Within(r, p[i].x, p[i].y))
                    return false;
            return true;
            });
        if (!inside)
            return false;
        }
    return true;
    }

// Returns 0 when no point lies outside r (or r is Rect::Largest, or there are no contours). It
// returns 1 when a point lies outside and no curve point was found, and 2 when both were found.
int MPath::ClipType(const Rect& r) const
    {
    if (r == Rect::Largest())
        return 0;
    unsigned contours = Contours();
    if (contours == 0)
        return 0;
    // When MayHaveCurves is false, no curve point is sought, so the scan settles at the first
    // outside point.
    const bool curvesPossible = MayHaveCurves();
    bool outside = false;
    bool curves = false;
    for (unsigned c = 0; c < contours; c++)
        {
        ContourView view = ContourByIndex(c);
        const OutlinePoint* outlinePoints = view.OutlinePointData();
        unsigned n = view.Points();
        if (!outside)
            {
            // Looking for a point outside r, and meanwhile for a curve point.
            bool settled = WithPoints(view, [&](auto* p, unsigned count)
                {
                for (unsigned i = 0; i < count; i++)
                    {
                    if (curvesPossible && !curves && TypeOf(p[i]) != PointType::KOnCurve)
                        {
                        curves = true;
                        if (outside)
                            return true;
                        }
                    if (!outside && !Within(r, p[i].x, p[i].y))
                        {
                        outside = true;
                        if (curves || !curvesPossible)
                            return true;
                        }
                    }
                return false;
                });
            if (settled)
                break;
            }
        else if (outlinePoints)
            {
            // Clipping is needed; only the presence of a curve point remains open.
            for (unsigned i = 0; i < n && !curves; i++)
                curves = outlinePoints[i].type != PointType::KOnCurve;
            if (curves)
                break;
            }
        }
    if (!outside)
        return 0;
    return curves ? 2 : 1;
    }

// Only contours with outline point data are examined. A contour stored as plain points adds no
// curve point.
bool MPath::HasCurves() const
    {
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        ContourView view = ContourByIndex(c);
        const OutlinePoint* p = view.OutlinePointData();
        if (!p)
            continue;
        unsigned n = view.Points();
        for (unsigned i = 0; i < n; i++)
            if (p[i].type != PointType::KOnCurve)
                return true;
        }
    return false;
    }

unsigned MPath::PointCount() const
    {
    unsigned total = 0;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        total += ContourByIndex(c).Points();
    return total;
    }

bool MPath::IsEmpty() const
    {
    // Also true when there are contours but none of them has a point.
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        if (ContourByIndex(c).Points() != 0)
            return false;
    return true;
    }

bool MPath::IsPoint() const
    {
    // Two contours, one empty and one of a single point, give false.
    return Contours() == 1 && ContourByIndex(0).Points() == 1;
    }

std::optional<Point> MPath::End() const
    {
    // The scan runs backward so that trailing empty contours are skipped; the result is nullopt
    // when no contour has a point.
    for (unsigned c = Contours(); c > 0; c--)
        {
        ContourView view = ContourByIndex(c - 1);
        if (view.Points() != 0)
            return LastPoint(view);
        }
    return std::nullopt;
    }

int MPath::MaxDistanceFromOrigin() const
    {
    // m is the largest absolute coordinate, held in 64 bits so that abs(INT32_MIN) fits. m = 100
    // gives (14200 + 99) / 100 = 142.
    int64_t m = 0;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        WithPoints(ContourByIndex(c), [&m](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                m = std::max({ m, std::abs(int64_t(p[i].x)), std::abs(int64_t(p[i].y)) });
            });
    // m x 1.42 rounded up. In 64 bits and saturated: beyond m = 15,123,123 the bound no longer fits
    // in an int.
    return int(std::min<int64_t>((m * 142 + 99) / 100, INT32_MAX));
    }

// Contours must match in count, closedness and point count, and their points must match in order
// in coordinates and type. The storage kind may differ between the two paths.
bool MPath::operator==(const MPath& other) const
    {
    unsigned contours = Contours();
    if (other.Contours() != contours)
        return false;
    for (unsigned c = 0; c < contours; c++)
        {
        ContourView a = ContourByIndex(c);
        ContourView b = other.ContourByIndex(c);
        if (a.Closed() != b.Closed() || a.Points() != b.Points())
            return false;
        // The nested WithPoints calls pair each storage type of a with each of b. Sharing n is
        // sound because the point counts were checked equal.
        bool same = WithPoints(a, [&b](auto* pa, unsigned n)
            {
            return WithPoints(b, [pa, n](auto* pb, unsigned) { return SamePoints(pa, pb, n); });
            });
        if (!same)
            return false;
        }
    return true;
    }

void MWritableContour::AppendContour(const ContourView& v)
    {
    const unsigned n = v.Points();
    // Appending an empty view changes nothing.
    if (n == 0)
        return;
    const unsigned old = Points();

    // v may view this very contour, whose array SetSize may move: note where v starts within it so
    // that the points are read from their new place.
    ptrdiff_t aliasOffset = -1;
    if (v.HasOutlinePoints())
        {
        const OutlinePoint* own = OutlinePointData();
        if (PointsInto(v.OutlinePointData(), own, old))
            aliasOffset = v.OutlinePointData() - own;
        }
    else
        {
        const HalvorineCore::Point* own = PointData();
        if (PointsInto(v.PointData(), own, old))
            aliasOffset = v.PointData() - own;
        }

    // SetSize may leave fewer points than requested; only the points gained are filled, and if the
    // contour did not grow, nothing is copied.
    SetSize(old + n);
    const unsigned now = Points();
    if (now <= old)
        return;
    const unsigned count = std::min(n, now - old);

    OutlinePoint* outlineStore = OutlinePointData();
    HalvorineCore::Point* pointStore = PointData();
    ContourView source = v;
    // The source is rebuilt on the new array at the same offset. A view of points 2 onward of this
    // contour is then read from store + 2 after the resize.
    if (aliasOffset >= 0)
        source = v.HasOutlinePoints() ? ContourView(outlineStore + aliasOffset, count, v.Closed())
                                      : ContourView(pointStore + aliasOffset, count, v.Closed());

    // Outline storage keeps each point's type, point storage drops it, and any other contour is
    // written one point at a time through SetPoint.
    if (outlineStore)
        WithPoints(source, [&](auto* p, unsigned) { CopyInto(outlineStore + old, p, count); });
    else if (pointStore)
        WithPoints(source, [&](auto* p, unsigned) { CopyInto(pointStore + old, p, count); });
    else
        {
        // A contour without a directly writable array.
        for (unsigned i = 0; i < count; i++)
            SetPoint(old + i, source.Point(i));
        }
    }

// Computes the area-weighted centroid of all contours of three or more points, each closed
// implicitly from its last point to its first. With no points it returns the default point; with
// zero total signed area it returns the first point.
Point2<double> MPath::CenterOfGravity() const
    {
    unsigned contours = Contours();
    unsigned c = 0;
    while (c < contours && ContourByIndex(c).Points() == 0)
        c++;
    if (c == contours)
        return Point2<double>();
    // Working relative to the first point keeps the products small where the coordinates are large.
    const Point2<double> origin(FirstPoint(ContourByIndex(c)));
    double sum = 0;
    Point2<double> moment;
    for (; c < contours; c++)
        WithPoints(ContourByIndex(c), [&](auto* p, unsigned n)
            {
            // Fewer than three points enclose no area and add nothing.
            if (n < 3)
                return;
            Point2<double> a = ToDouble(p[n - 1]) - origin;
            for (unsigned i = 0; i < n; i++)
                {
                Point2<double> b = ToDouble(p[i]) - origin;
                // k is twice the signed area of the triangle formed by the origin, a and b. For
                // (0, 0), (3, 0), (0, 3) only the last edge gives k = 9, with moment (27, 27), so
                // the centroid is 27 / 27 = (1, 1).
                double k = a.x * b.y - a.y * b.x;
                sum += k;
                moment += (a + b) * k;
                a = b;
                }
            });
    if (sum == 0)
        return origin;
    return Point2<double>(origin.x + moment.x / (3 * sum), origin.y + moment.y / (3 * sum));
    }

// Sums the segment lengths within each contour. The closing segment of a closed contour and the
// gaps between contours are not counted.
double MPath::Length() const
    {
    double total = 0;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        WithPoints(ContourByIndex(c), [&total](auto* p, unsigned n)
            {
            for (unsigned i = 1; i < n; i++)
                {
                double dx = double(p[i].x) - p[i - 1].x;
                double dy = double(p[i].y) - p[i - 1].y;
                total += std::sqrt(dx * dx + dy * dy);
                }
            });
    return total;
    }

// Accumulates segment lengths in path order. When point is given, it stops at the first segment
// whose running total reaches the target, returning that total. Otherwise, or when the target lies
// beyond the path, it returns the full length.
double MPath::LengthHelper(double distance, Point2<double>* point) const
    {
    // A negative distance acts as 0, which gives the start of the first segment.
    const double target = std::max(distance, 0.0);
    double total = 0;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        bool reached = WithPoints(ContourByIndex(c), [&](auto* p, unsigned n)
            {
            // Set before the walk, so a target beyond every segment leaves point at the last point
            // of the last contour that has points.
            if (point && n > 0)
                *point = ToDouble(p[n - 1]);
            for (unsigned i = 1; i < n; i++)
                {
                Point2<double> a = ToDouble(p[i - 1]);
                Point2<double> b = ToDouble(p[i]);
                Point2<double> d = b - a;
                double length = std::sqrt(d.x * d.x + d.y * d.y);
                total += length;
                if (point && total >= target)
                    {
                    *point = length > 0 ? b - d * ((total - target) / length) : a;
                    return true;
                    }
                }
            return false;
            });
        if (reached)
            return total;
        }
    return total;
    }

Point2<double> MPath::PointAtLength(double distance) const
    {
    Point2<double> point;
    // A path without points leaves the default-constructed point.
    LengthHelper(distance, &point);
    return point;
    }

// Computes the signed area by the trapezoid formula over each contour of three or more points,
// closing it implicitly. The sign follows each contour's winding, so contours of opposite winding
// subtract.
double MPath::Area() const
    {
    double total = 0;
    unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        WithPoints(ContourByIndex(c), [&total](auto* p, unsigned n)
            {
            if (n < 3)
                return;
            // Relative to the last point, which makes the first edge's start (0, 0).
            const Point2<double> r = ToDouble(p[n - 1]);
            Point2<double> previous;
            for (unsigned i = 0; i < n; i++)
                {
                Point2<double> current = ToDouble(p[i]) - r;
                // For the square (0, 0), (10, 0), (10, 10), (0, 10), relative to (0, 10), only the
                // third edge adds (0 + 10) * (10 + 10) = 200, so the result is 100.
                total += (current.y - previous.y) * (previous.x + current.x);
                previous = current;
                }
            });
    return total * 0.5;
    }

} // namespace HalvorineCore
