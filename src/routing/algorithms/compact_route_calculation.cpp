// A* between two route points over the compact graph, and ranges by the same machinery.
#include "routing/algorithms/compact_route_calculation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "routing/dynamic_routing_info.h"
#include "routing/isochrone.h"
#include "routing/profile_internal.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"

namespace HalvorineCore::Compact {

using Router::KImpassable;

namespace {

// A route point at least this far from its road (metres) approaches it square on.
constexpr double KCompactAccessDistance = 10;
// Closer than this (map units: a metre) to an end of its road, a route point lies on the junction there.
constexpr double KOnJunctionDistance = 32;
// The access leg between a route point and its road is priced as a plain road.
constexpr FeatureType KAccessRoadType = 22;

// Callers add costs in 64 bits and then clamp, so any sum at or above KImpassable stays impassable
// instead of wrapping.
Router::TRouteCost Saturated(uint64_t aCost)
    {
    return aCost >= KImpassable ? KImpassable : Router::TRouteCost(aCost);
    }

/** The least cost per metre that any road can have under the profile, dynamic limits included. */
uint32_t LeastCostPerMetre(const Router::TProfileInternal& aProfile)
    {
    // Starts from minWeight, and impassable entries never lower the bound.
    uint32_t least = aProfile.minWeight;
    for (const Router::TProfileInternal::TWeight& row: aProfile.weights)
        {
        if (row.weight != KImpassable)
            least = std::min(least, row.weight);
        if (row.bonusWeight != KImpassable)
            least = std::min(least, row.bonusWeight);
        }
    for (const Router::TProfileInternal::TWeightForRoadTypeIndex& type: aProfile.roadTypeWeights)
        if (type.weight != KImpassable)
            least = std::min(least, type.weight);
    return least;
    }

} // namespace

// The start pseudo-node takes index Nodes().size() - 1 and the destination takes Nodes().size().
// m_states has one entry for every index up to the destination.
CRouteCalculation::CRouteCalculation(const CRouteGraph& aGraph, const Router::TProfileInternal& aProfile):
    m_graph(aGraph),
    m_profile(&aProfile),
    m_startNode(uint32_t(aGraph.Nodes().size() - 1)),
    m_destinationNode(uint32_t(aGraph.Nodes().size())),
    m_states(aGraph.Nodes().size() + 1)
    {
    Clear(aProfile);
    }

// Must run before each StartRoute or Range on a reused calculation. Its cost depends on how many
// states the last search touched, not on the size of the graph.
void CRouteCalculation::Clear(const Router::TProfileInternal& aProfile)
    {
    m_profile = &aProfile;
    m_obeyOneWay = (aProfile.vehicle.accessFlags & VehicleType::KObeysOneWay) != 0;
    m_finished = false;
    m_queue.clear();
    for (const uint32_t node: m_touched)
        m_states[node] = TNodeState();
    m_touched.clear();
    m_routeNodes.clear();
    m_rangeMode = false;
    m_rangeOutline = Outline();
    m_resultCost = KImpassable;
    m_hasEnd = false;
    m_startInfo = CRouteGraph::TNearestNodeInfo();
    m_endInfo = CRouteGraph::TNearestNodeInfo();
    m_junctionLeaving.clear();
    m_junctionArriving.clear();
    m_estimateFactor = 0;
    m_steps = 0;
    }

// Every write to a node's state goes through here, so m_touched lists each state that Clear has to
// reset.
CRouteCalculation::TNodeState& CRouteCalculation::State(uint32_t aNode)
    {
    TNodeState& state = m_states[aNode];
    if (!state.touched)
        {
        state.touched = true;
        m_touched.push_back(aNode);
        }
    return state;
    }

Point CRouteCalculation::NodePosition(uint32_t aNode) const
    {
    const CRouteGraph::TNode& node = m_graph.Nodes()[aNode];
    return Point(node.x, node.y);
    }

// Gives the stored position of the partner node aNode ^ 1, which Heuristic measures from. It
// returns false when that partner index is past NodeCount(), and Heuristic then estimates 0.
bool CRouteCalculation::NodeEnd(uint32_t aNode, double& aLongitude, double& aLatitude) const
    {
    const uint32_t other = aNode ^ 1;
    if (other >= m_graph.NodeCount())
        return false;
    aLongitude = m_graph.Nodes()[other].longitude;
    aLatitude = m_graph.Nodes()[other].latitude;
    return true;
    }

// Calls run in a fixed order. First come the nearest nodes, and MeetJunction may move them onto
// junctions. Next come the estimate targets and factor, then the authorised restricted areas, then
// the destination's access cost. OpenStart comes last, because it prices arcs with all of these.
void CRouteCalculation::StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode)
    {
    m_startInfo = m_graph.NearestNode(*m_profile, aStart, true);
    m_startPosition = aStart.point;
    m_endInfo = m_graph.NearestNode(*m_profile, aEnd, false);
    m_endPosition = aEnd.point;
    m_hasEnd = true;
    MeetJunction(m_startInfo, m_startPosition, aNearestNode, true);
    MeetJunction(m_endInfo, m_endPosition, aNearestNode, false);

    // The estimate aims at the nearer end of the end road, where any route joins it.
    unsigned targets = 0;
    // The targets are the positions of the end road's two nodes. A road with only one node gets
    // its position twice, so the minimum in Heuristic still holds.
    for (const uint32_t node: { m_endInfo.node, m_endInfo.node + 1 })
        if (node < m_graph.NodeCount())
            {
            m_targetLongitude[targets] = m_graph.Nodes()[node].longitude;
            m_targetLatitude[targets] = m_graph.Nodes()[node].latitude;
            targets++;
            }
    if (targets == 1)
        {
        m_targetLongitude[1] = m_targetLongitude[0];
        m_targetLatitude[1] = m_targetLatitude[0];
        }
    // A hair below the bound, so that rounding in the distances never lifts the estimate above it.
    m_estimateFactor = double(LeastCostPerMetre(*m_profile)) * m_graph.LengthPerDistance() * (1 - 1e-9);

    // Restricted roads connected to the start road, the end road, or either junction's roads
    // become usable for this search.
    AuthoriseNodeRecursively(m_startInfo.node);
    AuthoriseNodeRecursively(m_endInfo.node);
    for (const std::vector<uint32_t>* nodes: { &m_junctionLeaving, &m_junctionArriving })
        for (const uint32_t node: *nodes)
            AuthoriseNodeRecursively(node);
    State(m_startNode).authorised = true;
    State(m_destinationNode).authorised = true;
    // Worked out once here; NodeCost returns it whenever the destination is opened.
    m_destinationAccessCost = AccessCost(m_endInfo);
    OpenStart();
    }

