/*
 * Checks how label elements compile into TLabelStyle: scale ranges, settings passed down through
 * nested conditions, second labels, labels on bridges and tunnels, baselines and the conversion of
 * many attributes. Most tests compile a one-layer sheet with LayerStyle or LayerSheet and read the
 * label of its first conditional style. FirstName turns a compiled label format into the name of
 * its first operation, "$" when the sheet's default format applies. A format that fails to parse
 * is checked through CompileFailure's result.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/result.h"
#include "mapdata/rpn_expression.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

TObjectStyle AtScale(const std::string& aContent, double aScale)
    {
    TStyleOptions options;
    options.scale = aScale;
    return LayerStyle(aContent, options);
    }

/** The first operation's string of a compiled format: the attribute it looks up first. */
std::string FirstName(const TLabelStyle& aLabel)
    {
    // Returns an empty string when there is no format or it has no operations, so tests can
    // compare without null checks.
    return aLabel.labelFormat && !aLabel.labelFormat->empty() ? aLabel.labelFormat->front().String().CreateUtf8String() : "";
    }

} // namespace

// A font size of 5 disables the label and leaves it without a format, while 6 enables it.
TEST(StyleLabels, FontSizeAndScaleRange)
    {
    const TObjectStyle small = LayerStyle("<label font-size='5'/>");
    EXPECT_FALSE(small.label.enable);
    EXPECT_FALSE(small.label.labelFormat);
    EXPECT_FALSE(small.hasLabel);
    const TObjectStyle six = LayerStyle("<label font-size='6'/>");
    EXPECT_TRUE(six.label.enable);
    EXPECT_TRUE(six.hasLabel);
    EXPECT_EQ(FirstName(six.label), "$");

    const std::string ranged = "<label minScale='1000' maxScale='50000'/>";
    // minScale is inclusive and maxScale exclusive: 1000 and 49999 are on, while 50000 and 999 are
    // off.
    for (const auto& [scale, enabled]: { std::pair { 1000.0, true }, std::pair { 49999.0, true }, std::pair { 50000.0, false },
                                         std::pair { 999.0, false } })
        EXPECT_EQ(AtScale(ranged, scale).label.enable, enabled) << scale;
    }

// At 60000, beyond the outer maxScale of 50000, the label inside both conditions stays off but
// keeps its own font size; the two nested conditions compile to one entry after the layer's own.
TEST(StyleLabels, RangesPassDownThroughConditions)
    {
    TStyleOptions options;
    options.scale = 60000;
    const std::shared_ptr<CMapStyle> style = CompileSheet(LayerSheet(
        "<label maxScale='50000' labelFormat='name'/>"
        "<condition exp='a'><condition exp='b'><label font-size='14'/></condition></condition>"), options);
    const auto& styles = style->layers[0]->conditionalStyles;
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_FALSE(styles[1]->style.label.enable);
    EXPECT_EQ(styles[1]->style.label.font.instance.size, 14);
    options.scale = 40000;
    const std::shared_ptr<CMapStyle> inRange = CompileSheet(LayerSheet(
        "<label maxScale='50000' labelFormat='name'/><condition exp='a'><label/></condition>", " enableDefault='yes'"), options);
    const TLabelStyle& nested = inRange->layers[0]->conditionalStyles[1]->style.label;
    EXPECT_TRUE(nested.enable);
    // A label without a format of its own takes the sheet's, not the enclosing label's.
    EXPECT_EQ(FirstName(nested), "$");
    }

TEST(StyleLabels, ExtraLabels)
    {
    // A second label element does not override the first; it becomes extraLabel, built from the
    // defaults, so it does not get the first label's white glow.
    const TObjectStyle style = LayerStyle("<label labelFormat='name' glow='white'/><label labelFormat='ref'/>");
    EXPECT_EQ(FirstName(style.label), "name");
    ASSERT_TRUE(style.label.extraLabel);
    EXPECT_EQ(FirstName(*style.label.extraLabel), "ref");
    // The second one starts from the defaults.
    EXPECT_EQ(style.label.extraLabel->glow, Color());
    EXPECT_TRUE(style.DrawsLabel());
    // An extraLabel alone leaves the main label off, and its maxScale of 5000 keeps it off at the
    // default scale.
    const TObjectStyle extra = LayerStyle("<extraLabel labelFormat='ele' maxScale='5000'/>");
    EXPECT_FALSE(extra.label.enable);
    ASSERT_TRUE(extra.label.extraLabel);
    EXPECT_FALSE(extra.label.extraLabel->enable);
    }

