// Fuzz support for route profiles read from route-profile XML: what a profile keeps when it is
// written and read again.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "routing/route_profile.h"

namespace HalvorineFuzz {

inline bool SameDouble(double a, double b)
    {
    return a == b || (std::isnan(a) && std::isnan(b));
    }

inline bool SameDoubles(const std::vector<double>& a, const std::vector<double>& b)
    {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!SameDouble(a[i], b[i]))
            return false;
    return true;
    }

/**
Equal as far as route-profile XML carries a profile: NaN equals NaN, and the 'other' class of a
restriction override is not written.
*/
inline bool SameAsXmlCarriesIt(const HalvorineCore::RouteProfile& a, const HalvorineCore::RouteProfile& b)
    {
    const HalvorineCore::VehicleType& v = a.vehicleType;
    const HalvorineCore::VehicleType& w = b.vehicleType;
    bool same = a.name == b.name && v.accessFlags == w.accessFlags && v.hazMat == w.hazMat &&
                SameDoubles({ v.weight, v.axleLoad, v.doubleAxleLoad, v.tripleAxleLoad, v.height, v.width, v.length },
                            { w.weight, w.axleLoad, w.doubleAxleLoad, w.tripleAxleLoad, w.height, w.width, w.length }) &&
                SameDoubles(a.speed, b.speed) && SameDoubles(a.bonus, b.bonus) &&
                a.restrictionOverride.size() == b.restrictionOverride.size() && a.turnTime == b.turnTime &&
                a.uTurnTime == b.uTurnTime && a.crossTrafficTurnTime == b.crossTrafficTurnTime &&
                a.trafficLightTime == b.trafficLightTime && a.shortest == b.shortest && a.shortestByTime == b.shortestByTime &&
                SameDouble(a.tollPenalty, b.tollPenalty) && SameDoubles(a.gradientSpeed, b.gradientSpeed) &&
                SameDoubles(a.gradientBonus, b.gradientBonus) && a.gradientFlags == b.gradientFlags;
    for (size_t i = 0; same && i < a.restrictionOverride.size(); i++)
        same = (a.restrictionOverride[i] & ~HalvorineCore::VehicleType::KOther) ==
               (b.restrictionOverride[i] & ~HalvorineCore::VehicleType::KOther);
    return same;
    }

} // namespace HalvorineFuzz
