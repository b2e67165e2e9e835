/*
 * Tests the key=value items that follow U+0000 separators in a String. Attribute reads one value,
 * FindStringAttrib locates one, SetAttribute writes or deletes one, and NextAttribute walks them
 * all. Each test runs a table of UTF-16 texts through one call and compares the resulting units.
 * The text before the first separator is the label, reached with the empty key. SetAttribute is
 * also run on a read-only Text view, on a fixed-size TextBuffer<16>, and with arguments that are
 * views into the string being changed.
 */
#include "core/string.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace HalvorineCore;
using namespace std::literals;

// In the texts below "\0" is the U+0000 that introduces each item.

namespace {

// Turns any MString into a std::u16string so results can be compared with EXPECT_EQ and printed on
// failure.
std::u16string Units(const MString& s) { return s.CreateUtf16String(); }

// Builds from an explicit length rather than a terminator, so the embedded U+0000 separators in
// the sv literals stay in the text.
String S(std::u16string_view s) { return String(s.data(), unsigned(s.size())); }

} // namespace

TEST(StringAttributes, Attribute)
    {
    // text is the whole attribute string and key the name looked up, empty for the label. want is
    // the expected value, empty where the key is missing.
    struct Case { std::u16string_view text; const char16_t* key; std::u16string_view want; };
    const Case cases[] =
        {
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"ref", u"A14"sv },
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"", u"Main Street"sv },
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"postcode", u"AB1 2CD"sv },
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"Ref", u""sv },
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"post", u""sv },
        { u"Main Street\0ref=A14\0postcode=AB1 2CD"sv, u"A14", u""sv },
        { u"\0a=1=2"sv, u"a", u"1=2"sv },
        { u"\0a=1=2"sv, u"", u""sv },
        { u"x\0flag\0b=2"sv, u"b", u"2"sv },
        { u"x\0\0a=1"sv, u"a", u"1"sv },                  // an empty item between
        { u"x\0a=1\0a=2"sv, u"a", u"1"sv },                // the first item counts
        { u""sv, u"", u""sv },
        { u""sv, u"ref", u""sv },
        };
    for (const Case& c: cases)
        {
        const String text = S(c.text);
        // The cases show a key must equal a whole item name, case included: "Ref", the beginning
        // "post" and the value "A14" all give nothing.
        Text value = text.Attribute(String(c.key));
        EXPECT_EQ(Units(value), std::u16string(c.want)) << text.CreateUtf8String() << " / " << String(c.key).CreateUtf8String();
        // A missing or empty value is expected as a Text with a null data pointer, not as a
        // zero-length view into the text.
        if (value.Length() == 0)
            {
            EXPECT_EQ(value.Data(), nullptr);
            }
        }
    }

TEST(StringAttributes, FindStringAttrib)
    {
    // The three offsets count units into text. For "x\0ref=A14" and "ref" they are 2 (after the
    // separator), 6 (after '=') and 9 (the end). An absent key gives the text length for all
    // three, as "ab" with key "ab" shows, since the label is never matched by a name.
    struct Case { std::u16string_view text; const char16_t* key; unsigned keyStart, valueStart, valueEnd; };
    const Case cases[] =
        {
        { u"x\0ref=A14"sv, u"ref", 2, 6, 9 },
        { u"x\0ref=A14"sv, u"", 0, 0, 1 },
        { u"x\0ref=A14"sv, u"zz", 9, 9, 9 },               // absent: the length
        { u"0123456789"sv, u"postcode", 0, 0, 0 },         // too short for the key with a value
        { u"x\0postcode"sv, u"postcode", 2, 10, 10 },      // ... but a bare key is still found
        { u"\0ab="sv, u"ab", 1, 4, 4 },
        { u"x\0flag\0b=2"sv, u"flag", 2, 6, 6 },
        { u"ab"sv, u"ab", 2, 2, 2 },
        };
    for (const Case& c: cases)
        {
        const String text = S(c.text);
        // Each out parameter starts at 99, so a case passes only if FindStringAttrib writes all
        // three.
        unsigned keyStart = 99, valueStart = 99, valueEnd = 99;
        text.FindStringAttrib(String(c.key), keyStart, valueStart, valueEnd);
        EXPECT_EQ(keyStart, c.keyStart) << text.CreateUtf8String();
        EXPECT_EQ(valueStart, c.valueStart) << text.CreateUtf8String();
        EXPECT_EQ(valueEnd, c.valueEnd) << text.CreateUtf8String();
        }
    }

