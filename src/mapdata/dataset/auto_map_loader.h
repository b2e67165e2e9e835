// Loading the tiled map files that cover a framework's view.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "geometry/point.h"
#include "mapdata/dataset/tile_param.h"

namespace HalvorineCore {

class CMapDataBase;
enum class CoordType: int32_t;

/** What automatic map loading needs of the framework it serves: its view, and its data set's loading. */
class MAutoMapLoaderHost
    {
    public:
    /** The main map, whose projection decides the tile pyramid; may be null. */
    virtual CMapDataBase* MainDb() const = 0;
    virtual double ScaleDenominator() const = 0;
    virtual double ResolutionDpi() const = 0;
    virtual Result GetView(RectFP& aRect, CoordType aType) const = 0;
    /** Keeps loaded exactly the given tile files of the tile sets, opening missing ones in the background. */
    virtual Result LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles) = 0;

    protected:
    ~MAutoMapLoaderHost() = default;
    };

/**
Works out, before each drawing, the zoom level of the view and the tile files that cover it, and
hands them to the framework's data set, which keeps loaded exactly those and opens the missing
ones in the background. It has no thread of its own and keeps no state between runs but its tile
sets: no file is opened by Run.
*/
class AutoMapLoader
    {
    public:
    /** Copies the tile sets; the pyramid follows the projection of the framework's main map. */
    AutoMapLoader(MAutoMapLoaderHost& aFramework, const TileParam& aParam);

    /** Computes the zoom level and the files of every tile set and returns what the framework's LoadMaps gives. */
    Result Run();
    /** Appends the files of one tile set that cover the view, when the set is used at aZoom. */
    void GetFilesForFileSet(const TileSet& aSet, int aZoom, std::vector<TileFileInfo>& aFiles) const;

    /** 3857 for Web Mercator tiles, 4326 for plate carrée tiles, 0 for vector tiles in map coordinates. */
    int32_t ProjectionCode() const { return m_projectionCode; }
    /** The view zoom for a fractional zoom level: rounded half away from zero, within 0 to 21. */
    static int ZoomLevel(double aFractionalZoom);

    private:
    MAutoMapLoaderHost& m_framework;
    TileParam m_param;
    int32_t m_projectionCode = 0;
    };

} // namespace HalvorineCore
