// Joining route points to the A* network: the road that fits a point best, the node a route
// starts or ends at, the arcs split and added for it, and their removal before the next route.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/detail/astar_geometry.h"
#include "routing/dynamic_routing_info.h"
#include "routing/junction.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"
#include "routing/router.h"
#include "search/address.h"

namespace HalvorineCore::AStar {

namespace {

constexpr double KSnapMetresPerUnit = 1.0 / 32;
/** A point without a heading this close to a node starts or ends there. */
constexpr double KNodeSnapMetres = 5;
/** A point further from its road than this reaches it by an access arc. */
constexpr double KAccessMetres = 10;

double SnapDistanceMetres(const Point& aA, const Point& aB)
    {
    return std::hypot(double(aA.x) - aB.x, double(aA.y) - aB.y) * KSnapMetresPerUnit;
    }

/** The points [first, last] of a contour that take part in rating and matching. */
using TPointRange = std::pair<unsigned, unsigned>;

/**
The parts of a road of aPoints points outside the point ranges of its split arcs: a split arc is
replaced by its pieces, which are rated as roads of their own.
*/
std::vector<TPointRange> PartsOutside(unsigned aPoints, std::vector<TPointRange> aSplit)
    {
    std::sort(aSplit.begin(), aSplit.end());
    std::vector<TPointRange> parts;
    unsigned start = 0;
    for (const TPointRange& split: aSplit)
        {
        if (split.first > start)
            parts.emplace_back(start, split.first);
        start = std::max(start, split.second);
        }
    if (aPoints && start < aPoints - 1)
        parts.emplace_back(start, aPoints - 1);
    return parts;
    }

/** The end index of the segment of the parts nearest the point; the first of equally near ones. */
unsigned NearestSegmentEnd(const ContourView& aRoad, const std::vector<TPointRange>& aParts, const Point& aPoint)
    {
    double best = std::numeric_limits<double>::max();
    unsigned end = 1;
    for (const TPointRange& part: aParts)
        for (unsigned j = part.first + 1; j <= part.second; j++)
            {
            const OutlinePoint a = aRoad.Point(j - 1);
            const OutlinePoint b = aRoad.Point(j);
            const double d = DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, aPoint.x, aPoint.y);
            if (d < best)
                {
                best = d;
                end = j;
                }
            }
    return end;
    }

/** A node of the temporary data, at aPosition. */
std::unique_ptr<CNode> NewTemporaryNode(const CRouteInfo& aNetwork, const Point& aPosition)
    {
    auto node = std::make_unique<CNode>();
    node->position = aPosition;
    const Point2<double> degrees = aNetwork.MapCoordinatesToDegrees(Point2<double>(aPosition.x, aPosition.y));
    node->longitude = float(degrees.x);
    node->latitude = float(degrees.y);
    return node;
    }

/** One road the point may be matched to. */
struct TCandidate
    {
    const MapObject* road = nullptr;
    /** The database the road came from. */
    CMapDataBase* dataBase = nullptr;
    /** The road loaded whole, when parts of it had to be left out; else null. */
    std::unique_ptr<MapObject> whole;
    /** The record whose object the road is; null for a loaded road. */
    const TTemporaryArcs* record = nullptr;
    std::vector<TPointRange> parts;
    };

} // namespace

