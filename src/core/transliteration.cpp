// Transliteration of Cyrillic (Russian or Ukrainian rules) and Greek words into Latin letters.

#include "core/transliteration.h"

#include <cstdint>
#include <map>

#include "core/abbreviation.h"
#include "core/char_properties.h"
#include "core/string.h"
#include "core/utf.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KLetterCategories = 0x1F;

// Cyrillic capitals U+0410 to U+042F; the small letters U+0430 to U+044F give the same texts in
// lower case.
constexpr uint16_t KFirstCyrillic = 0x410;
constexpr uint16_t KLastCyrillic = 0x44F;
constexpr uint16_t KFirstSmallCyrillic = 0x430;

constexpr const char* KRussianLetters[32] =
    {
    "A", "B", "V", "G", "D", "E", "ZH", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "\"", "Y", "'", "E", "YU", "YA",
    };

// Ь, Ю and Я never reach this table: Ukrainian drops Ь and writes Ю and Я by position.
constexpr const char* KUkrainianLetters[32] =
    {
    "A", "B", "V", "H", "D", "E", "ZH", "Z", "Y", "Y", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "\"", "'", "'", "E", "YU", "YA",
    };

// U+0386 to U+03CE; the unassigned U+038B, U+038D and U+03A2 give nothing.
constexpr uint16_t KFirstGreek = 0x386;
constexpr uint16_t KLastGreek = 0x3CE;
constexpr const char16_t* KGreekLetters[] =
    {
    u"Á", u":", u"É", u"Ī", u"Í", u"", u"Ó", u"", u"Ý", u"Ō",                           // U+0386
    u"ï", u"A", u"V", u"G", u"D", u"E", u"Z", u"Ī", u"TH", u"I",                        // U+0390
    u"K", u"L", u"M", u"N", u"X", u"O", u"P", u"R", u"", u"S",                          // U+039A
    u"T", u"Y", u"F", u"CH", u"PS", u"Ō", u"Ï", u"Ÿ", u"á", u"é",                       // U+03A4
    u"ī", u"í", u"ÿ", u"a", u"v", u"g", u"d", u"e", u"z", u"ī",                         // U+03AE
    u"th", u"i", u"k", u"l", u"m", u"n", u"x", u"o", u"p", u"r",                        // U+03B8
    u"s", u"s", u"t", u"y", u"f", u"ch", u"ps", u"ō", u"ï", u"ÿ",                       // U+03C2
    u"ó", u"ý", u"ō",                                                                   // U+03CC
    };
static_assert(sizeof(KGreekLetters) / sizeof(KGreekLetters[0]) == KLastGreek - KFirstGreek + 1);

/** The Latin blocks, with their combining marks and the full-width forms. */
bool IsLatin(uint16_t c)
    {
    return c <= 0x24F || (c >= 0x300 && c <= 0x36F) || (c >= 0x1E00 && c <= 0x1EFF) ||
           (c >= 0x2C60 && c <= 0x2C7F) || (c >= 0xA720 && c <= 0xA7FF) || (c >= 0xFF00 && c <= 0xFF5E);
    }

void AppendLatin(String& out, const char* text, bool small)
    {
    uint16_t units[4];
    unsigned n = 0;
    for (; text[n]; n++)
        units[n] = uint16_t(small && text[n] >= 'A' && text[n] <= 'Z' ? text[n] + ('a' - 'A') : text[n]);
    out.Append(units, n);
    }

void AppendGreekLetter(String& out, uint16_t c)
    {
    out.Append(KGreekLetters[c - KFirstGreek], KNulTerminated);
    }

bool IsGreekVowelBeforeUpsilon(uint16_t c)
    {
    return c == 0x391 || c == 0x395 || c == 0x39F || c == 0x3B1 || c == 0x3B5 || c == 0x3BF;
    }

