// The SVG value readers: lengths, opacities, colours and paints, number lists, style attributes,
// font and text-box declarations, transform lists and path data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/text_box.h"
#include "graphics/text/typeface.h"
#include "graphics/icons/svg_test_support.h"

using namespace HalvorineCore;
using HalvorineTest::TestAttributes;

namespace {

// A sentinel that no case expects as a real length, so a failed read and its expected value can be
// compared exactly rather than with a tolerance.
constexpr double KError = -999999;

/** The length read, or KError when reading throws KErrorCorrupt. */
double ReadDimension(const Svg::TDimensionParam& param, const char* text, unsigned* consumed = nullptr)
    {
    try
        {
        // Dimension fills consumed, when it is given, with how many characters of the text it
        // read.
        return Svg::Dimension(param, String(text), consumed);
        }
    catch (const Result& r)
        {
        // Any result code other than KErrorCorrupt fails the test, but KError is still returned so
        // the case loop goes on to the next case.
        EXPECT_EQ(uint32_t(r), KErrorCorrupt) << text;
        return KError;
        }
    }

// Builds a parameter that sets only these four fields. The reference is what a percentage is taken
// of: with 30, "50%" reads as 15.
Svg::TDimensionParam Param(bool units, bool percent, bool range = false, double reference = 0)
    {
    Svg::TDimensionParam param;
    param.unitsAllowed = units;
    param.percentAllowed = percent;
    param.rangeAllowed = range;
    param.reference = reference;
    return param;
    }

/** The outline as text: contours parted by "; ", points "x,y" with q or c after control points, z for closed. */
std::string Describe(const Outline& outline)
    {
    std::string text;
    for (unsigned i = 0; i < outline.Contours(); i++)
        {
        // The separator goes only between contours, so one contour has none and no contours give
        // an empty string.
        if (i)
            text += "; ";
        const Contour& contour = outline.ContourAt(i);
        for (unsigned p = 0; p < contour.Points(); p++)
            {
            const OutlinePoint point = contour.Point(p);
            if (p)
                text += ' ';
            // The expected strings, such as "10,10", show that outline coordinates are whole
            // numbers, so path values are rounded on the way in.
            text += std::to_string(point.x) + "," + std::to_string(point.y);
            if (point.type == PointType::KQuadraticControl)
                text += 'q';
            else if (point.type == PointType::KCubicControl)
                text += 'c';
            }
        // The z follows the last point, so a closed contour that returns to its start ends in "0,0
        // z".
        if (contour.Closed())
            text += " z";
        }
    return text;
    }

/** The path data read at a scale, described; "error" when it throws KErrorCorrupt. */
std::string ReadPath(const char* data, double scale = 1)
    {
    Outline outline;
    try
        {
        Svg::AppendPathToOutline(outline, String(data), scale);
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), KErrorCorrupt) << data;
        // The outline started empty, so this checks that a failing read adds no partial contour.
        EXPECT_EQ(outline.Contours(), 0u) << data;
        return "error";
        }
    return Describe(outline);
    }

} // namespace

