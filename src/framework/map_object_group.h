// Found objects grouped by the name they are shown under, for lists of search results.
#pragma once

#include <memory>
#include <vector>

#include "core/string.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class FindParam;
class TGeocodeParam;

/** Objects shown under one name, the best (lowest user data) first. */
class MapObjectGroup
    {
    public:
    MapObjectGroup() = default;
    MapObjectGroup(MapObjectGroup&&) noexcept = default;
    MapObjectGroup& operator=(MapObjectGroup&&) noexcept = default;
    MapObjectGroup(const MapObjectGroup&) = delete;
    MapObjectGroup& operator=(const MapObjectGroup&) = delete;

    String name;
    std::vector<std::unique_ptr<MapObject>> objects;
    };

/**
The name an object is listed under: its address from its own attributes on one line; else, for a
search with text, what the text matched ("[key=value]" for an attribute); else its label; else its
feature type's name in braces.
*/
String MapObjectGroupName(const MapObject& aObject, const FindParam& aParam, const TGeocodeParam& aGeocodeParam);

/**
Groups the objects, which a search gave best first (its rank in each one's user data), by their
names: one group per name, whose objects keep their rank order, and the groups ordered by their
best object, those whose best objects rank alike by name. Names are equal only unit for unit, letter case included. The objects are moved out
of aObjects; a failure is thrown and leaves aGroups partly built.
*/
void CreateMapObjectGroupArray(std::vector<MapObjectGroup>& aGroups, std::vector<std::unique_ptr<MapObject>>& aObjects,
                               const FindParam& aParam, const TGeocodeParam& aGeocodeParam);

} // namespace HalvorineCore
