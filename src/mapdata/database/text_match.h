// Whether a map object matches a text search. Inline, so that a cursor testing every stored object
// of a layer runs it within its own loop.
#pragma once

#include "core/string.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

/** Whether the value matches the text: begins with it under the prefix flag, else contains it. */
inline bool MatchesText(const MString& aValue, const FindTextParam& aParam)
    {
    if (aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::PrefixFlag))
        return aValue.Compare(aParam.text, aParam.matchMethod) == 0;
    return aValue.Find(aParam.text, aParam.matchMethod) != KNotFound;
    }

/** Whether the label or any attribute, or with a list of keys any of those attributes, matches. */
inline bool MatchesText(const MapObject& aObject, const FindTextParam& aParam)
    {
    const Text attributes = aObject.StringAttributes();
    if (attributes.Length() == 0)
        return false;
    if (aParam.attributes.empty())
        {
        unsigned position = 0;
        Text key, value;
        while (attributes.NextAttribute(position, key, value))
            if (MatchesText(value, aParam))
                return true;
        return false;
        }
    for (const String& key: aParam.attributes)
        if (MatchesText(attributes.Attribute(key), aParam))
            return true;
    return false;
    }

} // namespace HalvorineCore
