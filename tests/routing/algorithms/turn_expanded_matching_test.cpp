// Route points on the turn-expanded graph: where the route-point node goes, how the matched
// stretch is split, the turn flags of the arcs joining them, and the geometry of a node.
#include "routing/algorithms/turn_expanded_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "turn_expanded_test_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// One road A-B, 100 m (on the map) from west to east, with a third point C halfway.
constexpr const char* KStraight = "A....C....B\n";

} // namespace

// The route-point node sits at the point when it is 10 m or more from its road, else on the road
// or, with a heading, a metre back from it; snapping puts it on the nearer end of the stretch.
TEST(TurnExpandedMatching, RoutePointNodePlacement)
    {
    constexpr int32_t KMetre = 32;
    struct Case
        {
        const char* what;
        int32_t north;
        Point heading;
        bool snap;
        Point offset;
        uint32_t length;
        };
    const Case cases[] = {
        { "20 m away: at the point", 20 * KMetre, { }, false, { 0, 20 * KMetre }, 20 },
        { "3 m away: on the road", 3 * KMetre, { }, false, { 0, 0 }, 3 },
        { "heading along the road: a metre back", 3 * KMetre, { 1000, 100 }, false, { -KMetre, 0 }, 1 },
        { "heading against the road: a metre back the other way", 3 * KMetre, { -1000, -100 }, false, { KMetre, 0 }, 1 },
        { "heading across the road: back along the heading", 3 * KMetre, { 0, 1024 }, false, { 0, -KMetre }, 1 },
        { "9.5 m away: rounded, on the road", 9 * KMetre + KMetre / 2, { }, false, { 0, 0 }, 10 },
        { "snapped: at the nearer end", 3 * KMetre, { }, true, { -40 * KMetre, 0 }, 3 },
    };
    for (const Case& c: cases)
        {
        TeRoadMapRouter map(KStraight, { { "ACB" } });
        CTurnExpandedRouter& router = *map.router;
        const Point a = map.map.At('A');
        // 40 m along the road.
        const Point p(a.x + 40 * KMetre, a.y);
        router.ClearRoute();
        const uint32_t t = router.NearestNode(TePointAt(Point(p.x, p.y + c.north), c.heading), c.snap, true, false);
        const CRoadNode& node = (*router.nodes)[t];
        EXPECT_EQ(node.position, Point(p.x + c.offset.x, p.y + c.offset.y)) << c.what;
        EXPECT_EQ(node.length, c.length) << c.what;
        EXPECT_TRUE(node.restricted) << c.what;
        EXPECT_EQ(node.mapObjectId, 0u) << c.what;
        // Out to both halves, in from both stretches' first parts.
        ASSERT_EQ(node.outArcs.size(), 2u) << c.what;
        unsigned arrivals = 0;
        for (const CTurnArc& arc: router.turnArcs)
            arrivals += arc.toNode == t;
        EXPECT_EQ(arrivals, 2u) << c.what;
        }
    }

// Both directions of the stretch are cut at the point: each keeps its first part up to the point
// and a new node carries the rest with the stretch's turns, the two parts adding up to the whole.
TEST(TurnExpandedMatching, SplitKeepsTheStretchWhole)
    {
    TeRoadMapRouter map(KStraight, { { "ACB" } });
    CTurnExpandedRouter& router = *map.router;
    ASSERT_EQ(router.nodes->size(), 2u);
    const CRoadNode forward = (*router.nodes)[0];
    const CRoadNode backward = (*router.nodes)[1];
    const Point a = map.map.At('A');
    const Point p(a.x + 30 * 32, a.y);
    router.ClearRoute();
    const uint32_t rest = router.SplitNode(0, p);
    const CRoadNode& first = (*router.nodes)[0];
    const CRoadNode& second = (*router.nodes)[rest];
    EXPECT_EQ(first.position, forward.position);
    EXPECT_EQ(second.position, p);
    EXPECT_FLOAT_EQ(first.firstPoint, 0);
    EXPECT_FLOAT_EQ(first.lastPoint, 0.6f);
    EXPECT_FLOAT_EQ(second.firstPoint, 0.6f);
    EXPECT_FLOAT_EQ(second.lastPoint, 2);
    EXPECT_EQ(first.length + second.length, forward.length);
    EXPECT_NEAR(double(first.length) / forward.length, 0.3, 0.02);
    EXPECT_EQ(second.arcHandle, forward.arcHandle);
    EXPECT_EQ(second.outArcs.size(), forward.outArcs.size());
    ASSERT_EQ(first.outArcs.size(), 1u);
    EXPECT_EQ(router.turnArcs[first.outArcs[0]].toNode, rest);

    // Against the geometry, the first part runs from B to the point.
    const uint32_t backRest = router.SplitNode(1, p);
    EXPECT_EQ((*router.nodes)[1].position, backward.position);
    EXPECT_FLOAT_EQ((*router.nodes)[1].firstPoint, 0.6f);
    EXPECT_FLOAT_EQ((*router.nodes)[1].lastPoint, 2);
    EXPECT_FLOAT_EQ((*router.nodes)[backRest].firstPoint, 0);
    EXPECT_FLOAT_EQ((*router.nodes)[backRest].lastPoint, 0.6f);
    EXPECT_EQ(router.splitRecords.size(), 2u);
    EXPECT_EQ(router.splitRecords[0][1], OutlinePoint(p));
    }

