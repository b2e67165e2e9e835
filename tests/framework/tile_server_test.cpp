#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/paint_test_support.h"
#include "graphics/context/label_handler.h"
#include "framework/tile_server.h"
#include "style/map_style.h"
#include "support/pixels.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const char* const KSheet = "<HalvorineStyleSheet border='none' background='#0000ff'>"
                           "<layer name='land'><shape fill='#ff0000'/></layer>"
                           "</HalvorineStyleSheet>";
constexpr uint32_t KLandPixel = KRedPixel;
constexpr uint32_t KSeaPixel = KBluePixel;

std::shared_ptr<Projection> ProjectionOf(const char* aProj4Text)
    {
    return std::make_shared<Projection>(String(aProj4Text));
    }

/** A view of a test map in the projection with the sheet, its drawing options, and tile servers for them. */
class TileFixture
    {
    public:
    explicit TileFixture(const char* aProj4Text = KWebMercatorProj4Text, const std::string& aSheet = KSheet)
        {
        auto db = std::make_unique<TestDataBase>();
        db->SetProjection(ProjectionOf(aProj4Text));
        db->SetExtent(Rect(-1000000000, -1000000000, 1000000000, 1000000000));
        mainDb = db.get();
        dataSet = NewDataSet(std::move(db));
        map = NewView(dataSet, 300, 200, aSheet);
        drawParam = std::make_shared<CMapDrawParam>();
        }

    std::unique_ptr<CTileServer> Server(int aTileSize, int aOverSizeLevels)
        {
        return std::make_unique<CTileServer>(map, drawParam, aTileSize, aOverSizeLevels);
        }

    /** A land polygon over the rectangle, in map coordinates. */
    void AddLand(const RectFP& aRect)
        {
        const Rect r = aRect.Rounded();
        mainDb->Add(NewObject(MapObjectType::KPolygon, "land", ++m_id, { r.min, Point(r.max.x, r.min.y), r.max, Point(r.min.x, r.max.y) }));
        }

    /** A land triangle through the points, in map coordinates. */
    void AddLand(const Point2<double>& aA, const Point2<double>& aB, const Point2<double>& aC)
        {
        mainDb->Add(NewObject(MapObjectType::KPolygon, "land", ++m_id, { Rounded(aA), Rounded(aB), Rounded(aC) }));
        }

    /** Whether the map was drawn, its data asked for, since the last call. */
    bool Drew()
        {
        const bool drawn = mainDb->queries.size() > m_queries;
        m_queries = mainDb->queries.size();
        return drawn;
        }

    TestDataBase* mainDb = nullptr;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::shared_ptr<CMap> map;
    std::shared_ptr<CMapDrawParam> drawParam;

    private:
    uint64_t m_id = 0;
    size_t m_queries = 0;
    };

/**
The largest difference of any channel between two colours as 0xRRGGBBAA. A tile's edges may be
off by a 64th of a pixel, the display unit of paths (map coordinates are truncated to it), which
makes 4 in a channel.
*/
int ChannelDifference(uint32_t aA, uint32_t aB)
    {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(int(aA >> shift & 0xFF) - int(aB >> shift & 0xFF)));
    return largest;
    }
constexpr int KEdgeTolerance = 4;

/** Whether every pixel of the rectangle of the picture is the colour, within a 64th of a pixel's coverage. */
::testing::AssertionResult AllPixels(const BitmapView& aBitmap, const Rect& aRect, uint32_t aRgba)
    {
    for (int y = aRect.min.y; y < aRect.max.y; y++)
        for (int x = aRect.min.x; x < aRect.max.x; x++)
            if (ChannelDifference(Rgba(aBitmap, x, y), aRgba) > KEdgeTolerance)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << Rgba(aBitmap, x, y);
    return ::testing::AssertionSuccess();
    }

} // namespace

