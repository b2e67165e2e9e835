// The surface that paths, text and bitmaps are drawn on. So far only the hooks through which a
// context maps points through a transform of its own (a perspective view does) are declared.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

/**
A drawing context. The point hooks work in fixed point: with fractionalBits 6 a coordinate is in
64ths of a pixel on entry and on exit. A context without a transform of its own keeps the base
behaviour, under which every hook leaves points alone.
*/
class GraphicsContext
    {
    public:
    virtual ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    /** Whether the points given to the context go through a transform of its own. */
    virtual bool TransformsPoints() const { return false; }
    /** Switches the context's own transform on or off; returns the state it had before. */
    virtual bool EnableTransform(bool /*on*/) { return false; }
    /** Maps a display point back to the untransformed plane, in place; nothing happens while the
        transform is off or when there is none. */
    virtual void InverseTransform2D(Point2<double>& /*point*/, int /*fractionalBits*/) const { }
    /** Maps a point of the untransformed plane to the display, in place. Returns 0, or a non-zero
        code with the point unchanged when the result leaves the signed 32-bit range. */
    virtual int Transform2D(Point2<double>& /*point*/, int /*fractionalBits*/) const { return 0; }

    protected:
    GraphicsContext() = default;
    };

} // namespace HalvorineCore
