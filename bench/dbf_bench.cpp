// Reading a 100,000-record dBASE table whole, as import rules do when a rule set joins one, next to
// shapelib's reader (libshp) opening the same file and fetching every field of every record as text.
// The table is written by shapelib itself, so neither side reads its own writer's output.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include "bench_guard.h"
#include "core/string.h"
#include "import/dbf.h"

using namespace HalvorineCore;

namespace {

// KRecords is also used as the item count for each full read.
constexpr int KRecords = 100000;

// The table, made on first use and removed at exit.
class DbfTable
    {
    public:
    DbfTable()
        {
        char folder[] = "/tmp/halvorine_dbf_bench_XXXXXX";
        // If no temporary folder can be made, the benchmark cannot run at all, so it aborts.
        if (!mkdtemp(folder))
            std::abort();
        m_folder = folder;
        m_path = m_folder + "/places.dbf";
        DBFHandle table = DBFCreate(m_path.c_str());
        if (!table)
            std::abort();
        DBFAddField(table, "NAME", FTString, 32, 0);
        DBFAddField(table, "REGION", FTString, 8, 0);
        DBFAddField(table, "POP", FTInteger, 10, 0);
        DBFAddField(table, "AREA", FTDouble, 12, 3);
        for (int i = 0; i < KRecords; i++)
            {
            DBFWriteStringAttribute(table, i, 0, ("Place number " + std::to_string(i)).c_str());
            // 7919 shares no factor with 5000, so each block of 5000 records uses every key R0 to
            // R4999 once, and each key appears 20 times. For example, i = 1 gives R2919.
            DBFWriteStringAttribute(table, i, 1, ("R" + std::to_string((i * 7919) % 5000)).c_str());
            DBFWriteIntegerAttribute(table, i, 2, i * 37);
            DBFWriteDoubleAttribute(table, i, 3, i * 0.125);
            }
        // The table is closed before any reader opens it.
        DBFClose(table);
        }
    // For the static table this runs at program exit. The file is removed first because rmdir only
    // deletes an empty folder.
    ~DbfTable()
        {
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
        }
    const std::string& Path() const { return m_path; }

    private:
    std::string m_folder;
    std::string m_path;
    };

const DbfTable& Table()
    {
    // The table is written on the first call only, and every later benchmark reuses it.
    static const DbfTable table;
    return table;
    }

void BM_DbfReadWhole(benchmark::State& aState)
    {
    const String path(Table().Path());
    for (auto _: aState)
        {
        // Constructing CDbf inside the loop makes each iteration a read of the whole table.
        CDbf table(path, String("t:"), String("REGION"), String(), 0);
        benchmark::DoNotOptimize(table.RecordCount(String("*")));
        }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KRecords);
    }

void BM_DbfReadWholeShapelib(benchmark::State& aState)
    {
    for (auto _: aState)
        {
        // The file is opened in each iteration so that shapelib's time includes opening, as CDbf's
        // does.
        DBFHandle table = DBFOpen(Table().Path().c_str(), "rb");
        if (!table)
            {
            aState.SkipWithError("shapelib could not open the table");
            return;
            }
        const int fields = DBFGetFieldCount(table);
        size_t bytes = 0;
        for (int i = 0; i < DBFGetRecordCount(table); i++)
            for (int f = 0; f < fields; f++)
                if (!DBFIsAttributeNULL(table, i, f))
                    bytes += std::string(DBFReadStringAttribute(table, i, f)).size();
        DBFClose(table);
        benchmark::DoNotOptimize(bytes);
        }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KRecords);
    }

void BM_DbfLookupByKey(benchmark::State& aState)
    {
    // The table is read once, outside the loop, so only the lookups are timed.
    CDbf table(String(Table().Path()), String("t:"), String("REGION"), String(), 0);
    int i = 0;
    for (auto _: aState)
        {
        // 131 shares no factor with 5000, so every existing key is looked up once in every 5000
        // iterations. For example, i = 2 gives R262.
        const String key("R" + std::to_string((i++ * 131) % 5000));
        benchmark::DoNotOptimize(table.Find(key, String("t:NAME"), 0));
        }
    }

} // namespace

HALVORINE_BENCHMARK(BM_DbfReadWhole)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_DbfReadWholeShapelib)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_DbfLookupByKey);
