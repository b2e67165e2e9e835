/*
 * Checks the byte formats of InputStream and OutputStream by writing values with Written and
 * reading the bytes back through every stream kind in KKinds. The kinds are a MemoryInputStream
 * and ChunkedStream instances that hand out the same bytes in chunks of 1, 2, 3 or 7, end by
 * throwing or with empty chunks, and may hide their length. Open builds the stream for a Kind.
 * Outcome turns a thrown Result into "failed: ..." text, so a value and a failure compare as one
 * string. The tables cover varints, fixed-size numbers, the four string framings, values
 * straddling chunk boundaries, the end of data, counts read from the data, seeking, lines, raw
 * chunks, memory streams and 16-bit units.
 */
#include "core/stream.h"
#include "support/allocation_watch.h"
#include "support/written.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

// How a ChunkedStream reports that its data is used up: Throw raises KErrorEndOfData from
// StreamRead, while EmptyChunk returns a null pointer with length 0 on that and every later call.
enum class End { Throw, EmptyChunk };

/**
Delivers its data in chunks of a chosen size and ends either by failing with KErrorEndOfData or with empty
chunks; its length can be hidden, as standard input's is. Each chunk lives in its own allocation,
freed by the next read, so reading past a chunk or keeping a stale one shows under AddressSanitizer.
*/
class ChunkedStream: public InputStream
    {
    public:
    // The bytes are moved in. Open builds one only for a nonzero chunk size; with zero, every
    // StreamRead would return length 0 before the end.
    ChunkedStream(Bytes data, unsigned chunkSize, End end, bool lengthKnown = true):
        m_data(std::move(data)), m_chunkSize(chunkSize), m_end(end), m_lengthKnown(lengthKnown)
        {
        }

    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        // This runs before the end check, so a call that then throws still frees the chunk;
        // EndOfData.AFailedRefillLeavesThePositionAlone depends on that.
        m_chunk.reset();
        if (m_position >= m_data.size())
            {
            if (m_end == End::Throw)
                throw Result(KErrorEndOfData);
            data = nullptr;
            length = 0;
            return;
            }
        // Each chunk is chunkSize bytes except a shorter last one: ten bytes in chunks of 4 come
        // as 4, 4 and 2.
        size_t n = std::min<size_t>(m_chunkSize, m_data.size() - m_position);
        m_chunk = std::make_unique<uint8_t[]>(n);
        std::memcpy(m_chunk.get(), m_data.data() + m_position, n);
        // m_position moves past the whole chunk, so StreamPosition reports where the next chunk
        // begins, not where the reader stands inside this one.
        data = m_chunk.get();
        length = unsigned(n);
        m_position += n;
        }
    // True once every byte has been handed out, even while the caller is still reading the last
    // chunk.
    bool StreamEnd() const override { return m_position >= m_data.size(); }
    void StreamSeek(int64_t position) override
        {
        // Every call is counted, refused ones included, so tests can tell a seek served from the
        // current chunk (no count) from one passed down to the stream.
        m_seeks++;
        // A refused seek throws before m_position changes. Seeking exactly to the end is allowed,
        // while one byte further fails with end of data.
        if (position < 0)
            throw Result(KErrorInvalidParameter);
        if (uint64_t(position) > m_data.size())
            throw Result(KErrorEndOfData);
        m_position = size_t(position);
        }
    int64_t StreamPosition() override { return int64_t(m_position); }
    std::unique_ptr<InputStream> Copy() override
        {
        // The new stream gets its own copy of the bytes and the same chunk size, end and length
        // setting.
        return std::make_unique<ChunkedStream>(m_data, m_chunkSize, m_end, m_lengthKnown);
        }
    int64_t StreamLength() override
        {
        // The length-unknown kinds differ from the known ones only through this failure, which the
        // reader has to cope with.
        if (!m_lengthKnown)
            throw Result(KErrorUnimplemented);
        return int64_t(m_data.size());
        }

    int Seeks() const { return m_seeks; }

    private:
    Bytes m_data;
    unsigned m_chunkSize;
    End m_end;
    bool m_lengthKnown;
    size_t m_position = 0;
    // Holds only the latest chunk; the pointer handed out by StreamRead stays valid until the next
    // call.
    std::unique_ptr<uint8_t[]> m_chunk;
    int m_seeks = 0;
    };

// A stream to read the same bytes through: chunk 0 is a MemoryInputStream over them.
struct Kind
    {
    // Chunk size in bytes. 0 selects a MemoryInputStream, for which end and lengthKnown play no
    // part.
    unsigned chunk;
    End end;
    bool lengthKnown;
    };

// Fifteen kinds: the memory stream; chunk sizes 1, 2, 3 and 7 with each kind of end and a known
// length; then 1, 3 and 7 with each kind of end and the length hidden.
const Kind KKinds[] =
    {
    { 0, End::Throw, true },
    { 1, End::Throw, true }, { 2, End::Throw, true }, { 3, End::Throw, true }, { 7, End::Throw, true },
    { 1, End::EmptyChunk, true }, { 2, End::EmptyChunk, true }, { 3, End::EmptyChunk, true }, { 7, End::EmptyChunk, true },
    { 1, End::Throw, false }, { 3, End::Throw, false }, { 7, End::Throw, false },
    { 1, End::EmptyChunk, false }, { 3, End::EmptyChunk, false }, { 7, End::EmptyChunk, false },
    };

// Labels a kind in failure messages: { 3, End::EmptyChunk, false } gives "chunks of 3, end empty,
// length unknown".
std::string KindName(const Kind& k)
    {
    if (!k.chunk)
        return "memory";
    return "chunks of " + std::to_string(k.chunk) + (k.end == End::Throw ? ", end fails" : ", end empty")
           + (k.lengthKnown ? "" : ", length unknown");
    }

// Chunk 0 gives a MemoryInputStream over data's bytes; any other size gives a ChunkedStream
// holding its own copy of data.
std::unique_ptr<InputStream> Open(const Kind& k, const Bytes& data)
    {
    if (!k.chunk)
        return std::make_unique<MemoryInputStream>(data.data(), int64_t(data.size()));
    return std::make_unique<ChunkedStream>(data, k.chunk, k.end, k.lengthKnown);
    }

// Returns read's string, or "failed: " followed by ResultString of a thrown Result. Other
// exceptions pass through.
template<class F> std::string Outcome(F read)
    {
    try
        {
        return read();
        }
    catch (const Result& r)
        {
        return "failed: " + ResultString(r);
        }
    }

// Lowercase hex with no prefix or leading zeros: 300 gives "12c" and 0 gives "0". 24 characters
// hold the 16 digits of any uint64_t plus the terminator.
std::string Hex(uint64_t v)
    {
    char text[24];
    snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
    }

// a is taken by value, so the caller's vector stays as it was.
Bytes Concat(Bytes a, const Bytes& b)
    {
    a.insert(a.end(), b.begin(), b.end());
    return a;
    }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace

// Varints.

