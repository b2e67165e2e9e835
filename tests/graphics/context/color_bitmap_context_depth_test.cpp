#include "graphics/context/color_bitmap_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "graphics/context/image_texture.h"
#include "graphics/context/pixel_canvas.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "support/contours.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using HalvorineTest::ImageTexture;
using HalvorineTest::Canvas;
using HalvorineTest::ResultOf;

namespace {

constexpr int KFree = CLabelGraphicsContext::KFree;
constexpr int KOccupied = CLabelGraphicsContext::KOccupied;
constexpr int KOutside = CLabelGraphicsContext::KOutside;

Outline Polygon(std::initializer_list<Point2<double>> pixels)
    {
    Outline path;
    path.AppendContour() = HalvorineTest::PixelContour(pixels, true);
    return path;
    }

/** An 8-bit coverage bitmap, a glyph of a label: a filled box with soft edges. */
Bitmap LabelBitmap(int width, int height)
    {
    Bitmap b(K8BitMonoBitmap, width, height, width, nullptr);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            b.Data()[y * width + x] = x == 0 || y == 0 || x == width - 1 || y == height - 1 ? 64 : 255;
    return b;
    }

/** The pixels that filling a path touches inside a clip, from the rasteriser itself. */
class TouchedRaster final: public MRaster
    {
    public:
    TouchedRaster(int width, int height, const Rect& clip): touched(size_t(width * height), false), m_clip(clip), m_width(width) { }
    void DrawSpan(int y, int count, const TRasterSpan* spans) override
        {
        for (int i = 0; i < count; i++)
            for (int x = spans[i].x; x < spans[i].x + spans[i].length; x++)
                touched[size_t(y * m_width + x)] = true;
        }
    Rect Clip() const override { return m_clip; }

    std::vector<bool> touched;

    private:
    Rect m_clip;
    int m_width;
    };

} // namespace

TEST(LabelDepth, EmptyBitmapCollidesWithNothingButDepthZero)
    {
    Canvas canvas(32, 24);
    EXPECT_EQ(canvas.gc.LabelHandler(), nullptr);
    std::vector<Bitmap> bitmaps;
    bitmaps.emplace_back(K1BitMonoBitmap, 9, 5, 0, nullptr);
    bitmaps.emplace_back(K8BitMonoBitmap, 9, 5, 0, nullptr);
    bitmaps.emplace_back(K8BitPaletteBitmap, 9, 5, 0, std::make_shared<Palette>(2, Color(0xFFFFFFFF)));
    bitmaps.emplace_back(K24BitColorBitmap, 9, 5, 0, nullptr);
    bitmaps.emplace_back(K32BitColorBitmap, 9, 5, 0, nullptr);
    for (Bitmap& b: bitmaps)
        {
        std::memset(b.Data(), 0xFF, size_t(b.ByteCount()));
        EXPECT_EQ(canvas.gc.TestBitmap(b, Point(3, 4), false), KFree) << b.Type();
        }
    const ImageTexture texture(LabelBitmap(10, 6));
    EXPECT_EQ(canvas.gc.TestTexture(texture, Point2<double>(5, 5), AffineTransform(0.8, 0.6, -0.6, 0.8, 0, 0), false), KFree);
    const Outline square = Polygon({ { 2, 2 }, { 30, 2 }, { 30, 20 }, { 2, 20 } });
    for (const unsigned z: { 1u, 7u, 255u, 1000u })
        {
        EXPECT_EQ(canvas.gc.TestRectZ(Rect(0, 0, 32, 24), false, z), KFree) << z;
        EXPECT_EQ(canvas.gc.TestShapeZ(square, z), KFree) << z;
        }
    // Depth 0 finds every pixel taken, and marks nothing.
    EXPECT_EQ(canvas.gc.TestRectZ(Rect(5, 5, 6, 6), false, 0), KOccupied);
    EXPECT_EQ(canvas.gc.TestShapeZ(square, 0), KOccupied);
    EXPECT_EQ(canvas.gc.TestRectZ(Rect(5, 5, 6, 6), false, 256), KOccupied);   // the low byte
    canvas.gc.DrawRectZ(Rect(0, 0, 32, 24), 0);
    canvas.gc.DrawShapeZ(square, 256);
    for (const uint32_t p: canvas.All())
        ASSERT_EQ(p, 0u);

    const Bitmap grey16(K16BitMonoBitmap, 2, 2, 0, nullptr);
    EXPECT_EQ(ResultOf([&] { canvas.gc.TestBitmap(grey16, Point(1, 1), false); }), KErrorUnimplemented);
    }