TEST(SvgValues, Lengths)
    {
    // Units are allowed but percentages are refused. The cases show that 1in is 72, 1pt is 1, 1pc
    // is 12, 1em is 16 and 1ex is 4; values that overflow, such as 1e999, are errors.
    const Svg::TDimensionParam svg = Param(true, false);
    const Svg::TDimensionParam percent = Param(true, true, false, 30);
    // Without units, a number followed by anything reads as the number alone: "12abc" gives 12 and
    // "50%" gives 50.
    const Svg::TDimensionParam plain = Param(false, false);
    // A range text is a value, a lower bound and an optional upper bound. The value's size is held
    // between the bounds and its sign is kept: "-5, 10, 20" gives -10 and "25, 10, 20" gives 20. A
    // negative bound or a missing one is an error.
    const Svg::TDimensionParam range = Param(true, false, true);
    struct Case { const Svg::TDimensionParam* param; const char* text; double want; };
    const Case cases[] =
        {
        { &svg, "10", 10 }, { &svg, "10px", 10 }, { &svg, "10 px", 10 }, { &svg, "1in", 72 }, { &svg, "2em", 32 },
        { &svg, "2ex", 8 }, { &svg, "3pt", 3 }, { &svg, "1pc", 12 }, { &svg, "2.54cm", 72 }, { &svg, "25.4mm", 72 },
        { &svg, "-1.5e1", -15 }, { &svg, "50%", KError }, { &svg, "10ft", KError }, { &svg, "10pxx", KError },
        { &svg, "", KError }, { &svg, "px", KError }, { &svg, "1e999", KError }, { &svg, "-1e400px", KError },
        { &percent, "50%", 15 }, { &percent, "50 %", 15 }, { &percent, "2em", 32 },
        { &plain, "12abc", 12 }, { &plain, "50%", 50 },
        { &range, "5, 10, 20", 10 }, { &range, "25, 10, 20", 20 }, { &range, "-5, 10, 20", -10 },
        { &range, "5,10", 10 }, { &range, "50 , 10", 50 }, { &range, "5, -1", KError }, { &range, "5, 10, -1", KError },
        { &range, "5,", KError },
        };
    // Failures must equal KError exactly; other values are allowed rounding from unit conversion,
    // for example 2.54cm to 72.
    for (const Case& c: cases)
        {
        const double got = ReadDimension(*c.param, c.text);
        if (c.want == KError)
            EXPECT_EQ(got, KError) << c.text;
        else
            EXPECT_NEAR(got, c.want, 1e-9) << c.text;
        }

    // The points per pixel scale the absolute units only; the result is clamped; consumed counts what was read.
    Svg::TDimensionParam scaled = svg;
    // The factor scales absolute units only: 1in becomes 144, while 1em stays 16.
    scaled.pixelsPerPoint = 2;
    EXPECT_DOUBLE_EQ(ReadDimension(scaled, "1in"), 144);
    EXPECT_DOUBLE_EQ(ReadDimension(scaled, "1em"), 16);
    // The result is clamped after scaling: -5 becomes 0, and 1in, scaled to 144, becomes 100.
    scaled.minimum = 0;
    scaled.maximum = 100;
    EXPECT_DOUBLE_EQ(ReadDimension(scaled, "-5"), 0);
    EXPECT_DOUBLE_EQ(ReadDimension(scaled, "1in"), 100);
    unsigned consumed = 0;
    // Reading stops before the comma, so 4 characters of "10px, 5" are consumed.
    EXPECT_DOUBLE_EQ(ReadDimension(svg, "10px, 5", &consumed), 10);
    EXPECT_EQ(consumed, 4u);
    // A range consumes its whole text, all 9 characters.
    EXPECT_DOUBLE_EQ(ReadDimension(range, "5, 10, 20", &consumed), 10);
    EXPECT_EQ(consumed, 9u);
    }

TEST(SvgValues, RampFeetUnits)
    {
    // The converter reads the "ft-height" unit. The cases give 15 at 0 feet, rising by 10 for each
    // 1000 feet; 195 at both 18099 and 18100; 255 at 40000 and beyond; and 1 for negative heights.
    Svg::TRampFeetUnitConverter converter;
    Svg::TDimensionParam param;
    param.unitConverter = &converter;
    struct Case { const char* text; double want; };
    const Case cases[] =
        {
        { "0ft-height", 15 }, { "1000ft-height", 25 }, { "2000ft-height", 35 }, { "18099ft-height", 195 },
        { "18100ft-height", 195 }, { "40000ft-height", 255 }, { "-2000ft-height", 1 }, { "1e30ft-height", 255 },
        { "7", 7 }, { "7ft", KError }, { "7m-height", KError },
        };
    // Exact comparison, because the converted values are whole and a failure is KError. A plain
    // number passes through unchanged, while "ft" alone and other "-height" units are errors.
    for (const Case& c: cases)
        EXPECT_EQ(ReadDimension(param, c.text), c.want) << c.text;
    }

