// Route points on the turn-expanded graph: the nearest road's stretch is cut at the point and a
// temporary node there joins both halves in both directions, or, on a junction, every stretch
// that meets there. ClearRoute undoes it all.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/location_match_param.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"
#include "search/address.h"

namespace HalvorineCore {

namespace {

// Closer than this (metres) a route point is taken to lie on its road, and a heading may place
// its node just behind the point.
constexpr double KOnRoadDistance = 10;
// Closer than this (map units: a metre) to where stretches meet, a route point lies on the
// junction: a tap on a corner, a crossing found by name, a node of the road data.
constexpr double KOnJunctionDistance = 32;
// Turn angles (radians) from which an arc is a U-turn, and below which a mere bend.
constexpr double KTeUTurnAngle = 2.945243112740431;
constexpr double KTeBendAngle = 1.1780972450961724;

/** Radians within (-pi, pi]. */
double TeNormalizedAngle(double aAngle)
    {
    if (aAngle > std::numbers::pi)
        aAngle -= 2 * std::numbers::pi;
    else if (aAngle < -std::numbers::pi)
        aAngle += 2 * std::numbers::pi;
    return aAngle;
    }

double VectorAngle(double aX, double aY)
    {
    return aX == 0 && aY == 0 ? 0 : std::atan2(aY, aX);
    }

int32_t RoundedAwayFromZero(double aValue)
    {
    return SaturatedTruncate(aValue < 0 ? aValue - 0.5 : aValue + 0.5);
    }

/** The fractional point index of the point of aContour nearest aPoint. */
double FractionalIndexOf(const MContour& aContour, const Point& aPoint)
    {
    double position = 0;
    aContour.DistanceFromPoint(Point2<double>(aPoint), nullptr, nullptr, nullptr, nullptr, &position, true);
    return position;
    }

std::unique_ptr<MapObject> LoadTeRoad(CMapDataBase* aDataBase, uint64_t aId)
    {
    std::unique_ptr<MapObject> road = aDataBase ? aDataBase->LoadObjectById(aId) : nullptr;
    if (!road || road->Contours() == 0)
        throw Result(KErrorCorrupt);
    return road;
    }

} // namespace

uint32_t CTurnExpandedRouter::TempNode()
    {
    nodes->emplace_back();
    labels.emplace_back();
    temporaryNodeCount++;
    return uint32_t(nodes->size() - 1);
    }

uint32_t CTurnExpandedRouter::TempArc()
    {
    turnArcs.emplace_back();
    temporaryArcCount++;
    return uint32_t(turnArcs.size() - 1);
    }

CTurnExpandedRouter::TNodeMatch CTurnExpandedRouter::NearestNodes(const RoutePointInternal& aPoint, bool aStart, bool aUseAddress)
    {
    const Result noRoad(aStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    const double r = std::trunc(match.maxRoadDistanceInMeters * 32);
    const Point& p = aPoint.point;
    const Rect square(SaturatedTruncate(p.x - r), SaturatedTruncate(p.y - r), SaturatedTruncate(p.x + r), SaturatedTruncate(p.y + r));
    std::vector<std::unique_ptr<MapObject>> roads;
    Router::LoadData(dataBases, roads, square, &profileInternal, false, true, nullptr);
    if (roads.empty())
        throw noRoad;

    std::vector<Router::TStreetRatings> ratings(roads.size());
    for (size_t i = 0; i < roads.size(); i++)
        if (roads[i]->Contours())
            ratings[i] = Router::RoadDistanceRatings(aPoint, roads[i]->ContourByIndex(0), *roads[i]);
    // Among equal ratings the road loaded later wins. The street of the point's address, which
    // prefers the roads of its name, is looked up only when it could change the choice.
    const int chosen = Router::BestRatedRoad(ratings, [&]
        {
        return aUseAddress && map ? map->GetAddress(p.x, p.y, CoordType::KMap, nullptr, nullptr, false).street : String();
        });
    const MapObject* best = chosen < 0 ? nullptr : roads[size_t(chosen)].get();
    if (!best)
        throw noRoad;

    // The road may have been cut to the square; the nodes' point indexes are those of the whole road.
    CMapDataBase* dataBase = Router::RoadDataBase(*best);
    const uint64_t id = best->Id();
    const std::unique_ptr<MapObject> whole = LoadTeRoad(dataBase, id);
    TNodeMatch result;
    const ContourView view = whole->ContourByIndex(0);
    result.contour = Contour(view.Closed());
    result.contour.AppendContour(view);
    unsigned segment = 0;
    double position = 0;
    result.distance = result.contour.DistanceFromPoint(Point2<double>(p), nullptr, nullptr, nullptr, &segment, &position, true) / 32;
    result.segment = segment;

    const std::vector<CRoadNode>& graph = *nodes;
    auto holds = [&](const CRoadNode& aNode)
        {
        return aNode.dataBase == dataBase && aNode.mapObjectId == id && double(aNode.firstPoint) <= position &&
               position <= double(aNode.lastPoint);
        };
    auto take = [&](uint32_t aIndex)
        {
        if (result.firstNode == KNoNode)
            result.firstNode = aIndex;
        else
            result.secondNode = aIndex;
        };
    const auto stored = graph.begin() + std::ptrdiff_t(graph.size() - temporaryNodeCount);
    const auto from = std::lower_bound(graph.begin(), stored, id, [](const CRoadNode& aNode, uint64_t aId) { return aNode.mapObjectId < aId; });
    for (auto node = from; node != stored && node->mapObjectId == id && result.secondNode == KNoNode; ++node)
        if (holds(*node))
            take(uint32_t(node - graph.begin()));
    for (size_t i = graph.size() - temporaryNodeCount; i < graph.size() && result.secondNode == KNoNode; i++)
        if (holds(graph[i]))
            take(uint32_t(i));
    if (result.firstNode == KNoNode)
        throw noRoad;
    return result;
    }

uint32_t CTurnExpandedRouter::NearestNode(const RoutePointInternal& aPoint, bool aSnap, bool aStart, bool aUseAddress)
    {
    TNodeMatch match = NearestNodes(aPoint, aStart, aUseAddress);
    // Stored stretches always have both directions; a road with one is of no use to a route.
    if (match.secondNode == KNoNode)
        throw Result(aStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);
    const uint32_t first = match.firstNode;
    const uint32_t second = match.secondNode;
    auto squared = [&](uint32_t aNode)
        {
        const Point& q = (*nodes)[aNode].position;
        const double dx = double(q.x) - aPoint.point.x;
        const double dy = double(q.y) - aPoint.point.y;
        return dx * dx + dy * dy;
        };
    const uint32_t nearer = squared(first) < squared(second) ? first : second;

    // The node is joined to the nodes it leads to and to those that lead to it. On a junction,
    // where a stored stretch starts, those are all the stretches that meet there, so that the route
    // sets off along (or arrives by) whichever road serves it best, not only the road rated best:
    // that may be a one-way street the other way. Elsewhere they are the halves of the stretch cut
    // at the point.
    std::vector<uint32_t> leaving;
    std::vector<uint32_t> arriving;
    const size_t stored = nodes->size() - temporaryNodeCount;
    if (nearer < stored && (aSnap || squared(nearer) <= KOnJunctionDistance * KOnJunctionDistance))
        StretchesAt((*nodes)[nearer].position, leaving, arriving);
    Point position = aSnap ? (*nodes)[nearer].position : aPoint.point;
    // Where only the matched stretch ends, the point joins it as it would anywhere along it.
    auto own = [&](uint32_t aNode) { return aNode == first || aNode == second; };
    const bool onJunction = !leaving.empty() && !arriving.empty() &&
                            !(std::all_of(leaving.begin(), leaving.end(), own) && std::all_of(arriving.begin(), arriving.end(), own));
    if (!onJunction)
        {
        leaving = { SplitNode(first, position), SplitNode(second, position) };
        arriving = { first, second };
        }

    if (!aSnap && match.distance < KOnRoadDistance)
        {
        position = (*nodes)[leaving.front()].position;
        const Point& h = aPoint.headingVector;
        const unsigned count = match.contour.Points();
        if ((h.x != 0 || h.y != 0) && count >= 2 && match.segment < count)
            {
            // One metre back from the point against the way the vehicle is heading, along the road
            // when the heading follows it.
            const OutlinePoint a = match.contour.Point(match.segment);
            const OutlinePoint b = match.contour.Point((match.segment + 1) % count);
            const double sx = double(b.x) - a.x;
            const double sy = double(b.y) - a.y;
            const double d = TeNormalizedAngle(VectorAngle(sx, sy) - VectorAngle(h.x, h.y));
            double vx = h.x;
            double vy = h.y;
            if (std::fabs(d) <= std::numbers::pi / 4)
                {
                vx = sx;
                vy = sy;
                }
            else if (std::fabs(d) >= 3 * std::numbers::pi / 4)
                {
                vx = -sx;
                vy = -sy;
                }
            const double length = std::hypot(vx, vy);
            const double scale = length == 0 ? 32 : 32 / length;
            position = Point(RoundedAwayFromZero(position.x - vx * scale), RoundedAwayFromZero(position.y - vy * scale));
            match.distance = 1.0;
            }
        }

    const uint32_t t = TempNode();
    CRoadNode& node = (*nodes)[t];
    node.position = position;
    const Point2<double> degrees = dataBases.front()->MapCoordinatesToDegrees(Point2<double>(position));
    node.longitude = float(degrees.x);
    node.latitude = float(degrees.y);
    node.length = std::max<uint32_t>(1, uint32_t(std::min(std::round(match.distance), 4294967295.0)));
    node.Precompute(profileInternal);
    node.restricted = true;

    for (const uint32_t to: leaving)
        JoinNodes(t, to);
    for (const uint32_t from: arriving)
        {
        // A stored node gets its turns back as a split one does (SplitNode saved those).
        if (onJunction && from < stored)
            savedSplitNodes.emplace_back((*nodes)[from], from);
        JoinNodes(from, t);
        }
    return t;
    }

void CTurnExpandedRouter::StretchesAt(const Point& aJunction, std::vector<uint32_t>& aLeaving, std::vector<uint32_t>& aArriving)
    {
    std::vector<std::unique_ptr<MapObject>> roads;
    Router::LoadData(dataBases, roads, Router::SquareAround(aJunction, 1), &profileInternal, false, true, nullptr);
    const std::vector<CRoadNode>& graph = *nodes;
    const size_t stored = graph.size() - temporaryNodeCount;
    auto add = [](std::vector<uint32_t>& aList, uint32_t aNode)
        {
        if (std::find(aList.begin(), aList.end(), aNode) == aList.end())
            aList.push_back(aNode);
        };
    for (const std::unique_ptr<MapObject>& loaded: roads)
        {
        CMapDataBase* dataBase = Router::RoadDataBase(*loaded);
        const uint64_t id = loaded->Id();
        // The nodes' point indexes are those of the whole road, which may have been cut to the square.
        const std::unique_ptr<MapObject> road = LoadTeRoad(dataBase, id);
        const ContourView c = road->ContourByIndex(0);
        auto visit = [&](uint32_t aNode)
            {
            const CRoadNode& node = graph[aNode];
            if (node.dataBase != dataBase || node.mapObjectId != id)
                return;
            // The end that travel along the node reaches is the one away from its start; on a loop
            // or an empty part both ends are one point.
            const Point a = c.FractionalPoint(node.firstPoint).ToPoint();
            const Point b = c.FractionalPoint(node.lastPoint).ToPoint();
            auto squared = [&](const Point& aEnd)
                {
                const double dx = double(aEnd.x) - node.position.x;
                const double dy = double(aEnd.y) - node.position.y;
                return dx * dx + dy * dy;
                };
            if (node.position == aJunction)
                add(aLeaving, aNode);
            if ((squared(a) > squared(b) ? a : b) == aJunction)
                add(aArriving, aNode);
            };
        const auto from = std::lower_bound(graph.begin(), graph.begin() + std::ptrdiff_t(stored), id,
                                           [](const CRoadNode& aNode, uint64_t aId) { return aNode.mapObjectId < aId; });
        for (auto node = from; node != graph.begin() + std::ptrdiff_t(stored) && node->mapObjectId == id; ++node)
            visit(uint32_t(node - graph.begin()));
        for (size_t i = stored; i < graph.size(); i++)
            visit(uint32_t(i));
        }

    // Restricted roads are open to a route that starts or ends among them, not to one from a
    // junction where a road without restrictions meets them. Split parts have no costs cached yet.
    auto restricted = [&](uint32_t aNode)
        {
        CRoadNode node = graph[aNode];
        node.Precompute(profileInternal);
        return node.restricted;
        };
    const bool open = std::any_of(aLeaving.begin(), aLeaving.end(), [&](uint32_t aNode) { return !restricted(aNode); }) ||
                      std::any_of(aArriving.begin(), aArriving.end(), [&](uint32_t aNode) { return !restricted(aNode); });
    if (open)
        {
        std::erase_if(aLeaving, restricted);
        std::erase_if(aArriving, restricted);
        }
    }

void CTurnExpandedRouter::JoinNodes(uint32_t aFrom, uint32_t aTo)
    {
    const uint32_t a = TempArc();
    turnArcs[a].fromNode = aFrom;
    turnArcs[a].toNode = aTo;
    (*nodes)[aFrom].outArcs.push_back(a);
    SetArcTurnFlags(a);
    }

uint32_t CTurnExpandedRouter::SplitNode(uint32_t aNode, const Point& aPoint)
    {
    const CRoadNode original = (*nodes)[aNode];
    const std::unique_ptr<MapObject> road = LoadTeRoad(original.dataBase, original.mapObjectId);
    const ContourView c = road->ContourByIndex(0);
    // Held within the stretch, so that a point nearer another part of a looping road cuts this one.
    const double t = std::clamp(FractionalIndexOf(c, aPoint), double(original.firstPoint), double(original.lastPoint));
    const Contour geometry = NodeContour(aNode, road.get());
    const bool forward = RunsAlongContour(aNode, geometry);
    savedSplitNodes.emplace_back(original, aNode);

    const OutlinePoint x = c.FractionalPoint(t);
    unsigned segment = 0xFFFFFFFF;
    geometry.DistanceFromPoint(Point2<double>(aPoint), nullptr, nullptr, nullptr, &segment, nullptr, true);
    if (segment != 0xFFFFFFFF && segment + 1 < geometry.Points())
        splitRecords.push_back({ geometry.Point(segment), x, geometry.Point(segment + 1) });
    else
        splitRecords.push_back({ x, x, x });

    CRoadNode firstPart = original;
    firstPart.firstPoint = forward ? original.firstPoint : float(t);
    firstPart.lastPoint = forward ? float(t) : original.lastPoint;
    const Contour firstGeometry = c.SubContourBetweenFractionalPoints(firstPart.firstPoint, firstPart.lastPoint);
    const OutlinePoint* points = firstGeometry.PointVector().data();
    const double measured = Router::ArcDistance(*original.dataBase, points, points + firstGeometry.Points());
    // The stored length and the measured one may disagree a little: neither part may exceed the whole.
    firstPart.length = uint32_t(std::min(std::trunc(measured), double(original.length)));
    firstPart.outArcs.clear();
    firstPart.cost = 0;
    firstPart.time = 0;
    firstPart.restricted = false;

    CRoadNode secondPart = firstPart;
    secondPart.position = x.ToPoint();
    const Point2<double> degrees = dataBases.front()->MapCoordinatesToDegrees(Point2<double>(secondPart.position));
    secondPart.longitude = float(degrees.x);
    secondPart.latitude = float(degrees.y);
    secondPart.length = original.length - firstPart.length;
    secondPart.firstPoint = forward ? float(t) : original.firstPoint;
    secondPart.lastPoint = forward ? original.lastPoint : float(t);

    const uint32_t rest = TempNode();
    (*nodes)[rest] = secondPart;
    for (size_t i = 0; i < original.outArcs.size(); i++)
        {
        const uint32_t copy = TempArc();
        turnArcs[copy] = turnArcs[original.outArcs[i]];
        turnArcs[copy].fromNode = rest;
        (*nodes)[rest].outArcs.push_back(copy);
        }

    const uint32_t link = TempArc();
    turnArcs[link].fromNode = aNode;
    turnArcs[link].toNode = rest;
    const uint32_t w = original.roadTypeIndex < roadTypes->size() ? (*roadTypes)[original.roadTypeIndex].routeInfo.Word() : 0;
    turnArcs[link].flags = (w & 3) != 0 ? w & 0x4000000 : 0;
    firstPart.outArcs.push_back(link);
    (*nodes)[aNode] = firstPart;
    return rest;
    }

void CTurnExpandedRouter::SetArcTurnFlags(uint32_t aArc)
    {
    CTurnArc& arc = turnArcs[aArc];
    float angles[2][2] = { };
    const uint32_t ends[2] = { arc.fromNode, arc.toNode };
    for (int i = 0; i < 2; i++)
        {
        const Contour contour = NodeContour(ends[i], nullptr);
        if (contour.Points() == 0)
            continue;
        const OutlinePoint* points = contour.PointVector().data();
        Router::GetArcAngles(points, points + contour.Points(), RunsAlongContour(ends[i], contour), turnAngleDistanceSquared, angles[i][0],
                             angles[i][1]);
        }
    const double d = std::fabs(TeNormalizedAngle(double(angles[1][0]) - double(angles[0][1])));
    uint8_t bits = 0;
    if (d >= KTeUTurnAngle)
        bits |= Router::TTurnFlags::KUTurnFlag;
    if (d < KTeBendAngle)
        bits |= Router::TTurnFlags::KBendFlag;
    arc.turnFlags = Router::TTurnFlags(bits);
    }

Contour CTurnExpandedRouter::NodeContour(uint32_t aNode, const MapObject* aObject) const
    {
    const CRoadNode& node = (*nodes)[aNode];
    Contour contour;
    if (node.mapObjectId == 0)
        {
        if (node.outArcs.empty())
            throw Result(KErrorCorrupt);
        contour.AppendPointEvenIfSame(OutlinePoint(node.position));
        contour.AppendPointEvenIfSame(OutlinePoint((*nodes)[turnArcs[node.outArcs[0]].toNode].position));
        return contour;
        }
    std::unique_ptr<MapObject> loaded;
    if (!aObject)
        {
        loaded = LoadTeRoad(node.dataBase, node.mapObjectId);
        aObject = loaded.get();
        }
    if (aObject->Contours() == 0)
        throw Result(KErrorCorrupt);
    const ContourView c = aObject->ContourByIndex(0);
    if (c.Points() == 0)
        return contour;
    // Held within the road, so that a damaged stretch cannot run on without end.
    const double last = std::min(double(node.lastPoint), double(c.Points() - 1));
    double f = std::min(double(node.firstPoint), last);
    contour.AppendPointEvenIfSame(c.FractionalPoint(f));
    while (f < last)
        {
        f = std::min(last, f == std::floor(f) ? f + 1 : std::ceil(f));
        contour.AppendPointEvenIfSame(c.FractionalPoint(f));
        }
    return contour;
    }

bool CTurnExpandedRouter::RunsAlongContour(uint32_t aNode, const Contour& aGeometry) const
    {
    if (aGeometry.Points() == 0)
        return true;
    const CRoadNode& node = (*nodes)[aNode];
    const OutlinePoint& first = aGeometry.PointVector().front();
    const OutlinePoint& last = aGeometry.PointVector().back();
    const bool atFirst = first.ToPoint() == node.position && first.type == PointType::KOnCurve;
    // A loop starts and ends at the same junction: the stored node it is part of tells which way
    // it runs (its arc handle, kept by split parts, is its index + 1, even indexes running along).
    if (atFirst && last.ToPoint() == node.position && node.arcHandle != 0)
        return ((node.arcHandle - 1) & 1) == 0;
    return atFirst;
    }

void CTurnExpandedRouter::UndoTemporaryChanges()
    {
    std::vector<CRoadNode>& graph = *nodes;
    for (auto saved = savedSplitNodes.rbegin(); saved != savedSplitNodes.rend(); ++saved)
        graph[saved->second] = saved->first;
    savedSplitNodes.clear();
    graph.resize(graph.size() - temporaryNodeCount);
    labels.resize(graph.size());
    turnArcs.resize(turnArcs.size() - temporaryArcCount);
    temporaryNodeCount = 0;
    temporaryArcCount = 0;
    splitRecords.clear();
    }

} // namespace HalvorineCore
