/*
 * Tests the automatic loading of tile maps: the projection code chosen from the main map's
 * projection, how a fractional zoom becomes a tile zoom level, how a tile set's template and
 * bounds turn the current view into file names, and how loaded tile maps are switched on, switched
 * off, kept or dropped. TileTest builds a framework over a data set whose main map has a chosen
 * projection. Each test sets a view, then calls GetFilesForFileSet, LoadMaps or Run and inspects
 * the data set. The threaded tests read the shared record of opened names and threads under its
 * mutex, because loader threads write to it.
 */
#include "mapdata/dataset/auto_map_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/block_cache.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/dataset/map_data_set.h"
#include "data_set_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A framework over a data set whose main map has the projection given (null for none). */
class TileTest: public ::testing::Test
    {
    protected:
    // Web Mercator is the default projection; the record is shared with the engine so tests can
    // see which file names were opened and on which threads.
    explicit TileTest(std::shared_ptr<Projection> aProjection = WebMercator()):
        record(std::make_shared<FileDataBaseAccessor::Record>()),
        framework(std::make_shared<FrameworkMapDataSet>(FileTestEngine(record), MainWith(std::move(aProjection)))),
        directory(TestDirectory())
        {
        }

    static std::unique_ptr<FileDataBase> MainWith(std::shared_ptr<Projection> aProjection)
        {
        std::unique_ptr<FileDataBase> main = MainMap();
        // The projection is set before the main map goes to the data set; a null projection leaves
        // the main map without one.
        main->SetProjection(std::move(aProjection));
        return main;
        }
    /** A view of a few units around the middle of a tile of the pyramid. */
    void ViewOnTile(int aScheme, int aX, int aY, int aZoom)
        {
        const RectFP tile = TileBounds(aScheme, aX, aY, aZoom);
        const Point2<double> middle((tile.min.x + tile.max.x) / 2, (tile.min.y + tile.max.y) / 2);
        // A 10-unit square at scale 10000 stays inside the one tile, so a set at that tile's zoom
        // yields a single file.
        framework.SetView(RectFP(middle.x - 5, middle.y - 5, middle.x + 5, middle.y + 5), 10000);
        }
    std::vector<std::string> Names(const std::vector<TileFileInfo>& aFiles)
        {
        // Names keeps the order GetFilesForFileSet produced, so comparisons against it check the
        // order too.
        std::vector<std::string> names;
        for (const TileFileInfo& file: aFiles)
            names.push_back(file.fileName);
        return names;
        }
    TileSet Set(const std::string& aTemplate, int aTileZoom, int aMinZoom = 0, int aMaxZoom = 21,
                const Rect& aTiles = Rect(0, 0, INT32_MAX, INT32_MAX))
        {
        TileSet set;
        set.fileNameTemplate = aTemplate;
        // By default tileRect spans every index up to INT32_MAX, so no tile falls outside the set;
        // the default TileSet instead has an empty Rect().
        set.tileRect = aTiles;
        set.tileZoom = aTileZoom;
        set.minDisplayZoom = aMinZoom;
        set.maxDisplayZoom = aMaxZoom;
        return set;
        }
    FrameworkMapDataSet& DataSet() { return framework.DataSet(); }

    std::shared_ptr<FileDataBaseAccessor::Record> record;
    TestFramework framework;
    std::string directory;
    };

TEST_F(TileTest, TheDefaultTileSet)
    {
    const TileSet set;
    EXPECT_EQ(set.tileRect, Rect());
    EXPECT_EQ(set.tileZoom, 0);
    EXPECT_EQ(set.minDisplayZoom, 0);
    EXPECT_EQ(set.maxDisplayZoom, 21);
    }