TEST(StringAttributes, SetAttribute)
    {
    // value empty means delete the item, and key empty means the label. want is the whole expected
    // text afterwards.
    struct Case { std::u16string_view text; const char16_t* key; const char16_t* value; std::u16string_view want; };
    const Case cases[] =
        {
        { u"Main Street\0ref=A14"sv, u"ref", u"B1", u"Main Street\0ref=B1"sv },
        { u"Main Street\0ref=A14"sv, u"ref", u"", u"Main Street"sv },
        { u"Main Street\0ref=A14"sv, u"postcode", u"X", u"Main Street\0ref=A14\0postcode=X"sv },
        { u"Main Street\0ref=A14"sv, u"", u"High Street", u"High Street\0ref=A14"sv },
        { u"Main Street\0ref=A14"sv, u"", u"", u"\0ref=A14"sv },
        { u"Main Street\0ref=A14"sv, u"zz", u"", u"Main Street\0ref=A14"sv },
        { u"\0ref=A14"sv, u"", u"Label", u"Label\0ref=A14"sv },
        { u""sv, u"ref", u"A", u"\0ref=A"sv },
        { u""sv, u"", u"L", u"L"sv },
        { u"M\0a=1\0b=2\0c=3"sv, u"b", u"", u"M\0a=1\0c=3"sv },
        { u"M\0a=1\0a=2"sv, u"a", u"3", u"M\0a=3\0a=2"sv },
        // A key that is there with an empty value gets the value in its own item.
        { u"M\0ref=\0b=2"sv, u"ref", u"X", u"M\0ref=X\0b=2"sv },
        { u"M\0flag\0b=2"sv, u"flag", u"yes", u"M\0flag=yes\0b=2"sv },
        { u"M\0flag"sv, u"flag", u"yes", u"M\0flag=yes"sv },
        { u"\0ab="sv, u"ab", u"1", u"\0ab=1"sv },
        { u"x\0postcode"sv, u"postcode", u"X", u"x\0postcode=X"sv },
        // ... and deleting such an item removes it.
        { u"M\0flag\0b=2"sv, u"flag", u"", u"M\0b=2"sv },
        { u"M\0ref=\0b=2"sv, u"ref", u"", u"M\0b=2"sv },
        };
    for (const Case& c: cases)
        {
        String text = S(c.text);
        const String key(c.key), value(c.value);
        // The cases expect a new key to be appended as the last item, and only the first of
        // duplicate keys to change.
        text.SetAttribute(key, value);
        EXPECT_EQ(Units(text), std::u16string(c.want)) << S(c.text).CreateUtf8String() << " / " << key.CreateUtf8String();
        // Reading the key back must give the new value, or nothing after a named key is deleted. A
        // cleared label is not re-read.
        if (value.Length())
            {
            EXPECT_EQ(Units(text.Attribute(key)), Units(value));
            }
        else if (key.Length())
            {
            EXPECT_EQ(text.Attribute(key).Length(), 0u);
            }
        }
    }

TEST(StringAttributes, SetAttributeOnReadOnlyAndFixedText)
    {
    const std::u16string_view original = u"Main\0ref=A14"sv;           // 12 units
    Text view(original.data(), unsigned(original.size()));
    // A Text over borrowed units is expected to stay exactly as it was.
    view.SetAttribute(String("ref"), String("B"));
    EXPECT_EQ(Units(view), std::u16string(original));

    struct Case { const char16_t* key; const char16_t* value; std::u16string_view want; };
    const Case cases[] =
        {
        { u"ref", u"B12345678", u"Main\0ref=B123456"sv },                  // value cut to fit
        { u"pc", u"XYZ", u"Main\0ref=A14\0pc="sv },                        // key whole, value cut
        { u"postcode", u"X", u"Main\0ref=A14"sv },                         // the key itself would be cut: nothing
        { u"", u"Long label", u"Long lab\0ref=A14"sv },                    // the items are kept
        };
    for (const Case& c: cases)
        {
        // A fresh buffer is filled with the 12-unit original for each case, so the cases do not
        // build on each other. "Main\0ref=" is 9 units, which leaves 7 of 16 for the value and
        // gives "B123456". The label case keeps the 8 item units and cuts "Long label" to 8.
        TextBuffer<16> b(S(original));
        b.SetAttribute(String(c.key), String(c.value));
        EXPECT_EQ(Units(b), std::u16string(c.want)) << String(c.key).CreateUtf8String();
        }
    }

TEST(StringAttributes, SetAttributeFromViewsOfItself)
    {
    // Views into the text stay usable while it grows onto the heap.
    const std::u16string label(40, u'L');
    // The 40-unit label makes every set grow the text, so the key and value views passed in point
    // into storage the call may replace.
    String text = S(label + u"\0ref=A14\0name=ref2"s);
    text.SetAttribute(String("copy"), text.Attribute(String("ref")));
    EXPECT_EQ(Units(text.Attribute(String("copy"))), u"A14");
    // Both arguments come from the text: name's value "ref2" becomes a new key whose value is the
    // label.
    text.SetAttribute(text.Attribute(String("name")), text.Attribute(String("")));
    EXPECT_EQ(Units(text.Attribute(String("ref2"))), label);
    // ref already exists, so its A14 is replaced in place rather than appended, as the final
    // expected text shows.
    text.SetAttribute(String("ref"), text.Attribute(String("")));
    EXPECT_EQ(Units(text.Attribute(String("ref"))), label);
    EXPECT_EQ(Units(text), label + u"\0ref="s + label + u"\0name=ref2\0copy=A14\0ref2="s + label);
    }

TEST(StringAttributes, NextAttribute)
    {
    using Pair = std::pair<std::u16string, std::u16string>;
    struct Case { std::u16string_view text; std::vector<Pair> want; };
    const Case cases[] =
        {
        { u"x\0a=1\0b"sv, { { u"", u"x" }, { u"a", u"1" }, { u"b", u"" } } },
        { u""sv, { } },
        { u"\0a=1=2"sv, { { u"", u"" }, { u"a", u"1=2" } } },
        { u"x\0\0a"sv, { { u"", u"x" }, { u"", u"" }, { u"a", u"" } } },
        { u"label"sv, { { u"", u"label" } } },
        };
    for (const Case& c: cases)
        {
        const String text = S(c.text);
        std::vector<Pair> got;
        // position is the cursor that NextAttribute advances. Starting at 0 makes the label come
        // first, as a pair with an empty key.
        unsigned position = 0;
        Text key, value;
        while (text.NextAttribute(position, key, value))
            {
            got.emplace_back(Units(key), Units(value));
            // Stops a NextAttribute that never returns false from looping forever.
            ASSERT_LE(got.size(), 10u);
            }
        // Once it returns false, key and value are expected to be left empty. An empty text yields
        // no pairs at all, not one empty label.
        EXPECT_EQ(key.Length(), 0u);
        EXPECT_EQ(value.Length(), 0u);
        EXPECT_EQ(got, c.want) << text.CreateUtf8String();
        }
    }
