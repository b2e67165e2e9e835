// The label sets and the location icon of the GPU map view.

#include <GLES2/gl2.h>

#include <cmath>

#include "render/gles/gles_label_groups.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

namespace detail {

/** Loads an RGBA texture of the bitmap into a new texture name, linear and clamped, on unit 0. */
uint32_t NewLabelTexture(const Bitmap& aRgba)
    {
    // The new texture is still bound on unit 0 on return; the callers unbind it.
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    // An alignment of 4 fits RGBA rows, whose byte counts are always multiples of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, aRgba.Width(), aRgba.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, aRgba.Data());
    return name;
    }

/** Points the attribute at the buffer and enables it; the buffer stays bound. */
void BindLabelAttribute(GLuint aBuffer, GLuint aLocation, GLint aSize, GLenum aType, GLsizei aStride)
    {
    glBindBuffer(GL_ARRAY_BUFFER, aBuffer);
    glVertexAttribPointer(aLocation, aSize, aType, GL_FALSE, aStride, nullptr);
    glEnableVertexAttribArray(aLocation);
    }

} // namespace detail

// COpenGLESLabelDrawData

COpenGLESLabelDrawData::COpenGLESLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels, PositionedBitmap aNotices,
                                               const HalvorineCore::ViewState& aViewState, std::shared_ptr<CLabelTextureShader> aShader,
                                               int32_t aMaxTextureSize):
    m_shader(std::move(aShader))
    {
    // This is built on the label thread with no GL calls; the vertex data waits in m_temp until
    // Init uploads it, and the counts are copied out because Init drops it.
    m_temp = std::make_unique<TLabelVertexData>(BuildLabelVertexData(aFramework, aLabels, std::move(aNotices), aViewState, aMaxTextureSize));
    // Label positions are relative to the data's origin; Draw puts this translation before the
    // view transform.
    m_origin_transform.Translate(m_temp->origin.x, m_temp->origin.y, 0);
    m_label_vertex_count = m_temp->labelVertexCount;
    m_notice_vertex_count = m_temp->noticeVertexCount;
    }

COpenGLESLabelDrawData::~COpenGLESLabelDrawData()
    {
    // A set that was never made ready holds no GL name and may go on any thread without GL calls.
    if (m_atlas_texture)
        glDeleteTextures(1, &m_atlas_texture);
    if (m_notice_texture)
        glDeleteTextures(1, &m_notice_texture);
    // Init generates both buffers together, so a nonzero name in either one means both exist.
    if (m_buffers[0] || m_buffers[1])
        glDeleteBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    }

// This runs on the GL thread, and a set that is already uploaded returns true at once; the first
// CheckGL result is dropped, and the check after the uploads gives the return value.
bool COpenGLESLabelDrawData::Init()
    {
    if (!m_temp)
        return true;
    CheckGL();
    TLabelVertexData& data = *m_temp;
    // The atlas is converted to RGBA in place before it is uploaded.
    ConvertBitmapToRgba(*data.atlas);
    glGenBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    // An empty array uploads a zero-size buffer with no data pointer.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.positions.size() * sizeof(float)), data.positions.empty() ? nullptr : data.positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.textureCoords.size() * sizeof(float)),
                 data.textureCoords.empty() ? nullptr : data.textureCoords.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_atlas_texture = detail::NewLabelTexture(*data.atlas);
    // Without a notice bitmap, m_notice_texture stays zero and the destructor deletes no notice
    // texture.
    if (data.notice)
        {
        ConvertBitmapToRgba(*data.notice);
        m_notice_texture = detail::NewLabelTexture(*data.notice);
        }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Freeing the CPU copy also marks the set as uploaded for later calls.
    m_temp.reset();
    return CheckGL();
    }

void COpenGLESLabelDrawData::Draw(const Transform3D& aViewTransform) const
    {
    if (!m_label_vertex_count)
        return;
    Transform3D transform = m_origin_transform;
    // The origin translation comes first, then the mapping to device coordinates.
    transform.Concat(aViewTransform);
    DrawTriangles(transform, m_atlas_texture, 0, m_label_vertex_count);
    }

void COpenGLESLabelDrawData::DrawNotices() const
    {
    if (!m_notice_vertex_count)
        return;
    // Notice vertices follow the label vertices in the same buffers and use the identity
    // transform, so their positions are taken as device coordinates.
    DrawTriangles(Transform3D(), m_notice_texture, m_label_vertex_count, m_notice_vertex_count);
    }

