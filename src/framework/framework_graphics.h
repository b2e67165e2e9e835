// The drawing surfaces of a framework: the bitmap the map is drawn into, and the perspective
// context that projects drawing onto it.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/camera_param.h"
#include "graphics/context/camera_transform.h"

namespace HalvorineCore {

class CPerspectiveGraphicsContext;
class Framework;
class GraphicsContext;

/**
The graphics state of one framework, which owns it: a 32-bit colour bitmap context of the view's
size on the view's engine, the perspective context over it, the perspective parameters and the
camera transform made from them. Both contexts are made on first use. Whenever the bitmap context
is made anew the perspective context goes first, so that it always draws into the current bitmap.
Used by the framework's thread alone.
*/
class FrameworkGraphics
    {
    public:
    /** No contexts yet, the default camera, perspective off. */
    FrameworkGraphics(Framework& aFramework, int aWidth, int aHeight);
    FrameworkGraphics(const FrameworkGraphics&) = delete;
    FrameworkGraphics& operator=(const FrameworkGraphics&) = delete;
    ~FrameworkGraphics();

    /** The bitmap context, made if need be; owned here. */
    GraphicsContext* Gc();
    /** The same context, shared. */
    std::shared_ptr<GraphicsContext> GcSharedPtr();
    /** Null while perspective is off; otherwise the perspective context over Gc(), made if need be. */
    CPerspectiveGraphicsContext* PerspectiveGc();
    /**
    The camera for the perspective parameters and the view: a fixed azimuth or position is first
    applied to the view (once: its automatic flag is then set again); the declination is held to
    25 ... 90 degrees and the field of view to 1 ... 179 in the camera, not in the parameters. The
    camera looks at the centre of the bitmap from the height given, or else from where the field
    of view spans 10 cm of the display, and maps that 10 cm square onto the display.
    */
    CameraParam CreateCameraParam();
    /**
    Gives the bitmap and the view a new size (below 1 counting as 1): the camera is made again
    for it, both contexts are dropped, to be made again when next asked for, and the view keeps
    the map point at its centre (framework_view.cpp).
    */
    void Resize(int aWidth, int aHeight);

    Framework& m_framework;
    int32_t m_width;
    int32_t m_height;
    std::shared_ptr<GraphicsContext> m_gc;
    std::unique_ptr<CPerspectiveGraphicsContext> m_perspective_gc;
    PerspectiveParam m_perspective_param;
    TPerspectiveTransform m_perspective_transform;
    bool m_perspective = false;

    private:
    /** Makes the bitmap context when there is none; the perspective context is dropped then. */
    void MakeGc();
    };

} // namespace HalvorineCore