TEST(TileServer, Quadkeys)
    {
    struct Case
        {
        const char* quadkey;
        int scheme;
        uint32_t error;
        int zoom;
        int x;
        int y;
        };
    const Case cases[] =
        {
        // Column bits 0, 1, 1, 0 and row bits 0, 1, 0, 1.
        { "0312", KTileSchemeWebMercator, KErrorNone, 4, 6, 5 },
        { "0312", 0, KErrorNone, 4, 6, 5 },
        { "", KTileSchemeWebMercator, KErrorNone, 0, 0, 0 },
        { "", 0, KErrorNone, 0, 0, 0 },
        { "333333333333333333333", KTileSchemeWebMercator, KErrorNone, 21, 2097151, 2097151 },
        { "3333333333333333333333", KTileSchemeWebMercator, KErrorInvalidParameter, 0, 0, 0 },
        { "0314", KTileSchemeWebMercator, KErrorInvalidParameter, 0, 0, 0 },
        { "4", KTileSchemeWebMercator, KErrorInvalidParameter, 0, 0, 0 },
        { "03a", KTileSchemeWebMercator, KErrorInvalidParameter, 0, 0, 0 },
        { "-1", KTileSchemeWebMercator, KErrorInvalidParameter, 0, 0, 0 },
        // The plate carrée pyramid has twice as many columns: its first digit may stand for the eastern two.
        { "", KTileSchemePlateCarree, KErrorInvalidParameter, 0, 0, 0 },
        { "3", KTileSchemePlateCarree, KErrorNone, 1, 1, 1 },
        { "4", KTileSchemePlateCarree, KErrorNone, 1, 2, 0 },
        { "7", KTileSchemePlateCarree, KErrorNone, 1, 3, 1 },
        { "70", KTileSchemePlateCarree, KErrorNone, 2, 6, 2 },
        { "8", KTileSchemePlateCarree, KErrorInvalidParameter, 0, 0, 0 },
        { "04", KTileSchemePlateCarree, KErrorInvalidParameter, 0, 0, 0 },
        };
    for (const Case& c: cases)
        {
        VectorTileXYZ tile;
        EXPECT_EQ(ResultOf([&] { tile = QuadkeyToTile(String(c.quadkey), c.scheme); }), c.error) << c.quadkey << " " << c.scheme;
        if (!c.error)
            {
            EXPECT_EQ(tile, VectorTileXYZ(c.x, c.y, c.zoom)) << c.quadkey << " " << c.scheme;
            }
        }
    }