TEST(Varint, EncodesAndDecodes)
    {
    // Seven value bits per byte, lowest group first, with the top bit set on every byte but the
    // last. For 300 = 0b10_0101100, the low group 0x2C with the top bit set is 0xAC, then 300 >> 7
    // = 2.
    struct Case { uint64_t value; Bytes bytes; };
    const Case cases[] =
        {
        { 0, { 0x00 } },
        { 1, { 0x01 } },
        { 127, { 0x7F } },
        { 128, { 0x80, 0x01 } },
        { 300, { 0xAC, 0x02 } },
        { 16383, { 0xFF, 0x7F } },
        { 16384, { 0x80, 0x80, 0x01 } },
        { 0xFFFFFFFF, { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F } },
        { 0x100000000, { 0x80, 0x80, 0x80, 0x80, 0x10 } },
        { 0x7FFFFFFFFFFFFFFF, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } },
        { 0x8000000000000000, { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 } },
        { UINT64_MAX, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 } },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.value);
        // The encoding must match in both directions, and reading must stop exactly after it.
        EXPECT_EQ(Written([&](OutputStream& o) { o.WriteUint(c.value); }), c.bytes);
        MemoryInputStream in(c.bytes.data(), int64_t(c.bytes.size()));
        EXPECT_EQ(in.ReadUint(), c.value);
        EXPECT_EQ(in.Position(), int64_t(c.bytes.size()));
        // ReadUintMax32 is tried only for values that fit 32 bits, on a fresh stream because the
        // first read has already moved in.
        if (c.value <= UINT32_MAX)
            {
            MemoryInputStream in32(c.bytes.data(), int64_t(c.bytes.size()));
            EXPECT_EQ(in32.ReadUintMax32(), c.value);
            }
        }
    }

TEST(Varint, ZigzagEncodesAndDecodes)
    {
    // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small magnitudes of either sign stay short: -64
    // becomes 127 (one byte) and 64 becomes 128 (two bytes).
    struct Case { int64_t value; Bytes bytes; };
    const Case cases[] =
        {
        { 0, { 0x00 } },
        { -1, { 0x01 } },
        { 1, { 0x02 } },
        { -2, { 0x03 } },
        { -64, { 0x7F } },
        { 64, { 0x80, 0x01 } },
        { INT32_MAX, { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F } },
        { INT32_MIN, { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F } },
        { int64_t(INT32_MAX) + 1, { 0x80, 0x80, 0x80, 0x80, 0x10 } },
        { int64_t(INT32_MIN) - 1, { 0x81, 0x80, 0x80, 0x80, 0x10 } },
        { INT64_MAX, { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 } },
        { INT64_MIN, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 } },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Written([&](OutputStream& o) { o.WriteInt(c.value); }), c.bytes);
        MemoryInputStream in(c.bytes.data(), int64_t(c.bytes.size()));
        EXPECT_EQ(in.ReadInt(), c.value);
        MemoryInputStream in32(c.bytes.data(), int64_t(c.bytes.size()));
        // ReadIntMax32 must return the value when it fits 32 bits and fail as corrupt otherwise;
        // INT32_MAX + 1 zigzags to 2^32, one bit too wide.
        std::string want = c.value >= INT32_MIN && c.value <= INT32_MAX ? std::to_string(c.value) : "failed: corrupt";
        EXPECT_EQ(Outcome([&] { return std::to_string(in32.ReadIntMax32()); }), want);
        }
    }

TEST(Varint, LenientFormsAndLimits)
    {
    enum Reader { Uint, UintMax32, Int };
    // consumed is the position the reader must reach, checked for failures as well as successes.
    struct Case { Reader reader; Bytes bytes; std::string want; size_t consumed; };
    const Bytes tenContinuations(10, 0x80);
    // A 64-bit varint takes at most ten bytes and a 32-bit one five. The tenth byte carries bit 63
    // and up and the fifth bits 28 to 34, and bits above the width are dropped, not refused. So
    // 0x7E as tenth byte leaves bit 63 clear and gives 0, and 0x10 as fifth byte sets only bit 32
    // and gives 0. A continuation bit on the last allowed byte is corrupt, after all those bytes
    // have been consumed.
    const Case cases[] =
        {
        { Uint, { 0x80, 0x00 }, "0", 2 },                                        // non-minimal
        { Uint, { 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00 }, "7f", 10 },
        { Uint, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }, "ffffffffffffffff", 10 },
        { Uint, { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7E }, "0", 10 },  // bits past 63 fall off
        { Uint, tenContinuations, "failed: corrupt", 10 },
        { Uint, Concat(tenContinuations, { 0x01 }), "failed: corrupt", 10 },
        { UintMax32, { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }, "ffffffff", 5 },       // bits past 31 fall off
        { UintMax32, { 0x80, 0x80, 0x80, 0x80, 0x10 }, "0", 5 },
        { UintMax32, { 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, "failed: corrupt", 5 },
        { Int, tenContinuations, "failed: corrupt", 10 },
        };
    for (const auto& c: cases)
        {
        // Padding after the varint keeps the fast path (ten bytes in the chunk) in play.
        for (size_t padding: { 0, 10 })
            {
            Bytes data = Concat(c.bytes, Bytes(padding, 0));
            MemoryInputStream in(data.data(), int64_t(data.size()));
            std::string got = Outcome([&]
                {
                switch (c.reader)
                    {
                    case Uint: return Hex(in.ReadUint());
                    case UintMax32: return Hex(in.ReadUintMax32());
                    case Int: return Hex(uint64_t(in.ReadInt()));
                    }
                // No reader value reaches this; it keeps every path of the lambda returning a
                // string.
                return std::string();
                });
            EXPECT_EQ(got, c.want) << testing::PrintToString(c.bytes) << " padding " << padding;
            // Even a corrupt varint must have consumed exactly the listed bytes, with or without
            // padding behind it.
            EXPECT_EQ(in.Position(), int64_t(c.consumed)) << testing::PrintToString(c.bytes);
            }
        }
    }

// Fixed-size values.

