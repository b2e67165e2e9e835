#include "routing/route_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "mapdata/database/writable_database_param.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/dynamic_routing_info.h"
#include "routing/leg_router.h"
#include "routing/openlr_road.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/routing_view.h"
#include "support/projections.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A view with the route tables given, and a server whose routers are LegRouters. */
class Served
    {
    public:
    explicit Served(std::initializer_list<MapTableType> aTables = { MapTableType::KRouteTableAStar }):
        view(std::make_unique<RoutingDataBase>(aTables))
        {
        }

    RouteServer::RouterFactory Factory()
        {
        return [this](const std::shared_ptr<CMap>& aMap, const Router::RoutableSet&) -> std::unique_ptr<Router::CRouter>
            {
            auto made = std::make_unique<LegRouter>(aMap);
            if (setUp)
                setUp(*made);
            router = made.get();
            routersMade++;
            return made;
            };
        }
    std::unique_ptr<RouteServer> Server(RouterType aPreferred = RouterType::KDefault)
        {
        return std::make_unique<RouteServer>(view.map, aPreferred, Factory());
        }

    RoutingView view;
    /** Applied to every router made, on the thread that makes it. */
    std::function<void(LegRouter&)> setUp;
    std::atomic<LegRouter*> router { nullptr };
    std::atomic<int> routersMade { 0 };
    };

RoutePointInternal At(Point aPoint, Point aHeading = Point())
    {
    RoutePointInternal point;
    point.point = aPoint;
    point.headingVector = aHeading;
    return point;
    }

RouteParam Request(std::initializer_list<Point> aPoints)
    {
    RouteParam param;
    for (const Point& p: aPoints)
        param.routePoints.push_back(At(p));
    return param;
    }

/** What the callbacks of asynchronous requests received, by request number. */
class Outcomes
    {
    public:
    RouteCallback For(int aRequest)
        {
        return [this, aRequest](Result aResult, std::unique_ptr<Route> aRoute)
            {
                {
                const std::lock_guard lock(m_mutex);
                results[aRequest].push_back(aResult);
                routed[aRequest] = aRoute != nullptr;
                threads[aRequest] = std::this_thread::get_id();
                }
            m_condition.notify_all();
            };
        }
    /** Waits until aCount callbacks in all have come, for at most ten seconds. */
    bool Await(size_t aCount)
        {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(10), [&] { return Count() >= aCount; });
        }
    size_t Count() const
        {
        size_t count = 0;
        for (const auto& [request, list]: results)
            count += list.size();
        return count;
        }

    std::map<int, std::vector<uint32_t>> results;
    std::map<int, bool> routed;
    std::map<int, std::thread::id> threads;

    private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    };

/** A server whose first request, number 0, is held in the router until the test opens the gate. */
class HeldServer
    {
    public:
    HeldServer()
        {
        served.setUp = [this](LegRouter& aRouter) { aRouter.gate = &gate; };
        server = served.Server();
        server->CreateRouteAsync(param, outcomes.For(0), false, true);
        gate.AwaitWaiting(1);
        }

    Served served;
    Gate gate;
    Outcomes outcomes;
    const RouteParam param = Request({ Point(0, 0), Point(3200, 0) });
    /** Goes first, while what its router and callbacks use is still there. */
    std::unique_ptr<RouteServer> server;
    };

} // namespace

TEST(RouteServer, NeedsRoutingDataAndBuildsTheRouterOnceItComes)
    {
    Served served({ });
    auto server = served.Server();
    EXPECT_EQ(server->RouteCalculationCost(), 0);
    EXPECT_EQ(ResultOf([&] { server->CreateRoute(Request({ Point(0, 0), Point(3200, 0) }), nullptr); }), Result(KErrorNoRouteData));
    EXPECT_EQ(ResultOf([&] { server->EnableDynamicRoutingInfo(false); }), Result(KErrorNoRouteData));
    EXPECT_EQ(server->RouterType(), RouterType::KDefault);
    EXPECT_EQ(served.routersMade, 0);

    served.view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { MapTableType::KRouteTableAStar }));
    EXPECT_NE(server->CreateRoute(Request({ Point(0, 0), Point(3200, 0) }), nullptr), nullptr);
    EXPECT_NE(server->CreateRoute(Request({ Point(0, 0), Point(3200, 0) }), nullptr), nullptr);
    EXPECT_EQ(server->RouterType(), RouterType::KAStar);
    EXPECT_EQ(served.routersMade, 1);

    EXPECT_EQ(ResultOf([&] { RouteServer(nullptr, RouterType::KDefault); }), Result(KErrorInvalidParameter));
    }

