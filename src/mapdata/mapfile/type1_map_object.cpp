/*
 * Builds map objects from a map file's records. Each concrete object's ReadData reads its geometry
 * or raster from the reader's current position, checking the claimed sizes against the room left
 * before allocating. Texts, points and contours get memory through Allocate: heap objects take it
 * from up to three owned blocks, and arena objects take it from the reader's arena, so one set of
 * templates serves both kinds. Array objects copy or inflate their values into a bitmap or a byte
 * vector, then set their corners and bitmap transform from the record's box.
 */
#include "mapdata/mapfile/type1_map_object.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "core/result.h"
#include "core/small_array.h"
#include "core/stream.h"
#include "mapdata/mapfile/type1_reader.h"

namespace HalvorineCore {

namespace {

// Array formats; 0 is raw values.
constexpr uint32_t KDeflatedDifferencesArray = 1;
constexpr uint32_t KRawPaletteArray = 2;
constexpr uint32_t KDeflatedPaletteArray = 3;
// Deflate cannot shrink data by more than about 1032 to 1, so a zlib stream of n bytes never
// inflates to more than this many times n (the 64 covers the stream's header and check value).
constexpr uint64_t KMaxInflation = 1032;
constexpr uint64_t KZlibOverhead = 64;
// Attribute texts in an arena take whole multiples of 8 bytes.
constexpr size_t KArenaTextGranule = 8;

} // namespace

// CType1MapObjectBase.

void CType1MapObjectBase::SetStringAttributes(Type1Reader& aReader, const MString& aText)
    {
    const unsigned length = aText.Length();
    // An empty text clears both texts without allocating.
    if (length == 0)
        {
        m_attributes = Text();
        m_label = Text();
        return;
        }
    // Example: 5 UTF-16 units take 10 bytes, rounded up to 16.
    const size_t bytes = (size_t(length) * sizeof(uint16_t) + KArenaTextGranule - 1) & ~(KArenaTextGranule - 1);
    uint16_t* text = static_cast<uint16_t*>(Allocate(aReader, bytes, alignof(uint16_t)));
    std::memcpy(text, aText.Data(), size_t(length) * sizeof(uint16_t));
    m_attributes = Text(text, length);
    const uint16_t* nul = std::find(text, text + length, 0);
    // A leading NUL gives a null, empty label. With no NUL, find returns text + length and the
    // label is the whole text.
    m_label = Text(nul == text ? nullptr : text, unsigned(nul - text));
    }

// CType1MapObject and CType1StackMapObject.

void* CType1MapObject::Allocate(Type1Reader&, size_t aBytes, size_t)
    {
    // A fourth piece throws KErrorGeneral. The alignment argument is not used here.
    if (m_pieces == std::size(m_memory))
        throw Result(KErrorGeneral);
    // new[] of std::byte aligns for any fundamental type.
    m_memory[m_pieces].reset(new std::byte[std::max<size_t>(aBytes, 1)]);
    return m_memory[m_pieces++].get();
    }

void* CType1StackMapObject::Allocate(Type1Reader& aReader, size_t aBytes, size_t aAlignment)
    {
    return aReader.Arena()->Allocate(aBytes, aAlignment);
    }

// Geometry.

template<class TBase> void TType1SinglePoint<TBase>::ReadData(Type1Reader& aReader)
    {
    m_point = aReader.Box().min;
    }

template<class TBase> void TType1SingleContourObject<TBase>::ReadData(Type1Reader& aReader)
    {
    const uint32_t count = aReader.ReadCount();
    // The room is checked for all claimed points before the array is allocated.
    aReader.CheckRoom(1, aReader.PointBytes(count));
    Point* points = this->template AllocateArray<Point>(aReader, count);
    aReader.ReadPoints(points, count);
    m_contour = SimpleContourData(points, count, this->Type() == MapObjectType::KPolygon);
    }

template<class TBase> void TType1MultiContourObject<TBase>::ReadData(Type1Reader& aReader)
    {
    const uint32_t contours = aReader.ReadCount();
    aReader.CheckRoom(contours, 1);
    CSmallArray<uint32_t, 64> ends;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < contours; i++)
        {
        // Ends are cumulative point counts and must never decrease. Example: ends {3, 3, 7} give
        // contours of 3, 0 and 4 points over 7 points in all.
        const uint32_t end = aReader.ReadCount();
        if (end < previous)
            throw Result(KErrorCorrupt);
        ends.push_back(end);
        previous = end;
        }
    // previous now holds the last end, which is the total point count (0 when there are no
    // contours).
    aReader.CheckRoom(1, aReader.PointBytes(previous));
    Point* points = this->template AllocateArray<Point>(aReader, previous);
    aReader.ReadPoints(points, previous);
    SimpleContourData* array = this->template AllocateArray<SimpleContourData>(aReader, contours);
    const bool closed = this->Type() == MapObjectType::KPolygon;
    uint32_t start = 0;
    for (uint32_t i = 0; i < contours; i++)
        {
        // The contour array is raw memory from Allocate, so each entry is built in place.
        new (array + i) SimpleContourData(points + start, ends[i] - start, closed);
        start = ends[i];
        }
    m_contours = array;
    m_contourCount = contours;
    }

// Instantiated for both the heap and the arena base, covering the six concrete geometry classes.
template class TType1SinglePoint<CType1MapObject>;
template class TType1SinglePoint<CType1StackMapObject>;
template class TType1SingleContourObject<CType1MapObject>;
template class TType1SingleContourObject<CType1StackMapObject>;
template class TType1MultiContourObject<CType1MapObject>;
template class TType1MultiContourObject<CType1StackMapObject>;

