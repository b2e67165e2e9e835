/*
 * Tests the road distance rating functions on straight roads laid out in metres around a route
 * point at the origin, converted to map units of 32 per metre. Each test checks one part of the
 * result: the rating a road gets for its distance, its heading and one-way direction, and the
 * street name expected, plus the nearest point and travel direction reported in the info record.
 * Two helpers feed the rating function: Road builds the map objects, and Rating turns a C string
 * into the optional name pointer it takes. Later tests check that ratings computed once per road
 * for every street match single calls, and that BestRatedRoad asks for the street only when the
 * street could change its choice.
 */
#include "routing/road_distance_rating.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "routing/route_param.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using HalvorineTest::NewObject;

namespace {

// The rating expected for a road out of reach, and the value info.nearestX is expected to hold
// then.
constexpr double KFar = std::numeric_limits<double>::max();
// Map coordinates are 32 units per metre, so a road 5 m off lies 160 units from the origin.
constexpr int32_t KMetre = 32;

// Only the heading vector is set; a default RoutePointInternal, as "none" below, stands for a
// point with no heading.
RoutePointInternal PointHeading(int32_t aX, int32_t aY)
    {
    RoutePointInternal point;
    point.headingVector = Point(aX, aY);
    return point;
    }

// A road from one point to another, in metres from the route point at the origin.
std::unique_ptr<CBasicMapObject> Road(double aX0, double aY0, double aX1, double aY1, uint32_t aFlags = 0, const char* aName = "")
    {
    // The int32_t conversion truncates, but every metre value used here times 32 is a whole
    // number, so no position is lost.
    auto road = NewObject(MapObjectType::KLine, "road", 1,
                          { Point(int32_t(aX0 * KMetre), int32_t(aY0 * KMetre)), Point(int32_t(aX1 * KMetre), int32_t(aY1 * KMetre)) }, aName);
    // The flags are ORed into the route word of feature type 10, so one-way, backward or
    // drive-on-left bits ride on an otherwise plain road.
    road->SetFeatureInfo(FeatureInfo::FromWord(FeatureInfo(FeatureType(10)).Word() | aFlags));
    return road;
    }

double Rating(const RoutePointInternal& aPoint, const MapObject& aRoad, const char* aName = nullptr, TRoadDistanceRatingInfo* aInfo = nullptr)
    {
    // The String is built even for a null name so that its address stays valid during the call;
    // only a non-null aName passes it on.
    const String name(aName ? aName : "");
    return RoadDistanceRating(aPoint, aRoad.ContourByIndex(0), &aRoad, aName ? &name : nullptr, aInfo);
    }

} // namespace

TEST(RoadDistanceRating, RatesByDistanceHeadingAndName)
    {
    const RoutePointInternal east = PointHeading(1024, 0);
    const RoutePointInternal none;
    const uint32_t oneWay = FeatureInfo::KOneWayFlag;
    const uint32_t backward = FeatureInfo::KBackwardFlag;
    struct Case { const char* what; const RoutePointInternal& point; std::unique_ptr<CBasicMapObject> road; const char* name; double rating; };
    // Along the heading, a road within the accuracy rates a twentieth of its distance, 5 m giving
    // 0.25. A road at 20 m rates 10 with the expected name (matched without regard to case) and 30
    // with another name. Within the accuracy, a wrong name leaves 5 m at 5. A one-way road drawn
    // against the heading rates as if it ran across it, unless its backward flag turns it round.
    const Case cases[] =
        {
        { "too far", east, Road(-100, 150, 100, 150), nullptr, KFar },
        { "across the heading", east, Road(5, 100, 5, -100), nullptr, 5 },
        { "along it", east, Road(-100, 5, 100, 5), nullptr, 0.25 },
        { "two-way, geometry against it", east, Road(100, 5, -100, 5), nullptr, 0.25 },
        { "one-way against it", east, Road(100, 5, -100, 5, oneWay), nullptr, 5 },
        { "one-way backward along it", east, Road(100, 5, -100, 5, oneWay | backward), nullptr, 0.25 },
        { "beyond the accuracy", east, Road(-100, 20, 100, 20), nullptr, 20 },
        { "the name expected", none, Road(-100, 20, 100, 20, 0, "High Street"), "high street", 10 },
        { "another name", none, Road(-100, 20, 100, 20, 0, "Low Street"), "High Street", 30 },
        { "a name within the accuracy", none, Road(-100, 5, 100, 5, 0, "Low Street"), "High Street", 5 }
        };
    for (const Case& c: cases)
        EXPECT_DOUBLE_EQ(Rating(c.point, *c.road, c.name), c.rating) << c.what;

    // onLeft is preset to true so that the check below shows a failed rating clears it.
    TRoadDistanceRatingInfo info;
    info.onLeft = true;
    EXPECT_EQ(Rating(east, *Road(-100, 150, 100, 150), nullptr, &info), KFar);
    EXPECT_EQ(info.nearestX, KFar);
    EXPECT_FALSE(info.onLeft);
    // A one-point contour has no segment to measure, so with a null object, name and info it still
    // rates KFar.
    const Point single[] = { Point(0, 0) };
    EXPECT_EQ(RoadDistanceRating(east, ContourView(single, 1, false), nullptr, nullptr, nullptr), KFar);
    }

