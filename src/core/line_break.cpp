// The simple line-breaking test used when text is wrapped into lines; not the full Unicode
// line-breaking algorithm.
#include "core/char_properties.h"
#include "core/string.h"

namespace HalvorineCore {

namespace {

// CJK commas and full stops, vertical and small forms, and their fullwidth and halfwidth forms:
// a line never starts with one of these.
bool NoBreakBefore(uint16_t c)
    {
    switch (c)
        {
        case 0x3001: case 0x3002:
        case 0xFE10: case 0xFE11: case 0xFE12:
        case 0xFE50: case 0xFE52:
        case 0xFF0C: case 0xFF0E: case 0xFF61: case 0xFF64:
            return true;
        default:
            return false;
        }
    }

// Within CJK text a break is allowed after a non-CJK character and after kana and ideographs,
// not after CJK punctuation, symbols, the other CJK blocks, surrogates or private use.
bool BreakAfterInCjk(uint16_t c)
    {
    return c < 0x3000 ||
           (c >= 0x3040 && c <= 0x309F) ||
           (c >= 0x30A2 && c <= 0x30FA) ||
           (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
    }

} // namespace

bool MString::IsLineBreak(unsigned position) const
    {
    if (position == 0 || position > m_length)
        return false;
    if (position == m_length)
        return true;

    const uint16_t* text = Data();
    const uint16_t previous = text[position - 1];
    const uint16_t next = text[position];
    if (next == 0x20)
        return true;
    if (previous == 0x0A || previous == '-' || previous == 0x2028 || previous == 0x2029)
        return true;

    if (next > 0x3000 || previous > 0x2E7F)
        {
        if (NoBreakBefore(next))
            return false;
        if (Char(previous).Category() == CharCategory::Ps || Char(next).Category() == CharCategory::Pe)
            return false;
        return BreakAfterInCjk(previous);
        }
    return false;
    }

unsigned MString::LineBreakBefore(unsigned position) const
    {
    // Positions beyond the length never allow a break, so the search can start at the length.
    for (unsigned p = position < m_length ? position : m_length; p >= 1; p--)
        if (IsLineBreak(p))
            return p;
    return KNotFound;
    }

unsigned MString::LineBreakAfter(unsigned position) const
    {
    for (unsigned p = position; p <= m_length; p++)
        if (IsLineBreak(p))
            return p;
    return KNotFound;
    }

} // namespace HalvorineCore
