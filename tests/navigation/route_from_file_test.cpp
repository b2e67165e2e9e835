// Routes read back from route XML and from GPX: on a router whose legs the tests draw, and on
// OpenStreetMap's roads of Gothenburg with the A* router.
#include "navigation/route_from_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/stream.h"
#include "geometry/path_iterator.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/leg_router.h"
#include "routing/location_match_param.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/route_server.h"
#include "routing/routing_view.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using Navigation::CreateRouteFromGpx;
using Navigation::CreateRouteFromXml;

namespace {

constexpr int32_t KMetre = 32;

Point Metres(double aX, double aY)
    {
    return Point(int32_t(std::lround(aX * KMetre)), int32_t(std::lround(aY * KMetre)));
    }

/** The points (map coordinates) as GPX elements of one kind: "trk" gives a track of one segment, "rte" a route. */
std::string GpxElement(const std::vector<Point>& aPoints, const std::string& aKind)
    {
    const bool track = aKind == "trk";
    std::string text = "<" + aKind + ">" + (track ? "<trkseg>" : "");
    for (const Point& p: aPoints)
        {
        const Point2<double> degrees = WebMercator()->Inverse(Point2<double>(p));
        char point[128];
        std::snprintf(point, sizeof(point), "<%s lat='%.9f' lon='%.9f'/>", track ? "trkpt" : "rtept", degrees.y, degrees.x);
        text += point;
        }
    return text + (track ? "</trkseg>" : "") + "</" + aKind + ">";
    }

std::string Gpx(const std::string& aBody)
    {
    return "<?xml version='1.0'?><gpx version='1.1' creator='test'>" + aBody + "</gpx>";
    }

/** A residential road through points given in metres. */
std::unique_ptr<CBasicMapObject> Road(std::initializer_list<Point> aPoints)
    {
    auto road = NewObject(MapObjectType::KLine, "road", 1, aPoints);
    road->SetFeatureInfo(FeatureInfo(FeatureType(10)));
    return road;
    }

/**
A map with the roads given whose routes are drawn by a LegRouter: from a leg's start straight
east or west, then north or south to its end.
*/
class Drawn
    {
    public:
    explicit Drawn(std::vector<std::unique_ptr<CBasicMapObject>> aRoads = { })
        {
        auto main = std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { MapTableType::KRouteTableAStar });
        for (std::unique_ptr<CBasicMapObject>& road: aRoads)
            main->Add(std::move(road));
        database = main.get();
        view = std::make_unique<RoutingView>(std::move(main));
        server = std::make_unique<RouteServer>(view->map, RouterType::KDefault,
                                               [this](const std::shared_ptr<CMap>& aMap, const Router::RoutableSet&)
                                               {
                                               auto made = std::make_unique<LegRouter>(aMap);
                                               made->failure = failure;
                                               router = made.get();
                                               return made;
                                               });
        }

    std::unique_ptr<Route> FromGpx(const std::string& aText, const RouteProfile& aProfile = RouteProfile(RouteProfileType::KCar))
        {
        MemoryInputStream input(reinterpret_cast<const uint8_t*>(aText.data()), int64_t(aText.size()));
        return CreateRouteFromGpx(*server, *view->map, "", aProfile, input);
        }
    std::unique_ptr<Route> FromXml(const String& aText)
        {
        return CreateRouteFromXml(*server, *view->map, "", RouteProfile(RouteProfileType::KCar), aText);
        }
    /** The legs calculated, each as its start and end. */
    std::vector<std::pair<Point, Point>> Legs() const
        {
        std::vector<std::pair<Point, Point>> legs;
        if (const LegRouter* made = router.load())
            for (const LegRouter::Leg& leg: made->Legs())
                legs.emplace_back(leg.start.point, leg.end.point);
        return legs;
        }

    RoutingDataBase* database = nullptr;
    std::unique_ptr<RoutingView> view;
    /** Handed to the router when it is made. */
    std::function<uint32_t(const RoutePointInternal&, const RoutePointInternal&)> failure;
    std::atomic<LegRouter*> router { nullptr };
    std::unique_ptr<RouteServer> server;
    };

