// Which of a view's databases, and which of their route tables, a router is built on.
#pragma once

#include <cstdint>
#include <vector>

namespace HalvorineCore {

class CMap;
class CMapDataBase;
enum class RouterType: int32_t;

namespace Router {

/** Databases to route on, in the data set's order, and the route table they share. */
class RoutableSet
    {
    public:
    /** Owned by the data set. */
    std::vector<CMapDataBase*> databases;
    /** 10, 11 or 13 to 18; 0 for online databases that route through their own service, or when nothing qualifies. */
    int32_t tableType = 0;
    };

/**
Sorts the view's databases by the first route table each has, in the order 10, 11, 13, 18, 14,
16, 15, 17 (databases that route online, and have none, apart), and takes the list the preferred
router reads when it holds exactly one database; otherwise the first list, in the order 17, 15,
18, 13, 16, 14, 11, 10, that holds one database, or several of a tiled table (16, 17); otherwise a
single online database. Empty when nothing qualifies. Only the databases' read positions change.
*/
RoutableSet GetRoutableSet(const CMap& aMap, RouterType aPreferred);

} // namespace Router

} // namespace HalvorineCore
