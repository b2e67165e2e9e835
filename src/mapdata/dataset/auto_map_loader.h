// Loading the tiled map files that cover a framework's view.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "mapdata/dataset/tile_param.h"

namespace HalvorineCore {

class Framework;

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
    AutoMapLoader(Framework& aFramework, const TileParam& aParam);

    /** Computes the zoom level and the files of every tile set and returns what Framework::LoadMaps gives. */
    Result Run();
    /** Appends the files of one tile set that cover the view, when the set is used at aZoom. */
    void GetFilesForFileSet(const TileSet& aSet, int aZoom, std::vector<TileFileInfo>& aFiles) const;

    /** 3857 for Web Mercator tiles, 4326 for plate carrée tiles, 0 for vector tiles in map coordinates. */
    int32_t ProjectionCode() const { return m_projectionCode; }
    /** The view zoom for a fractional zoom level: rounded half away from zero, within 0 to 21. */
    static int ZoomLevel(double aFractionalZoom);

    private:
    Framework& m_framework;
    TileParam m_param;
    int32_t m_projectionCode = 0;
    };

} // namespace HalvorineCore
