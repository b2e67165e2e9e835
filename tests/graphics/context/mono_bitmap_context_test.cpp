#include "graphics/context/mono_bitmap_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "support/contours.h"

using namespace HalvorineCore;
using HalvorineTest::PixelContour;

namespace {

// The grey rules written out from their definitions, sharing no code with the context.

int RefLerp(int d, int g, int a) { return d + ((a * (g - d) + 255) >> 8); }
int RefGrey(uint32_t c) { return int(((c & 0xFF) * 77 + (c >> 8 & 0xFF) * 150 + (c >> 16 & 0xFF) * 29) >> 8); }

/** What a fill at coverage c leaves on byte d. */
int RefFill(const HalvorineCore::Paint& paint, int c, int x, int y, int d)
    {
    if (paint.server)
        {
        const uint32_t colour = paint.server->Color(x, y).Value();
        const int a = int(((colour >> 24) * uint32_t(c) + 255) >> 8);
        return a == 255 ? RefGrey(colour) : RefLerp(d, RefGrey(colour), a);
        }
    const int alpha = int(paint.color.Alpha());
    if (alpha == 255 && c == 255)
        return RefGrey(paint.color.Value());
    return RefLerp(d, RefGrey(paint.color.Value()), (alpha * c + 255) >> 8);
    }

/** The coverage of every pixel a fill touches, from the rasteriser itself. */
class CoverageRaster final: public MRaster
    {
    public:
    CoverageRaster(int width, int height, const Rect& clip): coverage(size_t(width) * size_t(height)), m_clip(clip), m_width(width) { }
    void DrawSpan(int y, int count, const TRasterSpan* spans) override
        {
        for (int i = 0; i < count; i++)
            for (int x = spans[i].x; x < spans[i].x + spans[i].length; x++)
                coverage[size_t(y) * size_t(m_width) + size_t(x)] = uint8_t(spans[i].coverage);
        }
    Rect Clip() const override { return m_clip; }

    std::vector<uint8_t> coverage;

    private:
    Rect m_clip;
    int m_width;
    };

/** A paint server of fixed colours that vary with the pixel, alpha included. */
class CheckerServer final: public PaintServer
    {
    public:
    HalvorineCore::Color Color(int x, int y) const override
        {
        static const uint32_t colours[4] = { 0xFFFFFFFF, 0x80400000, 0xFF0000FF, 0x20102030 };
        return HalvorineCore::Color(colours[(x + 2 * y) & 3]);
        }
    const HalvorineCore::Bitmap* Texture() override { return nullptr; }
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color) const override { return nullptr; }
    };

Outline Polygon(std::initializer_list<Point2<double>> pixels, bool closed = true)
    {
    Outline path;
    path.AppendContour() = PixelContour(pixels, closed);
    return path;
    }

/** A star, a circle of cubic curves and a contour winding the other way across both. */
Outline Shapes()
    {
    Outline path = Polygon({ { 20, 2 }, { 25, 15 }, { 38, 15 }, { 27, 23 }, { 31, 36 }, { 20, 28 }, { 9, 36 }, { 13, 23 }, { 2, 15 }, { 15, 15 } });
    path.AppendContour().MakeCircle(30 * 64 + 17, 30 * 64 + 5, 9.3 * 64);
    path.AppendContour() = PixelContour({ { 5.5, 30.2 }, { 35.5, 30.2 }, { 35.5, 5.2 }, { 5.5, 5.2 } }, true);
    return path;
    }

/** A closed saw blade along a row: one tooth a pixel, each crossing the row twice. */
Outline SawBlade(int teeth)
    {
    Outline path;
    Contour& c = path.AppendContour();
    c.SetClosed(true);
    for (int i = 0; i < teeth; i++)
        {
        c.AppendPointEvenIfSame(OutlinePoint(i * 64, 0));
        c.AppendPointEvenIfSame(OutlinePoint(i * 64 + 32, 128));
        }
    c.AppendPointEvenIfSame(OutlinePoint(teeth * 64, 0));
    c.AppendPointEvenIfSame(OutlinePoint(teeth * 64, -64));
    c.AppendPointEvenIfSame(OutlinePoint(0, -64));
    return path;
    }

