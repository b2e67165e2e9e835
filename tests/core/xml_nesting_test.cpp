#include "core/xml_nesting.h"

#include <string>

#include <gtest/gtest.h>

#include "support/xml_parser_depth.h"

using namespace HalvorineCore;
using HalvorineTest::XmlParserDepth;

namespace {

std::string Repeated(const std::string& aText, int aCount)
    {
    std::string text;
    for (int i = 0; i < aCount; i++)
        text += aText;
    return text;
    }

} // namespace

// The scan reads tags as the parser does, so on every text the parser reads whole the two agree.
TEST(XmlNesting, AgreesWithTheParser)
    {
    struct Case { const char* text; unsigned want; };
    const Case cases[] =
        {
        { "", 0 },
        { "<a/>", 1 },
        { "<a></a>", 1 },
        { "\xEF\xBB\xBF<a><b><c/></b></a>", 3 },
        { "<a x='>' y=\"<b>\"><b></b></a>", 2 },
        { "<a><!-- <b> --><![CDATA[<c>]]><?pi <d> ?><b/></a>", 2 },
        { "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e '<b>'>]><a><b/></a>", 2 },
        { "<!DOCTYPE a [ [ ] > ] ><a><b></b></a>", 2 },
        { "<!ELEMENT a [><a><b></b></a>", 2 },
        // Text runs to the next '<'; a closing tag's name is not checked against the open one.
        { "<a> x > y <b>z</q></a >", 2 },
        { "<a><b></b><c><d></d></c></a>", 3 },
        { "<a\t\nx = 'v'\r/>", 1 },
        // Where the parser stops, the scan stops too.
        { "<a><b></b c></a>", 2 },
        { "<a/ ><b><c></c></b>", 0 },
        { "<a x=y><b></b></a>", 0 },
        { "<a><!-- <b>", 1 },
        };
    for (const Case& c: cases)
        {
        const std::string text(c.text);
        EXPECT_EQ(XmlNesting(text), c.want) << text;
        const int parsed = XmlParserDepth(text);
        if (parsed >= 0)
            EXPECT_EQ(unsigned(parsed), c.want) << text;
        }
    // A NUL ends the text for the parser.
    const std::string withNul("<a><b>\0<c><d></d></c></b></a>", 29);
    EXPECT_EQ(XmlNesting(withNul), 2u);
    EXPECT_EQ(XmlParserDepth(withNul), -1);
    }

// A quote the parser takes into a name must not be read as the start of a value that hides the
// tags after it, whatever comes between: the text is refused.
TEST(XmlNesting, QuotesInNamesAreRefused)
    {
    const std::string deep = Repeated("<x>", 100000);
    const std::string cases[] =
        {
        "<a\"b>" + deep + "<c\"d>",
        "<a'b>" + deep + "<c'd>",
        "<r><a b\"='1'>" + deep + "<c d\"='1'>",
        "<r><a \"b=\"1\">" + deep,
        "<a\"b><!-- \" -->" + deep,
        "<a\"b><![CDATA[\"]]><?pi \"?>" + deep + "<c\"d>",
        "<r><a<b>" + deep,
        };
    for (const std::string& text: cases)
        EXPECT_EQ(XmlNesting(text), KXmlStrangeName) << text.substr(0, 40);
    // Quotes in values, text, comments and closing tags are the document's own business.
    EXPECT_EQ(XmlNesting("<a b='\"' c=\"'\">\"'<!-- ' --><?p \" ?></a\"'>"), 1u);
    EXPECT_EQ(XmlNesting("<r>" + deep), 100001u);
    }
