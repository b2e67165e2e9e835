// The map objects loaded for one drawing, filed by level, style layer, conditional style and
// kind, and put in order for drawing and labelling.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/stack_allocator.h"
#include "geometry/clip_region.h"
#include "geometry/point.h"
#include "mapdata/database/query_param.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class CLayerStyle;
class CMap;
class CMapDrawParam;
class CMapLayerStore;
class CMapStyle;
class MapTransform;
class Projection;

/** One entry of a label index: the objects of one conditional style in one layer store. */
class TMapObjectGroup
    {
    public:
    /** Not owned; valid while its store lives. */
    CMapLayerStore* layerStore = nullptr;
    /** The group's objects are the lists 4 * styleIndex to 4 * styleIndex + 3 of the layer store. */
    uint32_t styleIndex = 0;
    /** The priority of the conditional style's object style. */
    int32_t priority = 0;
    /** (layer index << 16) + styleIndex, as a signed 32-bit number. */
    int32_t order = 0;
    };

/**
The objects of one style layer on one level, in one list per conditional style and kind: the
list of style index s and kind t (0 point, 1 line, 2 polygon, 3 array) is objects[4 * s + t].
The layer store owns its objects. Null entries exist only while an operation runs.
*/
class CMapLayerStore
    {
    public:
    /** Four empty lists for every conditional style of the layer. */
    CMapLayerStore(const CLayerStyle& aLayerStyle, int32_t aLevel, uint32_t aLayerIndex);
    CMapLayerStore(const CMapLayerStore&) = delete;
    CMapLayerStore& operator=(const CMapLayerStore&) = delete;
    ~CMapLayerStore();

    /** Appends the object to the list of its style index (the low half of its user data) and kind; both must be in range. */
    void Append(std::unique_ptr<MapObject> aObject);
    std::vector<std::unique_ptr<MapObject>>& List(uint32_t aStyleIndex, MapObjectType aKind) { return objects[ListIndex(aStyleIndex, aKind)]; }
    const std::vector<std::unique_ptr<MapObject>>& List(uint32_t aStyleIndex, MapObjectType aKind) const
        {
        return objects[ListIndex(aStyleIndex, aKind)];
        }
    size_t ObjectCount() const;

    // Ordering and preparation (render/map_store_order.cpp, render/map_store_combine.cpp).

    /** Sorts every list for drawing: bridges, then tunnels, then the rest, by geocode type and sub-type, then id. */
    void SortForDisplay();
    /** Puts the polygons of 3-D building styles without a "_t" attribute before those with one. */
    void SortBuildings(const CMapStyle& aStyle);
    /** Gives each point of an icon style with an angle a second point, 1,024 map units in the icon's direction. */
    void OrientPoints(const Projection& aProjection, const CMapStyle& aStyle);
    /**
    Merges the points of combinable icon styles that lie within one icon's size of each other
    into single points carrying their number in "_combined". The store is in display
    coordinates; aRect is the view in map coordinates and aTransform the one the store was
    projected with.
    */
    void CombinePoints(const CMapStyle& aStyle, const RectFP& aRect, const MapTransform& aTransform);

    // Preparation for the vector-tile renderer, in map coordinates (render/map_store_clip.cpp).

    /** Replaces every object with curves by a copy of straight segments within aTolerance map units. */
    void Flatten(double aTolerance);
    /**
    Cuts the lines and polygons to aRect, adds a line for each highlight of each line and the
    border objects of polygons, and marks them in the user data (render/map_store_clip.h). aX is
    the size of a pixel in map units, by which the style's lengths are multiplied.
    */
    void Clip(const CMapStyle& aStyle, const Rect& aRect, double aX);

    static size_t ListIndex(uint32_t aStyleIndex, MapObjectType aKind) { return size_t(aStyleIndex) * 4 + size_t(aKind); }

    int32_t level;
    /** The position of the layer's style in CMapStyle::layers. */
    uint32_t layerIndex;
    /** The number of the layer's conditional styles when the store was made. */
    uint32_t styleCount;
    std::vector<std::vector<std::unique_ptr<MapObject>>> objects;
    };

/** The layer stores of one level, in ascending layer order, at most one per layer. */
class CMapLevelStore
    {
    public:
    explicit CMapLevelStore(int32_t aLevel): level(aLevel) { }

    /** The layer store of the layer, made (in its place) when there is none. */
    CMapLayerStore& LayerStore(const CLayerStyle& aLayerStyle, uint32_t aLayerIndex);

    /** -8 to 7. */
    int32_t level;
    std::vector<std::unique_ptr<CMapLayerStore>> layerStores;
    };

