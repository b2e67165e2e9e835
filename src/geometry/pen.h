// The pen that strokes a line: its width, its line caps and joins, and its dashes.
#pragma once

#include <memory>
#include <vector>

namespace HalvorineCore {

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
    std::shared_ptr<const std::vector<double>> dashArray;
    };

} // namespace HalvorineCore
