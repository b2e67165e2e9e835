#include "routing/algorithms/astar_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "framework/framework_engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/astar_test_map.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"
#include "routing/router.h"
#include "search/address.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

constexpr int32_t KMetre = 32;

// A straight road of 100 m from A east to B; M is half-way.
constexpr const char* KStraight = "A....M....B\n";

/** A road map and an A* router over it, whose network the tests snap points to. */
class Snapping
    {
    public:
    explicit Snapping(FeatureInfo aInfo = RoadInfo(10), const char* aDrawing = KStraight, const char* aLetters = "AB"): map(aDrawing)
        {
        map.AddRoad(1, aLetters, aInfo);
        router = std::make_unique<CRouter>(nullptr, map.DataBases(), false, nullptr);
        }

    /** A point moved from the letter by whole metres east and north, with a heading vector. */
    RoutePointInternal PointNear(char aLetter, int aEast, int aNorth, Point aHeading = Point(0, 0)) const
        {
        RoutePointInternal point;
        const Point p = map.At(aLetter);
        point.point = Point(p.x + aEast * KMetre, p.y + aNorth * KMetre);
        point.headingVector = aHeading;
        return point;
        }

    CNode* Node(const RoutePointInternal& aPoint, bool aIsStart, bool* aOffRoad = nullptr, bool aNearestNode = false)
        {
        return Network().Node(aPoint, router->profileInternal, aNearestNode, aIsStart, aOffRoad);
        }

    CRouteInfo& Network() { return router->Network(); }
    TArc& Road() { return Network().Arcs().front(); }

    AStarTestMap map;
    std::unique_ptr<CRouter> router;
    };

bool HasArc(const CNode& aNode, const TArc* aArc)
    {
    for (size_t i = 0; i < aNode.arcs.size(); i++)
        if (aNode.arcs[i] == aArc)
            return true;
    return false;
    }

} // namespace

TEST(AStarSnapping, APointNearANodeTakesItUnlessItHasAHeading)
    {
    Snapping s;
    ASSERT_EQ(s.Network().Arcs().size(), 1u);
    const Point a = s.map.At('A');
    // 4 m along the road from A, no heading: A itself.
    EXPECT_EQ(s.Node(s.PointNear('A', 4, 0), false)->position, a);
    EXPECT_TRUE(s.Network().TemporaryData().empty());
    // 7 m beyond A's end of the road: the projection is A, so A again without a split.
    EXPECT_EQ(s.Node(s.PointNear('A', -7, 0), false)->position, a);
    EXPECT_TRUE(s.Network().TemporaryData().empty());
    // With a heading the road is split at the point.
    const CNode* split = s.Node(s.PointNear('A', 4, 0, Point(1024, 0)), false);
    EXPECT_EQ(split->position, Point(a.x + 4 * KMetre, a.y));
    ASSERT_EQ(s.Network().TemporaryData().size(), 1u);
    EXPECT_EQ(s.Network().TemporaryData()[0]->parentArc, &s.Road());
    EXPECT_EQ(s.Network().SplitPoints().size(), 1u);
    EXPECT_FALSE(HasArc(*s.Road().startNode, &s.Road()));

    // Matching to nodes only: the nearer end, and the end node half-way.
    Snapping t;
    EXPECT_EQ(t.Node(t.PointNear('A', 30, 3), true, nullptr, true)->position, t.map.At('A'));
    EXPECT_EQ(t.Node(t.PointNear('M', 0, 3), true, nullptr, true)->position, t.map.At('B'));
    EXPECT_TRUE(t.Network().TemporaryData().empty());
    }