TEST(FixedSize, BothByteOrders)
    {
    // write is null for readers without a matching writer. read returns raw bits, so floats and
    // doubles compare by bit pattern, which keeps -0 and the NaN payload exact.
    struct Case
        {
        const char* name;
        std::function<void(OutputStream&)> write;
        std::function<uint64_t(InputStream&)> read;
        uint64_t value;
        Bytes bytes;
        };
    // WriteUint with a size keeps only the low bytes: 0x1FF at size 1 writes FF, and 0x10203 at
    // size 2 writes 02 03. ReadFilePosition takes four bytes by default and five after
    // SetFilePositionWidth(5).
    const Case cases[] =
        {
        { "uint8", [](OutputStream& o) { o.WriteUint8(0xA5); }, [](InputStream& i) { return i.ReadUint8(); }, 0xA5, { 0xA5 } },
        { "uint16", [](OutputStream& o) { o.WriteUint16(0x1234); }, [](InputStream& i) { return i.ReadUint16(); }, 0x1234, { 0x12, 0x34 } },
        { "uint16LE", [](OutputStream& o) { o.WriteUint16LE(0x1234); }, [](InputStream& i) { return i.ReadUint16LE(); }, 0x1234, { 0x34, 0x12 } },
        { "uint32", [](OutputStream& o) { o.WriteUint32(0x89ABCDEF); }, [](InputStream& i) { return i.ReadUint32(); }, 0x89ABCDEF, { 0x89, 0xAB, 0xCD, 0xEF } },
        { "uint32LE", [](OutputStream& o) { o.WriteUint32LE(0x89ABCDEF); }, [](InputStream& i) { return i.ReadUint32LE(); }, 0x89ABCDEF, { 0xEF, 0xCD, 0xAB, 0x89 } },
        { "size 1", [](OutputStream& o) { o.WriteUint(0x1FF, 1); }, [](InputStream& i) { return i.ReadUintOfSize(1); }, 0xFF, { 0xFF } },
        { "size 2", [](OutputStream& o) { o.WriteUint(0x10203, 2); }, [](InputStream& i) { return i.ReadUintOfSize(2); }, 0x0203, { 0x02, 0x03 } },
        { "size 4", [](OutputStream& o) { o.WriteUint(0x01020304, 4); }, [](InputStream& i) { return i.ReadUintOfSize(4); }, 0x01020304, { 0x01, 0x02, 0x03, 0x04 } },
        { "size 2 LE", [](OutputStream& o) { o.WriteUintLE(0x10203, 2); }, [](InputStream& i) { return i.ReadUintOfSizeLE(2); }, 0x0203, { 0x03, 0x02 } },
        { "size 4 LE", [](OutputStream& o) { o.WriteUintLE(0x01020304, 4); }, [](InputStream& i) { return i.ReadUintOfSizeLE(4); }, 0x01020304, { 0x04, 0x03, 0x02, 0x01 } },
        { "float 1", [](OutputStream& o) { o.WriteFloat(1.0f); }, [](InputStream& i) { return std::bit_cast<uint32_t>(i.ReadFloat()); }, 0x3F800000, { 0x3F, 0x80, 0x00, 0x00 } },
        { "float -2.5 LE", [](OutputStream& o) { o.WriteFloatLE(-2.5f); }, [](InputStream& i) { return std::bit_cast<uint32_t>(i.ReadFloatLE()); }, 0xC0200000, { 0x00, 0x00, 0x20, 0xC0 } },
        { "float -0", [](OutputStream& o) { o.WriteFloat(-0.0f); }, [](InputStream& i) { return std::bit_cast<uint32_t>(i.ReadFloat()); }, 0x80000000, { 0x80, 0x00, 0x00, 0x00 } },
        { "float NaN payload", [](OutputStream& o) { o.WriteFloatLE(std::bit_cast<float>(0x7FC12345u)); }, [](InputStream& i) { return std::bit_cast<uint32_t>(i.ReadFloatLE()); }, 0x7FC12345, { 0x45, 0x23, 0xC1, 0x7F } },
        { "double 1", [](OutputStream& o) { o.WriteDouble(1.0); }, [](InputStream& i) { return std::bit_cast<uint64_t>(i.ReadDouble()); }, 0x3FF0000000000000, { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 } },
        { "double pi", [](OutputStream& o) { o.WriteDouble(3.141592653589793); }, [](InputStream& i) { return std::bit_cast<uint64_t>(i.ReadDouble()); }, 0x400921FB54442D18, { 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18 } },
        { "double pi LE", [](OutputStream& o) { o.WriteDoubleLE(3.141592653589793); }, [](InputStream& i) { return std::bit_cast<uint64_t>(i.ReadDoubleLE()); }, 0x400921FB54442D18, { 0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40 } },
        { "double min denormal", [](OutputStream& o) { o.WriteDouble(std::numeric_limits<double>::denorm_min()); }, [](InputStream& i) { return std::bit_cast<uint64_t>(i.ReadDouble()); }, 1, { 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "uint40", nullptr, [](InputStream& i) { return i.ReadUint40Helper(); }, 0x0102030405, { 1, 2, 3, 4, 5 } },
        { "uint48", nullptr, [](InputStream& i) { return i.ReadUint48Helper(); }, 0xFF0203040506, { 0xFF, 2, 3, 4, 5, 6 } },
        { "uint56", nullptr, [](InputStream& i) { return i.ReadUint56Helper(); }, 0x01020304050607, { 1, 2, 3, 4, 5, 6, 7 } },
        { "file position of width 4", nullptr, [](InputStream& i) { return i.ReadFilePosition(); }, 0xFF020304, { 0xFF, 2, 3, 4 } },
        { "file position of width 5", nullptr, [](InputStream& i) { i.SetFilePositionWidth(5); return i.ReadFilePosition(); }, 0xFF02030405, { 0xFF, 2, 3, 4, 5 } },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.name);
        // The bytes are written once, then read on every kind, checking both the value and the
        // final position.
        if (c.write)
            {
            EXPECT_EQ(Written(c.write), c.bytes);
            }
        for (const Kind& k: KKinds)
            {
            auto in = Open(k, c.bytes);
            EXPECT_EQ(c.read(*in), c.value) << KindName(k);
            EXPECT_EQ(in->Position(), int64_t(c.bytes.size())) << KindName(k);
            }
        }
    }

TEST(FixedSize, UnsupportedSizes)
    {
    // Each of these sizes is refused. Writing produces no bytes, and reading fails with
    // unimplemented without consuming any of the eight bytes on offer.
    for (int size: { 0, 3, 5, 8, -1 })
        {
        EXPECT_TRUE(Written([&](OutputStream& o) { o.WriteUint(5u, size); }).empty()) << size;
        EXPECT_TRUE(Written([&](OutputStream& o) { o.WriteUintLE(5u, size); }).empty()) << size;
        Bytes data(8, 1);
        MemoryInputStream in(data.data(), 8);
        EXPECT_EQ(Outcome([&] { return Hex(in.ReadUintOfSize(size)); }), "failed: unimplemented") << size;
        EXPECT_EQ(Outcome([&] { return Hex(in.ReadUintOfSizeLE(size)); }), "failed: unimplemented") << size;
        EXPECT_EQ(in.Position(), 0);
        }
    }

// The four string framings.

