// Combining nearby point icons of a map store into single points that carry their number.

#include "render/map_store.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

#include "geometry/map_transform.h"
#include "graphics/icons/icon.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

const String KColorAttribute("_color");
const String KCombinedAttribute("_combined");
/** Grids with more cells than this on an axis are not combined: cell numbers must stay exact in doubles and 64-bit integers. */
constexpr double KLargestGridSide = 4503599627370496.0;  // 2^52

using ObjectList = std::vector<std::unique_ptr<MapObject>>;

/**
The points merged into one grid cell so far. Cells live in a hash of the occupied ones, so that a
view whose rectangle is vast (a perspective view reaching towards the horizon) costs no more than
the points in it.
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
    /** The objects' common "_color", or empty when any two differ. */
    String color;
    /** The list index of the cell's single object while count is 1, else -1. */
    int64_t entry = -1;
    };

/** Merges aS into aT; both objects that the cells still refer to leave the list once there are two. */
void Merge(TCell& aT, TCell& aS, ObjectList& aList)
    {
    if (aS.count == 0)
        return;
    if (aT.count == 0)
        {
        aT.position = aS.position;
        aT.count = aS.count;
        aT.featureInfo = aS.featureInfo;
        aT.color = std::move(aS.color);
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
        if (aT.color != aS.color)
            aT.color = String();
        for (int64_t entry: { aT.entry, aS.entry })
            if (entry >= 0)
                aList[size_t(entry)].reset();
        aT.entry = -1;
        }
    aS.count = 0;
    aS.featureInfo = FeatureInfo();
    aS.color = String();
    aS.entry = -1;
    }

struct TCellKeyHash
    {
    size_t operator()(const std::pair<int64_t, int64_t>& aKey) const noexcept
        {
        // A multiplicative mix of both numbers, so that neighbouring cells spread over the buckets.
        const uint64_t h = uint64_t(aKey.first) * 0x9E3779B97F4A7C15ULL ^ (uint64_t(aKey.second) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
        return size_t(h ^ (h >> 29));
        }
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
        std::vector<TCell> cells;
        std::unordered_map<std::pair<int64_t, int64_t>, uint32_t, TCellKeyHash> occupied;
        const auto cellAt = [&](int64_t aColumn, int64_t aRow) -> TCell*
            {
            const auto found = occupied.find({ aColumn, aRow });
            return found == occupied.end() ? nullptr : &cells[found->second];
            };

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

            TCell one { int64_t(column), int64_t(row), display, 1, object.FeatureInfo(), String(object.StringAttributes().Attribute(KColorAttribute)),
                        int64_t(i) };
            TCell* cell = cellAt(one.column, one.row);
            if (!cell)
                {
                occupied.emplace(std::make_pair(one.column, one.row), uint32_t(cells.size()));
                cells.push_back(std::move(one));
                }
            else
                Merge(*cell, one, points);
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
                TCell* neighbour = cellAt(column, row);
                if (!neighbour || neighbour->count == 0)
                    continue;
                const double dx = double(neighbour->position.x) - cell.position.x;
                const double dy = double(neighbour->position.y) - cell.position.y;
                if (dx * dx + dy * dy < limit * limit)
                    Merge(cell, *neighbour, points);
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
                object->SetStringAttribute(KColorAttribute, cell.color);
            combined.push_back(std::move(object));
            }
        std::erase_if(points, [](const std::unique_ptr<MapObject>& aObject) { return !aObject; });
        }

    for (std::unique_ptr<MapObject>& object: combined)
        {
        const int style = MatchedStyle(layer, *object);
        if (style >= 0 && uint32_t(style) < styleCount)
            List(uint32_t(style), MapObjectType::KPoint).push_back(std::move(object));
        }
    }

} // namespace HalvorineCore