/** Writes the Greek letter at k, alone or with the next one; returns how many units it used. */
unsigned AppendGreek(String& out, const uint16_t* word, unsigned length, unsigned k)
    {
    const uint16_t c = word[k];
    const uint16_t next = k + 1 < length ? word[k + 1] : 0;
    const uint16_t previous = k ? word[k - 1] : 0;

    // μπ and ντ: b and d at the start of a word, else letter by letter.
    const bool mp = (c == 0x39C || c == 0x3BC) && (next == 0x3A0 || next == 0x3C0);
    const bool nt = (c == 0x39D || c == 0x3BD) && (next == 0x3A4 || next == 0x3C4);
    if (mp || nt)
        {
        if (k == 0)
            AppendLatin(out, mp ? "B" : "D", c >= 0x3B1);
        else
            {
            AppendGreekLetter(out, c);
            AppendGreekLetter(out, next);
            }
        return 2;
        }

    // γ before γ, κ, ξ or χ is nasal.
    if (c == 0x393 || c == 0x3B3)
        {
        const char* second = nullptr;
        switch (next)
            {
            case 0x393: case 0x3B3: second = "G"; break;
            case 0x39A: case 0x3BA: second = "K"; break;
            case 0x39E: case 0x3BE: second = "X"; break;
            case 0x3A7: case 0x3C7: second = "CH"; break;
            default: break;
            }
        if (second)
            {
            AppendLatin(out, "N", c == 0x3B3);
            AppendLatin(out, second, next >= 0x3B1);
            return 2;
            }
        }

    if (c == 0x38E || c == 0x3CD)
        out.Append(IsGreekVowelBeforeUpsilon(previous) ? u"ú" : c == 0x38E ? u"Ý" : u"ý", 1);
    else if (c == 0x3A5 || c == 0x3C5)
        AppendLatin(out, IsGreekVowelBeforeUpsilon(previous) ? "U" : "Y", c == 0x3C5);
    else
        AppendGreekLetter(out, c);
    return 1;
    }

bool AppendRussian(String& out, uint16_t c, bool atStart)
    {
    if (c == 0x401 || c == 0x451)
        {
        AppendLatin(out, "YO", c == 0x451);
        return true;
        }
    if (c < KFirstCyrillic || c > KLastCyrillic)
        return false;
    const bool small = c >= KFirstSmallCyrillic;
    const unsigned index = (c - KFirstCyrillic) & 31;
    if (atStart && index == 5)
        AppendLatin(out, "Y", small);       // Е at the start of a word
    AppendLatin(out, KRussianLetters[index], small);
    return true;
    }

bool AppendUkrainian(String& out, uint16_t c, uint16_t previous, bool atStart)
    {
    const char* latin = nullptr;
    switch (c)
        {
        case 0x42C: case 0x44C: return true;                                // Ь is not written
        case 0x42E: case 0x44E: latin = atStart ? "YU" : "IU"; break;
        case 0x42F: case 0x44F: latin = atStart ? "YA" : "IA"; break;
        case 0x404: case 0x454: latin = atStart ? "YE" : "IE"; break;
        case 0x407: case 0x457: latin = atStart ? "YI" : "I"; break;
        case 0x406: case 0x456: latin = "I"; break;
        case 0x490: case 0x491: latin = "G"; break;
        case 0x401: case 0x451: latin = "YO"; break;
        case 0x413: case 0x433:
            latin = previous == 0x417 || previous == 0x437 ? "GH" : "H";
            break;
        default:
            if (c < KFirstCyrillic || c > KLastCyrillic)
                return false;
            latin = KUkrainianLetters[(c - KFirstCyrillic) & 31];
            break;
        }
    const bool small = (c >= KFirstSmallCyrillic && c <= KLastCyrillic) || c == 0x451 || c == 0x454 || c == 0x456 ||
                       c == 0x457 || c == 0x491;
    AppendLatin(out, latin, small);
    return true;
    }

/** Appends the Latin form of one word to out; false when a unit cannot be written. */
bool TransliterateWord(const uint16_t* word, unsigned length, TransliterationMode mode, String& out)
    {
    for (unsigned k = 0; k < length;)
        {
        const uint16_t c = word[k];
        const uint16_t previous = k ? word[k - 1] : 0;
        const bool apostropheAfterCyrillic = IsApostrophe(c) && previous >= 0x400 && previous <= 0x520;

        // Latin and non-letters are kept as they are; in the Cyrillic modes they then fail below,
        // so a word mixing scripts is refused rather than half transliterated.
        const bool kept = !(mode == TransliterationMode::KUkrainian && apostropheAfterCyrillic) &&
                          (IsLatin(c) || !Char(c).IsCategory(KLetterOrMarkCategories));
        if (kept)
            out.Append(&c, 1);

        if (c >= KFirstGreek && c <= KLastGreek)
            {
            k += AppendGreek(out, word, length, k);
            continue;
            }
        if (mode == TransliterationMode::KRussian)
            {
            if (!AppendRussian(out, c, k == 0))
                return false;
            }
        else if (mode == TransliterationMode::KUkrainian)
            {
            if (!apostropheAfterCyrillic && !AppendUkrainian(out, c, previous, k == 0))
                return false;
            }
        k++;
        }
    return true;
    }

