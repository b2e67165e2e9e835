/*
 * Exercises the editing side of String, TextBuffer and Text through gtest tables: Replace from
 * UTF-16 units, UTF-8, code-page bytes and code-point iterators, prefix and suffix deletion,
 * comma-separated appends, case changes, views, tokens, trimming and path parts. Each row builds a
 * fresh string, applies one call and compares the result as UTF-16 units, so one bad row does not
 * spoil the next. The same operation is often run on growable String, fixed-capacity TextBuffer
 * and read-only Text, because each kind handles a write that does not fit differently. Several
 * tests feed a string its own units, or an iterator over itself, while the edit moves it between
 * inline and heap storage.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "core/utf.h"

using namespace HalvorineCore;

namespace {

// Flattens any MString kind to a std::u16string so gtest can compare the units exactly, embedded
// NULs included.
std::u16string Units(const MString& s) { return s.CreateUtf16String(); }

// Builds a String from an explicit length, so long test texts made with std::u16string keep every
// unit.
String S(std::u16string_view s) { return String(s.data(), unsigned(s.size())); }

// Reinterprets char16_t literals as the uint16_t units the Replace overloads take; this relies on
// the two types having the same size and representation.
const uint16_t* U(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

/** An iterator that fails with a given code after delivering some code points. */
class FailingIter: public MIter<int>
    {
    public:
    FailingIter(int count, Result error): m_left(count), m_error(error) { }
    // Hands out 'k' until m_left reaches zero, then returns m_error on that call and every later
    // one; with a count of 2 the calls yield k, k, then the error.
    Result Next(int& code) override
        {
        if (m_left == 0)
            return m_error;
        m_left--;
        code = 'k';
        return KErrorNone;
        }
    void Back() override { }

    private:
    int m_left;
    Result m_error;
    };

} // namespace

// Each row replaces the half-open range [start, end) with a nul-terminated insertion: 1..3 on
// "abcd" removes "bc". An end before the start acts as an end equal to the start, and a start past
// the length is clamped to it, so 10..20 on four units appends.
TEST(StringReplace, Units)
    {
    struct Case { const char16_t* text; unsigned start, end; const char16_t* with; const char16_t* want; };
    const Case cases[] =
        {
        { u"abcd", 2, 1, u"xy", u"abxycd" },         // end before start: an insertion at start
        { u"abcd", 10, 20, u"z", u"abcdz" },         // past the end: appended
        { u"abcd", 1, 3, u"", u"ad" },
        { u"abcd", 1, 2, u"XYZ", u"aXYZcd" },
        { u"abcd", 0, 4, u"wxyz12", u"wxyz12" },
        { u"abcdef", 3, 100, u"", u"abc" },
        { u"", 0, 0, u"new", u"new" },
        };
    for (const Case& c: cases)
        {
        String s(c.text);
        s.Replace(c.start, c.end, U(c.with), KNulTerminated);
        EXPECT_EQ(Units(s), std::u16string(c.want)) << std::u16string_view(c.text).size() << " " << c.start;
        }
    }

// Starts from 40 units, past the 32-unit inline size; replacing 1..38 removes 37 units and inserts
// 2, leaving 'a', "bc", the 'a' at index 38 and 'z'.
TEST(StringReplace, AcrossTheInlineAndHeapBuffers)
    {
    std::u16string text(40, u'a');
    text[39] = u'z';
    String s = S(text);
    s.Replace(1, 38, U(u"bc"), 2);                // 40 units on the heap down to 4 inline
    EXPECT_EQ(Units(s), u"abcaz");
    std::u16string many(70, u'q');
    // Inserting 70 units at 2 brings the length to 75, and the capacity reported is the next power
    // of two, 128.
    s.Replace(2, 2, U(many.c_str()), 70);
    EXPECT_EQ(Units(s), u"ab" + many + u"caz");
    EXPECT_EQ(s.MaxWritableLength(), 128u);
    }

