/*
 * Tests two parsers of attribute text. ReadLabelPointAttribute reads "x,y" into a Point, and
 * ReadClipAttribute reads four numbers into a Rect. Each table gives a text, whether it must be
 * read, and the value wanted. Each output starts as a marker value, so a refused text must leave
 * its output untouched, with no partial write.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/attribute_numbers.h"

using namespace HalvorineCore;

TEST(AttributeNumbers, LabelPoints)
    {
    // The point wanted is only compared when the text is read; refused cases carry a default Point
    // that is never checked.
    struct Case { const char* text; bool read; Point want; };
    const Case cases[] = {
        { "120,-340", true, Point(120, -340) },
        { "120 -340", true, Point(120, -340) },         // any one separator
        { "+5,  6  ", true, Point(5, 6) },
        { "2147483647,-2147483648", true, Point(INT32_MAX, INT32_MIN) },
        { "2147483648,0", false, Point() },             // out of range: refused, not wrapped
        { "0,-2147483649", false, Point() },
        { "99999999999999999999,1", false, Point() },
        { "120", false, Point() },                      // no y
        { "120,", false, Point() },
        { "120,y", false, Point() },
        { "12,34,56", false, Point() },                 // text after y
        { "12,34abc", false, Point() },
        { "", false, Point() },
        { ",5", false, Point() },
        { "- 5,6", false, Point() },
    };
    for (const Case& c: cases)
        {
        // (-1, -1) is a value no accepted case yields, so the check below proves that a refused
        // text leaves the point unwritten.
        Point p(-1, -1);
        EXPECT_EQ(ReadLabelPointAttribute(String(c.text), p), c.read) << c.text;
        EXPECT_EQ(p, c.read ? c.want : Point(-1, -1)) << c.text;
        }
    }

TEST(AttributeNumbers, ClipRectangles)
    {
    struct Case { const char* text; bool read; Rect want; };
    const Case cases[] = {
        { "0,0,100,100", true, Rect(0, 0, 100, 100) },
        { " -5, -6, 7, 8 ", true, Rect(-5, -6, 7, 8) },
        { "10,20,5,6", true, Rect(10, 20, 5, 6) },      // read as written; an empty rectangle clips everything away
        { "0,0,100", false, Rect() },
        { "0,0,100,100,5", false, Rect() },
        { "0;0;100;100", false, Rect() },
        { "0,0,100,100x", false, Rect() },
        { "0,0,4294967296,100", false, Rect() },
        { "0,0,100,", false, Rect() },
        { "", false, Rect() },
    };
    for (const Case& c: cases)
        {
        // The marker Rect(1, 2, 3, 4) plays the same part as (-1, -1) above: a refused text must
        // not overwrite any of the four values, even when its leading numbers were valid.
        Rect r(1, 2, 3, 4);
        EXPECT_EQ(ReadClipAttribute(String(c.text), r), c.read) << c.text;
        EXPECT_EQ(r, c.read ? c.want : Rect(1, 2, 3, 4)) << c.text;
        }
    // Not ASCII digits: a full-width 1 is no digit.
    const std::u16string wide = u"\uFF11,2,3,4";
    Rect r;
    EXPECT_FALSE(ReadClipAttribute(Text(wide.data(), unsigned(wide.size())), r));
    }
