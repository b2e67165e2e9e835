// The engine's own binary map file (magic "HVm1") as a map database, and the accessor that opens it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "geometry/clip_region.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/mapfile/type1_layer.h"

namespace HalvorineCore {

class CType1TextIndex;
class Type1Reader;

/** Opens map files: a stream that does not start with "HVm1" fails with KErrorUnknownDataFormat, so the engine asks the next accessor. */
class CType1MapDataAccessor: public CMapDataAccessor
    {
    public:
    using CMapDataAccessor::NewDataBase;
    ~CType1MapDataAccessor() override;
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) override;
    };

/**
A map file. Everything but the objects is read when it is opened: the header, the table
directory, the global information, the layers with their levels of detail, the projection, the
string table, the palettes and the parts of the route tables that belong to the map (route
profiles and route layers). Objects are read on demand through the database's one Type1Reader,
which cursors (CType1MapDataContext) drive through each layer's spatial tree.

File layout: big-endian; "HVm1"; major and minor version (16 bits each, major 4 to 8); from
major version 5 the width W of file positions (4 or 5 bytes); from major version 7 a 32-bit
flags word (bit 0 driving side known, bit 1 route data has gradients, bit 2 drive on the left);
then the directory: a 16-bit count and, for each table, its 16-bit number and its position (W
bytes). A table ends where the next one in file order begins, the last at the end of the file.

Every count, offset and length read is checked, in 64 bits, against the room its table leaves:
a file that claims more than it holds fails with KErrorCorrupt ("corrupt") before anything is allocated or
read for it, so map files from the network are safe to open.

A database object serves one thread at a time (its stream and reader move with every read);
ThreadSafeCopy gives another thread its own stream and reader over the same layers, strings and
palettes.
*/
class CType1MapDataBase: public CMapDataBase
    {
    public:
    /** Reads the container; fails with KErrorUnknownDataFormat for another format, KErrorUnknownVersion for an unknown major version, KErrorCorrupt for corrupt tables. */
    explicit CType1MapDataBase(std::unique_ptr<InputStream> aStream);
    /** A copy with its own stream and reader for another thread; aWithIndexes asks for the search indexes as well. */
    CType1MapDataBase(const CType1MapDataBase& aOther, bool aWithIndexes);
    ~CType1MapDataBase() override;

    std::unique_ptr<CMapDataContext> NewContext() override;
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aWithIndexes) override;
    std::unique_ptr<MapMetaData> MetaData() const override;
    /** The object whose record starts at file position aId; KErrorNotFound when no layer's data holds it or it is rejected. */
    std::unique_ptr<MapObject> LoadObjectById(uint64_t aId) override;
    /** For tables 10 to 18 that are present, the database's own stream at the table's start; else null. */
    InputStream* RouteInfoStream(int aTableId) override;
    bool DrivingSideKnown() const override { return m_drivingSideKnown; }
    bool RouteDataHasGradients() const override { return m_routeDataHasGradients; }
    bool LayerMayContainRoutableObjects(unsigned aLayerIndex) const override;
    uint32_t LayerContentTypeFlags(unsigned aLayerIndex) const override;
    bool FileDataIsFullMeters() const override { return m_fullMeters; }
    /** Position and end of a table; both 0 for a missing one. */
    TTableInfo TableInfo(int aTableId) const override;
    /** Through the text index when the file has one (type1_search.cpp), else the base search. */
    void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline) override;
    /**
    Through the text index and the street index when the file has both (type1_search.cpp): the
    street index tells the localities and postcode areas that hold each street. Else the base search.
    */
    void FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary) override;

    // What the reader and the cursors use.

    /** The map layers in file order, then the route layers; the same indexes as the layer list. */
    const std::vector<std::shared_ptr<CType1Layer>>& Type1Layers() const { return m_type1Layers; }
    /** The data set of a layer to read at a scale level, or null when the layer has none. */
    const TDataSet* GetLayerData(unsigned aLayerIndex, int32_t aLevel) const;
    /** Opens the database's reader on a layer for a query: its condition and purpose, the lent arena, a clip. */
    Type1Reader& OpenReader(const LayerDataParam& aParam, std::shared_ptr<CType1Layer> aLayer, ClipRegion aClip,
                            TMapDataClipOperation aClipOperation);
    /** Opens the reader on a layer with no condition, purpose 0, the lent arena, no clipping and the given region (none: all). */
    Type1Reader& OpenReader(unsigned aLayerIndex, const ClipRegion* aClip);
    Type1Reader& Reader() { return *m_reader; }
    /** Null without a string table. */
    const std::shared_ptr<const CType1StringTable>& StringTable() const { return m_stringTable; }
    /** Null without a palette table. */
    const std::shared_ptr<const TPaletteList>& Palettes() const { return m_palettes; }
    /** The extent as the file stores it: in whole metres in a whole-metre file. */
    const Rect& FileExtent() const { return m_metaData.extentInMapCoords; }
    uint16_t MajorVersion() const { return m_metaData.fileVersionMajor; }
    /** From version 5.1 each tree node splits along its longer side; before, the axes alternate. */
    bool SplitsByShape() const;
    /** The text index (table 8) and the street index (table 19); null when the file, or a copy made without indexes, has none. */
    CType1TextIndex* TextIndex() const { return m_textIndex.get(); }
    CType1TextIndex* StreetIndex() const { return m_streetIndex.get(); }

    private:
    TTableInfo Table(MapTableType aTable) const { return TableInfo(int(aTable)); }
    void ReadDirectory();
    void ReadGlobalInfo();
    void ReadProjection();
    void ReadLayers();
    void ReadLowResLayers();
    /** Reads the text index and the street index, those the file has. */
    void ReadTextIndexes();
    void ReadStringTable();
    void ReadPaletteTable();
    void ReadRouteTableCH();
    void ReadRouteTableTECH();
    void ReadRouteTableTurnExpandedCompact();
    /** A route block: its position and the offset of its route layer's data from there. */
    struct TRouteBlock
        {
        int64_t position;
        int64_t layerOffset;
        };
    /** Reads a serialised route profile of the route block at aSection and keeps it with the block's position. */
    void ReadRouteProfile(MapTableType aTable, int64_t aSection);
    /** Adds the route layers of a table's blocks, "_route" for the first and "_route<i>" after it. */
    void AddRouteLayers(const std::vector<TRouteBlock>& aBlocks, const TTableInfo& aTable);
    void AddLayer(std::shared_ptr<CType1Layer> aLayer);

    std::map<int, TTableInfo> m_directory;
    std::shared_ptr<const CType1StringTable> m_stringTable;
    std::shared_ptr<const TPaletteList> m_palettes;
    std::unique_ptr<CType1TextIndex> m_textIndex;
    std::unique_ptr<CType1TextIndex> m_streetIndex;
    std::vector<std::shared_ptr<CType1Layer>> m_type1Layers;
    MapMetaData m_metaData;
    bool m_fullMeters = false;
    bool m_drivingSideKnown = false;
    bool m_routeDataHasGradients = false;
    // Last, so that it goes first: it reads through the members above.
    std::unique_ptr<Type1Reader> m_reader;
    };

} // namespace HalvorineCore
