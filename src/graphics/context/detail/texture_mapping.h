// Mapping the pixels of a destination back into an image drawn through an affine transform, row by
// row, in fixed point.
#pragma once

#include <cstdint>

#include "geometry/affine_transform.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
The source positions of the destination pixels that an image of width × height pixels covers
under a transform. The destination pixel (x, y) samples the image at the inverse image of the point
(x, y) itself; pixels whose sample falls outside 0 <= sx < width, 0 <= sy < height get nothing.

Positions are in fixed point with KFractionBits fraction bits and advance along a row by one
constant step per column. Each row starts afresh from the inverse transform, so errors do not add
up down the image; along a row they stay below 2^-25 of a source pixel per column.
*/
class TTextureMapping
    {
    public:
    static constexpr int KFractionBits = 24;
    static constexpr int64_t KOne = int64_t(1) << KFractionBits;

    /** The pixels of a row that take a sample: count columns from x, the first sampling at (u, v). */
    struct TRowSpan
        {
        int32_t x;
        int32_t count;
        int64_t u;
        int64_t v;
        };

    /**
    For an image of aWidth × aHeight pixels (at least 1 each) under aTransform, drawn inside aClip.
    Throws KErrorInvalidParameter for a transform that is not finite and KErrorNoInverse for one without a finite inverse.
    */
    TTextureMapping(int32_t aWidth, int32_t aHeight, const AffineTransform& aTransform, const Rect& aClip);

    /** The destination pixels worth visiting: the box of the image's corners, cut to the clip. */
    const Rect& Box() const { return m_box; }
    /** Whether the image is enlarged: the images of the unit vectors span more than a unit of area. */
    bool Enlarged() const { return m_enlarged; }
    /** The change of the source position from one column to the next. */
    int64_t StepU() const { return m_stepU; }
    int64_t StepV() const { return m_stepV; }
    /** The pixels of the box's row aY that sample the image; false when there are none. */
    bool Row(int32_t aY, TRowSpan& aSpan) const;

    private:
    int32_t m_width;
    int32_t m_height;
    AffineTransform m_inverse;
    Rect m_box;
    bool m_enlarged = false;
    int64_t m_stepU = 0;
    int64_t m_stepV = 0;
    };

} // namespace HalvorineCore
