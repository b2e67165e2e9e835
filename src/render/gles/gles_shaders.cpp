// The nine programs of the vector-tile renderer, their compilation and the loading of styles into
// them. The program texts are GLSL ES 1.00; every colour they receive and give out is
// premultiplied by its alpha, and a transparent fragment is vec4(0.0).

#include "render/gles/gles_shaders.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <stdexcept>

#include "graphics/paint/paint_server.h"
#include "render/gles/vector_tile_map_store.h"

namespace HalvorineCore {

namespace {

// The colour is passed through per vertex. When its array is disabled, a_color reads the constant
// set with glVertexAttrib4f. Positions are fed as two components, and GL fills in z = 0 and w = 1.
const char* const KGlesPolygonVertexSource = R"(
        attribute vec4 a_vertex_position;
        attribute vec4 a_color;
        varying vec4 v_color;
        uniform mat4 u_vertex_transform;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            v_color = a_color;
            }
        )";

const char* const KGlesPolygonFragmentSource = R"(
        varying mediump vec4 v_color;

        void main()
            {
            gl_FragColor = v_color;
            }
        )";

// This vertex program carries position only. The colour comes from u_color or is computed in the
// fragment program.
const char* const KGlesSingleColorVertexSource = R"(
        attribute vec4 a_vertex_position;
        uniform mat4 u_vertex_transform;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            }
        )";

const char* const KGlesSingleColorFragmentSource = R"(
        uniform mediump vec4 u_color;

        void main()
            {
            gl_FragColor = u_color;
            }
        )";

// The window pixel is rotated by u_angle_transform, and its x is taken modulo u_interval. Pixels
// past the stroke width are transparent, and the first and last pixel of each stripe are ramped.
// For example, with a stroke width of 2 (loaded as 3) and an interval of 10: x = 0.5 gives half
// colour, x = 2 gives full colour, x = 2.5 gives 3 − 2.5 = 0.5, and x = 4 is transparent.
const char* const KGlesHachureFragmentSource = R"(
        uniform mediump vec4 u_color;
        uniform highp float u_stroke_width;
        uniform highp float u_interval;
        uniform highp mat4 u_angle_transform;

        void main()
            {
            highp vec4 p = u_angle_transform * gl_FragCoord;
            gl_FragColor = u_color;
            highp float x = mod(p.x,u_interval);
            if (x > u_stroke_width)
                gl_FragColor = vec4(0.0);
            else
                {
                if (x < 1.0)
                    gl_FragColor *= vec4(x);
                x = u_stroke_width - x;
                if (x < 1.0)
                    gl_FragColor *= vec4(x);
                }
            }
        )";

// a_uv packs two values in base 16: u = a_uv mod 16 − 2 and v = floor(a_uv / 16) − 2. For example,
// a_uv 4 gives (2, −2), and a_uv 64 gives (−2, 2).
const char* const KGlesLineVertexSource = R"(
        uniform mat4 u_vertex_transform;
        attribute vec4 a_color;
        varying vec4 v_color;
        attribute vec4 a_vertex_position;
        attribute float a_uv;
        varying vec2 v_uv;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            v_color = a_color;

            // Get the u and v values from a_uv
            v_uv.x = mod(a_uv,16.0) - 2.0;
            v_uv.y = floor(a_uv / 16.0) - 2.0;
            }
        )";

// The coverage is u_line_width.x minus the distance of v_uv from the centre. It is opaque where
// that is at least u_line_width.y, fades linearly below it, and is transparent below zero.
const char* const KGlesLineFragmentSource = R"(
        uniform highp vec2 u_line_width;
        varying highp vec2 v_uv;
        varying mediump vec4 v_color;

        void main()
            {
            gl_FragColor = v_color;
            highp float dist = u_line_width.x - length(v_uv);
            if (dist < u_line_width.y)
                {
                if (dist < 0.0)
                    gl_FragColor = vec4(0.0);
                else
                    gl_FragColor *= vec4(dist / u_line_width.y);
                }
            }
        )";

