// The values of the rule-script language: undefined, booleans, the C++ number types, strings and
// maps from string to value, with arithmetic that follows C++'s usual arithmetic conversions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace HalvorineCore::Script {

/** The kinds of value; KChar to KDouble are the numbers, ordered as their promotions run. */
enum class TKind: uint8_t
    {
    KUndefined,
    KBool,
    KChar,
    KInt,
    KUnsigned,
    KLong,
    KUnsignedLong,
    KDouble,
    KString,
    KMap
    };

/** The operators on numbers (and, for the comparisons and KAdd, on strings). */
enum class TOperator: uint8_t
    {
    KAdd,
    KSubtract,
    KMultiply,
    KDivide,
    KRemainder,
    KShiftLeft,
    KShiftRight,
    KBitAnd,
    KBitOr,
    KBitXor,
    KEqual,
    KNotEqual,
    KLess,
    KLessEqual,
    KGreater,
    KGreaterEqual
    };

/**
A failure that has no place in the script of its own, such as a division by zero: whoever
evaluates the script node that caused it adds the node's line and column.
*/
class TFailure
    {
    public:
    std::string reason;
    };

/** A failure at a place in the script: a syntax error, or a run error at the node that failed. */
class TScriptError
    {
    public:
    std::string reason;
    /** 1-based; the column counts bytes. */
    unsigned line = 0;
    unsigned column = 0;
    /** Found while parsing, before anything of the script ran. */
    bool syntax = false;
    };

class TMap;

/**
One value. Numbers keep their C++ type: an integer holds its bits sign-extended (signed kinds)
or zero-extended (unsigned kinds) from its width to 64. Copies are deep: a map copied is a new
map, as assignment and declaration in the language copy.
*/
class TValue
    {
    public:
    TValue() noexcept;
    TValue(const TValue& aOther);
    TValue(TValue&& aOther) noexcept;
    TValue& operator=(const TValue& aOther);
    TValue& operator=(TValue&& aOther) noexcept;
    ~TValue();

    static TValue Bool(bool aValue);
    /** An integer kind (KChar to KUnsignedLong) holding aBits reduced to its width. */
    static TValue Integer(TKind aKind, uint64_t aBits);
    static TValue Double(double aValue);
    static TValue String(std::string aText);
    static TValue NewMap();

    TKind Kind() const { return m_kind; }
    bool IsUndefined() const { return m_kind == TKind::KUndefined; }
    bool IsBool() const { return m_kind == TKind::KBool; }
    bool IsNumber() const { return m_kind >= TKind::KChar && m_kind <= TKind::KDouble; }
    bool IsInteger() const { return m_kind >= TKind::KChar && m_kind <= TKind::KUnsignedLong; }
    bool IsString() const { return m_kind == TKind::KString; }
    bool IsMap() const { return m_kind == TKind::KMap; }

    bool BoolValue() const { return m_bits != 0; }
    /** A number as a double. */
    double ToDouble() const;
    /** A number converted as C++ converts it to a 64-bit integer, with doubles saturated (NaN gives 0). */
    int64_t ToInt64() const;
    /** A number's low 64 bits, as a conversion to an unsigned type keeps them. */
    uint64_t ToBits() const;
    /** A number converted to another number kind. */
    TValue ConvertTo(TKind aKind) const;

    const std::string& Text() const { return m_text; }
    std::string& Text() { return m_text; }
    TMap& Map() { return *m_map; }
    const TMap& Map() const { return *m_map; }

    /** The bytes that copying this value allocates, roughly: its text, or its map's keys and values. */
    size_t Footprint() const;

    /** The name of the kind, for messages: "int", "unsigned int", "string", "Map" and so on. */
    static const char* KindName(TKind aKind);

    private:
    TKind m_kind = TKind::KUndefined;
    /** Booleans and integers. */
    uint64_t m_bits = 0;
    double m_double = 0;
    std::string m_text;
    std::unique_ptr<TMap> m_map;
    };

/** A map as scripts see it: keys in ascending byte order; reading a missing key inserts it undefined. */
class TMap: public std::map<std::string, TValue>
    {
    };

/** The kind C++ computes aLeft op aRight in: both promoted, the wider or the unsigned one, doubles first. */
TKind CommonKind(TKind aLeft, TKind aRight);

/**
Applies an operator to two numbers (any kind from KChar to KDouble) as C++ would, with integer
arithmetic wrapping in its width. Throws TFailure for division by zero, for a remainder of
doubles and for a bit operation on doubles.
*/
TValue NumberOperation(TOperator aOperator, const TValue& aLeft, const TValue& aRight);

/** The text that the language's to_string gives for a number, a bool, a char or a string; false for other kinds. */
bool ValueToText(const TValue& aValue, std::string& aText);

} // namespace HalvorineCore::Script
