/*
 * Tests map-object geometry: clipping points, lines, polygons and rasters against rectangles and
 * clip regions, flattening, ellipsoidal area and length, centres and bounds in degrees, height
 * lookup in 16-bit and 8-bit rasters, in-place changes, and derived copies. MakeObject gives every
 * vector object the same layer, id 42, user data, feature info and label. ExpectSameIdentity can
 * then check that each derived object kept them. MakeRaster places a bitmap at 100 map units per
 * pixel and gives it a closed outline matching its extent. The later tests combine Geometry values
 * in degrees with map objects; objects built with a null projection drive the error and
 * empty-answer paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/clip_region.h"
#include "geometry/contour_queries.h"
#include "geometry/geometry.h"
#include "geometry/map_transform.h"
#include "geometry/path.h"
#include "geometry/path_operations.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "support/contours.h"
#include "support/projections.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;
using Points = std::vector<OutlinePoint>;
constexpr double KPi = std::numbers::pi;
// Tests round this to whole map units to get the contour coordinates of 0.01°, 1° and 2° of
// longitude; for example, lround(KMapPerDegree) is 3562224, which the projection test expects for
// one degree.
constexpr double KMapPerDegree = 6378137 * KPi / 180 * 32;    // Web Mercator along the equator
// A distinctive user-data value, so ExpectSameIdentity can show that it reaches every clipped,
// flattened or interpolated copy.
constexpr int64_t KUserData = 0x123456789A;

/** An object on layer "roads" with id 42, user data, a feature code and a label; polygons are closed. */
std::unique_ptr<CBasicMapObject> MakeObject(MapObjectType aType, const std::vector<Points>& aContours,
                                            std::shared_ptr<Projection> aProjection = WebMercator())
    {
    // The projection is moved in, so passing nullptr builds an object with no projection; the
    // tests use such objects to reach KErrorNoProjection and the empty answers.
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("roads"), aType, std::move(aProjection), 42, KUserData);
    object->SetFeatureInfo(FeatureInfo(LetterFeatureType("zoo")));
    object->SetLabel(String("Main Street"));
    for (const Points& points : aContours)
        {
        Contour& contour = object->AppendContour();
        // Only polygons get closed contours; lines and points stay open, which the tests later
        // read back through Geometry::closed.
        contour.SetClosed(aType == MapObjectType::KPolygon);
        for (const OutlinePoint& p : points)
            contour.AppendPointEvenIfSame(p);
        }
    return object;
    }

Points Square(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
    // The corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1); the area test calls this order
    // anticlockwise and reverses it by swapping the second and fourth corners.
    return { OutlinePoint(x0, y0), OutlinePoint(x1, y0), OutlinePoint(x1, y1), OutlinePoint(x0, y1) };
    }

// Compares everything except the id against the source; the id is checked against aId because
// clips and flattenings keep 42, raster clips keep 9 and Interpolate gives 0.
void ExpectSameIdentity(const MapObject& aCopy, const MapObject& aSource, uint64_t aId)
    {
    EXPECT_EQ(*aCopy.LayerName(), *aSource.LayerName());
    EXPECT_EQ(aCopy.Type(), aSource.Type());
    EXPECT_EQ(aCopy.Projection(), aSource.Projection());
    EXPECT_EQ(aCopy.Id(), aId);
    EXPECT_EQ(aCopy.UserData(), aSource.UserData());
    EXPECT_EQ(aCopy.FeatureInfo(), aSource.FeatureInfo());
    EXPECT_EQ(aCopy.StringAttributes(), aSource.StringAttributes());
    }

/** An array object of w x h samples of the given kind, one pixel being 100 map units, placed at (x, y). */
std::unique_ptr<CBasicArrayMapObject> MakeRaster(BitmapType aType, int aWidth, int aHeight, const std::vector<int>& aSamples,
                                                 double aX = 0, double aY = 0)
    {
    // Layer, projection, id 9 and user data 5 are fixed; only the bitmap, its transform and its
    // outline depend on the arguments.
    std::unique_ptr<CBasicArrayMapObject> array = NewArrayMapObject(RefCountedString("heights"), WebMercator(), 9, UserData(5));
    Bitmap& bitmap = array->WritableBitmap();
    bitmap = Bitmap(aType, aWidth, aHeight, 0, nullptr);
    // 16-bit mono samples take two bytes; every other bitmap type is written as one byte per
    // sample.
    const int bytes = aType == K16BitMonoBitmap ? 2 : 1;
    for (int i = 0; i < aWidth * aHeight; i++)
        {
        // Sample i is row-major: row i / aWidth, column i % aWidth, with RowBytes as the row
        // stride so any row padding is skipped. For a width of 10, sample 23 goes to row 2, column
        // 3.
        uint8_t* p = bitmap.Data() + (i / aWidth) * bitmap.RowBytes() + (i % aWidth) * bytes;
        if (bytes == 2)
            {
            // Samples are stored high byte first; the cast through uint16_t keeps negative values
            // such as -32768 in two's complement before the split.
            p[0] = uint8_t(uint16_t(aSamples[size_t(i)]) >> 8);
            p[1] = uint8_t(aSamples[size_t(i)]);
            }
        else
            p[0] = uint8_t(aSamples[size_t(i)]);
        }
    // Scale 100 with offset (aX, aY) takes pixel (i, j) to map point (aX + 100 i, aY + 100 j); for
    // example, column 3 of a raster at x 2000 starts at x 2300.
    array->WritableBitmapTransform() = AffineTransform(100, 0, 0, 100, aX, aY);
    Contour& contour = array->AppendContour();
    contour.SetClosed(true);
    // The closed outline covers the whole raster, 100 * aWidth by 100 * aHeight map units from
    // (aX, aY), so the raster clip tests can check it against the cut bitmap.
    for (const OutlinePoint& p : Square(int32_t(aX), int32_t(aY), int32_t(aX) + 100 * aWidth, int32_t(aY) + 100 * aHeight))
        contour.AppendPoint(p);
    return array;
    }

} // namespace

// Clipping.

