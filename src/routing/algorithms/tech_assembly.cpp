// TECH route assembly: the search read back from the meeting node into arcs, the shortcuts among
// them expanded into the route's nodes (each one directed road), and those turned into route
// segments between the connectors to the two route points.
#include "routing/algorithms/tech_router.h"

#include <algorithm>
#include <cmath>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "routing/algorithms/detail/reversed_contour.h"
#include "routing/algorithms/detail/tech_detail.h"
#include "routing/junction.h"
#include "routing/road_type.h"
#include "routing/route.h"
#include "routing/route_builder.h"

namespace HalvorineCore {

namespace {

// A route of more arcs than this after expansion comes from shortcuts that loop.
constexpr size_t KMaxExpansions = size_t(1) << 24;
// Divides a connector's cost into the time given to its segment in AppendRoute: a connector cost
// of 1138 becomes 2.
constexpr double KCostUnitsPerSecond = 569;

// Rounds each coordinate to the nearest integer, halves away from zero, so (2.5, -2.5) becomes (3,
// -3).
OutlinePoint RoundedRoutePoint(const Point2<double>& aPoint)
    {
    return OutlinePoint(int32_t(std::lround(aPoint.x)), int32_t(std::lround(aPoint.y)));
    }

/** Through the projection of the map's main database: routes are measured as the map is. */
double RouteLength(const MPath& aPath, const CMap* aMap)
    {
    const CMapDataBase* dataBase = aMap ? aMap->Db() : nullptr;
    if (!dataBase)
        throw Result(KErrorGeneral);
    return TechDetail::SphericalLength(aPath, *dataBase);
    }

/** The fractional position on aGeometry of its point nearest aPoint. */
double NearestFractionalPosition(const Contour& aGeometry, const Point2<double>& aPoint)
    {
    // Only the position is asked for. Positions count points: 1.5 lies halfway between the second
    // and third points.
    double position = 0;
    aGeometry.DistanceFromPoint(aPoint, nullptr, nullptr, nullptr, nullptr, &position, true);
    return position;
    }

} // namespace

// Fills m_routeNodes from the two search trees: the forward arcs are read back from the meeting
// node and reversed, the backward ones follow from the meeting node on, so all run start to end
// before each is expanded.
Result CTECHRouterForProfile::CreateRouteArcArray()
    {
    m_routeNodes.clear();
    if (!m_forwardMeeting || !m_backwardMeeting)
        return KErrorNotFound;
    std::vector<int64_t> arcs;
    // Each step back leads to a node settled earlier, so a walk longer than its map comes from damaged data.
    const auto walkBack = [&](TSearchNode* aNode, bool aForward) -> bool
        {
        const int direction = aForward ? 0 : 1;
        size_t steps = 0;
        // The walk ends at the first node whose predecessor is not a positive arc id.
        for (TSearchNode* node = aNode; node->predecessor > 0;)
            {
            if (++steps > m_met[direction])
                return false;
            arcs.push_back(node->predecessor);
            // The forward search reached a node along an arc from its from end, the backward
            // search from its to end.
            const TArcRef arc = Arc(node->predecessor, false);
            TSearchSlot* slot = m_slots.Find(aForward ? arc->from : arc->to);
            if (!slot || !slot->searches[direction].met)
                return false;
            node = &slot->searches[direction];
            }
        return true;
        };
    if (!walkBack(m_forwardMeeting, true))
        return KErrorCorrupt;
    std::reverse(arcs.begin(), arcs.end());
    if (!walkBack(m_backwardMeeting, false))
        return KErrorCorrupt;
    // With no arcs, the meeting node was reached straight from both route points and is the whole
    // route.
    if (arcs.empty())
        m_routeNodes.push_back(Node(m_forwardMeeting->node->id, false));
    m_expansions = 0;
    for (const int64_t arc: arcs)
        ExpandArc(arc);
    return KErrorNone;
    }

// Depth first, with the second child pushed before the first so the first is expanded first: a
// shortcut of c1 (x then y) and c2 gives the nodes of x, y, c2 in order.
void CTECHRouterForProfile::ExpandArc(int64_t aId)
    {
    // Iteratively, so that deeply nested shortcuts in damaged data cannot exhaust the stack.
    std::vector<int64_t> pending { aId };
    while (!pending.empty())
        {
        if (++m_expansions > KMaxExpansions)
            throw Result(KErrorCorrupt);
        const TArcRef arc = Arc(pending.back(), false);
        pending.pop_back();
        if (arc->firstChild != 0)
            {
            pending.push_back(arc->secondChild);
            pending.push_back(arc->firstChild);
            continue;
            }
        // Consecutive arcs share a node, so only the first arc adds its from node and each arc
        // adds its to node.
        if (m_routeNodes.empty())
            m_routeNodes.push_back(Node(arc->from, false));
        m_routeNodes.push_back(Node(arc->to, false));
        }
    }

// Appends one leg: a connector from the start point when it lies off its road, a segment for each
// route node, and a connector to the end point.
void CTECHRouterForProfile::AppendRoute(Route& aRoute)
    {
    if (m_routeNodes.empty() || !m_startNode)
        return;
    RouteBuilder builder(aRoute);
    Contour previous;
    const int section = builder.NextLeg(previous);
    const TEndPoint& start = m_endPoints[0];
    const TEndPoint& end = m_endPoints[1];
    const CMap* map = Map().get();
    const auto connector = [&](const TEndPoint& aEnd, bool aAtStart, Contour& aLine) -> bool
        {
        // NaN compares unequal too, and makes a connector.
        if (aEnd.point.x == aEnd.nearestPoint.x && aEnd.point.y == aEnd.nearestPoint.y)
            return false;
        // Each line runs the way the route travels: point to road at the start, road to point at
        // the end.
        aLine = Contour();
        aLine.AppendPointEvenIfSame(RoundedRoutePoint(aAtStart ? aEnd.point : aEnd.nearestPoint));
        aLine.AppendPointEvenIfSame(RoundedRoutePoint(aAtStart ? aEnd.nearestPoint : aEnd.point));
        return true;
        };
    // The type the connector cost was priced with when the end points were set up.
    const FeatureInfo serviceRoad { FeatureType(TechDetail::KServiceRoad) };

    Contour line;
    if (connector(start, true, line))
        {
        builder.AppendSegment(Router::TJunctionInfo(), String(), String(), line, String(), String(), String(), serviceRoad,
                              RouteLength(line, map), double(start.connectorCost) / KCostUnitsPerSecond, section);
        previous = line;
        }

    const size_t n = m_routeNodes.size();
    for (size_t i = 0; i < n; i++)
        {
        const TNode& node = *m_routeNodes[i];
        const std::unique_ptr<MapObject> own = LoadRoad(uint64_t(node.road));
        if (own->Contours() == 0)
            throw Result(KErrorCorrupt);
        const ContourView points = own->ContourByIndex(0);
        Contour geometry(points.Closed());
        geometry.AppendContour(points);
        // A node that runs against its road's geometry is reversed, so that every piece runs the
        // way the route travels.
        if (node.flags & TNode::KAgainstGeometry)
            geometry = ReversedContour(geometry);
        // Only the first and last pieces, or the single node, are cut at the nearest points: a
        // first node of five points with its start at 1.5 runs from 1.5 to 4.
        if (i == 0 || m_singleNode || i == n - 1)
            {
            const double from = i == 0 || m_singleNode ? NearestFractionalPosition(geometry, start.nearestPoint) : 0;
            const double to = m_singleNode || i == n - 1 ? NearestFractionalPosition(geometry, end.nearestPoint) : double(geometry.Points() - 1);
            geometry = geometry.SubContourBetweenFractionalPoints(from, to);
            }
        // An empty piece, as when the nearest point is the road's last point, adds no segment and
        // leaves previous as it was.
        if (geometry.Length() == 0)
            continue;
        const double length = RouteLength(geometry, map);
        Turn turn;
        Router::TJunctionInfo junction;
        const MapObject* outRoad = nullptr;
        const ContourView in = previous.ContourByIndex(0);
        CreateTurn(turn, junction, geometry.Point(0).ToPoint(), previous.Points() ? &in : nullptr, geometry.ContourByIndex(0), &outRoad, nullptr,
                   nullptr);
        String name;
        String ref;
        String destination;
        Router::TExtendedRoadType type { FeatureInfo(FeatureType(TechDetail::KUnclassifiedRoad)) };
        if (outRoad)
            {
            ReadRoadLabels(*outRoad, locale, name, ref, destination);
            type = Router::TExtendedRoadType(*outRoad);
            }
        if (m_tableVersion >= 4)
            type.routeInfo = own->FeatureInfo();
        else if (type.routeInfo.Route())
            {
            // Older tables keep the gradient as a digit in the road's attribute "_g".
            const Text gradient = own->StringAttributes().Attribute(String("_g"));
            // One character only, else gradient 0: its offset from '0', masked to three bits,
            // replaces the gradient bits at bit 23, so "5" puts 5 there.
            uint32_t bits = 0;
            if (gradient.Length() == 1)
                bits = uint32_t(gradient[0] - '0') & 7;
            type.routeInfo = FeatureInfo::FromWord((type.routeInfo.Word() & ~FeatureInfo::KGradientMask) | bits << 23);
            }
        builder.AppendSegment(junction, String(), String(), geometry, name, ref, destination, type.routeInfo, length, SegmentTime(length, type),
                              section);
        previous = geometry;
        }

    // Unlike the start connector, the end connector gets a turn made into it from the last piece.
    if (connector(end, false, line))
        {
        Turn turn;
        Router::TJunctionInfo junction;
        const ContourView in = previous.ContourByIndex(0);
        CreateTurn(turn, junction, line.Point(0).ToPoint(), previous.Points() ? &in : nullptr, line.ContourByIndex(0), nullptr, nullptr, nullptr);
        builder.AppendSegment(junction, String(), String(), line, String(), String(), String(), serviceRoad, RouteLength(line, map),
                              double(end.connectorCost) / KCostUnitsPerSecond, section);
        }
    }

// Under 1 after rounding takes no time; a missing or non-positive profile speed makes the segment
// impassable, and a lower speed limit on the road caps it. 100 at speed 36 takes 100 / (36 ×
// 0.2777…) = 10.
double CTECHRouterForProfile::SegmentTime(double aLength, const Router::TExtendedRoadType& aType) const
    {
    const double m = std::round(aLength);
    if (m < 1)
        return 0;
    const unsigned row = aType.WeightIndex();
    double speed = row < profileInternal.weights.size() ? profileInternal.weights[row].speed : 0;
    if (speed <= 0)
        return Router::KImpassableTime;
    const FeatureInfo info = aType.routeInfo;
    if (info.Route() && info.SpeedLimit() != 0 && info.SpeedLimit() < speed)
        speed = info.SpeedLimit();
    return m / (speed * 0.2777777777777778);
    }

void CTECHRouterForProfile::AppendRouteGeometry(Contour&, std::vector<Router::TArcAndDirection>*, const LRPoint*)
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore
