// OpenLR encoding: routes, points and areas of the caller's geometry made into what a location
// reference needs, for a writer of one concrete format.
#pragma once

#include <memory>
#include <vector>

#include "framework/traffic/traffic_event.h"
#include "geometry/point.h"

namespace HalvorineCore {

class Framework;
class MString;
class Route;
enum class CoordType: int32_t;

namespace OpenLR {

/**
The format-independent half of OpenLR encoding. Each public operation takes the location's
identifier and the caller's geometry in any coordinate type, prepares the location (a route on the
road network for lines and points on lines, degrees for the rest) and hands it to the helper of its
kind, which a concrete encoder overrides to write one location in its format. Failures are thrown
as Result codes; nothing is written before the helper is called.
*/
class CEncoder
    {
    public:
    /** aFramework converts coordinates, finds roads and routes; it must outlive the encoder. */
    explicit CEncoder(Framework& aFramework): m_framework(aFramework) { }
    virtual ~CEncoder() { }
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    /** The line along the car's shortest route through the points in order: at least two. */
    void WriteLine(const MString& aId, const CoordSet& aPoints, CoordType aType);
    void WriteGeoCoordinate(const MString& aId, const Point2<double>& aPoint, CoordType aType);
    /** The point on the road nearest aPoint. */
    void WritePointAlongLine(const MString& aId, const Point2<double>& aPoint, CoordType aType, SideOfRoad aSideOfRoad,
                             RoadOrientation aOrientation);
    /** The point of interest aPointOfInterest, reached from the road nearest aAccessPoint. */
    void WritePOIWithAccessPoint(const MString& aId, const Point2<double>& aAccessPoint, const Point2<double>& aPointOfInterest,
                                 CoordType aType, SideOfRoad aSideOfRoad, RoadOrientation aOrientation);
    /** aRadius in metres, passed on as it is. */
    void WriteCircle(const MString& aId, const Point2<double>& aCentre, CoordType aType, double aRadius);
    /** The corners are meant as lower left and upper right; they are passed on in the order given. */
    void WriteRectangle(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, CoordType aType);
    void WriteGrid(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, CoordType aType, int aColumns,
                   int aRows);
    /** At least three corners; KErrorInvalidParameter for fewer. */
    void WritePolygon(const MString& aId, const CoordSet& aCorners, CoordType aType);
    /** The closed route through at least three points and back to the first; it never has offsets. */
    void WriteClosedLine(const MString& aId, const CoordSet& aPoints, CoordType aType);

    // The writers of one location each, in a concrete format. Points in degrees unless said otherwise.

    virtual void WriteLineHelper(const MString& aId, const Route& aRoute) = 0;
    virtual void WriteGeoCoordinateHelper(const MString& aId, const Point2<double>& aPoint) = 0;
    /** aPoint in map coordinates; aPointOfInterest null for a point along a line. */
    virtual void WritePointHelper(const MString& aId, const Route& aRoute, const Point& aPoint, const Point2<double>* aPointOfInterest,
                                  SideOfRoad aSideOfRoad, RoadOrientation aOrientation) = 0;
    virtual void WriteCircleHelper(const MString& aId, const Point2<double>& aCentre, double aRadius) = 0;
    virtual void WriteRectangleHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond) = 0;
    virtual void WriteGridHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, int aColumns,
                                 int aRows) = 0;
    virtual void WritePolygonHelper(const MString& aId, const std::vector<Point2<double>>& aCorners) = 0;
    virtual void WriteClosedLineHelper(const MString& aId, const Route& aRoute) = 0;

    protected:
    /**
    The car's shortest route through the points; for a closed one, on through the first point again
    (unless the last one is that already) and without start and end extensions. Every point must
    have a road near it, tried before the route is calculated. KErrorInvalidParameter for fewer than
    two points, or three for a closed line.
    */
    std::shared_ptr<Route> CreateRoute(const CoordSet& aPoints, CoordType aType, bool aClosed);
    /** The point along the road nearest aPoint, with or without a point of interest. */
    void WritePoint(const MString& aId, const Point2<double>& aPoint, const Point2<double>* aPointOfInterest, CoordType aType,
                    SideOfRoad aSideOfRoad, RoadOrientation aOrientation);

    Framework& m_framework;
    };

} // namespace OpenLR

} // namespace HalvorineCore
