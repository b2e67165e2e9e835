/*
 * Runs route requests against one router that is made on first need from the map's routing data or
 * from its roads, and made again when those roads change. Each public call that uses the router
 * takes the server mutex, makes the router through CreateRouter, sets the profile and then works;
 * WithRouter packages that sequence. A route through several points is calculated leg by leg: the
 * first leg makes the route, later legs are appended, and each leg's timings and counters are
 * summed. Asynchronous requests pass through a queue with its own mutex to the worker thread,
 * which runs them through CreateRoute and reports each result through Deliver.
 */
#include "routing/route_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/outcome.h"
#include "mapdata/mapfile/map_table_type.h"
#include "render/map.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/ch_router.h"
#include "routing/algorithms/tech_router.h"
#include "routing/algorithms/turn_expanded_compact_router.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/dynamic_routing_info.h"
#include "routing/online_router.h"
#include "routing/openlr_road.h"
#include "routing/routable_set.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {

/** 10 m in map coordinates, squared: how far back along the route a carried heading is taken from. */
constexpr int64_t KHeadingBaseSquared = 320 * 320;

/** The direction in which the route arrives at its last point, from a point at least 10 m back. */
Point ArrivalDirection(const OnCurveContour& aPath)
    {
    // The path needs at least two points, because points.size() - 2 would otherwise wrap; the
    // caller checks Points() > 1. The scan steps back from the second-to-last point and stops at
    // the first one 10 m or more away. If none is, it uses the first point, because the loop stops
    // at index 0. Example: for (0,0),(100,0),(300,0),(500,0), index 2 gives 200² = 40000, which is
    // below 102400, and index 1 gives 400² = 160000, so the result is (400,0).
    const std::vector<Point>& points = aPath.PointVector();
    const Point last = points.back();
    size_t i = points.size() - 2;
    while (i > 0)
        {
        const int64_t dx = int64_t(last.x) - points[i].x;
        const int64_t dy = int64_t(last.y) - points[i].y;
        if (dx * dx + dy * dy >= KHeadingBaseSquared)
            break;
        i--;
        }
    return Point(last.x - points[i].x, last.y - points[i].y);
    }

void AddLeg(RouteCreationData& aTotal, const RouteCreationData& aLeg)
    {
    // Totals are summed field by field, so the caller's totals cover every leg; the counters
    // arrays are the same size in both.
    aTotal.calculationSeconds += aLeg.calculationSeconds;
    aTotal.buildSeconds += aLeg.buildSeconds;
    for (size_t i = 0; i < std::size(aTotal.counters); i++)
        aTotal.counters[i] += aLeg.counters[i];
    }

double SecondsSince(std::chrono::steady_clock::time_point& aStart)
    {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // Resetting aStart to now lets two calls in a row time two intervals one after the other: in
    // CreateSingleRoute, first the calculation and then the building of the route.
    const double seconds = double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - aStart).count()) / 1e9;
    aStart = now;
    return seconds;
    }

/** Calls the callback, when there is one; what it throws has nowhere to go on the worker and is dropped. */
void Deliver(const RouteCallback& aCallback, Result aResult, std::unique_ptr<Route> aRoute) noexcept
    {
    // An empty callback is allowed. LoadRouteData queues its request with none, and only the
    // router is made.
    if (aCallback)
        (void)Outcome([&] { aCallback(aResult, std::move(aRoute)); });
    }

} // namespace