TEST(StringFramings, BytesBothWays)
    {
    // Plain writes the bytes alone. VarintLength puts a varint byte count in front. Hvm1 uses one
    // count byte below 255, else 0xFF and a four-byte big-endian count. NulTerminated appends a
    // zero byte.
    enum Framing { Plain, VarintLength, Hvm1, NulTerminated };
    struct Case { Framing framing; std::string text; Bytes header; Bytes trailer; };
    const std::string accents = "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80";   // 2-, 3- and 4-byte sequences
    const std::string s254(254, 'x');
    const std::string s255(255, 'y');
    const std::string s300(300, 'z');
    // The accented text is 16 bytes, hence the single length byte 16. 300 is 0x12C, so its varint
    // is AC 02 and its Hvm1 header is FF 00 00 01 2C; 254 still fits one byte, while 255 needs the
    // long form.
    const Case cases[] =
        {
        { Plain, accents, { }, { } },
        { VarintLength, "", { 0x00 }, { } },
        { VarintLength, accents, { 16 }, { } },
        { VarintLength, s300, { 0xAC, 0x02 }, { } },
        { Hvm1, "", { 0x00 }, { } },
        { Hvm1, accents, { 16 }, { } },
        { Hvm1, s254, { 0xFE }, { } },
        { Hvm1, s255, { 0xFF, 0x00, 0x00, 0x00, 0xFF }, { } },
        { Hvm1, s300, { 0xFF, 0x00, 0x00, 0x01, 0x2C }, { } },
        { NulTerminated, "", { }, { 0x00 } },
        { NulTerminated, accents, { }, { 0x00 } },
        { NulTerminated, s300, { }, { 0x00 } },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.framing << " " << c.text.size());
        String text(c.text);
        const Bytes bytes = Concat(Concat(c.header, ToBytes(c.text)), c.trailer);
        Bytes written = Written([&](OutputStream& o)
            {
            switch (c.framing)
                {
                case Plain: o.WriteString(text); break;
                case VarintLength: o.WriteUtf8StringWithLength(text); break;
                case Hvm1: o.WriteHvm1String(text); break;
                case NulTerminated: o.WriteNullTerminatedString(text); break;
                }
            });
        EXPECT_EQ(written, bytes);
        // The std::string and const char* overloads must write the same bytes as the String ones.
        if (c.framing == VarintLength)
            {
            EXPECT_EQ(Written([&](OutputStream& o) { o.WriteUtf8StringWithLength(c.text); }), bytes);
            }
        if (c.framing == Hvm1)
            {
            EXPECT_EQ(Written([&](OutputStream& o) { o.WriteHvm1String(c.text.c_str()); }), bytes);
            }
        // Plain carries no length, so there is nothing to read back.
        if (c.framing == Plain)
            continue;

        for (const Kind& k: KKinds)
            {
            SCOPED_TRACE(KindName(k));
            auto in = Open(k, bytes);
            switch (c.framing)
                {
                case Plain:
                    break;
                case VarintLength:
                    EXPECT_EQ(in->ReadUtf8StringWithLength(), text);
                    // Seek(0) rewinds so each reader of the same framing starts from the header.
                    in->Seek(0);
                    EXPECT_EQ(in->ReadUtf8StringWithLengthToStdString(), c.text);
                    break;
                case Hvm1:
                    {
                    // consumed counts the length header as well as the text bytes.
                    unsigned consumed = 0;
                    EXPECT_EQ(in->ReadString(&consumed), text);
                    EXPECT_EQ(consumed, bytes.size());
                    in->Seek(0);
                    EXPECT_EQ(in->ReadUtf8StringToStdString(), c.text);
                    in->Seek(0);
                    consumed = 0;
                    in->SkipUtf8String(&consumed);
                    EXPECT_EQ(consumed, bytes.size());
                    break;
                    }
                case NulTerminated:
                    EXPECT_EQ(in->ReadNullTerminatedString(), text);
                    break;
                }
            EXPECT_EQ(in->Position(), int64_t(bytes.size()));
            }
        }
    }

TEST(StringFramings, Hvm1LongFormOfAShortLengthIsCorrupt)
    {
    // 0xFF announces a four-byte length, but 16 fits the one-byte form, so all three Hvm1 readers
    // refuse this as corrupt.
    const Bytes data = Concat({ 0xFF, 0x00, 0x00, 0x00, 0x10 }, Bytes(16, 'a'));
    for (const Kind& k: KKinds)
        {
        SCOPED_TRACE(KindName(k));
        auto in = Open(k, data);
        EXPECT_EQ(Outcome([&] { return in->ReadString().CreateUtf8String(); }), "failed: corrupt");
        in->Seek(0);
        EXPECT_EQ(Outcome([&] { return in->ReadUtf8StringToStdString(); }), "failed: corrupt");
        in->Seek(0);
        EXPECT_EQ(Outcome([&] { in->SkipUtf8String(); return std::string(); }), "failed: corrupt");
        }
    }

TEST(StringFramings, NullTextIsWrittenEmpty)
    {
    // A null const char* is written as the empty string: one zero length byte.
    EXPECT_EQ(Written([](OutputStream& o) { o.WriteHvm1String(static_cast<const char*>(nullptr)); }), Bytes { 0x00 });
    }

TEST(StringFramings, XmlTextEscapesTheFiveSpecialCharacters)
    {
    struct Case { const char* text; const char* want; };
    // The bytes of a multibyte character pass through unchanged; only the five special characters
    // are replaced.
    const Case cases[] =
        {
        { "", "" },
        { "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f" },
        { "&&", "&amp;&amp;" },
        { "<\xC3\xA9>", "&lt;\xC3\xA9&gt;" },
        { "plain text", "plain text" },
        };
    for (const auto& c: cases)
        {
        Bytes bytes = Written([&](OutputStream& o) { o.WriteXmlText(String(c.text)); });
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.want) << c.text;
        }
    }

// Values straddling chunks.

