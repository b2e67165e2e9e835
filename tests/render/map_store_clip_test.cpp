/*
 * Tests how a map store and its polygon clipper cut drawn objects to a tile. Lines are cut, and
 * their highlights become offset line copies placed after them. Polygons are cut and followed by
 * borders drawn as lines or as bands, buildings are kept or dropped by the tile of their centre,
 * and a _clip attribute narrows the cut. Store tests add objects to a fixture database, build the
 * store, call Clip with the tile and the map units per pixel, then read the layer lists back;
 * clipper tests call PolygonMapObjectClipper::Clip directly on one polygon. Random cases are
 * checked against Shapely, run once per test through python3 on a file of queries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/path_operations.h"
#include "map_store_test_support.h"
#include "render/map_store.h"
#include "render/map_store_clip.h"
#include "style/map_style.h"
#include "support/contours.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/*
Lengths are in pixels; with the tile below a pixel is 100 map units. Highlights come in the
reverse of their order in the sheet: the road's first highlight is the one 3 pixels from it.
*/
const char KClipSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='road'><line width='4' fill='black'/><highlight width='1' fill='white' distance='2'/>"
    "<highlight width='1' fill='red' distance='-3'/></layer>"
    "<layer name='path'><line width='2' fill='black'/></layer>"
    "<layer name='area'><shape fill='green'/></layer>"
    "<layer name='lake'><shape fill='blue' border='black' borderWidth='2'/></layer>"
    "<layer name='wood'><shape fill='green' border='#00000080' borderWidth='4'/></layer>"
    "<layer name='shore'><shape fill='green' border='#00000080' borderWidth='4' borderOffset='1'/></layer>"
    "<layer name='halo'><shape fill='green' border='black' borderWidth='2' borderOffset='3'/></layer>"
    "<layer name='building'><shape fill='red' height='yes' border='black' borderWidth='1'/></layer>"
    "<layer name='poi'><shape fill='red'/></layer>"
    "</HalvorineStyleSheet>";

// Layer indexes in the order the sheet lists its layers. StyleOf and f.style->layers index the
// parsed sheet with them, and Objects matches them against layerIndex, so a layer added to the
// sheet must be added here at the same place.
enum: uint32_t { KRoadLayer, KPathLayer, KAreaLayer, KLakeLayer, KWoodLayer, KShoreLayer, KHaloLayer, KBuildingLayer, KPoiLayer };

/** A tile of 512 pixels of 100 map units. */
const Rect KTile(25000, 25000, 76200, 76200);
// Map units per pixel passed to Clip. A style length in pixels is multiplied by it, so the road's
// highlight at distance -3 lies 3 × 100 = 300 units from its line, the value the first test
// expects.
constexpr double KPixel = 100;

using ObjectList = std::vector<std::unique_ptr<MapObject>>;
using Ring = std::vector<Point>;

// Store fixture over an empty test database and the clip sheet; tests call Add for each object,
// then build the store with Store().
struct TClipFixture: TStoreFixture
    {
    TClipFixture(): TStoreFixture(std::make_unique<TestDataBase>(), KClipSheet) { }

    // Builds one object of the given type on the named layer and puts the points, in order, into
    // its first contour. The id and label pass through to NewObject, and the database takes
    // ownership of the object.
    void Add(MapObjectType aType, const char* aLayer, uint64_t aId, const Ring& aPoints, const char* aLabel = "")
        {
        auto object = NewObject(aType, aLayer, aId, { }, aLabel);
        for (const Point& p: aPoints)
            object->ContourAt(0).AppendPointEvenIfSame(OutlinePoint(p));
        db->Add(std::move(object));
        }
    };

