// The text and street searches that every kind of map database falls back on: they walk the
// database's own cursor, layer by layer.

#include <chrono>
#include <utility>
#include <vector>

#include "geometry/clip_region.h"
#include "mapdata/database/buildings.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/database/merge.h"
#include "search/place_search.h"
#include "mapdata/database/relevance.h"
#include "mapdata/database/text_match.h"

namespace HalvorineCore {

namespace {

// A street search without a city or post code looks for the street on these layers, for this long.
constexpr const char* KRoadLayers = "road/";
constexpr std::chrono::milliseconds KStreetSearchTime(500);
// The search for the building on the streets found stops starting new streets after this long.
constexpr std::chrono::seconds KBuildingSearchTime(1);

} // namespace

void CMapDataBase::FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline)
    {
    UpdateLayers();
    // A layer matched by several patterns is searched under the first.
    std::vector<bool> searched(m_layers.size());
    const Rect& clip = aParam.clip.Bounds();
    if (!clip.IsEmpty() && !MapBorderExtent().Intersects(clip))
        return;

    LayerDataParam param;
    param.clip = aParam.clip;
    param.purpose = KSearchPurpose;
    const std::vector<String> everyLayer { String("*") };
    for (const String& pattern: aParam.layers.empty() ? everyLayer : aParam.layers)
        for (size_t i = 0; i < searched.size(); i++)
            {
            if (searched[i] || !m_layers[i]->LayerMatch(pattern))
                continue;
            searched[i] = true;
            param.layer = *m_layers[i];
            // A cursor that can test the stored objects copies only those that match.
            const std::unique_ptr<CMapDataContext> context = NewContext();
            context->SetTextFilter(&aParam);
            if (!context->Search(param))
                continue;
            const bool tested = context->AppliesTextFilter();
            for (;;)
                {
                if (std::chrono::steady_clock::now() > aDeadline)
                    return;
                std::unique_ptr<MapObject> object = context->Next();
                if (!object)
                    break;
                if ((tested || MatchesText(*object, aParam)) && !aCallback(std::move(object)))
                    return;
                }
            }
    }

void CMapDataBase::FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary)
    {
    if (aParam.street.Length() == 0)
        return;
    std::vector<CMapDataBase*> self { this };
    const StringMatchMethod method = aParam.matchMethod;
    std::vector<std::unique_ptr<MapObject>> cities, postcodes;
    if (aParam.locality.Length())
        cities = FindCities(self, method, aParam.locality, aParam.clip, aDictionary);
    if (aParam.postcode.Length())
        postcodes = FindPostCodes(self, aParam.postcode, aParam.clip);

    AddressRelevanceSetter setter(aDictionary, aParam.locality, aParam.street, aParam.building, aParam.postcode);
    std::vector<std::unique_ptr<MapObject>> streets;
    auto filter = [&setter, &streets](const MapObject* aCity, const MapObject* aPostcode)
        {
        return [&setter, &streets, aCity, aPostcode](std::unique_ptr<MapObject> aStreet)
            {
            if (setter.SetStreetRelevance(*aStreet, aCity, aPostcode))
                streets.push_back(std::move(aStreet));
            return true;
            };
        };
    for (const std::unique_ptr<MapObject>& city: cities)
        FindStreetsNearPlace(self, filter(city.get(), nullptr), *city, method, aParam.street, aParam.clip);
    for (const std::unique_ptr<MapObject>& postcode: postcodes)
        FindStreetsNearPlace(self, filter(nullptr, postcode.get()), *postcode, method, aParam.street, aParam.clip);
    if (cities.empty() && postcodes.empty())
        {
        FindTextParam textParam;
        textParam.text = aParam.street;
        textParam.layers = { String(KRoadLayers) };
        textParam.matchMethod = method;
        FindText(filter(nullptr, nullptr), textParam, std::chrono::steady_clock::now() + KStreetSearchTime);
        }

    ReportStreets(std::move(aCallback), streets, aParam, aDictionary, setter);
    }

void CMapDataBase::ReportStreets(MapObjectCallback aCallback, std::vector<std::unique_ptr<MapObject>>& aStreets,
                                 const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary, AddressRelevanceSetter& aSetter)
    {
    const bool building = aParam.building.Length() > 0;
    Merge(aStreets, 0, building);

    if (building)
        {
        FindBuildingsNearStreetParam buildingParam;
        buildingParam.building = aParam.building;
        bool found = false;
        const MapObjectCallback report = [&found, &aCallback](std::unique_ptr<MapObject> aBuilding)
            {
            found = true;
            return aCallback(std::move(aBuilding));
            };
        const auto deadline = std::chrono::steady_clock::now() + KBuildingSearchTime;
        for (const std::unique_ptr<MapObject>& street: aStreets)
            {
            if (std::chrono::steady_clock::now() > deadline)
                break;
            FindBuildingsNearStreet(report, *street, buildingParam, aDictionary, aSetter);
            }
        if (found)
            return;
        }

    for (std::unique_ptr<MapObject>& street: aStreets)
        if (!aCallback(std::move(street)))
            return;
    }

} // namespace HalvorineCore
