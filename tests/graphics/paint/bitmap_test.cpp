/*
 * Tests Bitmap end to end: how it is built, copied and moved, the exact bytes Write produces and
 * how Read rejects short or corrupt input, clipping by outlines and rectangles, the colour
 * functions, bordered copies, blurring, palettizing and trimming. The helpers in the anonymous
 * namespace connect these. Serialised feeds the two readers, one with a known length and one
 * through UnknownLengthStream. ExpectSameBitmap and ExpectEmpty check results field by field, and
 * Picture turns 8-bit results into strings of '#' and '.'. Outlines are built in 64ths of a pixel
 * through PixelContour, so one pixel is 64 units in every clip expectation.
 */
#include "graphics/paint/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A stream that cannot tell its length and hands out small chunks, as standard input does. */
std::vector<uint8_t> Serialised(const BitmapView& view)
    {
    // The write is expected to succeed, so every byte vector the read tests start from comes from
    // a successful Write.
    MemoryOutputStream out;
    EXPECT_EQ(view.Write(out), Result(KErrorNone));
    return out.Data();
    }

Bitmap ReadFromMemory(const std::vector<uint8_t>& bytes, Result& error)
    {
    // The stream is given the exact size, so Read can check its counts against the remaining
    // length.
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Bitmap::Read(error, in);
    }

Bitmap ReadInChunks(const std::vector<uint8_t>& bytes, Result& error)
    {
    // The same bytes, but Read cannot learn the length in advance and must detect the end while
    // reading.
    UnknownLengthStream in(bytes, 3);
    return Bitmap::Read(error, in);
    }

std::vector<uint8_t> Pixels(const BitmapView& view)
    {
    // A zero byte count returns early, so a null Data pointer is never used to build a range.
    if (!view.ByteCount())
        return { };
    return std::vector<uint8_t>(view.Data(), view.Data() + view.ByteCount());
    }

// Palettes are compared by contents, not by pointer. The ASSERT stops the test before a null
// palette would be dereferenced when only one side has one.
void ExpectSameBitmap(const BitmapView& a, const BitmapView& b)
    {
    EXPECT_EQ(a.Type(), b.Type());
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    EXPECT_EQ(a.RowBytes(), b.RowBytes());
    EXPECT_EQ(Pixels(a), Pixels(b));
    ASSERT_EQ(bool(a.Palette()), bool(b.Palette()));
    if (a.Palette())
        {
        EXPECT_EQ(*a.Palette(), *b.Palette());
        }
    }

// This is the state shared by default construction, failed reads and empty clip or trim results:
// 8-bit mono, zero sizes, and null pixels and palette.
void ExpectEmpty(const Bitmap& b)
    {
    EXPECT_EQ(b.Type(), K8BitMonoBitmap);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.RowBytes(), 0);
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Palette(), nullptr);
    }

/** An 8-bit bitmap with every byte set to value. */
Bitmap Filled(int32_t width, int32_t height, uint8_t value)
    {
    // Row bytes of 0 let the constructor choose the row length.
    Bitmap b(K8BitMonoBitmap, width, height, 0, nullptr);
    std::fill(b.Data(), b.Data() + b.ByteCount(), value);
    return b;
    }

/** A closed contour through points given in pixels, stored in 64ths. */
Contour PixelContour(std::initializer_list<Point2<double>> points)
    {
    // The true argument makes the contour closed. Every point is on-curve, so the shape is a
    // straight-edged polygon.
    Contour contour(true);
    for (const Point2<double>& p: points)
        contour.AppendPoint64ths(p, PointType::KOnCurve);
    return contour;
    }

Contour PixelSquare(double x0, double y0, double x1, double y1)
    {
    // The corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1). Reversing this order reverses the
    // winding, which the non-zero test relies on.
    return PixelContour({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } });
    }

/** The bitmap's 8-bit pixels as rows of '#' (non-zero) and '.' (zero). */
std::vector<std::string> Picture(const Bitmap& b)
    {
    // Only the first Width bytes of each row are read, so padding never appears. The result is
    // meaningful only for one-byte pixels.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < b.Height(); y++)
        {
        std::string row;
        for (int32_t x = 0; x < b.Width(); x++)
            row += b.Data()[y * b.RowBytes() + x] ? '#' : '.';
        rows.push_back(row);
        }
    return rows;
    }

} // namespace

TEST(BitmapTest, ConstructionSizesRowsAndZeroesPixels)
    {
    ExpectEmpty(Bitmap());

    struct Case { BitmapType type; int32_t width; int32_t height; int32_t rowBytes; int32_t wantRowBytes; };
    // Each case gives type, width, height, requested row bytes and expected row bytes. A 32-bit
    // width of 3 needs 12 bytes, and 9 one-bit pixels need 2. A request of 100 is larger than
    // needed and kept. For 24-bit, 4 is raised to 5 * 3 = 15. Zero or negative sizes give 0.
    const Case cases[] =
        {
        { K32BitColorBitmap, 3, 2, 0, 12 },
        { K1BitMonoBitmap, 9, 1, 0, 2 },
        { K8BitMonoBitmap, 10, 1, 100, 100 },
        { K24BitColorBitmap, 5, 3, 4, 15 },
        { K16BitMonoBitmap, 0, 4, 0, 0 },
        { K8BitMonoBitmap, -3, -2, 0, 0 },
        };
    for (const Case& c: cases)
        {
        const Bitmap b(c.type, c.width, c.height, c.rowBytes, nullptr);
        EXPECT_EQ(b.RowBytes(), c.wantRowBytes) << c.type << " " << c.width;
        // ByteCount is row bytes times height, with a negative height counted as zero.
        EXPECT_EQ(b.ByteCount(), uint64_t(c.wantRowBytes) * uint64_t(std::max(c.height, 0)));
        EXPECT_EQ(Pixels(b), std::vector<uint8_t>(b.ByteCount(), 0));
        }
    // INT32_MAX four-byte pixels cannot fit a 32-bit row length, so the constructor throws a
    // Result rather than allocate.
    EXPECT_THROW(Bitmap(K32BitColorBitmap, INT32_MAX, 1, 0, nullptr), Result);
    }

