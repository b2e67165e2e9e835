// Coordinates and measurement through the framework: conversions between degrees, display pixels,
// map coordinates and map metres through the view and its perspective camera, geodesic distances,
// areas and lengths, and the view's transforms.

#include "framework/framework.h"

#include <cmath>
#include <functional>
#include <limits>

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "geometry/map_transform.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "geometry/transform3d.h"
#include "mapdata/database/map_database.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {


/**
The point source of the geodesic measures: the points of a set, one at a time, converted to
degrees through the framework's view. A point that cannot be converted is thrown.
*/
class TNextPoint
    {
    public:
    TNextPoint(const Framework& aFramework, const CoordSet& aPoints, CoordType aType):
        m_framework(aFramework),
        m_points(aPoints),
        m_type(aType)
        {
        }

    const Point2<double>* operator()()
        {
        if (m_count >= m_points.count)
            return nullptr;
        m_point = Point2<double>(m_points.X(m_count), m_points.Y(m_count));
        if (m_type != CoordType::KDegrees)
            m_point = m_framework.ConvertPointInternal(m_point, m_type, CoordType::KDegrees);
        m_count++;
        return &m_point;
        }

    private:
    const Framework& m_framework;
    CoordSet m_points;
    CoordType m_type;
    Point2<double> m_point;
    unsigned m_count = 0;
    };

/** The points of one contour of a geometry as a set. */
CoordSet ContourPoints(const std::vector<OutlinePointFP>& aContour)
    {
    CoordSet points;
    if (!aContour.empty())
        {
        points.x = &aContour[0].x;
        points.y = &aContour[0].y;
        }
    points.stride = int32_t(sizeof(OutlinePointFP));
    points.count = unsigned(aContour.size());
    return points;
    }

/** Adds the contour's area and length to the sums; a failure is thrown. */
void AddContourAreaAndLength(const Framework& aFramework, const Geometry& aGeometry, const std::vector<OutlinePointFP>& aContour,
                             double& aArea, double& aLength)
    {
    TNextPoint next(aFramework, ContourPoints(aContour), aGeometry.coordType);
    double area = 0;
    double length = 0;
    GetSphericalAreaAndLength(std::ref(next), !aGeometry.closed, &area, &length);
    aArea += area;
    aLength += length;
    }

} // namespace

Point2<double> Framework::ConvertPoint(Result& aResult, const Point2<double>& aPoint, CoordType aFrom, CoordType aTo) const
    {
    aResult = KErrorNone;
    return Outcome(aResult, [&]() -> Point2<double>
        {
        return ConvertPointInternal(aPoint, aFrom, aTo);
        });
    }

Result Framework::ConvertPoint(double& aX, double& aY, CoordType aFrom, CoordType aTo) const
    {
    Result result = KErrorNone;
    const Point2<double> point = ConvertPoint(result, Point2<double>(aX, aY), aFrom, aTo);
    aX = point.x;
    aY = point.y;
    return result;
    }

Point2<double> Framework::ConvertPointInternal(const Point2<double>& aPoint, CoordType aFrom, CoordType aTo) const
    {
    if (aFrom == aTo)
        return aPoint;
    return m_map->ConvertPoint(aPoint, aFrom, aTo, PerspectiveGc());
    }

Result Framework::ConvertCoords(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo) const
    {
    return Outcome([&] { ConvertCoordsInternal(aValues, aCount, aFrom, aTo); });
    }

void Framework::ConvertCoordsInternal(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo) const
    {
    if (aFrom != aTo)
        m_map->ConvertCoords(aValues, aCount, aFrom, aTo, PerspectiveGc());
    }

Result Framework::ConvertCoords(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo) const
    {
    if (aFrom == aTo)
        return KErrorNone;
    return Outcome([&] { m_map->ConvertCoords(aSet, aFrom, aTo, PerspectiveGc()); });
    }

