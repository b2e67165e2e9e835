/*
 * Implements TValue, a tagged value that keeps integers and bools as 64 bits in m_bits, doubles in
 * m_double, text in m_text and an owned map, along with the arithmetic the script runs on numbers.
 * Integer cuts each integer to its kind's width and sign- or zero-extends it back to 64 bits, so
 * the bits can be read directly as int64_t or uint64_t. NumberOperation picks a common kind,
 * converts both operands with ConvertTo, computes in 64 bits and lets Integer wrap the result. It
 * throws TFailure for division by zero, bad shift counts, and remainder or bit operations on
 * doubles.
 */
#include "import/script/script_value.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace HalvorineCore::Script {

namespace {

/** Bits of an integer of kind aKind, cut to its width and extended back to 64 bits. */
uint64_t ScriptNormalBits(TKind aKind, uint64_t aBits)
    {
    switch (aKind)
        {
        // KChar from 0x1FF keeps 0xFF, which as int8_t is -1 and extends to all ones; KInt from
        // 0x80000000 extends to 0xFFFFFFFF80000000; KUnsigned from 0x100000005 keeps 5. Long and
        // every other kind keep all 64 bits.
        case TKind::KChar: return uint64_t(int64_t(int8_t(uint8_t(aBits))));
        case TKind::KInt: return uint64_t(int64_t(int32_t(uint32_t(aBits))));
        case TKind::KUnsigned: return aBits & 0xFFFFFFFFu;
        default: return aBits;
        }
    }

bool ScriptSignedKind(TKind aKind)
    {
    // char counts as signed here; bool and the unsigned kinds do not.
    return aKind == TKind::KChar || aKind == TKind::KInt || aKind == TKind::KLong;
    }

int ScriptKindWidth(TKind aKind)
    {
    // Any kind not listed, including long, unsigned long and bool, is 64 bits wide.
    switch (aKind)
        {
        case TKind::KChar: return 8;
        case TKind::KInt:
        case TKind::KUnsigned: return 32;
        default: return 64;
        }
    }

TKind ScriptPromoted(TKind aKind)
    {
    // As in C, char is promoted to int before arithmetic and shifts.
    return aKind == TKind::KChar ? TKind::KInt : aKind;
    }

// aOrder is negative, zero or positive as the left operand is less than, equal to or greater than
// the right; the default case serves KGreaterEqual.
TValue ScriptComparison(TOperator aOperator, int aOrder)
    {
    switch (aOperator)
        {
        case TOperator::KEqual: return TValue::Bool(aOrder == 0);
        case TOperator::KNotEqual: return TValue::Bool(aOrder != 0);
        case TOperator::KLess: return TValue::Bool(aOrder < 0);
        case TOperator::KLessEqual: return TValue::Bool(aOrder <= 0);
        case TOperator::KGreater: return TValue::Bool(aOrder > 0);
        default: return TValue::Bool(aOrder >= 0);
        }
    }

bool ScriptIsComparison(TOperator aOperator)
    {
    // Treats KEqual and every enumerator after it as a comparison, so it depends on the comparison
    // operators coming last in TOperator.
    return aOperator >= TOperator::KEqual;
    }

} // namespace

// Moves hand over the owned map without copying it.
TValue::TValue() noexcept = default;
TValue::TValue(TValue&& aOther) noexcept = default;
TValue& TValue::operator=(TValue&& aOther) noexcept = default;
TValue::~TValue() = default;

// A copy duplicates the whole map, copying each entry's value in turn, so two values never share a
// map.
TValue::TValue(const TValue& aOther):
    m_kind(aOther.m_kind),
    m_bits(aOther.m_bits),
    m_double(aOther.m_double),
    m_text(aOther.m_text),
    m_map(aOther.m_map ? std::make_unique<TMap>(*aOther.m_map) : nullptr)
    {
    }

TValue& TValue::operator=(const TValue& aOther)
    {
    // Copying into a temporary first means a throwing map copy leaves *this unchanged; the
    // self-check skips a needless copy.
    if (this != &aOther)
        {
        TValue copy(aOther);
        *this = std::move(copy);
        }
    return *this;
    }

TValue TValue::Bool(bool aValue)
    {
    TValue v;
    v.m_kind = TKind::KBool;
    // Stores 1 or 0.
    v.m_bits = aValue;
    return v;
    }

TValue TValue::Integer(TKind aKind, uint64_t aBits)
    {
    TValue v;
    v.m_kind = aKind;
    v.m_bits = ScriptNormalBits(aKind, aBits);
    return v;
    }

TValue TValue::Double(double aValue)
    {
    TValue v;
    v.m_kind = TKind::KDouble;
    v.m_double = aValue;
    return v;
    }

TValue TValue::String(std::string aText)
    {
    TValue v;
    v.m_kind = TKind::KString;
    v.m_text = std::move(aText);
    return v;
    }