TEST(BitmapTest, CopiesOwnTheirPixelsAndShareThePalette)
    {
    auto palette = std::make_shared<Palette>(Palette { 0xFF0000FF, 0xFF00FF00 });
    Bitmap source(K8BitPaletteBitmap, 2, 2, 0, palette);
    source.Data()[3] = 1;

    // The copy gets its own pixel buffer but points at the same Palette object.
    Bitmap copy(source);
    ExpectSameBitmap(copy, source);
    EXPECT_NE(copy.Data(), source.Data());
    EXPECT_EQ(copy.Palette(), palette);
    copy.Data()[0] = 1;
    EXPECT_EQ(source.Data()[0], 0);

    Bitmap assigned;
    // Copy assignment over a default bitmap has to allocate storage of the source's size.
    assigned = source;
    ExpectSameBitmap(assigned, source);

    // A view into a bitmap's own bytes, assigned back to it.
    assigned = BitmapView(K8BitPaletteBitmap, 2, 1, 2, assigned.Data() + 2, palette);
    // The view covers row 1 of assigned, bytes 2 and 3, which hold {0, 1} because source.Data()[3]
    // is 1. The assignment must take those bytes before giving up the storage they live in.
    EXPECT_EQ(Pixels(assigned), (std::vector<uint8_t> { 0, 1 }));

    const uint8_t* pixels = source.Data();
    // Moving hands over the buffer itself, so the pixel pointer is unchanged.
    Bitmap moved(std::move(source));
    EXPECT_EQ(moved.Data(), pixels);
    // The moved-from bitmap keeps its type but has zero sizes and no pixels.
    EXPECT_EQ(source.Type(), K8BitPaletteBitmap);
    EXPECT_EQ(source.Data(), nullptr);
    EXPECT_EQ(source.Width() | source.Height() | source.RowBytes(), 0);
    source = std::move(moved);
    EXPECT_EQ(source.Data(), pixels);
    EXPECT_EQ(moved.ByteCount(), 0u);
    }

TEST(BitmapTest, SerialisedFormIsExact)
    {
    // A palette is written even for a mono type, so it survives serialisation whatever the type.
    Bitmap grey(K8BitMonoBitmap, 3, 2, 0, std::make_shared<Palette>(Palette { 0x11223344, 0xAABBCCDD }));
    for (unsigned i = 0; i < 6; i++)
        grey.Data()[i] = uint8_t(i + 1);
    // The expected bytes show the layout: type, width, height and row bytes as varints, then the
    // rows' bytes, then a palette count and each entry as four bytes, most significant first.
    EXPECT_EQ(Serialised(grey), (std::vector<uint8_t> { 8, 3, 2, 3, 1, 2, 3, 4, 5, 6, 2, 0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD }));

    // Multi-byte varints, and padding bytes at the ends of rows written as they are.
    Bitmap colour(K32BitColorBitmap, 40, 1, 200, nullptr);
    colour.Data()[199] = 0x5A;
    // Row bytes 200 take two varint bytes: 0xC8 carries the low seven bits, 72, with the
    // continuation bit set, and 0x01 adds 1 * 128. Next come 199 zero bytes, the 0x5A at byte 199,
    // and a palette count of 0.
    std::vector<uint8_t> want { 96, 40, 1, 0xC8, 0x01 };
    want.resize(want.size() + 199, 0);
    want.push_back(0x5A);
    want.push_back(0);
    EXPECT_EQ(Serialised(colour), want);

    // The empty bitmap still writes a full header, its type, three zero sizes, and a palette count
    // of zero.
    EXPECT_EQ(Serialised(Bitmap()), (std::vector<uint8_t> { 8, 0, 0, 0, 0 }));
    }

TEST(BitmapTest, ReadGivesBackWhatWasWritten)
    {
    Bitmap heights(K16BitMonoBitmap, 3, 2, 0, nullptr);
    for (unsigned i = 0; i < heights.ByteCount(); i++)
        heights.Data()[i] = uint8_t(17 * i);
    Bitmap mono(K1BitMonoBitmap, 9, 3, 0, nullptr);
    mono.Data()[0] = 0x80;
    auto palette = std::make_shared<Palette>(Palette { 0, 0xFFFFFFFF, 0x80402010 });
    // Row bytes of 5 exceed the 2 needed, so the padding bytes must round-trip too.
    const Bitmap indexed(K8BitPaletteBitmap, 2, 2, 5, palette);

    const Bitmap empty;
    for (const Bitmap* b: std::initializer_list<const Bitmap*> { &heights, &mono, &indexed, &empty })
        {
        const Bitmap& bitmap = *b;
        const std::vector<uint8_t> bytes = Serialised(bitmap);
        // Seeding the error with 99 shows that Read sets KErrorNone on success rather than leaving
        // the value untouched.
        Result error(99);
        ExpectSameBitmap(ReadFromMemory(bytes, error), bitmap);
        EXPECT_EQ(error, Result(KErrorNone));
        error = Result(99);
        ExpectSameBitmap(ReadInChunks(bytes, error), bitmap);
        EXPECT_EQ(error, Result(KErrorNone));
        }

    // Reading stops right after the palette.
    std::vector<uint8_t> bytes = Serialised(indexed);
    // The length of the real serialisation, before a stray byte is appended.
    const size_t length = bytes.size();
    bytes.push_back(0x77);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    Result error;
    // The returned bitmap is ignored; only how far the stream advanced is checked.
    Bitmap::Read(error, in);
    EXPECT_EQ(in.Position(), int64_t(length));
    }

TEST(BitmapTest, ShortDataReadsAsTheEmptyBitmapWithTen)
    {
    auto palette = std::make_shared<Palette>(Palette { 1, 2 });
    Bitmap b(K8BitPaletteBitmap, 4, 3, 0, palette);
    const std::vector<uint8_t> whole = Serialised(b);
    // Every proper prefix, from no bytes up to one byte short, must fail.
    for (size_t n = 0; n < whole.size(); n++)
        {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        Result error;
        ExpectEmpty(ReadFromMemory(cut, error));
        EXPECT_EQ(error, Result(KErrorCorrupt)) << n;
        // The reset shows that the corrupt result comes from this read and not from the previous
        // one.
        error = Result(KErrorNone);
        ExpectEmpty(ReadInChunks(cut, error));
        EXPECT_EQ(error, Result(KErrorCorrupt)) << n;
        }
    }

