// Routes: the stretches of road between turns, the turns that start them, and the whole route
// with its length, time and geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/path_iterator.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class CMap;
class Geometry;
class InputStream;
class OutputStream;
class Projection;
class Route;
class RouteBuilder;
class RouteHandler;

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

    /** The turn element of route XML; nothing for a turn of type none. */
    void WriteAsXml(OutputStream& aStream) const;
    };

/**
The road that continues beyond one end of a route up to the next real junction, for referencing
whole stretches of road. The start extension runs from that junction towards the route's start,
the end extension from the route's end away from it.
*/
class RouteExtension
    {
    public:
    Contour path;
    /** Of the road at the first and at the last point of the path. */
    FeatureInfo firstFeatureInfo;
    FeatureInfo lastFeatureInfo;
    /** Metres, the summed length of the road arcs of the path. */
    double length = 0;
    };

/** One stretch of a route from one turn to the next. Distances in metres, times in seconds. */
class RouteSegment
    {
    public:
    /** An unknown road with no name, distance or path, in leg 0, with a default turn. */
    RouteSegment() = default;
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

    /**
    Adds aSecond to the end of aFirst: distance, time and path. Names and references that differ
    are cleared, as no one name is then right, except when aSecond is part of a roundabout, which
    takes the name of the road it leads to. Instructions are cleared.
    */
    static void Merge(RouteSegment& aFirst, const RouteSegment& aSecond);
    /**
    The segments from aIndex on that continue one another, merged, with aIndex moved past them: a
    roundabout with its further parts, or a road followed as far as its name or reference holds,
    never across legs or into a named or numbered exit to a lesser road. Throws KErrorInvalidParameter when aIndex is
    not below the segment count.
    */
    static RouteSegment MergeRouteSegmentsHelper(const Route& aRoute, unsigned& aIndex);
    /** As MergeRouteSegmentsHelper, with a roundabout joined to the road that leaves it. */
    static RouteSegment MergeRoundaboutSegments(const Route& aRoute, unsigned& aIndex);
    /**
    The next segment worth one instruction, from raw segment aIndex on, with aIndex moved past the
    raw segments it takes in. Called from 0 until aIndex reaches the segment count.
    */
    static RouteSegment MergeRouteSegments(const Route& aRoute, unsigned& aIndex);

    /** The segment element of route XML, its points converted to degrees by aProjection. */
    void WriteAsXml(OutputStream& aStream, const HalvorineCore::Projection& aProjection) const;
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
    /**
    Reads route XML, its points converted to map coordinates by aProjection; the profile starts as
    the car's. Throws the parser's result for malformed XML and an element out of place, and 24
    at the first point when there is no projection.
    */
    Route(InputStream& aStream, std::shared_ptr<HalvorineCore::Projection> aProjection);
    Route(Route&&) noexcept = default;
    Route& operator=(Route&&) noexcept = default;

    /**
    Adds a segment at the end: the totals grow by its distance and time, and its path joins the
    route's path (a point equal to the path's last point is not repeated). A null one is ignored.
    */
    void AppendSegment(std::shared_ptr<RouteSegment> aSegment);

    /**
    The point of the segments of leg aSection or later nearest to aPoint (map coordinates), with the
    distance and time to reach it. Where the route passes near the point more than once, the place
    whose distance along the route is nearest aPreviousDistance wins (going back counts double), so
    that a vehicle followed along the route does not jump back to an earlier pass.
    */
    NearestSegmentInfo NearestSegment(const Point& aPoint, int aSection, double aPreviousDistance) const;
    /**
    The point at a distance from the start, clamped to the route's length, with the time to reach
    it: in the first segment whose end reaches the distance (the last always does), at the same
    fraction of its path's length and of its time as of its distance.
    */
    NearestSegmentInfo PointAtDistance(double aDistance) const;
    /** As PointAtDistance, for the time from the start. */
    NearestSegmentInfo PointAtTime(double aTime) const;

    /**
    A copy without the segments closed to pedestrians, cycles and motor vehicles alike (private
    roads), sharing the segments it keeps. An extension is kept when the segment at its end is.
    */
    std::unique_ptr<Route> CopyWithoutRestrictedSegments() const;
    /** Metres on toll roads. */
    double TollRoadDistance() const;
    /** The start of the route, the start of each further leg and the end. Throws KErrorCorrupt when a segment has no points. */
    std::vector<Point> RoutePoints() const;

    /** The path as an open geometry in map coordinates. */
    std::unique_ptr<HalvorineCore::Geometry> Geometry() const;
    /**
    The path as an open geometry in degrees. On failure aError receives the code (KErrorNoProjection without a
    projection) and the geometry is returned as far as it was converted.
    */
    std::unique_ptr<HalvorineCore::Geometry> GeometryInDegrees(Result& aError) const;

    /**
    Writes the route as route XML. A route with points and no projection writes nothing and gives
    KErrorNoProjection. Returns KErrorNone, the code of a failure, KErrorNoMemory or KErrorGeneral.
    */
    Result WriteAsXml(OutputStream& aStream) const;
    /** Writes the path as one GPX 1.1 route, results as WriteAsXml. */
    Result WriteAsGpx(OutputStream& aStream) const;

    /**
    The route as text in the locale's language: the names of its ends, its length and time, then
    one line per instruction with the time it is reached, the distance and time to the next one and
    the speed over it; a blank line and the name of its start before each further leg. Ends are
    named by the nearest labelled pushpin or waypoint of aMap within 25 m. Empty for a route
    without segments.
    */
    String Instructions(CMap& aMap, const char* aLocale, bool aMetricUnits, bool aAbbreviate) const;

    const std::vector<std::shared_ptr<RouteSegment>>& Segments() const { return m_segments; }
    double Distance() const { return m_distance; }
    double Time() const { return m_time; }
    const OnCurveContour& Path() const { return m_path; }
    const RouteExtension& StartExtension() const { return m_startExtension; }
    const RouteExtension& EndExtension() const { return m_endExtension; }
    const RouteProfile& Profile() const { return m_profile; }
    const std::shared_ptr<HalvorineCore::Projection>& Projection() const { return m_projection; }

    private:
    friend class RouteBuilder;
    friend class RouteHandler;

    /**
    The one search of the along-route queries: by position when aPoint is given, else by distance
    when aDistance is, else by time; only segments of leg aFirstSection or later are considered.
    */
    NearestSegmentInfo PointAlongRouteHelper(const Point* aPoint, const double* aDistance, const double* aTime,
                                             int aFirstSection, double aPreviousDistance) const;
    /** True when a point must be converted to or from degrees for writing. */
    bool HasPoints() const;

    private:
    std::vector<std::shared_ptr<RouteSegment>> m_segments;
    double m_distance = 0;
    double m_time = 0;
    OnCurveContour m_path;
    RouteExtension m_startExtension;
    RouteExtension m_endExtension;
    RouteProfile m_profile;
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    };

/** Walks the geometry of a route by length, keeping the route alive. */
class RouteIterator
    {
    public:
    /** At the start of the route; aRoute must not be null. */
    explicit RouteIterator(std::shared_ptr<Route> aRoute);

    PathIterator& Iterator() { return m_iterator; }
    const std::shared_ptr<Route>& GetRoute() const { return m_route; }

    private:
    std::shared_ptr<Route> m_route;
    PathIterator m_iterator;
    };

} // namespace HalvorineCore
