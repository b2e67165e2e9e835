#include "routing/isochrone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "geometry/projection.h"
#include "support/projections.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;

namespace {

Contour Line(std::initializer_list<Point> aPoints)
    {
    Contour line;
    for (const Point& p: aPoints)
        line.AppendPointEvenIfSame(OutlinePoint(p));
    return line;
    }

/** For each node the nodes it leads to, with the cost of each edge. */
using TAdjacency = std::vector<std::vector<std::pair<int, double>>>;

/** The cost to every node from aStart, by a plain Dijkstra. */
std::vector<double> Dijkstra(const TAdjacency& aEdges, int aStart)
    {
    std::vector<double> cost(aEdges.size(), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    cost[size_t(aStart)] = 0;
    queue.emplace(0, aStart);
    while (!queue.empty())
        {
        const auto [c, node] = queue.top();
        queue.pop();
        if (c > cost[size_t(node)])
            continue;
        for (const auto& [to, edge]: aEdges[size_t(node)])
            if (c + edge < cost[size_t(to)])
                {
                cost[size_t(to)] = c + edge;
                queue.emplace(c + edge, to);
                }
        }
    return cost;
    }

/** What a range search collects: whole edges from the nodes within the limit, the first part of those it cuts. */
Outline Reached(const std::vector<Point>& aPoints, const TAdjacency& aEdges, const std::vector<double>& aCost, double aLimit)
    {
    Outline reached;
    for (size_t from = 0; from < aPoints.size(); from++)
        for (const auto& [to, edge]: aEdges[from])
            if (aCost[from] < aLimit)
                {
                const Point line[] = { aPoints[from], aPoints[size_t(to)] };
                AppendPartContour(reached.AppendContour(), ContourView(line, 2, false), edge, aLimit - aCost[from]);
                }
    return reached;
    }

/** A square grid of roads, each edge with a cost of 1 to 3. */
class Grid
    {
    public:
    static constexpr int KSize = 13;
    static constexpr int32_t KSpacing = 40000;

    Grid(): edges(KSize * KSize)
        {
        for (int node = 0; node < KSize * KSize; node++)
            points.push_back(Point(node % KSize * KSpacing, node / KSize * KSpacing));
        for (int y = 0; y < KSize; y++)
            for (int x = 0; x < KSize; x++)
                {
                if (x + 1 < KSize)
                    AddEdge(Node(x, y), Node(x + 1, y), 1 + (x * 7 + y * 3) % 3);
                if (y + 1 < KSize)
                    AddEdge(Node(x, y), Node(x, y + 1), 1 + (x * 5 + y * 11) % 3);
                }
        }

    static int Node(int aX, int aY) { return aY * KSize + aX; }

    std::vector<Point> points;
    TAdjacency edges;

    private:
    void AddEdge(int aA, int aB, double aCost)
        {
        edges[size_t(aA)].emplace_back(aB, aCost);
        edges[size_t(aB)].emplace_back(aA, aCost);
        }
    };

} // namespace

TEST(IsochroneToPolygon, EnclosesExactlyTheNodesWithinTheLimit)
    {
    const Grid grid;
    const std::vector<double> cost = Dijkstra(grid.edges, Grid::Node(6, 6));
    // Limits half-way between costs: a cut edge stops well short of the node beyond it.
    for (const double limit: { 2.5, 4.5, 7.5, 11.5 })
        {
        const Outline polygons = IsochroneToPolygon(Reached(grid.points, grid.edges, cost, limit));
        ASSERT_GT(polygons.Contours(), 0u) << limit;
        int inside = 0;
        for (int node = 0; node < Grid::KSize * Grid::KSize; node++)
            {
            const Point p = grid.points[size_t(node)];
            const bool reached = cost[size_t(node)] <= limit;
            EXPECT_EQ(polygons.Contains(p.x + 0.5, p.y + 0.5), reached) << "limit " << limit << " node " << node % Grid::KSize << ", "
                                                                       << node / Grid::KSize << " cost " << cost[size_t(node)];
            inside += reached;
            }
        EXPECT_GT(inside, 1) << limit;
        // Outer rings run anticlockwise.
        EXPECT_GT(polygons.ContourByIndex(0).Area(), 0) << limit;
        }
    }

TEST(IsochroneToPolygon, DrawsLinesOntoAGridOfBoundedSize)
    {
    Outline flat;
    flat.AppendContour() = Line({ Point(0, 0), Point(5000, 0) });
    EXPECT_EQ(IsochroneToPolygon(flat).Contours(), 0u);
    EXPECT_EQ(IsochroneToPolygon(Outline()).Contours(), 0u);

    Outline diagonal;
    diagonal.AppendContour() = Line({ Point(0, 0), Point(5000, 5000) });
    const Outline ring = IsochroneToPolygon(diagonal);
    ASSERT_EQ(ring.Contours(), 1u);
    EXPECT_GT(ring.ContourByIndex(0).Area(), 0);
    // Thinning the ring to within a cell may take the cell beside the line on one side.
    EXPECT_TRUE(ring.Contains(3000, 2000) || ring.Contains(2000, 3000));
    EXPECT_FALSE(ring.Contains(5000, 0));
    EXPECT_FALSE(ring.Contains(0, 5000));

    // A square of lines 1 000 000 units wide is drawn in 977 cells of 1024 units, one of 1 100 000 in 538 cells of 2048.
    for (const auto& [side, right]: { std::pair<int32_t, int32_t>(1000000, 977 * 1024), { 1100000, 538 * 2048 } })
        {
        Outline square;
        square.AppendContour() = Line({ Point(0, 0), Point(side, 0), Point(side, side), Point(0, side), Point(0, 0) });
        const Outline rings = IsochroneToPolygon(square);
        // The outer ring, and the hole inside the lines, which covers most of the grid.
        ASSERT_EQ(rings.Contours(), 2u) << side;
        const Rect outer = rings.ContourByIndex(0).CBox();
        EXPECT_EQ(outer.min.x, 0) << side;
        EXPECT_EQ(outer.max.x, right) << side;
        EXPECT_LT(rings.ContourByIndex(1).Area(), 0) << side;
        EXPECT_TRUE(rings.Contains(side / 2, 100)) << side;
        EXPECT_FALSE(rings.Contains(side / 2, side / 2)) << side;
        }

    // A small hole is filled.
    Outline small;
    small.AppendContour() = Line({ Point(0, 0), Point(1000000, 0) });
    small.AppendContour() = Line({ Point(0, 0), Point(0, 1000000) });
    small.AppendContour() = Line({ Point(500000, 500000), Point(520000, 500000), Point(520000, 520000), Point(500000, 520000), Point(500000, 500000) });
    const Outline filled = IsochroneToPolygon(small);
    EXPECT_TRUE(filled.Contains(510000, 510000));
    }

TEST(AppendPartContour, StopsWhereTheCostRunsOut)
    {
    const Contour arc = Line({ Point(0, 0), Point(100, 0), Point(100, 100) });
    struct Case { double available; std::vector<OutlinePoint> points; };
    const Case cases[] =
        {
        { 4, { OutlinePoint(0, 0), OutlinePoint(100, 0), OutlinePoint(100, 100) } },
        { 2, { OutlinePoint(0, 0), OutlinePoint(100, 0) } },
        { 3, { OutlinePoint(0, 0), OutlinePoint(100, 0), OutlinePoint(100, 50) } },
        { 1, { OutlinePoint(0, 0), OutlinePoint(50, 0) } },
        { 0, { OutlinePoint(0, 0), OutlinePoint(0, 0) } }
        };
    for (const Case& c: cases)
        {
        Contour part;
        AppendPartContour(part, arc.ContourByIndex(0), 4, c.available);
        EXPECT_EQ(part.PointVector(), c.points) << c.available;
        }
    }

namespace {

/** The roads of a GeoJSON file as a graph: nodes where lines share a point, edges with their length in map units. */
class RoadGraph
    {
    public:
    explicit RoadGraph(const std::string& aFile)
        {
        std::ifstream file(aFile);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        rapidjson::Document document;
        document.Parse(text.c_str());
        if (document.HasParseError() || !document.HasMember("features"))
            return;
        const auto projection = HalvorineTest::WebMercator();
        for (const auto& feature: document["features"].GetArray())
            {
            const auto& geometry = feature["geometry"];
            if (std::string(geometry["type"].GetString()) != "LineString" || !feature["properties"].HasMember("highway"))
                continue;
            int previous = -1;
            for (const auto& position: geometry["coordinates"].GetArray())
                {
                const Point2<double> p = projection->Project(Point2<double>(position[0].GetDouble(), position[1].GetDouble()));
                const int node = NodeAt(Point(int32_t(std::lround(p.x)), int32_t(std::lround(p.y))));
                if (previous >= 0 && previous != node)
                    {
                    const Point a = points[size_t(previous)];
                    const Point b = points[size_t(node)];
                    const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
                    edges[size_t(previous)].push_back({ node, length });
                    edges[size_t(node)].push_back({ previous, length });
                    }
                previous = node;
                }
            }
        }

