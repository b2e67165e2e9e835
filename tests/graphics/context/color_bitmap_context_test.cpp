/*
 * Checks the 32-bit colour context pixel by pixel against reference blends worked out here: fills,
 * rectangles, paint servers, clearing, coverage, colour and palette bitmaps, tinted icons, glows
 * and allocation. RefFill and RefMono8 give the expected pixel from a coverage, a paint and the
 * pixel underneath. CoverageRaster records what the canvas engine's rasteriser produces, so
 * expected coverage and the context's fill start from the same spans. Shapes, Polygon, Paints and
 * RandomColourBitmap supply the shared fixtures. Each test seeds its own generator, so a failure
 * shows up again at the same pixel.
 */
#include "graphics/context/color_bitmap_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/context/pixel_canvas.h"
#include "support/allocation_watch.h"
#include "support/contours.h"

using namespace HalvorineCore;

namespace {

using HalvorineTest::Canvas;
using HalvorineTest::RefOver;
using HalvorineTest::RefScale;
using HalvorineTest::RefSource;
using HalvorineTest::Times;

/** What a fill at coverage cov leaves on d, for a paint (straight colour or server). */
uint32_t RefFill(const HalvorineCore::Paint& paint, uint32_t cov, int x, int y, uint32_t d)
    {
    const uint32_t pa = paint.color.Alpha();
    // The paint alpha scales the coverage unless it is 255, so a translucent paint at full
    // coverage blends as partial coverage.
    const uint32_t effective = pa == 255 ? cov : Times(pa, cov);
    // With a server, the plain colour adds only its alpha, through effective; the server supplies
    // the colour at each pixel.
    if (paint.server)
        {
        const uint32_t c = paint.server->Color(x, y).Value();
        // At full effective coverage the server's colour goes over d unscaled; otherwise it is
        // first scaled by effective.
        return RefOver(effective == 255 ? c : RefScale(c, effective), d);
        }
    // A plain paint: RefSource builds the source from the colour and the effective coverage, which
    // then goes over d.
    return RefOver(RefSource(paint.color.Value(), effective), d);
    }

/** The 8-bit coverage rule: as a fill, except that a translucent plain paint skips what it would weight to nothing. */
uint32_t RefMono8(const HalvorineCore::Paint& paint, uint32_t v, int x, int y, uint32_t d)
    {
    const uint32_t pa = paint.color.Alpha();
    // Only a plain translucent paint at partial coverage whose weighted coverage comes to 0 leaves
    // d untouched; full coverage, opaque paints and servers still blend through RefFill.
    if (!paint.server && pa < 255 && v < 255 && Times(pa, v) == 0)
        return d;
    return RefFill(paint, v, x, y, d);
    }

/** The coverage of every pixel that a fill touches, from the rasteriser itself. */
class CoverageRaster final: public MRaster
    {
    public:
    /** width × height pixels, of which those inside clip may be covered. */
    CoverageRaster(int width, int height, const Rect& clip): m_clip(clip), m_width(width), coverage(size_t(width) * size_t(height), 0) { }
    // Writes each span's coverage into the per-pixel array, row-major with m_width pixels a row; a
    // later span over the same pixel overwrites it.
    void DrawSpan(int y, int count, const TRasterSpan* spans) override
        {
        for (int i = 0; i < count; i++)
            for (int x = spans[i].x; x < spans[i].x + spans[i].length; x++)
                coverage[size_t(y) * size_t(m_width) + size_t(x)] = uint8_t(spans[i].coverage);
        // One entry per call, from the first span only, as "y:x+length@coverage", with "..." when
        // the row has more spans; the square test compares against these strings.
        spanList.push_back(std::to_string(y) + ":" + std::to_string(spans[0].x) + "+" + std::to_string(spans[0].length) + "@" +
                           std::to_string(spans[0].coverage) + (count > 1 ? "..." : ""));
        }
    // The fill test passes the context's own clip here, so the reference coverage is clipped
    // exactly as the fill is.
    Rect Clip() const override { return m_clip; }