TEST(StyleLabels, BridgeAndTunnelLabels)
    {
    // The bridge's label starts from the object's label, hence its red colour; in the tunnel an
    // extraLabel with no label before it becomes the tunnel's label.
    const TObjectStyle style = LayerStyle(
        "<label labelFormat='name' color='red'/>"
        "<bridge><label labelFormat='bridge'/><extraLabel labelFormat='ref'/></bridge>"
        "<tunnel><extraLabel labelFormat='tunnel'/></tunnel>");
    ASSERT_TRUE(style.bridge.label);
    EXPECT_EQ(FirstName(*style.bridge.label), "bridge");
    EXPECT_EQ(style.bridge.label->color, Color(0xFF0000FF));
    ASSERT_TRUE(style.bridge.label->extraLabel);
    EXPECT_EQ(FirstName(*style.bridge.label->extraLabel), "ref");
    ASSERT_TRUE(style.tunnel.label);
    EXPECT_EQ(FirstName(*style.tunnel.label), "tunnel");
    EXPECT_FALSE(style.tunnel.label->extraLabel);
    // The object's own label is untouched.
    EXPECT_EQ(FirstName(style.label), "name");
    }

TEST(StyleLabels, Baselines)
    {
    struct Case { const char* attributes; int32_t baseline; int32_t textCase; };
    // An unknown baseline leaves the default 4; abovepath gives 7, and 0 when assume-upper is
    // added.
    const Case cases[] =
        {
        { "", 4, 0 },
        { "case='assume-upper'", 8, 0 },
        { "case='upper'", 8, 2 },
        { "case='title'", 4, 3 },
        { "position='abovepath'", 7, 0 },
        { "position='abovepath' case='assume-upper'", 0, 0 },
        { "baseline='hanging' case='upper'", 2, 2 },
        { "baseline='nonsense'", 4, 0 },
        };
    for (const Case& c: cases)
        {
        const TObjectStyle style = LayerStyle(std::string("<label ") + c.attributes + "/>");
        EXPECT_EQ(style.label.baseline, c.baseline) << c.attributes;
        EXPECT_EQ(style.label.textCase, c.textCase) << c.attributes;
        }
    }