TEST(SvgValues, Opacities)
    {
    struct Case { const char* text; int want; };
    // An opacity maps to 0 ... 255 and is clamped. 0.5 gives 128, so 127.5 is rounded up;
    // percentages work the same way.
    const Case cases[] = { { "0.5", 128 }, { "50%", 128 }, { "1", 255 }, { "2", 255 }, { "150%", 255 }, { "-1", 0 }, { "0", 0 } };
    for (const Case& c: cases)
        EXPECT_EQ(Svg::Opacity(String(c.text)), c.want) << c.text;
    // Empty text, a word and an overflowing number throw rather than giving 0.
    for (const char* bad: { "", "half", "1e999" })
        EXPECT_THROW(Svg::Opacity(String(bad)), Result) << bad;
    }

TEST(SvgValues, ColoursAndPaints)
    {
    struct Case { const char* text; uint32_t want; };
    // Colours are packed with alpha in the top byte and red in the lowest, so red is 0xFF0000FF
    // and "#ff000080" is 0x800000FF. rgb percentages and out-of-range channels are scaled and
    // clamped. "none", "transparent" and empty text give 0, while malformed text gives opaque
    // black.
    const Case cases[] =
        {
        { "red", 0xFF0000FF }, { "#00ff00", 0xFF00FF00 }, { " #fff ", 0xFFFFFFFF }, { "#ff000080", 0x800000FF },
        { "rgb(255, 0, 0)", 0xFF0000FF }, { "rgb(0,128,255)", 0xFFFF8000 }, { "rgb(100%, 50%, 0%)", 0xFF0080FF },
        { "rgb(300,-5,0)", 0xFF0000FF }, { "none", 0 }, { "", 0 }, { "transparent", 0 },
        { "rgb(1,2)", 0xFF000000 }, { "rgb(1,2,3,4)", 0xFF000000 }, { "rgb(1 2 3)", 0xFF000000 }, { "bogus", 0xFF000000 },
        };
    for (const Case& c: cases)
        {
        EXPECT_EQ(Svg::ColorValue(String(c.text)).Value(), c.want) << c.text;
        // Without a server list, a paint is just its colour, and it must agree with ColorValue
        // case by case.
        const HalvorineCore::Paint paint = Svg::Paint(String(c.text), nullptr, nullptr);
        EXPECT_EQ(paint.color.Value(), c.want) << c.text;
        EXPECT_FALSE(paint.server) << c.text;
        }

    // A server named by url(#id) is found by its id; a name found nowhere gives opaque black.
    auto gradient = std::make_shared<CRampGradient>();
    gradient->id = String("ramp");
    // The null first entry must be passed over when the list is searched by id.
    const std::vector<std::shared_ptr<PaintServer>> servers { nullptr, gradient };
    const HalvorineCore::Paint found = Svg::Paint(String("url(#ramp)"), &servers, nullptr);
    EXPECT_EQ(found.server, gradient);
    // A paint that uses a server still carries opaque black as its colour.
    EXPECT_EQ(found.color.Value(), 0xFF000000u);
    const HalvorineCore::Paint missing = Svg::Paint(String("url(#other)"), &servers, nullptr);
    EXPECT_FALSE(missing.server);
    EXPECT_EQ(missing.color.Value(), 0xFF000000u);
    }

