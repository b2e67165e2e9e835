/*
 * Implements the reader and writers declared in core/stream.h. InputStream hands out bytes from
 * the current chunk through m_pointer and m_left, and calls the virtual StreamRead only through
 * Refill once the chunk is used up. Fixed-size readers go through Take, which returns bytes in
 * place or gathers a value that straddles two chunks in the 8-byte assembly buffer. The string
 * readers check a length against KnownRemaining before gathering bytes. Writers format into a
 * local buffer and call Write, and WriteAll splits large data into pieces. MemoryInputStream
 * serves its memory as chunks, and TUint16BufferToInt32 steps through a byte buffer two bytes at a
 * time.
 */
#include "core/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/result.h"

namespace HalvorineCore {

namespace {

// What a string reader reserves before the first byte arrives; beyond it memory grows only with
// the data delivered, so a hostile length on a stream of unknown length cannot claim gigabytes.
constexpr uint64_t KMaxReserve = 64 * 1024;

// Write takes a 32-bit length; larger data goes in pieces.
constexpr size_t KMaxWrite = 0x40000000;

// Folds n bytes (at most 8) with the first one most significant: {0x01, 0x02} gives 0x0102 = 258.
uint64_t BigEndian(const uint8_t* p, unsigned n)
    {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
    }

// Walks from the last byte back to the first, so the first byte ends up least significant: {0x01,
// 0x02} gives 0x0201 = 513.
uint64_t LittleEndian(const uint8_t* p, unsigned n)
    {
    uint64_t v = 0;
    for (unsigned i = n; i > 0; i--)
        v = (v << 8) | p[i - 1];
    return v;
    }

// Fills from the last byte backwards, 8 bits at a time, and drops bits above n * 8: 0x12345 with n
// = 2 writes 0x23 0x45.
void PutBigEndian(uint8_t* p, uint64_t v, unsigned n)
    {
    for (unsigned i = n; i > 0; i--, v >>= 8)
        p[i - 1] = uint8_t(v);
    }

// Low byte first; as with PutBigEndian, bits beyond n bytes are dropped.
void PutLittleEndian(uint8_t* p, uint64_t v, unsigned n)
    {
    for (unsigned i = 0; i < n; i++, v >>= 8)
        p[i] = uint8_t(v);
    }

// A String's UTF-8 constructor reads a length of 0xFFFFFFFF as "up to the NUL", so no text of
// that many bytes can be decoded; the readers refuse it with their own code.
String DecodeUtf8(const uint8_t* data, size_t length, uint32_t tooLong)
    {
    // The check comes before the unsigned cast below, so that cast cannot cut a longer length
    // down. The caller chooses the error code.
    if (length >= KNulTerminated)
        throw Result(tooLong);
    // An empty text never reads data, which may be null, as m_pointer is while no chunk is held.
    if (!length)
        return String();
    return String(reinterpret_cast<const char*>(data), unsigned(length));
    }

String DecodeUtf8(const std::string& bytes, uint32_t tooLong)
    {
    return DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tooLong);
    }

void WriteAll(OutputStream& stream, const char* data, size_t length)
    {
    while (length)
        {
        // A 2.5 GiB string goes out as 0x40000000, 0x40000000 and 0x20000000 bytes, each of which
        // fits Write's unsigned length.
        size_t n = std::min(length, KMaxWrite);
        stream.Write(reinterpret_cast<const uint8_t*>(data), unsigned(n));
        data += n;
        length -= n;
        }
    }

void WriteVarint(OutputStream& stream, uint64_t value)
    {
    // A 64-bit value needs at most 10 groups of 7 bits. Every byte but the last has its high bit
    // set: 300 is written as 0xAC 0x02.
    uint8_t buffer[10];
    unsigned n = 0;
    while (value >= 0x80)
        {
        buffer[n++] = uint8_t(value | 0x80);
        value >>= 7;
        }
    buffer[n++] = uint8_t(value);
    stream.Write(buffer, n);
    }

// The map-file framing: 0 to 254 in one byte, else 255 and a big-endian 32-bit length.
void WriteHvm1(OutputStream& stream, const char* data, size_t length)
    {
    if (length > 0xFFFFFFFF)
        throw Result(KErrorInvalidParameter);   // the framing cannot say it; a cut length would corrupt what follows
    // 255 is the escape byte, so a length of exactly 255 takes the long form: FF 00 00 00 FF.
    if (length < 255)
        {
        uint8_t n = uint8_t(length);
        stream.Write(&n, 1);
        }
    else
        {
        uint8_t header[5] = { 255 };
        PutBigEndian(header + 1, length, 4);
        stream.Write(header, 5);
        }
    WriteAll(stream, data, length);
    }

} // namespace

