// Routes after the maps change through the framework's own editing calls: a framework that has
// routed before answers as a new framework over the same data does, with the same route, turns
// and instructions, reachable area and matrix. On an SQLite map of Gothenburg's roads, which has
// no route tables (the route server builds the turn-expanded router from the roads), roads on the
// route are deleted, made one-way against it and closed to cars, shortcuts are added to the map
// and to the in-memory map and closed by traffic, and a map holding one is loaded, switched off
// and unloaded; on the Gothenburg map file with its A* route table, roads added to the in-memory
// map at the route's junctions change its turns and times.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/spherical.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "routing/openlr_road.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "support/osm_network.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const RouteProfile KCar(RouteProfileType::KCar);
constexpr uint32_t KMotorVehicles = 0x20000000;

/** What a user sees of a route and of the routing around it. */
struct Answer
    {
    Result result = KErrorNone;
    double metres = 0;
    double seconds = 0;
    std::vector<int32_t> choices;
    std::string instructions;
    std::vector<std::vector<OutlinePointFP>> range;
    std::vector<uint32_t> matrix;
    /** The route's path, for the edits to find their places on. */
    std::shared_ptr<Route> route;
    };

std::string Describe(const Answer& aAnswer)
    {
    std::ostringstream text;
    text << "result " << uint32_t(aAnswer.result) << ", " << aAnswer.metres << " m, " << aAnswer.seconds << " s, " << aAnswer.choices.size()
         << " segments";
    return text.str();
    }

/** The car's route from aFrom to aTo, its reachable area within two minutes of aFrom and its matrix, in degrees. */
Answer AnswerOf(Framework& aFramework, const Point2<double>& aFrom, const Point2<double>& aTo)
    {
    Answer answer;
    std::unique_ptr<Route> route =
        aFramework.CreateRoute(answer.result, KCar, RouteCoordSet(std::vector<Point2<double>> { aFrom, aTo }, CoordType::KDegrees, LocationMatchParam()));
    if (route)
        {
        answer.metres = route->Distance();
        answer.seconds = route->Time();
        for (const auto& segment: route->Segments())
            answer.choices.push_back(segment->turn.choices);
        answer.instructions = aFramework.RouteInstructions(*route).CreateUtf8String();
        answer.route = std::move(route);
        }
    Result result = KErrorNone;
    answer.range = aFramework.Range(result, &KCar, aFrom.x, aFrom.y, CoordType::KDegrees, 120, true).contours;
    EXPECT_EQ(result, KErrorNone);
    answer.matrix = aFramework.TimeAndDistanceMatrix(result, { aFrom, aTo }, { aTo, aFrom }, CoordType::KDegrees, nullptr).values;
    EXPECT_EQ(result, KErrorNone);
    return answer;
    }

void ExpectSameAnswers(const Answer& aUsed, const Answer& aNew)
    {
    EXPECT_EQ(aUsed.result, aNew.result) << Describe(aUsed) << " against " << Describe(aNew);
    EXPECT_NEAR(aUsed.metres, aNew.metres, 0.01);
    EXPECT_NEAR(aUsed.seconds, aNew.seconds, 0.01);
    EXPECT_EQ(aUsed.choices, aNew.choices);
    EXPECT_EQ(aUsed.instructions, aNew.instructions);
    EXPECT_TRUE(aUsed.range == aNew.range) << "the reachable areas differ";
    EXPECT_EQ(aUsed.matrix, aNew.matrix);
    }

/**
The roads of central Gothenburg, about the Avenyn and Järntorget points, as an SQLite map: the
router is built from them once for each framework, and again after each edit.
*/
void WriteCentralRoads(const std::string& aFile)
    {
    const std::unique_ptr<CMemoryMapDataBase> network = OsmNetworkMemoryMap();
    const Point2<double> southWest = network->DegreesToMapCoordinates(Point2<double>(11.935, 57.690));
    const Point2<double> northEast = network->DegreesToMapCoordinates(Point2<double>(11.990, 57.712));
    std::vector<std::unique_ptr<MapObject>> roads;
    network->Find(ClipRegion(Rect(RectFP(southWest.x, southWest.y, northEast.x, northEast.y))), [&roads](std::unique_ptr<MapObject> aRoad)
        {
        roads.push_back(std::move(aRoad));
        return true;
        }, nullptr);
    CWritableDataBaseParam param;
    param.projection = network->Projection();
    param.fileName = String(aFile.c_str());
    CSqliteDataBase(nullptr, &param).InsertMapObjects(roads, false);
    }

