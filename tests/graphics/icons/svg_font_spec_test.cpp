#include "graphics/icons/svg_font_spec.h"

#include <gtest/gtest.h>

#include "core/result.h"
#include "core/string.h"
#include "graphics/icons/svg_values.h"
#include "graphics/text/typeface.h"

using namespace HalvorineCore;

TEST(SvgFontSpec, DeclarationsChangeWhatTheyName)
    {
    FontSpec font;
    font.family = String("Base");
    font.instance.SetToSize(20);
    font.instance.transform.Scale(0.5, 1);
    font.color = Color(0xFFFF0000);
    Svg::TDimensionParam param;
    param.pixelsPerPoint = 2;

    // Without a size the transform is kept and a stretch scales it further.
    FontSpec stretched = font;
    Svg::Font(stretched, String("font-weight:bold;font-stretch:condensed"), param);
    EXPECT_EQ(stretched.style, KFontStyleBold);
    EXPECT_EQ(stretched.instance.size, 20);
    EXPECT_DOUBLE_EQ(stretched.instance.transform.a, 0.5 * 4 / 6);
    EXPECT_EQ(stretched.family, String("Base"));
    EXPECT_EQ(stretched.color, Color(0xFFFF0000));

    // A size starts the transform again; then the stretch applies to it.
    FontSpec sized = font;
    Svg::Font(sized, String("font-size:6pt;font-stretch:expanded;font-family:Other;text-color:red"), param);
    EXPECT_EQ(sized.instance.size, 12);
    EXPECT_DOUBLE_EQ(sized.instance.transform.a, 8.0 / 6);
    EXPECT_EQ(sized.family, String("Other"));
    EXPECT_EQ(sized.color, Color(0xFF0000FF));

    // Nothing given, nothing changed.
    FontSpec same = font;
    Svg::Font(same, String("letter-spacing:3"), param);
    EXPECT_EQ(same.instance, font.instance);
    EXPECT_THROW(Svg::Font(same, String("font-size"), param), Result);
    }
