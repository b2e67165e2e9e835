// Test support: the cost of the best order through route points, found by trying every order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace HalvorineTest {

/**
The least summed cost of the legs of any order through the points that keeps the first point
first (aStartFixed) and the last last (aEndFixed); aCost[i][j] is the cost of the leg from i to j.
*/
inline uint64_t LeastOrderCost(const std::vector<std::vector<uint64_t>>& aCost, bool aStartFixed, bool aEndFixed)
    {
    const uint32_t n = uint32_t(aCost.size());
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    uint64_t least = UINT64_MAX;
    do
        {
        if ((aStartFixed && order.front() != 0) || (aEndFixed && order.back() != n - 1))
            continue;
        uint64_t sum = 0;
        for (uint32_t i = 1; i < n; i++)
            sum += aCost[order[i - 1]][order[i]];
        least = std::min(least, sum);
        }
    while (std::next_permutation(order.begin(), order.end()));
    return least;
    }

} // namespace HalvorineTest