// Finds the layer store with the given index in any level and returns its list by reference, so a
// reference taken before Clip shows the list as Clip leaves it. When no store has the index, the
// test gets a non-fatal failure and an empty list that is static and shared by every such call.
ObjectList& Objects(CMapStore& aStore, uint32_t aLayer, MapObjectType aKind)
    {
    for (CMapLevelStore& level: aStore.Levels())
        for (std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            if (layer->layerIndex == aLayer)
                return layer->List(0, aKind);
    ADD_FAILURE() << "no layer store of layer " << aLayer;
    static ObjectList none;
    return none;
    }

const TObjectStyle& StyleOf(const CMapStyle& aStyle, uint32_t aLayer)
    {
    // at() throws for a layer or conditional-style index out of range, which fails the test
    // instead of reading past the end.
    return aStyle.layers.at(aLayer)->conditionalStyles.at(0)->style;
    }

/** A polygon object of one closed contour, with the layer index in its user data as the store files it. */
std::unique_ptr<MapObject> Polygon(uint64_t aId, const Ring& aRing, uint32_t aLayer = 0)
    {
    // The layer name is always "area"; only the user data below carries aLayer.
    auto object = NewObject(MapObjectType::KPolygon, "area", aId, { });
    for (const Point& p: aRing)
        object->ContourAt(0).AppendPointEvenIfSame(OutlinePoint(p));
    // The layer index goes in the upper 32 bits and the lower 32 bits stay zero, the layout High()
    // reads in the tests: layer 7 gives 7 << 32 = 30064771072.
    object->SetUserData(UserData(int64_t(uint64_t(aLayer) << 32)));
    return object;
    }

Ring Box(int32_t aX0, int32_t aY0, int32_t aX1, int32_t aY1)
    {
    // Corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), with the start not repeated; Box(100, 100,
    // 900, 900) has an area of 800 × 800 = 640000.
    return { Point(aX0, aY0), Point(aX1, aY0), Point(aX1, aY1), Point(aX0, aY1) };
    }

/** A simple ring: vertices at jittered, increasing angles round a centre. */
Ring RandomRing(std::mt19937& aRandom, double aMinRadius, double aMaxRadius)
    {
    // Centres from 15000 to 85000 with radii up to 16000 put rings wholly inside, across and
    // wholly outside the tile from 25000 to 76200.
    std::uniform_real_distribution<double> centre(15000, 85000);
    std::uniform_real_distribution<double> radius(aMinRadius, aMaxRadius);
    // Each vertex stays between 5% and 95% of its own slice of the circle, so vertices never swap
    // order and the ring, star-shaped about its centre, cannot cross itself.
    std::uniform_real_distribution<double> jitter(0.05, 0.95);
    const double cx = centre(aRandom);
    const double cy = centre(aRandom);
    // 3 to 12 vertices.
    const int n = 3 + int(aRandom() % 10);
    Ring ring;
    for (int i = 0; i < n; i++)
        {
        const double angle = (i + jitter(aRandom)) * 2 * M_PI / n;
        const double r = radius(aRandom);
        // Coordinates are rounded to whole map units before they become points.
        ring.emplace_back(Round(cx + r * std::cos(angle)), Round(cy + r * std::sin(angle)));
        }
    return ring;
    }

/** Each contour's signed area (shoelace), summed. */
double SignedArea(const MPath& aPath)
    {
    double area = 0;
    for (unsigned c = 0; c < aPath.Contours(); c++)
        {
        const ContourView view = aPath.ContourByIndex(c);
        for (unsigned i = 0, n = view.Points(); i < n; i++)
            {
            const OutlinePoint a = view.Point(i);
            // The wrap to index 0 closes every contour, open or not. The sign follows the winding,
            // so tests compare fabs.
            const OutlinePoint b = view.Point((i + 1) % n);
            // Contours of opposite winding cancel, so a hole wound against its outer contour
            // subtracts.
            area += (double(a.x) * b.y - double(b.x) * a.y) / 2;
            }
        }
    return area;
    }

/** The lengths of the open contours. */
double Length(const MPath& aPath)
    {
    double length = 0;
    for (unsigned c = 0; c < aPath.Contours(); c++)
        {
        const ContourView view = aPath.ContourByIndex(c);
        // Starts at 1 and adds no closing edge, so a closed contour's last edge is left out; a
        // contour of one point adds nothing.
        for (unsigned i = 1; i < view.Points(); i++)
            length += std::hypot(double(view.Point(i).x) - view.Point(i - 1).x, double(view.Point(i).y) - view.Point(i - 1).y);
        }
    return length;
    }

bool InsideClosed(const MPath& aPath, const Rect& aRect)
    {
    const Rect box = aPath.CBox();
    // Inclusive on every side: a box that touches the rectangle's edge counts as inside, as a cut
    // object's box does.
    return box.min.x >= aRect.min.x && box.min.y >= aRect.min.y && box.max.x <= aRect.max.x && box.max.y <= aRect.max.y;
    }

double DistanceToSegment(const Point2<double>& aP, const Point2<double>& aA, const Point2<double>& aB)
    {
    const double dx = aB.x - aA.x;
    const double dy = aB.y - aA.y;
    const double squared = dx * dx + dy * dy;
    // t is where P projects onto AB, as a fraction of its length, clamped to [0, 1] so the nearest
    // point stays on the segment; a zero-length segment uses A. For P(5, 3), A(0, 0), B(10, 0): t
    // = 0.5, nearest point (5, 0), distance 3.
    const double t = squared > 0 ? std::clamp(((aP.x - aA.x) * dx + (aP.y - aA.y) * dy) / squared, 0.0, 1.0) : 0;
    return std::hypot(aP.x - (aA.x + t * dx), aP.y - (aA.y + t * dy));
    }

double DistanceToPolyline(const Point2<double>& aP, const std::vector<Point2<double>>& aLine)
    {
    // A polyline of fewer than two points has no segment and gives HUGE_VAL.
    double best = HUGE_VAL;
    for (size_t i = 1; i < aLine.size(); i++)
        best = std::min(best, DistanceToSegment(aP, aLine[i - 1], aLine[i]));
    return best;
    }

// Copies a contour's points as doubles for the distance helpers.
std::vector<Point2<double>> Points(const MContour& aContour)
    {
    std::vector<Point2<double>> points;
    for (unsigned i = 0; i < aContour.Points(); i++)
        points.emplace_back(aContour.Point(i).x, aContour.Point(i).y);
    return points;
    }

/*
Shapely's answers, one line a case: "<id> line <box> <points>" gives the length of the line
inside the box; "fill" the area of the polygon inside it; "edge" the length of the polygon's
boundary inside it; "band <box> <half width> <shift> <points>" the area of the band from
shift - half width to shift + half width about the polygon's boundary inside the box, and of
the part of that which lies inside the polygon.
*/
const char KShapelyScript[] = R"(
import sys
from shapely.geometry import Polygon, LineString, box
for line in open(sys.argv[1]):
    f = line.split()
    k, op = f[0], f[1]
    v = [float(t) for t in f[2:]]
    b = box(*v[0:4])
    p = v[6:] if op == 'band' else v[4:]
    xy = list(zip(p[0::2], p[1::2]))
    if op == 'line':
        print(k, LineString(xy).intersection(b).length)
    elif op == 'fill':
        print(k, Polygon(xy).intersection(b).area)
    elif op == 'edge':
        print(k, Polygon(xy).exterior.intersection(b).length)
    else:
        g = Polygon(xy)
        band = g.buffer(v[4] + v[5], 64).difference(g.buffer(v[5] - v[4], 64))
        print(k, band.intersection(b).area, band.intersection(g).intersection(b).area)
)";

// Gathers queries for KShapelyScript as lines of text and answers them all with one python3 run.
// Ids must differ across queries, since a later answer with the same id replaces an earlier one.
class TShapely
    {
    public:
    void Ask(uint64_t aId, const char* aOperation, const Rect& aBox, const Ring& aPoints, const char* aExtra = "")
        {
        // aExtra follows the box with no space of its own, so it must begin with one, as the band
        // strings " 200 0" do. The script reads the half width and shift from the two numbers
        // after the box.
        m_data << aId << ' ' << aOperation << ' ' << aBox.min.x << ' ' << aBox.min.y << ' ' << aBox.max.x << ' ' << aBox.max.y << aExtra;
        for (const Point& p: aPoints)
            m_data << ' ' << p.x << ' ' << p.y;
        m_data << '\n';
        }
    /** The answers by id; empty, with a failure, when Shapely could not be run. */
    std::map<uint64_t, std::vector<double>> Answers() const
        {
        const TemporaryFile script(KShapelyScript);
        const TemporaryFile data(m_data.str());
        int status = -1;
        // Both temporary files are locals of this method, so they exist for the whole run of the
        // command.
        const std::string output = RunCommand("/usr/bin/python3 " + script.Path() + " " + data.Path(), &status);
        // EXPECT rather than ASSERT: the test is marked failed but still parses whatever came
        // back, so a missing answer later shows as a count mismatch or an at() exception.
        EXPECT_EQ(status, 0) << output;
        std::map<uint64_t, std::vector<double>> answers;
        for (const std::vector<double>& line: NumberLines(output))
            if (!line.empty())
                answers[uint64_t(line[0])].assign(line.begin() + 1, line.end());
        return answers;
        }

    private:
    // One query line per Ask, in call order.
    std::ostringstream m_data;
    };

} // namespace

