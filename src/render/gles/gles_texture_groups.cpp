// The texture and repeating-texture draw groups.

#include "render/gles/gles_texture_groups.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "graphics/paint/paint_server.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/polygon_adder.h"
#include "render/gles/texture_bitmaps.h"

namespace HalvorineCore {

CTextureDrawGroup::CTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CAlphaTextureShader> aAlphaShader,
                                     std::shared_ptr<CColorTextureShader> aColorShader, const TVectorObjectGroup& aGroup):
    CDrawGroup(aDrawData, aGroup),
    m_alpha_shader(std::move(aAlphaShader)),
    m_color_shader(std::move(aColorShader))
    {
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    // m_end_bitmap starts equal to m_first_bitmap, so a group whose objects are all skipped has an
    // empty bitmap range and DrawFirstPass draws nothing.
    m_first_bitmap = m_end_bitmap = uint32_t(arrays.bitmaps.size());
    // Each vertex takes two int16 elements, so the vertex index is half the element count. For
    // example, 120 elements already present make this group's first vertex 60.
    m_first_vertex = uint32_t(arrays.textureVertices.size() / 2);
    // The shader that is present decides which bitmaps this group takes: palette bitmaps with the
    // colour shader, the others with the alpha shader.
    const bool color = m_color_shader != nullptr;
    for (uint32_t i = aGroup.first; i < aGroup.end; i++)
        {
        const MapObject& object = *(*aGroup.objects)[i];
        const Bitmap* bitmap = object.Bitmap();
        // An object without a bitmap, or whose bitmap is not 8 bits a pixel, adds neither a bitmap
        // nor vertices.
        if (!bitmap || BitsPerPixel(bitmap->Type()) != 8)
            continue;
        const bool palette = (bitmap->Type() & KPaletteBitmapFlag) != 0;
        // A bitmap whose palette flag does not match the group's shader is left to the other kind
        // of texture group.
        if (palette != color)
            continue;
        TTextureCut cut;
        // An object whose box does not reach the tile is dropped. Otherwise cut holds the clipped
        // box and the matching pixel rectangle of the bitmap.
        if (!CutTextureToTile(object.CBox(), bitmap->Width(), bitmap->Height(), cut))
            continue;
        // Only the pixels inside the tile are copied, so the texture covers exactly cut.box.
        auto texture = std::make_unique<Bitmap>(bitmap->Clip(cut.pixels));
        if (color)
            {
            *texture = texture->UnPalettize();
            MakeOpaqueColorTexture(*texture);
            }
        // The k-th kept object's bitmap lands at index m_first_bitmap + k, which Init turns into
        // the texture name of the same index.
        arrays.bitmaps.push_back(std::move(texture));
        const Rect& b = cut.box;
        // Corner codes 0 to 3 stand for (min.x, min.y), (max.x, min.y), (min.x, max.y) and (max.x,
        // max.y). The two triangles share the diagonal from code 0 to code 3, giving six vertices
        // per bitmap, which DrawFirstPass relies on.
        AddTriangle(Point(b.min.x, b.min.y), 0, Point(b.max.x, b.max.y), 3, Point(b.min.x, b.max.y), 2);
        AddTriangle(Point(b.min.x, b.min.y), 0, Point(b.max.x, b.min.y), 1, Point(b.max.x, b.max.y), 3);
        }
    m_end_bitmap = uint32_t(arrays.bitmaps.size());
    }

// Appends the same six vertices and corner codes as each kept object in the constructor, but adds
// no bitmap.
void CTextureDrawGroup::AddRect(const Rect& aRect)
    {
    AddTriangle(Point(aRect.min.x, aRect.min.y), 0, Point(aRect.max.x, aRect.max.y), 3, Point(aRect.min.x, aRect.max.y), 2);
    AddTriangle(Point(aRect.min.x, aRect.min.y), 0, Point(aRect.max.x, aRect.min.y), 1, Point(aRect.max.x, aRect.max.y), 3);
    }

void CTextureDrawGroup::AddTriangle(const Point& aA, unsigned char aCodeA, const Point& aB, unsigned char aCodeB, const Point& aC,
                                    unsigned char aCodeC)
    {
    // The arrays exist only until Init has run to its end, so this may only be called before that.
    TTileVertexArrays& arrays = *m_draw_data.VertexArrays();
    for (const Point& p : { aA, aB, aC })
        {
        // Only the low 16 bits of a coordinate are kept. For example, x = 70000 is stored as 4464,
        // while -100 survives the casts as -100.
        arrays.textureVertices.push_back(int16_t(uint16_t(uint32_t(p.x))));
        arrays.textureVertices.push_back(int16_t(uint16_t(uint32_t(p.y))));
        }
    // There is one corner code per vertex, so textureCorners holds half as many elements as
    // textureVertices.
    for (unsigned char code : { aCodeA, aCodeB, aCodeC })
        arrays.textureCorners.push_back(int8_t(code));
    }

