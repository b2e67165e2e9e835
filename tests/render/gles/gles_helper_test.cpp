// Frames drawn through the OpenGL ES helper into a headless llvmpipe pbuffer and read back: the
// clear and the missing tiles, tiles in key order, passes within runs, stencil masks of
// substitute tiles, buildings and labels, disabled layers; and the frame set-up's values.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gles_test_support.h"
#include "render/gles/gles_helper.h"
#include "render/gles/gles_tile_draw_data.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KSize = 64;
constexpr Color KBorder(0x80336699);        // its alpha is not used by the clear
constexpr Color KRed(0xFF0000FF);
constexpr Color KGreen(0xFF00FF00);
constexpr Color KBlue(0xFFFF0000);
constexpr Color KYellow(0xFF00FFFF);

/** A view of 64 x 64 pixels whose map coordinates are its pixels, y downwards. */
TMapState PixelMapState()
    {
    TMapState state;
    state.viewState.width = KSize;
    state.viewState.height = KSize;
    return state;
    }

/** Tile-local units of a rectangle of pixels: the tile covers the view, 512 units a pixel. */
Rect TileRect(int aX0, int aY0, int aX1, int aY1)
    {
    return Rect(aX0 * 512 - 16384, aY0 * 512 - 16384, aX1 * 512 - 16384, aY1 * 512 - 16384);
    }

class GlesHelperFrames: public testing::Test
    {
    protected:
    void SetUp() override
        {
        context = &SharedEglContext();
        helper = std::make_unique<COpenGLESVectorTileHelper>();
        }

    /** A tile of the zoom and scale factor drawn over the whole view, ready to take groups. */
    std::unique_ptr<COpenGLESVectorTileDrawData> NewTile(int32_t aZoom = 12, float aScaleFactor = 1)
        {
        auto tile = std::make_unique<COpenGLESVectorTileDrawData>();
        tile->zoom = aZoom;
        tile->scaleFactor = aScaleFactor;
        return tile;
        }

    void AddFill(COpenGLESVectorTileDrawData& aTile, uint32_t aKey, const Rect& aRect, Color aFirst, Color aSecond = Color(0),
                 int32_t aLayerGroup = 0)
        {
        aTile.AddDrawGroup(std::make_unique<TFillGroup>(aTile, *helper, aKey, aLayerGroup, aRect, aFirst, aSecond));
        }

    /** Starts a frame, makes the tiles ready and draws them. */
    std::vector<uint8_t> Frame(const std::vector<COpenGLESVectorTileDrawData*>& aTiles, const std::vector<TFallbackMask>& aMasks = {},
                               const std::vector<const CLabelDrawData*>& aLabels = {}, bool aDraw3D = true,
                               const std::vector<RectFP>& aMissing = {}, Color aOutline = Color(0))
        {
        helper->OnStartDrawing(PixelMapState(), aMissing, aOutline, Color(0), KBorder);
        std::vector<CTileDrawData*> tiles;
        for (COpenGLESVectorTileDrawData* tile: aTiles)
            {
            EXPECT_TRUE(tile->Init());
            tile->transform = Transform3D();
            tile->transform.Translate(16384, 16384, 0);
            tile->transform.Scale(1.0 / 512, 1.0 / 512, 1);
            tile->transform.Concat(helper->ViewTransform());
            tiles.push_back(tile);
            }
        helper->DrawFrame(tiles, aLabels, aMasks, aDraw3D);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return context->ReadPixels();
        }

    static TRgba At(const std::vector<uint8_t>& aPixels, int aX, int aY) { return EglContext::Pixel(aPixels, KSize, aX, aY); }
    static TRgba Rgba(Color aColor)
        {
        aColor.PremultiplyAlpha();
        return { aColor.Red(), aColor.Green(), aColor.Blue(), aColor.Alpha() };
        }

    EglContext* context = nullptr;
    std::unique_ptr<COpenGLESVectorTileHelper> helper;
    };

#define EXPECT_PIXEL(pixels, x, y, colour) EXPECT_PRED2(NearRgba, At(pixels, x, y), colour) << "pixel " << (x) << "," << (y) << " is " << RgbaText(At(pixels, x, y))

TEST_F(GlesHelperFrames, ClearsToTheBorderColourAndFillsMissingTiles)
    {
    // The border colour is cleared to opaque, its alpha ignored; missing tiles get the outline
    // colour, premultiplied and blended over it.
    const Color outline(0x800000FF);
    const std::vector<uint8_t> pixels = Frame({}, {}, {}, true, { RectFP(0, 0, 32, 64) }, outline);
    EXPECT_PIXEL(pixels, 48, 10, (TRgba { 0x99, 0x66, 0x33, 255 }));
    EXPECT_PIXEL(pixels, 10, 10, (TRgba { uint8_t(0x80 + 0x99 * 127 / 255), uint8_t(0x66 * 127 / 255), uint8_t(0x33 * 127 / 255), 255 }));
    }

