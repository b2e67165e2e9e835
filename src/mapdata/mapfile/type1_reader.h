// Reading the object records of a map file, one at a time, with early rejection.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "geometry/clip_region.h"
#include "geometry/point.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/query_param.h"
#include "mapdata/feature_info.h"
#include "mapdata/mapfile/type1_layer.h"

namespace HalvorineCore {

class CType1MapDataBase;
class CType1MapObjectBase;
class InputStream;
class MapDataCondition;
class MapObject;
class Projection;
enum class MapObjectType: int32_t;

/**
Reads object records from the database's stream for one layer and one query at a time. A record
is tested against the query as early as possible, before anything is built: by purpose and box,
then by the condition's cheap tests, then by its attributes, and only last with its geometry; a
rejected record is skipped by its size. With an arena lent to the database, objects are placed
in it.

Object record, big-endian: the 32-bit size of the whole record; a flags byte (bits 0-1 the type,
2 delta-coded points, 3 a FeatureInfo word follows, 4 an attribute text follows, 5 several
contours or points, 6-7 the width of counts: 4 bytes with bit 7, else 2 with bit 6, else 1); the
box's minimum x and y and, unless the record is a single point, its maximum (signed 32-bit); the
FeatureInfo word; the attribute text (a map-file string); the geometry data. Coordinates are 32nds
of a metre, or whole metres in a whole-metre file, which the reader multiplies by 32.
*/
class Type1Reader
    {
    public:
    explicit Type1Reader(const CType1MapDataBase& aDataBase);
    Type1Reader(const Type1Reader&) = delete;
    Type1Reader& operator=(const Type1Reader&) = delete;
    ~Type1Reader();

    /** Prepares to read records of one layer; the caller seeks to them. */
    Type1Reader& Open(std::shared_ptr<MapDataCondition> aCondition, MapObjectPurpose aPurpose, std::shared_ptr<CType1Layer> aLayer,
                      std::shared_ptr<MapObjectArena> aArena, ClipRegion aClip, TMapDataClipOperation aClipOperation);
    void Close();
    bool IsOpen() const { return m_open; }
    /** Changes with every Open, so that a cursor can tell whether another user opened the reader since. */
    uint64_t Generation() const { return m_generation; }

    /**
    Reads the record at the stream's position: the object, or null when the record is rejected.
    In every case the stream is left at the start of the next record. A record that is smaller
    than its fields, counts beyond what the record holds and contour ends that go down fail with KErrorCorrupt.
    */
    std::unique_ptr<MapObject> ReadMapObject();
    /** An empty object of the class for the record's type: in the arena when there is one. */
    std::unique_ptr<CType1MapObjectBase> NewMapObject(MapObjectType aType, const RefCountedString& aLayer, bool aSeveral);
    /**
    Reads the attribute text and expands it: references to the string table at its end become
    the strings, and for purpose 1 only the items whose keys begin with "_" are kept.
    aBytesRead receives the bytes it took in the file.
    */
    String ReadStringAttributes(unsigned& aBytesRead);
    void Skip(int64_t aBytes);

    // What the objects read their geometry with.

    InputStream& Stream() { return m_stream; }
    /** The current record's box, widened and in map coordinates. */
    const Rect& Box() const { return m_box; }
    /** A count in the width of the current record. */
    uint32_t ReadCount();
    /**
    Throws KErrorCorrupt unless aCount items of aItemBytes each fit in what is left of the record, and
    aEndOfData (the end of data, 3, unless told otherwise) when the record holds them but the
    file ends before them: nothing is allocated for data that is not there.
    */
    void CheckRoom(uint64_t aCount, uint64_t aItemBytes, uint32_t aEndOfData = 3) const;
    /** Decodes aCount points of the record, the first whole and with delta coding the rest as 16-bit steps. */
    void ReadPoints(Point* aPoints, uint32_t aCount);
    /** The bytes a record's aCount points take. */
    uint64_t PointBytes(uint32_t aCount) const;
    MapObjectArena* Arena() const { return m_arena.get(); }
    const TPaletteList* Palettes() const { return m_palettes.get(); }
    const std::shared_ptr<HalvorineCore::Projection>& Projection() const { return m_projection; }

    private:
    /** Skips what is left of the current record; KErrorCorrupt when more than the record was read. */
    void SkipRest();
    /** Skips the rest of the current record and gives null. */
    std::unique_ptr<MapObject> Reject();
    bool ReadBox(uint8_t aFlags);
    void ExpandStringReferences(String& aText);
    void KeepUnderscoreItems(String& aText) const;

    InputStream& m_stream;
    std::shared_ptr<MapObjectArena> m_arena;
    std::shared_ptr<const CType1StringTable> m_stringTable;
    CType1StringTable::TLastString m_lastString;
    std::shared_ptr<const TPaletteList> m_palettes;
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    std::shared_ptr<MapDataCondition> m_condition;
    MapObjectPurpose m_purpose = 0;
    std::shared_ptr<CType1Layer> m_layer;
    ClipRegion m_clip;
    TMapDataClipOperation m_clipOperation = 0;
    Rect m_box;
    int64_t m_recordEnd = 0;
    int64_t m_streamLength;
    bool m_deltaCoded = false;
    int m_countWidth = 1;
    /** 1 when feature words are old codes to convert under m_roadTypeMask. */
    int m_conversionMode = 0;
    unsigned m_roadTypeMask = 0;
    bool m_fullMeters;
    uint16_t m_majorVersion;
    bool m_open = false;
    uint64_t m_generation = 0;
    };

/** Closes a reader on every way out of a scope that opened it. */
class TType1ReaderCloser
    {
    public:
    explicit TType1ReaderCloser(Type1Reader& aReader): m_reader(aReader) { }
    TType1ReaderCloser(const TType1ReaderCloser&) = delete;
    TType1ReaderCloser& operator=(const TType1ReaderCloser&) = delete;
    ~TType1ReaderCloser() { m_reader.Close(); }

    private:
    Type1Reader& m_reader;
    };

} // namespace HalvorineCore
