// R-tree insertion and window search on 1,000,000 random boxes, beside Boost.Geometry's quadratic
// R-tree of up to 16 branches a node and SQLite's R*Tree, on the same boxes and windows in the
// same run. The counters give each one's time per operation and ours over each peer's: below 1
// ours is the faster.

#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <sqlite3.h>

#include "bench_guard.h"
#include "mapdata/writable/rtree.h"

using namespace HalvorineCore;

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr int KBoxes = 1000000;
constexpr int KWindows = 10000;
// Boxes up to 4096 units a side in a square 2^24 units a side, about a city's worth of map
// objects in 32nds of a metre.
constexpr int KWorld = 1 << 24;
constexpr int KLargestBox = 1 << 12;

struct Box
    {
    int min[2];
    int max[2];
    };

std::vector<Box> RandomBoxes(int count, int largest, uint64_t seed)
    {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> corner(0, KWorld - largest);
    std::uniform_int_distribution<int> size(0, largest);
    std::vector<Box> boxes(count);
    for (Box& box: boxes)
        for (int d = 0; d < 2; d++)
            {
            box.min[d] = corner(random);
            box.max[d] = box.min[d] + size(random);
            }
    return boxes;
    }

const std::vector<Box>& Boxes()
    {
    static const std::vector<Box> boxes = RandomBoxes(KBoxes, KLargestBox, 1);
    return boxes;
    }

using Ours = CRTree<uint32_t, int, 2, double, 8, 4>;
using BoostBox = bg::model::box<bg::model::point<int, 2, bg::cs::cartesian>>;
using BoostValue = std::pair<BoostBox, uint32_t>;
using BoostTree = bgi::rtree<BoostValue, bgi::quadratic<16>>;

BoostBox ToBoost(const Box& box) { return BoostBox({ box.min[0], box.min[1] }, { box.max[0], box.max[1] }); }

