/*
 * Picks, before drawing, the files of a tiled map that cover the framework's view. The constructor
 * chooses the tile pyramid by comparing the main map's projection text with the Web Mercator and
 * plate carrée texts, and otherwise leaves the code at 0. Run turns the framework's scale and
 * resolution into a fractional zoom, then rounds and clamps it with ZoomLevel. For each tile set
 * it appends the covering tile files, and it passes the whole list to the framework's LoadMaps,
 * which does any opening. Nothing but the copied tile sets and the projection code is kept between
 * runs.
 */
#include "mapdata/dataset/auto_map_loader.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

namespace {

/** The map view's zoom levels. */
constexpr int KMaxZoom = 21;
/** The tile width in pixels of the Web Mercator and plate carrée pyramids. */
constexpr int KTileSizePixels = 512;

} // namespace

AutoMapLoader::AutoMapLoader(MAutoMapLoaderHost& aFramework, const TileParam& aParam):
    m_framework(aFramework),
    m_param(aParam)
    {
    const CMapDataBase* mainDb = m_framework.MainDb();
    const std::shared_ptr<Projection> projection = mainDb ? mainDb->Projection() : nullptr;
    // With no main map, no projection or any other projection text, the code stays 0 and
    // vector-tile zooms are used.
    if (projection && projection->DestText() == KWebMercatorProj4Text)
        m_projectionCode = KTileSchemeWebMercator;
    else if (projection && projection->DestText() == KPlateCarreeProj4Text)
        m_projectionCode = KTileSchemePlateCarree;
    }

int AutoMapLoader::ZoomLevel(double aFractionalZoom)
    {
    // Written as a negated comparison so that NaN, zero and negative values all give 0.
    if (!(aFractionalZoom > 0))
        return 0;
    // Infinity and anything at or above 21 give 21.
    if (aFractionalZoom >= KMaxZoom)
        return KMaxZoom;
    // For example, 12.4 gives 12.
    return Round(aFractionalZoom);
    }

Result AutoMapLoader::Run()
    {
    const double scale = m_framework.ScaleDenominator();
    // The size of one pixel in 1/72-inch units; at 144 dpi it is 0.5.
    const double pixelSize = 72.0 / m_framework.ResolutionDpi();
    // A nonzero code means a raster-style pyramid of 512-pixel tiles; 0 uses the vector-tile
    // formula.
    const double zoom = m_projectionCode ? OsmZoomLevelFromScaleDenominator(scale, KTileSizePixels, pixelSize)
                                         : VectorTileZoomLevelFromScaleDenominator(scale, pixelSize);
    const int zoomLevel = ZoomLevel(zoom);
    std::vector<TileFileInfo> files;
    // The files of every tile set go into one list, so LoadMaps sees them all at once.
    for (const TileSet& set: m_param)
        GetFilesForFileSet(set, zoomLevel, files);
    return m_framework.LoadMaps(zoomLevel, m_param, files);
    }

void AutoMapLoader::GetFilesForFileSet(const TileSet& aSet, int aZoom, std::vector<TileFileInfo>& aFiles) const
    {
    // A set outside its display zoom range adds nothing, so its loaded files are not kept.
    if (aZoom < aSet.minDisplayZoom || aZoom > aSet.maxDisplayZoom)
        return;
    RectFP view;
    m_framework.GetView(view, CoordType::KMap);
    // The view's corners are turned into tiles at the set's own tile zoom, not at the view zoom.
    const Point first = TileAt(m_projectionCode, view.min, aSet.tileZoom);
    const Point second = TileAt(m_projectionCode, view.max, aSet.tileZoom);
    // y grows southwards in the Web Mercator and plate carrée pyramids, northwards in the other.
    Rect tiles(first.x, std::min(first.y, second.y), second.x, std::max(first.y, second.y));
    // The corner tiles are clipped to the set's tile rectangle. An empty y range needs no test,
    // because the inner loop then runs zero times.
    tiles.min.x = std::max(tiles.min.x, aSet.tileRect.min.x);
    tiles.min.y = std::max(tiles.min.y, aSet.tileRect.min.y);
    tiles.max.x = std::min(tiles.max.x, aSet.tileRect.max.x);
    tiles.max.y = std::min(tiles.max.y, aSet.tileRect.max.y);
    if (tiles.max.x < tiles.min.x)
        return;
    for (int64_t x = tiles.min.x; x <= tiles.max.x; x++)
        for (int64_t y = tiles.min.y; y <= tiles.max.y; y++)
            {
            TileFileInfo& file = aFiles.emplace_back();
            // The template gets the tile zoom, x and y as positional arguments. For example,
            // "{0}/{1}/{2}.map" with zoom 10, x 5 and y 7 gives "10/5/7.map".
            file.fileName = fmt::format(fmt::runtime(aSet.fileNameTemplate), aSet.tileZoom, int(x), int(y));
            // The tile goes with the file, so the database opened for it can be given its tile.
            file.tile = TileXYZ(int32_t(x), int32_t(y), aSet.tileZoom);
            }
    }

} // namespace HalvorineCore