// CType1Array.

void CType1Array::ReadData(Type1Reader& aReader)
    {
    InputStream& stream = aReader.Stream();
    // Room for the five 32-bit header words is checked before any of them is read.
    aReader.CheckRoom(5, 4);
    const uint32_t format = stream.ReadUint32();
    uint64_t dataSize = stream.ReadUint32();
    m_bytesPerValue = stream.ReadUint32();
    m_columns = int32_t(stream.ReadUint32());
    m_rows = int32_t(stream.ReadUint32());
    // Formats above 3 are refused as unimplemented, before any sizes are checked.
    if (format > KDeflatedPaletteArray)
        throw Result(KErrorUnimplemented);
    std::shared_ptr<Palette> palette;
    if (format == KRawPaletteArray || format == KDeflatedPaletteArray)
        {
        if (dataSize < 4)
            throw Result(KErrorCorrupt);
        aReader.CheckRoom(1, 4);
        const uint32_t index = stream.ReadUint32();
        const TPaletteList* palettes = aReader.Palettes();
        if (!palettes || index >= palettes->size())
            throw Result(KErrorCorrupt);
        palette = (*palettes)[index];
        // The palette index is counted in the data size, so 4 bytes are taken off it. A size under
        // 4 was already rejected, so this cannot wrap.
        dataSize -= 4;
        }
    if (m_bytesPerValue == 0 || m_columns < 0 || m_rows < 0)
        throw Result(KErrorCorrupt);
    uint64_t valueBytes;
    // bytes per value × columns × rows is computed in 64 bits; any overflow is corrupt.
    if (__builtin_mul_overflow(uint64_t(m_bytesPerValue), uint64_t(m_columns), &valueBytes) ||
        __builtin_mul_overflow(valueBytes, uint64_t(m_rows), &valueBytes))
        throw Result(KErrorCorrupt);
    const bool deflated = format == KDeflatedDifferencesArray || format == KDeflatedPaletteArray;
    // Raw data must match the value bytes exactly. For zlib, dataSize is at most 2^32 - 1, so the
    // bound cannot overflow. Example: 2 bytes × 100 × 50 = 10000 value bytes, with D = 5 allowing
    // only 5 × 1032 + 64 = 5224, so the record is corrupt.
    if (deflated ? valueBytes > dataSize * KMaxInflation + KZlibOverhead : valueBytes != dataSize)
        throw Result(KErrorCorrupt);
    // Short data is an i/o error.
    aReader.CheckRoom(1, dataSize, 9);

    // The values go straight into the bitmap when there is one.
    const Rect& extent = aReader.Box();
    const uint64_t rowBytes = uint64_t(m_bytesPerValue) * uint64_t(m_columns);
    // A bitmap is made only for 1 or 2 bytes per value, non-zero columns and rows, a non-empty
    // box, and a row that fits in int32. Otherwise the values go into m_values.
    m_hasBitmap = (m_bytesPerValue == 1 || m_bytesPerValue == 2) && m_columns > 0 && m_rows > 0 && !extent.IsEmpty() &&
                  rowBytes <= uint64_t(std::numeric_limits<int32_t>::max());
    uint8_t* values;
    if (m_hasBitmap)
        {
        m_bitmap = HalvorineCore::Bitmap(m_bytesPerValue == 1 ? K8BitMonoBitmap : K16BitMonoBitmap, m_columns, m_rows, int32_t(rowBytes),
                                         std::move(palette));
        values = m_bitmap.Data();
        }
    else
        {
        m_values.resize(size_t(valueBytes));
        values = m_values.data();
        }

    std::vector<uint8_t> deflatedBytes;
    uint8_t* target = values;
    if (deflated)
        {
        deflatedBytes.resize(size_t(dataSize));
        target = deflatedBytes.data();
        }
    for (uint64_t done = 0; done < dataSize;)
        {
        // Reads in pieces of at most 2^30 bytes, since ReadBytes takes an unsigned count.
        const unsigned piece = unsigned(std::min<uint64_t>(dataSize - done, 0x40000000));
        unsigned read = 0;
        stream.ReadBytes(target + done, piece, read);
        if (read != piece)
            throw Result(KErrorIo);
        done += piece;
        }
    if (deflated)
        {
        uLongf inflated = uLongf(valueBytes);
        const int status = uncompress(values, &inflated, deflatedBytes.data(), uLong(dataSize));
        if (status == Z_MEM_ERROR)
            throw Result(KErrorNoMemory);
        // The output must fill the values exactly; a shorter stream is corrupt.
        if (status != Z_OK || inflated != valueBytes)
            throw Result(KErrorCorrupt);
        if (format == KDeflatedDifferencesArray)
            {
            // Each byte holds the difference from the one before, modulo 256, so a running sum
            // restores the values. Example: 5, 1, 255 become 5, 6, 5.
            uint8_t sum = 0;
            for (uint64_t i = 0; i < valueBytes; i++)
                values[i] = sum = uint8_t(sum + values[i]);
            }
        }

    // Corners go min, top-left, max, bottom-right, forming the closed contour the accessors
    // return.
    m_corners[0] = extent.min;
    m_corners[1] = Point(extent.min.x, extent.max.y);
    m_corners[2] = extent.max;
    m_corners[3] = Point(extent.max.x, extent.min.y);
    if (m_hasBitmap)
        m_transform = AffineTransform((double(extent.max.x) - extent.min.x) / m_columns, 0, 0, (double(extent.max.y) - extent.min.y) / m_rows,
                                      extent.min.x, extent.min.y);
    }

} // namespace HalvorineCore
