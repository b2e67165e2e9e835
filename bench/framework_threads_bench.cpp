// Serving map-server queries (Framework::HandleQuery: tiles, text searches, metadata) from the
// examples' world map (Natural Earth, saved as an SQLite map) by N workers at once, N from 1 to 6:
// N framework copies on N threads beside N processes forked from the same framework, each making
// its copy as a thread does and serving on a thread of its own, not its main one: glibc's main heap
// gives large freed blocks back to the system and faults them in again at the next query, which
// made a process serving on its main thread take 2.4 times a thread's time for the same queries.
// Every worker answers the same list of queries the same number of times and checks each answer
// against the one that a single framework gave before. Each benchmark reports queries_per_second
// (all workers together) and scaling, its rate over one worker's of the same kind; the threads also
// report threads_to_processes, their rate over that of as many processes (the processes run
// first). On a machine with fewer free cores than workers the figures say more about the machine
// than about the engine.
//
// Needs tests/data/naturalearth (scripts/install-deps.sh), python3 with pyshp and PROJ's cs2cs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_guard.h"
#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "map_views.h"
#include "mapdata/database/query_param.h"

using namespace HalvorineCore;

namespace {

constexpr int KMaxWorkers = 6;
// Each worker answers the list this many times per measurement.
constexpr int KRounds = 40;

struct TQuery
    {
    std::string query;
    std::string body;
    };

/** The map file in a folder of its own, which goes with it (child processes leave through _exit). */
struct TServed
    {
    ~TServed()
        {
        framework.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        }

