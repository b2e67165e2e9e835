/*
 * Builds and applies 4 × 4 homogeneous matrices that m stores row by row, with the translation in
 * elements 3, 7 and 11, so points are treated as column vectors. Every builder makes a small
 * matrix and Concat multiplies it on the left, so the newest operation acts last on a point.
 * Prefix multiplies on the right, so its argument acts first. Product does the matrix arithmetic.
 * Minors supplies both Determinant and Invert. The constructors take a 2D affine transform, a
 * quaternion with a translation, or separate components, and Affine2DTransform reads the 2D part
 * back out.
 */
#include "geometry/transform3d.h"

#include <cmath>
#include <utility>

#include "geometry/affine_transform.h"

namespace HalvorineCore {

namespace {

using Matrix = std::array<double, 16>;

constexpr Matrix KIdentity { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };

// The row-by-column product a × b of two row-major matrices. Applied to a column vector, b acts
// first and a second.
Matrix Product(const Matrix& a, const Matrix& b) noexcept
    {
    Matrix r;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
            r[row * 4 + col] = a[row * 4] * b[col] + a[row * 4 + 1] * b[4 + col] +
                               a[row * 4 + 2] * b[8 + col] + a[row * 4 + 3] * b[12 + col];
    return r;
    }

Transform3D FromMatrix(const Matrix& m) noexcept
    {
    Transform3D t;
    t.m = m;
    return t;
    }

Transform3D Translation(double x, double y, double z) noexcept
    {
    return FromMatrix({ 1, 0, 0, x,  0, 1, 0, y,  0, 0, 1, z,  0, 0, 0, 1 });
    }

Transform3D Scaling(double x, double y, double z) noexcept
    {
    return FromMatrix({ x, 0, 0, 0,  0, y, 0, 0,  0, 0, z, 0,  0, 0, 0, 1 });
    }

// Elements 1, 2 and 6 lie above the diagonal, so the shears built with this add a multiple of one
// coordinate to another.
Matrix IdentityWith(int index, double value) noexcept
    {
    Matrix m = KIdentity;
    m[index] = value;
    return m;
    }

// The projection of the view volume with these bounds on the near plane.
Transform3D FrustumMatrix(double left, double right, double bottom, double top, double near, double far) noexcept
    {
    Matrix m = KIdentity;
    // The usual frustum projection. It maps the view volume to -1 to 1 on every axis after the
    // divide, with w' = -z taken from element 14.
    m[0] = 2 * near / (right - left);
    m[2] = (right + left) / (right - left);
    m[5] = 2 * near / (top - bottom);
    m[6] = (top + bottom) / (top - bottom);
    m[10] = -(far + near) / (far - near);
    m[11] = -2 * far * near / (far - near);
    m[14] = -1;
    m[15] = 0;
    return FromMatrix(m);
    }

/*
The 2 × 2 minors of the upper two rows (s) and of the lower two rows (c); the determinant and
the adjugate are sums of their products (Laplace expansion by complementary minors).
*/
class Minors
    {
    public:
    // The s minors use rows 0 and 1 and the c minors use rows 2 and 3. Each minor is indexed by
    // the pair of columns it spans.
    explicit Minors(const Matrix& m) noexcept:
        s0(m[0] * m[5] - m[4] * m[1]), s1(m[0] * m[6] - m[4] * m[2]), s2(m[0] * m[7] - m[4] * m[3]),
        s3(m[1] * m[6] - m[5] * m[2]), s4(m[1] * m[7] - m[5] * m[3]), s5(m[2] * m[7] - m[6] * m[3]),
        c0(m[8] * m[13] - m[12] * m[9]), c1(m[8] * m[14] - m[12] * m[10]), c2(m[8] * m[15] - m[12] * m[11]),
        c3(m[9] * m[14] - m[13] * m[10]), c4(m[9] * m[15] - m[13] * m[11]), c5(m[10] * m[15] - m[14] * m[11])
        {
        }

    // Each term pairs a minor of the upper rows with the minor of the lower rows on the
    // complementary columns, with alternating signs.
    double Determinant() const noexcept { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }

    double s0, s1, s2, s3, s4, s5;
    double c0, c1, c2, c3, c4, c5;
    };

} // namespace

Transform3D::Transform3D(const AffineTransform& t) noexcept:
    m { t.a, t.c, 0, t.tx,  t.b, t.d, 0, t.ty,  0, 0, std::sqrt(t.a * t.a + t.c * t.c), 0,  0, 0, 0, 1 }
    {
    }

Transform3D::Transform3D(double a, double b, double c, double d, double tx, double ty) noexcept:
    m { a, c, 0, tx,  b, d, 0, ty,  0, 0, 1, 0,  0, 0, 0, 1 }
    {
    }

Transform3D::Transform3D(const std::array<double, 4>& q, const Point3<double>& t) noexcept
    {
    const double x = q[0];
    const double y = q[1];
    const double z = q[2];
    const double w = q[3];
    // For a unit quaternion, the upper 3 × 3 block is its rotation matrix. The translation goes in
    // the last column, so it acts after the rotation.
    m = { 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), t.x,
          2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), t.y,
          2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), t.z,
          0, 0, 0, 1 };
    }

Transform3D::Transform3D(const TransformComponents& c) noexcept
    {
    Matrix perspective = KIdentity;
    for (int i = 0; i < 4; i++)
        perspective[12 + i] = c.perspective[i];

    // The shears one after the other, each multiplied on the right, so that none feeds another.
    Matrix shear = KIdentity;
    if (c.skewYZ != 0)
        shear = Product(shear, IdentityWith(6, c.skewYZ));
    if (c.skewXZ != 0)
        shear = Product(shear, IdentityWith(2, c.skewXZ));
    if (c.skewXY != 0)
        shear = Product(shear, IdentityWith(1, c.skewXY));

    // Because each Concat acts after the previous one, a point is scaled, sheared, rotated,
    // translated and then projected. The scale is skipped when any factor is zero, which keeps the
    // matrix invertible.
    if (c.scale.x != 0 && c.scale.y != 0 && c.scale.z != 0)
        Concat(Scaling(c.scale.x, c.scale.y, c.scale.z));
    Concat(FromMatrix(shear));
    Concat(Transform3D(c.quaternion, Point3<double>()));
    Concat(Translation(c.translation.x, c.translation.y, c.translation.z));
    Concat(FromMatrix(perspective));
    }

Transform3D& Transform3D::Concat(const Transform3D& t) noexcept
    {
    // Putting t on the left makes t act after the existing transform.
    m = Product(t.m, m);
    return *this;
    }

void Transform3D::Prefix(const Transform3D& t) noexcept
    {
    m = Product(m, t.m);
    }

void Transform3D::Translate(double x, double y, double z) noexcept
    {
    if (x != 0 || y != 0 || z != 0)
        Concat(Translation(x, y, z));
    }

void Transform3D::Scale(double x, double y, double z) noexcept
    {
    // Skipped when any factor is zero, as in the component constructor, so the result never
    // becomes singular.
    if (x != 0 && y != 0 && z != 0)
        Concat(Scaling(x, y, z));
    }

void Transform3D::RotateX(double angle) noexcept
    {
    // The angle is in radians, because it goes straight to std::cos and std::sin.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Concat(FromMatrix({ 1, 0, 0, 0,  0, c, -s, 0,  0, s, c, 0,  0, 0, 0, 1 }));
    }

void Transform3D::RotateY(double angle) noexcept
    {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Concat(FromMatrix({ c, 0, s, 0,  0, 1, 0, 0,  -s, 0, c, 0,  0, 0, 0, 1 }));
    }

void Transform3D::RotateZ(double angle) noexcept
    {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Concat(FromMatrix({ c, -s, 0, 0,  s, c, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 }));
    }

// y becomes 2h - y, a reflection about the line y = h. With h = 10, y = 3 goes to -7, then 7, then
// 17.
void Transform3D::ReflectY(double h) noexcept
    {
    if (h != 0)
        Concat(Translation(0, -h, 0));
    Concat(Scaling(1, -1, 1));
    if (h != 0)
        Concat(Translation(0, h, 0));
    }

Result Transform3D::Perspective(double fovyDegrees, double aspect, double near, double far) noexcept
    {
    // Negated so that NaN arguments are refused too.
    if (!(far > 0 && near > 0 && fovyDegrees > 0 && fovyDegrees <= 180 && aspect > 0 && near < far))
        return KErrorInvalidParameter;
    const double top = near * std::tan(fovyDegrees * 0.017453292519943295 * 0.5);
    const double bottom = -top;
    const double right = aspect * top;
    const double left = -right;
    // Refuses a case where top or right came out as zero or NaN. For example, right can underflow
    // to 0 for a tiny aspect, and right - left would then divide by zero in FrustumMatrix.
    if (!(bottom < 0 && left < 0))
        return KErrorInvalidParameter;
    Concat(FrustumMatrix(left, right, bottom, top, near, far));
    return KErrorNone;
    }

