// The junction analysis of a calculated route: which roads meet where the route turns, how it
// turns among them, and what the turn is called.
#include <cmath>
#include <numbers>
#include <optional>

#include "mapdata/database/map_database.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_data_condition.h"
#include "render/map.h"
#include "routing/junction.h"
#include "routing/route.h"
#include "routing/router.h"

namespace HalvorineCore::Router {

namespace {

// Turns are measured 10 metres out from the junction, so that a kink right by it does not decide them.
constexpr double KArcAngleDistanceSquared = 102400;
// Junction tiles are squares of this many map units on a grid anchored at zero; LoadJunctionTile
// snaps a point's coordinates down to a multiple of it.
constexpr int32_t KJunctionTileSize = 65536;
// The feature type given to the outgoing arc that CreateTurn builds from route geometry when it
// has no outgoing road to take a type from.
constexpr unsigned KStreetRoad = 22;
// Degrees in one radian, 180 divided by pi; Heading multiplies radian angles by it.
constexpr double KDegreesPerRadian = 57.29577951308232;
// The bit of a FeatureInfo word that AddJunctionArcs sets or clears in each arc's copy of a route
// road's info, depending on the direction of travel.
constexpr uint32_t KBackwardBit = 0x04000000;
// The layer that LoadJunctionObjects reads junction and traffic-light objects from.
const char* const KJunctionLayer = "amenity/minor";

// A box 2 * aMargin + 1 units on a side, centred on aPoint; a margin of 1 gives the 3-by-3 box
// used to find the roads and junction objects that touch a point.
Rect AroundPoint(const Point& aPoint, int32_t aMargin)
    {
    return Rect(aPoint.x - aMargin, aPoint.y - aMargin, aPoint.x + aMargin + 1, aPoint.y + aMargin + 1);
    }

// Appends to aObjects, without clearing it, each object of the junction layer inside aClip that
// matches the condition text aCondition; the callback keeps every object it is handed and returns
// true.
void LoadJunctionObjects(CMapDataBase& aDataBase, const Rect& aClip, const char* aCondition,
                         std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    LayerDataParam param;
    param.layer = String(KJunctionLayer);
    param.clip = ClipRegion(aClip);
    param.condition = std::make_shared<MapDataCondition>(String(aCondition));
    MultiLayerDataParam params;
    params.push_back(std::move(param));
    aDataBase.LoadObjects([&aObjects](std::unique_ptr<MapObject> aObject) { aObjects.push_back(std::move(aObject)); return true; },
                          params, nullptr, nullptr);
    }

// The start angle of a contour that leaves the junction at its first point (aForward) or its last.
double LeavingAngle(const ContourView& aContour, bool aFromFirst)
    {
    // GetArcAngles takes a pointer range, so the contour's points are first copied into a vector;
    // only the start angle it gives back is used.
    std::vector<OutlinePoint> points(aContour.Points());
    for (unsigned i = 0; i < points.size(); i++)
        points[i] = aContour.Point(i);
    float start = 0;
    float end = 0;
    GetArcAngles(points.data(), points.data() + points.size(), aFromFirst, KArcAngleDistanceSquared, start, end);
    return start;
    }

// The point beside the junction on a route contour: the second when it starts there, else the second-to-last.
Point Neighbour(const ContourView& aContour, const Point& aJunction)
    {
    // The contour needs at least two points, which CreateTurn checks before calling; a first point
    // that equals the junction but is not on-curve counts as not starting there.
    const OutlinePoint first = aContour.Point(0);
    if (first.ToPoint() == aJunction && first.type == PointType::KOnCurve)
        return aContour.Point(1).ToPoint();
    return aContour.Point(aContour.Points() - 2).ToPoint();
    }

// Turns a radian angle into degrees in [0, 360) that run the other way round, starting from 90: an
// angle of 0 gives 90, pi/2 gives 0, pi gives 90 - 180 = -90 plus 360 = 270, and -pi/2 gives 180.
double Heading(double aAngle)
    {
    double heading = std::fmod(90 - aAngle * KDegreesPerRadian, 360);
    if (heading < 0)
        heading += 360;
    return heading;
    }

// The name comes from the object's text attribute for aLocale and the ref from its "_jr" string
// attribute; both outputs are overwritten with whatever the object holds, empty or not.
void ReadJunctionName(const MapObject& aJunction, const std::string& aLocale, String& aName, String& aRef)
    {
    aName = String(aJunction.StringAttributeForLocale(Text(), aLocale.c_str()));
    aRef = String(aJunction.StringAttributes().Attribute(String("_jr")));
    }

/** Whether one of the route's splits of a road may lie on one of aRoads: its ends are points of the road. */
bool SplitsMeet(const std::vector<std::array<OutlinePoint, 3>>* aSplits, const std::vector<const MapObject*>& aRoads)
    {
    // No splits means there is nothing to meet.
    if (!aSplits)
        return false;
    for (const auto& split: *aSplits)
        for (const MapObject* road: aRoads)
            {
            // Only the first point of each split is tested, and only against the road's bounding
            // box with its edges included; the first hit among all splits and roads is enough.
            const Rect box = road->CBox();
            const Point a = split[0].ToPoint();
            if (a.x >= box.min.x && a.x <= box.max.x && a.y >= box.min.y && a.y <= box.max.y)
                return true;
            }
    return false;
    }

/**
Appends the arcs leaving aPoint along each of aArcs' roads that passes it, with aSplits' points
put into the roads they split.
*/
void AddJunctionArcs(TJunctionArcs& aArcs, const Point& aPoint, const std::vector<std::array<OutlinePoint, 3>>* aSplits)
    {
    // aArcs.arcs, neighbours and arcRoads grow in step, so entry i of each describes the same arc,
    // and arcRoads[i] indexes aArcs.roads.
    for (uint32_t r = 0; r < aArcs.roads.size(); r++)
        {
        const MapObject& road = *aArcs.roads[r];
        // A road with more than one contour gives no arcs.
        if (road.Contours() != 1)
            continue;
        const ContourView view = road.ContourByIndex(0);
        std::vector<OutlinePoint> points(view.Points());
        for (unsigned i = 0; i < points.size(); i++)
            points[i] = view.Point(i);
        // Each split point b goes between the first adjacent pair a, c of this road, in either
        // order, so that the arc angles and neighbours follow the route's geometry there; the
        // break stops the scan over the shifted points after the insert.
        if (aSplits)
            for (const auto& [a, b, c]: *aSplits)
                for (size_t i = 0; i + 1 < points.size(); i++)
                    if ((points[i] == a && points[i + 1] == c) || (points[i] == c && points[i + 1] == a))
                        {
                        points.insert(points.begin() + ptrdiff_t(i) + 1, b);
                        break;
                        }
        // Built at most once per road, on its first arc, and copied for each arc after that.
        std::optional<TExtendedRoadType> roadType;
        const FeatureInfo info = road.FeatureInfo();
        // The road type for travel along the road from the junction, against the geometry or with it.
        auto directed = [&](bool aWithGeometry)
            {
            if (!roadType)
                roadType.emplace(road);
            TExtendedRoadType type = *roadType;
            if (info.Route())
                {
                // Traced through: on a one-way road whose Backward() is set, travel with the
                // geometry sets the bit; on a one-way road without it, travel against the geometry
                // sets it; a two-way road always has the bit cleared.
                const bool against = info.OneWay() && (aWithGeometry ? info.Backward() : !info.Backward());
                type.routeInfo = FeatureInfo::FromWord((info.Word() & ~KBackwardBit) | (against ? KBackwardBit : 0));
                }
            return type;
            };
        auto addArc = [&](float aAngle, bool aWithGeometry, const Point& aNeighbour)
            {
            aArcs.arcs.push_back(TRoadArcInfo { aAngle, directed(aWithGeometry), 0 });
            aArcs.neighbours.push_back(aNeighbour);
            aArcs.arcRoads.push_back(r);
            };
        // Every on-curve occurrence of aPoint counts, so a road that passes through the junction
        // gives two arcs, a road that ends there gives one, and a road that comes back to the
        // point can give more.
        for (size_t k = 0; k < points.size(); k++)
            {
            if (points[k].type != PointType::KOnCurve || points[k].ToPoint() != aPoint)
                continue;
            float start = 0;
            float end = 0;
            if (k > 0)
                {
                // The arc back towards the road's start covers points 0 to k, read from their end;
                // its neighbour is the point before k.
                GetArcAngles(points.data(), points.data() + k + 1, false, KArcAngleDistanceSquared, start, end);
                addArc(start, false, points[k - 1].ToPoint());
                }
            if (k + 1 < points.size())
                {
                // The onward arc covers points k to the end, read from their start; its neighbour
                // is the point after k.
                GetArcAngles(points.data() + k, points.data() + points.size(), true, KArcAngleDistanceSquared, start, end);
                addArc(start, true, points[k + 1].ToPoint());
                }
            }
        }
    }

} // namespace

// Maps a signed turn angle in degrees, positive for clockwise as CreateTurn works it out from
// headings, to a turn type. Each bound is exclusive, so 15 gives 1, 30 gives 2, -30 gives 8, 150
// gives 4 and -150 gives 6. Types 0 and 5 are never returned.
int32_t TurnTypeOfAngle(double aAngle)
    {
    if (aAngle > 120)
        return 4;
    if (aAngle > 45)
        return 3;
    if (aAngle > 15)
        return 2;
    if (aAngle > -15)
        return 1;
    if (aAngle > -45)
        return 8;
    if (aAngle > -120)
        return 7;
    return 6;
    }

void CRouter::LoadJunctionTile(const Point& aPoint)
    {
    // Floor division keeps negative coordinates in the right tile: x = -1 gives floor(-1 / 65536)
    // = -1 and so a left edge of -65536.
    const int32_t left = int32_t(std::floor(aPoint.x / double(KJunctionTileSize))) * KJunctionTileSize;
    const int32_t top = int32_t(std::floor(aPoint.y / double(KJunctionTileSize))) * KJunctionTileSize;
    // The far edges are added in 64 bits and clamped to INT32_MAX, so the last tiles of the range
    // do not overflow.
    const Rect tile(left, top, int32_t(std::min<int64_t>(int64_t(left) + KJunctionTileSize, INT32_MAX)),
                    int32_t(std::min<int64_t>(int64_t(top) + KJunctionTileSize, INT32_MAX)));

    // The current tile's caches are kept aside while they hold for the profile and the map's
    // data; a tile kept before is taken back.
    const bool sameData = RoadDataStateIs(*map, junctionTileDataState);
    // A change of profile or of map data drops every kept tile, because their roads were loaded
    // for the old profile or data.
    if (junctionTileProfileId != uint32_t(profileInternal.id) || !sameData)
        keptJunctionTiles.clear();
    else if (!junctionTile.tile.IsEmpty())
        {
        keptJunctionTiles.push_front(std::move(junctionTile));
        // A running count of roads over the kept tiles, newest first. The tile at which the count
        // passes KKeptJunctionRoads is dropped along with all older ones, so even the tile just
        // pushed goes if it alone is too big.
        size_t roads = 0;
        for (auto kept = keptJunctionTiles.begin(); kept != keptJunctionTiles.end(); ++kept)
            {
            roads += kept->roads.size();
            if (roads > KKeptJunctionRoads)
                {
                keptJunctionTiles.erase(kept, keptJunctionTiles.end());
                break;
                }
            }
        }
    junctionTile = TJunctionTileCaches();
    junctionTileProfileId = uint32_t(profileInternal.id);
    // The data state is refreshed only when it changed, so it always matches the data that the
    // tile about to be used or loaded was built from.
    if (!sameData)
        junctionTileDataState = RoadDataState(*map);
    // A kept tile found here comes back with its roads, objects, index and per-point arcs, and
    // nothing is reloaded.
    for (auto kept = keptJunctionTiles.begin(); kept != keptJunctionTiles.end(); ++kept)
        if (kept->tile == tile)
            {
            junctionTile = std::move(*kept);
            keptJunctionTiles.erase(kept);
            return;
            }

    junctionTile.tile = tile;
    std::vector<CMapDataBase*> databases;
    if (const auto array = map->MapDataBaseArray())
        for (const auto& database: *array)
            databases.push_back(database.get());
    // Roads come from every database of the map and are loaded for the current profile.
    LoadData(databases, junctionTile.roads, tile, &profileInternal, true, true, nullptr);
    // Junction and traffic-light objects come from the main database only; without one, the tile
    // has roads but no objects.
    if (CMapDataBase* main = map->Db())
        LoadJunctionObjects(*main, tile, "(@feature_type=='jct') or (@feature_type=='trf')", junctionTile.objects);
    for (const auto& object: junctionTile.objects)
        object->SetUserData(UserData(object->FeatureInfo().Type() == LetterFeatureType("jct") ? 1 : 0));
    // The index is built relative to the tile's corner over the roads just loaded.
    junctionTile.roadIndex.Build(tile.min, junctionTile.roads);
    }

const TJunctionArcs& CRouter::JunctionTileArcs(const Point& aPoint)
    {
    // The map must be set; CreateTurn returns before reaching here when it is not.
    if (!junctionTile.tile.Contains(aPoint) || junctionTileProfileId != uint32_t(profileInternal.id) ||
        !RoadDataStateIs(*map, junctionTileDataState))
        LoadJunctionTile(aPoint);
    // Arcs are worked out once per point and tile: try_emplace inserts an empty entry on the first
    // visit, and the block below fills it.
    const auto [place, added] = junctionTile.points.try_emplace(aPoint);
    TJunctionArcs& arcs = place->second;
    if (added)
        {
        // The index gives candidates by box; only roads whose geometry really meets the 3-by-3 box
        // around the point are kept.
        const Rect near = AroundPoint(aPoint, 1);
        std::vector<uint32_t> candidates;
        junctionTile.roadIndex.Candidates(near, candidates);
        for (const uint32_t i: candidates)
            if (junctionTile.roads[i]->Intersects(near))
                arcs.roads.push_back(junctionTile.roads[i].get());
        AddJunctionArcs(arcs, aPoint, nullptr);
        }
    // The reference points into the current tile's caches, which LoadJunctionTile moves away or
    // resets.
    return arcs;
    }

const TJunctionArcs& CRouter::OverrideArcs(const Point& aPoint, const TurnContextOverrides& aOverrides, bool aWithArcs,
                                           const std::vector<std::array<OutlinePoint, 3>>* aSplits, TJunctionArcs& aOwn, String& aName,
                                           String& aRef)
    {
    // Without a main database nothing can be loaded, so aOwn comes back as given and aName and
    // aRef are left unchanged.
    CMapDataBase* main = map->Db();
    if (!main)
        return aOwn;
    TJunctionOverrideCaches& kept = junctionOverrides;
    // The whole override cache is dropped when the data or the locale changes, or once it holds
    // more roads than the limit the tiles use.
    if (!RoadDataStateIs(*map, kept.dataState) || kept.locale != locale || kept.roads.size() > KKeptJunctionRoads)
        {
        kept = TJunctionOverrideCaches();
        kept.dataState = RoadDataState(*map);
        kept.locale = locale;
        }

    // Junction names are looked up once per point; a point with no junction object keeps an empty
    // name and ref and is not looked up again.
    const auto [name, named] = kept.names.try_emplace(aPoint);
    if (named)
        {
        std::vector<std::unique_ptr<MapObject>> junctions;
        LoadJunctionObjects(*main, AroundPoint(aPoint, 1), "(@feature_type=='jct')", junctions);
        if (!junctions.empty())
            ReadJunctionName(*junctions.front(), locale, name->second.first, name->second.second);
        }
    aName = name->second.first;
    aRef = name->second.second;

    std::vector<const MapObject*> roads;
    for (const uint64_t id: aOverrides.ids)
        {
        // Each id is loaded once; an id that loads nothing keeps its empty entry and is skipped
        // from then on, without another try.
        const auto [road, added] = kept.roads.try_emplace(id);
        if (added)
            road->second = main->LoadObjectById(id);
        if (road->second)
            roads.push_back(road->second.get());
        }
    // With no incoming contour only the roads are wanted, and splits that meet the roads make the
    // arcs particular to this route; in either case the arcs go into the caller's aOwn and are not
    // cached.
    if (!aWithArcs || SplitsMeet(aSplits, roads))
        {
        aOwn.roads = std::move(roads);
        if (aWithArcs)
            AddJunctionArcs(aOwn, aPoint, aSplits);
        return aOwn;
        }
    std::vector<std::pair<std::vector<uint64_t>, TJunctionArcs>>& atPoint = kept.points[aPoint];
    // Arcs are cached per point and per list of ids; two lists match only when they hold the same
    // ids in the same order.
    for (const auto& [ids, arcs]: atPoint)
        if (ids == aOverrides.ids)
            return arcs;
    TJunctionArcs& arcs = atPoint.emplace_back(aOverrides.ids, TJunctionArcs()).second;
    arcs.roads = std::move(roads);
    AddJunctionArcs(arcs, aPoint, nullptr);
    return arcs;
    }

void CRouter::CreateTurn(Turn& aTurn, TJunctionInfo& aJunctionInfo, const Point& aPoint, const ContourView* aInContour,
                         const ContourView& aOutContour, const MapObject** aOutRoad,
                         const std::vector<std::array<OutlinePoint, 3>>* aSplits, const TurnContextOverrides* aOverrides)
    {
    // Outputs are reset first, so each early return leaves a default turn.
    aTurn = Turn();
    aJunctionInfo = TJunctionInfo();
    if (aOutRoad)
        *aOutRoad = nullptr;
    if (!map || (aInContour && aInContour->Points() < 2) || aOutContour.Points() < 2)
        return;

    // The roads that meet at the point with the arcs along them, and the junction's name and traffic
    // light. The arcs of the junction tile's roads are worked out once a point, unless the route
    // splits one of the roads near it at a route point.
    TJunctionArcs ownArcs;
    const TJunctionArcs* junctionArcs = &ownArcs;
    String junctionName;
    String junctionRef;
    bool trafficLight = false;
    // Overrides take the junction's roads from the given ids and bring their own traffic-light
    // flag; the tile's objects are not consulted.
    if (aOverrides)
        {
        junctionArcs = &OverrideArcs(aPoint, *aOverrides, aInContour != nullptr, aSplits, ownArcs, junctionName, junctionRef);
        trafficLight = aOverrides->trafficLight;
        }
    else
        {
        const TJunctionArcs& tileArcs = JunctionTileArcs(aPoint);
        junctionArcs = &tileArcs;
        // When the route splits one of the roads, the arcs are worked out afresh in ownArcs with
        // the split points in, and the cached tile arcs are left as they are.
        if (aInContour && SplitsMeet(aSplits, tileArcs.roads))
            {
            ownArcs.roads = tileArcs.roads;
            AddJunctionArcs(ownArcs, aPoint, aSplits);
            junctionArcs = &ownArcs;
            }
        bool named = false;
        // Objects are matched by the corner of their box being exactly the point; the first
        // junction object gives the name, and any other object at the point marks a traffic light.
        for (const auto& object: junctionTile.objects)
            {
            if (object->CBox().min != aPoint)
                continue;
            if (object->UserData().Value() == 1 && !named)
                {
                ReadJunctionName(*object, locale, junctionName, junctionRef);
                named = true;
                }
            else if (object->UserData().Value() == 0)
                trafficLight = true;
            }
        }

    const std::vector<const MapObject*>& roads = junctionArcs->roads;
    // The route's point just past the junction on the outgoing contour, and below it the point
    // just before it on the incoming contour, pick out the arcs whose neighbours equal them.
    const Point nextPoint = Neighbour(aOutContour, aPoint);
    const MapObject* outRoad = nullptr;
    int inIndex = -1;
    int outIndex = -1;
    if (aInContour)
        {
        const Point prevPoint = Neighbour(*aInContour, aPoint);
        for (size_t i = 0; i < junctionArcs->arcs.size(); i++)
            {
            const Point& neighbour = junctionArcs->neighbours[i];
            // An arc matched as incoming is not also tried as outgoing, and each index keeps its
            // first match.
            if (inIndex < 0 && neighbour == prevPoint)
                inIndex = int(i);
            else if (outIndex < 0 && neighbour == nextPoint)
                {
                outIndex = int(i);
                outRoad = roads[junctionArcs->arcRoads[i]];
                }
            }
        }

    // Without a matching arc, a lone road at the junction is taken; otherwise the first road that
    // touches the box around the next route point.
    if (!outRoad)
        {
        if (roads.size() == 1)
            outRoad = roads.front();
        else
            for (const MapObject* road: roads)
                if (road->Intersects(AroundPoint(nextPoint, 1)))
                    {
                    outRoad = road;
                    break;
                    }
        }
    // Only the tile path reports the road; with overrides, *aOutRoad stays null.
    if (aOutRoad && !aOverrides)
        *aOutRoad = outRoad;
    // A departure has no incoming contour: its turn stays as reset and only the outgoing road is
    // given.
    if (!aInContour)
        return;

    // Route geometry stands in for roads the map does not have here.
    const TRoadArcInfo* arcs = junctionArcs->arcs.data();
    size_t arcCount = junctionArcs->arcs.size();
    std::vector<TRoadArcInfo> ownArcInfo;
    // When one of the two arcs was found, the whole list is copied so that its index still points
    // at the same arc; when neither was, the list holds only the two built arcs, at 0 and 1.
    if (inIndex < 0 || outIndex < 0)
        {
        if (inIndex >= 0 || outIndex >= 0)
            ownArcInfo = junctionArcs->arcs;
        ownArcInfo.reserve(ownArcInfo.size() + 2);
        }
    // A contour that starts at the junction is measured from its first point, and any other
    // contour from its last.
    auto contourAngle = [&aPoint](const ContourView& aContour) { return LeavingAngle(aContour, aContour.Point(0).ToPoint() == aPoint); };
    if (inIndex < 0)
        {
        inIndex = int(ownArcInfo.size());
        ownArcInfo.push_back(TRoadArcInfo { contourAngle(*aInContour), TExtendedRoadType(FeatureInfo(FeatureType(KUnknownRouteType))), 0 });
        }
    if (outIndex < 0)
        {
        outIndex = int(ownArcInfo.size());
        // The built outgoing arc takes its type from the outgoing road when there is one.
        const TExtendedRoadType fallback = outRoad ? TExtendedRoadType(*outRoad) : TExtendedRoadType(FeatureInfo(FeatureType(KStreetRoad)));
        ownArcInfo.push_back(TRoadArcInfo { contourAngle(aOutContour), fallback, 0 });
        }
    if (!ownArcInfo.empty())
        {
        arcs = ownArcInfo.data();
        arcCount = ownArcInfo.size();
        }
    // The junction info is built over whichever arc list is in use, with the in and out indices
    // into it; its counts of choices and alternatives are copied into the turn below.
    aJunctionInfo = TJunctionInfo(profileInternal, nullptr, arcs, uint32_t(arcCount), uint32_t(inIndex), uint32_t(outIndex), trafficLight);

    // The incoming arc points away from the junction along the road travelled, so it is turned by
    // pi to give the direction of arrival. Traced through: an incoming arc at 0 reverses to -pi, a
    // heading of 270; an outgoing arc at pi/2 has a heading of 0; 0 - 270 = -270 is brought to 90,
    // which is type 3.
    const double inAngle = arcs[size_t(inIndex)].angle;
    const double reversedIn = inAngle >= 0 ? inAngle - std::numbers::pi : inAngle + std::numbers::pi;
    const double inHeading = Heading(reversedIn);
    const double outHeading = Heading(arcs[size_t(outIndex)].angle);
    // The difference is brought into [-180, 180] so that its sign gives the side of the turn.
    double angle = outHeading - inHeading;
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    // TurnTypeOfAngle gives the base type; at the end a type of 1 may still become 2, the type it
    // gives a slight clockwise turn, or 8, the type it gives a slight counter-clockwise one.
    aTurn.turnType = TurnTypeOfAngle(angle);
    aTurn.turnAngle = angle;
    aTurn.inDirection = inHeading;
    aTurn.outDirection = outHeading;
    aTurn.choices = aJunctionInfo.choices;
    aTurn.leftAlternatives = aJunctionInfo.leftAlternatives;
    aTurn.rightAlternatives = aJunctionInfo.rightAlternatives;
    aTurn.nearAlternative = aJunctionInfo.nearAlternative;
    aTurn.turnOffMajorRoad = aJunctionInfo.turnOffMajorRoad;
    aTurn.junctionName = std::move(junctionName);
    aTurn.junctionRef = std::move(junctionRef);
    // Going straight on where the road forks, or off a greater road, is bearing to one side.
    if (aTurn.turnType == 1 && (aTurn.turnOffMajorRoad || (aTurn.choices == 2 && aTurn.nearAlternative)))
        aTurn.turnType = aTurn.leftAlternatives != 0 ? 2 : 8;
    }

} // namespace HalvorineCore::Router
