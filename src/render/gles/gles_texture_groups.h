// Bitmaps on the GPU: raster objects as textured rectangles, and pattern fills repeated in screen
// pixels over areas.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/point.h"
#include "render/gles/gles_tile_draw_data.h"

namespace HalvorineCore {

class CAlphaTextureShader;
class CColorTextureShader;
class CRepeatingTextureShader;

/**
The raster objects of a group (array objects with 8-bit bitmaps), each cut to the tile and drawn
as a rectangle with a texture of its own: coverage bitmaps as masks in the style's colour through
the alpha shader, palette bitmaps in their colours, made opaque, through the colour shader.
*/
class CTextureDrawGroup: public CDrawGroup
    {
    public:
    /** Exactly one shader is given: the alpha shader for bitmaps without palette, the colour one for those with. */
    CTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CAlphaTextureShader> aAlphaShader,
                      std::shared_ptr<CColorTextureShader> aColorShader, const TVectorObjectGroup& aGroup);

    /** The two triangles of a rectangle, the texture's first row along the smaller y. */
    void AddRect(const Rect& aRect);
    /** Appends three positions (low 16 bits of each coordinate) to array 8 and their corner codes to array 9. */
    void AddTriangle(const Point& aA, unsigned char aCodeA, const Point& aB, unsigned char aCodeB, const Point& aC, unsigned char aCodeC);
    void DrawFirstPass() override;

    uint32_t FirstBitmap() const { return m_first_bitmap; }
    uint32_t EndBitmap() const { return m_end_bitmap; }
    uint32_t FirstVertex() const { return m_first_vertex; }

    private:
    std::shared_ptr<CAlphaTextureShader> m_alpha_shader;
    std::shared_ptr<CColorTextureShader> m_color_shader;
    uint32_t m_first_bitmap = 0;
    uint32_t m_end_bitmap = 0;
    uint32_t m_first_vertex = 0;
    };

/**
Areas filled with the pattern of the style's paint server: the areas are triangulated into array
10 and the pattern is repeated over them by window position, anchored to the map, at its own
pixel size whatever the scale.
*/
class CRepeatingTextureDrawGroup: public CDrawGroup
    {
    public:
    CRepeatingTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CRepeatingTextureShader> aShader,
                               const TVectorObjectGroup& aGroup);

    void DrawFirstPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }
    const Point2<float>& PatternSize() const { return m_pattern_size; }

    private:
    std::shared_ptr<CRepeatingTextureShader> m_shader;
    uint32_t m_bitmap_index = 0;
    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    Point2<float> m_pattern_size;
    };

} // namespace HalvorineCore
