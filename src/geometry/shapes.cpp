/*
 * Builds cubic Bézier outlines of circles, ellipses, elliptical and circular arcs, regular
 * polygons, rectangles with rounded corners and bands around a segment, storing each point as an
 * OutlinePoint whose coordinates are 64ths of the units the arithmetic works in. Arcs are split
 * into pieces of at most a quarter turn; one piece's start, handles and end are computed and then
 * rotated by the piece angle to give the rest. The Contour::Make methods replace a contour's
 * points wholesale, while the MWritableContour appenders grow its OutlinePoint storage through
 * GrowOutlinePoints and fill the new slots, writing nothing to a contour that stores no
 * OutlinePoints.
 */
#include "geometry/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/affine_transform.h"

namespace HalvorineCore {

namespace {

constexpr PointType KOn = PointType::KOnCurve;
constexpr PointType KCubic = PointType::KCubicControl;

// Keeps a sweep a hair above a quarter turn (rounding) in one piece.
constexpr double KSweepMargin = 0.00001;

/** Into -pi ... pi by one turn at most. */
double NormalizedAngle(double angle) noexcept
    {
    // Only one turn is added or removed, so 4π comes back as 2π, still out of range.
    if (angle > std::numbers::pi)
        return angle - 2 * std::numbers::pi;
    if (angle < -std::numbers::pi)
        return angle + 2 * std::numbers::pi;
    return angle;
    }

// For a sweep in (-π, π], KLongerArc takes the complementary arc turning the other way (π/2
// becomes -3π/2), and a zero sweep becomes a full turn for KLongerArc and KIncreasingAngle but
// stays zero for KDecreasingAngle; any other type keeps the sweep as it is.
double SweepOfType(double sweep, EllipseAngleType type) noexcept
    {
    switch (type)
        {
        case EllipseAngleType::KLongerArc:
            return sweep <= 0 ? sweep + 2 * std::numbers::pi : sweep - 2 * std::numbers::pi;
        case EllipseAngleType::KIncreasingAngle:
            return sweep <= 0 ? sweep + 2 * std::numbers::pi : sweep;
        case EllipseAngleType::KDecreasingAngle:
            return sweep > 0 ? sweep - 2 * std::numbers::pi : sweep;
        default:
            return sweep;
        }
    }

/** The number of cubic pieces, of at most a quarter turn each, for a sweep of up to a full turn. */
int ArcPieces(double sweep) noexcept
    {
    // A full turn gives int(3.99999) + 1 = 4 pieces; a sweep of exactly π/2, or a hair more, gives
    // 1; a zero sweep gives int(-0.000006) + 1 = 1.
    return int((std::fabs(sweep) - KSweepMargin) / (std::numbers::pi / 2)) + 1;
    }

/**
The handle length, relative to the radius, of one cubic piece of phi radians. A zero sweep has
handles of length 0 (the limit), not the 0 / 0 of the formula.
*/
double HandleFactor(double phi) noexcept
    {
    double sine = std::sin(phi / 2);
    // A negative phi gives a negative factor, which turns the handles to point along a clockwise
    // tangent; phi = π/2 gives about 0.5523.
    return sine == 0 ? 0 : 4 * (1 - std::cos(phi / 2)) / (3 * sine);
    }

/** The handle factor of an arc whose angle has the cosine c, kept finite outside -1 ... 1. */
double QuadrantHandleFactor(double c) noexcept
    {
    // A NaN fails the comparison and is taken as -1.
    if (!(c > -1))
        c = -1;
    if (c > 1)
        c = 1;
    // For an angle θ in 0 ... π these are sin(θ/2) and cos(θ/2), so the result matches
    // HandleFactor(θ) but is never negative; c = 0.5 (60°) gives about 0.3573.
    double sineHalf = std::sqrt((1 - c) / 2);
    return sineHalf == 0 ? 0 : 4 * (1 - std::sqrt((1 + c) / 2)) / (3 * sineHalf);
    }

// Rotates vectors by a fixed angle whose cosine and sine are computed once; a positive angle turns
// +x towards +y.
class Rotation
    {
    public:
    explicit Rotation(double angle): m_cos(std::cos(angle)), m_sin(std::sin(angle)) { }
    Point2<double> operator()(const Point2<double>& v) const noexcept
        {
        return Point2<double>(v.x * m_cos - v.y * m_sin, v.x * m_sin + v.y * m_cos);
        }

