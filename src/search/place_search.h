// Finding places, post codes and the streets of a place.
#pragma once

#include <memory>
#include <vector>

#include "core/string.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class ClipRegion;
class MapObject;

// Not built yet: each of these fails with 7 once its arguments are checked.

/** The city and locality objects whose names match the text within the clip; 15 for an empty text. */
std::vector<std::unique_ptr<MapObject>> FindCities(std::vector<CMapDataBase*>& aDataBases, StringMatchMethod aMethod, const MString& aText,
                                                   const ClipRegion& aClip, const AbbreviationDictionary& aDictionary);
/** The postcode objects that match the text within the clip; 15 for an empty text. */
std::vector<std::unique_ptr<MapObject>> FindPostCodes(std::vector<CMapDataBase*>& aDataBases, const MString& aText, const ClipRegion& aClip);
/** Hands to the callback the streets near a place whose names match the street text. */
void FindStreetsNearPlace(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const MapObject& aPlace,
                          StringMatchMethod aMethod, const MString& aStreet, const ClipRegion& aClip);

} // namespace HalvorineCore
