/*
 * Chooses which map databases, and which of their route tables, a router runs on; finds the road
 * nearest a point; and finds where two hub labels meet. GetRoutableSet files each database under
 * the first route table it answers for in KAskOrder, then picks one list: the preferred router's,
 * then the first in KTakeOrder, then a lone online database. GetRoadSet instead probes each
 * offline database for a single road. GetNearestRoad loads the usable roads in a square around the
 * point, rates each against the point and heading, and keeps the lowest rating. FindBestRoute
 * walks two hub-sorted labels in step.
 */
#include "routing/routable_set.h"

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "core/result.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/reserved_names.h"
#include "render/map.h"
#include "routing/location_match_param.h"
#include "routing/profile_internal.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"
#include "routing/router.h"
#include "routing/router_type.h"

namespace HalvorineCore::Router {

namespace {

using Table = MapTableType;

/** The order in which a database is asked for its route tables; the first it has counts. */
constexpr std::array KAskOrder { Table::KRouteTableAStar, Table::KRouteTableCH, Table::KRouteTableTurnExpanded,
                                 Table::KRouteTableTurnExpandedCompact, Table::KRouteTableCHStandAlone, Table::KRouteTableCHTiled,
                                 Table::KRouteTableTECH, Table::KRouteTableTECHTiled };

/** The order in which the lists are taken when the preferred one does not decide. */
constexpr std::array KTakeOrder { Table::KRouteTableTECHTiled, Table::KRouteTableTECH, Table::KRouteTableTurnExpandedCompact,
                                  Table::KRouteTableTurnExpanded, Table::KRouteTableCHTiled, Table::KRouteTableCHStandAlone,
                                  Table::KRouteTableCH, Table::KRouteTableAStar };

// True for the two tiled tables. Their list may hold several databases and still be taken, because
// the tiles together make one graph.
constexpr bool IsTiled(Table aTable)
    {
    return aTable == Table::KRouteTableCHTiled || aTable == Table::KRouteTableTECHTiled;
    }

} // namespace

RoutableSet GetRoutableSet(const CMap& aMap, RouterType aPreferred)
    {
    std::map<Table, std::vector<CMapDataBase*>> lists;
    std::vector<CMapDataBase*> online;
    const std::shared_ptr<CMapDataBaseArray> array = aMap.MapDataBaseArray();
    if (array)
        for (const std::shared_ptr<CMapDataBase>& database: *array)
            {
            // Empty slots in the data set are skipped, not treated as errors.
            if (!database)
                continue;
            // Only the first table in KAskOrder that the database answers for files it. A database
            // holding tables 10 and 11 is listed under 10 only.
            bool routable = false;
            for (Table table: KAskOrder)
                if (database->RouteInfoStream(int(table)))
                    {
                    lists[table].push_back(database.get());
                    routable = true;
                    break;
                    }
            // A database goes to the online list only when it has no route table and its router
            // type is not KDefault.
            if (!routable && database->OnlineRouterType() != RouterType::KDefault)
                online.push_back(database.get());
            }

    RoutableSet set;
    // Copies the chosen list and records its table. Online databases never pass through here, so
    // their tableType stays 0.
    auto take = [&set](Table aTable, const std::vector<CMapDataBase*>& aDataBases)
        {
        set.databases = aDataBases;
        set.tableType = int32_t(aTable);
        };
    // Every preferred type not named below, including KDefault, asks for table 18.
    Table preferred = Table::KRouteTableTECH;
    switch (aPreferred)
        {
        case RouterType::KContractionHierarchy:
            preferred = Table::KRouteTableCH;
            break;
        case RouterType::KTurnExpanded:
            // The turn-expanded router takes the compact table (14) whenever any database has one,
            // and otherwise table 13.
            preferred = lists.count(Table::KRouteTableTurnExpandedCompact) ? Table::KRouteTableTurnExpandedCompact
                                                                           : Table::KRouteTableTurnExpanded;
            break;
        case RouterType::KAStar:
            preferred = Table::KRouteTableAStar;
            break;
        default:
            break;
        }
    // The preferred list wins only when it holds a single database. Two CH databases fall through
    // to KTakeOrder, even when the preferred table is tiled.
    if (const auto found = lists.find(preferred); found != lists.end() && found->second.size() == 1)
        {
        take(preferred, found->second);
        return set;
        }
    for (Table table: KTakeOrder)
        if (const auto found = lists.find(table); found != lists.end() && (found->second.size() == 1 || IsTiled(table)))
            {
            take(table, found->second);
            return set;
            }
    // Only a single online database is used. With two or more, the set stays empty.
    if (online.size() == 1)
        set.databases = online;
    return set;
    }

RoutableSet GetRoadSet(const CMap& aMap)
    {
    RoutableSet set;
    const std::shared_ptr<CMapDataBaseArray> array = aMap.MapDataBaseArray();
    if (!array)
        return set;
    for (const std::shared_ptr<CMapDataBase>& database: *array)
        {
        // Online databases are left out, as are empty slots.
        if (!database || database->OnlineRouterType() != RouterType::KDefault)
            continue;
        bool road = false;
        // The callback marks that a road was seen and returns false, so the read ends at the first
        // road. The whole extent is searched.
        database->LoadRoads([&road](std::unique_ptr<MapObject>)
            {
            road = true;
            return false;
            }, database->Extent(), nullptr);
        if (road)
            set.databases.push_back(database.get());
        }
    // Table 13 is set only when some database had roads. An empty set keeps 0.
    if (!set.databases.empty())
        set.tableType = int32_t(Table::KRouteTableTurnExpanded);
    return set;
    }

void GetNearestRoad(CMap& aMap, const std::string& aLocale, NearestRoadInfo& aInfo, const RouteProfile& aProfile,
                    const Point2<double>& aPoint, double aHeading, const LocationMatchParam& aMatchParam)
    {
    // Clears any earlier contents, so fields from a previous call never leak into this answer.
    aInfo = NearestRoadInfo();
    // Normalizes a copy, so the caller's parameters stay as they were.
    LocationMatchParam match = aMatchParam;
    match.Normalize();
    // The square's half side is 32 times the normalized maximum road distance. For example, 50
    // gives a square reaching 1600 map units each way from aPoint.
    const double half = match.maxRoadDistanceInMeters * 32;
    const Rect square(RectFP(aPoint.x - half, aPoint.y - half, aPoint.x + half, aPoint.y + half));

    const TProfileInternal profile(aProfile, nullptr, nullptr);
    std::vector<std::unique_ptr<MapObject>> roads;
    std::vector<CMapDataBase*> databases;
    // Every database in the view is searched, whatever route tables it has.
    if (const std::shared_ptr<CMapDataBaseArray> array = aMap.MapDataBaseArray())
        for (const std::shared_ptr<CMapDataBase>& database: *array)
            databases.push_back(database.get());
    // Restricted roads count: a one-way road stored against its direction is one of them.
    LoadData(databases, roads, square, &profile, true, true, nullptr);

    // Without a main database or projection, no heading vector is built and headingInDegrees stays
    // 0.
    const CMapDataBase* main = aMap.Db();
    const std::shared_ptr<Projection> projection = main ? main->Projection() : nullptr;
    RoutePointInternal point;
    point.point = Point(SaturatedRound(aPoint.x), SaturatedRound(aPoint.y));
    // A negative heading means none. headingVector then keeps its default, and the side-of-road
    // test below is skipped.
    if (aHeading >= 0 && projection)
        point.headingVector = projection->HeadingVector(point.point.x, point.point.y, CoordType::KMap, aHeading, nullptr);
    point.locationMatchParam = match;

    const MapObject* best = nullptr;
    double bestRating = std::numeric_limits<double>::max();
    double bestAdjustment = 0;
    for (const std::unique_ptr<MapObject>& road: roads)
        {
        // Roads without geometry cannot be rated. Only the first contour of a road is rated.
        if (road->Contours() == 0)
            continue;
        TRoadDistanceRatingInfo rating;
        const double value = RoadDistanceRating(point, road->ContourByIndex(0), road.get(), nullptr, &rating);
        // Also rejects a NaN rating. With equal ratings, the earlier road in load order stays
        // best.
        if (!(value < bestRating))
            continue;
        best = road.get();
        bestRating = value;
        // The rating includes an adjustment on top of the plain distance. It is kept so that the
        // distance can be recovered below.
        bestAdjustment = rating.adjustment;
        aInfo.nearestPoint = Point(SaturatedRound(rating.nearestX), SaturatedRound(rating.nearestY));
        aInfo.headingVector = Point2<double>(rating.directionX, rating.directionY);
        if (projection)
            {
            // The compass heading comes from inverse-projecting the nearest point and the point
            // one heading vector beyond it, then taking the azimuth between them.
            const Point2<double> from = projection->Inverse(Point2<double>(aInfo.nearestPoint));
            const Point2<double> to = projection->Inverse(Point2<double>(aInfo.nearestPoint) + aInfo.headingVector);
            aInfo.headingInDegrees = AzimuthInDegrees(from.x, from.y, to.x, to.y);
            }
        if (point.headingVector != Point())
            {
            // The sign of the cross product of the offset to the road with the heading.
            const double cross = double(aInfo.nearestPoint.x - point.point.x) * point.headingVector.y -
                                 double(aInfo.nearestPoint.y - point.point.y) * point.headingVector.x;
            // For example, an offset (5, 0) from the query point to the road and a heading vector
            // (0, 1) give a cross product of 5, so the side is 2. An offset of (-5, 0) gives 1.
            aInfo.sideOfRoad = cross > 0 ? 2 : 1;
            }
        }
    if (!best)
        {
        aInfo = NearestRoadInfo();
        throw Result(KErrorNotFound);
        }

    aInfo.featureInfo = best->FeatureInfo();
    aInfo.name = String(best->StringAttributeForLocale(Text(), aLocale.c_str()));
    aInfo.ref = String(best->StringAttributeForLocale(String(KRefAttribute), aLocale.c_str()));
    // Subtracting the rating's adjustment leaves the plain distance. For example, a rating of 120
    // with an adjustment of 20 gives 100.
    aInfo.distance = bestRating - bestAdjustment;
    aInfo.path.AppendContour(best->ContourByIndex(0));
    // A one-way road stored against its direction of travel is handed out the way it is driven.
    const uint32_t word = aInfo.featureInfo.Word();
    constexpr uint32_t backwardOneWay = FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag;
    // Only route features with both the one-way and backward flags are flipped. The points are
    // reversed, and the backward flag is cleared so the flags match the new order.
    if (aInfo.featureInfo.Route() && (word & backwardOneWay) == backwardOneWay)
        {
        std::vector<OutlinePoint> points(aInfo.path.PointVector().rbegin(), aInfo.path.PointVector().rend());
        aInfo.path.Clear();
        for (const OutlinePoint& p: points)
            aInfo.path.AppendPointEvenIfSame(p);
        aInfo.featureInfo = FeatureInfo::FromWord(word & ~FeatureInfo::KBackwardFlag);
        }
    }

THubLabelEntry FindBestRoute(const std::vector<THubLabelEntry>& aForward, const std::vector<THubLabelEntry>& aBackward) noexcept
    {
    constexpr uint32_t none = 0xFFFFFFFF;
    // The sentinel cost 0xFFFFFFFF doubles as the bound, so a meeting qualifies only if its summed
    // cost is below it.
    THubLabelEntry best { 0, none, none, none };
    auto forward = aForward.begin();
    auto backward = aBackward.begin();
    // A merge walk over two labels sorted by hub. The side with the smaller hub advances, and only
    // equal hubs are scored.
    while (forward != aForward.end() && backward != aBackward.end())
        {
        if (forward->hub < backward->hub)
            {
            ++forward;
            continue;
            }
        if (backward->hub < forward->hub)
            {
            ++backward;
            continue;
            }
        // The sum is taken in 64 bits, so an overflowing pair stays at or above the bound and is
        // rejected. Strict less keeps the smallest hub of equal sums. For example, forward {5: 3,
        // 9: 1} and backward {5: 4, 9: 2} give sums of 7 at hub 5 and 3 at hub 9, so hub 9 is
        // chosen.
        const uint64_t cost = uint64_t(forward->cost) + backward->cost;
        if (cost < best.cost)
            best = THubLabelEntry { forward->hub, uint32_t(cost), forward->value1 + backward->value1, forward->value2 + backward->value2 };
        ++forward;
        ++backward;
        }
    return best;
    }

} // namespace HalvorineCore::Router
