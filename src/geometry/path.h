// The path model: contours of integer points, open or closed, with Bézier control points.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/point.h"

namespace HalvorineCore {

class AffineTransform;
class Contour;
class ContourView;
class Outline;
enum class EllipseAngleType: int32_t;   // geometry/shapes.h
class IntersectionResult;                   // geometry/contour_queries.h
class InputStream;                          // core/stream.h
class OutputStream;                         // core/stream.h
enum class PathIntersectionType: int32_t;   // geometry/contour_queries.h
enum class PolygonOrientation: int32_t;     // geometry/contour_queries.h
class ClipRegion;                           // geometry/clip_region.h
class Projection;                           // geometry/projection.h
enum class ClipOperation: int32_t;          // geometry/path_operations.h
enum class LineCap: int32_t;                // geometry/path_operations.h
enum class DrawResult: int32_t;             // geometry/path_shape_ops.h
class MPointTransformer;                    // geometry/path_shape_ops.h
class GraphicsContext;                      // graphics/context/graphics_context.h
class CEngine;                              // graphics/text/engine.h
class LabelLines;                           // geometry/horizontal_paths.h

/**
How points make curves: on-curve points are vertices joined by straight segments; a quadratic
control point lies between two on-curve points, and two consecutive ones imply an on-curve point
at their midpoint; cubic control points come in pairs. A closed contour wraps around, so it may
start with a control point.
*/
enum class PointType: int32_t
    {
    KOnCurve = 0,
    KQuadraticControl = 1,
    KCubicControl = 2
    };

class OutlinePoint
    {
    public:
    constexpr OutlinePoint() noexcept = default;
    constexpr OutlinePoint(int32_t aX, int32_t aY, PointType aType = PointType::KOnCurve) noexcept: x(aX), y(aY), type(aType) { }
    constexpr OutlinePoint(const Point& p, PointType aType = PointType::KOnCurve) noexcept: x(p.x), y(p.y), type(aType) { }
    constexpr bool operator==(const OutlinePoint&) const noexcept = default;
    constexpr Point ToPoint() const noexcept { return Point(x, y); }

    int32_t x = 0;
    int32_t y = 0;
    PointType type = PointType::KOnCurve;
    };

class OutlinePointFP
    {
    public:
    constexpr OutlinePointFP() noexcept = default;
    constexpr OutlinePointFP(double aX, double aY, PointType aType = PointType::KOnCurve) noexcept: x(aX), y(aY), type(aType) { }
    constexpr bool operator==(const OutlinePointFP&) const noexcept = default;

    double x = 0;
    double y = 0;
    PointType type = PointType::KOnCurve;
    };

/** A path: an ordered sequence of contours. */
class MPath
    {
    public:
    virtual ~MPath() { }
    virtual unsigned Contours() const = 0;
    /** A view of contour index, valid while the path is alive and unchanged. */
    virtual ContourView ContourByIndex(unsigned index) const = 0;
    virtual bool MayHaveCurves() const = 0;

    // Bounds and quick tests.
    /** The control box: min and max over every point, max not widened by one. */
    Rect CBox() const;
    bool CBoxBiggerThan(int size) const;
    /** Every point within r, edges included on both sides. */
    bool IsContainedIn(const Rect& r) const;
    /** 0 no clipping needed; 1 needed, no curve points; 2 needed, curve points. */
    int ClipType(const Rect& r) const;
    bool IsClippingNeeded(const Rect& r) const { return ClipType(r) != 0; }
    bool HasCurves() const;
    unsigned PointCount() const;
    bool IsEmpty() const;
    bool IsPoint() const;
    /** The last point of the last contour that has points. */
    std::optional<Point> End() const;
    int MaxDistanceFromOrigin() const;
    bool operator==(const MPath& other) const;

    // Measures.
    Point2<double> CenterOfGravity() const;
    double Length() const;
    double LengthHelper(double distance, Point2<double>* point) const;
    Point2<double> PointAtLength(double distance) const;
    /** The signed area. */
    double Area() const;

