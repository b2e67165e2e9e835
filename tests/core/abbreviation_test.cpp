/*
 * Tests how names are abbreviated with an AbbreviationDictionary, either filled from a locale's
 * built-in table or through Add. The helpers Abbreviated and Lookup run a dictionary over a whole
 * text or a single word. Each entry is tied to a word position: start, end, anywhere, or compound
 * ending. The expectations show how that position, letter case, removal mode, stop words, the
 * length limit on Add and fixed-size storage change the result.
 */
#include "core/abbreviation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "core/string.h"
#include "graphics/text/engine.h"
#include "support/abbreviations.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Type = AbbreviationType;

// Builds each locale's dictionary only the first time it is asked for, then returns the same
// cached entry; std::map keeps references to its elements valid when others are inserted, so
// earlier results stay usable. The locale must be one that AbbreviationInfoForLocale knows,
// because its result is dereferenced.
const AbbreviationDictionary& LocaleDictionary(const char* locale)
    {
    static std::map<std::string, AbbreviationDictionary> dictionaries;
    // try_emplace default-constructs an empty dictionary only for a new key; added is true just
    // then, so the table is read once per locale.
    auto [entry, added] = dictionaries.try_emplace(locale);
    if (added)
        {
        // PopulateDictionaries also fills this map of exceptions, which these tests never read.
        std::map<String, int> exceptions;
        CEngine::PopulateDictionaries(*AbbreviationInfoForLocale(locale), entry->second, exceptions);
        }
    return entry->second;
    }

} // namespace

// With remove false, each matched word is replaced by its abbreviation; with true, it is dropped.
// The first word takes only start or anywhere entries, and a word that is both first and last
// takes only anywhere entries.
TEST(AbbreviateName, EnglishTable)
    {
    struct Case { const char16_t* text; bool remove; const char16_t* want; };
    const Case cases[] =
        {
        { u"Main Street", false, u"Main St" },
        { u"Main Street", true, u"Main " },               // the space before a removed word stays
        { u"The Street", true, u"" },
        { u"Street of Dreams", false, u"Street of Dreams" },  // first word: no start or anywhere entry
        { u"North Road", false, u"N Rd" },
        { u"MAIN STREET", false, u"MAIN ST" },
        { u"Main St", true, u"Main " },                   // through the empty entry for St
        { u"Main St.", true, u"Main St." },               // the dot belongs to the word
        { u"Street", false, u"Street" },                  // first and last: anywhere entries only
        { u"River", false, u"R" },
        { u"  Main Street", false, u"Main St" },          // leading white space goes
        { u"The Mall", true, u"Mall" },                   // nothing is copied before the first word kept
        { u"Lake of the Woods", false, u"L of the Woods" },  // empty entries leave words unchanged
        { u"Lake of the Woods", true, u"Woods" },
        { u"Saint Paul Street", false, u"St Paul St" },
        { u"Main Street, Upper", false, u"Main Street, Upper" },  // neither last nor first
        { u"International Road", false, u"Intl Rd" },     // first word falls back to anywhere
        };
    // Every case shares one dictionary, so the English table is populated once, on first use.
    const AbbreviationDictionary& english = LocaleDictionary("en");
    for (const Case& c: cases)
        EXPECT_EQ(Abbreviated(english, c.text, c.remove), std::u16string(c.want)) << std::u16string_view(c.text).size() << " " << c.remove;
    }

