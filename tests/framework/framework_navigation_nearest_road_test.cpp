// The road nearest a point or a fix through the framework, over OpenStreetMap's roads of
// Gothenburg, compared with the nearest of the file's own ways measured here; and the view moved
// onto that road.
#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "render/map.h"
#include "routing/routable_set.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The smallest distance in map units from the point to the ways of route types 0 to aMaxType (the map's projection). */
double NearestWayDistance(Framework& aFramework, const Point2<double>& aPoint, int aMaxType)
    {
    const std::shared_ptr<Projection> projection = OpenFramework::DataSetOf(aFramework)->MainDb()->Projection();
    double nearest = std::numeric_limits<double>::max();
    for (const OsmWay& way: OsmNetworkWays())
        {
        const int type = OsmRouteType(way.highway);
        if (type < 0 || type > aMaxType || way.area)
            continue;
        for (const std::vector<Point2<double>>& ring: way.rings)
            for (size_t i = 0; i + 1 < ring.size(); i++)
                {
                const Point2<double> a = projection->Project(ring[i]);
                const Point2<double> b = projection->Project(ring[i + 1]);
                const Point2<double> ab = b - a;
                const double length2 = ab.x * ab.x + ab.y * ab.y;
                double t = length2 > 0 ? ((aPoint.x - a.x) * ab.x + (aPoint.y - a.y) * ab.y) / length2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                nearest = std::min(nearest, std::hypot(a.x + ab.x * t - aPoint.x, a.y + ab.y * t - aPoint.y));
                }
        }
    return nearest;
    }

} // namespace

using FrameworkNearestRoad = GothenburgFrameworkTest;

TEST_F(FrameworkNearestRoad, TheNearestRoadIsTheNearestWayCarsMayUse)
    {
    const Projection& projection = *framework->DataSet().MainDb()->Projection();
    // Beside the roads of the route points, and 30 m off them.
    const Point2<double> places[] = { Gothenburg::KAvenyn, Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan,
                                      Gothenburg::KAvenyn + Point2<double>(0.0003, 0.0002) };
    const Point2<double> centre = framework->Map().ViewCenterInMapCoordinates(nullptr);
    for (const Point2<double>& place: places)
        {
        const Point2<double> point = projection.Project(place);
        NearestRoadInfo info;
        info.distance = -1;
        ASSERT_EQ(framework->FindNearestRoad(info, place.x, place.y, CoordType::KDegrees, -1, false), KErrorNone) << place.x;
        // No way of the file at all lies nearer, and nearer than the nearest residential or larger road none that cars may use.
        const double found = std::hypot(info.nearestPoint.x - point.x, info.nearestPoint.y - point.y);
        EXPECT_GE(found, NearestWayDistance(*framework, point, 21) - 1) << place.x;
        EXPECT_LE(found, NearestWayDistance(*framework, point, 10) + 1) << place.x;
        EXPECT_GT(info.distance, 0);
        EXPECT_TRUE(info.featureInfo.Route());
        EXPECT_GT(info.path.Points(), 1u);

        // The same in map coordinates.
        NearestRoadInfo again;
        ASSERT_EQ(framework->FindNearestRoad(again, point.x, point.y, CoordType::KMap, -1, false), KErrorNone);
        EXPECT_EQ(again.nearestPoint, info.nearestPoint);
        }
    // Without display the view, the route objects and the observers are left alone.
    EXPECT_EQ(framework->Map().ViewCenterInMapCoordinates(nullptr), centre);
    EXPECT_EQ(observer->view, 0);
    EXPECT_EQ(MemoryMapObjects(*framework, "route/*").size(), 0u);

    // Far from any road: nothing found, and the info is empty.
    NearestRoadInfo none;
    none.distance = 5;
    EXPECT_EQ(framework->FindNearestRoad(none, 11.5, 57.5, CoordType::KDegrees, -1, false), KErrorNotFound);
    EXPECT_EQ(none.featureInfo.Word(), NearestRoadInfo::KNothingFound);
    EXPECT_EQ(none.distance, 0);
    }

