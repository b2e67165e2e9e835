#include "navigation/fix_time.h"

namespace HalvorineCore {

namespace {

/** The epoch of 1970 in local time, as a calendar time; the zone is read anew at each call. */
std::time_t LocalEpoch()
    {
    std::tm epoch {};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    // Unknown: mktime decides from the zone's rules whether summer time held then.
    epoch.tm_isdst = -1;
    return std::mktime(&epoch);
    }

} // namespace

double SecondsSinceLocalEpoch(std::time_t aNow)
    {
    return std::difftime(aNow, LocalEpoch());
    }

double LocalTimeNow()
    {
    static const std::time_t epoch = LocalEpoch();
    return std::difftime(std::time(nullptr), epoch);
    }

} // namespace HalvorineCore
