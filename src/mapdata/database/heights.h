// Terrain heights from the height rasters of map databases.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/point.h"
#include "mapdata/dataset/map_database_array.h"

namespace HalvorineCore {

class CMapDataBase;
class MapObject;

/**
The height of the ground at map points, read from the array objects of the terrain-height layers:
16-bit rasters of big-endian heights in metres, or 8-bit rasters of height codes in feet.

The cached form keeps the rasters it used last, a fixed number of them, and searches the
databases when none of them covers a point, replacing the one used least recently. The preloaded
form loads every raster of the metres layers at once and never searches again. A getter serves
one thread.
*/
class THeightGetter
    {
    public:
    /** The layer patterns of height rasters, with heights in metres and in feet. */
    static const String iMetresLayer;
    static const String iFeetLayer;
    /** What Height gives where no height is known. */
    static constexpr double KUnknownHeight = -32768;

    /**
    The cached form over a data set's databases, which it keeps alive, with room for
    aCacheSize rasters (the map view keeps 16); with none, every look-up searches. aGeneration is
    the data set's generation, by which the owner tells when to make a new getter.
    */
    THeightGetter(std::shared_ptr<CMapDataBaseArray> aArray, uint32_t aGeneration, unsigned aCacheSize);
    /** The preloaded form over databases that the caller keeps alive: every raster of the metres layers. */
    explicit THeightGetter(const std::vector<CMapDataBase*>& aDataBases);
    THeightGetter(const THeightGetter&) = delete;
    THeightGetter& operator=(const THeightGetter&) = delete;
    ~THeightGetter();

    /** The height in metres at a point in map coordinates, or KUnknownHeight. */
    double Height(const Point2<double>& aPoint);
    uint32_t Generation() const { return m_generation; }

    /** One raster held. */
    class TData
        {
        public:
        /** Null in an entry not yet used. */
        std::unique_ptr<MapObject> object;
        /** 16-bit heights; otherwise 8-bit height codes. */
        bool sixteenBit = false;
        /** From map coordinates to raster pixels. */
        AffineTransform inverseTransform;
        Rect bounds;
        /** The use counter at the last use; 0 for never. */
        uint32_t lastUse = 0;
        };

    private:
    /** Searches the layer of every database around the point; true when one gave the height. */
    bool Search(const MString& aLayer, const Point2<double>& aPoint, const Rect& aCell, double& aHeight);
    /** The first entry never used, else the least recently used. */
    TData& EntryToReplace();
    /** Fills the entry with the object; false when its raster cannot be placed. */
    bool Fill(TData& aEntry, std::unique_ptr<MapObject> aObject);

    std::shared_ptr<CMapDataBaseArray> m_array;
    uint32_t m_generation = 0;
    std::vector<CMapDataBase*> m_dataBases;
    std::vector<TData> m_cache;
    uint32_t m_useCounter = 0;
    bool m_preloaded = false;
    };

} // namespace HalvorineCore
