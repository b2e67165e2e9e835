// The icons of a label group's points that are still to be placed, in pixels, so that the label
// of a point placed earlier (a greater place) can leave room for them where it has the choice.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/point.h"

namespace HalvorineCore::Detail {

/**
The icon boxes of a group's points in the order they are placed, found through a grid of square
cells over the view, so that a test costs the few icons near the text rather than all of them.
*/
class TPendingIcons
    {
    public:
    /** Forgets every icon. */
    void Clear()
        {
        m_boxes.clear();
        m_cells.clear();
        m_current = 0;
        }

    /** Sets the icons, in the order of their points, over a view of the size in pixels; an empty box stands for a point without one. */
    void Set(std::vector<Rect> aBoxes, int32_t aWidth, int32_t aHeight)
        {
        Clear();
        m_boxes = std::move(aBoxes);
        m_columns = std::max<int32_t>(1, aWidth / KCell + 1);
        m_rows = std::max<int32_t>(1, aHeight / KCell + 1);
        m_cells.assign(size_t(m_columns) * size_t(m_rows), {});
        for (uint32_t i = 0; i < m_boxes.size(); i++)
            if (!m_boxes[i].IsEmpty())
                ForCells(m_boxes[i], [&](std::vector<uint32_t>& aCell) { aCell.push_back(i); });
        }

    /** The point of the index is being placed: the icons of the points after it are kept free, those before it no longer. */
    void SetCurrent(uint32_t aIndex) { m_current = aIndex; }

    /** Whether the box meets the icon of a point after the one being placed. */
    bool Covers(const Rect& aBox) const
        {
        if (m_cells.empty() || m_current + 1 >= m_boxes.size())
            return false;
        bool covers = false;
        ForCells(aBox, [&](const std::vector<uint32_t>& aCell)
            {
            for (const uint32_t i: aCell)
                covers = covers || (i > m_current && Meet(aBox, m_boxes[i]));
            });
        return covers;
        }

    private:
    static constexpr int32_t KCell = 32;

    static bool Meet(const Rect& aA, const Rect& aB)
        {
        return aA.min.x < aB.max.x && aB.min.x < aA.max.x && aA.min.y < aB.max.y && aB.min.y < aA.max.y;
        }

    /** Calls the function on every cell the box reaches; a box wholly outside the view reaches none. */
    template<class Cells, class Function> static void ForEachCell(Cells& aCells, int32_t aColumns, int32_t aRows, const Rect& aBox,
                                                                  Function&& aFunction)
        {
        if (aBox.max.x <= 0 || aBox.max.y <= 0 || aBox.min.x >= aColumns * KCell || aBox.min.y >= aRows * KCell)
            return;
        const int32_t x0 = std::max<int32_t>(0, aBox.min.x / KCell);
        const int32_t y0 = std::max<int32_t>(0, aBox.min.y / KCell);
        const int32_t x1 = std::min(aColumns - 1, (aBox.max.x - 1) / KCell);
        const int32_t y1 = std::min(aRows - 1, (aBox.max.y - 1) / KCell);
        for (int32_t y = y0; y <= y1; y++)
            for (int32_t x = x0; x <= x1; x++)
                aFunction(aCells[size_t(y) * size_t(aColumns) + size_t(x)]);
        }

    template<class Function> void ForCells(const Rect& aBox, Function&& aFunction) { ForEachCell(m_cells, m_columns, m_rows, aBox, aFunction); }
    template<class Function> void ForCells(const Rect& aBox, Function&& aFunction) const
        {
        ForEachCell(m_cells, m_columns, m_rows, aBox, aFunction);
        }

    std::vector<Rect> m_boxes;
    std::vector<std::vector<uint32_t>> m_cells;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    uint32_t m_current = 0;
    };

} // namespace HalvorineCore::Detail
