// The map objects a map file's reader builds, straight over the data it reads: on the heap, or
// in the arena a bulk load lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class Type1Reader;

/**
The map objects of a map file: an attribute text and its label (the text up to the first NUL)
over memory the object or its arena owns, and the geometry a subclass reads from the record.
Points are plain on-curve points.
*/
class CType1MapObjectBase: public MapObject
    {
    public:
    bool MayHaveCurves() const override { return false; }
    Text StringAttributes() const override { return m_attributes; }
    Text Label() const override { return m_label; }

    /** Reads the geometry data of the record the reader stands in. */
    virtual void ReadData(Type1Reader& aReader) = 0;
    /** Copies the text into the object's memory and makes it the attribute text. */
    void SetStringAttributes(Type1Reader& aReader, const MString& aText);

    protected:
    CType1MapObjectBase(const RefCountedString& aLayer, MapObjectType aType): MapObject(aLayer, aType, 0, HalvorineCore::UserData()) { }

    /** Memory that lives as long as the object: its own, or its arena's. */
    virtual void* Allocate(Type1Reader& aReader, size_t aBytes, size_t aAlignment) = 0;
    template<class T> T* AllocateArray(Type1Reader& aReader, size_t aCount)
        {
        return static_cast<T*>(Allocate(aReader, aCount * sizeof(T), alignof(T)));
        }

    private:
    Text m_attributes;
    Text m_label;
    };

/** A map-file object on the heap: it owns its memory and holds the database's projection. */
class CType1MapObject: public CType1MapObjectBase
    {
    public:
    std::shared_ptr<HalvorineCore::Projection> Projection() const override { return m_projection; }

    protected:
    CType1MapObject(const RefCountedString& aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection):
        CType1MapObjectBase(aLayer, aType), m_projection(std::move(aProjection)) { }

    void* Allocate(Type1Reader& aReader, size_t aBytes, size_t aAlignment) override;

    private:
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    // An object needs at most three pieces: its text, its points and its contours.
    std::unique_ptr<std::byte[]> m_memory[3];
    unsigned m_pieces = 0;
    };

/**
A map-file object in an arena, with its points, contours and text. Deleting it only releases its
layer name; the arena frees the memory all at once, so the object must not outlive the arena.
*/
class CType1StackMapObject: public CType1MapObjectBase
    {
    public:
    static void* operator new(size_t aBytes, MapObjectArena& aArena) { return aArena.Allocate(aBytes); }
    /** Undoes a placement whose construction failed: the arena keeps the memory. */
    static void operator delete(void*, MapObjectArena&) noexcept { }
    /** The arena keeps the memory. */
    static void operator delete(void*) noexcept { }

    protected:
    CType1StackMapObject(const RefCountedString& aLayer, MapObjectType aType): CType1MapObjectBase(aLayer, aType) { }

    void* Allocate(Type1Reader& aReader, size_t aBytes, size_t aAlignment) override;
    };

/** A point object of one point: the record's box minimum. */
template<class TBase> class TType1SinglePoint: public TBase
    {
    public:
    using TBase::TBase;

    unsigned Contours() const override { return 1; }
    ContourView ContourByIndex(unsigned) const override { return ContourView(&m_point, 1, false); }
    WritableContourView WritableContour(unsigned) override { return WritableContourView(&m_contour); }
    void ReadData(Type1Reader& aReader) override;

    private:
    Point m_point;
    SimpleContourData m_contour { &m_point, 1, false };
    };

/** One contour: a line, a polygon (closed) or the points of a point object with several points. */
template<class TBase> class TType1SingleContourObject: public TBase
    {
    public:
    using TBase::TBase;

    unsigned Contours() const override { return 1; }
    ContourView ContourByIndex(unsigned) const override { return m_contour.ContourByIndex(0); }
    WritableContourView WritableContour(unsigned) override { return WritableContourView(&m_contour); }
    void ReadData(Type1Reader& aReader) override;

    private:
    SimpleContourData m_contour;
    };

