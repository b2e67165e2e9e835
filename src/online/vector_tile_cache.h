// Vector tiles turned into map objects, and the cache of them that every copy of a vector-tile
// database shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/arc_cache.h"
#include "core/string.h"
#include "mapdata/map_object.h"

namespace HalvorineCore::Mvt {

/** The address of a tile: zoom, column and row (row 0 the northern edge). */
class TileKey
    {
    public:
    bool operator==(const TileKey&) const = default;

    int32_t zoom = 0;
    int32_t x = 0;
    int32_t y = 0;
    };

} // namespace HalvorineCore::Mvt

template<> struct std::hash<HalvorineCore::Mvt::TileKey>
    {
    size_t operator()(const HalvorineCore::Mvt::TileKey& aKey) const noexcept
        {
        // Shifted as unsigned, so that negative numbers (which no tile has) still hash defined.
        return size_t((uint32_t(aKey.x) << 1) ^ (uint32_t(aKey.y) << 2) ^ uint32_t(aKey.zoom));
        }
    };

namespace HalvorineCore::Mvt {

/** The objects of one map layer that one tile gave. */
class Layer
    {
    public:
    /** One of the database's layer names. */
    String name;
    /** In creation order. */
    std::vector<std::unique_ptr<MapObject>> objects;
    };

/**
The map objects of one tile, by map layer in order of first use; the first layer is always
"outline", holding the tile's rectangle. Immutable once built, so that the cache, any number of
database copies and their cursors share it without locking.
*/
class Tile
    {
    public:
    std::vector<Layer> layers;
    };

/**
The decoded tiles of one source, shared by every copy of its database: at most KCapacity of
them, evicted under the adaptive replacement policy. Each call holds the lock for one cache
operation; tiles are fetched and built outside it.
*/
class TileCache
    {
    public:
    static constexpr unsigned KCapacity = 1024;

    TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    /** The cached tile, promoted as the policy says, or null. */
    std::shared_ptr<Tile> Find(const TileKey& aKey);
    /**
    Caches aTile under the key unless a tile is cached there already, and returns the tile cached
    now: of two threads that built the same tile, the first to add it wins.
    */
    std::shared_ptr<Tile> Add(const TileKey& aKey, std::shared_ptr<Tile> aTile);

    private:
    std::mutex m_mutex;
    ARCCache<TileKey, std::shared_ptr<Tile>> m_cache;
    };

} // namespace HalvorineCore::Mvt