    Rect m_clip;
    // The row length used to index coverage.
    int m_width;
    // One byte per pixel, 0 where no span reached.
    std::vector<uint8_t> coverage;
    // Read only by SquaresAndHalfTransparentFills.
    std::vector<std::string> spanList;
    };

Outline Polygon(std::initializer_list<Point2<double>> pixels)
    {
    // A single closed contour through the given pixel positions.
    Outline path;
    path.AppendContour() = HalvorineTest::PixelContour(pixels, true);
    return path;
    }

/** A star, a circle of cubic curves and a contour that winds the other way through both. */
Outline Shapes()
    {
    Outline path = Polygon({ { 20, 2 }, { 25, 15 }, { 38, 15 }, { 27, 23 }, { 31, 36 }, { 20, 28 }, { 9, 36 }, { 13, 23 }, { 2, 15 }, { 15, 15 } });
    Contour& circle = path.AppendContour();
    // MakeCircle takes 64ths: the centre is at 30 + 17/64, 30 + 5/64 and the radius 9.3 pixels, so
    // the edges cut pixels at fractions.
    circle.MakeCircle(30 * 64 + 17, 30 * 64 + 5, 9.3 * 64);
    Contour& back = path.AppendContour();
    back.SetClosed(true);
    for (const Point& p: { Point(5, 30), Point(5, 5), Point(35, 5), Point(35, 30) })
        back.AppendPointEvenIfSame(OutlinePoint(p.x * 64 + 32, p.y * 64 + 11));
    return path;
    }

std::shared_ptr<Bitmap> RandomColourBitmap(int width, int height, std::mt19937& random)
    {
    // Row bytes are 4 × width and there is no palette.
    auto bitmap = std::make_shared<Bitmap>(K32BitColorBitmap, width, height, 4 * width, nullptr);
    for (int i = 0; i < width * height; i++)
        {
        const uint32_t a = random() % 256;
        // Each channel is drawn at most up to the alpha, so every pixel is a valid premultiplied
        // colour.
        Write32BitPixel(bitmap->Data() + 4 * i, Color(a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1)));
        }
    return bitmap;
    }

std::vector<HalvorineCore::Paint> Paints(std::mt19937& random)
    {
    // Repeat spread makes the gradient cycle past its end points.
    auto linear = std::make_shared<CLinearGradient>(Point(3, 4), Point(30, 20), Color(0x80FF0000), Color(0xFF00FFFF));
    linear->spread = SpreadMethod::KRepeat;
    auto radial = std::make_shared<CRadialGradient>(Point(20, 20), 15, Color(0xFFFFFFFF), Color(0x200000FF));
    // Plain colours at opaque, half, alpha 1 and alpha 0, then every server kind under opaque and
    // translucent paint alphas.
    return {
        { Color(0xFF3366CC), nullptr },     // opaque: whole words for full coverage
        { Color(0x80FF8040), nullptr },
        { Color(0x01FFFFFF), nullptr },
        { Color(0x00FFFFFF), nullptr },
        { Color(0xFF000000), linear },
        { Color(0x90000000), radial },
        { Color(0xFF000000), std::make_shared<Pattern>(RandomColourBitmap(7, 5, random), -3, 2) },
        { Color(0xC0000000), std::make_shared<CHachure>(Color(0xE0206080), 1.5, 5, 0.7) },
    };
    }

} // namespace

TEST(C32BitColorBitmapGraphicsContext, OwnsABitmapOfPremultipliedPixels)
    {
    auto engine = std::make_shared<CEngine>();
    // A 0 × 0 request still yields a 1 × 1 bitmap, and bounds to match.
    C32BitColorBitmapGraphicsContext empty(engine, 0, 0);
    ASSERT_NE(empty.Bitmap(), nullptr);
    EXPECT_EQ(empty.Bitmap()->Width(), 1);
    EXPECT_EQ(empty.Bitmap()->Height(), 1);
    EXPECT_EQ(empty.Bitmap()->RowBytes(), 4);
    EXPECT_EQ(empty.Bitmap()->Type(), K32BitColorBitmap);
    EXPECT_EQ(empty.Bounds(), Rect(0, 0, 1, 1));
    C32BitColorBitmapGraphicsContext gc(engine, 7, 3);
    // Row bytes are 4 × width: 7 pixels give 28.
    EXPECT_EQ(gc.Bitmap()->RowBytes(), 28);
    EXPECT_EQ(gc.Clip(), Rect(0, 0, 7, 3));
    // A width of 1 << 30 makes the constructor throw a Result rather than return a context.
    EXPECT_THROW(C32BitColorBitmapGraphicsContext(engine, 1 << 30, 1), Result);
    }

