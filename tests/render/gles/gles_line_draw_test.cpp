// Lines, label sets, notices and the location icon drawn with OpenGL ES 2 into a pbuffer on
// llvmpipe and read back: widths in pixels at two magnifications, borders, round ends, dashes,
// anti-aliased edges, labels where they were laid out, the cross-fade and the location icon.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_draw_groups.h"
#include "render/gles/gles_helper.h"
#include "render/gles/gles_label_groups.h"
#include "render/gles/gles_line_groups.h"
#include "render/gles/gles_line_vertices.h"
#include "render/gles/gles_shaders.h"
#include "support/egl_context.h"
#include "support/pixels.h"
#include "solid_label.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KSide = 256;

/** Pixels of the picture, row 0 at the top. */
class Picture
    {
    public:
    explicit Picture(const EglContext& aContext): width(aContext.Width()), height(aContext.Height()), pixels(aContext.ReadPixels()) { }

    std::array<uint8_t, 4> At(int aX, int aY) const { return EglContext::Pixel(pixels, width, aX, aY); }
    double Alpha(int aX, int aY) const { return At(aX, aY)[3] / 255.0; }
    /** The alpha summed down a column: the line's width in pixels where it crosses the column. */
    double ColumnCoverage(int aX) const
        {
        double sum = 0;
        for (int y = 0; y < height; y++)
            sum += Alpha(aX, y);
        return sum;
        }
    /** Writes the picture as a PNG where HALVORINE_TEST_IMAGES names a folder, for looking at. */
    void Save(const char* aName) const
        {
        Bitmap bitmap(K32BitColorBitmap, width, height, 0, nullptr);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                {
                const std::array<uint8_t, 4> p = At(x, y);
                uint8_t* q = bitmap.Data() + y * bitmap.RowBytes() + 4 * x;
                q[0] = p[3];
                q[1] = p[2];
                q[2] = p[1];
                q[3] = p[0];
                }
        KeepImage(bitmap, aName);
        }

    int width;
    int height;
    std::vector<uint8_t> pixels;
    };

std::unique_ptr<MapObject> GlesLine(const std::vector<Point>& aPoints)
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, nullptr, 1, 0);
    Contour& contour = object->AppendContour();
    for (const Point& p: aPoints)
        contour.AppendPointEvenIfSame(OutlinePoint(p));
    return object;
    }

/** A pbuffer with the line programs, clearing to transparent and blending premultiplied colour. */
class GlesLineDraw: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        context = std::make_unique<EglContext>(KSide, KSide);
        lineShader = std::make_shared<CLineShader>();
        dashedShader = std::make_shared<CDashedLineShader>();
        }

    /** Draws both passes of the groups of a tile magnified by 1 / aScale: 64 tile-local units a tile pixel, the tile's centre at the view's. */
    void Draw(COpenGLESVectorTileDrawData& aTile, float aScale)
        {
        ASSERT_TRUE(aTile.Init());
        aTile.scaleFactor = aScale;
        const double units = 64.0 * KSide / 2 * aScale;
        aTile.transform = Transform3D();
        aTile.transform.Scale(1 / units, -1 / units, 1);
        glViewport(0, 0, KSide, KSide);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const std::unique_ptr<CDrawGroup>& group: aTile.DrawGroups())
            group->DrawFirstPass();
        for (const std::unique_ptr<CDrawGroup>& group: aTile.DrawGroups())
            group->DrawSecondPass();
        ASSERT_TRUE(CheckGL());
        }

    TVectorObjectGroup Group(float aWidth, Color aColor, float aBorderWidth = 0, Color aBorderColor = Color(0))
        {
        TVectorObjectGroup group;
        group.objects = &objects;
        group.first = 0;
        group.end = uint32_t(objects.size());
        group.kind = TVectorObjectKind::KLine;
        group.width = aWidth;
        group.color = aColor;
        group.borderWidth = aBorderWidth;
        group.borderColor = aBorderColor;
        group.lineEndStyle = 1;
        return group;
        }

    std::unique_ptr<EglContext> context;
    std::shared_ptr<CLineShader> lineShader;
    std::shared_ptr<CDashedLineShader> dashedShader;
    std::vector<std::unique_ptr<MapObject>> objects;
    };

} // namespace

