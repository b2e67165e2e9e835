// Icons drawn at a point: bitmap icons given or rendered from SVG source, path icons and text icons,
// drawn into the 32-bit colour context and checked by pixels, and tested against labels.
#include "graphics/icons/icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/context/pixel_canvas.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/icons/svg_test_support.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Only the top byte is set, and Ink treats that byte as alpha, so a bitmap of this colour is fully
// covered yet has no colour of its own.
constexpr uint32_t KBlack = 0xFF000000;

// A 20 x 10 document: a red left half and a blue right half.
const std::string KHalves = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                            "<rect width='10' height='10' fill='#ff0000'/><rect x='10' width='10' height='10' fill='#0000ff'/></svg>";

// Reads rows top to bottom and left to right, so two results match only when their pixels match in
// that order. The widths and heights are not compared apart from the pixel count.
std::vector<uint32_t> Pixels(const BitmapView& aBitmap)
    {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < aBitmap.Height(); y++)
        for (int x = 0; x < aBitmap.Width(); x++)
            pixels.push_back(PixelAt(aBitmap, x, y).Value());
    return pixels;
    }

/** The pixels a bitmap icon shows when drawn into a canvas of its own at its hot spot. */
std::vector<uint32_t> Drawn(const CIcon& aIcon, int aWidth, int aHeight, const Point& aAnchor, Color aColor = Color())
    {
    // Each call draws into a new canvas, so separate draws never mix and their results can be
    // compared whole.
    Canvas canvas(aWidth, aHeight);
    aIcon.Draw(canvas.gc, aAnchor, aColor);
    return canvas.All();
    }

} // namespace

TEST(BitmapIcon, GivenBitmapSitsWithItsHotSpotOnTheAnchor)
    {
    // A 16 x 16 bitmap with hot spot (8, 8). Drawn at (100, 50), its top-left lands at (92, 42)
    // and its ink ends before (108, 58).
    CBitmapIcon icon(SolidBitmap(16, 16, Color(KRed)), Point(8, 8), Point(3, 4));
    Canvas canvas(200, 100);
    icon.Draw(canvas.gc, Point(100, 50), Color());
    EXPECT_EQ(Ink(canvas), Rect(92, 42, 108, 58));
    EXPECT_EQ(canvas.At(92, 42), KRed);
    EXPECT_EQ(canvas.At(107, 57), KRed);

    Rect bounds;
    icon.GetBounds(bounds);
    // Bounds are measured from the hot spot: -8 to 16 - 8 = 8 on each axis.
    EXPECT_EQ(bounds, Rect(-8, -8, 8, 8));
    Point label;
    icon.GetLabelPos(label);
    EXPECT_EQ(label, Point(3, 4));
    // The corners' distance, 8 times 1.42 rounded up.
    EXPECT_EQ(icon.MaxDistanceFromOrigin(), 12);
    EXPECT_EQ(icon.LeftEdge(), 8);
    // A bitmap icon answers with itself when asked for its bitmap-icon form.
    EXPECT_EQ(icon.BitmapIcon(), &icon);
    ASSERT_TRUE(icon.Bitmap());
    EXPECT_EQ(icon.Bitmap()->Width(), 16);
    }

TEST(BitmapIcon, ColourTurnsTheBitmapIntoAMask)
    {
    // Anchored at its top-left corner and drawn at (2, 2), the 4 x 4 bitmap covers pixels 2 to 5,
    // so (6, 6) stays empty.
    const CBitmapIcon icon(SolidBitmap(4, 4, Color(KBlack)), Point(0, 0), Point(0, 0));
    Canvas canvas(10, 10);
    // With a colour given, the bitmap's covered pixels take that colour: black becomes blue.
    icon.Draw(canvas.gc, Point(2, 2), Color(KBlue));
    EXPECT_EQ(canvas.At(2, 2), KBlue);
    EXPECT_EQ(canvas.At(5, 5), KBlue);
    EXPECT_EQ(canvas.At(6, 6), 0u);
    // Without a colour the bitmap keeps its own, whatever alpha the paint had.
    canvas.gc.SetColor(Color(0x10FFFFFF));
    icon.Draw(canvas.gc, Point(2, 2), Color());
    EXPECT_EQ(canvas.At(3, 3), KBlack);
    }

