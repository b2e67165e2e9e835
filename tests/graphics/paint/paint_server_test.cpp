#include "graphics/paint/paint_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace HalvorineCore;

namespace {

/** Each of the colour's four channels times m / 255, rounded as the engine rounds. */
uint32_t Scaled(uint32_t colour, uint32_t m)
    {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((colour >> shift & 0xFF) * m + 255) >> 8) << shift;
    return out;
    }

/** The index of the ramp entry that the gradient gives at (x, y). */
int EntryAt(const PaintServer& server, int x, int y)
    {
    const Color* ramp = server.Ramp();
    const Color c = server.Color(x, y);
    for (int i = 0; i < 256; i++)
        if (ramp[i] == c)
            return i;
    return -1;
    }

} // namespace

TEST(PaintServerTest, LinearGradientRunsAlongItsLineAndSpreadsBeyondIt)
    {
    CLinearGradient g(Point(0, 0), Point(255, 0), Color(0xFF000000), Color(0xFFFFFFFF));
    EXPECT_EQ(g.Color(0, 0), Color(0xFF000000));
    EXPECT_EQ(g.Color(255, 7), Color(0xFFFFFFFF));
    EXPECT_EQ(g.Ramp()[0], Color(0xFF000000));
    EXPECT_EQ(g.Texture(), nullptr);
    // Between the stops each channel is (255 × k + 255) >> 8 at entry k: the ramp is strictly increasing.
    for (int k = 1; k < 256; k++)
        EXPECT_EQ(g.Ramp()[k].Red(), (255 * k + 255) >> 8) << k;

    struct Case { SpreadMethod spread; int x; int entry; };
    const Case cases[] =
        {
        { SpreadMethod::KPad, -10, 0 }, { SpreadMethod::KReflect, -10, 9 }, { SpreadMethod::KRepeat, -10, 246 },
        { SpreadMethod::KPad, 300, 255 }, { SpreadMethod::KReflect, 300, 211 }, { SpreadMethod::KRepeat, 300, 44 },
        { SpreadMethod::KReflect, 100, 100 },
        };
    for (const Case& c: cases)
        {
        g.spread = c.spread;
        EXPECT_EQ(EntryAt(g, c.x, 0), c.entry) << int(c.spread) << " at " << c.x;
        }
    }

TEST(PaintServerTest, LinearGradientPositionsAgreeWithProjectionOntoTheLine)
    {
    // A slanted gradient: the ramp position of a pixel is its projection onto the line, in 255ths
    // of the line's length, worked out here from the geometry alone.
    const Point p1(10, 20);
    const Point p2(110, 73);   // no pixel projects exactly half-way between two entries
    CLinearGradient g(p1, p2);
    g.spread = SpreadMethod::KRepeat;
    TGradientRange ranges[256];
    for (int i = 0; i < 256; i++)
        ranges[i] = TGradientRange { i, i + 1, Color(0xFF000000 | uint32_t(i)) };
    g.SetRanges(ranges, 256);
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double length2 = dx * dx + dy * dy;
    for (int y = 0; y < 100; y += 7)
        for (int x = -20; x < 140; x += 9)
            {
            const double t = ((x - p1.x) * dx + (y - p1.y) * dy) / length2 * 255;
            EXPECT_EQ(g.Color(x, y).Red(), Round(t) & 255) << x << "," << y;
            }
    // Constant across the line.
    EXPECT_EQ(g.Color(60, 45), g.Color(60 - 53, 45 + 100));
    }

