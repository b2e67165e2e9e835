#include "graphics/context/camera_view_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/mono_bitmap_context.h"
#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "support/contours.h"

using namespace HalvorineCore;
using HalvorineTest::PixelContour;

namespace {

constexpr double KDegree = 3.14159265358979323846 / 180;

/** A camera 150 pixels above the flat plane at (100, 300), looking towards smaller y, tilted down. */
CameraParam Camera(double declination = 40, double azimuth = 0)
    {
    CameraParam c;
    c.position = Point3<double>(100, 300, 150);
    c.declination = declination;
    c.azimuth = azimuth;
    c.fieldOfView = 60;
    c.viewRect = RectFP(0, 0, 200, 150);
    return c;
    }

std::vector<uint8_t> Bytes(GraphicsContext& gc)
    {
    const Bitmap& b = *gc.Bitmap();
    return std::vector<uint8_t>(b.Data(), b.Data() + b.ByteCount());
    }

int Covered(GraphicsContext& gc)
    {
    int covered = 0;
    for (uint8_t b: Bytes(gc))
        covered += b != 0;
    return covered;
    }

/** The path's points projected by the transform, in 64ths, as an independent check of the context. */
Outline Projected(const MPath& path, const TPerspectiveTransform& t)
    {
    Outline out;
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView view = path.ContourByIndex(c);
        Contour& contour = out.AppendContour();
        contour.SetClosed(view.Closed());
        for (unsigned i = 0; i < view.Points(); i++)
            {
            Point2<double> p(view.Point(i).x / 64.0, view.Point(i).y / 64.0);
            t.Transform(p);
            contour.AppendPointEvenIfSame(OutlinePoint(Round(p.x * 64), Round(p.y * 64), view.Point(i).type));
            }
        }
    return out;
    }

class PerspectiveTest: public ::testing::Test
    {
    protected:
    std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    C8BitMonoBitmapGraphicsContext target { engine, 200, 150 };
    C8BitMonoBitmapGraphicsContext reference { engine, 200, 150 };
    };

} // namespace

TEST_F(PerspectiveTest, PointsGoThroughTheCamera)
    {
    const TPerspectiveTransform t(Camera());
    CPerspectiveGraphicsContext gc(target, t);
    EXPECT_TRUE(gc.TransformsPoints());
    EXPECT_EQ(gc.Bitmap(), nullptr);
    EXPECT_EQ(gc.Bounds(), target.Bounds());

    // Pixels and 64ths give the same place.
    Point2<double> pixel(120, 150);
    Point2<double> sixtyFourths(120 * 64, 150 * 64);
    Point2<double> want = pixel;
    t.Transform(want);
    EXPECT_EQ(gc.Transform2D(pixel, 0), Result(KErrorNone));
    EXPECT_EQ(gc.Transform2D(sixtyFourths, 6), Result(KErrorNone));
    EXPECT_NEAR(pixel.x, want.x, 1e-9);
    EXPECT_NEAR(pixel.y, want.y, 1e-9);
    EXPECT_NEAR(sixtyFourths.x, want.x * 64, 1e-6);
    EXPECT_NEAR(sixtyFourths.y, want.y * 64, 1e-6);
    gc.InverseTransform2D(sixtyFourths, 6);
    EXPECT_NEAR(sixtyFourths.x, 120 * 64, 1e-6);
    EXPECT_NEAR(sixtyFourths.y, 150 * 64, 1e-6);
    Point whole(120, 150);
    EXPECT_EQ(gc.Transform(whole, 0), Result(KErrorNone));
    EXPECT_EQ(whole, Point(Round(want.x), Round(want.y)));

    // Behind the camera: 6, and the point stays where it was.
    Point2<double> behind(100, 600);
    EXPECT_EQ(gc.Transform2D(behind, 0), Result(KErrorNotFound));
    EXPECT_EQ(behind, Point2<double>(100, 600));
    Point3<double> high(100, 200, 140);
    EXPECT_EQ(gc.Transform3D(high), Result(KErrorNone));
    Point3<double> above(100, 300, 160);
    EXPECT_EQ(gc.Transform3D(above), Result(KErrorNotFound));

    // In front of the camera but projected beyond the 32-bit range: the ground just past the near
    // plane, far to one side. Camera depth grows evenly as y falls (the azimuth is 0).
    const auto depth = [&t](double y)
        {
        Point3<double> p(100, y, 0);
        t.TransformToCamera(p);
        return p.z;
        };
    const double y = 300 - (1.0001 - depth(300)) / (depth(299) - depth(300));
    Point2<double> side(100 + 2e6, y);
    Point3<double> side3(side.x, side.y, 0);
    EXPECT_EQ(gc.Transform3D(side3), Result(KErrorNone));
    EXPECT_GT(std::fabs(side3.x) * 64, 2147483647.0);
    Point2<double> sideFractional(side.x * 64, side.y * 64);
    EXPECT_EQ(gc.Transform2D(sideFractional, 6), Result(KErrorNotFound));
    EXPECT_EQ(sideFractional, Point2<double>(side.x * 64, side.y * 64));

    // Switched off, points pass as they are.
    EXPECT_TRUE(gc.EnableTransform(false));
    Point2<double> p(100, 600);
    EXPECT_EQ(gc.Transform2D(p, 0), Result(KErrorNone));
    gc.InverseTransform2D(p, 6);
    EXPECT_EQ(p, Point2<double>(100, 600));
    EXPECT_FALSE(gc.EnableTransform(true));
    EXPECT_TRUE(gc.EnableTransform(true));
    }

