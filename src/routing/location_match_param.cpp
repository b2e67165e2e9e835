#include "routing/location_match_param.h"

#include <algorithm>

namespace HalvorineCore {

namespace {

void NormalizeValue(double& aValue, double aDefault, double aLow, double aHigh)
    {
    if (aValue == 0)
        aValue = aDefault;
    // std::clamp would keep a NaN, which no road matches; the nearest bound serves instead.
    aValue = aValue >= aLow ? std::min(aValue, aHigh) : aLow;
    }

} // namespace

LocationMatchParam& LocationMatchParam::Normalize() noexcept
    {
    NormalizeValue(locationAccuracyInMeters, 8, 1, 1000);
    NormalizeValue(headingAccuracyInDegrees, 22.5, 0.1, 90);
    NormalizeValue(maxRoadDistanceInMeters, 100, 5, 10000);
    return *this;
    }

} // namespace HalvorineCore
