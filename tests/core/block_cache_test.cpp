/*
 * Checks a block cache that sits behind file input streams. Streams come from NewInputStream with
 * a shared FileBufferCache and read files in 65536-byte blocks. Each test checks both the bytes
 * read back and how many blocks the cache holds afterwards. The fixture writes temporary files and
 * deletes them when the test ends. Open takes a designation: a path, a path with a ",offset" or
 * ",offset,length" suffix, or ":" and a descriptor number, plus an optional key and policy. The
 * cases cover block edges, empty and shrunken files, descriptor reuse, slices, copies read on
 * several threads, which stream class each policy yields, and encrypted files with their open
 * errors.
 */
#include "core/block_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "support/encrypted_file.h"
#include "support/random_bytes.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::EncryptedHeader;
using HalvorineTest::EncryptFile;
using HalvorineTest::RandomBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// Everything from the current position to the end, through the byte readers. Memory-mapped
// streams fail when asked for more, so it asks for no more than the length says.
Bytes ReadRest(InputStream& stream)
    {
    Bytes all;
    uint8_t piece[1000];
    unsigned got;
    // The remaining length is taken once, then reduced by what each read delivers. With a length
    // of 200000 and position 0, this takes 200 reads of 1000 bytes.
    for (int64_t left = stream.StreamLength() - stream.Position(); left > 0; left -= got)
        {
        // The request is capped both by the buffer and by what is left, so a stream is never asked
        // for bytes past its end.
        stream.ReadBytes(piece, unsigned(std::min<int64_t>(left, sizeof piece)), got);
        all.insert(all.end(), piece, piece + got);
        // A read that delivers nothing ends the loop, so a stream that stops short cannot make it
        // spin forever.
        if (got == 0)
            break;
        }
    return all;
    }

class BlockCacheTest: public ::testing::Test
    {
    protected:
    // The files are removed only at teardown, so streams opened on them stay usable for the whole
    // test.
    ~BlockCacheTest() override
        {
        for (const auto& path : m_paths)
            std::remove(path.c_str());
        }

    std::string Write(const Bytes& data)
        {
        // The file's index is its position in m_paths before the push, so every Write in one test
        // gets a new name.
        std::string path = ::testing::TempDir() + "halvorine_block_cache_" + std::to_string(getpid()) + "_" +
                           std::to_string(m_paths.size());
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(file);
        // An empty vector writes nothing and leaves a zero-length file.
        if (!data.empty())
            {
            EXPECT_EQ(std::fwrite(data.data(), 1, data.size(), file), data.size());
            }
        std::fclose(file);
        m_paths.push_back(path);
        return path;
        }

    static std::unique_ptr<InputStream> Open(const std::string& designation, std::shared_ptr<FileBufferCache> cache,
                                             const std::string* key = nullptr, FilePolicy policy = FilePolicy::KCached)
        {
        // A null key opens the file as plain data. The default policy is the cached, buffered one.
        return NewInputStream(policy, std::move(cache), String(designation.c_str()), key);
        }

    // Each test starts with an empty cache, so its block counts see only that test's reads.
    std::shared_ptr<FileBufferCache> m_cache = std::make_shared<FileBufferCache>();
    std::vector<std::string> m_paths;
    };

// This is a reference cast, so it throws std::bad_cast if the stream is not buffered.
BufferedFileInputStream& Buffered(InputStream& stream) { return dynamic_cast<BufferedFileInputStream&>(stream); }

} // namespace

TEST_F(BlockCacheTest, ReadsFileAcrossBlocks)
    {
    const Bytes data = RandomBytes(200000, 1);
    auto stream = Open(Write(data), m_cache);
    EXPECT_EQ(stream->StreamLength(), 200000);
    EXPECT_EQ(ReadRest(*stream), data);
    EXPECT_TRUE(stream->StreamEnd());
    // 200000 bytes take four blocks: three full ones of 65536 bytes, then 3392 bytes in the last.
    EXPECT_EQ(m_cache->Size(), 4u);

    // A value straddling two blocks is assembled from both.
    stream->Seek(65534);
    // The expected value is big-endian. Bytes 65534 and 65535 lie in block 0, and bytes 65536 and
    // 65537 lie in block 1.
    const uint32_t expected = (uint32_t(data[65534]) << 24) | (uint32_t(data[65535]) << 16) | (uint32_t(data[65536]) << 8) | data[65537];
    EXPECT_EQ(stream->ReadUint32(), expected);
    // Byte 131071 ends block 1 and byte 131072 starts block 2, so these two single-byte reads
    // cross a block edge.
    stream->Seek(131071);
    EXPECT_EQ(stream->ReadUint8(), data[131071]);
    EXPECT_EQ(stream->ReadUint8(), data[131072]);
    EXPECT_EQ(stream->StreamName(), m_paths[0]);
    }