TEST_F(GlesHelperFrames, TilesDrawInKeyOrderAndEqualKeysInTileOrder)
    {
    // Tile a's group has the higher key and lies above b's although a comes first; with equal
    // keys, the later tile's group lies above.
    auto a = NewTile();
    auto b = NewTile();
    AddFill(*a, 0x01000200, TileRect(0, 0, 40, 64), KRed);
    AddFill(*b, 0x01000100, TileRect(20, 0, 64, 64), KGreen);
    AddFill(*a, 0x01000300, TileRect(0, 40, 64, 64), KBlue);
    AddFill(*b, 0x01000300, TileRect(0, 50, 64, 64), KYellow);
    const std::vector<uint8_t> pixels = Frame({ a.get(), b.get() });
    EXPECT_PIXEL(pixels, 10, 10, Rgba(KRed));
    EXPECT_PIXEL(pixels, 30, 10, Rgba(KRed));
    EXPECT_PIXEL(pixels, 50, 10, Rgba(KGreen));
    EXPECT_PIXEL(pixels, 30, 45, Rgba(KBlue));
    EXPECT_PIXEL(pixels, 30, 60, Rgba(KYellow));
    }

TEST_F(GlesHelperFrames, FirstPassesOfARunPrecedeItsSecondPasses)
    {
    // Group 1 paints red in its second pass, group 2 green in its first. In one run (one layer
    // group and level) red ends on top; a change of layer group alone ends the run.
    for (const auto& [layerGroup, expected]: { std::pair { 0, KRed }, std::pair { 1, KGreen } })
        {
        auto tile = NewTile();
        AddFill(*tile, 0x01800001, TileRect(0, 0, 64, 64), Color(0), KRed, 0);
        AddFill(*tile, 0x01800002, TileRect(0, 0, 64, 64), KGreen, Color(0), layerGroup);
        const std::vector<uint8_t> pixels = Frame({ tile.get() });
        EXPECT_PIXEL(pixels, 32, 32, Rgba(expected)) << "layer group " << layerGroup;
        }
    // A change of level ends it too.
    auto tile = NewTile();
    AddFill(*tile, 0x01800001, TileRect(0, 0, 64, 64), Color(0), KRed);
    AddFill(*tile, 0x01900002, TileRect(0, 0, 64, 64), KGreen);
    EXPECT_PIXEL(Frame({ tile.get() }), 32, 32, Rgba(KGreen));
    }

TEST_F(GlesHelperFrames, SubstituteTilesDrawOnlyInsideTheMasksOfTheirZoom)
    {
    // Masks of zoom 12 (x 0-40) and 13 (x 30-64) overlap in 30-40, which holds 13. The zoom-12
    // substitute (scale factor 0.5) paints only x 0-30; the exact tile (scale factor 1) paints
    // everywhere under it.
    auto exact = NewTile(13, 1);
    auto coarse = NewTile(12, 0.5f);
    AddFill(*exact, 0x01000100, TileRect(0, 0, 64, 64), KGreen);
    AddFill(*coarse, 0x01000200, TileRect(0, 0, 64, 64), KRed);
    const std::vector<TFallbackMask> masks { { RectFP(0, 0, 40, 64), 12 }, { RectFP(30, 0, 64, 64), 13 } };
    const std::vector<uint8_t> pixels = Frame({ coarse.get(), exact.get() }, masks);
    EXPECT_PIXEL(pixels, 10, 32, Rgba(KRed));
    EXPECT_PIXEL(pixels, 35, 32, Rgba(KGreen));
    EXPECT_PIXEL(pixels, 50, 32, Rgba(KGreen));
    // The masks change neither the colour nor, afterwards, the stencil test of what follows.
    GLboolean stencil = GL_TRUE;
    glGetBooleanv(GL_STENCIL_TEST, &stencil);
    EXPECT_FALSE(stencil);
    }

TEST_F(GlesHelperFrames, LabelsGoUnderTheFirstBuildingRunAndAboveEverythingElse)
    {
    // Labels fill the left half yellow. Flat groups lie under them; a building group (key
    // 0xFF...) lies above. Without buildings the labels come last; notices once a set.
    TFillLabelSet labels(helper->singleColorPolygonShader, RectFP(0, 0, 32, 64), KYellow);
    auto tile = NewTile();
    AddFill(*tile, 0x01000100, TileRect(0, 0, 64, 64), KGreen);
    AddFill(*tile, 0xFF800100, TileRect(0, 0, 64, 32), KBlue, Color(0), 7);
    std::vector<uint8_t> pixels = Frame({ tile.get() }, {}, { &labels }, true);
    EXPECT_PIXEL(pixels, 10, 10, Rgba(KBlue));
    EXPECT_PIXEL(pixels, 10, 50, Rgba(KYellow));
    EXPECT_PIXEL(pixels, 50, 50, Rgba(KGreen));
    EXPECT_EQ(labels.noticeDrawings, 1);

    pixels = Frame({ tile.get() }, {}, { &labels }, false);
    EXPECT_PIXEL(pixels, 10, 10, Rgba(KYellow));
    EXPECT_PIXEL(pixels, 50, 10, Rgba(KGreen));
    EXPECT_EQ(labels.noticeDrawings, 2);
    }

