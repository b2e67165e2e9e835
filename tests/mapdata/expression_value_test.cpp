/*
 * Tests ExpressionValue, a value that holds a text and a number, together with its static literal
 * reader ValueOfLiteral. String values built with KNumberNotGiven get their number by reading
 * their own text leniently, so the number, truth and comparison checks depend on the literal rules
 * tested first. The remaining tests cover text ownership through copy and move, truth and
 * saturating conversion to int32_t, number formatting, and comparison and pattern matching among
 * strings, numbers and the empty value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/result.h"
#include "core/small_array.h"
#include "core/string.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

const double KNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a value that owns its text and leaves the constructor to derive the number from that
// text.
ExpressionValue Str(const char* aText)
    {
    return ExpressionValue(String(aText), KNumberNotGiven);
    }

std::string Utf8(const ExpressionValue& aValue)
    {
    return aValue.Text().CreateUtf8String();
    }

/** Reads "<number><unit>" for the units m (1) and cm (0.01), as a style sheet's dimension reader might. */
double MetreUnits(const MString& aText, unsigned& aCount)
    {
    // On entry aCount is the length of the leading number the caller has already found; only that
    // prefix is converted, and the remainder is taken as the unit.
    const double number = Text(aText.Data(), aCount).ToDouble();
    const Text unit = aText.Substring(aCount, aText.Length() - aCount);
    if (unit == "m")
        {
        // Moving aCount to the full length reports every character as used. For an unknown unit,
        // as in 5ft, it stays at the number's length, and the leftover makes the literal corrupt.
        aCount = aText.Length();
        return number;
        }
    if (unit == "cm")
        {
        aCount = aText.Length();
        // 250cm gives 250 / 100 = 2.5.
        return number / 100;
        }
    return number;
    }

} // namespace

TEST(ExpressionValueTest, StrictLiterals)
    {
    struct Case { const char* text; double want; };
    // Both flags are false, so bad text throws KErrorCorrupt and feature-type names are not read.
    // Words that start no number, such as abc or True, still read as 0 without an error.
    const Case cases[] =
        {
        { "", 0 }, { "42", 42 }, { "-7", -7 }, { "-", 0 }, { "123456789012", 123456789012.0 },
        { "0x1F", 31 }, { "0X1f", 31 }, { "0x-1", -1 }, { "#ff", 255 }, { "#", 0 }, { "1.5e3", 1500 },
        { ".5", 0.5 }, { "-2.25", -2.25 }, { "1e+20", 1e20 },
        // Grouped digits: commas with a multiple of four units from them to the end, and spaces.
        { "12,345,678", 12345678 }, { "1,234", 1234 }, { "1 000", 1000 }, { "1 234 567.5", 1234567.5 },
        { "true", 1 }, { "false", 0 }, { "abc", 0 }, { "True", 0 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ExpressionValue::ValueOfLiteral(String(c.text), false, false, {}), c.want) << c.text;

    // Each of these throws in strict mode and reads as 0 when the second argument is true. 12,34
    // has only three units from its comma to the end, and 1,000,000.5 has ten from its first
    // comma, so neither fits the grouping rule.
    for (const char* bad: { "12,34", "1,2345", "0xZZ", "0x", "#fg", "5m", "1e", "1.2.3", "--1", "1,000,000.5" })
        {
        EXPECT_EQ(ResultOf([&] { ExpressionValue::ValueOfLiteral(String(bad), false, false, {}); }), KErrorCorrupt) << bad;
        EXPECT_EQ(ExpressionValue::ValueOfLiteral(String(bad), true, false, {}), 0) << bad;
        }
    }

TEST(ExpressionValueTest, UnitsAndFeatureTypeNames)
    {
    // A plain function converts to LiteralUnitFunction. The unit step runs only when a function is
    // given, because 5m without one is rejected in the strict cases.
    const LiteralUnitFunction units = MetreUnits;
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("5m"), false, false, units), 5);
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("250cm"), false, false, units), 2.5);
    // The cleaned copy goes to the unit function too.
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("1 500cm"), false, false, units), 15);
    EXPECT_EQ(ResultOf([&] { ExpressionValue::ValueOfLiteral(String("5ft"), false, false, units); }), KErrorCorrupt);

    const FeatureType pub = FeatureTypeFromName(String("pub"));
    ASSERT_NE(pub, KNoFeatureType);
    // With both flags true, a vocabulary name gives its feature-type code and an unknown word
    // gives 32767 instead of throwing. Text that starts like a number, such as 0xZZ, gives 0, and
    // 12 stays a number.
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("pub"), true, true, {}), pub);
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("pub"), true, false, {}), 0);
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("nonsense"), true, true, {}), 32767);
    EXPECT_EQ(ResultOf([] { ExpressionValue::ValueOfLiteral(String("nonsense"), false, true, {}); }), KErrorCorrupt);
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("0xZZ"), true, true, {}), 0);
    EXPECT_EQ(ExpressionValue::ValueOfLiteral(String("12"), true, true, {}), 12);
    }

