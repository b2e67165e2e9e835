#include "graphics/paint/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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
    MemoryOutputStream out;
    EXPECT_EQ(view.Write(out), Result(0));
    return out.Data();
    }

Bitmap ReadFromMemory(const std::vector<uint8_t>& bytes, Result& error)
    {
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Bitmap::Read(error, in);
    }

Bitmap ReadInChunks(const std::vector<uint8_t>& bytes, Result& error)
    {
    UnknownLengthStream in(bytes, 3);
    return Bitmap::Read(error, in);
    }

std::vector<uint8_t> Pixels(const BitmapView& view)
    {
    if (!view.ByteCount())
        return { };
    return std::vector<uint8_t>(view.Data(), view.Data() + view.ByteCount());
    }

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

void ExpectEmpty(const Bitmap& b)
    {
    EXPECT_EQ(b.Type(), KNoBitmapType);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.RowBytes(), 0);
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Palette(), nullptr);
    }

/** An 8-bit bitmap with every byte set to value. */
Bitmap Filled(int32_t width, int32_t height, uint8_t value)
    {
    Bitmap b(K8BitMonoBitmap, width, height, 0, nullptr);
    std::fill(b.Data(), b.Data() + b.ByteCount(), value);
    return b;
    }

/** A closed contour through points given in pixels, stored in 64ths. */
Contour PixelContour(std::initializer_list<Point2<double>> points)
    {
    Contour contour(true);
    for (const Point2<double>& p: points)
        contour.AppendPoint64ths(p, PointType::KOnCurve);
    return contour;
    }

Contour PixelSquare(double x0, double y0, double x1, double y1)
    {
    return PixelContour({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } });
    }

/** The bitmap's 8-bit pixels as rows of '#' (non-zero) and '.' (zero). */
std::vector<std::string> Picture(const Bitmap& b)
    {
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
        EXPECT_EQ(b.ByteCount(), uint64_t(c.wantRowBytes) * uint64_t(std::max(c.height, 0)));
        EXPECT_EQ(Pixels(b), std::vector<uint8_t>(b.ByteCount(), 0));
        }
    EXPECT_THROW(Bitmap(K32BitColorBitmap, INT32_MAX, 1, 0, nullptr), Result);
    }

TEST(BitmapTest, CopiesOwnTheirPixelsAndShareThePalette)
    {
    auto palette = std::make_shared<Palette>(Palette { 0xFF0000FF, 0xFF00FF00 });
    Bitmap source(K8BitPaletteBitmap, 2, 2, 0, palette);
    source.Data()[3] = 1;

    Bitmap copy(source);
    ExpectSameBitmap(copy, source);
    EXPECT_NE(copy.Data(), source.Data());
    EXPECT_EQ(copy.Palette(), palette);
    copy.Data()[0] = 1;
    EXPECT_EQ(source.Data()[0], 0);

    Bitmap assigned;
    assigned = source;
    ExpectSameBitmap(assigned, source);

    // A view into a bitmap's own bytes, assigned back to it.
    assigned = BitmapView(K8BitPaletteBitmap, 2, 1, 2, assigned.Data() + 2, palette);
    EXPECT_EQ(Pixels(assigned), (std::vector<uint8_t> { 0, 1 }));

    const uint8_t* pixels = source.Data();
    Bitmap moved(std::move(source));
    EXPECT_EQ(moved.Data(), pixels);
    EXPECT_EQ(source.Type(), K8BitPaletteBitmap);
    EXPECT_EQ(source.Data(), nullptr);
    EXPECT_EQ(source.Width() | source.Height() | source.RowBytes(), 0);
    source = std::move(moved);
    EXPECT_EQ(source.Data(), pixels);
    EXPECT_EQ(moved.ByteCount(), 0u);
    }

TEST(BitmapTest, SerialisedFormIsExact)
    {
    Bitmap grey(K8BitMonoBitmap, 3, 2, 0, std::make_shared<Palette>(Palette { 0x11223344, 0xAABBCCDD }));
    for (unsigned i = 0; i < 6; i++)
        grey.Data()[i] = uint8_t(i + 1);
    EXPECT_EQ(Serialised(grey), (std::vector<uint8_t> { 8, 3, 2, 3, 1, 2, 3, 4, 5, 6, 2, 0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD }));

    // Multi-byte varints, and padding bytes at the ends of rows written as they are.
    Bitmap colour(K32BitColorBitmap, 40, 1, 200, nullptr);
    colour.Data()[199] = 0x5A;
    std::vector<uint8_t> want { 96, 40, 1, 0xC8, 0x01 };
    want.resize(want.size() + 199, 0);
    want.push_back(0x5A);
    want.push_back(0);
    EXPECT_EQ(Serialised(colour), want);

    EXPECT_EQ(Serialised(Bitmap()), (std::vector<uint8_t> { 0, 0, 0, 0, 0 }));
    }

