// Terrain heights through the framework: at points of every coordinate type, and along routes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/result.h"
#include "framework/framework_test_support.h"
#include "render/map.h"
#include "support/height_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr double KUnknown = -32768;

/** A view of 256 by 256 pixels over a map whose ground stands 250 m high on the square (0, 0) to (1000, 1000). */
class FrameworkHeights: public ::testing::Test
    {
    protected:
    FrameworkHeights(): framework(256, 256, std::make_unique<HeightDataBase>(0, 0, 1000, 250)) { }

    /** The points, given in map coordinates, in the coordinate type. */
    std::vector<Point2<double>> In(const std::vector<Point2<double>>& aMapPoints, CoordType aType)
        {
        std::vector<Point2<double>> points = aMapPoints;
        for (Point2<double>& p: points)
            EXPECT_EQ(framework.ConvertPoint(p.x, p.y, CoordType::KMap, aType), KErrorNone);
        return points;
        }

    std::vector<double> Heights(Result& aResult, const std::vector<Point2<double>>& aPoints, CoordType aType)
        {
        CoordSet set;
        if (!aPoints.empty())
            {
            set.x = &aPoints[0].x;
            set.y = &aPoints[0].y;
            }
        set.count = unsigned(aPoints.size());
        return framework.Heights(aResult, set, aType);
        }

    ViewFramework framework;
    };

} // namespace

TEST_F(FrameworkHeights, OneHeightPerPointInEveryCoordinateType)
    {
    struct Case { std::vector<Point2<double>> map; std::vector<double> heights; Result result; };
    const Case cases[] =
        {
        { {}, {}, KErrorNotFound },
        { { { -500, 500 }, { 500, 500 }, { 5000, 500 } }, { KUnknown, 250, KUnknown }, KErrorNone },
        { { { -500, 500 }, { 5000, 500 } }, { KUnknown, KUnknown }, KErrorNotFound },
        { { { 10, 990 } }, { 250 }, KErrorNone },
        };
    for (CoordType type: { CoordType::KMap, CoordType::KDegrees, CoordType::KDisplay, CoordType::KMapMeters })
        for (const Case& c: cases)
            {
            Result result = KErrorGeneral;
            EXPECT_EQ(Heights(result, In(c.map, type), type), c.heights) << int(type);
            EXPECT_EQ(result, c.result) << int(type);
            }
    }

TEST_F(FrameworkHeights, APointThatCannotBePutOnTheMapHasNoHeight)
    {
    // So near the pole that its map y lies beyond 32 bits; read as map coordinates it would stand
    // on the raised square.
    const std::vector<Point2<double>> degrees = In({ { 500, 500 } }, CoordType::KDegrees);
    const std::vector<Point2<double>> points = { degrees[0], { 10, 89.99999 }, degrees[0] };
    Result result = KErrorNone;
    EXPECT_EQ(Heights(result, points, CoordType::KDegrees), (std::vector<double> { 250, KUnknown, 250 }));
    EXPECT_NE(result, KErrorNone);
    EXPECT_NE(result, KErrorNotFound);
    }

TEST(FrameworkHeightProfile, SamplesEvery100MetresByDefaultAndFailsOffTheData)
    {
    ViewFramework covered(64, 64, std::make_unique<HeightDataBase>(-100000, -100000, 1000000, 42));
    for (double spacing: { 0.0, -1.0, 100.0 })
        {
        Result result = KErrorGeneral;
        std::vector<double> distances;
        for (const HeightProfilePoint& p: covered.HeightProfile(result, StraightRoute(250), spacing))
            {
            distances.push_back(p.distanceInMeters);
            EXPECT_EQ(p.heightInMeters, 42);
            }
        EXPECT_EQ(result, KErrorNone);
        EXPECT_EQ(distances, (std::vector<double> { 0, 100, 200, 250 })) << spacing;
        }

    // The ground is known only for the first 131 metres.
    ViewFramework partly(64, 64, std::make_unique<HeightDataBase>(-1000, -1000, 5200, 42));
    Result result = KErrorNone;
    EXPECT_TRUE(partly.HeightProfile(result, StraightRoute(250), 100).empty());
    EXPECT_EQ(result, KErrorNotFound);
    EXPECT_EQ(partly.HeightProfile(result, StraightRoute(120), 100).size(), 3u);
    EXPECT_EQ(result, KErrorNone);
    }