TEST(StyleLabels, Attributes)
    {
    // With font size 20 as the em, -1em gives -20, 0.26em gives 5, 0.1em gives 2 and 5em gives
    // 100; 10% gives 2 and 50% gives 5. Halves round away from zero: 12.5 to 13 and -2.5 to -3.
    // opacity 0.5 puts 0x80 in the colour's top byte, and once='yes' gives INT32_MAX.
    const TObjectStyle style = LayerStyle(
        "<line width='10'/>"
        "<label font-size='20' font-weight='bold' color='#00ff00' opacity='0.5' glow='white' glowWidth='10%' glowOffsetX='-1em'"
        " triangleColor='red' triangleSize='0.26em' minPolygonSize='12.5' maxPolygonLabelLength='3' position='icon'"
        " iconLabelOffsetX='-2.5' shaping='force-right' baselineOffset='50%' priority='7' letter-spacing='0.1em'"
        " word-spacing='2' copy-fit='yes' duplicate='100' abbreviate='no' wrap='no' wrapWidth='5em' wrapLines='3'"
        " align='right' leading='-10%' allowOtherLabels='no' once='yes' colorAttrib='colour' enable='yes'/>");
    const TLabelStyle& label = style.label;
    EXPECT_EQ(label.font.instance.size, 20);
    EXPECT_EQ(label.font.style, KFontStyleBold);
    EXPECT_EQ(label.color, Color(0x8000FF00));
    EXPECT_EQ(label.glow, Color(0xFFFFFFFF));
    EXPECT_EQ(label.glowWidth, 2);
    EXPECT_EQ(label.glowOffsetX, -20);
    EXPECT_EQ(label.triangleColor, Color(0xFF0000FF));
    EXPECT_EQ(label.triangleSize, 5);
    EXPECT_EQ(label.minPolygonSize, 13);
    EXPECT_EQ(label.maxPolygonLabelLength, 3);
    EXPECT_EQ(label.position, 4);
    EXPECT_EQ(label.iconLabelOffsetX, -3);
    EXPECT_TRUE(label.shaping);
    EXPECT_EQ(label.shapingDirection, 3);
    EXPECT_EQ(label.baselineOffset, 5);
    EXPECT_EQ(style.priority, 7);
    EXPECT_EQ(label.letterSpacing, 2);
    EXPECT_EQ(label.wordSpacing, 2);
    EXPECT_EQ(label.copyFit, 4);
    EXPECT_EQ(label.duplicate, 100);
    EXPECT_EQ(label.labelFlags, 0u);
    EXPECT_EQ(label.wrapWidth, 100);
    EXPECT_EQ(label.wrapLines, 3);
    EXPECT_EQ(label.align, 4);
    EXPECT_EQ(label.leading, -2);
    EXPECT_FALSE(label.allowOtherLabels);
    EXPECT_EQ(label.once, INT32_MAX);
    EXPECT_EQ(label.colorAttrib, String("colour"));
    EXPECT_FALSE(LayerStyle("<label shaping='none'/>").label.shaping);
    EXPECT_EQ(LayerStyle("<label once='12.4'/>").label.once, 12);
    }

TEST(StyleLabels, TheLabelFontSetsTheEm)
    {
    // Lengths in ems after a label are the label's, for the rest of the sheet.
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><layer name='a'><label font-size='10'/></layer>"
        "<layer name='b'><line width='2em'/><highlight width='1ex'/></layer></HalvorineStyleSheet>");
    // The em carries over from layer a's font size of 10, so 2em is 20 and 1ex is 2.5, a quarter
    // of the em here.
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.line.width, 20);
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.line.highlights->width, 2.5);
    // A font size may be a share of the line's width.
    EXPECT_EQ(LayerStyle("<line width='40'/><label font-size='50%'/>").label.font.instance.size, 20);
    }

TEST(StyleLabels, FormatsAreSharedAndFontsCollected)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet labelFormat='name;ref'>"
        "<layer name='a'><label font-size='12'/></layer>"
        "<layer name='b'><label font-size='12'/></layer>"
        "<layer name='c'><label font-size='13'/></layer>"
        "<layer name='d'><label labelFormat='{font-style:italic}name + {[padding:2}ref{]}'/></layer>"
        "</HalvorineStyleSheet>");
    const TLabelStyle& a = style->layers[0]->conditionalStyles[0]->style.label;
    const TLabelStyle& b = style->layers[1]->conditionalStyles[0]->style.label;
    const TLabelStyle& c = style->layers[2]->conditionalStyles[0]->style.label;
    // Labels with equal format and font size share one compiled format object; a different font
    // size gives another.
    EXPECT_EQ(a.labelFormat, b.labelFormat);
    EXPECT_NE(a.labelFormat, c.labelFormat);
    EXPECT_EQ(FirstName(a), "name");
    // The italic run in layer d's format adds a second font; its padding group adds one text box
    // style with padding 2.
    ASSERT_EQ(style->fonts.size(), 2u);
    EXPECT_EQ(style->fonts[0].Description().style, KFontStyleItalic);
    EXPECT_EQ(style->textBoxStyles.size(), 1u);
    EXPECT_EQ(style->textBoxStyles[0].padding, 2);
    // A format that is not one fails where it stands.
    EXPECT_EQ(CompileFailure(LayerSheet("\n<label labelFormat='ref +'/>")), XmlResult(0, 2, 0));
    }