TEST(TileServer, TilesOutsideThePyramid)
    {
    struct Case
        {
        int scheme;
        int zoom;
        int x;
        int y;
        uint32_t error;
        };
    const Case cases[] =
        {
        { KTileSchemeWebMercator, 0, 0, 0, KErrorNone },
        { KTileSchemeWebMercator, 21, 2097151, 2097151, KErrorNone },
        { KTileSchemeWebMercator, 22, 0, 0, KErrorInvalidParameter },
        { KTileSchemeWebMercator, -1, 0, 0, KErrorInvalidParameter },
        { KTileSchemeWebMercator, 3, 8, 0, KErrorInvalidParameter },
        { KTileSchemeWebMercator, 3, 0, 8, KErrorInvalidParameter },
        { KTileSchemeWebMercator, 3, -1, 0, KErrorInvalidParameter },
        { KTileSchemeWebMercator, 3, 0, -1, KErrorInvalidParameter },
        { KTileSchemePlateCarree, 3, 15, 7, KErrorNone },
        { KTileSchemePlateCarree, 3, 16, 0, KErrorInvalidParameter },
        { KTileSchemePlateCarree, 3, 0, 8, KErrorInvalidParameter },
        // The vector-tile square is checked too, though its bounds could be computed beyond it.
        { 0, 3, 7, 7, KErrorNone },
        { 0, 3, 8, 0, KErrorInvalidParameter },
        { 0, 3, 0, -1, KErrorInvalidParameter },
        { 0, 22, 0, 0, KErrorInvalidParameter },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { CheckTile(c.scheme, c.zoom, c.x, c.y); }), c.error) << c.scheme << " " << c.zoom << "/" << c.x << "/" << c.y;

    // The server checks before it draws anything.
    TileFixture fixture;
    auto server = fixture.Server(256, 1);
    EXPECT_EQ(ResultOf([&] { server->DrawTile(22, 0, 0, nullptr); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { server->DrawTile(10, 1024, 0, nullptr); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { server->DrawTile(10, 0, -1, nullptr); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { server->DrawTile(String("0314"), nullptr); }), KErrorInvalidParameter);
    EXPECT_TRUE(fixture.mainDb->queries.empty());
    }

TEST(TileServer, Construction)
    {
    TileFixture mercator;
    for (const auto& [size, levels]: { std::pair(0, 0), std::pair(-256, 1), std::pair(256, 3), std::pair(256, -1), std::pair(1 << 30, 1) })
        EXPECT_EQ(ResultOf([&, size = size, levels = levels] { mercator.Server(size, levels); }), KErrorInvalidParameter) << size << " " << levels;

    // The pyramid follows the main map's projection text, compared whole.
    struct Case
        {
        const char* proj4;
        int scheme;
        };
    const Case cases[] =
        {
        { KWebMercatorProj4Text, KTileSchemeWebMercator },
        { KPlateCarreeProj4Text, KTileSchemePlateCarree },
        { KMillerCylindricalProj4Text, 0 },
        { "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6378137  +no_defs", 0 },
        };
    for (const Case& c: cases)
        {
        TileFixture fixture(c.proj4);
        auto server = fixture.Server(128, 2);
        EXPECT_EQ(server->TileScheme(), c.scheme) << c.proj4;
        EXPECT_EQ(server->TileSize(), 128);
        EXPECT_EQ(server->OverSizeLevels(), 2);
        }
    }

TEST(TileServer, TilesShowTheirBounds)
    {
    // A square of land over tile 4/6/5 and its neighbours, and a triangle inside the tile.
    TileFixture fixture;
    const RectFP bounds = TileBounds(KTileSchemeWebMercator, 6, 5, 4);
    fixture.AddLand(bounds);
    for (int levels = 0; levels <= 2; levels++)
        {
        auto server = fixture.Server(256, levels);
        const Bitmap tile = server->DrawTile(4, 6, 5, nullptr);
        ASSERT_EQ(tile.Type(), K32BitColorBitmap);
        ASSERT_EQ(tile.Width(), 256);
        ASSERT_EQ(tile.Height(), 256);
        EXPECT_TRUE(AllPixels(tile, Rect(0, 0, 256, 256), KLandPixel)) << levels;
        // Its neighbours: sea right up to the shared edge.
        EXPECT_TRUE(AllPixels(server->DrawTile(4, 7, 5, nullptr), Rect(0, 0, 256, 256), KSeaPixel)) << levels;
        EXPECT_TRUE(AllPixels(server->DrawTile(4, 5, 5, nullptr), Rect(0, 0, 256, 256), KSeaPixel)) << levels;
        EXPECT_TRUE(AllPixels(server->DrawTile(4, 6, 6, nullptr), Rect(0, 0, 256, 256), KSeaPixel)) << levels;
        EXPECT_TRUE(AllPixels(server->DrawTile(4, 6, 4, nullptr), Rect(0, 0, 256, 256), KSeaPixel)) << levels;
        // The quadkey names the same tile; a tile above it holds it as its part.
        EXPECT_EQ(LargestDifference(server->DrawTile(String("0312"), nullptr), tile), 0) << levels;
        const Bitmap parent = server->DrawTile(3, 3, 2, nullptr);
        EXPECT_TRUE(AllPixels(parent, Rect(0, 128, 128, 256), KLandPixel)) << levels;
        EXPECT_TRUE(AllPixels(parent, Rect(0, 0, 256, 128), KSeaPixel)) << levels;
        EXPECT_TRUE(AllPixels(parent, Rect(128, 0, 256, 256), KSeaPixel)) << levels;
        }
    }

TEST(TileServer, TilesAtTheEndsOfTheScaleRange)
    {
    // Zoom level 0 at a high resolution and zoom level 21 in large tiles go beyond the scales a
    // view may be zoomed to; the tiles still show just their bounds.
    TileFixture fixture;
    fixture.AddLand(RectFP(-KWebMercatorHalfWidth * 32, -KWebMercatorHalfWidth * 32, -KWebMercatorHalfWidth * 16, KWebMercatorHalfWidth * 32));
    const RectFP deep = TileBounds(KTileSchemeWebMercator, 1049576, 1000, 21);
    const double middle = std::round((deep.min.x + deep.max.x) / 2);
    fixture.AddLand(RectFP(deep.min.x, deep.min.y, middle, deep.max.y));
    // A map unit is 3.3 pixels here: the land's edge is where the rounded middle falls.
    const int edge = int((middle - deep.min.x) / (deep.max.x - deep.min.x) * 2048);
    fixture.map->SetPixelSize(0.2);
    Bitmap tile = fixture.Server(256, 0)->DrawTile(0, 0, 0, nullptr);
    EXPECT_TRUE(AllPixels(tile, Rect(0, 0, 64, 256), KLandPixel));
    EXPECT_TRUE(AllPixels(tile, Rect(64, 0, 256, 256), KSeaPixel));
    fixture.map->SetPixelSize(1);
    tile = fixture.Server(2048, 0)->DrawTile(21, 1049576, 1000, nullptr);
    EXPECT_TRUE(AllPixels(tile, Rect(0, 0, edge, 2048), KLandPixel));
    EXPECT_TRUE(AllPixels(tile, Rect(edge + 1, 0, 2048, 2048), KSeaPixel));
    }

TEST(TileServer, OverSizeTilesShareOneDrawing)
    {
    // In each pyramid: land crossing the four quarters of a large tile, drawn over-size and
    // directly; each quarter must come out as its tile. The vector-tile square counts its rows
    // northward, so there the northern tiles are the upper half of the large one.
    struct Case
        {
        const char* proj4;
        int scheme;
        int zoom;
        int x;
        int y;
        };
    const Case cases[] =
        {
        { KWebMercatorProj4Text, KTileSchemeWebMercator, 10, 100, 200 },
        { KPlateCarreeProj4Text, KTileSchemePlateCarree, 6, 40, 20 },
        { KMillerCylindricalProj4Text, 0, 5, 12, 18 },
        };
    for (const Case& c: cases)
        {
        TileFixture fixture(c.proj4);
        const RectFP large = TileBounds(c.scheme, c.x >> 1, c.y >> 1, c.zoom - 1);
        const double w = large.max.x - large.min.x;
        fixture.AddLand(large.min, Point2<double>(large.max.x - w / 8, large.min.y + w / 3), Point2<double>(large.min.x + w / 5, large.max.y));
        fixture.AddLand(Point2<double>(large.max.x, large.max.y - w / 4), Point2<double>(large.min.x + w / 3, large.min.y + w / 8),
                        Point2<double>(large.max.x - w / 16, large.min.y));

        auto direct = fixture.Server(256, 0);
        auto overSize = fixture.Server(256, 1);
        for (int i = 0; i < 4; i++)
            {
            const int x = c.x + (i & 1);
            const int y = c.y + (i >> 1);
            fixture.Drew();
            const Bitmap tile = overSize->DrawTile(c.zoom, x, y, nullptr);
            // One drawing, for the first of the four.
            EXPECT_EQ(fixture.Drew(), i == 0) << c.proj4 << " " << i;
            EXPECT_LE(LargestDifference(tile, direct->DrawTile(c.zoom, x, y, nullptr)), KEdgeTolerance) << c.proj4 << " " << x << "," << y;
            }
        // The next block is drawn again.
        fixture.Drew();
        overSize->DrawTile(c.zoom, c.x + 2, c.y, nullptr);
        EXPECT_TRUE(fixture.Drew()) << c.proj4;
        }
    }

TEST(TileServer, LargeTileKeptForItsOptions)
    {
    TileFixture fixture;
    fixture.AddLand(TileBounds(KTileSchemeWebMercator, 100, 200, 10));
    auto server = fixture.Server(256, 1);

    TileBitmapParam noBackground;
    noBackground.drawBackground = false;
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 101, 200, &noBackground), Rect(0, 0, 256, 256), 0));
    EXPECT_TRUE(fixture.Drew());
    // Another tile of the block with the background: drawn again, with it.
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 101, 201, nullptr), Rect(0, 0, 256, 256), KSeaPixel));
    EXPECT_TRUE(fixture.Drew());
    // Options equal to none are the same.
    const TileBitmapParam everything;
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, &everything), Rect(0, 0, 256, 256), KLandPixel));
    EXPECT_FALSE(fixture.Drew());
    TileBitmapParam noObjects;
    noObjects.drawMapObjects = false;
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, &noObjects), Rect(0, 0, 256, 256), 0));
    EXPECT_TRUE(fixture.Drew());

    // A label handler is an option too, but only where labels are drawn.
    class NoHandler: public MLabelHandler
        {
        public:
        void operator()(const BitmapView&, const Point&) override { }
        } handler;
    TileBitmapParam withHandler;
    withHandler.labelHandler = &handler;
    server->DrawTile(10, 100, 200, &withHandler);
    EXPECT_TRUE(fixture.Drew());
    server->DrawTile(10, 101, 200, &withHandler);
    EXPECT_FALSE(fixture.Drew());
    server->DrawTile(10, 101, 200, nullptr);
    EXPECT_TRUE(fixture.Drew());
    TileBitmapParam handlerWithoutLabels = withHandler;
    handlerWithoutLabels.drawLabels = false;
    TileBitmapParam noLabels;
    noLabels.drawLabels = false;
    server->DrawTile(10, 100, 200, &handlerWithoutLabels);
    EXPECT_TRUE(fixture.Drew());
    server->DrawTile(10, 100, 201, &noLabels);
    EXPECT_FALSE(fixture.Drew());

    // So are the framework's drawing options, changed with or without a word to the server.
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, &noLabels), Rect(0, 0, 256, 256), KLandPixel));
    fixture.drawParam->DisableLayer(String("land"));
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, &noLabels), Rect(0, 0, 256, 256), KSeaPixel));
    }

