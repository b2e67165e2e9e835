/*
 * Checks the engine's number handling: percent-encoding, integer parsing in several bases, Strtod
 * over 8-bit and 16-bit text, lengths with units, and locale-aware digit grouping. Most tests loop
 * over a table of inputs, each with the wanted value and the count of characters consumed, and
 * print the input on failure. Every Strtod case goes through ParseBoth, so each case also checks
 * that both text widths give the same value, end offset and errno.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "core/string.h"

using namespace HalvorineCore;

namespace {

// One parse: the value, the characters consumed from the start of the text, and the errno left
// afterwards.
struct Parsed
    {
    double value;
    unsigned used;
    int error;
    };

/** Strtod over 8-bit text; the 16-bit form must agree exactly. */
Parsed ParseBoth(const std::string& text)
    {
    // errno is cleared before each call and read straight after it, so a stale value cannot pass
    // for ERANGE.
    errno = 0;
    const char* end8 = nullptr;
    const double value8 = Strtod(text.data(), unsigned(text.size()), &end8);
    const int error8 = errno;

    // Widening each char keeps ASCII text at the same indices, so the two end offsets are compared
    // as counts rather than as pointers into different buffers.
    const std::u16string wide(text.begin(), text.end());
    errno = 0;
    const uint16_t* units = reinterpret_cast<const uint16_t*>(wide.data());
    const uint16_t* end16 = nullptr;
    const double value16 = Strtod(units, unsigned(wide.size()), &end16);
    EXPECT_EQ(errno, error8) << text;
    EXPECT_EQ(end16 - units, end8 - text.data()) << text;
    if (std::isnan(value8))
        EXPECT_TRUE(std::isnan(value16)) << text;
    else
        EXPECT_EQ(value16, value8) << text;
    return { value8, unsigned(end8 - text.data()), error8 };
    }

} // namespace

