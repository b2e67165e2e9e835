/*
 * Checks the Char property lookups against the Unicode 5.1 tables included below and against
 * hand-picked cases. The generated run lists and mapping pairs are expanded into one entry per
 * code point of the Basic Multilingual Plane. The exhaustive test then walks all 65536 code
 * points, comparing category, bidi class, mirror partner, the three case mappings and the
 * alphanumeric and whitespace tests. Smaller tests pin single answers, accent stripping, and the
 * fixed answers for code points outside the plane, negative values included.
 */
#include "core/char_properties.h"

#include <climits>
#include <cstddef>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

using namespace HalvorineCore;

namespace {

// The Unicode 5.1 data as run lists and mapping pairs, written by tools/gen_char_tables.mjs.
#include "data/char_properties_ucd51.inc"

// Every expanded table has one entry per code point from 0 to 0xFFFF.
constexpr int KBmpSize = 0x10000;

// Turns (start, bit index) pairs into a flag word per code point: each run sets 1 << index from
// its start up to the next run's start, and the last run reaches 0xFFFF. For runs {0, 3, 0x41, 5},
// code points 0 to 0x40 get 8 and 0x41 to 0xFFFF get 32; code points before the first start stay
// 0.
template<size_t N> std::vector<uint32_t> ExpandRuns(const int (&runs)[N])
    {
    // An odd count would leave a run start without its bit index.
    static_assert(N % 2 == 0);
    std::vector<uint32_t> bits(KBmpSize);
    for (size_t i = 0; i < N; i += 2)
        {
        int end = i + 2 < N ? runs[i + 2] : KBmpSize;
        for (int c = runs[i]; c < end; c++)
            bits[c] = uint32_t(1) << runs[i + 1];
        }
    return bits;
    }

// Builds a full lookup from (code point, target) pairs: every code point first maps to itself, and
// only the listed ones are overwritten, so the pair {0x41, 0x61} changes entry 0x41 alone.
template<size_t N> std::vector<int> ExpandMapping(const int (&pairs)[N])
    {
    static_assert(N % 2 == 0);
    std::vector<int> to(KBmpSize);
    std::iota(to.begin(), to.end(), 0);
    for (size_t i = 0; i < N; i += 2)
        to[pairs[i]] = pairs[i + 1];
    return to;
    }

using Mapping = void (Char::*)(int*, int&) const;

// Calls one of Char's case mappers through a member pointer and returns what it wrote. The output
// is preset to -1, and a count outside 1 to 2 yields an empty vector, which equals none of the
// expected lists in these tests.
std::vector<int> Map(int code, Mapping mapping)
    {
    int out[2] = { -1, -1 };
    int count = 0;
    (Char(code).*mapping)(out, count);
    if (count < 1 || count > 2)
        return { };
    return std::vector<int>(out, out + count);
    }

// The enum values are single-bit masks, like the flags ExpandRuns builds, so they compare directly
// with the tables and combine with |.
uint32_t Bits(CharCategory category) { return uint32_t(category); }
uint32_t Bits(BidiClass bidi) { return uint32_t(bidi); }

} // namespace

