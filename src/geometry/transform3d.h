// The 4 × 4 transform of doubles of perspective views.
#pragma once

#include <array>

#include "core/result.h"

namespace HalvorineCore {

class AffineTransform;

template<class T> class Point3
    {
    public:
    constexpr Point3() noexcept = default;
    constexpr Point3(T aX, T aY, T aZ) noexcept: x(aX), y(aY), z(aZ) { }

    constexpr bool operator==(const Point3&) const noexcept = default;

    T x = T();
    T y = T();
    T z = T();
    };

/** A transform taken apart, as recomposed by Transform3D(const TransformComponents&). */
class TransformComponents
    {
    public:
    Point3<double> translation;
    Point3<double> scale { 1, 1, 1 };
    // Shear factors: x += skewXY·y, x += skewXZ·z, y += skewYZ·z.
    double skewXY = 0;
    double skewXZ = 0;
    double skewYZ = 0;
    std::array<double, 4> perspective { 0, 0, 0, 1 };   // the last row of the matrix
    std::array<double, 4> quaternion { 0, 0, 0, 1 };    // x, y, z, w
    };

/**
Sixteen doubles m[0] … m[15] stored row by row, applied to column vectors: (x, y, z) becomes
((m0·x + m1·y + m2·z + m3) / w, (m4·x + …) / w, (m8·x + …) / w) with
w = m12·x + m13·y + m14·z + m15, taken as 1 when it is exactly 0. A plain value.

Concat, Translate, Scale, the rotations, ReflectY, Perspective and Frustum apply their operation
after the existing transform (the matrix is multiplied on the left); Prefix applies before it.
*/
class Transform3D
    {
    public:
    constexpr Transform3D() noexcept = default;
    /** Rows (a, c, 0, tx), (b, d, 0, ty), (0, 0, s, 0), (0, 0, 0, 1): z is scaled by s = √(a² + c²). */
    explicit Transform3D(const AffineTransform& t) noexcept;
    /** The same rows with s = 1. */
    Transform3D(double a, double b, double c, double d, double tx, double ty) noexcept;
    /** The rotation of the unit quaternion q = (x, y, z, w), then the translation t. */
    Transform3D(const std::array<double, 4>& q, const Point3<double>& t) noexcept;
    /** Scales, shears, rotates, translates and last applies the perspective row. */
    explicit Transform3D(const TransformComponents& c) noexcept;

    constexpr bool operator==(const Transform3D&) const noexcept = default;

    /** The matrix becomes t × old. */
    Transform3D& Concat(const Transform3D& t) noexcept;
    /** The matrix becomes old × t. */
    void Prefix(const Transform3D& t) noexcept;
    /** Nothing happens when all three are 0. */
    void Translate(double x, double y, double z) noexcept;
    /** Nothing happens when any of the three is 0. */
    void Scale(double x, double y, double z) noexcept;
    /** Angles in radians; about x, y turns towards z; about y, z towards x; about z, x towards y. */
    void RotateX(double angle) noexcept;
    void RotateY(double angle) noexcept;
    void RotateZ(double angle) noexcept;
    /** The reflection in the plane y = h: y' = 2h - y. */
    void ReflectY(double h) noexcept;
    /**
    A perspective projection with the field of view fovyDegrees in y, mapping z = -near to -1 and
    z = -far to 1. Returns KErrorInvalidParameter and changes nothing unless 0 < near < far, aspect > 0 and
    0 < fovyDegrees <= 180.
    */
    Result Perspective(double fovyDegrees, double aspect, double near, double far) noexcept;
    /** Returns KErrorInvalidParameter and changes nothing unless left < right, bottom < top and 0 < near < far. */
    Result Frustum(double left, double right, double bottom, double top, double near, double far) noexcept;
    /** Throws KErrorNoInverse when the determinant is exactly 0, leaving the matrix unchanged. */
    void Invert();
    double Determinant() const noexcept;
    void Transpose() noexcept;
    /** Divides every value by m15; false, with nothing changed, when m15 is 0. */
    bool Normalize() noexcept;
    void Transform(Point3<double>& p) const noexcept;
    /** The four-vector times the matrix, without division. */
    void Transform(double& x, double& y, double& z, double& w) const noexcept;
    /** Every pair of values differs by at most 1e-10. */
    bool VirtuallyEqual(const Transform3D& other) const noexcept;
    /** The affine transform (m0, m4, m1, m5, m3, m7). */
    AffineTransform Affine2DTransform() const noexcept;

    std::array<double, 16> m { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };
    };

} // namespace HalvorineCore
