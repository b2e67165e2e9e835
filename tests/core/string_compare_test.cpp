/*
 * Tests comparison and matching of Strings: Compare in each argument form and match method, the
 * 8-bit byte forms, equality operators, which characters a method ignores, the folding iterator,
 * Find, FuzzyCompare, MatchType, WildMatch and LayerMatch. Most tests are tables of UTF-8 inputs
 * with expected results. The fuzzy tests also generate random texts and check FuzzyCompare against
 * an edit distance computed here. A last randomized test checks that comparing two Strings
 * directly agrees with MString::Compare over code-point iterators. Results are signed: 0 for a
 * match, ±1 when one text is a beginning of the other, ±2 when they differ at a character.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/detail/folding_iterator.h"
#include "core/string.h"
#include "core/utf.h"

using namespace HalvorineCore;

namespace {

using M = StringMatchMethod;
using F = StringMatchMethodFlag;

// Pulls from Utf16ToUtf32 until Next stops returning 0, giving the code-point vector that the
// Utf32Iter form of Compare reads.
std::vector<int32_t> CodePoints(const MString& text)
    {
    std::vector<int32_t> out;
    Utf16ToUtf32 iter(text);
    int c;
    while (iter.Next(c) == 0)
        out.push_back(c);
    return out;
    }

// a is compared against b under method, and want is the signed result expected from every form.
struct CompareCase
    {
    const char* a;
    const char* b;
    StringMatchMethod method;
    int want;
    };

// Texts are UTF-8 here; each is compared through every form of Compare.
const CompareCase KCompareCases[] =
    {
    { "", "", M::Exact, 0 },
    { "", "a", M::Exact, -1 },
    { "a", "", M::Exact, 1 },
    { "a", "", M::Prefix, 0 },
    { "abc", "abd", M::Exact, -2 },
    { "abd", "abc", M::Exact, 2 },
    { "Bridgewater", "Bri", M::Exact, 1 },
    { "Bridgewater", "Bri", M::Prefix, 0 },
    { "Bri", "Bridgewater", M::Exact, -1 },
    { "Bri", "Bridgewater", M::Prefix, -1 },
    // Code-point order, not unit order: U+FF61 is below U+1F600 although its unit is above D83D.
    { "\uFF61", "\U0001F600", M::Exact, -2 },
    { "\U0001F600", "\U0001F601", M::Exact, -2 },
    { "Straße", "STRASSE", M::Fold, 2 },
    { "Straße", "strasse", M::Loose, 2 },
    { "Café", "cafe", M::Fold, 0 },
    { "Café", "Cafe", M::FoldAccents, 0 },
    { "Café", "cafe", M::FoldCase, 2 },
    { "ŁÓDŹ", "lodz", M::Fold, 0 },
    { "St. John's", "st johns", M::Loose, 0 },
    { "St. John's", "st johns", M::FoldCase, 2 },
    { "St. John's Wood", "st johns", StringMatchMethod(F::PrefixFlag, F::IgnoreSymbolsFlag, F::IgnoreWhitespaceFlag,
                                                        F::FoldAccentsFlag, F::FoldCaseFlag), 0 },
    { "st johns", "St. John's Wood", M::Loose, -1 },
    { "ab.", "ab", M::Loose, 0 },
    { "ab", "a.b!", M::Loose, 0 },
    // Only symbols ignored: white space still counts. Only white space ignored: symbols count.
    { "a-b", "ab", StringMatchMethod(F::IgnoreSymbolsFlag), 0 },
    { "a b", "ab", StringMatchMethod(F::IgnoreSymbolsFlag), -2 },
    { "a b", "ab", StringMatchMethod(F::IgnoreWhitespaceFlag), 0 },
    { "a\u00A0b", "ab", StringMatchMethod(F::IgnoreWhitespaceFlag), 0 },
    { "a-b", "ab", StringMatchMethod(F::IgnoreWhitespaceFlag), -2 },
    { "Muenchen", "Munchen", M::Fuzzy, 0 },
    { "ab", "ba", M::Fuzzy, 0 },
    { "Muenchen", "Berlin", M::Fuzzy, 2 },
    { "Muenchen Hbf", "Munchen", M::Fuzzy, 1 },
    { "Muenchen Hbf", "Munchen", StringMatchMethod::FromBits(0x3F), 0 },
    { "Munchen", "Muenchen Hbf", M::Fuzzy, -1 },
    };

TEST(StringCompare, EveryFormGivesTheSameOrdering)
    {
    for (const CompareCase& c : KCompareCases)
        {
        const String a(c.a);
        const String b(c.b);
        // The label carries the method bits so a failure can be traced to its case.
        const std::string label = std::string(c.a) + " | " + c.b + " | method " + std::to_string(c.method.Bits());
        EXPECT_EQ(a.Compare(b, c.method), c.want) << label;
        // The pointer-and-length form must agree with the String form.
        EXPECT_EQ(a.Compare(b.Data(), b.Length(), c.method), c.want) << label;

        const std::vector<int32_t> points = CodePoints(b);
        // b arrives as already decoded code points, so any disagreement comes from the comparison
        // itself, not from decoding.
        Utf32Iter utf32(points.data(), unsigned(points.size()));
        EXPECT_EQ(a.Compare(utf32, c.method), c.want) << label;

        // a is decoded from its UTF-8 bytes and b from UTF-16, which checks the static Compare
        // over two unrelated iterator types.
        Utf8ToUtf32 first(reinterpret_cast<const uint8_t*>(c.a), NulTerminatedLength(c.a));
        Utf16ToUtf32 second(b);
        EXPECT_EQ(MString::Compare(first, second, c.method), c.want) << label;

        // The 8-bit form compares bytes with units under Exact, so only ASCII text agrees there.
        const bool ascii = std::all_of(c.b, c.b + NulTerminatedLength(c.b), [](char ch) { return uint8_t(ch) < 0x80; });
        // For Exact with non-ASCII b, such as U+1F600 whose UTF-8 bytes cannot equal its two
        // UTF-16 units, the 8-bit forms are skipped.
        if (c.method != M::Exact || ascii)
            {
            // KNulTerminated leaves the callee to find the length, and it must agree with passing
            // the length explicitly.
            EXPECT_EQ(a.Compare(c.b, KNulTerminated, c.method), c.want) << label;
            EXPECT_EQ(a.Compare(c.b, NulTerminatedLength(c.b), c.method), c.want) << label;
            }
        }
    }

TEST(StringCompare, EightBitForms)
    {
    // exact is expected from CompareExact and from Exact. foldCase is expected from
    // CompareFoldCase and from FoldCase.
    struct Case { const char16_t* text; const char* bytes; int exact; int foldCase; };
    const Case cases[] =
        {
        { u"abc", "abc", 0, 0 },
        { u"ab", "abc", -1, -1 },
        { u"abc", "ab", 1, 1 },
        { u"Hello", "hELLO", -2, 0 },
        { u"a", "B", 2, -2 },
        // Folding of the ASCII stretch goes to upper case, so '_' (0x5F) sorts after 'a' (0x41).
        { u"_", "a", -2, 2 },
        // Units are matched with single bytes, undecoded.
        { u"\u00E9", "\xE9", 0, 1 },   // a lone lead byte decodes to nothing
        { u"\u00E9", "\xC3\xA9", 2, 0 },
        // The rest after the first unit above 126 is decoded and compared with case folding.
        { u"Z\u00DCRICH", "z\xC3\xBCrich", -2, 0 },
        { u"\u0416\u0415", "\xD0\xB6\xD0\xB5\xD0\xB5", 2, -1 },
        };
    for (const Case& c : cases)
        {
        const String text(c.text);
        EXPECT_EQ(text.CompareExact(c.bytes), c.exact) << c.bytes;
        // Folding goes to upper case, so u"a" against "B" compares 'A' (0x41) with 'B' (0x42) and
        // gives -2, while the exact 'a' (0x61) gives 2.
        EXPECT_EQ(text.CompareFoldCase(c.bytes), c.foldCase) << c.bytes;
        EXPECT_EQ(text.Compare(c.bytes, KNulTerminated, M::Exact), c.exact) << c.bytes;
        EXPECT_EQ(text.Compare(c.bytes, KNulTerminated, M::FoldCase), c.foldCase) << c.bytes;
        // % is the case-folding equality test, true exactly where foldCase is 0.
        EXPECT_EQ(text % c.bytes, c.foldCase == 0) << c.bytes;
        }

    // An explicit length stops before the NUL; NUL bytes inside it are compared like any other.
    EXPECT_EQ(String(u"abc").CompareExact("abcdef", 3), 0);
    EXPECT_EQ(String(u"ABC").CompareFoldCase("abcdef", 3), 0);
    // The NUL byte counts as a third character, so "ab" is only a beginning of it and gives -1.
    EXPECT_EQ(String(u"ab").CompareExact("ab\0", 3), -1);
    // A null pointer with the default length is treated as an empty text, equal to an empty
    // String.
    EXPECT_EQ(String(u"").CompareExact(nullptr), 0);
    }

TEST(StringCompare, Equality)
    {
    EXPECT_TRUE(String(u"abc") == String(u"abc"));
    EXPECT_TRUE(String(u"abc") != String(u"abC"));
    EXPECT_TRUE(String(u"ab") != String(u"abc"));
    // An empty String equals a default-constructed Text.
    EXPECT_TRUE(String(u"") == Text());

    EXPECT_TRUE(String(u"abc") == "abc");
    EXPECT_FALSE(String(u"ab") == "abc");
    EXPECT_FALSE(String(u"abc") == "ab");
    // == with a char pointer matches each unit against one byte, so the single byte E9 equals
    // U+00E9 while its two-byte UTF-8 form does not.
    EXPECT_TRUE(String(u"\u00E9") == "\xE9");
    EXPECT_FALSE(String(u"\u00E9") == "\xC3\xA9");
    EXPECT_TRUE(String(u"") == "");

    // % ignores case only. "Main St" is just a beginning of "Main Street", so it is false.
    EXPECT_TRUE(String(u"MAIN street") % "Main Street");
    EXPECT_FALSE(String(u"Main Street") % "Main St");
    }

TEST(StringCompare, IgnoredCharacters)
    {
    // A default method ignores nothing. Loose is expected to ignore exactly what symbols and white
    // space ignore together.
    const M none;
    const M symbols(F::IgnoreSymbolsFlag);
    const M space(F::IgnoreWhitespaceFlag);
    const M both(F::IgnoreSymbolsFlag, F::IgnoreWhitespaceFlag);
    struct Case { int c; bool none, symbols, space, both; };
    const Case cases[] =
        {
        { 'a', false, false, false, false },
        { '7', false, false, false, false },
        { '.', false, true, false, true },
        { ' ', false, false, true, true },
        { '\t', false, false, true, true },
        { 0x00A0, false, false, true, true },   // no-break space
        { 0x3000, false, false, true, true },   // ideographic space
        { 0x200B, false, true, false, true },   // zero width space is Cf, not white space
        { 0x0301, false, true, false, true },   // a combining accent is a mark, not alphanumeric
        { 0x00E9, false, false, false, false },
        { 0x0663, false, false, false, false }, // Arabic-Indic digit three
        { 0x00BD, false, false, false, false }, // one half, No
        { 0x1F600, false, true, false, true },
        };
    for (const Case& c : cases)
        {
        // In these cases letters and digits of any script and numeric forms such as one half are
        // kept, while punctuation, marks, format characters and emoji count as symbols.
        EXPECT_EQ(none.Ignore(c.c), c.none) << std::hex << c.c;
        EXPECT_EQ(symbols.Ignore(c.c), c.symbols) << std::hex << c.c;
        EXPECT_EQ(space.Ignore(c.c), c.space) << std::hex << c.c;
        EXPECT_EQ(both.Ignore(c.c), c.both) << std::hex << c.c;
        EXPECT_EQ(M::Loose.Ignore(c.c), c.both) << std::hex << c.c;
        }
    }

TEST(FoldingIterator, FoldsSkipsAndCannotStepBack)
    {
    // The text is Ä, a space, b, a full stop, Ć and İ. Loose skips the space and full stop and
    // folds each letter to plain lower case, İ (U+0130) becoming i.
    const String text(u"\u00C4 b.\u0106\u0130");
    Utf16ToUtf32 source(text);
    FoldingIterator folded(source, M::Loose);
    std::vector<int> got;
    int c = 0;
    Result result;
    // Next returns KErrorNone with each folded code point, then KErrorEndOfData with c set to -1.
    while ((result = folded.Next(c)) == KErrorNone)
        got.push_back(c);
    EXPECT_EQ(got, (std::vector<int> { 'a', 'b', 'c', 'i' }));
    EXPECT_EQ(c, -1);
    EXPECT_EQ(uint32_t(result), KErrorEndOfData);

    try
        {
        // The folding iterator only moves forward, so Back is expected to throw a Result of
        // KErrorUnimplemented rather than return.
        folded.Back();
        FAIL() << "Back returned";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), KErrorUnimplemented);
        }
    }

TEST(StringFind, Table)
    {
    // start and end are unit offsets of the match in text. Both are KNotFound when there is none,
    // including for an empty pattern or one made only of ignored characters.
    struct Case { const char* text; const char* pattern; StringMatchMethod method; unsigned start, end; };
    const Case cases[] =
        {
        { "abc", "", M::Exact, KNotFound, KNotFound },
        { "abc", "", M::Loose, KNotFound, KNotFound },
        { "abc", "bc", M::Exact, 1, 3 },
        { "abc", "bc", M::Prefix, 1, 3 },
        { "abc", "abcd", M::Exact, KNotFound, KNotFound },
        { "aab", "ab", M::Exact, 1, 3 },
        { "aab", "ab", M::Loose, 1, 3 },
        { "a  b", "b", M::Exact, 3, 4 },
        // Ignored characters next to the match belong to it, on both sides.
        { "a  b", "b", M::Loose, 1, 4 },
        { "x - y - z", "y", M::Loose, 1, 8 },
        { "High Main Street", "main street", M::Loose, 4, 16 },
        { "Main Street", "ain", M::Loose, 1, 5 },
        { "8, 12a", "12", M::Loose, 1, 5 },
        { "Café Olé", "ole", M::Fold, 5, 8 },
        { "Café Olé", "ole", M::FoldCase, KNotFound, KNotFound },
        { "Straße 5", "STRASSE", M::Fold, KNotFound, KNotFound },
        { "abc", "...", M::Loose, KNotFound, KNotFound },
        { "ab", "a.b!c", M::Loose, KNotFound, KNotFound },
        { "a\U0001F600b", "\U0001F600B", M::FoldCase, 1, 4 },
        { "a\U0001F600b", "\U0001F600", M::Exact, 1, 3 },
        };
    for (const Case& c : cases)
        {
        const String text(c.text);
        const String pattern(c.pattern);
        // end starts at a value no case expects, so the test sees that Find writes it, KNotFound
        // included.
        unsigned end = 12345;
        // Offsets count UTF-16 units: in "a" U+1F600 "b" the emoji fills units 1 and 2, so a match
        // of it ends at 3, and with b at 4. Fold does not turn ß into SS here or in Compare.
        EXPECT_EQ(text.Find(pattern, c.method, &end), c.start) << c.text << " / " << c.pattern;
        EXPECT_EQ(end, c.end) << c.text << " / " << c.pattern;
        // The form without the end pointer must return the same start.
        EXPECT_EQ(text.Find(pattern, c.method), c.start) << c.text << " / " << c.pattern;
        }
    }

TEST(FuzzyCompare, Cases)
    {
    // want is 0 within maxErrors edits. It is ±1 when one text is within them of a beginning of
    // the other, and ±2 otherwise.
    struct Case { const char* a; const char* b; int maxErrors; int want; };
    const Case cases[] =
        {
        { "Muenchen", "Munchen", 1, 0 },
        { "ab", "ba", 1, 0 },
        { "abc", "abd", 0, -2 },
        { "abc", "abc", 0, 0 },
        { "", "", 1, 0 },
        { "", "xyz", 1, -1 },
        { "abc", "abcdef", 2, -1 },
        { "abcdef", "abc", 2, 1 },
        { "kitten", "sitting", 2, -1 },   // within two of "sittin"
        { "kitten", "sitting", 3, 0 },
        { "Bahnhofstrasse Nord", "Banhofstrasse Nord", 1, 0 },
        { "Bahnhofstrasse Nord", "Bahnhofstrase Nrd", 2, 0 },
        { "Bahnhofstrasse Nord", "Banhofstrase Nrd", 2, -2 },
        { "Bahnhofstrasse Nord", "Bahnhofstrasse Nord 12", 2, -1 },
        { "Bahnhofstrasse Nord 12", "Bahnhofstrasse Nord", 2, 1 },
        // The first text ends early in the window while the second runs on: only cells at or past
        // the first text's end make it a beginning of the second.
        { "abc", "cxyzwvutsrq", 2, -2 },
        { "cxyzwvutsrq", "abc", 2, 2 },
        { "abx", "abcdefghijklmno", 1, -1 },
        };
    for (const Case& c : cases)
        {
        Utf8ToUtf32 a(reinterpret_cast<const uint8_t*>(c.a), NulTerminatedLength(c.a));
        Utf8ToUtf32 b(reinterpret_cast<const uint8_t*>(c.b), NulTerminatedLength(c.b));
        EXPECT_EQ(MString::FuzzyCompare(a, b, c.maxErrors), c.want) << c.a << " / " << c.b << " / " << c.maxErrors;
        // FuzzyMatch takes the UTF-8 strings directly and is true exactly when FuzzyCompare gives
        // 0.
        EXPECT_EQ(MString::FuzzyMatch(c.a, c.b, c.maxErrors), c.want == 0) << c.a << " / " << c.b;
        }
    // The same pair through Compare with this method must also not be a match.
    EXPECT_NE(String("cxyzwvutsrq").Compare(String("abc"), StringMatchMethod::FromBits(0x3F)), 0);
    }

// Restricted (optimal string alignment) edit distance; without transpositions, Levenshtein's.
int EditDistance(const std::vector<int32_t>& a, size_t aLength, const std::vector<int32_t>& b, size_t bLength,
                 bool transpositions)
    {
    // d[i][j] is the distance between the first i of a and the first j of b. Row and column 0 cost
    // one deletion or insertion per character.
    std::vector<std::vector<int>> d(aLength + 1, std::vector<int>(bLength + 1));
    for (size_t i = 0; i <= aLength; i++)
        d[i][0] = int(i);
    for (size_t j = 0; j <= bLength; j++)
        d[0][j] = int(j);
    for (size_t i = 1; i <= aLength; i++)
        for (size_t j = 1; j <= bLength; j++)
            {
            const int cost = a[i - 1] != b[j - 1];
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost });
            // Swapping two adjacent characters counts as one edit: for "ab" against "ba", d[2][2]
            // drops from 2 to d[0][0] + 1 = 1.
            if (transpositions && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
    return d[aLength][bLength];
    }

struct Reference
    {
    // Whole-text edit distance between a and b.
    int distance;           // to the whole of the other text
    // Stays 1000 when a and b are the same length, because then no candidate is tried.
    int prefixDistance;     // the least to a proper beginning of b at least as long as a, or of a for b
    // Lexicographic order of the two code-point vectors.
    int sign;               // of the exact comparison
    };

Reference Expected(const std::vector<int32_t>& a, const std::vector<int32_t>& b, bool transpositions)
    {
    Reference r { EditDistance(a, a.size(), b, b.size(), transpositions), 1000, 0 };
    // The candidates are beginnings of b from a's length up to one short of the whole. With a of 3
    // and b of 5, b's first 3 and 4 characters are tried.
    for (size_t j = a.size(); j < b.size(); j++)
        r.prefixDistance = std::min(r.prefixDistance, EditDistance(a, a.size(), b, j, transpositions));
    for (size_t i = b.size(); i < a.size(); i++)
        r.prefixDistance = std::min(r.prefixDistance, EditDistance(a, i, b, b.size(), transpositions));
    // Vectors compare lexicographically, so a proper beginning sorts first.
    r.sign = a < b ? -1 : a > b ? 1 : 0;
    return r;
    }

std::vector<int32_t> RandomText(std::mt19937& random, size_t maxLength, int alphabet)
    {
    // The length is uniform from 0 to maxLength, and letters come from the first alphabet
    // lower-case letters.
    std::vector<int32_t> text(random() % (maxLength + 1));
    for (int32_t& c : text)
        c = 'a' + int32_t(random() % unsigned(alphabet));
    return text;
    }

// Up to `edits` random insertions, deletions, substitutions and (optionally) adjacent swaps.
std::vector<int32_t> Edited(std::mt19937& random, std::vector<int32_t> text, int edits, int alphabet, bool swaps)
    {
    for (int e = 0; e < edits; e++)
        {
        // kind 0 inserts, 1 deletes, 2 substitutes and 3 swaps neighbours. Only insertion works on
        // an empty text, so the other kinds skip that edit.
        const unsigned kind = random() % (swaps ? 4 : 3);
        const int32_t c = 'a' + int32_t(random() % unsigned(alphabet));
        // at ranges up to the size so an insertion can go at the end. The other kinds reduce it
        // modulo the size, and a swap needs two characters.
        const size_t at = random() % (text.size() + 1);
        if (kind == 0)
            text.insert(text.begin() + ptrdiff_t(at), c);
        else if (text.empty())
            continue;
        else if (kind == 1)
            text.erase(text.begin() + ptrdiff_t(at % text.size()));
        else if (kind == 2)
            text[at % text.size()] = c;
        else if (text.size() > 1)
            {
            const size_t i = at % (text.size() - 1);
            std::swap(text[i], text[i + 1]);
            }
        }
    return text;
    }

int Fuzzy(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int maxErrors)
    {
    // Runs FuzzyCompare over code-point vectors with no decoding step.
    Utf32Iter first(a.data(), unsigned(a.size()));
    Utf32Iter second(b.data(), unsigned(b.size()));
    return MString::FuzzyCompare(first, second, maxErrors);
    }

// Texts of up to eight characters fit one window, where the banded distance must be exact.
TEST(FuzzyCompare, MatchesRestrictedEditDistanceWithinOneWindow)
    {
    // The fixed seed makes any failure reproducible.
    std::mt19937 random(1234);
    for (int round = 0; round < 20000; round++)
        {
        const std::vector<int32_t> a = RandomText(random, 8, 3);
        // Odd rounds pair unrelated texts, even rounds a copy of a with one to three edits. b is
        // cut to eight so both stay in one window.
        std::vector<int32_t> b = round % 2 ? RandomText(random, 8, 3) : Edited(random, a, 1 + round % 3, 3, true);
        if (b.size() > 8)
            b.resize(8);
        const Reference want = Expected(a, b, true);
        for (int k = 1; k <= 2; k++)
            {
            const int got = Fuzzy(a, b, k);
            const std::string label = std::string(a.begin(), a.end()) + " / " + std::string(b.begin(), b.end()) +
                                      " / " + std::to_string(k);
            // A whole match wins, then a beginning within k of the longer text, else twice the
            // exact sign. For "ab" and "xbcd" with k 1, the distance is 3 but "xb" is 1 away, so
            // -1.
            const int expected = want.distance <= k ? 0
                               : want.prefixDistance <= k ? (a.size() < b.size() ? -1 : 1)
                               : 2 * want.sign;
            EXPECT_EQ(got, expected) << label;
            }
        }
    }

/*
Longer texts slide the window. The transposition of two characters on either side of a slide is
not seen as one edit, so these checks bound the result by the distance without transpositions
from one side and the distance with them from the other.
*/
TEST(FuzzyCompare, AgreesWithEditDistanceAcrossSlides)
    {
    std::mt19937 random(98765);
    for (int round = 0; round < 3000; round++)
        {
        // One round in three uses a four-letter alphabet so that random texts share more
        // characters.
        const int alphabet = round % 3 ? 26 : 4;
        const std::vector<int32_t> a = RandomText(random, 40, alphabet);
        const std::vector<int32_t> b = round % 4 == 3 ? RandomText(random, 40, alphabet)
                                                      : Edited(random, a, round % 4, alphabet, round % 8 < 4);
        const Reference withSwaps = Expected(a, b, true);
        const Reference withoutSwaps = Expected(a, b, false);
        for (int k = 1; k <= 2; k++)
            {
            const int got = Fuzzy(a, b, k);
            const std::string label = std::string(a.begin(), a.end()) + " / " + std::string(b.begin(), b.end()) +
                                      " / " + std::to_string(k);
            const int prefixResult = a.size() < b.size() ? -1 : 1;
            // Within k without swaps must match, and beyond k even with swaps must not.
            EXPECT_TRUE(withoutSwaps.distance > k || got == 0) << label << " gave " << got;
            EXPECT_TRUE(withSwaps.distance <= k || got != 0) << label;
            // When neither whole distance settles it, a beginning within k without swaps must give
            // ±1 by which text is shorter. With no beginning within k even with swaps, the result
            // must be the doubled exact sign.
            EXPECT_TRUE(withSwaps.distance <= k || withoutSwaps.prefixDistance > k || got == prefixResult)
                << label << " gave " << got;
            EXPECT_TRUE(withSwaps.distance <= k || withSwaps.prefixDistance <= k || got == 2 * withSwaps.sign)
                << label << " gave " << got;
            }

        // Lower-case letters fold to themselves, so the Fuzzy method compares them the same way.
        const String textA(std::string(a.begin(), a.end()));
        const String textB(std::string(b.begin(), b.end()));
        // These checks bound the Fuzzy method with two errors.
        const int compared = textA.Compare(textB, M::Fuzzy);
        EXPECT_TRUE(withoutSwaps.distance > 2 || compared == 0) << compared;
        EXPECT_TRUE(withSwaps.distance <= 2 || compared != 0);
        }
    }

