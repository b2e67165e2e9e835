// The default range router of a router: an A* router over the same maps, kept in a file of its own
// since the A* router derives from CRouter and so includes its header.

#include <memory>
#include <vector>

#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "routing/algorithms/astar_router.h"
#include "routing/router.h"

namespace HalvorineCore::Router {

std::unique_ptr<CRouter> CRouter::NewRangeRouter(const Rect& aArea)
    {
    std::vector<CMapDataBase*> databases;
    if (map)
        for (const std::shared_ptr<CMapDataBase>& database: *map->MapDataBaseArray())
            databases.push_back(database.get());
    return std::make_unique<AStar::CRouter>(map, databases, false, &aArea);
    }

} // namespace HalvorineCore::Router
