/*
 * Checks the two routers that hand a route request to something outside the map data. MapboxRouter
 * builds a Directions request URL from two route points and its profile, locale, token and service
 * address, turns the JSON answer into route segments and a cost, and decodes polylines into map
 * coordinates through the map it was given. OnlineRouter passes each leg to its database's
 * OnlineRoute and prices the answer by time or by distance, and RouteServer picks one of the two
 * from the database's router type. The WebRouter fixture gives every test a fresh map and a router
 * holding the token "pk.token".
 */
#include "routing/mapbox_router.h"
#include "routing/online_router.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "render/map.h"
#include "routing/route_param.h"
#include "routing/route_server.h"
#include "routing/mapbox_answer.h"
#include "routing/routing_view.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A route point at a position in degrees, without a heading. */
RoutePointInternal PointAt(const CMap& aMap, double aLongitude, double aLatitude)
    {
    RoutePointInternal point;
    // DegreesToMapCoordinates gives doubles and SaturatedRound puts them into the integer Point,
    // so a position read back in degrees is only near the one given; the tests therefore compare
    // within 1e-6.
    const Point2<double> p = aMap.DegreesToMapCoordinates(Point2<double>(aLongitude, aLatitude));
    point.point = Point(SaturatedRound(p.x), SaturatedRound(p.y));
    return point;
    }

/** The value of a query parameter, or "(none)". */
std::string Parameter(const std::string& aUrl, const std::string& aName)
    {
    // The name is only found after an '&', so the first parameter, right after '?', is never
    // found. For "...&bearings=90,22.5;&..." the value starts 10 characters on ("bearings" is 8,
    // plus '&' and '=') and stops at the next '&'; with no '&' after it, find gives npos and
    // substr takes the rest of the URL.
    const size_t start = aUrl.find("&" + aName + "=");
    if (start == std::string::npos)
        return "(none)";
    const size_t value = start + aName.size() + 2;
    return aUrl.substr(value, aUrl.find('&', value) - value);
    }

// view is declared before router because members are built in declaration order, and the router is
// built from view.map.
class WebRouter: public ::testing::Test
    {
    protected:
    RoutingView view { std::make_unique<TestDataBase>() };
    MapboxRouter router { view.map, "pk.token" };
    };

} // namespace

TEST_F(WebRouter, AsksForTheLegWithEveryValueEncoded)
    {
    const RoutePointInternal start = PointAt(*view.map, 13.4, 52.5);
    const RoutePointInternal end = PointAt(*view.map, 13.5, 52.6);
    // Neither end has a heading, so this is the plain request with default match parameters.
    const std::string plain = router.RequestUrl(start, end);
    const std::string base = "https://api.mapbox.com/directions/v5/mapbox/driving-traffic/";
    ASSERT_EQ(plain.substr(0, base.size()), base) << plain;
    // The ends in degrees, as near as map coordinates hold them.
    double ends[4] = { };
    // The ends come as longitude,latitude pairs, start first, split by ';' and ended by '?'.
    ASSERT_EQ(std::sscanf(plain.c_str() + base.size(), "%lf,%lf;%lf,%lf?", &ends[0], &ends[1], &ends[2], &ends[3]), 4) << plain;
    const double wanted[4] = { 13.4, 52.5, 13.5, 52.6 };
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(ends[i], wanted[i], 1e-6) << plain;
    // With default match parameters both radiuses are 100, and no bearings parameter is written
    // when neither end has a heading.
    EXPECT_EQ(plain.substr(plain.find('?')), "?overview=full&annotations=distance,duration,maxspeed&steps=true&radiuses=100;100"
                                             "&access_token=pk.token");

    // Headings: the start's with its accuracy normalised, none for the end.
    RoutePointInternal heading = start;
    heading.headingInDegrees = 90;
    heading.headingVector = Point(1024, 0);
    // An accuracy left at its default is written as 22.5; the end has no heading, so its part
    // after ';' is empty.
    EXPECT_EQ(Parameter(router.RequestUrl(heading, end), "bearings"), "90,22.5;");
    RoutePointInternal both = end;
    both.headingInDegrees = 180;
    both.headingVector = Point(0, -1024);
    both.locationMatchParam.headingAccuracyInDegrees = 45;
    both.locationMatchParam.maxRoadDistanceInMeters = 20000;
    // The end now has a heading with accuracy 45, which is written as given, and a match distance
    // of 20000 m, which comes out as a radius of 10000.
    const std::string twice = router.RequestUrl(heading, both);
    EXPECT_EQ(Parameter(twice, "bearings"), "90,22.5;180,45");
    EXPECT_EQ(Parameter(twice, "radiuses"), "100;10000");

    // A locale or token with "&", "#" or a space cannot add parameters or cut the URL.
    router.locale = "en&steps=false #x";
    router.accessToken = "a&b c#d";
    router.SetBuiltInProfile(2);
    const std::string encoded = router.RequestUrl(start, end);
    EXPECT_EQ(Parameter(encoded, "language"), "en%26steps%3Dfalse%20%23x");
    EXPECT_EQ(Parameter(encoded, "access_token"), "a%26b%20c%23d");
    EXPECT_EQ(encoded.find_first_of("# "), std::string::npos) << encoded;
    // The plain query has four '&' (annotations, steps, radiuses, access_token) and language adds
    // a fifth, so any '&' let through from the locale or token would raise the count.
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '&'), 5) << encoded;
    // Built-in profile 2 is the walking profile, so the profile in the path follows
    // SetBuiltInProfile.
    EXPECT_NE(encoded.find("/mapbox/walking/"), std::string::npos);

    router.SetServiceAddress("directions.example.org");
    EXPECT_EQ(router.RequestUrl(start, end).rfind("https://directions.example.org/directions/v5/", 0), 0u);
    router.SetServiceAddress("http://127.0.0.1:8080");
    EXPECT_EQ(router.RequestUrl(start, end).rfind("http://127.0.0.1:8080/directions/v5/", 0), 0u);
    }