TEST(MapStoreClip, HighlightsBecomeLinesAfterTheirLines)
    {
    TClipFixture f;
    const Ring lines[] = { { Point(30000, 30000), Point(40000, 30000) },
                           { Point(30000, 40000), Point(40000, 41000) },
                           { Point(30000, 50000), Point(31000, 60000), Point(45000, 60000) } };
    // Ids 1 to 3 share one label, so lines, which keep it, can be told from highlight copies,
    // which lose it.
    for (uint64_t id = 1; id <= 3; id++)
        f.Add(MapObjectType::KLine, "road", id, lines[id - 1], "Main Street");
    CMapStore store = f.Store();
    // Clips every layer store to the tile at 100 units a pixel, which scales the highlights'
    // distances.
    store.Clip(KTile, KPixel);

    const ObjectList& list = Objects(store, KRoadLayer, MapObjectType::KLine);
    // Three lines and two highlights for each: 3 + 2 × 3 = 9 objects.
    ASSERT_EQ(list.size(), 9u);
    for (size_t i = 0; i < 9; i++)
        {
        const MapObject& object = *list[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(object.Type(), MapObjectType::KLine);
        EXPECT_EQ(*object.LayerName(), String("road"));
        if (i < 3)
            {
            // The lines themselves, whole, with their ids and labels, and no indexes left.
            EXPECT_EQ(object.Id(), i + 1);
            EXPECT_EQ(object.UserData(), UserData());
            EXPECT_EQ(object.StringAttributes(), String("Main Street"));
            continue;
            }
        // Copies follow grouped by highlight and, within a highlight, by line: i = 7 is highlight
        // (7 − 3) / 3 = 1 of line (7 − 3) % 3 = 1.
        const uint32_t highlight = uint32_t(i - 3) / 3;
        const Ring& line = lines[(i - 3) % 3];
        // A copy's user data is KHighlightCopy plus the highlight's index, in place of the layer
        // index its line had.
        EXPECT_EQ(object.UserData(), UserData(int64_t(KHighlightCopy + highlight)));
        EXPECT_EQ(object.Id(), 0u);
        EXPECT_EQ(object.FeatureInfo(), FeatureInfo());
        EXPECT_EQ(object.StringAttributes().Length(), 0u);
        EXPECT_TRUE(object.Projection());
        // Every point of the copy lies the highlight's distance from its line: the first
        // highlight 3 pixels to one side, the second 2 pixels to the other.
        std::vector<Point2<double>> path;
        for (const Point& p: line)
            path.emplace_back(p.x, p.y);
        // Highlight 0 is the sheet's last highlight, distance -3, so 300 units; highlight 1 has
        // distance 2, so 200. The slack of 1.5 covers rounding of the offset points and their
        // joins.
        const double want = highlight == 0 ? 300 : 200;
        ASSERT_EQ(object.Contours(), 1u);
        for (const Point2<double>& p: Points(object.ContourByIndex(0)))
            EXPECT_NEAR(DistanceToPolyline(p, path), want, 1.5) << p.x << ',' << p.y;
        }
    // Opposite sides of the first line, which runs along y = 30000.
    EXPECT_LT((list[3]->ContourByIndex(0).Point(0).y - 30000) * (list[6]->ContourByIndex(0).Point(0).y - 30000), 0);
    }

TEST(MapStoreClip, AHighlightOutsideTheTileIsLeftOutWhileItsLineStays)
    {
    TClipFixture f;
    // At y = 25100 the line is one pixel inside the tile's lower edge at 25000, so only a copy
    // offset upward can stay in: 25100 − 200 = 24900 and 25100 − 300 = 24800 both fall out.
    f.Add(MapObjectType::KLine, "road", 1, { Point(30000, 25100), Point(40000, 25100) });
    // This line lies outside, its highlights too.
    f.Add(MapObjectType::KLine, "road", 2, { Point(30000, 20000), Point(40000, 20000) });
    CMapStore store = f.Store();
    store.Clip(KTile, KPixel);
    const ObjectList& list = Objects(store, KRoadLayer, MapObjectType::KLine);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Id(), 1u);
    EXPECT_EQ(list[0]->UserData(), UserData());
    // 2 pixels to one side stays inside, 3 to the other goes out of the tile.
    EXPECT_EQ(list[1]->Id(), 0u);
    // The lowest bit is masked off before comparing, so the check does not fix which of the two
    // highlights is the one left.
    EXPECT_EQ(list[1]->UserData().Low() & ~1u, KHighlightCopy);
    EXPECT_TRUE(InsideClosed(*list[1], KTile));
    }

TEST(MapStoreClip, LinesAreCutToTheTileAsShapelyCutsThem)
    {
    TClipFixture f;
    // A fixed seed keeps the random lines, and so Shapely's answers, the same in every run.
    std::mt19937 random(27);
    // Coordinates from 10000 to 90000 reach past the tile's 25000 to 76200 on every side, so lines
    // fall inside, across and outside.
    std::uniform_int_distribution<int32_t> coordinate(10000, 90000);
    TShapely shapely;
    for (uint64_t id = 1; id <= 60; id++)
        {
        Ring line;
        // 2 to 5 points per line.
        for (int i = 0, n = 2 + int(random() % 4); i < n; i++)
            line.emplace_back(coordinate(random), coordinate(random));
        f.Add(MapObjectType::KLine, "path", id, line);
        shapely.Ask(id, "line", KTile, line);
        }
    const std::map<uint64_t, std::vector<double>> want = shapely.Answers();
    ASSERT_EQ(want.size(), 60u);

    CMapStore store = f.Store();
    store.Clip(KTile, KPixel);
    const ObjectList& list = Objects(store, KPathLayer, MapObjectType::KLine);
    std::vector<uint64_t> kept;
    for (const auto& [id, answer]: want)
        if (answer.at(0) > 0)
            kept.push_back(id);
    // Both bounds make sure the random set has lines dropped and lines kept.
    ASSERT_GT(kept.size(), 10u);
    ASSERT_LT(kept.size(), 60u);
    // A line whose part in the tile has zero length in Shapely, one touching it at a single point
    // included, must be gone. The rest must stay, in ascending id, which is their order of
    // addition.
    EXPECT_EQ(Ids(list), kept);
    for (const std::unique_ptr<MapObject>& line: list)
        {
        SCOPED_TRACE(line->Id());
        // As with roads, a cut line's user data is reset by Clip.
        EXPECT_EQ(line->UserData(), UserData());
        EXPECT_TRUE(InsideClosed(*line, KTile));
        // The cut ends are rounded to whole units.
        EXPECT_NEAR(Length(*line), want.at(line->Id()).at(0), 2.0 * line->Contours());
        }
    }

