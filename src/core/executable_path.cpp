// The paths of the running executable and of the module holding a caller, from /proc.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file.h"
#include "core/result.h"

namespace {

constexpr size_t KPathCapacity = 4096;
constexpr int KModuleSearchAttempts = 5;

// A ZIP local file header: the signature "PK\3\4" (little-endian), the 16-bit name length 26
// bytes in, and the name right after the 30 fixed bytes.
constexpr uint32_t KLocalHeaderSignature = 0x04034b50;
constexpr size_t KLocalHeaderSize = 30;
constexpr size_t KNameLengthOffset = 26;

uint32_t Uint32LE(const uint8_t* p)
    {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

/** Copies a path out as both functions promise, and returns its length. */
int HandOut(const char* path, size_t length, char* out, int capacity, int* dirname_length)
    {
    if (out && capacity >= 0 && length <= size_t(capacity))
        {
        std::memcpy(out, path, length);
        if (dirname_length)
            {
            int slash = -1;
            for (size_t i = 0; i < length; i++)
                if (path[i] == '/')
                    slash = int(i);
            *dirname_length = slash;
            }
        }
    return int(length);
    }

bool EndsWithPackageExtension(const char* path, size_t length)
    {
    return length >= 5 && std::memcmp(path + length - 4, ".apk", 4) == 0;
    }

/**
Code run from inside an Android package is mapped from the package itself, at the offset of its
stored entry; the entry's local header is the last one before that offset. Appends "!/" and the
entry's name to path when it is found and fits. The offset comes from /proc, so the header and
the name must both lie inside the part of the file before it.
*/
void AppendPackageEntry(char* path, size_t& length, unsigned long long offset)
    {
    if (offset < KLocalHeaderSize)
        return;
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || status.st_size < 0 || offset > (unsigned long long)status.st_size)
        {
        close(descriptor);
        return;
        }
    const size_t size = size_t(offset);
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    close(descriptor);
    if (mapping == MAP_FAILED)
        return;

    const uint8_t* base = static_cast<const uint8_t*>(mapping);
    for (size_t header = size - KLocalHeaderSize; ; header--)
        {
        if (Uint32LE(base + header) == KLocalHeaderSignature)
            {
            const size_t nameLength = size_t(base[header + KNameLengthOffset]) | size_t(base[header + KNameLengthOffset + 1]) << 8;
            const size_t name = header + KLocalHeaderSize;
            if (nameLength <= size - name && length + 2 + nameLength <= KPathCapacity)
                {
                std::memcpy(path + length, "!/", 2);
                std::memcpy(path + length + 2, base + name, nameLength);
                length += 2 + nameLength;
                }
            break;
            }
        if (header == 0)
            break;
        }
    munmap(mapping, size);
    }

} // namespace

namespace HalvorineCore {

std::string ExecutablePath()
    {
    const int length = wai_getExecutablePath(nullptr, 0, nullptr);
    if (length < 0)
        throw Result(KErrorNotFound);
    std::string path(size_t(length), '\0');
    const int copied = wai_getExecutablePath(path.data(), length, nullptr);
    // The executable cannot be renamed under a running process without changing its path.
    if (copied < 0 || copied > length)
        throw Result(KErrorNotFound);
    path.resize(size_t(copied));
    return path;
    }

} // namespace HalvorineCore

extern "C" int wai_getExecutablePath(char* out, int capacity, int* dirname_length)
    {
    char resolved[PATH_MAX];
    if (!realpath("/proc/self/exe", resolved))
        return -1;
    return HandOut(resolved, std::strlen(resolved), out, capacity, dirname_length);
    }

extern "C" __attribute__((noinline)) int wai_getModulePath(char* out, int capacity, int* dirname_length)
    {
    const uintptr_t caller = reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));

    // The maps can change while they are read (a library loaded or unloaded), so a miss is retried.
    for (int attempt = 0; attempt < KModuleSearchAttempts; attempt++)
        {
        std::FILE* maps = std::fopen("/proc/self/maps", "re");
        if (!maps)
            return -1;

        char line[KPathCapacity];
        while (std::fgets(line, sizeof line, maps))
            {
            unsigned long long low, high, offset, inode;
            unsigned major, minor;
            char permissions[16];
            int pathStart = 0;
            if (std::sscanf(line, "%llx-%llx %15s %llx %x:%x %llu %n", &low, &high, permissions, &offset, &major, &minor, &inode, &pathStart) != 7 ||
                pathStart == 0)
                continue;
            // The path runs to the end of the line, spaces and all.
            char* mapped = line + pathStart;
            mapped[std::strcspn(mapped, "\n")] = '\0';
            if (!*mapped || caller < low || caller >= high)
                continue;

            char path[PATH_MAX > KPathCapacity ? PATH_MAX : KPathCapacity];
            if (!realpath(mapped, path))
                break;
            std::fclose(maps);
            size_t length = std::strlen(path);
            if (EndsWithPackageExtension(path, length))
                AppendPackageEntry(path, length, offset);
            return HandOut(path, length, out, capacity, dirname_length);
            }
        std::fclose(maps);
        }
    return -1;
    }