// Refilling and positioning.

void InputStream::Refill()
    {
    int64_t position = StreamPosition();
    // The old chunk is let go first: after StreamRead it may be gone even when the read fails, and
    // a failed read leaves an empty chunk where the stream stood.
    m_chunkPosition = Position();
    m_chunkStart = m_pointer = nullptr;
    m_left = 0;
    const uint8_t* data = nullptr;
    unsigned length = 0;
    StreamRead(data, length);
    // Only a successful read moves the chunk position to where the new chunk starts.
    m_chunkPosition = position;
    m_chunkStart = m_pointer = data;
    m_left = length;
    }

const uint8_t* InputStream::ReadAdditionalBytes(unsigned n)
    {
    unsigned have = m_left;
    // Take passes the number of missing bytes. For example, a 4-byte value with 1 byte left in the
    // chunk gives have = 1 and n = 3, and the sum must fit the 8-byte buffer.
    if (uint64_t(have) + n > sizeof m_assembly)
        throw Result(KErrorInvalidParameter);
    if (have)
        std::memcpy(m_assembly, m_pointer, have);
    // The rest of the old chunk counts as consumed. A throw below therefore leaves those bytes
    // read.
    m_pointer += have;
    m_left = 0;
    while (n)
        {
        Refill();
        if (!m_left)
            throw Result(KErrorEndOfData);
        unsigned k = std::min(n, m_left);
        std::memcpy(m_assembly + have, m_pointer, k);
        m_pointer += k;
        m_left -= k;
        have += k;
        n -= k;
        }
    return m_assembly;
    }

void InputStream::Seek(int64_t position)
    {
    if (position >= m_chunkPosition)
        {
        uint64_t offset = uint64_t(position) - uint64_t(m_chunkPosition);
        uint64_t chunkLength = uint64_t(m_pointer - m_chunkStart) + m_left;
        // The end of the chunk is included: in a 50-byte chunk at 100, a seek to 150 leaves m_left
        // at 0 without calling the stream.
        if (offset <= chunkLength)
            {
            m_pointer = m_chunkStart + offset;
            m_left = unsigned(chunkLength - offset);
            return;
            }
        }
    // The stream seeks first, so that a refused seek leaves this stream where it stood.
    StreamSeek(position);
    // The chunk is emptied so that the next read refills from the new position, and Position()
    // reports that position at once.
    m_chunkStart = m_pointer = nullptr;
    m_left = 0;
    m_chunkPosition = position;
    }

void InputStream::Skip(int64_t distance)
    {
    // A forward skip within the chunk only moves the pointer. Backward skips always go through
    // Seek, which may still find the target inside the chunk.
    if (distance >= 0 && uint64_t(distance) <= m_left)
        {
        m_pointer += distance;
        m_left -= unsigned(distance);
        return;
        }
    int64_t target;
    // The target is computed with an overflow check. Overflowing below the smallest position is a
    // bad argument, and overflowing above it is treated as the end of data.
    if (__builtin_add_overflow(Position(), distance, &target))
        throw Result(distance < 0 ? KErrorInvalidParameter : KErrorEndOfData);
    Seek(target);
    }

// Fixed-size values.