TEST(PaintServerTest, RadialGradientGrowsWithDistance)
    {
    CRadialGradient g(Point(50, 50), 51);   // 5 ramp units a pixel
    TGradientRange ranges[256];
    for (int i = 0; i < 256; i++)
        ranges[i] = TGradientRange { i, i + 1, Color(0xFF000000 | uint32_t(i)) };
    g.SetRanges(ranges, 256);
    EXPECT_EQ(g.Color(50, 50).Red(), 0);
    EXPECT_EQ(g.Color(50 + 6, 50 - 8).Red(), 50);
    EXPECT_EQ(g.Color(50 - 30, 50 + 40).Red(), 250);
    EXPECT_EQ(g.Color(50 + 1, 50 + 1).Red(), 7);       // 7.07
    EXPECT_EQ(g.Color(400, 400).Red(), 255);           // padded
    for (int r: { -3, 0, 1 })
        EXPECT_EQ(CRadialGradient(Point(0, 0), r).factor, 255) << r;
    EXPECT_EQ(CRadialGradient(Point(0, 0), 2).factor, 127.5);
    }

TEST(PaintServerTest, RampsFromStops)
    {
    struct Case
        {
        const char* name;
        std::vector<TGradientStop> stops;
        int entry;
        uint32_t want;
        };
    const Case cases[] =
        {
        { "one stop colours the whole ramp", { { 0.5, Color(0xFF123456) } }, 0, 0xFF123456 },
        { "one stop colours the whole ramp", { { 0.5, Color(0xFF123456) } }, 255, 0xFF123456 },
        // Half-transparent white: straight (128, 255, 255, 255) premultiplied by 128.
        { "half-transparent stops premultiply", { { 0, Color(0x80FFFFFF) }, { 1, Color(0x80FFFFFF) } }, 77, 0x80808080 },
        { "transparent stops give 0", { { 0, Color(0x00FFFFFF) }, { 1, Color(0x00FFFFFF) } }, 3, 0 },
        // Opaque red fading to transparent red: alpha steps down, and red premultiplied follows it.
        { "fade premultiplies entry by entry", { { 0, Color(0xFF0000FF) }, { 1, Color(0x000000FF) } }, 64,
          0xC00000C0 },
        // An offset outside 0 to 1 ends its stretch at the ramp's end, like 1 would.
        { "offset 1.2 ends at 256", { { 0, Color(0xFF000000) }, { 1.2, Color(0xFFFFFFFF) } }, 128, 0xFF808080 },
        { "offset -0.1 ends at 256", { { 0, Color(0xFF000000) }, { -0.1, Color(0xFFFFFFFF) } }, 128, 0xFF808080 },
        { "NaN ends at 256", { { 0, Color(0xFF000000) }, { std::nan(""), Color(0xFFFFFFFF) } }, 255, 0xFFFFFFFF },
        // Before the first stop its colour, after the last the last colour.
        { "first colour before the first stop", { { 0.25, Color(0xFF0000FF) }, { 0.75, Color(0xFFFF0000) } }, 63, 0xFF0000FF },
        { "last colour after the last stop", { { 0.25, Color(0xFF0000FF) }, { 0.75, Color(0xFFFF0000) } }, 192, 0xFFFF0000 },
        // Halfway between: u = 128, so blue rises by (255 × 128 + 255) >> 8 = 128 and red falls by 127.
        { "halfway between two stops", { { 0.25, Color(0xFF0000FF) }, { 0.75, Color(0xFFFF0000) } }, 128, 0xFF800080 },
        };
    for (const Case& c: cases)
        {
        CRampGradient g;
        g.SetStops(c.stops.data(), unsigned(c.stops.size()));
        EXPECT_EQ(g.Ramp()[c.entry].Value(), c.want) << c.name << ", entry " << c.entry;
        EXPECT_EQ(g.Color(c.entry + 512, 9).Value(), c.want) << c.name;
        }

    // No stops leave the ramp alone; ranges clamp to it and overwrite stops.
    CRampGradient g;
    g.SetStops(nullptr, 0);
    EXPECT_EQ(g.Ramp()[100], Color());
    const TGradientRange ranges[] = { { -5, 300, Color(0x80FFFFFF) }, { 10, 12, Color(0xFF00FF00) }, { 20, 10, Color(0xFFFFFFFF) } };
    g.SetRanges(ranges, 3);
    for (int i: { 0, 9, 12, 255 })
        EXPECT_EQ(g.Ramp()[i], Color(0x80808080)) << i;
    EXPECT_EQ(g.Ramp()[10], Color(0xFF00FF00));
    EXPECT_EQ(g.Ramp()[11], Color(0xFF00FF00));
    }

