// Flat areas drawn on the GPU: filled in one colour, hatched per pixel, and the symbols that line
// styles repeat along their lines.
#pragma once

#include <cstdint>
#include <memory>

#include "render/gles/gles_tile_draw_data.h"
#include "render/gles/polygon_adder.h"

namespace HalvorineCore {

class CHachureShader;
class CPolygonShader;
class MPath;

/** The polygon objects of a group, triangulated into array 0 and filled with the style's colour. */
class CPolygonDrawGroup: public CDrawGroup
    {
    public:
    CPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader, const TVectorObjectGroup& aGroup);

    /** Triangulates the path into the adder's array, without height. */
    void AddPolygon(TPolygonAdder<int16_t>& aAdder, const MPath& aPath);
    void DrawFirstPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }

    private:
    std::shared_ptr<CPolygonShader> m_shader;
    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    };

/**
Areas hatched by the style's paint server: the objects (all but the separate border pieces, user
data 2) are triangulated into array 7, and the stripes are computed per fragment in window
pixels, so they keep their spacing at every scale.
*/
class CHachureDrawGroup: public CDrawGroup
    {
    public:
    CHachureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CHachureShader> aShader, const TVectorObjectGroup& aGroup);

    void DrawFirstPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }

    private:
    std::shared_ptr<CHachureShader> m_shader;
    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    };

/**
The symbol a line style repeats along its lines (one-way arrows and the like), drawn through a
graphics context that collects its shapes as triangles in array 0, in the symbol colour. Its key
is the line's plus 1 and it draws in the second pass, so the symbols lie over the line.
*/
class CRepeatedPolygonDrawGroup: public CDrawGroup
    {
    public:
    /** Throws KErrorUnimplemented when the symbol draws a bitmap. */
    CRepeatedPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                              const TVectorObjectGroup& aGroup);

    /** Triangulates the path into the adder's array and counts its vertices as the group's. */
    void AddPolygon(TPolygonAdder<int16_t>& aAdder, const MPath& aPath);
    /** Nothing: the symbols are drawn in the second pass. */
    void DrawFirstPass() override { }
    void DrawSecondPass() override;

    uint32_t FirstVertex() const { return m_first_vertex; }
    uint32_t VertexCount() const { return m_vertex_count; }

    private:
    std::shared_ptr<CPolygonShader> m_shader;
    uint32_t m_first_vertex = 0;
    uint32_t m_vertex_count = 0;
    };

/** Draws vertices of array 0 in one colour through the polygon shader (premultiplied, as a constant attribute). */
void DrawSingleColorPolygons(const CDrawGroup& aGroup, const CPolygonShader& aShader, Color aColor, uint32_t aFirst, uint32_t aCount);

} // namespace HalvorineCore
