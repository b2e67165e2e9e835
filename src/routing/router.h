// The router interface that every router algorithm implements, and what all routers share: the
// map, the profile and its compiled form, dynamic routing information, the junction caches and
// the default range search.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/stack_allocator.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/map_object.h"
#include "routing/junction.h"
#include "routing/profile_internal.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/router_type.h"

namespace HalvorineCore {

class CMap;
class CMapDataBase;
class LocationMatchParam;
class LRPoint;
class Route;
class RoutePointInternal;
class Turn;

namespace Router {

class CDynamicRoutingInfo;
class CPolygonSpeedLimit;
class TArcAndDirection;
class TExtendedRoadType;
class TRoadStretch;
class TJunctionInfo;

/** The objects of a junction given by the caller instead of being found in the map. */
class TurnContextOverrides
    {
    public:
    std::vector<uint64_t> ids;
    bool trafficLight = false;
    };

/** Points hashed for the junction caches. */
class TJunctionPointHash
    {
    public:
    size_t operator()(const Point& aPoint) const noexcept
        {
        return size_t((uint64_t(uint32_t(aPoint.x)) << 32 | uint32_t(aPoint.y)) * 0x9E3779B97F4A7C15ull >> 16);
        }
    };

/** What the routable roads of a junction tile hold for the junctions met so far in it. */
class TJunctionTileCaches
    {
    public:
    Rect tile;
    /** The routable roads and the junction and traffic-signal objects. */
    std::vector<std::unique_ptr<MapObject>> roads;
    std::vector<std::unique_ptr<MapObject>> objects;
    /** roads by cells of the tile, which give the few roads that may meet at a point. */
    TJunctionRoadIndex roadIndex;
    /** The roads (of roads) and arcs at each point where a route has turned. */
    std::unordered_map<Point, TJunctionArcs, TJunctionPointHash> points;
    };

/**
What turns at junctions whose roads the router names by id keep between routes, while the map's
data and the locale stay as they were when it was filled.
*/
class TJunctionOverrideCaches
    {
    public:
    std::vector<uint64_t> dataState;
    std::string locale;
    /** The main database's roads read by id; null for an id it does not hold. */
    std::unordered_map<uint64_t, std::unique_ptr<MapObject>> roads;
    /** At each point, the arcs of each list of road ids met there, the roads in the list's order. */
    std::unordered_map<Point, std::vector<std::pair<std::vector<uint64_t>, TJunctionArcs>>, TJunctionPointHash> points;
    /** The name and reference of the junction object at each point; empty when there is none. */
    std::unordered_map<Point, std::pair<String, String>, TJunctionPointHash> names;
    };

/**
The abstract router. The route server owns one at a time and serialises every call; a router
holds no lock. After any change of profile the owner calls SetProfileInternal.
*/
class CRouter
    {
    public:
    /** The car profile, an empty dynamic routing information that refers back here, enabled. */
    explicit CRouter(std::shared_ptr<CMap> aMap);
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;
    virtual ~CRouter();