    private:
    double m_cos;
    double m_sin;
    };

double Atan2OrZero(const Point2<double>& v) noexcept
    {
    // A zero vector gives 0 even with negative zeros, for which atan2 can return ±π.
    return v.x == 0 && v.y == 0 ? 0.0 : std::atan2(v.y, v.x);
    }

OutlinePoint RoundedPoint(double x, double y, PointType type = KOn) noexcept
    {
    return OutlinePoint(SaturatedRound(x), SaturatedRound(y), type);
    }

/** base + the rounded offset, saturated. */
OutlinePoint OffsetPoint(const Point& base, const Point2<double>& offset, PointType type) noexcept
    {
    // The sum is formed in 64 bits so that it cannot overflow before being saturated to 32.
    return OutlinePoint(SaturatedInt32(int64_t(base.x) + SaturatedRound(offset.x)), SaturatedInt32(int64_t(base.y) + SaturatedRound(offset.y)), type);
    }

/**
Grows the contour by count points and returns where the new ones start, or null (leaving the
contour as it was) when it does not store OutlinePoints. The data pointer of an empty contour may be
null, so the test comes after growing.
*/
OutlinePoint* GrowOutlinePoints(MWritableContour& contour, unsigned count)
    {
    unsigned size = contour.Points();
    contour.SetSize(size + count);
    OutlinePoint* data = contour.OutlinePointData();
    if (!data)
        {
        contour.ReduceSizeTo(size);
        return nullptr;
        }
    return data + size;
    }

} // namespace

Contour Circle(const Point& centre, double radius)
    {
    // The radius is scaled into stored units; the centre is already in them.
    const double r = 64 * radius;
    const double k = KCircleControlFactor * r;
    // Starts at offset (0, -r), passes (-r, 0), (0, r) and (r, 0), and repeats the first point to
    // close; every third point is on-curve and the two between are cubic controls.
    const double offsets[13][2] =
        {
        { 0, -r }, { -k, -r }, { -r, -k }, { -r, 0 }, { -r, k }, { -k, r }, { 0, r },
        { k, r }, { r, k }, { r, 0 }, { r, -k }, { k, -r }, { 0, -r }
        };
    Contour contour(true);
    contour.SetSize(13);
    OutlinePoint* p = contour.OutlinePointData();
    for (unsigned i = 0; i < 13; i++)
        p[i] = RoundedPoint(centre.x + offsets[i][0], centre.y + offsets[i][1], i % 3 == 0 ? KOn : KCubic);
    return contour;
    }

Contour Ellipse(const Point& centre, double rx, double ry, double angle)
    {
    Contour contour;
    // Equal start and end angles under KLongerArc make a full-turn sweep: four pieces, 13 points.
    AppendEllipticalArc(contour, centre, rx, ry, angle, 0, 0, EllipseAngleType::KLongerArc, true);
    contour.SetClosed(true);
    return contour;
    }

void AppendEllipticalArc(Contour& contour, const Point& centre, double rx, double ry, double ellipseAngle,
                         double startAngle, double endAngle, EllipseAngleType type, bool appendStart)
    {
    // Angles are taken relative to the ellipse's own x axis so that the arc can be drawn unrotated
    // and the transform can rotate it.
    const double s = NormalizedAngle(startAngle - ellipseAngle);
    const double e = NormalizedAngle(endAngle - ellipseAngle);
    // Start π and end -π/2 give e - s = -3π/2, normalized to π/2: one quarter-turn piece under
    // KShorterArc.
    const double sweep = SweepOfType(NormalizedAngle(e - s), type);
    const int pieces = ArcPieces(sweep);
    const double phi = sweep / pieces;
    const double k = HandleFactor(phi);

    // The arc is drawn on a circle of radius ry which the transform stretches to rx along x. A zero
    // ry cannot be stretched: that ellipse is the segment of half-length rx on the x axis. A zero rx
    // flattens the circle onto the y axis.
    double radius = ry;
    // The ry == 0 branch overwrites this quotient, so its division by zero does not reach the
    // transform.
    double stretchX = rx / ry;
    double stretchY = 1;
    if (ry == 0)
        {
        radius = rx;
        stretchX = 1;
        stretchY = 0;
        }
    AffineTransform transform(stretchX, 0, 0, stretchY, 0, 0);
    // Folds ellipseAngle into -π ... π through its sine and cosine.
    transform.Rotate(std::atan2(std::sin(ellipseAngle), std::cos(ellipseAngle)));
    // The centre is divided by 64 because the arc is built in units and
    // AppendTransformedPoint64ths is given points in units.
    transform.Concat(AffineTransform(1, 0, 0, 1, centre.x / 64.0, centre.y / 64.0));

    const Point2<double> start(radius * std::cos(s), radius * std::sin(s));
    // The handle lies along the anticlockwise tangent at the start; with a negative phi, k is
    // negative and the handle points backwards.
    const Point2<double> handle(-std::sin(s) * k * radius, std::cos(s) * k * radius);
    const Rotation rotate(phi);
    Point2<double> control1 = start + handle;
    Point2<double> control2 = rotate(start - handle);
    Point2<double> end = rotate(start);

    // Callers continuing from a point already in the contour pass false so that it is not written
    // twice.
    if (appendStart)
        contour.AppendTransformedPoint64ths(transform, start, KOn);
    // Each piece appends two controls and an end; later pieces rotate the previous piece's points
    // rather than recomputing them from angles.
    for (int i = 0; i < pieces; i++)
        {
        if (i > 0)
            {
            control1 = rotate(control1);
            control2 = rotate(control2);
            end = rotate(end);
            }
        contour.AppendTransformedPoint64ths(transform, control1, KCubic);
        contour.AppendTransformedPoint64ths(transform, control2, KCubic);
        contour.AppendTransformedPoint64ths(transform, end, KOn);
        }
    }

void AppendEllipticalArc(Contour& contour, const Point& start, double rx, double ry, double rotation,
                         bool largeArc, bool sweep, const Point& end, bool appendStart)
    {
    // As in SVG, an arc whose ends coincide draws nothing.
    if (start == end)
        return;
    const Point2<double> s(start.x / 64.0, start.y / 64.0);
    const Point2<double> e(end.x / 64.0, end.y / 64.0);

    // A zero radius makes the transform singular; as in SVG the arc is then a straight segment.
    const double stretch = rx / ry;
    // ry = 0 makes the quotient infinite or NaN and rx = 0 makes it 0; both leave the transform
    // with no inverse.
    if (!std::isfinite(stretch) || stretch == 0)
        {
        contour.AppendPoint(OutlinePoint(end));
        return;
        }
    AffineTransform transform(stretch, 0, 0, 1, 0, 0);
    transform.Rotate(rotation);
    AffineTransform inverse = transform;
    inverse.Invert();

    // In the space of the inverse the ellipse is a circle of radius ry.
    Point2<double> s1 = s;
    Point2<double> e1 = e;
    inverse.Transform(s1);
    inverse.Transform(e1);
    const Point2<double> d = e1 - s1;
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    // A chord more than 64 units longer than the circle's diameter appends nothing; a smaller
    // excess is drawn as a half circle, since h stays 0 and the centre sits at the chord's
    // midpoint.
    if (2 * ry - length < -64)
        return;
    double h = 0;
    if (ry - length / 2 > 0 && length > 0)
        h = std::sqrt(ry - length / 2) * std::sqrt(ry + length / 2) / length;
    // Selects which of the two possible centres is used, so that the flags pick one of the four
    // arcs.
    if (largeArc == sweep)
        h = -h;
    const Point2<double> c1 = s1 + d * 0.5 + Point2<double>(-d.y, d.x) * h;
    // Angles are measured in the circle space; rotation is added back because the angle form
    // subtracts ellipseAngle from both.
    const double a1 = Atan2OrZero(s1 - c1);
    const double a2 = Atan2OrZero(e1 - c1);
    Point2<double> c = c1;
    transform.Transform(c);

    // When the centre lands on an end, the arc is replaced by a straight segment to end.
    if (c != s && c != e)
        {
        const Point centre(SaturatedRound(64 * c.x), SaturatedRound(64 * c.y));
        AppendEllipticalArc(contour, centre, rx, ry, rotation, a1 + rotation, a2 + rotation,
                            sweep ? EllipseAngleType::KIncreasingAngle : EllipseAngleType::KDecreasingAngle, appendStart);
        // The centre was rounded to 64ths, so the last arc point is overwritten with end itself so
        // that the next segment starts exactly there.
        contour.SetPoint(contour.Points() - 1, OutlinePoint(end));
        }
    else
        contour.AppendPoint(OutlinePoint(end));
    }

void Contour::MakeCircle(double cx, double cy, double r)
    {
    MakeEllipse(cx, cy, r, r, 0);
    }

// Coordinates are rounded straight into the stored points with no scaling by 64, and the points
// run in the same order and layout as Circle's.
void Contour::MakeEllipse(double cx, double cy, double rx, double ry, double rotationDegrees)
    {
    // Fitted factors: the on-curve points sit slightly outside so that the curve's error is balanced.
    const double a = 1.00005519;
    const double b = 0.99873585;
    const double k = 0.55342686;
    Point2<double> p[13] =
        {
        { cx, cy - a * ry }, { cx - k * rx, cy - b * ry }, { cx - b * rx, cy - k * ry }, { cx - a * rx, cy },
        { cx - b * rx, cy + k * ry }, { cx - k * rx, cy + b * ry }, { cx, cy + a * ry }, { cx + k * rx, cy + b * ry },
        { cx + b * rx, cy + k * ry }, { cx + a * rx, cy }, { cx + b * rx, cy - k * ry }, { cx + k * rx, cy - b * ry },
        { cx, cy - a * ry }
        };
    // Rotates about the centre: move it to the origin, rotate by minus the angle in radians, move
    // back.
    if (rotationDegrees != 0)
        {
        AffineTransform transform(1, 0, 0, 1, -cx, -cy);
        transform.Rotate(-rotationDegrees * std::numbers::pi / 180);
        transform.Concat(AffineTransform(1, 0, 0, 1, cx, cy));
        for (Point2<double>& q: p)
            transform.Transform(q);
        }
    // Any existing points are replaced.
    m_points.resize(13);
    for (unsigned i = 0; i < 13; i++)
        m_points[i] = RoundedPoint(p[i].x, p[i].y, i % 3 == 0 ? KOn : KCubic);
    m_closed = true;
    }

void Contour::MakePolygon(double cx, double cy, double r, int sides)
    {
    // Fewer than three sides leaves the contour untouched.
    if (sides < 3)
        return;
    m_points.resize(unsigned(sides));
    m_closed = true;
    const double step = 2 * std::numbers::pi / sides;
    // The first vertex lies at angle 0; unlike the ellipses, the first point is not repeated at
    // the end.
    m_points[0] = RoundedPoint(cx + r, cy);
    double theta = step;
    for (int i = 1; i < sides; i++, theta += step)
        m_points[unsigned(i)] = RoundedPoint(cx + r * std::cos(theta), cy + r * std::sin(theta));
    }

// Outlines a band of the given width around the segment from (x1, y1) to (x2, y2), its four
// corners rounded by radius.
void Contour::MakeRoundedRectangle(double x1, double y1, double x2, double y2, double width, double radius)
    {
    const double w = std::max(width, 0.0) / 2;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coincident ends have no direction; taking +x gives the degenerate rectangle across the point.
    const Point2<double> u = length > 0 ? Point2<double>(dx / length, dy / length) : Point2<double>(1, 0);
    const Point2<double> v(-u.y, u.x);
    const Point2<double> p1(x1, y1);
    const Point2<double> p2(x2, y2);
    // u runs along the segment and v across it; a and b lie at the first end, c and d at the
    // second.
    const Point2<double> b = p1 - v * w;
    const Point2<double> d = p2 - v * w;
    const Point2<double> c = p2 + v * w;
    const Point2<double> a = p1 + v * w;
    // A radius of 0.5 or less gives square corners; otherwise the radius is capped so that arcs
    // fit: width 10, radius 8 and length 40 give g = 5, which puts q0 and q15 on (x1, y1) and
    // makes each end a half circle.
    const double g = radius <= 0.5 ? 0 : std::min({ w, radius, length / 2 });
    m_closed = true;

    auto rounded = [](const Point2<double>& p) { return RoundedPoint(p.x, p.y); };
    if (g == 0)
        {
        // Four corners, the first repeated to close.
        m_points.resize(5);
        m_points[0] = rounded(b);
        m_points[1] = rounded(d);
        m_points[2] = rounded(c);
        m_points[3] = rounded(a);
        m_points[4] = m_points[0];
        return;
        }

    // Each control point is placed from its already rounded on-curve neighbour.
    const double j = KCircleControlFactor * g;
    // On-curve points at 0, 3, 4, 7, 8, 11, 12, 15 and 16 (a copy of 0), with the two cubic
    // controls of each corner between them.
    m_points.resize(17);
    OutlinePoint* q = m_points.data();
    q[0] = rounded(b + v * g);
    q[3] = rounded(b + u * g);
    q[4] = rounded(d - u * g);
    q[7] = rounded(d + v * g);
    q[8] = rounded(c - v * g);
    q[11] = rounded(c - u * g);
    q[12] = rounded(a + u * g);
    q[15] = rounded(a - v * g);
    q[16] = q[0];
    auto control = [](const OutlinePoint& from, const Point2<double>& offset)
        {
        return RoundedPoint(from.x + offset.x, from.y + offset.y, KCubic);
        };
    // Each handle points from its on-curve point towards the corner it rounds.
    q[1] = control(q[0], v * -j);
    q[2] = control(q[3], u * -j);
    q[5] = control(q[4], u * j);
    q[6] = control(q[7], v * -j);
    q[9] = control(q[8], v * j);
    q[10] = control(q[11], u * j);
    q[13] = control(q[12], u * -j);
    q[14] = control(q[15], v * j);
    }

Contour Contour::Rectangle(const HalvorineCore::Point& corner, double width, double height)
    {
    // The corner is stored in 64ths; width and height are in units.
    const double x = corner.x / 64.0;
    const double y = corner.y / 64.0;
    Contour contour(true);
    contour.Reserve(4);
    // Four points, the first not repeated.
    contour.AppendPoint(RoundedPoint(x * 64, y * 64));
    contour.AppendPoint(RoundedPoint((x + width) * 64, y * 64));
    contour.AppendPoint(RoundedPoint((x + width) * 64, (y + height) * 64));
    contour.AppendPoint(RoundedPoint(x * 64, (y + height) * 64));
    return contour;
    }

Contour Contour::RoundedRectangle(const HalvorineCore::Point& corner, double width, double height, double rx, double ry)
    {
    // A zero radius on either axis leaves square corners.
    if (rx == 0 || ry == 0)
        return Rectangle(corner, width, height);
    const double x = corner.x / 64.0;
    const double y = corner.y / 64.0;
    auto centre = [](double px, double py) { return HalvorineCore::Point(SaturatedRound(64 * px), SaturatedRound(64 * py)); };
    Contour contour(true);
    contour.Reserve(16);
    const EllipseAngleType type = EllipseAngleType::KShorterArc;
    // Each corner is a quarter turn appended with its start, four points each, sixteen in all; the
    // straight edges come from joining one arc's end to the next arc's start.
    AppendEllipticalArc(contour, centre(x + rx, y + ry), rx, ry, 0, std::numbers::pi, -std::numbers::pi / 2, type, true);
    AppendEllipticalArc(contour, centre(x + width - rx, y + ry), rx, ry, 0, -std::numbers::pi / 2, 0, type, true);
    AppendEllipticalArc(contour, centre(x + width - rx, y + height - ry), rx, ry, 0, 0, std::numbers::pi / 2, type, true);
    AppendEllipticalArc(contour, centre(x + rx, y + height - ry), rx, ry, 0, std::numbers::pi / 2, std::numbers::pi, type, true);
    return contour;
    }

void MWritableContour::AppendCircularArc(const HalvorineCore::Point& centre, const HalvorineCore::Point& start,
                                         const HalvorineCore::Point& end, EllipseAngleType type, bool appendStart)
    {
    if (start == end)
        return;
    // With the centre on an end there is no radius, so a straight segment is drawn.
    if (centre == start || centre == end)
        {
        AppendPoint(OutlinePoint(end));
        return;
        }
    // Offsets from the centre in 64 bits: the difference of two coordinates needs 33.
    const int64_t sx = int64_t(start.x) - centre.x;
    const int64_t sy = int64_t(start.y) - centre.y;
    const int64_t tx = int64_t(end.x) - centre.x;
    const int64_t ty = int64_t(end.y) - centre.y;
    const double a1 = std::atan2(double(sy), double(sx));
    const double a2 = std::atan2(double(ty), double(tx));
    // The sweep goes into [0, 2π), then past half a turn (plus the margin) becomes negative: a1 =
    // 0 and a2 = -π/2 give 3π/2, then -π/2.
    double sweep = a2 - a1;
    if (sweep < 0)
        sweep += 2 * std::numbers::pi;
    if (sweep - std::numbers::pi > KSweepMargin)
        sweep -= 2 * std::numbers::pi;
    sweep = SweepOfType(sweep, type);
    const int pieces = ArcPieces(sweep);
    const double phi = sweep / pieces;
    const double k = HandleFactor(phi);

    // Three points a piece, plus the start if asked for.
    OutlinePoint* out = GrowOutlinePoints(*this, 3 * unsigned(pieces) + (appendStart ? 1 : 0));
    if (!out)
        return;
    if (appendStart)
        *out++ = OutlinePoint(start);

    if (pieces == 1)
        {
        // The common round join: 10-bit fixed-point handles; >> is an arithmetic shift.
        const int64_t handle = int64_t(int(1024 * k + 0.5));
        // Each handle is the radius vector turned a quarter turn and scaled; the second uses the
        // end's own offset, so the piece fits an end at a different radius.
        out[0] = OutlinePoint(SaturatedInt32(start.x - ((sy * handle) >> 10)), SaturatedInt32(start.y + ((sx * handle) >> 10)), KCubic);
        out[1] = OutlinePoint(SaturatedInt32(end.x + ((ty * handle) >> 10)), SaturatedInt32(end.y - ((tx * handle) >> 10)), KCubic);
        out[2] = OutlinePoint(end);
        return;
        }

    // Longer arcs in pixels, rotated piece by piece; they end at the start's radius.
    const Point2<double> r(sx / 64.0, sy / 64.0);
    const Point2<double> handle(-r.y * k, r.x * k);
    const Rotation rotate(phi);
    Point2<double> control1 = r + handle;
    Point2<double> control2 = rotate(r - handle);
    Point2<double> arcEnd = rotate(r);
    *out++ = OffsetPoint(start, handle * 64, KCubic);
    for (int i = 0; i < pieces; i++)
        {
        if (i > 0)
            {
            control1 = rotate(control1);
            control2 = rotate(control2);
            arcEnd = rotate(arcEnd);
            *out++ = OffsetPoint(centre, control1 * 64, KCubic);
            }
        *out++ = OffsetPoint(centre, control2 * 64, KCubic);
        *out++ = OffsetPoint(centre, arcEnd * 64, KOn);
        }
    }

void MWritableContour::AppendHalfCircle(const HalvorineCore::Point& centre, const HalvorineCore::Point& start,
                                        const HalvorineCore::Point& end, EllipseAngleType type, bool appendStart)
    {
    // Draws a half circle as two quarter arcs through a middle point a quarter turn from start;
    // end is used as given, assumed opposite start.
    if (start == end)
        return;
    if (centre == start || centre == end)
        {
        AppendPoint(OutlinePoint(end));
        return;
        }
    OutlinePoint* out = GrowOutlinePoints(*this, 6 + (appendStart ? 1 : 0));
    if (!out)
        return;
    const int64_t sx = int64_t(start.x) - centre.x;
    const int64_t sy = int64_t(start.y) - centre.y;
    const int64_t tx = int64_t(end.x) - centre.x;
    const int64_t ty = int64_t(end.y) - centre.y;
    // About -0.5518 v: the handle length of a quarter circle in 10-bit fixed point.
    auto q = [](int64_t v) { return (v * -565) >> 10; };
    auto point = [](int64_t x, int64_t y, PointType pointType) { return OutlinePoint(SaturatedInt32(x), SaturatedInt32(y), pointType); };

    if (appendStart)
        *out++ = OutlinePoint(start);
    // The handles at the middle point lie along s whichever way the arc turns.
    if (type == EllipseAngleType::KDecreasingAngle)
        {
        // KDecreasingAngle puts the middle at start's offset turned by (sy, -sx); every other type
        // takes the opposite turn.
        const int64_t mx = centre.x + sy;
        const int64_t my = centre.y - sx;
        *out++ = point(start.x - q(sy), start.y + q(sx), KCubic);
        *out++ = point(mx + q(-sx), my - q(sy), KCubic);
        *out++ = point(mx, my, KOn);
        *out++ = point(mx - q(-sx), my + q(sy), KCubic);
        *out++ = point(end.x + q(ty), end.y - q(tx), KCubic);
        }
    else
        {
        const int64_t mx = centre.x - sy;
        const int64_t my = centre.y + sx;
        *out++ = point(start.x + q(sy), start.y - q(sx), KCubic);
        *out++ = point(mx + q(-sx), my - q(sy), KCubic);
        *out++ = point(mx, my, KOn);
        *out++ = point(mx - q(-sx), my + q(sy), KCubic);
        *out++ = point(end.x - q(ty), end.y + q(tx), KCubic);
        }
    *out = OutlinePoint(end);
    }

// Appends one cubic from centre + s to centre + e, all in units and stored in 64ths.
void MWritableContour::AppendQuadrant(double cx, double cy, double sx, double sy, double ex, double ey, double radius,
                                      bool appendStart, bool exactQuadrant, bool decreasing)
    {
    OutlinePoint* out = GrowOutlinePoints(*this, 3 + (appendStart ? 1 : 0));
    if (!out)
        return;
    // Divided by radius², the dot product is the cosine of the angle between s and e when both
    // have length radius.
    const double dot = sx * ex + sy * ey;
    double k = KCircleControlFactor;
    if (!exactQuadrant && dot != 0)
        k = QuadrantHandleFactor(dot / (radius * radius));
    // The sign of k chooses which way the handles turn from the radius vectors.
    if (!decreasing)
        k = -k;
    if (appendStart)
        *out++ = RoundedPoint((cx + sx) * 64, (cy + sy) * 64);
    *out++ = RoundedPoint((cx + sx + k * sy) * 64, (cy + sy - k * sx) * 64, KCubic);
    *out++ = RoundedPoint((cx + ex - k * ey) * 64, (cy + ey + k * ex) * 64, KCubic);
    *out = RoundedPoint((cx + ex) * 64, (cy + ey) * 64);
    }

void MWritableContour::AppendHalfCircle(double cx, double cy, double sx, double sy, double ex, double ey, double radius,
                                        bool appendStart, bool exactHalf, bool decreasing)
    {
    // Ends less than 1/64 apart on both axes append just the rounded start point.
    if (std::fabs(sx - ex) < 1.0 / 64 && std::fabs(sy - ey) < 1.0 / 64)
        {
        AppendPoint(RoundedPoint((cx + sx) * 64, (cy + sy) * 64));
        return;
        }
    const double dot = sx * ex + sy * ey;
    // Past a quarter turn (negative dot), or for an exact half, the arc is split at the middle
    // point so no single cubic covers more than a quarter turn.
    if (exactHalf || dot < 0)
        {
        // The middle offset is s turned a quarter turn, so it has the same radius as s.
        const double mx = decreasing ? sy : -sy;
        const double my = decreasing ? -sx : sx;
        AppendQuadrant(cx, cy, sx, sy, mx, my, radius, appendStart, true, decreasing);
        AppendQuadrant(cx, cy, mx, my, ex, ey, radius, false, exactHalf, decreasing);
        }
    else
        AppendQuadrant(cx, cy, sx, sy, ex, ey, radius, appendStart, dot == 0, decreasing);
    }

} // namespace HalvorineCore
