// View control through the framework: every change of the view, the pan and zoom limits, showing
// areas and objects, and reading the view back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/operations_test_support.h"
#include "geometry/map_transform.h"
#include "graphics/context/graphics_context.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;

RectFP ViewIn(const Framework& aFramework, CoordType aType)
    {
    RectFP view;
    EXPECT_EQ(aFramework.GetView(view, aType), KErrorNone);
    return view;
    }

void ExpectNear(const RectFP& aActual, const RectFP& aExpected, double aTolerance)
    {
    EXPECT_NEAR(aActual.min.x, aExpected.min.x, aTolerance);
    EXPECT_NEAR(aActual.min.y, aExpected.min.y, aTolerance);
    EXPECT_NEAR(aActual.max.x, aExpected.max.x, aTolerance);
    EXPECT_NEAR(aActual.max.y, aExpected.max.y, aTolerance);
    }

/** A square pan-limit area of the half side around the origin, in map coordinates. */
Geometry SquareArea(double aHalfSide)
    {
    return Geometry(RectFP(-aHalfSide, -aHalfSide, aHalfSide, aHalfSide), CoordType::KMap);
    }

} // namespace

TEST(FrameworkView, EveryChangeOfTheViewMarksThePictureOutOfDate)
    {
    OpsFramework framework;
    const RectFP start = ViewIn(framework, CoordType::KMap);
    uint64_t count = framework.ChangeCount();

    // The size the view has is no change at all.
    EXPECT_TRUE(Redrawn(framework));
    count = framework.ChangeCount();
    EXPECT_EQ(framework.Resize(256, 256), KErrorNone);
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_FALSE(Redrawn(framework));

    // A zoom by 1 and a rotation by 0 move nothing and still count.
    struct TChange
        {
        const char* name;
        std::function<Result()> change;
        };
    const TChange changes[] = {
        { "Zoom(1)", [&] { return framework.Zoom(1); } },
        { "Rotate(0)", [&] { return framework.Rotate(0); } },
        { "SetScaleDenominator", [&] { return framework.SetScaleDenominator(framework.ScaleDenominator()); } },
        { "Pan(0, 0)", [&] { return framework.Pan(0, 0); } },
        { "SetRotation", [&] { return framework.SetRotation(0); } },
        { "SetViewToWholeMap", [&] { return framework.SetViewToWholeMap(); } },
        { "SetLabelUpVector", [&] { return framework.SetLabelUpVector(P(0, 1)); } },
    };
    for (const TChange& c: changes)
        {
        EXPECT_EQ(c.change(), 0u) << c.name;
        EXPECT_GT(framework.ChangeCount(), count) << c.name;
        count = framework.ChangeCount();
        }
    ExpectNear(ViewIn(framework, CoordType::KMap), start, 1e-3);

    // A new size keeps the map point at the centre, and the bitmap follows.
    const P centre = ViewCentre(framework);
    ASSERT_EQ(framework.Resize(300, 200), KErrorNone);
    EXPECT_GT(framework.ChangeCount(), count);
    EXPECT_EQ(framework.Map().Width(), 300);
    EXPECT_EQ(framework.Map().Height(), 200);
    EXPECT_EQ(framework.Gc()->Bounds(), Rect(0, 0, 300, 200));
    Result result = KErrorNone;
    const BitmapView* bitmap = framework.MapBitmap(result, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 300);
    EXPECT_EQ(bitmap->Height(), 200);
    EXPECT_NEAR(ViewCentre(framework).x, centre.x, 64);
    EXPECT_NEAR(ViewCentre(framework).y, centre.y, 64);
    }

