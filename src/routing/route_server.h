// The route server: where route requests enter routing. It owns one router, built on first need
// from the routing data of a map view, and serves requests on the caller's thread or queued for
// a worker thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "routing/route_param.h"
#include "routing/router.h"
#include "routing/router_type.h"

namespace HalvorineCore {

class CMap;
class LRPoint;
class Route;

namespace Router {

class RoutableSet;

/**
The router of the routing set's route table: A* for 10, the turn-expanded routers for 13 and 18,
the hub-label router for 15 and 17. Throws KErrorUnimplemented for a table whose router is not
built yet (the contraction hierarchies of 11, 14 and 16, and routing online).
*/
std::unique_ptr<CRouter> NewRouter(const std::shared_ptr<CMap>& aMap, const RoutableSet& aSet);

} // namespace Router

/** Called once for each asynchronous request, on the server's worker thread; the route is null on failure. */
using RouteCallback = std::function<void(Result, std::unique_ptr<Route>)>;

/** One queued asynchronous request. */
class AsyncRouterTask
    {
    public:
    RouteParam param;
    RouteCallback callback;
    /** A later request that overrides drops it. */
    bool replaceable = false;
    };

/**
Serves the route requests of one map view, with the router of its routing data or, on a map of
roads without route tables, the turn-expanded router built from its roads, built again at the
first request after they change. Every use of the
router happens under the server mutex; the queue has a mutex of its own, which is never held
while a route is calculated, and no code holds both.

Every callback of an asynchronous request is called exactly once, unless a later request
overrides it: with the route, with the failure, or with KErrorCancel when the server stops
before the request is run.
*/
class RouteServer
    {
    public:
    using RouterFactory = std::function<std::unique_ptr<Router::CRouter>(const std::shared_ptr<CMap>&, const Router::RoutableSet&)>;

    /**
    Starts the worker. aFactory makes the router from the routing data chosen for aPreferred; by
    default the router of its route table. A null map throws KErrorInvalidParameter.
    */
    RouteServer(std::shared_ptr<CMap> aMap, HalvorineCore::RouterType aPreferred, RouterFactory aFactory = Router::NewRouter);
    RouteServer(const RouteServer&) = delete;
    RouteServer& operator=(const RouteServer&) = delete;
    /**
    Waits for a request being run to finish, cancels those still queued (their callbacks get
    KErrorCancel) and joins the worker; then the router goes.
    */
    ~RouteServer();

    /** The locale of route instructions; null counts as empty. */
    void SetLocale(const char* aLocale);
    /** The type of the router; KDefault until one is made. Never makes one. */
    HalvorineCore::RouterType RouterType() const { return routerType.load(); }

    /**
    The route through the request's points, in the best order when it asks for it; null for a
    request without points, which only makes the router. A leg from a point to the same point,
    on a road or off it, travels nowhere: it adds no segment, length or time. Failures are
    thrown: KErrorNoRouteData when the map has neither routing data nor roads,
    KErrorInvalidParameter for one point, and the router's own.
    */
    std::unique_ptr<Route> CreateRoute(const RouteParam& aParam, RouteCreationData* aData);
    /**
    Queues a request for the worker. aOverride first drops the queued requests that are
    replaceable; their callbacks are not called.
    */
    void CreateRouteAsync(const RouteParam& aParam, RouteCallback aCallback, bool aOverride, bool aReplaceable);
    /** Has the worker make the router, unless there is one. */
    void LoadRouteData();
    /**
    Cancels the requests still queued, as stopping does: their callbacks get KErrorCancel, on the
    calling thread. A request being run goes on.
    */
    void CancelQueuedRequests() { CancelQueuedTasks(); }

    /**
    The geometry of the legs between the request's points, appended to aGeometry (and their arcs to
    aArcs when given); aPoints, when given, holds one location-reference point per route point.
    */
    void GetRouteGeometry(const RouteParam& aParam, const std::vector<LRPoint>* aPoints, Contour& aGeometry,
                          std::vector<Router::TArcAndDirection>* aArcs, bool aNearestNode);
    /**
    The area reachable from aStart within aLimit: seconds of plain travel time when aIsTime, with
    every bonus left out, else metres of the shortest routes. A limit of 0 or less throws
    KErrorInvalidParameter.
    */
    Outline Range(const RouteProfile& aProfile, unsigned aProfileIndex, Point aStart, double aLimit, bool aIsTime);
    std::vector<uint32_t> TimeAndDistanceMatrix(const RouteProfile& aProfile, unsigned aProfileIndex, const std::vector<Point>& aFrom,
                                                const std::vector<Point>& aTo, const LocationMatchParam& aMatchParam,
                                                std::function<void(double, double)>* aProgress);
    bool MutuallyAccessible(const RouteProfile& aProfile, unsigned aProfileIndex, const std::vector<RoutePointInternal>& aPoints,
                            std::vector<uint32_t>* aGroups);

    /** Returns the previous setting. */
    bool EnableDynamicRoutingInfo(bool aEnable);
    bool DynamicRoutingInfoEnabled();
    /** Search steps of the router's last calculation; 0 without a router, which it does not make. */
    int32_t RouteCalculationCost();
    double GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes);
    void AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes);
    void AddSpeedLimit(uint64_t aId, const std::vector<Router::TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes);
    void DeleteSpeedLimit(uint64_t aId);
    /** Drops every speed limit. */
    void ClearDynamicRoutingInfo();

    private:
    // The caller of these holds the server mutex.
    /** Makes the router unless there is one, and makes one built from the roads again when they have changed. */
    void CreateRouter();
    void MakeRouter();
    /** If the router takes any profile, gives it aProfile (recompiling only a changed one); else selects built-in profile aIndex. */
    void SetProfile(const RouteProfile& aProfile, unsigned aIndex);
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData);
    /** The router is made and the profile set. */
    std::unique_ptr<Route> CreateSingleRoute(const RouteParam& aParam, RouteCreationData* aData);
    /** The router is made and the profile set; in best_order.cpp. */
    std::unique_ptr<Route> CreateBestRoute(const RouteParam& aParam, RouteCreationData* aData);
    /** Makes the router, sets the profile and hands the router to the work, under the server mutex. */
    template<class F> auto WithRouter(const RouteProfile* aProfile, unsigned aProfileIndex, F&& aWork);

    void Run();
    void RunTask(AsyncRouterTask& aTask);
    /** Calls the callbacks of the tasks left in the queue with KErrorCancel, until it stays empty. */
    void CancelQueuedTasks();

    std::shared_ptr<CMap> map;
    std::string locale;
    std::unique_ptr<Router::CRouter> router;
    /** The server mutex. */
    std::mutex mutex;
    const HalvorineCore::RouterType preferredRouterType;
    /** Read without the server mutex: whether a router exists, and its type. */
    std::atomic<HalvorineCore::RouterType> routerType { HalvorineCore::RouterType::KDefault };
    std::atomic<bool> routerMade { false };
    RouterFactory routerFactory;
    /** Whether the router was built from the roads of the map, and their state (Router::RoadDataState) then. */
    bool routerFromRoads = false;
    std::vector<uint64_t> routerRoadState;
    /** The road data state when the map was last found to hold neither routing data nor roads. */
    std::optional<std::vector<uint64_t>> noRoadsSeen;
    std::deque<AsyncRouterTask> taskQueue;
    /** Guards taskQueue and stop. */
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    bool stop = false;
    /** Last, so that it starts after every member it uses exists and stops before any goes. */
    std::thread worker;
    };

} // namespace HalvorineCore