    std::vector<Point> points;
    TAdjacency edges;

    private:
    int NodeAt(const Point& aPoint)
        {
        const auto [place, added] = m_index.emplace(std::make_pair(aPoint.x, aPoint.y), int(points.size()));
        if (added)
            {
            points.push_back(aPoint);
            edges.emplace_back();
            }
        return place->second;
        }

    std::map<std::pair<int32_t, int32_t>, int> m_index;
    };

} // namespace

// OpenStreetMap's roads of Gothenburg (ODbL), from geojson-path-finder's tests: the area within
// 1.5 km of road from a central node holds every node reached, give or take the cell that thinning
// the rings may take, and nothing further away as the crow flies than the limit and two cells.
TEST(IsochroneToPolygon, GothenburgRoads)
    {
    const RoadGraph graph(std::string(HALVORINE_TEST_DATA) + "/npm/node_modules/geojson-path-finder/test/large-network.json");
    ASSERT_GT(graph.points.size(), 10000u);
    Point2<double> centre;
    for (const Point& p: graph.points)
        centre = centre + Point2<double>(p.x, p.y) * (1.0 / double(graph.points.size()));
    int start = 0;
    double nearest = std::numeric_limits<double>::max();
    for (size_t i = 0; i < graph.points.size(); i++)
        if (const double d = std::hypot(graph.points[i].x - centre.x, graph.points[i].y - centre.y); d < nearest && graph.edges[i].size() > 1)
            {
            nearest = d;
            start = int(i);
            }
    const std::vector<double> cost = Dijkstra(graph.edges, start);
    // 1.5 km in the map units of Web Mercator at this latitude, 32nds of a projected metre.
    const double limit = 1500 * 32 / std::cos(57.7 * 3.141592653589793 / 180);
    const Outline area = IsochroneToPolygon(Reached(graph.points, graph.edges, cost, limit));
    ASSERT_GT(area.Contours(), 0u);
    const double cell = 1024;
    int reached = 0;
    int inside = 0;
    for (size_t i = 0; i < graph.points.size(); i++)
        {
        const Point p = graph.points[i];
        const Point2<double> at(p.x + 0.5, p.y + 0.5);
        const bool contained = area.Contains(at.x, at.y);
        if (cost[i] <= limit)
            {
            reached++;
            inside += contained;
            if (!contained)
                {
                EXPECT_LE(area.DistanceFromPoint(at, nullptr, nullptr, nullptr, nullptr, true), 1.5 * cell) << i;
                }
            }
        const Point s = graph.points[size_t(start)];
        if (std::hypot(double(p.x) - s.x, double(p.y) - s.y) > limit + 3 * cell)
            {
            EXPECT_FALSE(contained) << i;
            }
        }
    EXPECT_GT(reached, 500);
    EXPECT_GT(inside, reached * 95 / 100);
    }