    std::filesystem::path folder;
    std::string file;
    std::unique_ptr<Framework> framework;
    std::vector<TQuery> queries;
    std::vector<std::string> answers;
    };

std::string FindBody(const char* aText, const char* aLayer)
    {
    FindTextParam param;
    param.text = String(aText);
    if (*aLayer)
        param.layers = { String(aLayer) };
    MemoryOutputStream stream;
    param.Write(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
    }

std::unique_ptr<Framework> OpenFramework(const std::string& aFile)
    {
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = Framework::New(result, String(aFile.c_str()), String(), String(), 256, 256, nullptr);
    if (!framework)
        throw result;
    return framework;
    }

std::unique_ptr<Framework> CopyOf(const Framework& aFramework)
    {
    Result result = KErrorNone;
    std::unique_ptr<Framework> copy = aFramework.Copy(result, false, false);
    if (!copy)
        throw result;
    return copy;
    }

const TServed& Served()
    {
    static TServed served;
    if (served.framework)
        return served;
    served.folder = std::filesystem::temp_directory_path() / ("halvorine_threads_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(served.folder);
    served.file = (served.folder / "world.sqlite").string();
    HalvorineBench::ToolMap("make_world_map.py")->Write(String(served.file.c_str()), FileType::KSqliteFile);
    std::unique_ptr<Framework> framework = OpenFramework(served.file);
    served.queries = { { "type=metadata", "" } };
    for (const char* tile: { "layer=boundary/major&zoom=4&x=8&y=5", "layer=place/major&zoom=2&x=1&y=1", "layer=place/major&zoom=3&x=4&y=3",
                             "layer=place/major&zoom=4&x=12&y=6" })
        served.queries.push_back({ std::string("type=tile&") + tile, "" });
    for (const auto& [text, layer]: { std::pair { "San", "place/major" }, std::pair { "Ber", "place/major" }, std::pair { "Rep", "boundary/major" } })
        served.queries.push_back({ "type=find", FindBody(text, layer) });
    served.answers.clear();
    for (const TQuery& query: served.queries)
        served.answers.push_back(framework->HandleQuery(query.query, query.body));
    served.framework = std::move(framework);
    return served;
    }

/** Answers the list KRounds times; false when an answer differs from the first framework's. */
bool Serve(Framework& aFramework, const TServed& aServed)
    {
    bool same = true;
    for (int round = 0; round < KRounds; round++)
        for (size_t i = 0; i < aServed.queries.size(); i++)
            same &= aFramework.HandleQuery(aServed.queries[i].query, aServed.queries[i].body) == aServed.answers[i];
    return same;
    }

/** The rates of one worker, and of N processes, for the ratios. */
double TheOneThreadRate = 0;
double TheOneProcessRate = 0;
double TheProcessRates[KMaxWorkers + 1] = { };

void Report(benchmark::State& aState, double aSeconds, double& aOneWorkerRate)
    {
    const int workers = int(aState.range(0));
    const double rate = double(workers) * KRounds * double(Served().queries.size()) * double(aState.iterations()) / aSeconds;
    if (workers == 1)
        aOneWorkerRate = rate;
    aState.counters["queries_per_second"] = rate;
    if (aOneWorkerRate > 0)
        aState.counters["scaling"] = rate / aOneWorkerRate;
    }

void BM_HandleQueryProcesses(benchmark::State& aState)
    {
    const TServed& served = Served();
    const int workers = int(aState.range(0));
    double seconds = 0;
    bool wrong = false;
    for (auto _: aState)
        {
        // Each child makes its copy of the framework as a thread does, says it is ready, waits for
        // the go (the pipe closing), serves and says whether every answer was right.
        int ready[2], go[2], done[2];
        if (pipe(ready) || pipe(go) || pipe(done))
            throw Result(KErrorGeneral);
        std::vector<pid_t> children;
        for (int i = 0; i < workers; i++)
            {
            const pid_t child = fork();
            if (child == 0)
                {
                close(go[1]);
                char byte = 0;
                try
                    {
                    const std::unique_ptr<Framework> framework = CopyOf(*served.framework);
                    if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 0)
                        _exit(2);
                    std::thread([&] { byte = Serve(*framework, served) ? 1 : 0; }).join();
                    }
                catch (...)
                    {
                    byte = 0;
                    }
                _exit(write(done[1], &byte, 1) == 1 ? 0 : 2);
                }
            children.push_back(child);
            }
        char byte = 0;
        for (int i = 0; i < workers; i++)
            wrong |= read(ready[0], &byte, 1) != 1;
        const auto start = std::chrono::steady_clock::now();
        close(go[1]);
        for (int i = 0; i < workers; i++)
            wrong |= read(done[0], &byte, 1) != 1 || byte != 1;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        aState.SetIterationTime(elapsed);
        for (const pid_t child: children)
            waitpid(child, nullptr, 0);
        for (const int end: { ready[0], ready[1], go[0], done[0], done[1] })
            close(end);
        }
    if (wrong)
        aState.SkipWithError("a process gave a different answer");
    Report(aState, seconds, TheOneProcessRate);
    TheProcessRates[workers] = aState.counters["queries_per_second"];
    }
HALVORINE_BENCHMARK(BM_HandleQueryProcesses)->DenseRange(1, KMaxWorkers)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HandleQueryThreads(benchmark::State& aState)
    {
    const TServed& served = Served();
    const int workers = int(aState.range(0));
    double seconds = 0;
    bool wrong = false;
    for (auto _: aState)
        {
        std::vector<std::unique_ptr<Framework>> copies;
        for (int i = 0; i < workers; i++)
            {
            copies.push_back(CopyOf(*served.framework));
            }
        std::vector<char> right(size_t(workers), 0);
        std::latch ready(workers + 1);
        std::latch go(1);
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; i++)
            threads.emplace_back([&, i]
                {
                ready.count_down();
                go.wait();
                right[size_t(i)] = Serve(*copies[size_t(i)], served);
                });
        ready.arrive_and_wait();
        const auto start = std::chrono::steady_clock::now();
        go.count_down();
        for (std::thread& thread: threads)
            thread.join();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        aState.SetIterationTime(elapsed);
        for (const char ok: right)
            wrong |= !ok;
        }
    if (wrong)
        aState.SkipWithError("a thread gave a different answer");
    Report(aState, seconds, TheOneThreadRate);
    if (TheProcessRates[workers] > 0)
        aState.counters["threads_to_processes"] = aState.counters["queries_per_second"] / TheProcessRates[workers];
    }
HALVORINE_BENCHMARK(BM_HandleQueryThreads)->DenseRange(1, KMaxWorkers)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
