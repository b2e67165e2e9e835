// The TECH query: route points matched to the roads of the profile's route layer, a virtual node at
// each, the restricted areas around them opened for the route, the bidirectional search over the
// hierarchy, and the route along one road when both points lie on it.
#include "routing/algorithms/tech_router.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "routing/algorithms/detail/tech_detail.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/road_type.h"
#include "routing/route_param.h"

namespace HalvorineCore {

namespace {

using Router::KImpassable;
using Router::TRouteCost;
using TechDetail::SaturatedSum;
using TechDetail::SphericalLength;

// A route point this near its road (metres) is taken to lie on it: no connector, and its heading counts.
constexpr double KOnRoadDistance = 10;
// A route point this near an end of its road (map units: a metre) lies on the junction there.
constexpr double KOnJunctionDistance = 32;
// A heading this far or farther from a node's direction (radians) makes setting off along it a U-turn.
constexpr double KUTurnAngle = 3 * std::numbers::pi / 4;
constexpr uint64_t KNoCost = std::numeric_limits<uint64_t>::max();

/** The two node ids of a route-layer object's "_p" attribute: decimal, one separator, decimal (may be absent). */
std::pair<int64_t, int64_t> RouteLayerNodes(const MapObject& aObject)
    {
    const std::string text = aObject.StringAttributes().Attribute(String("_p")).CreateUtf8String();
    const char* p = text.data();
    const char* end = p + text.size();
    int64_t a = 0;
    int64_t b = 0;
    const auto first = std::from_chars(p, end, a);
    if (first.ec != std::errc())
        a = 0;
    else if (first.ptr < end)
        {
        const auto second = std::from_chars(first.ptr + 1, end, b);
        if (second.ec != std::errc())
            b = 0;
        }
    // Ids are offsets, never negative.
    return { std::max<int64_t>(a, 0), std::max<int64_t>(b, 0) };
    }

/** Brings an angle difference into -pi to pi by one turn at most. */
double WrappedAngle(double aAngle)
    {
    if (aAngle > std::numbers::pi)
        aAngle -= 2 * std::numbers::pi;
    else if (aAngle < -std::numbers::pi)
        aAngle += 2 * std::numbers::pi;
    return aAngle;
    }

} // namespace

CTECHRouterForProfile::TRoadMatch CTECHRouterForProfile::NearestNodes(const RoutePointInternal& aPoint, bool aIsStart)
    {
    const Result none(aIsStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    const auto r = int64_t(std::trunc(match.maxRoadDistanceInMeters * 32));
    const Point& p = aPoint.point;
    const auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const ClipRegion clip(Rect(clamp(p.x - r), clamp(p.y - r), clamp(p.x + r), clamp(p.y + r)));
    std::vector<std::unique_ptr<MapObject>> objects;
    for (const TInputInfo& input: *m_inputs)
        {
        const size_t found = objects.size();
        input.dataBase->FindInLayer(m_routeLayerName, clip, objects, nullptr);
        for (size_t i = found; i < objects.size(); i++)
            {
            ConvertFeatureInfo(*objects[i]);
            objects[i]->SetUserData(UserData(int64_t(input.degreeSquare)));
            }
        }
    if (objects.empty())
        throw none;

    TRoadMatch best;
    double bestRating = std::numeric_limits<double>::max();
    for (std::unique_ptr<MapObject>& object: objects)
        {
        if (object->Contours() == 0)
            continue;
        Router::TRoadDistanceRatingInfo info;
        const double rating = Router::RoadDistanceRating(aPoint, object->ContourByIndex(0), nullptr, nullptr, &info);
        // The later of equals wins.
        if (rating <= bestRating && rating < std::numeric_limits<double>::max())
            {
            bestRating = rating;
            const auto [a, b] = RouteLayerNodes(*object);
            const auto square = uint32_t(object->UserData().Value());
            best.rating = info;
            best.nodeA = WithSquare(a, square);
            best.nodeB = WithSquare(b, square);
            best.road = std::move(object);
            }
        }
    if (!best.road)
        throw none;
    return best;
    }

uint32_t CTECHRouterForProfile::EndCost(const TNode& aNode, double aShare, uint32_t aConnectorCost) const
    {
    // A connector the profile forbids makes the node unusable from this point, and a sum that
    // would wrap round in 32 bits must not come out cheap.
    if (aConnectorCost == KImpassable || aNode.cost == KImpassable)
        return KImpassable;
    const auto share = uint64_t(std::llround(double(aNode.cost) * aShare));
    return SaturatedSum(share, aConnectorCost);
    }

CTECHRouterForProfile::TNodeRef CTECHRouterForProfile::InitialiseVirtualNode(const RoutePointInternal& aPoint, bool aIsStart)
    {
    TEndPoint& record = m_endPoints[aIsStart ? 0 : 1];
    const TRoadMatch match = NearestNodes(aPoint, aIsStart);
    record.point = Point2<double>(aPoint.point.x, aPoint.point.y);
    const ContourView road = match.road->ContourByIndex(0);
    Point2<double> nearest;
    double position = 0;
    unsigned segment = 0;
    road.DistanceFromPoint(record.point, &nearest, nullptr, nullptr, &segment, &position, true);
    record.nearestPoint = nearest;

    const CMapDataBase& dataBase = *m_firstDataBase;
    const double length = SphericalLength(road, dataBase);
    const double lengthToPoint = SphericalLength(road.SubContourBetweenFractionalPoints(0, position), dataBase);
    record.fraction = length > 0 ? lengthToPoint / length : 0;

    Contour connector;
    connector.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(record.point.x)), int32_t(std::lround(record.point.y))));
    connector.AppendPointEvenIfSame(OutlinePoint(int32_t(std::lround(nearest.x)), int32_t(std::lround(nearest.y))));
    const double d = SphericalLength(connector, dataBase);
    const bool onRoad = d <= KOnRoadDistance;
    if (onRoad)
        {
        record.connectorCost = 0;
        record.nearestPoint = record.point;
        MeetJunction(record, match, aIsStart);
        }
    else
        record.connectorCost = profileInternal.ArcCost(nullptr, Router::TExtendedRoadType(FeatureInfo(FeatureType(TechDetail::KServiceRoad))),
                                                       uint32_t(std::lround(d)), true, true);

    const bool useHeading = onRoad && aPoint.headingVector != Point(0, 0);
    double forwardAngle = 0;
    double backwardAngle = 0;
    if (useHeading)
        {
        // The direction of the segment that holds the nearest point, as the road's geometry runs.
        double dx = 0;
        double dy = 0;
        if (segment + 1 < road.Points())
            {
            dx = double(road.Point(segment + 1).x) - road.Point(segment).x;
            dy = double(road.Point(segment + 1).y) - road.Point(segment).y;
            }
        const double h = std::atan2(double(aPoint.headingVector.y), double(aPoint.headingVector.x));
        const bool still = dx == 0 && dy == 0;
        const double f = still ? 0 : std::atan2(dy, dx);
        const double b = still ? 0 : std::atan2(-dy, -dx);
        forwardAngle = std::fabs(WrappedAngle(f - h));
        backwardAngle = std::fabs(WrappedAngle(b - h));
        }

    const double x = record.fraction;
    const auto uTurn = uint32_t(std::max(profileInternal.uTurnCost, 0));
    for (int k = 0; k < 2; k++)
        {
        const int64_t id = k == 0 ? match.nodeA : match.nodeB;
        int64_t& recordNode = k == 0 ? record.nodeA : record.nodeB;
        uint32_t& recordCost = k == 0 ? record.costA : record.costB;
        recordNode = id;
        recordCost = KImpassable;
        if (id == 0)
            continue;
        const TNodeRef node = Node(id, false);
        // From the start, what is left of the road ahead; to the end, what is travelled of it.
        // Which part that is follows from the way the node itself runs, whichever of the two
        // nodes the object names it: node B runs against the geometry like any node whose flag
        // says so, and turning its share round once more would price the wrong part of the road.
        double share = aIsStart ? 1 - x : x;
        if (node->flags & TNode::KAgainstGeometry)
            share = 1 - share;
        uint64_t cost = EndCost(*node, share, record.connectorCost);
        if (cost != KImpassable && useHeading && (k == 0 ? forwardAngle : backwardAngle) >= KUTurnAngle)
            cost += uTurn;
        recordCost = uint32_t(std::min<uint64_t>(cost, KImpassable));
        }

    auto virtualNode = std::make_shared<TNode>();
    virtualNode->id = aIsStart ? KStartNode : KEndNode;
    return virtualNode;
    }

