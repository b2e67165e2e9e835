// The nine programs compiled and linked by llvmpipe, their errors, and the values their style
// operations load, read back from GL.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gles_test_support.h"
#include "geometry/pen.h"
#include "graphics/paint/paint_server.h"
#include "render/gles/gles_helper.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/vector_tile_map_store.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Runs the call and returns the message of a std::runtime_error it throws, so a test can check the
// text; other exception types pass through, and a call that returns normally gives "(nothing
// thrown)".
std::string ThrownText(const std::function<void()>& aCall)
    {
    try
        {
        aCall();
        }
    catch (const std::runtime_error& e)
        {
        return e.what();
        }
    return "(nothing thrown)";
    }

TEST(GlesShaders, AllNineCompileAndLinkOnLlvmpipe)
    {
    SharedEglContext();
    // Constructing the helper builds all nine programs at once; each must be a live program whose
    // position attribute is bound to location 0 and whose transform uniform was found.
    COpenGLESVectorTileHelper helper;
    const CShader* shaders[] = { helper.polygonShader.get(), helper.singleColorPolygonShader.get(), helper.hachureShader.get(),
                                 helper.lineShader.get(), helper.dashedLineShader.get(), helper.alphaTextureShader.get(),
                                 helper.colorTextureShader.get(), helper.labelTextureShader.get(), helper.repeatingTextureShader.get() };
    for (const CShader* shader: shaders)
        {
        EXPECT_TRUE(glIsProgram(shader->Program()));
        EXPECT_GE(shader->VertexTransformLocation(), 0);
        EXPECT_EQ(glGetAttribLocation(shader->Program(), "a_vertex_position"), 0);
        }
    // Every location the programs use is found: none was optimised away.
    for (int32_t location: { helper.polygonShader->colorAttribute, helper.singleColorPolygonShader->colorUniform,
                             helper.hachureShader->strokeWidthUniform, helper.hachureShader->intervalUniform,
                             helper.hachureShader->angleTransformUniform, helper.lineShader->uvAttribute, helper.lineShader->lineWidthUniform,
                             helper.dashedLineShader->dashArrayUniform, helper.labelTextureShader->fadeParamsUniform,
                             helper.labelTextureShader->textureCoordAttribute, helper.alphaTextureShader->colorUniform,
                             helper.colorTextureShader->textureSampler, helper.repeatingTextureShader->textureSizeUniform,
                             helper.repeatingTextureShader->patternAnchorUniform })
        EXPECT_GE(location, 0);
    // The helper must leave no program current after building them, so later draws start from
    // program 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(helper.polygonShader->BuildingBlendColor(), Color(0xFF000000));
    EXPECT_TRUE(helper.labels);
    // CheckGL must report no pending error, showing that building the programs raised none.
    EXPECT_TRUE(CheckGL());
    }