TEST_F(BlockCacheTest, LastBlockOfOneByte)
    {
    // 65537 bytes make one full block plus a second block that holds a single byte.
    const Bytes data = RandomBytes(65537, 2);
    auto stream = Open(Write(data), m_cache);
    stream->StreamSeek(65536);
    const uint8_t* chunk;
    unsigned length;
    stream->StreamRead(chunk, length);
    ASSERT_EQ(length, 1u);
    EXPECT_EQ(chunk[0], data[65536]);
    EXPECT_TRUE(stream->StreamEnd());
    // At the end, StreamRead gives a zero length rather than an error.
    stream->StreamRead(chunk, length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(stream->StreamPosition(), 65537);

    // Seeking to the length itself (65537) is allowed, but one byte past it is end of data. A
    // negative position is an invalid parameter.
    EXPECT_EQ(ResultOf([&] { stream->StreamSeek(65538); }), KErrorEndOfData);
    EXPECT_EQ(ResultOf([&] { stream->StreamSeek(-1); }), KErrorInvalidParameter);
    stream->Seek(65536);
    EXPECT_EQ(stream->ReadUint8(), data[65536]);
    }

TEST_F(BlockCacheTest, EmptyFile)
    {
    auto stream = Open(Write({ }), m_cache);
    EXPECT_EQ(stream->StreamLength(), 0);
    EXPECT_TRUE(stream->StreamEnd());
    EXPECT_TRUE(ReadRest(*stream).empty());
    // An empty file never loads a block, so the cache stays empty.
    EXPECT_EQ(m_cache->Size(), 0u);
    }

// A file closed while its blocks are cached: the next file to get its descriptor number must not
// see them.
TEST_F(BlockCacheTest, ReusedDescriptorReadsItsOwnData)
    {
    const Bytes first = RandomBytes(70000, 3);
    const Bytes second = RandomBytes(70000, 4);
    const std::string firstPath = Write(first);
    const std::string secondPath = Write(second);

    auto stream = Open(firstPath, m_cache);
    // The descriptor number is recorded so the second open can be shown to reuse it.
    const int descriptor = Buffered(*stream).File()->Descriptor();
    EXPECT_EQ(ReadRest(*stream), first);
    // 70000 bytes span two blocks.
    EXPECT_EQ(m_cache->Size(), 2u);
    // Destroying the stream evicts its blocks from the shared cache.
    stream.reset();
    EXPECT_EQ(m_cache->Size(), 0u);

    stream = Open(secondPath, m_cache);
    // POSIX open returns the lowest free descriptor, so the second file is expected to get the
    // same number. The test means nothing if it does not.
    ASSERT_EQ(Buffered(*stream).File()->Descriptor(), descriptor);
    EXPECT_EQ(ReadRest(*stream), second);
    }

TEST_F(BlockCacheTest, SlicesOfOneFileReadTheirOwnData)
    {
    const Bytes data = RandomBytes(300000, 5);
    const std::string path = Write(data);
    auto whole = Open(path, m_cache);
    // ",4096" starts a slice at that offset and runs it to the file's end. ",65536,100000" also
    // gives the slice a length.
    auto tail = Open(path + ",4096", m_cache);
    auto middle = Open(path + ",65536,100000", m_cache);
    EXPECT_EQ(tail->StreamLength(), 300000 - 4096);
    EXPECT_EQ(middle->StreamLength(), 100000);
    // Interleave the reads so that blocks of all three are cached together.
    EXPECT_EQ(whole->ReadUint8(), data[0]);
    EXPECT_EQ(tail->ReadUint8(), data[4096]);
    EXPECT_EQ(middle->ReadUint8(), data[65536]);
    // The middle slice has already yielded the byte at 65536, so the rest runs from 65537 up to
    // 65536 + 100000.
    EXPECT_EQ(ReadRest(*middle), Bytes(data.begin() + 65537, data.begin() + 165536));
    EXPECT_EQ(ReadRest(*tail), Bytes(data.begin() + 4097, data.end()));
    EXPECT_EQ(ReadRest(*whole), Bytes(data.begin() + 1, data.end()));
    }

TEST_F(BlockCacheTest, CopySharesTheFileAndStartsAtZero)
    {
    const Bytes data = RandomBytes(150000, 6);
    auto stream = Open(Write(data), m_cache);
    stream->Seek(70000);
    EXPECT_EQ(stream->ReadUint8(), data[70000]);
    // The copy shares the File object but not the position: it starts at 0 whatever the original
    // has read.
    auto copy = stream->Copy();
    EXPECT_EQ(Buffered(*copy).File(), Buffered(*stream).File());
    EXPECT_EQ(copy->Position(), 0);
    EXPECT_EQ(copy->StreamLength(), 150000);
    EXPECT_EQ(ReadRest(*copy), data);
    // Reads through the copy leave the original's position where it was.
    EXPECT_EQ(stream->ReadUint8(), data[70001]);

    // A copy made inside the first chunk starts inside it.
    stream->Seek(0);
    EXPECT_EQ(stream->ReadUint16(), (data[0] << 8) | data[1]);
    // The original is now at position 2, still inside its first chunk.
    copy = stream->Copy();
    EXPECT_EQ(copy->Position(), 0);
    EXPECT_EQ(ReadRest(*copy), data);

    // The file stays open while a copy needs it.
    stream.reset();
    copy->Seek(140000);
    EXPECT_EQ(copy->ReadUint8(), data[140000]);
    }

TEST_F(BlockCacheTest, CopiesOnTwoThreadsReadABlockOnce)
    {
    const Bytes data = RandomBytes(300000, 7);
    auto stream = Open(Write(data), m_cache);
    // The race is repeated to give it a chance to show. Each round uses a fresh cache and stream,
    // so block 3 starts uncached.
    for (int round = 0; round < 20; round++)
        {
        m_cache = std::make_shared<FileBufferCache>();
        stream = Open(m_paths[0], m_cache);
        std::unique_ptr<InputStream> copies[2] = { stream->Copy(), stream->Copy() };
        const uint8_t* chunks[2] = { };
        unsigned lengths[2] = { };
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; i++)
            threads.emplace_back([&, i]
                {
                start.arrive_and_wait();
                // Both threads land in block 3, at 196608 and 196708.
                copies[i]->StreamSeek(3 * 65536 + 100 * i);
                copies[i]->StreamRead(chunks[i], lengths[i]);
                });
        for (auto& thread : threads)
            thread.join();
        // One block object serves both: it was read once.
        ASSERT_EQ(chunks[0] + 100, chunks[1]);
        // 300000 - 196608 = 103392 bytes remain, more than a block, so block 3 is full.
        ASSERT_EQ(lengths[0], 65536u);
        EXPECT_EQ(std::memcmp(chunks[0], data.data() + 3 * 65536, lengths[0]), 0);
        // Only block 3 was read this round.
        EXPECT_EQ(m_cache->Size(), 1u);
        }
    }

