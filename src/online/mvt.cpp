#include "online/mvt.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fmt/format.h>
#include <string>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"

namespace HalvorineCore::Mvt {

namespace {

enum WireType: unsigned
    {
    KVarint = 0,
    KFixed64 = 1,
    KLengthDelimited = 2,
    KFixed32 = 5
    };

/** A field's number, its wire type and the length of its payload (0 for a varint, which is left unread). */
struct TField
    {
    uint32_t number = 0;
    unsigned wireType = 0;
    uint64_t length = 0;
    };

TField ReadField(InputStream& aStream)
    {
    const uint32_t tag = aStream.ReadUintMax32();
    TField field;
    field.number = tag >> 3;
    field.wireType = tag & 7;
    switch (field.wireType)
        {
        case KFixed64: field.length = 8; break;
        case KLengthDelimited: field.length = aStream.ReadUint(); break;
        case KFixed32: field.length = 4; break;
        default: break;     // a varint, or a group marker without payload
        }
    return field;
    }

void Require(const TField& aField, unsigned aWireType)
    {
    if (aField.wireType != aWireType)
        throw Result(KErrorCorrupt);
    }

/** Where a message of aLength bytes starting at the stream's position ends. */
int64_t MessageEnd(InputStream& aStream, uint64_t aLength)
    {
    int64_t end;
    if (aLength > uint64_t(INT64_MAX) || __builtin_add_overflow(aStream.Position(), int64_t(aLength), &end))
        throw Result(KErrorCorrupt);
    return end;
    }

void SkipPayload(InputStream& aStream, const TField& aField)
    {
    if (aField.wireType == KVarint)
        aStream.ReadUint();
    else if (aField.length)
        aStream.Skip(MessageEnd(aStream, aField.length) - aStream.Position());
    }

/** Text from UTF-8 bytes. */
String Utf8Text(const char* aBytes, size_t aLength)
    {
    // A length of 0xFFFFFFFF would make the text run to a NUL.
    if (aLength >= KNulTerminated)
        throw Result(KErrorOverflow);
    return aLength ? String(aBytes, unsigned(aLength)) : String();
    }

/**
A string of up to aLength bytes, fewer when the stream ends first, with every "-" replaced by "_"
when aDashesToUnderscores is set ("-" is ASCII, so it is replaced in the UTF-8 bytes). The bytes
are gathered as they arrive, so a length the data declares is never allocated before its bytes are
there; a short string goes straight from a buffer on the stack into the text.
*/
String ReadText(InputStream& aStream, uint64_t aLength, bool aDashesToUnderscores)
    {
    if (aLength > UINT32_MAX)
        throw Result(KErrorOverflow);
    // A stream that knows its length is not asked past it: memory streams fail there.
    const int64_t remaining = aStream.KnownRemaining();
    if (remaining >= 0)
        aLength = std::min<uint64_t>(aLength, uint64_t(remaining));
    char buffer[4096];
    std::string bytes;
    size_t size = 0;
    while (bytes.size() + size < aLength)
        {
        if (size == sizeof(buffer))
            {
            bytes.append(buffer, size);
            size = 0;
            }
        unsigned read = 0;
        const uint64_t wanted = std::min<uint64_t>(sizeof(buffer) - size, aLength - bytes.size() - size);
        aStream.ReadBytes(reinterpret_cast<uint8_t*>(buffer) + size, unsigned(wanted), read);
        if (!read)
            break;
        size += read;
        }
    if (!bytes.empty())
        bytes.append(buffer, size);
    char* const text = bytes.empty() ? buffer : bytes.data();
    const size_t length = bytes.empty() ? size : bytes.size();
    if (aDashesToUnderscores)
        std::replace(text, text + length, '-', '_');
    return Utf8Text(text, length);
    }

String ReadString(InputStream& aStream, const TField& aField)
    {
    Require(aField, KLengthDelimited);
    return ReadText(aStream, aField.length, false);
    }

/**
Appends the 32-bit varints packed in aLength bytes. The bytes are read a block at a time and
decoded here, where reading each word from the stream took a call per word. A varint of more than
five bytes, or one that runs past the payload's end, is corrupt; a stream that ends inside the
payload fails with KErrorEndOfData.
*/
void ReadPackedWords(InputStream& aStream, uint64_t aLength, std::vector<uint32_t>& aWords)
    {
    // Every word takes at least one byte: room for as many words as there are bytes, when the
    // stream holds them, spares the array growing word by word.
    const int64_t remaining = aStream.KnownRemaining();
    if (remaining >= 0)
        aWords.reserve(aWords.size() + size_t(std::min<uint64_t>(aLength, uint64_t(remaining))));
    uint8_t buffer[4096];
    size_t held = 0;
    while (aLength || held)
        {
        if (aLength)
            {
            unsigned read = 0;
            aStream.ReadBytes(buffer + held, unsigned(std::min<uint64_t>(sizeof(buffer) - held, aLength)), read);
            if (!read)
                throw Result(KErrorEndOfData);
            aLength -= read;
            held += read;
            }
        const uint8_t* p = buffer;
        const uint8_t* const end = buffer + held;
        for (;;)
            {
            const uint8_t* q = p;
            uint32_t value = 0;
            unsigned shift = 0;
            while (q < end && shift < 35 && (*q & 0x80))
                {
                value |= uint32_t(*q++ & 0x7F) << shift;   // a fifth byte's bits above bit 31 fall off
                shift += 7;
                }
            if (shift == 35)
                throw Result(KErrorCorrupt);
            if (q == end)
                break;
            value |= uint32_t(*q++) << shift;
            aWords.push_back(value);
            p = q;
            }
        // What is left is the start of a word that the next block completes.
        held = size_t(end - p);
        if (held && !aLength)
            throw Result(KErrorCorrupt);
        std::copy(p, end, buffer);
        }
    }

/** A packed run of 32-bit varints up to the payload's end, or a single varint. */
void ReadWords(InputStream& aStream, const TField& aField, std::vector<uint32_t>& aWords)
    {
    if (aField.wireType == KVarint)
        {
        aWords.push_back(aStream.ReadUintMax32());
        return;
        }
    Require(aField, KLengthDelimited);
    ReadPackedWords(aStream, aField.length, aWords);
    }

/** A number as text: its shortest form that reads back the same. */
template<class T> String NumberText(T aValue)
    {
    char text[32];
    const char* const end = fmt::format_to_n(text, sizeof(text), "{}", aValue).out;
    return Utf8Text(text, size_t(end - text));
    }

/** Appends one text per field of a value message. */
void ReadValues(InputStream& aStream, uint64_t aLength, std::vector<String>& aValues)
    {
    const int64_t end = MessageEnd(aStream, aLength);
    while (aStream.Position() < end)
        {
        const TField field = ReadField(aStream);
        switch (field.number)
            {
            case 1:
                aValues.push_back(ReadString(aStream, field));
                break;
            case 2:
                Require(field, KFixed32);
                aValues.push_back(NumberText(aStream.ReadFloatLE()));
                break;
            case 3:
                Require(field, KFixed64);
                aValues.push_back(NumberText(aStream.ReadDoubleLE()));
                break;
            case 4:
                Require(field, KVarint);
                aValues.push_back(NumberText(int64_t(aStream.ReadUint())));
                break;
            case 5:
                Require(field, KVarint);
                aValues.push_back(NumberText(aStream.ReadUint()));
                break;
            case 6:
                Require(field, KVarint);
                aValues.push_back(NumberText(aStream.ReadInt()));
                break;
            case 7:
                Require(field, KVarint);
                aValues.push_back(String(aStream.ReadUint() ? "1" : "0"));
                break;
            default:
                throw Result(KErrorCorrupt);
            }
        }
    }

/** Zigzag decoding of a parameter word. */
int32_t DecodeParameter(uint32_t aWord)
    {
    return std::bit_cast<int32_t>((aWord >> 1) ^ (0u - (aWord & 1)));
    }

} // namespace

TileData::Feature::Feature(InputStream& aStream, long long aLength)
    {
    const int64_t end = MessageEnd(aStream, uint64_t(std::max(aLength, 0LL)));
    while (aStream.Position() < end)
        {
        const TField field = ReadField(aStream);
        switch (field.number)
            {
            case 1:
                Require(field, KVarint);
                id = aStream.ReadUint();
                break;
            case 2:
                ReadWords(aStream, field, tags);
                break;
            case 3:
                {
                Require(field, KVarint);
                const uint64_t kind = aStream.ReadUint();
                if (kind >= 1 && kind <= 3)
                    type = int32_t(kind) - 1;
                break;
                }
            case 4:
                ReadWords(aStream, field, geometry);
                break;
            default:
                SkipPayload(aStream, field);
                break;
            }
        }
    }

TileData::Layer::Layer(InputStream& aStream, long long aLength)
    {
    const int64_t end = MessageEnd(aStream, uint64_t(std::max(aLength, 0LL)));
    while (aStream.Position() < end)
        {
        const TField field = ReadField(aStream);
        switch (field.number)
            {
            case 1:
                name = ReadString(aStream, field);
                break;
            case 2:
                features.emplace_back(aStream, (long long)std::min<uint64_t>(field.length, INT64_MAX));
                break;
            case 3:
                {
                Require(field, KLengthDelimited);
                keys.push_back(ReadText(aStream, field.length, true));
                break;
                }
            case 4:
                ReadValues(aStream, field.length, values);
                break;
            case 5:
                Require(field, KVarint);
                extent = aStream.ReadUintMax32();
                break;
            case 15:
                Require(field, KVarint);
                if (aStream.ReadUintMax32() != 2)
                    throw Result(KErrorCorrupt);
                break;
            default:
                SkipPayload(aStream, field);
                break;
            }
        }
    }

TileData::TileData(InputStream& aStream)
    {
    while (!aStream.AtEnd())
        {
        const TField field = ReadField(aStream);
        if (field.number == 3)
            {
            Require(field, KLengthDelimited);
            layers.emplace_back(aStream, (long long)std::min<uint64_t>(field.length, INT64_MAX));
            }
        else
            SkipPayload(aStream, field);
        }
    }

std::vector<Contour> DecodeGeometry(const std::vector<uint32_t>& aWords, const AffineTransform& aTileToMap)
    {
    std::vector<Contour> contours;
    Contour contour;
    // The cursor wraps on overflow as the encoding's 32-bit arithmetic does; hostile tiles cannot
    // push it into undefined behaviour.
    uint32_t x = 0;
    uint32_t y = 0;
    size_t i = 0;
    while (i < aWords.size())
        {
        const uint32_t word = aWords[i++];
        const uint32_t command = word & 7;
        const uint32_t count = word >> 3;
        if (command == 7)
            {
            if (contour.Length() > 0)
                {
                contour.SetClosed(true);
                std::vector<OutlinePoint> points = contour.PointVector();
                std::reverse(points.begin(), points.end());
                contour.Clear();
                for (const OutlinePoint& point: points)
                    contour.AppendPointEvenIfSame(point);
                contours.push_back(std::move(contour));
                }
            contour = Contour();
            continue;
            }
        if (!count)
            continue;
        if (command != 1 && command != 2)
            throw Result(KErrorCorrupt);
        if (uint64_t(count) * 2 > aWords.size() - i)
            throw Result(KErrorCorrupt);
        for (uint32_t k = 0; k < count; k++)
            {
            if (command == 1 && contour.Points())
                {
                contours.push_back(std::move(contour));
                contour = Contour();
                }
            x += uint32_t(DecodeParameter(aWords[i++]));
            y += uint32_t(DecodeParameter(aWords[i++]));
            Point point(std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y));
            aTileToMap.Transform(point);
            contour.AppendPoint(OutlinePoint(point));
            }
        }
    if (contour.Points())
        contours.push_back(std::move(contour));
    return contours;
    }

} // namespace HalvorineCore::Mvt