TEST(LabelDepth, ReservationsBlockTheSameDepthOrHigher)
    {
    Canvas canvas(20, 20);
    const Rect r(4, 5, 12, 9);
    canvas.gc.DrawRectZ(r, 5);
    EXPECT_EQ(canvas.At(4, 5), 5u);
    EXPECT_EQ(canvas.At(11, 8), 5u);
    EXPECT_EQ(canvas.At(12, 8), 0u);
    EXPECT_EQ(canvas.gc.TestRectZ(r, true, 5), KOccupied);
    EXPECT_EQ(canvas.gc.TestRectZ(r, true, 3), KOccupied);
    EXPECT_EQ(canvas.gc.TestRectZ(r, true, 6), KFree);
    EXPECT_EQ(canvas.gc.TestRectZ(Rect(12, 5, 20, 9), true, 1), KFree);

    // A shallower mark keeps the deeper one; a deeper one replaces it.
    canvas.gc.DrawRectZ(r, 3);
    EXPECT_EQ(canvas.At(6, 6), 5u);
    canvas.gc.DrawRectZ(Rect(4, 5, 5, 6), 9 + 256);   // the low byte
    EXPECT_EQ(canvas.At(4, 5), 9u);
    EXPECT_EQ(canvas.At(5, 5), 5u);

    // Shapes compare the whole depth: above 255 only drawn pixels count.
    const Outline over = Polygon({ { 3, 3 }, { 8, 3 }, { 8, 10 }, { 3, 10 } });
    EXPECT_EQ(canvas.gc.TestShapeZ(over, 9), KOccupied);
    EXPECT_EQ(canvas.gc.TestShapeZ(over, 10), KFree);
    EXPECT_EQ(canvas.gc.TestShapeZ(over, 256 + 5), KFree);

    // Drawing over a reservation replaces it, and the drawn pixel is taken at every depth.
    canvas.gc.SetColor(Color(0x01000000));
    canvas.gc.DrawRect(Rect(6, 6, 7, 7));
    EXPECT_EQ(canvas.At(6, 6) >> 24, 1u);
    EXPECT_EQ(canvas.gc.TestShapeZ(over, 1000), KOccupied);
    EXPECT_EQ(canvas.gc.TestRectZ(Rect(6, 6, 7, 7), false, 255), KOccupied);
    // ...and a later mark leaves it alone.
    canvas.gc.DrawRectZ(r, 200);
    EXPECT_EQ(canvas.At(6, 6) >> 24, 1u);
    EXPECT_EQ(canvas.At(7, 6), 200u);
    }

TEST(LabelDepth, RectanglesLeavingTheBitmap)
    {
    Canvas canvas(10, 8);
    canvas.Set(9, 7, 0xFF000000);
    struct Case { Rect rect; int unclipped; int clipped; };
    const Case cases[] = {
        { Rect(5, 4, 11, 8), KOutside, KOccupied },    // one pixel beyond the right
        { Rect(5, 4, 10, 9), KOutside, KOccupied },    // one beyond the bottom
        { Rect(-1, 0, 9, 8), KOutside, KFree },        // the drawn pixel is not inside
        { Rect(0, -3, 3, 3), KOutside, KFree },
        { Rect(5, 4, 10, 8), KOccupied, KOccupied },
        { Rect(20, 20, 30, 30), KOutside, KFree },     // wholly outside: nothing left to test
        };
    for (const Case& c: cases)
        {
        EXPECT_EQ(canvas.gc.TestRectZ(c.rect, false, 1), c.unclipped) << c.rect.min.x << "," << c.rect.min.y;
        EXPECT_EQ(canvas.gc.TestRectZ(c.rect, true, 1), c.clipped) << c.rect.min.x << "," << c.rect.min.y;
        }
    }

