// The perspective view of the map: the camera above the flat plane of the map view, and the
// transforms between that plane, the camera and the display.
#pragma once

#include <vector>

#include "geometry/point.h"
#include "geometry/transform3d.h"

namespace HalvorineCore {

/** Where the camera is and how it looks, as the framework's view state works it out. */
struct CameraParam
    {
    /** x and y on the flat plane and the height above it, in pixels of the flat view. */
    Point3<double> position;
    /** Degrees, held to 0 to 360. */
    double azimuth = 0;
    /** The tilt of the view in degrees, held to -90 to 90. */
    double declination = 0;
    /** Degrees about the viewing axis. */
    double rotation = 0;
    /** Degrees. */
    double fieldOfView = 0;
    /** The display rectangle, in pixels, onto which what the camera sees is mapped. */
    RectFP viewRect;
    /** Reverses the flat plane's y axis before anything else. */
    bool yFlip = false;
    };

/**
The transforms of a perspective view: from the flat plane (z = 0) to the display, with depth 0 to
1 between the camera's near and far planes, and from the flat plane to camera space, where the
camera is at the origin and what it sees lies at z of 1 (the near plane) or more.
*/
class TPerspectiveTransform
    {
    public:
    /** Throws KErrorInvalidParameter for an empty view rectangle or a field of view outside 0 to 180 degrees, KErrorNoInverse if the result cannot be inverted. */
    explicit TPerspectiveTransform(const CameraParam& aParam);

    /** A point of the flat plane to the display. */
    void Transform(Point2<double>& aPoint) const;
    /** A point of space to the display, depth in z. */
    void Transform(Point3<double>& aPoint) const;
    void TransformToCamera(Point3<double>& aPoint) const;
    void TransformFromCamera(Point3<double>& aPoint) const;
    /** A display point back to the flat plane: where the ray through it meets the plane. */
    void InverseTransform(Point2<double>& aPoint) const;
    /** The same through any inverse view transform; a ray parallel to the plane gives (its x, 0). */
    static void InverseTransform(const Transform3D& aInverse, Point2<double>& aPoint);

    const Transform3D& ViewTransform() const { return m_view; }
    const Transform3D& InverseViewTransform() const { return m_inverseView; }
    const Transform3D& CameraTransform() const { return m_camera; }
    const Transform3D& InverseCameraTransform() const { return m_inverseCamera; }

    private:
    Transform3D m_view;
    Transform3D m_inverseView;
    Transform3D m_camera;
    Transform3D m_inverseCamera;
    };

/**
The part of a closed polygon with z >= aZ, clipped against that plane in one pass: each edge from
a point to the next, the last back to the first, adds its crossing (z exactly aZ) and its end where
they are kept; the first edge's start comes first when kept.
*/
std::vector<Point3<double>> ClipToZ(const std::vector<Point3<double>>& aPolygon, double aZ);

} // namespace HalvorineCore