uint8_t InputStream::ReadUint8Helper()
    {
    if (!m_left)
        {
        Refill();
        // An empty chunk yields 0 rather than a failure. On memory streams Refill throws
        // KErrorEndOfData first.
        if (!m_left)
            return 0;
        }
    m_left--;
    return *m_pointer++;
    }

// The pointer Take returns is read at once, before any further read can refill the chunk or reuse
// the assembly buffer.
uint16_t InputStream::ReadUint16() { return uint16_t(BigEndian(Take(2), 2)); }
uint16_t InputStream::ReadUint16LE() { return uint16_t(LittleEndian(Take(2), 2)); }
uint32_t InputStream::ReadUint32() { return uint32_t(BigEndian(Take(4), 4)); }
uint32_t InputStream::ReadUint32LE() { return uint32_t(LittleEndian(Take(4), 4)); }
uint64_t InputStream::ReadUint40Helper() { return BigEndian(Take(5), 5); }

uint64_t InputStream::ReadFilePosition()
    {
    // With any width but 4, 5 bytes are read, so the first byte carries bits 32 to 39 of the
    // position.
    return m_filePositionWidth == 4 ? ReadUint32() : ReadUint40Helper();
    }
uint64_t InputStream::ReadUint48Helper() { return BigEndian(Take(6), 6); }
uint64_t InputStream::ReadUint56Helper() { return BigEndian(Take(7), 7); }

uint32_t InputStream::ReadUintOfSize(int size)
    {
    // The size is checked before Take, since BigEndian would accept any byte count, 3 included.
    if (size != 1 && size != 2 && size != 4)
        throw Result(KErrorUnimplemented);
    return uint32_t(BigEndian(Take(unsigned(size)), unsigned(size)));
    }

uint32_t InputStream::ReadUintOfSizeLE(int size)
    {
    if (size != 1 && size != 2 && size != 4)
        throw Result(KErrorUnimplemented);
    return uint32_t(LittleEndian(Take(unsigned(size)), unsigned(size)));
    }

// bit_cast reinterprets the 32 bits as they are, with no numeric conversion.
float InputStream::ReadFloat() { return std::bit_cast<float>(ReadUint32()); }
float InputStream::ReadFloatLE() { return std::bit_cast<float>(ReadUint32LE()); }
double InputStream::ReadDouble() { return std::bit_cast<double>(BigEndian(Take(8), 8)); }
double InputStream::ReadDoubleLE() { return std::bit_cast<double>(LittleEndian(Take(8), 8)); }

// Varints.

uint8_t InputStream::ReadByteOrFail()
    {
    // Unlike ReadUint8, an empty refilled chunk here fails with KErrorEndOfData, so a varint cut
    // off by the end of data is never completed with zeros.
    if (!m_left)
        {
        Refill();
        if (!m_left)
            throw Result(KErrorEndOfData);
        }
    m_left--;
    return *m_pointer++;
    }

uint64_t InputStream::ReadUint()
    {
    // With fewer than 10 bytes left, a varint might cross into the next chunk, so it is decoded
    // one byte at a time.
    if (m_left < 10)
        return ReadUintAcrossChunks();
    // The longest varint lies in the chunk: no test for its end.
    const uint8_t* p = m_pointer;
    uint64_t value = *p++;
    if (value < 0x80)
        {
        m_pointer = p;
        m_left--;
        return value;
        }
    value &= 0x7F;
    // The shifts run from 7 to 63, nine more bytes after the first. For example, 0xAC 0x02 gives
    // 0x2C | 2 << 7 = 300 and consumes 2 bytes.
    for (unsigned shift = 7; shift < 70; shift += 7)
        {
        uint8_t b = *p++;
        value |= uint64_t(b & 0x7F) << shift;   // a tenth byte's bits above bit 63 fall off
        if (!(b & 0x80))
            {
            m_left -= unsigned(p - m_pointer);
            m_pointer = p;
            return value;
            }
        }
    // Ten bytes that all have the continuation bit set are consumed, then reported as corrupt.
    m_pointer = p;
    m_left -= 10;
    throw Result(KErrorCorrupt);
    }

