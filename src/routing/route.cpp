#include "routing/route.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/geometry.h"
#include "geometry/projection.h"

namespace HalvorineCore {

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
    if (!aSegment)
        return;
    const OnCurveContour& path = aSegment->path;
    m_path.Reserve(m_path.Points() + path.Points());
    for (const Point& point: path.PointVector())
        m_path.AppendPoint(OutlinePoint(point));
    m_distance += aSegment->distance;
    m_time += aSegment->time;
    m_segments.push_back(std::move(aSegment));
    }

NearestSegmentInfo Route::PointAtDistance(double aDistance) const
    {
    NearestSegmentInfo info;
    const double wanted = std::clamp(aDistance, 0.0, m_distance);
    double startDistance = 0;
    double startTime = 0;
    for (size_t i = 0; i < m_segments.size(); i++)
        {
        const RouteSegment& segment = *m_segments[i];
        // The last segment holds whatever is left, so that rounding in the totals loses nothing.
        const double endDistance = i + 1 == m_segments.size() ? wanted + 1 : startDistance + segment.distance;
        if (endDistance >= wanted)
            {
            info.segmentIndex = int32_t(i);
            info.distanceAlongRoute = wanted;
            info.distanceAlongSegment = wanted - startDistance;
            const double fraction = segment.distance > 0 ? info.distanceAlongSegment / segment.distance : 0;
            info.timeAlongSegment = fraction * segment.time;
            info.timeAlongRoute = startTime + info.timeAlongSegment;
            if (segment.path.Points() == 0)
                return info;
            int line = -1;
            info.nearestPoint = segment.path.PointAtLength(fraction * segment.path.Length(), 0, &line);
            info.lineIndex = std::max(line, 0);
            if (line >= 0 && unsigned(line) + 1 < segment.path.Points())
                {
                const Point& a = segment.path.PointVector()[unsigned(line)];
                const Point& b = segment.path.PointVector()[unsigned(line) + 1];
                const double dx = double(b.x) - double(a.x);
                const double dy = double(b.y) - double(a.y);
                if (dx != 0 || dy != 0)
                    info.heading = std::atan2(dy, dx);
                }
            return info;
            }
        startDistance += segment.distance;
        startTime += segment.time;
        }
    return info;
    }

std::unique_ptr<HalvorineCore::Geometry> Route::Geometry() const
    {
    return std::make_unique<HalvorineCore::Geometry>(m_path, CoordType::KMap, false);
    }

} // namespace HalvorineCore
