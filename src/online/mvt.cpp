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

/**
A string's bytes: up to aLength of them, fewer when the stream ends first. They are gathered as
they arrive, so a length the data declares is never allocated before its bytes are there.
*/
std::string ReadStringBytes(InputStream& aStream, uint64_t aLength)
    {
    if (aLength > UINT32_MAX)
        throw Result(KErrorOverflow);
    // A stream that knows its length is not asked past it: memory streams fail there.
    const int64_t remaining = aStream.KnownRemaining();
    if (remaining >= 0)
        aLength = std::min<uint64_t>(aLength, uint64_t(remaining));
    std::string bytes;
    uint8_t buffer[4096];
    while (bytes.size() < aLength)
        {
        unsigned read = 0;
        aStream.ReadBytes(buffer, unsigned(std::min<uint64_t>(sizeof(buffer), aLength - bytes.size())), read);
        if (!read)
            break;
        bytes.append(reinterpret_cast<const char*>(buffer), read);
        }
    return bytes;
    }

String Utf8Text(const std::string& aBytes)
    {
    // A length of 0xFFFFFFFF would make the text run to a NUL.
    if (aBytes.size() >= KNulTerminated)
        throw Result(KErrorOverflow);
    return aBytes.empty() ? String() : String(aBytes.data(), unsigned(aBytes.size()));
    }

String ReadString(InputStream& aStream, const TField& aField)
    {
    Require(aField, KLengthDelimited);
    return Utf8Text(ReadStringBytes(aStream, aField.length));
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
    const int64_t end = MessageEnd(aStream, aField.length);
    while (aStream.Position() < end)
        aWords.push_back(aStream.ReadUintMax32());
    }

/** Appends one text per field of a value message. */
void ReadValues(InputStream& aStream, uint64_t aLength, std::vector<String>& aValues)
    {
    const int64_t end = MessageEnd(aStream, aLength);
    while (aStream.Position() < end)
        {
        const TField field = ReadField(aStream);
        std::string text;
        switch (field.number)
            {
            case 1:
                aValues.push_back(ReadString(aStream, field));
                continue;
            case 2:
                Require(field, KFixed32);
                text = fmt::format("{}", aStream.ReadFloatLE());
                break;
            case 3:
                Require(field, KFixed64);
                text = fmt::format("{}", aStream.ReadDoubleLE());
                break;
            case 4:
                Require(field, KVarint);
                text = std::to_string(int64_t(aStream.ReadUint()));
                break;
            case 5:
                Require(field, KVarint);
                text = std::to_string(aStream.ReadUint());
                break;
            case 6:
                Require(field, KVarint);
                text = std::to_string(aStream.ReadInt());
                break;
            case 7:
                Require(field, KVarint);
                text = aStream.ReadUint() ? "1" : "0";
                break;
            default:
                throw Result(KErrorCorrupt);
            }
        aValues.push_back(Utf8Text(text));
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
                // "-" is ASCII, so it is replaced in the UTF-8 bytes: name-en becomes name_en.
                std::string key = ReadStringBytes(aStream, field.length);
                std::replace(key.begin(), key.end(), '-', '_');
                keys.push_back(Utf8Text(key));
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
