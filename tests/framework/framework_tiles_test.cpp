/*
 * Checks the tiles a framework draws: by zoom, column and row, by quadkey and by rectangle, on a
 * small test map and then on a world map. The fixture writes a fresh map into a temporary folder
 * for each test and opens a framework on it. The framework makes its tile server on the first tile
 * asked for, replaces it when the tile size or the over-size levels change, and drops it when the
 * resolution changes. TileServerOf reads that server so the tests can tell when it is made, kept
 * or replaced. Later tests check pixels against tilebelt run under node, labels that cross the
 * edges between tiles, and a label handler.
 */
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "framework/framework_map_support.h"
#include "graphics/paint/bitmap.h"
#include "graphics/context/label_handler.h"
#include "framework/tile_server.h"
#include "support/pixels.h"
#include "support/run_tool.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Colours pack alpha, blue, green and red from the top byte down, so "#0000ff" in a style sheet is
// 0xFFFF0000 here, and yellow "#ffff00" is 0xFF00FFFF further on.
const Color KBlue(0xFFFF0000);
const Color KGreen(0xFF00FF00);

/** The tile server a framework holds; null when it has none. */
class TileServerOf: public Framework
    {
    public:
    // A member pointer to the protected field can be formed only inside a derived class, but it
    // can be applied to any Framework. The pointer returned is used only to compare identity and
    // to query the server straight away.
    static CTileServer* Of(Framework& aFramework) { return (aFramework.*&TileServerOf::m_tile_server).get(); }
    };

// The members are initialised in the order they are declared: folder, then mapFile written into
// it, and both are ready before SetUp opens the framework.
class FrameworkTiles: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewOpenFramework(mapFile, KLandAndRoad);
        ASSERT_NE(framework, nullptr);
        }
    void TearDown() override { std::filesystem::remove_all(folder); }

    /** Tile 4/7/7, north-west of (0, 0): land in its lower right part, beyond 154 pixels. */
    Bitmap NorthWestTile(Result& aResult, const TileBitmapParam* aParam = nullptr) { return framework->TileBitmap(aResult, 256, 4, 7, 7, aParam); }

    const std::string folder = TemporaryDirectory("framework_tiles");
    const std::string mapFile = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework;
    };

} // namespace

TEST_F(FrameworkTiles, TileServerMadeOnDemandForEachSizeAndOverSizeLevel)
    {
    // The tile server adds one observer entry to the framework, so counts are taken against this
    // starting value.
    const size_t observers = framework->ObserverEntries();
    Result result = KErrorNone;
    // A size of 0 fails before anything is made.
    Bitmap tile = framework->TileBitmap(result, 0, 4, 7, 7, nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    EXPECT_EQ(tile.Width(), 0);
    EXPECT_EQ(TileServerOf::Of(*framework), nullptr);

    tile = NorthWestTile(result);
    ASSERT_EQ(result, KErrorNone);
    EXPECT_EQ(tile.Width(), 256);
    CTileServer* first = TileServerOf::Of(*framework);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TileSize(), 256);
    EXPECT_EQ(first->OverSizeLevels(), 1);
    // The server registered itself as an observer when it was made.
    EXPECT_EQ(framework->ObserverEntries(), observers + 1);
    framework->TileBitmap(result, 256, String("0333"), nullptr);
    // A quadkey tile of the same size reuses the server.
    EXPECT_EQ(TileServerOf::Of(*framework), first);

    // A new size makes a new server.
    tile = framework->TileBitmap(result, 512, 4, 7, 7, nullptr);
    EXPECT_EQ(tile.Width(), 512);
    CTileServer* second = TileServerOf::Of(*framework);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->TileSize(), 512);
    // A rectangle asks for a server of its larger side.
    framework->TileBitmap(result, 300, 512, RectFP(0, 0, 100, 100), CoordType::KDisplay, nullptr);
    EXPECT_EQ(TileServerOf::Of(*framework), second);

    // The call returns the previous level, 1, as read above. The server picks up the new level
    // only at the next tile.
    EXPECT_EQ(framework->SetTileOverSizeZoomLevels(2), 1u);
    framework->TileBitmap(result, 512, 4, 7, 7, nullptr);
    ASSERT_NE(TileServerOf::Of(*framework), nullptr);
    EXPECT_EQ(TileServerOf::Of(*framework)->OverSizeLevels(), 2);
    // Each server replaced the observer entry of the one before.
    EXPECT_EQ(framework->ObserverEntries(), observers + 1);

    // A new resolution drops the server.
    ASSERT_EQ(framework->SetResolutionDpi(144), KErrorNone);
    EXPECT_EQ(TileServerOf::Of(*framework), nullptr);
    EXPECT_EQ(framework->TileBitmap(result, 256, 4, 7, 7, nullptr).Width(), 256);
    }