    // Binary and XML forms (geometry/path_format.cpp).
    /** The binary path: a varint contour count, then each contour's record (MContour::Write). */
    void Write(OutputStream& stream) const;
    /** The path XML as one line of UTF-8 under a HalvorinePath root; empty contours are left out. */
    void WriteAsXml(OutputStream& stream) const;

    // Path operations: tests, relations, copies, boolean operations (geometry/path_operations.cpp).
    // Boolean operations and Envelope hand the coordinates unscaled to the polygon clipper, with
    // the even-odd fill rule; a failure inside it gives an empty result.
    /** MContour::MayIntersect for some contour. */
    bool MayIntersect(const Rect& r) const;
    /** The same with r widened by margin on each side not at the extreme 32-bit value. */
    bool MayIntersect(const Rect& r, int margin) const;
    /** MContour::Intersects(r) for some contour. */
    bool Intersects(const Rect& r) const;
    /** Exactly one contour, a grid-oriented rectangle; r gets its corners when not null. */
    bool IsGridOrientedRectangle(Rect* r) const;
    /** Even-odd over all contours together, each taken as closed. */
    bool Contains(double x, double y) const;
    /** Whether the paths touch or overlap. bounds, when not null, is this path's CBox(). */
    bool Intersects(const MPath& other, const Rect* bounds) const;
    /** KInsideOther when every contour of this path lies inside one of the other, KContainsOther
        the reverse, KCrossing when some pair meets; each output is written when not null. */
    PathIntersectionType IntersectionType(const MPath& other, double* distance, Point2<double>* nearest,
                                          Point2<double>* otherNearest) const;
    IntersectionResult IntersectionInfo(const MPath& other) const;
    /** The distance found by IntersectionType (0 when the paths meet); its relation into type. */
    double DistanceFrom(const MPath& other, Point2<double>* nearest, Point2<double>* otherNearest,
                        PathIntersectionType* type) const;
    /**
    The smallest MContour::DistanceFromPoint over the contours (toEdge passed on), stopping at the
    first contour at distance 0. The outputs describe the nearest contour (the first on ties);
    fraction is the fractional point position on it. No contours: the largest double, outputs
    untouched.
    */
    double DistanceFromPoint(const Point2<double>& p, Point2<double>* nearest, unsigned* contourIndex,
                             unsigned* segmentIndex, double* fraction, bool toEdge) const;
    /** One open contour per contour, empty ones included, with all points and types. */
    Outline Copy() const;
    /** Each contour clipped to r (MContour::AppendClippedContour), in order. */
    Outline ClippedPath(const Rect& r) const;
    /** The intersection with the closed contours of clip; open contours of this path stay open. */
    Outline ClippedPath(const MPath& clip) const;
    Outline ClippedPath(const ClipRegion& region) const;
    /** The boolean operation with this path as subject (open contours allowed) and other as clip
        (closed contours only). */
    Outline Clip(ClipOperation op, const MPath& other) const;
    /** The area within distance of the path, in its own units: round joins, open contours ended by
        cap, or ringed all round when closeOpenContours. A negative distance shrinks closed contours. */
    Outline Envelope(double distance, LineCap cap, bool closeOpenContours) const;
    /**
    Each contour replaced by one side of its stroke envelope (geometry/envelope.h) at distance in
    the path's units: for a positive distance the side to the right of the direction of travel
    (y up), running back; for a negative one the side to the left, running forward. 0 gives Copy().
    */
    Outline OffsetPath(double distance) const;

