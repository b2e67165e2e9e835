// Where a route point meets a stored contraction hierarchy: the best-fitting arc of the profile's
// route layer, split at the point into temporary nodes and arcs, with an approach node whose two
// arcs charge a U-turn for setting off against the point's heading.
#include "routing/algorithms/ch_router.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "routing/algorithms/astar_network.h"
#include "routing/junction.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"

namespace HalvorineCore::Router {

namespace {

// A route point without a heading this near a node of its arc starts or ends there (metres).
constexpr double KNodeSnapDistance = 5;
// A route point this far from its road or farther is approached from where it is (metres); nearer
// than that its heading decides which way it sets off.
constexpr double KApproachDistance = 10;
// How far the approach point is laid back along the direction of travel (map units: 1 m).
constexpr double KApproachOffset = 32;

using TArcRef = CContractionHierarchyRouterForProfile::TArcRef;
using TNodeRef = CContractionHierarchyRouterForProfile::TNodeRef;
using TArc = CContractionHierarchyRouterForProfile::TArc;

double Metres(double aDx, double aDy)
    {
    return std::hypot(aDx, aDy) / 32;
    }

bool At(const OutlinePoint& aPoint, const TNodeRef& aNode)
    {
    return aPoint.type == PointType::KOnCurve && aPoint.x == aNode->x && aPoint.y == aNode->y;
    }

uint32_t RoundedLength(const CMapDataBase& aDataBase, const Contour& aContour)
    {
    const OutlinePoint* points = aContour.PointVector().data();
    return uint32_t(std::lround(ArcDistance(aDataBase, points, points + aContour.Points())));
    }

float DepartureAngle(const Contour& aContour, bool aFromFirst, double aMinDistanceSquared)
    {
    float start = 0;
    float end = 0;
    const OutlinePoint* points = aContour.PointVector().data();
    GetArcAngles(points, points + aContour.Points(), aFromFirst, aMinDistanceSquared, start, end);
    return start;
    }

} // namespace

TArcRef CContractionHierarchyRouterForProfile::NearestArc(const RoutePointInternal& aPoint, Contour& aGeometry, bool aIsStart)
    {
    const Result none(aIsStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    const auto d = int32_t(std::trunc(match.maxRoadDistanceInMeters * 32));
    const Point& p = aPoint.point;
    // The box around a point near the edge of the coordinate range stops at the edge.
    const auto edge = [](int64_t aValue)
        {
        return int32_t(std::clamp<int64_t>(aValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        };
    const ClipRegion clip(Rect(edge(int64_t(p.x) - d), edge(int64_t(p.y) - d), edge(int64_t(p.x) + d), edge(int64_t(p.y) + d)));
    std::vector<std::unique_ptr<MapObject>> objects;
    for (const TInputInfo& input: *m_inputs)
        {
        const size_t found = objects.size();
        input.dataBase->FindInLayer(m_routeLayerName, clip, objects, nullptr);
        for (size_t i = found; i < objects.size(); i++)
            objects[i]->SetUserData(UserData(input.degreeSquare));
        }
    if (objects.empty())
        throw none;

    double best = std::numeric_limits<double>::max();
    int64_t winner = 0;
    const MapObject* winnerObject = nullptr;
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        if (object->Contours() == 0)
            continue;
        const int64_t id = ObjectArcId(*object);
        // Ids up to the last temporary one name no stored arc.
        if (id <= KLastTemporaryArc || id == m_startArcId || id == m_endArcId)
            continue;
        const double rating = RoadDistanceRating(aPoint, object->ContourByIndex(0), nullptr, nullptr, nullptr);
        if (rating <= best && rating < std::numeric_limits<double>::max())
            {
            best = rating;
            winner = id;
            winnerObject = object.get();
            }
        }
    // The other point's parts of an arc both points lie on.
    for (int64_t id = 1; id <= KLastTemporaryArc; id++)
        {
        const Contour& contour = m_temporaryContours[size_t(id)];
        if (contour.Points() == 0 || id == m_startArcId || id == m_endArcId)
            continue;
        const double rating = RoadDistanceRating(aPoint, contour.ContourByIndex(0), nullptr, nullptr, nullptr);
        if (rating < best)
            {
            best = rating;
            winner = id;
            winnerObject = nullptr;
            }
        }
    if (winner == 0)
        throw none;
    if (winnerObject)
        {
        const ContourView contour = winnerObject->ContourByIndex(0);
        aGeometry = Contour(contour.Closed());
        aGeometry.AppendContour(contour);
        }
    else
        aGeometry = m_temporaryContours[size_t(winner)];
    TArcRef arc = Arc(winner, false);
    if (!arc)
        throw none;
    return arc;
    }

TNodeRef CContractionHierarchyRouterForProfile::NearestNode(const RoutePointInternal& aPoint, bool aIsStart)
    {
    Contour geometry;
    const TArcRef arc = NearestArc(aPoint, geometry, aIsStart);
    const bool hasHeading = aPoint.headingVector != Point(0, 0);
    if (!hasHeading)
        for (const int64_t id: { arc->startNode, arc->endNode })
            {
            TNodeRef node = Node(id, true);
            if (node && Metres(double(node->x) - aPoint.point.x, double(node->y) - aPoint.point.y) <= KNodeSnapDistance)
                return node;
            }
    return SplitArc(aPoint, arc, geometry, aIsStart ? 1 : 0, hasHeading);
    }

TNodeRef CContractionHierarchyRouterForProfile::SplitArc(const RoutePointInternal& aPoint, const TArcRef& aArc, Contour& aGeometry,
                                                         int64_t aK, bool aHasHeading)
    {
    // Every stored arc has a line of at least two points.
    const unsigned n = aGeometry.Points();
    if (n < 2)
        throw Result(KErrorCorrupt);
    (aK ? m_startArcId : m_endArcId) = aArc->id;
    const TNodeRef startNode = Node(aArc->startNode, true);
    const TNodeRef endNode = Node(aArc->endNode, true);
    const bool forward = (!startNode || At(aGeometry.Point(0), startNode)) && (!endNode || At(aGeometry.Point(n - 1), endNode)) &&
                         aGeometry.Point(0).type == PointType::KOnCurve && aGeometry.Point(n - 1).type == PointType::KOnCurve;

    // The nearest point of the nearest segment, the first of equals.
    const double px = aPoint.point.x;
    const double py = aPoint.point.y;
    unsigned i = 1;
    double nearestX = 0;
    double nearestY = 0;
    double best = std::numeric_limits<double>::max();
    for (unsigned j = 1; j < n; j++)
        {
        double x;
        double y;
        const OutlinePoint a = aGeometry.Point(j - 1);
        const OutlinePoint b = aGeometry.Point(j);
        const double distance = DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, px, py, &x, &y);
        if (distance < best)
            {
            best = distance;
            i = j;
            nearestX = x;
            nearestY = y;
            }
        }
    const OutlinePoint split(int32_t(std::round(nearestX)), int32_t(std::round(nearestY)));
    const OutlinePoint before = aGeometry.Point(i - 1);
    const OutlinePoint after = aGeometry.Point(i);
    m_splitPoints.push_back({ before, split, after });

    const int64_t approachNode = 3 * aK + 1;
    const int64_t splitNodes[2] = { 3 * aK + 2, 3 * aK + 3 };
    const int64_t parts[2] = { 4 * aK + 1, 4 * aK + 2 };
    const int64_t approaches[2] = { 4 * aK + 3, 4 * aK + 4 };

    Contour& part1 = m_temporaryContours[size_t(parts[0])];
    Contour& part2 = m_temporaryContours[size_t(parts[1])];
    part1 = Contour(aGeometry.Closed());
    part2 = Contour(aGeometry.Closed());
    for (unsigned j = 0; j < i; j++)
        part1.AppendPointEvenIfSame(aGeometry.Point(j));
    part1.AppendPointEvenIfSame(split);
    part2.AppendPointEvenIfSame(split);
    for (unsigned j = i; j < n; j++)
        part2.AppendPointEvenIfSame(aGeometry.Point(j));

    // The parts keep the whole arc's record, cost included. Each runs the way its line does, from
    // the node at the line's start to the split and on from there; where the line runs against
    // the arc, a one-way arc's permitted direction is turned round with it.
    const int64_t lineStart = forward ? aArc->startNode : aArc->endNode;
    const int64_t lineEnd = forward ? aArc->endNode : aArc->startNode;
    for (int k = 0; k < 2; k++)
        {
        auto part = std::make_shared<TArc>(*aArc);
        part->id = parts[k];
        part->startNode = k == 0 ? lineStart : splitNodes[1];
        part->endNode = k == 0 ? splitNodes[0] : lineEnd;
        part->length = RoundedLength(*m_firstDataBase, k == 0 ? part1 : part2);
        if (!forward && part->featureInfo.OneWay())
            part->featureInfo = FeatureInfo::FromWord(part->featureInfo.Word() ^ FeatureInfo::KBackwardFlag);
        m_temporaryArcs[size_t(parts[k])] = std::move(part);
        TNodeRef node = TNode::New(splitNodes[k], split.x, split.y, 1);
        node->Arcs()[0] = parts[k];
        m_temporaryNodes[size_t(splitNodes[k])] = std::move(node);
        }

    // The approach point: the route point itself when it lies off the road, else the split point
    // laid back a metre against the direction of travel (at the start) or on along it (at the end).
    const double distance = Metres(split.x - px, split.y - py);
    double qx = distance < KApproachDistance ? split.x : px;
    double qy = distance < KApproachDistance ? split.y : py;
    const bool useHeading = aHasHeading && distance <= KApproachDistance;
    if (useHeading)
        {
        const double hx = aPoint.headingVector.x;
        const double hy = aPoint.headingVector.y;
        const double sx = double(after.x) - before.x;
        const double sy = double(after.y) - before.y;
        const double beta = std::atan2(hy, hx);
        const double sigma = sx == 0 && sy == 0 ? 0 : std::atan2(sy, sx);
        double delta = sigma - beta;
        if (delta > std::numbers::pi)
            delta -= 2 * std::numbers::pi;
        else if (delta < -std::numbers::pi)
            delta += 2 * std::numbers::pi;
        double vx = hx;
        double vy = hy;
        if (std::fabs(delta) <= std::numbers::pi / 4)
            {
            vx = sx;
            vy = sy;
            }
        else if (std::fabs(delta) >= 3 * std::numbers::pi / 4)
            {
            vx = -sx;
            vy = -sy;
            }
        const double length = std::hypot(vx, vy);
        const double factor = (length == 0 ? KApproachOffset : KApproachOffset / length) * (aK ? -1 : 1);
        qx = std::round(qx + factor * vx);
        qy = std::round(qy + factor * vy);
        }
    const OutlinePoint approach { int32_t(qx), int32_t(qy) };
    TNodeRef node = TNode::New(approachNode, approach.x, approach.y, 2);
    node->Arcs()[0] = approaches[0];
    node->Arcs()[1] = approaches[1];
    m_temporaryNodes[size_t(approachNode)] = node;

    // Setting off along a part that points back against the heading is a U-turn.
    TRouteCost costs[2] = { 0, 0 };
    if (useHeading)
        {
        Contour approachLine;
        approachLine.AppendPointEvenIfSame(approach);
        approachLine.AppendPointEvenIfSame(split);
        float ignored = 0;
        float arrival = 0;
        const OutlinePoint* points = approachLine.PointVector().data();
        GetArcAngles(points, points + 2, true, m_angleDistanceSquared, ignored, arrival);
        // Leaving the split point: part 1 back towards its start, part 2 on from its first point.
        const float departures[2] = { DepartureAngle(part1, false, m_angleDistanceSquared), DepartureAngle(part2, true, m_angleDistanceSquared) };
        for (int k = 0; k < 2; k++)
            if (std::fabs(WithinPi(double(departures[k]) - arrival)) >= 3 * std::numbers::pi / 4)
                costs[k] = TRouteCost(profileInternal.uTurnCost);
        }
    const OutlinePoint approachStart = distance < KApproachDistance ? split : approach;
    FeatureInfo approachInfo = aArc->featureInfo;
    if (approachInfo.Route())
        approachInfo = FeatureInfo::FromWord(approachInfo.Word() &
                                             ~(FeatureInfo::KOneWayFlag | FeatureInfo::KDriveOnLeftFlag | FeatureInfo::KBackwardFlag));
    for (int k = 0; k < 2; k++)
        {
        Contour& contour = m_temporaryContours[size_t(approaches[k])];
        contour = Contour();
        contour.AppendPointEvenIfSame(approachStart);
        contour.AppendPointEvenIfSame(split);
        auto arc = std::make_shared<TArc>();
        arc->id = approaches[k];
        arc->startNode = approachNode;
        arc->endNode = splitNodes[k];
        arc->length = RoundedLength(*m_firstDataBase, contour);
        arc->featureInfo = approachInfo;
        arc->cost = costs[k];
        m_temporaryArcs[size_t(approaches[k])] = std::move(arc);
        }
    return node;
    }

} // namespace HalvorineCore::Router