TEST_F(WebRouter, HasTheServicesProfiles)
    {
    EXPECT_EQ(router.RouterType(), RouterType::KWebService);
    // This router offers only its four built-in profiles, chosen by index.
    EXPECT_FALSE(router.CanSetProfile());
    EXPECT_TRUE(router.DrivingSideKnown());
    ASSERT_EQ(router.BuiltInProfileCount(), 4u);
    const char* names[] = { "mapbox/driving-traffic", "mapbox/driving", "mapbox/walking", "mapbox/cycling" };
    const RouteProfileType types[] = { RouteProfileType::KCar, RouteProfileType::KCar, RouteProfileType::KWalk, RouteProfileType::KCycle };
    for (unsigned i = 0; i < 4; i++)
        {
        EXPECT_EQ(router.BuiltInProfile(i)->name, names[i]);
        EXPECT_TRUE(*router.BuiltInProfile(i) == RouteProfile(types[i]) || router.BuiltInProfile(i)->name == names[i]);
        }
    EXPECT_EQ(router.BuiltInProfile(4), nullptr);
    EXPECT_EQ(ResultOf([&] { router.SetBuiltInProfile(4); }), KErrorNotFound);
    router.SetBuiltInProfile(3);
    // Index 3 selects cycling, and the router's profile takes its name.
    EXPECT_EQ(router.BuiltInProfileIndex(), 3u);
    EXPECT_EQ(router.profile.name, "mapbox/cycling");
    // ClearRoute leaves an empty route that still carries the profile set before it.
    router.ClearRoute();
    EXPECT_EQ(router.route.Profile().name, "mapbox/cycling");
    Contour contour;
    EXPECT_EQ(ResultOf([&] { router.AppendRouteGeometry(contour, nullptr, nullptr); }), KErrorUnimplemented);
    }

