#include "search/reverse_geocode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "search/address_helper.h"

namespace HalvorineCore {

namespace {

/** One layer query around the position: the half-side of its square in map units, and the scale. */
struct TAddressQuery
    {
    const char* layer;
    int32_t halfSide;
    int32_t scale;
    };

constexpr TAddressQuery KAddressQueries[] =
    {
    { "address/", 3200, 2500 }, { "building/", 3200, 2500 },
    { "amenity/", 8000, 2500 }, { "tourism/", 8000, 2500 }, { "road/", 8000, 2500 }, { "railway/", 8000, 2500 }, { "path/", 8000, 2500 },
    { "land/", 32000, 25000 }, { "waterway/", 32000, 25000 },
    { "place/minor", 96000, 25000 },
    { "outline/", 480000, 250000 }, { "boundary/", 480000, 250000 }, { "place/major", 480000, 250000 }, { "postcode", 480000, 250000 },
    };

// A named road this near (metres) is the street rather than a nearer unnamed one.
constexpr int32_t KNamedRoadReach = 51;
// A small area (a park, a car park) is what the position is at, rather than a building, when no
// building is nearer than KBuildingMargin metres and the area is nearer than the named road by
// more than KAreaMargin. Areas larger than KLargeArea (m²) serve only when nothing smaller does.
constexpr int32_t KBuildingMargin = 11;
constexpr int32_t KAreaMargin = 10;
constexpr double KLargeArea = 100000;
// The size given to an area that is not a polygon.
constexpr double KNonPolygonSize = 10000;

int32_t Clamped(int64_t aValue)
    {
    return int32_t(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX));
    }

bool HasName(const MapObject& aObject)
    {
    unsigned position = 0;
    Text key, value;
    while (aObject.NextStringAttribute(position, key, value))
        {
        if (key.Length() == 0 ? value.Length() > 0
                              : key.First(5) == "name:" || key == "ref" || key == "addr:housename" || key == "addr:housenumber")
            return true;
        }
    return false;
    }

/** The nearest point, halves away from zero, held within the 32-bit plane. */
Point Nearest(const Point2<double>& aPoint)
    {
    return Point(SaturatedRound(aPoint.x), SaturatedRound(aPoint.y));
    }

/** Whether two roads are one street: the same object, or the same name (a copy in another map, another piece of the way). */
bool SameStreet(const MapObject& aRoad1, const MapObject& aRoad2)
    {
    return &aRoad1 == &aRoad2 || (aRoad1.Label().Length() && aRoad1.Label() == aRoad2.Label());
    }

/**
Whether of two candidates as near in whole metres the first goes before the second: it is nearer,
or as near and first by name. Ties are so broken by what the objects are, not by the order in
which the maps and their objects come.
*/
bool Before(const MapObject& aObject, const MapObject& aOther, const Point2<double>& aPoint)
    {
    const double distance = aObject.DistanceFromPoint(aPoint, nullptr, nullptr, nullptr, nullptr, false);
    const double other = aOther.DistanceFromPoint(aPoint, nullptr, nullptr, nullptr, nullptr, false);
    if (distance != other)
        return distance < other;
    return aObject.StringAttributes().Compare(aOther.StringAttributes()) < 0;
    }

/** The nearest candidate of a kind and its distance in whole metres. */
struct TNearest
    {
    const MapObject* object = nullptr;
    int32_t distance = INT32_MAX;

    void Offer(const MapObject& aObject, int32_t aDistance, const Point2<double>& aPoint)
        {
        if (aDistance > distance || (aDistance == distance && (!object || !Before(aObject, *object, aPoint))))
            return;
        object = &aObject;
        distance = aDistance;
        }
    };

/** The nearest area of a size class: the nearest, and of equally near ones the smallest. */
struct TNearestArea: TNearest
    {
    double size = 0;

