/*
 * Tests the UTF conversions and the code-page tables. The UTF-8 decoder is lenient: it accepts
 * overlong forms, encoded surrogates, values above 0x10FFFF and stray continuation bytes, and Back
 * undoes one Next, stepping over a whole multi-unit sequence. The UTF-16 reader pairs surrogates
 * and passes lone ones through unchanged. The UTF-32 encoder replaces out-of-range values and,
 * given no output, only counts bytes. The code-page tables are checked byte by byte against iconv.
 */
#include "core/utf.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

using namespace HalvorineCore;

namespace {

// Calls Next until it returns anything other than KErrorNone and returns the codes gathered before
// that; the result that stopped the loop goes to last when it is given.
std::vector<int> Drain(MIter<int>& iter, Result* last = nullptr)
    {
    std::vector<int> codes;
    int code;
    Result r;
    while ((r = iter.Next(code)) == KErrorNone)
        codes.push_back(code);
    if (last)
        *last = r;
    return codes;
    }

std::vector<int> Utf8Codes(const char* text)
    {
    // The literals carry no length, so the iterator reads up to the terminating NUL.
    Utf8ToUtf32 iter(reinterpret_cast<const uint8_t*>(text), KNulTerminated);
    return Drain(iter);
    }

} // namespace

TEST(Utf8ToUtf32, DecodesLeniently)
    {
    struct Case { const char* text; std::vector<int> want; };
    const Case cases[] =
        {
        { "a\xC3\xA9", { 'a', 0xE9 } },
        { "\xE2\x82", { } },                                 // cut short: nothing, then the end
        { "x\xE2\x82", { 'x' } },
        { "\xF4\x90\x80\x80", { 0x110000 } },                // delivered as decoded
        { "\xED\xA0\x80", { 0xD800 } },                      // encoded surrogate accepted
        { "\xC1\x81", { 0x41 } },                            // overlong accepted
        { "\xBF\xFF", { 0x7FF } },                           // stray continuation leads a pair
        { "\xFD\xBF\xBF\xBF\xBF\xBF", { 0x7FFFFFFF } },      // six-byte form, 31 bits
        };
    for (const auto& c: cases)
        EXPECT_EQ(Utf8Codes(c.text), c.want) << c.text;
    }

// "a", a three-byte euro sign and "b": one Back after the euro sign must step back over all three
// bytes, not one.
TEST(Utf8ToUtf32, BackUndoesNext)
    {
    const char* text = "a\xE2\x82\xAC" "b";
    Utf8ToUtf32 iter(reinterpret_cast<const uint8_t*>(text), KNulTerminated);
    int code;
    ASSERT_EQ(iter.Next(code), KErrorNone);
    ASSERT_EQ(iter.Next(code), KErrorNone);
    EXPECT_EQ(code, 0x20AC);
    iter.Back();
    ASSERT_EQ(iter.Next(code), KErrorNone);
    EXPECT_EQ(code, 0x20AC);
    ASSERT_EQ(iter.Next(code), KErrorNone);
    EXPECT_EQ(iter.Next(code), KErrorEndOfData);
    iter.Back();                     // clears the end only
    EXPECT_EQ(iter.Next(code), KErrorEndOfData);
    // The first Back only clears the end again; the second steps back over 'b', so 'b' is read
    // once more.
    iter.Back();
    iter.Back();
    ASSERT_EQ(iter.Next(code), KErrorNone);
    EXPECT_EQ(code, 'b');
    }

TEST(Utf16ToUtf32, PairsSurrogatesAndStepsBackOverPairs)
    {
    // One valid surrogate pair between a lone low and a lone high surrogate; the lone ones come
    // out as their own values.
    const uint16_t units[] = { 'a', 0xD83D, 0xDE00, 0xDC00, 0xD800, 'z' };
    Utf16ToUtf32 iter(units, 6);
    EXPECT_EQ(Drain(iter), (std::vector<int>{ 'a', 0x1F600, 0xDC00, 0xD800, 'z' }));

    // Only the first three units: 'a' and the pair. After the end, one Back clears the end and the
    // next steps back over both units of the pair.
    Utf16ToUtf32 back(units, 3);
    int code;
    back.Next(code);
    back.Next(code);
    EXPECT_EQ(back.Next(code), KErrorEndOfData);
    back.Back();
    back.Back();
    ASSERT_EQ(back.Next(code), KErrorNone);
    EXPECT_EQ(code, 0x1F600);
    }