    virtual HalvorineCore::RouterType RouterType() const = 0;
    /**
    Finds the best route of one leg and keeps it until AppendRoute, AppendRouteGeometry or
    ClearRoute. aCost, when given, receives its cost; aData, when given, is zeroed and may get the
    router's counters. Failures are thrown (59, 60, 61, 28 and the like).
    */
    virtual void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                                RouteCreationData* aData) = 0;
    virtual void AppendRoute(Route& aRoute) = 0;
    /** Appends the leg's points, and its arcs when aArcs is given; aLocationReference may be null. */
    virtual void AppendRouteGeometry(Contour& aContour, std::vector<TArcAndDirection>* aArcs, const LRPoint* aLocationReference) = 0;
    virtual std::vector<TArcAndDirection> NearestArcs(const RoutePointInternal& aPoint);
    virtual void ClearRoute() = 0;
    /** False for routers that have only the built-in profiles stored with their data. */
    virtual bool CanSetProfile() = 0;
    virtual unsigned BuiltInProfileCount();
    virtual const RouteProfile* BuiltInProfile(unsigned aIndex);
    /** Throws KErrorUnimplemented unless the router has built-in profiles. */
    virtual void SetBuiltInProfile(unsigned aIndex);
    virtual unsigned BuiltInProfileIndex() const;
    virtual bool HandlesTrafficInfo() = 0;
    virtual bool DrivingSideKnown() = 0;
    /** The road types of the router's data, for which the compiled profile holds weights; null by default. */
    virtual std::shared_ptr<std::vector<TExtendedRoadType>> RoadTypeArray();
    /** Whether the arc meets the limit's polygon; false by default, so polygon limits then do nothing. */
    virtual bool ArcIntersects(const void* aArc, const CPolygonSpeedLimit& aLimit) const;
    /**
    The area reachable from aCentre within aLimit (a cost, or metres for a shortest-route profile)
    as polygons in map coordinates. By default an A* router built from the roads around the centre
    searches, with this router's profile.
    */
    virtual Outline Range(Point aCentre, uint32_t aLimit);
    /** Time (whole seconds) and distance (metres) for each pair, 0xFFFFFFFF where there is no route; throws 7 by default. */
    virtual std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                        const LocationMatchParam& aMatchParam,
                                                        std::function<void(double, double)>* aProgress);
    /** Throws 7 by default. */
    virtual bool MutuallyAccessible(const std::vector<RoutePointInternal>& aPoints, std::vector<uint32_t>* aGroups);
    /** Map coordinates; empty by default. */
    virtual Rect Extent();
    /**
    Where each of the arcs lies, for the arc limits that follow them into a router made anew over
    changed roads (TakeDynamicRoutingInfo); none for an arc the router cannot place, as by default.
    */
    virtual std::vector<std::optional<TRoadStretch>> ArcStretches(const std::vector<const void*>& aArcs) const;
    /** The arcs of this router that share some length with each stretch, travelled its way; none by default. */
    virtual std::vector<std::vector<const void*>> StretchArcs(const std::vector<TRoadStretch>& aStretches) const;

    /**
    Compiles profile, with the dynamic routing information when enabled and the router's road
    types. Where the data does not say which side traffic drives on, a turn across traffic cannot
    be told apart and costs as much as any turn: profile's cross-traffic time becomes its turn time.
    */
    void SetProfileInternal();
    /** Whether the router's profile is aProfile as SetProfileInternal leaves it, so that setting it would change nothing. */
    bool HasProfile(const RouteProfile& aProfile);
    /** A new route with the router's profile and the main database's projection, holding the calculated leg. */
    std::unique_ptr<Route> CreateRoute();
    /** A new route with the router's profile and the main database's projection, holding nothing. */
    std::unique_ptr<Route> CreateEmptyRoute() const;
    /** Throw 7 when the router does not handle traffic information. */
    void AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes);
    void AddSpeedLimit(uint64_t aId, const std::vector<TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes);
    void DeleteSpeedLimit(uint64_t aId);
    /** The lowest speed limit over the arcs nearest the point; 0 when one is closed, 255 when none applies. */
    double GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes);
    /** Returns the previous setting. */
    bool EnableDynamicRoutingInfo(bool aEnable);
    /**
    Takes over the dynamic routing information of aOld, a router of the same kind over the same
    maps before their roads changed, and its setting: the polygon limits as they are, each arc limit
    on the arcs of this router that lie where its arc lay (dropped where its road has gone).
    */
    void TakeDynamicRoutingInfo(CRouter& aOld);
    /**
    Analyses the turn at aPoint from aInContour (null at the start of a route) onto aOutContour;
    see router_turn.cpp. aOutRoad, when given, receives the road left on, valid until the next
    call; it must be null when aOverrides is given.
    */
    void CreateTurn(Turn& aTurn, TJunctionInfo& aJunctionInfo, const Point& aPoint, const ContourView* aInContour,
                    const ContourView& aOutContour, const MapObject** aOutRoad, const std::vector<std::array<OutlinePoint, 3>>* aSplits,
                    const TurnContextOverrides* aOverrides);

    const std::shared_ptr<CMap>& Map() const { return map; }
    const TProfileInternal& ProfileInternal() const { return profileInternal; }

    std::shared_ptr<CMap> map;
    RouteProfile profile;
    TProfileInternal profileInternal;
    /** Picks road and junction names; empty: the plain label. */
    std::string locale;
    std::shared_ptr<CDynamicRoutingInfo> dynamicRoutingInfo;
    bool dynamicRoutingInfoEnabled = true;
    /** Search steps of the last calculation. */
    int32_t routeCalculationCost = 0;
    /** Built on demand by the default Range, from the roads of the road data state rangeRouterDataState. */
    std::unique_ptr<CRouter> rangeRouter;
    std::vector<uint64_t> rangeRouterDataState;
    /** The caches of the current junction tile. */
    TJunctionTileCaches junctionTile;
    /** The compiled profile's id when the caches were filled: they hold while it is current. */
    uint32_t junctionTileProfileId = 0;
    /** The road data state (RoadDataState) when the current and kept tiles were read. */
    std::vector<uint64_t> junctionTileDataState;
    /**
    The caches of the tiles left before, the last first, filled with the same profile id: a route
    that runs back into a tile, and the next routes in the same part of the map (a driver's new
    routes after leaving the last), take them again instead of reading the tile anew, unless the
    map's roads have changed since. They hold at most KKeptJunctionRoads roads between them.
    */
    std::list<TJunctionTileCaches> keptJunctionTiles;
    /** For turns given their roads by id. They hold at most KKeptJunctionRoads roads. */
    TJunctionOverrideCaches junctionOverrides;
    /**
    The roads of a town, for a few megabytes: a road object with its points and attributes takes a
    few hundred bytes, and Gothenburg's roads and paths number some 20,000.
    */
    static constexpr size_t KKeptJunctionRoads = 65536;

    protected:
    /**
    A router that builds its network from the road objects of every database of the map within
    aArea, for the default Range: the A* router.
    */
    virtual std::unique_ptr<CRouter> NewRangeRouter(const Rect& aArea);

    private:
    void ThrowUnlessTrafficInfo();
    /** Hands the dynamic information, when enabled and not empty, to the compiled profile. */
    void UpdateProfileDynamicInfo();
    void LoadJunctionTile(const Point& aPoint);
    /** The arcs at aPoint of the junction tile's roads: the tile's cache, filled on first use. */
    const TJunctionArcs& JunctionTileArcs(const Point& aPoint);
    /**
    The roads aOverrides names with the arcs they make at aPoint (afresh in aOwn when aSplits split
    one of them; without arcs when aWithArcs is false), and the junction's name and reference.
    */
    const TJunctionArcs& OverrideArcs(const Point& aPoint, const TurnContextOverrides& aOverrides, bool aWithArcs,
                                      const std::vector<std::array<OutlinePoint, 3>>* aSplits, TJunctionArcs& aOwn, String& aName,
                                      String& aRef);
    };

