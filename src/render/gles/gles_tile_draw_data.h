// The GPU form of one vector tile: the vertex arrays its draw groups fill on a tile worker, the
// buffers and textures Init makes of them on the GL thread, and the draw groups' common base.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/paint/bitmap.h"
#include "render/gles/vector_tile_map_store.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineCore {

class CDrawGroup;
class COpenGLESVectorTileHelper;
class CShader;

/**
The vertex arrays of a tile, filled by its draw groups on the tile worker. Positions are tile-local
units (32768 a tile width, origin at the tile's centre, 64 units a pixel at the tile's own scale).
Each group appends to the arrays of its kind and remembers its first element and element count;
the two arrays of a kind (position and attribute) always grow together.
*/
class TTileVertexArrays
    {
    public:
    /** The arrays in buffer order: buffer name i of the tile holds array i after Init. */
    enum TArray: int
        {
        /** x, y as 2 x int16: polygon and repeated-polygon groups. */
        KPolygonVertices = 0,
        /** x, y as 2 x int16: solid line groups. */
        KLineVertices = 1,
        /** Corner code as int8 (a_uv): solid line groups. */
        KLineCorners = 2,
        /** x, y as 2 x int16: dashed line groups. */
        KDashedLineVertices = 3,
        /** Signed distance along the line as float (a_uv): dashed line groups. */
        KDashedLineDistances = 4,
        /** x, y, z as 3 x float: buildings. */
        KPolyhedronVertices = 5,
        /** Red, green, blue as 3 x uint8, normalised: buildings. */
        KPolyhedronColors = 6,
        /** x, y as 2 x int16: hachure groups. */
        KHachureVertices = 7,
        /** x, y as 2 x int16: texture groups. */
        KTextureVertices = 8,
        /** Texture corner code 0 to 3 as int8: texture groups. */
        KTextureCorners = 9,
        /** x, y as 2 x int16: repeating-texture groups. */
        KRepeatingTextureVertices = 10,
        KArrayCount = 11
        };

    /** Whether all eleven arrays and the bitmap list are empty. */
    bool Empty() const;

    std::vector<int16_t> polygonVertices;
    std::vector<int16_t> lineVertices;
    std::vector<int8_t> lineCorners;
    std::vector<int16_t> dashedLineVertices;
    std::vector<float> dashedLineDistances;
    std::vector<float> polyhedronVertices;
    std::vector<uint8_t> polyhedronColors;
    std::vector<int16_t> hachureVertices;
    std::vector<int16_t> textureVertices;
    std::vector<int8_t> textureCorners;
    std::vector<int16_t> repeatingTextureVertices;
    /**
    Bitmaps of the texture groups, which remember their indices: Init turns bitmap i into texture
    name i. 8-bit bitmaps are loaded as GL_ALPHA, others as GL_RGBA with the bytes of each pixel
    already in red, green, blue, alpha order.
    */
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
    };

/**
One tile's draw data: built on a tile worker without GL calls, uploaded by Init on the GL thread,
drawn by the helper's DrawFrame, destroyed on the GL thread once Init has run to its end.
*/
class COpenGLESVectorTileDrawData: public CTileDrawData
    {
    public:
    /** Turns every visible object group of the store into draw groups; no GL call. */
    COpenGLESVectorTileDrawData(const CVectorTileMapStore& aStore, COpenGLESVectorTileHelper& aHelper);
    /** Draw data with no group yet, to which groups are added by AddDrawGroup. */
    explicit COpenGLESVectorTileDrawData(double aNorthAzimuth = 0);
    COpenGLESVectorTileDrawData(const COpenGLESVectorTileDrawData&) = delete;
    COpenGLESVectorTileDrawData& operator=(const COpenGLESVectorTileDrawData&) = delete;
    /** Deletes the GL names only when Init ran to its end (the vertex arrays are gone). */
    ~COpenGLESVectorTileDrawData() override;

    /** Uploads the arrays and bitmaps; GL thread; true when the tile is ready to draw. */
    bool Init() override;

    /** The vertex arrays; only until Init has run to its end (null afterwards). */
    TTileVertexArrays* VertexArrays() { return m_temp.get(); }
    /** Appends a group built on this tile's arrays. */
    void AddDrawGroup(std::unique_ptr<CDrawGroup> aGroup);
    const std::vector<std::unique_ptr<CDrawGroup>>& DrawGroups() const { return m_draw_groups; }
    /** Degrees, from the tile's map store. */
    double NorthAzimuth() const { return m_north_azimuth; }
    /** The GL buffer of array aArray (TTileVertexArrays::TArray); 0 before Init. */
    uint32_t BufferName(int aArray) const { return m_buffer_names[size_t(aArray)]; }
    /** The GL texture of bitmap aIndex; 0 before Init. */
    uint32_t TextureName(size_t aIndex) const { return aIndex < m_texture_names.size() ? m_texture_names[aIndex] : 0; }

    private:
    std::unique_ptr<TTileVertexArrays> m_temp;
    std::vector<std::unique_ptr<CDrawGroup>> m_draw_groups;
    double m_north_azimuth = 0;
    std::vector<uint32_t> m_texture_names;
    std::array<uint32_t, TTileVertexArrays::KArrayCount> m_buffer_names {};
    };

/**
The base of the draw groups: a range of a tile's vertex arrays drawn with one program in two
passes. Within a run of groups (adjoining in key order, one layer group and one level) every
first pass comes before any second pass: borders under line bodies.
*/
class CDrawGroup
    {
    public:
    /** Copies the key, the layer-group word and the style of the object group. */
    CDrawGroup(COpenGLESVectorTileDrawData& aDrawData, const TVectorObjectGroup& aGroup);
    virtual ~CDrawGroup() = default;
    CDrawGroup(const CDrawGroup&) = delete;
    CDrawGroup& operator=(const CDrawGroup&) = delete;

    virtual void DrawFirstPass() = 0;
    /** Does nothing unless overridden. */
    virtual void DrawSecondPass();

    /** The owning tile's scale factor (below 1 for a coarser tile drawn in place of missing ones). */
    double ScaleCorrection() const { return m_draw_data.scaleFactor; }
    int32_t Zoom() const { return m_draw_data.zoom; }
    /** Pass in bits 24-31 (255: buildings), level + 8 in 20-23, style layer in 10-19, conditional style in 0-9. */
    uint32_t Key() const { return m_key; }
    uint32_t LayerGroup() const { return m_layer_group; }
    const TVectorObjectStyle& Style() const { return m_style; }
    COpenGLESVectorTileDrawData& DrawData() const { return m_draw_data; }

    protected:
    /** Makes the shader's program current with the owning tile's transform in u_vertex_transform. */
    void UseProgram(const CShader& aShader) const;
    /** Binds buffer aArray of the tile and points the attribute at it; an attribute at -1 is left alone. */
    void BindAttribute(int aArray, int32_t aLocation, int aSize, unsigned aType, bool aNormalized, int aStride) const;
    /** Unbinds the array buffer and disables the attributes (those at -1 are skipped). */
    static void Unbind(std::initializer_list<int32_t> aLocations);

    COpenGLESVectorTileDrawData& m_draw_data;
    uint32_t m_key = 0;
    uint32_t m_layer_group = 0;
    TVectorObjectStyle m_style;
    };

} // namespace HalvorineCore
