/*
 * Checks TStringTokenizer, which walks a String and splits it at separator units, which are
 * dropped, and at delimiter units, which come out as one-unit tokens. AllTokens drains Tokenize,
 * while NextToken, Skip, TokensLeft and MustGetToken are also called one at a time to check the
 * position each leaves. With the quoting flag set, a token opening with a quote runs to the
 * matching quote and is unescaped, and LastTokenQuoted reports whether the latest token was
 * quoted.
 */
#include "core/tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace HalvorineCore;

namespace {

// Drains the tokenizer, so HasMoreTokens is false afterwards.
std::vector<std::u16string> AllTokens(TStringTokenizer& tokenizer)
    {
    std::vector<std::u16string> tokens;
    for (const String& token : tokenizer.Tokenize())
        tokens.push_back(token.CreateUtf16String());
    return tokens;
    }

using Tokens = std::vector<std::u16string>;

// A null literal stays null, giving the tokenizer no separator or delimiter set.
const uint16_t* Units(const char16_t* text)
    {
    return reinterpret_cast<const uint16_t*>(text);
    }

} // namespace

TEST(TokenizerTest, SplitsOnSeparatorsAndDelimiters)
    {
    // Each row runs with String and with raw unit sets; separators collapse so no empty tokens
    // arise, while each delimiter unit is its own token even when two are adjacent.
    struct Case { const char16_t* text; const char16_t* separators; const char16_t* delimiters; Tokens want; };
    const Case cases[] =
        {
        { u"a, b,,c", u", ", nullptr, { u"a", u"b", u"c" } },
        { u"a, b,,c", u" ", u",", { u"a", u",", u"b", u",", u",", u"c" } },
        { u"  a  ", u" ", nullptr, { u"a" } },
        { u",a", u" ", u",", { u",", u"a" } },           // a leading delimiter is not skipped
        { u"a+-b", nullptr, u"+-", { u"a", u"+", u"-", u"b" } },
        { u"abc", nullptr, nullptr, { u"abc" } },
        { u"", u" ", u",", { } },
        { u"   ", u" ", nullptr, { } },
        { u"\"x y\"", u" ", nullptr, { u"\"x", u"y\"" } }, // quotes are plain units when off
        };
    for (const Case& c : cases)
        {
        const String text(c.text);
        const String separators(c.separators ? c.separators : u"");
        const String delimiters(c.delimiters ? c.delimiters : u"");
        TStringTokenizer fromStrings(text, c.separators ? &separators : nullptr, c.delimiters ? &delimiters : nullptr);
        EXPECT_EQ(AllTokens(fromStrings), c.want) << text.CreateUtf8String();
        EXPECT_FALSE(fromStrings.HasMoreTokens());

        TStringTokenizer fromUnits(text, Units(c.separators), Units(c.delimiters));
        EXPECT_EQ(AllTokens(fromUnits), c.want) << text.CreateUtf8String();
        }
    }

// Unquoted tokens are views into the text: the second starts at offset 3, past "ab" and the space,
// and past the end NextToken returns an empty view.
TEST(TokenizerTest, PlainTokensAreViewsOfTheText)
    {
    const String text(u"ab cd");
    TStringTokenizer tokenizer(text, Units(u" "));
    const Text first = tokenizer.NextToken();
    const Text second = tokenizer.NextToken();
    EXPECT_EQ(first.Data(), text.Data());
    EXPECT_EQ(first.Length(), 2u);
    EXPECT_EQ(second.Data(), text.Data() + 3);
    EXPECT_EQ(tokenizer.NextToken().Length(), 0u);
    }

// A backslash is removed only before the token's own quote character or another backslash; any
// other backslash is kept.
TEST(TokenizerTest, QuotedTokens)
    {
    struct Case { const char16_t* text; Tokens want; };
    const Case cases[] =
        {
        { u"\"x y\" z", { u"x y", u"z" } },
        { u"'it\\'s'", { u"it's" } },
        { u"\"a\\\\b\"", { u"a\\b" } },
        { u"\"abc", { u"abc" } },                          // no closing quote: runs to the end
        { u"\"a\\qb\"", { u"a\\qb" } },                    // any other backslash stays
        { u"\"it's\" 'say \"hi\"'", { u"it's", u"say \"hi\"" } },
        { u"'a\\\"b'", { u"a\\\"b" } },                    // the other quote is not escaped
        { u"\"ab\\", { u"ab\\" } },                        // a backslash as the last unit stays
        { u"\"ab\\\"", { u"ab\"" } },                      // escaped quote, then no closing quote
        { u"\"a\\\\\" b", { u"a\\", u"b" } },              // an escaped backslash does not hide the quote
        { u"x\"y z\"", { u"x\"y", u"z\"" } },              // a quote inside a token is a plain unit
        };
    for (const Case& c : cases)
        {
        const String text(c.text);
        TStringTokenizer tokenizer(text, Units(u" "), nullptr, true);
        EXPECT_EQ(AllTokens(tokenizer), c.want) << text.CreateUtf8String();
        }
    }

