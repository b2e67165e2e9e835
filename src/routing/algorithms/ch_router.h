// The contraction-hierarchy routers: one that answers route queries over the hierarchy stored for
// one route profile in a map's route table (11, 14 or 16), reading node and arc records lazily
// through two caches, and one that offers every stored profile and routes with the chosen one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/arc_cache.h"
#include "core/string.h"
#include "geometry/path.h"
#include "routing/algorithms/dijkstra.h"
#include "routing/algorithms/stored_profile_router.h"
#include "routing/route_profile.h"
#include "routing/router.h"

namespace HalvorineCore {
class InputStream;
}

namespace HalvorineCore::Router {

class CContractionHierarchyRouterForProfile;

/**
RouterType 3: the router for the contraction-hierarchy route tables. It offers the profiles the
hierarchies were made for as built-in profiles, the only ones it accepts, and forwards each query
to the router of the profile selected.
*/
class CContractionHierarchyRouter: public TStoredProfileRouter<CContractionHierarchyRouter, CContractionHierarchyRouterForProfile>
    {
    public:
    /** One stored profile: its section of the table and the section's turn-restriction lists. */
    class TProfileInfo
        {
        public:
        RouteProfile profile;
        /** The section's start in the stream. */
        int64_t position = 0;
        std::vector<std::vector<uint32_t>> restrictionLists;
        };

    /** A database that contributes route data: in a tiled table, one tile. */
    class TInputInfo
        {
        public:
        /** Not owned. */
        CMapDataBase* dataBase = nullptr;
        /** The database's stream, shared with its map-file reader. */
        InputStream* stream = nullptr;
        uint32_t degreeSquare = 0;
        /** The tiled table header's two spare bytes; 1 and 1 for the other tables. */
        uint32_t extra1 = 1;
        uint8_t extra2 = 1;
        std::vector<TProfileInfo> profiles;
        };

    /**
    Gathers the profile sections of aDataBases for table aTableType (11, 14 or 16) and selects
    profile 0. Throws KErrorInvalidParameter for no databases, KErrorUnimplemented for a database
    without the table or with whole-metre data, KErrorUnknownDataFormat for a section of a later
    version and KErrorNotFound when the first database stores no profile.
    */
    CContractionHierarchyRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, int aTableType);

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KContractionHierarchy; }
    const std::vector<TInputInfo>& Inputs() const { return m_inputs; }
    uint32_t DataId() const { return m_dataId; }

    private:
    friend class TStoredProfileRouter<CContractionHierarchyRouter, CContractionHierarchyRouterForProfile>;
    std::unique_ptr<CContractionHierarchyRouterForProfile> MakeProfileRouter(unsigned aIndex);

    std::vector<TInputInfo> m_inputs;
    std::unique_ptr<CContractionHierarchyRouterForProfile> m_activeRouter;
    unsigned m_profileIndex = 0;
    int m_tableType = 0;
    uint32_t m_dataId = 0;
    };