TEST(MapObjectGeometry, ClipPointAgainstHalfOpenRectangle)
    {
    // The rectangle is used half-open: 0 is inside, 100 is not. So (99, 99) is kept, while (100,
    // 50), (50, 100) and (-1, 50) are clipped away.
    const Rect rect(0, 0, 100, 100);
    struct Case { OutlinePoint point; bool clipped; };
    const Case cases[] = { { OutlinePoint(50, 50), false }, { OutlinePoint(0, 0), false }, { OutlinePoint(99, 99), false },
                           { OutlinePoint(100, 50), true }, { OutlinePoint(50, 100), true }, { OutlinePoint(-1, 50), true } };
    for (const Case& c : cases)
        {
        const auto object = MakeObject(MapObjectType::KPoint, { { c.point } });
        // clipped starts non-null so the test also shows that Clip resets it.
        std::unique_ptr<MapObject> clipped = MakeObject(MapObjectType::KPoint, { });
        // For a point object the return value tells whether it was clipped away; in neither case
        // is a new object produced.
        EXPECT_EQ(object->Clip(rect, clipped, nullptr, false), c.clipped) << c.point.x << "," << c.point.y;
        EXPECT_EQ(clipped, nullptr);
        }
    }

TEST(MapObjectGeometry, ClipLineCrossingRectangleTwice)
    {
    // Enters at the left, leaves at the bottom, comes back and leaves at the right.
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(-10, 20), OutlinePoint(50, 20), OutlinePoint(50, 200),
                                                           OutlinePoint(80, 200), OutlinePoint(80, 20), OutlinePoint(120, 20) } });
    const Rect rect(0, 0, 100, 100);
    // The first piece runs from the left-edge crossing (0, 20) to the edge crossing at (50, 100);
    // the second starts where the line comes back at (80, 100) and ends at the right edge (100,
    // 20).
    const Points first = { OutlinePoint(0, 20), OutlinePoint(50, 20), OutlinePoint(50, 100) };
    const Points second = { OutlinePoint(80, 100), OutlinePoint(80, 20), OutlinePoint(100, 20) };

    std::unique_ptr<MapObject> clipped;
    std::vector<std::unique_ptr<MapObject>> extra;
    // With a list for extra objects and the split flag set, the first piece goes to clipped and
    // each further piece becomes its own object in extra, all keeping the source's identity and id
    // 42.
    ASSERT_TRUE(line->Clip(rect, clipped, &extra, true));
    ASSERT_NE(clipped, nullptr);
    ASSERT_EQ(extra.size(), 1u);
    ASSERT_EQ(clipped->Contours(), 1u);
    ASSERT_EQ(extra[0]->Contours(), 1u);
    EXPECT_EQ(PointsOf(*clipped, 0), first);
    EXPECT_EQ(PointsOf(*extra[0], 0), second);
    ExpectSameIdentity(*clipped, *line, 42);
    ExpectSameIdentity(*extra[0], *line, 42);

    // Asking to split while giving no list for the extra pieces returns false and yields no
    // clipped object.
    EXPECT_FALSE(line->Clip(rect, clipped, nullptr, true));
    EXPECT_EQ(clipped, nullptr);

    // Without splitting, both pieces become two contours of one object, in the order they occur
    // along the line.
    ASSERT_TRUE(line->Clip(rect, clipped, nullptr, false));
    ASSERT_NE(clipped, nullptr);
    ASSERT_EQ(clipped->Contours(), 2u);
    EXPECT_EQ(PointsOf(*clipped, 0), first);
    EXPECT_EQ(PointsOf(*clipped, 1), second);

    // A line inside is used as it is; one outside leaves nothing.
    const auto inside = MakeObject(MapObjectType::KLine, { { OutlinePoint(10, 10), OutlinePoint(90, 90) } });
    // A line wholly inside returns false with a null result, meaning the source stands as it is.
    EXPECT_FALSE(inside->Clip(rect, clipped, &extra, false));
    EXPECT_EQ(clipped, nullptr);
    const auto outside = MakeObject(MapObjectType::KLine, { { OutlinePoint(200, 10), OutlinePoint(290, 90) } });
    // A line wholly outside returns true with a null result, meaning nothing survives.
    EXPECT_TRUE(outside->Clip(rect, clipped, nullptr, false));
    EXPECT_EQ(clipped, nullptr);
    }

TEST(MapObjectGeometry, ClipMultiContourLineKeepsOneObject)
    {
    // Only a line of one contour is split into pieces.
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(-10, 20), OutlinePoint(50, 20), OutlinePoint(50, 200),
                                                           OutlinePoint(80, 200), OutlinePoint(80, 20), OutlinePoint(120, 20) },
                                                         { OutlinePoint(10, 10), OutlinePoint(20, 10) } });
    std::unique_ptr<MapObject> clipped;
    std::vector<std::unique_ptr<MapObject>> extra;
    // Splitting is asked for, but because the line has a second contour, all three pieces stay in
    // one object and extra stays empty: two from the first contour and the untouched second
    // contour.
    ASSERT_TRUE(line->Clip(Rect(0, 0, 100, 100), clipped, &extra, true));
    EXPECT_TRUE(extra.empty());
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Contours(), 3u);
    }

TEST(MapObjectGeometry, ClipPolygonToRectangleAndClipRegion)
    {
    const auto square = MakeObject(MapObjectType::KPolygon, { Square(-50, -50, 50, 50) });
    std::unique_ptr<MapObject> clipped;
    // Only the quarter of the square in [0,100) survives, 50 × 50 = 2500.
    ASSERT_TRUE(square->Clip(Rect(0, 0, 100, 100), clipped, nullptr, false));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Type(), MapObjectType::KPolygon);
    // Qualified to reach the base-class area in map units, not the Area(Result&) overload used in
    // the ellipsoid test; fabs removes the sign that comes from the winding direction.
    EXPECT_DOUBLE_EQ(std::fabs(clipped->MPath::Area()), 2500);
    ExpectSameIdentity(*clipped, *square, 42);

    // A triangular region: the square's corner inside it is kept.
    Outline triangle;
    Contour& t = triangle.AppendContour();
    t.SetClosed(true);
    t.AppendPoint(OutlinePoint(0, 0));
    t.AppendPoint(OutlinePoint(200, 0));
    t.AppendPoint(OutlinePoint(0, 200));
    // The region is the triangle x ≥ 0, y ≥ 0, x + y ≤ 200; it is not a rectangle, so the outline
    // itself is used for clipping.
    const ClipRegion region(triangle);
    ASSERT_FALSE(region.IsRectangle());
    // The kept quarter [0,50] × [0,50] has x + y ≤ 100, wholly inside the triangle, so the area is
    // again 2500.
    ASSERT_TRUE(square->Clip(region, clipped, nullptr, false));
    ASSERT_NE(clipped, nullptr);
    EXPECT_DOUBLE_EQ(std::fabs(clipped->MPath::Area()), 2500);

    // Wholly outside the region's bounds.
    const auto far = MakeObject(MapObjectType::KPolygon, { Square(300, 300, 400, 400) });
    // Made non-null again so the test can see the outside case clear it.
    clipped = MakeObject(MapObjectType::KPoint, { });
    EXPECT_TRUE(far->Clip(region, clipped, nullptr, false));
    EXPECT_EQ(clipped, nullptr);
    // Within the bounds but outside the triangle: nothing is left either.
    const auto corner = MakeObject(MapObjectType::KPolygon, { Square(150, 150, 190, 190) });
    EXPECT_TRUE(corner->Clip(region, clipped, nullptr, false));
    EXPECT_EQ(clipped, nullptr);

    // Points are tested against the outline; lines only against the bounds.
    EXPECT_FALSE(MakeObject(MapObjectType::KPoint, { { OutlinePoint(20, 20) } })->Clip(region, clipped, nullptr, false));
    // (20,20) lies in the triangle, so false; (150,150) is outside the triangle though inside its
    // bounds, so true. The line at (150,150) passes the bounds test and is not clipped, so false.
    EXPECT_TRUE(MakeObject(MapObjectType::KPoint, { { OutlinePoint(150, 150) } })->Clip(region, clipped, nullptr, false));
    EXPECT_FALSE(MakeObject(MapObjectType::KLine, { { OutlinePoint(150, 150), OutlinePoint(180, 190) } })
                     ->Clip(region, clipped, nullptr, false));
    }

