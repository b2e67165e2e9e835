// How deep the DOM parser's tree of a text goes: the reading that the nesting scan must agree with.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include <rapidxml/rapidxml.hpp>

namespace HalvorineTest {

inline unsigned XmlTreeDepth(const rapidxml::xml_node<char>& aNode)
    {
    unsigned deepest = 0;
    for (const rapidxml::xml_node<char>* child = aNode.first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            deepest = std::max(deepest, 1 + XmlTreeDepth(*child));
    return deepest;
    }

/** The depth of the tree the parser builds with its default flags, or -1 when it refuses the text. Only for shallow texts: the parser recurses. */
inline int XmlParserDepth(std::string_view aText)
    {
    std::vector<char> buffer(aText.begin(), aText.end());
    buffer.push_back(0);
    const auto document = std::make_unique<rapidxml::xml_document<char>>();
    try
        {
        document->parse<0>(buffer.data());
        }
    catch (const rapidxml::parse_error&)
        {
        return -1;
        }
    return int(XmlTreeDepth(*document));
    }

} // namespace HalvorineTest