TEST(TileServer, LargeTileDrawnAgainAfterChanges)
    {
    TileFixture fixture;
    fixture.AddLand(TileBounds(KTileSchemeWebMercator, 100, 200, 10));
    auto server = fixture.Server(256, 1);
    server->DrawTile(10, 100, 200, nullptr);
    EXPECT_TRUE(fixture.Drew());
    server->OnLayerChange();
    server->DrawTile(10, 100, 200, nullptr);
    EXPECT_TRUE(fixture.Drew());
    server->OnMapChange();
    server->DrawTile(10, 100, 200, nullptr);
    EXPECT_TRUE(fixture.Drew());
    // A new style is taken up, compiled for the tiles.
    SetStyleSheet(*fixture.map, "<HalvorineStyleSheet border='none' background='#0000ff'><layer name='land'><shape fill='#00ff00'/></layer>"
                                "</HalvorineStyleSheet>");
    server->OnStyleChange();
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, nullptr), Rect(0, 0, 256, 256), KGreenPixel));
    EXPECT_TRUE(fixture.Drew());
    // So are new map data, which move the data set's generation on.
    uint64_t id = 0;
    const RectFP neighbour = TileBounds(KTileSchemeWebMercator, 101, 200, 10);
    Contour square(true);
    for (const Point2<double>& p: { neighbour.min, Point2<double>(neighbour.max.x, neighbour.min.y), neighbour.max,
                                    Point2<double>(neighbour.min.x, neighbour.max.y) })
        square.AppendPoint(OutlinePoint(Rounded(p)));
    fixture.dataSet->InsertMapObject(Framework::KMemoryMapHandle, String("land"), square, String(), FeatureInfo(), id, false);
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 101, 200, nullptr), Rect(0, 0, 256, 256), KGreenPixel));
    EXPECT_TRUE(fixture.Drew());
    server->DrawTile(10, 100, 201, nullptr);
    EXPECT_FALSE(fixture.Drew());
    }

