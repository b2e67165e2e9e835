// What the A* search needs of the network besides its geometry: traffic lights at nodes, turn
// restrictions on arcs, and the cost of travelling an arc.
#include "routing/algorithms/astar_network.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/result.h"
#include "mapdata/map_object.h"
#include "routing/algorithms/traffic_lights.h"
#include "routing/dynamic_routing_info.h"
#include "routing/junction.h"
#include "routing/road_type.h"

namespace HalvorineCore::AStar {

namespace {

/*
A restriction code: bits 0-2 a kind, bits 3-31 an id. Kinds used here: 0 the arc turns are
restricted from, 2 an arc turns into are restricted, 3 both arcs of a forbidden sharp turn, 4 the
arc a turn is mandatory from, 6 the arc that turn must go into.
*/
constexpr uint32_t KRestrictionKindMask = 7;
constexpr uint32_t KKindRestrictedFrom = 0;
constexpr uint32_t KKindRestrictedTo = 2;
constexpr uint32_t KKindSharpTurn = 3;
constexpr uint32_t KKindMandatoryFrom = 4;
constexpr uint32_t KKindMandatoryTo = 6;

/** One-way motorways and the links of motorways, trunk roads and primary roads. */
bool IsOneWayFastRoad(FeatureInfo aInfo)
    {
    if (!aInfo.Route() || !aInfo.OneWay())
        return false;
    const unsigned type = aInfo.Type();
    return type == 0 || type == 1 || type == 3 || type == 5;
    }

/** The arc's FeatureInfo: that of its road type, or its road value itself while there are no road types. */
FeatureInfo SharpTurnRoadInfo(const std::shared_ptr<std::vector<Router::TExtendedRoadType>>& aRoadTypes, const TArc& aArc)
    {
    if (!aRoadTypes)
        return FeatureInfo::FromWord(aArc.roadValue);
    return aArc.roadValue < aRoadTypes->size() ? (*aRoadTypes)[aArc.roadValue].routeInfo : FeatureInfo();
    }

} // namespace

void CRouteInfo::AddTrafficLights()
    {
    std::vector<CNode*> nodes(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); i++)
        nodes[i] = &m_nodes[i];
    Router::TAddTrafficLights<CNode, std::vector<CMapDataBase*>>()(nodes.data(), unsigned(nodes.size()), m_dataBases);
    }

uint32_t CRouteInfo::RestrictionIndex(const MapObject& aRoad)
    {
    const Text text = aRoad.StringAttributes().Attribute(String("_R"));
    if (text.Length() < 2)
        return 0;
    // Each code unit carries 15 bits above its lowest, which is not used.
    std::vector<uint32_t>& list = m_restrictions.emplace_back();
    for (unsigned i = 0; i + 1 < text.Length(); i += 2)
        {
        const uint32_t code = (uint32_t(text[i] & 0xFFFE) << 14) | (uint32_t(text[i + 1]) >> 1);
        list.push_back(code);
        // New ids must not meet an id of the data, which would join unrelated turns.
        m_nextRestrictionId = std::max(m_nextRestrictionId, (code >> 3) + 1);
        }
    return uint32_t(m_restrictions.size());
    }

void CRouteInfo::FixRestrictions()
    {
    for (CNode& node: m_nodes)
        {
        // A mandatory turn becomes a prohibition of every other turn from its arc.
        for (size_t i = 0; i < node.arcs.size(); i++)
            {
            TArc& from = *node.arcs[i];
            if (from.restrictionIndex == 0 || from.restrictionIndex > m_restrictions.size())
                continue;
            const std::vector<uint32_t>& list = m_restrictions[from.restrictionIndex - 1];
            uint32_t code = 0;
            TArc* to = nullptr;
            for (const uint32_t c: list)
                {
                if ((c & KRestrictionKindMask) != KKindMandatoryFrom)
                    continue;
                to = node.HasRestriction((c & ~KRestrictionKindMask) | KKindMandatoryTo, from, m_restrictions);
                if (to)
                    {
                    code = c;
                    break;
                    }
                }
            if (!to)
                continue;
            const uint32_t id = code & ~KRestrictionKindMask;
            ChangeRestriction(from, code, id | KKindRestrictedFrom);
            for (size_t j = 0; j < node.arcs.size(); j++)
                {
                TArc& other = *node.arcs[j];
                if (&other == &from)
                    continue;
                if (&other == to)
                    DeleteRestriction(other, id | KKindMandatoryTo);
                else
                    AddRestriction(other, id | KKindRestrictedTo);
                }
            }

        // Sharp turns between one-way fast roads and their links are forbidden.
        for (size_t i = 0; i < node.arcs.size(); i++)
            {
            TArc& a = *node.arcs[i];
            if (!IsOneWayFastRoad(SharpTurnRoadInfo(m_roadTypes, a)))
                continue;
            const bool arrivesAtEnd = a.endNode == &node;
            const double arrival = arrivesAtEnd ? a.endAngle : Router::TurnedRound(a.startAngle);
            for (size_t j = 0; j < node.arcs.size(); j++)
                {
                TArc& b = *node.arcs[j];
                if (!IsOneWayFastRoad(SharpTurnRoadInfo(m_roadTypes, b)))
                    continue;
                const double departure = b.startNode == &node ? b.startAngle : Router::TurnedRound(b.endAngle);
                double turn = departure - arrival;
                if (turn > std::numbers::pi)
                    turn -= 2 * std::numbers::pi;
                else if (turn < -std::numbers::pi)
                    turn += 2 * std::numbers::pi;
                if (std::abs(turn) > std::numbers::pi / 2)
                    {
                    const uint32_t code = (m_nextRestrictionId++ << 3) | KKindSharpTurn;
                    AddRestriction(a, code);
                    AddRestriction(b, code);
                    }
                }
            }
        }
    }

