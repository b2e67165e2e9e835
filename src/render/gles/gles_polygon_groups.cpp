// The flat-area draw groups.

#include "render/gles/gles_polygon_groups.h"

#include <GLES2/gl2.h>

#include <tuple>
#include <utility>
#include <vector>

#include "geometry/path.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/logging_graphics_context.h"

namespace HalvorineCore {

namespace {

/** The user data of the border pieces that the tile store's clipping makes for areas with borders. */
constexpr int64_t KBorderPieceUserData = 2;

/** Triangulates the objects of the group that aTake accepts into aVertices; the group's range of vertices. */
template<class F> std::pair<uint32_t, uint32_t> AddAreaObjects(std::vector<int16_t>& aVertices, const TVectorObjectGroup& aGroup, F aTake)
    {
    // Vertices are stored as x,y int16 pairs, so the index of the next vertex is the element count
    // halved. For example, 10 shorts already in the array means this group starts at vertex 5.
    const uint32_t first = uint32_t(aVertices.size() / 2);
    TPolygonAdder<int16_t> adder(aVertices);
    // Only the group's range [first, end) of the shared object list is walked. Objects that aTake
    // rejects add nothing.
    for (uint32_t i = aGroup.first; i < aGroup.end; i++)
        {
        const MapObject& object = *(*aGroup.objects)[i];
        if (aTake(object))
            adder.AddPolygon(object, nullptr, false);
        }
    // The count is the number of vertices the adder appended. It is zero when no object was taken,
    // and the draw call then draws nothing.
    return { first, uint32_t(aVertices.size() / 2) - first };
    }

} // namespace

// Draws with the vertex layout that every polygon array shares and one colour for the whole range.
// Both the fill groups and the repeated-symbol groups call it, each with its own colour and vertex
// range.
void DrawSingleColorPolygons(const CDrawGroup& aGroup, const CPolygonShader& aShader, Color aColor, uint32_t aFirst, uint32_t aCount)
    {
    // SetTransform also makes the shader's program current, which the attribute calls below need.
    aShader.SetTransform(aGroup.DrawData().transform);
    glBindBuffer(GL_ARRAY_BUFFER, aGroup.DrawData().BufferName(TTileVertexArrays::KPolygonVertices));
    if (aShader.vertexPositionAttribute >= 0)
        {
        // A stride of 4 bytes matches two int16 values per vertex. GL_FALSE keeps the coordinates
        // unnormalised, so they stay in tile units for the transform.
        glVertexAttribPointer(GLuint(aShader.vertexPositionAttribute), 2, GL_SHORT, GL_FALSE, 4, nullptr);
        glEnableVertexAttribArray(GLuint(aShader.vertexPositionAttribute));
        }
    if (aShader.colorAttribute >= 0)
        {
        // The colour is premultiplied like every colour the programs receive. Because no array is
        // enabled for a_color, glVertexAttrib4f sets one constant value that every vertex reads.
        aColor.PremultiplyAlpha();
        glVertexAttrib4f(GLuint(aShader.colorAttribute), aColor.Red() / 255.0f, aColor.Green() / 255.0f, aColor.Blue() / 255.0f,
                         aColor.Alpha() / 255.0f);
        }
    // aFirst and aCount are vertex indices, not byte offsets, as the groups record them.
    glDrawArrays(GL_TRIANGLES, GLint(aFirst), GLsizei(aCount));
    // Unbinding the buffer and disabling the array leaves no enabled array pointing into this
    // buffer for the next group's draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (aShader.vertexPositionAttribute >= 0)
        glDisableVertexAttribArray(GLuint(aShader.vertexPositionAttribute));
    }

CPolygonDrawGroup::CPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                     const TVectorObjectGroup& aGroup):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    // Only objects of polygon type are taken. Their vertices are appended to the tile's shared
    // polygon array after whatever earlier groups added.
    std::tie(m_first_vertex, m_vertex_count) = AddAreaObjects(aDrawData.VertexArrays()->polygonVertices, aGroup,
                                                              [](const MapObject& aObject) { return aObject.Type() == MapObjectType::KPolygon; });
    }

void CPolygonDrawGroup::AddPolygon(TPolygonAdder<int16_t>& aAdder, const MPath& aPath)
    {
    // The vertices go into the adder's array without height, but unlike the repeated-symbol group
    // this does not change m_vertex_count.
    aAdder.AddPolygon(aPath, nullptr, false);
    }

void CPolygonDrawGroup::DrawFirstPass()
    {
    // The first pass fills the recorded range with the style's colour.
    DrawSingleColorPolygons(*this, *m_shader, m_style.color, m_first_vertex, m_vertex_count);
    }

CHachureDrawGroup::CHachureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CHachureShader> aShader,
                                     const TVectorObjectGroup& aGroup):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    // Every object except the border pieces is hatched, whatever its type, into the tile's
    // separate hachure array.
    std::tie(m_first_vertex, m_vertex_count) = AddAreaObjects(aDrawData.VertexArrays()->hachureVertices, aGroup,
                                                              [](const MapObject& aObject) { return aObject.UserData().Value() != KBorderPieceUserData; });
    }

void CHachureDrawGroup::DrawFirstPass()
    {
    // The program must be current before SetStyle, because SetStyle loads uniforms of the current
    // program.
    UseProgram(*m_shader);
    m_shader->SetStyle(m_style);
    // The hachure array has the same layout as the polygon array: two shorts per vertex, with a
    // stride of 4 bytes.
    BindAttribute(TTileVertexArrays::KHachureVertices, m_shader->vertexPositionAttribute, 2, GL_SHORT, false, 4);
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    Unbind({ m_shader->vertexPositionAttribute });
    }

CRepeatedPolygonDrawGroup::CRepeatedPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                     const TVectorObjectGroup& aGroup):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    // Directly after the line the symbols decorate.
    m_key = aGroup.key + 1;
    // The symbols go into the same array as the flat fills, so DrawSingleColorPolygons can draw
    // them.
    std::vector<int16_t>& vertices = aDrawData.VertexArrays()->polygonVertices;
    // The start index is taken before anything is appended. The count is whatever
    // AppendRepeatedSymbols reports it added.
    m_first_vertex = uint32_t(vertices.size() / 2);
    m_vertex_count = uint32_t(AppendRepeatedSymbols(vertices, aGroup, *aGroup.objects, aGroup.first, aGroup.end));
    }

void CRepeatedPolygonDrawGroup::AddPolygon(TPolygonAdder<int16_t>& aAdder, const MPath& aPath)
    {
    // Grows the group's count by the vertices the adder reports having added, so the second pass
    // draws them too.
    m_vertex_count += uint32_t(aAdder.AddPolygon(aPath, nullptr, false));
    }

void CRepeatedPolygonDrawGroup::DrawSecondPass()
    {
    // The symbols use the style's symbol colour and are drawn in the second pass, over the
    // first-pass line.
    DrawSingleColorPolygons(*this, *m_shader, m_style.symbolColor, m_first_vertex, m_vertex_count);
    }

} // namespace HalvorineCore
