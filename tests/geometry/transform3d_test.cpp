/*
 * Tests a 4 × 4 projective transform whose matrix m is stored row by row and applied to column
 * vectors, checking it against hand-worked numbers. The helpers apply a transform to a copy of a
 * point, compare points componentwise, build transforms from raw values or from random entries in
 * [-3, 3), and compute a determinant independently of the class. The tests cover dividing by w,
 * building from 2D affine transforms, quaternions and components, the order of composition,
 * rotations, projections and their argument checks, inversion, normalization and approximate
 * equality. Calls that refuse their input are expected to return a nonzero code or throw a Result,
 * and to leave the matrix unchanged.
 */
#include "geometry/transform3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "core/result.h"
#include "geometry/affine_transform.h"

using namespace HalvorineCore;

namespace {

using P3 = Point3<double>;
constexpr double KPi = std::numbers::pi;

// Transform works in place, so taking p by value leaves the caller's point alone and returns the
// mapped copy.
P3 Apply(const Transform3D& t, P3 p)
    {
    t.Transform(p);
    return p;
    }

// The default eps is an absolute bound, so it suits only coordinates of moderate size.
void ExpectNear(const P3& got, const P3& want, double eps = 1e-12)
    {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
    }

Transform3D FromValues(const std::array<double, 16>& m)
    {
    Transform3D t;
    t.m = m;
    return t;
    }

// Each of the 16 entries is drawn independently; passing the generator by reference gives each
// call a different matrix from a single seed.
Transform3D RandomMatrix(std::mt19937_64& rng)
    {
    std::uniform_real_distribution<double> value(-3, 3);
    Transform3D t;
    for (double& v: t.m)
        v = value(rng);
    return t;
    }

// The determinant by cofactor expansion along the first row, over 3 × 3 minors.
double ReferenceDeterminant(const std::array<double, 16>& m)
    {
    // at maps (row, column) to the row-major index, so at(1, 2) is m[6].
    auto at = [&](int r, int c) { return m[r * 4 + c]; };
    double det = 0;
    for (int col = 0; col < 4; col++)
        {
        // c collects the three columns other than col, in increasing order; for example, col = 1
        // gives {0, 2, 3}.
        int c[3];
        for (int i = 0, k = 0; i < 4; i++)
            if (i != col)
                c[k++] = i;
        const double minor = at(1, c[0]) * (at(2, c[1]) * at(3, c[2]) - at(2, c[2]) * at(3, c[1])) -
                             at(1, c[1]) * (at(2, c[0]) * at(3, c[2]) - at(2, c[2]) * at(3, c[0])) +
                             at(1, c[2]) * (at(2, c[0]) * at(3, c[1]) - at(2, c[1]) * at(3, c[0]));
        // The cofactor signs alternate +, -, +, - along the first row.
        det += (col % 2 ? -1 : 1) * at(0, col) * minor;
        }
    return det;
    }

} // namespace

TEST(Transform3D, ApplyAndDivide)
    {
    const Transform3D t = FromValues({ 1, 2, 3, 4,  5, 6, 7, 8,  9, 10, 11, 12,  0, 0, 1, 1 });
    // w = z + 1 = 3 for (1, 1, 2).
    ExpectNear(Apply(t, P3(1, 1, 2)), P3((1 + 2 + 6 + 4) / 3.0, (5 + 6 + 14 + 8) / 3.0, (9 + 10 + 22 + 12) / 3.0));
    // w exactly 0 (z = -1) divides by 1 instead.
    ExpectNear(Apply(t, P3(1, 1, -1)), P3(1 + 2 - 3 + 4, 5 + 6 - 7 + 8, 9 + 10 - 11 + 12));
    // With w = 2 the translation column counts twice, so x = 1 + 2 - 3 + 4·2 = 8, and the bottom
    // row gives w' = z + w = -1 + 2 = 1.
    double x = 1, y = 1, z = -1, w = 2;
    t.Transform(x, y, z, w);
    EXPECT_EQ(x, 1 + 2 - 3 + 8);
    EXPECT_EQ(y, 5 + 6 - 7 + 16);
    EXPECT_EQ(z, 9 + 10 - 11 + 24);
    EXPECT_EQ(w, 1.0);
    }

