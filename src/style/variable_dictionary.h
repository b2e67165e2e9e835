// The style-sheet variables of a map view.
#pragma once

#include <map>

#include "core/string.h"
#include "mapdata/expression_value.h"

namespace HalvorineCore {

/**
Named style-sheet variables, ordered by name. Style sheets use each as an XML entity, and their
if expressions look the variables up through this dictionary: a variable is a string value whose
number is the lenient reading of its text (decimal, hexadecimal after 0x or #, true and false,
else 0). Variables have no index.
*/
class VariableDictionary: public MVariableDictionary
    {
    public:
    VariableDictionary() = default;
    explicit VariableDictionary(std::map<String, String> aVariables): m_variables(std::move(aVariables)) { }

    /** The arguments are ignored; the value views the dictionary's own text. */
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;

    const std::map<String, String>& Variables() const { return m_variables; }
    /** Adds the variable or replaces its value. */
    void Set(const String& aName, const String& aValue) { m_variables[aName] = aValue; }
    void Remove(const String& aName) { m_variables.erase(aName); }

    private:
    std::map<String, String> m_variables;
    };

} // namespace HalvorineCore