// A map is copied for another thread while its own thread reads it: the copy must not take the
// block that the reader is replacing (a torn shared pointer, then a block freed under the copy).
TEST_F(BlockCacheTest, CopiesMadeOnOtherThreadsWhileTheOriginalIsRead)
    {
    // Six full blocks.
    const Bytes data = RandomBytes(6 * 65536, 8);
    auto stream = Open(Write(data), m_cache);
    std::atomic<bool> done = false;
    std::thread reader([&]
        {
        for (int64_t i = 0; !done.load(); i++)
            {
            // Each step moves one block further, at offset 77, and wraps after six blocks. The
            // reader therefore keeps replacing the block it holds while copies are made.
            const int64_t at = (i * 65536 + 77) % int64_t(data.size());
            stream->Seek(at);
            if (stream->ReadUint8() != data[size_t(at)])
                ADD_FAILURE() << "read " << at;
            }
        });
    for (int i = 0; i < 300; i++)
        {
        const std::unique_ptr<InputStream> copy = stream->Copy();
        // Copy i reads offset 5 of block i % 6.
        copy->Seek(65536 * (i % 6) + 5);
        EXPECT_EQ(copy->ReadUint8(), data[65536 * (i % 6) + 5]);
        }
    done = true;
    reader.join();
    }