TEST(BitmapTest, CorruptOrHostileHeadersFailWithTenBeforeAllocating)
    {
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // In the varint cases, five continuation bytes followed by 0x01 make a type at or above 2^35.
    // The width bytes 0x80 x4 then 0x08 make 8 << 28 = 2^31. For the 32-bit type, three pixels
    // need 12 bytes, not 11, and nine 1-bit pixels need 2 bytes, not 1. The last case declares two
    // palette entries but supplies only seven of their eight bytes.
    const Case cases[] =
        {
        { "unknown type", { 7, 1, 1, 1, 0, 0 } },
        { "type beyond 32 bits", { 0x88, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 1, 1, 0, 0 } },
        { "row bytes too few for the width", { 96, 3, 1, 11, 0 } },
        { "row bytes too few for 1-bit pixels", { 1, 9, 1, 1, 0, 0 } },
        { "width beyond the signed 32-bit range", { 8, 0x80, 0x80, 0x80, 0x80, 0x08, 1, 1, 0 } },
        { "a pixel format of none with a width", { 0, 1, 1, 0, 0 } },
        { "a pixel format of none with row bytes", { 0, 0, 1, 1, 0, 0 } },
        // 2^31 - 1 rows of 2^31 - 1 bytes.
        { "pixel bytes beyond the data", { 8, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0 } },
        { "palette beyond the data", { 8, 1, 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 1, 2, 3, 4 } },
        { "palette entries beyond the data", { 8, 1, 1, 1, 0, 2, 1, 2, 3, 4, 5, 6, 7 } },
        };
    for (const Case& c: cases)
        {
        Result error;
        ExpectEmpty(ReadFromMemory(c.bytes, error));
        EXPECT_EQ(error, Result(KErrorCorrupt)) << c.what;
        // Where the length is unknown the counts are believed only as far as the data goes.
        error = Result(KErrorNone);
        // Without a known length, a huge count has to be caught once the data runs out, before a
        // buffer of that size is allocated.
        ExpectEmpty(ReadInChunks(c.bytes, error));
        EXPECT_EQ(error, Result(KErrorCorrupt)) << c.what;
        }
    }

TEST(BitmapTest, EarlierSerialisationsOfNoBitmapReadAsTheEmptyBitmap)
    {
    // Type 0 stood for a bitmap without pixels; a height alone carries no pixels either.
    for (const std::vector<uint8_t>& bytes: { std::vector<uint8_t> { 0, 0, 0, 0, 0 }, std::vector<uint8_t> { 0, 0, 3, 0, 0 } })
        {
        // Both forms must read cleanly, with the error set to KErrorNone from 99, not merely avoid
        // failing.
        Result error(99);
        ExpectEmpty(ReadFromMemory(bytes, error));
        EXPECT_EQ(error, Result(KErrorNone));
        }
    }

TEST(BitmapTest, ClipMasksAnEightBitBitmapByAPolygon)
    {
    const Bitmap b = Filled(8, 8, 200);
    Outline triangle;
    triangle.AppendContour() = PixelContour({ { 0, 0 }, { 8, 0 }, { 0, 8 } });
    // The box is seeded with junk to show that Clip overwrites it.
    Rect box(9, 9, 9, 9);
    const Bitmap clipped = b.Clip(triangle, box);
    // The triangle's left edge at 0 widens to (0 - 63) >> 6 = -1, which is clamped to the bitmap's
    // edge at 0.
    EXPECT_EQ(box, Rect(0, 0, 8, 8));
    // Pixels on the hypotenuse are half covered and kept.
    const std::vector<std::string> want = { "########", "#######.", "######..", "#####...", "####....", "###.....", "##......", "#......." };
    EXPECT_EQ(Picture(clipped), want);
    // A kept pixel keeps its original value, 200, rather than a coverage value.
    EXPECT_EQ(clipped.Data()[0], 200);
    EXPECT_EQ(clipped.Type(), K8BitMonoBitmap);
    }

TEST(BitmapTest, ClipKeepsHalfCoveredEdgesAndDropsQuarterCoveredCorners)
    {
    const Bitmap b = Filled(10, 10, 9);
    Outline square;
    square.AppendContour() = PixelSquare(2.5, 3.5, 6.5, 5.5);
    Rect box;
    // In 64ths the square spans x 160 to 416 and y 224 to 352.
    const Bitmap clipped = b.Clip(square, box);
    // The control box, widened outwards: left (160 - 63) >> 6 = 1, right (416 + 63) >> 6 = 7.
    EXPECT_EQ(box, Rect(1, 2, 7, 6));
    // Row y = 3 is half covered vertically, so its pixels at x = 2 and 6 are a quarter covered and
    // dropped, while 3 to 5 are half covered and kept. Row y = 4 is fully covered vertically, so
    // the half-covered x = 2 and 6 are kept.
    const std::vector<std::string> want = { "......", "..###.", ".#####", "..###." };
    EXPECT_EQ(Picture(clipped), want);
    }

TEST(BitmapTest, ClipFillsByTheNonZeroRule)
    {
    const Bitmap b = Filled(8, 4, 1);
    // Two overlapping squares: the same way round they fill their union; opposite ways round the
    // overlap cancels.
    for (bool reversed: { false, true })
        {
        Outline path;
        path.AppendContour() = PixelSquare(0, 0, 5, 4);
        Contour second = PixelSquare(3, 0, 8, 4);
        if (reversed)
            second = PixelContour({ { 3, 0 }, { 3, 4 }, { 8, 4 }, { 8, 0 } });
        path.AppendContour() = second;
        Rect box;
        const Bitmap clipped = b.Clip(path, box);
        EXPECT_EQ(box, Rect(0, 0, 8, 4));
        // Row 1 crosses the overlap at columns 3 and 4. There the windings add to 2 or cancel to
        // 0.
        EXPECT_EQ(Picture(clipped)[1], reversed ? "###..###" : "########");
        }
    }

