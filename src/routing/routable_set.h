// Which of a view's databases, and which of their route tables, a router is built on; the road
// nearest a point; the meeting of two hub labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class CMap;
class CMapDataBase;
class LocationMatchParam;
class RouteProfile;
enum class RouterType: int32_t;

/** The road nearest a point, as GetNearestRoad finds it. */
class NearestRoadInfo
    {
    public:
    /** 2048 (unknown non-route) when nothing was found. */
    FeatureInfo featureInfo = FeatureInfo::FromWord(KNothingFound);
    /** The label and "ref" in the requested locale. */
    String name;
    String ref;
    /** Map coordinates. */
    Point nearestPoint;
    /** Metres from the query point to nearestPoint. */
    double distance = 0;
    /** The road's direction at nearestPoint, compass degrees. */
    double headingInDegrees = 0;
    /** The same direction in map coordinates, pointing the likely way of travel. */
    Point2<double> headingVector;
    /** The road's geometry, in the direction of travel for a one-way road. */
    Contour path;
    /** 0 without a heading; 1 when the query point lies right of the road facing the heading, 2 when left. */
    int32_t sideOfRoad = 0;

    static constexpr uint32_t KNothingFound = 2048;
    };

namespace Router {

/** Databases to route on, in the data set's order, and the route table they share. */
class RoutableSet
    {
    public:
    /** Owned by the data set. */
    std::vector<CMapDataBase*> databases;
    /**
    10, 11 or 13 to 18; 0 for online databases that route through their own service, or when
    nothing qualifies. 13 too for databases of roads without route tables (GetRoadSet): the
    turn-expanded router builds its graph from their roads.
    */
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

/**
The view's databases that hold road objects, in the data set's order, with table 13; empty when
none does. Databases that route online are left out. Each database is read only until its first
road, but one without roads is read whole: callers keep the answer while the data set's
generation stays the same.
*/
RoutableSet GetRoadSet(const CMap& aMap);

/**
The road within the matching parameters' maximum road distance of aPoint (map coordinates) that
aProfile may use, rated as route points rate roads: by distance and agreement with aHeading
(compass degrees; negative for none). Fills aInfo, or throws KErrorNotFound with aInfo reset
when no road qualifies.
*/
void GetNearestRoad(CMap& aMap, const std::string& aLocale, NearestRoadInfo& aInfo, const RouteProfile& aProfile,
                    const Point2<double>& aPoint, double aHeading, const LocationMatchParam& aMatchParam);

/** One entry of a hub label; a label is sorted by hub, ascending. */
class THubLabelEntry
    {
    public:
    uint32_t hub = 0;
    /** From the label's node to the hub, or from the hub to it. */
    uint32_t cost = 0;
    /** Summed along with the cost; what they mean is the hub-label router's. */
    uint32_t value1 = 0;
    uint32_t value2 = 0;

    bool operator==(const THubLabelEntry&) const = default;
    };

/**
The common hub of the two labels with the least summed cost, the smallest hub of equal sums;
hub 0 with every other field 0xFFFFFFFF when they share none. Sums that overflow do not count;
the further values wrap.
*/
THubLabelEntry FindBestRoute(const std::vector<THubLabelEntry>& aForward, const std::vector<THubLabelEntry>& aBackward) noexcept;

} // namespace Router

} // namespace HalvorineCore
