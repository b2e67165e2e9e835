#include "graphics/context/camera_transform.h"

#include <algorithm>
#include <numbers>

namespace HalvorineCore {

namespace {

constexpr double KRadiansPerDegree = std::numbers::pi / 180;

} // namespace

TPerspectiveTransform::TPerspectiveTransform(const CameraParam& aParam)
    {
    // Each step applies after those before it, as a point passes through them.
    Transform3D t;
    if (aParam.yFlip)
        t.Scale(1, -1, 1);
    t.Translate(-aParam.position.x, -aParam.position.y, -aParam.position.z);
    // The plane's height becomes the camera's up; then the camera turns to its azimuth and tilts.
    t.RotateX(-std::numbers::pi / 2);
    t.RotateY(std::clamp(aParam.azimuth, 0.0, 360.0) * KRadiansPerDegree);
    t.RotateX(-std::clamp(aParam.declination, -90.0, 90.0) * KRadiansPerDegree);
    if (aParam.rotation != 0)
        t.RotateZ(aParam.rotation * KRadiansPerDegree);
    m_camera = t;
    m_inverseCamera = t;
    m_inverseCamera.Invert();

    // Into the projection's convention of looking along -z, then onto the view rectangle with
    // y downwards and depth 0 to 1.
    const RectFP& view = aParam.viewRect;
    // An empty view would lose its scaling (which ignores a factor of 0) and give display points
    // in the projection's own units.
    if (view.IsEmpty())
        throw Result(KErrorInvalidParameter);
    t.Scale(1, 1, -1);
    if (t.Perspective(aParam.fieldOfView, 1, 1, 10 * std::max(view.max.x - view.min.x, view.max.y - view.min.y)))
        throw Result(KErrorInvalidParameter);
    t.ReflectY(0);
    t.Translate(1, 1, 1);
    t.Scale((view.max.x - view.min.x) / 2, (view.max.y - view.min.y) / 2, 0.5);
    t.Translate(view.min.x, view.min.y, 0);
    m_view = t;
    m_inverseView = t;
    m_inverseView.Invert();
    }

void TPerspectiveTransform::Transform(Point2<double>& aPoint) const
    {
    Point3<double> p(aPoint.x, aPoint.y, 0);
    m_view.Transform(p);
    aPoint = Point2<double>(p.x, p.y);
    }

void TPerspectiveTransform::Transform(Point3<double>& aPoint) const
    {
    m_view.Transform(aPoint);
    }

void TPerspectiveTransform::TransformToCamera(Point3<double>& aPoint) const
    {
    m_camera.Transform(aPoint);
    }

void TPerspectiveTransform::TransformFromCamera(Point3<double>& aPoint) const
    {
    m_inverseCamera.Transform(aPoint);
    }

void TPerspectiveTransform::InverseTransform(Point2<double>& aPoint) const
    {
    InverseTransform(m_inverseView, aPoint);
    }

void TPerspectiveTransform::InverseTransform(const Transform3D& aInverse, Point2<double>& aPoint)
    {
    // Two points of the ray through the display point, at depths 0 and 1.
    Point3<double> a(aPoint.x, aPoint.y, 0);
    Point3<double> b(aPoint.x, aPoint.y, 1);
    aInverse.Transform(a);
    aInverse.Transform(b);
    if (b.z == a.z)
        {
        aPoint = Point2<double>(a.x, 0);
        return;
        }
    const double t = a.z / (b.z - a.z);
    aPoint = Point2<double>(a.x - t * (b.x - a.x), a.y - t * (b.y - a.y));
    }

std::vector<Point3<double>> ClipToZ(const std::vector<Point3<double>>& aPolygon, double aZ)
    {
    std::vector<Point3<double>> out;
    const size_t count = aPolygon.size();
    if (!count)
        return out;
    if (aPolygon[0].z >= aZ)
        out.push_back(aPolygon[0]);
    for (size_t i = 0; i < count; i++)
        {
        const Point3<double>& p = aPolygon[i];
        const Point3<double>& q = aPolygon[(i + 1) % count];
        const bool keepP = p.z >= aZ;
        const bool keepQ = q.z >= aZ;
        if (keepP != keepQ)
            {
            const double t = (aZ - p.z) / (q.z - p.z);
            out.emplace_back(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), aZ);
            }
        if (keepQ)
            out.push_back(q);
        }
    return out;
    }

} // namespace HalvorineCore
