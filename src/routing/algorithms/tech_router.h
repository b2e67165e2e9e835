// The router over the contraction hierarchies of turn-expanded road graphs stored in route table
// 15, or in table 17 split over several databases by degree square: one router that offers the
// stored profiles and one that answers queries over the hierarchy of the profile selected,
// reading node and arc records lazily through two caches, with hub labels for matrices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/arc_cache.h"
#include "core/result.h"
#include "core/string.h"
#include "routing/algorithms/detail/query_slots.h"
#include "routing/algorithms/stored_profile_router.h"
#include "geometry/point.h"
#include "routing/hub_label.h"
#include "routing/road_distance_rating.h"
#include "routing/route_profile.h"
#include "routing/router.h"

namespace HalvorineCore {

class InputStream;
class CTECHRouterForProfile;

/**
RouterType 4. Reads the table headers of its databases once, offers the profiles stored there as
its only profiles, and forwards every query to the router of the profile selected.
*/
class CTECHRouter: public Router::TStoredProfileRouter<CTECHRouter, CTECHRouterForProfile>
    {
    public:
    class TProfileInfo
        {
        public:
        RouteProfile profile;
        /** The record's position P in the stream: the base of every record id of the profile. */
        int64_t position = 0;
        };

    /** A database that holds the graph: for table 17, one degree square of it. */
    class TInputInfo
        {
        public:
        /** Not owned. */
        CMapDataBase* dataBase = nullptr;
        /** Owned by the database. */
        InputStream* stream = nullptr;
        /** 0 for table 15. */
        uint32_t degreeSquare = 0;
        uint8_t extra1 = 0;
        uint8_t extra2 = 0;
        /** Whether node records end with the position of the node's hub label. */
        bool hubLabels = false;
        /** Where the table lies in the stream: no record read through it may leave it. */
        int64_t tableStart = 0;
        int64_t tableEnd = 0;
        std::vector<TProfileInfo> profiles;
        };

    /**
    aTable is 15 or 17. Throws KErrorInvalidParameter for no databases, KErrorUnimplemented for a
    database without the table or with whole-metre data, KErrorUnknownVersion for a table version
    above 4, KErrorCorrupt for a profile chain that ends before its count.
    */
    CTECHRouter(std::shared_ptr<CMap> aMap, std::vector<CMapDataBase*>& aDataBases, int aTable);

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KContractionHierarchyHubLabels; }
    std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                const LocationMatchParam& aMatchParam,
                                                std::function<void(double, double)>* aProgress) override;

    const std::vector<TInputInfo>& Inputs() const { return m_inputs; }
    unsigned TableVersion() const { return m_tableVersion; }
    uint32_t GraphId() const { return m_graphId; }

    private:
    friend class Router::TStoredProfileRouter<CTECHRouter, CTECHRouterForProfile>;
    std::unique_ptr<CTECHRouterForProfile> MakeProfileRouter(unsigned aIndex);

    std::vector<TInputInfo> m_inputs;
    std::unique_ptr<CTECHRouterForProfile> m_activeRouter;
    unsigned m_profileIndex = 0;
    int m_table = 0;
    unsigned m_tableVersion = 0;
    uint32_t m_graphId = 0;
    };