    // Path operations: shape changes and measures (geometry/path_shape_ops.cpp).
    /** For each contour MContour::ConcaveHull; empty hulls are left out. */
    Outline ConcaveHull(double size, PolygonOrientation orientation) const;
    /** Whether SmoothPath would curve some segment. */
    bool IsSmoothingNeeded() const;
    /** Each contour as an open contour in which runs of gentle turns the same way become quadratic
        curves; a closed contour comes out once round, ending on its first point again. */
    Outline SmoothPath() const;
    /** Fills out as SmoothPath does and tells whether any segment was curved; with out null it
        stops at the first segment that would be. */
    bool SmoothPathHelper(Outline* out) const;
    /** Each contour cut by MContour::TruncatedContour on its own; pieces of fewer than two points
        are left out. */
    Outline TruncatedPath(double start, double end) const;
    /** The contours that have points, closed flags and types kept, every point transformed and rounded. */
    Outline TransformedPath(const AffineTransform& t) const;
    /** The same copy through transformer.Transform(point, param); result gets the last value it
        returned, and the first failure gives an empty outline. */
    Outline TransformedPath(DrawResult& result, MPointTransformer& transformer, int param) const;
    /** Contours of two points or more, with a point added wherever a segment crosses a grid line
        of the axis along which it runs further; grid below 1 gives a copy with closed flags. */
    Outline Interpolate(int grid) const;
    /** Curves replaced by lines within tolerance (below 0.001 counts as 0.001). */
    Outline FlatPath(double tolerance) const;
    /** The geodesic area (m², signed, positive anticlockwise) of the closed contours and length (m)
        of all contours of two points or more, read in map coordinates of projection. Throws KErrorInvalidParameter
        when both outputs are null. */
    void GetSphericalAreaAndLength(const Projection& projection, double* area, double* length) const;

    // Label placement inside areas (geometry/horizontal_paths.cpp).
    /**
    Up to three lines for a label inside the area, best first: spans between crossings of the
    contours (all taken as closed) on scan lines one pixel apart and perpendicular to upVector, at
    least labelWidth / 4 long, whose label boxes do not overlap; long lines near the centre of
    gravity score best. Coordinates and labelWidth are in 64ths of a pixel, heightAbove and
    heightBelow in whole pixels. bounds (null: CBox()) is the area scanned and clip keeps lines
    within it. When gc transforms points the search runs in its untransformed plane and the lines
    come back through its transform.
    */
    LabelLines HorizontalPaths(GraphicsContext* gc, int labelWidth, int heightAbove, int heightBelow,
                               const Point2<double>& upVector, const Rect* bounds, const Rect* clip) const;

    protected:
    MPath() = default;
    MPath(const MPath&) = default;
    MPath& operator=(const MPath&) = default;
    };

/** A path of exactly one contour. */
class MContour: public MPath
    {
    public:
    unsigned Contours() const override { return 1; }
    virtual unsigned Points() const = 0;
    /** Point index; beyond Points() is outside the contract. */
    virtual OutlinePoint Point(unsigned index) const = 0;
    virtual bool Closed() const = 0;

    /** The contour clipped to a rectangle, as a new outline. */
    Outline ClippedContour(const Rect& clip) const;
    /** Appends the clipped contour (closed: one contour; open: the pieces inside) to outline,
        which must not hold this contour. */
    void AppendClippedContour(Outline& outline, const Rect& clip) const;

    // Binary form (geometry/path_format.cpp).
    /** One contour record of the binary path; it hides MPath::Write, which adds the contour count. */
    void Write(OutputStream& stream) const;

    // The path forms of the queries below, whose contour forms would hide them.
    using MPath::MayIntersect;
    using MPath::Intersects;
    using MPath::IntersectionType;
    using MPath::IntersectionInfo;
    using MPath::DistanceFrom;
    using MPath::DistanceFromPoint;