TEST(ExpressionValueTest, ConstructionCopyAndMove)
    {
    // A default value is none: its number is NaN and its empty text owns nothing.
    const ExpressionValue none;
    EXPECT_TRUE(none.IsNone());
    EXPECT_TRUE(std::isnan(none.Number()));
    EXPECT_EQ(none.Text().Length(), 0u);
    EXPECT_FALSE(none.OwnsText());

    // The largest double means "no number given": the text's lenient reading is taken.
    const ExpressionValue owned = Str("12,345");
    EXPECT_TRUE(owned.IsString());
    EXPECT_TRUE(owned.OwnsText());
    EXPECT_EQ(owned.Number(), 12345);
    EXPECT_EQ(Str("pub").Number(), 0);     // without feature-type names
    EXPECT_EQ(ExpressionValue(String("x"), 7).Number(), 7);

    const String source("view");
    // Built from a Text, the value points at the source's characters instead of owning them, so
    // source has to outlive view.
    const ExpressionValue view(Text(source), KNumberNotGiven);
    EXPECT_FALSE(view.OwnsText());
    EXPECT_EQ(view.Text().Data(), source.Data());

    // A copy shares the owned buffer, as the equal data pointers show. A move passes ownership on
    // and leaves the moved-from value not owning.
    ExpressionValue copy = owned;
    EXPECT_EQ(copy.Text().Data(), owned.Text().Data());
    ExpressionValue moved = std::move(copy);
    EXPECT_TRUE(moved.OwnsText());
    EXPECT_FALSE(copy.OwnsText());
    EXPECT_EQ(Utf8(moved), "12,345");
    }

TEST(ExpressionValueTest, TruthAndIntegers)
    {
    // Numbers are true unless exactly zero, so NaN is true. Strings are true when non-empty, so
    // "0" is true although its number is 0.
    EXPECT_FALSE(ExpressionValue().IsTrue());
    EXPECT_FALSE(ExpressionValue(0.0).IsTrue());
    EXPECT_TRUE(ExpressionValue(-0.5).IsTrue());
    EXPECT_TRUE(ExpressionValue(KNaN).IsTrue());
    EXPECT_FALSE(Str("").IsTrue());
    EXPECT_TRUE(Str("0").IsTrue());

    // The cases show truncation toward zero and clamping to the int32_t range: 3e9 gives
    // INT32_MAX, NaN gives INT32_MIN, and 2147483647.5 truncates to exactly INT32_MAX.
    struct Case { double number; int32_t want; };
    const Case cases[] =
        {
        { 2.9, 2 }, { -2.9, -2 }, { 3e9, INT32_MAX }, { -3e9, INT32_MIN }, { KNaN, INT32_MIN },
        { 2147483647.5, INT32_MAX }, { -2147483648.0, INT32_MIN }, { std::numeric_limits<double>::infinity(), INT32_MAX },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ExpressionValue::SaturatedInt32(c.number), c.want) << c.number;
    }

