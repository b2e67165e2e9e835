#include "mapdata/database/query_param.h"

#include <cstdint>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "mapdata/map_data_condition.h"

namespace HalvorineCore {

namespace {

// The fewest bytes a layer query takes in the stream: one for each of its six fields.
constexpr unsigned KMinLayerDataParamBytes = 6;
// A text takes at least its length byte.
constexpr unsigned KMinTextBytes = 1;
// The match method carries the six flags of StringMatchMethodFlag; other bits are dropped.
constexpr uint64_t KMatchMethodMask = 0x3F;
constexpr uint64_t KSearchFormatVersion = 0;

bool FitsStep(int64_t aStep)
    {
    return aStep >= INT32_MIN && aStep <= INT32_MAX;
    }

/**
Whether the path reader takes back every point of the path: it reads each step from one point
to the next as a signed 32-bit difference. A clip thinned from a larger outline, or a rectangle
wider than half the plane, can join points further apart.
*/
bool StepsFitPathReader(const MPath& aPath)
    {
    const unsigned contours = aPath.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView contour = aPath.ContourByIndex(c);
        const unsigned n = contour.Points();
        for (unsigned i = 1; i < n; i++)
            {
            const OutlinePoint a = contour.Point(i - 1);
            const OutlinePoint b = contour.Point(i);
            if (!FitsStep(int64_t(b.x) - a.x) || !FitsStep(int64_t(b.y) - a.y))
                return false;
            }
        }
    return true;
    }

void CheckClip(const ClipRegion& aClip)
    {
    if (!StepsFitPathReader(aClip.Outline()))
        throw Result(KErrorInvalidParameter);
    }

/** Only the outline travels: a rectangular clip carries its rectangle as its outline. */
ClipRegion ReadClip(InputStream& aStream)
    {
    return ClipRegion(Outline::Read(aStream));
    }

void ReadVersion(InputStream& aStream, uint64_t aVersion)
    {
    if (aStream.ReadUint() != aVersion)
        throw Result(KErrorUnknownVersion);
    }

StringMatchMethod ReadMatchMethod(InputStream& aStream)
    {
    return StringMatchMethod::FromBits(uint16_t(aStream.ReadUint() & KMatchMethodMask));
    }

void WriteTexts(OutputStream& aStream, const std::vector<String>& aTexts)
    {
    aStream.WriteUint(uint64_t(aTexts.size()));
    for (const String& text: aTexts)
        aStream.WriteUtf8StringWithLength(text);
    }

/** The list grows with the texts actually read, never ahead of what the data can hold. */
std::vector<String> ReadTexts(InputStream& aStream)
    {
    const uint64_t count = aStream.ReadUint();
    std::vector<String> texts;
    texts.reserve(aStream.CheckItemCount(count, KMinTextBytes));
    for (uint64_t i = 0; i < count; i++)
        texts.push_back(aStream.ReadUtf8StringWithLength());
    return texts;
    }

// The condition's stream form is its varint count of tests followed by each test. A query
// without a condition carries the count 0, and a count of 0 reads back as no condition.

void WriteCondition(OutputStream& aStream, const MapDataCondition* aCondition)
    {
    if (aCondition)
        aCondition->Write(aStream);
    else
        aStream.WriteUint(uint64_t(0));
    }

std::shared_ptr<MapDataCondition> ReadCondition(InputStream& aStream)
    {
    auto condition = std::make_shared<MapDataCondition>(aStream);
    if (condition->Tests().empty())
        return nullptr;
    return condition;
    }

} // namespace

LayerDataParam::LayerDataParam(InputStream& aStream):
    layer(aStream.ReadUtf8StringWithLength()),
    clip(ReadClip(aStream))
    {
    // The clip operation and the scale are taken from full varints: a negative scale is written
    // sign-extended to 64 bits, and its low 32 bits give it back.
    clipOperation = TMapDataClipOperation(uint32_t(aStream.ReadUint()));
    scale = int32_t(uint32_t(aStream.ReadUint()));
    purpose = MapObjectPurpose(aStream.ReadUintMax32());
    condition = ReadCondition(aStream);
    }

void LayerDataParam::Write(OutputStream& aStream) const
    {
    CheckClip(clip);
    aStream.WriteUtf8StringWithLength(layer);
    clip.Outline().Write(aStream);
    aStream.WriteUint(uint64_t(uint32_t(clipOperation)));
    aStream.WriteUint(uint64_t(int64_t(scale)));
    aStream.WriteUint(uint64_t(uint32_t(purpose)));
    WriteCondition(aStream, condition.get());
    }

void MultiLayerDataParam::Read(InputStream& aStream)
    {
    clear();
    ReadVersion(aStream, KFormatVersion);
    const uint64_t count = aStream.ReadUint();
    reserve(aStream.CheckItemCount(count, KMinLayerDataParamBytes));
    for (uint64_t i = 0; i < count; i++)
        emplace_back(aStream);
    }

void MultiLayerDataParam::Write(OutputStream& aStream) const
    {
    for (const LayerDataParam& param: *this)
        CheckClip(param.clip);
    aStream.WriteUint(KFormatVersion);
    aStream.WriteUint(uint64_t(size()));
    for (const LayerDataParam& param: *this)
        param.Write(aStream);
    }

void FindTextParam::Read(InputStream& aStream)
    {
    ReadVersion(aStream, KSearchFormatVersion);
    text = aStream.ReadUtf8StringWithLength();
    layers = ReadTexts(aStream);
    attributes = ReadTexts(aStream);
    clip = ReadClip(aStream);
    matchMethod = ReadMatchMethod(aStream);
    }

void FindTextParam::Write(OutputStream& aStream) const
    {
    CheckClip(clip);
    aStream.WriteUint(KSearchFormatVersion);
    aStream.WriteUtf8StringWithLength(text);
    WriteTexts(aStream, layers);
    WriteTexts(aStream, attributes);
    clip.Outline().Write(aStream);
    aStream.WriteUint(uint64_t(matchMethod.Bits()));
    }

void FindStreetsParam::Read(InputStream& aStream)
    {
    ReadVersion(aStream, KSearchFormatVersion);
    building = aStream.ReadUtf8StringWithLength();
    street = aStream.ReadUtf8StringWithLength();
    locality = aStream.ReadUtf8StringWithLength();
    postcode = aStream.ReadUtf8StringWithLength();
    clip = ReadClip(aStream);
    matchMethod = ReadMatchMethod(aStream);
    }

void FindStreetsParam::Write(OutputStream& aStream) const
    {
    CheckClip(clip);
    aStream.WriteUint(KSearchFormatVersion);
    for (const String* text: { &building, &street, &locality, &postcode })
        aStream.WriteUtf8StringWithLength(*text);
    clip.Outline().Write(aStream);
    aStream.WriteUint(uint64_t(matchMethod.Bits()));
    }

} // namespace HalvorineCore
