/*
 * Tests the compiler and evaluator for label expressions. Each case compiles a text into an
 * RpnExpression through ExpressionEvaluator, then does one of four things: compares its printed
 * listing, runs it against a dictionary of string attributes, inspects the fonts and box styles
 * that style commands add to a LabelExpressionCompileContext, or checks the Result code thrown on
 * bad input. The helpers in the anonymous namespace carry that path: Compile builds the program,
 * Evaluated runs it and FailureOf catches the thrown Result. A context passed to several compiles
 * keeps what each one added, so later expectations in a test depend on the earlier compiles.
 */
#include "mapdata/label_expression.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/expression.h"
#include "mapdata/expression_value.h"
#include "mapdata/rpn_expression.h"
#include "program_listing.h"

using namespace HalvorineCore;
using HalvorineTest::Listing;

namespace {

/** Attributes of an object by key; "$" is its label. */
class Attributes: public MVariableDictionary
    {
    public:
    // Each pair is a key and its value. A later pair with a duplicate key is dropped, because
    // emplace does not replace an existing entry.
    Attributes(std::initializer_list<std::pair<const char*, const char*>> aItems)
        {
        for (const auto& item: aItems)
            m_items.emplace(item.first, String(item.second));
        }

    // Looks the name up by its UTF-8 form and ignores the other arguments. An empty stored value
    // counts as absent, so a key mapped to "" behaves like a missing attribute. A found value
    // comes back as text with KNumberNotGiven.
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue*, unsigned) const override
        {
        const auto found = m_items.find(aName.CreateUtf8String());
        if (found == m_items.end() || found->second.Length() == 0)
            return false;
        aValue = ExpressionValue(Text(found->second), KNumberNotGiven);
        return true;
        }
    // Lookup by integer never finds anything, so expressions see only named attributes.
    bool Find(int, ExpressionValue&, const ExpressionValue*, unsigned) const override { return false; }

    private:
    std::map<std::string, String> m_items;
    };

// Without a caller's context, a local scratch context is used and then discarded, so the fonts and
// box styles it collects are lost. Tests that check those pass their own context. A compile
// failure leaves this function as a thrown Result.
RpnExpression Compile(const char* aText, LabelExpressionCompileContext* aContext = nullptr)
    {
    LabelExpressionCompileContext scratch;
    RpnExpression program;
    ExpressionEvaluator(nullptr).CompileLabelExpression(aContext ? *aContext : scratch, String(aText), program);
    return program;
    }

// Returns the result as UTF-16 so that tests can compare the private-use mark characters exactly.
// The return value of EvaluateString is not checked.
std::u16string Evaluated(const RpnExpression& aProgram, const Attributes& aAttributes)
    {
    ExpressionEvaluator evaluator(&aAttributes);
    String text;
    evaluator.EvaluateString(aProgram, text);
    return text.CreateUtf16String();
    }

// Returns the code of the Result thrown by compiling, or 0 when compiling succeeds. A success is
// therefore compared against KErrorNone. Anything a passed context gained before the throw stays
// in it.
uint32_t FailureOf(const char* aText, LabelExpressionCompileContext* aContext = nullptr)
    {
    try
        {
        Compile(aText, aContext);
        }
    catch (const Result& result)
        {
        return result;
        }
    return 0;
    }

} // namespace

TEST(LabelExpression, CompiledForms)
    {
    struct Case { const char* text; const char* listing; };
    const Case cases[] =
        {
        { "name:en;name;ref", "2(-1,name:en) 35(3) 2(-1,name) 35(1) 2(-1,ref) 38" },
        // A trailing ";" leaves no jump; a repeated label is not compiled.
        { "name;", "2(-1,name) 38" },
        { "$;$", "2(-1,$) 38" },
        { "$;x;$", "2(-1,$) 35(1) 2(-1,x) 38" },
        // A ";" with nothing before it is an empty alternative, which is the label.
        { ";ref", "2(-1,$) 35(1) 2(-1,ref) 38" },
        { "", "2(-1,$) 38" },
        { "ref ' ' name", "2(-1,ref) 38 37(6) 1(0, ) 40 37(3) 2(-1,name) 38 40" },
        { "ref + ' ' + name", "2(-1,ref) 38 1(0, ) 33 2(-1,name) 38 33" },
        { "(@feature_type_name)", "2(-1,@feature_type_name) 39 38" },
        // Tabs, returns and line feeds separate like spaces.
        { "name:en\t;\r\nref", "2(-1,name:en) 35(1) 2(-1,ref) 38" },
        // The list ends at a ";" followed by a string, a "+" or a style.
        { "a;'x'", "2(-1,a) 38 37(2) 1(0,x) 40" },
        { "'it''s'", "1(0,it) 37(2) 1(0,s) 40" },
        { "'say \\'hi\\''", "1(0,say 'hi') " },
        };
    for (const Case& c: cases)
        {
        // Trailing spaces in the expected listing are trimmed, so "1(0,say 'hi') " is compared
        // without its final space.
        std::string want = c.listing;
        while (!want.empty() && want.back() == ' ')
            want.pop_back();
        EXPECT_EQ(Listing(Compile(c.text)), want) << c.text;
        }
    }

