#include "framework/traffic/openlr_match.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/result.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "geometry/path.h"
#include "geometry/spherical.h"
#include "mapdata/map_object.h"
#include "search/find.h"

namespace HalvorineCore {

namespace OpenLR {

namespace {

constexpr double KMatchPolarLimit = 89;
constexpr double KMatchSearchRadiusInMetres = 50;
constexpr const char* KMatchLayers = "road/ path footway";
// A candidate must score above this; one at distance 0 with no penalty scores the base score.
constexpr double KMatchScoreThreshold = 400;
constexpr double KMatchBaseScore = 1000;
constexpr double KMatchPenaltyPerMetre = 5;
constexpr double KMatchPenaltyPerRoadClass = 50;
constexpr double KMatchFormOfWayPenalty = 100;
constexpr double KMatchPenaltyPerDegree = 2;
// A road's direction is measured over 20 metres, in map units of 1/32 metre.
constexpr double KMatchBearingBaseline = 640;
// Location-reference points stand on junctions, but the binary form keeps the first point's
// latitude in steps of about 2.4 metres (360 degrees / 2^24) and the others' in steps of 1.1
// metres (10^-5 degrees), so a point may lie up to about 2.7 metres off its junction: a junction of
// the matched road this near the point is where the point stands.
constexpr double KMatchJunctionRadiusInMetres = 3;

/** The angle between two directions in degrees, 0 to 180. */
double BearingDifference(double aDirection, double aBearing)
    {
    double difference = std::fmod(std::fabs(aDirection - aBearing), 360);
    if (difference > 180)
        difference = 360 - difference;
    return difference;
    }

/** The azimuth from the line's point at aFrom to its point at aTo, both in map units along it. */
double LineAzimuth(const Framework& aFramework, const MContour& aLine, double aFrom, double aTo)
    {
    const Point2<double> from = aFramework.ConvertPointInternal(aLine.PointAtLength(aFrom, 0), CoordType::KMap, CoordType::KDegrees);
    const Point2<double> to = aFramework.ConvertPointInternal(aLine.PointAtLength(aTo, 0), CoordType::KMap, CoordType::KDegrees);
    return AzimuthInDegrees(from.x, from.y, to.x, to.y);
    }

/**
The junction of aCandidates[aRoad] nearest aPoint (degrees) within the junction radius, a point of
its line that another candidate's line shares; or nothing.
*/
std::optional<Point2<double>> NearbyJunction(const Framework& aFramework, const Point2<double>& aPoint,
                                             const std::vector<std::unique_ptr<MapObject>>& aCandidates, size_t aRoad)
    {
    std::optional<Point2<double>> junction;
    double nearest = KMatchJunctionRadiusInMetres;
    const ContourView line = aCandidates[aRoad]->ContourByIndex(0);
    for (unsigned i = 0; i < line.Points(); i++)
        {
        const Point2<double> vertex(line.Point(i).x, line.Point(i).y);
        const double distance = SphericalDistance(aFramework.ConvertPointInternal(vertex, CoordType::KMap, CoordType::KDegrees), aPoint);
        if (distance > nearest)
            continue;
        auto shares = [&](const std::unique_ptr<MapObject>& aOther)
            {
            if (aOther == aCandidates[aRoad])
                return false;
            const ContourView other = aOther->ContourByIndex(0);
            for (unsigned k = 0; k < other.Points(); k++)
                if (other.Point(k).x == line.Point(i).x && other.Point(k).y == line.Point(i).y)
                    return true;
            return false;
            };
        if (std::any_of(aCandidates.begin(), aCandidates.end(), shares))
            {
            nearest = distance;
            junction = vertex;
            }
        }
    return junction;
    }

} // namespace

BestRoadMatchResult BestRoadMatch(const Framework& aFramework, const Point2<double>& aPoint, LRFunctionalRoadClass aFunctionalRoadClass,
                                  LRFormOfWay aFormOfWay, double aBearing, bool aCompareBearing)
    {
    BestRoadMatchResult result;
    if (aPoint.y < -KMatchPolarLimit || aPoint.y > KMatchPolarLimit)
        return result;

    const Point2<double> north = PointAtAzimuth(aPoint, 0, KMatchSearchRadiusInMetres);
    const Point2<double> east = PointAtAzimuth(aPoint, 90, KMatchSearchRadiusInMetres);
    const Point2<double> south = PointAtAzimuth(aPoint, 180, KMatchSearchRadiusInMetres);
    const Point2<double> west = PointAtAzimuth(aPoint, 270, KMatchSearchRadiusInMetres);
    // A box across the 180 degree meridian would have to be searched in two parts.
    if (west.x > east.x)
        throw Result(KErrorUnimplemented);

    FindParam param;
    param.clip = Geometry(RectFP(Point2<double>(west.x, north.y), Point2<double>(east.x, south.y)), CoordType::KDegrees);
    param.layers = KMatchLayers;
    std::vector<std::unique_ptr<MapObject>> candidates;
    (void)aFramework.Find(candidates, param);
    std::erase_if(candidates, [](const std::unique_ptr<MapObject>& aCandidate) { return aCandidate->Contours() != 1; });
    if (candidates.empty())
        return result;

    const Point2<double> mapPoint = aFramework.ConvertPointInternal(aPoint, CoordType::KDegrees, CoordType::KMap);
    double bestScore = KMatchScoreThreshold;
    size_t best = candidates.size();
    Point2<double> bestNearest;
    for (size_t i = 0; i < candidates.size(); i++)
        {
        const MapObject& candidate = *candidates[i];
        const ContourView line = candidate.ContourByIndex(0);
        Point2<double> nearest;
        double along = 0;
        line.DistanceFromPoint(mapPoint, &nearest, &along, nullptr, nullptr, nullptr, false);

        const double distance = SphericalDistance(aFramework.ConvertPointInternal(nearest, CoordType::KMap, CoordType::KDegrees), aPoint);
        double score = KMatchBaseScore - KMatchPenaltyPerMetre * distance;

        const FeatureInfo info = candidate.FeatureInfo();
        if (aFormOfWay != KFowUnknown)
            {
            const auto [roadClass, formOfWay] = RoadClassAndFormOfWayFromFeatureInfo(info);
            score -= KMatchPenaltyPerRoadClass * std::abs(int(roadClass) - int(aFunctionalRoadClass));
            if (aFormOfWay != KFowUndefined && aFormOfWay != formOfWay)
                score -= KMatchFormOfWayPenalty;
            }

        if (aCompareBearing)
            {
            // Near the end of the line the forward direction is measured over its last 20 metres,
            // near the start the backward one over its first 20; a shorter line gives its two ends.
            const double length = line.Length();
            const double forwardStart = length - along < KMatchBearingBaseline ? length - KMatchBearingBaseline : along;
            const double backwardStart = std::max(KMatchBearingBaseline, along);
            const double forward = LineAzimuth(aFramework, line, forwardStart, forwardStart + KMatchBearingBaseline);
            const double backward = LineAzimuth(aFramework, line, backwardStart, backwardStart - KMatchBearingBaseline);
            const bool againstGeometry = info.OneWay() && info.Backward();
            const double primary = BearingDifference(againstGeometry ? backward : forward, aBearing);
            const double secondary = BearingDifference(againstGeometry ? forward : backward, aBearing);
            score -= KMatchPenaltyPerDegree * (info.OneWay() ? primary : std::min(primary, secondary));
            }

        if (score > bestScore)
            {
            bestScore = score;
            best = i;
            bestNearest = nearest;
            }
        }

    if (best < candidates.size())
        {
        // The nearest position may lie a metre or two short of the junction the point stands on,
        // on a one-way road entered there: a route to it would have to go round the block.
        result.nearestPoint = NearbyJunction(aFramework, aPoint, candidates, best).value_or(bestNearest);
        result.road = std::move(candidates[best]);
        }
    return result;
    }

} // namespace OpenLR

} // namespace HalvorineCore
