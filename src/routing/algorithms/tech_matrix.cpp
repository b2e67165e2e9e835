// The TECH time-and-distance matrix: each point matched once to its road, the hub labels of the
// road's nodes read, and every pair answered by combining labels, without a search.
#include "routing/algorithms/tech_router.h"

#include <cmath>
#include <map>
#include <optional>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "routing/algorithms/detail/tech_detail.h"
#include "routing/road_type.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

using TechDetail::KNone;
using TechDetail::SaturatedSum;

// Zero, negative and NaN give 0, anything from KNone up gives KNone, and the rest rounds to
// nearest: 2.5 gives 3.
uint32_t RoundedMatrixValue(double aValue)
    {
    if (!(aValue > 0))
        return 0;
    return aValue >= double(KNone) ? KNone : uint32_t(std::lround(aValue));
    }

/** A label without its entries of cost 0: a node's entry for itself as its own hub. */
std::vector<Router::THubLabelEntry> WithoutFreeEntries(const std::vector<Router::THubLabelEntry>& aEntries)
    {
    std::vector<Router::THubLabelEntry> result;
    result.reserve(aEntries.size());
    for (const Router::THubLabelEntry& entry: aEntries)
        if (entry.cost != 0)
            result.push_back(entry);
    return result;
    }

} // namespace

// Matches the point to its road as a start point would be, then splits the road's time and length
// at the point's nearest point: on a road of 200 that takes 40, a point 50 along has 10 and 50
// behind it and 30 and 150 ahead.
CTECHRouterForProfile::THubLabelInfo CTECHRouterForProfile::HubLabel(const RoutePointInternal& aPoint)
    {
    const TRoadMatch match = NearestNodes(aPoint, true);
    // Without a map database no length can be measured, and KErrorGeneral is thrown.
    const CMapDataBase* dataBase = Map() ? Map()->Db() : nullptr;
    if (!dataBase)
        throw Result(KErrorGeneral);
    const auto length = [&](const MPath& aPath) { return TechDetail::SphericalLength(aPath, *dataBase); };
    const ContourView road = match.road->ContourByIndex(0);
    const Point2<double> point(aPoint.point.x, aPoint.point.y);
    Point2<double> nearest;
    double position = 0;
    road.DistanceFromPoint(point, &nearest, nullptr, nullptr, nullptr, &position, true);
    const double l = length(road);
    const double l0 = length(road.SubContourBetweenFractionalPoints(0, position));
    // A road of length 0 puts the point at its start.
    const double u = l > 0 ? l0 / l : 0;
    const double t = SegmentTime(l, Router::TExtendedRoadType(*match.road));

    THubLabelInfo info;
    info.timeToPoint = RoundedMatrixValue(u * t);
    info.timeFromPoint = RoundedMatrixValue(t - u * t);
    info.distanceToPoint = RoundedMatrixValue(l0);
    info.distanceFromPoint = RoundedMatrixValue(l - l0);
    Contour connector;
    connector.AppendPointEvenIfSame(OutlinePoint(aPoint.point.x, aPoint.point.y));
    connector.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(nearest.x)), int32_t(std::lround(nearest.y))));
    info.connectorDistance = RoundedMatrixValue(length(connector));
    // The connector is timed as unclassified road over its rounded length.
    info.connectorTime =
        RoundedMatrixValue(SegmentTime(double(info.connectorDistance), Router::TExtendedRoadType(FeatureInfo(FeatureType(TechDetail::KUnclassifiedRoad)))));
    // node stands for the road in the same-road test below: node A, or node B when A is 0.
    info.node = match.nodeA ? match.nodeA : match.nodeB;
    info.labelA = ReadHubLabel(match.nodeA);
    info.labelB = ReadHubLabel(match.nodeB);
    return info;
    }

