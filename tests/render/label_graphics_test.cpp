#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/result.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/text/font.h"
#include "graphics/text/typeface.h"
#include "render/label_graphics.h"
#include "paint_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KFree = CLabelGraphicsContext::KFree;
constexpr int KOccupied = CLabelGraphicsContext::KOccupied;
constexpr int KOutside = CLabelGraphicsContext::KOutside;

/** The label bitmap's bytes of a pixel in memory order: alpha (ink), blue, green, red (the reserved depth where there is no ink). */
const uint8_t* LabelPixel(C32BitColorBitmapGraphicsContext& aLabel, int aX, int aY)
    {
    const Bitmap& bitmap = *aLabel.Bitmap();
    return bitmap.Data() + aY * bitmap.RowBytes() + 4 * aX;
    }

/** A glyph whose bitmap is given, or that has none (a space). */
class TestGlyph final: public CGlyph
    {
    public:
    explicit TestGlyph(std::shared_ptr<Bitmap> aBitmap): CGlyph(1, 1, 0) { m_bitmap = std::move(aBitmap); }
    Result Draw(GraphicsContext*, const TypefaceInstance&, double, double, Rect*) override { return KErrorNone; }
    };

/** An 8-bit coverage bitmap, fully covered. */
std::shared_ptr<Bitmap> Block(int aWidth, int aHeight)
    {
    auto bitmap = std::make_shared<Bitmap>(K8BitMonoBitmap, aWidth, aHeight, 0, nullptr);
    std::fill(bitmap->Data(), bitmap->Data() + aHeight * bitmap->RowBytes(), 255);
    return bitmap;
    }

/** A colour context that notes the paint colour of every bitmap drawn into it. */
class PaintNotingContext final: public C32BitColorBitmapGraphicsContext
    {
    public:
    using C32BitColorBitmapGraphicsContext::C32BitColorBitmapGraphicsContext;

    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override
        {
        colors.push_back(Paint().color);
        return C32BitColorBitmapGraphicsContext::DrawBitmap(aBitmap, aTopLeft);
        }

    std::vector<Color> colors;
    };

} // namespace

TEST(LabelGraphics, DepthTestsAndReservations)
    {
    auto engine = std::make_shared<CEngine>();
    MapLabelGraphics graphics(engine, 40, 30);
    C32BitColorBitmapGraphicsContext& label = graphics.LabelGc();
    TTestZGraphicsContext& z = graphics.TestZGc();
    TTestLabelGraphicsContext& test = graphics.TestLabelGc();

    // A reservation at depth 1 blocks every label trial, but not a depth test at 2.
    z.draw = true;
    z.z = 1;
    EXPECT_EQ(z.DrawRect(Rect(4, 4, 8, 8)), KErrorNone);
    EXPECT_EQ(LabelPixel(label, 5, 5)[3], 1);
    EXPECT_EQ(LabelPixel(label, 5, 5)[0], 0);
    EXPECT_EQ(test.DrawRect(Rect(6, 6, 10, 10)), uint32_t(KOccupied));
    EXPECT_EQ(test.DrawRect(Rect(8, 8, 10, 10)), uint32_t(KFree));
    z.draw = false;
    z.z = 2;
    EXPECT_EQ(z.DrawRect(Rect(6, 6, 10, 10)), uint32_t(KFree));
    z.z = 1;
    EXPECT_EQ(z.DrawRect(Rect(6, 6, 10, 10)), uint32_t(KOccupied));

    // Reservations raise shallower ones and leave ink and deeper ones alone.
    label.SetColor(0xFF0000FF);
    label.DrawRect(Rect(20, 4, 24, 8));
    z.draw = true;
    z.z = 7;
    z.DrawRect(Rect(30, 4, 34, 8));
    z.z = 5;
    z.DrawRect(Rect(20, 4, 24, 8));
    z.z = 3;
    z.DrawRect(Rect(30, 4, 34, 8));
    EXPECT_EQ(LabelPixel(label, 21, 5)[0], 255);
    EXPECT_EQ(LabelPixel(label, 21, 5)[3], 255);
    EXPECT_EQ(LabelPixel(label, 31, 5)[3], 7);

    // Strokes go through the shape test, and the z context's rectangle test is cut to the bitmap,
    // the test context's not.
    z.draw = false;
    z.z = 6;
    Outline line;
    Contour& contour = line.AppendContour();
    contour.AppendPoint(OutlinePoint(26 * 64, 6 * 64));
    contour.AppendPoint(OutlinePoint(38 * 64, 6 * 64));
    EXPECT_EQ(z.DrawStroke(line), uint32_t(KOccupied));
    z.z = 8;
    EXPECT_EQ(z.DrawStroke(line), uint32_t(KFree));
    EXPECT_EQ(z.DrawRect(Rect(36, 20, 50, 40)), uint32_t(KFree));
    EXPECT_EQ(test.DrawRect(Rect(36, 20, 50, 40)), uint32_t(KOutside));
    EXPECT_EQ(test.DrawBitmap(*Block(6, 6), Point(36, 20)), uint32_t(KOutside));
    EXPECT_EQ(test.DrawBitmap(*Block(6, 6), Point(1, 20)), uint32_t(KFree));
    // A bitmap is blocked by any reservation.
    EXPECT_EQ(test.DrawBitmap(*Block(2, 2), Point(5, 5)), uint32_t(KOccupied));

    // Neither test context has a bitmap of its own, and the z context draws no bitmaps.
    EXPECT_EQ(test.Bitmap(), nullptr);
    EXPECT_EQ(z.Bitmap(), nullptr);
    test.Clear();
    EXPECT_EQ(LabelPixel(label, 21, 5)[0], 255);
    try
        {
        z.DrawBitmap(*Block(2, 2), Point());
        ADD_FAILURE();
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), KErrorUnimplemented);
        }
    }

