// The route on the map through the framework, over OpenStreetMap's roads of Gothenburg: the route
// objects of the in-memory map, the vehicle, route choices, and the route taken into use,
// turned round, deleted, written and read back.
#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "support/result_of.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Feature type expected on both route objects, the line along the path and the band about it.
constexpr FeatureType KRouteType = 19124;
// Feature type expected on the start, end and waypoint markers alike; the tests tell these apart
// by layer and sub-type, never by type.
constexpr FeatureType KWaypointType = 24084;

/** The route from Avenyn to Gyllenkrooksgatan by the point halfway to Järntorget and by Järntorget: four route points. */
std::vector<Point2<double>> FourPoints(Framework& aFramework)
    {
    // The halfway point is taken from a real car route, so it lies on the path the router found
    // rather than on a straight line between the two places.
    const std::shared_ptr<Route> first = CarRoute(aFramework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    // The order sets the numbering: the points at indices 1 and 2 become waypoints 1 and 2, and
    // index 3 is the end.
    return { Gothenburg::KAvenyn, RoutePointInDegrees(aFramework, *first, 0.5), Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan };
    }

} // namespace

// The framework and observer members used in the tests come from GothenburgFrameworkTest; this
// fixture adds only a counting shorthand.
class FrameworkRouteDisplay: public GothenburgFrameworkTest
    {
    protected:
    // Counts the in-memory map objects of the layers named in aLayers, as MemoryMapObjects finds
    // them; the tests pass several layers separated by commas.
    size_t Count(const char* aLayers) { return MemoryMapObjects(*framework, aLayers).size(); }
    };

