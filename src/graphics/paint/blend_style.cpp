/*
 * Finds the blend style for a layer by walking the entries in order and testing each entry's
 * patterns against the layer name.
 */
#include "graphics/paint/blend_style.h"

#include "core/tokenizer.h"

namespace HalvorineCore {

const BlendStyle* BlendStyleSet::FindStyle(const MString& aLayer) const
    {
    static const uint16_t KSeparators[] = { ' ', ',', 0 };
    for (const BlendStyle& style: *this)
        {
        TStringTokenizer tokens(style.styles, KSeparators);
        while (tokens.HasMoreTokens())
            if (aLayer.LayerMatch(tokens.NextToken()))
                return &style;
        }
    // Also null for an empty set.
    return nullptr;
    }

} // namespace HalvorineCore