TEST(MapObjectGeometry, ClipRasterCutsBitmapAndPlacesIt)
    {
    // Each sample equals its index, so a value gives its source position: value = row × 10 +
    // column.
    std::vector<int> samples(100);
    for (int i = 0; i < 100; i++)
        samples[size_t(i)] = i;
    // Ten by ten pixels at (2000, 3000) cover x 2000 to 3000 and y 3000 to 4000 in map units.
    const auto raster = MakeRaster(K16BitMonoBitmap, 10, 10, samples, 2000, 3000);
    std::unique_ptr<MapObject> clipped;
    // x from 2.5 to 6 pixels: whole pixels 2 to 5 are covered in part, 1 by the widening to whole pixels.
    ASSERT_TRUE(raster->Clip(Rect(2250, 3000, 2600, 4000), clipped, nullptr, false));
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Type(), MapObjectType::KArray);
    ExpectSameIdentity(*clipped, *raster, 9);
    const Bitmap* bitmap = clipped->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    // Width 5 is source columns 1 to 5; all 10 rows survive because the rectangle spans the whole
    // y range.
    ASSERT_EQ(bitmap->Width(), 5);
    ASSERT_EQ(bitmap->Height(), 10);
    // Byte 1 is the low byte of the first 16-bit sample (high byte first), which holds the value 1
    // of source column 1.
    EXPECT_EQ(bitmap->Data()[1], 1);        // the first sample is the source's column 1
    // The offset moves by one 100-unit pixel, from 2000 to 2100, to match the first kept column.
    EXPECT_EQ(*clipped->BitmapTransform(), AffineTransform(100, 0, 0, 100, 2100, 3000));
    ASSERT_EQ(clipped->Contours(), 1u);
    EXPECT_TRUE(clipped->ContourByIndex(0).Closed());
    // The outline follows the cut bitmap: 5 pixels from 2100 to 2600, by 3000 to 4000.
    EXPECT_EQ(PointsOf(*clipped, 0), Square(2100, 3000, 2600, 4000));

    // The same through a clip region, and a rectangle that misses the raster.
    ASSERT_TRUE(raster->Clip(ClipRegion(Rect(2250, 3000, 2600, 4000)), clipped, nullptr, false));
    // A rectangular ClipRegion takes the same path as the plain rectangle and gives the same 5
    // columns.
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->Bitmap()->Width(), 5);
    // This rectangle misses the raster's extent entirely, so the clip returns true with nothing
    // left.
    EXPECT_TRUE(raster->Clip(Rect(5000, 5000, 6000, 6000), clipped, nullptr, false));
    EXPECT_EQ(clipped, nullptr);
    }

// Flattening, measures and positions.

TEST(MapObjectGeometry, FlattenOnlyCurvedLinesAndPolygons)
    {
    // A straight line has nothing to flatten and gives null; a point object gives null even when
    // its point is typed as a control.
    EXPECT_EQ(MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(100, 0) } })->Flatten(1), nullptr);
    EXPECT_EQ(MakeObject(MapObjectType::KPoint, { { OutlinePoint(0, 0, PointType::KQuadraticControl) } })->Flatten(1), nullptr);

    // With control (500, 1000), the curve's y(t) = 2t(1 − t) · 1000 peaks at t = 0.5 with 500. The
    // peak check below allows 2 units, the same number passed to Flatten.
    const auto curve = MakeObject(MapObjectType::KPolygon, { { OutlinePoint(0, 0), OutlinePoint(500, 1000, PointType::KQuadraticControl),
                                                               OutlinePoint(1000, 0) } });
    const std::unique_ptr<MapObject> flat = curve->Flatten(2);
    ASSERT_NE(flat, nullptr);
    // The flat copy keeps the source's identity, including id 42, but no curve points.
    EXPECT_FALSE(flat->HasCurves());
    ExpectSameIdentity(*flat, *curve, 42);
    ASSERT_EQ(flat->Contours(), 1u);
    // The one curve is replaced by straight segments, so the contour ends up with more points than
    // the three it started with.
    EXPECT_GT(flat->ContourByIndex(0).Points(), 4u);
    // The curve's top is at (500, 500).
    EXPECT_NEAR(flat->CBox().max.y, 500, 2);
    }

