#include "geometry/detail/contour_points.h"
#include "geometry/path_operations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "geometry/contour_queries.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/projection.h"

namespace HalvorineCore {

namespace {

using Detail::WithPoints;

/** The rounded value; outside the 32-bit range, or NaN, fails with KErrorProjectionOverflow as projections do. */
/**
Whether the edge (x1, y1)-(x2, y2) crosses the ray from (x, y) toward +x: exactly one end lies
below y, and the crossing lies to the right of the point. The same test as MContour::Contains.
*/
bool EdgeCrossesRay(double x1, double y1, double x2, double y2, double x, double y)
    {
    if ((y1 < y) == (y2 < y))
        return false;
    const double c = (y2 - y) * (x1 - x) - (y1 - y) * (x2 - x);
    if (x <= x1)
        return x < x2 || (c > 0) == (y1 < y2);
    return x < x2 && (y1 < y2) == (c > 0);
    }

bool HasPoints(const MPath& path)
    {
    const unsigned contours = path.Contours();
    for (unsigned c = 0; c < contours; c++)
        if (path.ContourByIndex(c).Points() > 0)
            return true;
    return false;
    }

/** Whether some open contour of path has at least two points. */
bool HasOpenLine(const MPath& path)
    {
    const unsigned contours = path.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        ContourView view = path.ContourByIndex(c);
        if (!view.Closed() && view.Points() >= 2)
            return true;
        }
    return false;
    }

/** Whether some segment of an open contour of a meets some segment of an open contour of b,
    the crossing lying on both segments, ends included. */
bool OpenLinesCross(const MPath& a, const MPath& b)
    {
    const unsigned contoursA = a.Contours();
    const unsigned contoursB = b.Contours();
    for (unsigned i = 0; i < contoursA; i++)
        {
        ContourView viewA = a.ContourByIndex(i);
        if (viewA.Closed() || viewA.Points() < 2)
            continue;
        for (unsigned j = 0; j < contoursB; j++)
            {
            ContourView viewB = b.ContourByIndex(j);
            if (viewB.Closed() || viewB.Points() < 2)
                continue;
            const bool cross = WithPoints(viewA, [&viewB](auto* pa, unsigned na)
                {
                return WithPoints(viewB, [pa, na](auto* pb, unsigned nb)
                    {
                    for (unsigned s = 1; s < na; s++)
                        {
                        const Point a1(pa[s - 1].x, pa[s - 1].y);
                        const Point a2(pa[s].x, pa[s].y);
                        for (unsigned t = 1; t < nb; t++)
                            {
                            Point crossing;
                            HalvorineCore::IntersectionType type;
                            if (LineIntersection(crossing, a1, a2, Point(pb[t - 1].x, pb[t - 1].y), Point(pb[t].x, pb[t].y), &type) == 0 &&
                                type.firstLine == LinePosition::KOnSegment && type.secondLine == LinePosition::KOnSegment)
                                return true;
                            }
                        }
                    return false;
                    });
                });
            if (cross)
                return true;
            }
        }
    return false;
    }

/** Whether path contains the only point of one of target's one-point contours. */
bool ContainsSinglePointOf(const MPath& path, const MPath& target)
    {
    const unsigned contours = target.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        ContourView view = target.ContourByIndex(c);
        if (view.Points() != 1)
            continue;
        const OutlinePoint p = view.Point(0);
        if (path.Contains(p.x, p.y))
            return true;
        }
    return false;
    }

// The hand-over to the polygon clipper. Coordinates go in unscaled as 64-bit integers; the
// clipper accepts open paths only as subjects.

/** Adds each contour with enough points for its kind: 3 closed, 2 open. */
void AddPaths(ClipperLib::Clipper& clipper, const MPath& path, ClipperLib::PolyType type)
    {
    ClipperLib::Path points;
    const unsigned contours = path.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = path.ContourByIndex(c);
        const bool closed = view.Closed();
        const unsigned n = view.Points();
        if (n < (closed ? 3u : 2u) || (!closed && type == ClipperLib::ptClip))
            continue;
        points.clear();
        WithPoints(view, [&points](auto* p, unsigned count)
            {
            for (unsigned i = 0; i < count; i++)
                points.emplace_back(p[i].x, p[i].y);
            });
        clipper.AddPath(points, type, closed);
        }
    }