// With no routing data the server looks for roads, once while the data set stays as it is, and
// builds the turn-expanded router over the roads that come.
TEST(RouteServer, RoutesOverRoadsWithoutRoutingData)
    {
    /** Counts the searches for roads. */
    class CountingDataBase: public RoutingDataBase
        {
        public:
        CountingDataBase(): RoutingDataBase({ }) { }
        void LoadRoads(MapObjectCallback aCallback, const Rect& aClip, std::shared_ptr<MapObjectArena> aArena) override
            {
            searches++;
            RoutingDataBase::LoadRoads(std::move(aCallback), aClip, std::move(aArena));
            }
        int searches = 0;
        };
    auto counted = std::make_unique<CountingDataBase>();
    CountingDataBase& main = *counted;
    RoutingView view(std::move(counted));
    RouteServer server(view.map, RouterType::KDefault);
    // Near Gothenburg, 3200 map units (some 50 m) apart.
    const Point a(44000000, 250000000);
    const Point b(a.x + 3200, a.y);
    const Point c(a.x + 3200, a.y + 3200);
    const Point start(a.x + 1600, a.y);
    const Point end(b.x, b.y + 1600);
    const RouteParam param = Request({ start, end });
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ResultOf([&] { server.CreateRoute(param, nullptr); }), Result(KErrorNoRouteData));
    EXPECT_EQ(main.searches, 1);

    CWritableDataBaseParam memory;
    memory.projection = WebMercator();
    auto roads = std::make_unique<CMemoryMapDataBase>(memory);
    for (auto [id, from, to]: { std::tuple(uint64_t(1), a, b), std::tuple(uint64_t(2), b, c) })
        {
        OnCurveContour road;
        road.AppendPoint(from);
        road.AppendPoint(to);
        roads->InsertMapObject(MapObjectType::KLine, String("road/residential"), road, String(), FeatureInfo(FeatureType(10)), id, true);
        }
    view.Add(std::move(roads));
    std::unique_ptr<Route> route;
    ASSERT_EQ(ResultOf([&] { route = server.CreateRoute(param, nullptr); }), KErrorNone);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(server.RouterType(), RouterType::KTurnExpanded);
    // Half of each road: 100 m in the projection, some 53 m on the ground at 57.7 degrees north.
    EXPECT_NEAR(route->Distance(), 100 * std::cos(57.7 * M_PI / 180), 2);
    EXPECT_EQ(route->Path().PointVector().front(), start);
    EXPECT_EQ(route->Path().PointVector().back(), end);
    }

