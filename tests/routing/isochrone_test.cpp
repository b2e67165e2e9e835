#include "routing/isochrone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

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

/**
A square grid of roads, each edge with a cost of 1 to 3, searched from its middle node with a
plain Dijkstra; the reached lines are what a range search collects.
*/
class Grid
    {
    public:
    static constexpr int KSize = 13;
    static constexpr int32_t KSpacing = 40000;

    Grid()
        {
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
    static Point At(int aNode) { return Point(aNode % KSize * KSpacing, aNode / KSize * KSpacing); }

    /** The cost to every node from aStart. */
    std::vector<double> Dijkstra(int aStart) const
        {
        std::vector<double> cost(KSize * KSize, std::numeric_limits<double>::infinity());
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
            for (const Edge& e: m_edges)
                for (const auto& [from, to]: { std::pair(e.a, e.b), std::pair(e.b, e.a) })
                    if (from == node && c + e.cost < cost[size_t(to)])
                        {
                        cost[size_t(to)] = c + e.cost;
                        queue.emplace(c + e.cost, to);
                        }
            }
        return cost;
        }

    /** Whole edges where both ends are within the limit, the first part of those the limit cuts. */
    Outline Reached(const std::vector<double>& aCost, double aLimit) const
        {
        Outline reached;
        for (const Edge& e: m_edges)
            for (const auto& [from, to]: { std::pair(e.a, e.b), std::pair(e.b, e.a) })
                {
                const double left = aLimit - aCost[size_t(from)];
                if (left <= 0)
                    continue;
                const Contour edge = Line({ At(from), At(to) });
                AppendPartContour(reached.AppendContour(), edge.ContourByIndex(0), e.cost, left);
                }
        return reached;
        }

    private:
    struct Edge { int a; int b; double cost; };
    void AddEdge(int aA, int aB, double aCost) { m_edges.push_back(Edge { aA, aB, aCost }); }
    std::vector<Edge> m_edges;
    };

} // namespace

TEST(IsochroneToPolygon, EnclosesExactlyTheNodesWithinTheLimit)
    {
    const Grid grid;
    const std::vector<double> cost = grid.Dijkstra(Grid::Node(6, 6));
    // Limits half-way between costs: a cut edge stops well short of the node beyond it.
    for (const double limit: { 2.5, 4.5, 7.5, 11.5 })
        {
        const Outline polygons = IsochroneToPolygon(grid.Reached(cost, limit));
        ASSERT_GT(polygons.Contours(), 0u) << limit;
        int inside = 0;
        for (int node = 0; node < Grid::KSize * Grid::KSize; node++)
            {
            const Point p = Grid::At(node);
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