// The sign of a_uv selects the side of the strip (x = ±2), and its magnitude is the distance along
// the line.
const char* const KGlesDashedLineVertexSource = R"(
        uniform mat4 u_vertex_transform;
        attribute vec4 a_color;
        varying vec4 v_color;
        attribute vec4 a_vertex_position;
        attribute float a_uv;
        varying vec2 v_uv;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            v_color = a_color;

            // Get the u and v values from a_uv
            v_uv.x = a_uv < 0.0 ? -2.0 : 2.0;
            v_uv.y = abs(a_uv);
            }
        )";

// The phase runs over one period, u_dash_array[3]. Dashes are drawn in [0, e0) and [e1, e2), and
// only the across-line edge is anti-aliased. For example, a pattern of 4 and 2 on a line of width
// 2 gives sums 2, 3, 3, 3: a dash over phases below 2 and a gap from 2 to 3.
const char* const KGlesDashedLineFragmentSource = R"(
        uniform highp vec2 u_line_width;
        uniform highp float u_dash_array[4];
        varying highp vec2 v_uv;
        varying mediump vec4 v_color;

        void main()
            {
            gl_FragColor = v_color;
            highp float phase = mod(v_uv.y,u_dash_array[3]);
            bool draw = false;
            if (phase < u_dash_array[0])
                draw = true;
            else if (phase < u_dash_array[1])
                draw = false;
            else if (phase < u_dash_array[2])
                draw = true;
            if (draw)
                {
                highp float dist = u_line_width.x - abs(v_uv.x);
                if (dist < u_line_width.y)
                    {
                    if (dist < 0.0)
                        gl_FragColor = vec4(0.0);
                    else
                        gl_FragColor *= vec4(dist / u_line_width.y);
                    }
                }
            else
                gl_FragColor = vec4(0.0);
            }
        )";

// Vertices with w ≤ 0 keep their clip coordinates unchanged.
const char* const KGlesLabelVertexSource = R"(
        uniform mat4 u_vertex_transform;
        attribute vec4 a_vertex_position;
        attribute vec2 a_texture_coord;
        varying vec2 v_texture_coord;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            // Perform perspective division before varying interpolation to prevent perspective correction of label textures.
            if (gl_Position.w > 0.0)
                gl_Position = vec4(gl_Position.xyz / gl_Position.w,1);
            v_texture_coord = a_texture_coord;
            }
        )";

// The texel is scaled by u_fade_params.x / max(0.001, 1 − alpha · u_fade_params.y). With (1, 0),
// the texel is drawn unchanged.
const char* const KGlesLabelFragmentSource = R"(
        uniform sampler2D s_texture;
        uniform mediump vec2 u_fade_params;
        varying mediump vec2 v_texture_coord;

        void main()
            {
            mediump vec4 color = texture2D(s_texture, v_texture_coord);
            // max() prevents division by zero if t approaches 1.0 on a solid pixel
            mediump float denom = max(0.001, 1.0 - color.a * u_fade_params.y);
            gl_FragColor = color * (u_fade_params.x / denom);
            }
        )";

// The corner code gives s = code mod 2 and t = floor(code / 2): 0 gives (0,0), 1 gives (1,0), 2
// gives (0,1) and 3 gives (1,1).
const char* const KGlesTextureVertexSource = R"(
        uniform mat4 u_vertex_transform;
        attribute vec4 a_vertex_position;
        attribute float a_texture_coord;
        varying vec2 v_texture_coord;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;

            // Get the s and t values from a_texture_coord
            v_texture_coord.x = mod(a_texture_coord,2.0);
            v_texture_coord.y = floor(a_texture_coord / 2.0);
            }
        )";