uint64_t InputStream::ReadUintAcrossChunks()
    {
    uint64_t value = 0;
    // This is the same decoding as the fast path, one byte at a time. Bytes read before a failure
    // stay consumed.
    for (unsigned shift = 0; shift < 70; shift += 7)
        {
        uint8_t b = ReadByteOrFail();
        value |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
        }
    throw Result(KErrorCorrupt);
    }

uint32_t InputStream::ReadUintMax32()
    {
    uint32_t value = 0;
    // The shifts run 0, 7, 14, 21 and 28, so at most 5 bytes are read. A fifth byte with its high
    // bit set makes the value corrupt. A byte is taken straight from the chunk when one is left,
    // and ReadByteOrFail is called only on an empty chunk.
    for (unsigned shift = 0; shift < 35; shift += 7)
        {
        uint8_t b = m_left ? (m_left--, *m_pointer++) : ReadByteOrFail();
        value |= uint32_t(b & 0x7F) << shift;   // a fifth byte's bits above bit 31 fall off
        if (!(b & 0x80))
            return value;
        }
    throw Result(KErrorCorrupt);
    }

int64_t InputStream::ReadInt()
    {
    uint64_t u = ReadUint();
    // Zigzag decoding: the low bit selects the sign. For u = 3, 1 ^ ~0 gives -2, and for u = 4, 2
    // ^ 0 gives 2.
    return int64_t((u >> 1) ^ (0 - (u & 1)));
    }

int32_t InputStream::ReadIntMax32()
    {
    int64_t v = ReadInt();
    // The full 64-bit value is decoded first, so an encoded 2^31 is reported as corrupt rather
    // than wrapped.
    if (v < INT32_MIN || v > INT32_MAX)
        throw Result(KErrorCorrupt);
    return int32_t(v);
    }

// Strings.

int64_t InputStream::KnownRemaining()
    {
    int64_t length;
    try
        {
        length = StreamLength();
        }
    catch (const Result&)
        {
        return -1;      // standard input, for one, cannot tell its length
        }
    // A position past a known end gives 0, not a negative count.
    if (length < 0)
        return -1;
    int64_t position = Position();
    return length > position ? length - position : 0;
    }

bool InputStream::AtEnd()
    {
    // Unread bytes answer at once. StreamEnd is asked before Refill, so a memory stream is not
    // asked for a chunk it would refuse with an error. Refill then detects file streams that
    // deliver an empty chunk.
    if (m_left)
        return false;
    if (StreamEnd())
        return true;
    Refill();
    return m_left == 0;
    }

void InputStream::CheckCount(uint64_t count)
    {
    // A count that fits the current chunk needs no length query. On a stream of unknown length
    // every count passes here, and AppendBytes then grows memory only with the data delivered.
    if (count <= m_left)
        return;
    int64_t remaining = KnownRemaining();
    if (remaining >= 0 && count > uint64_t(remaining))
        throw Result(KErrorCorrupt);
    }

size_t InputStream::CheckItemCount(uint64_t count, unsigned minBytes)
    {
    const int64_t remaining = KnownRemaining();
    if (remaining < 0 || minBytes == 0)
        return size_t(std::min<uint64_t>(count, KMaxItemReserve));
    // Dividing rather than multiplying keeps count * minBytes from overflowing. For example,
    // 1,000,000 items of 4 bytes with 100 bytes left fail, since 100 / 4 = 25.
    if (count > uint64_t(remaining) / minBytes)
        throw Result(KErrorCorrupt);
    return size_t(count);
    }

