// Test support: random grids of streets as road objects in an in-memory map, for checking and
// timing the A* router against Boost.Graph on networks of any size.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "mapdata/writable/memory_map_database.h"
#include "routing/algorithms/astar_test_map.h"

namespace HalvorineTest {

/**
A grid of aSide x aSide junctions about 40 m apart, shifted by up to 10 m each: every street
between neighbours is a road object of its own, some of them bent, one in ten left out, one in
ten one way either way.
*/
inline std::unique_ptr<HalvorineCore::CMemoryMapDataBase> RandomGrid(int aSide, uint32_t aSeed)
    {
    AStarTestMap map;
    std::mt19937 random(aSeed);
    std::uniform_int_distribution<int32_t> shift(-10 * 32, 10 * 32);
    std::uniform_int_distribution<int> kind(0, 9);
    const std::vector<unsigned> types { 4, 6, 8, 10, 12 };
    std::uniform_int_distribution<size_t> type(0, types.size() - 1);
    std::vector<HalvorineCore::Point> junctions;
    for (int y = 0; y < aSide; y++)
        for (int x = 0; x < aSide; x++)
            junctions.emplace_back(AStarTestMap::KOriginX + x * 40 * 32 + shift(random), AStarTestMap::KOriginY + y * 40 * 32 + shift(random));
    uint64_t id = 1;
    auto street = [&](const HalvorineCore::Point& aFrom, const HalvorineCore::Point& aTo)
        {
        const int k = kind(random);
        if (k == 0)
            return;
        std::vector<HalvorineCore::Point> points { k == 1 ? aTo : aFrom };
        if (k >= 7)
            points.emplace_back((aFrom.x + aTo.x) / 2 + shift(random), (aFrom.y + aTo.y) / 2 + shift(random));
        points.push_back(k == 1 ? aFrom : aTo);
        map.AddRoad(id++, points, RoadInfo(types[type(random)], k <= 2));
        };
    for (int y = 0; y < aSide; y++)
        for (int x = 0; x < aSide; x++)
            {
            const HalvorineCore::Point& here = junctions[size_t(y * aSide + x)];
            if (x + 1 < aSide)
                street(here, junctions[size_t(y * aSide + x + 1)]);
            if (y + 1 < aSide)
                street(here, junctions[size_t((y + 1) * aSide + x)]);
            }
    return std::move(map.database);
    }

} // namespace HalvorineTest
