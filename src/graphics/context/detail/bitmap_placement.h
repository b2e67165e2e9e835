// Where a bitmap drawn at a point lands inside a context's clip: the rectangle of destination
// pixels and the source pixel at its corner, worked out in 64 bits so that no position can wrap.
#pragma once

#include <algorithm>
#include <cstdint>

#include "geometry/point.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore::Detail {

/** The part of a bitmap placed at a point that lies inside a clip. */
struct TBitmapPlacement
    {
    int32_t left;       // destination pixels, right and bottom exclusive
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t sourceX;    // the bitmap's pixel at (left, top)
    int32_t sourceY;
    };

/** False when nothing of the bitmap, or a bitmap without pixel bytes, falls inside aClip. */
inline bool PlaceBitmap(const BitmapView& aBitmap, const Point& aTopLeft, const Rect& aClip, TBitmapPlacement& aPlacement) noexcept
    {
    const int64_t left = std::max<int64_t>(aTopLeft.x, aClip.min.x);
    const int64_t top = std::max<int64_t>(aTopLeft.y, aClip.min.y);
    const int64_t right = std::min<int64_t>(int64_t(aTopLeft.x) + std::max(aBitmap.Width(), 0), aClip.max.x);
    const int64_t bottom = std::min<int64_t>(int64_t(aTopLeft.y) + std::max(aBitmap.Height(), 0), aClip.max.y);
    if (left >= right || top >= bottom || !aBitmap.Data())
        return false;
    aPlacement = TBitmapPlacement { int32_t(left), int32_t(top), int32_t(right), int32_t(bottom),
                                    int32_t(left - aTopLeft.x), int32_t(top - aTopLeft.y) };
    return true;
    }

/** The first byte of source row y of a placement (y a destination row). */
inline const uint8_t* PlacedRow(const BitmapView& aBitmap, const TBitmapPlacement& aPlacement, int32_t aY) noexcept
    {
    return aBitmap.Data() + int64_t(aPlacement.sourceY + aY - aPlacement.top) * aBitmap.RowBytes();
    }

} // namespace HalvorineCore::Detail