std::vector<uint32_t> CTECHRouterForProfile::TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                                   const LocationMatchParam& aMatchParam, std::function<void(double, double)>*)
    {
    // Two values a pair, time then distance, origins by row: with three destinations, origin 1 to
    // destination 2 sits at 10 and 11. A cell left at KNone has no route.
    std::vector<uint32_t> result(aFrom.size() * aTo.size() * 2, KNone);
    // Each distinct point is matched once; one that cannot be matched has no information.
    std::map<std::pair<int32_t, int32_t>, std::optional<THubLabelInfo>> points;
    const auto info = [&](const Point& aPoint) -> const std::optional<THubLabelInfo>&
        {
        const auto key = std::make_pair(aPoint.x, aPoint.y);
        auto found = points.find(key);
        if (found != points.end())
            return found->second;
        // Inserted before matching, so a point that fails is remembered as empty and not matched
        // again.
        std::optional<THubLabelInfo>& entry = points[key];
        RoutePointInternal routePoint;
        routePoint.point = aPoint;
        routePoint.locationMatchParam = aMatchParam;
        // Only a thrown Result marks a point unmatched; any other exception leaves the call.
        try
            {
            entry = HubLabel(routePoint);
            }
        catch (const Result&)
            {
            entry.reset();
            }
        return entry;
        };
    std::vector<const THubLabelInfo*> from;
    std::vector<const THubLabelInfo*> to;
    // Points are matched origins first; a point in both lists, or repeated, is matched once.
    for (const auto& [points, infos]: { std::pair(&aFrom, &from), std::pair(&aTo, &to) })
        for (const Point& point: *points)
            {
            const std::optional<THubLabelInfo>& known = info(point);
            infos->push_back(known ? &*known : nullptr);
            }

    for (size_t i = 0; i < aFrom.size(); i++)
        for (size_t j = 0; j < aTo.size(); j++)
            {
            const THubLabelInfo* o = from[i];
            const THubLabelInfo* d = to[j];
            // A point that could not be matched leaves its row or column at KNone.
            if (!o || !d)
                continue;
            uint32_t* cell = &result[(i * aTo.size() + j) * 2];
            // Equal points cost nothing, once both are matched.
            if (aFrom[i] == aTo[j])
                {
                cell[0] = cell[1] = 0;
                continue;
                }
            // Summed in 64 bits so the two connectors cannot wrap before they are added to the
            // rest.
            const uint64_t tc = uint64_t(o->connectorTime) + d->connectorTime;
            const uint64_t dc = uint64_t(o->connectorDistance) + d->connectorDistance;
            if (o->node == d->node)
                {
                // Along the one road, when the destination lies ahead of the origin in a direction the labels say can be travelled.
                if (!o->labelA.forward.empty() && o->timeToPoint < d->timeToPoint)
                    {
                    cell[0] = SaturatedSum(tc, d->timeToPoint - o->timeToPoint);
                    cell[1] = SaturatedSum(dc, d->distanceToPoint - std::min(o->distanceToPoint, d->distanceToPoint));
                    continue;
                    }
                // The same test the other way along the road, measured by what lies ahead of each
                // point.
                if (!o->labelB.forward.empty() && o->timeFromPoint < d->timeFromPoint)
                    {
                    cell[0] = SaturatedSum(tc, d->timeFromPoint - o->timeFromPoint);
                    cell[1] = SaturatedSum(dc, d->distanceFromPoint - std::min(o->distanceFromPoint, d->distanceFromPoint));
                    continue;
                    }
                // Behind in both directions (or at the same time along the road): the way round
                // leaves the road and comes back to it, which the labels know as they know any
                // other route, but for the node's own entries, which would make it free.
                }
            const bool sameNode = o->node == d->node;
            Router::THubLabelEntry best { 0, KNone, KNone, KNone };
            // All four pairings of an origin node's forward label with a destination node's
            // backward label are tried, keeping the cheapest and, on a tie, the earlier.
            for (const Router::CHubLabel* forward: { &o->labelA, &o->labelB })
                for (const Router::CHubLabel* backward: { &d->labelA, &d->labelB })
                    {
                    const Router::THubLabelEntry entry = sameNode ? Router::FindBestRoute(WithoutFreeEntries(forward->forward),
                                                                                          WithoutFreeEntries(backward->backward))
                                                                  : Router::FindBestRoute(forward->forward, backward->backward);
                    if (entry.cost < best.cost)
                        best = entry;
                    }
            if (best.value1 == KNone)
                {
                cell[1] = best.value2;
                continue;
                }
            // value1 is the time and value2 the distance between the two nodes; the connectors are
            // added to each.
            cell[0] = SaturatedSum(best.value1, tc);
            cell[1] = SaturatedSum(best.value2, dc);
            }
    return result;
    }

} // namespace HalvorineCore