/** Each node of the tree, outer contours before their holes, as one contour of on-curve points. */
Outline ReadTree(const ClipperLib::PolyTree& tree)
    {
    Outline result;
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext())
        {
        Contour& contour = result.AppendContour();
        contour.SetClosed(!node->IsOpen());
        contour.Reserve(unsigned(node->Contour.size()));
        // Offsetting can reach beyond the 32-bit range; such points stop at its ends.
        for (const ClipperLib::IntPoint& p: node->Contour)
            contour.AppendPointEvenIfSame(OutlinePoint(SaturatedInt32(p.X), SaturatedInt32(p.Y)));
        }
    return result;
    }

void Execute(ClipperLib::PolyTree& tree, ClipOperation op, const MPath& subject, const MPath& clip)
    {
    ClipperLib::Clipper clipper(0);
    AddPaths(clipper, subject, ClipperLib::ptSubject);
    AddPaths(clipper, clip, ClipperLib::ptClip);
    clipper.Execute(ClipperLib::ClipType(op), tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }

/** Whether the intersection of subject and clip is empty; a failure of the clipper counts as empty. */
bool ClipperIntersectionIsEmpty(const MPath& subject, const MPath& clip)
    {
    try
        {
        ClipperLib::PolyTree tree;
        Execute(tree, ClipOperation::KIntersection, subject, clip);
        return tree.GetFirst() == nullptr;
        }
    catch (const ClipperLib::clipperException&)
        {
        return true;
        }
    }

/** op must be one of the four operations. */
Outline ClipperOperation(ClipOperation op, const MPath& subject, const MPath& clip)
    {
    try
        {
        ClipperLib::PolyTree tree;
        Execute(tree, op, subject, clip);
        return ReadTree(tree);
        }
    catch (const ClipperLib::clipperException&)
        {
        return Outline();
        }
    }

ClipperLib::EndType EndTypeOf(bool closed, bool closeOpenContours, LineCap cap)
    {
    if (closed)
        return ClipperLib::etClosedPolygon;
    if (closeOpenContours)
        return ClipperLib::etClosedLine;
    switch (cap)
        {
        case LineCap::KButt:
            return ClipperLib::etOpenButt;
        case LineCap::KRound:
            return ClipperLib::etOpenRound;
        case LineCap::KSquare:
            return ClipperLib::etOpenSquare;
        }
    return ClipperLib::etClosedPolygon;
    }

/*
Beyond this distance every point of the 32-bit plane lies within the envelope of any point of it
(its diagonal is 2^32.5), so larger distances change nothing once the result is held to the
range; the clipper's 64-bit arithmetic would overflow with them.
*/
constexpr double KMaxEnvelopeDistance = 8589934592.0;   // 2^33

} // namespace

// Quick tests against rectangles.

bool MPath::MayIntersect(const Rect& r) const
    {
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        if (ContourByIndex(c).MayIntersect(r))
            return true;
    return false;
    }

bool MPath::MayIntersect(const Rect& r, int margin) const
    {
    Rect widened = r;
    if (r.min.x != INT32_MIN)
        widened.min.x = SaturatedInt32(int64_t(r.min.x) - margin);
    if (r.min.y != INT32_MIN)
        widened.min.y = SaturatedInt32(int64_t(r.min.y) - margin);
    if (r.max.x != INT32_MAX)
        widened.max.x = SaturatedInt32(int64_t(r.max.x) + margin);
    if (r.max.y != INT32_MAX)
        widened.max.y = SaturatedInt32(int64_t(r.max.y) + margin);
    return MayIntersect(widened);
    }

bool MPath::Intersects(const Rect& r) const
    {
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        if (ContourByIndex(c).Intersects(r))
            return true;
    return false;
    }

bool MPath::IsGridOrientedRectangle(Rect* r) const
    {
    return Contours() == 1 && ContourByIndex(0).IsGridOrientedRectangle(r);
    }

// Containment, intersection and distance between paths.