bool InputStream::AppendBytes(std::string& out, uint64_t count)
    {
    // The reservation is capped at 64 KiB, whatever count says.
    out.reserve(out.size() + std::min(count, KMaxReserve));
    while (count)
        {
        if (!m_left)
            {
            Refill();
            // An empty chunk ends the copy early. out keeps the bytes appended so far, and the
            // caller decides whether that is a failure.
            if (!m_left)
                return false;
            }
        unsigned k = unsigned(std::min<uint64_t>(count, m_left));
        out.append(reinterpret_cast<const char*>(m_pointer), k);
        m_pointer += k;
        m_left -= k;
        count -= k;
        }
    return true;
    }

String InputStream::ReadUtf8StringWithLength()
    {
    uint64_t count = ReadUint();
    // An oversized length is refused before anything is allocated for it.
    if (count >= KNulTerminated)
        throw Result(KErrorOverflow);
    // A string wholly inside the chunk is decoded in place, with no intermediate copy.
    if (count <= m_left)
        {
        String text = DecodeUtf8(m_pointer, count, 17);
        m_pointer += count;
        m_left -= unsigned(count);
        return text;
        }
    CheckCount(count);
    std::string bytes;
    if (!AppendBytes(bytes, count))
        throw Result(KErrorEndOfData);
    return DecodeUtf8(bytes, 17);
    }

std::string InputStream::ReadUtf8StringWithLengthToStdString()
    {
    uint64_t count = ReadUint();
    // The count is capped at 32 bits, and a short result is not an error here, unlike in the
    // String readers.
    if (count > 0xFFFFFFFF)
        throw Result(KErrorCorrupt);
    CheckCount(count);
    std::string bytes;
    AppendBytes(bytes, count);    // shorter when an empty chunk ends the data
    return bytes;
    }

uint32_t InputStream::ReadHvm1Length(unsigned& header)
    {
    // ReadUint8 yields 0 on an empty chunk, so on a file stream the end of data reads as a 1-byte
    // header for an empty string.
    uint8_t first = ReadUint8();
    if (first < 255)
        {
        header = 1;
        return first;
        }
    uint32_t length = ReadUint32();
    if (length < 255)
        throw Result(KErrorCorrupt);   // the long form is only for lengths the short one cannot hold
    header = 5;
    return length;
    }

String InputStream::ReadString(unsigned* consumed)
    {
    unsigned header;
    uint32_t length = ReadHvm1Length(header);
    // This length is refused as corrupt data here, before DecodeUtf8 could refuse it with its own
    // code.
    if (length == KNulTerminated)
        throw Result(KErrorCorrupt);
    String text;
    if (length <= m_left)
        {
        text = DecodeUtf8(m_pointer, length, 10);
        m_pointer += length;
        m_left -= length;
        }
    else
        {
        CheckCount(length);
        std::string bytes;
        if (!AppendBytes(bytes, length))
            throw Result(KErrorEndOfData);
        text = DecodeUtf8(bytes, 10);
        }
    if (consumed)
        *consumed = header + length;
    return text;
    }

std::string InputStream::ReadUtf8StringToStdString()
    {
    unsigned header;
    uint32_t length = ReadHvm1Length(header);
    // CheckCount fails early beyond a known length, but on an empty chunk the string is simply
    // returned short.
    CheckCount(length);
    std::string bytes;
    AppendBytes(bytes, length);
    return bytes;
    }

void InputStream::SkipUtf8String(unsigned* consumed)
    {
    unsigned header;
    uint32_t length = ReadHvm1Length(header);
    CheckCount(length);
    // The bytes are passed over with Skip and never copied.
    Skip(length);
    if (consumed)
        *consumed = header + length;
    }

