// Opens arbitrary bytes as an encrypted (or plain) map file through the block cache and reads all
// of it, then from a position the input chooses. Input: one byte choosing the key length (40
// means a plain file, whose bytes must read back unchanged), one byte for the slice start, eight
// bytes for a seek position, then the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/block_cache.h"
#include "core/result.h"

using namespace HalvorineCore;

namespace {

// Shared by every input, as an engine's cache is by every file: the descriptor numbers of the
// files come round again, and their blocks must not.
std::shared_ptr<FileBufferCache> TheCache()
    {
    static auto cache = std::make_shared<FileBufferCache>();
    return cache;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    constexpr size_t KPrefix = 10;
    if (size < KPrefix || size > (1 << 20))
        return 0;
    const unsigned keyLength = data[0] % 41;
    const unsigned sliceStart = data[1] % 64;
    uint64_t seek = 0;
    for (int i = 0; i < 8; i++)
        seek = (seek << 8) | data[2 + i];
    const uint8_t* file = data + KPrefix;
    const size_t fileSize = size - KPrefix;

    const int descriptor = memfd_create("halvorine_fuzz", 0);
    if (descriptor < 0)
        return 0;
    if (fileSize && write(descriptor, file, fileSize) != ssize_t(fileSize))
        {
        close(descriptor);
        return 0;
        }

    const bool plain = keyLength == 40;
    std::string key;
    for (unsigned i = 0; i < keyLength; i++)
        key.push_back(char('A' + i));
    std::string designation = ":" + std::to_string(descriptor);
    if (sliceStart)
        designation += "," + std::to_string(sliceStart);

    try
        {
        auto stream = NewInputStream(FilePolicy::KCached, TheCache(), String(designation.c_str()), plain ? nullptr : &key);
        std::vector<uint8_t> all;
        uint8_t piece[4096];
        unsigned got;
        do
            {
            stream->ReadBytes(piece, sizeof piece, got);
            all.insert(all.end(), piece, piece + got);
            }
        while (got > 0);
        if (plain)
            {
            const size_t expected = sliceStart <= fileSize ? fileSize - sliceStart : 0;
            if (all.size() != expected || (expected && std::memcmp(all.data(), file + sliceStart, expected) != 0))
                __builtin_trap();
            }
        const int64_t length = stream->StreamLength();
        if (length > 0)
            {
            stream->Seek(int64_t(seek % uint64_t(length)));
            stream->ReadBytes(piece, sizeof piece, got);
            }
        }
    catch (const Result&)
        {
        }
    close(descriptor);
    return 0;
    }
