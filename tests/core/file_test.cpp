/*
 * Tests the file layer. It covers parsing of designations into a name or descriptor plus a byte
 * slice, and positional reads through BinaryInputFile. The buffered, memory-mapped and
 * block-cached input streams must deliver the same bytes for every slice, descriptor and chunk
 * boundary. Further tests cover standard input from a pipe, factories that report failure through
 * a Result, output streams, replacing a file through a temporary that takes its place only when
 * complete, size, existence and time stamp, and the executable and module path queries. Each
 * FileTest gets a fresh folder under /tmp, removed afterwards.
 */
#include "core/file.h"
#include "core/block_cache.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/result.h"
#include "support/test_files.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

/** Bytes without a short period, so that data read from the wrong offset never matches. */
std::vector<uint8_t> Pattern(size_t size)
    {
    // A linear congruential sequence from a fixed seed, so the same size always gives the same
    // bytes and Make's file contents can be recreated with Pattern alone.
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (auto& b : bytes)
        {
        state = state * 1103515245 + 12345;
        b = uint8_t(state >> 16);
        }
    return bytes;
    }

/** Everything a stream delivers from its position on, chunk by chunk. */
std::vector<uint8_t> Drain(InputStream& stream)
    {
    // Reads until StreamEnd or an empty chunk; the empty-chunk check ends the loop even for a
    // stream that never reports its end.
    std::vector<uint8_t> all;
    while (!stream.StreamEnd())
        {
        const uint8_t* data;
        unsigned length;
        stream.StreamRead(data, length);
        if (length == 0)
            break;
        all.insert(all.end(), data, data + length);
        }
    return all;
    }

/**
Everything from the stream's position on, through the byte readers in pieces of an odd size. A
memory map fails at its end rather than delivering nothing, so for a stream of known length no
piece asks for more than is left.
*/
std::vector<uint8_t> ReadInPieces(InputStream& stream, unsigned piece, int64_t length = -1)
    {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    for (;;)
        {
        unsigned want = piece;
        // With a known length, want is cut to what is left. For a length of 10 at position 7, a
        // piece of 777 becomes 3; at position 10 it becomes 0 and the function returns without
        // reading.
        if (length >= 0 && length - stream.Position() < want)
            want = unsigned(length - stream.Position());
        if (want == 0)
            return all;
        unsigned got = 0;
        stream.ReadBytes(buffer.data(), want, got);
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        // A short read means the stream is exhausted; this is what ends reading when no length is
        // given, as for standard input.
        if (got < want)
            return all;
        }
    }

// Copies length bytes from start; the caller keeps start + length within the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t start, size_t length)
    {
    return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + length);
    }

class FileTest: public ::testing::Test
    {
    protected:
    FileTest()
        {
        char folder[] = "/tmp/halvorine-file-XXXXXX";
        // mkdtemp fills in the X's in place; if it fails, m_folder stays empty and SetUp stops the
        // test.
        if (mkdtemp(folder))
            m_folder = folder;
        }

    ~FileTest() override
        {
        // Removal is skipped when no folder was made, and errors are ignored so the destructor
        // never throws.
        if (!m_folder.empty())
            {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
            }
        }

    void SetUp() override
        {
        // A fatal assertion here ends the test before its body runs.
        ASSERT_FALSE(m_folder.empty());
        }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    /** Writes a file of the pattern bytes and returns them. */
    std::vector<uint8_t> Make(const std::string& path, size_t size) const
        {
        const std::vector<uint8_t> bytes = Pattern(size);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A failed open records a failure but still returns the pattern, so the caller's
        // comparisons fail instead of crashing.
        EXPECT_TRUE(file);
        if (file)
            {
            // A size of 0 leaves an empty file with no write.
            if (size)
                {
                EXPECT_EQ(std::fwrite(bytes.data(), 1, size, file), size);
                }
            std::fclose(file);
            }
        return bytes;
        }

    std::string m_folder;
    };

/** Puts a pipe holding the given bytes in place of standard input while it lives. */
class StandardInputFromPipe
    {
    public:
    explicit StandardInputFromPipe(const std::vector<uint8_t>& bytes)
        {
        int ends[2];
        // If pipe fails, m_saved stays -1: Ready reports false and the destructor leaves standard
        // input alone.
        if (pipe(ends) != 0)
            return;
        // Stays below the pipe's capacity, so the write cannot block.
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // The write end is closed before any reading, so a reader sees the end of data after the
        // given bytes instead of waiting for more.
        close(ends[1]);
        // Keeps the real standard input under another descriptor so the destructor can put it
        // back.
        m_saved = dup(0);
        // Descriptor 0 now refers to the pipe; closing the original read end leaves 0 as its only
        // reference.
        dup2(ends[0], 0);
        close(ends[0]);
        }
    ~StandardInputFromPipe()
        {
        if (m_saved >= 0)
            {
            dup2(m_saved, 0);
            close(m_saved);
            }
        }
    bool Ready() const { return m_saved >= 0; }

    private:
    int m_saved = -1;
    };

} // namespace

