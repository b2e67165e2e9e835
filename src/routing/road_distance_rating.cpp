#include "routing/road_distance_rating.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/map_object.h"
#include "routing/junction.h"
#include "routing/route_param.h"

namespace HalvorineCore::Router {

namespace {

constexpr double KMetresPerMapUnit = 0.03125;
constexpr double KRadiansPerDegree = 0.017453292519943295;

} // namespace

double RoadDistanceRating(const RoutePointInternal& aPoint, const ContourView& aRoad, const MapObject* aObject, const MString* aName,
                          TRoadDistanceRatingInfo* aInfo)
    {
    constexpr double KFar = std::numeric_limits<double>::max();
    if (aInfo)
        aInfo->Reset();
    const bool hasHeading = aPoint.headingVector.x != 0 || aPoint.headingVector.y != 0;
    const double heading = hasHeading ? std::atan2(double(aPoint.headingVector.y), double(aPoint.headingVector.x)) : 0;
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    const double tolerance = match.headingAccuracyInDegrees * KRadiansPerDegree;

    const FeatureInfo info = aObject ? aObject->FeatureInfo() : FeatureInfo();
    const bool oneWay = info.OneWay();
    const bool backward = info.Backward();
    const bool driveOnLeft = info.DriveOnLeft();
    const bool nameTest = aObject && aName && aName->Length() != 0;
    const Text label = aObject ? aObject->Label() : Text();

    if (aRoad.Points() < 2)
        return KFar;
    const double px = aPoint.point.x;
    const double py = aPoint.point.y;
    double best = KFar;
    for (unsigned i = 1; i < aRoad.Points(); i++)
        {
        const OutlinePoint start = aRoad.Point(i - 1);
        const OutlinePoint end = aRoad.Point(i);
        const int64_t dx = int64_t(end.x) - start.x;
        const int64_t dy = int64_t(end.y) - start.y;
        if (dx == 0 && dy == 0)
            continue;
        double nx = 0;
        double ny = 0;
        const double d = std::sqrt(DistanceSquaredFromLineSegmentToPoint(start.x, start.y, end.x, end.y, px, py, &nx, &ny)) *
                         KMetresPerMapUnit;
        if (d > match.maxRoadDistanceInMeters)
            continue;
        double adjustment = 0;
        if (d <= match.locationAccuracyInMeters && hasHeading)
            {
            const double s = std::atan2(double(dy), double(dx));
            const bool along = std::fabs(WithinPi(s - heading)) <= tolerance;
            const bool against = std::fabs(WithinPi(s + std::numbers::pi - heading)) <= tolerance;
            if (oneWay ? (backward ? against : along) : (along || against))
                adjustment = -0.95 * d;
            }
        else if (nameTest && d > match.locationAccuracyInMeters && label.Length() != 0)
            adjustment = label.Compare(*aName, StringMatchMethod(StringMatchMethodFlag::FoldCaseFlag)) == 0 ? -0.5 * d : 0.5 * d;
        const double rating = d + adjustment;
        if (!(rating < best))
            continue;
        best = rating;
        if (!aInfo)
            continue;
        aInfo->nearestX = nx;
        aInfo->nearestY = ny;
        aInfo->onLeft = ((py - start.y) * double(dx) - (px - start.x) * double(dy)) > 0;
        // Traffic keeps to its side of a two-way road, and goes the one way on a one-way road.
        const bool reverse = aObject && (oneWay ? backward : aInfo->onLeft != driveOnLeft);
        aInfo->directionX = int32_t(reverse ? -dx : dx);
        aInfo->directionY = int32_t(reverse ? -dy : dy);
        aInfo->adjustment = adjustment;
        }
    return best;
    }

} // namespace HalvorineCore::Router
