/*
 * Implements ExpressionValue, whose string values also carry a number for numeric comparison. That
 * number is given by the caller or read leniently from the text by ValueOfLiteral. Comparisons
 * look at the text only when both sides are strings and at the numbers otherwise. ValueOfLiteral
 * reads decimal, grouped, unit-suffixed and hexadecimal literals, true and false, and feature-type
 * names. In strict mode a text it cannot read throws Result KErrorCorrupt; in lenient mode it
 * gives 0.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/result.h"
#include "core/string.h"
#include "core/utf.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

namespace {

/** -2, -1, 0, 1 or 2 as MString::Compare gives, but by UTF-16 unit rather than by code point. */
int CompareUnits(const MString& aA, const MString& aB)
    {
    // Only the common prefix is scanned, so a differing unit gives ±2 and a pure prefix gives ±1;
    // for "ab" against "abc", n is 2, no unit differs, and the shorter length gives -1.
    const unsigned n = aA.Length() < aB.Length() ? aA.Length() : aB.Length();
    const uint16_t* a = aA.Data();
    const uint16_t* b = aB.Data();
    for (unsigned i = 0; i < n; i++)
        if (a[i] != b[i])
            return a[i] < b[i] ? -2 : 2;
    if (aA.Length() == aB.Length())
        return 0;
    return aA.Length() < aB.Length() ? -1 : 1;
    }

// A string against a number or none falls through to the callers' numeric branch, which uses the
// string's cached number.
bool BothStrings(const ExpressionValue& aA, const ExpressionValue& aB)
    {
    return aA.IsString() && aB.IsString();
    }

/**
The decimal reading of a text: ToDouble, then the unit function for what ToDouble left. True
when the whole text was used.
*/
bool ReadDecimal(const MString& aText, const LiteralUnitFunction& aUnitFunction, double& aValue)
    {
    unsigned used = 0;
    aValue = aText.ToDouble(&used);
    if (used != aText.Length() && aUnitFunction)
        aValue = aUnitFunction(aText, used);
    return used == aText.Length();
    }

} // namespace

// m_owner is set before the body points m_text at it, so the view stays valid for as long as any
// copy of this value shares the owner.
ExpressionValue::ExpressionValue(const String& aText, double aNumber):
    m_type(ExpressionValueType::KString),
    m_owner(std::make_shared<const String>(aText))
    {
    m_text = HalvorineCore::Text(*m_owner);
    // With KNumberNotGiven the text is read leniently, without feature-type names or units, so an
    // unreadable text gives 0 instead of throwing.
    m_number = CanonicalNumber(aNumber == KNumberNotGiven ? ValueOfLiteral(m_text, true, false, LiteralUnitFunction()) : aNumber);
    }

ExpressionValue::ExpressionValue(const HalvorineCore::Text& aText, double aNumber):
    m_type(ExpressionValueType::KString),
    m_text(aText)
    {
    // Nothing is copied here, so the viewed text must outlive this value and every copy of it.
    m_number = CanonicalNumber(aNumber == KNumberNotGiven ? ValueOfLiteral(m_text, true, false, LiteralUnitFunction()) : aNumber);
    }

bool ExpressionValue::IsTrue() const
    {
    switch (m_type)
        {
        case ExpressionValueType::KNumber:
            return m_number != 0;
        case ExpressionValueType::KString:
            return m_text.Length() != 0;
        default:
            return false;
        }
    }

