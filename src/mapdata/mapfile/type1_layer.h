// The layers of a map file with their data sets, the shared string table and the palettes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

class InputStream;

/** One stretch of a layer's object data at one level of detail: the spatial tree of its objects. */
class TDataSet
    {
    public:
    /** The smallest scale level (scale denominator / 6000) from which the data set is used. */
    int32_t threshold = 0;
    /** Bit 0: the layer always uses its full-detail data; bit 1: it may hold routable objects. */
    uint32_t contentFlags = 0xFFFFFFFF;
    /** The table (or route block) the offset counts from, and the end of that table. */
    int64_t tablePosition = 0;
    int64_t tableEnd = 0;
    /** Where the tree's root starts, from the table position; 0 means no data. */
    int64_t offset = 0;
    int64_t length = 0;
    };

/** Bit 0 of a data set's content flags. */
constexpr uint32_t KAlwaysFullDetailFlag = 1;
/** Bit 1 of a data set's content flags. */
constexpr uint32_t KRoutableObjectsFlag = 2;

/**
A layer of a map file: its name and its data sets, the full-detail one first and then the
low-resolution ones in level order. Layers of the layer table are map layers; the route layers
that the route tables add are not. Not changed once the database is open, so copies share it.
*/
class CType1Layer
    {
    public:
    CType1Layer(const String& aName, bool aMapLayer): m_name(aName), m_mapLayer(aMapLayer) { }

    const RefCountedString& Name() const { return m_name; }
    bool IsMapLayer() const { return m_mapLayer; }
    const std::vector<TDataSet>& DataSets() const { return m_dataSets; }
    /** Appends the data set unless its offset is 0. */
    void AddDataSet(const TDataSet& aDataSet);
    /** Sets the threshold and content flags of the full-detail data set, if the layer has one. */
    void SetFullDetail(int32_t aThreshold, uint32_t aContentFlags);
    /**
    The data set to read at a scale level: the first when it always gives full detail, else the
    last of those whose threshold the level reaches, walking from the first; null without data.
    */
    const TDataSet* DataSetForLevel(int32_t aLevel) const;

    private:
    RefCountedString m_name;
    std::vector<TDataSet> m_dataSets;
    bool m_mapLayer;
    };

/** The colour palettes of array objects, by index. */
using TPaletteList = std::vector<std::shared_ptr<Palette>>;

/**
The strings that attribute texts refer to. The first KCachedStrings are held in memory, in one
buffer; a look-up beyond them reads the file, and the last string read is kept in a cache that
belongs to the reader, so that copies of a database share the table but not the cache.
*/
class CType1StringTable
    {
    public:
    /** The last string read from the file, for one reader. */
    class TLastString
        {
        public:
        String text;
        int64_t index = -1;
        };

    /** Reads the count and the cached strings of the table at aPosition, which ends at aEnd. */
    CType1StringTable(int64_t aPosition, int64_t aEnd, InputStream& aStream);

    uint32_t Count() const { return m_count; }
    /**
    The string of index aIndex: false when there is none. aText views the table's memory or
    aLast's text, valid until aLast is used again. A string beyond the cached ones is read from
    aStream, whose position is restored; a position outside the table fails with KErrorCorrupt.
    */
    bool Find(InputStream& aStream, uint32_t aIndex, TLastString& aLast, Text& aText) const;

    static constexpr uint32_t KCachedStrings = 65536;

    private:
    int64_t m_position;
    int64_t m_end;
    uint32_t m_count = 0;
    unsigned m_positionWidth;
    std::vector<uint16_t> m_buffer;
    /** The start of each cached string in the buffer, and the buffer's end. */
    std::vector<size_t> m_starts;
    };

} // namespace HalvorineCore