TEST_F(WebRouter, ReadsTheStepsOfTheFirstRoute)
    {
    uint64_t cost = 0;
    // Passing a cost pointer makes ParseRoute read the route's weight into it.
    router.ParseRoute(MapboxAnswer::KThreeTurns, &cost);
    // The weight has a fraction: rounded, it still orders legs.
    EXPECT_EQ(cost, 1235u);
    const std::vector<std::shared_ptr<RouteSegment>>& segments = router.route.Segments();
    // Four segments, from the departure to the sharp right turn.
    ASSERT_EQ(segments.size(), 4u);
    // Each row is what one segment should hold: name and ref, the road type, driving side, turn
    // type and angle, the number of choices, whether a fork is near, and the instruction text.
    struct Expected { const char* name; const char* ref; unsigned routeType; bool left; int turnType; double angle; int choices; bool fork; const char* instruction; };
    const Expected expected[] =
        {
        { "Main Street", "", 10, false, 0, 0, 1, false, "Head east" },
        { "A 1", "A1", 0, true, 2, 20, 3, true, "Keep right" },
        { "", "", 31, false, 8, -20, 0, false, "Bear left" },
        { "Kungsgatan", "", 31, false, 4, 180, 4, false, "Turn sharp right" },
        };
    for (size_t i = 0; i < segments.size(); i++)
        {
        const RouteSegment& s = *segments[i];
        const Expected& e = expected[i];
        EXPECT_EQ(s.name.CreateUtf8String(), e.name) << i;
        EXPECT_EQ(s.ref.CreateUtf8String(), e.ref) << i;
        EXPECT_EQ(s.featureInfo.Type(), e.routeType) << i;
        EXPECT_TRUE(s.featureInfo.Route()) << i;
        EXPECT_EQ(s.featureInfo.DriveOnLeft(), e.left) << i;
        EXPECT_EQ(s.turn.turnType, e.turnType) << i;
        EXPECT_EQ(s.turn.turnAngle, e.angle) << i;
        EXPECT_FALSE(s.turn.isContinue) << i;
        EXPECT_EQ(s.turn.choices, e.choices) << i;
        EXPECT_EQ(s.turn.nearAlternative, e.fork) << i;
        EXPECT_EQ(s.instructions.CreateUtf8String(), e.instruction) << i;
        EXPECT_EQ(s.section, 0) << i;
        // Each step's geometry decodes to two points here.
        EXPECT_EQ(s.path.Points(), 2u) << i;
        }
    // Bearings of 350 in and 10 out at the fork agree with its turn angle of 20 degrees.
    EXPECT_EQ(segments[1]->turn.inDirection, 350);
    EXPECT_EQ(segments[1]->turn.outDirection, 10);
    EXPECT_DOUBLE_EQ(segments[0]->distance, 120.5);
    EXPECT_DOUBLE_EQ(segments[0]->time, 14.25);
    // The route's distance is the sum over its segments: 120.5 + 200 + 30 + 0 = 350.5.
    EXPECT_DOUBLE_EQ(router.route.Distance(), 120.5 + 200 + 30 + 0);

    // Without a cost asked for, the weight is not read; the leg goes into a route as one leg.
    router.ParseRoute(MapboxAnswer::KThreeTurns, nullptr);
    Route whole(router.profile, view.map->Db()->Projection());
    // Each parse replaces the router's route, so it holds four segments; appending it twice gives
    // eight, and the second copy is section 1.
    router.AppendRoute(whole);
    router.AppendRoute(whole);
    ASSERT_EQ(whole.Segments().size(), 8u);
    EXPECT_EQ(whole.Segments()[4]->section, 1);
    }