void CTECHRouterForProfile::MeetJunction(TEndPoint& aRecord, const TRoadMatch& aMatch, bool aIsStart)
    {
    const ContourView road = aMatch.road->ContourByIndex(0);
    if (road.Points() < 2)
        return;
    const Point ends[2] = { road.Point(0).ToPoint(), road.Point(road.Points() - 1).ToPoint() };
    auto distance = [&](const Point& aEnd) { return std::hypot(double(aEnd.x) - aRecord.point.x, double(aEnd.y) - aRecord.point.y); };
    const int nearer = distance(ends[0]) <= distance(ends[1]) ? 0 : 1;
    const Point junction = ends[nearer];
    if (distance(junction) > KOnJunctionDistance)
        return;

    std::vector<std::pair<int64_t, uint32_t>> nodes;
    const ClipRegion clip(Router::SquareAround(junction, 1));
    for (const TInputInfo& input: *m_inputs)
        {
        std::vector<std::unique_ptr<MapObject>> objects;
        input.dataBase->FindInLayer(m_routeLayerName, clip, objects, nullptr);
        for (const std::unique_ptr<MapObject>& object: objects)
            {
            const auto [a, b] = RouteLayerNodes(*object);
            const int64_t nodeA = WithSquare(a, input.degreeSquare);
            const int64_t nodeB = WithSquare(b, input.degreeSquare);
            if ((nodeA == aMatch.nodeA && nodeB == aMatch.nodeB) || object->Contours() == 0)
                continue;
            const ContourView line = object->ContourByIndex(0);
            if (line.Points() < 2)
                continue;
            // Where the road lies from the junction, as a fraction of it: its start or its end.
            double x = 0;
            if (line.Point(line.Points() - 1).ToPoint() == junction)
                x = 1;
            else if (line.Point(0).ToPoint() != junction)
                continue;
            for (const int64_t id: { nodeA, nodeB })
                {
                const TNodeRef node = id == 0 ? nullptr : Node(id, true);
                if (!node)
                    continue;
                // As for the point's own road: what is left ahead from the start, what is travelled to the end.
                double share = aIsStart ? 1 - x : x;
                if (node->flags & TNode::KAgainstGeometry)
                    share = 1 - share;
                const uint32_t cost = EndCost(*node, share, aRecord.connectorCost);
                if (cost != KImpassable)
                    nodes.emplace_back(id, cost);
                }
            }
        }
    if (nodes.empty())
        return;
    aRecord.junctionNodes = std::move(nodes);
    aRecord.point = Point2<double>(junction.x, junction.y);
    aRecord.nearestPoint = aRecord.point;
    aRecord.fraction = nearer;
    }