// The router built from the roads is built again when they change, and the traffic it knew of
// follows: a closure on a road that a new road splits closes both halves.
TEST(RouteServer, BuildsTheRouterOfTheRoadsAgainWhenTheyChange)
    {
    CWritableDataBaseParam memory;
    memory.projection = WebMercator();
    auto made = std::make_unique<CMemoryMapDataBase>(memory);
    CMemoryMapDataBase& roads = *made;
    RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { }));
    view.Add(std::move(made));
    RouteServer server(view.map, RouterType::KDefault);
    // Near Gothenburg: a road east, then one north through m, 3200 map units (some 50 m) each way.
    const Point a(44000000, 250000000);
    const Point b(a.x + 3200, a.y);
    const Point m(b.x, b.y + 1600);
    const Point c(b.x, b.y + 3200);
    auto insert = [&](uint64_t aId, std::vector<Point> aPoints, FeatureInfo aType = FeatureInfo(FeatureType(10)))
        {
        OnCurveContour road;
        for (const Point& point: aPoints)
            road.AppendPoint(point);
        roads.InsertMapObject(MapObjectType::KLine, String("road/residential"), road, String(), aType, aId, true);
        };
    insert(1, { a, b });
    insert(2, { b, m, c });
    const Point start(a.x + 1600, a.y);
    auto routedTo = [&](const Point& aEnd) { return ResultOf([&] { server.CreateRoute(Request({ start, aEnd }), nullptr); }); };
    auto routed = [&] { return routedTo(Point(b.x, b.y + 2400)); };
    ASSERT_EQ(routed(), KErrorNone);

    // Closed northwards along the second road.
    Contour geometry;
    std::vector<Router::TArcAndDirection> arcs;
    server.GetRouteGeometry(Request({ Point(b.x, b.y + 400), Point(b.x, b.y + 2800) }), nullptr, geometry, &arcs, false);
    ASSERT_FALSE(arcs.empty());
    constexpr uint32_t KMotorVehicles = 0x20000000;
    server.AddSpeedLimit(7, arcs, 0, KMotorVehicles);
    EXPECT_NE(routed(), KErrorNone);

    // A road from m splits the second road there; the router is built again and both halves stay closed.
    insert(3, { m, Point(m.x + 3200, m.y) });
    EXPECT_NE(routed(), KErrorNone);
    EXPECT_EQ(server.GetTrafficInfoSpeed(At(Point(b.x, b.y + 800)), KMotorVehicles), 0);
    EXPECT_EQ(server.GetTrafficInfoSpeed(At(Point(b.x, b.y + 2400)), KMotorVehicles), 0);
    server.DeleteSpeedLimit(7);
    EXPECT_EQ(routed(), KErrorNone);
    EXPECT_EQ(routedTo(Point(m.x + 2400, m.y)), KErrorNone);

    // The first road made one-way westwards: no route leaves eastwards along it.
    insert(1, { a, b }, FeatureInfo::FromWord(FeatureInfo(FeatureType(10)).Word() | FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag));
    EXPECT_NE(routed(), KErrorNone);
    }

// Each router of a route table reports what is wrong with a table that holds no data.
TEST(RouteServer, RefusesEmptyRouteTables)
    {
    using T = MapTableType;
    const std::pair<T, Result> cases[] = { { T::KRouteTableTurnExpanded, KErrorCorrupt }, { T::KRouteTableTECH, KErrorEndOfData },
                                           { T::KRouteTableTECHTiled, KErrorEndOfData } };
    for (const auto& [table, refusal]: cases)
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { table }));
        RouteServer server(view.map, RouterType::KDefault);
        EXPECT_EQ(ResultOf([&] { server.CreateRoute(Request({ Point(0, 0), Point(3200, 0) }), nullptr); }), refusal) << int(table);
        EXPECT_EQ(server.RouterType(), RouterType::KDefault);
        }
    }

TEST(RouteServer, NeedsTwoPointsForARoute)
    {
    Served served;
    auto server = served.Server();
    EXPECT_EQ(server->CreateRoute(RouteParam(), nullptr), nullptr);
    EXPECT_EQ(served.routersMade, 1);
    EXPECT_EQ(ResultOf([&] { server->CreateRoute(Request({ Point(0, 0) }), nullptr); }), Result(KErrorInvalidParameter));
    RouteParam best = Request({ Point(0, 0) });
    best.bestRoute = true;
    EXPECT_EQ(ResultOf([&] { server->CreateRoute(best, nullptr); }), Result(KErrorInvalidParameter));

    Contour geometry;
    EXPECT_EQ(ResultOf([&] { server->GetRouteGeometry(Request({ Point(0, 0) }), nullptr, geometry, nullptr, false); }),
              Result(KErrorInvalidParameter));
    const std::vector<LRPoint> references(2);
    const RouteParam three = Request({ Point(0, 0), Point(3200, 0), Point(3200, 3200) });
    EXPECT_EQ(ResultOf([&] { server->GetRouteGeometry(three, &references, geometry, nullptr, false); }), Result(KErrorInvalidParameter));
    EXPECT_EQ(geometry.Points(), 0u);

    // Each leg's geometry with the reference point of its start.
    const std::vector<LRPoint> matching(3);
    server->GetRouteGeometry(three, &matching, geometry, nullptr, true);
    EXPECT_EQ(geometry.Points(), 3u);
    EXPECT_EQ(served.router.load()->locationReferences, (std::vector<const LRPoint*> { &matching[0], &matching[1] }));
    EXPECT_TRUE(served.router.load()->Legs().back().nearestNode);
    }

