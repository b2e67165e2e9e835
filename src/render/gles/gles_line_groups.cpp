// The solid and dashed line draw groups.

#include "render/gles/gles_line_groups.h"

#include <GLES2/gl2.h>

#include "render/gles/gles_draw_groups.h"
#include "render/gles/gles_line_vertices.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

// CStripDrawGroup

CStripDrawGroup::CStripDrawGroup(COpenGLESVectorTileDrawData& aDrawData, const TVectorObjectGroup& aGroup, double aUnitsPerPixel):
    CDrawGroup(aDrawData, aGroup)
    {
    // For an area group LineGroupStyle turns the border into the line and sets the border width to
    // 0, so such a group's first pass draws nothing.
    m_style = LineGroupStyle(aGroup);
    // The half-width in tile-local units, at least 1: a width of 3 pixels at 4 units a pixel gives
    // 12.
    m_extrusion = LineExtrusion(aUnitsPerPixel, m_style.width);
    }

void CStripDrawGroup::DrawFirstPass()
    {
    if (m_style.borderWidth != 0)
        DrawPass(true);
    }

void CStripDrawGroup::DrawSecondPass()
    {
    if (m_style.width != 0)
        DrawPass(false);
    }

template<class TShader> void CStripDrawGroup::DrawStrips(const TShader& aShader, bool aBorder, int aPositions, int aUv, unsigned aUvType,
                                                         int aUvStride)
    {
    // The program goes in first, so that the style and attribute calls below act on it.
    UseProgram(aShader);
    const float scale = float(ScaleCorrection());
    if (aBorder)
        aShader.SetBorderStyle(m_style, scale);
    else
        aShader.SetStyle(m_style, scale);
    // Two GL_SHORT values a vertex with a stride of 4 bytes, matching the int16 (x, y) pairs the
    // strip builders append.
    BindAttribute(aPositions, aShader.vertexPositionAttribute, 2, GL_SHORT, false, 4);
    // One value a vertex: the int8 corner code (stride 1) for solid lines, or the float distance
    // (stride 4) for dashed ones.
    BindAttribute(aUv, aShader.uvAttribute, 1, aUvType, false, aUvStride);
    // Only when the program has a colour attribute; a negative location means it has none.
    if (aShader.colorAttribute >= 0)
        {
        // A constant attribute: its array must be off.
        const std::array<float, 4> color = GlesColor(aBorder ? m_style.borderColor : m_style.color);
        glDisableVertexAttribArray(GLuint(aShader.colorAttribute));
        glVertexAttrib4fv(GLuint(aShader.colorAttribute), color.data());
        }
    // The range is this group's slice of the tile's shared arrays, always whole triangles because
    // the builders append three vertices at a time.
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    // Only the two arrays bound above are released; the colour array was already turned off.
    Unbind({ aShader.vertexPositionAttribute, aShader.uvAttribute });
    }

// CLineDrawGroup

CLineDrawGroup::CLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader, const TVectorObjectGroup& aGroup,
                               double aUnitsPerPixel, double aPixelSize):
    CStripDrawGroup(aDrawData, aGroup, aUnitsPerPixel),
    m_shader(std::move(aShader)),
    m_round_ends(LineRoundEnds(m_style, aPixelSize))
    {
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    // The corner-code array holds one entry a vertex, so its size before and after building gives
    // the range: 300 codes before and 396 after give first 300 and count 96.
    m_first_vertex = uint32_t(arrays.lineCorners.size());
    TLineStrips strips(arrays.lineVertices, arrays.lineCorners, m_extrusion, m_round_ends);
    AddLineGroupObjects(aGroup, strips);
    m_vertex_count = uint32_t(arrays.lineCorners.size()) - m_first_vertex;
    }

void CLineDrawGroup::DrawPass(bool aBorder)
    {
    DrawStrips(*m_shader, aBorder, TTileVertexArrays::KLineVertices, TTileVertexArrays::KLineCorners, GL_BYTE, 1);
    }

// CDashedLineDrawGroup

CDashedLineDrawGroup::CDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader,
                                           const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aStartDistance):
    CStripDrawGroup(aDrawData, aGroup, aUnitsPerPixel),
    m_shader(std::move(aShader))
    {
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    // The distance array likewise holds one float a vertex.
    m_first_vertex = uint32_t(arrays.dashedLineDistances.size());
    TDashedLineStrips strips(arrays.dashedLineVertices, arrays.dashedLineDistances, m_extrusion);
    // NewDashedLineDrawGroup passes the dash sum here as the distance every contour starts from.
    AddDashedLineGroupObjects(aGroup, strips, aStartDistance);
    m_vertex_count = uint32_t(arrays.dashedLineDistances.size()) - m_first_vertex;
    }

void CDashedLineDrawGroup::DrawPass(bool aBorder)
    {
    DrawStrips(*m_shader, aBorder, TTileVertexArrays::KDashedLineVertices, TTileVertexArrays::KDashedLineDistances, GL_FLOAT, 4);
    }

// Makers

namespace detail {

/** The group, or null when it added no vertex. */
std::unique_ptr<CDrawGroup> StripGroupWithVertices(std::unique_ptr<CStripDrawGroup> aGroup)
    {
    // The constructor has already appended nothing in this case, so dropping the group leaves the
    // tile's arrays as they were.
    if (!aGroup->VertexCount())
        return nullptr;
    return aGroup;
    }

} // namespace detail

std::unique_ptr<CDrawGroup> NewLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader,
                                             const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aPixelSize)
    {
    return detail::StripGroupWithVertices(std::make_unique<CLineDrawGroup>(aDrawData, std::move(aShader), aGroup, aUnitsPerPixel, aPixelSize));
    }

std::unique_ptr<CDrawGroup> NewDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader,
                                                   const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aDashSum)
    {
    // aDashSum becomes the group's start distance.
    return detail::StripGroupWithVertices(
        std::make_unique<CDashedLineDrawGroup>(aDrawData, std::move(aShader), aGroup, aUnitsPerPixel, aDashSum));
    }

} // namespace HalvorineCore