void CRouteInfo::AddRestriction(TArc& aArc, uint32_t aCode)
    {
    if (aArc.restrictionIndex == 0 || aArc.restrictionIndex > m_restrictions.size())
        {
        m_restrictions.emplace_back();
        aArc.restrictionIndex = uint32_t(m_restrictions.size());
        }
    m_restrictions[aArc.restrictionIndex - 1].push_back(aCode);
    }

void CRouteInfo::DeleteRestriction(TArc& aArc, uint32_t aCode)
    {
    if (aArc.restrictionIndex == 0 || aArc.restrictionIndex > m_restrictions.size())
        return;
    std::vector<uint32_t>& list = m_restrictions[aArc.restrictionIndex - 1];
    const auto found = std::find(list.begin(), list.end(), aCode);
    if (found == list.end())
        return;
    if (list.size() == 1)
        {
        list[0] = 0;
        aArc.restrictionIndex = 0;
        return;
        }
    list.erase(found);
    }

void CRouteInfo::ChangeRestriction(TArc& aArc, uint32_t aOldCode, uint32_t aNewCode)
    {
    if (aArc.restrictionIndex == 0 || aArc.restrictionIndex > m_restrictions.size())
        return;
    std::vector<uint32_t>& list = m_restrictions[aArc.restrictionIndex - 1];
    const auto found = std::find(list.begin(), list.end(), aOldCode);
    if (found != list.end())
        *found = aNewCode;
    }

uint32_t CRouteInfo::RoadTypeIndex(const TArc& aArc, const CNode* aFrom) const
    {
    if (aFrom == aArc.startNode || !m_roadTypes || aArc.roadValue >= m_roadTypes->size())
        return aArc.roadValue;
    return (*m_roadTypes)[aArc.roadValue].reverseIndex;
    }

void CRouteInfo::AddArcCost(Router::TRouteCost& aCost, const Router::TProfileInternal& aProfile, const TArc& aArc, const CNode* aFrom,
                            bool aAllowRestricted) const
    {
    const uint32_t index = RoadTypeIndex(aArc, aFrom);
    // A road type the profile was not compiled for cannot be priced.
    if (!m_roadTypes || index >= m_roadTypes->size() || index >= aProfile.roadTypeWeights.size())
        {
        aCost = Router::KImpassable;
        return;
        }
    const Router::TExtendedRoadType& type = (*m_roadTypes)[index];
    const bool forward = aFrom == aArc.startNode;
    uint64_t cost = 0;
    bool priced = false;
    if (aProfile.dynamicRoutingInfo)
        {
        FeatureInfo info = type.routeInfo;
        if (aProfile.dynamicRoutingInfo->Apply(Router::TArcAndDirection { &aArc, forward }, aProfile.vehicle.accessFlags, info))
            {
            aCost = Router::KImpassable;
            return;
            }
        if (info != type.routeInfo)
            {
            Router::TExtendedRoadType changed = type;
            changed.routeInfo = info;
            const Router::TRouteCost c = aProfile.ArcCost(nullptr, changed, aArc.length, aAllowRestricted, forward);
            if (c == Router::KImpassable)
                {
                aCost = Router::KImpassable;
                return;
                }
            cost = c;
            priced = true;
            }
        }
    if (!priced)
        {
        const Router::TProfileInternal::TWeightForRoadTypeIndex& weight = aProfile.roadTypeWeights[index];
        if (weight.weight == Router::KImpassable || (weight.restricted && !aAllowRestricted))
            {
            aCost = Router::KImpassable;
            return;
            }
        cost = uint64_t(weight.weight) * aArc.length;
        }
    const uint64_t sum = uint64_t(aCost) + cost;
    aCost = sum > Router::KImpassable ? Router::KImpassable : Router::TRouteCost(sum);
    }

} // namespace HalvorineCore::AStar