TEST(Transform3D, FromAffineTransform)
    {
    const AffineTransform scaling(2, 0, 0, 2, 0, 0);
    ExpectNear(Apply(Transform3D(scaling), P3(1, 1, 1)), P3(2, 2, 2));
    // The six-number constructor gives (2, 2, 1) and leaves z unscaled, whereas the
    // AffineTransform object above also scales z by 2.
    ExpectNear(Apply(Transform3D(2, 0, 0, 2, 0, 0), P3(1, 1, 1)), P3(2, 2, 1));
    // z is scaled by the length of the first row (a, c): here (0.6, 1.6).
    const AffineTransform t(0.6, 0.8, 1.6, -1.2, 10, 20);
    const Transform3D t3(t);
    // m[10] is the z scale entry: √(0.36 + 2.56) = √2.92 ≈ 1.709.
    EXPECT_DOUBLE_EQ(t3.m[10], std::sqrt(0.36 + 2.56));
    // Both constructions give the 2D transform back exactly.
    EXPECT_EQ(t3.Affine2DTransform(), t);
    EXPECT_EQ(Transform3D(0.6, 0.8, 1.6, -1.2, 10, 20).Affine2DTransform(), t);
    // On the plane z = 0 it is the affine transform itself.
    Point2<double> p(3, -7);
    t.Transform(p);
    ExpectNear(Apply(t3, P3(3, -7, 0)), P3(p.x, p.y, 0));
    }

TEST(Transform3D, ConcatPrefixTranslateScale)
    {
    // Each call appends its step after the earlier ones: (1, 1, 1) is translated to (2, 1, 1) and
    // then scaled to (4, 3, 4).
    Transform3D t;
    t.Translate(1, 0, 0);
    t.Scale(2, 3, 4);
    ExpectNear(Apply(t, P3(1, 1, 1)), P3(4, 3, 4));          // translated, then scaled
    Transform3D u;
    u.Scale(2, 3, 4);
    // Prefix puts the given matrix before the existing scaling, so the translation still comes
    // first.
    u.Prefix(FromValues({ 1, 0, 0, 1,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 }));
    ExpectNear(Apply(u, P3(1, 1, 1)), P3(4, 3, 4));          // the translation prefixed
    Transform3D v;
    Transform3D scaling;
    scaling.Scale(2, 3, 4);
    v.Translate(1, 0, 0);
    // Concat returns *this and appends the scaling after the translation, which gives the same
    // matrix as t.
    EXPECT_EQ(&v.Concat(scaling), &v);
    EXPECT_EQ(v, t);

    // No-op arguments change nothing.
    Transform3D same = t;
    // Because same stays equal to t, the zero factor makes the whole Scale call a no-op: the
    // factors of 2 on x and z are not applied either.
    same.Scale(2, 0, 2);
    same.Translate(0, 0, 0);
    EXPECT_EQ(same, t);
    }

TEST(Transform3D, RotationsAndReflection)
    {
    struct Case { int axis; P3 from, to; };
    const Case cases[] = {
        { 0, P3(0, 1, 0), P3(0, 0, 1) },    // about x: y turns towards z
        { 1, P3(0, 0, 1), P3(1, 0, 0) },    // about y: z turns towards x
        { 2, P3(1, 0, 0), P3(0, 1, 0) },    // about z: x turns towards y
        };
    for (const Case& c: cases)
        {
        Transform3D t;
        if (c.axis == 0)
            t.RotateX(KPi / 2);
        else if (c.axis == 1)
            t.RotateY(KPi / 2);
        else
            t.RotateZ(KPi / 2);
        // cos(π/2) is not exactly zero, which is why the tolerance is about 1e-16 rather than 0.
        ExpectNear(Apply(t, c.from), c.to, 1e-15);
        // The same rotation from its unit quaternion (sin(θ/2) along the axis, cos(θ/2)).
        std::array<double, 4> q { 0, 0, 0, std::cos(KPi / 4) };
        q[c.axis] = std::sin(KPi / 4);
        // VirtuallyEqual is used rather than == because the two constructions round differently.
        EXPECT_TRUE(Transform3D(q, P3()).VirtuallyEqual(t)) << c.axis;
        }
    // A quaternion's translation comes after the rotation.
    ExpectNear(Apply(Transform3D({ 0, 0, std::sin(KPi / 4), std::cos(KPi / 4) }, P3(10, 20, 30)), P3(1, 0, 0)), P3(10, 21, 30));

    Transform3D mirror;
    mirror.ReflectY(0);
    ExpectNear(Apply(mirror, P3(1, 5, 2)), P3(1, -5, 2));
    Transform3D shifted;
    // Reflecting about y = 10 maps y to 20 - y, so 3 becomes 17.
    shifted.ReflectY(10);
    ExpectNear(Apply(shifted, P3(1, 3, 2)), P3(1, 17, 2));
    }