// TextBuffer<8> holds at most 8 units. Removing 'b' from "abcdef" leaves 5, so only 3 of the 5 Xs
// fit; replacing 2..6 in "abcdefgh" with "1" shrinks it to 5 units.
TEST(StringReplace, FixedBufferKeepsTheTailAndCutsTheInsertion)
    {
    struct Case { const char* text; unsigned start, end; const char16_t* with; const char16_t* want; };
    const Case cases[] =
        {
        { "abcdef", 1, 2, u"XXXXX", u"aXXXcdef" },
        { "abcdefgh", 8, 8, u"z", u"abcdefgh" },      // full: nothing fits
        { "abcdefgh", 0, 0, u"12", u"abcdefgh" },
        { "abcdefgh", 2, 4, u"1234", u"ab12efgh" },
        { "abcdefgh", 2, 6, u"1", u"ab1gh" },
        };
    for (const Case& c: cases)
        {
        TextBuffer<8> b(c.text);
        b.Replace(c.start, c.end, U(c.with), KNulTerminated);
        EXPECT_EQ(Units(b), std::u16string(c.want)) << c.text << " " << c.start;
        }
    }

// Each Replace overload leaves Text unchanged, and the iterator overload still returns KErrorNone
// rather than an error.
TEST(StringReplace, ReadOnlyTextIsLeftAlone)
    {
    Text t(u"abc");
    t.Replace(0, 1, U(u"x"), 1);
    t.Replace(0, 1, "x");
    int32_t one = 'x';
    Utf32Iter iter(&one, 1);
    EXPECT_EQ(t.Replace(0, 1, iter, 1), KErrorNone);
    EXPECT_EQ(Units(t), u"abc");
    }

// The source points into the string being edited and the edit moves it to a larger buffer; the
// expected text checks that the inserted units match what was there before the edit.
TEST(StringReplace, FromItsOwnUnitsWhileTheBufferMoves)
    {
    std::u16string text;
    for (int i = 0; i < 32; i++)
        text += char16_t(u'a' + i % 26);
    String s = S(text);
    s.Replace(0, 0, s.Data() + 2, 10);            // grows from the inline buffer to the heap
    EXPECT_EQ(Units(s), text.substr(2, 10) + text);

    String t = S(text + text);                    // 64 units on the heap
    // The whole 64 units are replaced by their own last four, leaving a 4-unit string read from
    // the units being removed.
    t.Replace(0, 64, t.Data() + 60, 4);           // shrinks back inline
    EXPECT_EQ(Units(t), (text + text).substr(60, 4));
    }

// Each row replaces "bc" in "abcd", so every expected text is 'a', the converted insertion and
// 'd'.
TEST(StringReplace, Utf8)
    {
    struct Case { const char* with; const char16_t* want; };
    const Case cases[] =
        {
        { "\xC3\xA9\xF0\x9F\x98\x80", u"a\u00E9\U0001F600d" },
        { "x\xE2\x82", u"axd" },                      // a sequence cut off by the end is dropped
        { "\xF4\x90\x80\x80", u"a\uFFFFd" },          // above U+10FFFF
        { "", u"ad" },                                // empty text deletes the range
        };
    for (const Case& c: cases)
        {
        String s(u"abcd");
        s.Replace(1, 3, c.with);
        EXPECT_EQ(Units(s), std::u16string(c.want)) << c.with;
        }

    String s(u"abcd");
    // An explicit byte length of 2 takes only "xy" from "xyz".
    s.Replace(1, 3, "xyz", 2);
    EXPECT_EQ(Units(s), u"axyd");
    }

TEST(StringReplace, Utf8InManyChunks)
    {
    // More than one 128-unit chunk of each kind: a long ASCII run, then two-byte and four-byte sequences.
    std::string utf8(200, 'a');
    // The input is 200 one-byte, 150 two-byte and 100 four-byte sequences, 900 bytes, converting
    // to 200 + 150 + 200 = 550 UTF-16 units.
    std::u16string want(200, u'a');
    for (int i = 0; i < 150; i++)
        {
        utf8 += "\xC3\xA9";
        want += u'\u00E9';
        }
    for (int i = 0; i < 100; i++)
        {
        utf8 += "\xF0\x9F\x98\x80";
        want += u"\U0001F600";
        }
    String s(u"<>");
    // Replace(1, 1) is a pure insertion between '<' and '>'; the second case replaces the six
    // units of "middle" with the same text.
    s.Replace(1, 1, utf8.c_str());
    EXPECT_EQ(Units(s), u"<" + want + u">");
    String r(u"<middle>");
    r.Replace(1, 7, utf8.c_str());
    EXPECT_EQ(Units(r), u"<" + want + u">");

    // Starting at byte 200 skips the ASCII run; the buffer holding "ab" has room for 6 more units,
    // so exactly six of the two-unit-free characters fit before the kept 'b'.
    TextBuffer<8> b("ab");
    b.Replace(1, 1, utf8.c_str() + 200);          // later chunks find the buffer full
    EXPECT_EQ(Units(b), u"a\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9b");
    }