TEST_F(FrameworkTiles, TilesByNumberAndQuadkey)
    {
    Result result = KErrorNone;
    // Pixel 50, 50 lies in the sea, which shows the blue background, and pixel 200, 200 lies in
    // the land past pixel 154.
    const Bitmap tile = NorthWestTile(result);
    ASSERT_EQ(result, KErrorNone);
    EXPECT_EQ(PixelAt(tile, 50, 50), KBlue);
    EXPECT_EQ(PixelAt(tile, 200, 200), KGreen);
    // Column bits 0111 and row bits 0111.
    EXPECT_EQ(LargestDifference(framework->TileBitmap(result, 256, String("0333"), nullptr), tile), 0);
    EXPECT_EQ(result, KErrorNone);

    // Failures give the empty bitmap.
    struct Case
        {
        int zoom;
        int x;
        int y;
        };
    // Each case is refused: zoom 22 and zoom -1 fall outside the accepted levels, x 16 is past
    // columns 0 to 15 at zoom 4, and y -1 is before row 0.
    for (const Case& c: { Case { 22, 0, 0 }, Case { -1, 0, 0 }, Case { 4, 16, 0 }, Case { 4, 0, -1 } })
        {
        // The result is reset before each call, so a failure left from the call before cannot make
        // the check pass.
        result = 0;
        EXPECT_EQ(framework->TileBitmap(result, 256, c.zoom, c.x, c.y, nullptr).Width(), 0);
        EXPECT_EQ(result, KErrorInvalidParameter) << c.zoom << "/" << c.x << "/" << c.y;
        }
    // "0334" has a digit outside 0 to 3, "x" is not a digit, and 22 digits ask for zoom 22.
    for (const char* quadkey: { "0334", "x", "0000000000000000000000" })
        {
        result = 0;
        EXPECT_EQ(framework->TileBitmap(result, 256, String(quadkey), nullptr).Width(), 0);
        EXPECT_EQ(result, KErrorInvalidParameter) << quadkey;
        }
    result = 0;
    // A height of 0 fails just as a size of 0 does.
    EXPECT_EQ(framework->TileBitmap(result, 256, 0, RectFP(0, 0, 1, 1), CoordType::KMap, nullptr).Width(), 0);
    EXPECT_EQ(result, KErrorInvalidParameter);
    // The options are the caller's.
    TileBitmapParam noBackground;
    noBackground.drawBackground = false;
    // With no background drawn, the sea pixel stays all zero.
    EXPECT_EQ(PixelAt(NorthWestTile(result, &noBackground), 50, 50), Color(0));
    EXPECT_EQ(PixelAt(NorthWestTile(result), 50, 50), KBlue);
    }

