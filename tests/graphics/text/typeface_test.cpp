/*
 * Checks how TypefaceData holds font bytes, and checks three pieces of text support with tables of
 * cases: size clamping in TypefaceInstance, baseline offsets in FontMetrics, and the
 * code-point-to-script mapping in CTypeface. A file of up to 65536 bytes is read into memory, and
 * a longer one is left behind a shared stream that hands out separate readers. A caller's buffer
 * is either lent or copied. The file helper fills a temporary file with 'f' bytes, so the last
 * byte can be checked at each size.
 */
#include "graphics/text/typeface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/block_cache.h"
#include "core/stream.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "graphics/text/font_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** TypefaceData read from a file of the given length. */
TypefaceData DataOfFileOfLength(size_t length)
    {
    // The TypefaceData is built while the temporary file still exists, because the constructor's
    // argument is evaluated before the file object is destroyed on return.
    TemporaryFile file(std::string(length, 'f'));
    return TypefaceData(std::make_shared<FileBufferCache>(), String(file.Path()));
    }

} // namespace

TEST(TypefaceData, SmallFilesGoIntoMemoryLargerOnesStayBehindTheirStream)
    {
    // 65536 is the largest length the test expects in memory, and 65537 is the smallest it expects
    // behind a stream.
    const TypefaceData atLimit = DataOfFileOfLength(65536);
    EXPECT_NE(atLimit.Data(), nullptr);
    EXPECT_EQ(atLimit.Length(), 65536u);
    EXPECT_EQ(atLimit.Stream(), nullptr);
    // An in-memory font has neither a stream nor a reader.
    EXPECT_EQ(atLimit.NewReader(), nullptr);
    EXPECT_EQ(atLimit.Data()[65535], 'f');

    const TypefaceData beyond = DataOfFileOfLength(65537);
    EXPECT_EQ(beyond.Data(), nullptr);
    ASSERT_NE(beyond.Stream(), nullptr);
    EXPECT_EQ(beyond.Stream()->StreamLength(), 65537);
    // Each reader is a stream of its own, never the shared one.
    const std::unique_ptr<InputStream> reader = beyond.NewReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader.get(), beyond.Stream().get());
    // Offset 65536 is the last byte of the 65537-byte file.
    reader->Seek(65536);
    EXPECT_EQ(reader->ReadUint8(), 'f');

    // A missing file makes the constructor fail, and ResultOf turns that failure into a result
    // code other than KErrorNone.
    EXPECT_NE(ResultOf([] { TypefaceData(std::make_shared<FileBufferCache>(), String("/no/such/font.ttf")); }), KErrorNone);
    }

TEST(TypefaceData, BuffersAreCopiedOrLent)
    {
    const uint8_t bytes[] = { 1, 2, 3 };
    // The third argument chooses copying: with false the given pointer is kept as it is, and with
    // true the bytes go to a buffer of its own.
    const TypefaceData lent(bytes, 3, false);
    EXPECT_EQ(lent.Data(), bytes);
    const TypefaceData copied(bytes, 3, true);
    EXPECT_NE(copied.Data(), bytes);
    EXPECT_EQ(copied.Length(), 3u);
    EXPECT_EQ(copied.Data()[2], 3);
    // Copies share the buffer.
    const TypefaceData again = copied;
    EXPECT_EQ(again.Data(), copied.Data());
    }

TEST(TypefaceInstance, SetToSizeClampsAndRoundsToSinglePrecision)
    {
    struct Case { double size; double want; };
    const Case cases[] =
        {
        { 0.5, 1 }, { 20000, 10000 }, { 12.3, double(12.3f) }, { -4, 1 }, { 1e300, 10000 }, { 10000, 10000 }, { 1, 1 },
        };
    // Each case starts from a scaled and shifted transform, to show that SetToSize also resets the
    // transform to identity. Sizes are clamped to 1 through 10000 and then rounded through float,
    // so 12.3 becomes double(12.3f), and -4 and 0.5 both give 1.
    for (const Case& c: cases)
        {
        TypefaceInstance instance;
        instance.transform = AffineTransform(2, 0, 0, 2, 5, 5);
        instance.SetToSize(c.size);
        EXPECT_EQ(instance.size, c.want) << c.size;
        EXPECT_EQ(instance.transform, AffineTransform()) << c.size;
        }
    // NaN fails every comparison, yet it still clamps to 1.
    EXPECT_EQ(TypefaceInstance::ClampedSize(std::nan("")), 1);
    }

