// The block cache through which map files are read, the stream that reads through it, and the
// factory that picks a file stream by policy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/arc_cache.h"
#include "core/file.h"
#include "core/stream.h"

namespace HalvorineCore {

class CTwofishEncryption;
class Encryption;

/** Files are read, cached and deciphered in blocks of this many bytes of logical data. */
constexpr int64_t KFileBlockSize = 65536;
/** The blocks one cache holds: 64 MB. */
constexpr unsigned KFileBufferCacheCapacity = 1024;

/**
One cached block: the logical bytes start to end of a file. A plain block holds the file's bytes;
an encrypted one holds them deciphered.
*/
class FileBuffer
    {
    public:
    /**
    Reads (and with an encryption, deciphers) block blockIndex of a file whose logical length is
    length. A read that fails or ends early fails with KErrorIo, except that the last block of a plain
    file stays zero-filled beyond a premature end of the file.
    */
    FileBuffer(BinaryInputFile& file, int64_t blockIndex, int64_t length, const Encryption* encryption);

    int64_t Start() const { return m_start; }
    int64_t End() const { return m_end; }
    const uint8_t* Data() const { return m_data.data(); }

    private:
    int64_t m_start;
    int64_t m_end;
    std::vector<uint8_t> m_data;
    };

/**
A block's key: the descriptor, the slice start and the block index (the logical offset / 65536).
Each open file has a descriptor of its own; the slice start keeps two slices apart should they
ever share one.
*/
struct FileBufferCacheKey
    {
    int descriptor;
    int64_t start;
    int64_t blockIndex;

    bool operator==(const FileBufferCacheKey&) const = default;
    };

} // namespace HalvorineCore

template<> struct std::hash<HalvorineCore::FileBufferCacheKey>
    {
    size_t operator()(const HalvorineCore::FileBufferCacheKey& key) const noexcept
        {
        size_t h = std::hash<int64_t>()(key.blockIndex);
        h ^= std::hash<int64_t>()(key.start) + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2);
        return h ^ (size_t(unsigned(key.descriptor)) * 2);
        }
    };

namespace HalvorineCore {

/**
The blocks of all files read through it, under one mutex. The mutex is held while a missing block
is read and deciphered, so blocks load one at a time and each is read once while it stays cached.
Blocks are shared: one evicted stays valid for the streams that still hold it.
*/
class FileBufferCache
    {
    public:
    FileBufferCache();
    FileBufferCache(const FileBufferCache&) = delete;
    FileBufferCache& operator=(const FileBufferCache&) = delete;

    /** The block holding the logical position of a file of the given logical length. */
    std::shared_ptr<FileBuffer> Buffer(BinaryInputFile& file, int64_t position, int64_t length, const Encryption* encryption);
    /** Forgets every block of a descriptor, before it is closed and its number reused. */
    void DeleteBuffersForFile(int descriptor);
    /** The count of blocks held. */
    size_t Size();

    private:
    std::mutex m_mutex;
    ARCCache<FileBufferCacheKey, std::shared_ptr<FileBuffer>> m_cache;
    };

/**
An open file shared by a stream and its copies: a plain file or slice, or an encrypted one whose
header gives the logical length. Without a cache it makes a private one.
*/
class BufferedFile
    {
    public:
    /**
    With a key: a key of fewer than 8 bytes fails with KErrorEncryptionKeyTooShort and one of more than 32 with KErrorInvalidParameter; a
    header shorter than 32 bytes fails with KErrorIo, one of unknown form with KErrorUnimplemented.
    */
    BufferedFile(std::shared_ptr<FileBufferCache> cache, const std::string& designation, const std::string* key);
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile();

    /** The block holding a logical position. */
    std::shared_ptr<FileBuffer> Buffer(int64_t position);

    int64_t Length() const { return m_length; }
    int Descriptor() const { return m_file.Descriptor(); }
    const std::shared_ptr<FileBufferCache>& Cache() const { return m_cache; }

    private:
    void ReadHeader();

    BinaryInputFile m_file;
    int64_t m_length = 0;
    std::shared_ptr<FileBufferCache> m_cache;
    std::unique_ptr<CTwofishEncryption> m_encryption;
    };

/** Reads a file through the block cache, one block per chunk; at the end the chunk is empty. */
class BufferedFileInputStream: public InputStream
    {
    public:
    BufferedFileInputStream(std::shared_ptr<FileBufferCache> cache, const std::string& designation, const std::string* key);
    ~BufferedFileInputStream() override;

    void StreamRead(const uint8_t*& data, unsigned& length) override;
    bool StreamEnd() const override { return m_position >= m_length; }
    /** A negative position fails with KErrorInvalidParameter, one beyond the end with KErrorEndOfData. */
    void StreamSeek(int64_t position) override;
    int64_t StreamPosition() override { return m_position; }
    /**
    Shares the file, positioned at 0. Safe while another thread reads this stream: the copy takes
    nothing that reading changes, and its first read takes its block from the cache.
    */
    std::unique_ptr<InputStream> Copy() override;
    int64_t StreamLength() override { return m_length; }
    std::string StreamName() const override { return m_name; }

    const std::shared_ptr<BufferedFile>& File() const { return m_file; }

    private:
    BufferedFileInputStream(const BufferedFileInputStream& other);

    std::string m_name;
    std::shared_ptr<BufferedFile> m_file;
    std::shared_ptr<FileBuffer> m_buffer;
    int64_t m_position = 0;
    int64_t m_length = 0;
    };

/** How NewInputStream opens a file. Any other value behaves as KCached. */
enum class FilePolicy
    {
    KCached = 0,                // the block cache passed in
    KPrivateCache = 1,          // the block cache, a private one
    KSharedCache = 2,           // as KCached
    KMemoryMapped = 3,          // MemoryMappedFileInputStream
    KSimpleFile = 4             // SimpleFileInputStream with a 64 KB buffer; a descriptor as KSharedCache
    };

/**
A new stream over a file designation. A key (its bytes, any values; null for a plain file) always
gives the block-cached stream, which deciphers the file.
*/
std::unique_ptr<InputStream> NewInputStream(FilePolicy policy, std::shared_ptr<FileBufferCache> cache,
                                            const String& name, const std::string* key);

} // namespace HalvorineCore
