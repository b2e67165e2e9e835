#include "graphics/context/detail/texture_mapping.h"

#include <algorithm>
#include <cmath>

#include "core/result.h"

namespace HalvorineCore {

namespace {

bool IsFinite(const AffineTransform& aTransform)
    {
    return std::isfinite(aTransform.a) && std::isfinite(aTransform.b) && std::isfinite(aTransform.c) &&
           std::isfinite(aTransform.d) && std::isfinite(aTransform.tx) && std::isfinite(aTransform.ty);
    }

/** A finite value in fixed point, held within ±2^62 so that it converts whatever its size. */
int64_t ToFixed(double aValue)
    {
    constexpr double KLimit = 4611686018427387904.0;
    return int64_t(std::clamp(std::floor(aValue * double(TTextureMapping::KOne) + 0.5), -KLimit, KLimit));
    }

int64_t FloorDivide(int64_t aNumerator, int64_t aDivisor)
    {
    const int64_t q = aNumerator / aDivisor;
    return q * aDivisor != aNumerator && (aNumerator < 0) != (aDivisor < 0) ? q - 1 : q;
    }

int64_t CeilDivide(int64_t aNumerator, int64_t aDivisor)
    {
    const int64_t q = aNumerator / aDivisor;
    return q * aDivisor != aNumerator && (aNumerator < 0) == (aDivisor < 0) ? q + 1 : q;
    }

/**
Narrows the column offsets [aFirst, aLast] to those where p + k × dp lies within a source pixel of
0 to aSize: a generous bound in floating point, which the exact one in fixed point then tightens.
False when none is left.
*/
bool NarrowRoughly(double aP, double aDp, int32_t aSize, double& aFirst, double& aLast)
    {
    const double low = -1;
    const double high = double(aSize) + 1;
    if (aDp == 0)
        return aP >= low && aP <= high;
    double from = (low - aP) / aDp;
    double to = (high - aP) / aDp;
    if (aDp < 0)
        std::swap(from, to);
    // NaN from an overflowing position fails every comparison and so ends the row.
    if (!(from <= to))
        return false;
    aFirst = std::max(aFirst, std::ceil(from));
    aLast = std::min(aLast, std::floor(to));
    return aFirst <= aLast;
    }

/** Narrows the steps [aFirst, aLast] to those where p + j × dp lies within 0 to aSize (exclusive), exactly. */
bool NarrowExactly(int64_t aP, int64_t aDp, int32_t aSize, int64_t& aFirst, int64_t& aLast)
    {
    const int64_t low = 0;
    const int64_t high = (int64_t(aSize) << TTextureMapping::KFractionBits) - 1;
    if (aDp == 0)
        return aP >= low && aP <= high;
    int64_t from;
    int64_t to;
    if (aDp > 0)
        {
        from = CeilDivide(low - aP, aDp);
        to = FloorDivide(high - aP, aDp);
        }
    else
        {
        from = CeilDivide(high - aP, aDp);
        to = FloorDivide(low - aP, aDp);
        }
    aFirst = std::max(aFirst, from);
    aLast = std::min(aLast, to);
    return aFirst <= aLast;
    }

} // namespace

TTextureMapping::TTextureMapping(int32_t aWidth, int32_t aHeight, const AffineTransform& aTransform, const Rect& aClip):
    m_width(aWidth),
    m_height(aHeight),
    m_inverse(aTransform)
    {
    if (!IsFinite(aTransform))
        throw Result(KErrorInvalidParameter);
    const Point2<double> corners[4] = { { 0, 0 }, { double(aWidth), 0 }, { double(aWidth), double(aHeight) }, { 0, double(aHeight) } };
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    for (Point2<double> corner: corners)
        {
        aTransform.Transform(corner);
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        maxX = std::max(maxX, corner.x);
        maxY = std::max(maxY, corner.y);
        }
    // Truncated, with the right and bottom columns of the corners themselves included.
    m_box = Rect(SaturatedTruncate(minX), SaturatedTruncate(minY),
                 int32_t(std::min<int64_t>(int64_t(SaturatedTruncate(maxX)) + 1, INT32_MAX)),
                 int32_t(std::min<int64_t>(int64_t(SaturatedTruncate(maxY)) + 1, INT32_MAX)));
    m_box.Intersection(aClip);
    if (m_box.IsEmpty())
        return;

    m_inverse.Invert();
    if (!IsFinite(m_inverse))
        throw Result(KErrorNoInverse);
    m_enlarged = std::hypot(aTransform.a, aTransform.b) * std::hypot(aTransform.c, aTransform.d) > 1;
    m_stepU = ToFixed(m_inverse.a);
    m_stepV = ToFixed(m_inverse.b);
    }

bool TTextureMapping::Row(int32_t aY, TRowSpan& aSpan) const
    {
    // Offsets from the box's left edge: first a generous range in floating point, which keeps the
    // fixed-point values below small, then the exact one by the fixed-point positions themselves.
    const double left = m_box.min.x;
    const double u = m_inverse.a * left + m_inverse.c * aY + m_inverse.tx;
    const double v = m_inverse.b * left + m_inverse.d * aY + m_inverse.ty;
    double first = 0;
    double last = double(m_box.Width() - 1);
    if (!NarrowRoughly(u, m_inverse.a, m_width, first, last) || !NarrowRoughly(v, m_inverse.b, m_height, first, last))
        return false;

    const int32_t x = m_box.min.x + int32_t(first);
    const int64_t startU = ToFixed(m_inverse.a * x + m_inverse.c * aY + m_inverse.tx);
    const int64_t startV = ToFixed(m_inverse.b * x + m_inverse.d * aY + m_inverse.ty);
    int64_t from = 0;
    int64_t to = int64_t(last) - int64_t(first);
    if (!NarrowExactly(startU, m_stepU, m_width, from, to) || !NarrowExactly(startV, m_stepV, m_height, from, to))
        return false;
    aSpan.x = int32_t(x + from);
    aSpan.count = int32_t(to - from + 1);
    aSpan.u = startU + from * m_stepU;
    aSpan.v = startV + from * m_stepV;
    return true;
    }

} // namespace HalvorineCore
