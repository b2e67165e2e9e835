#include "routing/algorithms/astar_router.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "routing/algorithms/detail/astar_geometry.h"
#include "routing/dynamic_routing_info.h"
#include "routing/isochrone.h"
#include "routing/route_param.h"

namespace HalvorineCore::AStar {

namespace {

using Router::KImpassable;
using Router::TRouteCost;

/** Metres in one degree of the equator: 2 pi x 6378137 / 360. */
constexpr double KMetresPerDegree = 111319.49079327357;
/**
The distance estimate is taken a little short, so that it stays below what the rest of the route
can cost: arc lengths are whole metres, rounded either way, a degree of latitude is up to two
thirds of a percent shorter than the equatorial degree, and the nodes' degrees are floats, good
to half a metre. An estimate above the true cost would let the search settle the destination by
a dearer route.
*/
constexpr double KEstimateFactor = 0.98;
constexpr double KEstimateAllowance = 5;

TRouteCost SaturatedSum(TRouteCost aA, TRouteCost aB)
    {
    const TRouteCost sum = aA + aB;
    return sum < aA ? KImpassable : sum;
    }

} // namespace

CRouter::CRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, bool aUseStoredTables, const Rect* aClip):
    Router::CRouter(aMap)
    {
    if (!aDataBases.empty() && !aDataBases.front())
        throw Result(KErrorGeneral);
    m_network = std::make_unique<CRouteInfo>(std::move(aMap), aDataBases, aUseStoredTables, false, aClip, nullptr);
    m_drivingSideKnown = aDataBases.front()->DrivingSideKnown();
    SetProfileInternal();
    }

CRouter::~CRouter() = default;

std::shared_ptr<std::vector<Router::TExtendedRoadType>> CRouter::RoadTypeArray()
    {
    return m_network->RoadTypes();
    }

bool CRouter::ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const
    {
    return static_cast<const TArc*>(aArc)->Intersects(aLimit);
    }

Rect CRouter::Extent()
    {
    return m_network->LoadedArea();
    }

void CRouter::ClearRoute()
    {
    m_startNode = nullptr;
    m_endNode = nullptr;
    m_startHeading = false;
    m_open.clear();
    m_routeNodes.clear();
    m_routeFound = false;
    m_bestCost = KImpassable;
    // routeCalculationCost is kept: the route server reads it after clearing the route.
    m_steps = 0;
    // After two thousand million queries the stamps start again from a clean slate.
    if (m_generation == std::numeric_limits<int32_t>::max())
        {
        for (CNode& node: m_network->Nodes())
            node.generation = 0;
        m_generation = 0;
        }
    m_generation++;
    m_network->ClearTemporaryData(profileInternal);
    }

void CRouter::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                             RouteCreationData* aData)
    {
    if (aCost)
        *aCost = 0;
    if (aData)
        *aData = RouteCreationData();
    routeCalculationCost = 0;
    StartRoute(aStart, aEnd, aNearestNode);
    while (CalculateRouteStep())
        ;
    if (aCost)
        *aCost = m_bestCost;
    routeCalculationCost = int32_t(std::min<uint32_t>(m_steps, std::numeric_limits<int32_t>::max()));
    }

void CRouter::StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode)
    {
    ClearRoute();
    m_startNode = m_network->Node(aStart, profileInternal, aNearestNode, true, &m_startHeading);
    m_endNode = m_network->Node(aEnd, profileInternal, aNearestNode, false, nullptr);
    m_destination = m_endNode->position;
    m_destinationLongitude = m_endNode->longitude;
    m_destinationLatitude = m_endNode->latitude;
    const double latitude = std::max(std::fabs(double(m_startNode->latitude)), std::fabs(m_destinationLatitude));
    m_longitudeScale = std::cos(latitude * std::numbers::pi / 180);
    AuthoriseNodeRecursively(m_startNode);
    AuthoriseNodeRecursively(m_endNode);
    Stamp(m_startNode);
    m_startNode->predecessor = nullptr;
    m_startNode->cost = 0;
    m_startNode->estimate = m_startNode == m_endNode ? 0 : Heuristic(m_startNode);
    m_startNode->flags &= ~CNode::KClosed;
    m_open.Push(m_startNode, m_startNode->estimate);
    }

