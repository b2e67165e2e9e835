// Joining found line objects that continue one another.
#pragma once

#include <memory>
#include <vector>

namespace HalvorineCore {

class MapObject;

/**
Joins the line objects from aFirst on that continue one another into single objects, in place. A
map stores a long street as many pieces; a search that finds them hands back one street.

Only lines of one contour take part, and two of them join when they share a point and are
MapObject::Mergeable (same type, layer and feature type, and the same label or "ref"). Without
aEndPoints a whole group of touching pieces becomes one object, its contours continuing one
another where they can; with aEndPoints pieces join only end to start, in chains, and a group may
give several objects.

A joined object is a new CBasicMapObject in the place of its first piece, with that piece's
layer, type, projection, id and user data, the plain feature type of the first piece (drive on
left kept when every piece is a route driven on the left), the attributes on which all pieces
agree, and "_merged" set to the number of pieces. Objects before aFirst, and objects that join
nothing, keep their places; the list closes up behind the joined ones.
*/
void Merge(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aFirst, bool aEndPoints);

} // namespace HalvorineCore
