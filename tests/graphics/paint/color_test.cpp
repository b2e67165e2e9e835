/*
 * Tests a colour packed into one 32-bit word, with red in the low byte and alpha in the high byte,
 * and the lookup of blend styles by layer name. Parsing text gives both the colour and the number
 * of characters used, checked against tables of names, hexadecimal forms and "+amount colour"
 * mixes. The named colours are also checked against Pillow's table, read from a Python subprocess.
 * Alpha combining, premultiplying and blending are checked with worked values, and the style set
 * by first-match lookup.
 */
#include "graphics/paint/color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "core/string.h"
#include "graphics/paint/blend_style.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The outcome of one parse: the colour left in the object and the count of characters Set reported
// using.
struct Parsed
    {
    uint32_t colour;
    unsigned used;
    };

// Starts from 0x12345678 rather than a default colour; no case expects that word back, so each
// case shows that Set replaces the value.
Parsed Parse(const char* text)
    {
    Color c(0x12345678);
    const unsigned used = c.Set(String(text));
    return Parsed { c.Value(), used };
    }

} // namespace

// 0x80FF2010 splits as alpha 0x80, blue 0xFF, green 0x20 and red 0x10, so FromRgba takes its
// arguments in the reverse of the word's byte order.
TEST(ColorTest, ChannelsSitInTheWordAsAlphaBlueGreenRed)
    {
    const Color c(0x80FF2010);
    EXPECT_EQ(c.Red(), 0x10);
    EXPECT_EQ(c.Green(), 0x20);
    EXPECT_EQ(c.Blue(), 0xFF);
    EXPECT_EQ(c.Alpha(), 0x80);
    EXPECT_EQ(Color::FromRgba(0x10, 0x20, 0xFF, 0x80), c);
    EXPECT_EQ(Color().Value(), 0u);
    }

TEST(ColorTest, TextGivesTheColourAndTheUnitsUsed)
    {
    struct Case { const char* text; uint32_t colour; unsigned used; };
    // Amounts up to 1 are fractions of 255 and larger ones are taken as they stand: 0.5 and the
    // default both give 128, while 1 and 255 both give all of the second colour.
    const Case cases[] =
        {
        { "", 0, 0 },
        { "black", 0xFF000000, 5 },
        { "none", 0, 4 },
        { "transparent", 0, 11 },
        { "red", 0xFF0000FF, 3 },
        { "grey", 0xFF808080, 4 },
        { "gray", 0xFF808080, 4 },
        { "ncsblue", 0xFFBD8700, 7 },
        { "ncsyellow", 0xFF00D3FF, 9 },
        { "Red", 0xFF000000, 0 },               // names are lower case only
        { "reds", 0xFF000000, 0 },              // the whole run of letters is looked up
        { "#F80", 0xFF0088FF, 4 },
        { "#f80c", 0xCC0088FF, 5 },
        { "#ff8800", 0xFF0088FF, 7 },
        { "#ff880080", 0x800088FF, 9 },
        { "#12345", 0xFF000000, 0 },
        { "#1234567", 0xFF000000, 0 },
        { "#", 0xFF000000, 0 },
        { "#123456789", 0xFF000000, 9 },        // eight digits, then a 9 where only + may stand
        { "red+blue", 0xFF81007F, 8 },          // amount 128
        { "red+0.5blue", 0xFF81007F, 11 },
        { "red+1blue", 0xFFFF0000, 9 },
        { "red+255blue", 0xFFFF0000, 11 },
        { "red+0blue", 0xFF0000FF, 9 },
        { "red+-3blue", 0xFF0000FF, 10 },       // the amount clamps to 0
        { "red+200blue", 0xFFC90037, 11 },
        { "red+1.5blue", 0xFF0300FD, 11 },      // 1.5 rounds to 2 on the 0 to 255 scale
        { "red+0.5blue+0.5#00ff00", 0xFF408140, 22 },
        { "red+", 0xFF000000, 3 },
        { "red+0.5", 0xFF000000, 3 },
        { "red blue", 0xFF000000, 3 },
        { "red+0.5bleu", 0xFF000000, 3 },
        { "red+0.5blue+", 0xFF000000, 11 },
        { "white+0.25#00000000", 0xBFBFBFBF, 19 },
        };
    for (const Case& c: cases)
        {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.colour, c.colour) << c.text;
        EXPECT_EQ(p.used, c.used) << c.text;
        }
    // The constructor starts from opaque black.
    EXPECT_EQ(Color(String("#0000")).Value(), 0u);
    // An unknown name leaves the constructor's opaque black, while "#0000" is a full four-digit
    // form whose alpha is 0.
    EXPECT_EQ(Color(String("bogus")).Value(), 0xFF000000u);
    }

// Worked through for 0.75: green gives (135 * 64 + 255) / 256 = 34 (0x22) and blue gives (189 * 64
// + 255) / 256 = 48 (0x30), matching 0xFF302200.
TEST(ColorTest, NightColourMixesThreeQuartersOfBlackIntoBlue)
    {
    // ncsblue is 0, 135, 189: each channel becomes 0 + floor((c * 64 + 255) / 256).
    EXPECT_EQ(Color(String("ncsblue+0.75black")).Value(), 0xFF302200u);
    }

