// The solid and dashed line draw groups.

#include "render/gles/gles_line_groups.h"

#include <GLES2/gl2.h>

#include "render/gles/gles_draw_groups.h"
#include "render/gles/gles_line_vertices.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

namespace detail {

/** Loads a constant colour into an attribute whose array is off. */
void SetLineColorAttribute(int32_t aLocation, Color aColor)
    {
    if (aLocation < 0)
        return;
    const std::array<float, 4> color = GlesColor(aColor);
    glDisableVertexAttribArray(GLuint(aLocation));
    glVertexAttrib4fv(GLuint(aLocation), color.data());
    }

} // namespace detail

// CLineDrawGroup

CLineDrawGroup::CLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader, const TVectorObjectGroup& aGroup,
                               double aUnitsPerPixel, double aPixelSize):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    m_style = LineGroupStyle(aGroup);
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    m_first_vertex = uint32_t(arrays.lineCorners.size());
    m_extrusion = LineExtrusion(aUnitsPerPixel, m_style.width);
    m_round_ends = LineRoundEnds(m_style, aPixelSize);
    TLineStrips strips(arrays.lineVertices, arrays.lineCorners, m_extrusion, m_round_ends);
    AddLineGroupObjects(aGroup, strips);
    m_vertex_count = uint32_t(arrays.lineCorners.size()) - m_first_vertex;
    }

void CLineDrawGroup::DrawFirstPass()
    {
    if (m_style.borderWidth != 0)
        DrawPass(true);
    }

void CLineDrawGroup::DrawSecondPass()
    {
    if (m_style.width != 0)
        DrawPass(false);
    }

void CLineDrawGroup::DrawPass(bool aBorder)
    {
    const CLineShader& shader = *m_shader;
    UseProgram(shader);
    const float scale = float(ScaleCorrection());
    if (aBorder)
        shader.SetBorderStyle(m_style, scale);
    else
        shader.SetStyle(m_style, scale);
    BindAttribute(TTileVertexArrays::KLineVertices, shader.vertexPositionAttribute, 2, GL_SHORT, false, 4);
    BindAttribute(TTileVertexArrays::KLineCorners, shader.uvAttribute, 1, GL_BYTE, false, 1);
    detail::SetLineColorAttribute(shader.colorAttribute, aBorder ? m_style.borderColor : m_style.color);
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    Unbind({ shader.vertexPositionAttribute, shader.uvAttribute });
    }

// CDashedLineDrawGroup

CDashedLineDrawGroup::CDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader,
                                           const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aStartDistance):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    m_style = LineGroupStyle(aGroup);
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    m_first_vertex = uint32_t(arrays.dashedLineDistances.size());
    m_extrusion = LineExtrusion(aUnitsPerPixel, m_style.width);
    TDashedLineStrips strips(arrays.dashedLineVertices, arrays.dashedLineDistances, m_extrusion);
    AddDashedLineGroupObjects(aGroup, strips, aStartDistance);
    m_vertex_count = uint32_t(arrays.dashedLineDistances.size()) - m_first_vertex;
    }

void CDashedLineDrawGroup::DrawFirstPass()
    {
    if (m_style.borderWidth != 0)
        DrawPass(true);
    }

void CDashedLineDrawGroup::DrawSecondPass()
    {
    if (m_style.width != 0)
        DrawPass(false);
    }

void CDashedLineDrawGroup::DrawPass(bool aBorder)
    {
    const CDashedLineShader& shader = *m_shader;
    UseProgram(shader);
    const float scale = float(ScaleCorrection());
    if (aBorder)
        shader.SetBorderStyle(m_style, scale);
    else
        shader.SetStyle(m_style, scale);
    BindAttribute(TTileVertexArrays::KDashedLineVertices, shader.vertexPositionAttribute, 2, GL_SHORT, false, 4);
    BindAttribute(TTileVertexArrays::KDashedLineDistances, shader.uvAttribute, 1, GL_FLOAT, false, 4);
    detail::SetLineColorAttribute(shader.colorAttribute, aBorder ? m_style.borderColor : m_style.color);
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    Unbind({ shader.vertexPositionAttribute, shader.uvAttribute });
    }

// Makers

std::unique_ptr<CDrawGroup> NewLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader,
                                             const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aPixelSize)
    {
    auto group = std::make_unique<CLineDrawGroup>(aDrawData, std::move(aShader), aGroup, aUnitsPerPixel, aPixelSize);
    if (!group->VertexCount())
        return nullptr;
    return group;
    }

std::unique_ptr<CDrawGroup> NewDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader,
                                                   const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aDashSum)
    {
    auto group = std::make_unique<CDashedLineDrawGroup>(aDrawData, std::move(aShader), aGroup, aUnitsPerPixel, aDashSum);
    if (!group->VertexCount())
        return nullptr;
    return group;
    }

} // namespace HalvorineCore