// Picks the end of the point's road that is nearer by fraction. If nearest-node mode is on, or the
// point lies within KOnJunctionDistance of that end, it collects the nodes leaving and arriving
// there. When another road meets there, the point is placed on that junction (fraction 0 or 1).
// The leaving nodes (start) or arriving nodes (end) are kept for OpenStart and CalculateRouteStep.
// For example, fraction 0.98, 20 units from the far end, with a side road there, becomes fraction
// 1.
void CRouteCalculation::MeetJunction(CRouteGraph::TNearestNodeInfo& aInfo, Point& aPosition, bool aNearestNode, bool aStart)
    {
    const bool atStart = aInfo.fraction < 0.5 || aInfo.node + 1 >= m_graph.NodeCount();
    const Point end = NodePosition(atStart ? aInfo.node : aInfo.node + 1);
    std::vector<uint32_t> leaving;
    std::vector<uint32_t> arriving;
    if (aNearestNode || std::hypot(double(end.x) - aPosition.x, double(end.y) - aPosition.y) <= KOnJunctionDistance)
        m_graph.NodesAt(*m_profile, end, leaving, arriving);
    // Where only the point's own road ends, it joins that road as it would anywhere along it.
    auto own = [&](uint32_t aNode) { return (aNode >> 1) == (aInfo.node >> 1); };
    // Empty lists pass all_of, so a position where no nodes were collected is not a junction.
    const bool junction = !std::all_of(leaving.begin(), leaving.end(), own) || !std::all_of(arriving.begin(), arriving.end(), own);
    if (!aNearestNode && !junction)
        return;
    // Nearest-node mode moves the route point itself onto the road end. Its distance becomes 0,
    // and heading -1 leaves the turn angle unset.
    if (aNearestNode)
        {
        aInfo.distance = 0;
        aInfo.headingDifference = -1;
        aPosition = end;
        }
    aInfo.fraction = atStart ? 0 : 1;
    aInfo.nearestX = end.x;
    aInfo.nearestY = end.y;
    // Without a junction, the point is moved but keeps the ordinary opening along its own road.
    if (junction)
        (aStart ? m_junctionLeaving : m_junctionArriving) = aStart ? std::move(leaving) : std::move(arriving);
    }

