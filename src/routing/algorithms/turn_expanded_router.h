// The turn-expanded router: its road network is a graph of one-way road stretches joined by the
// turns allowed between them, read from route table 13 or built from the roads of the map.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/small_array.h"
#include "routing/algorithms/dijkstra.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "routing/junction.h"
#include "routing/road_type.h"
#include "routing/router.h"

namespace HalvorineCore {

class CMapDataBase;
class InputStream;
class OutputStream;

class CTurnArc;

/**
One stretch of road between junctions, travelled in one direction. Stored nodes come in pairs:
node 2k runs along its object's first contour and node 2k + 1 against it, so n ^ 1 is the other
direction of node n.
*/
class CRoadNode
    {
    public:
    /**
    Reads record aIndex of route table 13, appending its arcs to aArcs. Targets and road type
    indexes are checked by the caller, which knows the counts.
    */
    void ReadSerialized(InputStream& aStream, uint32_t aIndex, std::vector<CTurnArc>& aArcs, CMapDataBase& aDataBase);
    /**
    Writes the node as a record of table aTable (13 or 18). For table 18, aRoadFields says whether
    the road's length, type and id (less aIdBase) are written, and aRenumbering, by node, gives the
    node numbers of the written table.
    */
    void WriteSerialized(OutputStream& aStream, const std::vector<CTurnArc>& aArcs, uint16_t aTable, bool aRoadFields,
                         const std::vector<uint32_t>* aRenumbering, uint64_t aIdBase = 0) const;
    /** Caches the cost, time and restricted flag under aProfile. */
    void Precompute(const Router::TProfileInternal& aProfile);

    /** Indexes into the router's turn arcs: the turns from the end of this node. */
    CSmallArray<uint32_t, 4> outArcs;
    /** How dynamic routing information and polygon tests know the node: its index + 1; 0 for a temporary node. */
    uint32_t arcHandle = 0;
    /** Where travel along the node starts, in map coordinates and in degrees. */
    Point position;
    float longitude = 0;
    float latitude = 0;
    /** Metres. */
    uint32_t length = 0;
    /** Into the router's road types: the type for this direction of travel. */
    uint32_t roadTypeIndex = 0;
    /** Not owned. */
    CMapDataBase* dataBase = nullptr;
    /** 0 for a node not made from a map object. */
    uint64_t mapObjectId = 0;
    /** Fractional point indexes of the stretch on the object's first contour, in contour order (first <= last). */
    float firstPoint = 0;
    float lastPoint = 0;
    /** Cached under the profile of CTurnExpandedRouter::costProfileId; KImpassable when it cannot be travelled. */
    uint32_t cost = 0;
    /** Whole seconds. */
    uint32_t time = 0;
    /** Passable only where restricted access is allowed. */
    bool restricted = false;
    };

/** A permitted turn from the end of one node onto the start of another. */
class CTurnArc
    {
    public:
    /** Compared with the profile's flags word: bit 26 a turn onto a road against its one-way direction, bit 29 a restricted turn. */
    uint32_t flags = 0;
    uint32_t fromNode = 0;
    uint32_t toNode = 0;
    Router::TTurnFlags turnFlags;
    /** Cached from the turn flags; KImpassable for a forbidden turn. */
    uint32_t cost = 0;
    /** Whole seconds. */
    uint32_t time = 0;
    };

/** The search state of one node, in a vector parallel to the nodes. */
class CRoadNodeLabel
    {
    public:
    static constexpr uint8_t KSettled = 0x01;
    static constexpr uint8_t KTarget = 0x02;
    static constexpr uint8_t KReached = 0x04;
    /** Bits 3-4: the restricted state, 0 to 3. */
    static constexpr uint8_t KRestrictedStateShift = 3;
    static constexpr uint8_t KRestrictedStateMask = 0x18;

    /** The label is of the current search only when this is the router's search number. */
    uint32_t searchNumber = 0;
    /** The arc through which the node was reached; 0xFFFFFFFF for the start. */
    uint32_t arc = 0xFFFFFFFF;
    /** From the start to the entry of the node. */
    uint32_t cost = 0;
    /** The heap key: cost plus the estimate in a route search, the cost alone in a plain search. */
    uint32_t key = 0;
    /** The connectivity group; 0 for none. It outlives searches. */
    uint32_t group = 0;
    uint8_t flags = 0;
    };

/** The progress callback of a time-and-distance matrix, run on a thread of its own. */
class ProgressReportTask
    {
    public:
    /**
    Reports about once a second the fraction of cells done and the seconds left, until every cell
    is done or Stop; a stop between reports still reports what was done since the last.
    */
    void operator()();
    /** Wakes the task and ends it. */
    void Stop();

