// Reads fuzzed bytes with the nesting scan and, where it allows, with the DOM parser: on every
// text the parser reads whole, its tree is exactly as deep as the scan says. A text whose names
// hold a quote is refused by the scan and never reaches the parser.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/xml_nesting.h"
#include "support/xml_parser_depth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const unsigned nesting = HalvorineCore::XmlNesting(text);
    // Deeper texts are what the readers refuse; the parser would recurse once per level.
    if (nesting > 256)
        return 0;
    const int parsed = HalvorineTest::XmlParserDepth(text);
    if (parsed >= 0 && unsigned(parsed) != nesting)
        __builtin_trap();
    return 0;
    }
