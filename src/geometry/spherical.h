// Distances, azimuths, areas, lengths and great-circle lines on the WGS 84 ellipsoid, and
// distances on a sphere.
#pragma once

#include <functional>
#include <vector>

#include "geometry/point.h"

namespace HalvorineCore {

/*
Every point is in degrees: x the longitude, y the latitude. Distances and lengths are in metres,
areas in square metres, azimuths in degrees clockwise from north. All of it is computed on the one
process-wide WGS 84 geodesic, which is read-only: these functions may run on any thread at once.
*/

/** Delivers a pointer to the next point on each call and null after the last; the pointer need
    stay valid only until the next call. */
using PointSource = std::function<const Point2<double>* ()>;

/**
The geodesic area and length of the points delivered by next. Both outputs are set to 0 first
(when given). For a polygon the length is the perimeter with the closing edge and the area is
signed: positive anticlockwise (in longitude and latitude), negative clockwise. For a polyline
(polyline true) the length is that of the line and the area stays 0. The points are streamed, not
stored.
*/
void GetSphericalAreaAndLength(const PointSource& next, bool polyline, double* area, double* length);
void GetSphericalAreaAndLength(const CoordSet& points, bool polyline, double* area, double* length);

double SphericalPolygonArea(const CoordSet& points);
double SphericalPolygonArea(const PointSource& next);
double SphericalPolylineLength(const CoordSet& points);
double SphericalPolylineLength(const PointSource& next);

/** The azimuth at the first point towards the second, -180 to 180. */
double AzimuthInDegrees(double lon1, double lat1, double lon2, double lat2);

/** The end of the geodesic that leaves start at azimuth degrees and runs for distance metres. */
Point2<double> PointAtAzimuth(const Point2<double>& start, double azimuth, double distance);

/**
The distance on the sphere of radius 6378137 m by the spherical law of cosines: 0 for equal
points and wherever the cosine of the angle between them reaches 1.
*/
double SphericalDistance(const Point2<double>& a, const Point2<double>& b);

/** The geodesic distance; exactly 0 when both points are equal. */
double GreatCircleDistanceInMetersUsingEllipsoid(double lon1, double lat1, double lon2, double lat2);

/**
Points along the geodesic from start to end: start, then n equally spaced points, then end, where
n = floor(L / max(1, maxSegment)) for a geodesic of length L; consecutive points are at most
maxSegment metres apart (a segment below one metre counts as one metre).
*/
std::vector<Point2<double>> GreatCircleLine(const Point2<double>& start, const Point2<double>& end, double maxSegment);

} // namespace HalvorineCore
