// What the labels of one compilation share: the fonts and text boxes of their formats, and the
// formats compiled so far.
#pragma once

#include <memory>
#include <vector>

#include "core/string.h"
#include "graphics/text/typeface.h"
#include "mapdata/label_expression.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

/**
The label compile context of one compilation, shared by the handlers of all its style sheets,
with a cache of compiled formats: labels with the same font and the same format share one
program.
*/
class LabelCompilationData: public LabelExpressionCompileContext
    {
    public:
    /** One compiled format. */
    struct FontAndLabelExpression
        {
        FontSpec font;
        String text;
        std::shared_ptr<const RpnExpression> expression;
        };

    /** The compiled format aText for a label in aFont, from the cache or compiled now. */
    std::shared_ptr<const RpnExpression> CompileLabelExpression(const FontSpec& aFont, const String& aText);

    private:
    std::vector<FontAndLabelExpression> m_cache;
    };

/** Equal size, transform, style flags, family and colour. */
bool SameFont(const FontSpec& aA, const FontSpec& aB);

} // namespace HalvorineCore
