#include "search/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/database/relevance.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

/** count points on one layer, 10 units apart along y = 0, ids from firstId on, labelled as given. */
std::unique_ptr<TestDataBase> Points(const char* aLayer, uint64_t aFirstId, int aCount, const char* aLabel = "")
    {
    auto db = std::make_unique<TestDataBase>(std::vector<const char*> { aLayer });
    for (int i = 0; i < aCount; i++)
        db->Add(NewObject(MapObjectType::KPoint, aLayer, aFirstId + uint64_t(i), { { i * 10, 0 } }, aLabel));
    return db;
    }

std::vector<uint64_t> Ids(const Objects& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

std::vector<uint64_t> Range(uint64_t aFirst, uint64_t aLast)
    {
    std::vector<uint64_t> ids;
    for (uint64_t id = aFirst; id <= aLast; id++)
        ids.push_back(id);
    return ids;
    }

const ClipRegion KNoRegion(Rect{});

/**
A database whose text search takes its time: it waits before each object and hands out every
one of its objects, whatever the deadline, until the callback says stop. It counts the objects
it offered.
*/
class SlowDataBase: public TestDataBase
    {
    public:
    SlowDataBase(uint64_t aFirstId, int aCount, std::chrono::milliseconds aWait): m_wait(aWait)
        {
        for (int i = 0; i < aCount; i++)
            Add(NewObject(MapObjectType::KPoint, "poi", aFirstId + uint64_t(i), { { i * 10, 0 } }, "Mill"));
        }

    void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline) override
        {
        textQueries.push_back(aParam);
        deadlines.push_back(aDeadline);
        std::vector<std::unique_ptr<MapObject>> objects;
        TestDataBase::FindText([&objects](std::unique_ptr<MapObject> aObject)
            {
            objects.push_back(std::move(aObject));
            return true;
            }, aParam, KNoDeadline);
        for (std::unique_ptr<MapObject>& object: objects)
            {
            std::this_thread::sleep_for(m_wait);
            offered++;
            if (!aCallback(std::move(object)))
                return;
            }
        }

    int offered = 0;

    private:
    std::chrono::milliseconds m_wait;
    };

/** Default parameters without the time limit, which a loaded machine could reach. */
FindParam Untimed()
    {
    FindParam param;
    param.timeOut = 0;
    return param;
    }

} // namespace

TEST(Find, NoDataBasesFindNothing)
    {
    std::vector<CMapDataBase*> none;
    FindParam param = Untimed();
    param.merge = true;
    EXPECT_TRUE(Find(none, param, KNoRegion, KNoRegion).empty());
    }

TEST(Find, TheCountCutsTheBestOfAtLeast1024Candidates)
    {
    auto db = Points("poi", 1, 5000);
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param = Untimed();
    EXPECT_EQ(Find(dbs, param, KNoRegion, KNoRegion).size(), 5000u);

    // All weigh the same: the first ids come first.
    param.maxObjectCount = 100;
    Objects found = Find(dbs, param, KNoRegion, KNoRegion);
    EXPECT_EQ(Ids(found), Range(1, 100));
    EXPECT_EQ(found.capacity(), 100u);

    param.maxObjectCount = 0;
    EXPECT_TRUE(Find(dbs, param, KNoRegion, KNoRegion).empty());

    // The location pass comes first: its objects take the first places among the candidates,
    // and the clip pass adds only what the cap of 1024 leaves room for. The nearest to the
    // location's centre, at x = 45000, weigh most.
    const ClipRegion location(Rect(40000, -5, 50000, 15));
    param.maxObjectCount = 1024;
    found = Find(dbs, param, KNoRegion, location);
    std::vector<uint64_t> expected = Range(1, 24);
    const std::vector<uint64_t> fromTheLocation = Range(4001, 5000);
    expected.insert(expected.end(), fromTheLocation.begin(), fromTheLocation.end());
    std::vector<uint64_t> ids = Ids(found);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(found[0]->Id(), 4501u);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const auto& a, const auto& b)
        {
        return a->UserData().Value() < b->UserData().Value();
        }));
    }

