// Route tables 10 and 12: the stored form of the A* road network.
//
// Table 10: varint node count, the nodes as zigzag x and y, varint restriction-list count, each
// list as a varint length and varint codes, then for every node its varint arc count and arc
// records: other node index, length in metres, FeatureInfo, object id (64-bit varint), first point,
// point count, start and end angle (big-endian floats), restriction index. An arc stands at the
// lower-index of its nodes; a record at the higher one is dropped.
//
// Table 12, optional: reserved 0, arc count, traffic-light count and the gaps between traffic-light
// node indexes; then, when the table goes on, a non-zero marker, the road-type count (64-bit
// varint), the road types with their reverse indexes, and one road-type index per arc in the order
// the arcs are created from table 10.
//
// Both come from other programs' files: every count and index is checked, in 64 bits, against
// the bytes left in its table and against what it refers to before anything is reserved or
// indexed, and running out of a table is damage like any other (KErrorCorrupt).
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/detail/route_table_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/map_table_type.h"
#include "routing/junction.h"
#include "routing/road_type.h"

namespace HalvorineCore::AStar {

namespace {

// The fewest bytes an item can take in its table: a node (x, y and its arc count), an arc record
// (six varints and two floats and a varint), a road type with its reverse index (two varints,
// seven floats and the flags byte).
constexpr unsigned KMinAStarNodeBytes = 3;
constexpr unsigned KMinAStarArcBytes = 15;
constexpr unsigned KMinAStarRoadTypeBytes = 31;
// First point and point count are 16 bits wide in table 10.
constexpr uint64_t KMaxAStarStoredPoint = 0xFFFF;

using TAStarTableReader = Router::Detail::TRouteTableReader;

/** The stream positioned on table aTable of the database with its reader, or none without the table. */
std::optional<TAStarTableReader> AStarTable(CMapDataBase& aDataBase, MapTableType aTable)
    {
    InputStream* stream = aDataBase.RouteInfoStream(int(aTable));
    if (!stream)
        return std::nullopt;
    return TAStarTableReader(*stream, aDataBase.TableInfo(int(aTable)).end);
    }

/** Fields 1 and 2 of table 12: the reserved value and the arc count. */
uint64_t ReadAStarExtraHeader(TAStarTableReader& aTable)
    {
    aTable.Varint();
    return aTable.Varint();
    }

/*
Data of a binary map file before 7.1 set the pedestrian bit where a road was closed to any one
public mode; such data bars pedestrians only where all three are barred.
*/
uint32_t OldPedestrianRule(uint32_t aWord)
    {
    const uint32_t publicModes = FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                                 FeatureInfo::KMotorVehiclesRestrictedFlag;
    return (aWord & publicModes) == publicModes ? aWord : aWord & ~FeatureInfo::KPedestriansRestrictedFlag;
    }

/*
Table 10 into the nodes, the restriction lists and the arcs, each arc made at the lower-index of
its nodes and holding its FeatureInfo; returns the first restriction id free after the stored ones.
*/
uint32_t ReadAStarNetwork(TAStarTableReader& aTable, CMapDataBase& aFirst, bool aWholeMetres, std::vector<CNode>& aNodes,
                          std::vector<std::vector<uint32_t>>& aRestrictions, std::vector<TArc>& aArcs)
    {
    const uint64_t nodeCount = aTable.Count(KMinAStarNodeBytes);
    aNodes.reserve(aTable.Reserve(nodeCount));
    for (uint64_t i = 0; i < nodeCount; i++)
        {
        int64_t x = aTable.Zigzag();
        int64_t y = aTable.Zigzag();
        if (aWholeMetres)
            {
            x *= 32;
            y *= 32;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                throw Result(KErrorCorrupt);
            }
        CNode& node = aNodes.emplace_back();
        node.position = Point(int32_t(x), int32_t(y));
        const Point2<double> degrees = aFirst.MapCoordinatesToDegrees(Point2<double>(double(x), double(y)));
        node.longitude = float(degrees.x);
        node.latitude = float(degrees.y);
        }

    const uint64_t listCount = aTable.Count(1);
    aRestrictions.reserve(aTable.Reserve(listCount));
    uint32_t largestId = 0;
    for (uint64_t i = 0; i < listCount; i++)
        {
        const uint64_t length = aTable.Count(1);
        std::vector<uint32_t>& list = aRestrictions.emplace_back();
        list.reserve(aTable.Reserve(length));
        for (uint64_t k = 0; k < length; k++)
            {
            const uint32_t code = aTable.Varint();
            largestId = std::max(largestId, code >> 3);
            list.push_back(code);
            }
        }

    for (uint64_t j = 0; j < nodeCount; j++)
        {
        const uint64_t arcCount = aTable.Count(KMinAStarArcBytes);
        for (uint64_t k = 0; k < arcCount; k++)
            {
            const uint64_t other = aTable.Varint();
            const uint32_t length = aTable.Varint();
            const uint32_t featureInfo = aTable.Varint();
            const uint64_t id = aTable.Varint64();
            const uint64_t firstPoint = aTable.Varint();
            const uint64_t pointCount = aTable.Varint();
            const float startAngle = aTable.Float();
            const float endAngle = aTable.Float();
            const uint64_t restriction = aTable.Varint();
            if (other >= nodeCount || restriction > listCount || firstPoint > KMaxAStarStoredPoint || pointCount > KMaxAStarStoredPoint)
                throw Result(KErrorCorrupt);
            if (other < j)
                continue;
            aArcs.emplace_back(&aFirst, aNodes[size_t(j)], aNodes[size_t(other)], length, featureInfo, id, unsigned(firstPoint),
                               unsigned(pointCount), startAngle, endAngle, unsigned(restriction));
            }
        }
    return largestId + 1;
    }

/**
Table 12 after its header: the traffic lights onto the nodes and, when the table goes on, the road
types with each arc's index into them (in aArcs, in creation order). Null without road types.
*/
std::shared_ptr<std::vector<Router::TExtendedRoadType>> ReadAStarExtraInfo(TAStarTableReader& aTable, const DataVersion& aVersion,
                                                                           std::vector<CNode>& aNodes, std::vector<TArc>& aArcs)
    {
    ReadAStarExtraHeader(aTable);
    const uint64_t lightCount = aTable.Count(1);
    uint64_t index = 0;
    for (uint64_t k = 0; k < lightCount; k++)
        {
        const uint64_t gap = aTable.Varint();
        index = k == 0 ? gap : index + 1 + gap;
        if (index >= aNodes.size())
            throw Result(KErrorCorrupt);
        aNodes[size_t(index)].flags |= CNode::KTrafficLight;
        }
    if (!aTable.More())
        return nullptr;

    if (aTable.Varint() == 0)
        throw Result(KErrorCorrupt);
    const uint64_t typeCount = aTable.Count(KMinAStarRoadTypeBytes);
    auto types = std::make_shared<std::vector<Router::TExtendedRoadType>>();
    types->reserve(aTable.Reserve(typeCount));
    for (uint64_t k = 0; k < typeCount; k++)
        {
        // The road type's own reader keeps the low 32 bits of its varints: they are checked whole first.
        const int64_t start = aTable.Stream().Position();
        aTable.Varint();
        if (aTable.Varint() >= typeCount)
            throw Result(KErrorCorrupt);
        aTable.Stream().Seek(start);
        types->emplace_back(aTable.Stream(), true, aVersion);
        aTable.CheckInside();
        }
    aTable.CheckCount(aArcs.size(), 1);
    for (TArc& arc: aArcs)
        {
        const uint32_t type = aTable.Varint();
        if (type >= typeCount)
            throw Result(KErrorCorrupt);
        arc.roadValue = type;
        }
    return types;
    }

} // namespace

void CRouteInfo::ReadSerialized(CMapDataBase& aDataBase)
    {
    m_temporaryData.clear();
    m_splitPoints.clear();
    m_arcs.clear();
    m_nodes.clear();
    m_restrictions.clear();
    m_roadTypes.reset();
    m_loadedArea = Rect(0, 0, 0, 0);
    m_nextRestrictionId = 1;
    m_hasGradients = aDataBase.RouteDataHasGradients();
    const DataVersion version = aDataBase.FileVersion();
    try
        {
        std::optional<uint64_t> storedArcCount;
        if (std::optional<TAStarTableReader> extra = AStarTable(aDataBase, MapTableType::KRouteTableExtra))
            Router::Detail::ReadRouteTable([&] { storedArcCount = ReadAStarExtraHeader(*extra); });

        std::optional<TAStarTableReader> table = AStarTable(aDataBase, MapTableType::KRouteTableAStar);
        if (!table)
            throw Result(KErrorInvalidParameter);
        Router::Detail::ReadRouteTable([&]
            {
            if (storedArcCount)
                m_arcs.reserve(table->Reserve(table->CheckCount(*storedArcCount, KMinAStarArcBytes)));
            m_nextRestrictionId = ReadAStarNetwork(*table, *m_dataBases.front(), aDataBase.FileDataIsFullMeters(), m_nodes,
                                                   m_restrictions, m_arcs);
            });

        if (std::optional<TAStarTableReader> extra = AStarTable(aDataBase, MapTableType::KRouteTableExtra))
            Router::Detail::ReadRouteTable([&] { m_roadTypes = ReadAStarExtraInfo(*extra, version, m_nodes, m_arcs); });
        else
            AddTrafficLights();

        std::sort(m_arcs.begin(), m_arcs.end(), [](const TArc& a, const TArc& b) { return a.id < b.id; });

        if (!m_roadTypes)
            {
            const bool arcFlags = version.majorVersion <= 7;
            const bool oldPedestrianRule = aDataBase.FileKind() == CMapDataBase::KMapFileKind && version < DataVersion(7, 1);
            for (TArc& arc: m_arcs)
                {
                if (arcFlags)
                    arc.roadValue = FeatureInfo::FromKArcFlags(arc.roadValue).Word();
                if (oldPedestrianRule)
                    arc.roadValue = OldPedestrianRule(arc.roadValue);
                }
            }

        for (TArc& arc: m_arcs)
            arc.AttachToNodes();

        if (!m_roadTypes)
            {
            Router::TRoadTypeSet types;
            for (TArc& arc: m_arcs)
                {
                // Tables that name a road the map does not hold are damaged: the arc would have no
                // limits or custom type to be priced by, and no geometry.
                std::unique_ptr<MapObject> road;
                try
                    {
                    road = arc.LoadMapObject();
                    }
                catch (const Result& result)
                    {
                    if (result != KErrorNotFound)
                        throw;
                    }
                if (!road)
                    throw Result(KErrorCorrupt);
                arc.roadValue = types.AddRouteInfo(*road, FeatureInfo::FromWord(arc.roadValue));
                }
            m_roadTypes = types.Array();
            }

        FixRestrictions();
        }
    catch (...)
        {
        // A failed read leaves an empty network, not half of one.
        m_arcs.clear();
        m_nodes.clear();
        m_restrictions.clear();
        m_roadTypes.reset();
        throw;
        }
    }

void CRouteInfo::WriteSerialized(OpenFileOutputStream& aStream, int64_t& aExtraInfoPosition)
    {
    /*
    Everything is checked before the first byte goes out, so that a network that cannot be stored
    writes nothing: 16-bit point fields, road types and restriction lists that exist, and only the
    network's own nodes at the arcs' ends.
    */
    const size_t typeCount = m_roadTypes ? m_roadTypes->size() : 0;
    const CNode* const nodes = m_nodes.data();
    auto indexOf = [&](const CNode* aNode)
        {
        if (aNode < nodes || aNode >= nodes + m_nodes.size())
            throw Result(KErrorInvalidParameter);
        return uint64_t(aNode - nodes);
        };
    for (const TArc& arc: m_arcs)
        {
        indexOf(arc.startNode);
        indexOf(arc.endNode);
        if (arc.firstPoint > KMaxAStarStoredPoint || arc.pointCount > KMaxAStarStoredPoint)
            throw Result(KErrorCorrupt);
        if (arc.roadValue >= typeCount || (*m_roadTypes)[arc.roadValue].reverseIndex >= typeCount ||
            arc.restrictionIndex > m_restrictions.size())
            throw Result(KErrorInvalidParameter);
        }

    aStream.WriteUint(uint64_t(m_nodes.size()));
    for (CNode& node: m_nodes)
        {
        node.cost = Router::TRouteCost(&node - nodes);
        aStream.WriteInt(int64_t(node.position.x));
        aStream.WriteInt(int64_t(node.position.y));
        }

    aStream.WriteUint(uint64_t(m_restrictions.size()));
    for (const std::vector<uint32_t>& list: m_restrictions)
        {
        aStream.WriteUint(uint64_t(list.size()));
        for (const uint32_t code: list)
            aStream.WriteUint(uint64_t(code));
        }

    std::vector<uint32_t> arcRoadTypes;
    arcRoadTypes.reserve(m_arcs.size());
    for (const CNode& node: m_nodes)
        {
        const uint64_t i = indexOf(&node);
        uint64_t count = 0;
        for (size_t k = 0; k < node.arcs.size(); k++)
            count += indexOf(node.arcs[k]->OtherNode(&node)) >= i;
        aStream.WriteUint(count);
        for (size_t k = 0; k < node.arcs.size(); k++)
            {
            const TArc& arc = *node.arcs[k];
            const uint64_t other = indexOf(arc.OtherNode(&node));
            if (other < i)
                continue;
            // An arc listed here at its end node leaves from the higher-index node: it is stored the other way round.
            const bool reversed = arc.startNode != &node;
            const uint32_t type = reversed ? (*m_roadTypes)[arc.roadValue].reverseIndex : arc.roadValue;
            arcRoadTypes.push_back(type);
            aStream.WriteUint(other);
            aStream.WriteUint(uint64_t(arc.length));
            aStream.WriteUint(uint64_t((*m_roadTypes)[type].routeInfo.Word()));
            aStream.WriteUint(arc.id);
            aStream.WriteUint(uint64_t(arc.firstPoint));
            aStream.WriteUint(uint64_t(arc.pointCount));
            aStream.WriteFloat(reversed ? float(Router::TurnedRound(arc.endAngle)) : arc.startAngle);
            aStream.WriteFloat(reversed ? float(Router::TurnedRound(arc.startAngle)) : arc.endAngle);
            aStream.WriteUint(uint64_t(arc.restrictionIndex));
            }
        }

    aExtraInfoPosition = aStream.Position();
    WriteExtraInfoSerialized(aStream, arcRoadTypes);
    }

void CRouteInfo::WriteExtraInfoSerialized(OutputStream& aStream, const std::vector<uint32_t>& aArcRoadTypes)
    {
    const size_t typeCount = m_roadTypes ? m_roadTypes->size() : 0;
    for (const uint32_t type: aArcRoadTypes)
        if (type >= typeCount)
            throw Result(KErrorInvalidParameter);

    aStream.WriteUint(uint64_t(0));
    aStream.WriteUint(uint64_t(aArcRoadTypes.size()));
    uint64_t lights = 0;
    for (const CNode& node: m_nodes)
        lights += (node.flags & CNode::KTrafficLight) != 0;
    aStream.WriteUint(lights);
    uint64_t gap = 0;
    for (const CNode& node: m_nodes)
        {
        if (node.flags & CNode::KTrafficLight)
            {
            aStream.WriteUint(gap);
            gap = 0;
            }
        else
            gap++;
        }

    aStream.WriteUint(uint64_t(1));
    aStream.WriteUint(uint64_t(typeCount));
    for (size_t k = 0; k < typeCount; k++)
        (*m_roadTypes)[k].WriteSerialized(aStream, true);
    for (const uint32_t type: aArcRoadTypes)
        aStream.WriteUint(uint64_t(type));
    }

} // namespace HalvorineCore::AStar
