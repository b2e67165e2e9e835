// The compact turn-expanded road network of route table 18: read once, whole, into flat arrays of
// nodes, roads and turn arcs, and never changed. A node is one direction of travel along one road
// object; a turn arc is a permitted passage from the end of one node to the start of the next.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/dynamic_routing_info.h"
#include "routing/junction.h"
#include "routing/road_type.h"

namespace HalvorineCore {

class CMapDataBase;
class LRPoint;
class Route;
class RouteCreationData;
class RoutePointInternal;

namespace Router {
class CRouter;
class TProfileInternal;
namespace Detail {
class TRouteTableReader;
}
}

namespace Compact {

class CRouteCalculation;

/*
Route table 18, big-endian:
    header length L (uint32, at least 8), version (uint32, 0), L - 4 further header bytes;
    node count N (varint), N node records, road type count M (varint), M road types.
Node record i: x, y (zigzag); for even i the road's length in metres (varint32), its road type
index (varint32) and its object id less the table's start position (varint, modulo 2^64); the
arc count (varint) and per arc: restriction mask (varint32), target node (varint), turn flags
(one byte). A road type is TExtendedRoadType's stored form with its reverse index.

Road k gives node 2k, along its object's first contour, and node 2k + 1 against it; n ^ 1 is the
other direction of node n. A node's position is where travel along it starts.
*/
class CRouteGraph
    {
    public:
    class TNode
        {
        public:
        int32_t x = 0;
        int32_t y = 0;
        float longitude = 0;
        float latitude = 0;
        /** Its arcs run up to the next node's first arc. */
        uint32_t firstArc = 0;
        };

    class TRoad
        {
        public:
        uint64_t id = 0;
        /** Metres. */
        uint32_t length = 0;
        /** The type for travel along the geometry. */
        uint32_t roadTypeIndex = 0;
        };

    class TTurnArc
        {
        public:
        uint32_t target = 0;
        /** Compared with the profile's flags word: bit 26 a turn against a one-way road, bit 29 a restricted turn. */
        uint32_t restrictionMask = 0;
        Router::TTurnFlags turnFlags;
        };

    /** Where a route point meets the graph. */
    class TNearestNodeInfo
        {
        public:
        /** The forward node of the road chosen. */
        uint32_t node = 0;
        /** Map coordinates. */
        double nearestX = 0;
        double nearestY = 0;
        /** Metres from the route point to the nearest point. */
        double distance = 0;
        /** Degrees, 0 to 180, between the road and the point's heading; -1 when not known. */
        double headingDifference = -1;
        double heading = 0;
        /** Degrees: the direction of the road's geometry at the nearest point. */
        double roadHeading = 0;
        /** How far along the road's geometry the nearest point lies, 0 to 1; -1 before any search. */
        double fraction = -1;
        /** The route point lies left of the road's geometry. */
        bool leftSide = false;
        };

    /** Throws KErrorUnimplemented for whole-metre data or no table 18, and the reading failures (10, 11, 17). */
    CRouteGraph(CMapDataBase& aDataBase, const String& aName);
    ~CRouteGraph();
    CRouteGraph(const CRouteGraph&) = delete;
    CRouteGraph& operator=(const CRouteGraph&) = delete;

    /** The stored nodes, N. */
    uint32_t NodeCount() const { return uint32_t(m_nodes.size() - 2); }
    /** The node array, N + 2 entries: the end marker and an all-zero entry follow the stored nodes. */
    const std::vector<TNode>& Nodes() const { return m_nodes; }
    /** N / 2 + 1 entries, the last all zero. */
    const std::vector<TRoad>& Roads() const { return m_roads; }
    const std::vector<TTurnArc>& TurnArcs() const { return m_arcs; }
    const TRoad& RoadOfNode(uint32_t aNode) const { return m_roads[aNode >> 1]; }
    /** The node's road type index for its direction of travel. */
    uint32_t RoadTypeIndex(uint32_t aNode) const;
    /** The node's FeatureInfo in its direction of travel. */
    FeatureInfo RouteInfo(uint32_t aNode) const { return RoadType(aNode).routeInfo; }
    Router::TExtendedRoadType RoadType(uint32_t aNode) const { return (*m_roadTypes)[RoadTypeIndex(aNode)]; }
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> RoadTypeArray() const { return m_roadTypes; }
    CMapDataBase& DataBase() const { return m_dataBase; }
    const String& Name() const { return m_name; }