/** GPX positions are rounded to the nine decimals written; a point read back lies within a unit or two of the one written. */
void ExpectNear(const Point& aActual, const Point& aExpected, const std::string& aWhat)
    {
    EXPECT_LE(std::abs(aActual.x - aExpected.x), 2) << aWhat;
    EXPECT_LE(std::abs(aActual.y - aExpected.y), 2) << aWhat;
    }

/** A position in degrees in map coordinates. */
Point Degrees(double aLongitude, double aLatitude)
    {
    const Point2<double> p = WebMercator()->Project(Point2<double>(aLongitude, aLatitude));
    return Point(Round(p.x), Round(p.y));
    }

/** Points every aStepMetres along the straight lines between the corners, and the last corner. */
std::vector<Point> Along(std::initializer_list<Point> aCorners, double aStepMetres)
    {
    std::vector<Point> points;
    const std::vector<Point> corners(aCorners);
    for (size_t i = 0; i + 1 < corners.size(); i++)
        {
        const Point2<double> a(corners[i]);
        const Point2<double> b(corners[i + 1]);
        const int steps = std::max(1, int(std::lround(std::hypot(b.x - a.x, b.y - a.y) / (aStepMetres * KMetre))));
        for (int k = 0; k < steps; k++)
            points.push_back(Point(Round(a.x + (b.x - a.x) * k / steps), Round(a.y + (b.y - a.y) * k / steps)));
        }
    points.push_back(corners.back());
    return points;
    }

/** OpenStreetMap's roads of Gothenburg, routed on by the A* router. */
class Gothenburg
    {
    public:
    Gothenburg():
        view(OsmNetworkMemoryMap())
        {
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<MapTableType> { MapTableType::KRouteTableAStar }));
        Router::RoutableSet roads;
        roads.databases = { view.dataSet->MainDb() };
        roads.tableType = int32_t(MapTableType::KRouteTableAStar);
        server = std::make_unique<RouteServer>(view.map, RouterType::KDefault,
                                               [roads](const std::shared_ptr<CMap>& aMap, const Router::RoutableSet&)
                                               { return Router::NewRouter(aMap, roads); });
        }

    /** Metres of the map (as the route measures them) to the nearest road a car may use; -1 when none is within 200. */
    double RoadDistance(const Point& aPoint)
        {
        LocationMatchParam match;
        match.maxRoadDistanceInMeters = 200;
        NearestRoadInfo road;
        const RouteProfile car(RouteProfileType::KCar);
        if (ResultOf([&] { Router::GetNearestRoad(*view.map, "", road, car, Point2<double>(aPoint), -1, match); }))
            return -1;
        return std::hypot(double(road.nearestPoint.x) - aPoint.x, double(road.nearestPoint.y) - aPoint.y) / KMetre;
        }

    RoutingView view;
    std::unique_ptr<RouteServer> server;
    };

} // namespace

