// The perspective camera of a view.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

/**
The camera of a perspective view. The position (degrees) and the azimuth apply to the view once
each, when their automatic flag is off; the graphics state then sets the flag again.
*/
class PerspectiveParam
    {
    public:
    /** x longitude, y latitude: the point put at the view centre while the automatic position is off. */
    Point2<double> position;
    /** The camera follows the view centre. */
    bool autoPosition = true;
    /** Metres above the map; 0 or less lets the field of view decide the distance. */
    double height = 0;
    /** Degrees: the view's rotation while the automatic azimuth is off. */
    double azimuth = 0;
    /** The camera looks along the view's own rotation. */
    bool autoAzimuth = true;
    /** Degrees of tilt. */
    double declination = 30;
    /** Degrees about the viewing axis. */
    double rotation = 0;
    /** Degrees. */
    double fieldOfView = 22.5;

    bool operator==(const PerspectiveParam&) const = default;
    };

} // namespace HalvorineCore
