/*
 * Tests for TArc and Router::ArcDistance on small maps built with AStarTestMap. Lengths are
 * checked against GeographicLib's GeodSolve, which runs as an external tool. Angles and point
 * ranges are checked for each constructor form. Further tests cover how GetContour and
 * LoadMapObject choose between the stored road, the temporary contour and the nodes, and that
 * ranges outside a road raise KErrorCorrupt. The rest cover gradient coding, node arc lists,
 * restriction lookup and area intersection.
 */
#include "routing/algorithms/astar_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "routing/algorithms/astar_test_map.h"
#include "routing/dynamic_routing_info.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

constexpr double KPi = std::numbers::pi;

// Copies contour 0 point by point with AppendPointEvenIfSame, so a point equal to the one before
// it is still added.
Contour ContourOf(const MapObject& aRoad)
    {
    Contour contour;
    const ContourView view = aRoad.ContourByIndex(0);
    for (unsigned i = 0; i < view.Points(); i++)
        contour.AppendPointEvenIfSame(view.Point(i));
    return contour;
    }

// Only the position is set; every other field keeps its default.
CNode NodeAt(const Point& aPosition)
    {
    CNode node;
    node.position = aPosition;
    return node;
    }

/** Web Mercator map units to degrees by the closed formulas, without the engine's projection. */
Point2<double> MercatorDegrees(const Point& aPoint)
    {
    // Map units are 32 to the metre. Dividing by 32 and by this radius gives radians on the
    // sphere, which the next lines turn into degrees.
    constexpr double KRadius = 6378137;
    const double x = aPoint.x / 32.0 / KRadius;
    const double y = aPoint.y / 32.0 / KRadius;
    // Longitude is x in degrees; latitude is the inverse Mercator 2·atan(e^y) − π/2, so y = 0
    // gives latitude 0.
    return Point2<double>(x * 180 / KPi, (2 * std::atan(std::exp(y)) - KPi / 2) * 180 / KPi);
    }

// An L-shaped road: east from A to B, then north to C. Cells are 10 m.
constexpr const char* KEll =
    "....C\n"
    ".....\n"
    "A...B\n";

} // namespace