TEST(RouteFromXml, StoredRouteIsReadWithoutCalculating)
    {
    Drawn drawn;
    Route stored(RouteProfile(RouteProfileType::KCar), WebMercator());
    OnCurveContour path;
    path.AppendPoint(Metres(0, 0));
    path.AppendPoint(Metres(300, 0));
    path.AppendPoint(Metres(300, 400));
    stored.AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(FeatureType(10)), String("Storgatan"), String(), String(), 700, 60, 0,
                                                        path, 0, Turn(), String()));
    MemoryOutputStream xml;
    ASSERT_EQ(stored.WriteAsXml(xml), KErrorNone);
    const std::string text(xml.Data().begin(), xml.Data().end());
    const std::string file = TemporaryDirectory("route_from_xml") + "/route.xml";
    std::ofstream(file, std::ios::binary) << text;

    for (const String& given: { String(text.c_str()), String(file.c_str()) })
        {
        const std::unique_ptr<Route> route = drawn.FromXml(given);
        ASSERT_NE(route, nullptr);
        ASSERT_EQ(route->Segments().size(), 1u);
        EXPECT_EQ(route->Segments()[0]->name, String("Storgatan"));
        EXPECT_EQ(route->Distance(), 700);
        ASSERT_EQ(route->Path().Points(), 3u);
        ExpectNear(route->Path().Point(2).ToPoint(), Metres(300, 400), "end");
        }
    EXPECT_TRUE(drawn.Legs().empty());

    // A GPX document in the text is made a route through the roads.
    const std::unique_ptr<Route> fromGpx = drawn.FromXml(String(Gpx(GpxElement({ Metres(0, 0), Metres(500, 0) }, "trk")).c_str()));
    EXPECT_EQ(drawn.Legs().size(), 2u);
    ASSERT_NE(fromGpx, nullptr);
    ExpectNear(fromGpx->Path().Point(fromGpx->Path().Points() - 1).ToPoint(), Metres(500, 0), "GPX end");

    EXPECT_EQ(ResultOf([&] { drawn.FromXml(String()); }), KErrorInvalidParameter);
    }

TEST(RouteFromGpx, TakesTheRouteBeforeTheTrackAndSetsShortestOnlyForATrack)
    {
    const std::vector<Point> track { Metres(0, 0), Metres(200, 0), Metres(400, 0) };
    const std::vector<Point> route { Metres(0, 100), Metres(400, 100) };
    struct Case { const char* what; std::string body; bool shortestGiven; bool found; bool shortest; Point start, end; };
    const Case cases[] =
        {
        { "route and track", GpxElement(track, "trk") + GpxElement(route, "rte"), false, true, false, route.front(), route.back() },
        { "route and track, shortest given", GpxElement(track, "trk") + GpxElement(route, "rte"), true, true, true, route.front(),
          route.back() },
        { "track only", GpxElement(track, "trk"), false, true, true, track.front(), track.back() },
        // A route of one point is still the one chosen: the track does not stand in for it.
        { "route of one point", GpxElement(track, "trk") + GpxElement({ route[0] }, "rte"), false, false, false, Point(), Point() },
        };
    for (const Case& c: cases)
        {
        Drawn drawn;
        RouteProfile profile(RouteProfileType::KCar);
        profile.shortest = c.shortestGiven;
        if (!c.found)
            {
            EXPECT_EQ(ResultOf([&] { drawn.FromGpx(Gpx(c.body), profile); }), KErrorNotFound) << c.what;
            continue;
            }
        const std::unique_ptr<Route> made = drawn.FromGpx(Gpx(c.body), profile);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->Profile().shortest, c.shortest) << c.what;
        const auto legs = drawn.Legs();
        ASSERT_FALSE(legs.empty()) << c.what;
        ExpectNear(legs.back().first, c.start, c.what);
        ExpectNear(legs.back().second, c.end, c.what);
        }
    }

TEST(RouteFromGpx, FewerThanTwoPointsOrNoProjectionOrNoGpx)
    {
    struct Case { const char* what; std::string text; uint32_t code; };
    const Case cases[] =
        {
        { "one track point", Gpx(GpxElement({ Metres(0, 0) }, "trk")), KErrorNotFound },
        { "waypoints only", Gpx("<wpt lat='0' lon='0'/><wpt lat='0.01' lon='0'/>"), KErrorNotFound },
        { "empty document", Gpx(""), KErrorNotFound },
        { "route XML", "<HalvorineRoute/>", KErrorCorrupt },
        { "empty text", "", KErrorInvalidParameter },
        };
    for (const Case& c: cases)
        {
        Drawn drawn;
        EXPECT_EQ(ResultOf([&] { drawn.FromGpx(c.text); }), c.code) << c.what;
        EXPECT_TRUE(drawn.Legs().empty()) << c.what;
        }
    Drawn withoutProjection;
    withoutProjection.database->SetProjection(nullptr);
    EXPECT_EQ(ResultOf([&] { withoutProjection.FromGpx(Gpx(GpxElement({ Metres(0, 0), Metres(9, 9) }, "trk"))); }), KErrorNoProjection);
    }

