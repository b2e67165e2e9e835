/*
 * TAddressHelper fills an Address for one primary object from a list of candidate map objects.
 * Each candidate's user data packs its distance, geocode type and a name flag, which
 * AddressObjectInfo unpacks. Set picks the primary object and Reset clears the best-so-far state.
 * GetAddress then runs its passes in order: the object itself, the areas enclosing it, nearby
 * roads and address points, places, and post-code data. Every name found goes through HandleItem,
 * where ChooseField compares it with member state shared across all passes (road type and
 * distance, locality rank and distance, and the feature, sub-locality and post-code types) to
 * decide which Address field, if any, it replaces. GetAddressFast reads only the primary object's
 * own attributes and uses the primary object unchecked, so it needs Set first.
 */
#include "search/address_helper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "geometry/projection.h"
#include "mapdata/reserved_names.h"
#include "search/address.h"
#include "search/countries.h"

namespace HalvorineCore {

namespace {

// Every best-distance tracker starts here, so any real distance beats it.
constexpr double KFar = std::numeric_limits<double>::max();
// The starting locality rank; the ranks ChooseField assigns (0 to 5) are all lower, and a lower
// rank wins.
constexpr int KWorstRank = INT_MAX;

// These are compared with each candidate's FeatureInfo().Type() to find address points, post codes
// and the six kinds of place that FindPlace ranks.
constexpr FeatureType KAddressFeature = LetterFeatureType("add");
constexpr FeatureType KPostcodeFeature = LetterFeatureType("pco");
constexpr FeatureType KCityFeature = LetterFeatureType("cit");
constexpr FeatureType KTownFeature = LetterFeatureType("tow");
constexpr FeatureType KVillageFeature = LetterFeatureType("vil");
constexpr FeatureType KHamletFeature = LetterFeatureType("ham");
constexpr FeatureType KSuburbFeature = LetterFeatureType("sub");
constexpr FeatureType KNeighbourhoodFeature = LetterFeatureType("nei");

// The address point and the road of a given object are sought this near it (metres); a larger
// object than KMaxObjectSize across has no single street.
constexpr int32_t KNearbyLimit = 101;
constexpr double KMaxObjectSize = 1000;
// A named road this near (map units) is the object's street even when an unnamed one is nearer.
constexpr double KNamedRoadReach = 50;
// Address points not in the building are scored behind every one that is.
constexpr double KOutsideBuilding = 1000000;
// In metres; SizeAcross multiplies the central angle in radians by it.
constexpr double KEarthRadius = 6378137;

bool IsRoad(GeoCodeType aType)
    {
    // Both ends of the road range are included.
    return aType >= KGeoCodeFirstRoad && aType <= KGeoCodeLastRoad;
    }

/** 30 (locality), 31 (hamlet) and 33 (village) count as suburbs when an object's own attributes are read. */
GeoCodeType AsSuburb(GeoCodeType aType)
    {
    return aType == 30 || aType == 31 || aType == 33 ? KGeoCodeSuburb : aType;
    }

Text Attribute(const MapObject& aObject, const char* aKey)
    {
    return aObject.StringAttributes().Attribute(String(aKey));
    }

/** The first non-empty attribute of the keys. */
Text FirstAttribute(const MapObject& aObject, std::initializer_list<const char*> aKeys)
    {
    // Keys are tried in the order given, so addr:street wins over is_in:street when both are set.
    // The result is an empty Text when none of them is set.
    for (const char* key: aKeys)
        if (const Text value = Attribute(aObject, key); value.Length())
            return value;
    return Text();
    }

std::optional<Point> FirstPoint(const MapObject& aObject)
    {
    // Contours without points are skipped. The result is nullopt only when no contour has a point,
    // and callers then skip the candidate.
    for (unsigned i = 0; i < aObject.Contours(); i++)
        {
        const ContourView contour = aObject.ContourByIndex(i);
        if (contour.Points())
            {
            const OutlinePoint p = contour.Point(0);
            return Point(p.x, p.y);
            }
        }
    return std::nullopt;
    }

String Joined(const String& aFirst, const String& aSecond)
    {
    // A ", " appears only between two non-empty parts: "Rose Cottage" and "12" give "Rose Cottage,
    // 12", and an empty first part returns the second unchanged.
    if (aFirst.Length() == 0)
        return aSecond;
    String joined(aFirst);
    if (aSecond.Length())
        {
        joined.Append(String(", "));
        joined.Append(aSecond);
        }
    return joined;
    }

/** The address attributes an object carries. */
class TAddressAttributes
    {
    public:
    /** With aOverwrite every value found replaces the one held; otherwise only empty values are filled. */
    void Read(const MapObject& aObject, const char* aLocale, bool aOverwrite)
        {
        // The object's localized string attribute is tried first; addr:housename is used only when
        // that is empty.
        String found = aObject.StringAttributeForLocale(Text(), aLocale);
        if (found.Length() == 0)
            found = Attribute(aObject, "addr:housename");
        Take(name, found, aOverwrite);
        Take(number, Attribute(aObject, "addr:housenumber"), aOverwrite);
        Take(street, FirstAttribute(aObject, { "addr:street", "is_in:street" }), aOverwrite);
        Take(city, FirstAttribute(aObject, { "addr:city", "is_in:city" }), aOverwrite);
        Take(postCode, FirstAttribute(aObject, { "addr:postcode", "pco", "pcol", "pcor" }), aOverwrite);
        }

