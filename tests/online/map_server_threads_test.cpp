/*
 * Checks that copies of one online database can fetch the same roads from the server on several
 * threads at once. A square around Avenyn is queried first on the original database to get the
 * expected ids. Four copies are then made with ThreadSafeCopy, and each is queried on its own
 * thread. Every thread must return exactly the same ids in the same order.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "online/map_server_fixture.h"
#include "online/online_map_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

using MapServerThreads = MapServerSuite;

TEST_F(MapServerThreads, CopiesOfAnOnlineDatabaseQueryTheServerAtOnce)
    {
    OnlineType1DataBase db(String(Url("/gothenburg.hvm1").c_str()));
    const Point2<double> centre = db.DegreesToMapCoordinates(Gothenburg::KAvenyn);
    // 12800 map units each way from the centre, so the square is 25600 units across.
    const int32_t side = 400 * 32;
    const Rect rect(CheckedRound(centre.x) - side, CheckedRound(centre.y) - side, CheckedRound(centre.x) + side, CheckedRound(centre.y) + side);
    const auto roadsOf = [&rect](CMapDataBase& aDataBase)
        {
        std::vector<uint64_t> ids;
        // The callback answers true, so every road in the square is collected.
        aDataBase.LoadRoads([&ids](std::unique_ptr<MapObject> aObject) { ids.push_back(aObject->Id()); return true; }, rect, nullptr);
        return ids;
        };
    const std::vector<uint64_t> want = roadsOf(db);
    // A non-empty expected list keeps the per-thread comparison from passing trivially.
    ASSERT_FALSE(want.empty());

    constexpr unsigned KThreads = 4;
    std::vector<std::unique_ptr<CMapDataBase>> copies;
    for (unsigned i = 0; i < KThreads; i++)
        copies.push_back(db.ThreadSafeCopy(true));
    std::vector<std::vector<uint64_t>> got(KThreads);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < KThreads; i++)
        threads.emplace_back([&, i] { got[i] = roadsOf(*copies[i]); });
    for (std::thread& thread: threads)
        thread.join();
    for (const std::vector<uint64_t>& ids: got)
        EXPECT_EQ(ids, want);
    }