std::vector<uint8_t> Bytes(const Bitmap& b) { return std::vector<uint8_t>(b.Data(), b.Data() + b.ByteCount()); }

std::vector<uint8_t> Alphas(const Bitmap& b)
    {
    std::vector<uint8_t> alphas;
    for (uint64_t i = 0; i < b.ByteCount(); i += 4)
        alphas.push_back(Read32BitPixel(b.Data() + i).Alpha());
    return alphas;
    }

class MonoTest: public ::testing::Test
    {
    protected:
    std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    };

} // namespace

TEST_F(MonoTest, OwnsAGreyBitmapOfOneBytePerPixel)
    {
    C8BitMonoBitmapGraphicsContext none(engine, 0, -3);
    EXPECT_EQ(none.Bounds(), Rect(0, 0, 1, 1));
    C8BitMonoBitmapGraphicsContext gc(engine, 7, 3);
    ASSERT_NE(gc.Bitmap(), nullptr);
    EXPECT_EQ(gc.Bitmap()->Type(), K8BitMonoBitmap);
    EXPECT_EQ(gc.Bitmap()->RowBytes(), 7);
    EXPECT_EQ(Bytes(*gc.Bitmap()), std::vector<uint8_t>(21, 0));
    }

TEST_F(MonoTest, GreyLevelsAndLerping)
    {
    EXPECT_EQ(C8BitMonoBitmapGraphicsContext::Luminance(Color(0xFF0000FF)), 76);
    EXPECT_EQ(C8BitMonoBitmapGraphicsContext::Luminance(Color(0xFFFFFFFF)), 255);
    // Moving 255 to 0 by 255 leaves 1; so full coverage in an opaque paint sets the level instead.
    EXPECT_EQ(C8BitMonoBitmapGraphicsContext::Lerp(255, 0, 255), 1);
    C8BitMonoBitmapGraphicsContext gc(engine, 4, 4);
    gc.DrawRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(gc.Bitmap()->Data()[5], 0);   // opaque black
    gc.SetColor(Color(0xFF0000FF));
    gc.DrawShape(Polygon({ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } }));
    EXPECT_EQ(gc.Bitmap()->Data()[5], 76);
    gc.SetColor(Color(0xFF000000));
    gc.DrawShape(Polygon({ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } }));
    EXPECT_EQ(gc.Bitmap()->Data()[5], 0);

    // White at alpha 128 twice: 0, 128, 192.
    gc.SetColor(Color(0x80FFFFFF));
    gc.DrawShape(Polygon({ { 1, 1 }, { 3, 1 }, { 3, 3 }, { 1, 3 } }));
    EXPECT_EQ(gc.Bitmap()->Data()[5], 128);
    gc.DrawShape(Polygon({ { 1, 1 }, { 3, 1 }, { 3, 3 }, { 1, 3 } }));
    EXPECT_EQ(gc.Bitmap()->Data()[5], 192);
    EXPECT_EQ(gc.Bitmap()->Data()[0], 0);
    }