bool MPath::Contains(double x, double y) const
    {
    const unsigned contours = Contours();
    if (contours == 0)
        return false;
    if (contours == 1)
        return ContourByIndex(0).Contains(x, y);

    // Every later contour is joined to the first point P0 of the first contour by a bridge there
    // and back. The two bridge edges cancel except for points on the bridge itself, which they
    // decide as the single ring of all the contours does.
    bool inside = false;
    bool haveStart = false;
    double startX = 0;
    double startY = 0;
    for (unsigned c = 0; c < contours; c++)
        {
        WithPoints(ContourByIndex(c), [&](auto* p, unsigned n)
            {
            if (n == 0)
                return;
            const double firstX = p[0].x;
            const double firstY = p[0].y;
            const bool bridged = haveStart;
            if (!haveStart)
                {
                haveStart = true;
                startX = firstX;
                startY = firstY;
                }
            if (bridged && EdgeCrossesRay(startX, startY, firstX, firstY, x, y))
                inside = !inside;
            double prevX = p[n - 1].x;
            double prevY = p[n - 1].y;
            for (unsigned i = 0; i < n; i++)
                {
                const double curX = p[i].x;
                const double curY = p[i].y;
                if (EdgeCrossesRay(prevX, prevY, curX, curY, x, y))
                    inside = !inside;
                prevX = curX;
                prevY = curY;
                }
            if (bridged && EdgeCrossesRay(firstX, firstY, startX, startY, x, y))
                inside = !inside;
            });
        }
    return inside;
    }

bool MPath::Intersects(const MPath& other, const Rect* bounds) const
    {
    // Control boxes include their max edges, so they are compared as closed boxes: paths that
    // only touch, or a single point, still reach the exact tests below.
    const Rect box = bounds ? *bounds : CBox();
    const Rect otherBox = other.CBox();
    if (box.min.x > otherBox.max.x || otherBox.min.x > box.max.x || box.min.y > otherBox.max.y || otherBox.min.y > box.max.y)
        return false;
    if (IsGridOrientedRectangle(nullptr))
        return other.Intersects(box);
    if (other.IsGridOrientedRectangle(nullptr))
        return Intersects(otherBox);
    if (ContainsSinglePointOf(other, *this) || ContainsSinglePointOf(*this, other))
        return true;
    if (!ClipperIntersectionIsEmpty(other, *this))
        return true;
    if (!HasOpenLine(*this))
        return false;
    if (!ClipperIntersectionIsEmpty(*this, other))
        return true;
    if (!HasOpenLine(other))
        return false;
    return OpenLinesCross(*this, other);
    }

PathIntersectionType MPath::IntersectionType(const MPath& other, double* distance, Point2<double>* nearest,
                                             Point2<double>* otherNearest) const
    {
    const unsigned contours = Contours();
    const unsigned otherContours = other.Contours();
    const bool same = this == &other;
    double best = DBL_MAX;
    Point2<double> bestNearest(DBL_MAX, DBL_MAX);
    Point2<double> bestOtherNearest(DBL_MAX, DBL_MAX);
    PathIntersectionType result = PathIntersectionType::KApart;

    if (contours == 1 && otherContours == 1)
        {
        // Contour i of a path compared with itself is passed as the same view, so that it counts as
        // the same object.
        const ContourView a = ContourByIndex(0);
        if (same)
            result = a.IntersectionType(a, &best, &bestNearest, &bestOtherNearest);
        else
            result = a.IntersectionType(other.ContourByIndex(0), &best, &bestNearest, &bestOtherNearest);
        }
    else if (contours > 0 && otherContours > 0)
        {
        std::vector<bool> otherContained(otherContours);
        unsigned insideCount = 0;
        unsigned containedCount = 0;
        bool crossing = false;
        for (unsigned i = 0; i < contours && !crossing; i++)
            {
            const ContourView a = ContourByIndex(i);
            bool inside = false;
            for (unsigned j = 0; j < otherContours; j++)
                {
                const ContourView b = other.ContourByIndex(j);
                double d = DBL_MAX;
                Point2<double> n1;
                Point2<double> n2;
                const PathIntersectionType pair = a.IntersectionType(same && i == j ? a : b, &d, &n1, &n2);
                if (d < best)
                    {
                    best = d;
                    bestNearest = n1;
                    bestOtherNearest = n2;
                    }
                if (pair == PathIntersectionType::KCrossing)
                    {
                    best = 0;
                    crossing = true;
                    break;
                    }
                if (pair == PathIntersectionType::KContainsOther && !otherContained[j])
                    {
                    otherContained[j] = true;
                    containedCount++;
                    }
                else if (pair == PathIntersectionType::KInsideOther)
                    inside = true;
                }
            if (inside)
                insideCount++;
            }
        if (crossing)
            result = PathIntersectionType::KCrossing;
        else if (insideCount == contours)
            result = PathIntersectionType::KInsideOther;
        else if (containedCount == otherContours)
            result = PathIntersectionType::KContainsOther;
        }

    if (distance)
        *distance = best;
    if (nearest)
        *nearest = bestNearest;
    if (otherNearest)
        *otherNearest = bestOtherNearest;
    return result;
    }

