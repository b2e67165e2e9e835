/*
 * Checks how FrameworkGraphics builds its drawing contexts and camera. The tests set its members,
 * such as m_gc, m_perspective, m_width and m_perspective_param, directly to force each state. The
 * bitmap context is made lazily at the view's size, on the map's engine. A perspective context
 * exists only while perspective is on, draws into the bitmap context, and is dropped when that
 * context is remade. CreateCameraParam clamps angles, places the camera so that its field of view
 * spans ten centimetres or a height in metres, and applies a fixed position or azimuth to the view
 * once.
 */
#include "framework/framework_graphics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/framework_test_support.h"
#include "geometry/projection.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Multiplies an angle in degrees to give radians.
constexpr double KDegree = M_PI / 180;

/** A test map whose extent is a square about the origin, so that the view can be moved about it. */
std::unique_ptr<TestDataBase> SquareMap()
    {
    // The extent reaches ±3200000 map units about the origin, so centring the view on (2, 1)
    // degrees or panning to the origin stays inside it.
    auto map = std::make_unique<TestDataBase>();
    map->SetExtent(Rect(-3200000, -3200000, 3200000, 3200000));
    return map;
    }

} // namespace

TEST(FrameworkGraphics, MakesTheBitmapContextOnFirstUseAndThePerspectiveOneOnlyWhenOn)
    {
    ViewFramework framework(200, 100);
    FrameworkGraphics& graphics = framework.Graphics();
    // Before any use there is no bitmap context. With perspective off, PerspectiveGc returns null
    // and does not create the bitmap context either.
    EXPECT_EQ(graphics.m_gc, nullptr);
    EXPECT_FALSE(graphics.m_perspective);
    EXPECT_EQ(graphics.PerspectiveGc(), nullptr);
    EXPECT_EQ(graphics.m_gc, nullptr);

    GraphicsContext* gc = graphics.Gc();
    ASSERT_NE(gc, nullptr);
    // The context takes its size, 200 by 100, from the view. Gc, GcSharedPtr and
    // MapGraphicsContext must all hand out the same object.
    EXPECT_EQ(gc->Bounds(), Rect(0, 0, 200, 100));
    EXPECT_EQ(gc->Bitmap()->Type(), K32BitColorBitmap);
    EXPECT_EQ(gc->Engine(), framework.Map().Engine());
    EXPECT_EQ(graphics.GcSharedPtr().get(), gc);
    EXPECT_EQ(framework.MapGraphicsContext().get(), gc);
    EXPECT_EQ(graphics.PerspectiveGc(), nullptr);

    // On after drawing: the bitmap context stays and the perspective context draws into it.
    graphics.m_perspective = true;
    // With m_perspective set, the next call builds the perspective context over the existing
    // bitmap context. Later calls return the same one.
    CPerspectiveGraphicsContext* perspective = graphics.PerspectiveGc();
    ASSERT_NE(perspective, nullptr);
    EXPECT_EQ(graphics.Gc(), gc);
    EXPECT_EQ(graphics.PerspectiveGc(), perspective);
    EXPECT_EQ(framework.PerspectiveGc(), perspective);
    perspective->SetColor(0xFF0000FF);
    ASSERT_EQ(perspective->DrawRect(Rect(90, 40, 110, 60)), KErrorNone);
    // The red square surrounds the view centre (100, 50), which the perspective keeps in place.
    // Its pixel is therefore read from the bitmap at row 50, 4 bytes per pixel across.
    EXPECT_EQ(Read32BitPixel(gc->Bitmap()->Data() + 50 * gc->Bitmap()->RowBytes() + 4 * 100), Color(0xFF0000FF));

    // A bitmap context made anew takes the perspective context with it.
    std::shared_ptr<GraphicsContext> old = graphics.GcSharedPtr();
    // Dropping m_gc and widening to 300 makes Gc build a new context. The perspective context tied
    // to the old one must be gone too, so use_count 1 shows nothing else still holds the old
    // bitmap context.
    graphics.m_gc.reset();
    graphics.m_width = 300;
    EXPECT_NE(graphics.Gc(), old.get());
    EXPECT_EQ(graphics.m_perspective_gc, nullptr);
    EXPECT_EQ(graphics.Gc()->Bounds(), Rect(0, 0, 300, 100));
    ASSERT_NE(graphics.PerspectiveGc(), nullptr);
    EXPECT_EQ(old.use_count(), 1);
    }

