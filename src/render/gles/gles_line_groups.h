// The line draw groups of a vector tile: anti-aliased strips, solid or dashed, drawn at constant
// pixel widths in two passes, the border under the line. They also draw the borders of areas.
#pragma once

#include <cstdint>
#include <memory>

#include "render/gles/gles_tile_draw_data.h"

namespace HalvorineCore {

class CDashedLineShader;
class CLineShader;

/**
What the two line groups share: the style of the line (an area group's border becomes the
line), the extrusion of its strips, the range of vertices it added, and the two passes, the
border first.
*/
class CStripDrawGroup: public CDrawGroup
    {
    public:
    /** The border; nothing when the border width is 0. */
    void DrawFirstPass() override;
    /** The line; nothing when the width is 0. */
    void DrawSecondPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }

    protected:
    CStripDrawGroup(COpenGLESVectorTileDrawData& aDrawData, const TVectorObjectGroup& aGroup, double aUnitsPerPixel);
    virtual void DrawPass(bool aBorder) = 0;
    /**
    Draws the group's vertices with the program in the border's or the line's style: positions
    from array aPositions, a_uv from array aUv of aUvType, the colour as a constant attribute.
    */
    template<class TShader> void DrawStrips(const TShader& aShader, bool aBorder, int aPositions, int aUv, unsigned aUvType, int aUvStride);

    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    double m_extrusion = 1;
    };

/**
Solid lines on arrays 1 (x, y) and 2 (corner code). Pieces that meet end to end are joined first,
so a road cut by the tile or split in the data is one line with round joins.
*/
class CLineDrawGroup: public CStripDrawGroup
    {
    public:
    /**
    Builds the strips of the object group; no GL call. aUnitsPerPixel: tile-local units a pixel;
    aPixelSize: one pixel in points, which decides whether the line is wide enough for round ends.
    */
    CLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader, const TVectorObjectGroup& aGroup,
                   double aUnitsPerPixel, double aPixelSize);

    private:
    void DrawPass(bool aBorder) override;

    std::shared_ptr<CLineShader> m_shader;
    bool m_round_ends = false;
    };

/** Dashed lines on arrays 3 (x, y) and 4 (signed distance along the line); no joining, caps or joins. */
class CDashedLineDrawGroup: public CStripDrawGroup
    {
    public:
    /** aStartDistance: the sum of the dash pattern's values, where every contour's distance starts. */
    CDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader, const TVectorObjectGroup& aGroup,
                         double aUnitsPerPixel, double aStartDistance);

    private:
    void DrawPass(bool aBorder) override;

    std::shared_ptr<CDashedLineShader> m_shader;
    };

} // namespace HalvorineCore
