#include "geometry/tile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include "core/result.h"
#include "core/string.h"
#include "geometry/projection.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

using P = Point2<double>;
constexpr double KPi = std::numbers::pi;
constexpr double KHalf = 20037508.34278922;         // metres
constexpr double KHalfMap = 641200266.9692551;      // the same in map coordinates

// The web-map ("slippy map") tile numbering in its usual form, with asinh(tan φ).
void SlippyTile(double lon, double lat, int zoom, int& x, int& y)
    {
    const double n = std::exp2(zoom);
    x = int(std::floor((lon + 180) / 360 * n));
    y = int(std::floor((1 - std::asinh(std::tan(lat * KPi / 180)) / KPi) / 2 * n));
    }

} // namespace

// Tiles of well-known places, as web maps number them.
TEST(TileUtils, MercatorTilesOfKnownPlaces)
    {
    struct Case { const char* place; double lon, lat; int zoom, x, y; };
    const Case cases[] = {
        { "London", -0.1278, 51.5074, 10, 511, 340 },
        { "Sydney Opera House", 151.2153, -33.8568, 12, 3768, 2457 },
        { "New York", -74.0060, 40.7128, 15, 9647, 12320 },
        { "Tokyo Tower", 139.7454, 35.6586, 17, 116415, 51623 },
        { "Rio de Janeiro", -43.2105, -22.9519, 8, 97, 144 },
        { "Null Island", 0, 0, 1, 1, 1 },
    };
    for (const Case& c: cases)
        {
        int x = -1;
        int y = -1;
        TileUtils::MercatorDegreesToTile(c.lon, c.lat, c.zoom, x, y);
        EXPECT_EQ(x, c.x) << c.place;
        EXPECT_EQ(y, c.y) << c.place;
        int sx = -1;
        int sy = -1;
        SlippyTile(c.lon, c.lat, c.zoom, sx, sy);
        EXPECT_EQ(sx, c.x) << c.place;
        EXPECT_EQ(sy, c.y) << c.place;
        }
    }

// Random positions against the usual formulas; every tile's north-west corner, found back from
// degrees a little inside it, names the tile, and lies where the built-in Web Mercator puts it.
TEST(TileUtils, MercatorAgainstSlippyMapFormulas)
    {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lon(-180, 180);
    std::uniform_real_distribution<double> lat(-85, 85);
    std::uniform_int_distribution<int> zoomOf(0, 21);
    const Projection mercator{ String(KWebMercatorProj4Text) };
    for (int i = 0; i < 2000; i++)
        {
        const double lo = lon(rng);
        const double la = lat(rng);
        const int zoom = zoomOf(rng);
        int x, y, sx, sy;
        TileUtils::MercatorDegreesToTile(lo, la, zoom, x, y);
        SlippyTile(lo, la, zoom, sx, sy);
        ASSERT_EQ(x, sx) << lo << " " << la << " " << zoom;
        ASSERT_EQ(y, sy) << lo << " " << la << " " << zoom;

        double cornerLon, cornerLat;
        TileUtils::MercatorTileToDegrees(zoom, x, y, cornerLon, cornerLat);
        EXPECT_LE(cornerLon, lo);
        EXPECT_GE(cornerLat, la);
        const double tileDegrees = 360 / std::exp2(zoom);
        int bx, by;
        TileUtils::MercatorDegreesToTile(cornerLon + tileDegrees / 4, cornerLat - tileDegrees / 1e4, zoom, bx, by);
        EXPECT_EQ(bx, x);
        EXPECT_EQ(by, y);

        const RectFP tile = TileUtils::MercatorTileToMapCoords(zoom, x, y);
        EXPECT_EQ(tile, TileBounds(3857, x, y, zoom));
        const P corner = mercator.Project(P(cornerLon, cornerLat));
        EXPECT_NEAR(tile.min.x, corner.x, 1e-3);
        EXPECT_NEAR(tile.max.y, corner.y, 1e-3);
        const P centre((tile.min.x + tile.max.x) / 2, (tile.min.y + tile.max.y) / 2);
        int mx, my;
        TileUtils::MercatorMapCoordsToTile(int(centre.x), int(centre.y), 5, zoom, mx, my);
        EXPECT_EQ(mx, x);
        EXPECT_EQ(my, y);
        EXPECT_EQ(TileAt(3857, centre, zoom), Point(x, y));
        }
    }

