// The strips of solid and dashed lines against worked vertices, and the joining of line pieces.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/path.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_line_vertices.h"

using namespace HalvorineCore;

namespace {

/** One vertex of a solid strip: position and corner code. */
struct LineVertex
    {
    int x;
    int y;
    int code;
    bool operator==(const LineVertex&) const = default;
    };

std::ostream& operator<<(std::ostream& aStream, const LineVertex& aVertex)
    {
    return aStream << "(" << aVertex.x << ", " << aVertex.y << ", " << aVertex.code << ")";
    }

class SolidArrays
    {
    public:
    std::vector<LineVertex> Vertices() const
        {
        std::vector<LineVertex> vertices;
        for (size_t i = 0; i < codes.size(); i++)
            vertices.push_back({ positions[2 * i], positions[2 * i + 1], codes[i] });
        return vertices;
        }

    std::vector<int16_t> positions;
    std::vector<int8_t> codes;
    };

std::unique_ptr<MapObject> LineObject(MapObjectType aType, const std::vector<std::vector<Point>>& aContours, bool aClosed = false,
                                      int64_t aUserData = 0)
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("road"), aType, nullptr, 1, aUserData);
    for (const std::vector<Point>& points: aContours)
        {
        Contour& contour = object->AppendContour();
        contour.SetClosed(aClosed);
        for (const Point& p: points)
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        }
    return object;
    }

class ObjectGroup
    {
    public:
    TVectorObjectGroup Group(TVectorObjectKind aKind)
        {
        TVectorObjectGroup group;
        group.objects = &objects;
        group.first = 0;
        group.end = uint32_t(objects.size());
        group.kind = aKind;
        return group;
        }

    std::vector<std::unique_ptr<MapObject>> objects;
    };

} // namespace

TEST(GlesLineVertices, StraightSegmentIsOneStripOfTwoTriangles)
    {
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 10, false);
    strips.AddLine(*LineObject(MapObjectType::KLine, { { Point(0, 0), Point(100, 0) } }));
    const std::vector<LineVertex> expected { { 0, 10, 66 }, { 0, -10, 2 }, { 100, -10, 2 }, { 0, 10, 66 }, { 100, -10, 2 }, { 100, 10, 66 } };
    EXPECT_EQ(arrays.Vertices(), expected);
    }

TEST(GlesLineVertices, RightAngleJoinAndRoundEnds)
    {
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 10, true);
    strips.AddLine(*LineObject(MapObjectType::KLine, { { Point(0, 0), Point(100, 0), Point(100, 100) } }));
    const std::vector<LineVertex> expected {
        // First segment, its start cap and the join at the corner.
        { 0, 10, 66 }, { 0, -10, 2 }, { 100, -10, 2 }, { 0, 10, 66 }, { 100, -10, 2 }, { 100, 10, 66 },
        { 0, -10, 32 }, { 0, 10, 36 }, { -10, 0, 66 },
        { 100, 10, 32 }, { 100, -10, 36 }, { 110, 0, 66 },
        // Second segment, going up: its left is -x; the end cap.
        { 90, 0, 66 }, { 110, 0, 2 }, { 110, 100, 2 }, { 90, 0, 66 }, { 110, 100, 2 }, { 90, 100, 66 },
        { 90, 100, 32 }, { 110, 100, 36 }, { 100, 110, 66 } };
    EXPECT_EQ(arrays.Vertices(), expected);

    // Without round ends only the corner keeps its triangle.
    SolidArrays square;
    TLineStrips butt(square.positions, square.codes, 10, false);
    butt.AddLine(*LineObject(MapObjectType::KLine, { { Point(0, 0), Point(100, 0), Point(100, 100) } }));
    ASSERT_EQ(square.codes.size(), 15u);
    EXPECT_EQ(square.Vertices()[6], (LineVertex { 100, 10, 32 }));
    }

TEST(GlesLineVertices, ClosedContourStartsWithTheClosingSegmentAndJoinsEveryCorner)
    {
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 4, true);
    strips.AddLine(*LineObject(MapObjectType::KPolygon, { { Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100) } }, true));
    // Four segments, each a strip and a join; no caps.
    ASSERT_EQ(arrays.codes.size(), 4u * 9u);
    const std::vector<LineVertex> vertices = arrays.Vertices();
    // The closing segment (0, 100) -> (0, 0) goes down: its left is +x.
    EXPECT_EQ(vertices[0], (LineVertex { 4, 100, 66 }));
    EXPECT_EQ(vertices[8], (LineVertex { 0, -4, 66 }));
    for (size_t i = 0; i < vertices.size(); i += 9)
        EXPECT_EQ(vertices[i + 6].code, 32) << i;

    // A closed contour that repeats its first point has no closing segment to add.
    SolidArrays repeated;
    TLineStrips again(repeated.positions, repeated.codes, 4, true);
    again.AddLine(*LineObject(MapObjectType::KPolygon, { { Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 0) } }, true));
    EXPECT_EQ(repeated.codes.size(), 3u * 9u);
    }

