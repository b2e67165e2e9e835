// The pen that strokes a line: its width, its line caps and joins, and its dashes.
#pragma once

#include <memory>
#include <vector>

namespace HalvorineCore {

class MString;

/** The lengths in pixels of a dash pattern's elements, alternately dash and gap, starting with a dash. */
class DashArray: public std::vector<double>
    {
    public:
    using std::vector<double>::vector;
    /** Reads a number list such as "6 3" or "6,3,1,3" (Svg::AppendNumberListToArray, with it in
        graphics/paint/dash_array.cpp); malformed text throws KErrorCorrupt. */
    explicit DashArray(const MString& text);
    };

/** A circular pen; its copies share one dash array. */
struct CircularPen
    {
    /** In pixels. */
    double width = 0;
    /** 0 butt, 1 round, 2 square. */
    int lineCap = 0;
    /** 0 round, 1 bevel, 2 miter. */
    int lineJoin = 0;
    /** The largest miter allowed: the miter tip's distance from the vertex over half the width. */
    double miterLimit = 0;
    /** Null for a solid line. */
    std::shared_ptr<const DashArray> dashArray;
    };

} // namespace HalvorineCore