TEST(BitmapTest, ClipByACircleAndByAnOpenContour)
    {
    const Bitmap b = Filled(12, 12, 255);
    Outline circle;
    // The centre is at 384, 384 in 64ths, which is pixel 6, 6, and the radius is 256, which is 4
    // pixels.
    circle.AppendContour().MakeCircle(6 * 64, 6 * 64, 4 * 64);
    Rect box;
    const Bitmap round = b.Clip(circle, box);
    // The edge near 128 units widens to (128 - 63) >> 6 = 1, and the one near 640 widens to (640 +
    // 63) >> 6 = 10.
    EXPECT_EQ(box, Rect(1, 1, 10, 10));
    const std::vector<std::string> want =
        {
        ".........", "...####..", "..######.", ".########", ".########",
        ".########", ".########", "..######.", "...####..",
        };
    EXPECT_EQ(Picture(round), want);

    // A contour is filled as an area whether or not it is closed.
    Outline open;
    // The open square spans 64 to 192 units, so its box is (64 - 63) >> 6 = 0 to (192 + 63) >> 6 =
    // 3.
    Contour& contour = open.AppendContour() = PixelSquare(1, 1, 3, 3);
    contour.SetClosed(false);
    const Bitmap filled = b.Clip(open, box);
    EXPECT_EQ(Picture(filled), (std::vector<std::string> { "...", ".##", ".##" }));
    }

TEST(BitmapTest, ClipHandlesPathsOutsideAndFarBeyondTheBitmap)
    {
    const Bitmap b = Filled(6, 4, 3);
    Outline outside;
    outside.AppendContour() = PixelSquare(7, 0, 9, 2);
    // The box is seeded so that the empty results can be seen to reset it.
    Rect box(1, 1, 2, 2);
    ExpectEmpty(b.Clip(outside, box));
    // A path that misses the bitmap yields the empty bitmap and an empty Rect, just as an empty
    // outline does.
    EXPECT_EQ(box, Rect());
    ExpectEmpty(b.Clip(Outline(), box));
    EXPECT_EQ(box, Rect());

    // Edges at the ends of the 32-bit range cover the whole bitmap.
    Outline huge;
    Contour& contour = huge.AppendContour();
    contour.SetClosed(true);
    contour.AppendPointEvenIfSame(OutlinePoint(INT32_MIN, INT32_MIN));
    contour.AppendPointEvenIfSame(OutlinePoint(INT32_MAX, INT32_MIN + 5));
    contour.AppendPointEvenIfSame(OutlinePoint(INT32_MAX - 7, INT32_MAX));
    contour.AppendPointEvenIfSame(OutlinePoint(INT32_MIN + 3, INT32_MAX - 1));
    // Widening by 63 at the ends of the int32 range must not overflow. The box is clamped to the
    // bitmap, 0 to 6 by 0 to 4.
    const Bitmap all = b.Clip(huge, box);
    EXPECT_EQ(box, Rect(0, 0, 6, 4));
    ExpectSameBitmap(all, b);

    // So does a circle of curves two thousand million units across. A ring of such circles a
    // pixel wide, whose tops (the circle's on-curve points lie 1.00005519 radii out) run flat
    // through the bitmap, keeps one row.
    Outline circle;
    // A radius of 1e9 units is far larger than the 6 by 4 pixel bitmap.
    circle.AppendContour().MakeCircle(192, 128, 1e9);
    ExpectSameBitmap(b.Clip(circle, box), b);
    // The centre is placed so that the outer circle's top on-curve point lands at y = 128, the top
    // of pixel row 2.
    const double centre = 128 + 1e9 * 1.00005519;
    Outline ring;
    ring.AppendContour().MakeCircle(192, centre, 1e9);
    // The inner circle is 64 units, one pixel, smaller, so its top sits about one row lower, near
    // y = 192.
    ring.AppendContour().MakeCircle(192, centre, 1e9 - 64);
    Contour& inner = ring.ContourAt(1);
    // Reversing the inner circle's points reverses its winding, so under the non-zero rule its
    // inside cancels and only the band between the circles is filled.
    std::vector<OutlinePoint> reversed(inner.PointVector().rbegin(), inner.PointVector().rend());
    for (unsigned i = 0; i < reversed.size(); i++)
        inner.SetPoint(i, reversed[i]);
    // Rows 1 to 3 of the box are shown. Only row 2 lies inside the one-pixel band.
    EXPECT_EQ(Picture(b.Clip(ring, box)), (std::vector<std::string> { "......", "######", "......" }));
    // The top widens to (128 - 63) >> 6 = 1. The bottom, far below, is clamped to the bitmap
    // height 4.
    EXPECT_EQ(box, Rect(0, 1, 6, 4));
    }

TEST(BitmapTest, ClipOfOtherTypesCutsToTheWidenedBoxOnly)
    {
    // Six two-byte pixels give 12 row bytes.
    Bitmap heights(K16BitMonoBitmap, 6, 4, 0, nullptr);
    for (unsigned i = 0; i < heights.ByteCount(); i++)
        heights.Data()[i] = uint8_t(i);
    Outline triangle;
    triangle.AppendContour() = PixelContour({ { 2, 1 }, { 5, 1 }, { 2, 3 } });
    Rect box;
    // The triangle spans 128 to 320 by 64 to 192 units, which widens to 1..5 by 0..3.
    const Bitmap clipped = heights.Clip(triangle, box);
    EXPECT_EQ(box, Rect(1, 0, 5, 3));
    EXPECT_EQ(clipped.Type(), K16BitMonoBitmap);
    EXPECT_EQ(clipped.Width(), 4);
    EXPECT_EQ(clipped.Height(), 3);
    EXPECT_EQ(clipped.RowBytes(), 8);
    // Column 1 starts at byte 2 of each source row, and the 12-byte stride becomes 8. The bytes
    // are copied unmasked.
    for (int32_t y = 0; y < 3; y++)
        for (int32_t x = 0; x < 8; x++)
            EXPECT_EQ(clipped.Data()[y * 8 + x], heights.Data()[y * 12 + 2 + x]);

    // One-bit pixels are cut at whole bytes: columns 9 and 10 come with the rest of byte 1.
    Bitmap mono(K1BitMonoBitmap, 16, 2, 0, std::make_shared<Palette>(Palette { 5 }));
    // Row bytes are 2, so index 1 is byte 1 of row 0 and index 3 is byte 1 of row 1.
    mono.Data()[1] = 0xA5;
    mono.Data()[3] = 0x3C;
    Outline square;
    square.AppendContour() = PixelSquare(10, 0, 11, 2);
    const Bitmap bits = mono.Clip(square, box);
    // (640 - 63) >> 6 = 9 and (704 + 63) >> 6 = 11. Columns 9 and 10 both lie in byte 1, which
    // spans pixels 8 to 15.
    EXPECT_EQ(box, Rect(9, 0, 11, 2));
    EXPECT_EQ(bits.RowBytes(), 1);
    EXPECT_EQ(Pixels(bits), (std::vector<uint8_t> { 0xA5, 0x3C }));
    EXPECT_EQ(bits.Palette(), mono.Palette());
    }

