// Postal addresses, and object ids packed into short texts.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
An address, as reverse geocoding fills it and address search takes it. An empty field means
unknown.
*/
class Address
    {
    public:
    /** Empties every field. */
    void Clear();
    /**
    One line, the parts separated by ", ": the position when one is given (degrees, x the
    longitude), as "(0.127000W,51.507000N)"; the building or else the feature; the street; the
    locality or else the sub-locality; with aFull the admin area and the country; the post code.
    The island and the sub-admin area never appear.
    */
    String ToString(bool aFull, const Point2<double>* aPoint) const;
    /** Every field that is set, as label=value, in field order, separated by ", ". */
    String ToStringWithLabels() const;

    /** A building name or house number. */
    String building;
    /** The name of a feature that is not a building: a shop, a park, a station. */
    String feature;
    String street;
    /** A district or suburb within the locality. */
    String subLocality;
    /** A town, city or village. */
    String locality;
    String island;
    /** A county or other subsidiary administrative area. */
    String subAdminArea;
    /** A state, province or other main administrative area. */
    String adminArea;
    String country;
    String postCode;
    };

/**
The id as one to four UTF-16 code units: its 16-bit groups from the most significant one that is
not 0 down to the lowest, which is always there. Text indexes look objects up by it.
*/
String IdToString(uint64_t aId);
/** The inverse of IdToString: each unit shifts the value 16 bits up and is added; only the last four count. */
uint64_t StringToId(const MString& aText);

} // namespace HalvorineCore