TEST(C32BitColorBitmapGraphicsContext, SquaresAndHalfTransparentFills)
    {
    Canvas canvas(16, 16);
    // The rasteriser's own view: ten rows of one span of ten at full coverage.
    const Outline square = Polygon({ { 3, 2 }, { 13, 2 }, { 13, 12 }, { 3, 12 } });
    CoverageRaster spans(16, 16, Rect(0, 0, 16, 16));
    canvas.engine->Rasteriser().Render(square, spans);
    // The square sits on whole pixels, so rows 2 to 11 each get one span from x 3, ten long, at
    // coverage 255.
    ASSERT_EQ(spans.spanList.size(), 10u);
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(spans.spanList[size_t(row)], std::to_string(row + 2) + ":3+10@255");

    canvas.gc.SetColor(Color(0x80FF0000));
    canvas.gc.DrawShape(square);
    // Bytes alpha, blue, green, red: 128, 128, 0, 0.
    EXPECT_EQ(canvas.gc.Bitmap()->Data()[(2 * 16 + 3) * 4 + 0], 128);
    EXPECT_EQ(canvas.gc.Bitmap()->Data()[(2 * 16 + 3) * 4 + 1], 128);
    // The square covers columns 3 to 12 and rows 2 to 11: (3, 2) and (12, 11) are inside, (2, 2)
    // and (13, 11) just outside.
    EXPECT_EQ(canvas.At(3, 2), 0x80800000u);
    EXPECT_EQ(canvas.At(12, 11), 0x80800000u);
    EXPECT_EQ(canvas.At(2, 2), 0u);
    EXPECT_EQ(canvas.At(13, 11), 0u);
    canvas.gc.DrawShape(square);
    // Half over half: 128 + 128 × 127 / 255 ≈ 192, which is 0xC0 in alpha and in red.
    EXPECT_EQ(canvas.At(7, 7), 0xC0C00000u);

    canvas.gc.SetColor(Color(0xFF00FF00));
    canvas.gc.DrawShape(square);
    // An opaque paint replaces whatever is there.
    EXPECT_EQ(canvas.At(7, 7), 0xFF00FF00u);
    }

TEST(C32BitColorBitmapGraphicsContext, TransparentPaintOnlyEmptiesEmptyPixels)
    {
    Canvas canvas(8, 8);
    canvas.Set(1, 1, 0x40102030);
    canvas.Set(2, 1, 0x00000005);   // a depth mark: alpha 0, red 5
    canvas.gc.SetColor(Color(0x00FFFFFF));
    canvas.gc.DrawShape(Polygon({ { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } }));
    EXPECT_EQ(canvas.At(1, 1), 0x40102030u);
    // An alpha-0 fill leaves the coloured pixel as it was but zeroes the pixel that had alpha 0
    // and stray red.
    EXPECT_EQ(canvas.At(2, 1), 0u);
    }

TEST(C32BitColorBitmapGraphicsContext, FillsBlendEveryPaintByTheRules)
    {
    // Every pixel of a fill against the rules worked out independently, over random pixels, for
    // plain and translucent colours and every kind of paint server, with the clip cutting the shapes.
    std::mt19937 random(11);
    const Outline shapes = Shapes();
    for (const HalvorineCore::Paint& paint: Paints(random))
        for (const bool clipped: { false, true })
            {
            Canvas canvas(44, 44);
            canvas.Scatter(random);
            if (clipped)
                canvas.gc.SetClip(Rect(6, 9, 33, 40));
            const std::vector<uint32_t> before = canvas.All();
            // Reference coverage for this run, taken with the clip just set or with none.
            CoverageRaster coverage(44, 44, canvas.gc.Clip());
            canvas.engine->Rasteriser().Render(shapes, coverage);
            canvas.gc.SetPaint(paint);
            EXPECT_EQ(canvas.gc.DrawShape(shapes), Result(KErrorNone));
            int covered = 0;
            for (int y = 0; y < 44; y++)
                for (int x = 0; x < 44; x++)
                    {
                    const uint32_t cov = coverage.coverage[size_t(y * 44 + x)];
                    const uint32_t d = before[size_t(y * 44 + x)];
                    covered += cov != 0;
                    // Uncovered pixels must stay exactly as they were; covered ones must match the
                    // reference blend bit for bit.
                    ASSERT_EQ(canvas.At(x, y), cov ? RefFill(paint, cov, x, y, d) : d)
                        << std::hex << paint.color.Value() << (paint.server ? " server" : "") << (clipped ? " clipped" : "") << std::dec
                        << " at " << x << "," << y << " coverage " << cov;
                    }
            // Guards against a run that passes only because nothing was drawn.
            EXPECT_GT(covered, 300);
            }
    }

