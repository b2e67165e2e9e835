// Reading the attributes of a style-sheet element.
#pragma once

#include "core/sax.h"
#include "core/string.h"

namespace HalvorineCore {

namespace Detail {

/** The value of the first attribute of that name, or an empty text. */
inline Text AttributeValue(const Sax::MAttributes& aAttributes, const char* aName)
    {
    Text name;
    Text value;
    for (unsigned i = 0; i < aAttributes.Count(); i++)
        {
        aAttributes.GetQName(name, i);
        if (name == aName)
            {
            aAttributes.GetValue(value, i);
            return value;
            }
        }
    return Text();
    }

/** Whether the attribute is given at all. */
inline bool HasAttribute(const Sax::MAttributes& aAttributes, const char* aName)
    {
    Text name;
    for (unsigned i = 0; i < aAttributes.Count(); i++)
        {
        aAttributes.GetQName(name, i);
        if (name == aName)
            return true;
        }
    return false;
    }

/** "yes" or "true". */
inline bool IsYesOrTrue(const MString& aValue)
    {
    return aValue == "yes" || aValue == "true";
    }

/** Sets aFlag for "yes" and clears it for "no"; any other text leaves it. */
inline void ReadYesNo(const MString& aValue, bool& aFlag)
    {
    if (aValue == "yes")
        aFlag = true;
    else if (aValue == "no")
        aFlag = false;
    }

/** Sets aBit of aFlags for "yes" and clears it for "no"; any other text leaves it. */
inline void ReadYesNoBit(const MString& aValue, uint32_t& aFlags, uint32_t aBit)
    {
    if (aValue == "yes")
        aFlags |= aBit;
    else if (aValue == "no")
        aFlags &= ~aBit;
    }

} // namespace Detail

} // namespace HalvorineCore
