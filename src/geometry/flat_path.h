// A path flattened into measured lines, for placing text and icons along it.
#pragma once

#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
The lines of a flattened path, in output units (path units divided by 2^fractionalBits), with
their total length. The lines of successive contours follow one another without a joining line,
and distances run on across the gaps. Line lengths are cached in the lines when first needed.
*/
class CFlatPath
    {
    public:
    CFlatPath() = default;
    /** See Set. */
    CFlatPath(const MPath& path, int fractionalBits, double flatness, const Rect* clip);

    /**
    Replaces the lines by those of path, each contour clipped to clip when given and its curves
    flattened so that no control point of an accepted piece lies further than flatness (in output
    units) from its chord.
    */
    void Set(const MPath& path, int fractionalBits, double flatness, const Rect* clip);

    /** Appends the line and adds its length to the total. */
    void AppendLine(const LineFP& line);

    /** The point at distance along the lines: the first point below 0, the last beyond the end, (0, 0) when empty. */
    Point2<double> Point(double distance) const;
    /** The open contour covering start to start + length (start taken as at least 0), in 64ths of the output unit. */
    Contour SubPath(double start, double length) const;
    /** One line of the given length centred on the point at distance, along the line holding that point; empty when this is empty. */
    CFlatPath TangentPath(double distance, double length) const;

    const std::vector<LineFP>& Lines() const noexcept { return m_lines; }
    double Length() const noexcept { return m_length; }

    private:
    std::vector<LineFP> m_lines;
    double m_length = 0;
    };

} // namespace HalvorineCore
