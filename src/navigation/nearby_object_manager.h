// The map objects near the followed position that the application asked to be warned of.
#pragma once

#include <memory>
#include <vector>

namespace HalvorineCore {

class CMap;
class MapObject;

/** The objects found near the position at the last update; a list handed out is never changed. */
using NearbyObjectList = std::vector<std::unique_ptr<MapObject>>;

/**
Keeps the nearby objects of the navigator's map. The warnings that say what to look for, and the
search at each position fix, come with the rest of the warnings; until then the list stays as
the navigator's resets leave it.
*/
class CNearbyObjectManager
    {
    public:
    explicit CNearbyObjectManager(std::shared_ptr<CMap> aMap);

    /** Replaces the list by an empty one; holders of the old list keep it as it was. */
    void ClearObjects();
    std::shared_ptr<const NearbyObjectList> Objects() const { return m_objects; }

    private:
    std::shared_ptr<CMap> m_map;
    std::shared_ptr<const NearbyObjectList> m_objects;
    };

} // namespace HalvorineCore
