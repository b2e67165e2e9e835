#include "framework/track_gpx.h"

#include <cmath>
#include <ctime>
#include <iterator>

#include <fmt/format.h>

#include "core/stream.h"
#include "navigation/fix_time.h"

namespace HalvorineCore {

namespace {

constexpr const char* KGpxTrackHeader =
    "<gpx creator='Halvorine' version='1.1' xmlns='http://www.topografix.com/GPX/1/1'"
    " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
    " xsi:schemaLocation='http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd'>\n"
    "<trk>\n";

/** Text is handed to the stream in pieces of about this size, so that a long track is not held twice. */
constexpr size_t KGpxFlushSize = 65536;

/**
Beyond this many seconds from 1970 (some 30 million years) a time no longer fits every C
library's calendar, and a double no longer converts to time_t safely.
*/
constexpr double KLargestTrackTime = 1e15;

} // namespace

std::string TrackPointTimeElement(double aTime, std::time_t aEpoch)
    {
    if (aTime == 0)
        return std::string();
    const double utc = std::trunc(aTime + std::difftime(aEpoch, std::time_t(0)));
    if (!(std::fabs(utc) <= KLargestTrackTime))
        return std::string();
    const std::time_t seconds = std::time_t(utc);
    std::tm calendar {};
    if (!gmtime_r(&seconds, &calendar))
        return std::string();
    char buffer[80];
    const size_t length = std::strftime(buffer, sizeof buffer, "<time>%Y-%m-%dT%TZ</time>\n", &calendar);
    return std::string(buffer, length);
    }

void WriteTrackAsXmlHelper(const GeneralGeometry<TrackPoint>& aTrack, OutputStream& aStream)
    {
    const std::time_t epoch = FixTimeEpoch();
    std::string text = KGpxTrackHeader;
    auto out = std::back_inserter(text);
    for (const std::vector<TrackPoint>& segment: aTrack.contours)
        {
        text += "<trkseg>\n";
        for (const TrackPoint& point: segment)
            {
            // fmt's general format ignores the process locale: the decimal separator is always a point.
            fmt::format_to(out, "<trkpt lat='{:.10g}' lon='{:.10g}'>\n", point.y, point.x);
            text += TrackPointTimeElement(point.time, epoch);
            text += "</trkpt>\n";
            if (text.size() >= KGpxFlushSize)
                {
                aStream.WriteUtf8(text);
                text.clear();
                }
            }
        text += "</trkseg>\n";
        }
    text += "</trk>\n</gpx>\n";
    aStream.WriteUtf8(text);
    }

} // namespace HalvorineCore
