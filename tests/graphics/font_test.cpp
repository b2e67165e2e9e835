#include "graphics/font.h"

#include <gtest/gtest.h>

#include "core/string.h"

using namespace HalvorineCore;

TEST(Font, CanDrawTextOfItsCharactersAndPassesOverInvisibleOnes)
    {
    const Font font(String(u"abc \u00E9"));
    struct Case { const char16_t* text; bool want; };
    const Case cases[] =
        {
        { u"", true },
        { u"cab", true },
        { u"caf\u00E9", false },              // 'f' is missing
        { u"a\tb\u200Bc", true },            // controls and the zero-width space are passed over
        { u"a\u00ADb", true },               // soft hyphen: a format character the font lacks
        { u"a\u0524b", true },               // unassigned in Unicode 5.1
        { u"a\uF123b", true },               // a font-selection code
        { u"a\u0410", false },               // Cyrillic A, assigned and missing
        };
    for (const auto& c: cases)
        EXPECT_EQ(font.CanDrawText(Text(c.text)), c.want) << String(c.text).CreateUtf8String();
    EXPECT_FALSE(Font().CanDrawText(Text(u"a")));
    }