TEST_F(FrameworkTiles, RectanglesUnderTheViewsPixels)
    {
    // Drawn as the view shows them, wherever the tile server's own view was last.
    ASSERT_EQ(framework->SetViewCenter(5, 3, CoordType::KDegrees), KErrorNone);
    ASSERT_EQ(framework->SetScaleDenominator(20000000), KErrorNone);
    Result result = KErrorNone;
    const BitmapView* view = framework->MapBitmap(result);
    ASSERT_NE(view, nullptr);
    // This moves the tile server's own view to another place first, so the rectangle below must be
    // drawn from the framework's view alone.
    NorthWestTile(result);
    const Bitmap picture = framework->TileBitmap(result, 256, 256, RectFP(0, 0, 256, 256), CoordType::KDisplay, nullptr);
    ASSERT_EQ(result, KErrorNone);
    // A difference of up to 4 is allowed between the rectangle and the view's pixels.
    EXPECT_LE(LargestDifference(picture, *view), 4);
    // Half of it in degrees: the same degrees come out where the view shows them.
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    ASSERT_EQ(framework->GetView(minX, minY, maxX, maxY, CoordType::KDegrees), KErrorNone);
    // The west half of the view, drawn 128 wide and 256 high, keeps the view's scale, so pixel x,
    // y with x below 128 should match the view's pixel x, y.
    const Bitmap left = framework->TileBitmap(result, 128, 256, RectFP(minX, minY, (minX + maxX) / 2, maxY), CoordType::KDegrees, nullptr);
    ASSERT_EQ(result, KErrorNone);
    EXPECT_EQ(left.Width(), 128);
    for (const auto& [x, y]: { std::pair(10, 10), std::pair(100, 128), std::pair(127, 250), std::pair(64, 200) })
        EXPECT_EQ(PixelAt(left, x, y), PixelAt(*view, x, y)) << x << "," << y;
    }

TEST_F(FrameworkTiles, TilesFollowTheFrameworksStyleLayersAndMaps)
    {
    // Each change comes after tile 4/6/7 has been drawn over-size, in one with tile 4/7/7.
    Result result = KErrorNone;
    // With one over-size level, tile 4/6/7 is drawn as part of a zoom 3 drawing that also covers
    // 4/7/7. Asking for 4/7/7 next tests whether a cached drawing made before a change is dropped.
    const auto neighbourThenTile = [&]
        {
        framework->TileBitmap(result, 256, 4, 6, 7, nullptr);
        return NorthWestTile(result);
        };
    EXPECT_EQ(PixelAt(neighbourThenTile(), 200, 200), KGreen);
    framework->TileBitmap(result, 256, 4, 6, 7, nullptr);
    // Only the first "#00ff00" is replaced, which turns land yellow.
    const std::string yellow = std::string(KLandAndRoad).replace(std::string(KLandAndRoad).find("#00ff00"), 7, "#ffff00");
    ASSERT_EQ(framework->SetStyleSheet(yellow.data(), unsigned(yellow.size()), 0), KErrorNone);
    EXPECT_EQ(PixelAt(NorthWestTile(result), 200, 200), Color(0xFF00FFFF));

    framework->TileBitmap(result, 256, 4, 6, 7, nullptr);
    framework->EnableLayer(String("land"), false);
    EXPECT_EQ(PixelAt(NorthWestTile(result), 200, 200), KBlue);
    framework->EnableLayer(String("land"), true);

    // Tile 4/7/7 spans 22.5 degrees west to 0 and 0 to 21.9 degrees north: -20, 20 is at pixel 28, 24.
    EXPECT_EQ(PixelAt(neighbourThenTile(), 28, 24), KBlue);
    framework->TileBitmap(result, 256, 4, 6, 7, nullptr);
    uint64_t id = 0;
    // A circle of 300 km in the land layer covers the sea point -20, 20. The style sheet is still
    // the yellow one, so the pixel turns yellow rather than green.
    ASSERT_EQ(framework->InsertCircleMapObject(framework->MemoryMapHandle(), String("land"), -20, 20, CoordType::KDegrees, 300000,
                                              CoordType::KMapMeters, String(), FeatureInfo(), id, false),
              0u);
    EXPECT_EQ(PixelAt(NorthWestTile(result), 28, 24), Color(0xFF00FFFF));
    EXPECT_EQ(result, KErrorNone);
    }

