// Where a search text was found in a map object's label or attributes.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

/** The result of MapObject::Match; positions are UTF-16 units into value. */
class MapObjectMatch
    {
    public:
    bool found = false;
    /** The attribute's key; empty for the label. */
    String key;
    /** The attribute's whole value. */
    String value;
    unsigned start = 0;
    /** Exclusive. */
    unsigned end = 0;
    };

} // namespace HalvorineCore