// The lengths of polylines against GeographicLib's GeodSolve, segment by segment, with degrees
// from the closed Mercator formulas.
TEST(AStarArc, ArcDistanceAgreesWithGeodSolve)
    {
    const AStarTestMap map;
    const Point o(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    // Three polylines: one straight segment, a four-point zigzag near the test origin, and a long
    // line far from it.
    const std::vector<std::vector<Point>> lines = {
        { o, Point(o.x + 32000, o.y) },
        { o, Point(o.x + 100000, o.y + 40000), Point(o.x + 180000, o.y - 250000), Point(o.x - 7000, o.y - 300000) },
        { Point(-20000000, -60000000), Point(30000000, 90000000) },   // about 1,700 km across the equator
    };
    for (const std::vector<Point>& line: lines)
        {
        std::ostringstream input;
        // Seventeen significant digits let each double reach GeodSolve without losing precision.
        input.precision(17);
        for (size_t i = 1; i < line.size(); i++)
            {
            const Point2<double> a = MercatorDegrees(line[i - 1]);
            const Point2<double> b = MercatorDegrees(line[i]);
            // GeodSolve -i reads "lat1 lon1 lat2 lon2", so y (latitude) is written before x.
            input << a.y << ' ' << a.x << ' ' << b.y << ' ' << b.x << '\n';
            }
        int status = 0;
        // Each line of GeodSolve's output holds the two azimuths and the distance s12 in metres,
        // parsed here as numbers.
        const auto segments = NumberLines(RunTool("GeodSolve -i -p 9", input.str(), &status));
        ASSERT_EQ(status, 0);
        ASSERT_EQ(segments.size(), line.size() - 1);
        double want = 0;
        for (const std::vector<double>& segment: segments)
            {
            // The third number, segment[2], is the segment's length; the sum over all segments is
            // the expected length.
            ASSERT_EQ(segment.size(), 3u);
            want += segment[2];
            }
        // The same points as OutlinePoint exercise the second ArcDistance overload.
        std::vector<OutlinePoint> outline(line.begin(), line.end());
        // The tolerance grows with length: for about 1,700 km (want ≈ 1.7e6 m) it is 1e-6 × 18 ≈
        // 1.8e-5 m.
        EXPECT_NEAR(Router::ArcDistance(*map.database, line.data(), line.data() + line.size()), want, 1e-6 * (1 + want / 1e5));
        EXPECT_NEAR(Router::ArcDistance(*map.database, outline.data(), outline.data() + outline.size()), want, 1e-6 * (1 + want / 1e5));
        }

    // A repeated point, a single point and an empty range must all measure zero.
    const Point same[] = { o, o };
    EXPECT_EQ(Router::ArcDistance(*map.database, same, same + 2), 0);
    EXPECT_EQ(Router::ArcDistance(*map.database, same, same + 1), 0);
    EXPECT_EQ(Router::ArcDistance(*map.database, same, same), 0);
    }

// Every measuring constructor gives the same length and angles for the same points, and the
// angles follow the direction of the points between the nodes.
TEST(AStarArc, ConstructorsMeasureLengthAndAnglesBothWays)
    {
    AStarTestMap map(KEll);
    map.AddRoad(7, "ABC");
    const std::unique_ptr<MapObject> road = map.database->LoadObjectById(7);
    ASSERT_NE(road, nullptr);
    // Raw point data for the constructor that takes pointers into the road's contour.
    const Point* points = road->ContourByIndex(0).PointData();
    ASSERT_NE(points, nullptr);
    // The same three points as a separate contour, for the constructor that measures a temporary
    // contour.
    Contour temporary;
    for (const char letter: { 'A', 'B', 'C' })
        temporary.AppendPointEvenIfSame(OutlinePoint(map.At(letter)));

    const double metres = Router::ArcDistance(*map.database, points, points + 3);
    // 60 projected metres, shrunk by the Mercator scale (on the sphere; the ellipsoid differs a little).
    EXPECT_NEAR(metres, 60 / std::cosh(AStarTestMap::KOriginY / 32.0 / 6378137), 0.2);
    CNode a = NodeAt(map.At('A'));
    CNode c = NodeAt(map.At('C'));
    struct Case
        {
        CNode* start;
        CNode* end;
        float startAngle;
        float endAngle;
        };
    // Angles are radians measured from east: east 0, north π/2, south −π/2, west −π.
    const Case cases[] = {
        { &a, &c, 0, float(KPi / 2) },            // leaves A eastwards, arrives at C northwards
        { &c, &a, float(-KPi / 2), float(-KPi) }, // leaves C southwards, arrives at A westwards
    };
    for (const Case& k: cases)
        {
        // Index form (first 0, count 3), pointer form and temporary-contour form. The pointer
        // form's end pointer, points + 2, is the last point included, and it still yields
        // pointCount 3.
        const TArc arcs[] = {
            TArc(*map.database, *k.start, *k.end, *road, 99, 0, 3, CRouteInfo::KAngleDistance, 4),
            TArc(*map.database, *k.start, *k.end, *road, 99, points, points + 2, CRouteInfo::KAngleDistance, 4),
            TArc(*map.database, *k.start, *k.end, 7, 99, temporary, 0, 3, CRouteInfo::KAngleDistance, 4),
        };
        for (const TArc& arc: arcs)
            {
            // The length is stored as whole metres, rounded from the measured value.
            EXPECT_EQ(arc.length, uint32_t(std::lround(metres)));
            EXPECT_FLOAT_EQ(arc.startAngle, k.startAngle);
            EXPECT_FLOAT_EQ(arc.endAngle, k.endAngle);
            EXPECT_EQ(arc.firstPoint, 0u);
            EXPECT_EQ(arc.pointCount, 3u);
            EXPECT_EQ(arc.id, 7u);
            EXPECT_EQ(arc.roadValue, 99u);
            EXPECT_EQ(arc.restrictionIndex, 4u);
            EXPECT_EQ(arc.dataBase, map.database.get());
            }
        }
    // The temporary-contour form keeps the address of the contour it was given.
    EXPECT_EQ(TArc(*map.database, a, c, 7, 99, temporary, 0, 3, CRouteInfo::KAngleDistance, 4).temporaryContour, &temporary);

    // A part of the road: the pointer form finds its index.
    const TArc tail(*map.database, a, c, *road, 99, points + 1, points + 2, CRouteInfo::KAngleDistance, 0);
    EXPECT_EQ(tail.firstPoint, 1u);
    EXPECT_EQ(tail.pointCount, 2u);
    EXPECT_FLOAT_EQ(tail.startAngle, float(KPi / 2));

    // No points: nothing measured.
    const TArc empty(*map.database, a, c, 7, 99, temporary, 3, 0, CRouteInfo::KAngleDistance, 0);
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.startAngle, 0);
    EXPECT_EQ(empty.endAngle, 0);
    }

