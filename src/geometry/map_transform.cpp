/*
 * Maps between map coordinates and display coordinates through an affine transform and its cached
 * inverse. Display values are in 64ths of a pixel when fine is set, and in whole pixels otherwise.
 * Every mutator edits m_transform and then calls Sync, which recomputes the inverse, the pixels
 * per metre and the thinning step. The projection methods read only these cached values, so any
 * new code that changes m_transform must call Sync afterwards. ProjectContour transforms a contour
 * in place and, when the step exceeds 1, drops points that lie closer together than the step.
 */
#include "geometry/map_transform.h"

#include <algorithm>
#include <cmath>

#include "geometry/path.h"

namespace HalvorineCore {

namespace {

// Fine results stay in these units; coarse results are divided by this value to give pixels.
constexpr double KSubpixels = 64;   // display units per pixel

// Results are truncated toward zero and clamped to 32 bits, so 10.9 gives 10 and -10.9 gives -10.
template<class T> void TransformTruncated(const AffineTransform& t, T& p) noexcept
    {
    // x and y are copied first so that computing p.y still uses the original x after p.x has been
    // overwritten.
    double x = p.x;
    double y = p.y;
    p.x = SaturatedTruncate(t.a * x + t.c * y + t.tx);
    p.y = SaturatedTruncate(t.b * x + t.d * y + t.ty);
    }

bool IsOnCurve(const OutlinePoint& p) noexcept { return p.type == PointType::KOnCurve; }
bool IsOnCurve(const Point&) noexcept { return true; }

/*
Transforms the points in place, dropping each on-curve point (but the last) that lies closer than
step on both axes, in map coordinates, to the last point kept when that is on-curve too. Returns
how many points were written. Differences are taken in 64 bits: a map coordinate minus a step
may leave the 32-bit range.
*/
template<class T> unsigned ThinAndTransform(T* points, unsigned count, const AffineTransform& t, int64_t step) noexcept
    {
    int64_t keptX = int64_t(points[0].x) - step;    // so the first point is always kept
    int64_t keptY = 0;
    bool keptOnCurve = true;
    unsigned written = 0;
    // The loop stops before the last point, which is always written afterwards, so a contour's end
    // is never thinned away; count must be at least 1, and ProjectContour ensures it.
    for (unsigned i = 0; i + 1 < count; i++)
        {
        T p = points[i];
        bool onCurve = IsOnCurve(p);
        // Off-curve points are never dropped, nor is the point after one. With step 4 and (0, 0)
        // kept, (3, -2) is dropped, but (5, 0) is kept because |5| is not below 4.
        if (onCurve && keptOnCurve && std::abs(p.x - keptX) < step && std::abs(p.y - keptY) < step)
            continue;
        keptX = p.x;
        keptY = p.y;
        keptOnCurve = onCurve;
        TransformTruncated(t, p);
        // written never passes i, so writing in place never overwrites a point still to be read.
        points[written++] = p;
        }
    T last = points[count - 1];
    TransformTruncated(t, last);
    points[written++] = last;
    return written;
    }

} // namespace

void MapTransform::Sync()
    {
    m_inverse = m_transform;
    m_inverse.Invert();
    Point2<double> origin(0, 0);
    // (32, 0) is one metre in map coordinates. With 2 display units per map unit, d has length 64,
    // giving 1 pixel per metre and a step of 1.
    Point2<double> metre(32, 0);
    m_transform.Transform(origin);
    m_transform.Transform(metre);
    Point2<double> d = metre - origin;
    m_pixelsPerMetre = std::sqrt(d.x * d.x + d.y * d.y) / KSubpixels;
    // At least 1 even for a transform of NaNs, so that thinning always has a positive step.
    m_resolutionStep = m_pixelsPerMetre >= 1 ? 1 : std::max(1, SaturatedTruncate(1 / m_pixelsPerMetre));
    }

// Rounds to nearest with saturation, unlike the truncation used when thinning.
void MapTransform::Project(const Point& map, Point& display, bool fine) const noexcept
    {
    Point2<double> p(map);
    Project(p, p, fine);
    display = Point(SaturatedRound(p.x), SaturatedRound(p.y));
    }

void MapTransform::Project(const Point2<double>& map, Point2<double>& display, bool fine) const noexcept
    {
    Point2<double> p = map;
    m_transform.Transform(p);
    if (!fine)
        {
        p.x /= KSubpixels;
        p.y /= KSubpixels;
        }
    display = p;
    }

void MapTransform::ProjectRect(const Rect& map, Rect& display, bool fine) const noexcept
    {
    // All four corners are projected because a rotated transform turns the rectangle; the result
    // is the box around the turned corners, and a 45° turn makes a square's box wider.
    const Point corner[4] = { map.min, map.max, Point(map.min.x, map.max.y), Point(map.max.x, map.min.y) };
    Point p;
    Project(corner[0], p, fine);
    Rect r(p, p);
    for (int i = 1; i < 4; i++)
        {
        Project(corner[i], p, fine);
        r.Combine(p);
        }
    display = r;
    }

void MapTransform::ProjectRect(const RectFP& map, RectFP& display, bool fine) const noexcept
    {
    RectFP r = map;
    m_transform.Transform(r);
    if (!fine)
        r = RectFP(r.min.x / KSubpixels, r.min.y / KSubpixels, r.max.x / KSubpixels, r.max.y / KSubpixels);
    display = r;
    }

void MapTransform::Inverse(const Point& display, Point& map, bool fine) const noexcept
    {
    Point2<double> p(display);
    Inverse(p, p, fine);
    map = Point(SaturatedRound(p.x), SaturatedRound(p.y));
    }

void MapTransform::Inverse(const Point2<double>& display, Point2<double>& map, bool fine) const noexcept
    {
    Point2<double> p = display;
    if (!fine)
        {
        p.x *= KSubpixels;
        p.y *= KSubpixels;
        }
    m_inverse.Transform(p);
    map = p;
    }

void MapTransform::InverseRect(Rect display, Rect& map, bool fine) const noexcept
    {
    // Pixels become 64ths in doubles, which cannot overflow as a shift of the integers could.
    const Point2<double> corner[4] = { Point2<double>(display.min), Point2<double>(display.max),
                                       Point2<double>(display.min.x, display.max.y), Point2<double>(display.max.x, display.min.y) };
    // r is seeded from the first corner rather than a default rectangle, so the result covers only
    // the projected corners.
    Rect r;
    for (int i = 0; i < 4; i++)
        {
        Point2<double> p;
        Inverse(corner[i], p, fine);
        Point q(SaturatedRound(p.x), SaturatedRound(p.y));
        if (i == 0)
            r = Rect(q, q);
        else
            r.Combine(q);
        }
    map = r;
    }

void MapTransform::InverseRect(RectFP display, RectFP& map, bool fine) const noexcept
    {
    if (!fine)
        display = RectFP(display.min.x * KSubpixels, display.min.y * KSubpixels, display.max.x * KSubpixels, display.max.y * KSubpixels);
    m_inverse.Transform(display);
    map = display;
    }

void MapTransform::ProjectContour(MWritableContour& contour) const
    {
    OutlinePoint* outlinePoints = contour.OutlinePointData();
    // When outline point data exists it is used, and plain point data is ignored.
    HalvorineCore::Point* points = outlinePoints ? nullptr : contour.PointData();
    unsigned count = contour.Points();
    if ((!outlinePoints && !points) || count == 0)
        return;

    // With a step of 1 every point is transformed and none is dropped.
    if (m_resolutionStep == 1)
        {
        if (outlinePoints)
            {
            for (unsigned i = 0; i < count; i++)
                {
                // Only x and y are replaced, so each point keeps its type.
                HalvorineCore::Point p = outlinePoints[i].ToPoint();
                m_transform.Transform(p);
                outlinePoints[i].x = p.x;
                outlinePoints[i].y = p.y;
                }
            }
        else
            {
            for (unsigned i = 0; i < count; i++)
                m_transform.Transform(points[i]);
            }
        return;
        }

    unsigned written = outlinePoints ? ThinAndTransform(outlinePoints, count, m_transform, m_resolutionStep)
                                     : ThinAndTransform(points, count, m_transform, m_resolutionStep);
    // The contour is shortened only when thinning actually dropped points.
    if (written < count)
        contour.ReduceSizeTo(written);
    }

MapTransform MapTransform::Interpolate(const MapTransform& other, double t) const
    {
    // Copying *this and then calling Sync recomputes the inverse and step for the interpolated
    // transform.
    MapTransform result = *this;
    result.m_transform = m_transform.Interpolate(other.m_transform, t);
    result.Sync();
    return result;
    }

void MapTransform::ReflectY()
    {
    m_transform.Scale(1, -1);
    Sync();
    }

void MapTransform::Translate(double dx, double dy, bool fine)
    {
    if (!fine)
        {
        dx *= KSubpixels;
        dy *= KSubpixels;
        }
    m_transform.tx += dx;
    m_transform.ty += dy;
    Sync();
    }

void MapTransform::TranslateMapCoords(double dx, double dy)
    {
    // Unlike Translate, which adds display units to tx and ty, this shift in map coordinates goes
    // through Prefix.
    m_transform.Prefix(AffineTransform(1, 0, 0, 1, dx, dy));
    Sync();
    }

void MapTransform::RotateAndZoom(double angle, double zoom, double x, double y)
    {
    // Nothing changes here, so the cached values stay valid without a Sync.
    if (angle == 0 && zoom == 1)
        return;
    // The pivot (x, y) is in pixels, so it is multiplied by 64 to match the offset, which is in
    // display units.
    m_transform.tx -= KSubpixels * x;
    m_transform.ty -= KSubpixels * y;
    if (angle != 0)
        m_transform.Rotate(angle);
    if (zoom != 1)
        m_transform.Scale(zoom, zoom);
    m_transform.tx += KSubpixels * x;
    m_transform.ty += KSubpixels * y;
    Sync();
    }

void MapTransform::SetRotation(double angle, double x, double y)
    {
    // Turns by the difference from the current angle; from 0.5 to 0.2 it turns by -0.3.
    RotateAndZoom(angle - Rotation(), 1, x, y);
    }

double MapTransform::Rotation() const noexcept
    {
    double a = m_transform.a;
    double b = m_transform.b;
    double r = std::sqrt(a * a + b * b);
    if (r == 0)
        return 0;
    // acos gives 0 to π, and b's sign picks the half, so the result lies in -π to π; a = 0, b = -1
    // gives -π/2. The clamp keeps rounding error from pushing the cosine past ±1.
    double angle = std::acos(std::clamp(a / r, -1.0, 1.0));
    return b < 0 ? -angle : angle;
    }

} // namespace HalvorineCore