    // Contour queries (geometry/contour_queries.cpp). They take every point, control points
    // included, as a vertex of straight segments; a closed contour adds the segment from its last
    // point to its first. A fractional position p names the point the fraction p - floor(p) of the
    // way from point floor(p) to the next.
    /** The point at a fractional position from 0 to Points() - 1, rounded and on-curve unless integral. */
    OutlinePoint FractionalPoint(double position) const;
    /** Closed, 4 points (or 5 with the first repeated) on axis-parallel edges; rect gets the corners, max not widened. */
    bool IsGridOrientedRectangle(Rect* rect) const;
    /** Anticlockwise with y up, judged at the point of smallest x (then y). */
    bool Anticlockwise() const;
    PolygonOrientation Orientation() const;
    /** A direction along the principal axis of the second moments about centre, each coordinate
        within -2047 ... 2047: the major axis for an anticlockwise contour, the minor for a clockwise one. */
    HalvorineCore::Point Orientation(const HalvorineCore::Point& centre) const;
    /** The centre of gravity and a unit vector along the major axis, whatever the winding. */
    void GetPrincipalAxis(Point2<double>& centre, Point2<double>& axis) const;
    /** The ends of the longest stretch of the line through a and b inside the contour; both a when
        the line crosses it fewer than twice. Rect::Largest() as clip means no clip. */
    void GetLongestLineIntersection(const HalvorineCore::Point& a, const HalvorineCore::Point& b,
                                    HalvorineCore::Point& start, HalvorineCore::Point& end, const Rect& clip) const;
    /** Radians: from the start towards the point at distance along, and from the end towards the
        point at distance back from it; both 0 when distance <= 0. */
    void GetAngles(double distance, double& startAngle, double& endAngle) const;
    using MPath::PointAtLength;
    /** The point at distance along the points (no closing segment), held at the ends, moved offset
        to the left of the direction of travel; segment gets its segment index, -1 for a single point. */
    Point2<double> PointAtLength(double distance, double offset, int* segment = nullptr) const;
    /** Even-odd containment over the points with the closing segment, whatever Closed() says. */
    bool Contains(double x, double y) const;
    /** An open contour with startLength cut from the start and endLength from the end. */
    Contour TruncatedContour(double startLength, double endLength) const;
    /** An open contour from position start to position end, both held within the contour; a copy
        with the closed flag when they cover it all. At least two points unless the contour is empty. */
    Contour SubContourBetweenFractionalPoints(double start, double end) const;
    /** The sub-contour between the positions nearest start (null: the first point) and end (null:
        the last point); a copy when both are null. */
    Contour SubContourBetweenNearestPoints(const Point2<double>* start, const Point2<double>* end) const;
    /**
    The distance from p to the segments, 0 inside a closed contour unless toEdge. The outputs
    describe the nearest segment (the first on ties): the nearest point on it, the distance along
    the contour to there, whether p lies left of the segment, its index and the fractional position.
    Empty: the largest double; segment gets 0xFFFFFFFF for fewer than two points.
    */
    double DistanceFromPoint(const Point2<double>& p, Point2<double>* nearest, double* distanceAlong, bool* left,
                             unsigned* segment, double* position, bool toEdge) const;
    /** A quick single-pass test: false only when the contour surely misses rect. */
    bool MayIntersect(const Rect& rect) const;
    /** Whether the contour's points, segments (against the closed rectangle) or inside meet rect. */
    bool Intersects(const Rect& rect) const;
    /** The relation to other, with their distance (0 unless apart) and the nearest point of each. */
    PathIntersectionType IntersectionType(const MContour& other, double* distance, Point2<double>* nearest,
                                          Point2<double>* otherNearest) const;
    IntersectionResult IntersectionInfo(const MContour& other) const;
    /** The distance found by IntersectionType; its relation into type when given. */
    double DistanceFrom(const MContour& other, Point2<double>* nearest, Point2<double>* otherNearest,
                        PathIntersectionType* type) const;

    // Simplification and hulls (geometry/simplify.cpp).
    /** A copy (closed flag kept) thinned by accumulated triangle area, the limit tolerance squared. */
    Contour Smooth(double tolerance) const;
    /**
    The polygon with the inlets whose mouths are no wider than maxEdge filled, on-curve; a copy when
    the contour is open, has fewer than 4 points or maxEdge <= 0; empty when fewer than 4 points
    would remain. KUnoriented means the winding is found from the contour.
    */
    Contour ConcaveHull(double maxEdge, PolygonOrientation orientation) const;
    /** One pass of ConcaveHull: cuts reflex runs with edges up to maxEdge, drops straight vertices. */
    Contour ConcaveHullHelper(double maxEdge, bool anticlockwise) const;
    /**
    Cuts the contour by the line through point along direction and appends the pieces to outline:
    first those to the left (positive y after turning the direction onto +x), then those to the
    right. Returns the number of pieces on the left.
    */
    int AppendSplitContour(Outline& outline, const Point2<double>& point, const Point2<double>& direction) const;

