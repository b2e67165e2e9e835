// The nine OpenGL ES 2 programs of the vector-tile renderer, each owned by one shader object that
// compiles it, knows its uniform and attribute locations and loads a draw group's style into it.
// Every operation here calls GL and runs on the thread on which the caller's context is current,
// except where a comment says otherwise.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "geometry/transform3d.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class DashArray;
class TVectorObjectStyle;

/** Compiles one shader of the type (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER); throws std::runtime_error with the info log. */
uint32_t CompileShader(unsigned aType, const std::string& aSource);
/** The program when it linked; else 0 (the program deleted) or, with aThrowOnError, std::runtime_error with the log. */
uint32_t CheckLinkStatusAndReturnProgram(uint32_t aProgram, bool aThrowOnError);
/** Compiles and links; "a_vertex_position" is bound to attribute 0. Throws the errors of the two above. */
uint32_t CompileProgram(const std::string& aVertexSource, const std::string& aFragmentSource);
/** Whether no GL error was pending; the pending errors are cleared. */
bool CheckGL();

/** A colour premultiplied by its alpha, as four floats 0 to 1: red, green, blue, alpha. No GL call. */
std::array<float, 4> GlesColor(Color aColor);
/** A transform as a GLSL mat4: single precision, column-major. No GL call. */
std::array<float, 16> GlesMatrix(const Transform3D& aTransform);
/** Loads a colour (premultiplied) into a vec4 uniform of the current program. */
void SetColorUniform(int32_t aLocation, Color aColor);
/** Loads a transform into a mat4 uniform of the current program. */
void SetTransformUniform(int32_t aLocation, const Transform3D& aTransform);

/**
The values of u_line_width for a line of width aWidth pixels whose strip is drawn aDrawnWidth
wide, in a tile drawn at scale factor aScale: ((0.5 aDrawnWidth + 0.5) k, k) with k = 2 / (aWidth / aScale).
No GL call.
*/
std::array<float, 2> LineWidthUniform(double aWidth, double aDrawnWidth, double aScale);
/**
The values of u_dash_array for a dash pattern (null: none) on a line of width aWidth: the running
sums of the first four values in line widths, the last sum repeated, the period 1 when it would
not be positive. No GL call.
*/
std::array<float, 4> DashArrayUniform(const DashArray* aDashArray, double aWidth);

/** A linked program and the location of its u_vertex_transform. Not copyable; deleting it deletes the program. */
class CShader
    {
    public:
    virtual ~CShader();
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    /** Does nothing: the programs work in pixels through their transforms. */
    virtual void SetView(double aWidth, double aHeight);
    /** Makes the program current. */
    void Use() const;
    /** Makes the program current and loads the transform into u_vertex_transform. */
    void SetTransform(const Transform3D& aTransform) const;

    uint32_t Program() const { return m_program; }
    int32_t VertexTransformLocation() const { return m_vertex_transform; }

    protected:
    /** Compiles and links the two texts; throws std::runtime_error ("couldn't create shader program" when no program was made). */
    CShader(const char* aVertexSource, const char* aFragmentSource);
    int32_t Uniform(const char* aName) const;
    int32_t Attribute(const char* aName) const;

    private:
    uint32_t m_program = 0;
    int32_t m_vertex_transform = -1;
    };

/** Triangles with a colour per vertex, or one constant colour: flat areas, repeated symbols, buildings. */
class CPolygonShader: public CShader
    {
    public:
    CPolygonShader();

    /** The colour that buildings are blended with; written by the GL thread each frame, read by tile workers. */
    void SetBuildingBlendColor(Color aColor) { m_building_blend_color.store(aColor.Value(), std::memory_order_relaxed); }
    Color BuildingBlendColor() const { return Color(m_building_blend_color.load(std::memory_order_relaxed)); }

    const int32_t vertexPositionAttribute;
    const int32_t colorAttribute;

    private:
    std::atomic<uint32_t> m_building_blend_color = 0xFF000000;
    };

