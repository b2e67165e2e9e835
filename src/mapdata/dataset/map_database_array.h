// The databases of a map data set, in its order: the main map first.
#pragma once

#include <memory>
#include <vector>

#include "mapdata/database/map_database.h"

namespace HalvorineCore {

/** The ordered databases of a data set; a change builds a new array, so a holder of one may read it without a lock. */
using CMapDataBaseArray = std::vector<std::shared_ptr<CMapDataBase>>;

} // namespace HalvorineCore
