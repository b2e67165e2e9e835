/*
 * Keeps warnings by id and, on each update, searches every warning's layers in a square about the
 * position, one database at a time. It keeps each database's nearest objects up to the warning's
 * count and tags each object with its database index. For the vehicle-type warning it then drops
 * roads the vehicle may use. Update builds a fresh list, sorts and deduplicates it, and publishes
 * it by replacing the shared pointer, so earlier holders keep their list.
 */
#include "navigation/nearby_object_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/road_type.h"
#include "routing/route_profile.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

/** More objects than this from one database and warning are not looked at. */
constexpr size_t KMaxGathered = 1024;
constexpr uint32_t KDefaultCount = 32;
constexpr double KDefaultVehicleTypeDistance = 1000;
// Caps distances before conversion to int64, so an infinite distance stays in range.
constexpr double KFarthest = 9.0e18;

} // namespace

CNearbyObjectManager::CNearbyObjectManager(std::shared_ptr<CMap> aMap):
    m_map(std::move(aMap)),
    m_objects(std::make_shared<NearbyObjectList>())
    {
    }

// For id 0, the search starts at m_nextId and skips 0 and ids in use. For example, with 1 and 2
// taken and m_nextId 1, it returns 3 and sets m_nextId to 4. A nonzero id replaces any warning
// with that id and leaves m_nextId alone.
uint32_t CNearbyObjectManager::SetWarning(uint32_t aId, const CNearbyObjectWarning& aWarning)
    {
    if (aId == 0)
        {
        aId = m_nextId;
        while (aId == 0 || m_warnings.count(aId))
            aId++;
        m_nextId = aId + 1;
        }
    m_warnings[aId] = aWarning;
    return aId;
    }

uint32_t CNearbyObjectManager::SetVehicleTypeWarning(double aMaxDistance, uint32_t aMaxCount)
    {
    if (aMaxDistance <= 0)
        aMaxDistance = KDefaultVehicleTypeDistance;
    // Only the first vehicle-type warning in id order is updated.
    for (auto& [id, warning]: m_warnings)
        if (warning.vehicleTypeWarning)
            {
            warning.maxDistance = aMaxDistance;
            warning.maxCount = aMaxCount;
            return id;
            }
    CNearbyObjectWarning warning;
    warning.layers = String("road/");
    // Roads that carry a restriction for other vehicles: weight, size or load limits.
    warning.condition = String("(Type & 0x20000000) != 0");
    warning.vehicleTypeWarning = true;
    warning.maxDistance = aMaxDistance;
    warning.maxCount = aMaxCount;
    return SetWarning(0, warning);
    }

bool CNearbyObjectManager::DeleteWarning(uint32_t aId)
    {
    return m_warnings.erase(aId) != 0;
    }

void CNearbyObjectManager::ClearObjects()
    {
    m_objects = std::make_shared<NearbyObjectList>();
    }

bool CNearbyObjectManager::Clear()
    {
    // The result reports the list as it was before clearing.
    const bool hadObjects = !m_objects->empty();
    ClearObjects();
    m_warnings.clear();
    return hadObjects;
    }

bool CNearbyObjectManager::Update(const Point& aPosition, const VehicleType& aVehicle)
    {
    const std::shared_ptr<const NearbyObjectList> old = m_objects;
    auto list = std::make_shared<NearbyObjectList>();
    for (const auto& [id, warning]: m_warnings)
        GetNearbyObjects(warning, aPosition, aVehicle, *list);

    // Objects are equal only when both id and user data match. The user data holds the database
    // index and the warning kind, so one id from two databases stays twice.
    auto key = [](const std::unique_ptr<MapObject>& aObject) { return std::make_pair(aObject->Id(), aObject->UserData().Value()); };
    std::stable_sort(list->begin(), list->end(), [&key](const auto& aA, const auto& aB) { return key(aA) < key(aB); });
    // std::unique drops only adjacent equal elements; the sort on the same key has made duplicates
    // adjacent.
    list->erase(std::unique(list->begin(), list->end(), [&key](const auto& aA, const auto& aB) { return key(aA) == key(aB); }),
                list->end());
    m_objects = list;

    // Change is judged by keys in sorted order, so fresh objects with the same keys count as no
    // change.
    if (list->size() != old->size())
        return true;
    for (size_t i = 0; i < list->size(); i++)
        if (key((*list)[i]) != key((*old)[i]))
            return true;
    return false;
    }

void CNearbyObjectManager::GetNearbyObjects(const CNearbyObjectWarning& aWarning, const Point& aPosition, const VehicleType& aVehicle,
                                            NearbyObjectList& aList) const
    {
    // A square, so objects up to the root of two times the distance away are found in its corners.
    const int32_t r = Round(aWarning.maxDistance * 32);
    const ClipRegion square(Rect(SaturatedRound(double(aPosition.x) - r), SaturatedRound(double(aPosition.y) - r),
                                 SaturatedRound(double(aPosition.x) + r), SaturatedRound(double(aPosition.y) + r)));
    const size_t before = aList.size();
    const size_t limit = aWarning.maxCount ? aWarning.maxCount : KDefaultCount;
    const std::shared_ptr<CMapDataBaseArray> databases = m_map->MapDataBaseArray();
    for (size_t k = 0; databases && k < databases->size(); k++)
        {
        if (!(*databases)[k])
            continue;
        // Searching one database at a time lets each keep its own limit and lets k be recorded.
        std::vector<CMapDataBase*> one { (*databases)[k].get() };
        NearbyObjectList found;
        FindInLayers(one, aWarning.layers, square, [&found](std::unique_ptr<MapObject> aObject)
            {
            if (found.size() >= KMaxGathered)
                return false;
            found.push_back(std::move(aObject));
            return true;
            }, aWarning.condition.Length() ? &aWarning.condition : nullptr);

        // Distances are computed only when the limit is exceeded. They sit in the user data as a
        // sort key until the tag below overwrites them.
        if (found.size() > limit)
            {
            const Point2<double> position(aPosition.x, aPosition.y);
            for (auto& object: found)
                {
                // An object without points is infinitely far; it sorts last.
                const double distance = object->DistanceFromPoint(position, nullptr, nullptr, nullptr, nullptr, false);
                object->SetUserData(UserData(int64_t(std::min(distance, KFarthest))));
                }
            std::stable_sort(found.begin(), found.end(),
                             [](const auto& aA, const auto& aB) { return aA->UserData().Value() < aB->UserData().Value(); });
            // Keeps the nearest limit objects; the stable sort keeps search order among equal
            // distances.
            found.resize(limit);
            }
        for (auto& object: found)
            {
            UserData data;
            data.SetHigh(aWarning.vehicleTypeWarning ? 1 : 0);
            data.SetLow(uint32_t(k));
            object->SetUserData(data);
            aList.push_back(std::move(object));
            }
        }

    if (aWarning.vehicleTypeWarning)
        {
        auto allowed = [&aVehicle](const std::unique_ptr<MapObject>& aObject)
            {
            return !Router::ForbiddenByOtherAccessFlag(*aObject, aVehicle, nullptr);
            };
        // Only the objects this call appended, from index before on, are filtered. remove_if
        // removes those the vehicle may use, leaving only forbidden roads.
        aList.erase(std::remove_if(aList.begin() + std::ptrdiff_t(before), aList.end(), allowed), aList.end());
        }
    }

} // namespace HalvorineCore
