/*
 * Builds TObjectStyle, TLineStyle, TTunnelStyle and CLayerStyle values directly, without a style
 * sheet, and checks their defaults and what Normalise, Inherit and the blend setters do to them.
 * Normalise drops borders too thin to draw, works out each part's maxIntersectionDistance and, on
 * a layer, removes never-matching conditions and renumbers the rest. Inherit fills a line's unset
 * fields from a parent, and a tunnel's Inherit also fades colours toward white. SetBlendStyle
 * replaces colours by role, and on a layer only when its name matches.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/paint/blend_style.h"
#include "graphics/paint/paint_server.h"
#include "mapdata/rpn_expression.h"
#include "style/layer_style.h"
#include "style/object_style.h"

using namespace HalvorineCore;

namespace {

// Colours hold alpha in the top byte and red in the lowest, so KRed is opaque red and KBlue opaque
// blue.
constexpr Color KRed(0xFF0000FF);
constexpr Color KBlue(0xFFFF0000);

// Any non-null server will do here: the tests only look at whether a server is kept, dropped or
// replaced.
std::shared_ptr<PaintServer> Hachure()
    {
    return std::make_shared<CHachure>(Color(0xFF000000), 1, 4, 0.5);
    }

// Wraps a style in a conditional layer style with aCondition as its condition text; tests then
// overwrite its test or style as needed.
std::unique_ptr<CConditionalLayerStyle> Conditional(const char* aCondition, const TObjectStyle& aStyle = TObjectStyle())
    {
    return std::make_unique<CConditionalLayerStyle>(aStyle, String(aCondition), 0, 1, LiteralUnitFunction());
    }

} // namespace

TEST(StyleObjects, ANewStyleDrawsNothing)
    {
    const TObjectStyle style;
    EXPECT_EQ(style.fill.color, Color());
    EXPECT_EQ(style.line.fill.color, Color());
    EXPECT_EQ(style.line.symbolFlags, TLineStyle::KNewLineStyle);
    EXPECT_FALSE(style.label.enable);
    EXPECT_EQ(style.label.color, Color(0xFF000000));
    EXPECT_EQ(style.label.font.instance.size, 12);
    EXPECT_EQ(style.label.leading, INT32_MIN);
    EXPECT_EQ(style.tunnel.fade, 128);
    EXPECT_FALSE(style.DrawsLabel());
    EXPECT_FALSE(style.DrawsIcon());
    // A new layer already holds one conditional style whose test always matches, the unconditional
    // default.
    const CLayerStyle layer;
    ASSERT_EQ(layer.conditionalStyles.size(), 1u);
    EXPECT_EQ(layer.conditionalStyles[0]->test.TestKind(), MapObjectTest::Kind::KAlwaysTrue);
    }

TEST(StyleObjects, CopiesShareWhatPointersHold)
    {
    TObjectStyle first;
    first.line.width = 3;
    first.label.labelFormat = std::make_shared<RpnExpression>();
    first.line.dashArray = std::make_shared<DashArray>(DashArray { 1, 2 });
    // Copying duplicates plain fields, but the shared_ptr members of both copies point to the same
    // objects.
    TObjectStyle second = first;
    second.line.width = 5;
    EXPECT_EQ(first.line.width, 3);
    EXPECT_EQ(second.label.labelFormat, first.label.labelFormat);
    EXPECT_EQ(second.line.dashArray, first.line.dashArray);
    }

TEST(StyleObjects, ThinBorders)
    {
    struct Case { double width; double borderWidth; bool kept; };
    // Kept: 2 on width 6 and 0.5 on width 2. Dropped: 2.1 on 6, 0.5 on 1.5 and 0.4 on 4.
    for (const Case& c: { Case { 6, 2, true }, Case { 6, 2.1, false }, Case { 1.5, 0.5, false }, Case { 4, 0.4, false },
                          Case { 2, 0.5, true } })
        {
        TLineStyle line;
        line.width = c.width;
        line.borderWidth = c.borderWidth;
        line.fill.color = Color(0xFF000000);
        line.border.color = Color(0xFFFFFFFF);
        line.Normalise();
        EXPECT_EQ(line.borderWidth, c.kept ? c.borderWidth : 0) << c.width << " " << c.borderWidth;
        // A border too thin to draw tints the fill a third of the way, alpha included.
        EXPECT_EQ(line.fill.color, c.kept ? Color(0xFF000000) : Color(0xFF555555));
        // The border colour itself is left as it was even when its width goes to 0.
        EXPECT_EQ(line.border.color, Color(0xFFFFFFFF));
        }
    // With a paint server on the fill, a border of 1 on width 1.5 is still dropped, but the fill
    // colour is not tinted.
    TLineStyle served;
    served.width = 1.5;
    served.borderWidth = 1;
    served.fill.server = Hachure();
    served.fill.color = Color(0xFF000000);
    served.border.color = KRed;
    served.Normalise();
    EXPECT_EQ(served.borderWidth, 0);
    EXPECT_EQ(served.fill.color, Color(0xFF000000));
    }

TEST(StyleObjects, Reach)
    {
    TObjectStyle style;
    style.line.width = 4;
    auto highlight = std::make_shared<THighlightStyle>();
    highlight->distance = -3;
    highlight->width = 2;
    style.line.highlights = highlight;
    style.borderWidth = 2;
    style.Normalise();
    EXPECT_EQ(style.line.maxIntersectionDistance, 4);
    EXPECT_EQ(style.maxIntersectionDistance, 4);

    // A bridge whose border is below 0.5 reaches as far as its line only.
    TObjectStyle bridged;
    bridged.line.width = 6;
    bridged.bridge.width = 20;
    // The 0.4 border is zeroed, leaving half the line width 6, so 3.
    bridged.bridge.borderWidth = 0.4;
    bridged.Normalise();
    EXPECT_EQ(bridged.bridge.borderWidth, 0);
    EXPECT_EQ(bridged.bridge.maxIntersectionDistance, 3);
    // Calling bridge.Normalise alone recomputes the reach: 20*0.5 + 2*0.5 = 11.
    bridged.bridge.borderWidth = 2;
    bridged.bridge.Normalise();
    EXPECT_EQ(bridged.bridge.maxIntersectionDistance, 11);

    // An above-path label moves up by half the line's width.
    TObjectStyle above;
    above.line.width = 10;
    above.label.position = int32_t(TLabelPosition::KAbovePath);
    above.label.baselineOffset = 1;
    above.Normalise();
    // Worked through: 1 - 10/2 = -4.
    EXPECT_EQ(above.label.baselineOffset, -4);
    }

TEST(StyleObjects, InheritingAndFading)
    {
    TLineStyle parent;
    parent.fill.color = KRed;
    parent.border.server = Hachure();
    parent.width = 5;
    parent.symbolFlags = 7;
    parent.symbolGap = 9;
    parent.truncationAtEnd = 2;
    TLineStyle child;
    child.border.color = KBlue;
    child.borderWidth = 1;
    // Inherit keeps what the child set, its border colour and border width, and takes the parent's
    // fill colour, width and truncation; the parent's border server does not come along.
    child.Inherit(parent);
    EXPECT_EQ(child.fill.color, KRed);
    EXPECT_EQ(child.border.color, KBlue);
    EXPECT_FALSE(child.border.server);
    EXPECT_EQ(child.width, 5);
    EXPECT_EQ(child.borderWidth, 1);
    EXPECT_EQ(child.truncationAtEnd, 2);
    // Without a symbol of its own its flags and gap stay: the parent has no symbol to give.
    EXPECT_EQ(child.symbolFlags, 7u);
    EXPECT_EQ(child.symbolGap, 9);

    // Each tuple is fade, expected fill, expected border. Fade 0 leaves red and the transparent
    // border alone; 255 turns both white; 128 moves each channel about halfway to white, alpha
    // included, so red gives 0xFF8080FF and the transparent border 0x80808080.
    for (const auto& [fade, fill, border]: { std::tuple { 0, KRed, Color() }, std::tuple { 255, Color(0xFFFFFFFF), Color(0xFFFFFFFF) },
                                             std::tuple { 128, Color(0xFF8080FF), Color(0x80808080) } })
        {
        TTunnelStyle tunnel;
        tunnel.fade = uint8_t(fade);
        TLineStyle line;
        line.fill.color = KRed;
        tunnel.Inherit(line);
        EXPECT_EQ(tunnel.line.fill.color, fill) << fade;
        EXPECT_EQ(tunnel.line.border.color, border) << fade;
        }
    }

TEST(StyleObjects, LayerNormalisation)
    {
    // [unconditional, A (never), B]: A goes, and B is numbered 1.
    CLayerStyle layer;
    layer.conditionalStyles.push_back(Conditional("x"));
    layer.conditionalStyles.push_back(Conditional("y"));
    // Index 0 is the default unconditional style; index 1, A, is made never to match.
    layer.conditionalStyles[1]->test = MapObjectTest::AlwaysFalse();
    layer.conditionalStyles[2]->style.line.width = 6;
    layer.Normalise();
    ASSERT_EQ(layer.conditionalStyles.size(), 2u);
    // B moves to index 1 and its test's style index follows; the layer's reach 3 is half of B's
    // width 6.
    EXPECT_EQ(layer.conditionalStyles[1]->test.StyleIndex(), 1);
    EXPECT_EQ(layer.conditionalStyles[1]->style.line.width, 6);
    EXPECT_EQ(layer.maxIntersectionDistance, 3);
    // Without the default the unconditional style goes, and the two conditions are 0 and 1.
    CLayerStyle conditions;
    // Turning the default off makes it removable too, so the two conditions become 0 and 1.
    conditions.conditionalStyles[0]->test = MapObjectTest::AlwaysFalse();
    conditions.conditionalStyles.push_back(Conditional("x"));
    conditions.conditionalStyles.push_back(Conditional("y"));
    conditions.Normalise();
    ASSERT_EQ(conditions.conditionalStyles.size(), 2u);
    EXPECT_EQ(conditions.conditionalStyles[0]->test.StyleIndex(), 0);
    EXPECT_EQ(conditions.conditionalStyles[1]->test.StyleIndex(), 1);
    }

TEST(StyleObjects, Blending)
    {
    // A transparent colour changes neither the colour nor the server.
    Paint paint { KRed, Hachure() };
    const std::shared_ptr<PaintServer> server = paint.server;
    // A transparent blend colour leaves colour and server alone; an opaque one replaces the colour
    // and swaps the server for a different object.
    paint.SetBlendColor(Color());
    EXPECT_EQ(paint.color, KRed);
    EXPECT_EQ(paint.server, server);
    paint.SetBlendColor(KBlue);
    EXPECT_EQ(paint.color, KBlue);
    EXPECT_NE(paint.server, server);

    // The checks below show the roles: mainColor for the fill and bridge shadow, borderColor for
    // the line border, textColor and textGlowColor for labels, and iconColor for the icon colour.
    BlendStyle blend;
    blend.styles = String("roads/");
    blend.mainColor = Color(0xFF00FF00);
    blend.borderColor = KBlue;
    blend.textColor = Color(0xFFFFFFFF);
    blend.textGlowColor = Color(0xFF000000);
    blend.iconColor = Color();
    TObjectStyle style;
    style.fill.color = KRed;
    style.line.fill.color = KRed;
    style.line.border.color = KRed;
    style.color = KRed;
    style.label.glow = KRed;
    style.label.extraLabel = std::make_shared<TLabelStyle>();
    style.bridge.shadow.color = KRed;
    style.bridge.label = std::make_shared<TLabelStyle>();
    auto highlight = std::make_shared<THighlightStyle>();
    highlight->fill.color = KRed;
    style.line.highlights = highlight;
    // copy shares the extra label and highlight pointers with style, which the later checks on
    // shared objects rely on.
    TObjectStyle copy = style;
    style.SetBlendStyle(blend);
    EXPECT_EQ(style.fill.color, Color(0xFF00FF00));
    EXPECT_EQ(style.line.border.color, KBlue);
    EXPECT_EQ(style.bridge.shadow.color, Color(0xFF00FF00));
    EXPECT_EQ(style.label.color, Color(0xFFFFFFFF));
    EXPECT_EQ(style.label.glow, Color(0xFF000000));
    EXPECT_EQ(style.label.extraLabel->color, Color(0xFFFFFFFF));
    // The icon colour is set, even to 0; bridge labels and highlights are not blended.
    EXPECT_EQ(style.color, Color());
    // The bridge label keeps its default black text colour.
    EXPECT_EQ(style.bridge.label->color, Color(0xFF000000));
    EXPECT_EQ(highlight->fill.color, KRed);
    // A shared extra label is blended for this style only.
    EXPECT_EQ(copy.label.extraLabel->color, Color(0xFF000000));

    // A semi-transparent blend applied to two styles sharing an extra label moves each once.
    BlendStyle half = blend;
    half.textColor = Color(0x80FFFFFF);
    TObjectStyle a;
    a.label.extraLabel = std::make_shared<TLabelStyle>();
    TObjectStyle b = a;
    a.SetBlendStyle(half);
    b.SetBlendStyle(half);
    // Each style's extra label is blended once from the same starting colour, so a and b agree;
    // blending one shared object twice would make them differ.
    EXPECT_EQ(a.label.extraLabel->color, b.label.extraLabel->color);

    CLayerStyle layer;
    layer.name = String("roads/major");
    layer.conditionalStyles[0]->style.fill.color = KRed;
    // Only a layer whose name matches the blend's styles value changes: roads/major is blended
    // under roads/, rivers is not.
    layer.SetBlendStyle(BlendStyleSet { blend });
    EXPECT_EQ(layer.conditionalStyles[0]->style.fill.color, Color(0xFF00FF00));
    layer.name = String("rivers");
    layer.conditionalStyles[0]->style.fill.color = KRed;
    layer.SetBlendStyle(BlendStyleSet { blend });
    EXPECT_EQ(layer.conditionalStyles[0]->style.fill.color, KRed);
    }

TEST(StyleObjects, WhatAStyleDraws)
    {
    TObjectStyle style;
    style.bridge.label = std::make_shared<TLabelStyle>();
    style.bridge.label->enable = false;
    style.bridge.label->extraLabel = std::make_shared<TLabelStyle>();
    // With hasLabel false nothing counts. Once it is set, the bridge label's extra label counts
    // though the bridge label is disabled; disabling that too leaves nothing until a tunnel label
    // is added.
    EXPECT_FALSE(style.DrawsLabel());
    style.hasLabel = true;
    EXPECT_TRUE(style.DrawsLabel());
    style.bridge.label->extraLabel->enable = false;
    EXPECT_FALSE(style.DrawsLabel());
    style.tunnel.label = std::make_shared<TLabelStyle>();
    EXPECT_TRUE(style.DrawsLabel());

    TObjectStyle icon;
    icon.refAttrib = String("icon");
    // A refAttrib alone is enough for DrawsIcon.
    EXPECT_TRUE(icon.DrawsIcon());
    }