// For the point's own road, the direction follows the node's parity. For another road, the info is
// copied with that road's even node. The heading is kept only for a point far enough away, where
// JunctionInfo uses a right angle anyway, so a near point gets no angle from its own road's
// heading.
Router::TJunctionInfo CRouteCalculation::JunctionInfoAt(const CRouteGraph::TNearestNodeInfo& aInfo, uint32_t aNode, bool aStart) const
    {
    if ((aNode >> 1) == (aInfo.node >> 1))
        return JunctionInfo(aInfo, aStart, (aNode & 1) == 0);
    // Another road at the junction: the point's heading was measured against its own road.
    CRouteGraph::TNearestNodeInfo other = aInfo;
    other.node = aNode & ~1u;
    other.headingDifference = aInfo.distance >= KCompactAccessDistance ? aInfo.headingDifference : -1;
    return JunctionInfo(other, aStart, (aNode & 1) == 0);
    }

Router::TRouteCost CRouteCalculation::AccessCost(const CRouteGraph::TNearestNodeInfo& aInfo) const
    {
    const Router::TExtendedRoadType access { FeatureInfo(KAccessRoadType) };
    // The access leg is priced as a road of KAccessRoadType over the point's distance, truncated
    // to whole units.
    return m_profile->ArcCost(nullptr, access, uint32_t(aInfo.distance), true, true);
    }

void CRouteCalculation::OpenStart()
    {
    const TRouteCost access = AccessCost(m_startInfo);
    // The start is settled straight away, so no arc can later lead back into it.
    OpenNode(m_startNode, KNone, 0);
    // In range mode, the start's own access leg goes into the outline, entered at cost 0.
    if (m_rangeMode)
        AddNodeToRange(m_startNode, 0, access);
    PopNode();
    if (!m_junctionLeaving.empty())
        {
        // At a junction, the search leaves by every road there. Each arc costs the access leg plus
        // the junction into that road.
        for (const uint32_t node: m_junctionLeaving)
            OpenArc(m_startNode, CRouteGraph::TTurnArc { node, 0, Router::TTurnFlags() },
                    Saturated(uint64_t(access) + JunctionInfoAt(m_startInfo, node, true).cost));
        return;
        }
    const uint32_t forward = m_startInfo.node;
    const uint64_t forwardCost = uint64_t(access) + JunctionInfo(m_startInfo, true, true).cost;
    OpenArc(m_startNode, CRouteGraph::TTurnArc { forward, 0, Router::TTurnFlags() }, Saturated(forwardCost));
    // The backward direction exists only if the road has a second node.
    if (forward + 1 < m_graph.NodeCount())
        {
        const uint64_t backwardCost = uint64_t(access) + JunctionInfo(m_startInfo, true, false).cost;
        OpenArc(m_startNode, CRouteGraph::TTurnArc { forward + 1, 0, Router::TTurnFlags() }, Saturated(backwardCost));
        }
    }

// Estimates the cost left from the end of a node. In range mode, before StartRoute has set the
// factor, or for pseudo-nodes it is 0. For example, with factor 2.0, a distance of 1000 and a turn
// gap of 30, the estimate is floor(2.0 × 970) = 1940.
Router::TRouteCost CRouteCalculation::Heuristic(uint32_t aNode) const
    {
    double longitude = 0;
    double latitude = 0;
    if (m_rangeMode || m_estimateFactor <= 0 || aNode >= m_graph.NodeCount() || !NodeEnd(aNode, longitude, latitude))
        return 0;
    const double distance = std::min(GreatCircleDistance(longitude, latitude, m_targetLongitude[0], m_targetLatitude[0]),
                                     GreatCircleDistance(longitude, latitude, m_targetLongitude[1], m_targetLatitude[1]));
    // The roads that lead to the end road may start a little way from where the last one ended.
    const double bridged = distance - m_graph.LargestTurnGap();
    if (bridged <= 0)
        return 0;
    const double estimate = std::floor(m_estimateFactor * bridged);
    return estimate >= double(KImpassable) ? KImpassable : TRouteCost(estimate);
    }

