// Finding objects through the map view, and the heights of the ground at points and along routes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/result.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/heights.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "render_test_support.h"
#include "support/height_database.h"
#include "routing/route.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Whatever the search, the object types that came back. */
std::vector<MapObjectType> Types(const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    std::vector<MapObjectType> types;
    for (const std::unique_ptr<MapObject>& object: aObjects)
        types.push_back(object->Type());
    return types;
    }

/** A view of 400 by 300 pixels over a map of a point, a line and a polygon around (1000, 1000). */
struct TFindFixture
    {
    TFindFixture()
        {
        auto db = std::make_unique<TestDataBase>();
        db->Add(NewObject(MapObjectType::KPoint, "poi", 1, { { 1000, 1000 } }, "well"));
        db->Add(NewObject(MapObjectType::KLine, "road", 2, { { 0, 1000 }, { 2000, 1000 } }, "lane"));
        db->Add(NewObject(MapObjectType::KPolygon, "park", 3, { { 500, 500 }, { 1500, 500 }, { 1500, 1500 }, { 500, 1500 } }, "green"));
        db->Add(NewObject(MapObjectType::KPoint, "poi", 4, { { 5000, 5000 } }, "far"));
        dataSet = NewDataSet(std::move(db), &main);
        map = NewView(dataSet, 400, 300);
        }

    TestDataBase* main = nullptr;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::unique_ptr<CMap> map;
    };

/** A square of map coordinates. */
Geometry Square(double aX1, double aY1, double aX2, double aY2)
    {
    return Geometry(RectFP(aX1, aY1, aX2, aY2), CoordType::KMap);
    }

} // namespace

TEST(MapFind, FindSearchesTheClipInMapCoordinates)
    {
    TFindFixture f;
    FindParam param;
    param.clip = Square(900, 900, 1100, 1100);
    EXPECT_EQ(Types(f.map->Find(param, nullptr)).size(), 3u);
    param.clip = Square(4900, 4900, 5100, 5100);
    const std::vector<std::unique_ptr<MapObject>> far = f.map->Find(param, nullptr);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0]->Id(), 4u);
    }

TEST(MapFind, PathSearchesReplaceTheCallersCondition)
    {
    TFindFixture f;
    FindParam param;
    param.condition = String("@=1");
    const Geometry around = Square(900, 900, 1100, 1100);
    EXPECT_EQ(Types(f.map->FindPointsInPath(around, nullptr, &param)), std::vector<MapObjectType> { MapObjectType::KPoint });
    EXPECT_EQ(Types(f.map->FindPolygonsContainingPath(around, nullptr, &param)), std::vector<MapObjectType> { MapObjectType::KPolygon });
    // Without parameters the defaults serve, and the clip is the path in map coordinates.
    EXPECT_EQ(Types(f.map->FindPointsInPath(around, nullptr, nullptr)), std::vector<MapObjectType> { MapObjectType::KPoint });
    }

TEST(MapFind, OnePointPathMeetsPolygonsThroughAUnitSquare)
    {
    TFindFixture f;
    Geometry point;
    point.AppendPoint(1200, 1200);
    const std::vector<std::unique_ptr<MapObject>> found = f.map->FindPolygonsContainingPath(point, nullptr, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), 3u);
    ASSERT_FALSE(f.main->queries.empty());
    EXPECT_EQ(f.main->queries.back().clip.Bounds(), Rect(1200, 1200, 1201, 1201));
    }

TEST(MapFind, EmptyPathsSearchNothing)
    {
    TFindFixture f;
    const Geometry empty;
    EXPECT_TRUE(f.map->FindPolygonsContainingPath(empty, nullptr, nullptr).empty());
    EXPECT_TRUE(f.map->FindPointsInPath(empty, nullptr, nullptr).empty());
    EXPECT_TRUE(f.main->queries.empty());
    }

