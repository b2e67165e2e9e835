// The floating-point geometry of the public interface: contours of points in a stated coordinate
// type, converted to and from map coordinates and combined with map objects.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/result.h"
#include "geometry/contour_queries.h"
#include "geometry/path.h"
#include "geometry/path_operations.h"
#include "geometry/point.h"
#include "geometry/projection.h"

namespace HalvorineCore {

class MapObject;    // mapdata/map_object.h

/** A point of a recorded track. */
class TrackPoint
    {
    public:
    constexpr TrackPoint() noexcept = default;
    constexpr TrackPoint(double aX, double aY, double aTime = 0) noexcept: x(aX), y(aY), time(aTime) { }
    constexpr bool operator==(const TrackPoint&) const noexcept = default;

    double x = 0;
    double y = 0;
    /** Seconds; 0 means the point has no time. */
    double time = 0;
    };

/**
Contours of T (OutlinePointFP or TrackPoint) with the coordinate type of their points and one
closed flag for all of them.

Invariant: there is always at least one contour, new points go to the last one, and only the last
contour may be empty; an empty geometry is one empty contour. Code that edits the public fields
directly keeps to it.
*/
template<class T> class GeneralGeometry
    {
    public:
    /** One empty contour, map coordinates, open. */
    GeneralGeometry(): contours(1) { }
    /** One closed contour of the corners (min.x, min.y), (min.x, max.y), (max.x, max.y), (max.x, min.y). */
    GeneralGeometry(const RectFP& r, CoordType type);
    /** g's contour index (which must exist) with g's coordinate type and closed flag. */
    GeneralGeometry(const GeneralGeometry& g, unsigned index);
    /** The positions of every non-empty contour of path, each point on-curve whatever its type. */
    GeneralGeometry(const MPath& path, CoordType type, bool closed);
    GeneralGeometry(const GeneralGeometry&) = default;
    GeneralGeometry(GeneralGeometry&&) noexcept = default;
    GeneralGeometry& operator=(const GeneralGeometry&) = default;
    GeneralGeometry& operator=(GeneralGeometry&&) noexcept = default;

    /** Appends to the last contour, even when the point equals the previous one. */
    void AppendPoint(const T& point);
    /** Starts a new contour unless the last one is empty. */
    void BeginContour();
    /**
    Every coordinate rounded to nearest, halves away from zero, one contour per contour with the
    closed flag, equal neighbours kept; track points become on-curve. Throws KErrorOverflow when a coordinate
    lies outside the 32-bit range (or is not a number).
    */
    operator Outline() const;

    std::vector<std::vector<T>> contours;
    CoordType coordType = CoordType::KMap;
    bool closed = false;
    };

/** A recorded track. */
using TrackGeometry = GeneralGeometry<TrackPoint>;

/** A contour of exactly N floating-point points, closed when KClosed: a rectangle's corners, say. */
template<unsigned N, bool KClosed> class FixedSizeContourFP
    {
    public:
    static constexpr unsigned KPoints = N;
    static constexpr bool KIsClosed = KClosed;

    OutlinePointFP m_points[N];
    };

/**
The geometry that callers hand to the engine and receive from it. Operations with a map object
convert the geometry with the object's own projection and compare it with the object in map
coordinates; when the conversion fails they answer with empty values (KNotComputed, zeros, the
empty geometry) instead of throwing.
*/
class Geometry: public GeneralGeometry<OutlinePointFP>
    {
    public:
    using GeneralGeometry::GeneralGeometry;
    Geometry() = default;
    /** The object's contours in map coordinates, closed for polygons and arrays
        (mapdata/map_object_geometry.cpp). */
    explicit Geometry(const MapObject& object);

    void AppendPoint(const OutlinePointFP& point) { GeneralGeometry::AppendPoint(point); }
    void AppendPoint(double x, double y, PointType type) { GeneralGeometry::AppendPoint(OutlinePointFP(x, y, type)); }
    void AppendPoint(double x, double y) { GeneralGeometry::AppendPoint(OutlinePointFP(x, y)); }

    /**
    The geometry in map coordinates (32nds of a projected metre). Degrees are projected point by
    point and become on-curve; map metres are multiplied by 32, rounded and saturated at the ends
    of the 32-bit range; map coordinates are rounded. error becomes KErrorUnimplemented for display coordinates or a
    null projection (the outline is then empty), else KErrorNone. Throws KErrorOverflow when degrees or map coordinates
    leave the 32-bit range, and the projection's own results (KErrorProjectionOverflow, KErrorProj4).
    */
    Outline ConvertToMapUnits(Result& error, const Projection* projection) const;
    /** The path in degrees, every point on-curve; the empty geometry for a null projection. */
    static Geometry FromMapUnits(const MPath& path, bool closed, const Projection* projection);

    // Operations with map objects (mapdata/map_object_geometry.cpp).
    PathIntersectionType IntersectionType(const MapObject& object) const;
    /** The nearest points in degrees and their distance in metres on WGS 84. */
    IntersectionResult IntersectionInfo(const MapObject& object) const;
    /**
    One answer per index 0 ... count - 1, in order. The geometry is converted again only when an
    object's projection is another projection object than the last one seen; a null object, a
    null projection or a failed conversion gives the empty answer.
    */
    std::vector<PathIntersectionType> IntersectionType(const std::function<const MapObject* (unsigned)>& object,
                                                       unsigned count) const;
    std::vector<PathIntersectionType> IntersectionType(const std::vector<std::unique_ptr<MapObject>>& objects) const;
    std::vector<IntersectionResult> IntersectionInfo(const std::function<const MapObject* (unsigned)>& object,
                                                     unsigned count) const;
    std::vector<IntersectionResult> IntersectionInfo(const std::vector<std::unique_ptr<MapObject>>& objects) const;
    /** The object op the geometry (the object is the subject: KDifference is the object minus the
        geometry) in degrees; the empty geometry when this geometry is open or nothing is left. */
    Geometry Clip(ClipOperation op, const MapObject& object) const;
    /** count results, as the single form; no results at all when this geometry is open. */
    std::vector<Geometry> Clip(ClipOperation op, const std::function<const MapObject* (unsigned)>& object,
                               unsigned count) const;
    std::vector<Geometry> Clip(ClipOperation op, const std::vector<std::unique_ptr<MapObject>>& objects) const;
    /** The area within distance metres of the object, in degrees; closed only for polygons and
        arrays, although it is an area for every object. Empty without a projection. */
    static Geometry Envelope(const MapObject& object, double distance);

    /**
    Replaces each straight segment between two on-curve points of a geometry in degrees by points
    along the geodesic at most spacing metres apart; a closed contour of three points or more
    starts with the arc from its last point. Empty contours are dropped. Returns KErrorUnimplemented and changes
    nothing for any other coordinate type.
    */
    Result ConvertLinesToGreatCircles(double spacing);
    };

} // namespace HalvorineCore
