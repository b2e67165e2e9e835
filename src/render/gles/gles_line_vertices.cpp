// Vertices of anti-aliased line strips, and the joining of line pieces, for the line groups.

#include "render/gles/gles_line_vertices.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/path.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

int16_t TileLocalShort(float aValue)
    {
    // Truncating first means the clamps compare whole numbers: 40000.7 gives 32767, and -12.9
    // gives -12.
    const float truncated = std::trunc(aValue);
    if (truncated >= 32767.0f)
        return INT16_MAX;
    if (truncated <= -32768.0f)
        return INT16_MIN;
    // NaN compares false with both limits, so it reaches this test and becomes 0; infinities are
    // caught by the clamps.
    if (std::isnan(truncated))
        return 0;
    return int16_t(truncated);
    }

TVectorObjectStyle LineGroupStyle(const TVectorObjectGroup& aGroup)
    {
    // The style part of the group is copied, so the group itself is left unchanged.
    TVectorObjectStyle style = aGroup;
    if (aGroup.kind == TVectorObjectKind::KPolygon)
        {
        style.width = style.borderWidth;
        style.color = style.borderColor;
        style.borderWidth = 0;
        }
    return style;
    }

double LineExtrusion(double aUnitsPerPixel, double aWidth)
    {
    // A thin line is widened rather than lost: 0.5 units a pixel times width 1 gives 0.5, which
    // becomes 1.
    return std::max(aUnitsPerPixel * aWidth, 1.0);
    }

bool LineRoundEnds(const TVectorObjectStyle& aStyle, double aPixelSize)
    {
    // The comparison is strict: a width of 1 at a pixel size of 1 gets no round ends.
    return aStyle.lineEndStyle == 1 && aPixelSize * aStyle.width > 1;
    }

double DashTotal(const DashArray* aDashArray)
    {
    double total = 0;
    if (aDashArray)
        for (double value: *aDashArray)
            total += value;
    return total;
    }

// Joining

bool JoinVectors(std::vector<Point>& aA, const std::vector<Point>& aB)
    {
    // A vector joined to itself is refused, since it would be inserting a range of itself into
    // itself.
    if (aA.empty() || aB.empty() || &aA == &aB)
        return false;
    // Four cases: A=(p,q,r) with B=(r,s,t) gives (p,q,r,s,t); when ends meet back to back, B is
    // appended reversed without its first reversed point, and the front cases prepend in the same
    // way.
    if (aA.back() == aB.front())
        aA.insert(aA.end(), aB.begin() + 1, aB.end());
    else if (aA.back() == aB.back())
        aA.insert(aA.end(), aB.rbegin() + 1, aB.rend());
    else if (aA.front() == aB.back())
        aA.insert(aA.begin(), aB.begin(), aB.end() - 1);
    else if (aA.front() == aB.front())
        aA.insert(aA.begin(), aB.rbegin(), aB.rend() - 1);
    else
        return false;
    return true;
    }

void VectorJoiner::Join(std::vector<Point>& aPolyline)
    {
    if (aPolyline.empty())
        return;
    std::vector<Point>* current = &aPolyline;
    // At most two merges, one for each end: after merging at one end, the merged polyline's other
    // end may meet another piece.
    for (int joins = 0; joins < 2; joins++)
        {
        auto found = m_ends.find(current->front());
        if (found == m_ends.end())
            found = m_ends.find(current->back());
        if (found == m_ends.end())
            break;
        std::vector<Point>* other = found->second;
        // The earlier piece's ends are removed before the join changes them; the merged result is
        // registered again after the loop.
        m_ends.erase(other->front());
        m_ends.erase(other->back());
        JoinVectors(*other, *current);
        // The piece that was merged in is left empty, and AddLineGroupObjects later skips anything
        // under two points.
        current->clear();
        current = other;
        }
    // A key already held by another piece is overwritten by this one.
    m_ends[current->front()] = current;
    m_ends[current->back()] = current;
    }

// Solid strips

TLineStrips::TLineStrips(std::vector<int16_t>& aPositions, std::vector<int8_t>& aCodes, double aExtrusion, bool aRoundEnds):
    m_positions(aPositions),
    m_codes(aCodes),
    m_extrusion(aExtrusion),
    m_round_ends(aRoundEnds)
    {
    }

void TLineStrips::AddLine(const MPath& aPath)
    {
    for (unsigned i = 0; i < aPath.Contours(); i++)
        AddContour(aPath.ContourByIndex(i));
    }

void TLineStrips::AddPolyline(const std::vector<Point>& aPolyline)
    {
    // The third argument makes the contour open, so the start and end caps follow the open-contour
    // rules.
    AddContour(ContourView(aPolyline.data(), unsigned(aPolyline.size()), false));
    }

