// Joining found line objects that continue one another.
#pragma once

#include <memory>
#include <vector>

namespace HalvorineCore {

class MapObject;

/**
Joins the line objects from aFirst on that continue one another (same kind, layer and name,
touching) into single objects, in place. With aEndPoints only pieces whose ends meet are joined,
end to start; otherwise pieces sharing any point.

Joining is not built yet: a list with two or more objects from aFirst on fails with 7; shorter
lists are left as they are.
*/
void Merge(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aFirst, bool aEndPoints);

} // namespace HalvorineCore
