/*
 * Builds the floating-point contours of GeneralGeometry from rectangles, from one contour of
 * another geometry and from paths, and turns them back into integer outlines by rounding with a
 * 32-bit range check. Geometry adds conversion between map coordinates and degrees through a
 * Projection, and can replace straight on-curve segments in degrees by great-circle arcs. Both
 * point types share the template code through overloads of MakePoint and TypeOf, chosen by a null
 * pointer of the wanted type. Both templates are instantiated explicitly here, so their member
 * definitions can stay in this file.
 */
#include "geometry/geometry.h"

#include "geometry/spherical.h"

namespace HalvorineCore {

namespace {

OutlinePointFP MakePoint(double x, double y, OutlinePointFP*) { return OutlinePointFP(x, y); }
TrackPoint MakePoint(double x, double y, TrackPoint*) { return TrackPoint(x, y); }

// The null pointer only picks the overload by its type and is never read; a new point type needs
// its own MakePoint and TypeOf overloads.
template<class T> T MakePoint(double x, double y) { return MakePoint(x, y, static_cast<T*>(nullptr)); }

PointType TypeOf(const OutlinePointFP& p) { return p.type; }
// TrackPoint has no type field, so every track point goes into an outline as on-curve.
PointType TypeOf(const TrackPoint&) { return PointType::KOnCurve; }

/** Rounds a coordinate that must fit in 32 bits; anything else, not-a-number included, throws KErrorOverflow. */
int32_t RoundChecked(double value)
    {
    // The test is negated so that NaN, which fails every comparison, also throws; 2147483647.4
    // passes and rounds to 2147483647, while 2147483648.0 throws.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        throw Result(KErrorOverflow);
    return Round(value);
    }

} // namespace

template<class T> GeneralGeometry<T>::GeneralGeometry(const RectFP& r, CoordType type):
    contours(1),
    coordType(type),
    closed(true)
    {
    contours[0] = { MakePoint<T>(r.min.x, r.min.y), MakePoint<T>(r.min.x, r.max.y),
                    MakePoint<T>(r.max.x, r.max.y), MakePoint<T>(r.max.x, r.min.y) };
    }

template<class T> GeneralGeometry<T>::GeneralGeometry(const GeneralGeometry& g, unsigned index):
    contours(1, g.contours[index]),
    coordType(g.coordType),
    closed(g.closed)
    {
    }

// contours starts with one empty element, and BeginContour reuses an empty last contour, so the
// first non-empty path contour fills it; a path with no points leaves that single empty contour,
// as the invariant needs.
template<class T> GeneralGeometry<T>::GeneralGeometry(const MPath& path, CoordType type, bool aClosed):
    contours(1),
    coordType(type),
    closed(aClosed)
    {
    const unsigned count = path.Contours();
    for (unsigned c = 0; c < count; c++)
        {
        const ContourView view = path.ContourByIndex(c);
        const unsigned points = view.Points();
        // Skipping empty path contours keeps the rule that only the last contour may be empty.
        if (points == 0)
            continue;
        BeginContour();
        std::vector<T>& contour = contours.back();
        contour.reserve(points);
        for (unsigned i = 0; i < points; i++)
            {
            const OutlinePoint p = view.Point(i);
            contour.push_back(MakePoint<T>(p.x, p.y));
            }
        }
    }

template<class T> void GeneralGeometry<T>::AppendPoint(const T& point)
    {
    // This covers code that emptied the public contours vector directly.
    if (contours.empty())
        contours.emplace_back();
    contours.back().push_back(point);
    }

template<class T> void GeneralGeometry<T>::BeginContour()
    {
    // Because an empty last contour is reused, repeated calls add at most one empty contour.
    if (contours.empty() || !contours.back().empty())
        contours.emplace_back();
    }

template<class T> GeneralGeometry<T>::operator Outline() const
    {
    Outline outline;
    for (const std::vector<T>& source : contours)
        {
        Contour& contour = outline.AppendContour();
        contour.SetClosed(closed);
        contour.Reserve(unsigned(source.size()));
        for (const T& p : source)
            contour.AppendPointEvenIfSame(OutlinePoint(RoundChecked(p.x), RoundChecked(p.y), TypeOf(p)));
        }
    return outline;
    }

template class GeneralGeometry<OutlinePointFP>;
template class GeneralGeometry<TrackPoint>;

Outline Geometry::ConvertToMapUnits(Result& error, const Projection* projection) const
    {
    error = 0;
    if (!projection || (coordType != CoordType::KDegrees && coordType != CoordType::KMap && coordType != CoordType::KMapMeters))
        {
        error = KErrorUnimplemented;
        return Outline();
        }
    // Map coordinates only need rounding, and the Outline conversion does that, keeping point
    // types and throwing on overflow.
    if (coordType == CoordType::KMap)
        return static_cast<Outline>(*this);

    Outline outline;
    for (const std::vector<OutlinePointFP>& source : contours)
        {
        Contour& contour = outline.AppendContour();
        contour.SetClosed(closed);
        contour.Reserve(unsigned(source.size()));
        if (coordType == CoordType::KDegrees)
            {
            for (const OutlinePointFP& p : source)
                {
                const Point2<double> m = projection->Project(Point2<double>(p.x, p.y));
                // The point is built without the source's type, and a projected value outside 32
                // bits throws rather than saturating.
                contour.AppendPointEvenIfSame(OutlinePoint(RoundChecked(m.x), RoundChecked(m.y)));
                }
            }
        else
            {
            // Map metres are whole projected units; map coordinates are their 32nds.
            for (const OutlinePointFP& p : source)
                contour.AppendPointEvenIfSame(OutlinePoint(SaturatedRound(p.x * 32), SaturatedRound(p.y * 32), p.type));
            }
        }
    return outline;
    }

Geometry Geometry::FromMapUnits(const MPath& path, bool closed, const Projection* projection)
    {
    if (!projection)
        return Geometry();
    // The geometry is first built with coordinates still in map units but typed KDegrees, then
    // each point is converted in place by the projection's inverse.
    Geometry geometry(path, CoordType::KDegrees, closed);
    for (std::vector<OutlinePointFP>& contour : geometry.contours)
        for (OutlinePointFP& p : contour)
            {
            const Point2<double> d = projection->Inverse(Point2<double>(p.x, p.y));
            p.x = d.x;
            p.y = d.y;
            }
    return geometry;
    }

Result Geometry::ConvertLinesToGreatCircles(double spacing)
    {
    if (coordType != CoordType::KDegrees)
        return KErrorUnimplemented;
    // result starts with one empty contour, which the first BeginContour reuses.
    Geometry result;
    result.coordType = CoordType::KDegrees;
    result.closed = closed;
    for (const std::vector<OutlinePointFP>& source : contours)
        {
        if (source.empty())
            continue;
        result.BeginContour();
        std::vector<OutlinePointFP>& contour = result.contours.back();
        // With a closed contour the closing segment comes first, drawn from the last point.
        const OutlinePointFP* previous = closed && source.size() > 2 ? &source.back() : nullptr;
        for (const OutlinePointFP& p : source)
            {
            // Only a segment between two on-curve points becomes an arc; an off-curve point, or
            // the first point of an open contour, is copied unchanged.
            if (p.type == PointType::KOnCurve && previous && previous->type == PointType::KOnCurve)
                {
                const std::vector<Point2<double>> arc =
                    GreatCircleLine(Point2<double>(previous->x, previous->y), Point2<double>(p.x, p.y), spacing);
                // Element 0 of the arc is left out and the rest appended. The contour already
                // holds previous, except on the closing arc, whose start is the last source point
                // and is appended at the end of the loop.
                for (size_t i = 1; i < arc.size(); i++)
                    contour.emplace_back(arc[i].x, arc[i].y);
                }
            else
                contour.push_back(p);
            previous = &p;
            }
        }
    // Only the contours are swapped in; coordType and closed keep their values.
    contours = std::move(result.contours);
    return KErrorNone;
    }

} // namespace HalvorineCore
