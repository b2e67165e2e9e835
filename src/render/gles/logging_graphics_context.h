// A graphics context that draws nothing: every shape filled in it is handed to a callback, so that
// symbols drawn through the ordinary icon code can be collected as paths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

class CEngine;
class MapObject;
class TVectorObjectStyle;

/**
The bounds are the extent of one tile in pixels, (-256, -256) to (256, 256), with paths in 64ths
of a pixel. Points are not transformed. Strokes reach the callback as the filled outlines of their
envelopes.
*/
class CLoggingGraphicsContext: public GraphicsContext
    {
    public:
    /** Strokes are made through aEngine, or through an engine of the calling thread's own when it is null. */
    explicit CLoggingGraphicsContext(std::function<void(const MPath&)> aCallback, std::shared_ptr<CEngine> aEngine = nullptr);
    ~CLoggingGraphicsContext() override;

    /** Throws KErrorUnimplemented: bitmaps cannot be collected as paths. */
    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    /** Hands the path to the callback (std::bad_function_call when it is empty). */
    Result DrawShape(const MPath& aPath) override;
    /** Throws KErrorUnimplemented. */
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    void Clear() override { }

    private:
    std::function<void(const MPath&)> m_callback;
    };

/**
Draws the style's repeated symbol along each object of aObjects[aFirst ... aEnd - 1] (tile-local
units, which are 64ths of a tile pixel) and appends the triangles of every shape it draws to
aTarget as 16-bit x, y pairs; returns the number of vertices appended. With the one-way flag in
the style only one-way routes get symbols, turned against the line for backward ones. A symbol
that draws a bitmap throws KErrorUnimplemented.
*/
size_t AppendRepeatedSymbols(std::vector<int16_t>& aTarget, const TVectorObjectStyle& aStyle,
                             const std::vector<std::unique_ptr<MapObject>>& aObjects, uint32_t aFirst, uint32_t aEnd);

} // namespace HalvorineCore
