#include "mapdata/database/relevance.h"

#include <algorithm>
#include <cstdint>

#include "core/abbreviation.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

namespace {

// Geocode types: places this important or more count fully; buildings and smaller take their
// house names and numbers as names, roads to hiking routes their references, post codes "pco".
constexpr int32_t KMostImportantGeoCodeType = 37;
constexpr GeoCodeType KLastHouseGeoCodeType = 4;
constexpr GeoCodeType KFirstReferencedGeoCodeType = 5;
constexpr GeoCodeType KLastReferencedGeoCodeType = 22;
constexpr GeoCodeType KPostcodeGeoCodeType = 25;
constexpr double KImportancePerGeoCodeType = 1.0 / 37;

// The street's share of the address weight, by match grade.
constexpr double KStreetWeight[5] = { 0, 0.05, 0.1, 0.15, 0.2 };

// Buildings: an interpolated one is taken to lie this far from its street, in metres, and a
// building further than the limit from its street needs the street's name to be accepted.
constexpr uint32_t KInterpolatedBuildingDistance = 25;
constexpr uint32_t KBuildingDistanceLimit = 51;
// The largest distance the packed relevance holds, in metres.
constexpr uint32_t KMaxPackedDistance = 65535;

int64_t Score(const MapObject& aObject)
    {
    return aObject.UserData().Value();
    }

void SetScore(MapObject& aObject, double aWeight)
    {
    aObject.SetUserData(UserData(int64_t(RelevanceScore(aWeight))));
    }

/** The importance of a place of a geocode type, from 0 to 1. */
double Importance(uint32_t aGeoCodeType)
    {
    return aGeoCodeType >= KMostImportantGeoCodeType ? 1 : aGeoCodeType * KImportancePerGeoCodeType;
    }

bool StartsWith(const MString& aText, const char* aPrefix, unsigned aLength)
    {
    return aText.Length() >= aLength && aText.First(aLength) == aPrefix;
    }

/** Whether MapObject::MatchType looks at the attribute of this key in an object of this geocode type. */
bool IsNameKey(const MString& aKey, GeoCodeType aGeoCodeType)
    {
    if (aKey.Length() == 0 || StartsWith(aKey, "name:", 5) || aKey == "int_name" || aKey == "alt_name")
        return true;
    if (aGeoCodeType <= KLastHouseGeoCodeType)
        return aKey == "addr:housename" || aKey == "addr:housenumber";
    if (aGeoCodeType >= KFirstReferencedGeoCodeType && aGeoCodeType <= KLastReferencedGeoCodeType)
        return aKey == KRefAttribute;
    return aGeoCodeType == KPostcodeGeoCodeType && aKey == "pco";
    }

String Abbreviated(const MString& aText, const AbbreviationDictionary& aDictionary, bool aRemove)
    {
    String text(aText);
    text.Abbreviate(aDictionary, aRemove);
    return text;
    }

/** Projected metres per metre on the ground at a point of the object, 1 when it has no projection. */
double Scale(const MapObject& aObject, const Point2<double>& aPoint)
    {
    const std::shared_ptr<Projection> projection = aObject.Projection();
    if (!projection)
        return 1;
    const Point2<double> k = projection->DistortionAtPoint(projection->Inverse(aPoint));
    const double scale = (k.x + k.y) * 0.5;
    return scale > 0 ? scale : 1;
    }

/**
Orders the objects from aStart on by their scores in the user data, smaller first, and keeps of
each id only the best-scored object. Two objects are the same exactly when their ids are equal.
Objects of equal scores come in the order of their ids, so that a search gives the same answer
every time.
*/
void OrderAndDeduplicate(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aStart)
    {
    const auto first = aObjects.begin() + aStart;
    std::sort(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return a->Id() != b->Id() ? a->Id() < b->Id() : Score(*a) < Score(*b);
        });
    const auto last = std::unique(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return a->Id() == b->Id();
        });
    aObjects.erase(last, aObjects.end());
    std::stable_sort(first, aObjects.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return Score(*a) < Score(*b);
        });
    }

} // namespace

int MapObject::MatchType(const MString& aText, const AbbreviationDictionary* aDictionary) const
    {
    if (aText.Length() == 0)
        return 0;
    String a0, a1;
    if (aDictionary)
        {
        a0 = Abbreviated(aText, *aDictionary, false);
        a1 = Abbreviated(aText, *aDictionary, true);
        }
    const HalvorineCore::GeoCodeType geoCodeType = GeoCodeType();
    int grade = 0;
    unsigned position = 0;
    Text key, value;
    while (grade < 4 && NextStringAttribute(position, key, value))
        {
        if (!IsNameKey(key, geoCodeType))
            continue;
        grade = std::max(grade, value.MatchType(aText));
        if (!aDictionary || grade > 3)
            continue;
        // Names that differ only in abbreviated words match as their abbreviations do, and names
        // that match only once such words are left out match a little.
        const String v0 = Abbreviated(value, *aDictionary, false);
        if (v0.Length() < value.Length() || a0.Length() < aText.Length())
            grade = std::max(grade, v0.MatchType(a0));
        if (grade == 0)
            {
            const String v1 = Abbreviated(value, *aDictionary, true);
            if ((v1.Length() < v0.Length() || a1.Length() < a0.Length()) && v1.MatchType(a1) > 0)
                grade = 1;
            }
        }
    return grade;
    }