String InputStream::ReadNullTerminatedString()
    {
    if (m_left)
        {
        // When the NUL lies in the current chunk, the text is decoded in place and the NUL is
        // consumed with it (n + 1 bytes).
        const void* nul = std::memchr(m_pointer, 0, m_left);
        if (nul)
            {
            unsigned n = unsigned(static_cast<const uint8_t*>(nul) - m_pointer);
            String text = DecodeUtf8(m_pointer, n, 10);
            m_pointer += n + 1;
            m_left -= n + 1;
            return text;
            }
        }
    std::string bytes;
    for (;;)
        {
        // The text is gathered across chunks until a NUL appears. End of data fails with
        // KErrorEndOfData, and the bytes gathered so far stay consumed.
        if (!m_left)
            {
            Refill();
            if (!m_left)
                throw Result(KErrorEndOfData);
            }
        const void* nul = std::memchr(m_pointer, 0, m_left);
        unsigned n = nul ? unsigned(static_cast<const uint8_t*>(nul) - m_pointer) : m_left;
        bytes.append(reinterpret_cast<const char*>(m_pointer), n);
        m_pointer += n;
        m_left -= n;
        if (nul)
            {
            m_pointer++;
            m_left--;
            return DecodeUtf8(bytes, 10);
            }
        }
    }

// Raw bytes and lines.

void InputStream::ReadBytes(uint8_t* buffer, unsigned count, unsigned& read)
    {
    read = 0;
    while (read < count)
        {
        if (!m_left)
            {
            Refill();
            // An empty chunk stops the copy. read then tells the caller how many bytes arrived.
            if (!m_left)
                return;
            }
        unsigned k = std::min(count - read, m_left);
        std::memcpy(buffer + read, m_pointer, k);
        m_pointer += k;
        m_left -= k;
        read += k;
        }
    }

void InputStream::Read(const uint8_t*& data, unsigned& length)
    {
    // After a refill the chunk may still be empty, in which case the length returned is 0.
    if (!m_left)
        Refill();
    data = m_pointer;
    length = m_left;
    m_pointer += m_left;
    m_left = 0;
    }

void InputStream::ReadLine(uint8_t* buffer, unsigned count, unsigned& read)
    {
    read = 0;
    // A zero-sized buffer returns at once, without touching the stream.
    if (!count)
        return;
    // Once a byte of the line is taken, the end of the data ends the line: a stream that fails
    // with KErrorEndOfData at its end must not lose a last line that has no terminator, or ends in CR.
    bool started = false;
    for (;;)
        {
        if (!m_left)
            {
            if (started && StreamEnd())
                return;
            Refill();
            if (!m_left)
                return;
            }
        started = true;
        // At most the buffer's remaining room is scanned. A line longer than count returns count
        // bytes, and its rest and its terminator are left for the next call.
        unsigned n = std::min(m_left, count - read);
        unsigned i = 0;
        while (i < n && m_pointer[i] != '\r' && m_pointer[i] != '\n')
            i++;
        std::memcpy(buffer + read, m_pointer, i);
        read += i;
        m_pointer += i;
        m_left -= i;
        if (i < n)
            {
            uint8_t terminator = *m_pointer++;
            m_left--;
            if (terminator == '\r')
                {
                // A CR at the end of a chunk needs the next chunk to see whether an LF follows. A
                // lone CR still ends the line, and the byte after it stays unread.
                if (!m_left)
                    {
                    // StreamEnd is checked first so that a memory stream is not made to throw
                    // after the line is already complete.
                    if (StreamEnd())
                        return;
                    Refill();
                    }
                if (m_left && *m_pointer == '\n')
                    {
                    m_pointer++;
                    m_left--;
                    }
                }
            return;
            }
        if (read == count)
            return;
        }
    }

// Writers.

void OutputStream::WriteUint16(uint16_t value)
    {
    uint8_t b[2];
    PutBigEndian(b, value, 2);
    Write(b, 2);
    }

void OutputStream::WriteUint16LE(uint16_t value)
    {
    uint8_t b[2];
    PutLittleEndian(b, value, 2);
    Write(b, 2);
    }

void OutputStream::WriteUint32(uint32_t value)
    {
    uint8_t b[4];
    PutBigEndian(b, value, 4);
    Write(b, 4);
    }

void OutputStream::WriteUint32LE(uint32_t value)
    {
    uint8_t b[4];
    PutLittleEndian(b, value, 4);
    Write(b, 4);
    }