// Only the texel's alpha is used, so the premultiplied u_color is scaled by it and the texture's
// colour channels are ignored.
const char* const KGlesAlphaTextureFragmentSource = R"(
        uniform mediump vec4 u_color;
        uniform sampler2D s_texture;
        varying mediump vec2 v_texture_coord;

        void main()
            {
            gl_FragColor = u_color;
            gl_FragColor *= texture2D(s_texture,v_texture_coord).a;
            }
        )";

const char* const KGlesColorTextureFragmentSource = R"(
        uniform sampler2D s_texture;
        varying mediump vec2 v_texture_coord;

        void main()
            {
            gl_FragColor = texture2D(s_texture,v_texture_coord);
            }
        )";

const char* const KGlesRepeatingTextureVertexSource = R"(
        uniform mat4 u_vertex_transform;
        attribute vec4 a_vertex_position;

        void main()
            {
            gl_Position = u_vertex_transform * a_vertex_position;
            }
        )";

// The texture coordinates come from the window pixel plus the anchor, wrapped to the texture size,
// with t flipped. For example, a size of 32, gl_FragCoord.x 40.5 and an anchor of 0 give s = 8.5 /
// 32.
const char* const KGlesRepeatingTextureFragmentSource = R"(
        uniform sampler2D s_texture;
        uniform mediump vec2 u_texture_size;
        uniform mediump vec2 u_pattern_anchor;

        void main()
            {
            highp vec2 texture_coord;
            texture_coord.x = mod(gl_FragCoord.x + u_pattern_anchor.x,u_texture_size.x) / u_texture_size.x;
            texture_coord.y = 1.0 - mod(gl_FragCoord.y + u_pattern_anchor.y,u_texture_size.y) / u_texture_size.y;
            gl_FragColor = texture2D(s_texture,texture_coord);
            }
        )";

// Returns the info log of a shader or program as a string, or an empty string when GL reports
// none.
std::string GlesInfoLog(uint32_t aObject, bool aProgram)
    {
    GLint length = 0;
    if (aProgram)
        glGetProgramiv(aObject, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(aObject, GL_INFO_LOG_LENGTH, &length);
    // A length of zero or less means there is no log to read.
    if (length <= 0)
        return std::string();
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    if (aProgram)
        glGetProgramInfoLog(aObject, length, &written, log.data());
    else
        glGetShaderInfoLog(aObject, length, &written, log.data());
    // The written count excludes the terminating NUL, so resizing drops it. A negative count would
    // give an empty string.
    log.resize(size_t(std::max<GLsizei>(written, 0)));
    return log;
    }

} // namespace

