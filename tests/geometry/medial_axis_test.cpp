#include "geometry/medial_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/result.h"
#include "geometry/path.h"
#include "graphics/context/mono_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "support/contours.h"

using namespace HalvorineCore;
using HalvorineTest::PointsOf;

namespace {

using Picture = std::vector<std::string>;

/** A grey context holding a picture: '#' is 255, '.' is 0, any other character its code. */
std::unique_ptr<C8BitMonoBitmapGraphicsContext> Load(const std::shared_ptr<CEngine>& engine, const Picture& picture)
    {
    auto gc = std::make_unique<C8BitMonoBitmapGraphicsContext>(engine, int(picture[0].size()), int(picture.size()));
    for (size_t y = 0; y < picture.size(); y++)
        for (size_t x = 0; x < picture[y].size(); x++)
            {
            const char c = picture[y][x];
            gc->Bitmap()->Data()[y * picture[0].size() + x] = c == '#' ? 255 : c == '.' ? 0 : uint8_t(c);
            }
    return gc;
    }

Picture Show(const C8BitMonoBitmapGraphicsContext& gc)
    {
    const Bitmap& b = *const_cast<C8BitMonoBitmapGraphicsContext&>(gc).Bitmap();
    Picture picture;
    for (int y = 0; y < b.Height(); y++)
        {
        std::string row;
        for (int x = 0; x < b.Width(); x++)
            row += b.Data()[y * b.RowBytes() + x] ? '#' : '.';
        picture.push_back(row);
        }
    return picture;
    }

/**
Zhang and Suen's thinning as they published it (CACM 27(3), 1984): P2 ... P9 are the neighbours
from north clockwise; each iteration deletes, in parallel, the pixels with 2 <= B <= 6, A = 1 and
P2·P4·P6 = P4·P6·P8 = 0, then those with P2·P4·P8 = P2·P6·P8 = 0, until nothing changes. Border
pixels are never touched.
*/
Picture TextbookThinning(Picture p)
    {
    const int h = int(p.size());
    const int w = int(p[0].size());
    for (bool changed = true; changed;)
        {
        changed = false;
        for (int step = 0; step < 2; step++)
            {
            std::vector<std::pair<int, int>> doomed;
            for (int y = 1; y < h - 1; y++)
                for (int x = 1; x < w - 1; x++)
                    {
                    if (p[y][x] != '#')
                        continue;
                    const bool n[10] = { false, false, p[y - 1][x] == '#', p[y - 1][x + 1] == '#', p[y][x + 1] == '#',
                                         p[y + 1][x + 1] == '#', p[y + 1][x] == '#', p[y + 1][x - 1] == '#', p[y][x - 1] == '#',
                                         p[y - 1][x - 1] == '#' };
                    int b = 0;
                    int a = 0;
                    for (int i = 2; i <= 9; i++)
                        {
                        b += n[i];
                        a += !n[i] && n[i == 9 ? 2 : i + 1];
                        }
                    const bool rule = step == 0 ? !(n[2] && n[4] && n[6]) && !(n[4] && n[6] && n[8])
                                                : !(n[2] && n[4] && n[8]) && !(n[2] && n[6] && n[8]);
                    if (b >= 2 && b <= 6 && a == 1 && rule)
                        doomed.emplace_back(x, y);
                    }
            for (const auto& [x, y]: doomed)
                p[y][x] = '.';
            changed = changed || !doomed.empty();
            }
        }
    return p;
    }

/** A closed contour through points given in pixels, in 64ths. */
Contour Shape(const std::vector<Point2<double>>& pixels)
    {
    Contour c(true);
    for (const Point2<double>& p: pixels)
        c.AppendPointEvenIfSame(OutlinePoint(Round(p.x * 64), Round(p.y * 64)));
    return c;
    }

/** A band of the given width along a centre line. */
Contour Band(const std::vector<Point2<double>>& centre, double width)
    {
    std::vector<Point2<double>> left;
    std::vector<Point2<double>> right;
    for (size_t i = 0; i < centre.size(); i++)
        {
        const Point2<double> d = centre[std::min(i + 1, centre.size() - 1)] - centre[i > 0 ? i - 1 : 0];
        const double length = std::hypot(d.x, d.y);
        const Point2<double> normal(-d.y / length * width / 2, d.x / length * width / 2);
        left.push_back(centre[i] + normal);
        right.push_back(centre[i] - normal);
        }
    left.insert(left.end(), right.rbegin(), right.rend());
    return Shape(left);
    }

/** Where a path point lies against the shape, both in 64ths: inside, and how far from the edge in pixels. */
double Clearance(const MContour& shape, const OutlinePoint& p)
    {
    if (!shape.Contains(p.x, p.y))
        return -1;
    return shape.DistanceFromPoint(Point2<double>(p.x, p.y), nullptr, nullptr, nullptr, nullptr, nullptr, true) / 64;
    }

double PathLength(const MContour& path)
    {
    double length = 0;
    for (unsigned i = 1; i < path.Points(); i++)
        length += std::hypot(double(path.Point(i).x) - path.Point(i - 1).x, double(path.Point(i).y) - path.Point(i - 1).y);
    return length;
    }

class MedialAxisTest: public ::testing::Test
    {
    protected:
    std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    AffineTransform identity;
    };

} // namespace