TEST(FrameworkGraphics, TheCameraHoldsItsAnglesToTheirRanges)
    {
    ViewFramework framework(200, 100);
    FrameworkGraphics& graphics = framework.Graphics();
    struct Case { double fieldOfView; double declination; double cameraFieldOfView; double cameraDeclination; };
    // Field of view clamps to 1..179, so 0 and -5 give 1 and 200 gives 179. Declination 120 gives
    // 90, 10 and -40 give 25, and 30 is kept.
    const Case cases[] = { { 0, 10, 1, 25 }, { 200, 120, 179, 90 }, { 22.5, 30, 22.5, 30 }, { -5, -40, 1, 25 } };
    for (const Case& c: cases)
        {
        graphics.m_perspective_param.fieldOfView = c.fieldOfView;
        graphics.m_perspective_param.declination = c.declination;
        graphics.m_perspective_param.rotation = 12;
        // Rotation passes through unchanged, azimuth is 0 and y is not flipped.
        const CameraParam camera = graphics.CreateCameraParam();
        EXPECT_EQ(camera.fieldOfView, c.cameraFieldOfView);
        EXPECT_EQ(camera.declination, c.cameraDeclination);
        EXPECT_EQ(camera.rotation, 12);
        EXPECT_EQ(camera.azimuth, 0);
        EXPECT_FALSE(camera.yFlip);
        // The parameters keep what the caller gave.
        EXPECT_EQ(graphics.m_perspective_param.fieldOfView, c.fieldOfView);
        EXPECT_EQ(graphics.m_perspective_param.declination, c.declination);
        }
    }

TEST(FrameworkGraphics, TheCameraLooksAtTheCentreFromWhereItsFieldOfViewSpansTenCentimetres)
    {
    ViewFramework framework(200, 100);
    FrameworkGraphics& graphics = framework.Graphics();
    // The defaults are a 30-degree declination and a 22.5-degree field of view.
    const PerspectiveParam defaults;
    EXPECT_EQ(graphics.m_perspective_param, defaults);
    EXPECT_EQ(defaults.declination, 30);
    EXPECT_EQ(defaults.fieldOfView, 22.5);

    // At the default 144 dpi, 10 cm are 566.9 pixels.
    const double span = 72 / 0.254 / 0.5;
    // A span of 566.9 pixels is 72 points per inch over 0.254 decimetres per inch, at 0.5 points
    // per pixel. Half of it over tan(11.25°), that is 283.5 / 0.1989, puts the camera about 1425.1
    // pixels from the centre. At 30 degrees that is 1234.1 back in y and 712.5 up in z.
    const double distance = span / 2 / std::tan(11.25 * KDegree);
    CameraParam camera = graphics.CreateCameraParam();
    EXPECT_NEAR(camera.position.x, 100, 1e-9);
    EXPECT_NEAR(camera.position.y, 50 + distance * std::cos(30 * KDegree), 1e-9);
    EXPECT_NEAR(camera.position.z, distance * std::sin(30 * KDegree), 1e-9);
    // The view rectangle spans those 566.9 pixels about x = 100, so min.x is about -183.5 and
    // max.y about 333.5.
    EXPECT_NEAR(camera.viewRect.min.x, 100 - span / 2, 1e-9);
    EXPECT_NEAR(camera.viewRect.max.y, 50 + span / 2, 1e-9);

    // A height in metres at the view's scale instead.
    framework.Map().SetPixelSize(1);
    // At pixel size 1 the height of 250 metres becomes pixels through PixelsPerMetre. Looking
    // straight down keeps y at the centre, and the ten-centimetre span becomes 72 / 0.254 ≈ 283.5
    // pixels.
    graphics.m_perspective_param.height = 250;
    graphics.m_perspective_param.declination = 90;
    camera = graphics.CreateCameraParam();
    const double pixels = 250 * framework.Map().MapTransform().PixelsPerMetre();
    EXPECT_NEAR(camera.position.z, pixels, 1e-9);
    EXPECT_NEAR(camera.position.y, 50, 1e-6);
    EXPECT_NEAR(camera.viewRect.max.x - camera.viewRect.min.x, 72 / 0.254, 1e-9);
    }

