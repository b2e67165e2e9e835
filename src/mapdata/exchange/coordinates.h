// Positions in degrees as GPX and KML write them: decimal text, read without the locale.
#pragma once

#include <cstddef>
#include <string_view>

#include "geometry/point.h"

namespace HalvorineCore {

class Projection;

/** The largest longitude and latitude a file may give, in degrees. */
constexpr double KLargestLongitude = 180;
constexpr double KLargestLatitude = 90;

/**
Reads the decimal number at the start of the text, after white space and an optional plus sign,
whatever the process locale says a number looks like; what follows it is not looked at. A text
that does not start with a number reads as 0, and aUsed, when given, receives 0 then, else the
characters read. A value that is not finite or lies beyond ±aLimit fails with KErrorProjectionOverflow.
*/
double ReadDegrees(std::string_view aText, double aLimit, size_t* aUsed = nullptr);

/** A position in degrees projected to map coordinates, rounded half away from zero; KErrorProjectionOverflow when it lies outside the 32-bit range. */
Point ProjectDegrees(const Projection& aProjection, const Point2<double>& aDegrees);

} // namespace HalvorineCore
