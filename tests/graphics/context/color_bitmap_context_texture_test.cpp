/*
 * Tests drawing 8-bit textures into a colour bitmap context. Each test builds an ImageTexture,
 * either with the Image helper or straight from a Bitmap. It then sets the paint, paint server,
 * texture mask and clip on the canvas's context, calls DrawTexture with a position and an affine
 * transform, and reads back packed pixels, alpha in the top byte and colour premultiplied. The
 * cases cover unscaled blocks, coverage weighted by the paint alpha, nearest sampling when not
 * enlarged and interpolation when enlarged, palettes against server ramps, the mask colour,
 * failure codes and clipping. Two randomized tests check against the inverse transform and the
 * reference blending helpers.
 */
#include "graphics/context/color_bitmap_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "geometry/affine_transform.h"
#include "graphics/context/image_texture.h"
#include "graphics/context/pixel_canvas.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/engine.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using HalvorineTest::Canvas;
using HalvorineTest::ResultOf;
using HalvorineTest::ImageTexture;
using HalvorineTest::RefOver;
using HalvorineTest::RefScale;
using HalvorineTest::RefSource;
using HalvorineTest::Times;

namespace {

/** An 8-bit image of the given rows, with a palette when one is given. */
ImageTexture Image(std::initializer_list<std::initializer_list<int>> rows, std::shared_ptr<Palette> palette = nullptr)
    {
    // The width comes from the first row, so every row must be at least that long, and the list
    // must not be empty.
    const int width = int(rows.begin()->size());
    // Row bytes equal the width, so byte (x, y) sits at y × width + x, as the loop below writes
    // it. A palette selects the palette format; without one the bytes are coverage.
    Bitmap image(palette ? K8BitPaletteBitmap : K8BitMonoBitmap, width, int(rows.size()), width, std::move(palette));
    int y = 0;
    for (const auto& row: rows)
        {
        int x = 0;
        for (const int value: row)
            image.Data()[y * width + x++] = uint8_t(value);
        y++;
        }
    return ImageTexture(std::move(image));
    }

/** The grey of opaque white drawn at coverage v on an empty pixel: v in all four bytes. */
constexpr uint32_t Grey(uint32_t v) { return v * 0x01010101u; }

// Default-constructed, and used throughout as the untransformed case.
const AffineTransform KIdentity;

} // namespace

