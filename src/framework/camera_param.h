// The perspective camera of a view, and the XML element that saves it.
#pragma once

#include <string>

#include "core/result.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
The camera of a perspective view. The position (degrees) and the azimuth apply to the view once
each, when their automatic flag is off; the graphics state then sets the flag again. A plain
value; its fields are compared in the order they are declared.

As XML it is one empty element, "HalvorinePerspectiveParam", with an attribute for each field
(framework/view_state.cpp).
*/
class PerspectiveParam
    {
    public:
    PerspectiveParam() = default;
    /** The defaults, then what the element in the XML text gives; a failure is thrown (see ReadFromXml). */
    explicit PerspectiveParam(const char* aXml);

    /**
    Reads the element (UTF-8) over the defaults: on success every field is replaced, on a failure
    none. KErrorCorrupt for text that is not XML, another element or a position without two numbers; KErrorInvalidParameter
    for null.
    */
    Result ReadFromXml(const char* aXml);
    /** The element, on one line, with every number written so that it reads back exactly. */
    std::string ToXml() const;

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