TEST(BitmapIcon, RendersItsSvgSourceAsTheReaderDoes)
    {
    // 50% of the width 20 and 100% of the height 10 put the hot spot at (10, 10). The label texts
    // "0" put the label at the origin.
    const auto icon = SvgIcon(KHalves, Dimensions("50%", "100%", "0", "0"));
    const auto reference = ReadSvg(KHalves);
    ASSERT_TRUE(reference.bitmap);
    ASSERT_TRUE(icon->Bitmap());
    EXPECT_EQ(Pixels(*icon->Bitmap()), Pixels(*reference.bitmap));
    EXPECT_TRUE(icon->Engine());
    // The byte range stops before the closing tag, yet the kept source ends with one. Because
    // KHalves already ends with "</svg>", body equals KHalves.
    const std::string body = KHalves.substr(0, KHalves.size() - 6) + "</svg>";
    EXPECT_EQ(std::string(icon->Source().begin(), icon->Source().end()), body);

    // Drawn at (30, 20) with the hot spot in the middle of the bottom edge.
    Canvas canvas(60, 40);
    icon->Draw(canvas.gc, Point(30, 20), Color());
    // Hot spot (10, 10) placed at (30, 20) puts the 20 x 10 bitmap at x 20 to 40 and y 10 to 20.
    EXPECT_EQ(Ink(canvas), Rect(20, 10, 40, 20));
    EXPECT_EQ(canvas.At(20, 10), KRed);
    EXPECT_EQ(canvas.At(39, 19), KBlue);

    // A size asked for scales the document.
    const auto large = SvgIcon(KHalves, Dimensions("", ""), 40, 20);
    EXPECT_EQ(large->Bitmap()->Width(), 40);
    EXPECT_EQ(large->Bitmap()->Height(), 20);
    }

TEST(BitmapIcon, HotSpotAndLabelFromDimensionTexts)
    {
    struct Case { const char* x; const char* y; Point want; };
    // Percentages are taken of the 20 x 10 document: -25% of 10 is -2.5, which rounds to -3. An
    // empty text gives 0.
    const Case cases[] =
        {
        { "50%", "0", Point(10, 0) },
        { "2.5", "-2.5", Point(3, -3) },     // halves away from zero
        { "", "100%", Point(0, 10) },
        { "1pt", "1em", Point(1, 16) },      // a point is a pixel here; an em 16
        { "1ex", "-25%", Point(4, -3) },
        };
    for (const Case& c: cases)
        {
        // The same texts set the hot spot and the label, so the label equals the hot spot while
        // the bounds shift by it.
        const auto icon = SvgIcon(KHalves, Dimensions(c.x, c.y, c.x, c.y));
        Rect bounds;
        icon->GetBounds(bounds);
        // Bounds run from minus the hot spot to the document size less the hot spot. For "50%",
        // "0" that is (-10, 0) to (10, 10).
        EXPECT_EQ(bounds, Rect(-c.want.x, -c.want.y, 20 - c.want.x, 10 - c.want.y)) << c.x << " " << c.y;
        Point label;
        icon->GetLabelPos(label);
        EXPECT_EQ(label, c.want) << c.x << " " << c.y;
        }
    // A unit the reader does not know fails with KErrorCorrupt.
    EXPECT_EQ(ResultOf([] { SvgIcon(KHalves, Dimensions("5furlong", ""))->Bitmap(); }), KErrorCorrupt);
    }