// A 4 × 4 image placed at (10, 20) should cover exactly x 10 to 13 and y 20 to 23.
TEST(Texture, AnOpaqueImageUntransformedIsABlockOfPaint)
    {
    Canvas canvas(20, 30);
    canvas.gc.SetColor(Color(0xFF3366CC));
    const ImageTexture solid = Image({ { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, { 255, 255, 255, 255 } });
    // The mask colour of a new context is transparent, and protects nothing.
    EXPECT_EQ(canvas.gc.DrawTexture(solid, Point2<double>(10, 20), KIdentity), Result(KErrorNone));
    // Every pixel of the canvas is scanned, so a stray write anywhere outside the block fails too.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(canvas.At(x, y), x >= 10 && x < 14 && y >= 20 && y < 24 ? 0xFF3366CCu : 0u) << x << "," << y;
    }

TEST(Texture, CoverageIsWeightedByThePaintAlpha)
    {
    // Half-transparent blue: at 255 the premultiplied paint; at 100 alpha (128 × 100 + 255) >> 8 = 50,
    // blue (255 × 50 + 255) >> 8 = 50; at 0 nothing.
    Canvas canvas(4, 2);
    canvas.Set(2, 1, 0xFF00FF00);
    // Zero alpha with low bits set; the image byte here is 0, so the pixel must come back
    // unchanged, bits and all.
    canvas.Set(3, 1, 0x00000007);   // a label reservation
    canvas.gc.SetColor(Color(0x80FF0000));
    canvas.gc.DrawTexture(Image({ { 255, 100, 1, 0 }, { 255, 0, 100, 0 } }), Point2<double>(0, 0), KIdentity);
    EXPECT_EQ(canvas.At(0, 0), 0x80800000u);
    EXPECT_EQ(canvas.At(1, 0), 0x32320000u);
    // Coverage 1: alpha (128 × 1 + 255) >> 8 = 1, and the other byte (255 × 1 + 255) >> 8 = 1.
    EXPECT_EQ(canvas.At(2, 0), 0x01010000u);
    EXPECT_EQ(canvas.At(3, 0), 0u);
    EXPECT_EQ(canvas.At(1, 1), 0u);
    // Over opaque green: 50 + 205 alpha, blue 50, green 0 + 205.
    EXPECT_EQ(canvas.At(2, 1), 0xFF32CD00u);
    EXPECT_EQ(canvas.At(3, 1), 7u);
    }

TEST(Texture, ReducedAndTurnedImagesTakeTheNearestPixel)
    {
    Canvas canvas(8, 8);
    canvas.gc.SetColor(Color(0xFFFFFFFF));
    // Halved at (3, 2): the pixel (3 + i, 2 + j) samples (2i, 2j).
    const ImageTexture counting = Image({ { 1, 2, 3, 4 }, { 17, 18, 19, 20 }, { 33, 34, 35, 36 }, { 49, 50, 51, 52 } });
    // A scale of 0.5 shrinks the 4 × 4 image to a 2 × 2 footprint starting at (3, 2).
    canvas.gc.DrawTexture(counting, Point2<double>(3, 2), AffineTransform(0.5, 0, 0, 0.5, 0, 0));
    struct Expected { int x; int y; uint32_t v; };
    // The last three entries lie just outside the 2 × 2 footprint and check that nothing spills
    // over.
    for (const Expected& e: { Expected { 3, 2, 1 }, { 4, 2, 3 }, { 3, 3, 33 }, { 4, 3, 35 }, { 5, 2, 0 }, { 3, 4, 0 }, { 2, 2, 0 } })
        EXPECT_EQ(canvas.At(e.x, e.y), Grey(e.v)) << e.x << "," << e.y;

    // A quarter turn, (x, y) to (4 - y, x): the pixel (X, Y) samples (Y, 4 - X), so only
    // columns 3 and 4 take samples, from rows 1 and 0 of the image.
    Canvas turned(8, 8);
    turned.gc.SetColor(Color(0xFFFFFFFF));
    // The image is 3 wide and 2 tall; after the turn it fills columns 3 and 4 for rows 0 to 2.
    turned.gc.DrawTexture(Image({ { 10, 20, 30 }, { 40, 50, 60 } }), Point2<double>(4, 0), AffineTransform(0, 1, -1, 0, 0, 0));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            {
            // For example, pixel (3, 1) samples (1, 1), the byte 50 = 40 + 10 × 1, and pixel (4,
            // 2) samples (2, 0), the byte 30.
            const uint32_t want = y < 3 && x == 3 ? 40 + 10 * y : y < 3 && x == 4 ? 10 + 10 * y : 0;
            ASSERT_EQ(turned.At(x, y), Grey(want)) << x << "," << y;
            }
    }

TEST(Texture, EnlargedImagesAreInterpolated)
    {
    // The bytes 0, 200 / 100, 40 enlarged four times: the pixel (X, Y) samples (X / 4, Y / 4).
    Canvas canvas(10, 10);
    canvas.gc.SetColor(Color(0xFFFFFFFF));
    // Bytes are weighted as if each sits at its integer corner, not its centre; this is why (1,
    // 1), sampling (0.25, 0.25), takes .75 of byte (0, 0).
    canvas.gc.DrawTexture(Image({ { 0, 200 }, { 100, 40 } }), Point2<double>(0, 0), AffineTransform(4, 0, 0, 4, 0, 0));
    struct Expected { int x; int y; uint32_t v; };
    const Expected cases[] = {
        { 0, 0, 0 },      // a byte of 0 draws nothing
        { 1, 1, 58 },     // .75 × (.75 × 0 + .25 × 200) + .25 × (.75 × 100 + .25 × 40) = 58.75
        { 2, 3, 77 },     // .25 × 100 + .75 × 70 = 77.5
        { 4, 0, 200 },
        { 5, 1, 160 },    // beyond the last column the pixel is its own neighbour: .75 × 200 + .25 × 40
        { 0, 5, 100 },    // and beyond the last row
        { 6, 6, 40 },
        { 7, 7, 40 },
        { 8, 0, 0 },      // outside the image
        { 0, 8, 0 },
        };
    for (const Expected& e: cases)
        EXPECT_EQ(canvas.At(e.x, e.y), Grey(e.v)) << e.x << "," << e.y;

    // Just enlarged, 1.01 across, and just not, 1 and 1 or 2 and 0.5: the pixel 0 samples the
    // middle of the bytes 0 and 255.
    const ImageTexture edge = Image({ { 0, 255 } });
    // The position −0.5 × scale puts pixel 0 at image x 0.5 for either scale, because (0 + 0.5 ×
    // scale) / scale = 0.5.
    for (const double scale: { 1.01, 1.0 })
        {
        Canvas c(4, 1);
        c.gc.SetColor(Color(0xFFFFFFFF));
        c.gc.DrawTexture(edge, Point2<double>(-0.5 * scale, 0), AffineTransform(scale, 0, 0, 1, 0, 0));
        // At 1.01 the image is enlarged and interpolated: half of 255 is 127.5, which truncates to
        // 127. At 1.0 the nearest byte is taken, and 0.5 falls to byte 0.
        EXPECT_EQ(c.At(0, 0), scale > 1 ? Grey(127) : 0u) << scale;
        }
    Canvas squeezed(4, 2);
    squeezed.gc.SetColor(Color(0xFFFFFFFF));
    // Twice across but half down: the product of the two scales is 1, which does not count as
    // enlarged, so the nearest byte is taken.
    squeezed.gc.DrawTexture(Image({ { 0, 255 } }), Point2<double>(0, 0), AffineTransform(2, 0, 0, 0.5, 0, 0));
    EXPECT_EQ(squeezed.At(1, 0), 0u);   // samples (0.5, 0): the nearest byte, 0
    }

TEST(Texture, PalettesAreNotInterpolatedRampsOfServersAre)
    {
    auto palette = std::make_shared<Palette>(Palette { Color(0xFFFFFFFF), Color(0xFF0000FF), Color(0x80008000) });
    Canvas canvas(6, 3);
    // No colour is set; palette entries are drawn as they stand. Although the image is enlarged
    // twice, pixel 1 samples 0.5 and still takes entry 1 unblended.
    canvas.gc.DrawTexture(Image({ { 1, 2 } }, palette), Point2<double>(0, 0), AffineTransform(2, 0, 0, 2, 0, 0));
    for (int y = 0; y < 2; y++)
        {
        EXPECT_EQ(canvas.At(0, y), 0xFF0000FFu);
        EXPECT_EQ(canvas.At(1, y), 0xFF0000FFu);
        EXPECT_EQ(canvas.At(2, y), 0x80008000u);
        EXPECT_EQ(canvas.At(3, y), 0x80008000u);
        // Column 4 lies beyond the two enlarged bytes and stays empty.
        EXPECT_EQ(canvas.At(4, y), 0u);
        }

    // A grey ramp, entry i being grey i, drawn through a server at half alpha.
    auto ramp = std::make_shared<CRampGradient>();
    const TGradientStop stops[] = { { 0, Color(0xFF000000) }, { 1, Color(0xFFFFFFFF) } };
    ramp->SetStops(stops, 2);
    Canvas ramped(6, 1);
    // Unlike palettes, a server's ramp is indexed by the interpolated byte, so in-between indexes
    // blend neighbouring ramp entries.
    ramped.gc.SetPaintServer(ramp);
    // SetAlpha scales the server's output. The halved lambda applies the same rounding per byte:
    // 0xFF becomes (255 × 128 + 255) >> 8 = 128, and 0x0A becomes 5.
    ramped.gc.SetAlpha(128);
    const ImageTexture indexes = Image({ { 10, 11, 0 } });
    // Enlarged twice, pixel 1 samples 0.5, between bytes 10 and 11, and pixel 3 samples 1.5,
    // between bytes 11 and 0.
    ramped.gc.DrawTexture(indexes, Point2<double>(0, 0), AffineTransform(2, 0, 0, 2, 0, 0));
    auto halved = [](Color c)
        {
        const uint32_t v = c.Value();
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((((v >> shift) & 0xFF) * 128 + 255) >> 8) << shift;
        return out;
        };
    Color between = ramp->Ramp()[10];
    between.Blend(ramp->Ramp()[11], 127);   // index 10.5: halfway, 0.5 × 255 truncated
    EXPECT_EQ(ramp->Ramp()[10], Color(0xFF0A0A0A));
    EXPECT_EQ(ramped.At(0, 0), halved(ramp->Ramp()[10]));
    EXPECT_EQ(ramped.At(1, 0), halved(between));
    EXPECT_EQ(ramped.At(2, 0), halved(ramp->Ramp()[11]));
    // Between 11 and 0: the index 5.5 falls between entries 5 and 6.
    Color low = ramp->Ramp()[5];
    low.Blend(ramp->Ramp()[6], 127);
    EXPECT_EQ(ramped.At(3, 0), halved(low));
    EXPECT_EQ(ramped.At(4, 0), 0u);   // index 0, and beyond the last column its own neighbour
    EXPECT_EQ(ramped.At(5, 0), 0u);

    // Not enlarged, a server's ramp is looked up as it is.
    Canvas plain(3, 1);
    plain.gc.SetPaintServer(ramp);
    // A fresh canvas has no alpha set, so entries 10 and 11 come out at full strength. Byte 0
    // draws nothing.
    plain.gc.DrawTexture(indexes, Point2<double>(0, 0), KIdentity);
    EXPECT_EQ(plain.At(0, 0), 0xFF0A0A0Au);
    EXPECT_EQ(plain.At(1, 0), 0xFF0B0B0Bu);
    EXPECT_EQ(plain.At(2, 0), 0u);
    }

TEST(Texture, PixelsOfTheMaskColourAreKept)
    {
    Canvas canvas(4, 1);
    // The three preset pixels are the exact mask colour, a colour one byte away from it, and
    // translucent grey.
    canvas.Set(0, 0, 0xFF00FF00);
    canvas.Set(1, 0, 0xFF00FE00);
    canvas.Set(2, 0, 0x80808080);
    canvas.gc.SetColor(Color(0xFF0000FF));
    canvas.gc.SetTextureMask(Color(0xFF00FF00));
    const ImageTexture solid = Image({ { 255, 255, 255, 255 } });
    canvas.gc.DrawTexture(solid, Point2<double>(0, 0), KIdentity);
    EXPECT_EQ(canvas.At(0, 0), 0xFF00FF00u);
    // One byte away from the mask colour is enough to be painted over.
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(3, 0), 0xFF0000FFu);

    // The mask colour is compared premultiplied, and through both samplers.
    for (const double scale: { 1.0, 3.0 })
        {
        // The first draw painted this pixel blue, because it did not match the green mask, so it
        // is restored before each pass.
        canvas.Set(2, 0, 0x80808080);
        // Premultiplied, 0x80FFFFFF becomes 0x80808080, since (255 × 128 + 255) >> 8 = 128; that
        // matches the restored pixel. The scales 1 and 3 exercise the nearest and the
        // interpolating sampler.
        canvas.gc.SetTextureMask(Color(0x80FFFFFF));
        canvas.gc.DrawTexture(solid, Point2<double>(0, 0), AffineTransform(scale, 0, 0, 1, 0, 0));
        EXPECT_EQ(canvas.At(2, 0), 0x80808080u) << scale;
        EXPECT_EQ(canvas.At(1, 0), 0xFF0000FFu) << scale;
        }
    // A transparent mask colour, whatever its other bytes, masks nothing, not even empty pixels.
    Canvas empty(2, 1);
    empty.gc.SetTextureMask(Color(0x00FFFFFF));
    empty.gc.DrawTexture(solid, Point2<double>(0, 0), KIdentity);
    // No colour is set, so the new context's opaque black is drawn.
    EXPECT_EQ(empty.At(0, 0), 0xFF000000u);
    }

