// Rectangles of one colour: the areas whose tiles are not ready, and the stencil masks of
// substitute tiles.

#include <GLES2/gl2.h>

#include "render/gles/gles_label_draw_data.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

CBackgroundDrawGroup::CBackgroundDrawGroup(std::shared_ptr<CSingleColorPolygonShader> aShader, Color aColor):
    m_shader(std::move(aShader)),
    m_color(aColor)
    {
    }

void CBackgroundDrawGroup::AddRectArray(const std::vector<RectFP>& aRects)
    {
    // Each rectangle becomes two triangles of three vertices with two floats each, so 12 floats;
    // five rectangles reserve room for 60 more.
    m_vertices.reserve(m_vertices.size() + 12 * aRects.size());
    for (const RectFP& rect: aRects)
        AddRect(rect);
    }

void CBackgroundDrawGroup::AddRect(const RectFP& aRect)
    {
    // The rectangle is split along its min-max diagonal: one triangle takes the corner (min.x,
    // max.y), the other the corner (max.x, min.y).
    const Point2<double> lowHigh(aRect.min.x, aRect.max.y);
    const Point2<double> highLow(aRect.max.x, aRect.min.y);
    AddTriangle(aRect.min, aRect.max, lowHigh);
    AddTriangle(aRect.min, highLow, aRect.max);
    }

void CBackgroundDrawGroup::AddTriangle(const Point2<double>& aA, const Point2<double>& aB, const Point2<double>& aC)
    {
    // Vertices are stored flat as x, y pairs narrowed to float, the layout that Draw's 8-byte
    // stride reads.
    for (const Point2<double>* p: { &aA, &aB, &aC })
        {
        m_vertices.push_back(float(p->x));
        m_vertices.push_back(float(p->y));
        }
    }

// The vertices go into a buffer that is made and deleted within this call, so nothing is kept
// between draws; the caller sets the shader's transform beforehand.
void CBackgroundDrawGroup::Draw() const
    {
    m_shader->Use();
    m_shader->SetStyle(m_color);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(float)), m_vertices.empty() ? nullptr : m_vertices.data(),
                 GL_STATIC_DRAW);
    const GLuint position = GLuint(m_shader->vertexPositionAttribute);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(position);
    // Two floats a vertex: 60 floats draw 30 vertices, and an empty group uploads nothing and
    // draws none.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size() / 2));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(position);
    glDeleteBuffers(1, &buffer);
    }

} // namespace HalvorineCore
