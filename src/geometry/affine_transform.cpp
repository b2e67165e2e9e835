/*
 * Implements the affine transform's stream round trip, the bounds of transformed rectangles, and
 * its algebra. Concat is the core: Scale, Rotate, Prefix, ExtractScale, Components and Interpolate
 * all build on it by appending one transform after another. Invert throws a Result on a singular
 * transform, and Interpolate reaches that through its own call to Invert. CenterOfRotation and
 * Components take a transform apart; Interpolate follows a similarity from one transform to
 * another.
 */
#include "geometry/affine_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

AffineTransform::AffineTransform(InputStream& stream)
    {
    // The fields are read in the order Write writes them; changing either order alone corrupts
    // every field after the change.
    a = stream.ReadDouble();
    b = stream.ReadDouble();
    c = stream.ReadDouble();
    d = stream.ReadDouble();
    tx = stream.ReadDouble();
    ty = stream.ReadDouble();
    }

void AffineTransform::Write(OutputStream& stream) const
    {
    stream.WriteDouble(a);
    stream.WriteDouble(b);
    stream.WriteDouble(c);
    stream.WriteDouble(d);
    stream.WriteDouble(tx);
    stream.WriteDouble(ty);
    }

namespace {

// The bounds of the four transformed corners of r.
RectFP TransformedBounds(const AffineTransform& t, const RectFP& r) noexcept
    {
    // The bounds start from the first transformed corner, so no infinite sentinels are needed. For
    // example, a quarter-turn rotation maps (x, y) to (-y, x): the rectangle (0, 0)-(2, 1) has
    // corners (0, 0), (0, 2), (-1, 0) and (-1, 2), giving bounds (-1, 0)-(0, 2).
    Point2<double> corner[4] = { r.min, Point2<double>(r.max.x, r.min.y), Point2<double>(r.min.x, r.max.y), r.max };
    RectFP bounds;
    for (int i = 0; i < 4; i++)
        {
        t.Transform(corner[i]);
        if (i == 0)
            bounds = RectFP(corner[0], corner[0]);
        else
            {
            bounds.min.x = std::min(bounds.min.x, corner[i].x);
            bounds.min.y = std::min(bounds.min.y, corner[i].y);
            bounds.max.x = std::max(bounds.max.x, corner[i].x);
            bounds.max.y = std::max(bounds.max.y, corner[i].y);
            }
        }
    return bounds;
    }

} // namespace

void AffineTransform::Transform(Rect& r) const noexcept
    {
    RectFP bounds = TransformedBounds(*this, RectFP(r));
    // Each bound is rounded on its own, so a result beyond the 32-bit range saturates rather than
    // wrapping.
    r = Rect(SaturatedRound(bounds.min.x), SaturatedRound(bounds.min.y), SaturatedRound(bounds.max.x), SaturatedRound(bounds.max.y));
    }

void AffineTransform::Transform(RectFP& r) const noexcept
    {
    r = TransformedBounds(*this, r);
    }

void AffineTransform::Concat(const AffineTransform& t) noexcept
    {
    // The result goes into a temporary because every new coefficient reads the old ones. For
    // example, a translation with tx 5 concatenated with a scaling by 2 gives tx 10.
    AffineTransform r(a * t.a + b * t.c, a * t.b + b * t.d,
                      c * t.a + d * t.c, c * t.b + d * t.d,
                      tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty);
    *this = r;
    }

void AffineTransform::Prefix(const AffineTransform& t) noexcept
    {
    AffineTransform r = t;
    r.Concat(*this);
    *this = r;
    }

void AffineTransform::Scale(double sx, double sy) noexcept
    {
    // Skipping a zero factor keeps a non-singular transform non-singular.
    if (sx == 0 || sy == 0)
        return;
    Concat(AffineTransform(sx, 0, 0, sy, 0, 0));
    }

void AffineTransform::Rotate(double angle) noexcept
    {
    double cosine = std::cos(angle);
    double sine = std::sin(angle);
    // The unit x vector goes to (cos, sin), matching the (a, b) convention in the header.
    Concat(AffineTransform(cosine, sine, -sine, cosine, 0, 0));
    }

void AffineTransform::Rotate(double x, double y) noexcept
    {
    // atan2 of two zeros may give pi (for -0 as x), not the 0 wanted here.
    Rotate(x == 0 && y == 0 ? 0.0 : std::atan2(y, x));
    }

