#include "core/block_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "core/encryption.h"
#include "core/result.h"

namespace HalvorineCore {

namespace {

/*
An encrypted file or slice:
  0   4   "HVCI" or "HvCi"
  4   4   "Twof"
  8   8   HVCI: the plain length, big-endian 64 bits
  8   4   HvCi: the plain length, big-endian 32 bits
  12  4   HvCi: the big-endian value 16
  16  16  the first chaining value
  32      the plain data padded to whole cipher blocks, enciphered as one chain
Plain block n lies enciphered from 32 + n * 65536 on; its chaining value is the 16 bytes before it.
*/
constexpr unsigned KEncryptedHeaderSize = 32;
constexpr unsigned KCipherBlockLength = 16;
// The ciphertext of a plain length above this could not fit in a file of signed 64-bit size.
constexpr uint64_t KMaxEncryptedLength = uint64_t(INT64_MAX) - KEncryptedHeaderSize - KCipherBlockLength;

constexpr unsigned KSimpleFileBufferSize = 65536;

// Where an empty chunk points.
constexpr uint8_t KNoData = 0;

uint32_t ReadBigEndian32(const uint8_t* p)
    {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

uint64_t ReadBigEndian64(const uint8_t* p)
    {
    return (uint64_t(ReadBigEndian32(p)) << 32) | ReadBigEndian32(p + 4);
    }

// Reads count bytes at a position of the slice; fewer only when the file ends first.
unsigned ReadAt(BinaryInputFile& file, int64_t position, uint8_t* buffer, unsigned count)
    {
    file.Seek(position);
    unsigned done = 0;
    while (done < count)
        {
        const unsigned n = file.Read(buffer + done, count - done);
        if (n == 0)
            break;
        done += n;
        }
    return done;
    }

} // namespace

FileBuffer::FileBuffer(BinaryInputFile& file, int64_t blockIndex, int64_t length, const Encryption* encryption)
    {
    if (blockIndex < 0 || length <= 0 || blockIndex > (length - 1) / KFileBlockSize)
        throw Result(KErrorInvalidParameter);
    m_start = blockIndex * KFileBlockSize;
    const unsigned size = unsigned(std::min(KFileBlockSize, length - m_start));
    m_end = m_start + size;

    if (!encryption)
        {
        m_data.resize(size);
        unsigned got;
        try
            {
            got = ReadAt(file, m_start, m_data.data(), size);
            }
        catch (const Result&)
            {
            throw Result(KErrorIo);
            }
        // Only the last block may meet the end of a file that shrank since it was opened.
        if (got < size && m_end < length)
            throw Result(KErrorIo);
        return;
        }

    const unsigned blockLength = encryption->BlockLength();
    const unsigned padded = (size + blockLength - 1) / blockLength * blockLength;
    m_data.resize(padded);
    uint8_t chain[KMaxEncryptionBlockLength];
    try
        {
        if (ReadAt(file, m_start + KEncryptedHeaderSize - blockLength, chain, blockLength) < blockLength ||
            ReadAt(file, m_start + KEncryptedHeaderSize, m_data.data(), padded) < padded)
            throw Result(KErrorIo);
        }
    catch (const Result&)
        {
        throw Result(KErrorIo);
        }
    encryption->DecryptBlocks(m_data.data(), m_data.data(), chain, padded / blockLength);
    m_data.resize(size);
    }

FileBufferCache::FileBufferCache():
    m_cache(KFileBufferCacheCapacity)
    {
    }

std::shared_ptr<FileBuffer> FileBufferCache::Buffer(BinaryInputFile& file, int64_t position, int64_t length, const Encryption* encryption)
    {
    if (position < 0)
        throw Result(KErrorInvalidParameter);
    std::lock_guard<std::mutex> lock(m_mutex);
    const FileBufferCacheKey key { file.Descriptor(), file.Start(), position / KFileBlockSize };
    std::shared_ptr<FileBuffer> buffer;
    if (m_cache.get(key, buffer))
        return buffer;
    buffer = std::make_shared<FileBuffer>(file, key.blockIndex, length, encryption);
    m_cache.put(key, buffer);
    return buffer;
    }

void FileBufferCache::DeleteBuffersForFile(int descriptor)
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cache.remove_if([descriptor](const FileBufferCacheKey& key) { return key.descriptor == descriptor; });
    }

size_t FileBufferCache::Size()
    {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cache.size();
    }

BufferedFile::BufferedFile(std::shared_ptr<FileBufferCache> cache, const std::string& designation, const std::string* key):
    m_cache(cache ? std::move(cache) : std::make_shared<FileBufferCache>())
    {
    m_file.Open(FileParam(designation.c_str()));
    m_length = m_file.Length();
    if (key)
        {
        m_encryption = std::make_unique<CTwofishEncryption>();
        m_encryption->SetKey(reinterpret_cast<const uint8_t*>(key->data()), unsigned(std::min<size_t>(key->size(), UINT_MAX)));
        ReadHeader();
        }
    }

BufferedFile::~BufferedFile()
    {
    // The descriptor's number may be reused as soon as it is closed.
    if (m_file.Descriptor() >= 0)
        m_cache->DeleteBuffersForFile(m_file.Descriptor());
    }

void BufferedFile::ReadHeader()
    {
    uint8_t header[KEncryptedHeaderSize];
    if (ReadAt(m_file, 0, header, KEncryptedHeaderSize) < KEncryptedHeaderSize)
        throw Result(KErrorIo);
    if (std::memcmp(header + 4, "Twof", 4) != 0)
        throw Result(KErrorUnimplemented);
    if (std::memcmp(header, "HvCi", 4) == 0)
        {
        if (ReadBigEndian32(header + 12) != KCipherBlockLength)
            throw Result(KErrorUnimplemented);
        m_length = ReadBigEndian32(header + 8);
        }
    else if (std::memcmp(header, "HVCI", 4) == 0)
        {
        const uint64_t length = ReadBigEndian64(header + 8);
        if (length > KMaxEncryptedLength)
            throw Result(KErrorIo);
        m_length = int64_t(length);
        }
    else
        throw Result(KErrorUnimplemented);
    }

std::shared_ptr<FileBuffer> BufferedFile::Buffer(int64_t position)
    {
    return m_cache->Buffer(m_file, position, m_length, m_encryption.get());
    }

BufferedFileInputStream::BufferedFileInputStream(std::shared_ptr<FileBufferCache> cache, const std::string& designation, const std::string* key):
    m_name(designation),
    m_file(std::make_shared<BufferedFile>(std::move(cache), designation, key)),
    m_length(m_file->Length())
    {
    }

BufferedFileInputStream::BufferedFileInputStream(const BufferedFileInputStream& other):
    InputStream(),
    m_name(other.m_name),
    m_file(other.m_file),
    m_length(other.m_length)
    {
    SetFilePositionWidth(other.FilePositionWidth());
    }

BufferedFileInputStream::~BufferedFileInputStream() = default;

void BufferedFileInputStream::StreamRead(const uint8_t*& data, unsigned& length)
    {
    if (m_position >= m_length)
        {
        data = &KNoData;
        length = 0;
        return;
        }
    if (!m_buffer || m_position < m_buffer->Start() || m_position >= m_buffer->End())
        m_buffer = m_file->Buffer(m_position);
    data = m_buffer->Data() + (m_position - m_buffer->Start());
    length = unsigned(m_buffer->End() - m_position);
    m_position = m_buffer->End();
    }

void BufferedFileInputStream::StreamSeek(int64_t position)
    {
    if (position < 0)
        throw Result(KErrorInvalidParameter);
    if (position > m_length)
        throw Result(KErrorEndOfData);
    m_position = position;
    }

std::unique_ptr<InputStream> BufferedFileInputStream::Copy()
    {
    // Only what never changes after opening is read here: another thread may be reading this
    // stream, moving its block and position, while a copy of the map is made for a third.
    return std::unique_ptr<BufferedFileInputStream>(new BufferedFileInputStream(*this));
    }

std::unique_ptr<InputStream> NewInputStream(FilePolicy policy, std::shared_ptr<FileBufferCache> cache,
                                            const String& name, const std::string* key)
    {
    const std::string designation = name.CreateUtf8String();
    if (policy == FilePolicy::KPrivateCache)
        cache.reset();
    else if (!key)
        {
        if (policy == FilePolicy::KSimpleFile && FileParam(designation.c_str()).descriptor >= 0)
            policy = FilePolicy::KSharedCache;
        if (policy == FilePolicy::KMemoryMapped)
            return std::make_unique<MemoryMappedFileInputStream>(designation);
        if (policy == FilePolicy::KSimpleFile)
            return std::make_unique<SimpleFileInputStream>(designation, KSimpleFileBufferSize);
        }
    return std::make_unique<BufferedFileInputStream>(std::move(cache), designation, key);
    }

} // namespace HalvorineCore