TEST_F(MedialAxisTest, ThinningIsZhangSuenThinning)
    {
    std::vector<Picture> pictures = {
        { "..........", ".########.", ".########.", ".########.", ".########.", ".########.", ".........." },
        { "...........", "....###....", "....###....", ".#########.", ".#########.", ".#########.", "....###....", "....###....", "..........." },
        { "............", "..########..", ".##########.", ".###....###.", ".###....###.", ".##########.", "..########..", "............" },
        { "............", ".##.........", ".####.......", "..#####.....", "....#####...", "......#####.", "........###.", "............" },
        { ".........", ".#######.", ".#######.", ".##......", ".######..", ".##......", ".##......", "........." },
        };
    // Random blobs: unions of discs.
    std::mt19937 random(3);
    for (int k = 0; k < 12; k++)
        {
        Picture p(30, std::string(40, '.'));
        for (int disc = 0; disc < 5; disc++)
            {
            const int cx = 4 + int(random() % 32);
            const int cy = 4 + int(random() % 22);
            const int r = 2 + int(random() % 6);
            for (int y = 1; y < 29; y++)
                for (int x = 1; x < 39; x++)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        p[y][x] = '#';
            }
        pictures.push_back(p);
        }
    for (const Picture& picture: pictures)
        {
        auto gc = Load(engine, picture);
        TMedialAxisGenerator generator(*gc, identity);
        int passes = 0;
        while (generator.CellularAutomatonPass())
            passes++;
        EXPECT_EQ(Show(*gc), TextbookThinning(picture)) << picture[1];
        EXPECT_GT(passes, 0);
        }
    }

TEST_F(MedialAxisTest, NeighboursAndTransitions)
    {
    auto gc = Load(engine, { "#.#", ".x.", "##." });
    TMedialAxisGenerator generator(*gc, identity);
    uint8_t n[8];
    EXPECT_EQ(generator.GetNeighbors(gc->Bitmap()->Data() + 4, n), 4);
    EXPECT_EQ(std::vector<uint8_t>(n, n + 8), (std::vector<uint8_t> { 0, 255, 0, 0, 255, 255, 0, 255 }));
    EXPECT_EQ(generator.Count01Sequences(n), 3);
    }

TEST_F(MedialAxisTest, DiagonalStepsAreThinned)
    {
    // Thinning keeps the corner pixels of a staircase; they go, and the line stays connected.
    auto gc = Load(engine, { ".......", ".##....", "..##...", "...##..", "....##.", "......." });
    TMedialAxisGenerator generator(*gc, identity);
    generator.ThinDiagonals();
    EXPECT_EQ(Show(*gc), (Picture { ".......", ".##....", "...#...", "....#..", ".....#.", "......." }));
    }