// The grammar the cases show is "name[,start[,length]]", with ":descriptor" allowed in place of
// the name. A number is read from the start of its field, so trailing text is ignored and an empty
// or non-numeric field keeps its default. A leading space is skipped and negative values pass
// through. Values out of range saturate, to INT64_MAX for offsets and INT_MAX for descriptors. A
// fourth field is ignored, and a ":" without digits is a file name.
TEST(FileParam, Designations)
    {
    struct Case
        {
        const char* designation;
        int descriptor;
        const char* name;
        int64_t start;
        int64_t length;
        };
    const Case cases[] =
        {
        { "map.dat", -1, "map.dat", 0, KToEndOfFile },
        { "map.dat,4096", -1, "map.dat", 4096, KToEndOfFile },
        { "map.dat,4096,1000", -1, "map.dat", 4096, 1000 },
        { ":7", 7, "", 0, KToEndOfFile },
        { ":7,0,5000", 7, "", 0, 5000 },
        { ":12abc", 12, "", 0, KToEndOfFile },
        { ":", -1, ":", 0, KToEndOfFile },
        { ":x", -1, ":x", 0, KToEndOfFile },
        { ":x,3", -1, ":x", 3, KToEndOfFile },
        { "f,abc", -1, "f", 0, KToEndOfFile },
        { "f,12abc,7x", -1, "f", 12, 7 },
        { "f,,9", -1, "f", 0, 9 },
        { "f,5000000000", -1, "f", 5000000000, KToEndOfFile },
        { "f,5000000000,6000000000", -1, "f", 5000000000, 6000000000 },
        { "f, 8", -1, "f", 8, KToEndOfFile },
        { "f,-3,-1", -1, "f", -3, -1 },
        { "f,99999999999999999999", -1, "f", INT64_MAX, KToEndOfFile },
        { "f,1,2,3", -1, "f", 1, 2 },
        { ":99999999999", INT_MAX, "", 0, KToEndOfFile },
        { "dir/map.dat,1", -1, "dir/map.dat", 1, KToEndOfFile },
        };
    for (const auto& c : cases)
        {
        const FileParam param(c.designation);
        EXPECT_EQ(param.descriptor, c.descriptor) << c.designation;
        EXPECT_EQ(param.name, c.name) << c.designation;
        EXPECT_EQ(param.start, c.start) << c.designation;
        EXPECT_EQ(param.length, c.length) << c.designation;
        }

    // The cast gives the list one element type, which nullptr and the string literals would not
    // deduce together. A null, empty or name-less designation throws KErrorInvalidParameter.
    for (const char* bad : { static_cast<const char*>(nullptr), "", ",10", ",", ",1,2" })
        EXPECT_EQ(ResultOf([&] { FileParam param(bad); }), KErrorInvalidParameter) << (bad ? bad : "null");
    }

TEST_F(FileTest, BinaryInputFileReadsPositionally)
    {
    const std::string path = Path("f");
    const auto bytes = Make(path, 1000);

    BinaryInputFile file;
    // Opens the 300-byte slice starting at byte 100; positions count from the slice start, so
    // position 0 is file byte 100.
    file.Open(path.c_str(), 100, 300);
    EXPECT_EQ(file.Start(), 100);
    EXPECT_EQ(file.Length(), 300);
    EXPECT_EQ(file.Position(), 0);

    uint8_t buffer[400];
    // Takes 250 of the slice's 300 bytes, leaving 50 for the next read.
    ASSERT_EQ(file.Read(buffer, 250), 250u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 250), Slice(bytes, 100, 250));
    // The slice end bounds a read, and at the end a read gives nothing.
    ASSERT_EQ(file.Read(buffer, 400), 50u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 50), Slice(bytes, 350, 50));
    EXPECT_EQ(file.Read(buffer, 400), 0u);

    // Seek is relative to the slice: position 10 reads file bytes 110 to 114.
    file.Seek(10);
    ASSERT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), Slice(bytes, 110, 5));
    // Seeking to the length itself is allowed; one past it or below zero throws and leaves the
    // position where it was.
    file.Seek(300);
    EXPECT_EQ(ResultOf([&] { file.Seek(301); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { file.Seek(-1); }), KErrorInvalidParameter);
    EXPECT_EQ(file.Position(), 300);

    // Reopening replaces the file that was open.
    file.Open(path.c_str(), 0, KToEndOfFile);
    // Reopening with KToEndOfFile gives the whole 1000-byte file as the length.
    EXPECT_EQ(file.Length(), 1000);
    }