TEST(BitmapTest, ReadGivesBackWhatWasWritten)
    {
    Bitmap heights(K16BitMonoBitmap, 3, 2, 0, nullptr);
    for (unsigned i = 0; i < heights.ByteCount(); i++)
        heights.Data()[i] = uint8_t(17 * i);
    Bitmap mono(K1BitMonoBitmap, 9, 3, 0, nullptr);
    mono.Data()[0] = 0x80;
    auto palette = std::make_shared<Palette>(Palette { 0, 0xFFFFFFFF, 0x80402010 });
    const Bitmap indexed(K8BitPaletteBitmap, 2, 2, 5, palette);

    const Bitmap empty;
    for (const Bitmap* b: std::initializer_list<const Bitmap*> { &heights, &mono, &indexed, &empty })
        {
        const Bitmap& bitmap = *b;
        const std::vector<uint8_t> bytes = Serialised(bitmap);
        Result error(99);
        ExpectSameBitmap(ReadFromMemory(bytes, error), bitmap);
        EXPECT_EQ(error, Result(0));
        error = Result(99);
        ExpectSameBitmap(ReadInChunks(bytes, error), bitmap);
        EXPECT_EQ(error, Result(0));
        }

    // Reading stops right after the palette.
    std::vector<uint8_t> bytes = Serialised(indexed);
    const size_t length = bytes.size();
    bytes.push_back(0x77);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    Result error;
    Bitmap::Read(error, in);
    EXPECT_EQ(in.Position(), int64_t(length));
    }

TEST(BitmapTest, ShortDataReadsAsTheEmptyBitmapWithTen)
    {
    auto palette = std::make_shared<Palette>(Palette { 1, 2 });
    Bitmap b(K8BitPaletteBitmap, 4, 3, 0, palette);
    const std::vector<uint8_t> whole = Serialised(b);
    for (size_t n = 0; n < whole.size(); n++)
        {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        Result error;
        ExpectEmpty(ReadFromMemory(cut, error));
        EXPECT_EQ(error, Result(10)) << n;
        error = Result(0);
        ExpectEmpty(ReadInChunks(cut, error));
        EXPECT_EQ(error, Result(10)) << n;
        }
    }

TEST(BitmapTest, CorruptOrHostileHeadersFailWithTenBeforeAllocating)
    {
    struct Case { const char* what; std::vector<uint8_t> bytes; };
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
        EXPECT_EQ(error, Result(10)) << c.what;
        // Where the length is unknown the counts are believed only as far as the data goes.
        error = Result(0);
        ExpectEmpty(ReadInChunks(c.bytes, error));
        EXPECT_EQ(error, Result(10)) << c.what;
        }
    }

TEST(BitmapTest, ClipMasksAnEightBitBitmapByAPolygon)
    {
    const Bitmap b = Filled(8, 8, 200);
    Outline triangle;
    triangle.AppendContour() = PixelContour({ { 0, 0 }, { 8, 0 }, { 0, 8 } });
    Rect box(9, 9, 9, 9);
    const Bitmap clipped = b.Clip(triangle, box);
    EXPECT_EQ(box, Rect(0, 0, 8, 8));
    // Pixels on the hypotenuse are half covered and kept.
    const std::vector<std::string> want = { "########", "#######.", "######..", "#####...", "####....", "###.....", "##......", "#......." };
    EXPECT_EQ(Picture(clipped), want);
    EXPECT_EQ(clipped.Data()[0], 200);
    EXPECT_EQ(clipped.Type(), K8BitMonoBitmap);
    }

