/*
 * Tests Router::BestOrder, which picks the order in which to visit route points and gets each
 * leg's cost from a callback. The tests check which legs it asks for under each choice of fixed
 * ends and trial count, and that fixed ends or too few points leave nothing to reorder. They also
 * check that a failure thrown by the callback passes straight through, and that on random costs,
 * with trials enough, it matches the least cost over all orders that LeastOrderCost gives.
 */
#include "routing/best_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>

#include "routing/route_param.h"
#include "routing/least_order_cost.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::LeastOrderCost;
using HalvorineTest::ResultOf;

namespace {

using Order = std::vector<uint32_t>;
using Legs = std::set<std::pair<uint32_t, uint32_t>>;

// The points lie on y = 0 at x times 320, so their distances rank as the given x values do; for 0,
// 1, 3, 6, 10 each point's nearest neighbour is the one next to it in the list.
std::vector<RoutePointInternal> PointsAlongX(std::initializer_list<int32_t> aXs)
    {
    std::vector<RoutePointInternal> points;
    for (int32_t x: aXs)
        {
        RoutePointInternal point;
        point.point = Point(x * 320, 0);
        points.push_back(point);
        }
    return points;
    }

// Gathers each consecutive pair of every order into one set, so a leg shared by several orders
// counts once; { 0, 1, 2 } and { 1, 0, 2 } give (0,1), (1,2), (1,0) and (0,2).
Legs LegsOf(std::initializer_list<Order> aOrders)
    {
    Legs legs;
    for (const Order& order: aOrders)
        for (size_t i = 1; i < order.size(); i++)
            legs.emplace(order[i - 1], order[i]);
    return legs;
    }

} // namespace

// Points at x = 0, 1, 3, 6 and 10, every leg costing the same, so that every order tried is
// evaluated to its end: the legs asked for are those of the orders tried.
TEST(BestOrder, TriesTheNearestNeighbourOrdersTheDigitsChoose)
    {
    // iterations 0 asks for the default number of trials, and cost is what every leg returns.
    struct Case { const char* what; bool startFixed, endFixed; uint32_t iterations; uint64_t cost; Legs legs; };
    const Case cases[] =
        {
        { "neither end fixed: one trial from each start", false, false, 0, 1,
          LegsOf({ { 0, 1, 2, 3, 4 }, { 1, 0, 2, 3, 4 }, { 2, 1, 0, 3, 4 }, { 3, 2, 1, 0, 4 }, { 4, 3, 2, 1, 0 } }) },
        { "end fixed: the fifth trial takes the second nearest second", false, true, 0, 1,
          LegsOf({ { 0, 1, 2, 3, 4 }, { 1, 0, 2, 3, 4 }, { 2, 1, 0, 3, 4 }, { 3, 2, 1, 0, 4 }, { 0, 2, 1, 3, 4 } }) },
        { "both fixed by default: the nearest-neighbour order alone", true, true, 0, 1, LegsOf({ { 0, 1, 2, 3, 4 } }) },
        { "both fixed, three trials", true, true, 3, 1, LegsOf({ { 0, 1, 2, 3, 4 }, { 0, 2, 1, 3, 4 }, { 0, 3, 2, 1, 4 } }) },
        { "legs that cost nothing end the search", false, false, 100, 0, LegsOf({ { 0, 1, 2, 3, 4 } }) },
        };
    for (const Case& c: cases)
        {
        Legs asked;
        // The callback records every leg it is asked for, and a leg asked a second time fails the
        // case.
        const Order order = Router::BestOrder(PointsAlongX({ 0, 1, 3, 6, 10 }), c.startFixed, c.endFixed, c.iterations,
                                              [&](uint32_t aFrom, uint32_t aTo)
            {
            EXPECT_TRUE(asked.emplace(aFrom, aTo).second) << c.what << ": leg asked twice";
            return c.cost;
            });
        EXPECT_EQ(asked, c.legs) << c.what;
        // Of equal sums the first order tried stays.
        EXPECT_EQ(order, (Order { 0, 1, 2, 3, 4 })) << c.what;
        }
    }