    /** The item of a building or address of the type: name and number joined, and the post code. */
    GeoCodeItem Item(GeoCodeType aType) const
        {
        GeoCodeItem item;
        item.type = aType;
        item.name = Joined(name, number);
        item.postcode = postCode;
        return item;
        }

    String name;
    String number;
    String street;
    String city;
    String postCode;

    private:
    static void Take(String& aValue, const MString& aFound, bool aOverwrite)
        {
        // An empty value found never clears a held one, even with aOverwrite.
        if (aFound.Length() && (aOverwrite || aValue.Length() == 0))
            aValue = aFound;
        }
    };

/** The great-circle distance across the object's box, in metres; 0 without a projection. */
double SizeAcross(const MapObject& aObject)
    {
    const std::shared_ptr<Projection> projection = aObject.Projection();
    if (!projection)
        return 0;
    // The box corners are projected back to degrees, with y the latitude and x the longitude, for
    // the spherical law of cosines.
    const Rect box = aObject.CBox();
    const Point2<double> a = projection->Inverse(Point2<double>(box.min.x, box.min.y));
    const Point2<double> b = projection->Inverse(Point2<double>(box.max.x, box.max.y));
    if (a == b)
        return 0;
    constexpr double KRadians = std::numbers::pi / 180;
    const double cosine = std::sin(a.y * KRadians) * std::sin(b.y * KRadians) +
                          std::cos(a.y * KRadians) * std::cos(b.y * KRadians) * std::cos((b.x - a.x) * KRadians);
    // Rounding can push the cosine just past 1, outside the domain of acos. For example, corners
    // 0.009 degrees of latitude apart give 0.009 × π/180 × 6378137 ≈ 1002 m, which is over
    // KMaxObjectSize.
    return cosine >= 1 ? 0 : std::acos(cosine) * KEarthRadius;
    }

} // namespace

TAddressObjectInfo AddressObjectInfo(const MapObject& aObject)
    {
    // Bit layout of the user data: the low 32 bits are the signed distance, bits 32 to 39 the
    // type, and bit 40 the name flag. For example, 0x0000011C00000032 gives distance 50, type 28
    // and hasName true.
    const uint64_t data = uint64_t(aObject.UserData().Value());
    TAddressObjectInfo info;
    info.distance = int32_t(uint32_t(data));
    info.type = GeoCodeType((data >> 32) & 0xFF);
    info.hasName = (data >> 40) & 1;
    return info;
    }

TAddressHelper::TAddressHelper(const std::vector<std::unique_ptr<MapObject>>* aCandidates, Address& aAddress, const char* aLocale,
                               const std::map<String, int>* aTitleCaseWords):
    m_candidates(aCandidates),
    m_address(aAddress),
    m_locale(aLocale),
    m_titleCaseWords(aTitleCaseWords)
    {
    // The Address is written in place through the reference, so it must outlive the helper.
    // aCandidates may be null, and every pass checks for that.
    Reset();
    }

void TAddressHelper::Set(const MapObject& aObject)
    {
    m_primary = &aObject;
    m_primaryItem = aObject.GeoCodeItem(m_locale);
    // Streets are taken only for primary types below neighbourhood. Set does not call Reset, so
    // best-so-far values from an earlier object stay until Reset is called.
    m_streetAllowed = m_primaryItem.type < KGeoCodeNeighbourhood;
    }

void TAddressHelper::Reset()
    {
    // Types start at 0 so any real type beats them. Post codes start at city type, so HandleItem
    // takes a code only from an item of city type or lower. The Address fields themselves are not
    // cleared here.
    m_featureType = 0;
    m_roadType = 0;
    m_roadDistance = KFar;
    m_localityRank = KWorstRank;
    m_subLocalityType = 0;
    m_postCodeType = KGeoCodeCity;
    m_buildingDistance = KFar;
    m_postCodeDistance = KFar;
    m_localityDistance = KFar;
    m_lastField = TField::KNone;
    }

// KNone maps to null, which makes HandleItem write no name. The post code has no TField because
// HandleItem sets it separately.
String* TAddressHelper::Field(TField aField) const
    {
    switch (aField)
        {
        case TField::KBuilding: return &m_address.building;
        case TField::KFeature: return &m_address.feature;
        case TField::KStreet: return &m_address.street;
        case TField::KSubLocality: return &m_address.subLocality;
        case TField::KLocality: return &m_address.locality;
        case TField::KIsland: return &m_address.island;
        case TField::KSubAdminArea: return &m_address.subAdminArea;
        case TField::KAdminArea: return &m_address.adminArea;
        case TField::KCountry: return &m_address.country;
        case TField::KNone: break;
        }
    return nullptr;
    }

// Besides choosing the field, this records the winner so later items must beat it. Roads: a higher
// type wins whatever its distance, so after type 11, type 13 replaces it and type 12 is then
// refused. Once the road distance is 0 or less, no road is taken at all. Localities: a lower rank
// wins at any distance, and an equal rank wins only if it is nearer.
TAddressHelper::TField TAddressHelper::ChooseField(const GeoCodeItem& aItem, double aDistance)
    {
    const GeoCodeType type = aItem.type;
    auto locality = [&](int aRank)
        {
        if (m_localityRank < aRank || (m_localityRank == aRank && aDistance >= m_localityDistance))
            return TField::KNone;
        m_localityRank = aRank;
        m_localityDistance = aDistance;
        return TField::KLocality;
        };
    switch (type)
        {
        case 2: case 3:
            if (aDistance >= m_buildingDistance)
                return TField::KNone;
            m_buildingDistance = aDistance;
            return TField::KBuilding;
        case 4:
            return m_address.building.Length() ? TField::KNone : TField::KBuilding;
        case 5: case 6: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
            if (!m_streetAllowed || m_roadType >= type || m_roadDistance <= 0)
                return TField::KNone;
            m_roadDistance = aDistance;
            m_roadType = type;
            return TField::KStreet;
        case 9: case 10: case 23: case 24:
            if (m_featureType >= type)
                return TField::KNone;
            m_featureType = type;
            return TField::KFeature;
        case 30: case 31: case 32: case 34:
            if (m_subLocalityType >= type)
                return TField::KNone;
            m_subLocalityType = type;
            return TField::KSubLocality;
        // Towns rank above villages, villages above cities: a city's point stands for a wide area.
        case 36: return locality(0);
        case 33: return locality(1);
        case 37: return locality(2);
        case 28: return locality(4);
        case 29: return locality(5);
        case 35: return TField::KIsland;
        case 38: return TField::KSubAdminArea;
        case 39: return m_address.subAdminArea.Length() ? TField::KNone : TField::KSubAdminArea;
        case 40: return TField::KAdminArea;
        case 41: return m_address.adminArea.Length() ? TField::KNone : TField::KAdminArea;
        case 42: case 43: return TField::KCountry;
        default: return TField::KNone;
        }
    }

void TAddressHelper::HandleItem(const GeoCodeItem& aItem, double aDistance, bool aSetLast)
    {
    if (aItem.name.Length() == 0 && aItem.postcode.Length() == 0)
        return;
    const TField field = ChooseField(aItem, aDistance);
    // m_lastField is set only from the primary object's own item. So a filled field of the
    // primary's kind is not overwritten by later items, while other fields take the latest winner.
    if (String* value = Field(field); value && (value->Length() == 0 || field != m_lastField))
        *value = aItem.name;
    if (aSetLast)
        m_lastField = field;

    // A text holding two codes is no post code of a single place.
    const MString& code = aItem.postcode;
    // A code such as "AB1, AB2" is refused. A single code wins with a lower type, or with the same
    // type at a smaller distance.
    const bool single = code.Length() && code.Find(String(",")) == KNotFound && code.Find(String(";")) == KNotFound;
    if (single && (aItem.type < m_postCodeType || (aItem.type == m_postCodeType && aDistance < m_postCodeDistance)))
        {
        m_address.postCode = code;
        m_postCodeDistance = aDistance;
        m_postCodeType = aItem.type;
        }
    }

void TAddressHelper::HandleItem(const MapObject& aObject, double aDistance)
    {
    HandleItem(aObject.GeoCodeItem(m_locale), aDistance, false);
    if (*aObject.LayerName() == "postcode")
        {
        // A post code also names its post town or district.
        GeoCodeItem place;
        place.type = KGeoCodeBorough;
        // The label is preferred; the "_p" attribute is read only when there is no label. The
        // borough item is at the post code's own distance.
        place.name = aObject.Label();
        if (place.name.Length() == 0)
            place.name = Attribute(aObject, "_p");
        HandleItem(place, aDistance, false);
        }
    }

void TAddressHelper::HandleAddr(const MapObject& aObject, GeoCodeType aType, double aDistance)
    {
    TAddressAttributes attributes;
    attributes.Read(aObject, m_locale, false);
    // This snapshot reveals whether HandleItem took this object's post code. If it did, the
    // object's street and city are applied at distance 0. That beats anything at a positive
    // distance and also blocks later road items in ChooseField.
    const String postCode = m_address.postCode;
    HandleItem(attributes.Item(aType), aDistance, false);
    // An object whose post code was taken speaks for its own street and city.
    const double distance = m_address.postCode != postCode ? 0 : aDistance;
    if (attributes.street.Length() && m_roadDistance > distance)
        {
        m_address.street = attributes.street;
        m_roadDistance = distance;
        // Marks the street as a residential road, so a later road item can replace it only with a
        // higher type, and only while the distance is positive.
        m_roadType = KGeoCodeResidentialRoad;
        }
    if (attributes.city.Length() && m_localityDistance > distance)
        {
        m_address.locality = attributes.city;
        m_localityDistance = distance;
        // Rank 0 is the best rank, so only a nearer item of rank 0 can replace this city through
        // ChooseField.
        m_localityRank = 0;
        }
    }

void TAddressHelper::HandleRoad(const MapObject* aRoad, const MapObject* aNamedRoad, double aDistance)
    {
    if (!aRoad)
        return;
    GeoCodeItem item = aRoad->GeoCodeItem(m_locale);
    // An unnamed road that is not the named one gets a bracketed label built from its feature type
    // name. When a named road exists, " near " and that road's name are appended, so the street is
    // never left blank.
    if (aRoad != aNamedRoad && item.name.Length() == 0 && IsRoad(item.type))
        {
        std::string name = "[unnamed " + FeatureTypeName(aRoad->FeatureInfo().Type()) + "]";
        item.name = String(name);
        if (aNamedRoad)
            {
            item.name.Append(String(" near "));
            item.name.Append(aNamedRoad->GeoCodeItem(m_locale).name);
            }
        }
    HandleItem(item, aDistance, false);
    }

void TAddressHelper::GetBuildingAddress(const Point* aPoint, double aDistance)
    {
    TAddressAttributes attributes;
    // For a polygon, the nearest address or building point inside it (measured from aPoint, or
    // else from the centre) is read first. The polygon's own attributes are read after that and
    // only fill gaps.
    if (m_primary->Type() == MapObjectType::KPolygon && m_candidates)
        {
        const Point2<double> reference = aPoint ? Point2<double>(aPoint->x, aPoint->y) : m_primary->Center();
        const MapObject* nearest = nullptr;
        double nearestDistance = KFar;
        for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
            {
            const GeoCodeType type = AddressObjectInfo(*candidate).type;
            if (candidate->Type() != MapObjectType::KPoint || (type != KGeoCodeAddress && type != KGeoCodeBuilding))
                continue;
            const std::optional<Point> p = FirstPoint(*candidate);
            if (!p || !m_primary->Contains(p->x, p->y))
                continue;
            const double distance = std::hypot(p->x - reference.x, p->y - reference.y);
            if (distance < nearestDistance)
                {
                nearest = candidate.get();
                nearestDistance = distance;
                }
            }
        // A building point's attributes are the building's own; an address point only fills gaps.
        if (nearest)
            attributes.Read(*nearest, m_locale, AddressObjectInfo(*nearest).type == KGeoCodeBuilding);
        }
    attributes.Read(*m_primary, m_locale, false);
    HandleItem(attributes.Item(KGeoCodeBuilding), aDistance, false);
    // The street and city are applied only when the post code now held equals the one read here,
    // meaning HandleItem kept this building's code.
    if (m_address.postCode == attributes.postCode)
        {
        if (attributes.street.Length())
            m_address.street = attributes.street;
        if (attributes.city.Length())
            {
            m_address.locality = attributes.city;
            m_localityDistance = 0;
            m_localityRank = 0;
            }
        }
    }

void TAddressHelper::FindRoadAndAddressPoint(const MapObject*& aBuildingPolygon)
    {
    // Non-point objects wider than 1000 m are skipped. Only named candidates nearer than
    // KNearbyLimit are considered.
    if (m_primary->Type() != MapObjectType::KPoint && SizeAcross(*m_primary) > KMaxObjectSize)
        return;
    const MapObject* address = nullptr;
    double addressScore = KFar;
    const MapObject* road = nullptr;
    double roadDistance = KFar;
    const MapObject* namedRoad = nullptr;
    double namedRoadDistance = KFar;
    for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
        {
        const TAddressObjectInfo info = AddressObjectInfo(*candidate);
        if (!info.hasName || info.distance >= KNearbyLimit)
            continue;
        const FeatureInfo featureInfo = candidate->FeatureInfo();
        if (featureInfo.Type() == KAddressFeature)
            {
            // Without a building polygon, every address point scores 1000000 plus its distance, so
            // the nearest one wins.
            double score = KOutsideBuilding + info.distance;
            if (aBuildingPolygon)
                {
                const double distance = candidate->DistanceFrom(*aBuildingPolygon, nullptr, nullptr, nullptr);
                // An address point inside the building scores its plain distance, and one outside
                // scores 1000000 plus its distance from the polygon. For example, a point 80 m
                // away but inside scores 80, and beats a point 3 from the edge outside, which
                // scores 1000003.
                score = distance <= 0 ? info.distance : KOutsideBuilding + distance;
                }
            if (score < addressScore)
                {
                address = candidate.get();
                addressScore = score;
                }
            }
        else if (featureInfo.RouteClass() == 1 || featureInfo.RouteClass() == 3)
            {
            const double distance = m_primary->DistanceFrom(*candidate, nullptr, nullptr, nullptr);
            if (distance < roadDistance)
                {
                road = candidate.get();
                roadDistance = distance;
                }
            const bool named = candidate->Label().Length() || Attribute(*candidate, KRefAttribute).Length();
            if (named && distance < namedRoadDistance)
                {
                namedRoad = candidate.get();
                namedRoadDistance = distance;
                }
            }
        }
    // The named road is used when it is within 50 map units, and otherwise the nearest road,
    // labelled as near the named one. For example, with an unnamed road 10 away and a named one 40
    // away, the named road is used. Either way, the nearest road's distance is passed.
    HandleRoad(namedRoadDistance <= KNamedRoadReach ? namedRoad : road, namedRoad, roadDistance);
    if (address)
        HandleAddr(*address, m_primaryItem.type, addressScore);
    }

void TAddressHelper::FindPlace(const MapObject* aAdminArea)
    {
    struct TSlot
        {
        const MapObject* place = nullptr;
        double distance;
        void Offer(const MapObject& aPlace, double aDistance)
            {
            if (aDistance < distance)
                {
                place = &aPlace;
                distance = aDistance;
                }
            }
        };
    // Cities and towns compete in one slot, villages and hamlets in another, suburbs and
    // neighbourhoods in a third; a point stands for a place whose edge lies some way from it.
    TSlot city { nullptr, 15000 };
    // Each starting distance caps its slot: a place is offered only if its adjusted distance is
    // below the cap, for example under 3000 for villages and hamlets.
    TSlot village { nullptr, 3000 };
    TSlot suburb { nullptr, 1500 };
    const GeoCodeType primaryType = m_primaryItem.type;
    for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
        {
        // Candidates without geometry or without a name in the locale are skipped.
        if (candidate->Contours() == 0 || candidate->StringAttributeForLocale(Text(), m_locale).Length() == 0)
            continue;
        const FeatureType type = candidate->FeatureInfo().Type();
        if (type != KCityFeature && type != KTownFeature && type != KVillageFeature && type != KHamletFeature &&
            type != KSuburbFeature && type != KNeighbourhoodFeature)
            continue;
        if (aAdminArea)
            {
            const std::optional<Point> p = FirstPoint(*candidate);
            // With an admin area, a place counts only if its first point lies inside that area.
            if (!p || !aAdminArea->Contains(p->x, p->y))
                continue;
            }
        const bool point = candidate->Type() == MapObjectType::KPoint;
        double d = AddressObjectInfo(*candidate).distance;
        // For point places, the radius is subtracted and the result floored at 1. For example, a
        // city point 5000 away gives 2000, and a town point 1200 away gives 1.
        auto edge = [point, &d](double aRadius) { return point ? std::max(d - aRadius, 1.0) : d; };
        if (type == KCityFeature)
            city.Offer(*candidate, edge(3000));
        else if (type == KTownFeature && primaryType <= KGeoCodeIsland)
            city.Offer(*candidate, edge(1500));
        else if (type == KVillageFeature && primaryType <= KGeoCodeNeighbourhood)
            village.Offer(*candidate, edge(250));
        else if (type == KHamletFeature && primaryType <= KGeoCodeNeighbourhood)
            village.Offer(*candidate, d);
        else if ((type == KSuburbFeature || type == KNeighbourhoodFeature) && primaryType < KGeoCodeNeighbourhood)
            suburb.Offer(*candidate, d);
        }
    // Without a village, its distance is KFar, so the suburb and the city are both handled
    // whenever they were found.
    const double villageDistance = village.place ? village.distance : KFar;
    const double cityDistance = city.place ? city.distance : KFar;
    if (suburb.place && suburb.distance < villageDistance)
        HandleItem(*suburb.place, suburb.distance);
    // A village that is no farther than the city is handled. A city is handled only when it is
    // nearer than the village, so village 800 and city 2000 yield only the village.
    if (village.place && cityDistance >= villageDistance)
        HandleItem(*village.place, village.distance);
    if (city.place && city.distance < villageDistance)
        HandleItem(*city.place, city.distance);
    }

void TAddressHelper::GetAddress(bool aPointMode)
    {
    if (!m_primary)
        return;
    const GeoCodeType primaryType = m_primaryItem.type;

    // The primary object.
    bool localityKnown = false;
    const MapObject* buildingPolygon = nullptr;
    if (aPointMode)
        {
        // In point mode, a locality the caller already set suppresses FindPlace, and only a land
        // feature's own name is taken.
        localityKnown = m_address.locality.Length() > 0;
        if (primaryType == KGeoCodeLandFeature)
            HandleItem(m_primaryItem, 0, true);
        }
    else
        {
        if (primaryType >= KGeoCodeFarm)
            HandleItem(m_primaryItem, 0, true);
        // The object's own address attributes are read at distance 0. With AsSuburb, locality,
        // hamlet and village types are treated as suburbs.
        HandleAddr(*m_primary, AsSuburb(primaryType), 0);
        if (m_primary->Type() == MapObjectType::KPolygon && primaryType == KGeoCodeBuilding)
            buildingPolygon = m_primary;
        }

    // The areas that enclose it; the smallest administrative area bounds the places below.
    const MapObject* adminArea = nullptr;
    GeoCodeType adminType = KGeoCodeContinent;
    if (m_candidates)
        for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
            {
            // Only polygons at distance 0 or less are taken as enclosing areas.
            if (candidate->Type() != MapObjectType::KPolygon || AddressObjectInfo(*candidate).distance > 0)
                continue;
            GeoCodeItem item = candidate->GeoCodeItem(m_locale);
            if (!aPointMode && !buildingPolygon && item.type == KGeoCodeBuilding && m_primary->Type() == MapObjectType::KPoint)
                buildingPolygon = candidate.get();
            // Only named areas of a higher type than the primary are kept. Among those of county
            // type or above, the lowest type becomes the admin area that bounds FindPlace.
            if (item.type <= primaryType || item.name.Length() == 0)
                continue;
            if (item.type >= KGeoCodeCounty && item.type < adminType)
                {
                adminArea = candidate.get();
                adminType = item.type;
                }
            // The area's post code is cleared, so enclosing areas never supply the post code.
            item.postcode = String();
            HandleItem(item, 0, false);
            }

    // Nearby roads and address points are sought for typed objects below road types, for land and
    // water features, and for unnamed roads of type 16 or lower.
    if (m_candidates && !aPointMode && primaryType != 0 &&
        (primaryType < KGeoCodeFirstRoad || primaryType == KGeoCodeLandFeature || primaryType == KGeoCodeWaterFeature ||
         (primaryType <= 16 && IsRoad(primaryType) && m_primaryItem.name.Length() == 0)))
        FindRoadAndAddressPoint(buildingPolygon);

    if (m_candidates && !localityKnown && primaryType < KGeoCodeCity && primaryType != KGeoCodeIsland)
        FindPlace(adminArea);

    // Finishing.
    if (m_address.locality.Length() == 0 && m_address.subLocality.Length())
        {
        m_address.locality = m_address.subLocality;
        m_address.subLocality = String();
        m_localityRank = 1;
        }
    GetAddressPartsFromPostCode();
    // When the primary has no house number, the enclosing building's number is appended: "Rose
    // Cottage" becomes "Rose Cottage, 12".
    if (buildingPolygon && primaryType < KGeoCodeFarm && Attribute(*m_primary, "addr:housenumber").Length() == 0)
        if (const Text number = Attribute(*buildingPolygon, "addr:housenumber"); number.Length())
            {
            if (m_address.building.Length())
                m_address.building.Append(String(", "));
            m_address.building.Append(number);
            }
    // Objects of farm type or above keep no building part. Otherwise a street makes the feature
    // redundant.
    if (primaryType >= KGeoCodeFarm)
        m_address.building = String();
    else if (m_address.street.Length())
        m_address.feature = String();
    // Road primaries with a street also lose the feature, whichever branch above ran.
    if (primaryType >= KGeoCodeFootpath && primaryType <= KGeoCodeLastRoad && m_address.street.Length())
        m_address.feature = String();
    }

void TAddressHelper::GetAddressPartsFromPostCode()
    {
    if (!m_candidates)
        return;
    const MapObject* postCode = nullptr;
    int32_t distance = INT32_MAX;
    for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
        {
        const FeatureType type = candidate->FeatureInfo().Type();
        const int32_t d = AddressObjectInfo(*candidate).distance;
        // The nearest post-code candidate wins; on equal distances the first one in the list
        // stays.
        if (type == KPostcodeFeature && (!postCode || d < distance))
            {
            postCode = candidate.get();
            distance = d;
            }
        }
    if (!postCode)
        return;
    HandleItem(*postCode, distance);
    // A post-code area that contains the object is detailed by a matching point inside it. A point
    // is used directly. An area at a positive distance adds nothing beyond HandleItem.
    if (distance == 0 && postCode->Type() == MapObjectType::KPolygon)
        {
        // An area of a post code is detailed by the post-code point inside it with the same code.
        const Text code = Attribute(*postCode, "pco");
        for (const std::unique_ptr<MapObject>& candidate: *m_candidates)
            if (candidate->Type() == MapObjectType::KPoint && Attribute(*candidate, "pco") == code &&
                candidate->DistanceFrom(*postCode, nullptr, nullptr, nullptr) <= 0)
                {
                UseFullPostCodeData(m_address, *candidate, m_localityRank);
                return;
                }
        }
    else if (postCode->Type() == MapObjectType::KPoint)
        UseFullPostCodeData(m_address, *postCode, m_localityRank);
    }

void TAddressHelper::UseFullPostCodeData(Address& aAddress, const MapObject& aObject, int aLocalityRank) const
    {
    // These attributes supply the country code, post town and the two administrative levels.
    const Text country = Attribute(aObject, "_c");
    const Text postTown = Attribute(aObject, "_p");
    const Text adminArea = Attribute(aObject, "_a1");
    const Text subAdminArea = Attribute(aObject, "_a2");
    // British post towns are postal, not places people give as their town.
    const bool british = country == "GB";
    // The country is filled only when empty, converted from its code and title-cased with the
    // title-case word list.
    if (country.Length() && aAddress.country.Length() == 0)
        {
        aAddress.country = CodeToCountry(country);
        aAddress.country.SetCase(LetterCase::KTitle, m_titleCaseWords);
        }
    if (postTown.Length() && !british)
        {
        // The old locality moves to the sub-locality when its rank is not 2, it differs from the
        // post town, and no sub-locality is held.
        if (aLocalityRank != 2 && aAddress.locality != postTown && aAddress.subLocality.Length() == 0)
            aAddress.subLocality = aAddress.locality;
        aAddress.locality = postTown;
        }
    // Both administrative areas only fill empty fields.
    if (aAddress.adminArea.Length() == 0 && adminArea.Length())
        aAddress.adminArea = adminArea;
    if (aAddress.subAdminArea.Length() == 0 && subAdminArea.Length())
        {
        aAddress.subAdminArea = subAdminArea;
        const String county(" County");
        if (british && aAddress.subAdminArea.Length() >= county.Length() &&
            aAddress.subAdminArea.Last(county.Length()) == county)
            aAddress.subAdminArea = aAddress.subAdminArea.First(aAddress.subAdminArea.Length() - county.Length());
        }
    }

bool TAddressHelper::GetAddressFast()
    {
    // The primary object's own attributes are read at distance 0, and its post-code attributes are
    // applied after them.
    const GeoCodeType type = AsSuburb(m_primaryItem.type);
    HandleAddr(*m_primary, type, 0);
    UseFullPostCodeData(m_address, *m_primary, m_localityRank);
    const Address& a = m_address;
    // The address is complete for county types and above. Above road types it needs a locality,
    // and for lower types both a street and a locality. In every case at least one of the island,
    // the two administrative areas or the country must also be present.
    bool complete = type >= KGeoCodeCounty || (type > KGeoCodeLastRoad ? a.locality.Length() > 0 : a.street.Length() && a.locality.Length());
    complete = complete && (a.island.Length() || a.subAdminArea.Length() || a.adminArea.Length() || a.country.Length());
    return complete;
    }

} // namespace HalvorineCore
