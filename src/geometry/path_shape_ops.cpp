/*
 * Builds new outlines from an MPath's contours for hull, smoothing, truncation, transformation,
 * grid interpolation and flattening, measures spherical area and length, and simplifies a writable
 * contour in place. Each MPath operation walks ContourByIndex in order and appends to a fresh
 * Outline, leaving the source as it is. Several of them drop contours that come out empty or too
 * short, so result indexes need not match source indexes. A contour stores either OutlinePoint or
 * plain Point data, which PointAt and WithPoints hide. Smoothing slides a window of four TVertex
 * records along each contour and asks Curved of each neighbouring pair.
 */
#include "geometry/detail/contour_points.h"
#include "geometry/path_shape_ops.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "core/result.h"
#include "geometry/affine_transform.h"
#include "geometry/projection.h"
#include "geometry/simplify.h"
#include "geometry/spherical.h"

namespace HalvorineCore {

namespace {

using Detail::TypeOf;
using Detail::WithPoints;

// Reads one point from whichever array the contour holds: the typed OutlinePoint array when
// present, otherwise the plain Point array converted to an OutlinePoint. index must be below the
// contour's point count; nothing here checks it.
OutlinePoint PointAt(const ContourView& view, unsigned index)
    {
    const OutlinePoint* points = view.OutlinePointData();
    return points ? points[index] : OutlinePoint(view.PointData()[index]);
    }

/** Whether smoothing joins the two neighbouring vertices by a curve. */
bool Curved(const TVertex& a, const TVertex& b)
    {
    // Two vertices that turn in opposite directions make an S-bend, so the segment between them
    // stays straight even when both turns are gentle.
    return a.gentle && b.gentle && a.turnsRight == b.turnsRight;
    }

// Appends where a segment crosses the grid lines of one axis: pa and da are the start and extent
// along that axis, the one the segment runs further along; pb and db those along the other, from
// which the other coordinate of each crossing is found.
template<class Make>
void AppendGridCrossings(Contour& contour, int64_t pa, int64_t pb, int64_t da, int64_t db, int64_t grid, Make make)
    {
    // Only an extent longer than one grid step gets crossings. From (0,0) to (10,4) with grid 3, x
    // runs further and da is 10. a starts at 0, giving the start itself again, and then (3,1),
    // (6,2) and (9,4), with y rounded from 1.2, 2.4 and 3.6. At a = 12 the test a < 10 fails, so
    // the segment's end is left for the caller to append.
    if (da > grid)
        {
        // The smallest multiple of grid at or above pa; the remainder decides for negative pa too.
        const int64_t r = pa % grid;
        // C++ % keeps the sign of pa: pa = 7 with grid 5 gives r 2 and a 10; pa = -7 gives r -2
        // and a -5.
        int64_t a = r == 0 ? pa : r > 0 ? pa - r + grid : pa - r;
        for (; a < pa + da; a += grid)
            contour.AppendPointEvenIfSame(make(a, Round(double(pb) + double(a - pa) / double(da) * double(db))));
        }
    else if (-da > grid)
        {
        // Mirror case for a segment running towards smaller values. a starts at the largest
        // multiple of grid at or below pa, so pa = 7 with grid 5 gives 5 and pa = -7 gives -10,
        // and a steps down while still beyond pa + da.
        const int64_t r = pa % grid;
        int64_t a = r == 0 ? pa : r > 0 ? pa - r : pa - r - grid;
        for (; a > pa + da; a -= grid)
            contour.AppendPointEvenIfSame(make(a, Round(double(pb) + double(a - pa) / double(da) * double(db))));
        }
    }

// Rebuilds one contour with grid crossings between its points. A closed contour starts with the
// segment from its last point back to the first, so the closing segment is interpolated too and
// each original point follows the crossings that lead up to it. An open one appends its first
// point alone and starts at the segment into point 1. n must be at least 1, because points[n - 1]
// is read first.
template<class P> void InterpolateContour(Contour& contour, const P* points, unsigned n, bool closed, int64_t grid)
    {
    unsigned first = 0;
    P previous = points[n - 1];
    if (!closed)
        {
        contour.AppendPointEvenIfSame(OutlinePoint(points[0].x, points[0].y, TypeOf(points[0])));
        previous = points[0];
        first = 1;
        }
    for (unsigned i = first; i < n; i++)
        {
        const P& q = points[i];
        // Differences are taken in 64 bits because two 32-bit coordinates can differ by more than
        // the 32-bit range.
        const int64_t dx = int64_t(q.x) - previous.x;
        const int64_t dy = int64_t(q.y) - previous.y;
        // Stepping along the axis with the larger extent gives at most one crossing per grid line;
        // a tie steps along y. A zero-length segment fails both extent tests in
        // AppendGridCrossings, so it never reaches the division by da.
        if (std::llabs(dx) > std::llabs(dy))
            AppendGridCrossings(contour, previous.x, previous.y, dx, dy, grid,
                                [](int64_t x, int32_t y) { return OutlinePoint(int32_t(x), y); });
        else
            AppendGridCrossings(contour, previous.y, previous.x, dy, dx, grid,
                                [](int64_t y, int32_t x) { return OutlinePoint(x, int32_t(y)); });
        // Each original point keeps its own type, while crossings are made without a type
        // argument.
        contour.AppendPointEvenIfSame(OutlinePoint(q.x, q.y, TypeOf(q)));
        previous = q;
        }
    }

/** Streams a contour's points to the spherical measures, converted to degrees one at a time. */
class DegreesSource
    {
    public:
    // Holds references, so the contour view and projection must outlive the source.
    DegreesSource(const ContourView& view, const Projection& projection) noexcept: m_view(view), m_projection(projection) { }
    // Returns the next point converted by the projection's Inverse, or null once every point has
    // been given. The pointer refers to m_point, so it is valid only until the next call.
    const Point2<double>* operator()()
        {
        if (m_index >= m_view.Points())
            return nullptr;
        const OutlinePoint p = PointAt(m_view, m_index++);
        m_point = m_projection.Inverse(Point2<double>(p.x, p.y));
        return &m_point;
        }

