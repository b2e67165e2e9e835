#include "core/xml_nesting.h"

#include <cstddef>

namespace HalvorineCore {

namespace {

/** The position after the first occurrence of aEnd at or after aPosition, or the end of the text. */
size_t After(std::string_view aText, size_t aPosition, std::string_view aEnd)
    {
    const size_t found = aText.find(aEnd, aPosition);
    return found == std::string_view::npos ? aText.size() : found + aEnd.size();
    }

/** The white space that may follow the keyword of a document type declaration. */
bool IsXmlSpace(char aChar)
    {
    return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\r';
    }

} // namespace

unsigned XmlNesting(std::string_view aText)
    {
    unsigned depth = 0;
    unsigned deepest = 0;
    size_t i = 0;
    while ((i = aText.find('<', i)) != std::string_view::npos)
        {
        const std::string_view rest = aText.substr(i);
        if (rest.substr(0, 4) == "<!--")
            i = After(aText, i + 4, "-->");
        else if (rest.substr(0, 9) == "<![CDATA[")
            i = After(aText, i + 9, "]]>");
        else if (rest.substr(0, 2) == "<?")
            i = After(aText, i + 2, "?>");
        else if (rest.substr(0, 9) == "<!DOCTYPE" && rest.size() > 9 && IsXmlSpace(rest[9]))
            {
            // A document type declaration, whose internal subset may hold '>' inside brackets.
            int brackets = 0;
            for (i += 2; i < aText.size() && (aText[i] != '>' || brackets > 0); i++)
                brackets += aText[i] == '[' ? 1 : aText[i] == ']' ? -1 : 0;
            }
        else if (rest.substr(0, 2) == "<!")
            {
            // Any other declaration ends at its first '>', brackets or not: counting them here
            // would pass over elements that the parser goes on to read.
            i = After(aText, i + 2, ">");
            }
        else if (rest.substr(0, 2) == "</")
            {
            depth -= depth > 0;
            i = After(aText, i + 2, ">");
            }
        else
            {
            char quote = 0;
            for (i++; i < aText.size() && (quote || aText[i] != '>'); i++)
                if (quote ? aText[i] == quote : aText[i] == '"' || aText[i] == '\'')
                    quote = quote ? 0 : aText[i];
            if (i < aText.size() && aText[i - 1] != '/' && ++depth > deepest)
                deepest = depth;
            }
        }
    return deepest;
    }

} // namespace HalvorineCore
