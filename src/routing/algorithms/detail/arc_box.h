// The boxes that polygon speed limits are tested against first: a road's box reaches as far as a
// line of the road's length joining its two ends could go.
#pragma once

#include <algorithm>
#include <cstdint>

#include "geometry/point.h"

namespace HalvorineCore::Router::Detail {

/** Whether two boxes whose max corners lie inside them share a point. */
inline bool ArcBoxesMeet(const Rect& aA, const Rect& aB)
    {
    return aA.min.x <= aB.max.x && aB.min.x <= aA.max.x && aA.min.y <= aB.max.y && aB.min.y <= aA.max.y;
    }

inline int32_t ClampArcBound(int64_t aValue)
    {
    return int32_t(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX));
    }

/** Grows a side shorter than aLength so that every line of that length joining its ends stays inside. */
inline void WidenArcBox(int32_t& aMin, int32_t& aMax, int64_t aLength)
    {
    if (int64_t(aMax) - aMin >= aLength)
        return;
    const int64_t min = int64_t(aMax) - aLength;
    const int64_t max = int64_t(aMin) + aLength;
    aMin = ClampArcBound(min);
    aMax = ClampArcBound(max);
    }

} // namespace HalvorineCore::Router::Detail
