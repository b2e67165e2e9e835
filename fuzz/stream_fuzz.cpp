// Runs a little program of reader calls over fuzzed bytes. The input is a configuration byte, a
// program length byte, the program, then the data. The program runs on a memory stream (one
// chunk) and on a stream that hands the same data out in small chunks; both must give the same
// transcript, fixed-size values must match the bytes they came from, and the only failures
// allowed are 3, 7, 10, 15 and 17. A third run, on small chunks that end with empty chunks and
// hide the length, checks that nothing crashes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"

using namespace HalvorineCore;

namespace {

// What a stream does at the end of the data: throw KErrorEndOfData, or hand out an empty chunk
// with a null pointer.
enum class End { Throw, EmptyChunk };

class ChunkedStream: public InputStream
    {
    public:
    ChunkedStream(const uint8_t* data, size_t size, unsigned chunkSize, End end, bool lengthKnown):
        m_data(data), m_size(size), m_chunkSize(chunkSize), m_end(end), m_lengthKnown(lengthKnown)
        {
        }

    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        // Frees the previous chunk first, so any pointer kept from an earlier read now points at
        // freed memory.
        m_chunk.reset();
        if (m_position >= m_size)
            {
            if (m_end == End::Throw)
                throw Result(KErrorEndOfData);
            data = nullptr;
            length = 0;
            return;
            }
        // Example: with 10 bytes and a chunk size of 3, reads return 3, 3, 3 and then 1 byte.
        size_t n = std::min<size_t>(m_chunkSize, m_size - m_position);
        // Its own allocation, freed by the next read: stale or overrunning reads are caught.
        m_chunk = std::make_unique<uint8_t[]>(n);
        std::memcpy(m_chunk.get(), m_data + m_position, n);
        data = m_chunk.get();
        length = unsigned(n);
        m_position += n;
        }
    bool StreamEnd() const override { return m_position >= m_size; }
    // A negative position fails with KErrorInvalidParameter and one past the size with
    // KErrorEndOfData. A position equal to the size is allowed.
    void StreamSeek(int64_t position) override
        {
        if (position < 0)
            throw Result(KErrorInvalidParameter);
        if (uint64_t(position) > m_size)
            throw Result(KErrorEndOfData);
        m_position = size_t(position);
        }
    int64_t StreamPosition() override { return int64_t(m_position); }
    // The copy starts again at position 0 and keeps the chunking, end mode and length flag.
    std::unique_ptr<InputStream> Copy() override
        {
        return std::make_unique<ChunkedStream>(m_data, m_size, m_chunkSize, m_end, m_lengthKnown);
        }
    // With the length hidden, asking for it fails with KErrorUnimplemented.
    int64_t StreamLength() override
        {
        if (!m_lengthKnown)
            throw Result(KErrorUnimplemented);
        return int64_t(m_size);
        }

    private:
    const uint8_t* m_data;
    size_t m_size;
    unsigned m_chunkSize;
    End m_end;
    bool m_lengthKnown;
    size_t m_position = 0;
    std::unique_ptr<uint8_t[]> m_chunk;
    };

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

// Example: bytes 01 02 give 0x0102. An n of 0 gives 0.
uint64_t BigEndianAt(const uint8_t* p, unsigned n)
    {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
    }

// Example: bytes 01 02 give 0x0201, the last byte being most significant.
uint64_t LittleEndianAt(const uint8_t* p, unsigned n)
    {
    uint64_t v = 0;
    for (unsigned i = n; i > 0; i--)
        v = (v << 8) | p[i - 1];
    return v;
    }

