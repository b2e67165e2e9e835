// The time given to a position fix that comes without one, and the local epoch such times count
// from.
#pragma once

#include <ctime>

namespace HalvorineCore {

/**
The calendar time of 1970-01-01 00:00:00 in the local time zone of the process, the zone read
anew at each call. Daylight saving time is left for the C library to decide, so a zone on summer
time in January 1970 counts it.
*/
std::time_t LocalEpochTime();
/**
LocalEpochTime found once per process: what the times of fixes without a time count from, and
what a writer adds back to turn them into UTC.
*/
std::time_t FixTimeEpoch();
/**
Seconds from 1970-01-01 00:00:00 in the local time zone of the process to aNow: aNow's seconds
since the epoch plus the zone's offset from UTC at that instant of 1970.
*/
double SecondsSinceLocalEpoch(std::time_t aNow);
/** SecondsSinceLocalEpoch of now, with the zone's offset found once per process (FixTimeEpoch). */
double LocalTimeNow();

} // namespace HalvorineCore