void OutputStream::WriteUint(unsigned value, int size)
    {
    // Unlike the reader, an unsupported size writes nothing and does not fail. Higher bits are
    // dropped: 0x1234 with size 1 writes 0x34.
    if (size != 1 && size != 2 && size != 4)
        return;
    uint8_t b[4];
    PutBigEndian(b, value, unsigned(size));
    Write(b, unsigned(size));
    }

void OutputStream::WriteUintLE(unsigned value, int size)
    {
    if (size != 1 && size != 2 && size != 4)
        return;
    uint8_t b[4];
    PutLittleEndian(b, value, unsigned(size));
    Write(b, unsigned(size));
    }

void OutputStream::WriteFloat(float value) { WriteUint32(std::bit_cast<uint32_t>(value)); }
void OutputStream::WriteFloatLE(float value) { WriteUint32LE(std::bit_cast<uint32_t>(value)); }

void OutputStream::WriteDouble(double value)
    {
    uint8_t b[8];
    PutBigEndian(b, std::bit_cast<uint64_t>(value), 8);
    Write(b, 8);
    }

void OutputStream::WriteDoubleLE(double value)
    {
    uint8_t b[8];
    PutLittleEndian(b, std::bit_cast<uint64_t>(value), 8);
    Write(b, 8);
    }

void OutputStream::WriteUint(uint64_t value)
    {
    WriteVarint(*this, value);
    }

void OutputStream::WriteInt(int64_t value)
    {
    // Zigzag: 0, -1, 1, -2, 2 ... become 0, 1, 2, 3, 4 ...; the shift is done unsigned.
    WriteVarint(*this, (uint64_t(value) << 1) ^ uint64_t(value >> 63));
    }

void OutputStream::WriteString(const MString& text)
    {
    // Only the bytes are written, so a reader needs the length from elsewhere.
    std::string utf8 = text.CreateUtf8String();
    WriteAll(*this, utf8.data(), utf8.size());
    }

void OutputStream::WriteNullTerminatedString(const MString& text)
    {
    std::string utf8 = text.CreateUtf8String();
    utf8.push_back('\0');
    WriteAll(*this, utf8.data(), utf8.size());
    }

void OutputStream::WriteUtf8StringWithLength(const MString& text)
    {
    WriteUtf8StringWithLength(text.CreateUtf8String());
    }

void OutputStream::WriteUtf8StringWithLength(const std::string& text)
    {
    // The varint length is followed by the bytes, which is the layout ReadUtf8StringWithLength
    // reads.
    WriteVarint(*this, text.size());
    WriteAll(*this, text.data(), text.size());
    }

void OutputStream::WriteHvm1String(const MString& text)
    {
    std::string utf8 = text.CreateUtf8String();
    WriteHvm1(*this, utf8.data(), utf8.size());
    }

void OutputStream::WriteHvm1String(const char* text)
    {
    // A null pointer is written as an empty string, which is a single 0 byte.
    WriteHvm1(*this, text ? text : "", text ? std::strlen(text) : 0);
    }

void OutputStream::WriteXmlText(const MString& text)
    {
    // Runs between escapable characters go out in one WriteAll each: "a<b" is written as "a",
    // "&lt;" and "b". Tab and line breaks are not escaped here.
    if (!text.Length())
        return;
    std::string utf8 = text.CreateUtf8String();
    const char* run = utf8.data();
    const char* end = run + utf8.size();
    for (const char* p = run; p < end; p++)
        {
        const char* escape;
        switch (*p)
            {
            case '&': escape = "&amp;"; break;
            case '<': escape = "&lt;"; break;
            case '>': escape = "&gt;"; break;
            case '"': escape = "&quot;"; break;
            case '\'': escape = "&apos;"; break;
            default: continue;
            }
        WriteAll(*this, run, size_t(p - run));
        WriteAll(*this, escape, std::strlen(escape));
        run = p + 1;
        }
    WriteAll(*this, run, size_t(end - run));
    }