TEST(LabelExpression, RunAgainstAttributes)
    {
    // The dictionaries hold fewer and fewer attributes, so the same expression shows which
    // alternative wins. For example, "name:en;name;ref" against some has no name:en, falls to name
    // and yields "Name". Against none, every alternative fails and the result is empty.
    const Attributes all { { "$", "Label" }, { "name:en", "English" }, { "name", "Name" }, { "ref", "A1" } };
    const Attributes some { { "name", "Name" }, { "ref", "A1" } };
    const Attributes bare { { "ref", "A1" } };
    const Attributes none { };
    // attributes refers to the named dictionaries above, which outlive the array.
    struct Case { const char* text; const Attributes& attributes; const char16_t* want; };
    const Case cases[] =
        {
        { "name:en;name;ref", all, u"English" },
        { "name:en;name;ref", some, u"Name" },
        { "name:en;name;ref", bare, u"A1" },
        { "name:en;name;ref", none, u"" },
        { ";ref", all, u"Label" },
        { ";ref", some, u"A1" },
        // Items next to each other: all or nothing.
        { "ref ' ' name", some, u"A1 Name" },
        { "ref ' ' name", bare, u"" },
        // Parts joined by "+": whatever is there.
        { "ref + ' ' + name", some, u"A1 Name" },
        { "ref + ' ' + name", bare, u"A1 " },
        // A text already produced by an earlier list is not repeated.
        { "name + ' ' + name;ref", some, u"Name " },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Evaluated(Compile(c.text), c.attributes), std::u16string(c.want)) << c.text;
    }

TEST(LabelExpression, StyleCommands)
    {
    LabelExpressionCompileContext context;
    // With scale 2 and a base font of 20, the expectations can be traced: 10pt times 2 gives a
    // font size of 20, and 10% padding of the base 20 gives 2.
    context.scale = 2;
    context.baseFont.instance.SetToSize(20);
    const RpnExpression boxed = Compile("{[font-size:10pt;background-color:yellow;padding:10%}ref{]}", &context);
    ASSERT_EQ(context.boxStyles.size(), 1u);
    ASSERT_EQ(context.fonts.size(), 1u);
    EXPECT_EQ(context.fonts[0].instance.size, 20);      // 10pt at 2 pixels a point
    EXPECT_EQ(context.boxStyles[0].backgroundColor, Color(0xFF00FFFF));
    EXPECT_EQ(context.boxStyles[0].padding, 2);          // 10 % of the base font's 20 pixels
    EXPECT_EQ(Evaluated(boxed, Attributes { { "ref", "A1" } }), std::u16string(u"\uF400\uF000A1\uF7FF"));
    // With ref missing, the whole boxed item yields nothing, not even its box or font marks.
    EXPECT_EQ(Evaluated(boxed, Attributes { }), u"");

    // Every command makes a new font from the base font; the minus form writes its mark first.
    const RpnExpression plain = Compile("{font-weight:bold}name + {-}ref", &context);
    // The context already holds the font from the boxed compile, so this compile's two commands
    // bring the count to 3 and take indices 1 and 2. There is no "{[" here, so the box style count
    // stays at 1.
    ASSERT_EQ(context.fonts.size(), 3u);
    EXPECT_EQ(context.fonts[1].style, KFontStyleBold);
    EXPECT_EQ(context.fonts[2].style, 0u);
    EXPECT_EQ(context.boxStyles.size(), 1u);
    EXPECT_EQ(Evaluated(plain, Attributes { { "name", "N" }, { "ref", "R" } }), std::u16string(u"\uF001N\uF800\uF002R"));
    // The font character goes with the empty name.
    EXPECT_EQ(Evaluated(plain, Attributes { { "ref", "R" } }), std::u16string(u"\uF800\uF002R"));

    // Boxes nest.
    const RpnExpression nested = Compile("{[border-width:1}a {[margin:2}b{]}{]}", &context);
    // Each "{[" adds one box style, so the count goes from 1 to 3.
    EXPECT_EQ(context.boxStyles.size(), 3u);
    EXPECT_EQ(Evaluated(nested, Attributes { { "a", "A" }, { "b", "B" } }),
              std::u16string(u"\uF401\uF003A\uF402\uF004B\uF7FF\uF7FF"));
    }