TEST_F(MedialAxisTest, LinksMergeStraightRuns)
    {
    struct Case { std::vector<Point> in; std::vector<Point> out; };
    const Case cases[] = {
        { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, { { 0, 0 }, { 3, 0 } } },                          // horizontal
        { { { 5, 1 }, { 5, 2 }, { 5, 3 }, { 6, 4 } }, { { 5, 1 }, { 5, 3 }, { 6, 4 } } },                 // vertical, then a turn
        { { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }, { { 0, 0 }, { 3, 3 } } },                           // diagonal
        { { { 0, 0 }, { 2, 1 }, { 4, 2 }, { 5, 4 } }, { { 0, 0 }, { 4, 2 }, { 5, 4 } } },                 // steps 2:1, then 1:2
        { { { 0, 0 }, { 1, 0 }, { 2, 1 } }, { { 0, 0 }, { 1, 0 }, { 2, 1 } } },
        };
    for (const Case& c: cases)
        {
        TMedialAxisGenerator::Link link;
        for (const Point& p: c.in)
            link.AppendPoint(p);
        EXPECT_EQ(link.pixels, int32_t(c.in.size()));
        std::vector<OutlinePoint> want(c.out.begin(), c.out.end());
        EXPECT_EQ(PointsOf(*link.contour), want);
        }
    }

TEST_F(MedialAxisTest, SmoothingDropsPointsOffTheCourse)
    {
    auto gc = Load(engine, { "..." });
    TMedialAxisGenerator generator(*gc, identity);
    generator.Path() = HalvorineTest::MakeContour({ { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 0 }, { 4, 0 } }, false);
    generator.SmoothPath();
    EXPECT_EQ(PointsOf(generator.Path()), (std::vector<OutlinePoint> { { 0, 0 }, { 1, 0 }, { 3, 0 }, { 4, 0 } }));
    // A point square to the course is taken when no other is ahead; the last is always kept.
    generator.Path() = HalvorineTest::MakeContour({ { 0, 0 }, { 0, 5 }, { 5, 5 }, { 5, 0 }, { 9, 0 } }, false);
    generator.SmoothPath();
    EXPECT_EQ(PointsOf(generator.Path()), (std::vector<OutlinePoint> { { 0, 0 }, { 0, 5 }, { 5, 5 }, { 9, 0 } }));
    // A point behind is never the straightest way on, however nearly in line: the path goes round
    // the back of the C instead of jumping from one arm to the end of the other.
    generator.Path() = HalvorineTest::MakeContour({ { 900, 15 }, { 20, 15 }, { 5, 20 }, { 5, 80 }, { 20, 85 }, { 900, 85 } }, false);
    generator.SmoothPath();
    EXPECT_EQ(PointsOf(generator.Path()), (std::vector<OutlinePoint> { { 900, 15 }, { 20, 15 }, { 5, 20 }, { 5, 80 }, { 20, 85 }, { 900, 85 } }));
    }

TEST_F(MedialAxisTest, StraightLinesThroughWideBars)
    {
    Picture bar(10, std::string(30, '.'));
    for (int y = 2; y < 8; y++)
        for (int x = 3; x < 28; x++)
            bar[y][x] = '#';
    bar[6][3] = '.';    // the narrowest row decides
    {
    auto gc = Load(engine, bar);
    TMedialAxisGenerator generator(*gc, identity);
    ASSERT_TRUE(generator.GenerateStraightCenterPath(80));
    EXPECT_EQ(PointsOf(generator.Path()), (std::vector<OutlinePoint> { { 5, 5 }, { 28, 6 } }));
    EXPECT_FALSE(generator.GenerateStraightCenterPath(84));
    }
    // Twice as tall as wide: never a straight line.
    Picture tall(21, std::string(10, '.'));
    for (int y = 1; y < 20; y++)
        tall[y] = ".########.";
    auto gc = Load(engine, tall);
    TMedialAxisGenerator generator(*gc, identity);
    EXPECT_FALSE(generator.GenerateStraightCenterPath(0));
    }

