// Test support: random simple polygons for checks over many inputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/point.h"

namespace HalvorineTest {

/**
A random simple polygon: star-shaped about (cx, cy), its vertices at increasing angles and at
distances from aShortest to aRadius.
*/
inline std::vector<HalvorineCore::Point> RandomStarPolygon(std::mt19937& random, unsigned n, int32_t cx, int32_t cy, int32_t aRadius,
                                                           int32_t aShortest)
    {
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    std::uniform_int_distribution<int32_t> r(aShortest, aRadius);
    std::vector<double> angles(n);
    for (double& a: angles)
        a = angle(random);
    std::sort(angles.begin(), angles.end());
    std::vector<HalvorineCore::Point> points;
    for (double a: angles)
        {
        const double length = r(random);
        points.emplace_back(cx + HalvorineCore::Round(length * std::cos(a)), cy + HalvorineCore::Round(length * std::sin(a)));
        }
    return points;
    }

} // namespace HalvorineTest
