// A key and value pair of a foreign object, as import rules read and write them.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

/** One tag of an object being imported: an OpenStreetMap-style key and value, or a table field and its text. */
class Tag
    {
    public:
    String key;
    String value;
    };

} // namespace HalvorineCore
