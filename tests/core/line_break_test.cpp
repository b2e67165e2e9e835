#include <string>

#include <gtest/gtest.h>

#include "core/string.h"

using namespace HalvorineCore;

TEST(LineBreakTest, IsLineBreak)
    {
    struct Case { const char16_t* text; unsigned position; bool want; };
    const Case cases[] =
        {
        { u"ab cd", 0, false },
        { u"ab cd", 1, false },
        { u"ab cd", 2, true },            // before the space
        { u"ab cd", 3, false },           // not after it
        { u"ab cd", 5, true },            // the end
        { u"ab cd", 6, false },           // beyond the end
        { u"", 0, false },
        { u"a-b", 2, true },
        { u"a\nb", 2, true },
        { u"a\u2028b", 2, true },
        { u"a\u2029b", 2, true },
        { u"a,b", 2, false },
        { u"\u4E2D\u6587", 1, true },     // between two ideographs
        { u"\u4E2D\u3002", 1, false },    // before an ideographic full stop
        { u"\u4E2D\u3001", 1, false },
        { u"\u4E2D\uFE10", 1, false },
        { u"\u4E2D\uFE11", 1, false },
        { u"\u4E2D\uFE12", 1, false },
        { u"\u4E2D\uFE50", 1, false },
        { u"\u4E2D\uFE52", 1, false },
        { u"\u4E2D\uFF0C", 1, false },    // fullwidth comma
        { u"\u4E2D\uFF0E", 1, false },    // fullwidth full stop
        { u"\u4E2D\uFF61", 1, false },    // halfwidth full stop
        { u"\u4E2D\uFF64", 1, false },    // halfwidth comma
        { u"\u4E2D\uFE0C", 1, true },     // a variation selector: not in the list
        { u"\u4E2D\uFE61", 1, true },     // small asterisk: not in the list
        { u"\u4E2D\uFE64", 1, true },     // small less-than sign: not in the list
        { u"\u4E2D \u6587", 1, true },    // a space wins over the CJK rules
        { u"a\u4E2D", 1, true },          // Latin before CJK
        { u"\u4E2Da", 1, true },          // CJK before Latin
        { u"a\u3000", 1, false },         // U+3000 itself is not above U+3000
        { u"\u300C\u4E2D\u300D", 1, false }, // after an opening bracket (Ps)
        { u"\u300C\u4E2D\u300D", 2, false }, // before a closing bracket (Pe)
        { u"(\u4E2D)", 1, false },        // ASCII brackets are Ps and Pe too
        { u"(\u4E2D)", 2, false },
        { u"\u3042\u3044", 1, true },     // after Hiragana
        { u"\u30A2\u30A4", 1, true },     // after Katakana
        { u"\u30A1\u30A4", 1, false },    // not after small Katakana a
        { u"\u30FB\u4E2D", 1, false },    // not after the Katakana middle dot
        { u"\u3400\u4E2D", 1, true },     // extension A
        { u"\u4DC0\u4E2D", 1, false },    // a hexagram symbol
        { u"\uF900\u4E2D", 1, true },     // a compatibility ideograph
        { u"\uAC00\uAC01", 1, false },    // Hangul syllables
        { u"\uFF21\u4E2D", 1, false },    // after a fullwidth letter
        { u"\u2E80a", 1, true },          // a CJK radical counts as non-CJK for breaking after it
        { u"\u2E7Fa", 1, false },         // below the CJK range
        { u"a\U0001F600", 1, true },      // before a surrogate pair
        { u"a\U0001F600", 2, false },     // never inside one
        { u"\u4E2D\U00020000", 2, false },
        };
    for (const Case& c : cases)
        {
        const String text(c.text);
        EXPECT_EQ(text.IsLineBreak(c.position), c.want) << text.CreateUtf8String() << " at " << c.position;
        }
    }

TEST(LineBreakTest, SearchBackwardAndForward)
    {
    const String text(u"ab cd ef");
    struct Case { unsigned position; unsigned before; unsigned after; };
    const Case cases[] =
        {
        { 0, KNotFound, 2 },
        { 1, KNotFound, 2 },
        { 2, 2, 2 },
        { 4, 2, 5 },
        { 6, 5, 8 },
        { 8, 8, 8 },
        { 9, 8, KNotFound },
        { KNotFound, 8, KNotFound },
        };
    for (const Case& c : cases)
        {
        EXPECT_EQ(text.LineBreakBefore(c.position), c.before) << c.position;
        EXPECT_EQ(text.LineBreakAfter(c.position), c.after) << c.position;
        }

    const String empty;
    EXPECT_EQ(empty.LineBreakBefore(0), KNotFound);
    EXPECT_EQ(empty.LineBreakAfter(0), KNotFound);
    }
