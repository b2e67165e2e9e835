// Fuzz support for the A* route tables: how an input splits into tables 10 and 12, and the small
// road network that the target's database holds and the seeds are built from, so that tables
// without road types can be read to the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "support/astar_table_database.h"
#include "support/projections.h"
#include "support/test_database.h"

namespace HalvorineFuzz {

/** The first two bytes, big-endian, give table 10's length; with 0xFFFF the rest is table 10 and there is no table 12. */
constexpr unsigned KAStarNoTable12 = 0xFFFF;

/**
Roads with ids 1 to 5 crossing in a small grid, one of them a one-way motorway and one returning
to its own first point, and a traffic signal at the crossing of roads 1 and 2.
*/
inline void AddAStarFuzzRoads(HalvorineTest::AStarTableDataBase& aDataBase)
    {
    using namespace HalvorineCore;
    using HalvorineTest::NewObject;
    const uint32_t residential = FeatureInfo(FeatureType(10)).Word();
    const uint32_t motorway = FeatureInfo(FeatureType(0)).Word() | FeatureInfo::KOneWayFlag;
    struct Road { uint64_t id; uint32_t featureInfo; std::vector<Point> points; };
    const Road roads[] =
        {
        { 1, residential, { { 6400, 0 }, { 3200, 0 }, { 0, 0 } } },
        { 2, residential, { { 3200, -3200 }, { 3200, 0 }, { 3200, 3200 } } },
        { 3, motorway, { { 0, 0 }, { 0, 3200 }, { 3200, 3200 }, { 6400, 3200 }, { 6400, 0 } } },
        { 4, residential, { { 0, 3200 }, { -1600, 4800 }, { -3200, 3200 }, { 0, 3200 } } },
        { 5, residential | FeatureInfo::KOtherAccessRestrictedFlag, { { 6400, 0 }, { 9600, -1600 } } },
        };
    for (const Road& road: roads)
        {
        auto object = std::make_unique<CBasicMapObject>(RefCountedString("road/residential"), MapObjectType::KLine,
                                                        HalvorineTest::WebMercator(), road.id, 0);
        Contour& contour = object->AppendContour();
        for (const Point& p: road.points)
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        object->SetFeatureInfo(FeatureInfo::FromWord(road.featureInfo));
        if (road.id == 5)
            object->SetStringAttributes(String(u"\0_maxweight=7.5", 15));
        Result error = KErrorNone;
        aDataBase.Add(object->Copy(error));
        aDataBase.AddRoad(std::move(object));
        }
    auto signal = NewObject(MapObjectType::KPoint, "amenity/minor", 6, { { 3200, 0 } });
    signal->SetFeatureInfo(FeatureInfo(HalvorineCore::LetterFeatureType("trf")));
    aDataBase.Add(std::move(signal));
    }

/** The database of an input, holding the roads. */
inline std::unique_ptr<HalvorineTest::AStarTableDataBase> AStarFuzzDataBase(const uint8_t* aData, size_t aSize)
    {
    const unsigned split = aSize >= 2 ? unsigned(aData[0] << 8 | aData[1]) : KAStarNoTable12;
    const uint8_t* body = aData + std::min<size_t>(aSize, 2);
    const size_t bodySize = aSize - std::min<size_t>(aSize, 2);
    const size_t length10 = split == KAStarNoTable12 ? bodySize : std::min<size_t>(split, bodySize);
    std::optional<std::vector<uint8_t>> table12;
    if (split != KAStarNoTable12)
        table12.emplace(body + length10, body + bodySize);
    auto dataBase = std::make_unique<HalvorineTest::AStarTableDataBase>(std::vector<uint8_t>(body, body + length10), std::move(table12));
    AddAStarFuzzRoads(*dataBase);
    return dataBase;
    }

/** The input that gives these tables. */
inline std::vector<uint8_t> AStarFuzzInput(const std::vector<uint8_t>& aTable10, const std::optional<std::vector<uint8_t>>& aTable12)
    {
    const unsigned split = aTable12 ? unsigned(aTable10.size()) : KAStarNoTable12;
    std::vector<uint8_t> input { uint8_t(split >> 8), uint8_t(split) };
    input.insert(input.end(), aTable10.begin(), aTable10.end());
    if (aTable12)
        input.insert(input.end(), aTable12->begin(), aTable12->end());
    return input;
    }

} // namespace HalvorineFuzz