TEST(Chunks, EveryReaderReadsTheSameAcrossChunkBoundaries)
    {
    struct Item
        {
        std::function<void(OutputStream&)> write;
        std::function<std::string(InputStream&)> read;
        std::string want;
        };
    // These 11 bytes take 12 with the Hvm1 length byte. s300 takes five header bytes (305 in all),
    // and "short" takes 6.
    const std::string accents = "\xC3\xA5s \xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::string s300(300, 'q');
    // Writes bytes as they stand, for readers such as the 40- to 56-bit helpers that have no
    // writer.
    auto raw = [](const std::string& s) { return [s](OutputStream& o) { o.Write(reinterpret_cast<const uint8_t*>(s.data()), unsigned(s.size())); }; };
    const std::vector<Item> items =
        {
        { [](OutputStream& o) { o.WriteUint8(0xAB); }, [](InputStream& i) { return Hex(i.ReadUint8()); }, "ab" },
        { [](OutputStream& o) { o.WriteUint16(0x1234); }, [](InputStream& i) { return Hex(i.ReadUint16()); }, "1234" },
        { [](OutputStream& o) { o.WriteUint16LE(0x1234); }, [](InputStream& i) { return Hex(i.ReadUint16LE()); }, "1234" },
        { [](OutputStream& o) { o.WriteUint32(0xDEADBEEF); }, [](InputStream& i) { return Hex(i.ReadUint32()); }, "deadbeef" },
        { [](OutputStream& o) { o.WriteUint32LE(0xDEADBEEF); }, [](InputStream& i) { return Hex(i.ReadUint32LE()); }, "deadbeef" },
        { raw("\x01\x02\x03\x04\x05"), [](InputStream& i) { return Hex(i.ReadUint40Helper()); }, "102030405" },
        { raw("\x01\x02\x03\x04\x05\x06"), [](InputStream& i) { return Hex(i.ReadUint48Helper()); }, "10203040506" },
        { raw("\x01\x02\x03\x04\x05\x06\x07"), [](InputStream& i) { return Hex(i.ReadUint56Helper()); }, "1020304050607" },
        { [](OutputStream& o) { o.WriteUint(0xCAFEu, 2); }, [](InputStream& i) { return Hex(i.ReadUintOfSize(2)); }, "cafe" },
        { [](OutputStream& o) { o.WriteUintLE(0xCAFEF00Du, 4); }, [](InputStream& i) { return Hex(i.ReadUintOfSizeLE(4)); }, "cafef00d" },
        { [](OutputStream& o) { o.WriteFloat(-2.5f); }, [](InputStream& i) { return Hex(std::bit_cast<uint32_t>(i.ReadFloat())); }, "c0200000" },
        { [](OutputStream& o) { o.WriteFloatLE(-2.5f); }, [](InputStream& i) { return Hex(std::bit_cast<uint32_t>(i.ReadFloatLE())); }, "c0200000" },
        { [](OutputStream& o) { o.WriteDouble(3.141592653589793); }, [](InputStream& i) { return Hex(std::bit_cast<uint64_t>(i.ReadDouble())); }, "400921fb54442d18" },
        { [](OutputStream& o) { o.WriteDoubleLE(3.141592653589793); }, [](InputStream& i) { return Hex(std::bit_cast<uint64_t>(i.ReadDoubleLE())); }, "400921fb54442d18" },
        { [](OutputStream& o) { o.WriteUint(uint64_t(300)); }, [](InputStream& i) { return Hex(i.ReadUint()); }, "12c" },
        { [](OutputStream& o) { o.WriteUint(UINT64_MAX); }, [](InputStream& i) { return Hex(i.ReadUint()); }, "ffffffffffffffff" },
        { [](OutputStream& o) { o.WriteUint(uint64_t(0xFFFFFFFF)); }, [](InputStream& i) { return Hex(i.ReadUintMax32()); }, "ffffffff" },
        { [](OutputStream& o) { o.WriteInt(INT64_MIN); }, [](InputStream& i) { return std::to_string(i.ReadInt()); }, std::to_string(INT64_MIN) },
        { [](OutputStream& o) { o.WriteInt(-1000000); }, [](InputStream& i) { return std::to_string(i.ReadIntMax32()); }, "-1000000" },
        { [](OutputStream& o) { o.WriteInt(int64_t(1) << 40); }, [](InputStream& i) { return Outcome([&] { return std::to_string(i.ReadIntMax32()); }); }, "failed: corrupt" },
        { [&](OutputStream& o) { o.WriteUtf8StringWithLength(String(accents)); }, [](InputStream& i) { return i.ReadUtf8StringWithLength().CreateUtf8String(); }, accents },
        { [&](OutputStream& o) { o.WriteUtf8StringWithLength(s300); }, [](InputStream& i) { return i.ReadUtf8StringWithLengthToStdString(); }, s300 },
        { [&](OutputStream& o) { o.WriteHvm1String(String(accents)); }, [](InputStream& i) { unsigned n; std::string s = i.ReadString(&n).CreateUtf8String(); return s + "/" + std::to_string(n); }, accents + "/12" },
        { [&](OutputStream& o) { o.WriteHvm1String(s300.c_str()); }, [](InputStream& i) { unsigned n; std::string s = i.ReadString(&n).CreateUtf8String(); return s + "/" + std::to_string(n); }, s300 + "/305" },
        { [&](OutputStream& o) { o.WriteHvm1String(s300.c_str()); }, [](InputStream& i) { return i.ReadUtf8StringToStdString(); }, s300 },
        { [&](OutputStream& o) { o.WriteHvm1String(s300.c_str()); }, [](InputStream& i) { unsigned n; i.SkipUtf8String(&n); return std::to_string(n); }, "305" },
        { [&](OutputStream& o) { o.WriteHvm1String("short"); }, [](InputStream& i) { unsigned n; i.SkipUtf8String(&n); return std::to_string(n); }, "6" },
        { [&](OutputStream& o) { o.WriteNullTerminatedString(String(accents)); }, [](InputStream& i) { return i.ReadNullTerminatedString().CreateUtf8String(); }, accents },
        { raw("one\r\ntwo\rthree\n\n"), [](InputStream& i)
            {
            std::string lines;
            uint8_t buffer[16];
            // Four calls for four lines. CR LF, a lone CR and LF each end a line, so "three\n\n"
            // yields "three" and then an empty line.
            for (int n = 0; n < 4; n++)
                {
                unsigned count;
                i.ReadLine(buffer, sizeof buffer, count);
                lines += std::string(buffer, buffer + count) + "|";
                }
            return lines;
            }, "one|two|three||" },
        { raw("0123456789abc"), [](InputStream& i)
            {
            uint8_t buffer[13];
            unsigned count;
            i.ReadBytes(buffer, sizeof buffer, count);
            return std::string(buffer, buffer + count);
            }, "0123456789abc" },
        { raw("skipped!"), [](InputStream& i) { i.Skip(8); return std::string(); }, "" },
        { raw("back"), [](InputStream& i)
            {
            // Skip 2 then -1 lands on 'a' at offset 1, leaving the position at 2 after the read.
            // The seek to 4 then leaves the stream just after the item, as ends expects.
            i.Skip(2);
            i.Skip(-1);
            std::string s(1, char(i.ReadUint8()));
            i.Seek(i.Position() + 2);
            return s;
            }, "a" },
        };

    // Zero to seven filler bytes shift every offset, so for each chunk size every item starts at
    // every position relative to a chunk boundary.
    for (size_t padding = 0; padding < 8; padding++)
        {
        MemoryOutputStream out;
        for (size_t i = 0; i < padding; i++)
            out.WriteUint8(uint8_t(0xF0 + i));
        // ends[i] is the position just after item i. It is checked after each read, so a reader
        // that takes too few or too many bytes is caught at that item.
        std::vector<int64_t> ends;
        for (const auto& item: items)
            {
            item.write(out);
            ends.push_back(int64_t(out.Data().size()));
            }
        const Bytes data = out.Data();
        for (const Kind& k: KKinds)
            {
            SCOPED_TRACE(KindName(k) + ", padding " + std::to_string(padding));
            auto in = Open(k, data);
            for (size_t i = 0; i < padding; i++)
                ASSERT_EQ(in->ReadUint8(), 0xF0 + i);
            for (size_t i = 0; i < items.size(); i++)
                {
                EXPECT_EQ(Outcome([&] { return items[i].read(*in); }), items[i].want) << "item " << i;
                // ASSERT stops the kind at the first wrong position, since every later item would
                // be off too.
                ASSERT_EQ(in->Position(), ends[i]) << "item " << i;
                }
            std::string atEnd = Outcome([&] { return Hex(in->ReadUint8()); });
            // Past the last item, ReadUint8 returns 0 on a stream that ends with an empty chunk;
            // the memory stream and the throwing ones fail with end of data.
            EXPECT_EQ(atEnd, k.chunk && k.end == End::EmptyChunk ? "0" : "failed: end of data");
            }
        }
    }

// End of data.