TEST(MapObjectGeometry, AreaAndLengthOnTheEllipsoid)
    {
    // The side of a 0.01° square at the equator in map units.
    const int32_t d = int32_t(std::lround(KMapPerDegree / 100));    // 0.01° on the equator
    const auto anticlockwise = MakeObject(MapObjectType::KPolygon, { Square(0, 0, d, d) });
    Points reversed = Square(0, 0, d, d);
    // Swapping the second and fourth corners reverses the winding; the area must stay the same, so
    // Area does not depend on direction.
    std::swap(reversed[1], reversed[3]);
    const auto clockwise = MakeObject(MapObjectType::KPolygon, { reversed });
    // Primed with 99 so the test sees Area write KErrorNone rather than leave error untouched.
    Result error = 99;
    // 0.01° by 0.01° at the equator: 1113.19 m of longitude by 1105.74 m of latitude.
    EXPECT_NEAR(anticlockwise->Area(error), 1113.19 * 1105.74, 100);
    EXPECT_EQ(error, KErrorNone);
    EXPECT_NEAR(clockwise->Area(error), 1113.19 * 1105.74, 100);
    // Perimeter 2 × (1113.19 + 1105.74) ≈ 4437.86 m, checked to 0.1 m.
    EXPECT_NEAR(anticlockwise->LengthOrPerimeter(error), 2 * (1113.19 + 1105.74), 0.1);
    EXPECT_EQ(error, KErrorNone);

    // One degree of longitude along the equator, 111319.49 m on the ellipsoid.
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(int32_t(std::lround(KMapPerDegree)), 0) } });
    EXPECT_NEAR(line->LengthOrPerimeter(error), 111319.49, 0.05);
    // A line encloses nothing, so its Area is 0.
    EXPECT_EQ(line->Area(error), 0);

    const auto lost = MakeObject(MapObjectType::KPolygon, { Square(0, 0, d, d) }, nullptr);
    // error is reset before each call so that each call's own result is checked.
    error = 0;
    EXPECT_EQ(lost->Area(error), 0);
    EXPECT_EQ(error, KErrorNoProjection);
    error = 0;
    EXPECT_EQ(lost->LengthOrPerimeter(error), 0);
    EXPECT_EQ(error, KErrorNoProjection);

    // A position that the projection cannot take back to degrees is reported, not thrown.
    const auto ortho = std::make_shared<Projection>(String("+proj=ortho +lat_0=0 +lon_0=0 +ellps=WGS84 +units=m +no_defs"));
    // The same failure reaches CenterInDegrees below, which then returns the default point P()
    // with an error.
    const auto beyond = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(320000000, 0) } }, ortho);
    error = 0;
    EXPECT_EQ(beyond->LengthOrPerimeter(error), 0);
    EXPECT_NE(error, KErrorNone);
    error = 0;
    EXPECT_EQ(MakeObject(MapObjectType::KPoint, { { OutlinePoint(320000000, 0) } }, ortho)->CenterInDegrees(error), P());
    EXPECT_NE(error, KErrorNone);
    }

TEST(MapObjectGeometry, CenterOfEachKindAndInDegrees)
    {
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(100, 0), OutlinePoint(100, 300) } });
    // The centre of a line is its mid-length point. The total length is 100 + 300 = 400, so 200
    // along, which is 100 up the second segment: (100, 100).
    EXPECT_EQ(line->Center(), P(100, 100));
    // A point object's centre is its first point; the second contour plays no part.
    const auto point = MakeObject(MapObjectType::KPoint, { { OutlinePoint(7, -9) }, { OutlinePoint(70, 90) } });
    EXPECT_EQ(point->Center(), P(7, -9));
    // A polygon's centre is its centroid: ((0 + 90 + 0) / 3, (0 + 0 + 60) / 3) = (30, 20).
    const auto triangle = MakeObject(MapObjectType::KPolygon, { { OutlinePoint(0, 0), OutlinePoint(90, 0), OutlinePoint(0, 60) } });
    EXPECT_NEAR(triangle->Center().x, 30, 1e-9);
    EXPECT_NEAR(triangle->Center().y, 20, 1e-9);

    const int32_t m = int32_t(std::lround(KMapPerDegree));
    // This square spans 1° to 3° east and, in map units, −1° to +1° of northing; the northing is
    // symmetric about the equator, so the centre is (2°, 0°).
    const auto square = MakeObject(MapObjectType::KPolygon, { Square(m, -m, 3 * m, m) });
    Result error = 99;
    const P centre = square->CenterInDegrees(error);
    EXPECT_EQ(error, KErrorNone);
    EXPECT_NEAR(centre.x, 2, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);

    // Without a projection the centre in degrees is the default point, with KErrorNoProjection.
    EXPECT_EQ(MakeObject(MapObjectType::KPoint, { { OutlinePoint(m, m) } }, nullptr)->CenterInDegrees(error), P());
    EXPECT_EQ(error, KErrorNoProjection);
    }

TEST(MapObjectGeometry, BoundsAndGeometryInDegrees)
    {
    const int32_t m = int32_t(std::lround(KMapPerDegree));
    // The control point reaches furthest north and counts.
    const auto curve = MakeObject(MapObjectType::KPolygon, { { OutlinePoint(-m, 0), OutlinePoint(0, 2 * m, PointType::KQuadraticControl),
                                                               OutlinePoint(m, 0) } });
    Result error = 99;
    // The bounds take the control point at 2m of northing rather than the curve's real peak at m,
    // so max.y is the latitude of 2m.
    const RectFP bounds = curve->BoundsInDegrees(error);
    EXPECT_EQ(error, KErrorNone);
    EXPECT_NEAR(bounds.min.x, -1, 1e-6);
    EXPECT_NEAR(bounds.max.x, 1, 1e-6);
    EXPECT_NEAR(bounds.min.y, 0, 1e-6);
    EXPECT_NEAR(bounds.max.y, 1.9996, 1e-3);   // 2° of Mercator northing is a little less than 2° of latitude

    // Every position is converted, and the former control point becomes an on-curve point at the
    // same latitude as the bounds' top.
    const Geometry g = curve->GeometryInDegrees(error);
    EXPECT_EQ(error, KErrorNone);
    EXPECT_EQ(g.coordType, CoordType::KDegrees);
    EXPECT_TRUE(g.closed);
    ASSERT_EQ(g.contours.size(), 1u);
    ASSERT_EQ(g.contours[0].size(), 3u);
    EXPECT_NEAR(g.contours[0][1].y, bounds.max.y, 1e-12);
    EXPECT_EQ(g.contours[0][1].type, PointType::KOnCurve);
    // Open lines give an open geometry.
    EXPECT_FALSE(MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(m, m) } })->GeometryInDegrees(error).closed);

    // An object with no contours gives an empty rectangle and still reports no error.
    EXPECT_EQ(MakeObject(MapObjectType::KLine, { })->BoundsInDegrees(error), RectFP());
    EXPECT_EQ(error, KErrorNone);
    const auto lost = MakeObject(MapObjectType::KPolygon, { Square(0, 0, 10, 10) }, nullptr);
    EXPECT_EQ(lost->BoundsInDegrees(error), RectFP());
    EXPECT_EQ(error, KErrorNoProjection);
    error = 0;
    // Without a projection the geometry keeps one contour, left empty.
    const Geometry none = lost->GeometryInDegrees(error);
    EXPECT_EQ(error, KErrorNoProjection);
    EXPECT_EQ(none.contours.size(), 1u);
    EXPECT_TRUE(none.contours[0].empty());
    }

