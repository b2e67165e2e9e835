// Test support for the OpenGL ES drawing: one headless context for the test program, tiles whose
// draw groups fill rectangles in one colour, and a label set that does the same.
#pragma once

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/gles/gles_helper.h"
#include "render/gles/gles_tile_draw_data.h"
#include "support/egl_context.h"

namespace HalvorineTest {

/** The program's context, made once and current on the main thread (where the tests run). */
inline EglContext& SharedEglContext()
    {
    static EglContext* TheContext = new EglContext(64, 64);
    TheContext->MakeCurrent();
    return *TheContext;
    }

using TRgba = std::array<uint8_t, 4>;

/** Within 2 in every channel: llvmpipe's blending rounds. */
inline bool NearRgba(const TRgba& aA, const TRgba& aB)
    {
    for (size_t i = 0; i < 4; i++)
        if (std::abs(int(aA[i]) - int(aB[i])) > 2)
            return false;
    return true;
    }

inline std::string RgbaText(const TRgba& aColor)
    {
    return std::to_string(aColor[0]) + "," + std::to_string(aColor[1]) + "," + std::to_string(aColor[2]) + "," + std::to_string(aColor[3]);
    }

/**
A draw group that fills a rectangle of tile-local units with the polygon program, as the flat
area groups do (array 0, a constant colour), in its first pass, its second pass or both.
*/
class TFillGroup: public HalvorineCore::CDrawGroup
    {
    public:
    TFillGroup(HalvorineCore::COpenGLESVectorTileDrawData& aDrawData, const HalvorineCore::COpenGLESVectorTileHelper& aHelper, uint32_t aKey,
               int32_t aLayerGroup, const HalvorineCore::Rect& aRect, HalvorineCore::Color aFirst, HalvorineCore::Color aSecond = HalvorineCore::Color(0)):
        CDrawGroup(aDrawData, Group(aKey, aLayerGroup)),
        m_shader(aHelper.polygonShader),
        m_second(aSecond)
        {
        m_style.color = aFirst;
        std::vector<int16_t>& v = aDrawData.VertexArrays()->polygonVertices;
        m_first_vertex = GLint(v.size() / 2);
        const int16_t x0 = int16_t(aRect.min.x), y0 = int16_t(aRect.min.y), x1 = int16_t(aRect.max.x), y1 = int16_t(aRect.max.y);
        for (int16_t c: { x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1 })
            v.push_back(c);
        }

    void DrawFirstPass() override { Fill(m_style.color); }
    void DrawSecondPass() override { Fill(m_second); }

    private:
    static HalvorineCore::TVectorObjectGroup Group(uint32_t aKey, int32_t aLayerGroup)
        {
        HalvorineCore::TVectorObjectGroup group;
        group.key = aKey;
        group.layerGroup = aLayerGroup;
        return group;
        }

    void Fill(HalvorineCore::Color aColor)
        {
        if (aColor.Alpha() == 0)
            return;
        UseProgram(*m_shader);
        BindAttribute(HalvorineCore::TTileVertexArrays::KPolygonVertices, m_shader->vertexPositionAttribute, 2, GL_SHORT, false, 4);
        const std::array<float, 4> c = HalvorineCore::GlesColor(aColor);
        glVertexAttrib4f(GLuint(m_shader->colorAttribute), c[0], c[1], c[2], c[3]);
        glDrawArrays(GL_TRIANGLES, m_first_vertex, 6);
        Unbind({ m_shader->vertexPositionAttribute });
        }

    std::shared_ptr<HalvorineCore::CPolygonShader> m_shader;
    HalvorineCore::Color m_second;
    GLint m_first_vertex = 0;
    };

/** A label set that fills rectangles of map coordinates in one colour, and counts its notice drawings. */
class TFillLabelSet: public HalvorineCore::CGlesLabelDrawData
    {
    public:
    TFillLabelSet(std::shared_ptr<HalvorineCore::CSingleColorPolygonShader> aShader, const HalvorineCore::RectFP& aRect, HalvorineCore::Color aColor):
        m_shader(std::move(aShader)), m_rect(aRect), m_color(aColor)
        {
        }
    bool Init() override { return true; }
    void Draw(const HalvorineCore::Transform3D& aViewTransform) const override
        {
        m_shader->SetTransform(aViewTransform);
        HalvorineCore::CBackgroundDrawGroup fill(m_shader, m_color);
        fill.AddRect(m_rect);
        fill.Draw();
        }
    void DrawNotices() const override { noticeDrawings++; }

    mutable int noticeDrawings = 0;

    private:
    std::shared_ptr<HalvorineCore::CSingleColorPolygonShader> m_shader;
    HalvorineCore::RectFP m_rect;
    HalvorineCore::Color m_color;
    };

} // namespace HalvorineTest