TEST(FrameworkView, ZoomingRotatingAndPanningAboutPoints)
    {
    OpsFramework framework;
    ASSERT_EQ(framework.SetScaleDenominator(1000000), KErrorNone);
    const double scale = framework.ScaleDenominator();

    // The point zoomed and rotated about stays where it is on the display.
    const P fixed(40, 200);
    const P mapPoint = framework.ConvertPointInternal(fixed, CoordType::KDisplay, CoordType::KMap);
    ASSERT_EQ(framework.ZoomAt(2, fixed.x, fixed.y, CoordType::KDisplay), KErrorNone);
    EXPECT_NEAR(framework.ScaleDenominator(), scale / 2, 1);
    ASSERT_EQ(framework.RotateAt(30, mapPoint.x, mapPoint.y, CoordType::KMap), KErrorNone);
    EXPECT_NEAR(framework.Rotation(), 30, 1e-9);
    const P back = framework.ConvertPointInternal(mapPoint, CoordType::KMap, CoordType::KDisplay);
    EXPECT_NEAR(back.x, fixed.x, 1e-6);
    EXPECT_NEAR(back.y, fixed.y, 1e-6);
    ASSERT_EQ(framework.SetRotationAt(90, fixed.x, fixed.y, CoordType::KDisplay), KErrorNone);
    EXPECT_NEAR(framework.Rotation(), 90, 1e-9);
    const P again = framework.ConvertPointInternal(mapPoint, CoordType::KMap, CoordType::KDisplay);
    EXPECT_NEAR(again.x, fixed.x, 1e-6);
    EXPECT_NEAR(again.y, fixed.y, 1e-6);

    // Pan(dx, dy) moves the map point at the centre by (-dx, -dy).
    ASSERT_EQ(framework.SetRotation(0), KErrorNone);
    const P centre = framework.ConvertPointInternal(P(128, 128), CoordType::KDisplay, CoordType::KMap);
    ASSERT_EQ(framework.Pan(10, -20), KErrorNone);
    const P moved = framework.ConvertPointInternal(centre, CoordType::KMap, CoordType::KDisplay);
    EXPECT_NEAR(moved.x, 118, 1e-6);
    EXPECT_NEAR(moved.y, 148, 1e-6);
    ASSERT_EQ(framework.Pan(Point(118, 148), Point(128, 128)), KErrorNone);
    const P home = framework.ConvertPointInternal(centre, CoordType::KMap, CoordType::KDisplay);
    EXPECT_NEAR(home.x, 128, 1e-6);
    EXPECT_NEAR(home.y, 128, 1e-6);
    ASSERT_EQ(framework.SetViewCenter(1000, -2000, CoordType::KMapMeters), KErrorNone);
    EXPECT_NEAR(ViewCentre(framework).x, 32000, 1e-3);
    EXPECT_NEAR(ViewCentre(framework).y, -64000, 1e-3);

    // A zoom or rotation that would leave the view centre no number is undone, with 13.
    const MapTransform before = framework.MapTransform2D();
    const uint64_t count = framework.ChangeCount();
    EXPECT_EQ(framework.Rotate(std::numeric_limits<double>::quiet_NaN()), KErrorProjectionOverflow);
    EXPECT_EQ(framework.ZoomAt(2, std::numeric_limits<double>::infinity(), 0, CoordType::KDisplay), KErrorProjectionOverflow);
    EXPECT_EQ(framework.MapTransform2D().Transform(), before.Transform());
    EXPECT_EQ(framework.ChangeCount(), count);
    }

TEST(FrameworkView, ZoomingOutStopsWhereTheLimitAreaFillsTheView)
    {
    OpsFramework framework;
    ASSERT_EQ(framework.SetScaleDenominator(100000), KErrorNone);
    const RectFP before = ViewIn(framework, CoordType::KMap);
    // 200 km square: at 1:100,000 with 0.5-point pixels the view spans about 4.5 km.
    ASSERT_EQ(framework.SetViewLimits(0, 0, SquareArea(100000 * 32)), KErrorNone);
    // The limits wait for the next change of the view.
    ExpectNear(ViewIn(framework, CoordType::KMap), before, 1e-6);

    for (int i = 0; i < 12; i++)
        ASSERT_EQ(framework.Zoom(0.5), KErrorNone);
    const double scale = framework.ScaleDenominator();
    const RectFP area = ViewIn(framework, CoordType::KMap);
    // One side of the area meets the view's edges exactly.
    EXPECT_NEAR(area.max.x - area.min.x, 200000 * 32, 32);
    EXPECT_NEAR(area.max.y - area.min.y, 200000 * 32, 32);
    ASSERT_EQ(framework.Zoom(0.5), KErrorNone);
    EXPECT_EQ(framework.ScaleDenominator(), scale);

    // The area removed, the zoom goes on.
    ASSERT_EQ(framework.SetViewLimits(0, 0, Geometry()), KErrorNone);
    ASSERT_EQ(framework.Zoom(0.5), KErrorNone);
    EXPECT_NEAR(framework.ScaleDenominator(), scale * 2, 2);
    }

