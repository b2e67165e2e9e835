// The route found on the compact graph as geometry: each node's road cut at the route points,
// made into route segments with their turns, or into a plain line with the arcs it runs along.
#include <cmath>
#include <memory>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/algorithms/detail/reversed_contour.h"
#include "routing/openlr_road.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/router.h"

namespace HalvorineCore::Compact {

namespace {

// An access leg shorter than this (metres) makes no segment of its own.
constexpr double KShortestAccessLeg = 10;
// Road type given to the access legs between the route points and their roads in the assembled
// route; it has the same value as the type the search prices those legs with.
constexpr FeatureType KAccessLegType = 22;

// std::lround rounds halves away from zero, so (2.5, -2.5) becomes (3, -3).
OutlinePoint RoundedPoint(double aX, double aY)
    {
    return OutlinePoint(Point(int32_t(std::lround(aX)), int32_t(std::lround(aY))));
    }

// Access legs have no stored road length, so their length is measured over all the points of their
// geometry.
double ContourLength(const CMapDataBase& aDataBase, const Contour& aContour)
    {
    const OutlinePoint* points = aContour.PointVector().data();
    return Router::ArcDistance(aDataBase, points, points + aContour.Points());
    }

/** The fractional point index of the point of aContour nearest (aX, aY). */
double FractionalIndex(const Contour& aContour, double aX, double aY)
    {
    double position = 0;
    aContour.DistanceFromPoint(Point2<double>(aX, aY), nullptr, nullptr, nullptr, nullptr, &position, true);
    return position;
    }

} // namespace

// Builds the geometry of one node in its direction of travel. The start pseudo-node runs from the
// start point to its nearest point on the road. The destination pseudo-node runs from the end's
// nearest point to the end point. A road node takes its road's first contour, cut where the route
// points meet it. When aSplits is given, each cut that falls between two vertices adds three
// points: the vertex before the cut, the cut point and the vertex after it.
Contour CRouteCalculation::NodeContour(uint32_t aNode, std::vector<std::array<OutlinePoint, 3>>* aSplits) const
    {
    Contour contour;
    if (aNode == m_startNode)
        {
        contour.AppendPointEvenIfSame(OutlinePoint(m_startPosition));
        contour.AppendPointEvenIfSame(RoundedPoint(m_startInfo.nearestX, m_startInfo.nearestY));
        return contour;
        }
    if (aNode == m_destinationNode)
        {
        contour.AppendPointEvenIfSame(RoundedPoint(m_endInfo.nearestX, m_endInfo.nearestY));
        contour.AppendPointEvenIfSame(OutlinePoint(m_endPosition));
        return contour;
        }
    const std::unique_ptr<MapObject> road = m_graph.DataBase().LoadObjectById(m_graph.RoadOfNode(aNode).id);
    // A road that cannot be loaded or has no geometry counts as corrupt data, not as a missing
    // route.
    if (!road || road->Contours() == 0)
        throw Result(KErrorCorrupt);
    const ContourView view = road->ContourByIndex(0);
    contour = Contour(view.Closed());
    contour.AppendContour(view);

    // The cuts, in the order of the road's geometry: from F on, up to T.
    const bool forward = (aNode & 1) == 0;
    const bool start = OnStartRoad(aNode);
    const bool end = OnEndRoad(aNode);
    const CRouteGraph::TNearestNodeInfo* from = nullptr;
    const CRouteGraph::TNearestNodeInfo* to = nullptr;
    // Going forward, the route leaves the start point and runs on towards the end point. The end
    // is a cut only if it lies further along than the start. For example, start 0.3 and end 0.7
    // keep the part from 0.3 to 0.7. With end 0.2 there is no upper cut, so the part from 0.3 runs
    // to the road's last point.
    if (forward)
        {
        from = start ? &m_startInfo : nullptr;
        if (end && (!start || m_endInfo.fraction > m_startInfo.fraction))
            to = &m_endInfo;
        }
    else
        {
        to = start ? &m_startInfo : nullptr;
        if (end && (!start || m_startInfo.fraction > m_endInfo.fraction))
            from = &m_endInfo;
        }
    // A contour with fewer than two points has no segment to cut.
    if ((from || to) && contour.Points() >= 2)
        {
        if (from)
            {
            const double t = FractionalIndex(contour, from->nearestX, from->nearestY);
            const Contour before = contour;
            contour = before.SubContourBetweenFractionalPoints(t, double(before.Points() - 1));
            // A whole-number t cuts exactly at a vertex, so the geometry does not bend there and
            // nothing is recorded. For t = 2.4, the triple is the old point 2, the cut point, and
            // the new point 1, which is the old point 3.
            if (aSplits && t != std::floor(t) && contour.Points() >= 2)
                aSplits->push_back({ before.Point(unsigned(t)), contour.Point(0), contour.Point(1) });
            }
        if (to)
            {
            // u is measured on the contour already cut at F, so it counts from the new first
            // point.
            const double u = FractionalIndex(contour, to->nearestX, to->nearestY);
            const Contour before = contour;
            contour = before.SubContourBetweenFractionalPoints(0, u);
            const unsigned last = contour.Points() - 1;
            // The triple needs the vertex that followed the cut in the uncut contour, so that
            // vertex must exist.
            if (aSplits && u != std::floor(u) && contour.Points() >= 2 && unsigned(u) + 1 < before.Points())
                aSplits->push_back({ contour.Point(last - 1), contour.Point(last), before.Point(unsigned(u) + 1) });
            }
        }
    // Reversing backward nodes makes every returned contour start where travel on that node
    // begins.
    return forward ? contour : ReversedContour(contour);
    }

// Turns m_routeNodes, which runs from the start pseudo-node to the destination, into route
// segments on a single leg. Each segment gets the turn from the previous geometry into its own.
void CRouteCalculation::AppendRoute(Router::CRouter& aRouter, Route& aRoute) const
    {
    // If no route was found or Clear has run since, nothing is appended.
    if (m_routeNodes.empty())
        return;
    RouteBuilder builder(aRoute);
    Contour previous;
    const int section = builder.NextLeg(previous);
    // splits collects the cut triples of every node so far, and the whole list goes to each
    // CreateTurn call.
    std::vector<std::array<OutlinePoint, 3>> splits;
    const CMapDataBase& dataBase = m_graph.DataBase();
    for (const uint32_t node: m_routeNodes)
        {
        const Contour contour = NodeContour(node, &splits);
        const bool pseudo = node == m_startNode || node == m_destinationNode;
        double length = 0;
        if (pseudo)
            {
            // A skipped access leg leaves previous unchanged, so the next turn is measured from
            // the last geometry that was kept.
            if (contour.Points() == 0)
                continue;
            length = ContourLength(dataBase, contour);
            if (length < KShortestAccessLeg)
                continue;
            }
        else
            length = NodeLength(node);

        Turn turn;
        Router::TJunctionInfo junction;
        const MapObject* road = nullptr;
        const ContourView in = previous.ContourByIndex(0);
        // The turn happens at the first point of this node's geometry. An empty geometry gives a
        // default point.
        const Point junctionPoint = contour.Points() ? contour.Point(0).ToPoint() : Point();
        // The first segment has no incoming geometry. CreateTurn fills turn and junction and may
        // set road, which supplies the labels below.
        aRouter.CreateTurn(turn, junction, junctionPoint, previous.Points() ? &in : nullptr, contour.ContourByIndex(0), &road, &splits,
                           nullptr);
        const Router::TExtendedRoadType roadType = pseudo ? Router::TExtendedRoadType(FeatureInfo(KAccessLegType)) : m_graph.RoadType(node);
        const void* arc = pseudo ? nullptr : CRouteGraph::ArcHandle(node);
        // The time comes from the length rounded to the nearest whole unit. Access legs pass a
        // null arc handle and the access road type.
        const double time = aRouter.profileInternal.ArcTime(arc, roadType, int32_t(std::lround(length)), true);
        String name;
        String ref;
        String destination;
        if (road)
            {
            ReadRoadLabels(*road, aRouter.locale, name, ref, destination);
            }
        builder.AppendSegment(junction, turn.junctionName, turn.junctionRef, contour, name, ref, destination, roadType.routeInfo, length,
                              time, section);
        previous = contour;
        }
    }

// Appends the route's points in travel order. When aArcs is given, it also appends the arc handle
// of each road node. When aLocationReference is given, the route must match it or the call throws
// KErrorTrafficRouteNotMatched.
void CRouteCalculation::AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs,
                                            const LRPoint* aLocationReference) const
    {
    double total = 0;
    for (const uint32_t node: m_routeNodes)
        {
        const Contour contour = NodeContour(node, nullptr);
        const bool pseudo = node == m_startNode || node == m_destinationNode;
        if (aLocationReference)
            {
            // The access legs have no road class of their own; only roads are held to the reference's.
            if (!pseudo)
                {
                // A class number above the reference's lowestFunctionalRoadClassToNextPoint fails
                // the match.
                const int32_t roadClass = OpenLR::RoadClassAndFormOfWayFromFeatureInfo(m_graph.RouteInfo(node)).first;
                if (roadClass > aLocationReference->lowestFunctionalRoadClassToNextPoint)
                    throw Result(KErrorTrafficRouteNotMatched);
                }
            // The total includes the access legs, because the reference distance runs between the
            // route points themselves.
            total += ContourLength(m_graph.DataBase(), contour);
            }
        for (unsigned i = 0; i < contour.Points(); i++)
            aContour.AppendPoint(contour.Point(i));
        if (aArcs && !pseudo)
            aArcs->push_back({ CRouteGraph::ArcHandle(node), true });
        }
    if (aLocationReference && aLocationReference->distanceToNextPoint > 0)
        {
        const double expected = aLocationReference->distanceToNextPoint;
        // The tolerance is 10% of the expected distance, but never less than 50. For example, 300
        // allows 250 to 350, and 1000 allows 900 to 1100.
        if (std::fabs(total - expected) > std::max(0.1 * expected, 50.0))
            throw Result(KErrorTrafficRouteNotMatched);
        }
    }