TEST(MapStoreClip, PolygonsAndTheirBordersAgainstShapely)
    {
    TClipFixture f;
    std::mt19937 random(7);
    TShapely shapely;
    std::map<uint64_t, Ring> rings;
    const char* const layers[] = { "area", "lake", "wood", "shore" };
    // Half border widths and shifts in map units.
    const char* const bands[] = { "", "", " 200 0", " 200 100" };
    for (uint64_t id = 1; id <= 80; id++)
        {
        // Ids 1–20 go to area, 21–40 to lake, 41–60 to wood and 61–80 to shore: id 41 gives (41 −
        // 1) / 20 = 2, wood.
        const int layer = int(id - 1) / 20;
        const Ring ring = RandomRing(random, 2000, 16000);
        rings[id] = ring;
        const std::string label = "P" + std::to_string(id);
        f.Add(MapObjectType::KPolygon, layers[layer], id, ring, label.c_str());
        shapely.Ask(id, "fill", KTile, ring);
        // Lake's border is an opaque 2-pixel line, so Shapely measures the boundary's length. Wood
        // and shore have 4-pixel translucent borders drawn as bands of half width 200, shifted 0
        // or 100. Edge and band queries take id + 1000 so they do not collide with the fill of the
        // same polygon.
        if (layer == 1)
            shapely.Ask(id + 1000, "edge", KTile, ring);
        if (layer >= 2)
            shapely.Ask(id + 1000, "band", KTile, ring, bands[layer]);
        }
    const std::map<uint64_t, std::vector<double>> want = shapely.Answers();
    // 80 fills, 20 lake edges and 40 bands for wood and shore: 140 answers.
    ASSERT_EQ(want.size(), 140u);

    CMapStore store = f.Store();
    store.Clip(KTile, KPixel);
    const uint32_t storeLayers[] = { KAreaLayer, KLakeLayer, KWoodLayer, KShoreLayer };
    for (int layer = 0; layer < 4; layer++)
        {
        SCOPED_TRACE(layers[layer]);
        const ObjectList& list = Objects(store, storeLayers[layer], MapObjectType::KPolygon);
        // Fills are counted as the objects not marked as borders; the loop below takes the first
        // that many as fills, which holds only if every fill precedes every border.
        const size_t polygons = size_t(std::count_if(list.begin(), list.end(), [](const std::unique_ptr<MapObject>& aObject)
            {
            return aObject->UserData().Low() != KBorderObject;
            }));
        std::vector<uint64_t> borders;
        size_t inside = 0;
        for (size_t i = 0; i < list.size(); i++)
            {
            const MapObject& object = *list[i];
            const uint64_t id = object.Id();
            SCOPED_TRACE(id);
            if (i < polygons)
                {
                // The fills, cut to the tile.
                EXPECT_EQ(object.UserData(), UserData(layer == 0 ? KPolygonWithoutBorderObject : KPolygonWithBorderObject));
                EXPECT_TRUE(InsideClosed(object, KTile));
                // 2e4 square units is two square pixels, for rounding of the cut corners to whole
                // units.
                EXPECT_NEAR(std::fabs(SignedArea(object)), want.at(id).at(0), 2e4);
                inside++;
                continue;
                }
            // The borders, after all the fills, with the ids, feature info and attributes of theirs.
            borders.push_back(id);
            EXPECT_EQ(object.UserData(), UserData(KBorderObject));
            EXPECT_EQ(object.StringAttributes(), String(("P" + std::to_string(id)).c_str()));
            EXPECT_EQ(*object.LayerName(), String(layers[layer]));
            EXPECT_TRUE(InsideClosed(object, KTile));
            // A border keeps its polygon's id, so id + 1000 finds the polygon's edge or band
            // answer.
            const std::vector<double>& answer = want.at(id + 1000);
            if (layer == 1)
                {
                EXPECT_EQ(object.Type(), MapObjectType::KLine);
                // One unit of slack per contour end for rounding, and one more.
                EXPECT_NEAR(Length(object), answer.at(0), 2.0 * object.Contours() + 1);
                continue;
                }
            EXPECT_EQ(object.Type(), MapObjectType::KPolygon);
            const double area = std::fabs(SignedArea(object));
            // Relative slack for the 64-segment arcs of Shapely's buffer against the store's own
            // round joins, plus 1000 square units for rounding.
            EXPECT_NEAR(area, answer.at(0), answer.at(0) * 3e-3 + 1e3);
            // The part inside the polygon tells the shift's side.
            const double within = std::fabs(object.Clip(ClipOperation::KIntersection, Outline(*Polygon(0, rings.at(id)))).Area());
            EXPECT_NEAR(within, answer.at(1), answer.at(0) * 3e-3 + 1e3);
            }
        // Every polygon with a part in the tile is there, and has a border when it has one drawn.
        size_t wanted = 0;
        // A polygon counts as in the tile when Shapely gives its fill a positive area.
        for (uint64_t id = uint64_t(layer) * 20 + 1; id <= uint64_t(layer) * 20 + 20; id++)
            wanted += want.at(id).at(0) > 0;
        EXPECT_EQ(inside, wanted);
        // Each layer must get more than five polygons in the tile for the checks to mean much.
        EXPECT_GT(wanted, 5u);
        // A band may reach into the tile from a polygon just outside it.
        if (layer == 1)
            {
            // Lake borders are lines along their polygon, so there is one for each polygon with a
            // fill in the tile.
            EXPECT_EQ(borders.size(), wanted);
            }
        else if (layer > 1)
            {
            EXPECT_GE(borders.size(), wanted);
            }
        }
    }

TEST(MapStoreClip, APolygonInsideTheTileKeepsItselfAndGetsItsWholeBorder)
    {
    TClipFixture f;
    const Ring ring { Point(30000, 30000), Point(35000, 30000), Point(32000, 34000) };
    f.Add(MapObjectType::KPolygon, "lake", 9, ring, "Mere");
    CMapStore store = f.Store();
    // The reference and the pointer are taken before Clip and compared after it, so the test sees
    // that an uncut polygon stays the same object.
    ObjectList& list = Objects(store, KLakeLayer, MapObjectType::KPolygon);
    ASSERT_EQ(list.size(), 1u);
    const MapObject* const polygon = list[0].get();
    store.Clip(KTile, KPixel);

    // The lake polygon, then its border line.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), polygon);
    EXPECT_EQ(polygon->UserData(), UserData(KPolygonWithBorderObject));
    // The border runs all the way round as one open line, back to its start.
    const MapObject& border = *list[1];
    EXPECT_EQ(border.Type(), MapObjectType::KLine);
    EXPECT_EQ(border.UserData(), UserData(KBorderObject));
    EXPECT_EQ(border.Id(), 9u);
    EXPECT_EQ(border.StringAttributes(), String("Mere"));
    ASSERT_EQ(border.Contours(), 1u);
    EXPECT_FALSE(border.ContourByIndex(0).Closed());
    // The three corners and the first one again.
    const std::vector<OutlinePoint> want { OutlinePoint(ring[0]), OutlinePoint(ring[1]), OutlinePoint(ring[2]), OutlinePoint(ring[0]) };
    EXPECT_EQ(PointsOf(border.ContourByIndex(0)), want);
    }

TEST(MapStoreClip, BorderKinds)
    {
    constexpr Color KOpaque(0xFF000000);
    constexpr Color KTranslucent(0x80000000);
    constexpr Color KClear(0x00000000);
    enum TBorder { KNone, KLine, KBand };
    // width and offset are in pixels, x is map units per pixel, and margin is what the clipper
    // derives from them.
    struct Case { double width; double offset; Color color; double x; TBorder border; int32_t margin; };
    // Margins: half width 3 × 10 / 2 = 15, plus the shift in units. 0.1 × 10 = 1 gives 16; 3 × 10
    // = 30 with half width 10 gives 40; -1 × 0.25 with half width 0.5 gives 0.75, rounded to 1. A
    // clear border still gets its margin of 15 though nothing is drawn.
    const Case cases[] = {
        { 3, 0, KOpaque, 10, KLine, 15 },          // opaque on the outline: a line of any width
        { 3, 0, KTranslucent, 10, KBand, 15 },     // a wide translucent border would darken where a line overlaps itself
        { 2, 0, KTranslucent, 10, KLine, 10 },     // thin
        { 3, 0.1, KOpaque, 10, KBand, 16 },        // shifted by a whole map unit
        { 3, 0.05, KOpaque, 10, KLine, 16 },       // by half of one; 15.5 rounds up
        { 2, 3, KOpaque, 10, KLine, 40 },          // wholly outside the polygon
        { 4, -1, KTranslucent, 0.25, KBand, 1 },   // inside it, but for 0.25
        { 0, 0, KOpaque, 10, KNone, 0 },
        { 3, 0, KClear, 10, KNone, 15 },
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.width << ' ' << c.offset << ' ' << c.color.Value() << ' ' << c.x);
        TObjectStyle style;
        style.borderWidth = c.width;
        style.borderOffset = c.offset;
        style.border.color = c.color;
        const PolygonMapObjectClipper clipper(style, c.x);
        EXPECT_EQ(clipper.drawsBorder, c.border != KNone);
        // No height in the style, so nothing is extruded.
        EXPECT_TRUE(clipper.notExtruded);
        EXPECT_DOUBLE_EQ(clipper.halfBorderWidth, c.width * c.x / 2);
        EXPECT_DOUBLE_EQ(clipper.borderShift, c.offset * c.x);
        EXPECT_EQ(clipper.margin, c.margin);

        // An 800 by 800 square well inside the 1000 by 1000 rectangle, so no case cuts it and only
        // the border kind differs.
        std::unique_ptr<MapObject> polygon = Polygon(1, Box(100, 100, 900, 900));
        ObjectList borders;
        clipper.Clip(polygon, borders, Rect(0, 0, 1000, 1000));
        ASSERT_TRUE(polygon);
        // The polygon's user data records whether a border object follows it.
        EXPECT_EQ(polygon->UserData(), UserData(c.border == KNone ? KPolygonWithoutBorderObject : KPolygonWithBorderObject));
        ASSERT_EQ(borders.size(), c.border == KNone ? 0u : 1u);
        if (c.border != KNone)
            {
            EXPECT_EQ(borders[0]->Type(), c.border == KLine ? MapObjectType::KLine : MapObjectType::KPolygon);
            }
        }
    }

TEST(MapStoreClip, ShiftedBorders)
    {
    const Rect tile(0, 0, 10000, 10000);
    // A line 3 units out, and a band from 1 in to 5 out, round a square inside the tile.
    TObjectStyle style;
    style.border.color = Color(0xFF000000);
    style.borderWidth = 2;
    style.borderOffset = 3;
    std::unique_ptr<MapObject> polygon = Polygon(1, Box(1000, 1000, 3000, 3000));
    ObjectList borders;
    // Both clippers work on the same polygon and append to one list, so the line border comes
    // first and the band second.
    PolygonMapObjectClipper(style, 1).Clip(polygon, borders, tile);
    // Translucent, 6 units wide and shifted 2, so the band runs from 2 − 3 = -1 to 2 + 3 = 5 units
    // about the edge.
    style.border.color = Color(0x80000000);
    style.borderWidth = 6;
    style.borderOffset = 2;
    PolygonMapObjectClipper(style, 1).Clip(polygon, borders, tile);
    ASSERT_EQ(borders.size(), 2u);

    const MapObject& line = *borders[0];
    ASSERT_EQ(line.Type(), MapObjectType::KLine);
    ASSERT_EQ(line.Contours(), 1u);
    const ContourView view = line.ContourByIndex(0);
    // The line is closed by repeating its first point, not by a closed contour.
    EXPECT_EQ(view.Point(0), view.Point(view.Points() - 1));
    const std::vector<Point2<double>> square { { 1000, 1000 }, { 3000, 1000 }, { 3000, 3000 }, { 1000, 3000 }, { 1000, 1000 } };
    for (const Point2<double>& p: Points(view))
        {
        // 0.8 allows for rounding the offset points to whole units.
        EXPECT_NEAR(DistanceToPolyline(p, square), 3, 0.8) << p.x << ',' << p.y;
        // An outward shift keeps every point of the line outside the square.
        EXPECT_FALSE(p.x > 1000 && p.x < 3000 && p.y > 1000 && p.y < 3000) << "inside: " << p.x << ',' << p.y;
        }

    // (2000 + 10)^2 less (2000 - 2)^2, less the corners the round joins leave out.
    const MapObject& band = *borders[1];
    ASSERT_EQ(band.Type(), MapObjectType::KPolygon);
    // The outer corners round with radius 5, losing (4 − π) × 25 between them; the inner edge, 1
    // unit in, keeps square corners.
    EXPECT_NEAR(std::fabs(SignedArea(band)), 2010.0 * 2010 - 1998.0 * 1998 - (4 - M_PI) * 25, 30);
    }

