// Test support for map objects: string attributes written as plain text, and the projection of
// test objects.
#pragma once

#include "core/string.h"
#include "support/projections.h"

namespace HalvorineTest {

/** Attribute texts are written with '|' for the U+0000 that introduces each item. */
inline HalvorineCore::String Attributes(const char* aText)
    {
    HalvorineCore::String text(aText);
    uint16_t* units = text.WritableText();
    for (unsigned i = 0; i < text.Length(); i++)
        if (units[i] == '|')
            units[i] = 0;
    return text;
    }

} // namespace HalvorineTest
