// The attribute and layer names that the engine itself gives a meaning to. Map files, style sheets
// and the engine's own in-memory maps use them as they are, so they never change.
#pragma once

#include <string>

namespace HalvorineCore {

// Attributes of map objects.

/** The colour an object is drawn in, in place of its style's ("_color", a colour text). */
inline constexpr char KColorAttribute[] = "_color";
/** The height of a building's top above the ground, a dimension ("_t"). */
inline constexpr char KTopAttribute[] = "_t";
/** The height of a building's bottom above the ground, a dimension ("_b"). */
inline constexpr char KBottomAttribute[] = "_b";
/** A road's number, as its signs show it, or another object's reference ("ref"). */
inline constexpr char KRefAttribute[] = "ref";
/** The destinations that a road's signs show ("_d"). */
inline constexpr char KDestinationAttribute[] = "_d";

// Layers of map data.

/** The layer whose extent is the map's border rather than its data, and the style layer and blend style that draw it. */
inline constexpr char KMapBorderLayer[] = "map-border";
/** The layer of the roads that a map file's route data refers to, for route profile 0; see RouteLayerName. */
inline constexpr char KRouteLayer[] = "_route";

/** The route-data road layer of a route profile: "_route" for profile 0, then "_route1", "_route2" and so on. */
inline std::string RouteLayerName(unsigned aProfileIndex)
    {
    return aProfileIndex == 0 ? std::string(KRouteLayer) : KRouteLayer + std::to_string(aProfileIndex);
    }

// The layers of the in-memory map in which the framework shows routes, their points, the vehicle
// and route choices; style sheets draw them by these names.

inline constexpr char KRouteDisplayLayer[] = "route";
inline constexpr char KRouteStartLayer[] = "route/start";
inline constexpr char KRouteEndLayer[] = "route/end";
inline constexpr char KRouteWaypointLayer[] = "route/waypoint";
inline constexpr char KRoutePositionLayer[] = "route/position";
/** The vehicle; the symbol of its first line style is also the current-location icon. */
inline constexpr char KRouteVectorLayer[] = "route/vector";
inline constexpr char KRouteChoiceLayer[] = "route/choice";
/** The route profile's name on the objects of the route layer, so that a style sheet can draw each profile in its own way. */
inline constexpr char KRouteProfileNameAttribute[] = "_route:profile_name";

} // namespace HalvorineCore
