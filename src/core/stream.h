// Byte streams and the binary encodings every format of the engine is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

/**
Reads a sequence of chunks delivered by a concrete stream and hands out bytes from the current
chunk without a virtual call; only a refill asks the stream for the next chunk. Fixed-size values
that straddle two chunks are assembled in a small buffer. Integers are big-endian unless the name
ends in LE; varints are base-128, low group first; signed varints are zigzag-coded.

Failures are thrown as Result: KErrorEndOfData at the end of data (on streams that report it), KErrorUnimplemented for an
unsupported size, KErrorCorrupt for corrupt data, KErrorInvalidParameter for a bad argument, KErrorOverflow for a string length beyond 32 bits.

End of data comes in two forms: a stream either fails with KErrorEndOfData when asked for a chunk past its end
(memory streams) or delivers an empty chunk (file streams). On an empty chunk ReadUint8 yields 0,
ReadBytes and ReadLine stop short and the std::string readers return what they have; the other
readers fail with KErrorEndOfData.

A string length read from the data is checked against the bytes the stream can still deliver
before anything is allocated for it: beyond a known length it fails with KErrorCorrupt, and on a stream of
unknown length the bytes are gathered chunk by chunk, so memory grows only with the data.
*/
class InputStream
    {
    public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    virtual ~InputStream() = default;

    /** Delivers the next chunk, from the stream's own position, and moves that position past it. */
    virtual void StreamRead(const uint8_t*& data, unsigned& length) = 0;
    /** True when no data follows the last chunk delivered. */
    virtual bool StreamEnd() const = 0;
    /** Sets the position from which the next chunk starts. */
    virtual void StreamSeek(int64_t position) = 0;
    /** The position at which the next chunk would start. */
    virtual int64_t StreamPosition() = 0;
    /** A new, independently positioned stream over the same data. */
    virtual std::unique_ptr<InputStream> Copy() = 0;
    virtual int64_t StreamLength() = 0;
    virtual std::string StreamName() const { return std::string(); }

    /** The position of the next byte to be read. */
    int64_t Position() const { return m_chunkPosition + (m_pointer - m_chunkStart); }

    uint8_t ReadUint8()
        {
        if (m_left)
            {
            m_left--;
            return *m_pointer++;
            }
        return ReadUint8Helper();
        }
    /** Refills the chunk and reads one byte; 0 when the refilled chunk is empty. */
    uint8_t ReadUint8Helper();
    uint16_t ReadUint16();
    uint16_t ReadUint16LE();
    uint32_t ReadUint32();
    uint32_t ReadUint32LE();
    uint64_t ReadUint40Helper();
    uint64_t ReadUint48Helper();
    uint64_t ReadUint56Helper();
    /** Reads 1, 2 or 4 bytes; any other size fails with KErrorUnimplemented. */
    uint32_t ReadUintOfSize(int size);
    uint32_t ReadUintOfSizeLE(int size);
    float ReadFloat();
    float ReadFloatLE();
    double ReadDouble();
    double ReadDoubleLE();
    /** A varint of at most 10 bytes. */
    uint64_t ReadUint();
    /** A zigzag varint of at most 10 bytes. */
    int64_t ReadInt();
    /** A varint of at most 5 bytes, its low 32 bits. */
    uint32_t ReadUintMax32();
    /** A zigzag varint that must fit a signed 32-bit value. */
    int32_t ReadIntMax32();

    /** A varint byte count, then that many bytes of UTF-8. */
    String ReadUtf8StringWithLength();
    std::string ReadUtf8StringWithLengthToStdString();
    /** A map-file string: a length byte 0 to 254, or 255 and a 32-bit length; then UTF-8. */
    String ReadString(unsigned* consumed = nullptr);
    std::string ReadUtf8StringToStdString();
    void SkipUtf8String(unsigned* consumed = nullptr);
    /** UTF-8 bytes up to and including a NUL byte. */
    String ReadNullTerminatedString();

    /** Copies up to count bytes across chunks; read says how many (fewer at the end of data). */
    void ReadBytes(uint8_t* buffer, unsigned count, unsigned& read);
    /** The unread rest of the current chunk (refilled first when empty), consumed whole. */
    void Read(const uint8_t*& data, unsigned& length);
    /**
    Bytes up to CR, LF or CR LF, at most count of them; the terminator is consumed, not stored.
    A line ends at the end of the data too; only a call with nothing left to read fails with KErrorEndOfData
    (on streams that report the end that way).
    */
    void ReadLine(uint8_t* buffer, unsigned count, unsigned& read);
    /** A position inside the current chunk, its end included, moves only the read pointer. */
    void Seek(int64_t position);
    void Skip(int64_t distance);
    /** The bytes left after the position, or -1 when the stream cannot tell (standard input, for one). */
    int64_t KnownRemaining();
    /**
    True when no byte is left to read, on either form of end: the chunk is used up and the stream
    has nothing after it, or delivers an empty chunk when asked. Formats that run to the end of
    their data without a count test it between records; it may fetch the next chunk.
    */
    bool AtEnd();

    /**
    Checks a count of items read from the data, each taking at least minBytes there, against what
    the stream can still deliver: beyond a known length it fails with KErrorCorrupt. Returns how many items
    to reserve room for: all of them when the length is known, at most KMaxItemReserve otherwise
    (and when minBytes is 0), so that a list read from a stream that cannot tell its length grows
    only with the data.
    */
    size_t CheckItemCount(uint64_t count, unsigned minBytes);
    static constexpr size_t KMaxItemReserve = 1024;

    /**
    A map-file position in the stream's position width, big-endian: 4 bytes, or with any other
    width a byte holding bits 32 to 39 followed by 4 bytes.
    */
    uint64_t ReadFilePosition();
    /**
    A tiled record's position: the 16-bit degree square of its tile followed by a map-file position,
    as one big-endian integer of 6 bytes with 4-byte positions and 7 bytes otherwise.
    */
    uint64_t ReadFilePosWithDegreeSquare() { return m_filePositionWidth == 4 ? ReadUint48Helper() : ReadUint56Helper(); }

    /** The width of a map-file position: 4 (48-bit positions) or more (56-bit). */
    unsigned FilePositionWidth() const { return m_filePositionWidth; }
    void SetFilePositionWidth(unsigned width) { m_filePositionWidth = width; }

    protected:
    /**
    Copies the rest of the chunk and then n further bytes, refilling as needed, into the assembly
    buffer and returns it; the two together must not exceed its 8 bytes.
    */
    const uint8_t* ReadAdditionalBytes(unsigned n);
    /**
    Replaces the chunk by the next one the stream delivers, whose position is StreamPosition().
    When StreamRead throws, the chunk is empty and the position stays where it was.
    */
    void Refill();

    uint8_t m_assembly[8] = { };
    const uint8_t* m_pointer = nullptr;
    unsigned m_left = 0;
    int64_t m_chunkPosition = 0;
    const uint8_t* m_chunkStart = nullptr;
    unsigned m_filePositionWidth = 4;

    private:
    /** n bytes in place, or through the assembly buffer when they straddle chunks. */
    const uint8_t* Take(unsigned n)
        {
        if (m_left >= n)
            {
            const uint8_t* p = m_pointer;
            m_pointer += n;
            m_left -= n;
            return p;
            }
        return ReadAdditionalBytes(n - m_left);
        }
    uint8_t ReadByteOrFail();
    uint64_t ReadUintAcrossChunks();
    void CheckCount(uint64_t count);
    bool AppendBytes(std::string& out, uint64_t count);
    uint32_t ReadHvm1Length(unsigned& header);
    };