TEST(CharProperties, EveryBmpCodePointMatchesUnicode51)
    {
    const std::vector<uint32_t> category = ExpandRuns(KUcdCategoryRuns);
    const std::vector<uint32_t> bidi = ExpandRuns(KUcdBidiRuns);
    const std::vector<int> lower = ExpandMapping(KUcdLowerCase);
    const std::vector<int> upper = ExpandMapping(KUcdUpperCase);
    const std::vector<int> title = ExpandMapping(KUcdTitleCase);
    const std::vector<int> mirror = ExpandMapping(KUcdMirror);
    // The three separator categories as one mask, used for whitespace from 0x1680 up.
    const uint32_t separators = Bits(CharCategory::Zs) | Bits(CharCategory::Zl) | Bits(CharCategory::Zp);

    int failures = 0;
    // Stops after 20 mismatching code points, so a broken table cannot flood the log.
    for (int c = 0; c < KBmpSize && failures < 20; c++)
        {
        Char ch(c);
        // Simple mappings map one to one; ß is the one character upper-cased to two.
        const std::vector<int> wantUpper = c == 0xDF ? std::vector<int>{ 'S', 'S' } : std::vector<int>{ upper[c] };
        const std::vector<int> wantTitle = c == 0xDF ? std::vector<int>{ 'S', 'S' } : std::vector<int>{ title[c] };
        // Below 0x1680, whitespace is exactly the controls 0x9 to 0xD, space, 0x85 and 0xA0. From
        // 0x1680 up it is any code point in a separator category, so 0x2028 (Zl) counts and 0x200B
        // (Cf) does not.
        const bool wantWhitespace = c < 0x1680 ? (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0
                                               : (category[c] & separators) != 0;
        bool ok = true;
        ok &= Bits(ch.Category()) == category[c];
        ok &= Bits(ch.BidiType()) == bidi[c];
        ok &= ch.Mirrored() == mirror[c];
        // Lower-case mapping always gives a single code point; no character lower-cases to two.
        ok &= Map(c, &Char::GetLowerCase) == std::vector<int>{ lower[c] };
        ok &= Map(c, &Char::GetUpperCase) == wantUpper;
        ok &= Map(c, &Char::GetTitleCase) == wantTitle;
        // Alphanumeric means the code point's category flag lies in KAlphanumericCategories.
        ok &= ch.IsAlphanumeric() == ((category[c] & KAlphanumericCategories) != 0);
        ok &= ch.IsWhitespace() == wantWhitespace;
        if (!ok)
            {
            // Only category, bidi and mirror are printed, so a failing case mapping or test shows
            // up with all three values matching.
            ADD_FAILURE() << std::hex << "U+" << c << ": category " << Bits(ch.Category()) << " want " << category[c]
                          << ", bidi " << Bits(ch.BidiType()) << " want " << bidi[c]
                          << ", mirror " << ch.Mirrored() << " want " << mirror[c];
            failures++;
            }
        }
    }

TEST(CharProperties, CategoryBidiAndTests)
    {
    // Each row fixes one code point's category, bidi class and the expected results of
    // IsAlphanumeric and IsWhitespace.
    struct Case { int code; CharCategory category; BidiClass bidi; bool alphanumeric; bool whitespace; };
    using C = CharCategory;
    using B = BidiClass;
    const Case cases[] =
        {
        { 'A', C::Lu, B::L, true, false },
        { '0', C::Nd, B::EN, true, false },
        { '+', C::Sm, B::ES, false, false },
        { 0x09, C::Cc, B::S, false, true },
        { 0x0A, C::Cc, B::B, false, true },
        { 0x0B, C::Cc, B::S, false, true },
        { 0x1C, C::Cc, B::B, false, false },
        { 0x1F, C::Cc, B::S, false, false },
        { 0x85, C::Cc, B::B, false, true },
        { 0xA0, C::Zs, B::CS, false, true },
        { 0xB2, C::No, B::EN, true, false },
        { 0x300, C::Mn, B::NSM, false, false },
        { 0x524, C::Cn, B::ON, false, false },      // assigned only after 5.1
        { 0x5D0, C::Lo, B::R, true, false },
        { 0x627, C::Lo, B::AL, true, false },
        { 0x660, C::Nd, B::AN, true, false },
        { 0x167F, C::Cn, B::ON, false, false },
        { 0x1680, C::Zs, B::WS, false, true },
        { 0x180E, C::Zs, B::WS, false, true },      // a space separator until Unicode 6.3
        { 0x1F88, C::Lt, B::L, true, false },
        { 0x200B, C::Cf, B::BN, false, false },
        { 0x2028, C::Zl, B::WS, false, true },
        { 0x2029, C::Zp, B::B, false, true },
        { 0x2066, C::Cn, B::ON, false, false },     // no isolate classes in 5.1
        { 0x20AC, C::Sc, B::ET, false, false },
        { 0x2160, C::Nl, B::L, true, false },
        { 0x3000, C::Zs, B::WS, false, true },
        { 0xD800, C::Cs, B::L, false, false },
        { 0xE000, C::Co, B::L, false, false },
        { 0xFDD0, C::Cn, B::ON, false, false },
        { 0xFFFF, C::Cn, B::ON, false, false },
        };
    for (const Case& c : cases)
        {
        Char ch(c.code);
        EXPECT_EQ(Bits(ch.Category()), Bits(c.category)) << std::hex << c.code;
        EXPECT_EQ(Bits(ch.BidiType()), Bits(c.bidi)) << std::hex << c.code;
        EXPECT_EQ(ch.IsAlphanumeric(), c.alphanumeric) << std::hex << c.code;
        EXPECT_EQ(ch.IsWhitespace(), c.whitespace) << std::hex << c.code;
        // Letter-or-mark is expected exactly when the category's flag lies in the low eight bits.
        EXPECT_EQ(ch.IsCategory(KLetterOrMarkCategories), (Bits(c.category) & 0xFF) != 0) << std::hex << c.code;
        }
    }

TEST(CharProperties, CaseMappings)
    {
    // Each list holds every code point the mapping yields; only ß yields two. For 0x1C4 to 0x1CC
    // and 0x1F1 to 0x1F3, title case picks the middle form, so 0x1C4 titles to 0x1C5.
    struct Case { int code; std::vector<int> lower, upper, title; };
    const Case cases[] =
        {
        { 'A', { 'a' }, { 'A' }, { 'A' } },
        { 'a', { 'a' }, { 'A' }, { 'A' } },
        { '1', { '1' }, { '1' }, { '1' } },
        { 0xDF, { 0xDF }, { 'S', 'S' }, { 'S', 'S' } },
        { 0xFF, { 0xFF }, { 0x178 }, { 0x178 } },
        { 0x130, { 'i' }, { 0x130 }, { 0x130 } },
        { 0x131, { 0x131 }, { 'I' }, { 'I' } },
        { 0x178, { 0xFF }, { 0x178 }, { 0x178 } },
        { 0x1C4, { 0x1C6 }, { 0x1C4 }, { 0x1C5 } },
        { 0x1C5, { 0x1C6 }, { 0x1C4 }, { 0x1C5 } },
        { 0x1C6, { 0x1C6 }, { 0x1C4 }, { 0x1C5 } },
        { 0x1C8, { 0x1C9 }, { 0x1C7 }, { 0x1C8 } },
        { 0x1CB, { 0x1CC }, { 0x1CA }, { 0x1CB } },
        { 0x1F1, { 0x1F3 }, { 0x1F1 }, { 0x1F2 } },
        { 0x1F2, { 0x1F3 }, { 0x1F1 }, { 0x1F2 } },
        { 0x1F3, { 0x1F3 }, { 0x1F1 }, { 0x1F2 } },
        { 0x345, { 0x345 }, { 0x399 }, { 0x399 } },
        { 0x3C2, { 0x3C2 }, { 0x3A3 }, { 0x3A3 } },
        { 0x524, { 0x524 }, { 0x524 }, { 0x524 } },
        { 0x1E9E, { 0xDF }, { 0x1E9E }, { 0x1E9E } },
        { 0x1F80, { 0x1F80 }, { 0x1F88 }, { 0x1F88 } },
        { 0x1F88, { 0x1F80 }, { 0x1F88 }, { 0x1F88 } },
        { 0x2126, { 0x3C9 }, { 0x2126 }, { 0x2126 } },
        { 0x2C65, { 0x2C65 }, { 0x23A }, { 0x23A } },
        };
    for (const Case& c : cases)
        {
        EXPECT_EQ(Map(c.code, &Char::GetLowerCase), c.lower) << std::hex << c.code;
        EXPECT_EQ(Map(c.code, &Char::GetUpperCase), c.upper) << std::hex << c.code;
        EXPECT_EQ(Map(c.code, &Char::GetTitleCase), c.title) << std::hex << c.code;
        }
    }

// Mirrored returns the partner code point, or the code point itself when there is none, as 'A' and
// 0x2211 show.
TEST(CharProperties, Mirrored)
    {
    const std::pair<int, int> cases[] =
        {
        { '(', ')' }, { ')', '(' }, { '<', '>' }, { 0xAB, 0xBB }, { 0xBB, 0xAB }, { 'A', 'A' },
        { 0x2208, 0x220B }, { 0x2215, 0x29F5 }, { 0x2211, 0x2211 }, { 0xFF08, 0xFF09 },
        };
    for (const auto& [code, mirrored] : cases)
        EXPECT_EQ(Char(code).Mirrored(), mirrored) << std::hex << code;
    }

TEST(CharProperties, AccentStripped)
    {
    // AccentStripped gives the plain ASCII base of a Latin letter and leaves other code points as
    // they are. So 0xC6 becomes 'A', while 0x132, 0x152 and 0xDF stay unchanged.
    const std::pair<int, int> cases[] =
        {
        { 0xC0, 'A' }, { 0xC6, 'A' }, { 0xD0, 'D' }, { 0xD7, 0xD7 }, { 0xD8, 'O' }, { 0xDE, 0xDE },
        { 0xDF, 0xDF }, { 0xE7, 'c' }, { 0xE9, 'e' }, { 0xF7, 0xF7 }, { 0xFF, 'y' }, { 0x110, 'D' },
        { 0x127, 'h' }, { 0x130, 'I' }, { 0x131, 'i' }, { 0x132, 0x132 }, { 0x138, 0x138 }, { 0x13F, 'L' },
        { 0x141, 'L' }, { 0x149, 'n' }, { 0x14A, 'N' }, { 0x152, 0x152 }, { 0x153, 0x153 }, { 0x166, 'T' },
        { 0x178, 'Y' }, { 0x17E, 'z' }, { 0x17F, 's' }, { 0xBF, 0xBF }, { 0x180, 0x180 }, { 'e', 'e' },
        };
    for (const auto& [code, stripped] : cases)
        EXPECT_EQ(Char(code).AccentStripped(), stripped) << std::hex << code;

    // A stripped letter keeps its letter case: a slip in the table would show here.
    for (int c = 0xC0; c <= 0x17F; c++)
        {
        // Only code points that change are checked: each must become ASCII in the same category,
        // so an upper-case letter never strips to a lower-case one.
        int base = Char(c).AccentStripped();
        if (base != c)
            {
            EXPECT_LT(base, 0x80) << std::hex << c;
            EXPECT_EQ(Bits(Char(base).Category()), Bits(Char(c).Category())) << std::hex << c;
            }
        }
    }

TEST(CharProperties, OutsideTheBmpHasFixedAnswers)
    {
    // Covers the first code point past the plane, the last valid code point, one beyond it, and
    // negative and extreme int values.
    for (int code : { 0x10000, 0x1F600, 0x10FFFF, 0x110000, INT_MAX, -1, INT_MIN })
        {
        Char ch(code);
        EXPECT_EQ(Bits(ch.Category()), Bits(CharCategory::Cn)) << code;
        EXPECT_EQ(Bits(ch.BidiType()), Bits(BidiClass::ON)) << code;
        // For these inputs the mirror, the stripped form and every case mapping return the input
        // value itself.
        EXPECT_EQ(ch.Mirrored(), code);
        EXPECT_EQ(ch.AccentStripped(), code);
        EXPECT_FALSE(ch.IsAlphanumeric()) << code;
        EXPECT_FALSE(ch.IsWhitespace()) << code;
        for (Mapping mapping : { &Char::GetLowerCase, &Char::GetUpperCase, &Char::GetTitleCase })
            EXPECT_EQ(Map(code, mapping), std::vector<int>{ code }) << code;
        }
    }
