// A drive along a route on OpenStreetMap's roads of Gothenburg, fed to the framework fix by fix:
// the view follows the vehicle, the observers hear the reports in order, and the route drawn on
// the map is split at the vehicle.
#include "framework/framework.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "geometry/spherical.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "support/pixels.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Roads grey and the route blue, on white. */
constexpr char KDriveStyle[] = R"(<HalvorineStyleSheet background="#ffffff" border="#ffffff">
  <layer name="road/"><line width="5" fill="#999999"/></layer>
  <layer name="route"><line width="9" fill="#0000ff"/></layer>
</HalvorineStyleSheet>)";

/** Hears everything the framework passes on, in order. */
class LoggingObserver: public MFrameworkObserver
    {
    public:
    void OnTurn(const NavigatorTurn&, const NavigatorTurn*, const NavigatorTurn*, double, double) override { log.push_back("turn"); }
    void OnState(NavigationState aState) override { log.push_back("state " + std::to_string(int(aState))); }
    void OnRoute(std::shared_ptr<Route>) override { log.push_back("route"); }
    void OnViewChange() override { log.push_back("view"); }
    void OnNoticeChange() override { log.push_back("notice"); }
    std::vector<std::string> Take() { return std::exchange(log, { }); }

    std::vector<std::string> log;
    };

} // namespace

