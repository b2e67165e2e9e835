/*
 * Tests AffineTransform, whose six coefficients a, b, c, d, tx and ty map points and rectangles.
 * Points and rectangles are mapped as doubles or rounded to integers. The tests cover the order in
 * which Concat and Prefix compose, scaling and rotation, inversion, extracting the scale,
 * splitting into components and finding a centre of rotation. They also cover interpolating
 * between two transforms, the Type classification and the 48-byte stream form. The randomized
 * checks use fixed seeds, so a failure repeats. RandomTransform only builds invertible transforms,
 * so the properties that rely on an inverse always apply.
 */
#include "geometry/affine_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

using P = Point2<double>;
using Bytes = std::vector<uint8_t>;
constexpr double KPi = std::numbers::pi;

// Takes the point by value because Transform works in place, so the caller's point is left
// unchanged.
P Apply(const AffineTransform& t, P p)
    {
    t.Transform(p);
    return p;
    }

// Identity linear part with translation x, y.
AffineTransform Translation(double x, double y) { return AffineTransform(1, 0, 0, 1, x, y); }

// Compares all six coefficients within eps, since transforms built by composition differ from
// hand-built ones by rounding.
void ExpectNear(const AffineTransform& got, const AffineTransform& want, double eps = 1e-9)
    {
    EXPECT_NEAR(got.a, want.a, eps);
    EXPECT_NEAR(got.b, want.b, eps);
    EXPECT_NEAR(got.c, want.c, eps);
    EXPECT_NEAR(got.d, want.d, eps);
    EXPECT_NEAR(got.tx, want.tx, eps);
    EXPECT_NEAR(got.ty, want.ty, eps);
    }

// A random regular transform: rotation, scales between 0.2 and 5 (either sign), shear and translation.
AffineTransform RandomTransform(std::mt19937_64& rng)
    {
    std::uniform_real_distribution<double> unit(0, 1);
    AffineTransform t;
    // The x factor is negated half the time so reflections are covered; both magnitudes lie in
    // [0.2, 5), so the determinant is never zero.
    t.Scale((unit(rng) < 0.5 ? -1 : 1) * (0.2 + 4.8 * unit(rng)), 0.2 + 4.8 * unit(rng));
    // A shear with c in [-0.5, 0.5), which has determinant 1.
    t.Concat(AffineTransform(1, 0, unit(rng) - 0.5, 1, 0, 0));
    t.Rotate((unit(rng) - 0.5) * 2 * KPi);
    // A translation of up to 5e5 either way on each axis, applied last.
    t.Concat(Translation((unit(rng) - 0.5) * 1e6, (unit(rng) - 0.5) * 1e6));
    return t;
    }

} // namespace

TEST(AffineTransform, TransformPointRoundsHalvesAwayFromZero)
    {
    const AffineTransform t(1.5, 0, 0, 1.5, 0, 0);
    struct Case { Point in, want; };
    // 1.5 times 3 is 4.5, which rounds to 5, and -4.5 rounds to -5, so ties go away from zero
    // rather than to even or upwards.
    const Case cases[] = {
        { Point(1, 1), Point(2, 2) },
        { Point(-1, -1), Point(-2, -2) },
        { Point(3, -3), Point(5, -5) },     // 4.5 and -4.5
        { Point(2, 0), Point(3, 0) },
    };
    for (const auto& c: cases)
        {
        Point p = c.in;
        t.Transform(p);
        EXPECT_EQ(p, c.want) << c.in.x << "," << c.in.y;
        }
    // x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    Point p(2, 3);
    AffineTransform(1, 2, 3, 4, 5, 6).Transform(p);
    EXPECT_EQ(p, Point(1 * 2 + 3 * 3 + 5, 2 * 2 + 4 * 3 + 6));
    // Beyond the 32-bit range the result saturates.
    Point big(2000000000, -2000000000);
    // The products 4e9 and -4e9 clamp to INT32_MAX and INT32_MIN instead of wrapping.
    AffineTransform(2, 0, 0, 2, 0, 0).Transform(big);
    EXPECT_EQ(big, Point(INT32_MAX, INT32_MIN));
    }