void CRouteCalculation::OpenNode(uint32_t aNode, uint32_t aPredecessor, TRouteCost aCost)
    {
    // The queue key is the cost so far plus the estimate. The destination has none, because its
    // cost is already final.
    const TRouteCost key = Saturated(uint64_t(aCost) + (aNode == m_destinationNode ? 0 : Heuristic(aNode)));
    TNodeState& state = State(aNode);
    // A cheaper reopening overwrites the cost and predecessor and pushes a new entry. The older
    // entry stays queued until PopNode discards it.
    state.predecessor = aPredecessor;
    state.cost = aCost;
    m_queue.Push(&state, key);
    }

uint32_t CRouteCalculation::PopNode()
    {
    while (!m_queue.empty())
        {
        TNodeState* state = m_queue.Top().node;
        m_queue.Pop();
        // Entries left behind by a cheaper path come up after their node is settled.
        if (state->settled)
            continue;
        state->settled = true;
        m_steps++;
        // The node index is the state's offset in m_states.
        return uint32_t(state - m_states.data());
        }
    return KNone;
    }

double CRouteCalculation::ChargedFraction(uint32_t aNode) const
    {
    const bool forward = (aNode & 1) == 0;
    double l = 0;
    double m = 1;
    if (OnStartRoad(aNode))
        l = forward ? m_startInfo.fraction : 1 - m_startInfo.fraction;
    if (OnEndRoad(aNode))
        m = forward ? m_endInfo.fraction : 1 - m_endInfo.fraction;
    return (m < l ? 1 : m) - l;
    }

uint32_t CRouteCalculation::NodeLength(uint32_t aNode) const
    {
    const uint32_t length = m_graph.RoadOfNode(aNode).length;
    if (!OnStartRoad(aNode) && !OnEndRoad(aNode))
        return length;
    // The partial length is truncated to a whole number.
    return uint32_t(double(length) * ChargedFraction(aNode));
    }

// Prices entering aNode: the destination's access leg, or the node's charged length at its road
// type's cost.
Router::TRouteCost CRouteCalculation::NodeCost(uint32_t aNode) const
    {
    if (aNode == m_destinationNode)
        return m_destinationAccessCost;
    const uint32_t length = NodeLength(aNode);
    const uint32_t typeIndex = m_graph.RoadTypeIndex(aNode);
    const Router::TExtendedRoadType& type = (*m_graph.RoadTypeArray())[typeIndex];
    const bool authorised = m_states[aNode].authorised;
    if (m_profile->dynamicRoutingInfo)
        {
        FeatureInfo info = type.routeInfo;
        // When Apply returns true, the node is impassable for these access flags. A changed route
        // info is priced through ArcCost instead of the cached per-type weight.
        if (m_profile->dynamicRoutingInfo->Apply({ CRouteGraph::ArcHandle(aNode), true }, m_profile->vehicle.accessFlags, info))
            return KImpassable;
        if (info != type.routeInfo)
            {
            Router::TExtendedRoadType limited = type;
            limited.routeInfo = info;
            return m_profile->ArcCost(nullptr, limited, length, authorised, true);
            }
        }
    if (typeIndex >= m_profile->roadTypeWeights.size())
        return KImpassable;
    const Router::TProfileInternal::TWeightForRoadTypeIndex& weight = m_profile->roadTypeWeights[typeIndex];
    // Restricted types are passable only on nodes authorised around the route points.
    if (weight.weight == KImpassable || (weight.restricted && !authorised))
        return KImpassable;
    return Saturated(uint64_t(weight.weight) * length);
    }