TEST(FrameworkView, PanningIsHeldAtTheEdgesOfTheLimitArea)
    {
    OpsFramework framework;
    ASSERT_EQ(framework.SetScaleDenominator(100000), KErrorNone);
    ASSERT_EQ(framework.SetViewLimits(0, 0, SquareArea(100000 * 32)), KErrorNone);
    ASSERT_EQ(framework.SetViewCenter(0, 0, CoordType::KMap), KErrorNone);
    EXPECT_NEAR(ViewCentre(framework).x, 0, 1e-6);

    // The area's left edge is pulled to the view's left edge, however far it went.
    for (const double gap: { 50.0, 20000.0 })
        {
        const P leftEdge = framework.ConvertPointInternal(P(-100000 * 32, 0), CoordType::KMap, CoordType::KDisplay);
        ASSERT_EQ(framework.Pan(0, 0, CoordType::KDisplay, gap - leftEdge.x, 0, CoordType::KDisplay), KErrorNone);
        const P edge = framework.ConvertPointInternal(P(-100000 * 32, 0), CoordType::KMap, CoordType::KDisplay);
        EXPECT_NEAR(edge.x, 0, 1) << gap;
        }

    // An area lower than the view has gaps above and below: panning it up or down is not corrected.
    ASSERT_EQ(framework.SetViewLimits(0, 0, Geometry(RectFP(-100000 * 32, -16000, 100000 * 32, 16000), CoordType::KMap)), KErrorNone);
    ASSERT_EQ(framework.SetViewCenter(0, 0, CoordType::KMap), KErrorNone);
    ASSERT_EQ(framework.Pan(0, 0, CoordType::KDisplay, 0, 40, CoordType::KDisplay), KErrorNone);
    EXPECT_NEAR(framework.ConvertPointInternal(P(0, 0), CoordType::KMap, CoordType::KDisplay).y, 168, 1e-6);

    // The map extent as the limit: the extent of the square main map.
    ASSERT_EQ(framework.SetViewLimits(0, 0), KErrorNone);
    const auto& limits = framework.ViewLimits();
    ASSERT_EQ(limits.contours.size(), 1u);
    EXPECT_TRUE(limits.closed);
    EXPECT_EQ(limits.coordType, CoordType::KMap);
    ASSERT_EQ(limits.contours[0].size(), 4u);
    EXPECT_EQ(limits.contours[0][0].x, -KHalfExtent);
    EXPECT_EQ(limits.contours[0][2].y, KHalfExtent);

    // A limit area that cannot be converted leaves the old one, and the scale limits are set.
    framework.SetPerspective(true);
    Geometry aboveHorizon;
    aboveHorizon.coordType = CoordType::KDisplay;
    aboveHorizon.AppendPoint(128, -1e6);
    EXPECT_EQ(framework.SetViewLimits(5000, 50000, aboveHorizon), KErrorProjectionOverflow);
    EXPECT_EQ(framework.ViewLimits().contours[0].size(), 4u);
    EXPECT_EQ(framework.Map().MinScale(), 5000);
    EXPECT_EQ(framework.Map().MaxScale(), 50000);
    }

TEST(FrameworkView, ShowingAreasAndObjects)
    {
    OpsFramework framework;
    const RectFP target(-500000, -300000, 700000, 100000);
    ASSERT_EQ(framework.SetView(target.min.x, target.min.y, target.max.x, target.max.y, CoordType::KMap, 10, 0), KErrorNone);
    const RectFP view = ViewIn(framework, CoordType::KMap);
    EXPECT_NEAR((view.min.x + view.max.x) / 2, 100000, 1);
    EXPECT_NEAR((view.min.y + view.max.y) / 2, -100000, 1);
    // The area fits with 10 pixels to spare in its wider direction.
    const P left = framework.ConvertPointInternal(target.min, CoordType::KMap, CoordType::KDisplay);
    EXPECT_NEAR(left.x, 10, 0.5);

    // A minimum scale denominator zooms out to it.
    ASSERT_EQ(framework.SetView(0, 0, 3200, 3200, CoordType::KMap, 0, 50000), KErrorNone);
    EXPECT_NEAR(framework.ScaleDenominator(), 50000, 1);

    // Objects: every point of every contour counts; null entries are skipped.
    auto line = NewObject(MapObjectType::KLine, "road", 1, { Point(0, 0), Point(64000, 0) });
    auto point = NewObject(MapObjectType::KPoint, "poi", 2, { Point(32000, 128000) });
    const MapObject* objects[] = { line.get(), nullptr, point.get() };
    ASSERT_EQ(framework.SetView(objects, 3, 0, 0), KErrorNone);
    EXPECT_NEAR(ViewCentre(framework).x, 32000, 1);
    EXPECT_NEAR(ViewCentre(framework).y, 64000, 1);
    ASSERT_EQ(framework.SetView(*line, 0, 0), KErrorNone);
    EXPECT_NEAR(ViewCentre(framework).x, 32000, 1);
    EXPECT_NEAR(ViewCentre(framework).y, 0, 1);
    std::vector<std::unique_ptr<MapObject>> owned;
    owned.push_back(std::move(point));
    ASSERT_EQ(framework.SetView(owned, 0, 0), KErrorNone);
    EXPECT_NEAR(ViewCentre(framework).y, 128000, 1);

    // Nothing to show: 0, and the view and the picture stay as they are.
    const RectFP before = ViewIn(framework, CoordType::KMap);
    const uint64_t count = framework.ChangeCount();
    auto empty = NewObject(MapObjectType::KLine, "road", 3, { });
    const MapObject* none[] = { nullptr, empty.get() };
    EXPECT_EQ(framework.SetView(nullptr, 3, 0, 0), KErrorNone);
    EXPECT_EQ(framework.SetView(none, 2, 0, 0), KErrorNone);
    EXPECT_EQ(framework.SetView(std::vector<std::unique_ptr<MapObject>>(), 0, 0), KErrorNone);
    EXPECT_EQ(framework.SetView(Geometry(), 0, 0), KErrorNone);
    EXPECT_EQ(framework.SetViewToRoute(0, 0), KErrorNone);
    EXPECT_EQ(framework.Route(), nullptr);
    EXPECT_EQ(framework.ChangeCount(), count);
    ExpectNear(ViewIn(framework, CoordType::KMap), before, 0);
    }