TEST(StringReplace, CodePages)
    {
    struct Case { const char* bytes; int codePage; const char16_t* want; };
    const Case cases[] =
        {
        { "\x80\xC0\x81 z", 1252, u"\u20AC\u00C0\u0081 z" },
        { "\xC0\xFF\x98", 1251, u"\u0410\u044F\u0098" },
        { "\xC7\x81", 1256, u"\u0627\u067E" },
        { "\xC0", 437, u"" },                       // not a supported code page: unchanged
        };
    for (const Case& c: cases)
        {
        String s;
        // Each row inserts single-byte text converted through the given code page into an empty
        // string.
        s.Replace(0, 0, c.bytes, KNulTerminated, c.codePage);
        EXPECT_EQ(Units(s), std::u16string(c.want)) << c.codePage;
        }

    String s(u"keep");
    // With code page 0 nothing changes, the range included: "keep" is not cut down to "x".
    s.ReplaceAndConvert(0, 4, "x", 1, 0);
    EXPECT_EQ(Units(s), u"keep");

    std::string bytes(300, '\xE9');
    // 300 bytes replace the two 'e's (units 1..3) of "keep", each byte becoming one unit.
    s.Replace(1, 3, bytes.c_str(), 300, 1252);
    EXPECT_EQ(Units(s), u"k" + std::u16string(300, u'\u00E9') + u"p");
    }

// maxCount caps how many code points Replace reads from the iterator; 0 reads none and only
// removes the range.
TEST(StringReplace, FromAnIterator)
    {
    const int32_t codes[] = { 'A', 0x1F600, 0x110000, -5, 'B' };
    struct Case { unsigned maxCount; const char16_t* want; };
    const Case cases[] =
        {
        { 0, u"[]" },
        { 2, u"[A\U0001F600]" },
        { 4, u"[A\U0001F600\uFFFF\uFFFF]" },          // not code points: U+FFFF
        { 100, u"[A\U0001F600\uFFFF\uFFFFB]" },       // fewer available than asked for
        };
    for (const Case& c: cases)
        {
        String s(u"[old]");
        Utf32Iter iter(codes, 5);
        // Replacing 1..4 removes "old", so '[' and ']' bracket whatever was read.
        EXPECT_EQ(s.Replace(1, 4, iter, c.maxCount), KErrorNone);
        EXPECT_EQ(Units(s), std::u16string(c.want)) << c.maxCount;
        }

    String s(u"[old]");
    FailingIter failing(2, KErrorUnimplemented);
    // The failing iterator gives two code points and then KErrorUnimplemented; Replace returns
    // that code, yet the range is already gone and both 'k's stay.
    EXPECT_EQ(s.Replace(1, 4, failing, 10), KErrorUnimplemented);
    EXPECT_EQ(Units(s), u"[kk]");
    }

TEST(StringReplace, FromAnIteratorOverTheStringItself)
    {
    std::u16string text;
    for (int i = 0; i < 300; i++)
        text += char16_t(u'a' + i % 26);
    String s = S(text);
    Utf16ToUtf32 iter(s);
    // The iterator reads the very string it appends to; the result is exactly two copies, so
    // reading stops after the original 300 units even though the string grows meanwhile.
    s.Replace(s.Length(), s.Length(), iter, KNulTerminated);
    EXPECT_EQ(Units(s), text + text);

    String t = S(text);
    Utf16ToUtf32 again(t);
    // All 300 units are replaced by the first 200 code points read from the same string.
    t.Replace(0, 300, again, 200);
    EXPECT_EQ(Units(t), text.substr(0, 200));
    }

