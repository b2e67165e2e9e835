#include "graphics/icons/svg_font_spec.h"

#include "graphics/icons/svg_values.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

namespace Svg {

namespace {

/**
Runs the declarations over the request's values and writes back what they changed. The stretch
starts at -1: a size given makes it 1 before any stretch multiplies it, so a positive stretch
afterwards means a new size, and any other value but -1 a stretch of the present transform.
*/
template<class F> void ChangeFont(FontSpec& aFont, F&& aApply)
    {
    TFontValues values;
    values.style = aFont.style;
    values.family = aFont.family;
    values.size = aFont.instance.size;
    values.stretch = -1;
    values.color = aFont.color;
    aApply(values);
    aFont.style = values.style;
    aFont.family = values.family;
    aFont.color = values.color;
    if (values.stretch > 0)
        {
        aFont.instance.SetToSize(values.size);
        aFont.instance.transform.Scale(values.stretch, 1);
        }
    else if (values.stretch != -1)
        aFont.instance.transform.Scale(-values.stretch, 1);
    }

} // namespace

void Font(FontSpec& aFont, const Sax::MAttributes& aAttributes, const TDimensionParam& aParam)
    {
    ChangeFont(aFont, [&](TFontValues& aValues) { Font(aValues, aAttributes, aParam); });
    }

void Font(FontSpec& aFont, const MString& aStyle, const TDimensionParam& aParam)
    {
    ChangeFont(aFont, [&](TFontValues& aValues) { Font(aValues, aStyle, aParam); });
    }

} // namespace Svg

} // namespace HalvorineCore