TEST_F(FileTest, BinaryInputFileOpenFailures)
    {
    const std::string path = Path("f");
    Make(path, 10);
    BinaryInputFile file;
    // The cast makes the null argument a const char*, so the name-taking overload of Open is
    // called.
    EXPECT_EQ(ResultOf([&] { file.Open(static_cast<const char*>(nullptr), 0, KToEndOfFile); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { file.Open("", 0, KToEndOfFile); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { file.Open(Path("missing").c_str(), 0, KToEndOfFile); }), KErrorNotFound);
    EXPECT_EQ(ResultOf([&] { file.Open(-1, 0, KToEndOfFile); }), KErrorInvalidParameter);
    // A designated descriptor that is not open fails with the system's EBADF, wrapped by
    // SystemResult.
    EXPECT_EQ(ResultOf([&] { file.Open(FileParam(":999999")); }), SystemResult(EBADF));
    // A failed open leaves the object closed.
    EXPECT_EQ(ResultOf([&] { file.Open(path.c_str(), 11, KToEndOfFile); }), KErrorInvalidParameter);
    EXPECT_EQ(file.Descriptor(), -1);
    }

// Every slice rule applies alike to the buffered stream and to the memory map.
TEST_F(FileTest, Slices)
    {
    const std::string path = Path("f");
    const auto bytes = Make(path, 1000);
    struct Case
        {
        const char* slice;
        uint32_t code;
        int64_t start;
        int64_t length;
        };
    // A start equal to the file size gives an empty slice. Start + length may not exceed 1000, so
    // ",1,999" succeeds while ",1,1000" fails, as does a length whose sum with start is INT64_MAX.
    const Case cases[] =
        {
        { "", KErrorNone, 0, 1000 },
        { ",abc", KErrorNone, 0, 1000 },
        { ",1", KErrorNone, 1, 999 },
        { ",100,50", KErrorNone, 100, 50 },
        { ",999,1", KErrorNone, 999, 1 },
        { ",1,999", KErrorNone, 1, 999 },
        { ",1000", KErrorNone, 1000, 0 },
        { ",0,0", KErrorNone, 0, 0 },
        { ",1001", KErrorInvalidParameter, 0, 0 },
        { ",0,1001", KErrorInvalidParameter, 0, 0 },
        { ",1,1000", KErrorInvalidParameter, 0, 0 },
        { ",10,-1", KErrorInvalidParameter, 0, 0 },
        { ",-1", KErrorInvalidParameter, 0, 0 },
        { ",5000000000", KErrorInvalidParameter, 0, 0 },
        { ",1,9223372036854775806", KErrorInvalidParameter, 0, 0 },
        };
    for (const auto& c : cases)
        {
        const std::string designation = path + c.slice;
        for (const bool mapped : { false, true })
            {
            SCOPED_TRACE(designation + (mapped ? " mapped" : " buffered"));
            std::unique_ptr<InputStream> stream;
            // Construction may throw; the code is checked before the stream is used, and an
            // expected failure leaves no stream to read.
            const uint32_t code = ResultOf([&]
                {
                if (mapped)
                    stream = std::make_unique<MemoryMappedFileInputStream>(designation);
                else
                    stream = std::make_unique<SimpleFileInputStream>(designation, 0);
                });
            ASSERT_EQ(code, c.code);
            if (code)
                continue;
            // After draining, a slice stream reports its end and its position equals the slice
            // length, since positions count from the slice start.
            EXPECT_EQ(stream->StreamLength(), c.length);
            EXPECT_EQ(Drain(*stream), Slice(bytes, size_t(c.start), size_t(c.length)));
            EXPECT_TRUE(stream->StreamEnd());
            EXPECT_EQ(stream->StreamPosition(), c.length);
            }
        }
    }

TEST_F(FileTest, BufferedSliceDeliversExactlyItsBytes)
    {
    const std::string path = Path("f");
    const auto bytes = Make(path, 1000);
    // The 4096-byte buffer is larger than the 50-byte slice.
    SimpleFileInputStream stream(path + ",100,50", 4096);
    EXPECT_FALSE(stream.StreamEnd());
    const uint8_t* data;
    unsigned length;
    stream.StreamRead(data, length);
    // The single read stops at the slice end: 50 bytes, none from beyond file byte 150.
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), Slice(bytes, 100, 50));
    EXPECT_TRUE(stream.StreamEnd());
    // At its end the buffered stream gives an empty chunk instead of throwing, unlike the memory
    // map in SeekLimits.
    stream.StreamRead(data, length);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(stream.StreamEnd());
    }

// A file, a slice, a designated descriptor and a memory map of the same bytes read alike, in
// chunks of every size the streams use and across the chunks' boundaries.
TEST_F(FileTest, AllKindsReadTheSame)
    {
    const std::string path = Path("data.bin");
    const auto bytes = Make(path, 100000);
    // Opened here and designated as ":N"; every case reuses it, and it is closed only after the
    // loop.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::string named = ":" + std::to_string(descriptor);

    struct Case
        {
        std::string designation;
        size_t start;
        size_t length;
        };
    const Case cases[] =
        {
        { path, 0, 100000 },
        { path + ",4097,50000", 4097, 50000 },
        { path + ",99990", 99990, 10 },
        { named, 0, 100000 },
        { named + ",333,7777", 333, 7777 },
        };
    // The block-cached stream shares one cache across every case, as an engine does.
    const auto cache = std::make_shared<FileBufferCache>();
    // The two buffered kinds differ in the buffer size passed, 100 or 1500.
    enum Kind { KBuffered1024, KBuffered1500, KMapped, KBlockCached };
    for (const auto& c : cases)
        for (const Kind kind : { KBuffered1024, KBuffered1500, KMapped, KBlockCached })
            {
            SCOPED_TRACE(c.designation + " kind " + std::to_string(int(kind)));
            auto open = [&]() -> std::unique_ptr<InputStream>
                {
                if (kind == KMapped)
                    return std::make_unique<MemoryMappedFileInputStream>(c.designation);
                // The block-cached kind comes from the NewInputStream factory with
                // FilePolicy::KCached, and every case shares the one cache.
                if (kind == KBlockCached)
                    return NewInputStream(FilePolicy::KCached, cache, String(c.designation), nullptr);
                return std::make_unique<SimpleFileInputStream>(c.designation, kind == KBuffered1024 ? 100 : 1500);
                };
            const auto expected = Slice(bytes, c.start, c.length);

            auto stream = open();
            // StreamName gives the designation back as written, slice included.
            EXPECT_EQ(stream->StreamName(), c.designation);
            EXPECT_EQ(Drain(*stream), expected);

            stream = open();
            // Pieces of 777 bytes cross the chunk boundaries at shifting offsets; the known length
            // keeps the last piece from asking past the end, which the memory map would reject.
            EXPECT_EQ(ReadInPieces(*stream, 777, int64_t(c.length)), expected);
            EXPECT_EQ(stream->Position(), int64_t(c.length));

            // A 32-bit value read across the end of the first chunk.
            const size_t at = kind == KBuffered1500 ? 1498 : 1022;
            // The value's bytes, at 1498 to 1501 or 1022 to 1025, straddle offset 1500 or 1024;
            // the 10-byte slice is too short and skips this check.
            if (c.length > at + 4)
                {
                stream = open();
                std::vector<uint8_t> skipped(at);
                unsigned got = 0;
                stream->ReadBytes(skipped.data(), unsigned(at), got);
                EXPECT_EQ(got, at);
                // ReadUint32 assembles the four bytes high byte first.
                const uint32_t value = stream->ReadUint32();
                EXPECT_EQ(value, uint32_t(expected[at]) << 24 | uint32_t(expected[at + 1]) << 16 | uint32_t(expected[at + 2]) << 8 | expected[at + 3]);
                }

            // Seeking back to the middle, and a copy, which starts at 0 on its own position.
            stream = open();
            Drain(*stream);
            // Seeks back into the drained stream; for 50000 bytes that is position 25000, so the
            // second drain yields bytes 25000 to 49999.
            stream->Seek(int64_t(c.length / 2));
            // The copy is made after the seek, yet it starts at 0 and drains the whole slice: it
            // does not share the original's position.
            auto copy = stream->Copy();
            EXPECT_EQ(Drain(*stream), Slice(expected, c.length / 2, c.length - c.length / 2));
            EXPECT_EQ(copy->Position(), 0);
            EXPECT_EQ(Drain(*copy), expected);
            }
    close(descriptor);
    }