TEST(LabelDepth, BitmapsCollideOnlyWhereTheirPixelsAreSet)
    {
    // A drawn pixel at (6, 3) and a reservation at (9, 3); everything else empty.
    Canvas canvas(16, 8);
    canvas.Set(6, 3, 0x80000080);
    canvas.Set(9, 3, 0x00000002);

    // A 1-bit row at (4, 3) whose bits 0 and 3 are set: both land on empty pixels, while its
    // clear bit 2 lies over the drawn one and bit 5 over the reservation.
    Bitmap bits(K1BitMonoBitmap, 8, 1, 1, nullptr);
    bits.Data()[0] = 0x90;
    EXPECT_EQ(canvas.gc.TestBitmap(bits, Point(4, 3), false), KFree);
    bits.Data()[0] = 0xB0;   // bit 2 set
    EXPECT_EQ(canvas.gc.TestBitmap(bits, Point(4, 3), false), KOccupied);
    bits.Data()[0] = 0x04;   // bit 5 set: a reservation of any depth collides
    EXPECT_EQ(canvas.gc.TestBitmap(bits, Point(4, 3), false), KOccupied);
    // Bits past the first byte.
    Bitmap wide(K1BitMonoBitmap, 12, 1, 2, nullptr);
    wide.Data()[1] = 0x40;   // column 9
    EXPECT_EQ(canvas.gc.TestBitmap(wide, Point(0, 3), false), KOccupied);
    EXPECT_EQ(canvas.gc.TestBitmap(wide, Point(1, 3), false), KFree);

    // One pixel per kind over the drawn pixel, the others of the row clear.
    auto over = [](BitmapType type, std::shared_ptr<Palette> palette)
        {
        Bitmap b(type, 3, 1, 0, std::move(palette));
        std::memset(b.Data() + BitsPerPixel(type) / 8, 0x01, size_t(BitsPerPixel(type) / 8));
        return b;
        };
    for (const BitmapType type: { K8BitMonoBitmap, K8BitPaletteBitmap, K32BitColorBitmap })
        {
        const Bitmap b = over(type, type == K8BitPaletteBitmap ? std::make_shared<Palette>(2) : nullptr);
        EXPECT_EQ(canvas.gc.TestBitmap(b, Point(5, 3), false), KOccupied) << type;
        EXPECT_EQ(canvas.gc.TestBitmap(b, Point(4, 3), false), KFree) << type;
        EXPECT_EQ(canvas.gc.TestBitmap(b, Point(8, 3), false), KOccupied) << type;   // the reservation
        }
    // A 24-bit bitmap is opaque everywhere.
    const Bitmap rgb(K24BitColorBitmap, 2, 2, 0, nullptr);
    EXPECT_EQ(canvas.gc.TestBitmap(rgb, Point(5, 2), false), KOccupied);
    EXPECT_EQ(canvas.gc.TestBitmap(rgb, Point(7, 2), false), KFree);

    // Leaving the bitmap: 2, unless cut to it.
    Bitmap block(K8BitMonoBitmap, 4, 4, 4, nullptr);
    std::memset(block.Data(), 0xFF, 16);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(13, 2), false), KOutside);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(13, 2), true), KFree);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(-2, 0), true), KFree);
    canvas.Set(0, 0, 0xFF000000);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(-2, -2), false), KOutside);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(-2, -2), true), KOccupied);
    EXPECT_EQ(canvas.gc.TestBitmap(block, Point(100, 100), true), KFree);
    }

TEST(LabelDepth, ShapesMarkAndTestEveryPixelTheyTouch)
    {
    // A triangle with soft edges: every pixel of any coverage inside the clip is marked, no other.
    Canvas canvas(40, 30);
    canvas.gc.SetClip(Rect(0, 0, 30, 30));
    const Outline triangle = Polygon({ { 3.3, 2.7 }, { 36.2, 11.1 }, { 9.6, 27.4 } });
    TouchedRaster touched(40, 30, canvas.gc.Clip());
    canvas.engine->Rasteriser().Render(triangle, touched);
    canvas.gc.DrawShapeZ(triangle, 77);
    int marked = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            {
            ASSERT_EQ(canvas.At(x, y), touched.touched[size_t(y * 40 + x)] ? 77u : 0u) << x << "," << y;
            marked += canvas.At(x, y) != 0;
            }
    EXPECT_GT(marked, 200);

    // A sliver touching one marked pixel at its edge collides; the same sliver one pixel further does not.
    int edgeX = 0;
    while (canvas.At(edgeX, 15) == 0)
        edgeX++;
    const double x = edgeX;
    EXPECT_EQ(canvas.gc.TestShapeZ(Polygon({ { x - 3, 15.2 }, { x + 0.1, 15.2 }, { x + 0.1, 15.8 }, { x - 3, 15.8 } }), 77), KOccupied);
    EXPECT_EQ(canvas.gc.TestShapeZ(Polygon({ { x - 3, 15.2 }, { x - 0.1, 15.2 }, { x - 0.1, 15.8 }, { x - 3, 15.8 } }), 77), KFree);
    EXPECT_EQ(canvas.gc.TestShapeZ(triangle, 78), KFree);
    }

