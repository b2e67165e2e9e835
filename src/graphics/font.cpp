/*
 * Builds a bit set of the UTF-16 code units a font's typefaces can draw, and checks a text against
 * it, allowing units that drawing passes over and invisible characters the typefaces lack.
 */
#include "graphics/font.h"

#include "core/char_properties.h"
#include "core/string.h"

namespace HalvorineCore {

namespace {

bool IsPassedOver(uint16_t code) noexcept
    {
    return code < 0x20 || (code >= 0x200B && code <= 0x200F) || (code >= 0xF000 && code <= 0xF800);
    }

// Characters that are drawn as nothing when no typeface has a glyph for them.
constexpr uint32_t KInvisibleCategories = uint32_t(CharCategory::Cc) | uint32_t(CharCategory::Cf) | uint32_t(CharCategory::Cn);

} // namespace

// The set has 1024 words of 64 bits, covering all 65536 code units: a unit sets bit (unit & 63) of
// word (unit >> 6). For example, U+0041 sets bit 1 of word 1.
Font::Font(const MString& aCharacters):
    m_characters(0x10000 / 64)
    {
    const uint16_t* text = aCharacters.Data();
    for (unsigned i = 0; i < aCharacters.Length(); i++)
        m_characters[text[i] >> 6] |= uint64_t(1) << (text[i] & 63);
    }

bool Font::CanDrawText(const MString& aText) const
    {
    const uint16_t* text = aText.Data();
    for (unsigned i = 0; i < aText.Length(); i++)
        {
        const uint16_t code = text[i];
        if (IsPassedOver(code) || Has(code))
            continue;
        // A unit the typefaces lack still passes when it is a control, format or unassigned
        // character, since it is drawn as nothing.
        if (!Char(code).IsCategory(KInvisibleCategories))
            return false;
        }
    return true;
    }

} // namespace HalvorineCore