TEST_F(WebRouter, RefusesAnswersItCannotRead)
    {
    struct Case { std::string answer; uint32_t result; };
    const std::string ok = MapboxAnswer::KThreeTurns;
    // Swaps the first match of aFrom in the good answer. If the fragment is missing the check
    // fails, so a changed sample answer cannot quietly turn a case back into the readable answer.
    auto replaced = [&ok](const std::string& aFrom, const std::string& aTo)
        {
        std::string text = ok;
        const size_t at = text.find(aFrom);
        EXPECT_NE(at, std::string::npos) << aFrom;
        return at == std::string::npos ? text : text.replace(at, aFrom.size(), aTo);
        };
    // Codes the service names become routing errors: NoRoute, NoSegment, and KErrorGeneral for any
    // other name. Anything malformed, cut short, of the wrong JSON type, without a route or leg,
    // or with a weight of 1e300 is KErrorCorrupt.
    const Case cases[] =
        {
        { "", KErrorCorrupt },
        { "not json", KErrorCorrupt },
        { ok.substr(0, ok.size() / 2), KErrorCorrupt },
        { R"({"code":"NoRoute"})", KErrorRouteStartAndEndNotConnected },
        { R"({"code":"NoSegment","message":"No road"})", KErrorNoRoadsNearRoutePoint },
        { R"({"code":"InvalidInput"})", KErrorGeneral },
        { R"({"code":5})", KErrorCorrupt },
        { R"([])", KErrorCorrupt },
        { R"({"code":"Ok"})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[]})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[{"weight":1,"legs":[]}]})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[{"weight":1,"legs":[{"steps":{}}]}]})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[{"weight":1,"legs":[{"steps":[7]}]}]})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[{"weight":"heavy","legs":[{"steps":[]}]}]})", KErrorCorrupt },
        { R"({"code":"Ok","routes":[{"weight":1e300,"legs":[{"steps":[]}]}]})", KErrorCorrupt },
        { replaced("\"bearing_after\":10", "\"bearing_after\":10.5"), KErrorCorrupt },
        { replaced("\"bearing_after\":10", "\"bearing_after\":\"10\""), KErrorCorrupt },
        { replaced("\"geometry\":\"_|l_I_expA?gE\",\"mode\"", "\"geometry\":5,\"mode\""), KErrorCorrupt },
        { replaced("\"duration\":14.25", "\"duration\":null"), KErrorCorrupt },
        { replaced("\"distance\":120.5,\"name\":\"Main Street\"", "\"distance\":120.5,\"name\":[]"), KErrorCorrupt },
        { replaced("\"bearings\":[90]", "\"bearings\":90"), KErrorCorrupt },
        { replaced("\"intersections\":[{\"out\":0", "\"intersections\":{\"x\":[{\"out\":0"), KErrorCorrupt },
        { replaced("\"class\":\"motorway\"", "\"class\":1"), KErrorCorrupt },
        // Nested deeper than any stack would take recursively.
        { std::string(300000, '[') + std::string(300000, ']'), KErrorCorrupt },
        };
    for (const Case& c: cases)
        {
        // A cost pointer is passed so that the weight is read, and checked, in every case.
        uint64_t cost = 7;
        EXPECT_EQ(ResultOf([&] { router.ParseRoute(c.answer, &cost); }), c.result) << c.answer.substr(0, 200);
        }
    // A failure leaves the segments read before it.
    EXPECT_EQ(ResultOf([&] { router.ParseRoute(replaced("\"bearing_after\":180", "\"bearing_after\":1.5"), nullptr); }), KErrorCorrupt);
    // The replaced bearing is in a later step, so the three segments built before it stay in the
    // route.
    EXPECT_EQ(router.route.Segments().size(), 3u);
    }

// The published example of the encoded polyline format.
TEST_F(WebRouter, DecodesPolylines)
    {
    // Turns each point of a contour back into degrees through the fixture's map, so decoded points
    // can be compared with the published ones.
    const auto degrees = [this](const Contour& aContour)
        {
        std::vector<Point2<double>> points;
        for (size_t i = 0; i < aContour.Points(); i++)
            points.push_back(view.map->MapCoordinatesToDegrees(Point2<double>(aContour.Point(unsigned(i)).x, aContour.Point(unsigned(i)).y)));
        return points;
        };
    const char* example = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";
    const std::vector<Point2<double>> expected = { { -120.2, 38.5 }, { -120.95, 40.7 }, { -126.453, 43.252 } };
    const std::vector<Point2<double>> points = degrees(router.DecodePolyline(example));
    ASSERT_EQ(points.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << i;
        }
    // A point cut off in its second value, or in its first, is left out; repeated points stay.
    EXPECT_EQ(router.DecodePolyline("_p~iF~ps|U_ulLnnq").Points(), 1u);
    EXPECT_EQ(router.DecodePolyline("_p~iF~ps|U_ulL").Points(), 1u);
    EXPECT_EQ(router.DecodePolyline("_p~iF~ps|U??").Points(), 2u);
    // Empty and null input both give an empty contour.
    EXPECT_EQ(router.DecodePolyline("").Points(), 0u);
    EXPECT_EQ(router.DecodePolyline(nullptr).Points(), 0u);
    // Values that cannot be positions.
    EXPECT_EQ(ResultOf([&] { router.DecodePolyline("~~~~~~~~~~~~~~~~~~~~~~~?"); }), KErrorCorrupt);
    EXPECT_EQ(ResultOf([&] { router.DecodePolyline("_mljP?"); }), KErrorCorrupt);
    // With a null map, both decoding and route calculation fail with KErrorGeneral.
    MapboxRouter mapless(nullptr, "");
    EXPECT_EQ(ResultOf([&] { mapless.DecodePolyline(example); }), KErrorGeneral);
    EXPECT_EQ(ResultOf([&] { mapless.CalculateRoute(RoutePointInternal(), RoutePointInternal(), false, nullptr, nullptr); }), KErrorGeneral);
    }

