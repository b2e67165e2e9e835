// Tile pyramids: which tile holds a position, what a tile covers, and zoom levels against scales.
#pragma once

#include <cstdint>

#include "geometry/point.h"

namespace HalvorineCore {

/** Typographic points (1/72 inch) in a metre: scales and pixel sizes in points meet through it. */
constexpr double KPointsPerMetre = 2834.6456692913384;

/*
Three pyramids. At zoom z each has n = 2^z rows.
- Web Mercator (EPSG 3857): n columns; tile (0, 0) is the north-west tile and y counts southward.
- Plate carrée (EPSG 4326): 2n columns of square tiles; numbered as Web Mercator.
- Vector tiles (any other EPSG number): n columns over the engine's own square of 2013265920 map
  units centred on the origin; tile (0, 0) is the south-west tile and y counts northward.
Metres are on the sphere of radius 6378137 m; map coordinates are 32nds of a projected metre.
*/

/** The circumference: the width of the Web Mercator world and of its zoom-0 tile, in metres. */
constexpr double KWebMercatorWorldWidth = 40075016.68557844;
/** Half the circumference: the Web Mercator west and north edges, the plate carrée zoom-0 tile size. */
constexpr double KWebMercatorHalfWidth = 20037508.34278922;
/** A quarter of the circumference: the plate carrée north edge. */
constexpr double KPlateCarreeHalfHeight = 10018754.17139461;
/** The vector-tile square in map coordinates (62914560 metres), from -1006632960 to 1006632960. */
constexpr int32_t KVectorTileWorldWidth = 2013265920;
constexpr int32_t KVectorTileWorldHalfWidth = 1006632960;

constexpr int KTileSchemeWebMercator = 3857;
constexpr int KTileSchemePlateCarree = 4326;

/**
Conversions between tiles, degrees and map coordinates in the Web Mercator and plate carrée
pyramids. Zoom levels 0 to 21 are accepted; every argument out of range throws Result KErrorInvalidParameter. The
tile-size functions do not check the zoom.
*/
class TileUtils
    {
    public:
    /** The north-west corner of a tile; x and y may be n, the far edge. */
    static void MercatorTileToDegrees(int zoom, int x, int y, double& lon, double& lat);
    /** Not clamped: longitude 180 gives x = n; results beyond the 32-bit range saturate. */
    static void MercatorDegreesToTile(double lon, double lat, int zoom, int& x, int& y);
    /** The tile in map coordinates; x and y must be below n. */
    static RectFP MercatorTileToMapCoords(int zoom, int x, int y);
    /**
    The tile holding a point given in 2^-shift metres (shift 5 for map coordinates). Points at or
    beyond the east edge give x = n, at or beyond the north edge y = -1.
    */
    static void MercatorMapCoordsToTile(int mapX, int mapY, int shift, int zoom, int& x, int& y);
    /** The tile width in 2^-shift metres. */
    static double MercatorTileSize(int zoom, int shift);

    /** The north-west corner of a tile; 0 <= x <= 2n and 0 <= y <= n. */
    static void PlateCarreeTileToDegrees(int zoom, int x, int y, double& lon, double& lat);
    static void PlateCarreeDegreesToTile(double lon, double lat, int zoom, int& x, int& y);
    /** The north-west corner in 2^-shift metres: x rounded up, y rounded down. */
    static void PlateCarreeTileToMapCoords(int zoom, int x, int y, int shift, int& mapX, int& mapY);
    /** As MercatorMapCoordsToTile with 2n columns: the east edge gives x = 2n. */
    static void PlateCarreeMapCoordsToTile(int mapX, int mapY, int shift, int zoom, int& x, int& y);
    static double PlateCarreeTileSize(int zoom, int shift);
    };

/**
The address of a tile in any pyramid; (0, 0, -1) for none, as a database or request that is no
tile has. Which pyramid it belongs to is the owner's knowledge (a tiled map set's projection), so
the address itself knows no bounds.
*/
class TileXYZ
    {
    public:
    constexpr TileXYZ() noexcept = default;
    constexpr TileXYZ(int32_t aX, int32_t aY, int32_t aZoom) noexcept: x(aX), y(aY), zoom(aZoom) { }
    constexpr bool operator==(const TileXYZ&) const noexcept = default;
    constexpr bool IsTile() const noexcept { return zoom >= 0; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = -1;
    };

/** A tile address in the vector-tile pyramid, which gives it its width and bounds; (0, 0, 0) by default. */
class VectorTileXYZ: public TileXYZ
    {
    public:
    constexpr VectorTileXYZ() noexcept: TileXYZ(0, 0, 0) { }
    constexpr VectorTileXYZ(int32_t aX, int32_t aY, int32_t aZoom) noexcept: TileXYZ(aX, aY, aZoom) { }
    /** The tile holding a point in map coordinates; the zoom is kept as given. */
    VectorTileXYZ(const Point2<double>& p, int32_t aZoom) noexcept { Set(p, aZoom); }
    /** Tile numbers beyond the 32-bit range saturate; a NaN coordinate gives 0. */
    void Set(const Point2<double>& p, int32_t aZoom) noexcept;

    constexpr bool operator==(const VectorTileXYZ&) const noexcept = default;

    /** The tile width in map coordinates: 2013265920 / 2^zoom for zoom 0 to 27 (15 at 27), else 2013265920. */
    constexpr int32_t Width() const noexcept
        {
        return zoom >= 0 && zoom <= 27 ? KVectorTileWorldWidth >> zoom : KVectorTileWorldWidth;
        }
    RectFP Bounds() const noexcept;
    };

/**
The tile in map coordinates of a pyramid chosen by EPSG number (3857, 4326, any other for vector
tiles). Throws KErrorInvalidParameter for a zoom outside 0 to 21 and, in the first two pyramids, for a tile outside
the pyramid.
*/
RectFP TileBounds(int scheme, int x, int y, int zoom);
/**
The column and row of the tile holding a point in map coordinates. Nothing is checked or
clamped, except that numbers beyond the 32-bit range saturate and NaN gives 0.
*/
Point TileAt(int scheme, Point2<double> p, int zoom);

/*
Scale denominators (1 : denominator) and zoom levels. The size of a pixel is in points
(2834.6456692913384 points to the metre), so tile pixels × pixel size / 2834.65 is the width of a
tile on the screen in metres. The OSM formulas take the tile size in pixels; the vector-tile
formulas treat a tile as 512 pixels wide. Zoom levels come out fractional.
*/
/** A negative zoom counts as 0. */
double OsmScaleDenominatorFromZoomLevel(double zoom, int tileSizePixels, double pixelSizePoints);
/** A scale below 1 counts as 1. */
double OsmZoomLevelFromScaleDenominator(double scale, int tileSizePixels, double pixelSizePoints);
/** The zoom is not clamped. */
double VectorTileScaleDenominatorFromZoomLevel(double zoom, double pixelSizePoints);
/** A scale below 1 counts as 1. */
double VectorTileZoomLevelFromScaleDenominator(double scale, double pixelSizePoints);

} // namespace HalvorineCore
