/*
 * Compiles sheets that define hachures, gradients, repeated symbols and icons, and checks the
 * paint servers collected in paintServers and the fields these elements set on the current style.
 * Servers are listed in document order, defs included. Only servers outside defs, or ones named
 * through url(#id), end up on a layer's fill. Symbol gaps and widths are given relative to the
 * line width and come out in pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/result.h"
#include "graphics/paint/paint_server.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(StylePaint, Hachures)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><defs><hachure id='plain'/></defs>"
        "<layer name='a'><hachure id='own' color='red' opacity='0.5' width='2' interval='3pt' angle='90'/></layer>"
        "</HalvorineStyleSheet>");
    // Both hachures are collected, the one in defs first.
    ASSERT_EQ(style->paintServers.size(), 2u);
    const THachureParam* plain = style->paintServers[0]->HachureParam();
    ASSERT_TRUE(plain);
    EXPECT_EQ(style->paintServers[0]->id, String("plain"));
    // Defaults: black, width 1, interval 4 and an angle of pi/4, 45 degrees.
    EXPECT_EQ(plain->color, Color(0xFF000000));
    EXPECT_EQ(plain->width, 1);
    EXPECT_EQ(plain->interval, 4);
    EXPECT_DOUBLE_EQ(plain->angle, std::acos(-1.0) / 4);
    const THachureParam* own = style->paintServers[1]->HachureParam();
    // Red at opacity 0.5 has alpha 0x80; interval 3pt gives 3, and angle 90 degrees becomes pi/2
    // radians.
    EXPECT_EQ(own->color, Color(0x800000FF));
    EXPECT_EQ(own->width, 2);
    EXPECT_EQ(own->interval, 3);
    EXPECT_DOUBLE_EQ(own->angle, std::acos(-1.0) / 2);
    // Only the one outside defs fills the current style.
    EXPECT_EQ(FirstStyle(*style).fill.server, style->paintServers[1]);
    }

TEST(StylePaint, Gradients)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><defs>"
        "<linearGradient id='across' x1='0' x2='1' y1='0' y2='0'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
        "<rampGradient id='ramp'><range start='0' end='128' color='green'/><range start='128' end='256' color='white'/></rampGradient>"
        "</defs><layer name='a'><radialGradient id='r'><stop offset='0' stop-color='white'/></radialGradient></layer>"
        "<layer name='b'><shape fill='url(#across)'/></layer></HalvorineStyleSheet>");
    ASSERT_EQ(style->paintServers.size(), 3u);
    EXPECT_EQ(style->paintServers[0]->id, String("across"));
    // The box is 256 pixels square from the origin: the linear gradient runs red to blue across it.
    const Color left = style->paintServers[0]->Color(0, 10);
    const Color right = style->paintServers[0]->Color(255, 10);
    EXPECT_GT(left.Red(), 200);
    EXPECT_GT(right.Blue(), 200);
    // At this point the ramp gives its first range's green, 0xFF008000.
    EXPECT_EQ(style->paintServers[1]->Color(10, 0), Color(0xFF008000));
    // Layer a's radial gradient becomes its fill; layer b's fill is the defs gradient named
    // through url(#across).
    EXPECT_EQ(FirstStyle(*style).fill.server, style->paintServers[2]);
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.fill.server, style->paintServers[0]);
    // A gradient inside another fails; stops outside one are ignored.
    EXPECT_EQ(CompileFailure("<HalvorineStyleSheet><linearGradient><radialGradient/></linearGradient></HalvorineStyleSheet>") & 0xFF000000,
              KStyleSheetError);
    // Stray stop and range elements compile without error.
    EXPECT_EQ(CompileFailure("<HalvorineStyleSheet><stop offset='0'/><range start='1'/></HalvorineStyleSheet>"), KErrorNone);
    }

TEST(StylePaint, SymbolSpacing)
    {
    // Without a path no icon is made, but the line's spacing and colour are set.
    const TObjectStyle style = LayerStyle("<line width='8'/><repeatedSymbol fill='#ff000080' opacity='0.5' gap='2048'/>");
    // 8 * 2048 / 1024 = 16, consistent with gaps counted in 1024ths of the line width; alpha 0x80
    // at opacity 0.5 gives 0x40.
    EXPECT_EQ(style.line.symbolGap, 16);
    EXPECT_EQ(style.line.symbolColor, Color(0x400000FF));
    EXPECT_EQ(style.line.symbolFlags & TLineStyle::KOneWayArrow, 0u);
    const TObjectStyle arrow = LayerStyle("<line width='4'/><oneWayArrow width='50%' unitsPerLineWidth='512' gap='100' isLabel='yes'/>");
    // 50% of width 4 is 2, and a gap of 100 in 512ths of that is 2/512*100.
    EXPECT_EQ(arrow.line.symbolGap, 2.0 / 512 * 100);
    EXPECT_EQ(arrow.line.symbolFlags, TLineStyle::KNewLineStyle | TLineStyle::KOneWayArrow | TLineStyle::KSymbolIsLabel);
    // A symbol inside a highlight belongs to it.
    const TObjectStyle highlighted = LayerStyle("<line width='4'/><highlight width='2'><startSymbol gap='1024'/></highlight>");
    // The highlight's width 2 with gap 1024 gives 2; the line's own gap stays 0.
    EXPECT_EQ(highlighted.line.highlights->symbolGap, 2);
    EXPECT_EQ(highlighted.line.symbolGap, 0);
    // unitsPerLineWidth 0 fails with KErrorOverflow; an end symbol outside a layer or inside an
    // icon is a style-sheet error.
    EXPECT_EQ(CompileFailure(LayerSheet("<endSymbol unitsPerLineWidth='0'/>")), KErrorOverflow);
    EXPECT_EQ(CompileFailure("<HalvorineStyleSheet><endSymbol/></HalvorineStyleSheet>") & 0xFF000000, KStyleSheetError);
    EXPECT_EQ(CompileFailure(LayerSheet("<icon><endSymbol/></icon>")) & 0xFF000000, KStyleSheetError);
    }

TEST(StylePaint, IconAttributesOfTheStyle)
    {
    // An icon element sets the style's icon fields even when it names no icon.
    const TObjectStyle style = LayerStyle(
        "<icon refAttrib='kind' colorAttrib='colour' color='blue' angle='0' canOverlap='yes' canCombine='true' needsLabel='no' priority='-3'/>");
    EXPECT_EQ(style.refAttrib, String("kind"));
    EXPECT_EQ(style.colorAttrib, String("colour"));
    EXPECT_EQ(style.color, Color(0xFFFF0000));
    // Angle 0 is stored as 360, while 45.5 below is kept as given.
    EXPECT_EQ(style.angle, 360);
    EXPECT_TRUE(style.canOverlap);
    EXPECT_TRUE(style.canCombine);
    EXPECT_FALSE(style.needsLabel);
    EXPECT_EQ(style.priority, -3);
    EXPECT_TRUE(style.DrawsIcon());
    EXPECT_EQ(LayerStyle("<icon angle='45.5'/>").angle, 45.5);
    // An unknown icon is no error.
    EXPECT_FALSE(LayerStyle("<icon ref='nothing'/>").icon);
    // Outside a layer only the icon itself is defined.
    EXPECT_EQ(CompileFailure("<HalvorineStyleSheet><icon ref='x' color='red'/></HalvorineStyleSheet>"), KErrorNone);
    }