TEST_F(GlesHelperFrames, DisabledLayersAreNotDrawn)
    {
    // Layer 33 (key bits 10-19) is switched off, layer 1 is on.
    auto tile = NewTile();
    AddFill(*tile, 0x01000000 | 1 << 10, TileRect(0, 0, 32, 64), KRed);
    AddFill(*tile, 0x01000000 | 33 << 10, TileRect(32, 0, 64, 64), KRed);
    auto enabled = std::make_shared<std::vector<bool>>(40, true);
    (*enabled)[33] = false;
    tile->enabledLayers = enabled;
    const std::vector<uint8_t> pixels = Frame({ tile.get() });
    EXPECT_PIXEL(pixels, 10, 10, Rgba(KRed));
    EXPECT_PIXEL(pixels, 50, 10, (TRgba { 0x99, 0x66, 0x33, 255 }));
    }

TEST_F(GlesHelperFrames, InitOfEmptyAndFilledTiles)
    {
    // A tile with nothing to draw makes no GL object; one with vertices makes its buffers, and
    // a bitmap a texture.
    auto empty = NewTile();
    EXPECT_TRUE(empty->Init());
    EXPECT_EQ(empty->VertexArrays(), nullptr);
    EXPECT_EQ(empty->BufferName(0), 0u);

    auto filled = NewTile();
    AddFill(*filled, 1, TileRect(0, 0, 1, 1), KRed);
    filled->VertexArrays()->bitmaps.push_back(std::make_unique<Bitmap>(K8BitMonoBitmap, 4, 4, 0, nullptr));
    EXPECT_TRUE(filled->Init());
    EXPECT_EQ(filled->VertexArrays(), nullptr);
    for (int i = 0; i < TTileVertexArrays::KArrayCount; i++)
        EXPECT_TRUE(glIsBuffer(filled->BufferName(i))) << i;
    EXPECT_TRUE(glIsTexture(filled->TextureName(0)));
    EXPECT_EQ(filled->TextureName(1), 0u);
    }

TEST_F(GlesHelperFrames, PatternAnchorFollowsThePannedMap)
    {
    // No rotation or perspective: the negated translation, y turned; otherwise (0, 0).
    TMapState state = PixelMapState();
    state.mapTransform3D.Translate(10, 20, 0);
    helper->OnStartDrawing(state, {}, Color(0), Color(0), KBorder);
    EXPECT_EQ(helper->repeatingTextureShader->PatternAnchor(), (std::array<double, 2> { -10, 20 }));
    state.mapTransform3D.RotateZ(0.5);
    helper->OnStartDrawing(state, {}, Color(0), Color(0), KBorder);
    EXPECT_EQ(helper->repeatingTextureShader->PatternAnchor(), (std::array<double, 2> { 0, 0 }));
    state = PixelMapState();
    helper->OnStartDrawing(state, {}, Color(0), Color(0xFF123456), KBorder);
    EXPECT_FALSE(std::signbit(helper->repeatingTextureShader->PatternAnchor()[1]));
    EXPECT_EQ(helper->polygonShader->BuildingBlendColor(), Color(0xFF123456));
    }

TEST(GlesHelper, LocationIconAngle)
    {
    // A north-up view (map y up, screen y down): a heading is the icon's clockwise angle.
    Transform3D northUp;
    northUp.ReflectY(0);
    const Point2<double> p(100, 200);
    const std::pair<double, double> cases[] = { { 0, 0 }, { std::numbers::pi / 2, std::numbers::pi / 2 }, { -std::numbers::pi / 4, -std::numbers::pi / 4 } };
    for (const auto& [heading, angle]: cases)
        EXPECT_NEAR(COpenGLESVectorTileHelper::LocationIconAngle(northUp, p, heading), angle, 1e-12) << heading;
    // A view turned a quarter clockwise shows north to the right.
    Transform3D turned = northUp;
    turned.RotateZ(std::numbers::pi / 2);
    EXPECT_NEAR(COpenGLESVectorTileHelper::LocationIconAngle(turned, p, 0), std::numbers::pi / 2, 1e-12);
    }

} // namespace