// Letters, digits, '-', '.' and '~' pass through. Any other byte becomes '%' and two upper-case
// hex digits, including space, '_', '%' and each byte of a multi-byte UTF-8 sequence.
TEST(PercentEncode, KeepsUnreservedBytesOnly)
    {
    struct Case { const char* text; const char* want; };
    const Case cases[] =
        {
        { "a b_c~\xC3\xA9", "a%20b%5Fc~%C3%A9" },
        { "Abc-1.2~z", "Abc-1.2~z" },
        { "", "" },
        { "/?&=+%", "%2F%3F%26%3D%2B%25" },
        { "\xF0\x9F\x98\x80", "%F0%9F%98%80" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(String(c.text).PercentEncode(), c.want) << c.text;
    }

TEST(IntegerParsing, SignedAndUnsigned)
    {
    // Only ToInt32 accepts a sign: in base 16, "-1fz" reads "-1f" (3 characters) as -0x1F = -31,
    // while ToUint32 reads nothing and gives 0.
    struct Case { const char* text; int base; int32_t int32; uint32_t uint32; unsigned usedSigned, usedUnsigned; };
    // Neither parser skips spaces or accepts '+', and base 0 reads nothing. A lone "-" counts as
    // one character read, with value 0.
    const Case cases[] =
        {
        { "-1fz", 16, -31, 0, 3, 0 },
        { "-", 10, 0, 0, 1, 0 },
        { "123abc", 10, 123, 123, 3, 3 },
        { "FFx", 16, 255, 255, 2, 2 },
        { "1012", 2, 5, 5, 3, 3 },
        { "19", 36, 45, 45, 2, 2 },                   // above 16 no further letters count
        { "1g", 36, 1, 1, 1, 1 },
        { "+5", 10, 0, 0, 0, 0 },
        { " 5", 10, 0, 0, 0, 0 },
        { "12", 0, 0, 0, 0, 0 },
        { "", 10, 0, 0, 0, 0 },
        { "4294967297", 10, 1, 1, 10, 10 },           // wraps round without overflow checks
        { "2147483648", 10, INT32_MIN, 2147483648u, 10, 10 },
        { "-2147483648", 10, INT32_MIN, 0, 11, 0 },
        { "4294967295", 10, -1, 4294967295u, 10, 10 },
        { "99999999999", 10, int32_t(1215752191), 1215752191u, 11, 11 },
        };
    // String::ToInt32 and the byte-level MString::ToInt32 over NUL-terminated bytes must agree on
    // value and count. used is reset to 99 before each call so that an unwritten count fails.
    for (const Case& c: cases)
        {
        const String s(c.text);
        unsigned used = 99;
        // Values wrap modulo 2^32: 99999999999 = 23 × 4294967296 + 1215752191, with all 11 digits
        // consumed.
        EXPECT_EQ(s.ToInt32(&used, c.base), c.int32) << c.text;
        EXPECT_EQ(used, c.usedSigned) << c.text;
        used = 99;
        EXPECT_EQ(s.ToUint32(&used, c.base), c.uint32) << c.text;
        EXPECT_EQ(used, c.usedUnsigned) << c.text;
        used = 99;
        EXPECT_EQ(MString::ToInt32(reinterpret_cast<const uint8_t*>(c.text), KNulTerminated, &used, c.base), c.int32) << c.text;
        EXPECT_EQ(used, c.usedSigned) << c.text;
        }
    EXPECT_EQ(String("42").ToInt32(), 42);
    }

TEST(IntegerParsing, Int64)
    {
    // The same wrap applies at 64 bits. Eighteen 'f' digits are 2^72 − 1, which leaves 2^64 − 1
    // and reads as −1. "9223372036854775808" is 2^63, which lands on INT64_MIN.
    struct Case { const char* text; int base; int64_t want; unsigned used; };
    const Case cases[] =
        {
        { "-7fffffffffffffff", 16, -INT64_MAX, 17 },
        { "9223372036854775808", 10, INT64_MIN, 19 },
        { "-9223372036854775808", 10, INT64_MIN, 20 },
        { "99999999999999999999", 10, int64_t(7766279631452241919), 20 },   // 10^20 - 1 modulo 2^64
        { "ffffffffffffffffff", 16, -1, 18 },
        { "12345678901", 10, 12345678901, 11 },
        };
    for (const Case& c: cases)
        {
        unsigned used = 0;
        EXPECT_EQ(String(c.text).ToInt64(&used, c.base), c.want) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        }
    }

// The length bounds the read even though more bytes follow: 2 sees only "-7", and 3 gives "-7f" =
// −127. A null text with KNulTerminated gives 0 with nothing read, and a null count pointer is
// accepted.
TEST(IntegerParsing, BytesWithALength)
    {
    const uint8_t text[] = { '-', '7', 'f' };
    unsigned used = 0;
    EXPECT_EQ(MString::ToInt32(text, 2, &used, 16), -7);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(MString::ToInt32(text, 3, nullptr, 16), -127);
    EXPECT_EQ(MString::ToInt32(nullptr, KNulTerminated, &used, 10), 0);
    EXPECT_EQ(used, 0u);
    }

TEST(Strtod, Cases)
    {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* text; double want; unsigned used; int error; };
    const Case cases[] =
        {
        { "  -1.5e3x", -1500, 8, 0 },
        { "e5", 0, 0, 0 },
        { "1e999", inf, 5, ERANGE },
        { "-1e999", -inf, 6, ERANGE },
        { "0e999", 0, 5, ERANGE },                    // zero stays zero, not 0 x infinity
        { "1e-999", 0, 6, ERANGE },
        { "", 0, 0, 0 },
        { "   ", 0, 0, 0 },                           // nothing read: the end is the start
        { ".", 0, 0, 0 },
        { "-", 0, 0, 0 },
        { "+.e1", 0, 0, 0 },
        { "12", 12, 2, 0 },
        { "1.5e", 1.5, 3, 0 },                        // an 'e' without digits is not consumed
        { "1.5e+", 1.5, 3, 0 },
        { "1.5E-x", 1.5, 3, 0 },
        { "2E-2", 0.02, 4, 0 },
        { "\t\n\v\f\r+7", 7, 7, 0 },
        { "1.2.3", 1.2, 3, 0 },
        { ".5", 0.5, 2, 0 },
        { "5.", 5, 2, 0 },
        { "-0", 0, 2, 0 },
        { "007", 7, 3, 0 },
        { "1e400", inf, 5, 0 },                       // within 511: no error, just infinity
        { "1e00000000000000000000000000001", 10, 31, 0 },
        { "1e-99999999999999999999", 0, 23, ERANGE },
        };
    // Exponent digits are consumed whole. "1e" followed by 29 zeros and a 1 reads as 10 over 31
    // characters, and a 20-digit negative exponent gives 0 with ERANGE after 23 characters.
    for (const Case& c: cases)
        {
        Parsed p = ParseBoth(c.text);
        EXPECT_EQ(p.value, c.want) << c.text;
        EXPECT_EQ(p.used, c.used) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
        }
    // −0 equals 0 in the table, so the sign of zero is checked on its own.
    EXPECT_TRUE(std::signbit(ParseBoth("-0").value));
    }

TEST(Strtod, LongMantissasAndSmallValues)
    {
    // Each text must be consumed to its end. The tolerance is 1e-15 of the value; for the smallest
    // subnormal this product underflows to 0, so that case must match exactly.
    struct Case { const char* text; double want; };
    const Case cases[] =
        {
        { "1234567890123456789012345", 1.2345678901234567e24 },      // digits past 18 shift the exponent
        { "123456789012345678.9", 123456789012345678.0 },
        { "0.000000000000000000000123456789012345678", 1.23456789012345678e-22 },  // leading zeros use no precision
        { "2.2250738585072014e-308", DBL_MIN },
        { "1.7976931348623157e308", DBL_MAX },
        { "4.9406564584124654e-324", 4.9406564584124654e-324 },
        };
    for (const Case& c: cases)
        {
        Parsed p = ParseBoth(c.text);
        EXPECT_NEAR(p.value, c.want, std::fabs(c.want) * 1e-15) << c.text;
        EXPECT_EQ(p.used, std::string(c.text).size()) << c.text;
        }
    }

TEST(Strtod, LengthsAndNulTermination)
    {
    const char* end = nullptr;
    EXPECT_EQ(Strtod("123", 2, &end), 12);
    EXPECT_EQ(*end, '3');
    EXPECT_EQ(Strtod("4.5e1 rest", KNulTerminated, &end), 45);
    EXPECT_EQ(*end, ' ');
    EXPECT_EQ(Strtod(static_cast<const char*>(nullptr), KNulTerminated, &end), 0);
    EXPECT_EQ(Strtod("1e5", 2, nullptr), 1);         // "1e" only
    }

TEST(Strtod, AgreesWithTheCLibrary)
    {
    const char* const fixed[] =
        {
        "0", "1", "-1", "0.1", "0.2", "0.3", "3.14159265358979", "2.718281828459045", "1e10", "1E-10",
        "123.456e-7", "6.02214076e23", "6.62607015e-34", "299792458", "0.000001", "-47.5e+2", "1e22", "1e23",
        "9007199254740993", "51.50735", "-0.12775", "180", "-90.0000001", "6378137", "0.0174532925199433",
        "1.5e300", "2.5e-300", "123456789012345678", "0.1234567890123456789", "98765.4321e-3",
        };
    for (const char* text: fixed)
        {
        // The C library's strtod is the reference. A tolerance of 4e-16 of the value allows at
        // least one unit in the last place, since one unit is never more than 2^-52 ≈ 2.2e-16 of
        // the value. For "0" the tolerance is zero, so the match must be exact.
        const double want = std::strtod(text, nullptr);
        const double got = ParseBoth(text).value;
        EXPECT_NEAR(got, want, std::fabs(want) * 4e-16) << text;
        }

    // Random ordinary numbers: up to 17 significant digits, exponents within the normal range.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 5000; i++)
        {
        const unsigned digits = 1 + unsigned(random() % 17);
        std::string text = random() % 2 ? "-" : "";
        // A '.' goes before digit number point only when that is not the first digit, so point 0
        // gives an integer. So does point == digits, which the loop never reaches. With 3 digits
        // and point 1 the text looks like "4.27".
        const unsigned point = unsigned(random() % (digits + 1));
        for (unsigned d = 0; d < digits; d++)
            {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + random() % 10);
            }
        // The exponent runs from −280 to 280 and is appended unless the draw is a multiple of 4,
        // so in about three texts out of four.
        const int exponent = int(random() % 561) - 280;
        if (random() % 4)
            text += "e" + std::to_string(exponent);
        const double want = std::strtod(text.c_str(), nullptr);
        Parsed p = ParseBoth(text);
        // ASSERT ends the test at the first mismatch instead of reporting thousands.
        ASSERT_NEAR(p.value, want, std::fabs(want) * 1e-15) << text;
        ASSERT_EQ(p.used, text.size()) << text;
        }
    }