TEST(MatchType, Table)
    {
    // want is the level MatchType returns for search within name, 0 for none. The cases expect 4
    // for the whole name, 3 for whole words or a house number, 2 for a near miss of the whole
    // name, and 1 for a match inside a word.
    struct Case { const char* name; const char* search; int want; };
    const Case cases[] =
        {
        { "Main Street", "", 0 },
        { "Main Street", "main street", 4 },
        { "Main Street", "MAIN-STREET", 4 },
        { "High Main Street", "main street", 3 },
        { "Main Street", "ain", 1 },
        { "Main Street", "xyz", 0 },
        // Not found, but within one error (a transposition) of the whole name.
        { "Mian Street", "main street", 2 },
        { "Rue de l'Église", "rue de l eglise", 4 },
        // House numbers: whole numbers, ranges, lists, and korpus / stroenie forms.
        { "10-14", "12", 3 },
        { "8, 12a", "12", 3 },
        { "Flat 12, High Street", "12", 3 },
        { "2-4, 10-14", "12", 3 },
        { "7-9", "12", 0 },
        { "112", "12", 0 },
        { "1234", "23", 0 },
        { "-14", "12", 0 },
        { "\u0441 3", "3 c", 3 },
        { "5 \u0441 3", "3 c", 0 },
        { "\u043A 12", "12a", 3 },
        { "Hauptstra\u00DFe 12", "12", 3 },
        { "Street 12b", "2b", 0 },   // starts between two digits
        { "Xab2", "ab2", 1 },
        };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.name).MatchType(String(c.search)), c.want) << c.name << " / " << c.search;
    }