// Offers target at aCost, the cost of reaching the end of aNode, plus the target's own cost and
// the turn. Arcs into settled nodes are ignored. So are arcs whose restriction mask meets the
// vehicle's flags, when it obeys one-way rules.
void CRouteCalculation::OpenArc(uint32_t aNode, const CRouteGraph::TTurnArc& aArc, uint64_t aCost)
    {
    const uint32_t target = aArc.target;
    const TNodeState& state = m_states[target];
    if (state.settled || (m_obeyOneWay && (aArc.restrictionMask & m_profile->vehicle.accessFlags) != 0))
        return;
    const TRouteCost e = NodeCost(target);
    const uint32_t turn = aArc.turnFlags.Cost(*m_profile);
    // The range outline gets the target's share before the impassable test. So a node pushed over
    // the limit still adds the part that is within reach.
    if (m_rangeMode)
        AddNodeToRange(target, aCost + turn, e);
    const uint64_t total = aCost + e + turn;
    if (total >= KImpassable)
        return;
    // A range too takes the cheaper of two ways to a node not yet settled, or what lies beyond it would
    // be reached at the dearer cost; the outline already holds the node's part for each way.
    if (state.predecessor == KNone || total < state.cost)
        OpenNode(target, aNode, TRouteCost(total));
    }

// True when the end lies behind the start on this start-road node. Reaching it from here would
// need a turn back, so the node is expanded like any other. Equal fractions do not count as
// behind.
bool CRouteCalculation::DestinationBehindStart(uint32_t aNode) const
    {
    if (!OnStartRoad(aNode))
        return false;
    return (aNode & 1) == 0 ? m_endInfo.fraction < m_startInfo.fraction : m_startInfo.fraction < m_endInfo.fraction;
    }

// Settles one node per call. It returns false once the destination is settled and the route nodes
// are stored, and true while work remains.
bool CRouteCalculation::CalculateRouteStep()
    {
    if (m_finished)
        return false;
    const uint32_t node = PopNode();
    if (node == KNone)
        throw Result(KErrorRouteStartAndEndNotConnected);
    const TRouteCost cost = m_states[node].cost;
    if (node == m_destinationNode)
        {
        m_resultCost = cost;
        // The walk follows predecessors back to the start. A missing predecessor, or a walk longer
        // than the number of states, means the chain is broken or loops.
        for (uint32_t n = node; n != m_startNode; n = m_states[n].predecessor)
            {
            if (n == KNone || m_routeNodes.size() > m_states.size())
                throw Result(KErrorCorrupt);
            m_routeNodes.push_back(n);
            }
        m_routeNodes.push_back(m_startNode);
        std::reverse(m_routeNodes.begin(), m_routeNodes.end());
        m_finished = true;
        return false;
        }
    if (cost == KImpassable)
        return true;
    const bool arrives = std::find(m_junctionArriving.begin(), m_junctionArriving.end(), node) != m_junctionArriving.end();
    // A node on the end road, or one that arrives at the end junction, leads only to the
    // destination. Its other turn arcs are not opened.
    if ((OnEndRoad(node) && !DestinationBehindStart(node)) || arrives)
        {
        const CRouteGraph::TTurnArc arrival { m_destinationNode, 0, JunctionInfoAt(m_endInfo, node, false).TurnFlags() };
        OpenArc(node, arrival, cost);
        return true;
        }
    const std::vector<CRouteGraph::TTurnArc>& arcs = m_graph.TurnArcs();
    // A node's arcs run from its firstArc up to the next entry's firstArc.
    for (uint32_t a = m_graph.Nodes()[node].firstArc; a < m_graph.Nodes()[node + 1].firstArc; a++)
        OpenArc(node, arcs[a], cost);
    return true;
    }

Router::TJunctionInfo CRouteCalculation::JunctionInfo(const CRouteGraph::TNearestNodeInfo& aInfo, bool aStart, bool aForward) const
    {
    const FeatureInfo access(KAccessRoadType);
    const uint32_t node = aForward || aInfo.node + 1 >= m_graph.NodeCount() ? aInfo.node : aInfo.node + 1;
    const FeatureInfo road = m_graph.RouteInfo(node);
    Router::TJunctionInfo junction;
    junction.inRouteInfo = aStart ? access : road;
    junction.outRouteInfo = aStart ? road : access;
    junction.minOtherRoadType = KUnknownRouteType;
    const FeatureInfo forwardInfo = m_graph.RouteInfo(aInfo.node);
    if (!forwardInfo.OneWay())
        junction.choices = 2;
    // Joining or leaving a minor road across its traffic.
    if (forwardInfo.Type() > 8)
        {
        // Which side counts as across traffic depends on the road's driving side and on which side
        // of the road the point lies.
        const bool across = forwardInfo.DriveOnLeft() ? aForward == aInfo.leftSide : aForward != aInfo.leftSide;
        if (across)
            junction.crossingCount = 1;
        }
    if (aInfo.distance >= KCompactAccessDistance)
        junction.turnAngle = std::numbers::pi / 2;
    else if (aInfo.headingDifference >= 0)
        junction.turnAngle = (aForward ? aInfo.headingDifference : 180 - aInfo.headingDifference) * std::numbers::pi / 180;
    junction.SetCostAndTime(*m_profile);
    return junction;
    }

