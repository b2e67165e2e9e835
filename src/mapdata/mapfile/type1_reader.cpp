/*
 * Reads one object record at a time from a map file's stream for an opened layer and query, and
 * rejects records as early as it can. Open stores the condition, purpose, layer, arena, clip and
 * feature-code conversion mode, and these hold until Close. ReadMapObject reads the header and
 * box, tests purpose, box and condition in up to three stages, builds the object with
 * NewMapObject, and lets the object read its geometry back through ReadCount, CheckRoom and
 * ReadPoints. m_recordEnd is set for each record; it bounds the checked reads and lets SkipRest
 * move the stream to the record's end.
 */
#include "mapdata/mapfile/type1_reader.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/detail/type1_bounds.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/mapfile/type1_map_object.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

namespace {

// Flags of an object record.
constexpr uint8_t KTypeMask = 0x03;
constexpr uint8_t KDeltaCodedFlag = 0x04;
constexpr uint8_t KFeatureInfoFlag = 0x08;
constexpr uint8_t KAttributesFlag = 0x10;
constexpr uint8_t KSeveralFlag = 0x20;
constexpr uint8_t KCount2BytesFlag = 0x40;
// Bits 6 and 7 choose the width of counts, and bit 7 wins when both are set.
constexpr uint8_t KCount4BytesFlag = 0x80;
// The record size and the flags byte.
constexpr unsigned KRecordHeaderBytes = 5;
// At most this many string references of an attribute text are expanded.
constexpr unsigned KMaxStringReferences = 128;

// The whole signed 32-bit plane, which Open takes as the clip when it is given a clip with empty
// bounds.
const Rect KAllCoordinates(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());

/** One more, except at the top of the range, where the box stays empty. */
constexpr int32_t PlusOne(int32_t aValue) noexcept
    {
    // For example, 5 gives 6, so a point at 5 gets the half-open box [5, 6).
    return aValue == std::numeric_limits<int32_t>::max() ? aValue : aValue + 1;
    }

/** Times 32, wrapping round on overflow as ConvertTo32nds does: whole metres are trusted to fit. */
constexpr int32_t Times32(int32_t aValue) noexcept
    {
    // The shift is done on the unsigned value, so -1 becomes 0xFFFFFFE0, which is -32, and 100
    // becomes 3200.
    return int32_t(uint32_t(aValue) << 5);
    }

inline uint32_t BigEndian32(const uint8_t* p) noexcept
    {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

inline int32_t Step(int32_t aFrom, int16_t aStep)
    {
    // The sum is taken in 64 bits so that a step past the int32 range is caught: 2147483640 plus a
    // step of 10 throws KErrorCorrupt instead of wrapping.
    const int64_t to = int64_t(aFrom) + aStep;
    if (to < std::numeric_limits<int32_t>::min() || to > std::numeric_limits<int32_t>::max())
        throw Result(KErrorCorrupt);
    return int32_t(to);
    }

bool StartsWith(const MString& aText, const char* aPrefix)
    {
    const unsigned length = unsigned(std::strlen(aPrefix));
    return aText.Length() >= length && aText.First(length) == aPrefix;
    }

} // namespace

Type1Reader::Type1Reader(const CType1MapDataBase& aDataBase):
    m_stream(*aDataBase.Stream()),
    m_stringTable(aDataBase.StringTable()),
    m_palettes(aDataBase.Palettes()),
    m_projection(aDataBase.Projection()),
    m_clip(KAllCoordinates),
    m_streamLength(aDataBase.Stream()->StreamLength()),
    m_fullMeters(aDataBase.FileDataIsFullMeters()),
    m_majorVersion(aDataBase.MajorVersion())
    {
    }

Type1Reader::~Type1Reader() = default;

Type1Reader& Type1Reader::Open(std::shared_ptr<MapDataCondition> aCondition, MapObjectPurpose aPurpose, std::shared_ptr<CType1Layer> aLayer,
                               std::shared_ptr<MapObjectArena> aArena, ClipRegion aClip, TMapDataClipOperation aClipOperation)
    {
    if (!aLayer)
        throw Result(KErrorInvalidParameter);
    // A condition with no tests is dropped, so every later `m_condition` check treats it as
    // absent.
    m_condition = aCondition && !aCondition->Tests().empty() ? std::move(aCondition) : nullptr;
    m_purpose = aPurpose;
    m_layer = std::move(aLayer);
    m_arena = std::move(aArena);
    m_clipOperation = aClipOperation;
    m_clip = aClip.Bounds().IsEmpty() ? ClipRegion(KAllCoordinates) : std::move(aClip);
    // Files before version 8 store old feature codes outside the route layers.
    m_conversionMode = 0;
    // Only layers whose names do not start with KRouteLayer, in files before major version 8,
    // convert their feature words under the layer's road-type mask.
    if (m_majorVersion < 8 && !StartsWith(*m_layer->Name(), KRouteLayer))
        {
        m_conversionMode = 1;
        m_roadTypeMask = RoadTypeMask(*m_layer->Name());
        }
    m_open = true;
    // Bumped on every Open, so a holder of an older generation can tell that its layer and
    // condition have been replaced.
    m_generation++;
    return *this;
    }

void Type1Reader::Close()
    {
    // Only the shared objects are released; the clip, purpose and counters stay until the next
    // Open.
    m_condition.reset();
    m_layer.reset();
    m_arena.reset();
    m_open = false;
    }

void Type1Reader::Skip(int64_t aBytes)
    {
    m_stream.Skip(aBytes);
    }

void Type1Reader::SkipRest()
    {
    const int64_t position = m_stream.Position();
    // Reading past the record means its fields overran its size. For example, with start 1000 and
    // size 40, m_recordEnd is 1040; at position 1030 the stream skips 10 bytes, and at 1050 the
    // record is corrupt.
    if (position > m_recordEnd)
        throw Result(KErrorCorrupt);
    m_stream.Skip(m_recordEnd - position);
    }

std::unique_ptr<MapObject> Type1Reader::Reject()
    {
    SkipRest();
    return nullptr;
    }

bool Type1Reader::ReadBox(uint8_t aFlags)
    {
    const MapObjectType type = MapObjectType(aFlags & KTypeMask);
    m_box.min.x = int32_t(m_stream.ReadUint32());
    m_box.min.y = int32_t(m_stream.ReadUint32());
    // A single point stores only its minimum. Its box becomes one unit wide and high, so (10, 20)
    // gives (10, 20)-(11, 21).
    if (type == MapObjectType::KPoint && !(aFlags & KSeveralFlag))
        {
        m_box.max.x = PlusOne(m_box.min.x);
        m_box.max.y = PlusOne(m_box.min.y);
        }
    else
        {
        m_box.max.x = int32_t(m_stream.ReadUint32());
        m_box.max.y = int32_t(m_stream.ReadUint32());
        // The box is half-open: an empty one is widened on one axis.
        if (m_box.max.x == m_box.min.x)
            m_box.max.x = PlusOne(m_box.min.x);
        else if (m_box.max.y == m_box.min.y)
            m_box.max.y = PlusOne(m_box.min.y);
        }
    // Scaling comes after widening, so in a whole-metre file that point box becomes (320,
    // 640)-(352, 672).
    if (m_fullMeters)
        m_box = Rect(Times32(m_box.min.x), Times32(m_box.min.y), Times32(m_box.max.x), Times32(m_box.max.y));
    return m_box.Intersects(m_clip.Bounds());
    }

std::unique_ptr<MapObject> Type1Reader::ReadMapObject()
    {
    if (!m_open)
        throw Result(KErrorInvalidParameter);
    const int64_t start = m_stream.Position();
    const uint32_t size = m_stream.ReadUint32();
    const uint8_t flags = m_stream.ReadUint8();
    const MapObjectType type = MapObjectType(flags & KTypeMask);
    const bool several = flags & KSeveralFlag;
    const bool singlePoint = type == MapObjectType::KPoint && !several;
    const bool hasText = flags & KAttributesFlag;
    // The 5 header bytes plus 8 box bytes for a single point, or 16 for anything else. A
    // single-point record of size 12 is therefore corrupt.
    if (size < KRecordHeaderBytes + (singlePoint ? 8 : 16))
        throw Result(KErrorCorrupt);
    m_recordEnd = start + int64_t(size);

    // Rejections before anything is built: by purpose, by box, by the condition's cheap tests.
    if ((m_purpose == KGeometryPurpose && type == MapObjectType::KPoint) ||
        (m_purpose == KLabelPurpose && type == MapObjectType::KArray && !hasText))
        return Reject();
    if (!ReadBox(flags))
        return Reject();
    uint32_t word = 0;
    FeatureInfo info;
    if (flags & KFeatureInfoFlag)
        {
        // The word must lie inside the record. Before the attributes are known the conversion runs
        // with an empty Text(), and it is redone below once they have been read.
        CheckRoom(1, 4);
        word = m_stream.ReadUint32();
        info = m_conversionMode ? FeatureInfo(m_roadTypeMask, Text(), word) : FeatureInfo::FromWord(word);
        }
    // The record's file position serves as the object's id.
    const uint64_t id = uint64_t(start);
    std::optional<int> style;
    // The first stage, without building an object, runs only when the condition needs neither area
    // nor length, and needs no attributes if the record has any. A style set here makes the later
    // stages skip.
    if (m_condition && !m_condition->UsesAreaOrLength() && !(hasText && m_condition->UsesAttributes()))
        {
        style = m_condition->MatchedStyleIndex(id, type, *m_layer->Name(), info, Text(), m_box);
        if (*style < 0)
            return Reject();
        }

    std::unique_ptr<CType1MapObjectBase> object = NewMapObject(type, m_layer->Name(), several);
    object->SetId(id);
    if (hasText)
        {
        unsigned bytes = 0;
        const String attributes = ReadStringAttributes(bytes);
        object->SetStringAttributes(*this, attributes);
        if (m_conversionMode && (flags & KFeatureInfoFlag))
            info = FeatureInfo(m_roadTypeMask, attributes, word);
        }
    object->SetFeatureInfo(info);
    // The second stage runs on the built object with its attributes, still without geometry, when
    // the first stage was skipped.
    if (m_condition && !style && !m_condition->UsesAreaOrLength())
        {
        style = m_condition->MatchedStyleIndex(*object, &m_box, nullptr);
        if (*style < 0)
            return Reject();
        }

    // For example, flags 0xC0 give 4, 0x40 gives 2, and 0 gives 1.
    m_countWidth = (flags & KCount4BytesFlag) ? 4 : (flags & KCount2BytesFlag) ? 2 : 1;
    m_deltaCoded = flags & KDeltaCodedFlag;
    object->ReadData(*this);
    // The object may leave part of the record unread. SkipRest moves to the next record and throws
    // if the object read beyond this one.
    SkipRest();
    // Whole metres become 32nds before the condition sees the geometry, so that "@area" and
    // "@length" are measured in map coordinates like the box. Single points and arrays take
    // their coordinates from the box, which is already scaled.
    if (m_fullMeters && type != MapObjectType::KArray && !singlePoint)
        ConvertTo32nds(*object);
    // The last stage sees the geometry and the projection, so area and length conditions are
    // decided here. A rejection needs no skip because the record has already been passed.
    if (m_condition && !style)
        {
        style = m_condition->MatchedStyleIndex(*object, &m_box, m_projection.get());
        if (*style < 0)
            return nullptr;
        }
    HalvorineCore::UserData userData = object->UserData();
    // The matched style index goes into the low part of the user data, or 0 when no condition was
    // applied.
    userData.SetLow(uint32_t(style.value_or(0)));
    object->SetUserData(userData);

    if (m_clipOperation != 0)
        {
        std::unique_ptr<MapObject> clipped;
        // The last argument is true only for clip operation 2. When Clip returns false, the object
        // is returned as read.
        if (object->Clip(m_clip, clipped, nullptr, m_clipOperation == 2))
            return clipped;
        }
    return object;
    }

std::unique_ptr<CType1MapObjectBase> Type1Reader::NewMapObject(MapObjectType aType, const RefCountedString& aLayer, bool aSeveral)
    {
    // Arrays are always made on the heap with the projection, even when an arena is set.
    if (aType == MapObjectType::KArray)
        return std::make_unique<CType1Array>(aLayer, m_projection);
    const bool singlePoint = aType == MapObjectType::KPoint && !aSeveral;
    // Several points still make one contour. Only a non-point type with several contours gets a
    // multi-contour object.
    const bool oneContour = aType == MapObjectType::KPoint || !aSeveral;
    if (m_arena)
        {
        MapObjectArena& arena = *m_arena;
        // Arena objects are built with placement new and get no projection.
        if (singlePoint)
            return std::unique_ptr<CType1MapObjectBase>(new (arena) CType1StackSinglePoint(aLayer));
        if (oneContour)
            return std::unique_ptr<CType1MapObjectBase>(new (arena) CType1StackSingleContourObject(aLayer, aType));
        return std::unique_ptr<CType1MapObjectBase>(new (arena) CType1StackMultiContourObject(aLayer, aType));
        }
    if (singlePoint)
        return std::make_unique<CType1SinglePoint>(aLayer, m_projection);
    if (oneContour)
        return std::make_unique<CType1SingleContourObject>(aLayer, aType, m_projection);
    return std::make_unique<CType1MultiContourObject>(aLayer, aType, m_projection);
    }

String Type1Reader::ReadStringAttributes(unsigned& aBytesRead)
    {
    // The length first, so that a text longer than its record is refused before it is read.
    const int64_t at = m_stream.Position();
    CheckRoom(1, 1);
    uint64_t length = m_stream.ReadUint8();
    // 255 is an escape, meaning the true length follows as 32 bits.
    if (length == 255)
        {
        CheckRoom(1, 4);
        length = m_stream.ReadUint32();
        }
    CheckRoom(1, length);
    // The stream goes back to the length prefix because ReadString reads the prefix itself.
    m_stream.Seek(at);
    String text = m_stream.ReadString(&aBytesRead);
    if (m_stringTable && text.Length() >= 3)
        ExpandStringReferences(text);
    // Attributes are trimmed only when nothing later needs them: a geometry load whose condition
    // is absent or does not use attributes.
    if (m_purpose == KGeometryPurpose && (!m_condition || !m_condition->UsesAttributes()))
        KeepUnderscoreItems(text);
    return text;
    }

/*
An attribute text may end in references to the string table: a NUL, "=" and one unit r for each
string r - 1. They are looked for from the end back to the fourth unit (the third when it is the
last), and a NUL on the way means there are none.
*/
void Type1Reader::ExpandStringReferences(String& aText)
    {
    const uint16_t* text = aText.Data();
    const unsigned last = aText.Length() - 1;
    // The search stops at unit 3, or at 2 when the text has exactly 3 units, so text[k - 2] always
    // exists.
    const unsigned lowest = last == 2 ? 2 : 3;
    unsigned match = 0;
    for (unsigned k = last; k >= lowest; k--)
        {
        // Every unit from the end down to the match is non-zero, so no reference unit is 0 and `r
        // - 1` below cannot wrap.
        if (text[k] == 0)
            return;
        if (text[k - 1] == '=' && text[k - 2] == 0)
            {
            match = k;
            break;
            }
        }
    if (!match)
        return;
    // For example, units 'a', NUL, '=', 2, 3 match at k = 3. The result keeps 'a', then appends
    // NUL plus string 1 and NUL plus string 2.
    String expanded(text, match - 2);
    const uint16_t nul = 0;
    // At most 128 references are expanded; any units beyond them are dropped with the rest of the
    // old text.
    const unsigned references = std::min(last + 1 - match, KMaxStringReferences);
    for (unsigned i = 0; i < references; i++)
        {
        Text found;
        // m_lastString goes to every lookup and is kept between calls. A reference the table
        // cannot resolve makes the record corrupt.
        if (!m_stringTable->Find(m_stream, unsigned(text[match + i]) - 1, m_lastString, found))
            throw Result(KErrorCorrupt);
        expanded.Append(&nul, 1);
        expanded.Append(found);
        }
    aText = std::move(expanded);
    }

/** Keeps an empty label and the items whose keys begin with "_", for loads of geometry. */
void Type1Reader::KeepUnderscoreItems(String& aText) const
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    String kept;
    unsigned item = 0;
    // The label, everything up to the first NUL, is skipped and not copied, so the result starts
    // with an empty label.
    while (item < length && text[item] != 0)
        item++;
    while (item < length)
        {
        const unsigned start = item + 1;
        unsigned end = start;
        while (end < length && text[end] != 0)
            end++;
        // Each kept item is copied with its leading NUL: "Main St", NUL, "_a=1", NUL, "b=2"
        // becomes NUL, "_a=1".
        if (end > start && text[start] == '_')
            kept.Append(text + item, end - item);
        item = end;
        }
    aText = std::move(kept);
    }