bool CRouter::CalculateRouteStep()
    {
    if (m_routeFound)
        return false;
    m_steps++;
    CNode* node = nullptr;
    while (!m_open.empty())
        {
        const auto top = m_open.Top();
        m_open.Pop();
        if (!Closed(top.node) && top.key == top.node->estimate)
            {
            node = top.node;
            break;
            }
        }
    if (!node)
        throw Result(KErrorRouteStartAndEndNotConnected);
    node->flags |= CNode::KClosed;

    if (node == m_endNode)
        {
        for (CNode* n = node; n; n = n->predecessor ? n->predecessor->OtherNode(n) : nullptr)
            m_routeNodes.push_back(n);
        std::reverse(m_routeNodes.begin(), m_routeNodes.end());
        // The end node's cost is the route's: a route that starts where it ends costs nothing,
        // though no arc into its end was ever priced.
        m_bestCost = node->cost;
        m_routeFound = true;
        return false;
        }

    const TRouteCost nodeCost = node->cost;
    for (size_t i = 0; i < node->arcs.size(); i++)
        {
        TArc* arc = node->arcs[i];
        CNode* other = arc->OtherNode(node);
        // A settled node is reached again only by a cheaper path, which no arc from a node that
        // costs as much or more can offer.
        const bool closed = Closed(other);
        if (closed && other->cost <= nodeCost)
            continue;
        const TRouteCost cost = CostFromStart(*arc, node);
        if (cost == KImpassable)
            continue;
        if (other == m_endNode && cost < m_bestCost)
            m_bestCost = cost;
        if (other->generation == m_generation && (other->predecessor || closed))
            {
            // Only a cheaper path may replace the one the node was reached by: taking a dearer
            // one would raise its cost and the route found would no longer be the best. A node
            // settled before its cheapest path was found (whole-metre arc lengths can make the
            // distance estimate drop by more than an arc costs) is opened again.
            if (cost < other->cost)
                {
                other->flags &= ~CNode::KClosed;
                PromoteNode(other, arc, cost);
                }
            continue;
            }
        const TRouteCost estimate = other == m_endNode ? cost : SaturatedSum(Heuristic(other), cost);
        if (estimate > m_bestCost)
            continue;
        OpenNode(other, arc, cost);
        other->estimate = estimate;
        m_open.Push(other, estimate);
        }
    return true;
    }

void CRouter::OpenNode(CNode* aNode, TArc* aArc, TRouteCost aCost)
    {
    Stamp(aNode);
    aNode->predecessor = aArc;
    aNode->cost = aCost;
    aNode->flags &= ~CNode::KClosed;
    }

void CRouter::PromoteNode(CNode* aNode, TArc* aArc, TRouteCost aCost)
    {
    const TRouteCost heuristic = aNode->estimate == KImpassable ? KImpassable : aNode->estimate - aNode->cost;
    aNode->predecessor = aArc;
    aNode->cost = aCost;
    aNode->estimate = heuristic == KImpassable ? KImpassable : SaturatedSum(heuristic, aCost);
    m_open.Push(aNode, aNode->estimate);
    }

void CRouter::Stamp(CNode* aNode)
    {
    if (aNode->generation == m_generation)
        return;
    aNode->generation = m_generation;
    aNode->predecessor = nullptr;
    aNode->flags &= ~(CNode::KClosed | CNode::KAuthorised);
    }

void CRouter::Set(CNode* aNode, TRouteCost aCost, TArc* aArc)
    {
    Stamp(aNode);
    aNode->predecessor = aArc;
    aNode->cost = aCost;
    aNode->estimate = aCost;
    aNode->flags &= ~CNode::KClosed;
    }

void CRouter::Close(CNode* aNode)
    {
    if (aNode->generation != m_generation)
        {
        Stamp(aNode);
        aNode->cost = KImpassable;
        }
    aNode->flags |= CNode::KClosed;
    }

TRouteCost CRouter::Heuristic(const CNode* aNode) const
    {
    const double x = (double(aNode->longitude) - m_destinationLongitude) * m_longitudeScale;
    const double y = double(aNode->latitude) - m_destinationLatitude;
    const double metres = std::sqrt(x * x + y * y) * KMetresPerDegree * KEstimateFactor - KEstimateAllowance;
    if (metres <= 0)
        return 0;
    const double h = double(profileInternal.minWeight) * metres;
    return h >= double(KImpassable) ? KImpassable : TRouteCost(h);
    }

const Router::TExtendedRoadType& CRouter::RoadType(const TArc& aArc, const CNode* aFrom) const
    {
    return (*m_network->RoadTypes())[m_network->RoadTypeIndex(aArc, aFrom)];
    }

TRouteCost CRouter::ArcCost(const TArc& aArc, const CNode* aFrom) const
    {
    TRouteCost cost = 0;
    m_network->AddArcCost(cost, profileInternal, aArc, aFrom, Authorised(aArc.OtherNode(aFrom)));
    return cost;
    }