TEST(WildMatch, Table)
    {
    // In these cases '*' matches any run, none included, and '?' exactly one character, so é
    // counts once. Other characters must match exactly, case included.
    struct Case { const char* pattern; const char* text; bool want; };
    const Case cases[] =
        {
        { "", "", true },
        { "", "a", false },
        { "*", "", true },
        { "*", "anything", true },
        { "**", "", true },
        { "a*c", "abc", true },
        { "a*c", "ac", true },
        { "a*c", "acb", false },
        { "a?c", "ac", false },
        { "a?c", "abc", true },
        { "?", "\u00E9", true },
        { "abc", "abc", true },
        { "abc", "abd", false },
        { "A*", "abc", false },
        { "*.shp", "roads.shp", true },
        { "*.shp", "roads.shpx", false },
        { "a*b*c", "axbyc", true },
        { "a*b*c", "axcyb", false },
        { "ab*ba", "aba", false },
        { "ab*ba", "abba", true },
        { "*a?", "xxab", true },
        { "*b*", "abc", true },
        { "*b*", "ac", false },
        { "Zü*", "Zürich", true },
        };
    for (const Case& c : cases)
        {
        EXPECT_EQ(String(c.text).WildMatch(String(c.pattern)), c.want) << c.pattern << " on " << c.text;
        EXPECT_EQ(String(c.text).WildMatch(c.pattern), c.want) << c.pattern << " on " << c.text;
        }
    // A null pattern matches an empty text.
    EXPECT_TRUE(String("").WildMatch(static_cast<const char*>(nullptr)));
    }