TEST(NumberParsing, ToDoubleAndToDimension)
    {
    unsigned used = 0;
    EXPECT_EQ(String("3.25m").ToDouble(&used), 3.25);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(String().ToDouble(&used), 0);
    EXPECT_EQ(used, 0u);

    // ToDimension sums each number-and-unit pair as metres: "5ft6in" is 5 × 0.3048 + 6 × 0.0254 =
    // 1.6764, and 6'2" (feet and inches) is 1.8288 + 0.0508 = 1.8796.
    struct Case { const char* text; double metres; unsigned used; };
    const Case cases[] =
        {
        { "3km 200m", 3200, 8 },
        { "5ft6in", 1.6764, 6 },
        { "2", 2, 1 },
        { "2 ", 2, 2 },
        { "7 parsecs", 0, 0 },
        { "1mi", 1609.344, 3 },
        { "1nmi", 1852, 4 },
        { "1nm", 0, 0 },                              // nm alone is not a unit
        { "6'2\"", 1.8796, 4 },
        { "1.5 km", 1500, 6 },
        { "3_m", 3, 3 },
        { "10M", 0, 0 },                              // case matters
        { "3km x", 3000, 3 },
        { "4 5", 9, 3 },                              // an empty unit word is metres
        { "2m 3parsecs", 2, 2 },
        { "-1km", -1000, 4 },
        { "", 0, 0 },
        };
    // An unknown unit after the first number rejects the whole text (0, nothing read). After a
    // complete pair it only ends the read, as "2m 3parsecs" shows. A trailing space is consumed in
    // "2 " but not before the "x" of "3km x".
    for (const Case& c: cases)
        {
        used = 99;
        EXPECT_NEAR(String(c.text).ToDimension(&used), c.metres, 1e-9) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        }
    // EXPECT_EQ is used here, so the result must round exactly as 12 * 0.3048 does.
    EXPECT_EQ(String("12ft").ToDimension(), 12 * 0.3048);
    }