TEST(TileUtils, MercatorEdgesAndErrors)
    {
    double lon, lat;
    TileUtils::MercatorTileToDegrees(0, 0, 0, lon, lat);
    EXPECT_DOUBLE_EQ(lon, -180);
    EXPECT_NEAR(lat, 85.0511287798066, 1e-12);
    TileUtils::MercatorTileToDegrees(0, 1, 1, lon, lat);
    EXPECT_DOUBLE_EQ(lon, 180);
    EXPECT_NEAR(lat, -85.0511287798066, 1e-12);

    int x, y;
    TileUtils::MercatorDegreesToTile(180, 0, 1, x, y);
    EXPECT_EQ(x, 2);
    // At the poles the tile number runs off the pyramid; at the south pole the logarithm is
    // infinite or undefined and the number saturates rather than overflowing.
    TileUtils::MercatorDegreesToTile(0, 90, 3, x, y);
    EXPECT_LT(y, 0);
    TileUtils::MercatorDegreesToTile(0, -90, 21, x, y);
    EXPECT_TRUE(y >= 1 << 21 || y == 0) << y;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct { const char* what; uint32_t (*call)(); } errors[] = {
        { "tile x beyond the far edge", [] { return ResultOf([] { double a, b; TileUtils::MercatorTileToDegrees(0, 2, 0, a, b); }); } },
        { "negative tile y", [] { return ResultOf([] { double a, b; TileUtils::MercatorTileToDegrees(3, 0, -1, a, b); }); } },
        { "zoom 22", [] { return ResultOf([] { int a, b; TileUtils::MercatorDegreesToTile(0, 0, 22, a, b); }); } },
        { "negative zoom", [] { return ResultOf([] { int a, b; TileUtils::MercatorDegreesToTile(0, 0, -1, a, b); }); } },
        { "longitude 180.5", [] { return ResultOf([] { int a, b; TileUtils::MercatorDegreesToTile(180.5, 0, 1, a, b); }); } },
        { "latitude -90.5", [] { return ResultOf([] { int a, b; TileUtils::MercatorDegreesToTile(0, -90.5, 1, a, b); }); } },
        { "map coordinates of the far edge", [] { return ResultOf([] { TileUtils::MercatorTileToMapCoords(0, 1, 0); }); } },
        { "map coordinates at zoom 22", [] { return ResultOf([] { TileUtils::MercatorTileToMapCoords(22, 0, 0); }); } },
        { "shift 7", [] { return ResultOf([] { int a, b; TileUtils::MercatorMapCoordsToTile(0, 0, 7, 1, a, b); }); } },
        { "negative shift", [] { return ResultOf([] { int a, b; TileUtils::MercatorMapCoordsToTile(0, 0, -1, 1, a, b); }); } },
    };
    for (const auto& e: errors)
        EXPECT_EQ(e.call(), 15u) << e.what;
    EXPECT_EQ(ResultOf([&] { TileUtils::MercatorDegreesToTile(nan, 0, 1, x, y); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { TileUtils::MercatorDegreesToTile(0, nan, 1, x, y); }), KErrorInvalidParameter);
    // The far edge is accepted in degrees.
    EXPECT_EQ(ResultOf([&] { TileUtils::MercatorTileToDegrees(0, 1, 0, lon, lat); }), KErrorNone);

    // Map points at or beyond the edges, in whole metres (shift 0) and map coordinates (shift 5).
    struct Case { int mapX, mapY, shift, zoom, x, y; };
    const Case cases[] = {
        { 20037509, 0, 0, 2, 4, 1 },                   // east edge: one past the last column
        { INT_MAX, 0, 5, 2, 4, 1 },
        { 0, 20037509, 0, 2, 2, -1 },                  // north edge: the row before the first
        { 0, INT_MAX, 5, 3, 4, -1 },
        { 0, -20037509, 0, 2, 2, 3 },                  // south edge: the last row
        { INT_MIN, INT_MIN, 5, 2, 0, 3 },              // west edge: the first column
        { 0, 0, 6, 0, 0, 0 },
        };
    for (const Case& c: cases)
        {
        TileUtils::MercatorMapCoordsToTile(c.mapX, c.mapY, c.shift, c.zoom, x, y);
        EXPECT_EQ(x, c.x) << c.mapX << " " << c.mapY;
        EXPECT_EQ(y, c.y) << c.mapX << " " << c.mapY;
        }

    EXPECT_DOUBLE_EQ(TileUtils::MercatorTileSize(0, 5), 1282400533.9385102);
    EXPECT_DOUBLE_EQ(TileUtils::MercatorTileSize(-4, 0), 40075016.68557844);
    EXPECT_DOUBLE_EQ(TileUtils::MercatorTileSize(3, 1), 40075016.68557844 / 4);
    EXPECT_EQ(TileUtils::MercatorTileSize(5000, 0), 0.0);
    }

TEST(TileUtils, PlateCarree)
    {
    // Degrees and tiles: two columns at zoom 0, square tiles of 180 / n degrees.
    struct Case { double lon, lat; int zoom, x, y; };
    const Case cases[] = {
        { -180, 90, 0, 0, 0 }, { 0, 0, 0, 1, 0 }, { 0, -0.001, 1, 2, 1 }, { 179.9, -89.9, 0, 1, 0 }, { 180, -90, 0, 2, 1 },
        { -0.1278, 51.5074, 10, 1023, 218 }, { 151.2153, -33.8568, 4, 29, 11 },
        };
    for (const Case& c: cases)
        {
        int x, y;
        TileUtils::PlateCarreeDegreesToTile(c.lon, c.lat, c.zoom, x, y);
        EXPECT_EQ(x, c.x) << c.lon << " " << c.lat;
        EXPECT_EQ(y, c.y) << c.lon << " " << c.lat;
        }
    double lon, lat;
    TileUtils::PlateCarreeTileToDegrees(3, 5, 2, lon, lat);
    EXPECT_DOUBLE_EQ(lon, -180 + 5 * 22.5);
    EXPECT_DOUBLE_EQ(lat, 90 - 2 * 22.5);
    TileUtils::PlateCarreeTileToDegrees(0, 2, 1, lon, lat);
    EXPECT_DOUBLE_EQ(lon, 180);
    EXPECT_DOUBLE_EQ(lat, -90);

    int mapX, mapY;
    TileUtils::PlateCarreeTileToMapCoords(0, 0, 0, 5, mapX, mapY);
    EXPECT_EQ(mapX, -641200266);    // the ceiling of -641200266.97
    EXPECT_EQ(mapY, 320600133);     // the floor of 320600133.48
    TileUtils::PlateCarreeTileToMapCoords(21, 1 << 22, 1 << 21, 6, mapX, mapY);
    EXPECT_EQ(mapX, int32_t(std::ceil(KHalf * 64)));
    EXPECT_EQ(mapY, int32_t(std::floor(-10018754.17139461 * 64)));

    struct MapCase { int mapX, mapY, shift, zoom, x, y; };
    const MapCase mapCases[] = {
        { 20037509, 0, 0, 1, 4, 0 },                   // east edge: 2n
        { 0, 10018755, 0, 1, 2, -1 },                  // north edge
        { 0, -10018755, 0, 1, 2, 1 },                  // south edge: n - 1
        { INT_MIN, 0, 5, 1, 0, 0 },                    // west edge
        { -641200266, 320600133, 5, 0, 0, 0 },         // just inside the north-west corner
        };
    for (const MapCase& c: mapCases)
        {
        int x, y;
        TileUtils::PlateCarreeMapCoordsToTile(c.mapX, c.mapY, c.shift, c.zoom, x, y);
        EXPECT_EQ(x, c.x) << c.mapX << " " << c.mapY;
        EXPECT_EQ(y, c.y) << c.mapX << " " << c.mapY;
        }

    EXPECT_DOUBLE_EQ(TileUtils::PlateCarreeTileSize(0, 0), KHalf);
    EXPECT_DOUBLE_EQ(TileUtils::PlateCarreeTileSize(-1, 5), KHalfMap);
    EXPECT_DOUBLE_EQ(TileUtils::PlateCarreeTileSize(2, 3), KHalf * 2);

    EXPECT_EQ(ResultOf([&] { TileUtils::PlateCarreeTileToDegrees(0, 3, 0, lon, lat); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { TileUtils::PlateCarreeTileToDegrees(0, 0, 2, lon, lat); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { int a, b; TileUtils::PlateCarreeDegreesToTile(-181, 0, 0, a, b); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { int a, b; TileUtils::PlateCarreeDegreesToTile(0, 0, 22, a, b); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { TileUtils::PlateCarreeTileToMapCoords(0, 0, 0, 7, mapX, mapY); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { TileUtils::PlateCarreeTileToMapCoords(1, 5, 0, 5, mapX, mapY); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { int a, b; TileUtils::PlateCarreeMapCoordsToTile(0, 0, 5, -1, a, b); }), KErrorInvalidParameter);
    }

// Each tile's bounds hold the points that TileAt assigns to it, in all three pyramids.
TEST(Tiles, BoundsAndTileAtAgree)
    {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> zoomOf(0, 21);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const int scheme: { 3857, 4326, 0, 900913 })
        for (int i = 0; i < 1000; i++)
            {
            const int zoom = zoomOf(rng);
            RectFP world = TileBounds(scheme, 0, 0, 0);
            if (scheme == 4326)
                world.max.x = TileBounds(scheme, 1, 0, 0).max.x;
            const P p(world.min.x + unit(rng) * (world.max.x - world.min.x), world.min.y + unit(rng) * (world.max.y - world.min.y));
            const Point tile = TileAt(scheme, p, zoom);
            const RectFP r = TileBounds(scheme, tile.x, tile.y, zoom);
            EXPECT_TRUE(p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y)
                << scheme << " zoom " << zoom << " (" << p.x << ", " << p.y << ")";
            }
    }

TEST(Tiles, BoundsAndTileAtEdges)
    {
    EXPECT_EQ(TileBounds(3857, 0, 0, 0), RectFP(-KHalfMap, -KHalfMap, KHalfMap, KHalfMap));
    EXPECT_EQ(TileBounds(4326, 1, 0, 0), RectFP(0, -KHalfMap / 2, KHalfMap, KHalfMap / 2));
    EXPECT_EQ(TileBounds(4326, 0, 1, 1), RectFP(-KHalfMap, -KHalfMap / 2, -KHalfMap / 2, 0));
    EXPECT_EQ(TileBounds(0, 1, 1, 1), RectFP(0, 0, 1006632960, 1006632960));
    for (const int scheme: { 3857, 4326, 0 })
        {
        EXPECT_EQ(ResultOf([&] { TileBounds(scheme, 0, 0, 22); }), KErrorInvalidParameter) << scheme;
        EXPECT_EQ(ResultOf([&] { TileBounds(scheme, 0, 0, -1); }), KErrorInvalidParameter) << scheme;
        }
    EXPECT_EQ(ResultOf([] { TileBounds(3857, 1, 0, 0); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { TileBounds(4326, 2, 0, 0); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { TileBounds(4326, 0, 1, 0); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { TileBounds(3857, -1, 0, 3); }), KErrorInvalidParameter);
    // The vector-tile pyramid is not range-checked: tiles beyond the square are simply further out.
    EXPECT_EQ(TileBounds(0, -1, 2, 0), RectFP(-3019898880.0, 3019898880.0, -1006632960, 5033164800.0));

    EXPECT_EQ(TileAt(3857, P(0, 0), 1), Point(1, 1));
    EXPECT_EQ(TileAt(4326, P(0, 0), 1), Point(2, 1));
    EXPECT_EQ(TileAt(0, P(0, 0), 1), Point(1, 1));
    EXPECT_EQ(TileAt(0, P(-1, -1), 1), Point(0, 0));          // counted from the south-west
    EXPECT_EQ(TileAt(3857, P(-1, 1), 1), Point(0, 0));        // counted from the north-west
    // Not checked or clamped: beyond the world, at odd zooms, and saturating where numbers run out.
    EXPECT_EQ(TileAt(3857, P(2 * KHalfMap, 0), 0), Point(1, 0));
    EXPECT_EQ(TileAt(3857, P(0, 0), -1), Point(0, 0));
    EXPECT_EQ(TileAt(3857, P(1, -1), 3000), Point(INT32_MAX, INT32_MAX));
    EXPECT_EQ(TileAt(3857, P(-2 * KHalfMap, 2 * KHalfMap), INT_MAX), Point(INT32_MIN, INT32_MIN));
    EXPECT_EQ(TileAt(0, P(1e300, -1e300), 3), Point(INT32_MAX, INT32_MIN));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(TileAt(4326, P(nan, nan), 2), Point(0, 0));
    }

TEST(VectorTileXYZ, WidthAndBounds)
    {
    struct Case { int zoom; int32_t width; };
    const Case cases[] = { { 0, 2013265920 }, { 1, 1006632960 }, { 10, 1966080 }, { 27, 15 }, { 28, 2013265920 }, { -1, 2013265920 }, { INT_MIN, 2013265920 } };
    for (const Case& c: cases)
        EXPECT_EQ(VectorTileXYZ(0, 0, c.zoom).Width(), c.width) << c.zoom;

    const VectorTileXYZ tile(P(-1006632960, 1006632959.5), 27);
    EXPECT_EQ(tile, VectorTileXYZ(0, 134217727, 27));
    EXPECT_EQ(tile.Bounds(), RectFP(-1006632960, 1006632945, -1006632945, 1006632960));
    VectorTileXYZ moved;
    moved.Set(P(0.5, -0.5), 2);
    EXPECT_EQ(moved, VectorTileXYZ(2, 1, 2));
    // Zooms outside 0 to 27 keep their number but use the zoom-0 width.
    EXPECT_EQ(VectorTileXYZ(P(5, 5), 40), VectorTileXYZ(0, 0, 40));
    EXPECT_EQ(VectorTileXYZ(1, 0, 40).Bounds(), RectFP(1006632960, -1006632960, 3019898880.0, 1006632960));
    }

// One address serves every pyramid: a vector tile is an address whose pyramid is known, and the
// address of no tile stays apart from the vector tile at the origin.
TEST(TileXYZ, NoTileAndVectorTiles)
    {
    EXPECT_FALSE(TileXYZ().IsTile());
    EXPECT_EQ(TileXYZ(), TileXYZ(0, 0, -1));
    EXPECT_TRUE(VectorTileXYZ().IsTile());
    EXPECT_EQ(VectorTileXYZ(), VectorTileXYZ(0, 0, 0));
    const TileXYZ address = VectorTileXYZ(P(0.5, -0.5), 2);
    EXPECT_EQ(address, TileXYZ(2, 1, 2));
    EXPECT_NE(TileXYZ(), VectorTileXYZ());
    }

TEST(Tiles, ScaleAndZoom)
    {
    EXPECT_NEAR(OsmScaleDenominatorFromZoomLevel(0, 256, 72), 40075016.69 / (256 * 72 / 2834.6456692913384), 1e-6);
    EXPECT_NEAR(OsmScaleDenominatorFromZoomLevel(0, 256, 72), 6163111.57, 0.01);
    EXPECT_EQ(OsmScaleDenominatorFromZoomLevel(-3, 256, 72), OsmScaleDenominatorFromZoomLevel(0, 256, 72));
    EXPECT_DOUBLE_EQ(OsmScaleDenominatorFromZoomLevel(2.5, 256, 0.5), 40075016.69 / std::pow(2, 2.5) / (256 * 0.5 / 2834.6456692913384));
    // With the default pixel of half a point (1/144 inch), zoom 0 on 256-pixel tiles is the
    // usual 1 : 8.9e8 or so of a 45 mm wide world.
    EXPECT_NEAR(OsmScaleDenominatorFromZoomLevel(0, 256, 0.5) / 1e6, 887.5, 0.1);

    // The zoom formulas invert the scale formulas, up to the truncated ln 2 they divide by.
    for (const double zoom: { 0.0, 3.25, 12.0, 19.5 })
        {
        const double osm = OsmZoomLevelFromScaleDenominator(OsmScaleDenominatorFromZoomLevel(zoom, 512, 0.5), 512, 0.5);
        EXPECT_NEAR(osm, zoom, 1e-7) << zoom;
        const double vector = VectorTileZoomLevelFromScaleDenominator(VectorTileScaleDenominatorFromZoomLevel(zoom, 0.5), 0.5);
        EXPECT_NEAR(vector, zoom, 1e-7) << zoom;
        }
    EXPECT_DOUBLE_EQ(OsmZoomLevelFromScaleDenominator(1000, 256, 0.5),
                     std::log(40075016.69 / (256 / 2834.6456692913384 * 0.5 * 1000)) / 0.69314718);
    EXPECT_DOUBLE_EQ(VectorTileZoomLevelFromScaleDenominator(1000, 0.5),
                     std::log(62914560 / (0.5 * 0.18062222222222224 * 1000)) / 0.69314718);
    // Scales below 1 count as 1; the vector-tile zoom is not clamped.
    EXPECT_EQ(OsmZoomLevelFromScaleDenominator(0.25, 256, 0.5), OsmZoomLevelFromScaleDenominator(1, 256, 0.5));
    EXPECT_EQ(VectorTileZoomLevelFromScaleDenominator(-7, 0.5), VectorTileZoomLevelFromScaleDenominator(1, 0.5));
    EXPECT_DOUBLE_EQ(VectorTileScaleDenominatorFromZoomLevel(-1, 0.5), 2 * VectorTileScaleDenominatorFromZoomLevel(0, 0.5));
    }