TEST_F(MonoTest, FillsMatchTheColourContextsAlpha)
    {
    // The same shapes and strokes drawn in white into both contexts: every grey byte is the alpha
    // the colour context gives the pixel.
    const auto draw = [](GraphicsContext& gc, int item)
        {
        CircularPen pen;
        pen.width = 2.6 + item;
        pen.lineJoin = item % 3;
        pen.lineCap = item % 3;
        gc.SetPen(pen);
        if (item == 0)
            gc.DrawShape(Shapes());
        else
            gc.DrawStroke(Polygon({ { 3, 40 }, { 20, 4.5 }, { 41.3, 38 }, { 35, 2 } }, item == 2));
        };
    for (const uint32_t colour: { 0xFFFFFFFFu, 0x80FFFFFFu, 0x05FFFFFFu, 0x9AFFFFFFu })
        for (int item = 0; item < 3; item++)
            {
            C8BitMonoBitmapGraphicsContext grey(engine, 44, 44);
            C32BitColorBitmapGraphicsContext full(engine, 44, 44);
            for (GraphicsContext* gc: { static_cast<GraphicsContext*>(&grey), static_cast<GraphicsContext*>(&full) })
                {
                gc->SetColor(Color(colour));
                gc->SetClip(Rect(1, 2, 43, 41));
                draw(*gc, item);
                }
            const std::vector<uint8_t> bytes = Bytes(*grey.Bitmap());
            EXPECT_EQ(bytes, Alphas(*full.Bitmap())) << std::hex << colour << std::dec << " item " << item;
            EXPECT_GT(bytes.size() - size_t(std::count(bytes.begin(), bytes.end(), 0)), 100u);
            }

    // Over earlier drawing the two blends round differently (d moved towards 255 by a, against
    // a + d weighted by 255 - a): by 1 at most for one layer over another.
    C8BitMonoBitmapGraphicsContext grey(engine, 44, 44);
    C32BitColorBitmapGraphicsContext full(engine, 44, 44);
    for (GraphicsContext* gc: { static_cast<GraphicsContext*>(&grey), static_cast<GraphicsContext*>(&full) })
        {
        gc->SetColor(Color(0xB0FFFFFF));
        draw(*gc, 0);
        gc->SetColor(Color(0x60FFFFFF));
        draw(*gc, 1);
        }
    const std::vector<uint8_t> bytes = Bytes(*grey.Bitmap());
    const std::vector<uint8_t> alphas = Alphas(*full.Bitmap());
    for (size_t i = 0; i < bytes.size(); i++)
        ASSERT_LE(std::abs(int(bytes[i]) - int(alphas[i])), 1) << " pixel " << i;
    }

TEST_F(MonoTest, FillsFollowTheGreyRulesForEveryPaint)
    {
    // Every byte of a fill over random bytes against the rules, for plain colours of any grey and
    // alpha and for a server of varying colour and alpha, with the clip cutting the shapes.
    std::mt19937 random(5);
    const Outline shapes = Shapes();
    const std::vector<HalvorineCore::Paint> paints = {
        { Color(0xFF3366CC), nullptr }, { Color(0x80FF8040), nullptr }, { Color(0x01FFFFFF), nullptr },
        { Color(0x00FFFFFF), nullptr }, { Color(0xFF000000), std::make_shared<CheckerServer>() },
    };
    for (const HalvorineCore::Paint& paint: paints)
        {
        C8BitMonoBitmapGraphicsContext gc(engine, 44, 44);
        uint8_t* data = gc.Bitmap()->Data();
        for (int i = 0; i < 44 * 44; i++)
            data[i] = uint8_t(random());
        const std::vector<uint8_t> before = Bytes(*gc.Bitmap());
        gc.SetClip(Rect(6, 9, 33, 40));
        CoverageRaster coverage(44, 44, gc.Clip());
        engine->Rasteriser().Render(shapes, coverage);
        gc.SetPaint(paint);
        EXPECT_EQ(gc.DrawShape(shapes), Result(KErrorNone));
        for (int y = 0; y < 44; y++)
            for (int x = 0; x < 44; x++)
                {
                const size_t i = size_t(y * 44 + x);
                const int c = coverage.coverage[i];
                ASSERT_EQ(data[i], c ? RefFill(paint, c, x, y, before[i]) : before[i]) << x << "," << y;
                }
        }
    }

