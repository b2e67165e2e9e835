/*
 * Implements a cursor that walks the straight segments of a path by distance. The constructor and
 * the moving methods first set contourIndex and segmentIndex. SetSegment then derives dx, dy,
 * segmentLength and direction from the contour's points, and CalculatePosition derives position
 * from the segment's start plus offset along it. offset is kept within the current segment, so
 * each move sets the segment before it computes the position. MoveToNearestPoint uses
 * MPath::DistanceFromPoint to choose the contour and segment.
 */
#include "geometry/path_iterator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace HalvorineCore {

namespace {

// MContour::DistanceFromPoint's segment for a contour of fewer than two points.
constexpr unsigned KNoSegment = 0xFFFFFFFF;

} // namespace

PathIterator::PathIterator(const MPath& aPath): path(&aPath)
    {
    // An empty path leaves contour and position default-constructed and every segment field at
    // zero.
    if (aPath.Contours() == 0)
        return;
    contour = aPath.ContourByIndex(0);
    SetSegment();
    CalculatePosition();
    }

void PathIterator::ClearSegment()
    {
    segmentLength = 0;
    direction = 0;
    dx = 0;
    dy = 0;
    }

void PathIterator::SetSegment(const HalvorineCore::Point& start, const HalvorineCore::Point& end)
    {
    dx = double(end.x) - start.x;
    dy = double(end.y) - start.y;
    segmentLength = std::sqrt(dx * dx + dy * dy);
    // A segment from (0, 0) to (10, 0) gives atan2(-10, 0) = -pi/2.
    direction = segmentLength > 0 ? std::atan2(-dx, dy) : 0;
    }

void PathIterator::SetSegment()
    {
    // The test is done in 64 bits so that segmentIndex + 1 cannot overflow. A contour of 0 or 1
    // point has no segment, so the fields are cleared.
    if (segmentIndex >= 0 && int64_t(segmentIndex) + 1 < int64_t(contour.Points()))
        SetSegment(contour.Point(unsigned(segmentIndex)).ToPoint(), contour.Point(unsigned(segmentIndex) + 1).ToPoint());
    else
        ClearSegment();
    }

void PathIterator::CalculatePosition()
    {
    // When segmentIndex is not a valid point index, position keeps its previous value.
    if (segmentIndex >= 0 && unsigned(segmentIndex) < contour.Points())
        position = contour.Point(unsigned(segmentIndex)).ToPoint();
    if (segmentLength > 0)
        {
        // With offset 5 on a segment where dx = 10 and dy = 0, t is 0.5 and x moves by 5. The sums
        // saturate to the 32-bit range.
        const double t = offset / segmentLength;
        position.x = SaturatedInt32(int64_t(position.x) + SaturatedRound(dx * t));
        position.y = SaturatedInt32(int64_t(position.y) + SaturatedRound(dy * t));
        }
    }

bool PathIterator::Forward(double distance)
    {
    if (distance <= 0)
        return true;
    // This first step at most finishes the current segment. A distance that fits leaves the loop
    // unentered, so a move that ends at a segment's end stays on that segment.
    double step = std::min(segmentLength - offset, distance);
    offset += step;
    distance -= step;
    while (distance != 0)
        {
        // segmentIndex + 2 < Points means the contour has a further segment: 4 points allow
        // segments 0 to 2.
        if (int64_t(segmentIndex) + 2 < int64_t(contour.Points()))
            segmentIndex++;
        else if (int64_t(contourIndex) + 1 < int64_t(path->Contours()))
            {
            contourIndex++;
            contour = path->ContourByIndex(unsigned(contourIndex));
            segmentIndex = 0;
            }
        else
            {
            // Rest at the end of the path rather than at the start of a segment not walked.
            offset = segmentLength;
            CalculatePosition();
            return false;
            }
        // A contour of fewer than two points gives a segment of length 0, left behind next pass.
        SetSegment();
        step = std::min(segmentLength, distance);
        // offset is assigned, not added, because each new segment is measured from its own start.
        offset = step;
        distance -= step;
        }
    CalculatePosition();
    return true;
    }

bool PathIterator::NextContour()
    {
    if (int64_t(contourIndex) + 1 < int64_t(path->Contours()))
        {
        contourIndex++;
        contour = path->ContourByIndex(unsigned(contourIndex));
        segmentIndex = 0;
        SetSegment();
        return true;
        }
    // For a contour of 0 or 1 point, lastSegment is negative, so the test fails and false is
    // returned.
    const int64_t lastSegment = int64_t(contour.Points()) - 2;
    if (segmentIndex < lastSegment)
        {
        segmentIndex = int32_t(lastSegment);
        SetSegment();
        return true;
        }
    return false;
    }

void PathIterator::MoveToNearestPoint(const Point2<double>& point)
    {
    Point2<double> nearest;
    unsigned nearestContour = 0;
    unsigned nearestSegment = 0;
    const double distance = path->DistanceFromPoint(point, &nearest, &nearestContour, &nearestSegment, nullptr, false);

    // The cursor is reset before anything else, so a path without points leaves it in a consistent
    // state.
    offset = 0;
    ClearSegment();
    contour = ContourView();
    // No contour has a point: there is nothing to move to.
    if (distance == DBL_MAX)
        {
        position = HalvorineCore::Point();
        return;
        }
    position = HalvorineCore::Point(SaturatedRound(nearest.x), SaturatedRound(nearest.y));
    contourIndex = int32_t(nearestContour);
    // A single point is its own segment 0, as for a new iterator on it.
    segmentIndex = nearestSegment == KNoSegment ? 0 : int32_t(nearestSegment);

    contour = path->ContourByIndex(nearestContour);
    const unsigned count = contour.Points();
    if (count < 2)
        return;
    const HalvorineCore::Point start = contour.Point(unsigned(segmentIndex)).ToPoint();
    const double offsetX = double(position.x) - start.x;
    const double offsetY = double(position.y) - start.y;
    // offset is measured to the rounded position, not to the exact nearest point.
    offset = std::sqrt(offsetX * offsetX + offsetY * offsetY);
    const unsigned endIndex = unsigned(segmentIndex) + 1;
    // When segmentIndex is the last point, a closed contour takes its closing segment back to
    // point 0. On an open contour the segment stays cleared.
    if (endIndex < count)
        SetSegment(start, contour.Point(endIndex).ToPoint());
    else if (contour.Closed())
        SetSegment(start, contour.Point(0).ToPoint());
    }

} // namespace HalvorineCore