TEST_F(GlesLineDraw, WidthInPixelsStaysAtTwoMagnifications)
    {
    // A horizontal line of 4 pixels across the middle of the view, 100 tile pixels each way, a
    // quarter of a tile pixel off the pixel grid so that its edges cross pixels.
    objects.push_back(GlesLine({ Point(-6400, 16), Point(6400, 16) }));
    for (float scale: { 1.0f, 0.5f })
        {
        COpenGLESVectorTileDrawData tile;
        tile.AddDrawGroup(NewLineDrawGroup(tile, lineShader, Group(4, Color(0xFF0000FF)), 64, 0.5));
        Draw(tile, scale);
        const Picture picture(*context);
        picture.Save(scale == 1 ? "gles_line_width_1" : "gles_line_width_2");
        // The line's alpha down a column adds up to its width; its edge pixels are partly covered.
        EXPECT_NEAR(picture.ColumnCoverage(KSide / 2 + 10), 4, 0.25) << scale;
        int partial = 0;
        for (int y = 0; y < KSide; y++)
            if (picture.Alpha(KSide / 2 + 10, y) > 0.05 && picture.Alpha(KSide / 2 + 10, y) < 0.95)
                partial++;
        EXPECT_GE(partial, 1) << scale;
        // Red premultiplied, no other colour.
        const std::array<uint8_t, 4> middle = picture.At(KSide / 2 + 10, KSide / 2);
        EXPECT_GT(middle[0], 200) << scale;
        EXPECT_EQ(middle[1], 0) << scale;
        }
    }

TEST_F(GlesLineDraw, BorderOnBothSidesAndRoundEnds)
    {
    // A line of 6 pixels in a border of 12: 3 pixels of border each side.
    objects.push_back(GlesLine({ Point(-6400, 0), Point(6400, 0) }));
    COpenGLESVectorTileDrawData tile;
    tile.AddDrawGroup(NewLineDrawGroup(tile, lineShader, Group(6, Color(0xFF0000FF), 12, Color(0xFFFF0000)), 64, 0.5));
    Draw(tile, 1);
    const Picture picture(*context);
    picture.Save("gles_line_border");
    const int x = KSide / 2;
    const int y = KSide / 2;
    for (int side: { -1, 1 })
        {
        // 4.5 pixels off the centre line the border is full and blue; the line body is red.
        const std::array<uint8_t, 4> border = picture.At(x, y + side * 5 - (side > 0 ? 1 : 0));
        EXPECT_GT(border[2], 200) << side;
        EXPECT_LT(border[0], 30) << side;
        }
    EXPECT_GT(picture.At(x, y)[0], 200);
    EXPECT_LT(picture.At(x, y)[2], 30);
    EXPECT_NEAR(picture.ColumnCoverage(x), 12, 0.3);

    // Round ends: the line reaches about half its width (6 of the border) past its end point on
    // the axis, but not into the corner a square end would fill.
    const int end = KSide / 2 + 100;
    EXPECT_GT(picture.Alpha(end + 4, y), 0.9);
    EXPECT_LT(picture.Alpha(end + 5, y - 6), 0.05);
    EXPECT_LT(picture.Alpha(end + 5, y + 5), 0.05);
    }

TEST_F(GlesLineDraw, DashPeriodInPixels)
    {
    // Dashes of 6 on, 4 off, on a line of 2 pixels, at two magnifications.
    objects.push_back(GlesLine({ Point(-6400, 0), Point(0, 0), Point(6400, 0) }));
    const DashArray dashes { 6, 4 };
    TVectorObjectGroup group = Group(2, Color(0xFF00FF00));
    group.dashArray = &dashes;
    COpenGLESVectorTileDrawData tile;
    tile.AddDrawGroup(NewDashedLineDrawGroup(tile, dashedShader, group, 64, DashTotal(&dashes)));
    Draw(tile, 1);
    const Picture picture(*context);
    picture.Save("gles_line_dashes");
    // The runs along the row of the line, away from its ends: dash starts every 10 pixels, each 6 long.
    std::vector<int> starts;
    std::vector<int> lengths;
    bool on = false;
    for (int x = KSide / 2 - 90; x < KSide / 2 + 90; x++)
        {
        const bool now = picture.Alpha(x, KSide / 2) > 0.5;
        if (now && !on)
            starts.push_back(x);
        if (now)
            {
            if (!on)
                lengths.push_back(0);
            lengths.back()++;
            }
        on = now;
        }
    ASSERT_GE(starts.size(), 10u);
    for (size_t i = 1; i + 1 < starts.size(); i++)
        {
        EXPECT_NEAR(starts[i] - starts[i - 1], 10, 1) << i;
        EXPECT_NEAR(lengths[i], 6, 1) << i;
        }
    }