TEST_F(MonoTest, RectanglesAndCoverageBitmaps)
    {
    std::mt19937 random(9);
    Bitmap bits(K1BitMonoBitmap, 11, 3, 0, nullptr);
    Bitmap cover(K8BitMonoBitmap, 6, 4, 0, nullptr);
    for (uint64_t i = 0; i < bits.ByteCount(); i++)
        bits.Data()[i] = uint8_t(random());
    for (uint64_t i = 0; i < cover.ByteCount(); i++)
        cover.Data()[i] = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : uint8_t(random());
    const std::vector<HalvorineCore::Paint> paints = {
        { Color(0xFFFFFFFF), nullptr }, { Color(0x60808080), nullptr }, { Color(0xFF000000), std::make_shared<CheckerServer>() },
    };
    for (const HalvorineCore::Paint& paint: paints)
        {
        C8BitMonoBitmapGraphicsContext gc(engine, 12, 8);
        uint8_t* data = gc.Bitmap()->Data();
        for (int i = 0; i < 96; i++)
            data[i] = uint8_t(random());
        std::vector<uint8_t> want = Bytes(*gc.Bitmap());
        gc.SetPaint(paint);
        gc.SetClip(Rect(1, 0, 11, 7));

        // A rectangle counts as full coverage; the clip cuts it.
        gc.DrawRect(Rect(-3, 5, 20, 9));
        for (int y = 5; y < 7; y++)
            for (int x = 1; x < 11; x++)
                want[size_t(y * 12 + x)] = uint8_t(RefFill(paint, 255, x, y, want[size_t(y * 12 + x)]));
        // Set bits count as full coverage, bytes as their value; the bitmaps hang over the clip.
        gc.DrawBitmap(bits, Point(3, -1));
        for (int y = 0; y < 2; y++)
            for (int x = 3; x < 11; x++)
                if (bits.Data()[(y + 1) * bits.RowBytes() + (x - 3) / 8] & (0x80 >> ((x - 3) % 8)))
                    want[size_t(y * 12 + x)] = uint8_t(RefFill(paint, 255, x, y, want[size_t(y * 12 + x)]));
        gc.DrawBitmap(cover, Point(-2, 3));
        for (int y = 3; y < 7; y++)
            for (int x = 1; x < 4; x++)
                if (const int v = cover.Data()[(y - 3) * 6 + x + 2])
                    want[size_t(y * 12 + x)] = uint8_t(RefFill(paint, v, x, y, want[size_t(y * 12 + x)]));
        EXPECT_EQ(Bytes(*gc.Bitmap()), want);
        }

    C8BitMonoBitmapGraphicsContext gc(engine, 4, 4);
    EXPECT_THROW(gc.DrawBitmap(Bitmap(K32BitColorBitmap, 2, 2, 0, nullptr), Point()), Result);
    try
        {
        gc.DrawBitmap(Bitmap(K24BitColorBitmap, 2, 2, 0, nullptr), Point());
        FAIL();
        }
    catch (Result r)
        {
        EXPECT_EQ(r, Result(KErrorUnimplemented));
        }
    }

TEST_F(MonoTest, ClearTexturesAndForeignBitmaps)
    {
    C8BitMonoBitmapGraphicsContext gc(engine, 5, 5);
    gc.SetColor(Color(0xFFFFFFFF));
    gc.SetClip(Rect(1, 1, 2, 2));
    gc.DrawRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(gc.Bitmap()->Data()[6], 255);
    gc.Clear();
    EXPECT_EQ(Bytes(*gc.Bitmap()), std::vector<uint8_t>(25, 0));

    Bitmap notGrey(K32BitColorBitmap, 3, 3, 0, nullptr);
    try
        {
        C8BitMonoBitmapGraphicsContext::DrawShape(notGrey, Polygon({ { 0, 0 }, { 3, 0 }, { 0, 3 } }), Color(0xFFFFFFFF));
        FAIL();
        }
    catch (Result r)
        {
        EXPECT_EQ(r, Result(KErrorInvalidParameter));
        }
    }

TEST_F(MonoTest, TestsAgainstAThreshold)
    {
    C8BitMonoBitmapGraphicsContext gc(engine, 10, 10);
    uint8_t* data = gc.Bitmap()->Data();
    data[3 * 10 + 4] = 128;
    // A byte of 128 is free at z = 128 for rectangles and points, occupied for shapes.
    EXPECT_FALSE(gc.TestRect(Rect(0, 0, 10, 10), 128));
    EXPECT_TRUE(gc.TestRect(Rect(0, 0, 10, 10), 127));
    EXPECT_TRUE(gc.TestShape(Polygon({ { 3, 2 }, { 6, 2 }, { 6, 5 }, { 3, 5 } }), 128));
    EXPECT_FALSE(gc.TestShape(Polygon({ { 3, 2 }, { 6, 2 }, { 6, 5 }, { 3, 5 } }), 129));
    // Any coverage counts: a sliver of the pixel is enough.
    EXPECT_TRUE(gc.TestShape(Polygon({ { 4.9, 3 }, { 7, 3 }, { 7, 4 }, { 4.9, 4 } }), 100));
    EXPECT_FALSE(gc.TestShape(Polygon({ { 5, 3 }, { 7, 3 }, { 7, 4 }, { 5, 4 } }), 100));
    EXPECT_FALSE(gc.TestPoint(Point(4, 3), false, 128));
    EXPECT_TRUE(gc.TestPoint(Point(4, 3), true, 127));

    // The clip limits every test; outside it, and outside the bitmap, a point is free.
    gc.SetClip(Rect(5, 0, 10, 10));
    EXPECT_FALSE(gc.TestRect(Rect(0, 0, 10, 10), 0));
    EXPECT_FALSE(gc.TestRect(Rect(2, 2, 4, 4), 200));
    EXPECT_FALSE(gc.TestShape(Polygon({ { 3, 2 }, { 6, 2 }, { 6, 5 }, { 3, 5 } }), 1));
    EXPECT_FALSE(gc.TestPoint(Point(4, 3), true, 0));
    EXPECT_TRUE(gc.TestPoint(Point(4, 3), false, 0));
    for (const Point& p: { Point(-1, 3), Point(10, 3), Point(4, -1), Point(4, 10), Point(INT32_MIN, INT32_MAX) })
        EXPECT_FALSE(gc.TestPoint(p, false, -1)) << p.x << "," << p.y;
    }