// en-GB and de-DE leave four-digit values ungrouped, and en-GB groups from 10000. hi-IN and ne-NP
// group the last three digits and then pairs. A null or empty locale, en-CA, fr-FR and ne-NP
// separate groups with one three-byte UTF-8 sequence instead of a comma or dot.
TEST(NumberString, GroupsDigitsByLocale)
    {
    struct Case { int64_t value; const char* locale; const char* unit; const char* want; };
    // A unit word follows after a space and gets an "s" for every value but 1, including 0 and −1.
    // INT64_MIN, whose magnitude has no int64_t form, must still show every digit.
    const Case cases[] =
        {
        { 1234567, "en-GB", "metre", "1,234,567 metres" },
        { 1, nullptr, "metre", "1 metre" },
        { 1234, "de-DE", nullptr, "1234" },
        { 12345678, "hi-IN", nullptr, "1,23,45,678" },
        { -12345, nullptr, nullptr, "-12\xE2\x80\x89" "345" },
        { 1234567, "de-DE", nullptr, "1.234.567" },
        { 1234567, "en-CA", nullptr, "1\xE2\x80\x89" "234\xE2\x80\x89" "567" },
        { 1234567, "en-US", nullptr, "1,234,567" },
        { 1234567, "nl-BE", nullptr, "1.234.567" },
        { 1234567, "bs-BA", nullptr, "1.234.567" },
        { 1234567, "zh-TW", nullptr, "1,234,567" },
        { 1234567, "fr-FR", nullptr, "1\xE2\x80\x89" "234\xE2\x80\x89" "567" },
        { 1234567, "", nullptr, "1\xE2\x80\x89" "234\xE2\x80\x89" "567" },
        { 12345678, "ne-NP", nullptr, "1\xE2\x80\x89" "23\xE2\x80\x89" "45\xE2\x80\x89" "678" },
        { -100000, "hi-IN", nullptr, "-1,00,000" },
        { 10000, "en-GB", nullptr, "10,000" },
        { 9999, "en-GB", nullptr, "9999" },
        { -9999, "en-GB", nullptr, "-9999" },
        { 0, nullptr, "metre", "0 metres" },
        { -1, nullptr, "metre", "-1 metres" },
        { INT64_MIN, "en-US", nullptr, "-9,223,372,036,854,775,808" },
        { INT64_MAX, "hi-IN", nullptr, "92,23,37,20,36,85,47,75,807" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(NumberString(c.value, c.locale, c.unit).CreateUtf8String(), c.want) << c.value << " " << (c.locale ? c.locale : "null");
    }