double MatchTypeWeight(int aMatchType)
    {
    return aMatchType >= 1 && aMatchType <= 4 ? aMatchType * 0.25 : 0;
    }

int32_t RelevanceScore(double aWeight)
    {
    return SaturatedRound((1 - aWeight) * 10000);
    }

// Text relevance.

TextRelevanceData::TextRelevanceData(const MapObject& aObject, const MString& aText, const Point2<double>& aReference,
                                     const AbbreviationDictionary* aDictionary):
    geoCodeType(aObject.GeoCodeType()),
    matchType(aObject.MatchType(aText, aDictionary))
    {
    const std::shared_ptr<Projection> projection = aObject.Projection();
    if (aReference.x == 0 || aReference.y == 0 || !projection)
        return;
    distance = SphericalDistance(aReference, projection->Inverse(aObject.CenterOfGravity())) * 0.001;
    }

double TextRelevanceData::Weight() const
    {
    return 0.3 * MatchTypeWeight(matchType) + 0.5 * Importance(uint32_t(std::max(geoCodeType, 0))) + 0.2 / (distance + 1);
    }

void SortAndDeduplicateOnTextRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects, const MString& aText, unsigned aStart,
                                       const Outline* aLocation, const AbbreviationDictionary* aDictionary)
    {
    if (aObjects.size() < size_t(aStart) + 2)
        return;
    Point2<double> reference;
    if (aLocation)
        if (const std::shared_ptr<Projection> projection = aObjects[0]->Projection())
            reference = projection->Inverse(aLocation->CenterOfGravity());
    for (size_t i = aStart; i < aObjects.size(); i++)
        SetScore(*aObjects[i], TextRelevanceData(*aObjects[i], aText, reference, aDictionary).Weight());
    OrderAndDeduplicate(aObjects, aStart);
    }

// Address relevance.

AddressRelevanceData::AddressRelevanceData(int64_t aPacked)
    {
    const uint64_t v = uint64_t(aPacked);
    buildingMatch = uint32_t(v >> 52) & 0xF;
    streetMatch = uint32_t(v >> 48) & 0xF;
    cityMatch = uint32_t(v >> 44) & 0xF;
    postcodeMatch = uint32_t(v >> 40) & 0xF;
    cityGeoCodeType = uint32_t(v >> 32) & 0xFF;
    buildingDistance = uint32_t(v >> 16) & 0xFFFF;
    cityDistance = uint32_t(v) & 0xFFFF;
    }

int64_t AddressRelevanceData::ToInt64() const
    {
    return int64_t((uint64_t(buildingMatch) << 52) | (uint64_t(streetMatch) << 48) | (uint64_t(cityMatch) << 44) |
                   (uint64_t(postcodeMatch) << 40) | (uint64_t(cityGeoCodeType) << 32) |
                   (uint64_t(std::min(buildingDistance, KMaxPackedDistance)) << 16) | std::min(cityDistance, KMaxPackedDistance));
    }

double AddressRelevanceData::Weight() const
    {
    double weight = 0.3 * MatchTypeWeight(int(buildingMatch)) + (streetMatch <= 4 ? KStreetWeight[streetMatch] : 0) +
                    0.1 * MatchTypeWeight(int(cityMatch)) + 0.1 * Importance(cityGeoCodeType) + 0.1 * MatchTypeWeight(int(postcodeMatch));
    if (buildingMatch && streetMatch)
        weight += 0.1 * (buildingDistance <= 20 ? 1 : 1.0 / (buildingDistance - 20));
    if (cityMatch)
        weight += 0.1 / (cityDistance / 1000.0 + 1);
    return weight;
    }

void SortAndDeduplicateOnAddressRelevance(std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    for (const std::unique_ptr<MapObject>& object: aObjects)
        SetScore(*object, AddressRelevanceData(object->UserData().Value()).Weight());
    OrderAndDeduplicate(aObjects, 0);
    }