TEST(BitmapTest, ClipKeepsHalfCoveredEdgesAndDropsQuarterCoveredCorners)
    {
    const Bitmap b = Filled(10, 10, 9);
    Outline square;
    square.AppendContour() = PixelSquare(2.5, 3.5, 6.5, 5.5);
    Rect box;
    const Bitmap clipped = b.Clip(square, box);
    // The control box, widened outwards: left (160 - 63) >> 6 = 1, right (416 + 63) >> 6 = 7.
    EXPECT_EQ(box, Rect(1, 2, 7, 6));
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
        EXPECT_EQ(Picture(clipped)[1], reversed ? "###..###" : "########");
        }
    }

TEST(BitmapTest, ClipByACircleAndByAnOpenContour)
    {
    const Bitmap b = Filled(12, 12, 255);
    Outline circle;
    circle.AppendContour().MakeCircle(6 * 64, 6 * 64, 4 * 64);
    Rect box;
    const Bitmap round = b.Clip(circle, box);
    EXPECT_EQ(box, Rect(1, 1, 10, 10));
    const std::vector<std::string> want =
        {
        ".........", "...####..", "..######.", ".########", ".########",
        ".########", ".########", "..######.", "...####..",
        };
    EXPECT_EQ(Picture(round), want);

    // A contour is filled as an area whether or not it is closed.
    Outline open;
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
    Rect box(1, 1, 2, 2);
    ExpectEmpty(b.Clip(outside, box));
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
    const Bitmap all = b.Clip(huge, box);
    EXPECT_EQ(box, Rect(0, 0, 6, 4));
    ExpectSameBitmap(all, b);

    // So does a circle of curves two thousand million units across. A ring of such circles a
    // pixel wide, whose tops (the circle's on-curve points lie 1.00005519 radii out) run flat
    // through the bitmap, keeps one row.
    Outline circle;
    circle.AppendContour().MakeCircle(192, 128, 1e9);
    ExpectSameBitmap(b.Clip(circle, box), b);
    const double centre = 128 + 1e9 * 1.00005519;
    Outline ring;
    ring.AppendContour().MakeCircle(192, centre, 1e9);
    ring.AppendContour().MakeCircle(192, centre, 1e9 - 64);
    Contour& inner = ring.ContourAt(1);
    std::vector<OutlinePoint> reversed(inner.PointVector().rbegin(), inner.PointVector().rend());
    for (unsigned i = 0; i < reversed.size(); i++)
        inner.SetPoint(i, reversed[i]);
    EXPECT_EQ(Picture(b.Clip(ring, box)), (std::vector<std::string> { "......", "######", "......" }));
    EXPECT_EQ(box, Rect(0, 1, 6, 4));
    }

TEST(BitmapTest, ClipOfOtherTypesCutsToTheWidenedBoxOnly)
    {
    Bitmap heights(K16BitMonoBitmap, 6, 4, 0, nullptr);
    for (unsigned i = 0; i < heights.ByteCount(); i++)
        heights.Data()[i] = uint8_t(i);
    Outline triangle;
    triangle.AppendContour() = PixelContour({ { 2, 1 }, { 5, 1 }, { 2, 3 } });
    Rect box;
    const Bitmap clipped = heights.Clip(triangle, box);
    EXPECT_EQ(box, Rect(1, 0, 5, 3));
    EXPECT_EQ(clipped.Type(), K16BitMonoBitmap);
    EXPECT_EQ(clipped.Width(), 4);
    EXPECT_EQ(clipped.Height(), 3);
    EXPECT_EQ(clipped.RowBytes(), 8);
    for (int32_t y = 0; y < 3; y++)
        for (int32_t x = 0; x < 8; x++)
            EXPECT_EQ(clipped.Data()[y * 8 + x], heights.Data()[y * 12 + 2 + x]);

    // One-bit pixels are cut at whole bytes: columns 9 and 10 come with the rest of byte 1.
    Bitmap mono(K1BitMonoBitmap, 16, 2, 0, std::make_shared<Palette>(Palette { 5 }));
    mono.Data()[1] = 0xA5;
    mono.Data()[3] = 0x3C;
    Outline square;
    square.AppendContour() = PixelSquare(10, 0, 11, 2);
    const Bitmap bits = mono.Clip(square, box);
    EXPECT_EQ(box, Rect(9, 0, 11, 2));
    EXPECT_EQ(bits.RowBytes(), 1);
    EXPECT_EQ(Pixels(bits), (std::vector<uint8_t> { 0xA5, 0x3C }));
    EXPECT_EQ(bits.Palette(), mono.Palette());
    }