/**
The query over the hierarchy of one stored profile. A node is one directed traversal of a road; an
arc leads from one node to the next, or is a shortcut standing for two arcs. Records are named by
64-bit ids, their offsets from the profile record's position P, with the degree square of the
database that holds them above the offset in table 17. The virtual nodes at the route points are
-1 (start) and -2 (end).
*/
class CTECHRouterForProfile: public Router::CRouter
    {
    public:
    using TInputInfo = CTECHRouter::TInputInfo;

    /** An arc as the search follows it out of a node: the arc, the node at its other end, and the arc's cost. */
    class TStep
        {
        public:
        int64_t arc = 0;
        int64_t neighbour = 0;
        uint32_t cost = 0;
        };

    class TNode
        {
        public:
        std::vector<int64_t> incomingArcs;
        std::vector<int64_t> outgoingArcs;
        int64_t id = 0;
        /** The road object's offset, with the node's degree square above it in table 17. */
        int64_t road = 0;
        /** The cost of travelling the whole road this way. */
        uint32_t cost = 0;
        /** KRestricted, KAgainstGeometry. */
        uint8_t flags = 0;
        /**
        Forwards along the outgoing arcs (0) and backwards along the incoming ones (1): the arcs
        that could be read, resolved from their records when the search first leaves the node
        that way and kept with the node while it is cached, so that a later query need not look
        its arcs up again.
        */
        bool resolved[2] = { false, false };
        std::vector<TStep> steps[2];

        static constexpr uint8_t KRestricted = 1;
        static constexpr uint8_t KAgainstGeometry = 2;
        };
    using TNodeRef = std::shared_ptr<TNode>;

    class TArc
        {
        public:
        int64_t id = 0;
        int64_t from = 0;
        int64_t to = 0;
        uint32_t cost = 0;
        /** A shortcut's two arcs, through the node it contracted; 0 for an ordinary arc. */
        int64_t firstChild = 0;
        int64_t secondChild = 0;
        };
    using TArcRef = std::shared_ptr<TArc>;

    /** A node's state in one direction of the search. */
    class TSearchNode
        {
        public:
        /** Held by the node's slot for the query; null for a node the search may not enter. */
        TNode* node = nullptr;
        uint32_t cost = 0;
        /** The arc the node was reached by, KStartStep or KEndStep from a virtual node; 0 while not reached. */
        int64_t predecessor = 0;
        /** Whether this direction's search has met the node. */
        bool met = false;
        bool closed = false;
        };

    /**
    A node the query has met, in a slot of its own for the query: its record, held while the
    query runs, and its states in the forward search (0) and the backward one (1), side by side.
    A node that is missing or restricted keeps an empty slot, so that it is looked up once only.
    */
    class TSearchSlot
        {
        public:
        TNodeRef record;
        TSearchNode searches[2];
        };

    /** Where a route point meets its road. */
    class TEndPoint
        {
        public:
        int64_t nodeA = 0;
        /** Of reaching node A from the point (start) or the point from node A (end); KImpassable for none. */
        uint32_t costA = 0xFFFFFFFF;
        int64_t nodeB = 0;
        uint32_t costB = 0xFFFFFFFF;
        Point2<double> nearestPoint;
        Point2<double> point;
        /** Of the road's length, from its first point to the nearest point. */
        double fraction = 0;
        /** Of the straight line from the point to the road. */
        uint32_t connectorCost = 0;
        /** For a point on a junction, the nodes of the other roads there with their costs, as node A's. */
        std::vector<std::pair<int64_t, uint32_t>> junctionNodes;
        };

    /** The road that best fits a route point. */
    class TRoadMatch
        {
        public:
        Router::TRoadDistanceRatingInfo rating;
        int64_t nodeA = 0;
        int64_t nodeB = 0;
        std::unique_ptr<MapObject> road;
        };

    /** What the matrix needs of one point. */
    class THubLabelInfo
        {
        public:
        /** Node A, or node B when node A is 0. */
        int64_t node = 0;
        Router::CHubLabel labelA;
        Router::CHubLabel labelB;
        /** Seconds and metres from the road's start to the point and from the point to its end. */
        uint32_t timeToPoint = 0;
        uint32_t timeFromPoint = 0;
        uint32_t distanceToPoint = 0;
        uint32_t distanceFromPoint = 0;
        /** Of the straight line between the point and its road. */
        uint32_t connectorTime = 0;
        uint32_t connectorDistance = 0;
        };

    static constexpr int64_t KStartNode = -1;
    static constexpr int64_t KEndNode = -2;
    /**
    The arcs of the steps out of the virtual nodes: ids of their own, so that a node reached that
    way counts as reached, and negative, so that reading the route back stops there.
    */
    static constexpr int64_t KStartStep = -3;
    static constexpr int64_t KEndStep = -4;
    static constexpr unsigned KNodeCacheSize = 5000;
    static constexpr unsigned KArcCacheSize = 50000;

    /** aIdBits: 0 for table 15, else 48 or 56. */
    CTECHRouterForProfile(std::shared_ptr<CMap> aMap, std::vector<TInputInfo>& aInputs, unsigned aTableVersion, const RouteProfile& aProfile,
                          unsigned aProfileIndex, int aIdBits);
    ~CTECHRouterForProfile() override;

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KContractionHierarchyHubLabels; }
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    /** Throws KErrorUnimplemented. */
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    void ClearRoute() override;
    bool CanSetProfile() override { return false; }
    bool HandlesTrafficInfo() override { return false; }
    bool DrivingSideKnown() override;
    std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                const LocationMatchParam& aMatchParam,
                                                std::function<void(double, double)>* aProgress) override;

    // Records (tech_records.cpp).
    /** The input holding the record and its absolute position; a null input for a degree square that is not loaded. */
    std::pair<TInputInfo*, int64_t> InputAndFilePos(int64_t aId) const;
    /** Null for an unloaded degree square when aMayFail, else KErrorRouteStartAndEndNotConnected. */
    TNodeRef Node(int64_t aId, bool aMayFail);
    TArcRef Arc(int64_t aId, bool aMayFail);
    /**
    Reads arc aId straight from its input into aArc, around the arc cache: for the arcs of a node
    that the node itself keeps resolved (TNode::steps). False for an unloaded degree square.
    */
    bool ReadArc(int64_t aId, TArc& aArc);
    /** The road object a node traverses, its feature info converted for the table version. */
    std::unique_ptr<MapObject> LoadRoad(uint64_t aRoad) const;
    /** Node aId's hub label read straight from its input; empty for node 0, an unloaded square, a table without labels or an impassable node. */
    Router::CHubLabel ReadHubLabel(int64_t aId);

    // The query (tech_query.cpp).
    TRoadMatch NearestNodes(const RoutePointInternal& aPoint, bool aIsStart);
    /** Fills the start or end record; returns the virtual node, which has no arcs. */
    TNodeRef InitialiseVirtualNode(const RoutePointInternal& aPoint, bool aIsStart);
    /**
    Where the record's point lies within a metre of an end of its matched road, and other roads end
    there too, moves the point onto that junction and fills the record's junction nodes.
    */
    void MeetJunction(TEndPoint& aRecord, const TRoadMatch& aMatch, bool aIsStart);
    /** Loads the node into aNode; if it is restricted, lifts that for this route and returns true. */
    bool Authorise(TNodeRef& aNode, int64_t aId);
    /** Authorises the node and the restricted region joined to it. */
    void AuthoriseNodeRecursively(int64_t aId);

    // The search's node operations (dijkstra.h).
    Router::TRouteCost Cost(const TSearchNode* aNode) const { return aNode->cost; }
    void Set(TSearchNode* aNode, Router::TRouteCost aCost, int64_t aPredecessor)
        {
        aNode->cost = aCost;
        aNode->predecessor = aPredecessor;
        }
    void Close(TSearchNode* aNode) { aNode->closed = true; }
    bool IsReached(const TSearchNode* aNode) const { return aNode->predecessor != 0; }
    template <class F> void ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax);
    Router::TRouteCost CostInOtherSearch(const TSearchNode* aNode, bool aForward) const;

    // Route assembly (tech_assembly.cpp).
    /** The route nodes from the last search: KErrorNone, KErrorNotFound without a meeting node, KErrorCorrupt for a broken chain. */
    Result CreateRouteArcArray();
    void ExpandArc(int64_t aId);

    /**
    Seconds to travel aLength metres of road type aType: its length rounded to whole metres at the
    profile's speed for the type, or the type's speed limit when lower; KImpassableTime for no speed.
    */
    double SegmentTime(double aLength, const Router::TExtendedRoadType& aType) const;

    // The matrix (tech_matrix.cpp).
    THubLabelInfo HubLabel(const RoutePointInternal& aPoint);

    const TEndPoint& StartPoint() const { return m_endPoints[0]; }
    const TEndPoint& EndPoint() const { return m_endPoints[1]; }
    const std::vector<TNodeRef>& RouteNodes() const { return m_routeNodes; }
    bool SingleNode() const { return m_singleNode; }
    const std::set<int64_t>& Authorised() const { return m_authorised; }
    unsigned TableVersion() const { return m_tableVersion; }

    private:
    /** Seeks the record's stream; null for an unloaded square. */
    TInputInfo* SeekRecord(int64_t aId, int64_t& aBase);
    int64_t ReadId(InputStream& aStream) const;
    /** The fields of an arc record at the stream's position, aArc's id set. */
    void ReadArcRecord(InputStream& aStream, TArc& aArc) const;
    /** Reads a record with aRead; KErrorCorrupt unless it lies inside its table and the data. */
    template <class F> static void ReadInside(const TInputInfo& aInput, F&& aRead);
    /**
    The record aId from aCache, or made by aRead from its input's stream and cached; null or
    KErrorRouteStartAndEndNotConnected (as aMayFail says) when no input holds it.
    */
    template <class TRef, class F> TRef CachedRecord(ARCCache<int64_t, TRef>& aCache, uint32_t& aLookUps, uint32_t& aReads, int64_t aId,
                                                     bool aMayFail, F&& aRead);
    /** The node's id in this router's terms: its offset with the input's degree square above it. */
    int64_t WithSquare(int64_t aOffset, uint32_t aSquare) const;
    void ConvertFeatureInfo(MapObject& aObject) const;
    /** A slot for a node the query has not met yet; a null record bars the node. */
    TSearchSlot& NewSlot(int64_t aId, TNodeRef aRecord);
    /** The node's state in a direction's search, counted as met. */
    TSearchNode& Meet(TSearchSlot& aSlot, bool aForward);
    /** The node's search state in a direction, made when missing; null when it is closed, or its record missing or barred. */
    TSearchNode* Reach(int64_t aId, bool aForward);
    /** The steps out of a real node in a direction, resolved from its arcs' records the first time. */
    const std::vector<TStep>& Steps(TNode& aNode, bool aForward);
    /** One step out of a virtual node, to node aId at aCost. */
    template <class F> void VirtualStep(int64_t aId, uint32_t aCost, bool aForward, F& aRelax);
    /** The cost of the end-point record's node: its share of the node's cost plus the connector, saturated. */
    uint32_t EndCost(const TNode& aNode, double aShare, uint32_t aConnectorCost) const;

    CMapDataBase* m_firstDataBase = nullptr;
    std::vector<TInputInfo>* m_inputs = nullptr;
    unsigned m_tableVersion = 0;
    unsigned m_profileIndex = 0;
    int m_idBits = 0;
    int m_shift = 0;
    uint64_t m_mask = 0;
    ARCCache<int64_t, TNodeRef> m_nodeCache;
    ARCCache<int64_t, TArcRef> m_arcCache;
    uint32_t m_nodeLookUps = 0;
    uint32_t m_nodeReads = 0;
    uint32_t m_arcLookUps = 0;
    uint32_t m_arcReads = 0;
    String m_routeLayerName;
    /** The nodes of the query, by id; both virtual nodes among them. */
    TQuerySlots<TSearchSlot> m_slots;
    /** The nodes each direction's search has met. */
    size_t m_met[2] = { 0, 0 };
    TSearchNode* m_startNode = nullptr;
    TSearchNode* m_endNode = nullptr;
    TEndPoint m_endPoints[2];
    bool m_singleNode = false;
    std::set<int64_t> m_authorised;
    std::vector<TNodeRef> m_routeNodes;
    TSearchNode* m_forwardMeeting = nullptr;
    TSearchNode* m_backwardMeeting = nullptr;
    /** Shortcuts expanded by the current read-back, which damaged data must not make endless. */
    size_t m_expansions = 0;
    };

} // namespace HalvorineCore