TEST(EndOfData, TheTwoFormsAndTheKnownLength)
    {
    using Read = std::function<std::string(InputStream&)>;
    struct Case
        {
        const char* name;
        Bytes data;
        Read read;
        // Outcome when the end fails with KErrorEndOfData / delivers an empty chunk, with the length known,
        // then the same with the length unknown.
        const char* throwKnown;
        const char* emptyKnown;
        const char* throwUnknown;
        const char* emptyUnknown;
        };
    Read readLine = [](InputStream& i)
        {
        uint8_t buffer[8];
        unsigned count;
        i.ReadLine(buffer, sizeof buffer, count);
        return std::string(buffer, buffer + count);
        };
    // With the length known, a declared string length beyond the bytes left is corrupt before
    // reading. Without it, the shortfall shows only on reading: as end of data, or as the
    // truncated text for the std::string readers when the end is an empty chunk. On an empty-chunk
    // end, ReadUint8 gives 0, ReadBytes the bytes there are, and ReadString reports one byte
    // consumed.
    const Case cases[] =
        {
        { "ReadUint8", { }, [](InputStream& i) { return Hex(i.ReadUint8()); }, "failed: end of data", "0", "failed: end of data", "0" },
        { "ReadUint16", { 1 }, [](InputStream& i) { return Hex(i.ReadUint16()); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadUint32LE", { 1, 2, 3 }, [](InputStream& i) { return Hex(i.ReadUint32LE()); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadDouble", { 1, 2, 3, 4, 5, 6, 7 }, [](InputStream& i) { return Hex(std::bit_cast<uint64_t>(i.ReadDouble())); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadUint", { 0x80, 0x80 }, [](InputStream& i) { return Hex(i.ReadUint()); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadUintMax32", { 0xFF }, [](InputStream& i) { return Hex(i.ReadUintMax32()); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadNullTerminatedString", { 'a', 'b' }, [](InputStream& i) { return i.ReadNullTerminatedString().CreateUtf8String(); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadUtf8StringWithLength", { 5, 'a', 'b' }, [](InputStream& i) { return i.ReadUtf8StringWithLength().CreateUtf8String(); }, "failed: corrupt", "failed: corrupt", "failed: end of data", "failed: end of data" },
        { "ReadUtf8StringWithLengthToStdString", { 5, 'a', 'b' }, [](InputStream& i) { return i.ReadUtf8StringWithLengthToStdString(); }, "failed: corrupt", "failed: corrupt", "failed: end of data", "ab" },
        { "ReadString before the length", { }, [](InputStream& i) { unsigned n = 0; std::string s = i.ReadString(&n).CreateUtf8String(); return s + "/" + std::to_string(n); }, "failed: end of data", "/1", "failed: end of data", "/1" },
        { "ReadString", { 3, 'a' }, [](InputStream& i) { return i.ReadString().CreateUtf8String(); }, "failed: corrupt", "failed: corrupt", "failed: end of data", "failed: end of data" },
        { "ReadString long length", { 0xFF, 0 }, [](InputStream& i) { return i.ReadString().CreateUtf8String(); }, "failed: end of data", "failed: end of data", "failed: end of data", "failed: end of data" },
        { "ReadUtf8StringToStdString before the length", { }, [](InputStream& i) { return "[" + i.ReadUtf8StringToStdString() + "]"; }, "failed: end of data", "[]", "failed: end of data", "[]" },
        { "ReadUtf8StringToStdString", { 3, 'a' }, [](InputStream& i) { return i.ReadUtf8StringToStdString(); }, "failed: corrupt", "failed: corrupt", "failed: end of data", "a" },
        { "SkipUtf8String", { 3, 'a' }, [](InputStream& i) { i.SkipUtf8String(); return std::string(); }, "failed: corrupt", "failed: corrupt", "failed: end of data", "failed: end of data" },
        { "ReadBytes", { 'a', 'b' }, [](InputStream& i) { uint8_t b[4]; unsigned n; i.ReadBytes(b, 4, n); return std::string(b, b + n); }, "failed: end of data", "ab", "failed: end of data", "ab" },
        { "Read", { }, [](InputStream& i) { const uint8_t* d; unsigned n; i.Read(d, n); return std::to_string(n); }, "failed: end of data", "0", "failed: end of data", "0" },
        { "ReadLine at the end", { }, readLine, "failed: end of data", "", "failed: end of data", "" },
        // A last line without a terminator, or ending in CR, is a line on either kind of stream.
        { "ReadLine of a last line", { 'a', 'b' }, readLine, "ab", "ab", "ab", "ab" },
        { "ReadLine of a last line ending in CR", { 'a', 'b', '\r' }, readLine, "ab", "ab", "ab", "ab" },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.name);
        // The memory stream knows its length and fails at its end, so it must match the throwKnown
        // column.
        MemoryInputStream memory(c.data.data(), int64_t(c.data.size()));
        EXPECT_EQ(Outcome([&] { return c.read(memory); }), c.throwKnown) << "memory";
        // Eight ChunkedStream variants per row: chunk sizes 1 and 3, each end, length known or
        // hidden.
        for (unsigned chunk: { 1, 3 })
            for (End end: { End::Throw, End::EmptyChunk })
                for (bool known: { true, false })
                    {
                    ChunkedStream in(c.data, chunk, end, known);
                    const char* want = end == End::Throw ? (known ? c.throwKnown : c.throwUnknown)
                                                         : (known ? c.emptyKnown : c.emptyUnknown);
                    EXPECT_EQ(Outcome([&] { return c.read(in); }), want) << KindName({ chunk, end, known });
                    }
        }
    }

TEST(EndOfData, AFailedRefillLeavesThePositionAlone)
    {
    const Bytes data = { 1, 2, 3 };
    MemoryInputStream in(data.data(), 3);
    EXPECT_EQ(in.ReadUint16(), 0x0102);
    EXPECT_EQ(Outcome([&] { return Hex(in.ReadUint16()); }), "failed: end of data");   // takes the 3, then fails
    EXPECT_EQ(in.Position(), 3);
    EXPECT_EQ(Outcome([&] { return Hex(in.ReadUint8()); }), "failed: end of data");
    EXPECT_EQ(in.Position(), 3);
    // The failed reads leave the stream usable: seeking back to 1 reads the second byte.
    in.Seek(1);
    EXPECT_EQ(in.ReadUint8(), 2);

    // A failed StreamRead may free the chunk: a later seek back into it must go to the stream.
    ChunkedStream chunked({ 'a', 'b', 'c', 'd' }, 4, End::Throw);
    EXPECT_EQ(chunked.ReadUint32(), 0x61626364u);
    EXPECT_EQ(Outcome([&] { return Hex(chunked.ReadUint8()); }), "failed: end of data");
    EXPECT_EQ(chunked.Position(), 4);
    chunked.Seek(1);
    // The failed read freed the chunk holding offset 1, so the seek had to call StreamSeek rather
    // than reuse it.
    EXPECT_EQ(chunked.Seeks(), 1);
    EXPECT_EQ(chunked.ReadUint8(), 'b');
    }

TEST(EndOfData, AtEndBetweenRecordsOnEveryKindOfStream)
    {
    // Three varints, the last one ending exactly at a chunk boundary for some chunk sizes.
    const Bytes data = { 0x81, 0x01, 0x05, 0xFF, 0x7F };
    for (const Kind& k: KKinds)
        {
        SCOPED_TRACE(KindName(k));
        const std::unique_ptr<InputStream> in = Open(k, data);
        std::vector<uint64_t> values;
        // AtEnd must turn true exactly after the third varint on every kind; turning true early
        // stops the loop short, and turning true late makes one more ReadUint fail or return a
        // spurious value.
        while (!in->AtEnd())
            values.push_back(in->ReadUint());
        // 0x81 0x01 is 1 + 1 × 128 = 0x81, and 0xFF 0x7F is 127 + 127 × 128 = 0x3FFF.
        EXPECT_EQ(values, (std::vector<uint64_t> { 0x81, 5, 0x3FFF }));
        EXPECT_TRUE(in->AtEnd());
        EXPECT_EQ(in->Position(), 5);
        }
    Bytes none;
    MemoryInputStream empty(none.data(), 0);
    EXPECT_TRUE(empty.AtEnd());
    }

// Counts read from the data.

TEST(HostileCounts, FailWithoutAllocatingForTheCount)
    {
    using Read = std::function<std::string(InputStream&)>;
    struct Case
        {
        const char* name;
        Bytes data;
        Read read;
        const char* known;          // the length is known: every kind of end
        const char* throwUnknown;
        const char* emptyUnknown;
        };
    const Bytes almost4G = { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F };        // 2^32 - 2
    const Bytes all32 = { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F };           // 2^32 - 1
    const Bytes exactly4G = { 0x80, 0x80, 0x80, 0x80, 0x10 };       // 2^32
    const Bytes long4G = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFE };          // map-file framing, 2^32 - 2
    const Bytes tail = ToBytes("abc");
    Read utf8 = [](InputStream& i) { return i.ReadUtf8StringWithLength().CreateUtf8String(); };
    Read utf8Std = [](InputStream& i) { return i.ReadUtf8StringWithLengthToStdString(); };
    Read hvm1 = [](InputStream& i) { return i.ReadString().CreateUtf8String(); };
    Read hvm1Std = [](InputStream& i) { return i.ReadUtf8StringToStdString(); };
    // With a known length, a count beyond the bytes left is corrupt before anything is read. With
    // a hidden one, it fails only on running out, or the std::string readers on an empty-chunk end
    // return the three bytes there are. 2^32 - 1 and 2^32 fail with overflow in the String reader
    // on every kind, and the std::string reader refuses 2^32 as corrupt.
    const Case cases[] =
        {
        { "varint length", Concat(almost4G, tail), utf8, "failed: corrupt", "failed: end of data", "failed: end of data" },
        { "varint length to std::string", Concat(almost4G, tail), utf8Std, "failed: corrupt", "failed: end of data", "abc" },
        { "varint length 2^32 - 1", Concat(all32, tail), utf8, "failed: fixed-point arithmetic overflow", "failed: fixed-point arithmetic overflow", "failed: fixed-point arithmetic overflow" },
        { "varint length 2^32", Concat(exactly4G, tail), utf8, "failed: fixed-point arithmetic overflow", "failed: fixed-point arithmetic overflow", "failed: fixed-point arithmetic overflow" },
        { "varint length 2^32 to std::string", Concat(exactly4G, tail), utf8Std, "failed: corrupt", "failed: corrupt", "failed: corrupt" },
        { "map-file length", Concat(long4G, tail), hvm1, "failed: corrupt", "failed: end of data", "failed: end of data" },
        { "map-file length to std::string", Concat(long4G, tail), hvm1Std, "failed: corrupt", "failed: end of data", "abc" },
        { "map-file length skipped", Concat(long4G, tail), [](InputStream& i) { i.SkipUtf8String(); return std::string(); }, "failed: corrupt", "failed: end of data", "failed: end of data" },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.name);
        for (const Kind& k: KKinds)
            {
            auto in = Open(k, c.data);
            // Known-length kinds share one outcome; the hidden ones differ by how the stream ends.
            const char* want = k.lengthKnown ? c.known : k.end == End::Throw ? c.throwUnknown : c.emptyUnknown;
            AllocationWatch watch;
            EXPECT_EQ(Outcome([&] { return c.read(*in); }), want) << KindName(k);
            // However large the declared count, no single allocation may reach 1 MiB (1 << 20), so
            // no reader may reserve storage for the count up front.
            EXPECT_LT(AllocationWatch::Largest(), size_t(1) << 20) << KindName(k);
            }
        }
    }