TEST(LayerMatch, Table)
    {
    // A trailing '/' matches the named layer itself or anything below it, but not a layer that
    // only begins with the same letters. Without it the whole name must match, and '*' works
    // before the slash.
    struct Case { const char* pattern; const char* layer; bool want; };
    const Case cases[] =
        {
        { "roads/", "roads", true },
        { "roads/", "roads/minor", true },
        { "roads/", "roadside", false },
        { "roads/", "roads/", true },
        { "roads", "roads/minor", false },
        { "roads", "roads", true },
        { "r*s/", "rivers", true },
        { "r*s/", "rivers/large", true },
        { "", "", true },
        { "", "roads", false },
        { "/", "", true },
        { "/", "/x", true },
        { "/", "x", false },
        };
    for (const Case& c : cases)
        {
        EXPECT_EQ(String(c.layer).LayerMatch(String(c.pattern)), c.want) << c.pattern << " on " << c.layer;
        EXPECT_EQ(String(c.layer).LayerMatch(c.pattern), c.want) << c.pattern << " on " << c.layer;
        }
    // A null pattern acts like an empty one and matches only an empty layer.
    EXPECT_TRUE(String("").LayerMatch(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(String("roads").LayerMatch(static_cast<const char*>(nullptr)));
    }

} // namespace

// Comparing two strings folds runs of ASCII in place; the result must be that of the general
// comparison over code-point iterators, whatever mix of ASCII, symbols, spaces and other letters.
TEST(StringCompare, InPlaceAsciiFoldingAgreesWithTheIteratorComparison)
    {
    // ASCII letters, digits, spaces and symbols are mixed with letters of special folding (ß,
    // dotted and dotless i, both sigmas), non-ASCII spaces and a character outside the basic
    // plane.
    const char16_t alphabet[] = u"aAbBzZ09 .,'-\t\u00E9\u00C9\u00DF\u0130\u0131\u03A3\u03C3\u00A0\u3000\U0001F600";
    // end() - 1 drops the literal's terminating NUL. Each surrogate of the emoji is a separate
    // entry, so random strings can hold unpaired surrogates.
    std::vector<char16_t> units(std::begin(alphabet), std::end(alphabet) - 1);
    std::mt19937 random(97);
    const StringMatchMethod methods[] =
        {
        M::FoldCase, M::Fold, M::Loose, M(F::PrefixFlag, F::FoldCaseFlag), M(F::PrefixFlag, F::IgnoreSymbolsFlag, F::FoldCaseFlag),
        M(F::IgnoreSymbolsFlag), M(F::IgnoreWhitespaceFlag), M(F::IgnoreWhitespaceFlag, F::FoldCaseFlag), M::FoldAccents,
        };
    auto make = [&](unsigned length)
        {
        std::u16string s;
        for (unsigned k = 0; k < length; k++)
            s += units[random() % units.size()];
        return s;
        };
    for (int trial = 0; trial < 20000; trial++)
        {
        std::u16string a = make(random() % 8);
        // Two trials in three make b begin with part of a, so equal and beginning cases come up
        // often.
        std::u16string b = random() % 3 ? a.substr(0, random() % (a.size() + 1)) + make(random() % 4) : make(random() % 8);
        for (const StringMatchMethod& m: methods)
            {
            Utf16ToUtf32 x(reinterpret_cast<const uint16_t*>(a.data()), unsigned(a.size()));
            Utf16ToUtf32 y(reinterpret_cast<const uint16_t*>(b.data()), unsigned(b.size()));
            // ASSERT stops at the first disagreement and reports that one trial and method.
            ASSERT_EQ(String(a.c_str(), unsigned(a.size())).Compare(String(b.c_str(), unsigned(b.size())), m),
                      MString::Compare(x, y, m))
                << "method " << m.Bits() << " trial " << trial;
            }
        }
    }
