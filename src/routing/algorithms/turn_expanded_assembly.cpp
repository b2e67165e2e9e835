// The route found on the turn-expanded graph as output: route segments with their turns and
// names, one per node, or a plain line with the arcs it runs along, checked against a location
// reference when one is given.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/detail/reversed_contour.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/dynamic_routing_info.h"
#include "routing/openlr_road.h"
#include "routing/route.h"
#include "routing/route_builder.h"

namespace HalvorineCore {

namespace {

// A route-point connector shorter than this (metres) is left out of the route.
constexpr uint32_t KShortestConnector = 10;
// The traffic-light bit of the turn flags.
constexpr uint8_t KTeTrafficLight = 0x08;

/** The names of one road object, read again only when the route moves onto another object. */
class TRoadLabels
    {
    public:
    /** Loads the node's object unless it is the one held. */
    void Refresh(const CRoadNode& aNode, const std::string& aLocale)
        {
        // Returns early only when an object is already held for the same id; m_valid makes the
        // first call load even when the id is 0.
        if (m_valid && aNode.mapObjectId == m_id)
            return;
        // Everything is cleared before loading, so a failed or skipped load leaves empty names and
        // a null Object(), never the previous road's.
        m_valid = true;
        m_id = aNode.mapObjectId;
        m_object.reset();
        name = String();
        ref = String();
        destination = String();
        // An id of 0, or a node with no database, has nothing to load, so the labels stay empty.
        if (m_id == 0 || !aNode.dataBase)
            return;
        m_object = aNode.dataBase->LoadObjectById(m_id);
        if (!m_object)
            return;
        ReadRoadLabels(*m_object, aLocale, name, ref, destination);
        }
    // Null when nothing was loaded; the object lives until Refresh moves to another id.
    const MapObject* Object() const { return m_object.get(); }

    String name;
    String ref;
    String destination;