TEST(HostileCounts, ItemCountsAreCheckedAgainstTheBytesLeft)
    {
    const Bytes data(100, 0);
    MemoryInputStream memory(data.data(), int64_t(data.size()));
    memory.Skip(10);
    // 90 bytes left.
    EXPECT_EQ(memory.CheckItemCount(45, 2), 45u);
    // 46 items of 2 bytes need 92 bytes, two more than are left.
    EXPECT_EQ(Outcome([&] { memory.CheckItemCount(46, 2); return std::string(); }), "failed: corrupt");
    // Any count whose bytes exceed the 90 left fails, up to UINT64_MAX items of one byte each.
    EXPECT_EQ(Outcome([&] { memory.CheckItemCount(UINT64_MAX, 1); return std::string(); }), "failed: corrupt");
    // Zero items pass, whatever their size.
    EXPECT_EQ(memory.CheckItemCount(0, 6), 0u);
    // Items that may take no bytes cannot be checked: only a bounded reserve.
    EXPECT_EQ(memory.CheckItemCount(UINT64_MAX, 0), InputStream::KMaxItemReserve);

    // A hidden length leaves nothing to check against, so a count is only capped at
    // KMaxItemReserve and small counts pass unchanged; known-length kinds were covered above.
    for (const Kind& k: KKinds)
        {
        if (k.lengthKnown)
            continue;
        auto in = Open(k, data);
        EXPECT_EQ(in->CheckItemCount(UINT64_MAX, 6), InputStream::KMaxItemReserve) << KindName(k);
        EXPECT_EQ(in->CheckItemCount(3, 6), 3u) << KindName(k);
        }
    }

// Positioning.

TEST(Seek, InsideTheChunkIncludingItsEnd)
    {
    const Bytes data = ToBytes("0123456789");
    ChunkedStream in(data, 4, End::Throw);
    EXPECT_EQ(in.ReadUint8(), '0');                 // chunk 0..3
    // Offset 4 is the end of chunk 0..3 and still counts as inside it for seeking, so no
    // StreamSeek is made.
    in.Seek(4);
    EXPECT_EQ(in.Seeks(), 0);
    EXPECT_EQ(in.Position(), 4);
    EXPECT_EQ(in.ReadUint8(), '4');                 // the read refills: chunk 4..7
    EXPECT_EQ(in.Seeks(), 0);
    // Seek to 7 and then back 2 to 5 both stay within chunk 4..7.
    in.Seek(7);
    in.Skip(-2);
    EXPECT_EQ(in.Seeks(), 0);
    EXPECT_EQ(in.ReadUint8(), '5');
    in.Seek(1);                                     // before the chunk
    EXPECT_EQ(in.Seeks(), 1);
    EXPECT_EQ(in.Position(), 1);
    // The stream refilled from offset 1, so the current chunk is now 1..4.
    EXPECT_EQ(in.ReadUint16(), ('1' << 8) | '2');
    in.Skip(6);                                     // beyond the chunk 1..4
    // Skip 6 from offset 3 reaches 9, outside chunk 1..4, hence the second StreamSeek.
    EXPECT_EQ(in.Seeks(), 2);
    EXPECT_EQ(in.ReadUint8(), '9');
    // Skipping INT64_MAX from 10 fails with end of data, and going back 11 would reach -1, an
    // invalid parameter; neither moves the position.
    EXPECT_EQ(Outcome([&] { in.Skip(INT64_MAX); return std::string(); }), "failed: end of data");
    EXPECT_EQ(Outcome([&] { in.Skip(-11); return std::string(); }), "failed: invalid function parameter");
    EXPECT_EQ(in.Position(), 10);
    }

TEST(Seek, MemoryStreamLimits)
    {
    const Bytes data(10, 7);
    MemoryInputStream in(data.data(), 10);
    // Seeking to the length itself is allowed.
    in.Seek(10);
    EXPECT_EQ(in.Position(), 10);
    in.Seek(3);
    EXPECT_EQ(Outcome([&] { in.Seek(11); return std::string(); }), "failed: end of data");
    EXPECT_EQ(Outcome([&] { in.Seek(-1); return std::string(); }), "failed: invalid function parameter");
    EXPECT_EQ(in.Position(), 3);                    // a refused seek moves nothing
    EXPECT_EQ(in.ReadUint8(), 7);
    // StreamEnd is true at position 4: it reports whether the stream has handed out all its bytes,
    // not where the reader stands.
    EXPECT_TRUE(in.StreamEnd());
    EXPECT_EQ(in.StreamLength(), 10);
    // A memory stream has an empty name.
    EXPECT_EQ(in.StreamName(), "");
    }

// Raw bytes and lines.