TEST_F(FrameworkRouteDisplay, RoutePointsAreNumberedAndTheRouteIsALineAndABand)
    {
    const std::vector<Point2<double>> four = FourPoints(*framework);
    struct Case { std::vector<Point2<double>> points; size_t waypoints; };
    // The four points give two waypoints. The two ends alone give none, which checks that the
    // start and end markers are never also made waypoints.
    const Case cases[] = { { four, 2 }, { { four[0], four[3] }, 0 } };
    for (const Case& c: cases)
        {
        const std::shared_ptr<Route> route = CarRoute(*framework, c.points);
        ASSERT_NE(route, nullptr);
        // Reading the observer's count just before UseRoute lets each loop pass check only its own
        // notification.
        const int routesHeard = observer->route;
        ASSERT_EQ(framework->UseRoute(route), KErrorNone);
        EXPECT_GT(observer->route, routesHeard);
        EXPECT_EQ(framework->Route(), route);
        const std::vector<Point> routePoints = route->RoutePoints();
        ASSERT_EQ(routePoints.size(), c.points.size());

        // Start, waypoints and end: waypoints carry sub-type and number 1 ... n - 2, the end n - 1.
        struct PointCase { const char* layer; size_t index; };
        // With two route points the end has index 1: the end's sub-type is always the number of
        // points minus one.
        std::vector<PointCase> expected { { "route/start", 0 }, { "route/end", c.points.size() - 1 } };
        // Waypoints are fetched once and counted here, before the loop over start and end, so a
        // wrong count stops the case early.
        const std::vector<std::unique_ptr<MapObject>> waypoints = MemoryMapObjects(*framework, "route/waypoint");
        ASSERT_EQ(waypoints.size(), c.waypoints);
        for (const PointCase& p: expected)
            {
            const std::vector<std::unique_ptr<MapObject>> objects = MemoryMapObjects(*framework, p.layer);
            ASSERT_EQ(objects.size(), 1u) << p.layer;
            EXPECT_EQ(objects[0]->FeatureInfo().Type(), KWaypointType);
            EXPECT_EQ(objects[0]->FeatureInfo().Level(), 4);
            EXPECT_EQ(objects[0]->FeatureInfo().SubType(), p.index) << p.layer;
            EXPECT_EQ(objects[0]->ContourByIndex(0).Point(0), OutlinePoint(routePoints[p.index])) << p.layer;
            }
        std::vector<unsigned> numbers;
        for (const std::unique_ptr<MapObject>& waypoint: waypoints)
            {
            const unsigned number = waypoint->FeatureInfo().SubType();
            numbers.push_back(number);
            EXPECT_EQ(AttributeOf(*waypoint, "_route:waypoint_number"), std::to_string(number));
            EXPECT_EQ(waypoint->ContourByIndex(0).Point(0), OutlinePoint(routePoints[number]));
            }
        // Sorting makes the check independent of the order in which the in-memory map returns its
        // objects.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (c.waypoints ? std::vector<unsigned> { 1, 2 } : std::vector<unsigned> { }));

        // The whole route ahead, as a line along the path and a band 10 m about it.
        const std::vector<std::unique_ptr<MapObject>> objects = MemoryMapObjects(*framework, "route");
        // Exactly two objects are on the route layer: a line and a polygon, told apart by type
        // below.
        ASSERT_EQ(objects.size(), 2u);
        for (const std::unique_ptr<MapObject>& object: objects)
            {
            EXPECT_EQ(object->FeatureInfo().Type(), KRouteType);
            EXPECT_EQ(object->FeatureInfo().Level(), 7);
            EXPECT_EQ(AttributeOf(*object, "_route:travelled"), "false");
            EXPECT_EQ(AttributeOf(*object, "_route:profile_number"), "0");
            EXPECT_EQ(AttributeOf(*object, "_route:profile_name"), route->Profile().name);
            EXPECT_EQ(AttributeOf(*object, "_route:shortest"), "false");
            // Distance and time are stored as the framework's own formatted strings, so the
            // comparison uses the same formatting calls.
            EXPECT_EQ(AttributeOf(*object, "_route:distance"), framework->DistanceToString(route->Distance(), true).CreateUtf8String());
            EXPECT_EQ(AttributeOf(*object, "_route:time"), framework->TimeToString(route->Time()).CreateUtf8String());
            }
        // Whichever of the two objects is the line, the other is taken as the band. The next
        // assert confirms that the band is a polygon.
        const MapObject& line = objects[0]->Type() == MapObjectType::KLine ? *objects[0] : *objects[1];
        const MapObject& band = objects[0]->Type() == MapObjectType::KLine ? *objects[1] : *objects[0];
        ASSERT_EQ(band.Type(), MapObjectType::KPolygon);
        EXPECT_EQ(line.ContourByIndex(0).Points(), route->Path().Points());
        // No wider than 20 m (where the route goes back on itself the band is shared), and about
        // every point but the ends, which lie on its square-cut edges.
        EXPECT_LE(std::fabs(band.Area()), route->Path().Length() * 640 * 1.02);
        // Starting at 1 and stopping before the last index skips both ends. For a two-point path
        // the loop does not run.
        for (unsigned i = 1; i + 1 < route->Path().Points(); i++)
            EXPECT_TRUE(band.Contains(route->Path().Point(i).x, route->Path().Point(i).y)) << i;
        // Taking a route into use also sets the map's ROUTE_PROFILE style variable to the current
        // profile's name.
        EXPECT_EQ(framework->Map().Variables().Variables().at(String("ROUTE_PROFILE")), String(framework->RouteProfile().name));
        }
    }

