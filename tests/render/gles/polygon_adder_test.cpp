// Triangulation of areas: the triangles cover exactly what the odd winding rule fills, checked by
// their total area against the area of the contours, on small fixtures and on Natural Earth's
// country outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "mapdata/database/query_param.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/gles/polygon_adder.h"
#include "support/contours.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The summed area of the triangles of a vertex array of aComponents values a vertex, and whether all are anticlockwise. */
template<class T> double TriangleArea(const std::vector<T>& aVertices, size_t aComponents, bool* aAllAnticlockwise = nullptr)
    {
    double total = 0;
    bool anticlockwise = true;
    const size_t stride = aComponents * 3;
    for (size_t i = 0; i + stride <= aVertices.size(); i += stride)
        {
        const double ax = aVertices[i], ay = aVertices[i + 1];
        const double bx = aVertices[i + aComponents], by = aVertices[i + aComponents + 1];
        const double cx = aVertices[i + 2 * aComponents], cy = aVertices[i + 2 * aComponents + 1];
        const double area = ((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
        anticlockwise = anticlockwise && area >= 0;
        total += std::fabs(area);
        }
    if (aAllAnticlockwise)
        *aAllAnticlockwise = anticlockwise;
    return total;
    }

Contour Square(int32_t aX0, int32_t aY0, int32_t aSide, bool aAnticlockwise = true)
    {
    if (aAnticlockwise)
        return MakeContour({ { aX0, aY0 }, { aX0 + aSide, aY0 }, { aX0 + aSide, aY0 + aSide }, { aX0, aY0 + aSide } }, true);
    return MakeContour({ { aX0, aY0 }, { aX0, aY0 + aSide }, { aX0 + aSide, aY0 + aSide }, { aX0 + aSide, aY0 } }, true);
    }

} // namespace

TEST(PolygonAdder, OddRuleAreas)
    {
    struct Case
        {
        const char* name;
        std::vector<Contour> contours;
        double area;
        };
    const Case cases[] =
        {
        { "square", { Square(0, 0, 100) }, 10000 },
        { "clockwise square", { Square(0, 0, 100, false) }, 10000 },
        { "hole of the same direction", { Square(0, 0, 100), Square(25, 25, 50) }, 7500 },
        { "hole of the other direction", { Square(0, 0, 100), Square(25, 25, 50, false) }, 7500 },
        { "overlap of two outer rings is empty", { Square(0, 0, 100), Square(50, 50, 100) }, 20000 - 2 * 2500 },
        { "two-point contour adds nothing", { MakeContour({ { 0, 0 }, { 500, 500 } }, true), Square(0, 0, 10) }, 100 },
        { "contour on one vertical line adds nothing", { MakeContour({ { 7, 0 }, { 7, 50 }, { 7, 20 } }, true), Square(0, 0, 10) }, 100 },
        { "contour on one horizontal line adds nothing", { MakeContour({ { 0, 7 }, { 50, 7 }, { 20, 7 } }, true), Square(0, 0, 10) }, 100 },
        { "collinear points only", { MakeContour({ { 0, 0 }, { 10, 10 }, { 20, 20 } }, true) }, 0 },
        // A bow tie crosses itself: two triangles meeting at a vertex made where the edges cross.
        { "bow tie", { MakeContour({ { 0, 0 }, { 100, 100 }, { 100, 0 }, { 0, 100 } }, true) }, 5000 },
        };
    for (const Case& c : cases)
        {
        Outline path;
        for (const Contour& contour : c.contours)
            path.AppendContour() = contour;
        std::vector<int16_t> vertices;
        TPolygonAdder<int16_t> adder(vertices);
        const size_t added = adder.AddPolygon(path, nullptr, false);
        EXPECT_EQ(added * 2, vertices.size()) << c.name;
        EXPECT_EQ(added % 3, 0u) << c.name;
        bool anticlockwise = false;
        EXPECT_DOUBLE_EQ(TriangleArea(vertices, 2, &anticlockwise), c.area) << c.name;
        // Upward faces of flat roofs rely on this for back-face culling.
        EXPECT_TRUE(anticlockwise) << c.name;
        }
    }

TEST(PolygonAdder, AppendsAfterWhatIsThereAndNarrowsTo16Bits)
    {
    std::vector<int16_t> vertices { 1, 2 };
    TPolygonAdder<int16_t> adder(vertices);
    // 65536 and 65546 keep their low 16 bits, 0 and 10.
    Outline path;
    path.AppendContour() = Square(65536, 0, 10);
    EXPECT_EQ(adder.AddPolygon(path, nullptr, false), 6u);
    ASSERT_EQ(vertices.size(), 14u);
    EXPECT_EQ(vertices[0], 1);
    EXPECT_EQ(vertices[1], 2);
    for (size_t i = 2; i < vertices.size(); i += 2)
        {
        EXPECT_TRUE(vertices[i] == 0 || vertices[i] == 10) << vertices[i];
        EXPECT_TRUE(vertices[i + 1] == 0 || vertices[i + 1] == 10) << vertices[i + 1];
        }
    }

TEST(PolygonAdder, Heights)
    {
    std::vector<float> vertices;
    TPolygonAdder<float> adder(vertices);
    Outline square;
    square.AppendContour() = Square(0, 0, 100);
    // One height for every vertex.
    const float top = 7.5f;
    ASSERT_EQ(adder.AddPolygon(square, &top, false), 6u);
    ASSERT_EQ(vertices.size(), 18u);
    for (size_t i = 2; i < vertices.size(); i += 3)
        EXPECT_EQ(vertices[i], 7.5f);

    // A height per point: each vertex keeps its point's height, and the heights restart at the
    // first value for each contour. The bow tie's crossing lies half-way along both crossing
    // edges, at heights 20 and 15 on them; the tessellator weighs the two edges equally.
    vertices.clear();
    Outline two;
    two.AppendContour() = MakeContour({ { 0, 0 }, { 100, 100 }, { 100, 0 }, { 0, 100 } }, true);
    two.AppendContour() = Square(1000, 0, 10);
    const float z[4] = { 0, 40, 10, 20 };
    ASSERT_EQ(adder.AddPolygon(two, z, true), 12u);
    bool sawCrossing = false;
    for (size_t i = 0; i < vertices.size(); i += 3)
        {
        const float x = vertices[i], y = vertices[i + 1], h = vertices[i + 2];
        if (x == 50 && y == 50)
            {
            sawCrossing = true;
            EXPECT_NEAR(h, 17.5, 1e-4);
            }
        else if (x >= 1000)
            EXPECT_EQ(h, z[(x == 1000 ? (y == 0 ? 0 : 3) : (y == 0 ? 1 : 2))]) << x << ", " << y;
        else
            EXPECT_EQ(h, z[x == 0 ? (y == 0 ? 0 : 3) : (y == 0 ? 2 : 1)]) << x << ", " << y;
        }
    EXPECT_TRUE(sawCrossing);
    }

/** Every country of Natural Earth: the triangles cover the country's area, holes (Lesotho in South Africa) left out. */
TEST(PolygonAdder, NaturalEarthCountries)
    {
    ASSERT_FALSE(WorldMapKml().empty());
    auto map = NewWorldMap();
    LayerDataParam param;
    param.layer = String("boundary/major");
    const auto countries = map->LoadLayerObjects(param);
    ASSERT_GT(countries.size(), 170u);
    std::vector<float> vertices;
    TPolygonAdder<float> adder(vertices);
    size_t withHoles = 0;
    for (const auto& country : countries)
        {
        // Moved to its own centre, so that float keeps the coordinates' precision.
        const Rect box = country->CBox();
        const Outline centred = country->TransformedPath(AffineTransform(1, 0, 0, 1, -(double(box.min.x) + box.max.x) / 2,
                                                                         -(double(box.min.y) + box.max.y) / 2));
        vertices.clear();
        const float z = 0;
        adder.AddPolygon(centred, &z, false);
        // The outlines' rings wind one way and their holes the other, so the signed sum is the area.
        const double expected = std::fabs(centred.Area());
        EXPECT_NEAR(TriangleArea(vertices, 3), expected, expected * 1e-5) << country->Label().CreateUtf8String();
        double rings = 0;
        for (unsigned c = 0; c < centred.Contours(); c++)
            rings += std::fabs(centred.ContourByIndex(c).Area());
        withHoles += rings > expected * 1.0001;
        }
    EXPECT_GE(withHoles, 1u);
    }
