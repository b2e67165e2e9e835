// The objects of one vector tile, loaded, cut to the tile, projected and grouped for drawing.

#include "render/gles/vector_tile_map_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/map_transform.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "geometry/tile.h"
#include "graphics/paint/paint_server.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/reserved_names.h"
#include "render/map_store_clip.h"
#include "style/layer_style.h"

namespace HalvorineCore {

namespace {

/** The name of the layer whose objects the renderer draws itself, as the location icon. */
const String KVtStoreRouteVectorLayer(KRouteVectorLayer);
// Only a layer with exactly this name has the first entries of its ramp palette made transparent,
// in VtStoreRampPalette.
const String KVtStoreTerrainHeightFeetLayer("terrain-height-feet");
const String KVtStoreColorAttribute(KColorAttribute);
// Border objects in a polygon list take their colour from this attribute, and every line takes its
// border colour from it.
const String KVtStoreBorderColorAttribute("_border_color");
// In a style with height, the first polygon with any value under this attribute marks where the
// second, three-dimensional set of runs begins.
const String KVtStoreHeightAttribute(KTopAttribute);

/** Tiles are 512 pixels wide; curves are flattened, and objects cut, to a tile pixel. */
constexpr double KVtStoreTilePixels = 512;
// Tile-local mode scales the tile to this many units across. For a 512-pixel tile that is 32768 /
// 512 = 64 units per pixel, which is the value the constructor stores.
constexpr double KVtStoreTileLocalWidth = 32768;
// Subtracting half the width centres the coordinates, so a tile-local tile runs from -16384 to
// 16384 on both axes.
constexpr double KVtStoreTileLocalHalfWidth = 16384;
/** Degree mode: the height factor of scaled degrees. */
constexpr double KVtStoreDegreeModeHeightFactor = 18.839036947218226;
/** The palette entries of the feet terrain layer that stay transparent. */
constexpr size_t KVtStoreTransparentFeetEntries = 16;

/** The colour of a present attribute (one with a value), else aDefault. */
Color VtStoreAttributeColor(const MapObject& aObject, const String& aKey, Color aDefault)
    {
    // An attribute that is absent and one with an empty value both give the default colour.
    const Text value = aObject.StringAttributes().Attribute(aKey);
    return value.Length() ? Color(value) : aDefault;
    }

/** The rectangle grown by aAmount on every side, rounded to integers. */
Rect VtStoreGrownRounded(const RectFP& aRect, double aAmount)
    {
    return RectFP(aRect.min.x - aAmount, aRect.min.y - aAmount, aRect.max.x + aAmount, aRect.max.y + aAmount).Rounded();
    }

// Loads the objects of the data set's databases for aClip. The data set writes the generation of
// the array it returns into generation. The last two flags always differ, and both come from
// whether the request is of the writable kind.
CMapStore VtStoreLoadTileStore(FrameworkMapDataSet& aDataSet, const VectorTileSpec& aRequest, const std::shared_ptr<CMapStyle>& aStyle,
                        const Rect& aClip)
    {
    uint32_t generation = 0;
    std::shared_ptr<CMapDataBaseArray> dataBases = aDataSet.MapDataBaseArray(&generation);
    const bool writable = aRequest.kind == VectorTileSpec::KWritableKind;
    return CMapStore(std::move(dataBases), generation, nullptr, aStyle, KGeometryPurpose, RectFP(aClip), true, !writable, writable);
    }

/** The palette of the ramp, with the first entries transparent for the feet terrain layer. */
std::shared_ptr<Palette> VtStoreRampPalette(const Color* aRamp, const String& aLayerName)
    {
    // Exactly 256 colours are copied from aRamp, so the ramp must hold at least that many.
    auto palette = std::make_shared<Palette>(aRamp, aRamp + 256);
    if (aLayerName == KVtStoreTerrainHeightFeetLayer)
        std::fill_n(palette->begin(), KVtStoreTransparentFeetEntries, Color(0));
    return palette;
    }

/** Gives an array object's raster the palette; a raster that is not the object's own to change is left alone. */
void VtStoreGivePalette(MapObject& aObject, const std::shared_ptr<Palette>& aPalette)
    {
    auto* array = dynamic_cast<CBasicArrayMapObject*>(&aObject);
    if (!array || !array->Bitmap())
        return;
    Bitmap& raster = array->WritableBitmap();
    // The new raster has the old one's type, size and row stride, plus the palette. The pixel
    // bytes are copied into it and it replaces the old raster, so only the palette changes.
    Bitmap recoloured(raster.Type(), raster.Width(), raster.Height(), raster.RowBytes(), aPalette);
    // The copy is skipped when the raster has no bytes or the new raster has no buffer.
    if (raster.ByteCount() && recoloured.Data())
        std::copy_n(raster.Data(), raster.ByteCount(), recoloured.Data());
    raster = std::move(recoloured);
    }

} // namespace

uint32_t VectorObjectKey(int aPass, int32_t aLevel, uint32_t aLayerIndex, uint32_t aStyleIndex)
    {
    // Packs the pass above bit 24, sets bit 23, then puts the level at bit 20, the layer index at
    // bit 10 and the style index in the low bits. The fields stay apart only for levels 0 to 7 and
    // for layer and style indices below 1024. Example: pass 1, level 2, layer 5, style 3 gives
    // 16777216 + 8388608 + 2097152 + 5120 + 3 = 27268099.
    return uint32_t(aPass) * (1u << 24) + (1u << 23) + uint32_t(aLevel) * (1u << 20) + aLayerIndex * (1u << 10) + aStyleIndex;
    }

// The store is loaded for the tile bounds grown by the style's intersection distance, so objects
// just outside the tile are read in before the tighter clip below.
CVectorTileMapStore::CVectorTileMapStore(FrameworkMapDataSet& aDataSet, const VectorTileSpec& aRequest, std::shared_ptr<CMapStyle> aStyle,
                                         Mode aMode):
    m_map_store(VtStoreLoadTileStore(aDataSet, aRequest, aStyle,
                              VtStoreGrownRounded(VectorTileXYZ(aRequest.x, aRequest.y, aRequest.zoom).Bounds(), aStyle->maxIntersectionDistanceInMapUnits))),
    m_style(std::move(aStyle)),
    m_request(aRequest)
    {
    const RectFP bounds = VectorTileXYZ(aRequest.x, aRequest.y, aRequest.zoom).Bounds();
    const double width = bounds.max.x - bounds.min.x;
    m_clip_rect = VtStoreGrownRounded(bounds, m_style->maxIntersectionDistanceInMapUnits);

    // Both modes need the main database: its coordinate conversion finds the azimuth, and in
    // degree mode its projection is used.
    const CMapDataBase* mainDb = aDataSet.MainDb();
    if (!mainDb)
        throw Result(KErrorInvalidParameter);
    // m_north_azimuth is the azimuth of the line from the middle of the tile's bottom edge to the
    // middle of its top edge, with both points converted to degrees by the main database.
    const double middleX = (bounds.min.x + bounds.max.x) / 2;
    const Point2<double> bottom = mainDb->MapCoordinatesToDegrees(Point2<double>(middleX, bounds.min.y));
    const Point2<double> top = mainDb->MapCoordinatesToDegrees(Point2<double>(middleX, bounds.max.y));
    m_north_azimuth = AzimuthInDegrees(bottom.x, bottom.y, top.x, top.y);

    // One tile pixel in map units; a tile 1024 units wide gives a tolerance of 2. Curves are
    // flattened to this tolerance, and objects are then cut to the bounds grown by just one pixel.
    const double tolerance = width / KVtStoreTilePixels;
    m_map_store.Flatten(tolerance);
    m_map_store.Clip(VtStoreGrownRounded(bounds, tolerance), tolerance);

    if (aMode == Mode::KTileLocal)
        {
        // This zoom maps the tile width onto 32768. Example: width 4096 gives zoom 8, so
        // bounds.min.x maps to -16384 and bounds.max.x to 4096 * 8 - 16384 = 16384.
        const double zoom = KVtStoreTileLocalWidth / width;
        MapTransform transform;
        AffineTransform& affine = transform.Transform();
        affine = AffineTransform();
        affine.a = zoom;
        affine.d = zoom;
        affine.tx = -bounds.min.x * zoom - KVtStoreTileLocalHalfWidth;
        affine.ty = -bounds.min.y * zoom - KVtStoreTileLocalHalfWidth;
        transform.Sync();
        m_map_store.Project(transform);
        m_units_per_pixel = 64;
        // The height factor shrinks as the tile gets wider: width 4096 gives 256 and width 8192
        // gives 128.
        m_height_factor = 1048576 / width;
        }
    else
        {
        const std::shared_ptr<Projection> projection = mainDb->Projection();
        if (!projection)
            throw Result(KErrorInvalidParameter);
        // Degree mode leaves map coordinates by running the objects back through the main
        // database's projection.
        m_map_store.UnProject(*projection);
        m_height_factor = KVtStoreDegreeModeHeightFactor;
        const double middleY = (bounds.min.y + bounds.max.y) / 2;
        const Point west = projection->InverseToScaledDegrees(Point2<double>(bounds.min.x, middleY));
        const Point east = projection->InverseToScaledDegrees(Point2<double>(bounds.max.x, middleY));
        // Units per pixel in scaled degrees: the distance between the west and east ends of the
        // tile's middle row, divided by 512 pixels.
        m_units_per_pixel = double(east.x - west.x) / KVtStoreTilePixels;
        }
    // Groups hold pointers into the store's object lists, so they stay valid only while
    // m_map_store keeps those lists.
    GetGroups();
    }

// Takes the store as it is, with no flattening, clipping or projection. It only sets the clip
// rectangle before grouping.
CVectorTileMapStore::CVectorTileMapStore(CMapStore aStore, const VectorTileSpec& aRequest, std::shared_ptr<CMapStyle> aStyle):
    m_map_store(std::move(aStore)),
    m_style(std::move(aStyle)),
    m_request(aRequest)
    {
    m_clip_rect = VtStoreGrownRounded(VectorTileXYZ(aRequest.x, aRequest.y, aRequest.zoom).Bounds(), m_style->maxIntersectionDistanceInMapUnits);
    GetGroups();
    }

void CVectorTileMapStore::GetGroups()
    {
    // Cuts the layers into strata, each ending after a KEndOfStratum layer, and splits each
    // stratum at the first road layer into an even pass and an odd pass. Example: 10 layers, road
    // layer 4, marker at layer 6. Pass 0 gets layers 0 to 3 and pass 1 gets layers 4 to 6. Pass 2
    // is empty and pass 3 gets layers 7 to 9.
    const unsigned n = unsigned(m_style->layers.size());
    // A negative firstRoadLayer puts r at n, so every layer goes into the even pass of its
    // stratum.
    const unsigned r = m_style->firstRoadLayer >= 0 ? unsigned(m_style->firstRoadLayer) : n;
    unsigned j = 0;
    int pass = 0;
    for (;;)
        {
        unsigned k = n;
        for (unsigned i = j; i < n; i++)
            if (m_style->layers[i]->kind == CLayerStyleKind::KEndOfStratum)
                {
                k = i + 1;
                break;
                }
        GetGroupsForLayers(j, std::min(r, k), pass);
        GetGroupsForLayers(std::max(r, j), k, pass + 1);
        pass += 2;
        // With no marker, k is n and one pair of passes covers all layers. With no layers, both
        // calls get empty ranges.
        if (k >= n)
            break;
        j = k;
        }
    }

// Both scans stop at the first store past their bound, so this relies on each level's layer stores
// being in ascending layerIndex order.
void CVectorTileMapStore::GetGroupsForLayers(unsigned aFirst, unsigned aEnd, int aPass)
    {
    const std::vector<std::shared_ptr<CLayerStyle>>& layers = m_style->layers;
    for (const CMapLevelStore& levelStore: m_map_store.Levels())
        {
        const auto& stores = levelStore.layerStores;
        size_t s = 0;
        while (s < stores.size() && stores[s]->layerIndex < aFirst)
            s++;
        while (s < stores.size() && stores[s]->layerIndex < aEnd)
            {
            // The run ends with the last layer of the group that the current layer starts.
            const uint32_t i = stores[s]->layerIndex;
            // e grows across following layers that share layer i's group number. Example: layers
            // 3, 4 and 5 are in one group, and the stores hold layers 3, 5 and 7. The run then
            // holds the stores for 3 and 5, and store 7 starts the next run.
            uint32_t e = i;
            if (i < layers.size())
                while (e + 1 < layers.size() && layers[e + 1]->groupNumber == layers[i]->groupNumber)
                    e++;
            size_t runEnd = s + 1;
            while (runEnd < stores.size() && stores[runEnd]->layerIndex <= e && stores[runEnd]->layerIndex < aEnd)
                runEnd++;
            GetGroupsForLayerGroup(levelStore, unsigned(s), unsigned(runEnd), aPass);
            s = runEnd;
            }
        }
    }

void CVectorTileMapStore::GetGroupsForLayerGroup(const CMapLevelStore& aLevelStore, unsigned aFirst, unsigned aEnd, int aPass)
    {
    for (unsigned l = aFirst; l < aEnd; l++)
        {
        const CMapLayerStore& layerStore = *aLevelStore.layerStores[l];
        // Stores whose layer index is outside the style, and the layer drawn by the renderer
        // itself, produce no groups.
        if (layerStore.layerIndex >= m_style->layers.size())
            continue;
        const CLayerStyle& layer = *m_style->layers[layerStore.layerIndex];
        if (layer.name == KVtStoreRouteVectorLayer)
            continue;
        // Only styles that both the store has lists for and the layer defines are grouped.
        const uint32_t styles = std::min(layerStore.styleCount, uint32_t(layer.conditionalStyles.size()));
        for (uint32_t g = 0; g < styles; g++)
            {
            // The polygon, line and array groups of one style share this key. Three-dimensional
            // runs and highlight copies change it.
            const uint32_t key = VectorObjectKey(aPass, layerStore.level, layerStore.layerIndex, g);
            AddPolygonGroups(layerStore, g, key, layer.groupNumber);
            AddLineGroups(layerStore, g, key, layer.groupNumber);
            AddArrayGroup(layerStore, g, key, layer.groupNumber);
            }
        }
    }

void CVectorTileMapStore::AddPolygonGroups(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup)
    {
    const std::vector<std::unique_ptr<MapObject>>& polygons = aLayerStore.List(aStyleIndex, MapObjectType::KPolygon);
    if (polygons.empty())
        return;
    const TObjectStyle& style = m_style->layers[aLayerStore.layerIndex]->conditionalStyles[aStyleIndex]->style;
    std::vector<Color> colors;
    colors.reserve(polygons.size());
    // buildings stays at the list size unless the style has height and some polygon carries a
    // height value.
    size_t buildings = polygons.size();
    for (size_t i = 0; i < polygons.size(); i++)
        {
        const MapObject& object = *polygons[i];
        if (object.UserData().Value() == KBorderObject)
            colors.push_back(VtStoreAttributeColor(object, KVtStoreBorderColorAttribute, style.border.color));
        else
            colors.push_back(VtStoreAttributeColor(object, KVtStoreColorAttribute, style.fill.color));
        if (style.height && buildings == polygons.size() && object.StringAttributes().Attribute(KVtStoreHeightAttribute).Length())
            buildings = i;
        }

    TVectorObjectGroup group;
    group.fillPaintServer = style.fill.server.get();
    group.dashArray = style.dashArray.get();
    group.lineEndStyle = 1;
    group.borderColor = style.border.color;
    group.borderWidth = float(style.borderWidth);
    group.objects = &polygons;
    group.layerGroup = aLayerGroup;
    group.kind = TVectorObjectKind::KPolygon;
    // Each run covers consecutive polygons of identical colour. Colours A A B A give the runs
    // [0,2), [2,3) and [3,4). Each push copies group, so the runs do not share fields.
    const auto addRuns = [&](size_t aStart, uint32_t aRunKey, uint8_t aFlags)
        {
        for (size_t first = aStart; first < polygons.size();)
            {
            size_t end = first + 1;
            while (end < polygons.size() && colors[end] == colors[first])
                end++;
            group.color = colors[first];
            group.first = uint32_t(first);
            group.end = uint32_t(end);
            group.key = aRunKey;
            group.flags = aFlags;
            m_groups.push_back(group);
            first = end;
            }
        };
    addRuns(0, aKey, 0);
    // Every polygon from the first one with a height onward is grouped a second time, with the top
    // byte of the key set and the three-dimensional flag. This includes later polygons that have
    // no height.
    if (buildings < polygons.size())
        addRuns(buildings, aKey | 0xFF000000u, TVectorObjectStyle::KThreeDimensional);
    }

void CVectorTileMapStore::AddLineGroups(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup)
    {
    const std::vector<std::unique_ptr<MapObject>>& lines = aLayerStore.List(aStyleIndex, MapObjectType::KLine);
    if (lines.empty())
        return;
    const TObjectStyle& style = m_style->layers[aLayerStore.layerIndex]->conditionalStyles[aStyleIndex]->style;
    // Line end style 1 is used for levels 0 and below, and style 0 for higher levels.
    const int32_t lineEnd = aLayerStore.level <= 0 ? 1 : 0;
    std::vector<std::pair<Color, Color>> colors;
    colors.reserve(lines.size());
    for (const std::unique_ptr<MapObject>& line: lines)
        colors.emplace_back(VtStoreAttributeColor(*line, KVtStoreColorAttribute, style.line.fill.color),
                            VtStoreAttributeColor(*line, KVtStoreBorderColorAttribute, style.line.border.color));

    for (size_t first = 0; first < lines.size();)
        {
        const MapObject& head = *lines[first];
        const FeatureInfo info = head.FeatureInfo();
        const uint32_t sortValue = info.TunnelsBridgesAndDirectionSortValue();
        const uint32_t u = head.UserData().Low();
        size_t end = first + 1;
        // A run goes on while the tunnel, bridge and direction sort value, the colour pair, and
        // the user data all match the head. The user data must match as a full value equal to the
        // head's low 32 bits.
        while (end < lines.size() && lines[end]->FeatureInfo().TunnelsBridgesAndDirectionSortValue() == sortValue &&
               lines[end]->UserData().Value() == int64_t(u) && colors[end] == colors[first])
            end++;

        const TLineStyle* lineStyle = &style.line;
        bool borderless = false;
        if (info.Tunnel())
            {
            lineStyle = &style.tunnel.line;
            // A tunnel drops its border only when the tunnel line is dashed and the ordinary line
            // is not.
            borderless = style.tunnel.line.dashArray && !style.line.dashArray;
            }
        else if (info.Bridge())
            lineStyle = &style.bridge.line;

        TVectorObjectGroup group;
        group.color = colors[first].first;
        group.borderColor = colors[first].second;
        group.key = aKey;
        if (u >= KHighlightCopy)
            {
            // A highlight copy takes the extra line style of its number, and its colours.
            const TLineStyle* extra = nullptr;
            // number counts down along the highlight chain, so number 2 picks the third highlight.
            // If the chain is shorter, the run is skipped and no group is added.
            uint32_t number = u - KHighlightCopy;
            for (const THighlightStyle* highlight = lineStyle->highlights.get(); highlight; highlight = highlight->next.get(), number--)
                if (number == 0)
                    {
                    extra = highlight;
                    break;
                    }
            if (!extra)
                {
                first = end;
                continue;
                }
            lineStyle = extra;
            group.color = extra->fill.color;
            group.borderColor = extra->border.color;
            // A highlight copy gets key + 1, which keeps it apart from the ordinary lines of the
            // same style.
            group.key = aKey + 1;
            }

        const float w = float(lineStyle->width);
        const float b = float(lineStyle->borderWidth);
        if (borderless)
            {
            group.borderColor = Color(0);
            group.borderWidth = 0;
            group.width = w;
            }
        else if (b > 0 && w > 2 * b)
            {
            // A border narrower than half the width is drawn inside it. With width 10 and border
            // 2, the inner line is 6 and the border line is 10 across.
            group.width = w - 2 * b;
            group.borderWidth = w;
            }
        else
            {
            // With no border, or a border of half the width or more, both widths are used as
            // given.
            group.width = w;
            group.borderWidth = b;
            }
        // A symbol is repeated along the line only when it is not drawn as a label. The one-way
        // flag is set only in this case.
        if (!(lineStyle->symbolFlags & TLineStyle::KSymbolIsLabel) && lineStyle->symbol)
            {
            group.repeatedSymbol = lineStyle->symbol.get();
            group.symbolInterval = float(lineStyle->symbolGap);
            group.symbolColor = lineStyle->symbolColor;
            group.flags = (lineStyle->symbolFlags & TLineStyle::KOneWayArrow) ? TVectorObjectStyle::KOneWaySymbols : 0;
            }
        group.dashArray = lineStyle->dashArray.get();
        group.lineEndStyle = lineEnd;
        group.objects = &lines;
        group.first = uint32_t(first);
        group.end = uint32_t(end);
        group.layerGroup = aLayerGroup;
        group.kind = TVectorObjectKind::KLine;
        m_groups.push_back(group);
        first = end;
        }
    }

void CVectorTileMapStore::AddArrayGroup(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup)
    {
    const std::vector<std::unique_ptr<MapObject>>& arrays = aLayerStore.List(aStyleIndex, MapObjectType::KArray);
    if (arrays.empty())
        return;
    const CLayerStyle& layer = *m_style->layers[aLayerStore.layerIndex];
    const TObjectStyle& style = layer.conditionalStyles[aStyleIndex]->style;
    // palette is true when the ramp recolours the rasters, or, with no fill server, when any
    // raster already has a palette. A server without a ramp leaves it false.
    bool palette = false;
    if (const PaintServer* server = style.fill.server.get())
        {
        if (const Color* ramp = server->Ramp())
            {
            const std::shared_ptr<Palette> colors = VtStoreRampPalette(ramp, layer.name);
            for (const std::unique_ptr<MapObject>& object: arrays)
                VtStoreGivePalette(*object, colors);
            palette = true;
            }
        }
    else
        palette = std::any_of(arrays.begin(), arrays.end(), [](const std::unique_ptr<MapObject>& aObject)
            {
            return aObject->Bitmap() && aObject->Bitmap()->Palette();
            });

    TVectorObjectGroup group;
    group.color = style.fill.color;
    group.lineEndStyle = 1;
    group.borderColor = Color(0xFF000000);
    group.objects = &arrays;
    group.first = 0;
    // One group covers every array object of the style, whatever its colour.
    group.end = uint32_t(arrays.size());
    group.layerGroup = aLayerGroup;
    group.key = aKey;
    group.kind = TVectorObjectKind::KArray;
    group.palette = palette;
    m_groups.push_back(group);
    }

} // namespace HalvorineCore
