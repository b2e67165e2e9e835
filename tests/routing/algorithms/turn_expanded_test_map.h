// Test support: the turn-expanded router built from the roads of a small map drawn in text, naming
// the nodes of its routes by the letters at their positions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "mapdata/feature_info.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/route_param.h"
#include "support/result_of.h"
#include "astar_test_map.h"

namespace HalvorineTest {

inline HalvorineCore::RoutePointInternal TePointAt(const HalvorineCore::Point& aPoint, HalvorineCore::Point aHeading = { })
    {
    HalvorineCore::RoutePointInternal point;
    point.point = aPoint;
    point.headingVector = aHeading;
    return point;
    }

/** A road of a drawing: the letters it runs through and its type. */
struct TeMapRoad
    {
    const char* letters;
    HalvorineCore::FeatureInfo info = RoadInfo(10);
    };

/** Road k of the list has the id k + 1. */
class TeRoadMapRouter
    {
    public:
    TeRoadMapRouter(const char* aDrawing, std::initializer_list<TeMapRoad> aRoads): map(aDrawing)
        {
        uint64_t id = 1;
        for (const TeMapRoad& road: aRoads)
            map.AddRoad(id++, road.letters, road.info);
        router = std::make_unique<HalvorineCore::CTurnExpandedRouter>(nullptr, map.DataBases(), nullptr, false, nullptr);
        }

    /** The letters the route passes, each once however many nodes start there, or the code of the failure. */
    std::string Route(const HalvorineCore::RoutePointInternal& aFrom, const HalvorineCore::RoutePointInternal& aTo, uint64_t* aCost = nullptr,
                      bool aSnap = false)
        {
        const uint32_t error = ResultOf([&] { router->CalculateRoute(aFrom, aTo, aSnap, aCost, nullptr); });
        if (error)
            return std::to_string(error);
        std::string letters;
        for (const uint32_t node: router->route)
            {
            const char letter = Letter((*router->nodes)[node].position);
            if (letter != '?' && (letters.empty() || letters.back() != letter))
                letters += letter;
            }
        return letters;
        }
    std::string Route(char aFrom, char aTo, uint64_t* aCost = nullptr)
        {
        return Route(TePointAt(map.At(aFrom)), TePointAt(map.At(aTo)), aCost);
        }

    char Letter(const HalvorineCore::Point& aPosition) const
        {
        for (const char c: std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            if (map.At(c) == aPosition)
                return c;
        return '?';
        }

    AStarTestMap map;
    std::unique_ptr<HalvorineCore::CTurnExpandedRouter> router;
    };

} // namespace HalvorineTest