bool CTECHRouterForProfile::Authorise(TNodeRef& aNode, int64_t aId)
    {
    aNode = Node(aId, false);
    if (!(aNode->flags & TNode::KRestricted))
        return false;
    aNode->flags &= uint8_t(~TNode::KRestricted);
    m_authorised.insert(aId);
    return true;
    }

void CTECHRouterForProfile::AuthoriseNodeRecursively(int64_t aId)
    {
    if (aId == 0)
        return;
    std::vector<int64_t> stack { aId };
    while (!stack.empty())
        {
        const int64_t id = stack.back();
        stack.pop_back();
        TNodeRef node;
        if (!Authorise(node, id))
            continue;
        for (const int64_t arc: node->incomingArcs)
            stack.push_back(Arc(arc, false)->from);
        for (const int64_t arc: node->outgoingArcs)
            stack.push_back(Arc(arc, false)->to);
        }
    }

CTECHRouterForProfile::TSearchSlot& CTECHRouterForProfile::NewSlot(int64_t aId, TNodeRef aRecord)
    {
    TSearchSlot& slot = m_slots.Add(aId);
    slot.record = std::move(aRecord);
    for (TSearchNode& search: slot.searches)
        search.node = slot.record.get();
    return slot;
    }

CTECHRouterForProfile::TSearchNode& CTECHRouterForProfile::Meet(TSearchSlot& aSlot, bool aForward)
    {
    TSearchNode& state = aSlot.searches[aForward ? 0 : 1];
    if (!state.met)
        {
        state.met = true;
        m_met[aForward ? 0 : 1]++;
        }
    return state;
    }