/** Several contours over one array of points. */
template<class TBase> class TType1MultiContourObject: public TBase
    {
    public:
    using TBase::TBase;

    unsigned Contours() const override { return m_contourCount; }
    ContourView ContourByIndex(unsigned aIndex) const override { return m_contours[aIndex].ContourByIndex(0); }
    WritableContourView WritableContour(unsigned aIndex) override { return WritableContourView(&m_contours[aIndex]); }
    void ReadData(Type1Reader& aReader) override;

    private:
    SimpleContourData* m_contours = nullptr;
    unsigned m_contourCount = 0;
    };

class CType1SinglePoint final: public TType1SinglePoint<CType1MapObject>
    {
    public:
    CType1SinglePoint(const RefCountedString& aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection):
        TType1SinglePoint(aLayer, MapObjectType::KPoint, std::move(aProjection)) { }
    };

class CType1SingleContourObject final: public TType1SingleContourObject<CType1MapObject>
    {
    public:
    CType1SingleContourObject(const RefCountedString& aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection):
        TType1SingleContourObject(aLayer, aType, std::move(aProjection)) { }
    };

class CType1MultiContourObject final: public TType1MultiContourObject<CType1MapObject>
    {
    public:
    CType1MultiContourObject(const RefCountedString& aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection):
        TType1MultiContourObject(aLayer, aType, std::move(aProjection)) { }
    };

class CType1StackSinglePoint final: public TType1SinglePoint<CType1StackMapObject>
    {
    public:
    explicit CType1StackSinglePoint(const RefCountedString& aLayer): TType1SinglePoint(aLayer, MapObjectType::KPoint) { }
    };

class CType1StackSingleContourObject final: public TType1SingleContourObject<CType1StackMapObject>
    {
    public:
    CType1StackSingleContourObject(const RefCountedString& aLayer, MapObjectType aType): TType1SingleContourObject(aLayer, aType) { }
    };

class CType1StackMultiContourObject final: public TType1MultiContourObject<CType1StackMapObject>
    {
    public:
    CType1StackMultiContourObject(const RefCountedString& aLayer, MapObjectType aType): TType1MultiContourObject(aLayer, aType) { }
    };

/**
An array object: a raster of values (terrain heights, for one) over the record's box. Its one
contour is the box as a closed polygon; with 1 or 2 bytes a value it has a bitmap of them and the
transform from the bitmap to map coordinates.

Array block: the format (0 raw, 1 zlib with each byte the difference from the one before, 2 raw
with a palette, 3 zlib with a palette), the data size D, bytes per value B, columns, rows (32 bits
each), for formats 2 and 3 a palette index (counted in D), then the values row by row or their
zlib stream.
*/
class CType1Array final: public CType1MapObject
    {
    public:
    CType1Array(const RefCountedString& aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection):
        CType1MapObject(aLayer, MapObjectType::KArray, std::move(aProjection)) { }

    unsigned Contours() const override { return 1; }
    ContourView ContourByIndex(unsigned) const override { return ContourView(m_corners, 4, true); }
    WritableContourView WritableContour(unsigned) override { return WritableContourView(&m_contour); }
    const HalvorineCore::Bitmap* Bitmap() const override { return m_hasBitmap ? &m_bitmap : nullptr; }
    const AffineTransform* BitmapTransform() const override { return m_hasBitmap ? &m_transform : nullptr; }
    void ReadData(Type1Reader& aReader) override;

    uint32_t BytesPerValue() const { return m_bytesPerValue; }
    /** The values row by row, B bytes each. */
    const uint8_t* Values() const { return m_hasBitmap ? m_bitmap.Data() : m_values.data(); }

    private:
    Point m_corners[4];
    SimpleContourData m_contour { m_corners, 4, true };
    HalvorineCore::Bitmap m_bitmap;
    bool m_hasBitmap = false;
    AffineTransform m_transform;
    uint32_t m_bytesPerValue = 0;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    /** The values when there is no bitmap to hold them. */
    std::vector<uint8_t> m_values;
    };

} // namespace HalvorineCore
