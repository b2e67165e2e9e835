// Coordinate conversions of the map view: display pixels, map coordinates, map metres and degrees,
// always through map coordinates; distances and clip outlines.

#include "render/map.h"

#include <algorithm>
#include <cstdint>

#include "core/result.h"
#include "geometry/point_bounds.h"
#include "geometry/spherical.h"
#include "graphics/context/graphics_context.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

// A conversion to the same type, or of no points, leaves the set untouched.
void CMap::ConvertCoords(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const
    {
    if (aFrom == aTo || aSet.count == 0)
        return;
    ConvertCoordsHelper(aSet, aFrom, aTo, aContext);
    }

// Every conversion passes through map coordinates: the source type goes to map coordinates, and
// then map coordinates go to the target type. Map coordinates at either end take the default
// branch and are left as they are.
void CMap::ConvertCoordsHelper(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const
    {
    const CMapDataBase* db = Db();
    for (unsigned i = 0; i < aSet.count; i++)
        {
        Point2<double> p(aSet.X(i), aSet.Y(i));
        switch (aFrom)
            {
            case CoordType::KDegrees:
                p = db->DegreesToMapCoordinates(p);
                break;
            case CoordType::KMapMeters:
                p = db->MapMetersToMapCoordinates(p);
                break;
            case CoordType::KDisplay:
                // The forward projection's result is thrown away; it is done only for the
                // exception it raises when the point cannot be shown.
                p = DisplayPixelsToMapCoordinates(p, aContext);
                // Through a perspective camera a point above the horizon meets the map's plane
                // behind the camera, where nothing shows: that fails (KErrorProjectionOverflow) on the way back.
                if (aContext)
                    MapCoordinatesToDisplayPixels(p, aContext);
                break;
            default:
                break;
            }
        switch (aTo)
            {
            case CoordType::KDegrees:
                p = db->MapCoordinatesToDegrees(p);
                break;
            case CoordType::KMapMeters:
                p = db->MapCoordinatesToMapMeters(p);
                break;
            case CoordType::KDisplay:
                // May throw KErrorProjectionOverflow for a point the context cannot project.
                p = MapCoordinatesToDisplayPixels(p, aContext);
                break;
            default:
                break;
            }
        aSet.X(i) = p.x;
        aSet.Y(i) = p.y;
        }
    }

void CMap::ConvertCoords(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const
    {
    // No whole pair: nothing to convert, and an empty buffer may have no address to step from.
    if (aCount < 2)
        return;
    WritableCoordSet set;
    set.x = aValues;
    set.y = aValues + 1;
    // The stride is counted in bytes: 16 for interleaved x, y pairs of doubles.
    set.stride = 2 * sizeof(double);
    // An odd count leaves the last value unconverted, e.g. aCount 5 gives two pairs.
    set.count = aCount / 2;
    ConvertCoords(set, aFrom, aTo, aContext);
    }

Point2<double> CMap::ConvertPoint(const Point2<double>& aPoint, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const
    {
    Point2<double> p = aPoint;
    WritableCoordSet set;
    // No stride is set, because only one point is read.
    set.x = &p.x;
    set.y = &p.y;
    set.count = 1;
    ConvertCoords(set, aFrom, aTo, aContext);
    return p;
    }

Point2<double> CMap::MapCoordinatesToDisplayPixels(const Point2<double>& aPoint, GraphicsContext* aContext) const
    {
    Point2<double> p;
    // The map transform comes first and the context's own transform second; a nonzero result from
    // the context becomes an exception.
    m_mapTransform.Project(aPoint, p, false);
    // A perspective context cannot show every point (those behind its camera, for one).
    if (aContext && aContext->Transform2D(p, 0))
        throw Result(KErrorProjectionOverflow);
    return p;
    }

Point2<double> CMap::DisplayPixelsToMapCoordinates(const Point2<double>& aPoint, GraphicsContext* aContext) const
    {
    Point2<double> p = aPoint;
    // The reverse order of MapCoordinatesToDisplayPixels: the context is undone first, then the
    // map transform.
    if (aContext)
        aContext->InverseTransform2D(p, 0);
    m_mapTransform.Inverse(p, p, false);
    return p;
    }

Point2<double> CMap::DegreesToMapCoordinates(const Point2<double>& aPoint) const
    {
    return Db()->DegreesToMapCoordinates(aPoint);
    }

Point2<double> CMap::MapCoordinatesToDegrees(const Point2<double>& aPoint) const
    {
    return Db()->MapCoordinatesToDegrees(aPoint);
    }

namespace {

/** The bounds of the four corners (min, min), (max, max), (min, max), (max, min) passed through the conversion. */
template<class F> RectFP ConvertCorners(const RectFP& aRect, F aConvert)
    {
    // A conversion may map a rectangle to a shape that is not aligned with the axes, so the bounds
    // of all four converted corners are taken rather than two.
    const Point2<double> corners[4] = { aRect.min, aRect.max, Point2<double>(aRect.min.x, aRect.max.y), Point2<double>(aRect.max.x, aRect.min.y) };
    TPointBounds bounds;
    for (const Point2<double>& corner: corners)
        bounds.Add(aConvert(corner));
    return bounds.bounds;
    }

} // namespace

RectFP CMap::DegreesToMapCoordinates(const RectFP& aRect) const
    {
    return ConvertCorners(aRect, [this](const Point2<double>& p) { return DegreesToMapCoordinates(p); });
    }

RectFP CMap::MapCoordinatesToDegrees(const RectFP& aRect) const
    {
    return ConvertCorners(aRect, [this](const Point2<double>& p) { return MapCoordinatesToDegrees(p); });
    }

Point2<double> CMap::MapMetersToMapCoordinates(const Point2<double>& aPoint) const
    {
    return Db()->MapMetersToMapCoordinates(aPoint);
    }

Point2<double> CMap::MapCoordinatesToMapMeters(const Point2<double>& aPoint) const
    {
    return Db()->MapCoordinatesToMapMeters(aPoint);
    }

Point2<double> CMap::ScaledDegreesToMapCoordinates(const Point& aPoint) const
    {
    return Db()->ScaledDegreesToMapCoordinates(aPoint);
    }

Point CMap::MapCoordinatesToScaledDegrees(const Point2<double>& aPoint) const
    {
    return Db()->MapCoordinatesToScaledDegrees(aPoint);
    }

double CMap::DistanceInMeters(double aX1, double aY1, double aX2, double aY2, CoordType aType, GraphicsContext* aContext) const
    {
    // Laid out as interleaved pairs so the four-value ConvertCoords converts both points in one
    // call.
    double points[4] = { aX1, aY1, aX2, aY2 };
    if (aType != CoordType::KDegrees)
        ConvertCoords(points, 4, aType, CoordType::KDegrees, aContext);
    return GreatCircleDistanceInMetersUsingEllipsoid(points[0], points[1], points[2], points[3]);
    }

// An empty geometry, or one whose first contour is empty, gives an empty outline. Any other
// geometry is brought into map coordinates first.
Outline CMap::GetClip(const Geometry& aGeometry, GraphicsContext* aContext, bool aWidenDegenerate) const
    {
    Outline outline;
    if (aGeometry.contours.empty() || aGeometry.contours.front().empty())
        return outline;
    if (aGeometry.coordType == CoordType::KMap)
        outline = Outline(aGeometry);
    else
        {
        // A copy is converted, so the caller's geometry keeps its coordinates.
        Geometry mapGeometry = aGeometry;
        ConvertCoords(mapGeometry, CoordType::KMap, aContext);
        outline = Outline(mapGeometry);
        }
    if (aWidenDegenerate)
        {
        const Rect box = outline.CBox();
        // A box with no area, as from one point or a straight horizontal or vertical path, is
        // replaced by a 1 by 1 square at its minimum corner, e.g. a point at (100, 50) becomes the
        // square (100, 50) to (101, 51).
        if (box.IsEmpty())
            {
            // At the very edge of the plane the square lies one unit in, so that its far side exists.
            const int32_t x = std::min(box.min.x, INT32_MAX - 1);
            const int32_t y = std::min(box.min.y, INT32_MAX - 1);
            outline = Rect(x, y, x + 1, y + 1);
            }
        }
    return outline;
    }

} // namespace HalvorineCore
