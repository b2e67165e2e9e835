// Builders of standard shapes as contours of cubic Bézier arcs: circles, ellipses, elliptical arcs.
// The member builders (Contour::MakeCircle, MWritableContour::AppendCircularArc and the rest) are
// declared with their classes in geometry/path.h.
#pragma once

#include <cstdint>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/** Which way an arc runs from its start angle to its end angle; angles increase from +x towards +y. */
enum class EllipseAngleType: int32_t
    {
    KShorterArc = 0,        // at most half a turn
    KLongerArc = 1,         // at least half a turn
    KIncreasingAngle = 2,   // more than 0, up to a full turn
    KDecreasingAngle = 3    // 0 or less, down to a full turn
    };

/** The handle length of a quarter circle of radius 1 drawn as one cubic Bézier. */
constexpr double KCircleControlFactor = 0.5519150244935106;

/**
A closed circle of four cubic arcs, 13 points starting and ending at the top (centre.y - radius).
The centre is in 64ths of a pixel, the radius in pixels.
*/
Contour Circle(const Point& centre, double radius);

/** A closed full ellipse of 13 points; centre in 64ths, radii in pixels, angle in radians. */
Contour Ellipse(const Point& centre, double rx, double ry, double angle);

/**
Appends an arc of the ellipse about centre (64ths) with radii rx, ry (pixels) whose x axis lies at
ellipseAngle, from startAngle to endAngle (radians), as cubic pieces of at most a quarter turn each.
The start point is appended only when appendStart is true.
*/
void AppendEllipticalArc(Contour& contour, const Point& centre, double rx, double ry, double ellipseAngle,
                         double startAngle, double endAngle, EllipseAngleType type, bool appendStart);

/**
Appends an arc given by its end points (64ths) in the manner of SVG paths: radii in pixels, the
ellipse's x axis at rotation radians; largeArc and sweep choose among the four candidate arcs. The
arc ends exactly at end. When the radii cannot reach from start to end by more than a pixel nothing
is appended; a zero radius gives a straight segment.
*/
void AppendEllipticalArc(Contour& contour, const Point& start, double rx, double ry, double rotation,
                         bool largeArc, bool sweep, const Point& end, bool appendStart);

} // namespace HalvorineCore
