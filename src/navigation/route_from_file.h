// Routes read back from files: route XML, which holds a calculated route, and GPX, whose route or
// track gives only points that a route through the road network is made to follow.
#pragma once

#include <memory>
#include <string>

namespace HalvorineCore {

class CMap;
class InputStream;
class Route;
class RouteProfile;
class RouteServer;
class String;

namespace Navigation {

/**
The route stored in aText: the document itself when it starts with "<", else the name of a file.
A GPX document gives the route CreateRouteFromGpx makes from it; anything else is read as route
XML, converted to map coordinates by the projection of aMap's main database, without calculating.
Throws KErrorInvalidParameter for an empty text, and what the readers and the route server throw.
*/
std::unique_ptr<Route> CreateRouteFromXml(RouteServer& aServer, CMap& aMap, const std::string& aLocale, const RouteProfile& aProfile,
                                          const String& aText);

/**
A route through aMap's roads that follows the first route of the GPX document, or else its first
track, as one leg. For a track the profile's shortest flag is set, since the roads between
recorded points are the shortest ones. The route is calculated between the ends and split again
where the recorded points stray more than 35 m from it, at most 8 times over; aLocale names the
roads. Throws KErrorNoProjection when aMap's main database has none, KErrorNotFound when the
document has no route or track of at least two points, KErrorCorrupt for a document that is not
GPX, and what the final route calculation throws.
*/
std::unique_ptr<Route> CreateRouteFromGpx(RouteServer& aServer, CMap& aMap, const std::string& aLocale, const RouteProfile& aProfile,
                                          InputStream& aInput);

} // namespace Navigation

} // namespace HalvorineCore