/** The case of a word, read from its first unit and, for a capital, the next letter. */
LetterCase CasePattern(const uint16_t* word, unsigned length)
    {
    const CharCategory first = Char(word[0]).Category();
    if (first == CharCategory::Lt)
        return LetterCase::KTitle;
    if (first == CharCategory::Ll)
        return LetterCase::KLower;
    if (first != CharCategory::Lu)
        return LetterCase::KUnchanged;
    if (length == 1)
        return LetterCase::KUpper;
    for (unsigned k = 1; k < length; k++)
        {
        const CharCategory category = Char(word[k]).Category();
        if (uint32_t(category) & KLetterCategories)
            return category == CharCategory::Lu ? LetterCase::KUpper :
                   category == CharCategory::Ll ? LetterCase::KTitle : LetterCase::KUnchanged;
        }
    return LetterCase::KUnchanged;
    }

/**
Title case for one transliterated word: its first letter only. SetCase's title case would also
capitalise after the '"' of Ъ and the third unit of L'vov, which read as word breaks there.
*/
void SetWordTitleCase(String& word, const std::map<String, int>* titleCaseExceptions)
    {
    if (titleCaseExceptions)
        {
        auto found = titleCaseExceptions->find(word);
        if (found != titleCaseExceptions->end() && found->second == MString::KTitleCaseUnchanged)
            return;
        }
    word.SetCase(LetterCase::KLower);
    for (unsigned i = 0; i < word.Length(); i++)
        {
        if (!Char(word[i]).IsCategory(KLetterCategories))
            continue;
        int mapped[2];
        int count = 0;
        Char(word[i]).GetTitleCase(mapped, count);
        uint16_t units[4];
        unsigned n = 0;
        for (int m = 0; m < count; m++)
            {
            if (mapped[m] < 0x10000)
                units[n++] = uint16_t(mapped[m]);
            else
                {
                units[n++] = uint16_t(0xD7C0 + (mapped[m] >> 10));
                units[n++] = uint16_t(0xDC00 + (mapped[m] & 0x3FF));
                }
            }
        word.Replace(i, i + 1, units, n);
        return;
        }
    }

} // namespace

TransliterationMode TransliterationModeForLocale(const char* locale)
    {
    if (!locale || (locale[0] == 'r' && locale[1] == 'u'))
        return TransliterationMode::KRussian;
    if (locale[0] == 'u' && locale[1] == 'k')
        return TransliterationMode::KUkrainian;
    return TransliterationMode::KGreekOnly;
    }

Result MString::Transliterate(const std::map<String, int>* titleCaseExceptions, const char* locale)
    {
    if (!Writable())
        return KErrorTextUnmodifiable;
    const TransliterationMode mode = TransliterationModeForLocale(locale);

    const uint16_t* const text = Data();
    const unsigned length = m_length;
    String result;
    unsigned i = 0;
    while (i < length)
        {
        const unsigned start = i;
        if (!IsNameWordUnit(text[i]))
            {
            while (i < length && !IsNameWordUnit(text[i]))
                i++;
            result.Append(text + start, i - start);
            continue;
            }
        while (i < length && IsNameWordUnit(text[i]))
            i++;

        String word;
        if (!TransliterateWord(text + start, i - start, mode, word))
            return KErrorNotTransliterable;
        const LetterCase pattern = CasePattern(text + start, i - start);
        if (pattern == LetterCase::KTitle)
            SetWordTitleCase(word, titleCaseExceptions);
        else
            word.SetCase(pattern);
        result.Append(word);
        }
    Set(result.Data(), result.Length());
    return KErrorNone;
    }

} // namespace HalvorineCore
