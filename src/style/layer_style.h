// The compiled style of one style-sheet layer.
#pragma once

#include <utility>
#include <vector>

#include "mapdata/map_object_test.h"

namespace HalvorineCore {

/**
The compiled style of one style-sheet layer: its conditional styles in document order, each
selected by a test that carries the index of the style and the test's nesting level in the
layer's tree of conditions.
*/
class CLayerStyle
    {
    public:
    const std::vector<MapObjectTest>& ConditionalStyles() const { return m_conditionalStyles; }
    /** Adds a conditional style after those already there. */
    void AppendConditionalStyle(MapObjectTest aTest) { m_conditionalStyles.push_back(std::move(aTest)); }

    private:
    std::vector<MapObjectTest> m_conditionalStyles;
    };

} // namespace HalvorineCore