bool CRouteCalculation::Restricted(uint32_t aNode) const
    {
    return m_profile->ArcRestrictedForIndex(CRouteGraph::ArcHandle(aNode), m_graph.RoadTypeIndex(aNode), true);
    }

/*
A route may start or end inside an area of restricted roads (private, or closed to through
traffic): the restricted roads connected to its end are opened to this search.
*/
void CRouteCalculation::AuthoriseNodeRecursively(uint32_t aNode)
    {
    // An explicit stack walks the restricted area. Already authorised and unrestricted nodes stop
    // the walk, so each restricted node is expanded once. Both directions of every reached road
    // are pushed.
    std::vector<uint32_t> stack { aNode };
    const uint32_t n = m_graph.NodeCount();
    const std::vector<CRouteGraph::TTurnArc>& arcs = m_graph.TurnArcs();
    while (!stack.empty())
        {
        const uint32_t node = stack.back();
        stack.pop_back();
        // Indices at or above NodeCount(), which include the pseudo-nodes, are skipped.
        if (node >= n || m_states[node].authorised || !Restricted(node))
            continue;
        State(node).authorised = true;
        for (uint32_t a = m_graph.Nodes()[node].firstArc; a < m_graph.Nodes()[node + 1].firstArc; a++)
            {
            stack.push_back(arcs[a].target);
            stack.push_back(arcs[a].target ^ 1);
            }
        }
    }

// Expects a cleared calculation, which CRouteGraph::Range gives by building a new one. There is no
// destination and Heuristic returns 0, so nodes settle in order of true cost until the queue is
// empty.
Outline CRouteCalculation::Range(const RoutePointInternal& aPoint, uint32_t aLimit)
    {
    m_rangeLimit = aLimit;
    m_rangeMode = true;
    m_startInfo = m_graph.NearestNode(*m_profile, aPoint, true);
    m_startPosition = aPoint.point;
    m_hasEnd = false;
    MeetJunction(m_startInfo, m_startPosition, false, true);
    AuthoriseNodeRecursively(m_startInfo.node);
    for (const uint32_t node: m_junctionLeaving)
        AuthoriseNodeRecursively(node);
    State(m_startNode).authorised = true;
    OpenStart();
    const std::vector<CRouteGraph::TTurnArc>& arcs = m_graph.TurnArcs();
    for (uint32_t node = PopNode(); node != KNone; node = PopNode())
        {
        const TRouteCost cost = m_states[node].cost;
        // A node reached at or past the limit is not expanded. OpenArc has already added its share
        // of the outline.
        if (cost >= aLimit)
            continue;
        for (uint32_t a = m_graph.Nodes()[node].firstArc; a < m_graph.Nodes()[node + 1].firstArc; a++)
            OpenArc(node, arcs[a], cost);
        }
    return Router::IsochroneToPolygon(m_rangeOutline);
    }

void CRouteCalculation::AddNodeToRange(uint32_t aNode, uint64_t aEntryCost, uint64_t aNodeCost)
    {
    const Contour contour = NodeContour(aNode, nullptr);
    // A node that is fully within the limit adds its whole geometry. One that is entered in time
    // but left too late adds a part, given its cost and the budget left. For example, limit 100,
    // entry 80 and node cost 40 pass 40 and 20. Impassable and zero-cost nodes past the limit add
    // nothing.
    if (aNodeCost != KImpassable && aEntryCost + aNodeCost <= m_rangeLimit)
        m_rangeOutline.AppendContour() = contour;
    else if (aEntryCost < m_rangeLimit && aNodeCost != KImpassable && aNodeCost > 0)
        Router::AppendPartContour(m_rangeOutline.AppendContour(), contour.ContourByIndex(0), double(aNodeCost),
                                  double(m_rangeLimit) - double(aEntryCost));
    }

} // namespace HalvorineCore::Compact