TEST(SvgValues, NumberLists)
    {
    struct Case { const char* text; std::vector<double> want; bool error; };
    const Case cases[] =
        {
        { "4 2", { 4, 2 }, false }, { "4,2", { 4, 2 }, false }, { "1, 2 3", { 1, 2, 3 }, false }, { " 1,\t2\n", { 1, 2 }, false },
        { "1,", { 1 }, false }, { "", {}, false }, { ",1", {}, true }, { "1,,2", { 1 }, true }, { "1-2", {}, true },
        { "1 x", { 1 }, true }, { "1 1e999", { 1 }, true },
        };
    // Numbers are appended as they are read, so the ones before an error stay: "1,,2" leaves {1}.
    // A trailing comma is accepted but a leading one is not, and "1-2" is an error.
    for (const Case& c: cases)
        {
        std::vector<double> numbers;
        bool error = false;
        try
            {
            Svg::AppendNumberListToArray(numbers, String(c.text));
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), KErrorCorrupt);
            error = true;
            }
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(numbers, c.want) << c.text;
        }
    // NumberArray returns the list instead of appending to one.
    EXPECT_EQ(Svg::NumberArray(String("0 0 16 16")), (std::vector<double> { 0, 0, 16, 16 }));
    }

TEST(SvgValues, StyleAttributes)
    {
    struct Case { const char* text; std::vector<std::string> want; bool error; };
    // The output is flat: name, then value, for each declaration. Space around names and values is
    // trimmed, but space inside a value, as in "Sans Bold", is kept. "a: " gives an empty value,
    // yet "fill:" is an error.
    const Case cases[] =
        {
        { "fill:red", { "fill", "red" }, false },
        { "fill:red; stroke : blue ;", { "fill", "red", "stroke", "blue" }, false },
        { "font-family:Sans Bold;fill:url(#a)", { "font-family", "Sans Bold", "fill", "url(#a)" }, false },
        { "fill:red; ", { "fill", "red" }, false },
        { "", {}, false }, { "  ", {}, false }, { "a: ", { "a", "" }, false },
        { "fill", {}, true }, { ":red", {}, true }, { "fill:", {}, true }, { "a:b;;c:d", { "a", "b" }, true },
        { "a:b:c", {}, true }, { "a:b c:d", {}, true }, { ";a:b", {}, true },
        };
    for (const Case& c: cases)
        {
        const String style(c.text);
        std::vector<Text> out;
        bool error = false;
        try
            {
            Svg::ParseStyleAttrib(out, style);
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), KErrorCorrupt);
            error = true;
            }
        EXPECT_EQ(error, c.error) << c.text;
        // On error the output is not checked, so what a failing parse leaves in it is not fixed by
        // these tests.
        if (error)
            continue;
        std::vector<std::string> got;
        for (const Text& t: out)
            got.push_back(t.CreateUtf8String());
        EXPECT_EQ(got, c.want) << c.text;
        }
    }