TEST(MapStoreClip, ClipAttribute)
    {
    TObjectStyle style;
    style.border.color = Color(0xFF000000);
    style.borderWidth = 2;
    // An opaque 2-pixel border at one unit a pixel, so every case that keeps the polygon gets one
    // border line.
    const PolygonMapObjectClipper clipper(style, 1);
    const Rect tile(-50, -50, 5000, 5000);
    // A square from -1000 to 60, cut to the tile alone, covers 110 by 110.
    const double KTileOnly = 110.0 * 110;
    struct Case { const char* value; double area; };
    // Area 0 means the value is rejected and the polygon is cut to the tile alone; -1 means it is
    // removed. "-20, 10,+100,\t100 " cuts x to -20..60 = 80 and y to 10..60 = 50, area 4000.
    // "-5000,-5000,5000,0" is itself cut to the tile: 110 by 50. A plus sign and blanks after a
    // comma or at the end are accepted; a missing or extra number, a trailing letter, an exponent,
    // a value past INT32_MAX or another separator is not.
    const Case cases[] = {
        { "0,0,100,100", 60.0 * 60 },
        { " -20 , 10,+100,\t100 ", 0 },    // a blank before a comma is not allowed
        { "-20, 10,+100,\t100 ", 80.0 * 50 },
        { "-5000,-5000,5000,0", 110.0 * 50 },
        { "-200,-200,-100,-100", -1 },      // outside the tile: removed, with no border
        { "100,100,0,0", -1 },              // empty
        { "0,0,100", 0 },
        { "0,0,100,100,", 0 },
        { "0,0,100,100x", 0 },
        { "0,0,100,1e3", 0 },
        { "0,0,100,2147483648", 0 },
        { "0;0;100;100", 0 },
        { "", 0 },
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.value);
        // The square overlaps the tile from -50 to 60 on each axis.
        std::unique_ptr<MapObject> polygon = Polygon(1, Box(-1000, -1000, 60, 60));
        auto& basic = static_cast<CBasicMapObject&>(*polygon);
        // The label is set first; the _clip pair and the name pair follow it in the attribute
        // string.
        basic.SetStringAttributes(String("Pond"));
        // Appended as it stands, for an empty value too.
        basic.WritableStringAttributes()->Append(String(std::string(1, '\0') + "_clip=" + c.value));
        basic.SetStringAttribute(String("name"), String("x"));
        ObjectList borders;
        clipper.Clip(polygon, borders, tile);
        // -1 marks the cases removed with nothing drawn.
        if (c.area < 0)
            {
            EXPECT_FALSE(polygon);
            EXPECT_TRUE(borders.empty());
            continue;
            }
        ASSERT_TRUE(polygon);
        // KTileOnly when the value was rejected.
        EXPECT_DOUBLE_EQ(std::fabs(SignedArea(*polygon)), c.area ? c.area : KTileOnly);
        // The polygon's edges at 60 are in every clip rectangle.
        ASSERT_EQ(borders.size(), 1u);
        EXPECT_TRUE(InsideClosed(*borders[0], polygon->CBox()));
        for (const MapObject* object: { polygon.get(), borders[0].get() })
            {
            // Taking _clip out must leave the label and the other attribute as they were, on the
            // polygon and its border alike.
            EXPECT_EQ(object->StringAttributes().Attribute(String("name")), String("x"));
            EXPECT_EQ(object->Label(), String("Pond"));
            unsigned keyStart, valueStart, valueEnd;
            object->StringAttributes().FindStringAttrib(String("_clip"), keyStart, valueStart, valueEnd);
            // Passes only when the span reported for _clip ends no later than it starts.
            EXPECT_GE(keyStart, valueEnd) << "_clip is left";
            }
        }
    }

TEST(MapStoreClip, BuildingsAreKeptWholeByTheTileOfTheirCentre)
    {
    TClipFixture f;
    // Ten map units per pixel; the building layer's height makes the clipper treat its polygons as
    // extruded.
    const PolygonMapObjectClipper clipper(StyleOf(*f.style, KBuildingLayer), 10);
    ASSERT_FALSE(clipper.notExtruded);
    ASSERT_TRUE(clipper.drawsBorder);
    const Rect tile(0, 0, 10000, 10000);
    // Half the tile less 64: a building is whole while it reaches no further than 4936 beyond.
    struct Case { Ring ring; Rect want; };
    // 5000 − 64 = 4936: a building from 5000 to 14000 reaches 4000 past the edge and stays whole,
    // while one from -6000 to 15000 is cut to -4936 and 14936. A centre on the tile's max edge,
    // 10000, belongs to the next tile; a building whose rounded centre lies outside the tile is
    // dropped.
    const Case cases[] = {
        { Box(5000, 100, 14000, 200), Rect(5000, 100, 14000, 200) },
        { Box(-6000, 100, 15000, 200), Rect(-4936, 100, 14936, 200) },
        { Box(9000, 100, 12000, 200), Rect() },        // centre 10500 is in the next tile
        { Box(9000, 100, 10999, 200), Rect() },        // centre 9999.5 rounds to 10000
        { Box(9000, 100, 10998, 200), Rect(9000, 100, 10998, 200) },
        { Box(-1000, -301, 1000, 300), Rect() },       // centre -0.5 rounds to -1
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.ring[0].x << ' ' << c.ring[2].x);
        std::unique_ptr<MapObject> polygon = Polygon(1, c.ring, KBuildingLayer);
        const MapObject* const before = polygon.get();
        ObjectList borders;
        clipper.Clip(polygon, borders, tile);
        // These buildings get no border object, though the style draws one, and their user data
        // says so.
        EXPECT_TRUE(borders.empty());
        if (c.want.IsEmpty())
            {
            EXPECT_FALSE(polygon);
            continue;
            }
        ASSERT_TRUE(polygon);
        EXPECT_EQ(polygon->CBox(), c.want);
        EXPECT_EQ(polygon->UserData(), UserData(KPolygonWithoutBorderObject));
        // The same object comes back only when the building was kept uncut.
        if (c.want == Rect(c.ring[0], c.ring[2]))
            {
            EXPECT_EQ(polygon.get(), before);
            }
        }

    // With a clip rectangle of its own a building is cut like any polygon, and gets its border.
    std::unique_ptr<MapObject> polygon = Polygon(1, Box(9000, 100, 12000, 200), KBuildingLayer);
    // The rectangle 9500..20000, cut further by the tile, leaves x from 9500 to 10000. The centre
    // rule no longer applies, though the centre 10500 would have dropped the building.
    static_cast<CBasicMapObject&>(*polygon).SetStringAttribute(String("_clip"), String("9500,0,20000,20000"));
    ObjectList borders;
    clipper.Clip(polygon, borders, tile);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->CBox(), Rect(9500, 100, 10000, 200));
    EXPECT_EQ(polygon->UserData(), UserData(KPolygonWithBorderObject));
    EXPECT_EQ(borders.size(), 1u);
    }

