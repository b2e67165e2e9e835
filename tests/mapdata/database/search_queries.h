// Test support for the searches of map databases of every kind: the queries they are asked and
// a callback that collects what they hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/string.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"

namespace HalvorineTest {

inline HalvorineCore::FindTextParam TextQuery(const char* aText, HalvorineCore::StringMatchMethod aMethod,
                                              std::vector<HalvorineCore::String> aLayers = { }, std::vector<HalvorineCore::String> aAttributes = { })
    {
    HalvorineCore::FindTextParam param;
    param.text = HalvorineCore::String(aText);
    param.matchMethod = aMethod;
    param.layers = std::move(aLayers);
    param.attributes = std::move(aAttributes);
    return param;
    }

/** An address, matched loosely. */
inline HalvorineCore::FindStreetsParam StreetQuery(const char* aStreet, const char* aLocality = "", const char* aBuilding = "",
                                                   const char* aPostcode = "")
    {
    HalvorineCore::FindStreetsParam param;
    param.street = HalvorineCore::String(aStreet);
    param.locality = HalvorineCore::String(aLocality);
    param.building = HalvorineCore::String(aBuilding);
    param.postcode = HalvorineCore::String(aPostcode);
    param.matchMethod = HalvorineCore::StringMatchMethod::Loose;
    return param;
    }

/** Collects what a search hands over; stops after aLimit objects. */
inline HalvorineCore::MapObjectCallback Collect(std::vector<std::unique_ptr<HalvorineCore::MapObject>>& aObjects, size_t aLimit = SIZE_MAX)
    {
    return [&aObjects, aLimit](std::unique_ptr<HalvorineCore::MapObject> aObject)
        {
        aObjects.push_back(std::move(aObject));
        return aObjects.size() < aLimit;
        };
    }

} // namespace HalvorineTest