    // Label lines inside areas (geometry/medial_axis.cpp).
    /**
    A line through the middle of a closed contour, for a label along it: a straight chord through
    the centre of gravity when that is long enough for the area, else the longest path through the
    skeleton of the contour rasterised on engine's rasteriser. The contour is first clipped to clip;
    with fractional both are in 64ths of a pixel and the work is done in whole pixels. horizontal
    allows only a horizontal chord. line gets the best chord found, or zeros. Empty for an open
    contour or when nothing of it is left; a shape without a skeleton may give a single point.
    Throws KErrorInvalidParameter when the skeleton is needed and there is no engine.
    */
    Contour CentralPath(std::shared_ptr<CEngine> engine, const Rect& clip, bool fractional, LineFP& line, bool horizontal) const;

    protected:
    MContour() = default;
    MContour(const MContour&) = default;
    MContour& operator=(const MContour&) = default;
    };

class MWritableContour: public MContour
    {
    public:
    virtual void SetPoint(unsigned index, const OutlinePoint& point) = 0;
    virtual void ReduceSizeTo(unsigned size) = 0;
    virtual void SetSize(unsigned size) = 0;
    virtual void SetClosed(bool closed) = 0;
    virtual void AppendPoint(const OutlinePoint& point) = 0;
    /** The stored points when they are OutlinePoints, else null. */
    virtual OutlinePoint* OutlinePointData() = 0;
    /** The stored points when they are plain Points, else null. */
    virtual HalvorineCore::Point* PointData() = 0;

    /** Appends a copy of v's points (the closed flag is not touched). */
    void AppendContour(const ContourView& v);
    /** Thins the points in place by SimplifyContour (geometry/simplify.h) with areaLimit tolerance,
        a squared distance; a contour with neither kind of point data is left alone. */
    void Simplify(double tolerance);

    // Shape construction (geometry/shapes.cpp). These write OutlinePoints and append nothing to a
    // contour without OutlinePointData.
    /** A circular arc in integers; a piece of at most a quarter turn uses 10-bit fixed-point handles. */
    void AppendCircularArc(const HalvorineCore::Point& centre, const HalvorineCore::Point& start, const HalvorineCore::Point& end,
                           EllipseAngleType type, bool appendStart);
    /** Half a circle in integers as two cubic pieces. */
    void AppendHalfCircle(const HalvorineCore::Point& centre, const HalvorineCore::Point& start, const HalvorineCore::Point& end,
                          EllipseAngleType type, bool appendStart);
    /**
    One cubic arc of at most a quarter turn; (cx, cy) is the centre in pixels, (sx, sy) and (ex, ey)
    the ends as offsets from it. Stored in 64ths. radius must not be 0.
    */
    void AppendQuadrant(double cx, double cy, double sx, double sy, double ex, double ey, double radius,
                        bool appendStart, bool exactQuadrant, bool decreasing);
    /** An arc of up to half a turn as one or two quadrants, in the units of AppendQuadrant. */
    void AppendHalfCircle(double cx, double cy, double sx, double sy, double ex, double ey, double radius,
                          bool appendStart, bool exactHalf, bool decreasing);

    protected:
    MWritableContour() = default;
    MWritableContour(const MWritableContour&) = default;
    MWritableContour& operator=(const MWritableContour&) = default;
    };

/** A non-owning view of one contour's points, Points or OutlinePoints. */
class ContourView: public MContour
    {
    public:
    ContourView() = default;
    ContourView(const OutlinePoint* points, unsigned count, bool closed) noexcept:
        m_data(points), m_count(count), m_closed(closed), m_hasOutlinePoints(true) { }
    ContourView(const HalvorineCore::Point* points, unsigned count, bool closed) noexcept:
        m_data(points), m_count(count), m_closed(closed), m_hasOutlinePoints(false) { }
    ContourView(const ContourView&) = default;
    ContourView& operator=(const ContourView&) = default;