namespace {

/** Natural Earth's countries made into an SQLite map, drawn under examples/world.xml in tiles. */
class FrameworkWorldTiles: public TWorldFrameworkTest<256, 256>
    {
    };

// The colours of examples/world.xml.
const Color KSea(0xFFE3CBA6);
const Color KLand(0xFFE6EFF2);

// These options draw tiles without their labels.
const TileBitmapParam KNoLabels { true, false, true, nullptr };

/** Counts the label images handed to it and the pixels they cover. */
class CountingLabelHandler: public MLabelHandler
    {
    public:
    void operator()(const BitmapView& aBitmap, const Point&) override
        {
        labels++;
        // The area is worked out in 64 bits, because the sum over many labels can go past int.
        pixels += int64_t(aBitmap.Width()) * aBitmap.Height();
        }

    int labels = 0;
    int64_t pixels = 0;
    };

} // namespace

TEST_F(FrameworkWorldTiles, PlacesComeOutWhereTilebeltPutsThem)
    {
    // Where each place falls in its tile, from @mapbox/tilebelt's fractional tile numbers; the
    // tiles are drawn without labels, which would lie over some of the places.
    struct Place
        {
        const char* name;
        double longitude;
        double latitude;
        bool land;
        };
    const Place places[] =
        {
        { "France", 2.5, 46.5, true }, { "Germany", 10, 51, true }, { "Libya", 17, 27, true }, { "Arabia", 45, 23, true },
        { "Kazakhstan", 70, 48, true }, { "India", 78, 22, true }, { "Brazil", -50, -10, true }, { "Australia", 134, -25, true },
        { "Mediterranean", 18, 35, false }, { "Arabian Sea", 65, 15, false }, { "Bay of Bengal", 88, 15, false },
        { "North Atlantic", -40, 30, false }, { "Pacific", -150, 0, false }, { "Indian Ocean", 80, -20, false },
        };
    const int zooms[] = { 0, 2, 3 };
    std::ostringstream input;
    for (const Place& place: places)
        for (const int zoom: zooms)
            input << place.longitude << " " << place.latitude << " " << zoom << "\n";
    // For each input line the script prints the quadkey, the tile column and row, and the pixel as
    // the fraction of the tile times 256, rounded down. At zoom 0 the quadkey is empty, so it
    // prints "-" to keep five fields that >> can read.
    const std::string script =
        "const tilebelt = require('module').createRequire('" + std::string(HALVORINE_TEST_DATA) + "/npm/')('@mapbox/tilebelt');\n"
        "for (const line of require('fs').readFileSync(0, 'utf8').trim().split('\\n')) {\n"
        "  const [x, y, z] = tilebelt.pointToTileFraction(...line.split(' ').map(Number));\n"
        "  console.log(tilebelt.tileToQuadkey([Math.floor(x), Math.floor(y), z]) || '-', Math.floor(x), Math.floor(y),\n"
        "              Math.floor((x % 1) * 256), Math.floor((y % 1) * 256));\n"
        "}\n";
    const TemporaryFile scriptFile(script);
    int status = -1;
    const std::string output = RunTool("node '" + scriptFile.Path() + "'", input.str(), &status);
    ASSERT_EQ(status, 0) << output << " (run scripts/install-deps.sh)";
    std::istringstream lines(output);
    for (const Place& place: places)
        for (const int zoom: zooms)
            {
            std::string quadkey;
            int x = 0;
            int y = 0;
            int px = 0;
            int py = 0;
            ASSERT_TRUE(lines >> quadkey >> x >> y >> px >> py);
            // "-" becomes the empty quadkey again, which asks for tile 0/0/0.
            if (quadkey == "-")
                quadkey.clear();
            Result result = KErrorNone;
            const Bitmap tile = TheFramework->TileBitmap(result, 256, zoom, x, y, &KNoLabels);
            ASSERT_EQ(result, KErrorNone) << place.name;
            EXPECT_EQ(PixelAt(tile, px, py), place.land ? KLand : KSea) << place.name << " at " << zoom << "/" << x << "/" << y;
            EXPECT_EQ(LargestDifference(TheFramework->TileBitmap(result, 256, String(quadkey.c_str()), &KNoLabels), tile), 0)
                << place.name << " " << quadkey;
            }
    }

