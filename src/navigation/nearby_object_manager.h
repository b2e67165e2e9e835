// The map objects near the followed position that the application asked to be warned of: objects
// of chosen layers that meet a condition, and roads that the vehicle may not use.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

class CMap;
class MapObject;
class VehicleType;

/** The objects found near the position at the last update; a list handed out is never changed. */
using NearbyObjectList = std::vector<std::unique_ptr<MapObject>>;

/** What to look for near the position. */
class CNearbyObjectWarning
    {
    public:
    /** Layer names or patterns as the layer search takes them. */
    String layers;
    /** An object condition; empty for every object of the layers. */
    String condition;
    /** Set only on the one warning of roads the vehicle may not use. */
    bool vehicleTypeWarning = false;
    /** Metres about the position. */
    double maxDistance = 0;
    /** Most objects kept per database searched; 0 means 32. */
    uint32_t maxCount = 32;
    };

/**
Keeps the warnings of the navigator and finds their objects near each position. Each object found
carries in its user data, high half, 1 when the vehicle-type warning found it and 0 otherwise, and
in the low half the position of its database in the map's database array.
*/
class CNearbyObjectManager
    {
    public:
    explicit CNearbyObjectManager(std::shared_ptr<CMap> aMap);

    /** Makes or replaces warning aId; for 0 the first free id from the last one chosen on. Returns the id. */
    uint32_t SetWarning(uint32_t aId, const CNearbyObjectWarning& aWarning);
    /**
    Sets the distance (0 or less: 1000 m) and the count of the warning of roads ahead that the
    vehicle may not use, making it on first use. Returns its id.
    */
    uint32_t SetVehicleTypeWarning(double aMaxDistance, uint32_t aMaxCount);
    /** Whether the warning existed. */
    bool DeleteWarning(uint32_t aId);
    /** Replaces the list by an empty one; holders of the old list keep it as it was. */
    void ClearObjects();
    /** Drops the objects and the warnings; whether there were objects. */
    bool Clear();
    /** Searches for the objects of every warning near a map position; whether the list changed. */
    bool Update(const Point& aPosition, const VehicleType& aVehicle);
    /** Appends to aList the objects near the map position that one warning asks for. */
    void GetNearbyObjects(const CNearbyObjectWarning& aWarning, const Point& aPosition, const VehicleType& aVehicle,
                          NearbyObjectList& aList) const;

    std::shared_ptr<const NearbyObjectList> Objects() const { return m_objects; }
    const std::map<uint32_t, CNearbyObjectWarning>& Warnings() const { return m_warnings; }

    private:
    std::shared_ptr<CMap> m_map;
    uint32_t m_nextId = 1;
    std::map<uint32_t, CNearbyObjectWarning> m_warnings;
    std::shared_ptr<const NearbyObjectList> m_objects;
    };

} // namespace HalvorineCore