// The limits are tested in double before converting, because casting an out-of-range double to
// int32_t is undefined; 3e9 gives INT32_MAX, and -2.7 truncates to -2.
int32_t ExpressionValue::SaturatedInt32(double aNumber)
    {
    if (std::isnan(aNumber) || aNumber <= double(INT32_MIN))
        return INT32_MIN;
    if (aNumber >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(aNumber);
    }

ExpressionValue ExpressionValue::ToString() const
    {
    switch (m_type)
        {
        case ExpressionValueType::KString:
            return *this;
        case ExpressionValueType::KNumber:
            {
            // For example, 0.1 prints as "0.1" and 1e20 as "1e+20"; the result owns its text and
            // gets its number back by reading that text.
            const std::string text = fmt::format("{:.16g}", m_number);
            return ExpressionValue(String(text), KNumberNotGiven);
            }
        default:
            {
            // A none value becomes an empty, unowned text whose number is 0, not NaN.
            ExpressionValue empty(HalvorineCore::Text(), 0);
            return empty;
            }
        }
    }

bool ExpressionValue::operator<(const ExpressionValue& aOther) const
    {
    if (BothStrings(*this, aOther))
        return CompareUnits(m_text, aOther.m_text) < 0;
    // With NaN on either side this and every numeric comparison below are false.
    return m_number < aOther.m_number;
    }

bool ExpressionValue::operator<=(const ExpressionValue& aOther) const
    {
    if (BothStrings(*this, aOther))
        return CompareUnits(m_text, aOther.m_text) <= 0;
    return m_number <= aOther.m_number;
    }

bool ExpressionValue::operator==(const ExpressionValue& aOther) const
    {
    if (BothStrings(*this, aOther))
        return CompareUnits(m_text, aOther.m_text) == 0;
    return m_number == aOther.m_number;
    }

bool ExpressionValue::Compare(const ExpressionValue& aOther, StringMatchMethod aMethod) const
    {
    if (BothStrings(*this, aOther))
        return m_text.Compare(aOther.m_text, aMethod) == 0;
    return m_number == aOther.m_number;
    }

bool ExpressionValue::WildMatch(const ExpressionValue& aOther) const
    {
    if (BothStrings(*this, aOther))
        return m_text.WildMatch(aOther.m_text);
    return m_number == aOther.m_number;
    }

double ExpressionValue::ValueOfLiteral(const MString& aText, bool aLenient, bool aFeatureTypeNames,
                                       const LiteralUnitFunction& aUnitFunction)
    {
    const unsigned length = aText.Length();
    if (length == 0)
        return 0;
    const uint16_t* text = aText.Data();
    const uint16_t c = text[0];
    // Strict callers get KErrorCorrupt; lenient callers get 0 for any unreadable literal.
    auto fail = [aLenient]() -> double
        {
        if (!aLenient)
            throw Result(KErrorCorrupt);
        return 0;
        };

    if (IsAsciiDigit(c) || c == '-' || c == '.')
        {
        unsigned i = c == '-' ? 1 : 0;
        while (i < length && IsAsciiDigit(text[i]))
            i++;
        if (i == length)
            return aText.ToDouble();        // a lone '-' reads as 0

        // "0x1F" gives the digits "1F" and 31; if ToInt32 stops before the end, the whole literal
        // fails.
        if (length >= 3 && c == '0' && (text[1] == 'x' || text[1] == 'X'))
            {
            const HalvorineCore::Text digits = aText.Substring(2, length - 2);
            unsigned used = 0;
            const int32_t value = digits.ToInt32(&used, 16);
            return used == digits.Length() ? double(value) : fail();
            }

        double value = 0;
        // The raw text is tried first, with units, before any grouping characters are removed.
        if (ReadDecimal(aText, aUnitFunction, value))
            return value;
        // Digits grouped by spaces, or by commas with three digits after each: a comma at
        // position i is dropped when length - i is a multiple of 4.
        String cleaned;
        cleaned.ResizeBuffer(length);
        uint16_t* out = cleaned.WritableText();
        unsigned kept = 0;
        for (unsigned j = 0; j < length; j++)
            {
            if (text[j] == ' ' || (text[j] == ',' && (length - j) % 4 == 0))
                continue;
            out[kept++] = text[j];
            }
        cleaned.ResizeBuffer(kept);
        if (ReadDecimal(cleaned, aUnitFunction, value))
            return value;
        return fail();
        }

    // "#FF" reads as 255; the digits must all be hexadecimal.
    if (c == '#')
        {
        const HalvorineCore::Text digits = aText.Substring(1, length - 1);
        unsigned used = 0;
        const int32_t value = digits.ToInt32(&used, 16);
        return used == digits.Length() ? double(value) : fail();
        }

    if (aText == "true")
        return 1;
    if (aText == "false")
        return 0;
    // Without feature-type names, any other text gives 0 even in strict mode.
    if (!aFeatureTypeNames)
        return 0;
    const FeatureType type = FeatureTypeFromName(aText);
    if (type == KNoFeatureType && !aLenient)
        throw Result(KErrorCorrupt);
    // In lenient mode an unknown name returns KNoFeatureType as its number.
    return type;
    }

} // namespace HalvorineCore