Result Transform3D::Frustum(double left, double right, double bottom, double top, double near, double far) noexcept
    {
    if (!(left < right && bottom < top && far > 0 && near > 0 && near < far))
        return KErrorInvalidParameter;
    Concat(FrustumMatrix(left, right, bottom, top, near, far));
    return KErrorNone;
    }

void Transform3D::Invert()
    {
    const Minors k(m);
    const double det = k.Determinant();
    // Only an exactly zero determinant throws. A nearly singular matrix is inverted and may give
    // huge values.
    if (det == 0)
        throw Result(KErrorNoInverse);
    // The adjugate is built into a separate array because every entry reads the original m, which
    // the loop below overwrites.
    const Matrix adjugate {
        m[5] * k.c5 - m[6] * k.c4 + m[7] * k.c3,
        -m[1] * k.c5 + m[2] * k.c4 - m[3] * k.c3,
        m[13] * k.s5 - m[14] * k.s4 + m[15] * k.s3,
        -m[9] * k.s5 + m[10] * k.s4 - m[11] * k.s3,
        -m[4] * k.c5 + m[6] * k.c2 - m[7] * k.c1,
        m[0] * k.c5 - m[2] * k.c2 + m[3] * k.c1,
        -m[12] * k.s5 + m[14] * k.s2 - m[15] * k.s1,
        m[8] * k.s5 - m[10] * k.s2 + m[11] * k.s1,
        m[4] * k.c4 - m[5] * k.c2 + m[7] * k.c0,
        -m[0] * k.c4 + m[1] * k.c2 - m[3] * k.c0,
        m[12] * k.s4 - m[13] * k.s2 + m[15] * k.s0,
        -m[8] * k.s4 + m[9] * k.s2 - m[11] * k.s0,
        -m[4] * k.c3 + m[5] * k.c1 - m[6] * k.c0,
        m[0] * k.c3 - m[1] * k.c1 + m[2] * k.c0,
        -m[12] * k.s3 + m[13] * k.s1 - m[14] * k.s0,
        m[8] * k.s3 - m[9] * k.s1 + m[10] * k.s0 };
    for (int i = 0; i < 16; i++)
        m[i] = adjugate[i] / det;
    }

double Transform3D::Determinant() const noexcept
    {
    return Minors(m).Determinant();
    }

void Transform3D::Transpose() noexcept
    {
    for (int row = 0; row < 4; row++)
        for (int col = row + 1; col < 4; col++)
            std::swap(m[row * 4 + col], m[col * 4 + row]);
    }

bool Transform3D::Normalize() noexcept
    {
    // Scales the whole matrix so that element 15 becomes 1. When it is zero, m is left unchanged
    // and false is returned.
    const double divisor = m[15];
    if (divisor == 0)
        return false;
    for (double& value: m)
        value /= divisor;
    return true;
    }

void Transform3D::Transform(Point3<double>& p) const noexcept
    {
    double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    // A zero w is treated as 1, so the point is left undivided instead of becoming infinite or
    // NaN.
    if (w == 0)
        w = 1;
    const Point3<double> r((m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w,
                           (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
                           (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w);
    p = r;
    }

void Transform3D::Transform(double& x, double& y, double& z, double& w) const noexcept
    {
    // Each output reads all four inputs, so the results go into temporaries before any reference
    // is written.
    const double rx = m[0] * x + m[1] * y + m[2] * z + m[3] * w;
    const double ry = m[4] * x + m[5] * y + m[6] * z + m[7] * w;
    const double rz = m[8] * x + m[9] * y + m[10] * z + m[11] * w;
    const double rw = m[12] * x + m[13] * y + m[14] * z + m[15] * w;
    x = rx;
    y = ry;
    z = rz;
    w = rw;
    }

bool Transform3D::VirtuallyEqual(const Transform3D& other) const noexcept
    {
    for (int i = 0; i < 16; i++)
        if (!(std::fabs(m[i] - other.m[i]) <= 1e-10))
            return false;
    return true;
    }

AffineTransform Transform3D::Affine2DTransform() const noexcept
    {
    // Reverses the mapping of the AffineTransform constructor: it keeps the upper-left 2 × 2 block
    // and the x and y translation, and drops z and the perspective row.
    return AffineTransform(m[0], m[4], m[1], m[5], m[3], m[7]);
    }

} // namespace HalvorineCore
