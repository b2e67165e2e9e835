// The area draw groups drawn with OpenGL ES 2 into a headless pbuffer on Mesa's llvmpipe and read
// back: fills with holes, hachure stripes, repeated symbols, lit buildings, rasters and patterns.
// The tile (-16384 ... 16384 tile-local units) fills the 256-pixel picture, 128 units a pixel.
// HALVORINE_TEST_IMAGES names a folder to keep the pictures in.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <memory>
#include <set>
#include <vector>

#include "graphics/icons/icon.h"
#include "graphics/paint/paint_server.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_buildings.h"
#include "render/gles/gles_polygon_groups.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/gles_texture_groups.h"
#include "support/contours.h"
#include "support/egl_context.h"
#include "support/pixels.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KSize = 256;
/** Tile-local units a pixel. */
constexpr int KUnit = 128;

using TRgba = std::array<uint8_t, 4>;

/** Tile-local units of the pixel column or row edge p, counted from the left or the bottom. */
constexpr int32_t Edge(int p) { return (p - KSize / 2) * KUnit; }

using TPoints = std::vector<OutlinePoint>;

std::unique_ptr<MapObject> Area(const std::vector<TPoints>& aContours, MapObjectType aType = MapObjectType::KPolygon,
                                std::vector<std::pair<const char*, const char*>> aAttributes = { })
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("area"), aType, nullptr, 1, 0);
    for (const TPoints& points : aContours)
        {
        Contour& contour = object->AppendContour();
        contour.SetClosed(aType == MapObjectType::KPolygon);
        for (const OutlinePoint& p : points)
            contour.AppendPointEvenIfSame(p);
        }
    for (const auto& [key, value] : aAttributes)
        object->SetStringAttribute(String(key), String(value));
    return object;
    }

/** A square of pixels: columns and rows aX0 ... aX1 - 1 from the left and the bottom. */
TPoints PixelSquare(int aX0, int aY0, int aX1, int aY1)
    {
    return { { Edge(aX0), Edge(aY0) }, { Edge(aX1), Edge(aY0) }, { Edge(aX1), Edge(aY1) }, { Edge(aX0), Edge(aY1) } };
    }

class GlesAreaGroups: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        try
            {
            m_gl = std::make_unique<EglContext>(KSize, KSize);
            }
        catch (const std::exception& e)
            {
            GTEST_SKIP() << "no OpenGL ES context: " << e.what();
            }
        }

    TVectorObjectGroup Group(Color aColor)
        {
        TVectorObjectGroup group;
        group.objects = &m_objects;
        group.first = 0;
        group.end = uint32_t(m_objects.size());
        group.color = aColor;
        return group;
        }

    /** Uploads the tile, draws every group's two passes with the transform and reads the picture back (row 0 at the top). */
    std::vector<uint8_t> Draw(COpenGLESVectorTileDrawData& aData, const Transform3D& aTransform = Flat())
        {
        EXPECT_TRUE(aData.Init());
        aData.transform = aTransform;
        glViewport(0, 0, KSize, KSize);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const auto& group : aData.DrawGroups())
            group->DrawFirstPass();
        for (const auto& group : aData.DrawGroups())
            group->DrawSecondPass();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return m_gl->ReadPixels();
        }

    /** The tile seen from straight above. */
    static Transform3D Flat()
        {
        Transform3D t;
        t.Scale(1.0 / 16384, 1.0 / 16384, 1.0 / 16384);
        return t;
        }

    /** Pixel (x, y), x from the left and y from the bottom, as the tile-local coordinates count them. */
    static TRgba At(const std::vector<uint8_t>& aPixels, int aX, int aY) { return EglContext::Pixel(aPixels, KSize, aX, KSize - 1 - aY); }

    static void Keep(const std::vector<uint8_t>& aPixels, const char* aName)
        {
        Bitmap bitmap(K32BitColorBitmap, KSize, KSize, 0, nullptr);
        for (int y = 0; y < KSize; y++)
            for (int x = 0; x < KSize; x++)
                {
                const TRgba p = EglContext::Pixel(aPixels, KSize, x, y);
                Write32BitPixel(bitmap.Data() + size_t(y) * size_t(bitmap.RowBytes()) + 4 * size_t(x), Color::FromRgba(p[0], p[1], p[2], p[3]));
                }
        KeepImage(bitmap, aName);
        }

    std::unique_ptr<EglContext> m_gl;
    std::vector<std::unique_ptr<MapObject>> m_objects;
    };

} // namespace