TEST(LabelGraphics, ReservationsNeverReachTheMap)
    {
    auto engine = std::make_shared<CEngine>();
    MapLabelGraphics graphics(engine, 16, 16);
    graphics.TestZGc().draw = true;
    graphics.TestZGc().z = 9;
    graphics.TestZGc().DrawRect(Rect(0, 0, 16, 16));
    graphics.LabelGc().SetColor(0xFF00FF00);
    graphics.LabelGc().DrawRect(Rect(4, 4, 8, 8));
    C32BitColorBitmapGraphicsContext map(engine, 16, 16);
    map.SetColor(0xFF808080);
    map.DrawRect(Rect(0, 0, 16, 16));
    map.DrawBitmap(*graphics.LabelGc().Bitmap(), Point());
    EXPECT_EQ(Rgba(*map.Bitmap(), 2, 2), 0x808080FFu);
    EXPECT_EQ(Rgba(*map.Bitmap(), 5, 5), 0x00FF00FFu);
    }

TEST(LabelGraphics, TrialsOfText)
    {
    // A label laid out in the test context, then drawn from the glyphs it logged; one running past
    // the bitmap's right edge is outside.
    auto engine = EngineWithFont();
    MapLabelGraphics graphics(engine, 120, 30);
    FontSpec fontSpec;
    fontSpec.instance.SetToSize(14);
    Font font(engine, fontSpec);
    TextMetrics metrics;
    const int start = engine->GlyphLogIndex();
    EXPECT_EQ(font.DrawText(&graphics.TestLabelGc(), String("Label"), Point2<double>(10, 20), TextParam(), metrics), KErrorNone);
    EXPECT_EQ(engine->GlyphLogIndex() - start, 5);
    graphics.LabelGc().DrawLoggedText(start);
    // Now it collides with itself.
    TextMetrics again;
    EXPECT_EQ(font.DrawText(&graphics.TestLabelGc(), String("Label"), Point2<double>(10, 20), TextParam(), again), uint32_t(KOccupied));
    int inked = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 120; x++)
            if (LabelPixel(graphics.LabelGc(), x, y)[0])
                {
                inked++;
                EXPECT_TRUE(metrics.bounds.Contains(Point(x, y))) << x << "," << y;
                }
    EXPECT_GT(inked, 20);

    TextMetrics past;
    EXPECT_EQ(font.DrawText(&graphics.TestLabelGc(), String("A long label"), Point2<double>(60, 20), TextParam(), past), uint32_t(KOutside));
    }