TEST(Find, EachIdOnce)
    {
    auto a = Points("poi", 1, 3);
    auto b = Points("poi", 3, 3);
    std::vector<CMapDataBase*> dbs { a.get(), b.get() };
    FindParam param = Untimed();
    // Found in both databases and in both passes, each object comes once. Without a text, and
    // with a location on the equator, which stands for none, every object weighs 0.2.
    const Objects found = Find(dbs, param, ClipRegion(Rect(-5, -5, 100, 5)), ClipRegion(Rect(15, -5, 25, 5)));
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 3, 4, 5 }));
    for (const auto& object: found)
        EXPECT_EQ(object->UserData().Value(), 8000);
    }

TEST(Find, TheLocationPassSearchesTheLocationOrItsOverlapWithTheClip)
    {
    auto db = Points("poi", 1, 10);
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param = Untimed();
    param.layers = String("poi");
    Outline triangle;
    Contour& c = triangle.AppendContour();
    c.SetClosed(true);
    for (const Point& p: { Point(0, -10), Point(50, -10), Point(0, 40) })
        c.AppendPoint(OutlinePoint(p));
    const ClipRegion location(triangle);

    // No clip: the location's own shape, then the empty clip over the whole plane.
    Find(dbs, param, KNoRegion, location);
    ASSERT_EQ(db->queries.size(), 2u);
    EXPECT_FALSE(db->queries[0].clip.IsRectangle());
    EXPECT_TRUE(db->queries[0].clip.Outline() == triangle);
    EXPECT_EQ(db->queries[1].clip.Bounds(), Rect::Largest());

    // A clip too: the overlap of the two bounds as a rectangle.
    db->queries.clear();
    Find(dbs, param, ClipRegion(Rect(20, -100, 200, 100)), location);
    ASSERT_EQ(db->queries.size(), 2u);
    EXPECT_TRUE(db->queries[0].clip.IsRectangle());
    EXPECT_EQ(db->queries[0].clip.Bounds(), Rect(20, -10, 50, 40));
    EXPECT_EQ(db->queries[1].clip.Bounds(), Rect(20, -100, 200, 100));

    // Bounds that do not overlap: no location pass.
    db->queries.clear();
    Find(dbs, param, ClipRegion(Rect(60, -100, 200, 100)), location);
    ASSERT_EQ(db->queries.size(), 1u);
    EXPECT_EQ(db->queries[0].clip.Bounds(), Rect(60, -100, 200, 100));
    }

TEST(Find, TextSearchesGetTheListsTheRegionAndTheDeadline)
    {
    auto db = Points("poi", 1, 3, "Mill");
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param = Untimed();
    param.text = String("mill");
    param.layers = String(" road/ , water,,poi");
    param.attributes = String("$ name:en,$");
    param.stringMatchMethod = StringMatchMethod::FoldCase;
    const Objects found = Find(dbs, param, ClipRegion(Rect(0, -5, 15, 5)), KNoRegion);
    // The test database's text search ignores the region.
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 3 }));
    EXPECT_EQ(db->deadlines[0], KNoDeadline);
    ASSERT_EQ(db->textQueries.size(), 1u);
    const FindTextParam& query = db->textQueries[0];
    EXPECT_TRUE(query.text == String("mill"));
    ASSERT_EQ(query.layers.size(), 3u);
    EXPECT_TRUE(query.layers[0] == String("road/"));
    EXPECT_TRUE(query.layers[2] == String("poi"));
    ASSERT_EQ(query.attributes.size(), 3u);
    EXPECT_EQ(query.attributes[0].Length(), 0u);
    EXPECT_TRUE(query.attributes[1] == String("name:en"));
    EXPECT_EQ(query.attributes[2].Length(), 0u);
    EXPECT_EQ(query.clip.Bounds(), Rect(0, -5, 15, 5));
    EXPECT_EQ(query.matchMethod, StringMatchMethod::FoldCase);

    // A time-out below 0.01 s counts as 0.01 s.
    param.timeOut = 0.001;
    const auto before = std::chrono::steady_clock::now();
    Find(dbs, param, KNoRegion, KNoRegion);
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(db->deadlines.back() - before, std::chrono::milliseconds(10));
    EXPECT_LE(db->deadlines.back() - after, std::chrono::milliseconds(10));
    param.timeOut = -1;
    Find(dbs, param, KNoRegion, KNoRegion);
    EXPECT_EQ(db->deadlines.back(), KNoDeadline);
    }