TEST(GlesLineVertices, DegenerateInput)
    {
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 10, true);
    // One point: nothing. A zero-length segment: direction (1, 0), the cap points backwards along x.
    strips.AddLine(*LineObject(MapObjectType::KLine, { { Point(5, 5) } }));
    EXPECT_TRUE(arrays.codes.empty());
    strips.AddLine(*LineObject(MapObjectType::KLine, { { Point(5, 5), Point(5, 5) } }));
    ASSERT_EQ(arrays.codes.size(), 12u);
    EXPECT_EQ(arrays.Vertices()[0], (LineVertex { 5, 15, 66 }));
    EXPECT_EQ(arrays.Vertices()[8], (LineVertex { -5, 5, 66 }));
    }

TEST(GlesLineVertices, CoordinatesAreTruncatedAndHeldToSixteenBits)
    {
    const struct { float in; int16_t want; } cases[] = {
        { 3.7f, 3 }, { -3.7f, -3 }, { 32767.9f, 32767 }, { 40000, 32767 }, { -32768.5f, -32768 }, { -1e9f, -32768 }, { 0.0f, 0 } };
    for (const auto& c: cases)
        EXPECT_EQ(TileLocalShort(c.in), c.want) << c.in;
    }

TEST(GlesLineVertices, StyleExtrusionAndRoundEnds)
    {
    TVectorObjectGroup group;
    group.kind = TVectorObjectKind::KLine;
    group.width = 4;
    group.lineEndStyle = 1;
    // Round ends need a line wider than one pixel: W = 4 at 0.5 points a pixel has them, W = 2 not.
    EXPECT_TRUE(LineRoundEnds(LineGroupStyle(group), 0.5));
    group.width = 2;
    EXPECT_FALSE(LineRoundEnds(LineGroupStyle(group), 0.5));
    group.width = 4;
    group.lineEndStyle = 0;
    EXPECT_FALSE(LineRoundEnds(LineGroupStyle(group), 0.5));

    // An area group draws its border: border width and colour become the line's.
    group.kind = TVectorObjectKind::KPolygon;
    group.borderWidth = 3;
    group.color = Color(0xFF0000FF);
    group.borderColor = Color(0xFF00FF00);
    const TVectorObjectStyle border = LineGroupStyle(group);
    EXPECT_EQ(border.width, 3);
    EXPECT_EQ(border.color, Color(0xFF00FF00));
    EXPECT_EQ(border.borderWidth, 0);

    EXPECT_EQ(LineExtrusion(64, 3), 192);
    EXPECT_EQ(LineExtrusion(64, 0), 1);
    const DashArray dashes { 6, 3, 1.5 };
    EXPECT_EQ(DashTotal(&dashes), 10.5);
    EXPECT_EQ(DashTotal(nullptr), 0);
    }

TEST(GlesLineVertices, DashDistanceRunsOnAcrossSegmentsAndRestartsPerObject)
    {
    ObjectGroup objects;
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(0, 0), Point(30, 0), Point(30, 40) } }));
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(0, 100), Point(20, 100) } }));
    std::vector<int16_t> positions;
    std::vector<float> distances;
    TDashedLineStrips strips(positions, distances, 10);
    AddDashedLineGroupObjects(objects.Group(TVectorObjectKind::KLine), strips, 6);
    // Start at the dash total 6; 30 units is 3 extrusions, 40 units 4 more; no caps or joins.
    const std::vector<float> expected { 6, -6, -9, 6, -9, 9, 9, -9, -13, 9, -13, 13, 6, -6, -8, 6, -8, 8 };
    EXPECT_EQ(distances, expected);
    ASSERT_EQ(positions.size(), 2 * expected.size());
    // The left side of the first segment is +y, of the second -x.
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 10);
    EXPECT_EQ(positions[12], 20);
    EXPECT_EQ(positions[13], 0);
    }

