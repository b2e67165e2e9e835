// The code units that label text carries besides its characters, as fonts and text boxes read them.
#pragma once

#include <cstdint>

namespace HalvorineCore {

namespace TextCodes {

constexpr uint16_t KLineFeed = 0x000A;
constexpr uint16_t KSpace = 0x0020;
/** U+F000 + n switches to font n of the parameters' font list. */
constexpr uint16_t KFirstFontCode = 0xF000;
/** Switches back to the font the text is drawn with. */
constexpr uint16_t KOwnFont = 0xF3FF;
/** U+F400 + n opens a nested text box of style n. */
constexpr uint16_t KFirstBoxCode = 0xF400;
constexpr uint16_t KLastBoxCode = 0xF7FE;
/** Closes the nested box opened last. */
constexpr uint16_t KBoxEnd = 0xF7FF;
/** Ends a chunk and marks the line that positions its box. */
constexpr uint16_t KBaselineMark = 0xF800;
/** What Arabic shaping leaves where a lam-alef ligature took in its alef. */
constexpr uint16_t KLigatureGap = 0xFFFF;

constexpr bool IsFontCode(uint16_t aCode) noexcept { return aCode >= KFirstFontCode && aCode <= KOwnFont; }
constexpr bool IsBoxCode(uint16_t aCode) noexcept { return aCode >= KFirstBoxCode && aCode <= KLastBoxCode; }

/** Code units that text drawing passes over: controls, zero-width spaces and marks, and the codes of label text. */
constexpr bool IsPassedOver(uint16_t aCode) noexcept
    {
    return aCode < 0x20 || (aCode >= 0x200B && aCode <= 0x200F) || (aCode >= KFirstFontCode && aCode <= KBaselineMark);
    }

} // namespace TextCodes

} // namespace HalvorineCore