TEST(RoadDistanceRating, ReportsTheNearestPointAndTheLikelyDirection)
    {
    const RoutePointInternal east = PointHeading(1024, 0);
    TRoadDistanceRatingInfo info;
    // The point is right of a road running east: on a right-hand road it travels that way.
    EXPECT_DOUBLE_EQ(Rating(east, *Road(-100, 5, 100, 5), nullptr, &info), 0.25);
    EXPECT_FALSE(info.onLeft);
    // The direction is the road's whole extent, 200 m or 6400 units, pointing the way the point is
    // taken to travel.
    EXPECT_EQ(info.directionX, 200 * KMetre);
    EXPECT_EQ(info.directionY, 0);
    EXPECT_DOUBLE_EQ(info.nearestX, 0);
    EXPECT_DOUBLE_EQ(info.nearestY, 5 * KMetre);
    EXPECT_DOUBLE_EQ(info.adjustment, -4.75);
    // Left of a road running west it travels against the geometry.
    Rating(east, *Road(100, 5, -100, 5), nullptr, &info);
    EXPECT_TRUE(info.onLeft);
    EXPECT_EQ(info.directionX, 200 * KMetre);
    // With drive-on-left the same side of the same road gives the opposite direction, -6400.
    Rating(east, *Road(100, 5, -100, 5, FeatureInfo::KDriveOnLeftFlag), nullptr, &info);
    EXPECT_EQ(info.directionX, -200 * KMetre);
    // A one-way backward road sets the direction to its travel way, east, whichever side the point
    // is on.
    Rating(east, *Road(100, 5, -100, 5, FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag), nullptr, &info);
    EXPECT_EQ(info.directionX, 200 * KMetre);
    }

TEST(RoadDistanceRatings, RateAsEachStreetAlone)
    {
    const RoutePointInternal east = PointHeading(1024, 0);
    const RoutePointInternal none;
    // Within the accuracy at 5 m and beyond it at 9 m: with its own name the far part fits best.
    auto bent = NewObject(MapObjectType::KLine, "road", 1,
                          { Point(-100 * KMetre, 5 * KMetre), Point(0, 5 * KMetre), Point(0, 9 * KMetre), Point(100 * KMetre, 9 * KMetre) },
                          "High Street");
    // A plain type 10 word with no flags, as Road gives.
    bent->SetFeatureInfo(FeatureInfo(FeatureType(10)));
    // The roads mix named and unnamed, near and far, a one-way road drawn against the heading, and
    // the bent road above.
    const std::unique_ptr<CBasicMapObject> roads[] = { Road(-100, 20, 100, 20, 0, "High Street"), Road(-100, 5, 100, 5, 0, "High Street"),
                                                       Road(-100, 20, 100, 20), Road(100, 5, -100, 5, FeatureInfo::KOneWayFlag, "High Street"),
                                                       std::move(bent) };
    for (const RoutePointInternal* point: { &east, &none })
        for (size_t r = 0; r < std::size(roads); r++)
            {
            // The ratings are computed once per road and then asked for each street, which must
            // equal one call per street.
            const TStreetRatings ratings = RoadDistanceRatings(*point, roads[r]->ContourByIndex(0), *roads[r]);
            // Null, empty, upper-case and unmatched names cover each way a street can be given.
            for (const char* street: { (const char*)nullptr, "", "HIGH STREET", "Low Street" })
                {
                const String name(street ? street : "");
                EXPECT_EQ(ratings.For(street ? &name : nullptr), Rating(*point, *roads[r], street)) << r << ' ' << (street ? street : "null");
                }
            }
    }

TEST(RoadDistanceRatings, TheStreetIsLookedUpOnlyWhenItCouldChooseAnotherRoad)
    {
    const RoutePointInternal none;
    struct Case
        {
        const char* what;
        std::vector<std::unique_ptr<CBasicMapObject>> roads;
        const char* street;
        bool lookedUp;
        int chosen;
        };
    // Builds the vector by pushing each argument, since an initializer list holds const elements
    // that cannot be moved from.
    auto roads = [](auto... aRoads)
        {
        std::vector<std::unique_ptr<CBasicMapObject>> list;
        (list.push_back(std::move(aRoads)), ...);
        return list;
        };
    // A road 0 m off is chosen without asking for the street. For roads at 20 and 25 m, "b street"
    // picks the farther one, named B (25 × 0.5 = 12.5 against 20 × 1.5 = 30), and an empty street
    // picks the nearer one. Two equally near roads with the same name give index 1 with no lookup,
    // and a road too far or no road gives -1.
    Case cases[] =
        {
        { "on a road", roads(Road(-100, 0, 100, 0, 0, "A Street"), Road(-100, 20, 100, 20, 0, "B Street")), "B Street", false, 0 },
        { "the nearer of two", roads(Road(-100, 20, 100, 20, 0, "A Street"), Road(-100, 25, 100, 25, 0, "B Street")), "b street", true, 1 },
        { "the nearer without a street", roads(Road(-100, 20, 100, 20, 0, "A Street"), Road(-100, 25, 100, 25, 0, "B Street")), "", true, 0 },
        { "equally near", roads(Road(-100, 20, 100, 20, 0, "A Street"), Road(-100, -20, 100, -20, 0, "A Street")), "A Street", false, 1 },
        { "too far", roads(Road(-100, 150, 100, 150, 0, "A Street")), "A Street", false, -1 },
        { "none", roads(), "A Street", false, -1 },
        };
    for (const Case& c: cases)
        {
        std::vector<TStreetRatings> ratings;
        for (const auto& road: c.roads)
            ratings.push_back(RoadDistanceRatings(none, road->ContourByIndex(0), *road));
        bool lookedUp = false;
        // The callback records that it ran, so each case can check whether the street was needed.
        const int chosen = BestRatedRoad(ratings, [&]
            {
            lookedUp = true;
            return String(c.street);
            });
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(lookedUp, c.lookedUp) << c.what;
        }
    }
