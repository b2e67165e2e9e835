// Marking the nodes of a road network that stand exactly at a traffic-signals object, by one merge
// of the nodes and the signals, each sorted by position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

inline bool MapObjectUserDataLessThan(const std::unique_ptr<MapObject>& aA, const std::unique_ptr<MapObject>& aB)
    {
    return aA->UserData().Value() < aB->UserData().Value();
    }

namespace Router {

/**
TNode has a Point position and uint8_t flags; TDataBases is a container of CMapDataBase pointers.
Only an exact match of positions marks a node.
*/
template<class TNode, class TDataBases> class TAddTrafficLights
    {
    public:
    /** Set on a node at a traffic light. */
    static constexpr uint8_t KTrafficLightFlag = 2;

    static bool NodeLessThan(const TNode* aA, const TNode* aB)
        {
        return aA->position.x < aB->position.x || (aA->position.x == aB->position.x && aA->position.y < aB->position.y);
        }

    /** x in the high half, y in the low: the order of x, then y, as one signed number. */
    static int64_t PositionKey(const Point& aPoint) { return int64_t(aPoint.x) * 4294967296 + aPoint.y; }

    /** Reorders aNodes. */
    void operator()(TNode** aNodes, unsigned aCount, const TDataBases& aDataBases) const
        {
        std::vector<std::unique_ptr<MapObject>> lights;
        // Feature type trf: traffic signals.
        const String condition("@feature_type=='trf'");
        for (CMapDataBase* database: aDataBases)
            if (database)
                database->FindInLayer(String("amenity/minor"), ClipRegion(database->Extent()), lights, &condition);
        std::erase_if(lights, [](const std::unique_ptr<MapObject>& aLight)
            {
            return aLight->Contours() != 1 || aLight->ContourByIndex(0).Points() != 1;
            });
        if (lights.empty())
            return;
        for (const std::unique_ptr<MapObject>& light: lights)
            light->SetUserData(UserData(PositionKey(light->ContourByIndex(0).Point(0).ToPoint())));
        std::stable_sort(aNodes, aNodes + aCount, NodeLessThan);
        std::stable_sort(lights.begin(), lights.end(), MapObjectUserDataLessThan);

        unsigned node = 0;
        size_t light = 0;
        while (node < aCount && light < lights.size())
            {
            const int64_t nodeKey = PositionKey(aNodes[node]->position);
            const int64_t lightKey = lights[light]->UserData().Value();
            if (nodeKey == lightKey)
                {
                aNodes[node++]->flags |= KTrafficLightFlag;
                light++;
                }
            else if (nodeKey < lightKey)
                node++;
            else
                light++;
            }
        }
    };

} // namespace Router

} // namespace HalvorineCore