    private:
    bool m_valid = false;
    uint64_t m_id = 0;
    std::unique_ptr<MapObject> m_object;
    };

} // namespace

bool CTurnExpandedRouter::IgnoreFirstNode() const
    {
    // A first node shorter than 10 metres, such as a 7-metre connector from the start point, is
    // left out; false on an empty route.
    return !route.empty() && (*nodes)[route.front()].length < KShortestConnector;
    }

bool CTurnExpandedRouter::IgnoreLastNode() const
    {
    return !route.empty() && (*nodes)[route.back()].length < KShortestConnector;
    }

void CTurnExpandedRouter::AppendRoute(Route& aRoute)
    {
    if (route.empty())
        return;
    RouteBuilder builder(aRoute);
    Contour previous;
    const int section = builder.NextLeg(previous);
    const size_t first = IgnoreFirstNode() ? 1 : 0;
    // The size check keeps end from falling below first: a one-node route whose node is short
    // gives first 1 and end 1, so no segment is added.
    const size_t end = route.size() - (IgnoreLastNode() && route.size() > first ? 1 : 0);
    TRoadLabels roadLabels;
    const CRoadNode* previousNode = nullptr;
    for (size_t i = first; i < end; i++)
        {
        const CRoadNode& node = (*nodes)[route[i]];
        roadLabels.Refresh(node, locale);
        const FeatureInfo featureInfo = node.roadTypeIndex < roadTypes->size() ? (*roadTypes)[node.roadTypeIndex].routeInfo : FeatureInfo();
        // The held object is passed so NodeContour can reuse it; the contour is reversed when the
        // node travels against its points.
        Contour contour = NodeContour(route[i], roadLabels.Object());
        if (!RunsAlongContour(route[i], contour))
            contour = ReversedContour(contour);
        // A connector to the end point runs from its road to the point, against its own direction.
        if (previous.Points() && contour.Points() && previous.PointVector().back() != contour.PointVector().front())
            contour = ReversedContour(contour);

        // The junction's roads by id, which CreateTurn loads from the main database; where one
        // comes from another database, CreateTurn finds the roads at the junction itself.
        Router::TurnContextOverrides context;
        // Starts true only after the first segment; add clears it when any junction road comes
        // from a database other than the map's main one, and then CreateTurn gets no context.
        bool overrides = previousNode != nullptr;
        if (previousNode)
            {
            const CMapDataBase* main = map ? map->Db() : nullptr;
            auto add = [&](const CRoadNode& aNode)
                {
                if (aNode.mapObjectId == 0)
                    return;
                overrides = overrides && aNode.dataBase == main;
                // Each id is listed once, since several nodes may belong to the same road object.
                if (std::find(context.ids.begin(), context.ids.end(), aNode.mapObjectId) == context.ids.end())
                    context.ids.push_back(aNode.mapObjectId);
                };
            add(*previousNode);
            // The junction's roads are those reached by each turn arc leaving the previous node.
            for (size_t a = 0; a < previousNode->outArcs.size(); a++)
                add((*nodes)[turnArcs[previousNode->outArcs[a]].toNode]);
            // Read from the first leaving arc only; with no leaving arcs there is no traffic
            // light.
            context.trafficLight = !previousNode->outArcs.empty() && (turnArcs[previousNode->outArcs[0]].turnFlags.bits & KTeTrafficLight);
            }
        Turn turn;
        Router::TJunctionInfo junction;
        // The incoming contour is passed only when there is a previous segment, so the first
        // segment's turn has no arriving road.
        const ContourView in = previous.ContourByIndex(0);
        CreateTurn(turn, junction, node.position, previous.Points() ? &in : nullptr, contour.ContourByIndex(0), nullptr, &splitRecords,
                   overrides ? &context : nullptr);
        builder.AppendSegment(junction, turn.junctionName, turn.junctionRef, contour, roadLabels.name, roadLabels.ref, roadLabels.destination,
                              featureInfo, double(node.length), double(node.time), section);
        previous = std::move(contour);
        previousNode = &node;
        }
    }

// Uses the same nodes as AppendRoute, so short end connectors are left out here too; throws
// KErrorTrafficRouteNotMatched when a location reference is not met.
void CTurnExpandedRouter::AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs,
                                              const LRPoint* aLocationReference)
    {
    if (route.empty())
        return;
    // Lengths are measured in the map's main database when there is one, otherwise in the first
    // router database.
    const CMapDataBase* measuring = map && map->Db() ? map->Db() : dataBases.front();
    double length = 0;
    const size_t first = IgnoreFirstNode() ? 1 : 0;
    const size_t end = route.size() - (IgnoreLastNode() && route.size() > first ? 1 : 0);
    for (size_t i = first; i < end; i++)
        {
        const CRoadNode& node = (*nodes)[route[i]];
        Contour contour = NodeContour(route[i], nullptr);
        if (!RunsAlongContour(route[i], contour))
            contour = ReversedContour(contour);
        // With a location reference, each road's class number must not exceed the reference's
        // lowest allowed class, and the road lengths are summed for the distance check.
        if (aLocationReference)
            {
            const FeatureInfo featureInfo = node.roadTypeIndex < roadTypes->size() ? (*roadTypes)[node.roadTypeIndex].routeInfo : FeatureInfo();
            if (OpenLR::RoadClassAndFormOfWayFromFeatureInfo(featureInfo).first > aLocationReference->lowestFunctionalRoadClassToNextPoint)
                throw Result(KErrorTrafficRouteNotMatched);
            const OutlinePoint* points = contour.PointVector().data();
            length += Router::ArcDistance(*measuring, points, points + contour.Points());
            }
        for (unsigned p = 0; p < contour.Points(); p++)
            aContour.AppendPoint(contour.Point(p));
        // A node whose handle is 0 adds no arc; every arc is listed in the forward direction.
        if (aArcs && node.arcHandle != 0)
            aArcs->push_back({ reinterpret_cast<const void*>(uintptr_t(node.arcHandle)), true });
        }
    if (aLocationReference && aLocationReference->distanceToNextPoint > 0)
        {
        const double expected = aLocationReference->distanceToNextPoint;
        // The tolerance is the larger of 10% and 50 metres. For 1000 m expected, 1080 m passes and
        // 1120 m throws; for 300 m, anything within 50 m passes.
        if (std::fabs(length - expected) > std::max(0.1 * expected, 50.0))
            throw Result(KErrorTrafficRouteNotMatched);
        }
    }

std::vector<Router::TArcAndDirection> CTurnExpandedRouter::NearestArcs(const RoutePointInternal& aPoint)
    {
    // The forward arc comes from the first matched node and the backward arc from the second; an
    // index past the node table adds nothing.
    const TNodeMatch match = NearestNodes(aPoint, true, false);
    std::vector<Router::TArcAndDirection> arcs;
    if (match.firstNode < nodes->size())
        arcs.push_back({ reinterpret_cast<const void*>(uintptr_t((*nodes)[match.firstNode].arcHandle)), true });
    if (match.secondNode < nodes->size())
        arcs.push_back({ reinterpret_cast<const void*>(uintptr_t((*nodes)[match.secondNode].arcHandle)), false });
    return arcs;
    }

} // namespace HalvorineCore