/** A framework over the map file; fails the test when it cannot be made. */
std::unique_ptr<RouteFramework> Open(const std::string& aFile)
    {
    Framework::Param param;
    param.mapFileName = String(aFile.c_str());
    auto framework = std::make_unique<RouteFramework>();
    EXPECT_EQ(framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), KErrorNone);
    return framework;
    }

/** The road of the framework's map under aPoint (within a metre), or null. */
std::unique_ptr<MapObject> RoadAt(RouteFramework& aFramework, const Point& aPoint)
    {
    std::unique_ptr<MapObject> best;
    double bestDistance = KMetre;
    aFramework.DataSet().MainDb()->LoadRoads([&](std::unique_ptr<MapObject> aRoad)
        {
        const double distance = aRoad->ContourByIndex(0).DistanceFromPoint(Point2<double>(aPoint), nullptr, nullptr, nullptr, nullptr, nullptr, false);
        if (distance < bestDistance)
            {
            bestDistance = distance;
            best = std::move(aRoad);
            }
        return true;
        }, Rect(aPoint.x - KMetre, aPoint.y - KMetre, aPoint.x + KMetre, aPoint.y + KMetre), nullptr);
    return best;
    }

/** The middle of the piece of the route's path at about the fraction of its length: a point on one road alone. */
Point PointOnRoute(const Route& aRoute, double aFraction)
    {
    const ContourView path = aRoute.Path().ContourByIndex(0);
    const double wanted = path.Length() * aFraction;
    double length = 0;
    for (unsigned i = 0; i + 1 < path.Points(); i++)
        {
        const Point a = path.Point(i).ToPoint();
        const Point b = path.Point(i + 1).ToPoint();
        length += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        if (length >= wanted && a != b)
            return Point(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
        }
    return path.Point(path.Points() / 2).ToPoint();
    }

/** Whether the route runs along aRoad's points where it passes aPoint. */
bool RouteRunsAlongRoad(const Route& aRoute, const MapObject& aRoad, const Point& aPoint)
    {
    unsigned roadSegment = 0;
    aRoad.ContourByIndex(0).DistanceFromPoint(Point2<double>(aPoint), nullptr, nullptr, nullptr, &roadSegment, nullptr, false);
    unsigned routeSegment = 0;
    const ContourView path = aRoute.Path().ContourByIndex(0);
    path.DistanceFromPoint(Point2<double>(aPoint), nullptr, nullptr, nullptr, &routeSegment, nullptr, false);
    const ContourView road = aRoad.ContourByIndex(0);
    const Point2<double> roadDirection(double(road.Point(roadSegment + 1).x) - road.Point(roadSegment).x,
                                      double(road.Point(roadSegment + 1).y) - road.Point(roadSegment).y);
    const Point2<double> routeDirection(double(path.Point(routeSegment + 1).x) - path.Point(routeSegment).x,
                                        double(path.Point(routeSegment + 1).y) - path.Point(routeSegment).y);
    return roadDirection.x * routeDirection.x + roadDirection.y * routeDirection.y > 0;
    }

/** Whether a road of the framework's map has a point at aPoint. */
bool IsRoadPoint(RouteFramework& aFramework, const Point& aPoint)
    {
    bool found = false;
    aFramework.DataSet().MainDb()->LoadRoads([&](std::unique_ptr<MapObject> aRoad)
        {
        const ContourView points = aRoad->ContourByIndex(0);
        for (unsigned i = 0; i < points.Points() && !found; i++)
            found = points.Point(i).ToPoint() == aPoint;
        return !found;
        }, Rect(aPoint.x - 1, aPoint.y - 1, aPoint.x + 1, aPoint.y + 1), nullptr);
    return found;
    }

/**
Two points of roads on the route's path between which the route is at least twice as long as the
straight line, which is 100 m or more: a road between them is a shortcut joined to the roads.
*/
std::pair<Point, Point> ShortcutEnds(RouteFramework& aFramework, const Route& aRoute)
    {
    const ContourView path = aRoute.Path().ContourByIndex(0);
    std::vector<double> along(path.Points(), 0);
    for (unsigned i = 1; i < path.Points(); i++)
        along[i] = along[i - 1] + std::hypot(double(path.Point(i).x) - path.Point(i - 1).x, double(path.Point(i).y) - path.Point(i - 1).y);
    // The path starts and ends at the route points, then where they were matched to roads.
    std::vector<bool> roadPoint(path.Points());
    for (unsigned i = 0; i < path.Points(); i++)
        roadPoint[i] = IsRoadPoint(aFramework, path.Point(i).ToPoint());
    std::pair<Point, Point> best;
    double bestSaving = 0;
    for (unsigned i = 0; i < path.Points(); i++)
        for (unsigned j = i + 1; j < path.Points() && roadPoint[i]; j++)
            {
            if (!roadPoint[j])
                continue;
            const Point a = path.Point(i).ToPoint();
            const Point b = path.Point(j).ToPoint();
            const double straight = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            const double saving = along[j] - along[i] - straight;
            if (straight >= 100 * KMetre && along[j] - along[i] >= 2 * straight && saving > bestSaving)
                {
                bestSaving = saving;
                best = { a, b };
                }
            }
    EXPECT_GT(bestSaving, 0) << "no shortcut found";
    return best;
    }

Geometry LineInMapCoordinates(const std::vector<Point>& aPoints)
    {
    Geometry line;
    line.coordType = CoordType::KMap;
    for (const Point& point: aPoints)
        line.AppendPoint(point.x, point.y);
    return line;
    }

/** The location of a straight traffic line from aA to aB in degrees, with its bearings, as OpenLR gives them. */
std::vector<LRPoint> LineLocation(RouteFramework& aFramework, const Point& aA, const Point& aB)
    {
    const CMapDataBase& map = *aFramework.DataSet().MainDb();
    std::vector<LRPoint> points(2);
    points[0].position = map.MapCoordinatesToDegrees(Point2<double>(aA));
    points[1].position = map.MapCoordinatesToDegrees(Point2<double>(aB));
    const Point2<double>& a = points[0].position;
    const Point2<double>& b = points[1].position;
    // The last point's bearing looks back along the line.
    points[0].bearing = AzimuthInDegrees(a.x, a.y, b.x, b.y);
    points[1].bearing = AzimuthInDegrees(b.x, b.y, a.x, a.y);
    for (LRPoint& point: points)
        {
        point.bearing += point.bearing < 0 ? 360 : 0;
        point.bearingFlag = true;
        }
    return points;
    }

/**
Edits that a new framework over the same file does not hold: those of the in-memory map and of
traffic, made again on each new framework before it routes.
*/
using Replay = std::vector<std::function<void(RouteFramework&)>>;

/**
Routes with a framework that has routed before and with a new one after the edit, over aFile with
aReplay made on the new one, expects the same answers, and returns the used framework's answer.
*/
Answer ExpectAnswerOfNewFramework(RouteFramework& aUsed, const std::string& aFile, const Replay& aReplay, const Point2<double>& aFrom,
                                  const Point2<double>& aTo)
    {
    const Answer used = AnswerOf(aUsed, aFrom, aTo);
    const std::unique_ptr<RouteFramework> fresh = Open(aFile);
    for (const auto& edit: aReplay)
        edit(*fresh);
    ExpectSameAnswers(used, AnswerOf(*fresh, aFrom, aTo));
    return used;
    }

} // namespace