TEST(PaintServerTest, BlendedGradientsAreRecolouredCopies)
    {
    CLinearGradient g(Point(0, 0), Point(100, 0), Color(0xFF000000), Color(0xFFFFFFFF));
    g.id = String("fade");
    g.spread = SpreadMethod::KReflect;
    const std::shared_ptr<PaintServer> copy = g.Blended(Color(0xFF0000FF));
    auto* blended = dynamic_cast<CLinearGradient*>(copy.get());
    ASSERT_NE(blended, nullptr);
    EXPECT_EQ(blended->id, String("fade"));
    EXPECT_EQ(blended->spread, SpreadMethod::KReflect);
    EXPECT_EQ(blended->transform, g.transform);
    for (int i = 0; i < 256; i++)
        {
        Color want = g.Ramp()[i];
        want.Blend(Color(0xFF0000FF));
        EXPECT_EQ(blended->Ramp()[i], want) << i;
        }
    EXPECT_EQ(g.Ramp()[255], Color(0xFFFFFFFF));
    EXPECT_NE(dynamic_cast<CRadialGradient*>(CRadialGradient(Point(1, 2), 5).Blended(Color()).get()), nullptr);
    EXPECT_NE(dynamic_cast<CRampGradient*>(CRampGradient().Blended(Color()).get()), nullptr);
    }

TEST(PaintServerTest, PatternRepeatsItsBitmapFromTheOffset)
    {
    auto bitmap = std::make_shared<Bitmap>(K32BitColorBitmap, 3, 2, 12, nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            Write32BitPixel(bitmap->Data() + y * 12 + x * 4, Color(0xFF000000 | uint32_t(10 * y + x)));
    Pattern pattern(bitmap, 1, 0);
    EXPECT_EQ(pattern.Color(2, 0).Value(), 0xFF000000u);
    // Every pixel, to the left of and above the origin too, is the bitmap's at the offset position
    // reduced by a true modulo.
    for (int y = -5; y < 5; y++)
        for (int x = -7; x < 7; x++)
            {
            const int bx = ((x + 1) % 3 + 3) % 3;
            const int by = (y % 2 + 2) % 2;
            EXPECT_EQ(pattern.Color(x, y).Value(), 0xFF000000u | uint32_t(10 * by + bx)) << x << "," << y;
            }
    EXPECT_EQ(pattern.Texture(), bitmap.get());

    const std::shared_ptr<PaintServer> copy = pattern.Blended(Color(0xFF0000FF));
    EXPECT_EQ(copy->Texture(), bitmap.get());
    EXPECT_EQ(copy->Color(5, 3), pattern.Color(5, 3));

    EXPECT_EQ(Pattern(std::make_shared<Bitmap>(), 1, 1).Color(4, 4), Color());
    EXPECT_EQ(Pattern(nullptr, 0, 0).Color(0, 0), Color());
    }

TEST(PaintServerTest, HachureRampDriftsAgainstItsInterval)
    {
    const uint32_t c = 0xFF0000FF;
    CHachure h(Color(c), 1, 4, 0);
    const uint32_t colours[] = { c, 0, 0, 0, Scaled(c, 251), Scaled(c, 4), 0, 0, Scaled(c, 247) };
    // Columns 0 to 8 fall on entries 0, 64, 128, 191, 255, 63, 127, 190 and 254.
    for (int x = 0; x <= 8; x++)
        EXPECT_EQ(h.Color(x, 13).Value(), colours[x]) << x;
    EXPECT_EQ(h.Ramp(), nullptr);
    ASSERT_NE(h.HachureParam(), nullptr);
    EXPECT_EQ(h.HachureParam()->interval, 4);

    // Lines at least an interval and a pixel wide cover everything.
    CHachure solid(Color(0x80FFFFFF), 5, 4, 0.3);
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x++)
            EXPECT_EQ(solid.Color(x, y), Color(0x80808080)) << x << "," << y;

    // Turned a quarter, the lines run across y instead of x.
    CHachure turned(Color(c), 1, 4, std::numbers::pi / 2);
    for (int i = 0; i <= 8; i++)
        EXPECT_EQ(turned.Color(5, i).Value(), colours[i]) << i;

    // Tiny and broken intervals do not hang or fault; lines wider than a tiny interval overlap into full cover.
    EXPECT_EQ(CHachure(Color(c), 0.25e-6, 1e-6, 0).Color(3, 3).Alpha(), 64);
    EXPECT_EQ(CHachure(Color(c), 2, 1e-9, 0).Color(3, 3).Value(), c);
    EXPECT_EQ(CHachure(Color(c), 1, 0, 0).Color(3, 3), Color());
    EXPECT_EQ(CHachure(Color(c), 1, std::nan(""), 0).Color(3, 3), Color());
    }