/**
The state of the objects of the map's databases that routing reads: each database's handle and
count of such changes (CMapDataBase::RoadChangeCount). An edit of a road, junction or height
anywhere, or a database added or taken away, changes it; other edits do not. Routers and the
caches of what they read keep the state they were made with and are made anew when it moves.
*/
std::vector<uint64_t> RoadDataState(const CMap& aMap);
/** Whether aState is the map's road data state now, read without making it anew. */
bool RoadDataStateIs(const CMap& aMap, const std::vector<uint64_t>& aState);

/** The square of half side aHalfSide (whole map units) around aCentre, its corners held within 32 bits. */
Rect SquareAround(Point aCentre, double aHalfSide);

/**
Appends to aRoads the roads in aClip of every database in turn. With a profile, roads whose row is
impassable are left out, and so are restricted ones unless aIncludeRestricted; ferries are left
out unless aIncludeFerries. Each kept road has the database it came from in its user data.
*/
void LoadData(const std::vector<CMapDataBase*>& aDataBases, std::vector<std::unique_ptr<MapObject>>& aRoads, const Rect& aClip,
              const TProfileInternal* aProfile, bool aIncludeFerries, bool aIncludeRestricted,
              std::shared_ptr<StackAllocatorBase<1048576>> aAllocator);

/** The type of a turn through aAngle degrees, positive to the right: ahead within 15 degrees, bearing within 45, sharp beyond 120. */
int32_t TurnTypeOfAngle(double aAngle);

/** The database a road came from, which LoadData keeps in the road's user data. */
inline CMapDataBase* RoadDataBase(const MapObject& aRoad)
    {
    return reinterpret_cast<CMapDataBase*>(intptr_t(aRoad.UserData().Value()));
    }

inline void SetRoadDataBase(MapObject& aRoad, CMapDataBase* aDataBase)
    {
    aRoad.SetUserData(UserData(int64_t(reinterpret_cast<intptr_t>(aDataBase))));
    }

} // namespace Router

} // namespace HalvorineCore
