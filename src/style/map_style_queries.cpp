/*
 * Answers drawing's questions to a compiled CMapStyle and changes a few of its drawing settings.
 * CreateMultiLayerDataParam turns the layer list into one data query per layer, and the string
 * table keeps strings defined by id. ObjectWouldBeDrawn walks the layers in order and asks each
 * matching layer's condition for a style index. SetLocationIcon uses ObjectWouldBeDrawn to find
 * the route line's symbol and renders it into a bitmap, while SetBlendStyle pushes a blend set
 * into the border, the background and every layer.
 */
#include <algorithm>

#include "graphics/context/color_bitmap_context.h"
#include "mapdata/map_data_condition.h"
#include "graphics/icons/icon.h"
#include "mapdata/reserved_names.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** ObjectWouldBeDrawn knows no extent of the object: its tests see this rectangle, in map units. */
constexpr Rect KUnknownBounds(-320000000, -320000000, 320000000, 320000000);

} // namespace

std::vector<LayerDataParam> CMapStyle::CreateMultiLayerDataParam(const ClipRegion& aClip, TMapDataClipOperation aClipOperation,
                                                                 MapObjectPurpose aPurpose) const
    {
    std::vector<LayerDataParam> queries;
    queries.reserve(layers.size());
    for (const std::shared_ptr<CLayerStyle>& layer: layers)
        {
        // Every query gets the same clip, scale and purpose; only the layer name and the condition
        // differ between them.
        LayerDataParam& query = queries.emplace_back();
        query.layer = layer->name;
        query.clip = aClip;
        query.clipOperation = aClipOperation;
        query.scale = scale;
        query.purpose = aPurpose;
        query.condition = layer->condition;
        }
    return queries;
    }

void CMapStyle::AddStringToTable(const MString& aId, const MString& aText)
    {
    // std::map::emplace inserts nothing when the key exists, so a later definition with a taken id
    // is dropped without notice.
    stringTable.emplace(String(aId), String(aText));
    }

const String* CMapStyle::FindStringById(const MString& aId) const
    {
    const auto found = stringTable.find(String(aId));
    // The pointer is to the value held inside the map, not a copy.
    return found == stringTable.end() ? nullptr : &found->second;
    }

bool CMapStyle::ObjectWouldBeDrawn(const CMapDrawParam* aDrawParam, uint64_t aId, MapObjectType aType, const MString& aLayer,
                                   FeatureInfo aFeatureInfo, const MString& aAttributes, const TObjectStyle** aObjectStyle) const
    {
    // Cleared first, so that every false return leaves the caller's pointer null.
    if (aObjectStyle)
        *aObjectStyle = nullptr;
    if (aDrawParam && !aDrawParam->drawMapObjects)
        return false;
    // Whether the object's layer is enabled depends only on aLayer, so it is asked once; when it
    // is disabled every style layer is skipped and the result is false.
    const bool disabled = aDrawParam && !aDrawParam->LayerIsEnabled(String(aLayer));
    for (const std::shared_ptr<CLayerStyle>& layer: layers)
        {
        if (!aLayer.LayerMatch(layer->name) || disabled)
            continue;
        // Without a condition the layer's only style, index 0, applies. With three conditional
        // styles, an index of 2 picks the third; an index of -1 or 3 moves on to the next layer.
        int index = 0;
        if (layer->condition)
            index = layer->condition->MatchedStyleIndex(aId, aType, aLayer, aFeatureInfo, aAttributes, KUnknownBounds);
        // An index the layer has no style for (a layer left without styles) is no match either.
        if (index < 0 || size_t(index) >= layer->conditionalStyles.size())
            continue;
        if (aObjectStyle)
            *aObjectStyle = &layer->conditionalStyles[size_t(index)]->style;
        return true;
        }
    return false;
    }

void CMapStyle::SetLocationIcon(std::shared_ptr<CEngine> aEngine)
    {
    // Reset first, so that an early return leaves no icon from an earlier call.
    locationIcon = Bitmap();
    locationIconBounds = Rect();
    // Without an engine nothing can be drawn.
    if (!aEngine)
        return;
    const TObjectStyle* style = nullptr;
    // A null draw parameter means nothing is disabled; id 0, an empty feature info and no
    // attributes ask only which route-vector style applies.
    if (!ObjectWouldBeDrawn(nullptr, 0, MapObjectType::KLine, String(KRouteVectorLayer), FeatureInfo(), String(), &style))
        return;
    // The repeated symbol is preferred, then the start symbol, then the end symbol.
    const std::shared_ptr<CIcon>& icon = style->line.symbol ? style->line.symbol
                                         : style->line.startSymbol ? style->line.startSymbol : style->line.endSymbol;
    if (!icon)
        return;
    icon->GetBounds(locationIconBounds);
    // The bitmap is the size of the icon's bounds: bounds from (-8,-8) to (8,8) give 16 by 16
    // pixels.
    C32BitColorBitmapGraphicsContext context(std::move(aEngine), locationIconBounds.max.x - locationIconBounds.min.x,
                                             locationIconBounds.max.y - locationIconBounds.min.y);
    // Shifting by the negated minimum corner moves the bounds onto the bitmap: with a minimum of
    // (-8,-8) the hot spot lands at (8,8).
    icon->Draw(context, Point(-locationIconBounds.min.x, -locationIconBounds.min.y), Color());
    locationIcon = std::move(*context.Bitmap());
    }

void CMapStyle::SetBlendStyle(const BlendStyleSet& aSet)
    {
    // An empty set leaves everything unchanged.
    if (aSet.empty())
        return;
    if (const BlendStyle* blend = aSet.FindStyle(String(KMapBorderLayer)))
        border.SetBlendColor(blend->mainColor);
    // The background takes the blend entry named "map-extent".
    if (const BlendStyle* blend = aSet.FindStyle(String("map-extent")))
        background.SetBlendColor(blend->mainColor);
    for (const std::shared_ptr<CLayerStyle>& layer: layers)
        layer->SetBlendStyle(aSet);
    }

} // namespace HalvorineCore