// A via point without a heading is left the way the route came in, from at least 10 m back.
TEST(RouteServer, JoinsTheLegsAndCarriesTheHeadingOverViaPoints)
    {
    // Each leg runs along x, then along y.
    struct Case { const char* what; Point via; Point viaHeading; bool carry; Point expected; };
    const Case cases[] =
        {
        { "the last stretch is long enough", Point(3200, 3200), Point(), true, Point(0, 3200) },
        { "the last stretch is under 10 m", Point(3200, 100), Point(), true, Point(3200, 100) },
        { "not carried", Point(3200, 3200), Point(), false, Point() },
        { "the via point's own heading", Point(3200, 3200), Point(1024, 0), true, Point(1024, 0) },
        };
    for (const Case& c: cases)
        {
        Served served;
        auto server = served.Server();
        RouteParam param = Request({ Point(0, 0), c.via, Point(6400, 0) });
        param.routePoints[1].headingVector = c.viaHeading;
        param.carryHeading = c.carry;
        RouteCreationData data;
        data.counters[1] = 99;
        const std::unique_ptr<Route> route = server->CreateRoute(param, &data);
        ASSERT_NE(route, nullptr) << c.what;
        ASSERT_EQ(route->Segments().size(), 2u) << c.what;
        EXPECT_EQ(route->Segments()[1]->section, 1) << c.what;
        const std::vector<LegRouter::Leg> legs = served.router.load()->Legs();
        ASSERT_EQ(legs.size(), 2u) << c.what;
        EXPECT_EQ(legs[1].start.point, c.via) << c.what;
        EXPECT_EQ(legs[1].start.headingVector, c.expected) << c.what;
        EXPECT_EQ(legs[0].start.headingVector, Point()) << c.what;
        // The router's counters summed over the legs.
        EXPECT_EQ(data.counters[0], 2u) << c.what;
        EXPECT_EQ(data.counters[1], 0u) << c.what;
        EXPECT_EQ(data.counters[3], 14u) << c.what;
        EXPECT_GE(data.calculationSeconds, 0) << c.what;
        EXPECT_GT(served.router.load()->clears, 0) << c.what;
        }
    }

// A leg that ends where it starts travels nowhere, whatever the router would make of it: the
// router is not asked, and the route's other legs keep their numbers in order.
TEST(RouteServer, ALegFromAPointToItselfTravelsNowhere)
    {
    const Point a(0, 0);
    const Point b(3200, 0);
    const Point c(3200, 3200);
    struct Case { const char* what; RouteParam param; std::vector<std::pair<Point, Point>> legs; };
    const Case cases[] =
        {
        { "alone", Request({ a, a }), { } },
        { "first", Request({ a, a, b }), { { a, b } } },
        { "last", Request({ a, b, b }), { { a, b } } },
        { "between two", Request({ a, b, b, c }), { { a, b }, { b, c } } },
        };
    for (const Case& k: cases)
        {
        Served served;
        auto server = served.Server();
        RouteCreationData data;
        data.counters[0] = 99;
        const std::unique_ptr<Route> route = server->CreateRoute(k.param, &data);
        ASSERT_NE(route, nullptr) << k.what;
        std::vector<std::pair<Point, Point>> asked;
        for (const LegRouter::Leg& leg: served.router.load()->Legs())
            asked.emplace_back(leg.start.point, leg.end.point);
        EXPECT_EQ(asked, k.legs) << k.what;
        EXPECT_EQ(data.counters[0], k.legs.size()) << k.what;
        ASSERT_EQ(route->Segments().size(), k.legs.size()) << k.what;
        for (size_t i = 0; i < k.legs.size(); i++)
            EXPECT_EQ(route->Segments()[i]->section, int32_t(i)) << k.what;
        if (k.legs.empty())
            {
            EXPECT_EQ(route->Distance(), 0.0);
            EXPECT_EQ(route->Time(), 0.0);
            EXPECT_EQ(route->Path().Points(), 0u);
            }
        }

    // In the best order a point's twin costs nothing to reach, whatever the router would charge:
    // of every order the one that visits the twins one after the other wins, a to b being dear.
    Served served;
    served.setUp = [&](LegRouter& aRouter)
        {
        aRouter.cost = [&](const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
            {
            return aFrom.point == a && aTo.point == b ? uint64_t(1000) : uint64_t(100);
            };
        };
    auto server = served.Server();
    RouteParam twins = Request({ a, c, b, c, a });
    twins.bestRoute = true;
    twins.iterations = 10;
    const std::unique_ptr<Route> route = server->CreateRoute(twins, nullptr);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->Segments().size(), 3u);
    EXPECT_EQ(route->Segments()[0]->path.PointVector().back(), c);
    EXPECT_EQ(route->Segments()[1]->path.PointVector().back(), b);
    }