TEST(C32BitColorBitmapGraphicsContext, RectanglesAreWholePixels)
    {
    std::mt19937 random(12);
    for (const HalvorineCore::Paint& paint: Paints(random))
        {
        Canvas canvas(20, 20);
        canvas.Scatter(random);
        canvas.gc.SetClip(Rect(2, 0, 18, 15));
        const std::vector<uint32_t> before = canvas.All();
        canvas.gc.SetPaint(paint);
        // Rectangles are left, top, right, bottom with the far edges excluded: clipped to (2, 0,
        // 18, 15) this covers x 2 to 10 and y 4 to 14 at full coverage.
        canvas.gc.DrawRect(Rect(-5, 4, 11, 30));
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++)
                {
                const uint32_t d = before[size_t(y * 20 + x)];
                const bool inside = x >= 2 && x < 11 && y >= 4 && y < 15;
                ASSERT_EQ(canvas.At(x, y), inside ? RefFill(paint, 255, x, y, d) : d) << x << "," << y;
                }
        // An empty rectangle and one wholly off the canvas must draw without throwing; their
        // pixels are not checked.
        canvas.gc.DrawRect(Rect(5, 5, 5, 9));
        canvas.gc.DrawRect(Rect(30, 5, 40, 9));
        }
    }

TEST(C32BitColorBitmapGraphicsContext, GradientsAndPatternsFillAsComputed)
    {
    // Black to white across 256 pixels: grey (255 × x + 255) >> 8 at column x, worked out here.
    Canvas canvas(300, 4);
    canvas.gc.SetPaintServer(std::make_shared<CLinearGradient>(Point(0, 0), Point(255, 0), Color(0xFF000000), Color(0xFFFFFFFF)));
    canvas.gc.DrawShape(Polygon({ { 0, 0 }, { 300, 0 }, { 300, 4 }, { 0, 4 } }));
    for (int x = 0; x < 300; x++)
        {
        // Grey at column x is (255x + 255) >> 8: x 0 gives 0, x 128 gives 128, x 255 gives 255;
        // past 255 the end colour holds.
        const uint32_t grey = x < 256 ? (255 * uint32_t(x) + 255) >> 8 : 255;
        ASSERT_EQ(canvas.At(x, 2), 0xFF000000u | grey << 16 | grey << 8 | grey) << x;
        }

    // A pattern repeats its bitmap from the offset.
    std::mt19937 random(13);
    const auto bitmap = RandomColourBitmap(5, 3, random);
    Canvas patterned(23, 17);
    patterned.gc.SetPaintServer(std::make_shared<Pattern>(bitmap, 2, -1));
    patterned.gc.DrawRect(Rect(0, 0, 23, 17));
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 23; x++)
            ASSERT_EQ(patterned.At(x, y), Read32BitPixel(bitmap->Data() + ((y + 2) % 3) * 20 + ((x + 2) % 5) * 4).Value()) << x << "," << y;
    }

TEST(C32BitColorBitmapGraphicsContext, ClearEmptiesEverythingWhateverTheClip)
    {
    Canvas canvas(9, 9);
    std::mt19937 random(14);
    canvas.Scatter(random);
    canvas.gc.SetClip(Rect(2, 2, 4, 4));
    // The clip covers only a few pixels, yet every pixel must end up 0.
    canvas.gc.Clear();
    for (uint32_t p: canvas.All())
        ASSERT_EQ(p, 0u);
    }