TEST(GlesShaders, CompileAndLinkFailuresSayWhy)
    {
    SharedEglContext();
    const std::string compile = ThrownText([] { CompileShader(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = nonsense; }"); });
    // rfind from position 0 can only match at the start, so this is a prefix test; the next line
    // requires the compiler log to follow the prefix.
    EXPECT_EQ(compile.rfind("shader compilation failed: ", 0), 0u) << compile;
    EXPECT_GT(compile.size(), std::strlen("shader compilation failed: ")) << "no log";

    // The fragment program reads a varying the vertex program never writes.
    const char* vertex = "attribute vec4 a_vertex_position; void main() { gl_Position = a_vertex_position; }";
    const char* fragment = "varying mediump vec4 v_missing; void main() { gl_FragColor = v_missing; }";
    // Each source compiles on its own, so the error can only come from linking.
    const std::string link = ThrownText([&] { CompileProgram(vertex, fragment); });
    EXPECT_EQ(link.rfind("shader program link failed: ", 0), 0u) << link;

    // A program that was never linked fails the status check: the function returns 0 and the
    // program object no longer exists afterwards.
    const GLuint program = glCreateProgram();
    EXPECT_EQ(CheckLinkStatusAndReturnProgram(program, false), 0u);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_TRUE(CheckGL());
    }

TEST(GlesShaders, CheckGLClearsEveryPendingError)
    {
    SharedEglContext();
    // Both calls are expected to raise errors; one CheckGL reports them and must clear all of
    // them, so the second call finds none.
    glEnable(0x7FFF);
    glBindBuffer(0x7FFF, 0);
    EXPECT_FALSE(CheckGL());
    EXPECT_TRUE(CheckGL());
    }

TEST(GlesShaders, DashArrays)
    {
    struct Case { std::vector<double> dashes; double width; std::array<float, 4> want; };
    // Each value is divided by the width and summed: { 6, 2 } at width 2 gives 3, then 3 + 1 = 4.
    // Free slots repeat the last sum, and the last slot holds the period, or 1 when the period is
    // not positive.
    const Case cases[] = {
        { { 6, 2 }, 2, { 3, 4, 4, 4 } },                // dash, gap and nothing further
        { {}, 3, { 0, 0, 0, 1 } },                      // nothing drawn
        { { 0, 0 }, 1, { 0, 0, 0, 1 } },                // a period of 0 would divide by 0
        { { 4, -6 }, 2, { 2, -1, -1, 1 } },             // nor may it be negative
        { { 1, 2, 3 }, 1, { 1, 3, 6, 6 } },
        { { 1, 2, 3, 4, 50 }, 0.5, { 2, 6, 12, 20 } },  // a fifth value is ignored
    };
    for (const Case& c: cases)
        {
        DashArray dashes;
        dashes.assign(c.dashes.begin(), c.dashes.end());
        EXPECT_EQ(DashArrayUniform(&dashes, c.width), c.want) << c.dashes.size() << " values";
        }
    // A null array gives the same values as an empty one.
    EXPECT_EQ(DashArrayUniform(nullptr, 2), (std::array<float, 4> { 0, 0, 0, 1 }));
    }

TEST(GlesShaders, StyleValuesReachTheUniforms)
    {
    SharedEglContext();
    COpenGLESVectorTileHelper helper;
    TVectorObjectStyle style;
    style.width = 4;
    style.borderWidth = 6;
    DashArray dashes;
    dashes.assign({ 6.0, 2.0 });
    style.dashArray = &dashes;

    // Line widths: ((0.5 W' + 0.5) k, k), k = 2 / (W / s), W' the width or the border width.
    const CDashedLineShader& dashed = *helper.dashedLineShader;
    dashed.Use();
    dashed.SetStyle(style, 0.5f);
    float width[2];
    glGetUniformfv(dashed.Program(), dashed.lineWidthUniform, width);
    // W = 4 and s = 0.5 give k = 2 / 8 = 0.25, and W' = 4 gives 0.5 × 4 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(width[0], 2.5f * 0.25f);
    EXPECT_FLOAT_EQ(width[1], 0.25f);
    float array[4];
    for (GLint i = 0; i < 4; i++)
        glGetUniformfv(dashed.Program(), glGetUniformLocation(dashed.Program(), ("u_dash_array[" + std::to_string(i) + "]").c_str()), array + i);
    // The dashes are divided by the line width 4: 6 / 4 = 1.5 and (6 + 2) / 4 = 2, with the free
    // slots and the period repeating 2.
    EXPECT_EQ((std::array<float, 4> { array[0], array[1], array[2], array[3] }), (std::array<float, 4> { 1.5f, 2, 2, 2 }));
    dashed.SetBorderStyle(style, 1);
    glGetUniformfv(dashed.Program(), dashed.lineWidthUniform, width);
    // For the border W' is 6 while k still uses W = 4 at s = 1: k = 2 / 4 = 0.5 and 0.5 × 6 + 0.5
    // = 3.5.
    EXPECT_FLOAT_EQ(width[0], 3.5f * 0.5f);
    glGetUniformfv(dashed.Program(), dashed.dashArrayUniform, array);
    // Along the border the dashes are divided by the border width instead: 6 / 6 = 1.
    EXPECT_EQ(array[0], 1.0f);

    const CLineShader& line = *helper.lineShader;
    line.Use();
    line.SetBorderStyle(style, 1);
    glGetUniformfv(line.Program(), line.lineWidthUniform, width);
    EXPECT_FLOAT_EQ(width[0], 3.5f * 0.5f);
    EXPECT_FLOAT_EQ(width[1], 0.5f);

    // A hachure of stroke width 1: 2.0 reaches the program; its colour premultiplied.
    auto hachure = std::make_shared<CHachure>(Color(0x80FF0000), 1, 8, 0.25);
    style.fillPaintServer = hachure.get();
    const CHachureShader& hatch = *helper.hachureShader;
    hatch.Use();
    hatch.SetStyle(style);
    float stroke = 0;
    glGetUniformfv(hatch.Program(), hatch.strokeWidthUniform, &stroke);
    EXPECT_EQ(stroke, 2.0f);
    float interval = 0;
    glGetUniformfv(hatch.Program(), hatch.intervalUniform, &interval);
    EXPECT_EQ(interval, 8.0f);
    float colour[4];
    glGetUniformfv(hatch.Program(), hatch.colorUniform, colour);
    // Alpha 0x80 scales the 0xFF channel down to 128/255 in slot 2; alpha itself stays 128/255.
    EXPECT_NEAR(colour[2], 128.0f / 255, 1e-6);
    EXPECT_NEAR(colour[3], 128.0f / 255, 1e-6);
    float rotation[16];
    glGetUniformfv(hatch.Program(), hatch.angleTransformUniform, rotation);
    // Column-major: column 0 is the image of x, (cos, sin).
    EXPECT_NEAR(rotation[0], std::cos(0.25), 1e-6);
    EXPECT_NEAR(rotation[1], std::sin(0.25), 1e-6);
    EXPECT_TRUE(CheckGL());
    }

TEST(GlesShaders, TransformsGoColumnMajorInSinglePrecision)
    {
    Transform3D t;
    t.Translate(1.5, -2, 3);
    t.Scale(2, 2, 2);
    const std::array<float, 16> m = GlesMatrix(t);
    // Translate then Scale scales the translation too: (1.5, -2, 3) × 2 lands in elements 12 to 14
    // as (3, -4, 6), the last column in column-major order.
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[12], 3.0f);
    EXPECT_EQ(m[13], -4.0f);
    EXPECT_EQ(m[14], 6.0f);
    EXPECT_EQ(m[15], 1.0f);
    // Every channel is multiplied by alpha 0x80/255, so 0xFF, 0x80 and 0x40 become 0x80, 0x40 and
    // 0x20, and the lowest byte goes to the first slot.
    EXPECT_EQ(GlesColor(Color(0x80FF8040)), (std::array<float, 4> { 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f }));
    }

} // namespace