    ContourView ContourByIndex(unsigned) const override { return *this; }
    bool MayHaveCurves() const override { return m_hasOutlinePoints; }
    unsigned Points() const override { return m_count; }
    OutlinePoint Point(unsigned index) const override
        {
        return m_hasOutlinePoints ? OutlinePointData()[index] : OutlinePoint(PointData()[index]);
        }
    bool Closed() const override { return m_closed; }

    bool HasOutlinePoints() const { return m_hasOutlinePoints; }
    const OutlinePoint* OutlinePointData() const { return m_hasOutlinePoints ? static_cast<const OutlinePoint*>(m_data) : nullptr; }
    const HalvorineCore::Point* PointData() const { return m_hasOutlinePoints ? nullptr : static_cast<const HalvorineCore::Point*>(m_data); }

    /** Walks the contour, optionally clipped to a rectangle, calling the traverser's MoveTo, LineTo,
        QuadraticTo and CubicTo (defined in geometry/traverse.h). */
    template<class T> void Traverse(T& traverser, const Rect* clip) const;

    /** The straight segments of the view, every point taken as on-curve. */
    class LineIter
        {
        public:
        /** index 0: on the first segment; any other index: an end marker (pass the point count). */
        LineIter(const ContourView& view, unsigned index);
        LineIter& operator++();
        bool operator==(const LineIter& other) const { return m_index == other.m_index; }
        bool operator!=(const LineIter& other) const { return m_index != other.m_index; }
        unsigned Index() const { return m_index; }
        const HalvorineCore::Point& Start() const { return m_start; }
        const HalvorineCore::Point& End() const { return m_end; }

        private:
        const ContourView* m_view;
        unsigned m_index;
        HalvorineCore::Point m_start;
        HalvorineCore::Point m_end;
        };

    private:
    const void* m_data = nullptr;
    unsigned m_count = 0;
    bool m_closed = false;
    bool m_hasOutlinePoints = false;
    };

/** An owning contour of T (OutlinePoint or Point). */
template<class T> class ContourBase: public MWritableContour
    {
    public:
    ContourBase() = default;
    explicit ContourBase(bool closed): m_closed(closed) { }

    ContourView ContourByIndex(unsigned) const override { return ContourView(m_points.data(), unsigned(m_points.size()), m_closed); }
    unsigned Points() const override { return unsigned(m_points.size()); }
    OutlinePoint Point(unsigned index) const override { return OutlinePoint(m_points[index]); }
    bool Closed() const override { return m_closed; }
    void SetPoint(unsigned index, const OutlinePoint& point) override { Assign(m_points[index], point); }
    void ReduceSizeTo(unsigned size) override { m_points.resize(size); }
    void SetSize(unsigned size) override { m_points.resize(size); }
    void SetClosed(bool closed) override { m_closed = closed; }

    /** Appends the point whatever the last point is. */
    void AppendPointEvenIfSame(const T& point) { m_points.push_back(point); }
    void Reserve(unsigned count) { m_points.reserve(count); }
    void Clear() { m_points.clear(); }
    const std::vector<T>& PointVector() const { return m_points; }

    protected:
    static void Assign(OutlinePoint& to, const OutlinePoint& from) { to = from; }
    static void Assign(HalvorineCore::Point& to, const OutlinePoint& from) { to = from.ToPoint(); }

    std::vector<T> m_points;
    bool m_closed = false;
    };

/** An owning contour that may hold curves. */
class Contour: public ContourBase<OutlinePoint>
    {
    public:
    using ContourBase::ContourBase;

    bool MayHaveCurves() const override { return true; }
    /** Drops an on-curve point equal to an on-curve last point. */
    void AppendPoint(const OutlinePoint& point) override;
    OutlinePoint* OutlinePointData() override { return m_points.data(); }
    HalvorineCore::Point* PointData() override { return nullptr; }

