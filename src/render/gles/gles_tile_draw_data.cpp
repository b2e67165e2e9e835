// The tile draw data: which draw groups an object group becomes, the upload of the vertex arrays
// and bitmaps on the GL thread, and what every draw group's passes share.

#include "render/gles/gles_tile_draw_data.h"

#include <GLES2/gl2.h>

#include "graphics/paint/paint_server.h"
#include "render/gles/gles_draw_groups.h"
#include "render/gles/gles_helper.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

namespace {

/** Bytes of array i, and its data, for the upload. */
template<class T> void GlesTileLoadArray(GLuint aBuffer, const std::vector<T>& aArray)
    {
    // Leaves aBuffer bound; Init unbinds it after the last load. An empty vector uploads zero
    // bytes with null data.
    glBindBuffer(GL_ARRAY_BUFFER, aBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(aArray.size() * sizeof(T)), aArray.empty() ? nullptr : aArray.data(), GL_STATIC_DRAW);
    }

/** A group is drawn when its colour or its border colour shows, or when it repeats a symbol. */
bool GlesTileGroupVisible(const TVectorObjectGroup& aGroup)
    {
    // A value above 0xFFFFFF has a bit set above its low 24 bits. A group with neither such colour
    // and no repeated symbol gets no draw group at all.
    return aGroup.color.Value() > 0xFFFFFF || aGroup.borderColor.Value() > 0xFFFFFF || aGroup.repeatedSymbol != nullptr;
    }

// Returns the sum of all dash and gap lengths, which is one period of the pattern. For example,
// {4, 2} gives 6, and an empty array gives 0.
double GlesTileDashSum(const DashArray& aDashes)
    {
    double sum = 0;
    for (double value: aDashes)
        sum += value;
    return sum;
    }

} // namespace

bool TTileVertexArrays::Empty() const
    {
    // The bitmap list is checked too, so that Init does not skip uploading a tile whose groups
    // made only bitmaps.
    return polygonVertices.empty() && lineVertices.empty() && lineCorners.empty() && dashedLineVertices.empty() &&
           dashedLineDistances.empty() && polyhedronVertices.empty() && polyhedronColors.empty() && hachureVertices.empty() &&
           textureVertices.empty() && textureCorners.empty() && repeatingTextureVertices.empty() && bitmaps.empty();
    }

// COpenGLESVectorTileDrawData

COpenGLESVectorTileDrawData::COpenGLESVectorTileDrawData(double aNorthAzimuth):
    m_temp(std::make_unique<TTileVertexArrays>()),
    m_north_azimuth(aNorthAzimuth)
    {
    }