TEST(BestOrder, ReordersOnlyWhatIsFreeAndPassesOnFailures)
    {
    // For inputs with a single possible order, where asking for any leg is a failure.
    auto never = [](uint32_t, uint32_t) -> uint64_t
        {
        ADD_FAILURE() << "no leg is needed";
        return 0;
        };
    // With both ends fixed, three points leave only the middle one, so no costs are needed.
    EXPECT_EQ(Router::BestOrder(PointsAlongX({ 0, 5, 1 }), true, true, 10, never), (Order { 0, 1, 2 }));
    EXPECT_EQ(Router::BestOrder(PointsAlongX({ 0, 5 }), true, false, 10, never), (Order { 0, 1 }));
    // One point has no order to choose, and the call fails with KErrorInvalidParameter.
    EXPECT_EQ(ResultOf([&] { Router::BestOrder(PointsAlongX({ 0 }), false, false, 0, never); }), Result(KErrorInvalidParameter));

    // Two points, neither fixed: both ways are tried and the cheaper taken.
    EXPECT_EQ(Router::BestOrder(PointsAlongX({ 0, 5 }), false, false, 0, [](uint32_t aFrom, uint32_t) { return aFrom == 0 ? 9u : 4u; }),
              (Order { 1, 0 }));
    // From point 0 the nearest is point 2 at x = 1, and the next nearest is point 1 at x = 5, so
    // leg 2-1 is asked for. The Result it throws leaves BestOrder unchanged.
    EXPECT_EQ(ResultOf([&]
        {
        Router::BestOrder(PointsAlongX({ 0, 5, 1, 7 }), false, false, 0, [](uint32_t aFrom, uint32_t aTo) -> uint64_t
            {
            if (aFrom == 2 && aTo == 1)
                throw Result(KErrorRouteStartAndEndNotConnected);
            return 1;
            });
        }), Result(KErrorRouteStartAndEndNotConnected));
    }

// With trials enough for every order, the search finds the least cost that trying every
// permutation finds, and asks for each leg at most once; with fewer, never less than that.
TEST(BestOrder, FindsTheLeastCostOfAllOrdersWhenItMayTryThemAll)
    {
    // A fixed seed keeps the points and costs the same on every run.
    std::mt19937 random(118);
    for (uint32_t n = 2; n <= 8; n++)
        for (int fixed = 0; fixed < 4; fixed++)
            {
            // The four values of fixed cover every pairing of a fixed or free start with a fixed
            // or free end.
            const bool startFixed = fixed & 1;
            const bool endFixed = fixed & 2;
            std::vector<RoutePointInternal> points(n);
            for (RoutePointInternal& point: points)
                point.point = Point(int32_t(random() % 10000), int32_t(random() % 10000));
            // Costs loosely follow the distances, as routes do, with one-way detours.
            std::vector<std::vector<uint64_t>> cost(n, std::vector<uint64_t>(n));
            // The random extra makes cost[i][j] differ from cost[j][i], and even a point's cost to
            // itself is above zero.
            for (uint32_t i = 0; i < n; i++)
                for (uint32_t j = 0; j < n; j++)
                    cost[i][j] = uint64_t(std::hypot(points[i].point.x - points[j].point.x, points[i].point.y - points[j].point.y)) +
                                 random() % 4000;
            const uint64_t least = LeastOrderCost(cost, startFixed, endFixed);
            // 50000 trials exceed the 8! = 40320 orders of the largest case; 3 trials test the
            // limited search.
            for (uint32_t iterations: { 50000u, 3u })
                {
                std::map<std::pair<uint32_t, uint32_t>, int> asked;
                const Order order = Router::BestOrder(points, startFixed, endFixed, iterations, [&](uint32_t aFrom, uint32_t aTo)
                    {
                    asked[{ aFrom, aTo }]++;
                    return cost[aFrom][aTo];
                    });
                Order sorted = order;
                std::sort(sorted.begin(), sorted.end());
                // The values are sorted and distinct, and the n-th one is n - 1, so the first n
                // entries are exactly 0 to n - 1.
                ASSERT_EQ(sorted[n - 1], n - 1);
                ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
                EXPECT_TRUE(!startFixed || order.front() == 0);
                EXPECT_TRUE(!endFixed || order.back() == n - 1);
                uint64_t sum = 0;
                for (uint32_t i = 1; i < n; i++)
                    sum += cost[order[i - 1]][order[i]];
                // Only the search that may try every order must reach the least cost.
                if (iterations == 50000)
                    {
                    EXPECT_EQ(sum, least) << n << " points, fixed " << fixed;
                    }
                EXPECT_GE(sum, least);
                // A count above one means BestOrder asked for the same leg twice.
                for (const auto& [leg, count]: asked)
                    EXPECT_EQ(count, 1) << leg.first << "-" << leg.second;
                }
            }
    }
