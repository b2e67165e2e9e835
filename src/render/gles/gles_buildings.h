// Three-dimensional buildings drawn on the GPU: lit walls and roofs, depth-tested, back faces culled.
#pragma once

#include <cstdint>
#include <memory>

#include "render/gles/gles_tile_draw_data.h"

namespace HalvorineCore {

class CPolygonShader;

/**
The areas of a group drawn as buildings (CBuildingGeometry) into arrays 5 and 6: walls in the
style's colour (made opaque and lighter when it is translucent) or the object's own, roofs of the
form its attributes name. The whole group is one draw call.
*/
class CPolyhedronDrawGroup: public CDrawGroup
    {
    public:
    /** aUnitsPerMetre: tile-local units a metre of height (the tile store's height factor). */
    CPolyhedronDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader, const TVectorObjectGroup& aGroup,
                         double aUnitsPerMetre);

    /** With depth test and back-face culling on and blending off, restored afterwards. */
    void DrawFirstPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }

    private:
    std::shared_ptr<CPolygonShader> m_shader;
    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    };

} // namespace HalvorineCore
