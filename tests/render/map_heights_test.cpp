/*
 * Checks that a map view whose data set holds no heights answers every point with the unknown
 * height, still creates a height getter, and throws KErrorNotFound instead of making a height
 * profile.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/result.h"
#include "geometry/path.h"
#include "mapdata/database/heights.h"
#include "render/map.h"
#include "render/render_test_support.h"
#include "routing/route.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(MapHeights, AMapWithoutHeightsKnowsNoneAndHasNoProfile)
    {
    const std::unique_ptr<CMap> map = NewView(NewDataSet(NewMainDb(WebMercator(), Rect(-100000, -100000, 100000, 100000))), 300, 200);
    const std::vector<Point2<double>> points { { 0, 0 }, { 3200, -3200 } };
    CoordSet set;
    set.x = &points[0].x;
    set.y = &points[0].y;
    set.count = unsigned(points.size());
    EXPECT_EQ(map->Heights(set), std::vector<double>(2, THeightGetter::KUnknownHeight));
    // Asking for heights creates a getter even when none can be found.
    EXPECT_NE(map->HeightGetter(), nullptr);

    Route route(RouteProfile(RouteProfileType::KCar), WebMercator());
    OnCurveContour path;
    path.AppendPoint(0, 0);
    path.AppendPoint(8000, 0);
    route.AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(), String(), String(), String(), 250, 20, 0, path, 0, Turn(), String()));
    try
        {
        // No sample along this route has a height, so the profile throws rather than returning
        // points.
        map->HeightProfile(route, 100);
        FAIL() << "a profile without heights";
        }
    catch (Result aResult)
        {
        EXPECT_EQ(aResult, KErrorNotFound);
        }
    }
