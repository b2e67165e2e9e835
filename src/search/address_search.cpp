/*
 * Finds the map objects that a structured address names. A street sends the search to FindStreets,
 * once for the locality and once more for the sub-locality when both are given. Without a street,
 * the places named by the locality and sub-locality are found first. The buildings and features
 * near those places are gathered, then the places themselves, and the list is narrowed to the
 * areas the address names. FindStreets, the relevance setter and the match type leave values that
 * SortAndDeduplicateOnAddressRelevance ranks before the list is cut to the requested count. Only
 * when nothing at all is found does a plain fallback search run.
 */
#include "search/address_search.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/query_param.h"
#include "mapdata/database/relevance.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"
#include "search/place_search.h"

namespace HalvorineCore {

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

// The fallback searches never return more than this.
constexpr unsigned KMaxFallbackObjects = 100;

// Space-separated layers and attributes for the fallback search of a building or feature.
// FindPointsOfInterestNearLocality writes nearly the same lists with commas.
const char* const KPointOfInterestLayers = "building/ amenity/ tourism/ address/ land/ waterway/ railway/ aerialway/";
const char* const KPointOfInterestAttributes = "$ name:* int_name alt_name addr:housename addr:housenumber";

/** The radius in map units round a place given as a point within which its points of interest lie. */
int32_t PlaceRadius(FeatureType aType)
    {
    // Picks a half-width by the place's three-letter feature type: 192000 for a city, halving
    // through town and suburb, then village. Any type not listed gets 16000, which sits between a
    // village and a locality.
    switch (aType)
        {
        case LetterFeatureType("cit"): return 192000;
        case LetterFeatureType("tow"): return 96000;
        case LetterFeatureType("sub"): return 48000;
        case LetterFeatureType("vil"): return 32000;
        case LetterFeatureType("loc"): return 8000;
        default: return 16000;
        }
    }

/** A search of the areas named by one field of the address. */
struct TAreaSearch
    {
    // A pointer to a member, so that one table can drive searches over different fields of an
    // Address.
    const String Address::* field;
    const char* layers;
    const char* condition;
    };

// The order matters to FindFallback, which searches only the first non-empty field: island, then
// sub-admin area, then admin area, then country.
const TAreaSearch KAreaSearches[] =
    {
    { &Address::island, "outline/", "@==2" },
    { &Address::subAdminArea, "boundary/", "@==2 && @sub_type >= 5 && @sub_type <= 8" },
    { &Address::adminArea, "boundary/", "@==2 && (@sub_type==3 || @sub_type==4)" },
    { &Address::country, "boundary/major", "@==2 && @sub_type==2" },
    };

// Searches the table entry's layers for the text of its address field, under its condition, with
// no limit on where the objects lie.
Objects FindAreas(std::vector<CMapDataBase*>& aDataBases, const TAreaSearch& aSearch, const Address& aAddress, StringMatchMethod aMethod,
                  uint32_t aMaxObjectCount)
    {
    FindParam param;
    param.text = aAddress.*aSearch.field;
    param.layers = String(aSearch.layers);
    param.condition = String(aSearch.condition);
    param.attributes = String("$ name:* int_name alt_name");
    param.stringMatchMethod = aMethod;
    param.maxObjectCount = aMaxObjectCount;
    return Find(aDataBases, param, ClipRegion(Rect()), ClipRegion(Rect()));
    }

/** Keeps the objects that meet at least one of the areas the address names, for each area field that names some. */
void KeepObjectsInAreas(std::vector<CMapDataBase*>& aDataBases, const Address& aAddress, StringMatchMethod aMethod, Objects& aObjects)
    {
    // Filters are applied one after another, so a surviving object must meet one area of every
    // field whose search found areas. A field whose name matches no area is skipped rather than
    // emptying the list.
    for (const TAreaSearch& search: KAreaSearches)
        {
        if ((aAddress.*search.field).Length() == 0)
            continue;
        // No count limit, so that a matching area is never missed.
        const Objects areas = FindAreas(aDataBases, search, aAddress, aMethod, 0xFFFFFFFF);
        if (areas.empty())
            continue;
        std::erase_if(aObjects, [&areas](const std::unique_ptr<MapObject>& aObject)
            {
            // Each object's box is computed once and passed to every Intersects test against the
            // areas.
            const Rect box = aObject->CBox();
            return std::none_of(areas.begin(), areas.end(), [&](const std::unique_ptr<MapObject>& aArea)
                {
                return aObject->Intersects(*aArea, &box);
                });
            });
        }
    }

// Drops the tail, so callers sort first to keep the best objects.
void Truncate(Objects& aObjects, unsigned aMaxObjectCount)
    {
    if (aObjects.size() > aMaxObjectCount)
        aObjects.resize(aMaxObjectCount);
    }

// The building falls back to the feature, and the locality to the sub-locality.
Objects FindStreetAddress(const CMapDataBaseArray& aDataBases, const Address& aAddress, unsigned aMaxObjectCount, StringMatchMethod aMethod,
                          const AbbreviationDictionary& aDictionary)
    {
    FindStreetsParam param;
    param.building = aAddress.building.Length() ? aAddress.building : aAddress.feature;
    param.street = aAddress.street;
    param.locality = aAddress.locality.Length() ? aAddress.locality : aAddress.subLocality;
    param.postcode = aAddress.postCode;
    param.matchMethod = aMethod;
    Objects found = FindStreets(aDataBases, param, aDictionary);
    // With both a locality and a sub-locality, a second search uses the sub-locality. Its results
    // are appended, and the sort-and-deduplicate step merges the two lists.
    if (aAddress.locality.Length() && aAddress.subLocality.Length())
        {
        param.locality = aAddress.subLocality;
        Objects more = FindStreets(aDataBases, param, aDictionary);
        std::move(more.begin(), more.end(), std::back_inserter(found));
        }
    SortAndDeduplicateOnAddressRelevance(found);
    Truncate(found, aMaxObjectCount);
    return found;
    }

/** A plain search for what the address names when no place it names could be found. */
Objects FindFallback(std::vector<CMapDataBase*>& aDataBases, const Address& aAddress, unsigned aMaxObjectCount, StringMatchMethod aMethod)
    {
    // Caps the fallback at 100. For example, a request for 500 objects gets at most 100 here.
    const uint32_t limit = std::min(aMaxObjectCount, KMaxFallbackObjects);
    FindParam param;
    param.maxObjectCount = limit;
    // A building or feature wins over a post code, and a post code wins over the area fields.
    if (aAddress.building.Length() || aAddress.feature.Length())
        {
        param.layers = String(KPointOfInterestLayers);
        param.attributes = String(KPointOfInterestAttributes);
        param.text = aAddress.building.Length() ? aAddress.building : aAddress.feature;
        param.stringMatchMethod = aMethod;
        }
    else if (aAddress.postCode.Length())
        {
        param.layers = String("postcode/");
        param.attributes = String("pco");
        param.text = aAddress.postCode;
        // Post codes are matched exactly, even when fuzzy matching was asked for.
        param.stringMatchMethod = StringMatchMethod::Exact;
        }
    else
        {
        // When no building, feature or post code is given, the first non-empty area field in table
        // order is searched alone. With no such field the result is empty.
        for (const TAreaSearch& search: KAreaSearches)
            if ((aAddress.*search.field).Length())
                return FindAreas(aDataBases, search, aAddress, aMethod, limit);
        return {};
        }
    return Find(aDataBases, param, ClipRegion(Rect()), ClipRegion(Rect()));
    }

} // namespace