    private:
    const ContourView& m_view;
    const Projection& m_projection;
    unsigned m_index = 0;
    Point2<double> m_point;
    };

} // namespace

// The smoothing window builds these for indices from -1 up to count + 2. On a closed contour an
// index just outside the range wraps once, so -1 means count - 1 and count means 0. On an open
// contour such an index leaves every field at its default, which is not gentle and so never
// curved.
TVertex::TVertex(const ContourView& contour, int index, int count)
    {
    const bool closed = contour.Closed();
    if (index < 0 || index >= count)
        {
        if (!closed)
            return;
        index = index < 0 ? index + count : index - count;
        // Wrapping once is all the window of smoothing needs; anything further stays all zero.
        if (index < 0 || index >= count)
            return;
        }
    // The first point of an open contour has no previous point, so previous stays at its zero
    // default.
    const bool openStart = index == 0 && !closed;
    if (!openStart)
        previous = PointAt(contour, unsigned(index == 0 ? count - 1 : index - 1));
    current = PointAt(contour, unsigned(index));
    // The last point of an open contour has no next point; it counts as gentle with no turn
    // measured, so dx and dy stay zero.
    if (index == count - 1 && !closed)
        {
        gentle = true;
        return;
        }
    next = PointAt(contour, unsigned(index + 1 == count ? 0 : index + 1));
    // An open start counts as gentle too, but it keeps next so that the following segment can be
    // built.
    if (openStart)
        {
        gentle = true;
        return;
        }

    // dx and dy are saturated to 32 bits; the turn test below uses the unsaturated 64-bit
    // differences.
    const int64_t outX = int64_t(next.x) - current.x;
    const int64_t outY = int64_t(next.y) - current.y;
    dx = SaturatedInt32(outX);
    dy = SaturatedInt32(outY);
    // Differences need 33 bits and their products 66: in doubles they cannot overflow.
    const double inX = double(int64_t(current.x) - previous.x);
    const double inY = double(int64_t(current.y) - previous.y);
    const double dot = inX * double(outX) + inY * double(outY);
    const double inLength = std::sqrt(inX * inX + inY * inY);
    const double outLength = std::sqrt(double(outX) * double(outX) + double(outY) * double(outY));
    // Gentle means the direction changes by at most about 45 degrees, since cos 45° is about
    // 0.7071. Incoming (10,0) and outgoing (10,10) give dot 100 over 10 times 14.142, which is
    // 0.7071 and so gentle. dot > 0 is tested first, so a zero-length edge, whose dot is 0, never
    // reaches the division.
    gentle = dot > 0 && dot / (inLength * outLength) >= 0.707;
    // The sign of the cross product of the incoming and outgoing vectors gives the turn; for the
    // example above it is 10·10 − 0·10 = 100, so turnsRight is false.
    turnsRight = inX * double(outY) - inY * double(outX) < 0;
    }

// Each move opens a new contour carrying the closed flag set last by SetClosed; coordinates are
// rounded and saturated into the 32-bit range.
void TFlatPathTraverser::FlatMoveTo(const Point2<double>& point)
    {
    m_contour = &m_target->AppendContour();
    m_contour->SetClosed(m_closed);
    m_contour->AppendPoint(OutlinePoint(SaturatedRound(point.x), SaturatedRound(point.y)));
    }

void TFlatPathTraverser::FlatLineTo(const Point2<double>& point)
    {
    // Points that arrive before any move have no contour to join and are dropped.
    if (m_contour)
        m_contour->AppendPoint(OutlinePoint(SaturatedRound(point.x), SaturatedRound(point.y)));
    }

// Contours whose hull has no points are left out, so result contours need not line up with source
// contours.
Outline MPath::ConcaveHull(double size, PolygonOrientation orientation) const
    {
    Outline result;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        Contour hull = ContourByIndex(c).ConcaveHull(size, orientation);
        if (hull.Points() > 0)
            result.AppendContour() = std::move(hull);
        }
    return result;
    }