class FrameworkNavigationDrive: public GothenburgFrameworkTest
    {
    protected:
    void SetUp() override
        {
        GothenburgFrameworkTest::SetUp();
        ASSERT_EQ(framework->SetStyleSheet(KDriveStyle, unsigned(sizeof(KDriveStyle) - 1), 0), KErrorNone);
        ASSERT_EQ(framework->Resize(400, 400), KErrorNone);
        framework->AddObserver(log);
        ASSERT_EQ(framework->StartNavigation(InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
        route = framework->Route();
        ASSERT_NE(route, nullptr);
        log->Take();
        }

    /** The point aDistance metres along the route, in degrees. */
    Point2<double> Along(double aDistance) const
        {
        return framework->DataSet().MainDb()->MapCoordinatesToDegrees(route->PointAtDistance(aDistance).nearestPoint);
        }

    /** A fix aDistance metres along the route at 36 km/h, heading along it. */
    NavigationData Fix(double aTime, double aDistance) const
        {
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KCourseValid | NavigationData::KSpeedValid;
        fix.time = aTime;
        fix.position = Along(aDistance);
        const Point2<double> a = Along(aDistance - 3);
        const Point2<double> b = Along(aDistance + 3);
        fix.course = AzimuthInDegrees(a.x, a.y, b.x, b.y);
        fix.speed = 36;
        return fix;
        }

    Point2<double> ViewCentre() { return framework->Map().ViewCenterInMapCoordinates(nullptr); }

    std::shared_ptr<LoggingObserver> log = std::make_shared<LoggingObserver>();
    std::shared_ptr<Route> route;
    };

TEST_F(FrameworkNavigationDrive, TheViewFollowsTheVehicleAlongTheRoute)
    {
    const double length = route->Distance();
    double time = 1000;
    bool first = true;
    NavigationData lastFix;
    for (double along = 60; along < length - 30; along += 60)
        {
        const NavigationData fix = Fix(time += 6, along);
        lastFix = fix;
        ASSERT_EQ(framework->Navigate(fix), KErrorNone) << along;
        const std::vector<std::string> heard = log->Take();
        // The navigator's reports come first, then the view and the notices.
        ASSERT_GE(heard.size(), 3u) << along;
        EXPECT_EQ(heard[heard.size() - 2], "view") << along;
        EXPECT_EQ(heard.back(), "notice") << along;
        EXPECT_EQ(heard[heard.size() - 3], "turn") << along;
        if (first)
            EXPECT_EQ(heard.front(), "state 8");
        first = false;

        // The vehicle at the view centre, the view at the speed's scale and turned to the course.
        const Point position = Rounded(framework->DataSet().MainDb()->DegreesToMapCoordinates(fix.position));
        EXPECT_NEAR(ViewCentre().x, position.x, 1) << along;
        EXPECT_NEAR(ViewCentre().y, position.y, 1) << along;
        EXPECT_NEAR(framework->ScaleDenominator(), framework->ScaleForSpeed(36), 1) << along;
        double heading = 0;
        NavigationData data;
        ASSERT_EQ(framework->GetNavigationData(data, heading), KErrorNone);
        // The map turned back by the course, so that the way ahead is up.
        EXPECT_NEAR(std::remainder(framework->Rotation() + fix.course, 360), 0, 1) << along;

        // The route split at the vehicle: what lies ahead and what is behind add up to the route.
        std::string ahead;
        std::string travelled;
        for (const std::unique_ptr<MapObject>& object: MemoryMapObjects(*framework, "route"))
            (AttributeOf(*object, "_route:travelled") == "true" ? travelled : ahead) = AttributeOf(*object, "_route:distance");
        EXPECT_EQ(ahead, framework->DistanceToString(framework->DistanceToDestination(), true).CreateUtf8String()) << along;
        EXPECT_EQ(travelled, framework->DistanceToString(length - framework->DistanceToDestination(), true).CreateUtf8String()) << along;
        EXPECT_NEAR(framework->DistanceToDestination(), length - along, 15) << along;
        const std::vector<std::unique_ptr<MapObject>> vehicle = MemoryMapObjects(*framework, "route/position");
        ASSERT_EQ(vehicle.size(), 1u);
        EXPECT_EQ(vehicle[0]->ContourByIndex(0).Point(0), OutlinePoint(position));
        }
    EXPECT_EQ(framework->NavigationState(), NavigationState::KOnRoute);

    // A fix 2 m on is not stored: nothing moves and nobody hears of it.
    const Point2<double> centre = ViewCentre();
    NavigationData close = Fix(time + 1, 0);
    close.position = PointAtAzimuth(lastFix.position, 90, 2);
    ASSERT_EQ(framework->Navigate(close), KErrorNone);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_EQ(ViewCentre(), centre);
    }

TEST_F(FrameworkNavigationDrive, FollowModesAndTheRouteDrawn)
    {
    // A first fix without a course (later ones take it from the movement) keeps the view turned as it was.
    ASSERT_EQ(framework->SetRotation(40), KErrorNone);
    NavigationData noCourse = Fix(100, 400);
    noCourse.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
    ASSERT_EQ(framework->Navigate(noCourse), KErrorNone);
    EXPECT_NEAR(framework->Rotation(), 40, 1e-6);
    const Point position = Rounded(framework->DataSet().MainDb()->DegreesToMapCoordinates(noCourse.position));
    EXPECT_NEAR(ViewCentre().x, position.x, 1);
    EXPECT_NEAR(ViewCentre().y, position.y, 1);

    // Without following, a stored fix still redraws and tells of the view and the notices.
    ASSERT_EQ(framework->SetFollowMode(0), KErrorNone);
    log->Take();
    const Point2<double> centre = ViewCentre();
    ASSERT_EQ(framework->Navigate(Fix(106, 460)), KErrorNone);
    std::vector<std::string> heard = log->Take();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.back(), "notice");
    EXPECT_EQ(heard[heard.size() - 2], "view");
    EXPECT_EQ(ViewCentre(), centre);

    // Following again takes the view to the vehicle at once, turned to its course.
    ASSERT_EQ(framework->SetFollowMode(Framework::KFollowPosition | Framework::KFollowHeading), KErrorNone);
    const Point moved = Rounded(framework->DataSet().MainDb()->DegreesToMapCoordinates(Fix(106, 460).position));
    EXPECT_NEAR(ViewCentre().x, moved.x, 1);
    EXPECT_NEAR(ViewCentre().y, moved.y, 1);
    EXPECT_NE(framework->Rotation(), 40);
    ASSERT_EQ(framework->SetScaleDenominator(3000), KErrorNone);
    ASSERT_EQ(framework->Navigate(Fix(112, 520)), KErrorNone);
    EXPECT_NEAR(framework->ScaleDenominator(), 3000, 1);

    // The picture: the vehicle at the centre, on the route, whose colour lies under it.
    Result result = KErrorNone;
    const BitmapView* bitmap = framework->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(framework->WriteMapImage(String("navigation_drive.png"), FileType::KPngFile), KErrorNone);
    int blue = 0;
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++)
            if (PixelAt(*bitmap, 200 + dx, 200 + dy) == Color(0xFFFF0000))
                blue++;
    EXPECT_GT(blue, 10);
    // Much of the picture is the background; the route is drawn, the roads too.
    int routePixels = 0;
    int roadPixels = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 400; x++)
            {
            const Color c = PixelAt(*bitmap, x, y);
            routePixels += c == Color(0xFFFF0000);
            roadPixels += c == Color(0xFF999999);
            }
    EXPECT_GT(routePixels, 9 * 200);
    EXPECT_GT(roadPixels, 1000);
    }