TEST(Texture, FailuresAndNothingToDraw)
    {
    Canvas canvas(8, 8);
    const ImageTexture coverage = Image({ { 255, 255 } });
    // Copied just below into a texture flagged empty, which must draw nothing and report no error,
    // while this unflagged one fails.
    ImageTexture imageless(Bitmap(K8BitMonoBitmap, 2, 2, 2, nullptr), false);
    ImageTexture empty = imageless;
    empty.empty = true;
    // Coverage of 1 or 16 bits, and 32-bit colour with a palette, are formats DrawTexture refuses
    // with KErrorUnimplemented.
    const ImageTexture bits(Bitmap(K1BitMonoBitmap, 8, 1, 1, nullptr));
    const ImageTexture grey16(Bitmap(K16BitMonoBitmap, 2, 1, 4, nullptr));
    const ImageTexture colour(Bitmap(K32BitColorBitmap, 2, 1, 8, std::make_shared<Palette>(256)));
    // Two entries, but the image uses index 2.
    ImageTexture shortPalette = Image({ { 0, 1, 2 } }, std::make_shared<Palette>(2, Color(0xFF0000FF)));
    const double nan = std::nan("");
    // A pattern and a hachure are servers that supply no ramp, so coverage cannot be looked up
    // through them.
    auto pattern = std::make_shared<Pattern>(std::make_shared<Bitmap>(K32BitColorBitmap, 2, 2, 8, nullptr), 0, 0);
    auto hachure = std::make_shared<CHachure>(Color(0xFF000000), 1, 4, 0);

    // The texture is held by reference, so the textures above must outlive the table.
    struct Case { const char* what; const Texture& texture; AffineTransform transform; Point2<double> position; std::shared_ptr<PaintServer> server; uint32_t code; };
    // For "singular", the determinant 1 × 4 − 2 × 2 = 0 gives KErrorNoInverse. The all-zero
    // transform at x −5 expects no error and draws nothing. Extreme but finite scales at a far
    // position likewise succeed and draw nothing.
    const Case cases[] = {
        { "empty", empty, KIdentity, { 0, 0 }, nullptr, KErrorNone },
        { "without an image", imageless, KIdentity, { 0, 0 }, nullptr, KErrorUnimplemented },
        { "1-bit coverage", bits, KIdentity, { 0, 0 }, nullptr, KErrorUnimplemented },
        { "16-bit coverage", grey16, KIdentity, { 0, 0 }, nullptr, KErrorUnimplemented },
        { "32-bit with a palette", colour, KIdentity, { 0, 0 }, nullptr, KErrorUnimplemented },
        { "pattern without a ramp", coverage, KIdentity, { 0, 0 }, pattern, KErrorUnimplemented },
        { "hachure without a ramp", coverage, KIdentity, { 0, 0 }, hachure, KErrorUnimplemented },
        { "singular", coverage, AffineTransform(1, 2, 2, 4, 0, 0), { 1, 1 }, nullptr, KErrorNoInverse },
        { "singular and clipped away", coverage, AffineTransform(0, 0, 0, 0, 0, 0), { -5, 1 }, nullptr, KErrorNone },
        { "not finite", coverage, AffineTransform(nan, 0, 0, 1, 0, 0), { 0, 0 }, nullptr, KErrorInvalidParameter },
        { "not finite position", coverage, KIdentity, { 0, INFINITY }, nullptr, KErrorInvalidParameter },
        { "index beyond the palette", shortPalette, KIdentity, { 0, 0 }, nullptr, KErrorCorrupt },
        { "index beyond the palette, enlarged", shortPalette, AffineTransform(2, 0, 0, 2, 0, 0), { 0, 0 }, nullptr, KErrorCorrupt },
        { "far away", coverage, AffineTransform(1e300, 0, 0, 1e-300, 0, 0), { 1e300, -1e300 }, nullptr, KErrorNone },
        };
    for (const Case& c: cases)
        {
        // Clearing empties the canvas so that the scan below sees only this case's drawing.
        canvas.gc.Clear();
        // A null server here also removes the previous case's server.
        canvas.gc.SetPaintServer(c.server);
        canvas.gc.SetColor(c.server ? Color(0xFF000000) : Color(0xFF0000FF));
        // SetColor drops any server, as the graphics context tests show, so the server is set
        // again after the colour.
        if (c.server)
            canvas.gc.SetPaintServer(c.server);
        // DrawTexture reports failure by throwing its Result; ResultOf lets the test compare that
        // as a code.
        EXPECT_EQ(ResultOf([&] { canvas.gc.DrawTexture(c.texture, c.position, c.transform); }), c.code) << c.what;
        // Only KErrorCorrupt cases are allowed to have drawn something; every other case must
        // leave the canvas empty.
        if (c.code != KErrorCorrupt)
            {
            for (const uint32_t p: canvas.All())
                ASSERT_EQ(p, 0u) << c.what;
            }
        }
    // Index 0 needs no palette entry: only 2 reaches beyond.
    shortPalette.image.Data()[2] = 1;
    canvas.gc.Clear();
    EXPECT_EQ(ResultOf([&] { canvas.gc.DrawTexture(shortPalette, Point2<double>(0, 0), KIdentity); }), KErrorNone);
    // Index 0 draws nothing, and index 1 draws entry 1.
    EXPECT_EQ(canvas.At(0, 0), 0u);
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000FFu);
    }

