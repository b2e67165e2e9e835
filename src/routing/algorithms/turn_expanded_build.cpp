// Making the turn-expanded router: its graph from route table 13, or built from the roads of the
// map through the A* road network, every stretch between junctions becoming two nodes and every
// junction the turns between them.
#include "routing/algorithms/turn_expanded_router.h"

#include <utility>

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "routing/algorithms/astar_network.h"

namespace HalvorineCore {

namespace {

// Route FeatureInfo bit 26: the direction of travel runs against the road's one-way direction.
constexpr uint32_t KAgainstOneWayBit = 0x04000000;
// The flags-word bit of the motor-vehicle access that a restricted turn is barred to.
constexpr uint32_t KRestrictedTurnBit = 0x20000000;
constexpr size_t KProgressInterval = 10000;

uint32_t AgainstOneWay(FeatureInfo aInfo)
    {
    return aInfo.Route() ? aInfo.Word() & KAgainstOneWayBit : 0;
    }

/** Builds the turn arcs of every junction of an A* network into the router's graph. */
class TTurnExpandedBuilder
    {
    public:
    TTurnExpandedBuilder(CTurnExpandedRouter& aRouter, const AStar::CRouteInfo& aNetwork, const Router::TProfileInternal& aProfile):
        m_router(aRouter),
        m_network(aNetwork),
        m_profile(aProfile),
        m_types(*aNetwork.RoadTypes())
        {
        }

    /** The arcs leaving node aNode, which arrives at aJunction along stretch aArrival. */
    void AddTurnArcs(uint32_t aNode, const AStar::CNode& aJunction, const AStar::TArc& aArrival)
        {
        const std::vector<AStar::TArc>& arcs = m_network.Arcs();
        // A loop that starts and ends here is listed once but meets the junction twice: leaving
        // along its points by its forward node and against them by its backward node.
        m_records.clear();
        m_leavingNodes.clear();
        constexpr uint32_t KNoArrival = 0xFFFFFFFF;
        uint32_t arrivalIndex = KNoArrival;
        for (size_t i = 0; i < aJunction.arcs.size(); i++)
            {
            const AStar::TArc* arc = aJunction.arcs[i];
            const uint32_t stretch = uint32_t(arc - arcs.data());
            const bool loop = arc->startNode == arc->endNode;
            for (int side = 0; side < (loop ? 2 : 1); side++)
                {
                const bool starts = loop ? side == 0 : arc->startNode == &aJunction;
                Router::TRoadArcInfo record;
                record.angle = starts ? arc->startAngle : Router::TurnedRound(arc->endAngle);
                record.roadType = m_types[starts || arc->roadValue >= m_types.size() ? arc->roadValue : m_types[arc->roadValue].reverseIndex];
                record.restrictionIndex = arc->restrictionIndex;
                // The node arriving here: the backward node arrives at the start, the forward one at the end.
                const uint32_t leaving = starts ? 2 * stretch : 2 * stretch + 1;
                if (arc == &aArrival && (!loop || aNode != leaving))
                    arrivalIndex = uint32_t(m_records.size());
                m_records.push_back(record);
                m_leavingNodes.push_back(leaving);
                }
            }
        const uint32_t count = uint32_t(m_records.size());
        if (arrivalIndex == KNoArrival)
            return;

        const uint32_t arrivingType = (*m_router.nodes)[aNode].roadTypeIndex;
        const uint32_t against = arrivingType < m_types.size() ? AgainstOneWay(m_types[arrivingType].routeInfo) : 0;
        const bool trafficLight = (aJunction.flags & AStar::CNode::KTrafficLight) != 0;
        for (uint32_t i = 0; i < count; i++)
            {
            if (i == arrivalIndex)
                continue;
            const Router::TJunctionInfo junction(m_profile, &m_network.Restrictions(), m_records.data(), count, arrivalIndex, i,
                                                 trafficLight);
            CTurnArc arc;
            arc.fromNode = aNode;
            arc.toNode = m_leavingNodes[i];
            arc.turnFlags = junction.TurnFlags();
            if (arc.turnFlags.bits & Router::TTurnFlags::KRestrictedFlag)
                arc.flags = against + KRestrictedTurnBit;
            if (against == 0 && AgainstOneWay(m_records[i].roadType.routeInfo))
                arc.flags |= KAgainstOneWayBit;
            (*m_router.nodes)[aNode].outArcs.push_back(uint32_t(m_router.turnArcs.size()));
            m_router.turnArcs.push_back(arc);
            }
        }