TEST_F(PerspectiveTest, TheVisiblePartOfThePlane)
    {
    // Tilted 40 degrees with a field of 60, all of the view shows ground: the visible part is the
    // ground under the four corners of the view.
    const TPerspectiveTransform t(Camera());
    CPerspectiveGraphicsContext gc(target, t);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Point2<double>& corner: { Point2<double>(0, 0), Point2<double>(200, 0), Point2<double>(200, 150), Point2<double>(0, 150) })
        {
        Point2<double> ground = corner;
        t.InverseTransform(ground);
        minX = std::min(minX, ground.x);
        minY = std::min(minY, ground.y);
        maxX = std::max(maxX, ground.x);
        maxY = std::max(maxY, ground.y);
        }
    EXPECT_EQ(gc.UntransformedBounds(), Rect(int32_t(std::floor(minX)), int32_t(std::floor(minY)), int32_t(std::ceil(maxX)), int32_t(std::ceil(maxY))));
    EXPECT_EQ(gc.StrokeClip(), Rect(int32_t(std::floor(minX * 64)), int32_t(std::floor(minY * 64)), int32_t(std::ceil(maxX * 64)),
                                    int32_t(std::ceil(maxY * 64))));

    // Looking level, half the view is sky: the ground reaches from below the view's bottom edge,
    // 30 degrees down, out to the horizon, far away.
    CPerspectiveGraphicsContext level(target, TPerspectiveTransform(Camera(0)));
    const Rect bounds = level.UntransformedBounds();
    EXPECT_LT(bounds.min.y, -1000000);
    EXPECT_EQ(bounds.max.y, int32_t(std::ceil(300 - 150 / std::tan(30 * KDegree))));
    }

TEST_F(PerspectiveTest, ShapesAreProjected)
    {
    const TPerspectiveTransform t(Camera(40, 20));
    CPerspectiveGraphicsContext gc(target, t);
    gc.SetColor(Color(0xFFFFFFFF));
    gc.SetClip(Rect(10, 10, 190, 140));
    Outline square;
    square.AppendContour() = PixelContour({ { 60, 120 }, { 140, 120 }, { 140, 200 }, { 60, 200 } }, true);
    square.AppendContour().MakeCircle(100 * 64, 80 * 64, 15 * 64);
    EXPECT_EQ(gc.DrawShape(square), Result(KErrorNone));
    // The target draws in this context's paint and clip.
    EXPECT_EQ(target.Paint().color, Color(0xFFFFFFFF));
    EXPECT_EQ(target.Clip(), Rect(10, 10, 190, 140));
    reference.SetColor(Color(0xFFFFFFFF));
    reference.SetClip(Rect(10, 10, 190, 140));
    reference.DrawShape(Projected(square, t));
    EXPECT_EQ(Bytes(target), Bytes(reference));
    EXPECT_GT(Covered(target), 500);

    // A rectangle is its four projected corners.
    target.Clear();
    reference.Clear();
    EXPECT_EQ(gc.DrawRect(Rect(70, 130, 130, 190)), Result(KErrorNone));
    Outline rect;
    rect.AppendContour() = PixelContour({ { 70, 130 }, { 130, 130 }, { 130, 190 }, { 70, 190 } }, true);
    reference.DrawShape(Projected(rect, t));
    EXPECT_EQ(Bytes(target), Bytes(reference));
    // One corner behind the camera: 6, and nothing drawn.
    target.Clear();
    EXPECT_EQ(gc.DrawRect(Rect(70, 130, 130, 700)), Result(KErrorNotFound));
    EXPECT_EQ(Covered(target), 0);
    // Without the transform the rectangle is drawn as it is.
    gc.EnableTransform(false);
    EXPECT_EQ(gc.DrawRect(Rect(20, 30, 40, 50)), Result(KErrorNone));
    EXPECT_EQ(Covered(target), 400);
    EXPECT_EQ(gc.DrawShape(square), Result(KErrorNone));
    reference.Clear();
    reference.DrawRect(Rect(20, 30, 40, 50));
    reference.DrawShape(square);
    EXPECT_EQ(Bytes(target), Bytes(reference));
    }