    void AppendPoint(double x, double y, PointType type);
    /** Appends the point times 64 (pixels to 64ths), rounded. */
    void AppendPoint64ths(const Point2<double>& point, PointType type);
    void AppendTransformedPoint64ths(const AffineTransform& transform, const Point2<double>& point, PointType type);

    // Shape construction (geometry/shapes.cpp). The Make builders replace the contour and work in
    // its own units; Rectangle and RoundedRectangle take a corner in 64ths and lengths in pixels.
    void MakeCircle(double cx, double cy, double r);
    /** 13 points whose on-curve points lie a little outside the ellipse; rotation in degrees. */
    void MakeEllipse(double cx, double cy, double rx, double ry, double rotationDegrees);
    /** Fewer than 3 sides leave the contour unchanged. */
    void MakePolygon(double cx, double cy, double r, int sides);
    /** The rectangle of the given width around the segment (x1, y1)-(x2, y2), corners rounded by radius. */
    void MakeRoundedRectangle(double x1, double y1, double x2, double y2, double width, double radius);
    static Contour Rectangle(const HalvorineCore::Point& corner, double width, double height);
    static Contour RoundedRectangle(const HalvorineCore::Point& corner, double width, double height, double rx, double ry);

    // Binary form (geometry/path_format.cpp).
    /** Reads one contour record; corrupt data and counts beyond the stream's length fail with KErrorCorrupt. */
    static Contour Read(InputStream& stream);
    };

/** An owning contour of on-curve points only. */
class OnCurveContour: public ContourBase<HalvorineCore::Point>
    {
    public:
    using ContourBase::ContourBase;

    bool MayHaveCurves() const override { return false; }
    /** Drops the type; drops a point equal to the last point. */
    void AppendPoint(const OutlinePoint& point) override;
    OutlinePoint* OutlinePointData() override { return nullptr; }
    HalvorineCore::Point* PointData() override { return m_points.data(); }

    void AppendPoint(double x, double y);
    void AppendPoint64ths(const Point2<double>& point);
    void AppendTransformedPoint64ths(const AffineTransform& transform, const Point2<double>& point);
    /** Keeps axis-parallel runs to their two end points. */
    void AppendPointMerging(const OutlinePoint& point);
    };

/** A writable view of a caller-owned array of Points; it cannot grow. */
class SimpleContourData: public MWritableContour
    {
    public:
    SimpleContourData() = default;
    SimpleContourData(HalvorineCore::Point* points, unsigned count, bool closed) noexcept: m_points(points), m_count(count), m_closed(closed) { }

    ContourView ContourByIndex(unsigned) const override { return ContourView(m_points, m_count, m_closed); }
    bool MayHaveCurves() const override { return false; }
    unsigned Points() const override { return m_count; }
    OutlinePoint Point(unsigned index) const override { return OutlinePoint(m_points[index]); }
    bool Closed() const override { return m_closed; }
    void SetPoint(unsigned index, const OutlinePoint& point) override { m_points[index] = point.ToPoint(); }
    /** size must not exceed the caller's array. */
    void ReduceSizeTo(unsigned size) override { m_count = size; }
    void SetSize(unsigned size) override { m_count = size; }
    void SetClosed(bool closed) override { m_closed = closed; }
    void AppendPoint(const OutlinePoint&) override { }
    OutlinePoint* OutlinePointData() override { return nullptr; }
    HalvorineCore::Point* PointData() override { return m_points; }

    private:
    HalvorineCore::Point* m_points = nullptr;
    unsigned m_count = 0;
    bool m_closed = false;
    };

/** Forwards every operation to another writable contour (a map object's contour). */
class WritableContourView: public MWritableContour
    {
    public:
    explicit WritableContourView(MWritableContour* target = nullptr) noexcept: m_target(target ? target : &m_ownData) { }
    WritableContourView(const WritableContourView& other) noexcept:
        MWritableContour(other), m_ownData(other.m_ownData), m_target(other.m_target == &other.m_ownData ? &m_ownData : other.m_target) { }
    WritableContourView& operator=(const WritableContourView& other) noexcept
        {
        m_ownData = other.m_ownData;
        m_target = other.m_target == &other.m_ownData ? &m_ownData : other.m_target;
        return *this;
        }

