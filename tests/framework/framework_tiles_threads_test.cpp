// Tiles drawn while maps load in the background: the loader's thread reports each change through
// the framework to its tile server, which takes them up at its next tile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework_map_support.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/pixels.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const char KSheet[] = "<HalvorineStyleSheet background='#0000ff' border='#0000ff'><layer name='land'><shape fill='#00ff00'/></layer>"
                      "</HalvorineStyleSheet>";

/** An SQLite map in Web Mercator of one land square, 10 degrees a side, its south-west corner at the place. */
std::string WriteSquareMap(const std::string& aFolder, int aIndex, double aLongitude, double aLatitude)
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    CMemoryMapDataBase map(param);
    const Point2<double> southWest = WebMercator()->Project(Point2<double>(aLongitude, aLatitude));
    const Point2<double> northEast = WebMercator()->Project(Point2<double>(aLongitude + 10, aLatitude + 10));
    Contour land(true);
    for (const Point2<double>& p: { southWest, Point2<double>(northEast.x, southWest.y), northEast, Point2<double>(southWest.x, northEast.y) })
        land.AppendPoint(OutlinePoint(Rounded(p)));
    uint64_t id = 0;
    map.InsertMapObject(MapObjectType::KPolygon, String("land"), land, String(), FeatureInfo(), id, false);
    const std::string name = aFolder + "/square" + std::to_string(aIndex) + ".hvsql";
    map.Write(String(name.c_str()), FileType::KSqliteFile);
    return name;
    }

} // namespace

TEST(FrameworkTilesThreads, TilesDrawnWhileMapsLoadShowEveryMapOnceIn)
    {
    const std::string folder = TemporaryDirectory("halvorine_framework_tiles_threads");
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(WriteTestMap(folder), KSheet);
    ASSERT_NE(framework, nullptr);

    // Squares at 40 to 120 degrees east, 40 to 50 north, two maps of each: in tiles 3/4/2 to 3/6/2.
    constexpr int KSquares = 8;
    constexpr int KMaps = 2 * KSquares;
    std::vector<std::string> files;
    for (int i = 0; i < KMaps; i++)
        files.push_back(WriteSquareMap(folder, i, 40 + 10 * (i % KSquares), 40));
    std::atomic<int> loaded = 0;
    std::atomic<int> failed = 0;
    ASSERT_TRUE(LoadMapsAsync(*framework, files, loaded, failed));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int tiles = 0;
    while (loaded + failed < KMaps && std::chrono::steady_clock::now() < deadline)
        {
        Result result = KErrorNone;
        EXPECT_EQ(framework->TileBitmap(result, 128, 3, 4 + tiles % 3, 2, nullptr).Width(), 128);
        EXPECT_EQ(result, KErrorNone);
        tiles++;
        }
    ASSERT_EQ(loaded + failed, KMaps);
    EXPECT_EQ(failed, 0);

    // Every square shows in the next tiles: tile 3/5/2 spans 45 to 90 degrees east, 3/6/2 90 to 135.
    Result result = KErrorNone;
    const Bitmap west = framework->TileBitmap(result, 128, 3, 5, 2, nullptr);
    const Bitmap east = framework->TileBitmap(result, 128, 3, 6, 2, nullptr);
    ASSERT_EQ(result, KErrorNone);
    for (int i = 0; i < KSquares; i++)
        {
        const double longitude = 45 + 10 * i;
        const Bitmap& tile = longitude < 90 ? west : east;
        const int x = int((longitude - (longitude < 90 ? 45 : 90)) / 45 * 128);
        // 45 degrees north lies at pixel 112 of these tiles' 128.
        EXPECT_EQ(PixelAt(tile, x, 112), Color(0xFF00FF00)) << longitude;
        }
    std::filesystem::remove_all(folder);
    }
