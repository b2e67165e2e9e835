// Combining nearby point icons of a map store into single points that carry their number.

#include "render/map_store.h"

#include <array>
#include <cmath>
#include <string>

#include "geometry/map_transform.h"
#include "graphics/icons/icon.h"
#include "mapdata/reserved_names.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

const String KColorKey(KColorAttribute);
const String KCombinedAttribute("_combined");
/** Grids with more cells than this on an axis are not combined: cell numbers must stay exact in doubles and 64-bit integers. */
constexpr double KLargestGridSide = 4503599627370496.0;  // 2^52

using ObjectList = std::vector<std::unique_ptr<MapObject>>;

/**
The points merged into one grid cell so far. Only the cells that hold points exist (see
TOccupiedCells), so that a view whose rectangle is vast (a perspective view reaching towards the
horizon) costs no more than the points in it.
*/
class TCell
    {
    public:
    /** The cell's column and row in the grid. */
    int64_t column = 0;
    int64_t row = 0;
    /** The mean position of the cell's objects, display coordinates (64ths of a pixel). */
    Point position;
    /** 0 for an empty cell. */
    uint32_t count = 0;
    /** Their common feature info, or the default (0x800, an unknown non-route feature) when any two differ. */
    FeatureInfo featureInfo;
    /** The objects' common "_color", or empty when any two differ; it views the text of an object, which lives until the end. */
    Text color;
    /** The list index of the cell's single object while count is 1, else -1. */
    int64_t entry = -1;
    };

/**
Merges aS into aT. Once there are two, the objects that the cells still refer to are marked to
leave the list; they stay until the end, so that the colours viewing their text stay valid.
*/
void Merge(TCell& aT, TCell& aS, std::vector<bool>& aRemoved)
    {
    if (aS.count == 0)
        return;
    if (aT.count == 0)
        {
        aT.position = aS.position;
        aT.count = aS.count;
        aT.featureInfo = aS.featureInfo;
        aT.color = aS.color;
        aT.entry = aS.entry;
        }
    else
        {
        const double total = double(aT.count) + aS.count;
        aT.position.x = Round((double(aT.position.x) * aT.count + double(aS.position.x) * aS.count) / total);
        aT.position.y = Round((double(aT.position.y) * aT.count + double(aS.position.y) * aS.count) / total);
        aT.count += aS.count;
        if (aT.featureInfo != aS.featureInfo)
            aT.featureInfo = FeatureInfo();
        if (!(aT.color == aS.color))
            aT.color = Text();
        for (int64_t entry: { aT.entry, aS.entry })
            if (entry >= 0)
                aRemoved[size_t(entry)] = true;
        aT.entry = -1;
        }
    aS.count = 0;
    aS.featureInfo = FeatureInfo();
    aS.color = Text();
    aS.entry = -1;
    }

/** The occupied cells: an open-addressing hash from column and row to the cell, sized for every point. */
class TOccupiedCells
    {
    public:
    explicit TOccupiedCells(size_t aPoints)
        {
        size_t slots = 16;
        while (slots < aPoints * 2)
            slots *= 2;
        m_slots.assign(slots, 0);
        m_cells.reserve(aPoints);
        }

    /** The cell, or null. */
    TCell* Find(int64_t aColumn, int64_t aRow)
        {
        const uint32_t slot = m_slots[Slot(aColumn, aRow)];
        return slot ? &m_cells[slot - 1] : nullptr;
        }
    /** A new empty cell, which must not exist yet. */
    TCell& Add(int64_t aColumn, int64_t aRow)
        {
        m_slots[Slot(aColumn, aRow)] = uint32_t(m_cells.size() + 1);
        TCell& cell = m_cells.emplace_back();
        cell.column = aColumn;
        cell.row = aRow;
        return cell;
        }
    std::vector<TCell>& Cells() { return m_cells; }

    private:
    /** The slot holding the cell, or the empty one where it would go. */
    size_t Slot(int64_t aColumn, int64_t aRow) const
        {
        // A multiplicative mix of both numbers, so that neighbouring cells spread over the slots.
        uint64_t h = uint64_t(aColumn) * 0x9E3779B97F4A7C15ULL ^ (uint64_t(aRow) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 29;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = size_t(h) & mask;; slot = (slot + 1) & mask)
            {
            const uint32_t index = m_slots[slot];
            if (!index || (m_cells[index - 1].column == aColumn && m_cells[index - 1].row == aRow))
                return slot;
            }
        }

    std::vector<uint32_t> m_slots;
    std::vector<TCell> m_cells;
    };

/**
Sorts the cell numbers by column, then row, in time linear in their number: a least-significant-
digit radix sort over bytes, skipping the bytes that all cells share (most of them, on a view).
*/
void SortByColumnAndRow(std::vector<uint32_t>& aOrder, const std::vector<TCell>& aCells)
    {
    std::vector<uint32_t> buffer(aOrder.size());
    const auto pass = [&](auto aDigit)
        {
        std::array<size_t, 257> start {};
        for (uint32_t i: aOrder)
            start[aDigit(aCells[i]) + 1]++;
        for (size_t d = 0; d < 256; d++)
            if (start[d + 1] == aOrder.size())
                return;     // one digit for all: nothing to reorder
        for (size_t d = 1; d < 257; d++)
            start[d] += start[d - 1];
        for (uint32_t i: aOrder)
            buffer[start[aDigit(aCells[i])]++] = i;
        aOrder.swap(buffer);
        };
    for (int shift = 0; shift < 64; shift += 8)
        pass([shift](const TCell& aCell) { return size_t(uint64_t(aCell.row) >> shift & 0xFF); });
    for (int shift = 0; shift < 64; shift += 8)
        pass([shift](const TCell& aCell) { return size_t(uint64_t(aCell.column) >> shift & 0xFF); });
    }