namespace {

/** The world map in a view of 256 × 256 pixels, the GPU helper, and a frame's map state. */
class GlesLabelDraw: public TWorldFrameworkTest<KSide, KSide>
    {
    protected:
    void SetUp() override
        {
        TWorldFrameworkTest::SetUp();
        context = std::make_unique<EglContext>(KSide, KSide);
        helper = std::make_unique<COpenGLESVectorTileHelper>();
        state.Set(*TheFramework);
        }
    void TearDown() override
        {
        labels.clear();
        helper.reset();
        }

    /** A label set of the labels (and notice) made as the label thread makes it, initialised. */
    CLabelDrawData* AddSet(const std::vector<CPositionedLabel>& aLabels, PositionedBitmap aNotices = PositionedBitmap(), int32_t aMaxTextureSize = 0)
        {
        auto set = std::make_unique<COpenGLESLabelDrawData>(*TheFramework, aLabels, std::move(aNotices), TheFramework->ViewState(),
                                                            helper->labelTextureShader, aMaxTextureSize);
        EXPECT_TRUE(set->Init());
        labels.push_back(std::move(set));
        return labels.back().get();
        }
    /** One frame with no tiles: background (black), labels, location icon, notices. */
    Picture Frame()
        {
        helper->OnStartDrawing(state, {}, Color(0), Color(0), Color(0xFF000000));
        std::vector<const CLabelDrawData*> sets;
        for (const std::unique_ptr<COpenGLESLabelDrawData>& set: labels)
            sets.push_back(set.get());
        helper->DrawFrame({}, sets, {}, false);
        EXPECT_TRUE(CheckGL());
        return Picture(*context);
        }

    std::unique_ptr<EglContext> context;
    std::unique_ptr<COpenGLESVectorTileHelper> helper;
    TMapState state;
    std::vector<std::unique_ptr<COpenGLESLabelDrawData>> labels;
    };


} // namespace

TEST_F(GlesLabelDraw, LabelsAppearWhereLaidOutAndTheNoticeOnTheScreen)
    {
    // Two green labels of one bitmap share an atlas place; a blue one has its own; the notice is red.
    PositionedBitmap notices;
    notices.bitmap = std::make_unique<Bitmap>(SolidLabel(50, 20, Color(0xFF0000FF), Point()).bitmap);
    notices.position = Point(0, KSide - 20);
    AddSet({ SolidLabel(30, 10, Color(0xFF00FF00), Point(40, 30)), SolidLabel(30, 10, Color(0xFF00FF00), Point(150, 200)),
             SolidLabel(12, 12, Color(0xFFFF0000), Point(100, 100)) },
           std::move(notices));
    const Picture picture = Frame();
    picture.Save("gles_labels");
    const struct { int x; int y; uint32_t rgb; } cases[] = {
        { 41, 31, 0x00FF00 }, { 68, 38, 0x00FF00 }, { 151, 201, 0x00FF00 }, { 178, 208, 0x00FF00 }, { 101, 101, 0x0000FF }, { 110, 110, 0x0000FF },
        { 1, KSide - 19, 0xFF0000 }, { 48, KSide - 2, 0xFF0000 },
        { 38, 30, 0 }, { 72, 35, 0 }, { 40, 42, 0 }, { 98, 98, 0 }, { 113, 106, 0 }, { 52, KSide - 10, 0 }, { 128, 128, 0 } };
    for (const auto& c: cases)
        {
        const std::array<uint8_t, 4> p = picture.At(c.x, c.y);
        // The wanted colour is red, green, blue from the high byte.
        EXPECT_NEAR(p[0], (c.rgb >> 16) & 0xFF, 2) << c.x << ", " << c.y;
        EXPECT_NEAR(p[1], (c.rgb >> 8) & 0xFF, 2) << c.x << ", " << c.y;
        EXPECT_NEAR(p[2], c.rgb & 0xFF, 2) << c.x << ", " << c.y;
        }
    }