// Each edit on the route found after the one before; the framework that has routed through them
// all answers as a new one.
TEST(FrameworkRouteEdits, RoutesOverTheRoadsOfAnSqliteMapFollowEveryEdit)
    {
    const std::string folder = TemporaryDirectory("halvorine_route_edits");
    const std::string file = (std::filesystem::path(folder) / "gothenburg.hvsql").string();
    WriteCentralRoads(file);
    const Point2<double> from = Gothenburg::KAvenyn;
    const Point2<double> to = Gothenburg::KJarntorget;
    std::unique_ptr<RouteFramework> used = Open(file);
    Replay replay;
    Answer answer = AnswerOf(*used, from, to);
    ASSERT_EQ(answer.result, KErrorNone);
    ASSERT_EQ(used->ActualRouterType(), RouterType::KTurnExpanded);

    auto edit = [&](const char* aWhat, const std::function<void(const Route&)>& aEdit)
        {
        SCOPED_TRACE(aWhat);
        const Answer before = answer;
        aEdit(*before.route);
        answer = ExpectAnswerOfNewFramework(*used, file, replay, from, to);
        ASSERT_EQ(answer.result, KErrorNone);
        // Every edit is on the route: the route changes.
        EXPECT_TRUE(answer.metres != before.metres || answer.seconds != before.seconds) << Describe(answer);
        };
    auto replaceRoad = [&](const Route& aRoute, const std::function<FeatureInfo(const MapObject&, bool)>& aChange)
        {
        const Point point = PointOnRoute(aRoute, 0.5);
        const std::unique_ptr<MapObject> road = RoadAt(*used, point);
        ASSERT_NE(road, nullptr);
        const FeatureInfo info = aChange(*road, RouteRunsAlongRoad(aRoute, *road, point));
        uint64_t id = road->Id();
        ASSERT_EQ(used->InsertCopyOfMapObject(Framework::KMainMapHandle, *road->LayerName(), *road, 0, CoordType::KMap, id, true, nullptr, &info),
                  KErrorNone);
        };

    edit("a road deleted", [&](const Route& aRoute)
        {
        const std::unique_ptr<MapObject> road = RoadAt(*used, PointOnRoute(aRoute, 0.5));
        ASSERT_NE(road, nullptr);
        uint64_t count = 0;
        ASSERT_EQ(used->DeleteMapObjects(Framework::KMainMapHandle, road->Id(), road->Id(), count, String()), KErrorNone);
        EXPECT_EQ(count, 1u);
        });
    edit("a road made one-way against the route", [&](const Route& aRoute)
        {
        replaceRoad(aRoute, [](const MapObject& aRoad, bool aAlong)
            {
            const uint32_t word = aRoad.FeatureInfo().Word() & ~FeatureInfo::KBackwardFlag;
            return FeatureInfo::FromWord(word | FeatureInfo::KOneWayFlag | (aAlong ? FeatureInfo::KBackwardFlag : 0));
            });
        });
    edit("a road made a footway", [&](const Route& aRoute)
        {
        replaceRoad(aRoute, [](const MapObject& aRoad, bool)
            {
            FeatureInfo info = aRoad.FeatureInfo();
            info.SetField(FeatureInfo::KType, unsigned(OsmRouteType("footway")));
            return info;
            });
        });

    // A straight road across the route's longest detour, joined to the route's roads at its ends.
    std::pair<Point, Point> shortcut;
    FeatureInfo shortcutType;
    String shortcutLayer;
    edit("a shortcut added to the map", [&](const Route& aRoute)
        {
        shortcut = ShortcutEnds(*used, aRoute);
        const std::unique_ptr<MapObject> road = RoadAt(*used, PointOnRoute(aRoute, 0.5));
        ASSERT_NE(road, nullptr);
        shortcutType = FeatureInfo::FromWord(road->FeatureInfo().Word() & ~(FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag));
        shortcutLayer = *road->LayerName();
        uint64_t id = 0;
        ASSERT_EQ(used->InsertMapObject(Framework::KMainMapHandle, shortcutLayer, LineInMapCoordinates({ shortcut.first, shortcut.second }),
                                        String("Shortcut"), shortcutType, id, false),
                  KErrorNone);
        });
    edit("the shortcut closed by a traffic line event", [&](const Route&)
        {
        const std::vector<LRPoint> line = LineLocation(*used, shortcut.first, shortcut.second);
        auto close = [line](RouteFramework& aFramework)
            {
            uint64_t id = 0;
            ASSERT_EQ(aFramework.AddLineSpeedLimit(id, line, 0, KMotorVehicles), KErrorNone);
            };
        close(*used);
        replay.push_back(close);
        });
    // The router is built again for the next shortcut: the closure goes with it.
    edit("a shortcut added to the in-memory map", [&](const Route& aRoute)
        {
        const std::pair<Point, Point> ends = ShortcutEnds(*used, aRoute);
        auto insert = [=](RouteFramework& aFramework)
            {
            uint64_t id = 0;
            ASSERT_EQ(aFramework.InsertMapObject(Framework::KMemoryMapHandle, shortcutLayer, LineInMapCoordinates({ ends.first, ends.second }),
                                                 String("Memory shortcut"), shortcutType, id, false),
                      KErrorNone);
            };
        insert(*used);
        replay.push_back(insert);
        });

    // A shortcut in a map of its own, loaded, switched off (routing reads every map loaded, drawn
    // or not) and unloaded. A navigator made anew for a map loaded or unloaded starts without the
    // traffic added before (its objects stay on the map): the new framework loads and unloads too.
    const std::string second = (std::filesystem::path(folder) / "shortcut.hvsql").string();
    uint32_t handle = 0;
    edit("a map with a shortcut loaded", [&](const Route& aRoute)
        {
        const std::pair<Point, Point> ends = ShortcutEnds(*used, aRoute);
        OnCurveContour line;
        line.AppendPoint(ends.first);
        line.AppendPoint(ends.second);
        CWritableDataBaseParam param;
        param.projection = used->DataSet().MainDb()->Projection();
        param.fileName = String(second.c_str());
        uint64_t id = 0;
        CSqliteDataBase(nullptr, &param).InsertMapObject(MapObjectType::KLine, shortcutLayer, line, String(), shortcutType, id, false);
        auto load = [second](RouteFramework& aFramework)
            {
            ASSERT_EQ(aFramework.LoadMap(String(second.c_str()), nullptr, FilePolicy {}), KErrorNone);
            };
        load(*used);
        handle = used->LastMapHandle();
        replay.push_back(load);
        });
    {
    SCOPED_TRACE("the loaded map switched off");
    ASSERT_EQ(used->EnableMapByHandle(handle, false), KErrorNone);
    replay.push_back([](RouteFramework& aFramework) { ASSERT_EQ(aFramework.EnableMapByHandle(aFramework.LastMapHandle(), false), KErrorNone); });
    const Answer off = ExpectAnswerOfNewFramework(*used, file, replay, from, to);
    EXPECT_EQ(off.metres, answer.metres);
    replay.pop_back();
    ASSERT_EQ(used->EnableMapByHandle(handle, true), KErrorNone);
    }
    edit("the map with the shortcut unloaded", [&](const Route&)
        {
        auto unload = [](RouteFramework& aFramework) { ASSERT_EQ(aFramework.UnloadMapByHandle(aFramework.LastMapHandle()), KErrorNone); };
        ASSERT_EQ(used->LastMapHandle(), handle);
        unload(*used);
        replay.push_back(unload);
        });
    used.reset();
    std::filesystem::remove_all(folder);
    }