TEST(Find, AConditionFiltersTextSearchesWithoutCountingWhatFails)
    {
    // 1100 points fail the condition before the one polygon that passes it.
    auto db = Points("poi", 1, 1100, "Mill");
    db->Add(NewObject(MapObjectType::KPolygon, "poi", 5000, { { 0, 0 }, { 10, 0 }, { 0, 10 } }, "Mill"));
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param = Untimed();
    param.text = String("Mill");
    param.condition = String("@type = 2");
    EXPECT_EQ(Ids(Find(dbs, param, KNoRegion, KNoRegion)), (std::vector<uint64_t> { 5000 }));

    param.condition = String("@type = ");
    EXPECT_EQ(ResultOf([&] { Find(dbs, param, KNoRegion, KNoRegion); }), KErrorCorrupt);

    // A database may hand over a null object, which the collector passes over; the condition
    // has nothing to test in it.
    class NullFirst: public TestDataBase
        {
        public:
        void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline) override
            {
            if (aCallback(nullptr))
                TestDataBase::FindText(aCallback, aParam, aDeadline);
            }
        } nullFirst;
    nullFirst.Add(NewObject(MapObjectType::KPolygon, "poi", 7, { { 0, 0 }, { 10, 0 }, { 0, 10 } }, "Mill"));
    std::vector<CMapDataBase*> withNull { &nullFirst };
    param.condition = String("@type = 2");
    EXPECT_EQ(Ids(Find(withNull, param, KNoRegion, KNoRegion)), (std::vector<uint64_t> { 7 }));
    }

TEST(Find, WithoutTextTheLayersOrEveryLayerAreLoadedUnderTheCondition)
    {
    auto a = std::make_unique<TestDataBase>(std::vector<const char*> { "road/major", "water", "road/minor" });
    a->Add(NewObject(MapObjectType::KLine, "road/major", 1, { { 0, 0 }, { 100, 0 } }));
    a->Add(NewObject(MapObjectType::KPolygon, "water", 2, { { 0, 0 }, { 10, 0 }, { 0, 10 } }));
    a->Add(NewObject(MapObjectType::KLine, "road/minor", 3, { { 0, 5 }, { 100, 5 } }));
    auto b = Points("poi", 4, 2);
    b->Add(NewObject(MapObjectType::KPolygon, "water", 6, { { 0, 0 }, { 10, 0 }, { 0, 10 } }));
    std::vector<CMapDataBase*> dbs { a.get(), b.get() };

    FindParam param = Untimed();
    param.layers = String("water,road/minor");
    const Objects layers = Find(dbs, param, KNoRegion, KNoRegion);
    EXPECT_EQ(Ids(layers), (std::vector<uint64_t> { 2, 3, 6 }));
    ASSERT_EQ(a->queries.size(), 2u);
    for (const LayerDataParam& query: a->queries)
        {
        EXPECT_EQ(query.clip.Bounds(), Rect::Largest());
        EXPECT_EQ(query.purpose, KSearchPurpose);
        ASSERT_NE(query.condition, nullptr);
        EXPECT_TRUE(query.condition->Tests().empty());
        }

    param.layers = String();
    param.condition = String("@type = 2");
    EXPECT_EQ(Ids(Find(dbs, param, KNoRegion, KNoRegion)), (std::vector<uint64_t> { 2, 6 }));
    param.condition = String();
    EXPECT_EQ(Ids(Find(dbs, param, ClipRegion(Rect(-1, -1, 12, 2)), KNoRegion)), (std::vector<uint64_t> { 1, 2, 4, 5, 6 }));
    }