TEST(MapStoreClip, BordersOutsideTheirPolygonsReachAcrossTheTileEdge)
    {
    TClipFixture f;
    // Halo: 2 pixels wide, 3 out; with 100 units a pixel it lies 200 to 400 outside the polygon.
    const PolygonMapObjectClipper clipper(StyleOf(*f.style, KHaloLayer), 100);
    ASSERT_EQ(clipper.margin, 400);
    const Rect tile(0, 0, 10000, 10000);
    struct Case { Ring ring; Rect fill; Rect border; };
    const Case cases[] = {
        // Across the edge: the fill reaches the edge, and the border runs along the polygon's own
        // edges only, not along the cut.
        { Box(9000, 4000, 11000, 6000), Rect(9000, 4000, 10000, 6000), Rect(8700, 3700, 10000, 6300) },
        // Near the edge, inside and out: the halo reaches into the tile. Polygons within reach
        // of the tile are not cut, nor are their borders.
        { Box(9850, 5000, 9950, 5100), Rect(9850, 5000, 9950, 5100), Rect(9550, 4700, 10250, 5400) },
        { Box(10100, 5000, 10200, 5100), Rect(), Rect(9800, 4700, 10500, 5400) },
        // Too far out for the halo.
        { Box(10401, 5000, 10500, 5100), Rect(), Rect() },
    };
    // The margin decides reach: 10100 − 400 = 9700 is within the tile's edge at 10000, while 10401
    // − 400 = 10001 is not.
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.ring[0].x);
        std::unique_ptr<MapObject> polygon = Polygon(1, c.ring);
        ObjectList borders;
        clipper.Clip(polygon, borders, tile);
        // A fill must exist exactly when the case expects one.
        ASSERT_EQ(polygon != nullptr, !c.fill.IsEmpty());
        if (polygon)
            {
            EXPECT_EQ(polygon->CBox(), c.fill);
            EXPECT_EQ(polygon->UserData(), UserData(KPolygonWithBorderObject));
            }
        ASSERT_EQ(borders.size(), c.border.IsEmpty() ? 0u : 1u);
        if (borders.empty())
            continue;
        const Rect box = borders[0]->CBox();
        // One unit of slack on the border box for rounding of the offset points.
        EXPECT_NEAR(box.min.x, c.border.min.x, 1);
        EXPECT_NEAR(box.min.y, c.border.min.y, 1);
        EXPECT_NEAR(box.max.x, c.border.max.x, 1);
        EXPECT_NEAR(box.max.y, c.border.max.y, 1);
        // No point of the border may lie strictly inside the polygon; a border drawn along the cut
        // would.
        for (unsigned i = 0; i < borders[0]->Contours(); i++)
            for (const Point2<double>& p: Points(borders[0]->ContourByIndex(i)))
                EXPECT_FALSE(p.x > c.ring[0].x && p.x < c.ring[2].x && p.y > c.ring[0].y && p.y < c.ring[2].y) << p.x << ',' << p.y;
        }
    }

TEST(MapStoreClip, PointsAndArraysAreLeftAlone)
    {
    TClipFixture f;
    // Point 1 at 90000 lies outside the tile, which ends at 76200, yet it is kept.
    f.Add(MapObjectType::KPoint, "poi", 1, { Point(90000, 90000) });
    f.Add(MapObjectType::KPoint, "poi", 2, { Point(30000, 30000) });
    CMapStore store = f.Store();
    store.Clip(KTile, KPixel);
    const ObjectList& points = Objects(store, KPoiLayer, MapObjectType::KPoint);
    EXPECT_EQ(Ids(points), (std::vector<uint64_t> { 1, 2 }));
    for (const std::unique_ptr<MapObject>& point: points)
        EXPECT_EQ(point->UserData().High(), KPoiLayer);

    // A layer store built directly, so Clip can run on one layer holding an array object.
    CMapLayerStore layer(*f.style->layers[KPoiLayer], 0, KPoiLayer);
    std::unique_ptr<CBasicArrayMapObject> array = NewArrayMapObject(RefCountedString("poi"), nullptr, 3, UserData(int64_t(KPoiLayer) << 32));
    // The contour reaches 900000, far past the tile, and still the array is kept as the same
    // object.
    array->AppendContour(MakeContour({ OutlinePoint(0, 0), OutlinePoint(900000, 0), OutlinePoint(900000, 900000) }, true));
    const MapObject* const before = array.get();
    layer.Append(std::move(array));
    layer.Clip(*f.style, KTile, KPixel);
    ASSERT_EQ(layer.List(0, MapObjectType::KArray).size(), 1u);
    EXPECT_EQ(layer.List(0, MapObjectType::KArray)[0].get(), before);
    EXPECT_EQ(before->UserData().High(), KPoiLayer);
    }

