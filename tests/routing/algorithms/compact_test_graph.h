// Test support for the compact turn-expanded router: small graphs of table 18 written by the
// test writer, and the database and router over their map file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/turn_expanded_compact_router.h"
#include "routing/route_param.h"
#include "support/te_graph.h"
#include "support/te_network.h"
#include "support/te_writer.h"

namespace HalvorineTest {

/** A map file with table 18 and the database open over its bytes. */
class CompactMap
    {
    public:
    explicit CompactMap(const TeGraph& aGraph, const TeTableOptions& aOptions = { }, const MapFileDescription& aMap = TeOsmNetworkMap()):
        file(WriteTable18MapFile(aMap, aGraph, aOptions)),
        dataBase(std::make_unique<HalvorineCore::CType1MapDataBase>(
            std::make_unique<HalvorineCore::MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size()))))
        {
        }

    TeMapFile file;
    std::unique_ptr<HalvorineCore::CType1MapDataBase> dataBase;
    };

/** Road type 0 a two-way road of the route type, 1 its reverse. */
inline std::vector<TeRoadType> CompactRoadTypes(HalvorineCore::FeatureType aRouteType = 10)
    {
    const uint32_t word = HalvorineCore::FeatureInfo(aRouteType).Word();
    return { TeRoadType { word, 1, { }, 0 }, TeRoadType { word, 0, { }, 0 } };
    }

/**
A graph of straight roads (map units; 32 to the metre, about a metre at the equator where these
lie) of type pair 0/1, each its length in whole metres; every node turns onto every node that
starts where it ends, but for its own road's other direction.
*/
inline TeGraph CompactGraph(const std::vector<std::vector<MapFilePoint>>& aRoads)
    {
    TeGraph graph;
    graph.roadTypes = CompactRoadTypes();
    for (const std::vector<MapFilePoint>& points: aRoads)
        {
        double length = 0;
        for (size_t i = 1; i < points.size(); i++)
            length += std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y) / 32;
        graph.roads.push_back(TeRoad { points, uint32_t(std::lround(length)), 0, std::nullopt });
        }
    const size_t nodes = graph.roads.size() * 2;
    graph.arcs.resize(nodes);
    for (size_t n = 0; n < nodes; n++)
        for (size_t t = 0; t < nodes; t++)
            if (t != (n ^ 1) && graph.NodePosition(t) == graph.NodePosition(n ^ 1))
                graph.arcs[n].push_back(TeArc { t, 0, 0 });
    return graph;
    }

/** A route point at (aX, aY), no heading, default matching. */
inline HalvorineCore::RoutePointInternal CompactPoint(int32_t aX, int32_t aY)
    {
    HalvorineCore::RoutePointInternal point;
    point.point = HalvorineCore::Point(aX, aY);
    return point;
    }

} // namespace HalvorineTest
