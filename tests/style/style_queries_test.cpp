/*
 * Tests the queries a compiled style answers once it is built from sheet text by the CompileSheet
 * helpers. It checks the per-layer data queries made for a clip, and which object style, if any, a
 * line object would be drawn with. It also checks the draw-parameter defaults and layer switching,
 * the reach figures derived from line and border widths, the absence of a location icon, and how
 * blend sets recolour the border, the background and layer fills.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/clip_region.h"
#include "mapdata/map_data_condition.h"
#include "style/draw_param.h"
#include "style/map_style.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Always asks about a line object with empty feature info; the object style found is written
// through aObjectStyle when that is given.
bool Drawn(const CMapStyle& aStyle, const char* aLayer, const CMapDrawParam* aDrawParam = nullptr, const TObjectStyle** aObjectStyle = nullptr,
           const std::u16string& aAttributes = u"")
    {
    // The length is passed explicitly so the attribute text keeps its embedded NUL separators,
    // such as the leading u'\0' in "\0bridge=yes".
    const String attributes(aAttributes.data(), unsigned(aAttributes.size()));
    return aStyle.ObjectWouldBeDrawn(aDrawParam, 7, MapObjectType::KLine, String(aLayer), FeatureInfo(), attributes, aObjectStyle);
    }

} // namespace

TEST(StyleQueries, LayerQueries)
    {
    TStyleOptions options;
    // The fraction is not carried into the queries, which expect a scale of exactly 25000.
    options.scale = 25000.4;
    // The repeated 'road/' name still gives a separate layer, so three layers and three queries
    // result.
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><layer name='road/'><condition exp='1'/></layer><layer name='road/'/><layer name='water'/>"
        "</HalvorineStyleSheet>", options);
    const ClipRegion clip(Rect(-5, -6, 70, 80));
    // One query is made per layer, in layer order, and each carries the same clip, clip operation
    // and purpose.
    const std::vector<LayerDataParam> queries = style->CreateMultiLayerDataParam(clip, 1, KLabelPurpose);
    ASSERT_EQ(queries.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        {
        EXPECT_EQ(queries[i].layer, style->layers[i]->name);
        EXPECT_EQ(queries[i].clip.Bounds(), clip.Bounds());
        EXPECT_TRUE(queries[i].clip.IsRectangle());
        EXPECT_EQ(queries[i].clipOperation, 1);
        EXPECT_EQ(queries[i].scale, 25000);
        EXPECT_EQ(queries[i].purpose, KLabelPurpose);
        EXPECT_EQ(queries[i].condition, style->layers[i]->condition);
        }
    // Only the first layer has a condition element, so only its query carries a condition.
    EXPECT_TRUE(queries[0].condition);
    EXPECT_FALSE(queries[1].condition);
    }

TEST(StyleQueries, ObjectWouldBeDrawn)
    {
    // Preset to a non-null value that is never dereferenced, so the checks can see a false answer
    // overwrite it with null.
    const TObjectStyle* found = reinterpret_cast<const TObjectStyle*>(1);
    const std::shared_ptr<CMapStyle> empty = CompileSheet("<HalvorineStyleSheet/>");
    EXPECT_FALSE(Drawn(*empty, "road", nullptr, &found));
    EXPECT_EQ(found, nullptr);

    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet>"
        "<layer name='road/'><condition exp='bridge'><line width='1'/></condition></layer>"
        "<layer name='road/major'><line width='2'/></layer>"
        "<layer name='rail'><line width='3'/></layer>"
        "</HalvorineStyleSheet>");
    // The first layer that accepts the object decides; one whose conditions give no style is passed over.
    ASSERT_TRUE(Drawn(*style, "road/major", nullptr, &found, std::u16string(u"\0bridge=yes", 11)));
    // The text is 11 units: a NUL followed by the 10 characters of "bridge=yes". The 'road/'
    // layer's condition matches it and yields width 1, so 'road/major' is never reached.
    EXPECT_EQ(found->line.width, 1);
    // Without the attribute, 'road/' gives no style and is passed over, and the 'road/major' layer
    // gives width 2.
    ASSERT_TRUE(Drawn(*style, "road/major", nullptr, &found));
    EXPECT_EQ(found->line.width, 2);
    // "road/minor" falls under 'road/', which gives no style, and no later layer names it.
    EXPECT_FALSE(Drawn(*style, "road/minor", nullptr, &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(Drawn(*style, "roadworks"));

    CMapDrawParam drawParam;
    drawParam.DisableLayer(String("rail"));
    // Disabling works only through the draw parameter passed in, so the same query without it is
    // still drawn.
    EXPECT_FALSE(Drawn(*style, "rail", &drawParam, &found));
    EXPECT_TRUE(Drawn(*style, "rail"));
    EXPECT_TRUE(Drawn(*style, "road/major", &drawParam));
    drawParam.drawMapObjects = false;
    // With drawMapObjects off, even an enabled layer is not drawn and no style is returned.
    EXPECT_FALSE(Drawn(*style, "road/major", &drawParam, &found));
    EXPECT_EQ(found, nullptr);
    }

TEST(StyleQueries, DrawParameters)
    {
    CMapDrawParam param;
    EXPECT_TRUE(param.drawBackground);
    EXPECT_TRUE(param.clearBeforeDrawing);
    EXPECT_FALSE(param.clipBackgroundToMapBounds);
    EXPECT_TRUE(param.drawMapObjects);
    EXPECT_TRUE(param.drawLabels);
    EXPECT_FALSE(param.fixedLabels);
    EXPECT_FALSE(param.draw3DBuildings);
    EXPECT_FALSE(param.animateTransitions);
    EXPECT_TRUE(param.allowLabelsAtEdge);
    EXPECT_EQ(param.labelFPS, 2.0);
    EXPECT_TRUE(param.LayerIsEnabled(String("any")));
    param.EnableLayer(String("any"));
    EXPECT_TRUE(param.disabledLayers.empty());
    param.DisableLayer(String("road"));
    // Disabling the same name twice keeps a single entry.
    param.DisableLayer(String("road"));
    EXPECT_EQ(param.disabledLayers.size(), 1u);
    EXPECT_FALSE(param.LayerIsEnabled(String("road")));
    // Exact names: no patterns.
    EXPECT_TRUE(param.LayerIsEnabled(String("road/major")));
    // The copy keeps its own set of disabled layers, so re-enabling "road" in the original leaves
    // the copy unchanged.
    const CMapDrawParam copy = param;
    param.EnableLayer(String("road"));
    EXPECT_TRUE(param.LayerIsEnabled(String("road")));
    EXPECT_FALSE(copy.LayerIsEnabled(String("road")));
    }

TEST(StyleQueries, Reach)
    {
    TStyleOptions options;
    options.scale = 10000;
    options.pixelSize = 0.5;
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><layer name='a'><line width='7'/></layer><layer name='b'><shape border='red' borderWidth='12.2'/></layer>"
        "</HalvorineStyleSheet>", options);
    // Layer reach is half the line width: 7 / 2 = 3.5.
    EXPECT_EQ(style->layers[0]->maxIntersectionDistance, 3.5);
    EXPECT_EQ(style->maxIntersectionDistance, 7);
    // 2834.6456692913384 equals 72 / 0.0254, and 6.1 is half of the 12.2 border width. Traced:
    // 10000 × (0.5 / 2834.6457) = 1.7639, × 32 = 56.444, × 6.1 = 344.31, rounded up to 345.
    EXPECT_EQ(style->maxIntersectionDistanceInMapUnits, int32_t(std::ceil(10000 * (0.5 / 2834.6456692913384) * 32 * 6.1)));
    }

TEST(StyleQueries, NoLocationIconWithoutASymbol)
    {
    // Neither a sheet with no layers nor one whose layer has only a line yields a location icon.
    for (const char* sheet: { "<HalvorineStyleSheet/>", "<HalvorineStyleSheet><layer name='route/'><line width='4'/></layer></HalvorineStyleSheet>" })
        {
        const std::shared_ptr<CMapStyle> style = CompileSheet(sheet);
        EXPECT_EQ(style->locationIcon.Width(), 0);
        EXPECT_EQ(style->locationIconBounds, Rect());
        }
    }

TEST(StyleQueries, BlendSets)
    {
    const std::string sheet = "<HalvorineStyleSheet border='#ff0000' background='#ff0000'>"
                              "<layer name='map-border'><shape fill='#ff0000'/></layer><layer name='land'><shape fill='#ff0000'/></layer>"
                              "</HalvorineStyleSheet>";
    TStyleOptions options;
    const std::shared_ptr<CMapStyle> plain = CompileSheet(sheet, options);
    // The sheet text '#ff0000' compiles to the value Color(0xFF0000FF), which the later checks
    // compare against.
    EXPECT_EQ(plain->border.color, Color(0xFF0000FF));

    BlendStyle blend;
    blend.mainColor = Color(0xFF00FF00);
    blend.styles = String("map-border");
    // A blend naming only 'map-border' recolours the border and that layer's fill to the main
    // colour, and leaves the background and 'land' as they were.
    options.blendStyles = { blend };
    const std::shared_ptr<CMapStyle> border = CompileSheet(sheet, options);
    EXPECT_EQ(border->border.color, Color(0xFF00FF00));
    EXPECT_EQ(border->background.color, Color(0xFF0000FF));
    EXPECT_EQ(FirstStyle(*border).fill.color, Color(0xFF00FF00));
    EXPECT_EQ(border->layers[1]->conditionalStyles[0]->style.fill.color, Color(0xFF0000FF));

    // "*" extends the blend to every colour, including the background and the fill of 'land'.
    blend.styles = String("*");
    options.blendStyles = { blend };
    const std::shared_ptr<CMapStyle> all = CompileSheet(sheet, options);
    EXPECT_EQ(all->border.color, Color(0xFF00FF00));
    EXPECT_EQ(all->background.color, Color(0xFF00FF00));
    EXPECT_EQ(all->layers[1]->conditionalStyles[0]->style.fill.color, Color(0xFF00FF00));
    }