TEST(AutoMapLoader, ThePyramidFollowsTheMainMapsProjection)
    {
    const struct
        {
        const char* proj4;
        int code;
        } cases[] = {
        { KWebMercatorProj4Text, 3857 },
        { KPlateCarreeProj4Text, 4326 },
        { KMillerCylindricalProj4Text, 0 },
        { nullptr, 0 },
        };
    // Web Mercator gives 3857 and plate carrée gives 4326; Miller and no projection both give 0,
    // the scheme whose rows count northwards.
    for (const auto& c: cases)
        {
        auto main = MainMap();
        main->SetProjection(c.proj4 ? std::make_shared<Projection>(String(c.proj4)) : nullptr);
        TestFramework framework(std::make_shared<FrameworkMapDataSet>(FileTestEngine(std::make_shared<FileDataBaseAccessor::Record>()),
                                                                      std::move(main)));
        EXPECT_EQ(AutoMapLoader(framework, TileParam()).ProjectionCode(), c.code) << (c.proj4 ? c.proj4 : "none");
        }
    }

TEST(AutoMapLoader, ZoomLevelsRoundHalfAwayFromZeroWithinTheViewsRange)
    {
    const struct
        {
        double fractional;
        int zoom;
        } cases[] = {
        { 21.6, 21 }, { 21.4, 21 }, { 20.5, 21 }, { 20.49, 20 }, { 12.5, 13 }, { 0.49, 0 }, { 0.5, 1 }, { -0.7, 0 }, { -100, 0 },
        { 1e300, 21 }, { NAN, 0 },
        };
    // Halves round away from zero (20.5 gives 21, 0.5 gives 1, 20.49 gives 20); results are
    // clamped to 0–21 (21.6 and 1e300 give 21, -100 gives 0), and NaN gives 0.
    for (const auto& c: cases)
        EXPECT_EQ(AutoMapLoader::ZoomLevel(c.fractional), c.zoom) << c.fractional;
    }

TEST_F(TileTest, FileNamesComeFromTheTemplate)
    {
    ViewOnTile(3857, 2047, 1362, 12);
    AutoMapLoader loader(framework, TileParam());
    std::vector<TileFileInfo> files;
    // The plain placeholders take zoom, x and y in that order.
    loader.GetFilesForFileSet(Set("{}/{}/{}.hvm", 12), 12, files);
    ASSERT_EQ(Names(files), (std::vector<std::string> { "12/2047/1362.hvm" }));
    EXPECT_EQ(files[0].tile, TileXYZ(2047, 1362, 12));
    // Indexed placeholders may take the values in any order.
    files.clear();
    // The display zoom of 5 lies within 0–21, but tiles are still taken at the set's tile zoom of
    // 12: {0}=12, {1}=2047, {2}=1362.
    loader.GetFilesForFileSet(Set("tiles/{2}-{1}-{0}.hvm", 12), 5, files);
    EXPECT_EQ(Names(files), (std::vector<std::string> { "tiles/1362-2047-12.hvm" }));
    // A template the formatter refuses reaches the caller, as the formatter's error.
    EXPECT_THROW(loader.GetFilesForFileSet(Set("{}/{}/{}/{}.hvm", 12), 12, files), std::runtime_error);
    }