struct SqliteCloser
    {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
struct StatementFinalizer
    {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

SqliteStatement Prepare(sqlite3* db, const char* sql)
    {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    return SqliteStatement(statement);
    }

void BindBox(sqlite3_stmt* statement, int first, const Box& box)
    {
    sqlite3_bind_int(statement, first, box.min[0]);
    sqlite3_bind_int(statement, first + 1, box.max[0]);
    sqlite3_bind_int(statement, first + 2, box.min[1]);
    sqlite3_bind_int(statement, first + 3, box.max[1]);
    }

// An in-memory database with one 32-bit integer R*Tree holding every box, in one transaction.
SqliteDb SqliteIndex(const std::vector<Box>& boxes)
    {
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK)
        std::abort();
    SqliteDb db(raw);
    if (sqlite3_exec(raw, "CREATE VIRTUAL TABLE boxes USING rtree_i32(id, minX, maxX, minY, maxY); BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    SqliteStatement insert = Prepare(raw, "INSERT INTO boxes VALUES(?1, ?2, ?3, ?4, ?5)");
    for (size_t i = 0; i < boxes.size(); i++)
        {
        sqlite3_bind_int64(insert.get(), 1, int64_t(i));
        BindBox(insert.get(), 2, boxes[i]);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert.get());
        }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    return db;
    }

// The thread's processor time, which other work on a shared machine disturbs less than the clock's.
double Now()
    {
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e9 + double(time.tv_nsec);
    }

void BuildOurs(const std::vector<Box>& boxes, Ours& tree)
    {
    for (uint32_t i = 0; i < boxes.size(); i++)
        tree.Insert(boxes[i].min, boxes[i].max, i);
    }

void BuildBoost(const std::vector<Box>& boxes, BoostTree& tree)
    {
    for (uint32_t i = 0; i < boxes.size(); i++)
        tree.insert(BoostValue(ToBoost(boxes[i]), i));
    }

void BM_RTreeInsert(benchmark::State& state)
    {
    const std::vector<Box>& boxes = Boxes();
    // One untimed build each first, so that neither tree pays for the heap's first growth.
    {
    Ours tree;
    BuildOurs(boxes, tree);
    }
    {
    BoostTree tree;
    BuildBoost(boxes, tree);
    }
    double ours = 0, boost = 0, sqlite = 0;
    for (auto _: state)
        {
        // Each timed without its destruction.
        double start = Now();
        auto oursTree = std::make_unique<Ours>();
        BuildOurs(boxes, *oursTree);
        ours += Now() - start;
        oursTree.reset();

        start = Now();
        auto boostTree = std::make_unique<BoostTree>();
        BuildBoost(boxes, *boostTree);
        boost += Now() - start;
        boostTree.reset();

        start = Now();
        SqliteDb db = SqliteIndex(boxes);
        sqlite += Now() - start;
        }
    const double inserts = double(state.iterations()) * double(boxes.size());
    state.counters["ours_ns"] = ours / inserts;
    state.counters["boost_ns"] = boost / inserts;
    state.counters["sqlite_ns"] = sqlite / inserts;
    state.counters["ours_to_boost_time"] = ours / boost;
    state.counters["ours_to_sqlite_time"] = ours / sqlite;
    }
HALVORINE_BENCHMARK(BM_RTreeInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

// The three indexes, built once for the searches.
struct Indexes
    {
    Ours ours;
    BoostTree boost;
    SqliteDb sqlite;

    Indexes()
        {
        BuildOurs(Boxes(), ours);
        BuildBoost(Boxes(), boost);
        sqlite = SqliteIndex(Boxes());
        }
    };

const Indexes& TheIndexes()
    {
    static const Indexes indexes;
    return indexes;
    }

// Windows up to the given side: 2^16 finds about 4 boxes, 2^19 about 250.
void BM_RTreeSearch(benchmark::State& state)
    {
    const Indexes& indexes = TheIndexes();
    const std::vector<Box> windows = RandomBoxes(KWindows, int(state.range(0)), 2);
    SqliteStatement query = Prepare(indexes.sqlite.get(), "SELECT id FROM boxes WHERE minX <= ?2 AND maxX >= ?1 AND minY <= ?4 AND maxY >= ?3");
    double ours = 0, oursFunction = 0, boost = 0, sqlite = 0;
    uint64_t oursFound = 0, oursFunctionFound = 0, boostFound = 0, sqliteFound = 0;
    for (auto _: state)
        {
        auto start = Now();
        for (const Box& window: windows)
            indexes.ours.Search(window.min, window.max, [&](uint32_t id) { oursFound += id != UINT32_MAX; return true; });
        auto end = Now();
        ours += end - start;

        // Through a std::function, as callers that keep their callback do.
        start = end;
        const std::function<bool(uint32_t)> count = [&](uint32_t id) { oursFunctionFound += id != UINT32_MAX; return true; };
        for (const Box& window: windows)
            indexes.ours.Search(window.min, window.max, count);
        end = Now();
        oursFunction += end - start;

        start = end;
        for (const Box& window: windows)
            indexes.boost.query(bgi::intersects(ToBoost(window)),
                                boost::make_function_output_iterator([&](const BoostValue& value) { boostFound += value.second != UINT32_MAX; }));
        end = Now();
        boost += end - start;

        start = end;
        for (const Box& window: windows)
            {
            // The columns in the order ?1 minX, ?2 maxX, ?3 minY, ?4 maxY.
            BindBox(query.get(), 1, window);
            while (sqlite3_step(query.get()) == SQLITE_ROW)
                sqliteFound += sqlite3_column_int64(query.get(), 0) != UINT32_MAX;
            sqlite3_reset(query.get());
            }
        end = Now();
        sqlite += end - start;
        }
    if (oursFound != boostFound || oursFound != sqliteFound || oursFound != oursFunctionFound)
        state.SkipWithError("the indexes disagree");
    const double searches = double(state.iterations()) * KWindows;
    state.counters["found_per_search"] = double(oursFound) / searches;
    state.counters["ours_ns"] = ours / searches;
    state.counters["ours_function_ns"] = oursFunction / searches;
    state.counters["boost_ns"] = boost / searches;
    state.counters["sqlite_ns"] = sqlite / searches;
    state.counters["ours_to_boost_time"] = ours / boost;
    state.counters["ours_function_to_boost_time"] = oursFunction / boost;
    state.counters["ours_to_sqlite_time"] = ours / sqlite;
    }
HALVORINE_BENCHMARK(BM_RTreeSearch)->Arg(1 << 16)->Arg(1 << 19)->Unit(benchmark::kMillisecond);

} // namespace