TEST_F(FrameworkRouteDisplay, TheRouteSplitsAtTheVehicle)
    {
    const std::shared_ptr<Route> route = CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    ASSERT_EQ(framework->UseRoute(route), KErrorNone);
    const OnCurveContour& path = route->Path();
    const unsigned last = path.Points() - 1;

    struct Case { Point position; size_t ahead; size_t travelled; };
    // Rounded gives an integer map point on the path, midway along its length.
    const Point middle = Rounded(path.PointAtLength(path.Length() / 2));
    // At the middle, each of line and band is split into a travelled part and a part ahead (2 and
    // 2). At the last point everything is travelled (0 and 2). At the first point everything is
    // still ahead (2 and 0).
    const Case cases[] = { { middle, 2, 2 }, { Point(path.Point(last).x, path.Point(last).y), 0, 2 }, { Point(path.Point(0).x, path.Point(0).y), 2, 0 } };
    for (const Case& c: cases)
        {
        // Each call rebuilds the route objects for the given vehicle position. The per-case counts
        // show that the objects of the previous pass are replaced, not added to.
        framework->InsertRouteObjects(&c.position);
        size_t ahead = 0;
        size_t travelled = 0;
        for (const std::unique_ptr<MapObject>& object: MemoryMapObjects(*framework, "route"))
            {
            // Polygons are counted here too, before the line-only check below.
            const bool isTravelled = AttributeOf(*object, "_route:travelled") == "true";
            (isTravelled ? travelled : ahead)++;
            if (object->Type() != MapObjectType::KLine)
                continue;
            // The travelled line ends at the vehicle, the line ahead starts there.
            const ContourView contour = object->ContourByIndex(0);
            const OutlinePoint atVehicle = isTravelled ? contour.Point(contour.Points() - 1) : contour.Point(0);
            // The tolerance of 1.5 map units allows for rounding where the path is cut at the
            // vehicle.
            EXPECT_LE(std::hypot(atVehicle.x - c.position.x, atVehicle.y - c.position.y), 1.5);
            }
        EXPECT_EQ(ahead, c.ahead) << c.position.x;
        EXPECT_EQ(travelled, c.travelled) << c.position.x;
        }
    }

TEST_F(FrameworkRouteDisplay, TheVehicleKeepsItsLastDirection)
    {
    const Point position(12800000, 251000000);
    struct Case { Point vector; Point want; };
    // A zero vector keeps the last direction shown: the second case expects the first case's
    // vector. The cases must therefore run in this order.
    const Case cases[] = { { Point(10, 20), Point(10, 20) }, { Point(), Point(10, 20) }, { Point(-5, 0), Point(-5, 0) } };
    for (const Case& c: cases)
        {
        framework->SetRoutePositionAndVector(position, c.vector);
        const std::vector<std::unique_ptr<MapObject>> vehicle = MemoryMapObjects(*framework, "route/position");
        ASSERT_EQ(vehicle.size(), 1u);
        EXPECT_EQ(vehicle[0]->ContourByIndex(0).Point(0), OutlinePoint(position));
        EXPECT_EQ(vehicle[0]->FeatureInfo().Type(), KUnknownNonRouteType);
        EXPECT_EQ(vehicle[0]->FeatureInfo().Level(), 7);
        const std::vector<std::unique_ptr<MapObject>> vector = MemoryMapObjects(*framework, "route/vector");
        ASSERT_EQ(vector.size(), 1u);
        const ContourView line = vector[0]->ContourByIndex(0);
        ASSERT_EQ(line.Points(), 2u);
        // The vector object is a two-point line, and its end minus its start equals the direction.
        EXPECT_EQ(Point(line.Point(1).x - line.Point(0).x, line.Point(1).y - line.Point(0).y), c.want);
        }
    // No route, so no profile name; a route brings one.
    EXPECT_EQ(AttributeOf(*MemoryMapObjects(*framework, "route/position")[0], "_route:profile_name"), "");
    // With a route in use, a zero vector still keeps the direction, and the vector object now
    // carries the route profile's name.
    ASSERT_EQ(framework->UseRoute(CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
    framework->SetRoutePositionAndVector(position, Point());
    EXPECT_EQ(AttributeOf(*MemoryMapObjects(*framework, "route/vector")[0], "_route:profile_name"), framework->RouteProfile().name);

    // The vector shown is gone from the map: the direction cannot be kept.
    uint64_t deleted = 0;
    // The filter expression selects objects by layer. This removes the shown vector object, which
    // a zero vector needs to recover the last direction.
    ASSERT_EQ(framework->DeleteMapObjects(0, 0, UINT64_MAX, deleted, String("@layer='route/vector'")), KErrorNone);
    // ResultOf yields the error the call ends with. With no vector on the map there is no
    // direction to keep, giving KErrorNotFound.
    EXPECT_EQ(ResultOf([&] { framework->SetRoutePositionAndVector(position, Point()); }), KErrorNotFound);

    // Hiding the route removes the vehicle too.
    EXPECT_EQ(framework->DisplayRoute(false), KErrorNone);
    EXPECT_EQ(Count("route,route/*"), 0u);
    }

TEST_F(FrameworkRouteDisplay, RouteChoices)
    {
    const std::shared_ptr<Route> first = CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    const std::shared_ptr<Route> second = CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KGyllenkrooksgatan });
    ASSERT_EQ(framework->UseRoute(first), KErrorNone);

    // Showing choices drops the route in use, checked next.
    ASSERT_EQ(framework->DisplayRouteChoices({ first, second }), KErrorNone);
    // The route in use is forgotten, and its objects with it.
    EXPECT_EQ(framework->Route(), nullptr);
    EXPECT_EQ(Count("route,route/start,route/end"), 0u);
    const std::vector<std::unique_ptr<MapObject>> choices = MemoryMapObjects(*framework, "route/choice");
    // Two routes give four choice objects. _route:profile_number, 0 or 1, is the route's index in
    // the list passed in.
    ASSERT_EQ(choices.size(), 4u);
    for (const std::unique_ptr<MapObject>& choice: choices)
        {
        const std::string number = AttributeOf(*choice, "_route:profile_number");
        ASSERT_TRUE(number == "0" || number == "1") << number;
        const Route& route = number == "0" ? *first : *second;
        EXPECT_EQ(AttributeOf(*choice, "_route:distance"), framework->DistanceToString(route.Distance(), true).CreateUtf8String());
        EXPECT_EQ(AttributeOf(*choice, "_route:travelled"), "false");
        }

    // A null entry fails, the choices before it shown.
    EXPECT_EQ(framework->DisplayRouteChoices({ second, nullptr, first }), KErrorInvalidParameter);
    EXPECT_EQ(Count("route/choice"), 2u);
    // An empty list succeeds and clears all choice objects.
    EXPECT_EQ(framework->DisplayRouteChoices({ }), KErrorNone);
    EXPECT_EQ(Count("route/choice"), 0u);
    }

