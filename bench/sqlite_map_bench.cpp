// Bulk insertion into a new SQLite map, beside a plain loop of prepared statements that inserts
// the same rows into the same schema, in the same run. Ours starts from map objects and turns
// each into its rows (layer look-up, binary path, UTF-8 texts, bounding box); the loop starts from
// those rows made beforehand. Both run one transaction for all objects into a new file, and the
// time includes making the file and closing it. The counters give each one's time per object and
// ours over the loop's: below 1 ours is the faster.

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench_guard.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/sqlite_database.h"

using namespace HalvorineCore;

namespace {

// The positions in this list are the layer ids: object i takes KLayers[i % 4] in Objects, RowsOf
// gives it layer id i % 4, and InsertRows writes the same four names under ids 0 to 3.
const char* const KLayers[] = { "road/major", "road/minor", "building", "water" };

// Monotonic wall-clock nanoseconds, so each timed span covers opening, writing and closing the
// file, waits on the disk included.
double Now()
    {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) * 1e9 + double(time.tv_nsec);
    }

std::string FileName(const char* aWho)
    {
    // The process id keeps runs started at once from sharing a file, and aWho keeps the two
    // inserts of one run apart, as in halvorine_sqlite_map_bench_4321_ours.hvsql for process 4321.
    return "/tmp/halvorine_sqlite_map_bench_" + std::to_string(getpid()) + "_" + aWho + ".hvsql";
    }

void RemoveFile(const std::string& aName)
    {
    // std::remove merely fails on a file that is absent, so this may run before any file exists;
    // the -journal name is the rollback journal SQLite keeps beside the database.
    std::remove(aName.c_str());
    std::remove((aName + "-journal").c_str());
    }

/** Lines of 2 to 16 points a few hundred metres long, each with a name and a reference. */
std::vector<std::unique_ptr<MapObject>> Objects(int aCount)
    {
    // A fixed seed gives every run the same objects, so times from separate runs can be set side
    // by side.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> start(0, 1 << 26);
    std::uniform_int_distribution<int> step(-2000, 2000);
    std::uniform_int_distribution<int> points(2, 16);
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.reserve(size_t(aCount));
    for (int i = 0; i < aCount; i++)
        {
        auto object = std::make_unique<CBasicMapObject>(RefCountedString(KLayers[i % 4]), MapObjectType::KLine, nullptr, 0, 0);
        Contour& contour = object->AppendContour();
        Point p(start(random), start(random));
        for (int n = points(random); n > 0; n--)
            {
            contour.AppendPoint(OutlinePoint(p));
            p = Point(p.x + step(random), p.y + step(random));
            }
        object->SetLabel(String(("Street " + std::to_string(i)).c_str()));
        // The reference cycles through B0 to B999 and the feature type through 32 to 131.
        object->SetStringAttribute(String("ref"), String(("B" + std::to_string(i % 1000)).c_str()));
        object->SetFeatureInfo(FeatureInfo(FeatureType(32 + i % 100)));
        objects.push_back(std::move(object));
        }
    return objects;
    }

/** One object's rows as the loop inserts them. */
struct Rows
    {
    int64_t layer;
    int64_t type;
    int64_t info;
    std::vector<uint8_t> geometry;
    std::string label;
    std::string ref;
    Rect box;
    };

std::vector<Rows> RowsOf(const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    std::vector<Rows> rows;
    rows.reserve(aObjects.size());
    for (size_t i = 0; i < aObjects.size(); i++)
        {
        const MapObject& object = *aObjects[i];
        Rows row;
        // i % 4 agrees with the layer Objects gave object i and with the id the layer table holds
        // for that name, so the loop needs no look-up of its own.
        row.layer = int64_t(i % 4);
        row.type = int64_t(object.Type());
        row.info = object.FeatureInfo().Word();
        MemoryOutputStream stream;
        // The blob is the path's own serialised form, made here and not in the timed loop.
        static_cast<const MPath&>(object).Write(stream);
        row.geometry = stream.Data();
        row.label = object.Label().CreateUtf8String();
        row.ref = object.StringAttributes().Attribute(String("ref")).CreateUtf8String();
        row.box = object.CBox();
        // A box with no width or no height grows by one unit on both axes: points all at x = 500
        // give max.x 501, and max.y rises by one too.
        if (row.box.max.x <= row.box.min.x || row.box.max.y <= row.box.min.y)
            {
            row.box.max.x++;
            row.box.max.y++;
            }
        rows.push_back(std::move(row));
        }
    return rows;
    }

void Check(int aCode, benchmark::State& aState)
    {
    // sqlite3_step reports a finished insert as SQLITE_DONE, so that counts as success too; any
    // other code marks the benchmark failed, though the inserts go on.
    if (aCode != SQLITE_OK && aCode != SQLITE_DONE)
        aState.SkipWithError(sqlite3_errstr(aCode));
    }