// The A* router of the map file's route table routes over the table, and the in-memory map's roads
// count at its junctions: a road added there changes the route's turns as it does a new framework's.
TEST(FrameworkRouteEdits, TurnsOverTheRouteTableFollowRoadsAddedToTheInMemoryMap)
    {
    const std::string file = OsmRouteMapFile();
    const Point2<double> from = Gothenburg::KJarntorget;
    const Point2<double> to = Gothenburg::KGyllenkrooksgatan;
    const std::unique_ptr<RouteFramework> used = Open(file);
    Replay replay;
    const Answer before = AnswerOf(*used, from, to);
    ASSERT_EQ(before.result, KErrorNone);
    ASSERT_EQ(used->ActualRouterType(), RouterType::KAStar);
    const std::unique_ptr<MapObject> road = RoadAt(*used, PointOnRoute(*before.route, 0.5));
    ASSERT_NE(road, nullptr);
    const FeatureInfo type = FeatureInfo::FromWord(road->FeatureInfo().Word() & ~(FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag));
    const String layer = *road->LayerName();
    auto insert = [&](const std::vector<Point>& aPoints)
        {
        auto add = [=](RouteFramework& aFramework)
            {
            uint64_t id = 0;
            ASSERT_EQ(aFramework.InsertMapObject(Framework::KMemoryMapHandle, layer, LineInMapCoordinates(aPoints), String(), type, id, false),
                      KErrorNone);
            };
        add(*used);
        replay.push_back(add);
        };

    // A stub road of 40 m at the first junction where the route turns, away from the roads it takes there.
    const auto& segments = before.route->Segments();
    const auto turning = std::find_if(segments.begin() + 1, segments.end(), [](const auto& aSegment)
        {
        return aSegment->turn.turnType != 1 && aSegment->path.Points() >= 2;
        });
    ASSERT_NE(turning, segments.end());
    const size_t turn = size_t(turning - segments.begin());
    const OnCurveContour& out = segments[turn]->path;
    const OnCurveContour& in = segments[turn - 1]->path;
    const Point junction = out.Point(0).ToPoint();
    auto unit = [](const Point& aFrom, const Point& aTo)
        {
        const double dx = double(aTo.x) - aFrom.x;
        const double dy = double(aTo.y) - aFrom.y;
        const double length = std::hypot(dx, dy);
        return Point2<double>(dx / length, dy / length);
        };
    const Point2<double> back = unit(junction, in.Point(in.Points() - 2).ToPoint());
    const Point2<double> ahead = unit(junction, out.Point(1).ToPoint());
    Point2<double> away(-(back.x + ahead.x), -(back.y + ahead.y));
    if (std::hypot(away.x, away.y) < 0.1)
        away = Point2<double>(-ahead.y, ahead.x);
    const double scale = 40 * KMetre / std::hypot(away.x, away.y);
    insert({ junction, Point(int32_t(std::lround(junction.x + away.x * scale)), int32_t(std::lround(junction.y + away.y * scale))) });
    const Answer stub = ExpectAnswerOfNewFramework(*used, file, replay, from, to);
    ASSERT_EQ(stub.result, KErrorNone);
    ASSERT_EQ(stub.choices.size(), before.choices.size());
    EXPECT_EQ(stub.choices[turn], before.choices[turn] + 1);

    // A road across the route at a point of its path in the middle of a long segment, where no road met it before.
    const auto longest = std::max_element(segments.begin() + 1, segments.end() - 1, [](const auto& aA, const auto& aB)
        {
        return aA->path.Points() < aB->path.Points();
        });
    const OnCurveContour& path = (*longest)->path;
    ASSERT_GE(path.Points(), 3u);
    const Point cross = path.Point(path.Points() / 2).ToPoint();
    const Point2<double> along = unit(path.Point(path.Points() / 2 - 1).ToPoint(), path.Point(path.Points() / 2 + 1).ToPoint());
    const double reach = 50 * KMetre;
    insert({ Point(int32_t(std::lround(cross.x - along.y * reach)), int32_t(std::lround(cross.y + along.x * reach))), cross,
             Point(int32_t(std::lround(cross.x + along.y * reach)), int32_t(std::lround(cross.y - along.x * reach))) });
    const Answer crossed = ExpectAnswerOfNewFramework(*used, file, replay, from, to);
    EXPECT_EQ(crossed.result, KErrorNone);
    }