// Heights.

TEST(MapObjectGeometry, InterpolatedValueBlendsAroundUnknownSamples)
    {
    // Big-endian samples: -32768 (unknown), 100, 0, 100.
    alignas(short) const uint8_t bytes[] = { 0x80, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x64 };
    // Each case below reads the samples in place as shorts; the arguments give width, height, two
    // layout counts, position, channel and the value meaning unknown.
    const short* samples = reinterpret_cast<const short*>(bytes);
    // One row of unknown and 100: the unknown sample is passed over between them.
    for (double x : { 0.01, 0.25, 0.5, 0.99, 1.0 })
        EXPECT_EQ(InterpolatedValue<short>(samples, 2, 1, 2, 1, x, 0, 0, -32768), 100) << x;
    // Exactly at x = 0 only the unknown sample has weight, so nothing is known and the unknown
    // value comes back.
    EXPECT_EQ(InterpolatedValue<short>(samples, 2, 1, 2, 1, 0, 0, 0, -32768), -32768);
    // Two samples on, the row is 0 then 100, and x 0.25 blends 0.75 · 0 + 0.25 · 100 = 25.
    EXPECT_EQ(InterpolatedValue<short>(samples + 2, 2, 1, 2, 1, 0.25, 0, 0, -32768), 25);
    // As two rows of two: unknown, 100 over 0, 100.
    EXPECT_EQ(InterpolatedValue<short>(samples, 2, 2, 2, 1, 0, 0.5, 0, -32768), 0);
    // At (0, 0.5) the unknown top-left is skipped and the bottom-left 0 decides. Here, at (0.5,
    // 0.5), the top row gives 100 with the unknown skipped and the bottom row blends 0 and 100 to
    // 50; the rows then average to 75.
    EXPECT_EQ(InterpolatedValue<short>(samples, 2, 2, 2, 1, 0.5, 0.5, 0, -32768), 0.5 * 100 + 0.5 * 50);
    // All unknown stays unknown; positions beyond the raster are held at its edge.
    alignas(short) const uint8_t unknown[] = { 0x80, 0x00, 0x80, 0x00 };
    // Both samples are unknown, so there is nothing to blend.
    EXPECT_EQ(InterpolatedValue<short>(reinterpret_cast<const short*>(unknown), 2, 1, 2, 1, 0.5, 0, 0, -32768), -32768);
    // x 7 and y −3 are held at the last column and first row, which holds 100.
    EXPECT_EQ(InterpolatedValue<short>(samples + 2, 2, 1, 2, 1, 7, -3, 0, -32768), 100);

    // Two interleaved channels of 2 x 2 pixels: A 10, 20 / 30, 50 and B unknown, 40 / 60, 80.
    alignas(short) const uint8_t pairs[] = { 0x00, 10, 0x80, 0x00, 0x00, 20, 0x00, 40, 0x00, 30, 0x00, 60, 0x00, 50, 0x00, 80 };
    const short* interleaved = reinterpret_cast<const short*>(pairs);
    // Channel 0 at (0.25, 0.75): the top row gives 10 + 0.25 · 10 = 12.5 and the bottom row 30 +
    // 0.25 · 20 = 35; they are then mixed 0.25 to 0.75.
    EXPECT_DOUBLE_EQ(InterpolatedValue<short>(interleaved, 2, 2, 2, 2, 0.25, 0.75, 0, -32768), 0.25 * 12.5 + 0.75 * 35);
    // Channel 1 at the centre: the unknown top-left is skipped, so the top row is 40; the bottom
    // row blends 60 and 80 to 70.
    EXPECT_DOUBLE_EQ(InterpolatedValue<short>(interleaved, 2, 2, 2, 2, 0.5, 0.5, 1, -32768), 0.5 * 40 + 0.5 * 70);
    }

TEST(MapObjectGeometry, GetHeightFrom16BitRaster)
    {
    // Pixels of 100 map units: 100, 200 / unknown, 400.
    const auto raster = MakeRaster(K16BitMonoBitmap, 2, 2, { 100, 200, -32768, 400 });
    struct Case { P at; bool known; double height; };
    // (50,0) blends 100 and 200. At (0,50) the unknown below is skipped. (100,50) blends 200 over
    // 400 to 300. At (50,50) the top row gives 150 and the bottom row 400. (1e6, −1e6) is held at
    // the top-right 200. (−5,100) is held at the unknown bottom-left, so the lookup fails.
    const Case cases[] = { { P(0, 0), true, 100 }, { P(50, 0), true, 150 }, { P(0, 50), true, 100 }, { P(100, 50), true, 300 },
                           { P(50, 50), true, 0.5 * 150 + 0.5 * 400 }, { P(1e6, -1e6), true, 200 }, { P(-5, 100), false, -32768 } };
    for (const Case& c : cases)
        {
        double height = 0;
        // true asks for 16-bit samples; a failed lookup still writes −32768 to height.
        EXPECT_EQ(raster->GetHeight(c.at, true, nullptr, height), c.known) << c.at.x << "," << c.at.y;
        EXPECT_DOUBLE_EQ(height, c.height) << c.at.x << "," << c.at.y;
        }
    // A transform given by the caller replaces the raster's own inverse.
    const AffineTransform toPixels(0.001, 0, 0, 0.001, 0, 0);
    double height = 0;
    // Scaling by 0.001 puts (500, 0) at pixel x 0.5, giving 150. The raster's own transform would
    // put it at pixel 5, held at the last column with 200.
    EXPECT_TRUE(raster->GetHeight(P(500, 0), true, &toPixels, height));
    EXPECT_DOUBLE_EQ(height, 150);
    // The wrong kind of sample, and an object without a raster.
    EXPECT_FALSE(raster->GetHeight(P(0, 0), false, nullptr, height));
    // Asking for the other kind of sample fails and writes the unknown value.
    EXPECT_EQ(height, -32768);
    // A polygon without a bitmap cannot give a height either, and also writes −32768.
    EXPECT_FALSE(MakeObject(MapObjectType::KPolygon, { Square(0, 0, 10, 10) })->GetHeight(P(0, 0), true, nullptr, height));
    EXPECT_EQ(height, -32768);
    }

