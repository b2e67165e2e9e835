/*
 * Compiles label formats once per font and text and keeps each program in a linear cache, so that
 * later labels with an equal font and format share one program.
 */
#include "style/label_compilation.h"

#include "mapdata/expression.h"

namespace HalvorineCore {

bool SameFont(const FontSpec& aA, const FontSpec& aB)
    {
    return aA.instance == aB.instance && aA.style == aB.style && aA.color == aB.color && aA.family == aB.family;
    }

std::shared_ptr<const RpnExpression> LabelCompilationData::CompileLabelExpression(const FontSpec& aFont, const String& aText)
    {
    for (const FontAndLabelExpression& entry: m_cache)
        if (entry.text == aText && SameFont(entry.font, aFont))
            return entry.expression;
    auto expression = std::make_shared<RpnExpression>();
    // Set before compiling, so that the font reaches the compile through the context passed as
    // *this.
    baseFont = aFont;
    ExpressionEvaluator(nullptr).CompileLabelExpression(*this, aText, *expression);
    m_cache.push_back(FontAndLabelExpression { aFont, aText, expression });
    return expression;
    }

} // namespace HalvorineCore
