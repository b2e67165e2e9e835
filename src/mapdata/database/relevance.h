// The relevance of found map objects: text relevance for the general search, address relevance for
// street and address searches, and the ordering and de-duplication of lists of objects by either.
//
// Scores live in the objects' user data, smaller being better. The address relevance of a street
// or building is kept there packed until it is turned into a score.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class MapObject;
class Outline;

/** The weight of a match grade: 0.25, 0.5, 0.75 and 1 for grades 1 to 4, 0 for any other. */
double MatchTypeWeight(int aMatchType);

/** A weight from 0 to 1 as a score: (1 - weight) * 10000, rounded half away from zero. */
int32_t RelevanceScore(double aWeight);

/** What the text relevance of an object is made of. */
class TextRelevanceData
    {
    public:
    /**
    The object's geocode type, its match grade for the text and its distance from the reference
    position (degrees: x the longitude, y the latitude). A reference with a coordinate exactly 0
    stands for no location and gives the distance 0.
    */
    TextRelevanceData(const MapObject& aObject, const MString& aText, const Point2<double>& aReference,
                      const AbbreviationDictionary* aDictionary);

    /** 0.3 * the grade's weight + 0.5 * the place's importance + 0.2 / (distance + 1), from 0 to 1. */
    double Weight() const;

    int32_t geoCodeType = 0;
    int32_t matchType = 0;
    /** In kilometres, on the sphere of radius 6378137 m, from the reference to the object's centre of gravity. */
    double distance = 0;
    };

/**
The address relevance of a street or building. Packed into a signed 64-bit value: building match
in bits 52-55, street match 48-51, city match 44-47, postcode match 40-43, city geocode type
32-39, building distance 16-31 and city distance 0-15; bits 56-63 are 0.
*/
class AddressRelevanceData
    {
    public:
    AddressRelevanceData() = default;
    explicit AddressRelevanceData(int64_t aPacked);

    /** The packed value; the distances are capped at 65535, the other fields are shifted in unmasked. */
    int64_t ToInt64() const;
    /** A weight from 0 to 1; all four texts matched wholly, in a city, 20 m or less from the street, weigh 1. */
    double Weight() const;

    uint32_t buildingMatch = 0;
    uint32_t streetMatch = 0;
    uint32_t cityMatch = 0;
    uint32_t postcodeMatch = 0;
    uint32_t cityGeoCodeType = 0;
    /** Metres from the building to its street. */
    uint32_t buildingDistance = 0;
    /** Metres from the street or building to the city centre. */
    uint32_t cityDistance = 0;
    };

/**
Weighs the streets and buildings that one address search finds against the requested city,
street, building and postcode, and stores their packed address relevance in their user data. It
refers to the texts and the dictionary, which must outlive it, and remembers the last city seen,
so that a city's match, centre and scale are worked out once for all its streets.

Distances are measured in map units and turned into whole metres by the scale of the projection
at the city (or, without one, at the building).
*/
class AddressRelevanceSetter
    {
    public:
    AddressRelevanceSetter(const AbbreviationDictionary& aDictionary, const MString& aLocality, const MString& aStreet,
                           const MString& aBuilding, const MString& aPostcode);

    /** Remembers the city's id, geocode type, match for the city text, centre and scale, unless it is the city remembered. */
    void SetCity(const MapObject& aCity);
    /**
    Whether the street's name matches the requested street. Its user data becomes its relevance:
    the street match, the city's match, geocode type and distance when a city is given, and the
    postcode match when a postcode object and a postcode text are given; 0 when it does not match.
    */
    bool SetStreetRelevance(MapObject& aStreet, const MapObject* aLocality, const MapObject* aPostcode);
    /**
    Whether the building matches the requested building and lies on the street: its text must
    match with grade 3 or better (2 or better when aFuzzy), an interpolated building counting as
    grade 2 and lying 25 m from the street; its "addr:street", when both it and the street's name
    are there, must match the name; and it must lie within 50 m of the street unless that name
    confirmed it. Its user data becomes the street's relevance with the building's match and
    distance, or 0 when it is not accepted.
    */
    bool SetBuildingInStreetRelevance(MapObject& aBuilding, const MapObject& aStreet, bool aFuzzy, bool aInterpolated);
    /** Whether the building's text matches the requested building; its user data becomes its relevance in the city, or 0. */
    bool SetBuildingInCityRelevance(MapObject& aBuilding, const MapObject& aCity);

    private:
    uint32_t DistanceInMetres(const MapObject& aObject, const Point2<double>& aPoint, double aScale) const;

    const AbbreviationDictionary& m_dictionary;
    const Text m_locality;
    const Text m_street;
    const Text m_building;
    const Text m_postcode;
    // The last city seen.
    uint64_t m_cityId = 0;
    int32_t m_cityGeoCodeType = 0;
    int32_t m_cityMatchType = 0;
    Point2<double> m_cityCentre;
    /** Projected metres per metre on the ground at the city centre. */
    double m_cityScale = 1;
    };

/**
Orders the objects from aStart on best first by text relevance and keeps one object of each id,
the best; each object's user data becomes its score. The reference position is the centre of
gravity of aLocation, in the projection of the list's first object; without a location there is
none. Fewer than two objects from aStart on are left as they are, user data included.
*/
void SortAndDeduplicateOnTextRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects, const MString& aText, unsigned aStart,
                                       const Outline* aLocation, const AbbreviationDictionary* aDictionary);

/** Scores every object by the packed address relevance in its user data, then orders and de-duplicates the whole list. */
void SortAndDeduplicateOnAddressRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects);

} // namespace HalvorineCore