TArcMatch CRouteInfo::Arc(const RoutePointInternal& aPoint, Router::TProfileInternal& aProfile, bool aIsStart, bool aUseAddress) const
    {
    const Result noRoad(aIsStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    const double half = std::trunc(match.maxRoadDistanceInMeters * 32);
    const Point& p = aPoint.point;
    const Rect square(SaturatedTruncate(p.x - half), SaturatedTruncate(p.y - half), SaturatedTruncate(p.x + half),
                      SaturatedTruncate(p.y + half));
    std::vector<std::unique_ptr<MapObject>> roads;
    Router::LoadData(m_dataBases, roads, square, &aProfile, false, true, nullptr);
    if (roads.empty())
        throw noRoad;

    // The split arcs of each road: a road's own arcs for a loaded road, a record's pieces for the
    // object of a record.
    auto splitRanges = [&](const MapObject& aRoad, CMapDataBase* aDataBase, const Contour* aContour)
        {
        std::vector<TPointRange> ranges;
        for (const auto& record: m_temporaryData)
            {
            const TArc* parent = record->parentArc;
            if (!parent || parent->id != aRoad.Id() || parent->dataBase != aDataBase || parent->temporaryContour != aContour)
                continue;
            ranges.emplace_back(parent->firstPoint, parent->firstPoint + parent->pointCount - 1);
            }
        return ranges;
        };

    std::vector<TCandidate> candidates;
    for (const auto& road: roads)
        {
        TCandidate& candidate = candidates.emplace_back();
        candidate.road = road.get();
        candidate.dataBase = Router::RoadDataBase(*road);
        const std::vector<TPointRange> split = splitRanges(*road, candidate.dataBase, nullptr);
        if (!split.empty())
            {
            // The loaded road may be cut to the square; the point ranges are those of the whole road.
            candidate.whole = candidate.dataBase->LoadObjectById(road->Id());
            if (candidate.whole)
                candidate.road = candidate.whole.get();
            }
        const unsigned points = candidate.road->Contours() ? candidate.road->ContourByIndex(0).Points() : 0;
        candidate.parts = PartsOutside(points, split);
        }
    for (const auto& record: m_temporaryData)
        {
        if (!record->object || !record->object->CBox().Intersects(square))
            continue;
        TCandidate& candidate = candidates.emplace_back();
        candidate.road = record->object.get();
        candidate.dataBase = Router::RoadDataBase(*record->object);
        candidate.record = record.get();
        candidate.parts = PartsOutside(record->contour.Points(), splitRanges(*record->object, candidate.dataBase, &record->contour));
        }

    std::vector<Router::TStreetRatings> ratings(candidates.size());
    for (size_t i = 0; i < candidates.size(); i++)
        {
        const TCandidate& candidate = candidates[i];
        if (!candidate.road->Contours())
            continue;
        const ContourView contour = candidate.road->ContourByIndex(0);
        for (const TPointRange& part: candidate.parts)
            {
            const ContourView view = contour.HasOutlinePoints()
                                         ? ContourView(contour.OutlinePointData() + part.first, part.second - part.first + 1, false)
                                         : ContourView(contour.PointData() + part.first, part.second - part.first + 1, false);
            ratings[i].Take(Router::RoadDistanceRatings(aPoint, view, *candidate.road));
            }
        }
    // The street of the point's address, which prefers the roads of its name, is looked up only
    // when it could change the choice.
    const int chosen = Router::BestRatedRoad(ratings, [&]
        {
        return aUseAddress && m_map ? m_map->GetAddress(p.x, p.y, CoordType::KMap, nullptr, nullptr, false).street : String();
        });
    const TCandidate* best = chosen < 0 ? nullptr : &candidates[size_t(chosen)];
    if (!best)
        throw noRoad;

    TArcMatch result;
    std::unique_ptr<MapObject> whole;
    const MapObject* road = best->road;
    CMapDataBase* dataBase = best->dataBase;
    if (!best->record && !best->whole)
        {
        whole = dataBase->LoadObjectById(road->Id());
        if (whole)
            road = whole.get();
        }
    const ContourView contour = road->ContourByIndex(0);
    for (unsigned i = 0; i < contour.Points(); i++)
        result.contour.AppendPointEvenIfSame(contour.Point(i));
    const std::vector<TPointRange> parts =
        best->record || best->whole ? best->parts : std::vector<TPointRange> { TPointRange(0, contour.Points() ? contour.Points() - 1 : 0) };
    result.segmentEnd = NearestSegmentEnd(contour, parts, p);
    const unsigned j = result.segmentEnd;

    auto fits = [&](const TArc& aArc) { return aArc.dataBase == dataBase && aArc.firstPoint < j && j < aArc.firstPoint + aArc.pointCount; };
    if (!best->record)
        {
        const uint64_t id = road->Id();
        auto arc = std::lower_bound(m_arcs.begin(), m_arcs.end(), id, [](const TArc& aArc, uint64_t aId) { return aArc.id < aId; });
        for (; arc != m_arcs.end() && arc->id == id && !result.arc; ++arc)
            if (fits(*arc))
                result.arc = const_cast<TArc*>(&*arc);
        }
    else
        {
        for (const auto& record: m_temporaryData)
            {
            for (size_t i = 0; i < record->node->arcs.size() && !result.arc; i++)
                {
                TArc* arc = record->node->arcs[i];
                if (arc->id == road->Id() && arc->temporaryContour == &best->record->contour && fits(*arc))
                    result.arc = arc;
                }
            if (result.arc)
                break;
            }
        }
    if (!result.arc)
        throw noRoad;
    return result;
    }

CNode* CRouteInfo::Node(const RoutePointInternal& aPoint, Router::TProfileInternal& aProfile, bool aNearestNode, bool aIsStart,
                        bool* aOffRoad)
    {
    TArcMatch match = Arc(aPoint, aProfile, aIsStart, true);
    TArc& arc = *match.arc;
    const double toStart = SnapDistanceMetres(aPoint.point, arc.startNode->position);
    const double toEnd = SnapDistanceMetres(aPoint.point, arc.endNode->position);
    const bool hasHeading = aPoint.headingVector.x != 0 || aPoint.headingVector.y != 0;
    if (aOffRoad)
        *aOffRoad = false;
    if (aNearestNode || ((toStart <= KNodeSnapMetres || toEnd <= KNodeSnapMetres) && !hasHeading))
        return toStart < toEnd ? arc.startNode : arc.endNode;

    const OutlinePoint a = match.contour.Point(match.segmentEnd - 1);
    const OutlinePoint b = match.contour.Point(match.segmentEnd);
    double nx = 0;
    double ny = 0;
    DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, aPoint.point.x, aPoint.point.y, &nx, &ny);
    const Point nearest(SaturatedRound(nx), SaturatedRound(ny));
    CNode* roadNode = nearest == arc.startNode->position ? arc.startNode
                      : nearest == arc.endNode->position ? arc.endNode
                                                           : SplitArc(arc, nearest, aProfile);

    const double distance = SnapDistanceMetres(aPoint.point, nearest);
    const FeatureInfo info = m_roadTypes && arc.roadValue < m_roadTypes->size() ? (*m_roadTypes)[arc.roadValue].routeInfo
                                                                                 : FeatureInfo::FromWord(arc.roadValue);
    const bool headingAccess = aIsStart && distance <= KAccessMetres && hasHeading && !(info.Route() && info.OneWay());
    if (distance <= KAccessMetres && !headingAccess)
        return roadNode;

    Point access = aPoint.point;
    if (headingAccess)
        {
        // The start lies a metre back along the road, on the side the vehicle comes from, so that
        // the route sets off the way it is heading or pays for turning round.
        const double sx = double(b.x) - a.x;
        const double sy = double(b.y) - a.y;
        const double hx = aPoint.headingVector.x;
        const double hy = aPoint.headingVector.y;
        const double roadAngle = sx == 0 && sy == 0 ? 0 : std::atan2(sy, sx);
        const double headingAngle = std::atan2(hy, hx);
        const double difference = Router::WithinPi(roadAngle - headingAngle);
        double cx = hx;
        double cy = hy;
        if (std::fabs(difference) <= std::numbers::pi / 4)
            {
            cx = sx;
            cy = sy;
            }
        else if (std::fabs(difference) >= 3 * std::numbers::pi / 4)
            {
            cx = -sx;
            cy = -sy;
            }
        const double length = std::hypot(cx, cy);
        access = length == 0 ? nearest : Point(SaturatedRound(nearest.x - cx * 32 / length), SaturatedRound(nearest.y - cy * 32 / length));
        if (aOffRoad)
            *aOffRoad = true;
        }

    auto record = std::make_unique<TTemporaryArcs>();
    record->node = NewTemporaryNode(*this, access);
    CNode& node = *record->node;
    record->contour.AppendPointEvenIfSame(OutlinePoint(access));
    record->contour.AppendPointEvenIfSame(OutlinePoint(nearest));
    CMapDataBase& dataBase = arc.dataBase ? *arc.dataBase : *m_dataBases.front();
    CNode& from = aIsStart ? node : *roadNode;
    CNode& to = aIsStart ? *roadNode : node;
    // The access arc takes its road's type, but not the road's one-way: it is travelled only from
    // its start, so it takes the type of the road's permitted direction. An arc stored against
    // its one-way (as route tables may store it) would otherwise cut the point off.
    uint32_t roadValue = arc.roadValue;
    if (info.Route() && info.OneWay() && info.Backward() && m_roadTypes && arc.roadValue < m_roadTypes->size())
        roadValue = (*m_roadTypes)[arc.roadValue].reverseIndex;
    record->firstArc = TArc(dataBase, from, to, 0, roadValue, record->contour, 0, 2, m_angleDistance, 0);
    record->firstArc.AttachToNodes();
    m_temporaryData.push_back(std::move(record));
    return &node;
    }