TEST_F(FileTest, SeekLimits)
    {
    const std::string path = Path("f");
    const auto bytes = Make(path, 100);

    SimpleFileInputStream buffered(path, 0);
    // The buffered stream rejects a seek outside 0 to 100 as an invalid parameter, while the
    // mapped one reports a seek past the end as KErrorEndOfData.
    EXPECT_EQ(ResultOf([&] { buffered.StreamSeek(-1); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { buffered.StreamSeek(101); }), KErrorInvalidParameter);
    buffered.StreamSeek(100);
    EXPECT_TRUE(buffered.StreamEnd());
    buffered.StreamSeek(99);
    EXPECT_FALSE(buffered.StreamEnd());

    MemoryMappedFileInputStream mapped(path);
    EXPECT_EQ(ResultOf([&] { mapped.StreamSeek(-1); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { mapped.StreamSeek(101); }), KErrorEndOfData);
    mapped.StreamSeek(100);
    EXPECT_TRUE(mapped.StreamEnd());
    const uint8_t* data;
    unsigned length;
    // At the end of a mapping, a read throws KErrorEndOfData instead of giving an empty chunk.
    EXPECT_EQ(ResultOf([&] { mapped.StreamRead(data, length); }), KErrorEndOfData);
    mapped.Seek(98);
    // ReadUint16 takes the last two bytes high byte first; any further byte lies past the end and
    // throws.
    EXPECT_EQ(mapped.ReadUint16(), uint16_t(bytes[98] << 8 | bytes[99]));
    EXPECT_EQ(ResultOf([&] { mapped.ReadUint8(); }), KErrorEndOfData);
    }

// A designated descriptor stays the caller's: the streams and their copies read through their
// own duplicates, never move its offset and never close it.
TEST_F(FileTest, DesignatedDescriptorIsLeftAlone)
    {
    const std::string path = Path("f");
    const auto bytes = Make(path, 5000);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::string named = ":" + std::to_string(descriptor);
    {
        SimpleFileInputStream stream(named, 1024);
        auto copy = stream.Copy();
        // Interleaved reads: the duplicates share one file offset, which the positional reads
        // neither use nor move.
        std::vector<uint8_t> first, second;
        // Alternating reads with 1024-byte buffers: four full chunks and one of 904 make up the
        // 5000 bytes for each of stream and copy.
        for (int i = 0; i < 5; i++)
            {
            const uint8_t* data;
            unsigned length;
            stream.StreamRead(data, length);
            first.insert(first.end(), data, data + length);
            copy->StreamRead(data, length);
            second.insert(second.end(), data, data + length);
            }
        EXPECT_EQ(first, bytes);
        EXPECT_EQ(second, bytes);

        MemoryMappedFileInputStream mapped(named);
        auto mappedCopy = mapped.Copy();
        EXPECT_EQ(Drain(*mappedCopy), bytes);
    }
    // With both streams, their copies and the mapping gone, the descriptor is still valid, its
    // offset is still 0, and it reads the file's first byte.
    EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), 0);
    uint8_t first;
    EXPECT_EQ(read(descriptor, &first, 1), 1);
    EXPECT_EQ(first, bytes[0]);
    close(descriptor);
    }

TEST_F(FileTest, StandardInput)
    {
    const auto bytes = Pattern(5000);
    // Both a lone "-" and "-.xml" mean standard input, and StreamName keeps the designation as
    // given.
    for (const char* designation : { "-", "-.xml" })
        {
        SCOPED_TRACE(designation);
        StandardInputFromPipe input(bytes);
        ASSERT_TRUE(input.Ready());
        {
            SimpleFileInputStream stream(designation, 0);
            EXPECT_EQ(stream.StreamName(), designation);
            // A pipe has no known length and cannot seek: StreamLength throws KErrorUnimplemented
            // and StreamSeek throws KErrorInvalidParameter.
            EXPECT_EQ(ResultOf([&] { stream.StreamLength(); }), KErrorUnimplemented);
            EXPECT_EQ(ResultOf([&] { stream.StreamSeek(0); }), KErrorInvalidParameter);
            uint8_t head[10];
            unsigned got;
            stream.ReadBytes(head, 10, got);
            EXPECT_EQ(std::vector<uint8_t>(head, head + got), Slice(bytes, 0, 10));
            // Position counts the bytes delivered, 10 after the first read.
            EXPECT_EQ(stream.Position(), 10);
            // No length is passed, so reading goes on until a short piece: the remaining 4990
            // bytes come as four pieces of 1234 and one of 54.
            auto rest = ReadInPieces(stream, 1234);
            EXPECT_EQ(rest, Slice(bytes, 10, bytes.size() - 10));
            EXPECT_TRUE(stream.StreamEnd());
            EXPECT_EQ(stream.Position(), int64_t(bytes.size()));
        }
        // The stream read a duplicate; standard input itself is still open.
        EXPECT_NE(fcntl(0, F_GETFD), -1);
        }

    // Only a lone hyphen or one followed by an extension means standard input.
    EXPECT_EQ(ResultOf([&] { SimpleFileInputStream stream(Path("-x"), 0); }), KErrorNotFound);
    }