CTECHRouterForProfile::TSearchNode* CTECHRouterForProfile::Reach(int64_t aId, bool aForward)
    {
    TSearchSlot* slot = m_slots.Find(aId);
    if (!slot)
        {
        // Restrictions do not change while the query runs: a node barred now stays barred.
        TNodeRef node = Node(aId, true);
        if (node && (node->flags & TNode::KRestricted))
            node.reset();
        slot = &NewSlot(aId, std::move(node));
        }
    if (!slot->record)
        return nullptr;
    TSearchNode& state = Meet(*slot, aForward);
    return state.closed ? nullptr : &state;
    }

const std::vector<CTECHRouterForProfile::TStep>& CTECHRouterForProfile::Steps(TNode& aNode, bool aForward)
    {
    const int direction = aForward ? 0 : 1;
    if (!aNode.resolved[direction])
        {
        // Kept only once every arc has read, so that an arc that fails to read fails again next time.
        const std::vector<int64_t>& arcs = aForward ? aNode.outgoingArcs : aNode.incomingArcs;
        std::vector<TStep> steps;
        steps.reserve(arcs.size());
        TArc arc;
        for (const int64_t id: arcs)
            if (ReadArc(id, arc))
                steps.push_back({ id, aForward ? arc.to : arc.from, arc.cost });
        aNode.steps[direction] = std::move(steps);
        aNode.resolved[direction] = true;
        }
    return aNode.steps[direction];
    }

template <class F> void CTECHRouterForProfile::VirtualStep(int64_t aId, uint32_t aCost, bool aForward, F& aRelax)
    {
    if (aId == 0)
        return;
    // Required: the end-point records name nodes that were read when they were filled.
    const TNodeRef node = Node(aId, false);
    if ((node->flags & TNode::KRestricted) && !m_authorised.contains(aId))
        return;
    if (TSearchNode* target = Reach(aId, aForward))
        aRelax(target, aCost, aForward ? KStartStep : KEndStep);
    }

template <class F> void CTECHRouterForProfile::ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax)
    {
    const TNode& node = *aNode->node;
    if (node.id == KStartNode || node.id == KEndNode)
        {
        const TEndPoint& record = m_endPoints[node.id == KStartNode ? 0 : 1];
        VirtualStep(record.nodeA, record.costA, aForward, aRelax);
        VirtualStep(record.nodeB, record.costB, aForward, aRelax);
        for (const auto& [id, cost]: record.junctionNodes)
            VirtualStep(id, cost, aForward, aRelax);
        return;
        }
    // The node's slot holds it, and so its steps, while the query runs, even if the cache lets it go.
    for (const TStep& step: Steps(*aNode->node, aForward))
        {
        TSearchNode* target = Reach(step.neighbour, aForward);
        if (!target)
            continue;
        const uint32_t nodeCost = aForward ? target->node->cost : node.cost;
        aRelax(target, SaturatedSum(step.cost, nodeCost), step.arc);
        }
    }

TRouteCost CTECHRouterForProfile::CostInOtherSearch(const TSearchNode* aNode, bool aForward) const
    {
    // The node's two states lie side by side in its slot, the forward one first.
    const TSearchNode& other = aForward ? aNode[1] : aNode[-1];
    return other.closed ? other.cost : KImpassable;
    }