TEST_F(MonoTest, BitmapTestsAndStamps)
    {
    C8BitMonoBitmapGraphicsContext gc(engine, 8, 6);
    uint8_t* data = gc.Bitmap()->Data();
    Bitmap bits(K1BitMonoBitmap, 3, 2, 0, nullptr);
    bits.Data()[0] = 0xA0;      // columns 0 and 2 of the top row
    Bitmap cover(K8BitMonoBitmap, 3, 2, 0, nullptr);
    cover.Data()[4] = 9;        // column 1 of the bottom row
    Bitmap colour(K32BitColorBitmap, 3, 2, 0, nullptr);
    colour.Data()[4 * 5 + 3] = 1;   // the last pixel's red byte

    // Stamping writes z's low byte under set bits and non-zero bytes only.
    gc.DrawBitmapZ(bits, Point(1, 1), 0x150);
    gc.DrawBitmapZ(cover, Point(4, 3), 77);
    std::vector<uint8_t> want(48, 0);
    want[1 * 8 + 1] = want[1 * 8 + 3] = 0x50;
    want[4 * 8 + 5] = 77;
    EXPECT_EQ(Bytes(*gc.Bitmap()), want);

    struct Case { const BitmapView* view; Point at; int z; int result; };
    const Case cases[] = {
        { &bits, Point(1, 1), 0x4F, 1 }, { &bits, Point(1, 1), 0x50, 0 }, { &bits, Point(0, 1), 0, 0 }, { &bits, Point(3, 1), 0, 1 },
        { &cover, Point(4, 3), 76, 1 }, { &cover, Point(4, 3), 77, 0 }, { &cover, Point(5, 3), 0, 0 },
        { &colour, Point(3, 3), 76, 1 }, { &colour, Point(3, 3), 77, 0 }, { &colour, Point(4, 3), 0, 0 },
        // Not wholly inside the bitmap.
        { &cover, Point(-1, 0), 0, 2 }, { &cover, Point(0, -1), 0, 2 }, { &cover, Point(6, 0), 0, 2 }, { &cover, Point(0, 5), 0, 2 },
        { &cover, Point(INT32_MAX, 0), 0, 2 },
    };
    for (const Case& c: cases)
        EXPECT_EQ(gc.TestBitmap(*c.view, c.at, c.z), c.result) << c.view->Type() << " at " << c.at.x << "," << c.at.y << " z " << c.z;

    // Within the clip only, for tests and stamps alike.
    gc.SetClip(Rect(0, 0, 3, 6));
    EXPECT_EQ(gc.TestBitmap(bits, Point(1, 1), 0), 1);
    EXPECT_EQ(gc.TestBitmap(cover, Point(4, 3), 0), 0);
    gc.DrawBitmapZ(bits, Point(1, 1), 9);
    EXPECT_EQ(data[1 * 8 + 1], 9);
    EXPECT_EQ(data[1 * 8 + 3], 0x50);

    EXPECT_THROW(gc.TestBitmap(Bitmap(K24BitColorBitmap, 1, 1, 0, nullptr), Point(), 0), Result);
    EXPECT_THROW(gc.DrawBitmapZ(colour, Point(), 0), Result);
    }