TEST(Transform3D, Perspective)
    {
    Transform3D t;
    // A zero code means success. With a 90° field of view, f = 1 / tan(45°) = 1; m[10] = -(far +
    // near) / (far - near) = -101/99; m[11] = -2·far·near / (far - near) = -200/99; and m[14] = -1
    // makes w = -z.
    ASSERT_EQ(uint32_t(t.Perspective(90, 1, 1, 100)), 0u);
    EXPECT_DOUBLE_EQ(t.m[0], 1);
    EXPECT_DOUBLE_EQ(t.m[5], 1);
    EXPECT_DOUBLE_EQ(t.m[10], -101.0 / 99);
    EXPECT_DOUBLE_EQ(t.m[11], -200.0 / 99);
    EXPECT_EQ(t.m[14], -1);
    EXPECT_EQ(t.m[15], 0);
    EXPECT_EQ(t.m[2], 0);
    EXPECT_EQ(t.m[6], 0);
    // The near plane goes to depth -1 and the far plane to 1; the edge of the field of view to ±1.
    ExpectNear(Apply(t, P3(0, 0, -1)), P3(0, 0, -1));
    ExpectNear(Apply(t, P3(0, 0, -100)), P3(0, 0, 1));
    // Here w = 50, so x = 50 / 50 = 1 and y = -1.
    ExpectNear(Apply(t, P3(50, -50, -50)), P3(1, -1, (101.0 / 99 * 50 - 200.0 / 99) / 50), 1e-12);

    // A wider aspect narrows x.
    Transform3D wide;
    // A 60° field of view has a half angle of 30°, so m[5] = 1 / tan(π/6) = √3, and m[0] is that
    // divided by the aspect ratio of 2.
    ASSERT_EQ(uint32_t(wide.Perspective(60, 2, 0.5, 10)), 0u);
    EXPECT_DOUBLE_EQ(wide.m[5], 1 / std::tan(KPi / 6));
    EXPECT_DOUBLE_EQ(wide.m[0], wide.m[5] / 2);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rejected arguments are a zero, negative or over-180 field of view, a zero or NaN aspect
    // ratio, a near plane at or below zero, a near plane at or beyond the far plane, and a NaN
    // angle.
    const double bad[][4] = {
        { 0, 1, 1, 100 }, { 90, 1, 100, 1 }, { 181, 1, 1, 100 }, { -10, 1, 1, 100 }, { 90, 0, 1, 100 },
        { 90, 1, 0, 100 }, { 90, 1, -1, 100 }, { 90, 1, 5, 5 }, { nan, 1, 1, 100 }, { 90, nan, 1, 100 },
        { 90, 1e-320, 1e-10, 100 },     // the right edge comes out 0: not negative on the left
        };
    for (const auto& b: bad)
        {
        // Starting from a rotation rather than the identity shows that a refused call keeps the
        // old matrix instead of resetting it.
        Transform3D u;
        u.RotateZ(0.5);
        const Transform3D before = u;
        EXPECT_EQ(uint32_t(u.Perspective(b[0], b[1], b[2], b[3])), 15u) << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
        EXPECT_EQ(u, before);
        }
    Transform3D full;
    // 180 degrees is accepted, so the upper bound is inclusive.
    EXPECT_EQ(uint32_t(full.Perspective(180, 1, 1, 100)), 0u);
    }

