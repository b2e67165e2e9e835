// The extent of a map database, its coordinate conversions and its distances.

#include "mapdata/database/map_database.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/result.h"
#include "geometry/point.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Turns a missing projection into the KErrorNoProjection failure that every conversion reports.
// The reference it returns lives as long as the caller's shared pointer.
const Projection& Required(const std::shared_ptr<Projection>& aProjection)
    {
    if (!aProjection)
        throw Result(KErrorNoProjection);
    return *aProjection;
    }

} // namespace

const Rect& CMapDataBase::Extent()
    {
    // The kind's hook runs first, so the rectangle returned reflects the latest data; the
    // reference stays valid but its value changes at the next refresh.
    UpdateExtent();
    return m_extent;
    }

Rect CMapDataBase::MapBorderExtent()
    {
    UpdateExtent();
    // An empty extent has no border: a database that holds nothing loads nothing.
    if (m_extent.IsEmpty())
        return m_extent;
    // The margin is 64-bit, so subtracting it from or adding it to 32-bit coordinates cannot
    // overflow before saturating. Example: x 0..1000, y 0..400 gives margin 1000 and a border of x
    // -1000..2000, y -1000..1400.
    const int64_t margin = std::max(m_extent.Width(), m_extent.Height());
    return Rect(SaturatedInt32(m_extent.min.x - margin), SaturatedInt32(m_extent.min.y - margin),
                SaturatedInt32(m_extent.max.x + margin), SaturatedInt32(m_extent.max.y + margin));
    }

const Outline& CMapDataBase::ExtentPath()
    {
    // The cached path is rebuilt when none exists yet or when this refresh moved the extent away
    // from the one it was made for.
    UpdateExtent();
    // The path is kept for the extent it was made for: other calls refresh the extent too.
    if (m_extentPath.Contours() && m_extentPathSource == m_extent)
        return m_extentPath;
    // An otherwise default query naming only the layer "map-extent"; just the first object the
    // cursor returns is used.
    LayerDataParam param;
    param.layer = String("map-extent");
    const std::unique_ptr<CMapDataContext> context = NewContext();
    std::unique_ptr<MapObject> outline;
    if (context->Search(param))
        outline = context->Next();
    // With no such layer, or nothing in it, the extent rectangle itself becomes the outline.
    m_extentPath = outline ? Outline(*outline) : Outline(m_extent);
    m_extentPathSource = m_extent;
    return m_extentPath;
    }

RectFP CMapDataBase::ExtentInDegrees()
    {
    UpdateExtent();
    // A kind that knows its extent in degrees wins; otherwise the map rectangle goes through the
    // projection's inverse, which fails with KErrorNoProjection when there is none.
    if (!m_extentInDegrees.IsEmpty())
        return m_extentInDegrees;
    return Required(m_projection).InverseRect(RectFP(m_extent));
    }

Point2<double> CMapDataBase::MapCoordinatesToDegrees(const Point2<double>& aPoint) const
    {
    // The local copy holds its own reference, so the projection stays alive for the whole call.
    const std::shared_ptr<HalvorineCore::Projection> projection = m_projection;
    return Required(projection).Inverse(aPoint);
    }

Point2<double> CMapDataBase::DegreesToMapCoordinates(const Point2<double>& aPoint) const
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = m_projection;
    return Required(projection).Project(aPoint);
    }

Point2<double> CMapDataBase::ScaledDegreesToMapCoordinates(const Point& aPoint) const
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = m_projection;
    return Required(projection).ProjectFromScaledDegrees(aPoint);
    }

Point CMapDataBase::MapCoordinatesToScaledDegrees(const Point2<double>& aPoint) const
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = m_projection;
    return Required(projection).InverseToScaledDegrees(aPoint);
    }

Point2<double> CMapDataBase::MapMetersToMapCoordinates(const Point2<double>& aPoint) const
    {
    if (m_pointFormat != KPointFormat32ndsOfMetre)
        throw Result(KErrorUnimplemented);
    // Example: 10 m becomes 320 map units.
    return aPoint * 32.0;
    }

Point2<double> CMapDataBase::MapCoordinatesToMapMeters(const Point2<double>& aPoint) const
    {
    if (m_pointFormat != KPointFormat32ndsOfMetre)
        throw Result(KErrorUnimplemented);
    // 0.03125 is 1/32: 320 map units become 10 m.
    return aPoint * 0.03125;
    }

double CMapDataBase::DistanceInMetersBetweenMapPoints(const Point& aA, const Point& aB) const
    {
    const Point2<double> a = MapCoordinatesToDegrees(Point2<double>(aA));
    const Point2<double> b = MapCoordinatesToDegrees(Point2<double>(aB));
    return GreatCircleDistanceInMetersUsingEllipsoid(a.x, a.y, b.x, b.y);
    }

// Points measure to their nearest vertex, lines to the nearest point of any segment, polygons and
// arrays as lines unless they contain the point; any other type fails with KErrorCorrupt.
double CMapDataBase::DistanceInMetersToMapObject(const Point& aPoint, const MapObject& aObject) const
    {
    const Point2<double> degrees = MapCoordinatesToDegrees(Point2<double>(aPoint));
    const unsigned contours = aObject.Contours();
    switch (aObject.Type())
        {
        case MapObjectType::KPoint:
            {
            double nearest = std::numeric_limits<double>::infinity();
            for (unsigned c = 0; c < contours; c++)
                {
                const ContourView contour = aObject.ContourByIndex(c);
                for (unsigned i = 0; i < contour.Points(); i++)
                    {
                    const OutlinePoint p = contour.Point(i);
                    nearest = std::min(nearest, SphericalDistance(degrees, MapCoordinatesToDegrees(Point2<double>(p.x, p.y))));
                    }
                }
            // An object with no points leaves the minimum at infinity, which is reported as 0.
            return std::isinf(nearest) ? 0 : nearest;
            }
        case MapObjectType::KPolygon:
        case MapObjectType::KArray:
            // Containment is tested in map coordinates, before any conversion to degrees.
            if (aObject.Contains(aPoint.x, aPoint.y))
                return 0;
            [[fallthrough]];
        case MapObjectType::KLine:
            {
            // The nearest point of any segment in map coordinates; the first segment always
            // counts, later ones only when strictly nearer.
            bool found = false;
            double nearestSquared = 0;
            Point2<double> nearest;
            for (unsigned c = 0; c < contours; c++)
                {
                const ContourView contour = aObject.ContourByIndex(c);
                const unsigned n = contour.Points();
                // A closed contour has the segment from its last point back to its first.
                const unsigned segments = n < 2 ? 0 : (contour.Closed() ? n : n - 1);
                for (unsigned s = 0; s < segments; s++)
                    {
                    const OutlinePoint a = contour.Point(s);
                    const OutlinePoint b = contour.Point((s + 1) % n);
                    double x;
                    double y;
                    // Only squared map distances are compared here; the nearest point is converted
                    // to degrees and measured on the sphere once, after the loop.
                    const double squared = DistanceSquaredFromLineSegmentToPoint(a.x, a.y, b.x, b.y, aPoint.x, aPoint.y, &x, &y);
                    if (!found || squared < nearestSquared)
                        {
                        found = true;
                        nearestSquared = squared;
                        nearest = Point2<double>(x, y);
                        }
                    }
                }
            // No segment at all, or a point lying on the line, gives 0 without touching the
            // projection.
            if (!found || nearestSquared == 0)
                return 0;
            return SphericalDistance(degrees, MapCoordinatesToDegrees(nearest));
            }
        default:
            throw Result(KErrorCorrupt);
        }
    }

} // namespace HalvorineCore