/** The position of the conditional style of the layer that the object matches, or -1. */
int MatchedStyle(const CLayerStyle& aLayer, const MapObject& aObject)
    {
    int matched = -1;
    int32_t depth = 0;
    for (size_t i = 0; i < aLayer.conditionalStyles.size(); i++)
        {
        const MapObjectTest& test = aLayer.conditionalStyles[i]->test;
        if (test.NestingLevel() < depth)
            break;
        if (test.NestingLevel() == depth && test.Matches(aObject, nullptr))
            {
            matched = int(i);
            depth++;
            }
        }
    return matched;
    }

} // namespace

void CMapLayerStore::CombinePoints(const CMapStyle& aStyle, const RectFP& aRect, const MapTransform& aTransform)
    {
    if (layerIndex >= aStyle.layers.size())
        return;
    const CLayerStyle& layer = *aStyle.layers[layerIndex];
    std::vector<std::unique_ptr<MapObject>> combined;

    for (uint32_t s = 0; s < styleCount && s < layer.conditionalStyles.size(); s++)
        {
        ObjectList& points = List(s, MapObjectType::KPoint);
        const TObjectStyle& style = layer.conditionalStyles[s]->style;
        if (points.size() < 2 || !style.icon || !style.canCombine)
            continue;

        Rect bounds;
        style.icon->GetBounds(bounds);
        const double size = double(std::max(bounds.Width(), bounds.Height()));
        const double unit = size / aTransform.PixelsPerMetre() * 32;    // the icon's size in map units
        if (!(unit > 0) || !std::isfinite(unit))
            continue;

        // The grid of cells of side `unit` over the view, counted in whole cells.
        const double column0 = std::floor(aRect.min.x / unit);
        const double row0 = std::floor(aRect.min.y / unit);
        const double columns = std::ceil(aRect.max.x / unit) - column0;
        const double rows = std::ceil(aRect.max.y / unit) - row0;
        if (!(columns > 0 && rows > 0 && columns <= KLargestGridSide && rows <= KLargestGridSide))
            continue;

        const RefCountedString layerName = points.front()->LayerName();
        const std::shared_ptr<HalvorineCore::Projection> projection = points.front()->Projection();
        TOccupiedCells occupied(points.size());
        std::vector<TCell>& cells = occupied.Cells();
        std::vector<bool> removed(points.size());

        for (size_t i = 0; i < points.size(); i++)
            {
            const MapObject& object = *points[i];
            if (object.Contours() == 0 || object.ContourByIndex(0).Points() == 0)
                continue;
            const Point display = object.ContourByIndex(0).Point(0).ToPoint();
            Point2<double> map;
            aTransform.Inverse(Point2<double>(display), map, true);
            const double column = std::floor(map.x / unit) - column0;
            const double row = std::floor(map.y / unit) - row0;
            if (!(column >= 0 && column < columns && row >= 0 && row < rows))
                continue;

            TCell one { int64_t(column), int64_t(row), display, 1, object.FeatureInfo(), object.StringAttributes().Attribute(KColorKey),
                        int64_t(i) };
            TCell* cell = occupied.Find(one.column, one.row);
            Merge(cell ? *cell : occupied.Add(one.column, one.row), one, removed);
            }

        // Neighbouring cells merge when their points are closer than an icon: each pair is looked
        // at once, from the cell that comes first column by column and row by row.
        std::vector<uint32_t> order(cells.size());
        for (uint32_t i = 0; i < order.size(); i++)
            order[i] = i;
        SortByColumnAndRow(order, cells);
        const double limit = size * 64;
        for (uint32_t index: order)
            {
            TCell& cell = cells[index];
            if (cell.count == 0)
                continue;
            const std::array<std::pair<int64_t, int64_t>, 4> neighbours = { { { cell.column + 1, cell.row }, { cell.column - 1, cell.row + 1 },
                                                                              { cell.column, cell.row + 1 }, { cell.column + 1, cell.row + 1 } } };
            for (const auto& [column, row]: neighbours)
                {
                TCell* neighbour = occupied.Find(column, row);
                if (!neighbour || neighbour->count == 0)
                    continue;
                const double dx = double(neighbour->position.x) - cell.position.x;
                const double dy = double(neighbour->position.y) - cell.position.y;
                if (dx * dx + dy * dy < limit * limit)
                    Merge(cell, *neighbour, removed);
                }
            }

        for (uint32_t index: order)
            {
            const TCell& cell = cells[index];
            if (cell.count < 2)
                continue;
            auto object = std::make_unique<CBasicMapObject>(cell.position, layerName, projection, 0, 0);
            object->SetFeatureInfo(cell.featureInfo);
            object->SetStringAttribute(KCombinedAttribute, String(std::to_string(cell.count)));
            if (cell.color.Length())
                object->SetStringAttribute(KColorKey, cell.color);
            combined.push_back(std::move(object));
            }
        size_t kept = 0;
        for (size_t i = 0; i < points.size(); i++)
            if (!removed[i])
                points[kept++] = std::move(points[i]);
        points.resize(kept);
        }

    for (std::unique_ptr<MapObject>& object: combined)
        {
        const int style = MatchedStyle(layer, *object);
        if (style >= 0 && uint32_t(style) < styleCount)
            List(uint32_t(style), MapObjectType::KPoint).push_back(std::move(object));
        }
    }

} // namespace HalvorineCore