TEST(BitmapTest, ThirtyTwoBitPixelsHoldTheColourWordReversed)
    {
    // Half-transparent blue premultiplied, as a 32-bit pixel holds it: alpha, blue, green, red.
    Color blue(0x80FF0000);
    uint8_t pixel[4];
    // The premultiplied blue byte is 0xFF scaled by alpha 128, giving 128.
    Write32BitPixel(pixel, blue.PremultiplyAlpha());
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t> { 128, 128, 0, 0 }));
    // Reading back gives the premultiplied colour word, not the original 0x80FF0000.
    EXPECT_EQ(Read32BitPixel(pixel), Color(0x80800000));
    }

TEST(BitmapTest, ColourFunctionsReadEveryTypeAndRepeatTheBitmap)
    {
    struct Case { const char* what; BitmapType type; int32_t width; std::vector<uint8_t> bytes; std::vector<uint32_t> colours; };
    const Case cases[] =
        {
        { "1-bit", K1BitMonoBitmap, 9, { 0x80, 0x80 }, { 0xFF000000, 0, 0, 0, 0, 0, 0, 0, 0xFF000000 } },
        { "8-bit", K8BitMonoBitmap, 2, { 0x00, 0x9A }, { 0, 0x9A000000 } },
        { "16-bit", K16BitMonoBitmap, 3, { 0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF }, { 0xFF000000, 0x7F000000, 0 } },
        { "16-bit colour", K16BitColorBitmap, 3, { 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00 }, { 0xFF0000FF, 0xFF00FF00, 0xFFFF0000 } },
        { "16-bit colour widened", K16BitColorBitmap, 1, { 0x21, 0x84 }, { 0xFF088684 } },
        { "24-bit", K24BitColorBitmap, 2, { 1, 2, 3, 4, 5, 6 }, { 0xFF010203, 0xFF040506 } },
        { "32-bit", K32BitColorBitmap, 1, { 0x80, 0x40, 0x20, 0x10 }, { 0x80402010 } },
        { "palette", K8BitPaletteBitmap, 3, { 1, 0, 7 }, { 0xFF00FF00, 0x80000080, 0 } },
        };
    auto palette = std::make_shared<Palette>(Palette { 0x80000080, 0xFF00FF00, 0x11111111, 0x22222222 });
    for (const Case& c: cases)
        {
        // Height 2, so y = 3 wraps onto row 1 in the second check.
        Bitmap b(c.type, c.width, 2, 0, c.type == K8BitPaletteBitmap ? palette : nullptr);
        // Row 1 holds the pixels; row 0 stays zero.
        std::copy(c.bytes.begin(), c.bytes.end(), b.Data() + b.RowBytes());
        // The function is picked once from the bitmap's type and then called per pixel.
        const BitmapColorFunction colour = b.ColorFunction();
        for (unsigned x = 0; x < c.colours.size(); x++)
            {
            EXPECT_EQ(colour(b, x, 1).Value(), c.colours[x]) << c.what << " " << x;
            // Shifting x by the width and y by the height must land on the same pixel, so reads
            // repeat the bitmap in both directions.
            EXPECT_EQ(colour(b, x + unsigned(c.width), 3).Value(), c.colours[x]) << c.what << " " << x;
            }
        }

    // Without a palette, without pixels, or of an unknown type, every pixel is transparent.
    Bitmap indexed(K8BitPaletteBitmap, 1, 1, 0, nullptr);
    // The palette type has no palette here, so index 0 has no entry to look up.
    indexed.Data()[0] = 0;
    const Bitmap none;
    // Type 42 is none of the named types. Its bytes are filled with 0xFF so the transparent result
    // cannot come from zero pixels.
    Bitmap odd(42, 4, 1, 0, nullptr);
    std::fill(odd.Data(), odd.Data() + odd.ByteCount(), 0xFF);
    for (const Bitmap* b: std::initializer_list<const Bitmap*> { &indexed, &none, &odd })
        EXPECT_EQ(b->ColorFunction()(*b, 0, 0).Value(), 0u);
    }

TEST(BitmapTest, CopyAddsATransparentBorder)
    {
    Bitmap colour(K32BitColorBitmap, 2, 1, 0, nullptr);
    for (unsigned i = 0; i < 8; i++)
        colour.Data()[i] = uint8_t(i + 1);
    // A border of 1 adds one pixel on each side: 2 by 1 becomes 4 by 3, and 16 row bytes.
    const Bitmap framed = colour.Copy(1);
    EXPECT_EQ(framed.Width(), 4);
    EXPECT_EQ(framed.Height(), 3);
    EXPECT_EQ(framed.RowBytes(), 16);
    std::vector<uint8_t> want(48, 0);
    for (unsigned i = 0; i < 8; i++)
        want[16 + 4 + i] = uint8_t(i + 1);
    EXPECT_EQ(Pixels(framed), want);
    // A border of zero or less gives a plain copy.
    ExpectSameBitmap(colour.Copy(0), colour);
    ExpectSameBitmap(colour.Copy(-3), colour);

    // Row bytes are at least the source's; indexes keep their palette.
    auto palette = std::make_shared<Palette>(Palette { 1, 2 });
    Bitmap indexed(K8BitPaletteBitmap, 2, 2, 10, palette);
    indexed.Data()[11] = 1;
    const Bitmap bigger = indexed.Copy(2);
    // A bordered width of 6 would need only 6 bytes, but the source's 10 are kept.
    EXPECT_EQ(bigger.RowBytes(), 10);
    // Byte 11 is row 1, column 1. A border of 2 moves it to row 3, column 3.
    EXPECT_EQ(bigger.Data()[3 * 10 + 3], 1);
    EXPECT_EQ(bigger.Palette(), palette);

    // Pixels smaller than a byte are not copied.
    Bitmap mono(K1BitMonoBitmap, 9, 2, 0, nullptr);
    std::fill(mono.Data(), mono.Data() + mono.ByteCount(), 0xFF);
    // The size still grows by 2 on each side, 9 + 4 by 2 + 4, but every bit stays zero.
    const Bitmap blank = mono.Copy(2);
    EXPECT_EQ(blank.Width(), 13);
    EXPECT_EQ(blank.Height(), 6);
    EXPECT_EQ(Pixels(blank), std::vector<uint8_t>(blank.ByteCount(), 0));
    }

