// A path flattened into measured lines.

#include "geometry/flat_path.h"

#include <cmath>
#include <cstddef>

#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

// Measures lazily: a negative length marks a line not yet measured, and the computed length is
// stored back in the line, so later calls reuse it.
double LineLength(const LineFP& line)
    {
    if (line.length < 0)
        {
        const Point2<double> d = line.end - line.start;
        line.length = std::sqrt(d.x * d.x + d.y * d.y);
        }
    return line.length;
    }

/** Flattens into a CFlatPath, dividing every point by the scale on the way. */
class TMyFlatPathTraverser: public TFlattenTraverser
    {
    public:
    TMyFlatPathTraverser(CFlatPath& target, double squaredTolerance, double scale) noexcept:
        TFlattenTraverser(squaredTolerance), m_target(&target), m_scale(scale) { }

    void FlatMoveTo(const Point2<double>& point) override
        {
        // A move only sets the start for the next line and appends nothing, so each contour's
        // lines are stored in the same list as all the others and distances run on across
        // contours.
        m_last = Point2<double>(point.x / m_scale, point.y / m_scale);
        }

    void FlatLineTo(const Point2<double>& point) override
        {
        const Point2<double> next(point.x / m_scale, point.y / m_scale);
        m_target->AppendLine(LineFP(m_last, next));
        m_last = next;
        }

    private:
    CFlatPath* m_target;
    Point2<double> m_last;
    double m_scale;
    };

/**
The index of the first line whose cumulative end reaches distance, or of the last line when none
does (beyond is then set); before receives the length of the lines before it. lines is not empty.
*/
size_t HoldingLine(const std::vector<LineFP>& lines, double distance, double& before, bool& beyond)
    {
    before = 0;
    beyond = false;
    const size_t last = lines.size() - 1;
    for (size_t i = 0; i < last; i++)
        {
        const double end = before + LineLength(lines[i]);
        if (end >= distance)
            return i;
        before = end;
        }
    beyond = !(before + LineLength(lines[last]) >= distance);
    return last;
    }

} // namespace

CFlatPath::CFlatPath(const MPath& path, int fractionalBits, double flatness, const Rect* clip)
    {
    Set(path, fractionalBits, flatness, clip);
    }

void CFlatPath::Set(const MPath& path, int fractionalBits, double flatness, const Rect* clip)
    {
    m_lines.clear();
    m_length = 0;
    // scale is 2 to the power fractionalBits: with 6 bits it is 64, so a flatness of 0.25 pixels
    // becomes a tolerance of 16 path units.
    const double scale = std::ldexp(1.0, fractionalBits);
    const double tolerance = flatness * scale;
    // A tolerance of next to nothing would halve curves down to the work stack's depth for no gain.
    const double squaredTolerance = tolerance < 0.001 ? 0.000001 : tolerance * tolerance;
    // A clip equal to the largest rectangle is dropped, so nothing is clipped.
    if (clip && *clip == Rect::Largest())
        clip = nullptr;
    TMyFlatPathTraverser traverser(*this, squaredTolerance, scale);
    const unsigned contours = path.Contours();
    for (unsigned i = 0; i < contours; i++)
        path.ContourByIndex(i).Traverse(traverser, clip);
    }

void CFlatPath::AppendLine(const LineFP& line)
    {
    m_lines.push_back(line);
    m_length += LineLength(m_lines.back());
    }

Point2<double> CFlatPath::Point(double distance) const
    {
    if (m_lines.empty())
        return Point2<double>();
    // Distances at or before zero give the first line's start, so HoldingLine is only searched for
    // positive distances.
    if (distance <= 0)
        return m_lines.front().start;
    double before;
    bool beyond;
    const size_t i = HoldingLine(m_lines, distance, before, beyond);
    return beyond ? m_lines[i].end : m_lines[i].PointAtLength(distance - before);
    }

Contour CFlatPath::SubPath(double start, double length) const
    {
    // Builds the piece from start to start + length from the lines it touches. For example, with
    // lines of lengths 3 and 4, start 2 and length 3 give the point at 2 on the first line, that
    // line's end, and the point at 2 on the second line.
    Contour contour(false);
    if (start < 0)
        start = 0;
    const double end = start + length;
    if (m_lines.empty() || !(end > 0))
        return contour;
    double before = 0;
    for (const LineFP& line : m_lines)
        {
        const double lineEnd = before + LineLength(line);
        if (lineEnd > start)
            {
            // Only the line holding start gives the opening point. Later lines add just their end,
            // or the cut point at end.
            if (before <= start)
                contour.AppendPoint64ths(before == start ? line.start : line.PointAtLength(start - before), PointType::KOnCurve);
            contour.AppendPoint64ths(lineEnd > end ? line.PointAtLength(end - before) : line.end, PointType::KOnCurve);
            if (lineEnd >= end)
                break;
            }
        before = lineEnd;
        }
    return contour;
    }

CFlatPath CFlatPath::TangentPath(double distance, double length) const
    {
    CFlatPath result;
    if (m_lines.empty())
        return result;
    double before = 0;
    bool beyond;
    const size_t i = distance > 0 ? HoldingLine(m_lines, distance, before, beyond) : 0;
    const LineFP& line = m_lines[i];
    const double along = distance - before;
    // Both ends are taken on the one holding line at along minus and plus half the length, so the
    // result follows that line's direction.
    result.AppendLine(LineFP(line.PointAtLength(along - length / 2), line.PointAtLength(along + length / 2)));
    return result;
    }

} // namespace HalvorineCore