// The first route runs straight east along y = 0, as the drawn router draws a leg between two
// points of equal y.
TEST(RouteFromGpx, PointsNearTheFirstRouteKeepItAfterOnePass)
    {
    Drawn drawn;
    std::vector<Point> track;
    for (int i = 0; i <= 20; i++)
        track.push_back(Metres(i * 50, i == 0 || i == 20 ? 0 : (i % 2 ? 34 : -34)));
    const std::unique_ptr<Route> route = drawn.FromGpx(Gpx(GpxElement(track, "trk")));
    // One leg for the pass, which splits nothing, and the final one.
    const auto legs = drawn.Legs();
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(legs[0], legs[1]);
    ASSERT_NE(route, nullptr);
    EXPECT_NEAR(route->Distance(), 1000, 0.2);
    for (const std::shared_ptr<RouteSegment>& segment: route->Segments())
        EXPECT_EQ(segment->section, 0);
    }

/*
The track runs east from A, leaves along x = 500 for a road 200 m north, and comes back down at
x = 1000 to B. The stray points are 19 of the 29, 11 to 27; the middle one, 19, stands at (750,
200), on the road.

        +----------- road ------------+
        |                             |
   A----+                             +    B: the first route runs straight from A to B
*/
TEST(RouteFromGpx, AStrayStretchIsRoutedThroughTheRoadAtItsMiddle)
    {
    const std::vector<Point> track = Along({ Metres(0, 0), Metres(500, 0), Metres(500, 200), Metres(1000, 200), Metres(1000, 0) }, 50);
    ASSERT_EQ(track.size(), 29u);
    struct Case { const char* what; int32_t roadY; bool split; };
    const Case cases[] =
        {
        { "road under the stray points", 200, true },
        { "road 20 m beside them", 220, true },
        // Within 100 m of none of the middle point: nothing to pull the route to, so it is left as it is.
        { "no road near", 400, false },
        };
    for (const Case& c: cases)
        {
        std::vector<std::unique_ptr<CBasicMapObject>> roads;
        roads.push_back(Road({ Metres(450, c.roadY), Metres(1050, c.roadY) }));
        Drawn drawn(std::move(roads));
        const std::unique_ptr<Route> route = drawn.FromGpx(Gpx(GpxElement(track, "trk")));
        ASSERT_NE(route, nullptr) << c.what;
        const auto legs = drawn.Legs();
        ASSERT_GE(legs.size(), 2u) << c.what;
        ExpectNear(legs[0].first, Metres(0, 0), c.what);
        ExpectNear(legs[0].second, Metres(1000, 0), c.what);
        if (!c.split)
            {
            EXPECT_EQ(legs.size(), 2u) << c.what;
            continue;
            }
        // The second pass routes from A to the road point nearest the middle stray point, then on.
        ASSERT_GE(legs.size(), 3u) << c.what;
        ExpectNear(legs[1].first, Metres(0, 0), c.what);
        ExpectNear(legs[1].second, Metres(750, c.roadY), c.what);
        EXPECT_LT(route->NearestSegment(Metres(750, c.roadY), -1, 0).distanceToRoute, 1) << c.what;
        }
    }

