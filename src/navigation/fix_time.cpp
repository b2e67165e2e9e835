#include "navigation/fix_time.h"

namespace HalvorineCore {

std::time_t LocalEpochTime()
    {
    std::tm epoch {};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    // Unknown: mktime decides from the zone's rules whether summer time held then.
    epoch.tm_isdst = -1;
    return std::mktime(&epoch);
    }

std::time_t FixTimeEpoch()
    {
    static const std::time_t epoch = LocalEpochTime();
    return epoch;
    }

double SecondsSinceLocalEpoch(std::time_t aNow)
    {
    return std::difftime(aNow, LocalEpochTime());
    }

double LocalTimeNow()
    {
    return std::difftime(std::time(nullptr), FixTimeEpoch());
    }

} // namespace HalvorineCore