std::unique_ptr<Router::CRouter> Router::NewRouter(const std::shared_ptr<CMap>& aMap, const RoutableSet& aSet)
    {
    // The databases are copied into a local vector before the routers are constructed from it.
    std::vector<CMapDataBase*> databases = aSet.databases;
    // Online databases route through their own service.
    if (aSet.tableType == 0 && !databases.empty())
        return Router::NewOnlineRouter(aMap, *databases.front());
    // A tableType of 0 with no databases is not sent online; it falls through to this switch and,
    // unless it matches a case, reaches the default.
    switch (MapTableType(aSet.tableType))
        {
        case MapTableType::KRouteTableAStar:
            return std::make_unique<AStar::CRouter>(aMap, databases, true, nullptr);
        case MapTableType::KRouteTableTurnExpanded:
            if (!CTurnExpandedRouter::KCanRoute)
                throw Result(KErrorUnimplemented);
            return std::make_unique<CTurnExpandedRouter>(aMap, databases, nullptr, true, nullptr);
        case MapTableType::KRouteTableTECH:
        case MapTableType::KRouteTableTECHTiled:
            return std::make_unique<CTECHRouter>(aMap, databases, aSet.tableType);
        // The compact router is given only the first database, so an empty set must be refused
        // here and not dereferenced.
        case MapTableType::KRouteTableTurnExpandedCompact:
            if (databases.empty())
                throw Result(KErrorNoRouteData);
            return std::make_unique<CTurnExpandedCompactRouter>(aMap, *databases.front());
        case MapTableType::KRouteTableCH:
        case MapTableType::KRouteTableCHStandAlone:
        case MapTableType::KRouteTableCHTiled:
            return std::make_unique<CContractionHierarchyRouter>(aMap, databases, aSet.tableType);
        default:
            // No router reads any other table.
            throw Result(KErrorUnimplemented);
        }
    }

RouteServer::RouteServer(std::shared_ptr<CMap> aMap, HalvorineCore::RouterType aPreferred, RouterFactory aFactory):
    map(std::move(aMap)),
    preferredRouterType(aPreferred),
    routerFactory(std::move(aFactory))
    {
    // These checks run before the thread starts. A throw here leaves no running thread, and the
    // destructor does not run.
    if (!map || !routerFactory)
        throw Result(KErrorInvalidParameter);
    // Nothing may throw after this, or the thread would be left running.
    worker = std::thread(&RouteServer::Run, this);
    }

RouteServer::~RouteServer()
    {
        {
        // Setting stop under queueMutex means the worker's wait predicate cannot miss it between
        // checking and sleeping.
        const std::lock_guard lock(queueMutex);
        stop = true;
        }
    queueCondition.notify_all();
    // The worker finishes any task it is running, leaves its loop and cancels what is still
    // queued, all before join returns. Only then are the router and the queue destroyed.
    worker.join();
    }

void RouteServer::SetLocale(const char* aLocale)
    {
    const std::lock_guard lock(mutex);
    // The current router gets the new locale at once. Routers made later copy it in MakeRouter.
    locale = aLocale ? aLocale : "";
    if (router)
        router->locale = locale;
    }

void RouteServer::CreateRouter()
    {
    // The first call has no old router to restore or carry state from, so it simply makes one and
    // lets any failure pass to the caller.
    if (!router)
        {
        MakeRouter();
        return;
        }
    // A router over route tables reads the roads themselves only at junctions, whose caches follow
    // their changes; one built from the roads is built again, with what it knew of traffic.
    if (!routerFromRoads || Router::RoadDataStateIs(*map, routerRoadState))
        return;
    // MakeRouter assigns router only after it succeeds. Without this move and the catch below, a
    // failed rebuild would still leave the old router in place, but the profile and traffic could
    // not be carried over on success.
    std::unique_ptr<Router::CRouter> old = std::move(router);
    try
        {
        MakeRouter();
        }
    catch (...)
        {
        // The call fails as a new router would; the next one tries again.
        router = std::move(old);
        throw;
        }
    // The old router is still whole after the move. Its profile is copied only into a router that
    // accepts profiles, and its dynamic routing information is handed over either way.
    if (router->CanSetProfile())
        router->profile = old->profile;
    router->TakeDynamicRoutingInfo(*old);
    }

void RouteServer::MakeRouter()
    {
    // Taken first, so that roads changed while the router is made are seen by the next request.
    std::vector<uint64_t> state = Router::RoadDataState(*map);
    Router::RoutableSet set = Router::GetRoutableSet(*map, preferredRouterType);
    // An empty databases list means the map has no route tables. Only in that case is the router
    // built over the roads.
    const bool fromRoads = set.databases.empty();
    if (fromRoads)
        {
        // Without route tables the turn-expanded router routes over the roads themselves. Looking
        // for roads reads a map without any whole, so a failed look lasts while the roads do.
        if (noRoadsSeen != state)
            set = Router::GetRoadSet(*map);
        // When noRoadsSeen already equals the current state, GetRoadSet is skipped, set stays
        // empty and the request fails at once. An empty optional never compares equal, so the
        // first look always happens.
        if (set.databases.empty())
            {
            noRoadsSeen = std::move(state);
            throw Result(KErrorNoRouteData);
            }
        }
    std::unique_ptr<Router::CRouter> made = routerFactory(map, set);
    if (!made)
        throw Result(KErrorNoRouteData);
    made->locale = locale;
    // routerType is stored before the router is assigned and routerMade is set after it, so
    // readers without the mutex see a type before they see routerMade.
    routerType.store(made->RouterType());
    router = std::move(made);
    routerFromRoads = fromRoads;
    routerRoadState = std::move(state);
    routerMade.store(true);
    }

