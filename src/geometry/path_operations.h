// The kinds of boolean operation and of line end taken by the path operations of MPath
// (geometry/path.h): Clip and Envelope.
#pragma once

#include <cstdint>

namespace HalvorineCore {

/** A boolean operation of two paths. The values are the polygon-clipping library's own and are
    passed to it unchanged. */
enum class ClipOperation: int32_t
    {
    KIntersection = 0,
    KUnion = 1,
    KDifference = 2,        // the receiver minus the other path
    KExclusiveOr = 3
    };

/** How the ends of an open contour are shaped when it is widened. */
enum class LineCap: int32_t
    {
    KButt = 0,
    KRound = 1,
    KSquare = 2
    };

} // namespace HalvorineCore
