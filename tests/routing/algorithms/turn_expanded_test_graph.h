// Test support for the turn-expanded router: map files holding route table 13, graphs of the
// test writer's kind (te_graph.h) put into a router, and routers built over small road maps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "support/map_file_writer.h"
#include "support/te_graph.h"
#include "support/te_network.h"

namespace HalvorineTest {

/** A map file with the given route tables and its database, open over its bytes. */
class TableMap
    {
    public:
    explicit TableMap(std::vector<MapFileRouteTable> aTables, MapFileDescription aMap = TeOsmNetworkMap())
        {
        aMap.routeTables = std::move(aTables);
        file = WriteMapFile(aMap);
        dataBase = std::make_unique<HalvorineCore::CType1MapDataBase>(
            std::make_unique<HalvorineCore::MemoryInputStream>(file.bytes.data(), int64_t(file.bytes.size())));
        }

    /** A file holding route table 13 of these bytes. */
    static TableMap Table13(std::vector<uint8_t> aBytes) { return TableMap({ MapFileRouteTable(13, std::move(aBytes)) }); }

    /** The router over the file's table 13. */
    std::unique_ptr<HalvorineCore::CTurnExpandedRouter> Router() const
        {
        return std::make_unique<HalvorineCore::CTurnExpandedRouter>(nullptr, std::vector<HalvorineCore::CMapDataBase*> { dataBase.get() },
                                                                   nullptr, true, nullptr);
        }

    MapFile file;
    std::unique_ptr<HalvorineCore::CType1MapDataBase> dataBase;
    };

/** The table 13 of an empty graph, no road types and no strings. */
inline const std::vector<uint8_t> KEmptyTable13 { 0, 0, 0, 0 };

/**
Puts aGraph into aRouter as its stored graph, road k with object id aIds[k]; road types without
their reverse index, as table 13 holds them.
*/
inline void LoadTeGraph(HalvorineCore::CTurnExpandedRouter& aRouter, const TeGraph& aGraph, const std::vector<uint64_t>& aIds)
    {
    using namespace HalvorineCore;
    std::vector<CRoadNode>& nodes = *aRouter.nodes;
    nodes.clear();
    aRouter.turnArcs.clear();
    for (uint32_t n = 0; n < aGraph.NodeCount(); n++)
        {
        const TeRoad& road = aGraph.roads[n / 2];
        CRoadNode& node = nodes.emplace_back();
        const MapFilePoint start = aGraph.NodePosition(n);
        node.position = Point(start.x, start.y);
        node.arcHandle = n + 1;
        node.length = road.length;
        node.roadTypeIndex = n % 2 == 0 ? road.roadType : aGraph.roadTypes[road.roadType].reverse;
        node.mapObjectId = aIds[n / 2];
        node.lastPoint = float(road.points.size() - 1);
        for (const TeArc& teArc: aGraph.arcs[n])
            {
            CTurnArc arc;
            arc.flags = teArc.restriction;
            arc.fromNode = n;
            arc.toNode = uint32_t(teArc.target);
            arc.turnFlags = Router::TTurnFlags(teArc.flags);
            node.outArcs.push_back(uint32_t(aRouter.turnArcs.size()));
            aRouter.turnArcs.push_back(arc);
            }
        }
    auto types = std::make_shared<std::vector<Router::TExtendedRoadType>>();
    for (const TeRoadType& teType: aGraph.roadTypes)
        {
        Router::TExtendedRoadType& type = types->emplace_back(FeatureInfo::FromWord(teType.featureInfo));
        type.maxWeight = teType.limits[0];
        type.maxAxleLoad = teType.limits[1];
        type.maxDoubleAxleLoad = teType.limits[2];
        type.maxTripleAxleLoad = teType.limits[3];
        type.maxHeight = teType.limits[4];
        type.maxWidth = teType.limits[5];
        type.maxLength = teType.limits[6];
        type.flags = teType.flags;
        }
    aRouter.roadTypes = std::move(types);
    aRouter.labels.assign(nodes.size(), CRoadNodeLabel());
    }

/** What the router writes as table aTable. */
inline std::vector<uint8_t> WrittenTable(const HalvorineCore::CTurnExpandedRouter& aRouter, uint16_t aTable, uint32_t aHeaderValue = 0,
                                         uint64_t aTableStart = 0)
    {
    HalvorineCore::MemoryOutputStream out;
    aRouter.WriteSerialized(out, aTable, aHeaderValue, aTableStart);
    return out.Data();
    }

} // namespace HalvorineTest