void CTextureDrawGroup::DrawFirstPass()
    {
    int32_t position = -1;
    int32_t corner = -1;
    int32_t sampler = -1;
    // Only the alpha shader receives the group's style; the colour shader is given just the
    // transform and the sampler.
    if (m_alpha_shader)
        {
        UseProgram(*m_alpha_shader);
        m_alpha_shader->SetStyle(m_style);
        position = m_alpha_shader->vertexPositionAttribute;
        corner = m_alpha_shader->textureCoordAttribute;
        sampler = m_alpha_shader->textureSampler;
        }
    else if (m_color_shader)
        {
        UseProgram(*m_color_shader);
        position = m_color_shader->vertexPositionAttribute;
        corner = m_color_shader->textureCoordAttribute;
        sampler = m_color_shader->textureSampler;
        }
    else
        return;
    glUniform1i(sampler, 0);
    // A stride of 4 bytes holds two int16 coordinates per vertex; each corner code is one byte.
    BindAttribute(TTileVertexArrays::KTextureVertices, position, 2, GL_SHORT, false, 4);
    BindAttribute(TTileVertexArrays::KTextureCorners, corner, 1, GL_BYTE, false, 1);
    for (uint32_t k = 0; k < m_end_bitmap - m_first_bitmap; k++)
        {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_draw_data.TextureName(m_first_bitmap + k));
        // The k-th bitmap's triangles start 6 * k vertices after m_first_vertex. For example,
        // first vertex 60 and k = 2 draws vertices 72 to 77.
        glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex + 6 * k), 6);
        }
    // Leaves the array buffer unbound and both attributes disabled before the next group draws.
    Unbind({ position, corner });
    }

CRepeatingTextureDrawGroup::CRepeatingTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CRepeatingTextureShader> aShader,
                                                       const TVectorObjectGroup& aGroup):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    // The pattern, if there is one, is pushed next, so its index is the current bitmap count.
    m_bitmap_index = uint32_t(arrays.bitmaps.size());
    m_first_vertex = uint32_t(arrays.repeatingTextureVertices.size() / 2);
    const Bitmap* texture = aGroup.fillPaintServer ? aGroup.fillPaintServer->Texture() : nullptr;
    // Without a pattern there is nothing to repeat: the group keeps no bitmap and draws nothing.
    if (!texture)
        return;
    // The pattern bitmap is built from the paint server's texture and the group's colour.
    auto pattern = std::make_unique<Bitmap>(PatternTexture(*texture, aGroup.color));
    // The size is kept as floats for the texture-size uniform and for wrapping the anchor in
    // DrawFirstPass.
    m_pattern_size = Point2<float>(float(pattern->Width()), float(pattern->Height()));
    arrays.bitmaps.push_back(std::move(pattern));
    TPolygonAdder<int16_t> adder(arrays.repeatingTextureVertices);
    for (uint32_t i = aGroup.first; i < aGroup.end; i++)
        adder.AddPolygon(*(*aGroup.objects)[i], nullptr, false);
    // The count is the number of new elements halved.
    m_vertex_count = uint32_t(arrays.repeatingTextureVertices.size() / 2) - m_first_vertex;
    }

void CRepeatingTextureDrawGroup::DrawFirstPass()
    {
    // With no pattern or no triangles, no GL state is touched.
    if (m_vertex_count == 0)
        return;
    UseProgram(*m_shader);
    glUniform1i(m_shader->textureSampler, 0);
    glUniform2f(m_shader->textureSizeUniform, m_pattern_size.x, m_pattern_size.y);
    const std::array<double, 2> anchor = m_shader->PatternAnchor();
    // The anchor is wrapped into one pattern period, so the floats passed to the shader stay
    // small. For example, anchor x 1000 with width 64 gives 40. fmod keeps the anchor's sign.
    glUniform2f(m_shader->patternAnchorUniform, float(std::fmod(anchor[0], double(m_pattern_size.x))),
                float(std::fmod(anchor[1], double(m_pattern_size.y))));
    BindAttribute(TTileVertexArrays::KRepeatingTextureVertices, m_shader->vertexPositionAttribute, 2, GL_SHORT, false, 4);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_draw_data.TextureName(m_bitmap_index));
    // All of the group's triangles share one texture, so a single draw call covers them.
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    Unbind({ m_shader->vertexPositionAttribute });
    }

} // namespace HalvorineCore