TEST(BitmapTest, BlurSpreadsAndStrengthensCoverage)
    {
    struct Case { bool bell; double radius; std::vector<uint8_t> want; };
    const Case cases[] =
        {
        // 84 across, 27 down, times 6.
        { false, 1, { 162, 162, 162, 162, 162, 162, 162, 162, 162 } },
        // Weights 3, 249, 3.
        { true, 1, { 0, 12, 0, 6, 255, 6, 0, 12, 0 } },
        // A fractional radius: weights 64, 127, 64.
        { false, 0.3, { 90, 186, 90, 186, 255, 186, 90, 186, 90 } },
        // No radius at all is the smallest box.
        { false, std::nan(""), { 162, 162, 162, 162, 162, 162, 162, 162, 162 } },
        };
    const Bitmap dot = Filled(1, 1, 255);
    for (const Case& c: cases)
        {
        // The output grows by the kernel radius on each side, so a radius of 1 turns the single
        // pixel into 3 by 3.
        const Bitmap blurred = dot.Blur(c.bell, c.radius);
        EXPECT_EQ(blurred.Width(), 3);
        EXPECT_EQ(blurred.Height(), 3);
        EXPECT_EQ(Pixels(blurred), c.want) << c.bell << " " << c.radius;
        }

    // Box kernels grow with the radius up to 32, bell kernels up to 4.
    EXPECT_EQ(dot.Blur(false, 2).Width(), 5);
    // 2.5 gives 7, so a fractional radius is rounded up to 3.
    EXPECT_EQ(dot.Blur(false, 2.5).Width(), 7);
    // 100 gives 65 = 1 + 2 * 32, the box cap.
    EXPECT_EQ(dot.Blur(false, 100).Width(), 65);
    // 9 gives 9 = 1 + 2 * 4, the bell cap.
    EXPECT_EQ(dot.Blur(true, 9).Width(), 9);
    // A negative radius falls back to the smallest kernel, width 3.
    EXPECT_EQ(dot.Blur(true, -1).Width(), 3);

    // A line longer than the stack's scratch line, blurred evenly from both ends.
    const Bitmap line = Filled(300, 2, 255);
    // A radius of 3 adds 3 on every side: 300 + 6 by 2 + 6.
    const Bitmap wide = line.Blur(false, 3);
    ASSERT_EQ(wide.Width(), 306);
    ASSERT_EQ(wide.Height(), 8);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 153; x++)
            EXPECT_EQ(wide.Data()[y * wide.RowBytes() + x], wide.Data()[y * wide.RowBytes() + 305 - x]) << x << " " << y;
    // Row 3 is source row 0, and column 150 lies deep inside the line, so the blur leaves it
    // saturated at 255.
    EXPECT_EQ(wide.Data()[3 * wide.RowBytes() + 150], 255);
    EXPECT_EQ(wide.Data()[0], 24);      // 255 * 36 >> 8 = 35 across, 35 * 36 >> 8 = 4 down, times 6

    // Only 8-bit coverage without a palette is blurred.
    Bitmap indexed(K8BitMonoBitmap, 1, 1, 0, std::make_shared<Palette>(Palette { 1 }));
    indexed.Data()[0] = 255;
    // This 8-bit bitmap has a palette, so Blur returns it unchanged.
    ExpectSameBitmap(indexed.Blur(false, 1), indexed);
    Bitmap colour(K32BitColorBitmap, 1, 1, 0, nullptr);
    ExpectSameBitmap(colour.Blur(true, 2), colour);
    }

namespace {

/** A 32-bit bitmap of the given colours, one row of width pixels after another. */
Bitmap ColourBitmap(int32_t width, const std::vector<Color>& colours)
    {
    // Height is the number of whole rows of width colours.
    const int32_t height = int32_t(colours.size()) / width;
    Bitmap b(K32BitColorBitmap, width, height, 0, nullptr);
    for (size_t i = 0; i < colours.size(); i++)
        Write32BitPixel(b.Data() + 4 * i, colours[i]);
    return b;
    }

} // namespace

TEST(BitmapTest, PalettizeIsExactUpTo255Colours)
    {
    // A transparent pixel with stray colour bytes still gets the transparent entry.
    Bitmap b = ColourBitmap(3, { 0xFF0000FF, 0x80004000, 0xFF0000FF, 0, 0xFF00FF00, 0x80004000 });
    // Byte 14 is the third byte of pixel 3, the transparent Color(), so that pixel is no longer
    // all zero.
    b.Data()[4 * 3 + 2] = 0x55;
    const Bitmap indexed = b.Palettize();
    EXPECT_EQ(indexed.Type(), K8BitPaletteBitmap);
    EXPECT_EQ(indexed.RowBytes(), 3);
    // Index 0 is the transparent entry. The other colours are numbered from 1 in the order they
    // first appear.
    EXPECT_EQ(Pixels(indexed), (std::vector<uint8_t> { 1, 2, 1, 0, 3, 2 }));
    ASSERT_NE(indexed.Palette(), nullptr);
    EXPECT_EQ(*indexed.Palette(), (Palette { 0, 0xFF0000FF, 0x80004000, 0xFF00FF00 }));
    // Converting back gives the original pixels, without the stray byte.
    EXPECT_EQ(Pixels(indexed.UnPalettize()), Pixels(ColourBitmap(3, { 0xFF0000FF, 0x80004000, 0xFF0000FF, 0, 0xFF00FF00, 0x80004000 })));

    // 24-bit pixels are opaque, black included.
    Bitmap rgb(K24BitColorBitmap, 2, 1, 0, nullptr);
    // 24-bit pixels are three bytes, so byte 3 is the first byte of pixel 1.
    rgb.Data()[3] = 9;
    const Bitmap fromRgb = rgb.Palettize();
    EXPECT_EQ(Pixels(fromRgb), (std::vector<uint8_t> { 1, 2 }));
    EXPECT_EQ(*fromRgb.Palette(), (Palette { 0, 0xFF000000, 0xFF090000 }));

    std::vector<Color> colours;
    for (uint32_t i = 0; i < 255; i++)
        colours.push_back(Color(0xFF000000 | i * 0x010203));
    const Bitmap exact = ColourBitmap(15, colours).Palettize();
    // 256 entries: the transparent entry plus 255 exact colours.
    ASSERT_EQ(exact.Palette()->size(), 256u);
    for (uint32_t i = 0; i < 255; i++)
        {
        EXPECT_EQ(exact.Data()[i], i + 1);
        EXPECT_EQ((*exact.Palette())[i + 1], colours[i]);
        }

    // Other types come back as they are.
    const Bitmap grey = Filled(2, 2, 7);
    // An 8-bit mono bitmap is not a colour type, so Palettize returns it unchanged.
    ExpectSameBitmap(grey.Palettize(), grey);
    }

