/*
 * Tests String's storage rules, an inline buffer of 32 units, heap growth in powers of two and a
 * refusal past 2^30 units, plus copy and move behaviour, TextBuffer clipping, the read-only Text
 * view, UTF-8 conversion both ways and RefCountedString sharing. Results are read back through
 * CreateUtf16String, Data and MaxWritableLength.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <string>

using namespace HalvorineCore;

namespace {

std::u16string Units(const MString& s) { return s.CreateUtf16String(); }

String Repeat(char16_t c, unsigned n) { std::u16string s(n, c); return String(s.c_str(), n); }

} // namespace

TEST(String, StaysInlineUpTo32UnitsAndGrowsByPowersOfTwo)
    {
    String s = Repeat(u'a', 32);
    EXPECT_EQ(s.MaxWritableLength(), 32u);
    s.Append(u"b", 1);
    EXPECT_EQ(s.Length(), 33u);
    EXPECT_EQ(s.MaxWritableLength(), 64u);
    EXPECT_EQ(Units(s), std::u16string(32, u'a') + u"b");
    // Shrinking to 32 units returns to the inline capacity and drops the appended 'b'.
    s.ResizeBuffer(32);
    EXPECT_EQ(s.MaxWritableLength(), 32u);
    EXPECT_EQ(Units(s), std::u16string(32, u'a'));

    struct Case { unsigned from, to, capacity; };
    // Capacity is the next power of two at or above the new length: 40 gives 64, 65 gives 128, 129
    // gives 256, and 256 stays 256.
    const Case cases[] = { {100, 40, 64}, {10, 65, 128}, {200, 129, 256}, {200, 256, 256}, {33, 64, 64} };
    for (const auto& c: cases)
        {
        String t = Repeat(u'x', c.from);
        t.ResizeBuffer(c.to);
        EXPECT_EQ(t.Length(), c.to) << c.from << "->" << c.to;
        EXPECT_EQ(t.MaxWritableLength(), c.capacity) << c.from << "->" << c.to;
        // Units kept from before the resize must be unchanged; units added by growing are not
        // checked.
        for (unsigned i = 0; i < std::min(c.from, c.to); i++)
            ASSERT_EQ(t[i], u'x');
        }
    }

TEST(String, RefusesLengthsBeyondTwoToThe30)
    {
    String s;
    // One unit over 2^30 throws std::bad_alloc and leaves the string at length 0.
    EXPECT_THROW(s.ResizeBuffer((1u << 30) + 1), std::bad_alloc);
    EXPECT_EQ(s.Length(), 0u);
    }

TEST(String, SetAndAppendFromItsOwnUnits)
    {
    // Set and Append take pointers into the string itself, including the whole string appended to
    // itself; n of 10 stays inline while 100 needs the heap.
    for (unsigned n: { 10u, 100u })
        {
        std::u16string text;
        for (unsigned i = 0; i < n; i++)
            text += char16_t(u'a' + i % 26);
        String s(text.c_str(), n);
        s.Set(s.Data() + n / 2, n - n / 2);
        EXPECT_EQ(Units(s), text.substr(n / 2)) << n;

        String d(text.c_str(), n);
        d.Append(d);
        EXPECT_EQ(Units(d), text + text) << n;

        String p(text.c_str(), n);
        p.Append(p.Data() + 1, 3);
        EXPECT_EQ(Units(p), text + text.substr(1, 3)) << n;
        }
    }

TEST(String, MovesTakeTheHeapArrayAndLeaveTheSourceEmpty)
    {
    // Moving a heap string hands over its array and resets the source to an empty string of
    // capacity 32.
    String heap = Repeat(u'h', 100);
    const uint16_t* array = heap.Data();
    String moved(std::move(heap));
    EXPECT_EQ(moved.Data(), array);
    EXPECT_EQ(moved.Length(), 100u);
    EXPECT_EQ(heap.Length(), 0u);
    EXPECT_EQ(heap.MaxWritableLength(), 32u);

    String small(u"inline");
    String target = Repeat(u't', 70);
    // Move-assigning an inline string into a heap one leaves the target on the 32-unit inline
    // capacity.
    target = std::move(small);
    EXPECT_EQ(Units(target), u"inline");
    EXPECT_EQ(target.MaxWritableLength(), 32u);
    EXPECT_EQ(small.Length(), 0u);

    target = std::move(moved);
    EXPECT_EQ(target.Data(), array);
    }

TEST(String, CopiesAndSelfAssignment)
    {
    // Copies get their own array; self-assignment through an MString reference keeps the units,
    // and assigning a short string drops back to inline capacity.
    String a = Repeat(u'q', 50);
    String b(a);
    EXPECT_NE(a.Data(), b.Data());
    EXPECT_TRUE(a == b);
    const MString& same = a;
    a = same;
    EXPECT_EQ(Units(a), std::u16string(50, u'q'));
    a = String(u"short");
    EXPECT_EQ(Units(a), u"short");
    EXPECT_EQ(a.MaxWritableLength(), 32u);
    }

TEST(TextBuffer, CutsWhatDoesNotFit)
    {
    // TextBuffer<16> keeps the first 16 of 20 units and ignores appends once full; a copy keeps
    // the same units.
    TextBuffer<16> t;
    t.Set(u"abcdefghijklmnopqrst", 20);
    EXPECT_EQ(Units(t), u"abcdefghijklmnop");
    t.Append(u"x", 1);
    EXPECT_EQ(Units(t), u"abcdefghijklmnop");

    TextBuffer<8> e("ab");
    e.Append(u"cdefghij", 8);
    EXPECT_EQ(Units(e), u"abcdefgh");
    TextBuffer<8> copy(e);
    EXPECT_EQ(Units(copy), u"abcdefgh");
    }

TEST(Text, IsReadOnly)
    {
    const char16_t* units = u"fixed";
    // Set and Append are ignored; an empty Text, including one made from an empty String, has null
    // data.
    Text t(units);
    t.Set("changed");
    t.Append(u"!", 1);
    EXPECT_EQ(Units(t), u"fixed");
    EXPECT_FALSE(t.Writable());
    EXPECT_EQ(t.WritableText(), nullptr);
    EXPECT_EQ(Text().Data(), nullptr);
    String empty;
    EXPECT_EQ(Text(empty).Data(), nullptr);
    }

TEST(String, FromUtf8)
    {
    struct Case { const char* utf8; unsigned length; std::u16string want; };
    const Case cases[] =
        {
        { "plain", KNulTerminated, u"plain" },
        { "Stra\xC3\x9F" "e", KNulTerminated, u"Straße" },
        { "\xF0\x9F\x98\x80", KNulTerminated, u"\U0001F600" },
        { "abc", 2, u"ab" },
        { "\xE2\x82", KNulTerminated, u"\u0082" },           // cut short: the bits read so far
        { "\xF4\x90\x80\x80", KNulTerminated, u"" },         // above U+10FFFF: dropped
        { "\xC0\x80", KNulTerminated, std::u16string(1, u'\0') }, // overlong NUL accepted
        { "\x80\x41", KNulTerminated, u"\u0001" },           // stray continuation leads a pair
        };
    for (const auto& c: cases)
        EXPECT_EQ(Units(String(c.utf8, c.length)), c.want) << c.utf8;
    // A std::string is converted by its size, so the embedded NUL and the 'b' after it survive.
    EXPECT_EQ(Units(String(std::string("a\0b", 3))), std::u16string(u"a\0b", 3));
    }

TEST(String, ToUtf8)
    {
    struct Case { std::u16string units; std::string want; };
    // Unpaired surrogates are written as three-byte sequences instead of being rejected.
    const Case cases[] =
        {
        { u"", "" },
        { u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC" },
        { u"\U0001F600", "\xF0\x9F\x98\x80" },
        { std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80" },        // unpaired surrogate
        { std::u16string(1, char16_t(0xDC00)) + u"x", "\xED\xB0\x80x" },
        };
    for (const auto& c: cases)
        EXPECT_EQ(String(c.units.c_str(), unsigned(c.units.size())).CreateUtf8String(), c.want);
    }

TEST(RefCountedString, CopiesShareOneImmutableText)
    {
    // Copies share one String at the same address; building from an equal String makes a separate
    // object that still compares equal.
    RefCountedString a("roads/minor");
    RefCountedString b = a;
    EXPECT_EQ(&*a, &*b);
    RefCountedString c(String("roads/minor"));
    EXPECT_NE(&*a, &*c);
    EXPECT_TRUE(a == c);
    EXPECT_EQ(a->Length(), 11u);
    }