TEST(FrameworkView, ReadingTheViewBack)
    {
    OpsFramework framework(NewSquareMainMap(), 300, 200);
    EXPECT_EQ(ViewIn(framework, CoordType::KDisplay), RectFP(0, 0, 300, 200));
    ASSERT_EQ(framework.Rotate(90), KErrorNone);
    FixedSizeContourFP<4, true> corners;
    ASSERT_EQ(framework.GetView(corners, CoordType::KMap), KErrorNone);
    const RectFP view = ViewIn(framework, CoordType::KMap);
    // Turned a quarter, the view is taller than wide on the map.
    EXPECT_NEAR((view.max.y - view.min.y) / (view.max.x - view.min.x), 1.5, 1e-9);
    const P topLeft = framework.ConvertPointInternal(P(0, 0), CoordType::KDisplay, CoordType::KMap);
    EXPECT_EQ(corners.m_points[0].x, topLeft.x);
    EXPECT_EQ(corners.m_points[0].y, topLeft.y);

    // The map extent in map coordinates and map metres.
    RectFP extent;
    ASSERT_EQ(framework.GetMapExtent(extent, CoordType::KMap), KErrorNone);
    EXPECT_EQ(extent, RectFP(-KHalfExtent, -KHalfExtent, KHalfExtent, KHalfExtent));
    ASSERT_EQ(framework.GetMapExtent(extent, CoordType::KMapMeters), KErrorNone);
    EXPECT_EQ(extent, RectFP(-2000000, -2000000, 2000000, 2000000));
    // In degrees: the main map's extent (the in-memory map, empty, has none).
    double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
    ASSERT_EQ(framework.GetMapExtent(x1, y1, x2, y2, CoordType::KDegrees), KErrorNone);
    const P low = framework.ConvertPointInternal(P(-KHalfExtent, -KHalfExtent), CoordType::KMap, CoordType::KDegrees);
    ExpectNear(RectFP(x1, y1, x2, y2), RectFP(low.x, low.y, -low.x, -low.y), 1e-6);
    EXPECT_EQ(framework.ProjectionAsProj4Param(), String(KWebMercatorProj4Text));

    // Without a projection there are no degrees: the corners' code, and the bounds left alone.
    auto noProjection = NewSquareMainMap();
    noProjection->SetProjection(nullptr);
    OpsFramework flat(std::move(noProjection));
    double minX = 1, minY = 2, maxX = 3, maxY = 4;
    const Result result = flat.GetView(minX, minY, maxX, maxY, CoordType::KDegrees);
    EXPECT_NE(result, KErrorNone);
    EXPECT_EQ(RectFP(minX, minY, maxX, maxY), RectFP(1, 2, 3, 4));
    EXPECT_EQ(flat.GetView(corners, CoordType::KDegrees), result);
    // No database with an extent in degrees.
    ASSERT_EQ(flat.GetMapExtent(extent, CoordType::KDegrees), KErrorNone);
    EXPECT_EQ(extent, RectFP(0, 0, 0, 0));
    EXPECT_EQ(flat.ProjectionAsProj4Param(), String());
    }
