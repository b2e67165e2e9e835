// Test support for the A* network: an in-memory map in Web Mercator that roads and traffic lights
// are put into, by map points or by the letters of an ASCII road map.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/road_map.h"
#include "support/projections.h"

namespace HalvorineTest {

/** A route word of the route type, two-way unless aOneWay. */
inline HalvorineCore::FeatureInfo RoadInfo(unsigned aRouteType, bool aOneWay = false)
    {
    HalvorineCore::FeatureInfo info(static_cast<HalvorineCore::FeatureType>(aRouteType));
    if (aOneWay)
        info.SetField(HalvorineCore::FeatureInfo::KOneWay, 1);
    return info;
    }

/** The "_R" value of restriction codes: two code units a code, their lowest bits set so that none is NUL. */
inline HalvorineCore::String RestrictionAttribute(std::initializer_list<uint32_t> aCodes)
    {
    std::u16string units;
    for (const uint32_t code: aCodes)
        {
        units.push_back(char16_t(((code >> 14) & 0xFFFE) | 1));
        units.push_back(char16_t(((code << 1) & 0xFFFF) | 1));
        }
    return HalvorineCore::String(units.c_str(), unsigned(units.size()));
    }

class AStarTestMap
    {
    public:
    /** Near Gothenburg, so that a map unit is a little under a 32nd of a metre on the ground. */
    static constexpr int32_t KOriginX = 44000000;
    static constexpr int32_t KOriginY = 250000000;

    explicit AStarTestMap(std::string_view aDrawing = ""): drawing(aDrawing)
        {
        HalvorineCore::CWritableDataBaseParam param;
        param.projection = WebMercator();
        database = std::make_unique<HalvorineCore::CMemoryMapDataBase>(param);
        }

    /** The letter's position, moved to the map's origin. */
    HalvorineCore::Point At(char aLetter) const
        {
        const HalvorineCore::Point p = drawing.At(aLetter);
        return HalvorineCore::Point(KOriginX + p.x, KOriginY + p.y);
        }

    /** A line on "road/test" through the points, under aId; aAttributes is the whole attribute text after the empty label. */
    void AddRoad(uint64_t aId, const std::vector<HalvorineCore::Point>& aPoints, HalvorineCore::FeatureInfo aInfo,
                 const HalvorineCore::String& aRestrictions = HalvorineCore::String())
        {
        HalvorineCore::OnCurveContour contour;
        for (const HalvorineCore::Point& p: aPoints)
            contour.AppendPointEvenIfSame(p);
        HalvorineCore::String attributes;
        if (aRestrictions.Length() > 0)
            attributes.SetAttribute(HalvorineCore::String("_R"), aRestrictions);
        uint64_t id = aId;
        database->InsertMapObject(HalvorineCore::MapObjectType::KLine, HalvorineCore::String("road/test"), contour, attributes, aInfo, id,
                                  true);
        }

    /** A road through the letters in order. */
    void AddRoad(uint64_t aId, std::string_view aLetters, HalvorineCore::FeatureInfo aInfo = RoadInfo(10),
                 const HalvorineCore::String& aRestrictions = HalvorineCore::String())
        {
        std::vector<HalvorineCore::Point> points;
        for (const char letter: aLetters)
            points.push_back(At(letter));
        AddRoad(aId, points, aInfo, aRestrictions);
        }

    /** A traffic-signals point on "amenity/minor". */
    void AddTrafficLight(uint64_t aId, const HalvorineCore::Point& aPoint)
        {
        HalvorineCore::OnCurveContour contour;
        contour.AppendPointEvenIfSame(aPoint);
        uint64_t id = aId;
        database->InsertMapObject(HalvorineCore::MapObjectType::KPoint, HalvorineCore::String("amenity/minor"), contour,
                                  HalvorineCore::String(), HalvorineCore::FeatureInfo(HalvorineCore::LetterFeatureType("trf")), id, true);
        }

    std::vector<HalvorineCore::CMapDataBase*> DataBases() const { return { database.get() }; }

    RoadMap drawing;
    std::unique_ptr<HalvorineCore::CMemoryMapDataBase> database;
    };

} // namespace HalvorineTest