TEST(Find, PiecesAreJoinedWhenAsked)
    {
    auto db = std::make_unique<TestDataBase>(std::vector<const char*> { "road" });
    db->Add(NewObject(MapObjectType::KLine, "road", 1, { { 0, 0 }, { 100, 0 } }, "Mill Lane"));
    db->Add(NewObject(MapObjectType::KLine, "road", 2, { { 100, 0 }, { 200, 0 } }, "Mill Lane"));
    db->Add(NewObject(MapObjectType::KLine, "road", 3, { { 100, 0 }, { 100, 100 } }, "Mill Lane"));
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param = Untimed();
    EXPECT_EQ(Find(dbs, param, KNoRegion, KNoRegion).size(), 3u);
    param.merge = true;
    const Objects found = Find(dbs, param, KNoRegion, KNoRegion);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("_merged")), String("3"));
    // The count applies to what is left after joining.
    param.maxObjectCount = 1;
    EXPECT_EQ(Find(dbs, param, KNoRegion, KNoRegion).size(), 1u);
    }

TEST(FindInLayers, EveryDataBaseIsAskedWhateverTheCallbackSaid)
    {
    auto a = Points("poi", 1, 3);
    auto b = Points("poi", 11, 3);
    std::vector<CMapDataBase*> dbs { a.get(), b.get() };
    Objects found;
    const String condition("@type = 0");
    FindInLayers(dbs, String("poi"), ClipRegion(Rect(-1, -1, 100, 1)), [&found](std::unique_ptr<MapObject> aObject)
        {
        found.push_back(std::move(aObject));
        return false;
        }, &condition);
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 11 }));
    ASSERT_EQ(a->queries.size(), 1u);
    EXPECT_EQ(a->queries[0].clip.Bounds(), Rect(-1, -1, 100, 1));
    ASSERT_NE(a->queries[0].condition, nullptr);
    EXPECT_EQ(a->queries[0].condition.get(), b->queries[0].condition.get());

    // No layer names, no queries.
    found.clear();
    FindInLayers(dbs, String(" ,, "), KNoRegion, [&found](std::unique_ptr<MapObject> aObject)
        {
        found.push_back(std::move(aObject));
        return true;
        }, nullptr);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(a->queries.size(), 1u);
    }

TEST(Find, TheDeadline)
    {
    // A time-out too long for the clock to count, however it is written, sets no limit rather
    // than overflowing into a deadline already past.
    auto db = Points("poi", 1, 3, "Mill");
    std::vector<CMapDataBase*> dbs { db.get() };
    FindParam param;
    param.text = String("Mill");
    for (const double timeOut: { 1e10, 1e13, 1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity() })
        {
        param.timeOut = timeOut;
        EXPECT_EQ(Find(dbs, param, KNoRegion, KNoRegion).size(), 3u) << timeOut;
        EXPECT_EQ(db->deadlines.back(), KNoDeadline) << timeOut;
        }
    // Long but countable: a deadline that far away.
    param.timeOut = 3e9;
    const auto before = std::chrono::steady_clock::now();
    Find(dbs, param, KNoRegion, KNoRegion);
    EXPECT_GE(db->deadlines.back() - before, std::chrono::seconds(3000000000));
    EXPECT_NE(db->deadlines.back(), KNoDeadline);

    // The collector turns away what comes after the deadline and stops the database; the next
    // database is not searched once the time is up. What was found in time is returned.
    SlowDataBase slow(1, 100, std::chrono::milliseconds(5));
    SlowDataBase next(1000, 3, std::chrono::milliseconds(0));
    std::vector<CMapDataBase*> both { &slow, &next };
    param.timeOut = 0.05;
    const Objects found = Find(both, param, KNoRegion, KNoRegion);
    EXPECT_LT(slow.offered, 100);
    EXPECT_EQ(found.size(), size_t(slow.offered - 1));
    EXPECT_TRUE(next.textQueries.empty());

    // Without a limit every database is searched to the end.
    slow.offered = 0;
    param.timeOut = 0;
    EXPECT_EQ(Find(both, param, KNoRegion, KNoRegion).size(), 103u);
    EXPECT_EQ(slow.offered, 100);
    }