TEST(SvgValues, FontDeclarations)
    {
    Svg::TDimensionParam param;
    param.percentAllowed = true;
    param.reference = 30;

    FontSpec font;
    // A generic family sets a style flag and leaves the family name empty. Oblique counts as
    // italic, 2em is 32, and the unrelated x attribute is ignored.
    Svg::Font(font, TestAttributes { { "font-family", "serif" }, { "font-weight", "bold" }, { "font-style", "oblique" },
                                     { "font-size", "2em" }, { "x", "4" } }, param);
    EXPECT_EQ(font.style, KFontStyleSerif | KFontStyleBold | KFontStyleItalic);
    EXPECT_EQ(font.instance.size, 32);
    EXPECT_EQ(font.instance.transform, AffineTransform());
    EXPECT_EQ(font.family.Length(), 0u);

    // A later declaration wins, in the style attribute or after it; flags are cleared by their opposites.
    Svg::Font(font, TestAttributes { { "style", "font-family: Cantarell; font-weight: normal; font-size: 50%" },
                                     { "font-style", "normal" }, { "font-family", "sans-serif" }, { "text-color", "#00f" } }, param);
    EXPECT_EQ(font.family, String("Cantarell"));
    EXPECT_EQ(font.style, 0u);
    EXPECT_EQ(font.instance.size, 15);
    EXPECT_EQ(font.color.Value(), 0xFFFF0000u);

    // A stretch widens the glyphs before the transform turns them; a new size starts the transform
    // again; sizes are held to 1 ... 10,000 as floats.
    Svg::Font(font, String("font-stretch: condensed"), param);
    // Condensed sets the horizontal factor to 4/6.
    EXPECT_DOUBLE_EQ(font.instance.transform.a, 4.0 / 6);
    font.instance.transform.Rotate(std::acos(-1.0) / 2);
    // The expansion of 8/6 goes in front of the 90 degree turn, so a unit x vector is stretched by
    // 4/6 * 8/6 and then ends up on the y axis.
    Svg::Font(font, String("font-stretch: expanded"), param);
    Point2<double> unitX(1, 0);
    font.instance.transform.Transform(unitX);
    EXPECT_NEAR(unitX.x, 0, 1e-12);
    EXPECT_NEAR(std::fabs(unitX.y), 4.0 / 6 * 8 / 6, 1e-12);
    // Because a size is given, the transform starts again and ultra-expanded leaves a factor of 2.
    // The cases also show that weight 700 sets no bold flag here and that cursive replaces the
    // other style flags.
    Svg::Font(font, String("font-size: 13.3; font-stretch: ultra-expanded; font-weight: 700; font-family: cursive"), param);
    // The size is kept at float precision, so 13.3 reads back as 13.3f widened to double.
    EXPECT_EQ(font.instance.size, double(13.3f));
    EXPECT_EQ(font.instance.transform, AffineTransform(2, 0, 0, 1, 0, 0));
    EXPECT_EQ(font.style, KFontStyleCursive);
    // A size of 0 is ignored and keeps the previous size; 1e6 is clamped to 10000 and 0.25 to 1.
    Svg::Font(font, String("font-size: 0"), param);
    EXPECT_EQ(font.instance.size, double(13.3f));
    Svg::Font(font, String("font-size: 1e6"), param);
    EXPECT_EQ(font.instance.size, 10000);
    Svg::Font(font, String("font-size: 0.25"), param);
    EXPECT_EQ(font.instance.size, 1);
    EXPECT_THROW(Svg::Font(font, String("font-size: big"), param), Result);
    }

TEST(SvgValues, TextBoxDeclarations)
    {
    Svg::TDimensionParam param;
    TextBoxStyle box;
    box.margin = 9;
    // Declarations that are not given are reset, so the margin of 9 becomes 0. An unknown name
    // such as "colour" is skipped, and 0.5em gives a radius of 8.
    Svg::TextBoxStyle(box, String("width: 100; padding: 2px; background-color: red; border-color: rgb(0,0,255); "
                                  "border-width: 1.5; border-radius: 0.5em; colour: blue"), param);
    EXPECT_EQ(box.width, 100);
    EXPECT_EQ(box.padding, 2);
    EXPECT_EQ(box.margin, 0);
    EXPECT_EQ(box.backgroundColor.Value(), 0xFF0000FFu);
    EXPECT_EQ(box.borderColor.Value(), 0xFFFF0000u);
    EXPECT_EQ(box.borderWidth, 1.5);
    EXPECT_EQ(box.borderRadius, 8);
    EXPECT_THROW(Svg::TextBoxStyle(box, String("width: wide"), param), Result);
    }