TEST(MapObjectGeometry, GetHeightFrom8BitCodes)
    {
    struct Case { int code; bool known; double metres; };
    // The cases fit 100 ft per code from 1 (−1400 ft) to 195 (18000 ft) and 200 ft per code above
    // that, with 0 unknown. For example, 20 gives −1400 + 19 × 100 = 500 ft. 0.3048 turns feet
    // into metres.
    const Case cases[] = { { 20, true, 500 * 0.3048 }, { 0, false, -32768 }, { 1, true, -1400 * 0.3048 },
                           { 195, true, 18000 * 0.3048 }, { 196, true, 18200 * 0.3048 }, { 255, true, 30000 * 0.3048 } };
    for (const Case& c : cases)
        {
        // Pixel 0 holds 7, which is never read, because the lookup is held at pixel 1.
        const auto raster = MakeRaster(K8BitMonoBitmap, 2, 1, { 7, c.code });
        double height = 0;
        // 1.5 pixels is held at the last pixel, 1.
        EXPECT_EQ(raster->GetHeight(P(150, 0), false, nullptr, height), c.known) << c.code;
        // A failed lookup writes −32768 here too.
        EXPECT_DOUBLE_EQ(height, c.metres) << c.code;
        }
    const auto raster = MakeRaster(K8BitMonoBitmap, 2, 1, { 20, 0 });
    double height = 0;
    // 8-bit codes are read from the nearest pixel, not blended: x 49 is pixel 0.49, which rounds
    // to pixel 0 with code 20.
    EXPECT_TRUE(raster->GetHeight(P(49, 0), false, nullptr, height));
    EXPECT_FALSE(raster->GetHeight(P(50, 0), false, nullptr, height));   // the half rounds away from zero
    // Asking for 16-bit samples from an 8-bit raster fails.
    EXPECT_FALSE(raster->GetHeight(P(0, 0), true, nullptr, height));
    }

// Changes in place and copies.

TEST(MapObjectGeometry, ProjectThroughMapTransformAndProjection)
    {
    MapTransform view;
    // Scale 2 with y flipped and offset (640, 6400): (10, 20) goes to (2 · 10 + 640, −2 · 20 +
    // 6400) = (660, 6360).
    view.Transform() = AffineTransform(2, 0, 0, -2, 640, 6400);
    view.Sync();
    ASSERT_EQ(view.ResolutionStep(), 1);
    auto object = MakeObject(MapObjectType::KLine, { { OutlinePoint(10, 20), OutlinePoint(30, 40, PointType::KQuadraticControl),
                                                       OutlinePoint(50, 60) } });
    // The control point is moved like the on-curve points and keeps its type.
    object->Project(view);
    EXPECT_EQ(PointsOf(*object, 0), (Points{ OutlinePoint(660, 6360), OutlinePoint(700, 6320, PointType::KQuadraticControl),
                                             OutlinePoint(740, 6280) }));

    // Scaled degrees (2^21 a degree) to map coordinates.
    auto degrees = MakeObject(MapObjectType::KPoint, { { OutlinePoint(2097152, 0) }, { OutlinePoint(-2097152, 0) } });
    degrees->Project(*WebMercator());
    // 3562224 is KMapPerDegree rounded, 111319.49 × 32.
    EXPECT_EQ(PointsOf(*degrees, 0), (Points{ OutlinePoint(3562224, 0) }));
    EXPECT_EQ(PointsOf(*degrees, 1), (Points{ OutlinePoint(-3562224, 0) }));
    }

TEST(MapObjectGeometry, SmoothLinesAndPolygonsOnly)
    {
    // A dodecagon turns 30° at each corner, gently enough to be curved.
    Points dodecagon;
    // Twelve corners of radius 10000, at 30° steps, rounded to whole map units.
    for (int i = 0; i < 12; i++)
        dodecagon.emplace_back(int32_t(std::lround(10000 * std::cos(i * KPi / 6))), int32_t(std::lround(10000 * std::sin(i * KPi / 6))));
    auto polygon = MakeObject(MapObjectType::KPolygon, { dodecagon });
    polygon->Smooth();
    const Points smoothed = PointsOf(*polygon, 0);
    // 25 = 12 × 2 + 1 points, with a control point at index 1 and the last point back on the first
    // corner.
    ASSERT_EQ(smoothed.size(), 25u);
    EXPECT_EQ(smoothed[1].type, PointType::KQuadraticControl);
    EXPECT_EQ(smoothed[24], dodecagon[0]);

    // An object of on-curve points keeps the positions without the types.
    auto onCurve = std::make_unique<COnCurveMapObject>(RefCountedString("roads"), MapObjectType::KLine, nullptr, 1, 0);
    // This object holds on-curve points only, so smoothing can add positions but not control
    // points.
    OnCurveContour& contour = onCurve->AppendContour();
    for (const OutlinePoint& p : dodecagon)
        contour.AppendPoint(p);
    onCurve->Smooth();
    const Points plain = PointsOf(*onCurve, 0);
    ASSERT_GT(plain.size(), dodecagon.size());
    EXPECT_EQ(plain[0], dodecagon[0]);
    // Every output point is on-curve, even where the other object would get a control point.
    for (const OutlinePoint& p : plain)
        EXPECT_EQ(p.type, PointType::KOnCurve);

    // A square needs no smoothing, and a point object is never smoothed.
    auto square = MakeObject(MapObjectType::KPolygon, { Square(0, 0, 100, 100) });
    square->Smooth();
    // The square's 90° corners are left unchanged.
    EXPECT_EQ(PointsOf(*square, 0), Square(0, 0, 100, 100));
    auto points = MakeObject(MapObjectType::KPoint, { dodecagon });
    points->Smooth();
    // A point object keeps its points exactly as given.
    EXPECT_EQ(PointsOf(*points, 0), dodecagon);
    }

TEST(MapObjectGeometry, OffsetMovesEveryPointAndStopsAtTheEnds)
    {
    // The second contour sits 5 from the int32 limits, so an offset of (10, −20) would run past
    // them; the result is held at INT32_MAX and INT32_MIN instead of wrapping.
    auto object = MakeObject(MapObjectType::KLine, { { OutlinePoint(1, 2), OutlinePoint(3, 4, PointType::KCubicControl) },
                                                     { OutlinePoint(INT32_MAX - 5, INT32_MIN + 5) } });
    object->Offset(10, -20);
    // Control points move with the others and keep their type.
    EXPECT_EQ(PointsOf(*object, 0), (Points{ OutlinePoint(11, -18), OutlinePoint(13, -16, PointType::KCubicControl) }));
    EXPECT_EQ(PointsOf(*object, 1), (Points{ OutlinePoint(INT32_MAX, INT32_MIN) }));

    auto onCurve = std::make_unique<COnCurveMapObject>(RefCountedString("roads"), MapObjectType::KPoint, nullptr, 1, 0);
    onCurve->AppendContour().AppendPoint(OutlinePoint(-1, -1));
    // The on-curve object applies the same offset to its point.
    onCurve->Offset(-3, 5);
    EXPECT_EQ(PointsOf(*onCurve, 0), (Points{ OutlinePoint(-4, 4) }));
    }