    private:
    CTurnExpandedRouter& m_router;
    const AStar::CRouteInfo& m_network;
    const Router::TProfileInternal& m_profile;
    const std::vector<Router::TExtendedRoadType>& m_types;
    std::vector<Router::TRoadArcInfo> m_records;
    std::vector<uint32_t> m_leavingNodes;
    };

} // namespace

CTurnExpandedRouter::CTurnExpandedRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases,
                                         const Router::TProfileInternal* aProfile, bool aUseStoredTable,
                                         std::function<void(int, int, const char*, char*)> aLog):
    CRouter(std::move(aMap)),
    dataBases(aDataBases),
    nodes(std::make_shared<std::vector<CRoadNode>>()),
    roadTypes(std::make_shared<std::vector<Router::TExtendedRoadType>>()),
    logCallback(std::move(aLog))
    {
    if (dataBases.empty() || !dataBases.front())
        throw Result(KErrorGeneral);
    if (aUseStoredTable && ReadSerialized())
        return;
    BuildFromMapData(aProfile);
    }

void CTurnExpandedRouter::BuildFromMapData(const Router::TProfileInternal* aProfile)
    {
    std::unique_ptr<AStar::CRouteInfo> network = std::make_unique<AStar::CRouteInfo>(map, dataBases, false, true, nullptr, aProfile);
    const std::vector<AStar::TArc>& arcs = network->Arcs();
    const size_t stretches = arcs.size();
    if (stretches > (0xFFFFFFFF - CTurnExpandedRouter::KTemporaryNodeRoom) / 2)
        throw Result(KErrorOverflow);
    std::vector<CRoadNode>& graph = *nodes;
    graph.clear();
    graph.reserve(2 * stretches + CTurnExpandedRouter::KTemporaryNodeRoom);
    labels.reserve(graph.capacity());
    graph.resize(2 * stretches);
    labels.assign(graph.size(), CRoadNodeLabel());
    roadTypes = network->RoadTypes();
    turnArcs.clear();
    // Compiled for the network's road types before the junctions are priced, so that the roads
    // a turn could take instead are counted with the profile's weights for them.
    SetProfileInternal();

    // The profile given for collecting the roads also decides which turns it may take; without
    // one, the router's own.
    TTurnExpandedBuilder builder(*this, *network, aProfile ? *aProfile : profileInternal);
    for (size_t i = 0; i < stretches; i++)
        {
        const AStar::TArc& arc = arcs[i];
        const uint32_t forward = uint32_t(2 * i);
        for (uint32_t n = forward; n <= forward + 1; n++)
            {
            const AStar::CNode& start = n == forward ? *arc.startNode : *arc.endNode;
            CRoadNode& node = graph[n];
            node.arcHandle = n + 1;
            node.position = start.position;
            node.longitude = start.longitude;
            node.latitude = start.latitude;
            node.length = arc.length;
            node.roadTypeIndex = n == forward ? arc.roadValue : (*roadTypes)[arc.roadValue].reverseIndex;
            node.dataBase = arc.dataBase;
            node.mapObjectId = arc.id;
            node.firstPoint = float(arc.firstPoint);
            node.lastPoint = float(arc.firstPoint + arc.pointCount - 1);
            builder.AddTurnArcs(n, n == forward ? *arc.endNode : *arc.startNode, arc);
            }
        if ((i + 1) % KProgressInterval == 0)
            Log("creating the turn-expanded router: %d arcs processed out of %d", int(i + 1), int(stretches));
        }
    }

} // namespace HalvorineCore