TEST_F(GlesLabelDraw, CrossFadeScalesTheLabelSets)
    {
    // The incoming set at t = 0.25: (0.25, 0). The outgoing one, half transparent, at (0.75, 0.25):
    // its premultiplied texel is scaled by 0.75 / (1 - alpha · 0.25).
    CLabelDrawData* incoming = AddSet({ SolidLabel(20, 20, Color(0xFF00FF00), Point(20, 20)) });
    CLabelDrawData* outgoing = AddSet({ SolidLabel(20, 20, Color(0x80008000), Point(120, 120)) });
    incoming->fade = { 0.25f, 0 };
    outgoing->fade = { 0.75f, 0.25f };
    const Picture picture = Frame();
    EXPECT_NEAR(picture.At(30, 30)[1], 0.25 * 255, 2);
    const double alpha = 128 / 255.0;
    EXPECT_NEAR(picture.At(130, 130)[1], 128 * 0.75 / (1 - alpha * 0.25), 2);
    // Unfaded, as a set that is not being replaced.
    incoming->fade = { 1, 0 };
    EXPECT_NEAR(Frame().At(30, 30)[1], 255, 1);
    }

TEST_F(GlesLabelDraw, AtlasHeldToTheTextureLimit)
    {
    // An atlas held to 256 pixels: Init succeeds and the label that fits is drawn; the wider one is left out.
    CLabelDrawData* set = AddSet({ SolidLabel(300, 8, Color(0xFFFF0000), Point(0, 0)), SolidLabel(10, 10, Color(0xFF00FF00), Point(60, 60)) },
                                 PositionedBitmap(), 256);
    EXPECT_EQ(static_cast<COpenGLESLabelDrawData*>(set)->LabelVertexCount(), 6u);
    const Picture picture = Frame();
    EXPECT_GT(picture.At(65, 65)[1], 250);
    EXPECT_LT(picture.At(5, 4)[0], 5);
    }

TEST_F(GlesLabelDraw, LocationIconTurnsWithTheHeading)
    {
    // A 16 × 16 icon pointing to its right: red in its left half, blue in its right half, centred
    // on the location. At heading 0 it points to map north, up the screen.
    Bitmap icon(K32BitColorBitmap, 16, 16, 0, nullptr);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            Write32BitPixel(icon.Data() + y * icon.RowBytes() + 4 * x, x < 8 ? Color(0xFF0000FF) : Color(0xFFFF0000));
    helper->OnLocationIconChange(icon, RectFP(-8, -8, 8, 8));
    state.location = state.center;
    state.flags |= TMapState::KLocationKnown | TMapState::KRouteVectorEnabled;
    const int c = KSide / 2;
    const struct { double heading; int x; int y; uint8_t red; uint8_t blue; } cases[] = {
        { 0, c - 3, c - 5, 0, 255 }, { 0, c + 2, c + 4, 255, 0 },                 // north: blue half up
        { M_PI, c - 3, c - 5, 255, 0 }, { M_PI, c + 2, c + 4, 0, 255 },           // south: blue half down
        { M_PI / 2, c + 4, c - 3, 0, 255 }, { M_PI / 2, c - 5, c + 2, 255, 0 },   // east: blue half right
        { 0, c + 20, c + 20, 0, 0 } };
    for (const auto& k: cases)
        {
        state.heading = k.heading;
        const Picture picture = Frame();
        if (k.heading == 0)
            picture.Save("gles_location_icon");
        const std::array<uint8_t, 4> p = picture.At(k.x, k.y);
        EXPECT_NEAR(p[0], k.red, 2) << k.heading << " at " << k.x << ", " << k.y;
        EXPECT_NEAR(p[2], k.blue, 2) << k.heading << " at " << k.x << ", " << k.y;
        }
    // Hidden while the layer is off.
    state.flags &= ~TMapState::KRouteVectorEnabled;
    const std::array<uint8_t, 4> hidden = Frame().At(c - 3, c - 5);
    EXPECT_LT(hidden[0] + hidden[2], 5);
    }