TEST_F(FrameworkWorldTiles, LabelsRunOnAcrossTheTilesOfAnOverSizeDrawing)
    {
    // Europe and the Middle East at zoom level 3, four tiles cut out of one drawing at zoom level
    // 2: put together they are that drawing, labels and all, though labels cross the tiles' edges.
    ASSERT_EQ(TheFramework->SetTileOverSizeZoomLevels(1), 1u);
    Result result = KErrorNone;
    Bitmap tiles[4];
    for (int i = 0; i < 4; i++)
        {
        // Bit 0 of i picks column 4 or 5, and bit 1 picks row 2 or 3. All four tiles lie inside
        // tile 2/2/1, one level up.
        tiles[i] = TheFramework->TileBitmap(result, 256, 3, 4 + (i & 1), 2 + (i >> 1), nullptr);
        ASSERT_EQ(result, KErrorNone);
        }
    // With no over-size levels the 512 tile is drawn directly, at zoom 2, and the level is then
    // put back.
    TheFramework->SetTileOverSizeZoomLevels(0);
    const Bitmap whole = TheFramework->TileBitmap(result, 512, 2, 2, 1, nullptr);
    const Bitmap unlabelled = TheFramework->TileBitmap(result, 512, 2, 2, 1, &KNoLabels);
    TheFramework->SetTileOverSizeZoomLevels(1);
    ASSERT_EQ(result, KErrorNone);
    int labelled = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++)
            {
            // The same index as above: the top bit of x picks the column and the top bit of y
            // picks the row. For example, pixel 300, 10 goes to tiles[1] at 44, 10.
            const Bitmap& tile = tiles[(x >> 8) + 2 * (y >> 8)];
            ASSERT_EQ(PixelAt(tile, x & 255, y & 255), PixelAt(whole, x, y)) << x << "," << y;
            // A pixel that differs from the unlabelled drawing is covered by a label or an icon.
            labelled += PixelAt(whole, x, y) != PixelAt(unlabelled, x, y);
            }
    // Labels and place icons, and some of them across the edges between the tiles.
    EXPECT_GT(labelled, 2000);
    int across = 0;
    // These count the two columns and two rows on either side of the seams, where a label cut at a
    // tile edge would show.
    for (int i = 0; i < 512; i++)
        for (const auto& [x, y]: { std::pair(255, i), std::pair(256, i), std::pair(i, 255), std::pair(i, 256) })
            across += PixelAt(whole, x, y) != PixelAt(unlabelled, x, y);
    EXPECT_GT(across, 20);
    }

TEST_F(FrameworkWorldTiles, ALabelHandlerTakesTheLabels)
    {
    Result result = KErrorNone;
    const Bitmap unlabelled = TheFramework->TileBitmap(result, 256, 2, 2, 1, &KNoLabels);
    CountingLabelHandler handler;
    TileBitmapParam toHandler;
    toHandler.labelHandler = &handler;
    const Bitmap tile = TheFramework->TileBitmap(result, 256, 2, 2, 1, &toHandler);
    ASSERT_EQ(result, KErrorNone);
    EXPECT_GT(handler.labels, 10);
    EXPECT_GT(handler.pixels, 10000);
    // Labels handed to the handler are not drawn into the tile.
    EXPECT_EQ(LargestDifference(tile, unlabelled), 0);
    // The neighbour cut out of the same drawing hands over nothing more.
    const int labels = handler.labels;
    // Tile 2/3/1 is cut from the drawing already made, whose labels were handed over once, so the
    // count does not change.
    TheFramework->TileBitmap(result, 256, 2, 3, 1, &toHandler);
    EXPECT_EQ(handler.labels, labels);
    }