TRouteCost CRouter::CostFromStart(const TArc& aArc, const CNode* aFrom) const
    {
    TRouteCost cost = Cost(aFrom);
    m_network->AddArcCost(cost, profileInternal, aArc, aFrom, Authorised(aArc.OtherNode(aFrom)));
    if (cost == KImpassable)
        return cost;
    // A node of one or two arcs is no junction: going on costs nothing.
    const TArc* in = aFrom->generation == m_generation ? aFrom->predecessor : nullptr;
    if (aFrom->arcs.size() <= 2 || !in)
        return cost;
    const Router::TJunctionInfo junction = JunctionInfo(*aFrom, in, aArc, 0.0, nullptr);
    if (junction.cost == KImpassable)
        return KImpassable;
    // Shortest by distance: turns are free, but a forbidden turn stays forbidden.
    if (profileInternal.shortestMode == 1)
        return cost;
    return SaturatedSum(cost, junction.cost);
    }

Router::TJunctionInfo CRouter::JunctionInfo(const CNode& aNode, const TArc* aInArc, const TArc& aOutArc, double aInAngle,
                                            const Router::TExtendedRoadType* aInRoadType) const
    {
    const uint32_t count = uint32_t(aNode.arcs.size());
    uint32_t inIndex = count;
    uint32_t outIndex = count;
    m_junctionArcs.resize(count);
    for (uint32_t i = 0; i < count; i++)
        {
        const TArc* arc = aNode.arcs[i];
        Router::TRoadArcInfo& info = m_junctionArcs[i];
        info.angle = arc->startNode == &aNode ? arc->startAngle : Router::TurnedRound(arc->endAngle);
        info.roadType = RoadType(*arc, &aNode);
        info.restrictionIndex = arc->restrictionIndex;
        if (arc == aInArc)
            inIndex = i;
        if (arc == &aOutArc && arc != aInArc)
            outIndex = i;
        }
    if (inIndex == count)
        {
        Router::TRoadArcInfo& arrival = m_junctionArcs.emplace_back();
        arrival.angle = Router::TurnedRound(aInAngle);
        arrival.roadType = aInRoadType ? *aInRoadType : Router::TExtendedRoadType(FeatureInfo(FeatureType(22)));
        arrival.restrictionIndex = 0;
        }
    return Router::TJunctionInfo(profileInternal, &m_network->Restrictions(), m_junctionArcs.data(), uint32_t(m_junctionArcs.size()),
                                 inIndex, outIndex, (aNode.flags & CNode::KTrafficLight) != 0);
    }

bool CRouter::Restricted(const TArc& aArc, const CNode* aFrom) const
    {
    if (aFrom)
        return profileInternal.ArcRestrictedForIndex(&aArc, m_network->RoadTypeIndex(aArc, aFrom), aFrom == aArc.startNode);
    return Restricted(aArc, aArc.startNode) || Restricted(aArc, aArc.endNode);
    }

void CRouter::AuthoriseNodeRecursively(CNode* aNode)
    {
    for (size_t i = 0; i < aNode->arcs.size(); i++)
        if (!Restricted(*aNode->arcs[i], aNode))
            return;
    std::vector<CNode*> stack { aNode };
    while (!stack.empty())
        {
        CNode* node = stack.back();
        stack.pop_back();
        Stamp(node);
        node->predecessor = nullptr;
        node->flags = (node->flags & ~CNode::KClosed) | CNode::KAuthorised;
        for (size_t i = 0; i < node->arcs.size(); i++)
            {
            const TArc* arc = node->arcs[i];
            CNode* other = arc->OtherNode(node);
            if (Restricted(*arc, nullptr) && !Authorised(other))
                stack.push_back(other);
            }
        }
    }

double CRouter::Time(const TArc& aArc, const CNode* aFrom) const
    {
    return profileInternal.ArcTime(&aArc, RoadType(aArc, aFrom), int32_t(aArc.length), aFrom == aArc.startNode);
    }

std::vector<Router::TArcAndDirection> CRouter::NearestArcs(const RoutePointInternal& aPoint)
    {
    const TArcMatch match = m_network->Arc(aPoint, profileInternal, true, false);
    return { Router::TArcAndDirection { match.arc, true }, Router::TArcAndDirection { match.arc, false } };
    }

// Ranges and matrices.

