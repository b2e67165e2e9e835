// A whole view as a value: its size, centre, scale, rotation and perspective camera, compared,
// ordered and saved as a small XML element.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "framework/camera_param.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
A view as Framework::ViewState takes it and Framework::SetView applies it. A plain value.

As XML it is the element "HalvorineViewState", with an attribute for each field but the camera,
which is the perspective element inside it.
*/
class ViewState
    {
    public:
    /** The sizes a view state may give a view, in pixels each way. */
    static constexpr int32_t KMinSize = 1;
    static constexpr int32_t KMaxSize = 16384;

    ViewState() = default;
    /** The defaults, then what the element in the XML text gives; a failure is thrown (see ReadFromXml). */
    explicit ViewState(const char* aXml);

    /**
    Reads the element (UTF-8) over the defaults, with its first perspective element for the
    camera: on success every field is replaced, on a failure none. KErrorCorrupt for text that is not XML,
    another first element, or a centre or position without two numbers; KErrorInvalidParameter for a width or height
    outside KMinSize ... KMaxSize, and for null.
    */
    Result ReadFromXml(const char* aXml);
    /** The element with the perspective element inside it, on one line; every number reads back exactly. */
    std::string ToXml() const;

    /** Every field equal; a field that is not a number is equal to nothing. */
    bool operator==(const ViewState&) const = default;
    /** Field by field in declaration order, the camera's fields last in theirs; false before true. */
    bool operator<(const ViewState& aOther) const;

    int32_t width = 256;
    int32_t height = 256;
    /** Degrees: x longitude, y latitude of the map point at the centre of the display. */
    Point2<double> viewCenter;
    double scaleDenominator = 0;
    /** Degrees. */
    double rotation = 0;
    bool perspective = false;
    PerspectiveParam perspectiveParam;
    };

} // namespace HalvorineCore