TEST(RouteServer, SetsTheProfileOfEachRequest)
    {
    Served served;
    auto server = served.Server();
    RouteParam param = Request({ Point(0, 0), Point(3200, 0) });
    param.profile = RouteProfile(RouteProfileType::KWalk);
    server->CreateRoute(param, nullptr);
    LegRouter& router = *served.router.load();
    EXPECT_EQ(router.profile, RouteProfile(RouteProfileType::KWalk));
    // The same profile again is not compiled again.
    const int32_t id = router.profileInternal.id;
    server->CreateRoute(param, nullptr);
    EXPECT_EQ(router.profileInternal.id, id);
    param.profile = RouteProfile(RouteProfileType::KCycle);
    server->CreateRoute(param, nullptr);
    EXPECT_NE(router.profileInternal.id, id);
    // So too where the data does not say which side traffic drives on, and the router's profile
    // has its turn time for crossing traffic.
    router.drivingSideKnown = false;
    param.profile = RouteProfile(RouteProfileType::KCar);
    server->CreateRoute(param, nullptr);
    EXPECT_EQ(router.profile.crossTrafficTurnTime, router.profile.turnTime);
    const int32_t car = router.profileInternal.id;
    server->CreateRoute(param, nullptr);
    EXPECT_EQ(router.profileInternal.id, car);
    param.profile.crossTrafficTurnTime = param.profile.turnTime;
    server->CreateRoute(param, nullptr);
    EXPECT_EQ(router.profileInternal.id, car);
    param.profile.turnTime++;
    server->CreateRoute(param, nullptr);
    EXPECT_NE(router.profileInternal.id, car);

    // A router with built-in profiles only is given the request's index.
    Served builtIn;
    builtIn.setUp = [](LegRouter& aRouter) { aRouter.canSetProfile = false; };
    auto other = builtIn.Server();
    param.profileIndex = 3;
    other->CreateRoute(param, nullptr);
    EXPECT_EQ(builtIn.router.load()->builtInProfiles, (std::vector<unsigned> { 3 }));
    EXPECT_EQ(builtIn.router.load()->profile, RouteProfile(RouteProfileType::KCar));

    server->SetLocale("sv");
    EXPECT_EQ(router.locale, "sv");
    server->SetLocale(nullptr);
    EXPECT_EQ(router.locale, "");
    }

TEST(RouteServer, RangeTakesSecondsOfPlainTravelOrMetresOfTheShortestRoute)
    {
    Served served;
    auto server = served.Server();
    RouteProfile profile(RouteProfileType::KCar);
    profile.bonus.assign(profile.bonus.size(), 20);
    profile.gradientBonus.assign(profile.gradientBonus.size(), 5);
    struct Case { double limit; bool isTime; uint32_t passed; };
    const Case cases[] =
        {
        { 10, true, 5690 }, { 1e10, false, 4294967295 }, { 1e10, true, 4294967295 }, { 250.7, false, 250 }, { 0.0009, true, 1 },
        };
    for (const Case& c: cases)
        {
        server->Range(profile, 0, Point(0, 0), c.limit, c.isTime);
        LegRouter& router = *served.router.load();
        EXPECT_EQ(router.ranges.back(), c.passed) << c.limit;
        EXPECT_EQ(router.profile.shortest, !c.isTime) << c.limit;
        EXPECT_EQ(router.profile.bonus[0], c.isTime ? 0 : 20) << c.limit;
        EXPECT_EQ(router.profile.gradientBonus[0], c.isTime ? 0 : 5) << c.limit;
        }
    for (double limit: { 0.0, -5.0, std::nan("") })
        EXPECT_EQ(ResultOf([&] { server->Range(profile, 0, Point(0, 0), limit, true); }), Result(KErrorInvalidParameter)) << limit;
    }