// Needs /usr/bin/python3 with Pillow installed; each of the 147 names must parse to Pillow's value
// and use the whole name.
TEST(ColorTest, NamedColoursMatchTheStandardTable)
    {
    // Pillow's table of CSS colour names, less the one that came after SVG 1.1.
    const std::string script =
        "from PIL import ImageColor\n"
        "for name, value in sorted(ImageColor.colormap.items()):\n"
        "    if name != 'rebeccapurple':\n"
        "        r, g, b = ImageColor.getrgb(value)\n"
        "        print(name, r, g, b)\n";
    const TemporaryFile file(script);
    ASSERT_TRUE(file.Ok());
    int status = -1;
    std::istringstream lines(RunCommand("/usr/bin/python3 " + file.Path(), &status));
    ASSERT_EQ(status, 0);
    unsigned count = 0;
    std::string name;
    unsigned r, g, b;
    // Reads name, red, green and blue fields until the output runs out, counting the names
    // checked.
    while (lines >> name >> r >> g >> b)
        {
        const Parsed p = Parse(name.c_str());
        EXPECT_EQ(p.colour, Color::FromRgba(uint8_t(r), uint8_t(g), uint8_t(b), 255).Value()) << name;
        EXPECT_EQ(p.used, name.size()) << name;
        count++;
        }
    EXPECT_EQ(count, 147u);
    }

TEST(ColorTest, Arithmetic)
    {
    Color c(0x80FF8040);
    c.CombineAlpha(255);
    EXPECT_EQ(c.Value(), 0x80FF8040u);
    c.CombineAlpha(128);
    EXPECT_EQ(c.Value(), 0x40FF8040u);      // (128 * 128 + 255) >> 8 = 64
    c.CombineAlpha(0);
    EXPECT_EQ(c.Value(), 0x00FF8040u);
    Color opaque(0xFFFFFFFF);
    opaque.CombineAlpha(255);
    EXPECT_EQ(opaque.Value(), 0xFFFFFFFFu);

    EXPECT_EQ(Color(0xFF123456).PremultiplyAlpha().Value(), 0xFF123456u);
    EXPECT_EQ(Color(0x00FFFFFF).PremultiplyAlpha().Value(), 0u);
    // With alpha 128 each channel becomes (c * 128 + 255) >> 8, so 0xFF, 0x80 and 0x40 become
    // 0x80, 0x40 and 0x20.
    EXPECT_EQ(Color(0x80FF8040).PremultiplyAlpha().Value(), 0x80804020u);

    // Blend by a fraction moves all four channels; the arithmetic wraps as the bytes do.
    struct Case { uint32_t colour; uint32_t other; int amount; uint32_t want; };
    // The amount is clamped to the range 0 to 255, and the last case shows the rounding: (255 * 1
    // + 255) >> 8 = 1 in every channel.
    const Case cases[] =
        {
        { 0xFF0000FF, 0x00FF0000, 0, 0xFF0000FF },
        { 0xFF0000FF, 0x00FF0000, -7, 0xFF0000FF },
        { 0xFF0000FF, 0x00FF0000, 255, 0x00FF0000 },
        { 0xFF0000FF, 0x00FF0000, 300, 0x00FF0000 },
        { 0xFF0000FF, 0x00FF0000, 128, 0x80800080 },
        { 0x00000000, 0xFFFFFFFF, 1, 0x01010101 },
        };
    for (const Case& k: cases)
        {
        Color x(k.colour);
        x.Blend(Color(k.other), k.amount);
        EXPECT_EQ(x.Value(), k.want) << std::hex << k.colour << " " << k.other << " " << std::dec << k.amount;
        }

    // Blend by the other's own alpha keeps this colour's alpha.
    Color base(0x80102030);
    // Another colour with alpha 0 adds nothing, and a base with alpha 0 is left as it is even
    // under opaque white.
    base.Blend(Color(0x00FFFFFF));
    EXPECT_EQ(base.Value(), 0x80102030u);
    Color clear(0x00102030);
    clear.Blend(Color(0xFFFFFFFF));
    EXPECT_EQ(clear.Value(), 0x00102030u);
    base.Blend(Color(0xFFAABBCC));
    EXPECT_EQ(base.Value(), 0x80AABBCCu);
    Color half(0xFF000000);
    half.Blend(Color(0x80FF8000));
    EXPECT_EQ(half.Value(), 0xFF804000u);   // (255 * 128 + 255) >> 8 = 128, (128 * 128 + 255) >> 8 = 64
    }

// Patterns are comma-separated parts and empty parts are skipped. "road/" matches "road" and names
// under "road/" but not "road2", and "rail*" matches by prefix. The empty pattern of the first
// entry matches nothing.
TEST(BlendStyleTest, FindStyleTakesTheFirstEntryWithAMatchingPattern)
    {
    BlendStyleSet set;
    EXPECT_EQ(set.FindStyle(String("road/major")), nullptr);
    set.push_back(BlendStyle { String(""), 1, 0, 0, 0, 0 });
    set.push_back(BlendStyle { String("water, road/"), 2, 0, 0, 0, 0 });
    set.push_back(BlendStyle { String("roads,,rail* "), 3, 0, 0, 0, 0 });
    set.push_back(BlendStyle { String("road/major"), 4, 0, 0, 0, 0 });

    struct Case { const char* layer; uint32_t main; };
    const Case cases[] =
        {
        { "road/major", 2 }, { "road", 2 }, { "water", 2 }, { "roads", 3 }, { "railway", 3 },
        { "road2", 0 }, { "", 0 }, { "wate", 0 },
        };
    for (const Case& c: cases)
        {
        const BlendStyle* style = set.FindStyle(String(c.layer));
        EXPECT_EQ(style ? style->mainColor.Value() : 0, c.main) << c.layer;
        }
    }
