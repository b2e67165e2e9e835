// The lines along which MPath::HorizontalPaths proposes to write a label inside an area.
#pragma once

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/** A straight line, in the coordinates of the path it was found in; start == end means no line. */
class LabelLine
    {
    public:
    constexpr bool operator==(const LabelLine&) const noexcept = default;

    Point start;
    Point end;
    };

/** Three lines, best first; callers stop at the first entry whose start equals its end. */
class LabelLines
    {
    public:
    constexpr bool operator==(const LabelLines&) const noexcept = default;

    LabelLine lines[3];
    };

} // namespace HalvorineCore
