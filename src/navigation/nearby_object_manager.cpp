#include "navigation/nearby_object_manager.h"

#include <utility>

#include "mapdata/map_object.h"

namespace HalvorineCore {

CNearbyObjectManager::CNearbyObjectManager(std::shared_ptr<CMap> aMap):
    m_map(std::move(aMap)),
    m_objects(std::make_shared<NearbyObjectList>())
    {
    }

void CNearbyObjectManager::ClearObjects()
    {
    m_objects = std::make_shared<NearbyObjectList>();
    }

} // namespace HalvorineCore
