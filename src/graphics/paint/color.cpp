/*
 * Turns colour text into the packed word and does per-channel arithmetic on that word. Set calls
 * ReadTerm for the first term. Then, for each "+", it reads an optional amount through Strtod and
 * BlendAmount, reads the next term and folds it in with MixTerm, keeping track of how far the text
 * was good. Names are found by binary search in a table that a static assertion keeps sorted and
 * counted. CombineAlpha, PremultiplyAlpha and both Blend overloads work on the word with shifts
 * and masks, and MoveChannel does the per-channel step of the two Blends.
 */
#include "graphics/paint/color.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "core/numbers.h"
#include "core/string.h"

namespace HalvorineCore {

namespace {

// One table entry: a lower-case name and its packed colour word.
struct NamedColor
    {
    std::u16string_view name;
    uint32_t value;
    };

// The colour keywords of SVG 1.1 (both spellings of grey), four colours of the Natural Colour
// System and two names for transparent, sorted by name in code-unit order.
constexpr NamedColor KNamedColors[] =
    {
    { u"aliceblue", 0xFFFFF8F0 },
    { u"antiquewhite", 0xFFD7EBFA },
    { u"aqua", 0xFFFFFF00 },
    { u"aquamarine", 0xFFD4FF7F },
    { u"azure", 0xFFFFFFF0 },
    { u"beige", 0xFFDCF5F5 },
    { u"bisque", 0xFFC4E4FF },
    { u"black", 0xFF000000 },
    { u"blanchedalmond", 0xFFCDEBFF },
    { u"blue", 0xFFFF0000 },
    { u"blueviolet", 0xFFE22B8A },
    { u"brown", 0xFF2A2AA5 },
    { u"burlywood", 0xFF87B8DE },
    { u"cadetblue", 0xFFA09E5F },
    { u"chartreuse", 0xFF00FF7F },
    { u"chocolate", 0xFF1E69D2 },
    { u"coral", 0xFF507FFF },
    { u"cornflowerblue", 0xFFED9564 },
    { u"cornsilk", 0xFFDCF8FF },
    { u"crimson", 0xFF3C14DC },
    { u"cyan", 0xFFFFFF00 },
    { u"darkblue", 0xFF8B0000 },
    { u"darkcyan", 0xFF8B8B00 },
    { u"darkgoldenrod", 0xFF0B86B8 },
    { u"darkgray", 0xFFA9A9A9 },
    { u"darkgreen", 0xFF006400 },
    { u"darkgrey", 0xFFA9A9A9 },
    { u"darkkhaki", 0xFF6BB7BD },
    { u"darkmagenta", 0xFF8B008B },
    { u"darkolivegreen", 0xFF2F6B55 },
    { u"darkorange", 0xFF008CFF },
    { u"darkorchid", 0xFFCC3299 },
    { u"darkred", 0xFF00008B },
    { u"darksalmon", 0xFF7A96E9 },
    { u"darkseagreen", 0xFF8FBC8F },
    { u"darkslateblue", 0xFF8B3D48 },
    { u"darkslategray", 0xFF4F4F2F },
    { u"darkslategrey", 0xFF4F4F2F },
    { u"darkturquoise", 0xFFD1CE00 },
    { u"darkviolet", 0xFFD30094 },
    { u"deeppink", 0xFF9314FF },
    { u"deepskyblue", 0xFFFFBF00 },
    { u"dimgray", 0xFF696969 },
    { u"dimgrey", 0xFF696969 },
    { u"dodgerblue", 0xFFFF901E },
    { u"firebrick", 0xFF2222B2 },
    { u"floralwhite", 0xFFF0FAFF },
    { u"forestgreen", 0xFF228B22 },
    { u"fuchsia", 0xFFFF00FF },
    { u"gainsboro", 0xFFDCDCDC },
    { u"ghostwhite", 0xFFFFF8F8 },
    { u"gold", 0xFF00D7FF },
    { u"goldenrod", 0xFF20A5DA },
    { u"gray", 0xFF808080 },
    { u"green", 0xFF008000 },
    { u"greenyellow", 0xFF2FFFAD },
    { u"grey", 0xFF808080 },
    { u"honeydew", 0xFFF0FFF0 },
    { u"hotpink", 0xFFB469FF },
    { u"indianred", 0xFF5C5CCD },
    { u"indigo", 0xFF82004B },
    { u"ivory", 0xFFF0FFFF },
    { u"khaki", 0xFF8CE6F0 },
    { u"lavender", 0xFFFAE6E6 },
    { u"lavenderblush", 0xFFF5F0FF },
    { u"lawngreen", 0xFF00FC7C },
    { u"lemonchiffon", 0xFFCDFAFF },
    { u"lightblue", 0xFFE6D8AD },
    { u"lightcoral", 0xFF8080F0 },
    { u"lightcyan", 0xFFFFFFE0 },
    { u"lightgoldenrodyellow", 0xFFD2FAFA },
    { u"lightgray", 0xFFD3D3D3 },
    { u"lightgreen", 0xFF90EE90 },
    { u"lightgrey", 0xFFD3D3D3 },
    { u"lightpink", 0xFFC1B6FF },
    { u"lightsalmon", 0xFF7AA0FF },
    { u"lightseagreen", 0xFFAAB220 },
    { u"lightskyblue", 0xFFFACE87 },
    { u"lightslategray", 0xFF998877 },
    { u"lightslategrey", 0xFF998877 },
    { u"lightsteelblue", 0xFFDEC4B0 },
    { u"lightyellow", 0xFFE0FFFF },
    { u"lime", 0xFF00FF00 },
    { u"limegreen", 0xFF32CD32 },
    { u"linen", 0xFFE6F0FA },
    { u"magenta", 0xFFFF00FF },
    { u"maroon", 0xFF000080 },
    { u"mediumaquamarine", 0xFFAACD66 },
    { u"mediumblue", 0xFFCD0000 },
    { u"mediumorchid", 0xFFD355BA },
    { u"mediumpurple", 0xFFDB7093 },
    { u"mediumseagreen", 0xFF71B33C },
    { u"mediumslateblue", 0xFFEE687B },
    { u"mediumspringgreen", 0xFF9AFA00 },
    { u"mediumturquoise", 0xFFCCD148 },
    { u"mediumvioletred", 0xFF8515C7 },
    { u"midnightblue", 0xFF701919 },
    { u"mintcream", 0xFFFAFFF5 },
    { u"mistyrose", 0xFFE1E4FF },
    { u"moccasin", 0xFFB5E4FF },
    { u"navajowhite", 0xFFADDEFF },
    { u"navy", 0xFF800000 },
    { u"ncsblue", 0xFFBD8700 },
    { u"ncsgreen", 0xFF7F9F00 },
    { u"ncsred", 0xFF3302C4 },
    { u"ncsyellow", 0xFF00D3FF },
    { u"none", 0x00000000 },
    { u"oldlace", 0xFFE6F5FD },
    { u"olive", 0xFF008080 },
    { u"olivedrab", 0xFF238E6B },
    { u"orange", 0xFF00A5FF },
    { u"orangered", 0xFF0045FF },
    { u"orchid", 0xFFD670DA },
    { u"palegoldenrod", 0xFFAAE8EE },
    { u"palegreen", 0xFF98FB98 },
    { u"paleturquoise", 0xFFEEEEAF },
    { u"palevioletred", 0xFF9370DB },
    { u"papayawhip", 0xFFD5EFFF },
    { u"peachpuff", 0xFFB9DAFF },
    { u"peru", 0xFF3F85CD },
    { u"pink", 0xFFCBC0FF },
    { u"plum", 0xFFDDA0DD },
    { u"powderblue", 0xFFE6E0B0 },
    { u"purple", 0xFF800080 },
    { u"red", 0xFF0000FF },
    { u"rosybrown", 0xFF8F8FBC },
    { u"royalblue", 0xFFE16941 },
    { u"saddlebrown", 0xFF13458B },
    { u"salmon", 0xFF7280FA },
    { u"sandybrown", 0xFF60A4F4 },
    { u"seagreen", 0xFF578B2E },
    { u"seashell", 0xFFEEF5FF },
    { u"sienna", 0xFF2D52A0 },
    { u"silver", 0xFFC0C0C0 },
    { u"skyblue", 0xFFEBCE87 },
    { u"slateblue", 0xFFCD5A6A },
    { u"slategray", 0xFF908070 },
    { u"slategrey", 0xFF908070 },
    { u"snow", 0xFFFAFAFF },
    { u"springgreen", 0xFF7FFF00 },
    { u"steelblue", 0xFFB48246 },
    { u"tan", 0xFF8CB4D2 },
    { u"teal", 0xFF808000 },
    { u"thistle", 0xFFD8BFD8 },
    { u"tomato", 0xFF4763FF },
    { u"transparent", 0x00000000 },
    { u"turquoise", 0xFFD0E040 },
    { u"violet", 0xFFEE82EE },
    { u"wheat", 0xFFB3DEF5 },
    { u"white", 0xFFFFFFFF },
    { u"whitesmoke", 0xFFF5F5F5 },
    { u"yellow", 0xFF00FFFF },
    { u"yellowgreen", 0xFF32CD9A },
    };

// Checks strictly ascending order, which the std::lower_bound in ReadTerm relies on; the strict
// test also rejects a repeated name.
constexpr bool SortedByName()
    {
    for (size_t i = 1; i < std::size(KNamedColors); i++)
        if (!(KNamedColors[i - 1].name < KNamedColors[i].name))
            return false;
    return true;
    }
// Fails the build if an entry is added, removed or put out of order without the count being
// updated.
static_assert(std::size(KNamedColors) == 153 && SortedByName());

constexpr uint32_t KOpaqueBlack = 0xFF000000;

/** The value of a hexadecimal digit, or -1. */
int HexDigit(uint16_t c) noexcept
    {
    // Both cases are accepted, so #F80 and #f80 read alike.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
    }

/** Reads one term, "#" and digits or a name, at position; false when it is not one. */
bool ReadTerm(const uint16_t* text, unsigned length, unsigned& position, uint32_t& value) noexcept
    {
    // Callers keep position below length, so this read stays inside the text.
    if (text[position] == '#')
        {
        unsigned p = position + 1;
        uint32_t digits = 0;
        unsigned count = 0;
        // At most eight digits are read, and reading stops at the first non-digit. The count alone
        // then picks the form, so #f8 or #f8000 fail, and a ninth digit is left unread for Set to
        // reject as trailing text.
        for (; p < length && count < 8; p++, count++)
            {
            const int d = HexDigit(text[p]);
            if (d < 0)
                break;
            digits = digits << 4 | uint32_t(d);
            }
        // Alpha stays opaque for the three- and six-digit forms.
        uint32_t r, g, b, a = 255;
        switch (count)
            {
            case 3:
            case 4:
                {
                // Each digit doubled: #f80 is ff 88 00.
                const unsigned shift = count == 4 ? 4 : 0;
                // With four digits alpha is the last one: #f80c gives digits 0xf80c, so alpha is
                // 12 * 17 = 204, red 15 * 17 = 255, green 8 * 17 = 136 and blue 0.
                if (count == 4)
                    a = (digits & 0xF) * 17;
                r = (digits >> (8 + shift) & 0xF) * 17;
                g = (digits >> (4 + shift) & 0xF) * 17;
                b = (digits >> shift & 0xF) * 17;
                break;
                }
            case 6:
            case 8:
                {
                // With eight digits alpha is the last byte and the colour bytes sit one byte
                // higher: #ff880080 gives red 255, green 136, blue 0 and alpha 128.
                const unsigned shift = count == 8 ? 8 : 0;
                if (count == 8)
                    a = digits & 0xFF;
                r = digits >> (16 + shift) & 0xFF;
                g = digits >> (8 + shift) & 0xFF;
                b = digits >> shift & 0xFF;
                break;
                }
            default:
                return false;
            }
        // Packs red lowest, the reverse of the text's order: #ff8800 becomes 0xFF0088FF.
        value = r | g << 8 | b << 16 | a << 24;
        position = p;
        return true;
        }

    unsigned end = position;
    // A name is only lower-case ASCII letters. Red therefore fails at once, and red2 reads red,
    // leaving 2 for Set to reject.
    while (end < length && text[end] >= 'a' && text[end] <= 'z')
        end++;
    if (end == position)
        return false;
    const std::u16string_view name(reinterpret_cast<const char16_t*>(text + position), end - position);
    // lower_bound yields the first entry not below the name, so the equality test after it decides
    // whether the name exists.
    const NamedColor* found = std::lower_bound(std::begin(KNamedColors), std::end(KNamedColors), name,
                                               [](const NamedColor& entry, std::u16string_view n) { return entry.name < n; });
    if (found == std::end(KNamedColors) || found->name != name)
        return false;
    value = found->value;
    position = end;
    return true;
    }

/** The amount of a blend term from the number after "+": fractions up to 1, else the 0 to 255 scale. */
int BlendAmount(double number) noexcept
    {
    // Exactly 1 still counts as a fraction: 1 gives 255 while 2 gives 2. Rounding is half up, so
    // 0.5 gives 127.5 + 0.5, floored to 128. Negative amounts clamp to 0 and amounts above 255
    // clamp to 255.
    const double scaled = number <= 1 ? number * 255 : number;
    return int(std::clamp(std::floor(scaled + 0.5), 0.0, 255.0));
    }

/** Each channel of t + floor(((p - t) * (255 - n) + 255) / 256), low 8 bits kept. */
uint32_t MixTerm(uint32_t p, uint32_t t, int n) noexcept
    {
    uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
        {
        const int pc = int(p >> shift & 0xFF);
        const int tc = int(t >> shift & 0xFF);
        // Shifting a negative difference rounds down. For red+0.5blue, n = 128: red goes to 0 +
        // ((255 * 127 + 255) >> 8) = 127, and blue goes to 255 + ((-255 * 127 + 255) >> 8) = 255 -
        // 126 = 129. Green and alpha stay as they were.
        const int c = tc + (((pc - tc) * (255 - n) + 255) >> 8);
        result |= uint32_t(c & 0xFF) << shift;
        }
    return result;
    }

/** c + (((o - c) * n + 255) >> 8) for the channel at shift, low 8 bits kept. */
uint32_t MoveChannel(uint32_t c, uint32_t o, int n, unsigned shift) noexcept
    {
    const int cc = int(c >> shift & 0xFF);
    const int oc = int(o >> shift & 0xFF);
    // Halfway from 0 to 255, with n = 128, gives (255 * 128 + 255) >> 8 = 128.
    return uint32_t((cc + (((oc - cc) * n + 255) >> 8)) & 0xFF) << shift;
    }

} // namespace

Color::Color(const MString& aText): m_value(KOpaqueBlack)
    {
    Set(aText);
    }

unsigned Color::Set(const MString& aText)
    {
    const unsigned length = aText.Length();
    // Empty text gives transparent and a count of 0 that equals its length, so callers comparing
    // the two see success.
    if (!length)
        {
        m_value = 0;
        return 0;
        }
    const uint16_t* text = aText.Data();
    unsigned position = 0;
    uint32_t colour;
    if (!ReadTerm(text, length, position, colour))
        {
        m_value = KOpaqueBlack;
        return 0;
        }
    // consumed is where the last whole term ends; a failure reports it.
    unsigned consumed = position;
    while (position < length)
        {
        if (text[position] != '+')
            break;
        position++;
        // Without a number the term is mixed in at about half.
        int amount = 128;
        const uint16_t* end = nullptr;
        const double number = Strtod(text + position, length - position, &end);
        // An end left at the start means there is no number, and the term follows the + directly.
        if (end != text + position)
            {
            amount = BlendAmount(number);
            position = unsigned(end - text);
            }
        uint32_t term;
        // A trailing + or a bad term ends the loop with consumed still at the last good term, so
        // red+ fails and returns 3.
        if (position >= length || !ReadTerm(text, length, position, term))
            break;
        // 255 replaces the colour outright and 0 leaves it untouched, though that term must still
        // parse.
        if (amount == 255)
            colour = term;
        else if (amount != 0)
            colour = MixTerm(colour, term, amount);
        consumed = position;
        }
    // Any leftover text, such as a character other than + after a term, fails the whole parse.
    if (consumed != length)
        {
        m_value = KOpaqueBlack;
        return consumed;
        }
    m_value = colour;
    return length;
    }

void Color::CombineAlpha(int aAlpha) noexcept
    {
    // The extra opacity is clamped first. Alpha 255 with 128 gives (255 * 128 + 255) >> 8 = 128;
    // with 255 it stays 255.
    const uint32_t a = uint32_t(std::clamp(aAlpha, 0, 255));
    m_value = (m_value & 0xFFFFFF) | ((Alpha() * a + 255) >> 8) << 24;
    }

Color& Color::PremultiplyAlpha() noexcept
    {
    const uint32_t a = Alpha();
    // Opaque colours are skipped because the formula would return each channel unchanged. Alpha 0
    // turns every channel to 0, and red 255 at alpha 128 becomes 128.
    if (a < 255)
        m_value = ((Red() * a + 255) >> 8) | ((Green() * a + 255) >> 8) << 8 | ((Blue() * a + 255) >> 8) << 16 | a << 24;
    return *this;
    }

void Color::Blend(Color aOther, int aAmount) noexcept
    {
    // Alpha is moved too, unlike in the one-argument Blend.
    if (aAmount <= 0)
        return;
    if (aAmount >= 255)
        {
        m_value = aOther.m_value;
        return;
        }
    m_value = MoveChannel(m_value, aOther.m_value, aAmount, 0) | MoveChannel(m_value, aOther.m_value, aAmount, 8) |
              MoveChannel(m_value, aOther.m_value, aAmount, 16) | MoveChannel(m_value, aOther.m_value, aAmount, 24);
    }

void Color::Blend(Color aOther) noexcept
    {
    const int a = aOther.Alpha();
    // aOther's alpha is the amount, and a transparent colour on either side returns with no
    // change.
    if (Alpha() == 0 || a == 0)
        return;
    if (a == 255)
        {
        // An opaque aOther replaces red, green and blue outright, keeping this colour's alpha.
        m_value = (m_value & 0xFF000000) | (aOther.m_value & 0xFFFFFF);
        return;
        }
    // Only the three colour channels move; the mask keeps the alpha byte.
    m_value = (m_value & 0xFF000000) | MoveChannel(m_value, aOther.m_value, a, 0) | MoveChannel(m_value, aOther.m_value, a, 8) |
              MoveChannel(m_value, aOther.m_value, a, 16);
    }

} // namespace HalvorineCore
