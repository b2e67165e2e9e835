// Reverse geocoding: the address of a position or of a map object, from the map objects around it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"
#include "search/address.h"

namespace HalvorineCore {

class CMapDataBase;
class MapObject;

/**
The objects of every database, in database order, that may help to address the point (map
coordinates): addresses and buildings within 100 m, amenities, roads and paths within 250 m, land
and water within 1 km, minor places within 3 km, and areas, boundaries, major places and post
codes within 15 km. Nameless objects are left out, except buildings, post codes and roads. Each
object's user data holds its TAddressObjectInfo.
*/
std::vector<std::unique_ptr<MapObject>> LoadObjectsNeededToGetAddress(const std::vector<CMapDataBase*>& aDataBases, const Point& aPoint);

/** What reverse geocoding needs of the engine: the locale of names and the exceptions of title case. */
class TGeocodeParam
    {
    public:
    /** Selects localised names; may be null. */
    const char* locale = nullptr;
    /** The per-word exceptions of title case (MString::SetCase); may be null. */
    const std::map<String, int>* titleCaseWords = nullptr;
    };

/**
The address of the point (map coordinates): the building at it, or the small area, footpath or road
it lies on, with the enclosing areas, the nearest place and the post-code data when aFullAddress is
true. The result does not depend on the order of the databases or of their objects except where
candidates tie exactly, when the first database's wins.
*/
Address ReverseGeocode(const std::vector<CMapDataBase*>& aDataBases, const Point& aPoint, bool aFullAddress, const TGeocodeParam& aParam);

/** The address of the object, from the objects around its centre. */
Address ReverseGeocode(const std::vector<CMapDataBase*>& aDataBases, const MapObject& aObject, const TGeocodeParam& aParam);

/** The address of the object from its own attributes alone; aSuccess tells whether it looks complete. */
Address ReverseGeocodeFast(bool& aSuccess, const MapObject& aObject, const TGeocodeParam& aParam);

} // namespace HalvorineCore