TEST(RouteServer, PassesOnWhatTheRouterThrows)
    {
    Served served;
    served.setUp = [](LegRouter& aRouter)
        {
        aRouter.failure = [](const RoutePointInternal&, const RoutePointInternal& aEnd) { return aEnd.point.x > 5000 ? 61u : 0u; };
        };
    auto server = served.Server();
    EXPECT_EQ(ResultOf([&] { server->CreateRoute(Request({ Point(0, 0), Point(3200, 0), Point(6400, 0) }), nullptr); }),
              Result(KErrorRouteStartAndEndNotConnected));
    // The server mutex was let go: the next request is served.
    EXPECT_NE(server->CreateRoute(Request({ Point(0, 0), Point(3200, 0) }), nullptr), nullptr);
    EXPECT_EQ(ResultOf([&] { server->TimeAndDistanceMatrix(RouteProfile(RouteProfileType::KCar), 0, { }, { }, LocationMatchParam(), nullptr); }),
              Result(KErrorUnimplemented));

    EXPECT_TRUE(server->EnableDynamicRoutingInfo(false));
    EXPECT_FALSE(server->DynamicRoutingInfoEnabled());
    EXPECT_FALSE(server->EnableDynamicRoutingInfo(true));
    server->AddSpeedLimit(1, Outline(Rect(0, 0, 10, 10)), 30, 0);
    EXPECT_FALSE(served.router.load()->dynamicRoutingInfo->Empty());
    server->ClearDynamicRoutingInfo();
    EXPECT_TRUE(served.router.load()->dynamicRoutingInfo->Empty());
    }