TEST(MapObjectGeometry, InterpolateMakesOnCurveObjectWithoutId)
    {
    const auto polygon = MakeObject(MapObjectType::KPolygon, { { OutlinePoint(0, 0), OutlinePoint(100, 0), OutlinePoint(100, 0),
                                                                 OutlinePoint(100, 50) } });
    // The interpolated copy holds on-curve points only and keeps the source's identity except its
    // id, which becomes 0.
    const std::unique_ptr<MapObject> dense = polygon->Interpolate(30);
    ASSERT_NE(dense, nullptr);
    EXPECT_FALSE(dense->ContourByIndex(0).HasOutlinePoints());
    ExpectSameIdentity(*dense, *polygon, 0);
    ASSERT_EQ(dense->Contours(), 1u);
    EXPECT_TRUE(dense->ContourByIndex(0).Closed());
    const Points points = PointsOf(*dense, 0);
    // Grid crossings at 30, 60 and 90 along x; the repeated corner stays.
    const Points run = { OutlinePoint(0, 0), OutlinePoint(30, 0), OutlinePoint(60, 0), OutlinePoint(90, 0),
                         OutlinePoint(100, 0), OutlinePoint(100, 0) };
    // The run is searched for anywhere in the output, so points added on the other edges don't
    // affect the check; both copies of the corner must still be there.
    EXPECT_NE(std::search(points.begin(), points.end(), run.begin(), run.end()), points.end());

    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(0, 100) } });
    // A line's interpolated contour stays open.
    EXPECT_FALSE(line->Interpolate(30)->ContourByIndex(0).Closed());
    }

// The public geometry with map objects.

TEST(MapObjectGeometry, GeometryFromObjectTakesEveryPositionOnCurve)
    {
    const auto curve = MakeObject(MapObjectType::KPolygon, { { OutlinePoint(0, 0), OutlinePoint(50, 100, PointType::KQuadraticControl),
                                                               OutlinePoint(100, 0) } });
    const Geometry g(*curve);
    // Built directly from an object, the geometry stays in map coordinates.
    EXPECT_EQ(g.coordType, CoordType::KMap);
    EXPECT_TRUE(g.closed);
    ASSERT_EQ(g.contours.size(), 1u);
    // The control point's position is kept as a plain point.
    EXPECT_EQ(g.contours[0], (std::vector<OutlinePointFP>{ OutlinePointFP(0, 0), OutlinePointFP(50, 100), OutlinePointFP(100, 0) }));
    EXPECT_FALSE(Geometry(*MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(1, 1) } })).closed);
    // A raster's outline is closed, so its geometry is too.
    EXPECT_TRUE(Geometry(*MakeRaster(K16BitMonoBitmap, 1, 1, { 0 })).closed);
    }

TEST(MapObjectGeometry, ClipWithGeometryInDegrees)
    {
    const int32_t m = int32_t(std::lround(KMapPerDegree));
    const auto square = MakeObject(MapObjectType::KPolygon, { Square(0, 0, 2 * m, 2 * m) });
    Geometry left(RectFP(-1, -1, 1, 3), CoordType::KDegrees);

    // The result is the part of the square not covered by the rectangle: x from 1° to 2° and
    // latitude from 0 up to 2m converted, 1.9996°.
    const Geometry right = left.Clip(ClipOperation::KDifference, *square);
    EXPECT_EQ(right.coordType, CoordType::KDegrees);
    EXPECT_TRUE(right.closed);
    ASSERT_EQ(right.contours.size(), 1u);
    ASSERT_EQ(right.contours[0].size(), 4u);
    // Each running bound starts past any value it can take.
    double minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (const OutlinePointFP& p : right.contours[0])
        {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        }
    EXPECT_NEAR(minX, 1, 1e-6);
    EXPECT_NEAR(maxX, 2, 1e-6);
    EXPECT_NEAR(minY, 0, 1e-6);
    EXPECT_NEAR(maxY, 1.9996, 1e-3);

    // Nothing left, no projection, an open geometry: the empty geometry.
    const Geometry all(RectFP(-5, -5, 5, 5), CoordType::KDegrees);
    const auto isEmpty = [](const Geometry& g)
        {
        // The empty geometry is one empty contour, in map coordinates, open.
        return g.contours.size() == 1 && g.contours[0].empty() && g.coordType == CoordType::KMap && !g.closed;
        };
    // This rectangle covers the whole square, so nothing remains.
    EXPECT_TRUE(isEmpty(all.Clip(ClipOperation::KDifference, *square)));
    EXPECT_TRUE(isEmpty(left.Clip(ClipOperation::KDifference, *MakeObject(MapObjectType::KPolygon, { Square(0, 0, m, m) }, nullptr))));
    // With the geometry open, clipping an area object gives the empty geometry.
    left.closed = false;
    EXPECT_TRUE(isEmpty(left.Clip(ClipOperation::KDifference, *square)));
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.push_back(MakeObject(MapObjectType::KPolygon, { Square(0, 0, 2 * m, 2 * m) }));
    // With the geometry still open, the list form returns no results at all, rather than one empty
    // result for each object as the closed case below does.
    EXPECT_TRUE(left.Clip(ClipOperation::KDifference, objects).empty());

    // A line object's pieces come back open.
    left.closed = true;
    // A line at a northing of m, from −2° to 2° east; the part inside x −1° to 1° is 2° long.
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(-2 * m, m), OutlinePoint(2 * m, m) } });
    const Geometry inside = left.Clip(ClipOperation::KIntersection, *line);
    EXPECT_FALSE(inside.closed);
    ASSERT_EQ(inside.contours.size(), 1u);
    ASSERT_EQ(inside.contours[0].size(), 2u);
    EXPECT_NEAR(std::fabs(inside.contours[0][1].x - inside.contours[0][0].x), 2, 1e-6);
    }