// The graph's side of a calculation: one kept for assembly, one of its own for each range.

void CRouteGraph::CalculateRoute(const Router::TProfileInternal& aProfile, const RoutePointInternal& aStart, const RoutePointInternal& aEnd,
                                 bool aNearestNode, uint64_t* aCost, RouteCreationData* aData)
    {
    if (aCost)
        *aCost = 0;
    if (aData)
        *aData = RouteCreationData();
    // Reusing the calculation keeps its state arrays allocated. Clear resets only the states the
    // last search touched.
    if (m_calculation)
        m_calculation->Clear(aProfile);
    else
        m_calculation = std::make_unique<CRouteCalculation>(*this, aProfile);
    m_calculation->StartRoute(aStart, aEnd, aNearestNode);
    // Each step settles one node. The loop ends when the destination is settled, and a search that
    // runs out of nodes throws KErrorRouteStartAndEndNotConnected.
    while (m_calculation->CalculateRouteStep())
        {
        }
    if (aCost)
        *aCost = m_calculation->ResultCost();
    }

void CRouteGraph::AppendRoute(Router::CRouter& aRouter, Route& aRoute)
    {
    // Assembly reads the nodes kept by the last CalculateRoute, so this must be called after one.
    if (!m_calculation)
        throw Result(KErrorNoRoute);
    m_calculation->AppendRoute(aRouter, aRoute);
    }

void CRouteGraph::AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference)
    {
    if (!m_calculation)
        throw Result(KErrorNoRoute);
    m_calculation->AppendRouteGeometry(aContour, aArcs, aLocationReference);
    }

Outline CRouteGraph::Range(const Router::TProfileInternal& aProfile, const RoutePointInternal& aPoint, uint32_t aLimit)
    {
    // Ranges use a calculation of their own, so the one kept for AppendRoute and
    // AppendRouteGeometry is left untouched.
    CRouteCalculation calculation(*this, aProfile);
    return calculation.Range(aPoint, aLimit);
    }

} // namespace HalvorineCore::Compact
