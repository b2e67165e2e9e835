// Angles in radians as the routers compare them.
#pragma once

#include <cmath>
#include <numbers>

namespace HalvorineCore::Router::Detail {

/** The same direction as an angle in [-pi, pi]. */
inline double WithinPi(double aAngle) noexcept
    {
    aAngle = std::fmod(aAngle, 2 * std::numbers::pi);
    if (aAngle > std::numbers::pi)
        return aAngle - 2 * std::numbers::pi;
    if (aAngle < -std::numbers::pi)
        return aAngle + 2 * std::numbers::pi;
    return aAngle;
    }

} // namespace HalvorineCore::Router::Detail