IntersectionResult MPath::IntersectionInfo(const MPath& other) const
    {
    IntersectionResult result;
    result.type = IntersectionType(other, &result.distance, &result.nearest, &result.otherNearest);
    return result;
    }

double MPath::DistanceFrom(const MPath& other, Point2<double>* nearest, Point2<double>* otherNearest,
                           PathIntersectionType* type) const
    {
    double distance = 0;
    const PathIntersectionType relation = IntersectionType(other, &distance, nearest, otherNearest);
    if (type)
        *type = relation;
    return distance;
    }

double MPath::DistanceFromPoint(const Point2<double>& p, Point2<double>* nearest, unsigned* contourIndex,
                                unsigned* segmentIndex, double* fraction, bool toEdge) const
    {
    const unsigned contours = Contours();
    double best = DBL_MAX;
    for (unsigned c = 0; c < contours; c++)
        {
        Point2<double> q;
        unsigned segment = 0;
        double position = 0;
        const double d = ContourByIndex(c).DistanceFromPoint(p, &q, nullptr, nullptr, &segment, &position, toEdge);
        if (c == 0 || d < best)
            {
            best = d;
            if (nearest)
                *nearest = q;
            if (contourIndex)
                *contourIndex = c;
            if (segmentIndex)
                *segmentIndex = segment;
            if (fraction)
                *fraction = position;
            }
        if (d == 0)
            break;
        }
    return best;
    }

// Copies and conversions.

Outline MPath::Copy() const
    {
    Outline copy;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        copy.AppendContour().AppendContour(ContourByIndex(c));
    return copy;
    }

Outline::Outline(const MPath& path)
    {
    const unsigned contours = path.Contours();
    m_contours.reserve(contours);
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = path.ContourByIndex(c);
        m_contours.emplace_back(view.Closed()).AppendContour(view);
        }
    }

Outline& Outline::operator=(const MPath& path)
    {
    // The copy is made before the contours are replaced, so path may be one of them.
    if (&path != this)
        *this = Outline(path);
    return *this;
    }

Outline::Outline(const Rect& r)
    {
    *this = r;
    }

Outline& Outline::operator=(const Rect& r)
    {
    Contour square(true);
    square.Reserve(4);
    square.AppendPointEvenIfSame(OutlinePoint(r.min.x, r.min.y));
    square.AppendPointEvenIfSame(OutlinePoint(r.max.x, r.min.y));
    square.AppendPointEvenIfSame(OutlinePoint(r.max.x, r.max.y));
    square.AppendPointEvenIfSame(OutlinePoint(r.min.x, r.max.y));
    m_contours.clear();
    m_contours.push_back(std::move(square));
    return *this;
    }

// The conversions work on a copy, so that a failure part way leaves the outline as it was. The
// factor is an exact power of two: ldexp keeps it defined for any count of bits.

