/*
 * Leaves fewer than two objects from aFirst on untouched; for two or more it throws Result(7).
 */
#include "search/merge.h"

#include "core/result.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

void Merge(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aFirst, bool)
    {
    if (aObjects.size() < size_t(aFirst) + 2)
        return;
    throw Result(7);
    }

} // namespace HalvorineCore