    void Offer(const MapObject& aObject, int32_t aDistance, double aSize)
        {
        if (object && (aDistance > distance || (aDistance == distance && aSize >= size)))
            return;
        object = &aObject;
        distance = aDistance;
        size = aSize;
        }
    };

double AreaSize(const MapObject& aArea)
    {
    if (aArea.Type() != MapObjectType::KPolygon)
        return KNonPolygonSize;
    Result error;
    const double area = aArea.Area(error);
    if (error != KErrorNone)
        throw error;
    return area;
    }

/** The named way nearest to the building, of a footpath or road kind; of equally near ones the first by name. */
const MapObject* WayNearestTo(const MapObject& aBuilding, const std::vector<std::unique_ptr<MapObject>>& aCandidates)
    {
    const MapObject* nearest = nullptr;
    double nearestDistance = 0;
    for (const std::unique_ptr<MapObject>& candidate: aCandidates)
        {
        const TAddressObjectInfo info = AddressObjectInfo(*candidate);
        if (!info.hasName || info.type < KGeoCodeFootpath || info.type > KGeoCodeLastRoad)
            continue;
        const double distance = aBuilding.DistanceFrom(*candidate, nullptr, nullptr, nullptr);
        if (!nearest || distance < nearestDistance ||
            (distance == nearestDistance && candidate->StringAttributes().Compare(nearest->StringAttributes()) < 0))
            {
            nearest = candidate.get();
            nearestDistance = distance;
            }
        }
    return nearest;
    }

} // namespace

std::vector<std::unique_ptr<MapObject>> LoadObjectsNeededToGetAddress(const std::vector<CMapDataBase*>& aDataBases, const Point& aPoint)
    {
    MultiLayerDataParam query;
    for (const TAddressQuery& entry: KAddressQueries)
        {
        LayerDataParam param;
        param.layer = String(entry.layer);
        param.clip = ClipRegion(Rect(Clamped(int64_t(aPoint.x) - entry.halfSide), Clamped(int64_t(aPoint.y) - entry.halfSide),
                                     Clamped(int64_t(aPoint.x) + entry.halfSide), Clamped(int64_t(aPoint.y) + entry.halfSide)));
        param.clipOperation = 1;
        param.scale = entry.scale;
        param.purpose = KDrawingPurpose;
        query.push_back(std::move(param));
        }

    std::vector<std::unique_ptr<MapObject>> candidates;
    const MapObjectCallback collect = [&candidates](std::unique_ptr<MapObject> aObject)
        {
        candidates.push_back(std::move(aObject));
        return true;
        };
    for (CMapDataBase* dataBase: aDataBases)
        dataBase->LoadObjects(collect, query, nullptr, nullptr);

    const Point2<double> point(aPoint.x, aPoint.y);
    size_t kept = 0;
    for (std::unique_ptr<MapObject>& object: candidates)
        {
        if (object->Type() == MapObjectType::KArray)
            continue;
        // Some kinds of database hand over whole objects where others clip them to the square
        // asked for; clipping here makes what lies beyond the square count alike from all.
        if (const uint32_t index = object->UserData().High(); index < query.size())
            {
            std::unique_ptr<MapObject> clipped;
            if (object->Clip(query[index].clip.Bounds(), clipped, nullptr, false))
                {
                if (!clipped)
                    continue;
                object = std::move(clipped);
                }
            }
        TAddressObjectInfo info;
        info.type = object->GeoCodeType();
        info.hasName = HasName(*object);
        if (info.type <= 1 || (!info.hasName && info.type != KGeoCodeBuilding && info.type != KGeoCodePostcode &&
                               (info.type < KGeoCodeFirstRoad || info.type > KGeoCodeLastRoad)))
            continue;
        const double metres = object->DistanceFromPoint(point, nullptr, nullptr, nullptr, nullptr, false) * 0.03125;
        info.distance = int32_t(std::min(metres, double(INT32_MAX)));
        object->SetUserData(info.UserData());
        candidates[kept++] = std::move(object);
        }
    candidates.resize(kept);
    return candidates;
    }

