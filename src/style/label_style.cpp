/*
 * Blends a blend style into a label and into its chain of extra labels.
 */
#include "style/label_style.h"

#include "graphics/paint/blend_style.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

void TLabelStyle::SetBlendStyle(const BlendStyle& aStyle)
    {
    TLabelStyle* label = this;
    for (;;)
        {
        label->color.Blend(aStyle.textColor);
        label->glow.Blend(aStyle.textGlowColor);
        label->triangleColor.Blend(aStyle.borderColor);
        if (!label->extraLabel)
            break;
        // Only extra labels are copied; the label the call starts on is changed in place.
        label->extraLabel = std::make_shared<TLabelStyle>(*label->extraLabel);
        label = label->extraLabel.get();
        }
    }

} // namespace HalvorineCore