COpenGLESVectorTileDrawData::COpenGLESVectorTileDrawData(const CVectorTileMapStore& aStore, COpenGLESVectorTileHelper& aHelper):
    COpenGLESVectorTileDrawData(aStore.NorthAzimuth())
    {
    const double unitsPerPixel = aStore.UnitsPerPixel();
    const double heightFactor = aStore.HeightFactor();
    // Without a style, solid line groups get a pixel size of 0.
    const double pixelSize = aStore.Style() ? aStore.Style()->pixelSize : 0;
    for (const TVectorObjectGroup& group: aStore.Groups())
        {
        if (!GlesTileGroupVisible(group))
            continue;
        switch (group.kind)
            {
            case TVectorObjectKind::KArray:
                // Each texture group gets exactly one shader, chosen by the group's palette flag.
                // The constructor then keeps only the bitmaps that match it.
                if (group.palette)
                    AddDrawGroup(NewTextureDrawGroup(*this, nullptr, aHelper.colorTextureShader, group));
                else
                    AddDrawGroup(NewTextureDrawGroup(*this, aHelper.alphaTextureShader, nullptr, group));
                break;

            case TVectorObjectKind::KPolygon:
                // Three-dimensional polygons become polyhedra only: no fill group and no border
                // group.
                if (group.flags & TVectorObjectStyle::KThreeDimensional)
                    {
                    AddDrawGroup(NewPolyhedronDrawGroup(*this, aHelper.polygonShader, group, heightFactor));
                    break;
                    }
                // With a paint server, a hachure parameter takes precedence over a texture. A
                // server with neither makes no fill group, but a border may still be added.
                if (group.fillPaintServer)
                    {
                    if (group.fillPaintServer->HachureParam())
                        AddDrawGroup(NewHachureDrawGroup(*this, aHelper.hachureShader, group));
                    else if (group.fillPaintServer->Texture())
                        AddDrawGroup(NewRepeatingTextureDrawGroup(*this, aHelper.repeatingTextureShader, group));
                    }
                else
                    AddDrawGroup(NewPolygonDrawGroup(*this, aHelper.polygonShader, group));
                // A border is added only when it has width and a non-zero alpha. It is dashed when
                // the style has a dash array.
                if (group.borderWidth > 0 && group.borderColor.Alpha() != 0)
                    {
                    if (group.dashArray)
                        AddDrawGroup(NewDashedLineDrawGroup(*this, aHelper.dashedLineShader, group, unitsPerPixel, GlesTileDashSum(*group.dashArray)));
                    else
                        AddDrawGroup(NewLineDrawGroup(*this, aHelper.lineShader, group, unitsPerPixel, pixelSize));
                    }
                break;

            case TVectorObjectKind::KLine:
                if (group.dashArray)
                    AddDrawGroup(NewDashedLineDrawGroup(*this, aHelper.dashedLineShader, group, unitsPerPixel, GlesTileDashSum(*group.dashArray)));
                else
                    AddDrawGroup(NewLineDrawGroup(*this, aHelper.lineShader, group, unitsPerPixel, pixelSize));
                // A line with a repeated symbol gets both its line group and a polygon group
                // holding the symbols.
                if (group.repeatedSymbol)
                    AddDrawGroup(NewRepeatedPolygonDrawGroup(*this, aHelper.polygonShader, group));
                break;
            }
        }
    }

COpenGLESVectorTileDrawData::~COpenGLESVectorTileDrawData()
    {
    // While the arrays are still here, Init has not run to its end and the tile may be on any
    // thread: no GL call then.
    if (!m_temp)
        {
        // Buffer names are still 0 when Init found nothing to upload, and GL ignores 0 names in
        // glDeleteBuffers.
        glDeleteBuffers(GLsizei(m_buffer_names.size()), m_buffer_names.data());
        if (!m_texture_names.empty())
            glDeleteTextures(GLsizei(m_texture_names.size()), m_texture_names.data());
        }
    // The draw groups are destroyed from last to first.
    while (!m_draw_groups.empty())
        m_draw_groups.pop_back();
    }

void COpenGLESVectorTileDrawData::AddDrawGroup(std::unique_ptr<CDrawGroup> aGroup)
    {
    // A null result from a factory is ignored.
    if (aGroup)
        m_draw_groups.push_back(std::move(aGroup));
    }