TEST_F(MedialAxisTest, NodeNetworksAndTheirLengths)
    {
    // Each link's length against the definition: the longest path, in pixels, leaving its node
    // through it, an edge weighing one more than the pixels of its chain.
    const std::vector<Picture> skeletons = {
        { "..........", ".#........", "..#.......", "...####...", "..#.......", ".#........", ".........." },
        { "............", ".#....#.....", "..#..#......", "...##.......", "...#........", "...#....#...", "...#####.#..", "............" },
        { ".........", ".####....", ".........", "....#....", "...#.#...", ".........", ".......#.", "........." },
        };
    for (const Picture& skeleton: skeletons)
        {
        auto gc = Load(engine, skeleton);
        TMedialAxisGenerator generator(*gc, identity);
        generator.GenerateNodeNetwork();
        generator.CalculateNodeNetworkLengths();
        const std::vector<TMedialAxisGenerator::Node>& nodes = generator.Nodes();
        ASSERT_GE(nodes.size(), 2u);
        const auto pixelsBetween = [&nodes](int a, int b)
            {
            int pixels = 0;
            for (int from: { a, b })
                for (int s = 0; s < nodes[size_t(from)].linkCount; s++)
                    if (nodes[size_t(from)].links[size_t(s)].node == (from == a ? b : a))
                        pixels = std::max(pixels, int(nodes[size_t(from)].links[size_t(s)].pixels));
            return pixels;
            };
        std::function<int(int, int)> longest = [&](int from, int to)
            {
            int beyond = 0;
            for (int s = 0; s < nodes[size_t(to)].linkCount; s++)
                if (nodes[size_t(to)].links[size_t(s)].node != from)
                    beyond = std::max(beyond, longest(to, nodes[size_t(to)].links[size_t(s)].node));
            return pixelsBetween(from, to) + 1 + beyond;
            };
        for (size_t n = 0; n < nodes.size(); n++)
            {
            EXPECT_EQ(nodes[n].knownLinks, nodes[n].linkCount);
            for (int s = 0; s < nodes[n].linkCount; s++)
                EXPECT_EQ(nodes[n].links[size_t(s)].length, longest(int(n), nodes[n].links[size_t(s)].node)) << skeleton[1] << " node " << n;
            }
        }

    // The Y: the longest route runs from the arm end found first to the tail; the far end's own
    // pixel is not part of it.
    auto gc = Load(engine, skeletons[0]);
    TMedialAxisGenerator generator(*gc, identity);
    generator.TracePath();
    EXPECT_EQ(PointsOf(generator.Path()), (std::vector<OutlinePoint> { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 6, 4 } }));
    }

TEST_F(MedialAxisTest, CorruptNetworksFailWith10)
    {
    auto gc = Load(engine, { "..." });
    TMedialAxisGenerator generator(*gc, identity);
    const auto expect10 = [&generator]()
        {
        try
            {
            generator.CalculateNodeNetworkLengths();
            FAIL();
            }
        catch (Result r)
            {
            EXPECT_EQ(r, Result(KErrorCorrupt));
            }
        };
    // A link whose far node has no link back.
    std::vector<TMedialAxisGenerator::Node>& nodes = generator.Nodes();
    nodes.resize(2);
    nodes[0].linkCount = 1;
    nodes[0].links[0].node = 1;
    expect10();
    // A ring of three nodes: no tree, so no longest path either.
    nodes.clear();
    nodes.resize(3);
    for (int n = 0; n < 3; n++)
        {
        nodes[size_t(n)].linkCount = 2;
        nodes[size_t(n)].links[0].node = (n + 1) % 3;
        nodes[size_t(n)].links[1].node = (n + 2) % 3;
        }
    expect10();
    // A link to a node that is not there.
    nodes.clear();
    nodes.resize(2);
    nodes[0].linkCount = 1;
    nodes[0].links[0].node = 7;
    expect10();
    }

TEST_F(MedialAxisTest, CoverageOf254IsNotTakenForADeletionMark)
    {
    // A bar whose middle row holds 254 from the fill's anti-aliasing: thinning must not take it
    // for its own mark and cut the bar in two. (Upright, so that no straight line is tried.)
    Picture bar(40, std::string(7, '.'));
    for (int y = 2; y < 38; y++)
        bar[y] = "..###..";
    bar[20] = std::string("..") + std::string(3, char(254)) + "..";
    auto gc = Load(engine, bar);
    TMedialAxisGenerator generator(*gc, identity);
    const Contour path = generator.CentralPath();
    ASSERT_GE(path.Points(), 2u);
    EXPECT_GT(PathLength(path), 28);
    }

