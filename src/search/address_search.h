// Finding the map objects that a structured address names.
#pragma once

#include <memory>
#include <vector>

#include "core/string.h"
#include "mapdata/dataset/map_database_array.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class Address;
class CMapDataBase;
class MapObject;

/**
The objects the address names, best first by address relevance, at most aMaxObjectCount: with a
street, the streets (or the buildings on them) in the locality or post code; otherwise the
buildings and points of interest around the places named, with the places themselves, kept to
those within the island, areas and country named when any matches; failing those, a plain
search for the building, post code or area, at most 100 objects. aFuzzy tolerates spelling
errors; names are compared abbreviated by the dictionary too.
*/
std::vector<std::unique_ptr<MapObject>> FindAddress(const CMapDataBaseArray& aDataBases, const Address& aAddress, unsigned aMaxObjectCount,
                                                    bool aFuzzy, const AbbreviationDictionary& aDictionary);

/**
The buildings, amenities and other named things near the place whose names match the text, ranked
by the general search: within the place's box, widened for a place given as a point by a radius
that suits its kind (6 km for a city down to 250 m for a locality). A text of three code units
or fewer is never matched fuzzily.
*/
std::vector<std::unique_ptr<MapObject>> FindPointsOfInterestNearLocality(std::vector<CMapDataBase*>& aDataBases, const MapObject& aLocality,
                                                                         StringMatchMethod aMethod, const MString& aText);

} // namespace HalvorineCore
