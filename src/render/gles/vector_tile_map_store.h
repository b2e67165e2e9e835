// The map objects of one vector tile in tile-local coordinates, cut into runs of one style, kind
// and colour, each with the key that orders its drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/pen.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "render/gles/vector_tile_server.h"
#include "render/map_store.h"

namespace HalvorineCore {

class CIcon;
class CMapLevelStore;
class FrameworkMapDataSet;
class PaintServer;

/** The part of an object group that the shaders read. */
class TVectorObjectStyle
    {
    public:
    /** Polygons: the fill's hachure or pattern paint server, or null. Not owned. */
    PaintServer* fillPaintServer = nullptr;
    /** Lines: the repeated symbol, or null. Not owned. */
    CIcon* repeatedSymbol = nullptr;
    /** Polygon borders and lines: the dash lengths, or null. Not owned. */
    const DashArray* dashArray = nullptr;
    Color color;
    float width = 0;
    int32_t lineEndStyle = 1;
    Color borderColor;
    float borderWidth = 0;
    float symbolInterval = 0;
    Color symbolColor;
    /** KThreeDimensional for polygons, KOneWaySymbols for lines. */
    uint8_t flags = 0;

    static constexpr uint8_t KThreeDimensional = 1;
    static constexpr uint8_t KOneWaySymbols = 2;
    };

/** The kinds of object group. */
enum class TVectorObjectKind: int32_t
    {
    KLine = 1,
    KPolygon = 2,
    KArray = 3
    };

/** A run of objects of one conditional style, one kind and one colour. */
class TVectorObjectGroup: public TVectorObjectStyle
    {
    public:
    /** The layer store's list; valid while the store lives. Not owned. */
    const std::vector<std::unique_ptr<MapObject>>* objects = nullptr;
    uint32_t first = 0;
    uint32_t end = 0;
    int32_t layerGroup = 0;
    /** Pass in bits 24-31, level + 8 in bits 20-23, style layer in bits 10-19, conditional style in bits 0-9. */
    uint32_t key = 0;
    TVectorObjectKind kind = TVectorObjectKind::KPolygon;
    bool palette = false;
    };

/** The draw-order key of a conditional style of a layer store in a pass. */
uint32_t VectorObjectKey(int aPass, int32_t aLevel, uint32_t aLayerIndex, uint32_t aStyleIndex);

/**
The objects of one tile, loaded through a map store under the tile's style, flattened and cut to
the tile, projected and cut into object groups. It lives while its tile is built, on the worker
that builds it; the groups point into its lists.
*/
class CVectorTileMapStore
    {
    public:
    enum class Mode
        {
        /** Tile-local coordinates: the tile is -16384 ... 16384 on both axes, centred on 0. */
        KTileLocal = 0,
        /** Scaled degrees. */
        KDegrees = 1
        };

    /** Loads the tile from the data set; a failure is thrown. */
    CVectorTileMapStore(FrameworkMapDataSet& aDataSet, const VectorTileSpec& aRequest, std::shared_ptr<CMapStyle> aStyle, Mode aMode);
    /** Groups the objects of a store loaded elsewhere, as the constructor groups its own (for tests of the grouping). */
    CVectorTileMapStore(CMapStore aStore, const VectorTileSpec& aRequest, std::shared_ptr<CMapStyle> aStyle);

    /** The walk over the strata; called again it appends the same groups once more. */
    void GetGroups();
    void GetGroupsForLayers(unsigned aFirst, unsigned aEnd, int aPass);
    void GetGroupsForLayerGroup(const CMapLevelStore& aLevelStore, unsigned aFirst, unsigned aEnd, int aPass);

    uint32_t MapDataGeneration() const { return m_map_store.Generation(); }
    const std::vector<uint64_t>& MapStateArray() const { return m_map_store.DataStates(); }
    const CMapStore& MapStore() const { return m_map_store; }
    const std::shared_ptr<CMapStyle>& Style() const { return m_style; }
    const std::vector<TVectorObjectGroup>& Groups() const { return m_groups; }
    const VectorTileSpec& Request() const { return m_request; }
    const Rect& ClipRect() const { return m_clip_rect; }
    double UnitsPerPixel() const { return m_units_per_pixel; }
    double HeightFactor() const { return m_height_factor; }
    double NorthAzimuth() const { return m_north_azimuth; }

    private:
    void AddPolygonGroups(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup);
    void AddLineGroups(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup);
    void AddArrayGroup(const CMapLayerStore& aLayerStore, uint32_t aStyleIndex, uint32_t aKey, int32_t aLayerGroup);

    CMapStore m_map_store;
    std::shared_ptr<CMapStyle> m_style;
    std::vector<TVectorObjectGroup> m_groups;
    VectorTileSpec m_request;
    Rect m_clip_rect;
    double m_units_per_pixel = 64;
    double m_height_factor = 0;
    double m_north_azimuth = 0;
    };

} // namespace HalvorineCore