/*
The same drive with the road 40 m north of the stray points, and a short road south-west of them
at y = 100. The second pass starts a span at the road point (750, 240) near point 19, which stays
as recorded, 40 m from the route: the span's first point is off it, and the stray stretch starts
there. Split where it should be, every leg runs east, as the track does; a start left over from
before the span would have sent one back west to the short road.

        +------------- road y = 240 --------+
        +----------- stray points ---------+
        |   road y = 100                   |
   A----+                                  +    B
*/
TEST(RouteFromGpx, AStrayStretchFromTheFirstPointOfASpanSplitsForwards)
    {
    const std::vector<Point> track = Along({ Metres(0, 0), Metres(500, 0), Metres(500, 200), Metres(1000, 200), Metres(1000, 0) }, 50);
    std::vector<std::unique_ptr<CBasicMapObject>> roads;
    roads.push_back(Road({ Metres(450, 240), Metres(1050, 240) }));
    roads.push_back(Road({ Metres(450, 100), Metres(550, 100) }));
    Drawn drawn(std::move(roads));
    const std::unique_ptr<Route> route = drawn.FromGpx(Gpx(GpxElement(track, "trk")));
    ASSERT_NE(route, nullptr);
    const auto legs = drawn.Legs();
    ASSERT_GE(legs.size(), 4u);
    ExpectNear(legs[1].second, Metres(750, 240), "the first split");
    for (const auto& leg: legs)
        EXPECT_GE(leg.second.x, leg.first.x - 2) << "a leg west from x = " << leg.first.x / KMetre << " m to "
                                                  << leg.second.x / KMetre << " m";
    }

TEST(RouteFromGpx, AFailedRouteWithinAPassLeavesItsSpan)
    {
    const std::vector<Point> track = Along({ Metres(0, 0), Metres(500, 0), Metres(500, 200), Metres(1000, 200), Metres(1000, 0) }, 50);
    std::vector<std::unique_ptr<CBasicMapObject>> roads;
    roads.push_back(Road({ Metres(450, 200), Metres(1050, 200) }));
    Drawn drawn(std::move(roads));
    int calls = 0;
    drawn.failure = [&](const RoutePointInternal&, const RoutePointInternal&) { return ++calls == 1 ? uint32_t(KErrorNoRoute) : 0u; };
    const std::unique_ptr<Route> route = drawn.FromGpx(Gpx(GpxElement(track, "trk")));
    ASSERT_NE(route, nullptr);
    // The failed first pass changed nothing, so the passes stop and the final route runs from end to end.
    EXPECT_EQ(drawn.Legs().size(), 2u);
    EXPECT_NEAR(route->Distance(), 1000, 0.2);
    // The final calculation's failure is the operation's.
    Drawn failing;
    failing.failure = [](const RoutePointInternal&, const RoutePointInternal&) { return uint32_t(KErrorNoRoute); };
    EXPECT_EQ(ResultOf([&] { failing.FromGpx(Gpx(GpxElement(track, "trk"))); }), KErrorNoRoute);
    }

// gpx-parse's test route: a track of 7,745 points recorded by a running watch, and no route.
TEST(RouteFromGpx, GpxParseRunIsRoutedFromItsFirstPointToItsLast)
    {
    Drawn drawn;
    const std::string file = std::string(HALVORINE_TEST_DATA) + "/npm/node_modules/gpx-parse/tests/integration/data/route-1.1.gpx";
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing: run scripts/install-deps.sh";
    SimpleFileInputStream input(file, 65536);
    const std::unique_ptr<Route> route =
        CreateRouteFromGpx(*drawn.server, *drawn.view->map, "", RouteProfile(RouteProfileType::KCar), input);
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->Profile().shortest);
    // No roads in this map: the stray points cannot pull the route anywhere.
    const auto legs = drawn.Legs();
    ASSERT_EQ(legs.size(), 2u);
    ExpectNear(legs[0].first, Degrees(0.731330, 51.376730), "start");
    ExpectNear(legs[0].second, Degrees(0.731050, 51.376767), "end");
    }

