// Abbreviation dictionaries for street and place names, and the built-in per-locale tables.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

/** Where in a name a word may be abbreviated. */
enum class AbbreviationType
    {
    KAnywhere = 0,
    KStart = 1,             // the first word of a name
    KEnd = 2,               // the last word of a name
    KCompoundEnding = 3     // the ending of a compound word, as in Hauptstraße
    };

/** The key of the dictionary's word map. */
struct WordToAbbreviate
    {
    String word;
    AbbreviationType type;
    };

/** Orders by type, then by the word's code units. */
bool operator<(const WordToAbbreviate& a, const WordToAbbreviate& b);

/**
Words and their abbreviations, compound endings and the set of stop words. Filled once, then only
read: lookups are const and need no lock.
*/
class AbbreviationDictionary
    {
    public:
    /**
    Adds the pair as given, then with the word title-cased and upper-cased where those forms
    differ; the abbreviation follows the word's case unless it has capitals of its own. Throws KErrorInvalidParameter
    when either text is longer than 65,535 units.
    */
    void Add(const MString& word, const MString& abbreviation, AbbreviationType type);

    /**
    The abbreviation of a whole word of the given type, with ending length 0; failing that, that of
    the first compound ending (tried whatever the type) shorter than the word that the word ends
    with, with the ending's length; else null. An empty abbreviation means the word is known but
    is only removed, never shortened.
    */
    std::pair<const String*, unsigned> Abbreviate(const MString& word, AbbreviationType type) const;

    /** Whether the text is a word or an abbreviation in the dictionary, in any case form added. */
    bool IsStopWord(const MString& word) const;

    private:
    friend void MString::Abbreviate(const AbbreviationDictionary&, bool);

    /** Orders texts by their code units; lets an MString look up String keys without a copy. */
    struct UnitOrder
        {
        using is_transparent = void;
        bool operator()(const MString& a, const MString& b) const;
        };

    void Insert(const String& word, const String& abbreviation, AbbreviationType type);

    std::map<WordToAbbreviate, String> m_words;
    std::vector<std::pair<String, String>> m_endings;      // in insertion order
    std::set<String, UnitOrder> m_stopWords;
    };

/** One entry of a built-in table; the texts are UTF-8 and the abbreviation may be empty. */
struct AbbreviationEntry
    {
    const char* word;
    const char* abbreviation;
    AbbreviationType type;
    };

/** A built-in table for one locale. */
struct AbbreviationInfo
    {
    const char* locale;
    const AbbreviationEntry* entries;
    unsigned entryCount;
    /** Lower case in title-cased text except as its first word. */
    const char* const* stopWords;
    unsigned stopWordCount;
    /** Kept as written in title-cased text. */
    const char* const* upperCaseWords;
    unsigned upperCaseWordCount;
    };

/** The built-in table of "en", "ca", "da", "de", "es", "fr" or "se" (exact match), else null. */
const AbbreviationInfo* AbbreviationInfoForLocale(const char* locale);

/** Whether a unit belongs to a word of a name, for abbreviation and transliteration. */
bool IsNameWordUnit(uint16_t unit);

} // namespace HalvorineCore