AddressRelevanceSetter::AddressRelevanceSetter(const AbbreviationDictionary& aDictionary, const MString& aLocality,
                                               const MString& aStreet, const MString& aBuilding, const MString& aPostcode):
    m_dictionary(aDictionary),
    m_locality(aLocality),
    m_street(aStreet),
    m_building(aBuilding),
    m_postcode(aPostcode)
    {
    }

uint32_t AddressRelevanceSetter::DistanceInMetres(const MapObject& aObject, const Point2<double>& aPoint, double aScale) const
    {
    const double metres = aObject.DistanceFromPoint(aPoint, nullptr, nullptr, nullptr, nullptr, false) * 0.03125 / aScale;
    // Beyond what the packed form holds every distance counts the same; an object without
    // contours is infinitely far.
    return metres < KMaxPackedDistance ? uint32_t(SaturatedRound(metres)) : KMaxPackedDistance;
    }

void AddressRelevanceSetter::SetCity(const MapObject& aCity)
    {
    if (aCity.Id() == m_cityId)
        return;
    m_cityId = aCity.Id();
    m_cityGeoCodeType = aCity.GeoCodeType();
    m_cityMatchType = aCity.MatchType(m_locality, &m_dictionary);
    m_cityCentre = aCity.CenterOfGravity();
    m_cityScale = Scale(aCity, m_cityCentre);
    }

bool AddressRelevanceSetter::SetStreetRelevance(MapObject& aStreet, const MapObject* aLocality, const MapObject* aPostcode)
    {
    AddressRelevanceData relevance;
    relevance.streetMatch = uint32_t(aStreet.MatchType(m_street, &m_dictionary));
    if (relevance.streetMatch == 0)
        {
        aStreet.SetUserData(UserData(0));
        return false;
        }
    if (aLocality)
        {
        SetCity(*aLocality);
        relevance.cityGeoCodeType = uint32_t(m_cityGeoCodeType);
        relevance.cityMatch = uint32_t(m_cityMatchType);
        relevance.cityDistance = DistanceInMetres(aStreet, m_cityCentre, m_cityScale);
        }
    if (aPostcode && m_postcode.Length())
        relevance.postcodeMatch = uint32_t(m_postcode.MatchType(aPostcode->StringAttributes().Attribute(String("pco"))));
    aStreet.SetUserData(UserData(relevance.ToInt64()));
    return true;
    }

bool AddressRelevanceSetter::SetBuildingInStreetRelevance(MapObject& aBuilding, const MapObject& aStreet, bool aFuzzy,
                                                          bool aInterpolated)
    {
    const int match = aInterpolated ? 2 : aBuilding.MatchType(m_building, &m_dictionary);
    if (match < (aFuzzy ? 2 : 3))
        {
        aBuilding.SetUserData(UserData(0));
        return false;
        }

    // A building that names its street must name this one, and then it may lie further away.
    bool confirmed = false;
    const String label = Abbreviated(aStreet.Label(), m_dictionary, true);
    if (label.Length())
        {
        const String street = Abbreviated(aBuilding.StringAttributes().Attribute(String("addr:street")), m_dictionary, true);
        if (street.Length())
            {
            confirmed = label.MatchType(street) != 0 || street.MatchType(label) != 0;
            if (!confirmed)
                {
                aBuilding.SetUserData(UserData(0));
                return false;
                }
            }
        }

    AddressRelevanceData relevance(aStreet.UserData().Value());
    relevance.buildingMatch = uint32_t(match);
    if (aInterpolated)
        relevance.buildingDistance = KInterpolatedBuildingDistance;
    else
        {
        const Point2<double> centre = aBuilding.CenterOfGravity();
        const double scale = m_cityId ? m_cityScale : Scale(aBuilding, centre);
        relevance.buildingDistance = DistanceInMetres(aStreet, centre, scale);
        if (relevance.buildingDistance >= KBuildingDistanceLimit && !confirmed)
            {
            aBuilding.SetUserData(UserData(0));
            return false;
            }
        }
    aBuilding.SetUserData(UserData(relevance.ToInt64()));
    return true;
    }

bool AddressRelevanceSetter::SetBuildingInCityRelevance(MapObject& aBuilding, const MapObject& aCity)
    {
    AddressRelevanceData relevance;
    relevance.buildingMatch = uint32_t(aBuilding.MatchType(m_building, &m_dictionary));
    if (relevance.buildingMatch == 0)
        {
        aBuilding.SetUserData(UserData(0));
        return false;
        }
    SetCity(aCity);
    relevance.cityMatch = uint32_t(m_cityMatchType);
    relevance.cityGeoCodeType = uint32_t(m_cityGeoCodeType);
    relevance.cityDistance = DistanceInMetres(aBuilding, m_cityCentre, m_cityScale);
    aBuilding.SetUserData(UserData(relevance.ToInt64()));
    return true;
    }

} // namespace HalvorineCore