TEST_F(GlesAreaGroups, FilledSquareWithHole)
    {
    m_objects.push_back(Area({ PixelSquare(32, 32, 224, 224), PixelSquare(96, 96, 160, 160) }));
    // Lines are not polygons: the polygon group leaves them out.
    m_objects.push_back(Area({ PixelSquare(0, 0, 20, 20) }, MapObjectType::KLine));
    auto shader = std::make_shared<CPolygonShader>();
    COpenGLESVectorTileDrawData data;
    // Half-transparent red: drawn premultiplied over the transparent picture.
    auto group = std::make_unique<CPolygonDrawGroup>(data, shader, Group(Color(0x800000FF)));
    EXPECT_EQ(group->FirstVertex(), 0u);
    EXPECT_EQ(group->VertexCount(), 8u * 3);
    data.AddDrawGroup(std::move(group));
    const auto pixels = Draw(data);
    Keep(pixels, "gles_square_with_hole");
    const TRgba fill { 128, 0, 0, 128 };
    const TRgba none { 0, 0, 0, 0 };
    struct Probe { int x, y; TRgba want; };
    const Probe probes[] = { { 40, 40, fill }, { 200, 120, fill }, { 33, 223, fill }, { 128, 128, none }, { 97, 158, none }, { 10, 10, none },
                             { 30, 128, none }, { 226, 128, none } };
    for (const Probe& p : probes)
        {
        const TRgba got = At(pixels, p.x, p.y);
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(got[c], p.want[c], 1) << p.x << ", " << p.y << " channel " << c;
        }
    }

TEST_F(GlesAreaGroups, HachureStripes)
    {
    m_objects.push_back(Area({ PixelSquare(16, 16, 240, 240) }));
    // A separate border piece of the area gets no stripes.
    m_objects.push_back(Area({ PixelSquare(0, 0, 10, 10) }));
    m_objects.back()->SetUserData(UserData(2));
    // Lines 2 pixels wide every 10 pixels, their normal along x: vertical stripes.
    auto hachure = std::make_shared<CHachure>(Color(0xFF00FF00), 2, 10, 0);
    TVectorObjectGroup group = Group(Color(0xFF00FF00));
    group.fillPaintServer = hachure.get();
    COpenGLESVectorTileDrawData data;
    data.AddDrawGroup(std::make_unique<CHachureDrawGroup>(data, std::make_shared<CHachureShader>(), group));
    const auto pixels = Draw(data);
    Keep(pixels, "gles_hachure");
    // Along a row the stripes start every 10 pixels, whatever the row.
    for (int y : { 20, 128, 230 })
        {
        std::vector<int> starts;
        for (int x = 17; x < 239; x++)
            if (At(pixels, x, y)[3] > 128 && At(pixels, x - 1, y)[3] <= 128)
                starts.push_back(x);
        ASSERT_GE(starts.size(), 20u) << y;
        for (size_t i = 1; i < starts.size(); i++)
            EXPECT_EQ(starts[i] - starts[i - 1], 10) << y;
        }
    for (int x = 0; x < 12; x++)
        EXPECT_EQ(At(pixels, x, 5)[3], 0) << x;
    }

