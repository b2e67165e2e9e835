// The road network that the A* router searches: nodes at junctions, road ends and turning points
// of height, and arcs along one road object each between two nodes. It is read from a map file's
// route tables 10 and 12 or built from the road objects of the map's databases, and it carries
// the temporary nodes and arcs that join the route points of one calculation to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/small_array.h"
#include "core/stack_allocator.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "routing/profile_internal.h"

namespace HalvorineCore {

class CMap;
class CMapDataBase;
class InputStream;
class MapObject;
class OpenFileOutputStream;
class OutputStream;
class RoutePointInternal;

namespace Router {
class CPolygonSpeedLimit;
class TExtendedRoadType;
}

namespace AStar {

class CNode;

/**
An arc along one road object between two nodes. The direction of its points is not stored: they
run from the start node to the end node when the last point lies at the end node, else the other
way. An arc of two points is the straight line between its nodes.
*/
class TArc
    {
    public:
    TArc() = default;
    /** Over aPointCount points from aFirstPoint of the road's contour 0; the length and end angles are measured. */
    TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, const MapObject& aRoad, unsigned aRoadValue, unsigned aFirstPoint,
         unsigned aPointCount, double aAngleDistance, unsigned aRestriction);
    /** Over the points aFirst to aLast inclusive of the road's contour 0, which holds plain points. */
    TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, const MapObject& aRoad, unsigned aRoadValue, const Point* aFirst,
         const Point* aLast, double aAngleDistance, unsigned aRestriction);
    /** A temporary arc over points of aContour, which the arc refers to and does not own. */
    TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, uint64_t aId, unsigned aRoadValue, const Contour& aContour,
         unsigned aFirstPoint, unsigned aPointCount, double aAngleDistance, unsigned aRestriction);
    /** From stored fields; nothing is measured. */
    TArc(CMapDataBase* aDataBase, CNode& aStart, CNode& aEnd, unsigned aLength, unsigned aRoadValue, uint64_t aId, unsigned aFirstPoint,
         unsigned aPointCount, float aStartAngle, float aEndAngle, unsigned aRestriction);

    /** Puts the gradient code of the climb from aStartHeight to aEndHeight (metres, -32768 unknown) into a route FeatureInfo road value. */
    void SetGradient(short aStartHeight, short aEndHeight);
    /** Appends the arc to its start node's arcs, and to its end node's when that is another node. */
    void AttachToNodes();
    void DetachFromNodes();
    /** The arc's points in stored order (callers orient them by the node they start from). */
    Contour GetContour() const;
    /**
    The same with the arc's road loaded by the caller (null when LoadMapObject found none), who
    may read it once for several arcs; a temporary arc or one of two points does not use it.
    */
    Contour GetContour(const MapObject* aRoad) const;
    /** Whether GetContour reads the arc's road. */
    bool ContourNeedsRoad() const noexcept { return !temporaryContour && pointCount != 2; }
    /** The road object, or null without a database or for id 0. */
    std::unique_ptr<MapObject> LoadMapObject() const;
    /** Whether the arc touches the limit's polygon. */
    bool Intersects(const Router::CPolygonSpeedLimit& aLimit) const;

    CNode* OtherNode(const CNode* aNode) const noexcept { return aNode == startNode ? endNode : startNode; }

    CNode* startNode = nullptr;
    /** The start node for a loop. */
    CNode* endNode = nullptr;
    /** Whole metres. */
    uint32_t length = 0;
    /** The index of the arc's road type; the arc's FeatureInfo while the network is being built or read without road types. */
    uint32_t roadValue = 0;
    CMapDataBase* dataBase = nullptr;
    /** 0 for an access arc. */
    uint64_t id = 0;
    /**
    The arc's points in contour 0 of the road, or in the temporary contour. 32 bits wide so that
    roads of more than 65,535 points keep their geometry; the route tables store 16 bits.
    */
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    /** Radians: the direction of travel leaving the start node, and arriving at the end node. */
    float startAngle = 0;
    float endAngle = 0;
    /** 1-based index into the network's restriction lists; 0 for none. */
    uint32_t restrictionIndex = 0;
    /** The points of a temporary arc; null for the network's own arcs. */
    const Contour* temporaryContour = nullptr;
    };

