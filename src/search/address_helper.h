// Turning the map objects around a position into the fields of an address.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "mapdata/geocode_item.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class Address;

// Geocode types (MapObject::GeoCodeType) that the address rules single out.
constexpr GeoCodeType KGeoCodeAddress = 2;
constexpr GeoCodeType KGeoCodeBuilding = 3;
constexpr GeoCodeType KGeoCodeFarm = 4;
constexpr GeoCodeType KGeoCodeFootpath = 5;
constexpr GeoCodeType KGeoCodeFirstRoad = 11;
constexpr GeoCodeType KGeoCodeResidentialRoad = 14;
constexpr GeoCodeType KGeoCodeLastRoad = 20;
constexpr GeoCodeType KGeoCodeLandFeature = 23;
constexpr GeoCodeType KGeoCodeWaterFeature = 24;
constexpr GeoCodeType KGeoCodePostcode = 25;
constexpr GeoCodeType KGeoCodeBorough = 29;
constexpr GeoCodeType KGeoCodeNeighbourhood = 32;
constexpr GeoCodeType KGeoCodeSuburb = 34;
constexpr GeoCodeType KGeoCodeIsland = 35;
constexpr GeoCodeType KGeoCodeCity = 37;
constexpr GeoCodeType KGeoCodeCounty = 38;
constexpr GeoCodeType KGeoCodeContinent = 45;

/**
What reverse geocoding keeps of a candidate object in its user data: its distance from the
position in whole metres (0 inside it) in the low 32 bits, its geocode type in bits 32-39 and
whether it has a name in bit 40.
*/
class TAddressObjectInfo
    {
    public:
    int32_t distance = 0;
    GeoCodeType type = 0;
    bool hasName = false;

    HalvorineCore::UserData UserData() const
        {
        return HalvorineCore::UserData(int64_t((uint64_t(uint32_t(type) + (hasName ? 256u : 0u)) << 32) | uint32_t(distance)));
        }
    };

TAddressObjectInfo AddressObjectInfo(const MapObject& aObject);

/**
Fills one address from a primary object and the candidate objects around the position. It
decides which object may write which field: a field is written by an item of a kind that beats
what wrote it before (nearer, or of a better road type or locality rank), and the field that the
primary object itself wrote (the last field) is not overwritten.

The helper refers to the candidates, the address and the primary object, which must outlive it;
it owns nothing. One helper serves one request on one thread.
*/
class TAddressHelper
    {
    public:
    /** aCandidates may be null (the fast address); aTitleCaseWords, the exceptions of title case, may be null. */
    TAddressHelper(const std::vector<std::unique_ptr<MapObject>>* aCandidates, Address& aAddress, const char* aLocale,
                   const std::map<String, int>* aTitleCaseWords);

    /** Makes the object primary. Only objects smaller than a neighbourhood may give the street. */
    void Set(const MapObject& aObject);
    /** Puts the distances, types, ranks and the last field back to their start values. */
    void Reset();

    /** Offers one item at a distance in metres; with aSetLast its field becomes the last field. */
    void HandleItem(const GeoCodeItem& aItem, double aDistance, bool aSetLast);
    /** Offers the object's item; a post-code object's place name is offered as a borough too. */
    void HandleItem(const MapObject& aObject, double aDistance);
    /** Offers the object's address attributes as an item of the type; its street and city fill in when nearer. */
    void HandleAddr(const MapObject& aObject, GeoCodeType aType, double aDistance);
    /**
    Offers a road as the street; an unnamed road other than aNamedRoad is called
    "[unnamed <its type>]", followed by " near <the named road>" when there is one.
    */
    void HandleRoad(const MapObject* aRoad, const MapObject* aNamedRoad, double aDistance);
    /**
    The building part of the address from the primary object, a building or address point: for a
    polygon, the attributes of the address point inside it nearest to aPoint (or to its centre).
    */
    void GetBuildingAddress(const Point* aPoint, double aDistance);
    /**
    Completes the address from the candidates: the enclosing areas, for a given object (not
    aPointMode) its road and address point, the nearest place and the post-code data.
    */
    void GetAddress(bool aPointMode);
    /** The address of the primary object from its own attributes; true when it looks complete. */
    bool GetAddressFast();
    /** The nearest post-code object, and the full post-code data of the point that details it. */
    void GetAddressPartsFromPostCode();
    /**
    Fills empty fields from a post-code point's country code ("_c"), post town ("_p"), which
    becomes the locality outside Great Britain, and administrative areas ("_a1", "_a2").
    */
    void UseFullPostCodeData(Address& aAddress, const MapObject& aObject, int aLocalityRank) const;

    private:
    enum class TField { KNone, KBuilding, KFeature, KStreet, KSubLocality, KLocality, KIsland, KSubAdminArea, KAdminArea, KCountry };

    TField ChooseField(const GeoCodeItem& aItem, double aDistance);
    String* Field(TField aField) const;
    void FindRoadAndAddressPoint(const MapObject*& aBuildingPolygon);
    void FindPlace(const MapObject* aAdminArea);

    const std::vector<std::unique_ptr<MapObject>>* m_candidates;
    const MapObject* m_primary = nullptr;
    GeoCodeItem m_primaryItem;
    bool m_streetAllowed = false;
    Address& m_address;
    const char* m_locale;
    int m_featureType = 0;
    int m_roadType = 0;
    double m_roadDistance = 0;
    /** 0 town or a city from address attributes, 1 village, 2 city, 4 municipality, 5 borough or district: smaller is better. */
    int m_localityRank = 0;
    int m_subLocalityType = 0;
    int m_postCodeType = 0;
    double m_buildingDistance = 0;
    double m_postCodeDistance = 0;
    double m_localityDistance = 0;
    TField m_lastField = TField::KNone;
    const std::map<String, int>* m_titleCaseWords;
    };

} // namespace HalvorineCore