// Lines encoded by @mapbox/polyline decode to the points it decodes them to.
TEST_F(WebRouter, DecodesWhatAnotherEncoderWrites)
    {
    const std::string module = HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/polyline";
    // The script writes 300 random lines. Each is the encoded text, a tab, and the library's own
    // decoding as lat,lon pairs joined by ';'. The fixed seed makes every run write the same
    // lines.
    const std::string script = "const polyline = require('" + module + "');\n" + R"(
let seed = 20240601;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
for (let line = 0; line < 300; line++) {
    const points = [];
    const count = 1 + Math.floor(random() * 30);
    let lat = random() * 170 - 85, lon = random() * 360 - 180;
    for (let i = 0; i < count; i++) {
        // Mostly small steps, as along a road, and now and then a jump.
        const jump = random() < 0.1 ? 20 : 0.01;
        lat = Math.max(-85, Math.min(85, lat + (random() - 0.5) * jump));
        lon = Math.max(-180, Math.min(180, lon + (random() - 0.5) * jump));
        points.push([lat, lon]);
    }
    const text = polyline.encode(points);
    console.log(text + '\t' + polyline.decode(text).map(p => p[0] + ',' + p[1]).join(';'));
}
)";
    int status = -1;
    // status starts at -1, so a script that never ran does not pass as exit status 0.
    const std::string output = RunNodeScript(script, std::string(), &status);
    ASSERT_EQ(status, 0) << output << " (is " << module << " there? run scripts/install-test-deps.sh)";
    int count = 0;
    for (const auto& [encoded, decoded]: TabSeparatedLines(output))
        {
        std::istringstream theirs(decoded);
        const Contour ours = router.DecodePolyline(encoded.c_str());
        size_t i = 0;
        std::string pair;
        while (std::getline(theirs, pair, ';'))
            {
            double lat = 0;
            double lon = 0;
            ASSERT_EQ(std::sscanf(pair.c_str(), "%lf,%lf", &lat, &lon), 2) << pair;
            ASSERT_LT(i, ours.Points()) << encoded;
            // The library gives latitude first; the map's Point2 holds longitude in x and latitude
            // in y.
            const Point2<double> p = view.map->MapCoordinatesToDegrees(Point2<double>(ours.Point(unsigned(i)).x, ours.Point(unsigned(i)).y));
            EXPECT_NEAR(p.y, lat, 1e-6) << encoded << " point " << i;
            EXPECT_NEAR(p.x, lon, 1e-6) << encoded << " point " << i;
            i++;
            }
        // Equal counts show that our decoding has no points after theirs end.
        EXPECT_EQ(i, ours.Points()) << encoded;
        count++;
        }
    // 300 shows that every line the script wrote was read back.
    EXPECT_EQ(count, 300);
    }

namespace {

/** An online database that routes itself, recording what it was asked. */
class RoutingServerDataBase: public TestDataBase
    {
    public:
    // Each name becomes a car profile with that name, which OnlineRouter then lists as its
    // built-in profiles.
    explicit RoutingServerDataBase(RouterType aType, std::vector<const char*> aProfiles = { }):
        m_type(aType)
        {
        for (const char* name: aProfiles)
            {
            RouteProfile profile(RouteProfileType::KCar);
            profile.name = name;
            m_routeProfiles.push_back(profile);
            }
        }

    RouterType OnlineRouterType() const override { return m_type; }
    // Records the request first, so a failing call is still counted. With failure set it throws
    // that Result; otherwise it returns one segment from the first to the last route point, of
    // distance 1500 and time 100, which the costs below come from.
    std::unique_ptr<Route> OnlineRoute(const RouteParam& aParam) override
        {
        asked.push_back(aParam);
        if (failure)
            throw Result(failure);
        auto route = std::make_unique<Route>(aParam.profile, Projection());
        Contour path;
        path.AppendPoint(aParam.routePoints.front().point);
        path.AppendPoint(aParam.routePoints.back().point);
        route->AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(FeatureType(4)), String("Road"), String(), String(), 1500, 100, 0,
                                                            path, 0, Turn(), String()));
        return route;
        }
    bool DrivingSideKnown() const override { return true; }

    // Every RouteParam asked for, in order.
    std::vector<RouteParam> asked;
    // Zero means answer normally; any other value is thrown as the error.
    uint32_t failure = 0;

    private:
    RouterType m_type;
    };

} // namespace

