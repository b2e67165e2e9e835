// A cursor that moves along the straight segments of a path by distance.
#pragma once

#include <cstdint>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
A position on a path, with the segment it lies on. Every point counts as a vertex (control points
too) and the closing segment of a closed contour is not walked; moving on from the end of a
contour continues at the start of the next without counting the gap between them.

The fields are for reading; they change through the operations. The path must outlive the iterator
and stay unchanged.
*/
class PathIterator
    {
    public:
    /** At the first point of the first contour. */
    explicit PathIterator(const MPath& aPath);

    /** Sets position from the segment and offset. */
    void CalculatePosition();
    /**
    Moves distance on along the path, passing over segments of zero length; a move that ends
    exactly at a segment's end stays on that segment. Returns false when the path ends first; the
    iterator then rests at the end of the last segment. A distance <= 0 changes nothing.
    */
    bool Forward(double distance);
    /**
    Moves to the first segment of the next contour, or on the last contour to its last segment;
    false when there is neither. Neither offset nor position changes.
    */
    bool NextContour();
    /** Moves to the point of the path nearest point; inside a closed contour that is point itself. */
    void MoveToNearestPoint(const Point2<double>& point);

    const MPath* path;
    int32_t contourIndex = 0;
    ContourView contour;
    /** The segment from point segmentIndex to the next point. */
    int32_t segmentIndex = 0;
    Point position;
    /** The distance from the segment's start to position. */
    double offset = 0;
    double segmentLength = 0;
    /** atan2(-dx, dy) in radians: 0 along +y, -pi/2 along +x; 0 for a segment of zero length. */
    double direction = 0;
    /** The segment's end minus its start. */
    double dx = 0;
    double dy = 0;

    private:
    void SetSegment();
    void SetSegment(const HalvorineCore::Point& start, const HalvorineCore::Point& end);
    void ClearSegment();
    };

} // namespace HalvorineCore