/**
The query over the hierarchy of one stored profile. Records are named by 64-bit ids, their
positions from the start of the profile's section, with the tile's degree square above the
position bits in a tiled table. Ids 0 to 6 (nodes) and 0 to 8 (arcs) name the temporary records
made where the route points meet the network.
*/
class CContractionHierarchyRouterForProfile: public CRouter
    {
    public:
    using TInputInfo = CContractionHierarchyRouter::TInputInfo;
    using TProfileInfo = CContractionHierarchyRouter::TProfileInfo;

    class TArc;
    class TNode;
    using TArcRef = std::shared_ptr<TArc>;

    /**
    One of a node's arcs as the search walks it: what the search needs of the arc's record, beside
    the node. A settled node's entries are walked twice (to stall the node and to relax its arcs)
    and are seldom in the processor's cache yet, so they are kept small, four to a cache line: the
    query's time goes largely into reading them. What the search needs more rarely is in
    TNodeArcRecord, and the neighbour's id is the arc record's (OtherEnd).
    */
    class TNodeArc
        {
        public:
        TNodeArc() = default;
        /** An arc of node aNode; one that cannot be travelled either way for a null record. */
        TNodeArc(int64_t aNode, const TArc* aArc);

        /** The neighbour's record once a search has met it over this arc, owned by the TNodeArcRecord of the same index. */
        TNode* neighbourNode = nullptr;
        TRouteCost cost = KImpassable;
        /** Whether the arc may be travelled from the node to the neighbour (out) and from the neighbour to the node (in). */
        bool out = false;
        bool in = false;
        /** Whether the arc has a turn-restriction list. */
        bool restricted = false;
        /** A temporary arc, whose entry is made anew from the query's temporary arcs each time the node is expanded. */
        bool temporary = false;
        };

    /** What a node keeps of one of its arcs beside its entry (TNodeArc). */
    class TNodeArcRecord
        {
        public:
        /** The arc's record; null for a temporary arc. The searches' predecessors point at it. */
        std::shared_ptr<TArc> record;
        /**
        The neighbour's record once a search has met it over this arc. A query meets the nodes
        near the top of the hierarchy again and again; this spares a cache look-up for each, and
        lets the search hold the neighbour by a plain pointer for as long as it holds this node.
        A node lists only the arcs to nodes above it, so these links lead upwards and make no
        cycles, and a node keeps alive no more than the nodes above it. Damaged data that lists
        an arc at both ends does make cycles, which the router breaks when it goes (see
        m_expandedNodes). Never changed once set: the search's pointers rely on it.
        */
        std::shared_ptr<TNode> neighbourRecord;
        /**
        The node whose arc this is: the searches' predecessors point at record, so the route's
        walk back finds the node a predecessor leaves from without looking its id up.
        */
        TNode* node = nullptr;
        };

    /** The state of a node in one of the two searches, kept in the node's record (TNodeSearchState). */
    class TSearchNode
        {
        public:
        /**
        The arc the node was reached by; null while it is not reached, and at the search's origin.
        It points at the reference that the record of the node it leaves holds (TNodeArcRecord),
        or at one of the temporary arcs, both of which last as long as the query's state: the
        route's arcs are then taken from there without a cache look-up.
        */
        const TArcRef* predecessor = nullptr;
        TRouteCost cost = 0;
        bool closed = false;
        /** Whether the search has met the node: it counts among the nodes the search reached. */
        bool met = false;
        /** The search: 0 forward, 1 backward; the state's place in TNodeSearchState::searches. */
        uint8_t search = 0;
        };

    /**
    A node's state in the query the router ran last, in its record, so that the search reaches it
    through the pointer its neighbours' entries hold, without looking the node's id up. The state
    belongs to the query whose number it carries; any other query's is stale and is taken as empty.
    The router makes a record for each id only (Node), so one node has one state.
    */
    class TNodeSearchState
        {
        public:
        TNodeSearchState()
            {
            searches[1].search = 1;
            }
        /** The forward search's state, then the backward one's. */
        std::array<TSearchNode, 2> searches;
        /** The query the state belongs to; 0 for none. */
        uint64_t query = 0;
        };

    /**
    A node's record. Its arc entries and arc ids follow it in the same block of memory (New), so
    that a node the search settles brings its arcs into the processor's cache with its own lines,
    and the search can fetch them all ahead as soon as it meets the node. The search state comes
    first, in the block's first cache line, which is all of the node that relaxing an arc into it
    reads.
    */
    class TNode: public TNodeSearchState, public std::enable_shared_from_this<TNode>
        {
        public:
        /** A node of aArcCount arcs whose ids are still to be set (Arcs), not yet expanded. */
        static std::shared_ptr<TNode> New(int64_t aId, int32_t aX, int32_t aY, size_t aArcCount);
        TNode(const TNode&) = delete;
        TNode& operator=(const TNode&) = delete;
        /** Releases the nodes this one holds without recursion, so that a long chain of them cannot exhaust the stack. */
        ~TNode();

        /** The ids of the node's arcs. */
        std::span<int64_t> Arcs() { return { reinterpret_cast<int64_t*>(Entries() + m_arcCount), m_arcCount }; }
        std::span<const int64_t> Arcs() const { return { reinterpret_cast<const int64_t*>(Entries() + m_arcCount), m_arcCount }; }
        /**
        The arcs, by the same index as their ids, once the node has been expanded: a node near the
        top of the hierarchy is expanded by query after query, and its arcs are then walked in one
        array without a cache look-up or a visit to each arc's record.
        */
        std::span<TNodeArc> ArcEntries() { return { Entries(), m_arcCount }; }
        std::span<const TNodeArc> ArcEntries() const { return { Entries(), m_arcCount }; }
        /** The bytes of the node's block: how far the search fetches it ahead. */
        size_t BlockSize() const { return BlockSize(m_arcCount); }

        int64_t id = 0;
        int32_t x = 0;
        int32_t y = 0;
        std::vector<TNodeArcRecord> arcRecords;
        /** Whether the arc entries and records hold the arcs (ExpandNode). */
        bool expanded = false;

        /** The record that holds search state aSearch. */
        static TNode& Of(TSearchNode& aSearch)
            {
            // The state is one of the pair that begins TNodeSearchState, and its index says which.
            char* pair = reinterpret_cast<char*>(&aSearch - aSearch.search) - offsetof(TNodeSearchState, searches);
            return static_cast<TNode&>(*reinterpret_cast<TNodeSearchState*>(pair));
            }
        static const TNode& Of(const TSearchNode& aSearch) { return Of(const_cast<TSearchNode&>(aSearch)); }

        /** The alignment of a node's block: its search state lies in one cache line. */
        static constexpr size_t KAlignment = 64;

        private:
        TNode(int64_t aId, int32_t aX, int32_t aY, uint32_t aArcCount): id(aId), x(aX), y(aY), m_arcCount(aArcCount) { }
        static size_t BlockSize(size_t aArcCount) { return sizeof(TNode) + aArcCount * (sizeof(TNodeArc) + sizeof(int64_t)); }
        TNodeArc* Entries() { return reinterpret_cast<TNodeArc*>(this + 1); }
        const TNodeArc* Entries() const { return reinterpret_cast<const TNodeArc*>(this + 1); }

        uint32_t m_arcCount = 0;
        };
    using TNodeRef = std::shared_ptr<TNode>;

    /** One real or temporary arc of the route as the unpacking gives it: the arc and the node it is entered at. */
    class TUnpackedArc
        {
        public:
        TArcRef arc;
        int64_t from = 0;
        };

    /**
    The real arcs a stored shortcut stands for, travelled from one of its ends, as the unpacking
    gave them. It holds them, which gives back its share of the router's allowance when it goes.
    */
    class TUnpacking
        {
        public:
        TUnpacking(std::vector<TUnpackedArc> aArcs, std::shared_ptr<size_t> aAllowance);
        TUnpacking(const TUnpacking&) = delete;
        TUnpacking& operator=(const TUnpacking&) = delete;
        ~TUnpacking();

        const std::vector<TUnpackedArc> arcs;

        private:
        std::shared_ptr<size_t> m_allowance;
        };

    /** A real arc (a stretch of road), a shortcut (road reference 0) or a temporary arc. */
    class TArc
        {
        public:
        /** The geometry: the road's stretch or the arc's own object; KErrorInvalidParameter for a shortcut. */
        Contour GetContour(const CContractionHierarchyRouterForProfile& aRouter) const;
        /** The geometry of the real arc a shortcut starts with, first sub-arc after first sub-arc. */
        Contour GetStartContour(CContractionHierarchyRouterForProfile& aRouter) const;
        /** The geometry of the real arc a shortcut ends with. */
        Contour GetEndContour(CContractionHierarchyRouterForProfile& aRouter) const;
        /** Whether the turn from aPrevious onto this arc is forbidden by their restriction lists. */
        bool Restricted(const TArc& aPrevious) const;
        bool Temporary() const { return id <= KLastTemporaryArc; }
        bool Shortcut() const { return roadReference == 0 && !Temporary(); }

        int64_t id = 0;
        int64_t startNode = 0;
        int64_t endNode = 0;
        /** Metres. */
        uint32_t length = 0;
        /** One of the profile's lists, or null. */
        const std::vector<uint32_t>* restrictionList = nullptr;
        FeatureInfo featureInfo = FeatureInfo::FromWord(FeatureInfo::KOneWayFlag);
        uint64_t roadReference = 0;
        /** KImpassable when the profile cannot use the arc. */
        TRouteCost cost = 0;
        // A real arc's stretch of its road (table 11) and its last byte.
        uint32_t firstPoint = 0;
        uint32_t pointCount = 0;
        uint32_t extraByte = 0;
        // A shortcut's two arcs.
        int64_t firstSubArc = 0;
        int64_t secondSubArc = 0;
        /**
        The records of the two sub-arcs once the shortcut has been unpacked: the shortcuts near
        the top of the hierarchy are unpacked by query after query, and following these spares
        two cache look-ups for each. They are weak so that they own nothing: damaged data whose
        shortcuts are made of themselves would otherwise make cycles that are never freed, and
        the records stay bounded by what the caches and the nodes hold. A record that has gone
        is read again through the cache.
        */
        std::array<std::weak_ptr<TArc>, 2> subArcRecords;
        /**
        The same two records by address, set with subArcRecords: valid while those have not
        expired, which the unpacking tells without taking a reference (ExpandLinkedArc).
        */
        std::array<const TArc*, 2> subArcs {};
        /**
        A shortcut's real arcs travelled from its start node (0) and from its end node (1), kept
        once a route has taken it that way: the shortcuts the searches find are unpacked by query
        after query, and the route's arcs are then taken from here without a visit to each record.
        They hold only real arcs, which hold nothing, so they make no cycles.
        */
        std::array<std::shared_ptr<const TUnpacking>, 2> unpackings;
        };


    /** One real or temporary arc of the calculated route, with its geometry running from the node it is entered at. */
    class CRouteArc
        {
        public:
        TArcRef arc;
        TNodeRef from;
        Contour geometry;
        };

    static constexpr int64_t KLastTemporaryNode = 6;
    static constexpr int64_t KLastTemporaryArc = 8;
    /** Shortcuts nest no deeper than a hierarchy has levels; stored data that nests them deeper loops. */
    static constexpr unsigned KMaxShortcutDepth = 1024;

    /** Reads profile aProfileIndex's section header; see CContractionHierarchyRouter for the failures. */
    CContractionHierarchyRouterForProfile(std::shared_ptr<CMap> aMap, std::vector<TInputInfo>& aInputs, unsigned aProfileIndex,
                                          int aRouteTableType, int aPositionBits);
    ~CContractionHierarchyRouterForProfile() override;

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KContractionHierarchy; }
    /**
    Throws KErrorNoRoadsNearStartOfRoute or KErrorNoRoadsNearEndOfRoute when no arc is near an
    end, KErrorRouteStartAndEndNotConnected when the searches do not meet, KErrorUnimplemented
    when asked for the nearest node.
    */
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    /** Throws KErrorUnimplemented. */
    void AppendRouteGeometry(Contour& aContour, std::vector<TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    void ClearRoute() override;
    bool CanSetProfile() override { return false; }
    bool HandlesTrafficInfo() override { return false; }
    bool DrivingSideKnown() override;
    /**
    The search between two nodes and the unpacking of the arcs it finds, without route points to
    match and without geometry: the part of CalculateRoute that the hierarchy makes fast. Returns
    the route's cost; UnpackedArcs gives its arcs. Throws KErrorRouteStartAndEndNotConnected when
    the searches do not meet or a node cannot be read.
    */
    uint64_t CalculateRouteBetweenNodes(int64_t aStartNode, int64_t aEndNode);

    /** The node; null for a tile that is not loaded when aMayFail, else KErrorRouteStartAndEndNotConnected. */
    TNodeRef Node(int64_t aId, bool aMayFail);
    TArcRef Arc(int64_t aId, bool aMayFail);
    /** The input holding the record and the record's position in its stream; a null input for a tile that is not loaded. */
    std::pair<TInputInfo*, int64_t> InputAndFilePos(int64_t aId) const;
    /** The map object a real arc's road reference names. */
    std::unique_ptr<MapObject> LoadRoad(uint64_t aRoadReference) const;

    /** The arc a route point is matched to, its geometry in aGeometry. */
    TArcRef NearestArc(const RoutePointInternal& aPoint, Contour& aGeometry, bool aIsStart);
    /** The node a route point's search begins at, splitting its arc at the point where needed. */
    TNodeRef NearestNode(const RoutePointInternal& aPoint, bool aIsStart);

    // The search's node operations (dijkstra.h).
    TRouteCost Cost(const TSearchNode* aNode) const { return aNode->cost; }
    void Set(TSearchNode* aNode, TRouteCost aCost, const TArcRef* aPredecessor)
        {
        aNode->cost = aCost;
        aNode->predecessor = aPredecessor;
        }
    void Close(TSearchNode* aNode) { aNode->closed = true; }
    bool IsReached(const TSearchNode* aNode) const { return aNode->predecessor != nullptr; }
    template <class F> void ForEachArc(TSearchNode* aNode, bool aForward, F&& aRelax);
    TRouteCost CostInOtherSearch(const TSearchNode* aNode, bool aForward) const;

    /** The route's arcs in travel order, shortcuts unpacked; valid after CalculateRoute. */
    const std::vector<CRouteArc>& RouteArcs() const { return m_routeArcs; }
    /**
    The same arcs without their geometry; valid after CalculateRoute and CalculateRouteBetweenNodes,
    until the next query: the records that hold them are the query's.
    */
    const std::vector<const TUnpackedArc*>& UnpackedArcs() const { return m_unpackedArcs; }
    /** Counters of the last calculation. */
    uint32_t ArcRecordsRead() const { return m_arcRecordsRead; }
    uint32_t NodeRecordsRead() const { return m_nodeRecordsRead; }
    /** The nodes the two searches began at. */
    int64_t StartNodeId() const { return m_startNode ? TNode::Of(*m_startNode).id : 0; }
    int64_t EndNodeId() const { return m_endNode ? TNode::Of(*m_endNode).id : 0; }
    /** The arcs the route points were split on, 0 for none. */
    int64_t StartArcId() const { return m_startArcId; }
    int64_t EndArcId() const { return m_endArcId; }
    const TArcRef& TemporaryArc(int64_t aId) const { return m_temporaryArcs[size_t(aId)]; }
    const TNodeRef& TemporaryNode(int64_t aId) const { return m_temporaryNodes[size_t(aId)]; }
    const std::vector<std::array<OutlinePoint, 3>>& SplitPoints() const { return m_splitPoints; }
    int RouteTableType() const { return m_routeTableType; }

    private:
    /** Reads the records of a node's arcs into its entries. */
    void ExpandNode(TNode& aNode);
    /**
    The record of the neighbour over arc aArc, entry aIndex of aNode, which aNode holds no link to
    yet, or null for a tile that is not loaded. aOwner receives the record where aNode cannot hold it.
    */
    TNode* NeighbourRecord(TNode& aNode, size_t aIndex, const TArc& aArc, bool aTemporary, TNodeRef& aOwner);
    /**
    Node aNode's state in search aSearch (0 forward, 1 backward) of the current query, made empty
    when stale; aOwner is kept for the query as the record's holder when it is first met.
    */
    TSearchNode& Meet(TNode& aNode, size_t aSearch, TNodeRef* aOwner);
    /** The record of a node with an id if it is in memory, or null: nothing is read or counted, and the cache is not touched. */
    TNodeRef LoadedNode(int64_t aId);
    /** Reads the record's input and seeks its stream there; null for a tile that is not loaded. */
    TInputInfo* SeekRecord(int64_t aId);
    /** A record's id read from the stream: a file position, or a degree-square position in a tiled table. */
    int64_t ReadId(InputStream& aStream) const;
    TArcRef ReadArc(int64_t aId, TInputInfo& aInput);
    /** The id a route-layer object carries, the tile's degree square put above it in a tiled table; 0 for none. */
    int64_t ObjectArcId(const MapObject& aObject) const;
    /** Whether a node being settled is reached more cheaply over one of its arcs than its cost says, so that its arcs need no relaxing. */
    bool Stalled(TNode& aNode, const TSearchNode& aState, bool aForward);
    /** Links entry aIndex of aNode to its neighbour's record when that is in memory, and returns it; null otherwise. */
    TNode* LinkLoadedNeighbour(TNode& aNode, size_t aIndex);
    /** The search between two nodes; whether it met, the meeting nodes then set. */
    bool Search(TNodeRef aStart, TNodeRef aEnd);
    /** The route's arcs from the meeting nodes' predecessors, shortcuts unpacked, into m_unpackedArcs. */
    void CreateRouteArcArray();
    /** Appends to aArcs the real and temporary arcs aArc stands for, travelled from aFrom, in travel order. */
    void ExpandArc(int64_t aFrom, const TArcRef& aArc, unsigned aDepth, std::vector<TUnpackedArc>& aArcs);
    /** Appends to the unpacked arcs those of a found arc, travelled from aFrom, through its unpacking kept where it can. */
    void UnpackFoundArc(int64_t aFrom, const TArcRef& aArc);
    /**
    The same over the sub-arc links alone, which hold no reference: the records are only looked
    at, and the real arcs taken from the links, aRecord or aLink giving aArc's. Reads nothing, so
    nothing leaves the caches while it runs. Returns false, having appended part of the arcs to
    aArcs, when a link is missing or has expired.
    */
    bool ExpandLinkedArc(int64_t aFrom, const TArc& aArc, const TArcRef* aRecord, const std::weak_ptr<TArc>* aLink, unsigned aDepth,
                         std::vector<TUnpackedArc>& aArcs);
    /** A shortcut's first (0) or second (1) sub-arc; KErrorCorrupt when it names no record. */
    TArcRef SubArc(TArc& aShortcut, size_t aIndex);
    /** The route arcs of the unpacked arcs, with their nodes and geometry. */
    void LoadRouteArcs();
    /** Splits aArc at the point into the temporary records of route point k (1: start, 0: end). */
    TNodeRef SplitArc(const RoutePointInternal& aPoint, const TArcRef& aArc, Contour& aGeometry, int64_t aK, bool aHasHeading);

    CMapDataBase* m_firstDataBase = nullptr;
    std::vector<TInputInfo>* m_inputs = nullptr;
    ARCCache<int64_t, TArcRef> m_arcCache;
    ARCCache<int64_t, TNodeRef> m_nodeCache;
    String m_routeLayerName;
    /**
    Every node record read, by id, for as long as it is alive: in the node cache, or held by
    other records or by a caller once the cache has dropped it. Such a record is found again
    rather than read into a second one, which would carry a second search state; and the search
    finds what is in memory without touching the cache. Those no longer alive are dropped
    whenever the map has doubled.
    */
    std::unordered_map<int64_t, std::weak_ptr<TNode>> m_liveNodes;
    size_t m_liveNodesPruned = 0;
    /** The number of the current query, which the nodes' search states carry (TNodeSearchState). */
    uint64_t m_query = 1;
    /** The records the current query holds that no other record it holds links to: its origins, temporary nodes and the like. */
    std::vector<TNodeRef> m_heldNodes;
    /** The two searches' queues, kept from query to query. */
    std::array<TRouteQueue<TSearchNode>, 2> m_queues;
    /**
    The nodes that may hold others (TNodeArcRecord), so that the router can break the cycles of
    damaged data when it goes. Those no longer alive are dropped whenever the list has doubled.
    */
    std::vector<std::weak_ptr<TNode>> m_expandedNodes;
    size_t m_expandedNodesPruned = 0;
    /** Whether the profile has turn-restriction lists: the meeting checks visit the predecessors' records only then. */
    bool m_restrictions = false;
    /** Whether the current search may stall nodes: between two stored nodes, over a profile without turn restrictions. */
    bool m_stallOnDemand = false;
    /** The nodes each search has met. */
    std::array<size_t, 2> m_searchSizes {};
    TSearchNode* m_startNode = nullptr;
    TSearchNode* m_endNode = nullptr;
    TSearchNode* m_forwardMeetingNode = nullptr;
    TSearchNode* m_backwardMeetingNode = nullptr;
    /** The route's arcs, held by the shortcuts' unpackings or by m_ownUnpackedArcs. */
    std::vector<const TUnpackedArc*> m_unpackedArcs;
    /** The route's arcs that no kept unpacking holds; a deque, so that they stay where they are. */
    std::deque<TUnpackedArc> m_ownUnpackedArcs;
    /**
    The arcs the kept unpackings may hold yet, shared with them (TUnpacking): at most half a
    million, some 12 MB; shortcuts taken once the allowance is spent are unpacked as they come.
    */
    std::shared_ptr<size_t> m_unpackingAllowance = std::make_shared<size_t>(size_t(1) << 19);
    std::vector<CRouteArc> m_routeArcs;
    /** 10 m in map units, squared: how far the angles of approach and part arcs are taken. */
    double m_angleDistanceSquared = 102400;
    int64_t m_startArcId = 0;
    int64_t m_endArcId = 0;
    std::array<TArcRef, KLastTemporaryArc + 1> m_temporaryArcs;
    std::array<Contour, KLastTemporaryArc + 1> m_temporaryContours;
    std::array<TNodeRef, KLastTemporaryNode + 1> m_temporaryNodes;
    std::vector<std::array<OutlinePoint, 3>> m_splitPoints;
    int m_routeTableType = 0;
    int m_mapDataVersion = 0;
    unsigned m_profileIndex = 0;
    // A tiled table's ids: the degree square sits above m_positionBits - 16 bits of position.
    int m_positionBits = 0;
    int m_degreeSquareShift = 0;
    uint32_t m_lowMask = 0xFFFFFFFF;
    uint32_t m_highMask = 0;
    uint32_t m_arcCacheHits = 0;
    uint32_t m_arcRecordsRead = 0;
    uint32_t m_nodeCacheHits = 0;
    uint32_t m_nodeRecordsRead = 0;
    /** The arcs the searches found, from the start to the end (CreateRouteArcArray). */
    std::vector<const TArcRef*> m_foundArcs;
    /** Shortcuts expanded by the current unpacking, which stored data that loops must not make endless. */
    size_t m_expansions = 0;
    };

} // namespace HalvorineCore::Router