TEST(TileServer, FailedDrawingsLeaveNothingBehind)
    {
    TileFixture fixture;
    fixture.AddLand(TileBounds(KTileSchemeWebMercator, 100, 200, 10));
    auto server = fixture.Server(256, 1);
    auto reference = fixture.Server(256, 1);

    // A tile below the over-size level, and a rectangle, fail while drawn into bitmaps smaller
    // than the context; the context must get its own back.
    fixture.mainDb->failSearch = 57;
    EXPECT_EQ(ResultOf([&] { server->DrawTile(0, 0, 0, nullptr); }), KErrorProj4);
    EXPECT_EQ(ResultOf([&] { server->DrawTile(100, 100, TileBounds(KTileSchemeWebMercator, 100, 200, 10), nullptr); }), KErrorProj4);
    // A large tile fails half drawn: it is not kept.
    EXPECT_EQ(ResultOf([&] { server->DrawTile(10, 100, 200, nullptr); }), KErrorProj4);
    fixture.mainDb->failSearch = 0;
    fixture.Drew();
    const Bitmap tile = server->DrawTile(10, 101, 200, nullptr);
    EXPECT_TRUE(fixture.Drew());
    EXPECT_EQ(LargestDifference(tile, reference->DrawTile(10, 101, 200, nullptr)), 0);
    EXPECT_EQ(LargestDifference(server->DrawTile(10, 100, 200, nullptr), reference->DrawTile(10, 100, 200, nullptr)), 0);
    EXPECT_EQ(LargestDifference(server->DrawTile(0, 0, 0, nullptr), reference->DrawTile(0, 0, 0, nullptr)), 0);
    }