TEST(LabelDepth, TexturesTestTheirQuadrilateralAtDepthOne)
    {
    Canvas canvas(40, 40);
    ImageTexture texture(LabelBitmap(10, 4));
    // Turned by 90 degrees about the origin and moved to (20, 10): x from 16 to 20, y from 10 to 20.
    const AffineTransform turn(0, 1, -1, 0, 0, 0);
    const Point2<double> at(20, 10);
    canvas.gc.DrawRectZ(Rect(21, 10, 30, 20), 255);   // beside it
    canvas.gc.DrawRectZ(Rect(10, 21, 20, 30), 255);   // below it
    EXPECT_EQ(canvas.gc.TestTexture(texture, at, turn, false), KFree);
    canvas.gc.DrawRectZ(Rect(17, 15, 18, 16), 1);     // under it, as shallow as can be
    EXPECT_EQ(canvas.gc.TestTexture(texture, at, turn, false), KOccupied);

    // Corners beyond the bitmap: 2, unless cut.
    Canvas small(18, 40);
    EXPECT_EQ(small.gc.TestTexture(texture, at, turn, false), KOutside);
    EXPECT_EQ(small.gc.TestTexture(texture, at, turn, true), KFree);
    EXPECT_EQ(small.gc.TestTexture(texture, Point2<double>(-1e12, 1e12), turn, true), KFree);
    small.gc.DrawRectZ(Rect(17, 12, 18, 13), 1);
    EXPECT_EQ(small.gc.TestTexture(texture, at, turn, true), KOccupied);

    // The texture's bounds decide, not its image.
    texture.bounds = Rect(0, 0, 2, 2);
    EXPECT_EQ(canvas.gc.TestTexture(texture, at, turn, false), KFree);
    }

TEST(LabelDepth, ALabelOverAnotherIsRefusedOneBesideItIsPlacedAndMarked)
    {
    // Label placement as it goes: test, then draw what was accepted and reserve a margin round it.
    Canvas canvas(64, 48);
    canvas.gc.SetColor(Color(0xFF202020));
    const Bitmap label = LabelBitmap(20, 8);
    const Point first(10, 10);
    ASSERT_EQ(canvas.gc.TestBitmap(label, first, false), KFree);
    canvas.gc.DrawBitmap(label, first);
    canvas.gc.DrawRectZ(Rect(first.x - 2, first.y - 2, first.x + 22, first.y + 10), 1);

    // Bitmaps: over the first is refused, in its margin too; beside it is accepted.
    EXPECT_EQ(canvas.gc.TestBitmap(label, Point(25, 14), false), KOccupied);
    EXPECT_EQ(canvas.gc.TestBitmap(label, Point(31, 10), false), KOccupied);   // the margin
    const Point beside(33, 10);
    ASSERT_EQ(canvas.gc.TestBitmap(label, beside, false), KFree);
    canvas.gc.DrawBitmap(label, beside);
    canvas.gc.DrawRectZ(Rect(beside.x - 2, beside.y - 2, beside.x + 22, beside.y + 10), 1);
    EXPECT_EQ(canvas.gc.TestBitmap(label, Point(40, 12), false), KOccupied);

    // Shapes: a label box over the second is refused; one below both is accepted and marked.
    const Outline overSecond = Polygon({ { 45.5, 14.5 }, { 60.5, 14.5 }, { 60.5, 22.5 }, { 45.5, 22.5 } });
    EXPECT_EQ(canvas.gc.TestShapeZ(overSecond, 1), KOccupied);
    const Outline below = Polygon({ { 12.5, 25.5 }, { 50.5, 25.5 }, { 50.5, 33.5 }, { 12.5, 33.5 } });
    ASSERT_EQ(canvas.gc.TestShapeZ(below, 1), KFree);
    canvas.gc.DrawShape(below);
    canvas.gc.DrawShapeZ(Polygon({ { 10.5, 23.5 }, { 52.5, 23.5 }, { 52.5, 35.5 }, { 10.5, 35.5 } }), 1);
    EXPECT_EQ(canvas.gc.TestShapeZ(Polygon({ { 20, 34.8 }, { 30, 34.8 }, { 30, 40 }, { 20, 40 } }), 1), KOccupied);
    EXPECT_EQ(canvas.gc.TestShapeZ(Polygon({ { 20, 36 }, { 30, 36 }, { 30, 40 }, { 20, 40 } }), 1), KFree);
    // Clearing the bitmap frees everything.
    canvas.gc.Clear();
    EXPECT_EQ(canvas.gc.TestBitmap(label, Point(25, 14), false), KFree);
    EXPECT_EQ(canvas.gc.TestShapeZ(below, 1), KFree);
    }