/** Triangles in one colour: missing-tile rectangles and stencil masks. */
class CSingleColorPolygonShader: public CShader
    {
    public:
    CSingleColorPolygonShader();
    /** Loads u_color; the program must be current. */
    void SetStyle(Color aColor) const;

    const int32_t vertexPositionAttribute;
    const int32_t colorUniform;
    };

/** Hatching computed per window pixel. */
class CHachureShader: public CShader
    {
    public:
    CHachureShader();
    /** Loads the hachure of the style's paint server (colour, stroke width + 1, interval, angle); the program must be current. */
    void SetStyle(const TVectorObjectStyle& aStyle) const;

    const int32_t vertexPositionAttribute;
    const int32_t colorUniform;
    const int32_t strokeWidthUniform;
    const int32_t intervalUniform;
    const int32_t angleTransformUniform;
    };

/** Anti-aliased solid line strips; a_uv is a packed corner code. */
class CLineShader: public CShader
    {
    public:
    CLineShader();
    /** The line body at the style's width; s is the tile's scale factor. The program must be current. */
    void SetStyle(const TVectorObjectStyle& aStyle, float aScale) const;
    /** The border: the style's border width over the strip of the line width. */
    void SetBorderStyle(const TVectorObjectStyle& aStyle, float aScale) const;

    const int32_t vertexPositionAttribute;
    const int32_t uvAttribute;
    const int32_t colorAttribute;
    const int32_t lineWidthUniform;
    };

/** Anti-aliased dashed line strips; a_uv is the signed distance along the line. */
class CDashedLineShader: public CShader
    {
    public:
    CDashedLineShader();
    void SetStyle(const TVectorObjectStyle& aStyle, float aScale) const;
    /** As CLineShader's, with a solid dash pattern. */
    void SetBorderStyle(const TVectorObjectStyle& aStyle, float aScale) const;

    const int32_t vertexPositionAttribute;
    const int32_t uvAttribute;
    const int32_t colorAttribute;
    const int32_t lineWidthUniform;
    const int32_t dashArrayUniform;
    };

/** Label atlases and notices, cross-faded by u_fade_params. */
class CLabelTextureShader: public CShader
    {
    public:
    CLabelTextureShader();

    const int32_t textureSampler;
    const int32_t fadeParamsUniform;
    const int32_t vertexPositionAttribute;
    const int32_t textureCoordAttribute;
    };

/** Alpha bitmaps in a uniform colour; a_texture_coord is a corner code 0 to 3. */
class CAlphaTextureShader: public CShader
    {
    public:
    CAlphaTextureShader();
    /** Loads u_color from the style's colour; the program must be current. */
    void SetStyle(const TVectorObjectStyle& aStyle) const;

    const int32_t textureSampler;
    const int32_t vertexPositionAttribute;
    const int32_t textureCoordAttribute;
    const int32_t colorUniform;
    };

/** Colour bitmaps as they are; a_texture_coord is a corner code 0 to 3. */
class CColorTextureShader: public CShader
    {
    public:
    CColorTextureShader();

    const int32_t textureSampler;
    const int32_t vertexPositionAttribute;
    const int32_t textureCoordAttribute;
    };

/** A pattern repeated in window pixels from an anchor that follows the map. */
class CRepeatingTextureShader: public CShader
    {
    public:
    CRepeatingTextureShader();

    /** Written once a frame by the frame set-up, read by the repeating-texture groups on the same thread. */
    void SetPatternAnchor(double aX, double aY) { m_pattern_anchor = { aX, aY }; }
    std::array<double, 2> PatternAnchor() const { return m_pattern_anchor; }

    const int32_t textureSampler;
    const int32_t vertexPositionAttribute;
    const int32_t textureSizeUniform;
    const int32_t patternAnchorUniform;

    private:
    std::array<double, 2> m_pattern_anchor { 0, 0 };
    };

} // namespace HalvorineCore
