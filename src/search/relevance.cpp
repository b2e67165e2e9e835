/*
 * Orders found objects by a score held in their user data and drops repeated ids.
 * SortAndDeduplicateOnTextRelevance numbers the objects from aStart on in finding order and hands
 * them to OrderAndDeduplicate. AddressRelevanceSetter keeps none of its arguments, and both of its
 * setters throw Result(7).
 */
#include "search/relevance.h"

#include <algorithm>
#include <cstdint>

#include "core/result.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

int64_t Score(const MapObject& aObject)
    {
    return aObject.UserData().Value();
    }

/**
Orders the objects from aStart on by their scores in the user data, smaller first, and keeps of
each id only the best-scored object. Two objects are the same exactly when their ids are equal.
*/
void OrderAndDeduplicate(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aStart)
    {
    const auto first = aObjects.begin() + aStart;
    std::sort(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        // Sorting by id, then by score, puts the best-scored object of each id first in its run,
        // and std::unique keeps the first of each run.
        return a->Id() != b->Id() ? a->Id() < b->Id() : Score(*a) < Score(*b);
        });
    const auto last = std::unique(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return a->Id() == b->Id();
        });
    aObjects.erase(last, aObjects.end());
    // Grouping by id lost the score order, so this sort restores it. For example, ids B, A, B
    // scored 0, 1, 2 keep B(0) and A(1), which come back as B, A.
    std::sort(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return Score(*a) < Score(*b);
        });
    }

} // namespace

void SortAndDeduplicateOnTextRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects, const MString&, unsigned aStart,
                                       const Outline*, const AbbreviationDictionary*)
    {
    // With aStart 3, a list of four objects has only one to order, so it is left untouched.
    if (aObjects.size() < size_t(aStart) + 2)
        return;
    // Each score is distinct, so the unstable std::sort still gives one fixed order.
    for (size_t i = aStart; i < aObjects.size(); i++)
        aObjects[i]->SetUserData(UserData(int64_t(i - aStart)));
    OrderAndDeduplicate(aObjects, aStart);
    }

AddressRelevanceSetter::AddressRelevanceSetter(const AbbreviationDictionary&, const MString&, const MString&, const MString&,
                                               const MString&)
    {
    }

bool AddressRelevanceSetter::SetStreetRelevance(MapObject&, const MapObject*, const MapObject*)
    {
    throw Result(7);
    }

bool AddressRelevanceSetter::SetBuildingInStreetRelevance(MapObject&, const MapObject&, bool, bool)
    {
    throw Result(7);
    }

} // namespace HalvorineCore