void Outline::MapCoordinatesToLatLong(const Projection& p, int fractionalBits)
    {
    const double factor = std::ldexp(1.0, fractionalBits);
    std::vector<Contour> converted(m_contours);
    for (Contour& contour: converted)
        {
        OutlinePoint* points = contour.OutlinePointData();
        const unsigned n = contour.Points();
        for (unsigned i = 0; i < n; i++)
            {
            const Point2<double> d = p.Inverse(Point2<double>(points[i].x, points[i].y)) * factor;
            points[i] = OutlinePoint(CheckedRound(d.x), CheckedRound(d.y), points[i].type);
            }
        }
    m_contours.swap(converted);
    }

void Outline::LatLongToMapCoordinates(const Projection& p, int fractionalBits)
    {
    const double scale = std::ldexp(1.0, -fractionalBits);
    std::vector<Contour> converted(m_contours);
    for (Contour& contour: converted)
        {
        OutlinePoint* points = contour.OutlinePointData();
        const unsigned n = contour.Points();
        for (unsigned i = 0; i < n; i++)
            {
            const Point2<double> m = p.Project(Point2<double>(points[i].x, points[i].y) * scale);
            points[i] = OutlinePoint(CheckedRound(m.x), CheckedRound(m.y), points[i].type);
            }
        }
    m_contours.swap(converted);
    }

// Clipping and boolean operations.

Outline MPath::ClippedPath(const Rect& r) const
    {
    Outline result;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        ContourByIndex(c).AppendClippedContour(result, r);
    return result;
    }

Outline MPath::ClippedPath(const MPath& clip) const
    {
    return ClipperOperation(ClipOperation::KIntersection, *this, clip);
    }

Outline MPath::ClippedPath(const ClipRegion& region) const
    {
    if (region.IsRectangle())
        return ClippedPath(region.Bounds());
    return ClippedPath(region.Outline());
    }

Outline MPath::Clip(ClipOperation op, const MPath& other) const
    {
    if (op < ClipOperation::KIntersection || op > ClipOperation::KExclusiveOr)
        return Outline();
    const bool empty = !HasPoints(*this);
    const bool otherEmpty = !HasPoints(other);
    if (!empty && !otherEmpty)
        return ClipperOperation(op, *this, other);
    if (!empty)
        return op == ClipOperation::KIntersection ? Outline() : Outline(*this);
    if (op == ClipOperation::KUnion || op == ClipOperation::KExclusiveOr)
        return Outline(other);
    return Outline();
    }

Outline MPath::Envelope(double distance, LineCap cap, bool closeOpenContours) const
    {
    // A distance that is not a number has no envelope; the clipper would round it to an integer.
    if (std::isnan(distance))
        return Outline();
    distance = std::clamp(distance, -KMaxEnvelopeDistance, KMaxEnvelopeDistance);
    try
        {
        ClipperLib::ClipperOffset offset(2, 0.25);
        ClipperLib::Path points;
        const unsigned contours = Contours();
        for (unsigned c = 0; c < contours; c++)
            {
            const ContourView view = ContourByIndex(c);
            points.clear();
            WithPoints(view, [&points](auto* p, unsigned count)
                {
                for (unsigned i = 0; i < count; i++)
                    points.emplace_back(p[i].x, p[i].y);
                });
            offset.AddPath(points, ClipperLib::jtRound, EndTypeOf(view.Closed(), closeOpenContours, cap));
            }
        ClipperLib::PolyTree tree;
        offset.Execute(tree, distance);
        return ReadTree(tree);
        }
    catch (const ClipperLib::clipperException&)
        {
        return Outline();
        }
    }

Outline MPath::OffsetPath(double distance) const
    {
    // The envelope takes a pen width in pixels, whose half in 64ths is the offset: width / 32
    // makes it the distance itself.
    const double width = distance * 0.03125;
    if (width == 0)
        return Copy();
    const unsigned side = width > 0 ? 1 : 0;
    Outline result;
    CEnvelope envelope;
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        envelope.CreateSides(ContourByIndex(c), std::fabs(width), nullptr);
        if (envelope.Contours() <= side)
            continue;
        const ContourView view = envelope.ContourByIndex(side);
        Contour& contour = result.AppendContour();
        contour.SetClosed(view.Closed());
        contour.AppendContour(view);
        }
    return result;
    }

} // namespace HalvorineCore
