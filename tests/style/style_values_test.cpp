#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/result.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The width a line gets from the text at the scale and pixel size. */
double Width(const char* aText, double aScale = 10000, double aPixelSize = 1)
    {
    TStyleOptions options;
    options.scale = aScale;
    options.pixelSize = aPixelSize;
    return LayerStyle("<highlight width='" + std::string(aText) + "'/>", options).line.highlights->width;
    }

uint32_t WidthFailure(const char* aText, double aScale = 10000)
    {
    TStyleOptions options;
    options.scale = aScale;
    return CompileFailure(LayerSheet("<highlight width='" + std::string(aText) + "'/>"), options);
    }

} // namespace

TEST(StyleValues, GroundMetres)
    {
    // 10 m at 1:10,000 on a 0.5-point pixel: 10 x 2834.6456692913384 / (0.5 x 10000).
    EXPECT_NEAR(Width("10m", 10000, 0.5), 5.669, 0.0005);
    EXPECT_DOUBLE_EQ(Width("10m", 10000, 0.5), 10 * 2834.6456692913384 / 5000);
    EXPECT_DOUBLE_EQ(Width("1m", 2834.6456692913384), 1);
    // Points, millimetres and the rest scale by the pixel size.
    EXPECT_DOUBLE_EQ(Width("3pt", 10000, 0.5), 6);
    EXPECT_DOUBLE_EQ(Width("1in", 10000, 2), 36);
    }

TEST(StyleValues, MetresInterpolatedByScale)
    {
    const double perMetre5000 = 2834.6456692913384 / 5000;
    EXPECT_EQ(Width("2m@10000_8m@100000", 5000), std::trunc(2 * perMetre5000));
    EXPECT_EQ(Width("2m@10000_8m@100000", 200000), std::trunc(8 * 2834.6456692913384 / 200000));
    // At the geometric mean of the two scales, half way: 5 m.
    const double mean = std::sqrt(10000.0 * 100000.0);
    EXPECT_EQ(Width("2m@10000_8m@100000", mean), std::trunc(5 * 2834.6456692913384 / mean));
    // Whole pixels, held to 32767.
    EXPECT_EQ(Width("20000m@10000_20000m@100000", 100), 32767);
    EXPECT_EQ(WidthFailure("2m@10000_8m@10000"), KErrorDivideByZero);
    for (const char* text: { "2m@10000-8m@100000", "2m@10000_8m@100000x", "2m@_8m@1", "2m@10000_8m@", "2furlongs" })
        EXPECT_EQ(WidthFailure(text) & 0xFF000000, KStyleSheetError) << text;
    }

TEST(StyleValues, FeetOfHeight)
    {
    struct Case { const char* text; double want; };
    for (const Case& c: { Case { "0ft-height", 15 }, Case { "18100ft-height", 195 }, Case { "-5000ft-height", 1 },
                          Case { "40000ft-height", 255 }, Case { "18099ft-height", 195 }, Case { "250ft-height", 17 } })
        EXPECT_DOUBLE_EQ(Width(c.text), c.want / 255) << c.text;
    }

TEST(StyleValues, Opacities)
    {
    struct Case { const char* text; uint32_t alpha; };
    for (const Case& c: { Case { "0.5", 128 }, Case { "50%", 128 }, Case { "1.5", 255 }, Case { "-1", 0 }, Case { "1", 255 } })
        {
        // An opacity multiplies the alpha of colours given before it.
        const TObjectStyle style = LayerStyle(std::string("<shape fill='red' opacity='") + c.text + "'/>");
        EXPECT_EQ(style.fill.color.Alpha(), (c.alpha * 255 + 255) >> 8) << c.text;
        }
    // Given first, it is lost when the colour comes after it.
    EXPECT_EQ(LayerStyle("<shape opacity='0.5' fill='red'/>").fill.color, Color(0xFF0000FF));
    }

TEST(StyleValues, ColoursAndPaints)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><defs><hachure id='h1'/><hachure id='h2'/></defs>"
        "<layer name='a'><shape fill='url(#h2)' border='ncsblue+0.75black'/><label color='url(#h1)'/></layer>"
        "<layer name='b'><shape fill='url(#none)'/></layer></HalvorineStyleSheet>");
    const TObjectStyle& a = FirstStyle(*style);
    EXPECT_EQ(a.fill.server, style->paintServers[1]);
    EXPECT_EQ(a.fill.color, Color(0xFF000000));
    Color blend;
    blend.Set(String("ncsblue+0.75black"));
    EXPECT_EQ(a.border.color, blend);
    // A label colour is a colour only: url() of a paint server gives opaque black.
    EXPECT_EQ(a.label.color, Color(0xFF000000));
    const TObjectStyle& b = style->layers[1]->conditionalStyles[0]->style;
    EXPECT_FALSE(b.fill.server);
    EXPECT_EQ(b.fill.color, Color(0xFF000000));
    // A paint server must be defined before it is used.
    const std::shared_ptr<CMapStyle> early = CompileSheet(
        "<HalvorineStyleSheet><layer name='a'><shape fill='url(#h)'/></layer><defs><hachure id='h'/></defs></HalvorineStyleSheet>");
    EXPECT_FALSE(FirstStyle(*early).fill.server);
    }

TEST(StyleValues, PercentagesNeedAReference)
    {
    EXPECT_EQ(LayerStyle("<line width='8'/><highlight width='50%'/>").line.highlights->width, 4);
    EXPECT_EQ(CompileFailure(LayerSheet("<highlight width='50%'/>")), XmlResult(0, 1, 37));
    // Where units are not allowed, text after the number is ignored.
    EXPECT_EQ(LayerStyle("<label maxPolygonLabelLength='3.5px'/>").label.maxPolygonLabelLength, 3.5);
    // Lengths may clamp: the value, then the least and the greatest magnitude.
    EXPECT_EQ(LayerStyle("<line width='1,2,5'/>").line.width, 2);
    EXPECT_EQ(LayerStyle("<line width='9,2,5'/>").line.width, 5);
    }
