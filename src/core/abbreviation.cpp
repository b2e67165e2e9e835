// Abbreviation dictionaries, the abbreviation of names and the built-in locale tables.

#include "core/abbreviation.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/char_properties.h"

namespace HalvorineCore {

namespace {

// Longer words or abbreviations are refused with KErrorInvalidParameter.
constexpr unsigned KMaxAbbreviationText = 0xFFFF;

// Upper-case and title-case letters as one mask, used by Add to tell whether an abbreviation has
// capitals of its own.
constexpr uint32_t KCapitalCategories = uint32_t(CharCategory::Lu) | uint32_t(CharCategory::Lt);

// Compares raw UTF-16 code units, not a locale collation: every upper-case ASCII letter sorts
// before every lower-case one, and a prefix sorts before any longer text that starts with it.
bool UnitsLess(const MString& a, const MString& b)
    {
    return std::lexicographical_compare(a.Data(), a.Data() + a.Length(), b.Data(), b.Data() + b.Length());
    }

// An empty ending matches every text; the length check keeps the start offset from going below
// zero.
bool EndsWith(const MString& text, const MString& ending)
    {
    const unsigned n = ending.Length();
    return n <= text.Length() && std::equal(ending.Data(), ending.Data() + n, text.Data() + (text.Length() - n));
    }

String CaseForm(const MString& text, LetterCase letterCase)
    {
    String result(text);
    result.SetCase(letterCase);
    return result;
    }

} // namespace

// Ordering by type first lets one word hold a different abbreviation under each type; German berg,
// for instance, has both an end-of-name entry and a compound-ending entry.
bool operator<(const WordToAbbreviate& a, const WordToAbbreviate& b)
    {
    if (a.type != b.type)
        return a.type < b.type;
    return UnitsLess(a.word, b.word);
    }

// The is_transparent tag lets m_stopWords.find take an MString directly, with no String built.
bool AbbreviationDictionary::UnitOrder::operator()(const MString& a, const MString& b) const
    {
    return UnitsLess(a, b);
    }

// ASCII letters, the range 0xC0 to 0x17F, the apostrophe, the colon and U+2019 are taken without a
// category lookup; the colon keeps Swedish g:la as one word. A period is not a word unit here, and
// MString::Abbreviate joins a single trailing period to the word itself.
bool IsNameWordUnit(uint16_t unit)
    {
    if ((unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || (unit >= 0xC0 && unit <= 0x17F) ||
        unit == '\'' || unit == ':' || unit == 0x2019)
        return true;
    return unit >= 0x80 && Char(unit).IsCategory(KLetterOrMarkCategories);
    }

// For a lower-case pair such as road and rd this inserts road as rd, Road as Rd and ROAD as RD.
// For saint and St, the St has a capital, so the title and upper forms are both mapped to St
// unchanged.
void AbbreviationDictionary::Add(const MString& word, const MString& abbreviation, AbbreviationType type)
    {
    if (word.Length() > KMaxAbbreviationText || abbreviation.Length() > KMaxAbbreviationText)
        throw Result(KErrorInvalidParameter);

    bool capitals = false;
    // The scan stops at the first capital it finds.
    for (unsigned i = 0; i < abbreviation.Length() && !capitals; i++)
        capitals = Char(abbreviation[i]).IsCategory(KCapitalCategories);

    const String plainWord(word);
    const String plainAbbreviation(abbreviation);
    Insert(plainWord, plainAbbreviation, type);

    const String titleWord = CaseForm(word, LetterCase::KTitle);
    // A case form equal to one already inserted is skipped, so a text whose case cannot change is
    // inserted only once.
    if (titleWord != plainWord)
        Insert(titleWord, capitals ? plainAbbreviation : CaseForm(abbreviation, LetterCase::KTitle), type);

    const String upperWord = CaseForm(word, LetterCase::KUpper);
    if (upperWord != plainWord && upperWord != titleWord)
        Insert(upperWord, capitals ? plainAbbreviation : CaseForm(abbreviation, LetterCase::KUpper), type);
    }

// In the word map, a second Add of the same word and type replaces the first abbreviation. The
// reverse entry is written afterwards, so if an abbreviation equals a word already added with the
// same type, that word's own abbreviation becomes empty. Compound endings go into a vector, where
// a duplicate is kept but never reached, since lookups take the first match.
void AbbreviationDictionary::Insert(const String& word, const String& abbreviation, AbbreviationType type)
    {
    // The empty entries for abbreviations let removal take out words already abbreviated.
    if (type == AbbreviationType::KCompoundEnding)
        {
        m_endings.emplace_back(word, abbreviation);
        if (abbreviation.Length())
            m_endings.emplace_back(abbreviation, String());
        }
    else
        {
        m_words[WordToAbbreviate { word, type }] = abbreviation;
        if (abbreviation.Length())
            m_words[WordToAbbreviate { abbreviation, type }] = String();
        }
    m_stopWords.insert(word);
    m_stopWords.insert(abbreviation);
    }

// A whole-word match of the given type wins, and only then are the endings scanned, in insertion
// order. With German tables added, Hauptstraße matches the ending straße (6 units, fewer than 11)
// and gives str. with 6, so the caller keeps Haupt and writes Hauptstr.; Hauptstr. in turn matches
// the reverse ending str., whose abbreviation is empty.
std::pair<const String*, unsigned> AbbreviationDictionary::Abbreviate(const MString& word, AbbreviationType type) const
    {
    auto found = m_words.find(WordToAbbreviate { String(word), type });
    if (found != m_words.end())
        return { &found->second, 0 };
    for (const auto& [ending, abbreviation]: m_endings)
        if (ending.Length() < word.Length() && EndsWith(word, ending))
            return { &abbreviation, ending.Length() };
    return { nullptr, 0 };
    }

bool AbbreviationDictionary::IsStopWord(const MString& word) const
    {
    return m_stopWords.find(word) != m_stopWords.end();
    }

// Nothing is done to unwritable text or when the dictionary has neither words nor endings.
void MString::Abbreviate(const AbbreviationDictionary& dictionary, bool remove)
    {
    if (!Writable() || (dictionary.m_words.empty() && dictionary.m_endings.empty()))
        return;

    // The result is built apart and set at the end: a configured abbreviation may be longer than
    // what it replaces, so writing into the text being read could overwrite units not yet read.
    const uint16_t* const text = Data();
    const unsigned length = m_length;
    String result;
    bool first = true;
    unsigned i = 0;
    while (i < length)
        {
        const unsigned start = i;
        if (!IsNameWordUnit(text[i]))
            {
            // Leading white space and anything else before the first word kept are dropped.
            while (i < length && !IsNameWordUnit(text[i]))
                i++;
            // Separators are copied only once some output exists, so a run between two words is
            // kept but one at the start is not; a run after the last word is kept as well.
            if (result.Length())
                result.Append(text + start, i - start);
            continue;
            }
        while (i < length && IsNameWordUnit(text[i]))
            i++;
        // Because of this, a word already written as str. or st. is looked up with its period and
        // meets its reverse entry.
        if (i < length && text[i] == '.')
            i++;

        const Text word(text + start, i - start);
        // A word is last only when it reaches the very end of the text, so in "Road " with a
        // trailing space the end-of-name entries are not tried for Road.
        const bool last = i == length;
        std::pair<const String*, unsigned> match;
        // A word that is both first and last, as in a one-word name, is looked up only among the
        // entries valid anywhere.
        if (first && !last)
            match = dictionary.Abbreviate(word, AbbreviationType::KStart);
        else if (last && !first)
            match = dictionary.Abbreviate(word, AbbreviationType::KEnd);
        if (!match.first)
            match = dictionary.Abbreviate(word, AbbreviationType::KAnywhere);
        first = false;

        // Without remove, a word whose abbreviation is empty is kept unchanged; with remove, every
        // matched word is dropped, and of a compound only the part before its ending is kept. With
        // the entries the (empty) and road (rd, end of name), "the road" becomes "the rd" without
        // remove. With remove it becomes empty, since the leading space is dropped once the is
        // gone.
        if (!match.first || (!remove && match.first->Length() == 0))
            result.Append(word);
        else
            {
            // A whole-word match has ending length 0 and keeps nothing of the word.
            if (match.second)
                result.Append(word.Data(), word.Length() - match.second);
            if (!remove)
                result.Append(*match.first);
            }
        }
    Set(result.Data(), result.Length());
    }

// The built-in tables. Texts are UTF-8; an empty abbreviation marks a word that is only removed.

namespace {

// Short aliases that keep the table rows below on one line each.
constexpr AbbreviationType K0 = AbbreviationType::KAnywhere;
constexpr AbbreviationType K1 = AbbreviationType::KStart;
constexpr AbbreviationType K2 = AbbreviationType::KEnd;
constexpr AbbreviationType K3 = AbbreviationType::KCompoundEnding;

// Grouped by type: words abbreviated anywhere, then first words, then last words.
constexpr AbbreviationEntry KEnglishEntries[] =
    {
    { "in", "", K0 }, { "industrial", "ind", K0 }, { "international", "intl", K0 }, { "lake", "l", K0 },
    { "of", "", K0 }, { "on", "", K0 }, { "river", "r", K0 }, { "the", "", K0 },

    { "back", "bk", K1 }, { "east", "e", K1 }, { "great", "gt", K1 }, { "little", "lt", K1 },
    { "lower", "lwr", K1 }, { "middle", "mid", K1 }, { "mount", "mt", K1 }, { "north", "n", K1 },
    { "northeast", "ne", K1 }, { "northwest", "nw", K1 }, { "saint", "st", K1 }, { "south", "s", K1 },
    { "southeast", "se", K1 }, { "southwest", "sw", K1 }, { "upper", "upr", K1 }, { "west", "w", K1 },

    { "avenue", "ave", K2 }, { "bridge", "br", K2 }, { "boulevard", "bvd", K2 }, { "buildings", "bldgs", K2 },
    { "center", "cen", K2 }, { "centre", "cen", K2 }, { "church", "ch", K2 }, { "close", "cl", K2 },
    { "court", "ct", K2 }, { "creek", "ck", K2 }, { "crescent", "cr", K2 }, { "drive", "dr", K2 },
    { "expressway", "expy", K2 }, { "freeway", "fwy", K2 }, { "gardens", "gdns", K2 }, { "green", "gr", K2 },
    { "grove", "gr", K2 }, { "highway", "hwy", K2 }, { "hospital", "hosp", K2 }, { "house", "ho", K2 },
    { "island", "i", K2 }, { "lane", "la", K2 }, { "mews", "mw", K2 }, { "mountain", "mtn", K2 },
    { "museum", "mus", K2 }, { "park", "pk", K2 }, { "place", "pl", K2 }, { "plaza", "pl", K2 },
    { "point", "pt", K2 }, { "road", "rd", K2 }, { "school", "sch", K2 }, { "square", "sq", K2 },
    { "station", "stn", K2 }, { "street", "st", K2 }, { "terrace", "ter", K2 }, { "walk", "wk", K2 },
    { "yard", "yd", K2 },
    };

constexpr const char* KEnglishStopWords[] =
    {
    "a", "an", "and", "as", "at", "but", "by", "down", "for", "from", "in", "into", "next", "of", "on",
    "or", "out", "over", "the", "to", "under", "up", "upon", "with", "within",
    };

constexpr const char* KEnglishUpperCaseWords[] =
    {
    "US", "SE", "SW", "NE", "NW", "II", "III", "IV", "VI", "VII", "VIII", "IX", "XI", "XII",
    };

constexpr AbbreviationEntry KCatalanEntries[] =
    {
    { "autopista", "auto.", K0 }, { "autovia", "autov.", K0 }, { "avinguda", "av.", K0 }, { "carrer", "c.", K0 },
    { "carreró", "cró.", K0 }, { "passatge", "ptge.", K0 }, { "passeig", "pg.", K0 }, { "plaça", "p", K0 },
    { "rambla", "rbla.", K0 },
    };

constexpr AbbreviationEntry KDanishEntries[] =
    {
    { "gammel", "g", K0 }, { "lille", "l", K0 }, { "nordre", "ndr", K0 }, { "søndre", "sdr", K0 }, { "store", "st.", K0 },
    };

constexpr AbbreviationEntry KGermanEntries[] =
    {
    { "bach", "b.", K0 }, { "bad", "b.", K0 }, { "bahnhof", "bhf", K0 }, { "bezirk", "bez.", K0 },
    { "brücke", "br.", K0 }, { "chaussee", "ch.", K0 }, { "das", "", K0 }, { "der", "", K0 },
    { "die", "", K0 }, { "dorf", "df.", K0 }, { "große", "gr.", K0 }, { "großer", "gr.", K0 },
    { "großes", "gr.", K0 }, { "hauptbahnhof", "hbf", K0 }, { "heiligen", "hl.", K0 }, { "kleine", "kl.", K0 },
    { "kleiner", "kl.", K0 }, { "kleines", "kl.", K0 }, { "obere", "ob.", K0 }, { "oberer", "ob.", K0 },
    { "oberes", "ob.", K0 }, { "sankt", "st.", K0 }, { "straße", "str.", K0 }, { "strasse", "str.", K0 },
    { "untere", "u.", K0 }, { "unterer", "u.", K0 }, { "unteres", "u.", K0 }, { "von", "v.", K0 },
    { "zum", "z.", K0 },

    { "berg", "b.", K2 }, { "gasse", "g.", K2 },

    { "bach", "b.", K3 }, { "berg", "b.", K3 }, { "brücke", "br.", K3 }, { "burg", "bg", K3 },
    { "dorf", "df.", K3 }, { "gasse", "g.", K3 }, { "straße", "str.", K3 }, { "strasse", "str.", K3 },
    };

constexpr AbbreviationEntry KSpanishEntries[] =
    {
    { "apartamentos", "aptos.", K0 }, { "autopista", "auto.", K0 }, { "autovía", "autov.", K0 },
    { "avenida", "av.", K0 }, { "banda", "b.", K0 }, { "barrio", "bo.", K0 }, { "calle", "c.", K0 },
    { "camino", "cno.", K0 }, { "carrera", "cra.", K0 }, { "carrero", "cro.", K0 }, { "colonia", "col.", K0 },
    { "de", "", K0 }, { "el", "", K0 }, { "fábrica", "fca.", K0 }, { "glorieta", "gta.", K0 },
    { "la", "", K0 }, { "las", "", K0 }, { "los", "", K0 }, { "parque", "pque.", K0 },
    { "plaza", "pl.", K0 }, { "puerta", "pta.", K0 }, { "puerto", "pto.", K0 }, { "san", "s.", K0 },
    { "santa", "sta.", K0 }, { "urbanización", "urb.", K0 }, { "y", "", K0 },
    };

constexpr AbbreviationEntry KFrenchEntries[] =
    {
    { "de", "", K0 }, { "des", "", K0 }, { "du", "", K0 }, { "en", "", K0 }, { "le", "", K0 },
    { "la", "", K0 }, { "les", "", K0 }, { "lotissement", "lot.", K0 }, { "lotissements", "lot.", K0 },

    { "avenue", "av.", K1 }, { "boulevard", "bd", K1 }, { "chemin", "ch.", K1 }, { "enceinte", "en.", K1 },
    { "esplanade", "esp.", K1 }, { "esplanades", "esp.", K1 }, { "faubourg", "fg", K1 }, { "hameau", "ham", K1 },
    { "hameaux", "ham", K1 }, { "impasse", "imp.", K1 }, { "mont", "mt", K1 }, { "passage", "pas.", K1 },
    { "place", "pl.", K1 }, { "promenade", "prom.", K1 }, { "quai", "qu.", K1 }, { "rue", "r.", K1 },
    { "rues", "r.", K1 }, { "résidence", "rés.", K1 }, { "résidences", "rés.", K1 }, { "saint", "st.", K1 },
    { "sainte", "ste", K1 }, { "square", "sq.", K1 },
    };

constexpr AbbreviationEntry KSwedishEntries[] =
    {
    { "väg", "v.", K0 }, { "vägen", "v.", K0 }, { "gata", "g.", K0 }, { "gatan", "g.", K0 },
    { "gamla", "g:la", K0 }, { "södra", "s.", K0 }, { "norra", "n.", K0 }, { "östra", "o.", K0 },
    { "västra", "v.", K0 }, { "stig", "st.", K0 }, { "stigen", "st.", K0 }, { "plats", "pl.", K0 },
    { "platsen", "pl.", K0 }, { "lilla", "l.", K0 }, { "stora", "st.", K0 },

    { "väg", "v.", K3 }, { "vägen", "v.", K3 }, { "gata", "g.", K3 }, { "gatan", "g.", K3 },
    { "stig", "st.", K3 }, { "stigen", "st.", K3 }, { "plats", "pl.", K3 }, { "platsen", "pl.", K3 },
    };

// The element count of an array, known at compile time.
template<class T, unsigned N> constexpr unsigned Count(const T (&)[N]) { return N; }

// A locale table with entries only, and no stop words or upper-case words.
template<unsigned N> constexpr AbbreviationInfo Table(const char* locale, const AbbreviationEntry (&entries)[N])
    {
    return { locale, entries, N, nullptr, 0, nullptr, 0 };
    }

// Only English has stop-word and upper-case lists; the other locales have entries alone.
constexpr AbbreviationInfo KTables[] =
    {
    { "en", KEnglishEntries, Count(KEnglishEntries), KEnglishStopWords, Count(KEnglishStopWords),
      KEnglishUpperCaseWords, Count(KEnglishUpperCaseWords) },
    Table("ca", KCatalanEntries),
    Table("da", KDanishEntries),
    Table("de", KGermanEntries),
    Table("es", KSpanishEntries),
    Table("fr", KFrenchEntries),
    Table("se", KSwedishEntries),
    };

} // namespace

const AbbreviationInfo* AbbreviationInfoForLocale(const char* locale)
    {
    // Null, empty and one-character locales are refused before any comparison. Matching is exact
    // and case-sensitive, so "en_GB" or "EN" finds no table.
    if (!locale || !locale[0] || !locale[1])
        return nullptr;
    for (const AbbreviationInfo& info: KTables)
        if (std::strcmp(info.locale, locale) == 0)
            return &info;
    return nullptr;
    }

} // namespace HalvorineCore
