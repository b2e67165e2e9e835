/*
 * Loads per-locale abbreviation tables into an abbreviation dictionary and a title-case exception
 * map. PopulateDictionariesStandard tries a fixed list of locales and passes each table found to
 * PopulateDictionaries.
 */
#include "graphics/engine.h"

#include <initializer_list>

#include "core/abbreviation.h"

namespace HalvorineCore {

namespace {

// Values of the title-case exception map (see MString::SetCase).
constexpr int KStopWord = 1;
constexpr int KUpperCaseWord = 2;

} // namespace

void CEngine::PopulateDictionaries(const AbbreviationInfo& info, AbbreviationDictionary& dictionary,
                                   std::map<String, int>& titleCaseExceptions)
    {
    for (unsigned i = 0; i < info.entryCount; i++)
        {
        const AbbreviationEntry& entry = info.entries[i];
        dictionary.Add(String(entry.word), String(entry.abbreviation), entry.type);
        }
    // Each stop word goes in twice, as given and upper-cased. Because map emplace keeps an
    // existing key, the first locale to list a word sets its value.
    for (unsigned i = 0; i < info.stopWordCount; i++)
        {
        String word(info.stopWords[i]);
        titleCaseExceptions.emplace(word, KStopWord);
        word.SetCase(LetterCase::KUpper);
        titleCaseExceptions.emplace(word, KStopWord);
        }
    for (unsigned i = 0; i < info.upperCaseWordCount; i++)
        titleCaseExceptions.emplace(String(info.upperCaseWords[i]), KUpperCaseWord);
    }

void CEngine::PopulateDictionariesStandard(AbbreviationDictionary& dictionary, std::map<String, int>& titleCaseExceptions)
    {
    // A locale with no table is skipped.
    for (const char* locale: { "en", "es", "fr", "de", "ca", "da", "se" })
        if (const AbbreviationInfo* info = AbbreviationInfoForLocale(locale))
            PopulateDictionaries(*info, dictionary, titleCaseExceptions);
    }

} // namespace HalvorineCore