bool COpenGLESVectorTileDrawData::Init()
    {
    // The arrays are already released, so the upload is done.
    if (!m_temp)
        return true;
    TTileVertexArrays& t = *m_temp;
    // With nothing to upload, the arrays are released without creating any GL names.
    if (t.Empty())
        {
        m_temp.reset();
        return true;
        }
    // Drains earlier errors, so that each glGetError check below reflects only this upload.
    while (glGetError() != GL_NO_ERROR)
        {
        }
    // Names generated by an Init that failed before are used again rather than leaked.
    if (m_buffer_names[0] == 0)
        glGenBuffers(GLsizei(m_buffer_names.size()), m_buffer_names.data());
    // Each load reports a GL error as false. The arrays are kept, so a later Init can retry and
    // reuse the buffer names.
    const auto load = [this](int aArray, const auto& aVector)
        {
        GlesTileLoadArray(m_buffer_names[size_t(aArray)], aVector);
        return glGetError() == GL_NO_ERROR;
        };
    // Stops at the first failing array and leaves m_temp in place.
    if (!load(TTileVertexArrays::KPolygonVertices, t.polygonVertices) || !load(TTileVertexArrays::KLineVertices, t.lineVertices) ||
        !load(TTileVertexArrays::KLineCorners, t.lineCorners) || !load(TTileVertexArrays::KDashedLineVertices, t.dashedLineVertices) ||
        !load(TTileVertexArrays::KDashedLineDistances, t.dashedLineDistances) ||
        !load(TTileVertexArrays::KPolyhedronVertices, t.polyhedronVertices) ||
        !load(TTileVertexArrays::KPolyhedronColors, t.polyhedronColors) || !load(TTileVertexArrays::KHachureVertices, t.hachureVertices))
        return false;
    // With no bitmap, the three texture arrays are not loaded and their buffers keep no data.
    if (t.bitmaps.empty())
        {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_temp.reset();
        return CheckGL();
        }
    if (!load(TTileVertexArrays::KTextureVertices, t.textureVertices) || !load(TTileVertexArrays::KTextureCorners, t.textureCorners) ||
        !load(TTileVertexArrays::KRepeatingTextureVertices, t.repeatingTextureVertices))
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Names are regenerated only when the bitmap count changed, so a retry after a failed upload
    // reuses them.
    if (m_texture_names.size() != t.bitmaps.size())
        {
        if (!m_texture_names.empty())
            glDeleteTextures(GLsizei(m_texture_names.size()), m_texture_names.data());
        m_texture_names.assign(t.bitmaps.size(), 0);
        glGenTextures(GLsizei(m_texture_names.size()), m_texture_names.data());
        }
    for (size_t i = 0; i < t.bitmaps.size(); i++)
        {
        const Bitmap& bitmap = *t.bitmaps[i];
        glBindTexture(GL_TEXTURE_2D, m_texture_names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // 8-bit bitmaps use byte alignment because a row can be any number of bytes, for example 3
        // for a width of 3. RGBA rows are always a multiple of 4 bytes.
        const bool alpha = BitsPerPixel(bitmap.Type()) == 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, alpha ? 1 : 4);
        const GLenum format = alpha ? GL_ALPHA : GL_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), bitmap.Width(), bitmap.Height(), 0, format, GL_UNSIGNED_BYTE, bitmap.Data());
        // On failure m_temp is kept, so the destructor makes no GL call and a later Init uploads
        // again.
        if (glGetError() != GL_NO_ERROR)
            return false;
        }
    // Releasing the arrays marks the upload as done; VertexArrays() returns null from here on.
    m_temp.reset();
    return CheckGL();
    }

// CDrawGroup

CDrawGroup::CDrawGroup(COpenGLESVectorTileDrawData& aDrawData, const TVectorObjectGroup& aGroup):
    m_draw_data(aDrawData),
    m_key(aGroup.key),
    m_layer_group(uint32_t(aGroup.layerGroup)),
    m_style(aGroup)
    {
    }

void CDrawGroup::DrawSecondPass()
    {
    }

void CDrawGroup::UseProgram(const CShader& aShader) const
    {
    // Passes the owning tile's transform to the shader.
    aShader.SetTransform(m_draw_data.transform);
    }

void CDrawGroup::BindAttribute(int aArray, int32_t aLocation, int aSize, unsigned aType, bool aNormalized, int aStride) const
    {
    // An attribute the program does not have is located at -1 and is skipped.
    if (aLocation < 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_draw_data.BufferName(aArray));
    // A null pointer means offset 0 into the buffer just bound.
    glVertexAttribPointer(GLuint(aLocation), aSize, aType, aNormalized ? GL_TRUE : GL_FALSE, aStride, nullptr);
    glEnableVertexAttribArray(GLuint(aLocation));
    }

void CDrawGroup::Unbind(std::initializer_list<int32_t> aLocations)
    {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int32_t location: aLocations)
        if (location >= 0)
            glDisableVertexAttribArray(GLuint(location));
    }

} // namespace HalvorineCore