// One exact occurrence is removed at the start or the end: "abab" minus "ab" leaves "ab", and a
// part longer than the text, or empty, changes nothing.
TEST(StringEdit, DeletePrefixAndSuffix)
    {
    struct Case { const char16_t* text; const char16_t* part; const char16_t* withoutPrefix; const char16_t* withoutSuffix; };
    const Case cases[] =
        {
        { u"filename.txt", u".txt", u"filename.txt", u"filename" },
        { u"filename.txt", u"file", u"name.txt", u"filename.txt" },
        { u"abab", u"ab", u"ab", u"ab" },
        { u"ab", u"abc", u"ab", u"ab" },
        { u"ab", u"", u"ab", u"ab" },
        { u"Ab", u"a", u"Ab", u"Ab" },              // exact units only
        { u"x", u"x", u"", u"" },
        };
    for (const Case& c: cases)
        {
        String part(c.part);
        String p(c.text), s(c.text);
        p.DeletePrefix(part);
        s.DeleteSuffix(part);
        EXPECT_EQ(Units(p), std::u16string(c.withoutPrefix)) << part.CreateUtf8String();
        EXPECT_EQ(Units(s), std::u16string(c.withoutSuffix)) << part.CreateUtf8String();
        }
    }

// count tracks items written and the last argument is its limit: the empty value is skipped
// without counting, an empty name writes the value alone, and the fifth call finds count at 3 and
// adds nothing. Items after the first are joined with ", ".
TEST(StringEdit, AppendCommaSeparated)
    {
    String s;
    unsigned count = 0;
    s.AppendCommaSeparated(String("name"), String("Mill"), count, 3);
    s.AppendCommaSeparated(String("ref"), String(""), count, 3);        // empty value: skipped
    s.AppendCommaSeparated(String(""), String("A14"), count, 3);
    s.AppendCommaSeparated(String("pc"), String("X"), count, 3);
    s.AppendCommaSeparated(String("more"), String("Y"), count, 3);      // max reached
    EXPECT_EQ(Units(s), u"name=Mill, A14, pc=X");
    EXPECT_EQ(count, 3u);
    }

// Upper-casing can lengthen the text, each ß becoming "SS", while U+0130 lowers to a single 'i'.
// Title case starts a word after a space, hyphen or apostrophe and lowers the rest of each word;
// U+01C6 takes its own title form U+01C5 instead of the capital.
TEST(StringCase, Cases)
    {
    struct Case { const char16_t* text; LetterCase letterCase; const char16_t* want; };
    const Case cases[] =
        {
        { u"stra\u00DFe", LetterCase::KUpper, u"STRASSE" },
        { u"\u00DFa\u00DF", LetterCase::KUpper, u"SSASS" },
        { u"3\u00F74", LetterCase::KUpper, u"3\u00F74" },
        { u"na\u00EFve caf\u00E9 \u00FF", LetterCase::KUpper, u"NA\u00CFVE CAF\u00C9 \u0178" },
        { u"\u6771\u4EAC abc", LetterCase::KUpper, u"\u6771\u4EAC ABC" },
        { u"\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", LetterCase::KUpper, u"\u0395\u039B\u039B\u0397\u039D\u0399\u039A\u0386" },
        { u"\u00DCNICODE \u00C0\u00D7\u00C9", LetterCase::KLower, u"\u00FCnicode \u00E0\u00D7\u00E9" },
        { u"ABC \u03A9 \u0130X", LetterCase::KLower, u"abc \u03C9 ix" },
        { u"Mixed Case", LetterCase::KUnchanged, u"Mixed Case" },
        { u"hello WORLD-wide", LetterCase::KTitle, u"Hello World-Wide" },
        { u"o'neill of the glen", LetterCase::KTitle, u"O'Neill Of The Glen" },
        { u"l\u2019\u00E9t\u00E9", LetterCase::KTitle, u"L\u2019\u00C9t\u00E9" },
        { u"o'", LetterCase::KTitle, u"O'" },
        { u"\u01C6emal", LetterCase::KTitle, u"\u01C5emal" },
        { u"\u00DFtra\u00DFe", LetterCase::KTitle, u"SStra\u00DFe" },
        { u"", LetterCase::KUpper, u"" },
        };
    for (const Case& c: cases)
        {
        String s(c.text);
        s.SetCase(c.letterCase);
        EXPECT_EQ(Units(s), std::u16string(c.want)) << int(c.letterCase) << " " << s.CreateUtf8String();
        }
    }

