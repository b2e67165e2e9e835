// The label atlas: shelf packing, shared bitmaps, sizes, and the quadrilaterals of a label set.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "graphics/context/graphics_context.h"
#include "render/gles/gles_atlas.h"
#include "solid_label.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

Color AtlasPixel(const Bitmap& aBitmap, int aX, int aY)
    {
    return Read32BitPixel(aBitmap.Data() + aY * aBitmap.RowBytes() + 4 * aX);
    }

/** The world map in a view of 500 × 400 pixels. */
class GlesAtlasWorld: public TWorldFrameworkTest<500, 400>
    {
    };

} // namespace

TEST(GlesAtlas, Sides)
    {
    // A view of 500 × 400 gives 1024 × 1024, one of 1000 × 800 gives 1414 × 1131.
    EXPECT_EQ(LabelAtlasSide(500, 0), 1024);
    EXPECT_EQ(LabelAtlasSide(400, 0), 1024);
    EXPECT_EQ(LabelAtlasSide(1000, 0), 1414);
    EXPECT_EQ(LabelAtlasSide(800, 0), 1131);
    EXPECT_EQ(EnlargedLabelAtlasSide(1024, 0), 1447);
    // Held to the GPU's largest texture.
    EXPECT_EQ(LabelAtlasSide(1000, 512), 512);
    EXPECT_EQ(LabelAtlasSide(4000, 4096), 4096);
    EXPECT_EQ(EnlargedLabelAtlasSide(1024, 1024), 1024);
    }

TEST_F(GlesAtlasWorld, ShelvesBestFitAndSharedBitmaps)
    {
    std::unique_ptr<GraphicsContext> context = TheFramework->CreateGraphicsContext(100, 100);
    const std::vector<CPositionedLabel> labels { SolidLabel(40, 12, Color(0xFF0000FF)),    // 0: red, a new shelf under the first
                                                 SolidLabel(30, 10, Color(0xFF00FF00)),    // 1: green, onto the first shelf
                                                 SolidLabel(20, 10, Color(0xFFFF0000)),    // 2: blue, the first shelf
                                                 SolidLabel(20, 10, Color(0xFFFF0000)),    // 3: the same bitmap as 2
                                                 SolidLabel(101, 5, Color(0xFF000000)) };  // 4: wider than the atlas
    CTextureAtlas atlas(*context, labels);
    EXPECT_FALSE(atlas.AllPlaced());
    const std::vector<CTextureAtlas::TPlacement>& placements = atlas.Placements();
    ASSERT_EQ(placements.size(), 4u);
    // Label order is restored; the two identical bitmaps share one place.
    EXPECT_EQ(placements[0], CTextureAtlas::TPlacement(Point(0, 10), &labels[0]));
    EXPECT_EQ(placements[1], CTextureAtlas::TPlacement(Point(20, 0), &labels[1]));
    EXPECT_EQ(placements[2], CTextureAtlas::TPlacement(Point(0, 0), &labels[2]));
    EXPECT_EQ(placements[3], CTextureAtlas::TPlacement(Point(0, 0), &labels[3]));
    const Bitmap& pixels = *context->Bitmap();
    EXPECT_EQ(AtlasPixel(pixels, 19, 9), Color(0xFFFF0000));
    EXPECT_EQ(AtlasPixel(pixels, 20, 0), Color(0xFF00FF00));
    EXPECT_EQ(AtlasPixel(pixels, 49, 9), Color(0xFF00FF00));
    EXPECT_EQ(AtlasPixel(pixels, 50, 0), Color(0));
    EXPECT_EQ(AtlasPixel(pixels, 39, 21), Color(0xFF0000FF));
    EXPECT_EQ(AtlasPixel(pixels, 0, 22), Color(0));

    // A label of height 10 goes onto the used shelf of height 10 (leftover 0), not into the rest below.
    CTextureAtlas::TPlacement next(Point(), &labels[2]);
    ASSERT_TRUE(atlas.Insert(next));
    EXPECT_EQ(next.first, Point(50, 0));
    }

