/*
 * Makes and keeps the framework's bitmap drawing context, the perspective context over it and the
 * perspective camera. Gc and GcSharedPtr make the bitmap context on first call through MakeGc.
 * PerspectiveGc returns null while m_perspective is false. Otherwise it wraps the current bitmap
 * context with the stored transform. Making a bitmap context drops any perspective context, so the
 * next one is built over the new bitmap.
 */
#include "framework/framework_graphics.h"

#include <algorithm>
#include <cmath>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/** The points in 10 cm (72 an inch, 1 / 0.254 inches in 10 cm); divided by the points a pixel, the pixels. */
constexpr double KPointsIn10Cm = 72 / 0.254;

// Radians in one degree; a value in degrees times this gives radians.
constexpr double KDegrees = 3.14159265358979323846 / 180;

} // namespace

// The camera is made during member initialisation, so it relies on m_framework, m_width, m_height
// and m_perspective_param being declared, and so initialised, before m_perspective_transform.
FrameworkGraphics::FrameworkGraphics(Framework& aFramework, int aWidth, int aHeight):
    m_framework(aFramework),
    m_width(aWidth),
    m_height(aHeight),
    m_perspective_transform(CreateCameraParam())
    {
    }

FrameworkGraphics::~FrameworkGraphics() = default;

void FrameworkGraphics::MakeGc()
    {
    // An existing context is kept, and so is the perspective context built over it.
    if (m_gc)
        return;
    m_gc = std::make_shared<C32BitColorBitmapGraphicsContext>(m_framework.m_map->Engine(), m_width, m_height);
    // Any perspective context was made over a different bitmap context; dropping it makes
    // PerspectiveGc build the next one over this one.
    m_perspective_gc.reset();
    }

GraphicsContext* FrameworkGraphics::Gc()
    {
    MakeGc();
    return m_gc.get();
    }

std::shared_ptr<GraphicsContext> FrameworkGraphics::GcSharedPtr()
    {
    MakeGc();
    return m_gc;
    }

CPerspectiveGraphicsContext* FrameworkGraphics::PerspectiveGc()
    {
    // With perspective off nothing is made, not even the bitmap context.
    if (!m_perspective)
        return nullptr;
    MakeGc();
    if (!m_perspective_gc)
        m_perspective_gc = std::make_unique<CPerspectiveGraphicsContext>(*m_gc, m_perspective_transform);
    return m_perspective_gc.get();
    }

CameraParam FrameworkGraphics::CreateCameraParam()
    {
    CameraParam camera;
    PerspectiveParam& param = m_perspective_param;
    // A fixed azimuth is applied to the view once; setting the flag stops later calls from
    // rotating the view again.
    if (!param.autoAzimuth)
        {
        m_framework.SetRotation(param.azimuth);
        param.autoAzimuth = true;
        }
    const CMap& map = *m_framework.m_map;
    if (!param.autoPosition)
        {
        m_framework.Pan(param.position.x, param.position.y, CoordType::KDegrees, map.Width() / 2.0, map.Height() / 2.0,
                        CoordType::KDisplay);
        param.autoPosition = true;
        }
    camera.rotation = param.rotation;
    // Only the camera gets the clamped values; the parameters keep what was asked for.
    camera.fieldOfView = std::clamp(param.fieldOfView, 1.0, 179.0);
    camera.declination = std::clamp(param.declination, 25.0, 90.0);

    // The camera sees a square of 10 cm of the display.
    const double span = KPointsIn10Cm / map.PixelSize();
    // Example: with a pixel size of 0.5 points, span is 72 / 0.254 / 0.5 ≈ 566.9 pixels and half ≈
    // 283.5.
    const double half = span / 2;
    // Without a height, a 90 degree field of view gives tan 45° = 1, so the distance equals half.
    const double distance = param.height > 0 ? param.height * map.MapTransform().PixelsPerMetre()
                                             : half / std::tan(camera.fieldOfView / 2 * KDegrees);
    const Point2<double> centre(m_width / 2.0, m_height / 2.0);
    const double declination = camera.declination * KDegrees;
    // At a declination of 90 degrees the cosine is about 0, so the camera stands above the centre
    // at height distance.
    camera.position = Point3<double>(centre.x, centre.y + distance * std::cos(declination), distance * std::sin(declination));
    camera.viewRect = RectFP(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
    return camera;
    }

} // namespace HalvorineCore