/** The loop: the schema, the layers, then four prepared statements stepped for every object. */
void InsertRows(const std::string& aFile, const std::vector<Rows>& aRows, benchmark::State& aState)
    {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(aFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), aState);
    const char* setUp =
        "BEGIN;"
        "CREATE TABLE halvorine_global   (   global_attrib_name TEXT PRIMARY KEY NOT NULL,   global_attrib_value TEXT   );"
        "CREATE TABLE halvorine_layer   (   layer_id INTEGER PRIMARY KEY NOT NULL,   layer_name TEXT NOT NULL   );"
        "CREATE TABLE halvorine_object   (   id INTEGER PRIMARY KEY NOT NULL,   layer_id INTEGER NOT NULL REFERENCES layer_id(halvorine_layer),"
        "   object_type INTEGER NOT NULL,   int_attrib INTEGER NOT NULL,   geometry BLOB NOT NULL   );"
        "CREATE VIRTUAL TABLE halvorine_bounds USING rtree_i32   (id,min_x,max_x,min_y,max_y);"
        "CREATE TABLE halvorine_attrib   (   id INTEGER NOT NULL REFERENCES id(halvorine_object),   attrib_name TEXT NOT NULL,"
        "   attrib_value TEXT NOT NULL,   PRIMARY KEY(id,attrib_name)   );"
        "INSERT INTO halvorine_global VALUES ('point_format', 8), ('x_axis_right', 1), ('y_axis_up', 1), ('proj4_param', ''),"
        "   ('data_set_name', ''), ('copyright', '');"
        "INSERT INTO halvorine_layer VALUES (0, 'road/major'), (1, 'road/minor'), (2, 'building'), (3, 'water');"
        "COMMIT;";
    // Schema, global values and layer rows commit in a transaction of their own before the object
    // inserts begin.
    Check(sqlite3_exec(db, setUp, nullptr, nullptr, nullptr), aState);
    sqlite3_stmt* object = nullptr;
    sqlite3_stmt* attribute = nullptr;
    sqlite3_stmt* bounds = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO halvorine_object (layer_id, object_type, int_attrib, geometry) VALUES (?, ?, ?, ?)", -1, &object,
                             nullptr), aState);
    Check(sqlite3_prepare_v2(db, "INSERT INTO halvorine_attrib (id, attrib_name, attrib_value) VALUES (?, ?, ?)", -1, &attribute, nullptr),
          aState);
    Check(sqlite3_prepare_v2(db, "INSERT INTO halvorine_bounds (id, min_x, max_x, min_y, max_y) VALUES (?, ?, ?, ?, ?)", -1, &bounds,
                             nullptr), aState);
    // One transaction around all objects: without it each insert would be committed, and synced to
    // disk, on its own.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), aState);
    for (const Rows& row: aRows)
        {
        sqlite3_bind_int64(object, 1, row.layer);
        sqlite3_bind_int64(object, 2, row.type);
        sqlite3_bind_int64(object, 3, row.info);
        // SQLITE_STATIC asks SQLite not to copy the blob, which stays in aRows past the step and
        // reset.
        sqlite3_bind_blob(object, 4, row.geometry.data(), int(row.geometry.size()), SQLITE_STATIC);
        Check(sqlite3_step(object), aState);
        sqlite3_reset(object);
        // The object row goes in first because the id it gets, read here, keys the attribute and
        // bounds rows that follow.
        const int64_t id = sqlite3_last_insert_rowid(db);
        // Two attribute rows per object: the label under the name "$" and the reference under
        // "ref".
        for (const auto& [name, value]: { std::pair<const char*, const std::string*>("$", &row.label), { "ref", &row.ref } })
            {
            sqlite3_bind_int64(attribute, 1, id);
            sqlite3_bind_text(attribute, 2, name, -1, SQLITE_STATIC);
            sqlite3_bind_text(attribute, 3, value->data(), int(value->size()), SQLITE_STATIC);
            Check(sqlite3_step(attribute), aState);
            sqlite3_reset(attribute);
            }
        sqlite3_bind_int64(bounds, 1, id);
        // Columns follow the table's declared order, min_x, max_x, min_y, max_y, not the x and y
        // of one corner.
        sqlite3_bind_int64(bounds, 2, row.box.min.x);
        sqlite3_bind_int64(bounds, 3, row.box.max.x);
        sqlite3_bind_int64(bounds, 4, row.box.min.y);
        sqlite3_bind_int64(bounds, 5, row.box.max.y);
        Check(sqlite3_step(bounds), aState);
        sqlite3_reset(bounds);
        }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), aState);
    // Statements are finalised before the close, as sqlite3_close returns SQLITE_BUSY and leaves
    // the connection open while any remains.
    sqlite3_finalize(object);
    sqlite3_finalize(attribute);
    sqlite3_finalize(bounds);
    sqlite3_close(db);
    }

void InsertObjects(const std::string& aFile, const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    CWritableDataBaseParam param;
    param.fileName = String(aFile);
    // db is destroyed at the end of this function, inside the timed span, so whatever its
    // destruction does is counted.
    CSqliteDataBase db(nullptr, &param);
    db.InsertMapObjects(aObjects, false);
    }

void BM_SqliteMapBulkInsert(benchmark::State& state)
    {
    // Objects and rows are made before the loop and never timed.
    const std::vector<std::unique_ptr<MapObject>> objects = Objects(int(state.range(0)));
    const std::vector<Rows> rows = RowsOf(objects);
    const std::string oursFile = FileName("ours");
    const std::string loopFile = FileName("loop");
    double ours = 0, loop = 0;
    for (auto _: state)
        {
        // Removing both files before each pass makes every insert start from a new file.
        RemoveFile(oursFile);
        RemoveFile(loopFile);
        double start = Now();
        InsertObjects(oursFile, objects);
        ours += Now() - start;

        start = Now();
        InsertRows(loopFile, rows, state);
        loop += Now() - start;
        }
    RemoveFile(oursFile);
    RemoveFile(loopFile);
    // With 100000 objects in one iteration, 2.5e9 ns summed for ours gives ours_ns 25000 per
    // object.
    const double inserted = double(state.iterations()) * double(objects.size());
    state.counters["ours_ns"] = ours / inserted;
    state.counters["loop_ns"] = loop / inserted;
    state.counters["ours_to_loop_time"] = ours / loop;
    }
HALVORINE_BENCHMARK(BM_SqliteMapBulkInsert)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