TEST_F(GlesAreaGroups, RepeatedSymbolsInTheSecondPass)
    {
    m_objects.push_back(Area({ { { Edge(20), 0 }, { Edge(236), 0 } } }, MapObjectType::KLine));
    auto icon = std::make_shared<CPathIcon>(String("M0 -4 L8 0 L0 4 Z"), 1, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    TVectorObjectGroup group = Group(Color(0xFF000000));
    group.key = 0x01500000;
    group.repeatedSymbol = icon.get();
    group.symbolInterval = 32;
    group.symbolColor = Color(0xFFFF0000);
    COpenGLESVectorTileDrawData data;
    auto symbols = std::make_unique<CRepeatedPolygonDrawGroup>(data, std::make_shared<CPolygonShader>(), group);
    EXPECT_EQ(symbols->Key(), 0x01500001u);
    EXPECT_GT(symbols->VertexCount(), 0u);
    CDrawGroup* drawn = symbols.get();
    data.AddDrawGroup(std::move(symbols));
    ASSERT_TRUE(data.Init());
    data.transform = Flat();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawn->DrawFirstPass();
    const auto afterFirst = m_gl->ReadPixels();
    drawn->DrawSecondPass();
    const auto afterSecond = m_gl->ReadPixels();
    Keep(afterSecond, "gles_repeated_symbols");
    int blueFirst = 0, blueSecond = 0;
    std::set<int> columns;
    for (int x = 0; x < KSize; x++)
        for (int y = KSize / 2 - 8; y < KSize / 2 + 8; y++)
            {
            blueFirst += At(afterFirst, x, y)[2] > 128;
            if (At(afterSecond, x, y)[2] > 128)
                {
                blueSecond++;
                columns.insert(x / 32);
                }
            }
    EXPECT_EQ(blueFirst, 0);
    EXPECT_GT(blueSecond, 0);
    // Symbols along the whole line: in most of the 32-pixel intervals it crosses.
    EXPECT_GE(columns.size(), 5u);
    }

TEST_F(GlesAreaGroups, BuildingWallsLitByTheirDirection)
    {
    m_objects.push_back(Area({ PixelSquare(96, 96, 160, 160) }, MapObjectType::KPolygon, { { "_t", "30" } }));
    COpenGLESVectorTileDrawData data;
    auto shader = std::make_shared<CPolygonShader>();
    shader->SetBuildingBlendColor(Color(0));
    data.AddDrawGroup(std::make_unique<CPolyhedronDrawGroup>(data, shader, Group(Color(0xFFC8C8C8)), 100.0));
    // Seen from the south-west-ish, turned 30 degrees and tilted: the roof, the south wall and the east wall show.
    Transform3D view = Flat();
    view.RotateZ(-std::numbers::pi / 6);
    view.RotateX(-0.6);
    view.Scale(1, 1, -1);
    const auto pixels = Draw(data, view);
    Keep(pixels, "gles_building");
    std::map<int, int> shades;
    for (int y = 0; y < KSize; y++)
        for (int x = 0; x < KSize; x++)
            {
            const TRgba p = At(pixels, x, y);
            if (p[3] == 255)
                shades[p[0]]++;
            }
    // 200 lit by 0.954 (roof), 0.853 (south wall, towards the light) and 0.648 (east wall, away from it).
    int big = 0;
    for (const auto& [shade, count] : shades)
        if (count > 200)
            {
            big++;
            EXPECT_TRUE(std::abs(shade - 190) <= 1 || std::abs(shade - 170) <= 1 || std::abs(shade - 129) <= 1) << shade;
            }
    EXPECT_EQ(big, 3);
    // Depth test, culling and blending are left as they were found.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }

TEST_F(GlesAreaGroups, EveryRoofKind)
    {
    // Six buildings in a row, one roof kind each, for the picture; each must show some roof.
    const char* kinds[] = { "flat", "skillion", "gabled", "hipped", "pyramidal", "dome" };
    for (int i = 0; i < 6; i++)
        {
        const int x = 8 + 41 * i;
        m_objects.push_back(Area({ PixelSquare(x, 100, x + 30, 150) }, MapObjectType::KPolygon,
                                 { { "_t", "40" }, { "_roof:height", "20" }, { "_roof:shape", kinds[i] }, { "_roof:direction", "n" } }));
        }
    COpenGLESVectorTileDrawData data;
    auto shader = std::make_shared<CPolygonShader>();
    shader->SetBuildingBlendColor(Color(0));
    data.AddDrawGroup(std::make_unique<CPolyhedronDrawGroup>(data, shader, Group(Color(0xFFB0C8E0)), 100.0));
    Transform3D view = Flat();
    view.RotateZ(-std::numbers::pi / 8);
    view.RotateX(-0.7);
    view.Scale(1, 1, -1);
    const auto pixels = Draw(data, view);
    Keep(pixels, "gles_roof_kinds");
    int drawn = 0;
    for (int y = 0; y < KSize; y++)
        for (int x = 0; x < KSize; x++)
            drawn += At(pixels, x, y)[3] == 255;
    EXPECT_GT(drawn, 6 * 30 * 30);
    }

TEST_F(GlesAreaGroups, RastersCutToTheTile)
    {
    // A coverage raster, twice the tile's width and centred on it: its middle half is drawn over
    // the tile, in the style's colour. Left half of the raster covered, right half empty.
    auto raster = std::make_unique<CBasicArrayMapObject>(RefCountedString("raster"), nullptr, 1, 0);
    raster->AppendContour() = MakeContour({ { -32768, -16384 }, { 32768, -16384 }, { 32768, 16384 }, { -32768, 16384 } }, true);
    raster->SetType(MapObjectType::KArray);
    raster->WritableBitmap() = Bitmap(K8BitMonoBitmap, 8, 2, 0, nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            raster->WritableBitmap().Data()[y * raster->WritableBitmap().RowBytes() + x] = 255;
    m_objects.push_back(std::move(raster));
    COpenGLESVectorTileDrawData data;
    TVectorObjectGroup group = Group(Color(0xFF00FF00));
    auto textures = std::make_unique<CTextureDrawGroup>(data, std::make_shared<CAlphaTextureShader>(), nullptr, group);
    EXPECT_EQ(textures->EndBitmap() - textures->FirstBitmap(), 1u);
    ASSERT_EQ(data.VertexArrays()->bitmaps.size(), 1u);
    EXPECT_EQ(data.VertexArrays()->bitmaps[0]->Width(), 4);
    data.AddDrawGroup(std::move(textures));
    // The colour shader takes only palette rasters: this one is left out.
    data.AddDrawGroup(std::make_unique<CTextureDrawGroup>(data, nullptr, std::make_shared<CColorTextureShader>(), group));
    EXPECT_EQ(data.VertexArrays()->bitmaps.size(), 1u);
    const auto pixels = Draw(data);
    Keep(pixels, "gles_raster");
    // Columns 2 and 3 of the raster are covered, 4 and 5 not: the tile's left half is green.
    EXPECT_EQ(At(pixels, 20, 128), (TRgba { 0, 255, 0, 255 }));
    EXPECT_EQ(At(pixels, 60, 60), (TRgba { 0, 255, 0, 255 }));
    EXPECT_EQ(At(pixels, 160, 128), (TRgba { 0, 0, 0, 0 }));
    EXPECT_EQ(At(pixels, 250, 200), (TRgba { 0, 0, 0, 0 }));
    }

TEST_F(GlesAreaGroups, PatternRepeatsInPixels)
    {
    // A 4 by 4 pattern with one opaque red pixel: red every 4 pixels across and down, anchored to the map.
    auto bitmap = std::make_shared<Bitmap>(K32BitColorBitmap, 4, 4, 0, nullptr);
    Write32BitPixel(bitmap->Data(), Color(0xFF0000FF));
    auto pattern = std::make_shared<Pattern>(bitmap, 0, 0);
    m_objects.push_back(Area({ PixelSquare(64, 64, 192, 192) }));
    TVectorObjectGroup group = Group(Color(0xFF000000));
    group.fillPaintServer = pattern.get();
    auto shader = std::make_shared<CRepeatingTextureShader>();
    COpenGLESVectorTileDrawData data;
    auto fill = std::make_unique<CRepeatingTextureDrawGroup>(data, shader, group);
    EXPECT_EQ(fill->PatternSize().x, 4.0f);
    data.AddDrawGroup(std::move(fill));
    auto redColumns = [&](const std::vector<uint8_t>& aPixels, int aRow)
        {
        std::vector<int> columns;
        for (int x = 60; x < 196; x++)
            if (At(aPixels, x, aRow)[0] > 128)
                columns.push_back(x);
        return columns;
        };
    auto pixels = Draw(data);
    Keep(pixels, "gles_pattern");
    int rowWithRed = -1;
    for (int y = 64; y < 68 && rowWithRed < 0; y++)
        if (!redColumns(pixels, y).empty())
            rowWithRed = y;
    ASSERT_GE(rowWithRed, 0);
    const std::vector<int> columns = redColumns(pixels, rowWithRed);
    ASSERT_EQ(columns.size(), 32u);
    for (size_t i = 1; i < columns.size(); i++)
        EXPECT_EQ(columns[i] - columns[i - 1], 4);
    EXPECT_GE(columns.front(), 64);
    EXPECT_LT(columns.back(), 192);
    EXPECT_TRUE(redColumns(pixels, rowWithRed + 1).empty());
    EXPECT_EQ(redColumns(pixels, rowWithRed + 4), columns);
    // Moving the anchor by one pixel moves the pattern by one pixel.
    shader->SetPatternAnchor(1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const auto& g : data.DrawGroups())
        g->DrawFirstPass();
    pixels = m_gl->ReadPixels();
    const std::vector<int> moved = redColumns(pixels, rowWithRed);
    ASSERT_EQ(moved.size(), 32u);
    EXPECT_EQ(((moved[0] - columns[0]) % 4 + 4) % 4, 3);
    }