uint32_t CompileShader(unsigned aType, const std::string& aSource)
    {
    const GLuint shader = glCreateShader(aType);
    // The text goes in as the second of two strings, after an empty one.
    const char* const strings[2] = { "", aSource.c_str() };
    // Null lengths make GL read each string up to its terminator, and GL joins the two strings in
    // order.
    glShaderSource(shader, 2, strings, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // On success the caller owns the shader object.
    if (status == GL_TRUE)
        return shader;
    // The log is read before the delete, because the shader object is gone afterwards.
    const std::string log = GlesInfoLog(shader, false);
    glDeleteShader(shader);
    throw std::runtime_error("shader compilation failed: " + log);
    }

uint32_t CheckLinkStatusAndReturnProgram(uint32_t aProgram, bool aThrowOnError)
    {
    GLint status = GL_FALSE;
    glGetProgramiv(aProgram, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return aProgram;
    // Without throwing, the program is deleted and 0 tells the caller that linking failed.
    if (!aThrowOnError)
        {
        glDeleteProgram(aProgram);
        return 0;
        }
    // The log is read before the delete, because the program object is gone afterwards.
    const std::string log = GlesInfoLog(aProgram, true);
    glDeleteProgram(aProgram);
    throw std::runtime_error("shader program link failed: " + log);
    }

uint32_t CompileProgram(const std::string& aVertexSource, const std::string& aFragmentSource)
    {
    const GLuint program = glCreateProgram();
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    try
        {
        vertexShader = CompileShader(GL_VERTEX_SHADER, aVertexSource);
        fragmentShader = CompileShader(GL_FRAGMENT_SHADER, aFragmentSource);
        }
    catch (...)
        {
        // A failing CompileShader has already deleted its own shader, so only a finished vertex
        // shader remains. If the vertex compile failed, vertexShader is still 0, which
        // glDeleteShader ignores.
        glDeleteShader(vertexShader);
        glDeleteProgram(program);
        throw;
        }
    // Any zero handle means creation failed. Everything made is deleted and 0 is returned, which
    // CShader turns into an exception.
    if (vertexShader == 0 || fragmentShader == 0 || program == 0)
        {
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        glDeleteProgram(program);
        return 0;
        }
    // The binding must come before linking to take effect. It makes position attribute 0 in every
    // program.
    glBindAttribLocation(program, 0, "a_vertex_position");
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // They stay attached, and live as long as the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    // A failed link deletes the program and throws.
    return CheckLinkStatusAndReturnProgram(program, true);
    }

bool CheckGL()
    {
    // GL can hold several error flags, so once one is found, the loop drains the rest.
    if (glGetError() == GL_NO_ERROR)
        return true;
    while (glGetError() != GL_NO_ERROR)
        {
        }
    return false;
    }

std::array<float, 4> GlesColor(Color aColor)
    {
    // Premultiplying the colour first means that an alpha of 255 leaves the channels unchanged, so
    // red 255 becomes 1.0.
    aColor.PremultiplyAlpha();
    return { float(aColor.Red()) / 255.0f, float(aColor.Green()) / 255.0f, float(aColor.Blue()) / 255.0f, float(aColor.Alpha()) / 255.0f };
    }

std::array<float, 16> GlesMatrix(const Transform3D& aTransform)
    {
    std::array<float, 16> matrix;
    // Transform3D is indexed row by row and the output column by column, so this transposes. GLSL
    // reads mat4 data column-major.
    for (size_t column = 0; column < 4; column++)
        for (size_t row = 0; row < 4; row++)
            matrix[column * 4 + row] = float(aTransform.m[row * 4 + column]);
    return matrix;
    }

void SetColorUniform(int32_t aLocation, Color aColor)
    {
    const std::array<float, 4> c = GlesColor(aColor);
    glUniform4f(aLocation, c[0], c[1], c[2], c[3]);
    }

void SetTransformUniform(int32_t aLocation, const Transform3D& aTransform)
    {
    const std::array<float, 16> matrix = GlesMatrix(aTransform);
    // OpenGL ES 2 requires transpose GL_FALSE, which is why GlesMatrix already returns
    // column-major order.
    glUniformMatrix4fv(aLocation, 1, GL_FALSE, matrix.data());
    }

std::array<float, 2> LineWidthUniform(double aWidth, double aDrawnWidth, double aScale)
    {
    // k = 2 · aScale / aWidth. For example, a width of 4, a drawn width of 4 and a scale of 1 give
    // k = 0.5 and (1.25, 0.5). Fragments are then opaque within a length of 0.75 and fade to
    // nothing at 1.25.
    const double k = 2 / (aWidth / aScale);
    return { float((0.5 * aDrawnWidth + 0.5) * k), float(k) };
    }

std::array<float, 4> DashArrayUniform(const DashArray* aDashArray, double aWidth)
    {
    std::array<float, 4> entries { 0, 0, 0, 0 };
    float sum = 0;
    // At most four values are used. A null pattern gives a count of 0 and all-zero sums.
    const size_t count = aDashArray ? std::min<size_t>(aDashArray->size(), 4) : 0;
    for (size_t i = 0; i < 4; i++)
        {
        // Entries past the count repeat the last sum, so a pattern a, b gives a, a+b, a+b, a+b.
        if (i < count)
            sum += float((*aDashArray)[i] / aWidth);
        entries[i] = sum;
        }
    // The test also catches NaN. The period becomes 1, so the shader's mod never gets a zero or
    // negative divisor.
    if (!(entries[3] > 0))
        entries[3] = 1.0f;
    return entries;
    }

// CShader

CShader::CShader(const char* aVertexSource, const char* aFragmentSource)
    {
    // CompileProgram throws on compile and link errors; 0 comes only from its creation check.
    m_program = CompileProgram(aVertexSource, aFragmentSource);
    if (m_program == 0)
        throw std::runtime_error("couldn't create shader program");
    // The location is −1 when the program has no such uniform. GL silently ignores loads at −1.
    m_vertex_transform = glGetUniformLocation(m_program, "u_vertex_transform");
    }

CShader::~CShader()
    {
    // GL defers deleting a program that is current until it stops being used.
    glDeleteProgram(m_program);
    }

void CShader::SetView(double, double)
    {
    }

void CShader::Use() const
    {
    glUseProgram(m_program);
    }

void CShader::SetTransform(const Transform3D& aTransform) const
    {
    // glUniform calls act on the current program, so the program is made current first.
    glUseProgram(m_program);
    SetTransformUniform(m_vertex_transform, aTransform);
    }

int32_t CShader::Uniform(const char* aName) const
    {
    // Returns −1 for names the program lacks or the linker removed.
    return glGetUniformLocation(m_program, aName);
    }

int32_t CShader::Attribute(const char* aName) const
    {
    // Returns −1 likewise; callers such as DrawSingleColorPolygons check for ≥ 0 before use.
    return glGetAttribLocation(m_program, aName);
    }

// The nine programs

CPolygonShader::CPolygonShader():
    CShader(KGlesPolygonVertexSource, KGlesPolygonFragmentSource),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    colorAttribute(Attribute("a_color"))
    {
    }

// The base CShader is built first, so the program is linked before the member initialisers query
// locations.
CSingleColorPolygonShader::CSingleColorPolygonShader():
    CShader(KGlesSingleColorVertexSource, KGlesSingleColorFragmentSource),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    colorUniform(Uniform("u_color"))
    {
    }

void CSingleColorPolygonShader::SetStyle(Color aColor) const
    {
    // The colour is premultiplied by SetColorUniform.
    SetColorUniform(colorUniform, aColor);
    }

// This reuses the single-colour vertex program; only the fragment program differs.
CHachureShader::CHachureShader():
    CShader(KGlesSingleColorVertexSource, KGlesHachureFragmentSource),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    colorUniform(Uniform("u_color")),
    strokeWidthUniform(Uniform("u_stroke_width")),
    intervalUniform(Uniform("u_interval")),
    angleTransformUniform(Uniform("u_angle_transform"))
    {
    }

void CHachureShader::SetStyle(const TVectorObjectStyle& aStyle) const
    {
    // Only areas whose paint server hatches get a hachure group.
    const THachureParam* hachure = aStyle.fillPaintServer ? aStyle.fillPaintServer->HachureParam() : nullptr;
    // A style without a hachure leaves the previous uniform values loaded.
    if (!hachure)
        return;
    SetColorUniform(colorUniform, hachure->color);
    // The extra pixel makes room for the one-pixel ramps at both ends of a stripe that the
    // fragment program applies.
    glUniform1f(strokeWidthUniform, float(hachure->width) + 1.0f);
    glUniform1f(intervalUniform, float(hachure->interval));
    Transform3D rotation;
    rotation.RotateZ(hachure->angle);
    // The rotation acts on gl_FragCoord, so the stripe direction is fixed in window space, not on
    // the map.
    SetTransformUniform(angleTransformUniform, rotation);
    }

CLineShader::CLineShader():
    CShader(KGlesLineVertexSource, KGlesLineFragmentSource),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    uvAttribute(Attribute("a_uv")),
    colorAttribute(Attribute("a_color")),
    lineWidthUniform(Uniform("u_line_width"))
    {
    }

void CLineShader::SetStyle(const TVectorObjectStyle& aStyle, float aScale) const
    {
    // For the body, the strip is drawn at the line's own width.
    const std::array<float, 2> width = LineWidthUniform(aStyle.width, aStyle.width, aScale);
    glUniform2f(lineWidthUniform, width[0], width[1]);
    }

void CLineShader::SetBorderStyle(const TVectorObjectStyle& aStyle, float aScale) const
    {
    // k comes from the line width and the edge from the border width. For example, a width of 4, a
    // border of 6 and a scale of 1 give (1.75, 0.5).
    const std::array<float, 2> width = LineWidthUniform(aStyle.width, aStyle.borderWidth, aScale);
    glUniform2f(lineWidthUniform, width[0], width[1]);
    }

CDashedLineShader::CDashedLineShader():
    CShader(KGlesDashedLineVertexSource, KGlesDashedLineFragmentSource),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    uvAttribute(Attribute("a_uv")),
    colorAttribute(Attribute("a_color")),
    lineWidthUniform(Uniform("u_line_width")),
    dashArrayUniform(Uniform("u_dash_array"))
    {
    }

void CDashedLineShader::SetStyle(const TVectorObjectStyle& aStyle, float aScale) const
    {
    const std::array<float, 2> width = LineWidthUniform(aStyle.width, aStyle.width, aScale);
    glUniform2f(lineWidthUniform, width[0], width[1]);
    // The dash lengths are converted to line widths, the same units as v_uv.y.
    const std::array<float, 4> dashes = DashArrayUniform(aStyle.dashArray, aStyle.width);
    glUniform1fv(dashArrayUniform, 4, dashes.data());
    }

void CDashedLineShader::SetBorderStyle(const TVectorObjectStyle& aStyle, float aScale) const
    {
    const std::array<float, 2> width = LineWidthUniform(aStyle.width, aStyle.borderWidth, aScale);
    glUniform2f(lineWidthUniform, width[0], width[1]);
    // All ones give a period of 1 with every phase below 1, so the border is solid.
    const float solid[4] = { 1, 1, 1, 1 };
    glUniform1fv(dashArrayUniform, 4, solid);
    }

CLabelTextureShader::CLabelTextureShader():
    CShader(KGlesLabelVertexSource, KGlesLabelFragmentSource),
    textureSampler(Uniform("s_texture")),
    fadeParamsUniform(Uniform("u_fade_params")),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    textureCoordAttribute(Attribute("a_texture_coord"))
    {
    }

CAlphaTextureShader::CAlphaTextureShader():
    CShader(KGlesTextureVertexSource, KGlesAlphaTextureFragmentSource),
    textureSampler(Uniform("s_texture")),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    textureCoordAttribute(Attribute("a_texture_coord")),
    colorUniform(Uniform("u_color"))
    {
    }

void CAlphaTextureShader::SetStyle(const TVectorObjectStyle& aStyle) const
    {
    // Only the style's fill colour is used, premultiplied.
    SetColorUniform(colorUniform, aStyle.color);
    }

CColorTextureShader::CColorTextureShader():
    CShader(KGlesTextureVertexSource, KGlesColorTextureFragmentSource),
    textureSampler(Uniform("s_texture")),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    textureCoordAttribute(Attribute("a_texture_coord"))
    {
    }

// The pattern anchor is kept on the object; this constructor only looks up its uniform location.
CRepeatingTextureShader::CRepeatingTextureShader():
    CShader(KGlesRepeatingTextureVertexSource, KGlesRepeatingTextureFragmentSource),
    textureSampler(Uniform("s_texture")),
    vertexPositionAttribute(Attribute("a_vertex_position")),
    textureSizeUniform(Uniform("u_texture_size")),
    patternAnchorUniform(Uniform("u_pattern_anchor"))
    {
    }

} // namespace HalvorineCore
