/*
 * Turns coordinates into OpenLR location references by converting them and handing them to the
 * encoder's writing helpers. Lines, closed lines and points on a road are first tied to the road
 * network: each point must have a nearest road, and the car's shortest route is built through the
 * points or along that road. Geo coordinates, circles, rectangles, grids and polygons are only
 * converted to degrees. Failures found here are thrown as a Result before any helper is called.
 */
#include "framework/traffic/openlr_encode.h"

#include "core/result.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "routing/location_match_param.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

namespace OpenLR {

namespace {

/** The profile of every route an OpenLR location is made from: the car's, shortest. */
RouteProfile EncoderRouteProfile()
    {
    RouteProfile profile(RouteProfileType::KCar);
    profile.shortest = true;
    return profile;
    }

/** The car's shortest route through the route points; a failure to make it is thrown. */
std::shared_ptr<Route> EncoderRoute(Framework& aFramework, const RouteCoordSet& aPoints)
    {
    // The result starts at KErrorNone so that an error set by CreateRoute is thrown first.
    // KErrorGeneral is thrown only for a null route with no error set.
    Result result = KErrorNone;
    std::unique_ptr<Route> route = aFramework.CreateRoute(result, EncoderRouteProfile(), aPoints);
    if (result)
        throw result;
    if (!route)
        throw Result(KErrorGeneral);
    // Ownership of the route passes from the unique pointer to the shared one that is returned.
    return route;
    }

/** The road nearest the point, with no heading and the view left alone; a failure is thrown. */
NearestRoadInfo EncoderNearestRoad(Framework& aFramework, const Point2<double>& aPoint, CoordType aType)
    {
    NearestRoadInfo info;
    if (const Result result = aFramework.FindNearestRoad(info, aPoint.x, aPoint.y, aType, -1, false))
        throw result;
    return info;
    }

} // namespace

std::shared_ptr<Route> CEncoder::CreateRoute(const CoordSet& aPoints, CoordType aType, bool aClosed)
    {
    // A ring needs at least three points and an open line two; for example, a closed line of two
    // points throws KErrorInvalidParameter.
    if (aPoints.count < (aClosed ? 3u : 2u))
        throw Result(KErrorInvalidParameter);
    std::vector<Point2<double>> points;
    // One slot beyond the count leaves room for the closing point that may be appended below.
    points.reserve(aPoints.count + 1);
    for (unsigned i = 0; i < aPoints.count; i++)
        points.emplace_back(aPoints.X(i), aPoints.Y(i));
    // A ring is closed only when the last point differs exactly from the first: A,B,C becomes
    // A,B,C,A, while A,B,C,A is left as it is.
    if (aClosed && (points.back().x != points.front().x || points.back().y != points.front().y))
        points.push_back(points.front());

    const RouteCoordSet routePoints(points, aType, LocationMatchParam());
    // A point with no road near it fails here, before any route is calculated.
    for (const Point2<double>& point: points)
        EncoderNearestRoad(m_framework, point, aType);
    std::shared_ptr<Route> route = EncoderRoute(m_framework, routePoints);

    // A ring has no ends to trim: it carries no offsets.
    if (aClosed)
        {
        // Empty extensions replace the start and end extensions the route was calculated with.
        RouteBuilder builder(*route);
        builder.SetStartExtension(RouteExtension());
        builder.SetEndExtension(RouteExtension());
        }
    return route;
    }

void CEncoder::WritePoint(const MString& aId, const Point2<double>& aPoint, const Point2<double>* aPointOfInterest, CoordType aType,
                          SideOfRoad aSideOfRoad, RoadOrientation aOrientation)
    {
    // The access point goes to map coordinates for the road search and routing, while the point of
    // interest is only converted to degrees.
    const Point2<double> mapPoint = m_framework.ConvertPointInternal(aPoint, aType, CoordType::KMap);
    Point2<double> pointOfInterest;
    if (aPointOfInterest)
        pointOfInterest = m_framework.ConvertPointInternal(*aPointOfInterest, aType, CoordType::KDegrees);

    // The route along the whole of the nearest road, through the point's place on it.
    const NearestRoadInfo road = EncoderNearestRoad(m_framework, mapPoint, CoordType::KMap);
    const unsigned count = road.path.Points();
    // A nearest road without path points has no ends to route between.
    if (count == 0)
        throw Result(KErrorGeneral);
    const Point first = road.path.Point(0).ToPoint();
    const Point last = road.path.Point(count - 1).ToPoint();
    // Routing from the road's first path point, through the nearest point, to its last point makes
    // the route cover the whole road and pass where the point meets it.
    const std::vector<Point2<double>> through { Point2<double>(first.x, first.y),
                                                Point2<double>(road.nearestPoint.x, road.nearestPoint.y),
                                                Point2<double>(last.x, last.y) };
    const std::shared_ptr<Route> route = EncoderRoute(m_framework, RouteCoordSet(through, CoordType::KMap, LocationMatchParam()));

    // The helper receives the given point rounded to map units, not its nearest point on the road.
    const Point point(CheckedRound(mapPoint.x), CheckedRound(mapPoint.y));
    WritePointHelper(aId, *route, point, aPointOfInterest ? &pointOfInterest : nullptr, aSideOfRoad, aOrientation);
    }

void CEncoder::WriteLine(const MString& aId, const CoordSet& aPoints, CoordType aType)
    {
    // An open line of at least two points, each with a road near it.
    const std::shared_ptr<Route> route = CreateRoute(aPoints, aType, false);
    WriteLineHelper(aId, *route);
    }

void CEncoder::WriteGeoCoordinate(const MString& aId, const Point2<double>& aPoint, CoordType aType)
    {
    // Converted to degrees and written with no road lookup or route.
    WriteGeoCoordinateHelper(aId, m_framework.ConvertPointInternal(aPoint, aType, CoordType::KDegrees));
    }

void CEncoder::WritePointAlongLine(const MString& aId, const Point2<double>& aPoint, CoordType aType, SideOfRoad aSideOfRoad,
                                   RoadOrientation aOrientation)
    {
    // With no point of interest, the reference describes only the place on the road.
    WritePoint(aId, aPoint, nullptr, aType, aSideOfRoad, aOrientation);
    }

void CEncoder::WritePOIWithAccessPoint(const MString& aId, const Point2<double>& aAccessPoint, const Point2<double>& aPointOfInterest,
                                       CoordType aType, SideOfRoad aSideOfRoad, RoadOrientation aOrientation)
    {
    // The access point locates the road, and the point of interest travels alongside it in
    // degrees.
    WritePoint(aId, aAccessPoint, &aPointOfInterest, aType, aSideOfRoad, aOrientation);
    }

void CEncoder::WriteCircle(const MString& aId, const Point2<double>& aCentre, CoordType aType, double aRadius)
    {
    WriteCircleHelper(aId, m_framework.ConvertPointInternal(aCentre, aType, CoordType::KDegrees), aRadius);
    }

void CEncoder::WriteRectangle(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, CoordType aType)
    {
    WriteRectangleHelper(aId, m_framework.ConvertPointInternal(aFirst, aType, CoordType::KDegrees),
                         m_framework.ConvertPointInternal(aSecond, aType, CoordType::KDegrees));
    }

void CEncoder::WriteGrid(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, CoordType aType, int aColumns,
                         int aRows)
    {
    WriteGridHelper(aId, m_framework.ConvertPointInternal(aFirst, aType, CoordType::KDegrees),
                    m_framework.ConvertPointInternal(aSecond, aType, CoordType::KDegrees), aColumns, aRows);
    }

void CEncoder::WritePolygon(const MString& aId, const CoordSet& aCorners, CoordType aType)
    {
    // A polygon needs at least three corners; unlike a closed line, it is not closed here and no
    // route is made from it.
    if (aCorners.count < 3)
        throw Result(KErrorInvalidParameter);
    std::vector<Point2<double>> corners;
    corners.reserve(aCorners.count);
    // Each corner is converted to degrees in the order given.
    for (unsigned i = 0; i < aCorners.count; i++)
        corners.push_back(m_framework.ConvertPointInternal(Point2<double>(aCorners.X(i), aCorners.Y(i)), aType, CoordType::KDegrees));
    WritePolygonHelper(aId, corners);
    }

void CEncoder::WriteClosedLine(const MString& aId, const CoordSet& aPoints, CoordType aType)
    {
    // The closed route is built with both of its extensions cleared.
    const std::shared_ptr<Route> route = CreateRoute(aPoints, aType, true);
    WriteClosedLineHelper(aId, *route);
    }

} // namespace OpenLR

} // namespace HalvorineCore