TValue TValue::NewMap()
    {
    TValue v;
    v.m_kind = TKind::KMap;
    v.m_map = std::make_unique<TMap>();
    return v;
    }

double TValue::ToDouble() const
    {
    if (m_kind == TKind::KDouble)
        return m_double;
    // Signed kinds read the bits as int64_t, so KInt -1 gives -1.0, while an all-ones
    // KUnsignedLong gives about 1.8e19; a bool reads as 0 or 1.
    return ScriptSignedKind(m_kind) ? double(int64_t(m_bits)) : double(m_bits);
    }

// Integers return their bits reinterpreted, so an unsigned long above INT64_MAX comes back
// negative. Doubles truncate toward zero, NaN gives 0 and out-of-range values saturate;
// double(INT64_MAX) is exactly 2^63, so the final cast only sees values below it.
int64_t TValue::ToInt64() const
    {
    if (m_kind != TKind::KDouble)
        return int64_t(m_bits);
    if (std::isnan(m_double))
        return 0;
    if (m_double <= double(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    if (m_double >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return int64_t(m_double);
    }

// For doubles, 2^64 and above saturate to all ones, values in [2^63, 2^64) convert directly, and
// anything lower goes through ToInt64, so -1.0 yields all ones and NaN yields 0.
uint64_t TValue::ToBits() const
    {
    if (m_kind != TKind::KDouble)
        return m_bits;
    if (m_double >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    if (m_double >= 9223372036854775808.0)
        return uint64_t(m_double);
    return uint64_t(ToInt64());
    }

// Integer kinds then cut the bits to width: 300.0 to KChar gives bits 300, kept as 44, and -1.0 to
// KUnsigned gives 0xFFFFFFFF.
TValue TValue::ConvertTo(TKind aKind) const
    {
    if (aKind == TKind::KDouble)
        return Double(ToDouble());
    return Integer(aKind, ToBits());
    }

// An estimate of heap bytes: a string's length, or for a map, each entry's key length, the stored
// pair, a fixed 32 bytes and the nested value's own footprint; other kinds count 0.
size_t TValue::Footprint() const
    {
    if (m_kind == TKind::KString)
        return m_text.size();
    if (m_kind != TKind::KMap)
        return 0;
    // A map node holds its key, its value and the tree's links.
    size_t bytes = 0;
    for (const auto& [key, value]: *m_map)
        bytes += key.size() + sizeof(TMap::value_type) + 32 + value.Footprint();
    return bytes;
    }

const char* TValue::KindName(TKind aKind)
    {
    switch (aKind)
        {
        case TKind::KUndefined: return "undefined";
        case TKind::KBool: return "bool";
        case TKind::KChar: return "char";
        case TKind::KInt: return "int";
        case TKind::KUnsigned: return "unsigned int";
        case TKind::KLong: return "long";
        case TKind::KUnsignedLong: return "unsigned long";
        case TKind::KDouble: return "double";
        case TKind::KString: return "string";
        case TKind::KMap: return "Map";
        }
    // Reached only for a value outside the listed kinds.
    return "undefined";
    }

// Chooses the kind both operands take before a binary operation, as in C: any double wins, char
// becomes int, and equal signedness picks the wider kind. Int with unsigned gives unsigned, since
// both are 32 bits; long with unsigned gives long; int with unsigned long gives unsigned long.
TKind CommonKind(TKind aLeft, TKind aRight)
    {
    if (aLeft == TKind::KDouble || aRight == TKind::KDouble)
        return TKind::KDouble;
    aLeft = ScriptPromoted(aLeft);
    aRight = ScriptPromoted(aRight);
    if (aLeft == aRight)
        return aLeft;
    const bool leftSigned = ScriptSignedKind(aLeft);
    const int leftWidth = ScriptKindWidth(aLeft);
    const int rightWidth = ScriptKindWidth(aRight);
    if (leftSigned == ScriptSignedKind(aRight))
        return leftWidth >= rightWidth ? aLeft : aRight;
    // One signed, one unsigned: the unsigned one unless the signed one is wider.
    const TKind unsignedKind = leftSigned ? aRight : aLeft;
    const TKind signedKind = leftSigned ? aLeft : aRight;
    return ScriptKindWidth(unsignedKind) >= ScriptKindWidth(signedKind) ? unsignedKind : signedKind;
    }

TValue NumberOperation(TOperator aOperator, const TValue& aLeft, const TValue& aRight)
    {
    if (aOperator == TOperator::KShiftLeft || aOperator == TOperator::KShiftRight)
        {
        // The result has the left operand's promoted type; the count must fit its width.
        const TKind kind = ScriptPromoted(aLeft.Kind());
        if (kind == TKind::KDouble || aRight.Kind() == TKind::KDouble)
            throw TFailure { "bit shift of a floating-point number" };
        // The right operand only supplies the count: 1 << 7 on a char is computed as int and gives
        // 128, 1 << 31 on an int sets the sign bit and gives INT_MIN, and a count of 32 on an int
        // throws.
        const int64_t count = aRight.ToInt64();
        if (count < 0 || count >= ScriptKindWidth(kind))
            throw TFailure { "bit shift count out of range" };
        const uint64_t bits = aLeft.ConvertTo(kind).ToBits();
        if (aOperator == TOperator::KShiftLeft)
            return TValue::Integer(kind, bits << count);
        // Right shift is arithmetic for signed kinds, so int -8 >> 1 gives -4, and logical for
        // unsigned ones.
        return TValue::Integer(kind, ScriptSignedKind(kind) ? uint64_t(int64_t(bits) >> count) : bits >> count);
        }

    const TKind kind = CommonKind(aLeft.Kind(), aRight.Kind());
    if (kind == TKind::KDouble)
        {
        const double a = aLeft.ToDouble();
        const double b = aRight.ToDouble();
        if (ScriptIsComparison(aOperator))
            {
            // Every comparison with NaN is false except '!='.
            if (std::isnan(a) || std::isnan(b))
                return TValue::Bool(aOperator == TOperator::KNotEqual);
            return ScriptComparison(aOperator, a < b ? -1 : a > b ? 1 : 0);
            }
        switch (aOperator)
            {
            case TOperator::KAdd: return TValue::Double(a + b);
            case TOperator::KSubtract: return TValue::Double(a - b);
            case TOperator::KMultiply: return TValue::Double(a * b);
            // Division by zero on doubles does not throw and follows IEEE rules.
            case TOperator::KDivide: return TValue::Double(a / b);
            case TOperator::KRemainder: throw TFailure { "remainder of a floating-point number" };
            // Reached by '&', '|' and '^'; shifts were handled above.
            default: throw TFailure { "bit operation on a floating-point number" };
            }
        }

    // Both operands take the common kind first, so mixed comparisons behave as in C: int -1
    // against unsigned 1 compares 0xFFFFFFFF with 1, so "<" is false.
    const uint64_t a = aLeft.ConvertTo(kind).ToBits();
    const uint64_t b = aRight.ConvertTo(kind).ToBits();
    const bool isSigned = ScriptSignedKind(kind);
    if (ScriptIsComparison(aOperator))
        {
        if (isSigned)
            return ScriptComparison(aOperator, int64_t(a) < int64_t(b) ? -1 : int64_t(a) > int64_t(b) ? 1 : 0);
        return ScriptComparison(aOperator, a < b ? -1 : a > b ? 1 : 0);
        }
    switch (aOperator)
        {
        // Computed in 64 bits and wrapped to width by Integer: int 2147483647 + 1 gives
        // -2147483648.
        case TOperator::KAdd: return TValue::Integer(kind, a + b);
        case TOperator::KSubtract: return TValue::Integer(kind, a - b);
        case TOperator::KMultiply: return TValue::Integer(kind, a * b);
        case TOperator::KDivide:
        case TOperator::KRemainder:
            {
            if (b == 0)
                throw TFailure { "divide by zero" };
            const bool divide = aOperator == TOperator::KDivide;
            if (!isSigned)
                return TValue::Integer(kind, divide ? a / b : a % b);
            // The one quotient that overflows 64 bits wraps, as narrower ones do when cut.
            if (int64_t(a) == std::numeric_limits<int64_t>::min() && int64_t(b) == -1)
                return TValue::Integer(kind, divide ? a : 0);
            // Signed division truncates toward zero and the remainder takes the dividend's sign:
            // -7 / 2 gives -3 and -7 % 2 gives -1.
            return TValue::Integer(kind, uint64_t(divide ? int64_t(a) / int64_t(b) : int64_t(a) % int64_t(b)));
            }
        case TOperator::KBitAnd: return TValue::Integer(kind, a & b);
        case TOperator::KBitOr: return TValue::Integer(kind, a | b);
        default: return TValue::Integer(kind, a ^ b);
        }
    }

bool ValueToText(const TValue& aValue, std::string& aText)
    {
    // Returns false, leaving aText untouched, for undefined and map values.
    switch (aValue.Kind())
        {
        case TKind::KBool: aText = aValue.BoolValue() ? "true" : "false"; return true;
        // A char is written as the single byte it holds.
        case TKind::KChar: aText.assign(1, char(aValue.ToBits())); return true;
        case TKind::KInt:
        case TKind::KLong: aText = std::to_string(aValue.ToInt64()); return true;
        case TKind::KUnsigned:
        case TKind::KUnsignedLong: aText = std::to_string(aValue.ToBits()); return true;
        // By default fmt writes a double as the shortest text that reads back to the same value.
        case TKind::KDouble: aText = fmt::format("{}", aValue.ToDouble()); return true;
        case TKind::KString: aText = aValue.Text(); return true;
        default: return false;
        }
    }

} // namespace HalvorineCore::Script
