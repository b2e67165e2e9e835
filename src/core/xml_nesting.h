// How deep the elements of an XML text nest, found before a recursive parser descends into them.
#pragma once

#include <climits>
#include <string_view>

namespace HalvorineCore {

/**
The deepest nesting of elements that the event-driven reader passes to its handlers: no document
the engine reads comes near it, and handlers build trees as deep as the document.
*/
constexpr unsigned KMaxXmlNesting = 1000;

/** What XmlNesting gives for a text whose element or attribute names hold a quote or '<'. */
constexpr unsigned KXmlStrangeName = UINT_MAX;

/**
The deepest nesting of elements in the text (an empty element counts as a level, "<a/>" is 1) as
the small DOM parser reads it with its default flags, up to where that parser would stop: the scan follows the parser's own grammar (its name
characters, comments, CDATA sections, processing instructions, declarations, quoted attribute
values, a NUL ending the text) without recursing. The parser descends one call per level, so its
callers refuse texts nested deeper than any document they read before it could exhaust the stack.

A name holding '"', '\'' or '<' is no XML name, and a reader that took the quote for the start of a
value would see other tags than the parser: such a text gives KXmlStrangeName, which passes every
nesting limit, so that callers refuse it.
*/
unsigned XmlNesting(std::string_view aText);

} // namespace HalvorineCore