// A stored table can name any point range: one that does not fit the road is refused, never read.
TEST(AStarArc, PointRangesOutsideTheRoadAreCorrupt)
    {
    AStarTestMap map(KEll);
    map.AddRoad(7, "ABC");
    const std::unique_ptr<MapObject> road = map.database->LoadObjectById(7);
    const Point* points = road->ContourByIndex(0).PointData();
    Contour temporary = ContourOf(*road);
    CNode a = NodeAt(map.At('A'));
    CNode c = NodeAt(map.At('C'));
    const double d = CRouteInfo::KAngleDistance;
    struct Range
        {
        unsigned first;
        unsigned count;
        };
    // {1,3} ends one point past the three-point road and {3,1} starts past it. The two 0xFFFFFFFF
    // cases check that first + count is not allowed to wrap round.
    for (const Range r: { Range { 1, 3 }, Range { 3, 1 }, Range { 0xFFFFFFFF, 2 }, Range { 2, 0xFFFFFFFF } })
        {
        EXPECT_EQ(ResultOf([&] { TArc(*map.database, a, c, *road, 0, r.first, r.count, d, 0); }), KErrorCorrupt) << r.first;
        EXPECT_EQ(ResultOf([&] { TArc(*map.database, a, c, 7, 0, temporary, r.first, r.count, d, 0); }), KErrorCorrupt) << r.first;
        // The form with a database pointer keeps the range unmeasured; only GetContour checks it.
        const TArc stored(map.database.get(), a, c, 10, 0, 7, r.first, r.count, 0, 0, 0);
        // A two-point stored arc is given by its nodes without the road being read, so that case
        // is not expected to fail.
        if (r.count != 2)
            {
            EXPECT_EQ(ResultOf([&] { stored.GetContour(); }), KErrorCorrupt) << r.first;
            }
        TArc temporaryStored = stored;
        // The same bad range must also be refused when it is read from a temporary contour.
        temporaryStored.temporaryContour = &temporary;
        EXPECT_EQ(ResultOf([&] { temporaryStored.GetContour(); }), KErrorCorrupt) << r.first;
        }
    // Pointer ranges that run past the end, run backwards, or start before the first point.
    EXPECT_EQ(ResultOf([&] { TArc(*map.database, a, c, *road, 0, points + 2, points + 3, d, 0); }), KErrorCorrupt);
    EXPECT_EQ(ResultOf([&] { TArc(*map.database, a, c, *road, 0, points + 2, points + 1, d, 0); }), KErrorCorrupt);
    EXPECT_EQ(ResultOf([&] { TArc(*map.database, a, c, *road, 0, points - 1, points + 1, d, 0); }), KErrorCorrupt);

    // A road object that is gone.
    const TArc missing(map.database.get(), a, c, 10, 0, 8, 0, 3, 0, 0, 0);
    EXPECT_EQ(ResultOf([&] { missing.GetContour(); }), KErrorNotFound);
    }

TEST(AStarArc, GetContourGivesTheStoredPoints)
    {
    AStarTestMap map(KEll);
    map.AddRoad(7, "ABC");
    CNode a = NodeAt(map.At('A'));
    CNode c = NodeAt(map.At('C'));
    auto points = [](const Contour& aContour)
        {
        std::vector<Point> result;
        for (unsigned i = 0; i < aContour.Points(); i++)
            result.push_back(aContour.Point(i).ToPoint());
        return result;
        };

    // Stored order, whichever node the arc starts from.
    const TArc backwards(map.database.get(), c, a, 10, 0, 7, 0, 3, 0, 0, 0);
    EXPECT_EQ(points(backwards.GetContour()), (std::vector<Point> { map.At('A'), map.At('B'), map.At('C') }));
    // Two points are the nodes, even where there is no road object to load.
    const TArc straight(nullptr, c, a, 10, 0, 12345, 0, 2, 0, 0, 0);
    EXPECT_EQ(points(straight.GetContour()), (std::vector<Point> { map.At('C'), map.At('A') }));
    const TArc zero(nullptr, a, a, 0, 0, 0, 0, 2, 0, 0, 0);
    EXPECT_EQ(points(zero.GetContour()), (std::vector<Point> { map.At('A'), map.At('A') }));
    // A temporary arc copies its range of the contour.
    Contour temporary;
    for (const char letter: { 'A', 'B', 'C', 'B' })
        temporary.AppendPointEvenIfSame(OutlinePoint(map.At(letter)));
    // With a temporary contour set, points 1 to 3 of A B C B are copied: B C B.
    TArc piece(map.database.get(), c, a, 10, 0, 0, 1, 3, 0, 0, 0);
    piece.temporaryContour = &temporary;
    EXPECT_EQ(points(piece.GetContour()), (std::vector<Point> { map.At('B'), map.At('C'), map.At('B') }));

    // No database, or id 0, means there is no object to load.
    EXPECT_EQ(TArc(nullptr, a, c, 10, 0, 7, 0, 3, 0, 0, 0).LoadMapObject(), nullptr);
    EXPECT_EQ(TArc(map.database.get(), a, c, 10, 0, 0, 0, 3, 0, 0, 0).LoadMapObject(), nullptr);
    ASSERT_NE(backwards.LoadMapObject(), nullptr);
    EXPECT_EQ(backwards.LoadMapObject()->Id(), 7u);
    }