TEST_F(BlockCacheTest, PolicyPicksTheStream)
    {
    const Bytes plain = RandomBytes(100000, 8);
    const std::string key = "sixteen byte key";
    const std::string plainPath = Write(plain);
    const std::string encryptedPath = Write(EncryptFile(plain, key, EncryptedHeader::KShort));
    // The plain file is also opened directly, so that ":" and the number can name it by
    // descriptor.
    const int descriptor = open(plainPath.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const std::string descriptorName = ":" + std::to_string(descriptor);

    enum Kind { KShared, KPrivate, KMapped, KSimple };
    // Policies are plain integers, 9 among them, cast to FilePolicy. The table records which
    // stream class each one yields.
    struct Case { int policy; bool encrypted; bool byDescriptor; Kind kind; };
    const Case cases[] =
        {
        { 0, false, false, KShared }, { 1, false, false, KPrivate }, { 2, false, false, KShared },
        { 3, false, false, KMapped }, { 4, false, false, KSimple }, { 9, false, false, KShared },
        { 3, true, false, KShared }, { 4, true, false, KShared }, { 1, true, false, KPrivate },
        { 4, false, true, KShared }, { 3, false, true, KMapped },
        };
    for (const auto& c : cases)
        {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << (c.encrypted ? " encrypted" : "") << (c.byDescriptor ? " descriptor" : ""));
        auto stream = Open(c.encrypted ? encryptedPath : c.byDescriptor ? descriptorName : plainPath, m_cache,
                           c.encrypted ? &key : nullptr, FilePolicy(c.policy));
        auto buffered = dynamic_cast<BufferedFileInputStream*>(stream.get());
        switch (c.kind)
            {
            case KShared:
                ASSERT_TRUE(buffered);
                EXPECT_EQ(buffered->File()->Cache(), m_cache);
                break;
            case KPrivate:
                ASSERT_TRUE(buffered);
                // A private cache exists, but it is not the one passed in.
                EXPECT_NE(buffered->File()->Cache(), m_cache);
                EXPECT_TRUE(buffered->File()->Cache());
                break;
            case KMapped:
                EXPECT_TRUE(dynamic_cast<MemoryMappedFileInputStream*>(stream.get()));
                break;
            case KSimple:
                EXPECT_TRUE(dynamic_cast<SimpleFileInputStream*>(stream.get()));
                break;
            }
        // Whatever class is chosen, the full plaintext must read back.
        EXPECT_EQ(ReadRest(*stream), plain);
        }
    close(descriptor);
    }

TEST_F(BlockCacheTest, EncryptedFilesReadBackExactly)
    {
    struct Case { EncryptedHeader form; size_t length; unsigned keyLength; };
    const Case cases[] =
        {
        { EncryptedHeader::KShort, 200003, 16 }, { EncryptedHeader::KLong, 200003, 16 },
        { EncryptedHeader::KShort, 1, 16 }, { EncryptedHeader::KLong, 16, 16 }, { EncryptedHeader::KShort, 65536, 16 },
        { EncryptedHeader::KLong, 65537, 16 }, { EncryptedHeader::KShort, 0, 16 },
        { EncryptedHeader::KLong, 200003, 8 }, { EncryptedHeader::KShort, 200003, 10 }, { EncryptedHeader::KLong, 200003, 24 },
        { EncryptedHeader::KShort, 200003, 32 },
        };
    for (const auto& c : cases)
        {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " key " << c.keyLength);
        // The seed mixes length and key length, so each case gets different data.
        const Bytes plain = RandomBytes(c.length, unsigned(c.length + c.keyLength));
        // Key lengths from 8 to 32 bytes are accepted here, including 10.
        const Bytes keyBytes = RandomBytes(c.keyLength, c.keyLength);
        const std::string key(keyBytes.begin(), keyBytes.end());
        // The ciphertext ends exactly where the padded data does.
        const std::string path = Write(EncryptFile(plain, key, c.form));
        auto stream = Open(path, m_cache, &key);
        EXPECT_EQ(stream->StreamLength(), int64_t(c.length));
        EXPECT_EQ(ReadRest(*stream), plain);
        // Only files longer than two blocks take this extra check.
        if (c.length > 131072)
            {
            // Any block deciphers on its own, with no block before it read.
            auto other = Open(path, std::make_shared<FileBufferCache>(), &key);
            // The fresh cache holds nothing, so block 2 is deciphered with no earlier block
            // loaded.
            other->Seek(131072 + 77);
            EXPECT_EQ(ReadRest(*other), Bytes(plain.begin() + 131072 + 77, plain.end()));
            }
        }
    }