// A start 4 m beside a road with a heading starts a metre back from the road point along the way
// it heads, on a two-way road; a one-way road has one way only and needs no such start.
TEST(AStarSnapping, AHeadingLaysTheStartAMetreBack)
    {
    struct Case
        {
        const char* what;
        Point heading;
        bool oneWay;
        Point access;    // metres from the road point below M
        bool offRoad;
        };
    const Case cases[] = {
        { "heading east, along the road", Point(1024, 0), false, Point(-1, 0), true },
        { "heading west, against the road's points", Point(-1024, 0), false, Point(1, 0), true },
        { "heading north, across the road", Point(0, 1024), false, Point(0, -1), true },
        { "heading east on a one-way road", Point(1024, 0), true, Point(0, 0), false },
    };
    for (const Case& c: cases)
        {
        Snapping s(RoadInfo(10, c.oneWay));
        bool offRoad = !c.offRoad;
        const CNode* node = s.Node(s.PointNear('M', 0, 4, c.heading), true, &offRoad);
        const Point m = s.map.At('M');
        EXPECT_EQ(node->position, Point(m.x + c.access.x * KMetre, m.y + c.access.y * KMetre)) << c.what;
        EXPECT_EQ(offRoad, c.offRoad) << c.what;
        EXPECT_EQ(s.Network().TemporaryData().size(), c.offRoad ? 2u : 1u) << c.what;
        if (c.offRoad)
            {
            const TArc& access = s.Network().TemporaryData().back()->firstArc;
            EXPECT_EQ(access.startNode, node) << c.what;
            EXPECT_EQ(access.endNode->position, m) << c.what;
            EXPECT_EQ(access.id, 0u) << c.what;
            EXPECT_EQ(access.length, 1u) << c.what;
            }
        }
    }

// 25 m from the road: an access arc from the point itself to the road, towards the road for a
// start and away from it for an end.
TEST(AStarSnapping, APointAwayFromTheRoadGetsAnAccessArc)
    {
    for (const bool start: { true, false })
        {
        Snapping s;
        const RoutePointInternal point = s.PointNear('M', 0, 25);
        bool offRoad = true;
        const CNode* node = s.Node(point, start, &offRoad);
        EXPECT_EQ(node->position, point.point);
        EXPECT_FALSE(offRoad);
        ASSERT_EQ(s.Network().TemporaryData().size(), 2u);
        const TArc& access = s.Network().TemporaryData()[1]->firstArc;
        ASSERT_NE(access.temporaryContour, nullptr);
        EXPECT_EQ(access.temporaryContour->Points(), 2u);
        EXPECT_GT(access.length, 0u);
        EXPECT_EQ(access.roadValue, s.Road().roadValue);
        EXPECT_EQ(start ? access.startNode : access.endNode, node);
        EXPECT_EQ((start ? access.endNode : access.startNode)->position, s.map.At('M'));
        }
    }

// A point 25 m off a one-way road joins it by an access arc that is open whichever way the road's
// points run (an arc may be stored against its one-way), while the road stays one-way.
TEST(AStarSnapping, AnAccessArcIsNoPartOfTheOneWay)
    {
    FeatureInfo backward = RoadInfo(10);
    backward.SetField(FeatureInfo::KOneWayBackward, 1);
    for (const FeatureInfo info: { RoadInfo(10, true), backward })
        {
        Snapping s(info);
        const RoutePointInternal point = s.PointNear('M', 0, 25);
        const RoutePointInternal downstream = s.PointNear(info.Backward() ? 'A' : 'B', 0, 0);
        const RoutePointInternal upstream = s.PointNear(info.Backward() ? 'B' : 'A', 0, 0);
        struct Leg
            {
            const RoutePointInternal& from;
            const RoutePointInternal& to;
            uint32_t error;
            };
        const Leg legs[] = { { point, downstream, KErrorNone }, { upstream, point, KErrorNone },
                             { point, upstream, KErrorRouteStartAndEndNotConnected } };
        for (const Leg& leg: legs)
            {
            uint64_t cost = 0;
            EXPECT_EQ(ResultOf([&] { s.router->CalculateRoute(leg.from, leg.to, false, &cost, nullptr); }), leg.error)
                << info.Backward() << " " << (&leg - legs);
            s.router->ClearRoute();
            }
        }
    }

