// The time given to a position fix that comes without one.
#pragma once

#include <ctime>

namespace HalvorineCore {

/**
Seconds from 1970-01-01 00:00:00 in the local time zone of the process to aNow: aNow's seconds
since the epoch plus the zone's offset from UTC at that instant of 1970. Daylight saving time
is left for the C library to decide, so a zone on summer time in January 1970 counts it.
*/
double SecondsSinceLocalEpoch(std::time_t aNow);
/** SecondsSinceLocalEpoch of now, with the zone's offset found once per process. */
double LocalTimeNow();

} // namespace HalvorineCore
