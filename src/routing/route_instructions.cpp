// A route's instruction list: the whole route in words, one line per turn.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "geometry/geometry.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/navigator_turn.h"
#include "routing/route.h"
#include "routing/turn_instructions.h"
#include "search/address.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

// How far from a route point a pushpin or waypoint may be to name it: 25 m in map units.
constexpr double KNameDistance = 800;

/**
The label of the nearest labelled pushpin or waypoint near the point; without one, the point's
address in short.
*/
String PointName(CMap& aMap, const Point& aPoint, const char* aLocale)
    {
    // The search is clipped to a square reaching KNameDistance each way from the point, on the
    // pushpin and waypoint layers only; unlabelled objects found there are skipped.
    FindParam param;
    param.layers = String("pushpin waypoint");
    param.clip = Geometry(RectFP(aPoint.x - KNameDistance, aPoint.y - KNameDistance, aPoint.x + KNameDistance, aPoint.y + KNameDistance),
                          CoordType::KMap);
    String name;
    // Starting at the largest double lets the first labelled object always win; the strict
    // comparison below keeps the earlier of two objects at the same distance.
    double nearest = std::numeric_limits<double>::max();
    for (const auto& object: aMap.Find(param, nullptr))
        {
        if (object->Label().Length() == 0)
            continue;
        const double distance = object->DistanceFromPoint(Point2<double>(aPoint.x, aPoint.y), nullptr, nullptr, nullptr, nullptr, false);
        if (distance < nearest)
            {
            nearest = distance;
            name = String(object->Label());
            }
        }
    // Without a labelled object nearby, the point's short address is used instead; it may still be
    // empty, which Instructions checks before writing the route's ends.
    if (name.Length() == 0)
        name = aMap.GetAddress(aPoint.x, aPoint.y, CoordType::KMap, nullptr, aLocale, true).ToString(false, nullptr);
    return name;
    }

// front() needs at least one point, so callers check path.Points() before calling this.
Point FirstPoint(const RouteSegment& aSegment)
    {
    return aSegment.path.PointVector().front();
    }

} // namespace

String Route::Instructions(CMap& aMap, const char* aLocale, bool aMetricUnits, bool aAbbreviate) const
    {
    if (m_segments.empty())
        return String();
    Router::CTurnInstructionBuilder text(aMap.Engine(), aLocale, aMetricUnits, aAbbreviate, m_profile.vehicleType);
    const RouteSegment& first = *m_segments.front();
    const RouteSegment& last = *m_segments.back();
    // The "start => end" line is written only when both end segments have points and both names
    // came out non-empty.
    if (first.path.Points() && last.path.Points())
        {
        const String start = PointName(aMap, FirstPoint(first), aLocale);
        const String end = PointName(aMap, last.path.PointVector().back(), aLocale);
        if (start.Length() && end.Length())
            {
            text.Append(start.CreateUtf8String() + " => " + end.CreateUtf8String() + "\n");
            }
        }
    text.AppendDistance(m_distance);
    if (Router::CTurnInstructionBuilder::TimeIsWritten(m_time))
        {
        text.Append(" (");
        text.AppendTime(m_time);
        text.Append(")");
        }
    text.Append("\n");

    // Each line's time is added after it is written, so the bracketed clock shows when that
    // instruction is reached; the first line shows [00:00:00].
    double runningTime = 0;
    unsigned index = 0;
    while (index < m_segments.size())
        {
        const RouteSegment& segment = *m_segments[index];
        // A change of section number between neighbouring raw segments starts a new leg, headed by
        // a blank line and the name of its first point.
        if (index > 0 && segment.section != m_segments[index - 1]->section && segment.path.Points())
            text.Append("\n\n" + PointName(aMap, FirstPoint(segment), aLocale).CreateUtf8String() + "\n");
        Router::CTurnInstructionBuilder line(aMap.Engine(), aLocale, aMetricUnits, aAbbreviate, m_profile.vehicleType);
        NavigatorTurn turn;
        // Text given by an online router is used as it is, for this one raw segment only, with the
        // segment's own time.
        if (segment.instructions.Length())
            {
            line.Append(segment.instructions.CreateUtf8String());
            turn.time = segment.time;
            index++;
            }
        else
            {
            // from is the raw segment just before the merged run, read before MergeRouteSegments
            // moves index past every raw segment it takes in; that move is what ends the loop.
            const RouteSegment* from = index > 0 ? m_segments[index - 1].get() : nullptr;
            const RouteSegment merged = RouteSegment::MergeRouteSegments(*this, index);
            turn = NavigatorTurn(0, from, merged, merged.distance, merged.time);
            // A turn of type none, as at the route's start, is written as a departure.
            if (turn.turnType != 0)
                line.AppendTurnInstruction(turn);
            else
                line.AppendDepartInstruction(turn, true);
            }
        if (line.Text().Length())
            {
            // Rounded to the nearest second: 3725.6 s gives 3726 s, written [01:02:06].
            const int64_t seconds = int64_t(std::floor(runningTime + 0.5));
            text.Append(fmt::format("\n[{:02d}:{:02d}:{:02d}] ", seconds / 3600, seconds / 60 % 60, seconds % 60));
            line.EndSentence();
            text.Append(line.Text().CreateUtf8String());
            // The speed is written only for a positive time, as it is the distance divided by the
            // time.
            if (turn.distance > 0)
                {
                text.Append(" (");
                text.AppendDistance(turn.distance);
                if (Router::CTurnInstructionBuilder::TimeIsWritten(turn.time))
                    {
                    text.Append("; ");
                    text.AppendTime(turn.time);
                    }
                if (turn.time > 0)
                    {
                    text.Append("; ");
                    text.AppendSpeed(turn.distance, turn.time);
                    }
                text.Append(")");
                }
            }
        // Added even when the line came out empty, so that later clock times still include this
        // stretch.
        runningTime += turn.time;
        }
    return text.Text();
    }

} // namespace HalvorineCore
