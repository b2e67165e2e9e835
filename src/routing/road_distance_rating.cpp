#include "routing/road_distance_rating.h"

#include <algorithm>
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

namespace {

constexpr double KFar = std::numeric_limits<double>::max();

/**
Calls aSegment(start, end, dx, dy, d, nx, ny, heading, adjustment) for each segment of aRoad within
the maximum road distance of the point, in order: d is its distance in metres, (nx, ny) its point
nearest to the route point, and heading tells whether the heading decides its adjustment (the
segment lies within the location accuracy of a point with a heading), then adjustment.
*/
template <class F> void ForEachSegmentInReach(const RoutePointInternal& aPoint, const ContourView& aRoad, const FeatureInfo& aInfo,
                                              const LocationMatchParam& aMatch, F&& aSegment)
    {
    const bool hasHeading = aPoint.headingVector.x != 0 || aPoint.headingVector.y != 0;
    const double heading = hasHeading ? std::atan2(double(aPoint.headingVector.y), double(aPoint.headingVector.x)) : 0;
    const double tolerance = aMatch.headingAccuracyInDegrees * KRadiansPerDegree;
    const bool oneWay = aInfo.OneWay();
    const bool backward = aInfo.Backward();
    const double px = aPoint.point.x;
    const double py = aPoint.point.y;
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
        if (d > aMatch.maxRoadDistanceInMeters)
            continue;
        const bool byHeading = d <= aMatch.locationAccuracyInMeters && hasHeading;
        double adjustment = 0;
        if (byHeading)
            {
            const double s = std::atan2(double(dy), double(dx));
            const bool along = std::fabs(WithinPi(s - heading)) <= tolerance;
            const bool against = std::fabs(WithinPi(s + std::numbers::pi - heading)) <= tolerance;
            if (oneWay ? (backward ? against : along) : (along || against))
                adjustment = -0.95 * d;
            }
        aSegment(start, dx, dy, d, nx, ny, byHeading, adjustment);
        }
    }

LocationMatchParam Normalized(const RoutePointInternal& aPoint)
    {
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    return match;
    }

} // namespace

double RoadDistanceRating(const RoutePointInternal& aPoint, const ContourView& aRoad, const MapObject* aObject, const MString* aName,
                          TRoadDistanceRatingInfo* aInfo)
    {
    if (aInfo)
        aInfo->Reset();
    const LocationMatchParam match = Normalized(aPoint);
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
    ForEachSegmentInReach(aPoint, aRoad, info, match,
                          [&](const OutlinePoint& aStart, int64_t aDx, int64_t aDy, double aD, double aNx, double aNy, bool aByHeading,
                              double aAdjustment)
                              {
                              if (!aByHeading && nameTest && aD > match.locationAccuracyInMeters && label.Length() != 0)
                                  aAdjustment = label.Compare(*aName, StringMatchMethod(StringMatchMethodFlag::FoldCaseFlag)) == 0
                                                    ? -0.5 * aD
                                                    : 0.5 * aD;
                              const double rating = aD + aAdjustment;
                              if (!(rating < best))
                                  return;
                              best = rating;
                              if (!aInfo)
                                  return;
                              aInfo->nearestX = aNx;
                              aInfo->nearestY = aNy;
                              aInfo->onLeft = ((py - aStart.y) * double(aDx) - (px - aStart.x) * double(aDy)) > 0;
                              // Traffic keeps to its side of a two-way road, and goes the one way on a one-way road.
                              const bool reverse = aObject && (oneWay ? backward : aInfo->onLeft != driveOnLeft);
                              aInfo->directionX = int32_t(reverse ? -aDx : aDx);
                              aInfo->directionY = int32_t(reverse ? -aDy : aDy);
                              aInfo->adjustment = aAdjustment;
                              });
    return best;
    }

void TStreetRatings::Take(const TStreetRatings& aOther)
    {
    label = aOther.label;
    noStreet = std::min(noStreet, aOther.noStreet);
    ownStreet = std::min(ownStreet, aOther.ownStreet);
    otherStreet = std::min(otherStreet, aOther.otherStreet);
    }

double TStreetRatings::For(const MString* aStreet) const
    {
    if (!aStreet || aStreet->Length() == 0)
        return noStreet;
    return label.Compare(*aStreet, StringMatchMethod(StringMatchMethodFlag::FoldCaseFlag)) == 0 ? ownStreet : otherStreet;
    }

TStreetRatings RoadDistanceRatings(const RoutePointInternal& aPoint, const ContourView& aRoad, const MapObject& aObject)
    {
    TStreetRatings ratings;
    ratings.label = aObject.Label();
    const LocationMatchParam match = Normalized(aPoint);
    const bool named = ratings.label.Length() != 0;
    ForEachSegmentInReach(aPoint, aRoad, aObject.FeatureInfo(), match,
                          [&](const OutlinePoint&, int64_t, int64_t, double aD, double, double, bool aByHeading, double aAdjustment)
                              {
                              // Beyond the location accuracy the street's name moves the rating, unless the heading decides it.
                              const bool byName = !aByHeading && named && aD > match.locationAccuracyInMeters;
                              ratings.noStreet = std::min(ratings.noStreet, aD + aAdjustment);
                              ratings.ownStreet = std::min(ratings.ownStreet, aD + (byName ? -0.5 * aD : aAdjustment));
                              ratings.otherStreet = std::min(ratings.otherStreet, aD + (byName ? 0.5 * aD : aAdjustment));
                              });
    return ratings;
    }

int BestRatedRoad(const std::vector<TStreetRatings>& aRoads, const std::function<String()>& aStreet)
    {
    // The road chosen when the roads are rated by aRating.
    auto best = [&](auto&& aRating)
        {
        int chosen = -1;
        double lowest = KFar;
        for (size_t i = 0; i < aRoads.size(); i++)
            if (const double rating = aRating(aRoads[i]); rating < KFar && rating <= lowest)
                {
                lowest = rating;
                chosen = int(i);
                }
        return chosen;
        };
    const int unnamed = best([](const TStreetRatings& aRoad) { return aRoad.noStreet; });
    // A street that names none of the roads rates every named road as another street's.
    bool same = best([](const TStreetRatings& aRoad) { return aRoad.otherStreet; }) == unnamed;
    // A street of a road's label rates the roads of that label (as matching compares them) as its
    // own. For each road the own street's rating is at most no street's, which is at most another
    // street's, so whatever the street some road rates at most the least of the other-street
    // ratings; a label whose roads all rate above that with their own street chooses as a name
    // that no road has, and needs no look.
    double reach = KFar;
    for (const TStreetRatings& road: aRoads)
        reach = std::min(reach, road.otherStreet);
    for (size_t k = 0; same && k < aRoads.size(); k++)
        if (aRoads[k].label.Length() && aRoads[k].ownStreet <= reach)
            same = best([&](const TStreetRatings& aRoad) { return aRoad.For(&aRoads[k].label); }) == unnamed;
    if (same)
        return unnamed;
    const String street = aStreet();
    return best([&](const TStreetRatings& aRoad) { return aRoad.For(&street); });
    }

} // namespace HalvorineCore::Router