// First points and counts beyond 16 bits keep the geometry of long roads.
TEST(AStarArc, RoadsOfMoreThan65535PointsKeepTheirGeometry)
    {
    AStarTestMap map;
    std::vector<Point> line;
    // A zigzag of 70003 points, 16 units (half a metre) apart, alternating 8 units up and down.
    for (int32_t i = 0; i < 70003; i++)
        line.emplace_back(AStarTestMap::KOriginX + i * 16, AStarTestMap::KOriginY + (i % 2) * 8);
    map.AddRoad(3, line, RoadInfo(10));
    const std::unique_ptr<MapObject> road = map.database->LoadObjectById(3);
    CNode start = NodeAt(line[70000]);
    CNode end = NodeAt(line[70002]);
    // 70000 is past 65535, so a 16-bit field would lose it.
    const TArc arc(*map.database, start, end, *road, 0, 70000, 3, CRouteInfo::KAngleDistance, 0);
    EXPECT_EQ(arc.firstPoint, 70000u);
    const Contour contour = arc.GetContour();
    ASSERT_EQ(contour.Points(), 3u);
    for (unsigned i = 0; i < 3; i++)
        EXPECT_EQ(contour.Point(i).ToPoint(), line[70000 + i]);
    CNode first = NodeAt(line[0]);
    const TArc whole(*map.database, first, end, *road, 0, 0, 70003, CRouteInfo::KAngleDistance, 0);
    EXPECT_EQ(whole.pointCount, 70003u);
    EXPECT_EQ(whole.GetContour().Points(), 70003u);
    }

TEST(AStarArc, SetGradientCodesRouteWordsOnly)
    {
    CNode a;
    CNode b;
    const uint32_t route = RoadInfo(10).Word();
    const uint32_t nonRoute = FeatureInfo(LetterFeatureType("trf")).Word();
    struct Case
        {
        uint32_t word;
        short start;
        short end;
        unsigned gradient;
        };
    // Heights are in metres over a length of 100 m. For example, 100 to 104 is a 0.04 rise and
    // gives code 1; 105 to 100 is a fall and gives code 6.
    const Case cases[] = {
        { route, 100, 105, 2 },                      // 5 m over 100 m: more than 0.04, at most 0.08
        { route, 100, 104, 1 },
        { route, 105, 100, 6 },
        { route, -32768, 105, 0 },
        { route | (3u << 23), 100, 100, 0 },        // a code already there is replaced
        { nonRoute, 100, 105, 0 },
        };
    for (const Case& k: cases)
        {
        // Length 100 sets the run that the height difference is divided by.
        TArc arc(nullptr, a, b, 100, k.word, 1, 0, 2, 0, 0, 0);
        arc.SetGradient(k.start, k.end);
        // Words that are not routes must come back unchanged.
        if (!FeatureInfo::FromWord(k.word).Route())
            EXPECT_EQ(arc.roadValue, k.word);
        else
            {
            EXPECT_EQ(FeatureInfo::FromWord(arc.roadValue).Gradient(), k.gradient) << k.start << "," << k.end;
            // Only the gradient bits may change.
            EXPECT_EQ(arc.roadValue & ~FeatureInfo::KGradientMask, k.word & ~FeatureInfo::KGradientMask);
            }
        }
    }