TEST(FrameworkGraphics, ThePerspectiveContextProjectsTheFlatViewThroughTheCamera)
    {
    ViewFramework framework(400, 300);
    FrameworkGraphics& graphics = framework.Graphics();
    graphics.m_perspective = true;

    // Straight down from where the field of view spans the view rectangle: the identity.
    graphics.m_perspective_param.declination = 90;
    // The transform is rebuilt from the new camera, and the old perspective context is reset so
    // that PerspectiveGc builds one with that transform.
    graphics.m_perspective_transform = TPerspectiveTransform(graphics.CreateCameraParam());
    graphics.m_perspective_gc.reset();
    // Looking straight down from where the field of view spans the view, display points must map
    // to themselves within 1e-6.
    for (const Point2<double> point: { Point2<double>(200, 150), Point2<double>(250, 120), Point2<double>(10, 290) })
        {
        Point2<double> p = point;
        ASSERT_EQ(graphics.PerspectiveGc()->Transform2D(p, 0), KErrorNone);
        EXPECT_NEAR(p.x, point.x, 1e-6);
        EXPECT_NEAR(p.y, point.y, 1e-6);
        }

    // Tilted: the centre stays, ground across the centre keeps its scale, and further ground is smaller.
    graphics.m_perspective_param.declination = 30;
    graphics.m_perspective_transform = TPerspectiveTransform(graphics.CreateCameraParam());
    graphics.m_perspective_gc.reset();
    // Tilted, the centre and a point 50 pixels across on its row stay put. Points 50 pixels higher
    // must come out less than 100 apart and less than 50 pixels above the centre.
    CPerspectiveGraphicsContext& perspective = *graphics.PerspectiveGc();
    Point2<double> centre(200, 150);
    Point2<double> across(250, 150);
    Point2<double> farLeft(150, 100);
    Point2<double> farRight(250, 100);
    for (Point2<double>* p: { &centre, &across, &farLeft, &farRight })
        ASSERT_EQ(perspective.Transform2D(*p, 0), KErrorNone);
    EXPECT_NEAR(centre.x, 200, 1e-6);
    EXPECT_NEAR(centre.y, 150, 1e-6);
    EXPECT_NEAR(across.x, 250, 1e-6);
    EXPECT_LT(farRight.x - farLeft.x, 100);
    EXPECT_LT(150 - farLeft.y, 50);
    }

TEST(FrameworkGraphics, AFixedPositionOrAzimuthIsAppliedToTheViewOnce)
    {
    ViewFramework framework(400, 300, SquareMap());
    FrameworkGraphics& graphics = framework.Graphics();
    CMap& map = framework.Map();
    graphics.m_perspective_param.autoAzimuth = false;
    graphics.m_perspective_param.azimuth = 40;
    graphics.m_perspective_param.autoPosition = false;
    graphics.m_perspective_param.position = Point2<double>(2, 1);
    // The first camera rotates the map to 40 degrees and centres display (200, 150) on (2, 1)
    // degrees. It then turns autoAzimuth and autoPosition back on, so this happens only once.
    graphics.CreateCameraParam();
    EXPECT_TRUE(graphics.m_perspective_param.autoAzimuth);
    EXPECT_TRUE(graphics.m_perspective_param.autoPosition);
    EXPECT_NEAR(map.RotationDegrees(), 40, 1e-9);
    Point2<double> centre = map.ConvertPoint(Point2<double>(200, 150), CoordType::KDisplay, CoordType::KDegrees, nullptr);
    EXPECT_NEAR(centre.x, 2, 1e-6);
    EXPECT_NEAR(centre.y, 1, 1e-6);

    // Moved and rotated since, the view stays as it is at the next camera.
    framework.Pan(0, 0, CoordType::KDegrees, 200, 150, CoordType::KDisplay);
    framework.SetRotation(10);
    // With both flags back on, this camera must leave the pan to the origin and the 10-degree
    // rotation as they are.
    graphics.CreateCameraParam();
    EXPECT_NEAR(map.RotationDegrees(), 10, 1e-9);
    centre = map.ConvertPoint(Point2<double>(200, 150), CoordType::KDisplay, CoordType::KDegrees, nullptr);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    }

TEST(Framework, HandsOutContextsAndFontsOnItsEngine)
    {
    ViewFramework framework(64, 32);
    const std::unique_ptr<GraphicsContext> context = framework.CreateGraphicsContext(30, 20);
    EXPECT_EQ(context->Bounds(), Rect(0, 0, 30, 20));
    // A context from CreateGraphicsContext has the requested size and the framework's engine, and
    // is separate from the map's own context.
    EXPECT_EQ(context->Engine(), framework.Engine().m_engine);
    EXPECT_NE(context.get(), framework.MapGraphicsContext().get());

    FontSpec request;
    request.family = String("Halvorine Sans");
    request.instance.SetToSize(17);
    // The font request's family and size must come back unchanged, on the same engine, with a main
    // typeface.
    Font font = framework.Font(request);
    EXPECT_EQ(font.Engine(), framework.Engine().m_engine);
    EXPECT_EQ(font.Description().family, String("Halvorine Sans"));
    EXPECT_EQ(font.Size(), 17);
    EXPECT_NE(font.MainTypeface(), nullptr);
    }