TEST_F(FileTest, FailingReadThrowsSystemResult)
    {
    // A directory opens for reading, but reading it fails.
    SimpleFileInputStream stream(m_folder, 0);
    const uint8_t* data;
    unsigned length;
    // Opening the directory succeeded; the read reports the system's EISDIR through SystemResult.
    EXPECT_EQ(ResultOf([&] { stream.StreamRead(data, length); }), SystemResult(EISDIR));
    }

TEST_F(FileTest, Factories)
    {
    const std::string path = Path("f");
    Make(path, 10);
    struct Case
        {
        std::string designation;
        uint32_t code;
        };
    const Case cases[] =
        {
        { path, KErrorNone },
        { "", KErrorInvalidParameter },
        { ",5", KErrorInvalidParameter },
        { Path("missing"), KErrorNotFound },
        { path + ",11", KErrorInvalidParameter },
        { ":999999", SystemResult(EBADF) },
        };
    for (const auto& c : cases)
        {
        // Preset to 99 to show whether New touches the result: a failure sets it to the code, and
        // success leaves 99.
        Result result(99);
        // New returns null instead of throwing for each failure the constructor throws for.
        auto stream = SimpleFileInputStream::New(result, c.designation, 0);
        EXPECT_EQ(stream == nullptr, c.code != KErrorNone) << c.designation;
        EXPECT_EQ(uint32_t(result), c.code ? c.code : 99u) << c.designation;
        }

    Result result;
    // FileOutputStream::New follows the same pattern; a name in a nonexistent folder gives
    // KErrorNotFound.
    EXPECT_FALSE(FileOutputStream::New(result, ""));
    EXPECT_EQ(uint32_t(result), KErrorInvalidParameter);
    EXPECT_FALSE(FileOutputStream::New(result, Path("missing/out")));
    EXPECT_EQ(uint32_t(result), KErrorNotFound);
    result = 99;
    EXPECT_TRUE(FileOutputStream::New(result, Path("out")));
    EXPECT_EQ(uint32_t(result), 99u);
    }

TEST_F(FileTest, MemoryMappedFileOfEmptySlices)
    {
    const std::string path = Path("f");
    Make(path, 5000);
    Make(Path("empty"), 0);
    for (const std::string& designation : { path + ",4999,0", path + ",5000", Path("empty") })
        {
        // An empty slice, a slice starting at the file's end and an empty file all map to length 0
        // with a non-null Data.
        MemoryMappedFile file(designation);
        EXPECT_EQ(file.Length(), 0) << designation;
        EXPECT_NE(file.Data(), nullptr) << designation;
        }
    EXPECT_EQ(ResultOf([&] { MemoryMappedFile file(Path("missing")); }), KErrorNotFound);
    EXPECT_EQ(ResultOf([&] { MemoryMappedFile file(""); }), KErrorInvalidParameter);
    }

TEST_F(FileTest, OutputRoundTrip)
    {
    const std::string path = Path("out");
    const auto bytes = Pattern(70000);
    {
        FileOutputStream out(path);
        EXPECT_EQ(out.Position(), 0);
        // A 1-byte write, a zero-length write and the rest: Position adds each length, reaching
        // 70000, and 70004 after WriteUint32.
        out.Write(bytes.data(), 1);
        out.Write(bytes.data() + 1, 0);
        out.Write(bytes.data() + 1, unsigned(bytes.size() - 1));
        EXPECT_EQ(out.Position(), int64_t(bytes.size()));
        out.WriteUint32(0x01020304);
        EXPECT_EQ(out.Position(), int64_t(bytes.size() + 4));
    }
    SimpleFileInputStream in(path, 0);
    auto back = Drain(in);
    ASSERT_EQ(back.size(), bytes.size() + 4);
    EXPECT_EQ(Slice(back, 0, bytes.size()), bytes);
    // WriteUint32 writes high byte first, so 0x01020304 becomes 1, 2, 3, 4.
    EXPECT_EQ(Slice(back, bytes.size(), 4), (std::vector<uint8_t> { 1, 2, 3, 4 }));

    // Creating replaces what was there.
    {
        FileOutputStream out(path);
    }
    EXPECT_EQ(FileSize(path.c_str()), 0);

    EXPECT_EQ(ResultOf([&] { FileOutputStream out(""); }), KErrorInvalidParameter);
    // A folder as the output name gives KErrorNotFound.
    EXPECT_EQ(ResultOf([&] { FileOutputStream out(m_folder); }), KErrorNotFound);
    }