CNode* CRouteInfo::SplitArc(TArc& aArc, const Point& aPoint, Router::TProfileInternal& aProfile)
    {
    if (aArc.pointCount < 2)
        throw Result(KErrorInvalidParameter);
    auto record = std::make_unique<TTemporaryArcs>();
    record->parentArc = &aArc;
    record->node = NewTemporaryNode(*this, aPoint);
    CNode& node = *record->node;
    CMapDataBase& dataBase = aArc.dataBase ? *aArc.dataBase : *m_dataBases.front();
    if (aArc.dataBase && aArc.id)
        if (std::unique_ptr<MapObject> road = aArc.dataBase->LoadObjectById(aArc.id))
            {
            auto copy = std::make_unique<CBasicMapObject>(*road, 0, 0);
            Router::SetRoadDataBase(*copy, aArc.dataBase);
            record->object = std::move(copy);
            }

    const Contour geometry = ArcGeometryFrom(aArc, aArc.startNode->position);
    unsigned segment = 0;
    geometry.DistanceFromPoint(Point2<double>(aPoint.x, aPoint.y), nullptr, nullptr, nullptr, &segment, nullptr, false);
    if (segment >= geometry.Points() - 1)
        segment = geometry.Points() - 2;
    Contour& contour = record->contour;
    contour.Reserve(geometry.Points() + 1);
    for (unsigned i = 0; i < geometry.Points(); i++)
        {
        contour.AppendPointEvenIfSame(geometry.Point(i));
        if (i == segment)
            contour.AppendPointEvenIfSame(OutlinePoint(aPoint));
        }
    m_splitPoints.push_back({ contour.Point(segment), contour.Point(segment + 1), contour.Point(segment + 2) });
    if (record->object)
        {
        auto& object = static_cast<CBasicMapObject&>(*record->object);
        if (object.Contours())
            object.ContourAt(0) = contour;
        else
            object.AppendContour(Contour(contour));
        }

    const unsigned size = contour.Points();
    record->firstArc = TArc(dataBase, *aArc.startNode, node, aArc.id, aArc.roadValue, contour, 0, segment + 2, m_angleDistance,
                            aArc.restrictionIndex);
    record->secondArc = TArc(dataBase, node, *aArc.endNode, aArc.id, aArc.roadValue, contour, segment + 1, size - (segment + 1),
                             m_angleDistance, aArc.restrictionIndex);
    record->firstArc.AttachToNodes();
    record->secondArc.AttachToNodes();
    for (const bool forward: { true, false })
        {
        aProfile.CopySpeedLimits({ &aArc, forward }, { &record->firstArc, forward });
        aProfile.CopySpeedLimits({ &aArc, forward }, { &record->secondArc, forward });
        }
    m_temporaryData.push_back(std::move(record));
    aArc.DetachFromNodes();
    return &node;
    }

void CRouteInfo::ClearTemporaryData(Router::TProfileInternal& aProfile)
    {
    // Undone last first, so that an arc split twice gets back the arc that was split first.
    for (auto record = m_temporaryData.rbegin(); record != m_temporaryData.rend(); ++record)
        {
        TTemporaryArcs& data = **record;
        if (!data.node)
            continue;
        for (TArc* arc: { &data.firstArc, &data.secondArc })
            {
            if (!arc->startNode)
                continue;
            arc->DetachFromNodes();
            aProfile.DeleteSpeedLimits({ arc, true });
            aProfile.DeleteSpeedLimits({ arc, false });
            }
        if (data.parentArc)
            data.parentArc->AttachToNodes();
        }
    m_temporaryData.clear();
    m_splitPoints.clear();
    }

} // namespace HalvorineCore::AStar