TEST(Transform3D, Frustum)
    {
    Transform3D t;
    // The arguments are left, right, bottom, top, near, far. The point (30, 20, -10) is (3, 2, -1)
    // scaled by far / near = 10, so it lands on the far corner.
    ASSERT_EQ(uint32_t(t.Frustum(-1, 3, -2, 2, 1, 10)), 0u);
    // The corners of the near rectangle go to the corners of the unit square, at depth -1.
    ExpectNear(Apply(t, P3(-1, -2, -1)), P3(-1, -1, -1));
    ExpectNear(Apply(t, P3(3, 2, -1)), P3(1, 1, -1));
    ExpectNear(Apply(t, P3(30, 20, -10)), P3(1, 1, 1));
    // The rejected arguments are left equal to right, bottom above top, a zero near plane, near
    // equal to far, and a negative far plane.
    const double bad[][6] = { { 1, 1, -1, 1, 1, 10 }, { -1, 1, 1, -1, 1, 10 }, { -1, 1, -1, 1, 0, 10 }, { -1, 1, -1, 1, 10, 10 }, { -1, 1, -1, 1, 1, -10 } };
    for (const auto& b: bad)
        {
        Transform3D u;
        EXPECT_EQ(uint32_t(u.Frustum(b[0], b[1], b[2], b[3], b[4], b[5])), 15u);
        EXPECT_EQ(u, Transform3D());
        }
    }

TEST(Transform3D, InvertAndDeterminant)
    {
    // The fixed seed makes the 200 matrices the same on every run.
    std::mt19937_64 rng(3);
    for (int i = 0; i < 200; i++)
        {
        const Transform3D t = RandomMatrix(rng);
        const double det = t.Determinant();
        // The tolerance grows with |det|, because the rounding error of a larger determinant grows
        // with it.
        EXPECT_NEAR(det, ReferenceDeterminant(t.m), 1e-9 * (1 + std::fabs(det)));
        // Near-singular matrices are skipped because inverting them loses too much precision for
        // these tolerances.
        if (std::fabs(det) < 0.1)
            continue;
        Transform3D inverse = t;
        inverse.Invert();
        // The determinant of the inverse is 1 / det, so the product is 1.
        EXPECT_NEAR(inverse.Determinant() * det, 1, 1e-9);
        Transform3D product = t;
        product.Concat(inverse);
        EXPECT_TRUE(product.VirtuallyEqual(Transform3D())) << i;
        product = inverse;
        product.Concat(t);
        EXPECT_TRUE(product.VirtuallyEqual(Transform3D())) << i;
        Transform3D transposed = t;
        transposed.Transpose();
        EXPECT_NEAR(transposed.Determinant(), det, 1e-9 * std::fabs(det));
        // Transposing swaps (row 0, column 1), which is m[1], with (row 1, column 0), which is
        // m[4].
        EXPECT_EQ(transposed.m[1], t.m[4]);
        EXPECT_EQ(transposed.m[11], t.m[14]);
        }

    // A perspective view, inverted, takes a projected point back.
    Transform3D view;
    view.RotateX(0.7);
    view.Translate(3, -2, -40);
    // The perspective is applied after the rotation and translation, and inverting the whole
    // matrix also undoes the division by w.
    ASSERT_EQ(uint32_t(view.Perspective(45, 1.5, 1, 1000)), 0u);
    Transform3D back = view;
    back.Invert();
    ExpectNear(Apply(back, Apply(view, P3(5, 7, 11))), P3(5, 7, 11), 1e-9);

    // Singular: two equal rows.
    Transform3D singular = FromValues({ 1, 2, 3, 4,  1, 2, 3, 4,  0, 1, 0, 0,  0, 0, 0, 1 });
    // Two equal rows make the determinant exactly 0, with no rounding.
    EXPECT_EQ(singular.Determinant(), 0);
    const Transform3D before = singular;
    // Invert reports failure by throwing a Result, which converts to uint32_t; if nothing is
    // thrown, code stays 0 and the check below fails.
    uint32_t code = 0;
    try
        {
        singular.Invert();
        }
    catch (const Result& r)
        {
        code = r;
        }
    EXPECT_EQ(code, KErrorNoInverse);
    // A failed inversion leaves the matrix untouched.
    EXPECT_EQ(singular, before);
    }