// Words found in the map with value 1 or 2 skip title-casing except as the first word; any other
// value, such as 7, gets normal title case. Lookup is by exact units, so "usa" misses "USA" and
// "The" misses "the".
TEST(StringCase, TitleCaseExceptions)
    {
    const std::map<String, int> exceptions = { { String("the"), 1 }, { String("of"), 1 }, { String("USA"), 2 },
                                               { String("mcdonald"), 7 } };
    struct Case { const char* text; const char* want; };
    const Case cases[] =
        {
        { "the old mill", "The Old Mill" },           // the first word is title-cased all the same
        { "mill of the sea", "Mill of the Sea" },
        { "trip to the USA", "Trip To the USA" },
        { "trip to the usa", "Trip To the Usa" },     // looked up as written
        { "mill of The sea", "Mill of The Sea" },
        { "mcdonald farm", "Mcdonald Farm" },         // other values: treated normally
        };
    for (const Case& c: cases)
        {
        String s(c.text);
        s.SetCase(LetterCase::KTitle, &exceptions);
        EXPECT_EQ(s.CreateUtf8String(), c.want);
        }

    const std::map<String, int> onlyThe = { { String("the"), 1 } };
    String s("mill of the sea");
    s.SetCase(LetterCase::KTitle, &onlyThe);
    // With only "the" listed, "of" is title-cased again.
    EXPECT_EQ(s.CreateUtf8String(), "Mill Of the Sea");
    }

TEST(StringCase, FixedBufferAndReadOnlyText)
    {
    // The expansion of ß finds no room: the tail stays and the walk goes on after the unit kept.
    TextBuffer<6> b("stra\xC3\x9F" "e");
    b.SetCase(LetterCase::KUpper);
    EXPECT_EQ(Units(b), u"STRASE");

    // Read-only Text ignores both case calls.
    Text t(u"abc");
    t.SetCase(LetterCase::KUpper);
    t.SetSentenceCase();
    EXPECT_EQ(Units(t), u"abc");
    }

// Only the first unit can change, and only when its mapping is one unit; a leading digit is not
// skipped to reach a letter.
TEST(StringCase, SentenceCase)
    {
    struct Case { const char16_t* text; const char16_t* want; };
    const Case cases[] =
        {
        { u"hello world", u"Hello world" },
        { u"\u01C6emal", u"\u01C5emal" },
        { u"\u00DFx", u"\u00DFx" },                  // the mapping is two units
        { u"Already", u"Already" },
        { u"1abc", u"1abc" },
        { u"", u"" },
        };
    for (const Case& c: cases)
        {
        String s(c.text);
        s.SetSentenceCase();
        EXPECT_EQ(Units(s), std::u16string(c.want));
        }
    }

// First, Last and Substring clamp counts and offsets to the length; a count at the unsigned
// maximum still yields the tail, so start plus count must not wrap round.
TEST(StringView, FirstLastSubstring)
    {
    const String s(u"abcdef");
    struct Case { Text view; const char16_t* want; };
    const Case cases[] =
        {
        { s.First(2), u"ab" }, { s.First(10), u"abcdef" }, { s.First(0), u"" },
        { s.Last(2), u"ef" }, { s.Last(10), u"abcdef" }, { s.Last(0), u"" },
        { s.Substring(1, 3), u"bcd" }, { s.Substring(4, 100), u"ef" }, { s.Substring(4, 0xFFFFFFFF), u"ef" },
        { s.Substring(6, 1), u"" }, { s.Substring(100, 1), u"" },
        { String().First(3), u"" },
        };
    for (const Case& c: cases)
        {
        EXPECT_EQ(Units(c.view), std::u16string(c.want));
        // Empty views carry a null data pointer rather than pointing into s.
        if (c.view.Length() == 0)
            {
            EXPECT_EQ(c.view.Data(), nullptr);
            }
        }
    EXPECT_EQ(s.Substring(1, 3).Data(), s.Data() + 1);      // a view, not a copy
    }