/**
The map objects of an area loaded for one drawing under a compiled style. Built whole by its
constructor: the style's multi-layer query is run against every suitable database of the array,
each object is filed by level (ascending), style layer and conditional style, and then the
lists are sorted for display, 3-D buildings are ordered and oriented icons are given their
direction. The constructors from a map view then project everything to display coordinates
(64ths of a pixel); the one from a database array leaves the objects in map coordinates.

An object's user data carries the index of its style layer in its high half and the index of the
conditional style it matched in its low half, as the databases set them; an object whose indexes
or kind lie outside the style is dropped.

A store is built and used by one thread. A failure of a database ends the loading and the
constructor fails with it.
*/
class CMapStore
    {
    public:
    /** The loading parameters that every constructor fills. */
    class TParam
        {
        public:
        TParam(): clip(Rect()) { }

        std::shared_ptr<CMapDataBaseArray> dataBaseArray;
        /** May be null; its disabled layers are skipped. */
        std::shared_ptr<CMapDrawParam> drawParam;
        /** Only its bounds are used. */
        ClipRegion clip;
        TMapDataClipOperation clipOperation = 0;
        /** Offer the store's arena to the databases. */
        bool useStackAllocator = false;
        MapObjectPurpose purpose = KDrawingPurpose;
        /** Query databases without a writable side. */
        bool loadFromReadOnly = true;
        /** Query databases with a writable side. */
        bool loadFromWritable = true;
        };

    /** The objects of the map rectangle, clipped by the databases when aClipObjects, in the view's display coordinates. */
    CMapStore(CMap& aMap, std::shared_ptr<CMapDrawParam> aDrawParam, const RectFP& aRect, bool aUseStackAllocator, bool aClipObjects);
    /** The objects of the clip region, clipped by the databases, in the view's display coordinates. */
    CMapStore(CMap& aMap, std::shared_ptr<CMapDrawParam> aDrawParam, const ClipRegion& aClip, bool aUseStackAllocator);
    /** The objects of the map rectangle in map coordinates, from the databases of the kinds asked for. */
    CMapStore(std::shared_ptr<CMapDataBaseArray> aDataBaseArray, uint32_t aGeneration, std::shared_ptr<CMapDrawParam> aDrawParam,
              std::shared_ptr<CMapStyle> aStyle, MapObjectPurpose aPurpose, const RectFP& aRect, bool aUseStackAllocator,
              bool aLoadFromReadOnly, bool aLoadFromWritable);
    /** Label indexes made before the move stay valid: the layer stores do not move. */
    CMapStore(CMapStore&&) noexcept = default;
    CMapStore(const CMapStore&) = delete;
    // No assignment: the objects must go before the arena they may live in.
    CMapStore& operator=(const CMapStore&) = delete;
    ~CMapStore();

    /** Map coordinates to display coordinates (64ths of a pixel). */
    void Project(const MapTransform& aTransform);
    /** Map coordinates to scaled degrees. */
    void UnProject(const Projection& aProjection);
    /** The level store of the level, made (in its place) when there is none. */
    CMapLevelStore& LevelStore(int32_t aLevel);
    size_t ObjectCount() const;

    void SortForDisplay();
    void SortBuildings();
    void OrientPoints(const Projection& aProjection);
    /** See CMapLayerStore::CombinePoints; at most once a store, in display coordinates. */
    void CombinePoints(const RectFP& aRect, const MapTransform& aTransform);
    /** See CMapLayerStore::Flatten. */
    void Flatten(double aTolerance);
    /** CMapLayerStore::Clip on every layer store, each followed by SortBuildings. */
    void Clip(const Rect& aRect, double aX);
    /**
    The groups of the style layers aFirstLayer to aLastLayer (both included) in the order their
    labels are drawn: by priority, then by layer and style. Valid while the store lives.
    */
    void CreateLabelIndex(std::vector<TMapObjectGroup>& aGroups, uint32_t aFirstLayer, uint32_t aLastLayer, const CMapStyle& aStyle);

    const std::vector<CMapLevelStore>& Levels() const { return m_levels; }
    std::vector<CMapLevelStore>& Levels() { return m_levels; }
    const std::shared_ptr<CMapStyle>& Style() const { return m_style; }
    uint32_t Generation() const { return m_generation; }
    /** The handle and change state of every database queried, ascending. */
    const std::vector<uint64_t>& DataStates() const { return m_dataStates; }

    private:
    CMapStore(std::shared_ptr<CMapStyle> aStyle, uint32_t aGeneration);
    void Construct(const TParam& aParam);

    // Objects may live in the arena: they are destroyed before it.
    std::shared_ptr<MapObjectArena> m_allocator;
    std::vector<CMapLevelStore> m_levels;
    std::shared_ptr<CMapStyle> m_style;
    uint32_t m_generation = 0;
    std::vector<uint64_t> m_dataStates;
    };

} // namespace HalvorineCore