TEST(C32BitColorBitmapGraphicsContext, CoverageBitmapsDrawInThePaint)
    {
    std::mt19937 random(15);
    // Thirteen pixels in rows of 16 bytes; about a third are 0, the rest 255 or any level.
    Bitmap mono(K8BitMonoBitmap, 13, 9, 16, nullptr);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 13; x++)
            mono.Data()[y * 16 + x] = uint8_t(random() % 3 == 0 ? 0 : random() % 2 ? 255 : random() % 256);
    // The fill and bitCoverage treat each row as 2 bytes, 18 for nine rows, with the leftmost
    // pixel in the top bit.
    Bitmap bits(K1BitMonoBitmap, 13, 9, 0, nullptr);
    for (int i = 0; i < 9 * 2; i++)
        bits.Data()[i] = uint8_t(random());

    // The coverage each bitmap gives the pixel (bx, by) of itself.
    const auto monoCoverage = [&](int bx, int by) { return uint32_t(mono.Data()[by * 16 + bx]); };
    // A set bit is full coverage, a clear bit none.
    const auto bitCoverage = [&](int bx, int by) { return bits.Data()[by * 2 + bx / 8] & (0x80 >> (bx % 8)) ? 255u : 0u; };
    for (const HalvorineCore::Paint& paint: Paints(random))
        for (const Point at: { Point(3, 4), Point(-5, -2), Point(12, 14) })
            for (const bool eightBit: { true, false })
                {
                Canvas canvas(20, 20);
                canvas.Scatter(random);
                canvas.gc.SetClip(Rect(1, 0, 20, 18));
                canvas.gc.SetPaint(paint);
                const std::vector<uint32_t> before = canvas.All();
                canvas.gc.DrawBitmap(eightBit ? mono : bits, at);
                for (int y = 0; y < 20; y++)
                    for (int x = 0; x < 20; x++)
                        {
                        const int bx = x - at.x;
                        const int by = y - at.y;
                        // Inside means within the clip (x from 1, y below 18) and within the 13 ×
                        // 9 bitmap at this offset; the three offsets test a bitmap wholly inside,
                        // cut at the top left and cut at the bottom right.
                        const bool inside = x >= 1 && y < 18 && bx >= 0 && bx < 13 && by >= 0 && by < 9;
                        const uint32_t v = !inside ? 0 : eightBit ? monoCoverage(bx, by) : bitCoverage(bx, by);
                        const uint32_t d = before[size_t(y * 20 + x)];
                        // Both 1-bit and 8-bit bitmaps follow the 8-bit coverage rule.
                        ASSERT_EQ(canvas.At(x, y), v ? RefMono8(paint, v, x, y, d) : d) << (eightBit ? "8" : "1") << "-bit at " << x << "," << y;
                        }
                }
    }

TEST(C32BitColorBitmapGraphicsContext, ColourBitmapsAreWeightedByThePaintAlpha)
    {
    std::mt19937 random(16);
    const auto colour = RandomColourBitmap(6, 5, random);
    Bitmap rgb(K24BitColorBitmap, 6, 5, 0, nullptr);
    for (int i = 0; i < 6 * 5 * 3; i++)
        rgb.Data()[i] = uint8_t(random());
    for (const uint32_t alpha: { 255u, 128u, 0u })
        {
        Canvas canvas(10, 10);
        canvas.Scatter(random);
        canvas.gc.SetAlpha(int(alpha));
        const std::vector<uint32_t> before = canvas.All();
        canvas.gc.DrawBitmap(*colour, Point(2, 3));
        canvas.gc.DrawBitmap(rgb, Point(5, 6));
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++)
                {
                uint32_t want = before[size_t(y * 10 + x)];
                if (x >= 2 && x < 8 && y >= 3 && y < 8)
                    {
                    const uint32_t s = Read32BitPixel(colour->Data() + ((y - 3) * 6 + x - 2) * 4).Value();
                    // Source pixels of alpha 0 are skipped, and so are opaque ones when the
                    // context alpha is 0; the rest are scaled by the alpha unless it is 255, then
                    // go over the pixel.
                    if (s >> 24 && !(alpha == 0 && s >> 24 == 255))
                        want = RefOver(alpha == 255 ? s : RefScale(s, alpha), want);
                    }
                // The 24-bit bitmap reaches the canvas edge from (5, 6), and is drawn after the
                // colour one, so where they overlap it lies on top.
                if (x >= 5 && y >= 6)
                    {
                    const uint8_t* p = rgb.Data() + ((y - 6) * 6 + x - 5) * 3;
                    // Bytes are read as red, green, blue into an opaque pixel, which replaces the
                    // destination at alpha 255.
                    const uint32_t s = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                    want = alpha == 255 ? s : RefOver(RefScale(s, alpha), want);
                    }
                ASSERT_EQ(canvas.At(x, y), want) << alpha << " at " << x << "," << y;
                }
        }

    // Opaque white at half alpha on an empty bitmap; nothing at all at alpha 0.
    Canvas canvas(2, 1);
    Bitmap white(K32BitColorBitmap, 1, 1, 4, nullptr);
    std::memset(white.Data(), 0xFF, 4);
    canvas.gc.SetAlpha(128);
    canvas.gc.DrawBitmap(white, Point(0, 0));
    // Premultiplied: opaque white at alpha 128 is 128 in every channel.
    EXPECT_EQ(canvas.At(0, 0), 0x80808080u);
    canvas.gc.SetAlpha(0);
    canvas.gc.DrawBitmap(white, Point(1, 0));
    EXPECT_EQ(canvas.At(1, 0), 0u);
    }

