// What the SVG readers share in reading text: white space, numbers, attributes and the
// declarations of style attributes.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/result.h"
#include "core/sax.h"
#include "core/string.h"
#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

namespace Svg {

namespace Detail {

/** The white space of SVG's lists. */
inline bool IsListSpace(uint16_t aCode) noexcept
    {
    return aCode == ' ' || aCode == '\t' || aCode == '\r' || aCode == '\n';
    }

inline void SkipSpaces(const uint16_t* aText, unsigned aLength, unsigned& aPosition) noexcept
    {
    while (aPosition < aLength && IsListSpace(aText[aPosition]))
        aPosition++;
    }

/** The number at aPosition, which moves past it; no number, or one that is not finite, throws KErrorCorrupt. */
inline double ReadNumber(const uint16_t* aText, unsigned aLength, unsigned& aPosition)
    {
    const uint16_t* end = nullptr;
    const double value = Strtod(aText + aPosition, aLength - aPosition, &end);
    if (end == aText + aPosition || !std::isfinite(value))
        throw Result(KErrorCorrupt);
    aPosition = unsigned(end - aText);
    return value;
    }

/** A whole text as one number; anything else throws KErrorCorrupt. */
inline double WholeNumber(const MString& aText)
    {
    unsigned position = 0;
    const double value = ReadNumber(aText.Data(), aText.Length(), position);
    if (position != aText.Length())
        throw Result(KErrorCorrupt);
    return value;
    }

/** The value of the keyword aText among the pairs, in aValue; false, leaving it, for another text. */
template<class T> bool Keyword(const MString& aText, std::initializer_list<std::pair<const char*, T>> aKeywords, T& aValue)
    {
    for (const auto& [name, value]: aKeywords)
        if (aText == name)
            {
            aValue = value;
            return true;
            }
    return false;
    }

/**
Calls aApply(name, value, inStyle) for each presentation property in document order: each
attribute, and in place of a style attribute each of its declarations.
*/
template<class F> void ForEachProperty(const Sax::MAttributes& aAttributes, F&& aApply)
    {
    std::vector<Text> declarations;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName != "style")
            {
            aApply(aName, aValue, false);
            return;
            }
        declarations.clear();
        ParseStyleAttrib(declarations, aValue);
        for (size_t i = 0; i + 1 < declarations.size(); i += 2)
            aApply(declarations[i], declarations[i + 1], true);
        });
    }

} // namespace Detail

} // namespace Svg

} // namespace HalvorineCore