// Each NextToken resets LastTokenQuoted for the token it returns.
TEST(TokenizerTest, QuotedFlagFollowsTheLastToken)
    {
    const String text(u"\"x y\" z 'w'");
    TStringTokenizer tokenizer(text, Units(u" "), nullptr, true);
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"x y");
    EXPECT_TRUE(tokenizer.LastTokenQuoted());
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"z");
    EXPECT_FALSE(tokenizer.LastTokenQuoted());
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"w");
    EXPECT_TRUE(tokenizer.LastTokenQuoted());
    }

TEST(TokenizerTest, EscapedTokenLongerThanTheInlineBuffer)
    {
    // body is 101 units with a backslash at 50 and a quote at 51; unescaping drops the backslash,
    // giving 100 units with the quote at 50.
    std::u16string body(100, u'x');
    body[50] = u'\\';
    body.insert(51, 1, u'"');
    const std::u16string quoted = u"\"" + body + u"\" end";
    const String text(quoted.c_str(), unsigned(quoted.size()));
    TStringTokenizer tokenizer(text, Units(u" "), nullptr, true);

    std::u16string want(100, u'x');
    want[50] = u'"';
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), want);
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"end");
    }

// An empty quoted token ends Tokenize and the count: TokensLeft sees only "a", yet HasMoreTokens
// stays true and NextToken goes on to "b".
TEST(TokenizerTest, EmptyQuotedTokenEndsTheTokens)
    {
    const String text(u"a \"\" b c");
    TStringTokenizer tokenizer(text, Units(u" "), nullptr, true);
    EXPECT_EQ(tokenizer.TokensLeft(), 1u);
    EXPECT_EQ(AllTokens(tokenizer), Tokens{ u"a" });
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"b");
    }

// TokensLeft counts from the current position without moving it.
TEST(TokenizerTest, TokensLeftLeavesTheTokenizerAndItsLastTokenAlone)
    {
    const String text(u"'a\\'b' 'c\\'d' e");
    TStringTokenizer tokenizer(text, Units(u" "), nullptr, true);
    EXPECT_EQ(tokenizer.TokensLeft(), 3u);
    const Text first = tokenizer.NextToken();
    // Counting unescapes the second token in a copy; the first one's text must survive.
    EXPECT_EQ(tokenizer.TokensLeft(), 2u);
    EXPECT_EQ(first.CreateUtf16String(), u"a'b");
    EXPECT_EQ(AllTokens(tokenizer), (Tokens{ u"c'd", u"e" }));
    EXPECT_EQ(tokenizer.TokensLeft(), 0u);
    }

// MustGetToken throws the Result KErrorCorrupt when no token remains, here after the trailing
// space.
TEST(TokenizerTest, MustGetTokenThrowsCorruptAtTheEnd)
    {
    const String text(u"a ");
    TStringTokenizer tokenizer(text, Units(u" "));
    EXPECT_EQ(tokenizer.MustGetToken().CreateUtf16String(), u"a");
    try
        {
        tokenizer.MustGetToken();
        FAIL() << "no exception";
        }
    catch (const Result& result)
        {
        EXPECT_EQ(uint32_t(result), KErrorCorrupt);
        }
    }

// Skip(false) passes over the current token, stopping at a separator or delimiter; Skip(true)
// passes over separators.
TEST(TokenizerTest, Skip)
    {
    const String text(u"abc,def ghi");
    TStringTokenizer tokenizer(text, Units(u" "), Units(u","));
    tokenizer.Skip(false);                  // over "abc", stopping at the delimiter
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u",");
    tokenizer.Skip(false);                  // over "def", stopping at the separator
    tokenizer.Skip(true);
    EXPECT_EQ(tokenizer.NextToken().CreateUtf16String(), u"ghi");

    const String delimiterFirst(u",,x y");
    TStringTokenizer second(delimiterFirst, Units(u" "), Units(u","));
    second.Skip(false);                     // a delimiter at the start is passed over alone
    EXPECT_EQ(second.NextToken().CreateUtf16String(), u",");
    second.Skip(false);
    second.Skip(true);
    EXPECT_EQ(second.NextToken().CreateUtf16String(), u"y");

    const String spaces(u"  x");
    // The cast picks the raw-units constructor with a null separator set.
    TStringTokenizer noSeparators(spaces, static_cast<const uint16_t*>(nullptr));
    noSeparators.Skip(true);                // with no separators nothing is passed over
    EXPECT_EQ(noSeparators.NextToken().CreateUtf16String(), u"  x");
    }
