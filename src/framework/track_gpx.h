// Recorded tracks written as GPX 1.1: one track, a track segment for each recorded segment and a
// track point for each position, with its time.
#pragma once

#include <ctime>
#include <string>

#include "geometry/geometry.h"

namespace HalvorineCore {

class OutputStream;

/**
Writes the track as a GPX 1.1 document: the points' y as lat and x as lon, as they are stored
(degrees for a framework's track), with ten significant digits whatever the process locale, and
the time of every point whose time is not 0 in UTC. Stream failures are thrown; what was written
before stays written.
*/
void WriteTrackAsXmlHelper(const GeneralGeometry<TrackPoint>& aTrack, OutputStream& aStream);

/**
The time element of a track point, with its line feed: aTime counts seconds from 1970-01-01
00:00:00 local time, as the navigator times fixes, and aEpoch is the calendar time of that local
instant (FixTimeEpoch), which turns it into UTC; the fraction of a second is dropped. Empty for a
time of 0, and for one that is not a number or that the C library cannot turn into a date.
*/
std::string TrackPointTimeElement(double aTime, std::time_t aEpoch);

} // namespace HalvorineCore