TEST_F(FileTest, AReplacementTakesTheTargetsPlaceOnlyWhenComplete)
    {
    const std::string target = Path("map.dat");
    Make(target, 100);
    // Pattern is deterministic, so this equals the bytes Make wrote.
    const std::vector<uint8_t> old = Pattern(100);
    const auto contents = [&]
        {
        std::vector<uint8_t> bytes(size_t(FileSize(target.c_str())));
        std::FILE* file = std::fopen(target.c_str(), "rb");
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        return bytes;
        };
    // Counts the test folder's entries; 1 means only map.dat, with no temporary file or folder
    // left.
    const auto entries = [&]
        {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry: std::filesystem::directory_iterator(m_folder))
            n++;
        return n;
        };

    // A writer that fails part way: the old file stays, and nothing is left beside it.
    EXPECT_EQ(ResultOf([&] { ReplaceFile(target, [](OutputStream& out) { out.WriteUint32(7); throw Result(KErrorUnimplemented); }); }), KErrorUnimplemented);
    // The writer threw after 4 bytes and ReplaceFile passed its Result on, yet the target keeps
    // its 100 old bytes.
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(entries(), 1u);
    // A writer that names files of its own and makes none.
        {
        // TemporaryName keeps the target's file name inside a folder of its own beside the target,
        // since its grandparent is the test folder; nothing exists under it until written.
        FileReplacement replacement(target);
        EXPECT_EQ(std::filesystem::path(replacement.TemporaryName()).filename(), "map.dat");
        EXPECT_EQ(std::filesystem::path(replacement.TemporaryName()).parent_path().parent_path(), m_folder);
        EXPECT_FALSE(FileExists(replacement.TemporaryName().c_str()));
        // Only a journal is made next to the temporary.
        std::fclose(std::fopen((replacement.TemporaryName() + "-journal").c_str(), "wb"));
        // Commit finds no temporary and throws KErrorNotFound; the count below shows the journal
        // and its folder are gone once the replacement is destroyed.
        EXPECT_EQ(ResultOf([&] { replacement.Commit(); }), KErrorNotFound);
        }
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(entries(), 1u);

    // Complete: the new contents replace the old.
    ReplaceFile(target, [](OutputStream& out) { out.WriteUint32(0x01020304); });
    // After a complete writer, the target holds exactly the 4 new bytes.
    EXPECT_EQ(contents(), (std::vector<uint8_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(entries(), 1u);
    // A new file is made as well.
    ReplaceFile(Path("new.dat"), [](OutputStream& out) { out.WriteUint8(9); });
    // The target need not exist beforehand.
    EXPECT_EQ(FileSize(Path("new.dat").c_str()), 1);

    // An empty name and a name ending in '/' are invalid parameters; a nonexistent folder gives
    // the system's ENOENT.
    EXPECT_EQ(ResultOf([&] { FileReplacement replacement(""); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { FileReplacement replacement(m_folder + "/"); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { FileReplacement replacement(Path("missing/map.dat")); }), SystemResult(ENOENT));
    }

TEST_F(FileTest, AReplacementWritesTheFileTheNameStandsFor)
    {
    using HalvorineTest::FileContents;
    // Permission bits of whatever the name leads to, since stat follows links.
    const auto mode = [](const std::string& name)
        {
        struct stat status = { };
        EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
        return status.st_mode & 07777;
        };
    // True only for the link itself, since lstat does not follow it.
    const auto isLink = [](const std::string& name)
        {
        struct stat status = { };
        return lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        };
    std::filesystem::create_directory(Path("links"));
    // umask can only be read by setting it, so 022 is set and the old mask restored at once.
    const mode_t mask = umask(022);
    umask(mask);

    struct Case
        {
        const char* what;
        std::function<std::string()> prepare;     // makes the target; returns the name written
        uint32_t code;
        std::function<void(const std::string&)> check;
        };
    // In each case, a link stays a link and its final target gets the data. A relative link
    // resolves from the link's own folder, so "later" becomes links/later. Existing permission
    // bits survive, while a new file gets 0666 less the umask. ELOOP and EISDIR leave the name as
    // it was.
    const Case cases[] =
        {
        { "a plain file", [&] { Make(Path("plain"), 10); return Path("plain"); }, 0,
          [&](const std::string& name) { EXPECT_EQ(FileContents(name), "new"); } },
        { "a new file", [&] { return Path("new"); }, KErrorNone,
          [&](const std::string& name) { EXPECT_EQ(FileContents(name), "new"); EXPECT_EQ(mode(name), 0666 & ~mask); } },
        { "an absolute link", [&] { Make(Path("a"), 10); symlink(Path("a").c_str(), Path("a-link").c_str()); return Path("a-link"); }, KErrorNone,
          [&](const std::string& name) { EXPECT_TRUE(isLink(name)); EXPECT_EQ(FileContents(Path("a")), "new"); } },
        { "a relative link to a link", [&]
            {
            Make(Path("r"), 10);
            // "../r" resolves from the links folder, so r1 leads to the file r in the test folder.
            symlink("../r", Path("links/r1").c_str());
            symlink("r1", Path("links/r2").c_str());
            return Path("links/r2");
            }, KErrorNone,
          [&](const std::string& name)
            {
            EXPECT_TRUE(isLink(name) && isLink(Path("links/r1")));
            EXPECT_EQ(FileContents(Path("r")), "new");
            // The write went through both links to r; nothing was created under the link's own
            // folder.
            EXPECT_FALSE(std::filesystem::exists(Path("links/r")));
            } },
        { "a link to nothing yet", [&] { symlink("later", Path("links/dangling").c_str()); return Path("links/dangling"); }, KErrorNone,
          [&](const std::string& name) { EXPECT_TRUE(isLink(name)); EXPECT_EQ(FileContents(Path("links/later")), "new"); } },
        { "a private file", [&] { Make(Path("private"), 10); chmod(Path("private").c_str(), 0600); return Path("private"); }, KErrorNone,
          [&](const std::string& name) { EXPECT_EQ(FileContents(name), "new"); EXPECT_EQ(mode(name), 0600u); } },
        { "a hard link", [&] { Make(Path("h1"), 10); link(Path("h1").c_str(), Path("h2").c_str()); return Path("h2"); }, KErrorNone,
          [&](const std::string& name)
            {
            EXPECT_EQ(FileContents(name), "new");
            EXPECT_EQ(FileContents(Path("h1")), "new");
            // Both names still denote one file holding the new contents, so the data went into the
            // existing file instead of a new file taking the name.
            EXPECT_TRUE(std::filesystem::equivalent(Path("h1"), name));
            } },
        { "a full device", [&] { return std::string(std::filesystem::is_character_file("/dev/full") ? "/dev/full" : ""); }, SystemResult(ENOSPC),
          [&](const std::string& name) { EXPECT_FALSE(std::filesystem::is_regular_file(name)); } },
        { "a loop of links", [&] { symlink("loop", Path("loop").c_str()); return Path("loop"); }, SystemResult(ELOOP),
          [&](const std::string& name) { EXPECT_TRUE(isLink(name)); } },
        { "a folder", [&] { return Path("links"); }, SystemResult(EISDIR),
          [&](const std::string& name) { EXPECT_TRUE(std::filesystem::is_directory(name)); } },
        };
    for (const Case& c: cases)
        {
        const std::string name = c.prepare();
        // Where /dev/full does not exist, its case returns an empty name and is skipped.
        if (name.empty())
            continue;
        EXPECT_EQ(ResultOf([&] { ReplaceFile(name, [](OutputStream& out) { out.Write(reinterpret_cast<const uint8_t*>("new"), 3); }); }), c.code) << c.what;
        c.check(name);
        }
    // Nothing is left behind in the folders written.
    for (const std::string& folder: { m_folder, Path("links") })
        for (const auto& entry: std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

    // A pipe gets the data, and stays a pipe.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    std::string received;
    // The reader thread opens the pipe so that the writer's open has a partner; it reads until the
    // writer closes.
    std::thread reader([&] { received = FileContents(Path("pipe")); });
    EXPECT_EQ(ResultOf([&] { ReplaceFile(Path("pipe"), [](OutputStream& out) { out.Write(reinterpret_cast<const uint8_t*>("piped"), 5); }); }), KErrorNone);
    reader.join();
    EXPECT_EQ(received, "piped");
    // The pipe was written in place, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe")));
    }

TEST(OpenFileOutputStream, WriteErrorThrowsSystemResult)
    {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    // Unbuffered, so the failing write happens inside Write rather than at fclose.
    std::setvbuf(full, nullptr, _IONBF, 0);
    OpenFileOutputStream out(full);
    const uint8_t byte = 1;
    // The device's error arrives as SystemResult(ENOSPC).
    EXPECT_EQ(ResultOf([&] { out.Write(&byte, 1); }), SystemResult(ENOSPC));
    std::fclose(full);
    }

TEST_F(FileTest, SizeExistenceAndTime)
    {
    const std::string path = Path("f");
    Make(path, 1234);
    EXPECT_EQ(FileSize(path.c_str()), 1234);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // FileSize takes a descriptor as well as a name; a nonexistent name gives ENOENT and
    // descriptor -1 gives EBADF, both as system results.
    EXPECT_EQ(FileSize(descriptor), 1234);
    close(descriptor);
    EXPECT_EQ(ResultOf([&] { FileSize(Path("missing").c_str()); }), SystemResult(ENOENT));
    EXPECT_EQ(ResultOf([&] { FileSize(-1); }), SystemResult(EBADF));

    EXPECT_TRUE(FileExists(path.c_str()));
    // FileExists is true for a folder too, and false for an empty name.
    EXPECT_TRUE(FileExists(m_folder.c_str()));
    EXPECT_FALSE(FileExists(Path("missing").c_str()));
    EXPECT_FALSE(FileExists(""));

    // utimes takes the access time, then the modification time.
    const struct timeval times[2] = { { 1000000000, 0 }, { 1234567890, 0 } };
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    // TimeStamp returns the modification time, and 0 for an empty or nonexistent name.
    EXPECT_EQ(TimeStamp(path), 1234567890);
    EXPECT_EQ(TimeStamp(""), 0);
    EXPECT_EQ(TimeStamp(Path("missing")), 0);
    }

TEST(ExecutablePath, NamesThisProgram)
    {
    // An absolute path ending in the test program's name, core_tests.
    const std::string path = ExecutablePath();
    ASSERT_GE(path.size(), 10u);
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(path.substr(path.size() - 10), "core_tests");

    // A null buffer only asks for the length, which equals the path's length with no terminator.
    const int length = wai_getExecutablePath(nullptr, 0, nullptr);
    EXPECT_EQ(length, int(path.size()));

    // Too small a buffer receives nothing.
    std::string small(size_t(length - 1), '#');
    int dirname = -7;
    // A buffer one byte short is left untouched and dirname unchanged, but the full length is
    // still returned so the caller can retry.
    EXPECT_EQ(wai_getExecutablePath(small.data(), length - 1, &dirname), length);
    EXPECT_EQ(small, std::string(size_t(length - 1), '#'));
    EXPECT_EQ(dirname, -7);

    std::string exact(size_t(length), '#');
    // A buffer of exactly that length takes the path with no terminator, and dirname is the index
    // of the last '/'.
    EXPECT_EQ(wai_getExecutablePath(exact.data(), length, &dirname), length);
    EXPECT_EQ(exact, path);
    EXPECT_EQ(dirname, int(path.rfind('/')));

    // The calling code lies in the test program itself.
    std::string module(size_t(length), '#');
    // wai_getModulePath names the module holding its caller, which here is the test program
    // itself.
    EXPECT_EQ(wai_getModulePath(module.data(), length, &dirname), length);
    EXPECT_EQ(module, path);
    EXPECT_EQ(dirname, int(path.rfind('/')));
    EXPECT_EQ(wai_getModulePath(nullptr, 0, nullptr), length);
    }

#if defined(__x86_64__)

// Code mapped from inside a package file: a stub placed in a page of a ZIP-like ".apk" file
// calls wai_getModulePath, which must name the package entry whose local header precedes the
// page, reading nothing outside the file's first bytes.
TEST_F(FileTest, ModulePathInsidePackage)
    {
    // Only whole pages can be mapped, so the code lies at a multiple of the page size.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const std::string entry = "lib/x86_64/libstub.so";
    const std::string longName(1000, 'n');
    const std::string tooLongName(4090, 'n');
    enum Place { KNone, KBeforeCode, KFileStart };
    struct Case
        {
        const char* what;
        size_t codePage;            // the page of the file holding the stub
        bool decoy;                 // an earlier entry's header at the start of the file
        Place place;                // where the stub's own entry header lies
        const std::string& name;
        size_t declared;            // the name length the header declares
        bool named;                 // whether the name is expected after the package path
        const char* file = "app.apk";
        };
    const std::string none;
    // The stub's own header wins over the decoy at byte 0 whenever it lies before the code. In
    // "name running past the page", 200 bytes are declared but only 33 (21 of name, 12 of gap) lie
    // before the code page, so no name is appended. The 4090-character name is not appended, and
    // with the code in page 0 nothing precedes it.
    const Case cases[] =
        {
        { "entry", 2, true, KBeforeCode, entry, entry.size(), true },
        { "entry of a package whose name holds spaces", 2, true, KBeforeCode, entry, entry.size(), true, "my  app.apk" },
        { "entry in the first page", 1, false, KBeforeCode, entry, entry.size(), true },
        { "header at the first byte", 2, false, KFileStart, longName, longName.size(), true },
        { "no header", 2, false, KNone, none, 0, false },
        { "name running past the page", 2, true, KBeforeCode, entry, 200, false },
        { "name too long for the path", 2, false, KFileStart, tooLongName, tooLongName.size(), false },
        { "code in the first page", 0, false, KNone, none, 0, false },
        };
    using ModulePath = int (*)(char*, int, int*);
    for (const auto& c : cases)
        {
        SCOPED_TRACE(c.what);
        // With 4096-byte pages, code page 2 starts at byte 8192.
        const size_t codeOffset = c.codePage * page;
        // Filled with 0xEE so only the headers written below can read as headers.
        std::vector<uint8_t> file(codeOffset + page, 0xEE);
        // Writes the four signature bytes and 26 zero bytes, then the declared name length
        // little-endian at offsets 26 and 27, then the name from offset 30.
        auto header = [&](size_t at, size_t declared, const std::string& name)
            {
            const uint8_t signature[4] = { 0x50, 0x4B, 0x03, 0x04 };
            std::memcpy(&file[at], signature, 4);
            std::memset(&file[at + 4], 0, 26);
            file[at + 26] = uint8_t(declared);
            file[at + 27] = uint8_t(declared >> 8);
            std::memcpy(&file[at + 30], name.data(), name.size());
            };
        if (c.decoy)
            header(0, 11, "assets/a.db");
        // For 4096-byte pages and the 21-character entry at page 2, the header goes at 8192 - 30 -
        // 21 - 12 = 8129, so header, name and gap end exactly at the code.
        if (c.place == KBeforeCode)
            // A short gap (an extra field) between the name and the entry's data.
            header(codeOffset - 30 - c.name.size() - 12, c.declared, c.name);
        else if (c.place == KFileStart)
            header(0, c.declared, c.name);
        // sub rsp,8; movabs rax,target; call rax; add rsp,8; ret. It sits after a run of zero
        // bytes so that nothing before it reads as a function prologue.
        const uint64_t target = reinterpret_cast<uint64_t>(&wai_getModulePath);
        uint8_t stub[] = { 0x48, 0x83, 0xEC, 0x08, 0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD0, 0x48, 0x83, 0xC4, 0x08, 0xC3 };
        // Patches the address of wai_getModulePath into the movabs immediate, which starts at stub
        // byte 6.
        std::memcpy(stub + 6, &target, 8);
        // 64 zero bytes, then the stub from offset 64 of the page.
        std::memset(&file[codeOffset], 0, 64);
        std::memcpy(&file[codeOffset + 64], stub, sizeof stub);

        const std::string path = Path(c.file);
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(out);
            ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
            std::fclose(out);
        }
        char resolved[PATH_MAX];
        ASSERT_TRUE(realpath(path.c_str(), resolved));
        // The resolved package path, followed by "!/" and the entry name when a name is expected;
        // realpath resolves any links in the folder's path.
        const std::string expected = std::string(resolved) + (c.named ? "!/" + c.name : std::string());

        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        // Maps only the code page, privately, for reading and execution; the descriptor can be
        // closed at once because the mapping stays valid.
        void* code = mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE, descriptor, off_t(codeOffset));
        close(descriptor);
        if (code == MAP_FAILED)
            GTEST_SKIP() << "files cannot be mapped for execution here";
        // The entry point is the stub at offset 64 of the mapped page.
        const auto call = reinterpret_cast<ModulePath>(static_cast<uint8_t*>(code) + 64);

        // The first call, with no buffer, returns the length; the second fills exactly that many
        // bytes.
        const int length = call(nullptr, 0, nullptr);
        std::string got(size_t(length > 0 ? length : 0), '#');
        int dirname = -7;
        EXPECT_EQ(call(got.data(), length, &dirname), length);
        munmap(code, page);
        EXPECT_EQ(got, expected);
        // dirname points at the last '/', which lies inside the entry name when one is appended.
        EXPECT_EQ(dirname, int(expected.rfind('/')));
        }
    }

#endif