TEST(Texture, NothingIsDrawnOutsideTheClip)
    {
    Canvas canvas(16, 16);
    // Judging by the expected pixels below, the rect is left, top, right and bottom, with the
    // right and bottom edges excluded.
    canvas.gc.SetClip(Rect(3, 4, 11, 9));
    canvas.gc.SetColor(Color(0xFFFFFFFF));
    Bitmap big(K8BitMonoBitmap, 40, 40, 40, nullptr);
    // 1600 bytes is the whole 40 × 40 image at full coverage.
    std::memset(big.Data(), 255, 1600);
    for (const double scale: { 0.7, 1.3 })
        {
        canvas.gc.Clear();
        // At either scale, even with the small shear, the image covers the whole clip. Every pixel
        // inside the clip must therefore be full white, and every pixel outside it untouched.
        canvas.gc.DrawTexture(ImageTexture(big), Point2<double>(-3, -2), AffineTransform(scale, 0.3, -0.2, scale, 0, 0));
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(canvas.At(x, y), x >= 3 && x < 11 && y >= 4 && y < 9 ? 0xFFFFFFFFu : 0u) << scale << " " << x << "," << y;
        }
    }

TEST(Texture, SamplesFollowTheInverseTransformEverywhere)
    {
    // Random images through random transforms (turns, shears, mirrors, scales both ways), each
    // pixel against the inverse transform worked out in floating point: the nearest byte exactly,
    // and the interpolated value within 1 of the real-valued formula. Pixels whose sample lies
    // within a hair of a pixel edge could go either way and are not compared.
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(-1, 1);
    int compared[2] = { 0, 0 };
    for (int round = 0; round < 80; round++)
        {
        // Alternately reduced images, large, and enlarged ones, small.
        const bool reduce = round % 2 == 0;
        const int width = 1 + int(random() % (reduce ? 90 : 17));
        const int height = 1 + int(random() % (reduce ? 70 : 13));
        // Row bytes exceed the width by 0 to 2, so a sampler that ignored the stride would read
        // the wrong bytes.
        Bitmap image(K8BitMonoBitmap, width, height, width + int(random() % 3), nullptr);
        for (uint64_t i = 0; i < image.ByteCount(); i++)
            image.Data()[i] = uint8_t(random() % 3 == 0 ? 0 : random());
        // Reduced scales fall in 0.35 to 0.95, and enlarged ones in 2^0.2 to 2^2.2, about 1.15 to
        // 4.6.
        const double scale = reduce ? 0.65 + 0.3 * unit(random) : std::exp2(1.2 + unit(random));
        const double angle = 3.2 * unit(random);
        AffineTransform transform(scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle), scale * std::cos(angle), 0, 0);
        transform.c += 0.2 * scale * unit(random);
        // A quarter of the transforms are mirrored by negating a.
        if (random() % 4 == 0)
            transform.a = -transform.a;
        const Point2<double> position(24 + 20 * unit(random), 24 + 20 * unit(random));

        Canvas canvas(48, 48);
        canvas.gc.SetColor(Color(0xFFFFFFFF));
        canvas.gc.SetClip(Rect(int32_t(random() % 8), int32_t(random() % 8), 40 + int32_t(random() % 9), 40 + int32_t(random() % 9)));
        canvas.gc.DrawTexture(ImageTexture(image), position, transform);

        // Folding the position into the translation gives the whole image-to-canvas map, whose
        // inverse takes a canvas pixel to its sample.
        AffineTransform full = transform;
        full.tx += position.x;
        full.ty += position.y;
        // The test's own criterion for enlargement: the product of the lengths of the two
        // transformed axes is above 1.
        const bool enlarged = std::hypot(full.a, full.b) * std::hypot(full.c, full.d) > 1;
        AffineTransform inverse = full;
        inverse.Invert();
        const Rect clip = canvas.gc.Clip();
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 48; x++)
                {
                // A pixel samples at its integer coordinate, not its centre.
                Point2<double> s(x, y);
                inverse.Transform(s);
                auto nearEdge = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
                if (nearEdge(s.x) || nearEdge(s.y))
                    continue;
                const bool inside = clip.Contains(Point(x, y)) && s.x >= 0 && s.x < width && s.y >= 0 && s.y < height;
                const uint32_t got = canvas.At(x, y);
                // White paint makes all four bytes equal, so any colour shift is caught before the
                // value check.
                ASSERT_EQ(got, Grey(got & 0xFF)) << "not grey";
                if (!inside)
                    {
                    ASSERT_EQ(got, 0u) << round << " at " << x << "," << y;
                    continue;
                    }
                const int x0 = int(std::floor(s.x));
                const int y0 = int(std::floor(s.y));
                // Reading past the last column or row clamps to it, matching the rule that an edge
                // byte is its own neighbour. RowBytes follows the padded stride.
                auto at = [&](int px, int py) { return double(image.Data()[std::min(py, height - 1) * image.RowBytes() + std::min(px, width - 1)]); };
                if (!enlarged)
                    ASSERT_EQ(got, Grey(uint32_t(at(x0, y0)))) << round << " at " << x << "," << y;
                else
                    {
                    const double fx = s.x - x0;
                    const double fy = s.y - y0;
                    const double v = (1 - fy) * (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) + fy * (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx);
                    // The context's integer arithmetic may round differently from the floored real
                    // value, so it is allowed a difference of 1.
                    ASSERT_NEAR(double(got & 0xFF), std::floor(v), 1.0) << round << " at " << x << "," << y;
                    }
                compared[enlarged]++;
                }
        }
    // These floors guard against a test that passes because nearly every pixel was skipped.
    EXPECT_GT(compared[0], 5000);
    EXPECT_GT(compared[1], 5000);
    }