TEST_F(MedialAxisTest, BitmapSizes)
    {
    struct Case { Rect box; int width; int height; double sx; double sy; };
    const Case cases[] = {
        { Rect(0, 0, 1000, 100), 200, 102, 0.198, 1 },
        { Rect(-50, 7, 148, 155), 200, 150, 1, 1 },
        { Rect(10, 10, 209, 159), 200, 150, 198.0 / 199, 148.0 / 149 },
        { Rect(3, 3, 3, 40), 2, 39, 1, 1 },
        };
    for (const Case& c: cases)
        {
        int width;
        int height;
        const AffineTransform t = TMedialAxisGenerator::BitmapTransform(c.box, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_DOUBLE_EQ(t.a, c.sx);
        EXPECT_DOUBLE_EQ(t.d, c.sy);
        Point2<double> corner(c.box.min);
        t.Transform(corner);
        EXPECT_DOUBLE_EQ(corner.x, 2);
        EXPECT_DOUBLE_EQ(corner.y, 2);
        }
    }

TEST_F(MedialAxisTest, CentralPathsStayInsideAndAwayFromTheEdges)
    {
    constexpr double pi = std::numbers::pi;
    std::vector<Point2<double>> river;
    for (int i = 0; i <= 60; i++)
        river.emplace_back(10 + i * 5, 80 + 45 * std::sin(i * pi / 40));
    std::vector<Point2<double>> crescent;
    for (int i = 0; i <= 40; i++)
        crescent.emplace_back(100 + 70 * std::cos(pi * (0.3 + 1.4 * i / 40)), 100 - 70 * std::sin(pi * (0.3 + 1.4 * i / 40)));
    for (int i = 40; i >= 0; i--)
        crescent.emplace_back(130 + 62 * std::cos(pi * (0.35 + 1.3 * i / 40)), 100 - 45 * std::sin(pi * (0.35 + 1.3 * i / 40)));

    struct Case { const char* name; Contour shape; double width; double minLength; };
    const Case cases[] = {
        { "L", Shape({ { 0, 0 }, { 100, 0 }, { 100, 30 }, { 30, 30 }, { 30, 120 }, { 0, 120 } }), 30, 120 },
        { "river bend", Band(river, 22), 22, 300 },
        { "crescent lake", Shape(crescent), 28, 250 },
        { "long C", Shape({ { 0, 0 }, { 1000, 0 }, { 1000, 30 }, { 40, 30 }, { 40, 70 }, { 1000, 70 }, { 1000, 100 }, { 0, 100 } }), 30, 1200 },
        };
    for (const Case& c: cases)
        {
        LineFP line(Point2<double>(1, 2), Point2<double>(3, 4));
        const Contour path = c.shape.CentralPath(engine, Rect::Largest(), true, line, false);
        ASSERT_GE(path.Points(), 3u) << c.name;
        // None of these areas holds its centre of gravity, so no chord was tried.
        EXPECT_EQ(line.start, Point2<double>()) << c.name;
        EXPECT_EQ(line.end, Point2<double>()) << c.name;
        const double length = PathLength(path);
        EXPECT_GT(length / 64, c.minLength) << c.name;
        // Inside everywhere, the ends too, which run out into the corners of the skeleton; the
        // middle of the path keeps well clear of the edges.
        double along = 0;
        for (unsigned i = 0; i < path.Points(); i++)
            {
            const OutlinePoint b = path.Point(i);
            const OutlinePoint a = path.Point(i ? i - 1 : 0);
            along += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            const bool middle = along > 0.15 * length && along < 0.85 * length;
            EXPECT_GE(Clearance(c.shape, b), middle ? c.width / 4 : 0.5) << c.name << " point " << i << " of " << path.Points();
            EXPECT_GE(Clearance(c.shape, OutlinePoint((a.x + b.x) / 2, (a.y + b.y) / 2)), middle ? c.width / 4 : 0.5) << c.name << " before " << i;
            }
        }
    }

TEST_F(MedialAxisTest, ChordsThroughTheCentre)
    {
    // A long thin bar holds its centre: the chord along it is long enough.
    const Contour bar = Shape({ { 10, 10 }, { 310, 40 }, { 306, 80 }, { 6, 50 } });
    LineFP line;
    const Contour path = bar.CentralPath(engine, Rect::Largest(), true, line, false);
    ASSERT_EQ(path.Points(), 2u);
    EXPECT_EQ(line.start, Point2<double>(path.Point(0).x, path.Point(0).y));
    EXPECT_EQ(line.end, Point2<double>(path.Point(1).x, path.Point(1).y));
    EXPECT_GT(PathLength(path) / 64, 290);
    for (unsigned i = 0; i < 2; i++)
        EXPECT_EQ(path.Point(i).x % 64, 0);

    // Only horizontal chords when asked: a tall bar's is too short, so its skeleton is taken and
    // the chord kept for the caller.
    const Contour tall = Shape({ { 0, 0 }, { 40, 0 }, { 40, 300 }, { 0, 300 } });
    const Contour skeleton = tall.CentralPath(engine, Rect::Largest(), true, line, true);
    EXPECT_EQ(line.start.y, line.end.y);
    EXPECT_EQ(std::fabs(line.end.x - line.start.x), 40 * 64);
    ASSERT_GE(skeleton.Points(), 2u);
    EXPECT_GT(PathLength(skeleton) / 64, 200);

    // In whole units, with a clip that cuts the bar: the chord stays inside the clip.
    const Contour units = Shape({ { 0, 0 }, { 4, 0 }, { 4, 1 }, { 0, 1 } });   // 256 by 64 units
    const Contour cut = units.CentralPath(engine, Rect(-10, -10, 200, 100), false, line, false);
    ASSERT_EQ(cut.Points(), 2u);
    EXPECT_LE(std::max(cut.Point(0).x, cut.Point(1).x), 201);
    EXPECT_GE(std::min(cut.Point(0).x, cut.Point(1).x), 0);
    }

TEST_F(MedialAxisTest, NothingToFollow)
    {
    LineFP line(Point2<double>(1, 2), Point2<double>(3, 4));
    Contour open = Shape({ { 0, 0 }, { 100, 0 }, { 100, 30 }, { 30, 30 }, { 30, 120 }, { 0, 120 } });
    open.SetClosed(false);
    EXPECT_EQ(open.CentralPath(engine, Rect::Largest(), true, line, false).Points(), 0u);
    EXPECT_EQ(line.start, Point2<double>());
    const Contour square = Shape({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    EXPECT_EQ(square.CentralPath(engine, Rect(2000, 0, 3000, 100), true, line, false).Points(), 0u);
    EXPECT_EQ(Shape({ { 0, 0 }, { 10, 0 } }).CentralPath(engine, Rect::Largest(), true, line, false).Points(), 0u);
    }

TEST_F(MedialAxisTest, OnlyTheSkeletonNeedsAnEngine)
    {
    // A chord through the centre is found without drawing anything.
    const Contour square = Shape({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    LineFP line;
    const Contour chord = square.CentralPath(nullptr, Rect::Largest(), true, line, false);
    ASSERT_EQ(chord.Points(), 2u);
    LineFP withEngine;
    const Contour same = square.CentralPath(engine, Rect::Largest(), true, withEngine, false);
    ASSERT_EQ(same.Points(), 2u);
    for (unsigned i = 0; i < 2; i++)
        EXPECT_EQ(chord.Point(i), same.Point(i));
    EXPECT_EQ(line.start, withEngine.start);
    EXPECT_EQ(line.end, withEngine.end);

    // An L does not hold its centre: its skeleton has to be rasterised.
    const Contour l = Shape({ { 0, 0 }, { 100, 0 }, { 100, 30 }, { 30, 30 }, { 30, 120 }, { 0, 120 } });
    try
        {
        l.CentralPath(nullptr, Rect::Largest(), true, line, false);
        FAIL();
        }
    catch (Result r)
        {
        EXPECT_EQ(r, Result(KErrorInvalidParameter));
        }
    }