    /**
    The identity under which dynamic routing information and polygon tests know a node: its number
    plus one, since the null identity must not name node 0.
    */
    static const void* ArcHandle(uint32_t aNode) { return reinterpret_cast<const void*>(uintptr_t(aNode) + 1); }
    static uint32_t NodeOfArcHandle(const void* aArc) { return uint32_t(reinterpret_cast<uintptr_t>(aArc) - 1); }

    /** The forward node of the first road with that object id, or 0xFFFFFFFF. */
    uint32_t NodeIndexForMapObject(uint64_t aId) const;
    /**
    The usable road nearest the route point, ferries left out. Throws KErrorNoRoadsNearStartOfRoute
    (aStart) or KErrorNoRoadsNearEndOfRoute when there is none, KErrorCorrupt for an object of the
    graph's layer that has no road.
    */
    TNearestNodeInfo NearestNode(const Router::TProfileInternal& aProfile, const RoutePointInternal& aPoint, bool aStart) const;
    /**
    The nodes of the roads the profile may use that start at aPoint, and those that end there, each
    once: where a route point on a junction may set off, and where it may be reached.
    */
    void NodesAt(const Router::TProfileInternal& aProfile, const Point& aPoint, std::vector<uint32_t>& aLeaving,
                 std::vector<uint32_t>& aArriving) const;
    /** The nearest road's forward node forwards, then its backward node backwards, as arc handles. */
    std::vector<Router::TArcAndDirection> NearestArcs(const Router::TProfileInternal& aProfile, const RoutePointInternal& aPoint) const;
    bool ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const;
    /** Whether the node's road meets the limit's polygon. */
    bool NodeIntersects(uint32_t aNode, const Router::CPolygonSpeedLimit& aLimit) const;

    /**
    A lower bound of the cost of reaching the node's end from where another node ends, per metre of
    great-circle distance and per unit of cost factor: no road's stored length, reached by any
    turn, is less than this times the distance between the ends of the two nodes.
    */
    double LengthPerDistance() const { return m_lengthPerDistance; }
    /** The largest distance in metres between the end of a node and the start of a node a turn leads to. */
    double LargestTurnGap() const { return m_largestTurnGap; }

    /** Finds the cheapest route and keeps it for AppendRoute; aNearestNode moves each point to its road's nearer end. */
    void CalculateRoute(const Router::TProfileInternal& aProfile, const RoutePointInternal& aStart, const RoutePointInternal& aEnd,
                        bool aNearestNode, uint64_t* aCost, RouteCreationData* aData);
    void ClearRoute() { }
    /** Throws KErrorNoRoute when no route was ever calculated. */
    void AppendRoute(Router::CRouter& aRouter, Route& aRoute);
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference);
    /** The area reachable within aLimit, on a calculation of its own. */
    Outline Range(const Router::TProfileInternal& aProfile, const RoutePointInternal& aPoint, uint32_t aLimit);
    /** The calculation of the last route; null before the first. */
    const CRouteCalculation* Calculation() const { return m_calculation.get(); }

    private:
    /** Whether the profile may use the node's road: no ferry, and not impassable. */
    bool Usable(const Router::TProfileInternal& aProfile, uint32_t aNode) const;
    void ReadTurnExpandedData(Router::Detail::TRouteTableReader& aTable);
    void ReadNode(Router::Detail::TRouteTableReader& aTable, uint64_t aTableStart, uint32_t aIndex);
    uint64_t CountNodeArcs(Router::Detail::TRouteTableReader& aTable, uint32_t aIndex);
    void CheckRoadTypes() const;
    void IndexRoads();
    void MeasureTurns();

    CMapDataBase& m_dataBase;
    String m_name;
    std::vector<TNode> m_nodes;
    std::vector<TRoad> m_roads;
    std::vector<TTurnArc> m_arcs;
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> m_roadTypes;
    /** Road indexes in ascending order of object id, then of index. */
    std::vector<uint32_t> m_roadsById;
    double m_lengthPerDistance = 0;
    double m_largestTurnGap = 0;
    std::unique_ptr<CRouteCalculation> m_calculation;
    };

/** Metres along the great circle of radius 6378137 m between two positions in degrees, accurate for short distances too. */
double GreatCircleDistance(double aLongitude1, double aLatitude1, double aLongitude2, double aLatitude2);

} // namespace Compact

} // namespace HalvorineCore
