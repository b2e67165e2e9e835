// Turning the nodes of a calculated A* leg into route segments with their turns, or into a
// plain line with the arcs it runs along.
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/detail/astar_geometry.h"
#include "routing/dynamic_routing_info.h"
#include "routing/openlr_road.h"
#include "routing/route.h"
#include "routing/route_builder.h"

namespace HalvorineCore::AStar {

/**
The road objects of the arcs of a leg being assembled, each read from its database once: a road
runs along several arcs, and its points, names and FeatureInfo are all wanted. Lives as long as
one AppendRoute.
*/
class TLegRoads
    {
    public:
    /** The arc's road, as TArc::LoadMapObject gives it: null without a database, for id 0 or when it is not found. */
    const MapObject* Road(const TArc& aArc)
        {
        if (aArc.id == 0 || !aArc.dataBase)
            return nullptr;
        const auto [entry, added] = m_roads.try_emplace({ aArc.dataBase, aArc.id });
        if (added)
            entry->second = aArc.LoadMapObject();
        return entry->second.get();
        }
    /** The arc's points running away from aFrom, as ArcGeometryFrom gives them. */
    Contour GeometryFrom(const TArc& aArc, const Point& aFrom)
        {
        return GeometryAwayFrom(aArc.GetContour(aArc.ContourNeedsRoad() ? Road(aArc) : nullptr), aFrom);
        }
    /** The FeatureInfo of the arc's road object; the default one when it has none. */
    FeatureInfo RoadFeatureInfo(const TArc& aArc)
        {
        const MapObject* road = Road(aArc);
        return road ? road->FeatureInfo() : FeatureInfo();
        }

