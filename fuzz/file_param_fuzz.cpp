// Feeds arbitrary designations to the designation parser, then applies the slice each one names
// to a small file of known bytes through both the buffered reader and the memory map: whatever the
// numbers, both must agree on failure or deliver exactly the bytes of the slice.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/file.h"
#include "core/result.h"

using namespace HalvorineCore;

namespace {

constexpr size_t KFileSize = 3000;

struct Fixture
    {
    Fixture()
        {
        for (size_t i = 0; i < KFileSize; i++)
            bytes[i] = uint8_t(i * 7 + (i >> 8));
        char path[] = "/tmp/halvorine-file-fuzz-XXXXXX";
        const int descriptor = mkstemp(path);
        if (descriptor < 0 || write(descriptor, bytes, KFileSize) != ssize_t(KFileSize))
            std::abort();
        name = path;
        this->descriptor = descriptor;
        }
    ~Fixture()
        {
        close(descriptor);
        unlink(name.c_str());
        }

    uint8_t bytes[KFileSize];
    std::string name;
    int descriptor;
    };

const Fixture& TheFixture()
    {
    static const Fixture fixture;
    return fixture;
    }

/** The code thrown while reading the whole slice, or 0 with the bytes in out. */
template<class Stream> uint32_t ReadAll(const std::string& designation, std::vector<uint8_t>& out)
    {
    try
        {
        Stream stream(designation);
        while (!stream.StreamEnd())
            {
            const uint8_t* data;
            unsigned length;
            stream.StreamRead(data, length);
            if (length == 0)
                break;
            out.insert(out.end(), data, data + length);
            }
        return 0;
        }
    catch (const Result& result)
        {
        return result;
        }
    }

struct Buffered: SimpleFileInputStream
    {
    explicit Buffered(const std::string& designation): SimpleFileInputStream(designation, 0) { }
    };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 256)
        return 0;
    const std::string designation(reinterpret_cast<const char*>(data), size);

    int descriptor;
    int64_t start, length;
    try
        {
        const FileParam param(designation.c_str());
        if ((param.descriptor == -1) == param.name.empty())
            __builtin_trap();
        descriptor = param.descriptor;
        start = param.start;
        length = param.length;
        }
    catch (const Result& result)
        {
        if (result != KErrorInvalidParameter)
            __builtin_trap();
        return 0;
        }
    // Designations name files and descriptors of the machine; only the parsed slice is applied,
    // to our own file, named by path or by descriptor as the input was.
    const Fixture& fixture = TheFixture();
    const std::string source = descriptor >= 0 ? ":" + std::to_string(fixture.descriptor) : fixture.name;
    const std::string slice = source + "," + std::to_string(start) + "," + std::to_string(length);
    std::vector<uint8_t> buffered, mapped;
    const uint32_t bufferedCode = ReadAll<Buffered>(slice, buffered);
    const uint32_t mappedCode = ReadAll<MemoryMappedFileInputStream>(slice, mapped);
    if (bufferedCode != mappedCode || (bufferedCode != KErrorNone && bufferedCode != KErrorInvalidParameter))
        __builtin_trap();
    if (bufferedCode)
        return 0;

    const int64_t end = length == KToEndOfFile ? int64_t(KFileSize) : start + length;
    if (start < 0 || end > int64_t(KFileSize) || buffered != mapped
        || buffered.size() != size_t(end - start)
        || (!buffered.empty() && std::memcmp(buffered.data(), fixture.bytes + start, buffered.size()) != 0))
        __builtin_trap();
    return 0;
    }