TEST(C32BitColorBitmapGraphicsContext, PaletteBitmaps)
    {
    auto palette = std::make_shared<Palette>(Palette { Color(0xFFFFFFFF), Color(0xFF0000FF), Color(0x80400000), Color(0) });
    Bitmap indexes(K8BitPaletteBitmap, 4, 1, 4, palette);
    const uint8_t row[] = { 0, 1, 2, 3 };
    std::memcpy(indexes.Data(), row, 4);
    Canvas canvas(4, 2);
    for (int x = 0; x < 4; x++)
        canvas.Set(x, 0, 0xFF00FF00);
    canvas.gc.SetAlpha(0);   // not used
    canvas.gc.DrawBitmap(indexes, Point(0, 0));
    EXPECT_EQ(canvas.At(0, 0), 0xFF00FF00u);                        // index 0 is never drawn
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000FFu);
    // Palettes are premultiplied: the entry is blended as it is.
    EXPECT_EQ(canvas.At(2, 0), RefOver(0x80400000, 0xFF00FF00));
    EXPECT_EQ(canvas.At(3, 0), 0xFF00FF00u);                        // transparent

    // An index equal to the palette's size lies past its last entry and must throw KErrorCorrupt.
    indexes.Data()[3] = 4;   // the palette's size
    try
        {
        canvas.gc.DrawBitmap(indexes, Point(0, 1));
        ADD_FAILURE() << "drew an index beyond the palette";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(r, Result(KErrorCorrupt));
        }
    }

TEST(C32BitColorBitmapGraphicsContext, OtherBitmapTypesAreNotDrawn)
    {
    Canvas canvas(4, 4);
    // Each of these types must throw KErrorUnimplemented rather than draw.
    for (const BitmapType type: { K16BitMonoBitmap, K16BitColorBitmap, BitmapType(3) })
        {
        const Bitmap b(type, 2, 2, 8, nullptr);
        try
            {
            canvas.gc.DrawBitmap(b, Point(0, 0));
            ADD_FAILURE() << type;
            }
        catch (const Result& r)
            {
            EXPECT_EQ(r, Result(KErrorUnimplemented)) << type;
            }
        }
    }

