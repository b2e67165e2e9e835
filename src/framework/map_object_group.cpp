/*
 * Names search results and merges those of equal name into groups. MapObjectGroupName tries its
 * rules in turn, going on to the next whenever one gives an empty name. CreateMapObjectGroupArray
 * puts each object in a group of its own and names it. It then sorts by name with rank breaking
 * ties, folds each run of equal names into its first group, and finally orders the groups by the
 * rank of their best object.
 */
#include "framework/map_object_group.h"

#include <algorithm>
#include <string>

#include "framework/framework.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object_match.h"
#include "search/find.h"
#include "search/reverse_geocode.h"

namespace HalvorineCore {

namespace {

/** UTF-16 units compared as unsigned numbers, a proper prefix first: no folding and no locale. */
bool GroupNameLess(const MString& aA, const MString& aB)
    {
    const uint16_t* a = aA.Data();
    const uint16_t* b = aB.Data();
    // Plain unit order, so "Z" (0x5A) sorts before "a" (0x61).
    return std::lexicographical_compare(a, a + aA.Length(), b, b + aB.Length());
    }

bool SameGroupName(const MString& aA, const MString& aB)
    {
    // Lengths are compared first, so std::equal never reads past the end of aB.
    return aA.Length() == aB.Length() && std::equal(aA.Data(), aA.Data() + aA.Length(), aB.Data());
    }

int64_t BestRank(const MapObjectGroup& aGroup)
    {
    // The rank is the first object's user data, lower being better; every group built here holds
    // at least one object.
    return aGroup.objects.front()->UserData().Value();
    }

} // namespace

String MapObjectGroupName(const MapObject& aObject, const FindParam& aParam, const TGeocodeParam& aGeocodeParam)
    {
    // An address that cannot be made only sends the naming on to the next rule.
    try
        {
        bool found = false;
        const Address address = ReverseGeocodeFast(found, aObject, aGeocodeParam);
        if (found)
            return address.ToString(false, nullptr);
        }
    catch (...)
        {
        }

    String name;
    if (aParam.text.Length())
        {
        // No attributes named means every attribute, which Match takes as none given.
        const MString* attributes = aParam.attributes.Length() ? &aParam.attributes : nullptr;
        const MapObjectMatch match = aObject.Match(aParam.text, aParam.stringMatchMethod, attributes, true);
        // A key means an attribute matched: key k and value v give "[k=v]"; otherwise the matched
        // value alone is used.
        if (match.key.Length())
            {
            name.Set("[");
            name.Append(match.key);
            name.Append(String("="));
            name.Append(match.value);
            name.Append(String("]"));
            }
        else
            name = match.value;
        }
    if (!name.Length())
        name = String(aObject.Label());
    if (!name.Length())
        name.Set(("{" + aObject.GenericName(nullptr).CreateUtf8String() + "}").c_str());
    return name;
    }

void CreateMapObjectGroupArray(std::vector<MapObjectGroup>& aGroups, std::vector<std::unique_ptr<MapObject>>& aObjects,
                               const FindParam& aParam, const TGeocodeParam& aGeocodeParam)
    {
    aGroups.resize(aObjects.size());
    for (size_t i = 0; i < aObjects.size(); i++)
        aGroups[i].objects.push_back(std::move(aObjects[i]));
    for (MapObjectGroup& group: aGroups)
        group.name = MapObjectGroupName(*group.objects.front(), aParam, aGeocodeParam);

    // Name order, with ties broken by rank: results B (rank 5), A (7) and A (2) sort as A2, A7,
    // B5.
    std::sort(aGroups.begin(), aGroups.end(), [](const MapObjectGroup& aA, const MapObjectGroup& aB)
        {
        if (GroupNameLess(aA.name, aB.name))
            return true;
        if (GroupNameLess(aB.name, aA.name))
            return false;
        return BestRank(aA) < BestRank(aB);
        });

    // Sorted so, equal names stand together and each run's objects come in rank order.
    size_t kept = 0;
    // read scans the groups and kept is the slot being filled; the inner loop folds the rest of a
    // run into that slot, so A2, A7, B5 becomes A [2, 7] and B [5].
    for (size_t read = 0; read < aGroups.size(); kept++)
        {
        // Skipped while no run has been folded yet, because the group is then already in place.
        if (kept != read)
            aGroups[kept] = std::move(aGroups[read]);
        for (read++; read < aGroups.size() && SameGroupName(aGroups[read].name, aGroups[kept].name); read++)
            aGroups[kept].objects.push_back(std::move(aGroups[read].objects.front()));
        }
    // Drops the moved-from groups left after the last run.
    aGroups.resize(kept);

    // Stable, so that groups whose best objects rank alike stay in name order.
    std::stable_sort(aGroups.begin(), aGroups.end(), [](const MapObjectGroup& aA, const MapObjectGroup& aB)
        {
        // In the example, A (best 2) comes before B (best 5).
        return BestRank(aA) < BestRank(aB);
        });
    }

void Framework::CreateMapObjectGroupArray(std::vector<MapObjectGroup>& aGroups, std::vector<std::unique_ptr<MapObject>>& aObjects,
                                          const FindParam& aParam) const
    {
    // The view's locale and the text engine's letter case words make up the geocoding parameters.
    const TGeocodeParam param { m_locale.c_str(), &Engine()->LetterCaseWords() };
    HalvorineCore::CreateMapObjectGroupArray(aGroups, aObjects, aParam, param);
    }

} // namespace HalvorineCore
