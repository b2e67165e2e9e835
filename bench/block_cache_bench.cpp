// Random 4 KB reads from a 64 MB file that the block cache holds whole, next to pread of the same
// ranges of the same file (which the kernel's page cache then holds).

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/block_cache.h"

using namespace HalvorineCore;

namespace {

constexpr int64_t KFileSize = int64_t(64) << 20;
constexpr unsigned KReadSize = 4096;

// The file, made on first use and removed at exit.
class TemporaryFile
    {
    public:
    TemporaryFile()
        {
        const char* directory = std::getenv("TMPDIR");
        m_path = std::string(directory && *directory ? directory : "/tmp") + "/halvorine_block_cache_bench_XXXXXX";
        const int descriptor = mkstemp(m_path.data());
        if (descriptor < 0)
            std::abort();
        std::mt19937_64 random(1);
        std::vector<uint64_t> piece(1 << 16);
        for (int64_t written = 0; written < KFileSize; written += int64_t(piece.size() * sizeof(uint64_t)))
            {
            for (auto& word : piece)
                word = random();
            if (write(descriptor, piece.data(), piece.size() * sizeof(uint64_t)) != ssize_t(piece.size() * sizeof(uint64_t)))
                std::abort();
            }
        close(descriptor);
        }
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

    private:
    std::string m_path;
    };

const std::string& FilePath()
    {
    static TemporaryFile file;
    return file.Path();
    }

// The same offsets for both readers.
std::vector<int64_t> Offsets()
    {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> offset(0, KFileSize - KReadSize);
    std::vector<int64_t> offsets(1 << 16);
    for (auto& o : offsets)
        o = offset(random);
    return offsets;
    }

double g_cachedNanoseconds = 0;

double NanosecondsPerRead(std::chrono::steady_clock::time_point start, benchmark::State& state)
    {
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() ? elapsed.count() / double(state.iterations()) : 0;
    }

void BM_BlockCacheRandomRead(benchmark::State& state)
    {
    const std::vector<int64_t> offsets = Offsets();
    auto cache = std::make_shared<FileBufferCache>();
    auto stream = NewInputStream(FilePolicy::KCached, cache, String(FilePath().c_str()), nullptr);
    std::vector<uint8_t> buffer(KReadSize);
    unsigned got;
    // Warm: every block of the file in the cache.
    while (stream->Position() < KFileSize)
        {
        const uint8_t* chunk;
        stream->Read(chunk, got);
        }
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        {
        stream->Seek(offsets[i++ & (offsets.size() - 1)]);
        stream->ReadBytes(buffer.data(), KReadSize, got);
        benchmark::DoNotOptimize(buffer.data());
        }
    g_cachedNanoseconds = NanosecondsPerRead(start, state);
    state.SetBytesProcessed(int64_t(state.iterations()) * KReadSize);
    }

void BM_PreadRandomRead(benchmark::State& state)
    {
    const std::vector<int64_t> offsets = Offsets();
    const int descriptor = open(FilePath().c_str(), O_RDONLY);
    if (descriptor < 0)
        {
        state.SkipWithError("cannot open the file");
        return;
        }
    std::vector<uint8_t> buffer(KReadSize);
    for (int64_t offset = 0; offset < KFileSize; offset += 1 << 20)
        benchmark::DoNotOptimize(pread(descriptor, buffer.data(), KReadSize, offset));
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        {
        benchmark::DoNotOptimize(pread(descriptor, buffer.data(), KReadSize, offsets[i++ & (offsets.size() - 1)]));
        benchmark::DoNotOptimize(buffer.data());
        }
    const double preadNanoseconds = NanosecondsPerRead(start, state);
    state.SetBytesProcessed(int64_t(state.iterations()) * KReadSize);
    // Below 1 the cached stream is the faster; set when both ran in this process.
    if (g_cachedNanoseconds > 0 && preadNanoseconds > 0)
        state.counters["cached_to_pread_time"] = g_cachedNanoseconds / preadNanoseconds;
    close(descriptor);
    }

} // namespace

// Registered in this order so that the pread run can report the ratio.
HALVORINE_BENCHMARK(BM_BlockCacheRandomRead);
HALVORINE_BENCHMARK(BM_PreadRandomRead);