namespace detail {

/** The unit direction of A-B, (1, 0) for a segment of no length. */
Point2<float> LineStripDirection(const Point2<float>& aA, const Point2<float>& aB)
    {
    const Point2<float> d = aB - aA;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A segment of no length gets direction (1, 0) instead of a division by zero.
    if (length > 0)
        return Point2<float>(d.x / length, d.y / length);
    return Point2<float>(1, 0);
    }

Point2<float> LineStripPoint(const Point& aPoint)
    {
    return Point2<float>(float(aPoint.x), float(aPoint.y));
    }

void AppendTrianglePositions(std::vector<int16_t>& aPositions, const Point2<float>& aA, const Point2<float>& aB, const Point2<float>& aC)
    {
    // Each coordinate is truncated and clamped to 16 bits by TileLocalShort.
    const int16_t positions[6] = { TileLocalShort(aA.x), TileLocalShort(aA.y), TileLocalShort(aB.x), TileLocalShort(aB.y),
                                   TileLocalShort(aC.x), TileLocalShort(aC.y) };
    aPositions.insert(aPositions.end(), positions, positions + 6);
    }

} // namespace detail

void TLineStrips::AddContour(const ContourView& aContour)
    {
    const unsigned count = aContour.Points();
    // Contours with fewer than two points add no vertices.
    if (count < 2)
        return;
    const bool open = !aContour.Closed();
    const float e = float(m_extrusion);
    const ContourView::LineIter end(aContour, count);
    bool first = true;
    for (ContourView::LineIter segment(aContour, 0); segment != end; ++segment)
        {
        const Point2<float> a = detail::LineStripPoint(segment.Start());
        const Point2<float> b = detail::LineStripPoint(segment.End());
        const Point2<float> t = detail::LineStripDirection(a, b);
        // With t=(1,0) and e=10, forward is (10,0) and left is (0,10), a quarter turn of t.
        const Point2<float> forward = t * e;
        const Point2<float> left(-t.y * e, t.x * e);
        AddRect(left, a.x, a.y, b.x, b.y);
        // The start cap has its base corners at a minus left and a plus left and its apex behind
        // a; the base's midpoint interpolates to code (0, 0), distance 0, while each corner has
        // length 2, at the edge.
        if (open && first && m_round_ends)
            AddTriangle(a - left, KLineCodeBaseLeft, a + left, KLineCodeBaseRight, a - forward, KLineCodeLeft);
        const bool last = segment.Index() + 1 >= count;
        // The triangle past b is a join with the next segment, or an end cap; it is left out only
        // for the last segment of an open contour without round ends.
        if (!(open && last && !m_round_ends))
            AddTriangle(b + left, KLineCodeBaseLeft, b - left, KLineCodeBaseRight, b + forward, KLineCodeLeft);
        first = false;
        }
    }

void TLineStrips::AddRect(const Point2<float>& aOffset, double aAx, double aAy, double aBx, double aBy)
    {
    const Point2<float> a(static_cast<float>(aAx), static_cast<float>(aAy));
    const Point2<float> b(static_cast<float>(aBx), static_cast<float>(aBy));
    // Left corners carry code 66 (v=+2) and right corners code 2 (v=-2), so v runs from -2 to +2
    // across the strip and is 0 on the centre line. For a=(0,0), b=(100,0) and offset (0,10), the
    // triangles are (0,10),(0,-10),(100,-10) and (0,10),(100,-10),(100,10).
    AddTriangle(a + aOffset, KLineCodeLeft, a - aOffset, KLineCodeRight, b - aOffset, KLineCodeRight);
    AddTriangle(a + aOffset, KLineCodeLeft, b - aOffset, KLineCodeRight, b + aOffset, KLineCodeLeft);
    }

void TLineStrips::AddTriangle(const Point2<float>& aA, int8_t aCodeA, const Point2<float>& aB, int8_t aCodeB, const Point2<float>& aC,
                              int8_t aCodeC)
    {
    detail::AppendTrianglePositions(m_positions, aA, aB, aC);
    // One code is pushed for each position pair, keeping the code array's index equal to the
    // vertex index that CLineDrawGroup counts by.
    m_codes.push_back(aCodeA);
    m_codes.push_back(aCodeB);
    m_codes.push_back(aCodeC);
    }

// Dashed strips

TDashedLineStrips::TDashedLineStrips(std::vector<int16_t>& aPositions, std::vector<float>& aDistances, double aExtrusion):
    m_positions(aPositions),
    m_distances(aDistances),
    m_extrusion(aExtrusion)
    {
    }