TEST(SvgValues, TransformLists)
    {
    // The centre is where a one-argument rotate turns about. rotate(90) about (5, 10) takes (0, 0)
    // to (15, 5), because the offset (-5, -10) turns to (10, -5).
    struct Case { const char* text; Point2<double> centre; Point2<double> from; Point2<double> to; };
    const Case cases[] =
        {
        { "translate(10) scale(2)", {}, { 1, 1 }, { 12, 2 } },
        { "rotate(90 10 10)", {}, { 20, 10 }, { 10, 20 } },
        { "rotate(90)", { 5, 10 }, { 0, 0 }, { 15, 5 } },
        { "rotate(90)", {}, { 1, 0 }, { 0, 1 } },
        { "translate(1,2)", {}, { 0, 0 }, { 1, 2 } },
        { "scale(2, 3)", {}, { 1, 1 }, { 2, 3 } },
        { "matrix(1 0 0 1 5 6)", {}, { 1, 1 }, { 6, 7 } },
        { "skewX(45)", {}, { 0, 1 }, { 1, 1 } },
        { "skewY(45)", {}, { 1, 0 }, { 1, 1 } },
        { " translate( 3 ) ", {}, { 0, 0 }, { 3, 0 } },
        { "", {}, { 4, 5 }, { 4, 5 } },
        };
    for (const Case& c: cases)
        {
        AffineTransform t;
        Svg::ParseTransform(t, String(c.text), c.centre);
        Point2<double> p = c.from;
        t.Transform(p);
        EXPECT_NEAR(p.x, c.to.x, 1e-9) << c.text;
        EXPECT_NEAR(p.y, c.to.y, 1e-9) << c.text;
        }

    // The list goes in front of what is there: its items act first.
    AffineTransform t(2, 0, 0, 2, 0, 0);
    // The translation acts before the existing scale: (1, 1) becomes (2, 1) and then (4, 2).
    Svg::ParseTransform(t, String("translate(1)"), Point2<double>());
    Point2<double> p(1, 1);
    t.Transform(p);
    EXPECT_EQ(p, Point2<double>(4, 2));

    for (const char* bad: { "matrix(1 2 3 4 5)", "translate 10", "translate(10", "foo(1)", "translate(1,,2)", "translate(,1)",
                            "scale(1 2 3)", "rotate(1 2)", "translate(10-5)", "translate(1) ,scale(2)", "(1)",
                            "matrix(1 2 3 4 5 6 7)", "translate(1e999)" })
        {
        // A failing list must leave the transform exactly as it was, so no items are applied
        // before the error is found.
        AffineTransform unchanged(3, 0, 0, 3, 1, 1);
        EXPECT_THROW(Svg::ParseTransform(unchanged, String(bad), Point2<double>()), Result) << bad;
        EXPECT_EQ(unchanged, AffineTransform(3, 0, 0, 3, 1, 1)) << bad;
        }
    }

