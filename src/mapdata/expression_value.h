// The values that expressions compute with, and the dictionaries that answer their names.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "core/string.h"

namespace HalvorineCore {

enum class ExpressionValueType : int32_t
    {
    KNone = 0,
    KNumber = 1,
    KString = 2
    };

/**
Reads a number written with a unit. Called with the whole literal and, in aCount, the number of
leading characters the plain number reader used; returns the value of the literal and sets
aCount to the number of characters it used. An empty function means: no units.
*/
using LiteralUnitFunction = std::function<double(const MString& aText, unsigned& aCount)>;

/**
Passed as the number of a string value, means "not given": the value then carries the lenient
reading of its text without feature-type names.
*/
constexpr double KNumberNotGiven = std::numeric_limits<double>::max();

/**
Nothing, a number, or a text that also carries a number. A none value's number is NaN.

A string value views its text: either in a String it shares (the owner), or, without owner, in
text that its producer keeps alive for the time of the evaluation (the expression text, a
compiled operation's string, a map object's attribute text).
*/
class ExpressionValue
    {
    public:
    ExpressionValue() = default;
    explicit ExpressionValue(double aNumber): m_type(ExpressionValueType::KNumber), m_number(CanonicalNumber(aNumber)) { }
    /** Copies aText into a new shared String. */
    ExpressionValue(const String& aText, double aNumber);
    /** Views aText without copying it. */
    ExpressionValue(const HalvorineCore::Text& aText, double aNumber);
    ExpressionValue(const ExpressionValue&) = default;
    ExpressionValue& operator=(const ExpressionValue&) = default;
    ExpressionValue(ExpressionValue&&) noexcept = default;
    ExpressionValue& operator=(ExpressionValue&&) noexcept = default;

    ExpressionValueType Type() const { return m_type; }
    bool IsNone() const { return m_type == ExpressionValueType::KNone; }
    bool IsNumber() const { return m_type == ExpressionValueType::KNumber; }
    bool IsString() const { return m_type == ExpressionValueType::KString; }
    double Number() const { return m_number; }
    /** The text of a string value; empty for the other types. */
    const HalvorineCore::Text& Text() const { return m_text; }
    /** True when the value owns its text. */
    bool OwnsText() const { return m_owner != nullptr; }

    /** A number is true unless 0 (NaN is true); a string unless its text is empty; none is false. */
    bool IsTrue() const;
    /** The number as a 32-bit integer, saturating; NaN gives the lowest value. */
    int32_t ToInt32() const { return SaturatedInt32(m_number); }
    static int32_t SaturatedInt32(double aNumber);

    /**
    aNumber, with every NaN made the one quiet NaN without sign. The sign and payload of a NaN
    that arithmetic gives depend on the order the compiler chose for the operands; values hold
    the one NaN so that every way of computing an expression gives the same value and text.
    */
    static double CanonicalNumber(double aNumber)
        {
        return aNumber == aNumber ? aNumber : std::numeric_limits<double>::quiet_NaN();
        }

    /** The value as a string value: numbers in "{:.16g}" form, none as the empty text with number 0. */
    ExpressionValue ToString() const;

    /** Two strings compare their UTF-16 units, anything else the numbers (false with NaN). */
    bool operator<(const ExpressionValue& aOther) const;
    bool operator>(const ExpressionValue& aOther) const { return aOther < *this; }
    bool operator<=(const ExpressionValue& aOther) const;
    bool operator>=(const ExpressionValue& aOther) const { return aOther <= *this; }
    /** Two strings are equal unit for unit, anything else when the numbers are: none equals nothing. */
    bool operator==(const ExpressionValue& aOther) const;
    bool operator!=(const ExpressionValue& aOther) const { return !(*this == aOther); }

    /** Two strings compare by aMethod, anything else by numeric equality. */
    bool Compare(const ExpressionValue& aOther, StringMatchMethod aMethod) const;
    /** Two strings: this text matched against aOther's as a pattern of * and ?; else numeric equality. */
    bool WildMatch(const ExpressionValue& aOther) const;

    /**
    The number that aText stands for: decimal numbers (with units through aUnitFunction, and
    grouped with commas or spaces), hexadecimal after 0x or #, "true" and "false", and with
    aFeatureTypeNames the names of feature types. A text that is no number throws Result KErrorCorrupt,
    or gives 0 with aLenient (32767 when feature-type names were allowed).
    */
    static double ValueOfLiteral(const MString& aText, bool aLenient, bool aFeatureTypeNames,
                                 const LiteralUnitFunction& aUnitFunction);

    private:
    ExpressionValueType m_type = ExpressionValueType::KNone;
    double m_number = std::numeric_limits<double>::quiet_NaN();
    HalvorineCore::Text m_text;
    std::shared_ptr<const String> m_owner;
    };

/**
Answers the names of an expression: variables, and function calls with their arguments.
Each Find returns true and sets aValue when it knows the name, and otherwise returns false and
leaves aValue alone. A dictionary may throw a Result of its own.

A value set here must own its text or view text that lives as long as the evaluation (the
dictionary's own data): the arguments are dropped when Find returns.
*/
class MVariableDictionary
    {
    public:
    virtual ~MVariableDictionary() = default;

    /** aArgs points to aArgCount arguments (null and 0 for a plain variable). */
    virtual bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs,
                      unsigned aArgCount) const = 0;
    /** A variable that a compiled expression has resolved to an index; false when there are none. */
    virtual bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue* aArgs,
                      unsigned aArgCount) const = 0;

    protected:
    MVariableDictionary() = default;
    MVariableDictionary(const MVariableDictionary&) = default;
    MVariableDictionary& operator=(const MVariableDictionary&) = default;
    };

} // namespace HalvorineCore