bool MPath::IsSmoothingNeeded() const
    {
    // A null output makes the helper return at the first curved segment without building anything.
    return SmoothPathHelper(nullptr);
    }

Outline MPath::SmoothPath() const
    {
    Outline result;
    SmoothPathHelper(&result);
    return result;
    }

// Rebuilds each contour with a quadratic control point in every segment whose two end vertices are
// both gentle and turn the same way, and returns whether any such segment exists. With out null it
// only answers that question, returning true as soon as it finds one; with out set it walks every
// contour.
bool MPath::SmoothPathHelper(Outline* out) const
    {
    bool curved = false;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        const bool closed = view.Closed();
        unsigned n = view.Points();
        // A closed contour that repeats its first point at the end loses the repeat, so the
        // closing segment does not have zero length and wrapped indices land on distinct points.
        if (closed && n >= 2 && PointAt(view, n - 1) == PointAt(view, 0))
            n--;
        // Contours with two or fewer distinct points cannot bend and are copied unchanged. This
        // also keeps count at least 3, so a single wrap in TVertex always suffices.
        if (n <= 2)
            {
            if (out)
                out->AppendContour().AppendContour(view);
            continue;
            }

        const int count = int(n);
        // A closed contour has one more segment, the one from its last point back to the first.
        const int segments = closed ? count : count - 1;
        // window[k] is the vertex j - 1 + k.
        TVertex window[4] = { TVertex(view, -1, count), TVertex(view, 0, count), TVertex(view, 1, count), TVertex(view, 2, count) };
        Contour* contour = nullptr;
        if (out)
            {
            contour = &out->AppendContour();
            // Each step appends an optional control point and then the segment's end, so the first
            // point is written before the loop.
            contour->AppendPoint(window[1].current);
            }
        for (int j = 0; j < segments; j++)
            {
            const TVertex& a = window[1];
            const TVertex& b = window[2];
            if (Curved(a, b))
                {
                if (!out)
                    return true;
                curved = true;
                // An end of an open contour has no neighbour beyond it to bend the segment towards:
                // the line there is the segment itself, whose crossing with the other line is the
                // segment's own end, so the segment stays straight and gets no control point.
                const bool openEnd = !closed && (j == 0 || j == segments - 1);
                if (!openEnd)
                    {
                    Point l1Start;
                    Point l1End;
                    // The first control line follows the tangent at a when the segment before is
                    // curved too, so the two curves meet smoothly there; otherwise it extends the
                    // straight incoming segment.
                    if (Curved(window[0], a))
                        {
                        l1Start = a.current.ToPoint();
                        GetVertexTangent(l1End, a.previous.ToPoint(), a.current.ToPoint(), a.next.ToPoint());
                        }
                    else
                        {
                        l1Start = a.previous.ToPoint();
                        l1End = a.current.ToPoint();
                        }
                    // The second control line likewise follows b's outgoing segment, or the
                    // tangent at b when the segment after it is curved.
                    const Point l2Start = b.current.ToPoint();
                    Point l2End = b.next.ToPoint();
                    if (Curved(b, window[3]))
                        GetVertexTangent(l2End, b.previous.ToPoint(), b.current.ToPoint(), b.next.ToPoint());
                    Point crossing;
                    // Parallel control lines have no crossing, and the segment is then left
                    // straight.
                    if (LineIntersection(crossing, l1Start, l1End, l2Start, l2End, nullptr) == 0)
                        contour->AppendPoint(OutlinePoint(crossing, PointType::KQuadraticControl));
                    }
                }
            // a.next is b's point. On the last segment of a closed contour it is point 0 again,
            // which closes the rebuilt contour explicitly.
            if (out)
                contour->AppendPoint(a.next);
            window[0] = window[1];
            window[1] = window[2];
            window[2] = window[3];
            // The window moves on by one vertex. Indices up to count + 2 are needed: a closed
            // contour wraps them, and an open one turns them into all-zero records.
            window[3] = TVertex(view, j + 3, count);
            }
        }
    return curved;
    }

