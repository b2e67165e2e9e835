/*
 * Tests of the map view: how it is built from a data set, its transform, pixel size, scale limits
 * and zooms, rotation, centring, panning, area fitting and resizing, and when its compiled style
 * goes out of date. Most tests build a fresh 400 by 300 pixel view over a Web Mercator data set
 * whose extent has the same 4:3 shape, so a new view shows that extent exactly. Positions are
 * checked by converting map points to display pixels with Display. Each test reads the view's
 * state after a sequence of calls, and later expectations depend on the state that earlier calls
 * in the same test left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/result.h"
#include "geometry/geometry.h"
#include "render/map.h"
#include "render/notice_manager.h"
#include "render_test_support.h"
#include "style/draw_param.h"
#include "style/map_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A Web Mercator main map of about 400 km by 300 km around the origin. */
const Rect KExtent(-6400000, -4800000, 6400000, 4800000);

// Builds a data set whose main database uses Web Mercator over the given extent, KExtent by
// default.
std::shared_ptr<FrameworkMapDataSet> MercatorDataSet(const Rect& aExtent = KExtent)
    {
    return NewDataSet(NewMainDb(WebMercator(), aExtent));
    }

// Converts a map point to display pixels, passing null for the optional last argument.
Point2<double> Display(const CMap& aMap, double aX, double aY)
    {
    return aMap.MapCoordinatesToDisplayPixels(Point2<double>(aX, aY), nullptr);
    }

} // namespace

