// Test support for addresses: small maps drawn in metres near the equator, where a projected
// metre is 32 map units.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/database/search_test_database.h"
#include "mapdata/map_object.h"

namespace HalvorineTest {

using Objects = std::vector<std::unique_ptr<HalvorineCore::MapObject>>;

constexpr int M = 32;
constexpr HalvorineCore::FeatureType KResidential = 10;
constexpr HalvorineCore::FeatureType KBuilding = HalvorineCore::LetterFeatureType("bui");

inline std::string Utf8(const HalvorineCore::MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** A rectangle on the layer from the first corner to the second, in metres. */
inline std::unique_ptr<HalvorineCore::CBasicMapObject> Box(const char* aLayer, uint64_t aId, HalvorineCore::FeatureInfo aFeatureInfo,
                                                           HalvorineCore::Point aMin, HalvorineCore::Point aMax, const char* aName,
                                                           std::initializer_list<std::pair<const char*, const char*>> aAttributes = { })
    {
    using namespace HalvorineCore;
    auto box = NewFeature(MapObjectType::KPolygon, aLayer, aId, 0,
                          { { aMin.x * M, aMin.y * M }, { aMax.x * M, aMin.y * M }, { aMax.x * M, aMax.y * M }, { aMin.x * M, aMax.y * M } },
                          aName, aAttributes);
    box->SetFeatureInfo(aFeatureInfo);
    return box;
    }

/** A road on the layer "road" from one point to another, in metres. */
inline std::unique_ptr<HalvorineCore::CBasicMapObject> RoadInMetres(uint64_t aId, HalvorineCore::Point aFrom, HalvorineCore::Point aTo,
                                                                    const char* aName, HalvorineCore::FeatureType aType = KResidential)
    {
    using namespace HalvorineCore;
    return NewFeature(MapObjectType::KLine, "road", aId, aType, { { aFrom.x * M, aFrom.y * M }, { aTo.x * M, aTo.y * M } }, aName);
    }

} // namespace HalvorineTest