TEST(LabelGraphics, ReplayingTheGlyphLog)
    {
    auto engine = std::make_shared<CEngine>();
    MapLabelGraphics graphics(engine, 64, 16);
    C32BitColorBitmapGraphicsContext& label = graphics.LabelGc();
    const TestGlyph space(nullptr);
    const TestGlyph block(Block(2, 2));
    // Up to the log's last entries: 1020 to 1024 and then 0 to 2 are the label's glyphs, the one
    // before them is not.
    for (int i = 0; i < 1019; i++)
        engine->LogGlyph(space, Point(), 0);
    engine->LogGlyph(block, Point(60, 0), 0);
    ASSERT_EQ(engine->GlyphLogIndex(), 1020);
    for (int i = 0; i < 8; i++)
        engine->LogGlyph(block, Point(4 * i, 4), 0);
    ASSERT_EQ(engine->GlyphLogIndex(), 3);

    label.DrawLoggedText(3);
    EXPECT_EQ(LabelPixel(label, 0, 4)[0], 0);
    label.SetColor(0xFFFF0000);
    label.DrawLoggedText(1020);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Rgba(*label.Bitmap(), 4 * i + 1, 5), 0x0000FFFFu) << i;
    EXPECT_EQ(LabelPixel(label, 60, 0)[0], 0);
    }

TEST(LabelGraphics, ColouredReplay)
    {
    // Colours 0, C, C, 0: the context's paint, then C, set once, then the paint again.
    auto engine = std::make_shared<CEngine>();
    PaintNotingContext context(engine, 32, 8);
    context.SetColor(0xFF00FF00);
    const TestGlyph block(Block(2, 2));
    const int start = engine->GlyphLogIndex();
    const Color c = 0xFF0000FF;
    int x = 0;
    for (const Color color: { Color(), c, c, Color() })
        engine->LogGlyph(block, Point(x += 4, 2), color);
    context.DrawColoredLoggedText(start);
    EXPECT_EQ(context.colors, (std::vector<Color> { Color(0xFF00FF00), c, c, Color(0xFF00FF00) }));
    EXPECT_EQ(context.Paint().color, Color(0xFF00FF00));
    EXPECT_EQ(context.Paint().server, nullptr);
    }