TEST(TileServer, Rectangles)
    {
    TileFixture fixture;
    const RectFP land = TileBounds(KTileSchemeWebMercator, 100, 200, 10);
    fixture.AddLand(land);
    auto server = fixture.Server(256, 1);
    // Twice as wide as high: the land is the left half of a 400 × 200 picture, whatever the options say of the background.
    const double w = land.max.x - land.min.x;
    TileBitmapParam noBackground;
    noBackground.drawBackground = false;
    const Bitmap picture = server->DrawTile(400, 200, RectFP(land.min.x, land.min.y, land.max.x + w, land.max.y), &noBackground);
    ASSERT_EQ(picture.Width(), 400);
    ASSERT_EQ(picture.Height(), 200);
    EXPECT_TRUE(AllPixels(picture, Rect(0, 0, 200, 200), KLandPixel));
    EXPECT_TRUE(AllPixels(picture, Rect(200, 0, 400, 200), KSeaPixel));
    // A square in a wide picture is centred, at its height.
    const Bitmap centred = server->DrawTile(300, 100, land, nullptr);
    EXPECT_TRUE(AllPixels(centred, Rect(0, 0, 100, 100), KSeaPixel));
    EXPECT_TRUE(AllPixels(centred, Rect(100, 0, 200, 100), KLandPixel));
    EXPECT_TRUE(AllPixels(centred, Rect(200, 0, 300, 100), KSeaPixel));
    TileBitmapParam noObjects;
    noObjects.drawMapObjects = false;
    EXPECT_TRUE(AllPixels(server->DrawTile(100, 100, land, &noObjects), Rect(0, 0, 100, 100), 0));

    // A rectangle drawing leaves the large tile as it was.
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 101, 200, nullptr), Rect(0, 0, 256, 256), KSeaPixel));
    server->DrawTile(512, 512, land, nullptr);
    fixture.Drew();
    EXPECT_TRUE(AllPixels(server->DrawTile(10, 100, 200, nullptr), Rect(0, 0, 256, 256), KLandPixel));
    EXPECT_FALSE(fixture.Drew());

    const double nan = std::nan("");
    const RectFP bad[] = { RectFP(0, 0, 0, 1), RectFP(0, 1, 1, 0), RectFP(nan, 0, 1, 1), RectFP(0, 0, INFINITY, 1) };
    for (const RectFP& r: bad)
        EXPECT_EQ(ResultOf([&] { server->DrawTile(100, 100, r, nullptr); }), KErrorInvalidParameter) << r.min.x << " " << r.min.y << " " << r.max.x << " " << r.max.y;
    for (const auto& [width, height]: { std::pair(0, 100), std::pair(100, -1), std::pair(513, 100), std::pair(100, 513) })
        EXPECT_EQ(ResultOf([&, width = width, height = height] { server->DrawTile(width, height, land, nullptr); }), KErrorInvalidParameter) << width << "x" << height;
    }

