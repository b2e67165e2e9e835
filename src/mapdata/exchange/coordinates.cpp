/*
 * Reads decimal degrees from text without regard to the locale, and turns a position in degrees
 * into integer map coordinates. Both report values they cannot handle by throwing
 * KErrorProjectionOverflow. The GPX and KML readers call ReadDegrees for each field, then
 * ProjectDegrees on the pair.
 */
#include "mapdata/exchange/coordinates.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "core/result.h"
#include "geometry/projection.h"

namespace HalvorineCore {

namespace {

bool IsSpace(char aChar)
    {
    return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\r' || aChar == '\f' || aChar == '\v';
    }

} // namespace

double ReadDegrees(std::string_view aText, double aLimit, size_t* aUsed)
    {
    size_t start = 0;
    while (start < aText.size() && IsSpace(aText[start]))
        start++;
    // from_chars takes a minus sign but not a plus sign.
    if (start < aText.size() && aText[start] == '+' && (start + 1 == aText.size() || aText[start + 1] != '-'))
        start++;
    double value = 0;
    const char* first = aText.data() + start;
    const std::from_chars_result read = std::from_chars(first, aText.data() + aText.size(), value);
    // The count runs from the start of aText, with white space and plus sign included: "  +12.5x"
    // gives 7.
    if (aUsed)
        *aUsed = read.ec == std::errc::invalid_argument ? 0 : size_t(read.ptr - aText.data());
    if (read.ec == std::errc::invalid_argument)
        return 0;
    if (read.ec == std::errc::result_out_of_range || !std::isfinite(value) || std::fabs(value) > aLimit)
        throw Result(KErrorProjectionOverflow);
    return value;
    }

Point ProjectDegrees(const Projection& aProjection, const Point2<double>& aDegrees)
    {
    const Point2<double> map = aProjection.Project(aDegrees);
    // Half away from zero, as Round does; beyond the 32-bit range a conversion would be undefined.
    const double x = map.x < 0 ? map.x - 0.5 : map.x + 0.5;
    const double y = map.y < 0 ? map.y - 0.5 : map.y + 0.5;
    // NaN fails every comparison and so throws. -2147483648.4 becomes -2147483648.9, which
    // truncates to the lowest int32_t. 2147483647.5 becomes 2147483648.0 and is refused.
    if (!(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0))
        throw Result(KErrorProjectionOverflow);
    return Point(int32_t(x), int32_t(y));
    }

} // namespace HalvorineCore