TEST(Utf32ToUtf8, EncodesAndReplacesOutOfRangeValues)
    {
    const int32_t values[] = { 0x110000 };
    Utf32Iter iter(values, 1);
    uint8_t out[8];
    EXPECT_EQ(Utf32ToUtf8(out, iter), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "\xEF\xBF\xBF");

    // With a null output the call only counts: 1 byte for 0x41, 2 for 0x7FF, 3 for 0x800 and
    // 0xFFFF, 4 for 0x10000 and 0x10FFFF, and 3 for -1, the same as the replacement above.
    const int32_t mixed[] = { 0x41, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, -1 };
    Utf32Iter counter(mixed, 7);
    EXPECT_EQ(Utf32ToUtf8(nullptr, counter), 1u + 2 + 3 + 3 + 4 + 4 + 3);
    }

TEST(TUtf16Buffer, ConvertsInlineAndOnTheHeap)
    {
    // A sequence cut off after two bytes gives one unit, 0x0082, and the buffer keeps
    // KErrorEndOfData as its error.
    const char* cut = "\xE2\x82";
    TUtf16Buffer partial(reinterpret_cast<const uint8_t*>(cut), 2);
    ASSERT_EQ(partial.Length(), 1u);
    EXPECT_EQ(partial.Data()[0], 0x0082);
    EXPECT_EQ(partial.Error(), KErrorEndOfData);

    const char* emoji = "\xF0\x9F\x98\x80";
    TUtf16Buffer pair(reinterpret_cast<const uint8_t*>(emoji), 4);
    ASSERT_EQ(pair.Length(), 2u);
    EXPECT_EQ(pair.Data()[0], 0xD83D);
    EXPECT_EQ(pair.Data()[1], 0xDE00);
    EXPECT_EQ(pair.Error(), KErrorNone);

    std::string big(300, 'x');
    big += "\xC3\xA9";
    // 300 ASCII bytes and a two-byte é give 301 UTF-16 units; the third argument is passed and the
    // capacity is checked to be exactly 312.
    TUtf16Buffer heap(reinterpret_cast<const uint8_t*>(big.data()), unsigned(big.size()), 10);
    EXPECT_EQ(heap.Length(), 301u);
    EXPECT_EQ(heap.Capacity(), 312u);
    EXPECT_EQ(heap.Data()[300], 0xE9);
    }

// The code-page tables must agree with glibc's converters byte for byte, except where the code
// page leaves a position undefined: there we give the C1 control of the same number.
TEST(CodePages, AgreeWithIconv)
    {
    struct Case { int codePage; const char* iconvName; std::vector<int> undefined; };
    const Case cases[] =
        {
        { 1251, "CP1251", { 0x98 } },
        { 1252, "CP1252", { 0x81, 0x8D, 0x8F, 0x90, 0x9D } },
        { 1256, "CP1256", { } },
        };
    for (const auto& c: cases)
        {
        const uint16_t* table = nullptr;
        ASSERT_TRUE(CodePageTable(c.codePage, table));
        // Each byte is converted on its own to UTF-16LE, so a defined byte yields exactly two
        // output bytes, low byte first.
        iconv_t cd = iconv_open("UTF-16LE", c.iconvName);
        ASSERT_NE(cd, iconv_t(-1)) << c.iconvName;
        for (int b = 0; b < 256; b++)
            {
            char in = char(b);
            char* inp = &in;
            size_t inLeft = 1;
            unsigned char out[4];
            char* outp = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof(out);
            size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
            // At positions the code page leaves undefined, the table must hold the byte value
            // itself; iconv's result is not consulted there.
            bool undefined = std::find(c.undefined.begin(), c.undefined.end(), b) != c.undefined.end();
            if (undefined)
                EXPECT_EQ(table[b], b) << c.codePage << " byte " << b;
            else
                {
                ASSERT_NE(r, size_t(-1)) << c.iconvName << " byte " << b;
                ASSERT_EQ(outLeft, 2u);
                EXPECT_EQ(table[b], out[0] | (out[1] << 8)) << c.codePage << " byte " << b;
                }
            }
        iconv_close(cd);
        }
    // A code page with no table is refused.
    const uint16_t* none = nullptr;
    EXPECT_FALSE(CodePageTable(1250, none));
    EXPECT_FALSE(CodePageTable(0, none));
    }
