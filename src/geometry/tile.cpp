/*
 * Converts between tile numbers, degrees and map coordinates in the Web Mercator, plate carrée and
 * vector-tile pyramids, and between zoom levels and scale denominators. Most public functions
 * check their arguments with the Check helpers, which throw a Result instead of returning one, and
 * turn doubles into tile numbers with FloorToInt or ClampedFloor. Degree conversions use the
 * spherical Mercator formulas or linear ones. Map-coordinate conversions work in metres scaled by
 * 2^shift, so shift 5 gives map coordinates. TileBounds and TileAt choose a pyramid by EPSG number
 * and hand every other number to VectorTileXYZ.
 */
#include "geometry/tile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/result.h"

namespace HalvorineCore {

namespace {

constexpr double KDegreesToRadians = std::numbers::pi / 180;
constexpr double KRadiansToDegrees = 180 / std::numbers::pi;
// With zoom at most 21, both n = 1 << zoom and the plate carrée column count 2n stay far inside
// int.
constexpr int KMaxTileZoom = 21;
constexpr int KMaxShift = 6;

// The same constants in map coordinates (× 32).
constexpr double KWebMercatorWorldWidthMap = 1282400533.9385102;
constexpr double KWebMercatorHalfWidthMap = 641200266.9692551;
// Equal to KWebMercatorHalfWidthMap: this is both the plate carrée world height and its zoom-0
// tile side, in map coordinates.
constexpr double KPlateCarreeWorldHeightMap = 641200266.9692551;

// Circumference, points per metre (72 / 0.0254) and ln 2 as the scale and zoom formulas use them.
constexpr double KOsmCircumference = 40075016.69;
constexpr double KZoomLn2 = 0.69314718;
constexpr double KVectorTileWorldMetres = 62914560;
constexpr double KVectorTileFactor = 0.18062222222222224;    // 512 / KPointsPerMetre

void CheckZoom(int zoom)
    {
    if (zoom < 0 || zoom > KMaxTileZoom)
        throw Result(KErrorInvalidParameter);
    }

void CheckShift(int shift)
    {
    if (shift < 0 || shift > KMaxShift)
        throw Result(KErrorInvalidParameter);
    }

// Written so that NaN fails as well.
void CheckRange(double value, double min, double max)
    {
    // A NaN makes both comparisons false, so the negated test throws.
    if (!(value >= min && value <= max))
        throw Result(KErrorInvalidParameter);
    }

void CheckRange(int value, int min, int max)
    {
    if (value < min || value > max)
        throw Result(KErrorInvalidParameter);
    }

int32_t FloorToInt(double value) noexcept
    {
    return SaturatedTruncate(std::floor(value));
    }

// Floors first and then clamps into [0, max]. A position past either edge therefore lands in the
// edge tile or in tile max: -3.2 gives 0.
int32_t ClampedFloor(double value, int max) noexcept
    {
    return FloorToInt(std::clamp(std::floor(value), 0.0, double(max)));
    }

} // namespace

void TileUtils::MercatorTileToDegrees(int zoom, int x, int y, double& lon, double& lat)
    {
    CheckZoom(zoom);
    const int n = 1 << zoom;
    // The bound is n, not n - 1, so the far edges of the pyramid can be converted as well.
    CheckRange(x, 0, n);
    CheckRange(y, 0, n);
    lon = double(x) / n * 360 - 180;
    // The inverse of the Mercator y formula. At zoom 1, y = 1 gives sinh(0) = 0 and latitude 0; y
    // = 0 gives atan(sinh(pi)), about 85.0511 degrees.
    lat = std::atan(std::sinh(std::numbers::pi - 2 * std::numbers::pi * y / n)) * KRadiansToDegrees;
    }

void TileUtils::MercatorDegreesToTile(double lon, double lat, int zoom, int& x, int& y)
    {
    CheckZoom(zoom);
    CheckRange(lon, -180.0, 180.0);
    CheckRange(lat, -90.0, 90.0);
    const int n = 1 << zoom;
    const double phi = lat * KDegreesToRadians;
    // At zoom 1, longitude 0 gives floor(180 / 360 × 2) = 1, the eastern column.
    x = FloorToInt((lon + 180) / 360 * n);
    // At the poles the logarithm is infinite or undefined; the tile number then saturates.
    y = FloorToInt((1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * n);
    }

RectFP TileUtils::MercatorTileToMapCoords(int zoom, int x, int y)
    {
    CheckZoom(zoom);
    const int n = 1 << zoom;
    CheckRange(x, 0, n - 1);
    CheckRange(y, 0, n - 1);
    // s is the tile side in metres. minX is the west edge and maxY the north edge, because y
    // counts southward. Zoom 1, x = 1, y = 1 gives the rectangle (0, -32s, 32s, 0).
    const double s = KWebMercatorWorldWidth / n;
    const double minX = (x * s - KWebMercatorHalfWidth) * 32;
    const double maxY = (KWebMercatorHalfWidth - y * s) * 32;
    return RectFP(minX, maxY - 32 * s, minX + 32 * s, maxY);
    }

void TileUtils::MercatorMapCoordsToTile(int mapX, int mapY, int shift, int zoom, int& x, int& y)
    {
    CheckShift(shift);
    CheckZoom(zoom);
    const int n = 1 << zoom;
    // Dividing by 2^shift turns the input into metres.
    const double unit = double(1 << shift);
    const double s = KWebMercatorWorldWidth / n;
    x = ClampedFloor((mapX / unit + KWebMercatorHalfWidth) / s, n);
    // ty counts rows from the south, and the next line flips it. ClampedFloor can return n, which
    // is why a point at or past the north edge gives y = -1. At zoom 1 with shift 5, the origin
    // gives x = 1 and ty = 1, so y = 0: a point on the equator falls in the northern row.
    const int ty = ClampedFloor((mapY / unit + KWebMercatorHalfWidth) / s, n);
    y = n - 1 - ty;
    }

double TileUtils::MercatorTileSize(int zoom, int shift)
    {
    // The world width divided by 2^zoom and multiplied by 2^shift, with a negative zoom counting
    // as 0. Zoom 2 with shift 0 gives 10018754.17 metres.
    return std::ldexp(std::ldexp(KWebMercatorWorldWidth, -std::max(zoom, 0)), shift);
    }

void TileUtils::PlateCarreeTileToDegrees(int zoom, int x, int y, double& lon, double& lat)
    {
    CheckZoom(zoom);
    const int n = 1 << zoom;
    CheckRange(x, 0, 2 * n);
    CheckRange(y, 0, n);
    // Twice as many columns as rows, so every tile spans 180 / n degrees both ways. Zoom 0, x = 1,
    // y = 0 gives longitude 0 and latitude 90.
    lon = double(x) / (2 * n) * 360 - 180;
    lat = 90 - double(y) / n * 180;
    }

void TileUtils::PlateCarreeDegreesToTile(double lon, double lat, int zoom, int& x, int& y)
    {
    CheckZoom(zoom);
    CheckRange(lon, -180.0, 180.0);
    CheckRange(lat, -90.0, 90.0);
    const int n = 1 << zoom;
    x = FloorToInt((lon + 180) / 360 * (2 * n));
    // Latitude 90 gives row 0. Latitude -90 gives row n, one past the last row, because the input
    // is not clamped.
    y = FloorToInt((lat - 90) / -180 * n);
    }

void TileUtils::PlateCarreeTileToMapCoords(int zoom, int x, int y, int shift, int& mapX, int& mapY)
    {
    CheckZoom(zoom);
    CheckShift(shift);
    const int n = 1 << zoom;
    CheckRange(x, 0, 2 * n);
    CheckRange(y, 0, n);
    const double unit = double(1 << shift);
    // The side of a square plate carrée tile in metres. Zoom 0, x = 0, y = 0 with shift 0 gives
    // mapX = ceil(-20037508.34) = -20037508 and mapY = floor(10018754.17) = 10018754.
    const double s = KWebMercatorHalfWidth / n;
    // At most 2^6 × 20037508.34 in magnitude: within the 32-bit range.
    mapX = int32_t(std::ceil((x * s - KWebMercatorHalfWidth) * unit));
    mapY = int32_t(std::floor((KPlateCarreeHalfHeight - y * s) * unit));
    }

void TileUtils::PlateCarreeMapCoordsToTile(int mapX, int mapY, int shift, int zoom, int& x, int& y)
    {
    CheckShift(shift);
    CheckZoom(zoom);
    const int n = 1 << zoom;
    const double unit = double(1 << shift);
    const double s = KWebMercatorHalfWidth / n;
    x = ClampedFloor((mapX / unit + KWebMercatorHalfWidth) / s, 2 * n);
    const int ty = ClampedFloor((mapY / unit + KPlateCarreeHalfHeight) / s, n);
    y = n - 1 - ty;
    }

double TileUtils::PlateCarreeTileSize(int zoom, int shift)
    {
    // The plate carrée tile is half as wide as the Mercator tile at the same zoom, because the
    // plate carrée pyramid has twice as many columns.
    return std::ldexp(std::ldexp(KWebMercatorHalfWidth, -std::max(zoom, 0)), shift);
    }

void VectorTileXYZ::Set(const Point2<double>& p, int32_t aZoom) noexcept
    {
    // The zoom must be stored first, because Width reads it.
    zoom = aZoom;
    const double w = Width();
    // The offset moves the origin to the south-west corner of the square. At zoom 1 the width is
    // 1006632960, so a point at x = 0 lies in column 1.
    x = FloorToInt((p.x + KVectorTileWorldHalfWidth) / w);
    y = FloorToInt((p.y + KVectorTileWorldHalfWidth) / w);
    }

RectFP VectorTileXYZ::Bounds() const noexcept
    {
    const double w = Width();
    // The multiplication is done in double, so x × w cannot overflow int32_t.
    const double minX = x * w - KVectorTileWorldHalfWidth;
    const double minY = y * w - KVectorTileWorldHalfWidth;
    return RectFP(minX, minY, minX + w, minY + w);
    }

RectFP TileBounds(int scheme, int x, int y, int zoom)
    {
    // The zoom is checked for every scheme, so vector tiles are also limited to zoom 21 here.
    // Their x and y are not checked.
    CheckZoom(zoom);
    if (scheme != KTileSchemeWebMercator && scheme != KTileSchemePlateCarree)
        return VectorTileXYZ(x, y, zoom).Bounds();
    const int n = 1 << zoom;
    const bool mercator = scheme == KTileSchemeWebMercator;
    CheckRange(x, 0, (mercator ? n : 2 * n) - 1);
    CheckRange(y, 0, n - 1);
    // For zoom 1, x = 0, y = 0 in Web Mercator, s is the half width, and the rectangle runs from
    // -32s to 0 in x and from 0 to 32s in y.
    const double s = (mercator ? KWebMercatorWorldWidth : KWebMercatorHalfWidth) / n;
    const double top = mercator ? KWebMercatorHalfWidth : KPlateCarreeHalfHeight;
    const double minX = (-KWebMercatorHalfWidth + x * s) * 32;
    const double maxY = (top - y * s) * 32;
    return RectFP(minX, maxY - s * 32, minX + s * 32, maxY);
    }

Point TileAt(int scheme, Point2<double> p, int zoom)
    {
    if (scheme != KTileSchemeWebMercator && scheme != KTileSchemePlateCarree)
        {
        const VectorTileXYZ tile(p, zoom);
        return Point(tile.x, tile.y);
        }
    // Here d is the zoom-0 tile side of the chosen pyramid in map coordinates. Rows count down
    // from the north edge at w / 2, as in the TileUtils numbering.
    const double w = scheme == KTileSchemeWebMercator ? KWebMercatorWorldWidthMap : KPlateCarreeWorldHeightMap;
    // ldexp keeps a zoom of any size defined: d may become 0 or infinite, and the result saturates.
    const double d = std::ldexp(w, -std::clamp(zoom, -2048, 2048));
    return Point(FloorToInt((p.x + KWebMercatorHalfWidthMap) / d), FloorToInt((w / 2 - p.y) / d));
    }

double OsmScaleDenominatorFromZoomLevel(double zoom, int tileSizePixels, double pixelSizePoints)
    {
    // The tile's width on the screen in metres is tileSizePixels × pixelSizePoints /
    // KPointsPerMetre. With 256 pixels of 1 point at zoom 0, that width is about 0.0903 m, and the
    // denominator is about 4.44 × 10^8.
    return KOsmCircumference / std::pow(2.0, std::max(zoom, 0.0)) / (tileSizePixels * pixelSizePoints / KPointsPerMetre);
    }

double OsmZoomLevelFromScaleDenominator(double scale, int tileSizePixels, double pixelSizePoints)
    {
    // The inverse of the function above: the base-2 logarithm of the ratio between the
    // circumference and the scaled on-screen tile width.
    return std::log(KOsmCircumference / (tileSizePixels / KPointsPerMetre * pixelSizePoints * std::max(scale, 1.0))) / KZoomLn2;
    }

double VectorTileScaleDenominatorFromZoomLevel(double zoom, double pixelSizePoints)
    {
    // The same formula over the vector-tile square, with the tile taken as 512 pixels wide.
    return KVectorTileWorldMetres / std::pow(2.0, zoom) / (pixelSizePoints * 512 / KPointsPerMetre);
    }

double VectorTileZoomLevelFromScaleDenominator(double scale, double pixelSizePoints)
    {
    // Multiplying by KVectorTileFactor here does the same as the 512 / KPointsPerMetre in the
    // function above.
    return std::log(KVectorTileWorldMetres / (pixelSizePoints * KVectorTileFactor * std::max(scale, 1.0))) / KZoomLn2;
    }

} // namespace HalvorineCore