uint32_t Type1Reader::ReadCount()
    {
    // The count must fit in the record before it is read.
    CheckRoom(1, unsigned(m_countWidth));
    return m_stream.ReadUintOfSize(m_countWidth);
    }

void Type1Reader::CheckRoom(uint64_t aCount, uint64_t aItemBytes, uint32_t aEndOfData) const
    {
    Type1Detail::CheckRoom(m_stream, m_recordEnd, aCount, aItemBytes);
    // The file-end check applies only to records whose stated end lies beyond the stream.
    if (m_recordEnd > m_streamLength && !Type1Detail::Fits(m_stream, m_streamLength, aCount, aItemBytes))
        throw Result(aEndOfData);
    }

uint64_t Type1Reader::PointBytes(uint32_t aCount) const
    {
    // The first point is always 8 bytes and each later one 4 or 8. Five delta-coded points take 8
    // + 4 × 4 = 24 bytes, or 40 without delta coding.
    return aCount == 0 ? 0 : 8 + uint64_t(aCount - 1) * (m_deltaCoded ? 4 : 8);
    }

void Type1Reader::ReadPoints(Point* aPoints, uint32_t aCount)
    {
    if (aCount == 0)
        return;
    const uint64_t bytes = PointBytes(aCount);
    const int64_t at = m_stream.Position();
    // Straight from the stream's buffer when the points are all in it.
    const uint8_t* data;
    unsigned length;
    // This exposes the stream's buffered bytes. When they cover every point, the points are
    // decoded in place and the stream is then sought past them.
    m_stream.Read(data, length);
    if (length >= bytes)
        {
        aPoints[0] = Point(int32_t(BigEndian32(data)), int32_t(BigEndian32(data + 4)));
        const uint8_t* p = data + 8;
        if (m_deltaCoded)
            for (uint32_t i = 1; i < aCount; i++, p += 4)
                aPoints[i] = Point(Step(aPoints[i - 1].x, int16_t(uint16_t(p[0] << 8 | p[1]))),
                                   Step(aPoints[i - 1].y, int16_t(uint16_t(p[2] << 8 | p[3]))));
        else
            for (uint32_t i = 1; i < aCount; i++, p += 8)
                aPoints[i] = Point(int32_t(BigEndian32(p)), int32_t(BigEndian32(p + 4)));
        m_stream.Seek(at + int64_t(bytes));
        return;
        }
    // The buffer was too short, so the stream goes back to the first point and reads through the
    // stream instead.
    m_stream.Seek(at);
    aPoints[0].x = int32_t(m_stream.ReadUint32());
    aPoints[0].y = int32_t(m_stream.ReadUint32());
    for (uint32_t i = 1; i < aCount; i++)
        {
        if (m_deltaCoded)
            {
            const int16_t dx = int16_t(m_stream.ReadUint16());
            const int16_t dy = int16_t(m_stream.ReadUint16());
            aPoints[i] = Point(Step(aPoints[i - 1].x, dx), Step(aPoints[i - 1].y, dy));
            }
        else
            {
            aPoints[i].x = int32_t(m_stream.ReadUint32());
            aPoints[i].y = int32_t(m_stream.ReadUint32());
            }
        }
    }

} // namespace HalvorineCore