// Runs one program on one stream and keeps a transcript of values, error codes and positions.
// Equal transcripts mean the two streams behaved alike.
class Runner
    {
    public:
    Runner(InputStream& stream, const uint8_t* data, size_t size, bool memory):
        m_in(stream), m_data(data), m_size(size), m_memory(memory)
        {
        }

    // Example: the program 81 05 02 runs op 1 with argument 5, then op 2. Op 2 lacks the 0x80 bit,
    // so it only peeks an argument, which here is 0 because the program has ended.
    std::string Run(const uint8_t* program, size_t length)
        {
        for (size_t pc = 0; pc < length; )
            {
            uint8_t op = program[pc++];
            uint8_t arg = pc < length ? program[pc] : 0;
            if (op & 0x80)      // ops with an argument consume it
                pc++;
            int64_t before = m_in.Position();
            try
                {
                // Step reduces the op further with % 31.
                Step(op & 0x7F, arg, before);
                }
            catch (const Result& r)
                {
                uint32_t code = r;
                // Any other Result code traps. The code goes into the transcript, so both streams
                // must fail at the same op with the same code.
                Check(code == KErrorEndOfData || code == KErrorUnimplemented || code == KErrorCorrupt || code == KErrorInvalidParameter || code == KErrorOverflow);
                m_transcript += "E" + std::to_string(code);
                }
            int64_t after = m_in.Position();
            // Whatever happened, the position must stay between 0 and the data size.
            Check(after >= 0 && uint64_t(after) <= m_size);
            // The position after every op is recorded, so the streams must also agree on where
            // each op leaves them.
            m_transcript += "@" + std::to_string(after) + ";";
            }
        return m_transcript;
        }

    private:
    // A fixed-size value read at 'before' must be the bytes found there.
    void Fixed(uint64_t value, unsigned n, bool bigEndian, int64_t before)
        {
        // The read must have advanced exactly n bytes from before.
        Check(m_in.Position() == before + n);
        const uint8_t* p = m_data + before;
        Check(value == (bigEndian ? BigEndianAt(p, n) : LittleEndianAt(p, n)));
        m_transcript += std::to_string(value);
        }

    // An empty chunk where the length byte should be reads as length 0: one byte reported, none
    // consumed.
    void CheckConsumed(int64_t before, unsigned consumed)
        {
        // Any other difference between the reported and the actual movement traps.
        int64_t moved = m_in.Position() - before;
        Check(moved == consumed || (moved == 0 && consumed == 1 && uint64_t(before) == m_size));
        }

    void Step(unsigned op, uint8_t arg, int64_t before)
        {
        // 256 bytes, so a count taken from the one-byte argument (at most 255) always fits.
        uint8_t buffer[256];
        unsigned count = 0;
        // With op below 128, this selects cases 0 to 30.
        switch (op % 31)
            {
            case 0:
                {
                // An empty chunk at the end reads as 0 without moving; in every other case the
                // byte must come from the data.
                uint8_t v = m_in.ReadUint8();
                if (m_in.Position() == before)
                    Check(v == 0 && uint64_t(before) == m_size);    // an empty chunk at the end
                else
                    Fixed(v, 1, true, before);
                break;
                }
            case 1: Fixed(m_in.ReadUint16(), 2, true, before); break;
            case 2: Fixed(m_in.ReadUint16LE(), 2, false, before); break;
            case 3: Fixed(m_in.ReadUint32(), 4, true, before); break;
            case 4: Fixed(m_in.ReadUint32LE(), 4, false, before); break;
            case 5: Fixed(m_in.ReadUint40Helper(), 5, true, before); break;
            case 6: Fixed(m_in.ReadUint48Helper(), 6, true, before); break;
            case 7: Fixed(m_in.ReadUint56Helper(), 7, true, before); break;
            // Sizes 0 to 5. A size of 0 reads nothing and must give 0, since BigEndianAt returns 0
            // for n = 0.
            case 8: { int size = arg % 6; Fixed(m_in.ReadUintOfSize(size), unsigned(size), true, before); break; }
            case 9: { int size = arg % 6; Fixed(m_in.ReadUintOfSizeLE(size), unsigned(size), false, before); break; }
            // Raw bits are compared, so values such as NaN are checked exactly.
            case 10: Fixed(std::bit_cast<uint32_t>(m_in.ReadFloat()), 4, true, before); break;
            case 11: Fixed(std::bit_cast<uint32_t>(m_in.ReadFloatLE()), 4, false, before); break;
            case 12: Fixed(std::bit_cast<uint64_t>(m_in.ReadDouble()), 8, true, before); break;
            case 13: Fixed(std::bit_cast<uint64_t>(m_in.ReadDoubleLE()), 8, false, before); break;
            case 14:
                {
                uint64_t v = m_in.ReadUint();
                // A variable-length unsigned value may take at most 10 bytes.
                Check(m_in.Position() - before <= 10);
                // The shortest form reads back as the same value.
                MemoryOutputStream out;
                out.WriteUint(v);
                MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
                // Rewriting the value must read back the same. The rewritten form may be shorter
                // than what the data held but never longer.
                Check(again.ReadUint() == v && again.Position() <= m_in.Position() - before);
                m_transcript += std::to_string(v);
                break;
                }
            case 15:
                {
                int64_t v = m_in.ReadInt();
                MemoryOutputStream out;
                out.WriteInt(v);
                MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
                // Only the round trip is checked here, not the byte count.
                Check(again.ReadInt() == v);
                m_transcript += std::to_string(v);
                break;
                }
            // At most 5 bytes for a value capped at 32 bits.
            case 16: m_transcript += std::to_string(m_in.ReadUintMax32()); Check(m_in.Position() - before <= 5); break;
            case 17: m_transcript += std::to_string(m_in.ReadIntMax32()); break;
            case 18: m_transcript += m_in.ReadUtf8StringWithLength().CreateUtf8String(); break;
            case 19: m_transcript += m_in.ReadUtf8StringWithLengthToStdString(); break;
            case 20:
                {
                unsigned consumed = 0;
                m_transcript += m_in.ReadString(&consumed).CreateUtf8String();
                CheckConsumed(before, consumed);
                break;
                }
            case 21: m_transcript += m_in.ReadUtf8StringToStdString(); break;
            case 22:
                {
                unsigned consumed = 0;
                m_in.SkipUtf8String(&consumed);
                CheckConsumed(before, consumed);
                break;
                }
            case 23: m_transcript += m_in.ReadNullTerminatedString().CreateUtf8String(); break;
            case 24:
                m_in.ReadBytes(buffer, arg, count);
                // At most arg bytes, and those read must equal the data at before.
                Check(count <= arg && (!count || std::memcmp(buffer, m_data + before, count) == 0));
                m_transcript.append(reinterpret_cast<const char*>(buffer), count);
                break;
            case 25:
                {
                // The rest of the chunk depends on the chunking: check it, then stand one byte on.
                const uint8_t* chunk;
                unsigned length;
                // The length of the rest of the chunk depends on the stream: the memory stream
                // hands out all the remaining data, the chunked one at most a chunk. So only its
                // bytes are checked, and nothing of it enters the transcript.
                m_in.Read(chunk, length);
                Check(uint64_t(before) + length <= m_size && (!length || std::memcmp(chunk, m_data + before, length) == 0));
                // Seeking to one byte past before, or back to before for an empty chunk, leaves
                // both streams at the same position.
                m_in.Seek(before + (length ? 1 : 0));
                break;
                }
            case 26:
                // ReadLine must never report more than the arg bytes it was allowed.
                m_in.ReadLine(buffer, arg, count);
                Check(count <= arg);
                m_transcript.append(reinterpret_cast<const char*>(buffer), count);
                m_transcript += "|";
                break;
            // Targets range from -8 to 247, so negative and past-end seeks both occur.
            case 27: m_in.Seek(int64_t(arg) - 8); break;
            // The argument read as a signed byte gives skips from -128 to 127.
            case 28: m_in.Skip(int8_t(arg)); break;
            // Skips near the int64 limits, in either direction.
            case 29: m_in.Skip(arg & 1 ? INT64_MAX - arg : INT64_MIN + arg); break;
            case 30:
                // The width taken from the argument ranges from 0 to 7.
                m_in.SetFilePositionWidth(arg % 8);
                if (m_memory)
                    {
                    // A memory stream's copy continues where the stream stands; only widths 4
                    // and 5 can be copied.
                    bool copyable = arg % 8 == 4 || arg % 8 == 5;
                    try
                        {
                        auto copy = m_in.Copy();
                        // Setting the width does not move the stream, so the copy must stand at
                        // before with the same width.
                        Check(copyable && copy->Position() == before && copy->FilePositionWidth() == arg % 8u);
                        if (uint64_t(before) < m_size)
                            Check(copy->ReadUint8() == m_data[before]);
                        }
                    catch (const Result& r)
                        {
                        // Every width other than 4 and 5 must be refused with
                        // KErrorInvalidParameter.
                        Check(!copyable && r == KErrorInvalidParameter);
                        }
                    }
                break;
            }
        }

    // Whether this runner's stream is the memory stream, which is the only one whose copies are
    // checked.
    InputStream& m_in;
    const uint8_t* m_data;
    size_t m_size;
    bool m_memory;
    std::string m_transcript;
    };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    // Only 2 to 4096 bytes: the configuration and length bytes must be present.
    if (size < 2 || size > 4096)
        return 0;
    uint8_t config = input[0];
    // The program length is clamped to what follows. Example: size 10 with input[1] = 20 gives a
    // program of 8 bytes and no data.
    size_t programLength = std::min<size_t>(input[1], size - 2);
    const uint8_t* program = input + 2;
    const uint8_t* data = program + programLength;
    size_t dataSize = size - 2 - programLength;
    // The low 3 bits give chunks of 1 to 8 bytes.
    unsigned chunkSize = 1 + (config & 7);

    // The data in an allocation of its own size, so that an overrun of the memory stream shows.
    std::vector<uint8_t> bytes(data, data + dataSize);
    MemoryInputStream memory(bytes.data(), int64_t(bytes.size()));
    ChunkedStream chunked(bytes.data(), bytes.size(), chunkSize, End::Throw, true);
    std::string one = Runner(memory, bytes.data(), bytes.size(), true).Run(program, programLength);
    std::string many = Runner(chunked, bytes.data(), bytes.size(), false).Run(program, programLength);
    // The memory stream and the chunked stream that throws at its end must give identical
    // transcripts.
    Check(one == many);

    // Bit 3 of the configuration decides whether this stream reveals its length. Its transcript is
    // not compared, since empty chunks change what reads return.
    ChunkedStream open(bytes.data(), bytes.size(), chunkSize, End::EmptyChunk, (config & 8) != 0);
    Runner(open, bytes.data(), bytes.size(), false).Run(program, programLength);
    return 0;
    }
