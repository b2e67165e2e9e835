// Thread-safe copies of the in-memory map used on several threads at once; run under
// ThreadSanitizer as well.

#include "mapdata/writable/memory_map_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "search/find.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KThreads = 4;
constexpr int KObjectsPerThread = 200;

class TestMap: public CMemoryMapDataBase
    {
    public:
    TestMap() { m_projection = WebMercator(); }
    };

CMemoryMapDataBase& Writable(const std::unique_ptr<CMapDataBase>& aDataBase)
    {
    return dynamic_cast<CMemoryMapDataBase&>(*aDataBase);
    }

size_t CountAll(CMapDataBase& aDataBase)
    {
    size_t count = 0;
    aDataBase.Find(ClipRegion(Rect()), [&count](std::unique_ptr<MapObject>)
        {
        count++;
        return true;
        }, nullptr);
    return count;
    }

/** A serialised map of twenty points on the layer "read". */
std::vector<uint8_t> TwentyPoints()
    {
    TestMap map;
    for (int i = 0; i < 20; i++)
        {
        uint64_t id = 0;
        map.InsertPointMapObject(String("read"), Point(i * 1000, -5000), String("P"), FeatureInfo(), id, false);
        }
    MemoryOutputStream out;
    map.WriteHvms(out, FindParam());
    return out.Data();
    }

} // namespace

TEST(MemoryMapThreads, CopiesInsertDeleteReadAndLoadAtOnce)
    {
    TestMap map;
    const std::vector<uint8_t> serialised = TwentyPoints();
    std::vector<std::unique_ptr<CMapDataBase>> copies;
    for (int t = 0; t < KThreads; t++)
        copies.push_back(map.ThreadSafeCopy(true));

    std::atomic<bool> done = false;
    std::vector<std::vector<uint64_t>> idsOf(KThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            CMemoryMapDataBase& copy = Writable(copies[size_t(t)]);
            const String layer(("thread" + std::to_string(t)).c_str());
            std::vector<uint64_t>& ids = idsOf[size_t(t)];
            for (int i = 0; i < KObjectsPerThread; i++)
                {
                uint64_t id = 0;
                copy.InsertPointMapObject(layer, Point(t * 100000 + i * 10, i), String("Pin"), FeatureInfo(), id, false);
                ids.push_back(id);
                if (i % 50 == 0)
                    {
                    MemoryInputStream in(serialised.data(), int64_t(serialised.size()));
                    copy.Read(in, FileType::KHvmsFile);
                    }
                }
            // Half of this thread's objects go again, by a list of ids and by a range.
            uint64_t deleted = 0;
            copy.DeleteMapObjectArray(ids.data(), KObjectsPerThread / 4, deleted, String());
            EXPECT_EQ(deleted, uint64_t(KObjectsPerThread / 4));
            for (int i = KObjectsPerThread / 4; i < KObjectsPerThread / 2; i++)
                copy.DeleteMapObjectRange(ids[size_t(i)], ids[size_t(i)], deleted, String());
            LayerDataParam param;
            param.layer = layer;
            EXPECT_EQ(copy.LoadLayerObjects(param).size(), size_t(KObjectsPerThread / 2));
            // A copy of a copy, made while the others change the contents.
            const std::unique_ptr<CMapDataBase> second = copy.ThreadSafeCopy(false);
            EXPECT_GE(second->Extent().max.x, t * 100000 + (KObjectsPerThread - 1) * 10);
            MemoryOutputStream out;
            FindParam find;
            find.layers = layer;
            second->WriteHvms(out, find);
            EXPECT_GT(out.Data().size(), size_t(KObjectsPerThread / 2 * 8));
            });

    // A reader on yet another copy, loading everything until the writers are done.
    const std::unique_ptr<CMapDataBase> readerCopy = map.ThreadSafeCopy(false);
    std::thread reader([&]
        {
        size_t last = 0;
        while (!done)
            {
            last = CountAll(*readerCopy);
            EXPECT_LE(last, size_t(KThreads * KObjectsPerThread + 20));
            }
        });
    for (std::thread& thread: threads)
        thread.join();
    done = true;
    reader.join();

    // Every thread's second half, and one of each point read (each reading replaced the last).
    EXPECT_EQ(map.MapObjectCount(), uint32_t(KThreads * KObjectsPerThread / 2 + 20));
    EXPECT_EQ(CountAll(map), size_t(KThreads * KObjectsPerThread / 2 + 20));
    std::set<uint64_t> all;
    for (const std::vector<uint64_t>& ids: idsOf)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), size_t(KThreads * KObjectsPerThread));
    EXPECT_EQ(map.Layers(), unsigned(KThreads + 1));
    EXPECT_EQ(map.Extent().max.x, (KThreads - 1) * 100000 + (KObjectsPerThread - 1) * 10 + 1);
    }

TEST(MemoryMapThreads, ClearingWhileOthersInsertLeavesAConsistentMap)
    {
    TestMap map;
    std::vector<std::unique_ptr<CMapDataBase>> copies;
    for (int t = 0; t < KThreads; t++)
        copies.push_back(map.ThreadSafeCopy(false));
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            CMemoryMapDataBase& copy = Writable(copies[size_t(t)]);
            for (int i = 0; i < KObjectsPerThread; i++)
                {
                if (t == 0 && i % 20 == 0)
                    copy.Clear();
                else
                    {
                    Outline point;
                    point.AppendContour().AppendPoint(OutlinePoint(i * 100, t * 100));
                    copy.InsertMapObjectIfNotDuplicate(MapObjectType::KPoint, String("pins"), point, String("Pin"), FeatureInfo());
                    }
                copy.UpdateExtent();
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    // What is left is indexed: every object is found, and the extent holds them all.
    const size_t count = map.MapObjectCount();
    EXPECT_EQ(CountAll(map), count);
    uint64_t deleted = 0;
    map.DeleteMapObjectRange(1, ~uint64_t(0), deleted, String());
    EXPECT_EQ(deleted, count);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Extent(), Rect());
    }

// A copy for another thread made while the map's own thread inserts and reads its extent and
// layers: making the copy must neither write the original's caches nor read them as they change.
TEST(MemoryMapThreads, CopiesMadeOnOtherThreadsWhileTheOriginalIsUsed)
    {
    TestMap map;
    std::atomic<bool> done = false;
    std::thread owner([&]
        {
        for (int i = 0; i < 400; i++)
            {
            uint64_t id = 0;
            map.InsertPointMapObject(String(("layer" + std::to_string(i % 40)).c_str()), Point(i * 10, i), String("P"), FeatureInfo(), id,
                                     false);
            EXPECT_EQ(map.Extent().max.x, i * 10 + 1);
            EXPECT_EQ(map.Layers(), unsigned(std::min(i + 1, 40)));
            }
        done = true;
        });
    int copies = 0;
    while (!done.load() || copies == 0)
        {
        const std::unique_ptr<CMapDataBase> copy = map.ThreadSafeCopy(false);
        EXPECT_LE(copy->Extent().max.x, 3991);
        copies++;
        }
    owner.join();
    EXPECT_EQ(map.ThreadSafeCopy(false)->Layers(), 40u);
    }