TEST(RouteServer, BestOrderReordersTheViaPointsOnly)
    {
    Served served;
    // Going west costs a tenth of going east.
    served.setUp = [](LegRouter& aRouter)
        {
        aRouter.cost = [](const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
            {
            const int64_t dx = int64_t(aTo.point.x) - aFrom.point.x;
            return uint64_t(dx > 0 ? dx * 10 : -dx);
            };
        };
    auto server = served.Server();
    RouteParam two = Request({ Point(0, 0), Point(3200, 0) });
    two.bestRoute = true;
    two.startFixed = false;
    two.endFixed = false;
    const std::unique_ptr<Route> reversed = server->CreateRoute(two, nullptr);
    EXPECT_EQ(reversed->Path().Point(0).ToPoint(), Point(3200, 0));

    // With one free point there is nothing to reorder, and no creation data.
    RouteParam three = Request({ Point(0, 0), Point(6400, 0), Point(3200, 0) });
    three.bestRoute = true;
    RouteCreationData data;
    data.counters[0] = 5;
    const std::unique_ptr<Route> fixed = server->CreateRoute(three, &data);
    EXPECT_EQ(fixed->Segments()[0]->path.PointVector().back(), Point(6400, 0));
    EXPECT_EQ(data.counters[0], 0u);

    // Both ends fixed: the nearest via point first, unless a second order is tried and costs less.
    Served detour;
    detour.setUp = [](LegRouter& aRouter)
        {
        aRouter.cost = [](const RoutePointInternal& aFrom, const RoutePointInternal& aTo)
            {
            return aFrom.point == Point(0, 0) && aTo.point == Point(3200, 0) ? 1000u : 1u;
            };
        };
    auto other = detour.Server();
    RouteParam four = Request({ Point(0, 0), Point(6400, 0), Point(3200, 0), Point(9600, 0) });
    four.bestRoute = true;
    for (const auto& [iterations, first]: { std::pair(1u, Point(3200, 0)), std::pair(2u, Point(6400, 0)) })
        {
        four.iterations = iterations;
        const std::unique_ptr<Route> ordered = other->CreateRoute(four, &data);
        ASSERT_EQ(ordered->Segments().size(), 3u);
        EXPECT_EQ(ordered->Segments()[0]->path.PointVector().back(), first) << iterations;
        EXPECT_EQ(data.counters[0], 3u);
        }
    }

TEST(RouteServerThreads, OverridingDropsOnlyTheQueuedReplaceableRequests)
    {
    HeldServer held;
    // Queued behind the running request: two replaceable ones and a re-routing one between them.
    held.server->CreateRouteAsync(held.param, held.outcomes.For(1), false, true);
    held.server->CreateRouteAsync(held.param, held.outcomes.For(2), false, false);
    held.server->CreateRouteAsync(held.param, held.outcomes.For(3), false, true);
    held.server->CreateRouteAsync(held.param, held.outcomes.For(4), true, true);
    held.gate.Open();
    ASSERT_TRUE(held.outcomes.Await(3));
    held.server.reset();
    EXPECT_EQ(held.outcomes.results, (std::map<int, std::vector<uint32_t>> { { 0, { 0 } }, { 2, { 0 } }, { 4, { 0 } } }));
    for (const auto& [request, thread]: held.outcomes.threads)
        EXPECT_NE(thread, std::this_thread::get_id()) << request;
    }

// Requests still queued when the server stops are cancelled, after the one running has finished.
// Nothing tells when the stopper has set the stop, which the worker reads only once it comes back
// for the next request: the stopper is given a head start, and a worker that came back first has
// run the next requests in order before the stop, each answered once like every other.
TEST(RouteServerThreads, StoppingCancelsTheQueuedRequests)
    {
    HeldServer held;
    for (int i = 1; i <= 3; i++)
        held.server->CreateRouteAsync(held.param, held.outcomes.For(i), false, i == 2);
    std::thread stopper([&] { held.server.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.gate.Open();
    stopper.join();
    EXPECT_EQ(held.outcomes.results[0], std::vector<uint32_t> { 0 });
    EXPECT_TRUE(held.outcomes.routed[0]);
    int ran = 0;
    while (ran < 3 && held.outcomes.results[ran + 1] == std::vector<uint32_t> { 0 })
        ran++;
    for (int i = ran + 1; i <= 3; i++)
        EXPECT_EQ(held.outcomes.results[i], std::vector<uint32_t> { uint32_t(KErrorCancel) }) << i;
    for (int i = 1; i <= 3; i++)
        EXPECT_EQ(held.outcomes.routed[i], i <= ran) << i;
    }

// What a callback throws stays on the worker, which goes on serving.
TEST(RouteServerThreads, ACallbackThatThrowsDoesNotStopTheWorker)
    {
    Served served;
    Outcomes outcomes;
    auto server = served.Server();
    const RouteParam param = Request({ Point(0, 0), Point(3200, 0) });
    server->CreateRouteAsync(param, [](Result, std::unique_ptr<Route>) { throw std::runtime_error("callback"); }, false, false);
    server->CreateRouteAsync(param, [](Result, std::unique_ptr<Route>) { throw Result(KErrorCorrupt); }, false, false);
    server->CreateRouteAsync(param, outcomes.For(0), false, false);
    ASSERT_TRUE(outcomes.Await(1));
    EXPECT_EQ(outcomes.results[0], std::vector<uint32_t> { 0 });
    server.reset();
    }

TEST(RouteServerThreads, FailuresReachTheCallbackAsCodes)
    {
    struct Case { const char* what; std::function<void()> fail; uint32_t code; };
    const Case cases[] =
        {
        { "a result", [] { throw Result(KErrorRouteStartAndEndNotConnected); }, KErrorRouteStartAndEndNotConnected },
        { "no memory", [] { throw std::bad_alloc(); }, KErrorNoMemory },
        { "anything else", [] { throw std::runtime_error("router"); }, KErrorGeneral },
        };
    for (const Case& c: cases)
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { MapTableType::KRouteTableAStar }));
        Outcomes outcomes;
        RouteServer server(view.map, RouterType::KDefault, [&c](const std::shared_ptr<CMap>&, const Router::RoutableSet&)
            -> std::unique_ptr<Router::CRouter>
            {
            c.fail();
            return nullptr;
            });
        server.CreateRouteAsync(Request({ Point(0, 0), Point(3200, 0) }), outcomes.For(0), false, false);
        ASSERT_TRUE(outcomes.Await(1)) << c.what;
        EXPECT_EQ(outcomes.results[0], std::vector<uint32_t> { c.code }) << c.what;
        EXPECT_FALSE(outcomes.routed[0]) << c.what;
        }
    }