TEST(SvgValues, PathData)
    {
    struct Case { const char* data; const char* want; };
    // Coordinates after a move continue as lines in the same mode. A contour of a single point, or
    // one made only by moves, is dropped. Z returns to the start and closes, and later segments
    // begin again from that start. A smooth curve with no earlier curve uses the current point as
    // its first control. A zero radius gives a line, and an arc to its own start gives nothing.
    const Case cases[] =
        {
        { "M10 10 20 20", "10,10 20,20" },
        { "m10 10 20 20", "10,10 30,30" },
        { "M0 0 L10-5", "0,0 10,-5" },
        { "M1.5.5 2,2", "2,1 2,2" },
        { "M 0 0 L 1 1 , 2 2", "0,0 1,1 2,2" },
        { "M0 0 H 10 V 5 h -2 v -1", "0,0 10,0 10,5 8,5 8,4" },
        { "L 5 5", "0,0 5,5" },
        { "M0 0 Z", "" },
        { "M0 0 L10 0 Z", "0,0 10,0 0,0 z" },
        { "M0 0 L10 0 z L 5 5", "0,0 10,0 0,0 z; 0,0 5,5" },
        { "M0 0 L10 0 z m 5 5 l 1 1", "0,0 10,0 0,0 z; 5,5 6,6" },
        { "M0 0 L 1 1 M 5 5 M 6 6 L 7 7", "0,0 1,1; 6,6 7,7" },
        { "M0 0 Q 10 0 10 10 T 20 20", "0,0 10,0q 10,10 10,20q 20,20" },
        { "M0 0 T 20 20", "0,0 0,0q 20,20" },
        { "M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "0,0 0,10c 10,10c 10,0 10,-10c 20,-10c 20,0" },
        { "M0 0 c 0 10 10 10 10 0 s 10 -10 10 0", "0,0 0,10c 10,10c 10,0 10,-10c 20,-10c 20,0" },
        { "M0 0 L 5 0 S 20 -10 20 0", "0,0 5,0 5,0c 20,-10c 20,0" },
        { "M0 0 A 0 10 0 0 1 20 0", "0,0 20,0" },
        { "M0 0 A 10 10 0 0 1 0 0", "" },
        { "M0 0 A 1e20 1e20 0 0 1 10 0", "0,0 10,0" },
        { "10 10", "error" }, { "M0 0 Z 5 5", "error" }, { "M0 0 X 1 1", "error" }, { "M 0", "error" },
        { "M 0,0 L,10 0", "error" }, { "M 0 0 ,L 10 0", "error" }, { "M,0 0", "error" }, { "M 0 0 L 1 1 , , 2 2", "error" },
        { "M0 0 L1e999 0", "error" }, { "M 3e9 0", "error" }, { "M0 0 L - 1", "error" }, { "M0 0 e", "error" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ReadPath(c.data), c.want) << c.data;
    // The scale applies before rounding: 1.5, 0.5 and 2 become 3, 1 and 4.
    EXPECT_EQ(ReadPath("M1.5.5 2,2", 2), "3,1 4,4");
    EXPECT_EQ(ReadPath("M1 1 L 2 2", 0), "");
    // An arc grown to radii whose centre would leave the coordinates is its chord.
    EXPECT_EQ(ReadPath("M -2e7 0 A 1 1 0 0 1 2e7 0", 64), "-1280000000,0 1280000000,0");

    // A failure leaves what was there.
    Outline outline;
    // This contour must survive the failing append below untouched.
    Svg::AppendPathToOutline(outline, String("M0 0 L 1 1"), 1);
    EXPECT_THROW(Svg::AppendPathToOutline(outline, String("M0 0 L 2 2 L 3"), 1), Result);
    EXPECT_EQ(Describe(outline), "0,0 1,1");
    }

TEST(SvgValues, PathArcs)
    {
    // Each arc is read at 64 a unit and described by its end and the extreme it reaches on the way.
    struct Case { const char* data; int endX; int minY; int maxY; };
    // Radii are scaled too, so radius 10 reaches 640 from the chord and the end at 20 is 1280. A
    // sweep flag of 1 goes through negative y. Radii 5 and 10 grow to 10 and 20 to span the chord,
    // so y reaches -1280.
    const Case cases[] =
        {
        { "M0 0 A 10 10 0 0 1 20 0", 1280, -640, 0 },          // the upper half circle
        { "M0 0 A 10 10 0 0 0 20 0", 1280, 0, 640 },           // the lower one
        { "M0 0 A -10 -10 0 0 1 20 0", 1280, -640, 0 },        // negative radii count positive
        { "M0 0 A 1 1 0 0 1 20 0", 1280, -640, 0 },            // too small: grown to reach
        { "M0 0 A 5 10 0 0 1 20 0", 1280, -1280, 0 },          // grown keeping the ratio
        { "M0 0 A10 10 0 0120 0", 1280, -640, 0 },             // flags written together
        { "M0 0 a 0.5 0.5 0 0 1 1 0", 64, -32, 0 },            // a radius below a unit is kept
        { "M0 0 A 10 10 0 1 1 10 10", 640, -640, 640 },        // three quarters round
        };
    for (const Case& c: cases)
        {
        Outline outline;
        Svg::AppendPathToOutline(outline, String(c.data), 64);
        ASSERT_EQ(outline.Contours(), 1u) << c.data;
        const Contour& arc = outline.ContourAt(0);
        EXPECT_EQ(arc.Point(0), OutlinePoint(0, 0)) << c.data;
        EXPECT_EQ(arc.Point(arc.Points() - 1).x, c.endX) << c.data;
        const Rect box = outline.CBox();
        // The tolerance of 2 allows for the curve approximation and rounding of the arc's extreme
        // points.
        EXPECT_NEAR(box.min.y, c.minY, 2) << c.data;
        EXPECT_NEAR(box.max.y, c.maxY, 2) << c.data;
        }
    }
