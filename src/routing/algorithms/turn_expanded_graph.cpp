// The turn-expanded graph: reading and writing route table 13, writing table 18 from it, costs
// cached under a profile, and what a copy of the router shares.
#include "routing/algorithms/turn_expanded_router.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <map>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/mapfile/map_table_type.h"
#include "routing/algorithms/detail/route_table_reader.h"
#include "routing/dynamic_routing_info.h"

namespace HalvorineCore {

using Router::Detail::TRouteTableReader;

namespace {

constexpr uint16_t KTable13 = uint16_t(MapTableType::KRouteTableTurnExpanded);
// The fewest bytes a record of table 13 can take: a node (x, y, length, road type, id, first and
// last point, arc count), an arc (mask, target, turn flags), a road type without reverse index
// (FeatureInfo, seven floats, the flags byte), a string (its length).
constexpr unsigned KMinTable13NodeBytes = 8;
constexpr unsigned KMinTable13ArcBytes = 3;
constexpr unsigned KMinTable13RoadTypeBytes = 30;
// Room for the route points and split stretches that searches append after the stored nodes.

const void* NodeArcHandle(uint32_t aHandle)
    {
    return reinterpret_cast<const void*>(uintptr_t(aHandle));
    }

void ReadTable13Node(TRouteTableReader& aTable, CRoadNode& aNode, uint32_t aIndex, std::vector<CTurnArc>& aArcs, CMapDataBase& aDataBase)
    {
    aNode.position.x = aTable.Zigzag();
    aNode.position.y = aTable.Zigzag();
    aNode.length = aTable.Varint();
    aNode.roadTypeIndex = aTable.Varint();
    aNode.mapObjectId = aTable.Varint64();
    aNode.firstPoint = float(aTable.Varint());
    aNode.lastPoint = float(aTable.Varint());
    aNode.arcHandle = aIndex + 1;
    aNode.dataBase = &aDataBase;
    const Point2<double> degrees = aDataBase.MapCoordinatesToDegrees(Point2<double>(aNode.position.x, aNode.position.y));
    aNode.longitude = float(degrees.x);
    aNode.latitude = float(degrees.y);
    const uint64_t count = aTable.Count(KMinTable13ArcBytes);
    for (uint64_t i = 0; i < count; i++)
        {
        CTurnArc arc;
        arc.flags = aTable.Varint();
        arc.fromNode = aIndex;
        arc.toNode = aTable.Varint();
        arc.turnFlags = Router::TTurnFlags(aTable.Byte());
        if (aArcs.size() >= 0xFFFFFFFF)
            throw Result(KErrorCorrupt);
        aNode.outArcs.push_back(uint32_t(aArcs.size()));
        aArcs.push_back(arc);
        }
    }

/** Whole seconds, halves away from zero, an impassable time as the largest. */
uint32_t WholeSeconds(double aSeconds)
    {
    if (!(aSeconds < 4294967295.0))
        return 0xFFFFFFFF;
    return aSeconds <= 0 ? 0 : uint32_t(std::round(aSeconds));
    }

/**
By road type: the type of the other direction, as the node pairs tell it. Table 18 reaches a
backward node's type only through its forward type's reverse index, so a graph whose pairs give
one forward type two backward ones cannot be written.
*/
std::vector<uint32_t> ReverseIndexes(const std::vector<CRoadNode>& aNodes, size_t aStoredCount,
                                     const std::vector<Router::TExtendedRoadType>& aTypes)
    {
    std::vector<uint32_t> reverse(aTypes.size());
    std::vector<bool> forwardType(aTypes.size());
    for (size_t i = 0; i < aTypes.size(); i++)
        reverse[i] = aTypes[i].reverseIndex;
    for (size_t k = 0; k + 1 < aStoredCount; k += 2)
        {
        const uint32_t forward = aNodes[k].roadTypeIndex;
        const uint32_t backward = aNodes[k + 1].roadTypeIndex;
        if (forward >= aTypes.size() || backward >= aTypes.size())
            throw Result(KErrorInvalidParameter);
        if (forwardType[forward] && reverse[forward] != backward)
            throw Result(KErrorInvalidParameter);
        forwardType[forward] = true;
        reverse[forward] = backward;
        }
    // A type met only backwards is never looked up, but is written as the other direction of its
    // forward type, as a graph built from the roads has it.
    for (size_t k = 0; k + 1 < aStoredCount; k += 2)
        if (!forwardType[aNodes[k + 1].roadTypeIndex])
            reverse[aNodes[k + 1].roadTypeIndex] = aNodes[k].roadTypeIndex;
    return reverse;
    }

} // namespace

void CRoadNode::ReadSerialized(InputStream& aStream, uint32_t aIndex, std::vector<CTurnArc>& aArcs, CMapDataBase& aDataBase)
    {
    TRouteTableReader table(aStream, 0);
    Router::Detail::ReadRouteTable([&] { ReadTable13Node(table, *this, aIndex, aArcs, aDataBase); });
    }

void CRoadNode::WriteSerialized(OutputStream& aStream, const std::vector<CTurnArc>& aArcs, uint16_t aTable, bool aRoadFields,
                                const std::vector<uint32_t>* aRenumbering, uint64_t aIdBase) const
    {
    aStream.WriteInt(position.x);
    aStream.WriteInt(position.y);
    if (aTable == KTable13)
        {
        aStream.WriteUint(uint64_t(length));
        aStream.WriteUint(uint64_t(roadTypeIndex));
        aStream.WriteUint(mapObjectId);
        aStream.WriteUint(uint64_t(uint32_t(firstPoint)));
        aStream.WriteUint(uint64_t(uint32_t(lastPoint)));
        }
    else if (aRoadFields)
        {
        aStream.WriteUint(uint64_t(length));
        aStream.WriteUint(uint64_t(roadTypeIndex));
        aStream.WriteUint(mapObjectId - aIdBase);
        }
    aStream.WriteUint(uint64_t(outArcs.size()));
    for (size_t i = 0; i < outArcs.size(); i++)
        {
        const CTurnArc& arc = aArcs[outArcs[i]];
        aStream.WriteUint(uint64_t(arc.flags));
        aStream.WriteUint(uint64_t(aRenumbering ? (*aRenumbering)[arc.toNode] : arc.toNode));
        aStream.WriteUint8(arc.turnFlags.bits);
        }
    }

void CRoadNode::Precompute(const Router::TProfileInternal& aProfile)
    {
    const std::vector<Router::TExtendedRoadType>* types = aProfile.roadTypes.get();
    if (!types || roadTypeIndex >= types->size())
        {
        cost = Router::KImpassable;
        restricted = true;
        time = WholeSeconds(Router::KImpassableTime);
        return;
        }
    const Router::TExtendedRoadType& type = (*types)[roadTypeIndex];
    // Dynamic information may close the node or lower its speed; the changed word is then priced
    // in full instead of through the per-type table.
    bool blocked = false;
    bool changed = false;
    Router::TExtendedRoadType limited = type;
    if (arcHandle != 0 && aProfile.dynamicRoutingInfo)
        {
        FeatureInfo info = type.routeInfo;
        blocked = aProfile.dynamicRoutingInfo->Apply({ NodeArcHandle(arcHandle), true }, aProfile.vehicle.accessFlags, info);
        changed = info != type.routeInfo;
        limited.routeInfo = info;
        }
    auto costOf = [&](bool aAllowRestricted) -> uint32_t
        {
        if (blocked)
            return Router::KImpassable;
        if (changed)
            return aProfile.ArcCost(nullptr, limited, length, aAllowRestricted, true);
        if (roadTypeIndex >= aProfile.roadTypeWeights.size())
            return Router::KImpassable;
        const Router::TProfileInternal::TWeightForRoadTypeIndex& weight = aProfile.roadTypeWeights[roadTypeIndex];
        if (weight.weight == Router::KImpassable || (weight.restricted && !aAllowRestricted))
            return Router::KImpassable;
        return uint32_t(std::min<uint64_t>(uint64_t(weight.weight) * length, Router::KImpassable));
        };
    cost = costOf(false);
    restricted = cost == Router::KImpassable;
    if (restricted)
        cost = costOf(true);
    time = WholeSeconds(aProfile.ArcTime(NodeArcHandle(arcHandle), type, int32_t(std::min<uint32_t>(length, 0x7FFFFFFF)), true));
    }

std::vector<std::optional<Router::TRoadStretch>> CTurnExpandedRouter::ArcStretches(const std::vector<const void*>& aArcs) const
    {
    std::vector<std::optional<Router::TRoadStretch>> stretches(aArcs.size());
    for (size_t i = 0; i < aArcs.size(); i++)
        {
        const uintptr_t handle = reinterpret_cast<uintptr_t>(aArcs[i]);
        if (handle == 0 || handle > nodes->size())
            continue;
        const CRoadNode& node = (*nodes)[handle - 1];
        if (node.arcHandle != handle || !node.dataBase || node.mapObjectId == 0)
            continue;
        // Stored nodes come in pairs, the first of each along the object's points.
        stretches[i] = Router::TRoadStretch { node.dataBase->Handle(), node.mapObjectId, node.firstPoint, node.lastPoint, (handle - 1) % 2 == 0 };
        }
    return stretches;
    }

std::vector<std::vector<const void*>> CTurnExpandedRouter::StretchArcs(const std::vector<Router::TRoadStretch>& aStretches) const
    {
    // Less than this (a fraction of a point index) is no shared length: stretches that merely meet.
    constexpr double KLeastOverlap = 1e-4;
    std::multimap<std::pair<uint32_t, uint64_t>, size_t> byRoad;
    for (size_t i = 0; i < aStretches.size(); i++)
        byRoad.emplace(std::pair(aStretches[i].dataBase, aStretches[i].id), i);
    std::vector<std::vector<const void*>> arcs(aStretches.size());
    for (size_t n = 0; n < nodes->size(); n++)
        {
        const CRoadNode& node = (*nodes)[n];
        if (node.arcHandle == 0 || !node.dataBase || node.mapObjectId == 0)
            continue;
        const auto [first, last] = byRoad.equal_range(std::pair(node.dataBase->Handle(), node.mapObjectId));
        for (auto i = first; i != last; ++i)
            {
            const Router::TRoadStretch& stretch = aStretches[i->second];
            if (stretch.alongPoints == (n % 2 == 0) &&
                std::min<double>(stretch.last, node.lastPoint) - std::max<double>(stretch.first, node.firstPoint) > KLeastOverlap)
                arcs[i->second].push_back(NodeArcHandle(node.arcHandle));
            }
        }
    return arcs;
    }

CTurnExpandedRouter::CTurnExpandedRouter(const CTurnExpandedRouter& aOther):
    CRouter(aOther.map),
    dataBases(aOther.dataBases),
    nodes(aOther.nodes),
    labels(aOther.labels),
    temporaryNodeCount(aOther.temporaryNodeCount),
    temporaryArcCount(aOther.temporaryArcCount),
    turnArcs(aOther.turnArcs),
    roadTypes(aOther.roadTypes),
    logCallback(aOther.logCallback),
    costProfileId(0),
    connectivityProfileId(aOther.connectivityProfileId),
    savedSplitNodes(aOther.savedSplitNodes),
    splitRecords(aOther.splitRecords),
    turnAngleDistanceSquared(aOther.turnAngleDistanceSquared),
    searchNumber(aOther.searchNumber)
    {
    profile = aOther.profile;
    profileInternal = aOther.profileInternal;
    locale = aOther.locale;
    dynamicRoutingInfo = aOther.dynamicRoutingInfo;
    dynamicRoutingInfoEnabled = aOther.dynamicRoutingInfoEnabled;
    // The reserve is what keeps temporary nodes from moving the stored ones; a copy needs it too.
    labels.reserve(aOther.labels.capacity());
    }

CTurnExpandedRouter::~CTurnExpandedRouter() = default;

std::unique_ptr<CTurnExpandedRouter> CTurnExpandedRouter::Copy() const
    {
    return std::make_unique<CTurnExpandedRouter>(*this);
    }

bool CTurnExpandedRouter::DrivingSideKnown()
    {
    return !dataBases.empty() && dataBases.front() && dataBases.front()->DrivingSideKnown();
    }

void CTurnExpandedRouter::Log(const char* aFormat, ...) const
    {
    if (!logCallback)
        return;
    va_list arguments;
    va_start(arguments, aFormat);
    logCallback(6, int(KErrorInfoMessage), aFormat, reinterpret_cast<char*>(&arguments));
    va_end(arguments);
    }

bool CTurnExpandedRouter::ReadSerialized()
    {
    CMapDataBase& dataBase = *dataBases.front();
    InputStream* stream = dataBase.RouteInfoStream(KTable13);
    if (!stream)
        return false;
    TRouteTableReader table(*stream, dataBase.TableInfo(KTable13).end);
    std::vector<CRoadNode>& graph = *nodes;
    Router::Detail::ReadRouteTable([&]
        {
        if (table.Varint() != 0)
            throw Result(KErrorUnknownVersion);
        // Nothing is sized before the count is known to fit the table, so a damaged count cannot
        // make the reader allocate more than the table's own size allows.
        const uint64_t count = table.Count(KMinTable13NodeBytes);
        if (count > 0xFFFFFFFF - CTurnExpandedRouter::KTemporaryNodeRoom)
            throw Result(KErrorCorrupt);
        const uint32_t n = uint32_t(count);
        graph.clear();
        turnArcs.clear();
        graph.reserve(table.Reserve(count) + CTurnExpandedRouter::KTemporaryNodeRoom);
        labels.reserve(graph.capacity());
        for (uint32_t i = 0; i < n; i++)
            ReadTable13Node(table, graph.emplace_back(), i, turnArcs, dataBase);
        labels.assign(graph.size(), CRoadNodeLabel());

        const uint64_t typeCount = table.Count(KMinTable13RoadTypeBytes);
        auto types = std::make_shared<std::vector<Router::TExtendedRoadType>>();
        types->reserve(table.Reserve(typeCount));
        for (uint64_t i = 0; i < typeCount; i++)
            {
            types->emplace_back(table.Stream(), false, dataBase.FileVersion());
            table.CheckInside();
            }
        // Searches index the nodes and types with these numbers unchecked.
        for (const CTurnArc& arc: turnArcs)
            if (arc.toNode >= n)
                throw Result(KErrorCorrupt);
        for (const CRoadNode& node: graph)
            if (node.roadTypeIndex >= typeCount)
                throw Result(KErrorCorrupt);
        roadTypes = std::move(types);

        const uint64_t strings = table.Count(1);
        for (uint64_t i = 0; i < strings; i++)
            table.Skip(table.Varint());
        });
    temporaryNodeCount = 0;
    temporaryArcCount = 0;
    costProfileId = 0;
    SetProfileInternal();
    return true;
    }

void CTurnExpandedRouter::WriteSerialized(OutputStream& aStream, uint16_t aTable, uint32_t aHeaderValue, uint64_t aTableStart) const
    {
    const std::vector<CRoadNode>& graph = *nodes;
    const size_t n = graph.size() - temporaryNodeCount;
    const std::vector<Router::TExtendedRoadType>& types = *roadTypes;
    if (aTable == KTable13)
        {
        aStream.WriteUint(uint64_t(0));
        aStream.WriteUint(uint64_t(n));
        for (size_t i = 0; i < n; i++)
            graph[i].WriteSerialized(aStream, turnArcs, aTable, true, nullptr);
        aStream.WriteUint(uint64_t(types.size()));
        for (const Router::TExtendedRoadType& type: types)
            type.WriteSerialized(aStream, false);
        aStream.WriteUint(uint64_t(0));
        return;
        }

    // Table 18 holds whole pairs, ordered by object id, the order its search by id relies on.
    if (n % 2 != 0)
        throw Result(KErrorInvalidParameter);
    const std::vector<uint32_t> reverse = ReverseIndexes(graph, n, types);
    std::vector<uint32_t> pairs(n / 2);
    for (uint32_t k = 0; k < pairs.size(); k++)
        pairs[k] = k;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](uint32_t a, uint32_t b) { return graph[2 * size_t(a)].mapObjectId < graph[2 * size_t(b)].mapObjectId; });
    std::vector<uint32_t> renumbering(n);
    for (uint32_t s = 0; s < pairs.size(); s++)
        {
        renumbering[2 * size_t(pairs[s])] = 2 * s;
        renumbering[2 * size_t(pairs[s]) + 1] = 2 * s + 1;
        }
    for (const CTurnArc& arc: turnArcs)
        if (arc.toNode >= n && arc.fromNode < n)
            throw Result(KErrorInvalidParameter);

    aStream.WriteUint32(8);
    aStream.WriteUint32(0);
    aStream.WriteUint32(aHeaderValue);
    aStream.WriteUint(uint64_t(n));
    for (uint32_t k: pairs)
        {
        graph[2 * size_t(k)].WriteSerialized(aStream, turnArcs, aTable, true, &renumbering, aTableStart);
        graph[2 * size_t(k) + 1].WriteSerialized(aStream, turnArcs, aTable, false, &renumbering, aTableStart);
        }
    aStream.WriteUint(uint64_t(types.size()));
    for (size_t i = 0; i < types.size(); i++)
        {
        Router::TExtendedRoadType type = types[i];
        type.reverseIndex = reverse[i];
        type.WriteSerialized(aStream, true);
        }
    aStream.WriteUint(uint64_t(0));
    }

void CTurnExpandedRouter::ComputeGraphCosts()
    {
    for (CRoadNode& node: *nodes)
        node.Precompute(profileInternal);
    for (CTurnArc& arc: turnArcs)
        {
        const std::pair<uint32_t, uint32_t> costAndTime = arc.turnFlags.CostAndTime(profileInternal);
        arc.cost = costAndTime.first;
        arc.time = costAndTime.second;
        }
    costProfileId = profileInternal.id;
    }

} // namespace HalvorineCore