void CTECHRouterForProfile::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool, uint64_t* aCost,
                                           RouteCreationData* aData)
    {
    if (aData)
        *aData = RouteCreationData();
    ClearRoute();
    TNodeRef start = InitialiseVirtualNode(aStart, true);
    TNodeRef end = InitialiseVirtualNode(aEnd, false);
    const TEndPoint& s = m_endPoints[0];
    const TEndPoint& e = m_endPoints[1];
    for (const int64_t id: { s.nodeA, s.nodeB, e.nodeA, e.nodeB })
        AuthoriseNodeRecursively(id);
    for (const TEndPoint* record: { &s, &e })
        for (const auto& [id, cost]: record->junctionNodes)
            AuthoriseNodeRecursively(id);
    // The start is met by the forward search only and the end by the backward one.
    m_startNode = &Meet(NewSlot(KStartNode, std::move(start)), true);
    m_endNode = &Meet(NewSlot(KEndNode, std::move(end)), false);

    // Both points on one node, the end not behind the start.
    uint64_t sameRoadCost = KNoCost;
    TNodeRef sameRoadNode;
    for (int k = 0; k < 2; k++)
        {
        const int64_t id = k == 0 ? s.nodeA : s.nodeB;
        if (id == 0 || id != (k == 0 ? e.nodeA : e.nodeB))
            continue;
        const TNodeRef node = Node(id, false);
        const bool against = (node->flags & TNode::KAgainstGeometry) != 0;
        const double from = against ? 1 - s.fraction : s.fraction;
        const double to = against ? 1 - e.fraction : e.fraction;
        if (to < from || node->cost == KImpassable || s.connectorCost == KImpassable || e.connectorCost == KImpassable)
            continue;
        const uint64_t cost = uint64_t(std::llround(double(node->cost) * (to - from))) + s.connectorCost + e.connectorCost;
        if (cost <= sameRoadCost)
            {
            if (cost < sameRoadCost)
                sameRoadNode = node;
            sameRoadCost = cost;
            }
        }

    const TSearchNode* meeting = nullptr;
    TDijkstra<CTECHRouterForProfile, TSearchNode, int64_t, 0>::CalculateRoutesBidirectionally(*this, m_startNode, m_endNode, meeting);
    routeCalculationCost = int32_t(std::min<size_t>(m_met[0] + m_met[1], INT32_MAX));
    uint64_t searchCost = KNoCost;
    if (meeting)
        {
        TSearchSlot& slot = *m_slots.Find(meeting->node->id);
        m_forwardMeeting = &slot.searches[0];
        m_backwardMeeting = &slot.searches[1];
        searchCost = uint64_t(m_forwardMeeting->cost) + m_backwardMeeting->cost;
        }
    if (sameRoadNode && sameRoadCost < searchCost)
        {
        m_routeNodes = { sameRoadNode };
        m_singleNode = true;
        if (aCost)
            *aCost = sameRoadCost;
        }
    else
        {
        if (!meeting)
            throw Result(KErrorRouteStartAndEndNotConnected);
        if (aCost)
            *aCost = searchCost;
        if (const Result result = CreateRouteArcArray(); result != KErrorNone)
            throw result;
        m_singleNode = false;
        }
    if (aData)
        {
        aData->counters[0] = m_nodeLookUps;
        aData->counters[1] = m_nodeReads;
        aData->counters[2] = m_arcLookUps;
        aData->counters[3] = m_arcReads;
        }
    }

void CTECHRouterForProfile::ClearRoute()
    {
    m_slots.Clear();
    m_met[0] = m_met[1] = 0;
    m_startNode = m_endNode = m_forwardMeeting = m_backwardMeeting = nullptr;
    m_routeNodes.clear();
    m_singleNode = false;
    m_endPoints[0] = m_endPoints[1] = TEndPoint();
    for (const int64_t id: m_authorised)
        {
        TNodeRef node;
        if (m_nodeCache.get(id, node))
            node->flags |= TNode::KRestricted;
        }
    m_authorised.clear();
    m_nodeLookUps = m_nodeReads = m_arcLookUps = m_arcReads = 0;
    }

} // namespace HalvorineCore
