/*
 * Resolves style-sheet variables for expressions by name, giving each as its text with that text's
 * lenient number. A lookup by index always fails, because variables have no index.
 */
#include "style/variable_dictionary.h"

namespace HalvorineCore {

bool VariableDictionary::Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue*, unsigned) const
    {
    const auto found = m_variables.find(String(aName));
    if (found == m_variables.end())
        return false;
    const String& text = found->second;
    aValue = ExpressionValue(Text(text), ExpressionValue::ValueOfLiteral(text, true, false, LiteralUnitFunction()));
    return true;
    }

bool VariableDictionary::Find(int, ExpressionValue&, const ExpressionValue*, unsigned) const
    {
    return false;
    }

} // namespace HalvorineCore