TEST(AStarArc, AttachAndDetachKeepNodeListsRight)
    {
    CNode hub;
    CNode others[6];
    std::vector<TArc> arcs;
    // Nodes hold pointers to arcs, so the vector must not reallocate while arcs are attached.
    arcs.reserve(7);
    for (CNode& other: others)
        arcs.emplace_back(nullptr, hub, other, 1, 0, 1, 0, 2, 0, 0, 0);
    arcs.emplace_back(nullptr, hub, hub, 1, 0, 1, 0, 2, 0, 0, 0);   // a loop
    for (TArc& arc: arcs)
        arc.AttachToNodes();
    // Six arcs to other nodes, plus the loop entered once although both its ends are the hub.
    ASSERT_EQ(hub.arcs.size(), 7u);   // the loop once
    EXPECT_EQ(others[0].arcs.size(), 1u);

    arcs[6].DetachFromNodes();
    arcs[0].DetachFromNodes();
    arcs[3].DetachFromNodes();
    ASSERT_EQ(hub.arcs.size(), 4u);
    // After the removals, the remaining arcs keep their original order in the hub's list.
    const TArc* want[] = { &arcs[1], &arcs[2], &arcs[4], &arcs[5] };
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(hub.arcs[i], want[i]) << i;
    EXPECT_TRUE(others[0].arcs.empty());
    EXPECT_EQ(others[1].arcs.size(), 1u);
    for (const TArc* arc: want)
        const_cast<TArc*>(arc)->DetachFromNodes();
    EXPECT_TRUE(hub.arcs.empty());
    }

TEST(AStarArc, HasRestrictionFindsTheFirstOtherArcWithTheCode)
    {
    CNode node;
    CNode ends[3];
    std::vector<TArc> arcs;
    for (unsigned i = 0; i < 3; i++)
        arcs.emplace_back(nullptr, node, ends[i], 1, 0, 1, 0, 2, 0, 0, i == 2 ? 0 : 1 + i);
    for (TArc& arc: arcs)
        arc.AttachToNodes();
    const std::vector<std::vector<uint32_t>> lists = { { 0x2C, 0x56 }, { 0x2E, 0x56 } };
    // Asked from arc 2, code 0x56 is first found in arc 0's list.
    EXPECT_EQ(node.HasRestriction(0x56, arcs[2], lists), &arcs[0]);
    // The arc asked from is skipped, so the search moves on to arc 1.
    EXPECT_EQ(node.HasRestriction(0x56, arcs[0], lists), &arcs[1]);
    // 0x2C is only in the asking arc's own list, so nothing is found.
    EXPECT_EQ(node.HasRestriction(0x2C, arcs[0], lists), nullptr);
    EXPECT_EQ(node.HasRestriction(0x2E, arcs[2], lists), &arcs[1]);
    EXPECT_EQ(node.HasRestriction(0x99, arcs[2], lists), nullptr);
    }

// The road from A bends out to D before it comes back to C; the nodes' own box is a flat line.
TEST(AStarArc, IntersectsWidensTheNodeBoxByTheLengthAndDecidesByDistance)
    {
    AStarTestMap map(
        "..D..\n"
        ".....\n"
        "A...C\n");
    map.AddRoad(5, "ADC");
    const std::unique_ptr<MapObject> road = map.database->LoadObjectById(5);
    CNode a = NodeAt(map.At('A'));
    CNode c = NodeAt(map.At('C'));
    const TArc arc(*map.database, a, c, *road, RoadInfo(10).Word(), 0, 3, CRouteInfo::KAngleDistance, 0);
    // An axis-aligned square area, built as a polygon speed limit, centred on aCentre with
    // half-side aHalf.
    auto square = [](const Point& aCentre, int32_t aHalf)
        {
        return Router::CPolygonSpeedLimit(1, Outline(Rect(aCentre.x - aHalf, aCentre.y - aHalf, aCentre.x + aHalf, aCentre.y + aHalf)), 10, 0);
        };
    const Point d = map.At('D');
    const Point middle((a.position.x + c.position.x) / 2, a.position.y);
    EXPECT_TRUE(arc.Intersects(square(d, 50)));                             // on the bend, far from the nodes' line
    // A small square just below the straight A–C line, which the bent road never reaches.
    EXPECT_FALSE(arc.Intersects(square(Point(middle.x, middle.y - 200), 100)));   // beside the nodes' line, away from the road
    EXPECT_FALSE(arc.Intersects(square(Point(d.x, d.y + 5000), 100)));      // beyond any line of the arc's length
    // A square large enough to hold the whole road.
    EXPECT_TRUE(arc.Intersects(square(middle, 20000)));                      // the whole road inside

    // A temporary arc is first tested by its contour's box.
    Contour temporary = ContourOf(*road);
    // The same road given as a temporary contour must reach the same answers.
    const TArc piece(*map.database, a, c, 5, RoadInfo(10).Word(), temporary, 0, 3, CRouteInfo::KAngleDistance, 0);
    EXPECT_TRUE(piece.Intersects(square(d, 50)));
    EXPECT_FALSE(piece.Intersects(square(Point(middle.x, middle.y - 200), 100)));
    }