TEST(LabelExpression, BlendStyleColours)
    {
    // In the expectations below, the blend style's colours replace those named in the commands:
    // white becomes mainColor, black becomes borderColor, and #808080 becomes textColor.
    BlendStyle night;
    night.mainColor = Color(0xFF000000);
    night.borderColor = Color(0xFF0000FF);
    night.textColor = Color(0xFFFFFFFF);
    LabelExpressionCompileContext context;
    context.blendStyle = &night;
    Compile("{[background-color:white;border-color:black;text-color:#808080}x{]}{font-style:italic}y", &context);
    ASSERT_EQ(context.fonts.size(), 2u);
    EXPECT_EQ(context.boxStyles[0].backgroundColor, Color(0xFF000000));
    EXPECT_EQ(context.boxStyles[0].borderColor, Color(0xFF0000FF));
    EXPECT_EQ(context.fonts[0].color, Color(0xFFFFFFFF));
    // A font without a colour stays without one.
    EXPECT_EQ(context.fonts[1].color, Color());
    }

TEST(LabelExpression, Failures)
    {
    struct Case { const char* text; uint32_t code; };
    const Case cases[] =
        {
        { "'open", KErrorCorrupt },
        { "ref +", KErrorCorrupt },
        { "{", KErrorCorrupt },
        { "(1 + ", KErrorCorrupt },
        { "(1 2)", KErrorCorrupt },
        { "name {]}", KErrorCorrupt },
        { "{]}", KErrorCorrupt },
        { "{font-size}x", KErrorCorrupt },
        };
    // Each malformed text throws KErrorCorrupt rather than compiling partially.
    for (const Case& c: cases)
        EXPECT_EQ(FailureOf(c.text), c.code) << c.text;

    LabelExpressionCompileContext context;
    // With fonts full, a text with no style command still compiles, because it needs no new font.
    // One command goes over the limit.
    context.fonts.resize(LabelExpressionCompileContext::KMaxFonts);
    EXPECT_EQ(FailureOf("name", &context), KErrorNone);
    EXPECT_EQ(FailureOf("{font-weight:bold}name", &context), KErrorTooManyFonts);
    // One font slot is freed, so the box-style command below fails on its own limit instead.
    context.fonts.pop_back();
    context.boxStyles.resize(LabelExpressionCompileContext::KMaxBoxStyles);
    EXPECT_EQ(FailureOf("{[width:5}name{]}", &context), KErrorTooManyBoxStyles);
    // What was added before a failure stays.
    EXPECT_EQ(FailureOf("{a:b}{c:d}", &context), KErrorTooManyFonts);
    // However many fonts were added before the throw, the count ends at KMaxFonts, not below it.
    EXPECT_EQ(context.fonts.size(), LabelExpressionCompileContext::KMaxFonts);
    }

TEST(LabelExpression, Tokens)
    {
    // The expected tokens show the tokenizer's rules. A leading ";" yields an empty token before
    // it, quoted strings keep their quotes, and each style command stays a single token with its
    // braces.
    const std::vector<String> tokens = ExpressionEvaluator::TokenizeLabelExpression(String(";name:en + '(x)' (a + 'b') {[w:1}ref{]}"));
    std::vector<std::string> texts;
    for (const String& token: tokens)
        texts.push_back(token.CreateUtf8String());
    EXPECT_EQ(texts, (std::vector<std::string> { "", ";", "name:en", "+", "'(x)'", "(", "a", "+", "'b'", ")", "{[w:1}", "ref", "{]}" }));
    // A closing bracket with no opening one throws.
    EXPECT_THROW(ExpressionEvaluator::TokenizeLabelExpression(String(") a")), Result);
    // A bracket inside a word belongs to it.
    EXPECT_EQ(ExpressionEvaluator::TokenizeLabelExpression(String("a)")).size(), 1u);
    }
