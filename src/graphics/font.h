// Fonts: a requested font made concrete for drawing text.
#pragma once

#include <cstdint>
#include <vector>

namespace HalvorineCore {

class MString;

/**
A font as its typefaces offer it. Here it knows only the set of characters its typefaces can draw,
one bit for each UTF-16 code unit.
*/
class Font
    {
    public:
    /** A font whose typefaces draw no characters. */
    Font() = default;
    /** A font whose typefaces draw exactly the code units of aCharacters. */
    explicit Font(const MString& aCharacters);

    /**
    True when every code unit of aText can be drawn or is passed over in drawing: units below
    U+0020, U+200B to U+200F and the font-selection codes U+F000 to U+F800 are passed over, and so
    are control, format and unassigned characters the typefaces lack. An empty text gives true.
    */
    bool CanDrawText(const MString& aText) const;

    private:
    bool Has(uint16_t aCode) const noexcept { return !m_characters.empty() && (m_characters[aCode >> 6] >> (aCode & 63) & 1) != 0; }

    std::vector<uint64_t> m_characters;
    };

} // namespace HalvorineCore