TEST(MapStoreClip, FlattenReplacesOnlyCurvesWithinTheTolerance)
    {
    TClipFixture f;
    // A straight line from the database: Flatten must leave it as the same object.
    f.Add(MapObjectType::KLine, "path", 1, { Point(20000, 20000), Point(30000, 25000) });
    CMapStore store = f.Store();
    // A line and a polygon of curves: a cubic, then a quadratic, then a straight stretch.
    const std::vector<OutlinePoint> curves { OutlinePoint(10000, 10000), OutlinePoint(14000, 30000, PointType::KCubicControl),
                                             OutlinePoint(26000, -10000, PointType::KCubicControl), OutlinePoint(30000, 10000),
                                             OutlinePoint(40000, 30000, PointType::KQuadraticControl), OutlinePoint(50000, 10000),
                                             OutlinePoint(50000, 5000) };
    for (MapObjectType kind: { MapObjectType::KLine, MapObjectType::KPolygon })
        {
        auto object = std::make_unique<CBasicMapObject>(RefCountedString("path"), kind, WebMercator(), 2,
                                                        int64_t(uint64_t(KPathLayer) << 32));
        Contour& contour = object->AppendContour();
        contour.SetClosed(kind == MapObjectType::KPolygon);
        for (const OutlinePoint& p: curves)
            contour.AppendPointEvenIfSame(p);
        // The curved objects go into the first layer store of the first level; the two-entry line
        // list below relies on that being the path layer's store.
        store.Levels().at(0).layerStores.at(0)->Append(std::move(object));
        }
    // The curves sampled densely: two cubics' and a quadratic's worth of points.
    std::vector<Point2<double>> dense;
    // Samples the cubic from (10000, 10000) to (30000, 10000) at 4001 values of t; the −3ut² term
    // in y is the control point at y = -10000.
    for (int i = 0; i <= 4000; i++)
        {
        const double t = i / 4000.0;
        const double u = 1 - t;
        dense.emplace_back(u * u * u * 10000 + 3 * u * u * t * 14000 + 3 * u * t * t * 26000 + t * t * t * 30000,
                           u * u * u * 10000 + 3 * u * u * t * 30000 - 3 * u * t * t * 10000 + t * t * t * 10000);
        }
    // Then the quadratic from (30000, 10000) through (40000, 30000) to (50000, 10000), starting at
    // i = 1 so its start is not repeated; the last point adds the straight stretch.
    for (int i = 1; i <= 4000; i++)
        {
        const double t = i / 4000.0;
        const double u = 1 - t;
        dense.emplace_back(u * u * 30000 + 2 * u * t * 40000 + t * t * 50000, u * u * 10000 + 2 * u * t * 30000 + t * t * 10000);
        }
    dense.emplace_back(50000, 5000);

    const ObjectList& lines = Objects(store, KPathLayer, MapObjectType::KLine);
    ASSERT_EQ(lines.size(), 2u);
    const MapObject* const straight = lines[0].get();
    size_t previousPoints = 0;
    for (double tolerance: { 64.0, 8.0, 1.0 })
        {
        SCOPED_TRACE(tolerance);
        // Each round flattens the whole store, so later rounds get objects an earlier round
        // already made flat.
        store.Flatten(tolerance);
        EXPECT_EQ(lines[0].get(), straight);
        for (MapObjectType kind: { MapObjectType::KLine, MapObjectType::KPolygon })
            {
            // The curved line follows the straight one in the line list; the polygon is the only
            // polygon.
            const MapObject& flat = *Objects(store, KPathLayer, kind).at(kind == MapObjectType::KLine ? 1 : 0);
            EXPECT_FALSE(flat.HasCurves());
            EXPECT_EQ(flat.UserData().High(), KPathLayer);
            EXPECT_EQ(flat.ContourByIndex(0).Closed(), kind == MapObjectType::KPolygon);
            }
        // Once flat, further flattening leaves the objects be: the later rounds see them as they were.
        if (previousPoints)
            continue;
        const std::vector<Point2<double>> flat = Points(lines[1]->ContourByIndex(0));
        // Every point of the curve lies within the tolerance of the flat line, and every
        // vertex of the flat line on the curve; both give half a unit of rounding.
        double worst = 0;
        for (const Point2<double>& p: dense)
            worst = std::max(worst, DistanceToPolyline(p, flat));
        // The upper bound allows the tolerance plus 0.75 for rounding; the lower bound rejects
        // output so dense that its error stays under an eighth of the tolerance.
        EXPECT_LE(worst, tolerance + 0.75);
        EXPECT_GT(worst, tolerance / 8) << "no coarser than it need be";
        for (const Point2<double>& p: flat)
            EXPECT_LE(DistanceToPolyline(p, dense), 1.0);
        previousPoints = flat.size();
        }
    }

TEST(MapStoreClip, FinerTolerancesGiveMorePoints)
    {
    const Contour curve = MakeContour({ OutlinePoint(0, 0), OutlinePoint(4000, 20000, PointType::KCubicControl),
                                        OutlinePoint(16000, -20000, PointType::KCubicControl), OutlinePoint(20000, 0) }, false);
    size_t previous = 0;
    for (double tolerance: { 256.0, 16.0, 1.0 })
        {
        auto object = std::make_unique<CBasicMapObject>(RefCountedString("path"), MapObjectType::KLine, WebMercator(), 1, 0);
        object->AppendContour(Contour(curve));
        // Flatten returns a new object.
        const std::unique_ptr<MapObject> flat = object->Flatten(tolerance);
        ASSERT_TRUE(flat);
        // Strictly more points at each finer tolerance: 256, then 16, then 1 map unit.
        EXPECT_GT(flat->ContourByIndex(0).Points(), previous) << tolerance;
        previous = flat->ContourByIndex(0).Points();
        }
    }

TEST(MapStoreClip, TilesAtTheEdgeOfThePlane)
    {
    TClipFixture f;
    // A 10000-unit tile in the corner with the largest x and the smallest y the coordinates allow.
    const Rect edge(INT32_MAX - 10000, INT32_MIN, INT32_MAX, INT32_MIN + 10000);
    struct Case { Rect tile; uint32_t layer; Ring ring; Rect want; };
    // At 1e6 map units a pixel, margins added to these coordinates go far past the 32-bit range. A
    // lake inside the tile stays whole, the wood polygon is cut at INT32_MAX − 10000, a building
    // inside stays whole, and a polygon over the whole plane stays whole in the largest tile.
    const Case cases[] = {
        { edge, KLakeLayer, Box(INT32_MAX - 2000, INT32_MIN, INT32_MAX, INT32_MIN + 2000),
          Rect(INT32_MAX - 2000, INT32_MIN, INT32_MAX, INT32_MIN + 2000) },
        { edge, KWoodLayer, Box(INT32_MAX - 20000, INT32_MIN + 5000, INT32_MAX, INT32_MIN + 7000),
          Rect(INT32_MAX - 10000, INT32_MIN + 5000, INT32_MAX, INT32_MIN + 7000) },
        { edge, KBuildingLayer, Box(INT32_MAX - 9000, INT32_MIN, INT32_MAX, INT32_MIN + 1000),
          Rect(INT32_MAX - 9000, INT32_MIN, INT32_MAX, INT32_MIN + 1000) },
        { Rect::Largest(), KBuildingLayer, Box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect::Largest() },
        { Rect::Largest(), KShoreLayer, Box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rect::Largest() },
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.layer);
        CMapLayerStore layer(*f.style->layers[c.layer], 0, c.layer);
        layer.Append(Polygon(1, c.ring, c.layer));
        layer.Clip(*f.style, c.tile, 1e6);
        const ObjectList& list = layer.List(0, MapObjectType::KPolygon);
        ASSERT_FALSE(list.empty());
        // Only the first entry, the fill, is checked; any border comes after it.
        EXPECT_EQ(list[0]->CBox(), c.want);
        }
    }