TEST(MapObjectGeometry, CallbackFormsConvertOncePerProjectionAndGiveEmptyAnswers)
    {
    const int32_t m = int32_t(std::lround(KMapPerDegree));
    // In plate carrée, m map units correspond to one degree here, as the nearest points checked
    // below show.
    const auto plateCarree = std::make_shared<Projection>(String(KPlateCarreeProj4Text));
    // Reaches 89.9995° north, where Web Mercator refuses; plate carrée takes it.
    Geometry g(RectFP(-1, -1, 1, 89.9995), CoordType::KDegrees);
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.push_back(MakeObject(MapObjectType::KPolygon, { Square(0, 0, m / 2, m / 2) }, plateCarree));
    objects.push_back(nullptr);
    objects.push_back(MakeObject(MapObjectType::KPolygon, { Square(0, 0, m / 2, m / 2) }));
    objects.push_back(MakeObject(MapObjectType::KPolygon, { Square(0, 0, m / 2, m / 2) }, nullptr));
    objects.push_back(MakeObject(MapObjectType::KPolygon, { Square(4 * m, 0, 5 * m, m / 100) }, plateCarree));
    objects.push_back(MakeObject(MapObjectType::KLine, { { OutlinePoint(0, -2 * m), OutlinePoint(0, 2 * m) } }, plateCarree));

    using T = PathIntersectionType;
    // Each slot is answered on its own. The null object, the Web Mercator object that cannot take
    // this geometry, and the object without a projection all give KNotComputed.
    EXPECT_EQ(g.IntersectionType(objects), (std::vector<T>{ T::KContainsOther, T::KNotComputed, T::KNotComputed, T::KNotComputed,
                                                           T::KApart, T::KCrossing }));
    EXPECT_EQ(g.IntersectionType(*objects[2]), T::KNotComputed);
    // The single-object form agrees with the list form for slots 2 and 0.
    EXPECT_EQ(g.IntersectionType(*objects[0]), T::KContainsOther);

    const std::vector<IntersectionResult> info = g.IntersectionInfo(objects);
    ASSERT_EQ(info.size(), 6u);
    EXPECT_EQ(info[4].type, T::KApart);
    // From x = 1° to x = 4° along the equator.
    EXPECT_NEAR(info[4].nearest.x, 1, 1e-6);
    EXPECT_NEAR(info[4].otherNearest.x, 4, 1e-6);
    // 3° along the equator, 3 × 111319.49 m.
    EXPECT_NEAR(info[4].distance, 3 * 111319.49, 1);
    // Uncomputed slots carry zero distance and default points.
    EXPECT_EQ(info[2].type, T::KNotComputed);
    EXPECT_EQ(info[2].distance, 0);
    EXPECT_EQ(info[2].nearest, P());

    const std::vector<Geometry> clipped = g.Clip(ClipOperation::KIntersection, objects);
    ASSERT_EQ(clipped.size(), 6u);
    EXPECT_EQ(clipped[0].coordType, CoordType::KDegrees);
    // The intersection with the 0° to 0.5° square is that square, four corners.
    EXPECT_EQ(clipped[0].contours[0].size(), 4u);
    // Slots 1 to 3 are not computed, and slot 4 lies apart, so all four are empty.
    for (size_t i : { 1, 2, 3, 4 })
        EXPECT_TRUE(clipped[i].contours[0].empty()) << i;
    // The line's piece comes back open, with its two end points.
    EXPECT_FALSE(clipped[5].closed);
    EXPECT_EQ(clipped[5].contours[0].size(), 2u);

    unsigned calls = 0;
    // The callback form gets each object by index, called once per index: four calls for four
    // entries.
    const std::vector<T> types = g.IntersectionType([&](unsigned aIndex) -> const MapObject*
        {
        calls++;
        // Odd indices give the crossing line, even ones the square that lies apart.
        return objects[aIndex % 2 ? 5 : 4].get();
        }, 4);
    EXPECT_EQ(calls, 4u);
    EXPECT_EQ(types, (std::vector<T>{ T::KApart, T::KCrossing, T::KApart, T::KCrossing }));
    }

TEST(MapObjectGeometry, IntersectionInfoInDegreesAndMetres)
    {
    const int32_t m = int32_t(std::lround(KMapPerDegree));
    Geometry point;
    point.coordType = CoordType::KDegrees;
    point.AppendPoint(0, 0);
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(m, -m), OutlinePoint(m, m) } });
    // The line's nearest point to (0, 0) is (1°, 0), one degree of equator away, 111319.49 m.
    const IntersectionResult info = point.IntersectionInfo(*line);
    EXPECT_EQ(info.type, PathIntersectionType::KApart);
    EXPECT_NEAR(info.nearest.x, 0, 1e-9);
    EXPECT_NEAR(info.nearest.y, 0, 1e-9);
    EXPECT_NEAR(info.otherNearest.x, 1, 1e-6);
    EXPECT_NEAR(info.otherNearest.y, 0, 1e-6);
    EXPECT_NEAR(info.distance, 111319.49, 0.05);

    const auto lost = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(m, m) } }, nullptr);
    // Without a projection no answer is computed and the distance stays 0.
    const IntersectionResult none = point.IntersectionInfo(*lost);
    EXPECT_EQ(none.type, PathIntersectionType::KNotComputed);
    EXPECT_EQ(none.distance, 0);
    }

TEST(MapObjectGeometry, EnvelopeInDegreesClosedOnlyForAreas)
    {
    const int32_t m = int32_t(std::lround(KMapPerDegree));
    const auto line = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(m, 0) } });
    // The envelope of a line comes back open, like the line, and in degrees.
    const Geometry around = Geometry::Envelope(*line, 1000);
    EXPECT_EQ(around.coordType, CoordType::KDegrees);
    EXPECT_FALSE(around.closed);
    ASSERT_FALSE(around.contours[0].empty());
    double minX = 9, maxX = -9, maxY = -9;
    for (const OutlinePointFP& p : around.contours[0])
        {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        }
    // 1000 projected metres are 0.008983° at the equator.
    EXPECT_NEAR(minX, -0.008983, 1e-5);
    EXPECT_NEAR(maxX, 1.008983, 1e-5);
    // The line lies on the equator, so the envelope's top is only the 1000-metre margin above it.
    EXPECT_NEAR(maxY, 0.008983, 1e-5);

    // A polygon's envelope is closed.
    EXPECT_TRUE(Geometry::Envelope(*MakeObject(MapObjectType::KPolygon, { Square(0, 0, m, m) }), 10).closed);
    const auto lost = MakeObject(MapObjectType::KLine, { { OutlinePoint(0, 0), OutlinePoint(m, 0) } }, nullptr);
    // Without a projection the empty geometry, in map coordinates, comes back.
    const Geometry none = Geometry::Envelope(*lost, 10);
    EXPECT_TRUE(none.contours[0].empty());
    EXPECT_EQ(none.coordType, CoordType::KMap);
    }
