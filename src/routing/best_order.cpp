/*
 * Chooses an order of route points to visit that keeps the summed leg cost low, then builds one
 * route in that order. BestOrder enumerates candidate orders like an odometer: each digit is a
 * rank among the points still free, sorted by straight-line distance from the previous point. With
 * every digit at zero, the order is greedy nearest-neighbour. Leg costs come from a caller's
 * function and are memoised per ordered pair. Only as many trials run as the iteration count
 * allows, so the result is the cheapest order among those tried, not surely the cheapest of all.
 */
#include "routing/best_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include "core/result.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_server.h"

namespace HalvorineCore {

namespace Router {

namespace {

// Marks a leg cost not yet asked for, and also serves as the saturated cost of an order.
constexpr uint64_t KUnknownCost = std::numeric_limits<uint64_t>::max();

/** One digit of the odometer: the rank chosen at its position, below range. */
class TDigit
    {
    public:
    uint32_t value = 0;
    uint32_t range = 0;
    };

uint64_t SaturatedSum(uint64_t aA, uint64_t aB) noexcept
    {
    // Clamps instead of wrapping: for example, SaturatedSum(max - 1, 5) gives max.
    return aA > KUnknownCost - aB ? KUnknownCost : aA + aB;
    }

} // namespace

uint32_t FreePointCount(uint32_t aPoints, bool aStartFixed, bool aEndFixed) noexcept
    {
    const uint32_t fixed = uint32_t(aStartFixed) + uint32_t(aEndFixed);
    // For example, 5 points with both ends fixed leave 3 to reorder, and 1 point with both fixed
    // leaves 0, not an underflowed count.
    return aPoints > fixed ? aPoints - fixed : 0;
    }

std::vector<uint32_t> BestOrder(const std::vector<RoutePointInternal>& aPoints, bool aStartFixed, bool aEndFixed, uint32_t aIterations,
                                const std::function<uint64_t(uint32_t, uint32_t)>& aLegCost)
    {
    const uint32_t n = uint32_t(aPoints.size());
    if (n < 2)
        throw Result(KErrorInvalidParameter);
    std::vector<uint32_t> bestOrder(n);
    std::iota(bestOrder.begin(), bestOrder.end(), 0u);
    if (FreePointCount(n, aStartFixed, aEndFixed) <= 1)
        return bestOrder;

    // A free start gets at least n trials, so digit 0, cycling fastest, gives every possible first
    // point a nearest-neighbour tour before the second position varies.
    uint32_t trials = aStartFixed ? aIterations : std::max(n, aIterations);
    trials = std::max(trials, 1u);

    std::vector<double> distance(size_t(n) * n);
    for (uint32_t i = 0; i < n; i++)
        for (uint32_t j = 0; j < n; j++)
            {
            const double dx = double(aPoints[i].point.x) - aPoints[j].point.x;
            const double dy = double(aPoints[i].point.y) - aPoints[j].point.y;
            distance[size_t(i) * n + j] = std::sqrt(dx * dx + dy * dy);
            }
    std::vector<uint64_t> cost(size_t(n) * n, KUnknownCost);
    auto legCost = [&](uint32_t aFrom, uint32_t aTo)
        {
        uint64_t& entry = cost[size_t(aFrom) * n + aTo];
        if (entry == KUnknownCost)
            entry = aLegCost(aFrom, aTo);
        return entry;
        };

    // Digit j chooses among the points still free when position j is filled.
    const uint32_t endFixed = aEndFixed ? 1 : 0;
    std::vector<TDigit> digits(n);
    for (uint32_t j = 0; j < n; j++)
        digits[j].range = n - endFixed - j;
    if (aStartFixed)
        digits[0].range = 1;
    // The last free position always has range 1, so it always carries into the end of the trials.
    const uint32_t lastDigit = n - 1 - endFixed;

    std::vector<bool> used(n);
    std::vector<uint32_t> order(n);
    std::vector<TIndexAndDistance> candidates;
    candidates.reserve(n - 1);
    uint64_t bestCost = KUnknownCost;
    for (uint32_t trial = 0; trial < trials; trial++)
        {
        std::fill(used.begin(), used.end(), false);
        // Digit 0 is a point index rather than a rank; with a fixed start its range of 1 pins it
        // to point 0.
        order[0] = digits[0].value;
        used[order[0]] = true;
        if (aEndFixed)
            {
            order[n - 1] = n - 1;
            used[n - 1] = true;
            }
        for (uint32_t p = 1; p <= lastDigit; p++)
            {
            candidates.clear();
            for (uint32_t i = 0; i < n; i++)
                if (!used[i])
                    candidates.push_back(TIndexAndDistance { i, distance[size_t(order[p - 1]) * n + i] });
            // The stable sort keeps points that compare equal in index order, so a given set of
            // digits always yields the same order.
            std::stable_sort(candidates.begin(), candidates.end());
            order[p] = candidates[digits[p].value].index;
            used[order[p]] = true;
            }

        // A zero-cost order cannot be beaten, so once one is found the remaining trials skip leg
        // costing.
        if (bestCost != 0)
            {
            uint64_t sum = 0;
            bool complete = true;
            for (uint32_t p = 0; p + 1 < n; p++)
                {
                sum = SaturatedSum(sum, legCost(order[p], order[p + 1]));
                // Abandons a partial order that already costs as much as the best, saving the
                // remaining leg queries; the final leg is instead judged by the strict comparison
                // below, so ties keep the earlier order.
                if (p + 2 < n && sum >= bestCost)
                    {
                    complete = false;
                    break;
                    }
                }
            if (complete && sum < bestCost)
                {
                bestCost = sum;
                bestOrder = order;
                }
            }

        // The odometer, digit 0 fastest; a carry past the last digit with a choice ends the trials.
        uint32_t j = 0;
        // Each increment that reaches a digit's range resets that digit to zero and carries into
        // the next.
        while (j <= lastDigit && ++digits[j].value == digits[j].range)
            {
            digits[j].value = 0;
            j++;
            }
        if (j > lastDigit)
            break;
        }
    return bestOrder;
    }

} // namespace Router

std::unique_ptr<Route> RouteServer::CreateBestRoute(const RouteParam& aParam, RouteCreationData* aData)
    {
    const std::vector<RoutePointInternal>& points = aParam.routePoints;
    if (points.size() < 2)
        throw Result(KErrorInvalidParameter);
    // With nothing to reorder, the caller's creation data stays as the server zeroed it.
    if (Router::FreePointCount(uint32_t(points.size()), aParam.startFixed, aParam.endFixed) <= 1)
        return CreateSingleRoute(aParam, nullptr);
    // Leg costs come from full route calculations between the points, so each ordered pair is
    // routed at most once per call.
    const std::vector<uint32_t> order = Router::BestOrder(points, aParam.startFixed, aParam.endFixed, aParam.iterations,
                                                          [&](uint32_t aFrom, uint32_t aTo)
        {
        // The route's leg between two points at one place travels nowhere and costs nothing.
        if (points[aFrom].point == points[aTo].point)
            return uint64_t(0);
        uint64_t cost = std::numeric_limits<uint64_t>::max();
        CalculateRoute(points[aFrom], points[aTo], aParam.useNearestNode, &cost, nullptr);
        return cost;
        });
    RouteParam ordered = aParam;
    // The points are copied into the chosen order, while every other route parameter stays as the
    // caller gave it.
    for (size_t k = 0; k < order.size(); k++)
        ordered.routePoints[k] = points[order[k]];
    return CreateSingleRoute(ordered, aData);
    }

} // namespace HalvorineCore
