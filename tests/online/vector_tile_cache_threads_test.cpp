// The tile cache that every copy of a vector-tile database shares, used from several threads at
// once: directly, and by database copies loading the same real tiles from a loopback server.
#include "online/vector_tile_cache.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/tile.h"
#include "online/tresk_test_support.h"
#include "online/vector_tile_database.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

// Threads add their own tile under each of the same keys and look them up: every Add of a key
// returns the tile of whichever thread added it first.
TEST(VectorTileCacheThreads, TheFirstTileAddedUnderAKeyWins)
    {
    constexpr int KThreads = 6;
    constexpr int KKeys = 600;      // fewer than the cache holds, so nothing is evicted
    Mvt::TileCache cache;
    std::vector<std::vector<std::shared_ptr<Mvt::Tile>>> kept(KThreads, std::vector<std::shared_ptr<Mvt::Tile>>(KKeys));
    std::atomic<int> missing = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            for (int k = 0; k < KKeys; k++)
                {
                // Every thread walks the keys from another starting point.
                const int key = (k + t * 97) % KKeys;
                const Mvt::TileKey tileKey { 12, key, key / 7 };
                kept[size_t(t)][size_t(key)] = cache.Add(tileKey, std::make_shared<Mvt::Tile>());
                if (cache.Find(tileKey) != kept[size_t(t)][size_t(key)])
                    missing++;
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_EQ(missing.load(), 0);
    for (int k = 0; k < KKeys; k++)
        for (int t = 1; t < KThreads; t++)
            EXPECT_EQ(kept[size_t(t)][size_t(k)], kept[0][size_t(k)]) << k;
    }

using VectorTileDataBaseThreads = TreskSuite;

// Copies of one database, each on its own thread, load the same tiles of Chicago at once: they
// all see the same objects, and the cache ends up holding one tile for each address.
TEST_F(VectorTileDataBaseThreads, CopiesLoadTheSameTilesAtOnce)
    {
    const std::string folder = TemporaryDirectory("vector_tile_threads");
    std::filesystem::create_directory_symlink(HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/mvt-fixtures/real-world/chicago",
                                              folder + "/chicago");
    LoopbackServer tiles(folder);
    ASSERT_NE(tiles.Port(), 0);
    Mvt::DataBase db(tiles.Url("/tiles/chicago"), "k");
    const RectFP first = TileUtils::MercatorTileToMapCoords(13, 2099, 3046);
    const RectFP last = TileUtils::MercatorTileToMapCoords(13, 2100, 3046);
    const Rect area(int(first.min.x) + 32, int(first.min.y) + 32, int(last.max.x) - 32, int(last.max.y) - 32);

    constexpr int KThreads = 4;
    std::vector<size_t> roads(KThreads, 0);
    std::vector<std::unique_ptr<CMapDataBase>> copies;
    for (int t = 0; t < KThreads; t++)
        copies.push_back(db.ThreadSafeCopy(true));
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            LayerDataParam param;
            param.layer = String("road/minor");
            param.clip = ClipRegion(area);
            param.scale = 32768;
            const std::unique_ptr<CMapDataContext> context = copies[size_t(t)]->NewContext();
            if (context->Search(param))
                while (context->Next())
                    roads[size_t(t)]++;
            });
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_GT(roads[0], 100u);
    for (int t = 1; t < KThreads; t++)
        EXPECT_EQ(roads[size_t(t)], roads[0]) << t;
    for (int x: { 2099, 2100 })
        {
        const std::shared_ptr<Mvt::Tile> cached = db.Cache()->Find(Mvt::TileKey { 13, x, 3046 });
        ASSERT_NE(cached, nullptr) << x;
        for (const auto& copy: copies)
            {
            const auto& loaded = static_cast<Mvt::DataBase&>(*copy).LoadedData();
            ASSERT_EQ(loaded.size(), 2u);
            // A thread that lost the race keeps the tile it built; it holds the same objects.
            EXPECT_EQ(loaded[size_t(x - 2099)]->layers.size(), cached->layers.size());
            }
        }
    }
