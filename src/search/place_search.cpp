#include "search/place_search.h"

#include "core/result.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

std::vector<std::unique_ptr<MapObject>> FindCities(std::vector<CMapDataBase*>&, StringMatchMethod, const MString& aText,
                                                   const ClipRegion&, const AbbreviationDictionary&)
    {
    if (aText.Length() == 0)
        throw Result(15);
    throw Result(7);
    }

std::vector<std::unique_ptr<MapObject>> FindPostCodes(std::vector<CMapDataBase*>&, const MString& aText, const ClipRegion&)
    {
    if (aText.Length() == 0)
        throw Result(15);
    throw Result(7);
    }

void FindStreetsNearPlace(std::vector<CMapDataBase*>&, const MapObjectCallback&, const MapObject&, StringMatchMethod,
                          const MString&, const ClipRegion&)
    {
    throw Result(7);
    }

} // namespace HalvorineCore