TEST(Transform3D, NormalizeAndVirtuallyEqual)
    {
    Transform3D t = FromValues({ 2, 4, 6, 8,  1, 3, 5, 7,  0, 0, 2, 0,  0, 0, 0, 2 });
    // Every entry is divided by m[15] = 2, and Normalize returns true.
    EXPECT_TRUE(t.Normalize());
    EXPECT_EQ(t, FromValues({ 1, 2, 3, 4,  0.5, 1.5, 2.5, 3.5,  0, 0, 1, 0,  0, 0, 0, 1 }));
    Transform3D projective = FromValues({ 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, -1, 0 });
    const Transform3D before = projective;
    // With m[15] = 0 there is nothing to divide by, so Normalize returns false and leaves the
    // matrix as it was.
    EXPECT_FALSE(projective.Normalize());
    EXPECT_EQ(projective, before);

    // The tolerance of VirtuallyEqual must lie between 1e-11 and 1e-9, and it is checked for each
    // of the 16 entries.
    for (int i = 0; i < 16; i++)
        {
        Transform3D near;
        near.m[i] += 1e-11;
        EXPECT_TRUE(near.VirtuallyEqual(Transform3D())) << i;
        Transform3D far;
        far.m[i] -= 1e-9;
        EXPECT_FALSE(far.VirtuallyEqual(Transform3D())) << i;
        }
    Transform3D undefined;
    undefined.m[5] = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal to everything, itself included.
    EXPECT_FALSE(undefined.VirtuallyEqual(undefined));
    }

TEST(Transform3D, FromComponents)
    {
    // Scaled, then sheared, rotated a quarter turn about z, translated.
    TransformComponents c;
    c.translation = P3(10, 20, 30);
    c.scale = P3(2, 3, 4);
    c.skewXY = 0.5;
    c.quaternion = { 0, 0, std::sin(KPi / 4), std::cos(KPi / 4) };
    // (1, 1, 1) -> (2, 3, 4) -> (3.5, 3, 4) -> (-3, 3.5, 4) -> (7, 23.5, 34)
    ExpectNear(Apply(Transform3D(c), P3(1, 1, 1)), P3(7, 23.5, 34), 1e-12);

    // The three shears do not feed one another: (0, 0, 1) gets x += xz and y += yz only.
    TransformComponents shear;
    shear.skewXY = 2;
    shear.skewXZ = 3;
    shear.skewYZ = 5;
    // For (1, 1, 0) only the xy shear acts: x = 1 + 2·1 = 3.
    ExpectNear(Apply(Transform3D(shear), P3(0, 0, 1)), P3(3, 5, 1));
    ExpectNear(Apply(Transform3D(shear), P3(1, 1, 0)), P3(3, 1, 0));

    // A zero scale factor drops the whole scaling.
    TransformComponents flat;
    flat.scale = P3(0, 1, 1);
    flat.translation = P3(1, 0, 0);
    // Only the translation remains: (5, 6, 7) + (1, 0, 0) = (6, 6, 7).
    ExpectNear(Apply(Transform3D(flat), P3(5, 6, 7)), P3(6, 6, 7));

    // The perspective row is applied last.
    TransformComponents seen;
    seen.translation = P3(0, 0, -2);
    seen.perspective = { 0, 0, -1, 0 };
    // The translation gives (4, 6, -2), the row (0, 0, -1, 0) gives w = 2, and dividing by it
    // gives (2, 3, -1).
    ExpectNear(Apply(Transform3D(seen), P3(4, 6, 0)), P3(2, 3, -1));

    // Default components build the identity.
    EXPECT_EQ(Transform3D(TransformComponents()), Transform3D());
    }