TEST(BitmapTest, PalettizeQuantisesManyColoursWithoutMakingOpaquePixelsTransparent)
    {
    // Two clouds of colours, near red and near half-transparent blue, each colour once or twice:
    // many paths end at nodes that other colours later grow past.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> jitter(-24, 24);
    std::vector<Color> colours;
    std::vector<bool> red;
    for (int i = 0; i < 4000; i++)
        {
        // The generator's lowest bit chooses the cloud.
        const bool isRed = rng() & 1;
        red.push_back(isRed);
        if (isRed)
            colours.push_back(Color::FromRgba(uint8_t(220 + jitter(rng) / 2), uint8_t(30 + jitter(rng)), uint8_t(30 + jitter(rng)), 255));
        else
            colours.push_back(Color::FromRgba(uint8_t(30 + jitter(rng)), uint8_t(30 + jitter(rng)), uint8_t(100 + jitter(rng)), 128));
        }
    // Pixel 7 becomes fully transparent and must be the only pixel mapped to index 0.
    colours[7] = Color();
    const Bitmap source = ColourBitmap(80, colours);
    const Bitmap indexed = source.Palettize();
    ASSERT_NE(indexed.Palette(), nullptr);
    const Palette& palette = *indexed.Palette();
    EXPECT_LE(palette.size(), 256u);
    EXPECT_GT(palette.size(), 16u);
    EXPECT_EQ(palette[0], Color());
    for (size_t i = 0; i < colours.size(); i++)
        {
        const uint8_t index = indexed.Data()[i];
        if (i == 7)
            {
            EXPECT_EQ(index, 0);
            continue;
            }
        // The ASSERT stops at the first opaque or half-transparent pixel that was mapped to
        // transparent.
        ASSERT_NE(index, 0) << i;
        ASSERT_LT(index, palette.size());
        const Color got = palette[index];
        const Color want = colours[i];
        EXPECT_EQ(got.Alpha(), want.Alpha()) << i;
        // The bound of 48 is twice the jitter range of plus or minus 24.
        EXPECT_LE(std::abs(got.Red() - want.Red()), 48) << i;
        EXPECT_LE(std::abs(got.Green() - want.Green()), 48) << i;
        EXPECT_LE(std::abs(got.Blue() - want.Blue()), 48) << i;
        }
    }

TEST(BitmapTest, PalettizeGivesAColourWhosePathWasGrownPastTheNearestEntry)
    {
    // Opaque black comes first and stops one level down; 299 lighter colours then grow that
    // node's other children, so black's own path ends at a node without a palette entry.
    std::mt19937 rng(9);
    // Red stays at 64 or above and alpha at 192 or above, so the other colours differ from black
    // in red and alpha.
    std::uniform_int_distribution<int> high(64, 127), low(0, 127), alpha(192, 255);
    std::vector<Color> colours { Color(0xFF000000) };
    for (int i = 0; i < 299; i++)
        colours.push_back(Color::FromRgba(uint8_t(high(rng)), uint8_t(low(rng)), uint8_t(low(rng)), uint8_t(alpha(rng))));
    const Bitmap indexed = ColourBitmap(20, colours).Palettize();
    const Palette& palette = *indexed.Palette();
    ASSERT_NE(indexed.Data()[0], 0);
    const Color black = palette[indexed.Data()[0]];
    // Squared distance over all four channels.
    const auto distance = [](Color a, Color b)
        {
        const int d[4] = { a.Red() - b.Red(), a.Green() - b.Green(), a.Blue() - b.Blue(), a.Alpha() - b.Alpha() };
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
        };
    for (size_t i = 1; i < palette.size(); i++)
        EXPECT_LE(distance(black, colours[0]), distance(palette[i], colours[0])) << i;
    for (size_t i = 1; i < colours.size(); i++)
        EXPECT_NE(indexed.Data()[i], 0) << i;
    }

TEST(BitmapTest, UnPalettizeGivesPremultipliedColourPixels)
    {
    auto palette = std::make_shared<Palette>(Palette { 0x80402010, 0xFF0000FF });
    for (BitmapType type: { K8BitPaletteBitmap, K8BitMonoBitmap })
        {
        // Row bytes of 8 are more than the 3 needed.
        Bitmap indexed(type, 3, 1, 8, palette);
        indexed.Data()[1] = 1;
        // Index 5 lies beyond the two-entry palette.
        indexed.Data()[2] = 5;
        const Bitmap colour = indexed.UnPalettize();
        EXPECT_EQ(colour.Type(), K32BitColorBitmap);
        // The output uses tight rows, 3 * 4 = 12, not the source's 8.
        EXPECT_EQ(colour.RowBytes(), 12);
        EXPECT_EQ(colour.Palette(), nullptr);
        // Entries are written as their colour word, most significant byte first. Index 5 gives
        // four zero bytes.
        EXPECT_EQ(Pixels(colour), (std::vector<uint8_t> { 0x80, 0x40, 0x20, 0x10, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0 }));
        }
    const Bitmap plain(K8BitPaletteBitmap, 2, 2, 0, nullptr);
    // Without a palette there is nothing to expand, so the bitmap comes back unchanged.
    ExpectSameBitmap(plain.UnPalettize(), plain);
    }