TEST_F(FrameworkRouteDisplay, RoutesTakenIntoUse)
    {
    // Nothing to turn round or delete yet.
    EXPECT_EQ(framework->ReverseRoute(), KErrorNoRoute);
    // Deleting when there is no route is not an error, unlike reversing.
    EXPECT_EQ(framework->DeleteRoute(), KErrorNone);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));
    EXPECT_EQ(framework->UseRoute(nullptr), KErrorInvalidParameter);
    // A route with no segments appended is rejected, like a null route.
    EXPECT_EQ(framework->UseRoute(std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr)), KErrorInvalidParameter);

    // A route whose box touches the edge of the maps is taken; one a unit beyond is not, and changes nothing.
    const Rect extent = framework->DataSet().MapExtent().Rounded();
    // Builds a one-segment cycle route straight from aFrom to aTo, so its bounding box is exactly
    // those two corners.
    const auto routeOver = [](const Point& aFrom, const Point& aTo)
        {
        OnCurveContour path;
        path.AppendPoint(OutlinePoint(aFrom));
        path.AppendPoint(OutlinePoint(aTo));
        auto route = std::make_shared<Route>(RouteProfile(RouteProfileType::KCycle), nullptr);
        route->AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(), String(), String(), String(), 10, 1, 0, path, 0, Turn(), String()));
        return route;
        };
    // (The route shown widens the extent, so the routes beyond go first.)
    EXPECT_EQ(framework->UseRoute(routeOver(extent.min, Point(extent.max.x + 1, extent.max.y))), KErrorRouteOutsideMap);
    EXPECT_EQ(framework->UseRoute(routeOver(Point(extent.min.x, extent.min.y - 1), extent.max)), KErrorRouteOutsideMap);
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));
    EXPECT_EQ(framework->UseRoute(routeOver(extent.min, extent.max)), KErrorNone);
    // The framework's route profile follows the route taken into use, here cycle.
    EXPECT_EQ(framework->RouteProfile(), RouteProfile(RouteProfileType::KCycle));

    // Turned round: the route runs from the old end to the old start.
    const std::shared_ptr<Route> route = CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    ASSERT_EQ(framework->UseRoute(route), KErrorNone);
    ASSERT_EQ(framework->ReverseRoute(), KErrorNone);
    const std::shared_ptr<Route> reversed = framework->Route();
    ASSERT_NE(reversed, nullptr);
    // Reversing puts a new Route object in use and leaves the original unchanged, which the next
    // checks compare against.
    EXPECT_NE(reversed, route);
    EXPECT_EQ(reversed->RoutePoints().front(), route->RoutePoints().back());
    const std::vector<std::unique_ptr<MapObject>> start = MemoryMapObjects(*framework, "route/start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]->ContourByIndex(0).Point(0), OutlinePoint(route->RoutePoints().back()));
    // The reversed route is shown again as a line and a band.
    EXPECT_EQ(Count("route"), 2u);

    ASSERT_EQ(framework->DeleteRoute(), KErrorNone);
    EXPECT_EQ(framework->Route(), nullptr);
    EXPECT_EQ(Count("route,route/*"), 0u);
    }