TEST_F(BlockCacheTest, EncryptedSlice)
    {
    const Bytes plain = RandomBytes(200003, 9);
    const std::string key = "a key of 8 bytes or more";
    Bytes file = RandomBytes(4096, 10);
    const Bytes encrypted = EncryptFile(plain, key, EncryptedHeader::KLong);
    file.insert(file.end(), encrypted.begin(), encrypted.end());
    // A 4096-byte prefix comes before the ciphertext and 1000 bytes of 0xEE come after it. The
    // slice has no length, so its length of 200003 must come from the header.
    file.resize(file.size() + 1000, 0xEE);
    const std::string path = Write(file);

    auto stream = Open(path + ",4096", m_cache, &key);
    EXPECT_EQ(stream->StreamLength(), 200003);
    // Block 3 is read first, before any earlier block.
    stream->Seek(65536 * 3 + 5);
    EXPECT_EQ(ReadRest(*stream), Bytes(plain.begin() + 65536 * 3 + 5, plain.end()));
    stream->Seek(0);
    EXPECT_EQ(ReadRest(*stream), plain);

    // A wrong key is not detected; the data just reads as noise.
    const std::string wrong = "another key of 8 bytes";
    EXPECT_NE(ReadRest(*Open(path + ",4096", m_cache, &wrong)), plain);
    }

TEST_F(BlockCacheTest, EncryptedOpenFailures)
    {
    const Bytes plain = RandomBytes(1000, 11);
    const std::string key = "0123456789abcdef";
    const Bytes good = EncryptFile(plain, key, EncryptedHeader::KShort);
    auto altered = [&](size_t offset, const char* bytes)
        {
        // Each altered file is a copy of the good one, with strlen(bytes) bytes overwritten at the
        // given offset.
        Bytes file = good;
        std::memcpy(file.data() + offset, bytes, std::strlen(bytes));
        return file;
        };
    // A long header that claims INT64_MAX bytes.
    Bytes hugeLength = EncryptFile(plain, key, EncryptedHeader::KLong, uint64_t(INT64_MAX));

    const std::string shortKey = "1234567";
    const std::string longKey(33, 'k');
    struct Case { const char* what; Bytes file; const std::string* key; uint32_t result; };
    const Case cases[] =
        {
        { "7-byte key", good, &shortKey, KErrorEncryptionKeyTooShort },
        { "33-byte key", good, &longKey, KErrorInvalidParameter },
        { "31-byte header", Bytes(good.begin(), good.begin() + 31), &key, KErrorIo },
        { "magic", altered(0, "HVCX"), &key, KErrorUnimplemented },
        { "magic case", altered(0, "hvci"), &key, KErrorUnimplemented },
        { "cipher tag", altered(4, "Twog"), &key, KErrorUnimplemented },
        { "block length word", altered(12, "\x01\x02\x03\x04"), &key, KErrorUnimplemented },
        { "length no file can hold", hugeLength, &key, KErrorIo },
        };
    for (const auto& c : cases)
        {
        const std::string path = Write(c.file);
        EXPECT_EQ(ResultOf([&] { Open(path, m_cache, c.key); }), c.result) << c.what;
        }
    // The unaltered file opens without error, so each failure above comes from its own alteration.
    EXPECT_EQ(ResultOf([&] { Open(Write(good), m_cache, &key); }), KErrorNone);
    }

