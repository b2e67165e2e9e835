// Sets of map files cut into the tiles of a tile pyramid, and the tile files to load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

/** One set of tiled map files: which tiles exist, at which tile zoom, used at which view zooms. */
class TileSet
    {
    public:
    /** An fmt template (UTF-8) formatted with the tile zoom, x and y, in that order: "{}/{}/{}.hvm". */
    std::string fileNameTemplate;
    /** The tiles that exist, as inclusive tile numbers. */
    Rect tileRect;
    int32_t tileZoom = 0;
    /** The lowest view zoom at which the set is used. */
    int32_t minDisplayZoom = 0;
    /** The highest view zoom at which the set is used. */
    int32_t maxDisplayZoom = 21;
    };

/** The tile sets of a tiled map, coarse and detailed. */
using TileParam = std::vector<TileSet>;

/** One tile file to load: its name (UTF-8) and its tile at the set's tile zoom. */
class TileFileInfo
    {
    public:
    std::string fileName;
    TileXYZ tile;
    };

} // namespace HalvorineCore