TEST(ExpressionValueTest, ToString)
    {
    struct Case { double number; const char* want; };
    // The expected texts keep up to 16 significant digits, so 1/3 shows sixteen threes. They
    // switch to exponent form at 1e16 but not at 1e15, and write small exponents with two digits,
    // as in 1e-05. The number derived from each result must read back as the input.
    const Case cases[] =
        {
        { 0.1, "0.1" }, { 1e20, "1e+20" }, { 3, "3" }, { -0.5, "-0.5" }, { 1e-5, "1e-05" }, { 1234567, "1234567" },
        { 1e15, "1000000000000000" }, { 1e16, "1e+16" }, { 1.0 / 3, "0.3333333333333333" },
        };
    for (const Case& c: cases)
        {
        const ExpressionValue text = ExpressionValue(c.number).ToString();
        EXPECT_TRUE(text.IsString());
        EXPECT_EQ(Utf8(text), c.want) << c.number;
        EXPECT_DOUBLE_EQ(text.Number(), c.number) << c.number;
        }

    // Converting none gives an empty string whose number is 0 rather than NaN.
    const ExpressionValue empty = ExpressionValue().ToString();
    EXPECT_TRUE(empty.IsString());
    EXPECT_EQ(empty.Text().Length(), 0u);
    EXPECT_EQ(empty.Number(), 0);

    const ExpressionValue string = Str("abc");
    // A value that is already a string comes back sharing the same text buffer.
    EXPECT_EQ(string.ToString().Text().Data(), string.Text().Data());
    }

TEST(ExpressionValueTest, Comparisons)
    {
    // None equals nothing, itself included: against both none and a number, != is true and every
    // ordering is false.
    const ExpressionValue none;
    const ExpressionValue one(1.0);
    for (const ExpressionValue* other: { &none, &one })
        {
        EXPECT_FALSE(none == *other);
        EXPECT_TRUE(none != *other);
        EXPECT_FALSE(none < *other);
        EXPECT_FALSE(none <= *other);
        EXPECT_FALSE(none > *other);
        EXPECT_FALSE(none >= *other);
        }

    // A string and a number compare numbers; two strings compare texts.
    EXPECT_TRUE(Str("10") > ExpressionValue(9.0));
    // Two strings compare as texts, so "10" sorts before "9" and "12" differs from "12.0". A
    // string against a number compares numbers, so "12" equals 12.0.
    EXPECT_TRUE(Str("10") < Str("9"));
    EXPECT_TRUE(Str("ab") < Str("abc"));
    EXPECT_TRUE(Str("abc") <= Str("abc"));
    EXPECT_FALSE(Str("abc") == Str("ABC"));
    EXPECT_TRUE(Str("12") == ExpressionValue(12.0));
    EXPECT_FALSE(Str("12") == Str("12.0"));
    // UTF-16 units decide: U+FF00 lies above the lead surrogate of U+10000.
    const ExpressionValue high(String(u"\uFF00"), 0);
    const ExpressionValue astral(String(u"\U00010000"), 0);
    EXPECT_TRUE(astral < high);

    // FoldCase ignores case, Fold also folds accents so that É matches e, and "5" still matches
    // the number 5 under FoldCase.
    EXPECT_TRUE(Str("Main Street").Compare(Str("MAIN street"), StringMatchMethod::FoldCase));
    EXPECT_FALSE(Str("Main Street").Compare(Str("Main"), StringMatchMethod::FoldCase));
    EXPECT_TRUE(Str("École").Compare(Str("ecole"), StringMatchMethod::Fold));
    EXPECT_TRUE(Str("5").Compare(ExpressionValue(5.0), StringMatchMethod::FoldCase));
    // The receiver is the text and the argument is the pattern, with * for any run and ? for one
    // character. Swapped, they fail, and none matches nothing, not even none.
    EXPECT_TRUE(Str("Main Street").WildMatch(Str("Main*")));
    EXPECT_TRUE(Str("Main Street").WildMatch(Str("M?in Street")));
    EXPECT_FALSE(Str("Main*").WildMatch(Str("Main Street")));
    EXPECT_FALSE(none.WildMatch(none));
    }

TEST(ExpressionValueTest, SmallArrayOfValues)
    {
    // Six values go into an array whose template argument is 4, so each text must stay owned and
    // intact as the array grows.
    CSmallArray<ExpressionValue, 4> values;
    const char* texts[] = { "one", "two", "three", "four", "five" };
    for (const char* text: texts)
        values.push_back(Str(text));
    values.push_back(ExpressionValue(6.0));
    ASSERT_EQ(values.size(), 6u);
    for (size_t i = 0; i < 5; i++)
        {
        EXPECT_EQ(Utf8(values[i]), texts[i]);
        EXPECT_TRUE(values[i].OwnsText());
        }
    EXPECT_EQ(values[5].Number(), 6);
    }
