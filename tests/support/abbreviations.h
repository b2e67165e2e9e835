// Test support: UTF-16 literals into and out of texts, and what an abbreviation dictionary makes of them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/abbreviation.h"
#include "core/string.h"

namespace HalvorineTest {

inline std::u16string Units(const HalvorineCore::MString& s) { return s.CreateUtf16String(); }

inline HalvorineCore::String S(std::u16string_view s) { return HalvorineCore::String(s.data(), unsigned(s.size())); }

inline std::u16string Abbreviated(const HalvorineCore::AbbreviationDictionary& dictionary, std::u16string_view text, bool remove)
    {
    HalvorineCore::String s = S(text);
    s.Abbreviate(dictionary, remove);
    return Units(s);
    }

/** The abbreviation a lookup gives, "<none>" when nothing applies, and the ending length. */
inline std::pair<std::u16string, unsigned> Lookup(const HalvorineCore::AbbreviationDictionary& dictionary, std::u16string_view word,
                                                  HalvorineCore::AbbreviationType type)
    {
    auto [abbreviation, ending] = dictionary.Abbreviate(S(word), type);
    return { abbreviation ? Units(*abbreviation) : u"<none>", ending };
    }

} // namespace HalvorineTest