TEST(Texture, BlendsOverEveryKindOfPixel)
    {
    // Images placed pixel for pixel over random pixels (empty, reserved, translucent, opaque, and
    // some of the mask colour), at every alignment and width, against the rules byte by byte.
    std::mt19937 random(22);
    auto palette = std::make_shared<Palette>(256);
    for (Color& entry: *palette)
        {
        // A third of the entries are opaque; the colour bytes never exceed the alpha, so each
        // entry is valid premultiplied.
        const uint32_t a = random() % 3 == 0 ? 255 : random() % 256;
        entry = Color(a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1));
        }
    // The mask colour is straight; pixels hold it premultiplied.
    const uint32_t maskColour = 0xC0604020;
    // Pixels are compared with the mask in its premultiplied form, so the scattered mask pixels
    // are stored that way.
    const uint32_t maskPixel = RefSource(maskColour, maskColour >> 24);
    // The paint alphas 1 and 0 probe the edges where coverage weighting can round to nothing.
    for (const uint32_t paintColour: { 0xFF3366CCu, 0x80FF8040u, 0x01FFFFFFu, 0x00FFFFFFu })
        for (const bool usePalette: { false, true })
            for (const bool masked: { false, true })
                for (int width = 1; width <= 13; width += 3)
                    {
                    Canvas canvas(24, 6);
                    canvas.Scatter(random);
                    for (int i = 0; i < 20; i++)
                        canvas.Set(int(random() % 24), int(random() % 6), maskPixel);
                    const std::vector<uint32_t> before = canvas.All();
                    Bitmap image(usePalette ? K8BitPaletteBitmap : K8BitMonoBitmap, width, 4, width, usePalette ? palette : nullptr);
                    for (int i = 0; i < width * 4; i++)
                        image.Data()[i] = uint8_t(random() % 4 == 0 ? 0 : random() % 4 == 0 ? 255 : random());
                    // The placement always keeps the width inside the 24 columns and the 4 rows
                    // inside the 6.
                    const Point at(int(random() % uint32_t(24 - width + 1)), int(random() % 3));
                    canvas.gc.SetColor(Color(paintColour));
                    // Color(0) is transparent, and a transparent mask colour masks nothing.
                    canvas.gc.SetTextureMask(masked ? Color(maskColour) : Color(0));
                    canvas.gc.DrawTexture(ImageTexture(image), Point2<double>(at.x, at.y), KIdentity);

                    const uint32_t pa = paintColour >> 24;
                    for (int y = 0; y < 6; y++)
                        for (int x = 0; x < 24; x++)
                            {
                            const uint32_t d = before[size_t(y * 24 + x)];
                            uint32_t want = d;
                            const int bx = x - at.x;
                            const int by = y - at.y;
                            // Only pixels under the image change, and a masked pixel keeps its
                            // value even there.
                            if (bx >= 0 && bx < width && by >= 0 && by < 4 && !(masked && d == maskPixel))
                                {
                                const uint32_t v = image.Data()[by * width + bx];
                                if (usePalette)
                                    {
                                    const uint32_t entry = (*palette)[v].Value();
                                    // Index 0 and entries of zero alpha leave the pixel alone.
                                    // Otherwise the entry is scaled by the paint alpha unless that
                                    // alpha is 255, then laid over the old pixel.
                                    if (v && entry >> 24)
                                        want = RefOver(pa == 255 ? entry : RefScale(entry, pa), d);
                                    }
                                else if (v == 255)
                                    want = RefOver(RefSource(paintColour, pa), d);
                                else if (v && Times(pa, v))
                                    want = RefOver(RefSource(paintColour, Times(pa, v)), d);
                                }
                            ASSERT_EQ(canvas.At(x, y), want) << std::hex << paintColour << std::dec << (usePalette ? " palette" : "")
                                                              << (masked ? " masked" : "") << " width " << width << " at " << x << "," << y;
                            }
                    }
    }