TEST(BitmapIcon, SourceIsCopiedAndTheStreamLeftWhereItWas)
    {
    auto embedded = std::make_unique<EmbeddedSvg>(KHalves);
    MemoryInputStream stream = embedded->Stream();
    // The stream starts at offset 5, so the icon must find the element by the absolute range given
    // and then return the stream to where it stood.
    stream.Seek(5);
    auto engine = std::make_shared<CEngine>();
    const CBitmapIcon icon(engine, stream, embedded->start, embedded->end, 0, 0, Dimensions("", ""));
    // Both the position and the next byte read show that the stream was put back at offset 5.
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.ReadUint8(), uint8_t(embedded->text[5]));

    // A stream that cannot tell its length, in chunks of a few bytes that go as it moves on.
    UnknownLengthStream chunked(embedded->Data(), embedded->text.size(), 7);
    const CBitmapIcon fromChunks(engine, chunked, embedded->start, embedded->end, 0, 0, Dimensions("", ""));
    // A stream of unknown length is also left where it was, here at 0, and its copy of the source
    // is the same.
    EXPECT_EQ(chunked.Position(), 0);
    EXPECT_EQ(fromChunks.Source(), icon.Source());

    // The text the icon came from is gone before it is first drawn.
    embedded.reset();
    // Both icons render only now, from their own copies. With empty dimension texts the hot spot
    // is the top-left, so pixel (0, 0) is the red half.
    EXPECT_EQ(Drawn(icon, 30, 20, Point(0, 0)), Drawn(fromChunks, 30, 20, Point(0, 0)));
    EXPECT_EQ(Drawn(icon, 30, 20, Point(0, 0))[0], KRed);
    }

TEST(BitmapIcon, Failures)
    {
    const EmbeddedSvg svg(KHalves);
    auto engine = std::make_shared<CEngine>();
    // Builds an icon from the given range and engine and yields the code it fails with, or 0.
    const auto make = [&](InputStream& stream, std::shared_ptr<CEngine> e, unsigned start, unsigned end)
        {
        return ResultOf([&] { CBitmapIcon(e, stream, start, end, 0, 0, Dimensions("", "")); });
        };
    MemoryInputStream stream = svg.Stream();
    // An empty range, a reversed range and a missing engine all fail with one code.
    EXPECT_EQ(make(stream, engine, svg.end, svg.end), 15u);
    EXPECT_EQ(make(stream, engine, svg.end, svg.start), 15u);
    EXPECT_EQ(make(stream, nullptr, svg.start, svg.end), 15u);
    const unsigned length = unsigned(svg.text.size());
    // A range ending past the stream, even at the largest unsigned value, fails with a different
    // code.
    EXPECT_EQ(make(stream, engine, svg.start, length + 1), 3u);
    EXPECT_EQ(make(stream, engine, svg.start, 0xFFFFFFFF), 3u);
    // The same overrun is caught on a stream that cannot tell its length, and that stream is still
    // left at 0.
    UnknownLengthStream chunked(svg.Data(), svg.text.size());
    EXPECT_EQ(make(chunked, engine, svg.start, length + 1), 3u);
    EXPECT_EQ(chunked.Position(), 0);

    // Source that draws nothing, or cannot be read, fails when it is rendered.
    EXPECT_EQ(ResultOf([] { SvgIcon("<svg width='10' height='10'><g></svg>", Dimensions("", ""))->Bitmap(); }), KErrorCorrupt);
    EXPECT_EQ(ResultOf([] { SvgIcon("<svg width='10' height='10'><path d='M 0 0 L x'/></svg>", Dimensions("", ""))->Bitmap(); }), KErrorCorrupt);
    // A given bitmap that is not there.
    const CBitmapIcon none(nullptr, Point(), Point());
    EXPECT_EQ(ResultOf([&] { none.CreateBitmap(AffineTransform()); }), KErrorGeneral);
    Canvas canvas(4, 4);
    EXPECT_EQ(ResultOf([&] { none.Draw(canvas.gc, Point(), Color()); }), KErrorGeneral);
    }

TEST(BitmapIcon, UprightAgainAfterATurnedRendering)
    {
    const auto icon = SvgIcon(KHalves, Dimensions("0", "0"));
    // Read before any other rendering, this is the upright reference.
    const std::vector<uint32_t> upright = Pixels(*icon->Bitmap());
    AffineTransform half;
    // After a rendering turned by a half turn, Bitmap must still hand back the upright pixels.
    half.Rotate(3.14159265358979323846);
    icon->CreateBitmap(half);
    EXPECT_EQ(Pixels(*icon->Bitmap()), upright);
    }

