// The label sets of the GPU map view, drawn from one texture atlas each with the notices, and the
// location icon.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/affine_transform.h"
#include "render/gles/gles_atlas.h"
#include "render/gles/gles_label_draw_data.h"

namespace HalvorineCore {

/**
One label set: its labels' quadrilaterals fixed to the map around the view centre it was laid out
for, all textured from one atlas, and the notice bitmap fixed to the screen. Made on the label
thread without GL calls; Init, drawing and destruction on the GL thread.
*/
class COpenGLESLabelDrawData: public CGlesLabelDrawData
    {
    public:
    /**
    Packs the labels (laid out on aFramework, the label thread's own framework, for aViewState)
    and the notice; atlases are held to aMaxTextureSize pixels a side when that is above 0. A
    failure of the framework is thrown.
    */
    COpenGLESLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels, PositionedBitmap aNotices,
                           const HalvorineCore::ViewState& aViewState, std::shared_ptr<CLabelTextureShader> aShader, int32_t aMaxTextureSize);
    /** Deletes the textures and buffers that Init made, with the GL context current; without them it makes no GL call. */
    ~COpenGLESLabelDrawData() override;

    /** Uploads the buffers and textures; false on a GL error (the names made stay for the destructor). */
    bool Init() override;
    void Draw(const Transform3D& aViewTransform) const override;
    void DrawNotices() const override;

    uint32_t LabelVertexCount() const { return m_label_vertex_count; }

    private:
    void DrawTriangles(const Transform3D& aTransform, uint32_t aTexture, uint32_t aFirst, uint32_t aCount) const;

    std::unique_ptr<TLabelVertexData> m_temp;
    Transform3D m_origin_transform;
    uint32_t m_atlas_texture = 0;
    /** Positions, texture coordinates. */
    std::array<uint32_t, 2> m_buffers {};
    std::shared_ptr<CLabelTextureShader> m_shader;
    uint32_t m_label_vertex_count = 0;
    uint32_t m_notice_vertex_count = 0;
    uint32_t m_notice_texture = 0;
    };

/** The location icon: a texture about the location, turned to the heading. GL thread only. */
class CLocationIconDrawGroup: public CGlesLocationIcon
    {
    public:
    /** Uploads the bitmap at once; an empty bitmap makes no GL object and is never drawn. */
    CLocationIconDrawGroup(std::shared_ptr<CColorTextureShader> aShader, const Bitmap& aBitmap, const RectFP& aRect);
    ~CLocationIconDrawGroup() override;
    CLocationIconDrawGroup(const CLocationIconDrawGroup&) = delete;
    CLocationIconDrawGroup& operator=(const CLocationIconDrawGroup&) = delete;

    void SetFrame(bool aVisible, const Point2<double>& aPosition, double aAngle, int32_t aViewWidth, int32_t aViewHeight) override;
    void Draw() override;

    /** Icon pixels about the location to normalised device coordinates, for this frame's values. */
    AffineTransform IconTransform() const;
    uint32_t TextureName() const { return m_texture; }

    private:
    std::shared_ptr<CColorTextureShader> m_shader;
    RectFP m_rect;
    uint32_t m_texture = 0;
    /** Positions, corner codes. */
    std::array<uint32_t, 2> m_buffers {};
    bool m_visible = false;
    Point2<double> m_position;
    double m_angle = 0;
    int32_t m_view_width = 256;
    int32_t m_view_height = 256;
    };

} // namespace HalvorineCore