Objects FindPointsOfInterestNearLocality(std::vector<CMapDataBase*>& aDataBases, const MapObject& aLocality, StringMatchMethod aMethod,
                                         const MString& aText)
    {
    // A place given as a point has a box of no size, so it is widened below. Other places, or a
    // point with no projection, keep their own box.
    Rect box = aLocality.CBox();
    const std::shared_ptr<Projection> projection = aLocality.Projection();
    if (aLocality.Type() == MapObjectType::KPoint && projection)
        {
        // Both corners of a point's box are the point, so the minimum corner is its position,
        // mapped back through the projection to find the local distortion.
        const Point2<double> at = projection->Inverse(Point2<double>(box.min.x, box.min.y));
        const Point2<double> distortion = projection->DistortionAtPoint(at);
        const double radius = PlaceRadius(aLocality.FeatureInfo().Type());
        // The radius is scaled per axis by the distortion. For example, a village's 32000 with a
        // distortion of 1.5 on x gives dx = 48000 on each side.
        const int64_t dx = SaturatedRound(radius * distortion.x);
        const int64_t dy = SaturatedRound(radius * distortion.y);
        // The arithmetic is done in 64 bits and clamped to the 32-bit range, so a box near the
        // edge of the coordinate space cannot wrap around.
        box = Rect(int32_t(std::max<int64_t>(box.min.x - dx, INT32_MIN)), int32_t(std::max<int64_t>(box.min.y - dy, INT32_MIN)),
                   int32_t(std::min<int64_t>(box.max.x + dx, INT32_MAX)), int32_t(std::min<int64_t>(box.max.y + dy, INT32_MAX)));
        }
    FindParam param;
    param.text = aText;
    param.layers = String("building/,amenity/,tourism/,address/,land/,waterway/,railway/,aerialway/");
    param.attributes = String("$,name:*,alt_name,int_name,addr:housename,addr:housenumber");
    // Short texts match too much when spelling errors are allowed.
    param.stringMatchMethod = aText.Length() <= 3 ? StringMatchMethod::FromBits(aMethod.Bits() & ~uint16_t(StringMatchMethod::Flag::FuzzyFlag))
                                                  : aMethod;
    return Find(aDataBases, param, ClipRegion(box), ClipRegion(Rect()));
    }