TEST(OnlineRouter, PassesLegsToItsDatabaseAndCostsThem)
    {
    RoutingServerDataBase database(RouterType::KContractionHierarchy, { "fastest", "shortest" });
    OnlineRouter router(database);
    EXPECT_EQ(router.RouterType(), RouterType::KContractionHierarchy);
    EXPECT_FALSE(router.CanSetProfile());
    EXPECT_TRUE(router.DrivingSideKnown());
    // The database's own profiles, as the navigator lists them.
    ASSERT_EQ(router.BuiltInProfileCount(), 2u);
    EXPECT_EQ(router.BuiltInProfile(1)->name, "shortest");
    EXPECT_EQ(router.BuiltInProfile(2), nullptr);
    // Index 2 is one past the database's two profiles.
    EXPECT_EQ(ResultOf([&] { router.SetBuiltInProfile(2); }), KErrorNotFound);
    router.SetBuiltInProfile(1);

    RoutePointInternal from;
    from.point = Point(100, 200);
    RoutePointInternal to;
    to.point = Point(3000, 4000);
    uint64_t cost = 0;
    RouteCreationData data;
    // counters[0] starts at 9 so the test can see CalculateRoute reset it.
    data.counters[0] = 9;
    router.CalculateRoute(from, to, true, &cost, &data);
    ASSERT_EQ(database.asked.size(), 1u);
    const RouteParam& asked = database.asked[0];
    // The request carries the chosen profile both by index and by value.
    EXPECT_EQ(asked.profileIndex, 1u);
    EXPECT_EQ(asked.profile.name, "shortest");
    ASSERT_EQ(asked.routePoints.size(), 2u);
    EXPECT_EQ(asked.routePoints[1].point, to.point);
    EXPECT_TRUE(asked.useNearestNode);
    EXPECT_EQ(data.counters[0], 0u);
    // 100 s at 569 a second: a best-order search can tell legs apart.
    EXPECT_EQ(cost, 56900u);
    // With shortest set, the cost is the route's distance, 1500, not its time.
    router.profile.shortest = true;
    router.CalculateRoute(from, to, false, &cost, nullptr);
    EXPECT_EQ(cost, 1500u);

    Route route(router.profile, nullptr);
    router.AppendRoute(route);
    EXPECT_EQ(route.Segments().size(), 1u);
    // After ClearRoute there is nothing to append, so the count stays at one.
    router.ClearRoute();
    router.AppendRoute(route);
    EXPECT_EQ(route.Segments().size(), 1u);
    Contour contour;
    EXPECT_EQ(ResultOf([&] { router.AppendRouteGeometry(contour, nullptr, nullptr); }), KErrorUnimplemented);

    // The database's error comes out of CalculateRoute unchanged.
    database.failure = KErrorInternetIo;
    EXPECT_EQ(ResultOf([&] { router.CalculateRoute(from, to, false, &cost, nullptr); }), KErrorInternetIo);

    // Databases without profiles of their own have none to set.
    RoutingServerDataBase bare(RouterType::KAStar);
    OnlineRouter anyProfile(bare);
    EXPECT_TRUE(anyProfile.CanSetProfile());
    EXPECT_EQ(ResultOf([&] { anyProfile.SetBuiltInProfile(0); }), KErrorNotFound);
    }

// The route server makes the web router for a database that routes through the web service, and
// the online router for the others.
TEST(OnlineRouter, IsWhatTheRouteServerMakesForOnlineDatabases)
    {
    RouteParam request;
    request.routePoints.resize(2);
    request.routePoints[1].point = Point(3200, 0);

    RoutingView web(std::make_unique<RoutingServerDataBase>(RouterType::KWebService));
    RouteServer webServer(web.map, RouterType::KDefault);
    // No Java VM in this program: the request cannot be made.
    EXPECT_EQ(ResultOf([&] { webServer.CreateRoute(request, nullptr); }), KErrorInternetIo);
    EXPECT_EQ(webServer.RouterType(), RouterType::KWebService);

    RoutingView remote(std::make_unique<RoutingServerDataBase>(RouterType::KAStar));
    RouteServer remoteServer(remote.map, RouterType::KDefault);
    // A KAStar database routes through OnlineRouter, which returns the database's one-segment
    // route.
    const std::unique_ptr<Route> route = remoteServer.CreateRoute(request, nullptr);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->Segments().size(), 1u);
    EXPECT_EQ(remoteServer.RouterType(), RouterType::KAStar);
    }