TEST(AffineTransform, TransformRectTakesTheBoundsOfTheCorners)
    {
    AffineTransform quarter;
    // The corners (0,0), (10,0), (0,20) and (10,20) go to (0,0), (0,10), (-20,0) and (-20,10), and
    // their bounds are the expected rectangle.
    quarter.Rotate(KPi / 2);
    Rect r(0, 0, 10, 20);
    quarter.Transform(r);
    EXPECT_EQ(r, Rect(-20, 0, 0, 10));

    RectFP f(0, 0, 10, 20);
    // With x' = x + y + 0.25 and y' = -y, the corners span x from 0.25 to 30.25 and y from -20 to
    // 0. The integer rectangle rounds 0.25 and 30.25 to 0 and 30.
    AffineTransform t(1, 0, 1, -1, 0.25, 0);   // shear and reflection
    t.Transform(f);
    EXPECT_EQ(f, RectFP(0.25, -20, 30.25, 0));
    Rect rounded(0, 0, 10, 20);
    t.Transform(rounded);
    EXPECT_EQ(rounded, Rect(0, -20, 30, 0));
    }

TEST(AffineTransform, ConcatAppliesTheArgumentAfterPrefixBefore)
    {
    // (1,0) is translated to (11,0) and then doubled to (22,0), so the translation 10 becomes tx
    // 20.
    AffineTransform concat = Translation(10, 0);
    concat.Concat(AffineTransform(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(Apply(concat, P(1, 0)), P(22, 0));       // translate, then scale
    EXPECT_EQ(concat, AffineTransform(2, 0, 0, 2, 20, 0));

    // With the same scale as prefix, (1,0) becomes (2,0) and then (12,0), and tx stays 10.
    AffineTransform prefix = Translation(10, 0);
    prefix.Prefix(AffineTransform(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(Apply(prefix, P(1, 0)), P(12, 0));       // scale, then translate
    EXPECT_EQ(prefix, AffineTransform(2, 0, 0, 2, 10, 0));

    // Random pairs confirm the order in general: s.Concat(t) applies s then t, while s.Prefix(t)
    // applies t then s.
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200; i++)
        {
        AffineTransform s = RandomTransform(rng);
        AffineTransform t = RandomTransform(rng);
        P p(i * 3.5 - 300, 1000 - i * 7.25);
        AffineTransform st = s;
        st.Concat(t);
        AffineTransform ts = s;
        ts.Prefix(t);
        P viaConcat = Apply(st, p);
        P viaPrefix = Apply(ts, p);
        P wantConcat = Apply(t, Apply(s, p));
        P wantPrefix = Apply(s, Apply(t, p));
        EXPECT_NEAR(viaConcat.x, wantConcat.x, 1e-6);
        EXPECT_NEAR(viaConcat.y, wantConcat.y, 1e-6);
        EXPECT_NEAR(viaPrefix.x, wantPrefix.x, 1e-6);
        EXPECT_NEAR(viaPrefix.y, wantPrefix.y, 1e-6);
        }
    }

TEST(AffineTransform, ScaleAndRotate)
    {
    const AffineTransform start(1, 2, 3, 4, 5, 6);
    AffineTransform t = start;
    // A zero factor in either axis leaves the transform unchanged and raises no error.
    t.Scale(0, 5);
    EXPECT_EQ(t, start);
    t.Scale(5, 0);
    EXPECT_EQ(t, start);
    // The scaling applies after the transform: the x row (a, c, tx) is doubled and the y row (b,
    // d, ty) tripled.
    t.Scale(2, 3);
    EXPECT_EQ(t, AffineTransform(2, 6, 6, 12, 10, 18));

    AffineTransform r;
    // With two arguments Rotate takes a direction as (x, y); the zero vector gives no rotation.
    r.Rotate(0.0, 0.0);
    EXPECT_EQ(r, AffineTransform());
    r.Rotate(-0.0, 0.0);        // not a half turn, though atan2(0, -0) is pi
    EXPECT_EQ(r, AffineTransform());

    // Anticlockwise with y up: x' = x·cos − y·sin, y' = x·sin + y·cos.
    AffineTransform sixth;
    sixth.Rotate(KPi / 6);
    // (2, 0) turned by 30 degrees lands on (2·cos, 2·sin), which is (√3, 1).
    P p = Apply(sixth, P(2, 0));
    EXPECT_NEAR(p.x, std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    AffineTransform byDirection;
    // The direction (-3, 3) points at 135 degrees, so it must equal a rotation by 3π/4.
    byDirection.Rotate(-3.0, 3.0);
    AffineTransform byAngle;
    byAngle.Rotate(3 * KPi / 4);
    ExpectNear(byDirection, byAngle, 1e-15);
    }

TEST(AffineTransform, Invert)
    {
    AffineTransform t(2, 0, 0, 4, 10, 20);
    // The diagonal becomes 1/2 and 1/4, and the translation becomes -10/2 and -20/4.
    t.Invert();
    EXPECT_EQ(t, AffineTransform(0.5, 0, 0, 0.25, -5, -5));

    // The determinant 1·4 − 2·2 is 0, so Invert throws KErrorNoInverse and leaves the coefficients
    // as they were.
    AffineTransform singular(1, 2, 2, 4, 0, 0);
    EXPECT_EQ(ResultOf([&] { singular.Invert(); }), KErrorNoInverse);
    EXPECT_EQ(singular, AffineTransform(1, 2, 2, 4, 0, 0));
    }

TEST(AffineTransform, TransformThenInverseReturnsThePoint)
    {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coord(-1e6, 1e6);
    for (int i = 0; i < 2000; i++)
        {
        AffineTransform t = RandomTransform(rng);
        AffineTransform inverse = t;
        inverse.Invert();
        P p(coord(rng), coord(rng));
        P back = Apply(inverse, Apply(t, p));
        ASSERT_NEAR(back.x, p.x, 1e-6) << i;
        ASSERT_NEAR(back.y, p.y, 1e-6) << i;

        // Integer points come back within the rounding of the forward step, scaled by the inverse.
        Point q(int32_t(p.x), int32_t(p.y));
        Point forward = q;
        t.Transform(forward);
        P returned = Apply(inverse, P(forward));
        // For example, an inverse with coefficients 0.5, 0, 0 and 0.25 allows 0.375, plus a little
        // for floating-point error.
        double slack = 0.5 * (std::fabs(inverse.a) + std::fabs(inverse.b) + std::fabs(inverse.c) + std::fabs(inverse.d)) + 1e-6;
        ASSERT_NEAR(returned.x, q.x, slack) << i;
        ASSERT_NEAR(returned.y, q.y, slack) << i;
        }
    }

TEST(AffineTransform, ExtractScale)
    {
    double sx = 0, sy = 0;
    // Both factors come out positive: the minus sign of a stays in the remainder, and the
    // translation is not touched.
    AffineTransform t(-2, 0, 0, 3, 7, 8);
    t.ExtractScale(sx, sy);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 3);
    EXPECT_EQ(t, AffineTransform(-1, 0, 0, 1, 7, 8));

    // With a rotation: the old transform is the scaling followed by the new one.
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200; i++)
        {
        AffineTransform old = RandomTransform(rng);
        AffineTransform rest = old;
        rest.ExtractScale(sx, sy);
        // Rebuilding as the scaling followed by the remainder must reproduce the original within
        // rounding.
        AffineTransform rebuilt(sx, 0, 0, sy, 0, 0);
        rebuilt.Concat(rest);
        ExpectNear(rebuilt, old, 1e-6);
        EXPECT_GT(sx, 0);
        }
    AffineTransform scaledRotation(2, 0, 0, 3, 0, 0);
    // With a rotation after an axis scale, the factors found are still 2 and 3, not mixed by the
    // turn.
    scaledRotation.Rotate(KPi / 3);
    scaledRotation.ExtractScale(sx, sy);
    EXPECT_NEAR(sx, 2, 1e-12);
    EXPECT_NEAR(sy, 3, 1e-12);

    // A zero factor throws, leaving the transform rotated onto the x axis.
    AffineTransform singular(1, 1, 0, 0, 5, 6);
    EXPECT_EQ(ResultOf([&] { singular.ExtractScale(sx, sy); }), KErrorNoInverse);
    // The x image (1, 1) has length √2, so a becomes √2 and b becomes 0.
    EXPECT_NEAR(singular.a, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(singular.b, 0, 1e-12);
    }

TEST(AffineTransform, CenterOfRotation)
    {
    struct Case { AffineTransform t; P want; };
    // The far point is translated to the origin, rotated there and translated back, giving a
    // rotation of 0.3 about (1000, 1000).
    AffineTransform aboutFarPoint = Translation(-1000, -1000);
    aboutFarPoint.Rotate(0.3);
    aboutFarPoint.Concat(Translation(1000, 1000));
    AffineTransform aboutEdgePoint = Translation(0, -1000);
    aboutEdgePoint.Rotate(-2);
    aboutEdgePoint.Concat(Translation(0, 1000));
    // For (0, 1, -1, 0, 10, 0), x' = 10 − y and y' = x. The fixed point solves x = 10 − y and y =
    // x, giving (5, 5). Translations have no fixed point and give (0, 0).
    const Case cases[] = {
        { AffineTransform(), P(0, 0) },
        { Translation(5, 0), P(0, 0) },                 // both bisectors parallel: none
        { Translation(3, -7), P(0, 0) },
        { AffineTransform(0, 1, -1, 0, 10, 0), P(5, 5) },   // a quarter turn about (5, 5)
        { aboutFarPoint, P(1000, 1000) },
        { aboutEdgePoint, P(0, 1000) },
    };
    for (const auto& c: cases)
        {
        P got = c.t.CenterOfRotation();
        EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.t.a << " " << c.t.tx;
        EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.t.a << " " << c.t.tx;
        }

    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> coord(-5000, 5000);
    std::uniform_real_distribution<double> angle(0.1, 3);
    for (int i = 0; i < 200; i++)
        {
        P centre(coord(rng), coord(rng));
        AffineTransform t = Translation(-centre.x, -centre.y);
        // Alternating signs covers both directions of turn, and angles of at least 0.1 keep the
        // turn away from the identity.
        t.Rotate(i % 2 ? angle(rng) : -angle(rng));
        t.Concat(Translation(centre.x, centre.y));
        P got = t.CenterOfRotation();
        EXPECT_NEAR(got.x, centre.x, 1e-6) << i;
        EXPECT_NEAR(got.y, centre.y, 1e-6) << i;
        }
    }

TEST(AffineTransform, Components)
    {
    const AffineTransformComponents fresh;
    EXPECT_EQ(fresh.scaleX, 1);
    EXPECT_EQ(fresh.scaleY, 1);
    EXPECT_EQ(fresh.rotation, 0);

    // A pure translation gives its translation with unit scale and no rotation.
    AffineTransformComponents c = AffineTransform(1, 0, 0, 1, 5, 6).Components();
    EXPECT_EQ(c.translationX, 5);
    EXPECT_EQ(c.translationY, 6);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_EQ(c.scaleX, 1);
    EXPECT_EQ(c.scaleY, 1);

    // Scale, then translate: the translation is found with the scale undone.
    c = AffineTransform(2, 0, 0, 3, 4, 6).Components();
    EXPECT_EQ(c.scaleX, 2);
    EXPECT_EQ(c.scaleY, 3);
    // 4 and 6 divided by the scales 2 and 3 both give 2.
    EXPECT_DOUBLE_EQ(c.translationX, 2);
    EXPECT_DOUBLE_EQ(c.translationY, 2);
    EXPECT_EQ(c.skewX, 0);

    // A quarter turn about (5, 5) is all rotation: no translation is left over.
    c = AffineTransform(0, 1, -1, 0, 10, 0).Components();
    EXPECT_NEAR(c.rotation, KPi / 2, 1e-12);
    EXPECT_NEAR(c.centerOfRotationX, 5, 1e-9);
    EXPECT_NEAR(c.centerOfRotationY, 5, 1e-9);
    EXPECT_NEAR(c.scaleX, 1, 1e-12);
    EXPECT_NEAR(c.scaleY, 1, 1e-12);
    EXPECT_NEAR(c.translationX, 0, 1e-9);
    EXPECT_NEAR(c.translationY, 0, 1e-9);

    // Negative rotation, scale and a shear in x.
    AffineTransform sheared(1, 0, 0.5, 1, 0, 0);
    // A shear, then a scale of 3, then a rotation of -0.7: each is recovered separately, the shear
    // as the angle atan(0.5).
    sheared.Scale(3, 3);
    sheared.Rotate(-0.7);
    c = sheared.Components();
    EXPECT_NEAR(c.rotation, -0.7, 1e-12);
    EXPECT_NEAR(c.scaleX, 3, 1e-12);
    EXPECT_NEAR(c.scaleY, 3, 1e-12);
    EXPECT_NEAR(c.skewX, std::atan(0.5), 1e-12);
    EXPECT_EQ(c.skewY, 0);

    // No x image: the y axis gives rotation and scale.
    c = AffineTransform(0, 0, -2, 0, 0, 0).Components();
    EXPECT_NEAR(c.rotation, KPi / 2, 1e-12);
    EXPECT_EQ(c.scaleY, 2);
    EXPECT_EQ(c.scaleX, 0);
    // The y axis maps to (0, -3), so it is flipped, which is read as a half turn.
    c = AffineTransform(0, 0, 0, -3, 0, 0).Components();
    EXPECT_NEAR(c.rotation, KPi, 1e-12);
    // A zero scale cannot be undone; the translation stays finite instead of becoming NaN.
    c = AffineTransform(0, 0, 1, 0, 3, 4).Components();
    EXPECT_TRUE(std::isfinite(c.translationX));
    EXPECT_TRUE(std::isfinite(c.translationY));

    // All four linear coefficients zero: the fresh values stay.
    c = AffineTransform(0, 0, 0, 0, 0, 0).Components();
    EXPECT_EQ(c.scaleX, 1);
    EXPECT_EQ(c.scaleY, 1);
    EXPECT_EQ(c.rotation, 0);
    }

TEST(AffineTransform, Interpolate)
    {
    const AffineTransform identity;
    const AffineTransform zoom(4, 0, 0, 4, 0, 0);
    // Halfway from scale 1 to scale 4 gives 1.6, not 2.5, because the reciprocal moves linearly
    // from 1 to 0.25 and 1/0.625 is 1.6.
    ExpectNear(identity.Interpolate(zoom, 0.5), AffineTransform(1.6, 0, 0, 1.6, 0, 0), 1e-12);
    EXPECT_EQ(identity.Interpolate(zoom, 0), identity);
    // A t outside [0, 1] is clamped to the nearer end.
    EXPECT_EQ(identity.Interpolate(zoom, -1), identity);
    EXPECT_EQ(identity.Interpolate(zoom, 1), zoom);
    EXPECT_EQ(identity.Interpolate(zoom, 2), zoom);

    const AffineTransform reflection(1, 0, 0, -1, 0, 0);
    // Towards a reflection, each t below 1 shown here gives back the identity unchanged.
    for (double t: { 0.01, 0.25, 0.5, 0.99 })
        EXPECT_EQ(identity.Interpolate(reflection, t), identity) << t;

    // Pure translation: no fixed point, the translation moves linearly.
    ExpectNear(identity.Interpolate(Translation(10, 20), 0.25), Translation(2.5, 5), 1e-12);

    // A quarter turn about (100, 100): half way is an eighth turn about the same point.
    AffineTransform turn = Translation(-100, -100);
    turn.Rotate(KPi / 2);
    turn.Concat(Translation(100, 100));
    const AffineTransform start(2, 0, 0, 2, 7, -3);
    AffineTransform end = start;
    end.Concat(turn);
    // end is start followed by a quarter turn about (100, 100), so halfway must be start followed
    // by an eighth turn about the same point.
    AffineTransform half = start.Interpolate(end, 0.5);
    AffineTransform want = start;
    AffineTransform eighth = Translation(-100, -100);
    eighth.Rotate(KPi / 4);
    eighth.Concat(Translation(100, 100));
    want.Concat(eighth);
    ExpectNear(half, want, 1e-9);

    // Zooming in by 4 about a point: the zoom's reciprocal moves linearly and the point stays.
    AffineTransform zoomAbout = Translation(-30, 40);
    zoomAbout.Scale(4, 4);
    zoomAbout.Concat(Translation(30, -40));
    for (double t: { 0.25, 0.5, 0.75 })
        {
        AffineTransform m = identity.Interpolate(zoomAbout, t);
        // The scale runs from 1 at t = 0 to 4 at t = 1 with a linear reciprocal: at t = 0.25 it is
        // 1/0.8125.
        EXPECT_NEAR(m.a, 1 / ((0.25 - 1) * t + 1), 1e-12) << t;
        // (30, -40) is the fixed point of the zoom and must stay fixed at every t.
        P fixed = Apply(m, P(30, -40));
        EXPECT_NEAR(fixed.x, 30, 1e-9);
        EXPECT_NEAR(fixed.y, -40, 1e-9);
        }

    const AffineTransform singular(1, 2, 2, 4, 0, 0);
    // A singular start cannot be interpolated at 0.5, yet t = 0 and t = 1 return the ends.
    EXPECT_EQ(ResultOf([&] { singular.Interpolate(identity, 0.5); }), KErrorNoInverse);
    EXPECT_EQ(singular.Interpolate(identity, 0), singular);
    EXPECT_EQ(singular.Interpolate(identity, 1), identity);
    }

TEST(AffineTransform, Type)
    {
    struct Case { AffineTransform t; uint32_t want; };
    // The expected values add up: a y reflection 1 plus a translation 2 gives 3, and a shear 4
    // plus a translation 2 gives 6. An x reflection counts as 4, not 1.
    const Case cases[] = {
        { AffineTransform(), 0 },
        { AffineTransform(1, 0, 0, -1, 0, 5), 3 },
        { AffineTransform(1, 0, 0, -1, 0, 0), 1 },
        { AffineTransform(2, 0, 0, 2, 0, 0), 4 },
        { AffineTransform(1, 0, 0, 1, -0.5, 0), 2 },
        { AffineTransform(1, 0, 0.1, 1, 1, 1), 6 },
        { AffineTransform(-1, 0, 0, 1, 0, 0), 4 },
    };
    for (const auto& c: cases)
        EXPECT_EQ(c.t.Type(), c.want) << c.t.a << " " << c.t.c << " " << c.t.d << " " << c.t.tx;
    }

TEST(AffineTransform, StreamForm)
    {
    MemoryOutputStream out;
    AffineTransform().Write(out);
    // Six 8-byte big-endian doubles: for the identity, only a at byte 0 and d at byte 24 are 1.0,
    // whose high bytes are 3F F0.
    Bytes want(48, 0);
    want[0] = 0x3F;
    want[1] = 0xF0;
    want[24] = 0x3F;
    want[25] = 0xF0;
    EXPECT_EQ(out.Data(), want);

    const AffineTransform t(-1.5, 2.25, 1e-300, -7, 123456.789, -0.0);
    MemoryOutputStream out2;
    t.Write(out2);
    ASSERT_EQ(out2.Data().size(), 48u);
    EXPECT_EQ(out2.Data()[0], 0xBF);     // -1.5 is BF F8 00 ...
    EXPECT_EQ(out2.Data()[1], 0xF8);
    EXPECT_EQ(out2.Data()[40], 0x80);    // -0 keeps its sign bit
    MemoryInputStream in(out2.Data().data(), 48);
    // Reading back gives the same six values, and ty keeps its negative zero.
    AffineTransform back(in);
    EXPECT_EQ(back, t);
    EXPECT_TRUE(std::signbit(back.ty));

    // A stream one byte short of 48 fails with KErrorEndOfData.
    MemoryInputStream shortStream(out2.Data().data(), 47);
    EXPECT_EQ(ResultOf([&] { AffineTransform x(shortStream); }), KErrorEndOfData);
    }