// Each case names its own locale, so each table is built the first time its code appears and
// reused after that.
TEST(AbbreviateName, LocaleTables)
    {
    struct Case { const char* locale; const char16_t* text; bool remove; const char16_t* want; };
    const Case cases[] =
        {
        { "de", u"Hauptstraße", false, u"Hauptstr." },
        { "de", u"Hauptstraße", true, u"Haupt" },
        { "de", u"Straße", false, u"Str." },
        { "de", u"HAUPTSTRASSE", false, u"HAUPTSTR." },     // the upper-case ending ß becomes SS
        { "de", u"Große Lindenstrasse", false, u"Gr. Lindenstr." },
        { "de", u"Am Mühlbach", false, u"Am Mühlb." },
        { "ca", u"Carreró del Mar", false, u"Cró. del Mar" },
        { "da", u"Søndre Allé", false, u"Sdr Allé" },
        { "es", u"Calle de la Fábrica", false, u"C. de la Fca." },
        { "es", u"Urbanización Santa Ana", false, u"Urb. Sta. Ana" },
        { "fr", u"Rue de la Paix", false, u"R. de la Paix" },
        { "fr", u"Résidence du Parc", true, u"Parc" },
        { "se", u"Östra Storgatan", false, u"O. Storg." },
        { "se", u"Gamla Stan", false, u"G:la Stan" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Abbreviated(LocaleDictionary(c.locale), c.text, c.remove), std::u16string(c.want)) << c.locale << " " << c.remove;
    }

// Filled only through Add, with no locale table: "Проспект" at the start stays whole because its
// entry is end-only. "Площадь" still matches the lower-case entry "площадь" through the title-case
// variant that Add creates.
TEST(AbbreviateName, RussianEntriesFromConfiguration)
    {
    AbbreviationDictionary d;
    d.Add(S(u"улица"), S(u"ул."), Type::KAnywhere);
    d.Add(S(u"проспект"), S(u"пр-т"), Type::KEnd);
    d.Add(S(u"площадь"), S(u"пл."), Type::KStart);
    struct Case { const char16_t* text; bool remove; const char16_t* want; };
    const Case cases[] =
        {
        { u"Тверская улица", false, u"Тверская ул." },
        { u"улица Ленина", false, u"ул. Ленина" },
        { u"УЛИЦА ЛЕНИНА", false, u"УЛ. ЛЕНИНА" },
        { u"Тверская улица", true, u"Тверская " },
        { u"Тверская ул.", true, u"Тверская " },
        { u"Невский проспект", false, u"Невский пр-т" },
        { u"Проспект Мира", false, u"Проспект Мира" },      // an end entry at the start
        { u"Площадь Революции", false, u"Пл. Революции" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Abbreviated(d, c.text, c.remove), std::u16string(c.want)) << c.remove;
    }

TEST(AbbreviationDictionary, TypesAndEndings)
    {
    AbbreviationDictionary d;
    d.Add(S(u"alpha"), S(u"a"), Type::KStart);
    d.Add(S(u"omega"), S(u"o"), Type::KEnd);
    d.Add(S(u"mid"), S(u"m"), Type::KAnywhere);
    d.Add(S(u"weg"), S(u"w."), Type::KCompoundEnding);

    struct LookupCase { const char16_t* word; Type type; const char16_t* want; unsigned ending; };
    const LookupCase lookups[] =
        {
        { u"alpha", Type::KStart, u"a", 0 },
        { u"alpha", Type::KAnywhere, u"<none>", 0 },
        { u"alpha", Type::KEnd, u"<none>", 0 },
        { u"Alpha", Type::KStart, u"A", 0 },
        { u"ALPHA", Type::KStart, u"A", 0 },
        { u"a", Type::KStart, u"", 0 },                   // the abbreviation itself, for removal
        { u"omega", Type::KEnd, u"o", 0 },
        { u"mid", Type::KAnywhere, u"m", 0 },
        { u"mid", Type::KStart, u"<none>", 0 },
        { u"Feldweg", Type::KAnywhere, u"w.", 3 },
        { u"Feldweg", Type::KStart, u"w.", 3 },           // endings whatever the type
        { u"FELDWEG", Type::KEnd, u"W.", 3 },
        { u"Feldw.", Type::KAnywhere, u"", 2 },
        { u"weg", Type::KAnywhere, u"<none>", 0 },        // an ending must be shorter than the word
        };
    for (const LookupCase& c: lookups)
        EXPECT_EQ(Lookup(d, c.word, c.type), std::make_pair(std::u16string(c.want), c.ending)) << int(c.type);

    // "alpha" is start-only and "omega" end-only, so swapping them leaves both unchanged. "alpha"
    // alone is both first and last, so only anywhere entries apply to it, as "mid" shows.
    struct Case { const char16_t* text; bool remove; const char16_t* want; };
    const Case cases[] =
        {
        { u"alpha mid omega", false, u"a m o" },
        { u"omega mid alpha", false, u"omega m alpha" },
        { u"alpha", false, u"alpha" },
        { u"mid", false, u"m" },
        { u"Feldweg alpha", false, u"Feldw. alpha" },
        { u"Alpha Feldweg", true, u"Feld" },
        { u"Alpha Feldw.", true, u"Feld" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Abbreviated(d, c.text, c.remove), std::u16string(c.want)) << c.remove;

    // The stop words include every entry's word and its abbreviation, together with their case
    // variants.
    for (const char16_t* word: { u"alpha", u"Alpha", u"ALPHA", u"a", u"A", u"weg", u"w.", u"W." })
        EXPECT_TRUE(d.IsStopWord(S(word))) << Units(S(word)).size();
    EXPECT_FALSE(d.IsStopWord(S(u"beta")));
    }

// For an all-lower-case word, Add also stores a title-case and an upper-case variant, and keeps
// capitals the abbreviation already has ("OSM"). "Main" is already title case, so it gets only the
// upper-case variant; the lower-case "main" is never stored.
TEST(AbbreviationDictionary, CaseVariantsAndStopWords)
    {
    AbbreviationDictionary d;
    d.Add(S(u"openstreetmap"), S(u"OSM"), Type::KAnywhere);      // capitals of its own are kept
    d.Add(S(u"Main"), S(u"mn"), Type::KAnywhere);                // already title case: no second entry
    EXPECT_EQ(Lookup(d, u"Openstreetmap", Type::KAnywhere).first, u"OSM");
    EXPECT_EQ(Lookup(d, u"OPENSTREETMAP", Type::KAnywhere).first, u"OSM");
    EXPECT_EQ(Lookup(d, u"Main", Type::KAnywhere).first, u"mn");
    EXPECT_EQ(Lookup(d, u"MAIN", Type::KAnywhere).first, u"MN");
    EXPECT_EQ(Lookup(d, u"main", Type::KAnywhere).first, u"<none>");

    const AbbreviationDictionary& english = LocaleDictionary("en");
    for (const char16_t* word: { u"street", u"Street", u"STREET", u"st", u"St", u"ST", u"the" })
        EXPECT_TRUE(english.IsStopWord(S(word))) << Units(S(word)).size();
    // A mixed-case form that matches none of the stored variants is not a stop word.
    EXPECT_FALSE(english.IsStopWord(S(u"sTreet")));
    EXPECT_FALSE(english.IsStopWord(S(u"Main")));
    }

// Both the word and the abbreviation may be up to 65535 units long. One unit more makes Add throw
// a Result equal to KErrorInvalidParameter, for either argument and for both entry types tried
// here.
TEST(AbbreviationDictionary, TextsLongerThan65535UnitsAreRefused)
    {
    AbbreviationDictionary d;
    const String longest = S(std::u16string(65535, u'x'));
    const String tooLong = S(std::u16string(65536, u'x'));
    EXPECT_NO_THROW(d.Add(longest, S(u"x"), Type::KAnywhere));
    EXPECT_NO_THROW(d.Add(S(u"y"), longest, Type::KCompoundEnding));
    for (Type type: { Type::KAnywhere, Type::KCompoundEnding })
        {
        try
            {
            d.Add(tooLong, S(u"x"), type);
            // Reached only if Add returned normally instead of throwing.
            ADD_FAILURE() << "no throw";
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), KErrorInvalidParameter);
            }
        EXPECT_THROW(d.Add(S(u"x"), tooLong, type), Result);
        }
    }

// An abbreviation from configuration may be longer than its word: the text is rebuilt apart, so
// no unit is overwritten before it is read, and fixed storage cuts the result.
TEST(AbbreviateName, AbbreviationLongerThanItsWord)
    {
    AbbreviationDictionary d;
    d.Add(S(u"x"), S(u"excellent"), Type::KAnywhere);
    d.Add(S(u"ring"), S(u"circle"), Type::KCompoundEnding);

    EXPECT_EQ(Abbreviated(d, u"x y x z x", false), u"excellent y excellent z excellent");
    EXPECT_EQ(Abbreviated(d, u"Southring x", false), u"Southcircle excellent");
    // With removal, each "x" goes but the spaces between the kept words stay: "x y x z x" gives
    // "y", then two spaces, then "z" and a trailing space. The space before the first kept word is
    // not copied.
    EXPECT_EQ(Abbreviated(d, u"x y x z x", true), u"y  z ");

    std::u16string many, want;
    // Forty one-unit words grow to nine units each, so the result is far longer than the input.
    for (int i = 0; i < 40; i++)
        {
        many += u"x ";
        want += u"excellent ";
        }
    EXPECT_EQ(Abbreviated(d, many, false), want);

    TextBuffer<64> roomy("x y x z x");
    roomy.Abbreviate(d, false);
    EXPECT_EQ(Units(roomy), u"excellent y excellent z excellent");

    // Capacity 12 cuts the output right after "excellent y ", which is 9 + 1 + 1 + 1 = 12 units.
    TextBuffer<12> tight("x y x z x");
    tight.Abbreviate(d, false);
    EXPECT_EQ(Units(tight), u"excellent y ");

    // "Ring" is as long as the ending "ring", so it stays; an ending must be shorter than its
    // word. "Ring Southcircle" fills all 16 units.
    TextBuffer<16> ending("Ring Southring");
    ending.Abbreviate(d, false);
    EXPECT_EQ(Units(ending), u"Ring Southcircle");
    }

// An empty dictionary leaves a writable String unchanged. A read-only Text view is left unchanged
// too, and Abbreviate does not throw for it.
TEST(AbbreviateName, ReadOnlyTextOrEmptyDictionaryIsLeftAlone)
    {
    const std::u16string original = u" (Main Street)";
    String s = S(original);
    s.Abbreviate(AbbreviationDictionary(), true);
    EXPECT_EQ(Units(s), original);

    Text view(original.c_str());
    view.Abbreviate(LocaleDictionary("en"), false);
    EXPECT_EQ(Units(view), original);

    // With a dictionary the text before the first word goes, as leading white space does; Street
    // is not the last word, as the text goes on after it.
    EXPECT_EQ(Abbreviated(LocaleDictionary("en"), original, false), u"Main Street)");
    }

// Only the exact lower-case codes listed here return tables. Regional or upper-case codes, null,
// the empty string and unknown codes all give nullptr.
TEST(AbbreviationInfoForLocale, ExactCodesOnly)
    {
    for (const char* locale: { "en", "ca", "da", "de", "es", "fr", "se" })
        {
        const AbbreviationInfo* info = AbbreviationInfoForLocale(locale);
        ASSERT_NE(info, nullptr) << locale;
        EXPECT_STREQ(info->locale, locale);
        EXPECT_GT(info->entryCount, 0u);
        // Only the English table has stop words and upper-case words.
        EXPECT_EQ(info->stopWordCount != 0, std::string(locale) == "en") << locale;
        EXPECT_EQ(info->upperCaseWordCount != 0, std::string(locale) == "en") << locale;
        }
    for (const char* locale: { (const char*)nullptr, "", "e", "en-GB", "EN", "ru", "sv" })
        EXPECT_EQ(AbbreviationInfoForLocale(locale), nullptr) << (locale ? locale : "null");
    }