TEST(FontMetrics, BaselineOffsets)
    {
    // With capHeight -14, descent 4 and xHeight -10: baselines 1 and 7 give -descent (-4), 2 and 6
    // give -capHeight (14), 3 and 8 give half of that (7), 4 and 5 give half of -xHeight (5), and
    // 0, 9 and 1000 give 0.
    FontMetrics m;
    m.capHeight = -14;
    m.descent = 4;
    m.xHeight = -10;
    struct Case { int baseline; double want; };
    const Case cases[] =
        {
        { 0, 0 }, { 1, -4 }, { 2, 14 }, { 3, 7 }, { 4, 5 }, { 5, 5 }, { 6, 14 }, { 7, -4 }, { 8, 7 }, { 9, 0 }, { 1000, 0 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(m.BaselineOffset(TextBaseline(c.baseline)), c.want) << c.baseline;
    }

TEST(Typeface, ScriptOfCodePoints)
    {
    struct Case { unsigned code; uint32_t want; };
    // Many cases sit on either side of a range boundary, such as 0x36F and 0x370, 0xFEFC and
    // 0xFEFD, or 0x2FFFF and 0x30000, so a shifted edge shows up.
    const Case cases[] =
        {
        { 0x41, KScriptLatin }, { 0x36F, KScriptLatin }, { 0x370, KScriptGreek }, { 0x416, KScriptCyrillic },
        { 0x500, KScriptOther }, { 0x5D0, KScriptHebrew }, { 0x628, KScriptArabic }, { 0x750, KScriptOther },
        { 0x915, KScriptDevanagari }, { 0xE01, KScriptThai }, { 0x10D0, KScriptGeorgian }, { 0x1820, KScriptMongolian },
        { 0x18B0, KScriptOther }, { 0x1E00, KScriptLatin }, { 0x1F00, KScriptGreek }, { 0x2013, KScriptOther },
        { 0x3000, KScriptHan }, { 0x304B, KScriptHiragana }, { 0x30AB, KScriptKatakana }, { 0x3105, KScriptBopomofo },
        { 0x3131, KScriptHangul }, { 0x3190, KScriptHan }, { 0x31A0, KScriptBopomofo }, { 0x4E01, KScriptHan },
        { 0xA000, KScriptOther }, { 0xAC00, KScriptHangul }, { 0xE000, KScriptOther }, { 0xF900, KScriptHan },
        { 0xFB00, KScriptLatin }, { 0xFB13, KScriptArmenian }, { 0xFB1D, KScriptHebrew }, { 0xFB50, KScriptArabic },
        { 0xFE00, KScriptOther }, { 0xFE30, KScriptHan }, { 0xFE50, KScriptOther }, { 0xFE70, KScriptArabic },
        { 0xFEFC, KScriptArabic }, { 0xFEFD, KScriptOther }, { 0xFF21, KScriptHan }, { 0xFF71, KScriptKatakana },
        { 0xFFA1, KScriptHangul }, { 0xFFE0, KScriptHan }, { 0xFFFD, KScriptOther }, { 0x1F600, KScriptOther },
        { 0x20000, KScriptHan }, { 0x2FFFF, KScriptHan }, { 0x30000, KScriptOther }, { 0x10FFFF, KScriptOther },
        };
    for (const Case& c: cases)
        EXPECT_EQ(CTypeface::Script(c.code), c.want) << std::hex << c.code;
    }