/*
A drive from the west end of Vasagatan to Vasaplatsen, recorded as a track along the roads with
the scatter of a phone's GPS: the first route, the shortest, keeps to Vasagatan, but the drive
turned up Haga Kyrkogata and took Storgatan, the next street north, before coming back down. In
the second case the fix jumps for three points into the block south of Vasagatan, more than
35 m from any road a car may use, as a fix between tall buildings may: the span that the second
pass starts near the middle one starts with a point off its route. Distances are in metres of the
map, as the route measures them; at this latitude one is some 0.53 m on the ground.
*/
TEST(RouteFromGpxGothenburg, FollowsTheRoadsOfTheTrack)
    {
    Gothenburg gothenburg;
    const Point start = Degrees(11.9630, 57.6975);
    const Point storgatan = Degrees(11.9677, 57.6997);
    const Point end = Degrees(11.9740, 57.7004);
    RouteParam param;
    param.profile.shortest = true;
    for (const Point& p: { start, storgatan, end })
        param.routePoints.push_back(RoutePointInternal { p });
    const std::unique_ptr<Route> driven = gothenburg.server->CreateRoute(param, nullptr);
    ASSERT_NE(driven, nullptr);

    // Every 20 m along the roads driven, up to 8 m off in each direction, but no nearer another
    // road than those driven: a point that lands on a side street is rightly pulled into it, and
    // where that street is one-way the route then goes round the block.
    std::vector<Point> drive;
    uint32_t scatter = 12345;
    const auto offset = [&]
        {
        scatter = scatter * 1103515245 + 12345;
        return int32_t((scatter >> 16) % 17) - 8;
        };
    PathIterator along(driven->Path());
    do
        {
        Point p;
        do
            p = Point(along.position.x + offset() * KMetre, along.position.y + offset() * KMetre);
        while (gothenburg.RoadDistance(p) < driven->NearestSegment(p, -1, 0).distanceToRoute - 0.5);
        drive.push_back(p);
        }
    while (along.Forward(20 * KMetre));
    drive.push_back(along.position);

    const std::vector<Point> courtyard { Degrees(11.9634, 57.6971), Degrees(11.9633, 57.6972),
                                         Degrees(11.9632, 57.6973) };
    for (const Point& p: courtyard)
        ASSERT_GT(gothenburg.RoadDistance(p), 35);

    // The jump comes after the point driven nearest the block.
    size_t nearest = 0;
    for (size_t i = 0; i < drive.size(); i++)
        if (std::hypot(double(drive[i].x) - courtyard[1].x, double(drive[i].y) - courtyard[1].y) <
            std::hypot(double(drive[nearest].x) - courtyard[1].x, double(drive[nearest].y) - courtyard[1].y))
            nearest = i;
    struct Case { const char* what; std::vector<Point> jump; };
    const Case cases[] = { { "on the roads", { } }, { "a jump off the roads", courtyard } };
    for (const Case& c: cases)
        {
        std::vector<Point> track = drive;
        track.insert(track.begin() + std::ptrdiff_t(nearest) + 1, c.jump.begin(), c.jump.end());
        const std::string text = Gpx(GpxElement(track, "trk"));
        MemoryInputStream gpx(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
        const std::unique_ptr<Route> route =
            CreateRouteFromGpx(*gothenburg.server, *gothenburg.view.map, "", RouteProfile(RouteProfileType::KCar), gpx);
        ASSERT_NE(route, nullptr) << c.what;

        // It stays near every point driven, along the roads driven, no further than they go.
        for (const Point& p: drive)
            EXPECT_LT(route->NearestSegment(p, -1, 0).distanceToRoute, 35) << c.what << ": point " << &p - drive.data();
        // The jump pulls the route to the road nearest it, Haga Kyrkogata some 36 m away, and back
        // onto Vasagatan, whose carriageways are one-way: round a block.
        EXPECT_LT(route->Distance(), driven->Distance() * 1.05 + (c.jump.empty() ? 0 : 500)) << c.what;
        bool onStorgatan = false;
        for (const std::shared_ptr<RouteSegment>& segment: route->Segments())
            {
            onStorgatan |= segment->name == String("Storgatan");
            EXPECT_EQ(segment->section, 0) << c.what;
            }
        EXPECT_TRUE(onStorgatan) << c.what;
        const OnCurveContour& path = route->Path();
        for (unsigned i = 1; i + 1 < path.Points(); i++)
            EXPECT_LT(gothenburg.RoadDistance(path.Point(i).ToPoint()), 1) << c.what << ": path point " << i;
        }
    }