void TDashedLineStrips::AddLine(const MPath& aPath, double aStartDistance)
    {
    const float e = float(m_extrusion);
    for (unsigned i = 0; i < aPath.Contours(); i++)
        {
        const ContourView contour = aPath.ContourByIndex(i);
        const unsigned count = contour.Points();
        if (count < 2)
            continue;
        // Each contour restarts at aStartDistance, so distance does not run on from one contour to
        // the next.
        double distance = aStartDistance;
        const ContourView::LineIter end(contour, count);
        for (ContourView::LineIter segment(contour, 0); segment != end; ++segment)
            {
            const Point2<float> a = detail::LineStripPoint(segment.Start());
            const Point2<float> b = detail::LineStripPoint(segment.End());
            const Point2<float> d = b - a;
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            const Point2<float> t = detail::LineStripDirection(a, b);
            const Point2<float> left(-t.y * e, t.x * e);
            // The distance grows by the segment's length in units of the extrusion: a length of 30
            // at extrusion 10 adds 3. The group's extrusion comes from LineExtrusion, which is at
            // least 1.
            const double next = distance + double(length) / m_extrusion;
            AddRect(left, a.x, a.y, b.x, b.y, distance, next);
            distance = next;
            }
        }
    }

void TDashedLineStrips::AddRect(const Point2<float>& aOffset, double aAx, double aAy, double aBx, double aBy, double aDistanceA,
                                double aDistanceB)
    {
    const Point2<float> a(static_cast<float>(aAx), static_cast<float>(aAy));
    const Point2<float> b(static_cast<float>(aBx), static_cast<float>(aBy));
    const float da = float(aDistanceA);
    const float db = float(aDistanceB);
    // With distance 5 at a and 8 at b, the left corners get 5 and 8 and the right corners -5 and
    // -8.
    AddTriangle(a + aOffset, da, a - aOffset, -da, b - aOffset, -db);
    AddTriangle(a + aOffset, da, b - aOffset, -db, b + aOffset, db);
    }

void TDashedLineStrips::AddTriangle(const Point2<float>& aA, float aDa, const Point2<float>& aB, float aDb, const Point2<float>& aC,
                                    float aDc)
    {
    detail::AppendTrianglePositions(m_positions, aA, aB, aC);
    // One distance for each position pair, which keeps this array's size equal to the vertex count
    // CDashedLineDrawGroup reads.
    m_distances.push_back(aDa);
    m_distances.push_back(aDb);
    m_distances.push_back(aDc);
    }

// Object groups

namespace detail {

/** Whether the line groups leave the object out: its border was made into objects of its own, or it is such a border as an area. */
bool LineGroupSkips(const MapObject& aObject)
    {
    const int64_t mark = aObject.UserData().Value();
    // Objects with user data 1 are always skipped; those with user data 2 are skipped only when
    // they are areas.
    return mark == 1 || (mark == 2 && aObject.Type() == MapObjectType::KPolygon);
    }

} // namespace detail

void AddLineGroupObjects(const TVectorObjectGroup& aGroup, TLineStrips& aStrips)
    {
    // A group with no object list adds nothing.
    if (!aGroup.objects)
        return;
    std::vector<std::vector<Point>> polylines;
    // The guard keeps a reversed range from wrapping the unsigned subtraction; the reserve is one
    // polyline an object, and objects with several contours can add more.
    polylines.reserve(aGroup.end > aGroup.first ? aGroup.end - aGroup.first : 0);
    // The range is also cut at the list's size, so an end past the list reads nothing.
    for (uint32_t i = aGroup.first; i < aGroup.end && i < aGroup.objects->size(); i++)
        {
        const MapObject& object = *(*aGroup.objects)[i];
        if (detail::LineGroupSkips(object))
            continue;
        if (object.Type() == MapObjectType::KPolygon)
            {
            // Areas keep their contours as they are, with each contour's own closed flag, and are
            // not joined.
            aStrips.AddLine(object);
            continue;
            }
        for (unsigned c = 0; c < object.Contours(); c++)
            {
            const ContourView contour = object.ContourByIndex(c);
            std::vector<Point>& polyline = polylines.emplace_back();
            polyline.reserve(contour.Points());
            for (unsigned p = 0; p < contour.Points(); p++)
                polyline.push_back(contour.Point(p).ToPoint());
            }
        }
    // The list is not resized from here on, because the joiner holds pointers into it.
    VectorJoiner joiner(polylines.size());
    for (std::vector<Point>& polyline: polylines)
        joiner.Join(polyline);
    for (const std::vector<Point>& polyline: polylines)
        if (polyline.size() >= 2)
            aStrips.AddPolyline(polyline);
    }

void AddDashedLineGroupObjects(const TVectorObjectGroup& aGroup, TDashedLineStrips& aStrips, double aStartDistance)
    {
    if (!aGroup.objects)
        return;
    for (uint32_t i = aGroup.first; i < aGroup.end && i < aGroup.objects->size(); i++)
        {
        const MapObject& object = *(*aGroup.objects)[i];
        if (!detail::LineGroupSkips(object))
            aStrips.AddLine(object, aStartDistance);
        }
    }

} // namespace HalvorineCore