TEST(PathIcon, OutlineBoundsAndLeftEdge)
    {
    const Paint red { Color(KRed), nullptr };
    const Paint clear { Color(0x00FFFFFF), nullptr };
    // box is the outline's control box in 64ths of a pixel: a 10-pixel side is 640 at size 1 and
    // 1280 at size 2, and mirroring flips x to -640 to 0.
    struct Case { const char* path; double size; Paint border; double borderWidth; bool mirror; Rect box; Rect bounds; double leftEdge; };
    const Case cases[] =
        {
        { "M 0 0 L 10 0 L 10 10 z", 1, red, 0, false, Rect(0, 0, 640, 640), Rect(-1, -1, 10, 10), 0 },
        { "M 0 0 L 10 0 L 10 10 z", 1, red, 0, true, Rect(-640, 0, 0, 640), Rect(-11, -1, 0, 10), -10 },
        { "M 0 0 L 10 0 L 10 10 z", 2, red, 0, false, Rect(0, 0, 1280, 1280), Rect(-1, -1, 20, 20), 0 },
        // A border of 2 pixels reaches a pixel out: its half-width is 64 64ths.
        { "M 0 0 L 10 0 L 10 10 z", 1, red, 2, false, Rect(0, 0, 640, 640), Rect(-2, -2, 11, 11), -1 },
        { "M 0 0 L 10 0 L 10 10 z", 0.5, red, 4, false, Rect(0, 0, 320, 320), Rect(-2, -2, 6, 6), -1 },
        // A border that would not show takes no room.
        { "M 0 0 L 10 0 L 10 10 z", 1, clear, 2, false, Rect(0, 0, 640, 640), Rect(-1, -1, 10, 10), 0 },
        { "M -3.5 -2 h 7 v 4 h -7 z", 1, red, 0, false, Rect(-224, -128, 224, 128), Rect(-5, -3, 4, 2), -3.5 },
        };
    // Bounds run from one pixel below the floor of the box's minimum to the ceiling of its
    // maximum: -3.5 gives -5 and 3.5 gives 4. The border's half-width is added to each side.
    for (const Case& c: cases)
        {
        // The border width scales with the size, so a border of 4 at size 0.5 reaches one pixel
        // out, just as a border of 2 does at size 1.
        const CPathIcon icon(String(c.path), c.size, red, c.border, c.borderWidth, c.mirror);
        SCOPED_TRACE(testing::Message() << c.path << " size " << c.size << " border " << c.borderWidth << (c.mirror ? " mirrored" : ""));
        EXPECT_EQ(icon.Shape().CBox(), c.box);
        Rect bounds;
        icon.GetBounds(bounds);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(icon.LeftEdge(), c.leftEdge);
        // Path icons keep no bitmap.
        EXPECT_EQ(icon.Bitmap(), nullptr);
        }
    // The outline's reach, 640 times 1.42 rounded up, in pixels, and the border's width.
    const CPathIcon bordered(String("M 0 0 L 10 0 L 10 10 z"), 1, red, red, 2, false);
    EXPECT_DOUBLE_EQ(bordered.MaxDistanceFromOrigin(), 909 / 64.0 + 2);
    }

TEST(PathIcon, Failures)
    {
    const Paint red { Color(KRed), nullptr };
    // Yields the code a path or border width fails with, or 0 when the icon is made.
    const auto make = [&](const char* path, double width)
        {
        return ResultOf([&] { CPathIcon(String(path), 1, red, red, width, false); });
        };
    // Widths of 40000, -40000 and NaN are refused, while 32767 is accepted.
    EXPECT_EQ(make("M 0 0 L 10 0 L 10 10 z", 40000), 17u);
    EXPECT_EQ(make("M 0 0 L 10 0 L 10 10 z", -40000), 17u);
    EXPECT_EQ(make("M 0 0 L 10 0 L 10 10 z", std::nan("")), 17u);
    EXPECT_EQ(make("M 0 0 L 10 0 L 10 10 z", 32767), 0u);
    // A coordinate that is not a number and one too large to hold fail alike.
    EXPECT_EQ(make("M 0 0 L ten 0", 1), 10u);
    EXPECT_EQ(make("M 0 0 L 1e300 0", 1), 10u);
    }

