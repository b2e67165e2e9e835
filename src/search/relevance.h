// The relevance of found map objects, and the ordering and de-duplication of lists of them by it.
#pragma once

#include <memory>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class MapObject;
class Outline;

/**
Orders the objects from aStart on best first and keeps one object of each id, the best. Each
object's user data becomes its score, smaller being better. Fewer than two objects from aStart on
are left as they are, user data included.

Texts are not weighed yet: the score is the place at which the object was found, so the list
keeps the order of finding, the first of each id kept. aText, aLocation and aDictionary serve the
weighing of text matches, kinds of place and distances from the location.
*/
void SortAndDeduplicateOnTextRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects, const MString& aText, unsigned aStart,
                                       const Outline* aLocation, const AbbreviationDictionary* aDictionary);

/**
Weighs found streets and buildings against the parts of a requested address, storing the packed
address relevance in their user data.

Not built yet: it keeps nothing of the request, and its tests fail with 7.
*/
class AddressRelevanceSetter
    {
    public:
    AddressRelevanceSetter(const AbbreviationDictionary& aDictionary, const MString& aLocality, const MString& aStreet,
                           const MString& aBuilding, const MString& aPostcode);

    /** Whether the street matches the requested street; 7 until address relevance is built. */
    bool SetStreetRelevance(MapObject& aStreet, const MapObject* aLocality, const MapObject* aPostcode);
    /** Whether the building in the street matches the requested building; 7 until address relevance is built. */
    bool SetBuildingInStreetRelevance(MapObject& aBuilding, const MapObject& aStreet, bool aFuzzy, bool aAssumeMatch);
    };

} // namespace HalvorineCore