// Pieces with fewer than two points are dropped.
Outline MPath::TruncatedPath(double start, double end) const
    {
    Outline result;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        Contour piece = ContourByIndex(c).TruncatedContour(start, end);
        if (piece.Points() >= 2)
            result.AppendContour() = std::move(piece);
        }
    return result;
    }

// Every point is kept, even one that lands on its neighbour after transforming, so each copy has
// as many points as its source and keeps each point's type. Empty contours are skipped.
Outline MPath::TransformedPath(const AffineTransform& t) const
    {
    Outline result;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        if (view.Points() == 0)
            continue;
        Contour& copy = result.AppendContour();
        copy.SetClosed(view.Closed());
        copy.Reserve(view.Points());
        WithPoints(view, [&](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                {
                Point q(p[i].x, p[i].y);
                t.Transform(q);
                copy.AppendPointEvenIfSame(OutlinePoint(q, TypeOf(p[i])));
                }
            });
        }
    return result;
    }

// result starts at KSuccess and then holds the transformer's code. The first point that fails
// stops the whole operation and returns an empty outline, with the failure code left in result.
Outline MPath::TransformedPath(DrawResult& result, MPointTransformer& transformer, int param) const
    {
    result = DrawResult::KSuccess;
    Outline path;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        if (view.Points() == 0)
            continue;
        Contour& copy = path.AppendContour();
        copy.SetClosed(view.Closed());
        copy.Reserve(view.Points());
        const bool failed = WithPoints(view, [&](auto* p, unsigned n)
            {
            for (unsigned i = 0; i < n; i++)
                {
                Point q(p[i].x, p[i].y);
                result = transformer.Transform(q, param);
                if (result != DrawResult::KSuccess)
                    return true;
                copy.AppendPointEvenIfSame(OutlinePoint(q, TypeOf(p[i])));
                }
            return false;
            });
        if (failed)
            return Outline();
        }
    return path;
    }

Outline MPath::Interpolate(int grid) const
    {
    // A grid below 1 returns a copy. This also keeps the remainder and division in
    // AppendGridCrossings away from a zero or negative step.
    if (grid < 1)
        return Outline(*this);
    Outline result;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        // Contours with fewer than two points have no segment and are left out.
        if (view.Points() < 2)
            continue;
        Contour& contour = result.AppendContour();
        contour.SetClosed(view.Closed());
        WithPoints(view, [&](auto* p, unsigned n) { InterpolateContour(contour, p, n, view.Closed(), grid); });
        }
    return result;
    }

Outline MPath::FlatPath(double tolerance) const
    {
    Outline result;
    // The traverser gets a squared tolerance. Any tolerance under 0.001, including a negative one,
    // is treated as 0.001, whose square is 0.000001.
    TFlatPathTraverser traverser(result, tolerance < 0.001 ? 0.000001 : tolerance * tolerance);
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        // The flag is set before traversing, so each contour the traversal starts takes this
        // view's closed state.
        traverser.SetClosed(view.Closed());
        if (const OutlinePoint* points = view.OutlinePointData())
            Traverse<TFlatPathTraverser, OutlinePoint>(traverser, points, view.Points(), view.Closed());
        else
            Traverse(traverser, view.PointData(), view.Points(), view.Closed());
        }
    return result;
    }

void MPath::GetSphericalAreaAndLength(const Projection& projection, double* area, double* length) const
    {
    // At least one output is required; a call with neither throws KErrorInvalidParameter.
    if (!area && !length)
        throw Result(KErrorInvalidParameter);
    if (area)
        *area = 0;
    if (length)
        *length = 0;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        // Contours with fewer than two points add nothing.
        if (view.Points() < 2)
            continue;
        DegreesSource source(view, projection);
        double contourArea = 0;
        double contourLength = 0;
        // std::ref hands PointSource a reference to the local source, so the calls advance this
        // object's position. The flag passed is true for an open contour.
        HalvorineCore::GetSphericalAreaAndLength(PointSource(std::ref(source)), !view.Closed(), &contourArea, &contourLength);
        if (area)
            *area += contourArea;
        if (length)
            *length += contourLength;
        }
    }

// SimplifyContour works on the stored array in place and returns how many points remain, and only
// then is the contour cut down to that count. A contour with neither point array is left as it is.
void MWritableContour::Simplify(double tolerance)
    {
    const unsigned count = Points();
    unsigned kept = count;
    if (OutlinePoint* points = OutlinePointData())
        kept = SimplifyContour<OutlinePoint>(points, count, Closed(), tolerance);
    else if (HalvorineCore::Point* points = PointData())
        kept = SimplifyContour<HalvorineCore::Point>(points, count, Closed(), tolerance);
    if (kept < count)
        ReduceSizeTo(kept);
    }

} // namespace HalvorineCore