void RouteServer::SetProfile(const RouteProfile& aProfile, unsigned aIndex)
    {
    // The router must already exist here, because every caller runs CreateRouter first.
    if (!router->CanSetProfile())
        router->SetBuiltInProfile(aIndex);
    // The same profile again keeps the compiled one, and with it the router's caches of junction tiles.
    else if (!router->HasProfile(aProfile))
        {
        router->profile = aProfile;
        router->SetProfileInternal();
        }
    }

void RouteServer::CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                                 RouteCreationData* aData)
    {
    router->CalculateRoute(aStart, aEnd, aNearestNode, aCost, aData);
    }

template<class F> auto RouteServer::WithRouter(const RouteProfile* aProfile, unsigned aProfileIndex, F&& aWork)
    {
    const std::lock_guard lock(mutex);
    CreateRouter();
    if (aProfile)
        SetProfile(*aProfile, aProfileIndex);
    return std::forward<F>(aWork)(*router);
    }

std::unique_ptr<Route> RouteServer::CreateRoute(const RouteParam& aParam, RouteCreationData* aData)
    {
    // Leaves the server mutex to a router being made in the background first.
    if (!routerMade.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::lock_guard lock(mutex);
    CreateRouter();
    // The empty-points check comes after CreateRouter, so an empty request, such as
    // LoadRouteData's, still makes the router.
    if (aParam.routePoints.empty())
        return nullptr;
    SetProfile(aParam.profile, aParam.profileIndex);
    // The caller's data is cleared up front, so a request that throws leaves it empty and not
    // holding an earlier result.
    if (aData)
        *aData = RouteCreationData();
    return aParam.bestRoute ? CreateBestRoute(aParam, aData) : CreateSingleRoute(aParam, aData);
    }

std::unique_ptr<Route> RouteServer::CreateSingleRoute(const RouteParam& aParam, RouteCreationData* aData)
    {
    const std::vector<RoutePointInternal>& points = aParam.routePoints;
    if (points.size() < 2)
        throw Result(KErrorInvalidParameter);
    RouteCreationData total;
    std::unique_ptr<Route> route;
    // previous is a copy, so a heading carried into it does not change the caller's points.
    RoutePointInternal previous = points.front();
    for (size_t i = 1; i < points.size(); i++)
        {
        std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
        RouteCreationData leg;
        // A leg that ends where it starts travels nowhere, wherever the point lies: the router,
        // asked, could only find its way to the road and back.
        const bool nowhere = previous.point == points[i].point;
        // A nowhere leg runs no calculation, so its calculationSeconds is only the time of this
        // comparison.
        if (!nowhere)
            CalculateRoute(previous, points[i], aParam.useNearestNode, nullptr, &leg);
        leg.calculationSeconds = SecondsSince(clock);
        // Only the first leg creates the route, which is empty if that leg goes nowhere. Later
        // legs are appended to it, and a later nowhere leg adds nothing.
        if (!route)
            route = nowhere ? router->CreateEmptyRoute() : router->CreateRoute();
        else if (!nowhere)
            router->AppendRoute(*route);
        leg.buildSeconds = SecondsSince(clock);
        AddLeg(total, leg);

        previous = points[i];
        // A heading is carried only when the next point has none of its own and another leg
        // follows. It is taken from the whole route so far, whose last point is where this leg
        // arrived.
        if (aParam.carryHeading && previous.headingVector == Point() && i + 1 < points.size() && route->Path().Points() > 1)
            previous.headingVector = ArrivalDirection(route->Path());
        }
    // This releases the router's last calculation once the legs are appended. It is reached only
    // when no leg threw.
    router->ClearRoute();
    if (aData)
        *aData = total;
    return route;
    }

void RouteServer::CreateRouteAsync(const RouteParam& aParam, RouteCallback aCallback, bool aOverride, bool aReplaceable)
    {
    // The task, including the copy of aParam, is built before queueMutex is taken, so the lock is
    // held only for the queue operations.
    AsyncRouterTask task { aParam, std::move(aCallback), aReplaceable };
        {
        const std::lock_guard lock(queueMutex);
        // The erase runs before the push, so the new task is never dropped by its own override,
        // even when it is replaceable.
        if (aOverride)
            std::erase_if(taskQueue, [](const AsyncRouterTask& aTask) { return aTask.replaceable; });
        taskQueue.push_back(std::move(task));
        }
    queueCondition.notify_one();
    }

void RouteServer::LoadRouteData()
    {
    if (routerMade.load())
        return;
    // The request is not replaceable, so a later overriding request cannot drop it before the
    // router is made.
    CreateRouteAsync(RouteParam(), nullptr, false, false);
    }

void RouteServer::Run()
    {
    for (;;)
        {
        AsyncRouterTask task;
            {
            std::unique_lock lock(queueMutex);
            // The predicate guards against spurious wakeups. When stop is set, queued tasks are
            // not run but are left for CancelQueuedTasks.
            queueCondition.wait(lock, [this] { return stop || !taskQueue.empty(); });
            if (stop)
                break;
            task = std::move(taskQueue.front());
            taskQueue.pop_front();
            }
        // The task runs with queueMutex released, so new requests can be queued while a route is
        // calculated.
        RunTask(task);
        }
    CancelQueuedTasks();
    }

void RouteServer::RunTask(AsyncRouterTask& aTask)
    {
    Result result = KErrorNone;
    // If CreateRoute fails, Outcome puts the failure in result, and the callback receives it
    // together with route.
    std::unique_ptr<Route> route = Outcome(result, [&] { return CreateRoute(aTask.param, nullptr); });
    Deliver(aTask.callback, result, std::move(route));
    }

void RouteServer::CancelQueuedTasks()
    {
    // A cancelled request's callback may queue another, which is cancelled in turn.
    for (;;)
        {
        // The tasks are swapped out under the lock and their callbacks are called without it. A
        // callback that queues a request can therefore take queueMutex, and the next pass cancels
        // that request.
        std::deque<AsyncRouterTask> cancelled;
            {
            const std::lock_guard lock(queueMutex);
            cancelled.swap(taskQueue);
            }
        if (cancelled.empty())
            return;
        for (AsyncRouterTask& task: cancelled)
            Deliver(task.callback, KErrorCancel, nullptr);
        }
    }

void RouteServer::GetRouteGeometry(const RouteParam& aParam, const std::vector<LRPoint>* aPoints, Contour& aGeometry,
                                   std::vector<Router::TArcAndDirection>* aArcs, bool aNearestNode)
    {
    const std::lock_guard lock(mutex);
    const std::vector<RoutePointInternal>& points = aParam.routePoints;
    // The parameters are checked before the router is made, so a bad request does not trigger a
    // router build.
    if (points.size() < 2 || (aPoints && aPoints->size() != points.size()))
        throw Result(KErrorInvalidParameter);
    CreateRouter();
    SetProfile(aParam.profile, aParam.profileIndex);
    // Each leg is calculated, appended and cleared separately. Leg i receives the
    // location-reference point of its start, aPoints[i - 1].
    for (size_t i = 1; i < points.size(); i++)
        {
        CalculateRoute(points[i - 1], points[i], aNearestNode, nullptr, nullptr);
        router->AppendRouteGeometry(aGeometry, aArcs, aPoints ? &(*aPoints)[i - 1] : nullptr);
        router->ClearRoute();
        }
    router->ClearRoute();
    }

Outline RouteServer::Range(const RouteProfile& aProfile, unsigned aProfileIndex, Point aStart, double aLimit, bool aIsTime)
    {
    // Written as !(aLimit > 0) so that NaN is refused as well as zero and negative limits.
    if (!(aLimit > 0))
        throw Result(KErrorInvalidParameter);
    // The profile is copied so the caller's stays unchanged. Because it differs from the caller's,
    // SetProfile will usually compile it again.
    RouteProfile profile = aProfile;
    if (aIsTime)
        {
        // Plain travel time: the limit is in seconds.
        std::fill(profile.bonus.begin(), profile.bonus.end(), 0.0);
        std::fill(profile.gradientBonus.begin(), profile.gradientBonus.end(), 0.0);
        profile.shortest = false;
        }
    else
        profile.shortest = true;
    double limit = aLimit;
    // Seconds are converted to cost units and rounded half up. A distance limit is only truncated
    // by the cast below, so 1500.7 m becomes 1500.
    if (aIsTime)
        limit = std::floor(limit * Router::KCostPerSecond + 0.5);
    // The limit is clamped to the largest uint32_t value before the cast, so a limit of 5e9 gives
    // 4294967295 and not an out-of-range conversion.
    const uint32_t cost = uint32_t(std::min(limit, 4294967295.0));
    return WithRouter(&profile, aProfileIndex, [&](Router::CRouter& aRouter) { return aRouter.Range(aStart, cost); });
    }

std::vector<uint32_t> RouteServer::TimeAndDistanceMatrix(const RouteProfile& aProfile, unsigned aProfileIndex, const std::vector<Point>& aFrom,
                                                         const std::vector<Point>& aTo, const LocationMatchParam& aMatchParam,
                                                         std::function<void(double, double)>* aProgress)
    {
    return WithRouter(&aProfile, aProfileIndex,
                      [&](Router::CRouter& aRouter) { return aRouter.TimeAndDistanceMatrix(aFrom, aTo, aMatchParam, aProgress); });
    }

bool RouteServer::MutuallyAccessible(const RouteProfile& aProfile, unsigned aProfileIndex, const std::vector<RoutePointInternal>& aPoints,
                                     std::vector<uint32_t>* aGroups)
    {
    return WithRouter(&aProfile, aProfileIndex, [&](Router::CRouter& aRouter) { return aRouter.MutuallyAccessible(aPoints, aGroups); });
    }

bool RouteServer::EnableDynamicRoutingInfo(bool aEnable)
    {
    return WithRouter(nullptr, 0, [&](Router::CRouter& aRouter) { return aRouter.EnableDynamicRoutingInfo(aEnable); });
    }

bool RouteServer::DynamicRoutingInfoEnabled()
    {
    return WithRouter(nullptr, 0, [](Router::CRouter& aRouter) { return aRouter.dynamicRoutingInfoEnabled; });
    }

int32_t RouteServer::RouteCalculationCost()
    {
    const std::lock_guard lock(mutex);
    // This only reads the router under the mutex; it never calls CreateRouter.
    return router ? router->routeCalculationCost : 0;
    }

double RouteServer::GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes)
    {
    return WithRouter(nullptr, 0, [&](Router::CRouter& aRouter) { return aRouter.GetTrafficInfoSpeed(aPoint, aVehicleTypes); });
    }

void RouteServer::AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes)
    {
    WithRouter(nullptr, 0, [&](Router::CRouter& aRouter) { aRouter.AddSpeedLimit(aId, aPolygon, aSpeed, aVehicleTypes); });
    }

void RouteServer::AddSpeedLimit(uint64_t aId, const std::vector<Router::TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes)
    {
    WithRouter(nullptr, 0, [&](Router::CRouter& aRouter) { aRouter.AddSpeedLimit(aId, aArcs, aSpeed, aVehicleTypes); });
    }

void RouteServer::DeleteSpeedLimit(uint64_t aId)
    {
    WithRouter(nullptr, 0, [&](Router::CRouter& aRouter) { aRouter.DeleteSpeedLimit(aId); });
    }

void RouteServer::ClearDynamicRoutingInfo()
    {
    WithRouter(nullptr, 0, [](Router::CRouter& aRouter)
        {
        // The compiled profile is also detached from the cleared information, not only emptied of
        // it.
        aRouter.dynamicRoutingInfo->Clear();
        aRouter.profileInternal.SetDynamicRoutingInfo(nullptr);
        });
    }

} // namespace HalvorineCore