// A stored length a little shorter than the geometry measures leaves the second part empty
// rather than wrapping round to four thousand million metres.
TEST(TurnExpandedMatching, SplitOfAShortStoredStretch)
    {
    TeRoadMapRouter map(KStraight, { { "ACB" } });
    CTurnExpandedRouter& router = *map.router;
    (*router.nodes)[0].length = 1;
    router.ClearRoute();
    const uint32_t rest = router.SplitNode(0, map.map.At('C'));
    EXPECT_EQ((*router.nodes)[0].length, 1u);
    EXPECT_EQ((*router.nodes)[rest].length, 0u);
    }

// The bend bit below 67.5 degrees of turn, the U-turn bit from 168.75 degrees; nothing else.
TEST(TurnExpandedMatching, ArcTurnFlagsFromTheAngle)
    {
    struct Case
        {
        double degrees;
        uint8_t bits;
        };
    const Case cases[] = { { 0, 1 }, { 60, 1 }, { -67, 1 }, { 68, 0 }, { -90, 0 }, { 168, 0 }, { -169, 2 }, { 180, 2 } };
    TeRoadMapRouter map(KStraight, { { "ACB" } });
    CTurnExpandedRouter& router = *map.router;
    constexpr double KLength = 100000;
    for (const Case& c: cases)
        {
        router.ClearRoute();
        // Route-point nodes run from their position to the target of their first arc: F from the
        // west to the junction J, G from J in the direction turned into.
        auto node = [&](Point aPosition)
            {
            const uint32_t n = router.TempNode();
            (*router.nodes)[n].position = aPosition;
            return n;
            };
        auto arc = [&](uint32_t aFrom, uint32_t aTo)
            {
            const uint32_t a = router.TempArc();
            router.turnArcs[a].fromNode = aFrom;
            router.turnArcs[a].toNode = aTo;
            (*router.nodes)[aFrom].outArcs.push_back(a);
            return a;
            };
        const double radians = c.degrees * std::numbers::pi / 180;
        const uint32_t f = node(Point(-int32_t(KLength), 0));
        const uint32_t j = node(Point(0, 0));
        const uint32_t g = node(Point(0, 0));
        const uint32_t h = node(Point(int32_t(std::lround(KLength * std::cos(radians))), int32_t(std::lround(KLength * std::sin(radians)))));
        arc(f, j);
        arc(g, h);
        const uint32_t turn = arc(f, g);
        router.turnArcs[turn].turnFlags = Router::TTurnFlags(0xFF);
        router.SetArcTurnFlags(turn);
        EXPECT_EQ(router.turnArcs[turn].turnFlags.bits, c.bits) << c.degrees;
        }
    router.ClearRoute();
    }

// A node's geometry runs in contour order from its first fractional point to its last, through
// every whole point between; a route-point node's runs to the target of its first arc.
TEST(TurnExpandedMatching, NodeContour)
    {
    TeRoadMapRouter map("A..B..C..D\n", { { "ABCD" } });
    CTurnExpandedRouter& router = *map.router;
    const Point a = map.map.At('A');
    const Point d = map.map.At('D');
    CRoadNode& node = (*router.nodes)[1];
    node.firstPoint = 0.5f;
    node.lastPoint = 2.5f;
    const Contour contour = router.NodeContour(1, nullptr);
    ASSERT_EQ(contour.Points(), 4u);
    EXPECT_EQ(contour.Point(0), OutlinePoint(a.x + 480, a.y));
    EXPECT_EQ(contour.Point(1), OutlinePoint(map.map.At('B')));
    EXPECT_EQ(contour.Point(2), OutlinePoint(map.map.At('C')));
    EXPECT_EQ(contour.Point(3), OutlinePoint(d.x - 480, d.y));

    router.ClearRoute();
    const uint32_t t = router.TempNode();
    EXPECT_EQ(ResultOf([&] { router.NodeContour(t, nullptr); }), KErrorCorrupt);
    const uint32_t arc = router.TempArc();
    router.turnArcs[arc].toNode = 0;
    (*router.nodes)[t].outArcs.push_back(arc);
    (*router.nodes)[t].position = d;
    const Contour connector = router.NodeContour(t, nullptr);
    ASSERT_EQ(connector.Points(), 2u);
    EXPECT_EQ(connector.Point(0), OutlinePoint(d));
    EXPECT_EQ(connector.Point(1), OutlinePoint((*router.nodes)[0].position));
    }

TEST(TurnExpandedMatching, NoRoadNearAPoint)
    {
    TeRoadMapRouter map(KStraight, { { "ACB" } });
    const Point a = map.map.At('A');
    const RoutePointInternal far = TePointAt(Point(a.x, a.y + 200 * 32));
    EXPECT_EQ(ResultOf([&] { map.router->NearestNodes(far, true, false); }), KErrorNoRoadsNearStartOfRoute);
    EXPECT_EQ(ResultOf([&] { map.router->NearestNodes(far, false, false); }), KErrorNoRoadsNearEndOfRoute);
    EXPECT_EQ(map.Route(TePointAt(a), far), std::to_string(KErrorNoRoadsNearEndOfRoute));
    // What the failed search made is undone by the next one.
    EXPECT_EQ(map.Route('A', 'B'), "AB");
    }
