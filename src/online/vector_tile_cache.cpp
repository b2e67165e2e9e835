/*
 * Caches built vector tiles by tile address behind one mutex. Find and Add each hold the lock for
 * a single cache call. Add keeps whichever non-null tile was stored first under a key.
 */
#include "online/vector_tile_cache.h"

namespace HalvorineCore::Mvt {

TileCache::TileCache():
    m_cache(KCapacity)
    {
    }

std::shared_ptr<Tile> TileCache::Find(const TileKey& aKey)
    {
    std::shared_ptr<Tile> tile;
    std::lock_guard lock(m_mutex);
    m_cache.get(aKey, tile);
    return tile;
    }

std::shared_ptr<Tile> TileCache::Add(const TileKey& aKey, std::shared_ptr<Tile> aTile)
    {
    std::shared_ptr<Tile> cached;
    std::lock_guard lock(m_mutex);
    // A key that holds a null tile counts as empty, so aTile replaces it.
    if (m_cache.get(aKey, cached) && cached)
        return cached;
    m_cache.put(aKey, aTile);
    return aTile;
    }

} // namespace HalvorineCore::Mvt
