// Test support for the map file's text indexes: tries laid out byte by byte, so that a test can
// place a node anywhere, point a child anywhere and share children between parents.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace HalvorineTest {

/** One node of a hand-made index; children are indexes into the node list unless placed by hand. */
struct HandMadeIndexNode
    {
    /** UTF-8; the layer and attribute codes are its first units where it starts a key. */
    std::string text;
    std::vector<uint64_t> ids;
    std::vector<size_t> children;
    /** Child slot to absolute position, written in place of the child's own position. */
    std::map<size_t, uint64_t> placedChildren;
    uint32_t value = 0;
    };

/**
An index whose nodes are stored in list order after the attribute names, the first being the
root; aBase is the index's position in its stream. With aValues the root's marker is 0xFFFFFFFF
and every node carries its value. Positions are 4 bytes, or 5 with aWidth 5. aPositions, when
given, receives where each node went.
*/
inline std::vector<uint8_t> HandMadeTextIndex(const std::vector<std::string>& aNames, const std::vector<HandMadeIndexNode>& aNodes, bool aValues = false,
                                              unsigned aWidth = 4, uint64_t aBase = 0, std::vector<uint64_t>* aPositions = nullptr)
    {
    std::vector<uint8_t> out;
    auto put = [&out](uint64_t aValue, unsigned aBytes)
        {
        for (unsigned i = aBytes; i-- > 0;)
            out.push_back(uint8_t(aValue >> (8 * i)));
        };
    auto putString = [&](const std::string& aText)
        {
        if (aText.size() < 255)
            put(aText.size(), 1);
        else
            {
            put(255, 1);
            put(aText.size(), 4);
            }
        out.insert(out.end(), aText.begin(), aText.end());
        };
    auto varintSize = [](uint32_t aValue)
        {
        unsigned n = 1;
        while (aValue >= 0x80)
            {
            aValue >>= 7;
            n++;
            }
        return n;
        };
    put(aNames.size(), 4);
    for (const std::string& name: aNames)
        putString(name);
    std::vector<uint64_t> positions;
    uint64_t at = aBase + out.size();
    for (size_t n = 0; n < aNodes.size(); n++)
        {
        const HandMadeIndexNode& node = aNodes[n];
        positions.push_back(at);
        at += (node.text.size() < 255 ? 1 : 5) + node.text.size() + 4 + aWidth * node.ids.size() + 4 + aWidth * node.children.size() +
              (n == 0 ? 4 : 0) + (aValues ? varintSize(node.value) : 0);
        }
    if (aPositions)
        *aPositions = positions;
    for (size_t n = 0; n < aNodes.size(); n++)
        {
        const HandMadeIndexNode& node = aNodes[n];
        putString(node.text);
        put(node.ids.size(), 4);
        for (uint64_t id: node.ids)
            put(id, aWidth);
        put(node.children.size(), 4);
        for (size_t c = 0; c < node.children.size(); c++)
            {
            const auto placed = node.placedChildren.find(c);
            put(placed != node.placedChildren.end() ? placed->second : positions.at(node.children[c]), aWidth);
            }
        if (n == 0)
            put(aValues ? 0xFFFFFFFFu : 0, 4);
        if (aValues)
            {
            uint32_t value = node.value;
            while (value >= 0x80)
                {
                out.push_back(uint8_t(value | 0x80));
                value >>= 7;
                }
            out.push_back(uint8_t(value));
            }
        }
    return out;
    }

} // namespace HalvorineTest