TEST(TileServer, TilesAgreeWithMapboxTileArithmetic)
    {
    // Tiles and points, fixed and pseudo-random, numbered by @mapbox/tilebelt and measured by
    // @mapbox/sphericalmercator, which scripts/install-deps.sh installs from npm.
    const std::string modules = std::string(HALVORINE_TEST_DATA) + "/npm/node_modules/@mapbox";
    const std::string script =
        "const r = require('module').createRequire('" + std::string(HALVORINE_TEST_DATA) + "/npm/');\n"
        "const tilebelt = r('@mapbox/tilebelt');\n"
        "const mercator = new (r('@mapbox/sphericalmercator').SphericalMercator)({ size: 256 });\n"
        "const lines = require('fs').readFileSync(0, 'utf8').trim().split('\\n');\n"
        "for (const line of lines) {\n"
        "  const [kind, ...f] = line.split(' ');\n"
        "  if (kind == 'tile') {\n"
        "    const [z, x, y] = f.map(Number);\n"
        "    const m = mercator.bbox(x, y, z, false, '900913');\n"
        "    const d = tilebelt.tileToBBOX([x, y, z]);\n"
        "    console.log([tilebelt.tileToQuadkey([x, y, z]) || '-', ...m, ...d].map(String).join(' '));\n"
        "  } else {\n"
        "    console.log(tilebelt.pointToTile(...f.map(Number)).slice(0, 2).join(' '));\n"
        "  }\n"
        "}\n";
    const TemporaryFile scriptFile(script);
    ASSERT_TRUE(scriptFile.Ok());

    struct TileCase
        {
        int zoom;
        int x;
        int y;
        };
    std::vector<TileCase> tiles = { { 0, 0, 0 }, { 1, 1, 0 }, { 4, 6, 5 }, { 10, 233, 394 }, { 21, 2097151, 0 }, { 21, 0, 2097151 } };
    uint64_t seed = 0x9E3779B97F4A7C15;
    const auto next = [&seed]
        {
        seed = seed * 6364136223846793005 + 1442695040888963407;
        return uint32_t(seed >> 33);
        };
    for (int i = 0; i < 60; i++)
        {
        const int zoom = int(next() % 22);
        tiles.push_back({ zoom, int(next() % (1u << zoom)), int(next() % (1u << zoom)) });
        }
    struct PointCase
        {
        double longitude;
        double latitude;
        int zoom;
        };
    std::vector<PointCase> points = { { -98, 38, 10 }, { 13.4, 52.5, 15 }, { -0.0001, 0.0001, 21 } };
    for (int i = 0; i < 60; i++)
        points.push_back({ next() / 2147483648.0 * 359.98 - 179.99, next() / 2147483648.0 * 170 - 85, int(next() % 22) });

    std::ostringstream input;
    input.precision(17);
    for (const TileCase& t: tiles)
        input << "tile " << t.zoom << " " << t.x << " " << t.y << "\n";
    for (const PointCase& p: points)
        input << "point " << p.longitude << " " << p.latitude << " " << p.zoom << "\n";
    int status = -1;
    const std::string output = RunTool("node '" + scriptFile.Path() + "'", input.str(), &status);
    ASSERT_EQ(status, 0) << output << " (is " << modules << " there? run scripts/install-deps.sh)";
    std::istringstream lines(output);

    const std::shared_ptr<Projection> mercator = ProjectionOf(KWebMercatorProj4Text);
    std::vector<std::string> quadkeys;
    std::vector<RectFP> metreBounds;
    for (const TileCase& t: tiles)
        {
        std::string& quadkey = quadkeys.emplace_back();
        RectFP& metres = metreBounds.emplace_back();
        RectFP degrees;
        ASSERT_TRUE(lines >> quadkey >> metres.min.x >> metres.min.y >> metres.max.x >> metres.max.y >> degrees.min.x >> degrees.min.y >>
                    degrees.max.x >> degrees.max.y);
        // The empty quadkey of zoom level 0 comes as "-".
        if (quadkey == "-")
            quadkey.clear();
        const std::string name = std::to_string(t.zoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y);
        EXPECT_EQ(QuadkeyToTile(String(quadkey.c_str()), KTileSchemeWebMercator), VectorTileXYZ(t.x, t.y, t.zoom))
            << name << " " << quadkey;
        const RectFP bounds = TileBounds(KTileSchemeWebMercator, t.x, t.y, t.zoom);
        // sphericalmercator's metres pass through degrees: good to a micrometre or so.
        for (const auto& [ours, theirs]: { std::pair(bounds.min, metres.min), std::pair(bounds.max, metres.max) })
            {
            EXPECT_NEAR(ours.x / 32, theirs.x, 1e-5) << name;
            EXPECT_NEAR(ours.y / 32, theirs.y, 1e-5) << name;
            }
        const Point2<double> southWest = mercator->Inverse(bounds.min);
        const Point2<double> northEast = mercator->Inverse(bounds.max);
        EXPECT_NEAR(southWest.x, degrees.min.x, 1e-9) << name;
        EXPECT_NEAR(southWest.y, degrees.min.y, 1e-9) << name;
        EXPECT_NEAR(northEast.x, degrees.max.x, 1e-9) << name;
        EXPECT_NEAR(northEast.y, degrees.max.y, 1e-9) << name;
        }
    for (const PointCase& p: points)
        {
        Point theirs;
        ASSERT_TRUE(lines >> theirs.x >> theirs.y);
        EXPECT_EQ(TileAt(KTileSchemeWebMercator, mercator->Project(Point2<double>(p.longitude, p.latitude)), p.zoom), theirs)
            << p.longitude << ", " << p.latitude << " at " << p.zoom;
        }

    // Drawn: land over the first tiles, as sphericalmercator bounds them, fills the tile of the
    // quadkey that tilebelt gives it, and the neighbouring tiles have none of it (a margin of a
    // pixel allows for the rounding of the land's corners to whole map units, 0.4 pixels at zoom
    // level 21).
    for (size_t i = 1; i < 6; i++)
        {
        const TileCase& t = tiles[i];
        const std::string& quadkey = quadkeys[i];
        const RectFP& metres = metreBounds[i];
        TileFixture fixture;
        fixture.AddLand(RectFP(metres.min.x * 32, metres.min.y * 32, metres.max.x * 32, metres.max.y * 32));
        auto server = fixture.Server(256, 1);
        EXPECT_TRUE(AllPixels(server->DrawTile(String(quadkey.c_str()), nullptr), Rect(1, 1, 255, 255), KLandPixel)) << quadkey;
        const int n = 1 << t.zoom;
        if (t.x + 1 < n)
            {
            EXPECT_TRUE(AllPixels(server->DrawTile(t.zoom, t.x + 1, t.y, nullptr), Rect(1, 0, 256, 256), KSeaPixel)) << quadkey;
            }
        if (t.y + 1 < n)
            {
            EXPECT_TRUE(AllPixels(server->DrawTile(t.zoom, t.x, t.y + 1, nullptr), Rect(0, 1, 256, 256), KSeaPixel)) << quadkey;
            }
        if (t.x > 0)
            {
            EXPECT_TRUE(AllPixels(server->DrawTile(t.zoom, t.x - 1, t.y, nullptr), Rect(0, 0, 255, 256), KSeaPixel)) << quadkey;
            }
        }
    }