TEST_F(GlesAtlasWorld, QuadrilateralsFollowTheMapAndTheNoticeTheScreen)
    {
    Framework& f = *TheFramework;
    const ViewState view = f.ViewState();
    const std::vector<CPositionedLabel> labels { SolidLabel(30, 10, Color(0xFF00FF00), Point(100, 50)) };
    PositionedBitmap notices;
    notices.bitmap = std::make_unique<Bitmap>(SolidLabel(50, 20, Color(0x80000080)).bitmap);
    notices.position = Point(0, 380);
    const TLabelVertexData data = BuildLabelVertexData(f, labels, std::move(notices), view, 0);
    ASSERT_TRUE(data.atlas);
    EXPECT_EQ(data.atlas->Width(), 1024);
    EXPECT_EQ(data.atlas->Height(), 1024);
    EXPECT_EQ(data.labelVertexCount, 6u);
    EXPECT_EQ(data.noticeVertexCount, 6u);
    ASSERT_EQ(data.positions.size(), 24u);
    ASSERT_EQ(data.textureCoords.size(), 24u);

    const Point2<double> origin = f.ConvertPointInternal(view.viewCenter, CoordType::KDegrees, CoordType::KMap);
    const Point2<double> corners[6] = { { 100, 50 }, { 100, 60 }, { 130, 60 }, { 100, 50 }, { 130, 60 }, { 130, 50 } };
    for (int i = 0; i < 6; i++)
        {
        const Point2<double> m = f.ConvertPointInternal(corners[i], CoordType::KDisplay, CoordType::KMap);
        EXPECT_FLOAT_EQ(data.positions[2 * i], float(m.x - origin.x)) << i;
        EXPECT_FLOAT_EQ(data.positions[2 * i + 1], float(m.y - origin.y)) << i;
        }
    const float s2 = 30.0f / 1024;
    const float t2 = 10.0f / 1024;
    const std::vector<float> labelCoords { 0, 0, 0, t2, s2, t2, 0, 0, s2, t2, s2, 0 };
    EXPECT_EQ(std::vector<float>(data.textureCoords.begin(), data.textureCoords.begin() + 12), labelCoords);

    // The notice: view pixels (0, 380) to (50, 400) in normalised device coordinates.
    const std::vector<float> noticePositions { -1, -0.9f, -1, -1, -0.8f, -1, -1, -0.9f, -0.8f, -1, -0.8f, -0.9f };
    for (size_t i = 0; i < noticePositions.size(); i++)
        EXPECT_NEAR(data.positions[12 + i], noticePositions[i], 1e-6) << i;
    const std::vector<float> noticeCoords { 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0 };
    EXPECT_EQ(std::vector<float>(data.textureCoords.begin() + 12, data.textureCoords.end()), noticeCoords);
    EXPECT_EQ(AtlasPixel(*data.atlas, 29, 9), Color(0xFF00FF00));
    }

TEST_F(GlesAtlasWorld, NoticeWithoutLabelsAndTooWideLabels)
    {
    Framework& f = *TheFramework;
    PositionedBitmap notices;
    notices.bitmap = std::make_unique<Bitmap>(SolidLabel(10, 10, Color(0xFF000000)).bitmap);
    const TLabelVertexData alone = BuildLabelVertexData(f, {}, std::move(notices), f.ViewState(), 0);
    EXPECT_EQ(alone.labelVertexCount, 0u);
    EXPECT_EQ(alone.noticeVertexCount, 6u);
    ASSERT_EQ(alone.positions.size(), 12u);
    EXPECT_FLOAT_EQ(alone.positions[0], -1);
    EXPECT_FLOAT_EQ(alone.positions[1], 1);

    // 1200 pixels do not fit 1024 but fit the second atlas of 1447; 1500 fit neither and are left out.
    const std::vector<CPositionedLabel> wide { SolidLabel(1200, 4, Color(0xFF0000FF)), SolidLabel(1500, 4, Color(0xFF00FF00)),
                                               SolidLabel(8, 8, Color(0xFFFF0000)) };
    const TLabelVertexData data = BuildLabelVertexData(f, wide, PositionedBitmap(), f.ViewState(), 0);
    EXPECT_EQ(data.atlas->Width(), 1447);
    EXPECT_EQ(data.atlas->Height(), 1447);
    EXPECT_EQ(data.labelVertexCount, 12u);
    EXPECT_EQ(data.noticeVertexCount, 0u);
    // The long label shares the small one's shelf, after it.
    EXPECT_FLOAT_EQ(data.textureCoords[0], 8.0f / 1447);
    EXPECT_FLOAT_EQ(data.textureCoords[4], 1208.0f / 1447);

    // With a GPU limit of 1024 the second atlas is no larger: only the small label is shown.
    const TLabelVertexData limited = BuildLabelVertexData(f, wide, PositionedBitmap(), f.ViewState(), 1024);
    EXPECT_EQ(limited.atlas->Width(), 1024);
    EXPECT_EQ(limited.labelVertexCount, 6u);
    }

TEST(GlesAtlas, RgbaConversionReversesOnlyVisiblePixels)
    {
    Bitmap bitmap(K32BitColorBitmap, 2, 1, 0, nullptr);
    // Alpha, blue, green, red as stored.
    const uint8_t stored[8] = { 0x80, 0x10, 0x20, 0x30, 0, 0, 0, 0 };
    std::copy_n(stored, 8, bitmap.Data());
    ConvertBitmapToRgba(bitmap);
    const std::vector<uint8_t> want { 0x30, 0x20, 0x10, 0x80, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(bitmap.Data(), bitmap.Data() + 8), want);
    }