void AffineTransform::Invert()
    {
    double det = a * d - b * c;
    // The check comes before any assignment, so a throw leaves the transform unchanged.
    if (det == 0)
        throw Result(KErrorNoInverse);
    *this = AffineTransform(d / det, -b / det, -c / det, a / det, (c * ty - tx * d) / det, (b * tx - ty * a) / det);
    }

void AffineTransform::ExtractScale(double& sx, double& sy)
    {
    // Axis-aligned case: the signs stay in a and d and the magnitudes are returned. For example, a
    // -3 and d 2 give sx 3, sy 2, a -1, d 1.
    if (b == 0 && c == 0)
        {
        sx = std::fabs(a);
        sy = std::fabs(d);
        a = a >= 0 ? 1 : -1;
        d = d >= 0 ? 1 : -1;
        return;
        }

    AffineTransform original = *this;
    // This rotates by minus the angle of (a, b). That makes b 0 and a the length r of (a, b), and
    // d becomes det / r, which is negative for a reflection.
    if (b != 0 || a < 0)
        Rotate(a, -b);
    double scaleX = a;
    double scaleY = d;
    if (scaleX * scaleY == 0)
        throw Result(KErrorNoInverse);
    sx = scaleX;
    sy = scaleY;
    *this = original;
    // The inverse scaling is applied first, so the scaling (sx, sy) followed by the new transform
    // gives back the original.
    Prefix(AffineTransform(1 / scaleX, 0, 0, 1 / scaleY, 0, 0));
    }

Point2<double> AffineTransform::CenterOfRotation() const
    {
    // A rotation's centre is equidistant from every point and its image, so it lies on the
    // perpendicular bisector of each such pair; a sample that is its own image is returned at
    // once.
    const Point2<double> sample[3] = { Point2<double>(0, 0), Point2<double>(1000, 1000), Point2<double>(0, 1000) };
    Point2<double> image[3];
    for (int i = 0; i < 3; i++)
        {
        image[i] = sample[i];
        Transform(image[i]);
        if (image[i] == sample[i])
            return sample[i];
        }

    // The perpendicular bisector of the segment from sample i to its image: a point and a direction.
    auto bisector = [&](int i, Point2<double>& mid, Point2<double>& direction)
        {
        Point2<double> half = (image[i] - sample[i]) * 0.5;
        mid = sample[i] + half;
        direction = Point2<double>(half.y, -half.x);
        };
    Point2<double> mid1, dir1, mid2, dir2;
    bisector(0, mid1, dir1);
    bisector(1, mid2, dir2);
    // When the first two bisectors are nearly parallel, the third sample's bisector replaces the
    // second.
    if (std::fabs(dir1.x * dir2.y - dir1.y * dir2.x) < 1e-4)
        bisector(2, mid2, dir2);

    double x = 0;
    double y = 0;
    if (LineIntersection(x, y, mid1.x, mid1.y, mid1.x + dir1.x, mid1.y + dir1.y,
                         mid2.x, mid2.y, mid2.x + dir2.x, mid2.y + dir2.y, nullptr) == 19)
        return Point2<double>(0, 0);
    return Point2<double>(x, y);
    }