TEST_F(TileTest, TheFilesOfASetCoverTheView)
    {
    // A view across the corner of four tiles at zoom 3, y growing southwards.
    const RectFP corner = TileBounds(3857, 4, 2, 3);
    // The corner at min.x and max.y of tile (4, 2) sits between rows 1 and 2, so map y grows north
    // while row numbers grow south; the 200-unit square touches columns 3–4 and rows 1–2.
    framework.SetView(RectFP(corner.min.x - 100, corner.max.y - 100, corner.min.x + 100, corner.max.y + 100), 10000);
    AutoMapLoader loader(framework, TileParam());
    const struct
        {
        const char* name;
        TileSet set;
        int zoom;
        std::vector<std::string> files;
        } cases[] = {
        { "all four", Set("{}/{}/{}", 3), 10, { "3/3/1", "3/3/2", "3/4/1", "3/4/2" } },
        { "east column", Set("{}/{}/{}", 3, 0, 21, Rect(4, 0, 7, 7)), 10, { "3/4/1", "3/4/2" } },
        { "north row", Set("{}/{}/{}", 3, 0, 21, Rect(0, 0, 7, 1)), 10, { "3/3/1", "3/4/1" } },
        { "outside the set", Set("{}/{}/{}", 3, 0, 21, Rect(6, 6, 7, 7)), 10, { } },
        { "below the display range", Set("{}/{}/{}", 3, 11, 21), 10, { } },
        { "above the display range", Set("{}/{}/{}", 3, 0, 9), 10, { } },
        { "a coarser set", Set("{}/{}/{}", 1), 10, { "1/0/0", "1/1/0" } },
        };
    // For the coarser set the zoom-3 indices are divided by 4: x 3 and 4 give 0 and 1, and y 1 and
    // 2 both give 0, hence 1/0/0 and 1/1/0.
    for (const auto& c: cases)
        {
        std::vector<TileFileInfo> files;
        loader.GetFilesForFileSet(c.set, c.zoom, files);
        EXPECT_EQ(Names(files), c.files) << c.name;
        }
    }

class VectorTileTest: public TileTest
    {
    protected:
    VectorTileTest(): TileTest(std::make_shared<Projection>(String(KMillerCylindricalProj4Text))) { }
    };

TEST_F(VectorTileTest, VectorTilesCountRowsNorthwards)
    {
    const RectFP corner = TileBounds(0, 5, 9, 4);
    // The corner at min.x and min.y of tile (5, 9) lies between rows 8 and 9 because rows count
    // northwards here, so the view covers columns 4–5 and rows 8–9.
    framework.SetView(RectFP(corner.min.x - 100, corner.min.y - 100, corner.min.x + 100, corner.min.y + 100), 10000);
    AutoMapLoader loader(framework, TileParam());
    ASSERT_EQ(loader.ProjectionCode(), 0);
    std::vector<TileFileInfo> files;
    loader.GetFilesForFileSet(Set("{}/{}/{}", 4), 4, files);
    EXPECT_EQ(Names(files), (std::vector<std::string> { "4/4/8", "4/4/9", "4/5/8", "4/5/9" }));
    }

/** Loads a tile map by name, synchronously; its name is its number. */
void LoadTile(FrameworkMapDataSet& aDataSet, const std::string& aDirectory, int aNumber, int aTileZoom)
    {
    const std::string name = WriteMapText(aDirectory + "/" + std::to_string(aNumber), "0 0 10 10");
    // The tile's x is the file's number, which lets tests identify a loaded map through Tile().x.
    const TileXYZ tile(aNumber, 0, aTileZoom);
    // ASSERT_EQ inside a void helper returns only from the helper, not from the calling test.
    ASSERT_EQ(aDataSet.LoadMapData(FilePolicy::KSimpleFile, String(name), std::string(), &tile), KErrorNone);
    }

TEST_F(TileTest, AtMost32UnusedTileMapsStayLoaded)
    {
    const TileParam param { Set("{}", 5) };
    for (int count: { 32, 33 })
        {
        // Each round starts from the same two maps, so the count checked below is 2 plus the tile
        // maps kept.
        DataSet().UnloadAllMapsExceptFirstTwo();
        // Each map is used once, by the call before the next is loaded.
        for (int i = 0; i < count; i++)
            {
            // Calling LoadMaps before map i is loaded marks map i-1 as used, so map 0 is always
            // the least recently used.
            DataSet().LoadMaps(10, param, { });
            LoadTile(DataSet(), directory, i, 5);
            }
        const uint32_t generation = DataSet().Generation();
        // With 33 tile maps, one past the limit of 32, map 0 is dropped and the generation rises
        // by one; with 32 nothing changes.
        EXPECT_FALSE(DataSet().LoadMaps(10, param, { }));
        EXPECT_EQ(DataSet().MapCount(), 34u) << count;
        std::set<int> loaded;
        for (uint32_t i = 2; i < DataSet().MapCount(); i++)
            loaded.insert(DataSet().MapDb(DataSet().MapHandle(i), false)->Tile().x);
        // The least recently used one goes.
        EXPECT_EQ(loaded.count(0), count == 32 ? 1u : 0u) << count;
        EXPECT_EQ(DataSet().Generation(), generation + (count == 33 ? 1 : 0)) << count;
        }
    }