void CRouter::DrawRangeArc(Outline& aOutline, const TArc& aArc, const CNode* aFrom, TRouteCost aArcCost, TRouteCost aFromCost,
                           uint32_t aLimit) const
    {
    Contour& contour = aOutline.AppendContour();
    if (aArcCost == KImpassable)
        return;
    if (uint64_t(aFromCost) + aArcCost <= aLimit)
        {
        contour = aArc.GetContour();
        return;
        }
    const Contour geometry = ArcGeometryFrom(aArc, aFrom->position);
    Router::AppendPartContour(contour, geometry.ContourByIndex(0), double(aArcCost), double(aLimit) - double(aFromCost));
    }

Outline CRouter::Range(Point aCentre, uint32_t aLimit)
    {
    ClearRoute();
    RoutePointInternal point;
    point.point = aCentre;
    CNode* start = m_network->Node(point, profileInternal, false, true, nullptr);
    AuthoriseNodeRecursively(start);
    Outline reached;
    TDijkstra<CRouter, CNode, TArc*, nullptr> search(*this);
    search.CalculateIsochrone(start, aLimit, [&](const CNode* aNode)
        {
        const TArc* predecessor = aNode->predecessor;
        if (predecessor)
            {
            const CNode* from = predecessor->OtherNode(aNode);
            DrawRangeArc(reached, *predecessor, from, aNode->cost - Cost(from), Cost(from), aLimit);
            }
        // Each other road as far as the limit reaches along it; a road by which the node at its
        // far end was reached within the limit is drawn whole by that node.
        for (size_t i = 0; i < aNode->arcs.size(); i++)
            {
            const TArc* arc = aNode->arcs[i];
            const CNode* other = arc->OtherNode(aNode);
            if (arc == predecessor || (IsReached(other) && other->predecessor == arc && other->cost < aLimit))
                continue;
            DrawRangeArc(reached, *arc, aNode, ArcCost(*arc, aNode), aNode->cost, aLimit);
            }
        });
    return Router::IsochroneToPolygon(reached);
    }

CNode* CRouter::MatrixNode(const Point& aPoint, const LocationMatchParam& aMatchParam, bool aIsStart, uint32_t aNoRoad)
    {
    RoutePointInternal point;
    point.point = aPoint;
    point.locationMatchParam = aMatchParam;
    try
        {
        return m_network->Node(point, profileInternal, true, aIsStart, nullptr);
        }
    catch (const Result& error)
        {
        if (error != aNoRoad)
            throw;
        return nullptr;
        }
    }

std::vector<uint32_t> CRouter::TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                     const LocationMatchParam& aMatchParam, std::function<void(double, double)>*)
    {
    std::vector<uint32_t> result(aFrom.size() * aTo.size() * 2, 0xFFFFFFFF);
    // Snapping to the nearest node splits no arc, so the targets outlive each row's clearing; but
    // a node that a range or route split into an arc would not, and a target may snap to it.
    ClearRoute();
    std::vector<CNode*> targets;
    targets.reserve(aTo.size());
    for (const Point& to: aTo)
        targets.push_back(MatrixNode(to, aMatchParam, false, KErrorNoRoadsNearEndOfRoute));
    for (size_t i = 0; i < aFrom.size(); i++)
        {
        ClearRoute();
        CNode* start = MatrixNode(aFrom[i], aMatchParam, true, KErrorNoRoadsNearStartOfRoute);
        if (!start)
            continue;
        // As for a route, the restricted areas around both ends are open.
        AuthoriseNodeRecursively(start);
        for (CNode* target: targets)
            if (target)
                AuthoriseNodeRecursively(target);
        TDijkstra<CRouter, CNode, TArc*, nullptr> search(*this);
        search.CalculateRoutesToManyNodes(start, targets);
        for (size_t j = 0; j < targets.size(); j++)
            {
            CNode* target = targets[j];
            uint32_t* pair = &result[2 * (i * aTo.size() + j)];
            if (target == start)
                {
                pair[0] = pair[1] = 0;
                continue;
                }
            if (!target || !(target->flags & CNode::KTargetReached))
                continue;
            double time = 0;
            uint64_t length = 0;
            for (const CNode* node = target; node->predecessor;)
                {
                const TArc* arc = node->predecessor;
                const CNode* from = arc->OtherNode(node);
                time += Time(*arc, from);
                length += arc->length;
                node = from;
                }
            pair[0] = time >= 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(time);
            pair[1] = uint32_t(std::min<uint64_t>(length, 0xFFFFFFFF));
            }
        // Cleared only now: two points may share a target node.
        for (CNode* target: targets)
            if (target)
                SetTargetReached(target, false);
        }
    return result;
    }

} // namespace HalvorineCore::AStar