void COpenGLESLabelDrawData::DrawTriangles(const Transform3D& aTransform, uint32_t aTexture, uint32_t aFirst, uint32_t aCount) const
    {
    const CLabelTextureShader& shader = *m_shader;
    shader.SetTransform(aTransform);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, aTexture);
    glUniform1i(shader.textureSampler, 0);
    // The two values of fade go to the shader as they are on each draw.
    glUniform2f(shader.fadeParamsUniform, fade[0], fade[1]);
    const GLuint position = GLuint(shader.vertexPositionAttribute);
    const GLuint coord = GLuint(shader.textureCoordAttribute);
    // Both buffers hold two floats a vertex, 8 bytes apart.
    detail::BindLabelAttribute(m_buffers[0], position, 2, GL_FLOAT, 8);
    detail::BindLabelAttribute(m_buffers[1], coord, 2, GL_FLOAT, 8);
    glDrawArrays(GL_TRIANGLES, GLint(aFirst), GLsizei(aCount));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(coord);
    }

// CLocationIconDrawGroup

CLocationIconDrawGroup::CLocationIconDrawGroup(std::shared_ptr<CColorTextureShader> aShader, const Bitmap& aBitmap, const RectFP& aRect):
    m_shader(std::move(aShader)),
    m_rect(aRect)
    {
    // An empty bitmap makes no GL objects: m_texture stays zero, Draw returns at once, and the
    // destructor deletes nothing.
    if (!aBitmap.ByteCount())
        return;
    const float x1 = float(aRect.min.x);
    const float y1 = float(aRect.min.y);
    const float x2 = float(aRect.max.x);
    const float y2 = float(aRect.max.y);
    const float positions[12] = { x1, y1, x2, y2, x1, y2, x1, y1, x2, y1, x2, y2 };
    // Each vertex has one corner index, with bit 0 set for max x and bit 1 for max y: (x1, y1) is
    // 0, (x2, y1) is 1, (x1, y2) is 2 and (x2, y2) is 3.
    const int8_t corners[6] = { 0, 3, 2, 0, 1, 3 };
    glGenBuffers(GLsizei(m_buffers.size()), m_buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The icon bitmap is repacked by TightColorBitmap, then converted to RGBA for the texture.
    Bitmap rgba = TightColorBitmap(aBitmap);
    ConvertBitmapToRgba(rgba);
    m_texture = detail::NewLabelTexture(rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    }

CLocationIconDrawGroup::~CLocationIconDrawGroup()
    {
    // The texture and the buffers are made together, so the texture name stands for both.
    if (m_texture)
        {
        glDeleteTextures(1, &m_texture);
        glDeleteBuffers(GLsizei(m_buffers.size()), m_buffers.data());
        }
    }

void CLocationIconDrawGroup::SetFrame(bool aVisible, const Point2<double>& aPosition, double aAngle, int32_t aViewWidth, int32_t aViewHeight)
    {
    // This only stores the values; IconTransform and Draw use them later on the GL thread.
    m_visible = aVisible;
    m_position = aPosition;
    m_angle = aAngle;
    m_view_width = aViewWidth;
    m_view_height = aViewHeight;
    }

AffineTransform CLocationIconDrawGroup::IconTransform() const
    {
    AffineTransform transform;
    // The icon turns by m_angle and back by a quarter turn, moves to its pixel position, then is
    // flipped, scaled and shifted into device coordinates as the view transform does: in an 800 by
    // 600 view, position (400, 300) ends at (0, 0).
    transform.Rotate(m_angle);
    transform.Rotate(-M_PI / 2);
    transform.tx += m_position.x;
    transform.ty += m_position.y;
    transform.Scale(1, -1);
    transform.Scale(2.0 / m_view_width, 2.0 / m_view_height);
    transform.tx -= 1;
    transform.ty += 1;
    return transform;
    }

void CLocationIconDrawGroup::Draw()
    {
    // A hidden icon, or one built from an empty bitmap, draws nothing.
    if (!m_visible || !m_texture)
        return;
    const CColorTextureShader& shader = *m_shader;
    shader.SetTransform(Transform3D(IconTransform()));
    glUniform1i(shader.textureSampler, 0);
    const GLuint position = GLuint(shader.vertexPositionAttribute);
    const GLuint corner = GLuint(shader.textureCoordAttribute);
    detail::BindLabelAttribute(m_buffers[0], position, 2, GL_FLOAT, 8);
    // The corner index is one signed byte a vertex and is not normalised, so the shader receives 0
    // to 3.
    detail::BindLabelAttribute(m_buffers[1], corner, 1, GL_BYTE, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(corner);
    }

// Makers

std::unique_ptr<CGlesLabelDrawData> NewOpenGLESLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                             PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState,
                                                             std::shared_ptr<CLabelTextureShader> aShader, int32_t aMaxTextureSize)
    {
    return std::make_unique<COpenGLESLabelDrawData>(aFramework, aLabels, std::move(aNotices), aViewState, std::move(aShader),
                                                    aMaxTextureSize);
    }

std::unique_ptr<CGlesLocationIcon> NewLocationIconDrawGroup(std::shared_ptr<CColorTextureShader> aShader, const Bitmap& aBitmap,
                                                            const RectFP& aRect)
    {
    return std::make_unique<CLocationIconDrawGroup>(std::move(aShader), aBitmap, aRect);
    }

} // namespace HalvorineCore