TEST_F(PerspectiveTest, ShapesRunningOutOfSightAreCutNotLost)
    {
    // A road from behind the camera to far beyond the horizon: it cannot be projected whole, so
    // the part that can be seen is drawn, and the call succeeds. Looking straight along it and
    // turned aside, and looking level, where it runs to the horizon.
    struct Case { double declination; double azimuth; double roadX; };
    for (const Case& c: { Case { 40, 0, 100 }, Case { 40, 25, 100 }, Case { 40, 340, 120 }, Case { 2, 0, 100 } })
        {
        target.Clear();
        const TPerspectiveTransform t(Camera(c.declination, c.azimuth));
        CPerspectiveGraphicsContext gc(target, t);
        gc.SetColor(Color(0xFFFFFFFF));
        Outline road;
        road.AppendContour() = PixelContour({ { c.roadX - 6, 1000 }, { c.roadX + 6, 1000 }, { c.roadX + 6, -1e6 }, { c.roadX - 6, -1e6 } }, true);
        EXPECT_EQ(gc.DrawShape(road), Result(KErrorNone)) << c.azimuth;
        const int covered = Covered(target);
        EXPECT_GT(covered, 100) << c.azimuth;
        // What was drawn is the road cut to what can be seen.
        reference.Clear();
        reference.SetColor(Color(0xFFFFFFFF));
        reference.DrawShape(Projected(road.ClippedPath(gc.StrokeClip()), t));
        EXPECT_EQ(Bytes(target), Bytes(reference)) << c.azimuth;
        }

    // Wholly behind the camera: nothing, and no failure.
    target.Clear();
    CPerspectiveGraphicsContext gc(target, TPerspectiveTransform(Camera()));
    Outline behind;
    behind.AppendContour() = PixelContour({ { 0, 600 }, { 200, 600 }, { 200, 700 } }, true);
    EXPECT_EQ(gc.DrawShape(behind), Result(KErrorNone));
    EXPECT_EQ(Covered(target), 0);
    }

TEST_F(PerspectiveTest, BitmapsStayUprightAtTheirProjectedPlace)
    {
    const TPerspectiveTransform t(Camera());
    CPerspectiveGraphicsContext gc(target, t);
    gc.SetColor(Color(0xFFFFFFFF));
    Bitmap icon(K8BitMonoBitmap, 3, 2, 0, nullptr);
    for (int i = 0; i < 6; i++)
        icon.Data()[i] = 255;
    Point2<double> anchor(90, 180);
    t.Transform(anchor);
    const Point at(Round(anchor.x), Round(anchor.y));
    EXPECT_EQ(gc.DrawBitmap(icon, Point(90, 180)), Result(KErrorNone));
    reference.SetColor(Color(0xFFFFFFFF));
    reference.DrawBitmap(icon, at);
    EXPECT_EQ(Bytes(target), Bytes(reference));
    EXPECT_EQ(Covered(target), 6);
    target.Clear();
    EXPECT_EQ(gc.DrawBitmapMonochrome(icon, Point(90, 180)), Result(KErrorNone));
    EXPECT_EQ(Bytes(target), Bytes(reference));
    // An anchor behind the camera: 6, nothing drawn.
    target.Clear();
    EXPECT_EQ(gc.DrawBitmap(icon, Point(90, 700)), Result(KErrorNotFound));
    EXPECT_EQ(gc.DrawBitmapMonochrome(icon, Point(90, 700)), Result(KErrorNotFound));
    EXPECT_EQ(Covered(target), 0);
    }

TEST_F(PerspectiveTest, TexturesAreNotDrawnAndClearingClearsTheTarget)
    {
    CPerspectiveGraphicsContext gc(target, TPerspectiveTransform(Camera()));
    target.SetColor(Color(0xFFFFFFFF));
    target.DrawRect(Rect(0, 0, 10, 10));
    struct NoTexture final: Texture
        {
        const BitmapView* Bitmap() const override { return nullptr; }
        Rect Bounds() const override { return Rect(0, 0, 4, 4); }
        bool IsEmpty() const override { return false; }
        };
    EXPECT_EQ(gc.DrawTexture(NoTexture(), Point2<double>(1, 2), AffineTransform()), Result(KErrorNone));
    EXPECT_EQ(Covered(target), 100);
    gc.Clear();
    EXPECT_EQ(Covered(target), 0);
    }

TEST_F(PerspectiveTest, TheTransformerPassesTheContextsCode)
    {
    CPerspectiveGraphicsContext gc(target, TPerspectiveTransform(Camera()));
    TGraphicsContextTransformer transformer(gc);
    Point ahead(100 * 64, 150 * 64);
    EXPECT_EQ(transformer.Transform(ahead, 6), DrawResult::KSuccess);
    EXPECT_NE(ahead, Point(100 * 64, 150 * 64));
    Point behind(100 * 64, 700 * 64);
    EXPECT_EQ(transformer.Transform(behind, 6), DrawResult(6));
    EXPECT_EQ(behind, Point(100 * 64, 700 * 64));
    }