// A second point on the piece of a split road splits that piece; clearing gives back the road.
TEST(AStarSnapping, ASecondSplitSplitsThePieceAndClearingRestoresTheRoad)
    {
    Snapping s;
    TArc& road = s.Road();
    CNode* a = road.startNode;
    CNode* b = road.endNode;
    const CNode* first = s.Node(s.PointNear('A', 30, 0, Point(1024, 0)), false);
    const CNode* second = s.Node(s.PointNear('A', 70, 0, Point(1024, 0)), false);
    ASSERT_EQ(s.Network().TemporaryData().size(), 2u);
    const TTemporaryArcs& outer = *s.Network().TemporaryData()[0];
    const TTemporaryArcs& inner = *s.Network().TemporaryData()[1];
    EXPECT_EQ(inner.parentArc, &outer.secondArc);
    EXPECT_NE(inner.parentArc->temporaryContour, nullptr);
    EXPECT_EQ(inner.firstArc.startNode, first);
    EXPECT_EQ(inner.firstArc.endNode, second);
    EXPECT_EQ(inner.secondArc.endNode, b);
    EXPECT_EQ(outer.firstArc.length + inner.firstArc.length + inner.secondArc.length, road.length);
    EXPECT_FALSE(HasArc(*b, &road));

    s.Network().ClearTemporaryData(s.router->profileInternal);
    EXPECT_TRUE(s.Network().TemporaryData().empty());
    EXPECT_TRUE(s.Network().SplitPoints().empty());
    ASSERT_EQ(a->arcs.size(), 1u);
    ASSERT_EQ(b->arcs.size(), 1u);
    EXPECT_EQ(a->arcs[0], &road);
    EXPECT_EQ(b->arcs[0], &road);
    }

// A road crossed at X: a point on the part of the road beyond the split arc is matched to the
// road's other arc, found through the whole road.
TEST(AStarSnapping, APointBesideASplitArcTakesTheRoadsOtherArc)
    {
    AStarTestMap map(
        "....N....\n"
        "A...X...B\n"
        "....S....\n");
    map.AddRoad(1, "AXB", RoadInfo(10));
    map.AddRoad(2, "NXS", RoadInfo(10));
    CRouter router(nullptr, map.DataBases(), false, nullptr);
    CRouteInfo& network = router.Network();
    RoutePointInternal point;
    point.headingVector = Point(1024, 0);
    const Point a = map.At('A');
    const Point x = map.At('X');
    point.point = Point(a.x + 20 * KMetre, a.y);
    network.Node(point, router.profileInternal, false, false, nullptr);
    point.point = Point(x.x + 20 * KMetre, x.y);
    const CNode* second = network.Node(point, router.profileInternal, false, false, nullptr);
    EXPECT_EQ(second->position, point.point);
    ASSERT_EQ(network.TemporaryData().size(), 2u);
    const TArc* first = network.TemporaryData()[0]->parentArc;
    const TArc* beyond = network.TemporaryData()[1]->parentArc;
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(beyond->id, 1u);
    EXPECT_NE(beyond, first);
    EXPECT_EQ(beyond->temporaryContour, nullptr);
    const Point b = map.At('B');
    EXPECT_TRUE((beyond->startNode->position == x && beyond->endNode->position == b) ||
                (beyond->startNode->position == b && beyond->endNode->position == x));
    }

TEST(AStarSnapping, EqualRatingsTakeTheLaterRoad)
    {
    AStarTestMap map(KStraight);
    map.AddRoad(7, "AB", RoadInfo(10));
    map.AddRoad(3, "AB", RoadInfo(10));
    CRouter router(nullptr, map.DataBases(), false, nullptr);
    std::vector<std::unique_ptr<MapObject>> loaded;
    const Point m = map.At('M');
    Router::LoadData(map.DataBases(), loaded, Rect(m.x - 10, m.y - 10, m.x + 10, m.y + 10), nullptr, true, true, nullptr);
    ASSERT_EQ(loaded.size(), 2u);
    RoutePointInternal point;
    point.point = Point(m.x, m.y + 3 * KMetre);
    EXPECT_EQ(router.Network().Arc(point, router.profileInternal, true, false).arc->id, loaded.back()->Id());
    }