// The header's length, not the file's size, is the length of the data; blocks the file cannot
// hold fail to read.
TEST_F(BlockCacheTest, EncryptedLengthBeyondTheFile)
    {
    const Bytes plain = RandomBytes(200003, 12);
    const std::string key = "0123456789abcdef";

    // 2^32 + 5 needs more than 32 bits.
    const uint64_t huge = (uint64_t(1) << 32) + 5;
    auto stream = Open(Write(EncryptFile(Bytes(plain.begin(), plain.begin() + 100), key, EncryptedHeader::KLong, huge)), m_cache, &key);
    EXPECT_EQ(uint64_t(stream->StreamLength()), huge);
    // Only 100 bytes were enciphered, so even block 0 is not in the file and fails.
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);
    // A position past 2^32 fails the same way.
    stream->Seek(int64_t(1) << 32);
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);

    stream = Open(Write(EncryptFile(plain, key, EncryptedHeader::KShort, 300000)), m_cache, &key);
    // The header claims 300000 bytes, but the file holds only 200003.
    EXPECT_EQ(stream->StreamLength(), 300000);
    const size_t cached = m_cache->Size();
    // Block 3 starts at 196608 and would hold a full block here, but the file ends about 3400
    // bytes into it.
    stream->Seek(196608);
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);
    // A failed block leaves nothing in the cache.
    EXPECT_EQ(m_cache->Size(), cached);
    stream->Seek(131072);
    // Block 2 lies wholly inside the file and still deciphers.
    EXPECT_EQ(stream->ReadUint8(), plain[131072]);
    }

// An encrypted file cut inside the padding of its last block.
TEST_F(BlockCacheTest, EncryptedFileCutShort)
    {
    const Bytes plain = RandomBytes(200003, 13);
    const std::string key = "0123456789abcdef";
    Bytes file = EncryptFile(plain, key, EncryptedHeader::KShort);
    // Removing 5 bytes cuts only into the padding after the data.
    file.resize(file.size() - 5);
    auto stream = Open(Write(file), m_cache, &key);
    // These 10 bytes end block 2, which is still whole.
    stream->Seek(65536 * 3 - 10);
    Bytes got(10);
    unsigned count;
    stream->ReadBytes(got.data(), 10, count);
    EXPECT_EQ(got, Bytes(plain.begin() + 65536 * 3 - 10, plain.begin() + 65536 * 3));
    EXPECT_EQ(m_cache->Size(), 1u);
    // The next byte is in block 3, which is cut short, so it fails and the cache does not grow.
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);
    EXPECT_EQ(m_cache->Size(), 1u);
    }

// A plain file that shrinks after it was opened: a block it no longer holds in full fails, and
// nothing is cached for it; only the last block reads zero-filled past the new end.
TEST_F(BlockCacheTest, PlainFileShrunkAfterOpening)
    {
    const Bytes data = RandomBytes(200000, 14);
    const std::string path = Write(data);
    auto stream = Open(path, m_cache);
    // The length was taken at open and stays 200000 after the file is cut to 150000.
    ASSERT_EQ(truncate(path.c_str(), 150000), 0);
    // Block 0 is still whole, and it is the one block cached.
    EXPECT_EQ(stream->ReadUint8(), data[0]);
    stream->Seek(131072);
    // Block 2 spans 131072 to 196607, but the file now ends at 150000.
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);
    EXPECT_EQ(m_cache->Size(), 1u);
    stream->Seek(196608);
    // Block 3 is the last block. Its 3392 bytes lie past the new end and read as zeros.
    EXPECT_EQ(ReadRest(*stream), Bytes(200000 - 196608, 0));
    }

// A descriptor that cannot be read: the read throws, and the block read reports 9.
TEST_F(BlockCacheTest, FailingReadIsAnIoError)
    {
    // A directory opens read-only but cannot be read as data.
    const int directory = open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    auto stream = Open(":" + std::to_string(directory), m_cache);
    close(directory);
    // With no size, no block would ever be read, so the test cannot reach the failure.
    if (stream->StreamLength() == 0)
        GTEST_SKIP() << "the directory reports no size";
    EXPECT_EQ(ResultOf([&] { stream->ReadUint8(); }), KErrorIo);
    // The failed block is not cached.
    EXPECT_EQ(m_cache->Size(), 0u);
    }