TEST(C32BitColorBitmapGraphicsContext, MonochromeIconsTintThePaint)
    {
    Bitmap icon(K32BitColorBitmap, 4, 1, 16, nullptr);
    Write32BitPixel(icon.Data(), Color(0xFF000000));        // black
    Write32BitPixel(icon.Data() + 4, Color(0xFFFFFFFF));    // white
    Write32BitPixel(icon.Data() + 8, Color(0x80000000));    // half-transparent black
    Write32BitPixel(icon.Data() + 12, Color(0x80808080));   // half-transparent white, premultiplied
    Canvas canvas(4, 1);
    canvas.gc.SetColor(Color(0xFF2060A0));
    canvas.gc.DrawBitmapMonochrome(icon, Point(0, 0));
    // Black in the icon takes the paint colour, white stays white, and each keeps its own alpha.
    EXPECT_EQ(canvas.At(0, 0), 0xFF2060A0u);
    EXPECT_EQ(canvas.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(2, 0), RefSource(0xFF2060A0, 128));
    EXPECT_EQ(canvas.At(3, 0), 0x80808080u);

    // Other kinds are drawn as they are.
    Bitmap mono(K8BitMonoBitmap, 1, 1, 1, nullptr);
    mono.Data()[0] = 255;
    canvas.gc.DrawBitmapMonochrome(mono, Point(1, 0));
    // An 8-bit coverage bitmap is drawn as coverage in the paint, untinted.
    EXPECT_EQ(canvas.At(1, 0), 0xFF2060A0u);
    }

TEST(C32BitColorBitmapGraphicsContext, GlowsSurroundTextButNotEarlierTextInTheSameColour)
    {
    Bitmap letter(K8BitMonoBitmap, 4, 4, 4, nullptr);
    std::memset(letter.Data(), 255, 16);
    Canvas canvas(16, 16);
    canvas.gc.SetColor(Color(0xFF0000FF));
    // An earlier label in the paint, right beside where the glow will fall.
    for (int y = 0; y < 16; y++)
        canvas.Set(3, y, 0xFF0000FF);
    canvas.gc.SetGlow(Color(0xFFFFFFFF), 2, Point2<double>(0, 0));
    Color glow;
    double width = 0;
    Point2<double> offset(1, 1);
    // The starting offset (1, 1) must be overwritten with the zero offset that was set.
    canvas.gc.GetGlow(glow, width, offset);
    EXPECT_EQ(glow, Color(0xFFFFFFFF));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(offset, Point2<double>());
    canvas.gc.DrawBitmap(letter, Point(5, 6));

    for (int y = 0; y < 16; y++)
        EXPECT_EQ(canvas.At(3, y), 0xFF0000FFu) << y;
    EXPECT_EQ(canvas.At(6, 7), 0xFF0000FFu);
    // Left of the letter the glow, fading away from it; far away nothing.
    EXPECT_EQ(canvas.At(4, 7), 0xFFFFFFFFu);
    EXPECT_GT(canvas.At(4, 5) >> 24, 0u);
    EXPECT_EQ(canvas.At(14, 14), 0u);
    EXPECT_EQ(canvas.At(0, 0), 0u);
    // Centred on the letter: as much glow on the right as on the left.
    EXPECT_EQ(canvas.At(9, 7), canvas.At(4, 7));

    // No glow under a translucent paint.
    Canvas plain(16, 16);
    plain.gc.SetColor(Color(0x800000FF));
    plain.gc.SetGlow(Color(0xFFFFFFFF), 2, Point2<double>(0, 0));
    plain.gc.DrawBitmap(letter, Point(5, 6));
    // Under a translucent paint the letter is drawn without any glow.
    EXPECT_EQ(plain.At(4, 7), 0u);
    }

TEST(C32BitColorBitmapGraphicsContext, FillingAllocatesNothing)
    {
    std::mt19937 random(17);
    Canvas canvas(64, 64);
    const Outline shapes = Shapes();
    const std::vector<HalvorineCore::Paint> paints = Paints(random);
    CircularPen pen;
    pen.width = 3;
    pen.lineCap = 1;
    canvas.gc.SetPen(pen);
    // A first stroke gives the engine's envelope its storage.
    canvas.gc.DrawStroke(shapes, nullptr, true);
    // LargestAllocationOf watches the heap while the lambda runs; 0 means fills, rectangles and
    // strokes with every paint allocate nothing once warmed up.
    const size_t largest = HalvorineTest::LargestAllocationOf([&]
        {
        for (const HalvorineCore::Paint& paint: paints)
            {
            canvas.gc.SetPaint(paint);
            canvas.gc.DrawShape(shapes);
            canvas.gc.DrawRect(Rect(3, 3, 50, 50));
            canvas.gc.DrawStroke(shapes, nullptr, true);
            }
        });
    EXPECT_EQ(largest, 0u);
    }