TEST(AStarSnapping, FailuresSayWhichEnd)
    {
    Snapping s;
    const RoutePointInternal far = s.PointNear('M', 0, 120);
    EXPECT_EQ(ResultOf([&] { s.Node(far, true); }), KErrorNoRoadsNearStartOfRoute);
    EXPECT_EQ(ResultOf([&] { s.Node(far, false); }), KErrorNoRoadsNearEndOfRoute);
    TArc single(nullptr, *s.Road().startNode, *s.Road().endNode, 10, 0, 1, 0, 1, 0, 0, 0);
    EXPECT_EQ(ResultOf([&] { s.Network().SplitArc(single, s.map.At('M'), s.router->profileInternal); }), KErrorInvalidParameter);
    }

// The street of a point's address prefers roads of its name; matching looks it up only when it could
// change the road chosen. On Gothenburg's roads, for points up to 40 m off them, some with a
// heading, the road is the one that rating every road with the address's street chooses.
TEST(AStarSnapping, TheRoadChosenIsTheOneTheAddressesStreetChooses)
    {
    auto engine = std::make_shared<FrameworkEngine>(String());
    auto map = std::make_shared<CMap>(std::make_shared<FrameworkMapDataSet>(engine, OsmNetworkMemoryMap()));
    const std::vector<CMapDataBase*> dataBases { map->Db() };
    CRouter router(map, dataBases, false, nullptr);
    const std::vector<std::unique_ptr<MapObject>> ways = OsmNetworkObjects(WebMercator());

    std::mt19937 random(11);
    size_t byStreet = 0;
    size_t matched = 0;
    for (int i = 0; i < 300; i++)
        {
        const MapObject& way = *ways[random() % ways.size()];
        const ContourView contour = way.ContourByIndex(0);
        const OutlinePoint vertex = contour.Point(unsigned(random() % contour.Points()));
        const double angle = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random);
        const double metres = std::uniform_real_distribution<double>(0, 40)(random);
        RoutePointInternal point;
        point.point = Point(vertex.x + int32_t(std::lround(std::cos(angle) * metres * KMetre)),
                            vertex.y + int32_t(std::lround(std::sin(angle) * metres * KMetre)));
        if (i % 3 == 0)
            point.headingVector = Point(int32_t(random() % 2049) - 1024, int32_t(random() % 2049) - 1024);

        const int32_t half = 100 * KMetre;
        std::vector<std::unique_ptr<MapObject>> roads;
        Router::LoadData(dataBases, roads, Rect(point.point.x - half, point.point.y - half, point.point.x + half, point.point.y + half),
                         &router.profileInternal, false, true, nullptr);
        const String street = map->GetAddress(point.point.x, point.point.y, CoordType::KMap, nullptr, nullptr, false).street;
        auto choose = [&](const MString* aStreet)
            {
            const MapObject* best = nullptr;
            double lowest = std::numeric_limits<double>::max();
            for (const auto& road: roads)
                {
                const double rating = Router::RoadDistanceRating(point, road->ContourByIndex(0), road.get(), aStreet, nullptr);
                if (rating < std::numeric_limits<double>::max() && rating <= lowest)
                    {
                    lowest = rating;
                    best = road.get();
                    }
                }
            return best;
            };
        const MapObject* best = choose(street.Length() ? &street : nullptr);
        byStreet += best != choose(nullptr);
        if (!best)
            {
            EXPECT_EQ(ResultOf([&] { router.Network().Arc(point, router.profileInternal, true, true); }), KErrorNoRoadsNearStartOfRoute);
            continue;
            }
        matched++;
        EXPECT_EQ(router.Network().Arc(point, router.profileInternal, true, true).arc->id, best->Id()) << i;
        }
    // The street decides some of the points.
    EXPECT_GT(byStreet, 0u);
    EXPECT_GT(matched, 250u);
    }
