// Route requests: the points to visit, the profile to use and the options of the best-order search.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"
#include "geometry/projection.h"
#include "routing/location_match_param.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;

/** A route point as a caller gives it, in the coordinate type of its set. */
class RoutePoint
    {
    public:
    Point2<double> point;
    /** Compass degrees, when headingKnown. */
    double heading = 0;
    bool headingKnown = false;
    LocationMatchParam locationMatchParam;
    };

/**
The points a route is asked to visit, all in one coordinate type: what route requests are made
from. Each point starts without a heading and with its own copy of the matching parameters.
*/
class RouteCoordSet
    {
    public:
    RouteCoordSet(const CoordSet& aPoints, CoordType aCoordType, const LocationMatchParam& aMatch);
    RouteCoordSet(const std::vector<Point2<double>>& aPoints, CoordType aCoordType, const LocationMatchParam& aMatch);
    RouteCoordSet(const Point2<double>* aPoints, unsigned aCount, CoordType aCoordType, const LocationMatchParam& aMatch);

    CoordType coordType;
    std::vector<RoutePoint> points;
    };

/**
One route point in map coordinates. Routers take a point to have a heading when headingVector is
not (0, 0), whatever headingInDegrees holds; whoever makes a point fills both together.
*/
class RoutePointInternal
    {
    public:
    Point point;
    /** Compass degrees clockwise from north, in [0, 360); 0 without a heading. */
    double headingInDegrees = 0;
    /** The heading as a map-coordinate vector of length 1024, allowing for grid north. */
    Point headingVector;
    LocationMatchParam locationMatchParam;

    void Write(OutputStream& aStream) const;
    void Read(InputStream& aStream);
    };

/** What one route creation cost: seconds spent on legs and on building the route, and four counters of the router's. */
class RouteCreationData
    {
    public:
    double calculationSeconds = 0;
    double buildSeconds = 0;
    uint32_t counters[4] = { };
    };

/**
A route request. The binary form (version 2) is the body of the map server's route query; it is
exchanged, never stored. Varints are base-128, low group first; doubles big-endian IEEE.
  version                 varint, 2
  profileIndex            varint
  profile length n        varint
  profile                 n bytes of route-profile XML
  point count             varint
  points                  each: x, y (zigzag varints); heading (double); heading vector x, y
                          (zigzag varints); 0, or 1 and the three match values (doubles)
  iterations              varint
  flags                   varint: bit 0 bestRoute, 1 startFixed, 2 endFixed, 3 useNearestNode,
                          4 carryHeading; other bits are ignored
*/
class RouteParam
    {
    public:
    /** For a router that has built-in profiles only. */
    uint32_t profileIndex = 0;
    /** For a router that takes any profile. */
    RouteProfile profile { RouteProfileType::KCar };
    /** Start, via points and end, in travel order. */
    std::vector<RoutePointInternal> routePoints;
    /** How many point orders the best-order search tries. */
    uint32_t iterations = 0;
    /** Visit the via points in the order of least total cost. */
    bool bestRoute = false;
    bool startFixed = true;
    bool endFixed = true;
    /** Passed to the router's CalculateRoute for every leg. */
    bool useNearestNode = false;
    /** At a via point without a heading, the next leg starts in the direction the last one arrived. */
    bool carryHeading = true;

    static constexpr uint64_t KVersion = 2;

    void Write(OutputStream& aStream) const;
    /**
    Replaces every field by those read. A version other than 2 throws KErrorUnknownVersion before
    anything else is read; a profile that does not read throws its result. After a failure the
    request is partly overwritten and must not be used.
    */
    void Read(InputStream& aStream);
    };

} // namespace HalvorineCore