// A negative width is stored as 0, and the test expects the view to keep its starting transform
// rather than fitting the extent to a view with no width.
TEST(MapView, AViewWithoutWidthKeepsItsFirstTransform)
    {
    const CMap map(MercatorDataSet(), -5, 300);
    EXPECT_EQ(map.Width(), 0);
    EXPECT_EQ(map.Height(), 300);
    // The identity reflected in y: half a pixel per metre, so 1000 / 0.5 / (0.5 x 0.3528 mm).
    const AffineTransform& t = map.MapTransform().Transform();
    // The values below are the view's defaults, checked before anything else changes the view.
    EXPECT_EQ(t, AffineTransform(1, 0, 0, -1, 0, 0));
    EXPECT_EQ(map.ScaleDenominator(), 11339);
    // Per the following test of scales in view, 11339 is rounded to two significant figures,
    // giving 11000.
    EXPECT_EQ(map.ScaleDenominatorInView(), 11000);
    EXPECT_EQ(map.PixelSize(), 0.5);
    EXPECT_EQ(map.MinScale(), 100);
    EXPECT_EQ(map.MaxScale(), 1000000000);
    EXPECT_EQ(map.LabelUpVector(), Point2<double>(0, 1));
    EXPECT_DOUBLE_EQ(map.LightVector()[1], 1 / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(map.ExtrusionVector()[2], 4 / std::sqrt(17.0));
    EXPECT_FALSE(map.NightMode());
    EXPECT_FALSE(map.Monochrome());
    EXPECT_EQ(map.StyleSheets().size(), 1u);
    // A null data set is rejected by throwing a Result.
    EXPECT_THROW(CMap(nullptr, 10, 10), Result);
    }

TEST(MapView, AViewDrawsWithItsDataSetsEngine)
    {
    const std::shared_ptr<FrameworkMapDataSet> dataSet = MercatorDataSet();
    const CMap map(dataSet, 400, 300);
    ASSERT_NE(map.Engine(), nullptr);
    // The view uses the same engine object as its data set; it does not have one of its own.
    EXPECT_EQ(map.Engine(), dataSet->Engine()->m_engine);

    // A data set made empty, without an engine, has nothing to draw with.
    try
        {
        // The data set is built from null, so it has no engine, and the constructor must throw
        // before FAIL is reached.
        CMap(std::make_shared<FrameworkMapDataSet>(nullptr), 10, 10);
        FAIL();
        }
    catch (Result r)
        {
        EXPECT_EQ(r, Result(KErrorInvalidParameter));
        }
    }

TEST(MapView, ANewViewShowsTheWholeMap)
    {
    // The 12.8e6 by 9.6e6 extent has the 4:3 shape of a 400 by 300 view, so it fills both width
    // and height exactly.
    const CMap map(MercatorDataSet(), 400, 300);
    // The extent's centre in the middle, the extent filling the view's width or height.
    const Point2<double> centre = Display(map, 0, 0);
    EXPECT_NEAR(centre.x, 200, 1e-6);
    EXPECT_NEAR(centre.y, 150, 1e-6);
    // The extent's top-left corner, minimum x and maximum y, lands on display pixel (0, 0) because
    // y is flipped.
    const Point2<double> corner = Display(map, KExtent.min.x, KExtent.max.y);
    EXPECT_NEAR(corner.x, 0, 1e-6);
    EXPECT_NEAR(corner.y, 0, 1e-6);
    const RectFP area = map.ViewAreaInMapCoordinates(nullptr);
    EXPECT_NEAR(area.min.x, KExtent.min.x, 1e-3);
    EXPECT_NEAR(area.max.y, KExtent.max.y, 1e-3);
    }

TEST(MapView, PixelSizeAndScaleLimits)
    {
    CMap map(MercatorDataSet(), 400, 300);
    const double scale = map.ScaleDenominator();
    // The pixel size is clamped to the range 1/256 to 256; 0.001 is raised to 0.00390625 and 1000
    // is lowered to 256.
    map.SetPixelSize(0.001);
    EXPECT_EQ(map.PixelSize(), 0.00390625);
    map.SetPixelSize(1000);
    EXPECT_EQ(map.PixelSize(), 256);
    // A NaN pixel size ends up at the lower limit.
    map.SetPixelSize(std::nan(""));
    EXPECT_EQ(map.PixelSize(), 0.00390625);
    // Doubling the pixel size from 0.5 to 1 halves the scale denominator, which is then rounded.
    map.SetPixelSize(1);
    EXPECT_EQ(map.ScaleDenominator(), std::round(scale / 2));

    struct Case { double min, max, wantMin, wantMax; };
    // Each case lists the requested limits and the expected result. A minimum below 100 is raised
    // to 100, and a maximum of zero, negative or NaN becomes 1e9. Both limits are capped at 1e9. A
    // maximum below the minimum is raised to the minimum, so 5000 and 1000 give 5000 and 5000.
    const Case cases[] = { { 50, 0, 100, 1e9 }, { 5000, 1000, 5000, 5000 }, { 2e9, 3e9, 1e9, 1e9 }, { 300, -1, 300, 1e9 },
                           { std::nan(""), std::nan(""), 100, 1e9 }, { 200, 4000, 200, 4000 } };
    for (const Case& c: cases)
        {
        map.SetScaleLimits(c.min, c.max);
        EXPECT_EQ(map.MinScale(), c.wantMin) << c.min << " " << c.max;
        EXPECT_EQ(map.MaxScale(), c.wantMax) << c.min << " " << c.max;
        }
    }

TEST(MapView, ZoomsStayWithinTheLimits)
    {
    CMap map(MercatorDataSet(), 400, 300);
    const Point2<double> centre = map.ViewCenterInMapCoordinates(nullptr);
    // 20 lies below the default minimum of 100, so the zoom stops at 100 and leaves the view
    // centre where it was.
    map.SetScale(20);
    EXPECT_EQ(map.ScaleDenominator(), 100);
    // About the view centre.
    const Point2<double> after = map.ViewCenterInMapCoordinates(nullptr);
    EXPECT_NEAR(after.x, centre.x, 1e-6);
    EXPECT_NEAR(after.y, centre.y, 1e-6);

    // A factor not above 1e-7 is no zoom at all.
    map.SetScale(5e12);
    EXPECT_EQ(map.ScaleDenominator(), 100);
    map.SetScale(1e6);
    map.SetScale(5e12);
    EXPECT_EQ(map.ScaleDenominator(), 1e9);
    map.SetScaleLimits(1000, 50000);
    map.SetScale(30000);
    EXPECT_EQ(map.ScaleDenominator(), 30000);
    // A zoom factor of 1000 would take 30000 down to 30, so the result is clamped to the minimum
    // of 1000. Factor 0.001 from 1000 would give 1e6, clamped to the maximum of 50000.
    map.RotateAndZoom(0, 1000, 10, 10);
    EXPECT_EQ(map.ScaleDenominator(), 1000);
    map.RotateAndZoom(0, 0.001, 10, 10);
    EXPECT_EQ(map.ScaleDenominator(), 50000);
    // Factors of nothing and no number change nothing.
    const AffineTransform before = map.MapTransform().Transform();
    // A zoom factor of zero or NaN, and a negative scale, leave the transform exactly as it was.
    map.RotateAndZoom(0, 0, 10, 10);
    map.RotateAndZoom(0, std::nan(""), 10, 10);
    map.SetScale(-5);
    EXPECT_EQ(map.MapTransform().Transform(), before);
    // The zoom keeps the display point where it was.
    const Point2<double> fixed = map.DisplayPixelsToMapCoordinates(Point2<double>(30, 40), nullptr);
    // A factor of 2 halves the denominator from 50000 to 25000, and the map point under display
    // pixel (30, 40) stays under that pixel after the rotation as well.
    map.RotateAndZoom(0.5, 2, 30, 40);
    EXPECT_EQ(map.ScaleDenominator(), 25000);
    const Point2<double> shown = Display(map, fixed.x, fixed.y);
    EXPECT_NEAR(shown.x, 30, 1e-6);
    EXPECT_NEAR(shown.y, 40, 1e-6);
    }

TEST(MapView, ScaleInViewHasTwoSignificantFigures)
    {
    // At the equator Web Mercator is undistorted, so the scale in view is the scale rounded.
    CMap map(MercatorDataSet(), 400, 300);
    // Centring on the origin puts the view on the equator, where the distortion factor is 1.
    map.SetViewCenter(Point2<double>(0, 0), CoordType::KMap, Point2<double>(), false, nullptr);
    struct Case { double scale; int32_t inView; };
    // Each case pairs a scale with the expected value rounded to two significant figures: 12345
    // gives 12000, 2449 gives 2400, 99999 gives 100000, and values that already have two figures,
    // such as 150, stay the same.
    const Case cases[] = { { 12345, 12000 }, { 150, 150 }, { 100, 100 }, { 1000, 1000 }, { 99999, 100000 }, { 2449, 2400 } };
    for (const Case& c: cases)
        {
        map.SetScale(c.scale);
        EXPECT_EQ(map.ScaleDenominator(), c.scale);
        EXPECT_EQ(map.ScaleDenominatorInView(), c.inView) << c.scale;
        }
    // The pixel size moves the scale past the limits, which only zooms obey.
    map.SetScale(100);
    // Setting the pixel size is not a zoom, so it can take the scale to 99, below the minimum of
    // 100. The scale in view is clamped back to at least 100: 101 shows as 100, but 99 stays 99.
    map.SetPixelSize(0.5 * 100 / 99);
    EXPECT_EQ(map.ScaleDenominator(), 99);
    EXPECT_EQ(map.ScaleDenominatorInView(), 99);
    map.SetPixelSize(0.5 * 100 / 101);
    EXPECT_EQ(map.ScaleDenominator(), 101);
    EXPECT_EQ(map.ScaleDenominatorInView(), 100);

    // At 60 degrees north a metre of ground is about two projected metres.
    map.SetPixelSize(0.5);
    map.SetViewCenter(Point2<double>(10, 60), CoordType::KDegrees, Point2<double>(), false, nullptr);
    // The factor is the mean of the x and y distortion at the display centre, (200, 150),
    // converted to degrees. The view's DistortionFactor must equal this same value.
    const Point2<double> distortion = WebMercator()->DistortionAtPoint(map.ConvertPoint(Point2<double>(200, 150), CoordType::KDisplay,
                                                                                         CoordType::KDegrees, nullptr));
    const double factor = (distortion.x + distortion.y) / 2;
    EXPECT_NEAR(factor, 2, 0.01);
    EXPECT_DOUBLE_EQ(map.DistortionFactor(), factor);
    map.SetScale(50000);
    // Scale in view is the scale divided by the distortion factor: 50000 / 2 = 25000. Setting the
    // scale in view multiplies by the factor and rounds, so 40000 gives about 80000.
    EXPECT_EQ(map.ScaleDenominatorInView(), 25000);
    map.SetScaleDenominatorInView(40000);
    EXPECT_EQ(map.ScaleDenominator(), std::round(40000 * factor));
    EXPECT_EQ(map.ScaleDenominatorInView(), 40000);
    }

TEST(MapView, ViewsOfMapsWithoutProjectionAreUndistorted)
    {
    auto db = std::make_unique<TestDataBase>();
    // Without a projection, no distortion can be worked out, so the factor is 1 and the scale in
    // view is only rounded.
    db->SetProjection(nullptr);
    db->SetExtent(KExtent);
    CMap map(NewDataSet(std::move(db)), 400, 300);
    EXPECT_EQ(map.DistortionFactor(), 1);
    map.SetScale(12345);
    EXPECT_EQ(map.ScaleDenominatorInView(), 12000);
    }

TEST(MapView, ZoomLevels)
    {
    CMap map(MercatorDataSet(), 400, 300);
    // 72/96 gives a pixel size of 0.75.
    map.SetPixelSize(72.0 / 96);
    // The zoom-level formulas of 256-pixel tiles with the view's pixel size.
    EXPECT_DOUBLE_EQ(map.ScaleDenominatorFromZoomLevel(0, 256), 40075016.69 / (256 * 0.75 / 2834.6456692913384));
    // The zoom level divides by 0.69314718, not quite ln 2.
    EXPECT_NEAR(map.ZoomLevelFromScaleDenominator(map.ScaleDenominatorFromZoomLevel(13.25, 256), 256), 13.25, 1e-7);
    // Snapping rounds to the nearest whole zoom level, 12.4 to 12 and 16.6 to 17, and sets the
    // rounded scale of that level.
    map.SetScale(map.ScaleDenominatorFromZoomLevel(12.4, 256));
    map.SnapToNearestZoomLevel(256);
    EXPECT_EQ(map.ScaleDenominator(), std::round(map.ScaleDenominatorFromZoomLevel(12, 256)));
    map.SetScale(map.ScaleDenominatorFromZoomLevel(16.6, 256));
    map.SnapToNearestZoomLevel(256);
    EXPECT_EQ(map.ScaleDenominator(), std::round(map.ScaleDenominatorFromZoomLevel(17, 256)));
    }

TEST(MapView, Rotation)
    {
    CMap map(MercatorDataSet(), 400, 300);
    struct Case { double set, want; };
    // Angles are reduced to the range [0, 360): -90 becomes 270, 720 and -720 become 0, and -180
    // becomes 180. Tiny angles such as 1e-9 are kept rather than rounded to zero.
    const Case cases[] = { { -90, 270 }, { 720, 0 }, { 45, 45 }, { 359.5, 359.5 }, { -720, 0 }, { 180, 180 }, { -180, 180 }, { 1e-9, 1e-9 } };
    for (const Case& c: cases)
        {
        map.SetRotationDegrees(c.set);
        EXPECT_NEAR(map.RotationDegrees(), c.want, 1e-9) << c.set;
        EXPECT_LT(map.RotationDegrees(), 360);
        }
    // About the view centre, which stays where it is; the scale is kept.
    const double scale = map.ScaleDenominator();
    const Point2<double> centre = map.ViewCenterInMapCoordinates(nullptr);
    // Setting the rotation turns the view about its centre, so the centre stays at display (200,
    // 150) and the scale stays the same.
    map.SetRotationDegrees(30);
    const Point2<double> shown = Display(map, centre.x, centre.y);
    EXPECT_NEAR(shown.x, 200, 1e-6);
    EXPECT_NEAR(shown.y, 150, 1e-6);
    EXPECT_EQ(map.ScaleDenominator(), scale);
    // North is up: a point north of the centre shows up and to the right when the map turns clockwise.
    const Point2<double> north = Display(map, centre.x, centre.y + 100000);
    EXPECT_GT(north.x, 200);
    EXPECT_LT(north.y, 150);
    // The view is turned about display point (0, 0), and the angle given is the new absolute
    // rotation, not an amount added to the old one.
    map.SetRotationDegreesAt(90, 0, 0);
    EXPECT_NEAR(map.RotationDegrees(), 90, 1e-9);
    }

TEST(MapView, CentringAndPanning)
    {
    CMap map(MercatorDataSet(), 400, 300);
    map.SetScale(50000);
    map.SetViewCenter(Point2<double>(1000, 2000), CoordType::KMap, Point2<double>(), false, nullptr);
    Point2<double> shown = Display(map, 1000, 2000);
    EXPECT_NEAR(shown.x, 200, 1e-6);
    EXPECT_NEAR(shown.y, 150, 1e-6);
    // The offset is a fraction of the view size from the centre, so (-0.5, -0.5) puts the point at
    // 200 - 0.5 × 400 = 0 and 150 - 0.5 × 300 = 0.
    map.SetViewCenter(Point2<double>(1000, 2000), CoordType::KMap, Point2<double>(-0.5, -0.5), false, nullptr);
    shown = Display(map, 1000, 2000);
    EXPECT_NEAR(shown.x, 0, 1e-6);
    EXPECT_NEAR(shown.y, 0, 1e-6);
    // The map point under display x 100 moves to 200 + 0.5 × 400 = 400, a shift of 300, so map x
    // 1000, which was at display 0, moves to 300.
    map.SetViewCenter(Point2<double>(100, 100), CoordType::KDisplay, Point2<double>(0.5, 0.5), false, nullptr);
    EXPECT_NEAR(Display(map, 1000, 2000).x, 300, 1e-6);

    // Clamped to the extent, each axis on its own.
    map.SetViewCenter(Point2<double>(9e6, 100), CoordType::KMap, Point2<double>(), true, nullptr);
    shown = Display(map, KExtent.max.x, 100);
    EXPECT_NEAR(shown.x, 200, 1e-6);
    EXPECT_NEAR(shown.y, 150, 1e-6);

    // A drag from A to B brings what was at A to B.
    const Point2<double> atA = map.DisplayPixelsToMapCoordinates(Point2<double>(10, 20), nullptr);
    // The start and end of a pan can use different coordinate types; the second pan brings map
    // point (0, 0), given in degrees, to the display centre.
    map.Pan(10, 20, CoordType::KDisplay, 110, 70, CoordType::KDisplay, nullptr);
    shown = Display(map, atA.x, atA.y);
    EXPECT_NEAR(shown.x, 110, 1e-6);
    EXPECT_NEAR(shown.y, 70, 1e-6);
    map.Pan(0, 0, CoordType::KDegrees, 200, 150, CoordType::KDisplay, nullptr);
    shown = Display(map, 0, 0);
    EXPECT_NEAR(shown.x, 200, 1e-6);
    EXPECT_NEAR(shown.y, 150, 1e-6);
    }

TEST(MapView, ViewAreas)
    {
    const std::unique_ptr<CMap> view = NewView(MercatorDataSet(), 400, 300);
    CMap& map = *view;
    // A box of 40 km by 20 km with a margin of 1000 pixels, of which 75 are used on each side.
    Geometry box(RectFP(0, 0, 40000 * 32, 20000 * 32), CoordType::KMap);
    map.SetViewArea(box, 1000, 0, false, nullptr);
    Point2<double> low = Display(map, 0, 0);
    Point2<double> high = Display(map, 40000 * 32, 20000 * 32);
    EXPECT_NEAR(high.x - low.x, 250, 1);
    EXPECT_NEAR((low.x + high.x) / 2, 200, 1e-6);
    EXPECT_NEAR((low.y + high.y) / 2, 150, 1e-6);

    // In degrees, a tall box: its height fills the view.
    Geometry tall;
    tall.coordType = CoordType::KDegrees;
    tall.AppendPoint(1, 1);
    tall.AppendPoint(1.1, 2);
    // This box is ten times taller than wide in degrees, so its height decides the fit and fills
    // all 300 pixels.
    map.SetViewArea(tall, 0, 0, false, nullptr);
    low = map.ConvertPoint(Point2<double>(1, 1), CoordType::KDegrees, CoordType::KDisplay, nullptr);
    high = map.ConvertPoint(Point2<double>(1.1, 2), CoordType::KDegrees, CoordType::KDisplay, nullptr);
    EXPECT_NEAR(low.y - high.y, 300, 1);
    EXPECT_NEAR((low.x + high.x) / 2, 200, 1e-6);

    // A single point: the box of one pixel at 1 : 100,000, fitted, which the minimum scale or the limit stops.
    Geometry point;
    point.AppendPoint(12345, 6789);
    // The fit for a single point asks for a scale below 500, so the minimum scale argument of 500
    // applies.
    map.SetViewArea(point, 0, 500, false, nullptr);
    EXPECT_EQ(map.ScaleDenominator(), 500);
    Point2<double> shown = Display(map, 12345, 6789);
    EXPECT_NEAR(shown.x, 200, 1e-6);
    EXPECT_NEAR(shown.y, 150, 1e-6);
    // 100,000 divided by the shorter side of 300 pixels gives 333. After resizing to 1500 by 1500
    // the fit would be 67, so the view's own limit of 100 applies.
    map.SetViewArea(point, 0, 50, false, nullptr);
    EXPECT_EQ(map.ScaleDenominator(), 333);     // 100,000 / 300
    map.Resize(1500, 1500, nullptr, nullptr);
    map.SetViewArea(point, 0, 50, false, nullptr);
    EXPECT_EQ(map.ScaleDenominator(), 100);

    // A zoom that ends where it began keeps the compiled style.
    map.SetViewArea(point, 0, 50, false, nullptr);
    const std::shared_ptr<CMapStyle> style = map.Style();
    // Fitting the same point again gives the same scale, so the view keeps the compiled style and
    // returns the same style object.
    map.SetViewArea(point, 0, 50, false, nullptr);
    EXPECT_TRUE(map.StyleIsCompiled());
    EXPECT_EQ(map.Style(), style);
    }

TEST(MapView, ResizingKeepsTheCentre)
    {
    CMap map(MercatorDataSet(), 400, 300);
    map.SetScale(20000);
    map.SetViewCenter(Point2<double>(5000, -7000), CoordType::KMap, Point2<double>(), false, nullptr);
    // Resizing keeps the centre in map coordinates and the scale denominator, so the view shows
    // more or less of the map around the same point.
    map.Resize(800, 100, nullptr, nullptr);
    EXPECT_EQ(map.Width(), 800);
    EXPECT_EQ(map.Height(), 100);
    Point2<double> centre = map.ViewCenterInMapCoordinates(nullptr);
    EXPECT_NEAR(centre.x, 5000, 1e-6);
    EXPECT_NEAR(centre.y, -7000, 1e-6);
    EXPECT_EQ(map.ScaleDenominator(), 20000);

    // Sizes of zero become 1 by 1.
    map.Resize(0, 0, nullptr, nullptr);
    EXPECT_EQ(map.Width(), 1);
    EXPECT_EQ(map.Height(), 1);
    // A centre outside the map comes inside it.
    map.Resize(300, 300, nullptr, nullptr);
    // Without clamping, the centre may be placed outside the extent. The next resize brings it
    // back to the nearest corner of the extent.
    map.SetViewCenter(Point2<double>(9e6, -9e6), CoordType::KMap, Point2<double>(), false, nullptr);
    map.Resize(200, 200, nullptr, nullptr);
    centre = map.ViewCenterInMapCoordinates(nullptr);
    EXPECT_NEAR(centre.x, KExtent.max.x, 1e-6);
    EXPECT_NEAR(centre.y, KExtent.min.y, 1e-6);
    }

TEST(MapView, LabelUpVector)
    {
    CMap map(MercatorDataSet(), 400, 300);
    struct Case { Point2<double> set, want; };
    // Each case pairs a vector with the expected result. Vectors are normalised, so (3, 4) gives
    // (0.6, 0.8); a zero vector gives (0, 1), and a vector with NaN or infinite parts gives (1,
    // 0).
    const Case cases[] = { { { 0, 0 }, { 0, 1 } }, { { 3, 4 }, { 0.6, 0.8 } }, { { -2, 0 }, { -1, 0 } },
                           { { std::nan(""), 1 }, { 1, 0 } }, { { INFINITY, 1 }, { 1, 0 } } };
    for (const Case& c: cases)
        {
        map.SetLabelUpVector(c.set);
        EXPECT_DOUBLE_EQ(map.LabelUpVector().x, c.want.x);
        EXPECT_DOUBLE_EQ(map.LabelUpVector().y, c.want.y);
        }
    }

TEST(MapView, SharingIconsAndNotices)
    {
    const std::shared_ptr<FrameworkMapDataSet> dataSet = MercatorDataSet();
    CMap a(dataSet, 10, 10);
    CMap b(dataSet, 10, 10);
    // Two views over the same data set start with separate icon lists and notice managers; copying
    // makes b use a's objects, not copies of them.
    EXPECT_NE(a.CustomIcons(), b.CustomIcons());
    EXPECT_NE(a.NoticeManager(), b.NoticeManager());
    b.CopyCustomIconList(a);
    b.CopyNoticeManager(a);
    EXPECT_EQ(a.CustomIcons(), b.CustomIcons());
    EXPECT_EQ(a.NoticeManager(), b.NoticeManager());
    EXPECT_EQ(a.Db(), dataSet->MainDb());
    EXPECT_EQ(a.MapDataGeneration(), dataSet->Generation());
    // The test expects two databases in the view's list for this data set.
    EXPECT_EQ(a.MapDataBaseArray()->size(), 2u);
    }

// Style sheets and variables.

TEST(MapView, TheStyleIsCompiledWhenNeededAndDroppedWhenOutOfDate)
    {
    const std::unique_ptr<CMap> map = NewView(MercatorDataSet(), 400, 300,
        "<HalvorineStyleSheet><layer name='road'><line width='1'/><if exp='wide'><line width='9'/></if></layer></HalvorineStyleSheet>");
    EXPECT_TRUE(map->StyleIsCompiled());
    const std::shared_ptr<CMapStyle> first = map->Style();
    EXPECT_EQ(map->Style(), first);
    // The compiled style records the scale in view it was compiled for.
    EXPECT_EQ(first->scale, map->ScaleDenominatorInView());

    struct Step { const char* what; std::function<void(CMap&)> change; bool outOfDate; };
    // Each step expects a given compiled state after one change. Style is called before each
    // change, so every step starts with a compiled style. Panning and rotating leave the style
    // compiled; changing scale, night mode or a variable makes it out of date. Removing a variable
    // that was never set also makes it out of date, even though nothing was there to remove.
    const Step steps[] = {
        { "removing an absent variable", [](CMap& m) { m.SetStyleSheetVariable(String("wide"), String("")); }, true },
        { "new variable", [](CMap& m) { m.SetStyleSheetVariable(String("wide"), 1); }, true },
        { "variable unchanged", [](CMap& m) { EXPECT_FALSE(m.SetStyleSheetVariable(String("wide"), String("1"))); }, false },
        { "exclusion scale", [](CMap& m) { m.SetExclusionScale(5000); }, true },
        { "exclusion scale unchanged", [](CMap& m) { m.SetExclusionScale(5000); }, false },
        { "scale", [](CMap& m) { m.SetScale(m.ScaleDenominator() * 2); }, true },
        { "pan", [](CMap& m) { m.Pan(0, 0, CoordType::KDisplay, 1, 0, CoordType::KDisplay, nullptr); }, false },
        { "rotation", [](CMap& m) { m.SetRotationDegrees(40); }, false },
        { "night", [](CMap& m) { m.SetNightMode(true); }, true },
        { "night colour in night mode", [](CMap& m) { m.SetNightModeColor(Color(0xFF102030)); }, true },
        { "night colour unchanged", [](CMap& m) { m.SetNightModeColor(Color(0xFF102030)); }, false },
        { "three nulls", [](CMap& m) { m.SetStyleSheetData(nullptr, nullptr, nullptr, nullptr); }, false },
    };
    for (const Step& step: steps)
        {
        map->Style();
        step.change(*map);
        EXPECT_EQ(map->StyleIsCompiled(), !step.outOfDate) << step.what;
        }
    map->SetStyleSheetVariable(String("wide"), 1);
    // With the variable set, the conditional style's line width is 9.
    EXPECT_EQ(map->Style()->layers[0]->conditionalStyles[0]->style.line.width, 9);
    // An empty value removes the variable, even one never set.
    EXPECT_TRUE(map->SetStyleSheetVariable(String("wide"), String("")));
    EXPECT_EQ(map->Variables().Variables().count(String("wide")), 0u);
    EXPECT_EQ(map->Style()->layers[0]->conditionalStyles[0]->style.line.width, 1);
    EXPECT_TRUE(map->SetStyleSheetVariable(String("absent"), String("")));
    // Integer values are stored as text, so -42 becomes "-42".
    EXPECT_TRUE(map->SetStyleSheetVariable(String("n"), -42));
    EXPECT_EQ(map->Variables().Variables().at(String("n")), String("-42"));
    }

TEST(MapView, StyleSheetData)
    {
    const std::unique_ptr<CMap> map = NewView(MercatorDataSet(), 400, 300);
    const std::string text = "<HalvorineStyleSheet><layer name='&kind;'/></HalvorineStyleSheet>";
    // The sheet's &kind; entity is replaced by the value of the variable of that name, which is
    // water here.
    const std::vector<std::shared_ptr<StyleSheetData>> sheets { std::make_shared<StyleSheetData>(text.data(), unsigned(text.size())) };
    const std::map<String, String> variables { { String("kind"), String("water") } };
    BlendStyleSet blend;
    blend.push_back(BlendStyle { String("*"), Color(0xFF0000FF), Color(), Color(), Color(), Color() });
    map->SetStyleSheetData(&sheets, &variables, &blend, nullptr);
    EXPECT_TRUE(map->StyleIsCompiled());
    EXPECT_EQ(map->StyleSheets(), sheets);
    EXPECT_EQ(map->Style()->layers.at(0)->name, String("water"));
    EXPECT_EQ(*map->BlendStyles(), blend);
    EXPECT_FALSE(map->NightMode());

    // Variables are replaced whole.
    const std::map<String, String> other { { String("kind"), String("land") } };
    // Passing null sheets keeps the current ones. The variables map replaces the old one
    // completely, so the layer is now named land.
    map->SetStyleSheetData(nullptr, &other, nullptr, nullptr);
    EXPECT_EQ(map->Style()->layers.at(0)->name, String("land"));
    EXPECT_EQ(map->Variables().Variables(), other);

    // A faulty sheet is reported with its place, kept, and not compiled.
    const std::string bad = "<HalvorineStyleSheet>\n<layer name='a'><nonsense/></layer></HalvorineStyleSheet>";
    const std::vector<std::shared_ptr<StyleSheetData>> badSheets { std::make_shared<StyleSheetData>(bad.data(), unsigned(bad.size())) };
    FileLocation location;
    EXPECT_THROW(map->SetStyleSheetData(&badSheets, nullptr, nullptr, &location), Result);
    EXPECT_EQ(location.lineNumber, 2);
    EXPECT_EQ(map->StyleSheets(), badSheets);
    EXPECT_FALSE(map->StyleIsCompiled());
    EXPECT_THROW(map->Style(), Result);
    EXPECT_FALSE(map->StyleIsCompiled());

    // A fault only in a section the current variables leave out is reported all the same.
    const std::string hidden = "<HalvorineStyleSheet><if exp='0'><nonsense/></if></HalvorineStyleSheet>";
    const std::vector<std::shared_ptr<StyleSheetData>> hiddenSheets { std::make_shared<StyleSheetData>(hidden.data(), unsigned(hidden.size())) };
    // Every section is checked, including one under a condition that is always false.
    EXPECT_THROW(map->SetStyleSheetData(&hiddenSheets, nullptr, nullptr, nullptr), Result);
    }

TEST(MapView, OutlineAndMapBorderColoursComeFromTheirLayers)
    {
    const std::unique_ptr<CMap> map = NewView(MercatorDataSet(), 400, 300);
    // With no layers named outline or map-border, the defaults are white and light grey.
    EXPECT_EQ(map->OutlineColor(), Color(0xFFFFFFFF));
    EXPECT_EQ(map->MapBorderColor(), Color(0xFFD3D3D3));
    // Only a layer named exactly outline counts, not outline land. Of the two layers named
    // outline, the first one, with colour #102030, gives the outline colour.
    SetStyleSheet(*map, "<HalvorineStyleSheet>"
                        "<layer name='outline land'><shape fill='#ff0000'/></layer>"
                        "<layer name='outline'><shape fill='#102030'/></layer>"
                        "<layer name='map-border'><shape fill='#405060'/></layer>"
                        "<layer name='outline'><shape fill='#708090'/></layer>"
                        "</HalvorineStyleSheet>");
    EXPECT_EQ(map->OutlineColor(), Color::FromRgba(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(map->MapBorderColor(), Color::FromRgba(0x40, 0x50, 0x60, 0xFF));
    }

TEST(MapView, ObjectWouldBeDrawn)
    {
    const std::unique_ptr<CMap> map = NewView(MercatorDataSet(), 400, 300,
                                              "<HalvorineStyleSheet><layer name='road'><line width='3'/></layer></HalvorineStyleSheet>");
    CMapDrawParam drawParam;
    const TObjectStyle* style = nullptr;
    // The object's layer and type match the road layer, so it would be drawn and the compiled
    // style with width 3 is returned.
    EXPECT_TRUE(map->ObjectWouldBeDrawn(drawParam, 1, MapObjectType::KLine, String("road"), FeatureInfo(), String(""), &style));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->line.width, 3);
    // The sheet has no layer named rail, so the answer is false and the returned style is set to
    // null.
    EXPECT_FALSE(map->ObjectWouldBeDrawn(drawParam, 1, MapObjectType::KLine, String("rail"), FeatureInfo(), String(""), &style));
    EXPECT_EQ(style, nullptr);

    // Without map objects it answers at once, without compiling.
    map->SetScale(map->ScaleDenominator() * 3);
    drawParam.drawMapObjects = false;
    // The output is first set to a non-null sentinel value, so the test can check that the call
    // really writes null.
    style = reinterpret_cast<const TObjectStyle*>(1);
    EXPECT_FALSE(map->ObjectWouldBeDrawn(drawParam, 1, MapObjectType::KLine, String("road"), FeatureInfo(), String(""), &style));
    EXPECT_EQ(style, nullptr);
    // Changing the scale made the style out of date, and with drawMapObjects off the answer is
    // false without recompiling the style.
    EXPECT_FALSE(map->StyleIsCompiled());
    }