TEST(BitmapTest, TrimRemovesEmptyMargins)
    {
    Bitmap grey = Filled(6, 5, 0);
    // The only non-zero pixels are at (2, 1) and (3, 2).
    grey.Data()[1 * 6 + 2] = 1;
    grey.Data()[2 * 6 + 3] = 2;
    struct Case { bool left, right, top, bottom; Rect kept; };
    const Case cases[] =
        {
        { true, true, true, true, Rect(2, 1, 4, 3) },
        { true, false, false, false, Rect(2, 0, 6, 5) },
        { false, true, false, true, Rect(0, 0, 4, 3) },
        { false, false, true, false, Rect(0, 1, 6, 5) },
        { false, false, false, false, Rect(0, 0, 6, 5) },
        };
    for (const Case& c: cases)
        {
        Rect kept;
        const Bitmap trimmed = grey.Trim(kept, c.left, c.right, c.top, c.bottom);
        EXPECT_EQ(kept, c.kept) << c.left << c.right << c.top << c.bottom;
        // Trimming must match clipping to the rectangle it reports.
        ExpectSameBitmap(trimmed, grey.Clip(c.kept));
        }

    // Columns are found at whole pixels: a non-zero blue byte keeps its whole pixel.
    Bitmap colour(K32BitColorBitmap, 4, 2, 0, nullptr);
    // Byte 5 is the second byte of pixel 1 in row 0.
    colour.Data()[4 * 1 + 1] = 5;
    // Byte 27 is the last byte of pixel 2 in row 1, so columns 1 to 2 are kept.
    colour.Data()[16 + 4 * 2 + 3] = 6;
    Rect kept;
    const Bitmap pixels = colour.Trim(kept, true, true, true, true);
    EXPECT_EQ(kept, Rect(1, 0, 3, 2));
    EXPECT_EQ(pixels.RowBytes(), 8);

    // Sub-byte pixels are found at whole bytes; the spare bits after the last pixel are not pixels.
    Bitmap mono(K1BitMonoBitmap, 12, 1, 0, nullptr);
    // With 0x80 as pixel 0, the 0x01 in byte 1 is pixel 15, beyond width 12. The byte still counts
    // as non-zero, so the left edge is at 8, while the right edge stays at the width, 12.
    mono.Data()[1] = 0x01;
    const Bitmap bits = mono.Trim(kept, true, true, false, false);
    EXPECT_EQ(kept, Rect(8, 0, 12, 1));
    EXPECT_EQ(bits.Width(), 4);
    EXPECT_EQ(bits.RowBytes(), 1);

    // Nothing to keep.
    const Bitmap blank = Filled(3, 3, 0);
    // Trimming any single side of an all-zero bitmap leaves nothing.
    for (int side = 0; side < 4; side++)
        {
        // The box is seeded so the reset to an empty Rect can be seen.
        kept = Rect(1, 1, 2, 2);
        ExpectEmpty(blank.Trim(kept, side == 0, side == 1, side == 2, side == 3));
        EXPECT_EQ(kept, Rect()) << side;
        }
    }

TEST(BitmapTest, ClipToARectangle)
    {
    Bitmap b(K8BitMonoBitmap, 4, 4, 0, nullptr);
    for (unsigned i = 0; i < 16; i++)
        b.Data()[i] = uint8_t(i);
    // The parts of the rectangle outside the bitmap are clamped away, leaving the top-left 2 by 2.
    const Bitmap corner = b.Clip(Rect(-5, -5, 2, 2));
    EXPECT_EQ(corner.Width(), 2);
    EXPECT_EQ(Pixels(corner), (std::vector<uint8_t> { 0, 1, 4, 5 }));
    ExpectSameBitmap(b.Clip(Rect(0, 0, 4, 4)), b);
    // A rectangle wholly outside the bitmap gives the empty bitmap.
    ExpectEmpty(b.Clip(Rect(5, 5, 9, 9)));
    // A rectangle of zero width gives the empty bitmap.
    ExpectEmpty(b.Clip(Rect(2, 2, 2, 3)));
    // Extreme coordinates must clamp without overflow and leave nothing.
    ExpectEmpty(b.Clip(Rect(INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MAX)));
    }

TEST(BitmapTest, OperationsOnBitmapsWithoutRowsKeepTheirKinds)
    {
    // Found by fuzzing: a colour bitmap without rows palettizes to a palette bitmap without rows.
    const Bitmap colour(K32BitColorBitmap, 3, 0, 35, nullptr);
    // Height 0 with width 3 and row bytes 35 has no pixel bytes at all.
    const Bitmap indexed = colour.Palettize();
    EXPECT_EQ(indexed.Type(), K8BitPaletteBitmap);
    EXPECT_EQ(indexed.Width(), 3);
    EXPECT_EQ(indexed.Height(), 0);
    ASSERT_NE(indexed.Palette(), nullptr);
    // With no pixels, the palette holds only the transparent entry.
    EXPECT_EQ(*indexed.Palette(), Palette { Color() });
    EXPECT_EQ(indexed.UnPalettize().Type(), K32BitColorBitmap);
    // Blurring the 0 by 0 bitmap with radius 2 still adds 2 on each side, giving 4 by 4 zero
    // bytes.
    const Bitmap blurred = Bitmap().Blur(false, 2);
    EXPECT_EQ(blurred.Width(), 4);
    EXPECT_EQ(Pixels(blurred), std::vector<uint8_t>(16, 0));
    }

TEST(BitmapTest, TrimStopsAtTheEndOfRowsThatAreNotWholePixels)
    {
    // Found by fuzzing: 24-bit rows of 28 bytes, whose last byte is padding, rounded up to 30.
    Bitmap colour(K24BitColorBitmap, 4, 2, 28, nullptr);
    // The fill includes the padding byte at the end of each row.
    std::fill(colour.Data(), colour.Data() + colour.ByteCount(), 0x6C);
    Rect kept;
    const Bitmap trimmed = colour.Trim(kept, true, true, true, true);
    // The right edge stays at width 4, even though 28 bytes do not divide into whole three-byte
    // pixels.
    EXPECT_EQ(kept, Rect(0, 0, 4, 2));
    // The row length of 28 is kept as it is.
    EXPECT_EQ(trimmed.RowBytes(), 28);
    EXPECT_EQ(Pixels(trimmed), Pixels(colour));
    }
