// Putting the objects of a map store in order: display order, 3-D buildings, the direction of
// oriented icons, and the label index.

#include "render/map_store.h"

#include <algorithm>

#include "geometry/projection.h"
#include "mapdata/feature_info.h"
#include "mapdata/reserved_names.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

// Point attribute whose text, when not empty, is read as the heading in degrees in place of the
// style's angle.
const String KAngleAttribute("_angle");
// Polygons whose value for this attribute is not empty are moved behind the others in
// SortBuildings.
const String KTopKey(KTopAttribute);

using ObjectList = std::vector<std::unique_ptr<MapObject>>;

// The style of condition aStyleIndex of layer aLayerIndex, or null when either index is past the
// end of aStyle; callers treat null as no style and skip it.
const TObjectStyle* StyleOf(const CMapStyle& aStyle, uint32_t aLayerIndex, uint32_t aStyleIndex)
    {
    if (aLayerIndex >= aStyle.layers.size())
        return nullptr;
    const CLayerStyle& layer = *aStyle.layers[aLayerIndex];
    return aStyleIndex < layer.conditionalStyles.size() ? &layer.conditionalStyles[aStyleIndex]->style : nullptr;
    }

/** Adds without leaving the 32-bit range. */
int32_t SaturatedAdd(int32_t aA, int32_t aB)
    {
    // Both operands are widened before adding, so the sum cannot overflow: the 64-bit sum of
    // INT32_MAX and 1, 2147483648, is clamped to 2147483647.
    return int32_t(std::clamp(int64_t(aA) + aB, int64_t(INT32_MIN), int64_t(INT32_MAX)));
    }

} // namespace

// CMapLayerStore

void CMapLayerStore::SortForDisplay()
    {
    // Each list is sorted on its own by the features' display comparison. Ties fall back to the
    // object id, so features that compare equal still get one fixed order.
    for (ObjectList& list: objects)
        std::sort(list.begin(), list.end(), [](const std::unique_ptr<MapObject>& aA, const std::unique_ptr<MapObject>& aB)
            {
            const int order = aA->FeatureInfo().CompareForDisplay(aB->FeatureInfo());
            return order < 0 || (order == 0 && aA->Id() < aB->Id());
            });
    }

// In each polygon list of a style with a nonzero height, polygons without a top attribute are
// moved in front of those with one; std::partition gives no order within either group.
void CMapLayerStore::SortBuildings(const CMapStyle& aStyle)
    {
    for (uint32_t s = 0; s < styleCount; s++)
        {
        const TObjectStyle* style = StyleOf(aStyle, layerIndex, s);
        if (!style || !style->height)
            continue;
        ObjectList& polygons = List(s, MapObjectType::KPolygon);
        std::partition(polygons.begin(), polygons.end(),
                       [](const std::unique_ptr<MapObject>& aObject) { return aObject->StringAttributes().Attribute(KTopKey).Length() == 0; });
        }
    }

// For each point of an icon style that has a heading, the object is replaced by a copy with a
// second point one heading vector away from the first, so the two points record the icon's
// direction.
void CMapLayerStore::OrientPoints(const Projection& aProjection, const CMapStyle& aStyle)
    {
    for (uint32_t s = 0; s < styleCount; s++)
        {
        const TObjectStyle* style = StyleOf(aStyle, layerIndex, s);
        if (!style || !style->icon)
            continue;
        for (std::unique_ptr<MapObject>& object: List(s, MapObjectType::KPoint))
            {
            const Text angleText = object->StringAttributes().Attribute(KAngleAttribute);
            // The style stores an explicit angle of 0 as 360, so 0 means the style gives none.
            const double angle = angleText.Length() ? angleText.ToDouble() : style->angle;
            // An angle attribute, even "0", always orients the point; only a style angle of 0 with
            // no attribute leaves the point as it is.
            if (angleText.Length() == 0 && angle == 0)
                continue;
            // A point with no contour, or with an empty first contour, has no position to orient
            // from and is kept unchanged.
            if (object->Contours() == 0 || object->ContourByIndex(0).Points() == 0)
                continue;
            const Point p = object->ContourByIndex(0).Point(0).ToPoint();
            const Point v = aProjection.HeadingVector(p.x, p.y, CoordType::KMap, angle, nullptr);
            auto oriented = std::make_unique<CBasicMapObject>(*object, 0, 0);
            oriented->SetUserData(UserData());
            // The point is appended even when the vector is zero, so the copy always has two
            // points. Each coordinate saturates: p.x = 2147483000 with v.x = 1000 gives
            // 2147483647.
            oriented->ContourAt(0).AppendPointEvenIfSame(OutlinePoint(SaturatedAdd(p.x, v.x), SaturatedAdd(p.y, v.y)));
            object = std::move(oriented);
            }
        }
    }

// CMapStore

void CMapStore::SortForDisplay()
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            layerStore->SortForDisplay();
    }

// This and the next two forward to every layer store, with the store's own style, which must be
// set.
void CMapStore::SortBuildings()
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            layerStore->SortBuildings(*m_style);
    }

void CMapStore::OrientPoints(const Projection& aProjection)
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            layerStore->OrientPoints(aProjection, *m_style);
    }

void CMapStore::CombinePoints(const RectFP& aRect, const MapTransform& aTransform)
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            layerStore->CombinePoints(*m_style, aRect, aTransform);
    }

// Fills aGroups with one group per style of every layer store whose layer lies in the inclusive
// range aFirstLayer to aLastLayer, with priorities from aStyle. A range with aFirstLayer above
// aLastLayer gives no groups.
void CMapStore::CreateLabelIndex(std::vector<TMapObjectGroup>& aGroups, uint32_t aFirstLayer, uint32_t aLastLayer, const CMapStyle& aStyle)
    {
    aGroups.clear();
    // One pass over the layer stores in any order: the sort below fixes the order, and groups that
    // compare equal (one layer and style on two levels) may come in either order.
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            {
            const uint32_t layer = layerStore->layerIndex;
            if (layer < aFirstLayer || layer > aLastLayer)
                continue;
            for (uint32_t s = 0; s < layerStore->styleCount; s++)
                {
                const TObjectStyle* style = StyleOf(aStyle, layer, s);
                TMapObjectGroup& group = aGroups.emplace_back();
                group.layerStore = layerStore.get();
                group.styleIndex = s;
                // A style index that aStyle does not have gives priority 0.
                group.priority = style ? style->priority : 0;
                // The layer goes in the high 16 bits and the style in the low: layer 3, style 2
                // gives 196610. The order therefore sorts by layer and then style, while the style
                // index stays below 65536 and the layer below 32768.
                group.order = int32_t((layer << 16) + s);
                }
            }
    std::sort(aGroups.begin(), aGroups.end(), [](const TMapObjectGroup& aA, const TMapObjectGroup& aB)
        {
        // Lowest priority first; equal priorities go by layer and then style.
        return aA.priority != aB.priority ? aA.priority < aB.priority : aA.order < aB.order;
        });
    }

} // namespace HalvorineCore
