// Routes: the stretches of road between turns, the turns that start them, and the whole route
// with its length, time and geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class Geometry;
class Projection;

/** A turn at a junction: how the route leaves it. Angles and directions in degrees. */
class Turn
    {
    public:
    /** 0 none, 1 ahead, 2 bear right, 3 right, 4 sharp right, 5 around, 6 sharp left, 7 left, 8 bear left. */
    int32_t turnType = 0;
    /** The route simply continues along the same road: no instruction is needed. */
    bool isContinue = true;
    /** 0 none, 1 entering a roundabout, 2 further round it, 3 leaving it. */
    int32_t roundaboutState = 0;
    /** -180 to 180, positive to the right. */
    double turnAngle = 0;
    /** Compass directions of travel arriving at and leaving the junction, clockwise from north. */
    double inDirection = 0;
    double outDirection = 0;
    /** The roundabout exit to take, 1 the first; 0 for none. */
    int32_t exitNumber = 0;
    /** The ways the route could go at the junction. */
    int32_t choices = 0;
    int32_t leftAlternatives = 0;
    int32_t rightAlternatives = 0;
    /** Another road leaves within 22.5 degrees of the chosen one. */
    bool nearAlternative = false;
    /** The road left is of a greater class than the road taken, as when leaving a motorway. */
    bool turnOffMajorRoad = false;
    String junctionName;
    String junctionRef;
    };

/** One stretch of a route from one turn to the next. Distances in metres, times in seconds. */
class RouteSegment
    {
    public:
    /** The time stored is aTime + aTurnTime; the path takes aPath's points and closed flag. */
    RouteSegment(FeatureInfo aFeatureInfo, const String& aName, const String& aRef, const String& aDestination, double aDistance,
                 double aTime, double aTurnTime, const MContour& aPath, int32_t aSection, const HalvorineCore::Turn& aTurn,
                 const String& aInstructions);

    FeatureInfo featureInfo;
    String name;
    String ref;
    String destination;
    double distance = 0;
    /** The turn's time included. */
    double time = 0;
    double turnTime = 0;
    /** Map coordinates. */
    OnCurveContour path;
    /** The leg of the route, counted from 0. */
    int32_t section = 0;
    /** The turn at the start of the segment. */
    HalvorineCore::Turn turn;
    /** Text that an online router gave with the segment. */
    String instructions;
    };

/** Where a query along a route landed. */
class NearestSegmentInfo
    {
    public:
    /** -1 when nothing was found. */
    int32_t segmentIndex = -1;
    /** The line of the segment's path, from point lineIndex to the next, on which the point lies. */
    int32_t lineIndex = 0;
    /** Map coordinates. */
    Point2<double> nearestPoint;
    double distanceToRoute = 0;
    double distanceAlongRoute = 0;
    double distanceAlongSegment = 0;
    double timeAlongRoute = 0;
    double timeAlongSegment = 0;
    /** Radians anticlockwise from the map's x axis, of line lineIndex; 0 when it has no length. */
    double heading = 0;
    };

/**
A calculated route: its segments in travel order, the total distance (metres) and time (seconds),
which are their sums, the whole geometry in map coordinates, the profile it was calculated for
and the map's projection.
*/
class Route
    {
    public:
    /** An empty route. */
    Route(const RouteProfile& aProfile, std::shared_ptr<HalvorineCore::Projection> aProjection);
    Route(Route&&) noexcept = default;
    Route& operator=(Route&&) noexcept = default;

    /**
    Adds a segment at the end: the totals grow by its distance and time, and its path joins the
    route's path (a point equal to the path's last point is not repeated). A null one is ignored.
    */
    void AppendSegment(std::shared_ptr<RouteSegment> aSegment);

    /**
    The point at a distance from the start, clamped to the route's length, with the time to reach
    it: in the first segment whose end reaches the distance (the last always does), at the same
    fraction of its path's length and of its time as of its distance.
    */
    NearestSegmentInfo PointAtDistance(double aDistance) const;
    /** The path as an open geometry in map coordinates. */
    std::unique_ptr<HalvorineCore::Geometry> Geometry() const;

    const std::vector<std::shared_ptr<RouteSegment>>& Segments() const { return m_segments; }
    double Distance() const { return m_distance; }
    double Time() const { return m_time; }
    const OnCurveContour& Path() const { return m_path; }
    const RouteProfile& Profile() const { return m_profile; }
    const std::shared_ptr<HalvorineCore::Projection>& Projection() const { return m_projection; }

    private:
    std::vector<std::shared_ptr<RouteSegment>> m_segments;
    double m_distance = 0;
    double m_time = 0;
    OnCurveContour m_path;
    RouteProfile m_profile;
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    };

} // namespace HalvorineCore
