// Exact look-ups in a map file's text index beside a binary search over a sorted array of the
// same keys, at 100,000 and 1,000,000 keys, in the same run. The keys are street-like names
// written into a map file's text index by the test writer; each look-up asks for a key that is
// there. The array runs first at each size; the index reports index_to_array_time (its time over
// the array's at the same size; below 1 the index is the faster) and, at the larger size, each
// side's growth over the smaller one (index_growth, array_growth).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/stream.h"
#include "core/string.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/mapfile/type1_text_index.h"
#include "support/map_file_writer.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KQueries = 10000;

/** Distinct lower-case names of two to five syllables, some with a street word or a number. */
std::vector<std::u16string> Keys(size_t aCount)
    {
    static const char* const syllables[] = { "al", "ber", "cor", "dan", "el", "fen", "gar", "hal", "in", "kor", "lin", "mar", "nor",
                                             "or", "pen", "quin", "ros", "sel", "tor", "ul", "ven", "wil", "yor", "zan" };
    static const char* const words[] = { "", " street", " road", " lane", " way", " close", " avenue" };
    std::mt19937 random(static_cast<uint32_t>(aCount));
    std::vector<std::u16string> keys;
    keys.reserve(aCount);
    std::u16string key;
    while (keys.size() < aCount)
        {
        key.clear();
        const unsigned count = 2 + random() % 4;
        for (unsigned s = 0; s < count; s++)
            for (const char* c = syllables[random() % 24]; *c; c++)
                key += char16_t(*c);
        for (const char* c = words[random() % 7]; *c; c++)
            key += char16_t(*c);
        if (random() % 4 == 0)
            for (char c: " " + std::to_string(random() % 200))
                key += char16_t(c);
        keys.push_back(key);
        }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    while (keys.size() < aCount)
        keys.push_back(keys[keys.size() % 1000] + u" " + std::u16string(1, char16_t(u'a' + keys.size() % 26)) + char16_t(u'0' + keys.size() % 10));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
    }

/** The keys, a map file indexing them (key i names id i + 1) and the look-ups to make. */
struct TData
    {
    std::vector<std::u16string> keys;
    std::vector<uint8_t> file;
    std::vector<size_t> queries;
    };

const TData& Data(size_t aCount)
    {
    static std::map<size_t, TData> data;
    TData& d = data[aCount];
    if (d.keys.empty())
        {
        d.keys = Keys(aCount);
        MapFileDescription map;
        map.layers.emplace_back("road", std::vector<MapFileObject> { MapFileObject::Point(1, 2) });
        MapFileTextIndex& index = map.textIndex.emplace();
        index.entries.reserve(d.keys.size());
        for (size_t i = 0; i < d.keys.size(); i++)
            index.entries.push_back({ 0, 0, d.keys[i], std::nullopt, { MapFileObjectRef::Id(i + 1) } });
        d.file = WriteMapFile(map).bytes;
        std::mt19937 random(42);
        for (size_t q = 0; q < KQueries; q++)
            d.queries.push_back(random() % d.keys.size());
        }
    return d;
    }

std::map<size_t, double> TheArrayNanoseconds;
std::map<size_t, double> TheIndexNanoseconds;

double Nanoseconds(std::chrono::steady_clock::duration aDuration)
    {
    return std::chrono::duration<double, std::nano>(aDuration).count();
    }

void BM_SortedArrayLookUp(benchmark::State& aState)
    {
    const size_t count = size_t(aState.range(0));
    const TData& data = Data(count);
    std::vector<String> queries;
    for (size_t q: data.queries)
        queries.emplace_back(data.keys[q].c_str());
    size_t next = 0;
    bool lost = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _: aState)
        {
        const String& query = queries[next++ % queries.size()];
        const std::u16string_view text(reinterpret_cast<const char16_t*>(query.Data()), query.Length());
        const auto found = std::lower_bound(data.keys.begin(), data.keys.end(), text,
                                            [](const std::u16string& aKey, std::u16string_view aText) { return std::u16string_view(aKey) < aText; });
        const uint64_t id = found != data.keys.end() && *found == text ? uint64_t(found - data.keys.begin()) + 1 : 0;
        benchmark::DoNotOptimize(id);
        lost |= id == 0;
        }
    const double nanoseconds = Nanoseconds(std::chrono::steady_clock::now() - start) / double(aState.iterations());
    if (lost)
        aState.SkipWithError("a key was not found");
    TheArrayNanoseconds[count] = nanoseconds;
    if (TheArrayNanoseconds.count(count / 10))
        aState.counters["array_growth"] = nanoseconds / TheArrayNanoseconds[count / 10];
    }
HALVORINE_BENCHMARK(BM_SortedArrayLookUp)->Arg(100000)->Arg(1000000)->MinTime(2);

void BM_TextIndexLookUp(benchmark::State& aState)
    {
    const size_t count = size_t(aState.range(0));
    const TData& data = Data(count);
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(data.file.data(), int64_t(data.file.size())));
    CType1TextIndex& index = *db.TextIndex();
    std::vector<String> queries;
    for (size_t q: data.queries)
        queries.emplace_back(data.keys[q].c_str());
    size_t next = 0;
    bool lost = false;
    uint64_t id = 0;
    const std::function<void(uint64_t)> take = [&id](uint64_t aId) { id = aId; };
    const auto start = std::chrono::steady_clock::now();
    for (auto _: aState)
        {
        const size_t q = next++ % queries.size();
        id = 0;
        index.FindObjectIds(take, queries[q], StringMatchMethod::Exact, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(id);
        lost |= id != data.queries[q] + 1;
        }
    const double nanoseconds = Nanoseconds(std::chrono::steady_clock::now() - start) / double(aState.iterations());
    if (lost)
        aState.SkipWithError("a key was not found");
    TheIndexNanoseconds[count] = nanoseconds;
    if (TheArrayNanoseconds.count(count))
        aState.counters["index_to_array_time"] = nanoseconds / TheArrayNanoseconds[count];
    if (TheIndexNanoseconds.count(count / 10))
        aState.counters["index_growth"] = nanoseconds / TheIndexNanoseconds[count / 10];
    }
HALVORINE_BENCHMARK(BM_TextIndexLookUp)->Arg(100000)->Arg(1000000)->MinTime(2);

} // namespace