    std::function<void(double, double)>* callback = nullptr;
    double total = 0;
    std::atomic<unsigned long>* counter = nullptr;
    std::atomic<bool> stop = false;
    std::chrono::steady_clock::time_point startTime;
    std::mutex mutex;
    std::condition_variable wake;
    };

/**
RouterType 2. The stored nodes are shared between a router and its copies; everything a search
writes (labels, arcs with their temporary additions, the heap) is each router's own.
*/
class CTurnExpandedRouter: public Router::CRouter
    {
    public:
    /** Whether routes can be calculated yet; while not, the route server refuses table 13 and road objects with KErrorUnimplemented. */
    static constexpr bool KCanRoute = true;
    /** Room for the route points and split stretches that searches append after the stored nodes, reserved so that none moves them. */
    static constexpr uint32_t KTemporaryNodeRoom = 10000;

    /**
    The graph of route table 13 of the first database when aUseStoredTable and it has one,
    otherwise built from the roads of aDataBases, collected for aProfile when one is given.
    aLog receives progress messages: level, result code, printf format, and the address of the
    va_list of the format's arguments (valid during the call).
    Throws KErrorGeneral for no databases or a null first one.
    */
    CTurnExpandedRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, const Router::TProfileInternal* aProfile,
                        bool aUseStoredTable, std::function<void(int, int, const char*, char*)> aLog);
    /** Shares the stored nodes and road types; starts with no search state and costs to be recomputed. */
    CTurnExpandedRouter(const CTurnExpandedRouter& aOther);
    CTurnExpandedRouter& operator=(const CTurnExpandedRouter&) = delete;
    ~CTurnExpandedRouter() override;
    std::unique_ptr<CTurnExpandedRouter> Copy() const;

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KTurnExpanded; }
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    std::vector<Router::TArcAndDirection> NearestArcs(const RoutePointInternal& aPoint) override;
    void ClearRoute() override;
    bool CanSetProfile() override { return true; }
    bool HandlesTrafficInfo() override { return true; }
    bool DrivingSideKnown() override;
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> RoadTypeArray() override { return roadTypes; }
    bool ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const override;
    /** A stored node's stretch of its road object; none for any other arc. */
    std::vector<std::optional<Router::TRoadStretch>> ArcStretches(const std::vector<const void*>& aArcs) const override;
    std::vector<std::vector<const void*>> StretchArcs(const std::vector<Router::TRoadStretch>& aStretches) const override;
    Outline Range(Point aCentre, uint32_t aLimit) override;
    std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                const LocationMatchParam& aMatchParam,
                                                std::function<void(double, double)>* aProgress) override;
    bool MutuallyAccessible(const std::vector<RoutePointInternal>& aPoints, std::vector<uint32_t>* aGroups) override;

    // The graph and route table 13.

    /** Reads table 13 of the first database; false when it has none. Throws KErrorUnknownVersion and KErrorCorrupt. */
    bool ReadSerialized();
    /**
    Writes the graph as table 13 when aTable is 13, else as table 18 with aHeaderValue in its
    header. Table 18 stores object ids less the position its table starts at, aTableStart; a graph
    it cannot hold (road types whose other direction the pairs do not tell) throws KErrorInvalidParameter.
    */
    void WriteSerialized(OutputStream& aStream, uint16_t aTable, uint32_t aHeaderValue, uint64_t aTableStart = 0) const;
    /** Caches every node's and arc's cost and time under the compiled profile. */
    void ComputeGraphCosts();
    uint32_t RoadNodeCost(const CRoadNode& aNode, bool& aRestricted) const
        {
        aRestricted = aNode.restricted;
        return aNode.cost;
        }
    uint32_t TurnArcCost(const CTurnArc& aArc) const { return aArc.cost; }
    std::pair<uint32_t, uint32_t> TurnArcCostAndTime(const CTurnArc& aArc) const { return { aArc.cost, aArc.time }; }
    /** Passes an information message to the log callback, when there is one. */
    void Log(const char* aFormat, ...) const;

    /** Whether the node's road meets the limit's polygon. */
    bool NodeIntersects(const CRoadNode& aNode, const Router::CPolygonSpeedLimit& aLimit) const;
    /** Gives every node the connectivity group of its label, for the compiled profile. */
    void MarkConnectivity();
    /** Rows [aFirstRow, aEndRow) of a matrix; adds each row's destination count to aCounter. */
    void TimeAndDistanceMatrixHelper(std::vector<uint32_t>& aResult, const std::vector<uint32_t>& aOriginNodes,
                                     const std::vector<uint32_t>& aDestinationNodes, uint32_t aFirstRow, uint32_t aEndRow,
                                     std::atomic<unsigned long>& aCounter);
    /** The most threads a matrix may take; 0 for the hardware's concurrency. */
    unsigned matrixThreadLimit = 0;
    /** The route-point nodes of the last matrix's origins and destinations, KNoNode where a point matched no road; kept until the next matrix. */
    std::vector<uint32_t> matrixOrigins;
    std::vector<uint32_t> matrixDestinations;
    /** The threads of a matrix of aValues 32-bit values: one more per 10000 values, at most aHardware (at least 1). */
    static uint32_t MatrixThreadCount(size_t aValues, unsigned aHardware);
    /** The rows [first, end) of each of aThreads threads; the last takes the remainder. */
    static std::vector<std::pair<uint32_t, uint32_t>> MatrixRows(uint32_t aOrigins, uint32_t aThreads);

    // The plain cost-ordered search of ranges and matrices (turn_expanded_ranges.cpp), over the
    // labels and heap of the route search: a search with no end node opens labels with no estimate.

    /** Starts a new search from the node. */
    void StartPlainSearch(uint32_t aNode);
    /** The open label of least cost, stale heap entries dropped; null when none is left. */
    CRoadNodeLabel* PeekMin();
    /** Takes PeekMin's label from the heap and settles it. */
    void SettleMin(CRoadNodeLabel& aLabel);
    /** Reports, after relaxing its turns, every node that the search passes through whole within aLimit. */
    void CalculateIsochrone(uint32_t aStart, uint32_t aLimit, const std::function<void(const CRoadNodeLabel*)>& aCallback);
    /** Settles nodes until every target is settled or nothing is left; the targets settled keep KReached. */
    void CalculateRoutesToManyNodes(uint32_t aStart, const std::vector<CRoadNodeLabel*>& aTargets);
    /** Relaxes the turns out of a settled label's node (turn_expanded_search.cpp). */
    void ExpandNode(const CRoadNodeLabel& aLabel);

    // The graph.

    /** Not owned; the first provides table 13 and converts positions to degrees. */
    std::vector<CMapDataBase*> dataBases;
    /** Shared with copies; reserved for 10000 temporary nodes beyond the stored ones, so that adding them moves none. */
    std::shared_ptr<std::vector<CRoadNode>> nodes;
    /** One per node. */
    std::vector<CRoadNodeLabel> labels;
    /** Temporary nodes and arcs at the ends of their vectors. */
    uint32_t temporaryNodeCount = 0;
    uint32_t temporaryArcCount = 0;
    std::vector<CTurnArc> turnArcs;
    /** Shared with copies and with the compiled profile. */
    std::shared_ptr<std::vector<Router::TExtendedRoadType>> roadTypes;
    std::function<void(int, int, const char*, char*)> logCallback;
    /** The compiled profile's id when node and arc costs were last computed; 0 for never. */
    int32_t costProfileId = 0;
    /** The compiled profile's id when connectivity groups were last marked; 0 for never. */
    int32_t connectivityProfileId = 0;

    // Route points (turn_expanded_matching.cpp).

    /** The road a route point is matched to and the two nodes of its stretch there. */
    class TNodeMatch
        {
        public:
        /** KNoNode where missing. */
        uint32_t firstNode = KNoNode;
        uint32_t secondNode = KNoNode;
        /** The matched road's whole first contour. */
        Contour contour;
        /** Metres from the route point to the road. */
        double distance = 0;
        /** The index of the contour segment nearest the point. */
        uint32_t segment = 0;
        };
    static constexpr uint32_t KNoNode = 0xFFFFFFFF;

    /**
    The nearest road to aPoint and the stored or temporary nodes whose stretch holds the nearest
    point; aUseAddress rates roads by the point's street. Throws KErrorNoRoadsNearStartOfRoute
    (aStart) or KErrorNoRoadsNearEndOfRoute when there is none.
    */
    TNodeMatch NearestNodes(const RoutePointInternal& aPoint, bool aStart, bool aUseAddress);
    /**
    Splits the matched stretch at the point (or, with aSnap, at its nearer end) and appends a
    temporary route-point node joined both ways to both halves; returns its index. A point within
    a metre of an end of the stretch where other stretches meet, or snapped to it, lies on a
    junction: nothing is split, and the node is joined to every stretch that starts or ends there.
    */
    uint32_t NearestNode(const RoutePointInternal& aPoint, bool aSnap, bool aStart, bool aUseAddress);
    /**
    The road nodes, stored or split parts, that start at aJunction and those that end there, each
    once; the restricted ones only where every one is restricted.
    */
    void StretchesAt(const Point& aJunction, std::vector<uint32_t>& aLeaving, std::vector<uint32_t>& aArriving);
    /** Appends a temporary arc from aFrom to aTo with the turn flags of its angle. */
    void JoinNodes(uint32_t aFrom, uint32_t aTo);
    /** Cuts node aNode at aPoint: the node keeps the first part, a new temporary node, returned, takes the rest and the out-arcs. */
    uint32_t SplitNode(uint32_t aNode, const Point& aPoint);
    /** A zeroed temporary node with its label, or a zeroed temporary arc; returns its index. */
    uint32_t TempNode();
    uint32_t TempArc();
    /** The bend and U-turn bits of the arc from the angle between its two nodes. */
    void SetArcTurnFlags(uint32_t aArc);
    /** The node's geometry in contour order; aObject, when given, is the node's road. Throws KErrorCorrupt for a route-point node without out-arcs. */
    Contour NodeContour(uint32_t aNode, const MapObject* aObject) const;
    /**
    Whether travel along the node follows aGeometry, its NodeContour: it starts at the node's
    position. Where both ends are there, as on a loop, the stored node's direction decides.
    */
    bool RunsAlongContour(uint32_t aNode, const Contour& aGeometry) const;

    // The search (turn_expanded_search.cpp).

    /** Clears, brings costs up to date, places both route-point nodes and opens the start. */
    void StartRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aSnap);
    /** One step of the A* search: false once the end is settled or nothing is left to settle. */
    bool CalculateRouteStep();
    void OpenNode(CRoadNodeLabel& aLabel, uint32_t aArc, uint32_t aCost, uint32_t aParentState);
    void PromoteNode(CRoadNodeLabel& aLabel, uint32_t aArc, uint32_t aCost, uint32_t aParentState);
    bool Restricted(uint32_t aNode) const { return (*nodes)[aNode].restricted; }
    double Time(uint32_t aNode) const { return (*nodes)[aNode].time; }

    // Route assembly (turn_expanded_assembly.cpp).

    /** The route's first or last node is a connector shorter than 10 m, left out of the output. */
    bool IgnoreFirstNode() const;
    bool IgnoreLastNode() const;

    // Route points and the search.

    /** Nodes that splits replaced or route points joined, with their indexes, restored in reverse order. */
    std::vector<std::pair<CRoadNode, uint32_t>> savedSplitNodes;
    /** Per split: the contour points before, at and after the split point. */
    std::vector<std::array<OutlinePoint, 3>> splitRecords;
    /** Squared map distance at which turn angles are measured (10 m). */
    double turnAngleDistanceSquared = 320.0 * 320.0;
    uint32_t startNode = 0xFFFFFFFF;
    uint32_t endNode = 0xFFFFFFFF;
    TRouteQueue<CRoadNodeLabel> heap;
    /** Node indexes from start to end. */
    std::vector<uint32_t> route;
    bool found = false;
    uint32_t steps = 0;
    uint32_t searchNumber = 1;
    /** The destination in degrees and the cosine of its latitude, for the estimate. */
    double destinationLongitude = 0;
    double destinationLatitude = 0;
    double cosineFactor = 1;

    private:
    void BuildFromMapData(const Router::TProfileInternal* aProfile);
    /** Restores the split nodes and drops the temporary nodes and arcs. */
    void UndoTemporaryChanges();
    /** Caches the costs of the temporary nodes and arcs and of the split nodes under the compiled profile. */
    void ComputeTemporaryCosts();
    };

} // namespace HalvorineCore
