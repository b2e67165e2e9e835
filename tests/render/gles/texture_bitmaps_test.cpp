// Rasters cut to their tile and bitmaps turned into texture byte order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/paint/bitmap.h"
#include "render/gles/texture_bitmaps.h"

using namespace HalvorineCore;

namespace {

std::vector<uint8_t> Bytes(const Bitmap& aBitmap)
    {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < aBitmap.Height(); y++)
        {
        const uint8_t* row = aBitmap.Data() + size_t(y) * size_t(aBitmap.RowBytes());
        bytes.insert(bytes.end(), row, row + 4 * aBitmap.Width());
        }
    return bytes;
    }

Bitmap ColorBitmap(int32_t aWidth, int32_t aHeight, const std::vector<uint8_t>& aBytes)
    {
    Bitmap bitmap(K32BitColorBitmap, aWidth, aHeight, 0, nullptr);
    for (int32_t y = 0; y < aHeight; y++)
        std::copy_n(aBytes.data() + 4 * size_t(y) * size_t(aWidth), 4 * aWidth, bitmap.Data() + size_t(y) * size_t(bitmap.RowBytes()));
    return bitmap;
    }

} // namespace

TEST(TextureBitmaps, CutToTile)
    {
    struct Case
        {
        const char* name;
        Rect box;
        bool kept;
        Rect cutBox;
        Rect pixels;
        };
    const Case cases[] =
        {
        { "inside", Rect(-1000, 0, 1000, 500), true, Rect(-1000, 0, 1000, 500), Rect(0, 0, 100, 50) },
        // Twice the tile's width, centred: the tile's width and the middle half of the columns.
        { "twice as wide, centred", Rect(-32768, -16384, 32768, 16384), true, Rect(-16384, -16384, 16384, 16384), Rect(25, 0, 75, 50) },
        { "over the top edge", Rect(0, 0, 100, 32768), true, Rect(0, 0, 100, 16384), Rect(0, 0, 100, 25) },
        // 16384 - 15384 of 8000 is 1/8: 12.5 pixels of 100 rounds away from zero, to 13.
        { "rounding half away from zero", Rect(-23384, 0, -15384, 100), true, Rect(-16384, 0, -15384, 100), Rect(88, 0, 100, 50) },
        { "entirely right of the tile", Rect(20000, 0, 30000, 100), false, Rect(), Rect() },
        { "entirely below the tile", Rect(0, -30000, 100, -20000), false, Rect(), Rect() },
        { "no width", Rect(5, 0, 5, 100), false, Rect(), Rect() },
        };
    for (const Case& c : cases)
        {
        TTextureCut cut;
        ASSERT_EQ(CutTextureToTile(c.box, 100, 50, cut), c.kept) << c.name;
        if (!c.kept)
            continue;
        EXPECT_EQ(cut.box, c.cutBox) << c.name;
        EXPECT_EQ(cut.pixels, c.pixels) << c.name;
        }
    }

TEST(TextureBitmaps, OpaqueColourTexture)
    {
    // Alpha, blue, green, red a pixel. Transparent pixels take the colour of an opaque right
    // neighbour, else of the pixel below; the one at the bottom left has neither.
    const uint8_t T[4] = { 0, 0, 0, 0 };
    const uint8_t A[4] = { 255, 3, 2, 1 };
    const uint8_t B[4] = { 128, 30, 20, 10 };
    std::vector<uint8_t> bytes;
    for (const uint8_t* p : { T, A, T, T, T, B })
        bytes.insert(bytes.end(), p, p + 4);
    Bitmap bitmap = ColorBitmap(3, 2, bytes);
    MakeOpaqueColorTexture(bitmap);
    EXPECT_EQ(Bytes(bitmap), (std::vector<uint8_t> { 1, 2, 3, 255,   1, 2, 3, 255,     10, 20, 30, 255,
                                                     0, 0, 0, 0,     10, 20, 30, 255,  10, 20, 30, 255 }));
    }

TEST(TextureBitmaps, Pattern)
    {
    const std::vector<uint8_t> bytes { 200, 10, 20, 30,  0, 0, 0, 0 };
    EXPECT_EQ(Bytes(PatternTexture(ColorBitmap(2, 1, bytes), Color(0xFF000000))), (std::vector<uint8_t> { 30, 20, 10, 200, 0, 0, 0, 0 }));
    // The style colour's alpha 128 roughly halves every byte, rounding halves up.
    EXPECT_EQ(Bytes(PatternTexture(ColorBitmap(2, 1, bytes), Color(0x80000000))), (std::vector<uint8_t> { 15, 10, 5, 100, 0, 0, 0, 0 }));

    // A palette bitmap becomes 32-bit colour first.
    auto palette = std::make_shared<Palette>(Palette { Color(0), Color(0xFF112233) });
    Bitmap indexed(K8BitPaletteBitmap, 2, 1, 0, palette);
    indexed.Data()[1] = 1;
    EXPECT_EQ(Bytes(PatternTexture(indexed, Color(0xFF000000))), (std::vector<uint8_t> { 0, 0, 0, 0, 0x33, 0x22, 0x11, 0xFF }));

    // So does a 24-bit bitmap (a JPEG's), which would otherwise be read as four bytes a pixel.
    Bitmap rgb(K24BitColorBitmap, 2, 1, 0, nullptr);
    const uint8_t bgr[6] = { 1, 2, 3, 4, 5, 6 };
    std::copy_n(bgr, 6, rgb.Data());
    const Bitmap pattern = PatternTexture(rgb, Color(0xFF000000));
    EXPECT_EQ(pattern.Type(), K32BitColorBitmap);
    EXPECT_EQ(Bytes(pattern), (std::vector<uint8_t> { 3, 2, 1, 255, 6, 5, 4, 255 }));

    // An 8-bit coverage pattern stays 8-bit: it is uploaded as alpha.
    Bitmap mono(K8BitMonoBitmap, 2, 1, 0, nullptr);
    EXPECT_EQ(PatternTexture(mono, Color(0xFF000000)).Type(), K8BitMonoBitmap);
    }