TEST_F(MonoTest, StandAloneFillNeedsNoEngineAndMatchesTheContext)
    {
    // A small mask, and a wide one crossed by a saw blade of far more cells in its one row than
    // a pool sized to the bitmap alone would hold.
    struct Case { int width; int height; Outline path; };
    const Case cases[] = {
        { 3, 3, Polygon({ { 0.5, 0.2 }, { 3, 1 }, { 1, 2.7 } }) },
        { 40, 30, Shapes() },
        { 4000, 2, SawBlade(4000) },
    };
    for (const Case& c: cases)
        {
        Bitmap mask(K8BitMonoBitmap, c.width, c.height, 0, nullptr);
        C8BitMonoBitmapGraphicsContext::DrawShape(mask, c.path, Color(0xFF0000FF));
        C8BitMonoBitmapGraphicsContext gc(engine, c.width, c.height);
        gc.SetColor(Color(0xFF0000FF));
        gc.DrawShape(c.path);
        EXPECT_EQ(Bytes(mask), Bytes(*gc.Bitmap())) << c.width;
        int set = 0;
        for (uint8_t b: Bytes(mask))
            set += b != 0;
        EXPECT_GT(set, 1) << c.width;
        }

    // The colour's alpha is not used: the grey is set at full strength.
    Bitmap mask(K8BitMonoBitmap, 4, 4, 0, nullptr);
    C8BitMonoBitmapGraphicsContext::DrawShape(mask, Polygon({ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } }), Color(0x10FFFFFF));
    EXPECT_EQ(Bytes(mask), std::vector<uint8_t>(16, 255));
    }

TEST_F(MonoTest, OpenContoursAreFilledAsAreas)
    {
    // A contour left open, or one whose curves run out of points, is closed back to its start by
    // the fill: without that its cover ran on to the right edge.
    Outline open = Polygon({ { 1, 1 }, { 5, 1 }, { 5, 4 }, { 1, 4 } }, false);
    Outline closed = Polygon({ { 1, 1 }, { 5, 1 }, { 5, 4 }, { 1, 4 } }, true);
    Outline cut;
    Contour& c = cut.AppendContour();
    c.SetClosed(true);
    for (const OutlinePoint& p: { OutlinePoint(64, 64), OutlinePoint(320, 64), OutlinePoint(320, 256), OutlinePoint(64, 256),
                                  OutlinePoint(0, 100, PointType::KCubicControl) })
        c.AppendPointEvenIfSame(p);
    C8BitMonoBitmapGraphicsContext a(engine, 12, 6);
    C8BitMonoBitmapGraphicsContext b(engine, 12, 6);
    C8BitMonoBitmapGraphicsContext d(engine, 12, 6);
    a.SetColor(Color(0xFFFFFFFF));
    b.SetColor(Color(0xFFFFFFFF));
    d.SetColor(Color(0xFFFFFFFF));
    a.DrawShape(open);
    b.DrawShape(closed);
    d.DrawShape(cut);
    EXPECT_EQ(Bytes(*a.Bitmap()), Bytes(*b.Bitmap()));
    EXPECT_EQ(Bytes(*d.Bitmap()), Bytes(*b.Bitmap()));
    EXPECT_EQ(b.Bitmap()->Data()[2 * 12 + 3], 255);
    EXPECT_EQ(b.Bitmap()->Data()[2 * 12 + 8], 0);
    }

TEST(MonoThreads, StandAloneFillsRunOnTheirOwn)
    {
    // Bitmaps clipped to paths on several threads at once, each masked by its own stand-alone
    // fill: all alike, and alike to the same clip made alone.
    Bitmap source(K8BitMonoBitmap, 60, 50, 0, nullptr);
    for (uint64_t i = 0; i < source.ByteCount(); i++)
        source.Data()[i] = uint8_t(i % 251 + 1);
    const Outline shapes = Shapes();
    Rect box;
    const std::vector<uint8_t> want = Bytes(source.Clip(shapes, box));
    std::vector<std::vector<uint8_t>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); t++)
        threads.emplace_back([&, t]()
            {
            for (int round = 0; round < 20; round++)
                {
                Rect clipped;
                got[t] = Bytes(source.Clip(shapes, clipped));
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    for (const std::vector<uint8_t>& bytes: got)
        EXPECT_EQ(bytes, want);
    }
