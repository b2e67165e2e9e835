// Warnings of objects near the vehicle through the framework: the warnings set in the navigator,
// copies of what it found, and the found objects shown in the in-memory map's layer "nearby".

#include "framework/framework.h"

#include <utility>

#include "core/outcome.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "navigation/navigator.h"

namespace HalvorineCore {

namespace {

const String TheNearbyLayer("nearby");

/** The level of the objects shown, under the route's. */
constexpr unsigned KNearbyLevel = 6;

/** Whether the vehicle-type warning found the object: the high half of its user data says so. */
bool FoundByVehicleTypeWarning(const MapObject& aObject)
    {
    return (uint64_t(aObject.UserData().Value()) >> 32) == 1;
    }

/** The radius in metres of the band an object is shown as; 0 shows it as it is. */
double NearbyObjectRadius(const MapObject& aObject)
    {
    switch (aObject.Type())
        {
        case MapObjectType::KPoint:
            return 8;
        case MapObjectType::KLine:
            return 4;
        default:
            return 0;
        }
    }

} // namespace

uint32_t Framework::SetNearbyObjectWarning(Result& aResult, uint32_t aId, const String& aLayers, const String& aCondition,
                                           double aMaxDistance, uint32_t aMaxObjectCount)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    uint32_t id = 0;
    bool changed = false;
    aResult = Outcome([&]
        {
        CreateNavigator();
        id = m_navigator->SetNearbyObjectWarning(aId, aLayers, aCondition, aMaxDistance, aMaxObjectCount, changed);
        });
    if (!aResult && changed)
        aResult = Outcome([&] { AddNearbyObjectsToMap(); });
    return id;
    }

uint32_t Framework::SetVehicleTypeWarning(Result& aResult, double aMaxDistance, uint32_t aMaxObjectCount)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    uint32_t id = 0;
    bool changed = false;
    aResult = Outcome([&]
        {
        CreateNavigator();
        id = m_navigator->SetVehicleTypeWarning(aMaxDistance, aMaxObjectCount, changed);
        });
    if (!aResult && changed)
        aResult = Outcome([&] { AddNearbyObjectsToMap(); });
    return id;
    }

bool Framework::DeleteNearbyObjectWarning(uint32_t aId)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    ApplyMapChanges();
    if (!m_navigator)
        return false;
    bool changed = false;
    const bool deleted = m_navigator->DeleteNearbyObjectWarning(aId, changed);
    // The answer stands even when the objects left cannot be shown.
    if (changed)
        Outcome([&] { AddNearbyObjectsToMap(); });
    return deleted;
    }

bool Framework::ClearNearbyObjectWarnings()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    ApplyMapChanges();
    if (!m_navigator || !m_navigator->ClearNearbyObjectWarnings())
        return false;
    Outcome([&] { AddNearbyObjectsToMap(); });
    return true;
    }

std::vector<std::unique_ptr<MapObject>> Framework::CopyNearbyObjects()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    std::vector<std::unique_ptr<MapObject>> copies;
    ApplyMapChanges();
    if (!m_navigator)
        return copies;
    const std::shared_ptr<const NearbyObjectList> objects = m_navigator->NearbyObjects();
    for (const std::unique_ptr<MapObject>& object: *objects)
        {
        Result result = KErrorNone;
        if (std::unique_ptr<MapObject> copy = object->Copy(result))
            copies.push_back(std::move(copy));
        }
    return copies;
    }

void Framework::AddNearbyObjectsToMap()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    uint64_t count = 0;
    std::vector<uint64_t> shown = std::exchange(m_nearby_object_ids, { });
    m_map_data_set->DeleteMapObjectArray(KMemoryMapHandle, shown.data(), unsigned(shown.size()), count, String());
    if (!m_navigator)
        return;
    const std::shared_ptr<const NearbyObjectList> objects = m_navigator->NearbyObjects();
    for (const std::unique_ptr<MapObject>& object: *objects)
        {
        String attributes(object->StringAttributes());
        attributes.SetAttribute(String("_warning"), String(FoundByVehicleTypeWarning(*object) ? "1" : "0"));
        FeatureInfo featureInfo = object->FeatureInfo();
        featureInfo.SetField(FeatureInfo::KLevel, KNearbyLevel);
        uint64_t id = 0;
        if (const Result result = InsertCopyOfMapObject(KMemoryMapHandle, TheNearbyLayer, *object, NearbyObjectRadius(*object),
                                                        CoordType::KMapMeters, id, true, &attributes, &featureInfo))
            throw result;
        m_nearby_object_ids.push_back(id);
        }
    }

} // namespace HalvorineCore
