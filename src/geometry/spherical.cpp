/*
 * Measures geodesic areas, lengths, azimuths and distances on the ellipsoid returned by
 * Wgs84Geodesic, with points as longitude x and latitude y in degrees. Area and length feed each
 * point of a PointSource into a geod_polygon. The CoordSet forms wrap the set in CoordSetSource,
 * and the single-result helpers keep one output. The other functions call geod_inverse,
 * geod_direct and geod_inverseline, while SphericalDistance uses a plain sphere instead.
 */
#include "geometry/spherical.h"

#include <algorithm>
#include <cmath>

#include <geodesic.h>

#include "core/version.h"

namespace HalvorineCore {

namespace {

/** Walks a coordinate set through its stride, one point per call, without copying it. */
class CoordSetSource
    {
    public:
    explicit CoordSetSource(const CoordSet& points) noexcept: m_points(points) { }
    // Returns a pointer to its one stored point, overwritten by the next call, and nullptr once
    // count points have been given.
    const Point2<double>* operator()() noexcept
        {
        if (m_index >= m_points.count)
            return nullptr;
        m_point = Point2<double>(m_points.X(m_index), m_points.Y(m_index));
        m_index++;
        return &m_point;
        }

    private:
    const CoordSet& m_points;
    unsigned m_index = 0;
    Point2<double> m_point;
    };

} // namespace

void GetSphericalAreaAndLength(const PointSource& next, bool polyline, double* area, double* length)
    {
    // Outputs are zeroed first, so an empty source gives area and length 0.
    if (area)
        *area = 0;
    if (length)
        *length = 0;
    const Point2<double>* p = next();
    if (!p)
        return;
    const geod_geodesic& g = Wgs84Geodesic();
    geod_polygon polygon;
    // With polyline set the points form an open line, so no area is asked for.
    geod_polygon_init(&polygon, polyline);
    // PROJ takes the latitude first.
    for (; p; p = next())
        geod_polygon_addpoint(&g, &polygon, p->y, p->x);
    // Reverse 0 and sign 1: an anticlockwise ring has a positive area, a clockwise one a negative area.
    geod_polygon_compute(&g, &polygon, 0, 1, polyline ? nullptr : area, length);
    }

void GetSphericalAreaAndLength(const CoordSet& points, bool polyline, double* area, double* length)
    {
    CoordSetSource source(points);
    // std::ref keeps the source in place: the function object holds one pointer and allocates nothing.
    GetSphericalAreaAndLength(PointSource(std::ref(source)), polyline, area, length);
    }

double SphericalPolygonArea(const CoordSet& points)
    {
    // Left uninitialised because the callee writes 0 before anything else.
    double area;
    GetSphericalAreaAndLength(points, false, &area, nullptr);
    return area;
    }

double SphericalPolygonArea(const PointSource& next)
    {
    double area;
    GetSphericalAreaAndLength(next, false, &area, nullptr);
    return area;
    }

double SphericalPolylineLength(const CoordSet& points)
    {
    double length;
    GetSphericalAreaAndLength(points, true, nullptr, &length);
    return length;
    }

double SphericalPolylineLength(const PointSource& next)
    {
    double length;
    GetSphericalAreaAndLength(next, true, nullptr, &length);
    return length;
    }

double AzimuthInDegrees(double lon1, double lat1, double lon2, double lat2)
    {
    // The forward azimuth at the first point, in degrees clockwise from north.
    double azimuth = 0;
    geod_inverse(&Wgs84Geodesic(), lat1, lon1, lat2, lon2, nullptr, &azimuth, nullptr);
    return azimuth;
    }

Point2<double> PointAtAzimuth(const Point2<double>& start, double azimuth, double distance)
    {
    double lat = 0;
    double lon = 0;
    // Latitude goes first; the result is rebuilt as (longitude, latitude).
    geod_direct(&Wgs84Geodesic(), start.y, start.x, azimuth, distance, &lat, &lon, nullptr);
    return Point2<double>(lon, lat);
    }

double SphericalDistance(const Point2<double>& a, const Point2<double>& b)
    {
    // 6378137 is the equatorial radius in metres; the distance comes from the spherical law of
    // cosines.
    constexpr double KSphereRadius = 6378137;
    constexpr double KRadiansPerDegree = 0.017453292519943295;
    if (a == b)
        return 0;
    const double lat1 = a.y * KRadiansPerDegree;
    const double lat2 = b.y * KRadiansPerDegree;
    const double c = std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos((b.x - a.x) * KRadiansPerDegree);
    // Rounding can push c just past 1 for very close points, where acos would give NaN, so those
    // return 0; values below -1 are clamped, giving half the circumference.
    if (c >= 1)
        return 0;
    return KSphereRadius * std::acos(std::max(c, -1.0));
    }

double GreatCircleDistanceInMetersUsingEllipsoid(double lon1, double lat1, double lon2, double lat2)
    {
    if (lon1 == lon2 && lat1 == lat2)
        return 0;
    double distance = 0;
    geod_inverse(&Wgs84Geodesic(), lat1, lon1, lat2, lon2, &distance, nullptr, nullptr);
    return distance;
    }

std::vector<Point2<double>> GreatCircleLine(const Point2<double>& start, const Point2<double>& end, double maxSegment)
    {
    geod_geodesicline line;
    geod_inverseline(&line, &Wgs84Geodesic(), start.y, start.x, end.y, end.x, 0);
    // s13 is the geodesic length from start to end.
    const double length = line.s13;
    // A NaN maxSegment counts as one metre; a NaN length (from NaN ends) gives no inner points.
    const double steps = std::floor(length / std::max(1.0, maxSegment));
    // Example: length 2500 and maxSegment 1000 give steps 2, so two inner points spaced 2500/3 ≈
    // 833.3 apart and four points in all; start and end are copied as given, not recomputed.
    const size_t n = steps >= 1 ? size_t(steps) : 0;
    std::vector<Point2<double>> points;
    points.reserve(n + 2);
    points.push_back(start);
    const double spacing = length / double(n + 1);
    for (size_t i = 1; i <= n; i++)
        {
        double lat = 0;
        double lon = 0;
        geod_position(&line, double(i) * spacing, &lat, &lon, nullptr);
        points.emplace_back(lon, lat);
        }
    points.push_back(end);
    return points;
    }

} // namespace HalvorineCore