    ContourView ContourByIndex(unsigned) const override { return m_target->ContourByIndex(0); }
    bool MayHaveCurves() const override { return m_target->MayHaveCurves(); }
    unsigned Points() const override { return m_target->Points(); }
    OutlinePoint Point(unsigned index) const override { return m_target->Point(index); }
    bool Closed() const override { return m_target->Closed(); }
    void SetPoint(unsigned index, const OutlinePoint& point) override { m_target->SetPoint(index, point); }
    void ReduceSizeTo(unsigned size) override { m_target->ReduceSizeTo(size); }
    void SetSize(unsigned size) override { m_target->SetSize(size); }
    void SetClosed(bool closed) override { m_target->SetClosed(closed); }
    void AppendPoint(const OutlinePoint& point) override { m_target->AppendPoint(point); }
    OutlinePoint* OutlinePointData() override { return m_target->OutlinePointData(); }
    HalvorineCore::Point* PointData() override { return m_target->PointData(); }

    private:
    SimpleContourData m_ownData;
    MWritableContour* m_target;
    };

/** A small closed or open shape held inline (triangles, quadrilaterals). */
template<unsigned N, bool KClosed> class FixedSizeContour: public MContour
    {
    public:
    FixedSizeContour() = default;

    ContourView ContourByIndex(unsigned) const override { return ContourView(m_points, N, KClosed); }
    bool MayHaveCurves() const override { return true; }
    unsigned Points() const override { return N; }
    OutlinePoint Point(unsigned index) const override { return m_points[index]; }
    bool Closed() const override { return KClosed; }

    OutlinePoint m_points[N];
    };

/** A path of owned contours. */
class Outline: public MPath
    {
    public:
    Outline() = default;

    unsigned Contours() const override { return unsigned(m_contours.size()); }
    ContourView ContourByIndex(unsigned index) const override { return m_contours[index].ContourByIndex(0); }
    bool MayHaveCurves() const override { return true; }

    Contour& AppendContour() { return m_contours.emplace_back(); }
    Contour& ContourAt(unsigned index) { return m_contours[index]; }
    const Contour& ContourAt(unsigned index) const { return m_contours[index]; }
    void Clear() { m_contours.clear(); }

    // Binary and XML forms (geometry/path_format.cpp).
    /** Reads a binary path; corrupt data and counts beyond the stream's length fail with KErrorCorrupt. */
    static Outline Read(InputStream& stream);
    /** Reads the path XML: malformed XML fails with its XML code, a misplaced contour or bad point
        text with the XML code of error 0 at the place. */
    static Outline ReadFromXml(InputStream& stream);

    // Path operations: copies and conversions (geometry/path_operations.cpp).
    /** One contour per contour of path, with its closed flag and all its points. */
    explicit Outline(const MPath& path);
    /** As the constructor; path may be this outline or one of its contours. */
    Outline& operator=(const MPath& path);
    /** One closed contour of the corners (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y). */
    explicit Outline(const Rect& r);
    Outline& operator=(const Rect& r);
    /**
    Every point from map coordinates to degrees times 2^fractionalBits (0 to 30), rounded; types
    stay. A result outside the 32-bit range fails with KErrorProjectionOverflow, a position outside the projection's
    domain as Projection says; the outline is then unchanged.
    */
    void MapCoordinatesToLatLong(const Projection& p, int fractionalBits);
    /** Every point from degrees times 2^fractionalBits to map coordinates, rounded; types stay.
        Failures as MapCoordinatesToLatLong. */
    void LatLongToMapCoordinates(const Projection& p, int fractionalBits);

    private:
    std::vector<Contour> m_contours;
    };

} // namespace HalvorineCore