TEST(MapFind, HeightsComeFromAGetterOfTheDataSetsGeneration)
    {
    TFindFixture f;
    double xs[] = { 100, 100000 };
    double ys[] = { 100, 100000 };
    CoordSet points;
    points.x = xs;
    points.y = ys;
    points.stride = sizeof(double);
    points.count = 2;
    EXPECT_EQ(f.map->Heights(points), (std::vector<double> { -32768, -32768 }));
    const THeightGetter* first = f.map->HeightGetter();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Generation(), f.dataSet->Generation());

    // Loading a map makes a new generation, and the heights come from a new getter.
    f.dataSet->LoadMapData(std::make_unique<HeightDataBase>(0, 0, 1000, 250));
    EXPECT_EQ(f.map->Heights(points), (std::vector<double> { 250, -32768 }));
    EXPECT_EQ(f.map->HeightGetter()->Generation(), f.dataSet->Generation());
    EXPECT_NE(f.map->HeightGetter()->Generation(), 0u);
    }

TEST(MapFind, HeightProfileSamplesEveryIntervalAndTheEnd)
    {
    TFindFixture f;
    f.dataSet->LoadMapData(std::make_unique<HeightDataBase>(-100000, -100000, 1000000, 42));
    struct Case { double length; double interval; std::vector<double> distances; };
    const Case cases[] =
        {
        { 250, 100, { 0, 100, 200, 250 } },
        { 250, 0, { 0, 100, 200, 250 } },           // 100 metres apart by default
        { 250, -3, { 0, 100, 200, 250 } },
        { 200, 100, { 0, 100, 200 } },
        { 0, 100, { 0 } },
        { 30, 1000, { 0, 30 } },
        { 30, std::numeric_limits<double>::quiet_NaN(), { 0, 30 } },
        };
    for (const Case& c: cases)
        {
        const std::vector<HeightProfilePoint> profile = f.map->HeightProfile(StraightRoute(c.length), c.interval);
        std::vector<double> distances;
        for (const HeightProfilePoint& p: profile)
            {
            distances.push_back(p.distanceInMeters);
            EXPECT_EQ(p.heightInMeters, 42);
            // A second a metre along the route, which runs east from the origin along the equator.
            EXPECT_NEAR(p.timeInSeconds, p.distanceInMeters, 1e-9);
            EXPECT_NEAR(p.latitude, 0, 1e-9);
            EXPECT_NEAR(p.longitude, f.map->MapCoordinatesToDegrees(Point2<double>(p.distanceInMeters * 32, 0)).x, 1e-9);
            }
        EXPECT_EQ(distances, c.distances) << c.length << " / " << c.interval;
        }
    }

TEST(MapFind, HeightProfileFailsWhereAHeightIsMissing)
    {
    TFindFixture f;
    // The raster ends 100 metres along the route.
    f.dataSet->LoadMapData(std::make_unique<HeightDataBase>(-1000, -1000, 4200, 42));
    EXPECT_EQ(f.map->HeightProfile(StraightRoute(90), 50).size(), 3u);
    try
        {
        f.map->HeightProfile(StraightRoute(250), 100);
        FAIL() << "a profile with a missing height";
        }
    catch (Result r)
        {
        EXPECT_EQ(r, KErrorNotFound);
        }
    }

TEST(MapFind, HeightProfileRefusesMoreSamplesThanItsBound)
    {
    TFindFixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case { double length; double interval; };
    // A tiny interval along a long route, and lengths that are not numbers or are infinite, would ask for samples without end.
    const Case cases[] = { { 1000, 1e-9 }, { 1e6, 1e-3 }, { nan, 100 }, { infinity, 100 }, { infinity, infinity } };
    for (const Case& c: cases)
        {
        try
            {
            f.map->HeightProfile(StraightRoute(c.length), c.interval);
            ADD_FAILURE() << c.length << " / " << c.interval;
            }
        catch (Result r)
            {
            EXPECT_EQ(r, KErrorInvalidParameter) << c.length << " / " << c.interval;
            }
        }
    // Nothing was asked of the maps.
    EXPECT_EQ(f.map->HeightGetter(), nullptr);

    // Right at the bound a profile is still made: the samples at 0 and at every metre up to the end.
    f.dataSet->LoadMapData(std::make_unique<HeightDataBase>(-100, -100, 40000000, 7));
    EXPECT_EQ(f.map->HeightProfile(StraightRoute(CMap::KMaxHeightProfileSamples - 1), 1).size(), size_t(CMap::KMaxHeightProfileSamples));
    }