TEST(ReadLine, TerminatorsAcrossChunks)
    {
    struct Case { std::string data; unsigned size; std::vector<std::string> lines; };
    // A line ends at LF, CR or CR LF, and a CR LF split across chunks still counts as one
    // terminator. A buffer that fills ends the returned line without consuming the rest: "abcd\n"
    // in 2-byte buffers gives "ab", "cd", then the empty line ended by the LF.
    const Case cases[] =
        {
        { "ab\r\ncd\n", 16, { "ab", "cd" } },
        { "ab\rcd", 16, { "ab", "cd" } },
        { "ab\n\ncd", 16, { "ab", "", "cd" } },
        { "ab\r\n", 16, { "ab" } },
        { "\r\r\n\n", 16, { "", "", "" } },
        { "\n\r", 16, { "", "" } },
        { "abcd\n", 2, { "ab", "cd", "" } },        // a full buffer leaves the rest of the line
        { "abc\r\nd", 3, { "abc", "", "d" } },
        };
    for (const auto& c: cases)
        {
        const Bytes data = ToBytes(c.data);
        for (const Kind& k: KKinds)
            {
            SCOPED_TRACE(testing::PrintToString(c.data) + " " + KindName(k));
            auto in = Open(k, data);
            std::vector<uint8_t> buffer(c.size);
            for (const auto& want: c.lines)
                {
                // count starts at 99 so a call that leaves it unset shows up as a wrong line.
                unsigned count = 99;
                in->ReadLine(buffer.data(), c.size, count);
                EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), want);
                }
            // After the last expected line, every byte, terminators included, has been consumed.
            EXPECT_EQ(in->Position(), int64_t(data.size()));
            }
        }
    }

TEST(ReadLine, AnEmptyBufferConsumesNothing)
    {
    const Bytes data = ToBytes("\nab");
    MemoryInputStream in(data.data(), 3);
    unsigned count = 99;
    // Even with a newline next, a zero-size buffer returns no line and leaves the position at 0.
    in.ReadLine(nullptr, 0, count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(in.Position(), 0);
    }

TEST(Read, TheRestOfTheChunk)
    {
    const Bytes data = ToBytes("abcdefg");
    ChunkedStream in(data, 3, End::EmptyChunk);
    EXPECT_EQ(in.ReadUint8(), 'a');
    const uint8_t* chunk;
    unsigned length;
    // Read hands out the rest of the current chunk: 'a' came from chunk "abc", so "bc" is left.
    in.Read(chunk, length);
    EXPECT_EQ(std::string(chunk, chunk + length), "bc");
    in.Read(chunk, length);
    EXPECT_EQ(std::string(chunk, chunk + length), "def");
    EXPECT_EQ(in.Position(), 6);
    // The third Read gives "g". The fourth gets the empty chunk that marks the end, with length 0
    // and no failure.
    in.Read(chunk, length);
    in.Read(chunk, length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(in.Position(), 7);
    }

// Memory streams.

TEST(MemoryInputStream, CopyContinuesWhereTheStreamStands)
    {
    const Bytes data = ToBytes("0123456789");
    MemoryInputStream in(data.data(), 10);
    in.ReadUint16();
    in.Seek(3);
    // The copy starts at the source's position 3 and then moves on its own; reads on one leave the
    // other's position alone.
    auto copy = in.Copy();
    EXPECT_EQ(copy->Position(), 3);
    EXPECT_EQ(copy->ReadUint8(), '3');
    EXPECT_EQ(in.ReadUint16(), ('3' << 8) | '4');
    copy->Seek(9);
    EXPECT_EQ(copy->ReadUint8(), '9');
    EXPECT_EQ(in.Position(), 5);

    in.SetFilePositionWidth(5);
    EXPECT_EQ(in.Copy()->FilePositionWidth(), 5u);
    // SetFilePositionWidth accepts widths 0, 3, 6 and 8, but Copy then fails with invalid
    // parameter; width 5 is carried into the copy.
    for (unsigned width: { 0, 3, 6, 8 })
        {
        in.SetFilePositionWidth(width);
        EXPECT_EQ(Outcome([&] { in.Copy(); return std::string(); }), "failed: invalid function parameter") << width;
        }
    }

TEST(MemoryInputStream, MoreThanFourGigabytesComeInSeveralChunks)
    {
    const int64_t length = (int64_t(5) << 30);
    // PROT_READ with MAP_NORESERVE reserves address space without memory, and anonymous pages read
    // as zero, so the last byte is 0.
    void* memory = mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        GTEST_SKIP() << "no address space for 5 GiB";
    // Only the last byte is ever touched: the pages stay unbacked.
    MemoryInputStream in(static_cast<const uint8_t*>(memory), length);
    const uint8_t* chunk;
    unsigned size;
    // A chunk length is unsigned, so the first Read stops at 0xFFFFFFFF bytes and the second
    // delivers the remaining 5 × 2^30 − (2^32 − 1) = 1073741825.
    in.Read(chunk, size);
    EXPECT_EQ(size, 0xFFFFFFFFu);
    EXPECT_EQ(in.Position(), 0xFFFFFFFF);
    in.Read(chunk, size);
    EXPECT_EQ(size, uint64_t(length) - 0xFFFFFFFF);
    EXPECT_EQ(in.Position(), length);
    in.Seek(length - 1);
    EXPECT_EQ(in.ReadUint8(), 0);
    munmap(memory, size_t(length));
    }

TEST(MemoryOutputStream, AppendsEverything)
    {
    MemoryOutputStream out;
    out.WriteUint8(1);
    out.WriteUint16LE(0x0302);
    out.WriteHvm1String("x");
    out.WriteUtf8StringWithLength(std::string());
    // 1; then 0x0302 as 02 03; then "x" as length 1 and its byte; then the empty string as length
    // 0.
    EXPECT_EQ(out.Data(), (Bytes { 1, 2, 3, 1, 'x', 0 }));
    }

// 16-bit units.

namespace {

// Reads each 16-bit unit as little-endian: bytes 0xAC 0x20 give 0x20AC.
class LittleEndianUnits: public TUint16BufferToInt32
    {
    public:
    using TUint16BufferToInt32::TUint16BufferToInt32;

    protected:
    int Convert(const uint8_t* unit) const override { return unit[0] | (unit[1] << 8); }
    };

} // namespace

TEST(TUint16BufferToInt32, NextAndBack)
    {
    const uint8_t data[] = { 'A', 0, 0xAC, 0x20, 'x' };   // the odd last byte is no unit
    LittleEndianUnits units(data, sizeof data);
    int code = 0;
    units.Back();                                          // at the start: stays
    ASSERT_EQ(units.Next(code), KErrorNone);
    EXPECT_EQ(code, 'A');
    ASSERT_EQ(units.Next(code), KErrorNone);
    EXPECT_EQ(code, 0x20AC);
    EXPECT_EQ(units.Next(code), KErrorEndOfData);
    units.Back();                                          // clears the end, stays after the last unit
    EXPECT_EQ(units.Next(code), KErrorEndOfData);
    // The first Back after an end only clears that end; the second steps back over 0x20AC.
    units.Back();
    units.Back();                                          // steps back one unit
    ASSERT_EQ(units.Next(code), KErrorNone);
    EXPECT_EQ(code, 0x20AC);

    // A null buffer of length 0 reports end of data at once.
    LittleEndianUnits empty(nullptr, 0);
    EXPECT_EQ(empty.Next(code), KErrorEndOfData);
    }