// "a,,b, c " gives a, b and c: runs of commas and spaces yield no empty tokens, and an index past
// the last token gives an empty view.
TEST(StringView, Token)
    {
    const String s(u"a,,b, c ");
    struct Case { unsigned index; const char16_t* want; };
    const Case cases[] = { { 0, u"a" }, { 1, u"b" }, { 2, u"c" }, { 3, u"" }, { 100, u"" } };
    for (const Case& c: cases)
        EXPECT_EQ(Units(s.Token(c.index)), std::u16string(c.want)) << c.index;

    const String empty;
    EXPECT_EQ(Units(s.Token(1, &empty)), u"b");            // empty separators: the comma
    const String semicolon(u";");
    // With ';' as separator, spaces, tabs and the trailing CR LF are still trimmed from tokens, so
    // " y,z " gives "y,z".
    const String list(u"x; y,z ;\tw\r\n");
    EXPECT_EQ(Units(list.Token(1, &semicolon)), u"y,z");
    EXPECT_EQ(Units(list.Token(2, &semicolon)), u"w");
    const String space(u" "), plus(u"+");
    // The second set holds delimiters that are tokens of their own, so "1 +2" splits into 1, + and
    // 2.
    const String sum(u"1 +2");
    EXPECT_EQ(Units(sum.Token(1, &space, &plus)), u"+");
    EXPECT_EQ(Units(sum.Token(2, &space, &plus)), u"2");
    EXPECT_EQ(Units(String(u"a").Token(1)), u"");
    }

// Trimmed strips only space, tab, CR and LF from both ends.
TEST(StringView, Trimmed)
    {
    struct Case { const char16_t* text; const char16_t* want; };
    const Case cases[] =
        {
        { u" \t a b \r\n", u"a b" },
        { u"\v x \f", u"\v x \f" },                 // vertical tab and form feed stay
        { u"\u00A0x\u00A0", u"\u00A0x\u00A0" },
        { u" \n\t ", u"" },
        { u"", u"" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Units(String(c.text).Trimmed()), std::u16string(c.want));
    }

// The extension starts at the last '.' after the last '/', '\\' or ':' and is empty when that dot
// is the path's first unit; the directory keeps its trailing separator and the file name is the
// rest.
TEST(StringPath, Parts)
    {
    struct Case { const char16_t* path; const char16_t* extension; const char16_t* directory; const char16_t* file; };
    const Case cases[] =
        {
        { u"maps/city.old/readme", u"", u"maps/city.old/", u"readme" },
        { u"a/b.c.png", u".png", u"a/", u"b.c.png" },
        { u"C:x", u"", u"C:", u"x" },
        { u".bashrc", u"", u"", u".bashrc" },
        { u"dir\\file.TXT", u".TXT", u"dir\\", u"file.TXT" },
        { u"x.", u".", u"", u"x." },
        { u"/", u"", u"/", u"" },
        { u"a/.hidden", u".hidden", u"a/", u".hidden" },  // only position 0 is no extension
        { u"", u"", u"", u"" },
        };
    for (const Case& c: cases)
        {
        const String path(c.path);
        EXPECT_EQ(Units(path.PathExtension()), std::u16string(c.extension)) << path.CreateUtf8String();
        EXPECT_EQ(Units(path.PathDirectory()), std::u16string(c.directory)) << path.CreateUtf8String();
        EXPECT_EQ(Units(path.PathFileName()), std::u16string(c.file)) << path.CreateUtf8String();
        }
    }

// The current extension is replaced or, when absent, appended; a null or empty extension removes
// it. The dot in "dir.d" lies before the separator and is left alone.
TEST(StringPath, SetPathExtension)
    {
    struct Case { const char* path; const char* extension; const char* want; };
    const Case cases[] =
        {
        { "a/b.c.png", ".jpg", "a/b.c.jpg" },
        { "readme", ".txt", "readme.txt" },
        { "dir.d/file", ".x", "dir.d/file.x" },
        { "map.hvm", nullptr, "map" },
        { "map.hvm", "", "map" },
        { "map", "_caf\xC3\xA9", "map_caf\xC3\xA9" },
        };
    for (const Case& c: cases)
        {
        String s(c.path);
        s.SetPathExtension(c.extension);
        EXPECT_EQ(s.CreateUtf8String(), c.want);
        }
    }
