// Glyph outlines as fonts hold them, and their filling into coverage bitmaps by the engine's
// rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"
#include "graphics/context/rasteriser.h"

namespace HalvorineCore {

class Bitmap;

/**
A glyph's outline in font units with y growing upwards, as the font holds it: typed points (on
the curve, quadratic or cubic control points) and, for each contour, the index one past its last
point. Contours are closed.
*/
class TGlyphOutline
    {
    public:
    std::vector<OutlinePoint> points;
    std::vector<uint32_t> contourEnds;
    };

/**
The transform FreeType applies to outlines: a 16.16 matrix and a 26.6 shift, y growing upwards.
A point (x, y) becomes (xx·x + xy·y + dx, yx·x + yy·y + dy), each product rounded as FreeType's
FT_MulFix rounds it, so that an outline comes out exactly where FreeType would put it.
*/
class TFixedTransform
    {
    public:
    int64_t xx = 0x10000;
    int64_t xy = 0;
    int64_t yx = 0;
    int64_t yy = 0x10000;
    int64_t dx = 0;
    int64_t dy = 0;
    };

/**
Fills glyph outlines into 8-bit coverage bitmaps with a rasteriser of its own. Curves are first
flattened to within 1/16 of a pixel, finer than the rasteriser flattens the curves of shapes,
since a glyph's strokes are a pixel or two wide and every fraction of a pixel shows. One typeface's glyphs share one renderer,
and like them it belongs to one thread at a time.
*/
class CGlyphRenderer
    {
    public:
    /** The rasteriser's working memory: a glyph row of about 4,000 cells. */
    static constexpr size_t KPoolSize = 65536;

    CGlyphRenderer();
    CGlyphRenderer(const CGlyphRenderer&) = delete;
    CGlyphRenderer& operator=(const CGlyphRenderer&) = delete;

    /**
    Transforms the outline and fills it, non-zero winding, into a bitmap covering the whole pixels
    its control box touches within aLimit; aBounds receives those pixels, in pixels of the shifted
    outline with y growing downwards. Null, and nothing in aBounds, when that leaves no pixel;
    (0, 0, 0, 0) for an outline without points. A row too wide for the pool throws
    TAntiAliasRender::KPoolOverflow, as every fill does.
    */
    std::shared_ptr<Bitmap> Render(const TGlyphOutline& aOutline, const TFixedTransform& aTransform, const Rect& aLimit, Rect& aBounds);

    private:
    /** Closed contours of points, each ending where the next begins in the points. */
    class TPath final: public MPath
        {
        public:
        unsigned Contours() const override { return unsigned(contourEnds.size()); }
        ContourView ContourByIndex(unsigned aIndex) const override;
        bool MayHaveCurves() const override { return true; }
        void Clear() noexcept { points.clear(); contourEnds.clear(); }

        std::vector<OutlinePoint> points;
        std::vector<uint32_t> contourEnds;
        };
    class TFlattener;

    std::unique_ptr<uint8_t[]> m_pool;
    TAntiAliasRender m_rasteriser;
    // The transformed outline in 64ths of a pixel, y down, and the same flattened into lines.
    std::vector<OutlinePoint> m_transformed;
    TPath m_path;
    };

} // namespace HalvorineCore