TEST(GlesLineVertices, JoinVectorsCases)
    {
    using Line = std::vector<Point>;
    const Line a { Point(0, 0), Point(1, 0) };
    const struct { Line b; bool joined; Line want; } cases[] = {
        { { Point(1, 0), Point(2, 0) }, true, { Point(0, 0), Point(1, 0), Point(2, 0) } },                 // a's end at b's start
        { { Point(2, 0), Point(1, 0) }, true, { Point(0, 0), Point(1, 0), Point(2, 0) } },                 // end at end: b turned
        { { Point(-1, 0), Point(0, 0) }, true, { Point(-1, 0), Point(0, 0), Point(1, 0) } },               // start at end: b first
        { { Point(0, 0), Point(-1, 0) }, true, { Point(-1, 0), Point(0, 0), Point(1, 0) } },               // start at start: b turned, first
        { { Point(5, 5), Point(6, 6) }, false, a },
        { {}, false, a } };
    for (const auto& c: cases)
        {
        Line joined = a;
        EXPECT_EQ(JoinVectors(joined, c.b), c.joined);
        EXPECT_EQ(joined, c.want);
        }
    Line self = a;
    EXPECT_FALSE(JoinVectors(self, self));
    Line empty;
    EXPECT_FALSE(JoinVectors(empty, a));
    }

TEST(GlesLineVertices, RoadSplitInThreePiecesIsDrawnAsOnePolyline)
    {
    // Pieces in the order a, c, b, b reversed: c finds no neighbour, b then joins c and a.
    ObjectGroup objects;
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(0, 0), Point(100, 0) } }));
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(200, 0), Point(300, 0) } }));
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(200, 0), Point(100, 0) } }));
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 10, true);
    AddLineGroupObjects(objects.Group(TVectorObjectKind::KLine), strips);
    // Three strips, a start cap, two joins at the former piece ends and an end cap.
    ASSERT_EQ(arrays.codes.size(), 3u * 6u + 4u * 3u);
    const std::vector<LineVertex> vertices = arrays.Vertices();
    EXPECT_EQ(vertices[8], (LineVertex { -10, 0, 66 }));
    EXPECT_EQ(vertices[11], (LineVertex { 110, 0, 66 }));
    EXPECT_EQ(vertices[20], (LineVertex { 210, 0, 66 }));
    EXPECT_EQ(vertices.back(), (LineVertex { 310, 0, 66 }));

    // The joiner merges at most two earlier pieces and leaves the merged ones empty.
    std::vector<std::vector<Point>> pieces { { Point(0, 0), Point(1, 0) }, { Point(2, 0), Point(3, 0) }, { Point(2, 0), Point(1, 0) } };
    VectorJoiner joiner;
    for (std::vector<Point>& piece: pieces)
        joiner.Join(piece);
    EXPECT_EQ(pieces[0], (std::vector<Point> { Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0) }));
    EXPECT_TRUE(pieces[1].empty());
    EXPECT_TRUE(pieces[2].empty());
    }

TEST(GlesLineVertices, MarkedObjectsAndClosedLinesInGroups)
    {
    ObjectGroup objects;
    // Skipped: an area whose border became separate objects, and such a border kept as an area.
    objects.objects.push_back(LineObject(MapObjectType::KPolygon, { { Point(0, 0), Point(50, 0), Point(50, 50) } }, true, 1));
    objects.objects.push_back(LineObject(MapObjectType::KPolygon, { { Point(0, 0), Point(50, 0), Point(50, 50) } }, true, 2));
    // Drawn: a border object as a line, flagged closed, which is joined as an open polyline.
    objects.objects.push_back(LineObject(MapObjectType::KLine, { { Point(0, 0), Point(50, 0), Point(50, 50) } }, true, 2));
    SolidArrays arrays;
    TLineStrips strips(arrays.positions, arrays.codes, 10, false);
    AddLineGroupObjects(objects.Group(TVectorObjectKind::KLine), strips);
    // Two segments and one join: no closing segment.
    EXPECT_EQ(arrays.codes.size(), 2u * 6u + 3u);

    std::vector<int16_t> positions;
    std::vector<float> distances;
    TDashedLineStrips dashed(positions, distances, 10);
    AddDashedLineGroupObjects(objects.Group(TVectorObjectKind::KLine), dashed, 1);
    // Dashed groups do not join: the closed line gets its closing segment.
    EXPECT_EQ(distances.size(), 3u * 6u);
    }