TEST_F(FrameworkNearestRoad, APositionShownOnItsRoad)
    {
    NavigationData fix;
    fix.validity = NavigationData::KPositionValid | NavigationData::KCourseValid;
    fix.position = Gothenburg::KJarntorget;
    fix.course = 90;

    struct Case { uint32_t validity; bool withInfo; };
    const Case cases[] = { { NavigationData::KPositionValid | NavigationData::KCourseValid, true },
                           { NavigationData::KPositionValid, true },
                           { NavigationData::KPositionValid, false } };
    for (const Case& c: cases)
        {
        fix.validity = c.validity;
        ASSERT_EQ(framework->SetScaleDenominator(50000), KErrorNone);
        ASSERT_EQ(framework->SetRotation(0), KErrorNone);
        const int views = observer->view;
        NearestRoadInfo info;
        ASSERT_EQ(framework->DisplayPositionOnNearestRoad(fix, c.withInfo ? &info : nullptr), KErrorNone);

        // A fix without a course is matched without a heading.
        NearestRoadInfo expected;
        const double heading = (c.validity & NavigationData::KCourseValid) ? fix.course : -1;
        ASSERT_EQ(framework->FindNearestRoad(expected, fix.position.x, fix.position.y, CoordType::KDegrees, heading, false), KErrorNone);
        if (c.withInfo)
            {
            EXPECT_EQ(info.nearestPoint, expected.nearestPoint);
            EXPECT_EQ(info.headingInDegrees, expected.headingInDegrees);
            EXPECT_EQ(info.name, expected.name);
            }
        // The vehicle on the road at the view centre, at 1:10000, the view turned to the road.
        EXPECT_NEAR(framework->ScaleDenominator(), 10000, 1e-6);
        EXPECT_NEAR(std::fmod(framework->Rotation() - expected.headingInDegrees + 720, 360), 0, 1e-6);
        const Point2<double> centre = framework->Map().ViewCenterInMapCoordinates(nullptr);
        EXPECT_NEAR(centre.x, expected.nearestPoint.x, 1);
        EXPECT_NEAR(centre.y, expected.nearestPoint.y, 1);
        EXPECT_GT(observer->view, views);
        const std::vector<std::unique_ptr<MapObject>> vehicle = MemoryMapObjects(*framework, "route/position");
        ASSERT_EQ(vehicle.size(), 1u);
        EXPECT_EQ(vehicle[0]->ContourByIndex(0).Point(0), OutlinePoint(expected.nearestPoint));
        const std::vector<std::unique_ptr<MapObject>> vector = MemoryMapObjects(*framework, "route/vector");
        ASSERT_EQ(vector.size(), 1u);
        const ContourView line = vector[0]->ContourByIndex(0);
        EXPECT_EQ(line.Point(1).x - line.Point(0).x, Round(expected.headingVector.x * 1000));
        EXPECT_EQ(line.Point(1).y - line.Point(0).y, Round(expected.headingVector.y * 1000));
        }

    // A fix without a position changes nothing.
    NearestRoadInfo untouched;
    untouched.distance = 7;
    const int views = observer->view;
    fix.validity = NavigationData::KCourseValid;
    EXPECT_EQ(framework->DisplayPositionOnNearestRoad(fix, &untouched), KErrorInvalidParameter);
    EXPECT_EQ(untouched.distance, 7);
    EXPECT_EQ(observer->view, views);
    // Nor does one with no road near: the info stays as it was.
    fix.validity = NavigationData::KPositionValid;
    fix.position = Point2<double>(11.5, 57.5);
    EXPECT_EQ(framework->DisplayPositionOnNearestRoad(fix, &untouched), KErrorNotFound);
    EXPECT_EQ(untouched.distance, 7);
    EXPECT_EQ(observer->view, views);
    }