template<class T> Result Framework::ConvertCoords(GeneralGeometry<T>& aGeometry, CoordType aTo) const
    {
    return Outcome([&] { m_map->ConvertCoords(aGeometry, aTo, PerspectiveGc()); });
    }

template Result Framework::ConvertCoords(GeneralGeometry<OutlinePointFP>&, CoordType) const;
template Result Framework::ConvertCoords(GeneralGeometry<TrackPoint>&, CoordType) const;

double Framework::DistanceInMeters(double aX1, double aY1, double aX2, double aY2, CoordType aType) const
    {
    try
        {
        return m_map->DistanceInMeters(aX1, aY1, aX2, aY2, aType, PerspectiveGc());
        }
    catch (...)
        {
        // The distance is the call's only answer: a point that cannot be converted gives none.
        return std::numeric_limits<double>::quiet_NaN();
        }
    }

double Framework::PixelsToMeters(double aPixels) const
    {
    return aPixels / m_map->MapTransform().PixelsPerMetre();
    }

double Framework::MetersToPixels(double aMetres) const
    {
    return aMetres * m_map->MapTransform().PixelsPerMetre();
    }

Point2<double> Framework::DistortionAtPoint(const Point2<double>& aPoint, CoordType aType) const
    {
    try
        {
        const std::shared_ptr<Projection> projection = m_map->Db()->Projection();
        if (!projection)
            return Point2<double>(1, 1);
        return projection->DistortionAtPoint(ConvertPointInternal(aPoint, aType, CoordType::KDegrees));
        }
    catch (...)
        {
        // A point that cannot be converted is taken as undistorted, as is a map without a projection.
        return Point2<double>(1, 1);
        }
    }

Result Framework::GetAreaAndLength(const Geometry& aGeometry, double& aArea, double& aLength) const
    {
    aArea = 0;
    aLength = 0;
    return Outcome([&]
        {
        for (const std::vector<OutlinePointFP>& contour: aGeometry.contours)
            AddContourAreaAndLength(*this, aGeometry, contour, aArea, aLength);
        });
    }

Result Framework::GetContourAreaAndLength(const Geometry& aGeometry, unsigned aContourIndex, double& aArea, double& aLength) const
    {
    aArea = 0;
    aLength = 0;
    if (aContourIndex >= aGeometry.contours.size())
        return KErrorInvalidParameter;
    return Outcome([&] { AddContourAreaAndLength(*this, aGeometry, aGeometry.contours[aContourIndex], aArea, aLength); });
    }

double Framework::PolygonArea(const CoordSet& aPoints, CoordType aType) const
    {
    try
        {
        TNextPoint next(*this, aPoints, aType);
        return SphericalPolygonArea(std::ref(next));
        }
    catch (...)
        {
        // The area is the call's only answer: points that cannot be converted measure 0.
        return 0;
        }
    }

double Framework::PolylineLength(const CoordSet& aPoints, CoordType aType) const
    {
    try
        {
        TNextPoint next(*this, aPoints, aType);
        return SphericalPolylineLength(std::ref(next));
        }
    catch (...)
        {
        // The length is the call's only answer: points that cannot be converted measure 0.
        return 0;
        }
    }

MapTransform Framework::MapTransform2D() const
    {
    return m_map->MapTransform();
    }

Transform3D Framework::MapTransform3D() const
    {
    // From 64ths of a pixel to pixels, z with them.
    Transform3D transform(m_map->MapTransform().Transform());
    transform.Scale(1.0 / 64, 1.0 / 64, 1.0 / 64);
    if (m_graphics->m_perspective)
        {
        transform.Concat(m_graphics->m_perspective_transform.ViewTransform());
        transform.Translate(0, 0, -1);
        }
    return transform;
    }

Transform3D Framework::PerspectiveTransform() const
    {
    return m_graphics->m_perspective_transform.ViewTransform();
    }

} // namespace HalvorineCore