TEST_F(FrameworkRouteDisplay, RoutesWrittenAndReadBack)
    {
    const std::shared_ptr<Route> route = CarRoute(*framework, { Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    std::string text = "left over";
    // Even for an unimplemented type the output string is emptied, so the earlier contents do not
    // survive.
    EXPECT_EQ(framework->WriteRouteAsXmlString(*route, text, FileType::KHvmsFile), KErrorUnimplemented);
    EXPECT_EQ(text, "");
    ASSERT_EQ(framework->WriteRouteAsXmlString(*route, text, FileType::KGpxFile), KErrorNone);
    EXPECT_NE(text.find("<gpx"), std::string::npos);
    // After this call, text holds the route XML that the file written below must match.
    ASSERT_EQ(framework->WriteRouteAsXmlString(*route, text, FileType::KRouteXmlFile), KErrorNone);
    EXPECT_NE(text.find("<HalvorineRoute"), std::string::npos);

    // An unknown type leaves a file of the name alone.
    const std::string file = TemporaryDirectory("route_display") + "/route.xml";
    {
    // The file already exists with known contents, to show that an unimplemented type leaves it
    // untouched.
    std::ofstream(file) << "kept";
    }
    EXPECT_EQ(framework->WriteRouteAsXml(*route, String(file.c_str()), FileType::KKmlFile), KErrorUnimplemented);
    std::stringstream kept;
    kept << std::ifstream(file).rdbuf();
    EXPECT_EQ(kept.str(), "kept");
    // An empty file name is rejected before any type-specific writing.
    EXPECT_EQ(framework->WriteRouteAsXml(*route, String(), FileType::KRouteXmlFile), KErrorInvalidParameter);
    ASSERT_EQ(framework->WriteRouteAsXml(*route, String(file.c_str()), FileType::KRouteXmlFile), KErrorNone);
    std::stringstream written;
    written << std::ifstream(file).rdbuf();
    // Writing to a file gives the same text as writing to a string in the same format.
    EXPECT_EQ(written.str(), text);

    // Read back from the file and from the text, the route comes into use and is shown.
    for (const std::string& given: { file, text })
        {
        // Deleting first ensures that the route checked next comes from the XML just read.
        ASSERT_EQ(framework->DeleteRoute(), KErrorNone);
        ASSERT_EQ(framework->ReadRouteFromXml(String(given.c_str())), KErrorNone);
        ASSERT_NE(framework->Route(), nullptr);
        EXPECT_NEAR(framework->Route()->Distance(), route->Distance(), 1);
        // Four objects: start, end, line and band. A two-point route has no waypoints.
        EXPECT_EQ(Count("route/start,route/end,route"), 4u);
        }
    }