void OutputStream::WriteUtf8(std::string_view utf8)
    {
    WriteAll(*this, utf8.data(), utf8.size());
    }

void OutputStream::WriteXmlAttributeText(std::string_view utf8)
    {
    std::string escaped;
    escaped.reserve(utf8.size());
    // Working byte by byte is sound for UTF-8, since every byte of a multi-byte sequence is 0x80
    // or above and never matches a case. EF BF BD is the UTF-8 encoding of U+FFFD.
    for (const char c: utf8)
        switch (c)
            {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            case '\t': escaped += "&#9;"; break;
            case '\n': escaped += "&#10;"; break;
            case '\r': escaped += "&#13;"; break;
            default:
                if (uint8_t(c) < 0x20)
                    escaped += "\xEF\xBF\xBD";
                else
                    escaped += c;
            }
    WriteUtf8(escaped);
    }

// Memory streams.

MemoryInputStream::MemoryInputStream(const uint8_t* data, int64_t length):
    m_data(data),
    m_length(length)
    {
    }

void MemoryInputStream::StreamRead(const uint8_t*& data, unsigned& length)
    {
    // Past the end this throws rather than delivering an empty chunk, which is the memory form of
    // end of data.
    if (m_position >= m_length)
        throw Result(KErrorEndOfData);
    // The chunk length is 32 bits: beyond 4 GiB the memory comes in more than one chunk.
    uint64_t rest = uint64_t(m_length - m_position);
    data = m_data + m_position;
    // For example, 5 GiB arrives as a chunk of 0xFFFFFFFF bytes followed by one with the rest.
    length = unsigned(std::min<uint64_t>(rest, 0xFFFFFFFF));
    m_position += length;
    }

void MemoryInputStream::StreamSeek(int64_t position)
    {
    if (position < 0)
        throw Result(KErrorInvalidParameter);
    // Seeking exactly to the end is allowed. The next read then fails with KErrorEndOfData.
    if (position > m_length)
        throw Result(KErrorEndOfData);
    m_position = position;
    }

std::unique_ptr<InputStream> MemoryInputStream::Copy()
    {
    if (m_filePositionWidth != 4 && m_filePositionWidth != 5)
        throw Result(KErrorInvalidParameter);
    // The copy shares the memory and copies the chunk state, so its first read returns the same
    // byte this stream would read next.
    auto copy = std::make_unique<MemoryInputStream>(m_data, m_length);
    copy->m_position = m_position;
    copy->m_pointer = m_pointer;
    copy->m_left = m_left;
    copy->m_chunkPosition = m_chunkPosition;
    copy->m_chunkStart = m_chunkStart;
    copy->m_filePositionWidth = m_filePositionWidth;
    return copy;
    }

void MemoryOutputStream::Write(const uint8_t* data, unsigned length)
    {
    // A zero length inserts nothing, so data may then be null.
    if (length)
        m_data.insert(m_data.end(), data, data + length);
    }

// 16-bit unit iterator.

TUint16BufferToInt32::TUint16BufferToInt32(const uint8_t* data, unsigned byteLength):
    m_start(data),
    m_current(data),
    m_end(data + byteLength)
    {
    }

Result TUint16BufferToInt32::Next(int& code)
    {
    // A trailing odd byte is never returned as a unit.
    if (m_end - m_current >= 2)
        {
        code = Convert(m_current);
        m_current += 2;
        return KErrorNone;
        }
    // The flag records that the last Next failed without moving, so that Back can undo it without
    // stepping back.
    m_atEnd = true;
    return KErrorEndOfData;
    }

void TUint16BufferToInt32::Back()
    {
    // After a failed Next, Back only clears the flag. At the start of the buffer it does nothing.
    if (m_atEnd)
        m_atEnd = false;
    else if (m_current - m_start >= 2)
        m_current -= 2;
    }

} // namespace HalvorineCore
