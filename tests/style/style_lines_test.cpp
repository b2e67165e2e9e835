/*
 * Compiles small style-sheet fragments through LayerStyle and checks the line, highlight, shape,
 * dash, bridge and tunnel values in the resulting TObjectStyle. Most checks trace how values given
 * relative to the line or border width, such as percentages, dash lengths and bridge widths,
 * become pixel sizes. Others check which attribute combinations are dropped and which fail to
 * compile. Failures are checked by masking the top byte of CompileFailure's result against
 * KStyleSheetError, so any error of that class passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Copies the pattern into a vector so EXPECT_EQ compares dash lengths by value; a null pattern
// gives an empty vector.
std::vector<double> Dashes(const std::shared_ptr<const DashArray>& aDashes)
    {
    return aDashes ? std::vector<double>(aDashes->begin(), aDashes->end()) : std::vector<double>();
    }

// Same as LayerStyle but with options.scale set, so the maxScale cut-offs of bridges and tunnels
// can be tested on either side.
TObjectStyle AtScale(const std::string& aContent, double aScale)
    {
    TStyleOptions options;
    options.scale = aScale;
    return LayerStyle(aContent, options);
    }

} // namespace

TEST(StyleLines, Widths)
    {
    // A line width of 0.5 is expected to come out as 1, while the same width on a highlight stays
    // 0.5.
    EXPECT_EQ(LayerStyle("<line width='0.5'/>").line.width, 1);
    EXPECT_EQ(LayerStyle("<highlight width='0.5'/>").line.highlights->width, 0.5);
    // The width is read first, wherever it stands, so that percentages of it work.
    const TObjectStyle style = LayerStyle("<line borderWidth='25%' truncationAtStart='-50%' width='8' fill='red'/>");
    // Worked through: 25% of width 8 is 2, and -50% of 8 is -4, although both attributes come
    // before width in the element.
    EXPECT_EQ(style.line.borderWidth, 2);
    EXPECT_EQ(style.line.truncationAtStart, -4);
    EXPECT_EQ(style.line.fill.color, Color(0xFF0000FF));
    // distance belongs to highlights only.
    EXPECT_EQ(LayerStyle("<line width='8'/><highlight distance='-50%' width='2'/>").line.highlights->distance, -4);
    }

TEST(StyleLines, CentreLines)
    {
    struct Case { const char* content; bool kept; };
    // Each case pairs an element with whether a centre-line highlight should exist: 2 on width 6
    // is kept, while 2.5 on 6, 0.5 on 1.5, 0.2 on 6 and a colour with no centre width are all
    // dropped.
    const Case cases[] =
        {
        { "<line width='6' centerLineWidth='2' centerLine='white'/>", true },
        { "<line width='6' centerLineWidth='2.5'/>", false },
        { "<line width='1.5' centerLineWidth='0.5'/>", false },
        { "<line width='6' centerLineWidth='0.2'/>", false },
        { "<line width='6' centerLine='white'/>", false },
        };
    for (const Case& c: cases)
        {
        const TObjectStyle style = LayerStyle(c.content);
        EXPECT_EQ(style.line.highlights != nullptr, c.kept) << c.content;
        // The only kept case expects a centre-line highlight 2 wide in opaque white, 0xFFFFFFFF.
        if (style.line.highlights)
            {
            EXPECT_TRUE(style.line.highlights->centerLine);
            EXPECT_EQ(style.line.highlights->width, 2);
            EXPECT_EQ(style.line.highlights->fill.color, Color(0xFFFFFFFF));
            }
        }
    // On a highlight the centre line joins the highlight's own list.
    const TObjectStyle onHighlight = LayerStyle("<line width='10'/><highlight width='6' centerLineWidth='1'/>");
    ASSERT_TRUE(onHighlight.line.highlights);
    // The outer highlight is the ordinary one; the centre line hangs one level down, in that
    // highlight's own highlights pointer.
    EXPECT_FALSE(onHighlight.line.highlights->centerLine);
    ASSERT_TRUE(onHighlight.line.highlights->highlights);
    EXPECT_TRUE(onHighlight.line.highlights->highlights->centerLine);
    }

TEST(StyleLines, HighlightsNewestFirst)
    {
    // The second highlight, width 2, ends up at the head of the list and the first, width 1,
    // behind it through next, with nothing after.
    const TObjectStyle style = LayerStyle("<line width='8'/><highlight width='1' fill='red'/><highlight width='2' fill='blue'/>");
    ASSERT_TRUE(style.line.highlights);
    EXPECT_EQ(style.line.highlights->width, 2);
    ASSERT_TRUE(style.line.highlights->next);
    EXPECT_EQ(style.line.highlights->next->width, 1);
    EXPECT_FALSE(style.line.highlights->next->next);
    }

TEST(StyleLines, Shapes)
    {
    // A border colour with no width gives a border width of 1; border='none' gives 0.
    EXPECT_EQ(LayerStyle("<shape border='red'/>").borderWidth, 1);
    EXPECT_EQ(LayerStyle("<shape border='none'/>").borderWidth, 0);
    const TObjectStyle inset = LayerStyle("<shape border='red' borderOffset='3' insetBorder='yes' borderWidth='4'/>");
    // With insetBorder the given offset 3 is replaced by -2, minus half the border width 4; with
    // insetBorder='no' the 3 stays.
    EXPECT_EQ(inset.borderOffset, -2);
    EXPECT_EQ(LayerStyle("<shape borderOffset='3' insetBorder='no' borderWidth='4'/>").borderOffset, 3);
    const TObjectStyle shape = LayerStyle("<shape fill='#00ff0080' border='blue' opacity='50%' height='yes' dashArray='3,1'/>");
    // Fill alpha 0x80 times opacity 50%, taken as 128: (128*128+255)>>8 = 64. The opaque blue
    // border gives (128*255+255)>>8 = 128.
    EXPECT_EQ(shape.fill.color.Alpha(), (128 * 128 + 255) >> 8);
    EXPECT_EQ(shape.border.color.Alpha(), (128 * 255 + 255) >> 8);
    EXPECT_TRUE(shape.height);
    // Dash patterns of borders are written in border widths.
    EXPECT_EQ(Dashes(shape.dashArray), (std::vector<double> { 3, 1 }));
    // With borderWidth 2 the pattern 3,1 becomes 6,2; at the default border width 1 above it stays
    // 3,1.
    EXPECT_EQ(Dashes(LayerStyle("<shape border='red' borderWidth='2' dashArray='3,1'/>").dashArray), (std::vector<double> { 6, 2 }));
    }

TEST(StyleLines, DashPatterns)
    {
    // Line dashes are multiplied by the line width: 2,1 at width 3 gives 6,3.
    EXPECT_EQ(Dashes(LayerStyle("<line width='3' dashArray='2,1'/>").line.dashArray), (std::vector<double> { 6, 3 }));
    // "none" keeps the pattern, an empty one clears it.
    EXPECT_EQ(Dashes(LayerStyle("<line width='3' dashArray='2,1'/><line dashArray='none'/>").line.dashArray), (std::vector<double> { 6, 3 }));
    EXPECT_FALSE(LayerStyle("<line width='3' dashArray='2,1'/><line dashArray=''/>").line.dashArray);
    // A pattern a condition inherits is in pixels already; only a pattern given anew is scaled.
    const std::shared_ptr<CMapStyle> style = CompileSheet(LayerSheet(
        "<line width='3' dashArray='2,1'/><shape border='red' borderWidth='2' dashArray='1'/>"
        "<condition exp='1'><line fill='red'/><shape fill='blue'/></condition>", " enableDefault='yes'"));
    // Index 1 is the condition, since enableDefault keeps the unconditional style at 0. Its
    // inherited line dashes stay 6,3 rather than 18,9, while the shape's new dash 1 is scaled by
    // border width 2 to 2.
    const TObjectStyle& conditional = style->layers[0]->conditionalStyles[1]->style;
    EXPECT_EQ(Dashes(conditional.line.dashArray), (std::vector<double> { 6, 3 }));
    EXPECT_EQ(Dashes(conditional.dashArray), (std::vector<double> { 2 }));
    // An empty entry between commas in a dash pattern is a style-sheet error.
    EXPECT_EQ(CompileFailure(LayerSheet("<line dashArray='1,,2'/>")) & 0xFF000000, KStyleSheetError);
    }

TEST(StyleLines, Bridges)
    {
    const std::string bridge =
        "<line width='8' fill='red'/><bridge maxScale='50000' width='150%' borderWidth='2' border='black' endOpacity='0.5'"
        " lineWidth='6' shadow='grey' shadowWidth='1' shadowOffsetX='2' shadowOffsetY='3'/>";
    // At scale 50000, equal to maxScale, the bridge is off and its width is 0; one below, 150% of
    // the line width 8 gives 12.
    EXPECT_EQ(AtScale(bridge, 50000).bridge.width, 0);
    const TObjectStyle style = AtScale(bridge, 49999);
    EXPECT_EQ(style.bridge.width, 12);
    EXPECT_EQ(style.bridge.borderWidth, 2);
    // endOpacity 0.5 acts on the opaque black border: (128*255+255)>>8 = 128.
    EXPECT_EQ(style.bridge.border.color.Alpha(), (128 * 255 + 255) >> 8);
    EXPECT_EQ(style.bridge.line.width, 6);
    // The bridge's line takes what it does not set from the object's line.
    EXPECT_EQ(style.bridge.line.fill.color, Color(0xFF0000FF));
    EXPECT_EQ(style.bridge.shadowOffsetY, 3);
    // Half the bridge width plus half its border width: 6 + 1 = 7.
    EXPECT_EQ(style.bridge.maxIntersectionDistance, 12 * 0.5 + 2 * 0.5);

    // Without a line width there is no size for an end path, and so no end path.
    EXPECT_FALSE(LayerStyle("<bridge border='black' borderWidth='2' endPath='M 0 0 L 1024 0'/>").bridge.endPath);

    // A bridge or tunnel may not nest inside a bridge or tunnel, nor a bridge inside an icon; side
    // by side they compile.
    for (const char* content: { "<bridge><bridge/></bridge>", "<bridge><tunnel/></bridge>", "<tunnel><bridge/></tunnel>",
                                "<icon><bridge/></icon>" })
        EXPECT_EQ(CompileFailure(LayerSheet(content)) & 0xFF000000, KStyleSheetError) << content;
    EXPECT_EQ(CompileFailure(LayerSheet("<bridge/><tunnel/><bridge/>")), KErrorNone);
    }

TEST(StyleLines, Tunnels)
    {
    const std::string tunnel = "<line width='4' fill='#000000' border='#ff0000'/>"
                               "<tunnel maxScale='20000' dashArray='1,2' fade='0'/>";
    const TObjectStyle kept = AtScale(tunnel, 19999);
    // Tunnel dashes scale by the inherited line width 4, so 1,2 becomes 4,8; fade 0 leaves the
    // black fill as it is.
    EXPECT_EQ(Dashes(kept.tunnel.line.dashArray), (std::vector<double> { 4, 8 }));
    EXPECT_EQ(kept.tunnel.fade, 0);
    EXPECT_EQ(kept.tunnel.line.fill.color, Color(0xFF000000));
    // Reset at or above its scale, the tunnel fades the inherited colours by the default 128.
    const TObjectStyle reset = AtScale(tunnel, 20000);
    EXPECT_EQ(reset.tunnel.fade, 128);
    EXPECT_FALSE(reset.tunnel.line.dashArray == kept.tunnel.line.dashArray);
    // Black moved 128/255 of the way to white gives 0x80 in each colour channel, 0xFF808080.
    EXPECT_EQ(reset.tunnel.line.fill.color, Color(0xFF808080));
    // Fully faded colours are white.
    EXPECT_EQ(LayerStyle("<line width='4' fill='blue' border='red'/><tunnel fade='1'/>").tunnel.line.border.color, Color(0xFFFFFFFF));
    // A mouthPath alone, with no line width, yields no start symbol.
    EXPECT_FALSE(LayerStyle("<tunnel mouthPath='M 0 0 L 10 0'/>").tunnel.line.startSymbol);
    }