TEST(RouteServerThreads, LoadsRouteDataInTheBackgroundAndLetsCallbacksRoute)
    {
    Served served;
    Outcomes outcomes;
    auto server = served.Server();
    server->LoadRouteData();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server->RouterType() == RouterType::KDefault && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server->RouterType(), RouterType::KAStar);
    server->LoadRouteData();

    // A callback runs without the server's locks, so it may route on the same server.
    const RouteParam param = Request({ Point(0, 0), Point(3200, 0) });
    server->CreateRouteAsync(param, [&](Result aResult, std::unique_ptr<Route>)
        {
        const std::unique_ptr<Route> again = server->CreateRoute(param, nullptr);
        outcomes.For(0)(aResult, nullptr);
        outcomes.For(1)(KErrorNone, again ? std::make_unique<Route>(std::move(*again)) : nullptr);
        }, false, false);
    ASSERT_TRUE(outcomes.Await(2));
    EXPECT_TRUE(outcomes.routed[1]);
    server.reset();
    EXPECT_EQ(served.routersMade, 1);
    }

// Requests from several threads, some failing, some without points, some overtaken by the server
// stopping; synchronous routes meanwhile. Every callback comes exactly once.
TEST(RouteServerThreads, EveryCallbackComesOnceWhileTheServerStops)
    {
    constexpr int KThreads = 4;
    constexpr int KRequests = 40;
    for (int round = 0; round < 3; round++)
        {
        Served served;
        served.setUp = [](LegRouter& aRouter)
            {
            aRouter.failure = [](const RoutePointInternal&, const RoutePointInternal& aEnd) { return aEnd.point.y % 3 == 0 ? 61u : 0u; };
            };
        Outcomes outcomes;
        auto server = served.Server();
        std::vector<std::thread> threads;
        std::atomic<int> routed { 0 };
        for (int t = 0; t < KThreads; t++)
            threads.emplace_back([&, t]
                {
                for (int i = 0; i < KRequests; i++)
                    {
                    const int request = t * KRequests + i;
                    RouteParam param = Request({ Point(0, 0), Point(3200, request), Point(6400, request + 1) });
                    if (request % 7 == 0)
                        param.routePoints.clear();
                    param.bestRoute = request % 5 == 0;
                    server->CreateRouteAsync(param, outcomes.For(request), false, request % 2 == 0);
                    if (i % 10 == 0 && server->CreateRoute(Request({ Point(0, 0), Point(3200, 1) }), nullptr))
                        routed++;
                    }
                });
        for (std::thread& thread: threads)
            thread.join();
        server.reset();
        EXPECT_EQ(routed, KThreads * KRequests / 10);
        ASSERT_EQ(outcomes.results.size(), size_t(KThreads * KRequests)) << round;
        for (const auto& [request, list]: outcomes.results)
            {
            ASSERT_EQ(list.size(), 1u) << request;
            const bool fails = (request + 1) % 3 == 0 || request % 3 == 0;
            const uint32_t expected = request % 7 == 0 ? KErrorNone : fails ? KErrorRouteStartAndEndNotConnected : KErrorNone;
            EXPECT_TRUE(list[0] == expected || list[0] == KErrorCancel) << request << " " << list[0];
            EXPECT_EQ(outcomes.routed[request], list[0] == KErrorNone && request % 7 != 0) << request;
            }
        }
    }
