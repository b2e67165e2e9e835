// How deep the elements of an XML text nest, found before a recursive parser descends into them.
#pragma once

#include <string_view>

namespace HalvorineCore {

/**
The deepest nesting of elements in the text, as far as it is well formed: tags are followed
through comments, CDATA sections, processing instructions, declarations and quoted attribute
values, as a parser reads them. The small DOM parser descends one call per level, so its callers
refuse texts nested deeper than any document they read before it could exhaust the stack.
*/
unsigned XmlNesting(std::string_view aText);

} // namespace HalvorineCore