TEST(PathIcon, DrawsItsFillAndBorder)
    {
    const Paint red { Color(KRed), nullptr };
    const Paint green { Color(0xFF00FF00), nullptr };
    const Paint none { Color(), nullptr };
    const CPathIcon filled(String("M 0 0 L 10 0 L 10 10 z"), 1, red, none, 0, false);
    Canvas canvas(40, 40);
    filled.Draw(canvas.gc, Point(10, 10), Color());
    EXPECT_EQ(canvas.At(17, 11), KRed);     // inside, above the diagonal
    // (11, 17) lies below the diagonal y = x, outside the triangle.
    EXPECT_EQ(canvas.At(11, 17), 0u);
    EXPECT_EQ(Ink(canvas), Rect(10, 10, 20, 20));
    // Drawn over in blue: a colour given replaces the fill's own.
    filled.Draw(canvas.gc, Point(10, 10), Color(KBlue));
    EXPECT_EQ(canvas.At(17, 11), KBlue);

    // The border is stroked with the context's own pen; a fill of no colour is not drawn.
    const CPathIcon border(String("M 0 0 L 10 0 L 10 10 z"), 1, none, green, 1, false);
    Canvas outlined(40, 40);
    // The context's pen is 2 wide, not the icon's border width of 1. The ink reaching one pixel
    // past the 10..20 outline on every side comes from that pen.
    CircularPen pen;
    pen.width = 2;
    outlined.gc.SetPen(pen);
    border.Draw(outlined.gc, Point(10, 10), Color());
    EXPECT_EQ(outlined.At(15, 10), 0xFF00FF00u);
    EXPECT_EQ(outlined.At(17, 12) >> 24, 0u);      // two pixels and more from every edge
    EXPECT_EQ(Ink(outlined), Rect(9, 9, 21, 21));
    }

TEST(TextIcon, TextCentredOnTheAnchor)
    {
    const auto engine = EngineWithFont();
    CTextIcon icon = TextIcon("AB", engine, 20);
    Rect bounds;
    icon.GetBounds(bounds);
    ASSERT_FALSE(bounds.IsEmpty());
    // Centred on the anchor: min.x and max.x are opposite within a pixel.
    EXPECT_LE(std::abs(bounds.min.x + bounds.max.x), 1);
    EXPECT_LE(bounds.max.y, 1);     // capitals stand on the baseline
    // For text, the left edge is the bounds' minimum x.
    EXPECT_EQ(icon.LeftEdge(), bounds.min.x);

    Canvas canvas(100, 60);
    icon.Draw(canvas.gc, Point(50, 40), Color());
    const Rect ink = Ink(canvas);
    // The ink is centred on x = 50 within three pixels and ends no more than a pixel below the
    // baseline at y = 40.
    EXPECT_LE(std::abs((ink.min.x - 50) + (ink.max.x - 50)), 3);
    EXPECT_LE(ink.max.y, 41);
    EXPECT_GE(ink.min.y, 40 + bounds.min.y - 1);
    // The font's colour, or the one given; never a glow.
    bool red = false;
    for (uint32_t p: canvas.All())
        red |= p == KRed;
    EXPECT_TRUE(red);
    // A white glow is set before the blue draw. The check that no pixel has its low two bytes set
    // shows that the glow is left out.
    canvas.gc.SetGlow(Color(0xFFFFFFFF), 2, Point2<double>());
    canvas.gc.Clear();
    icon.Draw(canvas.gc, Point(50, 40), Color(KBlue));
    EXPECT_EQ(Ink(canvas), ink);
    for (uint32_t p: canvas.All())
        EXPECT_EQ(p & 0xFFFF, 0u) << std::hex << p;
    }

TEST(TextIcon, SetTextMeasuresAgainAndEmptyTextRestores)
    {
    const auto engine = EngineWithFont();
    CTextIcon icon = TextIcon("A", engine, 20);
    Rect a;
    icon.GetBounds(a);
    icon.SetText(String("WWW"));
    Rect www;
    icon.GetBounds(www);
    EXPECT_EQ(icon.Text(), String("WWW"));
    EXPECT_GT(www.Width(), 2 * a.Width());
    // An empty text keeps the previous text and its bounds rather than measuring nothing.
    icon.SetText(String(""));
    EXPECT_EQ(icon.Text(), String("A"));
    Rect again;
    icon.GetBounds(again);
    EXPECT_EQ(again, a);

    // A default Font fails with KErrorNullFont.
    EXPECT_EQ(ResultOf([] { CTextIcon(String("A"), Font()); }), KErrorNullFont);
    }