Address ReverseGeocode(const std::vector<CMapDataBase*>& aDataBases, const Point& aPoint, bool aFullAddress, const TGeocodeParam& aParam)
    {
    const std::vector<std::unique_ptr<MapObject>> candidates = LoadObjectsNeededToGetAddress(aDataBases, aPoint);

    TNearest building, road, namedRoad, footpath;
    TNearestArea smallArea, largeArea;
    // The distance of the second-nearest road: of the roads found, the nearest that is farther
    // than the nearest, whatever order they came in.
    int32_t secondRoadDistance = INT32_MAX;
    const Point2<double> point(aPoint.x, aPoint.y);
    for (const std::unique_ptr<MapObject>& candidate: candidates)
        {
        const TAddressObjectInfo info = AddressObjectInfo(*candidate);
        const GeoCodeType type = info.type;
        if ((type == KGeoCodeAddress && candidate->Type() == MapObjectType::KPoint) || type == KGeoCodeBuilding)
            building.Offer(*candidate, info.distance, point);
        else if (type >= KGeoCodeFirstRoad && type <= KGeoCodeLastRoad)
            {
            if (candidate->FeatureInfo().Tunnel())
                continue;
            const int32_t nearest = road.distance;
            road.Offer(*candidate, info.distance, point);
            if (info.distance < nearest)
                secondRoadDistance = nearest;
            else if (info.distance > nearest && info.distance < secondRoadDistance)
                secondRoadDistance = info.distance;
            if (info.hasName)
                namedRoad.Offer(*candidate, info.distance, point);
            }
        else if (type == KGeoCodeLandFeature || type == KGeoCodeWaterFeature || type == KGeoCodeFarm)
            {
            const double size = AreaSize(*candidate);
            (size > KLargeArea ? largeArea : smallArea).Offer(*candidate, info.distance, size);
            }
        else if (type == KGeoCodeFootpath)
            footpath.Offer(*candidate, info.distance, point);
        }

    const TNearest& roadUsed = namedRoad.object && namedRoad.distance < KNamedRoadReach ? namedRoad : road;
    // A building beyond the second road belongs to another street than the position.
    const int32_t buildingDistance = building.distance;
    if (building.object && building.distance > secondRoadDistance)
        building = TNearest();

    Address address;
    TAddressHelper helper(&candidates, address, aParam.locale, aParam.titleCaseWords);
    const MapObject* addressObject = nullptr;
    if (building.object)
        {
        helper.Set(*building.object);
        helper.GetBuildingAddress(&aPoint, building.distance);
        if (address.building.Length())
            addressObject = building.object;
        }
    if (addressObject && building.distance > 0 && namedRoad.object && address.street != namedRoad.object->Label())
        {
        // The building names another street than the position's: it stands on the position's
        // street only if that street is also the one nearest to it.
        const MapObject* way = WayNearestTo(*building.object, candidates);
        if (!way || !SameStreet(*way, *namedRoad.object))
            {
            address.Clear();
            helper.Reset();
            addressObject = nullptr;
            }
        }
    if (smallArea.object && buildingDistance >= KBuildingMargin &&
        int64_t(smallArea.distance) + KAreaMargin < int64_t(namedRoad.distance))
        {
        address.building = String();
        addressObject = smallArea.object;
        }

    const MapObject* primary = addressObject;
    if (!primary)
        primary = footpath.distance < road.distance ? footpath.object : roadUsed.object;
    if (!primary)
        primary = smallArea.object;
    if (!primary)
        primary = largeArea.object;
    std::unique_ptr<MapObject> position;
    if (!primary)
        {
        const std::shared_ptr<Projection> projection = aDataBases.empty() ? nullptr : aDataBases.front()->Projection();
        position = std::make_unique<CBasicMapObject>(aPoint, RefCountedString("_position"), projection, 0, 0);
        position->SetFeatureInfo(FeatureInfo(LetterFeatureType("pos")));
        primary = position.get();
        }
    helper.Set(*primary);

    if (address.street.Length() == 0)
        {
        if (roadUsed.object && primary != footpath.object)
            helper.HandleRoad(roadUsed.object, namedRoad.object, road.distance);
        else
            helper.HandleRoad(footpath.object, nullptr, footpath.distance);
        }
    if (aFullAddress)
        helper.GetAddress(true);
    return address;
    }

Address ReverseGeocode(const std::vector<CMapDataBase*>& aDataBases, const MapObject& aObject, const TGeocodeParam& aParam)
    {
    const std::vector<std::unique_ptr<MapObject>> candidates = LoadObjectsNeededToGetAddress(aDataBases, Nearest(aObject.Center()));
    Address address;
    TAddressHelper helper(&candidates, address, aParam.locale, aParam.titleCaseWords);
    helper.Set(aObject);
    helper.GetAddress(false);
    return address;
    }

Address ReverseGeocodeFast(bool& aSuccess, const MapObject& aObject, const TGeocodeParam& aParam)
    {
    Address address;
    TAddressHelper helper(nullptr, address, aParam.locale, aParam.titleCaseWords);
    helper.Set(aObject);
    aSuccess = helper.GetAddressFast();
    return address;
    }

} // namespace HalvorineCore
