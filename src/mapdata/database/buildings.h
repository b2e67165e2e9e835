// Looking for a building on a street found by an address search, and estimating where a number
// stands along a street from the numbered buildings beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

/** The building sought on a street. */
class FindBuildingsNearStreetParam
    {
    public:
    /** A building name or number. */
    String building;
    /** Only the fuzzy flag counts: with it, weaker matches of the building text are accepted. */
    StringMatchMethod matchMethod;
    /** Whether only the layer "building/" is searched, not "amenity/", "tourism/" and "address/" too. */
    bool buildingsOnly = false;
    };

/** One numbered building beside a street: where along the street it stands, and its number. */
class TNearestBuildingInfo
    {
    public:
    /**
    The position of a building number along one side of a street, or -1: between the first pair
    of consecutive entries whose numbers enclose it, interpolated linearly, when aLayer becomes the
    layer of the first of the pair; otherwise, when the numbers run strictly one way, beyond the
    first or last entry at 160 map units (5 m) a step of one, but never before 0. A number equal
    to one of the list's, or a list of fewer than two entries, gives -1.
    */
    static double Position(const std::vector<TNearestBuildingInfo>& aList, int aNumber, RefCountedString& aLayer);

    bool operator<(const TNearestBuildingInfo& aOther) const { return position < aOther.position; }

    RefCountedString layer;
    /** Map units along the street from its start to the point of the street nearest the building. */
    double position = 0;
    /** Greater than 0. */
    int32_t number = 0;
    };

} // namespace HalvorineCore