TEST(LabelGraphics, ReplayToALabelHandler)
    {
    auto engine = std::make_shared<CEngine>();
    MapLabelGraphics graphics(engine, 64, 32);
    C32BitColorBitmapGraphicsContext& label = graphics.LabelGc();
    RecordingLabelHandler handler;
    label.SetLabelHandler(&handler);
    label.SetGlow(0xFF000000, 1.5, Point2<double>(2, -1));
    label.SetColor(0xFFFFFFFF);
    const Rect clip = label.Clip();
    const TestGlyph block(Block(2, 3));
    const TestGlyph space(nullptr);

    // Glyphs without bitmaps hand nothing over.
    int start = engine->GlyphLogIndex();
    engine->LogGlyph(space, Point(10, 10), 0);
    label.DrawColoredLoggedText(start);
    EXPECT_TRUE(handler.bitmaps.empty());

    // Two glyphs covering (10, 10) to (16, 13), in red and in the paint, grown by ceil(2) + ceil(1.5) = 4 all round.
    start = engine->GlyphLogIndex();
    engine->LogGlyph(block, Point(10, 10), 0xFF0000FF);
    engine->LogGlyph(block, Point(14, 10), 0);
    label.DrawColoredLoggedText(start);
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    EXPECT_EQ(handler.places[0], Point(6, 6));
    EXPECT_EQ(handler.bitmaps[0].Width(), 14);
    EXPECT_EQ(handler.bitmaps[0].Height(), 11);
    EXPECT_EQ(Rgba(handler.bitmaps[0], 4, 4), 0xFF0000FFu);
    EXPECT_EQ(Rgba(handler.bitmaps[0], 8, 4), 0xFFFFFFFFu);
    // The ink stays in the label bitmap, in the plain paint, for later labels to avoid; the
    // context's own bitmap, clip and paint are back.
    EXPECT_EQ(label.Bitmap()->Width(), 64);
    EXPECT_EQ(Rgba(*label.Bitmap(), 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(label.Clip(), clip);
    EXPECT_EQ(label.Paint().color, Color(0xFFFFFFFF));

    // The plain replay goes to the handler too.
    start = engine->GlyphLogIndex();
    engine->LogGlyph(block, Point(30, 20), 0xFF0000FF);
    label.DrawLoggedText(start);
    ASSERT_EQ(handler.bitmaps.size(), 2u);
    EXPECT_EQ(Rgba(handler.bitmaps[1], 4, 4), 0xFFFFFFFFu);
    label.SetLabelHandler(nullptr);
    }

TEST(LabelGraphics, ClearingEmptiesTheLabelBitmapWhateverWasDrawn)
    {
    auto engine = std::make_shared<CEngine>();
    MapLabelGraphics graphics(engine, 8, 8);
    CLabelBitmapContext& label = graphics.LabelGc();
    const auto empty = [&]
        {
        const Bitmap& bitmap = *label.Bitmap();
        return std::all_of(bitmap.Data(), bitmap.Data() + bitmap.ByteCount(), [](uint8_t b) { return b == 0; });
        };
    // Each way of marking the bitmap, then a clear; a second clear finds nothing to do.
    const std::function<void()> marks[] = {
        [&] { label.DrawRect(Rect(1, 1, 3, 3)); },
        [&] { label.DrawBitmap(*Block(2, 2), Point(4, 4)); },
        [&] { label.DrawRectZ(Rect(0, 0, 8, 8), 4); },
        [&] { graphics.TestZGc().draw = true; graphics.TestZGc().z = 3; graphics.TestZGc().DrawRect(Rect(2, 2, 6, 6)); },
        [&] { label.DrawShape(Outline(Rect(64, 64, 256, 256))); },
        [&] { label.DrawBitmapMonochrome(*Block(3, 3), Point(0, 0)); },
        };
    for (const std::function<void()>& mark: marks)
        {
        mark();
        EXPECT_FALSE(empty()) << &mark - marks;
        label.Clear();
        EXPECT_TRUE(empty()) << &mark - marks;
        label.Clear();
        EXPECT_TRUE(empty());
        }
    // A bitmap exchanged in and cleared there does not stand for the label bitmap.
    label.DrawRect(Rect(0, 0, 4, 4));
    std::unique_ptr<Bitmap> other = std::make_unique<Bitmap>(K32BitColorBitmap, 8, 8, 0, nullptr);
    Rect clip = label.Bounds();
    label.ExchangeBitmap(other, clip);
    label.Clear();
    label.ExchangeBitmap(other, clip);
    EXPECT_FALSE(empty());
    label.Clear();
    EXPECT_TRUE(empty());
    }

TEST(LabelGraphics, TheViewsLabelBitmapFollowsItsSize)
    {
    PaintFixture fixture(Sheet(""), 40, 30);
    CLabelGraphicsContext* label = fixture.map->LabelGc();
    EXPECT_EQ(label->Bounds(), Rect(0, 0, 40, 30));
    EXPECT_EQ(fixture.map->LabelGc(), label);
    EXPECT_EQ(fixture.map->TestLabelGc()->Bounds(), Rect(0, 0, 40, 30));
    fixture.map->Resize(50, 20, nullptr, nullptr);
    EXPECT_EQ(fixture.map->LabelGc()->Bounds(), Rect(0, 0, 50, 20));
    EXPECT_EQ(fixture.map->TestZGc()->Bounds(), Rect(0, 0, 50, 20));
    }

TEST(LabelGraphics, NoneWithoutAnEngine)
    {
    try
        {
        MapLabelGraphics graphics(nullptr, 40, 30);
        FAIL();
        }
    catch (Result r)
        {
        EXPECT_EQ(r, Result(KErrorInvalidParameter));
        }
    }