AffineTransformComponents AffineTransform::Components() const
    {
    AffineTransformComponents result;
    double det = a * d - c * b;
    // atan2 of two zeros is defined as 0 here whatever their signs.
    auto angle = [](double y, double x) { return y == 0 && x == 0 ? 0.0 : std::atan2(y, x); };
    // The rotation is taken from the image of the x axis; clamping keeps acos defined when
    // rounding pushes a / r past ±1. For example, (a, b, c, d) = (0, 2, -2, 0) gives rotation
    // pi/2, scaleX 2, det 4, scaleY 2 and skewX 0.
    if (a != 0 || b != 0)
        {
        double r = std::sqrt(a * a + b * b);
        result.rotation = std::acos(std::clamp(a / r, -1.0, 1.0));
        if (b < 0)
            result.rotation = -result.rotation;
        result.scaleX = r;
        result.scaleY = det / r;
        result.skewX = angle(a * c + b * d, r * r);
        result.skewY = 0;
        }
    else if (c != 0 || d != 0)
        {
        double s = std::sqrt(c * c + d * d);
        double h = d >= 0 ? std::acos(std::clamp(-c / s, -1.0, 1.0)) : -std::acos(std::clamp(c / s, -1.0, 1.0));
        result.rotation = std::numbers::pi / 2 - h;
        result.scaleX = det / s;
        result.scaleY = s;
        result.skewY = angle(a * c + b * d, s * s);
        result.skewX = 0;
        }

    Point2<double> center = CenterOfRotation();
    result.centerOfRotationX = center.x;
    result.centerOfRotationY = center.y;

    // The rotation is undone about the centre (the matrix below turns by minus the rotation), then
    // the scale is undone; the translation left over is reported.
    AffineTransform rest = *this;
    if (result.rotation != 0)
        {
        rest.tx -= center.x;
        rest.ty -= center.y;
        double cosine = std::cos(result.rotation);
        double sine = std::sin(result.rotation);
        rest.Concat(AffineTransform(cosine, -sine, sine, cosine, 0, 0));
        rest.tx += center.x;
        rest.ty += center.y;
        }
    // A zero scale (a singular transform) cannot be undone; dividing by it would only give
    // infinities and NaNs in the translation.
    double inverseX = 1 / result.scaleX;
    double inverseY = 1 / result.scaleY;
    if (std::isfinite(inverseX) && std::isfinite(inverseY) && inverseX != 0 && inverseY != 0)
        rest.Concat(AffineTransform(inverseX, 0, 0, inverseY, 0, 0));
    result.translationX = rest.tx;
    result.translationY = rest.ty;
    return result;
    }

AffineTransform AffineTransform::Interpolate(const AffineTransform& other, double t) const
    {
    // A t outside (0, 1) returns an end without calling Invert, so it never throws.
    if (t <= 0)
        return *this;
    if (t >= 1)
        return other;

    // this followed by delta equals other.
    AffineTransform delta = *this;
    delta.Invert();
    delta.Concat(other);
    if (delta.a * delta.d - delta.b * delta.c <= 0)
        return *this;       // the change reflects or collapses: there is no similarity to follow
    double sx = std::sqrt(delta.a * delta.a + delta.b * delta.b);
    double sy = std::sqrt(delta.c * delta.c + delta.d * delta.d);
    if (sx == 0 || sy == 0)
        return *this;
    double angle = std::atan2(delta.b, delta.a);
    // The reciprocal of the zoom moves linearly. For example, sx 4 and t 0.5 give 1/s1 = (0.25 -
    // 1) × 0.5 + 1 = 0.625, so s1 = 1.6.
    double s1 = sx == 1 ? 1 : 1 / ((1 / sx - 1) * t + 1);
    double s2 = sy == 1 ? 1 : 1 / ((1 / sy - 1) * t + 1);

    AffineTransform step;
    // The fixed point p solves (I - L) p = (tx, ty), and k is the determinant of I - L.
    double k = (1 - delta.a) * (1 - delta.d) - delta.b * delta.c;
    if (std::fabs(k) <= 1e-12)
        {
        // No fixed point: the change is (nearly) a pure translation.
        step.tx = delta.tx * t;
        step.ty = delta.ty * t;
        }
    else
        {
        double px = ((1 - delta.d) * delta.tx + delta.c * delta.ty) / k;
        double py = ((1 - delta.a) * delta.ty + delta.b * delta.tx) / k;
        // The fixed point is moved to the origin, turned and scaled by the fraction t, then moved
        // back.
        step = AffineTransform(1, 0, 0, 1, -px, -py);
        step.Rotate(angle * t);
        step.Scale(s1, s2);
        step.Concat(AffineTransform(1, 0, 0, 1, px, py));
        }
    AffineTransform result = *this;
    result.Concat(step);
    return result;
    }

uint32_t AffineTransform::Type() const noexcept
    {
    uint32_t type = 0;
    // The reflection test comes first, so a reflection in y is never also marked linear.
    if (a == 1 && b == 0 && c == 0 && d == -1)
        type |= KTypeReflectY;
    else if (!(a == 1 && b == 0 && c == 0 && d == 1))
        type |= KTypeLinear;
    if (tx != 0 || ty != 0)
        type |= KTypeTranslation;
    return type;
    }

} // namespace HalvorineCore