/**
A node of the network. The search state is valid only while generation equals the router's
query generation; any other node reads as unreached.
*/
class CNode
    {
    public:
    static constexpr uint8_t KClosed = 1;
    static constexpr uint8_t KTrafficLight = 2;
    /** Open to access-restricted roads in the current query. */
    static constexpr uint8_t KAuthorised = 4;
    static constexpr uint8_t KTarget = 8;
    static constexpr uint8_t KTargetReached = 16;

    /** The first other arc of the node whose restriction list holds aCode, or null. */
    TArc* HasRestriction(uint32_t aCode, const TArc& aArc, const std::vector<std::vector<uint32_t>>& aRestrictions) const;

    int32_t generation = 0;
    TArc* predecessor = nullptr;
    /** Cost from the start; the node's index while the network is built or written. */
    Router::TRouteCost cost = 0;
    Router::TRouteCost estimate = 0;
    Point position;
    float longitude = 0;
    float latitude = 0;
    /** Every arc that starts or ends here; a loop stands once. */
    CSmallArray<TArc*, 4> arcs;
    uint8_t flags = 0;
    };

/** A split arc or an access arc made for a route point; it owns its node and the points of its arcs. */
class TTemporaryArcs
    {
    public:
    /** The arc that was split; null for an access arc. */
    TArc* parentArc = nullptr;
    /** The split road's object with the record's contour as contour 0; null for an access arc. */
    std::unique_ptr<MapObject> object;
    std::unique_ptr<CNode> node;
    TArc firstArc;
    /** All zero for an access arc. */
    TArc secondArc;
    Contour contour;
    };

/** The points before, at and after a point where a route point split an arc. */
using TSplitPoint = std::array<OutlinePoint, 3>;

/** The arc that fits a route point best. */
class TArcMatch
    {
    public:
    TArc* arc = nullptr;
    /** The nearest segment of the road runs from point segmentEnd - 1 to point segmentEnd of contour. */
    unsigned segmentEnd = 1;
    /** Contour 0 of the road object. */
    Contour contour;
    };

/** One point of one loaded road while a network is built. */
class TCandidateNode
    {
    public:
    const MapObject* object = nullptr;
    const Point* point = nullptr;
    /** -1 while no node is made here. */
    int32_t nodeIndex = -1;
    uint32_t featureInfo = 0;
    /** Metres; -32768 when unknown. */
    int16_t height = -32768;
    };

