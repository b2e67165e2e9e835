/*
 * Builds a route from segments and answers questions about it. Route keeps each appended segment
 * plus a running joined path, total distance and total time. Lookups by nearest point, distance or
 * time all go through one helper, which walks the segments while carrying each segment's start
 * distance and time. Segments can be copied without private ones, turned into map or degree
 * geometry, or reduced to their section start points. The Merge functions fold consecutive raw
 * segments into instruction segments. They share a caller-held index that each call advances past
 * what it consumed.
 */
#include "routing/route.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/geometry.h"
#include "geometry/projection.h"

namespace HalvorineCore {

namespace {

/** Private roads: closed to pedestrians, cycles and motor vehicles alike. */
bool Restricted(FeatureInfo aInfo)
    {
    constexpr uint32_t KAll = FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                              FeatureInfo::KMotorVehiclesRestrictedFlag;
    // Non-route features never count as restricted, even with all three flags set.
    return aInfo.Route() && (aInfo.Word() & KAll) == KAll;
    }

/** Appends the points of aFrom to aTo, dropping a point equal to the last one. */
void AppendPath(OnCurveContour& aTo, const OnCurveContour& aFrom)
    {
    // The reservation counts every point of aFrom, although AppendPoint may drop one. A joint
    // where the last point and the next first point are both (3,4) is stored once.
    aTo.Reserve(aTo.Points() + aFrom.Points());
    for (const Point& point: aFrom.PointVector())
        aTo.AppendPoint(OutlinePoint(point));
    }

/** Radians anticlockwise from east of line aLine of the path; 0 when there is no such line or it has no length. */
double LineHeading(const OnCurveContour& aPath, int32_t aLine)
    {
    if (aLine < 0 || unsigned(aLine) + 1 >= aPath.Points())
        return 0;
    const Point& a = aPath.PointVector()[unsigned(aLine)];
    const Point& b = aPath.PointVector()[unsigned(aLine) + 1];
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    // For example, a line from (0,0) to (0,5) gives π/2.
    return dx != 0 || dy != 0 ? std::atan2(dy, dx) : 0;
    }

} // namespace

// The stored time includes the turn time, so an aTime of 30 with an aTurnTime of 5 stores 35.
// turnTime keeps the 5 on its own.
RouteSegment::RouteSegment(FeatureInfo aFeatureInfo, const String& aName, const String& aRef, const String& aDestination,
                           double aDistance, double aTime, double aTurnTime, const MContour& aPath, int32_t aSection,
                           const HalvorineCore::Turn& aTurn, const String& aInstructions):
    featureInfo(aFeatureInfo),
    name(aName),
    ref(aRef),
    destination(aDestination),
    distance(aDistance),
    time(aTime + aTurnTime),
    turnTime(aTurnTime),
    path(aPath.Closed()),
    section(aSection),
    turn(aTurn),
    instructions(aInstructions)
    {
    // Each point is converted and appended even when it repeats the previous one, so the segment
    // keeps every input point.
    const unsigned points = aPath.Points();
    path.Reserve(points);
    for (unsigned i = 0; i < points; i++)
        path.AppendPointEvenIfSame(aPath.Point(i).ToPoint());
    }

Route::Route(const RouteProfile& aProfile, std::shared_ptr<HalvorineCore::Projection> aProjection):
    m_profile(aProfile),
    m_projection(std::move(aProjection))
    {
    }

void Route::AppendSegment(std::shared_ptr<RouteSegment> aSegment)
    {
    // A null segment is ignored and changes no totals.
    if (!aSegment)
        return;
    // The joined path drops the repeated point at each joint, while the segment keeps its own path
    // whole.
    AppendPath(m_path, aSegment->path);
    m_distance += aSegment->distance;
    m_time += aSegment->time;
    m_segments.push_back(std::move(aSegment));
    }

NearestSegmentInfo Route::NearestSegment(const Point& aPoint, int aSection, double aPreviousDistance) const
    {
    // Only segments from aSection on are considered, scored against aPreviousDistance.
    return PointAlongRouteHelper(&aPoint, nullptr, nullptr, aSection, aPreviousDistance);
    }

NearestSegmentInfo Route::PointAtDistance(double aDistance) const
    {
    return PointAlongRouteHelper(nullptr, &aDistance, nullptr, 0, 0);
    }

NearestSegmentInfo Route::PointAtTime(double aTime) const
    {
    return PointAlongRouteHelper(nullptr, nullptr, &aTime, 0, 0);
    }

NearestSegmentInfo Route::PointAlongRouteHelper(const Point* aPoint, const double* aDistance, const double* aTime,
                                                int aFirstSection, double aPreviousDistance) const
    {
    NearestSegmentInfo info;
    // Out-of-range requests are clamped to the route's ends. With a total of 1200, a request of
    // 1500 becomes 1200 and -3 becomes 0.
    const double wantedDistance = aDistance ? std::clamp(*aDistance, 0.0, m_distance) : 0;
    const double wantedTime = aTime ? std::clamp(*aTime, 0.0, m_time) : 0;
    double bestScore = std::numeric_limits<double>::max();
    double startDistance = 0;
    double startTime = 0;
    // The start distance and time advance for every segment, including skipped ones, so later
    // segments keep correct offsets.
    for (size_t i = 0; i < m_segments.size(); startDistance += m_segments[i]->distance, startTime += m_segments[i]->time, i++)
        {
        const RouteSegment& segment = *m_segments[i];
        // Segments of sections before aFirstSection are skipped for every kind of lookup.
        if (segment.section < aFirstSection)
            continue;
        // The last segment holds whatever is left, so that rounding in the totals loses nothing.
        const bool last = i + 1 == m_segments.size();
        // The last segment's end is set past the wanted value, so a distance or time that rounding
        // left beyond the summed totals still lands on it. A wanted 1200 makes its end 1201.
        const double endDistance = last ? wantedDistance + 1 : startDistance + segment.distance;
        const double endTime = last ? wantedTime + 1 : startTime + segment.time;
        const OnCurveContour& path = segment.path;

        if (aPoint)
            {
            Point2<double> nearest;
            double along = 0;
            unsigned line = 0xFFFFFFFF;
            // The line index keeps its 0xFFFFFFFF start value when the segment's path yields no
            // line. Such a segment is skipped.
            const double d = path.DistanceFromPoint(Point2<double>(aPoint->x, aPoint->y), &nearest, &along, nullptr, &line,
                                                    nullptr, true);
            if (line == 0xFFFFFFFF)
                continue;
            const double length = path.Length();
            // The position along the geometry is scaled to the segment's own distance. For
            // example, 100 of a 400-unit path over an 80 m segment places it 20 m in.
            const double fraction = length > 0 ? along / length : 0;
            const double alongRoute = startDistance + fraction * segment.distance;
            // The score sets the gap from the previous position along the route, doubled when
            // behind it, against the offset from the path. Previous 500, along 300 and d 64 give
            // 0.4 + 2 = 2.4.
            double score = std::fabs(alongRoute - aPreviousDistance) / 1000;
            if (alongRoute < aPreviousDistance)
                score *= 2;
            score += d / 32;
            // Of equal scores the later wins: at a junction the vehicle is on the road it turns into.
            if (score <= bestScore)
                {
                bestScore = score;
                info.segmentIndex = int32_t(i);
                info.lineIndex = int32_t(line);
                info.nearestPoint = nearest;
                info.distanceToRoute = d / 32;
                info.distanceAlongRoute = alongRoute;
                info.distanceAlongSegment = fraction * segment.distance;
                info.timeAlongSegment = fraction * segment.time;
                info.timeAlongRoute = startTime + info.timeAlongSegment;
                }
            continue;
            }

        double fraction;
        if (aDistance)
            {
            // The first segment whose end reaches the wanted distance is chosen. With segments of
            // 100 and 50, a wanted 100 falls at the end of the first segment, with a fraction of
            // 1.
            if (!(endDistance >= wantedDistance))
                continue;
            info.distanceAlongRoute = wantedDistance;
            info.distanceAlongSegment = wantedDistance - startDistance;
            // Zero-length segments report fraction 0, so their start point is used rather than a
            // division by zero.
            fraction = segment.distance > 0 ? info.distanceAlongSegment / segment.distance : 0;
            info.timeAlongSegment = fraction * segment.time;
            info.timeAlongRoute = startTime + info.timeAlongSegment;
            }
        else
            {
            if (!(endTime >= wantedTime))
                continue;
            info.timeAlongRoute = wantedTime;
            info.timeAlongSegment = wantedTime - startTime;
            fraction = segment.time > 0 ? info.timeAlongSegment / segment.time : 0;
            info.distanceAlongSegment = fraction * segment.distance;
            info.distanceAlongRoute = startDistance + info.distanceAlongSegment;
            }
        info.segmentIndex = int32_t(i);
        if (path.Points())
            {
            int line = -1;
            // The point is placed at the same fraction of the geometric length. A line index of -1
            // from PointAtLength is raised to 0.
            info.nearestPoint = path.PointAtLength(fraction * path.Length(), 0, &line);
            info.lineIndex = std::max(line, 0);
            }
        break;
        }
    // The heading is only filled when some segment was chosen. Otherwise segmentIndex is negative
    // and the heading is left as it was.
    if (info.segmentIndex >= 0)
        info.heading = LineHeading(m_segments[size_t(info.segmentIndex)]->path, info.lineIndex);
    return info;
    }

std::unique_ptr<Route> Route::CopyWithoutRestrictedSegments() const
    {
    // The copy keeps the same segment objects, shared through shared_ptr, and rebuilds its totals
    // and joined path through AppendSegment.
    auto copy = std::make_unique<Route>(m_profile, m_projection);
    for (const std::shared_ptr<RouteSegment>& segment: m_segments)
        if (!Restricted(segment->featureInfo))
            copy->AppendSegment(segment);
    // A start or end extension is kept only when the original's first or last segment is not
    // restricted.
    if (!m_segments.empty() && !Restricted(m_segments.front()->featureInfo))
        copy->m_startExtension = m_startExtension;
    if (!m_segments.empty() && !Restricted(m_segments.back()->featureInfo))
        copy->m_endExtension = m_endExtension;
    return copy;
    }

double Route::TollRoadDistance() const
    {
    double distance = 0;
    for (const std::shared_ptr<RouteSegment>& segment: m_segments)
        if (segment->featureInfo.Toll())
            distance += segment->distance;
    return distance;
    }

std::vector<Point> Route::RoutePoints() const
    {
    std::vector<Point> points;
    for (size_t i = 0; i < m_segments.size(); i++)
        {
        const RouteSegment& segment = *m_segments[i];
        // A segment without points ends the walk with KErrorCorrupt, even though other segments
        // may be fine.
        if (!segment.path.Points())
            throw Result(KErrorCorrupt);
        // The first point of each new section is kept, plus the route's final point. Sections 0,
        // 0, 1 yield the starts of segments 0 and 2 and the end of segment 2.
        if (i == 0 || segment.section != m_segments[i - 1]->section)
            points.push_back(segment.path.PointVector().front());
        }
    if (!m_segments.empty())
        points.push_back(m_segments.back()->path.PointVector().back());
    return points;
    }

std::unique_ptr<HalvorineCore::Geometry> Route::Geometry() const
    {
    // Built from the joined path, so the points repeated at joints appear once.
    return std::make_unique<HalvorineCore::Geometry>(m_path, CoordType::KMap, false);
    }

std::unique_ptr<HalvorineCore::Geometry> Route::GeometryInDegrees(Result& aError) const
    {
    // The error is reset on entry, so it reports only this call.
    aError = KErrorNone;
    std::unique_ptr<HalvorineCore::Geometry> geometry;
    try
        {
        geometry = Geometry();
        // Without a projection, the map-coordinate geometry is still returned, along with
        // KErrorNoProjection.
        if (!m_projection)
            {
            aError = KErrorNoProjection;
            return geometry;
            }
        for (std::vector<OutlinePointFP>& contour: geometry->contours)
            for (OutlinePointFP& point: contour)
                {
                const Point2<double> degrees = m_projection->Inverse(Point2<double>(point.x, point.y));
                point.x = degrees.x;
                point.y = degrees.y;
                }
        geometry->coordType = CoordType::KDegrees;
        }
    catch (...)
        {
        // Any exception becomes the error code. The geometry returned may then be null or only
        // partly converted, with its coordinate type left as map.
        aError = CurrentExceptionResult();
        }
    return geometry;
    }

bool Route::HasPoints() const
    {
    // The joined path is checked first. The segments' own paths are checked as a fallback.
    if (m_path.Points())
        return true;
    for (const std::shared_ptr<RouteSegment>& segment: m_segments)
        if (segment->path.Points())
            return true;
    return false;
    }

// Merging raw segments into the segments that instructions are given for.

void RouteSegment::Merge(RouteSegment& aFirst, const RouteSegment& aSecond)
    {
    // Inside a roundabout, the first segment keeps its name and ref. Elsewhere, a name or ref the
    // two segments do not share is cleared.
    if (aSecond.turn.roundaboutState == 0)
        {
        if (aFirst.name != aSecond.name)
            aFirst.name = String();
        if (aFirst.ref != aSecond.ref)
            aFirst.ref = String();
        }
    aFirst.distance += aSecond.distance;
    aFirst.time += aSecond.time;
    AppendPath(aFirst.path, aSecond.path);
    // The merged segment's instructions no longer fit it, so they are cleared.
    aFirst.instructions = String();
    }

namespace {

/** A turn at a named or numbered exit to a lesser road: it always deserves its own instruction. */
bool IsSignedExit(const Turn& aTurn)
    {
    // The turn must leave a major road and have a junction name or ref.
    return aTurn.turnOffMajorRoad && (aTurn.junctionName.Length() || aTurn.junctionRef.Length());
    }

} // namespace

RouteSegment RouteSegment::MergeRouteSegmentsHelper(const Route& aRoute, unsigned& aIndex)
    {
    const std::vector<std::shared_ptr<RouteSegment>>& segments = aRoute.Segments();
    // The index must point at a segment. Segments are consumed from it, and on return it points at
    // the first segment not merged.
    if (aIndex >= segments.size())
        throw Result(KErrorInvalidParameter);
    RouteSegment merged = *segments[aIndex++];
    while (aIndex < segments.size())
        {
        const RouteSegment& next = *segments[aIndex];
        bool merge;
        // Inside a roundabout, merging continues only within the section while the next segment's
        // roundabout state is 2 or 3. Otherwise a change of section or type, a signed exit or
        // entering a roundabout ends the run. A plain continue merges; otherwise refs must match,
        // or names match without a ref, or both are unnamed and unnumbered with turn type 1.
        if (merged.turn.roundaboutState != 0)
            merge = next.section == merged.section && (next.turn.roundaboutState == 2 || next.turn.roundaboutState == 3);
        else if (next.section != merged.section || IsSignedExit(next.turn) || next.turn.roundaboutState != 0 ||
                 next.featureInfo.Type() != merged.featureInfo.Type())
            merge = false;
        else if (next.turn.isContinue)
            merge = true;
        else if (merged.ref.Length())
            merge = next.ref == merged.ref;
        else
            merge = (!next.ref.Length() && !merged.name.Length() && !next.name.Length() && next.turn.turnType == 1) ||
                    (!next.ref.Length() && merged.name.Length() && merged.name == next.name);
        if (!merge)
            break;
        Merge(merged, next);
        aIndex++;
        }
    return merged;
    }

RouteSegment RouteSegment::MergeRoundaboutSegments(const Route& aRoute, unsigned& aIndex)
    {
    RouteSegment merged = MergeRouteSegmentsHelper(aRoute, aIndex);
    const std::vector<std::shared_ptr<RouteSegment>>& segments = aRoute.Segments();
    // When the run was a roundabout and more of its section follows, the next run is the exit
    // road.
    if (merged.turn.roundaboutState != 0 && aIndex < segments.size() && segments[aIndex]->section == merged.section)
        {
        // The roundabout and the road that leaves it make one instruction, named after that road.
        const RouteSegment after = MergeRouteSegmentsHelper(aRoute, aIndex);
        Merge(merged, after);
        // The joined instruction takes the exit road's type, name and ref.
        merged.featureInfo = after.featureInfo;
        merged.name = after.name;
        merged.ref = after.ref;
        }
    return merged;
    }

RouteSegment RouteSegment::MergeRouteSegments(const Route& aRoute, unsigned& aIndex)
    {
    RouteSegment merged = MergeRoundaboutSegments(aRoute, aIndex);
    const std::vector<std::shared_ptr<RouteSegment>>& segments = aRoute.Segments();
    // Further runs in the same section are joined only when they share the ref, or the name when
    // neither has a ref. A signed exit always starts a new instruction.
    while (aIndex < segments.size() && segments[aIndex]->section == merged.section && !IsSignedExit(segments[aIndex]->turn))
        {
        const unsigned remembered = aIndex;
        const RouteSegment next = MergeRoundaboutSegments(aRoute, aIndex);
        if ((merged.ref.Length() && merged.ref == next.ref) ||
            (!merged.ref.Length() && !next.ref.Length() && merged.name.Length() && merged.name == next.name))
            Merge(merged, next);
        else
            {
            // The index is restored, so the rejected run is read again as the start of the next
            // instruction.
            aIndex = remembered;
            break;
            }
        }
    return merged;
    }

// aRoute must not be null, because it is dereferenced to reach the joined path the iterator walks.
RouteIterator::RouteIterator(std::shared_ptr<Route> aRoute):
    m_route(std::move(aRoute)),
    m_iterator(m_route->Path())
    {
    }

} // namespace HalvorineCore