Objects FindAddress(const CMapDataBaseArray& aDataBases, const Address& aAddress, unsigned aMaxObjectCount, bool aFuzzy,
                    const AbbreviationDictionary& aDictionary)
    {
    // A request for no objects returns at once, before any search.
    if (aMaxObjectCount == 0)
        return {};
    const StringMatchMethod method = aFuzzy ? StringMatchMethod::Fuzzy : StringMatchMethod::Loose;
    // A street takes the whole query; the other fields are used only inside FindStreetAddress.
    if (aAddress.street.Length())
        return FindStreetAddress(aDataBases, aAddress, aMaxObjectCount, method, aDictionary);

    // Plain pointers for the searches below. The caller's array keeps the databases alive for the
    // call.
    std::vector<CMapDataBase*> dataBases;
    for (const std::shared_ptr<CMapDataBase>& dataBase: aDataBases)
        dataBases.push_back(dataBase.get());
    const ClipRegion anywhere(Rect{});
    Objects cities, subLocalities;
    if (aAddress.locality.Length())
        cities = FindCities(dataBases, method, aAddress.locality, anywhere, aDictionary);
    if (aAddress.subLocality.Length())
        subLocalities = FindCities(dataBases, method, aAddress.subLocality, anywhere, aDictionary);

    // The buildings, then the other features, in the places named.
    Objects found;
    const String none;
    auto findInPlaces = [&](const String& aText, const Objects& aPlaces, const String& aCity)
        {
        if (aText.Length() == 0)
            return;
        // The setter refers to its texts, which outlive it here.
        AddressRelevanceSetter setter(aDictionary, aCity, none, aText, none);
        // Each place's results are a temporary vector whose objects are moved out. Only candidates
        // that the setter accepts relative to that place are kept.
        for (const std::unique_ptr<MapObject>& place: aPlaces)
            for (std::unique_ptr<MapObject>& candidate: FindPointsOfInterestNearLocality(dataBases, *place, method, aText))
                if (setter.SetBuildingInCityRelevance(*candidate, *place))
                    found.push_back(std::move(candidate));
        };
    // These calls must come before addPlaces, which moves the places out of cities and
    // subLocalities and leaves null pointers behind.
    findInPlaces(aAddress.building, cities, aAddress.locality);
    findInPlaces(aAddress.building, subLocalities, aAddress.subLocality);
    findInPlaces(aAddress.feature, cities, aAddress.locality);
    findInPlaces(aAddress.feature, subLocalities, aAddress.subLocality);

    // Then the places themselves, weighed by their names' match.
    auto addPlaces = [&](Objects& aPlaces, const String& aName)
        {
        for (std::unique_ptr<MapObject>& place: aPlaces)
            {
            // A place's user data becomes how well its name matches the address text, and this is
            // what ranks it in the later sort.
            place->SetUserData(UserData(place->MatchType(aName, &aDictionary)));
            found.push_back(std::move(place));
            }
        };
    addPlaces(cities, aAddress.locality);
    addPlaces(subLocalities, aAddress.subLocality);

    // The fallback result is returned as it comes, without area filtering or relevance sorting.
    if (found.empty())
        return FindFallback(dataBases, aAddress, aMaxObjectCount, method);
    // This may remove every object. The result is then empty, and the fallback is not tried.
    KeepObjectsInAreas(dataBases, aAddress, method, found);
    SortAndDeduplicateOnAddressRelevance(found);
    Truncate(found, aMaxObjectCount);
    return found;
    }

} // namespace HalvorineCore