/** The A* road network. Owned by one router and used by one thread at a time. */
class CRouteInfo
    {
    public:
    /** Squared map distance (10 m) at which arc end angles are sampled. */
    static constexpr double KAngleDistance = 102400;

    /**
    Reads route tables 10 and 12 of the first database when aUseStoredTables, not aForceBuild, and
    it has them; otherwise builds the network from the roads of all databases within their joint
    extent, clipped to aClip when given, filtered by aProfile when given. Throws
    KErrorInvalidParameter for an empty database list.
    */
    CRouteInfo(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, bool aUseStoredTables, bool aForceBuild,
               const Rect* aClip, const Router::TProfileInternal* aProfile);
    CRouteInfo(const CRouteInfo&) = delete;
    CRouteInfo& operator=(const CRouteInfo&) = delete;
    ~CRouteInfo();

    /** Through the first database. */
    Point2<double> MapCoordinatesToDegrees(const Point2<double>& aPoint) const;

    // Building from map data.
    void LoadData(const Rect& aArea, const Router::TProfileInternal* aProfile);
    void CreateNodes(std::vector<TCandidateNode>& aCandidates, std::vector<TCandidateNode*>& aSorted);

    // Traffic lights, turn restrictions and arc cost.
    void AddTrafficLights();
    /** The 1-based index of a new list of the road's "_R" codes; 0 when it has none. */
    uint32_t RestrictionIndex(const MapObject& aRoad);
    void FixRestrictions();
    void AddRestriction(TArc& aArc, uint32_t aCode);
    void DeleteRestriction(TArc& aArc, uint32_t aCode);
    void ChangeRestriction(TArc& aArc, uint32_t aOldCode, uint32_t aNewCode);
    /** Adds the cost of travelling aArc away from aFrom; KImpassable when it cannot be used or the sum overflows. */
    void AddArcCost(Router::TRouteCost& aCost, const Router::TProfileInternal& aProfile, const TArc& aArc, const CNode* aFrom,
                    bool aAllowRestricted) const;
    /** The road type of aArc travelled away from aFrom: its own, or the reverse type when travelled backwards. */
    uint32_t RoadTypeIndex(const TArc& aArc, const CNode* aFrom) const;

    // Snapping route points.
    TArcMatch Arc(const RoutePointInternal& aPoint, Router::TProfileInternal& aProfile, bool aIsStart, bool aUseAddress) const;
    CNode* Node(const RoutePointInternal& aPoint, Router::TProfileInternal& aProfile, bool aNearestNode, bool aIsStart, bool* aOffRoad);
    CNode* SplitArc(TArc& aArc, const Point& aPoint, Router::TProfileInternal& aProfile);
    void ClearTemporaryData(Router::TProfileInternal& aProfile);

    // Route tables 10 and 12.
    void ReadSerialized(CMapDataBase& aDataBase);
    /** Writes table 10 and then table 12; aExtraInfoPosition receives the stream position where table 12 begins. */
    void WriteSerialized(OpenFileOutputStream& aStream, int64_t& aExtraInfoPosition);
    void WriteExtraInfoSerialized(OutputStream& aStream, const std::vector<uint32_t>& aArcRoadTypes);

    const std::shared_ptr<CMap>& Map() const { return m_map; }
    const std::vector<CMapDataBase*>& DataBases() const { return m_dataBases; }
    const Rect& LoadedArea() const { return m_loadedArea; }
    std::vector<CNode>& Nodes() { return m_nodes; }
    const std::vector<CNode>& Nodes() const { return m_nodes; }
    std::vector<TArc>& Arcs() { return m_arcs; }
    const std::vector<TArc>& Arcs() const { return m_arcs; }
    const std::shared_ptr<std::vector<Router::TExtendedRoadType>>& RoadTypes() const { return m_roadTypes; }
    const std::vector<std::unique_ptr<TTemporaryArcs>>& TemporaryData() const { return m_temporaryData; }
    const std::vector<TSplitPoint>& SplitPoints() const { return m_splitPoints; }
    const std::vector<std::vector<uint32_t>>& Restrictions() const { return m_restrictions; }
    bool HasGradients() const { return m_hasGradients; }

    private:
    std::shared_ptr<CMap> m_map;
    std::vector<CMapDataBase*> m_dataBases;
    double m_angleDistance = KAngleDistance;
    Rect m_loadedArea { 0, 0, 0, 0 };
    std::vector<CNode> m_nodes;
    std::vector<TArc> m_arcs;
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> m_roadTypes;
    std::vector<std::unique_ptr<TTemporaryArcs>> m_temporaryData;
    std::vector<TSplitPoint> m_splitPoints;
    std::vector<std::vector<uint32_t>> m_restrictions;
    uint32_t m_nextRestrictionId = 1;
    std::shared_ptr<StackAllocatorBase<1048576>> m_allocator;
    std::vector<std::unique_ptr<MapObject>> m_loadedObjects;
    bool m_hasGradients = false;
    };

} // namespace AStar

namespace Router {

/** The geodesic length in metres of the points in [aFirst, aEnd), converted to degrees through the database; 0 for fewer than two. */
double ArcDistance(const CMapDataBase& aDataBase, const OutlinePoint* aFirst, const OutlinePoint* aEnd);
double ArcDistance(const CMapDataBase& aDataBase, const Point* aFirst, const Point* aEnd);

} // namespace Router

} // namespace HalvorineCore
