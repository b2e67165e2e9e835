// Number parsing and formatting, and URL percent-encoding.

#include "core/numbers.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "core/utf.h"

namespace HalvorineCore {

// Letters of either case count as 10 to 15. Anything else gets 0xFFFFFFFF, which the digit >= base
// test in ReadDigits rejects for every base. For example, 'b' is 11: it stops a base-10 read but
// is accepted in base 16.
unsigned DigitValue(uint32_t c)
    {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0xFFFFFFFF;
    }

namespace {

/**
Reads digits from position on while their value is below the base. The arithmetic is unsigned
so that an overlong number wraps round instead of overflowing.
*/
template<class U, class C> U ReadDigits(const C* text, unsigned length, unsigned& position, int base)
    {
    U value = 0;
    // A zero or negative base reads no digits and returns 0.
    if (base <= 0)
        return value;
    while (position < length)
        {
        // Converting to the unsigned unit type first keeps a signed char from being sign-extended
        // before DigitValue sees it.
        unsigned digit = DigitValue(std::make_unsigned_t<C>(text[position]));
        if (digit >= unsigned(base))
            break;
        // Wraps modulo 2^bits: in 32 bits "4294967296" reads as 0.
        value = U(value * U(base) + digit);
        position++;
        }
    return value;
    }

/** A signed integer: an optional '-', then digits; the sign is applied modulo 2^bits. */
template<class U, class C> U ReadSigned(const C* text, unsigned length, unsigned* used, int base)
    {
    unsigned position = 0;
    // Only '-' is taken as a sign; a leading '+' or space is no digit, so the result is 0 with
    // used set to 0.
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        position = 1;
    U value = ReadDigits<U>(text, length, position, base);
    if (used)
        *used = position;
    // For example, "-5" read into uint32_t gives 4294967291, which ToInt32 then casts to -5.
    return negative ? U(U(0) - value) : value;
    }

// 10^(2^i): one factor per set bit of a decimal exponent.
constexpr double KPowersOf10[] = { 1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256 };
// 511 is 2^9 - 1, the largest exponent the nine table factors can build, one per bit.
constexpr int KMaxDecimalExponent = 511;
// Any 18-digit decimal number fits in a uint64_t.
constexpr unsigned KMaxMantissaDigits = 18;
// Beyond this a written exponent only needs to stay far outside ±511.
constexpr int64_t KExponentCeiling = int64_t(1) << 40;

double PowerOf10(int exponent)
    {
    double power = 1.0;
    // Multiplies the factor of each set bit. For example, 13 is binary 1101, so the result is 1e1
    // x 1e4 x 1e8. The exponent must lie in 0..511 to stay within the table.
    for (const double* factor = KPowersOf10; exponent != 0; exponent >>= 1, factor++)
        if (exponent & 1)
            power *= *factor;
    return power;
    }

inline bool IsDecimalDigit(uint32_t c)
    {
    return c >= '0' && c <= '9';
    }

template<class C> double ParseDecimal(const C* text, unsigned length, const C** end)
    {
    using Unit = std::make_unsigned_t<C>;
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        {
        length = 0;
        while (text[length])
            length++;
        }
    unsigned p = 0;
    // Skips space and the units 9 to 13 (tab through carriage return).
    while (p < length && (text[p] == ' ' || (Unit(text[p]) >= 0x09 && Unit(text[p]) <= 0x0D)))
        p++;
    bool negative = false;
    if (p < length && (text[p] == '+' || text[p] == '-'))
        {
        negative = text[p] == '-';
        p++;
        }

    // The kept digits form mantissa; the value is mantissa x 10^(shift + written exponent).
    // Zeros before the first significant digit are not kept, so that they cannot use up the
    // 18 digits of precision.
    uint64_t mantissa = 0;
    unsigned kept = 0;
    int64_t shift = 0;
    bool anyDigit = false;
    bool point = false;
    for (; p < length; p++)
        {
        Unit c = Unit(text[p]);
        // Only the first point is taken; a second point is not a digit and ends the number.
        if (c == '.' && !point)
            {
            point = true;
            continue;
            }
        if (!IsDecimalDigit(c))
            break;
        anyDigit = true;
        // Trace of "0.0045": the leading zero is skipped, the two zeros after the point bring
        // shift to -2, and then 4 and 5 give mantissa 45 with shift -4, so the value is 45 x
        // 10^-4.
        if (kept == 0 && c == '0')
            {
            if (point)
                shift--;
            continue;
            }
        // Digits beyond the 18th are dropped. Before the point each dropped digit raises shift by
        // one; after the point it is simply ignored. For example, twenty 9s give eighteen 9s with
        // shift 2.
        if (kept < KMaxMantissaDigits)
            {
            mantissa = mantissa * 10 + (c - '0');
            kept++;
            if (point)
                shift--;
            }
        else if (!point)
            shift++;
        }
    // A sign or point without any digit, such as "-." or "+", is no number: end is set to the
    // start of the text, before any skipped white space, and 0 is returned.
    if (!anyDigit)
        {
        if (end)
            *end = text;
        return 0.0;
        }

    int64_t exponent = 0;
    // An 'e' not followed by digits, as in "3e" or "3e+", is not consumed, so end points at the
    // 'e'.
    if (p < length && (text[p] == 'e' || text[p] == 'E'))
        {
        unsigned q = p + 1;
        bool negativeExponent = false;
        if (q < length && (text[q] == '+' || text[q] == '-'))
            {
            negativeExponent = text[q] == '-';
            q++;
            }
        if (q < length && IsDecimalDigit(Unit(text[q])))
            {
            for (; q < length && IsDecimalDigit(Unit(text[q])); q++)
                if (exponent < KExponentCeiling)
                    exponent = exponent * 10 + (Unit(text[q]) - '0');
            if (negativeExponent)
                exponent = -exponent;
            p = q;
            }
        }

    exponent += shift;
    const bool divide = exponent < 0;
    int64_t magnitude = divide ? -exponent : exponent;
    // With the clamp, "1e600" becomes 1 x 10^511, which is infinite in a double, and "1e-600"
    // becomes 0.
    if (magnitude > KMaxDecimalExponent)
        {
        errno = ERANGE;
        magnitude = KMaxDecimalExponent;
        }

    // The leading part times 10^9 plus the last nine digits.
    double fraction = double(mantissa / 1000000000u) * 1e9 + double(mantissa % 1000000000u);
    // A zero mantissa is left unscaled, so "0e600" gives 0 rather than 0 times an infinite power.
    if (fraction != 0.0)
        {
        if (divide)
            {
            // 10^309 and above are infinite in a double, yet a value such as 2.2e-308 needs a
            // divisor of 10^324: divide in two steps.
            int first = magnitude > 300 ? 300 : int(magnitude);
            fraction /= PowerOf10(first);
            if (magnitude > first)
                fraction /= PowerOf10(int(magnitude - first));
            }
        else
            fraction *= PowerOf10(int(magnitude));
        }
    if (end)
        *end = text + p;
    // The sign is applied last, so "-0" gives -0.0.
    return negative ? -fraction : fraction;
    }

inline bool IsUnreserved(uint8_t c)
    {
    // Letters, digits, '-', '.' and '~' pass through as they are; every other byte, '_' included,
    // becomes %XX.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '~';
    }

struct DimensionUnit
    {
    const char* name;
    double metres;
    };

// Inch and foot can be written either as a word or as the marks '"' and '\''.
constexpr DimensionUnit KDimensionUnits[] =
    {
    { "m", 1.0 },
    { "km", 1000.0 },
    { "mi", 1609.344 },
    { "nmi", 1852.0 },
    { "in", 0.0254 },
    { "\"", 0.0254 },
    { "ft", 0.3048 },
    { "'", 0.3048 },
    };

/** The size in metres of a unit word; false when the word is not recognised. */
bool UnitSize(const uint16_t* word, unsigned length, double& metres)
    {
    // A number without a unit word is in metres.
    if (length == 0)
        {
        metres = 1.0;
        return true;
        }
    for (const DimensionUnit& unit: KDimensionUnits)
        {
        unsigned i = 0;
        // Only an exact, case-sensitive match counts: "k", "kms" and "FT" match no unit.
        while (i < length && unit.name[i] && word[i] == uint8_t(unit.name[i]))
            i++;
        if (i == length && unit.name[i] == 0)
            {
            metres = unit.metres;
            return true;
            }
        }
    return false;
    }

bool StartsWith(const char* text, const char* prefix)
    {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    }

bool IsOneOf(const char* text, std::initializer_list<const char*> codes)
    {
    for (const char* code: codes)
        if (std::strcmp(text, code) == 0)
            return true;
    return false;
    }

} // namespace

double Strtod(const uint16_t* text, unsigned length, const uint16_t** end)
    {
    return ParseDecimal(text, length, end);
    }

double Strtod(const char* text, unsigned length, const char** end)
    {
    return ParseDecimal(text, length, end);
    }

std::string MString::PercentEncode() const
    {
    // Bytes are tested in UTF-8, so each byte of a non-ASCII character is escaped separately; for
    // example, "é" becomes "%C3%A9".
    std::string utf8 = CreateUtf8String();
    size_t clean = 0;
    while (clean < utf8.size() && IsUnreserved(uint8_t(utf8[clean])))
        clean++;
    // Text with nothing to escape is returned without building a second string.
    if (clean == utf8.size())
        return utf8;
    std::string encoded(utf8, 0, clean);
    // An escaped byte takes three output bytes, the most any input byte can need.
    encoded.reserve(utf8.size() * 3);
    for (size_t i = clean; i < utf8.size(); i++)
        {
        uint8_t c = uint8_t(utf8[i]);
        if (IsUnreserved(c))
            encoded.push_back(char(c));
        else
            fmt::format_to(std::back_inserter(encoded), "%{:02X}", unsigned(c));
        }
    return encoded;
    }

int32_t MString::ToInt32(unsigned* used, int base) const
    {
    // The unsigned result is reinterpreted, so "-2147483648" gives INT32_MIN and "4294967295"
    // gives -1.
    return int32_t(ReadSigned<uint32_t>(Data(), m_length, used, base));
    }

int64_t MString::ToInt64(unsigned* used, int base) const
    {
    return int64_t(ReadSigned<uint64_t>(Data(), m_length, used, base));
    }

uint32_t MString::ToUint32(unsigned* used, int base) const
    {
    // No sign is accepted, so "-1" reads nothing and returns 0.
    unsigned position = 0;
    uint32_t value = ReadDigits<uint32_t>(Data(), m_length, position, base);
    if (used)
        *used = position;
    return value;
    }

int32_t MString::ToInt32(const uint8_t* text, unsigned length, unsigned* used, int base)
    {
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        length = NulTerminatedLength(reinterpret_cast<const char*>(text));
    return int32_t(ReadSigned<uint32_t>(text, length, used, base));
    }

double MString::ToDouble(unsigned* used) const
    {
    const uint16_t* end = nullptr;
    double value = Strtod(Data(), m_length, &end);
    if (used)
        *used = m_length ? unsigned(end - Data()) : 0;
    return value;
    }

double MString::ToDimension(unsigned* used) const
    {
    if (used)
        *used = 0;
    double metres = 0.0;
    const uint16_t* text = Data();
    unsigned position = 0;
    // Sums number-and-unit pairs. Trace of "5 ft 6 in": 5 x 0.3048 + 6 x 0.0254 = 1.6764 metres,
    // with used 9.
    while (position < m_length)
        {
        const uint16_t* end = nullptr;
        double number = Strtod(text + position, m_length - position, &end);
        // Stops where no number starts; used stays at the end of the last complete pair.
        if (end == text + position)
            break;
        position = unsigned(end - text);
        while (position < m_length && (text[position] == '_' || text[position] == ' '))
            position++;
        // A final number with no unit after it, even if separators follow, counts as metres.
        if (position == m_length)
            {
            metres += number;
            if (used)
                *used = position;
            break;
            }
        unsigned wordEnd = position;
        // A unit word ends at a space, point or digit, so "5ft6in" splits into two pairs without
        // spaces.
        while (wordEnd < m_length && text[wordEnd] != ' ' && text[wordEnd] != '.' && !IsDecimalDigit(text[wordEnd]))
            wordEnd++;
        double size;
        // An unknown word ends parsing; its number is not added, and used stays where the previous
        // pair ended.
        if (!UnitSize(text + position, wordEnd - position, size))
            break;
        metres += number * size;
        position = wordEnd;
        if (used)
            *used = position;
        }
    return metres;
    }

String NumberString(int64_t value, const char* locale, const char* unit)
    {
    const std::string digits = fmt::format("{}", value);

    const char* separator = "\xE2\x80\x89";       // U+2009, thin space
    unsigned group = 3;
    if (locale && *locale)
        {
        // "en-CA", and any locale not listed, keeps the thin space.
        if ((StartsWith(locale, "en") && std::strcmp(locale, "en-CA") != 0) || StartsWith(locale, "zh") ||
            IsOneOf(locale, { "bn-BD", "es-MX", "fa-IR", "he-IL", "hi-IN", "ja-JP", "km-KH", "ko-KR", "ms-MY", "th-TH" }))
            separator = ",";
        else if (StartsWith(locale, "bs") || StartsWith(locale, "nl") ||
                 IsOneOf(locale, { "da-DK", "de-AT", "de-DE", "el-GR", "es-CL", "es-CO", "es-UY", "id-ID", "it-IT",
                                   "ro-RO", "sl-SI", "sr-RS", "tr-TR", "vi-VN" }))
            separator = ".";
        // The Indian system: the last group has three digits, the ones before it two (12,34,567).
        if (IsOneOf(locale, { "bn-BD", "en-IN", "en-PK", "hi-IN", "ne-NP", "ur-PK" }))
            group = 2;
        }

    // The magnitude is judged on the digits: the magnitude of INT64_MIN has no int64_t.
    const size_t first = value < 0 ? 1 : 0;
    const size_t count = digits.size() - first;
    std::string text;
    // Four digits or fewer stay ungrouped, so 9999 and -9999 are written as they are.
    if (count < 5)
        text = digits;
    else
        {
        text.assign(digits, 0, first);
        for (size_t i = first; i < digits.size(); i++)
            {
            const size_t rest = digits.size() - i;
            // A separator goes before a digit when the digits left, that digit included, number 3
            // plus a multiple of group. For 1234567 with group 3, the separators go before 2 (6
            // left) and 5 (3 left), giving 1,234,567; with group 2 they go before 3 and 5, giving
            // 12,34,567.
            if (i > first && rest >= 3 && (rest - 3) % group == 0)
                text += separator;
            text.push_back(digits[i]);
            }
        }

    if (unit && *unit)
        {
        text.push_back(' ');
        text += unit;
        // Every value but 1 takes the "s", 0 and -1 included.
        if (value != 1)
            text.push_back('s');
        }
    return String(text);
    }

} // namespace HalvorineCore