    private:
    std::map<std::pair<const CMapDataBase*, uint64_t>, std::unique_ptr<MapObject>> m_roads;
    };

namespace {

/**
The network's own arc that a route arc stands for: a split arc's parent, through every split of it,
or null for an access arc. Split and access arcs go when the calculation ends, so nothing kept
after it (a speed limit, say) may name them.
*/
const TArc* NetworkArcOf(const CRouteInfo& aNetwork, const TArc* aArc)
    {
    while (aArc && aArc->temporaryContour)
        {
        const TArc* parent = nullptr;
        for (const auto& record: aNetwork.TemporaryData())
            if (aArc == &record->firstArc || aArc == &record->secondArc)
                {
                parent = record->parentArc;
                break;
                }
        aArc = parent;
        }
    return aArc;
    }

} // namespace

RouteExtension CRouter::Extension(CNode* aEnd, const CNode* aNeighbour, TLegRoads& aRoads) const
    {
    RouteExtension extension;
    const CNode* current = aEnd;
    const CNode* avoid = aNeighbour;
    // Each step moves on along a node of exactly one way on, which a network of n arcs cannot
    // offer more than n times without coming back to the end.
    for (size_t step = 0; step <= m_network->Arcs().size() + m_network->TemporaryData().size() * 2; step++)
        {
        const TArc* way = nullptr;
        unsigned ways = 0;
        for (size_t i = 0; i < current->arcs.size() && ways < 2; i++)
            if (current->arcs[i]->OtherNode(current) != avoid)
                {
                way = current->arcs[i];
                ways++;
                }
        if (ways != 1)
            break;
        const CNode* next = way->OtherNode(current);
        if (next == aEnd)
            return RouteExtension();
        extension.length += way->length;
        const FeatureInfo info = aRoads.RoadFeatureInfo(*way);
        if (step == 0)
            extension.firstFeatureInfo = info;
        extension.lastFeatureInfo = info;
        const Contour geometry = aRoads.GeometryFrom(*way, current->position);
        if (geometry.Points() >= 2)
            for (unsigned i = step == 0 ? 0 : 1; i < geometry.Points(); i++)
                extension.path.AppendPointEvenIfSame(geometry.Point(i));
        avoid = current;
        current = next;
        }
    return extension;
    }

void CRouter::AppendRoute(Route& aRoute)
    {
    const size_t n = m_routeNodes.size();
    if (n < 2)
        return;
    RouteBuilder builder(aRoute);
    TLegRoads roads;
    const bool firstLeg = aRoute.Segments().empty();
    if (firstLeg)
        {
        RouteExtension start = Extension(m_routeNodes[0], m_routeNodes[1], roads);
        start.path = ReversedContour(start.path);
        std::swap(start.firstFeatureInfo, start.lastFeatureInfo);
        builder.SetStartExtension(start);
        }
    builder.SetEndExtension(Extension(m_routeNodes[n - 1], m_routeNodes[n - 2], roads));

    Contour previous;
    const int section = builder.NextLeg(previous);

    // A start laid back along the heading begins with a metre of access arc, which makes no
    // stretch of its own unless it is most of a short route.
    const size_t first = m_startHeading && n >= 4 ? 2 : 1;
    for (size_t i = first; i < n; i++)
        {
        const CNode* from = m_routeNodes[i - 1];
        const TArc& arc = *m_routeNodes[i]->predecessor;
        const Contour geometry = roads.GeometryFrom(arc, from->position);
        Turn turn;
        Router::TJunctionInfo junction;
        const MapObject* road = nullptr;
        const ContourView in = previous.ContourByIndex(0);
        const Point junctionPoint = geometry.Points() ? geometry.Point(0).ToPoint() : from->position;
        CreateTurn(turn, junction, junctionPoint, previous.Points() ? &in : nullptr, geometry.ContourByIndex(0), &road,
                   &m_network->SplitPoints(), nullptr);
        if (!road)
            road = roads.Road(arc);
        String name;
        String ref;
        String destination;
        if (road)
            {
            ReadRoadLabels(*road, locale, name, ref, destination);
            }
        const Router::TExtendedRoadType& roadType = RoadType(arc, from);
        const bool forwards = from == arc.startNode;
        const double time = profileInternal.ArcTime(&arc, roadType, int32_t(arc.length), forwards);
        builder.AppendSegment(junction, turn.junctionName, turn.junctionRef, geometry, name, ref, destination, roadType.routeInfo,
                              double(arc.length), time, section);
        previous = geometry;
        }
    }

void CRouter::AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference)
    {
    const CMapDataBase* lengthDataBase = map && map->Db() ? map->Db() : m_network->DataBases().front();
    double total = 0;
    for (size_t i = 1; i < m_routeNodes.size(); i++)
        {
        const CNode* from = m_routeNodes[i - 1];
        const TArc* arc = m_routeNodes[i]->predecessor;
        if (!arc)
            throw Result(KErrorGeneral);
        bool forwards = true;
        const Contour geometry = ArcGeometryFrom(*arc, from->position, &forwards);
        for (unsigned p = 0; p < geometry.Points(); p++)
            aContour.AppendPoint(geometry.Point(p));
        if (aLocationReference)
            {
            const int32_t roadClass = OpenLR::RoadClassAndFormOfWayFromFeatureInfo(RoadType(*arc, from).routeInfo).first;
            if (aLocationReference->lowestFunctionalRoadClassToNextPoint < roadClass)
                throw Result(KErrorTrafficRouteNotMatched);
            const OutlinePoint* points = geometry.PointVector().data();
            total += Router::ArcDistance(*lengthDataBase, points, points + geometry.Points());
            }
        if (aArcs)
            if (const TArc* road = NetworkArcOf(*m_network, arc))
                {
                // Both parts of a road split twice, at each end of a short leg, stand for it once.
                const Router::TArcAndDirection step { road, forwards };
                if (aArcs->empty() || aArcs->back() != step)
                    aArcs->push_back(step);
                }
        }
    if (aLocationReference && aLocationReference->distanceToNextPoint > 0)
        {
        const double expected = aLocationReference->distanceToNextPoint;
        if (std::fabs(total - expected) > std::max(0.1 * expected, 50.0))
            throw Result(KErrorTrafficRouteNotMatched);
        }
    }

} // namespace HalvorineCore::AStar