TEST_F(TileTest, MapsInViewAreShownAndOthersHidden)
    {
    LoadTile(DataSet(), directory, 1, 5);
    LoadTile(DataSet(), directory, 2, 5);
    LoadTile(DataSet(), directory, 3, 7);
    ASSERT_EQ(DataSet().LoadMapData(FilePolicy::KSimpleFile, String(WriteMapText(directory + "/named", "0 0 10 10")), std::string(),
                                    nullptr), 0u);
    framework.ClearChanges();
    // At zoom 10 the set of tile zoom 5 is shown and the one of tile zoom 7 is not; the map loaded
    // by name belongs to no set.
    const TileParam param { Set("{}", 5, 0, 12), Set("{}", 7, 11, 21) };
    TileFileInfo one;
    one.fileName = directory + "/1";
    one.tile = TileXYZ(1, 0, 5);
    const uint32_t generation = DataSet().Generation();
    // Zoom 10 is within 0–12 but not within 11–21, so both zoom-5 maps are enabled while the
    // zoom-7 map and the named map are disabled; this makes two changes and raises the generation
    // by two.
    EXPECT_TRUE(DataSet().LoadMaps(10, param, { one }));
    EXPECT_EQ(DataSet().MapCount(), 6u);
    EXPECT_TRUE(DataSet().MapIsEnabled(65538));
    EXPECT_TRUE(DataSet().MapIsEnabled(65539));
    EXPECT_FALSE(DataSet().MapIsEnabled(65540));
    EXPECT_FALSE(DataSet().MapIsEnabled(65541));
    EXPECT_EQ(DataSet().Generation(), generation + 2);
    ASSERT_EQ(framework.Changes().size(), 2u);
    EXPECT_FALSE(framework.Changes()[0].databasesChanged);
    EXPECT_EQ(DataSet().GetState().tileUseStamp, 1u);
    // Only the requested tile gets the new use stamp of 1; the other enabled tile keeps 0.
    EXPECT_EQ(DataSet().MapDb(65538, false)->TileUseStamp(), 1u);
    EXPECT_EQ(DataSet().MapDb(65539, false)->TileUseStamp(), 0u);

    // Nothing to switch: false. At zoom 12 the hidden tile map comes back when asked for.
    EXPECT_FALSE(DataSet().LoadMaps(10, param, { one }));
    TileFileInfo three;
    three.fileName = directory + "/3";
    three.tile = TileXYZ(3, 0, 7);
    // Zoom 12 lies in both display ranges, so the zoom-7 tile is enabled as well; the named map,
    // which belongs to no set, stays off.
    EXPECT_TRUE(DataSet().LoadMaps(12, param, { three }));
    EXPECT_TRUE(DataSet().MapIsEnabled(65540));
    EXPECT_FALSE(DataSet().MapIsEnabled(65541));
    }

/** Tile files written in a directory: "<zoom>/<x>/<y>" holding an extent. */
class TileThreadsTest: public TileTest
    {
    protected:
    void WriteTiles(int aZoom, const Rect& aTiles)
        {
        // The bounds are inclusive: Rect(2046, 1361, 2048, 1363) writes 3 × 3 = 9 files.
        for (int x = aTiles.min.x; x <= aTiles.max.x; x++)
            for (int y = aTiles.min.y; y <= aTiles.max.y; y++)
                WriteMapText(directory + "/" + std::to_string(aZoom) + "/" + std::to_string(x) + "/" + std::to_string(y), "0 0 10 10");
        }
    size_t OpenedCount()
        {
        // Loader threads add to names and threads, so the counts are read under the record's
        // mutex.
        std::lock_guard lock(record->mutex);
        return record->names.size();
        }
    };

