// The two-dimensional affine transform of six doubles used throughout the engine.
#pragma once

#include <cstdint>

#include "geometry/point.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;

/** A transform taken apart; angles in radians. */
class AffineTransformComponents
    {
    public:
    double translationX = 0;
    double translationY = 0;
    double centerOfRotationX = 0;
    double centerOfRotationY = 0;
    double rotation = 0;
    double scaleX = 1;
    double scaleY = 1;
    double skewX = 0;
    double skewY = 0;
    };

/**
Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty): (a, b) is the image of the unit x vector, (c, d)
that of the unit y vector. A plain value; comparisons are exact.

Stream form: a, b, c, d, tx, ty as big-endian doubles (48 bytes).
*/
class AffineTransform
    {
    public:
    /** Type() bits. */
    static constexpr uint32_t KTypeReflectY = 1;       // the linear part is exactly (1, 0, 0, -1)
    static constexpr uint32_t KTypeTranslation = 2;    // tx or ty is not zero
    static constexpr uint32_t KTypeLinear = 4;         // the linear part is neither the identity nor the reflection in y

    constexpr AffineTransform() noexcept = default;
    constexpr AffineTransform(double aA, double aB, double aC, double aD, double aTx, double aTy) noexcept:
        a(aA), b(aB), c(aC), d(aD), tx(aTx), ty(aTy)
        {
        }
    explicit AffineTransform(InputStream& stream);
    void Write(OutputStream& stream) const;

    constexpr bool operator==(const AffineTransform&) const noexcept = default;

    /** Computed in doubles and rounded; results beyond the 32-bit range saturate. */
    void Transform(Point& p) const noexcept
        {
        double x = p.x;
        double y = p.y;
        p.x = SaturatedRound(a * x + c * y + tx);
        p.y = SaturatedRound(b * x + d * y + ty);
        }
    void Transform(Point2<double>& p) const noexcept
        {
        double x = p.x;
        p.x = a * x + c * p.y + tx;
        p.y = b * x + d * p.y + ty;
        }
    /** The smallest rectangle holding the four transformed corners, its bounds rounded. */
    void Transform(Rect& r) const noexcept;
    void Transform(RectFP& r) const noexcept;

    /** Afterwards applies this transform first and t after it. */
    void Concat(const AffineTransform& t) noexcept;
    /** Afterwards applies t first and this transform after it. */
    void Prefix(const AffineTransform& t) noexcept;
    /** Concatenates a scaling; nothing changes when either factor is 0. */
    void Scale(double sx, double sy) noexcept;
    /** Concatenates a rotation about the origin by angle radians, anticlockwise with y up. */
    void Rotate(double angle) noexcept;
    /** Rotate by the direction of (x, y); by 0 when both are 0. */
    void Rotate(double x, double y) noexcept;
    /** Throws KErrorNoInverse on a singular transform, which is left unchanged. */
    void Invert();
    /**
    Splits off a scale so that the old transform is the scaling (sx, sy) followed by the new one.
    Throws KErrorNoInverse when a factor is 0 (the transform is then left rotated to the x axis).
    */
    void ExtractScale(double& sx, double& sy);
    /** The point the transform turns about; (0, 0) when there is none. */
    Point2<double> CenterOfRotation() const;
    AffineTransformComponents Components() const;
    /**
    A transform between this one (t = 0) and other (t = 1): a similarity about the fixed point of
    the change whose zoom changes so that its reciprocal moves linearly. Throws KErrorNoInverse when this
    transform is singular and 0 < t < 1.
    */
    AffineTransform Interpolate(const AffineTransform& other, double t) const;
    uint32_t Type() const noexcept;

    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
    };

} // namespace HalvorineCore