/** An abstract byte sink; every typed writer formats locally and calls Write. */
class OutputStream
    {
    public:
    OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    virtual ~OutputStream() = default;

    virtual void Write(const uint8_t* data, unsigned length) = 0;

    void WriteUint8(uint8_t value) { Write(&value, 1); }
    void WriteUint16(uint16_t value);
    void WriteUint16LE(uint16_t value);
    void WriteUint32(uint32_t value);
    void WriteUint32LE(uint32_t value);
    /** Writes size 4, 2 or 1 bytes; any other size writes nothing. */
    void WriteUint(unsigned value, int size);
    void WriteUintLE(unsigned value, int size);
    void WriteFloat(float value);
    void WriteFloatLE(float value);
    void WriteDouble(double value);
    void WriteDoubleLE(double value);
    /** A base-128 varint, the fewest bytes. */
    void WriteUint(uint64_t value);
    /** A zigzag varint. */
    void WriteInt(int64_t value);
    /** The text as UTF-8, with no length and no terminator. */
    void WriteString(const MString& text);
    void WriteNullTerminatedString(const MString& text);
    void WriteUtf8StringWithLength(const MString& text);
    void WriteUtf8StringWithLength(const std::string& text);
    /** The map-file framing: one length byte, or 255 and a 32-bit length. */
    void WriteHvm1String(const MString& text);
    void WriteHvm1String(const char* text);
    /** The text as UTF-8 with & < > " ' escaped. */
    void WriteXmlText(const MString& text);
    /** UTF-8 bytes as they are, with no length and no terminator. */
    void WriteUtf8(std::string_view utf8);
    /**
    UTF-8 text as an XML attribute value: & < > " ' escaped; tab, line feed and carriage return as
    character references, which a parser keeps (written as they are it would read them as
    spaces); other control characters, which XML cannot hold at all, as U+FFFD.
    */
    void WriteXmlAttributeText(std::string_view utf8);
    };

/** Reads memory it does not own, delivered as one chunk; reading past the end fails with KErrorEndOfData. */
class MemoryInputStream: public InputStream
    {
    public:
    /** A length above 4 GiB is delivered in chunks of at most 0xFFFFFFFF bytes. */
    MemoryInputStream(const uint8_t* data, int64_t length);

    void StreamRead(const uint8_t*& data, unsigned& length) override;
    bool StreamEnd() const override { return m_position >= m_length; }
    void StreamSeek(int64_t position) override;
    int64_t StreamPosition() override { return m_position; }
    /** Continues where this stream stands; fails with KErrorInvalidParameter unless the position width is 4 or 5. */
    std::unique_ptr<InputStream> Copy() override;
    int64_t StreamLength() override { return m_length; }

    private:
    const uint8_t* m_data;
    int64_t m_length;
    int64_t m_position = 0;
    };

/** Appends everything written to a byte vector. */
class MemoryOutputStream: public OutputStream
    {
    public:
    void Write(const uint8_t* data, unsigned length) override;
    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t>& Data() { return m_data; }

    private:
    std::vector<uint8_t> m_data;
    };

/**
A code-point iterator over 16-bit units in a byte buffer; a subclass says how one unit becomes a
code point (its byte order, for instance).
*/
class TUint16BufferToInt32: public MIter<int>
    {
    public:
    TUint16BufferToInt32(const uint8_t* data, unsigned byteLength);
    Result Next(int& code) override;
    void Back() override;

    protected:
    virtual int Convert(const uint8_t* unit) const = 0;
    ~TUint16BufferToInt32() = default;

    private:
    const uint8_t* m_start;
    const uint8_t* m_current;
    const uint8_t* m_end;
    bool m_atEnd = false;
    };

} // namespace HalvorineCore