TEST(PaintServerTest, HachureTileRepeatsTheLinesSeamlessly)
    {
    const double degrees = std::numbers::pi / 180;
    struct Case { double angle; int dx; int dy; };
    // Lines with normal (cos θ, sin θ) run along (-sin θ, cos θ): stepping that way keeps the colour.
    const Case cases[] = { { 0, 0, 1 }, { 90 * degrees, 1, 0 }, { 45 * degrees, -1, 1 }, { 135 * degrees, 1, 1 },
                           { -45 * degrees, 1, 1 }, { 180 * degrees, 0, 1 } };
    for (const Case& c: cases)
        {
        CHachure h(Color(0xFF0000FF), 1.5, 6, c.angle);
        const Bitmap* tile = h.Texture();
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(h.Texture(), tile);
        ASSERT_EQ(tile->Type(), K32BitColorBitmap);
        const int w = tile->Width();
        const int hgt = tile->Height();
        auto at = [&](int x, int y)
            {
            const uint8_t* p = tile->Data() + ((y % hgt + hgt) % hgt) * tile->RowBytes() + ((x % w + w) % w) * 4;
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            };
        // Along the lines, across the tile's edges as well, nothing changes.
        double alpha = 0;
        for (int y = 0; y < hgt; y++)
            for (int x = 0; x < w; x++)
                {
                ASSERT_EQ(at(x, y), at(x + c.dx, y + c.dy)) << c.angle / degrees << " at " << x << "," << y;
                alpha += at(x, y) >> 24;
                }
        // The lines cover about width / interval of the tile.
        EXPECT_NEAR(alpha / 255 / (w * hgt), 1.5 / 6, 0.03) << c.angle / degrees;
        }

    // Red, green, blue, alpha in memory: the upload order of textures.
    CHachure h(Color(0xFF3020F0), 100, 8, 0);
    const uint8_t* p = h.Texture()->Data();
    EXPECT_EQ(p[0], 0xF0);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x30);
    EXPECT_EQ(p[3], 0xFF);
    }

TEST(PaintServerTest, BlendedHachureRecoloursItsLinesAndRemakesItsTile)
    {
    CHachure h(Color(0xFF000000), 2, 8, 0.5);
    h.id = String("hatch");
    const Bitmap* tile = h.Texture();
    const std::shared_ptr<PaintServer> copy = h.Blended(Color(0xFFFFFFFF));
    EXPECT_EQ(copy->id, String("hatch"));
    EXPECT_EQ(copy->HachureParam()->color, Color(0xFFFFFFFF));
    EXPECT_EQ(h.HachureParam()->color, Color(0xFF000000));
    EXPECT_EQ(copy->Color(0, 0), Color(0xFFFFFFFF));
    EXPECT_EQ(h.Color(0, 0), Color(0xFF000000));
    const Bitmap* copyTile = copy->Texture();
    EXPECT_NE(copyTile, tile);
    EXPECT_EQ(copyTile->Data()[0], 0xFF);
    EXPECT_EQ(tile->Data()[0], 0);
    }