using AutoMapLoaderThreads = TileThreadsTest;

TEST_F(AutoMapLoaderThreads, RunLoadsTheTilesOfTheViewInTheBackground)
    {
    WriteTiles(12, Rect(2046, 1361, 2048, 1363));
    WriteTiles(6, Rect(30, 20, 33, 22));
    ViewOnTile(3857, 2047, 1362, 12);
    // The scale of zoom 20.6 at 72 dpi, which rounds to 21.
    framework.SetView([this] { RectFP view; framework.GetView(view, CoordType::KMap); return view; }(),
                      OsmScaleDenominatorFromZoomLevel(20.6, 512, 1.0));
    // Zoom 21 falls within the first set's range of 15–21 but outside 0–14, so only zoom-12 tiles
    // are wanted, and three maps means the two original maps plus one tile.
    const TileParam param { Set(directory + "/{}/{}/{}", 12, 15, 21), Set(directory + "/{}/{}/{}", 6, 0, 14) };
    AutoMapLoader loader(framework, param);
    EXPECT_EQ(loader.Run(), KErrorNone);
    ASSERT_TRUE(framework.WaitForMapCount(3));
    const std::shared_ptr<CMapDataBase> tile = DataSet().MapDb(65538, false);
    EXPECT_EQ(tile->Name(), directory + "/12/2047/1362");
    EXPECT_EQ(tile->Tile(), TileXYZ(2047, 1362, 12));
    // The first run stamps the tiles it uses with 1.
    EXPECT_EQ(tile->TileUseStamp(), 1u);
    EXPECT_TRUE(tile->Enabled());
    // No file was opened on the thread that runs the loader.
    std::lock_guard lock(record->mutex);
    for (const std::thread::id& thread: record->threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    }

TEST_F(AutoMapLoaderThreads, AMovingViewKeepsRecentTilesAndLoadsEachFileOnce)
    {
    // Moving east over a row of 40 tiles, each view covering two.
    WriteTiles(10, Rect(500, 300, 540, 300));
    const TileParam param { Set(directory + "/{}/{}/{}", 10) };
    AutoMapLoader loader(framework, param);
    for (int x = 500; x < 540; x++)
        {
        const RectFP west = TileBounds(3857, x, 300, 10);
        const RectFP east = TileBounds(3857, x + 1, 300, 10);
        // The view runs from 10 units west of the boundary between columns x and x+1 to 10 units
        // east of it, inset 10 units vertically, so it touches only row 300 in those two columns.
        framework.SetView(RectFP(west.max.x - 10, west.min.y + 10, east.min.x + 10, west.max.y - 10),
                          OsmScaleDenominatorFromZoomLevel(12, 512, 1.0));
        ASSERT_EQ(loader.Run(), KErrorNone);
        // The loader may lag behind the view; asking again while a file waits costs nothing.
        ASSERT_EQ(loader.Run(), KErrorNone);
        }
    // Once every file has been opened, a run keeps the last view's two tiles and at most 32 others.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Columns 500–540 make 41 files; the loader opens them in the background, so the test polls
    // for up to a minute.
    while (OpenedCount() < 41 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(OpenedCount(), 41u);
    // The last one is added under the data set's mutex, which the run waits for.
    ASSERT_EQ(loader.Run(), KErrorNone);
    // The bound is the two original maps, the last view's two tiles and at most 32 unused ones:
    // 36.
    EXPECT_LE(DataSet().MapCount(), 2u + 2 + 32);
    std::lock_guard lock(record->mutex);
    const std::set<std::string> distinct(record->names.begin(), record->names.end());
    // Equal sizes mean no file name was opened twice.
    EXPECT_EQ(distinct.size(), record->names.size());
    EXPECT_EQ(distinct.size(), 41u);
    }

} // namespace