TEST(IconTest, AgainstLabels)
    {
    const auto engine = EngineWithFont();
    const Paint red { Color(KRed), nullptr };
    // The bitmap and path icons both cover -8 to 8 about the anchor, so all three icons are tested
    // against the same labels.
    const CBitmapIcon bitmap(SolidBitmap(16, 16, Color(KRed)), Point(8, 8), Point());
    const CPathIcon path(String("M -8 -8 H 8 V 8 H -8 z"), 1, red, red, 0, false);
    const CTextIcon text = TextIcon("AAA", engine, 16);
    const CIcon* const icons[] = { &bitmap, &path, &text };

    Canvas labels(100, 100);
    labels.gc.SetColor(Color(KBlue));
    labels.gc.DrawRect(Rect(50, 50, 60, 60));            // ink
    labels.gc.DrawRectZ(Rect(30, 70, 40, 80), 1);        // a reservation

    // want is 0 when free, 1 over ink or a reservation, and 2 when partly outside. With clip set,
    // the copy crossing the left edge at (2, 30) counts as free.
    struct Case { Point anchor; bool clip; uint32_t want; };
    const Case cases[] =
        {
        { Point(30, 30), false, 0 },
        { Point(2, 30), false, 2 },         // partly outside
        { Point(2, 30), true, 0 },
        { Point(30, 3), false, 2 },
        { Point(55, 55), false, 1 },        // over ink
        { Point(35, 75), false, 1 },        // over a reservation
        { Point(75, 75), false, 0 },
        };
    for (const CIcon* icon: icons)
        for (const Case& c: cases)
            EXPECT_EQ(icon->Test(labels.gc, c.anchor, c.clip), c.want)
                << (icon == &bitmap ? "bitmap" : icon == &path ? "path" : "text") << " at " << c.anchor.x << ", " << c.anchor.y;
    }

// Threads sharing an icon rendered from SVG: each renders it when it first needs it, under the
// icon's lock, and draws with the bitmap it was given.
TEST(BitmapIconThreads, TwoThreadsDrawOneFreshIcon)
    {
    const std::string arrow = "<svg width='16' height='8'><path d='M 0 2 H 10 V 0 L 16 4 L 10 8 V 6 H 0 z' fill='#202080'/></svg>";
    const auto reference = SvgIcon(arrow, Dimensions("50%", "50%"));
    // The reference is rendered on one thread first, so its pixels are what each thread must
    // reproduce.
    const std::vector<uint32_t> want = Drawn(*reference, 40, 40, Point(20, 20));
    // A diagonal from (5, 5) to (35, 35) in 64ths, with copies every 7 pixels and no bounds test,
    // exercises the repeated path as well.
    Outline line;
    Contour& contour = line.AppendContour();
    contour.AppendPoint(OutlinePoint(5 * 64, 5 * 64));
    contour.AppendPoint(OutlinePoint(35 * 64, 35 * 64));
    Canvas alongReference(40, 40);
    reference->DrawRepeated(alongReference.gc, nullptr, line, false, CIcon::KNoBoundsTest, 7, Color());
    const std::vector<uint32_t> wantAlong = alongReference.All();

    for (int round = 0; round < 4; round++)
        {
        // A new icon each round, so both threads find it unrendered and race to render it first.
        const auto icon = SvgIcon(arrow, Dimensions("50%", "50%"));
        // Each thread writes only its own slot, and the joins order those writes before they are
        // read.
        std::vector<uint32_t> drawn[2];
        std::vector<uint32_t> along[2];
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; t++)
            threads.emplace_back([&, t]
                {
                drawn[t] = Drawn(*icon, 40, 40, Point(20, 20));
                Canvas canvas(40, 40);
                icon->DrawRepeated(canvas.gc, nullptr, line, false, CIcon::KNoBoundsTest, 7, Color());
                along[t] = canvas.All();
                });
        for (std::thread& thread: threads)
            thread.join();
        for (int t = 0; t < 2; t++)
            {
            EXPECT_EQ(drawn[t], want);
            EXPECT_EQ(along[t], wantAlong);
            }
        }
    }
